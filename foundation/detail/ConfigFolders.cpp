#include "foundation/detail/ConfigFolders.h"

#include <atomic>

#include "platform/win32/base/Errors.h"
#include "platform/win32/files/ExistingFile.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/process/Modules.h"

namespace OvOSAL::detail {
namespace {

std::wstring WithBackslash(std::wstring path) {
  if (!path.empty() && path.back() != L'\\') path += L'\\';
  return path;
}

std::wstring SpecialFolder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer))) return {};
  return buffer;
}

std::wstring ConfigDirUnder(int csidl) {
  std::wstring base = SpecialFolder(csidl);
  if (base.empty()) base = L"C:\\Orvel\\Configuration\\";
  std::wstring folder = WithBackslash(base) + InstallationKey() + L"\\";
  if (!CreateFolderTree(folder)) return {};
  return folder;
}

}  // namespace

std::wstring ProgramFilePath() {
  wchar_t buffer[2048] = {};
  DWORD n = GetModuleFileNameW(nullptr, buffer, 2048);
  if (n == 0 || n >= 2048) return {};
  return std::wstring(buffer, n);
}

std::wstring ProgramFolder() {
  std::wstring path = ProgramFilePath();
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  return path.substr(0, slash + 1);
}

std::wstring ProgramBaseName() {
  std::wstring path = ProgramFilePath();
  size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) name.resize(dot);
  return name;
}

std::wstring InstallationKey() {
  std::wstring folder = ProgramFolder();
  std::wstring key = L"Orvel\\";
  if (folder.size() >= 2 && folder[1] == L':') key += std::wstring(1, folder[0]) + L"_";
  if (!folder.empty()) folder.pop_back();
  size_t slash = folder.find_last_of(L"\\/");
  std::wstring last = slash == std::wstring::npos ? folder : folder.substr(slash + 1);
  for (wchar_t& c : last)
    if (c == L':') c = L'_';
  return key + last;
}

namespace {
std::atomic<ConfigFolderSource> g_folderSource{nullptr};

std::wstring FromSource(bool userFolder) {
  ConfigFolderSource source = g_folderSource.load();
  return source ? source(userFolder) : std::wstring();
}
}  // namespace

void SetConfigFolderSource(ConfigFolderSource source) { g_folderSource.store(source); }

std::wstring CommonConfigDir() {
  std::wstring managed = FromSource(false);
  if (!managed.empty()) return managed;
  static const std::wstring folder = ConfigDirUnder(CSIDL_COMMON_APPDATA);
  return folder;
}

std::wstring UserConfigDir() {
  std::wstring managed = FromSource(true);
  if (!managed.empty()) return managed;
  static const std::wstring folder = ConfigDirUnder(CSIDL_APPDATA);
  return folder;
}

std::wstring CommonProgramIni() {
  std::wstring folder = CommonConfigDir();
  if (folder.empty()) return {};
  std::wstring name = ProgramBaseName();
  return folder + (name.empty() ? L"Jorvo" : name) + L".ini";
}

bool CreateFolderTree(const std::wstring& folder) {
  std::wstring path = folder;
  while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  if (path.empty()) return false;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (CreateDirectoryW(path.c_str(), nullptr)) return true;
  if (GetLastError() == ERROR_ALREADY_EXISTS) return true;
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos || slash < 2) return false;
  if (!CreateFolderTree(path.substr(0, slash))) return false;
  return CreateDirectoryW(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

bool FileExists(const std::wstring& path) { return sonvera::win32::IsExistingFile(path); }

}  // namespace OvOSAL::detail
