#include "media/HashFileInfo.h"

#include <cwchar>
#include <cwctype>

#include "media/FileInfo.h"
#include "platform/win32/files/Volumes.h"

bool CHashString::Equals(const CHashString& other) const {
  if (!m_pszKey || !other.m_pszKey) return !m_pszKey && !other.m_pszKey;
  return std::wcscmp(m_pszKey, other.m_pszKey) == 0;
}

CCIHashString::CCIHashString(const wchar_t* text) : CHashString(text, ComputeHash(text)) {}

DWORD CCIHashString::ComputeHash(const wchar_t* text) {
  DWORD hash = 0;
  if (!text) return 0;
  for (DWORD i = 0; text[i]; ++i)
    hash += static_cast<DWORD>(std::towupper(static_cast<wint_t>(text[i]))) << ((i & 3) * 8);
  return hash;
}

namespace {
bool EqualNoCase(const wchar_t* a, const wchar_t* b) {
  if (!a || !b) return !a && !b;
  for (; *a && *b; ++a, ++b)
    if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b))) return false;
  return *a == *b;
}
}  // namespace

bool CCIHashString::EqualsNoCase(const CCIHashString& other) const { return EqualNoCase(m_pszKey, other.m_pszKey); }

CHashFileInfo::CHashFileInfo(CFileInfo* record)
    : CCIHashString(record ? static_cast<const wchar_t*>(record->GetPath()) : nullptr), m_pRecord(record) {
  if (m_pRecord) {
    m_dwHash ^= m_pRecord->GetSerialNumber();
    m_pRecord->AddRef();
  }
}

CHashFileInfo::CHashFileInfo(const CHashFileInfo& other) : CCIHashString(other), m_pRecord(other.m_pRecord) {
  if (m_pRecord) m_pRecord->AddRef();
}

CHashFileInfo::~CHashFileInfo() {
  if (m_pRecord) m_pRecord->Release();
}

bool CHashFileInfo::IsSameFile(const CHashFileInfo& other) const {
  if (!m_pRecord || !other.m_pRecord) return !m_pRecord && !other.m_pRecord;
  if (!EqualNoCase(m_pRecord->GetPath(), other.m_pRecord->GetPath())) return false;
  // A file on a drive has its volume's serial number beside its path, a
  // network file its share; anything else is known by its path alone.
  switch (m_pRecord->GetDriveType()) {
    case DRIVE_REMOVABLE:
    case DRIVE_FIXED:
    case DRIVE_CDROM: break;
    case DRIVE_REMOTE: return EqualNoCase(m_pRecord->GetUncPath(), other.m_pRecord->GetUncPath());
    default: return true;
  }
  return m_pRecord->GetSerialNumber() == other.m_pRecord->GetSerialNumber();
}
