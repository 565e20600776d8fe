/*
 * Turns the Windows flags into one systemctl or loginctl command and waits up to 30 seconds for
 * it. The action bits choose the command, the force bits only add an option to it, and the tool's
 * exit code becomes the BOOL result.
 */
#include "platform/win32/process/ExitWindows.h"

#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/HostProgram.h"
#include "platform/win32/system/Environment.h"

BOOL ExitWindowsEx(UINT flags, DWORD) {
  const bool force = (flags & (EWX_FORCE | EWX_FORCEIFHUNG)) != 0;
  std::vector<std::string> argv;
  // The mask keeps bits 1, 2 and 8 and drops the force bits: 0x05 becomes 1, a shutdown. Log-off
  // is 0, so it means that no action bit is set.
  switch (flags & 0x0Bu) {
    case EWX_LOGOFF: {
      wchar_t session[256];
      const DWORD n = GetEnvironmentVariableW(L"XDG_SESSION_ID", session, 256);
      if (n == 0 || n >= 256) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
      }
      argv = {"loginctl", "terminate-session", sonvera::win32::WideToUtf8(std::wstring_view(session, n))};
      break;
    }
    case EWX_SHUTDOWN:
    case EWX_POWEROFF:
    case EWX_SHUTDOWN | EWX_POWEROFF:
      argv = {"systemctl", "poweroff"};
      break;
    case EWX_REBOOT:
      argv = {"systemctl", "reboot"};
      break;
    default:
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
  }
  if (force && argv[0] == "systemctl") argv.push_back("--ignore-inhibitors");
  const int code = sonvera::win32::RunHostProgram(argv, 30000);
  // RunHostProgram has already set the last error.
  if (code < 0) return FALSE;
  if (code != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
