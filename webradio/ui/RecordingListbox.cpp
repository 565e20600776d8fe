#include "webradio/ui/RecordingListbox.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "skin/treelist/TreeListView.h"
#include "webradio/stations/StationText.h"

namespace {

bool CopyColumn(const std::wstring& text, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
  return !text.empty();
}

using webradio::Lower;

std::wstring KeyText(const CWebRadioMetaInfo& info) { return info.title.empty() ? std::wstring(L" ") : info.title; }

}  // namespace

CRecordingListboxItem::CRecordingListboxItem(CWebRadioMetaInfo* info, bool owns) : m_pInfo(info), m_bOwnsInfo(owns) {
  SetText(m_pInfo != nullptr ? KeyText(*m_pInfo).c_str() : L" ");
}

CRecordingListboxItem::~CRecordingListboxItem() {
  if (m_bOwnsInfo) delete m_pInfo;
}

bool CRecordingListboxItem::GetColumnText(int kind, wchar_t* buffer, int size) {
  if (m_pInfo == nullptr) return CopyColumn(std::wstring(), buffer, size);
  switch (kind) {
    case eColTitle: return CopyColumn(KeyText(*m_pInfo), buffer, size);
    case eColAuthor: return CopyColumn(m_pInfo->author, buffer, size);
    case eColAlbum: return CopyColumn(m_pInfo->album, buffer, size);
    default: return CopyColumn(std::wstring(), buffer, size);
  }
}

UINT CRecordingListboxItem::GetColumnFormat(int kind) {
  if (kind < eColTitle || kind > eColAlbum) return CMVJorvoItem::GetColumnFormat(kind);
  return DT_LEFT | DT_END_ELLIPSIS;
}

int CRecordingListbox::Create(CWnd* parent, int id, int left, int top, int right, int bottom) {
  const int result = CJorvoBaseListbox::Create(parent, id, left, top, right, bottom);
  if (result != 0) return result;
  SetViewMode(eModeDetails);
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return 0;
  struct Column {
    int kind;
    int width;
    const wchar_t* text;
  };
  static const Column kColumns[] = {{CRecordingListboxItem::eColTitle, 200, L"Titel"},
                                    {CRecordingListboxItem::eColAuthor, 200, L"K\u00fcnstler"},
                                    {CRecordingListboxItem::eColAlbum, 100, L"Album"}};
  for (const Column& c : kColumns) {
    wchar_t text[64] = {};
    wcsncpy(text, c.text, 63);
    HDITEMW column{};
    column.mask = HDI_LPARAM | HDI_WIDTH | HDI_TEXT;
    column.cxy = c.width;
    column.pszText = text;
    column.cchTextMax = 64;
    column.lParam = c.kind;
    view->InsertColumn(view->GetHeaderItemCount(), &column);
  }
  HideOtherColumns();
  return 0;
}

void CRecordingListbox::HideOtherColumns() {
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return;
  for (int at = 0; at < view->GetHeaderItemCount(); ++at) {
    HDITEMW column{};
    column.mask = HDI_LPARAM;
    if (!view->GetHeaderItem(at, &column)) continue;
    if (column.lParam >= CRecordingListboxItem::eColTitle && column.lParam <= CRecordingListboxItem::eColAlbum) continue;
    column.mask = HDI_WIDTH;
    column.cxy = at == 0 ? 1 : 0;
    view->SetHeaderItem(at, &column);
  }
}

std::vector<CRecordingListboxItem*> CRecordingListbox::Rows() {
  std::vector<CRecordingListboxItem*> rows;
  for (COV_OVTLCViewItem* c = GetChildItem(nullptr); c != nullptr; c = GetNextSiblingItem(c))
    if (auto* row = dynamic_cast<CRecordingListboxItem*>(c)) rows.push_back(row);
  return rows;
}

bool CRecordingListbox::Holds(const CWebRadioMetaInfo& info) {
  for (CRecordingListboxItem* row : Rows())
    if (row->GetInfo() != nullptr && row->GetInfo()->IsSameTitle(info)) return true;
  return false;
}

CRecordingListboxItem* CRecordingListbox::InsertSorted(std::unique_ptr<CWebRadioMetaInfo> info) {
  if (!info) return nullptr;
  const std::wstring key = Lower(info->title);
  int index = 0;
  for (CRecordingListboxItem* row : Rows()) {
    if (row->GetInfo() != nullptr && key < Lower(row->GetInfo()->title)) break;
    ++index;
  }
  auto* item = new CRecordingListboxItem(info.release(), true);
  if (!InsertItemAt(item, nullptr, index)) {
    item->Release();
    return nullptr;
  }
  return item;
}

int CRecordingListbox::DeleteSelectedRows() {
  std::vector<COV_OVTLCViewItem*> chosen;
  for (COV_OVTLCViewItem* c = GetFirstSelectedItem(); c != nullptr; c = GetNextSelectedItem(c)) chosen.push_back(c);
  int deleted = 0;
  for (COV_OVTLCViewItem* c : chosen)
    if (DeleteItem(c, false)) ++deleted;
  if (GetSafeHwnd() != nullptr) Invalidate(FALSE);
  return deleted;
}

std::vector<std::wstring> CRecordingListbox::GetRowTexts() {
  std::vector<std::wstring> texts;
  for (CRecordingListboxItem* row : Rows()) {
    const CWebRadioMetaInfo* info = row->GetInfo();
    if (info == nullptr) continue;
    texts.push_back(KeyText(*info) + L"\t" + info->author + L"\t" + info->album);
  }
  return texts;
}
