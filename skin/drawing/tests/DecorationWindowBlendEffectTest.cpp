// Fading decoration windows in and out through the process-wide animation
// helper, its timer held still so that the test's own ticks drive it.
#include "skin/drawing/DecorationWindowBlendEffect.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/win32/gdi/Layered.h"
#include "skin/drawing/Animation.h"
#include "skin/treelist/AlphaWindows.h"

namespace {

using ovlibs::animation::AnimationHelper;

class SkinBlendEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    helper = AnimationHelper::GetInstance();
    helper->GetTimer()->Stop();
    helper->GetManager()->Clear();
  }
  void TearDown() override {
    helper->GetManager()->Clear();
    helper->GetTimer()->Start(1);
  }
  void Tick() { helper->GetManager()->Tick(ovlibs::timing::TimerEvent{30, 0, 30}); }
  static std::shared_ptr<COV_DecorationWindow> MakeWindow(short alpha) {
    auto w = std::make_shared<COV_DecorationWindow>(nullptr);
    w->SetAlpha(alpha);
    ShowWindow(w->m_hWnd, SW_HIDE);
    return w;
  }
  // What the window manager holds as the window's alpha.
  static int ShownAlpha(const COV_DecorationWindow& w) {
    COLORREF key = 0;
    BYTE alpha = 0;
    DWORD flags = 0;
    return GetLayeredWindowAttributes(w.m_hWnd, &key, &alpha, &flags) ? alpha : -1;
  }
  // The window's alpha after each of n ticks, and whether it was visible.
  std::vector<int> Run(const COV_DecorationWindow& w, int n, std::vector<bool>* visible = nullptr) {
    std::vector<int> values;
    for (int i = 0; i < n; ++i) {
      Tick();
      values.push_back(ShownAlpha(w));
      if (visible) visible->push_back(IsWindowVisible(w.m_hWnd) != FALSE);
    }
    return values;
  }
  std::shared_ptr<AnimationHelper> helper;
};

TEST_F(SkinBlendEffectTest, ShowFadesInAndHideFadesOutThenHides) {
  auto window = MakeWindow(0);
  COVDecorationWindowBlendEffect effect(window, false);
  EXPECT_EQ(effect.GetHiddenOpacity(), 0);
  EXPECT_EQ(effect.ShownOpacity.Get(), 100);
  EXPECT_EQ(effect.FadeInDuration.Get(), 200u);
  EXPECT_EQ(effect.FadeOutDuration.Get(), 200u);
  effect.Show();
  EXPECT_TRUE(effect.IsShown());
  EXPECT_TRUE(IsWindowVisible(window->m_hWnd));
  // The eased curve over 200 ms at 30 ms ticks, ending exactly at 100.
  EXPECT_EQ(Run(*window, 8), (std::vector<int>{5, 20, 42, 65, 85, 97, 99, 100}));
  EXPECT_TRUE(IsWindowVisible(window->m_hWnd));
  effect.Hide();
  EXPECT_FALSE(effect.IsShown());
  std::vector<bool> visible;
  EXPECT_EQ(Run(*window, 8, &visible), (std::vector<int>{95, 80, 58, 35, 15, 3, 1, 0}));
  // Visible throughout the fade; hidden by the tick that ended it.
  EXPECT_EQ(visible, (std::vector<bool>{true, true, true, true, true, true, true, false}));
}

TEST_F(SkinBlendEffectTest, DelaysAndDurationsComeFromTheProperties) {
  auto window = MakeWindow(10);
  COVDecorationWindowBlendEffect effect(window, false);
  effect.ShownOpacity.Set(210);
  effect.FadeInDelay.Set(60);
  effect.FadeInDuration.Set(60);
  effect.FadeOutDelay.Set(30);
  effect.FadeOutDuration.Set(0);
  effect.Show();
  // Two ticks of delay, then 10 + (210 - 10) / 2, then 210.
  EXPECT_EQ(Run(*window, 5), (std::vector<int>{10, 10, 110, 210, 210}));
  effect.Hide();
  std::vector<bool> visible;
  // Back to the opacity the window had when the effect was made, at once after the delay.
  EXPECT_EQ(Run(*window, 2, &visible), (std::vector<int>{210, 10}));
  EXPECT_EQ(visible, (std::vector<bool>{true, false}));
}

TEST_F(SkinBlendEffectTest, HideDuringTheFadeInFadesOutFromTheOpacityReached) {
  auto window = MakeWindow(0);
  COVDecorationWindowBlendEffect effect(window, false);
  effect.Show();
  Run(*window, 3);
  ASSERT_EQ(ShownAlpha(*window), 42);
  effect.Hide();
  // The fade in is gone; only the fade out of this window is registered.
  Tick();
  const auto running = helper->GetManager()->RunningList();
  ASSERT_EQ(running.size(), 1u);
  EXPECT_EQ(running.front()->GetName(), effect.GetAnimationName());
  EXPECT_EQ(ShownAlpha(*window), 40);  // 42 - trunc(0.0545 x 42)
  std::vector<int> values = Run(*window, 7);
  EXPECT_EQ(values.back(), 0);
  EXPECT_FALSE(IsWindowVisible(window->m_hWnd));
}

TEST_F(SkinBlendEffectTest, TwoWindowsFadeWithoutCancellingEachOther) {
  auto first = MakeWindow(0), second = MakeWindow(0);
  COVDecorationWindowBlendEffect a(first, false), b(second, false);
  EXPECT_NE(a.GetAnimationName(), b.GetAnimationName());
  a.Show();
  Run(*first, 8);
  ASSERT_EQ(ShownAlpha(*first), 100);
  // One fades out while the other fades in: both run to their end.
  a.Hide();
  b.Show();
  Run(*first, 8);
  EXPECT_EQ(ShownAlpha(*first), 0);
  EXPECT_FALSE(IsWindowVisible(first->m_hWnd));
  EXPECT_EQ(ShownAlpha(*second), 100);
  EXPECT_TRUE(IsWindowVisible(second->m_hWnd));
}

TEST_F(SkinBlendEffectTest, DestroyingAShownEffect) {
  for (bool hideOnDestroy : {false, true}) {
    SCOPED_TRACE(hideOnDestroy);
    helper->GetManager()->Clear();
    auto window = MakeWindow(0);
    auto effect = std::make_unique<COVDecorationWindowBlendEffect>(window, hideOnDestroy);
    effect->Show();
    Run(*window, 8);
    effect.reset();
    std::vector<bool> visible;
    std::vector<int> values = Run(*window, 8, &visible);
    if (hideOnDestroy) {
      // Its last fade out outlives it; with no effect left to listen, the
      // window ends transparent but is not hidden.
      EXPECT_EQ(values.back(), 0);
    } else {
      EXPECT_EQ(values, std::vector<int>(8, 100));  // left as it is
    }
    EXPECT_TRUE(visible.back());
  }
}

TEST_F(SkinBlendEffectTest, NoWindowDoesNothing) {
  COVDecorationWindowBlendEffect effect(nullptr, true);
  EXPECT_EQ(effect.GetHiddenOpacity(), 0);
  effect.Show();
  EXPECT_FALSE(effect.IsShown());
  Tick();
  EXPECT_TRUE(helper->GetManager()->RunningList().empty());
}

}  // namespace
