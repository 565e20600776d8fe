/*
 * Keeps an ini file as a list of its lines, so that a write can change one entry and leave
 * comments, blank lines and order alone. Reads go through Load, which returns a copy of the parsed
 * file, taken from a cache while the file's size and time still match, and the lookups scan that
 * copy. Writes edit such a copy and pass it to Store, which replaces the file and drops the cached
 * parse. The narrow calls widen their arguments and use the wide ones. The win.ini calls first
 * consult a table of registered defaults, which has a lock of its own.
 */
#include "platform/win32/profile/Profile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/nls/CodePage.h"
#include "platform/win32/system/SystemInfo.h"

namespace {

using sonvera::win32::MapPurpose;
using sonvera::win32::MapToHostPath;

// Chosen by Decode from the first bytes and used by Encode to write the same form back. The
// byte-order mark is not part of the decoded text.
enum class Encoding { Ansi, Utf16Le, Utf8 };

// Encode writes only text; name and value exist for lookups. A changed line must therefore be
// built anew with ParseLine, because setting value alone would never reach the file.
struct Line {
  enum Kind { Other, Section, Entry } kind = Other;
  std::wstring text;   // as read (without the line end)
  std::wstring name;   // section or key name, trimmed
  std::wstring value;  // entry value, trimmed (quotes still on)
};

struct Profile {
  Encoding encoding = Encoding::Ansi;
  std::vector<Line> lines;
};

struct Cached {
  struct timespec mtime {};
  off_t size = 0;
  Profile profile;
};

std::mutex g_lock;  // guards g_cache and serialises writes of this process
// Keyed by host path, so different spellings that map to the same path share one entry.
std::map<std::string, Cached> g_cache;

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Also drops a stray carriage return at either end. A string of nothing but blanks gives an empty
// one.
std::wstring Trim(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && (IsBlank(s[b]) || s[b] == L'\r')) ++b;
  while (e > b && (IsBlank(s[e - 1]) || s[e - 1] == L'\r')) --e;
  return s.substr(b, e - b);
}

// Both names must end together, so "Name" does not match "Names". b must not be null.
bool SameName(const std::wstring& a, const wchar_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return i == a.size() && b[i] == 0;
}

// Blank lines and lines starting with a semicolon stay Other, which the lookups pass over;
// ";Hidden=1" is thus no entry.
Line ParseLine(const std::wstring& raw) {
  Line line;
  line.text = raw;
  std::wstring t = Trim(raw);
  if (t.empty() || t[0] == L';') return line;
  if (t[0] == L'[') {
    size_t close = t.find(L']');
    line.kind = Line::Section;
    // The length is close - 1 because the name starts at index 1: in "[ main ]" close is 7, the
    // six characters " main " are taken and trimmed to "main". Without a closing bracket the rest
    // of the line is the name.
    line.name = Trim(t.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
    return line;
  }
  line.kind = Line::Entry;
  // Only the first equals sign splits, so "a=b=c" has the key "a" and the value "b=c". A line
  // without one is a key with an empty value.
  size_t eq = t.find(L'=');
  if (eq == std::wstring::npos) {
    line.name = t;
  } else {
    line.name = Trim(t.substr(0, eq));
    line.value = Trim(t.substr(eq + 1));
  }
  return line;
}

Profile Decode(const std::string& bytes) {
  Profile p;
  std::wstring text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    p.encoding = Encoding::Utf16Le;
    text = sonvera::win32::Utf16LeBytesToWide(reinterpret_cast<const BYTE*>(bytes.data()) + 2, bytes.size() - 2);
  } else if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
             static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
    p.encoding = Encoding::Utf8;
    text = sonvera::win32::Utf8ToWide(std::string_view(bytes).substr(3));
  } else if (!bytes.empty()) {
    // The first call measures and the second fills. If the measuring fails, the text stays empty
    // and the profile has no lines.
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    text.resize(n > 0 ? n : 0);
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
  }
  // Text that ends with a line feed yields no extra empty line, while a last line without one is
  // still kept: "a\r\nb" gives "a" and "b".
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find(L'\n', start);
    std::wstring raw = text.substr(start, nl == std::wstring::npos ? std::wstring::npos : nl - start);
    if (!raw.empty() && raw.back() == L'\r') raw.pop_back();
    p.lines.push_back(ParseLine(raw));
    if (nl == std::wstring::npos) break;
    start = nl + 1;
  }
  return p;
}

// Each line gets a CR LF, so a file with bare line feeds or an unfinished last line changes its
// line ends on the first write.
std::string Encode(const Profile& p) {
  std::wstring text;
  for (const Line& l : p.lines) {
    text += l.text;
    text += L"\r\n";
  }
  std::string out;
  switch (p.encoding) {
    case Encoding::Utf16Le: {
      out = "\xFF\xFE";
      std::vector<BYTE> b = sonvera::win32::WideToUtf16LeBytes(text);
      out.append(reinterpret_cast<const char*>(b.data()), b.size());
      break;
    }
    case Encoding::Utf8:
      out = "\xEF\xBB\xBF" + sonvera::win32::WideToUtf8(text);
      break;
    case Encoding::Ansi: {
      int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                  nullptr);
      out.resize(n > 0 ? n : 0);
      if (n > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
      break;
    }
  }
  return out;
}

// A bare file name lives in the Windows folder.
std::wstring ResolveName(const wchar_t* file) {
  std::wstring name = file;
  // A separator or colon anywhere counts as a folder: "win.ini" goes to the Windows folder,
  // "sub\x.ini" and "C:x.ini" pass through as given.
  if (name.find_first_of(L"\\/:") == std::wstring::npos) {
    wchar_t dir[MAX_PATH] = {};
    GetWindowsDirectoryW(dir, MAX_PATH);
    name = std::wstring(dir) + L"\\" + name;
  }
  return name;
}

// The profile of an existing file (cached by time and size); nullopt with
// the last error set when the file cannot be read.
std::optional<Profile> Load(const wchar_t* file) {
  if (file == nullptr || *file == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  std::string host;
  if (!MapToHostPath(ResolveName(file), MapPurpose::Existing, host)) return std::nullopt;
  struct stat st {};
  // A folder or other special file is reported as not found too.
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  // Held through reading and parsing, as g_cache is both searched and filled below. The caller
  // gets a copy and can use it after the lock is gone.
  std::lock_guard<std::mutex> guard(g_lock);
  auto it = g_cache.find(host);
  // Size and nanoseconds are compared as well, since two writes within one second would look alike
  // by seconds alone.
  if (it != g_cache.end() && it->second.size == st.st_size && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
      it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
    return it->second.profile;
  std::ifstream in(host, std::ios::binary);
  if (!in) {
    SetLastError(ERROR_ACCESS_DENIED);
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  Cached c;
  // The stamp comes from before the read. Had the file changed in between, the newer stamp would
  // differ at the next Load and the file would be parsed again.
  c.mtime = st.st_mtim;
  c.size = st.st_size;
  c.profile = Decode(ss.str());
  g_cache[host] = c;
  return c.profile;
}

// Index of the first section named app, or -1.
int FindSection(const Profile& p, const wchar_t* app) {
  for (size_t i = 0; i < p.lines.size(); ++i)
    if (p.lines[i].kind == Line::Section && SameName(p.lines[i].name, app)) return static_cast<int>(i);
  return -1;
}

// One past the last line of the section starting at `section`.
size_t SectionEnd(const Profile& p, int section) {
  size_t i = static_cast<size_t>(section) + 1;
  while (i < p.lines.size() && p.lines[i].kind != Line::Section) ++i;
  return i;
}

// Looks only between the section's own line and the next section. The result is an index into
// p.lines, not an offset within the section, or -1.
int FindEntry(const Profile& p, int section, const wchar_t* key) {
  size_t end = SectionEnd(p, section);
  for (size_t i = section + 1; i < end; ++i)
    if (p.lines[i].kind == Line::Entry && SameName(p.lines[i].name, key)) return static_cast<int>(i);
  return -1;
}

// Removes one matching pair only: "open with a single leading quote stays as it is. The size check
// keeps a lone quote character from matching itself.
std::wstring Unquote(const std::wstring& v) {
  if (v.size() >= 2 && (v[0] == L'"' || v[0] == L'\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
  return v;
}

// nSize must be at least 1. Ten characters into a buffer of 8 give 7 and a NUL, returning 7; a
// value of exactly 7 characters returns 7 as well, so that result alone does not prove a cut.
DWORD CopyValue(const std::wstring& v, LPWSTR buffer, DWORD nSize) {
  if (v.size() < nSize) {
    v.copy(buffer, v.size());
    buffer[v.size()] = 0;
    return static_cast<DWORD>(v.size());
  }
  v.copy(buffer, nSize - 1);
  buffer[nSize - 1] = 0;
  return nSize - 1;
}

// A list of NUL-terminated strings with a final NUL; a list that does not
// fit is cut and ends with two NULs.
DWORD CopyList(const std::vector<std::wstring>& items, LPWSTR buffer, DWORD nSize) {
  std::wstring all;
  for (const std::wstring& s : items) {
    all += s;
    all.push_back(0);
  }
  // "S1" and "S2" make 7 characters here, "S1\0S2\0\0", and the result is 6. An empty list is a
  // single NUL and returns 0.
  all.push_back(0);
  if (all.size() <= nSize) {
    all.copy(buffer, all.size());
    return static_cast<DWORD>(all.size() - 1);
  }
  // Two NULs do not fit, and nSize - 2 would wrap around below.
  if (nSize < 2) {
    buffer[0] = 0;
    return 0;
  }
  // With nSize 8, the keys "key1" and "key2" leave "key1\0k" and two NULs, and 6 is returned.
  all.copy(buffer, nSize - 2);
  buffer[nSize - 2] = 0;
  buffer[nSize - 1] = 0;
  return nSize - 2;
}

// The caller must hold g_lock, because the cache entry is erased here. On failure the last error
// is set and the old file is still in place.
bool Store(const wchar_t* file, const Profile& p) {
  std::string host;
  if (!MapToHostPath(ResolveName(file), MapPurpose::Create, host)) {
    // A missing file is let through, as this write may be the one that creates it. Other mapping
    // errors end the write.
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  }
  // Next to the target, so that the rename stays within one folder. The process id keeps two
  // processes from sharing a temporary file; g_lock does so for threads.
  const std::string tmp = host + ".tmp" + std::to_string(::getpid());
  {
    // The enclosing block closes the stream before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      SetLastError(ERROR_ACCESS_DENIED);
      return false;
    }
    const std::string bytes = Encode(p);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing here brings out a failed write, such as on a full disk, before the old file is
    // replaced.
    if (!out.flush()) {
      std::remove(tmp.c_str());
      SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
  }
  if (std::rename(tmp.c_str(), host.c_str()) != 0) {
    std::remove(tmp.c_str());
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // Needed even though Load compares stamps: a new file of equal size and time would otherwise be
  // answered from the old parse.
  g_cache.erase(host);
  return true;
}

// With length -1 the count includes the NUL, so "abc" gives n = 4 and a string of 3; the second
// call's NUL lands on the string's own terminator. Null becomes empty, and OrNull tells the two
// apart again.
std::wstring Widen(LPCSTR s) {
  if (s == nullptr) return std::wstring();
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  std::wstring w(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
  return w;
}

// Null has to stay null, because it selects the list and delete forms of the wide calls. The
// pointer is valid only while w lives unchanged.
const wchar_t* OrNull(LPCSTR s, const std::wstring& w) { return s ? w.c_str() : nullptr; }

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD nSize, LPCWSTR file) {
  if (buffer == nullptr || nSize == 0) return 0;
  std::optional<Profile> p = Load(file);
  const DWORD missingError = p ? ERROR_SUCCESS : GetLastError();
  // A null app lists sections whatever key is. Repeated sections are listed each time, and a
  // missing file gives an empty list.
  if (app == nullptr) {
    std::vector<std::wstring> names;
    if (p)
      for (const Line& l : p->lines)
        if (l.kind == Line::Section) names.push_back(l.name);
    return CopyList(names, buffer, nSize);
  }
  int section = p ? FindSection(*p, app) : -1;
  if (key == nullptr) {
    std::vector<std::wstring> keys;
    if (section >= 0) {
      size_t end = SectionEnd(*p, section);
      for (size_t i = section + 1; i < end; ++i)
        if (p->lines[i].kind == Line::Entry) keys.push_back(p->lines[i].name);
    }
    return CopyList(keys, buffer, nSize);
  }
  int entry = section >= 0 ? FindEntry(*p, section, key) : -1;
  // An entry that is present but empty returns an empty string, not the default.
  if (entry >= 0) return CopyValue(Unquote(p->lines[entry].value), buffer, nSize);
  std::wstring d = def ? def : L"";
  while (!d.empty() && IsBlank(d.back())) d.pop_back();
  // Only a missing path keeps its own code; other load failures are reported as a missing file. If
  // the file was read and just lacks the entry, the last error is not set here.
  if (!p) SetLastError(missingError == ERROR_PATH_NOT_FOUND ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
  return CopyValue(d, buffer, nSize);
}

DWORD GetPrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD nSize, LPCSTR file) {
  if (buffer == nullptr || nSize == 0) return 0;
  std::wstring wa = Widen(app), wk = Widen(key), wd = Widen(def), wf = Widen(file);
  // Starts out all NUL, so the count below may reach past the text that was copied and still
  // convert only terminators.
  std::vector<wchar_t> wide(nSize + 1);
  DWORD n = GetPrivateProfileStringW(OrNull(app, wa), OrNull(key, wk), OrNull(def, wd), wide.data(), nSize,
                                     OrNull(file, wf));
  // Lists hold NULs: convert the whole used part including the final NULs.
  const int count = static_cast<int>(std::min<DWORD>(nSize, n + ((app == nullptr || key == nullptr) ? 2 : 1)));
  // The return value leaves out one NUL for a value but two for a cut list, hence the larger
  // addition for lists, limited to nSize.
  int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), count, buffer, static_cast<int>(nSize), nullptr, nullptr);
  if (bytes <= 0) {
    buffer[0] = 0;
    return 0;
  }
  buffer[nSize - 1] = 0;
  return n;
}

UINT GetPrivateProfileIntW(LPCWSTR app, LPCWSTR key, INT def, LPCWSTR file) {
  if (app == nullptr || key == nullptr) return static_cast<UINT>(def);
  std::optional<Profile> p = Load(file);
  if (!p) return static_cast<UINT>(def);
  int section = FindSection(*p, app);
  int entry = section >= 0 ? FindEntry(*p, section, key) : -1;
  if (entry < 0) return static_cast<UINT>(def);
  const std::wstring v = Unquote(p->lines[entry].value);
  size_t i = 0;
  bool negative = false;
  if (i < v.size() && (v[i] == L'-' || v[i] == L'+')) negative = v[i++] == L'-';
  long long value = 0;
  // Masking at each step keeps the low 32 bits and prevents an overflow: "4294967297" gives 1.
  // Reading stops at the first other character, so "255, 0, 0" gives 255, and "-5" comes back as
  // 4294967291.
  for (; i < v.size() && v[i] >= L'0' && v[i] <= L'9'; ++i) value = (value * 10 + (v[i] - L'0')) & 0xFFFFFFFFLL;
  return static_cast<UINT>(negative ? -value : value);
}

UINT GetPrivateProfileIntA(LPCSTR app, LPCSTR key, INT def, LPCSTR file) {
  std::wstring wa = Widen(app), wk = Widen(key), wf = Widen(file);
  return GetPrivateProfileIntW(OrNull(app, wa), OrNull(key, wk), def, OrNull(file, wf));
}

DWORD GetPrivateProfileSectionW(LPCWSTR app, LPWSTR buffer, DWORD nSize, LPCWSTR file) {
  if (buffer == nullptr || nSize == 0) return 0;
  std::vector<std::wstring> entries;
  std::optional<Profile> p = app ? Load(file) : std::nullopt;
  if (p) {
    int section = FindSection(*p, app);
    if (section >= 0) {
      // Entries are rebuilt from the trimmed parts: x = "a b" is returned as x=a b. A line without
      // an equals sign gives its name alone, which keeps it distinct from a key with an empty
      // value.
      size_t end = SectionEnd(*p, section);
      for (size_t i = section + 1; i < end; ++i)
        if (p->lines[i].kind == Line::Entry)
          entries.push_back(p->lines[i].text.find(L'=') == std::wstring::npos
                                ? p->lines[i].name
                                : p->lines[i].name + L"=" + Unquote(p->lines[i].value));
    }
  }
  return CopyList(entries, buffer, nSize);
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD nSize, LPCWSTR file) {
  return GetPrivateProfileStringW(nullptr, nullptr, nullptr, buffer, nSize, file);
}

BOOL WritePrivateProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  if (app == nullptr && key == nullptr && value == nullptr) return TRUE;  // nothing is cached across calls
  if (app == nullptr || file == nullptr || *file == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::optional<Profile> loaded = Load(file);
  // A file that does not exist yet starts as an empty ANSI profile.
  Profile p = loaded ? *loaded : Profile();
  // Taken only after Load has returned, because Load locks the same mutex and it is not recursive.
  // Store below relies on it being held.
  std::lock_guard<std::mutex> guard(g_lock);
  int section = FindSection(p, app);
  if (key == nullptr) {  // delete the section
    // Deleting what is not there succeeds without a write, so no file is created for it.
    if (section < 0) return TRUE;
    // Comments and blank lines up to the next section go too.
    p.lines.erase(p.lines.begin() + section, p.lines.begin() + static_cast<long>(SectionEnd(p, section)));
    return Store(file, p) ? TRUE : FALSE;
  }
  if (section < 0) {
    if (value == nullptr) return TRUE;
    // Sets the new section apart with a blank line, unless the file is empty or already ends with
    // one.
    if (!p.lines.empty() && !Trim(p.lines.back().text).empty()) p.lines.push_back(Line());
    p.lines.push_back(ParseLine(L"[" + std::wstring(app) + L"]"));
    section = static_cast<int>(p.lines.size() - 1);
  }
  int entry = FindEntry(p, section, key);
  if (value == nullptr) {
    if (entry < 0) return TRUE;
    p.lines.erase(p.lines.begin() + entry);
  } else {
    // The old line's spelling and spacing are not kept: writing X with 10 over "x = 1" leaves
    // "X=10".
    Line line = ParseLine(std::wstring(key) + L"=" + value);
    if (entry >= 0) {
      p.lines[entry] = line;
    } else {
      // After the section's last entry, before blank lines that separate it from the next.
      size_t at = SectionEnd(p, section);
      // With [A] at index 1, x=1 at 2, a blank at 3 and [B] at 4, at moves from 4 to 3. It stops
      // right after the section line at the latest.
      while (at > static_cast<size_t>(section) + 1 && p.lines[at - 1].kind == Line::Other &&
             Trim(p.lines[at - 1].text).empty())
        --at;
      p.lines.insert(p.lines.begin() + static_cast<long>(at), line);
    }
  }
  return Store(file, p) ? TRUE : FALSE;
}

BOOL WritePrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR file) {
  std::wstring wa = Widen(app), wk = Widen(key), wv = Widen(value), wf = Widen(file);
  return WritePrivateProfileStringW(OrNull(app, wa), OrNull(key, wk), OrNull(value, wv), OrNull(file, wf));
}

BOOL WritePrivateProfileSectionW(LPCWSTR app, LPCWSTR strings, LPCWSTR file) {
  if (app == nullptr || file == nullptr || *file == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::optional<Profile> loaded = Load(file);
  Profile p = loaded ? *loaded : Profile();
  std::lock_guard<std::mutex> guard(g_lock);
  int section = FindSection(p, app);
  std::vector<Line> body;
  // The list ends at the first empty string, so it needs a second NUL. Each string is parsed like
  // a line of a file, so comments are accepted too.
  for (const wchar_t* s = strings; s && *s; s += std::wcslen(s) + 1) body.push_back(ParseLine(s));
  if (section < 0) {
    if (strings == nullptr) return TRUE;
    if (!p.lines.empty() && !Trim(p.lines.back().text).empty()) p.lines.push_back(Line());
    p.lines.push_back(ParseLine(L"[" + std::wstring(app) + L"]"));
    p.lines.insert(p.lines.end(), body.begin(), body.end());
  } else if (strings == nullptr) {
    p.lines.erase(p.lines.begin() + section, p.lines.begin() + static_cast<long>(SectionEnd(p, section)));
  } else {
    // The section's own line stays as spelled, and all lines up to the next section are replaced.
    // An empty list leaves just that line, whereas null removes it as well.
    p.lines.erase(p.lines.begin() + section + 1, p.lines.begin() + static_cast<long>(SectionEnd(p, section)));
    p.lines.insert(p.lines.begin() + section + 1, body.begin(), body.end());
  }
  return Store(file, p) ? TRUE : FALSE;
}

namespace {

struct WinIniEntry {
  std::wstring section, key;
  sonvera::win32::WinIniDefault provide;
};

std::mutex& WinIniLock() {
  static std::mutex m;
  return m;
}
// Created on first use, so registrations during static initialisation find it, and never freed, so
// it also outlasts static destructors.
std::vector<WinIniEntry>& WinIniDefaults() {
  static auto* table = new std::vector<WinIniEntry>;
  return *table;
}


// The provided value for an entry win.ini lacks; false when there is none.
bool WinIniDefaultFor(LPCWSTR app, LPCWSTR key, std::wstring& value) {
  // Requests for a list have no single value to provide.
  if (!app || !key) return false;
  sonvera::win32::WinIniDefault provide = nullptr;
  {
    // The lock covers the search only; provide runs after its release. The loop does not stop at a
    // match, so the latest registration of an entry wins.
    std::lock_guard<std::mutex> g(WinIniLock());
    for (const WinIniEntry& e : WinIniDefaults())
      if (app && key && SameName(e.section, app) && SameName(e.key, key)) provide = e.provide;
  }
  if (!provide) return false;
  // Only where the file itself has nothing.
  static const wchar_t kAbsent[] = L"<absent:9f1c7d>";
  // The marker's 15 characters fit, so it comes back whole when the entry is missing. A longer
  // real value is cut to 31 characters and still differs, and an empty one counts as present.
  wchar_t probe[32];
  GetPrivateProfileStringW(app, key, kAbsent, probe, 32, L"win.ini");
  if (std::wcscmp(probe, kAbsent) != 0) return false;
  return provide(value);
}

}  // namespace

namespace sonvera::win32 {
void RegisterWinIniDefault(const wchar_t* section, const wchar_t* key, WinIniDefault provide) {
  std::lock_guard<std::mutex> g(WinIniLock());
  WinIniDefaults().push_back(WinIniEntry{section, key, provide});
}
}  // namespace sonvera::win32

DWORD GetProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR def, LPWSTR buffer, DWORD nSize) {
  std::wstring provided;
  // Passed as the default, the provided value is cut and loses trailing blanks by the same rules
  // as a caller's default.
  if (WinIniDefaultFor(app, key, provided)) return GetPrivateProfileStringW(app, key, provided.c_str(), buffer, nSize, L"win.ini");
  return GetPrivateProfileStringW(app, key, def, buffer, nSize, L"win.ini");
}
UINT GetProfileIntW(LPCWSTR app, LPCWSTR key, INT def) {
  std::wstring provided;
  if (WinIniDefaultFor(app, key, provided)) {
    // The leading decimal number, as GetPrivateProfileIntW reads a value.
    const wchar_t* p = provided.c_str();
    while (*p == L' ' || *p == L'\t') ++p;
    bool negative = *p == L'-';
    if (*p == L'-' || *p == L'+') ++p;
    // Unsigned, so a number that is too large wraps at 32 bits. "-3" gives 4294967293, and text
    // without digits gives 0.
    UINT n = 0;
    while (*p >= L'0' && *p <= L'9') n = n * 10 + static_cast<UINT>(*p++ - L'0');
    return negative ? static_cast<UINT>(-static_cast<INT>(n)) : n;
  }
  return GetPrivateProfileIntW(app, key, def, L"win.ini");
}
BOOL WriteProfileStringW(LPCWSTR app, LPCWSTR key, LPCWSTR value) {
  return WritePrivateProfileStringW(app, key, value, L"win.ini");
}
