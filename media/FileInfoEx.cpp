/*
 * Extends a media record with a picture and a text map of tag fields, and answers field queries
 * through a cache of one entry. Queries by key pass through Find, and each change to the map
 * forgets the cached entry, since a stale value or a remembered miss would otherwise be returned.
 * Even the const queries write the cache.
 */
#include "media/FileInfoEx.h"

#include <cmath>
#include <cwchar>

CFileInfoEx::CFileInfoEx() { m_ExtraFields.InitHashTable(17); }

CFileInfoEx::CFileInfoEx(const CFileInfo& record) : CFileInfo(&record) {}

CFileInfoEx::CFileInfoEx(const CFileInfoEx& other) : CFileInfo(&other) {
  m_Picture.CopyFrom(other.m_Picture);
  SetExtraFieldsFrom(other);
}

CFileInfoEx::~CFileInfoEx() = default;

void CFileInfoEx::CopyFrom(const CFileInfoEx& other) {
  if (&other == this) return;
  CFileInfo::CopyFrom(&other);
  m_Picture.CopyFrom(other.m_Picture);
  SetExtraFieldsFrom(other);
}

CFileInfoEx* CFileInfoEx::CreateExtended(const CFileInfo* record) {
  if (!record) return nullptr;
  // Copying an extended record as a plain CFileInfo would lose its picture and fields, hence the
  // type test.
  if (const auto* extended = dynamic_cast<const CFileInfoEx*>(record)) return new CFileInfoEx(*extended);
  return new CFileInfoEx(*record);
}

void CFileInfoEx::SetPicture(const CEasyPicViewer* picture) {
  if (picture)
    m_Picture.CopyFrom(*picture);
  else
    m_Picture.Clear();
  m_Picture.SetChanged(true);
}

void CFileInfoEx::SetExtraField(const wchar_t* key, const wchar_t* text) {
  if (!key) return;
  // Null text stores an empty field, which HasExtraField still reports as present.
  m_ExtraFields.SetAt(key, text ? text : L"");
  ForgetCachedEntry();
}

void CFileInfoEx::RemoveExtraField(const wchar_t* key) {
  if (!key) return;
  m_ExtraFields.RemoveKey(key);
  ForgetCachedEntry();
}

bool CFileInfoEx::Find(const wchar_t* key) const {
  if (m_bCached && m_sCachedKey == key) return m_bCachedFound;
  CString value;
  m_bCachedFound = m_ExtraFields.Lookup(key, value) != FALSE;
  m_sCachedKey = key;
  m_sCachedValue = m_bCachedFound ? value : CString();
  m_bCached = true;
  return m_bCachedFound;
}

bool CFileInfoEx::HasExtraField(const wchar_t* key) const { return key && Find(key); }

const wchar_t* CFileInfoEx::GetExtraField(const wchar_t* key) const {
  if (!key) return (m_bCached && m_bCachedFound) ? static_cast<const wchar_t*>(m_sCachedValue) : nullptr;
  // The pointer leads into the cached value, so it holds only until another key is looked up; a
  // caller must copy text it wants to keep.
  return Find(key) ? static_cast<const wchar_t*>(m_sCachedValue) : nullptr;
}

void CFileInfoEx::CopyExtraFieldsTo(CMapStringToString& target) const {
  POSITION pos = m_ExtraFields.GetStartPosition();
  while (pos) {
    CString key, value;
    m_ExtraFields.GetNextAssoc(pos, key, value);
    target.SetAt(key, value);
  }
}

void CFileInfoEx::SetExtraFieldsFrom(const CFileInfoEx& other) {
  // Without this test RemoveAll would empty the source before it is copied.
  if (&other == this) return;
  m_ExtraFields.RemoveAll();
  other.CopyExtraFieldsTo(m_ExtraFields);
  ForgetCachedEntry();
}

void CFileInfoEx::OnTempoChanged() {
  if (!HasTempo()) {
    RemoveExtraField(L"TBPM");
    return;
  }
  float tempo = GetTempo();
  float whole = std::floor(tempo);
  // A tempo of 120.4 gives 120 and 120.5 gives 121; the result is already whole, so the format
  // below does not round again.
  float rounded = (tempo - whole > 0.44f) ? whole + 1 : whole;
  wchar_t text[32];
  std::swprintf(text, 32, L"%.0f", static_cast<double>(rounded));
  SetExtraField(L"TBPM", text);
}
