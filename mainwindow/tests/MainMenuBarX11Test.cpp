// The skinned menu bar of the default skin on a real X server (the test
// command starts Xvfb): xdotool clicks "&Datei", the File menu opens and is
// saved as a picture, and clicking "B&eenden" in it sends its command to the
// window that hosts the bar.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "mainwindow/MainMenuBar.h"
#include "mainwindow/MainMenus.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Menu.h"
#include "skin/controls/Menu.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/tests/BeautyDialogFixture.h"

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

using sonvera::testing::RunTool;

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

bool PumpUntil(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

bool Click(POINT at) {
  const auto result = RunTool({"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"});
  return result.started && result.exitCode == 0;
}

// The window that hosts the bar: it builds the menus as the main window does
// and records the commands that reach it.
class HostWnd : public CWnd, public IOV_MainMenu {
 public:
  std::vector<UINT> commands;
  std::vector<UINT> opened;
  CMainMenus menus;

  void GetMenu(COV_MainMenu*, UINT, COV_Menu*&, std::vector<COV_Menu*>*&, bool&, bool&) override {}
  void FillMenu(COV_MainMenu*, UINT buttonId, COV_Menu* menu, std::vector<COV_Menu*>*) override {
    opened.push_back(buttonId);
    menus.FillMenuBarPopup(buttonId, menu, CMainMenuState{});
  }
  void OnMenuCommand(COV_MainMenu*, UINT, UINT commandId) override {
    ::PostMessageW(GetSafeHwnd(), WM_COMMAND, commandId, reinterpret_cast<LPARAM>(GetSafeHwnd()));
  }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// The steps inside the menu's own loop, one per tick of a thread timer.
struct MenuSteps {
  CJorvoMainMenu* bar = nullptr;
  int ticks = 0;
  bool saved = false, clicked = false;
  std::string png;
  COLORREF background = 0;
};
MenuSteps* g_steps = nullptr;

void CALLBACK StepTick(HWND, UINT, UINT_PTR, DWORD) {
  MenuSteps& s = *g_steps;
  if (++s.ticks > 300) {  // about 15 s without the menu: give up
    ::EndMenu();
    return;
  }
  COV_Menu* menu = s.bar->GetCurrentMenu();
  if (menu == nullptr || s.clicked) return;
  const int exit = FindMenuPosition(menu, 1469);
  RECT item{};
  if (exit < 0 || !::GetMenuItemRect(nullptr, menu->GetSafeHmenu(), static_cast<UINT>(exit), &item)) return;
  if (!s.saved) {
    // Let the popup paint before it is saved.
    if (s.ticks < 10) return;
    HWND popup = ::WindowFromPoint(Centre(item));
    if (popup == nullptr) return;
    s.background = sonvera::gdi::testing::WindowPixel(popup, 3, 3);
    s.saved = sonvera::gdi::testing::SaveWindowPng(popup, s.png);
    return;
  }
  s.clicked = true;
  Click(Centre(item));
}

TEST(MainWindowX11, TheMenuBarOpensTheFileMenuAndItsItemSendsItsCommand) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  const auto probe = RunTool({"xdotool", "--version"});
  ASSERT_TRUE(probe.started && probe.exitCode == 0) << "xdotool is missing (scripts/install-deps)";
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();

  HostWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"menubar host", WS_POPUP | WS_VISIBLE, 40, 40, 760, 300,
                            nullptr, nullptr));
  CJorvoMainMenu bar(1 | 4 | 8 | 16 | 32 | 1024, &host);
  const std::vector<BYTE> bytes = dlgtest::DialogTemplate(WS_CHILD | WS_VISIBLE, 700, 22);
  ASSERT_TRUE(bar.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), &host));
  bar.MoveWindow(0, 0, 700, 22, TRUE);
  bar.CListenerAccu<IOV_MainMenu>::AddListener(&host);
  CWnd* file = bar.GetDlgItem(6426);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return file->IsWindowVisible() != FALSE; }));
  Pump();
  const std::string barPng = sonvera::testing::ScreenshotPath("mainmenu-bar-x11.png");
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(bar.GetSafeHwnd(), barPng));
  // Hidden by the mask: "Siche&rheit" and "B&ereitstellen".
  EXPECT_FALSE(bar.GetDlgItem(6823)->IsWindowVisible());
  EXPECT_FALSE(bar.GetDlgItem(6825)->IsWindowVisible());

  MenuSteps steps;
  steps.bar = &bar;
  steps.png = sonvera::testing::ScreenshotPath("mainmenu-file-x11.png");
  g_steps = &steps;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &StepTick);
  RECT button{};
  file->GetWindowRect(&button);
  ASSERT_TRUE(Click(Centre(button)));
  EXPECT_TRUE(PumpUntil([&] { return !host.commands.empty(); }));
  ::KillTimer(nullptr, timer);
  g_steps = nullptr;

  EXPECT_EQ(host.opened, std::vector<UINT>{6426});
  EXPECT_TRUE(steps.saved);
  EXPECT_TRUE(steps.clicked);
  EXPECT_EQ(host.commands, std::vector<UINT>{1469});
  // The popup is styled from [MAINMENU] of the default skin (30, 34, 42).
  EXPECT_EQ(steps.background, RGB(30, 34, 42));
  ASSERT_TRUE(std::filesystem::exists(steps.png));
  EXPECT_GT(std::filesystem::file_size(steps.png), 1000u);
  bar.DestroyWindow();
  host.DestroyWindow();
}

// Steps run one per tick inside whatever menu loop is running; a step that
// answers false is tried again at the next tick.
std::vector<std::function<bool()>>* g_plan = nullptr;
size_t g_planStep = 0;
int g_planTicks = 0;

void CALLBACK PlanTick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_plan == nullptr) return;
  if (++g_planTicks > 600 || g_planStep >= g_plan->size()) {  // done, or about 30 s: end the menu
    ::EndMenu();
    return;
  }
  if ((*g_plan)[g_planStep]()) ++g_planStep;
}

TEST(MainWindowX11, TheMouseAndTheArrowKeysMoveBetweenTheBarsMenus) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  COVGUIUtils utils;
  RegisterSkinnedControlsWithDesigner();
  HostWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"menubar host", WS_POPUP | WS_VISIBLE, 40, 400, 760, 300,
                            nullptr, nullptr));
  // File, library, Window and Help: Edit and the others stay hidden.
  CJorvoMainMenu bar(1 | 16 | 4 | 32, &host);
  const std::vector<BYTE> bytes = dlgtest::DialogTemplate(WS_CHILD | WS_VISIBLE, 700, 22);
  ASSERT_TRUE(bar.CreateIndirect(reinterpret_cast<const DLGTEMPLATE*>(bytes.data()), &host));
  bar.MoveWindow(0, 0, 700, 22, TRUE);
  bar.CListenerAccu<IOV_MainMenu>::AddListener(&host);
  CWnd* file = bar.GetDlgItem(6426);
  CWnd* library = bar.GetDlgItem(6821);
  ASSERT_TRUE(file != nullptr && library != nullptr);
  ASSERT_TRUE(PumpUntil([&] { return file->IsWindowVisible() != FALSE; }));
  Pump();
  RECT fileRect{}, libraryRect{};
  file->GetWindowRect(&fileRect);
  library->GetWindowRect(&libraryRect);

  std::future<bool> keys;
  auto opened = [&](UINT id) { return !host.opened.empty() && host.opened.back() == id && bar.GetCurrentMenu(); };
  std::vector<std::function<bool()>> plan = {
      [&] { return opened(6426); },
      [&] {
        const POINT to = Centre(libraryRect);
        return RunTool({"xdotool", "mousemove", std::to_string(to.x), std::to_string(to.y)}).exitCode == 0;
      },
      [&] { return opened(6821); },
      [&] {
        // Held long enough for the bar's 100 ms tracking timer to see it;
        // from another thread, so that this one reads the key events while
        // the key is down.
        keys = std::async(std::launch::async, [] {
          return RunTool({"xdotool", "keydown", "Right", "sleep", "0.5", "keyup", "Right"}).exitCode == 0;
        });
        return true;
      },
      [&] { return opened(5327); },
  };
  g_plan = &plan;
  g_planStep = 0;
  g_planTicks = 0;
  const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &PlanTick);
  ASSERT_TRUE(Click(Centre(fileRect)));
  EXPECT_TRUE(PumpUntil([&] { return g_planStep >= plan.size() && bar.GetCurrentMenu() == nullptr; }));
  ::KillTimer(nullptr, timer);
  g_plan = nullptr;
  ASSERT_TRUE(keys.valid());
  EXPECT_TRUE(keys.get());
  EXPECT_EQ(g_planStep, plan.size());
  ASSERT_GE(host.opened.size(), 3u);
  EXPECT_EQ(host.opened[0], 6426u);
  EXPECT_EQ(host.opened[1], 6821u);
  EXPECT_EQ(host.opened.back(), 5327u);
  EXPECT_TRUE(host.commands.empty());
  bar.DestroyWindow();
  host.DestroyWindow();
}

}  // namespace
