#pragma once
// The service control manager: the layer's own manager of long-running
// processes of ours (the database server), with the Win32 service calls.
//
// There is no service daemon. The service table lives in one file,
// HostAllUsersDir()/services/services.tab (folder 0700, file 0600),
// rewritten atomically under an flock held for each call, so every process
// of ours sees the same services. A started service is one host process,
// detached from the caller (its own session, stdin from /dev/null, stdout
// and stderr appended to the service's log file), watched by a small
// monitor process that records how it ended and enforces the stop timeout.
// A running service is known by pid + start time (/proc/<pid>/stat) + boot
// id, so a reused pid is never taken for it.
//
// What differs from Windows, on purpose:
// - The binary path is a Windows command line: its program (a Windows path,
//   mapped to the host) is executed with the remaining arguments split by
//   the CommandLineToArgvW rules, never through a shell; the arguments of
//   StartServiceW are appended after them (a service program here has no
//   ServiceMain to receive them).
// - The service runs once its program has been executed: StartServiceW
//   returns with SERVICE_RUNNING (there is no SetServiceStatus handshake).
//   A program that cannot be executed fails StartServiceW with
//   ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED or
//   ERROR_BAD_EXE_FORMAT.
// - SERVICE_CONTROL_STOP sends SIGTERM and reports SERVICE_STOP_PENDING;
//   when the process has not ended after the stop timeout (20 s unless set
//   with SetServiceStopTimeout) it gets SIGKILL. How it ended becomes the
//   exit code: after a stop request exit 0 or SIGTERM is NO_ERROR, another
//   exit code is ERROR_SERVICE_SPECIFIC_ERROR with that code, anything else
//   ERROR_PROCESS_ABORTED; a process that ends without a stop request is
//   ERROR_PROCESS_ABORTED (Windows's answer for a service process that
//   terminated unexpectedly). Before the first start: ERROR_SERVICE_NEVER_STARTED.
// - Pause and continue are not accepted (ERROR_INVALID_SERVICE_CONTROL).
// - Only own-process services exist (SERVICE_WIN32_OWN_PROCESS, also with
//   SERVICE_INTERACTIVE_PROCESS; SHARE_PROCESS is run as own process);
//   drivers fail with ERROR_NOT_SUPPORTED. Nothing boots: automatic start
//   types are kept but act as demand start.
// - Accounts: LocalSystem (null, "LocalSystem", ".\LocalSystem"),
//   "NT AUTHORITY\LocalService"/"NetworkService", and host user names. The
//   system accounts run the service as the account that starts it. A user
//   name runs it as that user when root starts it; another account than
//   one's own fails the start with ERROR_SERVICE_LOGON_FAILED. Passwords
//   are never stored.
// - Who may do what: OpenSCManagerW with SC_MANAGER_CREATE_SERVICE needs an
//   administrator (root or a member of "sudo"/"wheel") or the owner of the
//   service folder (a per-user installation, where the all-users folder is
//   the user's own). A service's creator, root and administrators hold every
//   right on it; other accounts get what the service's DACL
//   (SetServiceObjectSecurity; by default Everyone may query, Administrators
//   all) grants them. Signals the host refuses (another user's process)
//   give ERROR_ACCESS_DENIED.
// - DeleteService marks the service; it is removed once it is stopped and
//   this process holds no handle to it (ERROR_SERVICE_MARKED_FOR_DELETE
//   meanwhile for start, change, create and a second delete).

#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "platform/win32/security/Acl.h"

// Service manager rights
#define SC_MANAGER_CONNECT 0x0001u
#define SC_MANAGER_CREATE_SERVICE 0x0002u
#define SC_MANAGER_ENUMERATE_SERVICE 0x0004u
#define SC_MANAGER_LOCK 0x0008u
#define SC_MANAGER_QUERY_LOCK_STATUS 0x0010u
#define SC_MANAGER_MODIFY_BOOT_CONFIG 0x0020u
#define SC_MANAGER_ALL_ACCESS 0x000F003Fu

// Service rights
#define SERVICE_QUERY_CONFIG 0x0001u
#define SERVICE_CHANGE_CONFIG 0x0002u
#define SERVICE_QUERY_STATUS 0x0004u
#define SERVICE_ENUMERATE_DEPENDENTS 0x0008u
#define SERVICE_START 0x0010u
#define SERVICE_STOP 0x0020u
#define SERVICE_PAUSE_CONTINUE 0x0040u
#define SERVICE_INTERROGATE 0x0080u
#define SERVICE_USER_DEFINED_CONTROL 0x0100u
#define SERVICE_ALL_ACCESS 0x000F01FFu

#define SERVICES_ACTIVE_DATABASEW L"ServicesActive"
#define SERVICE_NO_CHANGE 0xFFFFFFFFu

// Types
#define SERVICE_KERNEL_DRIVER 0x00000001u
#define SERVICE_FILE_SYSTEM_DRIVER 0x00000002u
#define SERVICE_DRIVER 0x0000000Bu
#define SERVICE_WIN32_OWN_PROCESS 0x00000010u
#define SERVICE_WIN32_SHARE_PROCESS 0x00000020u
#define SERVICE_WIN32 0x00000030u
#define SERVICE_INTERACTIVE_PROCESS 0x00000100u
#define SERVICE_TYPE_ALL 0x000003FFu

// Start types
#define SERVICE_BOOT_START 0x00000000u
#define SERVICE_SYSTEM_START 0x00000001u
#define SERVICE_AUTO_START 0x00000002u
#define SERVICE_DEMAND_START 0x00000003u
#define SERVICE_DISABLED 0x00000004u

// Error control
#define SERVICE_ERROR_IGNORE 0x00000000u
#define SERVICE_ERROR_NORMAL 0x00000001u
#define SERVICE_ERROR_SEVERE 0x00000002u
#define SERVICE_ERROR_CRITICAL 0x00000003u

// States
#define SERVICE_STOPPED 0x00000001u
#define SERVICE_START_PENDING 0x00000002u
#define SERVICE_STOP_PENDING 0x00000003u
#define SERVICE_RUNNING 0x00000004u
#define SERVICE_CONTINUE_PENDING 0x00000005u
#define SERVICE_PAUSE_PENDING 0x00000006u
#define SERVICE_PAUSED 0x00000007u

#define SERVICE_ACTIVE 0x00000001u
#define SERVICE_INACTIVE 0x00000002u
#define SERVICE_STATE_ALL 0x00000003u

// Controls
#define SERVICE_CONTROL_STOP 0x00000001u
#define SERVICE_CONTROL_PAUSE 0x00000002u
#define SERVICE_CONTROL_CONTINUE 0x00000003u
#define SERVICE_CONTROL_INTERROGATE 0x00000004u
#define SERVICE_CONTROL_SHUTDOWN 0x00000005u
#define SERVICE_ACCEPT_STOP 0x00000001u
#define SERVICE_ACCEPT_PAUSE_CONTINUE 0x00000002u
#define SERVICE_ACCEPT_SHUTDOWN 0x00000004u

#define SERVICE_CONFIG_DESCRIPTION 1u
#define SC_STATUS_PROCESS_INFO 0
#define SC_ENUM_PROCESS_INFO 0
#define SERVICE_RUNS_IN_SYSTEM_PROCESS 0x00000001u

typedef struct _SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
} SERVICE_STATUS, *LPSERVICE_STATUS;

typedef struct _SERVICE_STATUS_PROCESS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
  DWORD dwProcessId;
  DWORD dwServiceFlags;
} SERVICE_STATUS_PROCESS, *LPSERVICE_STATUS_PROCESS;

typedef struct _QUERY_SERVICE_CONFIGW {
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  LPWSTR lpBinaryPathName;
  LPWSTR lpLoadOrderGroup;
  DWORD dwTagId;
  LPWSTR lpDependencies;  // double-zero-terminated list
  LPWSTR lpServiceStartName;
  LPWSTR lpDisplayName;
} QUERY_SERVICE_CONFIGW, *LPQUERY_SERVICE_CONFIGW;

typedef struct _SERVICE_DESCRIPTIONW {
  LPWSTR lpDescription;
} SERVICE_DESCRIPTIONW, *LPSERVICE_DESCRIPTIONW;

typedef struct _ENUM_SERVICE_STATUS_PROCESSW {
  LPWSTR lpServiceName;
  LPWSTR lpDisplayName;
  SERVICE_STATUS_PROCESS ServiceStatusProcess;
} ENUM_SERVICE_STATUS_PROCESSW, *LPENUM_SERVICE_STATUS_PROCESSW;

typedef int SC_STATUS_TYPE;
typedef int SC_ENUM_TYPE;

// Only this machine ("", null, its name) and the active database (null or
// "ServicesActive", else ERROR_DATABASE_DOES_NOT_EXIST) exist.
SC_HANDLE OpenSCManagerW(LPCWSTR machineName, LPCWSTR databaseName, DWORD desiredAccess);
BOOL CloseServiceHandle(SC_HANDLE handle);
// `dependencies` is a double-zero-terminated list of service names ("+" in
// front names a load-order group, which is kept and has no effect).
SC_HANDLE CreateServiceW(SC_HANDLE manager, LPCWSTR serviceName, LPCWSTR displayName, DWORD desiredAccess,
                         DWORD serviceType, DWORD startType, DWORD errorControl, LPCWSTR binaryPathName,
                         LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies, LPCWSTR serviceStartName,
                         LPCWSTR password);
SC_HANDLE OpenServiceW(SC_HANDLE manager, LPCWSTR serviceName, DWORD desiredAccess);
BOOL DeleteService(SC_HANDLE service);
BOOL StartServiceW(SC_HANDLE service, DWORD argumentCount, LPCWSTR* arguments);
BOOL ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
BOOL QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
BOOL QueryServiceStatusEx(SC_HANDLE service, SC_STATUS_TYPE infoLevel, LPBYTE buffer, DWORD bufferSize,
                          LPDWORD bytesNeeded);
// Strings follow the record in the buffer (at most 8 KB, as on Windows).
BOOL QueryServiceConfigW(SC_HANDLE service, LPQUERY_SERVICE_CONFIGW config, DWORD bufferSize, LPDWORD bytesNeeded);
BOOL ChangeServiceConfigW(SC_HANDLE service, DWORD serviceType, DWORD startType, DWORD errorControl,
                          LPCWSTR binaryPathName, LPCWSTR loadOrderGroup, LPDWORD tagId, LPCWSTR dependencies,
                          LPCWSTR serviceStartName, LPCWSTR password, LPCWSTR displayName);
// SERVICE_CONFIG_DESCRIPTION only (other levels: ERROR_INVALID_LEVEL).
BOOL ChangeServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPVOID info);
BOOL QueryServiceConfig2W(SC_HANDLE service, DWORD infoLevel, LPBYTE buffer, DWORD bufferSize, LPDWORD bytesNeeded);
BOOL SetServiceObjectSecurity(SC_HANDLE service, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor);
BOOL QueryServiceObjectSecurity(SC_HANDLE service, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR descriptor,
                                DWORD bufferSize, LPDWORD bytesNeeded);
BOOL EnumServicesStatusExW(SC_HANDLE manager, SC_ENUM_TYPE infoLevel, DWORD serviceType, DWORD serviceState,
                           LPBYTE services, DWORD bufferSize, LPDWORD bytesNeeded, LPDWORD servicesReturned,
                           LPDWORD resumeHandle, LPCWSTR groupName);
BOOL GetServiceKeyNameW(SC_HANDLE manager, LPCWSTR displayName, LPWSTR serviceName, LPDWORD length);
BOOL GetServiceDisplayNameW(SC_HANDLE manager, LPCWSTR serviceName, LPWSTR displayName, LPDWORD length);

namespace sonvera::win32 {

// The environment a service's process gets: PATH, HOME, USER, LOGNAME and
// LANG of the account it runs as, SONVERA_SERVICE_NAME, then these
// "NAME=value" entries (replacing earlier ones of the same name; values are
// taken literally). Needs SERVICE_CHANGE_CONFIG; applies from the next
// start. ERROR_INVALID_PARAMETER for an entry without a name or "=".
BOOL SetServiceEnvironment(SC_HANDLE service, const std::vector<std::wstring>& variables);
BOOL GetServiceEnvironment(SC_HANDLE service, std::vector<std::wstring>& variables);
// How long a stop request waits before SIGKILL (milliseconds, at least 100).
BOOL SetServiceStopTimeout(SC_HANDLE service, DWORD milliseconds);
// The mapped path of the log file that receives the process's stdout and
// stderr (kept across starts; moved to "service.log.1" beyond 4 MB).
BOOL GetServiceLogFile(SC_HANDLE service, std::wstring& path);

}  // namespace sonvera::win32
