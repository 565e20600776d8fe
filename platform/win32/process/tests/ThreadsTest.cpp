/*
 * Tests the Win32 thread calls on Linux: creation, suspension, exit codes, names, priorities,
 * times and handles. Many of the tests start a thread on a Gate that lives on the test's own
 * stack, check the thread while it is held, then set release, wait for the handle to be signalled
 * and read the exit code. That order matters, because the thread keeps reading the Gate until it
 * ends, so the Gate must outlive it. Where the API's own answer would not be proof enough, helpers
 * read /proc/self/task to see what the kernel knows about the thread.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/tests/WaitHelpers.h"

using namespace std::chrono_literals;
using sonvera::testing::WaitSignaled;

namespace {

// getline drops the newline that the kernel puts after the name, so the result compares directly
// with a literal. If the thread is gone, the stream fails to open and the result is an empty
// string.
std::string ReadComm(DWORD tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/comm");
  std::string line;
  std::getline(in, line);
  return line;
}

// The kernel keeps one directory here for each thread of this process and removes it when the
// thread ends, so the success of stat answers the question.
bool TaskExists(DWORD tid) {
  struct stat st;
  return ::stat(("/proc/self/task/" + std::to_string(tid)).c_str(), &st) == 0;
}

// The nice value of one thread, field 19 of its stat line.
long NiceOf(DWORD tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Field 2 is the thread name in parentheses, and a name may itself hold spaces or a ')'. Only
  // the last ')' surely ends it.
  size_t close = text.rfind(')');
  // Skips the ')' and the blank after it, so the remaining text begins at field 3.
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  // The first word read is field 3, so after the pass with i = 19 the string holds field 19. The
  // loop needs no body, as each read overwrites the one before.
  for (int i = 3; i <= 19 && rest >> field; ++i) {
  }
  return std::stol(field);
}

// Shared by a test and its thread without a lock, hence the atomics. The runs counter lets a test
// tell a thread function that never started from one that ran once.
struct Gate {
  std::atomic<bool> release{false};
  std::atomic<int> runs{0};
};

// Holds the thread alive until the test sets release. The result 42 differs from STILL_ACTIVE
// (259), so a later exit code of 42 can only come from this return.
DWORD WaitForRelease(LPVOID p) {
  auto* gate = static_cast<Gate*>(p);
  gate->runs++;
  while (!gate->release) std::this_thread::sleep_for(1ms);
  return 42;
}

// Returns at once, so if runs stays 0 it is the suspension that held the thread back, not a gate.
DWORD CountRun(LPVOID p) {
  static_cast<Gate*>(p)->runs++;
  return 7;
}

}  // namespace

TEST(ProcessThreads, ExitCodeIsStillActiveUntilTheThreadReturns) {
  Gate gate;
  DWORD tid = 0;
  HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, &gate, 0, &tid);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(tid, 0u);
  EXPECT_EQ(GetThreadId(thread), tid);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  // STILL_ACTIVE is an ordinary value in the exit code's place: the call itself succeeds for a
  // running thread, so success alone does not mean the thread has ended.
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_FALSE(WaitSignaled(thread, 0ms));
  gate.release = true;
  ASSERT_TRUE(WaitSignaled(thread, 20s));
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(CloseHandle(thread));
}

TEST(ProcessThreads, SuspendedThreadRunsOnlyWhenItsCountReachesZero) {
  Gate gate;
  DWORD tid = 0;
  HANDLE thread = CreateThread(nullptr, 0, CountRun, &gate, CREATE_SUSPENDED, &tid);
  ASSERT_NE(thread, nullptr);
  // The thread exists already: it has its id and its task in /proc.
  EXPECT_TRUE(TaskExists(tid));
  // CREATE_SUSPENDED starts the count at 1. This call returns 1 and makes it 2; the first resume
  // returns 2 and leaves 1, so the thread still may not run. Only the second resume, which returns
  // 1, brings the count to 0.
  EXPECT_EQ(SuspendThread(thread), 1u);  // previous count
  EXPECT_EQ(ResumeThread(thread), 2u);
  // Gives a thread that was let go too early the time to show itself; without the pause, runs
  // could be 0 just because the thread had not been scheduled yet.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(gate.runs, 0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(ResumeThread(thread), 1u);
  ASSERT_TRUE(WaitSignaled(thread, 20s));
  EXPECT_EQ(gate.runs, 1);
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 7u);
  // Resuming an ended (or running) thread reports a count of 0.
  EXPECT_EQ(ResumeThread(thread), 0u);
  CloseHandle(thread);
}

TEST(ProcessThreads, SuspendingARunningThreadFailsHonestly) {
  Gate gate;
  HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, &gate, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  // Clearing the last error first keeps a value left by an earlier call from satisfying the check
  // below.
  SetLastError(0);
  EXPECT_EQ(SuspendThread(thread), static_cast<DWORD>(-1));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  SetLastError(0);
  EXPECT_FALSE(TerminateThread(thread, 1));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  // The refused TerminateThread must have left the thread running, so it ends the normal way,
  // through its gate.
  gate.release = true;
  ASSERT_TRUE(WaitSignaled(thread, 20s));
  CloseHandle(thread);
}

TEST(ProcessThreads, NeverResumedThreadIsDiscardedWithItsLastHandle) {
  Gate gate;
  DWORD tid = 0;
  HANDLE thread = CreateThread(nullptr, 0, CountRun, &gate, CREATE_SUSPENDED, &tid);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(TaskExists(tid));
  // This is the only handle to a thread that is still suspended. Closing it must end the kernel
  // task without ever calling CountRun.
  CloseHandle(thread);
  // The task disappears some time after CloseHandle returns, so the test polls. The deadline turns
  // a task that never goes away into a failure instead of a hang.
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (TaskExists(tid) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
  EXPECT_FALSE(TaskExists(tid));
  // Checked after the task is gone, when no late start can change the count any more.
  EXPECT_EQ(gate.runs, 0);
}

namespace {
// Its destructor is the probe: the flag becomes true only if the stack frame holding the object is
// really unwound.
struct Unwound {
  std::atomic<bool>* flag;
  ~Unwound() { *flag = true; }
};
std::atomic<bool> g_unwound{false};
// Calls ExitThread one frame below the thread function, so the guard's destructor runs only if
// leaving the thread unwinds the frames in between.
void LeaveFromDeepInside(DWORD code) {
  Unwound guard{&g_unwound};
  ExitThread(code);
}
DWORD ExitsEarly(LPVOID) {
  LeaveFromDeepInside(0xC0DE);
  // Not reached when ExitThread works. An exit code of 1 instead of 0xC0DE would show that the
  // call had returned.
  return 1;
}
// Needs no return statement, because _endthreadex does not come back. The id goes out through the
// parameter, so the test can compare it with the one _beginthreadex reported.
unsigned CrtThread(void* p) {
  *static_cast<DWORD*>(p) = GetCurrentThreadId();
  _endthreadex(99);
}
}  // namespace

TEST(ProcessThreads, ExitThreadSetsTheCodeAndUnwinds) {
  // The flag is global and would keep its value if the tests are repeated in one process, so it is
  // reset before the thread starts.
  g_unwound = false;
  HANDLE thread = CreateThread(nullptr, 0, ExitsEarly, nullptr, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  ASSERT_TRUE(WaitSignaled(thread, 20s));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 0xC0DEu);
  EXPECT_TRUE(g_unwound);
  CloseHandle(thread);
}

TEST(ProcessThreads, BeginThreadExAndEndThreadEx) {
  DWORD seen = 0;
  unsigned tid = 0;
  // The handle comes back as an integer, with 0 for failure, and has to be cast before the handle
  // calls accept it.
  uintptr_t value = _beginthreadex(nullptr, 256 * 1024, CrtThread, &seen, 0, &tid);
  ASSERT_NE(value, 0u);
  HANDLE thread = reinterpret_cast<HANDLE>(value);
  ASSERT_TRUE(WaitSignaled(thread, 20s));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 99u);
  EXPECT_EQ(seen, tid);
  CloseHandle(thread);
  errno = 0;
  // A missing start routine is reported in the C runtime's way, through errno and a result of 0,
  // not through GetLastError.
  EXPECT_EQ(_beginthreadex(nullptr, 0, nullptr, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(errno, EINVAL);
}

TEST(ProcessThreads, ThreadIdsAreKernelIdsAndStable) {
  // Callers may use these ids as kernel task ids, as the /proc helpers above do.
  EXPECT_EQ(GetCurrentThreadId(), static_cast<DWORD>(gettid()));
  EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(GetCurrentThread()), GetCurrentThreadId());
  DWORD other = 0;
  std::thread([&] { other = GetCurrentThreadId(); }).join();
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, GetCurrentThreadId());
}

TEST(ProcessThreads, NamesReachTheSystemTruncatedTo15Bytes) {
  // Linux stores 16 bytes with the closing zero, which leaves 15 for the name. "OvIPC Receive
  // Thread" has 20 characters, so the kernel shows "OvIPC Receive T", while GetThreadDescription
  // must still return the whole name.
  struct Case {
    const wchar_t* name;
    const char* comm;
  } cases[] = {
      {L"Short", "Short"},
      {L"OvIPC Receive Thread", "OvIPC Receive T"},
      {L"DBVCoreThread", "DBVCoreThread"},
      // A character is never split: "ü" is two bytes, the 15th byte would cut it.
      {L"abcdefghijklmn\u00FC", "abcdefghijklmn"},
  };
  for (const Case& c : cases) {
    Gate gate;
    DWORD tid = 0;
    HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, &gate, 0, &tid);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(SetThreadDescription(thread, c.name), S_OK);
    EXPECT_EQ(ReadComm(tid), c.comm) << "for " << c.comm;
    PWSTR back = nullptr;
    ASSERT_EQ(GetThreadDescription(thread, &back), S_OK);
    EXPECT_STREQ(back, c.name);
    // GetThreadDescription allocates the text it returns, and the caller has to release it with
    // LocalFree.
    LocalFree(back);
    gate.release = true;
    ASSERT_TRUE(WaitSignaled(thread, 20s));
    CloseHandle(thread);
  }
}

TEST(ProcessThreads, CalllingThreadNamesItselfTheClassicWay) {
  std::string comm;
  PWSTR full = nullptr;
  std::thread([&] {
    // The record used with the classic naming exception: type 0x1000, an ANSI name, and the thread
    // id -1, which stands for the calling thread. That is why the naming runs inside a thread of
    // its own.
    THREADNAME_INFO info{0x1000, "Vis3DRenderThread", static_cast<DWORD>(-1), 0};
    EXPECT_TRUE(sonvera::win32::HandleThreadNameException(sizeof(info) / sizeof(ULONG_PTR),
                                                          reinterpret_cast<const ULONG_PTR*>(&info)));
    // Read before the thread ends, since its /proc entry disappears with it. The 17 characters of
    // the name are cut to 15 there.
    comm = ReadComm(GetCurrentThreadId());
    GetThreadDescription(GetCurrentThread(), &full);
  }).join();
  EXPECT_EQ(comm, "Vis3DRenderThre");
  ASSERT_NE(full, nullptr);
  EXPECT_STREQ(full, L"Vis3DRenderThread");
  LocalFree(full);
  // A record of another kind is not a naming request.
  THREADNAME_INFO other{0x2000, "x", static_cast<DWORD>(-1), 0};
  EXPECT_FALSE(sonvera::win32::HandleThreadNameException(3, reinterpret_cast<const ULONG_PTR*>(&other)));
}

TEST(ProcessThreads, NamingAnotherThreadById) {
  Gate gate;
  DWORD tid = 0;
  // Left suspended to show that a thread can be named by its id before it has run any of its own
  // code.
  HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, &gate, CREATE_SUSPENDED, &tid);
  ASSERT_NE(thread, nullptr);
  // Windows-1252 0x80 is the euro sign.
  EXPECT_TRUE(sonvera::win32::SetThreadNameAnsi(tid, "Preis \x80"));
  // The ANSI byte 0x80 becomes U+20AC, three bytes in UTF-8. With the six bytes of "Preis " that
  // makes 9, below the limit of 15.
  EXPECT_EQ(ReadComm(tid), "Preis \xE2\x82\xAC");
  SetLastError(0);
  EXPECT_FALSE(sonvera::win32::SetThreadNameAnsi(0x7FFFFFF0, "none"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Released before it is resumed, so the thread finds the gate open at its first look.
  gate.release = true;
  ResumeThread(thread);
  ASSERT_TRUE(WaitSignaled(thread, 20s));
  CloseHandle(thread);
}

TEST(ProcessThreads, PrioritiesAreKeptAndIdleRaisesNice) {
  Gate gate;
  DWORD tid = 0;
  HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, &gate, 0, &tid);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);
  // The accepted values are -2 to 2 and the two extremes 15 and -15. The idle value -15 must stay
  // last, because the nice check below looks at the state the loop leaves behind.
  for (int priority : {15, 2, 1, 0, -1, -2, -15}) {
    EXPECT_TRUE(SetThreadPriority(thread, priority));
    EXPECT_EQ(GetThreadPriority(thread), priority);
  }
  // Raising the nice value is always allowed: idle is the lowest there is.
  EXPECT_EQ(NiceOf(tid), 19);
  // These lie in the gaps between the accepted values or beyond them. Each must be refused without
  // changing the idle priority set before.
  for (int bad : {3, 14, -3, 16, 100}) {
    SetLastError(0);
    EXPECT_FALSE(SetThreadPriority(thread, bad));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_IDLE);
  gate.release = true;
  ASSERT_TRUE(WaitSignaled(thread, 20s));
  CloseHandle(thread);
}

TEST(ProcessThreads, BadHandlesFailWithInvalidHandle) {
  HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x7ffff000));
  DWORD code = 0;
  SetLastError(0);
  EXPECT_FALSE(GetExitCodeThread(bogus, &code));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // The failure value differs by call: FALSE, -1 as a DWORD, THREAD_PRIORITY_ERROR_RETURN or 0.
  EXPECT_EQ(ResumeThread(bogus), static_cast<DWORD>(-1));
  EXPECT_EQ(GetThreadPriority(bogus), THREAD_PRIORITY_ERROR_RETURN);
  EXPECT_EQ(GetThreadId(bogus), 0u);
  // This call returns its error as an HRESULT: ERROR_INVALID_HANDLE is 6, so the expected result
  // is 0x80070006.
  EXPECT_EQ(SetThreadDescription(bogus, L"x"), HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE));
  SetLastError(0);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ProcessThreads, OpenThreadByIdSharesTheThread) {
  Gate gate;
  DWORD tid = 0;
  HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, &gate, 0, &tid);
  ASSERT_NE(thread, nullptr);
  HANDLE opened = OpenThread(THREAD_ALL_ACCESS, FALSE, tid);
  ASSERT_NE(opened, nullptr);
  // Two handle values for one thread: the wait and the exit code below go through the second, and
  // each has to be closed by itself.
  EXPECT_NE(opened, thread);
  EXPECT_EQ(GetThreadId(opened), tid);
  gate.release = true;
  ASSERT_TRUE(WaitSignaled(opened, 20s));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(opened, &code));
  EXPECT_EQ(code, 42u);
  CloseHandle(opened);
  CloseHandle(thread);

  SetLastError(0);
  EXPECT_EQ(OpenThread(THREAD_ALL_ACCESS, FALSE, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(ProcessThreads, ThreadsStartedElsewhereAreWaitable) {
  std::atomic<DWORD> tid{0};
  std::atomic<bool> release{false};
  // Started by the C++ library and not by CreateThread, so OpenThread has to follow a thread that
  // this layer did not create.
  std::thread worker([&] {
    tid = GetCurrentThreadId();
    while (!release) std::this_thread::sleep_for(1ms);
  });
  while (tid == 0) std::this_thread::sleep_for(1ms);
  HANDLE opened = OpenThread(SYNCHRONIZE, FALSE, tid);
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(WaitSignaled(opened, 0ms));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(opened, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  release = true;
  // join proves that the thread has ended; the handle opened from outside must then become
  // signalled as well.
  worker.join();
  EXPECT_TRUE(WaitSignaled(opened, 20s));
  CloseHandle(opened);
}

TEST(ProcessThreads, ThreadTimes) {
  Gate gate;
  HANDLE thread = CreateThread(nullptr, 0, WaitForRelease, &gate, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  FILETIME creation, exit, kernel, user;
  ASSERT_TRUE(GetThreadTimes(thread, &creation, &exit, &kernel, &user));
  // A FILETIME counts 100 ns steps since 1601, so the high half of a present-day time is never 0.
  // The exit time stays all zero while the thread runs.
  EXPECT_NE(creation.dwHighDateTime, 0u);
  EXPECT_EQ(exit.dwHighDateTime, 0u);
  EXPECT_EQ(exit.dwLowDateTime, 0u);
  gate.release = true;
  ASSERT_TRUE(WaitSignaled(thread, 20s));
  ASSERT_TRUE(GetThreadTimes(thread, &creation, &exit, &kernel, &user));
  // Joins the two halves into one number that can be compared: high 1 and low 0 give 4294967296.
  auto value = [](FILETIME t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  EXPECT_GE(value(exit), value(creation));
  CloseHandle(thread);
}

TEST(ProcessThreads, SleepWaitsAtLeastTheTime) {
  auto start = std::chrono::steady_clock::now();
  Sleep(60);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
  // 0 means that the full time passed. The wait is alertable, but nothing was queued to the thread
  // that could end it early.
  EXPECT_EQ(SleepEx(1, TRUE), 0u);
  EXPECT_TRUE(SwitchToThread());
}

TEST(ProcessThreads, DuplicatingThePseudoHandlesGivesRealHandles) {
  // A thread keeps a real handle to itself, as the framework's thread object does.
  HANDLE self = nullptr;
  std::atomic<bool> release{false};
  DWORD workerId = 0;
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    // GetCurrentThread yields a pseudo handle that means whichever thread uses it, so the worker
    // must duplicate it itself. DUPLICATE_CLOSE_SOURCE must do no harm here, as a pseudo handle
    // has nothing to close.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                                DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE));
    while (!release) std::this_thread::sleep_for(1ms);
  });
  while (!self) std::this_thread::sleep_for(1ms);
  // Asked from the main thread: a pseudo handle would name the caller here, while a real one still
  // names the worker.
  EXPECT_EQ(GetThreadId(self), workerId);
  EXPECT_FALSE(WaitSignaled(self, 0ms));
  release = true;
  worker.join();
  EXPECT_TRUE(WaitSignaled(self, 5000ms));
  EXPECT_TRUE(CloseHandle(self));

  HANDLE process = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &process, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(GetProcessId(process), GetCurrentProcessId());
  EXPECT_FALSE(WaitSignaled(process, 0ms));
  EXPECT_TRUE(CloseHandle(process));
}
