// The online page's title list on a real X server: its rows drawn with
// their texts (read back from a screenshot with ImageMagick and tesseract),
// rows selected and activated by XTest clicks and the expand button under
// one (xdotool).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "appgui/GUIThreadCallsAdapter.h"
#include "appgui/JorvoDialog.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/SkinImages.h"
#include "media/GuiThreadCalls.h"
#include "navigation/tabs/WebLinkListDlg.h"
#include "platform/mfc/WinApp.h"
#include "platform/testing/Ocr.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/Headless.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "navigation/tabs/tests/SkinnedMenuFrame.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/TreeListView.h"
#include "skin/treelist/TreeListViewTemplate.h"
#include "config/IniFile.h"

namespace {

using sonvera::testing::RunTool;

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);
// The lists' picture lists are not needed here: missing ones stay empty
// without a message box.
[[maybe_unused]] const int g_quietSkinImages = (CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {}), 0);

class TestApp : public CWinApp {
 public:
  TestApp() : CWinApp(L"Sonvera") {
    m_nThreadID = ::GetCurrentThreadId();
    m_hThread = ::GetCurrentThread();
  }
};

// The pane whose keys go through its PreTranslateMessage first, as the
// online page routes them.
CWebLinkListDlg* g_keyPane = nullptr;

bool PumpUntil(const std::function<bool()>& condition, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (g_keyPane != nullptr && g_keyPane->PreTranslateMessage(&msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

void Settle(int ms = 400) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  PumpUntil([&] { return std::chrono::steady_clock::now() >= end; });
}

// How many pixels of a screen strip are dark (text), from a screenshot.
int DarkPixels(const std::string& shot, const RECT& r) {
  const std::string geometry = std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) + "+" +
                               std::to_string(r.left) + "+" + std::to_string(r.top);
  const auto out = RunTool({"convert", shot, "-crop", geometry, "-colorspace", "Gray", "-threshold", "50%",
                            "-negate", "-format", "%[fx:int(mean*w*h+0.5)]", "info:"});
  return out.exitCode == 0 ? std::atoi(out.out.c_str()) : -1;
}

struct Expansions : IWebLinkListDlg {
  int calls = 0;
  bool last = false;
  void ShowWebLinkList(bool expanded) override {
    ++calls;
    last = expanded;
  }
  void OnWebLinkSelectionChanged(CJorvoBaseListbox*, IPlaylist*) override {}
};

CWebBrowserLink Link(const wchar_t* url, const wchar_t* title) {
  CWebBrowserLink link;
  link.SetURL(url);
  link.SetTitle(title);
  return link;
}

TEST(NavigationLinkListX11, RowsAndTheExpandButtonUnderXvfb) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v xdotool && command -v import && command -v convert && "
                                    "command -v tesseract"}).exitCode)
      << "xdotool, ImageMagick and tesseract are needed";
  static TestApp* app = new TestApp;
  (void)app;
  // The program's way to the interface thread, which the pane posts through.
  auto* manager = new COvAPCManagerGUIThread();
  manager->AddRef();
  ASSERT_TRUE(manager->CreateMessageWindow());
  CGUIThreadCallsAdapter calls(manager);
  SetGuiThreadCalls(&calls);
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Titelliste", WS_POPUP | WS_VISIBLE, 60, 80, 760, 260,
                             nullptr, nullptr));
  CWebLinkListDlg pane;
  ASSERT_TRUE(pane.Create(&frame, 1000, RECT{0, 0, 760, 260}));
  Expansions expansions;
  pane.AddListener(&expansions);
  pane.SetText(L"Titel dieser Seite");
  pane.PostLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://127.0.0.1/eins.mp3", L"Erster Titel"));
  pane.PostLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://127.0.0.1/zwei.mp3", L"Zweiter Titel"));
  ASSERT_TRUE(PumpUntil([&] { return pane.GetItemCount() == 2; }));
  Settle();

  const std::string shot = sonvera::testing::ScreenshotPath("weblink-list.png");
  ASSERT_EQ(RunTool({"import", "-window", "root", shot}).exitCode, 0);
  RECT rows[2];
  for (int i = 0; i < 2; ++i) {
    // The Name cell: after the hidden first column, 200 pixels wide.
    RECT name{};
    ASSERT_TRUE(pane.GetList().GetCellRect(pane.GetList().GetRow(i), CWebLinkList::eColName, &name));
    ::MapWindowPoints(pane.GetList().GetViewHwnd(), nullptr, reinterpret_cast<POINT*>(&name), 2);
    EXPECT_EQ(name.right - name.left, 200) << i;
    rows[i] = RECT{name.left + 2, name.top, name.right - 2, name.bottom};
  }
  EXPECT_GE(DarkPixels(shot, rows[0]), 20) << "the first row's title is drawn";
  EXPECT_GE(DarkPixels(shot, rows[1]), 20) << "the second row's title is drawn";
  // The titles read as what they are.
  for (int i = 0; i < 2; ++i) {
    const auto read = sonvera::testing::ReadPictureText(shot, rows[i].left, rows[i].top, rows[i].right - rows[i].left,
                                                        rows[i].bottom - rows[i].top, {7, 400});
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, i == 0 ? "Erster Titel" : "Zweiter Titel")) << read.text;
  }
  // Below the rows the list is empty.
  const LONG height = rows[1].bottom - rows[1].top;
  const RECT below{rows[1].left, rows[1].bottom + height, rows[1].right, rows[1].bottom + 3 * height};
  EXPECT_EQ(DarkPixels(shot, below), 0) << "nothing below the last row";

  // The expand button flips the list's state for the page.
  RECT button{};
  ::GetWindowRect(::GetDlgItem(pane.GetSafeHwnd(), CWebLinkListDlg::IDC_BTN_EXPAND), &button);
  const std::string x = std::to_string((button.left + button.right) / 2), y = std::to_string((button.top + button.bottom) / 2);
  RunTool({"xdotool", "mousemove", "--sync", x, y});
  RunTool({"xdotool", "click", "1"});
  ASSERT_TRUE(PumpUntil([&] { return expansions.calls == 1; })) << "the click did not reach the button";
  EXPECT_TRUE(expansions.last);
  RunTool({"xdotool", "click", "1"});
  ASSERT_TRUE(PumpUntil([&] { return expansions.calls == 2; }));
  EXPECT_FALSE(expansions.last);
  pane.RemoveListener(&expansions);
  pane.DestroyWindow();
  frame.DestroyWindow();
  SetGuiThreadCalls(nullptr);
  manager->Shutdown();
  manager->Release();
}

using navtest::MenuFrame;

double LighterThan(const std::string& shot, const RECT& r, int percent);

// The place of the open menu's window, taken from a timer inside its loop.
RECT g_menuPlace{};

std::wstring g_folder;
bool ChooseFolder(const std::wstring&, std::wstring& chosen) {
  chosen = g_folder;
  return true;
}

// A title downloaded by keys: a click selects its row, the menu key opens
// the list's menu and Down, Return take its first entry, "Download"; the row's
// panel shows the bar and "Abbrechen" while the file comes (the server
// holds the second half), then "Listen", and the file is the one served.
TEST(NavigationLinkListX11, ATitleIsDownloadedByKeysWithItsProgressShown) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v xdotool && command -v import"}).exitCode);
  static TestApp* app = new TestApp;
  (void)app;
  auto* manager = new COvAPCManagerGUIThread();
  manager->AddRef();
  ASSERT_TRUE(manager->CreateMessageWindow());
  CGUIThreadCallsAdapter calls(manager);
  SetGuiThreadCalls(&calls);

  using sonvera::inet::testing::LoopbackServer;
  const std::string body(400000, 'x');
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body.substr(0, body.size() / 2));
    s.Hold(1, std::chrono::seconds(90));
    LoopbackServer::Send(fd, body.substr(body.size() / 2));
  });
  const std::string folder = sonvera::testing::TestRoot() + "/weblink-keys";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  g_folder = sonvera::win32::HostToMappedPath(folder);
  CWebBrowserStatus::SetDownloadFolderChooser(&ChooseFolder);

  MenuFrame frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Titelliste", WS_POPUP | WS_VISIBLE, 60, 80, 1000, 200,
                             nullptr, nullptr));
  CWebLinkListDlg pane;
  ASSERT_TRUE(pane.Create(&frame, 1000, RECT{0, 0, 1000, 200}));
  g_keyPane = &pane;
  pane.SetText(L"Titel dieser Seite");
  CWebBrowserLink first = Link(sonvera::win32::Utf8ToWide(server.Url("/lied.mp3")).c_str(), L"Erstes Lied.mp3");
  first.SetGuid(CGuid::Create());
  CWebBrowserLink second = Link(L"http://127.0.0.1:1/zwei.mp3", L"Zweites Lied.mp3");
  second.SetGuid(CGuid::Create());
  pane.HandleLinkMessage(CWebLinkListDlg::eAddItem, first);
  pane.HandleLinkMessage(CWebLinkListDlg::eAddItem, second);
  Settle();

  RECT name{};
  ASSERT_TRUE(pane.GetList().GetCellRect(pane.GetList().GetRow(0), CWebLinkList::eColName, &name));
  POINT at{name.left + 60, (name.top + name.bottom) / 2};
  ::ClientToScreen(pane.GetList().GetViewHwnd(), &at);
  ASSERT_EQ(RunTool({"xdotool", "mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "click", "1"}).exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return pane.GetList().GetSelectedCount() == 1; }, 10)) << "the click selected no row";
  // The menu runs modally on this thread: its Return comes from another.
  g_menuPlace = RECT{};
  const UINT_PTR placer = ::SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
    if (HWND popup = ::FindWindowW(L"#32768", nullptr)) ::GetWindowRect(popup, &g_menuPlace);
  });
  ASSERT_EQ(RunTool({"xdotool", "key", "Menu"}).exitCode, 0);
  std::thread choose([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    RunTool({"import", "-window", "root", sonvera::testing::ScreenshotPath("weblink-menu.png")});
    RunTool({"xdotool", "key", "Down"});
    RunTool({"xdotool", "key", "Return"});
  });
  Settle(1500);
  choose.join();
  ::KillTimer(nullptr, placer);
  // The list's menu is the skin's: dark with light letters (the system's
  // menu is light grey).
  ASSERT_GT(g_menuPlace.bottom - g_menuPlace.top, 10) << "no menu seen";
  const double menuLight = LighterThan(sonvera::testing::ScreenshotPath("weblink-menu.png"), g_menuPlace, 65);
  const double menuDarkOrMid = 1.0 - LighterThan(sonvera::testing::ScreenshotPath("weblink-menu.png"), g_menuPlace, 35);
  EXPECT_GT(menuDarkOrMid, 0.6) << "light share " << menuLight;
  EXPECT_GT(menuLight, 0.01);
  EXPECT_LT(menuLight, 0.4);
  CWebLinkListItemDlg* panel = pane.GetItemDialog(0);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return pane.GetRows()[0]->highestPercent >= 40; }, 20)) << "no download started";
  Settle();
  EXPECT_TRUE(panel->IsShown(CWebLinkListItemDlg::IDC_PROGRESS_DOWNLOAD));
  EXPECT_TRUE(panel->IsShown(CWebLinkListItemDlg::IDC_BTN_CANCEL));
  EXPECT_FALSE(panel->IsShown(CWebLinkListItemDlg::IDC_BTN_DOWNLOAD));
  EXPECT_TRUE(pane.GetItemDialog(1)->IsShown(CWebLinkListItemDlg::IDC_BTN_DOWNLOAD)) << "the other row stays idle";
  const std::string during = sonvera::testing::ScreenshotPath("weblink-download-running.png");
  ASSERT_EQ(RunTool({"import", "-window", "root", during}).exitCode, 0);
  // The bar is drawn: its area holds the filled part and the rest.
  RECT bar{};
  ::GetWindowRect(::GetDlgItem(panel->GetSafeHwnd(), CWebLinkListItemDlg::IDC_PROGRESS_DOWNLOAD), &bar);
  const std::string geometry = std::to_string(bar.right - bar.left) + "x" + std::to_string(bar.bottom - bar.top) +
                               "+" + std::to_string(bar.left) + "+" + std::to_string(bar.top);
  const auto colours = RunTool({"convert", during, "-crop", geometry, "+repage", "-format", "%k", "info:"});
  EXPECT_GE(std::atoi(colours.out.c_str()), 2) << "the progress bar is drawn";
  RECT cancel{};
  ::GetWindowRect(::GetDlgItem(panel->GetSafeHwnd(), CWebLinkListItemDlg::IDC_BTN_CANCEL), &cancel);
  EXPECT_GE(DarkPixels(during, cancel), 20) << "\"Abbrechen\" is drawn";

  server.Release();
  ASSERT_TRUE(PumpUntil([&] { return pane.GetRows()[0]->available; }, 20)) << "the download did not end";
  Settle();
  EXPECT_TRUE(panel->IsShown(CWebLinkListItemDlg::IDC_BTN_READY));
  EXPECT_FALSE(panel->IsShown(CWebLinkListItemDlg::IDC_PROGRESS_DOWNLOAD));
  const std::string after = sonvera::testing::ScreenshotPath("weblink-download-done.png");
  ASSERT_EQ(RunTool({"import", "-window", "root", after}).exitCode, 0);
  std::ifstream in(folder + "/Erstes Lied.mp3", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), body);

  g_keyPane = nullptr;
  CWebBrowserStatus::SetDownloadFolderChooser(nullptr);
  pane.DestroyWindow();
  frame.DestroyWindow();
  SetGuiThreadCalls(nullptr);
  manager->Shutdown();
  manager->Release();
}

// The pane as the online page has it, telling which rows it was asked to
// play.
class PlayRecordingPane : public CWebLinkListDlg {
 public:
  void PlayItem(const CWebBrowserLink& link) override {
    played.push_back(std::wstring(static_cast<const wchar_t*>(link.GetURL())));
    CWebLinkListDlg::PlayItem(link);
  }
  std::vector<std::wstring> played;
};

// A real click on a row's name selects that row alone; a double click on
// another row asks the pane to play that one (and no other).
TEST(NavigationLinkListX11, ARowIsSelectedByAClickAndActivatedByADoubleClick) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v xdotool"}).exitCode) << "xdotool is needed";
  static TestApp* app = new TestApp;
  (void)app;
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Titelliste", WS_POPUP | WS_VISIBLE, 60, 80, 900, 240,
                             nullptr, nullptr));
  PlayRecordingPane pane;
  ASSERT_TRUE(pane.Create(&frame, 1000, RECT{0, 0, 900, 240}));
  const wchar_t* urls[] = {L"http://127.0.0.1:1/eins.mp3", L"http://127.0.0.1:1/zwei.mp3",
                           L"http://127.0.0.1:1/drei.mp3"};
  for (const wchar_t* url : urls) pane.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(url, url + 19));
  Settle();
  CWebLinkList& list = pane.GetList();
  auto centre = [&](int row) {
    RECT name{};
    EXPECT_TRUE(list.GetCellRect(list.GetRow(row), CWebLinkList::eColName, &name));
    POINT at{name.left + 40, (name.top + name.bottom) / 2};
    ::ClientToScreen(list.GetViewHwnd(), &at);
    return std::pair<std::string, std::string>(std::to_string(at.x), std::to_string(at.y));
  };
  auto [x1, y1] = centre(1);
  ASSERT_EQ(RunTool({"xdotool", "mousemove", "--sync", x1, y1, "click", "1"}).exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return list.SelectedRows() == std::vector<int>{1}; }, 10))
      << "the click did not select the second row alone";
  EXPECT_TRUE(pane.played.empty()) << "a single click plays nothing";
  auto [x2, y2] = centre(2);
  ASSERT_EQ(RunTool({"xdotool", "mousemove", "--sync", x2, y2, "click", "--repeat", "2", "--delay", "80", "1"}).exitCode,
            0);
  ASSERT_TRUE(PumpUntil([&] { return !pane.played.empty(); }, 10)) << "the double click reached no row";
  Settle();
  EXPECT_EQ(pane.played, std::vector<std::wstring>{urls[2]});
  EXPECT_EQ(list.SelectedRows(), std::vector<int>{2});
  pane.DestroyWindow();
  frame.DestroyWindow();
}

// The share of a screen part's pixels lighter than `percent` of white.
double LighterThan(const std::string& shot, const RECT& r, int percent) {
  return sonvera::testing::GreyShare(shot, percent, false, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

constexpr UINT kOnlinePageTemplate = 0x7E71;

// A page with the online page's layout of the default skin, as the pane's
// parent in the program.
class OnlineLayoutPage : public CJorvoDlg {
 public:
  OnlineLayoutPage() : CJorvoDlg(kOnlinePageTemplate, nullptr) {
    namespace res = sonvera::win32::res;
    res::Dialog d;
    d.style = WS_CHILD | DS_CONTROL;
    d.cx = 380;
    d.cy = 130;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(kOnlinePageTemplate), 0,
                                     res::BuildDialogTemplate(d));
  }
  const wchar_t* GetLayoutFileName() const override { return L"Dialogs\\TabViewOnline.ini"; }
};

// On the online page the pane's "Titelliste" is the skin's button once the
// page's layout is loaded: a dark face with light letters (a system button
// is a light face with dark letters), and a real click still flips the list.
TEST(NavigationLinkListX11, TheTitleListButtonTakesThePagesSkinnedLook) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v xdotool && command -v import && command -v convert"}).exitCode)
      << "xdotool and ImageMagick are needed";
  static TestApp* app = new TestApp;
  (void)app;
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;  // the skin's drawing services, as the program has them
  // The lists take their sections of the layouts through the skin's
  // tree-list templates, as the program connects them at its start.
  struct ApplierScope {
    ApplierScope() : before(COvBaseListbox_Jorvo::ViewTemplateApplier()) {
      COvBaseListbox_Jorvo::ViewTemplateApplier() = [](COV_OVTLCView* view, COVIniFile* ini, const wchar_t* name) {
        return ApplySkinViewTemplate(view, ini, name);
      };
    }
    ~ApplierScope() { COvBaseListbox_Jorvo::ViewTemplateApplier() = before; }
    COvBaseListbox_Jorvo::TemplateApplier before;
  } applierScope;
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Online", WS_POPUP | WS_VISIBLE, 60, 80, 760, 260, nullptr,
                             nullptr));
  OnlineLayoutPage page;
  ASSERT_TRUE(page.Create(kOnlinePageTemplate, &frame));
  page.MoveWindow(0, 0, 760, 260);
  page.ShowWindow(SW_SHOW);
  CWebLinkListDlg pane;
  ASSERT_TRUE(pane.Create(&page, 1000, RECT{0, 0, 760, 260}));
  // The pane's own layout gives the button and the rows the skin's look
  // from the start; the page's layout changes nothing after it.
  EXPECT_TRUE(pane.IsExpandButtonSkinned()) << "the pane's own layout skins its button";
  EXPECT_TRUE(pane.HasLayoutLook()) << "the rows take the look of the pane's layout";
  EXPECT_TRUE(pane.TakeLayoutLook(nullptr));
  EXPECT_TRUE(pane.TakeLayoutLook(&page));
  pane.SetText(L"Titel dieser Seite");
  pane.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://127.0.0.1:1/eins.mp3", L"Erster Titel"));
  pane.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://127.0.0.1:1/zwei.mp3", L"Zweiter Titel"));
  Expansions expansions;
  pane.AddListener(&expansions);
  HWND button = ::GetDlgItem(pane.GetSafeHwnd(), CWebLinkListDlg::IDC_BTN_EXPAND);
  ASSERT_NE(button, nullptr);
  wchar_t text[32] = {};
  ::GetWindowTextW(button, text, 32);
  EXPECT_EQ(std::wstring(text), L"Titelliste");
  Settle();
  const std::string shot = sonvera::testing::ScreenshotPath("weblink-list-skinned-button.png");
  ASSERT_EQ(RunTool({"import", "-window", "root", shot}).exitCode, 0);
  RECT r{};
  ::GetWindowRect(button, &r);
  EXPECT_EQ(r.right - r.left, 96);
  const RECT inside{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
  EXPECT_LT(LighterThan(shot, inside, 35), 0.6) << "a dark face";
  EXPECT_LT(LighterThan(shot, inside, 67), 0.3) << "no light face";
  EXPECT_GT(LighterThan(shot, inside, 67), 0.01) << "light letters";
  // The caption's text beside it is light on the dark ground too.
  HWND caption = ::GetDlgItem(pane.GetSafeHwnd(), CWebLinkListDlg::IDC_STC_TEXT);
  ASSERT_NE(caption, nullptr);
  RECT c{};
  ::GetWindowRect(caption, &c);
  EXPECT_LT(LighterThan(shot, c, 35), 0.6) << "a dark caption ground";
  EXPECT_GT(LighterThan(shot, c, 67), 0.01) << "light caption letters";

  // The rows read on the page; their "Download" cell is light as the
  // panel's ground.
  RECT rows{};
  ::GetWindowRect(pane.GetList().GetViewHwnd(), &rows);
  RECT name{}, download{};
  ASSERT_TRUE(pane.GetList().GetCellRect(pane.GetList().GetRow(0), CWebLinkList::eColName, &name));
  ASSERT_TRUE(pane.GetList().GetCellRect(pane.GetList().GetRow(0), CWebLinkList::eColDownload, &download));
  ::MapWindowPoints(pane.GetList().GetViewHwnd(), nullptr, reinterpret_cast<POINT*>(&name), 2);
  ::MapWindowPoints(pane.GetList().GetViewHwnd(), nullptr, reinterpret_cast<POINT*>(&download), 2);
  const auto read = sonvera::testing::ReadPictureText(shot, name.left + 2, name.top, name.right - name.left - 4,
                                                      name.bottom - name.top, {7, 400});
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Erster Titel")) << read.text;
  // Its part in the window (the page is narrower than the columns).
  download.right = std::min(download.right, rows.right - 2);
  ASSERT_GT(download.right - download.left, 40);
  EXPECT_GT(LighterThan(shot, download, 67), 0.5) << "the Download cell and its panel are light";

  const std::string x = std::to_string((r.left + r.right) / 2), y = std::to_string((r.top + r.bottom) / 2);
  RunTool({"xdotool", "mousemove", "--sync", x, y});
  RunTool({"xdotool", "click", "1"});
  ASSERT_TRUE(PumpUntil([&] { return expansions.calls == 1; })) << "the click did not reach the button";
  EXPECT_TRUE(expansions.last);
  pane.RemoveListener(&expansions);
  pane.DestroyWindow();
  page.DestroyWindow();
  frame.DestroyWindow();
}


// The skin as the program has it: the designer's skinned controls, the
// drawing services and the lists' templates, for one test's scope.
struct SkinScope {
  SkinScope() : before(COvBaseListbox_Jorvo::ViewTemplateApplier()) {
    RegisterSkinnedControlsWithDesigner();
    COvBaseListbox_Jorvo::ViewTemplateApplier() = [](COV_OVTLCView* view, COVIniFile* ini, const wchar_t* name) {
      return ApplySkinViewTemplate(view, ini, name);
    };
  }
  ~SkinScope() { COvBaseListbox_Jorvo::ViewTemplateApplier() = before; }
  COVGUIUtils utils;
  COvBaseListbox_Jorvo::TemplateApplier before;
};

// A row's "Download" cell in screen coordinates, its part in the list's
// window.
RECT ScreenCell(CWebLinkListDlg& pane, int row) {
  RECT cell{}, view{};
  EXPECT_TRUE(pane.GetList().GetCellRect(pane.GetList().GetRow(row), CWebLinkList::eColDownload, &cell));
  ::MapWindowPoints(pane.GetList().GetViewHwnd(), nullptr, reinterpret_cast<POINT*>(&cell), 2);
  ::GetWindowRect(pane.GetList().GetViewHwnd(), &view);
  cell.right = std::min(cell.right, view.right - 2);
  return cell;
}

sonvera::testing::OcrText ReadCell(const std::string& shot, const RECT& r) {
  return sonvera::testing::ReadPictureText(shot, r.left, r.top, r.right - r.left, r.bottom - r.top, {7, 400});
}

// The skinned row panel in a title's "Download" cell, judged from the
// screen: "Download" reads there (tesseract) on the row's white ground; a
// real click on it starts the download, the skin's bar fills and
// "Abbrechen" reads while the server holds the rest; once the file is
// there the cell reads "Listen", and on the selected row the panel's
// ground is the row's selection colour with its letters still readable.
TEST(NavigationLinkListX11, TheSkinnedRowPanelReadsDownloadAndListenInItsCell) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  ASSERT_EQ(0, RunTool({"sh", "-c", "command -v xdotool && command -v import && command -v convert && "
                                    "command -v tesseract"}).exitCode);
  static TestApp* app = new TestApp;
  (void)app;
  SkinScope skin;
  auto* manager = new COvAPCManagerGUIThread();
  manager->AddRef();
  ASSERT_TRUE(manager->CreateMessageWindow());
  CGUIThreadCallsAdapter calls(manager);
  SetGuiThreadCalls(&calls);

  using sonvera::inet::testing::LoopbackServer;
  const std::string body(300000, 'y');
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body.substr(0, body.size() / 2));
    s.Hold(1, std::chrono::seconds(90));
    LoopbackServer::Send(fd, body.substr(body.size() / 2));
  });
  const std::string folder = sonvera::testing::TestRoot() + "/weblink-skinned-panel";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  g_folder = sonvera::win32::HostToMappedPath(folder);
  CWebBrowserStatus::SetDownloadFolderChooser(&ChooseFolder);

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Titelliste", WS_POPUP | WS_VISIBLE, 60, 80, 1000, 200,
                             nullptr, nullptr));
  CWebLinkListDlg pane;
  ASSERT_TRUE(pane.Create(&frame, 1000, RECT{0, 0, 1000, 200}));
  CWebBrowserLink first = Link(sonvera::win32::Utf8ToWide(server.Url("/panel.mp3")).c_str(), L"Panel Lied.mp3");
  first.SetGuid(CGuid::Create());
  pane.HandleLinkMessage(CWebLinkListDlg::eAddItem, first);
  pane.HandleLinkMessage(CWebLinkListDlg::eAddItem, Link(L"http://127.0.0.1:1/zwei.mp3", L"Zweites Lied.mp3"));
  Settle();
  CWebLinkListItemDlg* panel = pane.GetItemDialog(0);
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(panel->HasLayoutLook()) << "the panel's parts come from its layout";
  ASSERT_TRUE(panel->IsWindowVisible());
  // The skin's buttons keep the captions the list's menu takes.
  for (UINT id : {CWebLinkListItemDlg::IDC_BTN_DOWNLOAD, CWebLinkListItemDlg::IDC_BTN_CANCEL,
                  CWebLinkListItemDlg::IDC_BTN_BUY}) {
    auto* button = dynamic_cast<COV_UniButton*>(CWnd::FromHandlePermanent(::GetDlgItem(panel->GetSafeHwnd(), id)));
    EXPECT_NE(button, nullptr) << id << " is the skin's button";
  }
  EXPECT_EQ(std::wstring(panel->GetCaption(CWebLinkListItemDlg::IDC_BTN_CANCEL)), L"Abbrechen");
  EXPECT_EQ(std::wstring(panel->GetCaption(CWebLinkListItemDlg::IDC_BTN_PLAY)), L"Vorh\u00f6ren");

  // Idle: both cells read "Download" on the row's white ground.
  const std::string idle = sonvera::testing::ScreenshotPath("weblink-panel-idle.png");
  ASSERT_EQ(RunTool({"import", "-window", "root", idle}).exitCode, 0);
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    const RECT cell = ScreenCell(pane, row);
    const auto read = ReadCell(idle, cell);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_TRUE(sonvera::testing::TextShows(read.text, "Download")) << read.text << "; see " << idle;
    EXPECT_GT(LighterThan(idle, cell, 67), 0.6) << "the cell keeps its light ground";
  }
  // The ground right of the state button, where nothing is shown while
  // idle, is the cell's white.
  RECT state{};
  ::GetWindowRect(::GetDlgItem(panel->GetSafeHwnd(), CWebLinkListItemDlg::IDC_BTN_DOWNLOAD), &state);
  EXPECT_EQ(sonvera::testing::ScreenPixel(state.right + 8, (state.top + state.bottom) / 2), 0xFFFFFF);

  // A real click on the row's "Download".
  ASSERT_EQ(RunTool({"xdotool", "mousemove", "--sync", std::to_string((state.left + state.right) / 2),
                     std::to_string((state.top + state.bottom) / 2), "click", "1"}).exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return pane.GetRows()[0]->highestPercent >= 40; }, 20)) << "no download started";
  Settle();
  EXPECT_TRUE(panel->IsShown(CWebLinkListItemDlg::IDC_PROGRESS_DOWNLOAD));
  EXPECT_FALSE(panel->IsShown(CWebLinkListItemDlg::IDC_BTN_DOWNLOAD));
  EXPECT_EQ(panel->GetProgressPos(), pane.GetRows()[0]->highestPercent);
  const std::string running = sonvera::testing::ScreenshotPath("weblink-panel-running.png");
  ASSERT_EQ(RunTool({"import", "-window", "root", running}).exitCode, 0);
  RECT bar{}, cancel{};
  ::GetWindowRect(::GetDlgItem(panel->GetSafeHwnd(), CWebLinkListItemDlg::IDC_PROGRESS_DOWNLOAD), &bar);
  ::GetWindowRect(::GetDlgItem(panel->GetSafeHwnd(), CWebLinkListItemDlg::IDC_BTN_CANCEL), &cancel);
  // The skin's bar: its filled part and its track differ, the fill stops
  // near the percentage.
  const int filledTo = bar.left + (bar.right - bar.left) * pane.GetRows()[0]->highestPercent / 100;
  const int y = (bar.top + bar.bottom) / 2;
  auto near = [](long a, long b) {
    for (int shift : {0, 8, 16})
      if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > 24) return false;
    return a >= 0 && b >= 0;
  };
  const long track = sonvera::testing::ScreenPixel(bar.right - 3, y);
  EXPECT_FALSE(near(sonvera::testing::ScreenPixel(bar.left + 2, y), track))
      << "filled and empty parts look alike; see " << running;
  EXPECT_FALSE(near(sonvera::testing::ScreenPixel(filledTo - 4, y), track)) << "filled up to the percentage";
  EXPECT_TRUE(near(sonvera::testing::ScreenPixel(filledTo + 4, y), track)) << "empty beyond the percentage";
  const auto readCancel = ReadCell(running, cancel);
  ASSERT_TRUE(readCancel.ok) << readCancel.error;
  EXPECT_TRUE(sonvera::testing::TextShows(readCancel.text, "Abbrechen")) << readCancel.text << "; see " << running;

  server.Release();
  ASSERT_TRUE(PumpUntil([&] { return pane.GetRows()[0]->available; }, 20)) << "the download did not end";
  Settle();
  const std::string done = sonvera::testing::ScreenshotPath("weblink-panel-listen.png");
  ASSERT_EQ(RunTool({"import", "-window", "root", done}).exitCode, 0);
  const RECT cell0 = ScreenCell(pane, 0);
  const auto readDone = ReadCell(done, cell0);
  ASSERT_TRUE(readDone.ok) << readDone.error;
  EXPECT_TRUE(sonvera::testing::TextShows(readDone.text, "Listen")) << readDone.text << "; see " << done;
  EXPECT_FALSE(sonvera::testing::TextShows(readDone.text, "Abbrechen")) << readDone.text;
  std::ifstream in(folder + "/Panel Lied.mp3", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), body);

  // The row selected: its cell and the panel take the selection colour,
  // and "Listen" still reads on it.
  RECT name{};
  ASSERT_TRUE(pane.GetList().GetCellRect(pane.GetList().GetRow(0), CWebLinkList::eColName, &name));
  POINT at{name.left + 60, (name.top + name.bottom) / 2};
  ::ClientToScreen(pane.GetList().GetViewHwnd(), &at);
  ASSERT_EQ(RunTool({"xdotool", "mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "click", "1"}).exitCode, 0);
  ASSERT_TRUE(PumpUntil([&] { return pane.GetList().SelectedRows() == std::vector<int>{0}; }, 10));
  Settle();
  const std::string selected = sonvera::testing::ScreenshotPath("weblink-panel-selected.png");
  ASSERT_EQ(RunTool({"import", "-window", "root", selected}).exitCode, 0);
  const COLORREF ground = panel->GetBackground();
  EXPECT_NE(ground, RGB(255, 255, 255)) << "the panel took the selected row's ground";
  const long wanted = static_cast<long>((GetRValue(ground) << 16) | (GetGValue(ground) << 8) | GetBValue(ground));
  // Beside the panel's parts: the name cell's ground and the panel's.
  RECT ready{};
  ::GetWindowRect(::GetDlgItem(panel->GetSafeHwnd(), CWebLinkListItemDlg::IDC_BTN_READY), &ready);
  EXPECT_EQ(sonvera::testing::ScreenPixel(ready.right + 8, (ready.top + ready.bottom) / 2), wanted);
  EXPECT_EQ(sonvera::testing::ScreenPixel(name.right - 20 + (at.x - name.left - 60), at.y), wanted)
      << "the name cell's selection ground";
  EXPECT_EQ(panel->GetButtonTextColour(), RGB(255, 255, 255)) << "light letters on the dark selection";
  const auto readSelected = ReadCell(selected, ScreenCell(pane, 0));
  ASSERT_TRUE(readSelected.ok) << readSelected.error;
  EXPECT_TRUE(sonvera::testing::TextShows(readSelected.text, "Listen")) << readSelected.text << "; see " << selected;

  CWebBrowserStatus::SetDownloadFolderChooser(nullptr);
  pane.DestroyWindow();
  frame.DestroyWindow();
  SetGuiThreadCalls(nullptr);
  manager->Shutdown();
  manager->Release();
}

}  // namespace
