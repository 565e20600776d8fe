/*
 * Drives list boxes, and a drop-down list where focus drawing is compared, with injected input and
 * LB_ messages in a headless parent window. The checks cover lookups, the three selection modes,
 * owner drawing, scrolling, sizing and focus cues. Most tests fill a list, clear the recorded
 * notifications, act on it, and then compare indexes, codes or pixels. Item positions are asked
 * from the control, so clicks and expectations follow the current scroll position and font.
 */
#include <gtest/gtest.h>

#include "platform/win32/controls/tests/ControlTestUtil.h"
#include "platform/win32/user/Headless.h"
#include "platform/win32/user/UiState.h"

namespace sonvera::controls::tests {
namespace {

namespace hl = sonvera::win32::user::headless;

// LBS_NOINTEGRALHEIGHT keeps the requested height, which the geometry checks depend on. Numbers
// below 10 get a leading zero, as in "Item 07", so the texts have equal length. The record is
// cleared last, so callers see only what they cause themselves.
HWND MakeList(Parent& parent, DWORD style, int items, int id = 40, int height = 130) {
  HWND l = parent.Add(L"ListBox", L"", WS_BORDER | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | style, 10, 10, 150, height, id);
  for (int i = 0; i < items; ++i) {
    std::wstring s = L"Item " + std::wstring(i < 10 ? L"0" : L"") + std::to_wstring(i);
    SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  }
  parent.Clear();
  return l;
}

// The item rectangle is in client coordinates and moves with scrolling, so ask again after a
// scroll. For an item out of view the result lies outside the client area and is no use for a
// click.
int ItemY(HWND l, int i) {
  RECT r{};
  SendMessageW(l, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
  return (r.top + r.bottom) / 2;
}

// Holds up to 64 indexes. An error result, such as a single-selection list gives, turns into an
// empty vector just like an empty selection.
std::vector<int> Selection(HWND l) {
  int buf[64];
  LRESULT n = SendMessageW(l, LB_GETSELITEMS, 64, reinterpret_cast<LPARAM>(buf));
  return n > 0 ? std::vector<int>(buf, buf + n) : std::vector<int>{};
}

TEST(CtlListBox, SortedStringsAndLookups) {
  Parent parent;
  HWND l = parent.Add(L"ListBox", L"", LBS_SORT | LBS_NOTIFY, 10, 10, 150, 100, 41);
  for (const wchar_t* s : {L"pear", L"Apple", L"banana", L"apple pie"})
    SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  wchar_t buf[32];
  // Sorting ignores case, so "Apple" comes before "apple pie", while the stored spelling is
  // returned unchanged.
  const wchar_t* order[] = {L"Apple", L"apple pie", L"banana", L"pear"};
  for (int i = 0; i < 4; ++i) {
    SendMessageW(l, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    EXPECT_STREQ(buf, order[i]);
  }
  EXPECT_EQ(SendMessageW(l, LB_GETTEXTLEN, 1, 0), 9);
  // The search starts behind the index in wParam, and -1 starts at the top. So "APP" from -1 finds
  // item 0, while "app" from 0 finds item 1. Both match a prefix without regard to case, whereas
  // FINDSTRINGEXACT rejects "ban" because it needs the whole text.
  EXPECT_EQ(SendMessageW(l, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"APP")), 0);
  EXPECT_EQ(SendMessageW(l, LB_FINDSTRING, 0, reinterpret_cast<LPARAM>(L"app")), 1);
  EXPECT_EQ(SendMessageW(l, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"BANANA")), 2);
  EXPECT_EQ(SendMessageW(l, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"ban")), LB_ERR);
  EXPECT_EQ(SendMessageW(l, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(L"pe")), 3);
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 3);
  // Putting "zzz" at 0 shifts the other items down by one, so the selected "pear" goes from 3 to
  // 4.
  EXPECT_EQ(SendMessageW(l, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(L"zzz")), 0);  // insert does not sort
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 4);  // the selection moved with its item
  EXPECT_EQ(SendMessageW(l, LB_SETITEMDATA, 2, 77), TRUE);
  EXPECT_EQ(SendMessageW(l, LB_GETITEMDATA, 2, 0), 77);
  EXPECT_EQ(SendMessageW(l, LB_GETITEMDATA, 9, 0), LB_ERR);
  // The return value is the number of items left: four, plus the inserted one, minus this one.
  EXPECT_EQ(SendMessageW(l, LB_DELETESTRING, 0, 0), 4);
  EXPECT_EQ(SendMessageW(l, LB_GETCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(l, LB_GETSELCOUNT, 0, 0), LB_ERR);  // single selection
  SendMessageW(l, LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(SendMessageW(l, LB_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), LB_ERR);
}

TEST(CtlListBox, SingleSelectionByMouseAndKeyboard) {
  Parent parent;
  HWND l = MakeList(parent, 0, 20);
  Click(l, 20, ItemY(l, 2));
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(GetFocus(), l);
  Click(l, 20, ItemY(l, 2));  // a second click on the same item is a double click, selection unchanged
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 4);
  Key(VK_END);
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 19);
  EXPECT_GT(SendMessageW(l, LB_GETTOPINDEX, 0, 0), 0);  // scrolled to show it
  Key(VK_HOME);
  EXPECT_EQ(SendMessageW(l, LB_GETTOPINDEX, 0, 0), 0);
  // Home left item 0 selected and the search begins behind it, so with 20 items starting with "I"
  // it stops at 1.
  Type(L"i");  // first letter search goes to the next item starting with it
  EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), 1);
  // In order: the first click gives focus and a selection change, the second a double click, and
  // then Down, Down, End, Home and the letter give one change each.
  std::vector<int> want{LBN_SETFOCUS, LBN_SELCHANGE, LBN_DBLCLK, LBN_SELCHANGE, LBN_SELCHANGE,
                        LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE};
  EXPECT_EQ(parent.Codes(40), want) << Describe(parent.Notes());
  // The owner's own selection is not reported.
  parent.Clear();
  // Selecting by message must stay silent, so that an owner that sets the selection while handling
  // a notification does not trigger itself.
  SendMessageW(l, LB_SETCURSEL, 5, 0);
  EXPECT_TRUE(parent.Codes(40).empty());
}

// Focus came while the list was empty, so no item has the caret yet: the
// navigation keys still go where they go with one (End to the last item).
TEST(CtlListBox, NavigationKeysWithoutACaretItem) {
  struct Case {
    UINT vk;
    int want;  // -1: the last fully visible item
  } cases[] = {{VK_END, 19}, {VK_HOME, 0}, {VK_DOWN, 0}, {VK_PRIOR, 0}, {VK_NEXT, -1}};
  for (const Case& c : cases) {
    Parent parent;
    // The list must be empty when the focus arrives; filling it first would let the focus find an
    // item for the caret, and the case under test would not arise.
    HWND l = MakeList(parent, 0, 0);
    SetFocus(l);
    Pump();
    for (int i = 0; i < 20; ++i) {
      std::wstring s = L"Item " + std::to_wstring(i);
      SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }
    ASSERT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), LB_ERR);
    RECT cr;
    GetClientRect(l, &cr);
    // Integer division drops a partly visible row, so Page Down is expected at visible - 1, the
    // last row shown whole.
    int visible = cr.bottom / static_cast<int>(SendMessageW(l, LB_GETITEMHEIGHT, 0, 0));
    // These bounds keep the expected results apart: Page Down's target is then at least 2 and at
    // most 18, so it cannot be confused with Home's 0 or End's 19.
    ASSERT_GT(visible, 2);
    ASSERT_LT(visible, 20);
    Key(c.vk);
    EXPECT_EQ(SendMessageW(l, LB_GETCURSEL, 0, 0), c.want < 0 ? visible - 1 : c.want) << "key " << c.vk;
  }
}

// One row of the click table; the selection is expected in ascending order, whichever direction
// the clicks went.
struct ExtCase {
  const char* name;
  std::vector<std::pair<UINT, int>> clicks;  // (modifier key or 0, item)
  std::vector<int> selected;
};

// Traced for the third row: the plain click on 1 sets the anchor, Shift on 3 selects 1 to 3, and
// Control on 5 adds that item without dropping the others.
TEST(CtlListBox, ExtendedSelectionWithShiftAndControl) {
  const ExtCase cases[] = {
      {"plain clicks select one", {{0, 1}, {0, 4}}, {4}},
      {"shift extends from the anchor", {{0, 1}, {VK_SHIFT, 3}}, {1, 2, 3}},
      {"control toggles one", {{0, 1}, {VK_SHIFT, 3}, {VK_CONTROL, 5}}, {1, 2, 3, 5}},
      {"control twice deselects", {{0, 1}, {VK_CONTROL, 2}, {VK_CONTROL, 2}}, {1}},
      {"shift backwards", {{0, 5}, {VK_SHIFT, 2}}, {2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Parent parent;
    HWND l = MakeList(parent, LBS_EXTENDEDSEL, 8);
    DWORD t = 1000;
    for (auto [mod, item] : c.clicks) {
      // The modifier is pressed and released around the click before anything is pumped, so the
      // list must judge each click by the key state at the time it was injected.
      if (mod) hl::Key(mod, true);
      POINT p{20, ItemY(l, item)};
      ClientToScreen(l, &p);
      // Far apart in time, so no two clicks make a double click.
      t += 2000;
      hl::MouseMove(p.x, p.y, t);
      hl::MouseButton(VK_LBUTTON, true, p.x, p.y, t);
      hl::MouseButton(VK_LBUTTON, false, p.x, p.y, t + 10);
      if (mod) hl::Key(mod, false);
      Pump();
    }
    EXPECT_EQ(Selection(l), c.selected);
    EXPECT_EQ(SendMessageW(l, LB_GETSELCOUNT, 0, 0), static_cast<LRESULT>(c.selected.size()));
  }
}

TEST(CtlListBox, ExtendedSelectionWithShiftArrowsAndMultipleToggles) {
  Parent parent;
  HWND ext = MakeList(parent, LBS_EXTENDEDSEL, 8, 42);
  // The click makes 2 both anchor and caret. Each Shift+Down moves only the caret, so the range
  // grows to 2 to 4 while the anchor stays.
  Click(ext, 20, ItemY(ext, 2));
  KeyWith(VK_SHIFT, VK_DOWN);
  KeyWith(VK_SHIFT, VK_DOWN);
  EXPECT_EQ(Selection(ext), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(SendMessageW(ext, LB_GETCARETINDEX, 0, 0), 4);
  EXPECT_EQ(SendMessageW(ext, LB_GETANCHORINDEX, 0, 0), 2);
  HWND multi = parent.Add(L"ListBox", L"", LBS_MULTIPLESEL | LBS_NOINTEGRALHEIGHT, 200, 10, 150, 130, 43);
  for (const wchar_t* s : {L"a", L"b", L"c", L"d"}) SendMessageW(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  // In a multiple-selection list the arrows move the caret alone and Space toggles the item under
  // it. From item 0, Down and Space select 1, then two Downs and Space select 3.
  SetFocus(multi);
  Key(VK_DOWN);
  Key(VK_SPACE);
  Key(VK_DOWN);
  Key(VK_DOWN);
  Key(VK_SPACE);
  EXPECT_EQ(Selection(multi), (std::vector<int>{1, 3}));
  // An index of -1 applies the change to the whole list, hence a count of 4. LB_SETCURSEL belongs
  // to single selection and is refused here.
  EXPECT_EQ(SendMessageW(multi, LB_SETSEL, TRUE, -1), 0);
  EXPECT_EQ(SendMessageW(multi, LB_GETSELCOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 1, 0), LB_ERR);
}

TEST(CtlListBox, OwnerDrawMeasuresAndDrawsItems) {
  Parent parent;
  // Must come before the lists are created, since a fixed-height owner-drawn list asks for its
  // item height during creation.
  Parent::SetMeasureHeight(20);
  HWND fixed = parent.Add(L"ListBox", L"", LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT, 10, 10, 150, 100, 44);
  HWND var = parent.Add(L"ListBox", L"", LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS | LBS_NOTIFY, 200, 10, 150, 100, 45);
  for (int i = 0; i < 3; ++i) {
    // Without LBS_HASSTRINGS the list stores the value itself instead of reading a string. Item 1
    // therefore holds 101, and the later LB_FINDSTRING for 102 compares values and finds item 2.
    SendMessageW(fixed, LB_ADDSTRING, 0, 100 + i);  // item data, not strings
    SendMessageW(var, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"x"));
  }
  EXPECT_EQ(SendMessageW(fixed, LB_GETITEMHEIGHT, 0, 0), 20);
  EXPECT_EQ(SendMessageW(var, LB_GETITEMHEIGHT, 1, 0), 21);  // the test parent makes odd items taller
  EXPECT_EQ(SendMessageW(fixed, LB_GETITEMDATA, 1, 0), 101);
  EXPECT_EQ(SendMessageW(fixed, LB_FINDSTRING, static_cast<WPARAM>(-1), 102), 2);
  // The variable-height list asks once for each added item, so its three items give three
  // requests; the id filter leaves out the other list.
  int measures = 0;
  for (const auto& n : parent.Notes(WM_MEASUREITEM)) measures += n.id == 45;
  EXPECT_EQ(measures, 3);
  SendMessageW(fixed, LB_SETCURSEL, 1, 0);
  parent.Clear();
  Paint(parent.hwnd());
  std::vector<int> drawn;
  // For WM_DRAWITEM notes, code is the item and pos its state. Each item must be drawn once and in
  // order, with ODS_SELECTED on item 1 only.
  for (const auto& n : parent.Notes(WM_DRAWITEM))
    if (n.id == 44) {
      drawn.push_back(n.code);
      EXPECT_EQ((n.pos & ODS_SELECTED) != 0, n.code == 1);
    }
  EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2}));
  // The selected item was painted in the highlight colour by the parent.
  EXPECT_EQ(Pixel(fixed, 50, 30), GetSysColor(COLOR_HIGHLIGHT));
  RECT r{};
  SendMessageW(var, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  // Item 2 starts below items 0 and 1, whose heights are 20 and 21, so at 41.
  EXPECT_EQ(r.top, 20 + 21);
}

TEST(CtlListBox, ScrollBarWheelAndGeometry) {
  Parent parent;
  HWND l = MakeList(parent, WS_VSCROLL, 30, 46, 130);
  int h = static_cast<int>(SendMessageW(l, LB_GETITEMHEIGHT, 0, 0));
  ASSERT_GT(h, 0);
  RECT cr;
  GetClientRect(l, &cr);
  // The width of 150 loses one border pixel on each side and the width of the scroll bar.
  EXPECT_EQ(cr.right, 150 - 2 - GetSystemMetrics(SM_CXVSCROLL));
  SetFocus(l);
  // One wheel notch towards the user moves the list three lines. The raw call only queues the
  // input, so the Pump() after it is needed before the checks.
  hl::Wheel(-WHEEL_DELTA, 150, 150);
  Pump();
  EXPECT_EQ(SendMessageW(l, LB_GETTOPINDEX, 0, 0), 3);
  EXPECT_EQ(GetScrollPos(l, SB_VERT), 3);
  RECT wr;
  GetWindowRect(l, &wr);
  ClickWindow(l, (wr.right - wr.left) - 9, (wr.bottom - wr.top) - 9);  // the down arrow
  EXPECT_EQ(SendMessageW(l, LB_GETTOPINDEX, 0, 0), 4);
  RECT ir{};
  SendMessageW(l, LB_GETITEMRECT, 5, reinterpret_cast<LPARAM>(&ir));
  // The arrow click has made item 4 the top one, so item 5 is the second row and starts one item
  // height down.
  EXPECT_EQ(ir.top, h);
  // A point one pixel into the third row hits item 4 + 2 = 6; a high word of 0 says the point is
  // inside the client area.
  LRESULT hit = SendMessageW(l, LB_ITEMFROMPOINT, 0, MAKELPARAM(10, h * 2 + 1));
  EXPECT_EQ(LOWORD(hit), 6);
  EXPECT_EQ(HIWORD(hit), 0);
  EXPECT_EQ(SendMessageW(l, LB_SETTOPINDEX, 10, 0), 0);
  EXPECT_EQ(SendMessageW(l, LB_GETTOPINDEX, 0, 0), 10);
  // A short list has no use for the bar and hides it.
  SendMessageW(l, LB_RESETCONTENT, 0, 0);
  EXPECT_FALSE(GetWindowLongW(l, GWL_STYLE) & WS_VSCROLL);
}

TEST(CtlListBox, HorizontalExtentScrollsWithTheBar) {
  Parent parent;
  HWND l = parent.Add(L"ListBox", L"", WS_HSCROLL | LBS_NOINTEGRALHEIGHT, 10, 10, 100, 100, 48);
  SendMessageW(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"a rather long item that needs a horizontal bar"));
  EXPECT_FALSE(GetWindowLongW(l, GWL_STYLE) & WS_HSCROLL);  // nothing to scroll yet
  // The list does not measure its strings for the bar: the long item alone brings none, and the
  // owner has to give the width.
  SendMessageW(l, LB_SETHORIZONTALEXTENT, 400, 0);
  EXPECT_EQ(SendMessageW(l, LB_GETHORIZONTALEXTENT, 0, 0), 400);
  EXPECT_TRUE(GetWindowLongW(l, GWL_STYLE) & WS_HSCROLL);
  // A page is one client width. The right end is 400 minus that width, where the last pixel column
  // of the extent meets the edge of the window.
  SendMessageW(l, WM_HSCROLL, SB_PAGERIGHT, 0);
  RECT c;
  GetClientRect(l, &c);
  EXPECT_EQ(GetScrollPos(l, SB_HORZ), c.right);
  SendMessageW(l, WM_HSCROLL, SB_RIGHT, 0);
  EXPECT_EQ(GetScrollPos(l, SB_HORZ), 400 - c.right);
}

TEST(CtlListBox, IntegralHeightShrinksToWholeItems) {
  Parent parent;
  // Style 0 leaves out LBS_NOINTEGRALHEIGHT, so the list may shrink to avoid a cut-off row; with
  // 16-pixel items, for instance, a height of 100 would become 96.
  HWND l = parent.Add(L"ListBox", L"", 0, 10, 10, 150, 100, 47);
  int h = static_cast<int>(SendMessageW(l, LB_GETITEMHEIGHT, 0, 0));
  RECT cr;
  GetClientRect(l, &cr);
  EXPECT_EQ(cr.bottom % h, 0);
}

// The focus rectangle of a focused list box and of a focused drop-down
// list shows only while their window shows focus cues; owner-drawn items
// are told with ODS_NOFOCUSRECT.
TEST(CtlListBox, TheFocusRectangleOfTheListsFollowsTheFocusCues) {
  struct Case {
    const char* name;
    const wchar_t* cls;
    DWORD style;
  };
  for (const Case& c : {Case{"list box", L"ListBox", WS_BORDER | LBS_NOINTEGRALHEIGHT},
                        Case{"drop-down list", L"ComboBox", CBS_DROPDOWNLIST}}) {
    SCOPED_TRACE(c.name);
    Parent parent;
    HWND list = parent.Add(c.cls, L"", c.style, 10, 10, 150, 100, 60);
    HWND other = parent.Add(L"Button", L"Other", BS_PUSHBUTTON, 10, 150, 100, 24, 61);
    // List boxes and combo boxes use different message numbers for the same action, so this picks
    // the right set.
    const bool combo = c.style == CBS_DROPDOWNLIST;
    for (const wchar_t* item : {L"Eins", L"Zwei", L"Drei"})
      SendMessageW(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(list, combo ? CB_SETCURSEL : LB_SETCURSEL, 0, 0);
    RECT client;
    GetClientRect(list, &client);
    // Paints first, then reads the client area row by row. The rectangle was taken once before, so
    // the pictures have equal size and can be compared pixel by pixel.
    auto picture = [&] {
      Paint(parent.hwnd());
      std::vector<COLORREF> pixels;
      for (int y = 0; y < client.bottom; ++y)
        for (int x = 0; x < client.right; ++x) pixels.push_back(Pixel(list, x, y));
      return pixels;
    };
    auto differing = [](const std::vector<COLORREF>& a, const std::vector<COLORREF>& b) {
      size_t n = 0;
      for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
      return n;
    };
    SetFocus(other);
    const std::vector<COLORREF> unfocused = picture();
    // UIS_SET sets the hide flag, so it turns the cues off, and UIS_CLEAR turns them on. The
    // message goes to the parent, from where the state reaches the child windows. Hiding comes
    // before the focus change so that this picture never contains a rectangle.
    SendMessageW(parent.hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    SetFocus(list);
    const std::vector<COLORREF> hidden = picture();
    // The list box looks as unfocused; the drop-down list shows its choice
    // highlighted, without a rectangle.
    if (!combo) {
      EXPECT_EQ(differing(hidden, unfocused), 0u);
    }
    SendMessageW(parent.hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS), 0);
    const std::vector<COLORREF> shown = picture();
    // The bound asks for more than a few stray pixels and still does not fix the rectangle's size
    // or dot pattern. Hiding the cues again must bring back the earlier picture exactly.
    EXPECT_GT(differing(shown, hidden), 20u) << "no focus rectangle once the cues show";
    SendMessageW(parent.hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    EXPECT_EQ(differing(picture(), hidden), 0u) << "the rectangle stayed when the cues hid again";
  }
  Parent parent;
  HWND list = parent.Add(L"ListBox", L"", WS_BORDER | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 10, 10, 150, 100, 62);
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"Eins"));
  SetFocus(list);
  for (UINT action : {UIS_SET, UIS_CLEAR}) {
    SendMessageW(parent.hwnd(), WM_CHANGEUISTATE, MAKEWPARAM(action, UISF_HIDEFOCUS), 0);
    parent.Clear();
    // Invalidated explicitly, so a draw request is recorded even if the state change by itself
    // repaints nothing.
    InvalidateRect(list, nullptr, FALSE);
    Paint(parent.hwnd());
    auto draws = parent.Notes(WM_DRAWITEM);
    ASSERT_FALSE(draws.empty());
    // ODS_FOCUS stays set in both rounds, because the list does have the focus; only
    // ODS_NOFOCUSRECT tells the owner whether to leave out the rectangle.
    EXPECT_TRUE(draws.back().pos & ODS_FOCUS);
    EXPECT_EQ((draws.back().pos & ODS_NOFOCUSRECT) != 0, action == UIS_SET);
  }
}

// A paint asks the focus cues once, however many items it draws (owner
// drawn or not).
TEST(CtlListBox, APaintAsksTheFocusCuesOnce) {
  // These are static because the window procedure below must be a lambda without captures to
  // convert to WNDPROC.
  static int queries = 0;
  static WNDPROC original = nullptr;
  const WNDPROC counting = [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == WM_QUERYUISTATE) ++queries;
    return CallWindowProcW(original, hwnd, message, wParam, lParam);
  };
  for (DWORD style : {DWORD(LBS_NOINTEGRALHEIGHT), DWORD(LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT)}) {
    SCOPED_TRACE(style);
    Parent parent;
    HWND list = parent.Add(L"ListBox", L"", WS_BORDER | style, 10, 10, 150, 200, 63);
    for (const wchar_t* item : {L"Eins", L"Zwei", L"Drei", L"Vier", L"F\u00fcnf", L"Sechs"})
      SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendMessageW(list, LB_SETCURSEL, 2, 0);
    SetFocus(list);
    original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting)));
    ASSERT_NE(original, nullptr);
    // This first paint uses up whatever setup left invalid, so that after the reset the counter
    // covers exactly one full repaint.
    Paint(parent.hwnd());
    queries = 0;
    InvalidateRect(list, nullptr, FALSE);
    Paint(parent.hwnd());
    EXPECT_EQ(queries, 1);
    // Puts the list's own procedure back before the window is destroyed and before the next round
    // stores a new value in original.
    SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
  }
}

}  // namespace
}  // namespace sonvera::controls::tests
