#include "platform/win32/seh/Seh.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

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

[[noreturn]] void RunChildMode(const std::string& mode) {
  SetErrorMode(SEM_NOGPFAULTERRORBOX);  // no core files from the faults below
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
  std::string seen;
};

ChildResult RunChild(const std::string& mode, int verdict) {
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
  waitpid(pid, &result.status, 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  result.seen = text.str();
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

}  // namespace
