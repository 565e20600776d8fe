/*
 * Checks how COV_StatusBarCtrl stores colours and part texts and what it paints when skinned, by
 * reading pixels back from a live window. The fixture shows a popup parent with a three-part bar;
 * the painting tests set colours and texts, force a paint and then probe the client area. The
 * skinned flag decides whether the stored face colour appears at all. Another test builds the
 * control by its class name.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/commctrl/StatusBar.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/StatusBar.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace {

using skintest::PumpAll;

using sonvera::gdi::testing::ClientPixel;

constexpr int kBarId = 820;

class SkinStatusBar : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 100, 100, 400, 200,
                                nullptr, nullptr));
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), &parent, kBarId));
    // Each value is the right edge of a part: the parts span 0 to 120, 120 to 260 and 260 to 330.
    // The wider parent leaves a free strip after the last one.
    int widths[3] = {120, 260, 330};
    ASSERT_TRUE(bar.SetParts(3, widths));
  }
  void TearDown() override {
    // The child goes before its parent. The handle checks cover a setup that stopped early.
    if (bar.GetSafeHwnd()) bar.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  RECT Part(int i) {
    RECT r{};
    bar.SendMessage(SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    ::InflateRect(&r, -1, -1);  // the owner-drawn area inside the bar's own border
    return r;
  }
  void Paint() {
    bar.Invalidate(TRUE);
    bar.UpdateWindow();
    PumpAll();
  }
  COLORREF At(int x, int y) { return ClientPixel(bar.m_hWnd, x, y); }
  // Whether any pixel of the colour lies in [x0, x1) x [y0, y1).
  bool Any(COLORREF c, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y) == c) return true;
    return false;
  }

  CWnd parent;
  COV_StatusBarCtrl bar;
};

TEST_F(SkinStatusBar, ColoursByIndex) {
  struct Case {
    int index;
    COLORREF color;
  } cases[] = {{0, 0x808080},        {1, 0x000000},        {2, 0xC0C0C0}, {3, 0xFFFFFF},
               {4, 0x404040},        {5, 0x000000},        {6, static_cast<COLORREF>(-1)},
               {-1, static_cast<COLORREF>(-1)}, {0x10002, 0xC0C0C0}};  // taken as 16 bits
  // Indices 0 to 5 are valid. 0x10002 keeps its low 16 bits, 2, and so answers the face colour,
  // while 6 and -1 fall outside and answer -1.
  for (const Case& c : cases) EXPECT_EQ(bar.GetColor(c.index), c.color) << c.index;
  EXPECT_FALSE(bar.SetColor(6, 1));
  EXPECT_TRUE(bar.SetColor(2, RGB(1, 2, 3)));
  EXPECT_EQ(bar.GetColor(2), RGB(1, 2, 3));
}

// A skinned owner-drawn part: outer left/top line in the shadow colour,
// outer right/bottom in the dark edge, inner right/bottom in the light
// edge, the face inside, and the text in the text colour, ellipsised
// inside the text margins.
TEST_F(SkinStatusBar, SkinnedPartsPaintFrameFaceAndText) {
  const COLORREF text = RGB(250, 240, 10), shadow = RGB(60, 60, 60), dark = RGB(5, 5, 5), light = RGB(230, 230, 230),
                 face = RGB(170, 170, 170), back = RGB(100, 20, 20);
  bar.SetColor(1, text);
  bar.SetColor(2, face);
  bar.SetColor(3, light);
  bar.SetColor(4, shadow);
  bar.SetColor(5, dark);
  bar.SetColor(0, back);
  bar.SetSkinned(true);
  ASSERT_TRUE(bar.SetPartText(0, L"Bereit"));
  ASSERT_TRUE(bar.SetPartText(1, L"Ein sehr langer Text, der nicht in das Feld passt und gekürzt wird"));
  // Part 2 is owner-drawn but has no text entry: nothing is drawn.
  ASSERT_TRUE(bar.SendMessage(SB_SETTEXTW, 2 | SBT_OWNERDRAW, 0));
  Paint();
  for (int i = 0; i < 2; ++i) {
    const RECT r = Part(i);
    // For a part from (0, 0) to (100, 20), dark fills column 99 and row 19 with their corners, and
    // shadow runs along column 0 and row 0 up to 98 and 18. Light takes column 98 and row 18 from
    // 1 onwards, and the face spans (1, 1) to (97, 17).
    struct Probe {
      int x, y;
      COLORREF c;
    } probes[] = {{r.left, r.top, shadow},          {r.left, r.bottom - 2, shadow},   {r.right - 2, r.top, shadow},
                  {r.right - 1, r.top, dark},       {r.left, r.bottom - 1, dark},     {r.right - 1, r.bottom - 1, dark},
                  {r.right - 2, r.bottom - 2, light}, {r.left + 1, r.bottom - 2, light}, {r.right - 2, r.top + 1, light},
                  {r.left + 1, r.top + 1, face},    {r.right - 3, r.bottom - 3, face}};
    for (const Probe& p : probes) EXPECT_EQ(At(p.x, p.y), p.c) << "part " << i << " at " << p.x << "," << p.y;
    // The text keeps 4 pixels free on the left and 5 on the right. The second text is too long for
    // its part, so it also tests the cut.
    EXPECT_TRUE(Any(text, r.left + 4, r.top, r.right - 5, r.bottom - 2)) << i;
    // Nothing of the text outside the margins.
    EXPECT_FALSE(Any(text, r.right - 5, r.top, r.right, r.bottom)) << i;
    EXPECT_FALSE(Any(text, r.left, r.top, r.left + 4, r.bottom)) << i;
  }
  const RECT r2 = Part(2);
  EXPECT_FALSE(Any(face, r2.left, r2.top, r2.right, r2.bottom));
  EXPECT_FALSE(Any(shadow, r2.left, r2.top, r2.right, r2.bottom));
  // Right of the last part the background colour shows.
  RECT client{};
  bar.GetClientRect(&client);
  // x = 345 lies beyond 330, the right edge of the last part.
  EXPECT_EQ(At(345, client.bottom / 2), back);
  EXPECT_EQ(bar.GetPartText(0), CString(L"Bereit"));
  EXPECT_EQ(bar.GetPartText(5), CString());
}

TEST_F(SkinStatusBar, NotSkinnedDrawsNothingOfItsOwn) {
  bar.SetColor(2, RGB(170, 170, 171));
  ASSERT_TRUE(bar.SetPartText(0, L"Bereit"));
  Paint();
  const RECT r = Part(0);
  EXPECT_FALSE(Any(RGB(170, 170, 171), r.left, r.top, r.right, r.bottom));
  EXPECT_FALSE(bar.IsSkinned());
}

TEST_F(SkinStatusBar, DesignerMakesTheClass) {
  ASSERT_TRUE(COV_StatusBarCtrl::RegisterWithDesigner());
  CWnd* made = CreateDesignerControl(L"COV_StatusBarCtrl");
  auto* s = dynamic_cast<COV_StatusBarCtrl*>(made);
  ASSERT_NE(s, nullptr);
  COVDesignerApplyInfo info;
  // The options contain the bit named as the create bit, and the control ends up with the id
  // passed in, 821.
  info.createBit = 0x2;
  info.options = 0x2;
  info.style = WS_CHILD | WS_VISIBLE;
  ASSERT_TRUE(s->ApplyDesignerTemplate(&parent, 821, nullptr, info));
  EXPECT_EQ(s->GetDlgCtrlID(), 821);
  delete made;
  // The registration is global and would otherwise outlast this test.
  EXPECT_TRUE(UnregisterControlFactory(L"COV_StatusBarCtrl"));
  COV_StatusBarCtrl unplaced;
  EXPECT_FALSE(unplaced.ApplyDesignerTemplate(nullptr, 1, nullptr, info));
}

}  // namespace
