/*
 * Exercises the skinned scroll bar, a hidden native bar whose visible work is done by arrow
 * buttons, a fader and optional static caps. The native bar holds the range, page and position,
 * the fader mirrors them, and user input on the parts travels back to the native position, the
 * parent's messages and the listener. The fixture's Make builds a bar with known numbers, then
 * tests feed it scroll calls or headless mouse input and compare these places with each other.
 * Table tests rebuild the whole fixture for each row, and the pixel tests read the rendered fader
 * and the shown buttons.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"
#include "skin/controls/ScrollBar.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"

namespace {

using skintest::PumpAll;
using skintest::TemplateFolder;

namespace hl = sonvera::win32::user::headless;

using skintest::Msg;
using RecordingParent = skintest::RecordingParent<WM_HSCROLL, WM_VSCROLL>;

// Keeps what the bar reports to listeners, apart from the window messages sent to the parent.
// Positions are taken from nTrackPos.
class Listener : public COV_ScrollBarListener {
 public:
  std::vector<int> positions;
  std::vector<bool> buttons;
  void OnScrollPositionChanged(COV_Sender&, SCROLLINFO* si) override { positions.push_back(si->nTrackPos); }
  void OnScrollButton(COV_Sender&, SCROLLINFO*, bool less) override { buttons.push_back(less); }
};

constexpr int kBarId = 700;

class SkinScrollBar : public ::testing::Test {
 protected:
  void SetUp() override {
    COVStringAndIntTable::SetInstance(&table);
    ASSERT_TRUE(GetTemplateFileCache(&file, TemplateFolder().c_str(), L"ScrollBar.ini", true, {}));
    ASSERT_TRUE(file);
    const auto* bar = file->FindRecord<COVScrollBarTemplate>(L"DefaultScrollBarV");
    ASSERT_NE(bar, nullptr);
    // The record is copied so that a test can change it before Make, as the static cap test does,
    // and leave the cached one as it was.
    record = *bar;
    ASSERT_NE(record.buttonLess.ref.record, nullptr);
    ASSERT_NE(record.faderScroll.ref.record, nullptr);
    const auto* barH = file->FindRecord<COVScrollBarTemplate>(L"DefaultScrollBarH");
    ASSERT_NE(barH, nullptr);
    recordH = *barH;
    ASSERT_NE(recordH.buttonLess.ref.record, nullptr);
    ASSERT_NE(recordH.buttonMore.ref.record, nullptr);
    ASSERT_NE(recordH.faderScroll.ref.record, nullptr);
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 100, 100, 300, 300,
                                nullptr, nullptr));
  }
  // Lets go of the mouse first, so a test that stopped in the middle of a drag leaves no button
  // pressed for the next one. Tests also call this followed by SetUp inside a loop, so it has to
  // leave the same bar and parent objects ready to be created again.
  void TearDown() override {
    hl::MouseButton(VK_LBUTTON, false, 1000, 1000);
    hl::MouseMove(1000, 1000);
    PumpAll();
    bar.DestroyParts(0);
    if (bar.GetSafeHwnd()) bar.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
    file.reset();
    ReleaseUnusedTemplateFiles();
    ClearSharedIniReaders();
    COVStringAndIntTable::SetInstance(nullptr);
  }
  // A bar of 16 x 120 (vertical) or 120 x 16 at (10, 10) with range
  // 0..100, page 10.
  void Make(bool vertical, unsigned extraFlags) {
    // Works on a copy of the record whose flags are replaced, not extended, so a test sees just
    // the flags named here plus its own. The record's options stay and decide which parts are
    // made.
    COVScrollBarTemplate t = vertical ? record : recordH;
    t.flags = OVSB_FLAG_USEOVCONTROLS | extraFlags | (vertical ? OVSB_FLAG_VERTICAL : OVSB_FLAG_HORIZONTAL);
    const RECT r = vertical ? RECT{10, 10, 26, 130} : RECT{10, 10, 130, 26};
    ASSERT_TRUE(bar.CreateFromTemplate(&parent, kBarId, &t, WS_VISIBLE, r));
    ASSERT_NE(bar.GetFader(), nullptr);
    ASSERT_NE(bar.GetButton(true), nullptr);
    ASSERT_NE(bar.GetButton(false), nullptr);
    // The range includes both ends and the page takes up part of it, so the last reachable
    // position is 100 - 10 + 1 = 91. Many tests rely on this number.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 10, 0, 0};
    bar.SetScrollInfo(&si, TRUE);
    bar.COV_ScrollBarListenerAccu::AddListener(&listener, 0);
    PumpAll();
    // Creation and the first scroll state may have sent messages, so the log is emptied last and a
    // test sees only what it causes itself.
    parent.messages.clear();
  }
  RECT InParent(CWnd* w) {
    RECT r{};
    ::GetWindowRect(w->GetSafeHwnd(), &r);
    ::MapWindowPoints(nullptr, parent.m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  // Pumps between press and release so that the part handles the press before the button comes up.
  // The pointer stays at the clicked point, and TearDown moves it away.
  void ClickScreen(POINT p) {
    hl::MouseMove(p.x, p.y);
    hl::MouseButton(VK_LBUTTON, true, p.x, p.y);
    PumpAll();
    hl::MouseButton(VK_LBUTTON, false, p.x, p.y);
    PumpAll();
  }
  void Click(CWnd* w) {
    RECT r{};
    ::GetWindowRect(w->GetSafeHwnd(), &r);
    ClickScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  std::vector<Msg> BarMessages() const { return parent.From(bar.m_hWnd); }

  COVStringAndIntTable table;
  COVTemplateFilePtr file;
  COVScrollBarTemplate record;   // DefaultScrollBarV
  COVScrollBarTemplate recordH;  // DefaultScrollBarH
  RecordingParent parent;
  COV_ScrollBar bar;
  Listener listener;
};

TEST_F(SkinScrollBar, PlainBarKeepsNativeBehaviour) {
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, RECT{0, 0, 16, 100}, &parent, kBarId));
  EXPECT_FALSE(bar.IsSkinned());
  EXPECT_EQ(bar.GetPart(COV_ScrollBar::kFader, false), nullptr);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 50, 5, 7, 0};
  bar.SetScrollInfo(&si, TRUE);
  // SetScrollPos answers the position before the call, here the 7 from the scroll info.
  EXPECT_EQ(bar.SetScrollPos(20, FALSE), 7);
  EXPECT_EQ(bar.CScrollBar::GetScrollPos(), 20);
  EXPECT_TRUE(bar.IsVisible());
}

TEST_F(SkinScrollBar, SkinnedBarHidesNativeWindowAndLaysPartsOut) {
  Make(true, 0);
  EXPECT_FALSE(::IsWindowVisible(bar.m_hWnd));
  EXPECT_TRUE(bar.IsVisible());
  // The three parts fill the bar's length from 10 to 130 without a gap: the fader starts where the
  // first button ends and stops where the second begins.
  const RECT less = InParent(bar.GetButton(true)), more = InParent(bar.GetButton(false)),
             f = InParent(bar.GetFader());
  EXPECT_EQ(less.left, 10);
  EXPECT_EQ(less.top, 10);
  EXPECT_EQ(more.bottom, 130);
  EXPECT_EQ(f.top, less.bottom);
  EXPECT_EQ(f.bottom, more.top);
  EXPECT_EQ(f.left, 10);
  // ShowWindow with SW_SHOW shows the parts, never the native bar.
  bar.ShowWindow(SW_HIDE);
  EXPECT_FALSE(bar.IsVisible());
  EXPECT_FALSE(::IsWindowVisible(bar.GetFader()->m_hWnd));
  // ShowWindow answers whether the bar was visible before. SW_HIDE is 0, so this expects "was
  // hidden", judged by the parts and not by the native window, which stays hidden throughout.
  EXPECT_EQ(bar.ShowWindow(SW_SHOW), SW_HIDE);
  EXPECT_TRUE(bar.IsVisible());
  EXPECT_FALSE(::IsWindowVisible(bar.m_hWnd));
  // The full rectangle's thickness is the widest part's.
  RECT full{};
  bar.GetFullWindowRect(&full);
  EXPECT_EQ(full.right - full.left, less.right - less.left);
  EXPECT_EQ(full.bottom - full.top, 120);
  // Moving the bar moves its parts by the same distance.
  bar.MoveWindow(40, 20, 16, 120, FALSE);
  PumpAll();
  const RECT moved = InParent(bar.GetButton(true));
  EXPECT_EQ(moved.left, 40);
  EXPECT_EQ(moved.top, 20);
  EXPECT_EQ(bar.GetPosition().x, 40);
}

TEST_F(SkinScrollBar, FaderMirrorsScrollState) {
  struct Case {
    bool vertical;
    int nMin, nMax, nPage, nPos;
    // faderMax is nMax - page + 1, so 100 - 10 + 1 = 91 and 19 - 5 + 1 = 15. The mark is the
    // middle rounded down: (0 + 91) / 2 = 45 and (10 + 15) / 2 = 12. A vertical fader counts from
    // the bottom, so position 30 becomes 91 - 30 = 61, while a horizontal one keeps 30.
    int faderMax, mark, value;
    // The thumb's share is the page over the count of positions in the range: 10 of 101 is about
    // 9.9 percent, and 5 of the 10 positions from 10 to 19 is 50 percent.
    float percent;
  } cases[] = {
      {true, 0, 100, 10, 0, 91, 45, 91, 1000.0f / 101.0f},
      {true, 0, 100, 10, 30, 91, 45, 61, 1000.0f / 101.0f},
      {false, 0, 100, 10, 30, 91, 45, 30, 1000.0f / 101.0f},
      {false, 10, 19, 5, 12, 15, 12, 12, 50.0f},
      // The native bar cuts the page to the range; the thumb fills the track.
      {true, 0, 9, 20, 0, 0, 0, 0, 100.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vertical << " " << c.nMin << ".." << c.nMax << " p" << c.nPage);
    // Undoes the set-up made before the test body, or by the previous row, so that each row starts
    // with a new bar and an empty message log.
    TearDown();
    SetUp();
    Make(c.vertical, 0);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, c.nMin, c.nMax, static_cast<UINT>(c.nPage), c.nPos, 0};
    bar.SetScrollInfo(&si, TRUE);
    COV_Fader* f = bar.GetFader();
    EXPECT_EQ(f->GetMinimum(), c.nMin);
    EXPECT_EQ(f->GetMaximum(), c.faderMax);
    EXPECT_EQ(f->GetMarkValue(), c.mark);
    EXPECT_EQ(f->GetMappedValue(), c.value);
    EXPECT_NEAR(f->GetThumbSizePercent(), c.percent, 0.01);
    // A page of 20 on the range 0 to 9 is cut to the 10 positions there are, which also leaves 0
    // as the only position.
    EXPECT_EQ(f->GetPageSize(), std::min(c.nPage, c.nMax - c.nMin + 1));
    SCROLLINFO back{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    bar.GetScrollInfo(&back, SIF_ALL);
    // With no drag in progress the track position equals the position that was set.
    EXPECT_EQ(back.nTrackPos, c.nPos);
    EXPECT_TRUE(parent.messages.empty());  // setting the state notifies nobody
  }
}

TEST_F(SkinScrollBar, ZeroPageKeepsThumbSize) {
  Make(true, 0);
  const float before = bar.GetFader()->GetThumbSizePercent();
  // The range doubles while the page is given as 0. The fader must keep its earlier page of 10 and
  // its thumb share of 1000 / 101 percent, and not shrink the thumb to nothing.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 200, 0, 0, 0};
  bar.SetScrollInfo(&si, TRUE);
  EXPECT_FLOAT_EQ(bar.GetFader()->GetThumbSizePercent(), before);
  EXPECT_EQ(bar.GetFader()->GetPageSize(), 10);
}

TEST_F(SkinScrollBar, SetScrollPosNotifiesOnlyOnChange) {
  Make(true, 0);
  // Moves only the fader. The native position is still 0, as the next call's return value shows,
  // so that call counts as a change because the fader has to go from 50 back to 91.
  bar.GetFader()->SetValue(50, false, true);
  parent.messages.clear();
  EXPECT_EQ(bar.SetScrollPos(0, FALSE), 0);
  std::vector<Msg> m = BarMessages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].message, static_cast<UINT>(WM_VSCROLL));
  EXPECT_EQ(LOWORD(m[0].wParam), SB_THUMBPOSITION);
  EXPECT_EQ(HIWORD(m[0].wParam), 0);
  EXPECT_EQ(bar.GetFader()->GetMappedValue(), 91);
  parent.messages.clear();
  // The fader already stands at 91, the value for position 0, so there is nothing to report.
  bar.SetScrollPos(0, FALSE);  // no change: nothing
  EXPECT_TRUE(BarMessages().empty());
  bar.SetScrollPos(25, FALSE);
  m = BarMessages();
  ASSERT_EQ(m.size(), 1u);
  // For thumb codes the high word of wParam carries the new position.
  EXPECT_EQ(HIWORD(m[0].wParam), 25);
  EXPECT_EQ(bar.CScrollBar::GetScrollPos(), 25);
  ASSERT_FALSE(listener.positions.empty());
  EXPECT_EQ(listener.positions.back(), 25);
}

TEST_F(SkinScrollBar, ArrowClicksStepOrSendLineCodes) {
  struct Case {
    const char* what;
    bool vertical;
    unsigned flags;
    int startPos;
    bool less;
    // Without internal update the bar leaves its position alone and sends a line code for the
    // owner to act on, so 30 stays 30. Otherwise the bar steps itself, 30 to 29 or 31, and reports
    // the result as a thumb position.
    int expectPos;    // the native position afterwards
    // The marker is -1 because 0 is a real code: SB_LINEUP and SB_LINELEFT are both 0. At the ends
    // the directions differ: a vertical bar at 0 sends nothing upwards, a horizontal one at 0
    // still sends its left code, and one at 91 sends nothing to the right.
    int expectCode;   // -1: no bar message
  } cases[] = {
      {"vertical less steps up", true, 0, 30, true, 29, SB_THUMBPOSITION},
      {"vertical more steps down", true, 0, 30, false, 31, SB_THUMBPOSITION},
      {"horizontal more steps right", false, 0, 30, false, 31, SB_THUMBPOSITION},
      {"owner updates: line up", true, OVSB_FLAG_NOINTERNALUPDATE, 30, true, 30, SB_LINEUP},
      {"owner updates: nothing at the top", true, OVSB_FLAG_NOINTERNALUPDATE, 0, true, 0, -1},
      {"owner updates: line down", true, OVSB_FLAG_NOINTERNALUPDATE, 30, false, 30, SB_LINEDOWN},
      {"owner updates: left still sent at the left end", false, OVSB_FLAG_NOINTERNALUPDATE, 0, true, 0, SB_LINELEFT},
      {"owner updates: nothing at the right end", false, OVSB_FLAG_NOINTERNALUPDATE, 91, false, 91, -1},
      {"no messages", true, OVSB_FLAG_NO_MESSAGES, 30, true, 29, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Make(c.vertical, c.flags);
    // Only the position is set. The range 0 to 100 and the page of 10 from Make stay in force.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, c.startPos, 0};
    bar.SetScrollInfo(&si, TRUE);
    parent.messages.clear();
    listener.buttons.clear();
    Click(bar.GetButton(c.less));
    EXPECT_EQ(bar.CScrollBar::GetScrollPos(), c.expectPos);
    const std::vector<Msg> m = BarMessages();
    if (c.expectCode < 0) {
      EXPECT_TRUE(m.empty());
    } else {
      // Press and release together must give a single message, not one each.
      ASSERT_EQ(m.size(), 1u);
      EXPECT_EQ(m[0].message, static_cast<UINT>(c.vertical ? WM_VSCROLL : WM_HSCROLL));
      EXPECT_EQ(LOWORD(m[0].wParam), c.expectCode);
      if (c.expectCode == SB_THUMBPOSITION) {
        EXPECT_EQ(HIWORD(m[0].wParam), c.expectPos);
      }
    }
    // The listener hears of the click in every row, also where the parent gets no message. It
    // hears once, although Make has added the same listener anew for each row.
    ASSERT_EQ(listener.buttons.size(), 1u);
    EXPECT_EQ(listener.buttons[0], c.less);
  }
}

TEST_F(SkinScrollBar, PageClicksBesideTheThumb) {
  struct Case {
    const char* what;
    unsigned flags;
    bool below;  // click below the thumb (towards larger positions)
    int expectCode;
  } cases[] = {
      {"owner updates: page down", OVSB_FLAG_NOINTERNALUPDATE, true, SB_PAGEDOWN},
      {"owner updates: page up", OVSB_FLAG_NOINTERNALUPDATE, false, SB_PAGEUP},
      {"internal paging reports the position", 0, true, SB_THUMBPOSITION},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Make(true, c.flags | OVSB_FLAG_NO_OVCONTROL_MESSAGES);
    // Position 45 puts the thumb near the middle of the fader, roughly pixels 38 to 50 of 88, so
    // there is free track on both sides to click.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 45, 0};
    bar.SetScrollInfo(&si, TRUE);
    PumpAll();
    parent.messages.clear();
    RECT f{};
    ::GetWindowRect(bar.GetFader()->m_hWnd, &f);
    // Two pixels inside the fader's end is far from the thumb, so the click lands on the track and
    // pages instead of starting a drag.
    ClickScreen(POINT{(f.left + f.right) / 2, c.below ? f.bottom - 2 : f.top + 2});
    const std::vector<Msg> m = BarMessages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(LOWORD(m[0].wParam), c.expectCode);
    if (c.expectCode == SB_THUMBPOSITION) {
      EXPECT_GT(static_cast<int>(HIWORD(m[0].wParam)), 45);
      // Internal paging may send more than one message, so the native position is compared with
      // the last of them, while the code is checked on the first.
      EXPECT_EQ(bar.CScrollBar::GetScrollPos(), static_cast<int>(HIWORD(m.back().wParam)));
    } else {
      EXPECT_EQ(bar.CScrollBar::GetScrollPos(), 45);
    }
  }
}

TEST_F(SkinScrollBar, ThumbDragSendsMirroredPositions) {
  Make(true, OVSB_FLAG_NO_OVCONTROL_MESSAGES);
  RECT f{};
  ::GetWindowRect(bar.GetFader()->m_hWnd, &f);
  // Position 0: the 12-pixel thumb is at the top of the 88-pixel track.
  const int x = (f.left + f.right) / 2;
  // Six pixels down is the middle of the 12-pixel thumb, so the press grabs it and does not page.
  hl::MouseMove(x, f.top + 6);
  hl::MouseButton(VK_LBUTTON, true, x, f.top + 6);
  PumpAll();
  // Ten moves of 4 pixels carry the thumb 40 of its 88 - 12 = 76 pixels of travel, which is about
  // position 48. The limits further down are looser, so the exact rounding does not matter.
  for (int y = f.top + 10; y <= f.top + 46; y += 4) {
    hl::MouseMove(x, y);
    PumpAll();
  }
  hl::MouseButton(VK_LBUTTON, false, x, f.top + 46);
  PumpAll();
  const std::vector<Msg> m = BarMessages();
  ASSERT_FALSE(m.empty());
  // Starting at -1 makes the first message count as a new position even if it reports 0.
  int last = -1, distinct = 0;
  for (const Msg& msg : m) {
    if (static_cast<int>(HIWORD(msg.wParam)) != last) ++distinct;
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_VSCROLL));
    EXPECT_EQ(LOWORD(msg.wParam), SB_THUMBPOSITION);  // never track or end codes
    // Dragging down raises the position (the release may repeat the last one).
    EXPECT_GE(static_cast<int>(HIWORD(msg.wParam)), last);
    last = HIWORD(msg.wParam);
  }
  EXPECT_GT(last, 20);
  EXPECT_GE(distinct, 3);
  EXPECT_EQ(bar.CScrollBar::GetScrollPos(), last);
  // The vertical fader's value runs against the position, so the two add up to the maximum, 91.
  EXPECT_EQ(bar.GetFader()->GetMappedValue(), 91 - last);
  ASSERT_FALSE(listener.positions.empty());
  EXPECT_EQ(listener.positions.back(), last);
}

TEST_F(SkinScrollBar, ResizingRelaysThePartsAlongTheBar) {
  Make(true, 0);
  bar.MoveWindow(10, 10, 16, 200, TRUE);
  PumpAll();
  // The bar now spans 10 to 210. The buttons keep their length of 16, so the fader alone takes up
  // the growth and reaches from 26 to 194.
  const RECT more = InParent(bar.GetButton(false)), f = InParent(bar.GetFader());
  EXPECT_EQ(more.bottom, 210);
  EXPECT_EQ(f.top, 26);
  EXPECT_EQ(f.bottom, 210 - 16);
  EXPECT_EQ(bar.GetSize().cy, 200);
}

TEST_F(SkinScrollBar, StaticCapsSitOutsideTheButtons) {
  COVStaticTemplate cap;
  cap.placement = RECT{0, 0, 16, 6};
  // The caps have to be in the record before Make, because Make copies it. Both ends share one
  // template 16 wide and 6 high.
  record.options |= OVSB_OPT_STATICLESS;
  record.staticLess.ref.record = &cap;
  record.staticMore.ref.record = &cap;
  Make(true, 0);
  ASSERT_NE(bar.GetStatic(true), nullptr);
  ASSERT_NE(bar.GetStatic(false), nullptr);
  const RECT a = InParent(bar.GetStatic(true)), b = InParent(bar.GetStatic(false));
  EXPECT_EQ(a.left, 10);
  // The caps lie beyond the bar's own rectangle of 10 to 130: the first covers 4 to 10 and the
  // second 130 to 136, so buttons and fader lose no length.
  EXPECT_EQ(a.top, 10 - 6);
  EXPECT_EQ(a.bottom, 10);
  EXPECT_EQ(b.top, 130);
  EXPECT_EQ(b.bottom, 136);
  bar.SetFlags(OVSB_FLAG_USEOVCONTROLS);
  EXPECT_EQ(bar.GetStatic(true), nullptr);  // new flags discard the parts
}

TEST_F(SkinScrollBar, DynamicHideFollowsThePage) {
  Make(true, OVSB_FLAG_DYNAMICHIDE);
  // A page of 200 covers the whole range 0 to 100, so there is nothing to scroll and the parts
  // hide. Only the page is set here, so going back to 10 below restores the old state and the
  // parts return.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 200, 0, 0};
  bar.SetScrollInfo(&si, TRUE);
  EXPECT_FALSE(::IsWindowVisible(bar.GetFader()->m_hWnd));
  EXPECT_FALSE(::IsWindowVisible(bar.GetButton(true)->m_hWnd));
  si.nPage = 10;
  bar.SetScrollInfo(&si, TRUE);
  EXPECT_TRUE(::IsWindowVisible(bar.GetFader()->m_hWnd));
  EXPECT_TRUE(::IsWindowVisible(bar.GetButton(false)->m_hWnd));
}

TEST_F(SkinScrollBar, LayoutAttachedBarsLeavesTheCorner) {
  Make(true, 0);
  COV_ScrollBar h;
  // The second bar is a plain one made with Create, so the layout is tried with one native and one
  // skinned bar.
  ASSERT_TRUE(h.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 12}, &parent, kBarId + 1));
  RECT client{0, 0, 200, 150};
  // Without a client rectangle there is nothing to lay out against, and the call answers false.
  EXPECT_FALSE(COV_ScrollBar::LayoutAttachedBars(&h, &bar, nullptr));
  EXPECT_TRUE(COV_ScrollBar::LayoutAttachedBars(&h, &bar, &client));
  PumpAll();
  const RECT hr = InParent(&h), vr = InParent(&bar), less = InParent(bar.GetButton(true));
  // Each bar stops short of the other's thickness. In a client area of 200 x 150 the horizontal
  // bar covers 0 to 184 at 138 to 150 and the vertical one 184 to 200 at 0 to 138, which leaves a
  // 16 x 12 corner free.
  EXPECT_EQ(hr.left, 0);
  EXPECT_EQ(hr.top, 150 - 12);
  EXPECT_EQ(hr.right, 200 - 16);
  EXPECT_EQ(vr.left, 200 - 16);
  EXPECT_EQ(vr.top, 0);
  EXPECT_EQ(vr.bottom, 150 - 12);
  EXPECT_EQ(less.left, 200 - 16);  // the parts followed the bar
  EXPECT_EQ(less.top, 0);
  h.DestroyWindow();
}

TEST_F(SkinScrollBar, ClipNativeBarsCutsTheStrips) {
  CWnd w;
  ASSERT_TRUE(w.CreateEx(0, AfxRegisterWndClass(0), L"clip", WS_POPUP, 0, 0, 100, 80, nullptr, nullptr));
  const RECT margins{2, 3, 17, 15};
  struct Case {
    int mode;
    // These are the region sizes for a client area of 100 x 80. The left 2 and top 3 are always
    // added. Mode 0 keeps the right strip of 17 and cuts the bottom one, mode 1 keeps the bottom
    // 15 and cuts the right one, mode 2 keeps both and mode 3 cuts both.
    int cx, cy;
  } cases[] = {{0, 100 + 2 + 17, 80 + 3}, {1, 100 + 2, 80 + 3 + 15}, {2, 119, 98}, {3, 102, 83}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    COV_ScrollBar::ClipNativeBars(&w, c.mode, margins);
    HRGN r = ::CreateRectRgn(0, 0, 0, 0);
    // ERROR would mean that the window has no region at all.
    ASSERT_NE(::GetWindowRgn(w.m_hWnd, r), ERROR);
    RECT box{};
    ::GetRgnBox(r, &box);
    ::DeleteObject(r);
    RECT client{};
    ::GetClientRect(w.m_hWnd, &client);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    // Swaps the assumed width of 100 for the real client width, so the check holds whatever client
    // size the window ends up with.
    EXPECT_EQ(box.right, client.right + c.cx - 100);
    EXPECT_EQ(box.bottom, client.bottom + c.cy - 80);
  }
  w.DestroyWindow();
}

TEST_F(SkinScrollBar, DefaultSkinThumbAndTrackPixels) {
  Make(true, 0);
  COV_Fader* f = bar.GetFader();
  const auto* t = static_cast<const COVFaderTemplate*>(record.faderScroll.ref.record);
  ASSERT_NE(t->thumb, nullptr);
  ASSERT_NE(t->background, nullptr);
  // The look is marked stale before each Render so that the pixels read afterwards belong to the
  // current position.
  f->GetLook()->MarkStale();
  f->Render(0);
  const uint32_t* bits = f->GetControlRC().GetBits();
  ASSERT_NE(bits, nullptr);
  const int w = f->GetSize().cx, h = f->GetSize().cy;
  // A COLORREF keeps red in the lowest byte and the rendered pixels keep blue there, so the bytes
  // are swapped: RGB(1, 2, 3) is 0x030201 and becomes 0x010203. The comparisons mask off the top
  // byte of each pixel.
  auto rgb = [](COLORREF c) { return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); };
  // Column 3 is inside both bevels and off the thumb's ridges: one colour
  // down the stretched middle of each picture.
  const uint32_t thumbFace = rgb(t->thumb->GetPixel(POINT{3, 10}));
  const uint32_t trackFace = rgb(t->background->GetPixel(POINT{3, 32}));
  // If both faces had the same colour, the pixel checks below could not tell thumb from track.
  ASSERT_NE(thumbFace, trackFace);
  // The bar's 120 less two buttons of 16 leaves 88 rows for the fader.
  ASSERT_EQ(h, 120 - 32);
  // Position 0 of a vertical bar puts the (minimum 12-pixel) thumb at the
  // top of the track; below it the track shows.
  EXPECT_EQ(bits[6 * w + 3] & 0xFFFFFF, thumbFace);
  // The thumb covers rows 0 to 11 here, so row 50 lies well below it.
  EXPECT_EQ(bits[50 * w + 3] & 0xFFFFFF, trackFace);
  // At the last position it sits at the bottom.
  bar.SetScrollPos(91, FALSE);
  f->GetLook()->MarkStale();
  f->Render(0);
  bits = f->GetControlRC().GetBits();
  // At position 91 the thumb fills the last 12 of the 88 rows, 76 to 87. Row h - 7 = 81 lies
  // inside it and row 30 above it.
  EXPECT_EQ(bits[(h - 7) * w + 3] & 0xFFFFFF, thumbFace);
  EXPECT_EQ(bits[30 * w + 3] & 0xFFFFFF, trackFace);
}

// The default skin's bar as it stands: the parts sit flush along the bar
// and the arrow buttons show the arrow picture's row of their direction.
TEST_F(SkinScrollBar, DefaultSkinArrowsPointAlongTheBar) {
  EXPECT_NE(static_cast<const COVFaderTemplate*>(record.faderScroll.ref.record)->flags & OVF_GADGETFADER, 0u);
  struct Case {
    bool vertical;
    // Each row of the picture is 16 pixels high, so row 2 starts at y 32.
    int lessRow, moreRow;  // rows of ScrollArrows.bmp: up, down, left, right
  } cases[] = {{true, 0, 1}, {false, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertical ? "vertical" : "horizontal");
    TearDown();
    SetUp();
    Make(c.vertical, 0);
    ::UpdateWindow(parent.m_hWnd);
    PumpAll();
    const RECT less = InParent(bar.GetButton(true)), more = InParent(bar.GetButton(false));
    const RECT f = InParent(bar.GetFader());
    EXPECT_EQ(less.left, 10);
    EXPECT_EQ(less.top, 10);
    if (c.vertical) {
      EXPECT_EQ(f.top, less.bottom);
      EXPECT_EQ(more.top, f.bottom);
      EXPECT_EQ(more.bottom, 130);
    } else {
      EXPECT_EQ(f.left, less.right);
      EXPECT_EQ(more.left, f.right);
      EXPECT_EQ(more.right, 130);
    }
    EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(
        parent.m_hWnd, sonvera::testing::ScreenshotPath(c.vertical ? "scrollbar-default-skin-v.png"
                                                                   : "scrollbar-default-skin-h.png")));
    // The picture comes from the vertical bar's first button and serves as the reference for both
    // directions and all four arrows.
    const auto* button = static_cast<const COVButtonTemplate*>(record.buttonLess.ref.record);
    ASSERT_NE(button->standard, nullptr);
    const COV_DIB& arrows = *button->standard;
    for (int part = 0; part < 2; ++part) {
      const int row = part == 0 ? c.lessRow : c.moreRow;
      HWND h = bar.GetButton(part == 0)->m_hWnd;
      // The first count wants every pixel to match the button's own row. The second shows that the
      // row really differs from the up arrow, since a picture with four equal rows would pass the
      // first check as well. It is skipped for row 0, which is the up arrow itself.
      int wrong = 0, differentFromUp = 0;
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          const COLORREF shown = sonvera::gdi::testing::ClientPixel(h, x, y);
          // For the right arrow, row 3, the client pixel (4, 5) is compared with picture pixel (4,
          // 53).
          if (shown != arrows.GetPixel(POINT{x, row * 16 + y})) ++wrong;
          if (shown != arrows.GetPixel(POINT{x, y})) ++differentFromUp;
        }
      EXPECT_EQ(wrong, 0) << "part " << part;
      if (row != 0) {
        EXPECT_GT(differentFromUp, 0) << "part " << part;
      }
    }
  }
}

// The default skin's horizontal bar as its template makes it: arrows at
// both ends, the fader between them, and along the fader's track the
// thumb picture sits where the position puts it.
TEST_F(SkinScrollBar, DefaultSkinHorizontalBarHasArrowsAtTheEndsAndAThumbThatFollows) {
  const auto* faderT = static_cast<const COVFaderTemplate*>(recordH.faderScroll.ref.record);
  ASSERT_NE(faderT->thumb, nullptr);
  ASSERT_NE(faderT->background, nullptr);
  EXPECT_EQ(faderT->thumb->GetWidth(), 32);
  EXPECT_EQ(faderT->thumb->GetHeight(), 16);
  EXPECT_EQ(faderT->background->GetWidth(), 64);
  EXPECT_EQ(faderT->background->GetHeight(), 16);
  // Made straight from the record and not through Make, so the record's own flags are in force and
  // have to make the bar horizontal by themselves.
  ASSERT_TRUE(bar.CreateFromTemplate(&parent, kBarId, &recordH, WS_VISIBLE, RECT{10, 40, 170, 56}));
  ASSERT_FALSE(bar.IsVertical());
  ASSERT_NE(bar.GetButton(true), nullptr);
  ASSERT_NE(bar.GetButton(false), nullptr);
  COV_Fader* f = bar.GetFader();
  ASSERT_NE(f, nullptr);
  EXPECT_NE(f->GetFlags() & OVF_HORIZONTAL, 0u);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 100, 10, 0, 0};
  bar.SetScrollInfo(&si, TRUE);
  PumpAll();
  const RECT less = InParent(bar.GetButton(true)), more = InParent(bar.GetButton(false)), fr = InParent(f);
  EXPECT_EQ(less.left, 10);
  EXPECT_EQ(less.right, 26);
  // The bar spans 10 to 170, so the second button starts at 154 and the fader gets the 128 pixels
  // from 26 to 154.
  EXPECT_EQ(more.left, 170 - 16);
  EXPECT_EQ(more.right, 170);
  EXPECT_EQ(fr.left, less.right);
  EXPECT_EQ(fr.right, more.left);
  for (const RECT& r : {less, more, fr}) {
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.bottom, 56);
  }
  auto rgb = [](COLORREF c) { return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); };
  // Row 3 lies inside both bevels and above the thumb's ridges: the thumb's
  // face colour there differs from the track's.
  const uint32_t thumbFace = rgb(faderT->thumb->GetPixel(POINT{16, 3}));
  const uint32_t trackFace = rgb(faderT->background->GetPixel(POINT{32, 3}));
  ASSERT_NE(thumbFace, trackFace);
  const int w = f->GetSize().cx;
  ASSERT_EQ(w, 160 - 32);
  ASSERT_EQ(f->GetSize().cy, 16);
  // The thumb keeps its minimum length of 12 (a page of a tenth of the
  // range would be shorter); its centre travels from half a thumb after
  // the track's start to half a thumb before its end as the position goes
  // from 0 to the last position, 91.
  constexpr int kThumb = 12;
  // Below any pixel column, so the first position passes the comparison in the loop.
  int previousFirst = -1;
  for (int pos : {0, 45, 91}) {
    SCOPED_TRACE(pos);
    bar.SetScrollPos(pos, FALSE);
    f->GetLook()->MarkStale();
    f->Render(0);
    const uint32_t* bits = f->GetControlRC().GetBits();
    ASSERT_NE(bits, nullptr);
    // The pixels lie row after row, w to a row, so this points at the start of row 3.
    const uint32_t* row = bits + 3 * w;
    int first = -1, last = -1;
    for (int x = 0; x < w; ++x)
      if ((row[x] & 0xFFFFFF) == thumbFace) {
        if (first < 0) first = x;
        last = x;
      }
    ASSERT_GE(first, 0) << "no thumb in the row";
    // The face run is the thumb less its one-pixel bevel at either end.
    EXPECT_EQ(last - first + 1, kThumb - 2);
    // The centre travels over 128 - 12 = 116 pixels. Position 0 gives 6, position 45 gives 6 + 116
    // * 45 / 91, about 63.4, and position 91 gives 122.
    const double centre = kThumb / 2.0 + (w - kThumb) * pos / 91.0;
    // Adding 1 turns the inclusive end into an edge: a face run over pixels 1 to 10 has its centre
    // at 6, just like the thumb over 0 to 11. The tolerance leaves room for rounding to whole
    // pixels.
    EXPECT_NEAR((first + last + 1) / 2.0, centre, 1.5);
    EXPECT_GT(first, previousFirst) << "the thumb moves right with the position";
    previousFirst = first;
    // One run, and the track's face beside it (off the track's borders).
    for (int x = first; x <= last; ++x) EXPECT_EQ(row[x] & 0xFFFFFF, thumbFace) << x;
    for (int x = 3; x < w - 3; ++x) {
      // One pixel on each side of the run is the thumb's bevel, which has neither face colour, so
      // it is left out.
      if (x < first - 1 || x > last + 1) {
        EXPECT_EQ(row[x] & 0xFFFFFF, trackFace) << x;
      }
    }
  }
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(
      parent.m_hWnd, sonvera::testing::ScreenshotPath("scrollbar-default-skin-h-template.png")));
}

TEST(SkinScrollBarDesigner, RegistersByClassName) {
  ASSERT_TRUE(COV_ScrollBar::RegisterWithDesigner());
  // The class is looked up by its name, and the cast shows that the object made is really of that
  // class. No window is created for it, so deleting the object is enough.
  CWnd* made = CreateDesignerControl(L"COV_ScrollBar");
  EXPECT_NE(dynamic_cast<COV_ScrollBar*>(made), nullptr);
  delete made;
}

}  // namespace
