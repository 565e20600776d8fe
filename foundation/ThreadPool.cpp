#include "foundation/ThreadPool.h"

#include <bit>

#include "foundation/PortionedTodo.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/system/SystemInfo.h"
#include "platform/win32/system/Time.h"

namespace AsyncWorking {

int PriorityOfLevel(int level) {
  switch (level) {
    case 1:
      return THREAD_PRIORITY_LOWEST;
    case 2:
      return THREAD_PRIORITY_BELOW_NORMAL;
    default:
      return THREAD_PRIORITY_IDLE;
  }
}

// --- tasks and rings ---------------------------------------------------------

CTask::CTask(int level, int subLevel, LONG maxRunning, LONG* sharedRunning, bool arrivalOrder, int extra)
    : CTaskOptions(level, subLevel, extra),
      m_pNext(nullptr),
      m_pPrev(nullptr),
      m_pFirstCall(nullptr),
      m_pLastCall(nullptr),
      m_nCalls(0),
      m_nOwnRunning(0),
      m_nMaxRunning(maxRunning),
      m_pRunning(sharedRunning != nullptr ? sharedRunning : &m_nOwnRunning),
      m_bArrivalOrder(arrivalOrder ? 1 : 0) {}

void CTask::PushCall(CPoolCall* call) {
  CInvokeOptions& o = call->m_options;
  if (m_pFirstCall == nullptr) {
    o.m_pPrev = o.m_pNext = nullptr;
    m_pFirstCall = m_pLastCall = call;
  } else if (m_bArrivalOrder) {
    o.m_pPrev = m_pLastCall;
    o.m_pNext = nullptr;
    m_pLastCall->m_options.m_pNext = call;
    m_pLastCall = call;
  } else {
    o.m_pNext = m_pFirstCall;
    o.m_pPrev = nullptr;
    m_pFirstCall->m_options.m_pPrev = call;
    m_pFirstCall = call;
  }
  ++m_nCalls;
  OnCallAdded(call);
}

void CTask::Unlink(CPoolCall* call) {
  CInvokeOptions& o = call->m_options;
  auto* prev = static_cast<CPoolCall*>(o.m_pPrev);
  auto* next = static_cast<CPoolCall*>(o.m_pNext);
  if (prev != nullptr) prev->m_options.m_pNext = next; else m_pFirstCall = next;
  if (next != nullptr) next->m_options.m_pPrev = prev; else m_pLastCall = prev;
  o.m_pPrev = o.m_pNext = nullptr;
  --m_nCalls;
  OnCallRemoved(call);
}

CPoolCall* CTask::PopFirst() {
  CPoolCall* call = m_pFirstCall;
  if (call != nullptr) Unlink(call);
  return call;
}

bool CTask::IsQueued(CPoolCall* call) const {
  return call->m_options.m_pPrev != nullptr || call->m_options.m_pNext != nullptr || m_pFirstCall == call;
}

CTaskRing::~CTaskRing() {
  while (m_pHead != nullptr) {
    CTask* task = m_pHead;
    Unlink(task);
    task->Release();
  }
}

void CTaskRing::Append(CTask* task) {
  task->AddRef();
  task->m_bInRingHint.store(true, std::memory_order_relaxed);
  if (m_pHead == nullptr) {
    task->m_pNext = task->m_pPrev = task;
    m_pHead = task;
  } else {
    CTask* tail = m_pHead->m_pPrev;
    task->m_pPrev = tail;
    task->m_pNext = m_pHead;
    tail->m_pNext = task;
    m_pHead->m_pPrev = task;
  }
  ++m_nTasks;
}

void CTaskRing::Unlink(CTask* task) {
  if (task->m_pNext == task) {
    m_pHead = nullptr;
  } else {
    task->m_pPrev->m_pNext = task->m_pNext;
    task->m_pNext->m_pPrev = task->m_pPrev;
    if (m_pHead == task) m_pHead = task->m_pNext;
  }
  task->m_pNext = task->m_pPrev = nullptr;
  task->m_bInRingHint.store(false, std::memory_order_relaxed);
  --m_nTasks;
}

CPoolCall* CTaskRing::TakeNext() {
  if (m_pHead == nullptr) return nullptr;
  CTask* task = m_pHead;
  do {
    if (*task->m_pRunning < task->m_nMaxRunning && task->m_pFirstCall != nullptr) {
      CPoolCall* call = task->PopFirst();  // the queue's reference passes to the worker
      if (task->m_pFirstCall == nullptr) {
        Unlink(task);
        task->Release();
      } else {
        m_pHead = task->m_pNext;  // the tasks of one ring take turns
      }
      return call;
    }
    task = task->m_pNext;
  } while (task != m_pHead);
  return nullptr;
}

// --- tasks with progress ------------------------------------------------------------

namespace {
std::atomic<IProgressManager*> g_progressManager{nullptr};
}

IProgressManager* SetProgressManager(IProgressManager* manager) { return g_progressManager.exchange(manager); }

CTaskWithProgress::CTaskWithProgress(int level, int subLevel, LONG maxRunning, LONG* sharedRunning,
                                     bool arrivalOrder, int extra)
    : CTask(level, subLevel, maxRunning, sharedRunning, arrivalOrder, extra),
      m_nDone(0),
      m_nPosted(0),
      m_bCancel(0),
      m_pElement(nullptr),
      m_nRefCount(0),
      m_pManager(g_progressManager.load()) {
  if (m_pManager != nullptr) m_pManager->AddElement(m_pElement, this);
}

CTaskWithProgress::~CTaskWithProgress() {
  if (m_pElement != nullptr) {
    if (m_pManager != nullptr) m_pManager->RemoveElement(m_pElement);
    m_pElement->Release();
  }
}

// Both run under the pool's lock, which guards the two counts.
void CTaskWithProgress::OnCallAdded(COvAPCInvokation*) {
  ++m_nPosted;
  Report();
}

void CTaskWithProgress::OnCallRemoved(COvAPCInvokation*) {
  ++m_nDone;
  Report();
}

void CTaskWithProgress::Report() {
  const float percentage = m_nPosted == 0 ? 0.0f : static_cast<float>(m_nDone * 100u / m_nPosted);
  if (m_pElement != nullptr) m_pElement->SetPercentage(percentage);
}

// --- pool ------------------------------------------------------------------------

namespace {
std::atomic<CThreadPool*> g_pool{nullptr};

// Holds the pool's lock for a scope, with an early Unlock and a re-Lock.
class CPoolLock {
 public:
  explicit CPoolLock(CRITICAL_SECTION& section) : m_section(section), m_bLocked(true) { EnterCriticalSection(&m_section); }
  // Takes over a lock the caller holds already.
  struct CHeld {};
  CPoolLock(CRITICAL_SECTION& section, CHeld) : m_section(section), m_bLocked(true) {}
  ~CPoolLock() { Unlock(); }
  CPoolLock(const CPoolLock&) = delete;
  CPoolLock& operator=(const CPoolLock&) = delete;
  void Lock() {
    if (m_bLocked) return;
    EnterCriticalSection(&m_section);
    m_bLocked = true;
  }
  void Unlock() {
    if (!m_bLocked) return;
    m_bLocked = false;
    LeaveCriticalSection(&m_section);
  }

 private:
  CRITICAL_SECTION& m_section;
  bool m_bLocked;
};

// Spins of the pool's lock before a contended Enter sleeps.
constexpr DWORD kLockSpinCount = 256;

// A worker's priority between calls: it starts at it, and a call of a level
// with another priority sets that for the call and this one again after it.
constexpr int kRestingPriority = THREAD_PRIORITY_BELOW_NORMAL;

// Pause instructions a worker that ran out of calls watches for a new post
// before it goes idle (some microseconds).
constexpr int kSpinBeforeIdle = 1000;

// Pause instructions a worker waits to be served its next call before it
// queues for the pool's lock itself (a holder serves within a fraction of
// that), and how often it tries the lock meanwhile: a holder that serves
// nobody (a post, a worker going idle) leaves it free for the askers. Every
// look at the lock draws its line to the asker, so that with many askers
// the holder's release waits for all their copies to go; a look every 128
// pauses (a few microseconds) keeps that rare and still finds a lock left
// free soon.
constexpr int kAskSpins = 4000;
constexpr int kAskTryEvery = 128;

LONG ActiveProcessors() {
  SYSTEM_INFO info{};
  GetSystemInfo(&info);
  if (info.dwNumberOfProcessors > 1 && info.dwActiveProcessorMask != 0) {
    return std::popcount(static_cast<uint32_t>(info.dwActiveProcessorMask & 0xFFFFFFFFu));
  }
  return 1;
}
}  // namespace

CThreadPool::CThreadPool(LONG maxRunning)
    : m_hGate(CreateEventW(nullptr, TRUE, TRUE, nullptr)),
      m_hAllPaused(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_bShuttingDown(FALSE),
      m_nMaxRunning(maxRunning > 0 ? maxRunning : ActiveProcessors()),
      m_bPaused(FALSE),
      m_nThreads(0),
      m_nWaitingAtGate(0),
      m_nRunningPerLevel{0, 0, 0},
      m_nPending(0),
      m_nSearching(0),
      m_nIdle(0),
      m_inbox(nullptr),
      m_nPosts(0) {
  InitializeCriticalSectionAndSpinCount(&m_lock, kLockSpinCount);
  if (m_nMaxRunning < 1) m_nMaxRunning = 1;
}

// Reached only when the last reference goes; every worker holds one, so no
// worker runs any more.
CThreadPool::~CThreadPool() {
  DrainInbox();
  // Calls still queued (no worker could ever be made) go with the pool.
  for (auto& entry : m_rings) {
    CTaskRing* ring = entry.second;
    while (CTask* task = ring->GetHead()) {
      while (CPoolCall* call = task->PopFirst()) call->Release();
      ring->Unlink(task);
      task->Release();
    }
    delete ring;
  }
  for (HANDLE handle : m_threadHandles) CloseHandle(handle);
  CloseHandle(m_hGate);
  CloseHandle(m_hAllPaused);
  DeleteCriticalSection(&m_lock);
}

CThreadPool* CThreadPool::GetInstance() {
  CThreadPool* current = g_pool.load();
  if (current != nullptr) return current;
  auto* made = new CThreadPool();
  made->AddRef();
  CThreadPool* expected = nullptr;
  if (!g_pool.compare_exchange_strong(expected, made)) {
    made->Release();
    return expected;
  }
  return made;
}

bool CThreadPool::IsShuttingDown() {
  CPoolLock lock(m_lock);
  return m_bShuttingDown != FALSE;
}

void CThreadPool::Enqueue(CPoolCall* call, bool& firstRing) {
  CTask* task = call->m_options.m_pTask;
  if (!task->InRing()) {
    auto it = m_rings.find(task->GetOptions());
    if (it == m_rings.end()) {
      it = m_rings.emplace(task->GetOptions(), new CTaskRing(task->GetOptions())).first;
      if (it == m_rings.begin()) firstRing = true;
    }
    it->second->Append(task);
  }
  task->PushCall(call);
  ++m_nPending;
}

bool CThreadPool::DrainInbox() {
  // Looked at first: the exchange writes the inbox's line, which the poster
  // keeps writing.
  if (m_inbox.load(std::memory_order_relaxed) == nullptr) return false;
  CPoolCall* newest = m_inbox.exchange(nullptr);
  if (newest == nullptr) return false;
  CPoolCall* oldest = nullptr;
  while (newest != nullptr) {
    auto* next = static_cast<CPoolCall*>(newest->m_options.m_pNext);
    newest->m_options.m_pNext = oldest;
    oldest = newest;
    newest = next;
  }
  bool firstRing = false;
  while (oldest != nullptr) {
    auto* next = static_cast<CPoolCall*>(oldest->m_options.m_pNext);
    oldest->m_options.m_pNext = nullptr;
    Enqueue(oldest, firstRing);  // the inbox's reference passes to the task's queue
    oldest = next;
  }
  return firstRing;
}

bool CThreadPool::Post(COvAPCInvokation* call) {
  if (call == nullptr) return false;
  CPoolCall* poolCall = OptionsOf(call);
  if (m_bShuttingDown || poolCall == nullptr || poolCall->m_options.m_pTask == nullptr) {
    // Take and drop a reference: frees a call that nobody else holds.
    call->AddRef();
    call->Release();
    return false;
  }
  call->AddRef();  // the inbox's
  poolCall->m_options.m_pPrev = nullptr;
  CPoolCall* head = m_inbox.load(std::memory_order_relaxed);
  do {
    poolCall->m_options.m_pNext = head;
  } while (!m_inbox.compare_exchange_weak(head, poolCall));
  m_nPosts.fetch_add(1, std::memory_order_relaxed);
  // A searching worker empties the inbox before it sleeps (see m_nSearching).
  if (m_nSearching.load() > 0 && !m_bShuttingDown.load()) return true;
  // Every worker there may be is awake (none idle, no more to make) and the
  // call's task has calls queued (so its ring is not a new first one): no
  // wake is due, and each worker empties the inbox when it comes back for
  // its next call. A post then takes no lock at all.
  if (m_nIdle.load() == 0 && m_nThreads.load(std::memory_order_relaxed) >= m_nMaxRunning &&
      poolCall->m_options.m_pTask->m_bInRingHint.load(std::memory_order_relaxed) && !m_bShuttingDown.load())
    return true;
  CPoolLock lock(m_lock);
  const bool firstRing = DrainInbox();
  CTask* task = poolCall->m_options.m_pTask;
  if (m_bShuttingDown) {
    // Shutdown began while the call was pushed: refused, unless a worker
    // took it already (it runs then, as every call queued before).
    if (!task->IsQueued(poolCall)) return true;
    task->Unlink(poolCall);
    --m_nPending;
    if (task->m_pFirstCall == nullptr) {
      auto it = m_rings.find(task->GetOptions());
      if (it != m_rings.end()) it->second->Unlink(task);
      task->Release();
    }
    lock.Unlock();
    poolCall->Release();
    return false;
  }
  const LONG busy = m_nThreads - static_cast<LONG>(m_idle.size());
  const bool wake = (busy < m_nMaxRunning && *task->m_pRunning < task->m_nMaxRunning) || firstRing;
  // A worker that is awake without a call yet looks at every ring before it
  // sleeps: it takes this call (and wakes the next worker if more wait).
  if (!wake || m_nSearching.load() > 0) return true;
  CPooledThread* fresh = nullptr;
  if (m_idle.empty()) fresh = AddThread();
  if (m_idle.empty()) return true;  // no worker could be made: the call waits for the next free one
  CPooledThread* worker = m_idle.back();
  m_idle.pop_back();
  --m_nIdle;
  worker->m_bSearching = true;
  ++m_nSearching;
  lock.Unlock();
  worker->Wake();
  if (fresh != nullptr) fresh->ResumeThread();
  return true;
}

CThreadPool::CPooledThread* CThreadPool::AddThread() {
  if (m_bShuttingDown) return nullptr;
  m_slots.push_back(std::make_unique<CWorkerSlot>());
  auto* worker = new CPooledThread(this, m_slots.back().get());
  if (!worker->Start(nullptr, kRestingPriority, 0, CREATE_SUSPENDED)) {
    worker->m_bAutoDelete = TRUE;
    worker->Delete();
    m_slots.pop_back();  // the worker never ran: its slot goes with it
    return nullptr;
  }
  // The worker deletes itself (and closes its handle) when it ends, so the
  // pool keeps a handle of its own for the shutdown wait.
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), worker->m_hThread, GetCurrentProcess(), &own, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    own = nullptr;
  }
  ++m_nThreads;
  if (own != nullptr) m_threadHandles.push_back(own);
  worker->m_bAutoDelete = TRUE;
  m_idle.push_back(worker);
  ++m_nIdle;
  return worker;
}

bool CThreadPool::LevelBarred(const CTaskRing& ring) const {
  const int L = ring.m_nLevel;
  LONG below = 0;
  for (int i = 0; i < LevelIndex(L); ++i) below += m_nRunningPerLevel[i];
  if (L > 0 && below >= m_nMaxRunning) return true;
  // A ring whose sub-level is below its level has no bound of its own level.
  return ring.m_nSubLevel >= L && m_nRunningPerLevel[LevelIndex(L)] >= m_nMaxRunning;
}

bool CThreadPool::HasRunnableCall() const {
  // The rings in the order and with the level bars of TakeCall.
  for (const auto& entry : m_rings) {
    const CTaskRing* ring = entry.second;
    if (ring->IsEmpty()) continue;
    if (LevelBarred(*ring)) return false;
    const CTask* head = ring->GetHead();
    const CTask* task = head;
    do {
      if (*task->m_pRunning < task->m_nMaxRunning && task->m_pFirstCall != nullptr) return true;
      task = task->m_pNext;
    } while (task != head);
  }
  return false;
}

CPoolCall* CThreadPool::TakeCall() {
  for (auto it = m_rings.begin(); it != m_rings.end();) {
    CTaskRing* ring = it->second;
    if (ring->IsEmpty()) {
      delete ring;
      it = m_rings.erase(it);
      continue;
    }
    if (LevelBarred(*ring)) return nullptr;
    CPoolCall* call = ring->TakeNext();
    if (call == nullptr) {
      ++it;
      continue;
    }
    ++*call->m_options.m_pTask->m_pRunning;
    ++m_nRunningPerLevel[LevelIndex(ring->m_nLevel)];
    --m_nPending;
    return call;
  }
  return nullptr;
}

void CThreadPool::CountFinished(CTask* task) {
  --*task->m_pRunning;
  --m_nRunningPerLevel[LevelIndex(task->m_nLevel)];
}

void CThreadPool::ServeAsking() {
  // Paused: the askers find the gate when they take the lock themselves.
  if (m_bPaused) return;
  for (const auto& slot : m_slots) {
    if (slot->m_nAsk.load(std::memory_order_acquire) != CWorkerSlot::kAsking) continue;
    CountFinished(slot->m_pFinishedTask);
    CPoolCall* call = TakeCall();
    slot->m_pServed = call;
    slot->m_nAsk.store(CWorkerSlot::kServed, std::memory_order_release);
    if (call == nullptr) return;  // nothing for the others either: they look themselves
  }
}

bool CThreadPool::AskForCall(CWorkerSlot& slot, CPoolCall* finished, CPoolCall*& served) {
  served = nullptr;
  if (TryEnterCriticalSection(&m_lock)) return false;
  slot.m_pFinishedTask = finished->m_options.m_pTask;
  slot.m_nAsk.store(CWorkerSlot::kAsking, std::memory_order_release);
  bool holding = false;
  for (int spin = 1; !holding; ++spin) {
    if (slot.m_nAsk.load(std::memory_order_acquire) == CWorkerSlot::kServed) break;
    if (spin >= kAskSpins) {
      // The holder keeps the lock long (or was preempted): queue for it.
      EnterCriticalSection(&m_lock);
      holding = true;
    } else if (spin % kAskTryEvery == 0 && __atomic_load_n(&m_lock.LockCount, __ATOMIC_RELAXED) == -1) {
      // Only a lock that looks free (-1) is tried: a try writes the lock's line.
      holding = TryEnterCriticalSection(&m_lock) != FALSE;
    } else {
      __builtin_ia32_pause();
    }
  }
  // A request is served only under the lock, so once this worker holds it
  // the request is either served already or withdrawn here.
  const bool wasServed = slot.m_nAsk.load(std::memory_order_acquire) == CWorkerSlot::kServed;
  slot.m_nAsk.store(CWorkerSlot::kNone, std::memory_order_relaxed);
  if (!wasServed) return false;
  served = slot.m_pServed;
  slot.m_pServed = nullptr;
  if (served != nullptr) {
    if (holding) LeaveCriticalSection(&m_lock);
  } else if (!holding) {
    EnterCriticalSection(&m_lock);
  }
  return true;
}

void CThreadPool::WorkerLoop(CPooledThread* worker) {
  int notedPriority = kRestingPriority;
  CPoolCall* previous = nullptr;
  bool wait = true;
  bool spun = false;  // watched for a post since the last call or wake
  CPooledThread* fresh = nullptr;  // made for the search passed on; resumed after the lock
  CPooledThread* woken = nullptr;  // the worker the search passes to, woken after the lock
  for (;;) {
    if (wait) {
      worker->WaitForWake();
      spun = false;
    }
    wait = false;
    // The worker's reference on the call it ran is dropped once the lock is
    // released again (the call's destructor may take other locks).
    CPoolCall* finished = previous;
    previous = nullptr;
    auto dropFinished = [&finished] {
      if (finished != nullptr) finished->Release();
      finished = nullptr;
    };
    auto run = [&](CPoolCall* call) {
      const int priority = PriorityOfLevel(call->m_options.m_pTask->m_nLevel);
      if (priority != notedPriority) {
        SetThreadPriority(GetCurrentThread(), priority);
        notedPriority = priority;
      }
      Run(call);
      if (notedPriority != kRestingPriority) {
        SetThreadPriority(GetCurrentThread(), kRestingPriority);
        notedPriority = kRestingPriority;
      }
      previous = call;
    };
    bool counted = false;  // finished counted off by the holder that served this worker
    if (finished != nullptr) {
      CPoolCall* served = nullptr;
      counted = AskForCall(*worker->m_pSlot, finished, served);
      if (served != nullptr) {
        spun = false;
        dropFinished();
        run(served);
        continue;
      }
    } else {
      EnterCriticalSection(&m_lock);
    }
    CPoolLock lock(m_lock, CPoolLock::CHeld{});
    if (finished != nullptr && !counted) CountFinished(finished->m_options.m_pTask);
    auto stopSearching = [this, worker] {
      if (worker->m_bSearching) --m_nSearching;
      worker->m_bSearching = false;
    };
    if (m_bPaused) {
      stopSearching();
      if (++m_nWaitingAtGate == m_nThreads) SetEvent(m_hAllPaused);
      lock.Unlock();
      dropFinished();
      WaitForSingleObject(m_hGate, INFINITE);
      lock.Lock();
      --m_nWaitingAtGate;
    }
    DrainInbox();
    CPoolCall* call = TakeCall();
    if (call == nullptr) {
      if (!m_bShuttingDown && !m_bPaused && !spun && (worker->m_bSearching || m_nSearching == 0)) {
        // Calls often come in bursts: before going idle the worker watches
        // for a new post a little while, so a burst costs no wake per call.
        // Meanwhile it counts as searching: posts wake nobody else. One
        // searcher at a time is enough; the others go idle at once.
        spun = true;
        if (!worker->m_bSearching) {
          worker->m_bSearching = true;
          ++m_nSearching;
        }
        const ULONG seen = m_nPosts.load(std::memory_order_relaxed);
        lock.Unlock();
        dropFinished();
        for (int i = 0; i < kSpinBeforeIdle && m_nPosts.load(std::memory_order_relaxed) == seen; ++i) {
          __builtin_ia32_pause();
        }
        continue;
      }
      stopSearching();
      if (m_inbox.load() != nullptr) {
        // Posted while this worker searched: look again instead of sleeping.
        lock.Unlock();
        dropFinished();
        continue;
      }
      if (!m_bShuttingDown) {
        worker->Reset();
        m_idle.push_back(worker);
        ++m_nIdle;
        if (m_inbox.load() != nullptr) {
          // Posted after the look above by a post that saw no idle worker.
          m_idle.pop_back();
          --m_nIdle;
          lock.Unlock();
          dropFinished();
          continue;
        }
        lock.Unlock();
        dropFinished();
        wait = true;
        continue;
      }
      if (m_rings.empty()) {
        lock.Unlock();
        dropFinished();
        return;
      }
      lock.Unlock();
      dropFinished();
      // Shutting down with calls that limits hold back: look again shortly.
      Sleep(1);
      continue;
    }
    spun = false;
    if (worker->m_bSearching) {
      stopSearching();
      // Posts that saw this worker searching left their calls in the inbox.
      DrainInbox();
      // The searcher passes the search on while more calls wait and more
      // workers may run (the woken one goes idle again if limits hold).
      const LONG busy = m_nThreads - static_cast<LONG>(m_idle.size());
      if (m_nPending > 0 && busy < m_nMaxRunning && HasRunnableCall()) {
        if (m_idle.empty()) fresh = AddThread();
        if (!m_idle.empty()) {
          CPooledThread* next = m_idle.back();
          m_idle.pop_back();
          --m_nIdle;
          next->m_bSearching = true;
          ++m_nSearching;
          woken = next;
        }
      }
    }
    ServeAsking();
    lock.Unlock();
    if (woken != nullptr) {
      woken->Wake();
      woken = nullptr;
    }
    if (fresh != nullptr) {
      fresh->ResumeThread();
      fresh = nullptr;
    }
    dropFinished();
    run(call);
  }
}

bool CThreadPool::Wait(COvAPCInvokation* call, DWORD milliseconds) {
  if (call == nullptr) return false;
  call->AddRef();  // the waiter is a holder of the call (and of its event)
  if (call->GetWaitEvent() == nullptr) {
    CPoolCall* poolCall = OptionsOf(call);
    CPoolLock lock(m_lock);
    DrainInbox();
    // Checked again under the lock: a second waiter uses the first one's event.
    if (call->GetWaitEvent() == nullptr && poolCall != nullptr && poolCall->m_options.m_pTask != nullptr &&
        poolCall->m_options.m_pTask->IsQueued(poolCall)) {
      HANDLE event = GetEvent();
      if (event != nullptr) call->AttachWaitEvent(event, this);
    }
  }
  bool result;
  if (HANDLE event = call->GetWaitEvent()) {
    result = WaitForSingleObject(event, milliseconds) == WAIT_OBJECT_0;
  } else {
    // Running or never queued: the pool's calls never report themselves
    // finished, so this ends with false after the polling.
    result = call->IsFinished();
    for (DWORD i = 0; !result && i < milliseconds; ++i) {
      Sleep(1);
      result = call->IsFinished();
    }
  }
  call->Release();
  return result;
}

int CThreadPool::Withdraw(void* userData) {
  std::vector<CPoolCall*> removed;
  {
    CPoolLock lock(m_lock);
    DrainInbox();
    for (auto it = m_rings.begin(); it != m_rings.end();) {
      CTaskRing* ring = it->second;
      std::vector<CTask*> tasks;
      if (CTask* head = ring->GetHead()) {
        CTask* t = head;
        do {
          tasks.push_back(t);
          t = t->m_pNext;
        } while (t != head);
      }
      for (CTask* task : tasks) {
        for (CPoolCall* c = task->m_pFirstCall; c != nullptr;) {
          auto* next = static_cast<CPoolCall*>(c->m_options.m_pNext);
          if (c->GetUserData() == userData) {
            task->Unlink(c);
            --m_nPending;
            removed.push_back(c);
          }
          c = next;
        }
        if (task->m_pFirstCall == nullptr) {
          ring->Unlink(task);
          task->Release();
        }
      }
      if (ring->IsEmpty()) {
        delete ring;
        it = m_rings.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (CPoolCall* c : removed) c->Release();
  return static_cast<int>(removed.size());
}

BOOL CThreadPool::ApplyActivityLevel(int level, DWORD milliseconds) {
  if (level == 0) return Pause(milliseconds);
  if (level == 1 || level == 2) Resume();
  return TRUE;
}

BOOL CThreadPool::Pause(DWORD milliseconds) {
  std::vector<CPooledThread*> woken;
  {
    CPoolLock lock(m_lock);
    if (!m_bPaused) {
      m_bPaused = TRUE;
      ResetEvent(m_hGate);
    }
    woken.assign(m_idle.begin(), m_idle.end());
    m_idle.clear();
    m_nIdle = 0;
    // Workers stand at the gate already when every one of them has arrived.
    if (m_nThreads > 0 && m_nWaitingAtGate == m_nThreads) SetEvent(m_hAllPaused);
    for (CPooledThread* worker : woken) worker->Wake();
  }
  return WaitForSingleObject(m_hAllPaused, milliseconds) == WAIT_OBJECT_0;
}

void CThreadPool::Resume() {
  CPoolLock lock(m_lock);
  if (m_bPaused) {
    m_bPaused = FALSE;
    SetEvent(m_hGate);
    ResetEvent(m_hAllPaused);
  }
}

BOOL CThreadPool::Shutdown(DWORD milliseconds) {
  std::vector<HANDLE> handles;
  {
    CPoolLock lock(m_lock);
    m_bShuttingDown = TRUE;
  }
  Resume();
  {
    CPoolLock lock(m_lock);
    for (CPooledThread* worker : m_idle) worker->Wake();
    m_idle.clear();
    m_nIdle = 0;
    handles = m_threadHandles;  // the pool's own duplicates: valid until the pool goes
  }
  if (handles.empty()) return TRUE;
  // One wait takes at most 64 handles; more workers are waited for in groups.
  const DWORD start = GetTickCount();
  for (size_t first = 0; first < handles.size(); first += MAXIMUM_WAIT_OBJECTS) {
    const DWORD count = static_cast<DWORD>(std::min<size_t>(MAXIMUM_WAIT_OBJECTS, handles.size() - first));
    DWORD left = milliseconds;
    if (milliseconds != INFINITE) {
      const DWORD spent = GetTickCount() - start;
      left = spent >= milliseconds ? 0 : milliseconds - spent;
    }
    const DWORD result = WaitForMultipleObjects(count, handles.data() + first, TRUE, left);
    if (result == WAIT_TIMEOUT || result == WAIT_FAILED) return FALSE;
  }
  return TRUE;
}

BOOL CThreadPool::ShutdownWithDialog() {
  CWaitDlgForShutdown<CThreadPool> wait(this, 30000, 5000, 50, LoadWaitTitle(L"(thread pool)"));
  wait.Run();
  return wait.IsDone() ? TRUE : FALSE;
}

LONG CThreadPool::GetThreadCount() {
  CPoolLock lock(m_lock);
  return m_nThreads;
}

LONG CThreadPool::GetPending() {
  CPoolLock lock(m_lock);
  DrainInbox();
  return m_nPending;
}

LONG CThreadPool::GetRunningAtLevel(int level) {
  CPoolLock lock(m_lock);
  return m_nRunningPerLevel[LevelIndex(level)];
}

// --- workers -------------------------------------------------------------------

CThreadPool::CPooledThread::CPooledThread(CThreadPool* pool, CWorkerSlot* slot)
    : COVJorvoThread(nullptr, nullptr, L"CPooledThread"),
      m_pSlot(slot),
      m_bSearching(false),
      m_pPool(pool) {
  m_pPool->AddRef();  // the pool lives at least as long as its workers
}

CThreadPool::CPooledThread::~CPooledThread() {
  m_pPool->Release();
}

UINT CThreadPool::CPooledThread::ThreadMain() {
  m_pPool->WorkerLoop(this);
  return 0;
}

}  // namespace AsyncWorking

// --- CAsyncWorking ----------------------------------------------------------------

AsyncWorking::CTask& CAsyncWorking::DefaultTask() {
  static AsyncWorking::CTask task(0, 0, 1, nullptr, true, 0);
  return task;
}

bool CAsyncWorking::Start(TAsyncWorkTask kind, AsyncWorking::CThreadPool* pool) {
  if (pool == nullptr) pool = AsyncWorking::CThreadPool::GetInstance();
  AddRef();
  if (!pool->Invoke1(this, &CAsyncWorking::RunTask, kind, AsyncWorking::CInvokeOptions(&DefaultTask()))) {
    Release();
    return false;
  }
  return true;
}

void CAsyncWorking::RunTask(TAsyncWorkTask kind, COvAPCInvokation*) {
  DoWork(kind);
  Release();
}
