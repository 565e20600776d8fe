/*
 * Runs the skinned up-down control between a recording parent and an edit buddy, with the mouse
 * simulated in screen coordinates. A press reaches the native control, which asks the parent by
 * UDN_DELTAPOS and, unless refused, changes the buddy and sends WM_VSCROLL; the owner-drawn layer
 * meanwhile tracks hover and press for each half, chooses the bitmap and tells its listener which
 * half was released. Make applies a template from Record and then joins buddy, range, position and
 * listener, while tests with other needs call ApplyTemplate themselves. Highlights follow the
 * mouse on a timer, so checks after a move between halves or off the control pump until the state
 * has changed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../../drawing/tests/BitmapTestUtil.h"
#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Controls.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/commctrl/UpDown.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/SpinButton.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/StringAndIntTable.h"

namespace {

using skintest::PumpAll;
using skintest::PumpUntil;
using skintest::PumpFor;
using skintest::TemplateFolder;

namespace hl = sonvera::win32::user::headless;

using sonvera::gdi::testing::ClientPixel;

// What the parent hears from the up-down control, in order.
struct Heard {
  // Both kinds share one list, because their order relative to each other is what the tests check.
  enum Kind { Delta, Scroll } kind;
  int a;  // delta: iPos; scroll: the scroll code
  int b;  // delta: iDelta; scroll: the position
};

class RecordingParent : public CWnd {
 public:
  std::vector<Heard> heard;
  int refuseDeltas = 0;  // answers TRUE (cancel) to this many UDN_DELTAPOS

 protected:
  // Sees the messages before the message map does. UDN_DELTAPOS is answered here for good, while
  // WM_VSCROLL is only noted and then handled as usual.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_NOTIFY) {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      if (h->code == static_cast<UINT>(UDN_DELTAPOS)) {
        // NMUPDOWN begins with an NMHDR, so the same pointer can be read as the larger structure
        // once the code has shown which one it is.
        auto* ud = reinterpret_cast<NMUPDOWN*>(lParam);
        // iPos is the position before the step; the new one would be iPos + iDelta.
        heard.push_back(Heard{Heard::Delta, ud->iPos, ud->iDelta});
        if (refuseDeltas > 0) {
          --refuseDeltas;
          return TRUE;
        }
        return FALSE;
      }
    }
    if (message == WM_VSCROLL)
      heard.push_back(Heard{Heard::Scroll, LOWORD(wParam), static_cast<short>(HIWORD(wParam))});
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class ReleaseListener : public COV_SpinButtonListener {
 public:
  // 1 is the upper half and 2 the lower.
  std::vector<int> released;
  std::vector<UINT> ids;
  void OnButtonReleased(COV_Sender& s, int button) override {
    released.push_back(button);
    ids.push_back(s.GetId());
  }
};

// The parent is a popup without border or caption, so its client origin is its window position.
// Press and Release rely on that when they add these offsets.
constexpr int kOrgX = 100, kOrgY = 100;  // the parent's client origin on the screen
constexpr int kSpinId = 710, kBuddyId = 711;
// The spin spans x 80 to 96 and y 20 to 42 in the parent, directly right of the buddy, and each
// half is 11 pixels high.
constexpr int kX = 80, kY = 20, kW = 16, kH = 22;

// Solid state colours of the test bitmaps, by state index.
const COLORREF kColors[6] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200),
                             RGB(210, 210, 0), RGB(0, 190, 190), RGB(120, 60, 30)};

class SkinSpinButton : public ::testing::Test {
 protected:
  void SetUp() override {
    COVStringAndIntTable::SetInstance(&table);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, kOrgX, kOrgY, 300, 200,
                                nullptr, nullptr));
    ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE | ES_LEFT, CRect(10, kY, kX, kY + kH), &parent, kBuddyId));
    // Each picture has exactly the size of one half, and its single colour tells from any pixel
    // which state was painted.
    for (int i = 0; i < 6; ++i) skintest::Make24(dibs[i], kW, 11, [&](int, int) { return kColors[i]; });
  }
  void TearDown() override {
    // A failed assertion can leave a test with the button still down. Releasing it far outside
    // keeps that press from reaching the next test.
    hl::MouseButton(VK_LBUTTON, false, 1000, 1000);
    hl::MouseMove(1000, 1000);
    PumpAll();
    // The windows go while the members they use are still alive, the spin before the parent that
    // holds it.
    if (spin.GetSafeHwnd()) spin.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    // The table is a member of the fixture and dies with it, so the global pointer must not
    // outlast this call.
    COVStringAndIntTable::SetInstance(nullptr);
  }

  // The bitmap pointers are filled in either way; withDibs only decides whether the option bit
  // asks for them to be applied.
  COVSpinButtonTemplate Record(unsigned flags, bool withDibs) {
    COVSpinButtonTemplate r;
    r.options = OVSP_OPT_CREATE | OVSP_OPT_MOVEWINDOW | OVSP_OPT_INIT | (withDibs ? OVSP_OPT_SETDIBS : 0u);
    r.flags = flags;
    // State indices are even for the upper half and odd for the lower: 0 and 1 normal, 2 and 3
    // pressed, 4 and 5 under the mouse. kColors and the index given to SetBitmap follow the same
    // order.
    r.defaultUp = &dibs[0], r.defaultDown = &dibs[1], r.pressedUp = &dibs[2];
    r.pressedDown = &dibs[3], r.hiliteUp = &dibs[4], r.hiliteDown = &dibs[5];
    for (int s = 0; s < 3; ++s) r.placementUp[s] = r.placementDown[s] = RECT{0, 0, kW, 11};
    return r;
  }
  // UDS_SETBUDDYINT lets the native control write its position into the buddy as text, which is
  // what BuddyText reads. An assertion that fails in here leaves only this helper, not the calling
  // test.
  void Make(unsigned flags, DWORD style = UDS_SETBUDDYINT, RECT rect = RECT{kX, kY, kX + kW, kY + kH}) {
    const COVSpinButtonTemplate r = Record(flags, true);
    ASSERT_TRUE(spin.ApplyTemplate(&parent, kSpinId, &r, WS_CHILD | WS_VISIBLE | style, &rect));
    spin.SetBuddy(&buddy);
    // An up-down control starts with a reversed range, in which the upper arrow counts down.
    // Setting 0 to 100 makes up mean +1.
    spin.SetRange32(0, 100);
    // Starting at 5 leaves room in both directions, and the first step up gives the 6 that several
    // tests expect.
    spin.SetPos32(5);
    spin.COV_SpinButtonListenerAccu::AddListener(&listener, 0);
    PumpAll();
  }
  // Takes parent client coordinates. Press(85, 23) becomes (185, 123) on the screen, which is (5,
  // 3) in the spin and so in its upper half. The move comes first, as with a real mouse, so the
  // half is already under the pointer when the button goes down.
  void Press(int x, int y) {
    hl::MouseMove(kOrgX + x, kOrgY + y);
    hl::MouseButton(VK_LBUTTON, true, kOrgX + x, kOrgY + y);
    PumpAll();
  }
  // The point may lie off the control; the release then reaches it through the mouse capture taken
  // at the press.
  void Release(int x, int y) {
    hl::MouseMove(kOrgX + x, kOrgY + y);
    hl::MouseButton(VK_LBUTTON, false, kOrgX + x, kOrgY + y);
    PumpAll();
  }
  std::wstring BuddyText() {
    CString t;
    buddy.GetWindowText(t);
    return std::wstring(static_cast<const wchar_t*>(t));
  }
  COLORREF SpinPixel(int x, int y) {
    // Carries out a pending repaint first, otherwise the pixel could still show the previous
    // state.
    spin.UpdateWindow();
    return ClientPixel(spin.m_hWnd, x, y);
  }

  COVStringAndIntTable table;
  RecordingParent parent;
  CEdit buddy;
  COV_SpinButtonCtrl spin;
  ReleaseListener listener;
  COV_DIB dibs[6];
};

// The split is half the height rounded down, and the odd row goes to the lower half: 21 gives 10
// and 11. At height 1 the upper half is empty and the lower one has the single row.
TEST_F(SkinSpinButton, HalvesSplitTheClientHeight) {
  struct Case {
    int w, h, upBottom;
  } cases[] = {{16, 21, 10}, {16, 22, 11}, {20, 9, 4}, {12, 1, 0}};
  for (const Case& c : cases) {
    COV_SpinButtonCtrl s;
    COVSpinButtonTemplate r = Record(OVSP_FLAG_OWNERDRAWN, false);
    const RECT rect{5, 5, 5 + c.w, 5 + c.h};
    ASSERT_TRUE(s.ApplyTemplate(&parent, 720, &r, WS_CHILD | WS_VISIBLE, &rect));
    EXPECT_EQ(s.GetUpRect().top, 0) << c.h;
    EXPECT_EQ(s.GetUpRect().bottom, c.upBottom) << c.h;
    EXPECT_EQ(s.GetDownRect().top, c.upBottom) << c.h;
    EXPECT_EQ(s.GetDownRect().bottom, c.h) << c.h;
    EXPECT_EQ(s.GetDownRect().right, c.w) << c.h;
    EXPECT_EQ(s.GetSize().cx, c.w);
    EXPECT_EQ(s.GetPosition().x, 5);
    s.DestroyWindow();
  }
}

TEST_F(SkinSpinButton, ApplyTemplateRefusesMissingPartsAndFailedSubclass) {
  COVSpinButtonTemplate r = Record(0, false);
  // A null parent or a null record is refused before any window is made.
  EXPECT_FALSE(spin.ApplyTemplate(nullptr, kSpinId, &r));
  EXPECT_FALSE(spin.ApplyTemplate(&parent, kSpinId, nullptr));
  r.options = OVSP_OPT_SUBCLASS | OVSP_OPT_INIT;
  EXPECT_FALSE(spin.ApplyTemplate(&parent, 4242, &r));  // no such dialog item
  EXPECT_EQ(spin.GetSafeHwnd(), nullptr);
  EXPECT_EQ(spin.GetSpinFlags(), 0u);  // nothing after the failed step ran
  // Subclassing an existing up-down item works and the later steps run.
  CSpinButtonCtrl native;
  ASSERT_TRUE(native.Create(WS_CHILD | WS_VISIBLE, CRect(200, 10, 216, 32), &parent, 730));
  // Detaches the MFC object but leaves the window alive as dialog item 730. The spin can then take
  // it over, which it could not while another object was attached to the handle.
  HWND item = native.UnsubclassWindow();
  r.flags = OVSP_FLAG_OWNERDRAWN;
  ASSERT_TRUE(spin.ApplyTemplate(&parent, 730, &r));
  // The same handle shows that the existing window was taken over and no new one was created.
  EXPECT_EQ(spin.GetSafeHwnd(), item);
  EXPECT_EQ(spin.GetSpinFlags(), static_cast<unsigned>(OVSP_FLAG_OWNERDRAWN));
}

TEST_F(SkinSpinButton, SetBitmapChecksTheSourceRectangle) {
  Make(OVSP_FLAG_OWNERDRAWN);
  COV_DIB narrow;
  skintest::Make24(narrow, 16, 40, [](int, int) { return RGB(1, 2, 3); });
  // Kept for comparison: a refused call must leave both the rectangle and the picture as they
  // were, not just return FALSE.
  const RECT before = spin.GetSourceRect(3);
  // 20 columns are asked of a picture 16 wide.
  const RECT tooWide{0, 0, 20, 40};
  EXPECT_FALSE(spin.SetBitmap(3, &narrow, &tooWide, nullptr));
  EXPECT_TRUE(EqualRect(&spin.GetSourceRect(3), &before));
  EXPECT_EQ(spin.GetStateBitmap(3)->GetPixel(POINT{2, 2}), kColors[3]);  // the old picture stays
  const RECT negative{-1, 0, 10, 10};
  EXPECT_FALSE(spin.SetBitmap(1, &narrow, &negative, nullptr));
  // The rectangle is too wide here as well, so the TRUE shows that an index outside 0 to 5 is
  // sorted out before the rectangle is checked.
  EXPECT_TRUE(spin.SetBitmap(9, &narrow, &tooWide, nullptr));  // beyond the last index: nothing
  const RECT fits{0, 0, 16, 40};
  EXPECT_TRUE(spin.SetBitmap(3, nullptr, &fits, nullptr));  // no bitmap: only the rectangle
  EXPECT_TRUE(EqualRect(&spin.GetSourceRect(3), &fits));
  ASSERT_TRUE(spin.SetBitmap(3, &narrow, &fits, nullptr));
  // Resampled to the down half (16 x 11).
  ASSERT_NE(spin.GetStateBitmap(3), nullptr);
  EXPECT_EQ(spin.GetStateBitmap(3)->GetWidth(), kW);
  EXPECT_EQ(spin.GetStateBitmap(3)->GetHeight(), 11);
  // The source has one colour throughout, so scaling 40 rows down to 11 cannot change it and an
  // exact comparison is possible.
  EXPECT_EQ(spin.GetStateBitmap(3)->GetPixel(POINT{5, 5}), RGB(1, 2, 3));
  // Before the control has a size there is no half to build a picture for.
  COV_SpinButtonCtrl unsized;
  const RECT cell{0, 0, kW, 11};
  EXPECT_FALSE(unsized.SetBitmap(0, &dibs[0], &cell, nullptr));
  EXPECT_EQ(unsized.GetStateBitmap(0), nullptr);
  const POINT p{1, 1};
  // 0 means neither half, which is the answer for every point while both halves are empty.
  EXPECT_EQ(unsized.HitTest(&p), 0);
}

// A click on each half steps the buddy; the parent hears UDN_DELTAPOS,
// then WM_VSCROLL SB_THUMBPOSITION with the new position, then
// SB_ENDSCROLL at the release; the listener hears the half released.
TEST_F(SkinSpinButton, ClicksStepTheBuddyWithNotificationsInOrder) {
  Make(OVSP_FLAG_OWNERDRAWN);
  struct Case {
    int y, button, delta, pos;
  } cases[] = {{3, 1, 1, 6}, {3, 1, 1, 7}, {kH - 3, 2, -1, 6}};
  // Each row starts where the last one ended: 5 to 6, 6 to 7, then back to 6.
  for (const Case& c : cases) {
    parent.heard.clear();
    listener.released.clear();
    Press(kX + 5, kY + c.y);
    Release(kX + 5, kY + c.y);
    // Exactly three messages for one click; a press held long enough to repeat would add further
    // pairs.
    ASSERT_EQ(parent.heard.size(), 3u) << c.pos;
    EXPECT_EQ(parent.heard[0].kind, Heard::Delta);
    // For the last row 6 - (-1) = 7, the position before the step down.
    EXPECT_EQ(parent.heard[0].a, c.pos - c.delta);
    EXPECT_EQ(parent.heard[0].b, c.delta);
    EXPECT_EQ(parent.heard[1].kind, Heard::Scroll);
    EXPECT_EQ(parent.heard[1].a, SB_THUMBPOSITION);
    EXPECT_EQ(parent.heard[1].b, c.pos);
    EXPECT_EQ(parent.heard[2].kind, Heard::Scroll);
    EXPECT_EQ(parent.heard[2].a, SB_ENDSCROLL);
    EXPECT_EQ(BuddyText(), std::to_wstring(c.pos));
    EXPECT_EQ(listener.released, std::vector<int>{c.button});
    // The identifiers are not cleared between rows, so the expected list takes its length from the
    // recorded one.
    EXPECT_EQ(listener.ids, std::vector<UINT>(listener.ids.size(), kSpinId));
    // Only the pressed bits are masked out, because the pointer still rests on the control and a
    // highlight bit may be set.
    EXPECT_EQ(spin.GetButtonState() & (OVSP_STATE_UP_PRESSED | OVSP_STATE_DOWN_PRESSED), 0u);
  }
  // A refused step leaves the buddy alone.
  parent.heard.clear();
  // Refuses one step only. The counter drops back to 0 with it, and later steps would be allowed
  // again.
  parent.refuseDeltas = 1;
  Press(kX + 5, kY + 3);
  Release(kX + 5, kY + 3);
  EXPECT_EQ(BuddyText(), L"6");
  ASSERT_FALSE(parent.heard.empty());
  EXPECT_EQ(parent.heard[0].kind, Heard::Delta);
  // An SB_ENDSCROLL from the release may still be there; what must not appear is a new position.
  for (const Heard& h : parent.heard) EXPECT_FALSE(h.kind == Heard::Scroll && h.a == SB_THUMBPOSITION);
}

// Held down, the native control repeats through its window timer: every
// step is one UDN_DELTAPOS followed by its WM_VSCROLL, positions rising by
// one, and no step comes after the release's SB_ENDSCROLL.
TEST_F(SkinSpinButton, HeldButtonAutoRepeatsInOrder) {
  Make(OVSP_FLAG_OWNERDRAWN);
  Press(kX + 5, kY + 3);
  EXPECT_NE(spin.GetButtonState() & OVSP_STATE_UP_PRESSED, 0u);
  // Eight messages are four steps, 5 to 9. The generous limit covers the native control's pause
  // before it begins to repeat.
  ASSERT_TRUE(PumpUntil([&] { return parent.heard.size() >= 8; }, 8000)) << parent.heard.size();
  Release(kX + 5, kY + 3);
  // Release has already pumped, so its SB_ENDSCROLL is counted here. A repeat timer still running
  // would make the list grow in the wait that follows.
  const size_t atRelease = parent.heard.size();
  PumpFor(300);
  EXPECT_EQ(parent.heard.size(), atRelease);  // the repeat stopped
  ASSERT_GE(parent.heard.size(), 9u);
  int expected = 6;
  // Walks in pairs and stops before an unpaired last entry. With nine messages i takes 0, 2, 4 and
  // 6, and entry 8 is left for the SB_ENDSCROLL check below.
  for (size_t i = 0; i + 1 < parent.heard.size(); i += 2) {
    const Heard& d = parent.heard[i];
    const Heard& s = parent.heard[i + 1];
    ASSERT_EQ(d.kind, Heard::Delta) << i;
    // Old position plus step is the new position, 5 + 1 = 6 for the first pair, and the scroll
    // message of the pair must name the same number.
    EXPECT_EQ(d.a + d.b, expected) << i;
    ASSERT_EQ(s.kind, Heard::Scroll) << i;
    EXPECT_EQ(s.a, SB_THUMBPOSITION) << i;
    EXPECT_EQ(s.b, expected) << i;
    ++expected;
  }
  EXPECT_EQ(parent.heard.back().kind, Heard::Scroll);
  EXPECT_EQ(parent.heard.back().a, SB_ENDSCROLL);
  // The loop leaves expected one past the last step: after 6, 7, 8 and 9 it is 10 and the buddy
  // shows 9.
  EXPECT_EQ(BuddyText(), std::to_wstring(expected - 1));
  // However many steps were made, the listener hears of one release.
  EXPECT_EQ(listener.released, std::vector<int>{1});
}

TEST_F(SkinSpinButton, ReleaseOutsideStillReportsTheHalf) {
  Make(OVSP_FLAG_OWNERDRAWN);
  Press(kX + 5, kY + kH - 3);
  // The capture is what brings the release to the spin although the pointer is elsewhere by then.
  EXPECT_EQ(::GetCapture(), spin.m_hWnd);
  Release(kX + 120, kY + 90);
  // The half reported is the one that was pressed, not one found from the release point, which
  // lies in neither.
  EXPECT_EQ(listener.released, std::vector<int>{2});
  // The capture must be given back, or later mouse input would keep going to the spin.
  EXPECT_EQ(::GetCapture(), nullptr);
}

// Owner-drawn pixels: each half shows the bitmap of its state.
TEST_F(SkinSpinButton, HalvesPaintTheirStateBitmaps) {
  Make(OVSP_FLAG_OWNERDRAWN);
  struct Probe {
    const char* what;
    std::function<void()> act;
    COLORREF up, down;
  } steps[] = {
      {"normal", [] {}, kColors[0], kColors[1]},
      {"up hover", [&] { hl::MouseMove(kOrgX + kX + 5, kOrgY + kY + 3); PumpAll(); }, kColors[4], kColors[1]},
      {"up pressed", [&] { hl::MouseButton(VK_LBUTTON, true, kOrgX + kX + 5, kOrgY + kY + 3); PumpAll(); },
       kColors[2], kColors[1]},
      {"released, hovering", [&] { hl::MouseButton(VK_LBUTTON, false, kOrgX + kX + 5, kOrgY + kY + 3); PumpAll(); },
       kColors[4], kColors[1]},
  };
  // The steps build on each other, since pointer and button stay as the previous step left them.
  // Rows 10 and 11 are probed as the last of the upper half and the first of the lower, so a split
  // that is off by one row shows up.
  for (const Probe& p : steps) {
    p.act();
    EXPECT_EQ(SpinPixel(3, 3), p.up) << p.what;
    EXPECT_EQ(SpinPixel(kW - 2, 10), p.up) << p.what;
    EXPECT_EQ(SpinPixel(3, 11), p.down) << p.what;
    EXPECT_EQ(SpinPixel(kW - 2, kH - 1), p.down) << p.what;
  }
  // The highlight follows the mouse at the hover timer's next tick.
  ASSERT_EQ(spin.GetHoverTimer(), COV_SpinButtonCtrl::kHoverTimer);
  hl::MouseMove(kOrgX + kX + 5, kOrgY + kY + kH - 3);
  ASSERT_TRUE(PumpUntil([&] { return (spin.GetButtonState() & OVSP_STATE_DOWN_HILITE) != 0; }));
  // The highlight has to move across: both halves lit at once would be wrong even with the lower
  // one correct.
  EXPECT_EQ(spin.GetButtonState() & OVSP_STATE_UP_HILITE, 0u);
  EXPECT_EQ(SpinPixel(3, 3), kColors[0]);
  EXPECT_EQ(SpinPixel(3, 15), kColors[5]);
  // Leaving clears it and stops the timer.
  hl::MouseMove(kOrgX + 250, kOrgY + 150);
  ASSERT_TRUE(PumpUntil([&] { return spin.GetHoverTimer() == 0; }));
  EXPECT_EQ(spin.GetButtonState(), 0u);
  EXPECT_EQ(SpinPixel(3, 15), kColors[1]);
}

TEST_F(SkinSpinButton, WithoutOwnerDrawnFlagPaintsNatively) {
  // The template still carries the six bitmaps, so the flag alone decides that they are not
  // painted.
  Make(OVSP_FLAG_NONE);
  Press(kX + 5, kY + 3);
  EXPECT_EQ(spin.GetButtonState(), 0u);  // no own state tracking
  Release(kX + 5, kY + 3);
  EXPECT_TRUE(listener.released.empty());
  EXPECT_EQ(BuddyText(), L"6");  // the native control still counts
  EXPECT_NE(SpinPixel(3, 3), kColors[0]);
}

TEST_F(SkinSpinButton, NoOverlapClipsTheBuddyAtTheSpin) {
  // The buddy reaches 10 pixels under the spin; the spin sits right of it.
  buddy.MoveWindow(10, kY, kX - 10 + 10, kH);
  // Without the init step the overlap stays as it is, so it can be measured before Init is called
  // by hand.
  COVSpinButtonTemplate r = Record(OVSP_FLAG_OWNERDRAWN | OVSP_FLAG_NOOVERLAP, false);
  r.options = OVSP_OPT_CREATE | OVSP_OPT_MOVEWINDOW;
  const RECT rect{kX, kY, kX + kW, kY + kH};
  ASSERT_TRUE(spin.ApplyTemplate(&parent, kSpinId, &r, WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT, &rect));
  // With UDS_ALIGNRIGHT, joining the buddy may move or resize either window. Both rectangles are
  // therefore read only afterwards.
  spin.SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy.m_hWnd), 0);
  RECT b{}, s{};
  ::GetWindowRect(buddy.m_hWnd, &b);
  ::GetWindowRect(spin.m_hWnd, &s);
  ASSERT_GT(b.right, s.left);  // overlapping before Init
  spin.Init(OVSP_FLAG_OWNERDRAWN | OVSP_FLAG_NOOVERLAP, nullptr);
  HRGN probe = ::CreateRectRgn(0, 0, 0, 0);
  // GetWindowRgn copies into a region that must already exist, and returns ERROR when the window
  // has none. Any other result shows that Init has set one.
  ASSERT_NE(::GetWindowRgn(buddy.m_hWnd, probe), ERROR);
  RECT box{};
  ::GetRgnBox(probe, &box);
  ::DeleteObject(probe);
  EXPECT_EQ(box.left, 0);
  EXPECT_EQ(box.top, 0);
  // A window region is measured from the window's own corner, so the spin's left edge is taken
  // relative to the buddy's. The buddy keeps its size and is only clipped; its full height stays
  // visible.
  EXPECT_EQ(box.right, s.left - b.left);
  EXPECT_EQ(box.bottom, b.bottom - b.top);
}

TEST_F(SkinSpinButton, CorrectionGrowsTheWindow) {
  COVSpinButtonTemplate r = Record(OVSP_FLAG_OWNERDRAWN, false);
  // The four values push the edges outwards: left 80 - 1 = 79, top 20 - 2 = 18, width 16 + 1 + 3 =
  // 20, height 22 + 2 + 4 = 28. The halves are then split from the enlarged height.
  r.correction = RECT{1, 2, 3, 4};
  const RECT rect{kX, kY, kX + kW, kY + kH};
  ASSERT_TRUE(spin.ApplyTemplate(&parent, kSpinId, &r, WS_CHILD | WS_VISIBLE, &rect));
  EXPECT_EQ(spin.GetPosition().x, kX - 1);
  EXPECT_EQ(spin.GetPosition().y, kY - 2);
  EXPECT_EQ(spin.GetSize().cx, kW + 4);
  EXPECT_EQ(spin.GetSize().cy, kH + 6);
  EXPECT_EQ(spin.GetDownRect().bottom, kH + 6);
}

// The default skin's template: the halves are the first cells of the
// generated strips.
TEST_F(SkinSpinButton, DefaultSkinTemplatePaintsTheStripCells) {
  const std::string dir = sonvera::win32::HostProgramDir() + "/Skins/Default/OVGUI/Templates/";
  COVTemplateFilePtr file;
  ASSERT_TRUE(GetTemplateFileCache(&file, TemplateFolder().c_str(), L"SpinButton.ini", true, {}));
  const auto* cached = file->FindRecord<COVSpinButtonTemplate>(L"DefaultSpinButton");
  ASSERT_NE(cached, nullptr);
  ASSERT_NE(cached->defaultUp, nullptr);
  ASSERT_NE(cached->defaultDown, nullptr);
  COV_DIB up, down;
  // The pictures are read again straight from the bitmap files, so the painted pixels are compared
  // with a source that did not pass through the template.
  ASSERT_TRUE(up.LoadBMP(skintest::Mapped(dir + "Bitmaps/SpinUp.bmp").c_str()));
  ASSERT_TRUE(down.LoadBMP(skintest::Mapped(dir + "Bitmaps/SpinDown.bmp").c_str()));
  COVSpinButtonTemplate r = *cached;
  EXPECT_EQ(r.flags, static_cast<unsigned>(OVSP_FLAG_OWNERDRAWN));
  const RECT rect{kX, kY, kX + 16, kY + 22};
  ASSERT_TRUE(spin.ApplyTemplate(&parent, kSpinId, &r, WS_CHILD | WS_VISIBLE, &rect));
  PumpAll();
  const POINT probes[] = {{1, 1}, {8, 4}, {7, 5}, {14, 9}};
  for (POINT p : probes) {
    // The first cell begins at the strip's left edge, so a point in the half is the same point in
    // the picture. The lower half only adds its 11 rows of offset.
    EXPECT_EQ(SpinPixel(p.x, p.y), up.GetPixel(p)) << p.x << "," << p.y;
    EXPECT_EQ(SpinPixel(p.x, 11 + p.y), down.GetPixel(p)) << p.x << "," << p.y;
  }
  // The test gives up its own handle before unused files are released; in the other order this
  // file would still be held.
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
}

// The default skin's pressed and mouse-over halves are pictures of their
// own: under the mouse and under a press each half shows its state's file,
// which looks different from the normal half, and the other half stays
// normal.
TEST_F(SkinSpinButton, DefaultSkinPressedAndHoverHalvesHaveTheirOwnLook) {
  const std::string dir = sonvera::win32::HostProgramDir() + "/Skins/Default/OVGUI/Templates/Bitmaps/";
  COVTemplateFilePtr file;
  ASSERT_TRUE(GetTemplateFileCache(&file, TemplateFolder().c_str(), L"SpinButton.ini", true, {}));
  const auto* cached = file->FindRecord<COVSpinButtonTemplate>(L"DefaultSpinButton");
  ASSERT_NE(cached, nullptr);
  COVSpinButtonTemplate r = *cached;
  const RECT rect{kX, kY, kX + 16, kY + 22};
  ASSERT_TRUE(spin.ApplyTemplate(&parent, kSpinId, &r, WS_CHILD | WS_VISIBLE, &rect));
  PumpAll();
  // The strips hold three cells, the state pictures one.
  auto load = [&](const char* name, COV_DIB& dib, int cells) {
    // An assertion that fails in a lambda leaves only the lambda, so the callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    ASSERT_TRUE(dib.LoadBMP(skintest::Mapped(dir + name).c_str())) << name;
    ASSERT_EQ(dib.GetWidth(), 16 * cells) << name;
    ASSERT_EQ(dib.GetHeight(), 11) << name;
    ASSERT_EQ(dib.GetBitCount(), 24) << name;
  };
  COV_DIB normalUp, normalDown;
  ASSERT_NO_FATAL_FAILURE(load("SpinUp.bmp", normalUp, 3));
  ASSERT_NO_FATAL_FAILURE(load("SpinDown.bmp", normalDown, 3));
  // The half's 16 x 11 pixels as painted, and how many of them differ
  // from `picture`'s first cell.
  auto mismatches = [&](bool upper, const COV_DIB& picture) {
    // Counts over all 176 pixels of the half, so 0 means an exact match and any other number shows
    // how far off the painting is.
    int wrong = 0;
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 16; ++x)
        if (SpinPixel(x, (upper ? 0 : 11) + y) != picture.GetPixel(POINT{x, y})) ++wrong;
    return wrong;
  };
  struct Case {
    const char* picture;
    bool upper, press;
  } cases[] = {{"SpinUpHover.bmp", true, false},
               {"SpinDownHover.bmp", false, false},
               {"SpinUpPressed.bmp", true, true},
               {"SpinDownPressed.bmp", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    COV_DIB state;
    ASSERT_NO_FATAL_FAILURE(load(c.picture, state, 1));
    // The state picture is not the normal one: most of the face differs.
    const COV_DIB& normal = c.upper ? normalUp : normalDown;
    int differing = 0;
    for (int y = 0; y < 11; ++y)
      for (int x = 0; x < 16; ++x)
        if (state.GetPixel(POINT{x, y}) != normal.GetPixel(POINT{x, y})) ++differing;
    // More than 88 of the 176 pixels must differ. Otherwise a control that went on painting the
    // normal picture could come close to passing.
    EXPECT_GT(differing, 16 * 11 / 2);
    // Each round depends on the previous one having left both halves normal.
    EXPECT_EQ(mismatches(c.upper, normal), 0) << "normal before the mouse comes";
    // Row 3 lies in the upper half and row 19 in the lower, both well away from the split at 11.
    const int y = kY + (c.upper ? 3 : 22 - 3);
    hl::MouseMove(kOrgX + kX + 5, kOrgY + y);
    PumpAll();
    // The pointer is already over the half, so with the button down the pressed picture has to win
    // over the hover one.
    if (c.press) {
      hl::MouseButton(VK_LBUTTON, true, kOrgX + kX + 5, kOrgY + y);
      PumpAll();
    }
    EXPECT_EQ(mismatches(c.upper, state), 0);
    EXPECT_EQ(mismatches(!c.upper, c.upper ? normalDown : normalUp), 0) << "the other half stays normal";
    if (c.press) {
      hl::MouseButton(VK_LBUTTON, false, kOrgX + kX + 5, kOrgY + y);
      PumpAll();
    }
    // Away from the control both halves are normal again.
    hl::MouseMove(kOrgX + 250, kOrgY + 150);
    // The highlight goes at a tick of the hover timer, not at the move itself, and the stopped
    // timer is the sign that this has happened.
    ASSERT_TRUE(PumpUntil([&] { return spin.GetHoverTimer() == 0; }));
    EXPECT_EQ(mismatches(true, normalUp), 0);
    EXPECT_EQ(mismatches(false, normalDown), 0);
  }
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
}

TEST_F(SkinSpinButton, DesignerMakesTheClass) {
  ASSERT_TRUE(COV_SpinButtonCtrl::RegisterWithDesigner());
  CWnd* made = CreateDesignerControl(L"COV_SpinButtonCtrl");
  ASSERT_NE(made, nullptr);
  // The factory returns a plain CWnd pointer; the cast proves that the registered name produced
  // this very class.
  auto* s = dynamic_cast<COV_SpinButtonCtrl*>(made);
  ASSERT_NE(s, nullptr);
  COVSpinButtonTemplate r = Record(OVSP_FLAG_OWNERDRAWN, true);
  // The record asks only for init and bitmaps. Creating and placing come from info, which also
  // names the bits that stand for these steps in this control's options.
  r.options = OVSP_OPT_INIT | OVSP_OPT_SETDIBS;
  COVDesignerApplyInfo info;
  info.options = OVSP_OPT_CREATE | OVSP_OPT_MOVEWINDOW;
  info.createBit = OVSP_OPT_CREATE;
  info.moveBit = OVSP_OPT_MOVEWINDOW;
  info.subclassBit = OVSP_OPT_SUBCLASS;
  info.position = RECT{30, 40, 46, 62};
  info.style = WS_CHILD | WS_VISIBLE;
  ASSERT_TRUE(s->ApplyDesignerTemplate(&parent, 740, &r, info));
  EXPECT_EQ(s->GetPosition().x, 30);
  EXPECT_EQ(s->GetDlgCtrlID(), 740);
  // A bitmap for state 0 shows that the record's own steps ran along with those requested by info.
  EXPECT_NE(s->GetStateBitmap(0), nullptr);
  s->DestroyWindow();
  // The object made by the factory belongs to the caller. Its window is destroyed first, while the
  // object can still handle the closing messages.
  delete made;
  // Takes the class out of the registry again so that the registration does not outlast the test;
  // TRUE confirms that it was stored under this name.
  EXPECT_TRUE(UnregisterControlFactory(L"COV_SpinButtonCtrl"));
}

}  // namespace
