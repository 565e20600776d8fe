#include "platform/win32/files/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/ExistingFile.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/detail/CdImageFiles.h"
#include "platform/win32/files/detail/FileCommon.h"
#include "platform/win32/files/detail/FolderCache.h"

using namespace sonvera::win32;

namespace {

std::string HostJoin(const std::string& folder, std::string_view name) {
  std::string out = folder == "/" ? "" : folder;
  out += '/';
  out += name;
  return out;
}

std::string HostParent(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// Splits a full Windows path into its folder and last component; false for
// a root ("C:\", "\\server\share").
bool SplitLast(const std::wstring& full, std::wstring& folder, std::wstring& name) {
  std::wstring f = full;
  while (f.size() > 3 && f.back() == L'\\') f.pop_back();
  size_t slash = f.rfind(L'\\');
  if (slash == std::wstring::npos) return false;
  name = f.substr(slash + 1);
  folder = f.substr(0, slash);
  if (name.empty()) return false;
  if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
  // "\\server\share" alone is a root.
  if (folder.size() >= 2 && folder[0] == L'\\' && folder[1] == L'\\' && folder.find(L'\\', 2) == std::wstring::npos)
    return false;
  return true;
}

// Maps the target of a create or rename: the folder must exist, the last
// name is kept as written (so a rename may change only its case), and
// `existing` receives the host path of an item already there under any case.
bool MapTarget(LPCWSTR path, std::string& literal, std::string& existing) {
  std::wstring full;
  if (!FullWindowsPath(path, full)) return false;
  std::wstring folder, name;
  if (!SplitLast(full, folder, name)) {
    if (!MapToHostPath(full, MapPurpose::Existing, existing)) return false;
    literal = existing;
    return true;
  }
  if (!IsValidWindowsName(name)) return FailWith(ERROR_INVALID_NAME);
  std::string hostFolder;
  if (!MapToHostPath(folder, MapPurpose::Existing, hostFolder)) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  struct stat st;
  if (stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return FailWith(ERROR_PATH_NOT_FOUND);
  literal = HostJoin(hostFolder, WindowsNameToHost(name));
  existing.clear();
  std::string found;
  if (MapToHostPath(full, MapPurpose::Existing, found)) existing = found;
  return true;
}

bool CheckedWideCopy(const std::wstring& text, DWORD size, LPWSTR buffer, DWORD& result) {
  if (!buffer || size <= text.size()) {
    result = static_cast<DWORD>(text.size() + 1);
    return false;
  }
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  result = static_cast<DWORD>(text.size());
  return true;
}

// ---- copying ----

bool CopyTimes(const struct stat& from, const std::string& to) {
  struct timespec times[2] = {from.st_atim, from.st_mtim};
  return utimensat(AT_FDCWD, to.c_str(), times, 0) == 0;
}

void CopyStoredAttributes(const std::string& from, const std::string& to) {
  char buffer[64];
  ssize_t n = getxattr(from.c_str(), "user.sonvera.attributes", buffer, sizeof buffer);
  if (n > 0) setxattr(to.c_str(), "user.sonvera.attributes", buffer, static_cast<size_t>(n), 0);
}

// Copies a regular file's data, mode, attributes and times. The
// destination is replaced unless failIfExists.
BOOL CopyHostFile(LPCWSTR source, LPCWSTR target, LPPROGRESS_ROUTINE progress, LPVOID data, LPBOOL cancel,
                  bool failIfExists, bool writeThrough) {
  std::string src;
  if (!MapToHostPath(source, MapPurpose::Existing, src)) return FALSE;
  struct stat sst;
  if (stat(src.c_str(), &sst) != 0) return FailWithErrno();
  if (S_ISDIR(sst.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
  std::string literal, existing;
  if (!MapTarget(target, literal, existing)) return FALSE;
  std::string dst = existing.empty() ? literal : existing;
  if (!existing.empty()) {
    struct stat dstSt;
    if (stat(existing.c_str(), &dstSt) == 0) {
      if (dstSt.st_dev == sst.st_dev && dstSt.st_ino == sst.st_ino) return FailWith(ERROR_SHARING_VIOLATION);
      if (failIfExists) return FailWith(ERROR_FILE_EXISTS);
      if (S_ISDIR(dstSt.st_mode) || detail::IsReadOnlyMode(dstSt.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
    }
  }
  HANDLE in = CreateFileW(source, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return FALSE;
  HANDLE out = CreateFileW(target, GENERIC_WRITE, 0, nullptr, failIfExists ? CREATE_NEW : CREATE_ALWAYS,
                           writeThrough ? FILE_FLAG_WRITE_THROUGH : 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    CloseHandle(in);
    return FailWith(error);
  }
  std::vector<char> buffer(1 << 20);
  LARGE_INTEGER total, done;
  total.QuadPart = sst.st_size;
  done.QuadPart = 0;
  bool quiet = false;
  DWORD error = ERROR_SUCCESS;
  auto report = [&](DWORD reason) -> bool {
    if (cancel && *cancel) {
      error = ERROR_REQUEST_ABORTED;
      return false;
    }
    if (!progress || quiet) return true;
    DWORD answer = progress(total, done, total, done, 1, reason, in, out, data);
    if (answer == PROGRESS_CANCEL || answer == PROGRESS_STOP) {
      error = ERROR_REQUEST_ABORTED;
      return false;
    }
    if (answer == PROGRESS_QUIET) quiet = true;
    return true;
  };
  bool ok = report(CALLBACK_STREAM_SWITCH);
  while (ok) {
    DWORD got = 0;
    if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
      error = GetLastError();
      ok = false;
      break;
    }
    if (got == 0) break;
    DWORD put = 0;
    if (!WriteFile(out, buffer.data(), got, &put, nullptr)) {
      error = GetLastError();
      ok = false;
      break;
    }
    done.QuadPart += got;
    ok = report(CALLBACK_CHUNK_FINISHED);
  }
  if (ok && writeThrough) FlushFileBuffers(out);
  CloseHandle(in);
  CloseHandle(out);
  // The handle resolved the name the same way MapTarget did.
  std::string written;
  if (!MapToHostPath(target, MapPurpose::Existing, written)) written = dst;
  if (!ok) {
    unlink(written.c_str());
    return FailWith(error);
  }
  CopyStoredAttributes(src, written);
  CopyTimes(sst, written);
  chmod(written.c_str(), sst.st_mode & 07777);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// ---- wildcards ----

// The DOS wildcards Win32 turns a search pattern into, as code points no
// name can hold.
constexpr wchar_t kDosStar = static_cast<wchar_t>(0x110001);  // '*' before a '.'
constexpr wchar_t kDosQm = static_cast<wchar_t>(0x110002);    // '?'
constexpr wchar_t kDosDot = static_cast<wchar_t>(0x110003);   // '.' before a wildcard or at the end

std::wstring DosPattern(std::wstring_view pattern) {
  if (pattern == L"*.*") return L"*";
  std::wstring out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    wchar_t c = pattern[i];
    wchar_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
    if (c == L'?')
      out += kDosQm;
    else if (c == L'.' && (next == L'?' || next == L'*' || next == 0))
      out += kDosDot;
    else if (c == L'*' && next == L'.')
      out += kDosStar;
    else
      out += c;
  }
  return out;
}

bool MatchDos(const std::wstring& p, size_t pi, const std::wstring& n, size_t ni, size_t lastDot) {
  while (pi < p.size()) {
    wchar_t c = p[pi];
    if (c == L'*') {
      if (pi + 1 == p.size()) return true;
      for (size_t k = ni; k <= n.size(); ++k)
        if (MatchDos(p, pi + 1, n, k, lastDot)) return true;
      return false;
    }
    if (c == kDosStar) {
      // Any run of characters, but not past the name's last dot.
      size_t limit = (lastDot != std::wstring::npos && lastDot >= ni) ? lastDot : n.size();
      for (size_t k = ni; k <= limit; ++k)
        if (MatchDos(p, pi + 1, n, k, lastDot)) return true;
      return false;
    }
    if (c == kDosQm) {
      if (ni == n.size() || n[ni] == L'.') {
        // Before a dot or at the end, the remaining '?'s match nothing.
        while (pi < p.size() && p[pi] == kDosQm) ++pi;
        continue;
      }
      ++pi;
      ++ni;
      continue;
    }
    if (c == kDosDot) {
      if (ni == n.size()) {
        ++pi;
        continue;
      }
      if (n[ni] != L'.') return false;
      ++pi;
      ++ni;
      continue;
    }
    if (ni == n.size() || n[ni] != c) return false;
    ++pi;
    ++ni;
  }
  return ni == n.size();
}

// ---- search ----

struct FoundEntry {
  std::wstring name;
  std::string hostPath;
  std::string hostName;
  unsigned char type;  // the listing's DT_* type of the entry
};

class FindObject : public KernelObject {
 public:
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

void StatFromStatx(const struct statx& sx, struct stat& st) {
  std::memset(&st, 0, sizeof st);
  st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
  st.st_ino = sx.stx_ino;
  st.st_mode = sx.stx_mode;
  st.st_nlink = sx.stx_nlink;
  st.st_uid = sx.stx_uid;
  st.st_gid = sx.stx_gid;
  st.st_size = static_cast<off_t>(sx.stx_size);
  st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
  st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
  st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
}

// Fills `data` for the item `name` in the folder open as `dirFd` (AT_FDCWD:
// `name` is a whole path), whose host path is `hostPath`. One statx of the
// item itself gives its kind, times and birth time; a link is followed to
// its target, as stat would (a dangling link shows as itself). A listing's
// entry type (`type`, DT_UNKNOWN when not known) says beforehand whether
// the item is a link, so a link costs only the statx of its target.
bool FillFindDataAt(int dirFd, const char* name, unsigned char type, const std::wstring& shownName,
                    const std::string& hostPath, WIN32_FIND_DATAW& data, int itemFd = -1) {
  constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;
  struct statx sx;
  bool isLink = false;
  bool haveBirth = false;
  if (type == DT_LNK && statx(dirFd, name, 0, kWanted, &sx) == 0) {
    isLink = true;
    haveBirth = sx.stx_mask & STATX_BTIME;
  } else {
    if (statx(dirFd, name, AT_SYMLINK_NOFOLLOW, kWanted, &sx) != 0) return false;
    isLink = S_ISLNK(sx.stx_mode);
    haveBirth = sx.stx_mask & STATX_BTIME;
    if (isLink && type != DT_LNK) {
      struct statx target;
      if (statx(dirFd, name, 0, kWanted, &target) == 0) {
        sx = target;
        haveBirth = sx.stx_mask & STATX_BTIME;
      } else {
        haveBirth = false;
      }
    } else if (isLink) {
      haveBirth = false;  // the target was looked for above and is missing
    }
  }
  struct stat st;
  StatFromStatx(sx, st);
  std::memset(&data, 0, sizeof data);
  data.dwFileAttributes = detail::AttributesOfKnown(hostPath, st, isLink, itemFd);
  if (shownName == L"." || shownName == L"..") data.dwFileAttributes &= ~FILE_ATTRIBUTE_HIDDEN;
  if (data.dwFileAttributes == 0) data.dwFileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (haveBirth) {
    struct timespec ts {};
    ts.tv_sec = sx.stx_btime.tv_sec;
    ts.tv_nsec = sx.stx_btime.tv_nsec;
    data.ftCreationTime = detail::FileTimeFromTimespec(ts);
  } else {
    data.ftCreationTime = detail::FileTimeFromTimespec(st.st_mtim);
  }
  data.ftLastAccessTime = detail::FileTimeFromTimespec(st.st_atim);
  data.ftLastWriteTime = detail::FileTimeFromTimespec(st.st_mtim);
  uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data.nFileSizeLow = static_cast<DWORD>(size);
  size_t n = std::min<size_t>(shownName.size(), MAX_PATH - 1);
  std::copy(shownName.begin(), shownName.begin() + static_cast<long>(n), data.cFileName);
  data.cFileName[n] = 0;
  return true;
}

bool FillFindData(const std::wstring& name, const std::string& hostPath, WIN32_FIND_DATAW& data) {
  return FillFindDataAt(AT_FDCWD, hostPath.c_str(), DT_UNKNOWN, name, hostPath, data);
}

// The attribute calls on a disc image's drive, asked after the path did not
// map (such a drive's root is a file): true with the item's data; false with
// the mapping's error kept when the path is on no such drive.
bool CdImageItemOf(LPCWSTR path, WIN32_FIND_DATAW& data) {
  const DWORD mappingError = GetLastError();
  std::wstring full;
  std::string sheet;
  std::wstring rest;
  if (!FullWindowsPath(path, full) || !detail::OnCdImageDrive(full, sheet, rest)) {
    SetLastError(mappingError);
    return false;
  }
  return detail::CdImageItem(sheet, rest, data);
}

}  // namespace

namespace sonvera::win32 {

bool MatchesWindowsPattern(std::wstring_view pattern, std::wstring_view name, bool caseSensitive) {
  std::wstring p = DosPattern(pattern);
  std::wstring n(name);
  if (!caseSensitive) {
    // Upcase only the ordinary characters; the DOS wildcards are beyond
    // the range upcasing touches.
    std::wstring up = UpcaseWindowsName(p);
    for (size_t i = 0; i < p.size(); ++i)
      if (p[i] != kDosStar && p[i] != kDosQm && p[i] != kDosDot) p[i] = up[i];
    n = UpcaseWindowsName(n);
  }
  return MatchDos(p, 0, n, 0, n.rfind(L'.'));
}

}  // namespace sonvera::win32

HANDLE FindFirstFileExW(LPCWSTR lpFileName, FINDEX_INFO_LEVELS fInfoLevelId, LPVOID lpFindFileData,
                        FINDEX_SEARCH_OPS fSearchOp, LPVOID lpSearchFilter, DWORD dwAdditionalFlags) {
  if (!lpFileName || !lpFindFileData || lpSearchFilter || fInfoLevelId >= FindExInfoMaxInfoLevel ||
      fSearchOp >= FindExSearchMaxSearchOp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  if (fSearchOp == FindExSearchLimitToDevices) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return INVALID_HANDLE_VALUE;
  }
  // The pattern is taken from the text as written: path normalisation would
  // strip the trailing dot that means "no extension".
  std::wstring raw(lpFileName);
  std::replace(raw.begin(), raw.end(), L'/', L'\\');
  size_t slash = raw.rfind(L'\\');
  std::wstring folderText, pattern;
  if (slash == std::wstring::npos) {
    if (raw.size() >= 2 && raw[1] == L':') {
      folderText = raw.substr(0, 2);
      pattern = raw.substr(2);
    } else {
      folderText = L".";
      pattern = raw;
    }
  } else {
    folderText = raw.substr(0, slash + 1);
    pattern = raw.substr(slash + 1);
  }
  // Trailing spaces go, as in any final path component.
  while (!pattern.empty() && pattern.back() == L' ') pattern.pop_back();
  if (pattern.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::wstring folderFull;
  if (!FullWindowsPath(folderText, folderFull)) return INVALID_HANDLE_VALUE;
  // A pattern with wildcards is matched against a pass over the folder,
  // whose entries are then looked at relative to the open folder. A folder
  // named exactly as it is on the host is opened at once (the open is its
  // look-up); the path is mapped in full only when that fails.
  const bool plainName = pattern.find_first_of(L"*?") == std::wstring::npos && pattern.back() != L'.';
  std::string hostFolder;
  int dirFd = -1;
  if (!plainName && detail::ExactHostPath(folderFull, hostFolder))
    dirFd = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st;
  bool statted = false;  // st holds the mapping's lstat of hostFolder
  if (dirFd >= 0) {
  } else if (!detail::MapToHostPathStat(folderFull, static_cast<int>(MapPurpose::Existing), hostFolder, &st,
                                        &statted)) {
    if (GetLastError() == ERROR_FILE_NOT_FOUND) SetLastError(ERROR_PATH_NOT_FOUND);
    // A disc image's drive lists the disc's track files.
    std::string sheet;
    std::wstring rest;
    if (detail::OnCdImageDrive(folderFull, sheet, rest)) {
      for (wchar_t c : pattern)
        if (c == L':' || (c >= 1 && c <= 31) || c == L'|') {
          SetLastError(ERROR_INVALID_NAME);
          return INVALID_HANDLE_VALUE;
        }
      auto object = std::make_shared<FindObject>();
      if (fSearchOp == FindExSearchLimitToDirectories ||
          !detail::FindCdImageEntries(sheet, rest, pattern, dwAdditionalFlags & FIND_FIRST_EX_CASE_SENSITIVE,
                                      object->entries)) {
        if (fSearchOp == FindExSearchLimitToDirectories) SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
      }
      *static_cast<WIN32_FIND_DATAW*>(lpFindFileData) = object->entries[0];
      object->next = 1;
      HANDLE h = RegisterHandle(object);
      if (!h) return INVALID_HANDLE_VALUE;
      SetLastError(ERROR_SUCCESS);
      return h;
    }
    return INVALID_HANDLE_VALUE;
  }
  // The mapping's look at the folder serves unless it was a link (followed
  // here) or no folder.
  if (dirFd < 0 && (!statted || !S_ISDIR(st.st_mode)) &&
      (stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  for (wchar_t c : pattern)
    if (c == L':' || (c >= 1 && c <= 31) || c == L'|') {
      if (dirFd >= 0) close(dirFd);
      SetLastError(ERROR_INVALID_NAME);
      return INVALID_HANDLE_VALUE;
    }
  const bool caseSensitive = dwAdditionalFlags & FIND_FIRST_EX_CASE_SENSITIVE;
  const bool onlyFolders = fSearchOp == FindExSearchLimitToDirectories;
  // Drive and share roots have no "." and ".." entries on Windows.
  std::wstring trimmed = folderFull;
  while (trimmed.size() > 3 && trimmed.back() == L'\\') trimmed.pop_back();
  bool isRoot = (trimmed.size() == 3 && trimmed[1] == L':') ||
                (trimmed.rfind(L"\\\\", 0) == 0 && std::count(trimmed.begin() + 2, trimmed.end(), L'\\') <= 1);
  std::vector<FoundEntry> found;
  if (plainName) {
    // A plain name matches the names equal to it without case: one look-up
    // in the folder's kept listing instead of a pass over the folder.
    std::vector<detail::FolderMatch> matches;
    if (!detail::MatchFolderEntries(hostFolder, pattern, matches)) {
      FailWithErrno();
      return INVALID_HANDLE_VALUE;
    }
    for (detail::FolderMatch& m : matches) {
      if (isRoot && (m.hostName == "." || m.hostName == "..")) continue;
      if (caseSensitive && m.windowsName != pattern) continue;
      found.push_back({std::move(m.windowsName), HostJoin(hostFolder, m.hostName), std::move(m.hostName), DT_UNKNOWN});
    }
  } else {
    if (dirFd < 0) dirFd = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
      FailWithErrno();
      return INVALID_HANDLE_VALUE;
    }
    alignas(8) char buffer[32768];
    for (;;) {
      const ssize_t got = getdents64(dirFd, buffer, sizeof buffer);
      if (got < 0) {
        const int error = errno;
        close(dirFd);
        errno = error;
        FailWithErrno();
        return INVALID_HANDLE_VALUE;
      }
      if (got == 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const struct dirent64*>(buffer + at);
        at += e->d_reclen;
        std::string_view hostName = e->d_name;
        if (isRoot && (hostName == "." || hostName == "..")) continue;
        std::wstring name = HostNameToWindows(hostName);
        if (!MatchesWindowsPattern(pattern, name, caseSensitive)) continue;
        found.push_back({name, HostJoin(hostFolder, hostName), std::string(hostName), e->d_type});
      }
    }
  }
  std::sort(found.begin(), found.end(), [](const FoundEntry& a, const FoundEntry& b) {
    auto rank = [](const std::wstring& n) { return n == L"." ? 0 : n == L".." ? 1 : 2; };
    if (rank(a.name) != rank(b.name)) return rank(a.name) < rank(b.name);
    std::wstring ua = UpcaseWindowsName(a.name), ub = UpcaseWindowsName(b.name);
    return ua != ub ? ua < ub : a.name < b.name;
  });
  auto object = std::make_shared<FindObject>();
  bool denied = false;
  const FoundEntry* passedBy = nullptr;
  for (const FoundEntry& f : found) {
    // A search for folders passes by the entries the listing already shows
    // to be no folder and no link (which may lead to one).
    if (onlyFolders && f.type != DT_UNKNOWN && f.type != DT_DIR && f.type != DT_LNK) {
      if (!passedBy) passedBy = &f;
      continue;
    }
    WIN32_FIND_DATAW data;
    // The folder's own entry reads its stored bits through the open folder.
    const bool filled = dirFd >= 0 ? FillFindDataAt(dirFd, f.hostName.c_str(), f.type, f.name, f.hostPath, data,
                                                    f.hostName == "." ? dirFd : -1)
                                   : FillFindData(f.name, f.hostPath, data);
    if (!filled) {
      // Vanished meanwhile, or in a folder the user may list but not
      // enter (read without search permission), where no entry can be
      // looked at.
      if (errno == EACCES) denied = true;
      continue;
    }
    if (onlyFolders && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    object->entries.push_back(data);
  }
  // Nothing found, but entries passed by unseen: whether the folder may be
  // entered at all decides between "denied" and "none" as a look at every
  // entry would have.
  if (object->entries.empty() && passedBy && !denied) {
    struct statx sx;
    if (statx(dirFd, passedBy->hostName.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) != 0 && errno == EACCES)
      denied = true;
  }
  if (dirFd >= 0) close(dirFd);
  if (object->entries.empty()) {
    SetLastError(denied ? ERROR_ACCESS_DENIED : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *static_cast<WIN32_FIND_DATAW*>(lpFindFileData) = object->entries[0];
  object->next = 1;
  HANDLE h = RegisterHandle(object);
  if (!h) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return h;
}

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  return FindFirstFileExW(lpFileName, FindExInfoStandard, lpFindFileData, FindExSearchNameMatch, nullptr, 0);
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto find = LookupHandleAs<FindObject>(hFindFile);
  if (!find) return FailWith(ERROR_INVALID_HANDLE);
  if (!lpFindFileData) return FailWith(ERROR_INVALID_PARAMETER);
  if (find->next >= find->entries.size()) return FailWith(ERROR_NO_MORE_FILES);
  *lpFindFileData = find->entries[find->next++];
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  if (!LookupHandleAs<FindObject>(hFindFile)) return FailWith(ERROR_INVALID_HANDLE);
  return CloseHandle(hFindFile);
}

// ---- names and folders ----

BOOL DeleteFileW(LPCWSTR lpFileName) {
  if (!lpFileName) return FailWith(ERROR_INVALID_PARAMETER);
  std::string host;
  if (!MapToHostPath(lpFileName, MapPurpose::Existing, host)) return FALSE;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return FailWithErrno();
  if (S_ISDIR(st.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
  if (!S_ISLNK(st.st_mode) && detail::IsReadOnlyMode(st.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
  if (!detail::DeleteAllowedBySharing(host)) return FALSE;
  if (unlink(host.c_str()) != 0) return FailWithErrno();
  return TRUE;
}

BOOL CopyFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, LPPROGRESS_ROUTINE lpProgressRoutine,
                 LPVOID lpData, LPBOOL pbCancel, DWORD dwCopyFlags) {
  if (!lpExistingFileName || !lpNewFileName) return FailWith(ERROR_INVALID_PARAMETER);
  return CopyHostFile(lpExistingFileName, lpNewFileName, lpProgressRoutine, lpData, pbCancel,
                      dwCopyFlags & COPY_FILE_FAIL_IF_EXISTS, false);
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists) {
  return CopyFileExW(lpExistingFileName, lpNewFileName, nullptr, nullptr, nullptr,
                     bFailIfExists ? COPY_FILE_FAIL_IF_EXISTS : 0);
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags) {
  if (!lpExistingFileName) return FailWith(ERROR_INVALID_PARAMETER);
  if (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT) {
    // Windows queues these for the next boot (administrators only); nothing
    // here would carry them out, so the request is refused.
    return FailWith(ERROR_ACCESS_DENIED);
  }
  if (!lpNewFileName) return FailWith(ERROR_INVALID_PARAMETER);
  if (dwFlags & MOVEFILE_CREATE_HARDLINK) return FailWith(ERROR_INVALID_PARAMETER);
  std::string src;
  if (!MapToHostPath(lpExistingFileName, MapPurpose::Existing, src)) return FALSE;
  struct stat sst;
  if (lstat(src.c_str(), &sst) != 0) return FailWithErrno();
  std::string literal, existing;
  if (!MapTarget(lpNewFileName, literal, existing)) return FALSE;
  const bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;
  bool sameItem = false;
  if (!existing.empty()) {
    struct stat dst;
    if (lstat(existing.c_str(), &dst) == 0) {
      sameItem = dst.st_dev == sst.st_dev && dst.st_ino == sst.st_ino;
      if (!sameItem) {
        if (!replace) return FailWith(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(dst.st_mode) || S_ISDIR(sst.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
        if (detail::IsReadOnlyMode(dst.st_mode) && !S_ISLNK(dst.st_mode)) return FailWith(ERROR_ACCESS_DENIED);
        if (!detail::DeleteAllowedBySharing(existing)) return FALSE;
      }
    }
  }
  if (!detail::DeleteAllowedBySharing(src)) return FALSE;
  // A rename onto another name of the same item changes only its case; an
  // existing other item is replaced under its own host name.
  std::string target = sameItem || existing.empty() ? literal : existing;
  if (sameItem && target == src) return TRUE;
  int rc = replace || sameItem ? rename(src.c_str(), target.c_str())
                               : renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
  if (rc != 0 && errno == EEXIST) return FailWith(ERROR_ALREADY_EXISTS);
  if (rc != 0 && errno == EXDEV) {
    if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(sst.st_mode)) return FailWith(ERROR_NOT_SAME_DEVICE);
    if (!CopyHostFile(lpExistingFileName, lpNewFileName, nullptr, nullptr, nullptr, !replace,
                      dwFlags & MOVEFILE_WRITE_THROUGH))
      return FALSE;
    // The source goes once the copy is complete; a read-only source may go too.
    if (unlink(src.c_str()) != 0) {
      DWORD error = ErrorFromErrno(errno);
      std::string copied;
      if (MapToHostPath(lpNewFileName, MapPurpose::Existing, copied)) unlink(copied.c_str());
      return FailWith(error);
    }
    return TRUE;
  }
  if (rc != 0) return FailWithErrno();
  if (dwFlags & MOVEFILE_WRITE_THROUGH) {
    int fd = open(HostParent(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
  }
  return TRUE;
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName) {
  return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  (void)lpSecurityAttributes;
  if (!lpPathName) return FailWith(ERROR_INVALID_PARAMETER);
  std::string literal, existing;
  if (!MapTarget(lpPathName, literal, existing)) return FALSE;
  if (!existing.empty()) return FailWith(ERROR_ALREADY_EXISTS);
  if (mkdir(literal.c_str(), 0777) != 0) {
    if (errno == ENOENT) return FailWith(ERROR_PATH_NOT_FOUND);
    return FailWithErrno();
  }
  return TRUE;
}

BOOL CreateDirectoryExW(LPCWSTR lpTemplateDirectory, LPCWSTR lpNewDirectory,
                        LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  if (!lpNewDirectory) return FailWith(ERROR_INVALID_PARAMETER);
  std::string templ;
  if (lpTemplateDirectory && !MapToHostPath(lpTemplateDirectory, MapPurpose::Existing, templ)) return FALSE;
  if (!CreateDirectoryW(lpNewDirectory, lpSecurityAttributes)) return FALSE;
  if (!templ.empty()) {
    // The new folder takes the template's attributes.
    std::string created;
    if (MapToHostPath(lpNewDirectory, MapPurpose::Existing, created)) CopyStoredAttributes(templ, created);
  }
  return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName) {
  if (!lpPathName) return FailWith(ERROR_INVALID_PARAMETER);
  std::string host;
  if (!MapToHostPath(lpPathName, MapPurpose::Existing, host)) return FALSE;
  struct stat st;
  if (lstat(host.c_str(), &st) != 0) return FailWithErrno();
  if (!S_ISDIR(st.st_mode)) return FailWith(ERROR_DIRECTORY);
  if (rmdir(host.c_str()) != 0) {
    if (errno == ENOTEMPTY || errno == EEXIST) return FailWith(ERROR_DIR_NOT_EMPTY);
    if (errno == EBUSY) return FailWith(ERROR_SHARING_VIOLATION);
    return FailWithErrno();
  }
  return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR lpFileName) {
  if (!lpFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  std::string host;
  struct stat st;
  bool found = false;
  if (!detail::MapToHostPathStat(lpFileName, static_cast<int>(MapPurpose::Existing), host, &st, &found)) {
    WIN32_FIND_DATAW data;
    if (CdImageItemOf(lpFileName, data)) return data.dwFileAttributes;
    return INVALID_FILE_ATTRIBUTES;
  }
  // The mapping's lstat of a file that is no link is the file's own stat:
  // no second look at it. Links are followed and folders looked at as
  // before (a drive's root is stat'ed by the mapping, not lstat'ed).
  if (found && !S_ISLNK(st.st_mode) && !S_ISDIR(st.st_mode)) return detail::AttributesOfKnown(host, st, false);
  return detail::AttributesOfPath(host);
}

BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation) {
  if (!lpFileName || !lpFileInformation) return FailWith(ERROR_INVALID_PARAMETER);
  if (fInfoLevelId != GetFileExInfoStandard) return FailWith(ERROR_INVALID_PARAMETER);
  std::string host;
  WIN32_FIND_DATAW data;
  // The item's own statx tells whether the names exist as written; only
  // when it does not is the path mapped in full.
  if (detail::ExactHostPath(lpFileName, host) && FillFindData(L"", host, data)) {
  } else if (!MapToHostPath(lpFileName, MapPurpose::Existing, host)) {
    if (!CdImageItemOf(lpFileName, data)) return FALSE;
  } else if (!FillFindData(L"", host, data)) {
    return FailWithErrno();
  }
  auto* info = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
  info->dwFileAttributes = data.dwFileAttributes;
  info->ftCreationTime = data.ftCreationTime;
  info->ftLastAccessTime = data.ftLastAccessTime;
  info->ftLastWriteTime = data.ftLastWriteTime;
  info->nFileSizeHigh = data.nFileSizeHigh;
  info->nFileSizeLow = data.nFileSizeLow;
  return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes) {
  if (!lpFileName) return FailWith(ERROR_INVALID_PARAMETER);
  std::string host;
  if (!MapToHostPath(lpFileName, MapPurpose::Existing, host)) return FALSE;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return FailWithErrno();
  if (dwFileAttributes == FILE_ATTRIBUTE_NORMAL) dwFileAttributes = 0;
  return detail::StoreAttributes(host, st, dwFileAttributes) ? TRUE : FALSE;
}

// ---- full, long and short names ----

DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart) {
  if (lpFilePart) *lpFilePart = nullptr;
  if (!lpFileName || !*lpFileName) {
    SetLastError(ERROR_INVALID_NAME);
    return 0;
  }
  std::wstring full;
  if (!FullWindowsPath(lpFileName, full)) return 0;
  DWORD result;
  if (!CheckedWideCopy(full, nBufferLength, lpBuffer, result)) return result;
  if (lpFilePart && !full.empty() && full.back() != L'\\') {
    size_t slash = full.rfind(L'\\');
    // "\\server\share" has no file part; "C:\name" has "name".
    bool uncRoot = full.rfind(L"\\\\", 0) == 0 && std::count(full.begin() + 2, full.end(), L'\\') <= 1;
    if (slash != std::wstring::npos && !uncRoot) *lpFilePart = lpBuffer + slash + 1;
  }
  return result;
}

namespace {

DWORD SameNameIfExists(LPCWSTR in, LPWSTR out, DWORD cch) {
  if (!in) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string host;
  std::wstring text(in);  // the buffers may be the same
  if (!MapToHostPath(text, MapPurpose::Existing, host)) return 0;
  DWORD result;
  CheckedWideCopy(text, cch, out, result);
  return result;
}

}  // namespace

DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer) {
  return SameNameIfExists(lpszShortPath, lpszLongPath, cchBuffer);
}

DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer) {
  return SameNameIfExists(lpszLongPath, lpszShortPath, cchBuffer);
}

// ---- temporary files and the current folder ----

namespace {

// The user's own temporary folder, as Windows gives every user one: $TMPDIR
// when set, else "sonvera/temp" in the user's cache folder, made for the
// user alone on first use (the system's /tmp is shared by every user).
std::string UserTempFolder() {
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp == '/') return tmp;
  std::string cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg != nullptr && *xdg == '/') {
    cache = xdg;
  } else {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
      cache = home;
    else if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr)
      cache = user->pw_dir;
    else
      return "/tmp";
    cache += "/.cache";
  }
  const std::string folder = cache + "/sonvera/temp";
  return EnsureHostDir(folder, 0700) ? folder : "/tmp";
}

}  // namespace

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::wstring path = HostToMappedPath(UserTempFolder());
  if (path.back() != L'\\') path += L'\\';
  DWORD result;
  CheckedWideCopy(path, nBufferLength, lpBuffer, result);
  return result;
}

UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring folder(lpPathName);
  if (folder.empty()) folder = L".";
  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  std::wstring prefix = lpPrefixString ? std::wstring(lpPrefixString).substr(0, 3) : L"";
  auto nameFor = [&](UINT number) {
    wchar_t hex[16];
    std::swprintf(hex, 16, L"%X", number & 0xFFFFu);
    return folder + prefix + hex + L".tmp";
  };
  if (uUnique != 0) {
    std::wstring name = nameFor(uUnique);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    std::copy(name.begin(), name.end(), lpTempFileName);
    lpTempFileName[name.size()] = 0;
    return uUnique & 0xFFFFu;
  }
  std::string hostFolder;
  if (!MapToHostPath(folder, MapPurpose::Existing, hostFolder)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  struct stat st;
  if (stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  UINT start = static_cast<UINT>((now.tv_nsec / 1000) ^ now.tv_sec ^ (getpid() << 4)) & 0xFFFFu;
  if (start == 0) start = 1;
  UINT number = start;
  for (UINT tries = 0; tries < 0xFFFFu; ++tries) {
    std::wstring name = nameFor(number);
    if (name.size() >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      std::copy(name.begin(), name.end(), lpTempFileName);
      lpTempFileName[name.size()] = 0;
      SetLastError(ERROR_SUCCESS);
      return number;
    }
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS && error != ERROR_SHARING_VIOLATION)
      return 0;
    number = number == 0xFFFFu ? 1 : number + 1;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::wstring current = CurrentWindowsDirectory();
  DWORD result;
  CheckedWideCopy(current, nBufferLength, lpBuffer, result);
  return result;
}

BOOL SetCurrentDirectoryW(LPCWSTR lpPathName) {
  if (!lpPathName) return FailWith(ERROR_INVALID_PARAMETER);
  return SetCurrentWindowsDirectory(lpPathName) ? TRUE : FALSE;
}

namespace sonvera::win32 {

bool IsExistingFile(const wchar_t* path) {
  if (path == nullptr || *path == 0) return false;
  const DWORD attributes = GetFileAttributesW(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace sonvera::win32
