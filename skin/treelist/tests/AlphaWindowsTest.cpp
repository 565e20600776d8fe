// Constant-alpha, per-pixel and decoration windows on the headless screen:
// the layered attributes they set, what their listeners paint and what the
// window surface then shows.
#include "skin/treelist/AlphaWindows.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Layered.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/gdi/WinGdi.h"

namespace {

using sonvera::gdi::testing::ClientPixel;
using sonvera::gdi::testing::WindowPixel;

// ok keeps the call's own result, so a test can tell a window that has no layered attributes from
// one whose alpha or key really is 0.
struct Attributes {
  BOOL ok;
  COLORREF key;
  BYTE alpha;
  DWORD flags;
};

// Zeroing first keeps the fields defined when the call fails. An alpha of 0 alone therefore does
// not prove that attributes exist.
Attributes Read(HWND hwnd) {
  Attributes a{};
  a.ok = GetLayeredWindowAttributes(hwnd, &a.key, &a.alpha, &a.flags);
  return a;
}

TEST(SkinAlphaWindows, ColorKeyWaitsForTheNextAlpha) {
  COV_ConstantAlphaWindow w(nullptr);
  ASSERT_TRUE(w.IsLayeringAvailable());
  const Attributes before = Read(w.m_hWnd);
  w.SetColorKey(RGB(255, 0, 255));
  // Compared with the earlier snapshot and not with fixed values, so the check holds whether or
  // not the window had attributes before the key was set.
  const Attributes unchanged = Read(w.m_hWnd);
  EXPECT_EQ(unchanged.ok, before.ok);
  EXPECT_EQ(unchanged.alpha, before.alpha);
  EXPECT_EQ(w.GetAlpha(), 255);
  w.SetAlpha(128);
  const Attributes after = Read(w.m_hWnd);
  ASSERT_TRUE(after.ok);
  EXPECT_EQ(after.key, RGB(255, 0, 255));
  EXPECT_EQ(after.alpha, 128);
  // Both flags have to arrive together, because the system ignores a key that is passed without
  // LWA_COLORKEY.
  EXPECT_EQ(after.flags, LWA_COLORKEY | LWA_ALPHA);
}

TEST(SkinAlphaWindows, AlphaPropertyReachesTheWindow) {
  COV_ConstantAlphaWindow w(nullptr);
  struct Case {
    short set;
    BYTE applied;
  };
  // The property takes a short, so values outside a byte do reach the setter, which clamps them.
  // 300 gives 255 where a cast to BYTE would give 44, and -5 gives 0 where it would give 251.
  for (const Case& c : {Case{0, 0}, Case{77, 77}, Case{255, 255}, Case{300, 255}, Case{-5, 0}}) {
    w.Alpha.Set(c.set);  // the property the animations move
    EXPECT_EQ(Read(w.m_hWnd).alpha, c.applied) << c.set;
    EXPECT_EQ(w.Alpha.Get(), c.applied) << c.set;
  }
  // The value property is the colour key.
  w.Value.Set(RGB(1, 2, 3));
  EXPECT_EQ(w.GetColorKey(), RGB(1, 2, 3));
  w.SetAlpha(10);
  EXPECT_EQ(Read(w.m_hWnd).key, RGB(1, 2, 3));
}

TEST(SkinAlphaWindows, DecorationWindowIsClickThroughAndFilledWithItsColor) {
  COV_DecorationWindow w(nullptr);
  EXPECT_NE(GetWindowLongW(w.m_hWnd, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
  EXPECT_EQ(w.Color.Get(), (RGBAColor<short>(20, 20, 20, 255)));
  SetWindowPos(w.m_hWnd, nullptr, 100, 100, 40, 30, SWP_NOZORDER | SWP_NOACTIVATE);
  struct Case {
    RGBAColor<short> color;
    COLORREF shown;
  };
  // The fourth component has no effect on the fill: {200, 10, 30, 0} still shows as plain (200,
  // 10, 30).
  for (const Case& c : {Case{{20, 20, 20, 255}, RGB(20, 20, 20)}, Case{{200, 10, 30, 0}, RGB(200, 10, 30)},
                        Case{{0, 128, 255, 128}, RGB(0, 128, 255)}}) {
    w.Color.Set(c.color);
    EXPECT_EQ(w.GetColor(), c.color);  // the alpha component is kept
    // Forces the pending paint through now, as no message loop runs between the change and the
    // pixel checks.
    UpdateWindow(w.m_hWnd);
    EXPECT_EQ(ClientPixel(w.m_hWnd, 0, 0), c.shown);
    EXPECT_EQ(ClientPixel(w.m_hWnd, 39, 29), c.shown);
  }
  w.SetAlpha(128);
  EXPECT_EQ(Read(w.m_hWnd).alpha, 128);
}

// Paints the client red with a key-coloured square at (2, 2)-(6, 6).
struct Painter : IOV_PerPixelAlphaWindowListener {
  void OnPaint(CDC* dc, const RECT& client, bool& painted) override {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc->GetSafeHdc(), &client, red);
    DeleteObject(red);
    HBRUSH key = CreateSolidBrush(RGB(255, 0, 255));
    RECT square{2, 2, 6, 6};
    FillRect(dc->GetSafeHdc(), &square, key);
    DeleteObject(key);
    // painted comes in as well as going out, so a true that is already there is kept.
    painted = painted || setPainted;
    order.push_back('p');
  }
  void OnPaintDone(CDC*, const RECT&) override { order.push_back('d'); }
  bool setPainted = false;
  // One letter per call, which shows the order of the two callbacks as well as the number of
  // repaints.
  std::string order;
};

TEST(SkinAlphaWindows, PerPixelWindowTurnsTheKeyTransparentOnlyWhenPainted) {
  for (bool painted : {true, false}) {
    SCOPED_TRACE(painted);
    COV_PerPixelAlphaWindow w(nullptr);
    w.SetColorKey(RGB(255, 0, 255));
    Painter p;
    p.setPainted = painted;
    // Registered before the resize, because the resize triggers the paint that is inspected.
    w.AddListener(&p);
    SetWindowPos(w.m_hWnd, nullptr, 50, 60, 20, 10, SWP_NOZORDER | SWP_NOACTIVATE);
    // Only the first pair is compared, so further repaints from the same call do no harm.
    EXPECT_EQ(p.order.substr(0, 2), "pd");
    EXPECT_EQ(WindowPixel(w.m_hWnd, 10, 8), RGB(255, 0, 0));
    // Converted, the key is fully transparent (premultiplied black);
    // otherwise the listener's pixels go as they are.
    EXPECT_EQ(WindowPixel(w.m_hWnd, 3, 3), painted ? RGB(0, 0, 0) : RGB(255, 0, 255));
    RECT r{};
    GetWindowRect(w.m_hWnd, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    if (painted) {
      EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(w.m_hWnd,
                                                       sonvera::testing::ScreenshotPath("skin-per-pixel-window.png")));
    }
    // The listener is declared after the window and so is destroyed first; it must be taken off
    // before the scope ends.
    w.RemoveListener(&p);
  }
}

TEST(SkinAlphaWindows, PerPixelWindowRepaintsWhenMovedButNotWhenHidden) {
  COV_PerPixelAlphaWindow w(nullptr);
  Painter p;
  w.AddListener(&p);
  SetWindowPos(w.m_hWnd, nullptr, 0, 0, 16, 16, SWP_NOZORDER | SWP_NOACTIVATE);
  const size_t afterSize = p.order.size();
  ASSERT_GT(afterSize, 0u);
  // A pure move: SWP_NOSIZE makes the two zero extents ignored, so the repaint cannot come from a
  // change of size.
  SetWindowPos(w.m_hWnd, nullptr, 30, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const size_t afterMove = p.order.size();
  EXPECT_GT(afterMove, afterSize);
  // Hiding changes the window's position state too, yet it must not add a paint.
  ShowWindow(w.m_hWnd, SW_HIDE);
  EXPECT_EQ(p.order.size(), afterMove);
  w.RemoveListener(&p);
}

}  // namespace
