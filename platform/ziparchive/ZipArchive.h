#pragma once
// CZipArchive: the ZIP archive class of the ZipArchive library, as far as
// the program uses it (open or create an archive, count and extract entries,
// add files, encrypt with a password, close), over libzip. Paths are the
// program's Windows paths. Errors are thrown as CZipException* (MFC style:
// caught by pointer, freed with Delete()).
//
// Extraction never writes outside the destination folder: an entry whose
// stored name is absolute or climbs out with ".." is refused with
// CZipException::badZipFile instead of being written where it points.

#include <string>

#include "platform/mfc/Exceptions.h"
#include "platform/win32/base/Types.h"

class CZipException : public CException {
 public:
  enum ZipErrors {
    noError = 0,
    genericError = 1,
    badZipFile = 2,
    badCrc = 3,
    noCallback = 4,
    aborted = 5,
    abortedAction = 6,
    abortedSafely = 7,
    nonRemovable = 8,
    tooManyVolumes = 9,
    tooManyFiles = 10,
    tooLongData = 11,
    tooBigSize = 12,
    badPassword = 13,
    dirWithSize = 14,
    internalError = 15,
    notRemoved = 16,
    notRenamed = 17,
    platfNotSupp = 18,
    cdirNotFound = 19,
    noZip64 = 20,
    noAES = 21,
    outOfBounds = 22,
    mutexError = 23,
    streamEnd = 24,
    fileError = 25,
  };
  CZipException(int cause, const wchar_t* fileName, DWORD osError = 0);
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

  int m_iCause;
  std::wstring m_szFileName;
  DWORD m_lOsError;
};

class CZipArchive {
 public:
  enum OpenMode {
    zipOpenReadOnly = 1,  // read the entries
    zipCreate = 2,        // a new archive; an existing file of the name is replaced on Close
    zipOpen = 3,          // read and add
  };
  // Compression levels of AddNewFile.
  enum { levelDefault = -1, levelStore = 0, levelFastest = 1, levelBest = 9 };

  CZipArchive();
  virtual ~CZipArchive();
  CZipArchive(const CZipArchive&) = delete;
  CZipArchive& operator=(const CZipArchive&) = delete;

  // Throws CZipException* when the archive can't be opened or created.
  bool Open(const wchar_t* path, int mode = zipOpen);
  bool IsClosed() const { return m_archive == nullptr; }
  int GetCount() const;
  // The stored name of an entry (folders separated by '\'); empty when out of range.
  std::wstring GetEntryName(int index) const;
  // True when ExtractFile would refuse the entry's stored name (absolute,
  // a drive, or leaving the destination with ".."), or the index is out of
  // range.
  bool IsEntryNameUnsafe(int index) const;
  // True when the entry was stored as a symbolic link (Unix file type in
  // its external attributes); ExtractFile would write the link's target
  // text as a plain file.
  bool IsEntryLink(int index) const;

  // With a password, entries added later are encrypted (AES-256) and
  // encrypted entries are read with it. An empty text clears it. False when
  // the archive is closed.
  bool SetPassword(const wchar_t* password);
  // The part of every added file's path that is not stored ("C:\a\" makes
  // "C:\a\b\c.txt" the entry "b\c.txt").
  void SetRootPath(const wchar_t* rootPath);

  // Writes entry `index` into `folder` (with its stored folders when
  // fullPath, else only its name), or under `newName` when given. Returns
  // false for an index out of range; throws CZipException* for a damaged
  // entry, a wrong password or a file that can't be written.
  bool ExtractFile(int index, const wchar_t* folder, bool fullPath = true, const wchar_t* newName = nullptr,
                   DWORD bufferSize = 65536);

  // Adds a file; its entry name is the path without the root path (fullPath)
  // or its file name alone. Throws CZipException* when it can't be read.
  bool AddNewFile(const wchar_t* path, int level = levelDefault, bool fullPath = true);

  // Writes the archive (central directory) and closes it. With
  // afterException nothing more is written: the archive is abandoned and a
  // new one is not created. Throws CZipException* when writing fails.
  void Close(int afterException = 0, bool updateTimeStamp = false);
  void FinalizeArchive() {}  // libzip writes everything at Close

 private:
  void WriteEmptyArchive();

  void* m_archive = nullptr;  // zip_t*
  std::wstring m_path;
  std::wstring m_rootPath;
  std::string m_password;  // UTF-8
  int m_mode = 0;
};

namespace sonvera::ziparchive::testing {
// The soname the first archive loads in place of libzip's; to be called
// before anything in the process opens an archive.
void SetLibrary(const char* soname);
}  // namespace sonvera::ziparchive::testing
