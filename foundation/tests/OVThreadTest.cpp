/*
 * Exercises the thread classes: plain COVThread, COVJorvoThread with its COM, AVI and database
 * environment, and COVGuiThread with its message loop. Fakes replace the process-wide hooks and
 * write their steps to a shared log, so the tests can compare the exact order of setup, body and
 * teardown. The tests also cover who frees a thread object, restart after an exception, and the
 * registry that maps thread ids to names. Hooks have to be in place before a thread starts and
 * stay until it has ended, which is why the tests join before they clean up.
 */
#include "foundation/OVThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CrashGuard.h"
#include "platform/com/ComApi.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"

namespace {

// Records the steps of the thread environment in order, from any thread.
struct StepLog {
  // Worker threads append while the test thread may read, so both methods take the lock and Get
  // returns a copy.
  std::mutex mutex;
  std::vector<std::string> steps;
  void Add(const std::string& s) {
    std::lock_guard<std::mutex> lock(mutex);
    steps.push_back(s);
  }
  std::vector<std::string> Get() {
    std::lock_guard<std::mutex> lock(mutex);
    return steps;
  }
};
// The fakes use this pointer without a check; the fixture must have set it before one of them
// runs.
StepLog* g_log = nullptr;

struct FakeCom : IThreadComApartment {
  HRESULT result = S_OK;
  // The attempt is logged even when the programmed result is a failure, so a log can show an entry
  // without a matching leave.
  HRESULT Enter(BOOL sta) override {
    g_log->Add(sta ? "co-init-sta" : "co-init-mta");
    return result;
  }
  void Leave() override { g_log->Add("co-uninit"); }
};
struct FakeAvi : IAviFileLibrary {
  void AVIFileInit() override { g_log->Add("avi-init"); }
  void AVIFileExit() override { g_log->Add("avi-exit"); }
};
int FakeLogout() {
  g_log->Add("db-logout");
  return 0;
}

// Installs pointers to its own members as the global hooks. TearDown clears them before those
// members are destroyed, so a worker started by a test must be finished by then.
class ThreadEnvFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &log;
    SetThreadComApartment(&com);
    SetAviFileLibrary(&avi);
    SetThreadDatabaseLogout(&FakeLogout);
  }
  void TearDown() override {
    SetThreadComApartment(nullptr);
    SetAviFileLibrary(nullptr);
    SetThreadDatabaseLogout(nullptr);
    g_log = nullptr;
  }
  StepLog log;
  FakeCom com;
  FakeAvi avi;
};

UINT RecordBody(LPVOID) {
  g_log->Add("body");
  return 17;
}

// Waits up to 20 seconds and returns the thread's exit code. The object must still exist, since
// its handle is used after the thread ends; the caller keeps ownership and deletes it. On a
// timeout the expectation fails but the helper still returns, with the code of a running thread.
DWORD JoinExitCode(COVThread* thread) {
  EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeThread(thread->m_hThread, &code);
  return code;
}

using COVJorvoThreadEnvironmentTest = ThreadEnvFixture;

TEST_F(COVJorvoThreadEnvironmentTest, WorkerRunsStepsInOrder) {
  COVJorvoThread* thread = COVJorvoThread::Create(&RecordBody, nullptr, L"EnvOrder");
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(JoinExitCode(thread), 17u);
  // Teardown mirrors setup: the database logout comes while AVI and COM are still up, and COM is
  // left last because it was entered first.
  EXPECT_EQ(log.Get(), (std::vector<std::string>{"co-init-mta", "avi-init", "body", "db-logout", "avi-exit",
                                                 "co-uninit"}));
  delete thread;
}

TEST_F(COVJorvoThreadEnvironmentTest, FailedComIsKeptAndNotBalanced) {
  com.result = RPC_E_CHANGED_MODE;
  // The first argument asks for setup in the constructor, the second for a single-threaded
  // apartment. With FALSE nothing happens until OnThreadBegin.
  COVJorvoThreadEnvironment env(FALSE, TRUE);
  EXPECT_FALSE(env.OnThreadEnd());  // nothing begun
  EXPECT_TRUE(env.OnThreadBegin());
  EXPECT_FALSE(env.OnThreadBegin());  // already set up: no second COM entry
  EXPECT_EQ(env.GetComResult(), RPC_E_CHANGED_MODE);
  EXPECT_TRUE(env.OnThreadEnd());
  EXPECT_FALSE(env.OnThreadEnd());
  // There is no co-uninit, because a failed CoInitializeEx must not be balanced by CoUninitialize.
  // The other steps still run in full.
  EXPECT_EQ(log.Get(), (std::vector<std::string>{"co-init-sta", "avi-init", "db-logout", "avi-exit"}));
}

TEST_F(COVJorvoThreadEnvironmentTest, InitialiseNowSetsUpOnTheCallingThread) {
  COVJorvoThreadEnvironment env(TRUE, TRUE);
  EXPECT_TRUE(env.IsInitialised());
  EXPECT_EQ(log.Get(), (std::vector<std::string>{"co-init-sta", "avi-init"}));
  EXPECT_TRUE(env.OnThreadEnd());
}

// With the real COM library: the main thread's single-threaded apartment
// and a worker's multithreaded one are balanced, and a thread already in
// the other apartment keeps its failure and skips CoUninitialize.
TEST(COVJorvoThreadEnvironmentComTest, RealApartmentsBalance) {
  // A thread of its own gives the test a fresh COM state and leaves the test runner's thread
  // untouched.
  std::thread([] {
    COVJorvoThreadEnvironment sta(TRUE, TRUE);
    EXPECT_EQ(sta.GetComResult(), S_OK);
    // The thread is already in a single-threaded apartment, so asking for the multithreaded one
    // fails with the changed-mode error.
    COVJorvoThreadEnvironment mta(TRUE, FALSE);
    EXPECT_EQ(mta.GetComResult(), RPC_E_CHANGED_MODE);
    // Ends without CoUninitialize. Had it called that, it would have used up the entry that
    // belongs to sta, and the next line would be one call too many.
    EXPECT_TRUE(mta.OnThreadEnd());
    EXPECT_TRUE(sta.OnThreadEnd());
    // Fully left: a new apartment of the other kind is possible now.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  }).join();
}

// Stands in for the crash handler. The counters are atomic because OnException is called for a
// fault on the worker while the test thread reads them; a verdict of 1 makes the thread run its
// body again.
struct RestartGuard : ICrashGuard {
  std::atomic<int> calls{0};
  std::atomic<DWORD> lastCode{0};
  int verdict = 1;
  int OnException(DWORD code, EXCEPTION_POINTERS*) override {
    ++calls;
    lastCode = code;
    return verdict;
  }
};

std::atomic<int> g_passes{0};
UINT ThrowOnce(LPVOID) {
  g_log->Add("body");
  // The post-increment lets just the first pass see 0 and throw; the second sees 1 and returns 5.
  // The test resets the counter first so that it can be repeated within one process.
  if (g_passes++ == 0) throw std::runtime_error("first pass fails");
  return 5;
}

TEST_F(COVJorvoThreadEnvironmentTest, HandledExceptionRestartsBodyEnvironmentOnce) {
  RestartGuard guard;
  g_passes = 0;
  COVJorvoThread* thread = COVJorvoThread::Create(&ThrowOnce, nullptr, L"Restart", 0, 0, 0, nullptr, &guard);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(JoinExitCode(thread), 5u);
  EXPECT_EQ(guard.calls.load(), 1);
  // A C++ exception reaches the guard as this code, not as the exception object.
  EXPECT_EQ(guard.lastCode.load(), EXCEPTION_CPLUSPLUS);
  // The second pass's begin is a no-op: the environment is still set up.
  EXPECT_EQ(log.Get(), (std::vector<std::string>{"co-init-mta", "avi-init", "body", "body", "db-logout",
                                                 "avi-exit", "co-uninit"}));
  delete thread;
}

TEST(COVThreadTest, StartSuspendedPriorityAndOwnership) {
  std::atomic<bool> ran{false};
  COVThread* thread = COVThread::Create(
      [](LPVOID p) -> UINT {
        static_cast<std::atomic<bool>*>(p)->store(true);
        return 3;
      },
      &ran, L"Suspended", THREAD_PRIORITY_LOWEST, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  // Without auto-delete the creator owns the object, hence the delete at the end.
  EXPECT_FALSE(thread->m_bAutoDelete.load());
  EXPECT_EQ(thread->GetExceptionHandler(), nullptr);  // a plain thread has no default handler
  // The wait has to time out: a suspended thread cannot finish, and ran must still be false
  // afterwards.
  EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 50), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(ran.load());
  EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_LOWEST);
  thread->ResumeThread();
  EXPECT_EQ(JoinExitCode(thread), 3u);
  EXPECT_TRUE(ran.load());
  delete thread;
}

TEST(COVThreadTest, JorvoThreadDefaultsToCrashGuard) {
  COVJorvoThread* thread = COVJorvoThread::Create([](LPVOID) -> UINT { return 0; }, nullptr, L"Defaults");
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->GetExceptionHandler(), GetCrashGuard());
  JoinExitCode(thread);
  delete thread;
}

class MainOverride : public COVThread {
 public:
  // With no thread function given, the overridden ThreadMain supplies the exit code.
  MainOverride() : COVThread(nullptr, nullptr, L"Main override") {}
  UINT ThreadMain() override { return 42; }
};

TEST(COVThreadTest, ThreadMainRunsWithoutFunction) {
  MainOverride thread;
  ASSERT_TRUE(thread.Start());
  // The object lives on the stack, so the thread must be finished before the scope ends.
  EXPECT_EQ(JoinExitCode(&thread), 42u);
}

TEST(COVThreadTest, DetachedThreadFreesItselfAndLeavesRegistry) {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The registry is shared by the process, so the test compares against the count it finds.
  const size_t before = COVThread::CInstanceList::GetInstance()->GetCount();
  ASSERT_TRUE(COVJorvoThread::CreateAndResume(
      [](LPVOID e) -> UINT {
        WaitForSingleObject(static_cast<HANDLE>(e), INFINITE);
        return 0;
      },
      done, L"Detached"));
  // The body is still blocked on the event, so the detached thread cannot have left the registry
  // yet.
  EXPECT_EQ(COVThread::CInstanceList::GetInstance()->GetCount(), before + 1);
  SetEvent(done);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A detached thread gives the caller no object to wait on, so the test polls the registry, with
  // a deadline in case the entry stays.
  while (COVThread::CInstanceList::GetInstance()->GetCount() != before && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(COVThread::CInstanceList::GetInstance()->GetCount(), before);
  CloseHandle(done);
}

TEST(COVThreadTest, StartTwiceFailsWithoutHarm) {
  COVThread thread([](LPVOID) -> UINT { return 1; }, nullptr, L"Twice");
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.Start());
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The refused second Start leaves the first run alone: its handle still works and its exit code
  // arrives.
  EXPECT_EQ(JoinExitCode(&thread), 1u);
}

TEST(COVThreadNameTest, LookupRules) {
  // None of these threads is started; the ids are set by hand to build cases that are hard to get
  // from the system. The lookup finds the object registered first when two share an id.
  COVThread first(nullptr, nullptr, L"First");
  COVThread second(nullptr, nullptr, L"Second");
  COVThread unnamed(nullptr, nullptr, nullptr);
  // A finished thread's object still alive while the system reused its id.
  first.m_nThreadID = second.m_nThreadID = 0x7ffffff1u;
  unnamed.m_nThreadID = 0x7ffffff2u;

  wchar_t buffer[16];
  EXPECT_TRUE(COVThread::GetThreadName(0x7ffffff1u, buffer, 16));
  EXPECT_STREQ(buffer, L"First");
  // The size counts the terminator: 3 leaves room for two characters, so "First" is cut to "Fi",
  // and 1 leaves room for the terminator alone. Truncation still counts as success.
  EXPECT_TRUE(COVThread::GetThreadName(0x7ffffff1u, buffer, 3));
  EXPECT_STREQ(buffer, L"Fi");
  EXPECT_TRUE(COVThread::GetThreadName(0x7ffffff1u, buffer, 1));
  EXPECT_STREQ(buffer, L"");
  buffer[0] = L'x';
  // With size 0 there is no room even for a terminator, so the call fails and the buffer keeps its
  // x.
  EXPECT_FALSE(COVThread::GetThreadName(0x7ffffff1u, buffer, 0));
  EXPECT_EQ(buffer[0], L'x');
  EXPECT_FALSE(COVThread::GetThreadName(0x7ffffff1u, nullptr, 16));
  // A known thread without a name succeeds with an empty string. An unknown id also empties the
  // buffer but returns FALSE, so the return value is what tells them apart.
  EXPECT_TRUE(COVThread::GetThreadName(0x7ffffff2u, buffer, 16));
  EXPECT_STREQ(buffer, L"");
  EXPECT_FALSE(COVThread::GetThreadName(0x7ffffff3u, buffer, 16));
  EXPECT_STREQ(buffer, L"");
}

TEST(COVThreadNameTest, RunningThreadIsNamedByItsId) {
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  COVThread* thread = COVThread::Create(
      [](LPVOID e) -> UINT {
        WaitForSingleObject(static_cast<HANDLE>(e), INFINITE);
        return 0;
      },
      release, L"DBVCoreThread");
  ASSERT_NE(thread, nullptr);
  wchar_t buffer[32];
  // The event keeps the body running, so the system cannot give its id to another thread during
  // the lookup.
  EXPECT_TRUE(COVThread::GetThreadName(GetThreadId(thread->m_hThread), buffer, 32));
  EXPECT_STREQ(buffer, L"DBVCoreThread");
  SetEvent(release);
  JoinExitCode(thread);
  delete thread;
  CloseHandle(release);
}

TEST(COVThreadNameTest, RegistryGoesWithClosingNotificationAndComesBack) {
  auto* survivor = new COVThread(nullptr, nullptr, L"Survivor");
  CApplicationClosingListener::NotifyApplicationClosing();
  delete survivor;  // the registry is gone: removal is skipped
  COVThread fresh(nullptr, nullptr, L"Fresh");
  fresh.m_nThreadID = 0x7ffffff4u;
  wchar_t buffer[16];
  EXPECT_TRUE(COVThread::GetThreadName(0x7ffffff4u, buffer, 16));
  EXPECT_STREQ(buffer, L"Fresh");
  // The count is 1, not 2: the registry created after the notification starts empty and holds just
  // fresh.
  EXPECT_EQ(COVThread::CInstanceList::GetInstance()->GetCount(), 1u);
}

// A fake message queue: a list of messages; 0 is WM_QUIT, 2 an idle message.
struct FakePump : IThreadMessagePump {
  std::mutex mutex;
  std::vector<int> queue;
  int last = -1;
  std::vector<int> pumped;
  BOOL HasMessage() override {
    std::lock_guard<std::mutex> lock(mutex);
    return !queue.empty();
  }
  // Blocks until a message is there, polling each millisecond with the lock released so that
  // others can add to the queue. It returns FALSE for 0, which ends the loop.
  BOOL PumpMessage() override {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!queue.empty()) {
          last = queue.front();
          queue.erase(queue.begin());
          pumped.push_back(last);
          return last != 0;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  BOOL IsIdleMessage() override { return last == 2; }
};

class TestGuiThread : public COVGuiThread {
 public:
  TestGuiThread() : COVGuiThread(L"Gui") {}
  BOOL InitInstance() override { return TRUE; }
  // Counts 0 and 1 ask for more idle time; count 2 returns FALSE and stops it.
  BOOL OnIdle(LONG count) override {
    idleCounts.push_back(count);
    return count < 2;  // three idle calls, then idle ends until an idle message
  }
  int ExitInstance() override { return 9; }
  std::vector<LONG> idleCounts;
};

struct CountingEnv : IOvThreadEnvironment {
  std::atomic<int> begins{0}, ends{0};
  // The comma operator counts the call and then yields TRUE.
  BOOL OnThreadBegin() override { return ++begins, TRUE; }
  BOOL OnThreadEnd() override { return ++ends, TRUE; }
};

TEST(COVGuiThreadTest, NoMessageQueuesNoGuiThread) {
  SetThreadMessagePump(nullptr);
  TestGuiThread thread;
  EXPECT_FALSE(thread.StartGui());
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(COVGuiThreadTest, LoopIdlesPumpsAndQuits) {
  FakePump pump;
  pump.queue = {1, 2, 1, 0};
  SetThreadMessagePump(&pump);
  {
    // The inner scope destroys the thread before the pump is taken away and goes out of scope.
    TestGuiThread thread;
    CountingEnv env;
    thread.AddListener(nullptr);
    // A null environment adds nothing.
    ASSERT_TRUE(thread.StartGui(0, 0, CREATE_SUSPENDED, nullptr, nullptr, nullptr));
    EXPECT_TRUE(thread.IsEmpty());
    // The listener is added while the thread is still suspended; added later, it could miss
    // OnThreadBegin.
    thread.AddListener(&env);
    thread.ResumeThread();
    // The exit code is what ExitInstance returns, not the value of the quit message.
    EXPECT_EQ(JoinExitCode(&thread), 9u);
    EXPECT_EQ(pump.pumped, (std::vector<int>{1, 2, 1, 0}));
    EXPECT_EQ(env.begins.load(), 1);
    EXPECT_EQ(env.ends.load(), 1);
  }
  SetThreadMessagePump(nullptr);
}

}  // namespace
