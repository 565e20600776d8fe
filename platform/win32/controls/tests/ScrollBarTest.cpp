/*
 * Drives scroll bars with simulated mouse and key input and checks the scroll codes, positions and
 * last errors that result. Bars that are controls report to Parent, which records the messages but
 * leaves the position alone. Bars that belong to a window report to ViewProc, which records each
 * code in g_viewScrolls and also moves the position. The flag g_viewHandsOnTheMouse selects
 * whether ViewProc passes messages to ScrollBarMouse or leaves them to DefWindowProcW. Both
 * globals outlive a test, so tests clear the record after their setup and put the flag back to
 * true.
 */
#include <gtest/gtest.h>

#include "platform/win32/controls/tests/ControlTestUtil.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/user/Headless.h"

namespace sonvera::controls::tests {
namespace {

// One gesture and the codes it must produce. A path with a single point is a press and release on
// the same spot.
struct ScrollCase {
  const char* name;
  std::vector<POINT> path;  // down at the first point, moves, up at the last
  std::vector<std::pair<int, int>> expected;  // (code, pos) of WM_VSCROLL, pos only for thumb codes
};

// A vertical bar 20x200 at range 0..100, page 10, position 0: arrows are
// 20 high, the track 160, the thumb 160*10/101 = 15 pixels.
TEST(CtlScrollBar, MouseOnTheControlSendsScrollCodesInOrder) {
  // The last position is 100 - 10 + 1 = 91, spread over 145 free pixels. The drag starts at y 25,
  // inside the thumb; moving to 60 is 35 pixels, 35 * 91 / 145 = 21.97, position 22, and moving to
  // 83 is 58 pixels, 36.4, position 36. The release at the same point adds no further
  // SB_THUMBTRACK.
  const ScrollCase cases[] = {
      {"up arrow", {{10, 5}}, {{SB_LINEUP, 0}, {SB_ENDSCROLL, 0}}},
      {"down arrow", {{10, 195}}, {{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}},
      {"track below the thumb", {{10, 120}}, {{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}},
      // Thumb starts at 20; dragging by 58 of 145 free pixels is position 36.
      {"thumb drag", {{10, 25}, {10, 60}, {10, 83}},
       {{SB_THUMBTRACK, 22}, {SB_THUMBTRACK, 36}, {SB_THUMBPOSITION, 36}, {SB_ENDSCROLL, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new parent and bar for each case, so no position or recorded message carries over from the
    // one before.
    Parent parent;
    HWND bar = parent.Add(L"ScrollBar", L"", SBS_VERT, 10, 10, 20, 200, 7);
    SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 0, 0};
    SetScrollInfo(bar, SB_CTL, &si, TRUE);
    parent.Clear();
    Down(bar, c.path.front().x, c.path.front().y);
    for (size_t i = 1; i < c.path.size(); ++i) Move(bar, c.path[i].x, c.path[i].y);
    Up(bar, c.path.back().x, c.path.back().y);
    auto notes = parent.Notes(WM_VSCROLL);
    std::vector<std::pair<int, int>> got;
    for (const auto& n : notes) {
      EXPECT_EQ(n.id, 7);
      // The position is compared for the two thumb codes only; for the others it is replaced by 0
      // to match the table.
      got.push_back({n.code, n.code == SB_THUMBTRACK || n.code == SB_THUMBPOSITION ? n.pos : 0});
    }
    EXPECT_EQ(got, c.expected) << Describe(notes);
    // The bar holds the capture while the button is down, and the release has to give it back.
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// Reads the bar in the middle of a drag. Parent never answers the codes with a new position, so
// nPos stays 0 while nTrackPos follows the mouse. With the vertical bar's proportions the 75 pixel
// move comes to 75 * 91 / 145, about 47, hence the bound of 40.
TEST(CtlScrollBar, TrackPositionIsLiveOnlyWhileDragging) {
  Parent parent;
  HWND bar = parent.Add(L"ScrollBar", L"", SBS_HORZ, 10, 10, 200, 20, 8);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE, 0, 100, 10, 0, 0};
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
  Down(bar, 25, 10);
  Move(bar, 100, 10);
  // The query has to come before Up, because the track position is live only during the drag. It
  // is kept to compare with the final SB_THUMBPOSITION.
  SCROLLINFO q{sizeof(q), SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(bar, SB_CTL, &q));
  EXPECT_EQ(q.nPos, 0);  // the owner moves the position, not the bar
  EXPECT_GT(q.nTrackPos, 40);
  Up(bar, 100, 10);
  auto notes = parent.Notes(WM_HSCROLL);
  // Stops the test if there are too few notes, since size() - 2 below would otherwise wrap around.
  ASSERT_GE(notes.size(), 3u);
  EXPECT_EQ(notes.back().code, SB_ENDSCROLL);
  EXPECT_EQ(notes[notes.size() - 2].code, SB_THUMBPOSITION);
  EXPECT_EQ(notes[notes.size() - 2].pos, q.nTrackPos);
}

TEST(CtlScrollBar, RangeAndPositionRules) {
  Parent parent;
  HWND bar = parent.Add(L"ScrollBar", L"", SBS_VERT, 10, 10, 20, 200, 9);
  // Both start at -1 so that the zeros checked below must have been written by the call.
  int mn = -1, mx = -1;
  ASSERT_TRUE(GetScrollRange(bar, SB_CTL, &mn, &mx));
  EXPECT_EQ(mn, 0);  // a control starts with an empty range
  EXPECT_EQ(mx, 0);
  // Position 500 is out of range and is pulled back to 100 - 10 + 1 = 91, which SetScrollInfo
  // returns.
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 500, 0};
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, FALSE), 91);  // max - page + 1
  // SetScrollPos returns the previous position, 91, while the new one, -5, is raised to the
  // minimum 0.
  EXPECT_EQ(SetScrollPos(bar, SB_CTL, -5, FALSE), 91);
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
  EXPECT_EQ(SendMessageW(bar, SBM_GETPOS, 0, 0), 0);
  // A return of 0 is also a valid position, so the error code is cleared first and tells the
  // failure apart. The parent is not a scroll bar control, which is why SB_CTL is refused for it.
  SetLastError(0);
  EXPECT_EQ(SetScrollInfo(parent.hwnd(), SB_CTL, &si, FALSE), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SCROLLINFO bad = si;
  // cbSize tells the callee which form of the structure it was given; 3 fits none, so the call
  // fails even though the bar is valid.
  bad.cbSize = 3;
  EXPECT_FALSE(GetScrollInfo(bar, SB_CTL, &bad));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(GetScrollInfo(reinterpret_cast<HWND>(0x7777), SB_VERT, &si));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_FALSE(GetScrollInfo(parent.hwnd(), SB_VERT, &si));
  EXPECT_EQ(GetLastError(), ERROR_NO_SCROLLBARS);
}

// Each key gives its code followed by SB_ENDSCROLL, so four keys give eight codes. The position
// stays 0 because Parent does not move it, yet Home and the backward arrow still report.
TEST(CtlScrollBar, KeyboardOnAFocusedBar) {
  Parent parent;
  HWND bar = parent.Add(L"ScrollBar", L"", SBS_HORZ | WS_TABSTOP, 10, 10, 200, 20, 10);
  SetScrollRange(bar, SB_CTL, 0, 50, TRUE);
  SetFocus(bar);
  parent.Clear();
  Key(VK_RIGHT);
  Key(VK_NEXT);
  Key(VK_HOME);
  Key(VK_UP);  // the arrows work along either direction
  std::vector<int> got;
  for (const auto& n : parent.Notes(WM_HSCROLL)) got.push_back(n.code);
  std::vector<int> want{SB_LINERIGHT, SB_ENDSCROLL, SB_PAGERIGHT, SB_ENDSCROLL, SB_LEFT, SB_ENDSCROLL, SB_LINELEFT, SB_ENDSCROLL};
  EXPECT_EQ(got, want);
}

TEST(CtlScrollBar, DisabledArrowDoesNothing) {
  Parent parent;
  HWND bar = parent.Add(L"ScrollBar", L"", SBS_VERT, 10, 10, 20, 200, 9);
  SetScrollRange(bar, SB_CTL, 0, 50, TRUE);
  // Only the up arrow is turned off. The click on it sends nothing, while the down arrow still
  // sends its line code and SB_ENDSCROLL.
  EXPECT_TRUE(EnableScrollBar(bar, SB_CTL, ESB_DISABLE_UP));
  parent.Clear();
  Click(bar, 10, 5);
  EXPECT_TRUE(parent.Notes(WM_VSCROLL).empty());
  Click(bar, 10, 195);
  EXPECT_EQ(parent.Notes(WM_VSCROLL).size(), 2u);
}

// A window with its own bars, as a view scrolls: the procedure hands the
// mouse to ScrollBarMouse and moves the position on each code.
std::vector<std::pair<int, int>> g_viewScrolls;
// While true, ViewProc offers each message to ScrollBarMouse first; while false, mouse messages
// reach DefWindowProcW.
bool g_viewHandsOnTheMouse = true;
LRESULT ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r;
  // True means the message is fully handled and r holds its result. If it is false, r must not be
  // used.
  if (g_viewHandsOnTheMouse && ScrollBarMouse(hwnd, msg, wParam, lParam, &r)) return r;
  if (msg == WM_VSCROLL || msg == WM_HSCROLL) {
    int bar = msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
    // The high word is a signed 16-bit position, so it is cast to SHORT before it widens to int.
    g_viewScrolls.push_back({LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam))});
    SCROLLINFO si{sizeof(si), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(hwnd, bar, &si);
    int pos = si.nPos;
    switch (LOWORD(wParam)) {
      case SB_LINEDOWN: pos += 1; break;
      case SB_LINEUP: pos -= 1; break;
      case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
      case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
      // nTrackPos holds the full 32-bit position, while the message carries just 16 bits of it.
      case SB_THUMBTRACK: pos = si.nTrackPos; break;
      default: break;
    }
    // SB_THUMBPOSITION and SB_ENDSCROLL leave pos as it was, so they set the same position again;
    // the thumb has already been followed through SB_THUMBTRACK. Values past either end are
    // clamped by SetScrollPos.
    SetScrollPos(hwnd, bar, pos, TRUE);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Several tests call this. Once the class exists, a further registration fails and the first one
// stays in use, so the result is not checked.
HWND MakeView(Parent& parent, DWORD style) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = ViewProc;
  wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  wc.lpszClassName = L"SonveraCtlTestView";
  RegisterClassExW(&wc);
  return parent.Add(L"SonveraCtlTestView", L"", style, 20, 20, 200, 150, 50);
}

TEST(CtlWindowScrollBar, ArrowsPagesAndThumbOfANonClientBar) {
  Parent parent;
  HWND view = MakeView(parent, WS_VSCROLL);
  RECT cr;
  GetClientRect(view, &cr);
  EXPECT_EQ(cr.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(view, SB_VERT, &si, TRUE);
  g_viewScrolls.clear();
  // The bar lies outside the client area, so the clicks use window coordinates. The position goes
  // 0, then 1 by a line, 11 by a page of 10, and back to 10 by a line.
  ClickWindow(view, 192, 145);  // down arrow
  EXPECT_EQ(GetScrollPos(view, SB_VERT), 1);
  ClickWindow(view, 192, 100);  // track below the thumb
  EXPECT_EQ(GetScrollPos(view, SB_VERT), 11);
  ClickWindow(view, 192, 4);    // up arrow
  EXPECT_EQ(GetScrollPos(view, SB_VERT), 10);
  std::vector<std::pair<int, int>> want{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}, {SB_PAGEDOWN, 0},
                                        {SB_ENDSCROLL, 0}, {SB_LINEUP, 0},   {SB_ENDSCROLL, 0}};
  EXPECT_EQ(g_viewScrolls, want);
  // Drag the thumb to the bottom: the last position is max - page + 1.
  si.fMask = SIF_POS;
  // With SIF_POS as the mask, the thumb returns to the top while range and page stay as set above.
  si.nPos = 0;
  SetScrollInfo(view, SB_VERT, &si, TRUE);
  g_viewScrolls.clear();
  RECT wr;
  GetWindowRect(view, &wr);
  // These calls take screen coordinates, hence the window's origin is added. At y 20 the press
  // falls just below the up arrow, on the thumb at position 0.
  sonvera::win32::user::headless::MouseMove(wr.left + 192, wr.top + 20);
  sonvera::win32::user::headless::MouseButton(VK_LBUTTON, true, wr.left + 192, wr.top + 20);
  Pump();
  // y 400 is far below the 150 pixel window, so the drag ends at the last position, 99 - 10 + 1 =
  // 90.
  Move(view, 100, 400);
  Up(view, 100, 400);
  ASSERT_GE(g_viewScrolls.size(), 3u);
  EXPECT_EQ(g_viewScrolls[g_viewScrolls.size() - 2], (std::pair<int, int>{SB_THUMBPOSITION, 90}));
  EXPECT_EQ(GetScrollPos(view, SB_VERT), 90);
}

// A window that leaves everything to DefWindowProc gets its bars' codes too.
TEST(CtlWindowScrollBar, DefaultProcedureTracksTheBars) {
  Parent parent;
  HWND view = MakeView(parent, WS_VSCROLL);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(view, SB_VERT, &si, TRUE);
  g_viewScrolls.clear();
  // Switched off for this one click. ViewProc still handles the resulting WM_VSCROLL itself, which
  // is why the position reaches 1.
  g_viewHandsOnTheMouse = false;
  ClickWindow(view, 192, 145);  // down arrow
  g_viewHandsOnTheMouse = true;
  EXPECT_EQ(GetScrollPos(view, SB_VERT), 1);
  std::vector<std::pair<int, int>> want{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}};
  EXPECT_EQ(g_viewScrolls, want);
}

// The tracking after the press goes through DefWindowProcW as well: a
// thumb dragged in a window whose procedure knows nothing of its bars.
TEST(CtlWindowScrollBar, DefaultProcedureDragsTheThumb) {
  Parent parent;
  HWND view = MakeView(parent, WS_HSCROLL);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 49, 10, 0, 0};
  SetScrollInfo(view, SB_HORZ, &si, TRUE);
  g_viewScrolls.clear();
  g_viewHandsOnTheMouse = false;
  RECT wr;
  GetWindowRect(view, &wr);
  // Window coordinates again: the horizontal bar fills the bottom of the 150 pixel window, and
  // half its height up from there is its middle.
  int barY = 150 - GetSystemMetrics(SM_CYHSCROLL) / 2;
  int thumbX = GetSystemMetrics(SM_CXHSCROLL) + 4;  // just right of the left arrow
  sonvera::win32::user::headless::MouseMove(wr.left + thumbX, wr.top + barY);
  sonvera::win32::user::headless::MouseButton(VK_LBUTTON, true, wr.left + thumbX, wr.top + barY);
  Pump();
  EXPECT_EQ(GetCapture(), view);
  Move(view, 600, 20);  // far right, off the bar but within the drag band
  Up(view, 600, 20);
  // Restored before the checks, since a failing ASSERT leaves the test at once and later tests
  // would run with the flag off.
  g_viewHandsOnTheMouse = true;
  ASSERT_GE(g_viewScrolls.size(), 3u);
  EXPECT_EQ(g_viewScrolls.front().first, SB_THUMBTRACK);
  // The last position is 49 - 10 + 1 = 40, although the mouse went well past the end of the bar.
  EXPECT_EQ(g_viewScrolls[g_viewScrolls.size() - 2], (std::pair<int, int>{SB_THUMBPOSITION, 40}));
  EXPECT_EQ(g_viewScrolls.back(), (std::pair<int, int>{SB_ENDSCROLL, 0}));
  EXPECT_EQ(GetScrollPos(view, SB_HORZ), 40);
  EXPECT_NE(GetCapture(), view);
}

// A bar is unneeded when one page covers the whole range, as with 0..9 and page 20. Its style bit
// is then removed and the client area regains the full 200 pixels; a larger range brings it back.
// SIF_DISABLENOSCROLL keeps the bar in place instead.
TEST(CtlWindowScrollBar, UnneededBarHidesUnlessDisableNoScroll) {
  Parent parent;
  HWND view = MakeView(parent, WS_VSCROLL);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE, 0, 9, 20, 0, 0};
  SetScrollInfo(view, SB_VERT, &si, TRUE);
  EXPECT_FALSE(GetWindowLongW(view, GWL_STYLE) & WS_VSCROLL);
  RECT cr;
  GetClientRect(view, &cr);
  EXPECT_EQ(cr.right, 200);
  si.nMax = 99;
  SetScrollInfo(view, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongW(view, GWL_STYLE) & WS_VSCROLL);
  si.nMax = 5;
  si.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(view, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongW(view, GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(ShowScrollBar(view, SB_BOTH, FALSE));
  EXPECT_FALSE(GetWindowLongW(view, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL));
}

TEST(CtlWindowScrollBar, BarIsPaintedInTheNonClientArea) {
  Parent parent;
  HWND view = MakeView(parent, WS_VSCROLL | WS_HSCROLL);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
  SetScrollInfo(view, SB_VERT, &si, TRUE);
  SetScrollInfo(view, SB_HORZ, &si, TRUE);
  Paint(parent.hwnd());
  // The arrow's glyph is button text, its face 3-D face; the track is the scroll bar colour.
  int glyph = 0;
  // Scans the 16 by 16 arrow square at the top of the vertical bar, x 184 to 199, adding 1 for
  // each pixel in the text colour. The low threshold leaves the glyph's exact shape open.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      glyph += sonvera::gdi::testing::WindowPixel(view, 184 + x, y) == GetSysColor(COLOR_BTNTEXT);
  EXPECT_GT(glyph, 3);
  // Both thumbs stand at position 0 with a page of a tenth of the range, so these points lie on
  // bare track.
  EXPECT_EQ(sonvera::gdi::testing::WindowPixel(view, 192, 80), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(sonvera::gdi::testing::WindowPixel(view, 100, 142), GetSysColor(COLOR_SCROLLBAR));
}

}  // namespace
}  // namespace sonvera::controls::tests
