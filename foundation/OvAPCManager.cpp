#include "foundation/OvAPCManager.h"

#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "platform/mfc/Exceptions.h"
#include "platform/win32/base/Handles.h"

namespace {
// Run records the call per thread: several workers of one manager run
// calls at the same time.
thread_local COvAPCInvokation* t_currentCall = nullptr;
thread_local const COvAPCManagerBase* t_currentManager = nullptr;
// --- call blocks --------------------------------------------------------------
// Blocks of up to kClasses * kClassBytes bytes in classes of kClassBytes. Each
// thread keeps a free list per class; a list that grew past two batches hands
// one batch to the shared depot, an empty list takes one from there. The
// depot's lock is taken once per kBatch blocks, not per call.
constexpr size_t kClassBytes = 32;
constexpr size_t kClasses = 8;
constexpr size_t kBatch = 64;
// Beyond this many bytes of all classes the depot gives blocks back to the
// heap. Up to that, the blocks of a burst of posted calls come back to the
// posting thread through the depot instead of through the heap, where the
// workers' frees of the poster's blocks all wait for the heap's lock.
constexpr size_t kDepotBytes = size_t{16} << 20;

struct FreeBlock {
  FreeBlock* next;
};

struct BlockDepot {
  std::mutex lock;
  std::vector<std::pair<FreeBlock*, size_t>> batches[kClasses];
  size_t bytes = 0;  // of all batches held
};

size_t BytesOf(size_t cls, size_t count) { return count * (cls + 1) * kClassBytes; }

// Never destroyed: threads hand their lists back here while they end, also
// during the process's exit.
BlockDepot& Depot() {
  static BlockDepot* depot = new BlockDepot;
  return *depot;
}

void FreeChain(FreeBlock* head) {
  while (head != nullptr) {
    FreeBlock* next = head->next;
    ::operator delete(static_cast<void*>(head));
    head = next;
  }
}

void GiveToDepot(size_t cls, FreeBlock* head, size_t count) {
  if (head == nullptr) return;
  BlockDepot& depot = Depot();
  {
    std::lock_guard<std::mutex> guard(depot.lock);
    if (depot.bytes + BytesOf(cls, count) <= kDepotBytes) {
      depot.batches[cls].emplace_back(head, count);
      depot.bytes += BytesOf(cls, count);
      return;
    }
  }
  FreeChain(head);
}

// Trivially destructible, so still readable while (and after) the thread's
// cache is destroyed: blocks released then go to the heap directly.
thread_local bool t_blockCacheGone = false;

struct ThreadBlockCache {
  FreeBlock* head[kClasses] = {};
  size_t count[kClasses] = {};
  ~ThreadBlockCache() {
    t_blockCacheGone = true;
    for (size_t cls = 0; cls < kClasses; ++cls) GiveToDepot(cls, head[cls], count[cls]);
  }
};
thread_local ThreadBlockCache t_blockCache;

size_t ClassOf(size_t size) { return size == 0 ? 0 : (size - 1) / kClassBytes; }
}  // namespace

void* COvAPCInvokation::operator new(size_t size) {
  const size_t cls = ClassOf(size);
  if (cls >= kClasses) return ::operator new(size);
  if (t_blockCacheGone) return ::operator new((cls + 1) * kClassBytes);
  ThreadBlockCache& cache = t_blockCache;
  if (cache.head[cls] == nullptr) {
    BlockDepot& depot = Depot();
    std::lock_guard<std::mutex> guard(depot.lock);
    auto& batches = depot.batches[cls];
    if (!batches.empty()) {
      cache.head[cls] = batches.back().first;
      cache.count[cls] = batches.back().second;
      depot.bytes -= BytesOf(cls, cache.count[cls]);
      batches.pop_back();
    }
  }
  FreeBlock* block = cache.head[cls];
  if (block == nullptr) return ::operator new((cls + 1) * kClassBytes);
  cache.head[cls] = block->next;
  --cache.count[cls];
  return block;
}

void COvAPCInvokation::operator delete(void* block, size_t size) {
  if (block == nullptr) return;
  const size_t cls = ClassOf(size);
  if (cls >= kClasses || t_blockCacheGone) {
    ::operator delete(block);
    return;
  }
  ThreadBlockCache& cache = t_blockCache;
  auto* freed = static_cast<FreeBlock*>(block);
  freed->next = cache.head[cls];
  cache.head[cls] = freed;
  if (++cache.count[cls] < 2 * kBatch) return;
  // Keep one batch, hand the rest (the blocks pushed first) to the depot.
  FreeBlock* last = freed;
  for (size_t i = 1; i < kBatch; ++i) last = last->next;
  FreeBlock* rest = last->next;
  last->next = nullptr;
  const size_t restCount = cache.count[cls] - kBatch;
  cache.count[cls] = kBatch;
  GiveToDepot(cls, rest, restCount);
}

COvAPCInvokation::COvAPCInvokation(bool takeReference, COvAPCManagerBase* manager, void* userData)
    : m_pManager(manager), m_nRefCount(0), m_hWaitEvent(nullptr), m_pHeldManager(nullptr), m_pUserData(userData) {
  if (takeReference && manager != nullptr) {
    manager->AddRef();
    m_pHeldManager = manager;
  }
}

COvAPCInvokation::~COvAPCInvokation() {
  HANDLE event = m_hWaitEvent.exchange(nullptr);
  if (event != nullptr) {
    if (m_pEventOwner != nullptr) {
      m_pEventOwner->ReturnEvent(event);
      m_pEventOwner->Release();
    } else {
      CloseHandle(event);
    }
  }
  if (m_pHeldManager != nullptr) m_pHeldManager->Release();
}

ULONG COvAPCInvokation::AddRef() { return static_cast<ULONG>(++m_nRefCount); }

ULONG COvAPCInvokation::Release() {
  const LONG count = --m_nRefCount;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

void COvAPCInvokation::AttachWaitEvent(HANDLE event, COvAPCManagerBase* owner) {
  if (owner != nullptr) owner->AddRef();
  m_pEventOwner = owner;
  m_hWaitEvent = event;
}

void COvAPCInvokation::Cancel() {
  m_bCancelled = true;
  Finish();
}

void COvAPCInvokation::Finish() {
  m_pManager = nullptr;
  if (HANDLE event = m_hWaitEvent.load()) SetEvent(event);
}

COvAPCManagerBase::COvAPCManagerBase() : m_nRefCount(0) {
  if (!InitializeCriticalSectionAndSpinCount(&m_baseLock, 0)) AfxThrowMemoryException();
}

COvAPCManagerBase::~COvAPCManagerBase() {
  for (HANDLE event : m_events) CloseHandle(event);
  DeleteCriticalSection(&m_baseLock);
}

ULONG COvAPCManagerBase::AddRef() { return static_cast<ULONG>(++m_nRefCount); }

ULONG COvAPCManagerBase::Release() {
  const LONG count = --m_nRefCount;
  if (count == 0) delete this;
  return static_cast<ULONG>(count);
}

void COvAPCManagerBase::Run(COvAPCInvokation* call) {
  COvAPCInvokation* previousCall = t_currentCall;
  const COvAPCManagerBase* previousManager = t_currentManager;
  t_currentCall = call;
  t_currentManager = this;
  call->Execute();
  t_currentCall = previousCall;
  t_currentManager = previousManager;
}

COvAPCInvokation* COvAPCManagerBase::GetCurrentCall() const {
  return t_currentManager == this ? t_currentCall : nullptr;
}

HANDLE COvAPCManagerBase::GetEvent() {
  EnterCriticalSection(&m_baseLock);
  if (m_events.empty()) {
    HANDLE made = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (made == nullptr) {
      LeaveCriticalSection(&m_baseLock);
      return nullptr;
    }
    m_events.push_back(made);
  }
  HANDLE event = m_events.back();
  m_events.pop_back();
  LeaveCriticalSection(&m_baseLock);
  return event;
}

void COvAPCManagerBase::ReturnEvent(HANDLE event) {
  if (event == nullptr) return;
  ResetEvent(event);
  EnterCriticalSection(&m_baseLock);
  m_events.push_back(event);
  LeaveCriticalSection(&m_baseLock);
}
