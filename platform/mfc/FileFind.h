#pragma once
// CFileFind: the framework's search of a folder over FindFirstFileW /
// FindNextFileW. As in MFC, FindFile only starts the search; each call of
// FindNextFile makes the next entry current and answers whether another
// one follows (FALSE for the last entry, which is still current):
//   BOOL more = finder.FindFile(L"C:\\dir\\*.mp3");
//   while (more) { more = finder.FindNextFile(); ... finder.GetFilePath() ... }
// The accessors answer empty values (0, "", FALSE) while no entry is current.

#include "platform/mfc/Object.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Time.h"
#include "platform/win32/files/FileSystem.h"

class CFileFind : public CObject {
  DECLARE_DYNAMIC(CFileFind)

 public:
  CFileFind();
  CFileFind(const CFileFind&) = delete;
  CFileFind& operator=(const CFileFind&) = delete;
  ~CFileFind() override;

  // Null searches "*.*" in the current folder. FALSE (GetLastError tells
  // why, ERROR_FILE_NOT_FOUND when nothing matches) when no entry matches.
  virtual BOOL FindFile(LPCWSTR name = nullptr, DWORD unused = 0);
  virtual BOOL FindNextFile();
  void Close();

  ULONGLONG GetLength() const;
  virtual CString GetFileName() const;
  // The root (the searched folder, full, with its trailing backslash) and name.
  virtual CString GetFilePath() const;
  // The name without its extension.
  virtual CString GetFileTitle() const;
  virtual CString GetFileURL() const;
  virtual CString GetRoot() const;

  virtual BOOL GetLastWriteTime(FILETIME* time) const;
  virtual BOOL GetLastAccessTime(FILETIME* time) const;
  virtual BOOL GetCreationTime(FILETIME* time) const;
  virtual BOOL GetLastWriteTime(CTime& time) const;
  virtual BOOL GetLastAccessTime(CTime& time) const;
  virtual BOOL GetCreationTime(CTime& time) const;

  // Whether the current entry has any of the FILE_ATTRIBUTE_ bits in mask.
  virtual BOOL MatchesMask(DWORD mask) const;
  // "." or ".." (folders only).
  virtual BOOL IsDots() const;
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsCompressed() const { return MatchesMask(FILE_ATTRIBUTE_COMPRESSED); }
  BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  BOOL IsTemporary() const { return MatchesMask(FILE_ATTRIBUTE_TEMPORARY); }
  BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }
  BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }

 protected:
  WIN32_FIND_DATAW* m_pFoundInfo;
  WIN32_FIND_DATAW* m_pNextInfo;
  HANDLE m_hContext;
  CString m_strRoot;
  WCHAR m_chDirSeparator;
};
