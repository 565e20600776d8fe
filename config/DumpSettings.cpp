#include "config/DumpSettings.h"

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/ProgramPath.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {
// MiniDumpWithThreadInfo.
constexpr DWORD kThreadInfo = 0x1000;
// MiniDumpWithFullMemory | WithHandleData | WithUnloadedModules |
// WithProcessThreadData | WithFullMemoryInfo | WithThreadInfo.
constexpr DWORD kFullDump = 0x0002 | 0x0004 | 0x0020 | 0x0100 | 0x0800 | 0x1000;
static_assert(kFullDump == 0x1926);
}  // namespace

OvPath GetDumpSettingsPath() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (!manager) return OvPath();
  OvPath path(manager->GetUserConfigDir());
  if (path.IsEmpty()) return path;
  path.SetFileNameAndExt(OvString(L"debug.ini"));
  return path;
}

void WriteFullDumpSettings() {
  OvPath path = GetDumpSettingsPath();
  if (path.IsEmpty()) return;
  // Through the path's ANSI form, as the original stream did; a name the
  // code page cannot show gives its short form.
  OvOSAL::OvAString ansi = MakeAnsiFilePath(path, true);
  OvOSAL::OvWString name(static_cast<const char*>(ansi), OvOSAL::eCodepageAnsi);
  const wchar_t* target = *static_cast<const char*>(ansi) ? static_cast<const wchar_t*>(name) : static_cast<const wchar_t*>(path);
  HANDLE file = CreateFileW(target, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  static const char text[] = "[dumps]\r\ntype=1\r\n";
  DWORD written = 0;
  WriteFile(file, text, sizeof(text) - 1, &written, nullptr);
  CloseHandle(file);
  // The ini cache may hold the old text of this file.
  ForgetIniFileText(path);
}

void DeleteDumpSettings() {
  OvPath path = GetDumpSettingsPath();
  if (path.IsEmpty()) return;
  DeleteFileW(path);
  ForgetIniFileText(path);
}

DWORD CCrashDumpSettings::DumpTypeFromSetting(int type) {
  switch (type) {
    case 0:
      return kThreadInfo;
    case 1:
      return kFullDump;
    default:
      return 0;
  }
}

CCrashDumpSettings::CCrashDumpSettings() : m_dumpType(0) {
  OvPath path = GetDumpSettingsPath();
  if (path.IsEmpty()) return;
  // A missing file means normal dumps, not the defaults of an empty one.
  DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
  COVIniFile ini(path, 0u, nullptr);
  if (!ini.IsLoaded()) return;
  m_dumpType = DumpTypeFromSetting(ini.GetInt(L"dumps", L"type", 0));
}
