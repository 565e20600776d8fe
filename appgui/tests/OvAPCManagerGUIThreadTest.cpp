// The GUI thread's call manager on real threads: the test's own thread is
// the GUI thread and pumps its messages; workers post and wait.
#include "appgui/OvAPCManagerGUIThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "appgui/GUIThreadCallsAdapter.h"
#include "foundation/ThreadSynchronizer.h"
#include "media/FileInfoArray.h"
#include "media/InsertToPlaylist.h"
#include "platform/mfc/AfxWin.h"

namespace {

using Flags = COvAPCInvokation::EInvokationFlagsX;
// Calls with this flag may also run from a message loop that another call has opened; those posted
// with kNotNested wait until that call has returned.
constexpr Flags kNested = COvAPCInvokation::AllowNested;
constexpr Flags kNotNested = static_cast<Flags>(0);
// Holds a call back while the reference window is disabled or the mouse is captured. It lacks
// AllowNested as well.
constexpr Flags kDeferred = static_cast<Flags>(COvAPCInvokation::DeferWhileCaptured | COvAPCInvokation::DeferWhileDisabled);

// Runs the thread's messages until `done` answers true; false when the
// bound ends first.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  // The condition is tested before the deadline, so a condition that already holds returns true
  // without handling a message.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG m;
    if (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    } else {
      // Sleeps until a message arrives, for 5 ms at the longest. Conditions that another thread
      // fulfils without posting anything are therefore still noticed.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
  }
  return true;
}

// Empties the queue without waiting. After a withdrawal the tests use it to give a call that was
// wrongly left queued its chance to run and be recorded.
void PumpPending() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

template <class T>
bool Ready(std::future<T>& f, int milliseconds = 10000) {
  // With 0 milliseconds this is a mere poll. The tests use it that way inside PumpUntil, since
  // blocking the GUI thread on the future would stop the very calls the worker waits for.
  return f.wait_for(std::chrono::milliseconds(milliseconds)) == std::future_status::ready;
}

// The target of the posted calls: records what ran, on which thread.
struct Recorder {
  struct Run {
    int value;
    DWORD thread;
  };
  void Record(int value, COvAPCInvokation*) {
    // Locked so that a call run on a wrong thread is still recorded properly and shows up by its
    // thread id.
    std::lock_guard<std::mutex> lock(mutex);
    runs.push_back({value, GetCurrentThreadId()});
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex);
    return runs.size();
  }
  bool Has(int value) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const Run& r : runs)
      if (r.value == value) return true;
    return false;
  }
  // Returns a copy made under the lock, which can be compared while calls are still arriving.
  std::vector<int> Values() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<int> out;
    for (const Run& r : runs) out.push_back(r.value);
    return out;
  }
  std::mutex mutex;
  std::vector<Run> runs;
};

class GuiCallsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager = new COvAPCManagerGUIThread();
    // The test holds this reference until TearDown; the manager is reference counted and is not
    // deleted directly.
    manager->AddRef();
    ASSERT_TRUE(manager->CreateMessageWindow());
    // Makes the manager known globally; CThreadSynchronizer is given no manager and depends on
    // this setting.
    SetGuiCallManager(manager);
  }
  void TearDown() override {
    // Unregistered before the shut-down, so that the global setting does not name a manager that
    // is ending. Calls run by Shutdown can still reach the recorder, a member that outlives
    // TearDown.
    SetGuiCallManager(nullptr);
    manager->Shutdown();
    manager->Release();
  }
  COvAPCManagerGUIThread* manager = nullptr;
  Recorder recorder;
};

// A value holds the thread and the running number: 2003 is call 3 of thread 2. This works as long
// as kCalls stays at 1000 or below.
TEST_F(GuiCallsTest, CallsOfSeveralThreadsRunOnTheGuiThreadInPostingOrder) {
  constexpr int kThreads = 4, kCalls = 150;
  std::vector<std::thread> workers;
  std::atomic<int> refused{0};
  for (int t = 0; t < kThreads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i)
        if (!manager->PostCall1(&recorder, &Recorder::Record, t * 1000 + i, kNested)) ++refused;
    });
  ASSERT_TRUE(PumpUntil([&] { return recorder.Count() == kThreads * kCalls; }));
  // Joined after the pumping. From here on nobody records any more, so `runs` is read without the
  // lock.
  for (auto& w : workers) w.join();
  EXPECT_EQ(refused.load(), 0);
  std::vector<int> next(kThreads, 0);
  for (const auto& run : recorder.runs) {
    EXPECT_EQ(run.thread, GetCurrentThreadId());
    const int t = run.value / 1000;
    // Order is required within one thread; how the calls of different threads interleave is left
    // open.
    EXPECT_EQ(run.value % 1000, next[static_cast<size_t>(t)]) << "thread " << t << " out of order";
    ++next[static_cast<size_t>(t)];
  }
  EXPECT_EQ(manager->GetQueueLength(), 0);
}

TEST_F(GuiCallsTest, ACallPostedOnTheGuiThreadRunsAtTheNextDispatchNotInsideThePost) {
  ASSERT_TRUE(manager->PostCall1(&recorder, &Recorder::Record, 1, kNested));
  // A direct call from inside PostCall1 would already be counted here, before any message has been
  // dispatched.
  EXPECT_EQ(recorder.Count(), 0u);
  ASSERT_TRUE(PumpUntil([&] { return recorder.Count() == 1; }));
}

TEST_F(GuiCallsTest, CallsQueuedBeforeTheWindowExistsRunOnceItIsMade) {
  auto* late = new COvAPCManagerGUIThread();
  late->AddRef();
  // Without a window the post still succeeds and the call stays in the queue; creating the window
  // has to provide the wake-up for it.
  ASSERT_TRUE(late->PostCall1(&recorder, &Recorder::Record, 5, kNested)) << "queued without a window";
  ASSERT_TRUE(late->CreateMessageWindow());
  EXPECT_TRUE(PumpUntil([&] { return recorder.Count() == 1; })) << "no further post is needed to wake it";
  late->Shutdown();
  late->Release();
}

TEST_F(GuiCallsTest, AWaitEndsWhenTheCallHasRun) {
  // Queued when the wait starts: the waiter's event wakes it.
  auto queued = std::async(std::launch::async, [&] {
    // The returned call carries a reference for the caller, who has to release it after the wait.
    // A refused post returns null.
    COvAPCInvokation* call = manager->PostWaitableCall1(&recorder, &Recorder::Record, 1, kNested);
    if (call == nullptr) return false;
    const bool ran = manager->WaitForInvokation(call, INFINITE);
    call->Release();
    return ran;
  });
  ASSERT_TRUE(PumpUntil([&] { return Ready(queued, 0); }));
  EXPECT_TRUE(queued.get());

  // Taken by the GUI thread when the wait starts: the waiter polls; a
  // short time-out ends first, an infinite one when the call is done.
  std::atomic<bool> started{false}, release{false};
  struct Blocker {
    std::atomic<bool>* started;
    std::atomic<bool>* release;
    void Hold(int, COvAPCInvokation*) {
      *started = true;
      while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  } blocker{&started, &release};
  // Posted on the GUI thread, which enters Hold when it pumps below and stays there until
  // `release` is set.
  COvAPCInvokation* call = manager->PostWaitableCall1(&blocker, &Blocker::Hold, 0, kNested);
  ASSERT_NE(call, nullptr);
  auto taken = std::async(std::launch::async, [&] {
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Hold cannot return before the next line sets `release`, so these 20 ms are bound to run out
    // first.
    const bool early = manager->WaitForInvokation(call, 20);
    release = true;
    const bool late = manager->WaitForInvokation(call, INFINITE);
    return std::make_pair(early, late);
  });
  // The GUI thread sits inside Hold for part of this, where the bound of PumpUntil does not apply;
  // the worker frees it after its short wait.
  ASSERT_TRUE(PumpUntil([&] { return Ready(taken, 0); }));
  const auto result = taken.get();
  EXPECT_FALSE(result.first) << "the time-out ended before the call";
  EXPECT_TRUE(result.second);
  call->Release();
}

// Withdrawal has to wake the waiter as running the call would, but with false as the answer. The
// test's own reference keeps the call readable after it has left the queue.
TEST_F(GuiCallsTest, AWithdrawnCallNeverRunsAndWakesItsInfiniteWaiter) {
  COvAPCInvokation* call = manager->PostWaitableCall1(&recorder, &Recorder::Record, 9, kNested);
  ASSERT_NE(call, nullptr);
  auto waiter = std::async(std::launch::async, [&] { return manager->WaitForInvokation(call, INFINITE); });
  // Give the waiter the chance to attach its event (either way it must end).
  for (int i = 0; i < 2000 && call->GetWaitEvent() == nullptr; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Calls are withdrawn by their target object and the result is their number: 1 here, and 0 when
  // asked again below.
  EXPECT_EQ(manager->RemoveInvokations(&recorder), 1);
  if (!Ready(waiter)) {
    call->Cancel();  // frees the waiter so that the failure is reported, not hung
    FAIL() << "the infinite wait hangs";
  }
  EXPECT_FALSE(waiter.get());
  EXPECT_TRUE(call->IsCancelled());
  PumpPending();
  EXPECT_EQ(recorder.Count(), 0u);
  EXPECT_EQ(manager->RemoveInvokations(&recorder), 0);
  call->Release();
}

TEST_F(GuiCallsTest, WhileACallRunsAModalLoopOnlyNestableCallsRun) {
  std::vector<std::string> order;
  struct Outer {
    COvAPCManagerGUIThread* manager;
    Recorder* recorder;
    std::vector<std::string>* order;
    void Run(int, COvAPCInvokation*) {
      order->push_back("outer");
      // A modal loop: the nested dispatch runs the nestable call only.
      manager->PostCall1(recorder, &Recorder::Record, 3, kNested);
      // Bounded to 3 seconds, so that a nestable call that does not run ends in a failed
      // comparison and not in a hang.
      PumpUntil([&] { return recorder->Has(2) && recorder->Has(3); }, 3000);
      order->push_back(recorder->Has(1) ? "plain ran nested" : "plain waited");
    }
  } outer{manager, &recorder, &order};
  // The queue starts as outer, 1, 2. While outer runs, 3 is added and its loop runs 2 and 3 but
  // passes over 1, which follows once outer has returned: 2, 3, 1.
  ASSERT_TRUE(manager->PostCall1(&outer, &Outer::Run, 0, kNested));
  ASSERT_TRUE(manager->PostCall1(&recorder, &Recorder::Record, 1, kNotNested));
  ASSERT_TRUE(manager->PostCall1(&recorder, &Recorder::Record, 2, kNested));
  ASSERT_TRUE(PumpUntil([&] { return recorder.Count() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "plain waited"}));
  EXPECT_EQ(recorder.Values(), (std::vector<int>{2, 3, 1}));
}

TEST_F(GuiCallsTest, DeferredCallsWaitWhileTheMainWindowIsDisabledAndRunOnTheirOwnLater) {
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), L"main", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  EXPECT_EQ(manager->SetReferenceWindow(&main), nullptr);
  // A disabled main window is the state in which an open modal dialog leaves its owner.
  main.EnableWindow(FALSE);
  ASSERT_TRUE(manager->PostCall1(&recorder, &Recorder::Record, 1, kDeferred));
  ASSERT_TRUE(manager->PostCall1(&recorder, &Recorder::Record, 2, kNested));
  // Call 2 was posted later but runs first: a deferred call does not hold up the queue behind it.
  ASSERT_TRUE(PumpUntil([&] { return recorder.Has(2); }));
  // The condition is never true, so this simply pumps for 700 ms; the false result is expected and
  // ignored.
  PumpUntil([] { return false; }, 700);  // more than one retry period
  EXPECT_FALSE(recorder.Has(1)) << "ran while a modal dialog was open";
  main.EnableWindow(TRUE);
  // No further post: the retry timer finds it runnable.
  EXPECT_TRUE(PumpUntil([&] { return recorder.Has(1); }, 5000));
  EXPECT_EQ(recorder.Values(), (std::vector<int>{2, 1}));

  // The same under the mouse capture.
  main.SetCapture();
  ASSERT_TRUE(manager->PostCall1(&recorder, &Recorder::Record, 3, kDeferred));
  PumpUntil([] { return false; }, 100);
  EXPECT_FALSE(recorder.Has(3));
  ReleaseCapture();
  EXPECT_TRUE(PumpUntil([&] { return recorder.Has(3); }, 5000));
  // The manager must let go of the window before the local CWnd is destroyed.
  manager->SetReferenceWindow(nullptr);
  main.DestroyWindow();
}

TEST_F(GuiCallsTest, AFailedPostIsWithdrawnAndNeverRunsLater) {
  // A manager whose window's thread has ended: the wake-up cannot be posted.
  auto* orphan = new COvAPCManagerGUIThread();
  orphan->AddRef();
  // A window belongs to the thread that created it and is destroyed when that thread ends, which
  // leaves the manager without a window to post to.
  std::thread([&] { ASSERT_TRUE(orphan->CreateMessageWindow()); }).join();
  EXPECT_FALSE(orphan->PostCall1(&recorder, &Recorder::Record, 1, kNested));
  // The waitable form reports the same failure as null, so there is no reference to release.
  EXPECT_EQ(orphan->PostWaitableCall1(&recorder, &Recorder::Record, 2, kNested), nullptr);
  // A failed post takes its call out of the queue again; otherwise the shut-down below would run
  // it although the caller was told it failed.
  EXPECT_EQ(orphan->GetQueueLength(), 0);
  orphan->Shutdown();  // runs whatever is still queued and may run
  EXPECT_EQ(recorder.Count(), 0u) << "a call reported failed ran later";
  EXPECT_FALSE(orphan->PostCall1(&recorder, &Recorder::Record, 3, kNested)) << "posts after shut-down fail";
  orphan->Release();
}

TEST_F(GuiCallsTest, ShutdownRunsTheRunnableCallsHereAndWithdrawsTheRest) {
  auto* other = new COvAPCManagerGUIThread();
  other->AddRef();
  ASSERT_TRUE(other->CreateMessageWindow());
  CWnd main;
  ASSERT_TRUE(main.CreateEx(0, AfxRegisterWndClass(0), L"main", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  other->SetReferenceWindow(&main);
  main.EnableWindow(FALSE);
  ASSERT_TRUE(other->PostCall1(&recorder, &Recorder::Record, 1, kNested));
  // Call 1 may run at shut-down, while this one is held back by the disabled window and can only
  // be withdrawn.
  COvAPCInvokation* stuck = other->PostWaitableCall1(&recorder, &Recorder::Record, 2, kDeferred);
  ASSERT_NE(stuck, nullptr);
  auto waiter = std::async(std::launch::async, [&] { return other->WaitForInvokation(stuck, INFINITE); });
  // Runs call 1 on the calling thread, without pumping, and cancels call 2, so its infinite waiter
  // ends with false.
  other->Shutdown();
  EXPECT_EQ(recorder.Values(), std::vector<int>{1});
  EXPECT_EQ(recorder.runs[0].thread, GetCurrentThreadId());
  ASSERT_TRUE(Ready(waiter)) << "a call that can no longer run keeps its waiter";
  EXPECT_FALSE(waiter.get());
  EXPECT_FALSE(other->PostCall1(&recorder, &Recorder::Record, 3, kNested));
  stuck->Release();
  other->SetReferenceWindow(nullptr);
  other->Release();
  main.DestroyWindow();
}

// A synchronizer that records its GUI-side operations.
class Synced : public CThreadSynchronizer {
 public:
  explicit Synced(Recorder* r) : recorder(r) {}
  Recorder* recorder;
  // Atomic because the worker and the GUI thread are both involved in a synchronization.
  std::atomic<bool> synchronized{false};

 protected:
  // The argument is recorded as the value, so the tests can tell which Synchronize call arrived.
  void OnSynchronize(DWORD argument) override { recorder->Record(static_cast<int>(argument), nullptr); }
  void OnSynchronized(bool done) override {
    EXPECT_TRUE(recorder->Count() > 0) << "after OnSynchronize";
    synchronized = done;
  }
};

TEST_F(GuiCallsTest, SynchronizeTellsWhereTheOperationRan) {
  Synced synced(&recorder);
  // On the GUI thread: at once.
  EXPECT_EQ(synced.Synchronize(1, INFINITE), CThreadSynchronizer::SyncRanHere);
  EXPECT_EQ(recorder.Count(), 1u);
  // A worker waits while the GUI thread pumps.
  for (int mode : {0, 1}) {
    // Cleared for each mode, or the result of the first would let the second pass.
    synced.synchronized = false;
    // The modes use the values 2 and 3 and must both give the same answer.
    auto worker = std::async(std::launch::async, [&] { return synced.Synchronize(2 + mode, INFINITE, mode); });
    ASSERT_TRUE(PumpUntil([&] { return Ready(worker, 0); }));
    EXPECT_EQ(worker.get(), CThreadSynchronizer::SyncRanInGUIThread);
    EXPECT_TRUE(synced.synchronized.load());
    EXPECT_EQ(recorder.runs.back().value, 2 + mode);
    EXPECT_EQ(recorder.runs.back().thread, GetCurrentThreadId());
  }
  // Nobody pumps: the time-out ends it as failed.
  auto late = std::async(std::launch::async, [&] { return synced.Synchronize(9, 30); });
  // Ready blocks this thread without pumping, so call 9 cannot be taken within its 30 ms.
  ASSERT_TRUE(Ready(late));
  EXPECT_EQ(late.get(), CThreadSynchronizer::SyncFailed);
  // Without a manager nothing is posted.
  SetGuiCallManager(nullptr);
  auto none = std::async(std::launch::async, [&] { return synced.Synchronize(10, INFINITE); });
  ASSERT_TRUE(Ready(none));
  // With no manager registered even an infinite wait fails at once.
  EXPECT_EQ(none.get(), CThreadSynchronizer::SyncFailed);
  // Unregistering did not empty the manager's queue: call 9 is still in it and has to be withdrawn
  // before `synced` goes out of scope.
  SetGuiCallManager(manager);
  EXPECT_EQ(manager->RemoveInvokations(&synced), 1) << "the timed-out call was still queued";
  PumpPending();
  EXPECT_FALSE(recorder.Has(9));
  EXPECT_FALSE(recorder.Has(10));
}

TEST_F(GuiCallsTest, AWithdrawnSynchronizeEndsAnInfiniteWaitAsFailed) {
  Synced synced(&recorder);
  auto worker = std::async(std::launch::async, [&] { return synced.Synchronize(4, INFINITE); });
  // Waits up to about 5 seconds for the worker's call to be queued. Withdrawing earlier would find
  // nothing, and the call posted afterwards would have nobody to run it.
  for (int i = 0; i < 5000 && manager->GetQueueLength() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(manager->RemoveInvokations(&synced), 1);
  ASSERT_TRUE(Ready(worker)) << "the infinite wait hangs";
  EXPECT_EQ(worker.get(), CThreadSynchronizer::SyncFailed);
  PumpPending();
  EXPECT_EQ(recorder.Count(), 0u);
}

TEST_F(GuiCallsTest, NoCallReachesADestroyedSynchronizer) {
  std::thread([&] {
    Synced synced(&recorder);
    // The second argument alternates 0, 1, 0, which covers both modes. True means that the call
    // was queued, not that it has run.
    for (DWORD i = 0; i < 3; ++i) EXPECT_TRUE(synced.InvokeInGUIThread(i, static_cast<int>(i % 2)));
  }).join();  // destroyed on the worker before the GUI thread pumped
  // Checked before any pumping: the destruction itself took the three calls out of the queue, so
  // none is left with a dangling target.
  EXPECT_EQ(manager->GetQueueLength(), 0);
  PumpPending();
  EXPECT_EQ(recorder.Count(), 0u);
}

// A manager left to its queued calls (each waitable call holds it): the
// dispatch that runs the last of them ends the manager, and neither the
// walk nor its window touches it afterwards.
TEST(GuiCallsLifetime, AManagerHeldOnlyByItsQueuedCallsEndsAfterTheirDispatch) {
  Recorder recorder;
  auto* manager = new COvAPCManagerGUIThread();
  manager->AddRef();
  ASSERT_TRUE(manager->CreateMessageWindow());
  // Fetched now because `manager` must not be used once the calls have run.
  const HWND window = manager->GetMessageWindowHandle();
  for (int value : {1, 2, 3}) {
    COvAPCInvokation* call = manager->PostWaitableCall1(&recorder, &Recorder::Record, value, kNested);
    ASSERT_NE(call, nullptr);
    // Gives up the test's reference to the call; the queue still holds its own.
    call->Release();
  }
  // No Shutdown comes first, so the end of the manager rests on the references of its calls alone.
  manager->Release();  // the queued calls hold it now
  ASSERT_TRUE(PumpUntil([&] { return recorder.Count() == 3; }, 5000));
  PumpPending();
  EXPECT_EQ(recorder.Values(), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(IsWindow(window)) << "the manager's window outlived it";
}

TEST(GuiCallsInstance, OneManagerForAllThreads) {
  std::vector<std::future<COvAPCManagerGUIThread*>> made;
  // Four threads ask at about the same time, so that a race in the first creation could show up as
  // differing pointers.
  for (int i = 0; i < 4; ++i) made.push_back(std::async(std::launch::async, [] { return COvAPCManagerGUIThread::Instance(); }));
  COvAPCManagerGUIThread* first = made[0].get();
  ASSERT_NE(first, nullptr);
  for (size_t i = 1; i < made.size(); ++i) EXPECT_EQ(made[i].get(), first);
  EXPECT_EQ(COvAPCManagerGUIThread::Instance(), first);
  // Drops the shared instance so that it does not stay behind for other tests.
  COvAPCManagerGUIThread::ReleaseInstance();
}

// The media model's calls reach the GUI thread through the manager.
class Playlist : public ISetupPlaylist {
 public:
  // Only counts and deletes nothing, as the playlist lives on the stack. A count back at 0 shows
  // that every reference was returned.
  void AddRef() override { ++refs; }
  void Release() override { --refs; }
  int GetEntryCount() override { return 0; }
  CFileInfo* GetEntryFileInfo(int) override { return nullptr; }
  OvOSAL::OvPath GetPath() override { return OvOSAL::OvPath(); }
  OvOSAL::OvString GetName() override { return OvOSAL::OvString(); }
  const CFileInfo* GetFileInfo() override { return &own; }
  bool AppendFiles(CFileInfoArray& files, DWORD) override { return Record(files); }
  bool InsertFiles(int, CFileInfoArray& files, DWORD) override { return Record(files); }
  bool Save(int) override {
    ++saves;
    return true;
  }
  // Appending and inserting both end here, so the test need not care which of them the step uses.
  bool Record(CFileInfoArray& files) {
    for (int i = 0; i < files.GetCount(); ++i) {
      paths.push_back(static_cast<const wchar_t*>(files.GetAt(i)->GetPath().ToString()));
      threads.push_back(GetCurrentThreadId());
    }
    return true;
  }
  // Atomic because references may be taken on the worker and returned on the GUI thread.
  std::atomic<int> refs{0};
  std::atomic<int> saves{0};
  CFileInfo own;
  std::vector<std::wstring> paths;
  std::vector<DWORD> threads;
};

TEST_F(GuiCallsTest, MediaCallsReachTheGuiThreadThroughTheManager) {
  CGUIThreadCallsAdapter calls(manager);
  SetGuiThreadCalls(&calls);
  EXPECT_TRUE(calls.IsGuiThread());
  Playlist playlist;
  CFileInfo produced;
  produced.SetPathText(L"C:\\Music\\produced.mp3");
  auto* step = new CInsertToPlaylist(&playlist, 0, FALSE);
  step->AddRef();
  // The worker produces the file entry while this thread is blocked in join, so the playlist
  // changes can happen only in the later pumping.
  std::thread worker([&] {
    EXPECT_FALSE(calls.IsGuiThread());
    step->Process(L"C:\\Music\\produced.mp3", &produced);
  });
  worker.join();
  step->Release();  // the save is posted too
  // The save is requested last, after the worker has finished, so waiting for it covers the
  // insertion as well.
  ASSERT_TRUE(PumpUntil([&] { return playlist.saves.load() == 1; }));
  ASSERT_EQ(playlist.paths.size(), 1u);
  EXPECT_EQ(playlist.paths[0], L"C:\\Music\\produced.mp3");
  EXPECT_EQ(playlist.threads[0], GetCurrentThreadId());
  EXPECT_EQ(playlist.refs.load(), 0);

  // A Send that times out before the GUI thread took it never runs later.
  std::atomic<bool> sentRan{false};
  // This thread does not pump while it waits for the sender, so the 30 ms pass without the call
  // being taken.
  auto sender = std::async(std::launch::async, [&] { return calls.Send([&] { sentRan = true; }, 30); });
  ASSERT_TRUE(Ready(sender));
  EXPECT_FALSE(sender.get());
  PumpPending();
  EXPECT_FALSE(sentRan.load());
  // And one the GUI thread runs in time reports it.
  auto sent = std::async(std::launch::async, [&] { return calls.Send([&] { sentRan = true; }, INFINITE); });
  ASSERT_TRUE(PumpUntil([&] { return Ready(sent, 0); }));
  EXPECT_TRUE(sent.get());
  EXPECT_TRUE(sentRan.load());
  // The adapter is a local object and has to be unregistered before it goes.
  SetGuiThreadCalls(nullptr);
}

}  // namespace
