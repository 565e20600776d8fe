#include "foundation/EventTriggeredThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"

namespace {

struct Job : IEventTriggeredJob {
  std::atomic<LONG> refs{1};
  std::atomic<int> events{0};
  HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ~Job() { CloseHandle(done); }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }  // owned by the test
  BOOL OnEvent(HANDLE) override {
    ++events;
    SetEvent(done);
    return TRUE;
  }
};

template <class Pred>
bool Eventually(Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The object deletes itself at its last release; a test holds one reference.
CEventTriggeredThread* MakeThread() {
  auto* t = new CEventTriggeredThread(L"DBVCoreThread");
  t->AddRef();
  return t;
}

TEST(CEventTriggeredThreadTest, FirstJobStartsWorkerLastRemovalEndsIt) {
  CEventTriggeredThread* t = MakeThread();
  Job job;
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_FALSE(t->HasWorker());
  ASSERT_TRUE(t->AddJob(&job, event));
  EXPECT_TRUE(t->HasWorker());
  // The list holds a reference; the worker, already running, may hold its
  // copy of the entry too.
  const LONG held = job.refs.load();
  EXPECT_TRUE(held == 2 || held == 3) << held;
  SetEvent(event);
  ASSERT_EQ(WaitForSingleObject(job.done, 20000), WAIT_OBJECT_0);
  SetEvent(event);
  ASSERT_EQ(WaitForSingleObject(job.done, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(job.events.load(), 2);
  EXPECT_TRUE(t->RemoveJob(event));
  EXPECT_FALSE(t->RemoveJob(event));
  ASSERT_TRUE(Eventually([&] { return !t->HasWorker(); }));
  // The worker's copy and the list's entry are both released.
  ASSERT_TRUE(Eventually([&] { return job.refs.load() == 1; }));
  // The object's own entry at position 0 let go too: the test's is the last.
  EXPECT_EQ(t->Release(), 0u);
  CloseHandle(event);
}

TEST(CEventTriggeredThreadTest, NextJobAfterWorkerEndedStartsNewWorker) {
  CEventTriggeredThread* t = MakeThread();
  Job job;
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(t->AddJob(&job, event));
    SetEvent(event);
    ASSERT_EQ(WaitForSingleObject(job.done, 20000), WAIT_OBJECT_0);
    ASSERT_TRUE(t->RemoveJob(event));
    ASSERT_TRUE(Eventually([&] { return !t->HasWorker(); }));
  }
  EXPECT_EQ(job.events.load(), 3);
  ASSERT_TRUE(Eventually([&] { return job.refs.load() == 1; }));
  t->Release();
  CloseHandle(event);
}

TEST(CEventTriggeredThreadTest, RejectsNullAndTooManyJobs) {
  CEventTriggeredThread* t = MakeThread();
  Job job;
  std::vector<HANDLE> events;
  EXPECT_FALSE(t->AddJob(nullptr, reinterpret_cast<HANDLE>(1)));
  EXPECT_FALSE(t->AddJob(&job, nullptr));
  for (size_t i = 0; i < CEventTriggeredThread::kMaxJobs; ++i) {
    events.push_back(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    ASSERT_TRUE(t->AddJob(&job, events.back()));
  }
  HANDLE extra = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  EXPECT_FALSE(t->AddJob(&job, extra));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The last of 63 handles is still served.
  SetEvent(events.back());
  ASSERT_EQ(WaitForSingleObject(job.done, 20000), WAIT_OBJECT_0);
  for (HANDLE e : events) EXPECT_TRUE(t->RemoveJob(e));
  ASSERT_TRUE(Eventually([&] { return !t->HasWorker() && job.refs.load() == 1; }));
  t->Release();
  for (HANDLE e : events) CloseHandle(e);
  CloseHandle(extra);
}

// A handle closed while registered makes the wait fail; that result is no
// index into the lists. The worker leaves the dead handle out and serves
// the others.
TEST(CEventTriggeredThreadTest, ClosedHandleDoesNotBreakTheWorker) {
  CEventTriggeredThread* t = MakeThread();
  Job dead, alive, late;
  HANDLE deadEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE aliveEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE lateEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  ASSERT_TRUE(t->AddJob(&dead, deadEvent));
  ASSERT_TRUE(t->AddJob(&alive, aliveEvent));
  CloseHandle(deadEvent);
  ASSERT_TRUE(t->AddJob(&late, lateEvent));  // wakes the worker, which re-reads the lists
  SetEvent(aliveEvent);
  ASSERT_EQ(WaitForSingleObject(alive.done, 20000), WAIT_OBJECT_0);
  SetEvent(lateEvent);
  ASSERT_EQ(WaitForSingleObject(late.done, 20000), WAIT_OBJECT_0);
  EXPECT_EQ(dead.events.load(), 0);
  EXPECT_TRUE(t->RemoveJob(deadEvent));
  EXPECT_TRUE(t->RemoveJob(aliveEvent));
  EXPECT_TRUE(t->RemoveJob(lateEvent));
  ASSERT_TRUE(Eventually([&] { return !t->HasWorker(); }));
  t->Release();
  CloseHandle(aliveEvent);
  CloseHandle(lateEvent);
}

}  // namespace
