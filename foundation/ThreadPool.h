#pragma once
// The process-wide thread pool for short background work.
//
// Work arrives as calls of the call-posting framework; every call names a
// task (CTask) that fixes the call's level, how many of its calls may run at
// once (alone or with a counter shared by several tasks) and whether its
// calls run in arrival order or newest first. One ring of tasks per distinct
// set of options; the rings are served in options order by a small number of
// workers, created on demand. Idle workers wait on their own wake word (a
// futex, not an event of the platform layer, whose signalling is shared by
// every waiter of the process) and posting wakes at most one of them (the
// one that went idle last): a post is a queue push and, at most, one wake.
// While a worker searches for work, a post does not take the pool's lock
// at all: it pushes the call onto a lock-free inbox that every worker
// empties into the rings under the lock before it looks at them. Workers
// back from a call while the lock is taken ask its holder for their next
// calls, which it takes for all of them in one go: a burst of short calls
// does not pass the lock, and the rings with it, from worker to worker for
// every call.
//
// The pool is a background activity: level 0 pauses it (the workers stop at
// a gate between two calls), levels 1 and 2 resume it.
//
// Lock order: the background controller's level lock, its listener-list
// lock, then the pool's lock (m_lock). Calls run without the pool's lock.

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "foundation/BkgActivityController.h"
#include "foundation/OVThread.h"
#include "foundation/OvAPCManager.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Sync.h"

namespace AsyncWorking {

class CTask;
class CTaskRing;

struct CTaskOptions {
  CTaskOptions(int level = 0, int subLevel = 0, int extra = 0) : m_nLevel(level), m_nSubLevel(subLevel), m_nExtra(extra) {}
  int m_nLevel;
  int m_nSubLevel;
  int m_nExtra;
  // Level first, then sub-level, then extra: the order the rings are served in.
  bool operator<(const CTaskOptions& other) const {
    if (m_nLevel != other.m_nLevel) return m_nLevel < other.m_nLevel;
    if (m_nSubLevel != other.m_nSubLevel) return m_nSubLevel < other.m_nSubLevel;
    return m_nExtra < other.m_nExtra;
  }
};

// The worker's priority while it runs a call of a level.
int PriorityOfLevel(int level);

// The options part of every pool call: its task and the links of the
// task's queue (each link a counted reference).
class CInvokeOptions {
 public:
  CInvokeOptions(CTask* task = nullptr) : m_pTask(task), m_pPrev(nullptr), m_pNext(nullptr) {}
  CTask* m_pTask;
  COvAPCInvokation* m_pPrev;
  COvAPCInvokation* m_pNext;
};

using CPoolCall = COvAPCInvokationOpt<CInvokeOptions>;

// A group of calls. Plain tasks are static objects (AddRef and Release do
// nothing); counted tasks override the four hooks. All fields are read and
// changed only under the pool's lock.
class CTask : public CTaskOptions {
 public:
  CTask(int level, int subLevel, LONG maxRunning, LONG* sharedRunning, bool arrivalOrder, int extra);
  virtual ~CTask() = default;
  CTask(const CTask&) = delete;
  CTask& operator=(const CTask&) = delete;

  virtual void OnCallAdded(COvAPCInvokation*) {}
  virtual void OnCallRemoved(COvAPCInvokation*) {}
  virtual void AddRef() {}
  virtual void Release() {}

  const CTaskOptions& GetOptions() const { return *this; }
  LONG GetRunning() const { return *m_pRunning; }

 private:
  friend class CTaskRing;
  friend class CThreadPool;
  bool InRing() const { return m_pNext != nullptr; }
  // Queues a call; the caller's reference passes to the queue.
  void PushCall(CPoolCall* call);
  CPoolCall* PopFirst();
  // Unlinks a queued call; the queue's reference goes to the caller.
  void Unlink(CPoolCall* call);
  bool IsQueued(CPoolCall* call) const;

  CTask* m_pNext;
  CTask* m_pPrev;
  // InRing as posts may read it without the pool's lock (set and cleared
  // with the ring links, under the lock).
  std::atomic<bool> m_bInRingHint{false};
  CPoolCall* m_pFirstCall;
  CPoolCall* m_pLastCall;
  LONG m_nCalls;
  LONG m_nOwnRunning;
  LONG m_nMaxRunning;
  LONG* m_pRunning;
  BYTE m_bArrivalOrder;
};

// The progress manager's side of a task with progress (the application
// interface base brings the manager and installs it). A progress element
// is counted and shows a percentage; the feedback is how the user's cancel
// reaches the task.
class IProgressFeedback {
 public:
  virtual void OnCancel() = 0;

 protected:
  ~IProgressFeedback() = default;
};
class IProgressElement {
 public:
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;
  virtual void SetPercentage(float percentage) = 0;

 protected:
  ~IProgressElement() = default;
};
class IProgressManager {
 public:
  // CProgressManager::AddElement: creates and registers an element for the
  // feedback and stores a counted reference in `element` (nothing when it
  // names a registered element already).
  virtual void AddElement(IProgressElement*& element, IProgressFeedback* feedback) = 0;
  virtual void RemoveElement(IProgressElement* element) = 0;

 protected:
  ~IProgressManager() = default;
};
IProgressManager* SetProgressManager(IProgressManager* manager);

// A counted task whose calls feed a progress element: posted and done
// (taken by a worker) counts, done * 100 / posted. The user's cancel sets a
// flag that the work polls through IsCancelled. Without a progress manager
// there is no element; counting and cancelling work the same.
class CTaskWithProgress : public CTask, public IProgressFeedback {
 public:
  CTaskWithProgress(int level, int subLevel, LONG maxRunning, LONG* sharedRunning, bool arrivalOrder, int extra);
  ~CTaskWithProgress() override;

  void OnCallAdded(COvAPCInvokation* call) override;
  void OnCallRemoved(COvAPCInvokation* call) override;
  void AddRef() override { ++m_nRefCount; }
  void Release() override {
    if (--m_nRefCount == 0) delete this;
  }
  void OnCancel() override { m_bCancel = 1; }
  BOOL IsCancelled() const { return m_bCancel.load() != 0; }
  DWORD GetDone() const { return m_nDone; }
  DWORD GetPosted() const { return m_nPosted; }

 private:
  void Report();

  DWORD m_nDone;
  DWORD m_nPosted;
  std::atomic<LONG> m_bCancel;
  IProgressElement* m_pElement;
  std::atomic<LONG> m_nRefCount;
  IProgressManager* m_pManager;
};

// The tasks of one set of options, circular, taking turns call by call.
class CTaskRing : public CTaskOptions {
 public:
  explicit CTaskRing(const CTaskOptions& options) : CTaskOptions(options), m_pHead(nullptr), m_nTasks(0) {}
  ~CTaskRing();
  void Append(CTask* task);
  // The first call of the first task, from the head, whose running counter
  // is below its maximum; the worker receives the queue's reference.
  CPoolCall* TakeNext();
  void Unlink(CTask* task);
  bool IsEmpty() const { return m_pHead == nullptr; }
  CTask* GetHead() const { return m_pHead; }
  LONG GetCount() const { return m_nTasks; }

 private:
  CTask* m_pHead;
  LONG m_nTasks;
};

// What the pool keeps of each worker it made, for as long as the pool lives
// (a waker or a lock holder may touch it after the worker ended): its wake
// word and its hand-over of a next call. A worker that has finished a call
// and finds the pool's lock taken asks the holder for its next call here
// (`m_nAsk` kAsking, `m_pFinishedTask` the task of the call it ran); the
// holder counts that call off, takes the next one for it into `m_pServed`
// and sets kServed, all before it lets the lock go.
struct CWorkerSlot {
  enum : LONG { kNone = 0, kAsking = 1, kServed = 2 };
  alignas(64) std::atomic<LONG> m_nWake{0};
  std::atomic<LONG> m_nAsk{kNone};
  CTask* m_pFinishedTask = nullptr;  // not the call: its line stays with the worker
  CPoolCall* m_pServed = nullptr;
};

class CThreadPool : public COvAPCManager<CInvokeOptions>, public IBkgActivityControlListener {
 public:
  class CPooledThread;

  // maxRunning 0: the number of active processors (at least 1).
  explicit CThreadPool(LONG maxRunning = 0);
  ~CThreadPool() override;

  // The process's pool: made on first use, holding a reference of its own,
  // never destroyed.
  static CThreadPool* GetInstance();

  bool Wait(COvAPCInvokation* call, DWORD milliseconds) override;
  bool IsShuttingDown() override;
  bool Post(COvAPCInvokation* call) override;
  int Withdraw(void* userData) override;
  BOOL ApplyActivityLevel(int level, DWORD milliseconds) override;

  // Stops the workers at the gate between calls; TRUE when all stood there
  // within the time. With no worker yet it waits the full time (FALSE).
  BOOL Pause(DWORD milliseconds);
  void Resume();
  // Refuses new calls for good, lets the workers finish every queued call
  // and waits for all of them to end, at most `milliseconds`.
  BOOL Shutdown(DWORD milliseconds);
  // Shutdown under the waiting dialog: 30000 ms, feedback after 5000 ms.
  BOOL ShutdownWithDialog();

  // For tests, diagnostics and the benchmark.
  LONG GetThreadCount();
  LONG GetPending();
  LONG GetMaxRunning() const { return m_nMaxRunning; }
  LONG GetRunningAtLevel(int level);

 private:
  friend class CPooledThread;
  void WorkerLoop(CPooledThread* worker);
  CPooledThread* AddThread();  // under the lock; the new worker still needs ResumeThread
  // Under the lock: a queued call that a worker's search would take now.
  bool HasRunnableCall() const;
  // Under the lock: the calls running at lower levels (or at the ring's
  // own) fill the maximum, so neither this ring nor any after it may run one.
  bool LevelBarred(const CTaskRing& ring) const;
  // Under the lock: moves the calls of the inbox into their tasks, in the
  // order they were posted; true when that made the first ring.
  bool DrainInbox();
  // Under the lock: queues a call in its task (the caller's reference
  // passes to the queue).
  void Enqueue(CPoolCall* call, bool& firstRing);
  // Under the lock: the next call a worker may run now, counted as running
  // (the queue's reference passes to the worker); nullptr when none may run.
  CPoolCall* TakeCall();
  // Under the lock: a call of the task that has run no longer counts as running.
  void CountFinished(CTask* task);
  // Under the lock: takes the next calls of the workers asking for one.
  void ServeAsking();
  // A worker that ran `finished` takes the lock or, while another holds it,
  // asks the holder for its next call. With a call served (`served`) the
  // caller does not hold the lock; otherwise it does. True when `finished`
  // was counted off by a holder (served, with or without a call).
  bool AskForCall(CWorkerSlot& slot, CPoolCall* finished, CPoolCall*& served);
  static int LevelIndex(int level) { return level <= 0 ? 0 : (level >= 2 ? 2 : level); }

  HANDLE m_hGate;
  HANDLE m_hAllPaused;
  // A critical section that spins before it sleeps: the lock is held for a
  // few pointer moves, so a contended post or take rarely needs a futex wait.
  alignas(64) CRITICAL_SECTION m_lock;
  std::map<CTaskOptions, CTaskRing*> m_rings;
  std::atomic<BOOL> m_bShuttingDown;  // set under m_lock, read by posts without it
  LONG m_nMaxRunning;
  BOOL m_bPaused;
  std::atomic<LONG> m_nThreads;  // changed under m_lock, read by posts without it
  std::vector<HANDLE> m_threadHandles;
  LONG m_nWaitingAtGate;
  LONG m_nRunningPerLevel[3];
  LONG m_nPending;
  // Workers awake without a call, about to look at the rings; changed under
  // m_lock, read by posts without it. A post pushes its call and then reads
  // this count, a searcher lowers it and then looks at the inbox (both in
  // sequentially consistent order): either the post sees no searcher and
  // takes the lock to wake one, or the searcher sees the call.
  std::atomic<LONG> m_nSearching;
  std::deque<CPooledThread*> m_idle;
  // m_idle's size, changed with it under m_lock, read by posts without it.
  // A worker counts itself idle and then looks at the inbox, a post pushes
  // its call and then reads this count (sequentially consistent): either
  // the post sees the idle worker and takes the lock to wake it, or the
  // worker sees the call and looks again instead of sleeping.
  std::atomic<LONG> m_nIdle;
  std::vector<std::unique_ptr<CWorkerSlot>> m_slots;  // one per worker made
  // Posted calls not yet in their tasks, newest first, linked through
  // m_options.m_pNext; each holds a reference taken by Post.
  alignas(64) std::atomic<CPoolCall*> m_inbox;
  // Calls posted so far; watched by the spinning searcher. Apart from the
  // fields that posts change under the lock.
  alignas(64) std::atomic<ULONG> m_nPosts;
};

class CThreadPool::CPooledThread : public COVJorvoThread {
 public:
  CPooledThread(CThreadPool* pool, CWorkerSlot* slot);
  ~CPooledThread() override;
  UINT ThreadMain() override;

  // The worker's manual-reset wake signal: Wake sets it (and wakes the
  // worker when it sleeps), Reset clears it, WaitForWake returns once set.
  // The word is in the pool's slot, so a waker may signal after it released
  // the pool's lock, even when the worker ended.
  void Wake() {
    m_pSlot->m_nWake.store(1, std::memory_order_release);
    m_pSlot->m_nWake.notify_one();
  }
  void Reset() { m_pSlot->m_nWake.store(0, std::memory_order_relaxed); }
  void WaitForWake() { m_pSlot->m_nWake.wait(0, std::memory_order_acquire); }

  CWorkerSlot* m_pSlot;
  bool m_bSearching;  // counted in the pool's m_nSearching (under its lock)
  CThreadPool* m_pPool;
};

}  // namespace AsyncWorking

// Objects that run a piece of their own work on the pool. Start takes a
// reference for the posted call; RunTask runs DoWork on a worker and drops it.
typedef int TAsyncWorkTask;

class CAsyncWorking {
 public:
  CAsyncWorking() : m_nRefCount(0) {}
  virtual ~CAsyncWorking() = default;
  virtual void DoWork(TAsyncWorkTask) {}
  virtual ULONG AddRef() { return static_cast<ULONG>(++m_nRefCount); }
  virtual ULONG Release() {
    const LONG count = --m_nRefCount;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }

  // Posts RunTask with the default task (level 0, one at a time, arrival order).
  bool Start(TAsyncWorkTask kind, AsyncWorking::CThreadPool* pool = nullptr);
  void RunTask(TAsyncWorkTask kind, COvAPCInvokation* call);

  static AsyncWorking::CTask& DefaultTask();

 private:
  std::atomic<LONG> m_nRefCount;
};
