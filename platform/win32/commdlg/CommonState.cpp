// The per-thread extended error of the common dialogs, GetFileTitleW and
// the path helpers the dialogs share.
#include <cwctype>

#include "platform/win32/base/Errors.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/commdlg/detail/CommDlgInternal.h"
#include "platform/win32/files/Files.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/user/WinUser.h"

namespace sonvera::win32::commdlg {
namespace {
// Each thread has its own code. RunFileDialog resets it to 0 before any check, so a cancelled file
// dialog leaves 0 behind.
thread_local DWORD g_lastError = 0;
}
void SetExtendedError(DWORD code) { g_lastError = code; }
DWORD LastExtendedError() { return g_lastError; }

// Passes WM_ENTERIDLE on with its parameters unchanged. Without a living owner nothing is sent.
void ForwardIdle(HWND dialog, WPARAM wParam, LPARAM lParam) {
  HWND owner = GetWindow(dialog, GW_OWNER);
  if (owner && IsWindow(owner)) SendMessageW(owner, WM_ENTERIDLE, wParam, lParam);
}

// Gives folders one spelling, so that paths can be compared as strings: no trailing backslash,
// except on a drive root. "C:\Data\" becomes "C:\Data" and "C:" becomes "C:\". When
// FullWindowsPath fails, the same trimming is applied to the input.
std::wstring NormalFolder(const std::wstring& path) {
  std::wstring full;
  if (!FullWindowsPath(path, full)) full = path;
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  if (full.size() == 2 && full[1] == L':') full += L'\\';
  return full;
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name) {
  if (folder.empty()) return name;
  if (folder.back() == L'\\') return folder + name;
  return folder + L'\\' + name;
}

// An empty result means "no parent", which ends the loop in FolderChain. "C:\Data\Sub" gives
// "C:\Data"; "C:\" gives "".
std::wstring ParentFolder(const std::wstring& folder) {
  std::wstring f = NormalFolder(folder);
  if (f.size() <= 3) return L"";
  size_t slash = f.find_last_of(L'\\');
  if (slash == std::wstring::npos) return L"";
  // The last backslash belongs to the drive root, so it has to stay: "C:\Data" gives "C:\", since
  // a bare "C:" does not name the root.
  if (slash == 2) return f.substr(0, 3);
  // A share root ("\\server\share") has no parent here.
  if (f.rfind(L"\\\\", 0) == 0 && f.find(L'\\', 2) == slash) return L"";
  return f.substr(0, slash);
}

// Climbs from the folder to its root and puts each step in front, so the root comes first:
// "C:\A\B" gives "C:\", "C:\A", "C:\A\B".
std::vector<std::wstring> FolderChain(const std::wstring& folder) {
  std::vector<std::wstring> chain;
  for (std::wstring f = NormalFolder(folder); !f.empty(); f = ParentFolder(f)) chain.insert(chain.begin(), f);
  return chain;
}

bool IsFolder(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test a
  // missing path would pass as a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::vector<DriveEntry> Drives() {
  std::vector<DriveEntry> drives;
  WCHAR buf[256];
  DWORD n = GetLogicalDriveStringsW(256, buf);
  // A result above the buffer size is the size needed, and the buffer then holds no usable list.
  if (n == 0 || n > 256) return drives;
  // The buffer holds strings laid end to end and closes with an empty one, which stops the loop.
  for (const WCHAR* p = buf; *p; p += wcslen(p) + 1) {
    DriveEntry d;
    d.root = p;
    WCHAR label[MAX_PATH + 1] = {0};
    if (!GetVolumeInformationW(p, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)) label[0] = 0;
    std::wstring letter = d.root.substr(0, 2);
    d.display = (label[0] ? std::wstring(label) : std::wstring(L"Lokaler Datenträger")) + L" (" + letter + L")";
    drives.push_back(d);
  }
  return drives;
}

std::wstring FolderDisplayName(const std::wstring& folder) {
  std::wstring f = NormalFolder(folder);
  // A drive root has no last component to show, so it takes the label from Drives(), or the bare
  // root when the drive is not listed. Other folders show what follows the last backslash.
  if (f.size() == 3 && f[1] == L':') {
    for (const auto& d : Drives())
      if (towupper(d.root[0]) == towupper(f[0])) return d.display;
    return f;
  }
  size_t slash = f.find_last_of(L'\\');
  return slash == std::wstring::npos ? f : f.substr(slash + 1);
}

namespace {
bool Glob(const wchar_t* n, const wchar_t* p) {
  while (*p) {
    if (*p == L'*') {
      while (*p == L'*') ++p;
      if (!*p) return true;
      // Tries the rest of the pattern at each remaining position of the name, so "*.txt" finds its
      // match in "a.b.txt" only at the second dot.
      for (; *n; ++n)
        if (Glob(n, p)) return true;
      return Glob(n, p);
    }
    if (!*n) return false;
    if (*p != L'?' && towupper(*p) != towupper(*n)) return false;
    ++p;
    ++n;
  }
  return *n == 0;
}
}  // namespace

bool MatchPattern(const std::wstring& name, const std::wstring& pattern) {
  // Answered before Glob, which would demand a dot for "*.*" and so drop names such as "README".
  if (pattern == L"*.*" || pattern == L"*") return true;
  // "x.*" also matches "x" (no extension), and "*." only names without a dot.
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, L".*") == 0 &&
      name.find(L'.') == std::wstring::npos && Glob(name.c_str(), pattern.substr(0, pattern.size() - 2).c_str()))
    return true;
  if (pattern.size() >= 1 && pattern.back() == L'.' && pattern.find_first_of(L"*?") != std::wstring::npos) {
    if (name.find(L'.') != std::wstring::npos) return false;
    return Glob(name.c_str(), pattern.substr(0, pattern.size() - 1).c_str());
  }
  return Glob(name.c_str(), pattern.c_str());
}

std::vector<std::wstring> SplitPatterns(const std::wstring& patterns) {
  std::vector<std::wstring> out;
  size_t start = 0;
  // The bound includes the size itself, so a closing ";" yields one last empty piece, which is
  // dropped like any blank one. "*.txt; *.doc;" gives "*.txt" and "*.doc".
  while (start <= patterns.size()) {
    size_t semi = patterns.find(L';', start);
    std::wstring one = patterns.substr(start, semi == std::wstring::npos ? std::wstring::npos : semi - start);
    size_t b = one.find_first_not_of(L' '), e = one.find_last_not_of(L' ');
    if (b != std::wstring::npos) out.push_back(one.substr(b, e - b + 1));
    if (semi == std::wstring::npos) break;
    start = semi + 1;
  }
  return out;
}

// An empty pattern list matches nothing.
bool MatchAny(const std::wstring& name, const std::vector<std::wstring>& patterns) {
  for (const auto& p : patterns)
    if (MatchPattern(name, p)) return true;
  return false;
}

}  // namespace sonvera::win32::commdlg

DWORD CommDlgExtendedError() { return sonvera::win32::commdlg::LastExtendedError(); }

short GetFileTitleW(LPCWSTR file, LPWSTR title, WORD size) {
  if (!file || !*file) return -1;
  std::wstring f = file;
  if (f.back() == L'\\' || f.back() == L'/' || f.back() == L':') return -1;
  size_t cut = f.find_last_of(L"\\/:");
  std::wstring name = cut == std::wstring::npos ? f : f.substr(cut + 1);
  if (!sonvera::win32::IsValidWindowsName(name) || name.find_first_of(L"*?") != std::wstring::npos) return -1;
  // The size counts the terminator: "a.txt" needs 6, so a size of 5 returns 6 and writes nothing.
  // A null title asks for the size in the same way.
  if (name.size() + 1 > size || !title) return static_cast<short>(name.size() + 1);
  wcscpy(title, name.c_str());
  return 0;
}
