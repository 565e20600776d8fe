#include "platform/mfc/FileFind.h"

#include "platform/win32/base/Errors.h"

IMPLEMENT_DYNAMIC(CFileFind, CObject)

CFileFind::CFileFind()
    : m_pFoundInfo(nullptr), m_pNextInfo(nullptr), m_hContext(nullptr), m_chDirSeparator(L'\\') {}

CFileFind::~CFileFind() { Close(); }

void CFileFind::Close() {
  delete m_pFoundInfo;
  m_pFoundInfo = nullptr;
  delete m_pNextInfo;
  m_pNextInfo = nullptr;
  if (m_hContext && m_hContext != INVALID_HANDLE_VALUE) FindClose(m_hContext);
  m_hContext = nullptr;
  m_strRoot.Empty();
}

BOOL CFileFind::FindFile(LPCWSTR name, DWORD) {
  Close();
  if (!name) name = L"*.*";
  if (!*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  m_pNextInfo = new WIN32_FIND_DATAW();
  m_hContext = FindFirstFileW(name, m_pNextInfo);
  if (m_hContext == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    m_hContext = nullptr;
    Close();
    SetLastError(error);
    return FALSE;
  }
  // The root is the full path of the pattern up to its last separator.
  wchar_t full[MAX_PATH * 4];
  DWORD n = GetFullPathNameW(name, MAX_PATH * 4, full, nullptr);
  CString path = (n > 0 && n < MAX_PATH * 4) ? CString(full, static_cast<int>(n)) : CString(name);
  int cut = -1;
  for (int i = 0; i < path.GetLength(); ++i)
    if (path[i] == L'\\' || path[i] == L'/') cut = i;
  m_strRoot = cut >= 0 ? path.Left(cut + 1) : CString();
  return TRUE;
}

BOOL CFileFind::FindNextFile() {
  if (!m_hContext) return FALSE;
  if (!m_pFoundInfo) m_pFoundInfo = new WIN32_FIND_DATAW();
  WIN32_FIND_DATAW* swap = m_pFoundInfo;
  m_pFoundInfo = m_pNextInfo;
  m_pNextInfo = swap;
  return ::FindNextFileW(m_hContext, m_pNextInfo);
}

ULONGLONG CFileFind::GetLength() const {
  if (!m_pFoundInfo) return 0;
  return (static_cast<ULONGLONG>(m_pFoundInfo->nFileSizeHigh) << 32) | m_pFoundInfo->nFileSizeLow;
}

CString CFileFind::GetFileName() const { return m_pFoundInfo ? CString(m_pFoundInfo->cFileName) : CString(); }

CString CFileFind::GetFilePath() const {
  if (!m_pFoundInfo) return CString();
  CString path = m_strRoot;
  if (!path.IsEmpty() && path[path.GetLength() - 1] != L'\\' && path[path.GetLength() - 1] != L'/')
    path += m_chDirSeparator;
  return path + GetFileName();
}

CString CFileFind::GetFileTitle() const {
  CString name = GetFileName();
  int dot = name.ReverseFind(L'.');
  return dot > 0 ? name.Left(dot) : name;
}

CString CFileFind::GetFileURL() const {
  if (!m_pFoundInfo) return CString();
  return L"file://" + GetFilePath();
}

CString CFileFind::GetRoot() const { return m_strRoot; }

BOOL CFileFind::GetLastWriteTime(FILETIME* time) const {
  if (!m_pFoundInfo || !time) return FALSE;
  *time = m_pFoundInfo->ftLastWriteTime;
  return TRUE;
}
BOOL CFileFind::GetLastAccessTime(FILETIME* time) const {
  if (!m_pFoundInfo || !time) return FALSE;
  *time = m_pFoundInfo->ftLastAccessTime;
  return TRUE;
}
BOOL CFileFind::GetCreationTime(FILETIME* time) const {
  if (!m_pFoundInfo || !time) return FALSE;
  *time = m_pFoundInfo->ftCreationTime;
  return TRUE;
}

namespace {
BOOL ToCTime(const FILETIME& fileTime, CTime& time) {
  if (!CTime::IsValidFILETIME(fileTime)) return FALSE;
  time = CTime(fileTime);
  return TRUE;
}
}  // namespace

BOOL CFileFind::GetLastWriteTime(CTime& time) const {
  return m_pFoundInfo ? ToCTime(m_pFoundInfo->ftLastWriteTime, time) : FALSE;
}
BOOL CFileFind::GetLastAccessTime(CTime& time) const {
  return m_pFoundInfo ? ToCTime(m_pFoundInfo->ftLastAccessTime, time) : FALSE;
}
BOOL CFileFind::GetCreationTime(CTime& time) const {
  return m_pFoundInfo ? ToCTime(m_pFoundInfo->ftCreationTime, time) : FALSE;
}

BOOL CFileFind::MatchesMask(DWORD mask) const {
  return m_pFoundInfo && (m_pFoundInfo->dwFileAttributes & mask) ? TRUE : FALSE;
}

BOOL CFileFind::IsDots() const {
  if (!m_pFoundInfo || !IsDirectory()) return FALSE;
  const wchar_t* name = m_pFoundInfo->cFileName;
  return (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0))) ? TRUE : FALSE;
}
