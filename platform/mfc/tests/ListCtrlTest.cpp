// CListCtrl, CHeaderCtrl and CTreeCtrl over the common controls: their
// members, run-time classes, and notifications through message maps and
// reflection.

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/mfc/ListCtrl.h"
#include "platform/mfc/TreeCtrl.h"
#include "platform/win32/user/Headless.h"

namespace {

// Runs during static initialisation, before any test creates a window. The final 0 keeps a value
// already set in the environment.
const int g_forceHeadless = setenv("SONVERA_HEADLESS", "1", 0);

constexpr UINT kListId = 301, kTreeId = 302, kHeaderId = 303;

// Handles messages until the queue is empty and then returns; PeekMessageW does not block the way
// GetMessageW would.
void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Simulates a full left click at a client position, converted first because the input calls are
// given screen coordinates. The queue is pumped after the press and again after the release, so
// the control handles each in turn.
void ClickAt(HWND hwnd, POINT client) {
  ClientToScreen(hwnd, &client);
  namespace hl = sonvera::win32::user::headless;
  static DWORD clock = 500000;
  // Moves the simulated time on by two seconds per click, so that two clicks in a row are not
  // taken for a double click.
  clock += 2000;
  hl::MouseMove(client.x, client.y, clock);
  hl::MouseButton(VK_LBUTTON, true, client.x, client.y, clock);
  Pump();
  hl::MouseButton(VK_LBUTTON, false, client.x, client.y, clock + 10);
  Pump();
}

// Plays the owner window: its message map receives the notifications of a child with id kListId
// and records them for the tests.
class NotifyParent : public CWnd {
 public:
  std::vector<std::pair<int, UINT>> changed;  // item, new state of state changes
  int clicks = 0;

 protected:
  afx_msg void OnItemChanged(NMHDR* hdr, LRESULT* result) {
    auto* nm = reinterpret_cast<NMLISTVIEW*>(hdr);
    // The notification also arrives for changes other than state, so those are skipped. Masking
    // keeps just the selection and focus bits, which leaves out bits such as the check box image.
    if (nm->uChanged & LVIF_STATE) changed.emplace_back(nm->iItem, nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED));
    *result = 0;
  }
  afx_msg void OnClick(NMHDR*, LRESULT* result) {
    ++clicks;
    *result = 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NotifyParent, CWnd)
  ON_NOTIFY(LVN_ITEMCHANGED, kListId, OnItemChanged)
  ON_NOTIFY(NM_CLICK, kListId, OnClick)
END_MESSAGE_MAP()

// A list that handles its own clicks: the parent no longer sees them.
class SelfClickingList : public CListCtrl {
 public:
  // Item index of each click, in order.
  std::vector<int> clicked;

 protected:
  afx_msg void OnClick(NMHDR* hdr, LRESULT* result) {
    clicked.push_back(reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem);
    *result = 0;
  }
  DECLARE_MESSAGE_MAP()
};

// The reflected entry hands the notification back to the list that sent it, and since the handler
// takes it, the parent's own NM_CLICK entry does not run.
BEGIN_MESSAGE_MAP(SelfClickingList, CListCtrl)
  ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

class DrawnHeader : public CHeaderCtrl {
 public:
  std::vector<UINT> drawn;
  // Called for one owner-drawn item at a time; recording the item index lets a test check both
  // which items were painted and in what order.
  void DrawItem(LPDRAWITEMSTRUCT di) override {
    drawn.push_back(di->itemID);
    EXPECT_EQ(di->CtlType, ODT_HEADER);
    EXPECT_EQ(di->CtlID, kHeaderId);
  }
};

// Gives each list test a fresh visible parent with an empty record. The lists are locals of the
// test body, so their objects are gone before TearDown destroys the parent and drains the
// remaining messages.
class LvListCtrl : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)g_forceHeadless;
    ASSERT_TRUE(parent_.CreateEx(0, AfxRegisterWndClass(0), L"", WS_POPUP | WS_VISIBLE, 0, 0, 500, 300, nullptr, nullptr));
  }
  void TearDown() override {
    parent_.DestroyWindow();
    Pump();
  }
  NotifyParent parent_;
};

TEST_F(LvListCtrl, MembersOverTheListView) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 200), &parent_, kListId));
  EXPECT_TRUE(list.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_STREQ(list.GetRuntimeClass()->m_lpszClassName, "CListCtrl");
  EXPECT_EQ(list.InsertColumn(0, L"Title", LVCFMT_LEFT, 150), 0);
  EXPECT_EQ(list.InsertColumn(1, L"Artist", LVCFMT_LEFT, 100), 1);
  ASSERT_NE(list.GetHeaderCtrl(), nullptr);
  EXPECT_EQ(list.GetHeaderCtrl()->GetItemCount(), 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.InsertItem(i, (L"Song " + std::to_wstring(i)).c_str()), i);
    EXPECT_TRUE(list.SetItemText(i, 1, L"Band"));
    // Data runs 30, 20, 10 against the row order, so that sorting by it later has to reverse the
    // rows.
    EXPECT_TRUE(list.SetItemData(i, static_cast<DWORD_PTR>(10 * (3 - i))));
  }
  EXPECT_EQ(list.GetItemText(2, 0), CString(L"Song 2"));
  EXPECT_EQ(list.GetItemText(2, 1), CString(L"Band"));
  EXPECT_EQ(list.GetItemData(0), 30u);
  // Row 7 does not exist, and its data reads as 0.
  EXPECT_EQ(list.GetItemData(7), 0u);
  EXPECT_EQ(list.GetColumnWidth(0), 150);

  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  std::vector<int> selected;
  // GetNextSelectedItem returns the current item and advances pos, which becomes null after the
  // last one and ends the loop.
  for (POSITION pos = list.GetFirstSelectedItemPosition(); pos;) selected.push_back(list.GetNextSelectedItem(pos));
  EXPECT_EQ(selected, (std::vector<int>{0, 2}));
  EXPECT_EQ(list.GetSelectedCount(), 2u);
  // The parent's message map saw both selections.
  EXPECT_EQ(parent_.changed, (std::vector<std::pair<int, UINT>>{{0, LVIS_SELECTED}, {2, LVIS_SELECTED}}));

  // The comparison receives the items' data, not their indexes. Song 2 carries 10, the smallest
  // value, and so moves to row 0.
  ASSERT_TRUE(list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(a - b); }, 0));
  EXPECT_EQ(list.GetItemText(0, 0), CString(L"Song 2"));

  list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  EXPECT_EQ(list.GetExtendedStyle(), static_cast<DWORD>(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT));
  EXPECT_FALSE(list.GetCheck(1));
  list.SetCheck(1);
  EXPECT_TRUE(list.GetCheck(1));

  CRect cell;
  ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_BOUNDS, cell));
  // The second column starts where the first, 150 wide, ends.
  EXPECT_EQ(cell.left, 150);
  EXPECT_EQ(cell.Width(), 100);
  UINT flags = 0;
  // The point lies in the Artist column, at x 155. It counts as a hit on row 1 only because
  // full-row selection was switched on above.
  EXPECT_EQ(list.HitTest(CPoint(cell.left + 5, cell.top + 2), &flags), 1);  // full-row selection
  EXPECT_NE(flags & LVHT_ONITEM, 0u);
  EXPECT_TRUE(list.DeleteItem(0));
  EXPECT_EQ(list.GetItemCount(), 2);
}

TEST_F(LvListCtrl, ReflectedClicksStayWithTheList) {
  SelfClickingList list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 200), &parent_, kListId));
  list.InsertColumn(0, L"Title", LVCFMT_LEFT, 150);
  list.InsertItem(0, L"One");
  list.InsertItem(1, L"Two");
  CRect r;
  // Asks for the label's rectangle so the click lands on the text of row 1 and not on empty space
  // beside it.
  ASSERT_TRUE(list.GetItemRect(1, &r, LVIR_LABEL));
  ClickAt(list.m_hWnd, POINT{r.left + 5, r.top + 3});
  EXPECT_EQ(list.clicked, (std::vector<int>{1}));
  EXPECT_EQ(parent_.clicks, 0);
  // Searching from -1 includes row 0. Row 1 is selected, so handling the click in the list did not
  // keep it from changing the selection.
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  // A plain list passes its clicks to the parent.
  CListCtrl plain;
  // Uses the same id, so the same parent entries match, and sits below the first list (210 against
  // its bottom edge of 200) so that the click reaches this one.
  ASSERT_TRUE(plain.Create(WS_VISIBLE | LVS_REPORT, CRect(0, 210, 400, 290), &parent_, kListId));
  plain.InsertColumn(0, L"Title", LVCFMT_LEFT, 150);
  plain.InsertItem(0, L"Only");
  ASSERT_TRUE(plain.GetItemRect(0, &r, LVIR_LABEL));
  ClickAt(plain.m_hWnd, POINT{r.left + 5, r.top + 3});
  EXPECT_EQ(parent_.clicks, 1);
}

TEST_F(LvListCtrl, LabelEditGivesATemporaryEdit) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS, CRect(0, 0, 400, 200), &parent_, kListId));
  list.InsertColumn(0, L"Title", LVCFMT_LEFT, 150);
  list.InsertItem(0, L"Old");
  CEdit* edit = list.EditLabel(0);
  ASSERT_NE(edit, nullptr);
  // Compares window handles rather than CEdit pointers, since what matters is that both refer to
  // the same edit window.
  EXPECT_EQ(list.GetEditControl()->m_hWnd, edit->m_hWnd);
  CString text;
  edit->GetWindowText(text);
  EXPECT_EQ(text, CString(L"Old"));
  EXPECT_EQ(list.EditLabel(9), nullptr);  // a bad item ends the edit and starts none
  EXPECT_EQ(list.GetEditControl(), nullptr);
}

TEST(HdrHeaderCtrl, OwnerDrawnItemsReachDrawItem) {
  NotifyParent parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 100, nullptr, nullptr));
  DrawnHeader header;
  ASSERT_TRUE(header.Create(WS_VISIBLE | HDS_BUTTONS, CRect(0, 0, 400, 24), &parent, kHeaderId));
  EXPECT_TRUE(header.IsKindOf(RUNTIME_CLASS(CHeaderCtrl)));
  for (int i = 0; i < 3; ++i) {
    HDITEM hi{};
    hi.mask = HDI_WIDTH | HDI_FORMAT;
    hi.cxy = 100;
    // Items 0 and 2 are owner-drawn, while item 1 is plain text that the header paints itself.
    hi.fmt = i == 1 ? HDF_STRING : HDF_OWNERDRAW;
    EXPECT_EQ(header.InsertItem(i, &hi), i);
  }
  // Each slot is a display position holding an item index, so position 0 shows item 2.
  int order[3] = {2, 1, 0};
  ASSERT_TRUE(header.SetOrderArray(3, order));
  int back[3] = {};
  ASSERT_TRUE(header.GetOrderArray(back));
  EXPECT_EQ(back[0], 2);
  EXPECT_EQ(header.OrderToIndex(0), 2);
  // The parent's first paint (pending since it was shown) goes first: it
  // paints the header again after it, which would add a second round.
  Pump();
  header.drawn.clear();
  // RDW_UPDATENOW paints before the call returns. Going left to right, the header meets items 2, 1
  // and 0 and calls DrawItem for 2 and 0.
  header.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  EXPECT_EQ(header.drawn, (std::vector<UINT>{2, 0}));  // by display order, owner-drawn ones only
  parent.DestroyWindow();
  Pump();
}

TEST(TvTreeCtrl, MembersOverTheTreeView) {
  NotifyParent parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 300, nullptr, nullptr));
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_CHECKBOXES, CRect(0, 0, 300, 300),
                          &parent, kTreeId));
  EXPECT_TRUE(tree.IsKindOf(RUNTIME_CLASS(CTreeCtrl)));
  HTREEITEM music = tree.InsertItem(L"Music");
  HTREEITEM rock = tree.InsertItem(L"Rock", music);
  // TVI_FIRST puts Jazz ahead of Rock although it was inserted later. The numbers 1 and 2 are its
  // normal and selected images, read back below.
  HTREEITEM jazz = tree.InsertItem(L"Jazz", 1, 2, music, TVI_FIRST);
  ASSERT_NE(rock, nullptr);
  EXPECT_EQ(tree.GetChildItem(music), jazz);
  EXPECT_EQ(tree.GetNextSiblingItem(jazz), rock);
  EXPECT_EQ(tree.GetParentItem(rock), music);
  EXPECT_EQ(tree.GetRootItem(), music);
  EXPECT_EQ(tree.GetItemText(jazz), CString(L"Jazz"));
  int image = 0, selected = 0;
  ASSERT_TRUE(tree.GetItemImage(jazz, image, selected));
  EXPECT_EQ(image, 1);
  EXPECT_EQ(selected, 2);
  EXPECT_TRUE(tree.ItemHasChildren(music));
  EXPECT_FALSE(tree.ItemHasChildren(rock));
  EXPECT_TRUE(tree.SetItemData(rock, 99));
  EXPECT_EQ(tree.GetItemData(rock), 99u);
  EXPECT_TRUE(tree.SetItemText(rock, L"Rock & Roll"));
  EXPECT_EQ(tree.GetItemText(rock), CString(L"Rock & Roll"));
  EXPECT_EQ(tree.GetCount(), 3u);
  EXPECT_TRUE(tree.SelectItem(rock));  // opens its parent
  EXPECT_EQ(tree.GetSelectedItem(), rock);
  // Music was never expanded explicitly, so the bit can only come from selecting its child.
  EXPECT_NE(tree.GetItemState(music, TVIS_EXPANDED), 0u);
  EXPECT_FALSE(tree.GetCheck(jazz));
  EXPECT_TRUE(tree.SetCheck(jazz));
  EXPECT_TRUE(tree.GetCheck(jazz));
  CRect r;
  // TRUE limits the rectangle to the item's text. A point 3 pixels inside it therefore misses the
  // button and check box, and the hit flags can be compared for equality.
  ASSERT_TRUE(tree.GetItemRect(jazz, &r, TRUE));
  UINT flags = 0;
  EXPECT_EQ(tree.HitTest(CPoint(r.left + 3, r.top + 3), &flags), jazz);
  EXPECT_EQ(flags, TVHT_ONITEMLABEL);
  // Deleting an item removes its children too, so the count drops from 3 to 0 in one call.
  EXPECT_TRUE(tree.DeleteItem(music));
  EXPECT_EQ(tree.GetCount(), 0u);
  EXPECT_EQ(tree.GetItemText(rock), CString());  // a deleted item has no text
  parent.DestroyWindow();
  Pump();
}

}  // namespace
