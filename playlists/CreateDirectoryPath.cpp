/*
 * Creates a folder together with its missing parents by trying the deepest level first and
 * climbing only when that fails. The public overloads narrow their argument step by step to an
 * OvPath and end in CreateFolder, which probes with CheckFolder, creates, and calls itself for the
 * parent. Failure texts are put together from string resources and system messages and leave
 * through Report, either to the hook in g_report or to the message box.
 */
#include "playlists/CreateDirectoryPath.h"

#include <cwchar>
#include <string>

#include "appgui/InformationDlg.h"
#include "config/SecurityAttributes.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/resources/StringTable.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

constexpr UINT kStrFolderNotCreated = 63006;
constexpr UINT kStrFileExists = 62126;

const sonvera::win32::StringResource kStrings[] = {
    {kStrFolderNotCreated, L"Der Ordner \"%s\" konnte nicht angelegt werden.\n%s"},
    {kStrFileExists, L"Die Datei %s existiert schon."},
};

void (*g_report)(const wchar_t* text) = nullptr;

std::wstring Resource(UINT id) {
  static const bool registered = [] {
    sonvera::win32::RegisterMissingStrings(nullptr, kStrings, sizeof kStrings / sizeof kStrings[0]);
    return true;
  }();
  (void)registered;
  const wchar_t* text = nullptr;
  // With a buffer size of 0, LoadStringW hands back a pointer into the resource itself. That text
  // need not end in a null character, so the string is built from the returned length.
  const int length = LoadStringW(nullptr, id, reinterpret_cast<LPWSTR>(&text), 0);
  return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

// "%s" of a resource format filled in order (the texts are not formats).
std::wstring Fill(std::wstring format, const std::wstring& first, const std::wstring& second = {}) {
  const std::wstring* values[] = {&first, &second};
  size_t from = 0;
  for (const std::wstring* value : values) {
    const size_t at = format.find(L"%s", from);
    if (at == std::wstring::npos) break;
    format.replace(at, 2, *value);
    // The search goes on behind the inserted value, so a "%s" that is part of a folder name is not
    // taken for the next placeholder.
    from = at + value->size();
  }
  return format;
}

// The system's text for an error, "<message> (<code>)".
std::wstring SystemErrorText(DWORD code) {
  wchar_t* message = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&message), 0,
                     nullptr);
  std::wstring text = length > 0 && message ? std::wstring(message, length) : std::wstring();
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text, which the caller must give
  // back with LocalFree.
  if (message) LocalFree(message);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  return text + L" (" + std::to_wstring(code) + L")";
}

void Report(const std::wstring& path, const std::wstring& reason) {
  const std::wstring text = Fill(Resource(kStrFolderNotCreated), path, reason);
  if (g_report) {
    // The hook gets a pointer into a local string, so it must copy the text if it wants to keep it
    // after returning.
    g_report(text.c_str());
    return;
  }
  CBaseInformationDlg<>::ShowFromAnyThread(text.c_str(), 0, MB_OK | MB_ICONSTOP, -1, nullptr, nullptr);
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool IsRelative(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') return false;
  // An empty path counts as relative, which lets CheckFolder call path.back() after this test.
  return path.empty() || !IsSeparator(path[0]);
}

// The path without trailing separators, except for a drive root.
std::wstring Trimmed(std::wstring path) {
  while (path.size() > 1 && IsSeparator(path.back()) && !(path.size() == 3 && path[1] == L':')) path.pop_back();
  return path;
}

// The parent folder; false at a root ("X:\", "\\server\share", "\").
bool ParentOf(const std::wstring& path, std::wstring& parent) {
  const std::wstring trimmed = Trimmed(path);
  const size_t at = trimmed.find_last_of(L"\\/");
  // A root has nothing behind its last separator: in "C:\" it is at 2 and the size is 3, so there
  // is no parent.
  if (at == std::wstring::npos || at + 1 >= trimmed.size()) return false;
  if (trimmed.size() >= 2 && IsSeparator(trimmed[0]) && IsSeparator(trimmed[1])) {
    // \\server\share is the root of a UNC path.
    size_t separators = 0;
    // Counts the separators between the server name and the last one. "\\server\share" has none
    // and is a root; "\\server\share\x" has one, so its parent is "\\server\share\".
    for (size_t i = 2; i < at; ++i)
      if (IsSeparator(trimmed[i])) ++separators;
    if (separators < 1) return false;
  }
  // The separator stays on the parent, because "C:" without it would mean the current folder of
  // that drive.
  parent = trimmed.substr(0, at + 1);
  return true;
}

bool CreateFolder(const std::wstring& path, bool silent, LPSECURITY_ATTRIBUTES attributes, bool applySecurity) {
  for (;;) {
    int kind = eFolderMissing;
    if (CheckFolder(OvPath(path.c_str()), kind)) return true;
    if (kind == eFolderDenied) {
      if (applySecurity) {
        CSecurityAttributes descriptor(attributes);
        descriptor.ApplyToObject(Trimmed(path).c_str(), SE_FILE_OBJECT, 1);
        // The descriptor is applied once per call; a second refusal then ends in the error branch
        // instead of looping forever.
        applySecurity = false;
        continue;
      }
      const DWORD error = GetLastError();
      if (!silent) Report(path, SystemErrorText(error));
      return false;
    }
    break;
  }
  const std::wstring target = Trimmed(path);
  // CheckFolder also reports a plain file, a relative path or an empty drive root as not existing,
  // so the attributes decide before anything is created.
  const DWORD attributesOfItem = GetFileAttributesW(target.c_str());
  if (attributesOfItem != INVALID_FILE_ATTRIBUTES) {
    if (attributesOfItem & FILE_ATTRIBUTE_DIRECTORY) return true;
    if (!silent) Report(path, Fill(Resource(kStrFileExists), path));
    return false;
  }
  if (CreateDirectoryW(target.c_str(), attributes)) return true;
  std::wstring parent;
  if (ParentOf(target, parent)) {
    // The level that failed has already reported its reason, so the levels below it return without
    // a second message. For "C:\A\B" with only "C:\" present, B fails, A is made, and B is tried
    // again.
    if (!CreateFolder(parent, silent, attributes, applySecurity)) return false;
    if (CreateDirectoryW(target.c_str(), attributes)) return true;
  }
  // Saved before the attribute query below, which can replace the last error.
  const DWORD error = GetLastError();
  // Another thread may have made it meanwhile.
  const DWORD now = GetFileAttributesW(target.c_str());
  if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) return true;
  if (!silent) Report(path, SystemErrorText(error));
  return false;
}

}  // namespace

// Probes by listing the content rather than reading attributes, so a folder that exists but may
// not be listed comes out as eFolderDenied.
bool CheckFolder(const OvPath& folder, int& kind) {
  std::wstring path = static_cast<const wchar_t*>(folder.ToString());
  if (IsRelative(path)) {
    kind = eFolderRelative;
    return false;
  }
  if (!IsSeparator(path.back())) path += L'\\';
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((path + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    FindClose(search);
    kind = eFolderExists;
    return true;
  }
  kind = GetLastError() == ERROR_ACCESS_DENIED ? eFolderDenied : eFolderMissing;
  return false;
}

bool CreateDirectoryPath(const OvPath& folder, bool silent, LPSECURITY_ATTRIBUTES attributes, bool applySecurity) {
  return CreateFolder(static_cast<const wchar_t*>(folder.ToString()), silent, attributes, applySecurity);
}

bool CreateDirectoryPath(const OvString& folder, bool silent, LPSECURITY_ATTRIBUTES attributes, bool applySecurity) {
  OvString text = folder;
  OvPath::VerifyTrailingPathSeparator(text);
  return CreateDirectoryPath(OvPath(text), silent, attributes, applySecurity);
}

bool CreateDirectoryPath(const wchar_t* folder, bool silent, LPSECURITY_ATTRIBUTES attributes, bool applySecurity) {
  return CreateDirectoryPath(OvString(folder ? folder : L""), silent, attributes, applySecurity);
}

void SetCreateDirectoryPathReport(void (*report)(const wchar_t* text)) { g_report = report; }
