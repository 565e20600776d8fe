// The list view in report view driven by messages and injected input,
// with the parent's notifications checked in order and pixels at key states.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32/listview/tests/ListTestUtil.h"
#include "platform/win32/user/Headless.h"

namespace sonvera::listview::tests {
namespace {

// Drives a report-view list through window messages and injected input, then compares what its
// parent window recorded, what the list reports back and which pixels were painted. Most tests
// start with MakeList, which leaves a filled, focused and painted list and an empty notification
// record, so whatever is recorded later comes from the test's own steps. The geometry helpers and
// Changes read the shared list_ and parent_, so a test that creates its own list must store it in
// list_ before calling them. Item states are compared as the two bits S and F, and exact
// notification order matters in several tests. The sort callbacks near the end take their list
// from globals, which have to be set before the sort message is sent.
class LvTest : public ::testing::Test {
 protected:
  // Later tests depend on these numbers. The columns cover x 0 to 150, 150 to 270 and 270 to 350,
  // which leaves blank space on the right of the 400-wide window. Row i has lParam 1000 + i and
  // artist i % 3, so rows 0 and 3 share "Artist 0". Changing a width or a text here shifts the
  // coordinates and orders expected further down.
  HWND MakeList(DWORD style, int rows, DWORD ex = 0, int height = 240) {
    list_ = parent_.Add(WC_LISTVIEWW, LVS_REPORT | style, 10, 10, 400, height, 70);
    if (ex) ListView_SetExtendedListViewStyle(list_, ex);
    AddColumn(list_, 0, L"Title", 150);
    AddColumn(list_, 1, L"Artist", 120);
    AddColumn(list_, 2, L"Length", 80, LVCFMT_RIGHT);
    for (int i = 0; i < rows; ++i) {
      std::wstring t = L"Song " + std::to_wstring(i);
      AddItem(list_, i, t.c_str(), 1000 + i);
      std::wstring a = L"Artist " + std::to_wstring(i % 3);
      SetSubItem(list_, i, 1, a.c_str());
      SetSubItem(list_, i, 2, L"3:00");
    }
    // Focus comes first because key input goes to the focused window and the selection is painted
    // differently without it. Clear comes last, so the notifications caused by filling, focusing
    // and painting are not counted by the test.
    SetFocus(list_);
    Paint(parent_.hwnd());
    parent_.Clear();
    return list_;
  }
  RECT Label(int i) {
    RECT r{};
    // The message reads r.left as the code of the wanted part and then overwrites the whole
    // rectangle. Its result is not checked here, so i has to be an existing row.
    r.left = LVIR_LABEL;
    SendMessageW(list_, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return r;
  }
  // Gives a point in the list's client coordinates, 8 pixels into the label and halfway down the
  // row. It reflects the current scroll position, so it has to be asked for again after scrolling
  // or resorting.
  POINT LabelPoint(int i) {
    RECT r = Label(i);
    return POINT{r.left + 8, (r.top + r.bottom) / 2};
  }
  void ClickItem(int i) {
    POINT p = LabelPoint(i);
    Click(list_, p.x, p.y);
  }
  // The state changes the parent saw: (item, old, new) for ITEMCHANGED.
  std::vector<std::tuple<int, UINT, UINT>> Changes() {
    // The mask 3 keeps just LVIS_FOCUSED (1) and LVIS_SELECTED (2). A change of the state image
    // alone therefore shows up with equal old and new values instead of its high bits.
    std::vector<std::tuple<int, UINT, UINT>> out;
    for (const auto& n : parent_.Notes())
      if (n.code == LVN_ITEMCHANGED) out.emplace_back(n.item, n.oldState & 3, n.newState & 3);
    return out;
  }
  // GoogleTest builds a new fixture for each test, so recorded notes and chosen answers do not
  // carry over from one test to the next. Inside a test that loops over cases they do, which is
  // why such loops reset their answers.
  Parent parent_{480, 320};
  HWND list_ = nullptr;
};

// Together these make up the value 3 that Changes masks with, so S | F stands for a row that is
// both selected and focused.
constexpr UINT S = LVIS_SELECTED, F = LVIS_FOCUSED;

TEST_F(LvTest, ColumnsLiveInTheHeader) {
  MakeList(0, 3);
  HWND header = ListView_GetHeader(list_);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(Header_GetItemCount(header), 3);
  wchar_t buf[32] = {};
  LVCOLUMNW c{};
  c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM | LVCF_ORDER;
  c.pszText = buf;
  c.cchTextMax = 32;
  ASSERT_TRUE(SendMessageW(list_, LVM_GETCOLUMNW, 2, reinterpret_cast<LPARAM>(&c)));
  EXPECT_STREQ(buf, L"Length");
  EXPECT_EQ(c.cx, 80);
  EXPECT_EQ(c.fmt, LVCFMT_RIGHT);
  EXPECT_EQ(c.iSubItem, 2);
  EXPECT_EQ(c.iOrder, 2);
  // Three columns have indices 0 to 2, so index 3 must fail rather than return a default column.
  EXPECT_FALSE(SendMessageW(list_, LVM_GETCOLUMNW, 3, reinterpret_cast<LPARAM>(&c)));
  // LVSCW_AUTOSIZE fits the widest text; with the header the title counts too,
  // and the last column takes the rest of the client width.
  SendMessageW(list_, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(LVSCW_AUTOSIZE, 0));
  int fit = static_cast<int>(SendMessageW(list_, LVM_GETCOLUMNWIDTH, 1, 0));
  int textWidth = static_cast<int>(SendMessageW(list_, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(L"Artist 0")));
  EXPECT_GE(fit, textWidth);
  // The upper bound leaves room for cell padding but catches a column that kept its old width of
  // 120 or was fitted to something much wider than the text.
  EXPECT_LT(fit, textWidth + 30);
  SendMessageW(list_, LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(LVSCW_AUTOSIZE_USEHEADER, 0));
  RECT client;
  GetClientRect(list_, &client);
  // Column 0 is still 150 wide and column 1 has its fitted width, so the three widths have to add
  // up to exactly the client width.
  EXPECT_EQ(150 + fit + SendMessageW(list_, LVM_GETCOLUMNWIDTH, 2, 0), client.right);
  // The order array moves a column's cells.
  int order[3] = {2, 0, 1};
  // The array lists column indices from left to right, so {2, 0, 1} puts "Length" first. Its cells
  // must then start at x 0, although the column keeps index 2.
  ASSERT_TRUE(SendMessageW(list_, LVM_SETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
  RECT cell{};
  // LVM_GETSUBITEMRECT takes its input from the rectangle: top holds the subitem index and left
  // the wanted part. Both are overwritten by the answer, so they must be set again before another
  // call.
  cell.top = 2;
  cell.left = LVIR_BOUNDS;
  SendMessageW(list_, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
  EXPECT_EQ(cell.left, 0);
}

TEST_F(LvTest, ItemsAndSubitemsRoundTrip) {
  MakeList(0, 2);
  EXPECT_EQ(ItemText(list_, 1, 0), L"Song 1");
  EXPECT_EQ(ItemText(list_, 1, 1), L"Artist 1");
  // A subitem index beyond the last column reads as empty text.
  EXPECT_EQ(ItemText(list_, 1, 5), L"");
  LVITEMW it{};
  it.mask = LVIF_PARAM | LVIF_STATE;
  it.iItem = 1;
  // The list reports only the state bits named in stateMask, so LVIF_STATE with a zero mask would
  // ask for nothing.
  it.stateMask = ~0u;
  ASSERT_TRUE(ListView_GetItem(list_, &it));
  EXPECT_EQ(it.lParam, 1001);
  // With two rows the valid indices are 0 and 1, so 2 is the first one that must be refused.
  it.iItem = 2;
  EXPECT_FALSE(ListView_GetItem(list_, &it));
  // An insertion in the middle shifts the later items and is reported.
  EXPECT_EQ(AddItem(list_, 1, L"Middle"), 1);
  EXPECT_EQ(ItemText(list_, 2, 0), L"Song 1");
  auto n = parent_.Notes();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.back().code, static_cast<UINT>(LVN_INSERTITEM));
  EXPECT_EQ(n.back().item, 1);
  // Subitems cannot be inserted.
  LVITEMW bad{};
  bad.iSubItem = 1;
  EXPECT_EQ(ListView_InsertItem(list_, &bad), -1);
}

// The sort style overrides the index passed to the insertion. Honouring index 0 each time would
// give banana, fig, Apple, pear, which matches neither expected order.
TEST_F(LvTest, SortedStylesInsertInTextOrder) {
  for (DWORD style : {static_cast<DWORD>(LVS_SORTASCENDING), static_cast<DWORD>(LVS_SORTDESCENDING)}) {
    // Each style gets its own parent and list, separate from the fixture's, because the style is
    // given when the window is created.
    Parent parent;
    HWND list = parent.Add(WC_LISTVIEWW, LVS_REPORT | style, 0, 0, 300, 200, 71);
    AddColumn(list, 0, L"Name", 100);
    for (const wchar_t* t : {L"pear", L"Apple", L"fig", L"banana"}) AddItem(list, 0, t);
    std::vector<std::wstring> got;
    for (int i = 0; i < 4; ++i) got.push_back(ItemText(list, i));
    std::vector<std::wstring> want{L"Apple", L"banana", L"fig", L"pear"};
    if (style == LVS_SORTDESCENDING) std::reverse(want.begin(), want.end());
    EXPECT_EQ(got, want);
  }
}

TEST_F(LvTest, DeleteAllTellsEachItemUnlessTheParentAnswersTrue) {
  for (LRESULT answer : {FALSE, TRUE}) {
    MakeList(0, 3);
    parent_.Answer(LVN_DELETEALLITEMS, answer);
    ASSERT_TRUE(ListView_DeleteAllItems(list_));
    std::vector<UINT> want{LVN_DELETEALLITEMS};
    // With FALSE the expected record is LVN_DELETEALLITEMS followed by three LVN_DELETEITEM, one
    // per row. With TRUE only the first remains, as the parent has declined the individual
    // messages.
    if (!answer) want.insert(want.end(), 3, LVN_DELETEITEM);
    EXPECT_EQ(parent_.Codes(), want) << answer;
    EXPECT_EQ(ListView_GetItemCount(list_), 0);
    // The codes were compared before this, so notes recorded during destruction cannot disturb the
    // check. The Clear at the end of the next MakeList removes them.
    DestroyWindow(list_);
    parent_.Answer(LVN_DELETEALLITEMS, 0);
  }
}

TEST_F(LvTest, ClicksChangeStatesInWindowsOrder) {
  MakeList(0, 4);
  ClickItem(0);
  // No row had the focus before, so the first click produces a single change that sets both bits
  // at once.
  EXPECT_EQ(Changes(), (std::vector<std::tuple<int, UINT, UINT>>{{0, 0, S | F}}));
  parent_.Clear();
  ClickItem(2);
  // The old item loses its selection, then its focus; then the new item gains both.
  EXPECT_EQ(Changes(), (std::vector<std::tuple<int, UINT, UINT>>{{0, S | F, F}, {0, F, 0}, {2, 0, S | F}}));
  auto codes = parent_.Codes();
  // Every change is asked first, and the click comes after the selection.
  std::vector<UINT> want{LVN_ITEMCHANGING, LVN_ITEMCHANGED, LVN_ITEMCHANGING, LVN_ITEMCHANGED,
                         LVN_ITEMCHANGING, LVN_ITEMCHANGED, NM_CLICK};
  EXPECT_EQ(codes, want) << Describe(parent_.Notes());
  // The last note is the NM_CLICK, and it names the clicked row rather than the row that lost the
  // selection.
  EXPECT_EQ(parent_.Notes().back().item, 2);
  EXPECT_EQ(Selected(list_), (std::vector<int>{2}));
}

TEST_F(LvTest, CtrlAndShiftClicksBuildMultipleSelections) {
  MakeList(0, 6);
  ClickItem(1);
  POINT p = LabelPoint(3);
  // The modifier is pressed and released separately so that it is held down during the whole
  // click. The Pump after the release lets the list process it before the selection is read.
  sonvera::win32::user::headless::Key(VK_CONTROL, true);
  Click(list_, p.x, p.y);
  sonvera::win32::user::headless::Key(VK_CONTROL, false);
  Pump();
  EXPECT_EQ(Selected(list_), (std::vector<int>{1, 3}));
  p = LabelPoint(5);
  sonvera::win32::user::headless::Key(VK_SHIFT, true);
  Click(list_, p.x, p.y);
  sonvera::win32::user::headless::Key(VK_SHIFT, false);
  Pump();
  // The Ctrl click also moved the anchor to row 3. The Shift click selects from that anchor to row
  // 5 and drops row 1, which lies outside the range.
  EXPECT_EQ(Selected(list_), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(ListView_GetNextItem(list_, -1, LVNI_FOCUSED), 5);
  EXPECT_EQ(ListView_GetSelectedCount(list_), 3u);
  // A plain click on empty space clears the selection and keeps the focus.
  Click(list_, 200, 220);
  EXPECT_TRUE(Selected(list_).empty());
  // Clearing the selection leaves the focus on row 5, where the Shift click had put it.
  EXPECT_EQ(ListView_GetNextItem(list_, -1, LVNI_FOCUSED), 5);
}

TEST_F(LvTest, SingleSelectionAndRefusedChanges) {
  MakeList(LVS_SINGLESEL, 3);
  ListView_SetItemState(list_, 0, S, S);
  ListView_SetItemState(list_, 2, S, S);
  // Under LVS_SINGLESEL, selecting row 2 by message takes the selection away from row 0, just as a
  // click would.
  EXPECT_EQ(Selected(list_), (std::vector<int>{2}));
  // TRUE in reply to LVN_ITEMCHANGING vetoes a change before it happens. The click on row 1 must
  // therefore leave row 2 selected and produce no LVN_ITEMCHANGED at all.
  parent_.Answer(LVN_ITEMCHANGING, TRUE);
  parent_.Clear();
  ClickItem(1);
  EXPECT_EQ(Selected(list_), (std::vector<int>{2}));
  for (const auto& n : parent_.Notes()) EXPECT_NE(n.code, static_cast<UINT>(LVN_ITEMCHANGED));
  // Setting a state on item -1 changes all items.
  parent_.Answer(LVN_ITEMCHANGING, FALSE);
  // A second list without LVS_SINGLESEL is needed, since selecting all rows at once is only
  // possible with multiple selection.
  Parent other;
  HWND multi = other.Add(WC_LISTVIEWW, LVS_REPORT, 0, 0, 300, 200, 72);
  AddColumn(multi, 0, L"x", 100);
  for (int i = 0; i < 4; ++i) AddItem(multi, i, L"x");
  ListView_SetItemState(multi, -1, S, S);
  EXPECT_EQ(Selected(multi), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(LvTest, KeyboardMovesFocusAndSelection) {
  // A height of 120 is too small for 30 rows, so End and Home have to scroll.
  MakeList(0, 30, 0, 120);
  ClickItem(0);
  parent_.Clear();
  Key(VK_DOWN);
  EXPECT_EQ(Selected(list_), (std::vector<int>{1}));
  auto n = parent_.Notes();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n[0].code, static_cast<UINT>(LVN_KEYDOWN));
  // For LVN_KEYDOWN the item field carries the virtual key code, not a row index. The key is
  // reported first, ahead of the state changes it causes.
  EXPECT_EQ(n[0].item, VK_DOWN);
  Key(VK_END);
  EXPECT_EQ(Selected(list_), (std::vector<int>{29}));
  int top = ListView_GetTopIndex(list_);
  int page = ListView_GetCountPerPage(list_);
  EXPECT_GT(page, 2);
  // Row 29 becomes the lowest fully visible row, so the top row is 30 - page. With a page of 5,
  // for example, that would be row 25.
  EXPECT_EQ(top, 30 - page);  // the focused item was scrolled into view
  KeyWith(VK_SHIFT, VK_UP);
  KeyWith(VK_SHIFT, VK_UP);
  // The anchor stays on row 29 while the focus moves up to 28 and then 27, so the range grows
  // upwards and includes all three.
  EXPECT_EQ(Selected(list_), (std::vector<int>{27, 28, 29}));
  Key(VK_HOME);
  EXPECT_EQ(ListView_GetTopIndex(list_), 0);
  parent_.Clear();
  Key(VK_RETURN);
  auto codes = parent_.Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<UINT>(NM_RETURN)), codes.end());
  // Typing jumps to the next item starting with the letters.
  Type(L"song 1");
  // The typed characters are collected into one prefix and compared without regard to case. "Song
  // 10" to "Song 19" also begin with "song 1", but row 1 comes first.
  EXPECT_EQ(Selected(list_), (std::vector<int>{1}));
}

// LVM_SORTITEMS passes the items' lParam values. For 1004 and 1000 the result is 1000 - 1004 = -4,
// so the larger value is placed first. The subtraction fits an int because the values here lie
// between 1000 and 1004.
int CALLBACK ByParamDescending(LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }

// The comparison callback is a plain function pointer and cannot capture the list, so the test has
// to set this before it sends LVM_SORTITEMSEX.
HWND g_sortList = nullptr;
// LVM_SORTITEMSEX passes row indices instead of lParam values, which lets the callback look up the
// texts in the list. Rows with the same artist are ordered by title, so the result does not depend
// on the order before the sort. The check on 77 confirms that the caller's value reaches the
// comparisons unchanged.
int CALLBACK ByArtistThenTitle(LPARAM a, LPARAM b, LPARAM sortParam) {
  EXPECT_EQ(sortParam, 77);
  int c = ItemText(g_sortList, static_cast<int>(a), 1).compare(ItemText(g_sortList, static_cast<int>(b), 1));
  if (c) return c;
  return ItemText(g_sortList, static_cast<int>(a), 0).compare(ItemText(g_sortList, static_cast<int>(b), 0));
}

TEST_F(LvTest, SortItemsByParamAndByIndex) {
  MakeList(0, 5);
  ListView_SetItemState(list_, 2, S | F, S | F);
  ASSERT_TRUE(SendMessageW(list_, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(&ByParamDescending)));
  std::vector<std::wstring> got;
  for (int i = 0; i < 5; ++i) got.push_back(ItemText(list_, i));
  EXPECT_EQ(got, (std::vector<std::wstring>{L"Song 4", L"Song 3", L"Song 2", L"Song 1", L"Song 0"}));
  // States travel with their items.
  EXPECT_EQ(Selected(list_), (std::vector<int>{2}));
  EXPECT_EQ(ListView_GetNextItem(list_, -1, LVNI_FOCUSED), 2);
  g_sortList = list_;
  ASSERT_TRUE(SendMessageW(list_, LVM_SORTITEMSEX, 77, reinterpret_cast<LPARAM>(&ByArtistThenTitle)));
  got.clear();
  for (int i = 0; i < 5; ++i) got.push_back(ItemText(list_, i) + L"/" + ItemText(list_, i, 1));
  // Rows 0 and 3 have Artist 0, rows 1 and 4 have Artist 1, and row 2 has Artist 2. Titles decide
  // inside each group, even though the previous sort had left the rows in descending order.
  EXPECT_EQ(got, (std::vector<std::wstring>{L"Song 0/Artist 0", L"Song 3/Artist 0", L"Song 1/Artist 1",
                                            L"Song 4/Artist 1", L"Song 2/Artist 2"}));
}

TEST_F(LvTest, HeaderClicksBecomeColumnClicks) {
  MakeList(0, 2);
  HWND header = ListView_GetHeader(list_);
  RECT r{};
  Header_GetItemRect(header, 1, &r);
  Click(header, (r.left + r.right) / 2, 8);
  auto n = parent_.Notes();
  // The exact count matters: one click must reach the parent as the header's own note and then one
  // LVN_COLUMNCLICK, with nothing else recorded.
  ASSERT_EQ(n.size(), 2u) << Describe(n);
  EXPECT_EQ(n[0].code, static_cast<UINT>(HDN_ITEMCLICKW));
  EXPECT_EQ(n[1].code, static_cast<UINT>(LVN_COLUMNCLICK));
  // A column click belongs to no row, so iItem is -1 and iSubItem holds the column. The id is the
  // list's 70, so the parent can treat it as coming from the list.
  EXPECT_EQ(n[1].item, -1);
  EXPECT_EQ(n[1].sub, 1);
  EXPECT_EQ(n[1].id, 70u);
}

TEST_F(LvTest, FindItemTable) {
  MakeList(0, 4);
  AddItem(list_, 4, L"Another");
  // The search begins after the start index, so -1 covers row 0 as well, while 0 begins at row 1.
  // That is why "so" is found at 0 in one case and at 1 in the next. LVFI_STRING needs the whole
  // text, so "song" alone finds nothing. From start 2 only rows 3 and 4 are searched, so "Song 0"
  // is found only when LVFI_WRAP continues from the top.
  struct Case {
    UINT flags;
    const wchar_t* text;
    LPARAM param;
    int start;
    int want;
  } cases[] = {
      {LVFI_STRING, L"song 2", 0, -1, 2},    {LVFI_STRING, L"song", 0, -1, -1},
      {LVFI_PARTIAL, L"so", 0, -1, 0},       {LVFI_PARTIAL, L"so", 0, 0, 1},
      {LVFI_PARTIAL, L"an", 0, -1, 4},       {LVFI_PARAM, nullptr, 1003, -1, 3},
      {LVFI_PARAM, nullptr, 55, -1, -1},     {LVFI_STRING, L"Song 0", 0, 2, -1},
      {LVFI_STRING | LVFI_WRAP, L"Song 0", 0, 2, 0},
  };
  for (const auto& c : cases) {
    LVFINDINFOW fi{};
    fi.flags = c.flags;
    fi.psz = c.text;
    fi.lParam = c.param;
    EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(&fi)), c.want)
        << c.flags << " " << (c.text ? "t" : "p") << " from " << c.start;
  }
}

TEST_F(LvTest, RectanglesAndHitTests) {
  MakeList(0, 5);
  RECT bounds{};
  bounds.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(list_, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&bounds)));
  RECT label = Label(1);
  EXPECT_EQ(bounds.left, 0);
  // The row ends where the columns end, at 150 + 120 + 80 = 350, not at the right edge of the
  // window.
  EXPECT_EQ(bounds.right, 350);
  EXPECT_EQ(label.top, bounds.top);
  EXPECT_GT(bounds.top, 10);  // below the header
  RECT sub{};
  sub.top = 2;
  sub.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(list_, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&sub)));
  // Column 2 begins after the first two, at 150 + 120 = 270.
  EXPECT_EQ(sub.left, 270);
  EXPECT_EQ(sub.right, 350);
  RECT bad{};
  EXPECT_FALSE(SendMessageW(list_, LVM_GETITEMRECT, 9, reinterpret_cast<LPARAM>(&bad)));
  int y = (bounds.top + bounds.bottom) / 2;
  // The y coordinate is the middle of row 1 in the cases meant to test a row, so only x decides
  // there. The point at x 300 appears twice to show the difference between the two hit-test
  // messages.
  struct Case {
    POINT pt;
    bool subitems;
    int item, sub;
    UINT flags;
  } cases[] = {
      {{20, y}, false, 1, 0, LVHT_ONITEMLABEL},
      {{300, y}, false, -1, 0, LVHT_NOWHERE},  // a subitem is not the item without full-row selection
      {{300, y}, true, 1, 2, LVHT_ONITEMLABEL},
      {{380, y}, true, -1, 0, LVHT_NOWHERE},   // right of the last column
      {{20, 230}, false, -1, 0, LVHT_NOWHERE}, // below the last item
      {{20, 2}, false, -1, 0, LVHT_ABOVE},     // over the header
  };
  for (const auto& c : cases) {
    LVHITTESTINFO ht{};
    ht.pt = c.pt;
    int r = static_cast<int>(SendMessageW(list_, c.subitems ? LVM_SUBITEMHITTEST : LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)));
    EXPECT_EQ(r, c.item) << c.pt.x << "," << c.pt.y << " " << c.subitems;
    EXPECT_EQ(ht.flags, c.flags) << c.pt.x << "," << c.pt.y << " " << c.subitems;
    // The subitem is compared only for hits, because a miss gives no cell to name.
    if (c.item >= 0) {
      EXPECT_EQ(ht.iSubItem, c.sub);
    }
  }
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT);
  LVHITTESTINFO ht{};
  ht.pt = POINT{300, y};
  // This is the same point that missed in the table above. With full-row selection, the plain hit
  // test accepts the whole row.
  EXPECT_EQ(SendMessageW(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)), 1);
}

TEST_F(LvTest, ScrollingByMessagesWheelAndBar) {
  MakeList(0, 40, 0, 120);
  int page = ListView_GetCountPerPage(list_);
  RECT r = Label(0);
  int rowH = r.bottom - r.top;
  // In report view the vertical distance is given in pixels, so three row heights move the list by
  // exactly three rows.
  ASSERT_TRUE(SendMessageW(list_, LVM_SCROLL, 0, 3 * rowH));
  EXPECT_EQ(ListView_GetTopIndex(list_), 3);
  ListView_EnsureVisible(list_, 20, FALSE);
  // Scrolling down goes only as far as needed, so row 20 becomes the last visible one. With a page
  // of 5, for example, the top row would be 16. Scrolling back up to row 2 puts that row at the
  // top instead.
  EXPECT_EQ(ListView_GetTopIndex(list_), 20 - page + 1);
  ListView_EnsureVisible(list_, 2, FALSE);
  EXPECT_EQ(ListView_GetTopIndex(list_), 2);
  Wheel(list_, -WHEEL_DELTA, 50, 60);
  // One wheel notch towards the user moves three rows, from 2 to 5.
  EXPECT_EQ(ListView_GetTopIndex(list_), 5);
  SendMessageW(list_, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(ListView_GetTopIndex(list_), 5 + page);
  SendMessageW(list_, WM_VSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(ListView_GetTopIndex(list_), 40 - page);
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(list_, SB_VERT, &si));
  // The scroll bar counts rows: 40 rows give the range 0 to 39. The greatest position is nMax -
  // nPage + 1, which is 40 - page, the same value as the top index after SB_BOTTOM.
  EXPECT_EQ(si.nMax, 39);
  EXPECT_EQ(static_cast<int>(si.nPage), page);
  EXPECT_EQ(si.nPos, 40 - page);
  // Scrolled rows are drawn where they now are.
  Paint(parent_.hwnd());
  LVHITTESTINFO ht{};
  ht.pt = POINT{20, Label(40 - page).top + 2};
  EXPECT_EQ(SendMessageW(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)), 40 - page);
}

TEST_F(LvTest, VirtualListAsksItsParent) {
  // LVS_OWNERDATA calls for different columns and no stored rows, so MakeList is not used. Storing
  // the window in list_ keeps ClickItem and LabelPoint working.
  list_ = parent_.Add(WC_LISTVIEWW, LVS_REPORT | LVS_OWNERDATA, 10, 10, 400, 200, 73);
  AddColumn(list_, 0, L"Row", 150);
  AddColumn(list_, 1, L"Twice", 100);
  std::vector<std::pair<int, int>> asked;
  // Plays the parent's data source. Column 0 is the row number with a prefix and column 1 is twice
  // the row number, so each answer can be checked from its index. Each text request is logged in
  // asked before it is answered.
  parent_.OnDispInfo([&](NMHDR* h) -> LRESULT {
    if (h->code == LVN_GETDISPINFOW) {
      auto* di = reinterpret_cast<NMLVDISPINFOW*>(h);
      asked.emplace_back(di->item.iItem, di->item.iSubItem);
      std::wstring t = di->item.iSubItem == 0 ? L"Row " + std::to_wstring(di->item.iItem)
                                              : std::to_wstring(di->item.iItem * 2);
      // The text goes into the buffer that the list supplied, limited to its size, and only when
      // the mask asks for text.
      if (di->item.mask & LVIF_TEXT) CopyOutForTest(t, di->item.pszText, di->item.cchTextMax);
      return 0;
    }
    if (h->code == LVN_ODFINDITEMW) {
      auto* fi = reinterpret_cast<NMLVFINDITEMW*>(h);
      // The parent does the searching for a virtual list. It returns the row it found, or -1 when
      // nothing matches.
      return fi->lvfi.psz && std::wstring(fi->lvfi.psz) == L"Row 7" ? 7 : -1;
    }
    return 0;
  });
  parent_.RecordDispInfo(true);
  ASSERT_TRUE(SendMessageW(list_, LVM_SETITEMCOUNT, 100000, 0));
  EXPECT_EQ(ListView_GetItemCount(list_), 100000);
  EXPECT_EQ(AddItem(list_, 0, L"no"), -1);  // a virtual list holds no items of its own
  Paint(parent_.hwnd());
  auto n = parent_.Notes();
  auto hint = std::find_if(n.begin(), n.end(), [](const Note& x) { return x.code == LVN_ODCACHEHINT; });
  ASSERT_NE(hint, n.end());
  EXPECT_EQ(hint->item, 0);
  // For the cache hint, item and sub hold the first and last row about to be needed. The range has
  // to cover at least one full page, so the last index is page - 1 or more.
  EXPECT_GE(hint->sub, ListView_GetCountPerPage(list_) - 1);
  // Painting must have asked for row 3 in the second column, which shows that subitems are
  // requested as well as labels.
  EXPECT_NE(std::find(asked.begin(), asked.end(), std::make_pair(3, 1)), asked.end());
  // Row 12345 is far outside the visible part, so its text is fetched on demand: 12345 * 2 =
  // 24690.
  EXPECT_EQ(ItemText(list_, 12345, 1), L"24690");
  // The list keeps the selection: a shift click reports one range.
  parent_.RecordDispInfo(false);
  ClickItem(1);
  parent_.Clear();
  POINT p = LabelPoint(4);
  sonvera::win32::user::headless::Key(VK_SHIFT, true);
  Click(list_, p.x, p.y);
  sonvera::win32::user::headless::Key(VK_SHIFT, false);
  Pump();
  auto od = parent_.Notes();
  auto range = std::find_if(od.begin(), od.end(), [](const Note& x) { return x.code == LVN_ODSTATECHANGED; });
  ASSERT_NE(range, od.end()) << Describe(od);
  // The whole range from row 1 to row 4 arrives as one LVN_ODSTATECHANGED, with its ends in item
  // and sub, instead of one change note per row.
  EXPECT_EQ(range->item, 1);
  EXPECT_EQ(range->sub, 4);
  EXPECT_EQ(range->newState, S);
  EXPECT_EQ(Selected(list_), (std::vector<int>{1, 2, 3, 4}));
  LVFINDINFOW fi{};
  fi.flags = LVFI_STRING;
  fi.psz = L"Row 7";
  EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&fi)), 7);
}

TEST_F(LvTest, LabelEditCommitsCancelsOrIsRefused) {
  // Each case describes one full edit of row 1. In the last one the parent refuses the edit at the
  // start, so key, end and textNull are not used.
  struct Case {
    LRESULT begin;   // answer to LVN_BEGINLABELEDIT
    UINT key;        // how the edit ends
    LRESULT end;     // answer to LVN_ENDLABELEDIT
    std::wstring after;
    bool textNull;
  } cases[] = {
      {FALSE, VK_RETURN, TRUE, L"Renamed", false},
      {FALSE, VK_RETURN, FALSE, L"Song 1", false},  // the parent rejects the new text
      {FALSE, VK_ESCAPE, TRUE, L"Song 1", true},
      {TRUE, 0, TRUE, L"Song 1", false},            // no edit at all
  };
  for (const auto& c : cases) {
    MakeList(LVS_EDITLABELS, 3);
    parent_.Answer(LVN_BEGINLABELEDITW, c.begin);
    parent_.Answer(LVN_ENDLABELEDITW, c.end);
    // The message returns the new edit window, or null when the parent answered TRUE to
    // LVN_BEGINLABELEDIT.
    HWND edit = reinterpret_cast<HWND>(SendMessageW(list_, LVM_EDITLABELW, 1, 0));
    if (c.begin) {
      EXPECT_EQ(edit, nullptr);
      EXPECT_EQ(parent_.Codes(), (std::vector<UINT>{LVN_BEGINLABELEDITW}));
    } else {
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETEDITCONTROL, 0, 0)), edit);
      // Typed input goes to the focused window, so the edit must already have the focus before
      // Type is called.
      EXPECT_EQ(GetFocus(), edit);
      Type(L"Renamed");  // replaces the selected old text
      Key(c.key);
      auto n = parent_.Notes();
      auto end = std::find_if(n.begin(), n.end(), [](const Note& x) { return x.code == LVN_ENDLABELEDITW; });
      ASSERT_NE(end, n.end()) << Describe(n);
      EXPECT_EQ(end->item, 1);
      // A cancelled edit is reported with a null text pointer, which the parent can tell apart
      // from a label that was edited to be empty.
      EXPECT_EQ(end->textNull, c.textNull);
      if (!c.textNull) {
        EXPECT_EQ(end->text, L"Renamed");
      }
      // Ending the edit, by either key, must destroy its window and give the focus back to the
      // list.
      EXPECT_FALSE(IsWindow(edit));
      EXPECT_EQ(GetFocus(), list_);
    }
    EXPECT_EQ(ItemText(list_, 1), c.after);
    // The next case creates a new list with the same id, so this one is removed first and both
    // answers go back to 0.
    DestroyWindow(list_);
    parent_.Answer(LVN_BEGINLABELEDITW, 0);
    parent_.Answer(LVN_ENDLABELEDITW, 0);
  }
}

TEST_F(LvTest, ASecondClickOnTheSelectedLabelStartsEditing) {
  MakeList(LVS_EDITLABELS, 3);
  ClickItem(1);
  // The first click only selects the row; editing needs a click on a label that is already
  // selected.
  EXPECT_EQ(SendMessageW(list_, LVM_GETEDITCONTROL, 0, 0), 0);
  ClickItem(1);
  // The edit opens only after the double-click time has passed, because a further click before
  // then would mean a double click. The extra 300 ms give the timer room to fire.
  PumpFor(static_cast<int>(GetDoubleClickTime()) + 300);
  HWND edit = reinterpret_cast<HWND>(SendMessageW(list_, LVM_GETEDITCONTROL, 0, 0));
  ASSERT_NE(edit, nullptr);
  auto codes = parent_.Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<UINT>(LVN_BEGINLABELEDITW)), codes.end());
  Key(VK_ESCAPE);
  EXPECT_FALSE(IsWindow(edit));
}

TEST_F(LvTest, DragRightClickAndDoubleClickNotify) {
  MakeList(0, 4);
  POINT p = LabelPoint(2);
  Down(list_, p.x, p.y);
  // The move is large enough to count as a drag, so LVN_BEGINDRAG must be sent, and releasing the
  // button afterwards must not be reported as a click.
  Move(list_, p.x + 30, p.y + 20);
  Up(list_, p.x + 30, p.y + 20);
  auto codes = parent_.Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<UINT>(LVN_BEGINDRAG)), codes.end());
  EXPECT_EQ(std::find(codes.begin(), codes.end(), static_cast<UINT>(NM_CLICK)), codes.end());
  parent_.Clear();
  p = LabelPoint(1);
  RightClick(list_, p.x, p.y);
  auto n = parent_.Notes();
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.back().code, static_cast<UINT>(NM_RCLICK));
  // A right click also selects the row under the pointer before it is reported, so a menu opened
  // from it applies to row 1.
  EXPECT_EQ(n.back().item, 1);
  EXPECT_EQ(Selected(list_), (std::vector<int>{1}));
  EXPECT_EQ(parent_.ContextMenus(), (std::vector<HWND>{list_}));
  parent_.Answer(NM_RCLICK, TRUE);  // handled: no context menu
  parent_.Clear();
  RightClick(list_, p.x, p.y);
  EXPECT_TRUE(parent_.ContextMenus().empty());
  parent_.Answer(NM_RCLICK, FALSE);
  parent_.Clear();
  DoubleClick(list_, p.x, p.y);
  codes = parent_.Codes();
  auto dbl = std::find(codes.begin(), codes.end(), static_cast<UINT>(NM_DBLCLK));
  ASSERT_NE(dbl, codes.end());
  // Makes sure that something follows the double click before the next element is read. The
  // activation must come directly after NM_DBLCLK.
  ASSERT_NE(dbl + 1, codes.end());
  EXPECT_EQ(*(dbl + 1), static_cast<UINT>(LVN_ITEMACTIVATE));
}

TEST_F(LvTest, CheckBoxesToggleTheStateImage) {
  MakeList(0, 3, LVS_EX_CHECKBOXES);
  // State image 1 is the empty box and 2 the ticked one. INDEXTOSTATEIMAGEMASK shifts the index
  // left by 12 bits, giving 0x1000 and 0x2000.
  EXPECT_EQ(ListView_GetItemState(list_, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  RECT r{};
  r.left = LVIR_BOUNDS;
  SendMessageW(list_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
  Click(list_, 10, (r.top + r.bottom) / 2);
  EXPECT_EQ(ListView_GetItemState(list_, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  auto n = parent_.Notes();
  ASSERT_FALSE(n.empty());
  // Index 0 is the LVN_ITEMCHANGING that asks about the change, so the completed change is
  // expected at index 1.
  EXPECT_EQ(n[1].code, static_cast<UINT>(LVN_ITEMCHANGED));
  EXPECT_EQ(n[1].newState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
  Paint(parent_.hwnd());
  // The tick is drawn in the window text colour inside the box.
  EXPECT_GT(CountColor(list_, RECT{2, r.top, 18, r.bottom}, GetSysColor(COLOR_WINDOWTEXT)), 5);
  // Space toggles the same box from the keyboard and returns it to image 1.
  Key(VK_SPACE);
  EXPECT_EQ(ListView_GetItemState(list_, 0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
}

TEST_F(LvTest, SelectionGridAndColoursArePainted) {
  MakeList(0, 4, LVS_EX_GRIDLINES);
  COLORREF bk = RGB(250, 250, 230);
  SendMessageW(list_, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(bk));
  ClickItem(1);
  Paint(parent_.hwnd());
  RECT row{};
  row.left = LVIR_BOUNDS;
  SendMessageW(list_, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
  int y = row.top + 3;
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  EXPECT_EQ(Pixel(list_, 8, y), hl);        // the selected label
  // An x of 250 lies in the second column, which covers 150 to 270. The same pixel is sampled
  // again below, so only the style and the focus explain its changing colour.
  EXPECT_EQ(Pixel(list_, 250, y), bk);      // a subitem is not highlighted
  EXPECT_EQ(Pixel(list_, 380, 200), bk);    // empty space in the background colour
  EXPECT_EQ(Pixel(list_, 200, row.bottom - 1), GetSysColor(COLOR_3DFACE));  // a grid line
  // Pixel 149 is the last one of the 150-wide first column. At y 200 there are no rows, so the
  // vertical lines must continue through the empty area.
  EXPECT_EQ(Pixel(list_, 149, 200), GetSysColor(COLOR_3DFACE));
  ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  Paint(parent_.hwnd());
  EXPECT_EQ(Pixel(list_, 250, y), hl);
  // Without the focus the selection turns grey only with LVS_SHOWSELALWAYS.
  SetFocus(parent_.hwnd());
  Paint(parent_.hwnd());
  // The row is still selected but is painted like any other while the list has no focus.
  EXPECT_EQ(Pixel(list_, 250, y), bk);
  SetWindowLongW(list_, GWL_STYLE, GetWindowLongW(list_, GWL_STYLE) | LVS_SHOWSELALWAYS);
  Paint(parent_.hwnd());
  EXPECT_EQ(Pixel(list_, 250, y), GetSysColor(COLOR_3DFACE));
}

TEST_F(LvTest, CustomDrawByItemAndSubitem) {
  MakeList(0, 3, LVS_EX_DOUBLEBUFFER);
  std::vector<std::pair<DWORD, int>> stages;  // stage, item*10+subitem
  const COLORREF green = RGB(0, 160, 0);
  parent_.OnCustomDraw([&](NMHDR* h) -> LRESULT {
    // The header's custom draw reaches this handler too. Without this test its stages would be
    // mixed into the expected list.
    if (h->hwndFrom != list_) return CDRF_DODEFAULT;
    auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
    // Packs row and cell into one number: row 1, subitem 2 gives 12. In CDDS_PREPAINT no row is
    // being drawn yet, so 0 is stored there.
    int key = static_cast<int>(cd->nmcd.dwItemSpec) * 10 + cd->iSubItem;
    stages.emplace_back(cd->nmcd.dwDrawStage, cd->nmcd.dwDrawStage == CDDS_PREPAINT ? 0 : key);
    // Each answer decides which stages follow. CDRF_NOTIFYITEMDRAW at the start brings one call
    // per row, and CDRF_NOTIFYSUBITEMDRAW for row 1 brings three more for its cells. Rows 0 and 2
    // get only their row call.
    switch (cd->nmcd.dwDrawStage) {
      case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
      case CDDS_ITEMPREPAINT: return cd->nmcd.dwItemSpec == 1 ? CDRF_NOTIFYSUBITEMDRAW : CDRF_DODEFAULT;
      case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        if (cd->iSubItem == 1) cd->clrTextBk = green;
        return CDRF_DODEFAULT;
      default: return CDRF_DODEFAULT;
    }
  });
  Paint(parent_.hwnd());
  std::vector<std::pair<DWORD, int>> want{{CDDS_PREPAINT, 0},
                                          {CDDS_ITEMPREPAINT, 0},
                                          {CDDS_ITEMPREPAINT, 10},
                                          {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 10},
                                          {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 11},
                                          {CDDS_ITEMPREPAINT | CDDS_SUBITEM, 12},
                                          {CDDS_ITEMPREPAINT, 20}};
  EXPECT_EQ(stages, want);
  RECT cell{};
  cell.top = 1;
  cell.left = LVIR_BOUNDS;
  SendMessageW(list_, LVM_GETSUBITEMRECT, 1, reinterpret_cast<LPARAM>(&cell));
  // Sampled near the right edge, where the left-aligned artist text leaves the cell background
  // visible.
  EXPECT_EQ(Pixel(list_, cell.right - 3, cell.top + 2), green);
  cell.top = 1;
  cell.left = LVIR_BOUNDS;
  SendMessageW(list_, LVM_GETSUBITEMRECT, 2, reinterpret_cast<LPARAM>(&cell));
  // The colour set for subitem 1 must not carry over to the cell drawn after it.
  EXPECT_NE(Pixel(list_, cell.right - 3, cell.top + 2), green);
}

TEST_F(LvTest, InfoTipsAskTheParentForTheItemUnderTheRestingPointer) {
  MakeList(0, 3, LVS_EX_INFOTIP);
  POINT p = LabelPoint(2);
  Move(list_, p.x, p.y);
  // The tip is asked for only after the pointer has rested for a while, so messages are pumped for
  // 700 ms with no further movement.
  PumpFor(700);
  auto n = parent_.Notes();
  auto tip = std::find_if(n.begin(), n.end(), [](const Note& x) { return x.code == LVN_GETINFOTIPW; });
  ASSERT_NE(tip, n.end()) << Describe(n);
  EXPECT_EQ(tip->item, 2);
  EXPECT_EQ(tip->sub, 0);
  // In this note the changed field carries the tip's flags.
  EXPECT_EQ(tip->changed, LVGIT_UNFOLDED);  // "Song 2" fits its column
  // Without the extended style nothing is asked.
  ListView_SetExtendedListViewStyle(list_, 0);
  parent_.Clear();
  p = LabelPoint(0);
  Move(list_, p.x, p.y);
  PumpFor(700);
  for (const auto& x : parent_.Notes()) EXPECT_NE(x.code, static_cast<UINT>(LVN_GETINFOTIPW));
}

TEST_F(LvTest, HeaderDragDropFollowsTheExtendedStyle) {
  MakeList(0, 2);
  HWND header = ListView_GetHeader(list_);
  EXPECT_FALSE(GetWindowLongW(header, GWL_STYLE) & HDS_DRAGDROP);
  ListView_SetExtendedListViewStyle(list_, LVS_EX_HEADERDRAGDROP);
  EXPECT_TRUE(GetWindowLongW(header, GWL_STYLE) & HDS_DRAGDROP);
  // Dragging the first column behind the last moves its cells.
  Down(header, 40, 8);
  Move(header, 120, 8);
  // The first move starts the drag and the second reaches the right half of the last column, which
  // covers 270 to 350. Dropping there places column 0 after column 2, so the order 0, 1, 2 becomes
  // 1, 2, 0.
  Move(header, 340, 8);
  Up(header, 345, 8);
  int order[3] = {};
  ASSERT_TRUE(SendMessageW(list_, LVM_GETCOLUMNORDERARRAY, 3, reinterpret_cast<LPARAM>(order)));
  EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{1, 2, 0}));
  RECT cell{};
  cell.top = 1;
  cell.left = LVIR_BOUNDS;
  SendMessageW(list_, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell));
  // Column 1 is now the leftmost, so its cell starts at 0.
  EXPECT_EQ(cell.left, 0);
  auto codes = parent_.Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), static_cast<UINT>(HDN_ENDDRAG)), codes.end());
  // A press that turned into a drag must not count as a column click as well, or reordering would
  // also trigger a sort in the parent.
  EXPECT_EQ(std::find(codes.begin(), codes.end(), static_cast<UINT>(LVN_COLUMNCLICK)), codes.end());
}

TEST_F(LvTest, OwnerDrawnRowsAreMeasuredAndDrawnByTheParent) {
  MakeList(LVS_OWNERDRAWFIXED, 3);
  RECT r0{}, r1{};
  r0.left = r1.left = LVIR_BOUNDS;
  SendMessageW(list_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0));
  SendMessageW(list_, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1));
  EXPECT_EQ(r1.top - r0.top, 30);  // the height WM_MEASUREITEM answered
  ListView_SetItemState(list_, 1, S, S);
  // Removes the notes of the state change, so the drawing record read below starts with the next
  // paint.
  parent_.Clear();
  Paint(parent_.hwnd());
  EXPECT_EQ(parent_.DrawnItems(), (std::vector<UINT>{0, 1, 2}));
  EXPECT_EQ(Pixel(list_, 200, r0.top + 5), GetSysColor(COLOR_INFOBK));
  // Rows 0 and 1 are sampled at the same offset, so the different colour shows that the selected
  // state was passed along with the draw request.
  EXPECT_EQ(Pixel(list_, 200, r1.top + 5), GetSysColor(COLOR_HIGHLIGHT));  // drawn as selected
}

TEST_F(LvTest, SmallImagesAndIndentSitBeforeTheLabel) {
  MakeList(0, 3);
  const COLORREF red = RGB(220, 0, 0), blue = RGB(0, 0, 220);
  HIMAGELIST iml = SolidImages({red, blue});
  // The message returns the image list set before, which is none on a new list.
  EXPECT_EQ(SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(iml)), 0);
  EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessageW(list_, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), iml);
  LVITEMW it{};
  it.mask = LVIF_IMAGE | LVIF_INDENT;
  it.iItem = 1;
  it.iImage = 1;
  it.iIndent = 1;
  ASSERT_TRUE(ListView_SetItem(list_, &it));
  Paint(parent_.hwnd());
  // Asks for the icon part of a row, which depends on the row's indent as well as on the image
  // size.
  auto iconOf = [&](int i) {
    RECT r{};
    r.left = LVIR_ICON;
    SendMessageW(list_, LVM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    return r;
  };
  RECT icon0 = iconOf(0), icon1 = iconOf(1);
  EXPECT_EQ(icon0.right - icon0.left, 16);
  EXPECT_EQ(icon1.left - icon0.left, 16);  // one indent step is one image wide
  EXPECT_GE(Label(0).left, icon0.right);
  // Items without LVIF_IMAGE show image 0, as on Windows.
  EXPECT_EQ(Pixel(list_, icon0.left + 8, (icon0.top + icon0.bottom) / 2), red);
  EXPECT_EQ(Pixel(list_, icon1.left + 8, (icon1.top + icon1.bottom) / 2), blue);
  LVHITTESTINFO ht{};
  ht.pt = POINT{icon1.left + 4, icon1.top + 4};
  EXPECT_EQ(SendMessageW(list_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&ht)), 1);
  // The icon belongs to the row, so the hit test returns row 1, but the flag separates it from a
  // hit on the label.
  EXPECT_EQ(ht.flags, LVHT_ONITEMICON);
  // The image list is detached before it is destroyed, so the list does not keep a handle to freed
  // images.
  SendMessageW(list_, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  ImageList_Destroy(iml);
}

// These two globals give the callback its list and its column. The test sets the first, and the
// column-click handler sets the second before each sort.
HWND g_clickSorted = nullptr;
int g_sortColumn = 0;
// The minus sign reverses the order, while equal texts still give 0, which leaves their order to
// the sort itself. The arguments are row indices, since the sort is started with LVM_SORTITEMSEX.
int CALLBACK BySortColumnDescending(LPARAM a, LPARAM b, LPARAM) {
  return -ItemText(g_clickSorted, static_cast<int>(a), g_sortColumn)
              .compare(ItemText(g_clickSorted, static_cast<int>(b), g_sortColumn));
}

TEST_F(LvTest, AColumnClickSortsTheListFromTheParent) {
  MakeList(0, 6);
  g_clickSorted = list_;
  HWND header = ListView_GetHeader(list_);
  // The parent sorts in its LVN_COLUMNCLICK handler and marks the column.
  parent_.On(LVN_COLUMNCLICK, [&](NMHDR* h) -> LRESULT {
    auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
    g_sortColumn = nm->iSubItem;
    // The sort runs inside the notification, while the list is still waiting for the parent's
    // answer to the click, so the list has to tolerate being reordered at that point.
    SendMessageW(list_, LVM_SORTITEMSEX, 0, reinterpret_cast<LPARAM>(&BySortColumnDescending));
    HDITEMW hi{};
    hi.mask = HDI_FORMAT;
    // HDI_FORMAT replaces the whole format value, so HDF_STRING is given again next to the arrow
    // to keep the title shown.
    hi.fmt = HDF_STRING | HDF_SORTDOWN;
    Header_SetItem(header, nm->iSubItem, &hi);
    return 0;
  });
  RECT r{};
  Header_GetItemRect(header, 1, &r);
  Click(header, (r.left + r.right) / 2, 8);
  std::vector<std::wstring> artists;
  for (int i = 0; i < 6; ++i) artists.push_back(ItemText(list_, i, 1));
  EXPECT_EQ(artists, (std::vector<std::wstring>{L"Artist 2", L"Artist 2", L"Artist 1", L"Artist 1", L"Artist 0",
                                                L"Artist 0"}));
  // The sort is stable: equal artists keep their earlier order.
  EXPECT_EQ(ItemText(list_, 0, 0), L"Song 2");
  // Rows 2 and 5 both have "Artist 2", since 5 % 3 = 2. Row 2 came first before the sort and has
  // to stay first.
  EXPECT_EQ(ItemText(list_, 1, 0), L"Song 5");
  HDITEMW hi{};
  hi.mask = HDI_FORMAT;
  Header_GetItem(header, 1, &hi);
  EXPECT_TRUE(hi.fmt & HDF_SORTDOWN);
  Paint(parent_.hwnd());
  // The rows are drawn in their new order.
  LVFINDINFOW fi{};
  fi.flags = LVFI_STRING;
  fi.psz = L"Song 2";
  // Searching from -1 includes row 0, where "Song 2" now stands, so the search follows the new
  // order too.
  EXPECT_EQ(SendMessageW(list_, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&fi)), 0);
}

}  // namespace
}  // namespace sonvera::listview::tests
