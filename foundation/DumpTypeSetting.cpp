#include "foundation/DumpTypeSetting.h"

#include "foundation/detail/ConfigFolders.h"
#include "foundation/detail/IniText.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"

CDumpTypeSetting::CDumpTypeSetting() : m_dumpType(0) {
  std::wstring path = GetDumpSettingsPath();
  OvOSAL::detail::IniText ini;
  if (path.empty() || !ini.Load(path)) return;
  switch (ini.GetInt(L"dumps", L"type", 0)) {
    case 0: m_dumpType = 4096; break;  // MiniDumpWithThreadInfo
    case 1: m_dumpType = 6438; break;  // the full dump
    default: m_dumpType = 0; break;
  }
}

std::wstring CDumpTypeSetting::GetDumpSettingsPath() {
  std::wstring folder = OvOSAL::detail::UserConfigDir();
  if (folder.empty()) return {};
  return folder + L"debug.ini";
}

bool CDumpTypeSetting::WriteDebugSettings() {
  std::wstring path = GetDumpSettingsPath();
  if (path.empty()) return false;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  static const char text[] = "[dumps]\r\ntype=1\r\n";
  DWORD written = 0;
  bool ok = WriteFile(file, text, sizeof text - 1, &written, nullptr) && written == sizeof text - 1;
  CloseHandle(file);
  return ok;
}

bool CDumpTypeSetting::DeleteDebugSettings() {
  std::wstring path = GetDumpSettingsPath();
  if (path.empty()) return false;
  return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}
