/*
 * Wraps a Win32 file handle in an object and turns failed system calls into CFileException
 * objects. Open translates the framework's flags into CreateFileW arguments and stores the handle,
 * which the read, write, seek and lock methods then hand to the matching system call. On failure
 * the error code goes through ThrowOsError and OsErrorToException to AfxThrowFileException,
 * together with the file name. The handle, the close-on-delete flag and the name belong together:
 * Open sets them, Close and Abort reset them. The static functions at the end work on a file name
 * and need no CFile object.
 */
#include "platform/mfc/File.h"

#include <cerrno>
#include <cwchar>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/system/Time.h"

namespace {

BOOL CopyMessage(const CString& text, LPWSTR error, UINT maxError) {
  if (!error || maxError == 0) return FALSE;
  // Copies at most maxError - 1 characters, because wcsncpy leaves a truncated text unterminated
  // and the next line needs the last element for the zero. The check above also keeps maxError - 1
  // from wrapping around at 0.
  std::wcsncpy(error, text.GetString(), maxError - 1);
  error[maxError - 1] = 0;
  return TRUE;
}

// The framework's own texts, used when the system has none for the error.
const wchar_t* const kCauseTexts[] = {
    L"Es ist kein Fehler aufgetreten.",
    L"Beim Zugriff auf %1 ist ein unbekannter Fehler aufgetreten.",
    L"%1 wurde nicht gefunden.",
    L"%1 enthält einen ungültigen Pfad.",
    L"%1 konnte nicht geöffnet werden, da zu viele Dateien geöffnet sind.",
    L"Der Zugriff auf %1 wurde verweigert.",
    L"%1 ist ein ungültiges Datei-Handle zugeordnet.",
    L"%1 konnte nicht entfernt werden, da es das aktuelle Verzeichnis ist.",
    L"%1 konnte nicht erstellt werden, da das Verzeichnis voll ist.",
    L"Positionieren in %1 ist fehlgeschlagen.",
    L"Beim Zugriff auf %1 wurde ein Hardware-E/A-Fehler gemeldet.",
    L"Beim Zugriff auf %1 ist eine Freigabeverletzung aufgetreten.",
    L"Beim Zugriff auf %1 ist eine Sperrverletzung aufgetreten.",
    L"Beim Zugriff auf %1 ist der Datenträger voll.",
    L"Es wurde versucht, über das Ende von %1 hinaus zuzugreifen.",
};

CString SystemMessage(LONG osError) {
  // Both 0 (no error) and the default -1 (no OS error known) give an empty string, which makes
  // GetErrorMessage fall back to the framework's own text.
  if (osError <= 0) return CString();
  wchar_t buffer[1024];
  // IGNORE_INSERTS is needed because no arguments are passed: placeholders such as %1 in a system
  // text stay as they are instead of being expanded.
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           static_cast<DWORD>(osError), 0, buffer, 1024, nullptr);
  if (n == 0) return CString();
  CString text(buffer, static_cast<int>(n));
  // System messages end in a line break, which would show up in a message box or a log line.
  text.TrimRight(L"\r\n");
  return text;
}

// A time CTime cannot hold (before 1970 in local time, say) reads as 0
// rather than failing the whole status query.
CTime TimeOrZero(const FILETIME& time) {
  // An all-zero FILETIME counts as a time that is not set and never reaches the conversion.
  if (time.dwLowDateTime == 0 && time.dwHighDateTime == 0) return CTime();
  if (!CTime::IsValidFILETIME(time)) return CTime();
  // The range check does not replace the handler: a CException thrown by the conversion is
  // released here, and the caller gets the zero time for this one field.
  try {
    return CTime(time);
  } catch (CException* e) {
    e->Delete();
    return CTime();
  }
}

// "name.ext" of a path: after the last separator (or drive colon).
CString NamePart(const CString& path) {
  // Starting at -1 makes a path without separators come back whole, since Mid then begins at 0.
  // For "C:\dir\name.ext" the last hit is index 6 and Mid(7) gives "name.ext"; a path that ends in
  // a separator gives an empty name.
  int cut = -1;
  for (int i = 0; i < path.GetLength(); ++i) {
    wchar_t ch = path.GetString()[i];
    if (ch == L'\\' || ch == L'/' || ch == L':') cut = i;
  }
  return path.Mid(cut + 1);
}

CString FullPath(LPCWSTR fileName) {
  wchar_t buffer[MAX_PATH * 4];
  DWORD n = GetFullPathNameW(fileName, MAX_PATH * 4, buffer, nullptr);
  // GetFullPathNameW returns 0 on failure and the required size when the buffer is too small. In
  // both cases the name is kept as given, so this function reports no error of its own.
  if (n == 0 || n >= MAX_PATH * 4) return CString(fileName);
  return CString(buffer, static_cast<int>(n));
}

}  // namespace

// ---- CFileException -----------------------------------------------------------

IMPLEMENT_DYNAMIC(CFileException, CException)

CFileException::CFileException(int cause, LONG osError, LPCWSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

// Several system errors share one cause, so the mapping cannot be reversed; code that needs the
// exact reason has to read m_lOsError. The cast to DWORD matches the unsigned error constants, and
// -1 becomes 0xFFFFFFFF and ends in the default branch.
int CFileException::OsErrorToException(LONG osError) {
  // MFC's table; codes this layer has no name for are given as numbers.
  switch (static_cast<DWORD>(osError)) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return accessDenied;
    // An invalid handle counts as fileNotFound here, whereas Duplicate names invalidFile itself
    // for an object without a file.
    case ERROR_INVALID_HANDLE: return fileNotFound;
    case ERROR_BAD_FORMAT: return invalidFile;
    case ERROR_INVALID_ACCESS: return accessDenied;
    case ERROR_INVALID_DRIVE: return badPath;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_NOT_SAME_DEVICE: return badPath;
    case ERROR_NO_MORE_FILES: return fileNotFound;
    case ERROR_WRITE_PROTECT: return accessDenied;
    case 20: return hardIO;  // ERROR_BAD_UNIT
    case ERROR_NOT_READY: return hardIO;
    case 22: return hardIO;  // ERROR_BAD_COMMAND
    case ERROR_CRC: return hardIO;
    case ERROR_BAD_LENGTH: return badSeek;
    case ERROR_SEEK: return badSeek;
    case 26: return invalidFile;  // ERROR_NOT_DOS_DISK
    case 27: return badSeek;      // ERROR_SECTOR_NOT_FOUND
    case ERROR_WRITE_FAULT: return accessDenied;
    case ERROR_READ_FAULT: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case 34: return badSeek;           // ERROR_WRONG_DISK
    case 36: return tooManyOpenFiles;  // ERROR_SHARING_BUFFER_EXCEEDED
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case 52: return badPath;  // ERROR_DUP_NAME
    case ERROR_BAD_NETPATH: return badPath;
    case ERROR_NETWORK_BUSY: return accessDenied;
    case ERROR_DEV_NOT_EXIST: return badPath;
    case 57: return hardIO;             // ERROR_ADAP_HDW_ERR
    case 58: return accessDenied;       // ERROR_BAD_NET_RESP
    case 59: return hardIO;             // ERROR_UNEXP_NET_ERR
    case 60: return invalidFile;        // ERROR_BAD_REM_ADAP
    case 62: return directoryFull;      // ERROR_NO_SPOOL_SPACE
    case 64: return accessDenied;       // ERROR_NETNAME_DELETED
    case 65: return accessDenied;       // ERROR_NETWORK_ACCESS_DENIED
    case ERROR_BAD_NET_NAME: return badPath;
    case 68: return tooManyOpenFiles;   // ERROR_TOO_MANY_NAMES
    case 69: return tooManyOpenFiles;   // ERROR_TOO_MANY_SESS
    case 70: return badPath;            // ERROR_SHARING_PAUSED
    case 71: return accessDenied;       // ERROR_REQ_NOT_ACCEP
    case ERROR_FILE_EXISTS: return accessDenied;
    case ERROR_CANNOT_MAKE: return accessDenied;
    case ERROR_ALREADY_ASSIGNED: return badPath;
    case ERROR_INVALID_PASSWORD: return accessDenied;
    case 88: return hardIO;  // ERROR_NET_WRITE_FAULT
    case 107: return fileNotFound;  // ERROR_DISK_CHANGE
    case 108: return lockViolation;  // ERROR_DRIVE_LOCKED
    case ERROR_BUFFER_OVERFLOW: return badPath;
    case ERROR_DISK_FULL: return diskFull;
    case 113: return tooManyOpenFiles;  // ERROR_NO_MORE_SEARCH_HANDLES
    case 114: return invalidFile;       // ERROR_INVALID_TARGET_HANDLE
    case 117: return hardIO;            // ERROR_INVALID_CATEGORY
    case ERROR_INVALID_NAME: return badPath;
    case ERROR_INVALID_LEVEL: return badPath;
    case 125: return badPath;  // ERROR_NO_VOLUME_LABEL
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_SEEK_ON_DEVICE: return badSeek;
    case 144: return badPath;  // ERROR_DIR_NOT_ROOT
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case 154: return badPath;  // ERROR_LABEL_TOO_LONG
    case ERROR_BAD_PATHNAME: return badPath;
    case 167: return lockViolation;  // ERROR_LOCK_FAILED
    case ERROR_BUSY: return accessDenied;
    case 182: return invalidFile;  // ERROR_INVALID_ORDINAL
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case 191: return invalidFile;  // ERROR_INVALID_EXE_SIGNATURE
    case ERROR_BAD_EXE_FORMAT: return invalidFile;
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case 208: return badPath;  // ERROR_META_EXPANSION_TOO_LONG
    case ERROR_DIRECTORY: return badPath;
    case ERROR_OPERATION_ABORTED: return hardIO;
    case ERROR_IO_INCOMPLETE: return hardIO;
    case ERROR_IO_PENDING: return hardIO;
    case 999: return accessDenied;  // ERROR_SWAPERROR
    default: return genericException;
  }
}

// There is no case for 0, which would come out as genericException; ThrowErrno filters it out
// beforehand.
int CFileException::ErrnoToException(int errnoValue) {
  switch (errnoValue) {
    case EPERM:
    case EACCES: return accessDenied;
    case EBADF: return invalidFile;
    case EDEADLK: return sharingViolation;
    case EMFILE: return tooManyOpenFiles;
    case ENOENT:
    case ENFILE: return fileNotFound;
    case ENOSPC: return diskFull;
    case EINVAL:
    case EIO: return hardIO;
    default: return genericException;
  }
}

void CFileException::ThrowOsError(LONG osError, LPCWSTR fileName) {
  // With 0 this returns normally, so it is not marked noreturn and a caller continues after it
  // when GetLastError had nothing to report.
  if (osError != 0) AfxThrowFileException(OsErrorToException(osError), osError, fileName);
}

void CFileException::ThrowErrno(int errnoValue, LPCWSTR fileName) {
  // The errno value itself is stored in m_lOsError, next to the cause derived from it.
  if (errnoValue != 0) AfxThrowFileException(ErrnoToException(errnoValue), static_cast<LONG>(errnoValue), fileName);
}

BOOL CFileException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  CString text = SystemMessage(m_lOsError);
  if (text.IsEmpty()) {
    // m_cause is public and can hold any int, so it is checked before it serves as an index. The
    // texts stand in the order of the enum, from none (0) to endOfFile (14); a new cause needs its
    // text at the same position and, if it goes last, a new upper bound here.
    int cause = (m_cause >= none && m_cause <= endOfFile) ? m_cause : genericException;
    text = kCauseTexts[cause];
    // A name is always inserted, so the user never sees a bare %1 even if the exception was
    // created without a file name.
    text.Replace(L"%1", m_strFileName.IsEmpty() ? L"einer unbenannten Datei" : m_strFileName.GetString());
  }
  return CopyMessage(text, error, maxError);
}

void AfxThrowFileException(int cause, LONG osError, LPCWSTR fileName) {
  // Allocated on the heap with auto-delete on, so the handler that ends the exception has to call
  // Delete().
  throw new CFileException(cause, osError, fileName);
}

// ---- CFile ------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// With the flag off the destructor leaves the handle open, but an explicit Close or Abort still
// closes it.
CFile::CFile(HANDLE file) : m_hFile(file), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCWSTR fileName, UINT openFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {
  // The local object only collects the details. What is thrown is a new heap object, because a
  // handler releases the exception with Delete() and this one is gone once the stack unwinds. Open
  // runs as CFile::Open here, even when a derived class overrides it.
  CFileException error;
  if (!Open(fileName, openFlags, &error))
    AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
}

CFile::~CFile() {
  if (m_hFile != hFileNull && m_bCloseOnDelete) {
    // An exception leaving a destructor ends the program, so a failed close is dropped here. Code
    // that must know whether closing worked has to call Close itself.
    try {
      Close();
    } catch (CException* e) {
      e->Delete();
    }
  }
}

BOOL CFile::Open(LPCWSTR fileName, UINT openFlags, CFileException* error) {
  // Each failure path of Open goes through here. The OS error is passed as an argument, so
  // GetLastError is read before anything in the body can change it. The name is stored as the
  // caller gave it, not as the full path.
  auto fail = [&](DWORD osError) {
    if (error) {
      error->m_lOsError = static_cast<LONG>(osError);
      error->m_cause = CFileException::OsErrorToException(error->m_lOsError);
      error->m_strFileName = fileName;
    }
    return FALSE;
  };
  if (!fileName || !*fileName) return fail(ERROR_INVALID_NAME);
  openFlags &= ~static_cast<UINT>(typeBinary);
  m_bCloseOnDelete = FALSE;
  m_hFile = hFileNull;
  // Made absolute now, so that GetFilePath and the attribute query in GetStatus still mean the
  // same file after the current directory changes.
  m_strFileName = FullPath(fileName);

  DWORD access = 0;
  // The access mode is a number in the two lowest bits, not a set of flags: modeWrite |
  // modeReadWrite gives 3 and is rejected. ERROR_INVALID_PARAMETER has no entry in the cause
  // table, so the caller sees genericException.
  switch (openFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: return fail(ERROR_INVALID_PARAMETER);
  }
  DWORD share = 0;
  // The share mode is likewise one value in bits 4 to 6. 0x00 to 0x40 are defined; 0x50, 0x60 and
  // 0x70 fail. The framework's modes say what is denied and the Win32 flags what is allowed, hence
  // shareDenyWrite becomes FILE_SHARE_READ.
  switch (openFlags & 0x70) {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: return fail(ERROR_INVALID_PARAMETER);
  }
  SECURITY_ATTRIBUTES sa = {};
  sa.nLength = sizeof(sa);
  // Handles are inheritable by child processes unless modeNoInherit is given.
  sa.bInheritHandle = (openFlags & modeNoInherit) ? FALSE : TRUE;
  DWORD disposition = OPEN_EXISTING;
  // modeNoTruncate has an effect only together with modeCreate: it selects OPEN_ALWAYS, which
  // keeps existing content, instead of CREATE_ALWAYS, which empties the file. Without modeCreate
  // the file must already exist.
  if (openFlags & modeCreate) disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
  DWORD flags = FILE_ATTRIBUTE_NORMAL;
  if (openFlags & osNoBuffer) flags |= FILE_FLAG_NO_BUFFERING;
  if (openFlags & osWriteThrough) flags |= FILE_FLAG_WRITE_THROUGH;
  if (openFlags & osRandomAccess) flags |= FILE_FLAG_RANDOM_ACCESS;
  if (openFlags & osSequentialScan) flags |= FILE_FLAG_SEQUENTIAL_SCAN;

  HANDLE file = CreateFileW(fileName, access, share, &sa, disposition, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) return fail(GetLastError());
  m_hFile = file;
  // Set only after the handle is valid; from here on the destructor closes the file.
  m_bCloseOnDelete = TRUE;
  return TRUE;
}

UINT CFile::Read(void* buffer, UINT count) {
  if (count == 0) return 0;
  if (!buffer) AfxThrowInvalidArgException();
  DWORD read = 0;
  if (!ReadFile(m_hFile, buffer, count, &read, nullptr))
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  // Reaching the end of the file is not an error: the result is then smaller than count, and 0 at
  // the very end. Callers that need a fixed amount have to compare.
  return read;
}

void CFile::Write(const void* buffer, UINT count) {
  if (count == 0) return;
  if (!buffer) AfxThrowInvalidArgException();
  DWORD written = 0;
  if (!WriteFile(m_hFile, buffer, count, &written, nullptr))
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  // The call succeeded but wrote less than asked. There is no OS error to report, so -1 is passed,
  // and GetErrorMessage then uses the framework's text for diskFull with the file name.
  if (written != count) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from) {
  // begin, current and end have the same values as FILE_BEGIN, FILE_CURRENT and FILE_END, so a
  // checked value can go straight to the system call.
  if (from > end) AfxThrowInvalidArgException();
  LARGE_INTEGER distance;
  distance.QuadPart = offset;
  LARGE_INTEGER result;
  result.QuadPart = 0;
  if (!SetFilePointerEx(m_hFile, distance, &result, from))
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  return static_cast<ULONGLONG>(result.QuadPart);
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  LARGE_INTEGER result;
  result.QuadPart = 0;
  // Moving by 0 from the current position changes nothing and returns where the pointer stands.
  if (!SetFilePointerEx(m_hFile, zero, &result, FILE_CURRENT))
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  return static_cast<ULONGLONG>(result.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  size.QuadPart = 0;
  if (!GetFileSizeEx(m_hFile, &size)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::SetLength(ULONGLONG newLength) {
  // SetEndOfFile cuts or extends the file at the current pointer, so the seek has to come first.
  // Afterwards the position is newLength, not the one from before the call.
  Seek(static_cast<LONGLONG>(newLength), begin);
  if (!SetEndOfFile(m_hFile)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Flush() {
  // Without an open file there is nothing to flush, and the call returns quietly instead of
  // throwing.
  if (m_hFile == hFileNull) return;
  if (!FlushFileBuffers(m_hFile)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::Close() {
  bool failed = false;
  DWORD osError = 0;
  if (m_hFile != hFileNull) {
    failed = !CloseHandle(m_hFile);
    // Read at once, because later calls may overwrite the thread's last error.
    if (failed) osError = GetLastError();
  }
  // The object is reset before anything is thrown, so a handler finds it closed and a second Close
  // does nothing. The name is copied first because the exception still needs it after the member
  // has been emptied.
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  CString name = m_strFileName;
  m_strFileName.Empty();
  if (failed) CFileException::ThrowOsError(static_cast<LONG>(osError), name);
}

void CFile::Abort() {
  // Differs from Close in that the result of CloseHandle is ignored, which makes it suitable for
  // cleanup while another error is being handled.
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

CFile* CFile::Duplicate() const {
  if (m_hFile == hFileNull) AfxThrowFileException(CFileException::invalidFile, static_cast<LONG>(ERROR_INVALID_HANDLE), m_strFileName);
  HANDLE copy = nullptr;
  // DUPLICATE_SAME_ACCESS makes the system ignore the access argument 0. Both handles refer to the
  // same open file and share one file pointer, so a Seek or Read through one object also moves the
  // other.
  if (!DuplicateHandle(sonvera::win32::CurrentProcessPseudoHandle(), m_hFile, sonvera::win32::CurrentProcessPseudoHandle(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
  CFile* file = new CFile(copy);
  // The copy takes over the flag, so a duplicate of a merely attached handle is not closed by its
  // destructor either. The caller owns the returned object.
  file->m_bCloseOnDelete = m_bCloseOnDelete;
  file->m_strFileName = m_strFileName;
  return file;
}

void CFile::LockRange(ULONGLONG position, ULONGLONG count) {
  // LockFile takes 64-bit values as two halves: position 0x100000002 is passed as low 2 and high
  // 1.
  if (!LockFile(m_hFile, static_cast<DWORD>(position), static_cast<DWORD>(position >> 32), static_cast<DWORD>(count),
                static_cast<DWORD>(count >> 32)))
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

void CFile::UnlockRange(ULONGLONG position, ULONGLONG count) {
  // The range has to be the same as one locked before; Win32 does not release part of a locked
  // region.
  if (!UnlockFile(m_hFile, static_cast<DWORD>(position), static_cast<DWORD>(position >> 32),
                  static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)))
    CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), m_strFileName);
}

CString CFile::GetFileName() const { return NamePart(m_strFileName); }

CString CFile::GetFileTitle() const {
  // Taking the name part first keeps a dot in a directory name from counting. Only the last
  // extension goes: "a.tar.gz" gives "a.tar".
  CString name = NamePart(m_strFileName);
  int dot = name.ReverseFind(L'.');
  return dot >= 0 ? name.Left(dot) : name;
}

CString CFile::GetFilePath() const { return m_strFileName; }

// Changes just the stored name; the open handle and the file on disk are not touched.
void CFile::SetFilePath(LPCWSTR newName) { m_strFileName = newName; }

BOOL CFile::GetStatus(CFileStatus& status) const {
  status = CFileStatus();
  // The fresh status has a zeroed name array and at most MAX_PATH - 1 characters are copied, so
  // the name stays terminated and a longer path is cut. The name is filled in even when the result
  // is FALSE.
  std::wcsncpy(status.m_szFullName, m_strFileName.GetString(), MAX_PATH - 1);
  if (m_hFile == hFileNull) return FALSE;
  FILETIME created, accessed, written;
  if (!GetFileTime(m_hFile, &created, &accessed, &written)) return FALSE;
  status.m_ctime = TimeOrZero(created);
  status.m_atime = TimeOrZero(accessed);
  status.m_mtime = TimeOrZero(written);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_hFile, &size)) return FALSE;
  status.m_size = static_cast<ULONGLONG>(size.QuadPart);
  if (!m_strFileName.IsEmpty()) {
    // Attributes are looked up by name, since the handle calls above do not supply them. If the
    // lookup fails they read as 0 and the query still succeeds.
    DWORD attributes = GetFileAttributesW(m_strFileName);
    status.m_attribute = attributes == INVALID_FILE_ATTRIBUTES ? 0 : static_cast<BYTE>(attributes);
  }
  return TRUE;
}

BOOL CFile::GetStatus(LPCWSTR fileName, CFileStatus& status) {
  if (!fileName) return FALSE;
  CString full = FullPath(fileName);
  WIN32_FIND_DATAW data;
  // The data comes from the directory entry, so the file need not be opened and its share mode
  // does not matter. The search handle is closed at once, as the first result is enough.
  HANDLE find = FindFirstFileW(fileName, &data);
  if (find == INVALID_HANDLE_VALUE) return FALSE;
  FindClose(find);
  status = CFileStatus();
  std::wcsncpy(status.m_szFullName, full.GetString(), MAX_PATH - 1);
  // Win32 marks a file without attributes with FILE_ATTRIBUTE_NORMAL (0x80), while CFile::normal
  // is 0; removing the bit makes the two agree.
  status.m_attribute = static_cast<BYTE>(data.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL);
  // Widened before shifting, as a 32-bit value cannot be shifted by 32. High 1 and low 5 give
  // 4294967301.
  status.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  status.m_ctime = TimeOrZero(data.ftCreationTime);
  status.m_atime = TimeOrZero(data.ftLastAccessTime);
  status.m_mtime = TimeOrZero(data.ftLastWriteTime);
  return TRUE;
}

void CFile::SetStatus(LPCWSTR fileName, const CFileStatus& status) {
  DWORD current = GetFileAttributesW(fileName);
  if (current == INVALID_FILE_ATTRIBUTES) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
  // A read-only file cannot get new times, so the attributes go last unless
  // they make it writable.
  auto toFileTime = [](const CTime& time, FILETIME& out) {
    SYSTEMTIME local, utc;
    // A zero time means "leave unchanged", which matches what TimeOrZero returns for unknown
    // times. Others are taken as local time and converted to UTC, the form SetFileTime expects.
    if (time.GetTime() == 0 || !time.GetAsSystemTime(local)) return false;
    FILETIME localFile;
    if (!SystemTimeToFileTime(&local, &localFile) || !LocalFileTimeToFileTime(&localFile, &out)) return false;
    (void)utc;
    return true;
  };
  DWORD wanted = status.m_attribute;
  // Decides the order: wanted 0x21 (archive, read-only) sets the times first, wanted 0x20 on a
  // read-only file clears the read-only bit first.
  bool setLast = (wanted & FILE_ATTRIBUTE_READONLY) != 0;
  if (!setLast && static_cast<BYTE>(current) != wanted) {
    // No attributes at all has to be requested as FILE_ATTRIBUTE_NORMAL.
    if (!SetFileAttributesW(fileName, wanted ? wanted : FILE_ATTRIBUTE_NORMAL))
      CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
  }
  FILETIME created, accessed, written;
  bool hasC = toFileTime(status.m_ctime, created), hasA = toFileTime(status.m_atime, accessed),
       hasM = toFileTime(status.m_mtime, written);
  if (hasC || hasA || hasM) {
    // FILE_WRITE_ATTRIBUTES is enough for setting times and asks for no access to the content.
    // Backup semantics are required to open a directory this way.
    HANDLE file = CreateFileW(fileName, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
    // A null pointer leaves that time as it is.
    BOOL ok = SetFileTime(file, hasC ? &created : nullptr, hasA ? &accessed : nullptr, hasM ? &written : nullptr);
    // Saved before CloseHandle, which could replace the error of SetFileTime.
    DWORD osError = GetLastError();
    CloseHandle(file);
    if (!ok) CFileException::ThrowOsError(static_cast<LONG>(osError), fileName);
  }
  if (setLast && static_cast<BYTE>(current) != wanted) {
    if (!SetFileAttributesW(fileName, wanted))
      CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
  }
}

void CFile::Rename(LPCWSTR oldName, LPCWSTR newName) {
  // The exception names the old file even when the new name is the cause. MoveFileW does not
  // overwrite: an existing target gives ERROR_ALREADY_EXISTS, reported as accessDenied.
  if (!MoveFileW(oldName, newName)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), oldName);
}

void CFile::Remove(LPCWSTR fileName) {
  // A missing file is an error here, too, and arrives as fileNotFound.
  if (!DeleteFileW(fileName)) CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), fileName);
}
