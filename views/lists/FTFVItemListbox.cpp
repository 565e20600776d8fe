/*
 * Presents a view core's items as rows of a tree list control, acting as that core's content view.
 * Items are detached from the control rather than deleted, and hiding one keeps its row in place.
 * A set m_hElement marks an item that has a row; the calls that remove, select or hide rows do
 * nothing without it.
 */
#include "views/lists/FTFVItemListbox.h"

#include "appgui/JorvoOVTLCView.h"
#include "foundation/TextCase.h"
#include "platform/crt/Strings.h"
#include "skin/treelist/TreeListBase.h"
#include "skin/treelist/TreeListDefs.h"

CFTFVItemListbox::CFTFVItemListbox() = default;

CFTFVItemListbox::~CFTFVItemListbox() { LeaveCore(); }

// Runs from both OnDestroy and the destructor, so it must bear a second call: m_pCore is null by
// then. The core is told to detach only while this list is still its content view, so a view that
// has since taken over stays attached.
void CFTFVItemListbox::LeaveCore() {
  // The core's items must not go with the control.
  if (m_pCore != nullptr && m_pCore->GetContentView() == static_cast<IFTFVContentView*>(this)) m_pCore->DetachContentView();
  m_pCore = nullptr;
  if (m_pView != nullptr) DetachAllItems();
}

void CFTFVItemListbox::OnDestroy() {
  LeaveCore();
  CFilesListboxPlayable::OnDestroy();
}

void CFTFVItemListbox::RemeasureRows() {
  if (m_pView == nullptr) return;
  if (COVTreeListBaseV1_19* control = m_pView->GetControl()) control->InvalidateItemHeight(nullptr);
}

void CFTFVItemListbox::EndUpdate(int code, CFTFVCore*) {
  if (code == 1 || code == 3) RemeasureRows();
  if (m_pView != nullptr) m_pView->InvalidateItem(nullptr);
}

void CFTFVItemListbox::InsertItem(CFTFVItem* item, CFTFVItem* parent, CFTFVItem* before) {
  if (item == nullptr) return;
  CFilesListboxPlayable::InsertItem(item, parent, before);
}

// The neighbour is looked up before the detach, while the item still has a position: the next
// visible row, else the previous one. The base class's current item is asked, since this class's
// GetCurrentItem would also accept a merely selected row.
void CFTFVItemListbox::RemoveItem(CFTFVItem* item, bool noReselect) {
  if (item == nullptr || m_pView == nullptr || item->m_hElement == nullptr) return;
  COV_OVTLCViewItem* neighbour = nullptr;
  if (!noReselect && CFilesListboxPlayable::GetCurrentItem() == item) {
    neighbour = GetNextVisibleItem(item);
    if (neighbour == nullptr) neighbour = GetPrevVisibleItem(item);
  }
  {
    std::lock_guard<std::recursive_mutex> hold(m_deckLock);
    DetachItem(item);
  }
  if (neighbour != nullptr) CFilesListboxPlayable::SelectItem(neighbour, true, true);
}

// Without `add` the old selection is cleared first, even when `select` is false: with three rows
// selected, (item, false, false) leaves none.
void CFTFVItemListbox::SelectItem(CFTFVItem* item, bool select, bool add) {
  if (item == nullptr || m_pView == nullptr || item->m_hElement == nullptr) return;
  if (!add) {
    CFilesListboxPlayable::SelectAll(false);
    CFilesListboxPlayable::SelectItem(item, select, false);
    if (select) SetCurrentItem(item);
    return;
  }
  CFilesListboxPlayable::SelectItem(item, select, true);
}

void CFTFVItemListbox::RemoveAllItems(int) {
  if (m_pView == nullptr) return;
  m_pHotItem = m_pHoverItem = nullptr;
  DetachAllItems();
}

// Callers check m_pView beforehand; it is used here untested.
bool CFTFVItemListbox::IsRowShown(COV_OVTLCViewItem* item) {
  if (item == nullptr || item->m_hElement == nullptr) return false;
  return (m_pView->GetItemState(item) & TLIS_VISIBLE) != 0;
}

void CFTFVItemListbox::ShowItem(CFTFVItem* item, bool shown) {
  if (item == nullptr || m_pView == nullptr || item->m_hElement == nullptr) return;
  if (IsRowShown(item) == shown) return;
  // A row is deselected before it is hidden, so commands on the selection don't reach rows the
  // user can't see. Showing it again doesn't reselect it.
  if (!shown && m_pView->IsItemSelected(item)) CFilesListboxPlayable::SelectItem(item, false, true);
  SetItemHidden(item, !shown, 0);
  m_pView->InvalidateItem(nullptr);
}

bool CFTFVItemListbox::IsItemShown(CFTFVItem* item) {
  if (m_pView == nullptr) return true;
  return IsRowShown(item);
}

void CFTFVItemListbox::EnsureVisible(CFTFVItem* item) {
  if (m_pView != nullptr && item != nullptr) m_pView->EnsureItemVisible(item);
}

// Null starts the walk at the first top-level row; an item without a row ends it.
CFTFVItem* CFTFVItemListbox::NextItem(CFTFVItem* item) {
  if (m_pView == nullptr) return nullptr;
  if (item != nullptr && item->m_hElement == nullptr) return nullptr;
  COV_OVTLCViewItem* next = item == nullptr ? GetChildItem(nullptr) : GetNextSiblingItem(item);
  return dynamic_cast<CFTFVItem*>(next);
}

void CFTFVItemListbox::MarkItem(CFTFVItem* item) {
  if (CJorvoOVTLCView* view = GetJorvoView()) view->SetMarkedItem(item);
}

CFTFVItem* CFTFVItemListbox::GetCurrentItem() {
  COV_OVTLCViewItem* current = CFilesListboxPlayable::GetCurrentItem();
  if (current == nullptr) current = GetFirstSelectedItem();
  return dynamic_cast<CFTFVItem*>(current);
}

// Ignores case and the column: "abba" against "Beck" is negative ascending, positive descending.
int CFTFVItemListbox::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int, bool descending) {
  if (a == nullptr || b == nullptr) return 0;
  const CString left = a->GetText(), right = b->GetText();
  const int result = sonvera::text::CompareNoCase(static_cast<const wchar_t*>(left), static_cast<const wchar_t*>(right));
  return descending ? -result : result;
}
