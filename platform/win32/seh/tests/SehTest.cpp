#include "platform/win32/seh/Seh.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"

extern char** environ;

namespace {

using sonvera::win32::TryExcept;

TEST(SehTryExcept, CompletedBodyReturnsTrueAndFilterIsNotAsked) {
  bool ran = false, asked = false;
  bool completed = TryExcept([&] { ran = true; }, [&](DWORD, EXCEPTION_POINTERS*) -> LONG {
    asked = true;
    return EXCEPTION_EXECUTE_HANDLER;
  });
  EXPECT_TRUE(completed);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(asked);
}

TEST(SehTryExcept, CppExceptionReachesFilterAsVisualCppThrow) {
  DWORD seenCode = 0;
  std::string type, what;
  bool completed = TryExcept([] { throw std::runtime_error("disk on fire"); },
                             [&](DWORD code, EXCEPTION_POINTERS* pointers) -> LONG {
                               seenCode = code;
                               EXPECT_EQ(pointers->ExceptionRecord->ExceptionCode, code);
                               const char* t = nullptr;
                               const char* w = nullptr;
                               EXPECT_TRUE(sonvera::win32::DescribeCppException(pointers->ExceptionRecord, &t, &w));
                               if (t) type = t;
                               if (w) what = w;
                               EXPECT_NE(pointers->ContextRecord->Rip, 0u);
                               return EXCEPTION_EXECUTE_HANDLER;
                             });
  EXPECT_FALSE(completed);
  EXPECT_EQ(seenCode, EXCEPTION_CPLUSPLUS);
  EXPECT_EQ(type, "std::runtime_error");
  EXPECT_EQ(what, "disk on fire");
}

TEST(SehTryExcept, ContinueSearchPassesToOuterFrameThenRethrows) {
  int innerAsked = 0, outerAsked = 0;
  auto inner = [&] {
    TryExcept([] { throw 42; }, [&](DWORD, EXCEPTION_POINTERS*) -> LONG {
      ++innerAsked;
      return EXCEPTION_CONTINUE_SEARCH;
    });
  };
  bool outerCompleted = TryExcept(inner, [&](DWORD code, EXCEPTION_POINTERS* pointers) -> LONG {
    ++outerAsked;
    EXPECT_EQ(code, EXCEPTION_CPLUSPLUS);
    const char* t = nullptr;
    EXPECT_TRUE(sonvera::win32::DescribeCppException(pointers->ExceptionRecord, &t, nullptr));
    EXPECT_STREQ(t, "int");
    return EXCEPTION_EXECUTE_HANDLER;
  });
  EXPECT_FALSE(outerCompleted);
  EXPECT_EQ(innerAsked, 1);
  EXPECT_EQ(outerAsked, 1);

  // With nobody taking it, the exception leaves the last frame as it came.
  EXPECT_THROW(TryExcept([] { throw std::logic_error("x"); },
                         [](DWORD, EXCEPTION_POINTERS*) -> LONG { return EXCEPTION_CONTINUE_SEARCH; }),
               std::logic_error);
}

TEST(SehRaiseException, RecordCarriesCodeFlagsAndArguments) {
  const ULONG_PTR args[3] = {7, 8, 9};
  EXCEPTION_RECORD seen{};
  bool completed = TryExcept([&] { RaiseException(0xE0001234u, EXCEPTION_NONCONTINUABLE, 3, args); },
                             [&](DWORD, EXCEPTION_POINTERS* pointers) -> LONG {
                               seen = *pointers->ExceptionRecord;
                               return EXCEPTION_EXECUTE_HANDLER;
                             });
  EXPECT_FALSE(completed);
  EXPECT_EQ(seen.ExceptionCode, 0xE0001234u);
  EXPECT_EQ(seen.ExceptionFlags, EXCEPTION_NONCONTINUABLE);
  ASSERT_EQ(seen.NumberParameters, 3u);
  EXPECT_EQ(seen.ExceptionInformation[2], 9u);
  EXPECT_NE(seen.ExceptionAddress, nullptr);
  EXPECT_FALSE(sonvera::win32::DescribeCppException(&seen, nullptr, nullptr));
}

TEST(SehUnhandledFilter, SetReturnsPreviousAndUnhandledRunsIt) {
  static int calls = 0;
  LPTOP_LEVEL_EXCEPTION_FILTER mine = [](EXCEPTION_POINTERS*) -> LONG {
    ++calls;
    return EXCEPTION_EXECUTE_HANDLER;
  };
  LPTOP_LEVEL_EXCEPTION_FILTER before = SetUnhandledExceptionFilter(mine);
  EXCEPTION_RECORD record{};
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{&record, &context};
  EXPECT_EQ(UnhandledExceptionFilter(&pointers), EXCEPTION_EXECUTE_HANDLER);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(SetUnhandledExceptionFilter(before), mine);
  if (!before) {
    EXPECT_EQ(UnhandledExceptionFilter(&pointers), EXCEPTION_CONTINUE_SEARCH);
  }
}

TEST(SehErrorMode, NoFaultBoxSwitchesCoreDumpsOffAndBack) {
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &before), 0);
  UINT previous = SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
  EXPECT_EQ(GetErrorMode(), SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
  struct rlimit off {};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &off), 0);
  EXPECT_EQ(off.rlim_cur, 0u);
  EXPECT_EQ(SetErrorMode(previous), SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
  struct rlimit after {};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &after), 0);
  EXPECT_EQ(after.rlim_cur, before.rlim_cur);
}

TEST(SehAlternateStack, ThreadGetsOneThatStays) {
  sonvera::win32::EnsureAlternateSignalStack();
  stack_t first{};
  ASSERT_EQ(sigaltstack(nullptr, &first), 0);
  EXPECT_FALSE(first.ss_flags & SS_DISABLE);
  EXPECT_GE(first.ss_size, 64u * 1024);
  sonvera::win32::EnsureAlternateSignalStack();
  stack_t second{};
  ASSERT_EQ(sigaltstack(nullptr, &second), 0);
  EXPECT_EQ(first.ss_sp, second.ss_sp);
}

// ---- faults in a child process --------------------------------------------
// The child (this program re-run with SEH_CHILD_MODE set) installs a frame
// and an unhandled filter that write what they saw to SEH_CHILD_OUT, then
// faults. The parent checks the file and how the child ended.

std::string g_childOut;

void WriteSeen(const char* who, EXCEPTION_POINTERS* pointers) {
  FILE* f = std::fopen(g_childOut.c_str(), "a");
  if (!f) return;
  const EXCEPTION_RECORD* r = pointers->ExceptionRecord;
  std::fprintf(f, "%s code=%08X flags=%u params=%u p0=%llx p1=%llx signal=%d fatal=%d rip=%d\n", who,
               r->ExceptionCode, r->ExceptionFlags, r->NumberParameters,
               static_cast<unsigned long long>(r->ExceptionInformation[0]),
               static_cast<unsigned long long>(r->ExceptionInformation[1]), sonvera::win32::SignalOfRecord(r),
               sonvera::win32::InFatalSignal() ? 1 : 0, pointers->ContextRecord->Rip != 0 ? 1 : 0);
  std::fclose(f);
}

volatile int g_zero = 0;
int* volatile g_null = nullptr;

int Recurse(int depth) {
  volatile char pad[4096];
  pad[0] = static_cast<char>(depth);
  if (depth == -1) return 0;  // never: keeps the compiler from calling the recursion infinite
  return Recurse(depth + 1) + pad[0];
}

void AppendLine(const std::string& line) {
  FILE* f = std::fopen(g_childOut.c_str(), "a");
  if (!f) return;
  std::fputs(line.c_str(), f);
  std::fclose(f);
}

DWORD OwnThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

// A fault on a worker thread inside its frame: the filters learn which
// thread faulted and run on another one, outside any signal handler.
[[noreturn]] void RunWorkerFault() {
  static std::atomic<DWORD> worker{0};
  std::thread([] {
    worker = OwnThreadId();
    TryExcept([] { *g_null = 1; },
              [](DWORD, EXCEPTION_POINTERS* pointers) -> LONG {
                WriteSeen("frame", pointers);
                sigset_t blocked;
                sigemptyset(&blocked);
                pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
                AppendLine("worker-frame faulting=" + std::to_string(sonvera::win32::FaultingThreadId() == worker) +
                           " here=" + std::to_string(OwnThreadId() == worker) +
                           " segv-blocked=" + std::to_string(sigismember(&blocked, SIGSEGV)) + "\n");
                return EXCEPTION_CONTINUE_SEARCH;
              });
  }).join();
  _exit(0);  // never: the fault ends the process
}

// Two threads wait on a condition that another thread broadcasts on,
// holding its lock, every few milliseconds; the unhandled filter needs that
// lock (as a dialog needs its queue's). The parent sends SIGSEGV to one
// waiter from outside while it waits: the report must get the lock and the
// process end. (With the second waiter in the condition's next group, a
// broadcast waits for the interrupted waiter to leave its wait.)
pthread_mutex_t g_waitLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_waitCondition = PTHREAD_COND_INITIALIZER;
std::atomic<long> g_waiterWakes{0};

[[noreturn]] void RunOutsideSignalWhileWaiting() {
  SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* pointers) -> LONG {
    WriteSeen("unhandled", pointers);
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 20;
    const long wakesBefore = g_waiterWakes.load();
    const bool locked = pthread_mutex_timedlock(&g_waitLock, &until) == 0;
    if (locked) pthread_mutex_unlock(&g_waitLock);
    // The interrupted waiter goes on waking up as the broadcasts come.
    bool wentOn = false;
    for (int i = 0; i < 2000 && !wentOn; ++i) {
      wentOn = g_waiterWakes.load() > wakesBefore;
      if (!wentOn) usleep(10000);
    }
    AppendLine("report locked=" + std::to_string(locked) + " waiter-went-on=" + std::to_string(wentOn) + "\n");
    return EXCEPTION_CONTINUE_SEARCH;
  });
  static std::atomic<DWORD> waiter{0};
  std::thread([] {
    waiter = OwnThreadId();
    pthread_mutex_lock(&g_waitLock);
    for (;;) {
      pthread_cond_wait(&g_waitCondition, &g_waitLock);
      ++g_waiterWakes;
    }
  }).detach();
  std::thread([] {
    pthread_mutex_lock(&g_waitLock);
    for (;;) pthread_cond_wait(&g_waitCondition, &g_waitLock);
  }).detach();
  std::thread([] {
    for (;;) {
      pthread_mutex_lock(&g_waitLock);
      pthread_cond_broadcast(&g_waitCondition);
      pthread_mutex_unlock(&g_waitLock);
      usleep(3000);
    }
  }).detach();
  while (g_waiterWakes.load() < 3) usleep(1000);
  AppendLine("ready tid=" + std::to_string(waiter.load()) + "\n");
  for (;;) pause();
}

[[noreturn]] void RunChildMode(const std::string& mode) {
  SetErrorMode(SEM_NOGPFAULTERRORBOX);  // no core files from the faults below
  if (mode == "outside-wait") RunOutsideSignalWhileWaiting();
  LPTOP_LEVEL_EXCEPTION_FILTER lastChance = [](EXCEPTION_POINTERS* pointers) -> LONG {
    WriteSeen("unhandled", pointers);
    return EXCEPTION_CONTINUE_SEARCH;
  };
  SetUnhandledExceptionFilter(lastChance);
  auto fault = [&] {
    if (mode == "segv") *g_null = 1;
    if (mode == "fpe") g_zero = 10 / g_zero;
    if (mode == "abort") std::abort();
    if (mode == "throw") throw std::runtime_error("nobody catches this");
    if (mode == "stack") g_zero = Recurse(0);
  };
  if (mode == "segv-worker") RunWorkerFault();
  LONG verdict = std::getenv("SEH_CHILD_VERDICT") ? std::atoi(std::getenv("SEH_CHILD_VERDICT")) : 0;
  if (mode == "throw-noframe") {
    throw std::runtime_error("no frame at all");
  }
  TryExcept(fault, [&](DWORD, EXCEPTION_POINTERS* pointers) -> LONG {
    WriteSeen("frame", pointers);
    return verdict;
  });
  // Reached only when a C++ exception was handled by the frame.
  std::FILE* f = std::fopen(g_childOut.c_str(), "a");
  if (f) {
    std::fputs("RESUMED\n", f);
    std::fclose(f);
  }
  _exit(0);
}

struct ChildResult {
  int status = 0;
  bool hung = false;  // still running a minute and a half after its start
  std::string seen;
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// whileRunning(pid, output file) runs once the child is started.
ChildResult RunChild(const std::string& mode, int verdict,
                     const std::function<void(pid_t, const std::string&)>& whileRunning = {}) {
  static int serial = 0;
  std::string out = sonvera::testing::TestRoot() + "/seh-child-" + mode + "-" + std::to_string(getpid()) + "-" +
                    std::to_string(++serial) + ".txt";
  std::remove(out.c_str());
  std::string modeVar = "SEH_CHILD_MODE=" + mode;
  std::string outVar = "SEH_CHILD_OUT=" + out;
  std::string verdictVar = "SEH_CHILD_VERDICT=" + std::to_string(verdict);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(modeVar.data());
  env.push_back(outVar.data());
  env.push_back(verdictVar.data());
  env.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::string filter = "--gtest_filter=SehChild.Run";
  std::string noCatch = "--gtest_catch_exceptions=0";
  char* argv[] = {self.data(), filter.data(), noCatch.data(), nullptr};
  pid_t pid = 0;
  ChildResult result;
  if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, env.data()) != 0) return result;
  if (whileRunning) whileRunning(pid, out);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (waitpid(pid, &result.status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      result.hung = true;
      kill(pid, SIGKILL);
      waitpid(pid, &result.status, 0);
      break;
    }
    usleep(20000);
  }
  result.seen = ReadWhole(out);
  return result;
}

TEST(SehChild, Run) {
  const char* mode = std::getenv("SEH_CHILD_MODE");
  if (!mode) GTEST_SKIP() << "child side of the fault tests";
  g_childOut = std::getenv("SEH_CHILD_OUT");
  RunChildMode(mode);
}

struct FaultCase {
  const char* mode;
  int verdict;
  int signal;  // how the child must end
  const char* expected;
};

class SehFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SehFault, FiltersSeeTheFaultAndTheProcessEndsWithIt) {
  const FaultCase& c = GetParam();
  ChildResult r = RunChild(c.mode, c.verdict);
  ASSERT_TRUE(WIFSIGNALED(r.status)) << "status " << r.status << "\n" << r.seen;
  EXPECT_EQ(WTERMSIG(r.status), c.signal);
  EXPECT_NE(r.seen.find(c.expected), std::string::npos) << r.seen;
  EXPECT_EQ(r.seen.find("RESUMED"), std::string::npos) << "a fault must never be resumed\n" << r.seen;
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SehFault,
    ::testing::Values(
        // The frame passes it on: the unhandled filter sees it too.
        FaultCase{"segv", 0, SIGSEGV, "frame code=C0000005 flags=1 params=2 p0=1 p1=0 signal=11 fatal=1 rip=1\nunhandled"},
        // The frame "handles" it: nobody goes on after a memory fault.
        FaultCase{"segv", 1, SIGSEGV, "frame code=C0000005"},
        FaultCase{"fpe", 0, SIGFPE, "frame code=C0000094 flags=1 params=0 p0=0 p1=0 signal=8 fatal=1"},
        FaultCase{"abort", 0, SIGABRT, "frame code=C0000409 flags=1 params=1 p0=7"},
        FaultCase{"stack", 0, SIGSEGV, "frame code=C00000FD"},
        // A C++ exception nobody takes ends in std::terminate: the unhandled
        // filter sees the throw, then the process aborts.
        FaultCase{"throw", 0, SIGABRT, "frame code=E06D7363 flags=1 params=4 p0=19930520 p1=0 signal=0 fatal=0"},
        FaultCase{"throw-noframe", 0, SIGABRT, "unhandled code=E06D7363 flags=1 params=4 p0=19930520"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
      std::string name = std::string(info.param.mode) + "_verdict" + std::to_string(info.param.verdict);
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });

TEST(SehFaultHandled, HandledCppExceptionLetsTheThreadGoOn) {
  ChildResult r = RunChild("throw", 1);
  ASSERT_TRUE(WIFEXITED(r.status)) << r.status;
  EXPECT_EQ(WEXITSTATUS(r.status), 0);
  EXPECT_NE(r.seen.find("frame code=E06D7363"), std::string::npos);
  EXPECT_NE(r.seen.find("RESUMED"), std::string::npos);
  EXPECT_EQ(r.seen.find("unhandled"), std::string::npos);
}

// The filters of a fault run on another thread than the faulting one, with
// the faulting thread named as the one that faulted; the record is the
// fault's own.
TEST(SehFaultReport, RunsOutsideTheFaultingThreadAndNamesIt) {
  ChildResult r = RunChild("segv-worker", 0);
  ASSERT_FALSE(r.hung) << r.seen;
  ASSERT_TRUE(WIFSIGNALED(r.status)) << "status " << r.status << "\n" << r.seen;
  EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
  EXPECT_NE(r.seen.find("frame code=C0000005 flags=1 params=2 p0=1 p1=0 signal=11 fatal=1 rip=1\n"
                        "worker-frame faulting=1 here=0 segv-blocked=0\nunhandled code=C0000005"),
            std::string::npos)
      << r.seen;
}

// A SIGSEGV sent from outside to a thread that waits on a condition while
// another thread broadcasts on it holding the condition's lock: the report
// gets the lock (the interrupted thread left its wait and went on) and the
// process ends with the signal. Reported inside the signal handler, the
// broadcaster waited for the interrupted waiter forever and the report for
// the lock.
TEST(SehFaultReport, ASignalFromOutsideToAWaitingThreadDoesNotHangTheReport) {
  ChildResult r = RunChild("outside-wait", 0, [](pid_t pid, const std::string& out) {
    long tid = 0;
    for (int i = 0; i < 3000 && tid == 0; ++i) {
      const std::string seen = ReadWhole(out);
      const size_t at = seen.find("ready tid=");
      if (at != std::string::npos) tid = std::atol(seen.c_str() + at + 10);
      if (tid == 0) usleep(10000);
    }
    ASSERT_NE(tid, 0) << "the child's waiter did not start";
    ASSERT_EQ(syscall(SYS_tgkill, pid, tid, SIGSEGV), 0);
  });
  ASSERT_FALSE(r.hung) << "the report hung\n" << r.seen;
  ASSERT_TRUE(WIFSIGNALED(r.status)) << "status " << r.status << "\n" << r.seen;
  EXPECT_EQ(WTERMSIG(r.status), SIGSEGV);
  EXPECT_NE(r.seen.find("unhandled code=C0000005 flags=1 params=2"), std::string::npos) << r.seen;
  EXPECT_NE(r.seen.find("report locked=1 waiter-went-on=1\n"), std::string::npos) << r.seen;
}

}  // namespace
