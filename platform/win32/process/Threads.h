#pragma once
// Win32 threads over pthreads: CreateThread and the C runtime's
// _beginthreadex, suspended creation, exit codes, priorities, names and
// sleeping. Thread handles are Waitables: a wait on one is satisfied once
// the thread has ended.

#include <cstdint>

#include "platform/win32/base/AccessRights.h"
#include "platform/win32/base/Types.h"

#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x00000004u
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define THREAD_TERMINATE 0x0001u
#define THREAD_SUSPEND_RESUME 0x0002u
#define THREAD_GET_CONTEXT 0x0008u
#define THREAD_SET_CONTEXT 0x0010u
#define THREAD_SET_INFORMATION 0x0020u
#define THREAD_QUERY_INFORMATION 0x0040u
#define THREAD_SET_LIMITED_INFORMATION 0x0400u
#define THREAD_QUERY_LIMITED_INFORMATION 0x0800u
#define THREAD_ALL_ACCESS 0x001FFFFFu

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID parameter);
typedef LPTHREAD_START_ROUTINE PTHREAD_START_ROUTINE;
typedef unsigned (*_beginthreadex_proc_type)(void* parameter);

// Creates a thread running start(parameter). With CREATE_SUSPENDED the
// thread exists (it has its id) but runs only once ResumeThread brings its
// suspend count to 0. A stack size of 0 takes the default; security
// attributes are accepted and ignored (handles are never inherited here).
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// The C runtime's form: returns the handle as an integer, 0 on failure with
// errno set (EINVAL for a null start routine, EAGAIN when no thread can be made).
uintptr_t _beginthreadex(void* security, unsigned stackSize, _beginthreadex_proc_type start, void* parameter,
                         unsigned initFlag, unsigned* threadAddress);
[[noreturn]] void _endthreadex(unsigned exitCode);
// Ends the calling thread with the exit code. Unlike Windows, destructors of
// objects on the thread's stack run (the thread unwinds).
[[noreturn]] void ExitThread(DWORD exitCode);

// Suspend counts apply to threads that have not started running yet (made
// with CREATE_SUSPENDED, or a process's primary thread made suspended).
// ResumeThread returns the previous count, 0 for a running thread, and
// (DWORD)-1 on failure. SuspendThread on a running thread fails with
// ERROR_NOT_SUPPORTED: Linux has no way to stop one thread safely from outside.
DWORD ResumeThread(HANDLE thread);
DWORD SuspendThread(HANDLE thread);

// STILL_ACTIVE while the thread runs (or waits to be resumed).
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// Ending another thread from outside is not possible with pthreads without
// corrupting the process; this fails with ERROR_NOT_SUPPORTED unless the
// handle names the calling thread, which then ends as with ExitThread.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);

// The pseudo handle of the calling thread (valid only in that thread).
HANDLE GetCurrentThread();
// The kernel's thread id (gettid()); the process id for the main thread.
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE thread);
// Opens a thread of this or another process by id; an id that names no
// thread fails with ERROR_INVALID_PARAMETER.
HANDLE OpenThread(DWORD desiredAccess, BOOL inheritHandle, DWORD threadId);

// Accepts the THREAD_PRIORITY_* values (others: ERROR_INVALID_PARAMETER).
// The value is kept and reported back by GetThreadPriority; the thread's nice
// value follows it where the system allows (raising usually needs privileges).
BOOL SetThreadPriority(HANDLE thread, int priority);
int GetThreadPriority(HANDLE thread);

// Sleep(0) yields. SleepEx never returns WAIT_IO_COMPLETION: no APCs are
// queued to threads in this layer.
void Sleep(DWORD milliseconds);
DWORD SleepEx(DWORD milliseconds, BOOL alertable);
BOOL SwitchToThread();

// Thread names. The full name is kept and returned by GetThreadDescription;
// the system's name (/proc/<pid>/task/<tid>/comm, debuggers, ps) holds its
// first 15 bytes in UTF-8.
HRESULT SetThreadDescription(HANDLE thread, PCWSTR description);
// *description receives LocalAlloc'ed text for LocalFree.
HRESULT GetThreadDescription(HANDLE thread, PWSTR* description);

// Creation time and the kernel and user times of the thread. The exit time
// is zero while the thread runs.
BOOL GetThreadTimes(HANDLE thread, LPFILETIME creationTime, LPFILETIME exitTime, LPFILETIME kernelTime,
                    LPFILETIME userTime);

// The debugger's classic way of naming a thread: RaiseException with this
// code and a THREADNAME_INFO record as its arguments.
#define MS_VC_EXCEPTION 0x406D1388u
#pragma pack(push, 8)
typedef struct tagTHREADNAME_INFO {
  DWORD dwType;      // 0x1000
  LPCSTR szName;     // ANSI (code page 1252) text
  DWORD dwThreadID;  // (DWORD)-1 for the calling thread
  DWORD dwFlags;     // 0
} THREADNAME_INFO;
#pragma pack(pop)

namespace sonvera::win32 {

// Names a thread of this process from an ANSI (Windows-1252) name; threadId
// (DWORD)-1 is the calling thread. False with ERROR_INVALID_PARAMETER when
// the id names no thread of this process.
bool SetThreadNameAnsi(DWORD threadId, const char* name);
// For the RaiseException implementation: handles the arguments of an
// MS_VC_EXCEPTION (the THREADNAME_INFO record as ULONG_PTRs); true when they
// were a valid naming record and the name was set.
bool HandleThreadNameException(DWORD argumentCount, const ULONG_PTR* arguments);

// The id of the thread behind a handle or pseudo handle, 0 when none.
DWORD ThreadIdOfHandle(HANDLE thread);

}  // namespace sonvera::win32
