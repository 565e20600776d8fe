// The synchronizer against a call manager of the test's own, which queues
// the calls and lets the test decide what becomes of them.
#include "foundation/ThreadSynchronizer.h"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <mutex>

#include "platform/win32/process/Threads.h"

namespace {

struct QueueManager : COvAPCManagerBase {
  std::mutex mutex;
  std::deque<COvAPCInvokation*> queue;
  bool Wait(COvAPCInvokation*, DWORD) override { return false; }
  bool IsShuttingDown() override { return false; }
  bool Post(COvAPCInvokation* call) override {
    call->AddRef();
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(call);
    return true;
  }
  int Withdraw(void* owner) override {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (auto it = queue.begin(); it != queue.end();) {
      if ((*it)->GetUserData() != owner) {
        ++it;
        continue;
      }
      (*it)->Cancel();
      (*it)->Release();
      it = queue.erase(it);
      ++n;
    }
    return n;
  }
  void RunAll() {
    std::lock_guard<std::mutex> lock(mutex);
    for (COvAPCInvokation* call : queue) {
      Run(call);
      call->Release();
    }
    queue.clear();
  }
  unsigned OptionsOfBack() {
    auto* call = dynamic_cast<COvAPCInvokationOpt<COvAPCInvokation::EInvokationFlagsX>*>(queue.back());
    return call != nullptr ? static_cast<unsigned>(call->m_options) : 0xFFFFu;
  }
};

class Synced : public CThreadSynchronizer {
 public:
  std::vector<DWORD> ran;
  int synchronized = 0;

 protected:
  void OnSynchronize(DWORD argument) override { ran.push_back(argument); }
  void OnSynchronized(bool done) override { synchronized += done ? 1 : 0; }
};

class ThreadSynchronizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager.AddRef();
    SetGuiCallManager(&manager);
  }
  void TearDown() override { SetGuiCallManager(nullptr); }
  QueueManager manager;
};

TEST_F(ThreadSynchronizerTest, ModeOneDefersAndNeverNestsTheOthersMayNest) {
  Synced synced;
  const std::pair<int, unsigned> modes[] = {{1, 6u}, {0, 1u}, {2, 1u}, {-1, 1u}};
  for (auto [mode, options] : modes) {
    ASSERT_TRUE(synced.InvokeInGUIThread(7, mode));
    EXPECT_EQ(manager.OptionsOfBack(), options) << "mode " << mode;
  }
  manager.RunAll();
  EXPECT_EQ(synced.ran, (std::vector<DWORD>{7, 7, 7, 7}));
  EXPECT_EQ(synced.synchronized, 4);
}

TEST_F(ThreadSynchronizerTest, TheWaitTellsARunCallFromAWithdrawnOne) {
  Synced synced;
  ASSERT_TRUE(synced.InvokeInGUIThread(1));
  manager.RunAll();
  EXPECT_TRUE(synced.WaitForGUIThread(0)) << "ran before the wait";
  EXPECT_FALSE(synced.WaitForGUIThread(0)) << "nothing pending any more";
  ASSERT_TRUE(synced.InvokeInGUIThread(2));
  EXPECT_EQ(manager.Withdraw(&synced), 1);
  EXPECT_FALSE(synced.WaitForGUIThread(INFINITE)) << "withdrawn: not run, and no hang";
  EXPECT_EQ(synced.ran, std::vector<DWORD>{1});
}

TEST_F(ThreadSynchronizerTest, SynchronizeRunsHereOnTheGuiThreadAndFailsWithoutAManager) {
  Synced synced;
  EXPECT_EQ(synced.Synchronize(3, INFINITE), CThreadSynchronizer::SyncRanHere);
  EXPECT_EQ(synced.ran, std::vector<DWORD>{3});
  EXPECT_TRUE(manager.queue.empty()) << "nothing posted for the GUI thread itself";
  SetGuiCallManager(nullptr);
  auto worker = std::async(std::launch::async, [&] { return synced.Synchronize(4, INFINITE); });
  EXPECT_EQ(worker.get(), CThreadSynchronizer::SyncFailed);
  EXPECT_FALSE(synced.InvokeInGUIThread(5));
  EXPECT_EQ(synced.ran, std::vector<DWORD>{3});
}

TEST_F(ThreadSynchronizerTest, ADestroyedSynchronizerLeavesNoCallBehind) {
  {
    Synced synced;
    ASSERT_TRUE(synced.InvokeInGUIThread(1));
    ASSERT_TRUE(synced.InvokeInGUIThread(2));
  }
  EXPECT_TRUE(manager.queue.empty());
}

}  // namespace
