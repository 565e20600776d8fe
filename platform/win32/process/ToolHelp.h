#pragma once
// Tool-help snapshots over /proc: the processes and threads of the system
// and the modules (mapped ELF images) of one process, plus EnumProcesses.
//
// - PROCESSENTRY32W.szExeFile is the file name of the process's program
//   (from /proc/<pid>/exe, else its first argument, else the kernel's name);
//   pcPriClassBase follows the nice value (4 idle … 8 normal … 13 high).
// - MODULEENTRY32W: the program first, then the libraries in address order;
//   hModule and modBaseAddr are the image's start (the same value
//   GetModuleHandleW gives in this process), szExePath the mapped path.
//   A process whose maps cannot be read: ERROR_ACCESS_DENIED.
// - Usage counts and heap and module ids have no meaning here and are 0
//   (module usage counts 0xFFFF, as Windows reports for loaded images).

#include "platform/win32/base/Types.h"

#define TH32CS_SNAPHEAPLIST 0x00000001u
#define TH32CS_SNAPPROCESS 0x00000002u
#define TH32CS_SNAPTHREAD 0x00000004u
#define TH32CS_SNAPMODULE 0x00000008u
#define TH32CS_SNAPMODULE32 0x00000010u
#define TH32CS_SNAPALL (TH32CS_SNAPHEAPLIST | TH32CS_SNAPPROCESS | TH32CS_SNAPTHREAD | TH32CS_SNAPMODULE)
#define TH32CS_INHERIT 0x80000000u
#define MAX_MODULE_NAME32 255

typedef struct tagPROCESSENTRY32W {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ProcessID;
  ULONG_PTR th32DefaultHeapID;
  DWORD th32ModuleID;
  DWORD cntThreads;
  DWORD th32ParentProcessID;
  LONG pcPriClassBase;
  DWORD dwFlags;
  WCHAR szExeFile[MAX_PATH];
} PROCESSENTRY32W, *LPPROCESSENTRY32W;

typedef struct tagTHREADENTRY32 {
  DWORD dwSize;
  DWORD cntUsage;
  DWORD th32ThreadID;
  DWORD th32OwnerProcessID;
  LONG tpBasePri;
  LONG tpDeltaPri;
  DWORD dwFlags;
} THREADENTRY32, *LPTHREADENTRY32;

typedef struct tagMODULEENTRY32W {
  DWORD dwSize;
  DWORD th32ModuleID;
  DWORD th32ProcessID;
  DWORD GlblcntUsage;
  DWORD ProccntUsage;
  BYTE* modBaseAddr;
  DWORD modBaseSize;
  HMODULE hModule;
  WCHAR szModule[MAX_MODULE_NAME32 + 1];
  WCHAR szExePath[MAX_PATH];
} MODULEENTRY32W, *LPMODULEENTRY32W;

// processId 0 is the current process (for the module list). Returns
// INVALID_HANDLE_VALUE on failure: ERROR_INVALID_PARAMETER for no such
// process or no known kind, ERROR_ACCESS_DENIED for unreadable modules.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// dwSize must be at least the structure's size (else ERROR_BAD_LENGTH);
// past the last entry: ERROR_NO_MORE_FILES.
BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry);
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry);
BOOL Thread32First(HANDLE snapshot, LPTHREADENTRY32 entry);
BOOL Thread32Next(HANDLE snapshot, LPTHREADENTRY32 entry);
BOOL Module32FirstW(HANDLE snapshot, LPMODULEENTRY32W entry);
BOOL Module32NextW(HANDLE snapshot, LPMODULEENTRY32W entry);

// Process ids into `ids` (size in bytes); `bytesReturned` gets the bytes
// used. A full buffer means there may be more, as on Windows.
BOOL EnumProcesses(DWORD* ids, DWORD size, DWORD* bytesReturned);
