#pragma once
// Win32 processes over fork/exec and pidfds. A process is started from an
// argument vector split out of the Windows command line (never through a
// shell). Process handles are Waitables, signalled when the process ends;
// the primary thread handle of a started process is one too.

#include "platform/win32/base/Types.h"
#include "platform/win32/process/Threads.h"

// Creation flags. Console and window flags are accepted and have no effect
// (there are no consoles); the priority classes set the child's nice value
// where allowed.
#define DEBUG_PROCESS 0x00000001u
#define DEBUG_ONLY_THIS_PROCESS 0x00000002u
#define DETACHED_PROCESS 0x00000008u
#define CREATE_NEW_CONSOLE 0x00000010u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define IDLE_PRIORITY_CLASS 0x00000040u
#define HIGH_PRIORITY_CLASS 0x00000080u
#define REALTIME_PRIORITY_CLASS 0x00000100u
#define CREATE_NEW_PROCESS_GROUP 0x00000200u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u
#define CREATE_SEPARATE_WOW_VDM 0x00000800u
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000u
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000u
#define EXTENDED_STARTUPINFO_PRESENT 0x00080000u
#define CREATE_BREAKAWAY_FROM_JOB 0x01000000u
#define CREATE_DEFAULT_ERROR_MODE 0x04000000u
#define CREATE_NO_WINDOW 0x08000000u

#define STARTF_USESHOWWINDOW 0x00000001u
#define STARTF_USESIZE 0x00000002u
#define STARTF_USEPOSITION 0x00000004u
#define STARTF_USECOUNTCHARS 0x00000008u
#define STARTF_USEFILLATTRIBUTE 0x00000010u
#define STARTF_FORCEONFEEDBACK 0x00000040u
#define STARTF_FORCEOFFFEEDBACK 0x00000080u
#define STARTF_USESTDHANDLES 0x00000100u

#define PROCESS_TERMINATE 0x0001u
#define PROCESS_CREATE_THREAD 0x0002u
#define PROCESS_VM_OPERATION 0x0008u
#define PROCESS_VM_READ 0x0010u
#define PROCESS_VM_WRITE 0x0020u
#define PROCESS_DUP_HANDLE 0x0040u
#define PROCESS_CREATE_PROCESS 0x0080u
#define PROCESS_SET_QUOTA 0x0100u
#define PROCESS_SET_INFORMATION 0x0200u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_SUSPEND_RESUME 0x0800u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define PROCESS_ALL_ACCESS 0x001FFFFFu

#define PROCESS_NAME_NATIVE 0x00000001u

typedef struct _STARTUPINFOW {
  DWORD cb;
  LPWSTR lpReserved;
  LPWSTR lpDesktop;
  LPWSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;  // the primary thread's id, which on Linux is the process id
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// Starts a program.
// - The program is `applicationName` when given, else the first token of the
//   command line. A Windows path is mapped to its host path; a bare name is
//   looked up in the program's own folder, then in PATH (not in the current
//   folder). "x.exe" also finds "x", and a name without extension also "x.exe".
// - The child's arguments are the command line split by CommandLineToArgvW's
//   rules (everything after the program token); its first argument is the
//   program's host path. Arguments are not path-mapped: they are the child's
//   to interpret.
// - `currentDirectory` is a Windows path (ERROR_DIRECTORY when it names no folder).
// - `environment`: a block "name=value\0...\0\0", wide with
//   CREATE_UNICODE_ENVIRONMENT, else ANSI; null inherits this process's.
// - With STARTF_USESTDHANDLES and inheritHandles the child's standard
//   input, output and error are the host files behind those handles (file
//   handles of the file layer; a null or foreign handle becomes /dev/null).
//   Otherwise the child shares this process's standard streams and inherits
//   nothing else.
// - CREATE_SUSPENDED: the child is made and waits before running its program
//   until ResumeThread(hThread).
// Errors: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_BAD_EXE_FORMAT, ERROR_DIRECTORY, ERROR_INVALID_PARAMETER.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);

// STILL_ACTIVE while running. Exit codes of Linux processes are 8 bits; a
// process ended by TerminateProcess reports the code given there; one ended
// by a signal reports the Windows status of the like event (0xC0000005 for a
// segmentation fault, 3 for an abort, 1 otherwise). A process that is not a
// child of this one and has ended leaves no code behind: ERROR_ACCESS_DENIED.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Kills the process (SIGKILL); it reports `exitCode` from then on. For the
// current process: ends it at once with the code. An ended process:
// ERROR_ACCESS_DENIED, as Windows reports it.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// Any process by id. Its end is seen through a pidfd (polling /proc where
// pidfds are missing). A missing id fails with ERROR_INVALID_PARAMETER.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
DWORD GetProcessId(HANDLE process);
// Flushes the C streams and ends the process without running destructors,
// as ExitProcess does not unwind the program either. The code is cut to 8 bits.
[[noreturn]] void ExitProcess(UINT exitCode);

BOOL GetProcessTimes(HANDLE process, LPFILETIME creationTime, LPFILETIME exitTime, LPFILETIME kernelTime,
                     LPFILETIME userTime);
// The priority class is kept per process object; the current process's
// class is kept only (Linux nice values are per thread).
DWORD GetPriorityClass(HANDLE process);
BOOL SetPriorityClass(HANDLE process, DWORD priorityClass);
// The mapped path of the process's program.
BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR exeName, PDWORD size);

// A Linux process is started without start-up information: cb is set and
// everything else is zero (no STARTF_USESHOWWINDOW, so the show command is
// the program's own default).
void GetStartupInfoW(LPSTARTUPINFOW startupInfo);
