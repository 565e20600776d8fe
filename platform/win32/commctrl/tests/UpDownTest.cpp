/*
 * Checks a Win32 up-down control from four sides: its number messages, clicks and held arrows, the
 * text it exchanges with a buddy edit, and the hook it places on that buddy. The RecordingParent
 * logs the UDN_DELTAPOS notifications and scroll messages, which Delta and Scroll rebuild as
 * expected values. A step runs in a fixed order: UDN_DELTAPOS asks first, SB_THUMBPOSITION follows
 * if the position changes, and SB_ENDSCROLL closes the action. With UDS_SETBUDDYINT the edit's
 * text acts as shared state, since the control writes positions into it and reads them back from
 * it.
 */
#include <gtest/gtest.h>

#include "platform/win32/commctrl/tests/TestUtil.h"

namespace sonvera::commctrl::tests {
namespace {

constexpr int kId = 51;
constexpr int kEdit = 52;

// The last field is the proposed step with its sign, not the resulting position.
Event Delta(int delta) { return Event{WM_NOTIFY, kId, static_cast<int>(UDN_DELTAPOS), delta}; }
Event Scroll(UINT msg, int code, int pos) { return Event{msg, kId, code, pos}; }

TEST(CcUpDown, RangeAndPositionMessages) {
  RecordingParent p;
  HWND ud = p.Add(UPDOWN_CLASSW, L"", 0, 10, 10, 16, 24, kId);
  // Both start at 1, which is neither expected value, so an output that was never written is
  // noticed.
  int lo = 1, hi = 1;
  SendMessageW(ud, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, 100) << "the classic default range runs from 100 down to 0";
  EXPECT_EQ(hi, 0);
  struct Case {
    int lower, upper, set, expected;
  };
  // Values outside the range are cut to the nearer end. A reversed range of 10 down to 0 is valid,
  // and 150000 shows that the 32-bit messages don't truncate to 16 bits.
  const Case cases[] = {{0, 10, 5, 5}, {0, 10, 11, 10}, {0, 10, -3, 0}, {-50, 50, -20, -20},
                        {10, 0, 3, 3}, {0, 200000, 150000, 150000}};
  for (const auto& c : cases) {
    SendMessageW(ud, UDM_SETRANGE32, c.lower, c.upper);
    SendMessageW(ud, UDM_SETPOS32, 0, c.set);
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), c.expected) << c.lower << ".." << c.upper << " set " << c.set;
  }
  // The 16-bit forms pack upper in the low word.
  SendMessageW(ud, UDM_SETRANGE, 0, MAKELONG(30, static_cast<WORD>(-5)));
  SendMessageW(ud, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi));
  EXPECT_EQ(lo, -5);
  EXPECT_EQ(hi, 30);
  EXPECT_EQ(SendMessageW(ud, UDM_GETRANGE, 0, 0), MAKELONG(30, static_cast<WORD>(-5)));
  // Returns the previous position. The last case left 150000, and the new range has cut it to its
  // upper end, 30.
  EXPECT_EQ(SendMessageW(ud, UDM_SETPOS, 0, MAKELONG(7, 0)), 30);
  EXPECT_EQ(LOWORD(SendMessageW(ud, UDM_GETPOS, 0, 0)), 7);
  EXPECT_EQ(SendMessageW(ud, UDM_SETBASE, 8, 0), 0) << "only 10 and 16";
  // Returns the old base, 10, which also shows that the refused 8 changed nothing.
  EXPECT_EQ(SendMessageW(ud, UDM_SETBASE, 16, 0), 10);
  // Each entry pairs seconds held with a step: 2 at once, 10 after one second.
  UDACCEL acc[2] = {{0, 2}, {1, 10}};
  EXPECT_TRUE(SendMessageW(ud, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(acc)));
  UDACCEL back[3] = {};
  // There is room for three, but the result counts the entries that are set.
  EXPECT_EQ(SendMessageW(ud, UDM_GETACCEL, 3, reinterpret_cast<LPARAM>(back)), 2);
  EXPECT_EQ(back[1].nInc, 10u);
}

TEST(CcUpDown, ClickStepsAndNotifiesInOrder) {
  struct Case {
    DWORD style;
    bool upper;      // click the up (right) arrow
    LRESULT answer;  // to UDN_DELTAPOS
    int startPos;
    std::vector<Event> expected;
    int endPos;
  };
  // A nonzero answer refuses the step: SB_THUMBPOSITION is missing and the position stays 5, yet
  // SB_ENDSCROLL follows. At the upper end the control still asks with Delta(1) before it finds
  // that nothing moves.
  const std::vector<Case> cases = {
      {0, true, 0, 5, {Delta(1), Scroll(WM_VSCROLL, SB_THUMBPOSITION, 6), Scroll(WM_VSCROLL, SB_ENDSCROLL, 6)}, 6},
      {0, false, 0, 5, {Delta(-1), Scroll(WM_VSCROLL, SB_THUMBPOSITION, 4), Scroll(WM_VSCROLL, SB_ENDSCROLL, 4)}, 4},
      {0, true, TRUE, 5, {Delta(1), Scroll(WM_VSCROLL, SB_ENDSCROLL, 5)}, 5},
      // At the end without UDS_WRAP nothing moves; with it the position wraps.
      {0, true, 0, 10, {Delta(1), Scroll(WM_VSCROLL, SB_ENDSCROLL, 10)}, 10},
      {UDS_WRAP, true, 0, 10, {Delta(1), Scroll(WM_VSCROLL, SB_THUMBPOSITION, 0), Scroll(WM_VSCROLL, SB_ENDSCROLL, 0)}, 0},
      {UDS_HORZ, true, 0, 5, {Delta(1), Scroll(WM_HSCROLL, SB_THUMBPOSITION, 6), Scroll(WM_HSCROLL, SB_ENDSCROLL, 6)}, 6},
  };
  for (const auto& c : cases) {
    RecordingParent p;
    bool horz = c.style & UDS_HORZ;
    HWND ud = p.Add(UPDOWN_CLASSW, L"", c.style, 10, 10, horz ? 32 : 16, horz ? 16 : 24, kId);
    SendMessageW(ud, UDM_SETRANGE32, 0, 10);
    SendMessageW(ud, UDM_SETPOS32, 0, c.startPos);
    p.Answer(UDN_DELTAPOS, c.answer);
    p.Clear();
    // The arrows split the control in half. In the 16 x 24 form y = 4 is up and y = 20 is down; in
    // the 32 x 16 form x = 24 is the right (up) arrow and x = 8 the left one.
    int x = horz ? (c.upper ? 24 : 8) : 8;
    int y = horz ? 8 : (c.upper ? 4 : 20);
    Click(ud, x, y);
    EXPECT_EQ(p.Events(), c.expected) << "style " << c.style << " pos " << c.startPos << "\n" << Describe(p.Events());
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), c.endPos);
  }
}

TEST(CcUpDown, HoldingAnArrowRepeatsUntilReleased) {
  RecordingParent p;
  HWND ud = p.Add(UPDOWN_CLASSW, L"", 0, 10, 10, 16, 24, kId);
  SendMessageW(ud, UDM_SETRANGE32, 0, 1000);
  // In the middle of a wide range, so neither end can stop the repeating.
  SendMessageW(ud, UDM_SETPOS32, 0, 500);
  p.Clear();
  Down(ud, 8, 20);
  Paint(p.hwnd());
  // The held arrow is drawn pushed: a dark frame.
  EXPECT_EQ(Pixel(ud, 0, 13), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_NE(Pixel(ud, 0, 1), GetSysColor(COLOR_3DDKSHADOW));
  // Four steps are more than the press alone gives, so the repeat timer must have worked. It may
  // go further, so the checks below use the position read after the release.
  ASSERT_TRUE(PumpUntil([&] { return SendMessageW(ud, UDM_GETPOS32, 0, 0) <= 496; }, 5000));
  Up(ud, 8, 20);
  int pos = static_cast<int>(SendMessageW(ud, UDM_GETPOS32, 0, 0));
  auto events = p.Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), Scroll(WM_VSCROLL, SB_ENDSCROLL, pos));
  int deltas = 0, moves = 0;
  for (const auto& e : events) {
    deltas += e.msg == WM_NOTIFY;
    moves += e.msg == WM_VSCROLL && e.code == SB_THUMBPOSITION;
  }
  // At one unit per step, the distance travelled equals the number of notifications, and also the
  // number of position messages.
  EXPECT_EQ(deltas, 500 - pos);
  EXPECT_EQ(moves, 500 - pos);
  // Nothing more after the release.
  PumpFor(300);
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), pos);
}

TEST(CcUpDown, BuddyShowsAndSuppliesTheNumber) {
  struct Case {
    DWORD style;
    int base;
    int pos;
    const wchar_t* text;
  };
  // The grouped texts presume a locale with a dot as thousands separator. In base 16, 1234 = 4 *
  // 256 + 13 * 16 + 2, hence 0x04D2.
  const Case cases[] = {
      {UDS_SETBUDDYINT, 10, 1234, L"1.234"},
      {UDS_SETBUDDYINT | UDS_NOTHOUSANDS, 10, 1234, L"1234"},
      {UDS_SETBUDDYINT, 10, -45678, L"-45.678"},
      {UDS_SETBUDDYINT, 16, 1234, L"0x04D2"},
  };
  for (const auto& c : cases) {
    RecordingParent p;
    HWND edit = p.Add(L"Edit", L"", WS_BORDER, 10, 10, 80, 22, kEdit);
    // UDS_AUTOBUDDY takes the window before it in the z-order, so the edit must be created first.
    HWND ud = p.Add(UPDOWN_CLASSW, L"", c.style | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, 0, 0, 16, 10, kId);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(ud, UDM_GETBUDDY, 0, 0)), edit);
    // Range and base come before the position: the default range would cut off the value, and the
    // text is written in the base valid at that moment.
    SendMessageW(ud, UDM_SETRANGE32, -100000, 100000);
    SendMessageW(ud, UDM_SETBASE, c.base, 0);
    SendMessageW(ud, UDM_SETPOS32, 0, c.pos);
    EXPECT_EQ(TextOf(edit), c.text);
    // The number typed into the buddy is the position.
    SetWindowTextW(edit, c.text);
    EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), c.pos);
  }
  RecordingParent p;
  HWND edit = p.Add(L"Edit", L"", WS_BORDER, 10, 10, 80, 22, kEdit);
  HWND ud = p.Add(UPDOWN_CLASSW, L"", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 16, 10, kId);
  SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  SendMessageW(ud, UDM_SETRANGE32, 0, 100);
  // Aligned at the right edge of the narrowed buddy, as tall as it.
  RECT er, ur;
  GetWindowRect(edit, &er);
  GetWindowRect(ud, &ur);
  // Screen coordinates: the edit began at 10 and was 80 wide. The control takes its place inside
  // that width, so the old right edge remains the outer one.
  EXPECT_EQ(ur.right, 10 + 80 + 60);  // the parent's client starts at 60
  EXPECT_EQ(ur.bottom - ur.top, 22);
  EXPECT_EQ(er.right, ur.left + 2);
  SetWindowTextW(edit, L"77");
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 77);
  BOOL error = FALSE;
  SetWindowTextW(edit, L"abc");
  // UDM_GETPOS32 reports unreadable buddy text through the flag behind lParam; the 16-bit form
  // below uses the high word instead.
  SendMessageW(ud, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
  EXPECT_TRUE(error);
  EXPECT_EQ(HIWORD(SendMessageW(ud, UDM_GETPOS, 0, 0)), 1);
  // The arrow keys in the buddy step (UDS_ARROWKEYS), starting from its text.
  SetWindowTextW(edit, L"40");
  SetFocus(edit);
  Pump();
  p.Clear();
  // From 40 the keys lead to 41, 42 and back to 41. Starting at 40 proves that the text set
  // directly in the edit was read first.
  Key(VK_UP);
  Key(VK_UP);
  Key(VK_DOWN);
  EXPECT_EQ(TextOf(edit), L"41");
  EXPECT_EQ(p.Events(WM_VSCROLL).back(), Scroll(WM_VSCROLL, SB_ENDSCROLL, 41));
  // A click moves the focus to the buddy.
  SetFocus(p.hwnd());
  Click(ud, 8, 4);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(TextOf(edit), L"42");
}

// A procedure put on the buddy after the up-down's hook: taking the buddy
// away must leave the edit's own procedure in the chain.
WNDPROC g_aboveHook = nullptr;
// Counts the messages passing through AboveHook, to prove that it is still part of the chain.
int g_aboveCalls = 0;
LRESULT CALLBACK AboveHook(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ++g_aboveCalls;
  // Passes everything on to the procedure found at installation; without this the edit would stop
  // working.
  return CallWindowProcW(g_aboveHook, hwnd, msg, wParam, lParam);
}

TEST(CcUpDown, ReleasedBuddyUnderAnotherSubclassKeepsItsOwnProcedure) {
  RecordingParent p;
  HWND edit = p.Add(L"Edit", L"", WS_BORDER, 10, 10, 80, 22, kEdit);
  HWND ud = p.Add(UPDOWN_CLASSW, L"", UDS_SETBUDDYINT | UDS_ARROWKEYS, 0, 0, 16, 10, kId);
  SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  // SetWindowLongPtrW returns the procedure it replaces, which at this point is the up-down's
  // hook. AboveHook must forward to that one, so it is installed after UDM_SETBUDDY.
  g_aboveHook = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AboveHook)));
  // The hook is no longer the outermost procedure here. Simply writing the edit's old procedure
  // back would cut AboveHook out, which the call count below would reveal.
  SendMessageW(ud, UDM_SETBUDDY, 0, 0);
  g_aboveCalls = 0;
  SetWindowTextW(edit, L"still an edit");
  EXPECT_GT(g_aboveCalls, 0);
  EXPECT_EQ(TextOf(edit), L"still an edit") << "the edit's own procedure answers";
  // Taken again as a buddy, the hook left in the chain serves it.
  SendMessageW(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  SendMessageW(ud, UDM_SETRANGE32, 0, 100);
  SendMessageW(ud, UDM_SETPOS32, 0, 42);
  EXPECT_EQ(TextOf(edit), L"42");
  // Sent straight to the edit, so it needs no focus but still runs through AboveHook and the hook
  // beneath it, stepping 42 to 43.
  SendMessageW(edit, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(SendMessageW(ud, UDM_GETPOS32, 0, 0), 43);
}

}  // namespace
}  // namespace sonvera::commctrl::tests
