#include "platform/win32/process/ShellExecute.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cwctype>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/process/CommandLine.h"
#include "platform/win32/process/detail/ProcessObjects.h"
#include "platform/win32/process/detail/ProgramSearch.h"

namespace sonvera::win32 {

namespace {

// The value ShellExecuteW returns on success; anything above 32 means success.
constexpr INT_PTR kSuccess = 42;

enum class Verb { Open, Edit, Explore, RunAs, Other };

IdListPathResolver g_idListResolver = nullptr;

Verb VerbOf(LPCWSTR verb) {
  if (!verb || !*verb) return Verb::Open;
  std::wstring lower(verb);
  for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
  if (lower == L"open") return Verb::Open;
  if (lower == L"explore") return Verb::Explore;
  if (lower == L"edit") return Verb::Edit;
  if (lower == L"runas") return Verb::RunAs;
  return Verb::Other;
}

// "scheme:…" with a scheme of two letters or more ("C:" is a drive).
bool IsUrl(const std::wstring& text) {
  size_t colon = text.find(L':');
  if (colon == std::wstring::npos || colon < 2 || !std::iswalpha(text[0])) return false;
  for (size_t i = 1; i < colon; ++i)
    if (!std::iswalnum(text[i]) && text[i] != L'+' && text[i] != L'-' && text[i] != L'.') return false;
  return true;
}

bool StartsWithNoCase(const std::wstring& text, const wchar_t* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (i >= text.size() || std::towlower(text[i]) != std::towlower(prefix[i])) return false;
  return true;
}

// The schemes the desktop's opener is given: web pages and mail. Any other
// ("file:", "javascript:", a handler some program registered) would run
// whatever the desktop has for it, on a text that may come from a feed, a
// skin or a web page; local files and folders are opened by their paths.
bool IsOpenableScheme(const std::wstring& url) {
  return StartsWithNoCase(url, L"http:") || StartsWithNoCase(url, L"https:") || StartsWithNoCase(url, L"mailto:");
}

bool IsRelative(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') return false;
  return path.empty() || (path[0] != L'\\' && path[0] != L'/');
}

INT_PTR Fail(INT_PTR code, DWORD error) {
  SetLastError(error);
  return code;
}

INT_PTR CodeForError(DWORD error) {
  switch (error) {
    case ERROR_PATH_NOT_FOUND: return SE_ERR_PNF;
    case ERROR_ACCESS_DENIED: return SE_ERR_ACCESSDENIED;
    case ERROR_NOT_ENOUGH_MEMORY: return SE_ERR_OOM;
    case ERROR_NO_ASSOCIATION: return SE_ERR_NOASSOC;
    default: return SE_ERR_FNF;
  }
}

bool FindOpener(std::string& hostPath) {
  for (const std::string& folder : detail::SearchPathFolders()) {
    std::string candidate = folder + "/xdg-open";
    if (access(candidate.c_str(), X_OK) == 0) {
      hostPath = candidate;
      return true;
    }
  }
  return false;
}

INT_PTR Launch(detail::SpawnRequest& request, HANDLE* process) {
  std::shared_ptr<detail::ProcessObject> started = detail::SpawnProcess(request);
  if (!started) return Fail(CodeForError(GetLastError()), GetLastError());
  if (process) *process = RegisterHandle(started);
  SetLastError(ERROR_SUCCESS);
  return kSuccess;
}

INT_PTR OpenWithOpener(const std::string& target, const std::string& folder, HANDLE* process) {
  detail::SpawnRequest request;
  if (!FindOpener(request.program)) return Fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  request.argv = {request.program, target};
  request.folder = folder;
  return Launch(request, process);
}

INT_PTR Execute(LPCWSTR verbText, LPCWSTR fileText, LPCWSTR parameters, LPCWSTR directory, HANDLE* process) {
  if (process) *process = nullptr;
  Verb verb = VerbOf(verbText);
  if (verb == Verb::Other) return Fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  if (!fileText || !*fileText) return Fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  std::wstring file = fileText;

  std::string folder;
  if (directory && *directory && !MapToHostPath(directory, MapPurpose::Existing, folder))
    return Fail(SE_ERR_PNF, ERROR_PATH_NOT_FOUND);

  if (IsUrl(file) || StartsWithNoCase(file, L"www.")) {
    if (verb == Verb::Explore || verb == Verb::RunAs) return Fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    std::wstring url = IsUrl(file) ? file : L"http://" + file;
    if (!IsOpenableScheme(url)) return Fail(SE_ERR_ACCESSDENIED, ERROR_ACCESS_DENIED);
    return OpenWithOpener(WideToUtf8(url), folder, process);
  }

  std::wstring windowsPath = file;
  if (directory && *directory && IsRelative(file)) {
    windowsPath = directory;
    if (windowsPath.back() != L'\\' && windowsPath.back() != L'/') windowsPath += L'\\';
    windowsPath += file;
  }
  std::string hostPath;
  if (!MapToHostPath(windowsPath, MapPurpose::Existing, hostPath)) {
    DWORD error = GetLastError();
    // A program is looked for as CreateProcessW looks for it: "x.exe" is
    // also the file "x", and a bare name is searched for.
    if (!detail::FindProgram(windowsPath, hostPath)) return Fail(CodeForError(error), error);
  }
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return Fail(SE_ERR_FNF, ERROR_FILE_NOT_FOUND);
  // Elevation cannot be granted here: the answer is the one Windows gives
  // when the user declines the consent prompt.
  if (verb == Verb::RunAs) return Fail(SE_ERR_ACCESSDENIED, ERROR_CANCELLED);
  if (S_ISDIR(st.st_mode)) {
    if (verb == Verb::Edit) return Fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
    return OpenWithOpener(hostPath, folder, process);
  }
  if (verb == Verb::Explore) return Fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  bool program = detail::CheckExecutable(hostPath);
  // A program has no "edit" verb; a document is edited by what opens it.
  if (verb == Verb::Edit && program) return Fail(SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION);
  if (program) {
    detail::SpawnRequest request;
    request.program = hostPath;
    request.argv.push_back(hostPath);
    if (parameters)
      for (const std::wstring& a : SplitArguments(parameters)) request.argv.push_back(WideToUtf8(a));
    request.folder = folder;
    return Launch(request, process);
  }
  return OpenWithOpener(hostPath, folder, process);
}

}  // namespace

void SetIdListPathResolver(IdListPathResolver resolver) { g_idListResolver = resolver; }

}  // namespace sonvera::win32

using namespace sonvera::win32;

HINSTANCE ShellExecuteW(HWND hwnd, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        INT showCommand) {
  (void)hwnd;
  (void)showCommand;
  return reinterpret_cast<HINSTANCE>(Execute(verb, file, parameters, directory, nullptr));
}

BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) return FailWith(ERROR_INVALID_PARAMETER);
  info->hProcess = nullptr;
  LPCWSTR file = info->lpFile;
  WCHAR idListPath[MAX_PATH] = {};
  if ((info->fMask & SEE_MASK_IDLIST) && info->lpIDList) {
    // The item list names the file; only items of the file system have a
    // handler here (the resolver is the shell's SHGetPathFromIDListW).
    if (!g_idListResolver || !g_idListResolver(info->lpIDList, idListPath) || !idListPath[0]) {
      info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_NOASSOC));
      return FailWith(ERROR_NO_ASSOCIATION);
    }
    file = idListPath;
  } else if ((info->fMask & SEE_MASK_IDLIST) && (!file || !*file)) {
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(SE_ERR_NOASSOC));
    return FailWith(ERROR_NO_ASSOCIATION);
  }
  HANDLE process = nullptr;
  INT_PTR code = Execute(info->lpVerb, file, info->lpParameters, info->lpDirectory,
                         (info->fMask & SEE_MASK_NOCLOSEPROCESS) ? &process : nullptr);
  info->hInstApp = reinterpret_cast<HINSTANCE>(code);
  if (code <= 32) return FALSE;
  info->hProcess = process;
  return TRUE;
}
