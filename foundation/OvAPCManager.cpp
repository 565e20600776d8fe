#include "foundation/OvAPCManager.h"

#include <algorithm>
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
// thread keeps the addresses of its free blocks per class; when it has two
// batches it hands the older one to the shared depot, and with none left it
// takes one from there. The depot's lock is taken once per kBatch blocks, not
// per call. The addresses are kept in arrays, not linked through the blocks:
// a block freed on another thread is still in that thread's cache, and
// taking it then needs no read of it (the call written into it is all).
constexpr size_t kClassBytes = 32;
constexpr size_t kClasses = 8;
constexpr size_t kBatch = 64;
// Beyond this many bytes of all classes the depot gives blocks back to the
// heap. Up to that, the blocks of a burst of posted calls come back to the
// posting thread through the depot instead of through the heap, where the
// workers' frees of the poster's blocks all wait for the heap's lock.
constexpr size_t kDepotBytes = size_t{16} << 20;

size_t BytesOf(size_t cls, size_t count) { return count * (cls + 1) * kClassBytes; }

struct BlockDepot {
  std::mutex lock;
  std::vector<void*> blocks[kClasses];  // whole batches, the last given on top
  size_t bytes = 0;                     // of all blocks held
};

// Never destroyed: threads hand their blocks back here while they end, also
// during the process's exit.
BlockDepot& Depot() {
  static BlockDepot* depot = new BlockDepot;
  return *depot;
}

void GiveToDepot(size_t cls, void* const* blocks, size_t count) {
  if (count == 0) return;
  BlockDepot& depot = Depot();
  {
    std::lock_guard<std::mutex> guard(depot.lock);
    if (depot.bytes + BytesOf(cls, count) <= kDepotBytes) {
      depot.blocks[cls].insert(depot.blocks[cls].end(), blocks, blocks + count);
      depot.bytes += BytesOf(cls, count);
      return;
    }
  }
  for (size_t i = 0; i < count; ++i) ::operator delete(blocks[i]);
}

// Up to a batch from the depot into `blocks`; how many.
size_t TakeFromDepot(size_t cls, void** blocks) {
  BlockDepot& depot = Depot();
  std::lock_guard<std::mutex> guard(depot.lock);
  std::vector<void*>& held = depot.blocks[cls];
  const size_t count = std::min(held.size(), kBatch);
  std::copy(held.end() - static_cast<std::ptrdiff_t>(count), held.end(), blocks);
  held.resize(held.size() - count);
  depot.bytes -= BytesOf(cls, count);
  return count;
}

// Trivially destructible, so still readable while (and after) the thread's
// cache is destroyed: blocks released then go to the heap directly.
thread_local bool t_blockCacheGone = false;

struct ThreadBlockCache {
  void* blocks[kClasses][2 * kBatch];
  size_t count[kClasses] = {};
  ~ThreadBlockCache() {
    t_blockCacheGone = true;
    for (size_t cls = 0; cls < kClasses; ++cls) GiveToDepot(cls, blocks[cls], count[cls]);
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
  size_t& count = cache.count[cls];
  if (count == 0) count = TakeFromDepot(cls, cache.blocks[cls]);
  if (count == 0) return ::operator new((cls + 1) * kClassBytes);
  void* block = cache.blocks[cls][--count];
  // The next block's line is asked for now, while this one is written.
  if (count > 0) __builtin_prefetch(cache.blocks[cls][count - 1], 1);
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
  size_t& count = cache.count[cls];
  void** blocks = cache.blocks[cls];
  if (count == 2 * kBatch) {
    // Keep the newer batch, hand the older one (freed first) to the depot.
    GiveToDepot(cls, blocks, kBatch);
    std::copy(blocks + kBatch, blocks + 2 * kBatch, blocks);
    count = kBatch;
  }
  blocks[count++] = block;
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
