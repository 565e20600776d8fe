#pragma once
// Ending the session or the machine (ExitWindowsEx) through systemd:
// EWX_POWEROFF and EWX_SHUTDOWN run "systemctl poweroff", EWX_REBOOT
// "systemctl reboot", EWX_LOGOFF "loginctl terminate-session" with the
// session of $XDG_SESSION_ID; EWX_FORCE (and EWX_FORCEIFHUNG) add
// "--ignore-inhibitors" (systemctl) as the nearest to closing programs
// without asking. Whether the user may do it is for systemd's policy to
// decide, not the token's privileges. FALSE with ERROR_NOT_SUPPORTED for a
// log-off without a session id or an unknown kind, with ERROR_FILE_NOT_FOUND
// when the tool is missing, and with ERROR_ACCESS_DENIED when it refused.

#include "platform/win32/base/Types.h"

#define EWX_LOGOFF 0x00000000u
#define EWX_SHUTDOWN 0x00000001u
#define EWX_REBOOT 0x00000002u
#define EWX_FORCE 0x00000004u
#define EWX_POWEROFF 0x00000008u
#define EWX_FORCEIFHUNG 0x00000010u

// Reasons are accepted and not passed on.
#define SHTDN_REASON_MAJOR_APPLICATION 0x00040000u
#define SHTDN_REASON_FLAG_PLANNED 0x80000000u

BOOL ExitWindowsEx(UINT flags, DWORD reason);
