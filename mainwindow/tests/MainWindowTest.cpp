// The main window on the default skin, headless: its arrangement of named
// layout entries, its minimum size and anchors, the splitters' state kept
// in the per-user program ini, the notched window region, the pane toggle's
// usage counts, closing, and the main-window pointer that other threads use
// only under the application's lock.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cwctype>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/AppSeams.h"
#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "disc/DriveManager.h"
#include "foundation/ThreadPool.h"
#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/MainWindowInstall.h"
#include "mainwindow/RaradaDoDlg.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/Menu.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

std::string HostPath(const std::string& name) {
  static const std::string folder = [] {
    std::string f = sonvera::testing::TestRoot() + "/mainwindow-" + std::to_string(getpid());
    std::filesystem::create_directories(f);
    return f;
  }();
  return folder + "/" + name;
}

class UserIniManager : public OvConfigurationManager {
 public:
  const OvOSAL::OvPath& GetUserProgramIni() override {
    static OvOSAL::OvPath path(sonvera::win32::HostToMappedPath(HostPath("user.ini")).c_str());
    return path;
  }
};
class Factory : public OvConfigurationManagerFactory {
 public:
  OvConfigurationManager* GetConfigurationManager() override {
    static UserIniManager* manager = new UserIniManager;
    return manager;
  }
};

COVIniFile UserIni() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

// Pumps until the condition holds (at most 10 s).
bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

RECT WindowRectIn(HWND window, HWND parent) {
  RECT r;
  ::GetWindowRect(window, &r);
  ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// The application object of the program (not started) with its private
// per-user ini; one for the process, as in the program.
CRaradaDoApp& App() {
  static CRaradaDoApp* app = [] {
    static Factory factory;
    OvConfigurationManager::SetFactory(&factory);
    auto* made = new CRaradaDoApp;
    made->m_nThreadID = ::GetCurrentThreadId();
    return made;
  }();
  return *app;
}

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
  }
  void TearDown() override { Pump(); }
  // A main window made as the program makes it, open without its modal loop.
  std::unique_ptr<CJorvoGUI_Sonvera> Open() {
    auto window = std::make_unique<CJorvoGUI_Sonvera>();
    EXPECT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
    Pump();
    return window;
  }
  COVGUIUtils utils;
};

// ---- pure rules -------------------------------------------------------------------

TEST(MainWindowRules, TheNotchPolygonFollowsTheOffsetsAndTheFirstPane) {
  struct Case {
    int w, h, pane, left, right, bottom;
    POINT expected[8];
  };
  const Case cases[] = {
      // No [REGION]: the notch is empty and the region is the whole window.
      {1000, 700, 200, 0, 0, 0, {{0, 0}, {0, 700}, {200, 700}, {200, 700}, {1000, 700}, {1000, 700}, {1000, 700}, {1000, 0}}},
      // The documented example: a 5-pixel notch from x 210 to x 980.
      {1000, 700, 200, 10, 20, 5, {{0, 0}, {0, 700}, {210, 700}, {210, 695}, {980, 695}, {980, 700}, {1000, 700}, {1000, 0}}},
      // Moving the splitter moves the notch's left edge with it.
      {1000, 700, 350, 10, 20, 5, {{0, 0}, {0, 700}, {360, 700}, {360, 695}, {980, 695}, {980, 700}, {1000, 700}, {1000, 0}}},
      // Without a splitter window the pane counts 0.
      {800, 600, 0, 18, 18, 5, {{0, 0}, {0, 600}, {18, 600}, {18, 595}, {782, 595}, {782, 600}, {800, 600}, {800, 0}}},
  };
  for (const Case& c : cases) {
    POINT points[8];
    BuildNotchPolygon(c.w, c.h, c.pane, c.left, c.right, c.bottom, points);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(points[i].x, c.expected[i].x) << "point " << i << " of " << c.w << "x" << c.h << " pane " << c.pane;
      EXPECT_EQ(points[i].y, c.expected[i].y) << "point " << i << " of " << c.w << "x" << c.h << " pane " << c.pane;
    }
  }
}

TEST(MainWindowRules, ProductTextLosesEveryMakerPrefix) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  };
  const Case cases[] = {
      {L"Orvel Sonvera 17", L"Sonvera 17"},
      {L"Orvel Sonvera mit Orvel Tools", L"Sonvera mit Tools"},
      {L"Orvel", L"Orvel"},  // without the blank it is not the prefix
      {L"orvel Sonvera", L"orvel Sonvera"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(StripMakerName(c.in), c.out) << std::wstring(c.in);
}

TEST(MainWindowRules, OemColourAndStartUpBuckets) {
  EXPECT_EQ(ParseOemColor(L"200"), RGB(200, 0, 0));
  EXPECT_EQ(ParseOemColor(L"10,20,30"), RGB(10, 20, 30));
  EXPECT_EQ(ParseOemColor(L"0,0,0"), RGB(0, 0, 0));
  EXPECT_EQ(ParseOemColor(L""), RGB(0, 0, 0));
  struct Bucket {
    DWORD seconds;
    const wchar_t* name;
  };
  const Bucket buckets[] = {{0, L"StartUpTime05"},  {5, L"StartUpTime05"},  {6, L"StartUpTime10"},
                            {12, L"StartUpTime15"}, {30, L"StartUpTime30"}, {31, L"StartUpTimeInfinite"}};
  for (const Bucket& b : buckets) EXPECT_STREQ(StartupTimeCounterName(b.seconds), b.name) << b.seconds;
}

// ---- the window -------------------------------------------------------------------

TEST_F(MainWindowTest, OpensTheArrangementOfTheDefaultSkin) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  HWND main = window->GetSafeHwnd();
  EXPECT_EQ(window->GetMenuFeatures(), 1405);

  // The main splitter fills the window below the caption bar and holds the
  // two container dialogs.
  COvSplitter& mainSplitter = window->GetMainSplitter();
  ASSERT_NE(mainSplitter.GetSafeHwnd(), nullptr);
  EXPECT_EQ(::GetDlgCtrlID(mainSplitter.GetSafeHwnd()), 6618);
  EXPECT_EQ(::GetParent(window->GetNavigatorContainerDlg().GetSafeHwnd()), mainSplitter.GetSafeHwnd());
  EXPECT_EQ(::GetParent(window->GetTabAndConsoleContainer().GetSafeHwnd()), mainSplitter.GetSafeHwnd());
  // The navigator half: the cover splitter with the tree container and the
  // cover preview.
  COvSplitter& cover = window->GetCoverSplitter();
  ASSERT_NE(cover.GetSafeHwnd(), nullptr);
  EXPECT_EQ(::GetParent(cover.GetSafeHwnd()), window->GetNavigatorContainerDlg().GetSafeHwnd());
  EXPECT_EQ(::GetParent(window->GetNavigatorTreeContainer()->GetSafeHwnd()), cover.GetSafeHwnd());
  EXPECT_EQ(::GetParent(window->GetCoverPreview()->GetSafeHwnd()), cover.GetSafeHwnd());
  // The tree container above the cover preview, both shown (the splitter
  // lays its panes out at most every 50 ms).
  PumpUntil([&] {
    return WindowRectIn(window->GetCoverPreview()->GetSafeHwnd(), main).bottom ==
           WindowRectIn(cover.GetSafeHwnd(), main).bottom;
  });
  const RECT tree = WindowRectIn(window->GetNavigatorTreeContainer()->GetSafeHwnd(), main);
  const RECT preview = WindowRectIn(window->GetCoverPreview()->GetSafeHwnd(), main);
  EXPECT_NE(window->GetCoverPreview()->GetStyle() & WS_VISIBLE, 0u);
  EXPECT_NE(window->GetNavigatorTreeContainer()->GetStyle() & WS_VISIBLE, 0u);
  EXPECT_LE(tree.bottom, preview.top) << WindowRectIn(cover.GetSafeHwnd(), main).top << " "
                                      << WindowRectIn(cover.GetSafeHwnd(), main).bottom << " preview "
                                      << preview.left << "," << preview.top << "," << preview.right << ","
                                      << preview.bottom << " tree " << tree.left << "," << tree.right
                                      << " vertical " << cover.IsVertical();
  EXPECT_GT(preview.bottom - preview.top, 40) << preview.top << " " << preview.bottom << " hidden "
                                              << cover.GetHiddenPane() << " " << tree.top << " " << tree.bottom;
  // The content half: the second splitter with both tab containers, the
  // transport console below it.
  COvSplitter& second = window->GetSecondSplitter();
  ASSERT_NE(second.GetSafeHwnd(), nullptr);
  EXPECT_EQ(::GetParent(second.GetSafeHwnd()), window->GetTabAndConsoleContainer().GetSafeHwnd());
  EXPECT_EQ(::GetParent(window->GetTabContainer()->GetSafeHwnd()), second.GetSafeHwnd());
  EXPECT_EQ(::GetParent(window->GetSecondTabContainer()->GetSafeHwnd()), second.GetSafeHwnd());
  EXPECT_EQ(::GetParent(window->GetTransportConsole()->GetSafeHwnd()),
            window->GetTabAndConsoleContainer().GetSafeHwnd());
  // The console sits below the tab containers.
  const RECT tabs = WindowRectIn(second.GetSafeHwnd(), main);
  const RECT console = WindowRectIn(window->GetTransportConsole()->GetSafeHwnd(), main);
  EXPECT_LE(tabs.bottom, console.top);
  EXPECT_GT(console.bottom - console.top, 40);

  // The skin's [REGION] offsets shape the window; the default skin's notch
  // has no depth (its frame runs along the whole bottom edge).
  EXPECT_EQ(window->GetLeftOffset(), 18);
  EXPECT_EQ(window->GetRightOffset(), 18);
  EXPECT_EQ(window->GetBottomOffset(), 0);
  RECT outer;
  ::GetWindowRect(main, &outer);
  const POINT* points = window->GetRegionPoints();
  EXPECT_EQ(points[7].x, outer.right - outer.left);
  EXPECT_EQ(points[3].y, outer.bottom - outer.top);
  EXPECT_EQ(points[2].x, 18 + mainSplitter.GetPaneSize(false));
  window->DestroyWindow();
}

// The window's MIDI input, recorded.
class MidiRecordingWindow : public CJorvoGUI_Sonvera {
 public:
  void OnMidiData(DWORD message, DWORD device) override { events.emplace_back(message, device); }
  bool IsDJConsoleOn() override { return djConsole; }
  std::vector<std::pair<DWORD, DWORD>> events;
  bool djConsole = false;
};

TEST_F(MainWindowTest, TheControllerSurfaceRestsWithSixControlChanges) {
  MidiRecordingWindow window;
  window.ResetControllerSurface();
  const std::vector<std::pair<DWORD, DWORD>> expected = {
      {0x003F03B8, 1000}, {0x003F03B8, 1001}, {0x003F10B0, 1001},
      {0x00000DB8, 1000}, {0x00000DB8, 1001}, {0x003F0BB8, 1000}};
  EXPECT_EQ(window.events, expected);
  window.events.clear();
  window.PrepareTransport();
  EXPECT_EQ(window.events, (std::vector<std::pair<DWORD, DWORD>>{{0x003F10B0, 1001}}));
  window.events.clear();
  window.djConsole = true;
  window.PrepareTransport();
  EXPECT_TRUE(window.events.empty());
}

class StartActionsWindow : public CJorvoGUI_Sonvera {
 public:
  void ShowImportDialog() override { ++imports; }
  void ExploreDrive(wchar_t drive) override { drives.push_back(drive); }
  int imports = 0;
  std::wstring drives;
};

TEST_F(MainWindowTest, StartActionsRunOnceForTheCommandLine) {
  StartActionsWindow window;
  ASSERT_TRUE(window.Create(CJorvoGUI_Sonvera::IDD, nullptr));
  Pump();
  struct Case {
    const wchar_t* line;
    int imports;
    const wchar_t* drives;
    bool explorerCommand;
  };
  const Case cases[] = {
      {L"\"D:\\Music\" -exp", 0, L"D", true},
      {L"\"Z:\\\" -exp -mediascan", 1, L"Z", true},
      {L"-exp", 0, L"", true},  // without a drive only the explorer command
      {L"-mediascan", 1, L"", false},
      {L"", 0, L"", false},
  };
  for (const Case& c : cases) {
    App().ParseCommandLine(c.line);
    window.imports = 0;
    window.drives.clear();
    window.RunStartupActions();
    EXPECT_EQ(window.imports, c.imports) << std::wstring(c.line);
    EXPECT_EQ(window.drives, c.drives) << std::wstring(c.line);
    MSG m;
    bool command = false;
    while (::PeekMessageW(&m, window.GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
      command |= m.wParam == CRaradaDoDlg::kCmdExploreDrive;
    EXPECT_EQ(command, c.explorerCommand) << std::wstring(c.line);
    EXPECT_EQ(App().GetCommandLineFlags() & CMDL_HANDLED, static_cast<DWORD>(CMDL_HANDLED));
    // A second window of the process does not repeat the import.
    window.imports = 0;
    window.RunStartupActions();
    EXPECT_EQ(window.imports, 0) << std::wstring(c.line);
    while (::PeekMessageW(&m, window.GetSafeHwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
  }
  App().ParseCommandLine(L"");
  window.DestroyWindow();
}

TEST_F(MainWindowTest, MenuBarCommandsArePostedToTheWindowExceptTheIgnoredOne) {
  auto window = Open();
  HWND hwnd = window->GetSafeHwnd();
  ASSERT_NE(hwnd, nullptr);
  window->OnMenuCommand(nullptr, 5327, 34228);
  window->OnMenuCommand(nullptr, 5334, 6825);
  window->OnMenuCommand(nullptr, 6427, 32771);  // the edit menu's go to the content view
  std::vector<std::pair<WPARAM, LPARAM>> commands;
  MSG m;
  while (::PeekMessageW(&m, hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.emplace_back(m.wParam, m.lParam);
  EXPECT_EQ(commands, (std::vector<std::pair<WPARAM, LPARAM>>{{34228, reinterpret_cast<LPARAM>(hwnd)}}));
  window->DestroyWindow();
}

TEST_F(MainWindowTest, TheDestinationNavigatorSettingChoosesTheCountedPlaylistEvent) {
  for (int shown : {1, 0}) {
    {
      COVIniFile ini = UserIni();
      ini.WriteInt(L"MasterDlg", L"ShowDestNavi", shown);
      ini.Save();
    }
    const int opens = GetGuiUsageCount(L"Playlist_Open"), closes = GetGuiUsageCount(L"Playlist_Close");
    CJorvoGUI_Sonvera window;
    EXPECT_EQ(window.IsDestinationNaviShown(), shown != 0);
    EXPECT_EQ(GetGuiUsageCount(L"Playlist_Open"), opens + shown);
    EXPECT_EQ(GetGuiUsageCount(L"Playlist_Close"), closes + 1 - shown);
  }
  COVIniFile ini = UserIni();
  ini.WriteString(L"MasterDlg", L"ShowDestNavi", nullptr);
  ini.Save();
}

TEST_F(MainWindowTest, TheWindowMenuShowsWhichPanesAreThere) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  auto makeMenu = [] {
    auto menu = std::make_unique<COV_Menu>();
    if (menu->GetSafeHmenu() == nullptr) {
      EXPECT_TRUE(menu->CreatePopupMenu());
    }
    for (UINT id : {32817u, 32818u, 6971u, 6654u, 5233u, 34228u}) menu->AppendItem(MF_STRING, id, L"Eintrag");
    return menu;
  };
  auto checked = [](COV_Menu& menu, UINT id) { return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  auto present = [](COV_Menu& menu, UINT id) { return menu.GetMenuState(id, MF_BYCOMMAND) != 0xFFFFFFFFu; };

  auto menu = makeMenu();
  window->UpdateViewMenu(menu.get());
  EXPECT_TRUE(checked(*menu, 32817));
  EXPECT_TRUE(checked(*menu, 32818));
  EXPECT_TRUE(checked(*menu, 6971));
  EXPECT_FALSE(checked(*menu, 34228));
  // No library tab view, no recommendations: their entries go.
  EXPECT_FALSE(present(*menu, 5233));
  EXPECT_FALSE(present(*menu, 6654));
  EXPECT_TRUE(present(*menu, 32817));

  // The second tab container hidden: its entry loses the check, the others keep theirs.
  window->TogglePane(0);
  auto again = makeMenu();
  window->UpdateViewMenu(again.get());
  EXPECT_FALSE(checked(*again, 32818));
  EXPECT_TRUE(checked(*again, 32817));
  window->TogglePane(0);
  window->DestroyWindow();
}

TEST_F(MainWindowTest, TheWindowShowsAtTheTenthTickAndCountsItsStartOnce) {
  // The application object of this test never started: its start time is
  // 0, so the start counts as longer than 30 s.
  const int before = GetGuiUsageCount(L"StartUpTimeInfinite");
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  // Until it shows, the window is layered and nearly transparent.
  if (!window->IsShown()) {
    EXPECT_TRUE(window->IsStartLayered());
    EXPECT_NE(window->GetExStyle() & WS_EX_LAYERED, 0u);
  }
  ASSERT_TRUE(PumpUntil([&] { return window->IsShown(); }));
  EXPECT_FALSE(window->IsStartLayered());
  EXPECT_EQ(window->GetExStyle() & WS_EX_LAYERED, 0u);
  EXPECT_EQ(window->GetShowTicks(), CRaradaDoDlg::kShowTicks);
  EXPECT_TRUE(::IsWindowVisible(window->GetSafeHwnd()));
  ASSERT_TRUE(PumpUntil([&] { return GetGuiUsageCount(L"StartUpTimeInfinite") == before + 1; }));
  // Further ticks of timer 2 count nothing more.
  const DWORD until = ::GetTickCount() + 2200;
  PumpUntil([&] { return ::GetTickCount() >= until; });
  EXPECT_EQ(GetGuiUsageCount(L"StartUpTimeInfinite"), before + 1);
  window->DestroyWindow();
}

TEST_F(MainWindowTest, TheMaximisedFlagFollowsTheSizeType) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  struct Step {
    UINT type;
    bool maximised;
  };
  const Step steps[] = {{SIZE_MAXIMIZED, true}, {SIZE_MAXSHOW, true}, {SIZE_RESTORED, false},
                        {SIZE_MAXIMIZED, true}, {SIZE_MINIMIZED, false}, {SIZE_MAXHIDE, false}};
  for (const Step& s : steps) {
    window->SendMessage(WM_SIZE, s.type, MAKELPARAM(800, 600));
    EXPECT_EQ(window->IsMaximised(), s.maximised) << s.type;
  }
  window->DestroyWindow();
}

TEST_F(MainWindowTest, NamedEntriesAreAnsweredByExactName) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  struct Case {
    const wchar_t* name;
    CWnd* expected;
  };
  const Case cases[] = {
      {L"IDD_NAVIGATORTREE_CONTAINER", window->GetNavigatorTreeContainer()},
      {L"IDC_MAIN_AREA", &window->GetMainSplitter()},
      {L"IDC_COVER_SPLITTER", &window->GetCoverSplitter()},
      {L"IDC_MAIN_SPLITTER_SECOND", &window->GetSecondSplitter()},
      {L"idc_main_area", nullptr},
      {L"IDC_MAIN_AREA ", nullptr},
      {L"IDD_TABCONTAINER", nullptr},  // the content container's, not the main dialog's
      {L"", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(window->GetNamedControl(c.name), c.expected) << std::wstring(c.name);
  // An unknown name makes nothing and answers nothing.
  HWND hwnd = reinterpret_cast<HWND>(0x1234);
  int id = 77;
  EXPECT_FALSE(window->CreateNamedControl(L"IDC_UNKNOWN", L"", RECT{0, 0, 10, 10}, 1, nullptr, &hwnd, &id));
  EXPECT_EQ(hwnd, reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(id, 77);
  window->DestroyWindow();
}

TEST_F(MainWindowTest, MovingTheMainSplitterMovesTheNotch) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  for (int position : {220, 360}) {
    window->GetMainSplitter().SetSplitPos(false, position);
    ASSERT_TRUE(PumpUntil([&] {
      return window->GetRegionPoints()[2].x == 18 + window->GetMainSplitter().GetPaneSize(false) &&
             std::abs(window->GetMainSplitter().GetPaneSize(false) - position) <= 6;
    })) << position << ": " << window->GetRegionPoints()[2].x;
    EXPECT_EQ(window->GetRegionPoints()[3].x, window->GetRegionPoints()[2].x);
  }
  window->DestroyWindow();
}

TEST_F(MainWindowTest, NeverSmallerThanTheSkinsMinimumAndChildrenFollowTheAnchors) {
  auto window = Open();
  HWND main = window->GetSafeHwnd();
  ASSERT_NE(main, nullptr);
  ::SetWindowPos(main, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  Pump();
  RECT r;
  ::GetWindowRect(main, &r);
  EXPECT_EQ(r.right - r.left, 760);
  EXPECT_EQ(r.bottom - r.top, 520);
  EXPECT_EQ(window->GetMinimumSize().cx, 760);

  for (SIZE size : {SIZE{1100, 760}, SIZE{900, 600}}) {
    ::SetWindowPos(main, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    ASSERT_TRUE(PumpUntil([&] {
      RECT client;
      ::GetClientRect(main, &client);
      const RECT area = WindowRectIn(window->GetMainSplitter().GetSafeHwnd(), main);
      // The splitter lays its panes out at most every 50 ms.
      const RECT content = WindowRectIn(window->GetTabAndConsoleContainer().GetSafeHwnd(), main);
      return area.right == client.right - 6 && area.bottom == client.bottom - 12 && content.right == area.right;
    })) << size.cx << "x" << size.cy;
    RECT client;
    ::GetClientRect(main, &client);
    const RECT area = WindowRectIn(window->GetMainSplitter().GetSafeHwnd(), main);
    EXPECT_EQ(area.left, 6);
    EXPECT_EQ(area.top, 30);
    // The content container fills the splitter's second pane to its right edge.
    const RECT content = WindowRectIn(window->GetTabAndConsoleContainer().GetSafeHwnd(), main);
    EXPECT_EQ(content.right, area.right);
  }
  window->DestroyWindow();
}

TEST_F(MainWindowTest, SplitterPositionsAndWindowStateAreKeptInTheUserIni) {
  {
    COVIniFile ini = UserIni();
    for (const wchar_t* section : {L"MainSplitter", L"MainSplitterSecond", L"TabViewCoverSplitter"})
      ini.WriteSection(section, L"");
    ini.Save();
  }
  int firstPane = 0;
  {
    auto window = Open();
    ASSERT_NE(window->GetSafeHwnd(), nullptr);
    window->GetMainSplitter().SetSplitPos(false, 300);
    Pump();
    firstPane = window->GetMainSplitter().GetPaneSize(false);
    EXPECT_NEAR(firstPane, 300, 6);
    window->DestroyWindow();
  }
  COVIniFile ini = UserIni();
  EXPECT_NEAR(ini.GetDouble(L"MainSplitter", L"HFirst", 0), firstPane, 6);
  EXPECT_EQ(ini.GetInt(L"MainSplitter", L"HiddenView", 99), -1);
  EXPECT_NE(ini.GetString(L"MainSplitterSecond", L"HFirst", L"").GetLength(), 0);
  EXPECT_NE(ini.GetString(L"TabViewCoverSplitter", L"VFirst", L"").GetLength(), 0);
  EXPECT_NE(ini.GetString(L"Windows", L"MainDialog", L"").GetLength(), 0);

  // The next window opens with the share the last one kept.
  auto again = Open();
  ASSERT_NE(again->GetSafeHwnd(), nullptr);
  EXPECT_NEAR(again->GetMainSplitter().GetPaneSize(false), firstPane, 6);
  again->DestroyWindow();
}

TEST_F(MainWindowTest, TogglingTheSecondPaneTwiceRestoresItAndCountsBothWays) {
  auto window = Open();
  COvSplitter& second = window->GetSecondSplitter();
  ASSERT_NE(second.GetSafeHwnd(), nullptr);
  const int before = second.GetHiddenPane();
  const int opens = GetGuiUsageCount(L"Playlist_Open"), closes = GetGuiUsageCount(L"Playlist_Close");
  window->SendMessage(WM_COMMAND, CGUIBase_TabView::kCmdSecondPane, 0);
  EXPECT_NE(second.GetHiddenPane(), before);
  window->TogglePane(0);
  EXPECT_EQ(second.GetHiddenPane(), before);
  EXPECT_EQ(GetGuiUsageCount(L"Playlist_Open"), opens + 1);
  EXPECT_EQ(GetGuiUsageCount(L"Playlist_Close"), closes + 1);
  // Quiet toggles count nothing.
  window->SetQuietToggle(true);
  window->TogglePane(0);
  window->TogglePane(0);
  EXPECT_EQ(GetGuiUsageCount(L"Playlist_Open"), opens + 1);
  EXPECT_EQ(GetGuiUsageCount(L"Playlist_Close"), closes + 1);
  // The navigator half: its pane goes and comes back.
  window->SendMessage(WM_COMMAND, CGUIBase_TabView::kCmdNavigatorPane, 0);
  EXPECT_EQ(window->GetMainSplitter().GetHiddenPane(), 0);
  window->TogglePane(1);
  EXPECT_EQ(window->GetMainSplitter().GetHiddenPane(), -1);
  window->DestroyWindow();
}

// Working in tree 1 brings a hidden second tab container back without a
// usage count; tree 0, or tree 1 while the container shows, changes nothing.
TEST_F(MainWindowTest, ASelectionInTreeOneShowsTheSecondTabContainerQuietly) {
  auto window = Open();
  COvSplitter& second = window->GetSecondSplitter();
  ASSERT_NE(second.GetSafeHwnd(), nullptr);
  if (second.GetHiddenPane() == -1) window->TogglePane(0);
  ASSERT_EQ(second.GetHiddenPane(), 1);
  const int opens = GetGuiUsageCount(L"Playlist_Open"), closes = GetGuiUsageCount(L"Playlist_Close");
  window->OnNavigatorSelectionChanged(0);
  EXPECT_EQ(second.GetHiddenPane(), 1);
  window->OnNavigatorSelectionChanged(1);
  EXPECT_EQ(second.GetHiddenPane(), -1);
  EXPECT_FALSE(window->IsQuietToggle());
  window->OnNavigatorSelectionChanged(1);
  EXPECT_EQ(second.GetHiddenPane(), -1);
  EXPECT_EQ(GetGuiUsageCount(L"Playlist_Open"), opens);
  EXPECT_EQ(GetGuiUsageCount(L"Playlist_Close"), closes);
  window->DestroyWindow();
}

// A control that records the characters it gets.
class CharRecorder : public CWnd {
 public:
  std::vector<WPARAM> chars;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_CHAR) chars.push_back(wParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(MainWindowTest, EnterGoesToTheFocusedControlAndDoesNotEndTheWindow) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  CharRecorder field;
  ASSERT_TRUE(field.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 40, 60, 60),
                             window.get(), 4321));
  field.SetFocus();
  window->OnOK();
  EXPECT_EQ(field.chars, (std::vector<WPARAM>{13}));
  EXPECT_FALSE(window->IsShuttingDown());
  EXPECT_NE(window->GetSafeHwnd(), nullptr);
  field.DestroyWindow();
  window->DestroyWindow();
}

TEST_F(MainWindowTest, EscapeKeepsTheWindowAndCloseEndsItWithOk) {
  CJorvoGUI_Sonvera window;
  // Once the window is set up it gets Escape, Cancel and then WM_CLOSE.
  class Closer : public IRaradaDoDlg {
   public:
    void OnMasterDlgInitialized(CRaradaDoDlg* dialog) override {
      HWND hwnd = dialog->GetSafeHwnd();
      ::PostMessageW(hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
      ::PostMessageW(hwnd, WM_COMMAND, IDCANCEL, 0);
      ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
    }
  } closer;
  window.MasterDlgListeners().AddListener(&closer);
  // Escape and Cancel leave the window open; the close shuts the interface
  // down and ends the loop with IDOK.
  const INT_PTR result = window.DoModal();
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(window.IsShuttingDown());
  // The program ends with the window: the process's thread pool is shut.
  EXPECT_FALSE(window.IsRestartRequested());
  EXPECT_TRUE(AsyncWorking::CThreadPool::GetInstance()->IsShuttingDown());
  COVIniFile ini = UserIni();
  EXPECT_NE(ini.GetString(L"Windows", L"MainDialog", L"").GetLength(), 0);
  EXPECT_EQ(ini.GetInt(L"Setup", L"Minimode", -1), 0);
}

TEST_F(MainWindowTest, ARestartForTheCurrentModeChangesNothingAnotherEndsTheWindow) {
  CJorvoGUI_Sonvera window;
  class Restarter : public IRaradaDoDlg {
   public:
    void OnMasterDlgInitialized(CRaradaDoDlg* dialog) override {
      // The application runs no GUI mode here (0): a request for 0 is the
      // current mode.
      dialog->RequestGuiMode(App().GetCurrentGuiMode());
      stillOpen = !dialog->IsShuttingDown();
      start = ::GetTickCount();
      dialog->RequestGuiMode(2);
    }
    bool stillOpen = false;
    DWORD start = 0;
  } restarter;
  window.MasterDlgListeners().AddListener(&restarter);
  EXPECT_EQ(window.DoModal(), IDOK);
  EXPECT_TRUE(restarter.stillOpen);
  EXPECT_GE(::GetTickCount() - restarter.start, 200u);
  EXPECT_TRUE(window.IsShuttingDown());
  EXPECT_FALSE(window.IsRestarting());
  EXPECT_TRUE(window.IsRestartRequested());
}

TEST_F(MainWindowTest, OtherThreadsUseTheMainWindowOnlyUnderTheApplicationsLock) {
  InstallMainWindow();
  ASSERT_TRUE(App().CreateMainWindow(5));
  auto* dialog = dynamic_cast<CJorvoGUI_Sonvera*>(App().GetMainDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(CRaradaDoDlg::GetMainDlg(), dialog);

  std::atomic<int> stage{0};
  std::atomic<bool> sawWindow{false};
  std::thread user([&] {
    CMainDlgAccess access;
    sawWindow = access.Get() == dialog;
    stage = 1;
    // Holds the window a while; the main loop must not delete it meanwhile.
    while (stage.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stage = 3;
  });
  while (stage.load() != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stage = 2;
  App().DestroyMainWindow();
  // The deletion waited for the user's lock.
  EXPECT_EQ(stage.load(), 3);
  user.join();
  EXPECT_TRUE(sawWindow);
  EXPECT_EQ(CRaradaDoDlg::GetMainDlg(), nullptr);
  {
    CMainDlgAccess access;
    EXPECT_EQ(access.Get(), nullptr);
  }
  // Modes without a main window make none.
  EXPECT_FALSE(App().CreateMainWindow(3));
  RemoveMainWindow();
  EXPECT_EQ(GetMainWindowFactory(), nullptr);
}

TEST_F(MainWindowTest, TheMenuBarsPopupsAreBuiltForTheWindowsState) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  auto present = [](COV_Menu& menu, UINT id) { return menu.GetMenuState(id, MF_BYCOMMAND) != 0xFFFFFFFFu; };
  auto checked = [](COV_Menu& menu, UINT id) { return (menu.GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0; };
  // The item's text without the shortcut that a key map of the process may
  // have appended after a tab.
  auto text = [](COV_Menu& menu, UINT id) {
    CString t;
    menu.GetItemText(id, t, MF_BYCOMMAND);
    std::wstring s = static_cast<const wchar_t*>(t);
    return s.substr(0, s.find(L'\t'));
  };

  COV_Menu view(nullptr, 1);
  window->FillMenu(nullptr, 5327, &view, nullptr);
  // The window's layers adjust the view items inside the Window menu.
  EXPECT_TRUE(checked(view, 32817));
  EXPECT_TRUE(checked(view, 32818));
  EXPECT_FALSE(present(view, 6654));
  EXPECT_FALSE(present(view, 5233));
  EXPECT_FALSE(present(view, 34224));
  EXPECT_EQ(text(view, 34222), L"Klangeffekte...");
  EXPECT_TRUE(present(view, 1399));

  COV_Menu help(nullptr, 1);
  window->FillMenu(nullptr, 5334, &help, nullptr);
  EXPECT_EQ(text(help, 57664), L"&\u00dcber " + std::wstring(static_cast<const wchar_t*>(App().GetProgramText())) + L"...");

  COV_Menu file(nullptr, 1);
  window->FillMenu(nullptr, 6426, &file, nullptr);
  EXPECT_TRUE(present(file, 1469));
  EXPECT_TRUE(present(file, 32857));  // in the burner sub-menu
  EXPECT_FALSE(present(file, 32609));

  COV_Menu library(nullptr, 1);
  window->FillMenu(nullptr, 6821, &library, nullptr);
  EXPECT_TRUE(present(library, 35135));
  EXPECT_FALSE(present(library, 34088));

  // "Siche&rheit" has no menu.
  COV_Menu security(nullptr, 1);
  window->FillMenu(nullptr, 6823, &security, nullptr);
  EXPECT_EQ(::GetMenuItemCount(security.GetSafeHmenu()), 0);
  window->DestroyWindow();
}

// ---- skin services -----------------------------------------------------------------------

TEST_F(MainWindowTest, BackgroundActivitiesShowInTheIndicatorBesideTheMenuBar) {
  auto window = Open();
  ASSERT_NE(window->GetSafeHwnd(), nullptr);
  HWND main = window->GetSafeHwnd();
  HWND indicator = ::GetDlgItem(main, 6441);
  ASSERT_NE(indicator, nullptr);
  ASSERT_NE(window->GetActivityCtrl(), nullptr);
  EXPECT_EQ(window->GetActivityCtrl()->GetSafeHwnd(), indicator);
  EXPECT_NE(::GetWindowLongW(indicator, GWL_STYLE) & WS_VISIBLE, 0);
  // In the caption band, right of the menu bar.
  const RECT place = WindowRectIn(indicator, main);
  EXPECT_GE(place.left, 756);  // where the menu bar ends
  EXPECT_LT(place.bottom, 30);
  EXPECT_EQ(place.right - place.left, 20);
  {
    // An activity of a worker of the window shows while it lives.
    CBackgroundActivity activity(L"Ordner lesen", window.get());
    EXPECT_EQ(window->GetActivityCtrl()->GetActivityCount(), 1);
    ASSERT_TRUE(PumpUntil([&] { return window->GetActivityCtrl()->IsRunning(); }));
    EXPECT_NE(std::wstring(static_cast<LPCWSTR>(window->GetActivityCtrl()->GetText())).find(L"Ordner lesen"),
              std::wstring::npos);
  }
  EXPECT_EQ(window->GetActivityCtrl()->GetActivityCount(), 0);
  // Released once by the window's core, the entry has no indicator any
  // more; a second release does nothing.
  window->CRaradaDoDlg::ReleaseNamedControl(L"IDC_BACKGROUND_ACTIVITY");
  EXPECT_EQ(window->GetActivityCtrl(), nullptr);
  EXPECT_EQ(::GetDlgItem(main, 6441), nullptr);
  window->CRaradaDoDlg::ReleaseNamedControl(L"IDC_BACKGROUND_ACTIVITY");
  // The database-scan entry is prepared for but never made.
  HWND made = nullptr;
  EXPECT_EQ(window->GetNamedControl(L"IDC_DBSCAN_ACTIVITY"), nullptr);
  EXPECT_FALSE(window->CreateNamedControl(L"IDC_DBSCAN_ACTIVITY", L"", RECT{0, 0, 20, 20}, 1, nullptr, &made, nullptr));
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(window->GetNamedControl(L"IDD_SPECTROMETER"), nullptr);
  window->DestroyWindow();
}

TEST_F(MainWindowTest, MenuItemTextsAreRewrittenInPlace) {
  COV_Menu menu;
  ASSERT_TRUE(menu.LoadFromResource(0, 17, nullptr));
  menu.AppendItem(MF_STRING, 101, L"Tags bearbeiten");
  menu.AppendItem(MF_STRING, 102, L"Über %s");
  menu.AppendItem(MF_STRING, 103, L"neue %s anlegen");
  menu.AppendItem(MF_STRING, 104, L"%s öffnen");
  SetMenuItemID3Text(101, &menu);
  FormatMenuItemProgramName(102, &menu);
  FormatMenuItemPlaylistTerm(103, &menu);
  FormatMenuItemPlaylistTerm(104, &menu);
  CString text;
  EXPECT_EQ(std::wstring(menu.GetItemText(101, text, MF_BYCOMMAND)), L"Tags bearbeiten (ID3)");
  const std::wstring program = static_cast<LPCWSTR>(App().GetProgramText());
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(std::wstring(menu.GetItemText(102, text, MF_BYCOMMAND)), L"Über " + program);
  const std::wstring term = static_cast<LPCWSTR>(App().GetPlaylistTerm(false));
  ASSERT_FALSE(term.empty());
  // The first letter of the result is upper case, whichever part it is of.
  EXPECT_EQ(std::wstring(menu.GetItemText(103, text, MF_BYCOMMAND)), L"Neue " + term + L" anlegen");
  std::wstring opened = term + L" öffnen";
  opened[0] = static_cast<wchar_t>(std::towupper(opened[0]));
  EXPECT_EQ(std::wstring(menu.GetItemText(104, text, MF_BYCOMMAND)), opened);
  // No such item: nothing is added.
  SetMenuItemID3Text(999, &menu);
  EXPECT_EQ(menu.GetItems().size(), 4u);
  SetMenuItemID3Text(101, nullptr);
}

TEST(MainWindowFaders, TheBackgroundHasTwoBarsAndAZigZagThatStartsDownwards) {
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 100, 30);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  const RECT all{0, 0, 100, 30};
  HBRUSH white = ::CreateSolidBrush(RGB(255, 255, 255));
  ::FillRect(dc, &all, white);
  const COLORREF colour = RGB(64, 64, 96);
  EXPECT_TRUE(DrawFaderBackground(dc, all));
  // The bars: x 0..1 and 98..99, from y 4 to 26.
  for (int y : {4, 15, 26}) {
    EXPECT_EQ(::GetPixel(dc, 0, y), colour) << y;
    EXPECT_EQ(::GetPixel(dc, 99, y), colour) << y;
  }
  EXPECT_NE(::GetPixel(dc, 0, 3), colour);
  EXPECT_NE(::GetPixel(dc, 0, 27), colour);
  // 96 pixels between the bars, 40 steps of 2.4: the first line goes from
  // (2, 4) down to (4, 26), the second back up to (6, 4).
  EXPECT_EQ(::GetPixel(dc, 2, 4), colour);
  EXPECT_EQ(::GetPixel(dc, 4, 25), colour);
  EXPECT_EQ(::GetPixel(dc, 6, 4), colour);
  EXPECT_NE(::GetPixel(dc, 50, 1), colour);
  // A pen was selected and given back.
  EXPECT_EQ(::GetCurrentObject(dc, OBJ_BITMAP), bitmap);

  // Narrower than the two bars and a pixel: bars, no zig-zag.
  ::FillRect(dc, &all, white);
  EXPECT_FALSE(DrawFaderBackground(dc, RECT{0, 0, 4, 30}));
  EXPECT_EQ(::GetPixel(dc, 1, 10), colour);
  EXPECT_EQ(::GetPixel(dc, 3, 10), colour);
  EXPECT_FALSE(DrawFaderBackground(nullptr, all));
  ::DeleteObject(white);
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
}

}  // namespace

// A device broadcast reaches the drive manager, whose drive message comes
// back to the main window (posted, from the manager).
TEST_F(MainWindowTest, DeviceBroadcastsComeBackAsTheDriveManagersMessage) {
  auto window = Open();
  HWND main = window->GetSafeHwnd();
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(GetMainWindowHandle(), main);
  // The manager notices drive letters that came or went since it last
  // looked (cases before this one map and unmap letters) when it next looks;
  // it looks now, and what it posts is drained.
  if (CDriveManager* drives = CDriveManager::GetInstance()) drives->RefreshLogicalDrives();
  MSG stale;
  while (::PeekMessageW(&stale, main, 1278, 1278, PM_REMOVE)) {
  }
  EXPECT_EQ(TRUE, ::SendMessageW(main, WM_DEVICECHANGE, 0x0018 /* DBT_CONFIGCHANGED */, 0));
  MSG posted{};
  ASSERT_TRUE(::PeekMessageW(&posted, main, 1278, 1278, PM_REMOVE));
  EXPECT_EQ(static_cast<LONG_PTR>(-1), static_cast<LONG_PTR>(posted.wParam));
  EXPECT_EQ(2, posted.lParam);
  // A query to remove a device is never refused and says nothing.
  EXPECT_EQ(TRUE, ::SendMessageW(main, WM_DEVICECHANGE, 0x8001 /* DBT_DEVICEQUERYREMOVE */, 0));
  EXPECT_FALSE(::PeekMessageW(&posted, main, 1278, 1278, PM_REMOVE))
      << "posted drive " << static_cast<LONG_PTR>(posted.wParam) << ", event " << posted.lParam;
}
