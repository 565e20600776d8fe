/*
 * Drives the tree-list list box, its view, its header and its items with real windows and checks
 * them through returned state, recorded parent messages and counted pixels. A shared fixture makes
 * a popup parent, creates the list box in it with control id 77 and borrows the view from the box;
 * the tests then add heap items and call the mouse, key, header and drag handlers directly instead
 * of simulating input. Painting tests draw into memory bitmaps filled with a known colour, so a
 * count of exact colours tells what was drawn and where. Layout, colour and template tests write
 * small ini or bitmap files first and load them through the ini classes, whose cached text and
 * global string table have to be reset around such a test. Work that is posted rather than sent
 * shows up after the message queue has been pumped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/IniFile.h"
#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Menu.h"
#include "platform/testing/Tool.h"
#include "skin/controls/HeadCtrlEx.h"
#include "platform/win32/gdi/Testing.h"
#include "skin/controls/ScrollBar.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/GenericBlt.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "skin/treelist/TreeListCtrl.h"
#include "skin/treelist/TreeListViewTemplate.h"

namespace {

using skintest::PumpAll;

// The list box's parent: records its WM_COMMAND messages.
class CommandParent : public CWnd {
 public:
  // One WM_COMMAND taken apart: the low word of wParam is the control id, the high word the
  // notification code. lParam stays raw, so a test can compare it with the window handle the
  // sender put there.
  struct Command {
    int id;
    int code;
    LPARAM lParam;
  };
  // Grows in order of arrival and is not cleared between steps, so counts add up over a test and
  // back() is the latest command.
  std::vector<Command> commands;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND) {
      commands.push_back({LOWORD(wParam), HIWORD(wParam), lParam});
      // Answered here without CWnd, so MFC's own command routing does not run and recording is the
      // only effect of a command.
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// An item that can show a text in column 2, which the base item does not. The text lives in the
// item itself.
class TextItem : public COV_OVTLCViewItem {
 public:
  // A null column2 leaves the string empty, and GetColumnTextPtr then reports that there is no
  // text for column 2.
  explicit TextItem(LPCWSTR text, LPCWSTR column2 = nullptr) {
    SetText(text);
    if (column2) m_column2 = column2;
  }
  // The pointer goes into m_column2, so it holds until that string changes or the item dies. An
  // empty string counts as no text and gives null, like any column other than 2.
  LPCWSTR GetColumnTextPtr(int column) override { return column == 2 && !m_column2.empty() ? m_column2.c_str() : nullptr; }
  bool MayHaveChildren() override { return mayHaveChildren; }
  bool mayHaveChildren = true;
  std::wstring m_column2;
};

// Logs the name of each listener call it overrides, in order. The handlers answer false, except
// the two whose answer a test chooses through claimDraw and claimMouseMoveFirst.
class Recorder : public COV_OVTLCBaseListboxListener {
 public:
  std::vector<std::string> events;
  bool claimDraw = false;
  bool claimMouseMoveFirst = false;
  // Starts as a value that no call passes and that is never dereferenced, so a double click
  // reported with a null item can be told from no report at all.
  COV_OVTLCViewItem* lastItem = reinterpret_cast<COV_OVTLCViewItem*>(1);
  // Runs inside OnSelectionChanged, after the event is logged. A further selection event raised
  // from it would therefore appear as a second entry.
  std::function<void()> onSelectionChanged;
  bool OnDrawItem(COV_Sender&, HDC, const RECT&, UINT, COV_OVTLCViewItem*) override {
    events.push_back("DrawItem");
    return claimDraw;
  }
  bool OnSelectionChanged(COV_Sender&, int kind) override {
    // The kind becomes part of the name: kind 1 is logged as "SelectionChanged1", the string that
    // tests have to count.
    events.push_back("SelectionChanged" + std::to_string(kind));
    if (onSelectionChanged) onSelectionChanged();
    return false;
  }
  bool OnDoubleClick(COV_Sender&, COV_OVTLCViewItem* item, POINT) override {
    events.push_back("DoubleClick");
    lastItem = item;
    return false;
  }
  bool OnMouseMoveFirst(COV_Sender&, POINT) override {
    events.push_back("MouseMoveFirst");
    return claimMouseMoveFirst;
  }
  bool OnMouseMove(COV_Sender&, POINT) override {
    events.push_back("MouseMove");
    return false;
  }
  bool OnSortBegin(COV_Sender&) override {
    events.push_back("SortBegin");
    return false;
  }
  bool OnSortEnd(COV_Sender&) override {
    events.push_back("SortEnd");
    return false;
  }
  bool OnItemCheckChanged(COV_Sender&, COV_OVTLCViewItem*, bool checked, bool) override {
    events.push_back(checked ? "Checked" : "Unchecked");
    return false;
  }
  // Compares whole names, so counting "MouseMove" does not take in "MouseMoveFirst".
  int Count(const std::string& e) const { return static_cast<int>(std::count(events.begin(), events.end(), e)); }
};

// Gives each test a fresh parent window, list box and view. Other list boxes that a test creates
// in the same parent take other ids, so their commands stay out of Commands().
class ListboxTest : public ::testing::Test {
 protected:
  // A fatal failure here skips the test body, but TearDown still runs. The checks go from the
  // parent to the box to the view because each later step needs the earlier one.
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300,
                                nullptr, nullptr));
    // Create answers 0 for success. The id 77 is the one Commands() filters by, so the two have to
    // change together.
    ASSERT_EQ(listbox.Create(&parent, 77, 0, 0, 300, 200), 0);
    view = listbox.GetView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetControl(), nullptr);
    // Stands for no modifier key held; a test that needs Ctrl sets it to 2 before calling a mouse
    // handler.
    listbox.m_testKeys = 0;
  }
  // Items go first, while the windows they belong to still exist, then the box, then its parent.
  // The handles are tested because SetUp may have stopped halfway.
  void TearDown() override {
    listbox.RemoveAll();
    if (listbox.GetSafeHwnd()) listbox.DestroyWindow();
    if (parent.GetSafeHwnd()) parent.DestroyWindow();
  }
  // Appends a heap item as the last child of parentItem, or at the top level when that is null.
  // The box holds the item from then on; a test that takes it out for good with DeleteItem has to
  // delete it itself. EXPECT is used because ASSERT cannot stand in a function that returns a
  // value.
  TextItem* Add(LPCWSTR text, COV_OVTLCViewItem* parentItem = nullptr) {
    auto* item = new TextItem(text);
    EXPECT_TRUE(listbox.InsertItem(item, parentItem, nullptr));
    return item;
  }
  // Walks the top level in sibling order, starting from the first child of null. Items below a
  // root are not visited, so an item moved under another one disappears from this list.
  std::vector<std::wstring> RootTexts() {
    std::vector<std::wstring> out;
    for (COV_OVTLCViewItem* i = listbox.GetChildItem(nullptr); i; i = listbox.GetNextSiblingItem(i))
      out.push_back(static_cast<LPCWSTR>(i->GetText()));
    return out;
  }
  // Counts commands that carry both the given code and the id 77.
  int Commands(int code) {
    int n = 0;
    for (auto& c : parent.commands)
      if (c.code == code && c.id == 77) ++n;
    return n;
  }
  // Declared before the box so that it is destroyed after it, members being destroyed in reverse
  // order.
  CommandParent parent;
  COV_OVTLCBaseListbox listbox;
  // Borrowed from the box in SetUp and not deleted by the tests.
  COV_OVTLCView* view = nullptr;
};

// Reads the titles back from the header itself and not from the view's stored strings, so it shows
// what really arrived there.
std::vector<std::wstring> HeaderTitles(COV_OVTLCView* view) {
  std::vector<std::wstring> out;
  for (int i = 0; i < view->GetHeaderItemCount(); ++i) {
    // Zeroed for each column and one character longer than the length passed on, so the text ends
    // even if a title fills all 256 places, and a failed read gives an empty title and not the
    // previous one.
    wchar_t title[257] = {};
    HDITEMW hd{};
    hd.mask = HDI_TEXT;
    hd.pszText = title;
    hd.cchTextMax = 256;
    view->GetHeaderItem(i, &hd);
    out.push_back(title);
  }
  return out;
}

// The zeroed structure makes a failed read come out as width 0.
int HeaderWidth(COV_OVTLCView* view, int i) {
  HDITEMW hd{};
  hd.mask = HDI_WIDTH;
  view->GetHeaderItem(i, &hd);
  return hd.cxy;
}

// ---- item ---------------------------------------------------------------------------------------

TEST(TreeListViewItemTest, BaseItemShowsNoColumnsAndSendsNothingWithoutOwner) {
  COV_OVTLCViewItem item;
  item.SetText(L"a");
  EXPECT_EQ(item.GetTextFormat(), static_cast<UINT>(DT_END_ELLIPSIS));
  HDC dc = ::CreateCompatibleDC(nullptr);
  for (int column : {0, 1, 2, 7}) EXPECT_EQ(item.DrawColumn(dc, RECT{0, 0, 50, 20}, column), 0);
  ::DeleteDC(dc);
  wchar_t buffer[4] = {L'x', 0};
  EXPECT_FALSE(item.GetColumnText(2, buffer, 4));
  // The call has to return quietly: an item that was never inserted has no window to send to.
  item.SendToOwner(1, 2);  // no owner window: nothing to reach
  item.SetComment(L"note");
  EXPECT_EQ(item.GetComment(), CString(L"note"));
}

TEST(TreeListViewItemTest, ColumnTextIntoABufferOfOneIsEmptyButReported) {
  TextItem item(L"a", L"Artist");
  // Room for the terminator alone. The call still answers true, because the column has a text, and
  // the buffer comes back as an empty string.
  wchar_t buffer[1] = {L'x'};
  EXPECT_TRUE(item.GetColumnText(2, buffer, 1));
  EXPECT_EQ(buffer[0], 0);
  // "Artist" is cut to three letters plus the terminator, which gives "Art".
  wchar_t four[4];
  EXPECT_TRUE(item.GetColumnText(2, four, 4));
  EXPECT_STREQ(four, L"Art");
}

TEST_F(ListboxTest, InsertedItemsSendTheItemMessageToTheirListBox) {
  // Adds up wParam instead of counting calls, so the total shows which messages arrived: 3 after
  // the sent one, 3 + 4 = 7 after the posted one.
  struct Counting : COV_OVTLCBaseListbox {
    int messages = 0;
    LRESULT OnItemMessage(WPARAM w, LPARAM) override {
      messages += static_cast<int>(w);
      return 0;
    }
  } counting;
  ASSERT_EQ(counting.Create(&parent, 78, 0, 0, 100, 100), 0);
  auto* item = new TextItem(L"x");
  counting.AddItem(item);
  EXPECT_EQ(COV_OVTLCViewItem::s_itemMessage, WM_USER + 1);
  item->SendToOwner(3, 0);
  EXPECT_EQ(counting.messages, 3);
  // Waits in the message queue, unlike the sent one before it; without PumpAll the sum would still
  // be 3.
  item->PostToOwner(4, 0);
  PumpAll();
  EXPECT_EQ(counting.messages, 7);
  // The fixture does not know this second box, so it is destroyed here, while its parent still
  // exists.
  counting.DestroyWindow();
}

// ---- view placement and navigation -----------------------------------------------------------------

TEST_F(ListboxTest, InsertingAnItemAlreadyInTheControlMovesIt) {
  TextItem* a = Add(L"a");
  TextItem* b = Add(L"b");
  TextItem* c = Add(L"c");
  EXPECT_EQ(listbox.GetElementCount(), 3);
  // The third argument is the sibling to insert before. The element count staying at 3 shows that
  // c was moved and did not get a second element.
  EXPECT_TRUE(listbox.InsertItem(c, nullptr, a));
  EXPECT_EQ(listbox.GetElementCount(), 3);
  EXPECT_EQ(RootTexts(), (std::vector<std::wstring>{L"c", L"a", L"b"}));
  EXPECT_TRUE(listbox.InsertItem(c, b, nullptr));  // under b now
  EXPECT_EQ(listbox.GetParentItem(c), b);
  EXPECT_EQ(RootTexts(), (std::vector<std::wstring>{L"a", L"b"}));
}

TEST_F(ListboxTest, InsertAtIndexZeroIsFirstAndBeyondTheEndIsLast) {
  Add(L"a");
  Add(L"b");
  auto* first = new TextItem(L"first");
  auto* last = new TextItem(L"last");
  auto* middle = new TextItem(L"middle");
  // The list grows from a, b to first, a, b. Index 99 then puts last at the end, and index 2 in
  // first, a, b, last puts middle before b. An index is counted in the list as it is at that call.
  EXPECT_TRUE(listbox.InsertItemAt(first, nullptr, 0));
  EXPECT_TRUE(listbox.InsertItemAt(last, nullptr, 99));
  EXPECT_TRUE(listbox.InsertItemAt(middle, nullptr, 2));
  EXPECT_EQ(RootTexts(), (std::vector<std::wstring>{L"first", L"a", L"middle", L"b", L"last"}));
}

TEST_F(ListboxTest, NavigationFollowsDisplayOrder) {
  // The tree is a with a1 and a2 below it, then b. Counted in display order this gives a = 0, a1 =
  // 1, a2 = 2 and b = 3, though the test expands nothing.
  TextItem* a = Add(L"a");
  TextItem* a1 = Add(L"a1", a);
  TextItem* a2 = Add(L"a2", a);
  TextItem* b = Add(L"b");
  EXPECT_EQ(listbox.GetNextItem(a), a1);
  EXPECT_EQ(listbox.GetNextItem(a2), b);
  EXPECT_EQ(listbox.GetNextItem(b), nullptr);
  // Into the previous sibling's first child, first children as deep as they go.
  EXPECT_EQ(listbox.GetPrevItem(b), a1);
  EXPECT_EQ(listbox.GetPrevItem(a1), a);
  EXPECT_EQ(listbox.GetItemIndex(b), 3);
  EXPECT_EQ(listbox.GetItemByIndex(2), a2);
  EXPECT_EQ(listbox.GetLastVisibleItem(), b);
  // The last argument decides whether items below the top level are searched: a2 is a child, so it
  // is found with true and not with false.
  EXPECT_EQ(view->FindItemByText(L"a2", nullptr, false), nullptr);
  EXPECT_EQ(view->FindItemByText(L"a2", nullptr, true), a2);
  EXPECT_EQ(view->FindItemByText(L"A2", nullptr, true), nullptr);  // case-sensitive
  int total = 0;
  view->SetItemChecked(a1, true);
  // The result is the number of matching children and total the number of children looked at: one
  // of a's two was checked. A null parent gives -1 and does not count the top level.
  EXPECT_EQ(listbox.CountChildren(a, true, &total), 1);
  EXPECT_EQ(total, 2);
  EXPECT_EQ(listbox.CountChildren(a, false, &total), 0);
  EXPECT_EQ(listbox.CountChildren(nullptr, true, &total), -1);
}

TEST_F(ListboxTest, DeletingAnItemUnlinkedOnlyKeepsItsElementForReinsertion) {
  TextItem* a = Add(L"a");
  Add(L"b");
  // Remembered to tell the two kinds of deletion apart: with true the item keeps this element and
  // can be linked in again, with false the element goes and the handle becomes null.
  HTLITEM element = a->m_hElement;
  EXPECT_TRUE(listbox.DeleteItem(a, true));
  EXPECT_EQ(a->m_hElement, element);
  EXPECT_EQ(RootTexts(), (std::vector<std::wstring>{L"b"}));
  EXPECT_TRUE(listbox.InsertItem(a, nullptr, nullptr));
  EXPECT_EQ(a->m_hElement, element);
  EXPECT_EQ(RootTexts(), (std::vector<std::wstring>{L"b", L"a"}));
  EXPECT_TRUE(listbox.DeleteItem(a, false));
  EXPECT_EQ(a->m_hElement, nullptr);
  // After a full DeleteItem the box no longer reaches the item, so TearDown could not free it.
  delete a;
}

// The item under the mouse (the hot item) is deleted with its parent's
// children, as a node that reads its folder again deletes them: the box
// forgets it, so the next hot item does not redraw a deleted one.
TEST_F(ListboxTest, AHotItemDeletedWithItsParentsChildrenIsForgotten) {
  TextItem* folder = Add(L"Meine Playlisten");
  TextItem* child = Add(L"Urlaub", folder);
  TextItem* other = Add(L"Lieblingstitel");
  // Set by hand, as a mouse move over the child would do it.
  listbox.SetHotItem(child);
  ASSERT_EQ(listbox.GetHotItem(), child);
  // Goes through the view and not through the box, so the box has to learn of the deletion from
  // the view. The child pointer must not be used after this call.
  ASSERT_TRUE(view->DeleteChildren(folder));
  EXPECT_EQ(listbox.GetHotItem(), nullptr);
  listbox.SetHotItem(other);
  EXPECT_EQ(listbox.GetHotItem(), other);
  // And an item deleted through the view itself.
  ASSERT_TRUE(view->DeleteItemAndObject(other));
  EXPECT_EQ(listbox.GetHotItem(), nullptr);
}

// A node unlinked quietly (no content change is told) whose owner deletes
// it next: the box forgets the hot item below it at the unlink, so the next
// mouse move does not redraw a deleted item.
TEST_F(ListboxTest, AHotItemBelowAnUnlinkedNodeIsForgotten) {
  TextItem* folder = Add(L"Meine Playlisten");
  TextItem* child = Add(L"Urlaub", folder);
  listbox.SetHotItem(child);
  ASSERT_EQ(listbox.GetHotItem(), child);
  ASSERT_TRUE(listbox.DeleteItem(folder, true));
  EXPECT_EQ(listbox.GetHotItem(), nullptr);
  // Linked in again so that DeleteItemAndObject can take the folder out and free it. Left
  // unlinked, it would be missing from the box when TearDown empties it.
  ASSERT_TRUE(listbox.InsertItem(folder, nullptr, nullptr));
  listbox.DeleteItemAndObject(folder);
}

TEST_F(ListboxTest, DeletingTheSelectionSelectsTheNextUnselectedItem) {
  Add(L"a");
  TextItem* b = Add(L"b");
  TextItem* c = Add(L"c");
  TextItem* d = Add(L"d");
  // The last argument false replaces the selection and true adds to it, so b and c end up selected
  // together.
  listbox.SelectItem(b, true, false);
  listbox.SelectItem(c, true, true);
  EXPECT_EQ(listbox.GetSelectedCount(), 2);
  EXPECT_TRUE(listbox.DeleteSelectedItems());
  EXPECT_EQ(RootTexts(), (std::vector<std::wstring>{L"a", L"d"}));
  // The item after b is c, but that one is selected and goes too, so the selection lands on d. It
  // also becomes the current item, from which the keys go on.
  EXPECT_EQ(listbox.GetFirstSelectedItem(), d);
  EXPECT_EQ(listbox.GetCurrentItem(), d);
}

TEST_F(ListboxTest, ViewModesGiveTheControlTheirStylesAndUnknownModesAreReport) {
  // Kept across all the mode switches below, which works because a switch restyles the control and
  // does not make a new one.
  COVTreeListBaseV1_19* ctrl = view->GetControl();
  struct Case {
    int mode;
    int expectMode;
    bool header;
    bool varHeight;
    int flow;
  };
  // Modes 2 and 3 have the header, 1 and 3 rows of varying height, and of these modes 5 alone
  // flows in direction 2. Mode 9 is unknown: it reads back as 0 and has the styles of mode 0.
  for (const Case& c : {Case{0, 0, false, false, 1}, Case{1, 1, false, true, 1}, Case{2, 2, true, false, 1},
                        Case{3, 3, true, true, 1}, Case{5, 5, false, false, 2}, Case{7, 7, false, false, 1},
                        Case{9, 0, false, false, 1}}) {
    SCOPED_TRACE(c.mode);
    view->SetViewStyle(c.mode);
    EXPECT_EQ(view->GetViewStyle(), c.expectMode);
    EXPECT_EQ((ctrl->GetStyle() & TLCS_HEADER) != 0, c.header);
    EXPECT_EQ((ctrl->GetStyle() & TLCS_VARHEIGHT) != 0, c.varHeight);
    EXPECT_EQ(ctrl->GetFlowDirection(), c.flow);
    EXPECT_EQ(view->GetHeader() != nullptr, c.header);
    EXPECT_EQ((ctrl->GetStyle2() & TLCS2_KEEPHSCROLL) != 0, false);
  }
  // Sets the flag that the modes in the table leave clear. The switch to 3 afterwards shows that
  // leaving the mode takes the flag away again.
  view->SetViewStyle(6);
  EXPECT_NE(ctrl->GetStyle2() & TLCS2_KEEPHSCROLL, 0u);
  view->SetViewStyle(3);
  EXPECT_EQ(ctrl->GetStyle2() & TLCS2_KEEPHSCROLL, 0u);
}

TEST_F(ListboxTest, ListModeCellsGrowToTheWidestText) {
  Add(L"a");
  view->SetViewStyle(5);
  const SIZE small = view->GetControl()->GetIconCellSize();
  EXPECT_GT(small.cx, 5);
  Add(L"a much longer title than the first");
  const SIZE grown = view->GetControl()->GetIconCellSize();
  // The longer title has to widen the cell by more than 50 pixels, while the height, which does
  // not depend on the text, stays the same.
  EXPECT_GT(grown.cx, small.cx + 50);
  EXPECT_EQ(grown.cy, small.cy);
  // Deleting the long title is not relied on to shrink the cells. The mode is set again although
  // it is 5 already, and that call measures anew.
  listbox.DeleteAllItems();
  Add(L"a");
  view->SetViewStyle(5);  // measured again from 5 by 5
  EXPECT_EQ(view->GetControl()->GetIconCellSize().cx, small.cx);
}

TEST_F(ListboxTest, FitToClientFollowsTheWindowUnlessBelowTheMinimum) {
  HWND ctrl = view->GetControlHwnd();
  // Has to be a copy: GetLayoutRect returns a reference, and a reference kept here would be
  // compared with itself below.
  const RECT before = view->GetLayoutRect(COV_OVTLCView::kPlacement);
  // The first window size, 150 x 150, is less than this minimum of 200 across, so FitToClient
  // leaves the layout alone. The second, 340 x 250, is above it both ways and is taken over.
  view->SetMinimumSize(200, 150);
  ::SetWindowPos(ctrl, nullptr, 0, 0, 150, 150, SWP_NOMOVE | SWP_NOZORDER);
  view->FitToClient();
  EXPECT_TRUE(::EqualRect(&before, &view->GetLayoutRect(COV_OVTLCView::kPlacement)));
  ::SetWindowPos(ctrl, nullptr, 0, 0, 340, 250, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(view->FitToClient());
  const RECT after = view->GetLayoutRect(COV_OVTLCView::kPlacement);
  EXPECT_EQ(after.right - after.left, 340);
  EXPECT_EQ(after.bottom - after.top, 250);
  const RECT vscroll = view->GetLayoutRect(COV_OVTLCView::kVScroll);
  // The vertical bar ends 2 pixels inside the right edge of the fitted width.
  EXPECT_EQ(vscroll.right, 340 - 2);
}

TEST_F(ListboxTest, TheViewStartsWithItsDefaultFontStyleAndRowHeight) {
  LOGFONTW lf{};
  ASSERT_TRUE(view->GetFontInfo(&lf));
  // Compared without its sign, since lfHeight is negative for a character height and positive for
  // a cell height.
  EXPECT_EQ(std::abs(lf.lfHeight), 16);
  EXPECT_EQ(lf.lfWeight, 400);
  COVTreeListBaseV1_19* ctrl = view->GetControl();
  // Multiple selection, owner background and rows, no mouse selection of its own.
  for (DWORD bit : {TLCS_MULTISELECT, TLCS_OWNERBACKGROUND, TLCS_OWNERDRAWITEMS, TLCS_NOMOUSESELECT, TLCS_VSCROLL})
    EXPECT_NE(ctrl->GetStyle() & bit, 0u) << bit;
  EXPECT_EQ(view->GetViewStyle(), 3);
  EXPECT_EQ(ctrl->GetItemHeight(), 17);
  EXPECT_EQ(ctrl->GetIndent(), 15);
  // Converted to the screen and back, so the corners have to come out as they went in, wherever
  // the window stands.
  RECT r{1, 2, 3, 4};
  ASSERT_TRUE(view->ClientToScreenRect(&r));
  ASSERT_TRUE(view->ScreenToClientRect(&r));
  EXPECT_EQ(r.left, 1);
  EXPECT_EQ(r.bottom, 4);
}

// ---- column layout and colours -----------------------------------------------------------------------

TEST_F(ListboxTest, NewListBoxHasTheQuotedDefaultColumns) {
  EXPECT_EQ(HeaderTitles(view), (std::vector<std::wstring>{L"", L"Name"}));
  // Takes the header's present state into the strings that the getters below return, so it has to
  // run before them.
  ASSERT_TRUE(view->CaptureColumns());
  EXPECT_EQ(view->GetColData(), CString(L"0,1"));
  EXPECT_EQ(view->GetColWidths(), CString(L"1,280"));
  EXPECT_EQ(view->GetColNames(), CString(L"\"\",\"Name\""));
  // Column 0 keeps its width; columns 0 and 1 stay in place.
  EXPECT_EQ(view->GetColProps(), CString(L"{0;1;1},{0;0;9999999}"));
}

TEST_F(ListboxTest, StoredNamesGetTheirQuotesOnceAndSurplusColumnsGo) {
  // Section L lacks the outer quotes around its names and lists four data words and four widths;
  // section M is stored with all its quotes.
  std::string path = skintest::TestPath("names.ini");
  std::ofstream(path) << "[L]\nColData=0,1,5,6\nColWidths=1,100,50,60\nColNames=,Name\",\"Artist\",\"Year\n"
                      << "[M]\nColData=0,1\nColWidths=1,90\nColNames=\"\",\"Title\"\n";
  std::wstring file = skintest::Mapped(path);
  COVIniFile ini(file.c_str());
  ASSERT_TRUE(ini.IsLoaded());
  EXPECT_TRUE(view->LoadColumnLayout(&ini, L"L", nullptr));
  // One quote is added at each end, which turns ,Name","Artist","Year into
  // ",Name","Artist","Year". The comma is now inside the first quotes, so the first title is
  // ",Name" and there are three titles in all.
  EXPECT_EQ(view->GetColNames(), CString(L"\",Name\",\"Artist\",\"Year\""));
  EXPECT_EQ(HeaderTitles(view), (std::vector<std::wstring>{L",Name", L"Artist", L"Year"}));
  EXPECT_EQ(view->GetHeaderItemCount(), 3);  // the names run out before the data
  EXPECT_TRUE(view->LoadColumnLayout(&ini, L"M", nullptr));
  // Names that already begin and end with a quote are left as they are.
  EXPECT_EQ(view->GetColNames(), CString(L"\"\",\"Title\""));
  EXPECT_EQ(HeaderTitles(view), (std::vector<std::wstring>{L"", L"Title"}));
  // An empty section name and a section that does not exist are both reported as not loaded.
  EXPECT_FALSE(view->LoadColumnLayout(&ini, L"", nullptr));
  EXPECT_FALSE(view->LoadColumnLayout(&ini, L"Missing", nullptr));
}

TEST_F(ListboxTest, ColumnPropertiesAreClampedToTheWidth) {
  view->SetColumns(L"0,1,5", L"1,100,80", L"\"\",\"Name\",\"Artist\"");
  // Used again after the layout is loaded from the file, so loading has to refill this header and
  // not replace it.
  CHeadCtrlEx* header = view->GetHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetColumnMinWidth(0), 1);
  EXPECT_EQ(header->GetColumnMaxWidth(0), 1);
  // The first two columns are fixed in place, while the third can be moved.
  EXPECT_FALSE(header->IsColumnMovable(1));
  EXPECT_TRUE(header->IsColumnMovable(2));
  std::string path = skintest::TestPath("props.ini");
  // The groups meet the widths 1, 100 and 80. Maximum 50 is above width 1 and stays; minimum 120
  // is above width 100 and is lowered to it; "bad" has no three numbers, so the third column gets
  // the defaults.
  std::ofstream(path) << "[P]\nColData=0,1,5\nColWidths=1,100,80\nColNames=\"\",\"Name\",\"Artist\"\n"
                      << "ColProps={1;0;50},{0;120;200},bad\n";
  EXPECT_TRUE(view->LoadColumnLayoutFromFile(skintest::Mapped(path).c_str(), L"P", nullptr));
  EXPECT_EQ(header->GetColumnMaxWidth(0), 50);   // not below the width: kept
  EXPECT_TRUE(header->IsColumnMovable(0));
  EXPECT_EQ(header->GetColumnMinWidth(1), 100);  // lowered to the width
  EXPECT_EQ(header->GetColumnMaxWidth(1), 200);
  EXPECT_TRUE(header->IsColumnMovable(2));       // no three integers: defaults
  EXPECT_EQ(header->GetColumnMaxWidth(2), OVHDR_MAX_WIDTH);
}

TEST_F(ListboxTest, StringResourceNamesStartWithABlankForIdZero) {
  std::string path = skintest::TestPath("res.ini");
  // The titles are given as string ids instead of names. Id 0 stands for a blank, so the names
  // become one quoted space.
  std::ofstream(path) << "[R]\nColData=0,1\nColWidths=1,50\nColStringRes=0,999999\n";
  COVIniFile ini(skintest::Mapped(path).c_str());
  // 999999 names no string: it is skipped, leaving one title.
  EXPECT_FALSE(view->LoadColumnLayout(&ini, L"R", nullptr) && view->GetColNames().GetLength() <= 2);
  EXPECT_EQ(view->GetColNames(), CString(L"\" \""));
}

TEST_F(ListboxTest, TheLayoutRoundTripsThroughTheProgramIniAndConfigparser) {
  view->SetColumns(L"0,1,12,7", L"1,150,60,40", L"\"\",\"Name\",\"Länge\",\"Jahr\"");
  HDITEMW hd{};
  std::string path = skintest::TestPath("user.ini");
  // A key of its own stands in the section beforehand, to show that saving the layout keeps what
  // else is there.
  std::ofstream(path) << "[LISTBOX_77]\nOther=1\n";
  {
    COVIniFile ini(skintest::Mapped(path).c_str());
    // The third argument becomes a key prefix: ColData is stored as Lib_ColData. Loading has to
    // pass the same one to find the keys again.
    ASSERT_TRUE(view->SaveColumnLayout(&ini, L"LISTBOX_77", L"Lib"));
    ASSERT_TRUE(ini.Save());
  }
  // The ini keeps its own encoding; the check reads and writes it back in the same one.
  const std::string script =
      "import configparser,sys\n"
      "raw=open(sys.argv[1],'rb').read()\n"
      "enc='utf-16' if raw[:2] in (b'\\xff\\xfe',b'\\xfe\\xff') else 'utf-8-sig'\n"
      "try:\n raw.decode(enc)\nexcept UnicodeDecodeError:\n enc='cp1252'\n"
      "c=configparser.ConfigParser(interpolation=None)\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1],encoding=enc)\n"
      "s=c['LISTBOX_77']\n"
      "print(s['Lib_ColData'],s['Lib_ColWidths'],s['Lib_ColNames'],s['Lib_ColProps'],s['Other'],sep='|')\n"
      "s['Lib_ColWidths']='1,150,70,45'\n"
      "s['Lib_ColData']='0,1,7,12'\n"
      "s['Lib_ColNames']='\"\",\"Name\",\"Jahr\",\"L\\u00e4nge\"'\n"
      "c.write(open(sys.argv[2],'w',encoding=enc))\n";
  // The edited copy goes to a second path, so the first file stays as the ini class wrote it and
  // the load below reads a name not read before.
  const std::string edited = skintest::TestPath("user-edited.ini");
  // Python checks the file with a parser independent of the ini class. The output encoding is
  // fixed, so the umlaut compares equal whatever the locale is.
  auto result =
      sonvera::testing::RunTool({"python3", "-c", script, path, edited}, {}, {"PYTHONIOENCODING=utf-8"});
  ASSERT_TRUE(result.started);
  // The script's error output is shown when it fails, for instance because a key is missing from
  // the saved section.
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Columns from the third on are stored as movable with limits 0 and 9999999, the first two as
  // fixed. The last field is the foreign key, still 1.
  EXPECT_EQ(result.out,
            "0,1,12,7|1,150,60,40|\"\",\"Name\",\"Länge\",\"Jahr\"|{0;1;1},{0;0;9999999},{1;0;9999999},"
            "{1;0;9999999}|1\n");
  COVIniFile again(skintest::Mapped(edited).c_str());
  ASSERT_TRUE(view->LoadColumnLayout(&again, L"LISTBOX_77", L"Lib"));
  // The script swapped data words 7 and 12 together with their names and gave them the widths 70
  // and 45, so a loader that mixed up the lists would show here.
  EXPECT_EQ(HeaderTitles(view), (std::vector<std::wstring>{L"", L"Name", L"Jahr", L"Länge"}));
  EXPECT_EQ(HeaderWidth(view, 2), 70);
  EXPECT_EQ(HeaderWidth(view, 3), 45);
  (void)hd;
}

TEST_F(ListboxTest, ColourFileValuesAndTheirAlpha) {
  std::string path = skintest::TestPath("colours.ini");
  std::ofstream(path) << "[C]\nTextCol=255,0,0\nBkgCol=1,2,3\nSelBkgCol=0,0,255,128\nSelPassiveBkgCol=0,0,255\n";
  // No window is made for this view: the colours can be read and asked for without a control.
  COV_OVTLCView v;
  v.ReadColorFile(skintest::Mapped(path).c_str(), L"C");
  // A COLORREF holds red in its lowest byte, so 255,0,0 becomes 0x0000FF and 1,2,3 becomes
  // 0x030201.
  EXPECT_EQ(v.GetColor(OVTLCV_COL_TEXT), 0x0000FFu);
  EXPECT_EQ(v.GetColor(OVTLCV_COL_BKG), 0x030201u);
  // The fourth number goes into the top byte: 128 is 0x80. The passive colour has no fourth number
  // and gets 0xFF there, while the text colour above keeps 0.
  EXPECT_EQ(v.GetColor(OVTLCV_COL_SELBKG), 0x80FF0000u);
  EXPECT_EQ(v.GetColor(OVTLCV_COL_SELPASSIVE), 0xFFFF0000u);
  EXPECT_EQ(v.GetColor(OVTLCV_COL_SELTEXT), 0x030201u);  // the background as read
  EXPECT_EQ(v.GetColor(OVTLCV_COL_COMMENT), 0x525252u);  // construction default
  EXPECT_EQ(v.GetColor(OVTLCV_COL_TEXT | OVTLCV_COL_COMMENT), 0x525252u);  // the later bit wins
  EXPECT_EQ(v.GetColor(0), 0u);
  std::ofstream(path) << "[D]\nTextCol=10,20,30\n";
  // The same path was rewritten a moment ago; without this the reader could still answer from the
  // first text.
  FlushIniCache(true);
  // A second view, so that no colour read from section C can stand in for one that is missing from
  // section D.
  COV_OVTLCView w;
  w.ReadColorFile(skintest::Mapped(path).c_str(), L"D");
  EXPECT_EQ(w.GetColor(OVTLCV_COL_SELBKG), 0x1E140Au);  // defaults to the text colour
}

// ---- list box notifications and listeners ------------------------------------------------------------

TEST_F(ListboxTest, APressOnAnItemSelectsItAndSendsCodeOne) {
  Add(L"a");
  TextItem* b = Add(L"b");
  // The handler gets the item from the caller, as it would after a hit test, so no real mouse
  // message is needed.
  listbox.OnLeftButtonDown(POINT{60, 5}, b);
  EXPECT_TRUE(view->IsItemSelected(b));
  // Code 1 is sent and not posted, so it has arrived without pumping the queue.
  EXPECT_EQ(Commands(1), 1);
  // A press names the control's window in lParam; the double click's command names the list box's
  // own window instead.
  EXPECT_EQ(parent.commands.back().lParam, reinterpret_cast<LPARAM>(view->GetControlHwnd()));
}

TEST_F(ListboxTest, PressingOneOfSeveralSelectedItemsKeepsThemUntilRelease) {
  TextItem* a = Add(L"a");
  TextItem* b = Add(L"b");
  listbox.SelectItem(a, true, false);
  listbox.SelectItem(b, true, true);
  // The press alone must not reduce the selection to a. That waits for the release, which drops b.
  listbox.OnLeftButtonDown(POINT{60, 5}, a);
  EXPECT_EQ(listbox.GetSelectedCount(), 2);
  listbox.OnLeftButtonUp(POINT{60, 5}, a);
  EXPECT_EQ(listbox.GetSelectedCount(), 1);
  EXPECT_TRUE(view->IsItemSelected(a));
  listbox.SelectItem(b, true, true);
  // With Ctrl held, a press and release on the selected b takes it out of the selection and leaves
  // a in it.
  listbox.m_testKeys = 2;  // Ctrl
  listbox.OnLeftButtonDown(POINT{60, 5}, b);
  listbox.OnLeftButtonUp(POINT{60, 5}, b);
  EXPECT_FALSE(view->IsItemSelected(b));
  EXPECT_TRUE(view->IsItemSelected(a));
}

TEST_F(ListboxTest, DoubleClicksPostCodeTwoOnlyOnItems) {
  Recorder r;
  listbox.AddListener(&r, 0);
  TextItem* a = Add(L"a");
  // A double click beside the items is still told to the listeners, with a null item, but no
  // command goes to the parent.
  listbox.OnItemDblClick(nullptr, POINT{1, 1});
  PumpAll();
  EXPECT_EQ(Commands(2), 0);
  EXPECT_EQ(r.Count("DoubleClick"), 1);
  EXPECT_EQ(r.lastItem, nullptr);
  listbox.OnItemDblClick(a, POINT{1, 1});
  EXPECT_EQ(Commands(2), 0);  // posted, not sent
  PumpAll();
  EXPECT_EQ(Commands(2), 1);
  EXPECT_EQ(parent.commands.back().lParam, reinterpret_cast<LPARAM>(listbox.GetSafeHwnd()));
}

TEST_F(ListboxTest, TheNotifyWindowTakesTheCommandsInsteadOfTheParent) {
  // A second window that records like the fixture's parent, so the test can see where the command
  // went and where it did not.
  CommandParent other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), L"o", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  listbox.SetNotifyWindow(&other);
  TextItem* a = Add(L"a");
  listbox.OnLeftButtonDown(POINT{60, 5}, a);
  EXPECT_EQ(Commands(1), 0);
  ASSERT_EQ(other.commands.size(), 1u);
  EXPECT_EQ(other.commands[0].code, 1);
  // Taken back before the local window goes, because the list box outlives it and is emptied only
  // in TearDown.
  listbox.SetNotifyWindow(nullptr);
  other.DestroyWindow();
}

TEST_F(ListboxTest, AListenerThatPaintsTheRowSuppressesTheView) {
  Recorder r;
  listbox.AddListener(&r, 0);
  TextItem* a = Add(L"a");
  listbox.SelectItem(a, true, false);
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, 100, 20);
  ::ReleaseDC(nullptr, screen);
  HGDIOBJ old = ::SelectObject(dc, bitmap);
  // The bitmap starts black, so a row that nobody painted can be recognised by its zero pixels.
  RECT all{0, 0, 100, 20};
  ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  // Green with a full top byte, a colour that neither the black ground nor the listener can
  // produce.
  view->SetColor(OVTLCV_COL_SELBKG, 0xFF00FF00);
  r.claimDraw = true;
  EXPECT_EQ(listbox.DrawItem(dc, RECT{0, 0, 100, 17}, TLCDI_SELECTED, a), 0);
  // Still black: the listener said it had painted the row, so the view drew nothing, not even the
  // selection.
  EXPECT_EQ(::GetPixel(dc, 50, 8) & 0xFFFFFF, 0x000000u);
  r.claimDraw = false;
  listbox.DrawItem(dc, RECT{0, 0, 100, 17}, TLCDI_SELECTED, a);
  // Taken at the far right, clear of the short title, so the pixel belongs to the selection's
  // ground and not to a letter.
  EXPECT_EQ(::GetPixel(dc, 95, 8) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(r.Count("DrawItem"), 2);
  ::SelectObject(dc, old);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
}

TEST_F(ListboxTest, MaskedListenersOnlyHearTheirEvents) {
  Recorder all, sortsOnly;
  listbox.AddListener(&all, 0);
  // A mask limits a listener to the events whose bits it holds; the mask 0 used for the other one
  // lets everything through. Numbers 23 and 24 are the beginning and the end of a sort.
  listbox.AddListener(&sortsOnly, OVTLCListboxEventBit(23) | OVTLCListboxEventBit(24));
  Add(L"b");
  Add(L"a");
  TextItem* c = Add(L"c");
  listbox.SelectItemNotify(c, true, false);
  listbox.SortChildren(nullptr);
  EXPECT_EQ(all.Count("SelectionChanged1"), 1);
  EXPECT_EQ(sortsOnly.Count("SelectionChanged1"), 0);
  EXPECT_EQ(sortsOnly.Count("SortBegin"), 1);
  EXPECT_EQ(sortsOnly.Count("SortEnd"), 1);
  // An event's bit is not simply its number: 4 gives bit 14 and 27 gives bit 26. Masks therefore
  // have to be built with this function.
  EXPECT_EQ(OVTLCListboxEventBit(4), 1u << 14);
  EXPECT_EQ(OVTLCListboxEventBit(27), 1u << 26);
}

TEST_F(ListboxTest, ASelectionEventRaisedFromItsOwnListenerIsDropped) {
  Recorder r;
  listbox.AddListener(&r, 0);
  TextItem* a = Add(L"a");
  TextItem* b = Add(L"b");
  // Selects another item while the first selection event is still being delivered.
  r.onSelectionChanged = [&] { listbox.SelectItemNotify(b, true, false); };
  listbox.SelectItemNotify(a, true, false);
  // The recorder logs before it runs the hook, so a nested event that got through would make this
  // 2.
  EXPECT_EQ(r.Count("SelectionChanged1"), 1);
}

TEST_F(ListboxTest, TheFirstMouseMoveListenerKeepsTheHotItem) {
  Recorder r;
  listbox.AddListener(&r, 0);
  Add(L"a");
  // Answering true at the first stage ends the handling there, so the later MouseMove call does
  // not come. The same move with false reaches it.
  r.claimMouseMoveFirst = true;
  listbox.OnMouseMove(POINT{0, 0});
  EXPECT_EQ(r.Count("MouseMove"), 0);
  r.claimMouseMoveFirst = false;
  listbox.OnMouseMove(POINT{0, 0});
  EXPECT_EQ(r.Count("MouseMove"), 1);
}

TEST_F(ListboxTest, DisablingTheListBoxLeavesItEnabled) {
  ::EnableWindow(listbox.GetSafeHwnd(), FALSE);
  // EnableWindow with FALSE has just been called on this window, yet it has to report itself as
  // enabled.
  EXPECT_TRUE(::IsWindowEnabled(listbox.GetSafeHwnd()));
}

TEST_F(ListboxTest, OnlyTheColumnMenuIdsReachTheMenuHandler) {
  struct Menus : COV_OVTLCBaseListbox {
    std::vector<UINT> seen;
    void OnColumnMenuCommand(UINT c) override { seen.push_back(c); }
  } menus;
  ASSERT_EQ(menus.Create(&parent, 79, 0, 0, 100, 100), 0);
  // Tests both ends of the range with the ids just outside it: 1025 and 1076 are passed over,
  // while 1026 and 1075 reach the handler.
  for (UINT id : {1025u, 1026u, 1075u, 1076u}) ::SendMessageW(menus.GetSafeHwnd(), WM_COMMAND, id, 0);
  EXPECT_EQ(menus.seen, (std::vector<UINT>{1026u, 1075u}));
  menus.DestroyWindow();
}

TEST_F(ListboxTest, TheColumnMenuAddsColumnsButCannotRemoveTheFirstTwo) {
  struct Menus : COV_OVTLCBaseListbox {
    // Makes a new popup on each call and keeps no pointer to it. An entry's id is the data word of
    // its column, 1 for Name and 12 for Artist.
    CMenu* GetColumnMenu() override {
      auto* m = new CMenu;
      m->CreatePopupMenu();
      m->AppendMenu(MF_STRING, 1, L"Name");
      m->AppendMenu(MF_STRING, 12, L"Artist");
      return m;
    }
    // Counts the idle messages of the popup, which proves that a menu was really open.
    int idles = 0;

   protected:
    // The popup runs its own loop: close it as soon as it idles.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      // Sent to the menu's owner while the menu waits for input. Without EndMenu the popup's own
      // loop would go on and the test would hang.
      if (message == WM_ENTERIDLE) {
        ++idles;
        ::EndMenu();
        return 0;
      }
      return COV_OVTLCBaseListbox::WindowProc(message, wParam, lParam);
    }
  } menus;
  ASSERT_EQ(menus.Create(&parent, 80, 0, 0, 300, 200), 0);
  COV_OVTLCView* v = menus.GetView();
  RECT header{};
  ::GetWindowRect(v->GetHeader()->GetSafeHwnd(), &header);
  // A point just inside the header, in screen coordinates, since that is where the column menu
  // belongs.
  ASSERT_TRUE(menus.OnContextMenu(POINT{header.left + 5, header.top + 3}));
  EXPECT_GT(menus.idles, 0);
  // Called by hand because the popup was closed without a choice. Command ids count the entries
  // from 1026, so 1027 is the second one, Artist.
  menus.OnColumnMenuCommand(1027);  // Artist: appended
  EXPECT_EQ(HeaderTitles(v), (std::vector<std::wstring>{L"", L"Name", L"Artist"}));
  // A column added from the menu starts 100 pixels wide.
  EXPECT_EQ(HeaderWidth(v, 2), 100);
  menus.OnColumnMenuCommand(1026);  // Name is column 1: stays
  EXPECT_EQ(v->GetHeaderItemCount(), 3);
  menus.OnColumnMenuCommand(1027);  // Artist again: removed
  EXPECT_EQ(HeaderTitles(v), (std::vector<std::wstring>{L"", L"Name"}));
  // 1030 would be the fifth entry of a menu that has two, so the columns stay as they are.
  menus.OnColumnMenuCommand(1030);  // outside the entries
  EXPECT_EQ(v->GetHeaderItemCount(), 2);
  menus.DestroyWindow();
}

// ---- painting -------------------------------------------------------------------------------------------

// A memory surface filled black.
struct Surface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Surface(int w, int h) {
    HDC screen = ::GetDC(nullptr);
    dc = ::CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the memory DC, which starts with a monochrome
    // bitmap and would give a surface without colours.
    bitmap = ::CreateCompatibleBitmap(screen, w, h);
    ::ReleaseDC(nullptr, screen);
    old = ::SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
  }
  // The old bitmap is selected back first, because a bitmap cannot be deleted while a DC still
  // holds it.
  ~Surface() {
    ::SelectObject(dc, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
  }
  // Pixels of a colour in a rectangle.
  int Count(const RECT& r, COLORREF c) const {
    // Right and bottom edges are not included. The mask drops the top byte, so colours are
    // compared without alpha. Outside the bitmap GetPixel gives CLR_INVALID, which the mask turns
    // into white, so a rectangle has to stay within the surface when white is counted.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if ((::GetPixel(dc, x, y) & 0xFFFFFF) == c) ++n;
    return n;
  }
};

TEST_F(ListboxTest, TallRowsShowTheCommentLineAndLowRowsDoNot) {
  TextItem* a = Add(L"Title");
  a->SetComment(L"Comment");
  // Title and comment get different pure colours, so each can be counted by itself.
  view->SetColor(OVTLCV_COL_TEXT, RGB(255, 255, 255));
  view->SetColor(OVTLCV_COL_COMMENT, RGB(255, 0, 0));
  const int font = 16;
  // The comment line needs a row of at least 3.5 times the font height, here 56. Height 48 gives
  // 96 < 112 and no comment; height 64 gives 128 and shows it.
  for (int height : {font * 3, font * 4}) {
    SCOPED_TRACE(height);
    Surface s(200, 80);
    view->DrawItem(s.dc, RECT{0, 0, 200, height}, 0, a);
    const int white = s.Count(RECT{0, 0, 200, height}, RGB(255, 255, 255));
    const int red = s.Count(RECT{0, 0, 200, height}, RGB(255, 0, 0));
    // Counts above zero are enough here, since the number of pixels in the letters depends on the
    // font.
    EXPECT_GT(white, 0);
    if (height * 2 < 7 * font)
      EXPECT_EQ(red, 0);
    else
      EXPECT_GT(red, 0);
  }
}

TEST_F(ListboxTest, ModeEightPaintsNothingAndModeSevenPaintsReportRows) {
  TextItem* a = Add(L"Title");
  view->SetColor(OVTLCV_COL_TEXT, RGB(255, 255, 255));
  view->SetViewStyle(8);
  {
    Surface s(200, 20);
    // The mode reports failure and leaves the surface untouched, as the missing text pixels show.
    EXPECT_EQ(view->DrawItem(s.dc, RECT{0, 0, 200, 17}, 0, a), E_FAIL);
    EXPECT_EQ(s.Count(RECT{0, 0, 200, 17}, RGB(255, 255, 255)), 0);
  }
  view->SetViewStyle(7);
  Surface s(200, 20);
  EXPECT_EQ(view->DrawItem(s.dc, RECT{0, 0, 200, 17}, 0, a), S_OK);
  EXPECT_GT(s.Count(RECT{0, 0, 200, 17}, RGB(255, 255, 255)), 0);
}

TEST_F(ListboxTest, ColumnSeparatorsNeedANonZeroAlphaByte) {
  view->SetColumns(L"0,1,5", L"1,100,80", L"\"\",\"Name\",\"Artist\"");
  const RECT list = view->GetViewRect();
  // The three widths 1, 100 and 80 are added up from the left edge of the list.
  const int x = list.left + 1 + 100 + 80;  // right edge of the third column
  // Both values are white and differ in the top byte alone: 0x00 draws no separator, while 0x01 is
  // already enough.
  for (COLORREF c : {0x00FFFFFFu, 0x01FFFFFFu}) {
    view->SetColor(OVTLCV_COL_SEPARATOR, c);
    Surface s(400, 20);
    view->DrawColumnSeparators(s.dc, RECT{0, 0, 400, 17});
    // Looks at a band five pixels wide around the edge, so the test does not depend on which side
    // of it the line falls.
    EXPECT_EQ(s.Count(RECT{x - 2, 0, x + 3, 17}, RGB(255, 255, 255)) > 0, c == 0x01FFFFFFu) << std::hex << c;
  }
}

TEST_F(ListboxTest, BackgroundRequestsPaintTheSkinBitmapOfTheirStageClippedToTheArea) {
  // One skin picture: normal left half red, pressed right half blue.
  COV_DIB skin;
  // Both bitmaps are cut from this one picture, so a wrong source rectangle would show the wrong
  // colour.
  skintest::Make24(skin, 40, 20, [](int x, int) { return x < 20 ? RGB(255, 0, 0) : RGB(0, 0, 255); });
  // Slot 0 takes the normal bitmap and slot 1 the pressed one. True means that the slot has a
  // bitmap now; clearing it with null further down gives false.
  EXPECT_TRUE(view->SetSkinBitmaps(0, &skin, RECT{0, 0, 20, 20}, nullptr));
  EXPECT_TRUE(view->SetSkinBitmaps(1, &skin, RECT{20, 0, 40, 20}, nullptr));
  struct Case {
    UINT stage;
    COLORREF expected;
  } cases[] = {{1, RGB(255, 0, 0)}, {4, RGB(0, 0, 255)}, {2, RGB(255, 0, 0)}};
  // Stage 1 paints the normal bitmap and stage 4 the pressed one. Stage 2 has none of its own here
  // and shows the normal one.
  for (const Case& c : cases) {
    Surface s(60, 40);
    TLCDRAWINFO info{};
    info.size = sizeof info;
    info.dc = s.dc;
    info.flags = c.stage;
    // The area is 15 wide and 40 high, the bitmap 20 x 20. What is left after clipping is 15 x 20
    // = 300 pixels, and the lower half of the area stays unpainted.
    info.rect = RECT{10, 5, 25, 45};  // narrower than the bitmap and lower than it
    EXPECT_EQ(view->DrawBackground(&info), 0);
    // Copied at the area's top-left: 15 x 20 pixels of it.
    EXPECT_EQ(s.Count(RECT{10, 5, 25, 25}, c.expected), 15 * 20) << c.stage;
    // Nothing outside the area, nor below the bitmap (no stretching without borders).
    EXPECT_EQ(s.Count(RECT{0, 0, 10, 40}, c.expected), 0) << c.stage;
    EXPECT_EQ(s.Count(RECT{25, 0, 60, 40}, c.expected), 0) << c.stage;
    EXPECT_EQ(s.Count(RECT{10, 25, 25, 40}, c.expected), 0) << c.stage;
  }
  // Clearing the normal bitmap brings back the background colour.
  view->SetColor(OVTLCV_COL_BKG, RGB(0, 255, 0));
  EXPECT_FALSE(view->SetSkinBitmaps(0, nullptr, RECT{0, 0, 0, 0}, nullptr));
  Surface s(60, 40);
  TLCDRAWINFO info{};
  info.size = sizeof info;
  info.dc = s.dc;
  info.flags = 1;
  info.rect = RECT{0, 0, 30, 30};
  view->DrawBackground(&info);
  // Checks the inside of the area, and of its 24 x 24 = 576 pixels more than 400 have to be green.
  EXPECT_GT(s.Count(RECT{3, 3, 27, 27}, RGB(0, 255, 0)), 20 * 20);
  EXPECT_EQ(s.Count(RECT{0, 0, 30, 30}, RGB(255, 0, 0)), 0);
}

TEST_F(ListboxTest, ANineGridRecordStretchesTheBackgroundBitmapOverTheWholeArea) {
  // Red frame of 2 pixels around a blue centre, 10 x 10.
  COV_DIB skin;
  skintest::Make24(skin, 10, 10, [](int x, int y) {
    return (x < 2 || y < 2 || x >= 8 || y >= 8) ? RGB(255, 0, 0) : RGB(0, 0, 255);
  });
  tagsOVGUIGenericOptions grid;
  // Two pixels at each side keep their size, which leaves a 6 x 6 centre in the 10 x 10 picture to
  // be stretched.
  grid.borders = RECT{2, 2, 2, 2};
  grid.center = OVDIB_IMG_STRETCH;  // edge bands follow the centre's mode
  ASSERT_TRUE(view->SetSkinBitmaps(0, &skin, RECT{0, 0, 10, 10}, &grid));
  Surface s(50, 40);
  TLCDRAWINFO info{};
  info.size = sizeof info;
  info.dc = s.dc;
  info.flags = 1;
  // The area is 40 x 30. Without the 2-pixel frame the centre is 36 x 26, the top band is 40 x 2
  // and the right band between the corners 2 x 26, which are the counts below.
  info.rect = RECT{5, 5, 45, 35};
  view->DrawBackground(&info);
  // The frame keeps its width and the centre fills the rest.
  EXPECT_EQ(s.Count(RECT{7, 7, 43, 33}, RGB(0, 0, 255)), 36 * 26);
  EXPECT_EQ(s.Count(RECT{5, 5, 45, 7}, RGB(255, 0, 0)), 40 * 2);
  EXPECT_EQ(s.Count(RECT{43, 7, 45, 33}, RGB(255, 0, 0)), 2 * 26);
  EXPECT_EQ(s.Count(RECT{0, 0, 50, 5}, RGB(255, 0, 0)), 0);
}

// A program's view: sets its background bitmaps before handing them on.
class BackgroundView : public COV_OVTLCView {
 public:
  // Sets the pointers and nothing more: ApplyBackgroundBitmaps has to follow before the control
  // shows them, and bitmaps set earlier are not freed here.
  void SetBitmaps(COV_DIB* background, COV_DIB* overlay) {
    m_pBackground = background;
    m_pOverlay = overlay;
  }
};

TEST(TreeListViewBackgroundTest, TheOverlayIsCentredOnTheBackgroundWithMagentaLeftOut) {
  CommandParent parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 50, 50, 300, 300,
                              nullptr, nullptr));
  COV_DIB background;
  skintest::Make24(background, 100, 100, [](int, int) { return RGB(0, 255, 0); });
  auto* overlay = new COV_DIB;  // the view frees it
  // The left ten columns are red, the right ten magenta, the colour that has to be left out.
  skintest::Make24(*overlay, 20, 10, [](int x, int) { return x < 10 ? RGB(255, 0, 0) : RGB(255, 0, 255); });
  {
    // Lives in a block of its own so that it is gone before its parent window is destroyed.
    BackgroundView view;
    ASSERT_EQ(view.Create(&parent, 0, 0, 100, 100, nullptr, nullptr), 0);
    view.SetBitmaps(&background, overlay);
    view.ApplyBackgroundBitmaps();
    auto* ctrl = static_cast<COVTreeListCtrl*>(view.GetControl());
    // With this style the control leaves the background to its owner, and the bitmaps handed to
    // the control would not be painted.
    ctrl->SetStyle(ctrl->GetStyle() & ~TLCS_OWNERBACKGROUND);  // the control paints its own background
    Surface s(100, 100);
    ctrl->RenderTo(s.dc, RECT{0, 0, 100, 100});
    // Centred: (100 - 20) / 2 = 40 across, (100 - 10) / 2 = 45 down.
    EXPECT_EQ(s.Count(RECT{40, 45, 50, 55}, RGB(255, 0, 0)), 100);
    // The magenta half of the overlay lets the green background show through, 10 x 10 pixels of
    // it.
    EXPECT_EQ(s.Count(RECT{50, 45, 60, 55}, RGB(0, 255, 0)), 100);
    EXPECT_EQ(s.Count(RECT{0, 0, 100, 100}, RGB(255, 0, 255)), 0);
    // A patch beside and above the overlay, 10 x 15 pixels, stays plain background.
    EXPECT_EQ(s.Count(RECT{30, 30, 40, 45}, RGB(0, 255, 0)), 150);
    // The background is a local object, so it is taken out before the view is destroyed. The
    // overlay stays in, for the view to free.
    view.SetBitmaps(nullptr, overlay);
  }
  parent.DestroyWindow();
}

TEST_F(ListboxTest, ExpandButtonBitmapShowsTheClosedOrOpenedImageWithBlackLeftOut) {
  // Closed image red, opened image blue, each with a black first column.
  COV_DIB skin;
  skintest::Make24(skin, 30, 12, [](int x, int) {
    if (x == 0 || x == 20) return RGB(0, 0, 0);
    return x < 20 ? RGB(255, 0, 0) : RGB(0, 0, 255);
  });
  // The closed image is 9 x 9. The opened rectangle reaches beyond the 30 x 12 picture, yet the
  // button is drawn in the same size: 8 coloured columns of 9 pixels are expected in both states.
  ASSERT_TRUE(view->SetExpandButtonBitmap(TRUE, &skin, RECT{0, 0, 9, 9}, RECT{20, 0, 40, 40}));
  // The indent makes room for the button's 9 pixels and 2 more.
  EXPECT_GE(view->GetIndent(), 9 + 2);
  TextItem* a = Add(L"Parent");
  Add(L"Child", a);
  view->SetColor(OVTLCV_COL_BKG, RGB(0, 255, 0));
  // Text and lines are white, so the red and blue pixels counted below can come from the button
  // alone.
  view->SetColor(OVTLCV_COL_TEXT, RGB(255, 255, 255));
  view->SetColor(OVTLCV_COL_LINE, RGB(255, 255, 255));
  const RECT row{0, 0, 200, 17};
  for (bool expanded : {false, true}) {
    SCOPED_TRACE(expanded);
    view->ExpandItem(a, expanded, false);
    Surface s(200, 17);
    // The row is filled with magenta because a new surface is black. Black pixels left after
    // drawing could then only come from the image's first column, which has to be transparent.
    HBRUSH magenta = ::CreateSolidBrush(RGB(255, 0, 255));
    ::FillRect(s.dc, &row, magenta);
    ::DeleteObject(magenta);
    view->DrawItem(s.dc, row, 0, a);
    const int red = s.Count(row, RGB(255, 0, 0)), blue = s.Count(row, RGB(0, 0, 255));
    // 8 x 9 visible pixels of the image: its black column is transparent.
    EXPECT_EQ(expanded ? blue : red, 8 * 9);
    EXPECT_EQ(expanded ? red : blue, 0);
    EXPECT_EQ(s.Count(row, RGB(0, 0, 0)), 0);
  }
  // Switched off: no button is drawn.
  EXPECT_FALSE(view->SetExpandButtonBitmap(FALSE, nullptr, RECT{}, RECT{}));
  Surface s(200, 17);
  view->DrawItem(s.dc, row, 0, a);
  // Counts both colours together, since the item is still expanded from the last pass and would
  // show the blue image.
  EXPECT_EQ(s.Count(row, RGB(0, 0, 255)) + s.Count(row, RGB(255, 0, 0)), 0);
}

TEST_F(ListboxTest, ATemplateWithBitmapGroupsSetsBackgroundsExpandButtonsAndHeaderBitmap) {
  // One skin sheet: background cell green at (0,0), pressed cell blue at
  // (10,0); buttons red (closed) at (20,0) and white (opened) at (30,0);
  // the header strip, 3 states of 10 x 8, at (0,10).
  COV_DIB sheet;
  skintest::Make24(sheet, 40, 40, [](int x, int y) {
    if (y >= 10) return RGB(128, 128, 128);
    if (x < 10) return RGB(0, 255, 0);
    if (x < 20) return RGB(0, 0, 255);
    if (x < 30) return RGB(255, 0, 0);
    return RGB(255, 255, 255);
  });
  COV_DIB pressed;
  // Cut out into a picture of its own, so that the same placement at 0,0 fits both the standard
  // and the pressed bitmap.
  pressed.CopyFrom(sheet, RECT{10, 0, 20, 10});
  OVTLCVIEWTEMPLATE t;
  // One bit for each of the three groups filled in below. 0x80 is the header's, as the test that
  // sets it alone shows.
  t.flags = 0x8 | 0x10 | 0x80;
  t.standardDib = &sheet;
  t.pressedDib = &pressed;
  t.dibPlacement = RECT{0, 0, 10, 10};  // the pressed one is cut at the same place of its own picture
  t.parentButtonsDib = &sheet;
  t.placementParentClosed = RECT{20, 0, 28, 8};
  t.placementParentOpened = RECT{30, 0, 40, 10};
  t.headerDib = &sheet;
  t.headerPlacement = RECT{0, 10, 30, 18};
  t.headerBorders = RECT{2, 0, 2, 0};
  // Divides the 30-pixel strip into three cells of 10, one for each state.
  t.headerStates = 3;
  t.headerTextFlags = 0x25;
  CHeadCtrlEx* header = view->GetControl()->GetHeaderCtrl();
  // Fetched before the template is applied and read afterwards, so the template has to change the
  // existing header.
  ASSERT_NE(header, nullptr);
  ASSERT_EQ(view->ApplyTemplate(&t), 0);

  for (UINT stage : {1u, 4u}) {
    Surface s(20, 20);
    TLCDRAWINFO info{};
    info.size = sizeof info;
    info.dc = s.dc;
    info.flags = stage;
    info.rect = RECT{0, 0, 10, 10};
    view->DrawBackground(&info);
    // The bitmap cell and the area are both 10 x 10, so every pixel has to carry the colour of its
    // stage.
    EXPECT_EQ(s.Count(info.rect, stage == 4 ? RGB(0, 0, 255) : RGB(0, 255, 0)), 100) << stage;
  }

  TextItem* a = Add(L"Parent");
  Add(L"Child", a);
  // Black text and lines keep other parts of the row out of the count of red pixels.
  view->SetColor(OVTLCV_COL_TEXT, RGB(0, 0, 0));
  view->SetColor(OVTLCV_COL_LINE, RGB(0, 0, 0));
  Surface s(200, 17);
  view->DrawItem(s.dc, RECT{0, 0, 200, 17}, 0, a);
  // The item is collapsed, so the closed image shows, with its 8 x 8 pixels.
  EXPECT_EQ(s.Count(RECT{0, 0, 200, 17}, RGB(255, 0, 0)), 8 * 8);

  EXPECT_EQ(header->GetStateCount(), 3);
  EXPECT_EQ(header->GetDrawTextFormat(), 0x25u);
}

// A bottom-up 24-bit BMP file of the colours.
std::string Bmp24(int width, int height, const std::function<COLORREF(int, int)>& colour) {
  // Rows of a BMP file are padded to a multiple of four bytes: 5 pixels take 15 bytes and are
  // stored as 16, while 16 pixels take 48 and need no padding.
  const int stride = (width * 3 + 3) & ~3;
  // 54 is the 14-byte file header plus the 40-byte info header; the pixels begin right after them.
  const int size = 54 + stride * height;
  std::string b(static_cast<size_t>(size), '\0');
  // Writes a number with its lowest byte first, as the format wants, whatever the byte order of
  // the machine: 54 in four bytes becomes 36 00 00 00 in hex.
  auto put = [&](int at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[static_cast<size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<uint32_t>(size), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(width), 4);
  // A positive height marks the rows as stored from the bottom up. Fields not written stay zero,
  // which for the compression field means plain pixels.
  put(22, static_cast<uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The first row in the file is the lowest of the picture, so y is turned round here and the
      // caller's function can count from the top.
      const COLORREF c = colour(x, height - 1 - y);
      const int at = 54 + y * stride + x * 3;
      // The bytes of a pixel are stored as blue, green, red.
      b[static_cast<size_t>(at)] = static_cast<char>(GetBValue(c));
      b[static_cast<size_t>(at + 1)] = static_cast<char>(GetGValue(c));
      b[static_cast<size_t>(at + 2)] = static_cast<char>(GetRValue(c));
    }
  return b;
}

// A skin file's tree-list template, named by a list's layout: its font,
// colours, row height, child indent and expand buttons reach the view.
TEST_F(ListboxTest, TheSkinFilesTreeListTemplateGivesTheViewItsLook) {
  COVStringAndIntTable table;
  // The table is a local, so this global pointer must not outlast it; it is cleared again once the
  // template has been applied.
  COVStringAndIntTable::SetInstance(&table);
  const std::string folder = skintest::FreshFolder("tlview-template");
  // Buttons: red closed at (0,0), white opened at (8,0), 8 x 8 each.
  skintest::WriteFile(folder + "/Buttons.bmp", Bmp24(16, 8, [](int x, int) { return x < 8 ? RGB(255, 0, 0) : RGB(255, 255, 255); }));
  skintest::WriteFile(folder + "/Lists.ini",
                      "[general]\r\ndib1=Buttons.bmp\r\n"
                      "[LIST]\r\nfont.name=DejaVu Sans\r\nfont.height=-11\r\ntextColor=10,20,30\r\n"
                      "backgroundColor=40,50,60\r\nselectedTextColor=1,2,3\r\nselectedBkgColor=4,5,6\r\nitemHeight=21\r\nchildIndent=9\r\n"
                      "parentButtonsOVTLCViewDib=dib1\r\nplacementParentClosed=0,0,8,8\r\n"
                      "placementParentOpened=8,0,16,8\r\n"
                      "headerBackgroundColor=70,80,90\r\nheaderTextColor=200,210,220\r\n");
  // The file was written just now, so text kept from an earlier read of the same path is dropped
  // before it is opened.
  ForgetIniFileText(skintest::Win(folder + "/Lists.ini").c_str());
  COVIniFile ini(skintest::Win(folder + "/Lists.ini").c_str());
  ASSERT_TRUE(ini.IsLoaded());
  // A name without a section is reported as false, and the look checked below comes from the
  // second call.
  EXPECT_FALSE(ApplySkinViewTemplate(view, &ini, L"NOSUCHLIST"));
  ASSERT_TRUE(ApplySkinViewTemplate(view, &ini, L"LIST"));
  COVStringAndIntTable::SetInstance(nullptr);

  LOGFONTW font{};
  ASSERT_TRUE(view->GetFontInfo(&font));
  EXPECT_EQ(std::wstring(font.lfFaceName), L"DejaVu Sans");
  // The negative height is passed through unchanged, so it remains a character height.
  EXPECT_EQ(font.lfHeight, -11);
  // The mask drops the top byte, because a colour read from a file may carry an alpha there.
  EXPECT_EQ(view->GetColor(OVTLCV_COL_TEXT) & 0xFFFFFF, RGB(10, 20, 30));
  EXPECT_EQ(view->GetColor(OVTLCV_COL_BKG) & 0xFFFFFF, RGB(40, 50, 60));
  EXPECT_EQ(view->GetColor(OVTLCV_COL_SELTEXT) & 0xFFFFFF, RGB(1, 2, 3));
  EXPECT_EQ(view->GetColor(OVTLCV_COL_SELBKG) & 0xFFFFFF, RGB(4, 5, 6));
  EXPECT_EQ(view->GetControl()->GetItemHeight(), 21);
  EXPECT_EQ(view->GetIndent(), 9);
  // The header without a bitmap: its ground and text colours from the
  // template, at once.
  CHeadCtrlEx* header = view->GetControl()->GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetBackgroundColor(), RGB(70, 80, 90));
  EXPECT_EQ(header->GetTextColor(), RGB(200, 210, 220));
  // A mode without a header drops it; the header the next header mode
  // makes has the template's ground and text too (the library list turned
  // light when its filter pane opened).
  view->SetViewStyle(0);
  // The header window is gone in this mode, so the pointer held so far must not be used any more
  // and is fetched again after the next switch.
  EXPECT_EQ(view->GetControl()->GetHeaderCtrl(), nullptr);
  view->SetViewStyle(2);
  header = view->GetControl()->GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetBackgroundColor(), RGB(70, 80, 90));
  EXPECT_EQ(header->GetTextColor(), RGB(200, 210, 220));
  // The parent's expand button is the skin's closed one.
  TextItem* a = Add(L"Parent");
  Add(L"Child", a);
  // As high as the row height that the template set.
  Surface s(200, 21);
  view->DrawItem(s.dc, RECT{0, 0, 200, 21}, 0, a);
  EXPECT_EQ(s.Count(RECT{0, 0, 200, 21}, RGB(255, 0, 0)), 8 * 8);
}

TEST_F(ListboxTest, ASkinnedHeaderFillsTheRoomRightOfItsLastColumn) {
  // A header strip of one state, 20 x 8, all red.
  COV_DIB sheet;
  skintest::Make24(sheet, 20, 8, [](int, int) { return RGB(255, 0, 0); });
  OVTLCVIEWTEMPLATE t;
  // Only the header group is switched on, so the rest of the view keeps its default look.
  t.flags = 0x80;
  t.headerDib = &sheet;
  t.headerPlacement = RECT{0, 0, 20, 8};
  t.headerBorders = RECT{2, 0, 2, 0};
  t.headerStates = 1;
  CHeadCtrlEx* header = view->GetControl()->GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  for (int i = 0; i < header->GetItemCount(); ++i) {  // narrow columns leave room on the right
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = 40;
    header->SetItem(i, &item);
  }
  RECT window{};
  header->GetWindowRect(&window);
  const int width = window.right - window.left, height = window.bottom - window.top;
  // Read back from the header and not worked out as 40 for each column, since a column's own
  // limits may change what was asked for.
  const int columns = header->GetTotalWidth();
  ASSERT_GT(height, 0);
  ASSERT_LT(columns + 10, width);  // room to the right of the columns
  const RECT room{columns + 1, 0, width, height};
  // Draws the whole header on a new surface each time, so the second count cannot contain pixels
  // of the first.
  auto redRightOfColumns = [&] {
    Surface s(width, height);
    header->DrawHeader(CDC::FromHandle(s.dc), 0, 0);
    return s.Count(room, RGB(255, 0, 0));
  };
  EXPECT_EQ(redRightOfColumns(), 0);  // the classic header paints its button face there
  ASSERT_EQ(view->ApplyTemplate(&t), 0);
  // Every pixel right of the columns has to be red, so the single 20-pixel state was stretched
  // over the whole room.
  EXPECT_EQ(redRightOfColumns(), (room.right - room.left) * height);
}

// Narrows the header's columns and draws it into memory: a new list box's
// header paints its titles without a shadow and the room right of its columns
// with the button face. Gives the titles' rectangle for further checks.
RECT ExpectTheLookOfANewListBoxsHeader(CHeadCtrlEx* header) {
  EXPECT_FALSE(header->HasTextShadow());
  EXPECT_TRUE(header->IsFillRight());
  EXPECT_TRUE(header->IsClassicLook());
  EXPECT_EQ(header->GetDrawTextFormat(), 0x8024u);
  for (int i = 0; i < header->GetItemCount(); ++i) {  // narrow columns leave room on the right
    HDITEMW item{};
    item.mask = HDI_WIDTH;
    item.cxy = 40;
    header->SetItem(i, &item);
  }
  RECT window{};
  header->GetWindowRect(&window);
  const int width = window.right - window.left, height = window.bottom - window.top;
  const int columns = header->GetTotalWidth();
  EXPECT_GT(height, 4);
  EXPECT_LT(columns + 10, width);
  // A function that returns a value cannot use ASSERT. It gives back an empty rectangle instead,
  // which the caller can test for, and does not draw on a surface of useless size.
  if (height <= 4 || columns + 10 >= width) return RECT{};
  const RECT titles{0, 0, columns, height};
  // Inside the raised edge of the room right of the columns.
  const RECT room{columns + 2, 2, width - 2, height - 2};
  // The surface has the size of the header window, so positions in it are positions in the header.
  Surface plain(width, height);
  header->DrawHeader(CDC::FromHandle(plain.dc), 0, 0);
  EXPECT_EQ(plain.Count(room, ::GetSysColor(COLOR_BTNFACE) & 0xFFFFFF),
            (room.right - room.left) * (room.bottom - room.top));
  // Nothing in the titles may have the shadow colour, or the comparison with a shadowed header
  // would prove nothing.
  EXPECT_EQ(plain.Count(titles, header->GetShadowColor()), 0);
  return titles;
}

TEST_F(ListboxTest, ANewListBoxsHeaderDrawsNoTextShadowAndFillsTheRoomRightOfItsColumns) {
  CHeadCtrlEx* header = view->GetControl()->GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  const RECT titles = ExpectTheLookOfANewListBoxsHeader(header);
  ASSERT_FALSE(::IsRectEmpty(&titles));
  // The same titles with a shadow show the shadow colour.
  header->SetTextShadow(TRUE);
  RECT window{};
  header->GetWindowRect(&window);
  // The header has not changed its size, so the rectangle of the titles from the first drawing
  // fits this one too.
  Surface shadowed(window.right - window.left, window.bottom - window.top);
  header->DrawHeader(CDC::FromHandle(shadowed.dc), 0, 0);
  EXPECT_GT(shadowed.Count(titles, header->GetShadowColor()), 0);
}

TEST_F(ListboxTest, AHeaderMadeAgainByAViewModeSwitchLooksLikeTheFirstOne) {
  Add(L"row");
  for (int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    // Goes through a mode without a header before each pass, which forces the next switch to make
    // a new one.
    view->SetViewStyle(0);  // no header in this mode: the control drops it
    ASSERT_EQ(view->GetControl()->GetHeaderCtrl(), nullptr);
    view->SetViewStyle(mode);
    CHeadCtrlEx* header = view->GetControl()->GetHeaderCtrl();
    ASSERT_NE(header, nullptr);
    ExpectTheLookOfANewListBoxsHeader(header);
  }
  // A switch between two modes with a header keeps the header as it is.
  CHeadCtrlEx* header = view->GetControl()->GetHeaderCtrl();
  // Serves as a mark: a new header has no text shadow, so the flag is still set only if the header
  // itself was kept. The same address alone could also be a reused one.
  header->SetTextShadow(TRUE);
  view->SetViewStyle(2);
  EXPECT_EQ(view->GetControl()->GetHeaderCtrl(), header);
  EXPECT_TRUE(header->HasTextShadow());
}

// The list box's sort mark reaches the header as the column's state, which
// the header draws: an arrow in the button shadow colour beside the title.
TEST_F(ListboxTest, TheSortMarkIsDrawnOnTheSortedColumnOnly) {
  CHeadCtrlEx* header = view->GetControl()->GetHeaderCtrl();
  ASSERT_NE(header, nullptr);
  ASSERT_TRUE(header->IsClassicLook());
  // Columns 1 to 3 of data 11 to 13, wide enough for a title and its arrow
  // (column 0 keeps its fixed width).
  auto addColumn = [&](const wchar_t* text, int data, int width) {
    // A copy is needed because HDITEMW takes a pointer to writable text. At most 31 characters are
    // copied, so the last place stays zero.
    wchar_t title[32] = {};
    wcsncpy(title, text, 31);
    HDITEMW hd{};
    hd.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM | HDI_FORMAT;
    hd.fmt = HDF_STRING;
    hd.pszText = title;
    hd.cxy = width;
    hd.lParam = data;
    // The present number of columns is the index after the last one, so the column is appended.
    view->InsertColumn(header->GetItemCount(), &hd);
  };
  while (header->GetItemCount() > 1) view->DeleteColumn(header->GetItemCount() - 1);
  addColumn(L"Eins", 11, 120);
  addColumn(L"Zwei", 12, 120);
  ASSERT_EQ(header->GetItemCount(), 3);
  auto arrowPixels = [&](int column) {
    RECT cell{};
    header->GetItemRect(column, &cell);
    RECT window{};
    header->GetWindowRect(&window);
    // The columns may be wider than the window. The surface covers the wanted cell in any case, so
    // no pixel is read from outside it.
    Surface s(std::max<int>(window.right - window.left, cell.right + 4), window.bottom - window.top);
    header->DrawHeader(CDC::FromHandle(s.dc), 0, 0);
    // Two pixels are left out at each side, because the raised edge of a cell uses the shadow
    // colour too.
    const RECT inside{cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2};
    return s.Count(inside, ::GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF);
  };
  // Counted before any mark is set, since titles and edges may already contain a few pixels of
  // this colour.
  const int plain1 = arrowPixels(1), plain2 = arrowPixels(2);
  // The sort column is named by its data word and a direction; marked and other are the header
  // positions where the mark has to be present and absent.
  struct Case {
    int data, direction, marked, other;
  };
  for (const Case c : {Case{11, 2, 1, 2}, Case{11, 1, 1, 2}, Case{12, 2, 2, 1}}) {
    SCOPED_TRACE(testing::Message() << "data " << c.data << " direction " << c.direction);
    listbox.SetSortColumnById(c.data, c.direction, 0);
    // The header's state for a column is the direction itself, 1 or 2, and 0 for no mark.
    EXPECT_EQ(header->DrawStateOf(c.marked), c.direction);
    EXPECT_EQ(header->DrawStateOf(c.other), 0);
    EXPECT_GT(arrowPixels(c.marked), (c.marked == 1 ? plain1 : plain2) + 10);
    // Exactly the count without a mark. In the last case column 1 carried the mark before, so this
    // also shows that the old arrow was taken away.
    EXPECT_EQ(arrowPixels(c.other), c.other == 1 ? plain1 : plain2);
  }
  // A hidden column (a pixel wide) of the same data as a shown one after
  // it, as the flat views keep theirs first: the mark goes to the shown one.
  addColumn(L"Eins gezeigt", 11, 120);
  HDITEMW narrow{};
  narrow.mask = HDI_WIDTH;
  narrow.cxy = 1;
  // Column 1 is now a pixel wide and shares data word 11 with the new column 3. The mark therefore
  // goes to 3, although 1 comes first.
  header->SetItem(1, &narrow);
  listbox.SetSortColumnById(11, 1, 0);
  EXPECT_EQ(header->DrawStateOf(3), 1);
  EXPECT_EQ(header->DrawStateOf(1), 0);
  EXPECT_EQ(header->DrawStateOf(2), 0);
}

TEST_F(ListboxTest, ATemplateWithScrollBarTemplatesSkinsTheControlsBars) {
  COVStringAndIntTable table;
  COVStringAndIntTable::SetInstance(&table);
  {
    // Opens the block in which the template records are used. It has to end before the unused
    // template files are released below, as this pointer keeps its file in use.
    COVTemplateFilePtr file;
    ASSERT_TRUE(GetTemplateFileCache(&file, skintest::TemplateFolder().c_str(), L"ScrollBar.ini", true, {}));
    ASSERT_TRUE(file);
    // The records belong to the loaded file, so v and h are good only as long as the file pointer
    // lives.
    const auto* v = file->FindRecord<COVScrollBarTemplate>(L"DefaultScrollBarV");
    const auto* h = file->FindRecord<COVScrollBarTemplate>(L"DefaultScrollBarH");
    ASSERT_NE(v, nullptr);
    ASSERT_NE(h, nullptr);
    COVTreeListCtrl* ctrl = dynamic_cast<COVTreeListCtrl*>(view->GetControl());
    ASSERT_NE(ctrl, nullptr);
    ctrl->SetStyle(ctrl->GetStyle() | TLCS_WINSCROLLBARS);
    // At the default row height of 17, sixty rows need about 1020 pixels in a box 200 high, so the
    // vertical bar has something to scroll.
    for (int i = 0; i < 60; ++i) Add(L"row");
    // Index 1 is the vertical bar and 0 the horizontal one, as the IsVertical checks below
    // confirm.
    COV_ScrollBar* vbar = view->GetControl()->GetScrollBarCtrl(1);
    COV_ScrollBar* hbar = view->GetControl()->GetScrollBarCtrl(0);
    ASSERT_NE(vbar, nullptr);
    ASSERT_NE(hbar, nullptr);

    // What the control's window shows down the vertical bar's middle.
    auto barColumn = [&] {
      ::RedrawWindow(ctrl->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      PumpAll();
      RECT r{};
      ctrl->GetAreaRect(TLCA_VSCROLL, &r);
      std::vector<COLORREF> out;
      // Takes every second pixel down the middle of the bar, which is enough to tell two looks
      // apart.
      for (int y = r.top; y < r.bottom; y += 2) out.push_back(sonvera::gdi::testing::ClientPixel(ctrl->GetSafeHwnd(), (r.left + r.right) / 2, y));
      return out;
    };
    // The look of the plain bar, kept to compare with the skinned one.
    const std::vector<COLORREF> plain = barColumn();
    ASSERT_FALSE(plain.empty());
    // Without the group's flag the bars stay plain.
    OVTLCVIEWTEMPLATE t;
    // Both records are filled in while their flag is missing. The call still succeeds, and the
    // bars stay as they were.
    t.vScrollTemplate = v;
    t.hScrollTemplate = h;
    ASSERT_EQ(view->ApplyTemplate(&t), 0);
    EXPECT_FALSE(vbar->IsSkinned());
    EXPECT_FALSE(hbar->IsSkinned());

    // Switches on the scroll bar group; the same template is then applied again to the same bars.
    t.flags = 0x800;
    ASSERT_EQ(view->ApplyTemplate(&t), 0);
    PumpAll();
    ASSERT_TRUE(vbar->IsSkinned());
    ASSERT_TRUE(hbar->IsSkinned());
    EXPECT_TRUE(vbar->IsVertical());
    EXPECT_FALSE(hbar->IsVertical());
    for (COV_ScrollBar* bar : {vbar, hbar}) {
      ASSERT_NE(bar->GetFader(), nullptr);
      ASSERT_NE(bar->GetButton(true), nullptr);
      ASSERT_NE(bar->GetButton(false), nullptr);
      // The parts sit in the control, inside the bar's place.
      EXPECT_EQ(::GetParent(bar->GetFader()->GetSafeHwnd()), ctrl->GetSafeHwnd());
    }
    RECT barRect{}, faderRect{};
    ctrl->GetAreaRect(TLCA_VSCROLL, &barRect);
    ::GetWindowRect(vbar->GetFader()->GetSafeHwnd(), &faderRect);
    ::MapWindowPoints(nullptr, ctrl->GetSafeHwnd(), reinterpret_cast<POINT*>(&faderRect), 2);
    // The fader's rectangle has been converted from the screen to the control, the coordinates in
    // which barRect is given.
    EXPECT_GE(faderRect.top, barRect.top);
    EXPECT_LE(faderRect.bottom, barRect.bottom);
    EXPECT_GT(faderRect.bottom - faderRect.top, 0);
    // The skin's parts are painted where the plain bar was.
    EXPECT_NE(barColumn(), plain);
    // The scroll state reaches the fader: a thumb moved to the end scrolls the
    // rows to the end.
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    vbar->GetScrollInfo(&si, SIF_ALL);
    EXPECT_GT(si.nMax, 0);
    EXPECT_EQ(vbar->GetFader()->GetMinimum(), si.nMin);
    // Starts from the top, so that a position above 0 after SB_BOTTOM can only come from that
    // message.
    ctrl->SetScrollPosition(POINT{0, 0}, FALSE);
    ::SendMessageW(ctrl->GetSafeHwnd(), WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(vbar->GetSafeHwnd()));
    PumpAll();
    EXPECT_GT(ctrl->GetScrollPosition().y, 0);
    // A bar of another window is refused.
    EXPECT_FALSE(vbar->ApplyTemplate(&parent, vbar->GetDlgCtrlID(), v));
    // A missing template is refused as well, even for the right parent and id.
    EXPECT_FALSE(vbar->ApplyTemplate(vbar->GetParent(), vbar->GetDlgCtrlID(), nullptr));
  }
  // Comes after the block, because a file that is still held by a pointer is in use.
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
  COVStringAndIntTable::SetInstance(nullptr);
}

TEST_F(ListboxTest, AnItemWithoutTextGetsAZeroWidthTextRectangle) {
  TextItem* a = Add(L"");
  Surface s(200, 20);
  view->DrawItem(s.dc, RECT{0, 0, 200, 17}, TLCDI_SELECTED, a);
  // The rectangle is filled in by drawing, so it is read after DrawItem. Its width is what counts,
  // wherever it lies.
  EXPECT_EQ(a->m_textRect.right - a->m_textRect.left, 0);
}

// ---- sorting ------------------------------------------------------------------------------------------

TEST_F(ListboxTest, HeaderClicksSortAscendingThenDescending) {
  Add(L"beta");
  Add(L"Alpha");
  Add(L"gamma");
  // The handler receives a pointer to hdr, the first member, through which it can reach the whole
  // structure, iItem included.
  NMHEADERW nm{};
  nm.iItem = 1;  // data word 1
  listbox.OnHeaderClick(&nm.hdr);
  EXPECT_EQ(listbox.GetSortColumn(), 1);
  EXPECT_EQ(RootTexts(), (std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}));
  // The same column again turns the direction round; the third click turns it back.
  listbox.OnHeaderClick(&nm.hdr);
  EXPECT_TRUE(listbox.IsSortDescending());
  EXPECT_EQ(RootTexts(), (std::vector<std::wstring>{L"gamma", L"beta", L"Alpha"}));
  listbox.OnHeaderClick(&nm.hdr);
  EXPECT_FALSE(listbox.IsSortDescending());
  EXPECT_EQ(RootTexts(), (std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}));
  HDITEMW hd{};
  hd.mask = HDI_FORMAT;
  view->GetHeaderItem(1, &hd);
  // Ascending order shows in the header as the upward mark in the column's format.
  EXPECT_NE(hd.fmt & HDF_SORTUP, 0);
}

TEST_F(ListboxTest, SortingReachesTheFirstChildsSubtreeAndFindsInsertPositions) {
  TextItem* b = Add(L"b");
  Add(L"z", b);
  Add(L"m", b);
  Add(L"a");
  // The branch is opened before sorting, and its children z and m come out in order as well.
  view->ExpandItem(b, true, false);
  listbox.SetSortColumn(1, false);
  EXPECT_EQ(RootTexts(), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(listbox.GetChildItem(b)->GetText(), CString(L"m"));
  // Never inserted: the probes are compared with the sorted items to find the sibling they would
  // go before. Null means that there is none and the item is to be appended.
  TextItem probe(L"c");
  EXPECT_EQ(listbox.FindInsertPosition(&probe, nullptr), nullptr);  // after b: append
  TextItem early(L"0");
  EXPECT_EQ(listbox.FindInsertPosition(&early, nullptr)->GetText(), CString(L"a"));
  TextItem same(L"a");
  EXPECT_EQ(listbox.FindInsertPosition(&same, nullptr)->GetText(), CString(L"b"));  // equal goes after
}

// ---- check boxes --------------------------------------------------------------------------------------

TEST_F(ListboxTest, HierarchicalChecksFollowTheChildren) {
  listbox.SetHierarchicalChecks(true);
  TextItem* p = Add(L"p");
  TextItem* c1 = Add(L"c1", p);
  TextItem* c2 = Add(L"c2", p);
  listbox.SetItemCheck(c1, true, true);
  // Only c1 was checked by the call, and p follows because hierarchical checks are on.
  EXPECT_TRUE(view->IsItemStateBit20(p));  // checking checks the ancestors
  listbox.SetItemCheck(c1, false, true);
  EXPECT_FALSE(view->IsItemStateBit20(p));  // the only checked child unchecked
  listbox.SetItemCheck(c1, true, true);
  listbox.SetItemCheck(c2, true, true);
  // Both children are checked here, so p is fully checked. Once c1 is unchecked again, p stays
  // checked for the sake of c2 but counts as partial.
  EXPECT_FALSE(view->IsItemPartial(p));
  listbox.SetItemCheck(c1, false, true);
  EXPECT_TRUE(view->IsItemStateBit20(p));
  EXPECT_TRUE(view->IsItemPartial(p));
  listbox.SetItemCheck(p, false, true);  // downwards too
  EXPECT_FALSE(view->IsItemStateBit20(c2));
}

TEST_F(ListboxTest, CheckFollowsSelectionWhenSynchronised) {
  TextItem* a = Add(L"a");
  TextItem* b = Add(L"b");
  listbox.SelectItem(a, true, false);
  // Takes over the selection that is already there: a was selected before and becomes checked by
  // this call.
  listbox.SetSelectionSync(true);
  EXPECT_TRUE(view->IsItemStateBit20(a));
  // Replaces the selection, and the checks go with it: b gets one and a loses it.
  listbox.SelectItemAndCheck(b, true, false);
  EXPECT_TRUE(view->IsItemStateBit20(b));
  EXPECT_FALSE(view->IsItemStateBit20(a));
}

// ---- keys ---------------------------------------------------------------------------------------------

TEST_F(ListboxTest, ArrowsHomeAndEndMoveTheCurrentItem) {
  TextItem* a = Add(L"a");
  TextItem* a1 = Add(L"a1", a);
  TextItem* b = Add(L"b");
  listbox.SelectItem(a, true, false);
  // The first press opens the collapsed item and stays on it; the second one finds it open and
  // goes down to a1.
  EXPECT_TRUE(listbox.OnNavigationKey(VK_RIGHT, 1, 0, false));  // expands
  EXPECT_TRUE(view->IsItemExpanded(a));
  listbox.OnNavigationKey(VK_RIGHT, 1, 0, false);  // into the first child
  EXPECT_EQ(listbox.GetCurrentItem(), a1);
  listbox.OnNavigationKey(VK_LEFT, 1, 0, false);  // to the parent
  EXPECT_EQ(listbox.GetCurrentItem(), a);
  listbox.OnNavigationKey(VK_END, 1, 0, false);
  EXPECT_EQ(listbox.GetCurrentItem(), b);
  EXPECT_EQ(listbox.GetSelectedCount(), 1);
  // Goes from b to a1 and not to a, because going left to the parent did not close the branch.
  listbox.OnNavigationKey(VK_UP, 1, 0, false);
  EXPECT_EQ(listbox.GetCurrentItem(), a1);
  listbox.OnNavigationKey(VK_HOME, 1, 0, false);
  EXPECT_EQ(listbox.GetCurrentItem(), a);
  // A key that does not navigate is answered with false, so the caller can see that it was not
  // used.
  EXPECT_FALSE(listbox.OnNavigationKey('A', 1, 0, false));
}

// ---- dragging -----------------------------------------------------------------------------------------

TEST(TreeListDropContainerTest, RemovingTheCurrentItemLetsTheIterationContinue) {
  // The items are locals and outlive the container, which is released before the test ends.
  COV_OVTLCViewItem a, b, c;
  auto* container = new COV_OVTLCDropContainer(nullptr, nullptr);
  container->m_items = {&a, &b, &c};
  // The count starts at 0, so the first AddRef gives 1 and the one Release at the end gives 0. The
  // pointer is not used after that.
  EXPECT_EQ(container->AddRef(), 1);
  EXPECT_EQ(container->GetFirstItem(), &a);
  EXPECT_EQ(container->GetNextItem(&a), &b);
  // Takes out the item that a running iteration has just reached. Asked for the one after b, the
  // container still has to answer c.
  container->RemoveItem(&b);
  EXPECT_EQ(container->GetNextItem(&b), &c);
  container->RemoveItem(&a);
  EXPECT_EQ(container->GetNextItem(&c), nullptr);
  EXPECT_EQ(container->Release(), 0);
}

TEST_F(ListboxTest, ADragStartsOutsideThePressedItemAndDropsToTheListeners) {
  struct Dropping : Recorder {
    int drops = 0;
    int items = 0;
    bool OnDrop(COV_Sender&, COV_OVTLCDropContainer* c) override {
      ++drops;
      // The count is read during the call, because the list box has given up its container once
      // the drop is over.
      items = c->GetCount();
      return false;
    }
  } r;
  listbox.AddListener(&r, 0);
  TextItem* a = Add(L"a");
  Add(L"b");
  listbox.SelectItem(a, true, false);
  // A press on empty space suppresses the drag.
  TLCNMITEM press{};
  press.size = sizeof press;
  // A count of 0 stands for a press that hit no item.
  press.count = 0;
  listbox.OnLeftButtonDownNotify(&press);
  TLCDRAGINFO drag{};
  drag.hdr.size = sizeof(TLCNMITEM);
  drag.hdr.count = 1;
  // Far outside the pressed item, so that the movement counts as the beginning of a drag.
  drag.hdr.x = 5000;
  drag.hdr.y = 5000;
  // -1 means that no drag was begun, and no container was made for one. After a release the same
  // call answers 0 and has one.
  EXPECT_EQ(listbox.OnDragOverNotify(&drag), -1);
  EXPECT_EQ(listbox.GetDropContainer(), nullptr);
  listbox.OnLeftButtonUp(POINT{-1, -1}, nullptr);  // every release clears the flag
  EXPECT_EQ(listbox.OnDragOverNotify(&drag), 0);   // no drag cursor in the base
  ASSERT_NE(listbox.GetDropContainer(), nullptr);
  // The container holds the selected item a; b was not selected and stays out.
  EXPECT_EQ(listbox.GetDropContainer()->GetCount(), 1);
  listbox.OnDropNotify(&drag);
  EXPECT_EQ(r.drops, 1);
  EXPECT_EQ(r.items, 1);
  EXPECT_EQ(listbox.GetDropContainer(), nullptr);
}

}  // namespace

// The list box puts its control on its own place in the parent; the
// control's own layouts (a new view style, a bar it grows over) keep that
// place, and a click at a row's point reaches the control even where the
// shown list box lies over it.
TEST_F(ListboxTest, TheControlStaysWhereItsListBoxPutItAndTakesTheClicks) {
  Add(L"one");
  Add(L"two");
  // Puts the box 28 pixels down in the parent, so a control that fell back to the corner at 0,0
  // would be noticed.
  listbox.MoveWindow(0, 28, 300, 150);
  listbox.ShowWindow(SW_SHOW);
  HWND ctrl = view->GetControlHwnd();
  ASSERT_NE(ctrl, nullptr);
  // Gives the control's window rectangle in the parent's client coordinates, the ones that
  // MoveWindow uses for the box.
  auto placeInParent = [&] {
    RECT r{};
    ::GetWindowRect(ctrl, &r);
    ::MapWindowPoints(nullptr, parent.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    return r;
  };
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  // The steps build on one another and have to run in this order. The first does nothing, so it
  // checks the place set by MoveWindow above.
  const Step steps[] = {
      {"moved by the list box", [] {}},
      {"a new view style", [&] { view->SetViewStyle(2); }},
      {"a grown bar", [&] {
         view->GetControl()->SetStyle2(view->GetControl()->GetStyle2() | TLCS2_PARENTCOORDS);
         // The size itself is not needed; the call is made because it may lay the control out
         // again under the style just set.
         view->GetControl()->GetContentSize();
       }},
      {"moved again", [&] { listbox.MoveWindow(10, 40, 280, 140); }},
      {"a new view style after the move", [&] { view->SetViewStyle(3); }},
  };
  int expectLeft = 0, expectTop = 28;
  for (const Step& s : steps) {
    s.run();
    // From this step on the new place counts, for the last view style too; before it the place
    // 0,28 has to survive every step.
    if (std::strcmp(s.what, "moved again") == 0) expectLeft = 10, expectTop = 40;
    const RECT r = placeInParent();
    EXPECT_EQ(r.left, expectLeft) << s.what;
    EXPECT_EQ(r.top, expectTop) << s.what;
    // A point well inside the control, 40 across and 30 down from its corner, which is then
    // converted to the screen for WindowFromPoint.
    POINT row{r.left + 40, r.top + 30};
    ::ClientToScreen(parent.GetSafeHwnd(), &row);
    // WindowFromPoint names the window that would get the click. It has to be the control, even
    // though the list box covers the same place.
    EXPECT_EQ(::WindowFromPoint(row), ctrl) << s.what;
  }
}
