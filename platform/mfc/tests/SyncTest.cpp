// The framework's sync objects over the kernel layer: events (manual and
// automatic, named), mutexes across threads, semaphores, critical
// sections, CSingleLock and CMultiLock.

#include "platform/mfc/Sync.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <chrono>
#include <string>
#include <thread>

#include "platform/mfc/Exceptions.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/WinUser.h"

extern char** environ;

namespace {

std::wstring UniqueName(const wchar_t* base) { return std::wstring(base) + L"-" + std::to_wstring(getpid()); }

}  // namespace

TEST(MfcSync, EventResetModes) {
  struct Case {
    BOOL manual;
    bool signalledAfterOneWait;
  };
  const Case cases[] = {{TRUE, true}, {FALSE, false}};
  for (const auto& c : cases) {
    CEvent event(FALSE, c.manual);
    EXPECT_FALSE(event.Lock(0));
    EXPECT_TRUE(event.SetEvent());
    EXPECT_TRUE(event.Lock(0));
    EXPECT_EQ(event.Lock(0) != FALSE, c.signalledAfterOneWait) << c.manual;
    EXPECT_TRUE(event.ResetEvent());
    EXPECT_FALSE(event.Lock(0));
    EXPECT_TRUE(event.Unlock());
  }
  CEvent initially(TRUE, TRUE);
  EXPECT_TRUE(initially.Lock(0));
}

TEST(MfcSync, NamedEventsAreShared) {
  std::wstring name = UniqueName(L"MfcSyncEvent");
  CEvent first(FALSE, TRUE, name.c_str());
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CEvent second(FALSE, TRUE, name.c_str());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_NE(first.m_hObject, second.m_hObject);
  first.SetEvent();
  EXPECT_TRUE(second.Lock(0));
  // A name taken by another kind of object cannot be used.
  EXPECT_THROW(CMutex(FALSE, name.c_str()), CResourceException*);
}

TEST(MfcSync, MutexBelongsToOneThread) {
  CMutex mutex;
  CSingleLock lock(&mutex);
  ASSERT_TRUE(lock.Lock());
  EXPECT_TRUE(lock.IsLocked());
  std::atomic<int> otherGot{-1};
  std::thread other([&] {
    CSingleLock theirs(&mutex);
    otherGot = theirs.Lock(50) ? 1 : 0;
  });
  other.join();
  EXPECT_EQ(otherGot, 0);  // timed out while we hold it
  EXPECT_TRUE(lock.Unlock());
  EXPECT_FALSE(lock.IsLocked());
  EXPECT_FALSE(mutex.Unlock());  // not owned any more
  std::thread again([&] {
    CSingleLock theirs(&mutex, TRUE);  // locked at construction, unlocked by the destructor
    otherGot = theirs.IsLocked() ? 1 : 0;
  });
  again.join();
  EXPECT_EQ(otherGot, 1);
  EXPECT_TRUE(lock.Lock(0));
}

TEST(MfcSync, AbandonedMutexCountsAsAcquired) {
  CMutex mutex;
  std::thread owner([&] { EXPECT_TRUE(mutex.Lock()); });  // ends without unlocking
  owner.join();
  CSingleLock lock(&mutex);
  EXPECT_TRUE(lock.Lock(1000));
}

TEST(MfcSync, SemaphoreCounts) {
  CSemaphore semaphore(2, 3);
  EXPECT_TRUE(semaphore.Lock(0));
  EXPECT_TRUE(semaphore.Lock(0));
  EXPECT_FALSE(semaphore.Lock(0));
  LONG previous = -1;
  EXPECT_TRUE(semaphore.Unlock(3, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_FALSE(semaphore.Unlock());  // past the maximum
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  CSingleLock lock(&semaphore);
  EXPECT_TRUE(lock.Lock(0));
  EXPECT_TRUE(lock.Unlock(1, &previous));
  EXPECT_EQ(previous, 2);
}

TEST(MfcSync, CriticalSectionIsRecursiveAndExclusive) {
  CCriticalSection section;
  EXPECT_EQ(section.m_hObject, nullptr);
  CSingleLock outer(&section, TRUE);
  CSingleLock inner(&section, TRUE);  // the same thread may enter again
  EXPECT_TRUE(inner.IsLocked());
  std::atomic<bool> entered{false};
  std::thread other([&] {
    CSingleLock theirs(&section, TRUE);
    entered = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(entered);
  inner.Unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(entered);  // still held once
  outer.Unlock();
  other.join();
  EXPECT_TRUE(entered);
}

TEST(MfcSync, MultiLockWaitsForAnyOrAll) {
  CEvent a(FALSE, TRUE), b(FALSE, TRUE);
  CSemaphore s(0, 1);
  CSyncObject* objects[] = {&a, &b, &s};
  CMultiLock lock(objects, 3);
  EXPECT_EQ(lock.Lock(0, FALSE), static_cast<DWORD>(WAIT_TIMEOUT));
  b.SetEvent();
  EXPECT_EQ(lock.Lock(0, FALSE), WAIT_OBJECT_0 + 1);
  EXPECT_FALSE(lock.IsLocked(0));
  EXPECT_TRUE(lock.IsLocked(1));
  EXPECT_FALSE(lock.IsLocked(7));
  EXPECT_EQ(lock.Lock(0, TRUE), static_cast<DWORD>(WAIT_TIMEOUT));  // a and s are not signalled
  a.SetEvent();
  s.Unlock();
  EXPECT_EQ(lock.Lock(5000, TRUE), WAIT_OBJECT_0);
  EXPECT_TRUE(lock.IsLocked(0) && lock.IsLocked(1) && lock.IsLocked(2));
  EXPECT_FALSE(s.Lock(0));  // taken by the wait for all
  EXPECT_TRUE(lock.Unlock(1));  // releases the semaphore only
  EXPECT_FALSE(lock.IsLocked(2));
  EXPECT_TRUE(lock.IsLocked(0));
  EXPECT_TRUE(s.Lock(0));
  EXPECT_TRUE(lock.Unlock());
  EXPECT_FALSE(lock.IsLocked(0));
}

TEST(MfcSync, MultiLockAcrossThreads) {
  CEvent ready(FALSE, FALSE);
  CMutex mutex(TRUE);  // owned by this thread
  CSyncObject* objects[] = {&mutex, &ready};
  std::atomic<DWORD> result{0};
  std::thread waiter([&] {
    CMultiLock lock(objects, 2);
    result = lock.Lock(10000, FALSE);
  });
  ready.SetEvent();
  waiter.join();
  EXPECT_EQ(result, WAIT_OBJECT_0 + 1);  // the event; the mutex stayed ours
  EXPECT_TRUE(mutex.Unlock());
}

TEST(MfcSync, MultiLockWithoutHandlesFails) {
  CCriticalSection section;
  CEvent event(TRUE, TRUE);
  CSyncObject* objects[] = {&event, &section};
  CMultiLock lock(objects, 2);
  EXPECT_EQ(lock.Lock(0, FALSE), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(lock.IsLocked(0));
}

// The framework links the window layer, so a wake mask waits for input too
// (MsgWaitForMultipleObjects): a posted message ends the wait with
// WAIT_OBJECT_0 + count.
TEST(MfcSync, MultiLockWithWakeMaskSeesPostedMessages) {
  CEvent unsignalled(FALSE, TRUE);
  CSyncObject* objects[] = {&unsignalled};
  CMultiLock lock(objects, 1);
  // Messages an earlier case of this thread left behind would end the wait.
  for (MSG left; PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE);) {
  }
  EXPECT_EQ(lock.Lock(0, FALSE, QS_ALLINPUT), WAIT_TIMEOUT);
  ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0));
  EXPECT_EQ(lock.Lock(5000, FALSE, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  EXPECT_FALSE(lock.IsLocked(0));
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  unsignalled.SetEvent();
  EXPECT_EQ(lock.Lock(0, FALSE, QS_ALLINPUT), WAIT_OBJECT_0);
  EXPECT_TRUE(lock.IsLocked(0));
}

// A named event and mutex are the same objects in another process: the
// child (this program again) opens them by name, waits for the mutex the
// parent releases and then sets the event.
TEST(MfcSyncChild, DISABLED_OpenByNameAndSignal) {
  const char* base = std::getenv("MFC_SYNC_CHILD_NAME");
  if (!base) GTEST_SKIP() << "child mode only";
  std::wstring name(base, base + std::strlen(base));
  CMutex mutex(FALSE, (name + L"-mutex").c_str());
  ASSERT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CEvent done(FALSE, TRUE, (name + L"-event").c_str());
  ASSERT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  CSingleLock lock(&mutex);
  ASSERT_TRUE(lock.Lock(20000));
  done.SetEvent();
}

TEST(MfcSync, NamedObjectsAcrossProcesses) {
  std::string base = "MfcSyncCross-" + std::to_string(getpid());
  std::wstring name(base.begin(), base.end());
  CMutex mutex(TRUE, (name + L"-mutex").c_str());  // owned until the child may go on
  CEvent done(FALSE, TRUE, (name + L"-event").c_str());

  std::string env = "MFC_SYNC_CHILD_NAME=" + base;
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(env.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=MfcSyncChild.DISABLED_OpenByNameAndSignal";
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);

  EXPECT_FALSE(done.Lock(200));  // the child waits for our mutex
  EXPECT_TRUE(mutex.Unlock());
  EXPECT_TRUE(done.Lock(20000));
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}
