#include "scanning/FillThread.h"

#include <algorithm>
#include <cstring>

#include "foundation/OVThread.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"
#include "playback/AudioBuffer.h"
#include "playback/BlockReads.h"

namespace scanning {

namespace {

constexpr size_t kFrameBytes = 4;

// The status a reader's frame read becomes: 5 out of memory, 3 any other
// failure (no reader, or a read at or past the end).
int StatusOfRead(int readResult) {
  if (readResult == 0) return 0;
  return readResult == 5 ? 5 : 3;
}

void SetBlockState(BlockRequest* record, int32_t state) {
  if (record == nullptr) return;
  const bool locked = record->mutex == nullptr || WaitForSingleObject(record->mutex, INFINITE) == WAIT_OBJECT_0;
  record->state = state;
  if (locked && record->mutex != nullptr) ReleaseMutex(record->mutex);
}

void Finish(const FillRequest& request, int status) {
  SetBlockState(request.record, BlockRequest::eRead);
  if (request.ticket != nullptr) {
    request.ticket->Complete(status);
    request.ticket->Release();
  }
  if (request.event != nullptr) SetEvent(request.event);
  if (request.pending != nullptr) request.pending->fetch_sub(1);
}

}  // namespace

// ---- CFillTicket ----

CFillTicket* CFillTicket::Create() {
  auto* ticket = new CFillTicket();
  ticket->m_hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (ticket->m_hEvent == nullptr) {
    delete ticket;
    return nullptr;
  }
  return ticket;
}

CFillTicket::~CFillTicket() {
  if (m_hEvent != nullptr) CloseHandle(m_hEvent);
}

void CFillTicket::Release() {
  if (m_nRefs.fetch_sub(1) == 1) delete this;
}

void CFillTicket::Lock() { m_lock.lock(); }
void CFillTicket::Unlock() { m_lock.unlock(); }

bool CFillTicket::Cancel() {
  Lock();
  m_bCancelled = true;
  const bool done = m_bDone;
  Unlock();
  return done;
}

bool CFillTicket::IsCancelled() {
  Lock();
  const bool cancelled = m_bCancelled;
  Unlock();
  return cancelled;
}

void CFillTicket::Complete(int status) {
  Lock();
  m_nStatus = status;
  m_bDone = true;
  Unlock();
  SetEvent(m_hEvent);
}

void AnswerUnprocessed(const FillRequest& request, int status) { Finish(request, status); }

// ---- CFillThreadIntern ----

CFillThreadIntern::CFillThreadIntern(int priority)
    : OvOSAL::CMsgQueue(128, static_cast<int>(sizeof(FillRequest))), m_nPriority(priority) {
  m_hMutex = CreateMutexW(nullptr, FALSE, nullptr);
}

CFillThreadIntern::~CFillThreadIntern() {
  StopThread(kStopWaitMs);
  if (m_hMutex != nullptr) CloseHandle(m_hMutex);
  if (m_hStarted != nullptr) CloseHandle(m_hStarted);
}

bool CFillThreadIntern::StopThread(DWORD waitMs) {
  if (m_pThread == nullptr) return true;
  FillRequest stop{};
  stop.kind = eFillStop;
  Post(&stop);
  if (WaitForSingleObject(m_pThread->m_hThread, waitMs) != WAIT_OBJECT_0) return false;
  delete m_pThread;
  m_pThread = nullptr;
  return true;
}

bool CFillThreadIntern::Start() {
  m_hStarted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (m_hStarted == nullptr || m_hMutex == nullptr) return false;
  m_pThread = COVJorvoThread::Create(&CFillThreadIntern::ThreadProc, this,
                                     m_nPriority == 1 ? L"Hi prio fill" : L"Lo prio fill");
  if (m_pThread == nullptr) return false;
  WaitForSingleObject(m_hStarted, INFINITE);
  return true;
}

bool CFillThreadIntern::PostRequest(const FillRequest& request) {
  if (m_pThread != nullptr && Post(&request)) return true;
  AnswerUnprocessed(request, 4);
  return false;
}

UINT CFillThreadIntern::ThreadProc(LPVOID self) { return static_cast<CFillThreadIntern*>(self)->Run(); }

UINT CFillThreadIntern::Run() {
  SetThreadPriority(GetCurrentThread(), m_nPriority == 1 ? THREAD_PRIORITY_ABOVE_NORMAL : THREAD_PRIORITY_NORMAL);
  SetEvent(m_hStarted);
  for (;;) {
    FillRequest request{};
    if (!Get(&request)) break;  // the queue is going away
    // Nothing else takes this mutex; a wait that times out still processes.
    const bool held = WaitForSingleObject(m_hMutex, 500) == WAIT_OBJECT_0;
    const bool stop = request.kind == eFillStop || request.kind == eFillStop2;
    if (!stop) Process(request);
    if (held) ReleaseMutex(m_hMutex);
    if (stop) break;
  }
  return 1;
}

void CFillThreadIntern::Process(FillRequest& request) {
  switch (request.kind) {
    case eFillBlock: {
      SetBlockState(request.record, BlockRequest::eReading);
      CAudioBuffer* target = request.target;
      int status = 1;
      const bool fits = target != nullptr && request.targetFrame <= target->GetFrameCount() &&
                        request.frames <= target->GetFrameCount() - request.targetFrame &&
                        target->GetBytesPerSample() == 2 && target->GetChannels() == 2;
      if (fits && request.frames != 0) {
        const size_t bytes = static_cast<size_t>(request.frames) * kFrameBytes;
        if (request.ticket != nullptr) {
          // The poster may give up waiting: read into our own memory and
          // copy only while the ticket is live.
          m_scratch.assign(bytes, 0);
          status = request.reader != nullptr ? StatusOfRead(request.reader->FillRead(request.position, request.frames,
                                                                                       m_scratch.data()))
                                             : 3;
          request.ticket->DeliverLocked([&] {
            target->ClearRange(static_cast<int>(request.targetFrame), static_cast<int>(request.frames));
            std::memcpy(target->GetFramePointer(static_cast<int>(request.targetFrame)), m_scratch.data(), bytes);
          });
        } else {
          target->ClearRange(static_cast<int>(request.targetFrame), static_cast<int>(request.frames));
          status = request.reader != nullptr
                       ? StatusOfRead(request.reader->FillRead(
                             request.position, request.frames,
                             static_cast<BYTE*>(target->GetFramePointer(static_cast<int>(request.targetFrame)))))
                       : 3;
        }
      }
      Finish(request, status);
      break;
    }
    case eFillWholeBuffer: {
      int status = 1;
      if (request.target != nullptr && request.reader != nullptr) {
        const ULONGLONG frames = request.reader->FillLength();
        if (frames > 0x7fffffffULL / kFrameBytes) {
          status = 5;
        } else {
          m_scratch.assign(static_cast<size_t>(frames) * kFrameBytes, 0);
          status = frames == 0 ? 0
                               : StatusOfRead(request.reader->FillRead(0, static_cast<DWORD>(frames), m_scratch.data()));
          auto deliver = [&] {
            CAudioBuffer* target = request.target;
            target->Free();
            target->SetChannels(2);
            if (frames == 0) return;
            if (target->Allocate(static_cast<uint32_t>(frames), CAudioBuffer::eFormat16) == 0) {
              status = 5;
              return;
            }
            std::memcpy(target->GetFramePointer(0), m_scratch.data(), m_scratch.size());
          };
          if (request.ticket != nullptr)
            request.ticket->DeliverLocked(deliver);
          else
            deliver();
        }
      } else if (request.target != nullptr) {
        request.target->ClearAll();
      }
      Finish(request, status);
      break;
    }
    default:
      // Video pictures have no reader here; any other kind is answered.
      Finish(request, 1);
      break;
  }
  if (m_scratch.capacity() > (1u << 22)) std::vector<uint8_t>().swap(m_scratch);
}

// ---- CFillThreadPool ----

CFillThreadPool::CFillThreadPool() = default;
CFillThreadPool::~CFillThreadPool() = default;

CFillThreadPool& CFillThreadPool::Instance() {
  // Never destroyed: at exit the kernel objects the workers wait on may
  // already be gone (their thread-local parts go before static objects), so
  // the workers are stopped by StopAll at shut-down, not by a destructor.
  static CFillThreadPool* pool = new CFillThreadPool();
  return *pool;
}

CFillThreadIntern* CFillThreadPool::GetThread(int drive, int priority) {
  m_lock.lock();
  // The worker that serves the drive at this priority comes first, so that
  // one drive is never read by two workers of one priority; else an idle
  // worker started at this priority is used again (a worker's thread keeps
  // the priority it was started with: a deck's read-ahead must not land on
  // a low-priority thread).
  CFillThreadIntern* found = nullptr;
  for (const auto& worker : m_workers)
    if (worker->m_nUseCount > 0 && worker->m_nPriority == priority && worker->m_nDrive == drive) {
      found = worker.get();
      break;
    }
  if (found == nullptr)
    for (const auto& worker : m_workers)
      if (worker->m_nUseCount == 0 && worker->m_nPriority == priority) {
        found = worker.get();
        break;
      }
  if (found == nullptr) {
    // A worker without thread would never answer; none is handed out.
    auto worker = std::make_unique<CFillThreadIntern>(priority);
    if (worker->Start()) {
      found = worker.get();
      m_workers.push_back(std::move(worker));
    }
  }
  if (found != nullptr) {
    ++found->m_nUseCount;
    found->m_nDrive = drive;
  }
  m_lock.unlock();
  return found;
}

void CFillThreadPool::Release(CFillThreadIntern* worker) {
  if (worker == nullptr) return;
  m_lock.lock();
  if (worker->m_nUseCount > 0) --worker->m_nUseCount;
  m_lock.unlock();
}

void CFillThreadPool::StopAll() {
  m_lock.lock();
  std::vector<std::unique_ptr<CFillThreadIntern>> workers;
  workers.swap(m_workers);
  m_lock.unlock();
  // A worker still inside a read after the wait is left to it: deleting it
  // would free the queue and memory the read is about to use.
  for (auto& worker : workers)
    if (!worker->StopThread(CFillThreadIntern::kStopWaitMs)) (void)worker.release();
}

int CFillThreadPool::GetWorkerCount() {
  m_lock.lock();
  const int count = static_cast<int>(m_workers.size());
  m_lock.unlock();
  return count;
}

// ---- CFillThread ----

bool CFillThread::Attach(int drive, int priority) {
  CFillThreadPool& pool = CFillThreadPool::Instance();
  if (m_pWorker != nullptr && m_pWorker->GetUseCount() > 0 &&
      (m_pWorker->GetPriority() != priority || m_pWorker->GetDrive() != drive))
    Detach();
  if (m_pWorker == nullptr) m_pWorker = pool.GetThread(drive, priority);
  return m_pWorker != nullptr;
}

bool CFillThread::Post(const FillRequest& request) {
  if (m_pWorker == nullptr) {
    AnswerUnprocessed(request, 4);
    return false;
  }
  return m_pWorker->PostRequest(request);
}

void CFillThread::Detach() {
  if (m_pWorker == nullptr) return;
  CFillThreadPool::Instance().Release(m_pWorker);
  m_pWorker = nullptr;
}

}  // namespace scanning
