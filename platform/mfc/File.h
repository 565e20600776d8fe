#pragma once
// CFile, CFileStatus and CFileException: the framework's unbuffered file
// over the layer's file handles (CreateFileW, ReadFile, WriteFile,
// SetFilePointerEx, LockFile ...). Failures throw CFileException* (thrown by
// pointer, freed with Delete()) with the Win32 error in m_lOsError and the
// cause from CFileException::OsErrorToException, as MFC does; Open reports
// into a caller's CFileException instead and answers FALSE.

#include "platform/mfc/Exceptions.h"
#include "platform/mfc/String.h"
#include "platform/mfc/Time.h"
#include "platform/win32/base/Types.h"

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)

 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };

  explicit CFileException(int cause = none, LONG osError = -1, LPCWSTR fileName = nullptr);

  // The cause for a Win32 error (MFC's table; unknown codes are
  // genericException) and for a C runtime errno value.
  static int OsErrorToException(LONG osError);
  static int ErrnoToException(int errnoValue);
  // Throw a new CFileException* for the error; 0 throws nothing.
  static void ThrowOsError(LONG osError, LPCWSTR fileName = nullptr);
  static void ThrowErrno(int errnoValue, LPCWSTR fileName = nullptr);

  // The system's text for m_lOsError as FormatMessageW gives it (German, line
  // end removed); without an OS error, or for one the system has no text
  // for, the framework's text for m_cause with the file name. FALSE only
  // without a buffer.
  BOOL GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

// Throws a new CFileException*.
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCWSTR fileName = nullptr);

struct CFileStatus {
  CTime m_ctime;  // creation
  CTime m_mtime;  // last write
  CTime m_atime;  // last access
  ULONGLONG m_size = 0;
  BYTE m_attribute = 0;  // CFile::Attribute bits
  BYTE m_padding = 0;
  WCHAR m_szFullName[MAX_PATH] = {};
};

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)

 public:
  enum OpenFlags : UINT {
    modeRead = 0x00000,
    modeWrite = 0x00001,
    modeReadWrite = 0x00002,
    shareCompat = 0x00000,
    shareExclusive = 0x00010,
    shareDenyWrite = 0x00020,
    shareDenyRead = 0x00030,
    shareDenyNone = 0x00040,
    modeNoInherit = 0x00080,
    typeUnicode = 0x00400,  // CStdioFile only
    modeCreate = 0x01000,
    modeNoTruncate = 0x02000,
    typeText = 0x04000,    // CStdioFile only
    typeBinary = 0x08000,  // CStdioFile only
    osNoBuffer = 0x10000,
    osWriteThrough = 0x20000,
    osRandomAccess = 0x40000,
    osSequentialScan = 0x80000,
  };
  enum Attribute : BYTE {
    normal = 0x00,
    readOnly = 0x01,
    hidden = 0x02,
    system = 0x04,
    volume = 0x08,
    directory = 0x10,
    archive = 0x20
  };
  enum SeekPosition : UINT { begin = 0x0, current = 0x1, end = 0x2 };

  // The value of m_hFile while no file is open (INVALID_HANDLE_VALUE).
  static const HANDLE hFileNull;

  CFile();
  // Attaches an open handle; the object does not close it.
  explicit CFile(HANDLE file);
  // Opens or throws CFileException*.
  CFile(LPCWSTR fileName, UINT openFlags);
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  // Closes a file this object opened; errors are swallowed.
  ~CFile() override;

  operator HANDLE() const { return m_hFile; }

  // modeCreate makes or empties the file (with modeNoTruncate it keeps an
  // existing one); shareCompat is exclusive, as in MFC since Win32. The
  // path is made full (GetFilePath) before opening. On failure: FALSE, and
  // `error` (when given) holds the cause, the OS error and the name as given.
  virtual BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr);

  virtual UINT Read(void* buffer, UINT count);
  // A short write throws CFileException::diskFull.
  virtual void Write(const void* buffer, UINT count);
  // The new position; a negative position throws (badSeek).
  virtual ULONGLONG Seek(LONGLONG offset, UINT from);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG newLength);
  virtual void Flush();
  // Throws when closing fails; the object is closed either way.
  virtual void Close();
  // Closes and ignores every error.
  virtual void Abort();
  // A second CFile on a duplicated handle at the same position.
  virtual CFile* Duplicate() const;
  virtual void LockRange(ULONGLONG position, ULONGLONG count);
  virtual void UnlockRange(ULONGLONG position, ULONGLONG count);

  // "C:\dir\name.ext": GetFileName "name.ext", GetFileTitle "name",
  // GetFilePath the full path.
  virtual CString GetFileName() const;
  virtual CString GetFileTitle() const;
  virtual CString GetFilePath() const;
  virtual void SetFilePath(LPCWSTR newName);

  // Times, size, attributes and full name of the open file.
  BOOL GetStatus(CFileStatus& status) const;
  // The same for a file by name (FALSE when it does not exist).
  static BOOL GetStatus(LPCWSTR fileName, CFileStatus& status);
  // Sets the times that are not zero and the attributes of a file by name;
  // throws CFileException* on failure.
  static void SetStatus(LPCWSTR fileName, const CFileStatus& status);
  // Throw CFileException* with the Win32 error.
  static void Rename(LPCWSTR oldName, LPCWSTR newName);
  static void Remove(LPCWSTR fileName);

  HANDLE m_hFile;

 protected:
  BOOL m_bCloseOnDelete;
  CString m_strFileName;
};
