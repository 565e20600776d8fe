/*
 * Shows the hits of a station search as rows and reports the chosen one to the dialog. Each row
 * owns a copy of its station and makes its column texts from it on request. The columns are found
 * by the kind stored in their lParam, not by position, since the base has columns of its own.
 * ShowHits makes the first row current, which is the row GetFocusedHit then returns.
 */
#include "webradio/ui/WebRadioSearchListbox.h"

#include <algorithm>
#include <cwchar>

#include "platform/win32/base/Text.h"
#include "skin/treelist/TreeListView.h"
#include "webradio/ui/WebRadioSearchDialog.h"

namespace {

// Copies at most size - 1 characters and ends them with a null: "Radio" into a buffer of 4 gives
// "Rad". The result tells whether there is text, not whether it was cut.
bool CopyColumn(const std::wstring& text, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
  return !text.empty();
}

}  // namespace

CWebRadioSearchListboxItem::CWebRadioSearchListboxItem(const CRadioDef& station) : m_station(station) {
  SetText(m_station.name.c_str());
}

// Folders show their title alone. An unknown kind gives an empty text.
std::wstring CWebRadioSearchListboxItem::ColumnText(const CRadioDef& station, int kind) {
  const bool folder = station.kind == CRadioDef::eKindFolder;
  switch (kind) {
    case eColTitle:
      return station.name;
    case eColUrl:
      return folder ? std::wstring() : sonvera::win32::Utf8ToWide(station.address);
    case eColGenre:
      return std::wstring();  // the station records carry no genre
    case eColType:
      return folder ? std::wstring() : station.format;
    case eColRate: {
      if (folder) return std::wstring();
      // The same rule as in the search: 192000 and 192 both show as "192 kBit".
      const int rate = station.bitRate > 1000 ? station.bitRate / 1000 : station.bitRate;
      return std::to_wstring(rate) + L" kBit";
    }
    default:
      return std::wstring();
  }
}

bool CWebRadioSearchListboxItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  return CopyColumn(ColumnText(m_station, kind), buffer, size);
}

UINT CWebRadioSearchListboxItem::GetColumnFormat(int kind) {
  // Relies on the column kinds being consecutive; a new one has to lie between eColTitle and
  // eColRate.
  if (kind < eColTitle || kind > eColRate) return CMVJorvoItem::GetColumnFormat(kind);
  return kind == eColRate ? DT_RIGHT : DT_LEFT | DT_END_ELLIPSIS;
}

int CWebRadioSearchListbox::Create(CWnd* parent, int id, int left, int top, int right, int bottom) {
  const int result = CJorvoBaseListbox::Create(parent, id, left, top, right, bottom);
  // Zero means success; any other result goes back to the caller before columns are touched.
  if (result != 0) return result;
  SetViewMode(eModeDetails);
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return 0;
  struct Column {
    int kind;
    int width;
    const wchar_t* text;
  };
  static const Column kColumns[] = {{CWebRadioSearchListboxItem::eColTitle, 250, L"Sender"},
                                    {CWebRadioSearchListboxItem::eColUrl, 150, L"URL"},
                                    {CWebRadioSearchListboxItem::eColGenre, 150, L"Genre"},
                                    {CWebRadioSearchListboxItem::eColType, 100, L"Typ"},
                                    {CWebRadioSearchListboxItem::eColRate, 60, L"Transfer-Rate"}};
  for (const Column& c : kColumns) {
    // The header structure takes a writable pointer, hence the local copy; copying 63 of 64 zeroed
    // characters keeps the end mark.
    wchar_t text[64] = {};
    wcsncpy(text, c.text, 63);
    HDITEMW column{};
    column.mask = HDI_LPARAM | HDI_WIDTH | HDI_TEXT;
    column.cxy = c.width;
    column.pszText = text;
    column.cchTextMax = 64;
    // HideOtherColumns recognises the hit columns by this value.
    column.lParam = c.kind;
    // Inserting at the current count appends, so the columns keep the order of the table, behind
    // any the base has.
    view->InsertColumn(view->GetHeaderItemCount(), &column);
  }
  HideOtherColumns();
  return 0;
}

void CWebRadioSearchListbox::HideOtherColumns() {
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return;
  for (int at = 0; at < view->GetHeaderItemCount(); ++at) {
    HDITEMW column{};
    column.mask = HDI_LPARAM;
    if (!view->GetHeaderItem(at, &column)) continue;
    if (column.lParam >= CWebRadioSearchListboxItem::eColTitle && column.lParam <= CWebRadioSearchListboxItem::eColRate)
      continue;
    // The mask is narrowed to the width, so nothing else of the column is changed.
    column.mask = HDI_WIDTH;
    column.cxy = at == 0 ? 1 : 0;
    view->SetHeaderItem(at, &column);
  }
}

void CWebRadioSearchListbox::ShowHits(const std::vector<CRadioDef>& hits) {
  DeleteAllItems();
  CWebRadioSearchListboxItem* first = nullptr;
  for (const CRadioDef& hit : hits) {
    auto* item = new CWebRadioSearchListboxItem(hit);
    // A row that was not taken in is released here and skipped; the remaining hits still follow.
    if (!AddItem(item)) {
      item->Release();
      continue;
    }
    if (first == nullptr) first = item;
  }
  // With a current row, "Gehe zu" works right after the search without a click in the list.
  if (first != nullptr) SetCurrentItem(first);
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
}

// The casts turn a missing item, or one of another type, into null.
CWebRadioSearchListboxItem* CWebRadioSearchListbox::GetFocusedHit() {
  if (auto* current = dynamic_cast<CWebRadioSearchListboxItem*>(GetCurrentItem())) return current;
  return dynamic_cast<CWebRadioSearchListboxItem*>(GetFirstSelectedItem());
}

std::vector<std::wstring> CWebRadioSearchListbox::GetRowTitles() {
  std::vector<std::wstring> rows;
  for (COV_OVTLCViewItem* item = GetChildItem(nullptr); item != nullptr; item = GetNextSiblingItem(item))
    if (auto* row = dynamic_cast<CWebRadioSearchListboxItem*>(item)) rows.push_back(row->GetStation().name);
  return rows;
}

void CWebRadioSearchListbox::OnItemDblClick(COV_OVTLCViewItem* item, POINT) {
  if (item == nullptr || m_pDialog == nullptr) return;
  // GoToFocused reads the current row, so the clicked one has to become current first.
  SetCurrentItem(item);
  m_pDialog->GoToFocused();
}
