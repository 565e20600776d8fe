#include "navigation/tabs/WebLinkList.h"

#include <algorithm>

#include "appgui/OvDragDrop.h"
#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "online/WebStreamFileInfo.h"
#include "platform/win32/files/ExistingFile.h"
#include "platform/win32/files/FileSystem.h"

namespace {

bool SameAddress(const CString& a, const CString& b) {
  return sonvera::text::EqualsNoCase(static_cast<const wchar_t*>(a), static_cast<const wchar_t*>(b));
}

// The record of a file that is there.
CFileInfo* FileRecordOf(const CWebBrowserLink& link) {
  auto* record = new CFileInfo();
  record->SetPathText(link.GetDownloadLocation());
  if (!link.GetTitle().IsEmpty()) record->SetTitle(link.GetTitle());
  return record;
}

}  // namespace

CWebLinkListItem::CWebLinkListItem(const CWebBrowserLink& l) : link(l) { FillFileInfo(); }

CWebLinkListItem::~CWebLinkListItem() { SetFileInfo(nullptr); }

void CWebLinkListItem::SetFileInfo(CFileInfo* record) {
  if (record == m_pFileInfo) return;
  if (record != nullptr) record->AddRef();
  if (m_pFileInfo != nullptr) m_pFileInfo->Release();
  m_pFileInfo = record;
}

void CWebLinkListItem::FillFileInfo() {
  available = sonvera::win32::IsExistingFile(static_cast<const wchar_t*>(link.GetDownloadLocation()));
  if (dialog != nullptr) dialog->SetAvailable(available);
  // A new record's count starts at 0: the row's reference is its first.
  SetFileInfo(available ? FileRecordOf(link) : new CWebStreamFileInfo(link));
}

CString CWebLinkListItem::GetText() const {
  if (m_pFileInfo != nullptr && !m_pFileInfo->GetTitle().IsEmpty())
    return CString(static_cast<const wchar_t*>(m_pFileInfo->GetTitle()));
  return link.GetTitle().IsEmpty() ? link.GetURL() : link.GetTitle();
}

int CWebLinkList::AddItem(const CWebBrowserLink& link, IWebLinkItem* owner, CWnd* listWindow) {
  auto item = std::make_unique<CWebLinkListItem>(link);
  if (listWindow != nullptr && listWindow->GetSafeHwnd() != nullptr) {
    item->dialog = std::make_unique<CWebLinkListItemDlg>(owner, link);
    if (!item->dialog->Create(listWindow))
      item->dialog.reset();
    else
      item->dialog->SetAvailable(item->available);
  }
  m_items.push_back(std::move(item));
  return static_cast<int>(m_items.size()) - 1;
}

int CWebLinkList::FindFirst(const CWebBrowserLink& link) const {
  for (size_t i = 0; i < m_items.size(); ++i)
    if (SameAddress(m_items[i]->link.GetURL(), link.GetURL())) return static_cast<int>(i);
  return -1;
}

CWebLinkListItem* CWebLinkList::GetItem(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_items[static_cast<size_t>(index)].get();
}

std::vector<int> CWebLinkList::MarkDownloaded(const CWebBrowserLink& link) {
  std::vector<int> changed;
  if (!sonvera::win32::IsExistingFile(static_cast<const wchar_t*>(link.GetDownloadLocation()))) return changed;
  for (size_t i = 0; i < m_items.size(); ++i) {
    CWebLinkListItem& row = *m_items[i];
    if (!SameAddress(row.link.GetURL(), link.GetURL())) continue;
    row.link.SetDownloadLocation(link.GetDownloadLocation());
    row.FillFileInfo();
    changed.push_back(static_cast<int>(i));
  }
  return changed;
}

int CWebLinkList::SetProgress(const CWebBrowserLink& link, unsigned percent) {
  const int index = FindFirst(link);
  if (index < 0) return -1;
  CWebLinkListItem& row = *m_items[static_cast<size_t>(index)];
  const auto value = static_cast<uint16_t>(std::min(percent, 255u));
  if (value <= row.highestPercent) return -1;
  row.highestPercent = value;
  row.downloading = value < 100;
  if (value >= 100) row.available = true;
  if (row.dialog != nullptr) {
    if (value >= 100) row.dialog->SetAvailable(true);
    row.dialog->ShowProgress(value);
  }
  return index;
}

int CWebLinkList::Reset(const CWebBrowserLink& link) {
  const int index = FindFirst(link);
  if (index < 0) return -1;
  CWebLinkListItem& row = *m_items[static_cast<size_t>(index)];
  row.downloading = false;
  row.highestPercent = 0;
  if (row.dialog != nullptr) row.dialog->ResetAfterGivingUp();
  return index;
}

COvDataSource* CWebLinkList::MakeDragSource(const std::vector<int>& rows, COvDataSourceProvider* provider) const {
  auto* source = new COvDataSource(provider, typeid(CWebLinkList).name(), std::wstring());
  int count = 0;
  for (int index : rows) {
    const CWebLinkListItem* row = GetItem(index);
    if (row == nullptr) continue;
    CFileInfo* record = row->GetFileInfo();
    if (row->available && record != nullptr && dynamic_cast<CWebStreamFileInfo*>(record) == nullptr) {
      const std::wstring path = static_cast<const wchar_t*>(record->GetPath());
      source->AddFileElement(new CFileInfo(record), path, count++);
    } else {
      source->AddObjectElement(new CWebBrowserLink(row->link), static_cast<const wchar_t*>(row->GetText()), count++);
    }
  }
  if (count == 0) {
    source->ExternalRelease();
    return nullptr;
  }
  return source;
}
