/*
 * Provides the wide-character C runtime calls for files and paths on top of the host. Names go
 * through MapToHostPath or the Win32 file calls, and Win32 errors become errno values through one
 * table. Most of the work is in _wfopen, which parses the mode, opens a descriptor, settles the
 * encoding with the help of the byte order mark and returns a plain, a translated or a converting
 * stream. Splitting and joining paths is string work that never touches the disk.
 */
#include "platform/win32/base/Text.h"
#include "platform/win32/files/WideCrt.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wchar.h>
#include <wctype.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/detail/FileCommon.h"

using namespace sonvera::win32;

namespace {

// Errors without a case become EIO, so a Win32 error that callers must tell apart needs its own
// case here.
int ErrnoFromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EIO;
  }
}

int FailErrno(int e) {
  errno = e;
  return -1;
}

// Has to run before any other call that could replace the last error.
int FailFromLastError() { return FailErrno(ErrnoFromError(GetLastError())); }

// ---- text streams ----

enum class Encoding { Bytes, Utf8, Utf16Le };

// write may take fewer bytes than offered or be interrupted by a signal, so the loop goes on from
// where it stopped. On failure errno is left for the caller, and part of the data may already be
// written.
bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReadRest(int fd, std::string& out) {
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(chunk, static_cast<size_t>(n));
  }
}

// The text a read-only text stream delivers: UTF-16LE decoded to UTF-8,
// CR LF folded to LF (a lone CR stays), and for ANSI text everything from
// a Ctrl+Z on dropped, as MSVC's text mode reads.
std::string TranslateForReading(const std::string& raw, Encoding encoding) {
  std::string decoded;
  if (encoding == Encoding::Utf16Le) {
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
      char32_t unit = static_cast<unsigned char>(raw[i]) | (static_cast<unsigned char>(raw[i + 1]) << 8);
      // A surrogate pair spans 4 bytes: 3D D8 00 DE reads as D83D and DE00, giving 0x10000 + (0x3D
      // << 10) + 0x200 = 0x1F600. The extra step of 2 skips the low half.
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < raw.size()) {
        char32_t low = static_cast<unsigned char>(raw[i + 2]) | (static_cast<unsigned char>(raw[i + 3]) << 8);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          AppendUtf8(decoded, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          i += 2;
          continue;
        }
      }
      // Half a pair on its own becomes U+FFFD, as UTF-8 cannot hold surrogates; the unit after it
      // is decoded separately.
      AppendUtf8(decoded, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
    }
  } else if (encoding == Encoding::Bytes) {
    size_t z = raw.find('\x1A');
    decoded = z == std::string::npos ? raw : raw.substr(0, z);
  } else {
    decoded = raw;
  }
  std::string out;
  out.reserve(decoded.size());
  for (size_t i = 0; i < decoded.size(); ++i) {
    // Only the CR directly before an LF goes: "a\r\r\n" becomes "a\r\n".
    if (decoded[i] == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n') continue;
    out += decoded[i];
  }
  return out;
}

// Created once and kept. If neither name is known the result is null, and uselocale with null
// leaves the current locale in place.
locale_t Utf8Locale() {
  static locale_t loc = [] {
    locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (!l) l = newlocale(LC_ALL_MASK, "C.utf8", static_cast<locale_t>(0));
    return l;
  }();
  return loc;
}

struct ParsedMode {
  char kind = 0;  // r, w, a
  bool plus = false;
  bool binary = false;
  bool exclusive = false;
  bool noInherit = false;
  bool ccs = false;
  Encoding ccsEncoding = Encoding::Bytes;
  bool ccsUnicode = false;
};

// In "rt, ccs=UTF-8" the part before the comma holds the letters and the part after it the
// encoding, where blanks and case do not matter. When this returns false, m may be half filled and
// must not be used.
bool ParseMode(const wchar_t* mode, ParsedMode& m) {
  std::wstring text(mode);
  std::wstring flags = text;
  size_t comma = text.find(L',');
  if (comma != std::wstring::npos) {
    flags = text.substr(0, comma);
    std::wstring rest = text.substr(comma + 1);
    std::wstring compact;
    for (wchar_t c : rest)
      if (c != L' ') compact += static_cast<wchar_t>(towupper(c));
    if (compact == L"CCS=UTF-8") {
      m.ccsEncoding = Encoding::Utf8;
    } else if (compact == L"CCS=UTF-16LE") {
      m.ccsEncoding = Encoding::Utf16Le;
    } else if (compact == L"CCS=UNICODE") {
      m.ccsEncoding = Encoding::Utf16Le;
      m.ccsUnicode = true;
    } else {
      return false;
    }
    m.ccs = true;
  }
  bool seenType = false;
  for (wchar_t c : flags) {
    switch (c) {
      case L'r':
      case L'w':
      case L'a':
        // A mode has exactly one of r, w and a: "rw" fails here, "b" alone fails after the loop.
        if (m.kind) return false;
        m.kind = static_cast<char>(c);
        break;
      case L'+':
        m.plus = true;
        break;
      case L'b':
      case L't':
        if (seenType) return false;
        seenType = true;
        m.binary = c == L'b';
        break;
      case L'x':
        m.exclusive = true;
        break;
      case L'N':
        m.noInherit = true;
        break;
      case L'c': case L'n': case L'S': case L'R': case L'T': case L'D': case L' ':
        break;  // commit, access hints, temporary: accepted
      default:
        return false;
    }
  }
  if (!m.kind) return false;
  if (m.ccs && m.binary) return false;  // Unicode modes are text modes
  return true;
}

}  // namespace

FILE* _wfopen(const wchar_t* filename, const wchar_t* mode) {
  if (!filename || !mode || !*filename || !*mode) {
    errno = EINVAL;
    return nullptr;
  }
  ParsedMode m;
  if (!ParseMode(mode, m)) {
    errno = EINVAL;
    return nullptr;
  }
  std::string host;
  if (!MapToHostPath(filename, m.kind == 'r' ? MapPurpose::Existing : MapPurpose::Create, host)) {
    FailFromLastError();
    return nullptr;
  }
  int flags = O_CLOEXEC;
  flags |= m.plus ? O_RDWR : (m.kind == 'r' ? O_RDONLY : O_WRONLY);
  if (m.kind == 'w') flags |= O_CREAT | O_TRUNC;
  if (m.kind == 'a') flags |= O_CREAT | O_APPEND;
  // The x flag takes effect with w only. O_EXCL then makes open fail on an existing file instead
  // of emptying it.
  if (m.exclusive && m.kind == 'w') flags |= O_EXCL;
  struct stat st;
  // Checked before opening, because open with O_RDONLY accepts a folder and the trouble would show
  // only at the first read.
  bool exists = stat(host.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EACCES;
    return nullptr;
  }
  // Read-only files refuse writing, whatever the user's privileges.
  if (exists && (m.plus || m.kind != 'r') && detail::IsReadOnlyMode(st.st_mode)) {
    errno = EACCES;
    return nullptr;
  }
  // The append mode reads the BOM first, so the descriptor may read too.
  if (m.ccs && m.kind == 'a' && !m.plus) flags = (flags & ~O_WRONLY) | O_RDWR;
  int fd = open(host.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  // close may overwrite errno, so the value from the step that failed is saved and put back.
  auto fail = [&](int fdToClose) -> FILE* {
    int e = errno;
    if (fdToClose >= 0) close(fdToClose);
    errno = e;
    return nullptr;
  };
  const char* plainMode = m.kind == 'r' ? (m.plus ? "r+" : "r") : m.kind == 'w' ? (m.plus ? "w+" : "w")
                                                                                : (m.plus ? "a+" : "a");
  if (m.binary || (!m.ccs && m.kind != 'r')) {
    // Binary streams, and text written without ccs, are the host's own.
    FILE* f = fdopen(fd, plainMode);
    return f ? f : fail(fd);
  }

  Encoding encoding = Encoding::Bytes;
  off_t dataStart = 0;
  if (m.ccs) {
    // An existing BOM decides the encoding; a new or empty file gets one.
    encoding = m.ccsEncoding;
    unsigned char bom[3] = {};
    // pread leaves the file position alone. With w the file has just been emptied and the
    // descriptor may be write-only, so there is nothing to look at. A short or failed read matches
    // no mark.
    ssize_t got = m.kind == 'w' ? 0 : pread(fd, bom, 3, 0);
    if (got >= 3 && bom[0] == 0xEF && bom[1] == 0xBB && bom[2] == 0xBF) {
      encoding = Encoding::Utf8;
      dataStart = 3;
    } else if (got >= 2 && bom[0] == 0xFF && bom[1] == 0xFE) {
      encoding = Encoding::Utf16Le;
      dataStart = 2;
    } else if (m.kind != 'r' && lseek(fd, 0, SEEK_END) == 0) {
      // Reached only for an empty file. One that holds text but no mark is left as it is and taken
      // in the encoding the mode asked for.
      std::string mark = encoding == Encoding::Utf8 ? "\xEF\xBB\xBF" : "\xFF\xFE";
      if (!WriteAll(fd, mark)) return fail(fd);
      dataStart = static_cast<off_t>(mark.size());
    }
  }

  if (m.kind == 'r' && !m.plus) {
    // Read-only text: translated once into an anonymous file, so the stream
    // is an ordinary host stream (wide calls, fseek and ftell all work).
    std::string raw;
    if (lseek(fd, dataStart, SEEK_SET) < 0 || !ReadRest(fd, raw)) return fail(fd);
    close(fd);
    std::string text = TranslateForReading(raw, encoding);
    // The stream is a snapshot held in memory: later changes to the file do not show in it, and it
    // vanishes when the stream is closed.
    int mem = memfd_create("sonvera-text", MFD_CLOEXEC);
    if (mem < 0) return nullptr;
    if (!WriteAll(mem, text) || lseek(mem, 0, SEEK_SET) != 0) return fail(mem);
    FILE* f = fdopen(mem, "r");
    if (!f) return fail(mem);
    if (m.ccs) {
      // glibc keeps the conversion chosen when a stream is oriented; orient
      // it under a UTF-8 locale so it decodes UTF-8 whatever the program's
      // locale is later.
      locale_t previous = uselocale(Utf8Locale());
      // uselocale affects the calling thread only, and the former locale is back right after. The
      // text is UTF-8 here whichever encoding the file had, as TranslateForReading has converted
      // it.
      fwide(f, 1);
      uselocale(previous);
    }
    return f;
  }

  // Unicode streams that write: glibc's own converting stream, reopened
  // through /proc so the BOM written above stays.
  std::string reopen = "/proc/self/fd/" + std::to_string(fd);
  // Reopening with "w" would empty the file and lose the mark just written, so "r+" serves for w
  // too.
  std::string hostMode = m.kind == 'a' ? plainMode : "r+";
  hostMode += encoding == Encoding::Utf8 ? ",ccs=UTF-8" : ",ccs=UTF-16LE";
  FILE* f = fopen(reopen.c_str(), hostMode.c_str());
  if (!f) return fail(fd);
  // The first descriptor had to stay open until fopen had gone through its /proc entry; the stream
  // now has its own.
  close(fd);
  if (m.kind == 'w') {
    // The stream starts at 0, and the file holds only the mark, so its end is where the text
    // begins.
    fseek(f, 0, SEEK_END);
  } else if (m.kind == 'r') {
    fseek(f, dataStart, SEEK_SET);
  }
  return f;
}

errno_t _wfopen_s(FILE** pFile, const wchar_t* filename, const wchar_t* mode) {
  if (!pFile) return EINVAL;
  *pFile = _wfopen(filename, mode);
  return *pFile ? 0 : errno;
}

int _waccess(const wchar_t* path, int mode) {
  // Accepts 0, 2, 4 and 6. Mode 4 tests no more than 0 does, that the path exists; 2 also looks at
  // the write permission.
  if (!path || (mode & ~6) != 0) return FailErrno(EINVAL);
  std::string host;
  if (!MapToHostPath(path, MapPurpose::Existing, host)) return FailFromLastError();
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return FailErrno(errno);
  // Windows only knows the read-only attribute; folders are never read-only here.
  if ((mode & 2) && !S_ISDIR(st.st_mode) && detail::IsReadOnlyMode(st.st_mode)) return FailErrno(EACCES);
  return 0;
}

errno_t _waccess_s(const wchar_t* path, int mode) { return _waccess(path, mode) == 0 ? 0 : errno; }

int _wremove(const wchar_t* path) {
  if (!path) return FailErrno(EINVAL);
  return DeleteFileW(path) ? 0 : FailFromLastError();
}

int _wrename(const wchar_t* oldName, const wchar_t* newName) {
  if (!oldName || !newName) return FailErrno(EINVAL);
  if (MoveFileExW(oldName, newName, MOVEFILE_COPY_ALLOWED)) return 0;
  DWORD error = GetLastError();
  // An existing target gives EACCES here, where the table would say EEXIST as it does for _wmkdir.
  return FailErrno(error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EACCES : ErrnoFromError(error));
}

int _wmkdir(const wchar_t* path) {
  if (!path) return FailErrno(EINVAL);
  return CreateDirectoryW(path, nullptr) ? 0 : FailFromLastError();
}

int _wrmdir(const wchar_t* path) {
  if (!path) return FailErrno(EINVAL);
  return RemoveDirectoryW(path) ? 0 : FailFromLastError();
}

int _wchdir(const wchar_t* path) {
  if (!path) return FailErrno(EINVAL);
  return SetCurrentDirectoryW(path) ? 0 : FailFromLastError();
}

errno_t _wsplitpath_s(const wchar_t* path, wchar_t* drive, size_t driveCount, wchar_t* dir, size_t dirCount,
                      wchar_t* fname, size_t fnameCount, wchar_t* ext, size_t extCount) {
  // Used on both error paths, so the caller gets empty strings and never a half-split path.
  auto clearAll = [&] {
    if (drive && driveCount) *drive = 0;
    if (dir && dirCount) *dir = 0;
    if (fname && fnameCount) *fname = 0;
    if (ext && extCount) *ext = 0;
  };
  if (!path || (drive && !driveCount) || (!drive && driveCount) || (dir && !dirCount) || (!dir && dirCount) ||
      (fname && !fnameCount) || (!fname && fnameCount) || (ext && !extCount) || (!ext && extCount)) {
    clearAll();
    errno = EINVAL;
    return EINVAL;
  }
  std::wstring_view p(path);
  std::wstring_view d, rest = p;
  // "C:\music\a.tar.gz" splits into "C:", "\music\", "a.tar" and ".gz". The folder keeps its
  // closing separator and the extension its dot, so the parts joined give the same text again.
  if (p.size() >= 2 && p[1] == L':') {
    d = p.substr(0, 2);
    rest = p.substr(2);
  }
  size_t lastSep = rest.find_last_of(L"\\/");
  std::wstring_view folder = lastSep == std::wstring_view::npos ? std::wstring_view() : rest.substr(0, lastSep + 1);
  std::wstring_view name = lastSep == std::wstring_view::npos ? rest : rest.substr(lastSep + 1);
  // A name whose only dot comes first, such as ".profile", is all extension with an empty base.
  size_t dot = name.rfind(L'.');
  std::wstring_view base = dot == std::wstring_view::npos ? name : name.substr(0, dot);
  std::wstring_view extension = dot == std::wstring_view::npos ? std::wstring_view() : name.substr(dot);
  struct Part {
    std::wstring_view text;
    wchar_t* out;
    size_t count;
  } parts[] = {{d, drive, driveCount}, {folder, dir, dirCount}, {base, fname, fnameCount}, {extension, ext, extCount}};
  // Sizes are checked for all parts before any is written. The final null counts: "C:" needs 3.
  for (const Part& part : parts)
    if (part.out && part.text.size() >= part.count) {
      clearAll();
      errno = ERANGE;
      return ERANGE;
    }
  for (const Part& part : parts)
    if (part.out) {
      std::copy(part.text.begin(), part.text.end(), part.out);
      part.out[part.text.size()] = 0;
    }
  return 0;
}

void _wsplitpath(const wchar_t* path, wchar_t* drive, wchar_t* dir, wchar_t* fname, wchar_t* ext) {
  _wsplitpath_s(path, drive, drive ? _MAX_DRIVE : 0, dir, dir ? _MAX_DIR : 0, fname, fname ? _MAX_FNAME : 0, ext,
                ext ? _MAX_EXT : 0);
}

errno_t _wmakepath_s(wchar_t* path, size_t count, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname,
                     const wchar_t* ext) {
  if (!path || count == 0) {
    errno = EINVAL;
    return EINVAL;
  }
  // Built aside, so path may be the same buffer as an input. "D", "music", "a" and "mp3" give
  // "D:music\a.mp3": no separator is added after the drive.
  std::wstring out;
  if (drive && *drive) {
    out += drive[0];
    out += L':';
  }
  if (dir && *dir) {
    out += dir;
    if (out.back() != L'\\' && out.back() != L'/') out += L'\\';
  }
  if (fname) out += fname;
  if (ext && *ext) {
    if (*ext != L'.') out += L'.';
    out += ext;
  }
  if (out.size() >= count) {
    *path = 0;
    errno = ERANGE;
    return ERANGE;
  }
  std::copy(out.begin(), out.end(), path);
  path[out.size()] = 0;
  return 0;
}

void _wmakepath(wchar_t* path, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname, const wchar_t* ext) {
  // No size comes from the caller, so the buffer must hold _MAX_PATH characters.
  _wmakepath_s(path, _MAX_PATH, drive, dir, fname, ext);
}

wchar_t* _wfullpath(wchar_t* absPath, const wchar_t* relPath, size_t maxLength) {
  if (!relPath || !*relPath) return _wgetcwd(absPath, static_cast<int>(maxLength));
  std::wstring full;
  if (!FullWindowsPath(relPath, full)) {
    errno = ErrnoFromError(GetLastError());
    return nullptr;
  }
  if (!absPath) {
    // The caller owns this buffer and releases it with free. maxLength plays no part when absPath
    // is null.
    size_t size = std::max<size_t>(full.size() + 1, _MAX_PATH);
    absPath = static_cast<wchar_t*>(std::malloc(size * sizeof(wchar_t)));
    if (!absPath) {
      errno = ENOMEM;
      return nullptr;
    }
  } else if (full.size() >= maxLength) {
    errno = ERANGE;
    return nullptr;
  }
  std::copy(full.begin(), full.end(), absPath);
  absPath[full.size()] = 0;
  return absPath;
}

wchar_t* _wgetcwd(wchar_t* buffer, int maxlen) {
  std::wstring current = CurrentWindowsDirectory();
  if (!buffer) {
    // With a null buffer maxlen is only a minimum, and 0 or less is fine: the size then follows
    // from the folder's length.
    size_t size = std::max<size_t>(current.size() + 1, maxlen > 0 ? static_cast<size_t>(maxlen) : 0);
    buffer = static_cast<wchar_t*>(std::malloc(size * sizeof(wchar_t)));
    if (!buffer) {
      errno = ENOMEM;
      return nullptr;
    }
  } else if (maxlen <= 0 || current.size() >= static_cast<size_t>(maxlen)) {
    errno = ERANGE;
    return nullptr;
  }
  std::copy(current.begin(), current.end(), buffer);
  buffer[current.size()] = 0;
  return buffer;
}

errno_t _get_wpgmptr(wchar_t** pValue) {
  if (!pValue) {
    errno = EINVAL;
    return EINVAL;
  }
  // Worked out at the first call and never freed, so the pointer stays valid. Callers share this
  // one buffer and must not free it.
  static std::wstring* path = new std::wstring(HostToMappedPath(HostProgramPath()));
  *pValue = path->data();
  return 0;
}
