// A row's button dialog on a real X server (the test command starts Xvfb):
// drawn at the right end of its row, a click of xdotool on its button
// reaches the dialog's listener once, a click on the row beside it does
// not. A screenshot is saved for a person to look at.
#include "navigation/navigator/tests/NavigatorTestSupport.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "navigation/navigator/NavigatorTreeNodeButtons.h"
#include "platform/testing/Tool.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"

using namespace navtest;

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

void Pump() {
  MSG m;
  while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&m);
    ::DispatchMessageW(&m);
  }
}

bool PumpUntil(const std::function<bool()>& condition, int seconds = 30) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    Pump();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return condition();
}

bool Click(POINT at) {
  const auto result = sonvera::testing::RunTool(
      {"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"});
  return result.started && result.exitCode == 0;
}

struct Listener final : INavigatorTreePLMyListsNodeDlg {
  void NewPlaylistButtonPressed() override { ++presses; }
  int presses = 0;
};

}  // namespace

TEST(NavigationX11, ARowButtonIsDrawnOnItsRowAndAClickReachesItsListener) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  const auto probe = sonvera::testing::RunTool({"xdotool", "--version"});
  ASSERT_TRUE(probe.started && probe.exitCode == 0) << "xdotool is missing (scripts/install-deps)";
  ::OleInitialize(nullptr);
  // The skinned controls of the default skin's layout and the skin's
  // pictures, as the program has them.
  RegisterSkinnedControlsWithDesigner();
  COVGUIUtils utils;
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Sonvera node buttons", WS_POPUP | WS_VISIBLE, 40, 40, 300,
                            400, nullptr, nullptr));
  {
    CNavigatorTree tree;
    ASSERT_TRUE(tree.CreateFromLayout(&host, 6776, RECT{0, 0, 280, 380}, nullptr, nullptr));
    COV_OVTLCView* view = tree.GetView();
    // A row cut by the top of the client area hides its dialog: the row
    // with the button is the second one.
    auto* first = new LeafNode(L"Playliste");
    auto* row = new FolderNode(L"Meine Playlisten");
    auto* last = new LeafNode(L"Auto-Playlisten");
    ASSERT_TRUE(tree.InsertItem(first, nullptr, nullptr));
    ASSERT_TRUE(tree.InsertItem(row, nullptr, nullptr));
    ASSERT_TRUE(tree.InsertItem(last, nullptr, nullptr));
    auto* dialog = new CNavigatorTreePLMyListsNodeDlg;
    ASSERT_TRUE(AttachNodeButtonDialog(dialog, &tree, row));
    Listener listener;
    dialog->AddListener(&listener);
    ::InvalidateRect(view->GetControlHwnd(), nullptr, TRUE);
    ::UpdateWindow(host.GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([&] { return ::IsWindowVisible(dialog->GetSafeHwnd()) != FALSE; }));

    // The dialog sits inside its row, at the row's right end.
    RECT rowRect{0, 0, 0, 0};
    ASSERT_TRUE(view->GetItemRect(row, &rowRect));
    POINT rowTopLeft{rowRect.left, rowRect.top}, rowBottomRight{rowRect.right, rowRect.bottom};
    view->ClientToScreen(&rowTopLeft);
    view->ClientToScreen(&rowBottomRight);
    RECT placed{0, 0, 0, 0};
    ::GetWindowRect(dialog->GetSafeHwnd(), &placed);
    EXPECT_GE(placed.top, rowTopLeft.y);
    EXPECT_LE(placed.bottom, rowBottomRight.y);
    EXPECT_LE(placed.right, rowBottomRight.x);
    EXPECT_GT(placed.left, rowTopLeft.x + (rowBottomRight.x - rowTopLeft.x) / 2);

    // A click beside the button, on the row's text, is no press.
    ASSERT_TRUE(Click(POINT{rowTopLeft.x + 20, (rowTopLeft.y + rowBottomRight.y) / 2}));
    PumpUntil([&] { return tree.GetSelectedNode() == row; }, 5);
    EXPECT_EQ(listener.presses, 0);

    // The button's visible part, inside the dialog.
    HWND button = ::GetDlgItem(dialog->GetSafeHwnd(), CNavigatorTreePLMyListsNodeDlg::IDC_BTN_NEW);
    ASSERT_NE(button, nullptr);
    RECT buttonRect{0, 0, 0, 0};
    ::GetWindowRect(button, &buttonRect);
    RECT target{0, 0, 0, 0};
    ASSERT_TRUE(::IntersectRect(&target, &buttonRect, &placed));
    ASSERT_TRUE(Click(POINT{(target.left + target.right) / 2, (target.top + target.bottom) / 2}));
    EXPECT_TRUE(PumpUntil([&] { return listener.presses > 0; }));
    PumpUntil([] { return false; }, 1);  // a second press would have arrived by now
    EXPECT_EQ(listener.presses, 1);

    const std::string png = sonvera::testing::ScreenshotPath("navigator-node-button-x11.png");
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(host.GetSafeHwnd(), png));
    tree.DeleteAllItems();
    tree.DestroyWindow();
  }
  host.DestroyWindow();
}
