#include "appgui/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Sync.h"

namespace {

struct Message {
  int kind;  // 0 ends the thread
  int value;
};

// A worker that records the values it takes in order; after the end
// message it waits for `gate` (when set) before it returns.
class RecordingThread : public CJorvoThread {
 public:
  RecordingThread() : CJorvoThread(4, sizeof(Message), &RecordingThread::Proc, L"RecordingThread") {
    s_current = this;
  }
  ~RecordingThread() override { Stop(); }

  void RequestStop() override {
    ++stopRequests;
    Message m{0, 0};
    GetQueue().Post(&m);
  }
  void Post(int value) {
    Message m{1, value};
    ASSERT_TRUE(GetQueue().Post(&m));
  }
  std::vector<int> Values() {
    std::lock_guard<std::mutex> lock(mutex);
    return values;
  }

  std::mutex mutex;
  std::vector<int> values;
  std::atomic<int> stopRequests{0};
  std::atomic<int> starts{0};
  std::atomic<bool> finished{false};
  HANDLE gate = nullptr;
  std::atomic<bool>* endedOutside = nullptr;  // outlives the object

 private:
  static UINT Proc(LPVOID parameter) {
    auto* record = static_cast<CJorvoThreadStartRecord*>(parameter);
    OvOSAL::CMsgQueue* queue = record->m_pQueue;
    RecordingThread* self = s_current;
    SetEvent(record->m_hStartEvent);  // the record is gone after this
    ++self->starts;
    Message m{};
    while (queue->Get(&m) && m.kind != 0) {
      std::lock_guard<std::mutex> lock(self->mutex);
      self->values.push_back(m.value);
    }
    if (self->gate) WaitForSingleObject(self->gate, INFINITE);
    self->finished = true;
    if (self->endedOutside) *self->endedOutside = true;
    return 0;
  }
  static inline RecordingThread* s_current = nullptr;
};

TEST(JorvoThread, TakesMessagesInPostOrderAndStops) {
  RecordingThread thread;
  EXPECT_FALSE(thread.Stop());  // nothing runs yet
  ASSERT_TRUE(thread.Start());
  EXPECT_TRUE(thread.IsRunning());
  // More than the queue's capacity of 4, so the ring has to grow.
  for (int i = 1; i <= 20; ++i) thread.Post(i);
  EXPECT_TRUE(thread.Stop());
  EXPECT_FALSE(thread.IsRunning());
  EXPECT_TRUE(thread.finished);
  std::vector<int> expected;
  for (int i = 1; i <= 20; ++i) expected.push_back(i);
  EXPECT_EQ(thread.Values(), expected);
  EXPECT_EQ(thread.stopRequests, 1);
  EXPECT_FALSE(thread.Stop());
  EXPECT_EQ(thread.stopRequests, 1);  // no second request without a thread
}

TEST(JorvoThread, SecondStartStartsNoSecondThread) {
  RecordingThread thread;
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.Start());
  EXPECT_TRUE(thread.Stop());
  EXPECT_EQ(thread.starts, 1);
  // Stopped, it can be started again.
  ASSERT_TRUE(thread.Start());
  thread.Post(7);
  EXPECT_TRUE(thread.Stop());
  EXPECT_EQ(thread.starts, 2);
  EXPECT_EQ(thread.Values(), std::vector<int>{7});
}

TEST(JorvoThread, StopThatTimesOutKeepsTheThreadAndCanBeRetried) {
  RecordingThread thread;
  thread.gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(thread.Start());
  EXPECT_FALSE(thread.Stop());  // the thread waits for the gate after the end message
  EXPECT_TRUE(thread.IsRunning());
  EXPECT_FALSE(thread.finished);
  SetEvent(thread.gate);
  // The stale end message of the first request is already taken; the
  // second one is left in the queue, which is harmless. Retried, as a
  // loaded machine may take longer than one wait to end the thread.
  bool stopped = false;
  for (int i = 0; i < 20 && !stopped; ++i) stopped = thread.Stop();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(thread.finished);
  EXPECT_FALSE(thread.IsRunning());
  CloseHandle(thread.gate);
}

TEST(JorvoThread, DestructionWaitsForAThreadStopGaveUpOn) {
  HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> ended{false};
  std::thread opener;
  {
    auto thread = std::make_unique<RecordingThread>();
    thread->gate = gate;
    ASSERT_TRUE(thread->Start());
    ASSERT_FALSE(thread->Stop());
    thread->endedOutside = &ended;
    opener = std::thread([gate] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      SetEvent(gate);
    });
    // The destructor's Stop times out again; the object may only go once
    // the thread has ended, or the thread would use a freed queue.
    thread.reset();
    EXPECT_TRUE(ended);
  }
  opener.join();
  CloseHandle(gate);
}

}  // namespace
