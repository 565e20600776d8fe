#include "platform/win32/base/Text.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/process/detail/ProgramSearch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cwctype>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/PathMapping.h"

namespace sonvera::win32::detail {

namespace {

bool EndsWithExe(const std::wstring& name) {
  if (name.size() < 4) return false;
  std::wstring tail = name.substr(name.size() - 4);
  for (wchar_t& c : tail) c = static_cast<wchar_t>(std::towlower(c));
  return tail == L".exe";
}

bool HasExtension(const std::wstring& name) {
  size_t slash = name.find_last_of(L"\\/:");
  size_t dot = name.rfind(L'.');
  return dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
}

bool IsBareName(const std::wstring& name) { return name.find_first_of(L"\\/:") == std::wstring::npos; }

// Tries each variant of a Windows path; keeps the most telling error.
bool MapFirstExisting(const std::wstring& windowsPath, std::string& hostPath, DWORD& error) {
  for (const std::wstring& variant : ProgramNameVariants(windowsPath)) {
    if (MapToHostPath(variant, MapPurpose::Existing, hostPath)) return true;
    DWORD e = GetLastError();
    if (error == ERROR_SUCCESS || error == ERROR_FILE_NOT_FOUND) error = e;
  }
  return false;
}

}  // namespace

std::vector<std::wstring> ProgramNameVariants(const std::wstring& name) {
  std::vector<std::wstring> variants{name};
  if (EndsWithExe(name))
    variants.push_back(name.substr(0, name.size() - 4));
  else if (!HasExtension(name))
    variants.push_back(name + L".exe");
  return variants;
}

std::vector<std::string> SearchPathFolders() {
  std::vector<std::string> folders;
  // The program's own environment, as Windows searches the process's PATH.
  DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (size == 0) return folders;
  std::wstring wide(size, L'\0');
  DWORD length = GetEnvironmentVariableW(L"PATH", wide.data(), size);
  if (length == 0 || length >= size) return folders;
  wide.resize(length);
  std::string all = WideToUtf8(wide);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    std::string folder = all.substr(start, end - start);
    // Empty or relative entries would mean the current folder: skipped.
    if (!folder.empty() && folder[0] == '/') folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

bool CheckExecutable(const std::string& hostPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return FailWithErrno();
  if (!S_ISREG(st.st_mode) || access(hostPath.c_str(), X_OK) != 0) return FailWith(ERROR_ACCESS_DENIED);
  int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FailWithErrno();
  unsigned char head[4] = {0, 0, 0, 0};
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  bool elf = n == 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
  bool script = n >= 2 && head[0] == '#' && head[1] == '!';
  if (!elf && !script) return FailWith(ERROR_BAD_EXE_FORMAT);
  return true;
}

bool FindProgram(const std::wstring& name, std::string& hostPath) {
  if (name.empty()) return FailWith(ERROR_FILE_NOT_FOUND);
  DWORD error = ERROR_SUCCESS;
  if (!IsBareName(name)) {
    if (!MapFirstExisting(name, hostPath, error)) return FailWith(error ? error : ERROR_FILE_NOT_FOUND);
    return CheckExecutable(hostPath);
  }
  std::vector<std::string> folders{HostProgramDir()};
  for (const std::string& folder : SearchPathFolders()) folders.push_back(folder);
  DWORD firstFailure = ERROR_SUCCESS;
  for (const std::string& folder : folders) {
    std::wstring windowsFolder = HostToMappedPath(folder);
    if (windowsFolder.empty()) continue;
    if (windowsFolder.back() != L'\\') windowsFolder += L'\\';
    DWORD ignored = ERROR_SUCCESS;
    std::string candidate;
    if (!MapFirstExisting(windowsFolder + name, candidate, ignored)) continue;
    // A match that cannot run (a folder of that name, say) does not hide a
    // later folder's program, as the Windows search goes on too.
    if (CheckExecutable(candidate)) {
      hostPath = candidate;
      return true;
    }
    if (firstFailure == ERROR_SUCCESS) firstFailure = GetLastError();
  }
  return FailWith(firstFailure ? firstFailure : ERROR_FILE_NOT_FOUND);
}

}  // namespace sonvera::win32::detail
