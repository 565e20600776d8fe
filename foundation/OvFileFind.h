#pragma once
// OvFileFind: the entries of one folder that match a pattern, each handed
// out as an OvFileSystemItem. The search starts in the constructor; the
// folder path's own file name serves as the pattern when it has one
// ("C:\Music\*.mp3"), else the given pattern is used below the folder.
// Every entry the file system lists is handed out, "." and ".." included
// where it lists them; names holding characters Windows forbids come
// through in the file layer's U+F000 form and are not skipped.

#include "foundation/OvFileSystemItem.h"
#include "foundation/OvPath.h"

namespace OvOSAL {

class OvFileFind {
 public:
  // `pattern` is a text or a string-resource id (1 to 0xFFFF).
  OvFileFind(const OvPath& folder, const wchar_t* pattern = L"*");
  virtual ~OvFileFind();
  OvFileFind(const OvFileFind&) = delete;
  OvFileFind& operator=(const OvFileFind&) = delete;

  // Moves to the next entry; false at the end (found is cleared).
  virtual bool FindNext();

  bool IsFound() const;
  // GetLastError right after the last FindFirstFileW/FindNextFileW:
  // ERROR_FILE_NOT_FOUND (no match), ERROR_PATH_NOT_FOUND (no such folder),
  // ERROR_ACCESS_DENIED, ERROR_LOGON_FAILURE, ERROR_NO_MORE_FILES.
  DWORD GetLastError() const;
  OvFileSystemItem& GetCurrentItem();

 private:
  void MakeCurrent();

  bool m_bFound;
  DWORD m_dwLastError;
  HANDLE m_hFind;
  OvFileSystemItem m_CurrentItem;
  OvPath m_FolderPath;
};

}  // namespace OvOSAL
