#pragma once
// The debugging helper library ("dbghelp.dll"): the dump writer and the
// stack walker a crash handler binds by name (LoadLibraryW(L"Dbghelp.dll"),
// GetProcAddress). The module is one of the layer's built-in modules.
//
// The dump is our own format, not a Windows minidump: a text file
// ("SONVERA-DUMP 1") holding the exception record, the registers, a
// backtrace with module offsets and symbols, the bytes of the faulting
// thread's stack, the module list (from /proc/self/maps) and, depending on
// the dump type, the threads, handles (open descriptors), the whole memory
// map and the process's writable memory. The file is restricted to its
// owner, since stack and memory may hold anything the user had open.
//
// Only the calling process can be dumped (another process: ERROR_NOT_SUPPORTED),
// and stacks can be walked only on the calling thread.

#include "platform/win32/base/Types.h"
#include "platform/win32/seh/Seh.h"

typedef enum _MINIDUMP_TYPE {
  MiniDumpNormal = 0x00000000,
  MiniDumpWithDataSegs = 0x00000001,
  MiniDumpWithFullMemory = 0x00000002,
  MiniDumpWithHandleData = 0x00000004,
  MiniDumpFilterMemory = 0x00000008,
  MiniDumpScanMemory = 0x00000010,
  MiniDumpWithUnloadedModules = 0x00000020,
  MiniDumpWithIndirectlyReferencedMemory = 0x00000040,
  MiniDumpFilterModulePaths = 0x00000080,
  MiniDumpWithProcessThreadData = 0x00000100,
  MiniDumpWithPrivateReadWriteMemory = 0x00000200,
  MiniDumpWithoutOptionalData = 0x00000400,
  MiniDumpWithFullMemoryInfo = 0x00000800,
  MiniDumpWithThreadInfo = 0x00001000,
  MiniDumpWithCodeSegs = 0x00002000,
} MINIDUMP_TYPE;

#pragma pack(push, 4)
typedef struct _MINIDUMP_EXCEPTION_INFORMATION {
  DWORD ThreadId;
  PEXCEPTION_POINTERS ExceptionPointers;
  BOOL ClientPointers;
} MINIDUMP_EXCEPTION_INFORMATION, *PMINIDUMP_EXCEPTION_INFORMATION;

typedef struct _MINIDUMP_USER_STREAM {
  ULONG Type;
  ULONG BufferSize;
  PVOID Buffer;
} MINIDUMP_USER_STREAM, *PMINIDUMP_USER_STREAM;
#pragma pack(pop)

typedef struct _MINIDUMP_USER_STREAM_INFORMATION {
  ULONG UserStreamCount;
  PMINIDUMP_USER_STREAM UserStreamArray;
} MINIDUMP_USER_STREAM_INFORMATION, *PMINIDUMP_USER_STREAM_INFORMATION;

// Callbacks are not supported: a dump with a callback fails with
// ERROR_NOT_SUPPORTED rather than silently ignoring what it would filter.
typedef struct _MINIDUMP_CALLBACK_INFORMATION {
  PVOID CallbackRoutine;
  PVOID CallbackParam;
} MINIDUMP_CALLBACK_INFORMATION, *PMINIDUMP_CALLBACK_INFORMATION;

// Writes the dump of the calling process to the file (a handle opened for
// writing). User streams are written as hexadecimal blocks. Errors:
// ERROR_INVALID_HANDLE (no file), ERROR_NOT_SUPPORTED (another process, a
// callback), and the file's write errors. Full memory (MiniDumpWithFullMemory,
// MiniDumpWithPrivateReadWriteMemory) is capped at 512 MiB of the writable
// private regions; regions that can't be read are listed and skipped.
BOOL MiniDumpWriteDump(HANDLE process, DWORD processId, HANDLE file, MINIDUMP_TYPE dumpType,
                       PMINIDUMP_EXCEPTION_INFORMATION exceptionParam,
                       PMINIDUMP_USER_STREAM_INFORMATION userStreamParam,
                       PMINIDUMP_CALLBACK_INFORMATION callbackParam);

// The stack walker.
#define IMAGE_FILE_MACHINE_AMD64 0x8664u
#define IMAGE_FILE_MACHINE_I386 0x014Cu

typedef enum { AddrMode1616, AddrMode1632, AddrModeReal, AddrModeFlat } ADDRESS_MODE;

typedef struct _tagADDRESS64 {
  DWORD64 Offset;
  WORD Segment;
  ADDRESS_MODE Mode;
} ADDRESS64, *LPADDRESS64;

typedef struct _KDHELP64 {
  DWORD64 Reserved[20];
} KDHELP64;

typedef struct _tagSTACKFRAME64 {
  ADDRESS64 AddrPC;
  ADDRESS64 AddrReturn;
  ADDRESS64 AddrFrame;
  ADDRESS64 AddrStack;
  ADDRESS64 AddrBStore;
  PVOID FuncTableEntry;
  DWORD64 Params[4];
  BOOL Far;
  BOOL Virtual;
  DWORD64 Reserved[3];
  KDHELP64 KdHelp;
} STACKFRAME64, *LPSTACKFRAME64;

typedef BOOL (*PREAD_PROCESS_MEMORY_ROUTINE64)(HANDLE process, DWORD64 baseAddress, PVOID buffer, DWORD size,
                                               LPDWORD bytesRead);
typedef PVOID (*PFUNCTION_TABLE_ACCESS_ROUTINE64)(HANDLE process, DWORD64 addressBase);
typedef DWORD64 (*PGET_MODULE_BASE_ROUTINE64)(HANDLE process, DWORD64 address);
typedef DWORD64 (*PTRANSLATE_ADDRESS_ROUTINE64)(HANDLE process, HANDLE thread, LPADDRESS64 address);

// Moves `frame` to the caller of the frame it describes. The first call
// takes AddrPC (as the caller set it from the context); every call fills
// AddrPC, AddrReturn, AddrFrame and AddrStack. Works for the calling thread
// of the calling process (another: FALSE with ERROR_NOT_SUPPORTED), on a
// point that lies on the thread's current stack (its own frames, or a fault
// being handled on it); FALSE when the walk reaches the end of the stack or
// the address is not found there. The routines are accepted and not needed.
BOOL StackWalk64(DWORD machineType, HANDLE process, HANDLE thread, LPSTACKFRAME64 frame, PVOID contextRecord,
                 PREAD_PROCESS_MEMORY_ROUTINE64 readMemoryRoutine,
                 PFUNCTION_TABLE_ACCESS_ROUTINE64 functionTableAccessRoutine,
                 PGET_MODULE_BASE_ROUTINE64 getModuleBaseRoutine, PTRANSLATE_ADDRESS_ROUTINE64 translateAddress);
// The load address of the module holding the address, 0 when none.
DWORD64 SymGetModuleBase64(HANDLE process, DWORD64 address);
// The unwind information of the function at the address: an opaque non-null
// pointer when the address lies in a loaded module, null otherwise.
PVOID SymFunctionTableAccess64(HANDLE process, DWORD64 addressBase);

// The kernel32 form of a stack walk: the return addresses of the calling
// thread, skipping the first framesToSkip frames (0 is the caller of this
// function). Returns the number captured; the hash is the sum of them.
WORD RtlCaptureStackBackTrace(DWORD framesToSkip, DWORD framesToCapture, PVOID* backTrace, PDWORD backTraceHash);
#define CaptureStackBackTrace RtlCaptureStackBackTrace
