/*
 * Walks the matches of one FindFirstFileW search. The constructor already loads the first match,
 * so callers test IsFound before the first FindNext and call FindNext at the end of the loop body.
 * One item is reused for every entry: a reference from GetCurrentItem changes with the next
 * successful FindNext.
 */
#include "foundation/OvFileFind.h"

#include "platform/win32/base/Errors.h"

namespace OvOSAL {

OvFileFind::OvFileFind(const OvPath& folder, const wchar_t* pattern)
    : m_bFound(false), m_dwLastError(0), m_hFind(nullptr), m_CurrentItem(OvPath()), m_FolderPath(folder) {
  OvPath search(folder);
  if (folder.IsDirectory()) search.SetFileName(OvString(pattern));
  m_hFind = FindFirstFileW(search, &m_CurrentItem.m_FindData);
  // Read at once, before another API call can replace the thread's error value.
  m_dwLastError = ::GetLastError();
  if (m_hFind == INVALID_HANDLE_VALUE) return;
  // Every listed entry is handed out: names Windows could not hold reach
  // us in the file layer's U+F000 form, which is a valid name as it is.
  MakeCurrent();
  m_bFound = true;
}

OvFileFind::~OvFileFind() {
  if (m_hFind && m_hFind != INVALID_HANDLE_VALUE) FindClose(m_hFind);
}

bool OvFileFind::FindNext() {
  if (!m_hFind || m_hFind == INVALID_HANDLE_VALUE) return false;
  BOOL next = FindNextFileW(m_hFind, &m_CurrentItem.m_FindData);
  m_dwLastError = ::GetLastError();
  if (!next) {
    m_bFound = false;
    return false;
  }
  MakeCurrent();
  m_bFound = true;
  return true;
}

void OvFileFind::MakeCurrent() {
  OvPath path(m_FolderPath);
  OvString name(m_CurrentItem.m_FindData.cFileName);
  if (m_CurrentItem.m_FindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    // The search pattern may still sit in the file name part: for "C:\Music\*.mp3" and a folder
    // Live, "*.mp3" is cleared first, then Live is appended as a directory.
    path.SetFileNameAndExt(OvString());
    path.AppendDir(name);
  } else {
    path.SetFileNameAndExt(name);
  }
  m_CurrentItem.m_Path = path;
  m_CurrentItem.m_bValid = true;
}

bool OvFileFind::IsFound() const { return m_bFound; }
DWORD OvFileFind::GetLastError() const { return m_dwLastError; }
OvFileSystemItem& OvFileFind::GetCurrentItem() { return m_CurrentItem; }

}  // namespace OvOSAL
