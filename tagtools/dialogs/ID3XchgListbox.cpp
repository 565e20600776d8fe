/*
 * Builds the rows that compare a tag field before and after a replacement, and the list that shows
 * them. A row copies its record when made and reads the old value and the folder from that copy on
 * demand, while the new value is fixed at construction. Column text and sort key both come from
 * GetCellText.
 */
#include "tagtools/dialogs/ID3XchgListbox.h"

#include "media/FileInfo.h"
#include "platform/crt/Strings.h"
#include "platform/mfc/AfxWin.h"
#include "skin/treelist/TreeListCtrl.h"
#include "skin/treelist/TreeListView.h"
#include "tagtools/dialogs/TagListLook.h"
#include "tagtools/TagSearch.h"

namespace {

// Keeps the trailing backslash: "C:\Music\a.mp3" gives "C:\Music\", and a path without a backslash
// gives an empty text.
std::wstring FolderText(const CFileInfo& record) {
  const std::wstring path = static_cast<const wchar_t*>(record.GetPath().ToString());
  const size_t slash = path.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

}  // namespace

CID3XchgItem::CID3XchgItem(const CFileInfo& record, const std::wstring& newValue, int field)
    : CMVJorvoItem(new CFileInfo(record)), m_newValue(newValue), m_field(field) {
  SetText(GetXchgFieldText(record, field).c_str());
}

std::wstring CID3XchgItem::GetCellText(int kind) {
  CFileInfo* record = GetFileInfo();
  if (record == nullptr) return {};
  switch (kind) {
    case kBefore: return GetXchgFieldText(*record, m_field);
    case kAfter: return m_newValue;
    case kFolder: return FolderText(*record);
    default: return {};
  }
}

bool CID3XchgItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  // _TRUNCATE cuts a long text to size - 1 characters and still terminates it, instead of raising
  // the invalid parameter handler.
  wcsncpy_s(buffer, size_t(size), GetCellText(kind).c_str(), _TRUNCATE);
  return buffer[0] != 0;
}

UINT CID3XchgItem::GetColumnFormat(int kind) { return kind == kFolder ? 0x4000u : 0x8000u; }

bool CID3XchgItem::GetSortKey(int kind, wchar_t* buffer, int size) { return GetColumnText(kind, buffer, size); }

void CID3XchgListbox::SetupColumns() {
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return;
  // Kinds, widths and titles are parallel lists matched by position, so a new column needs an
  // entry in all three.
  view->SetColumns(L"-1,0,1,2", L"0,300,300,390", L"\"\",\"Vorher\",\"Nachher\",\"Pfad\"");
  view->SetViewStyle(2);
  ApplyTagListLook(*this, *view);
}

std::vector<CID3XchgItem*> CID3XchgListbox::GetXchgItems() {
  std::vector<CID3XchgItem*> items;
  for (COV_OVTLCViewItem* item = GetChildItem(nullptr); item != nullptr; item = GetNextSiblingItem(item))
    if (auto* row = dynamic_cast<CID3XchgItem*>(item)) items.push_back(row);
  return items;
}

int CID3XchgListbox::RemoveSelectedRows() {
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return 0;
  int removed = 0;
  // GetXchgItems returns its own vector, so deleting a row cannot break the walk as following
  // sibling links would.
  for (CID3XchgItem* row : GetXchgItems())
    if (view->IsItemSelected(row)) {
      DeleteItemAndObject(row);
      ++removed;
    }
  return removed;
}
