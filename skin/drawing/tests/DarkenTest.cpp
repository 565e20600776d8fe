/*
 * Checks two halves of the skin's drawing support: a dialog-side handler that forwards to one
 * drawing manager, and a provider that darkens a window by fading a layered window over it. The
 * handler tests fire manager notifications at a recording dialog and look at what arrived. The
 * provider tests create a real popup window and read alpha, visibility and region back from the
 * system. The animation helper is shared by the whole process, so the fixture stops its timer and
 * clears its manager before a test drives the fades by hand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/gdi/Layered.h"
#include "platform/win32/gdi/Regions.h"
#include "platform/win32/user/Paint.h"
#include "skin/drawing/Animation.h"
#include "skin/drawing/DarkenWndProvider.h"
#include "skin/drawing/DecorationWindowBlendEffect.h"
#include "skin/treelist/AlphaWindows.h"

namespace {

using ovlibs::animation::AnimationHelper;

// The dialog's half of the drawing handler, recording what it is asked.
class TestDialog : public COVMemoryRCDrawingHandler {
 public:
  bool IsControlBlitting(OVDrawerQuery& q) override {
    // The answer has two channels: the return value says whether the dialog blits, and
    // q.windowless carries the second flag, so a test can vary them separately.
    q.windowless = windowless;
    q.reserved = 0;
    return blitting;
  }
  void InvalidateArea(const RECT& r) override { areas.push_back(r); }
  void InvalidateAll() override { ++all; }
  void DrawArea(CDC*, const RECT& r) override { draws.push_back(r); }
  bool blitting = true;
  int windowless = 0;
  std::vector<RECT> areas, draws;
  int all = 0;
};

TEST(SkinDrawingHandler, OneManagerPerHandlerAndForwardingWithoutOne) {
  TestDialog dialog;
  EXPECT_FALSE(dialog.AddDrawer(nullptr));
  EXPECT_EQ(dialog.DrawerAtPoint(POINT{1, 1}), nullptr);
  EXPECT_EQ(dialog.GetCurrentDrawer(), nullptr);
  EXPECT_FALSE(dialog.DrawDrawers(nullptr, RECT{0, 0, 1, 1}, 0));
  ASSERT_TRUE(dialog.CreateDrawingManager(false));
  auto first = dialog.GetDrawingManager();
  // A second call is refused even with the other argument, and the first manager stays in place.
  // Listeners already bound to it therefore remain valid.
  EXPECT_FALSE(dialog.CreateDrawingManager(true));
  EXPECT_EQ(dialog.GetDrawingManager(), first);
  EXPECT_TRUE(dialog.DrawDrawers(nullptr, RECT{0, 0, 1, 1}, 0));
}

TEST(SkinDrawingHandler, SuspensionDropsTheManagersNotificationsUntilResumed) {
  TestDialog dialog;
  ASSERT_TRUE(dialog.CreateDrawingManager(false));
  auto manager = dialog.GetDrawingManager();
  COV_Sender sender(manager.get());
  manager->FireManagerUpdate(sender, RECT{1, 2, 3, 4});
  manager->FireManagerDrawBackground(sender, nullptr, RECT{5, 6, 7, 8});
  ASSERT_EQ(dialog.areas.size(), 1u);
  EXPECT_EQ(dialog.areas[0].right, 3);
  ASSERT_EQ(dialog.draws.size(), 1u);
  EXPECT_EQ(dialog.draws[0].left, 5);

  dialog.SuspendDrawing();
  EXPECT_TRUE(dialog.IsDrawingSuspended());
  manager->FireManagerUpdate(sender, RECT{1, 2, 3, 4});
  manager->FireManagerDrawBackground(sender, nullptr, RECT{5, 6, 7, 8});
  EXPECT_EQ(dialog.areas.size(), 1u);
  EXPECT_EQ(dialog.draws.size(), 1u);
  // Notifications that arrive while suspended are dropped, not queued. Resuming makes up for them
  // with one InvalidateAll, so the count goes from 0 to 1 however many were lost.
  EXPECT_EQ(dialog.all, 0);
  dialog.ResumeDrawing();
  EXPECT_EQ(dialog.all, 1);
  EXPECT_FALSE(dialog.IsDrawingSuspended());
}

TEST(SkinDrawingHandler, QueriesAreAnsweredByTheDialogsBlittingFlags) {
  TestDialog dialog;
  ASSERT_TRUE(dialog.CreateDrawingManager(false));
  auto manager = dialog.GetDrawingManager();
  COV_Sender sender(manager.get());
  struct Case {
    bool blitting;
    int windowless;
  } cases[] = {{true, 1}, {true, 0}, {false, 0}};
  for (const Case& c : cases) {
    dialog.blitting = c.blitting;
    dialog.windowless = c.windowless;
    OVDrawerQuery q;
    EXPECT_EQ(manager->FireManagerQuery(sender, q), c.blitting);
    EXPECT_EQ(q.windowless, c.windowless);
    OVDrawerQuery q2;
    EXPECT_EQ(dialog.QueryDrawingMode(q2), c.blitting);
  }
}

class SkinDarkenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    helper = AnimationHelper::GetInstance();
    // The timer stops before the manager is cleared, so that no tick of its own can advance a fade
    // between the test's ticks.
    helper->GetTimer()->Stop();
    helper->GetManager()->Clear();
    ASSERT_TRUE(dialog.CreateEx(0, AfxRegisterWndClass(0), L"dialog", WS_POPUP | WS_VISIBLE, 50, 60, 200, 100,
                                nullptr, nullptr));
  }
  void TearDown() override {
    helper->GetManager()->Clear();
    helper->GetTimer()->Start(1);
  }
  void Ticks(int n) {
    // One tick stands for 30 ms, so Ticks(5) covers 150 ms and carries a 90 ms fade past its end.
    for (int i = 0; i < n; ++i) helper->GetManager()->Tick(ovlibs::timing::TimerEvent{30, 0, 30});
  }
  static int ShownAlpha(HWND hwnd) {
    BYTE alpha = 0;
    DWORD flags = 0;
    // Gives -1 when the window has no layered attributes to read, which keeps that case apart from
    // a true alpha of 0.
    return GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags) ? alpha : -1;
  }
  std::shared_ptr<AnimationHelper> helper;
  CWnd dialog;
};

TEST_F(SkinDarkenTest, DefaultsAndNothingWithoutAWindow) {
  COV_DarkenWndProvider p;
  EXPECT_EQ(p.GetTargetAlpha(), 130);
  EXPECT_EQ(p.GetBlendInDuration(), 600u);
  EXPECT_EQ(p.GetBlendInDelay(), 0u);
  EXPECT_EQ(p.GetBlendOutDuration(), 300u);
  EXPECT_EQ(p.GetBlendOutDelay(), 0u);
  EXPECT_TRUE(p.IsDarkeningEnabled());
  EXPECT_FALSE(p.ReservedQuery());
  // Without an attached window the call changes nothing: the state stays off and the counter stays
  // at 0.
  p.Darken(true);
  EXPECT_FALSE(p.IsDarkened());
  EXPECT_EQ(p.GetDarkenCount(), 0u);
  EXPECT_EQ(p.Detach(), 0);
  EXPECT_EQ(p.DecorationWindow.Get(), nullptr);
}

TEST_F(SkinDarkenTest, AttachLaysAHiddenTransparentWindowOfTheDialogsShape) {
  // After a successful SetWindowRgn the system owns the region, so the test must not delete it.
  ASSERT_NE(SetWindowRgn(dialog.m_hWnd, CreateRectRgn(0, 0, 150, 80), FALSE), 0);
  COV_DarkenWndProvider p;
  p.Attach(&dialog);
  auto window = p.DecorationWindow.Get();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->m_hWnd, nullptr);
  EXPECT_NE(p.GetBlendEffect(), nullptr);
  EXPECT_FALSE(window->IsWindowVisible());
  EXPECT_EQ(ShownAlpha(window->m_hWnd), 0);
  RECT r{};
  window->GetWindowRect(&r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  // The window rectangle covers the whole dialog, 50 + 200 and 60 + 100. The smaller 150 by 80
  // shape comes from the region alone.
  EXPECT_EQ(r.right, 250);
  EXPECT_EQ(r.bottom, 160);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(window->m_hWnd, region), ERROR);
  // A region excludes its right and bottom edges, so (149, 79) is the last point inside and x =
  // 150 is already outside.
  EXPECT_TRUE(PtInRegion(region, 149, 79));
  EXPECT_FALSE(PtInRegion(region, 150, 50));
  DeleteObject(region);
  EXPECT_NE(p.Detach(), 0);
  EXPECT_EQ(p.DecorationWindow.Get(), nullptr);
}

TEST_F(SkinDarkenTest, DarkenFadesToTheTargetAlphaAndBackOut) {
  COV_DarkenWndProvider p;
  p.Attach(&dialog);
  p.SetDarkenParameters(90, 0, 60, 0, 140, RGB(10, 20, 30));
  auto window = p.DecorationWindow.Get();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetColor(), RGBAColor<short>(10, 20, 30, 255));

  p.Darken(true);
  EXPECT_TRUE(p.IsDarkened());
  EXPECT_EQ(p.GetDarkenCount(), 1u);
  EXPECT_EQ(p.GetBlendEffect()->GetShownOpacity(), 140);
  EXPECT_EQ(p.GetBlendEffect()->GetFadeInDuration(), 90u);
  EXPECT_TRUE(window->IsWindowVisible());
  Ticks(5);
  EXPECT_EQ(ShownAlpha(window->m_hWnd), 140);

  p.Darken(false);
  EXPECT_FALSE(p.IsDarkened());
  EXPECT_EQ(p.GetBlendEffect()->GetFadeOutDuration(), 60u);
  Ticks(5);
  EXPECT_EQ(ShownAlpha(window->m_hWnd), 0);
  EXPECT_FALSE(window->IsWindowVisible());
  // The counter counts darkenings; fading back out leaves it at 1.
  EXPECT_EQ(p.GetDarkenCount(), 1u);
}

TEST_F(SkinDarkenTest, DarkenWhileDisabledFadesOutInstead) {
  COV_DarkenWndProvider p;
  p.Attach(&dialog);
  p.SetDarkenParameters(60, 0, 60, 0, 200, RGB(0, 0, 0));
  p.Darken(true);
  Ticks(4);
  auto window = p.DecorationWindow.Get();
  ASSERT_EQ(ShownAlpha(window->m_hWnd), 200);
  p.EnableDarkening(false);
  EXPECT_FALSE(p.IsDarkeningEnabled());
  // With darkening disabled, a request to darken takes the fade-out path and is not counted.
  p.Darken(true);
  EXPECT_FALSE(p.IsDarkened());
  EXPECT_EQ(p.GetDarkenCount(), 1u);
  EXPECT_FALSE(p.GetBlendEffect()->IsShown());
  Ticks(4);
  EXPECT_EQ(ShownAlpha(window->m_hWnd), 0);
}

TEST_F(SkinDarkenTest, HideDecorationIsImmediate) {
  COV_DarkenWndProvider p;
  p.Attach(&dialog);
  p.SetDarkenParameters(30, 0, 30, 0, 100, RGB(0, 0, 0));
  p.Darken(true);
  Ticks(3);
  auto window = p.DecorationWindow.Get();
  ASSERT_TRUE(window->IsWindowVisible());
  // No tick follows this call, so alpha and visibility must both have changed by the time it
  // returns.
  p.HideDecoration();
  EXPECT_FALSE(window->IsWindowVisible());
  EXPECT_EQ(ShownAlpha(window->m_hWnd), 0);
}

}  // namespace
