/*
 * Exercises a Win32 trackbar in two ways: by messages that set and read its numbers, and by
 * simulated mouse and keyboard input whose scroll messages reach the RecordingParent. Mouse tests
 * take their coordinates from the thumb and channel rectangles the control reports, so they don't
 * depend on fixed pixel positions for the thumb. Expected events are built with H and V and
 * compared as whole lists with the output of Scrolls, which makes order and count part of each
 * check. Drawing tests paint the parent and then read single pixels of the control.
 */
#include <gtest/gtest.h>

#include "platform/win32/commctrl/tests/TestUtil.h"

namespace sonvera::commctrl::tests {
namespace {

constexpr int kId = 61;

// Only the thumb codes carry a position in these tests; line, page, end and TB_ENDTRACK messages
// leave it at 0, and the new position is read with TBM_GETPOS.
Event H(int code, int pos = 0) { return Event{WM_HSCROLL, kId, code, pos}; }
Event V(int code, int pos = 0) { return Event{WM_VSCROLL, kId, code, pos}; }

// A snapshot in client coordinates: it goes stale when the position changes, so callers fetch it
// again after each move they care about.
RECT ThumbOf(HWND tb) {
  RECT r{};
  SendMessageW(tb, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

// Both directions pass, so a message sent for the wrong orientation shows up as a mismatch instead
// of being dropped.
std::vector<Event> Scrolls(const RecordingParent& p) {
  std::vector<Event> out;
  for (const auto& e : p.Events())
    if (e.msg == WM_HSCROLL || e.msg == WM_VSCROLL) out.push_back(e);
  return out;
}

TEST(CcTrackbar, RangePositionAndSizes) {
  RecordingParent p;
  HWND tb = p.Add(TRACKBAR_CLASSW, L"", TBS_AUTOTICKS, 10, 10, 220, 36, kId);
  EXPECT_EQ(SendMessageW(tb, TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPAGESIZE, 0, 0), 20) << "one fifth of the range";
  // Minimum in the low word, maximum in the high word. The page size, not set by hand yet, follows
  // the range: 50 / 5 = 10.
  SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELONG(0, 50));
  EXPECT_EQ(SendMessageW(tb, TBM_GETPAGESIZE, 0, 0), 10);
  struct Case {
    int set, expected;
  };
  for (const Case c : {Case{25, 25}, Case{-4, 0}, Case{51, 50}}) {
    SendMessageW(tb, TBM_SETPOS, TRUE, c.set);
    EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), c.expected);
  }
  // Setters of this kind return the old value, here still the derived 10.
  EXPECT_EQ(SendMessageW(tb, TBM_SETPAGESIZE, 0, 7), 10);
  // The range is now 0 to 80, which would give a derived page of 16; the explicit 7 must survive.
  SendMessageW(tb, TBM_SETRANGEMAX, TRUE, 80);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPAGESIZE, 0, 0), 7) << "a set page size stays";
  EXPECT_EQ(SendMessageW(tb, TBM_SETLINESIZE, 0, 3), 1);
  // Ticks: both ends plus one every ten.
  SendMessageW(tb, TBM_SETTICFREQ, 10, 0);
  // Ticks at 10, 20 and so on up to 70 make seven, and the two ends are counted in addition.
  EXPECT_EQ(SendMessageW(tb, TBM_GETNUMTICS, 0, 0), 2 + 7);
  EXPECT_TRUE(SendMessageW(tb, TBM_SETTIC, 0, 33));
  EXPECT_FALSE(SendMessageW(tb, TBM_SETTIC, 0, 200));
  // The index counts only ticks placed with TBM_SETTIC: 33 is number 0 although the regular ticks
  // at 10, 20 and 30 lie before it, and number 1 does not exist.
  EXPECT_EQ(SendMessageW(tb, TBM_GETTIC, 0, 0), 33);
  EXPECT_EQ(SendMessageW(tb, TBM_GETTIC, 1, 0), -1);
  // The thumb sits on the channel at the position's place.
  RECT ch{};
  SendMessageW(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&ch));
  SendMessageW(tb, TBM_SETPOS, TRUE, 0);
  RECT t0 = ThumbOf(tb);
  SendMessageW(tb, TBM_SETPOS, TRUE, 80);
  RECT t1 = ThumbOf(tb);
  EXPECT_EQ((t0.left + t0.right) / 2, ch.left);
  // The right edge of a RECT is exclusive, so the last channel pixel is right - 1, and the thumb's
  // middle stands on it at the maximum.
  EXPECT_EQ((t1.left + t1.right) / 2, ch.right - 1);
  EXPECT_LT(t0.top, ch.top);
  EXPECT_GT(t0.bottom, ch.bottom);
  // Thumb length only with TBS_FIXEDLENGTH.
  SendMessageW(tb, TBM_SETTHUMBLENGTH, 12, 0);
  // Without the style the requested 12 is ignored and the length stays 20.
  EXPECT_EQ(SendMessageW(tb, TBM_GETTHUMBLENGTH, 0, 0), 20);
  HWND fixed = p.Add(TRACKBAR_CLASSW, L"", TBS_FIXEDLENGTH, 10, 60, 220, 36, kId + 1);
  SendMessageW(fixed, TBM_SETTHUMBLENGTH, 12, 0);
  RECT ft = ThumbOf(fixed);
  EXPECT_EQ(ft.bottom - ft.top, 12);
}

TEST(CcTrackbar, DraggingTheThumbTracksThenEnds) {
  RecordingParent p;
  HWND tb = p.Add(TRACKBAR_CLASSW, L"", 0, 10, 10, 220, 36, kId);
  RECT ch{};
  SendMessageW(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&ch));
  // Distance between the first and last channel pixel, which the thumb's middle covers over the
  // range 0 to 100. A quarter of it therefore means position 25, half of it 50.
  int width = ch.right - ch.left - 1;
  RECT th = ThumbOf(tb);
  int cx = (th.left + th.right) / 2, cy = (th.top + th.bottom) / 2;
  p.Clear();
  Down(tb, cx, cy);
  EXPECT_TRUE(Scrolls(p).empty()) << "pressing the thumb does not move it";
  Move(tb, cx + width / 4, cy);
  Move(tb, cx + width / 4, cy + 3);  // no change of position: no message
  Move(tb, cx + width / 2, cy);
  Up(tb, cx + width / 2, cy);
  EXPECT_EQ(Scrolls(p), (std::vector<Event>{H(TB_THUMBTRACK, 25), H(TB_THUMBTRACK, 50), H(TB_THUMBPOSITION, 50),
                                            H(TB_ENDTRACK)}))
      << Describe(p.Events());
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 50);
  // Dragging beyond the end stops at the maximum.
  th = ThumbOf(tb);
  // The thumb now stands at 50, so the press point must be worked out again; its height has not
  // changed.
  cx = (th.left + th.right) / 2;
  p.Clear();
  Down(tb, cx, cy);
  Move(tb, cx + 500, cy);
  Up(tb, cx + 500, cy);
  EXPECT_EQ(Scrolls(p), (std::vector<Event>{H(TB_THUMBTRACK, 100), H(TB_THUMBPOSITION, 100), H(TB_ENDTRACK)}));
}

TEST(CcTrackbar, ChannelPressPagesTowardsThePointer) {
  RecordingParent p;
  HWND tb = p.Add(TRACKBAR_CLASSW, L"", 0, 10, 10, 220, 36, kId);
  SendMessageW(tb, TBM_SETPOS, TRUE, 50);
  RECT th = ThumbOf(tb);
  int cy = (th.top + th.bottom) / 2;
  p.Clear();
  // Ten pixels beyond the thumb hits the bare channel. One default page of 20 takes the position
  // from 50 to 70.
  Click(tb, th.right + 10, cy);
  EXPECT_EQ(Scrolls(p), (std::vector<Event>{H(TB_PAGEDOWN), H(TB_ENDTRACK)}));
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 70);
  // Held at the far left it repeats until the thumb reaches the pointer.
  p.Clear();
  // From 70 the pages lead to 50, 30, 10 and, cut off at the minimum, 0: four TB_PAGEUP messages.
  Down(tb, 12, cy);
  ASSERT_TRUE(PumpUntil([&] { return SendMessageW(tb, TBM_GETPOS, 0, 0) == 0; }, 5000));
  // The button is still down here, so further repeats would have time to arrive; none may be
  // reported once the position is 0.
  PumpFor(250);
  Up(tb, 12, cy);
  auto s = Scrolls(p);
  EXPECT_EQ(s, (std::vector<Event>{H(TB_PAGEUP), H(TB_PAGEUP), H(TB_PAGEUP), H(TB_PAGEUP), H(TB_ENDTRACK)}))
      << Describe(s);
}

TEST(CcTrackbar, KeysReportTheirCodes) {
  struct Step {
    UINT vk;
    int code;
    int pos;
  };
  // Each step starts where the previous one ended, beginning at 40, so the order of the entries
  // matters: 41, 40, 60, 40, 100, 0.
  const Step steps[] = {{VK_RIGHT, TB_LINEDOWN, 41}, {VK_LEFT, TB_LINEUP, 40},   {VK_NEXT, TB_PAGEDOWN, 60},
                        {VK_PRIOR, TB_PAGEUP, 40},   {VK_END, TB_BOTTOM, 100}, {VK_HOME, TB_TOP, 0}};
  RecordingParent p;
  HWND tb = p.Add(TRACKBAR_CLASSW, L"", TBS_VERT, 10, 10, 36, 200, kId);
  SendMessageW(tb, TBM_SETPOS, TRUE, 40);
  // Key presses go to the window with the focus, so it is set and the queue is emptied before
  // events are counted.
  SetFocus(tb);
  Pump();
  for (const auto& s : steps) {
    p.Clear();
    Key(s.vk);
    EXPECT_EQ(Scrolls(p), (std::vector<Event>{V(s.code), V(TB_ENDTRACK)})) << "key " << s.vk;
    EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), s.pos);
  }
  // At the end a key changes nothing but still ends.
  p.Clear();
  Key(VK_HOME);
  EXPECT_EQ(Scrolls(p), (std::vector<Event>{V(TB_ENDTRACK)}));
  // Vertical: the thumb moves down as the position grows.
  RECT a = ThumbOf(tb);
  SendMessageW(tb, TBM_SETPOS, TRUE, 100);
  RECT b = ThumbOf(tb);
  EXPECT_GT(b.top, a.top + 100);
  EXPECT_EQ(a.left, b.left);
}

TEST(CcTrackbar, NotifyBeforeMoveCanRefuse) {
  RecordingParent p;
  HWND tb = p.Add(TRACKBAR_CLASSW, L"", TBS_NOTIFYBEFOREMOVE, 10, 10, 220, 36, kId);
  p.Answer(TRBN_THUMBPOSCHANGING, TRUE);
  SetFocus(tb);
  p.Clear();
  Key(VK_RIGHT);
  EXPECT_EQ(SendMessageW(tb, TBM_GETPOS, 0, 0), 0);
  // The notification names the position asked for, 0 + 1 = 1. After the refusal no TB_LINEDOWN
  // follows, but TB_ENDTRACK still closes the key press.
  EXPECT_EQ(p.Events(), (std::vector<Event>{{WM_NOTIFY, kId, static_cast<int>(TRBN_THUMBPOSCHANGING), 1}, H(TB_ENDTRACK)}));
}

TEST(CcTrackbar, DrawsChannelThumbTicksAndAsksCustomDraw) {
  RecordingParent p;
  HWND tb = p.Add(TRACKBAR_CLASSW, L"", TBS_AUTOTICKS | TBS_ENABLESELRANGE, 10, 10, 220, 36, kId);
  SendMessageW(tb, TBM_SETTICFREQ, 50, 0);
  SendMessageW(tb, TBM_SETSEL, TRUE, MAKELONG(20, 80));
  SendMessageW(tb, TBM_SETPOS, TRUE, 0);
  std::vector<DWORD_PTR> items;
  p.OnNotify(NM_CUSTOMDRAW, [&](NMHDR* h) -> LRESULT {
    auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(h);
    // Stages for single items are sent only if the answer to CDDS_PREPAINT asks for them;
    // otherwise items would stay empty.
    if (cd->dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (cd->dwDrawStage == CDDS_ITEMPREPAINT) items.push_back(cd->dwItemSpec);
    return CDRF_DODEFAULT;
  });
  Paint(p.hwnd());
  // Drawing order: the thumb comes last and so lies over the channel.
  EXPECT_EQ(items, (std::vector<DWORD_PTR>{TBCD_TICS, TBCD_CHANNEL, TBCD_THUMB}));
  RECT ch{}, th = ThumbOf(tb);
  SendMessageW(tb, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&ch));
  int mid = (ch.top + ch.bottom) / 2;
  // The same mapping as for the thumb: with a channel 201 pixels wide, position 50 lies 50 * 200 /
  // 100 = 100 pixels from its left edge.
  int x50 = ch.left + 50 * (ch.right - ch.left - 1) / 100;
  // Close to the right end the channel is free of both the selection, which stops at 80, and the
  // thumb, which stands at 0.
  EXPECT_EQ(Pixel(tb, ch.right - 4, ch.top), GetSysColor(COLOR_3DSHADOW)) << "sunken channel";
  EXPECT_EQ(Pixel(tb, x50, mid), GetSysColor(COLOR_HIGHLIGHT)) << "the selection range";
  EXPECT_NE(Pixel(tb, ch.right - 4, mid), GetSysColor(COLOR_HIGHLIGHT)) << "outside the selection";
  EXPECT_EQ(Pixel(tb, (th.left + th.right) / 2, th.top), GetSysColor(COLOR_3DLIGHT)) << "raised thumb";
  // Ticks below the thumb at 0, 50 and 100.
  int tickY = th.bottom + 2;
  for (int x : {static_cast<int>(ch.left), x50, static_cast<int>(ch.right) - 1})
    EXPECT_EQ(Pixel(tb, x, tickY), GetSysColor(COLOR_BTNTEXT)) << "tick at " << x;
  EXPECT_NE(Pixel(tb, x50 + 20, tickY), GetSysColor(COLOR_BTNTEXT));
  // The program can draw the thumb itself.
  p.OnNotify(NM_CUSTOMDRAW, [&](NMHDR* h) -> LRESULT {
    auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(h);
    if (cd->dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (cd->dwDrawStage == CDDS_ITEMPREPAINT && cd->dwItemSpec == TBCD_THUMB) {
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FillRect(cd->hdc, &cd->rc, red);
      DeleteObject(red);
      // Keeps the control from drawing its own thumb over the red one. The position is unchanged,
      // so th from above still gives the right pixel.
      return CDRF_SKIPDEFAULT;
    }
    return CDRF_DODEFAULT;
  });
  Paint(p.hwnd());
  EXPECT_EQ(Pixel(tb, (th.left + th.right) / 2, th.top), RGB(255, 0, 0));
}

TEST(CcTrackbar, TooltipShowsThePositionWhileDragging) {
  RecordingParent p;
  HWND tb = p.Add(TRACKBAR_CLASSW, L"", TBS_TOOLTIPS, 10, 10, 220, 36, kId);
  // TBS_TOOLTIPS makes the control create its own tooltip; the test only borrows the handle.
  HWND tip = reinterpret_cast<HWND>(SendMessageW(tb, TBM_GETTOOLTIPS, 0, 0));
  ASSERT_TRUE(tip);
  RECT th = ThumbOf(tb);
  int cx = (th.left + th.right) / 2, cy = (th.top + th.bottom) / 2;
  Down(tb, cx, cy);
  EXPECT_TRUE(IsWindowVisible(tip));
  Move(tb, cx + 100, cy);
  wchar_t buf[16] = {};
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  // Window and uId together name the tool, and uId stays at the 0 from the initialisation.
  ti.hwnd = tb;
  ti.lpszText = buf;
  SendMessageW(tip, TTM_GETTEXTW, 16, reinterpret_cast<LPARAM>(&ti));
  // Compared with the current position rather than a fixed number, so the result doesn't depend on
  // how many pixels one step takes.
  EXPECT_EQ(std::to_wstring(SendMessageW(tb, TBM_GETPOS, 0, 0)), buf);
  Up(tb, cx + 100, cy);
  EXPECT_FALSE(IsWindowVisible(tip));
}

}  // namespace
}  // namespace sonvera::commctrl::tests
