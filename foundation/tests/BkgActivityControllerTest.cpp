/*
 * Drives the background activity controller with fake listeners that confirm a level after a set
 * number of calls, or never. Suspensions nest: level 0 is applied at the first one, levels set in
 * between are only stored, and the last Resume applies the stored one. The fixture starts each
 * test with a new controller by sending the closing notification, and clears the global UI, GUI
 * thread and timeout settings afterwards. Further tests use the real thread pool as a listener and
 * run the waiting loops beneath the controller on their own.
 */
#include "foundation/BkgActivityController.h"

#include "foundation/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/win32/process/Threads.h"

namespace {

// A fake activity: reaches a level after `stepsNeeded` calls of at most
// 5 ms each (never when stepsNeeded < 0) and records what it was asked.
struct FakeActivity : IBkgActivityControlListener {
  explicit FakeActivity(int stepsNeeded = 1) : stepsNeeded(stepsNeeded) {}
  BOOL ApplyActivityLevel(int level, DWORD milliseconds) override {
    std::lock_guard<std::mutex> lock(mutex);
    asked.push_back(level);
    lastWait = milliseconds;
    // A new level restarts the count. With stepsNeeded 3 the calls answer FALSE, FALSE, TRUE;
    // asked for the same level again, the activity confirms at once because steps is already past
    // the limit.
    if (level != target) {
      target = level;
      steps = 0;
    }
    // Uses up the time it was given, as a busy activity would, so that the caller's loop does not
    // spin.
    if (stepsNeeded < 0) {
      Sleep(milliseconds);
      return FALSE;
    }
    if (++steps < stepsNeeded) return FALSE;
    current = level;
    return TRUE;
  }
  // Returns a copy taken under the lock, because ApplyActivityLevel may be running on another
  // thread.
  std::vector<int> Asked() {
    std::lock_guard<std::mutex> lock(mutex);
    return asked;
  }
  std::mutex mutex;
  int stepsNeeded;
  // No test asks for level -1, so the first request always counts as new. Level 2 is what a new
  // controller has applied.
  int target = -1, steps = 0, current = 2;
  DWORD lastWait = 0;
  std::vector<int> asked;
};

struct FakeUI : IWaitFeedbackUI {
  std::atomic<int> shown{0}, warnings{0}, destroyed{0};
  // Counts the call and returns this object as the non-null feedback handle.
  void* ShowFeedback(const wchar_t*, int, bool) override { return ++shown, this; }
  bool UpdateFeedback(void*, DWORD) override { return false; }
  void DestroyFeedback(void*) override { ++destroyed; }
  void ShowTimeoutWarning(const wchar_t*) override { ++warnings; }
};

class CBkgActivityControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CApplicationClosingListener::NotifyApplicationClosing();  // a fresh controller per test
    controller = CBkgActivityController::GetInstance();
    ASSERT_NE(controller, nullptr);
  }
  // The listeners are locals of the test bodies and are already destroyed here, so the controller
  // drops its pointers to them before the closing notification.
  void TearDown() override {
    controller->RemoveAll();
    CApplicationClosingListener::NotifyApplicationClosing();
    CBkgActivityController::SetTimeoutsForTesting(0, 0, 0);
    SetWaitFeedbackUI(nullptr);
    SetGuiThreadId(0);
  }
  CBkgActivityController* controller = nullptr;
};

TEST_F(CBkgActivityControllerTest, NestedSuspensionsAndSetLevelInBetween) {
  FakeActivity a(3), b(1);
  controller->AddListener(&a);
  controller->AddListener(&b);
  EXPECT_TRUE(controller->Suspend(FALSE));
  EXPECT_EQ(a.current, 0);
  EXPECT_EQ(b.current, 0);
  EXPECT_EQ(a.lastWait, 5u);
  const size_t askedOnce = a.Asked().size();
  EXPECT_EQ(askedOnce, 3u);  // three 5 ms turns; b confirmed at its first

  EXPECT_TRUE(controller->Suspend(FALSE));  // level 0 is in force: nobody is asked
  EXPECT_EQ(a.Asked().size(), askedOnce);
  controller->SetLevel(1);  // stored, not applied while suspended
  EXPECT_EQ(controller->GetRequestedLevel(), 1);
  EXPECT_EQ(controller->GetAppliedLevel(), 0);
  EXPECT_EQ(a.Asked().size(), askedOnce);

  controller->Resume();  // first of two: nothing happens
  EXPECT_EQ(controller->GetAppliedLevel(), 0);
  EXPECT_EQ(controller->GetSuspendCount(), 1);
  controller->Resume();  // the last restores the requested level
  EXPECT_EQ(controller->GetAppliedLevel(), 1);
  EXPECT_EQ(a.current, 1);
  EXPECT_EQ(b.current, 1);
  EXPECT_TRUE(controller->IsReached());
}

// A listener that another one removes while a level is applied is not asked
// again (its owner may free it once the removal returned), and the level
// counts as reached without it.
TEST_F(CBkgActivityControllerTest, AListenerRemovedWhileALevelIsAppliedIsNotAskedAgain) {
  // Removes the victim during its own turn, in the middle of the controller's round. The exchange
  // clears the pointer, so the removal happens once although this listener is asked twice.
  struct Remover : FakeActivity {
    using FakeActivity::FakeActivity;
    CBkgActivityController* controller = nullptr;
    IBkgActivityControlListener* victim = nullptr;
    BOOL ApplyActivityLevel(int level, DWORD milliseconds) override {
      if (victim != nullptr) controller->RemoveListener(std::exchange(victim, nullptr));
      return FakeActivity::ApplyActivityLevel(level, milliseconds);
    }
  };
  // With the victim first, it is asked once, answers FALSE (it needs 3 calls) and is then removed,
  // so its count stays at 1. With the remover first, the victim is gone before its turn and the
  // count stays at 0.
  for (const bool victimFirst : {false, true}) {
    SCOPED_TRACE(victimFirst ? "the victim asked first, not confirming" : "the victim not asked yet");
    Remover remover(2);
    FakeActivity victim(victimFirst ? 3 : 1);
    if (victimFirst) controller->AddListener(&victim);
    controller->AddListener(&remover);
    if (!victimFirst) controller->AddListener(&victim);
    remover.controller = controller;
    remover.victim = &victim;
    EXPECT_TRUE(controller->Suspend(FALSE));
    EXPECT_EQ(remover.current, 0);
    EXPECT_EQ(victim.Asked().size(), victimFirst ? 1u : 0u);
    EXPECT_TRUE(controller->IsReached());
    // Both listeners end with this pass of the loop, so they are removed first. Resume then asks
    // nobody and brings the suspend count back to 0 for the next pass.
    controller->RemoveAll();
    controller->Resume();
  }
}

TEST_F(CBkgActivityControllerTest, SetLevelOfRequestedLevelDoesNothing) {
  FakeActivity a;
  controller->AddListener(&a);
  // 2 is the level a new controller already has as requested, so no listener is called.
  controller->SetLevel(2);
  EXPECT_TRUE(a.Asked().empty());
  controller->SetLevel(1);
  EXPECT_EQ(a.Asked(), (std::vector<int>{1}));
}

TEST_F(CBkgActivityControllerTest, NoActivitySucceedsAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(controller->Suspend(TRUE));
  // Stored during the suspension and applied by the Resume that follows, hence level 1 at the end.
  controller->SetLevel(1);
  controller->Resume();
  EXPECT_EQ(controller->GetAppliedLevel(), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(CBkgActivityControllerTest, ActivityThatNeverStopsMakesSuspendFail) {
  CBkgActivityController::SetTimeoutsForTesting(60, 80, 80);
  FakeActivity stuck(-1), fine(1);
  controller->AddListener(&stuck);
  controller->AddListener(&fine);
  EXPECT_FALSE(controller->Suspend(FALSE));
  EXPECT_EQ(controller->GetSuspendCount(), 1);  // counts until the matching Resume
  // The stuck listener was added first, yet the other one still gets its turns and reaches level
  // 0.
  EXPECT_EQ(fine.current, 0);
  EXPECT_FALSE(controller->IsReached());
  // The same level again asks the listeners again, since it was not reached.
  const size_t before = stuck.Asked().size();
  EXPECT_FALSE(controller->Suspend(FALSE));
  EXPECT_GT(stuck.Asked().size(), before);
  controller->Resume();
  controller->Resume();
  EXPECT_EQ(controller->GetSuspendCount(), 0);
}

TEST_F(CBkgActivityControllerTest, ResumeIsBoundedAndWarnsOnTheGuiThread) {
  // Feedback appears only after 1000 ms, so the stuck Resume has to last longer than that: hence
  // 1200. The lower bound of 1100 below leaves some tolerance for the timers.
  CBkgActivityController::SetTimeoutsForTesting(60, 80, 1200);
  FakeUI ui;
  SetWaitFeedbackUI(&ui);
  SetGuiThreadId(GetCurrentThreadId());
  FakeActivity fine(1);
  controller->AddListener(&fine);
  // Succeeds, because the stuck activity is not registered yet. Only the Resume below has to wait
  // for it.
  EXPECT_TRUE(controller->Suspend(TRUE));
  FakeActivity stuck(-1);
  controller->AddListener(&stuck);  // registered while suspended: can't resume
  const auto start = std::chrono::steady_clock::now();
  controller->Resume();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::seconds(20));
  EXPECT_GE(took, std::chrono::milliseconds(1100));
  // The activity that can resume does so, even though the level as a whole is not reached.
  EXPECT_EQ(fine.current, 2);
  EXPECT_GE(ui.shown.load(), 1);  // feedback after 1000 ms
  EXPECT_EQ(ui.warnings.load(), 1);
  EXPECT_EQ(ui.destroyed.load(), 1);
}

TEST_F(CBkgActivityControllerTest, ConcurrentSuspendResumeFromManyThreads) {
  FakeActivity a(2);
  controller->AddListener(&a);
  std::vector<std::thread> threads;
  // The guard's destructor resumes at the end of each pass, so every Suspend is matched and the
  // count must return to 0. Suspensions of different threads overlap at random, and whichever
  // thread resumes last restores level 2.
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        EXPECT_TRUE(controller->Suspend(FALSE));
        CBkgActivityController::ResumeOnExit resume;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(controller->GetSuspendCount(), 0);
  EXPECT_EQ(controller->GetAppliedLevel(), 2);
  EXPECT_EQ(a.current, 2);
}

TEST_F(CBkgActivityControllerTest, OneControllerReleasedAtClosing) {
  EXPECT_EQ(CBkgActivityController::GetInstance(), controller);
  CApplicationClosingListener::NotifyApplicationClosing();
  // PeekInstance does not create a controller, whereas GetInstance below makes a new one. The
  // fixture's pointer has to be replaced, since TearDown still uses it.
  EXPECT_EQ(CBkgActivityController::PeekInstance(), nullptr);
  controller = CBkgActivityController::GetInstance();
  EXPECT_EQ(controller->GetAppliedLevel(), 2);
}

// The thread pool as an activity: a suspension waits for the running call
// and holds the queued ones back until the last Resume.
TEST_F(CBkgActivityControllerTest, SuspensionPausesThePool) {
  // The test keeps its own reference, so the pool stays valid until the Release at the end.
  auto* pool = new AsyncWorking::CThreadPool(2);
  pool->AddRef();
  controller->AddListener(pool);
  struct Work {
    std::atomic<int> done{0};
    // Both events are manual-reset: once set they stay set, so it does not matter which side
    // arrives first.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~Work() {
      CloseHandle(release);
      CloseHandle(started);
    }
    void Hold(int, COvAPCInvokation*) {
      SetEvent(started);
      // The wait is bounded, so a failing test ends instead of hanging in the pool thread.
      WaitForSingleObject(release, 20000);
      ++done;
    }
    void Quick(int, COvAPCInvokation*) { ++done; }
  } work;
  AsyncWorking::CTask task(1, 1, 2, nullptr, true, 0);
  ASSERT_TRUE(pool->Invoke1(&work, &Work::Hold, 0, AsyncWorking::CInvokeOptions(&task)));
  // Hold must really be running before the suspension. A call still queued would be held back by
  // it, and done would stay 0.
  ASSERT_EQ(WaitForSingleObject(work.started, 20000), WAIT_OBJECT_0);
  // Suspend blocks this thread until Hold returns, so another thread has to set the event.
  std::thread releaser([&] {
    Sleep(50);
    SetEvent(work.release);
  });
  EXPECT_TRUE(controller->Suspend(FALSE));  // returns once the held call is done
  EXPECT_EQ(work.done.load(), 1);
  ASSERT_TRUE(pool->Invoke1(&work, &Work::Quick, 1, AsyncWorking::CInvokeOptions(&task)));
  // The pool has two threads and neither is busy now. The pause gives a call that wrongly got
  // through time to show up in done.
  Sleep(30);
  EXPECT_EQ(work.done.load(), 1);  // paused
  controller->Resume();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (work.done.load() < 2 && std::chrono::steady_clock::now() < deadline) Sleep(1);
  EXPECT_EQ(work.done.load(), 2);
  releaser.join();
  // The controller forgets the pool before it shuts down and the last reference of the test goes,
  // so no level is applied to a pool that has ended.
  controller->RemoveListener(pool);
  EXPECT_TRUE(pool->Shutdown(20000));
  pool->Release();
}

TEST(CStopListTest, TurnsWrapAndConfirmedListenersLeave) {
  FakeActivity quick(1), slow(3);
  // The listeners take turns: quick, slow, slow, slow. A listener that has confirmed leaves the
  // list, so quick is not asked again while slow needs its three calls.
  CStopList stop({&quick, &slow}, 0, 5000, static_cast<DWORD>(-1));
  stop.Run();
  EXPECT_TRUE(stop.IsDone());
  EXPECT_EQ(quick.Asked().size(), 1u);
  EXPECT_EQ(slow.Asked().size(), 3u);
}

TEST(CPortionedTodoTest, PercentageAndNoWarningWithoutFeedbackDelay) {
  // IsDone never becomes true, so only the time limit of 30 ms ends Run. At 5 ms a portion that is
  // about six portions, after which the percentage has reached at least 100.
  struct Never : CPortionedTodo {
    Never() : CPortionedTodo(30, static_cast<DWORD>(-1), 0) {}
    void DoPortion() override { Sleep(5); }
    bool IsDone() override { return false; }
  } never;
  FakeUI ui;
  SetWaitFeedbackUI(&ui);
  never.Run();
  EXPECT_EQ(ui.warnings.load(), 0);
  EXPECT_GE(never.GetPercentage(), 100u);
  SetWaitFeedbackUI(nullptr);
}

TEST(CPortionedTodoTest, FailedWaitEndsAtOnceNotDone) {
  // The handle is closed before use, so waiting on it fails. Run must take the failure as the end,
  // without reporting the object as done and without using up the 20,000 ms.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(event);
  CWaitDlgForWaitableObject wait(event, 20000, 5000, 50, L"title");
  const auto start = std::chrono::steady_clock::now();
  wait.Run();
  EXPECT_FALSE(wait.IsDone());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
