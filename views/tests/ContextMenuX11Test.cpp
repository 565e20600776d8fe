// The context menu "Files" of one MP3 file on a real X server (the test
// command starts Xvfb), tracked over a list window and saved as a picture
// for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/Menu.h"
#include "skin/drawing/GUIUtils.h"
#include "views/tests/ContentViewTestSupport.h"

using namespace contentview_test;

namespace {

// This program wants the display.
const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

class MenuOwner : public CWnd {
 public:
  std::deque<std::function<void(HWND)>> steps;
  bool ranOut = false;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_ENTERIDLE) {
      if (steps.empty()) {
        ranOut = true;
        ::EndMenu();
      } else {
        auto step = std::move(steps.front());
        steps.pop_front();
        step(reinterpret_cast<HWND>(lParam));
      }
      return 0;
    }
    if (message == WM_MEASUREITEM && COV_Menu::RouteMeasureItem(this, reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)))
      return TRUE;
    if (message == WM_DRAWITEM && COV_Menu::RouteDrawItem(this, reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)))
      return TRUE;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST(ContextMenuX11, TheFilesMenuOfAnMp3File) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  COVGUIUtils utils;
  FakeHost host;
  MenuOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"Liste", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 900, 900,
                             nullptr, nullptr));
  FakeFilesView view;
  view.realTracking = true;
  view.Select({Mp3()});

  const std::string png = sonvera::testing::ScreenshotPath("context-menu-files.png");
  bool saved = false;
  RECT rect{};
  std::set<COLORREF> colours;
  // Each step leaves a message behind, so that the loop runs dry again and
  // asks for the next one.
  owner.steps = {[&](HWND menu) {
                   ::RedrawWindow(menu, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
                   ::PostMessageW(owner.GetSafeHwnd(), WM_NULL, 0, 0);
                 },
                 [&](HWND menu) {
                   ::GetWindowRect(menu, &rect);
                   saved = sonvera::gdi::testing::SaveWindowPng(menu, png);
                   // Text in two colours on the background: more than a
                   // couple of colours down the first column of text.
                   for (int y = 0; y < rect.bottom - rect.top; ++y)
                     for (int x = 20; x < 120; x += 3)
                       colours.insert(sonvera::gdi::testing::WindowPixel(menu, x, y));
                   ::EndMenu();
                 }};
  view.ShowContextMenu(60, 40, &owner, 1);
  EXPECT_FALSE(owner.ranOut);
  EXPECT_TRUE(saved);
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
  // 46 entries and 11 separators of the menu: far taller than wide.
  EXPECT_GT(rect.bottom - rect.top, 400);
  EXPECT_GT(rect.right - rect.left, 150);
  EXPECT_GT(colours.size(), 4u);
  owner.DestroyWindow();
}

}  // namespace
