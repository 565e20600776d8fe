// The system libraries a Windows program finds already loaded (kernel32,
// shell32, ...) and binds functions of by name. Here they are tables of the
// layer's own functions, registered when the module table is first used.

#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/security/Security.h"
#include "platform/win32/system/SystemInfo.h"
#include "platform/win32/system/Time.h"

namespace {

using sonvera::win32::BuiltinExport;

template <class F>
FARPROC Export(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
}

}  // namespace

extern "C" void sonvera_register_layer_modules() {
  static const BuiltinExport kernel32[] = {
      {"GetProductInfo", Export(&GetProductInfo)},
      {"IsWow64Process", Export(&IsWow64Process)},
      {"GetNativeSystemInfo", Export(&GetNativeSystemInfo)},
      {"GetSystemInfo", Export(&GetSystemInfo)},
      {"GetVersionExW", Export(&GetVersionExW)},
      {"GetTickCount64", Export(&GetTickCount64)},
      {"CreateWaitableTimerW", Export(&CreateWaitableTimerW)},
      {"SetWaitableTimer", Export(&SetWaitableTimer)},
      {"CancelWaitableTimer", Export(&CancelWaitableTimer)},
  };
  static const BuiltinExport shell32[] = {
      {"SHGetKnownFolderPath", Export(&SHGetKnownFolderPath)},
      {"SHGetFolderPathW", Export(&SHGetFolderPathW)},
  };
  static const BuiltinExport advapi32[] = {
      {"AllocateAndInitializeSid", Export(&AllocateAndInitializeSid)},
      {"CheckTokenMembership", Export(&CheckTokenMembership)},
      {"FreeSid", Export(&FreeSid)},
  };
  sonvera::win32::RegisterBuiltinModule(L"advapi32.dll", advapi32, sizeof advapi32 / sizeof advapi32[0]);
  sonvera::win32::RegisterBuiltinModule(L"kernel32.dll", kernel32, sizeof kernel32 / sizeof kernel32[0]);
  sonvera::win32::RegisterBuiltinModule(L"shell32.dll", shell32, sizeof shell32 / sizeof shell32[0]);
}
