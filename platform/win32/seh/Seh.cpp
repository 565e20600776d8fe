// Structured exception handling over C++ exceptions and fatal signals.
// See Seh.h for the model; the notes here are about the signal side.
//
// A fatal signal is handled on the faulting thread, on its alternate stack
// when it has one (a stack overflow leaves no room on the thread's own
// stack), with async-signal-safe work only: the handler fills the exception
// record, the context and the thread's return addresses into the one
// hand-over block and wakes the crash thread through a pipe. The crash
// thread (made when the handlers are installed) runs the filters, which
// write files, start processes and show windows, on a normal thread; the
// faulting thread waits for their end in its handler and then ends the
// process with its signal.
//
// A fatal signal sent from another process (kill, tgkill) interrupts a
// thread that did nothing wrong, possibly in the middle of a wait on a
// condition: while it sits in its handler, a thread broadcasting on that
// condition waits for it, holding the lock the filters may need next. Such
// a thread leaves its handler at once and goes on; the crash thread offers
// the record to the unhandled filter (the interrupted thread's frames are
// not asked: the thread went on and left them) and ends the process.
//
// The filters may still hang, for example on a heap lock the faulting
// thread held; the watchdog (SIGALRM) ends the process after a while.

#include "platform/win32/seh/Seh.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>
#include <unwind.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <typeinfo>

#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Threads.h"

namespace sonvera::win32 {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kAltStackSize = 256 * 1024;
constexpr unsigned kDefaultWatchdogSeconds = 120;
constexpr DWORD kCppInfoMark = 0x43505058;  // "XPPC"

struct Frame {
  FrameFilter filter;
  void* argument;
  Frame* outer;
};

thread_local Frame* t_frames = nullptr;
thread_local bool t_inFatal = false;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_unhandledFilter{nullptr};

// The exception a RaiseException call throws through the C++ machinery.
struct RaisedException {
  EXCEPTION_RECORD record;
};

// Description of a C++ exception kept for the record's parameters: the
// record points at it (parameter 3) so that a dump writer can name the type.
struct CppExceptionInfo {
  DWORD mark = kCppInfoMark;
  char typeName[256];
  char what[512];
};
thread_local CppExceptionInfo t_cppInfo;

struct AltStack {
  void* memory = nullptr;
  size_t size = 0;
  ~AltStack() {
    if (!memory) return;
    stack_t disable{};
    disable.ss_flags = SS_DISABLE;
    sigaltstack(&disable, nullptr);
    munmap(memory, size);
  }
};
thread_local AltStack t_altStack;

void FillContext(CONTEXT* context, const ucontext_t* uc) {
  std::memset(context, 0, sizeof *context);
  context->ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
#if defined(__x86_64__)
  const greg_t* g = uc->uc_mcontext.gregs;
  context->Rax = g[REG_RAX];
  context->Rcx = g[REG_RCX];
  context->Rdx = g[REG_RDX];
  context->Rbx = g[REG_RBX];
  context->Rsp = g[REG_RSP];
  context->Rbp = g[REG_RBP];
  context->Rsi = g[REG_RSI];
  context->Rdi = g[REG_RDI];
  context->R8 = g[REG_R8];
  context->R9 = g[REG_R9];
  context->R10 = g[REG_R10];
  context->R11 = g[REG_R11];
  context->R12 = g[REG_R12];
  context->R13 = g[REG_R13];
  context->R14 = g[REG_R14];
  context->R15 = g[REG_R15];
  context->Rip = g[REG_RIP];
  context->EFlags = static_cast<DWORD>(g[REG_EFL]);
  context->SegCs = static_cast<WORD>(g[REG_CSGSFS] & 0xFFFF);
  context->SegGs = static_cast<WORD>((g[REG_CSGSFS] >> 16) & 0xFFFF);
  context->SegFs = static_cast<WORD>((g[REG_CSGSFS] >> 32) & 0xFFFF);
#else
  (void)uc;
#endif
}

// The Windows exception a fatal signal corresponds to.
void FillRecordFromSignal(EXCEPTION_RECORD* record, int sig, const siginfo_t* info, const CONTEXT& context,
                          const ucontext_t* uc) {
  std::memset(record, 0, sizeof *record);
  record->ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record->ExceptionAddress = reinterpret_cast<PVOID>(context.Rip);
  // The signal number is kept past the Windows parameters, for SignalOfRecord.
  record->ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS - 1] = static_cast<ULONG_PTR>(sig);
  auto faultAddress = reinterpret_cast<ULONG_PTR>(info ? info->si_addr : nullptr);
  int code = info ? info->si_code : 0;
  switch (sig) {
    case SIGSEGV: {
      // Parameter 0: 0 read, 1 write, 8 execute; parameter 1: the address.
      ULONG_PTR access = 0;
#if defined(__x86_64__)
      greg_t err = uc ? uc->uc_mcontext.gregs[REG_ERR] : 0;
      if (err & 0x10)
        access = 8;
      else if (err & 0x2)
        access = 1;
#else
      (void)uc;
#endif
      // A fault just below the stack pointer is the guard page of the stack.
      if (context.Rsp && faultAddress <= context.Rsp + 256 && faultAddress + 65536 >= context.Rsp) {
        record->ExceptionCode = EXCEPTION_STACK_OVERFLOW;
        record->NumberParameters = 2;
        record->ExceptionInformation[0] = 1;
        record->ExceptionInformation[1] = faultAddress;
      } else {
        record->ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
        record->NumberParameters = 2;
        record->ExceptionInformation[0] = access;
        record->ExceptionInformation[1] = faultAddress;
      }
      break;
    }
    case SIGBUS:
      if (code == BUS_ADRALN) {
        record->ExceptionCode = EXCEPTION_DATATYPE_MISALIGNMENT;
      } else {
        // A mapped file that shrank underneath: Windows reports the page
        // that could not be brought in, with the NTSTATUS of the failure.
        record->ExceptionCode = EXCEPTION_IN_PAGE_ERROR;
        record->NumberParameters = 3;
        record->ExceptionInformation[0] = 0;
        record->ExceptionInformation[1] = faultAddress;
        record->ExceptionInformation[2] = 0xC0000011u;  // STATUS_END_OF_FILE
      }
      break;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV: record->ExceptionCode = EXCEPTION_INT_DIVIDE_BY_ZERO; break;
        case FPE_INTOVF: record->ExceptionCode = EXCEPTION_INT_OVERFLOW; break;
        case FPE_FLTDIV: record->ExceptionCode = EXCEPTION_FLT_DIVIDE_BY_ZERO; break;
        case FPE_FLTOVF: record->ExceptionCode = EXCEPTION_FLT_OVERFLOW; break;
        case FPE_FLTUND: record->ExceptionCode = EXCEPTION_FLT_UNDERFLOW; break;
        case FPE_FLTRES: record->ExceptionCode = EXCEPTION_FLT_INEXACT_RESULT; break;
        case FPE_FLTSUB: record->ExceptionCode = EXCEPTION_FLT_STACK_CHECK; break;
        default: record->ExceptionCode = EXCEPTION_FLT_INVALID_OPERATION; break;
      }
      break;
    case SIGILL:
      record->ExceptionCode = (code == ILL_PRVOPC || code == ILL_PRVREG) ? EXCEPTION_PRIV_INSTRUCTION
                                                                          : EXCEPTION_ILLEGAL_INSTRUCTION;
      break;
    case SIGABRT:
    default:
      // abort(): the fast-fail exit Windows reports for it.
      record->ExceptionCode = STATUS_STACK_BUFFER_OVERRUN;
      record->NumberParameters = 1;
      record->ExceptionInformation[0] = FAST_FAIL_FATAL_APP_EXIT;
      break;
  }
}

// Describes the exception in flight (inside a catch block or a terminate
// handler) as a Visual C++ throw, or copies the record of RaiseException.
void FillRecordFromCurrentException(EXCEPTION_RECORD* record, std::exception_ptr current) {
  std::memset(record, 0, sizeof *record);
  t_cppInfo.typeName[0] = 0;
  t_cppInfo.what[0] = 0;
  try {
    std::rethrow_exception(current);
  } catch (const RaisedException& raised) {
    *record = raised.record;
    record->ExceptionRecord = nullptr;
    return;
  } catch (...) {
    if (const std::type_info* type = abi::__cxa_current_exception_type()) {
      int status = 0;
      char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
      const char* name = (status == 0 && demangled) ? demangled : type->name();
      std::strncpy(t_cppInfo.typeName, name, sizeof t_cppInfo.typeName - 1);
      t_cppInfo.typeName[sizeof t_cppInfo.typeName - 1] = 0;
      std::free(demangled);
    }
    try {
      throw;
    } catch (const std::exception& e) {
      std::strncpy(t_cppInfo.what, e.what(), sizeof t_cppInfo.what - 1);
      t_cppInfo.what[sizeof t_cppInfo.what - 1] = 0;
    } catch (...) {
    }
  }
  record->ExceptionCode = EXCEPTION_CPLUSPLUS;
  record->ExceptionFlags = EXCEPTION_NONCONTINUABLE;
  record->NumberParameters = 4;
  record->ExceptionInformation[0] = EH_MAGIC_NUMBER1;
  record->ExceptionInformation[3] = reinterpret_cast<ULONG_PTR>(&t_cppInfo);
}

[[noreturn]] void DieWithSignal(int sig) {
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  // A signal whose default action does not end the process (none of ours).
  _exit(128 + sig);
}

// Asks the frames (a thread's list, innermost first), then the unhandled
// filter. For a fault nobody can resume: the answers only decide who saw it.
void OfferToFilters(Frame* frames, EXCEPTION_POINTERS* pointers) {
  for (Frame* frame = frames; frame; frame = frame->outer) {
    LONG verdict = frame->filter(frame->argument, pointers->ExceptionRecord->ExceptionCode, pointers);
    if (verdict == EXCEPTION_EXECUTE_HANDLER) return;
  }
  UnhandledExceptionFilter(pointers);
}

// ---- the crash thread ----------------------------------------------------------

constexpr int kMaxFaultFrames = 128;

// What a faulting thread hands to the crash thread. One fault is reported
// per process (the process ends with it), so one static block serves.
struct FaultHandOver {
  int signal = 0;
  DWORD threadId = 0;
  Frame* frames = nullptr;  // the faulting thread's frames (it waits: they stay)
  bool wentOn = false;      // a signal from outside: the interrupted thread went on
  EXCEPTION_RECORD record{};
  CONTEXT context{};
  int frameCount = 0;
  uint64_t ips[kMaxFaultFrames];
  uint64_t cfas[kMaxFaultFrames];
};
FaultHandOver g_handOver;
std::atomic<bool> g_handOverTaken{false};
// Wakes the crash thread (one byte per fault) and answers the faulting
// thread when the filters are done.
int g_wakePipe[2] = {-1, -1};
int g_donePipe[2] = {-1, -1};
// The process whose crash thread reads the pipes: a forked child has none.
std::atomic<pid_t> g_crashThreadProcess{0};
// The fault the calling thread (the crash thread) is handling for another.
thread_local const FaultHandOver* t_handling = nullptr;

void WriteByte(int fd) {
  char one = 1;
  while (write(fd, &one, 1) < 0 && errno == EINTR) {
  }
}

// False when the pipe is closed or broken.
bool ReadByte(int fd) {
  char one = 0;
  for (;;) {
    ssize_t n = read(fd, &one, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// The unwinder finds frames through glibc's _dl_find_object, which takes no
// lock and allocates nothing, so walking the stack is safe in the handler.
struct FaultFrameState {
  FaultHandOver* handOver;
};
_Unwind_Reason_Code CollectFaultFrame(_Unwind_Context* context, void* argument) {
  FaultHandOver* h = static_cast<FaultFrameState*>(argument)->handOver;
  if (h->frameCount >= kMaxFaultFrames) return _URC_END_OF_STACK;
  int beforeInstruction = 0;
  uint64_t ip = _Unwind_GetIPInfo(context, &beforeInstruction);
  if (!ip) return _URC_END_OF_STACK;
  h->ips[h->frameCount] = ip;
  h->cfas[h->frameCount] = static_cast<uint64_t>(_Unwind_GetCFA(context));
  ++h->frameCount;
  return _URC_NO_REASON;
}

[[noreturn]] void WaitForTheProcessEnd() {
  for (;;) pause();
}

void* CrashThreadMain(void*) {
  // Only the faults of this thread itself reach it; every other signal goes
  // to the program's threads.
  sigset_t all;
  sigfillset(&all);
  for (int sig : kFatalSignals) sigdelset(&all, sig);
  pthread_sigmask(SIG_SETMASK, &all, nullptr);
  EnsureAlternateSignalStack();
  if (!ReadByte(g_wakePipe[0])) return nullptr;
  FaultHandOver& h = g_handOver;
  t_inFatal = true;  // a fault of the filters here ends the process at once
  t_handling = &h;
  EXCEPTION_POINTERS pointers{&h.record, &h.context};
  if (h.wentOn) {
    UnhandledExceptionFilter(&pointers);
    DieWithSignal(h.signal);
  }
  OfferToFilters(h.frames, &pointers);
  t_handling = nullptr;
  WriteByte(g_donePipe[1]);  // the faulting thread ends the process
  WaitForTheProcessEnd();
}

// Makes the pipes and the crash thread (once per process, at installation).
void StartCrashThread() {
  if (pipe2(g_wakePipe, O_CLOEXEC) != 0) return;
  if (pipe2(g_donePipe, O_CLOEXEC) != 0) {
    close(g_wakePipe[0]);
    close(g_wakePipe[1]);
    return;
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);  // the report dialog draws its skin
  // The thread starts with every signal blocked until it has set its mask.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  pthread_t thread;
  const bool made = pthread_create(&thread, &attributes, &CrashThreadMain, nullptr) == 0;
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attributes);
  if (!made) {
    for (int fd : {g_wakePipe[0], g_wakePipe[1], g_donePipe[0], g_donePipe[1]}) close(fd);
    return;
  }
  pthread_setname_np(thread, "CrashReport");
  g_crashThreadProcess.store(getpid());
}

void FatalSignalHandler(int sig, siginfo_t* info, void* ucontext) {
  if (t_inFatal) DieWithSignal(sig);  // a fault while reporting one
  t_inFatal = true;
  int savedErrno = errno;
  ArmCrashWatchdog(kDefaultWatchdogSeconds);
  auto* uc = static_cast<ucontext_t*>(ucontext);
  const pid_t self = getpid();
  if (g_crashThreadProcess.load() == self) {
    // Another thread's fault is being reported: the process ends with it.
    if (g_handOverTaken.exchange(true)) WaitForTheProcessEnd();
    FaultHandOver& h = g_handOver;
    FillContext(&h.context, uc);
    FillRecordFromSignal(&h.record, sig, info, h.context, uc);
    h.signal = sig;
    h.threadId = static_cast<DWORD>(syscall(SYS_gettid));
    h.frames = t_frames;
    h.wentOn = info && info->si_code <= 0 && info->si_pid != self;
    h.frameCount = 0;
    FaultFrameState state{&h};
    _Unwind_Backtrace(&CollectFaultFrame, &state);
    WriteByte(g_wakePipe[1]);
    if (h.wentOn) {
      // Back to what the thread was doing (a wait it must leave properly);
      // the crash thread reports and ends the process.
      t_inFatal = false;
      errno = savedErrno;
      return;
    }
    ReadByte(g_donePipe[0]);
    errno = savedErrno;
    DieWithSignal(sig);
  }
  // No crash thread (it could not be made, or a forked child): the filters
  // run here.
  CONTEXT context;
  FillContext(&context, uc);
  EXCEPTION_RECORD record;
  FillRecordFromSignal(&record, sig, info, context, uc);
  EXCEPTION_POINTERS pointers{&record, &context};
  OfferToFilters(t_frames, &pointers);
  errno = savedErrno;
  DieWithSignal(sig);
}

std::terminate_handler g_previousTerminate = nullptr;

[[noreturn]] void TerminateHandler() {
  if (!t_inFatal) {
    t_inFatal = true;
    ArmCrashWatchdog(kDefaultWatchdogSeconds);
    EXCEPTION_RECORD record;
    CONTEXT context;
    RtlCaptureContext(&context);
    if (std::exception_ptr current = std::current_exception()) {
      FillRecordFromCurrentException(&record, current);
      record.ExceptionFlags |= EXCEPTION_NONCONTINUABLE;
    } else {
      std::memset(&record, 0, sizeof record);
      record.ExceptionCode = STATUS_STACK_BUFFER_OVERRUN;
      record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
      record.NumberParameters = 1;
      record.ExceptionInformation[0] = FAST_FAIL_FATAL_APP_EXIT;
    }
    record.ExceptionAddress = reinterpret_cast<PVOID>(context.Rip);
    EXCEPTION_POINTERS pointers{&record, &context};
    OfferToFilters(t_frames, &pointers);
  }
  DieWithSignal(SIGABRT);
}

std::once_flag g_installOnce;

}  // namespace

void EnsureAlternateSignalStack() {
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t size = kAltStackSize + page;
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  // The lowest page stays a guard page, so a handler that overruns its
  // stack faults instead of writing over other memory.
  mprotect(memory, page, PROT_NONE);
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(memory) + page;
  stack.ss_size = kAltStackSize;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, size);
    return;
  }
  t_altStack.memory = memory;
  t_altStack.size = size;
}

void InstallFatalHandlers() {
  std::call_once(g_installOnce, [] {
    struct sigaction action{};
    action.sa_sigaction = &FatalSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : kFatalSignals) sigaction(sig, &action, nullptr);
    g_previousTerminate = std::set_terminate(&TerminateHandler);
    StartCrashThread();
  });
  EnsureAlternateSignalStack();
}

bool InFatalSignal() { return t_inFatal; }

DWORD FaultingThreadId() { return t_handling ? t_handling->threadId : GetCurrentThreadId(); }

int FaultingThreadFrames(uint64_t* ips, uint64_t* cfas, int capacity) {
  if (!t_handling) return -1;
  int n = t_handling->frameCount < capacity ? t_handling->frameCount : capacity;
  for (int i = 0; i < n; ++i) {
    ips[i] = t_handling->ips[i];
    cfas[i] = t_handling->cfas[i];
  }
  return n;
}

void ArmCrashWatchdog(unsigned seconds) {
  if (seconds) {
    // The default action of SIGALRM ends the process.
    struct sigaction dfl{};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGALRM, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  }
  alarm(seconds);
}

int SignalOfRecord(const EXCEPTION_RECORD* record) {
  if (!record) return 0;
  switch (record->ExceptionCode) {
    case EXCEPTION_CPLUSPLUS:
      return 0;
    default:
      return static_cast<int>(record->ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS - 1]);
  }
}

bool DescribeCppException(const EXCEPTION_RECORD* record, const char** typeName, const char** what) {
  if (!record || record->ExceptionCode != EXCEPTION_CPLUSPLUS || record->NumberParameters < 4 ||
      record->ExceptionInformation[0] != EH_MAGIC_NUMBER1 || !record->ExceptionInformation[3])
    return false;
  auto* info = reinterpret_cast<const CppExceptionInfo*>(record->ExceptionInformation[3]);
  if (info->mark != kCppInfoMark) return false;
  if (typeName) *typeName = info->typeName;
  if (what) *what = info->what;
  return true;
}

bool TryExcept(FrameBody body, void* bodyArgument, FrameFilter filter, void* filterArgument) {
  InstallFatalHandlers();
  Frame frame{filter, filterArgument, t_frames};
  t_frames = &frame;
  try {
    body(bodyArgument);
    t_frames = frame.outer;
    return true;
  } catch (abi::__forced_unwind&) {
    // Thread cancellation and ExitThread unwind through here; they are not
    // exceptions of the program.
    t_frames = frame.outer;
    throw;
  } catch (...) {
    // The filter runs outside this frame: what it throws goes outward.
    t_frames = frame.outer;
    if (!filter) throw;
    EXCEPTION_RECORD record;
    FillRecordFromCurrentException(&record, std::current_exception());
    CONTEXT context;
    RtlCaptureContext(&context);
    if (!record.ExceptionAddress) record.ExceptionAddress = reinterpret_cast<PVOID>(context.Rip);
    EXCEPTION_POINTERS pointers{&record, &context};
    LONG verdict = filter(filterArgument, record.ExceptionCode, &pointers);
    if (verdict == EXCEPTION_EXECUTE_HANDLER) return false;
    throw;
  }
}

}  // namespace sonvera::win32

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  sonvera::win32::InstallFatalHandlers();
  return sonvera::win32::g_unhandledFilter.exchange(filter);
}

LONG UnhandledExceptionFilter(EXCEPTION_POINTERS* exceptionInfo) {
  LPTOP_LEVEL_EXCEPTION_FILTER filter = sonvera::win32::g_unhandledFilter.load();
  if (!filter) return EXCEPTION_CONTINUE_SEARCH;
  return filter(exceptionInfo);
}

void RaiseException(DWORD code, DWORD flags, DWORD argumentCount, const ULONG_PTR* arguments) {
  if (code == MS_VC_EXCEPTION) {
    if (sonvera::win32::HandleThreadNameException(argumentCount, arguments)) return;
  }
  sonvera::win32::RaisedException raised{};
  raised.record.ExceptionCode = code;
  raised.record.ExceptionFlags = flags & EXCEPTION_NONCONTINUABLE;
  raised.record.ExceptionAddress = __builtin_return_address(0);
  if (argumentCount > EXCEPTION_MAXIMUM_PARAMETERS) argumentCount = EXCEPTION_MAXIMUM_PARAMETERS;
  if (!arguments) argumentCount = 0;
  raised.record.NumberParameters = argumentCount;
  for (DWORD i = 0; i < argumentCount; ++i) raised.record.ExceptionInformation[i] = arguments[i];
  throw raised;
}

__attribute__((noinline)) void RtlCaptureContext(PCONTEXT context) {
  if (!context) return;
  ucontext_t uc;
  getcontext(&uc);
  sonvera::win32::FillContext(context, &uc);
  // getcontext saves the state inside this function; the caller expects
  // its own: where it continues after the call, and its stack pointer then
  // (above our saved frame pointer and return address).
  context->Rip = reinterpret_cast<DWORD64>(__builtin_return_address(0));
  context->Rsp = reinterpret_cast<DWORD64>(__builtin_frame_address(0)) + 16;
  context->Rbp = *static_cast<DWORD64*>(__builtin_frame_address(0));
}

namespace {
std::atomic<UINT> g_errorMode{0};
std::mutex g_errorModeLock;
bool g_savedCoreLimit = false;
struct rlimit g_coreLimit {};
}  // namespace

UINT SetErrorMode(UINT mode) {
  std::lock_guard<std::mutex> hold(g_errorModeLock);
  UINT previous = g_errorMode.exchange(mode);
  bool wasOff = previous & SEM_NOGPFAULTERRORBOX;
  bool nowOff = mode & SEM_NOGPFAULTERRORBOX;
  if (nowOff && !wasOff) {
    g_savedCoreLimit = getrlimit(RLIMIT_CORE, &g_coreLimit) == 0;
    struct rlimit none = g_coreLimit;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_CORE, &none);
  } else if (!nowOff && wasOff && g_savedCoreLimit) {
    setrlimit(RLIMIT_CORE, &g_coreLimit);
  }
  return previous;
}

UINT GetErrorMode() { return g_errorMode.load(); }

namespace {
std::atomic<_purecall_handler> g_purecallHandler{nullptr};
thread_local ULONG_PTR t_pureCallSite = 0;
}  // namespace

_purecall_handler _set_purecall_handler(_purecall_handler handler) { return g_purecallHandler.exchange(handler); }
_purecall_handler _get_purecall_handler() { return g_purecallHandler.load(); }

ULONG_PTR sonvera::win32::PureCallSite() { return t_pureCallSite; }

// Every vtable slot of a pure virtual function leads here (the C++ ABI's
// hook); defining it in the program replaces the runtime's own.
extern "C" [[noreturn]] __attribute__((noinline)) void __cxa_pure_virtual() {
  t_pureCallSite = reinterpret_cast<ULONG_PTR>(__builtin_return_address(0));
  _purecall_handler handler = g_purecallHandler.load();
  if (handler && !sonvera::win32::t_inFatal) {
    sonvera::win32::t_inFatal = true;
    handler();
    sonvera::win32::DieWithSignal(SIGABRT);
  }
  // Without a handler: the runtime's behaviour, an abort (reported as such).
  std::abort();
}
