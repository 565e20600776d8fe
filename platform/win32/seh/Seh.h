#pragma once
// Structured exception handling in C++ form. Windows delivers a processor
// fault (access violation, division by zero, illegal instruction ...) and a
// C++ throw through the same machinery: frames whose filter sees the
// exception code and the EXCEPTION_POINTERS and decides to run the frame's
// handler, to pass the exception on, or (for a fault) to continue. Here:
//
// - A frame is sonvera::win32::TryExcept(body, filter). The frame is entered
//   on the thread's list of frames; a fatal signal (SIGSEGV, SIGBUS, SIGFPE,
//   SIGILL, SIGABRT) raised while the body runs is handled on the thread's
//   alternate stack, and the frames' filters are asked innermost first. A
//   C++ exception that leaves the body is caught by the frame and offered to
//   the filter with the code of a Visual C++ throw (0xE06D7363).
// - The process-wide filter of SetUnhandledExceptionFilter sees what no
//   frame took, including a C++ exception that reaches std::terminate.
//
// What differs from Windows, deliberately: a fault is never continued. A
// processor fault leaves the thread in a state nobody can vouch for, so
// after a fatal signal the filters are told (so that dumps and reports can
// be written) and the process then ends, whatever they answer: a filter
// that wants to go on must end the process itself (TerminateProcess) or let
// the layer end it. Records of faults carry EXCEPTION_NONCONTINUABLE. A C++
// exception, on the other hand, has unwound to the frame when its filter
// runs (Windows runs filters before unwinding), so EXCEPTION_EXECUTE_HANDLER
// really runs the frame's handler and the thread goes on safely.

#include <cstdint>
#include <type_traits>

#include "platform/win32/base/Types.h"

// Exception codes (NTSTATUS values as Windows reports them).
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_DATATYPE_MISALIGNMENT 0x80000002u
#define EXCEPTION_BREAKPOINT 0x80000003u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_NONCONTINUABLE_EXCEPTION 0xC0000025u
#define STATUS_NONCONTINUABLE_EXCEPTION 0xC0000025u
#define EXCEPTION_FLT_DENORMAL_OPERAND 0xC000008Du
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008Fu
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_FLT_OVERFLOW 0xC0000091u
#define EXCEPTION_FLT_STACK_CHECK 0xC0000092u
#define EXCEPTION_FLT_UNDERFLOW 0xC0000093u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_INT_OVERFLOW 0xC0000095u
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096u
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDu
// abort() and other fast-fail exits: Windows reports them as a stack buffer
// overrun with the fast-fail code as first parameter (7 for abort()).
#define STATUS_STACK_BUFFER_OVERRUN 0xC0000409u
#define FAST_FAIL_FATAL_APP_EXIT 7u
// A C++ throw of Visual C++ ('msc' | 0xE0000000).
#define EXCEPTION_CPLUSPLUS 0xE06D7363u
#define EH_MAGIC_NUMBER1 0x19930520u

#define EXCEPTION_NONCONTINUABLE 0x1u
#define EXCEPTION_MAXIMUM_PARAMETERS 15

// Filter verdicts.
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)

#define CONTEXT_AMD64 0x00100000u
#define CONTEXT_CONTROL (CONTEXT_AMD64 | 0x1u)
#define CONTEXT_INTEGER (CONTEXT_AMD64 | 0x2u)
#define CONTEXT_SEGMENTS (CONTEXT_AMD64 | 0x4u)
#define CONTEXT_FLOATING_POINT (CONTEXT_AMD64 | 0x8u)
#define CONTEXT_FULL (CONTEXT_CONTROL | CONTEXT_INTEGER | CONTEXT_FLOATING_POINT)

typedef struct _EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  struct _EXCEPTION_RECORD* ExceptionRecord;
  PVOID ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;

// The x64 thread context, integer and control registers in the Windows
// order (the floating-point save area is not carried).
typedef struct _CONTEXT {
  DWORD ContextFlags;
  DWORD MxCsr;
  WORD SegCs, SegDs, SegEs, SegFs, SegGs, SegSs;
  DWORD EFlags;
  DWORD64 Rax, Rcx, Rdx, Rbx, Rsp, Rbp, Rsi, Rdi;
  DWORD64 R8, R9, R10, R11, R12, R13, R14, R15;
  DWORD64 Rip;
} CONTEXT, *PCONTEXT;

typedef struct _EXCEPTION_POINTERS {
  PEXCEPTION_RECORD ExceptionRecord;
  PCONTEXT ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS, *LPEXCEPTION_POINTERS;

typedef LONG (*PTOP_LEVEL_EXCEPTION_FILTER)(EXCEPTION_POINTERS* exceptionInfo);
typedef PTOP_LEVEL_EXCEPTION_FILTER LPTOP_LEVEL_EXCEPTION_FILTER;

// Installs the process's last-chance filter and returns the one it replaces
// (null for none). Installing the first filter also installs the layer's
// fatal-signal handlers and its terminate handler.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter);
// Runs the installed filter; EXCEPTION_CONTINUE_SEARCH without one.
LONG UnhandledExceptionFilter(EXCEPTION_POINTERS* exceptionInfo);
// Raises a software exception in the calling thread. Frames see it like a
// C++ throw (their filter runs after unwinding; EXECUTE_HANDLER runs the
// handler). A naming record (MS_VC_EXCEPTION) names the thread and returns,
// as it does under a debugger. With no frame, the unhandled filter runs and
// the process ends (EXCEPTION_NONCONTINUABLE or not: continuing a raised
// exception is not supported).
void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments);
// Captures the caller's registers (control and integer).
void RtlCaptureContext(PCONTEXT context);

// The process's error mode. SEM_NOGPFAULTERRORBOX keeps the system's own
// crash handling out of a fault, which on Windows is the error-reporting
// box and here is the core dump (the core size limit is set to 0; clearing
// the flag again restores the limit the process had). The other flags are
// kept and reported back.
#define SEM_FAILCRITICALERRORS 0x0001u
#define SEM_NOGPFAULTERRORBOX 0x0002u
#define SEM_NOALIGNMENTFAULTEXCEPT 0x0004u
#define SEM_NOOPENFILEERRORBOX 0x8000u
UINT SetErrorMode(UINT mode);
UINT GetErrorMode();

// The C runtime's handler of a call of a pure virtual function. The layer
// calls it from the C++ runtime's pure-call hook; when it returns, the
// process ends (SIGABRT, without a second report): there is no object
// behind the call to go on with.
typedef void (*_purecall_handler)();
_purecall_handler _set_purecall_handler(_purecall_handler handler);
_purecall_handler _get_purecall_handler();

namespace sonvera::win32 {

// The return address into the code that made the pure virtual call now
// being handled on this thread (0 outside a pure-call handler).
ULONG_PTR PureCallSite();

// A filter of a frame: (its argument, the exception code, the pointers).
using FrameFilter = LONG (*)(void* argument, DWORD code, EXCEPTION_POINTERS* pointers);
using FrameBody = void (*)(void* argument);

// Runs body(bodyArgument) inside a structured-exception frame. Returns true
// when the body ran to its end, false when an exception left it and the
// filter answered EXCEPTION_EXECUTE_HANDLER (the caller then runs its
// handler). A C++ exception for which the filter answers anything else goes
// on to the outer frames (it is rethrown). A fatal signal in the body runs
// the filters of all frames of the thread, innermost first, and then the
// unhandled filter (on the crash thread), and ends the process (see the top
// of this file). Also
// makes sure the thread has an alternate signal stack, so that a stack
// overflow can still be reported.
bool TryExcept(FrameBody body, void* bodyArgument, FrameFilter filter, void* filterArgument);

// The same with lambdas: body() and filter(code, pointers) -> LONG.
template <class Body, class Filter>
bool TryExcept(Body&& body, Filter&& filter) {
  using B = std::remove_reference_t<Body>;
  using F = std::remove_reference_t<Filter>;
  return TryExcept([](void* b) { (*static_cast<B*>(b))(); }, const_cast<void*>(static_cast<const void*>(&body)),
                   [](void* f, DWORD code, EXCEPTION_POINTERS* pointers) -> LONG {
                     return (*static_cast<F*>(f))(code, pointers);
                   },
                   const_cast<void*>(static_cast<const void*>(&filter)));
}

// Installs the fatal-signal handlers (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, with SA_ONSTACK) and the std::terminate handler once per process,
// and gives the calling thread an alternate signal stack. Called by
// SetUnhandledExceptionFilter and TryExcept; harmless to call again.
void InstallFatalHandlers();
// Gives the calling thread an alternate signal stack when it has none (the
// stack is freed when the thread ends).
void EnsureAlternateSignalStack();

// True while the calling thread is handling a fatal signal: the record then
// describes a fault after which the process must end. The filters of a
// fatal signal run on the process's crash thread (never in the signal
// handler), which counts as handling it.
bool InFatalSignal();

// The thread whose exception the filters now see: while the crash thread
// runs them, the thread that faulted (it waits in its handler, so its
// record, context and stack stay); otherwise the calling thread.
DWORD FaultingThreadId();
// While the calling thread runs the filters for another thread's fault: the
// faulting thread's frames as the unwinder saw them in its handler,
// innermost first (instruction address and canonical frame address each),
// and their number (at most capacity). -1 otherwise.
int FaultingThreadFrames(uint64_t* ips, uint64_t* cfas, int capacity);

// A crash handler that may wait for the user (the crash dialog) extends the
// watchdog that otherwise ends a process whose crash handling hangs (for
// example on a lock the faulting thread held). Seconds from now; 0 stops it.
void ArmCrashWatchdog(unsigned seconds);

// For a C++ exception's record made by this layer: the exception's type
// name and its what() text (empty when it is no std::exception). The texts
// belong to the calling thread and hold until its next C++ exception record.
bool DescribeCppException(const EXCEPTION_RECORD* record, const char** typeName, const char** what);

// For tests and diagnostics: the signal a record was made from (0 for a
// C++ exception or RaiseException).
int SignalOfRecord(const EXCEPTION_RECORD* record);

}  // namespace sonvera::win32
