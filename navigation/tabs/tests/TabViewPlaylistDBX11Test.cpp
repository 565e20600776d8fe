// The playlist page on a real X server with the default skin: the rows of
// its playlist, typed search text (xdotool) narrowing them, a click on the
// burn button reaching the page (no burner here: the refusal's text), the
// page saved as a picture whose size ImageMagick reads back; the empty
// panel's text in a wide and a narrow page, its box measured by ImageMagick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "appgui/EmbeddedEmptyDlg.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/SkinImages.h"
#include "media/FileInfo.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/PlaylistNodes.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewPlaylistDB.h"
#include "navigation/tests/TabViewTestSupport.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "playback/SetupPlaylist.h"
#include "playlists/views/PLVCore.h"
#include "playlists/views/PLVFilesListbox.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class X11App : public CWinApp {
 public:
  X11App() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

struct Owner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

void Pump() {
  MSG m;
  for (int i = 0; i < 500 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

template <class Done>
bool PumpUntil(Done done, DWORD ms = 20000) {
  const DWORD start = ::GetTickCount();
  while (!done()) {
    if (::GetTickCount() - start > ms) return false;
    Pump();
    ::Sleep(5);
  }
  return true;
}

void Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  const auto run = sonvera::testing::RunTool(args);
  EXPECT_TRUE(run.started);
  EXPECT_EQ(run.exitCode, 0) << run.err;
}

X11App& App() {
  static X11App* app = new X11App;
  return *app;
}

// The middle of a window in screen coordinates, as xdotool takes them.
std::vector<std::string> Middle(HWND window) {
  RECT r{};
  ::GetWindowRect(window, &r);
  return {std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2)};
}

// A tab container on a frame of 900 x 560 showing the playlist page, as the
// main playlist's node chooses it.
struct PlaylistPageOnFrame {
  CWnd frame;
  std::unique_ptr<CTabContainer> container;
  CNavigatorTree tree;
  CNavigatorTreeMainPlaylistNode node;
  CTabViewPlaylistDB* page = nullptr;

  bool Open() {
    if (!frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 900, 560, nullptr, nullptr))
      return false;
    container = CreateTabContainer(&frame, 6777, RECT{0, 0, 900, 560}, nullptr, nullptr);
    if (container == nullptr) return false;
    container->SetPageFactory(ETabPage::ePlaylist, [](IBrowseHistoryListener* o, CTabContainer* p) {
      return std::unique_ptr<CTabView>(new CTabViewPlaylistDB(o, p));
    });
    container->SelectionChanged(&tree, nullptr, &node);
    page = dynamic_cast<CTabViewPlaylistDB*>(container->GetActiveView());
    return page != nullptr;
  }
  void Close() {
    page = nullptr;
    container.reset();
    if (frame.GetSafeHwnd() != nullptr) frame.DestroyWindow();
  }
  ~PlaylistPageOnFrame() { Close(); }
};

TEST(TabViewPlaylistDBX11, RowsSearchAndBurnButtonOnAnXServer) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  App();
  COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
  RegisterSkinnedControlsWithDesigner();
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  COVGUIUtils utils;
  const std::string skin = tabview_test::MakeSkin();
  // The page's layout of the default skin, with the list ground it names.
  tabview_test::CopyDefaultDialogFiles(skin, {"TabViewPlaylistDB.ini", "ListGround.bmp"});
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());

  Owner owner;
  auto* playlist = new CSetupPlaylist(&owner, CTabViewPlaylistDB::kListId);
  playlist->AddReference();
  playlist->SetTitle(L"Tageslauf");
  for (const wchar_t* name : {L"Morgenrot", L"Mittagshitze", L"Abendstille"}) {
    CFileInfo record;
    record.SetFileType(CFileInfo::eTypeMp3);
    record.SetPathText((std::wstring(L"C:\\Musik\\") + name + L".mp3").c_str());
    record.SetTitle(name);
    record.SetStreamLength(3LL * 60 * 1000 * 10000);
    playlist->InsertFileAt(-1, record);
  }
  std::vector<std::wstring> messages;
  SetPlaylistBurnMessage([&](const std::wstring& text) { messages.push_back(text); });

  PlaylistPageOnFrame onFrame;
  ASSERT_TRUE(onFrame.Open());
  CWnd& frame = onFrame.frame;
  CTabViewPlaylistDB* page = onFrame.page;
  page->SetPlaylist(playlist);
  CFVFilesListbox* list = page->GetFilesListbox();
  ASSERT_NE(list, nullptr);
  auto shown = [&] {
    std::vector<std::wstring> out;
    for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i))
      if (auto* item = dynamic_cast<CPLVFileItem*>(i))
        if (list->IsItemShown(item)) out.push_back(item->GetName());
    return out;
  };
  ASSERT_TRUE(PumpUntil([&] { return shown().size() == 3 && page->GetPlaylistCore()->IsIdle(); }));
  EXPECT_EQ(shown(), (std::vector<std::wstring>{L"Morgenrot", L"Mittagshitze", L"Abendstille"}));
  ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
  const std::string png = sonvera::testing::ScreenshotPath("playlist-db-page.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(page->GetSafeHwnd(), png));
  RECT client{};
  page->GetClientRect(&client);
  const auto size = sonvera::testing::RunTool({"identify", "-format", "%wx%h", png});
  ASSERT_EQ(size.exitCode, 0) << size.err;
  EXPECT_EQ(size.out, std::to_string(client.right) + "x" + std::to_string(client.bottom));

  // Typed into the search field, the text narrows the rows.
  CWnd* search = page->GetDlgItem(CTabViewFV::IDC_SEARCH_PATH);
  ASSERT_NE(search, nullptr);
  std::vector<std::string> click = {"mousemove", "--sync"};
  for (const std::string& v : Middle(search->GetSafeHwnd())) click.push_back(v);
  click.insert(click.end(), {"click", "1"});
  Xdotool(click);
  ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == search->GetSafeHwnd(); }));
  Xdotool({"type", "--delay", "30", "Abend"});
  EXPECT_TRUE(PumpUntil([&] { return shown() == std::vector<std::wstring>{L"Abendstille"}; }));
  EXPECT_EQ(std::wstring(page->GetSearchText()), L"Abend");

  // A click on the burn button: nobody burns here, the page says so.
  CWnd* burn = page->GetDlgItem(CTabViewPlaylistDB::IDC_BURN);
  ASSERT_NE(burn, nullptr);
  ASSERT_TRUE(burn->IsWindowVisible());
  // "Musik brennen" is the skin's button: a dark face with light letters
  // (in a low button the letters take more of it).
  {
    const tabview_test::FaceShares face = tabview_test::Face(page->GetSafeHwnd(), burn->GetSafeHwnd());
    EXPECT_GT(face.dark, 0.4) << "dark " << face.dark << " light " << face.light;
    EXPECT_GT(face.light, 0.01) << "dark " << face.dark << " light " << face.light;
  }
  click = {"mousemove", "--sync"};
  for (const std::string& v : Middle(burn->GetSafeHwnd())) click.push_back(v);
  click.insert(click.end(), {"click", "1"});
  Xdotool(click);
  EXPECT_TRUE(PumpUntil([&] { return !messages.empty(); }));
  EXPECT_EQ(messages, std::vector<std::wstring>{CTabViewPlaylistDB::kNoBurnerText});
  EXPECT_EQ(playlist->GetCount(), 3);

  SetPlaylistBurnMessage(nullptr);
  onFrame.Close();
  playlist->ReleaseReference();
  SetCurrentSkinFolder(nullptr);
  CSkinImageListMgr::SetErrorReporter(nullptr);
  std::filesystem::remove_all(skin);
}

// The box (ImageMagick's trim geometry) of the pixels in the panel text's
// colour #465050 inside `area` of a picture, relative to the area; false
// when there are none.
bool TextBox(const std::string& png, const RECT& area, int* width, int* height, int* left) {
  const std::string crop = std::to_string(area.right - area.left) + "x" + std::to_string(area.bottom - area.top) +
                           "+" + std::to_string(area.left) + "+" + std::to_string(area.top);
  const auto run = sonvera::testing::RunTool({"convert", png, "-crop", crop, "+repage", "-fuzz", "4%", "-fill",
                                             "black", "-opaque", "#465050", "-fill", "white", "+opaque", "black",
                                             "-trim", "-format", "%w %h %X", "info:"});
  if (run.exitCode != 0) return false;
  return std::sscanf(run.out.c_str(), "%d %d %d", width, height, left) == 3 && *width > 1;
}

// The colour (red, green, blue) of one pixel of a picture.
bool PixelOf(const std::string& png, int x, int y, int rgb[3]) {
  const auto run = sonvera::testing::RunTool({"convert", png + "[1x1+" + std::to_string(x) + "+" + std::to_string(y) + "]",
                                             "-format", "%[fx:int(255*r+.5)] %[fx:int(255*g+.5)] %[fx:int(255*b+.5)]",
                                             "info:"});
  return run.exitCode == 0 && std::sscanf(run.out.c_str(), "%d %d %d", &rgb[0], &rgb[1], &rgb[2]) == 3;
}

// The contrast ratio of two colours (relative luminance, as for readable text).
double Contrast(const int a[3], const int b[3]) {
  auto luminance = [](const int c[3]) {
    double l = 0;
    const double weight[3] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
      const double v = c[i] / 255.0;
      l += weight[i] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
    }
    return l;
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(TabViewPlaylistDBX11, TheEmptyPanelsTextWrapsAtTheWidthOfANarrowPage) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  App();
  COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
  RegisterSkinnedControlsWithDesigner();
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  COVGUIUtils utils;
  const std::string skin = tabview_test::MakeSkin();
  // The empty-state panels' layouts of the default skin.
  {
    const std::filesystem::path dialogs =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Skins" / "Default" / "OVGUI" / "Dialogs";
    for (const char* name : {"EmbeddedEmptyDlg.ini", "EmptyMyPlaylist.ini"})
      std::filesystem::copy_file(dialogs / name, std::filesystem::path(skin) / "OVGUI" / "Dialogs" / name,
                                 std::filesystem::copy_options::overwrite_existing);
  }
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());

  PlaylistPageOnFrame onFrame;
  ASSERT_TRUE(onFrame.Open());
  CWnd& frame = onFrame.frame;
  CTabContainer* container = onFrame.container.get();
  CTabViewPlaylistDB* page = onFrame.page;
  // An empty playlist of no folder: the my-playlists panel.
  page->SetPlaylist(nullptr);
  ASSERT_TRUE(PumpUntil([&] { return page->IsPanelShown(); }));
  ASSERT_EQ(page->GetEmptyPanelKind(), 2);
  CEmbeddedEmptyDlg* panel = page->GetEmptyPanel();
  ASSERT_NE(panel, nullptr);

  CEmptyDlgMyPlaylists* texts = panel->GetMyPlaylistsPanel();
  ASSERT_NE(texts, nullptr);
  struct Seen {
    int width = 0, height = 0, left = 0, panelWidth = 0;
    RECT text{};  // the text's static in the panel
    int backdrop[3] = {-1, -1, -1};  // the colour under the text, in its static's last row
  };
  auto shoot = [&](int pageWidth, const char* name) {
    Seen seen;
    frame.SetWindowPos(nullptr, 0, 0, pageWidth, 560, SWP_NOZORDER | SWP_NOACTIVATE);
    container->MoveWindow(0, 0, pageWidth, 560);
    Pump();
    ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pump();
    const std::string png = sonvera::testing::ScreenshotPath(name);
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(panel->GetSafeHwnd(), png));
    RECT r{};
    panel->GetClientRect(&r);
    seen.panelWidth = r.right;
    ::GetWindowRect(texts->Text().GetSafeHwnd(), &seen.text);
    // The picture is the frame's, which stands at the screen's origin.
    EXPECT_TRUE(TextBox(png, seen.text, &seen.width, &seen.height, &seen.left)) << "no panel text in " << png;
    EXPECT_TRUE(PixelOf(png, seen.text.right - 3, seen.text.bottom - 2, seen.backdrop)) << png;
    ::MapWindowPoints(nullptr, panel->GetSafeHwnd(), reinterpret_cast<POINT*>(&seen.text), 2);
    return seen;
  };
  const Seen wide = shoot(900, "playlist-db-empty-wide.png");
  const Seen narrow = shoot(300, "playlist-db-empty-narrow.png");
  // Wide: the text in a few long lines. Narrow: it ends inside the panel,
  // in more and shorter lines.
  ASSERT_GT(wide.width, 0);
  ASSERT_GT(narrow.width, 0);
  EXPECT_LE(narrow.panelWidth, 300);
  ASSERT_GT(narrow.text.right, narrow.text.left) << "the panel has no text";
  const int textWidth = narrow.text.right - narrow.text.left;
  EXPECT_LE(narrow.text.right, narrow.panelWidth) << "the static passes the panel's right edge";
  EXPECT_LT(narrow.left + narrow.width, textWidth - 1) << "the text is cut at its static's right edge";
  EXPECT_LT(narrow.width, wide.width);
  EXPECT_GE(narrow.height, wide.height + 12) << "the text did not break into more lines";
  // The lines fill the static's width: not a word a line, and no more
  // than twice the lines of the wide page for less than half its width.
  EXPECT_GT(narrow.width * 10, textWidth * 6) << narrow.width << " of " << textWidth;
  EXPECT_LT(narrow.height, wide.height * 4) << narrow.height << " against " << wide.height;
  // Wide again: the lines are as long as before.
  // The text's colour (#465050) reads on what the panel puts under it.
  const int text[3] = {0x46, 0x50, 0x50};
  EXPECT_GE(Contrast(text, wide.backdrop), 4.5)
      << "text on " << wide.backdrop[0] << "," << wide.backdrop[1] << "," << wide.backdrop[2];
  const Seen again = shoot(900, "playlist-db-empty-wide-again.png");
  EXPECT_EQ(again.width, wide.width);
  EXPECT_EQ(again.height, wide.height);

  onFrame.Close();
  SetCurrentSkinFolder(nullptr);
  CSkinImageListMgr::SetErrorReporter(nullptr);
  std::filesystem::remove_all(skin);
}

}  // namespace
