// Item placement, navigation, selection and the stored column layout of the
// tree-list view.
#include <algorithm>
#include <cwchar>
#include <vector>

#include "config/IniFile.h"
#include "platform/win32/profile/Profile.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/HeadCtrlEx.h"
#include "skin/treelist/TreeListBaseListbox.h"
#include "skin/treelist/TreeListView.h"

namespace {
// Accepts only handles that are positive as a signed integer. Null and values with the top bit set
// count as "no element", so every walk below ends on either.
bool Real(HTLITEM e) { return e != nullptr && reinterpret_cast<intptr_t>(e) > 0; }
}  // namespace

HTLITEM COV_OVTLCView::FirstRoot() { return m_pCtrl != nullptr ? m_pCtrl->GetChildItem(TLI_ROOT) : nullptr; }

// Counts the real ancestors: 0 for a top-level element, 2 for a grandchild of one.
int COV_OVTLCView::Depth(HTLITEM e) {
  int depth = 0;
  if (m_pCtrl == nullptr) return 0;
  for (HTLITEM p = m_pCtrl->GetParentItem(e); Real(p); p = m_pCtrl->GetParentItem(p)) ++depth;
  return depth;
}

// Display order over all elements: first child, else next sibling, else the
// next sibling of the nearest ancestor that has one.
HTLITEM COV_OVTLCView::NextInOrder(HTLITEM e) {
  // Needs a live m_pCtrl as soon as `e` is real; callers check it first. Collapsed branches are
  // walked too.
  if (!Real(e)) return nullptr;
  if (HTLITEM c = m_pCtrl->GetChildItem(e); Real(c)) return c;
  // The climb starts at `e` itself, so its own sibling is tried before those of its ancestors.
  for (HTLITEM p = e; Real(p); p = m_pCtrl->GetParentItem(p))
    if (HTLITEM s = m_pCtrl->GetNextSiblingItem(p); Real(s)) return s;
  return nullptr;
}

// ---- placement -------------------------------------------------------------------------------

BOOL COV_OVTLCView::AddItem(COV_OVTLCViewItem* item) { return InsertItem(item, nullptr, nullptr); }

// Places a new item, or moves one that already has an element. A null parent means top level, and
// a null `before` means the end of the parent's children.
BOOL COV_OVTLCView::InsertItem(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, COV_OVTLCViewItem* before) {
  if (item == nullptr || m_pCtrl == nullptr) return FALSE;
  HTLITEM parentElement = parent != nullptr && Real(parent->m_hElement) ? parent->m_hElement : TLI_ROOT;
  HTLITEM after = TLI_LAST;
  if (before != nullptr && Real(before->m_hElement)) {
    // The control wants the element to insert after, so "before X" becomes "after X's previous
    // sibling", or TLI_FIRST when X has none.
    HTLITEM prev = m_pCtrl->GetPrevSiblingItem(before->m_hElement);
    after = Real(prev) ? prev : TLI_FIRST;
  }
  if (Real(item->m_hElement)) {
    // The item already stands right in front of `before`. Going on would detach the very element
    // that serves as the anchor.
    if (after == item->m_hElement) return TRUE;
    m_pCtrl->DetachItemQuiet(item->m_hElement);
    if (!m_pCtrl->InsertElement(item->m_hElement, parentElement, after)) return FALSE;
  } else {
    // The element carries the item pointer as its data, which is how an element leads back to its
    // item. The label comes from m_text, not from an overridden GetText.
    HTLITEM e = m_pCtrl->InsertItem(item->m_text, reinterpret_cast<LPARAM>(item), parentElement, after);
    if (e == nullptr) return FALSE;
    item->m_hElement = e;
  }
  // In list mode all items share one cell size, so a new item may have to enlarge it. The view's
  // font is selected first because the text extent depends on the font in the device context.
  if (m_viewMode == 5) {
    HWND hwnd = GetControlHwnd();
    HDC dc = ::GetDC(hwnd);
    HGDIOBJ old = m_pFont != nullptr ? ::SelectObject(dc, m_pFont->GetSafeHandle()) : nullptr;
    FitListCell(item, dc);
    if (old != nullptr) ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
  }
  InvalidateItem(nullptr);
  return TRUE;
}

BOOL COV_OVTLCView::InsertItemAt(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent, int index) {
  if (item == nullptr || m_pCtrl == nullptr) return FALSE;
  // Index 0 or less means in front of the parent's first child; for a null parent that is the
  // first top-level item.
  if (index <= 0) return InsertItem(item, parent, GetChildItem(parent));
  HTLITEM parentElement = parent != nullptr && Real(parent->m_hElement) ? parent->m_hElement : TLI_ROOT;
  // The index counts elements of the whole tree in display order, not children of the parent. For
  // index 3 the walk goes from element 0 over 1 to 2, and the item goes in after element 2. An
  // index past the end stops at the last element.
  HTLITEM after = FirstRoot();
  for (int n = 1; n < index && Real(after); ++n) {
    HTLITEM next = NextInOrder(after);
    if (!Real(next)) break;
    after = next;
  }
  // An empty tree offers no anchor. The parent check that follows compares top-level anchors with
  // whatever the control reports as the first root's parent, so it does not depend on that value
  // being TLI_ROOT.
  if (!Real(after)) after = TLI_LAST;
  // The element reached must be a child of the parent to serve as the anchor.
  if (Real(after) && m_pCtrl->GetParentItem(after) != (parentElement == TLI_ROOT ? m_pCtrl->GetParentItem(FirstRoot())
                                                                                   : parentElement))
    after = TLI_LAST;
  if (Real(item->m_hElement)) {
    m_pCtrl->DetachItemQuiet(item->m_hElement);
    if (!m_pCtrl->InsertElement(item->m_hElement, parentElement, after)) return FALSE;
  } else {
    HTLITEM e = m_pCtrl->InsertItem(item->m_text, reinterpret_cast<LPARAM>(item), parentElement, after);
    if (e == nullptr) return FALSE;
    item->m_hElement = e;
  }
  InvalidateItem(nullptr);
  return TRUE;
}

// Reports the item first and then descends through its children. It follows the control's links,
// so it must run while the subtree is still attached. An item without an element is still
// reported, only without children.
void COV_OVTLCView::ForgetSubtree(COV_OVTLCViewItem* item) {
  if (m_pOwner == nullptr || item == nullptr) return;
  m_pOwner->ForgetItem(item);
  if (m_pCtrl == nullptr || !Real(item->m_hElement)) return;
  for (HTLITEM c = m_pCtrl->GetChildItem(item->m_hElement); Real(c); c = m_pCtrl->GetNextSiblingItem(c))
    ForgetSubtree(ItemOf(c));
}

// Takes the item out of the control but never deletes the item object. With unlinkOnly the element
// and m_hElement stay valid, so InsertItem can link the same element in again; otherwise the
// elements of the whole subtree are destroyed. An item that is not in the control gives FALSE.
BOOL COV_OVTLCView::DeleteItem(COV_OVTLCViewItem* item, bool unlinkOnly, bool deferRedraw) {
  if (item == nullptr || m_pCtrl == nullptr || !Real(item->m_hElement)) return FALSE;
  if (m_current == item->m_hElement) m_current = nullptr;
  // An item that leaves the box is no longer the one under the mouse: a
  // detached item is often deleted by its owner next, without the content
  // change that resets the box's pointers.
  ForgetSubtree(item);
  if (unlinkOnly) {
    m_pCtrl->DetachItemQuiet(item->m_hElement);
  } else {
    // Items of the subtree lose their handles with their elements.
    for (HTLITEM c = m_pCtrl->GetChildItem(item->m_hElement); Real(c);) {
      // Read the sibling before the delete, since `c` has no links afterwards.
      HTLITEM next = m_pCtrl->GetNextSiblingItem(c);
      // The nested calls skip the repaint; the outermost call decides on it once.
      if (COV_OVTLCViewItem* ci = ItemOf(c)) DeleteItem(ci, false, true);
      c = next;
    }
    m_pCtrl->DeleteItem(item->m_hElement);
    item->m_hElement = nullptr;
  }
  if (!deferRedraw) InvalidateItem(nullptr);
  return TRUE;
}

// Deletes the elements and the item objects of everything below the item. The item itself stays in
// place.
BOOL COV_OVTLCView::DeleteChildren(COV_OVTLCViewItem* item) {
  if (m_pCtrl == nullptr || item == nullptr || !Real(item->m_hElement)) return FALSE;
  for (HTLITEM c = m_pCtrl->GetChildItem(item->m_hElement); Real(c);) {
    HTLITEM next = m_pCtrl->GetNextSiblingItem(c);
    if (COV_OVTLCViewItem* ci = ItemOf(c)) DeleteItemAndObject(ci);
    c = next;
  }
  InvalidateItem(nullptr);
  return TRUE;
}

// The item must come from new, and the caller's pointer is dead on return. Children go first
// because DeleteItem alone would remove their elements and leave their objects behind. An item
// that was never inserted is deleted too: DeleteItem then returns early, which is why the list box
// is told once more below.
BOOL COV_OVTLCView::DeleteItemAndObject(COV_OVTLCViewItem* item) {
  if (item == nullptr) return FALSE;
  DeleteChildren(item);
  DeleteItem(item, false, true);
  // The list box may point at it (the item under the mouse): a pointer
  // kept past the delete was used at the next mouse move.
  if (m_pOwner != nullptr) m_pOwner->ForgetItem(item);
  delete item;
  InvalidateItem(nullptr);
  return TRUE;
}

BOOL COV_OVTLCView::DeleteSelectedItems() {
  if (m_pCtrl == nullptr) return FALSE;
  std::vector<HTLITEM> selected;
  // The handles are collected before anything is deleted, because the selection walk depends on
  // elements that the deletion removes.
  for (HTLITEM e = m_pCtrl->GetSelectedItem(); Real(e); e = m_pCtrl->GetNextSelectedItem(e)) selected.push_back(e);
  if (selected.empty()) return FALSE;
  // The first unselected element after the last deleted one takes over.
  HTLITEM follow = nullptr;
  for (HTLITEM e = m_pCtrl->GetNextVisibleItem(selected.back()); Real(e); e = m_pCtrl->GetNextVisibleItem(e))
    if ((m_pCtrl->GetItemState(e) & TLIS_SELECTED) == 0) {
      follow = e;
      break;
    }
  COV_OVTLCViewItem* followItem = ItemOf(follow);
  for (HTLITEM e : selected) {
    COV_OVTLCViewItem* item = ItemOf(e);
    // A child of a deleted element went with its parent.
    if (item != nullptr && Real(item->m_hElement)) DeleteItemAndObject(item);
  }
  if (followItem == nullptr || !Real(followItem->m_hElement)) followItem = ItemOf(FirstRoot());
  // When the tree is empty now, nothing is selected and no scrolling takes place.
  if (followItem != nullptr) {
    SelectItem(followItem->m_hElement, true, false);
    m_current = followItem->m_hElement;
    EnsureItemVisible(followItem);
  }
  InvalidateItem(nullptr);
  return TRUE;
}

// Deletes every element and every item object. Use DetachAllItems when the objects must survive.
BOOL COV_OVTLCView::DeleteAllItems() {
  if (m_pCtrl == nullptr) return FALSE;
  std::vector<COV_OVTLCViewItem*> items;
  // The items can only be found through live elements, so they are gathered before the control is
  // emptied.
  for (HTLITEM e = FirstRoot(); Real(e); e = NextInOrder(e))
    if (COV_OVTLCViewItem* item = ItemOf(e)) items.push_back(item);
  m_pCtrl->DeleteAllItems();
  for (COV_OVTLCViewItem* item : items) {
    // The handle is cleared first, so destructor code sees an item that is in no control.
    item->m_hElement = nullptr;
    delete item;
  }
  // These handles and the marked item pointers refer to what was just deleted and must not outlive
  // it.
  m_current = m_dropAbove = m_dropBelow = nullptr;
  m_marked.clear();
  // FitListCell only grows the list-mode cell, so an emptied list starts again from a small one.
  // Otherwise the widest deleted item would still set the width.
  if (m_viewMode == 5) m_pCtrl->SetIconCellSize(5, 5);
  InvalidateItem(nullptr);
  return TRUE;
}

// Empties the control but leaves the item objects to the caller. Unlike DeleteItem with
// unlinkOnly, the elements are destroyed, so a later InsertItem creates new ones.
BOOL COV_OVTLCView::DetachAllItems() {
  if (m_pCtrl == nullptr) return FALSE;
  // Handles are cleared while the elements still exist to lead to their items; after
  // DeleteAllItems there would be no way to reach them.
  for (HTLITEM e = FirstRoot(); Real(e); e = NextInOrder(e))
    if (COV_OVTLCViewItem* item = ItemOf(e)) item->m_hElement = nullptr;
  m_pCtrl->DeleteAllItems();
  m_current = m_dropAbove = m_dropBelow = nullptr;
  m_marked.clear();
  InvalidateItem(nullptr);
  return TRUE;
}

// ---- navigation ------------------------------------------------------------------------------

COV_OVTLCViewItem* COV_OVTLCView::GetChildItem(COV_OVTLCViewItem* item) {
  if (m_pCtrl == nullptr) return nullptr;
  // Null stands for the invisible root. InsertItemAt and FindItemByText rely on this to treat a
  // null parent as the top level.
  if (item == nullptr) return ItemOf(FirstRoot());
  return Real(item->m_hElement) ? ItemOf(m_pCtrl->GetChildItem(item->m_hElement)) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCView::GetNextSiblingItem(COV_OVTLCViewItem* item) {
  return m_pCtrl && item && Real(item->m_hElement) ? ItemOf(m_pCtrl->GetNextSiblingItem(item->m_hElement)) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCView::GetPrevSiblingItem(COV_OVTLCViewItem* item) {
  return m_pCtrl && item && Real(item->m_hElement) ? ItemOf(m_pCtrl->GetPrevSiblingItem(item->m_hElement)) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCView::GetParentItem(COV_OVTLCViewItem* item) {
  return m_pCtrl && item && Real(item->m_hElement) ? ItemOf(m_pCtrl->GetParentItem(item->m_hElement)) : nullptr;
}
// Steps through all elements, including those in collapsed branches, while GetNextVisibleItem
// leaves the choice to the control.
COV_OVTLCViewItem* COV_OVTLCView::GetNextItem(COV_OVTLCViewItem* item) {
  return m_pCtrl && item && Real(item->m_hElement) ? ItemOf(NextInOrder(item->m_hElement)) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCView::GetNextVisibleItem(COV_OVTLCViewItem* item) {
  return m_pCtrl && item && Real(item->m_hElement) ? ItemOf(m_pCtrl->GetNextVisibleItem(item->m_hElement)) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCView::GetPrevVisibleItem(COV_OVTLCViewItem* item) {
  return m_pCtrl && item && Real(item->m_hElement) ? ItemOf(m_pCtrl->GetPrevVisibleItem(item->m_hElement)) : nullptr;
}
// Goes to the last sibling, enters it if it is expanded and has children, and repeats. With roots
// A and B, and B expanded over C and D, the path is A, B, C, D. Only expansion is tested, not
// TLIS_VISIBLE, so the result can be a hidden item; SelectEdge checks for that.
COV_OVTLCViewItem* COV_OVTLCView::GetLastVisibleItem() {
  if (m_pCtrl == nullptr) return nullptr;
  HTLITEM e = FirstRoot();
  if (!Real(e)) return nullptr;
  for (;;) {
    for (HTLITEM s = m_pCtrl->GetNextSiblingItem(e); Real(s); s = m_pCtrl->GetNextSiblingItem(s)) e = s;
    HTLITEM c = m_pCtrl->GetChildItem(e);
    if (!Real(c) || (m_pCtrl->GetItemState(e) & TLIS_EXPANDED) == 0) return ItemOf(e);
    e = c;
  }
}
COV_OVTLCViewItem* COV_OVTLCView::GetPrevItem(COV_OVTLCViewItem* item) {
  if (m_pCtrl == nullptr || item == nullptr || !Real(item->m_hElement)) return nullptr;
  HTLITEM prev = m_pCtrl->GetPrevSiblingItem(item->m_hElement);
  if (!Real(prev)) return ItemOf(m_pCtrl->GetParentItem(item->m_hElement));
  for (HTLITEM c = m_pCtrl->GetChildItem(prev); Real(c); c = m_pCtrl->GetChildItem(c)) prev = c;
  return ItemOf(prev);
}
COV_OVTLCViewItem* COV_OVTLCView::GetTopItem() { return m_pCtrl ? ItemOf(m_pCtrl->GetFirstVisibleItem()) : nullptr; }
COV_OVTLCViewItem* COV_OVTLCView::GetFirstSelectedItem() {
  return m_pCtrl ? ItemOf(m_pCtrl->GetSelectedItem()) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCView::GetNextSelectedItem(COV_OVTLCViewItem* item) {
  return m_pCtrl && item && Real(item->m_hElement) ? ItemOf(m_pCtrl->GetNextSelectedItem(item->m_hElement)) : nullptr;
}
COV_OVTLCViewItem* COV_OVTLCView::GetCurrentItem() { return ItemOf(m_current); }
// Zero-based position in display order, collapsed branches included; null past the end. Each call
// walks from the first root, so avoid it inside a loop over all items.
COV_OVTLCViewItem* COV_OVTLCView::GetItemByIndex(int n) {
  if (m_pCtrl == nullptr || n < 0) return nullptr;
  HTLITEM e = FirstRoot();
  for (int i = 0; i < n && Real(e); ++i) e = NextInOrder(e);
  return ItemOf(e);
}
// Inverse of GetItemByIndex, also a linear walk; -1 for an item that is not in the control.
int COV_OVTLCView::GetItemIndex(COV_OVTLCViewItem* item) {
  if (m_pCtrl == nullptr || item == nullptr || !Real(item->m_hElement)) return -1;
  int i = 0;
  for (HTLITEM e = FirstRoot(); Real(e); e = NextInOrder(e), ++i)
    if (e == item->m_hElement) return i;
  return -1;
}
// Unknown items give 0 here, the same as the first item. Use GetItemIndex where the difference
// matters.
int COV_OVTLCView::GetItemRow(COV_OVTLCViewItem* item) {
  const int i = GetItemIndex(item);
  return i < 0 ? 0 : i;
}
// Follows m_current, not the control's selection flags, and gives -1 when there is no current
// element.
int COV_OVTLCView::GetSelectedIndex() {
  COV_OVTLCViewItem* item = ItemOf(m_current);
  return item != nullptr ? GetItemRow(item) : -1;
}
COV_OVTLCViewItem* COV_OVTLCView::HitTest(int x, int y) { return m_pCtrl ? ItemOf(m_pCtrl->HitTest(x, y)) : nullptr; }

// Items outside the control report 0, so the flag tests below answer false for them without checks
// of their own.
DWORD COV_OVTLCView::GetItemState(COV_OVTLCViewItem* item) {
  return m_pCtrl && item && Real(item->m_hElement) ? m_pCtrl->GetItemState(item->m_hElement) : 0;
}
bool COV_OVTLCView::IsItemSelected(COV_OVTLCViewItem* item) { return (GetItemState(item) & 0x2) != 0; }
bool COV_OVTLCView::ItemHasChildren(COV_OVTLCViewItem* item) {
  return m_pCtrl && item && Real(item->m_hElement) && Real(m_pCtrl->GetChildItem(item->m_hElement));
}
// The expanded flag alone is not enough: an item without children counts as collapsed.
bool COV_OVTLCView::IsItemExpanded(COV_OVTLCViewItem* item) {
  return ItemHasChildren(item) && (GetItemState(item) & 0x4) != 0;
}
// 0x20 is the bit that SetItemChecked sets for a checked item.
bool COV_OVTLCView::IsItemStateBit20(COV_OVTLCViewItem* item) { return (GetItemState(item) & 0x20) != 0; }
bool COV_OVTLCView::IsItemPartial(COV_OVTLCViewItem* item) { return (GetItemState(item) & 0x80) != 0; }
bool COV_OVTLCView::IsItemInactive(COV_OVTLCViewItem* item) { return (GetItemState(item) & 0x100) != 0; }
bool COV_OVTLCView::IsItemStateBit0Clear(COV_OVTLCViewItem* item) {
  // The handle is tested separately because a state of 0 also comes back for items outside the
  // control, and those must not count as hidden.
  return item != nullptr && Real(item->m_hElement) && (GetItemState(item) & TLIS_VISIBLE) == 0;
}

// Looks at direct children only and returns -1 for an item that is not in the control. Checked
// (0x20) and unchecked (0x40) are separate bits, so a child with neither appears only in the
// total: states 0x20, 0x40 and 0 give a count of 1 for either choice and a total of 3.
int COV_OVTLCView::CountChildren(COV_OVTLCViewItem* item, bool checked, int* outTotal) {
  if (m_pCtrl == nullptr || item == nullptr || !Real(item->m_hElement)) return -1;
  int count = 0, total = 0;
  for (HTLITEM c = m_pCtrl->GetChildItem(item->m_hElement); Real(c); c = m_pCtrl->GetNextSiblingItem(c)) {
    ++total;
    if (m_pCtrl->GetItemState(c) & (checked ? 0x20u : 0x40u)) ++count;
  }
  if (outTotal != nullptr) *outTotal = total;
  return count;
}

// Counts on every level, also inside collapsed branches.
int COV_OVTLCView::CountChecked() {
  if (m_pCtrl == nullptr) return 0;
  int n = 0;
  for (HTLITEM e = FirstRoot(); Real(e); e = NextInOrder(e))
    if (m_pCtrl->GetItemState(e) & 0x20) ++n;
  return n;
}

COV_OVTLCViewItem* COV_OVTLCView::FindItemByText(LPCWSTR text, COV_OVTLCViewItem* parent, bool recursive) {
  if (m_pCtrl == nullptr || text == nullptr) return nullptr;
  // Depth first: an item is compared before its children and the children before its next sibling,
  // so the first match in display order wins among duplicates. The comparison is exact and
  // case-sensitive.
  for (COV_OVTLCViewItem* c = GetChildItem(parent); c != nullptr; c = GetNextSiblingItem(c)) {
    if (wcscmp(c->GetText(), text) == 0) return c;
    if (recursive && ItemHasChildren(c))
      if (COV_OVTLCViewItem* found = FindItemByText(text, c, true)) return found;
  }
  return nullptr;
}

// ---- selection and state -----------------------------------------------------------------------

void COV_OVTLCView::SelectItem(HTLITEM element, bool select, bool extend) {
  if (m_pCtrl == nullptr) return;
  // Without a real element the call clears the selection, whatever the other arguments say. Hidden
  // elements keep their flag, and m_current does not change.
  if (!Real(element)) {
    for (HTLITEM e = FirstRoot(); Real(e); e = NextInOrder(e)) {
      const DWORD s = m_pCtrl->GetItemState(e);
      if ((s & TLIS_SELECTED) && (s & TLIS_VISIBLE)) m_pCtrl->ModifyItemStateEx(e, 0, TLIS_SELECTED, TRUE);
    }
    return;
  }
  // Extending changes this one element only and needs the multi-select style. Without that style
  // the call falls through to a plain selection.
  if (extend && (m_style & TLCS_MULTISELECT)) {
    m_pCtrl->ModifyItemStateEx(element, select ? TLIS_SELECTED : 0, select ? 0 : TLIS_SELECTED, TRUE);
  } else {
    m_pCtrl->SelectItem(element);
    if (!select) m_pCtrl->ModifyItemStateEx(element, 0, TLIS_SELECTED, TRUE);
  }
  // m_current follows the element just selected. When the current element is deselected, the
  // control's first selected element takes over, which may be none.
  if (select)
    m_current = element;
  else if (m_current == element)
    m_current = m_pCtrl->GetSelectedItem();
}

void COV_OVTLCView::SelectAll(bool select, bool alsoCheck) {
  if (m_pCtrl == nullptr) return;
  // 0x22 is the selected bit 0x2 together with the checked bit 0x20.
  const DWORD bits = alsoCheck ? 0x22 : 0x2;
  const bool children = (m_pCtrl->GetStyle() & TLCS_OWNERDRAWITEMS) != 0;
  for (HTLITEM e = FirstRoot(); Real(e); e = m_pCtrl->GetNextSiblingItem(e)) {
    // A hidden top-level element is passed over together with everything below it.
    if ((m_pCtrl->GetItemState(e) & TLIS_VISIBLE) == 0) continue;
    m_pCtrl->ModifyItemStateEx(e, select ? bits : 0, select ? 0 : bits, FALSE);
    if (!children) continue;
    // NextInOrder leaves the subtree at the next sibling of `e`, so that sibling ends the inner
    // walk; for the last root the walk simply runs out. Descendants receive the selected bit only,
    // never the check.
    HTLITEM stop = m_pCtrl->GetNextSiblingItem(e);
    for (HTLITEM d = m_pCtrl->GetChildItem(e); Real(d) && d != stop; d = NextInOrder(d))
      m_pCtrl->ModifyItemStateEx(d, select ? 0x2 : 0, select ? 0 : 0x2, FALSE);
  }
  if (select) m_current = FirstRoot();
  // The changes above were made without repainting, so one repaint here covers them all.
  InvalidateItem(nullptr);
}

// ModifyItemStateEx takes the bits to add and then the bits to remove. Both bits are exchanged in
// one call, so an item is never checked and unchecked at once.
void COV_OVTLCView::SetItemChecked(COV_OVTLCViewItem* item, bool checked) {
  if (m_pCtrl && item && Real(item->m_hElement))
    m_pCtrl->ModifyItemStateEx(item->m_hElement, checked ? 0x20 : 0x40, checked ? 0x40 : 0x20, TRUE);
}
// The partial bit is independent of the checked pair, which stays as it was.
void COV_OVTLCView::SetItemPartial(COV_OVTLCViewItem* item, bool on) {
  if (m_pCtrl && item && Real(item->m_hElement))
    m_pCtrl->ModifyItemStateEx(item->m_hElement, on ? 0x80 : 0, on ? 0 : 0x80, TRUE);
}
void COV_OVTLCView::SetItemInactive(COV_OVTLCViewItem* item, bool on) {
  if (m_pCtrl && item && Real(item->m_hElement))
    m_pCtrl->ModifyItemStateEx(item->m_hElement, on ? 0x100 : 0, on ? 0 : 0x100, TRUE);
}
// TLIS_SETVISIBLE goes along in both directions; adding or removing TLIS_VISIBLE makes the
// difference. Any repaint value other than 1 leaves the repaint to the caller.
void COV_OVTLCView::SetItemHidden(COV_OVTLCViewItem* item, bool hide, int repaint) {
  if (m_pCtrl && item && Real(item->m_hElement))
    m_pCtrl->ModifyItemStateEx(item->m_hElement, hide ? TLIS_SETVISIBLE : (TLIS_SETVISIBLE | TLIS_VISIBLE),
                               hide ? TLIS_VISIBLE : 0, repaint == 1);
}
void COV_OVTLCView::EnsureItemVisible(COV_OVTLCViewItem* item) {
  if (GetControlHwnd() != nullptr && item != nullptr && Real(item->m_hElement))
    m_pCtrl->EnsureVisible(item->m_hElement, FALSE);
}
void COV_OVTLCView::ExpandItem(COV_OVTLCViewItem* item, bool expand, bool all) {
  if (m_pCtrl == nullptr) return;
  // A null item together with `all` addresses the whole tree; a null item without it does nothing.
  HTLITEM e = item != nullptr ? item->m_hElement : (all ? TLI_ROOT : nullptr);
  if (e == nullptr) return;
  m_pCtrl->ExpandEx(e, expand ? 2 : 1, all);
}
void COV_OVTLCView::SetHasFocus(int active) {
  // An unchanged value causes no repaint.
  if (m_hasFocus == active) return;
  m_hasFocus = active;
  InvalidateItem(nullptr);
}

// ---- keyboard steps -----------------------------------------------------------------------------

COV_OVTLCViewItem* COV_OVTLCView::SelectAdjacentItem(bool backward, bool extend, bool skipUnselectable) {
  if (m_pCtrl == nullptr) return nullptr;
  HTLITEM start = m_pCtrl->GetSelectedItem();
  if (!Real(start)) {
    start = m_pCtrl->GetFirstVisibleItem();
  } else if (m_pCtrl->GetSelectedCount() > 1 && start != m_current) {
    for (HTLITEM e = start; Real(e); e = m_pCtrl->GetNextSelectedItem(e)) start = e;
  }
  if (!Real(start)) return nullptr;
  HTLITEM target = start;
  // Steps over items that refuse selection when asked to. An element without an item is accepted
  // as it is.
  do {
    target = backward ? m_pCtrl->GetPrevVisibleItem(target) : m_pCtrl->GetNextVisibleItem(target);
  } while (Real(target) && skipUnselectable && ItemOf(target) != nullptr && !ItemOf(target)->IsSelectable());
  // At either end of the list the selection stays as it is and null is returned.
  if (!Real(target)) return nullptr;
  HTLITEM further = backward ? m_pCtrl->GetPrevVisibleItem(target) : m_pCtrl->GetNextVisibleItem(target);
  // Up to mode 3 the view scrolls one element further than the target, so the user sees what comes
  // next.
  m_pCtrl->EnsureVisible(m_viewMode <= 3 && Real(further) ? further : target, FALSE);
  // Skipping unselectable items always leads to a single selection, even with `extend`. Otherwise
  // a step onto a selected element shrinks the range and any other step grows it. With rows 3 to 5
  // selected and 5 current, a step back finds 4 selected and clears 5, while a step forward adds
  // 6.
  if (!extend || skipUnselectable) {
    SelectItem(target, true, false);
  } else if (m_pCtrl->GetItemState(target) & TLIS_SELECTED) {
    m_pCtrl->ModifyItemStateEx(start, 0, TLIS_SELECTED, TRUE);
  } else {
    m_pCtrl->ModifyItemStateEx(target, TLIS_SELECTED, 0, TRUE);
  }
  m_current = target;
  return ItemOf(target);
}

COV_OVTLCViewItem* COV_OVTLCView::SelectPageItem(bool backward, bool extend, bool skipUnselectable) {
  if (m_pCtrl == nullptr) return nullptr;
  // Only modes 4 to 6 place items in cells that can be counted. Every other mode moves by a single
  // element here.
  if (m_viewMode < 4 || m_viewMode > 6) return SelectAdjacentItem(backward, extend, skipUnselectable);
  const SIZE cell = m_pCtrl->GetIconCellSize();
  const RECT& list = m_rects[kList];
  // A step is one column of cells in mode 5 and one row in modes 4 and 6: a list 400 high with
  // cells 20 high gives 20 elements. A cell size of 0 counts as one element instead of dividing by
  // it.
  int n = m_viewMode == 5 ? (cell.cy > 0 ? (list.bottom - list.top) / cell.cy : 1)
                          : (cell.cx > 0 ? (list.right - list.left) / cell.cx : 1);
  // A cell larger than the list would give 0 and the key would do nothing.
  n = std::max(n, 1);
  HTLITEM from = Real(m_current) ? m_current : m_pCtrl->GetSelectedItem();
  if (!Real(from)) return SelectAdjacentItem(backward, extend, skipUnselectable);
  HTLITEM target = from;
  for (int i = 0; i < n; ++i) {
    HTLITEM next = backward ? m_pCtrl->GetPrevVisibleItem(target) : m_pCtrl->GetNextVisibleItem(target);
    // Near the end the step is shortened and stops at the last element.
    if (!Real(next)) break;
    target = next;
  }
  // Marks everything from the old position to the target, both included. It only adds to the
  // selection and never shrinks it.
  if (extend) {
    for (HTLITEM e = from; Real(e); e = backward ? m_pCtrl->GetPrevVisibleItem(e) : m_pCtrl->GetNextVisibleItem(e)) {
      m_pCtrl->ModifyItemStateEx(e, TLIS_SELECTED, 0, FALSE);
      if (e == target) break;
    }
  } else {
    SelectItem(target, true, false);
  }
  m_current = target;
  m_pCtrl->EnsureVisible(target, FALSE);
  InvalidateItem(nullptr);
  return ItemOf(target);
}

void COV_OVTLCView::SelectEdge(bool last, bool extend) {
  if (m_pCtrl == nullptr) return;
  HTLITEM target;
  if (last) {
    COV_OVTLCViewItem* item = GetLastVisibleItem();
    target = item != nullptr ? item->m_hElement : nullptr;
    // GetLastVisibleItem goes by expansion alone, so a hidden result is replaced by the nearest
    // visible element before it.
    if (Real(target) && (m_pCtrl->GetItemState(target) & TLIS_VISIBLE) == 0) target = m_pCtrl->GetPrevVisibleItem(target);
  } else {
    target = FirstRoot();
    if (Real(target) && (m_pCtrl->GetItemState(target) & TLIS_VISIBLE) == 0) target = m_pCtrl->GetNextVisibleItem(target);
  }
  if (!Real(target)) return;
  HTLITEM from = m_pCtrl->GetSelectedItem();
  // The range is extended from the end opposite the current element. With rows 3 to 5 selected and
  // 3 current, the anchor becomes 5. It has to be found before SelectItem below changes the
  // selection.
  if (Real(from) && from == m_current)
    for (HTLITEM e = from; Real(e); e = m_pCtrl->GetNextSelectedItem(e)) from = e;
  SelectItem(target, true, false);
  // The target is the outermost visible element, so the walk needs no stop condition of its own.
  if (extend && Real(from))
    for (HTLITEM e = from; Real(e); e = last ? m_pCtrl->GetNextVisibleItem(e) : m_pCtrl->GetPrevVisibleItem(e))
      m_pCtrl->ModifyItemStateEx(e, TLIS_SELECTED, 0, FALSE);
  m_current = target;
  m_pCtrl->EnsureVisible(target, FALSE);
  InvalidateItem(nullptr);
}

void COV_OVTLCView::PageStep(bool down, bool extend) {
  if (m_pCtrl == nullptr) return;
  HTLITEM start = Real(m_current) ? m_current : m_pCtrl->GetFirstVisibleItem();
  if (!Real(start)) return;
  const int flow = m_pCtrl->GetFlowDirection();
  const RECT& list = m_rects[kList];
  // Flow directions 1 and 8 run vertically, so the page is the list's height; for the others it is
  // the width.
  const int page = (flow == 1 || flow == 8) ? list.bottom - list.top : list.right - list.left;
  RECT startRect{};
  m_pCtrl->GetItemRect(start, &startRect);
  HTLITEM target = start;
  for (HTLITEM e = start;;) {
    HTLITEM next = down ? m_pCtrl->GetNextVisibleItem(e) : m_pCtrl->GetPrevVisibleItem(e);
    if (!Real(next)) break;
    RECT r{};
    m_pCtrl->GetItemRect(next, &r);
    // Measures the span from the near edge of the start element to the far edge of the candidate,
    // so both fit on one page. With a list 200 high and rows of 20, a page down from row 0 accepts
    // row 9, whose bottom is at 200, and stops at row 10.
    const int distance = (flow == 1 || flow == 8) ? (down ? r.bottom - startRect.top : startRect.bottom - r.top)
                                                  : (down ? r.right - startRect.left : startRect.right - r.left);
    if (distance > page) break;
    // In mode 4 the target must share the start element's left edge, which keeps the cursor in its
    // column. Elements in other columns are passed over, but the walk goes on.
    if (m_viewMode == 4 && r.left != startRect.left) {
      e = next;
      continue;
    }
    target = next;
    e = next;
  }
  if (extend) {
    HTLITEM after = down ? m_pCtrl->GetNextVisibleItem(start) : m_pCtrl->GetPrevVisibleItem(start);
    // An already selected neighbour in the direction of travel means the range is being shrunk.
    // With rows 3 to 8 selected and 3 current, a page down to 6 clears 3, 4 and 5 and keeps 6 to
    // 8. A lone selected element always grows the range.
    const bool select = !Real(after) || (m_pCtrl->GetItemState(after) & TLIS_SELECTED) == 0 ||
                        m_pCtrl->GetSelectedCount() == 1;
    for (HTLITEM e = start; Real(e) && e != target; e = down ? m_pCtrl->GetNextVisibleItem(e) : m_pCtrl->GetPrevVisibleItem(e))
      m_pCtrl->ModifyItemStateEx(e, select ? TLIS_SELECTED : 0, select ? 0 : TLIS_SELECTED, FALSE);
    // The target is selected in either case, so the current element remains part of the range.
    m_pCtrl->ModifyItemStateEx(target, TLIS_SELECTED, 0, FALSE);
  } else {
    SelectItem(target, true, false);
  }
  m_current = target;
  m_pCtrl->EnsureVisible(target, FALSE);
  InvalidateItem(nullptr);
}

void COV_OVTLCView::ScrollStepVertical(bool forward) {
  if (m_pCtrl == nullptr) return;
  const int flow = m_pCtrl->GetFlowDirection();
  // Acts only when items flow vertically; ScrollStepHorizontal handles directions 2 and 4. Both
  // scroll through EnsureVisible and leave the selection and m_current alone.
  if (flow != 1 && flow != 8) return;
  HTLITEM top = m_pCtrl->GetFirstVisibleItem();
  if (!Real(top)) return;
  if (!forward) {
    if (HTLITEM prev = m_pCtrl->GetPrevVisibleItem(top); Real(prev)) m_pCtrl->EnsureVisible(prev, FALSE);
    return;
  }
  const int page = m_rects[kList].bottom - m_rects[kList].top;
  RECT topRect{};
  m_pCtrl->GetItemRect(top, &topRect);
  for (HTLITEM e = top; Real(e); e = m_pCtrl->GetNextVisibleItem(e)) {
    RECT r{};
    m_pCtrl->GetItemRect(e, &r);
    // The first element that reaches beyond the page, measured from the top element, is brought
    // into view. With a page of 100 and rows of 30 the bottoms are 30, 60, 90 and 120, so the
    // fourth row is chosen. If everything fits, nothing scrolls.
    if (r.bottom - topRect.top > page) {
      m_pCtrl->EnsureVisible(e, FALSE);
      return;
    }
  }
}

void COV_OVTLCView::ScrollStepHorizontal(bool forward) {
  if (m_pCtrl == nullptr) return;
  const int flow = m_pCtrl->GetFlowDirection();
  // Same method as ScrollStepVertical, measured along the width, for the two horizontal flow
  // directions.
  if (flow != 2 && flow != 4) return;
  HTLITEM top = m_pCtrl->GetFirstVisibleItem();
  if (!Real(top)) return;
  if (!forward) {
    if (HTLITEM prev = m_pCtrl->GetPrevVisibleItem(top); Real(prev)) m_pCtrl->EnsureVisible(prev, FALSE);
    return;
  }
  const int page = m_rects[kList].right - m_rects[kList].left;
  RECT topRect{};
  m_pCtrl->GetItemRect(top, &topRect);
  for (HTLITEM e = top; Real(e); e = m_pCtrl->GetNextVisibleItem(e)) {
    RECT r{};
    m_pCtrl->GetItemRect(e, &r);
    if (r.right - topRect.left > page) {
      m_pCtrl->EnsureVisible(e, FALSE);
      return;
    }
  }
}

BOOL COV_OVTLCView::EditLabel(COV_OVTLCViewItem* item, int column) {
  if (m_pCtrl == nullptr || item == nullptr || !Real(item->m_hElement)) return FALSE;
  // A null element clears the selection before the edit box opens.
  SelectItem(nullptr, false, false);
  EnsureItemVisible(item);
  // Scrolling may have moved the item, so the pending paint is carried out before m_textRect is
  // read.
  if (GetControlHwnd()) ::UpdateWindow(GetControlHwnd());
  CString text = item->GetText();
  RECT edit = item->m_textRect;
  if (m_viewMode != 4) {
    // `column` is the number stored in the header item's lParam, not its position, since columns
    // can be moved. Numbers 0 and 1 edit the item's main text.
    if (column > 1 && m_pHeader != nullptr) {
      wchar_t buffer[260] = {};
      item->GetColumnText(column, buffer, 260);
      text = buffer;
      for (int i = 0; i < m_pHeader->GetItemCount(); ++i) {
        HDITEMW hd{};
        hd.mask = HDI_LPARAM;
        if (m_pHeader->GetItem(i, &hd) && static_cast<int>(hd.lParam) == column) {
          RECT hr{};
          m_pHeader->GetItemRect(i, &hr);
          // Header rectangles start at the header's left edge, so the list's left edge is added to
          // place the edit box.
          edit.left = hr.left + m_rects[kList].left;
          edit.right = hr.right + m_rects[kList].left;
          break;
        }
      }
    }
    HDC dc = ::GetDC(GetControlHwnd());
    HGDIOBJ old = m_pFont ? ::SelectObject(dc, m_pFont->GetSafeHandle()) : nullptr;
    SIZE extent{0, 0};
    ::GetTextExtentPoint32W(dc, text, text.GetLength(), &extent);
    if (old) ::SelectObject(dc, old);
    ::ReleaseDC(GetControlHwnd(), dc);
    // The box is as wide as the text plus 5. Empty text has no extent, so the column or text
    // rectangle keeps its own width and leaves room to type.
    if (extent.cx > 0) edit.right = edit.left + extent.cx + 5;
    edit.bottom = edit.top + 20;
  }
  m_lastEditColumn = column;
  return m_pCtrl->EditLabel(item->m_hElement, text, &edit) != nullptr;
}

// ---- columns and the stored layout ------------------------------------------------------------

void COV_OVTLCView::SetColumns(LPCWSTR data, LPCWSTR widths, LPCWSTR names) {
  // The lists run in parallel, one entry per column, and null counts as empty. Names must be
  // quoted, as in "Name","Size", because ApplyColumns starts reading after the first quote. The
  // stored column properties are kept.
  m_colData = data != nullptr ? data : L"";
  m_colWidths = widths != nullptr ? widths : L"";
  m_colNames = names != nullptr ? names : L"";
  ApplyColumns();
}

BOOL COV_OVTLCView::InsertColumn(int position, HDITEMW* item) {
  if (m_pHeader == nullptr || item == nullptr) return FALSE;
  const BOOL ok = m_pHeader->InsertItem(position, item) >= 0;
  // The header is read back before the strings are applied. In the opposite order ApplyColumns
  // would find one entry too few and delete the new column again.
  CaptureColumns();
  ApplyColumns();
  SetIndent(m_indent);
  return ok;
}

BOOL COV_OVTLCView::DeleteColumn(int position) {
  if (m_pHeader == nullptr) return FALSE;
  const BOOL ok = m_pHeader->DeleteItem(position);
  // While a column is left, this drops the deleted one from the stored strings too, so the next
  // ApplyColumns does not bring it back.
  CaptureColumns();
  SetIndent(m_indent);
  return ok;
}

BOOL COV_OVTLCView::SetHeaderItem(int position, HDITEMW* item) {
  if (m_pHeader == nullptr || item == nullptr) return FALSE;
  // The stored strings are not touched here; they catch up at the next CaptureColumns, for example
  // when the layout is saved.
  const BOOL ok = m_pHeader->SetItem(position, item);
  InvalidateItem(nullptr);
  return ok;
}
BOOL COV_OVTLCView::GetHeaderItem(int position, HDITEMW* item) {
  return m_pHeader != nullptr && item != nullptr ? m_pHeader->GetItem(position, item) : FALSE;
}
BOOL COV_OVTLCView::GetHeaderItemRect(int position, RECT* rect) {
  return m_pHeader != nullptr && rect != nullptr ? m_pHeader->GetItemRect(position, rect) : FALSE;
}
int COV_OVTLCView::GetHeaderItemCount() { return m_pHeader != nullptr ? m_pHeader->GetItemCount() : 0; }

void COV_OVTLCView::SetSortMark(int column, int direction, int reset) {
  // Without a header the request is kept, and ApplyColumns replays it once there are columns. Only
  // the last request survives.
  if (m_pHeader == nullptr) {
    m_pendingSortColumn = column;
    m_pendingSortDirection = direction;
    m_pendingSortReset = reset;
    return;
  }
  for (int i = 0; i < m_pHeader->GetItemCount(); ++i) {
    HDITEMW hd{};
    hd.mask = HDI_FORMAT;
    if (!m_pHeader->GetItem(i, &hd)) continue;
    // Both arrows are removed from every column before one is set, so at most the given column
    // keeps a mark. Here `column` is the header position. Direction 2 points up, 1 points down,
    // and any other value only clears.
    int fmt = hd.fmt & ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == column && direction == 2) fmt |= HDF_SORTUP;
    if (i == column && direction == 1) fmt |= HDF_SORTDOWN;
    if (fmt != hd.fmt) {
      hd.fmt = fmt;
      m_pHeader->SetItem(i, &hd);
    }
  }
  // The header draws its mark from the column's state (1 down, 2 up),
  // painted by the control it sits in.
  m_pHeader->SetColumnState(column, direction, reset);
  m_pHeader->InvalidateInParent();
}

namespace {

// The quoting rule of stored names: a quote in front and at the end unless
// already there. The ini readers strip one pair of enclosing quotes, so a
// stored list whose first title is empty ("","Name") reads as ","Name: its
// leading separator gets its quote back as well, else the first title would
// swallow the second.
CString QuoteNames(const CString& value) {
  CString out = value;
  // The text Name","Size gets both outer quotes back and becomes "Name","Size". A value that
  // begins with "," has an empty first title, so the quote it starts with belongs to the separator
  // and another one is put in front.
  if (out.IsEmpty() || out[0] != L'"' || out.Find(L"\",\"") == 0) out.Insert(0, L'"');
  // The length test covers a lone quote, which would otherwise serve as opening and closing quote
  // at once.
  if (out.GetLength() < 2 || out[out.GetLength() - 1] != L'"') out.AppendChar(L'"');
  return out;
}

// Turns a comma-separated list of string ids into the quoted form of the names list. If 101 is the
// string Name, the list 0,101 becomes " ","Name". Without any title the result is just two quotes,
// which the callers detect by a length of 2.
CString NamesFromResources(const CString& ids) {
  CString names = L"\"";
  bool first = true;
  int pos = 0;
  for (;;) {
    CString token = ids.Tokenize(L",", pos);
    if (pos < 0) break;
    const long id = wcstol(token, nullptr, 10);
    CString name;
    // Id 0 stands for a column with a blank title. A space is used because an empty name would be
    // skipped below.
    if (id == 0) {
      name = L" ";
    } else {
      wchar_t buffer[256] = {};
      ::LoadStringW(nullptr, static_cast<UINT>(id), buffer, 256);
      name = buffer;
    }
    if (name.IsEmpty()) continue;
    if (!first) names += L"\",\"";
    names += name;
    first = false;
  }
  names += L"\"";
  return names;
}

// Gives prefix_key, or the bare key for a null or empty prefix, so one section can hold several
// layouts.
CString Key(LPCWSTR prefix, LPCWSTR key) {
  CString k;
  if (prefix != nullptr && prefix[0] != 0) {
    k = prefix;
    k += L"_";
  }
  k += key;
  return k;
}

}  // namespace

bool COV_OVTLCView::LoadColumnLayout(COVIniFile* ini, LPCWSTR section, LPCWSTR prefix) {
  if (ini == nullptr || !ini->IsLoaded() || section == nullptr || section[0] == 0) return false;
  // Everything is cleared first, so a missing key leaves an empty value instead of one from the
  // previous layout. The checks above return before this and keep the old layout.
  m_colData.Empty();
  m_colWidths.Empty();
  m_colNames.Empty();
  m_colProps.Empty();
  auto read = [&](LPCWSTR key) { return CString(static_cast<const wchar_t*>(ini->GetString(section, Key(prefix, key), L""))); };
  CString v = read(L"ColData");
  if (!v.IsEmpty()) m_colData = v;
  v = read(L"ColWidths");
  if (!v.IsEmpty()) m_colWidths = v;
  bool result = false;
  v = read(L"ColNames");
  if (!v.IsEmpty()) {
    m_colNames = QuoteNames(v);
    result = true;
  } else {
    // String ids are consulted only when no literal names are stored.
    v = read(L"ColStringRes");
    if (!v.IsEmpty()) {
      m_colNames = NamesFromResources(v);
      result = m_colNames.GetLength() > 2;
    }
  }
  v = read(L"ColProps");
  if (!v.IsEmpty()) m_colProps = v;
  // Titles decide the result. Without them the header keeps its columns, although the stored
  // strings have been replaced.
  if (result) ApplyColumns();
  return result;
}

bool COV_OVTLCView::LoadColumnLayoutFromFile(LPCWSTR file, LPCWSTR section, LPCWSTR prefix) {
  if (file == nullptr || section == nullptr || section[0] == 0) return false;
  m_colData.Empty();
  m_colWidths.Empty();
  m_colNames.Empty();
  m_colProps.Empty();
  auto read = [&](LPCWSTR key) {
    // Values are cut to what fits this buffer, 1023 characters and the terminator.
    wchar_t buffer[1024];
    ::GetPrivateProfileStringW(section, Key(prefix, key), L"", buffer, 1024, file);
    return CString(buffer);
  };
  CString v = read(L"ColData");
  if (!v.IsEmpty()) m_colData = v;
  v = read(L"ColWidths");
  if (!v.IsEmpty()) m_colWidths = v;
  bool result = false;
  v = read(L"ColNames");
  if (!v.IsEmpty()) {
    m_colNames = QuoteNames(v);
    result = true;
  } else {
    v = read(L"ColStringRes");
    if (!v.IsEmpty()) {
      m_colNames = NamesFromResources(v);
      result = m_colNames.GetLength() > 2;
    }
  }
  v = read(L"ColProps");
  if (!v.IsEmpty()) m_colProps = v;
  // Applied even without titles, unlike LoadColumnLayout. If the section holds nothing, the column
  // lists are empty and every header column is removed.
  ApplyColumns();
  return result;
}

bool COV_OVTLCView::SaveColumnLayout(COVIniFile* ini, LPCWSTR section, LPCWSTR prefix) {
  if (ini == nullptr || !ini->IsLoaded() || section == nullptr || section[0] == 0) return false;
  // Picks up widths and order that the user changed in the header. If the capture fails, the
  // strings stored last are written.
  CaptureColumns();
  bool ok = ini->WriteString(section, Key(prefix, L"ColData"), m_colData);
  // The call stands before `&& ok`, so the remaining keys are still written after one has failed.
  ok = ini->WriteString(section, Key(prefix, L"ColWidths"), m_colWidths) && ok;
  ok = ini->WriteString(section, Key(prefix, L"ColNames"), m_colNames) && ok;
  ok = ini->WriteString(section, Key(prefix, L"ColProps"), m_colProps) && ok;
  return ok;
}

bool COV_OVTLCView::CaptureColumns() {
  // Each early return leaves the stored strings as they were; they are replaced together at the
  // end.
  if (m_pHeader == nullptr || m_pHeader->GetSafeHwnd() == nullptr) return false;
  const int count = m_pHeader->GetItemCount();
  if (count <= 0) return false;
  std::vector<int> order(static_cast<size_t>(count));
  if (!m_pHeader->GetOrderArray(order.data(), count)) return false;
  CString data, widths, names = L"\"", props;
  for (int pos = 0; pos < count; ++pos) {
    // Columns are read in display order, so the strings list them from left to right as the user
    // arranged them.
    const int index = order[static_cast<size_t>(pos)];
    wchar_t title[257] = {};
    HDITEMW hd{};
    hd.mask = HDI_WIDTH | HDI_TEXT | HDI_LPARAM;
    hd.pszText = title;
    hd.cchTextMax = 256;
    if (!m_pHeader->GetItem(index, &hd)) continue;
    CString entry;
    if (pos > 0) {
      data += L",";
      widths += L",";
      names += L"\",\"";
      props += L",";
    }
    entry.Format(L"%i", static_cast<int>(hd.lParam));
    data += entry;
    entry.Format(L"%i", hd.cxy);
    widths += entry;
    names += title;
    // Each entry holds movable, minimum and maximum width. Semicolons separate them because the
    // comma already separates columns.
    entry.Format(L"{%i;%i;%i}", m_pHeader->IsColumnMovable(index) ? 1 : 0, m_pHeader->GetColumnMinWidth(index),
                 m_pHeader->GetColumnMaxWidth(index));
    props += entry;
  }
  names += L"\"";
  m_colData = data;
  m_colWidths = widths;
  m_colNames = names;
  m_colProps = props;
  return true;
}

// Brings the header in line with the four strings: existing columns are updated, missing ones
// inserted and surplus ones deleted. Needs both the control and the header; without either it
// returns false and changes nothing.
bool COV_OVTLCView::ApplyColumns() {
  if (m_pCtrl == nullptr || m_pHeader == nullptr) return false;
  m_pCtrl->SetLookInfo(&m_look);
  // Names start at 1 to skip the opening quote.
  int pd = 0, pw = 0, pn = 1, pp = 0;
  int k = 0;
  const CString &data = m_colData, &widths = m_colWidths, &names = m_colNames, &props = m_colProps;
  // `take` moves a position past the length after the last entry, so the loop ends with the
  // shortest of data, widths and names. An empty data string gives no columns at all.
  while (pd < data.GetLength() && pw <= widths.GetLength() && pn <= names.GetLength()) {
    // Cuts the next entry and moves the position behind the separator. In "Name","Size", 13
    // characters long, the first call returns characters 1 to 4 and moves to 8. The second finds
    // no separator, drops the closing quote through endTrim, returns Size and sets the position to
    // 14.
    auto take = [](const CString& s, int& pos, LPCWSTR sep, int endTrim) {
      const int at = s.Find(sep, pos);
      CString entry;
      if (at < 0) {
        const int end = std::max(pos, s.GetLength() - endTrim);
        entry = s.Mid(pos, end - pos);
        pos = s.GetLength() + 1;
      } else {
        entry = s.Mid(pos, at - pos);
        pos = at + static_cast<int>(wcslen(sep));
      }
      return entry;
    };
    const int dataValue = static_cast<int>(wcstol(take(data, pd, L",", 0), nullptr, 10));
    const int width = static_cast<int>(wcstol(take(widths, pw, L",", 0), nullptr, 10));
    CString title = take(names, pn, L"\",\"", 1);
    // Properties may be missing or fewer than the columns; an empty entry selects the defaults
    // below.
    CString prop = pp <= props.GetLength() ? take(props, pp, L",", 0) : CString();

    wchar_t old[257] = {};
    HDITEMW hd{};
    hd.mask = HDI_WIDTH | HDI_TEXT | HDI_LPARAM;
    hd.pszText = old;
    hd.cchTextMax = 256;
    if (k < m_pHeader->GetItemCount() && m_pHeader->GetItem(k, &hd)) {
      HDITEMW set{};
      // Only fields that differ are put into the mask, so an unchanged column is not written
      // again.
      if (static_cast<int>(hd.lParam) != dataValue) set.mask |= HDI_LPARAM;
      if (hd.cxy != width) set.mask |= HDI_WIDTH;
      if (wcscmp(old, title) != 0) set.mask |= HDI_TEXT;
      if (set.mask != 0) {
        // Limits from the previous layout must not hold back the new width, so they are opened
        // first. The final ones are set further down.
        m_pHeader->SetColumnWidthLimits(k, 0, OVHDR_MAX_WIDTH);
        set.lParam = dataValue;
        set.cxy = width;
        set.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(title));
        m_pHeader->SetItem(k, &set);
      }
    } else {
      HDITEMW ins{};
      ins.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM | HDI_FORMAT;
      ins.fmt = HDF_STRING;
      ins.pszText = const_cast<LPWSTR>(static_cast<LPCWSTR>(title));
      ins.cxy = width;
      ins.lParam = dataValue;
      m_pHeader->InsertItem(k, &ins);
    }
    // Without stored properties the first two columns stay in place and the first also keeps a
    // fixed width.
    int movable = k >= 2 ? 1 : 0;
    int minimum = k == 0 ? width : 0;
    int maximum = k == 0 ? width : OVHDR_MAX_WIDTH;
    int a = 0, b = 0, c = 0;
    if (!prop.IsEmpty() && swscanf(prop, L"{%i;%i;%i}", &a, &b, &c) == 3) {
      movable = a;
      minimum = b;
      maximum = c;
      // The stored width wins over limits that exclude it: width 200 with {1;0;150} gets a maximum
      // of 200.
      if (maximum < width) maximum = width;
      if (minimum > width) minimum = width;
    }
    m_pHeader->SetColumnWidthLimits(k, minimum, maximum);
    m_pHeader->SetColumnMovable(k, movable);
    // `k` is now the number of columns described; header items beyond it are removed from the end.
    ++k;
  }
  while (m_pHeader->GetItemCount() > k) m_pHeader->DeleteItem(m_pHeader->GetItemCount() - 1);
  InvalidateItem(nullptr);
  if (m_pendingSortColumn >= 0) {
    const int column = m_pendingSortColumn;
    // Cleared first so that the kept request is replayed only once, now that the columns it refers
    // to exist.
    m_pendingSortColumn = -1;
    SetSortMark(column, m_pendingSortDirection, m_pendingSortReset);
  }
  return true;
}
