/*
 * Implements CZipArchive over libzip, whose functions are reached through a table filled at run
 * time. Open maps the Windows path to a host path and obtains the libzip handle that the other
 * methods work on; additions are only registered there and reach the disk in Close. Extraction
 * checks the stored name, builds the folders one by one and puts the data in place through a
 * temporary file. Libzip, mapping and file errors are mostly turned into a CZipException, thrown
 * as a pointer, while a call without an open archive gives a neutral result.
 */
#include "platform/ziparchive/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <vector>

#include "platform/dynlib/Library.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// libzip, and OpenSSL's libcrypto under it, are loaded with the first
// archive instead of at every start of the program. Debian 12's soname.
constexpr char kLibZip[] = "libzip.so.4";

// The one list of libzip functions in use: it yields both the members of ZipApi and the lookups in
// LoadZip. A new libzip call has to be added here before Zip() can offer it.
#define SONVERA_ZIP_FUNCTIONS(X)                                                                           \
  X(zip_close) X(zip_discard) X(zip_error_code_zip) X(zip_fclose) X(zip_file_add) X(zip_file_get_error)      \
  X(zip_file_get_external_attributes) X(zip_file_set_encryption) X(zip_fopen_index) X(zip_fread)            \
  X(zip_get_error) X(zip_get_name) X(zip_get_num_entries) X(zip_open) X(zip_set_default_password)          \
  X(zip_set_file_compression) X(zip_source_file) X(zip_source_free)

struct ZipApi {
// decltype does not evaluate its operand, so the member takes its exact type from zip.h without
// the program having to link against libzip.
#define SONVERA_ZIP_MEMBER(name) decltype(&::name) name = nullptr;
  SONVERA_ZIP_FUNCTIONS(SONVERA_ZIP_MEMBER)
#undef SONVERA_ZIP_MEMBER
};

std::string g_libZip = kLibZip;  // the tests' seam, read once

// The table, loaded on the first call; nullptr when libzip or one of its
// functions is missing (written once to the standard error).
const ZipApi* LoadZip() {
  static sonvera::dynlib::Table<ZipApi> table("libzip", "ZIP archives cannot be opened");
  return table.Get([](sonvera::dynlib::Resolver& resolve, ZipApi& api) {
    if (!resolve.Open(g_libZip)) return;
#define SONVERA_ZIP_RESOLVE(name) resolve(api.name, #name);
    SONVERA_ZIP_FUNCTIONS(SONVERA_ZIP_RESOLVE)
#undef SONVERA_ZIP_RESOLVE
  });
}

// Only called on an open archive, which exists only once the table loaded.
const ZipApi& Zip() { return *LoadZip(); }

zip_t* Archive(void* p) { return static_cast<zip_t*>(p); }

// The exception is created on the heap and thrown as a pointer, so handlers have to catch
// CZipException* and take over the object.
[[noreturn]] void Throw(int cause, const std::wstring& file, DWORD osError = 0) {
  throw new CZipException(cause, file.c_str(), osError);
}

// Folds libzip's codes into the causes that callers know. A missing password counts as a wrong
// one, and an unknown compression method as a bad archive; codes not listed become genericError.
int CauseOf(int zipError) {
  switch (zipError) {
    case ZIP_ER_CRC: return CZipException::badCrc;
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_NOPASSWD: return CZipException::badPassword;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_COMPNOTSUPP: return CZipException::badZipFile;
    case ZIP_ER_ENCRNOTSUPP: return CZipException::noAES;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_WRITE:
    case ZIP_ER_SEEK:
    case ZIP_ER_RENAME:
    case ZIP_ER_TMPOPEN:
    case ZIP_ER_CLOSE:
    case ZIP_ER_REMOVE:
    case ZIP_ER_NOENT:
    case ZIP_ER_EXISTS: return CZipException::fileError;
    case ZIP_ER_MEMORY: return CZipException::internalError;
    default: return CZipException::genericError;
  }
}

// The stored name split into safe components, or false when it is absolute,
// names a drive or climbs out of the destination.
bool SafeComponents(const std::string& stored, std::vector<std::string>& parts) {
  parts.clear();
  if (stored.empty() || stored[0] == '/' || stored[0] == '\\') return false;
  std::string part;
  auto flush = [&]() -> bool {
    if (part.empty() || part == ".") {
      part.clear();
      return true;
    }
    if (part == ".." || part.find(':') != std::string::npos) return false;
    parts.push_back(part);
    part.clear();
    return true;
  };
  for (char c : stored) {
    if (c == '/' || c == '\\') {
      if (!flush()) return false;
    } else if (c == '\0') {
      return false;
    } else {
      part += c;
    }
  }
  return flush();
}

// An empty prefix counts as no match, so without a root path AddNewFile takes its other branch.
bool SameNoCasePrefix(const std::wstring& text, const std::wstring& prefix) {
  if (prefix.empty() || text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::towlower(text[i]) != std::towlower(prefix[i])) return false;
  return true;
}

}  // namespace

CZipException::CZipException(int cause, const wchar_t* fileName, DWORD osError)
    : m_iCause(cause), m_szFileName(fileName ? fileName : L""), m_lOsError(osError) {}

BOOL CZipException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  if (!error || maxError == 0) return FALSE;
  const wchar_t* text = L"Fehler im ZIP-Archiv";
  switch (m_iCause) {
    case badZipFile: text = L"Die Datei ist kein gültiges ZIP-Archiv"; break;
    case badCrc: text = L"Prüfsummenfehler im ZIP-Archiv"; break;
    case badPassword: text = L"Falsches Passwort für das ZIP-Archiv"; break;
    case fileError: text = L"Die Datei des ZIP-Archivs kann nicht gelesen oder geschrieben werden"; break;
    case noAES: text = L"Diese Verschlüsselung wird nicht unterstützt"; break;
    default: break;
  }
  std::wstring message = text;
  if (!m_szFileName.empty()) message += L": " + m_szFileName;
  // wcsncpy writes no terminator when the text fills the space, so the last character is set by
  // hand. With maxError 10, at most 9 characters of the message remain.
  std::wcsncpy(error, message.c_str(), maxError - 1);
  error[maxError - 1] = L'\0';
  return TRUE;
}

CZipArchive::CZipArchive() = default;

namespace sonvera::ziparchive::testing {
// Takes effect only before the library is first loaded, since the table keeps what that load
// found.
void SetLibrary(const char* soname) { g_libZip = soname; }
}  // namespace sonvera::ziparchive::testing

CZipArchive::~CZipArchive() {
  // An archive left open is abandoned, as after an exception.
  if (m_archive) Zip().zip_discard(Archive(m_archive));
}

// An archive still open is discarded first, together with its pending changes. Every failure
// throws, so a return always means true, and the members are set only once libzip has delivered
// the new handle.
bool CZipArchive::Open(const wchar_t* path, int mode) {
  if (m_archive) Close(1);
  std::wstring windowsPath = path ? path : L"";
  if (LoadZip() == nullptr) Throw(CZipException::genericError, windowsPath, ERROR_MOD_NOT_FOUND);
  std::string host;
  const bool create = mode == zipCreate;
  if (!sonvera::win32::MapToHostPath(windowsPath, create ? sonvera::win32::MapPurpose::Create
                                                         : sonvera::win32::MapPurpose::Existing,
                                     host))
    Throw(CZipException::fileError, windowsPath, GetLastError());
  // Create mode adds ZIP_TRUNCATE, which makes libzip ignore the entries of an existing file; the
  // other writable modes keep them.
  int flags = mode == zipOpenReadOnly ? ZIP_RDONLY : mode == zipCreate ? (ZIP_CREATE | ZIP_TRUNCATE) : ZIP_CREATE;
  int error = 0;
  zip_t* archive = Zip().zip_open(host.c_str(), flags, &error);
  if (!archive) Throw(CauseOf(error), windowsPath);
  m_archive = archive;
  m_path = windowsPath;
  m_mode = mode;
  return true;
}

int CZipArchive::GetCount() const {
  if (!m_archive) return 0;
  zip_int64_t n = Zip().zip_get_num_entries(Archive(m_archive), 0);
  return n < 0 ? 0 : static_cast<int>(n);
}

// For display: libzip guesses the encoding and returns UTF-8, and slashes become backslashes. A
// bad index gives an empty text. ExtractFile does not use this form but the raw stored bytes.
std::wstring CZipArchive::GetEntryName(int index) const {
  if (!m_archive || index < 0 || index >= GetCount()) return {};
  const char* name = Zip().zip_get_name(Archive(m_archive), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_GUESS);
  if (!name) return {};
  std::wstring wide = sonvera::win32::Utf8ToWide(name);
  for (wchar_t& c : wide)
    if (c == L'/') c = L'\\';
  return wide;
}

// Applies the test ExtractFile uses to the same raw bytes, so a caller can find out beforehand
// which entries would throw. An index out of range or a name that can't be read counts as unsafe.
bool CZipArchive::IsEntryNameUnsafe(int index) const {
  if (!m_archive || index < 0 || index >= GetCount()) return true;
  const char* stored = Zip().zip_get_name(Archive(m_archive), static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
  std::vector<std::string> parts;
  return !stored || !SafeComponents(stored, parts);
}

bool CZipArchive::IsEntryLink(int index) const {
  if (!m_archive || index < 0 || index >= GetCount()) return false;
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (Zip().zip_file_get_external_attributes(Archive(m_archive), static_cast<zip_uint64_t>(index), 0, &system,
                                       &attributes) != 0)
    return false;
  // Unix mode in the high 16 bits; 0xA000 is the symbolic-link file type.
  return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & 0xF000) == 0xA000;
}

bool CZipArchive::SetPassword(const wchar_t* password) {
  if (!m_archive) return false;
  // Kept besides being given to libzip, because AddNewFile needs it to encrypt new entries. An
  // empty or null password removes libzip's default.
  m_password = password ? sonvera::win32::WideToUtf8(password) : std::string();
  return Zip().zip_set_default_password(Archive(m_archive), m_password.empty() ? nullptr : m_password.c_str()) == 0;
}

void CZipArchive::SetRootPath(const wchar_t* rootPath) {
  m_rootPath = rootPath ? rootPath : L"";
  // The closing backslash makes the prefix end at a folder boundary: the root "C:\Data" must not
  // match "C:\Database\x.txt".
  if (!m_rootPath.empty() && m_rootPath.back() != L'\\') m_rootPath += L'\\';
}

bool CZipArchive::ExtractFile(int index, const wchar_t* folder, bool fullPath, const wchar_t* newName,
                              DWORD bufferSize) {
  // A missing archive or a bad index returns false; everything that goes wrong later throws.
  if (!m_archive || index < 0 || index >= GetCount()) return false;
  zip_t* archive = Archive(m_archive);
  const char* stored = Zip().zip_get_name(archive, static_cast<zip_uint64_t>(index), ZIP_FL_ENC_RAW);
  if (!stored) Throw(CZipException::badZipFile, m_path);
  // Copied because the text behind `stored` belongs to libzip, while the name is needed up to the
  // last error report.
  const std::string storedName = stored;
  std::vector<std::string> parts;
  if (newName && *newName) {
    // A new name replaces the stored path completely and has to pass the same check, so it can't
    // leave the destination folder either.
    if (!SafeComponents(sonvera::win32::WideToUtf8(newName), parts)) Throw(CZipException::badZipFile, newName);
  } else if (!SafeComponents(storedName, parts)) {
    Throw(CZipException::badZipFile, sonvera::win32::Utf8ToWide(storedName));
  }
  const bool isFolder = storedName.back() == '/' || storedName.back() == '\\';
  // Without full paths only the last component stays: "a/b/c.txt" becomes "c.txt". A new name
  // keeps all its components. The test for an empty list guards parts.end() - 1.
  if (!fullPath && !parts.empty() && !(newName && *newName)) parts.erase(parts.begin(), parts.end() - 1);

  std::string target;
  if (!sonvera::win32::MapToHostPath(folder ? folder : L"", sonvera::win32::MapPurpose::Existing, target))
    Throw(CZipException::fileError, folder ? folder : L"", GetLastError());
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i + 1 < parts.size() || isFolder) {
      target += "/" + parts[i];
      std::error_code ec;
      // The error code is not looked at, since the check below covers every failure. It also stops
      // at a symbolic link, through which the following components would land outside the
      // destination.
      std::filesystem::create_directory(target, ec);
      if (std::filesystem::is_symlink(target) || !std::filesystem::is_directory(target))
        Throw(CZipException::fileError, sonvera::win32::HostToMappedPath(target), ERROR_PATH_NOT_FOUND);
    } else {
      target += "/" + parts[i];
    }
  }
  if (isFolder || parts.empty()) return true;

  zip_file_t* entry = Zip().zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (!entry)
    Throw(CauseOf(Zip().zip_error_code_zip(Zip().zip_get_error(archive))), sonvera::win32::Utf8ToWide(storedName));

  // Into a temporary file beside the target, renamed over it when complete.
  static std::atomic<unsigned> serial{0};
  // The process id and the counter keep parallel extractions apart. Being in the same folder, the
  // file can be renamed without crossing file systems.
  const std::string temp = target + ".~zip" + std::to_string(getpid()) + "-" + std::to_string(serial++);
  // With O_EXCL the open fails if anything already has this name, even a link, so no other file is
  // overwritten.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    // errno is saved before zip_fclose, which may change it.
    DWORD os = sonvera::win32::ErrorFromErrno(errno);
    Zip().zip_fclose(entry);
    Throw(CZipException::fileError, sonvera::win32::HostToMappedPath(target), os);
  }
  std::vector<char> buffer(bufferSize ? bufferSize : 65536);
  int cause = CZipException::noError;
  DWORD os = 0;
  for (;;) {
    // Reading on to the 0 that marks the end matters: libzip compares the checksum there and
    // reports a mismatch as an error, which becomes badCrc.
    zip_int64_t got = Zip().zip_fread(entry, buffer.data(), buffer.size());
    if (got < 0) {
      cause = CauseOf(Zip().zip_error_code_zip(Zip().zip_file_get_error(entry)));
      break;
    }
    if (got == 0) break;
    const char* p = buffer.data();
    zip_int64_t left = got;
    while (left > 0) {
      // write may take fewer bytes than asked, so the loop goes on with the rest; an interruption
      // by a signal is simply repeated.
      ssize_t wrote = ::write(fd, p, static_cast<size_t>(left));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote <= 0) {
        os = sonvera::win32::ErrorFromErrno(errno);
        cause = CZipException::fileError;
        break;
      }
      p += wrote;
      left -= wrote;
    }
    if (cause != CZipException::noError) break;
  }
  Zip().zip_fclose(entry);
  // The data is forced to disk before the rename, so that the final name should not appear with
  // contents that a crash could still lose.
  if (cause == CZipException::noError && ::fsync(fd) != 0) {
    os = sonvera::win32::ErrorFromErrno(errno);
    cause = CZipException::fileError;
  }
  ::close(fd);
  // Replaces an existing target in one step. If that target is a symbolic link, the link itself is
  // replaced and not the file it points to.
  if (cause == CZipException::noError && ::rename(temp.c_str(), target.c_str()) != 0) {
    os = sonvera::win32::ErrorFromErrno(errno);
    cause = CZipException::fileError;
  }
  // On any failure the partial file goes away and an earlier file under the target name stays as
  // it was.
  if (cause != CZipException::noError) {
    ::unlink(temp.c_str());
    Throw(cause, sonvera::win32::Utf8ToWide(storedName), os);
  }
  return true;
}

bool CZipArchive::AddNewFile(const wchar_t* path, int level, bool fullPath) {
  if (!m_archive || !path) return false;
  const std::wstring windowsPath = path;
  std::string host;
  if (!sonvera::win32::MapToHostPath(windowsPath, sonvera::win32::MapPurpose::Existing, host))
    Throw(CZipException::fileError, windowsPath, GetLastError());
  std::wstring name;
  if (!fullPath) {
    size_t slash = windowsPath.find_last_of(L"\\/");
    name = slash == std::wstring::npos ? windowsPath : windowsPath.substr(slash + 1);
  } else if (SameNoCasePrefix(windowsPath, m_rootPath)) {
    // With the root "C:\Data\", "c:\data\sub\a.txt" is stored as "sub/a.txt" once the slashes are
    // turned.
    name = windowsPath.substr(m_rootPath.size());
  } else {
    // Without a matching root the path is stored without its drive or server.
    name = windowsPath;
    // "C:\Music\a.mp3" loses "C:" here and its leading backslash in the loop, ending as
    // "Music/a.mp3".
    if (name.size() >= 2 && name[1] == L':') name = name.substr(2);
    while (!name.empty() && (name[0] == L'\\' || name[0] == L'/')) name.erase(0, 1);
  }
  for (wchar_t& c : name)
    if (c == L'\\') c = L'/';
  zip_t* archive = Archive(m_archive);
  // Length -1 means up to the end of the file. libzip reads the contents only in zip_close, so the
  // file must stay in place until Close.
  zip_source_t* source = Zip().zip_source_file(archive, host.c_str(), 0, -1);
  if (!source) Throw(CauseOf(Zip().zip_error_code_zip(Zip().zip_get_error(archive))), windowsPath);
  // An entry of the same name is replaced instead of causing an error. From here on the source
  // belongs to the archive; only after a failed add does it have to be freed here.
  zip_int64_t index =
      Zip().zip_file_add(archive, sonvera::win32::WideToUtf8(name).c_str(), source,
                         ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    Zip().zip_source_free(source);
    Throw(CauseOf(Zip().zip_error_code_zip(Zip().zip_get_error(archive))), windowsPath);
  }
  zip_int32_t method = level == levelStore ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
  // Zero lets libzip choose its default level, so a negative level means the default.
  zip_uint32_t flags = level < 0 ? 0 : static_cast<zip_uint32_t>(level);
  Zip().zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), method, flags);
  if (!m_password.empty() &&
      Zip().zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, m_password.c_str()) != 0)
    Throw(CZipException::noAES, windowsPath);
  return true;
}

void CZipArchive::Close(int afterException, bool updateTimeStamp) {
  (void)updateTimeStamp;
  if (!m_archive) return;
  zip_t* archive = Archive(m_archive);
  // Cleared before anything below can throw, so the destructor won't touch a handle that has
  // already been closed or discarded.
  m_archive = nullptr;
  if (afterException) {
    Zip().zip_discard(archive);
    return;
  }
  // Counted now because a successful zip_close frees the handle.
  const bool emptyNew = m_mode == zipCreate && Zip().zip_get_num_entries(archive, 0) == 0;
  if (Zip().zip_close(archive) != 0) {
    // A failed zip_close leaves the handle alive: its error is read first, then it is discarded,
    // and only then is the exception thrown.
    int cause = CauseOf(Zip().zip_error_code_zip(Zip().zip_get_error(archive)));
    Zip().zip_discard(archive);
    Throw(cause, m_path);
  }
  // libzip writes no file for an archive without entries (and removes the
  // one it was to replace); a created archive exists after Close all the
  // same, as an empty one: the end-of-central-directory record alone.
  if (emptyNew) WriteEmptyArchive();
}

void CZipArchive::WriteEmptyArchive() {
  std::string host;
  if (!sonvera::win32::MapToHostPath(m_path, sonvera::win32::MapPurpose::Create, host))
    Throw(CZipException::fileError, m_path, GetLastError());
  static const unsigned char kEndRecord[22] = {0x50, 0x4B, 0x05, 0x06};
  // Written beside the target and renamed, so the final name never shows a partly written record.
  const std::string temp = host + ".~zip" + std::to_string(getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0 && ::write(fd, kEndRecord, sizeof kEndRecord) == static_cast<ssize_t>(sizeof kEndRecord);
  DWORD os = ok ? 0 : sonvera::win32::ErrorFromErrno(errno);
  // A failing close can be the first sign of a write error, so it counts as failure; an earlier
  // error keeps its own code.
  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    os = sonvera::win32::ErrorFromErrno(errno);
  }
  if (ok && ::rename(temp.c_str(), host.c_str()) != 0) {
    ok = false;
    os = sonvera::win32::ErrorFromErrno(errno);
  }
  if (!ok) {
    ::unlink(temp.c_str());
    Throw(CZipException::fileError, m_path, os);
  }
}
