// The full-screen window on a headless display: its screen child and bar,
// the bar's hover and click handling with its timers, the fitted screen, the
// settings it follows, and the main window's screen mode that opens and
// closes it.
#include "mainwindow/FullscreenWnd.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "appgui/JorvoDialog.h"
#include "appgui/KeyboardHandlerBase.h"
#include "config/IniFile.h"
#include "config/SettingsPlayer.h"
#include "mainwindow/JorvoGUISonvera.h"
#include "mainwindow/RaradaDoDlg.h"
#include "mainwindow/tests/MainWindowTestApp.h"
#include "foundation/OVThread.h"
#include "platform/win32/kernel/Sync.h"
#include "video/VideoEngine.h"
#include "config/ConfigurationManager.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "skin/controls/Menu.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

using mwtest::Pump;

CRaradaDoApp& App() { return mwtest::App("fullscreen"); }

bool PumpUntil(const std::function<bool()>& condition, int seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

// Pumps for `ms`: for the cases where nothing may happen meanwhile.
void PumpFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(FullscreenBarRects, HiddenAboveShownAtTheTopTriggerAtMostTheBar) {
  struct Case {
    RECT client;
    int height, target;
    RECT hidden, shown, trigger;
  } cases[] = {
      {{0, 0, 1280, 1024}, 40, 2, {0, -40, 1280, 0}, {0, 0, 1280, 40}, {0, 0, 1280, 2}},
      {{0, 0, 800, 600}, 30, 50, {0, -30, 800, 0}, {0, 0, 800, 30}, {0, 0, 800, 30}},  // strip cut to the bar
      {{0, 0, 800, 600}, 30, 30, {0, -30, 800, 0}, {0, 0, 800, 30}, {0, 0, 800, 30}},
      {{0, 0, 640, 480}, 24, 0, {0, -24, 640, 0}, {0, 0, 640, 24}, {0, 0, 640, 0}},
  };
  for (const Case& c : cases) {
    RECT hidden{}, shown{}, trigger{};
    CFullscreenWnd::GetBarRects(c.client, c.height, c.target, hidden, shown, trigger);
    EXPECT_TRUE(Same(hidden, c.hidden)) << Text(hidden);
    EXPECT_TRUE(Same(shown, c.shown)) << Text(shown);
    EXPECT_TRUE(Same(trigger, c.trigger)) << Text(trigger);
  }
}

class FullscreenWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
    CFullscreenWnd::ResetUsedBefore();
    g_regFullscreen_EnableToolbarMoving = TRUE;
    g_regFullscreen_NeedClickForToolbar = FALSE;
    g_regFullscreen_MouseTargetSize = 2;
    g_regFullscreen_WaitForToolbarMoving = 250;
  }
  void TearDown() override {
    full.reset();
    Pump();
    g_regFullscreen_EnableToolbarMoving = TRUE;
    g_regFullscreen_NeedClickForToolbar = FALSE;
  }
  void Open() {
    full = std::make_unique<CFullscreenWnd>();
    ASSERT_TRUE(full->CreateEx(0, AfxRegisterWndClass(0), L"Fullscreen", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                               nullptr, nullptr));
    full->Activate();
    ASSERT_TRUE(full->IsActive());
    ASSERT_NE(full->GetTopBar(), nullptr);
  }
  // A second activation of the process: the bar starts hidden.
  void OpenAgain() {
    Open();
    full->Close();
    full->DestroyWindow();
    full.reset();
    Open();
    ASSERT_TRUE(PumpUntil([&] { return full->GetBarMover().GetState() == CWindowMover::eHidden; }));
  }
  bool BarVisible() {
    HWND bar = full->GetTopBar()->GetSafeHwnd();
    return bar != nullptr && (::GetWindowLongW(bar, GWL_STYLE) & WS_VISIBLE) != 0;
  }
  // The mouse as the screen child sees it.
  void Mouse(UINT message, int x, int y) {
    ::SendMessageW(full->GetScreen()->GetSafeHwnd(), message, 0, MAKELPARAM(x, y));
  }
  int BarHeight() { return full->GetTopBar()->GetBarHeight(); }

  std::unique_ptr<CFullscreenWnd> full;
};

TEST_F(FullscreenWndTest, TheFirstActivationShowsTheBarOverTheScreenChild) {
  Open();
  CIntegratedVideoScreen* screen = full->GetScreen();
  ASSERT_NE(screen->GetSafeHwnd(), nullptr);
  EXPECT_EQ(::GetDlgCtrlID(screen->GetSafeHwnd()), 110);
  EXPECT_EQ(screen->GetRefreshInterval(), 30);
  RECT r{};
  screen->GetWindowRect(&r);
  EXPECT_TRUE(Same(r, (RECT{0, 0, 640, 480}))) << Text(r);
  EXPECT_EQ(::GetDlgCtrlID(full->GetTopBar()->GetSafeHwnd()), 2993);
  EXPECT_EQ(full->GetBarMover().GetState(), CWindowMover::eShown);
  EXPECT_TRUE(full->IsBarShown());
  EXPECT_TRUE(BarVisible());
  full->GetTopBar()->GetWindowRect(&r);
  EXPECT_TRUE(Same(r, (RECT{0, 0, 640, BarHeight()}))) << Text(r);
  EXPECT_TRUE(CFullscreenWnd::WasUsedBefore());

  full->Close();
  EXPECT_FALSE(full->IsActive());
  EXPECT_EQ(full->GetTopBar(), nullptr);
  EXPECT_EQ(screen->GetSafeHwnd(), nullptr);
}

TEST_F(FullscreenWndTest, RestingInTheStripShowsTheBarAfterTheWaitUnlessTheMouseWentDown) {
  OpenAgain();
  EXPECT_FALSE(BarVisible());
  // rests in the top two pixels
  Mouse(WM_MOUSEMOVE, 100, 1);
  EXPECT_TRUE(full->IsInTriggerStrip());
  PumpFor(120);
  EXPECT_NE(full->GetBarMover().GetState(), CWindowMover::eShown);
  EXPECT_FALSE(full->GetBarMover().IsRunning()) << "shown before the wait was over";
  ASSERT_TRUE(PumpUntil([&] { return full->GetBarMover().GetState() == CWindowMover::eShown; }));
  EXPECT_TRUE(BarVisible());
  EXPECT_TRUE(full->IsBarShown());

  // again, but the mouse moved below the bar before the wait was over
  OpenAgain();
  Mouse(WM_MOUSEMOVE, 100, 1);
  Mouse(WM_MOUSEMOVE, 100, BarHeight() + 20);
  EXPECT_FALSE(full->IsInTriggerStrip());
  PumpFor(700);
  EXPECT_EQ(full->GetBarMover().GetState(), CWindowMover::eHidden);
  EXPECT_FALSE(BarVisible());
}

TEST_F(FullscreenWndTest, WithNeedClickOnlyAClickInTheStripShowsTheBar) {
  g_regFullscreen_NeedClickForToolbar = TRUE;
  OpenAgain();
  Mouse(WM_MOUSEMOVE, 100, 1);
  PumpFor(700);
  EXPECT_EQ(full->GetBarMover().GetState(), CWindowMover::eHidden);
  Mouse(WM_LBUTTONDOWN, 100, 1);
  Mouse(WM_LBUTTONUP, 100, 1);
  EXPECT_TRUE(PumpUntil([&] { return full->GetBarMover().GetState() == CWindowMover::eShown; }));
}

TEST_F(FullscreenWndTest, TheBarHidesAfterTheDisplayTimeButNotWhileAMenuIsOpen) {
  Open();
  full->SetDisplayTime(300);
  full->BeginMenu();
  full->BeginMenu();
  EXPECT_EQ(full->GetOpenMenus(), 2);
  PumpFor(900);
  EXPECT_EQ(full->GetBarMover().GetState(), CWindowMover::eShown);
  // one end clears the count and counts as activity
  full->EndMenu();
  EXPECT_EQ(full->GetOpenMenus(), 0);
  const DWORD ended = ::GetTickCount();
  ASSERT_TRUE(PumpUntil([&] { return full->GetBarMover().GetState() == CWindowMover::eHidden; }));
  EXPECT_GE(::GetTickCount() - ended, 300u);
  EXPECT_FALSE(full->IsBarShown());
  EXPECT_FALSE(BarVisible());
}

TEST_F(FullscreenWndTest, WithoutMovingTheBarStaysAndTheScreenIsFittedBelowIt) {
  Open();
  full->Close();
  full->DestroyWindow();
  full.reset();
  g_regFullscreen_EnableToolbarMoving = FALSE;
  Open();  // even a later activation shows it
  ASSERT_TRUE(PumpUntil([&] { return full->GetBarMover().GetState() == CWindowMover::eShown; }));
  full->SetDisplayTime(50);
  PumpFor(500);
  EXPECT_EQ(full->GetBarMover().GetState(), CWindowMover::eShown);
  RECT r{};
  full->GetScreen()->GetWindowRect(&r);
  EXPECT_TRUE(Same(r, (RECT{0, BarHeight() + 2, 640, 480}))) << Text(r);
}

TEST_F(FullscreenWndTest, TheFullscreenSettingsComeFromAndGoToTheUsersIni) {
  // the strip height and the wait as the per-user ini has them
  COVIniFile ini;
  g_regFullscreen_MouseTargetSize.OpenIniFile(ini);
  ASSERT_TRUE(ini.WriteString(L"Fullscreen", L"MouseTargetSize", L"9"));
  ASSERT_TRUE(ini.WriteString(L"Fullscreen", L"WaitForToolbarMoving", L"40"));
  g_regFullscreen_MouseTargetSize.Load();
  g_regFullscreen_WaitForToolbarMoving.Load();
  EXPECT_EQ(static_cast<int>(g_regFullscreen_MouseTargetSize), 9);
  OpenAgain();
  EXPECT_EQ(full->GetBarMover().GetTriggerRect().bottom, 9);
  Mouse(WM_MOUSEMOVE, 100, 8);
  EXPECT_TRUE(full->IsInTriggerStrip());
  EXPECT_TRUE(PumpUntil([&] { return full->GetBarMover().GetState() == CWindowMover::eShown; }, 2));

  // the bar's 32607 flips the select mode, which goes to the file
  const int before = g_regFullscreen_UseButtonsForSelect;
  full->GetTopBar()->SendMessage(WM_COMMAND, 32607, 0);
  EXPECT_EQ(static_cast<int>(g_regFullscreen_UseButtonsForSelect), before != 0 ? 0 : 1);
  g_regFullscreen_UseButtonsForSelect.Store();
  // python3's configparser reads the per-user ini the program wrote
  FlushIniCache(false);
  std::string userIni;
  ASSERT_TRUE(sonvera::win32::MapToHostPath(
      static_cast<const wchar_t*>(OvConfigurationManager::GetInstance()->GetUserProgramIni().ToString()),
      sonvera::win32::MapPurpose::Existing, userIni));
  bool read = false;
  EXPECT_EQ(sonvera::testing::IniValue(userIni, "Fullscreen", "UseButtonsForSelect", &read), before != 0 ? "0" : "1");
  EXPECT_TRUE(read) << userIni;
  EXPECT_EQ(sonvera::testing::IniValue(userIni, "Fullscreen", "MouseTargetSize"), "9");
  g_regFullscreen_UseButtonsForSelect = before;
  g_regFullscreen_UseButtonsForSelect.Store();
  g_regFullscreen_MouseTargetSize = 2;
  g_regFullscreen_MouseTargetSize.Store();
  g_regFullscreen_WaitForToolbarMoving = 250;
  g_regFullscreen_WaitForToolbarMoving.Store();
}

// ---- the main window's screen mode -----------------------------------------------

class ScreenModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    RegisterSkinnedControlsWithDesigner();
    // The window opens where a first start puts it (inside the screen): a
    // placement another test's window left in this process's ini stays out.
    WriteWindowPosAndState(L"Windows", L"MainDialog", CWindowPosAndState{});
    window = std::make_unique<CJorvoGUI_Sonvera>();
    ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
    Pump();
  }
  void TearDown() override {
    if (window->IsScreenModeOn()) window->SetScreenMode(0, 1);
    window->DestroyWindow();
    window.reset();
    Pump();
  }
  COVGUIUtils utils;
  std::unique_ptr<CJorvoGUI_Sonvera> window;
};

TEST_F(ScreenModeTest, TheScreenModeCommandOpensTheWindowAndTheBarsExitClosesIt) {
  RECT before{};
  window->GetWindowRect(&before);
  window->SendMessage(WM_COMMAND, 3225, 0);
  ASSERT_TRUE(window->IsScreenModeOn());
  CFullscreenWnd* full = window->GetFullscreenWindow();
  ASSERT_NE(full->GetSafeHwnd(), nullptr);
  EXPECT_EQ(GetVideoOutputTarget(), 3);
  EXPECT_TRUE(window->IsScreenShown());
  EXPECT_TRUE(full->GetScreen()->IsInputEnabled());
  EXPECT_EQ(full->GetScreen()->GetAttachedOwner(), window.get());
  // covers the screen
  RECT r{};
  full->GetWindowRect(&r);
  EXPECT_LE(r.left, 0);
  EXPECT_LE(r.top, 0);
  EXPECT_GE(r.right, ::GetSystemMetrics(SM_CXSCREEN));
  EXPECT_GE(r.bottom, ::GetSystemMetrics(SM_CYSCREEN));
  EXPECT_TRUE(window->IsFullscreenCovering());

  // the bar's "Exit": the mode ends through message 1364
  full->GetTopBar()->SendMessage(WM_COMMAND, 3200, 0);
  ASSERT_TRUE(PumpUntil([&] { return !window->IsScreenModeOn(); }));
  EXPECT_EQ(full->GetSafeHwnd(), nullptr);
  EXPECT_EQ(GetVideoOutputTarget(), 0);
  EXPECT_FALSE(window->IsFullscreenCovering());
  RECT after{};
  window->GetWindowRect(&after);
  EXPECT_TRUE(Same(before, after)) << Text(before) << " became " << Text(after);

  // the command again opens it, and once more closes it
  window->SendMessage(WM_COMMAND, 3225, 0);
  EXPECT_TRUE(window->IsScreenModeOn());
  EXPECT_NE(full->GetSafeHwnd(), nullptr);
  window->SendMessage(WM_COMMAND, 3225, 0);
  EXPECT_FALSE(window->IsScreenModeOn());
  EXPECT_EQ(full->GetSafeHwnd(), nullptr);
}

TEST_F(ScreenModeTest, TheContextMenusCloseAndAStartedDeckFollowTheWantedMode) {
  // 35230 "Videomonitor schließen" of the full-screen window
  ASSERT_EQ(window->SetScreenMode(1, 0), 1);
  CFullscreenWnd* full = window->GetFullscreenWindow();
  full->SendMessage(WM_COMMAND, 35230, 0);
  ASSERT_TRUE(PumpUntil([&] { return !window->IsScreenModeOn(); }));

  // a deck that starts (1363, lParam 0) opens it only while the command wants it
  window->SendMessage(1363, 0, 0);
  EXPECT_FALSE(window->IsScreenModeOn());
  window->SendMessage(WM_COMMAND, 3225, 0);  // wanted: on
  window->SetScreenMode(0, 0);                // closed, still wanted
  window->SendMessage(1363, 0, 1);
  EXPECT_FALSE(window->IsScreenModeOn());
  window->SendMessage(1363, 0, 0);
  EXPECT_TRUE(window->IsScreenModeOn());
  window->SetScreenMode(0, 1);  // bit 0: no longer wanted
  window->SendMessage(1363, 0, 0);
  EXPECT_FALSE(window->IsScreenModeOn());

  // a click released on the main window ends full screen, and the mode is
  // no longer wanted
  window->SendMessage(WM_COMMAND, 3225, 0);
  ASSERT_TRUE(window->IsScreenModeOn());
  window->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
  EXPECT_FALSE(window->IsScreenModeOn());
  window->SendMessage(1363, 0, 0);
  EXPECT_FALSE(window->IsScreenModeOn());
}

TEST_F(ScreenModeTest, TheVideoWindowKeysOpenAndCloseFullScreen) {
  // the laid-out "shortcuts.ini": "CVideoFXShortcutManager::OnToggleVideoMonitor=0x2f"
  // (scan code 0x2f, V) and "VideomonitorESC=ESC"
  CKeyboardHandlerBase::SetShortcutFolder(L"");
  window->DestroyWindow();
  window = std::make_unique<CJorvoGUI_Sonvera>();
  ASSERT_TRUE(window->Create(CJorvoGUI_Sonvera::IDD, nullptr));
  ASSERT_TRUE(PumpUntil([&] { return window->IsShown(); }));
  HWND hwnd = window->GetSafeHwnd();
  auto press = [&](UINT key, UINT scan) {
    const LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
    ::PostMessageW(hwnd, WM_KEYDOWN, key, down);
    ::PostMessageW(hwnd, WM_KEYUP, key, down | (1u << 30) | (1u << 31));
  };
  press('V', 0x2f);
  ASSERT_TRUE(PumpUntil([&] { return window->IsScreenModeOn(); }));
  EXPECT_NE(window->GetFullscreenWindow()->GetSafeHwnd(), nullptr);
  // V again: the video window goes
  press('V', 0x2f);
  ASSERT_TRUE(PumpUntil([&] { return !window->IsScreenModeOn(); }));
  // Escape closes it; without full screen it does nothing
  press('V', 0x2f);
  ASSERT_TRUE(PumpUntil([&] { return window->IsScreenModeOn(); }));
  press(VK_ESCAPE, 0x01);
  ASSERT_TRUE(PumpUntil([&] { return !window->IsScreenModeOn(); }));
  press(VK_ESCAPE, 0x01);
  PumpFor(200);
  EXPECT_FALSE(window->IsScreenModeOn());
  EXPECT_NE(window->GetSafeHwnd(), nullptr);
}


// The full-screen window with the menu's tracking and the selection steps
// recorded instead of shown and posted.
class RecordingFullscreen : public CFullscreenWnd {
 public:
  struct Tracked {
    POINT at;
    std::vector<std::pair<UINT, std::wstring>> items;  // id (0 separator), text up to a tab
    bool buttonsSelectChecked;
    LONG openMenus;
  };
  std::vector<Tracked> tracked;
  std::vector<int> steps;
  bool playing = false;

 protected:
  void TrackContextMenu(COV_Menu& menu, POINT screen, HWND window) override {
    EXPECT_EQ(window, GetSafeHwnd());
    const UINT select = menu.GetMenuState(32607, MF_BYCOMMAND);
    Tracked t{screen, {}, select != 0xFFFFFFFFu && (select & MF_CHECKED) != 0, GetOpenMenus()};
    for (int i = 0; i < ::GetMenuItemCount(menu.GetSafeHmenu()); ++i) {
      const UINT id = ::GetMenuItemID(menu.GetSafeHmenu(), i);
      CString text;
      menu.GetItemText(id, text, MF_BYCOMMAND);
      std::wstring s = static_cast<const wchar_t*>(text);
      t.items.emplace_back(id, s.substr(0, s.find(L'\t')));
    }
    tracked.push_back(t);
  }
  void SendSelectStep(int direction) override { steps.push_back(direction); }
  bool IsAnyPlayerActive() const override { return playing; }
};

class FullscreenContextMenuTest : public FullscreenWndTest {
 protected:
  void SetUp() override {
    FullscreenWndTest::SetUp();
    select = g_regFullscreen_UseButtonsForSelect;
    rec = std::make_unique<RecordingFullscreen>();
    ASSERT_TRUE(rec->CreateEx(0, AfxRegisterWndClass(0), L"Fullscreen", WS_POPUP | WS_VISIBLE, 30, 20, 640, 480,
                              nullptr, nullptr));
    rec->Activate();
    ASSERT_TRUE(rec->IsActive());
  }
  void TearDown() override {
    rec.reset();
    g_regFullscreen_UseButtonsForSelect = select;
    FullscreenWndTest::TearDown();
  }
  void Press(UINT message, int x, int y) { rec->SendMessage(message, 0, MAKELPARAM(x, y)); }
  void Click(int x, int y) {
    Press(WM_LBUTTONDOWN, x, y);
    Press(WM_LBUTTONUP, x, y);
  }
  std::unique_ptr<RecordingFullscreen> rec;
  BOOL select = FALSE;
};

TEST_F(FullscreenContextMenuTest, OutsideSelectModeALeftClickOnThePictureOpensTheMenu) {
  g_regFullscreen_UseButtonsForSelect = FALSE;
  Click(300, 250);
  ASSERT_EQ(rec->tracked.size(), 1u);
  const auto& menu = rec->tracked[0];
  // At the click in screen coordinates; the bar counts the open menu.
  EXPECT_EQ(menu.at.x, 330);
  EXPECT_EQ(menu.at.y, 270);
  EXPECT_EQ(menu.openMenus, 1);
  EXPECT_EQ(rec->GetOpenMenus(), 0);
  // One entry; the trailing separator of the resource is tidied away.
  ASSERT_EQ(menu.items.size(), 1u);
  EXPECT_EQ(menu.items[0].first, 35230u);
  EXPECT_EQ(menu.items[0].second, L"Videomonitor schlie\u00dfen");
  EXPECT_FALSE(menu.buttonsSelectChecked);
  EXPECT_TRUE(rec->steps.empty());
  // Right clicks do nothing outside select mode; a click in the bar's strip
  // at the top only shows the bar.
  Press(WM_RBUTTONDOWN, 300, 250);
  Press(WM_RBUTTONUP, 300, 250);
  Click(300, 1);
  EXPECT_EQ(rec->tracked.size(), 1u);
  EXPECT_TRUE(rec->steps.empty());
}

TEST_F(FullscreenContextMenuTest, InSelectModeClicksStepAndAHeldPressOpensTheMenu) {
  g_regFullscreen_UseButtonsForSelect = TRUE;
  // A short left click steps back, no menu.
  Click(300, 250);
  EXPECT_TRUE(rec->tracked.empty());
  EXPECT_EQ(rec->steps, std::vector<int>{1});
  // Held: the long-press timer opens the menu above and left of the press
  // point; the release then does nothing more.
  Press(WM_LBUTTONDOWN, 200, 300);
  EXPECT_TRUE(rec->IsLongPressArmed());
  ASSERT_TRUE(PumpUntil([&] { return !rec->tracked.empty(); }, 3));
  ASSERT_EQ(rec->tracked.size(), 1u);
  EXPECT_EQ(rec->tracked[0].at.x, 30 + 200 - 5);
  EXPECT_EQ(rec->tracked[0].at.y, 20 + 300 - 48);
  EXPECT_EQ(rec->tracked[0].items.size(), 1u);
  Press(WM_LBUTTONUP, 200, 300);
  EXPECT_EQ(rec->steps, std::vector<int>{1});
  EXPECT_FALSE(rec->IsLongPressArmed());
  // A short click leaves no timer behind that would open the menu later.
  Click(100, 200);
  PumpFor(700);
  EXPECT_EQ(rec->tracked.size(), 1u);
  EXPECT_EQ((std::vector<int>{1, 1}), rec->steps);
}

TEST_F(FullscreenContextMenuTest, InSelectModeARightClickStepsOnWhereItWasPressedOrWhileADeckPlays) {
  g_regFullscreen_UseButtonsForSelect = TRUE;
  struct Case {
    POINT down, up;
    bool playing;
    bool steps;
  } cases[] = {
      {{300, 250}, {300, 250}, false, true},
      {{300, 250}, {310, 250}, false, false},
      {{300, 250}, {310, 260}, true, true},
  };
  for (const Case& c : cases) {
    rec->steps.clear();
    rec->playing = c.playing;
    Press(WM_RBUTTONDOWN, c.down.x, c.down.y);
    Press(WM_RBUTTONUP, c.up.x, c.up.y);
    EXPECT_EQ(rec->steps, c.steps ? std::vector<int>{0} : std::vector<int>{}) << c.up.x << " " << c.playing;
  }
  EXPECT_TRUE(rec->tracked.empty());
}


}  // namespace

// The select mode's switch answers the setting's new value; the menu point
// moves only while the buttons select.
TEST(AnimateWndContextMenuSetting, ToggleSelectModeAnswersTheNewValueAndTheMenuPointFollowsIt) {
  const BOOL before = g_regFullscreen_UseButtonsForSelect;
  g_regFullscreen_UseButtonsForSelect = FALSE;
  POINT point{100, 200};
  IAnimateWndContextMenu::AdjustMenuPoint(&point, nullptr);
  EXPECT_EQ(point.x, 100);
  EXPECT_EQ(point.y, 200);
  EXPECT_EQ(IAnimateWndContextMenu::ToggleSelectMode(), 1);
  EXPECT_NE(static_cast<int>(g_regFullscreen_UseButtonsForSelect), 0);
  IAnimateWndContextMenu::AdjustMenuPoint(&point, nullptr);
  EXPECT_EQ(point.x, 95);
  EXPECT_EQ(point.y, 152);
  EXPECT_EQ(IAnimateWndContextMenu::ToggleSelectMode(), 0);
  EXPECT_EQ(static_cast<int>(g_regFullscreen_UseButtonsForSelect), 0);
  g_regFullscreen_UseButtonsForSelect = before;
}

// The buttons select only while the video engine (when one runs) is in a
// mode that leaves the mouse free: its normal mode 1, not its bypass 8.
TEST_F(FullscreenContextMenuTest, SelectModeFollowsTheVideoEnginesMode) {
  g_regFullscreen_UseButtonsForSelect = TRUE;
  ASSERT_EQ(GetVideoEngine(), nullptr);
  EXPECT_TRUE(rec->IsSelectMode()) << "without an engine the setting decides";
  HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  COVJorvoThread* thread = COVJorvoThread::Create(&VideoEngineThreadProc, ready, L"VideoEngine", -1);
  ASSERT_NE(thread, nullptr);
  ASSERT_EQ(WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);
  CloseHandle(ready);
  CVideoEngine* engine = GetVideoEngine();
  ASSERT_NE(engine, nullptr);
  const struct {
    int mode;
    bool select;
  } cases[] = {{1, true}, {8, false}, {1, true}};
  for (const auto& c : cases) {
    engine->SwitchMode(c.mode);
    ASSERT_EQ(engine->GetCurrentModeId(), c.mode);
    EXPECT_EQ(rec->IsSelectMode(), c.select) << c.mode;
  }
  g_regFullscreen_UseButtonsForSelect = FALSE;
  EXPECT_FALSE(rec->IsSelectMode());
  PostThreadMessageW(GetVideoEngineThreadId(), WM_QUIT, 0, 0);
  SetVideoEngineStop();
  EXPECT_EQ(WaitForSingleObject(*thread, 10000), WAIT_OBJECT_0);
  delete thread;
}
