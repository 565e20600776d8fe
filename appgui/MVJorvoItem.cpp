#include "appgui/MVJorvoItem.h"

#include "media/FileInfo.h"

CMVJorvoItem::CMVJorvoItem() = default;

CMVJorvoItem::~CMVJorvoItem() { SetFileInfo(nullptr); }

bool CMVJorvoItem::IsHiddenFile() { return false; }

LONG CMVJorvoItem::AddRef() { return ++m_nRefCount; }

LONG CMVJorvoItem::Release() {
  const LONG count = --m_nRefCount;
  if (count == 0) delete this;
  return count;
}

void CMVJorvoItem::SetFileInfo(CFileInfo* record) {
  if (record == m_pFileInfo) return;
  if (record != nullptr) record->AddRef();
  CFileInfo* previous = m_pFileInfo;
  m_pFileInfo = record;
  if (previous != nullptr) previous->Release();
}

void CMVJorvoItem::CopyFileRef(CMVJorvoItem* other) {
  CFileInfo* record = other != nullptr ? other->GetFileInfo() : nullptr;
  if (record != nullptr) {
    SetFileInfo(record);
    return;
  }
  auto* fresh = new CFileInfo();
  SetFileInfo(fresh);
}
