/*
 * Drives the status bar control through window messages and compares replies, rectangles and
 * pixels with fixed expectations. Each test builds a RecordingParent first, because its
 * constructor registers the control classes and empties the shared event log, and then creates the
 * bar as its child. Drawing is checked by painting the parent and reading pixels back,
 * notifications through the parent's log or a callback. The tooltip test also has to pump for a
 * while, since tips appear after a delay.
 */
#include <gtest/gtest.h>

#include "platform/win32/commctrl/tests/TestUtil.h"

namespace sonvera::commctrl::tests {
namespace {

// The parent logs events under the sender's control id, so expected events and Codes filters rely
// on this number.
constexpr int kId = 41;

TEST(CcStatusBar, PartsAndTheirRectangles) {
  RecordingParent p(400, 300);
  HWND sb = CreateStatusWindowW(WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, L"Bereit", p.hwnd(), kId);
  ASSERT_TRUE(sb);
  // Entries are right edges in client coordinates, not widths; -1 stretches the last part to the
  // end of the bar.
  int edges[] = {100, 220, -1};
  EXPECT_TRUE(SendMessageW(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges)));
  // One slot more than there are parts: asking for 4 must still answer the real count, 3.
  int back[4] = {};
  EXPECT_EQ(SendMessageW(sb, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(back)), 3);
  EXPECT_EQ((std::vector<int>(back, back + 3)), (std::vector<int>{100, 220, -1}));
  RECT client;
  GetClientRect(sb, &client);
  struct Want {
    int part;
    int left, right;
  };
  int grip = GetSystemMetrics(SM_CXVSCROLL);
  // Each part after the first begins 2 pixels past the previous edge, so 100 gives 102 and 220
  // gives 222. The last one ends a scroll bar's width early to leave room for the grip.
  const Want wants[] = {{0, 0, 100}, {1, 102, 220}, {2, 222, static_cast<int>(client.right) - grip}};
  for (const auto& w : wants) {
    RECT r{};
    ASSERT_TRUE(SendMessageW(sb, SB_GETRECT, w.part, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.left, w.left) << "part " << w.part;
    EXPECT_EQ(r.right, w.right) << "part " << w.part;
    EXPECT_EQ(r.bottom, client.bottom);
  }
  RECT r{};
  // Valid indexes are 0 to 2. The count of 300 below has to be refused before the edges are read,
  // as the array holds only three.
  EXPECT_FALSE(SendMessageW(sb, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&r)));
  EXPECT_FALSE(SendMessageW(sb, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(edges)));
  EXPECT_FALSE(SendMessageW(sb, SB_SETPARTS, 300, reinterpret_cast<LPARAM>(edges)));
  // The creation text is part 0's.
  wchar_t buf[32] = {};
  // The low word is the length without the terminator; the high word carries the drawing type.
  EXPECT_EQ(LOWORD(SendMessageW(sb, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(buf))), 6);
  EXPECT_STREQ(buf, L"Bereit");
  // The grip sizes the window.
  RECT wr;
  // WM_NCHITTEST takes screen coordinates, hence the window rectangle and not the client one.
  GetWindowRect(sb, &wr);
  EXPECT_EQ(SendMessageW(sb, WM_NCHITTEST, 0, MAKELPARAM(wr.right - 3, wr.bottom - 3)), HTBOTTOMRIGHT);
  EXPECT_EQ(SendMessageW(sb, WM_NCHITTEST, 0, MAKELPARAM(wr.left + 3, wr.bottom - 3)), HTCLIENT);
}

TEST(CcStatusBar, TextKindsAndLengths) {
  RecordingParent p;
  HWND sb = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"", p.hwnd(), kId);
  int edges[] = {120, -1};
  SendMessageW(sb, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  struct Case {
    int part;
    WPARAM type;
    const wchar_t* text;
    // Low word length, high word type: eight characters of type 0 give MAKELONG(8, 0).
    LRESULT length;  // SB_GETTEXTLENGTHW
  };
  const Case cases[] = {
      {0, 0, L"12 Titel", MAKELONG(8, 0)},
      {1, SBT_NOBORDERS, L"Ä", MAKELONG(1, SBT_NOBORDERS)},
      {1, SBT_POPOUT, L"", MAKELONG(0, SBT_POPOUT)},
      {SB_SIMPLEID, 0, L"Einfach", MAKELONG(7, 0)},
  };
  for (const auto& c : cases) {
    // The part index occupies the low byte and the SBT_ type the bits above it, so one OR packs
    // both.
    EXPECT_TRUE(SendMessageW(sb, SB_SETTEXTW, c.part | c.type, reinterpret_cast<LPARAM>(c.text)));
    EXPECT_EQ(SendMessageW(sb, SB_GETTEXTLENGTHW, c.part, 0), c.length) << c.part;
    // Starts non-empty, so the case with empty text proves that a terminator is written.
    wchar_t buf[32] = {L'x'};
    EXPECT_EQ(SendMessageW(sb, SB_GETTEXTW, c.part, reinterpret_cast<LPARAM>(buf)), c.length);
    EXPECT_STREQ(buf, c.text);
  }
  EXPECT_FALSE(SendMessageW(sb, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(L"zu weit")));
  // Owner-drawn parts answer their value instead of text.
  EXPECT_TRUE(SendMessageW(sb, SB_SETTEXTW, 1 | SBT_OWNERDRAW, 0x1234));
  // No buffer is passed: for an owner-drawn part the reply is the stored value itself.
  EXPECT_EQ(SendMessageW(sb, SB_GETTEXTW, 1, 0), 0x1234);
}

TEST(CcStatusBar, FollowsItsParentsSize) {
  RecordingParent p(400, 300);
  HWND sb = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"", p.hwnd(), kId);
  // Maps both corners into the parent's client coordinates, so the result compares directly with
  // the parent's client rectangle.
  auto placed = [&] {
    RECT r;
    GetWindowRect(sb, &r);
    MapWindowPoints(nullptr, p.hwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  RECT r = placed();
  RECT pc;
  GetClientRect(p.hwnd(), &pc);
  // No position or size was given at creation; the bar has to place itself along the bottom at
  // full width.
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, pc.right);
  EXPECT_EQ(r.bottom, pc.bottom);
  int height = r.bottom - r.top;
  EXPECT_GT(height, 14);
  // The parent forwards its WM_SIZE; the bar moves to the new bottom.
  SetWindowPos(p.hwnd(), nullptr, 0, 0, 520, 240, SWP_NOMOVE | SWP_NOZORDER);
  // ParentProc has no WM_SIZE case, so the test sends the message itself. The bar works out its
  // place from the parent, so zero arguments are enough.
  SendMessageW(sb, WM_SIZE, 0, 0);
  r = placed();
  GetClientRect(p.hwnd(), &pc);
  EXPECT_EQ(r.right, pc.right);
  EXPECT_EQ(r.bottom, pc.bottom);
  EXPECT_EQ(r.bottom - r.top, height);
  // The new minimum takes effect with the next WM_SIZE. Borders come on top of it, so the height
  // ends above 40.
  SendMessageW(sb, SB_SETMINHEIGHT, 40, 0);
  SendMessageW(sb, WM_SIZE, 0, 0);
  r = placed();
  EXPECT_GT(r.bottom - r.top, 40);
  // CCS_TOP keeps it at the top.
  HWND top = CreateStatusWindowW(WS_CHILD | WS_VISIBLE | CCS_TOP, L"", p.hwnd(), kId + 1);
  RECT tr;
  GetWindowRect(top, &tr);
  MapWindowPoints(nullptr, p.hwnd(), reinterpret_cast<POINT*>(&tr), 2);
  EXPECT_EQ(tr.top, 0);
}

TEST(CcStatusBar, OwnerDrawAndSimpleMode) {
  RecordingParent p;
  HWND sb = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"", p.hwnd(), kId);
  int edges[] = {100, -1};
  SendMessageW(sb, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  SendMessageW(sb, SB_SETTEXTW, 1 | SBT_OWNERDRAW, 0xBEEF);
  p.Clear();
  Paint(p.hwnd());
  // The fields are message, control id, part and stored value. Comparing the whole list also shows
  // that part 0, which is not owner-drawn, sends nothing.
  EXPECT_EQ(p.Events(WM_DRAWITEM), (std::vector<Event>{{WM_DRAWITEM, kId, 1, 0xBEEF}}));
  RECT r{};
  SendMessageW(sb, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&r));
  // ParentProc fills unselected items with COLOR_WINDOW, so this colour shows that its drawing
  // reached the bar.
  EXPECT_EQ(Pixel(sb, (r.left + r.right) / 2, (r.top + r.bottom) / 2), GetSysColor(COLOR_WINDOW));
  // Simple mode: one part over the whole bar, announced to the parent.
  p.Clear();
  // The repeated call changes no state, and the exact comparison below allows just one
  // notification.
  SendMessageW(sb, SB_SIMPLE, TRUE, 0);
  SendMessageW(sb, SB_SIMPLE, TRUE, 0);
  EXPECT_EQ(p.Codes(kId), std::vector<UINT>{SBN_SIMPLEMODECHANGE});
  EXPECT_TRUE(SendMessageW(sb, SB_ISSIMPLE, 0, 0));
  SendMessageW(sb, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  RECT client;
  GetClientRect(sb, &client);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, client.right);
  p.Clear();
  Paint(p.hwnd());
  EXPECT_TRUE(p.Events(WM_DRAWITEM).empty()) << "the owner-drawn part is hidden in simple mode";
}

TEST(CcStatusBar, BordersAndAlignedText) {
  RecordingParent p;
  HWND sb = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"", p.hwnd(), kId);
  int edges[] = {100, 200, 300};
  SendMessageW(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
  // Two leading tabs right-align the text, which the pixel counts at the end rely on.
  SendMessageW(sb, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"\t\tRechts"));
  SendMessageW(sb, SB_SETTEXTW, 1 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(L""));
  SendMessageW(sb, SB_SETTEXTW, 2 | SBT_POPOUT, reinterpret_cast<LPARAM>(L""));
  Paint(p.hwnd());
  struct Case {
    int part;
    COLORREF topLeft;
  };
  // The top edge tells the types apart: sunken by default, flat without borders, raised for
  // SBT_POPOUT.
  const Case cases[] = {{0, GetSysColor(COLOR_3DSHADOW)},
                        {1, GetSysColor(COLOR_3DFACE)},
                        {2, GetSysColor(COLOR_3DLIGHT)}};
  for (const auto& c : cases) {
    RECT r{};
    SendMessageW(sb, SB_GETRECT, c.part, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(Pixel(sb, r.left + 5, r.top), c.topLeft) << "part " << c.part;
  }
  RECT r{};
  SendMessageW(sb, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  // Insets of 2 pixels keep the border out of the count. With part 0 spanning 0 to 100, the halves
  // cover x 2 to 40 and 50 to 98.
  RECT leftHalf{r.left + 2, r.top + 2, (r.left + r.right) / 2 - 10, r.bottom - 2};
  RECT rightHalf{(r.left + r.right) / 2, r.top + 2, r.right - 2, r.bottom - 2};
  EXPECT_EQ(CountDark(sb, leftHalf), 0);
  EXPECT_GT(CountDark(sb, rightHalf), 5);
}

TEST(CcStatusBar, ClickReportsThePart) {
  RecordingParent p;
  HWND sb = CreateStatusWindowW(WS_CHILD | WS_VISIBLE, L"", p.hwnd(), kId);
  int edges[] = {100, -1};
  SendMessageW(sb, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  std::vector<DWORD_PTR> parts;
  // A handler is needed because the log has no part index for NM_CLICK: ValueOf records 0 for that
  // code.
  p.OnNotify(NM_CLICK, [&](NMHDR* h) {
    parts.push_back(reinterpret_cast<NMMOUSE*>(h)->dwItemSpec);
    return LRESULT{0};
  });
  Click(sb, 150, 8);
  Click(sb, 20, 8);
  EXPECT_EQ(parts, (std::vector<DWORD_PTR>{1, 0}));
}

}  // namespace
}  // namespace sonvera::commctrl::tests

namespace sonvera::commctrl::tests {
namespace {

// Answers the first tooltip window of the thread that owns sameThread, or null if there is none. A
// tooltip is a popup, not a child of the bar, so the search covers the thread's top-level windows.
HWND FindTooltip(HWND sameThread) {
  HWND found = nullptr;
  EnumThreadWindows(
      GetWindowThreadProcessId(sameThread, nullptr),
      [](HWND h, LPARAM lp) -> BOOL {
        wchar_t cls[64] = {};
        GetClassNameW(h, cls, 64);
        if (std::wstring(cls) == TOOLTIPS_CLASSW) {
          *reinterpret_cast<HWND*>(lp) = h;
          // FALSE ends the enumeration, so a later tooltip cannot replace the one found.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

TEST(CcStatusBar, TipTextShowsOnlyForCutText) {
  RecordingParent p;
  HWND sb = CreateStatusWindowW(WS_CHILD | WS_VISIBLE | SBARS_TOOLTIPS, L"", p.hwnd(), kId);
  // Part 0 is too narrow for its long text while part 1 has ample room for OK. Both get a tip
  // text, so only the fit decides.
  int edges[] = {60, -1};
  SendMessageW(sb, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  SendMessageW(sb, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(L"Ein sehr langer Text"));
  SendMessageW(sb, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(L"OK"));
  SendMessageW(sb, SB_SETTIPTEXTW, 0, reinterpret_cast<LPARAM>(L"Lang"));
  SendMessageW(sb, SB_SETTIPTEXTW, 1, reinterpret_cast<LPARAM>(L"Kurz"));
  HWND tip = FindTooltip(p.hwnd());
  ASSERT_TRUE(tip);
  // Cuts the initial delay to 50 ms, well within the 300 ms pumped after each move.
  SendMessageW(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 50);
  struct Case {
    int x;
    bool shows;
  };
  for (const Case c : {Case{30, true}, Case{200, false}}) {
    Move(sb, c.x, 8);
    PumpFor(300);
    EXPECT_EQ(IsWindowVisible(tip) != FALSE, c.shows) << "x " << c.x;
    // Takes the pointer off the bar so the first case's tip is gone before the second expects
    // none.
    Move(p.hwnd(), 5, 5);
    PumpFor(200);
  }
}

}  // namespace
}  // namespace sonvera::commctrl::tests
