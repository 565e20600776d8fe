/*
 * Checks the similarity tip in two stages. Tables of inputs and results pin down its static
 * helpers for bar colour, line height, fade and position; a fixture then drives a real tip window
 * on a headless desktop. The window tests set the public fields first, then call Show, then send
 * mouse or timer messages straight to the window and read back its state, alpha, rectangle or
 * pixels. That order matters, because Show grows the content size and hiding resets the
 * similarity.
 */
#include "appgui/SimilarityTip.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/win32/gdi/Layered.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/Input.h"

namespace {

// Runs during static initialisation, so the variable is in place before gtest starts a test and
// the fixture creates a window. The third argument 1 overwrites an inherited value.
[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

namespace headless = sonvera::win32::user::headless;
using sonvera::gdi::testing::ClientPixel;

// Blue is also the fallback: a channel that merely ties for the largest does not win, and black
// gives blue too.
TEST(SimilarityTipHelpers, BarColourIsTheStrictlyLargestChannel) {
  struct Case {
    COLORREF graphic, bar;
  };
  const Case cases[] = {
      {RGB(200, 10, 10), RGB(255, 0, 0)}, {RGB(10, 200, 10), RGB(0, 255, 0)}, {RGB(10, 10, 200), RGB(0, 0, 255)},
      {RGB(200, 200, 10), RGB(0, 0, 255)},  // a tie between red and green
      {RGB(200, 10, 200), RGB(0, 0, 255)},   {RGB(0, 0, 0), RGB(0, 0, 255)},
      {RGB(10, 200, 200), RGB(0, 0, 255)},
  };
  for (const Case& c : cases) EXPECT_EQ(CKavrelDetailTipWnd::BarColor(c.graphic), c.bar) << std::hex << c.graphic;
}

// Columns are two inputs and the expected height. The rows fit a sum raised to at least 7 and then
// to the next odd number: 9 + 1 = 10 gives 11, while 12 + 1 = 13 stays. The paint test relies on
// the odd height to centre a three-row core.
TEST(SimilarityTipHelpers, ItemLineHeightIsOddAndAtLeastSeven) {
  const int cases[][3] = {{4, 0, 7}, {6, 0, 7}, {7, 0, 7}, {8, 0, 9}, {9, 1, 11}, {12, 1, 13}, {14, 0, 15}};
  for (const auto& c : cases) EXPECT_EQ(CKavrelDetailTipWnd::ItemLineHeightFor(c[0], c[1]), c[2]) << c[0];
}

TEST(SimilarityTipHelpers, FadeSteps) {
  bool done = false;
  BYTE alpha = CKavrelDetailTipWnd::kStartAlpha;
  const BYTE expected[] = {111, 166, 255};
  for (int i = 0; i < 3; ++i) {
    // Each result feeds the next call. The middle step fits a factor of 1.5, truncated: 111 gives
    // 166. The last one lands on full opacity and must be the only one to set done.
    alpha = CKavrelDetailTipWnd::NextAlpha(alpha, done);
    EXPECT_EQ(alpha, expected[i]);
    EXPECT_EQ(done, i == 2);
  }
}

TEST(SimilarityTipHelpers, PositionBesideTheMouseKeptOnTheDesktop) {
  const CRect desktop(0, 0, 1280, 1024);
  struct Case {
    CPoint mouse;
    bool pinned;
    CPoint at;
  };
  // A hover tip sits at mouse + (2, 18), a pinned one at mouse - (8, 8), so that the pointer is
  // inside it. Each axis is limited separately: for mouse x 1250, 1252 + 200 passes 1280 and x
  // becomes 1079, while y stays 118.
  const Case cases[] = {
      {{100, 100}, false, {102, 118}},
      {{100, 100}, true, {92, 92}},
      {{1250, 100}, false, {1280 - 200 - 1, 118}},  // would reach the right edge
      {{100, 1000}, false, {102, 1024 - 80 - 1}},   // the bottom edge
      {{1278, 1020}, true, {1079, 943}},
      {{1077, 925}, false, {1079, 943}},  // ends exactly on the edge: moved too
      {{1076, 924}, false, {1078, 942}},
  };
  for (const Case& c : cases) {
    // Packs both coordinates into one number for the failure message: (1250, 100) shows as
    // 12500100.
    SCOPED_TRACE(c.mouse.x * 10000 + c.mouse.y);
    const CPoint at = CKavrelDetailTipWnd::TipPosition(c.mouse, CSize(200, 80), desktop, c.pinned);
    EXPECT_EQ(at.x, c.at.x);
    EXPECT_EQ(at.y, c.at.y);
  }
}

class SimilarityTip : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), L"owner", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    // The paint tests look for these colours again. The graphic colour (200, 200, 10) ties red and
    // green on purpose, so bars come out blue.
    ASSERT_TRUE(tip.Create(&owner, RGB(250, 250, 200), RGB(200, 220, 240), RGB(0, 0, 0), RGB(200, 200, 10),
                           RGB(255, 255, 255), nullptr, nullptr));
    tip.m_nContentWidth = 192;
    tip.m_nContentHeight = 60;
  }
  void TearDown() override {
    // A pinned tip or the owner may still hold the capture when a test ends, also after a failed
    // assertion; it must not reach the next test.
    if (::GetCapture()) ::ReleaseCapture();
  }
  BYTE Alpha() {
    BYTE alpha = 0;
    ::GetLayeredWindowAttributes(tip.GetSafeHwnd(), nullptr, &alpha, nullptr);
    return alpha;
  }
  CRect WindowRect() {
    CRect r;
    tip.GetWindowRect(&r);
    return r;
  }
  // Declared before the tip, so the tip is destroyed first, while its owner still exists.
  CWnd owner;
  CKavrelDetailTipWnd tip;
};

TEST_F(SimilarityTip, HoverShowFadesInBesideTheMouseAndHidesOnMove) {
  headless::MouseMove(300, 200);
  POINT mouse{};
  ::GetCursorPos(&mouse);
  tip.m_nSimilarity = 80;
  tip.Show(true, false);
  EXPECT_TRUE(tip.IsShown());
  EXPECT_TRUE(tip.IsWindowVisible());
  EXPECT_FALSE(tip.IsCaptured());
  // Show added the margins to the fixture's 192 x 60: 8 in width and 20 in height.
  EXPECT_EQ(tip.m_nContentWidth, 200);
  EXPECT_EQ(tip.m_nContentHeight, 80);
  EXPECT_EQ(WindowRect(), CRect(mouse.x + 2, mouse.y + 18, mouse.x + 202, mouse.y + 98));
  EXPECT_EQ(Alpha(), 74);
  const BYTE steps[] = {111, 166, 255};
  for (BYTE step : steps) {
    // SendMessage returns only after the handler has run, so the fade advances without waiting for
    // a real timer.
    tip.SendMessage(WM_TIMER, CKavrelDetailTipWnd::kFadeTimer, 0);
    EXPECT_EQ(Alpha(), step);
  }
  // A second pass through the sizing would make the width 208.
  tip.Show(true, false);  // already shown: nothing changes
  EXPECT_EQ(tip.m_nContentWidth, 200);
  // The pointer reaching a hover tip hides it.
  tip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
  EXPECT_FALSE(tip.IsShown());
  EXPECT_FALSE(tip.IsWindowVisible());
  EXPECT_EQ(tip.m_nSimilarity, -1);
}

TEST_F(SimilarityTip, PinnedTipSurvivesTheOpeningButtonUpAndHidesOnTheNext) {
  tip.Show(true, true);
  ASSERT_TRUE(tip.IsCaptured());
  EXPECT_EQ(::GetCapture(), tip.GetSafeHwnd());
  // This stands for the release of the click that opened the tip, which must not close it at once.
  tip.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_TRUE(tip.IsShown());
  tip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));  // inside: stays
  EXPECT_TRUE(tip.IsShown());
  tip.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_FALSE(tip.IsShown());
  EXPECT_FALSE(tip.IsCaptured());
  EXPECT_EQ(::GetCapture(), nullptr);
}

TEST_F(SimilarityTip, PinnedTipHidesWhenThePointerLeavesOrAnotherButtonOrTheCaptureGoes) {
  struct Case {
    const char* what;
    UINT message;
    LPARAM point;
  };
  const Case cases[] = {
      {"move outside", WM_MOUSEMOVE, MAKELPARAM(-3, 10)},
      {"right button", WM_RBUTTONUP, MAKELPARAM(10, 10)},
      {"middle button", WM_MBUTTONUP, MAKELPARAM(10, 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tip.Show(true, true);
    ASSERT_TRUE(tip.IsCaptured());
    tip.SendMessage(c.message, 0, c.point);
    EXPECT_FALSE(tip.IsShown());
    EXPECT_EQ(::GetCapture(), nullptr);
  }
  tip.Show(true, true);
  ASSERT_TRUE(tip.IsCaptured());
  // Taking the capture makes Windows notify the previous holder, and the tip hides on that. The
  // owner keeps the capture until TearDown releases it.
  owner.SetCapture();  // another window takes the mouse
  EXPECT_FALSE(tip.IsShown());
  EXPECT_FALSE(tip.IsCaptured());
}

TEST_F(SimilarityTip, TitleTexts) {
  tip.m_nSimilarity = -1;
  EXPECT_EQ(std::wstring(tip.GetTitleText()), L"Leider keine Auswertung vorhanden.");
  tip.m_nSimilarity = 42;
  EXPECT_EQ(std::wstring(tip.GetTitleText()), L"\u00c4hnlichkeit: 42%");
  tip.m_nSimilarity = 101;
  EXPECT_EQ(std::wstring(tip.GetTitleText()),
            L"Das ist ein Referenztitel, der als Such-Quelle ausgew\u00e4hlt wurde.");
}

TEST_F(SimilarityTip, PaintsFrameStripBackAndGradientBars) {
  tip.m_nSimilarity = 60;
  tip.m_percentages = {50, 100};
  tip.m_texts = {CString(L""), CString(L"")};
  tip.Show(true, false);
  tip.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HWND h = tip.GetSafeHwnd();
  // The mask drops the top byte so that the pixel compares equal to an RGB value.
  auto rgb = [&](int x, int y) { return ClientPixel(h, x, y) & 0xFFFFFF; };
  EXPECT_EQ(rgb(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(rgb(199, 40), RGB(0, 0, 0));
  EXPECT_EQ(rgb(100, 79), RGB(0, 0, 0));
  EXPECT_EQ(rgb(100, 2), RGB(200, 220, 240));  // title strip
  EXPECT_EQ(rgb(100, 23), RGB(250, 250, 200));  // back below it

  const int line = tip.GetItemLineHeight();
  ASSERT_GE(line, 7);
  ASSERT_EQ(line % 2, 1);
  // Gradient rows on each side of the core. With a line height of 13 there are 5: the core is rows
  // 32 to 34, and the gradient fills 27 to 31 and 35 to 39.
  const int pairs = (line - 3) / 2;
  // Item 0: a bar of (200 - 8) * 50 / 100 = 96 pixels from x 4.
  const int core = 27 + line / 2 - 1;
  for (int y = core; y < core + 3; ++y) {
    EXPECT_EQ(rgb(4, y), RGB(0, 0, 255)) << y;  // the tie red/green gives blue
    EXPECT_EQ(rgb(99, y), RGB(0, 0, 255)) << y;
    EXPECT_EQ(rgb(100, y), RGB(250, 250, 200)) << y;
  }
  // The bar fades symmetrically away from the core: red and green rise by 30 per row, so k = 2
  // expects (60, 60, 255).
  for (int k = 1; k <= pairs; ++k) {
    const BYTE v = static_cast<BYTE>(30 * k);
    EXPECT_EQ(rgb(50, core - k), RGB(v, v, 255)) << k;
    EXPECT_EQ(rgb(50, core + 2 + k), RGB(v, v, 255)) << k;
  }
  // The closing line of the last colour runs the full width.
  const BYTE last = static_cast<BYTE>(30 * pairs);
  // With a line height of 13 this is row 40, directly below the item. x 150 lies beyond the
  // half-length bar, as the next check on the core row shows.
  EXPECT_EQ(rgb(150, core + 3 + pairs), RGB(last, last, 255));
  EXPECT_EQ(rgb(150, core), RGB(250, 250, 200));
  // Item 1, one line height plus 1 lower: a full bar.
  EXPECT_EQ(rgb(195, core + line + 1), RGB(0, 0, 255));
}

TEST_F(SimilarityTip, WithoutResultNothingIsFilledBelowTheStrip) {
  tip.m_nSimilarity = 60;
  tip.Show(true, false);
  tip.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  HWND h = tip.GetSafeHwnd();
  ASSERT_EQ(ClientPixel(h, 100, 40) & 0xFFFFFF, RGB(250, 250, 200));
  tip.Show(false, false);
  // Overpaint what the last show left, then show without a result.
  tip.Create(nullptr, RGB(10, 20, 30), static_cast<COLORREF>(-1), static_cast<COLORREF>(-1),
             static_cast<COLORREF>(-1), static_cast<COLORREF>(-1), nullptr, nullptr);
  EXPECT_EQ(tip.GetTitleStripColor(), RGB(200, 220, 240));  // -1 kept it
  // The first Show enlarged these fields, so they are set back before the next one adds its
  // margins again.
  tip.m_nContentWidth = 192;
  tip.m_nContentHeight = 60;
  tip.m_nSimilarity = -1;
  tip.Show(true, false);
  tip.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(ClientPixel(h, 100, 2) & 0xFFFFFF, RGB(200, 220, 240));
  // Only rules out the new back colour; what is left in this area is not pinned down.
  EXPECT_NE(ClientPixel(h, 100, 40) & 0xFFFFFF, RGB(10, 20, 30));
}

}  // namespace
