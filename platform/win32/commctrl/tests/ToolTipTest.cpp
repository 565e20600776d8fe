/*
 * Drives a Win32 tooltip control through its messages and checks what a user and the owning window
 * would notice: visibility, position, pixels and the order of notifications. Each test creates a
 * RecordingParent, which serves as owner of the tip and logs the events it receives. The usual
 * path is MakeTip, then a TTTOOLINFOW passed to TTM_ADDTOOLW, then pointer moves or TTM_POPUP,
 * while PumpUntil and PumpFor let the delay timers run. Since setup and earlier hovers are logged
 * too, tests call p.Clear() just before the action whose exact event list they compare.
 */
#include <gtest/gtest.h>

#include "platform/win32/commctrl/tests/TestUtil.h"

namespace sonvera::commctrl::tests {
namespace {

// Milliseconds. The tests that expect no tip wait kInitial * 2 = 240 ms, long enough for a wrongly
// started initial delay to run out.
constexpr int kInitial = 120;

// The tip starts without tools and hidden, with short initial and reshow delays and a 5000 ms
// auto-pop that stays out of the way. Tests that need other delays override them afterwards; the
// last TTM_SETDELAYTIME wins.
HWND MakeTip(HWND owner, DWORD style = TTS_ALWAYSTIP) {
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, kInitial);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 5000);
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_RESHOW, 40);
  return tip;
}

// The default TTF_SUBCLASS lets the tooltip watch the mouse messages of hwnd itself, so a plain
// Move is enough to trigger it. Passing other flags replaces that default rather than adding to
// it.
TTTOOLINFOW RectTool(HWND hwnd, UINT_PTR id, RECT r, const wchar_t* text, UINT flags = TTF_SUBCLASS) {
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  ti.uFlags = flags;
  ti.hwnd = hwnd;
  ti.uId = id;
  ti.rect = r;
  // The field is non-const although the text is only input here. The pointer is handed on
  // unchanged, which also lets the marker value LPSTR_TEXTCALLBACKW through; it must never be read
  // as a string.
  ti.lpszText = const_cast<LPWSTR>(text);
  return ti;
}

// Keeps three notification codes in their order of arrival, so comparing the whole vector also
// catches duplicates and a wrong sequence. The TTN_ constants are unsigned, hence the casts before
// comparing with the int code.
std::vector<Event> TipEvents(const RecordingParent& p) {
  std::vector<Event> out;
  for (const auto& e : p.Events(WM_NOTIFY))
    if (e.code == static_cast<int>(TTN_SHOW) || e.code == static_cast<int>(TTN_POP) ||
        e.code == static_cast<int>(TTN_GETDISPINFOW))
      out.push_back(e);
  return out;
}

// Expected counterpart to TipEvents: the last field is the uId of the tool, and the second is 0
// because MakeTip creates the tip without a control id.
Event Tip(UINT code, UINT_PTR id) { return Event{WM_NOTIFY, 0, static_cast<int>(code), static_cast<LONG_PTR>(id)}; }

TEST(CcToolTip, AppearsAfterItsDelayAndVanishesAfterAutopop) {
  RecordingParent p;
  HWND tip = MakeTip(p.hwnd());
  // Shortens the 5000 ms from MakeTip so that the wait for the tip to vanish stays brief.
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 400);
  TTTOOLINFOW ti = RectTool(p.hwnd(), 7, RECT{20, 20, 120, 60}, L"Wähle ein Genre");
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(GetWindowLongW(tip, GWL_EXSTYLE) & WS_EX_TOPMOST, static_cast<LONG>(WS_EX_TOPMOST));
  p.Clear();
  Move(p.hwnd(), 50, 40);
  EXPECT_FALSE(IsWindowVisible(tip)) << "not before the initial delay";
  // The clock starts only after Move has returned, when the delay may already be running. The
  // check below therefore allows 20 ms less than the delay: 120 - 20 = 100 ms.
  auto shownAt = std::chrono::steady_clock::now();
  auto start = shownAt;
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }));
  shownAt = std::chrono::steady_clock::now();
  EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(shownAt - start).count(), kInitial - 20);
  EXPECT_EQ(GetActiveWindow(), p.hwnd()) << "the tip never takes activation";
  TTTOOLINFOW cur{};
  // The control recognises the structure layout by cbSize, so it must be filled in before a query
  // as well as before adding a tool.
  cur.cbSize = sizeof(cur);
  EXPECT_TRUE(SendMessageW(tip, TTM_GETCURRENTTOOLW, 0, reinterpret_cast<LPARAM>(&cur)));
  EXPECT_EQ(cur.uId, 7u);
  // Below the pointer.
  RECT wr;
  GetWindowRect(tip, &wr);
  POINT cursor;
  GetCursorPos(&cursor);
  EXPECT_GT(wr.top, cursor.y);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(tip); }));
  EXPECT_EQ(TipEvents(p), (std::vector<Event>{Tip(TTN_SHOW, 7), Tip(TTN_POP, 7)})) << Describe(p.Events());
  // Resting on after the auto-pop does not bring it back.
  Move(p.hwnd(), 52, 41);
  // The move to (52, 41) stays inside the same tool, so it must not count as a new entry that
  // starts the delay again.
  PumpFor(kInitial * 2);
  EXPECT_FALSE(IsWindowVisible(tip));
  DestroyWindow(tip);
}

TEST(CcToolTip, CallbackTextIsAskedForAndDrawn) {
  RecordingParent p;
  HWND tip = MakeTip(p.hwnd());
  TTTOOLINFOW ti = RectTool(p.hwnd(), 1876, RECT{0, 0, 200, 100}, LPSTR_TEXTCALLBACKW);
  // An application value kept with the tool; the handler below must find it again in the
  // notification.
  ti.lParam = 55;
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  LPARAM seenParam = 0;
  p.OnNotify(TTN_GETDISPINFOW, [&](NMHDR* h) {
    auto* di = reinterpret_cast<NMTTDISPINFOW*>(h);
    seenParam = di->lParam;
    // szText is the 80-character buffer inside the notification itself, so the text outlives the
    // handler without any allocation. Longer answers would need lpszText to point to storage that
    // stays valid after the return.
    wcscpy(di->szText, L"Gewählt");
    di->lpszText = di->szText;
    return LRESULT{0};
  });
  // A fixed, strong background makes the pixel check below independent of the system's tooltip
  // colour.
  SendMessageW(tip, TTM_SETTIPBKCOLOR, RGB(255, 0, 0), 0);
  p.Clear();
  Move(p.hwnd(), 30, 30);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }));
  // The text is asked for exactly once and before the tip shows, since its size depends on the
  // answer.
  EXPECT_EQ(TipEvents(p), (std::vector<Event>{Tip(TTN_GETDISPINFOW, 1876), Tip(TTN_SHOW, 1876)}));
  EXPECT_EQ(seenParam, 55);
  Paint(tip);
  RECT client;
  GetClientRect(tip, &client);
  EXPECT_EQ(Pixel(tip, 0, 0), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(Pixel(tip, 2, 2), RGB(255, 0, 0));
  // Shrinking by 2 pixels on each side keeps the frame out of the count, so the dark pixels come
  // from the text.
  RECT inner = client;
  InflateRect(&inner, -2, -2);
  EXPECT_GT(CountDark(tip, inner), 10) << "the text is drawn";
  // An empty answer shows nothing.
  p.OnNotify(TTN_GETDISPINFOW, [](NMHDR* h) {
    reinterpret_cast<NMTTDISPINFOW*>(h)->szText[0] = 0;
    return LRESULT{0};
  });
  // Hiding the tip first makes TTM_POPUP start from an invisible window; otherwise the tip from
  // the first half could still be standing there.
  SendMessageW(tip, TTM_POP, 0, 0);
  SendMessageW(tip, TTM_POPUP, 0, 0);
  EXPECT_FALSE(IsWindowVisible(tip));
  DestroyWindow(tip);
}

TEST(CcToolTip, MaxWidthWrapsIntoLines) {
  RecordingParent p;
  HWND tip = MakeTip(p.hwnd());
  const wchar_t* text = L"Wählen Sie ein vorhandenes Genre oder geben Sie ein neues ein";
  TTTOOLINFOW ti = RectTool(p.hwnd(), 2, RECT{0, 0, 200, 100}, text);
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  // TTM_POPUP shows the tip for the place of the last mouse message, so the pointer has to be on
  // the tool first. In return the test need not wait for the delay.
  Move(p.hwnd(), 10, 10);
  SendMessageW(tip, TTM_POPUP, 0, 0);
  ASSERT_TRUE(IsWindowVisible(tip));
  RECT one;
  GetWindowRect(tip, &one);
  // The message returns the previous limit, and -1 means that none was set, so the size in one
  // belongs to unwrapped text.
  EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 100), -1);
  SendMessageW(tip, TTM_UPDATE, 0, 0);
  RECT wrapped;
  GetWindowRect(tip, &wrapped);
  EXPECT_LE(wrapped.right - wrapped.left, 100 + 8);
  // A one-line tip 20 pixels high would ask for at least 3 * 20 - 12 = 48. The subtraction is
  // needed because each measured height includes the frame, which three wrapped lines share.
  EXPECT_GE(wrapped.bottom - wrapped.top, 3 * (one.bottom - one.top) - 12) << "at least three lines";
  EXPECT_GT(one.right - one.left, 200);
  DestroyWindow(tip);
}

TEST(CcToolTip, ClickAndLeavingHideTheTip) {
  struct Case {
    const char* name;
    bool click;  // else the pointer leaves the tool
  };
  // Parent and tip are created anew for each case, so neither events nor hover state carry over.
  for (const Case c : {Case{"click", true}, Case{"leave", false}}) {
    RecordingParent p;
    HWND tip = MakeTip(p.hwnd());
    TTTOOLINFOW ti = RectTool(p.hwnd(), 3, RECT{20, 20, 120, 60}, L"Text");
    SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    Move(p.hwnd(), 30, 30);
    ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; })) << c.name;
    // Drops the TTN_SHOW from the hover above; the list compared at the end must hold the TTN_POP
    // alone.
    p.Clear();
    if (c.click) {
      Down(p.hwnd(), 30, 30);
      Up(p.hwnd(), 30, 30);
      // A click has to hide the tip at once, so this is checked without pumping for it. Leaving
      // the tool may take a while, so that branch waits up to 2000 ms.
      EXPECT_FALSE(IsWindowVisible(tip)) << c.name;
    } else {
      Move(p.hwnd(), 300, 200);
      EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(tip); }, 2000)) << c.name;
    }
    EXPECT_EQ(TipEvents(p), (std::vector<Event>{Tip(TTN_POP, 3)})) << c.name;
    DestroyWindow(tip);
  }
}

TEST(CcToolTip, MovingToAnotherToolReshowsQuickly) {
  RecordingParent p;
  HWND tip = MakeTip(p.hwnd());
  // Far above the 40 ms reshow delay from MakeTip, so a tip that appears within the 1200 ms limit
  // below cannot have waited for the initial delay.
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 1500);
  TTTOOLINFOW a = RectTool(p.hwnd(), 1, RECT{0, 0, 100, 50}, L"Erster");
  // The rectangles share the edge x = 100. Right edges are exclusive, so that column belongs to
  // the second tool and there is no gap between the two.
  TTTOOLINFOW b = RectTool(p.hwnd(), 2, RECT{100, 0, 200, 50}, L"Zweiter");
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&a));
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&b));
  Move(p.hwnd(), 10, 10);
  SendMessageW(tip, TTM_POPUP, 0, 0);
  ASSERT_TRUE(IsWindowVisible(tip));
  p.Clear();
  auto start = std::chrono::steady_clock::now();
  Move(p.hwnd(), 150, 10);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }, 1200)) << "the reshow delay, not the initial one";
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count(),
            1400);
  // Visibility alone would not tell the two tips apart; the ids prove that tool 1 was hidden
  // before tool 2 was shown.
  EXPECT_EQ(TipEvents(p), (std::vector<Event>{Tip(TTN_POP, 1), Tip(TTN_SHOW, 2)}));
  DestroyWindow(tip);
}

TEST(CcToolTip, RelayedWindowToolsAndDeactivation) {
  RecordingParent p;
  HWND button = p.Add(L"Button", L"OK", BS_PUSHBUTTON, 200, 100, 80, 24, 12);
  HWND tip = MakeTip(p.hwnd());
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof(ti);
  // With this flag uId holds a window handle instead of a number, and rect is not used.
  // TTF_SUBCLASS is left out on purpose, so the tip depends on relayed messages.
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = p.hwnd();
  ti.uId = reinterpret_cast<UINT_PTR>(button);
  ti.lpszText = const_cast<LPWSTR>(L"Knopf");
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  // A hand-made copy of what a message loop would relay. lParam is in client coordinates of m.hwnd
  // and matches the Move below.
  MSG m{};
  m.hwnd = button;
  m.message = WM_MOUSEMOVE;
  m.lParam = MAKELPARAM(5, 5);
  Move(button, 5, 5);
  // Not subclassed: nothing happens until the move is relayed.
  PumpFor(kInitial * 2);
  EXPECT_FALSE(IsWindowVisible(tip));
  SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(tip) != FALSE; }));
  // TTF_IDISHWND tools cover the whole window.
  TTHITTESTINFOW hit{};
  hit.hwnd = button;
  // Client coordinates of the 80 x 24 button, close to its far corner and away from the relayed
  // point (5, 5).
  hit.pt = POINT{70, 20};
  hit.ti.cbSize = sizeof(hit.ti);
  EXPECT_TRUE(SendMessageW(tip, TTM_HITTESTW, 0, reinterpret_cast<LPARAM>(&hit)));
  EXPECT_EQ(hit.ti.uId, reinterpret_cast<UINT_PTR>(button));
  // The button starts at (200, 100) in the parent, so this is 5 pixels inside it. The message
  // expects screen coordinates, hence the conversion.
  POINT sp{205, 105};
  ClientToScreen(p.hwnd(), &sp);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(tip, TTM_WINDOWFROMPOINT, 0, reinterpret_cast<LPARAM>(&sp))), button);
  // A deactivated tooltip hides and stays hidden.
  SendMessageW(tip, TTM_ACTIVATE, FALSE, 0);
  EXPECT_FALSE(IsWindowVisible(tip));
  m.lParam = MAKELPARAM(6, 6);
  Move(p.hwnd(), 10, 10);
  // Relaying a move over the parent first and one over the button second looks like leaving and
  // re-entering the tool, which would start the delay if the tooltip were active.
  m.hwnd = p.hwnd();
  SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  m.hwnd = button;
  SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  PumpFor(kInitial * 2);
  EXPECT_FALSE(IsWindowVisible(tip));
  DestroyWindow(tip);
}

TEST(CcToolTip, TrackingFollowsThePosition) {
  RecordingParent p;
  HWND tip = MakeTip(p.hwnd());
  // A tracking tool follows messages instead of the pointer, so an empty rectangle is enough.
  // TTF_ABSOLUTE makes the tip's corner land exactly on the given point.
  TTTOOLINFOW ti = RectTool(p.hwnd(), 9, RECT{}, L"00:42", TTF_TRACK | TTF_ABSOLUTE);
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  // Screen coordinates, x in the low word and y in the high word. Sent before activation so that
  // the first appearance is already in place.
  SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(300, 200));
  SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  ASSERT_TRUE(IsWindowVisible(tip));
  RECT wr;
  GetWindowRect(tip, &wr);
  EXPECT_EQ(wr.left, 300);
  EXPECT_EQ(wr.top, 200);
  SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(410, 250));
  GetWindowRect(tip, &wr);
  EXPECT_EQ(wr.left, 410);
  EXPECT_EQ(wr.top, 250);
  // Tracking tips do not pop by themselves nor on mouse moves.
  Move(p.hwnd(), 5, 5);
  PumpFor(200);
  EXPECT_TRUE(IsWindowVisible(tip));
  SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  EXPECT_FALSE(IsWindowVisible(tip));
  DestroyWindow(tip);
}

TEST(CcToolTip, CenterTipSitsBelowTheMiddleOfTheTool) {
  RecordingParent p;
  HWND tip = MakeTip(p.hwnd());
  TTTOOLINFOW ti = RectTool(p.hwnd(), 4, RECT{100, 50, 200, 80}, L"Mitte", TTF_SUBCLASS | TTF_CENTERTIP);
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  // Well left of the tool's middle, so a tip centred on the pointer instead of the tool would
  // fail.
  Move(p.hwnd(), 110, 60);
  SendMessageW(tip, TTM_POPUP, 0, 0);
  ASSERT_TRUE(IsWindowVisible(tip));
  RECT wr;
  GetWindowRect(tip, &wr);
  // Middle and bottom of the tool: (100 + 200) / 2 = 150 and 80, turned into screen coordinates to
  // match GetWindowRect. The tolerance of 1 below absorbs the rounding for odd widths.
  POINT tool{150, 80};
  ClientToScreen(p.hwnd(), &tool);
  EXPECT_NEAR((wr.left + wr.right) / 2, tool.x, 1);
  EXPECT_EQ(wr.top, tool.y + 2);
  DestroyWindow(tip);
}

TEST(CcToolTip, ToolBookkeeping) {
  RecordingParent p;
  HWND tip = MakeTip(p.hwnd());
  TTTOOLINFOW ti = RectTool(p.hwnd(), 5, RECT{1, 2, 3, 4}, L"Alt", 0);
  EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti))) << "the same tool twice";
  // The new id rules out rejection as a duplicate, so only the wrong cbSize can be the reason for
  // the failure.
  TTTOOLINFOW bad = ti;
  bad.cbSize = 8;
  bad.uId = 6;
  EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&bad)));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  // Window and uId identify the tool, so the same structure serves for changing its text and its
  // rectangle in two separate steps.
  ti.lpszText = const_cast<LPWSTR>(L"Neu");
  SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
  ti.rect = RECT{10, 20, 30, 40};
  SendMessageW(tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
  wchar_t buf[80] = {};
  TTTOOLINFOW out{};
  out.cbSize = sizeof(out);
  out.hwnd = p.hwnd();
  out.uId = 5;
  // The text is copied into the caller's buffer. The message carries no buffer length, so this
  // pointer must lead to enough room.
  out.lpszText = buf;
  EXPECT_TRUE(SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&out)));
  EXPECT_STREQ(buf, L"Neu");
  EXPECT_EQ(out.rect.left, 10);
  EXPECT_EQ(out.rect.bottom, 40);
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
  EXPECT_FALSE(SendMessageW(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&out)));
  // Delay defaults follow the double-click time, and TTDT_AUTOMATIC sets all three.
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_AUTOMATIC, 300);
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), 3000);
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_RESHOW, 0), 60);
  // A negative time restores the default of this one delay.
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, -1);
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), static_cast<LRESULT>(GetDoubleClickTime()));
  DestroyWindow(tip);
}

TEST(CcToolTip, SubclassIsUndoneWhenTheTooltipGoes) {
  RecordingParent p;
  // The tool belongs to a child window here, so its window procedure can be compared before,
  // during and after the tooltip's life.
  HWND child = p.Add(L"Static", L"", SS_NOTIFY, 10, 10, 100, 40, 77);
  WNDPROC before = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(child, GWLP_WNDPROC));
  HWND tip = MakeTip(p.hwnd());
  TTTOOLINFOW ti = RectTool(child, 1, RECT{0, 0, 100, 40}, L"x");
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  // The procedure is already replaced when the tool is added, not at the first mouse message.
  EXPECT_NE(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(child, GWLP_WNDPROC)), before);
  DestroyWindow(tip);
  EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(child, GWLP_WNDPROC)), before);
}

}  // namespace
}  // namespace sonvera::commctrl::tests
