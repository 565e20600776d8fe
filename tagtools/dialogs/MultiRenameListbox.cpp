/*
 * Holds the cell texts of the rename preview and lets the owner decide the row order. A header
 * click goes through SetSortColumn to the owner's callback, and the sort state and header mark
 * change only if that returns true. Row order and item index depend on each other: CompareItems
 * orders by index, while RenumberItems writes the list order back into the indexes. After rows are
 * moved, RenumberItems has to run, as CompareItems goes by the old indexes until then.
 */
#include "tagtools/dialogs/MultiRenameListbox.h"

#include "appgui/JorvoOVTLCView.h"
#include "media/FileInfo.h"
#include "platform/crt/Strings.h"

CMRenameListboxItem::CMRenameListboxItem(const CFileInfo& record, int index) : m_nIndex(index) {
  // A new record has no reference yet: the item's is its first.
  SetFileInfo(new CFileInfo(record));
}

CMRenameListboxItem::~CMRenameListboxItem() = default;

void CMRenameListboxItem::SetColumnText(int column, const OvOSAL::OvString& text) {
  if (column >= 0 && column < kColumns) m_texts[column] = text;
  if (column == 0) SetText(static_cast<const wchar_t*>(text));
}

const OvOSAL::OvString& CMRenameListboxItem::GetColumnTextOf(int column) const {
  // Static, so that the reference returned for a column out of range stays valid.
  static const OvOSAL::OvString none;
  return column >= 0 && column < kColumns ? m_texts[column] : none;
}

bool CMRenameListboxItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  buffer[0] = 0;
  // Kinds start at 1, texts at 0: kind 2 reads m_texts[1], while the hidden column's -1 gives -2
  // and is refused.
  const int column = kind - 1;
  if (column < 0 || column >= kColumns) return false;
  wcsncpy_s(buffer, size_t(size), static_cast<const wchar_t*>(m_texts[column]), _TRUNCATE);
  // An empty text also returns false, with the buffer already terminated.
  return buffer[0] != 0;
}

UINT CMRenameListboxItem::GetColumnFormat(int) { return DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX; }

void CMultiRenameListbox::SetupColumns() {
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return;
  view->SetColumns(L"-1,1,2,3,4,5,6,7,8,9,10", L"0,180,280,100,100,120,80,80,80,120,120",
                   L"\"\",\"Alter Name\",\"Neuer Name\",\"Titel\",\"K\u00fcnstler\",\"Album\",\"Track\",\"Genre\","
                   L"\"Jahr\",\"Datum\",\"Zeit\"");
  view->SetViewStyle(2);
  // The rows come in the records' order: no header shows a sort mark.
  SetSortColumnById(-2, 0, 0);
}

void CMultiRenameListbox::SetSortColumn(int kind, bool reverse) {
  (void)reverse;
  // The same column again sorts the other way round.
  const bool descending = kind == m_sortColumn && !m_sortDescending;
  // Clicking kind 3 twice asks for column 2 ascending, then descending; a third click is ascending
  // again.
  if (!m_sortRequest || !m_sortRequest(kind - 1, descending)) return;
  m_sortDescending = descending;
  m_sortColumn = kind;
  // The sorted column's mark: up, or down for the other way round.
  SetSortColumnById(kind, m_sortDescending ? 1 : 2, 0);
}

// The direction is ignored because the indexes already reflect it.
int CMultiRenameListbox::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int, bool) {
  auto* x = dynamic_cast<CMRenameListboxItem*>(a);
  auto* y = dynamic_cast<CMRenameListboxItem*>(b);
  if (x == nullptr || y == nullptr) return 0;
  return x->Index() < y->Index() ? -1 : x->Index() > y->Index() ? 1 : 0;
}

void CMultiRenameListbox::RenumberItems() {
  int index = 0;
  for (COV_OVTLCViewItem* item = GetChildItem(nullptr); item != nullptr; item = GetNextSiblingItem(item))
    if (auto* row = dynamic_cast<CMRenameListboxItem*>(item)) row->Index() = index++;
}

int CMultiRenameListbox::GetRowCount() {
  int count = 0;
  for (COV_OVTLCViewItem* item = GetChildItem(nullptr); item != nullptr; item = GetNextSiblingItem(item)) ++count;
  return count;
}

// A negative row or one past the end gives null.
CMRenameListboxItem* CMultiRenameListbox::GetItemAtRow(int row) {
  int index = 0;
  for (COV_OVTLCViewItem* item = GetChildItem(nullptr); item != nullptr; item = GetNextSiblingItem(item), ++index)
    if (index == row) return dynamic_cast<CMRenameListboxItem*>(item);
  return nullptr;
}
