// The Windows variables of the environment. This is the one source of the
// folder that depends on the file layer: folders are given in the Windows
// form the file layer maps back to the same host folders.

#include "platform/win32/system/detail/EnvironmentDefaults.h"

#include <cstdlib>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/system/SystemInfo.h"

namespace sonvera::win32::detail {

namespace {

std::string HostHome() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  return "/";
}

std::string XdgFolder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && *value == '/') return value;
  return HostHome() + "/" + fallback;
}

std::wstring Mapped(const std::string& hostPath) {
  std::wstring path = HostToMappedPath(hostPath);
  // Folders in the environment carry no trailing separator, except a root.
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  return path;
}

// The shell's folder when it has one, else the mapped form of a fallback.
std::wstring Folder(int csidl, const std::string& fallbackHost) {
  WCHAR path[MAX_PATH];
  if (SUCCEEDED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0]) {
    std::wstring folder(path);
    while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
    return folder;
  }
  return Mapped(fallbackHost);
}

std::wstring Name(BOOL (*get)(LPWSTR, LPDWORD)) {
  WCHAR buffer[UNLEN + 1];
  DWORD size = UNLEN + 1;
  if (!get(buffer, &size)) return {};
  return buffer;
}

}  // namespace

std::vector<std::pair<std::wstring, std::wstring>> WindowsDefaultVariables() {
  std::vector<std::pair<std::wstring, std::wstring>> vars;
  // The folders are those the shell's special folders name, so that
  // %APPDATA% and SHGetFolderPathW(CSIDL_APPDATA) agree.
  std::wstring profile = Folder(CSIDL_PROFILE, HostHome());
  vars.emplace_back(L"USERPROFILE", profile);
  if (profile.size() >= 2 && profile[1] == L':') {
    vars.emplace_back(L"HOMEDRIVE", profile.substr(0, 2));
    vars.emplace_back(L"HOMEPATH", profile.size() > 2 ? profile.substr(2) : L"\\");
  }
  vars.emplace_back(L"APPDATA", Folder(CSIDL_APPDATA, XdgFolder("XDG_CONFIG_HOME", ".config")));
  vars.emplace_back(L"LOCALAPPDATA", Folder(CSIDL_LOCAL_APPDATA, XdgFolder("XDG_DATA_HOME", ".local/share")));
  std::wstring programData = Folder(CSIDL_COMMON_APPDATA, HostAllUsersDir() + "/ProgramData");
  vars.emplace_back(L"ALLUSERSPROFILE", programData);
  vars.emplace_back(L"ProgramData", programData);
  // PUBLIC is the parent of the public documents folder (C:\Users\Public).
  std::wstring publicDocuments = Folder(CSIDL_COMMON_DOCUMENTS, HostAllUsersDir() + "/Public/Documents");
  size_t slash = publicDocuments.rfind(L'\\');
  vars.emplace_back(L"PUBLIC", slash != std::wstring::npos && slash > 2 ? publicDocuments.substr(0, slash)
                                                                       : publicDocuments);
  WCHAR temp[MAX_PATH + 1];
  DWORD tempLength = GetTempPathW(MAX_PATH + 1, temp);
  std::wstring tempFolder = tempLength > 0 && tempLength <= MAX_PATH ? std::wstring(temp, tempLength) : Mapped("/tmp");
  while (tempFolder.size() > 3 && tempFolder.back() == L'\\') tempFolder.pop_back();
  vars.emplace_back(L"TEMP", tempFolder);
  vars.emplace_back(L"TMP", tempFolder);
  std::string drive = HostSystemDriveDir();
  vars.emplace_back(L"SystemDrive", L"C:");
  std::wstring windows = Folder(CSIDL_WINDOWS, drive + "/Windows");
  vars.emplace_back(L"SystemRoot", windows);
  vars.emplace_back(L"windir", windows);
  std::wstring programFiles = Folder(CSIDL_PROGRAM_FILES, drive + "/Program Files");
  vars.emplace_back(L"ProgramFiles", programFiles);
  vars.emplace_back(L"ProgramW6432", programFiles);
  vars.emplace_back(L"ProgramFiles(x86)", Folder(CSIDL_PROGRAM_FILESX86, drive + "/Program Files (x86)"));
  vars.emplace_back(L"CommonProgramFiles",
                    Folder(CSIDL_PROGRAM_FILES_COMMON, drive + "/Program Files/Common Files"));
  std::wstring computer = Name(&GetComputerNameW);
  if (!computer.empty()) {
    vars.emplace_back(L"COMPUTERNAME", computer);
    vars.emplace_back(L"USERDOMAIN", computer);  // a local account's domain is the computer
  }
  std::wstring user = Name(&GetUserNameW);
  if (!user.empty()) vars.emplace_back(L"USERNAME", user);
  vars.emplace_back(L"OS", L"Windows_NT");
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  vars.emplace_back(L"NUMBER_OF_PROCESSORS", std::to_wstring(info.dwNumberOfProcessors));
  vars.emplace_back(L"PROCESSOR_ARCHITECTURE", L"AMD64");
  vars.emplace_back(L"PATHEXT", L".COM;.EXE;.BAT;.CMD");
  return vars;
}

}  // namespace sonvera::win32::detail
