// Path* functions on Windows path text.

#include <sys/stat.h>

#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "platform/shlwapi/Shlwapi.h"
#include "platform/shlwapi/detail/CaseFold.h"
#include "platform/win32/files/PathMapping.h"

namespace {

bool IsSep(wchar_t c) { return c == L'\\'; }
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool HasDrive(const wchar_t* p) { return p && IsLetter(p[0]) && p[1] == L':'; }
wchar_t Upper(wchar_t c) { return sonvera::shlwapi::detail::FoldUpper(c); }

bool EqualNoCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

// Copies a result into a MAX_PATH buffer; false (and the buffer emptied)
// when it does not fit.
bool PutPath(LPWSTR dest, const std::wstring& text) {
  if (text.size() >= MAX_PATH) {
    dest[0] = 0;
    return false;
  }
  wmemcpy(dest, text.c_str(), text.size() + 1);
  return true;
}

// Length of the root of a path: "C:\" (3), "C:" (2), "\" (1),
// "\\server\share\" or "\\server\share" (all of it), 0 for a relative path.
size_t RootLength(const std::wstring& p) {
  if (p.size() >= 2 && IsSep(p[0]) && IsSep(p[1])) {
    size_t server = p.find(L'\\', 2);
    if (server == std::wstring::npos) return p.size();
    size_t share = p.find(L'\\', server + 1);
    return share == std::wstring::npos ? p.size() : share + 1;
  }
  if (HasDrive(p.c_str())) return p.size() >= 3 && IsSep(p[2]) ? 3 : 2;
  if (!p.empty() && IsSep(p[0])) return 1;
  return 0;
}

std::vector<std::wstring> Split(const std::wstring& s) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find(L'\\', start);
    if (end == std::wstring::npos) end = s.size();
    parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Removes "." and ".." components. ".." never climbs above the root (nor
// over the server and share of a UNC path); at the start of a relative
// path it is dropped. A naked drive ("C:") gets its backslash.
std::wstring Canonical(const std::wstring& in) {
  if (in.empty()) return L"\\";
  std::wstring root;
  std::wstring rest;
  if (in.size() >= 2 && IsSep(in[0]) && IsSep(in[1])) {
    size_t len = RootLength(in);
    root = in.substr(0, len);
    rest = in.substr(len);
  } else if (HasDrive(in.c_str())) {
    root = in.substr(0, 2) + L"\\";
    rest = in.substr(in.size() >= 3 && IsSep(in[2]) ? 3 : 2);
  } else if (IsSep(in[0])) {
    root = L"\\";
    rest = in.substr(1);
  } else {
    rest = in;
  }
  bool trailing = !rest.empty() && IsSep(rest.back());
  std::vector<std::wstring> out;
  for (const auto& part : Split(rest)) {
    if (part == L"." || part.empty()) continue;
    if (part == L"..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(part);
  }
  std::wstring result = root;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) result += L'\\';
    result += out[i];
  }
  if (trailing && !out.empty()) result += L'\\';
  return result;
}

// Components of a path for prefix comparisons: the root as one component
// (without its final backslash, so "C:\" and "C:" compare equal), then each name.
std::vector<std::wstring> Components(const std::wstring& p, size_t& rootLen) {
  rootLen = RootLength(p);
  std::vector<std::wstring> parts;
  if (rootLen) parts.push_back(p.substr(0, rootLen));
  std::wstring rest = p.substr(rootLen);
  if (!rest.empty()) {
    for (auto& s : Split(rest))
      if (!s.empty()) parts.push_back(s);
  }
  return parts;
}

std::wstring TrimSep(std::wstring s) {
  while (s.size() > 1 && IsSep(s.back()) && !(s.size() == 3 && s[1] == L':')) s.pop_back();
  return s;
}

bool StatPath(LPCWSTR path, struct stat& st) {
  if (!path || !*path) return false;
  std::string host;
  if (!sonvera::win32::MapToHostPath(path, sonvera::win32::MapPurpose::Existing, host)) return false;
  return stat(host.c_str(), &st) == 0;
}

// '*' any run (including dots), '?' one character, case ignored unless
// told otherwise. One back-track point per '*' (the last one seen): a
// later '*' never needs an earlier one's other choices, so the walk is at
// most name times spec long, whatever the pattern holds.
bool Match(const wchar_t* name, const wchar_t* spec, const wchar_t* specEnd, bool ignoreCase = true) {
  auto same = [ignoreCase](wchar_t a, wchar_t b) { return a == b || (ignoreCase && Upper(a) == Upper(b)); };
  const wchar_t* star = nullptr;
  const wchar_t* mark = nullptr;
  while (*name) {
    if (spec < specEnd && *spec == L'*') {
      star = ++spec;
      mark = name;
    } else if (spec < specEnd && (*spec == L'?' || same(*spec, *name))) {
      ++spec;
      ++name;
    } else if (star != nullptr) {
      spec = star;
      name = ++mark;
    } else {
      return false;
    }
  }
  while (spec < specEnd && *spec == L'*') ++spec;
  return spec == specEnd;
}

bool MatchOne(const wchar_t* name, const wchar_t* spec, const wchar_t* specEnd) {
  // "*.*" matches every name, with or without a dot, as on Windows.
  if (specEnd - spec == 3 && wcsncmp(spec, L"*.*", 3) == 0) return true;
  return Match(name, spec, specEnd);
}

}  // namespace

BOOL PathFileExistsW(LPCWSTR pszPath) {
  struct stat st{};
  return StatPath(pszPath, st) ? TRUE : FALSE;
}

BOOL PathIsDirectoryW(LPCWSTR pszPath) {
  struct stat st{};
  if (!StatPath(pszPath, st)) return FALSE;
  return S_ISDIR(st.st_mode) ? 0x10 : FALSE;
}

LPWSTR PathCombineW(LPWSTR pszDest, LPCWSTR pszDir, LPCWSTR pszFile) {
  if (!pszDest) return nullptr;
  if (!pszDir && !pszFile) {
    pszDest[0] = 0;
    return nullptr;
  }
  std::wstring dir = pszDir ? pszDir : L"";
  std::wstring file = pszFile ? pszFile : L"";
  std::wstring joined;
  if (file.empty()) {
    joined = dir;
  } else if (PathIsUNCW(file.c_str()) || HasDrive(file.c_str())) {
    joined = file;
  } else if (IsSep(file[0])) {
    // A rooted name goes onto the root of the folder.
    std::wstring root = dir.substr(0, RootLength(dir));
    if (!root.empty() && IsSep(root.back())) root.pop_back();
    joined = root + file;
  } else {
    joined = dir;
    if (!joined.empty() && !IsSep(joined.back())) joined += L'\\';
    joined += file;
  }
  std::wstring result = Canonical(joined);
  if (!PutPath(pszDest, result)) return nullptr;
  return pszDest;
}

BOOL PathAppendW(LPWSTR pszPath, LPCWSTR pszMore) {
  if (!pszPath || !pszMore) return FALSE;
  // Leading backslashes of the appended part are dropped unless it is UNC.
  if (!PathIsUNCW(pszMore))
    while (IsSep(*pszMore)) ++pszMore;
  wchar_t buffer[MAX_PATH];
  std::wstring dir = pszPath;
  if (!PathCombineW(buffer, dir.empty() ? nullptr : dir.c_str(), pszMore)) return FALSE;
  wmemcpy(pszPath, buffer, wcslen(buffer) + 1);
  return TRUE;
}

LPWSTR PathAddBackslashW(LPWSTR pszPath) {
  if (!pszPath) return nullptr;
  size_t len = wcslen(pszPath);
  if (len && !IsSep(pszPath[len - 1])) {
    if (len + 1 >= MAX_PATH) return nullptr;
    pszPath[len++] = L'\\';
    pszPath[len] = 0;
  }
  return pszPath + len;
}

LPWSTR PathRemoveBackslashW(LPWSTR pszPath) {
  if (!pszPath) return nullptr;
  size_t len = wcslen(pszPath);
  if (!len) return pszPath;
  LPWSTR last = pszPath + len - 1;
  if (IsSep(*last) && !PathIsRootW(pszPath)) {
    *last = 0;
    return last;
  }
  return last;
}

BOOL PathRemoveFileSpecW(LPWSTR pszPath) {
  if (!pszPath || !*pszPath) return FALSE;
  std::wstring p = pszPath;
  size_t root = RootLength(p);
  // A UNC root ends before the backslash after the share.
  if (root > 3 && p[0] == L'\\' && IsSep(p[root - 1])) --root;
  size_t cut;
  size_t sep = p.find_last_of(L'\\');
  if (sep == std::wstring::npos || sep < root) {
    // Nothing but a name after the root (or no root at all).
    cut = root;
  } else {
    cut = sep;
    // Keep the root's own backslash ("C:\x" -> "C:\", "\x" -> "\").
    if (sep + 1 == root) cut = root;
  }
  if (cut >= p.size()) return FALSE;
  pszPath[cut] = 0;
  return TRUE;
}

void PathStripPathW(LPWSTR pszPath) {
  if (!pszPath) return;
  LPWSTR name = PathFindFileNameW(pszPath);
  if (name != pszPath) wmemmove(pszPath, name, wcslen(name) + 1);
}

BOOL PathStripToRootW(LPWSTR pszPath) {
  if (!pszPath) return FALSE;
  std::wstring p = pszPath;
  size_t root = RootLength(p);
  // The root of "\\server\share\x" is "\\server\share".
  if (root > 3 && p[0] == L'\\' && IsSep(p[root - 1])) --root;
  if (HasDrive(p.c_str()) && root == 2) root = 2;
  pszPath[root] = 0;
  return root ? TRUE : FALSE;
}

LPWSTR PathFindFileNameW(LPCWSTR pszPath) {
  if (!pszPath) return nullptr;
  const wchar_t* name = pszPath;
  for (const wchar_t* p = pszPath; *p; ++p) {
    if ((*p == L'\\' || *p == L'/' || *p == L':') && p[1] && p[1] != L'\\' && p[1] != L'/') name = p + 1;
  }
  return const_cast<LPWSTR>(name);
}

LPWSTR PathFindExtensionW(LPCWSTR pszPath) {
  if (!pszPath) return nullptr;
  const wchar_t* dot = nullptr;
  const wchar_t* p = pszPath;
  for (; *p; ++p) {
    // A backslash or a space after the dot means the dot was no extension.
    if (*p == L'\\' || *p == L' ') dot = nullptr;
    else if (*p == L'.') dot = p;
  }
  return const_cast<LPWSTR>(dot ? dot : p);
}

BOOL PathAddExtensionW(LPWSTR pszPath, LPCWSTR pszExt) {
  if (!pszPath) return FALSE;
  if (*PathFindExtensionW(pszPath)) return FALSE;
  if (!pszExt || !*pszExt) pszExt = L".exe";
  size_t len = wcslen(pszPath), ext = wcslen(pszExt);
  if (len + ext >= MAX_PATH) return FALSE;
  wmemcpy(pszPath + len, pszExt, ext + 1);
  return TRUE;
}

BOOL PathRenameExtensionW(LPWSTR pszPath, LPCWSTR pszExt) {
  if (!pszPath || !pszExt) return FALSE;
  LPWSTR dot = PathFindExtensionW(pszPath);
  size_t keep = static_cast<size_t>(dot - pszPath), ext = wcslen(pszExt);
  if (keep + ext >= MAX_PATH) return FALSE;
  wmemcpy(dot, pszExt, ext + 1);
  return TRUE;
}

void PathRemoveExtensionW(LPWSTR pszPath) {
  if (!pszPath) return;
  *PathFindExtensionW(pszPath) = 0;
}

BOOL PathIsRelativeW(LPCWSTR pszPath) {
  if (!pszPath || !*pszPath) return TRUE;
  if (IsSep(pszPath[0]) || HasDrive(pszPath)) return FALSE;
  return TRUE;
}

BOOL PathIsRootW(LPCWSTR pszPath) {
  if (!pszPath || !*pszPath) return FALSE;
  if (IsSep(pszPath[0])) {
    if (!pszPath[1]) return TRUE;
    if (IsSep(pszPath[1])) {
      // "\\", "\\server" and "\\server\share" are roots; "\\server\" and
      // anything after the share are not.
      const wchar_t* sep = wcschr(pszPath + 2, L'\\');
      if (!sep) return TRUE;
      return sep[1] && !wcschr(sep + 1, L'\\');
    }
    return FALSE;
  }
  return HasDrive(pszPath) && IsSep(pszPath[2]) && !pszPath[3];
}

BOOL PathIsUNCW(LPCWSTR pszPath) {
  if (!pszPath || !IsSep(pszPath[0]) || !IsSep(pszPath[1])) return FALSE;
  // "\\?\C:\..." is a long local path; "\\?\UNC\..." is UNC.
  if (pszPath[2] == L'?' && IsSep(pszPath[3])) return wcsncmp(pszPath + 4, L"UNC\\", 4) == 0;
  return TRUE;
}

BOOL PathIsUNCServerW(LPCWSTR pszPath) {
  if (!PathIsUNCW(pszPath)) return FALSE;
  return wcschr(pszPath + 2, L'\\') == nullptr;
}

BOOL PathIsUNCServerShareW(LPCWSTR pszPath) {
  if (!PathIsUNCW(pszPath)) return FALSE;
  const wchar_t* sep = wcschr(pszPath + 2, L'\\');
  // Exactly "\\server\share": a non-empty share and nothing after it.
  return sep && sep > pszPath + 2 && sep[1] && !wcschr(sep + 1, L'\\');
}

BOOL PathIsNetworkPathW(LPCWSTR pszPath) {
  // Mapped network drives are host mounts here; only UNC names count.
  return PathIsUNCW(pszPath);
}

BOOL PathIsURLW(LPCWSTR pszPath) {
  if (!pszPath) return FALSE;
  // A scheme of at least two letters, digits, '+', '-' or '.', then ':'.
  const wchar_t* p = pszPath;
  if (!IsLetter(*p)) return FALSE;
  while (*p && (IsLetter(*p) || (*p >= L'0' && *p <= L'9') || *p == L'+' || *p == L'-' || *p == L'.')) ++p;
  return *p == L':' && p - pszPath >= 2;
}

int PathGetDriveNumberW(LPCWSTR pszPath) {
  if (!pszPath) return -1;
  if (wcsncmp(pszPath, L"\\\\?\\", 4) == 0) pszPath += 4;
  if (!HasDrive(pszPath)) return -1;
  return Upper(pszPath[0]) - L'A';
}

LPWSTR PathBuildRootW(LPWSTR szRoot, int iDrive) {
  if (!szRoot) return nullptr;
  if (iDrive >= 0 && iDrive < 26) {
    szRoot[0] = static_cast<wchar_t>(L'A' + iDrive);
    szRoot[1] = L':';
    szRoot[2] = L'\\';
    szRoot[3] = 0;
  } else {
    szRoot[0] = 0;
  }
  return szRoot;
}

HRESULT PathMatchSpecExW(LPCWSTR pszFile, LPCWSTR pszSpec, DWORD dwFlags) {
  if (!pszFile || !pszSpec) return E_INVALIDARG;
  if (!(dwFlags & PMSF_MULTIPLE)) {
    return MatchOne(pszFile, pszSpec, pszSpec + wcslen(pszSpec)) ? S_OK : S_FALSE;
  }
  const wchar_t* p = pszSpec;
  while (*p) {
    if (!(dwFlags & PMSF_DONT_STRIP_SPACES))
      while (*p == L' ') ++p;
    const wchar_t* end = wcschr(p, L';');
    if (!end) end = p + wcslen(p);
    const wchar_t* specEnd = end;
    if (!(dwFlags & PMSF_DONT_STRIP_SPACES))
      while (specEnd > p && specEnd[-1] == L' ') --specEnd;
    if (specEnd > p && MatchOne(pszFile, p, specEnd)) return S_OK;
    p = *end ? end + 1 : end;
  }
  return S_FALSE;
}

bool sonvera::shlwapi::MatchWildcard(const wchar_t* text, const wchar_t* spec, bool ignoreCase) {
  if (text == nullptr || spec == nullptr) return false;
  return Match(text, spec, spec + wcslen(spec), ignoreCase);
}

BOOL PathMatchSpecW(LPCWSTR pszFile, LPCWSTR pszSpec) {
  // Several specs may be given, separated by ';'.
  return PathMatchSpecExW(pszFile, pszSpec, PMSF_MULTIPLE) == S_OK;
}

BOOL PathCanonicalizeW(LPWSTR pszBuf, LPCWSTR pszPath) {
  if (!pszBuf || !pszPath) {
    if (pszBuf) pszBuf[0] = 0;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::wstring result = Canonical(pszPath);
  if (!PutPath(pszBuf, result)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return FALSE;
  }
  return TRUE;
}

int PathCommonPrefixW(LPCWSTR pszFile1, LPCWSTR pszFile2, LPWSTR achPath) {
  if (achPath) achPath[0] = 0;
  if (!pszFile1 || !pszFile2) return 0;
  std::wstring a = pszFile1, b = pszFile2;
  size_t rootA, rootB;
  auto ca = Components(a, rootA), cb = Components(b, rootB);
  // Both relative, or the same root, or no common prefix at all.
  if ((rootA == 0) != (rootB == 0)) return 0;
  if (rootA && !EqualNoCase(TrimSep(ca[0]), TrimSep(cb[0]))) return 0;
  size_t common = rootA ? 1 : 0;
  while (common < ca.size() && common < cb.size() && EqualNoCase(ca[common], cb[common])) ++common;
  // The prefix is the first `common` components as the first path spells
  // them; a drive root keeps its backslash ("C:"), a UNC root does not.
  std::wstring prefix;
  for (size_t i = 0; i < common; ++i) {
    if (i == 0 && rootA) {
      prefix = a.substr(0, rootA);
      if (prefix.size() > 3 && IsSep(prefix.back())) prefix.pop_back();
      continue;
    }
    if (!prefix.empty() && !IsSep(prefix.back())) prefix += L'\\';
    prefix += ca[i];
  }
  if (prefix.size() >= MAX_PATH) return 0;
  if (achPath) wmemcpy(achPath, prefix.c_str(), prefix.size() + 1);
  return static_cast<int>(prefix.size());
}

BOOL PathRelativePathToW(LPWSTR pszPath, LPCWSTR pszFrom, DWORD dwAttrFrom, LPCWSTR pszTo, DWORD dwAttrTo) {
  if (!pszPath || !pszFrom || !pszTo) return FALSE;
  pszPath[0] = 0;
  const DWORD kDirectory = 0x10;
  std::wstring from = pszFrom, to = pszTo;
  std::vector<wchar_t> buf(from.begin(), from.end());
  buf.resize(std::max<size_t>(buf.size() + 1, MAX_PATH), 0);
  if (!(dwAttrFrom & kDirectory)) {
    PathRemoveFileSpecW(buf.data());
    from = buf.data();
  }
  (void)dwAttrTo;  // the target keeps its last component either way
  size_t rootFrom, rootTo;
  auto cf = Components(from, rootFrom), ct = Components(to, rootTo);
  if (!rootFrom || !rootTo || !EqualNoCase(TrimSep(cf[0]), TrimSep(ct[0]))) return FALSE;
  size_t common = 1;
  while (common < cf.size() && common < ct.size() && EqualNoCase(cf[common], ct[common])) ++common;
  std::wstring result;
  size_t ups = cf.size() - common;
  if (ups == 0) {
    result = L".";
  } else {
    for (size_t i = 0; i < ups; ++i) result += i ? L"\\.." : L"..";
  }
  for (size_t i = common; i < ct.size(); ++i) result += L"\\" + ct[i];
  if (!to.empty() && IsSep(to.back()) && ct.size() > common) result += L'\\';
  return PutPath(pszPath, result) ? TRUE : FALSE;
}

LPWSTR PathSkipRootW(LPCWSTR pszPath) {
  if (!pszPath || !*pszPath) return nullptr;
  if (IsSep(pszPath[0]) && IsSep(pszPath[1])) {
    // A network root ends after the share's backslash; without one there is no root.
    const wchar_t* server = wcschr(pszPath + 2, L'\\');
    if (!server) return nullptr;
    const wchar_t* share = wcschr(server + 1, L'\\');
    return share ? const_cast<LPWSTR>(share + 1) : nullptr;
  }
  if (HasDrive(pszPath) && IsSep(pszPath[2])) return const_cast<LPWSTR>(pszPath + 3);
  return nullptr;
}

BOOL PathQuoteSpacesW(LPWSTR lpsz) {
  if (!lpsz || !wcschr(lpsz, L' ')) return FALSE;
  size_t len = wcslen(lpsz);
  if (len + 2 >= MAX_PATH) return FALSE;
  wmemmove(lpsz + 1, lpsz, len);
  lpsz[0] = L'"';
  lpsz[len + 1] = L'"';
  lpsz[len + 2] = 0;
  return TRUE;
}

BOOL PathUnquoteSpacesW(LPWSTR lpsz) {
  if (!lpsz || lpsz[0] != L'"') return FALSE;
  size_t len = wcslen(lpsz);
  if (len < 2 || lpsz[len - 1] != L'"') return FALSE;
  lpsz[len - 1] = 0;
  wmemmove(lpsz, lpsz + 1, len - 1);
  return TRUE;
}

BOOL PathCompactPathExW(LPWSTR pszOut, LPCWSTR pszSrc, UINT cchMax, DWORD dwFlags) {
  if (!pszOut || !pszSrc || !cchMax || dwFlags) return FALSE;
  std::wstring src = pszSrc;
  if (src.size() < cchMax) {
    wmemcpy(pszOut, src.c_str(), src.size() + 1);
    return TRUE;
  }
  const std::wstring dots = L"...";
  size_t room = cchMax - 1;  // characters that fit
  if (room <= dots.size()) {
    std::wstring cut = dots.substr(0, room);
    wmemcpy(pszOut, cut.c_str(), cut.size() + 1);
    return TRUE;
  }
  // Keep the file name whole after "...\" and as many leading components as fit;
  // a name too long for that is cut itself and ends in "...".
  std::wstring name = PathFindFileNameW(pszSrc);
  // The separator is '/' when the path is written with it.
  std::wstring sep = src.find(L'\\') == std::wstring::npos && src.find(L'/') != std::wstring::npos ? L"/" : L"\\";
  std::wstring tail = (name.size() < src.size() ? sep : L"") + name;
  std::wstring result;
  if (tail.size() + dots.size() > room) {
    result = name.substr(0, room - dots.size()) + dots;
  } else {
    // Whole leading components only: the ellipsis stands for the ones left out.
    size_t front = room - dots.size() - tail.size();
    while (front > 0 && src[front - 1] != sep[0]) --front;
    result = src.substr(0, front) + dots + tail;
  }
  wmemcpy(pszOut, result.c_str(), result.size() + 1);
  return TRUE;
}

BOOL PathIsPrefixW(LPCWSTR pszPrefix, LPCWSTR pszPath) {
  if (!pszPrefix || !pszPath) return FALSE;
  int n = PathCommonPrefixW(pszPrefix, pszPath, nullptr);
  return n > 0 && static_cast<size_t>(n) == TrimSep(pszPrefix).size();
}

BOOL PathIsSameRootW(LPCWSTR pszPath1, LPCWSTR pszPath2) {
  if (!pszPath1 || !pszPath2) return FALSE;
  std::wstring a = pszPath1, b = pszPath2;
  size_t ra = RootLength(a), rb = RootLength(b);
  if (!ra || !rb) return FALSE;
  return EqualNoCase(TrimSep(a.substr(0, ra)), TrimSep(b.substr(0, rb))) ? TRUE : FALSE;
}

LPWSTR PathFindNextComponentW(LPCWSTR pszPath) {
  if (!pszPath || !*pszPath) return nullptr;
  const wchar_t* sep = wcschr(pszPath, L'\\');
  if (!sep) return const_cast<LPWSTR>(pszPath + wcslen(pszPath));
  if (sep[1] == L'\\') ++sep;
  return const_cast<LPWSTR>(sep + 1);
}
