// The navigator on a real X server (the test command starts Xvfb): xdotool
// clicks a section header, which opens and closes without being selected,
// then a node, which is selected and drawn in the selection colour on the
// server. A screenshot is saved for a person to look at.
#include "navigation/navigator/tests/NavigatorTestSupport.h"

#include <chrono>
#include <functional>
#include <thread>

#include "platform/testing/Tool.h"
#include "platform/testing/XScreenPixels.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"

using namespace navtest;

namespace {

const int g_useDisplay = setenv("SONVERA_HEADLESS", "0", 1);

constexpr COLORREF kBackground = RGB(20, 30, 90);
constexpr COLORREF kSelection = RGB(0, 200, 0);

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

COLORREF ServerColor(int x, int y) {
  const long p = sonvera::testing::ScreenPixel(x, y);
  if (p < 0) return CLR_INVALID;
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool Click(POINT at) {
  const auto result = sonvera::testing::RunTool(
      {"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"});
  return result.started && result.exitCode == 0;
}

}  // namespace

TEST(NavigatorX11, HeadersOpenWithoutSelectionAndNodesSelectUnderTheMouse) {
  (void)g_useDisplay;
  ASSERT_FALSE(sonvera::win32::user::IsHeadless()) << "needs the X server the test command starts";
  const auto probe = sonvera::testing::RunTool({"xdotool", "--version"});
  ASSERT_TRUE(probe.started && probe.exitCode == 0) << "xdotool is missing (scripts/install-deps)";
  ::OleInitialize(nullptr);
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), L"Sonvera navigator", WS_POPUP | WS_VISIBLE, 40, 40, 300, 500,
                            nullptr, nullptr));
  {
    CNavigatorTree tree;
    ASSERT_TRUE(tree.CreateFromLayout(&host, 6776, RECT{0, 0, 280, 480}, nullptr, nullptr));
    COV_OVTLCView* view = tree.GetView();
    view->SetColor(OVTLCV_COL_BKG, kBackground);
    view->SetColor(OVTLCV_COL_TEXT, RGB(255, 255, 255));
    view->SetColor(OVTLCV_COL_SELBKG | OVTLCV_COL_SELPASSIVE, 0xFF000000u | kSelection);
    tree.GetNavigatorView()->m_topLevelTextColor = RGB(255, 220, 120);  // as a skin's "TLfont_TextColor"
    const NavigatorFixture::Nodes nodes = NavigatorFixture::Build(tree);
    tree.ExpandNode(nodes.database, true);
    ASSERT_TRUE(tree.SelectNode(nodes.all));
    ::UpdateWindow(host.GetSafeHwnd());
    Pump();

    auto centreOf = [&](COV_OVTLCViewItem* item) {
      RECT r{0, 0, 0, 0};
      EXPECT_TRUE(view->GetItemRect(item, &r));
      POINT p{r.left + 80, (r.top + r.bottom) / 2};
      view->ClientToScreen(&p);
      return p;
    };

    ASSERT_FALSE(tree.IsNodeExpanded(nodes.explorer));
    ASSERT_TRUE(Click(centreOf(nodes.explorer)));
    EXPECT_TRUE(PumpUntil([&] { return tree.IsNodeExpanded(nodes.explorer); }));
    EXPECT_EQ(tree.GetSelectedNode(), nodes.all);
    EXPECT_FALSE(tree.IsNodeSelected(nodes.explorer));

    const POINT computer = centreOf(nodes.computer);
    ASSERT_TRUE(Click(computer));
    EXPECT_TRUE(PumpUntil([&] { return tree.GetSelectedNode() == nodes.computer; }));
    ::UpdateWindow(view->GetControlHwnd());
    RECT row{0, 0, 0, 0};
    view->GetItemRect(nodes.computer, &row);
    POINT right{row.right - 10, (row.top + row.bottom) / 2};
    view->ClientToScreen(&right);
    EXPECT_TRUE(PumpUntil([&] { return ServerColor(right.x, right.y) == kSelection; }))
        << std::hex << ServerColor(right.x, right.y);
    const std::string png = sonvera::testing::ScreenshotPath("navigator-tree-x11.png");
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(host.GetSafeHwnd(), png));

    // The header closes again on the next click, still not selected.
    ASSERT_TRUE(Click(centreOf(nodes.explorer)));
    EXPECT_TRUE(PumpUntil([&] { return !tree.IsNodeExpanded(nodes.explorer); }));
    EXPECT_FALSE(tree.IsNodeSelected(nodes.explorer));
    tree.DeleteAllItems();
    tree.DestroyWindow();
  }
  host.DestroyWindow();
}
