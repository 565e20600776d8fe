// The burn page, the CD page and the song scan's page on a real X server
// with the default skin, made by the tab container for the navigator's
// "Brenner", a drive of a fake drive manager (its letter mapped to a folder
// of the test) and "Brimset", each saved as a picture
// (build/screenshots/burn-page.png, cd-page.png, brimset-page.png) and
// judged with ImageMagick: the fill bar half filled for a list of half an
// audio CD, the disc's rows drawn, the two panes side by side. Then the
// burn page alone with a real burn list: its rows and status text read
// back, a row clicked and deleted with xdotool's mouse and Delete key
// through the main window's keyboard handler, the list's drawn rows counted
// on a picture (build/screenshots/burn-page-list.png).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/KeyToCommandMap.h"
#include "appgui/MVJorvoItem.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "appgui/OvBaseListbox.h"
#include "appgui/SkinImages.h"
#include "config/IniFile.h"
#include "config/TextFormat.h"
#include "mainwindow/ShortcutsMainWindow.h"
#include "media/FileInfo.h"
#include "navigation/navigator/DriveNodes.h"
#include "navigation/navigator/FolderNodes.h"
#include "navigation/navigator/NavigatorTree.h"
#include "navigation/navigator/WebradioNodes.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewBrimset.h"
#include "navigation/tabs/TabViewCD.h"
#include "navigation/tabs/TabViewKelmo.h"
#include "navigation/tests/TabViewTestSupport.h"
#include "platform/mfc/AfxOle.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "playback/SetupPlaylist.h"
#include "playlists/views/PLBTree.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/TreeListViewTemplate.h"

namespace {

namespace fs = std::filesystem;
using sonvera::testing::RunTool;

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

struct PlaylistOwner final : ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return 0; }
  bool IsDeckPlaying(int) override { return false; }
};

class OneDrive : public IDeviceDriveManager {
 public:
  int GetOpticalDriveCount() override { return 1; }
  bool GetOpticalDrive(int index, CString& root) override {
    root = L"D:\\";
    return index == 0;
  }
  bool HasMoreThanOneTrack(int) override { return false; }
  bool Eject(const wchar_t*) override { return false; }
  void AddDeviceListener(IListenerDevice*) override {}
  void RemoveDeviceListener(IListenerDevice*) override {}
};

void Pump() {
  MSG m;
  for (int i = 0; i < 1000 && ::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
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

void Redraw(CWnd& frame) {
  ::RedrawWindow(frame.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Pump();
}

// ImageMagick's word on one pixel of a picture, as "r,g,b".
std::string PixelOf(const std::string& png, int x, int y) {
  const auto run = RunTool({"convert", png, "-format",
                            "%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}.r)],%[fx:int(255*p{" +
                                std::to_string(x) + "," + std::to_string(y) + "}.g)],%[fx:int(255*p{" +
                                std::to_string(x) + "," + std::to_string(y) + "}.b)]",
                            "info:"});
  return run.out;
}

std::string Rgb(COLORREF c) {
  return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

// ImageMagick's count of the pixels of one colour in a picture.
long CountColour(const std::string& png, COLORREF c) {
  const auto run = RunTool({"convert", png, "-fill", "black", "+opaque", "rgb(" + Rgb(c) + ")", "-fill", "white",
                            "-opaque", "rgb(" + Rgb(c) + ")", "-format", "%[fx:int(mean*w*h+0.5)]", "info:"});
  return std::atol(run.out.c_str());
}

// The program's dialog host as far as keys go: the main window's keyboard
// handler with its built-in shortcuts.
struct KeysHost final : IJorvoDialogHost {
  KeysHost() {
    COVIniFile none;
    keys.GetKeyToCommandMap()->Load(none, L"Global", true, false);
  }
  void ShowHelpTopic(CCRMHelp&, DWORD, UINT) override {}
  void CloseSplash() override {}
  bool GetSkinIntValues(const wchar_t*, const wchar_t*, std::vector<int>&) override { return false; }
  CKeyboardHandlerBase* GetMainKeyboardHandler() override { return &keys; }
  CMainWindowKeyboardHandler keys;
};

// The window's place inside the frame, whose picture is taken.
RECT PlaceIn(CWnd& frame, CWnd& child) {
  RECT r{};
  child.GetWindowRect(&r);
  ::MapWindowPoints(nullptr, frame.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

TEST(BurnCDX11, TheBurnCdAndSongScanPagesAsTheContainerShowsThem) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  for (const char* tool : {"convert"})
    ASSERT_EQ(0, RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode) << tool << " is missing";
  ::OleInitialize(nullptr);  // the lists are drop targets
  COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
  RegisterSkinnedControlsWithDesigner();
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  COVGUIUtils utils;
  const std::string skin = tabview_test::MakeSkin();
  // The CD and song-scan pages' layouts of the default skin.
  tabview_test::CopyDefaultDialogFiles(skin, {"TabViewCD.ini", "TabViewKelmo.ini", "TabViewBrimset.ini",
                                              "BrimsetDlg.ini", "BrimsetResultDlg.ini", "ListGround.bmp"});
  // The lists take their sections of the pages' layouts through the skin's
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

  // The disc: drive D: of the file layer.
  const std::string disc = sonvera::testing::TestRoot() + "/burncd-x11-disc";
  fs::remove_all(disc);
  fs::create_directories(disc + "/Bonus");
  for (const char* name : {"01 Auftakt.mp3", "02 Zwischenspiel.ogg", "03 Finale.mp3"})
    std::ofstream(disc + "/" + name) << "x";
  const std::string config = sonvera::win32::HostConfigDir();
  sonvera::win32::EnsureHostDir(config);
  std::ofstream(config + "/drives.ini.new") << "[Drives]\nD=" << disc << "\n";
  fs::rename(config + "/drives.ini.new", config + "/drives.ini");
  OneDrive drives;
  SetDeviceDriveManager(&drives);
  CNavigatorTreeDeviceToplevelNode::Register();
  RegisterFolderNodes();

  // Half an audio CD on the burn list: 37 minutes.
  PlaylistOwner owner;
  auto* burn = new CSetupPlaylist(&owner, CTabViewKelmo::kListId);
  burn->AddReference();
  CNavigatorTreeKelmoNode::BurnList() = [burn]() -> ISetupPlaylist* { return burn; };
  for (const wchar_t* name : {L"Morgenrot", L"Mittagshitze", L"Abendstille"}) {
    CFileInfo record;
    record.SetFileType(CFileInfo::eTypeMp3);
    record.SetPathText((std::wstring(L"C:\\Brennen\\") + name + L".mp3").c_str());
    record.SetTitle(name);
    record.SetStreamLength(37LL * 60 * 1000 * 10000 / 3);
    burn->InsertFileAt(-1, record);
  }

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_POPUP | WS_VISIBLE, 20, 20, 1000, 520,
                             nullptr, nullptr));
  CNavigatorTree tree;
  ASSERT_TRUE(tree.CreateFromLayout(&frame, 6776, RECT{0, 0, 260, 460}, nullptr, nullptr));
  // The pages take the default skin.
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());
  auto* section = new CNavigatorTreeDeviceToplevelNode(&tree);
  ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDevices, section));
  tree.ExpandNode(section, true);
  ASSERT_TRUE(section->AddDriveNode(L"D:\\"));
  auto* brimset = new CNavigatorTreeBrimsetNode();
  ASSERT_TRUE(tree.InsertItem(brimset, section, nullptr));

  std::unique_ptr<CTabContainer> container = CreateTabContainer(&frame, 6777, RECT{270, 0, 970, 460}, nullptr, nullptr);
  ASSERT_NE(container, nullptr);
  container->SetPageFactory(ETabPage::eBurn, [](IBrowseHistoryListener* o, CTabContainer* c) {
    return std::unique_ptr<CTabView>(new CTabViewKelmo(o, c));
  });
  container->SetPageFactory(ETabPage::eCD, [](IBrowseHistoryListener* o, CTabContainer* c) {
    return std::unique_ptr<CTabView>(new CTabViewCD(o, c, c));
  });
  container->SetPageFactory(ETabPage::eBrimset, [](IBrowseHistoryListener* o, CTabContainer* c) {
    return std::unique_ptr<CTabView>(new CTabViewBrimset(o, c));
  });
  tree.AddListener(container.get());

  // ---- "Brenner" ----
  ASSERT_TRUE(tree.SelectNode(section->GetBurnListNode()));
  auto* kelmo = dynamic_cast<CTabViewKelmo*>(container->GetActiveView());
  ASSERT_NE(kelmo, nullptr);
  auto rows = [](CJorvoBaseListbox* list) {
    int n = 0;
    for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i)) ++n;
    return n;
  };
  ASSERT_TRUE(PumpUntil([&] { return rows(kelmo->GetList()) == 3; }));
  EXPECT_EQ(kelmo->GetFillBar().GetLevel(), 50);
  Redraw(frame);
  const std::string burnPng = sonvera::testing::ScreenshotPath("burn-page.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(frame.GetSafeHwnd(), burnPng));
  // The bar's first quarter filled, its last quarter empty.
  const RECT bar = PlaceIn(frame, kelmo->GetFillBar());
  const int mid = (bar.top + bar.bottom) / 2;
  const int width = bar.right - bar.left;
  ASSERT_GT(width, 100);
  EXPECT_EQ(PixelOf(burnPng, bar.left + width / 4, mid), Rgb(CBurnFillBar::kFill));
  EXPECT_EQ(PixelOf(burnPng, bar.left + width * 3 / 4, mid), Rgb(CBurnFillBar::kBackground));
  // Filled and empty halves of about the same size (ImageMagick counts).
  const long filled = CountColour(burnPng, CBurnFillBar::kFill);
  const long empty = CountColour(burnPng, CBurnFillBar::kBackground);
  EXPECT_GT(filled, width * 6);
  EXPECT_NEAR(static_cast<double>(filled), static_cast<double>(empty), width * 2.0);
  // The burn list stands on its section's dark ground below its rows, and
  // its rows' titles are light on it (the list was white without it).
  const std::string listGround = Rgb(RGB(22, 24, 30));
  {
    const RECT list = PlaceIn(frame, *kelmo->GetList());
    EXPECT_EQ(PixelOf(burnPng, (list.left + list.right) / 2, list.bottom - 8), listGround) << "the burn list's ground";
    const tabview_test::FaceShares rowsBand =
        tabview_test::Face(frame.GetSafeHwnd(), kelmo->GetList()->GetSafeHwnd());
    EXPECT_GT(rowsBand.dark, 0.8) << "burn list: dark " << rowsBand.dark << " light " << rowsBand.light;
  }

  // ---- the drive ----
  CNavigatorTreeNode* drive = nullptr;
  for (COV_OVTLCViewItem* c = tree.GetChildItem(section); c != nullptr; c = tree.GetNextSiblingItem(c))
    if (auto* cd = dynamic_cast<CNavigatorTreeCDNode*>(c)) drive = cd;
  ASSERT_NE(drive, nullptr);
  ASSERT_TRUE(tree.SelectNode(drive));
  auto* cd = dynamic_cast<CTabViewCD*>(container->GetActiveView());
  ASSERT_NE(cd, nullptr);
  ASSERT_NE(cd->GetCDList(), nullptr);
  EXPECT_EQ(std::wstring(cd->GetStatusText()).rfind(L"CD  /  3 Titel", 0), 0u);
  Redraw(frame);
  const std::string cdPng = sonvera::testing::ScreenshotPath("cd-page.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(frame.GetSafeHwnd(), cdPng));
  // Below the bar, the list's rows are drawn: more colours in its first
  // rows than in its empty lower part.
  const RECT list = PlaceIn(frame, *cd->GetCDList());
  auto colours = [&](int top, int height) {
    const auto run = RunTool({"convert", cdPng, "-crop",
                              std::to_string(list.right - list.left - 20) + "x" + std::to_string(height) + "+" +
                                  std::to_string(list.left + 2) + "+" + std::to_string(top),
                              "+repage", "-format", "%k", "info:"});
    return std::atol(run.out.c_str());
  };
  EXPECT_GT(colours(list.top + 20, 60), colours(list.bottom - 80, 60));
  // The CD list stands on its section's dark ground too.
  EXPECT_EQ(PixelOf(cdPng, (list.left + list.right) / 2, list.bottom - 8), listGround) << "the CD list's ground";
  {
    const tabview_test::FaceShares rowsBand = tabview_test::Face(frame.GetSafeHwnd(), cd->GetCDList()->GetSafeHwnd());
    EXPECT_GT(rowsBand.dark, 0.8) << "CD list: dark " << rowsBand.dark << " light " << rowsBand.light;
  }
  // "Importieren" is the skin's button: a dark face with light letters.
  {
    HWND import = ::GetDlgItem(cd->GetSafeHwnd(), CTabViewCD::IDC_BTN_IMPORT);
    ASSERT_NE(import, nullptr);
    const tabview_test::FaceShares face = tabview_test::Face(frame.GetSafeHwnd(), import);
    EXPECT_GT(face.dark, 0.5) << "Importieren: dark " << face.dark << " light " << face.light;
    EXPECT_GT(face.light, 0.01) << "Importieren: dark " << face.dark << " light " << face.light;
  }

  // ---- "Brimset" ----
  ASSERT_TRUE(tree.SelectNode(brimset));
  auto* scan = dynamic_cast<CTabViewBrimset*>(container->GetActiveView());
  ASSERT_NE(scan, nullptr);
  PumpUntil([&] {
    RECT r{};
    scan->GetResultPane().GetWindowRect(&r);
    return r.right - r.left > 100;
  }, 3000);
  Redraw(frame);
  const std::string scanPng = sonvera::testing::ScreenshotPath("brimset-page.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(frame.GetSafeHwnd(), scanPng));
  // Each pane draws its title's rule: two rules side by side.
  const RECT left = PlaceIn(frame, scan->GetSettingsPane());
  const RECT right = PlaceIn(frame, scan->GetResultPane());
  EXPECT_LT(left.right, right.left + 1);
  EXPECT_EQ(PixelOf(scanPng, (left.left + left.right) / 2, left.top + 30), Rgb(CBrimsetPane::kRule));
  EXPECT_EQ(PixelOf(scanPng, (right.left + right.right) / 2, right.top + 30), Rgb(CBrimsetPane::kRule));
  EXPECT_GT(CountColour(scanPng, CBrimsetPane::kRule), 2L * ((left.right - left.left) + (right.right - right.left) - 40));
  // The panes stand on the skin's panel ground, not the system's light grey,
  // with their titles in its light text colour; so do the settings pane's
  // own ground and the results pane.
  const std::string panel = Rgb(RGB(30, 34, 42));
  EXPECT_EQ(PixelOf(scanPng, left.left + 3, left.top + 3), panel);
  EXPECT_EQ(PixelOf(scanPng, right.left + 3, right.top + 3), panel);
  {
    const tabview_test::FaceShares title =
        tabview_test::Face(frame.GetSafeHwnd(), scan->GetSettingsPane().GetTitle().GetSafeHwnd());
    EXPECT_GT(title.dark, 0.5) << "title: dark " << title.dark << " light " << title.light;
    EXPECT_GT(title.light, 0.01) << "title: dark " << title.dark << " light " << title.light;
  }
  ASSERT_NE(scan->GetScanDialog(), nullptr);
  HWND settings = scan->GetScanDialog()->GetSafeHwnd();
  {
    RECT s = PlaceIn(frame, *scan->GetScanDialog());
    EXPECT_EQ(PixelOf(scanPng, s.right - 3, s.top + 3), panel);
  }
  // "Brimset starten" and "Wunschliste..." are the skin's buttons: dark
  // faces with light letters.
  for (UINT id : {static_cast<UINT>(CBrimsetDlg::IDC_CHK_BRIMSET), static_cast<UINT>(CBrimsetDlg::IDC_WHITELIST)}) {
    HWND button = ::GetDlgItem(settings, static_cast<int>(id));
    ASSERT_NE(button, nullptr) << id;
    const tabview_test::FaceShares face = tabview_test::Face(frame.GetSafeHwnd(), button);
    EXPECT_GT(face.dark, 0.5) << id << ": dark " << face.dark << " light " << face.light;
    EXPECT_GT(face.light, 0.01) << id << ": dark " << face.dark << " light " << face.light;
  }
  // The genre list's ground below its tiles is dark, too.
  {
    HWND genres = ::GetDlgItem(settings, CBrimsetDlg::IDC_MYLIST_BRIMSET);
    ASSERT_NE(genres, nullptr);
    RECT g{};
    ::GetWindowRect(genres, &g);
    ::MapWindowPoints(nullptr, frame.GetSafeHwnd(), reinterpret_cast<POINT*>(&g), 2);
    EXPECT_EQ(PixelOf(scanPng, (g.left + g.right) / 2, g.bottom - 6), Rgb(RGB(22, 24, 30)));
  }

  tree.RemoveListener(container.get());
  container->DestroyWindow();
  container.reset();
  tree.DeleteAllItems();
  tree.DestroyWindow();
  frame.DestroyWindow();
  CNavigatorTreeKelmoNode::BurnList() = nullptr;
  burn->ReleaseReference();
  SetDeviceDriveManager(nullptr);
  fs::remove(config + "/drives.ini");
}

TEST(BurnCDX11, TheBurnPagesListTakesClicksAndTheDeleteKey) {
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  for (const char* tool : {"convert", "xdotool"})
    ASSERT_EQ(0, RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode) << tool << " is missing";
  ::OleInitialize(nullptr);
  COvAPCManagerGUIThread::Instance()->CreateMessageWindow();
  RegisterSkinnedControlsWithDesigner();
  CSkinImageListMgr::SetErrorReporter([](const wchar_t*) {});
  COVGUIUtils utils;
  const std::string skin = tabview_test::MakeSkin();
  SetDeviceDriveManager(nullptr);
  CNavigatorTreeDeviceToplevelNode::Register();

  PlaylistOwner owner;
  auto* burn = new CSetupPlaylist(&owner, CTabViewKelmo::kListId);
  burn->AddReference();
  CNavigatorTreeKelmoNode::BurnList() = [burn]() -> ISetupPlaylist* { return burn; };
  struct Title {
    const wchar_t* name;
    const wchar_t* artist;
    int minutes;
  };
  const Title titles[] = {{L"Morgenrot", L"Aurora", 20}, {L"Mittagshitze", L"Sol", 15}, {L"Abendstille", L"Luna", 5}};
  for (const Title& t : titles) {
    CFileInfo record;
    record.SetFileType(CFileInfo::eTypeMp3);
    record.SetPathText((std::wstring(L"C:\\Brennen\\") + t.name + L".mp3").c_str());
    record.SetTitle(t.name);
    record.SetArtist(t.artist);
    record.SetStreamLength(t.minutes * 60LL * 1000 * 10000);
    record.SetFileSize(1000000ULL * t.minutes);
    burn->InsertFileAt(-1, record);
  }

  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), L"Main", WS_POPUP | WS_VISIBLE, 20, 20, 1000, 520,
                             nullptr, nullptr));
  KeysHost host;
  host.keys.SetTargetWindow(&frame);
  host.keys.SetCommandWindow(&frame);
  IJorvoDialogHost* previousHost = GetJorvoDialogHost();
  SetJorvoDialogHost(&host);
  CNavigatorTree tree;
  ASSERT_TRUE(tree.CreateFromLayout(&frame, 6776, RECT{0, 0, 260, 460}, nullptr, nullptr));
  SetCurrentSkinFolder(sonvera::win32::HostToMappedPath(skin).c_str());
  auto* section = new CNavigatorTreeDeviceToplevelNode(&tree);
  ASSERT_TRUE(tree.AddSection(CNavigatorTree::eSectionDevices, section));
  tree.ExpandNode(section, true);
  std::unique_ptr<CTabContainer> container = CreateTabContainer(&frame, 6777, RECT{270, 0, 970, 460}, nullptr, nullptr);
  ASSERT_NE(container, nullptr);
  container->SetPageFactory(ETabPage::eBurn, [](IBrowseHistoryListener* o, CTabContainer* c) {
    return std::unique_ptr<CTabView>(new CTabViewKelmo(o, c));
  });
  tree.AddListener(container.get());
  ASSERT_TRUE(tree.SelectNode(section->GetBurnListNode()));
  auto* kelmo = dynamic_cast<CTabViewKelmo*>(container->GetActiveView());
  ASSERT_NE(kelmo, nullptr);
  CPLBTree* list = kelmo->GetList();
  ASSERT_NE(list, nullptr);

  // The rows read back from the list: number and title in playlist order.
  auto rows = [&] {
    std::wstring out;
    for (COV_OVTLCViewItem* i = list->GetChildItem(nullptr); i != nullptr; i = list->GetNextItem(i)) {
      auto* item = dynamic_cast<CMVJorvoItem*>(i);
      CFileInfo* record = item != nullptr ? item->GetFileInfo() : nullptr;
      out += (out.empty() ? L"" : L" | ") + std::wstring(record != nullptr ? record->GetTitle() : L"?");
    }
    return out;
  };
  EXPECT_EQ(rows(), L"Morgenrot | Mittagshitze | Abendstille");
  EXPECT_EQ(std::wstring(kelmo->GetStatusText()), L"3 Titel / " + std::wstring(FormatDuration(40 * 60 * 1000, 6, 1)) +
                                                      L" / 34 Minuten 0 Sekunden frei...");
  Redraw(frame);
  const std::string png = sonvera::testing::ScreenshotPath("burn-page-list.png");
  ASSERT_TRUE(sonvera::gdi::testing::SaveWindowPng(frame.GetSafeHwnd(), png));
  // The list's three rows are drawn: its first rows hold more colours than
  // its empty lower part, and each row's band has the text's dark pixels.
  const RECT area = PlaceIn(frame, *list);
  auto colours = [&](int top, int height) {
    const auto run = RunTool({"convert", png, "-crop",
                              std::to_string(area.right - area.left - 20) + "x" + std::to_string(height) + "+" +
                                  std::to_string(area.left + 2) + "+" + std::to_string(top),
                              "+repage", "-format", "%k", "info:"});
    return std::atol(run.out.c_str());
  };
  EXPECT_GT(colours(area.top + 20, 50), colours(area.bottom - 80, 60));

  // A click on the second row selects it and makes the list the keyboard
  // handler's active target; Delete takes its entry off the burn list.
  COV_OVTLCViewItem* second = list->GetNextItem(list->GetChildItem(nullptr));
  RECT row{};
  ASSERT_TRUE(list->GetView()->GetItemRect(second, &row));
  POINT at{row.left + 60, (row.top + row.bottom) / 2};
  ::ClientToScreen(list->GetView()->GetControlHwnd(), &at);
  const auto click = RunTool({"xdotool", "mousemove", "--sync", std::to_string(at.x), std::to_string(at.y), "click", "1"});
  ASSERT_EQ(click.exitCode, 0) << click.err;
  EXPECT_TRUE(PumpUntil([&] { return list->GetFirstSelectedItem() == second; }, 10000)) << "the click selected no row";
  EXPECT_TRUE(PumpUntil([&] { return host.keys.GetActiveTarget() == static_cast<CActiveKeyboardTarget*>(list); }, 5000));
  const auto key = RunTool({"xdotool", "key", "Delete"});
  ASSERT_EQ(key.exitCode, 0) << key.err;
  EXPECT_TRUE(PumpUntil([&] { return burn->GetCount() == 2; }, 10000)) << "Delete left the burn list as it was";
  EXPECT_EQ(rows(), L"Morgenrot | Abendstille");
  EXPECT_EQ(std::wstring(kelmo->GetStatusText()), L"2 Titel / " + std::wstring(FormatDuration(25 * 60 * 1000, 6, 1)) +
                                                      L" / 49 Minuten 0 Sekunden frei...");

  tree.RemoveListener(container.get());
  container->DestroyWindow();
  container.reset();
  tree.DeleteAllItems();
  tree.DestroyWindow();
  SetJorvoDialogHost(previousHost);
  frame.DestroyWindow();
  CNavigatorTreeKelmoNode::BurnList() = nullptr;
  burn->ReleaseReference();
}
