#pragma once
// Read-ahead fill workers. Every reader the file-system manager opens owns a
// CFillThread handle through which it hands read requests to a worker
// thread. Workers live in one process-wide pool: one worker serves all
// readers of the same drive at the same priority (0 low, 1 high), so one
// drive is never read by two workers of the same priority at once.
//
// Every request is answered: a read that fails, a reader that is gone, a
// queue that refused the request all still complete the request record and
// its ticket. Callers that wait do so with a bound; a ticket whose caller
// gave up is cancelled, and the worker then leaves the caller's buffer alone
// (it reads into its own memory and copies under the ticket's lock).
//
// Lock order: the pool lock, then nothing. A ticket's lock and a block
// request's mutex are each taken alone.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/MsgQueue.h"
#include "platform/win32/base/Types.h"

class CAudioBuffer;
class COVJorvoThread;
struct BlockRequest;

namespace scanning {

// What a worker reads from: the reader serialises its own reads, so that a
// reader whose requests went to two workers (its priority changed while
// requests were queued) is never read by both at once.
class IFillSource {
 public:
  virtual ~IFillSource() = default;
  // 0 done; 1 nothing to read (no open reader, at or past the end); 5 out
  // of memory. The destination always receives count x 4 bytes.
  virtual int FillRead(uint64_t first, DWORD count, BYTE* destination) = 0;
  virtual uint64_t FillLength() = 0;
};

// The completion of one waited-for request, shared by the poster and the
// worker (each holds a reference). The poster waits on `event` with a bound;
// when it gives up it calls Cancel, after which the worker writes nothing
// into the target.
class CFillTicket {
 public:
  // Null when the event cannot be made. Starts with two references.
  static CFillTicket* Create();
  void Release();
  HANDLE GetEvent() const { return m_hEvent; }
  // Marks the ticket abandoned; true when the worker had already finished.
  bool Cancel();
  bool IsCancelled();
  // The worker's answer: 0 done, else a status of the file-system manager.
  void Complete(int status);
  int GetStatus() const { return m_nStatus.load(); }
  // Runs `fn` under the ticket's lock unless cancelled; false when cancelled.
  template <class Fn>
  bool DeliverLocked(Fn&& fn) {
    Lock();
    const bool live = !m_bCancelled;
    if (live) fn();
    Unlock();
    return live;
  }

 private:
  CFillTicket() = default;
  ~CFillTicket();
  void Lock();
  void Unlock();
  std::atomic<int> m_nRefs{2};
  std::atomic<int> m_nStatus{-1};
  HANDLE m_hEvent = nullptr;
  std::mutex m_lock;
  bool m_bCancelled = false;
  bool m_bDone = false;
};

enum EFillKind : int32_t { eFillBlock = 0, eFillWholeBuffer = 1, eFillVideoFrames = 2, eFillStop = 3, eFillStop2 = 18 };

// One queued request, copied by value into the worker's queue.
struct FillRequest {
  int32_t kind;
  IFillSource* reader;       // FillBlock, FillWholeBuffer
  BlockRequest* record;      // FillBlock: the voice's block slot, or null
  CFillTicket* ticket;       // the waiting poster's completion, or null
  HANDLE event;              // a completion event of the poster, or null
  CAudioBuffer* target;
  uint32_t targetFrame;      // FillBlock: first frame in the target
  uint64_t position;         // FillBlock: source position in frames
  uint32_t frames;           // FillBlock: frame count
  std::atomic<int>* pending; // the reader's count of requests in flight, or null
};

class CFillThreadIntern : public OvOSAL::CMsgQueue {
 public:
  explicit CFillThreadIntern(int priority);
  ~CFillThreadIntern() override;
  // Starts the worker thread and waits for it to run; false when it cannot.
  bool Start();
  // Queues the request; when it cannot be queued it is answered at once
  // (failure) and the result is false.
  bool PostRequest(const FillRequest& request);
  int GetPriority() const { return m_nPriority; }
  int GetDrive() const { return m_nDrive; }
  int GetUseCount() const { return m_nUseCount; }
  bool IsRunning() const { return m_pThread != nullptr; }
  // Posts a stop behind the queued requests and waits for the thread to
  // end; false when it did not end in time (it still runs then).
  bool StopThread(DWORD waitMs);
  // How long stopping a worker waits for its thread to end.
  static constexpr DWORD kStopWaitMs = 5000;

 private:
  friend class CFillThreadPool;
  friend class CFillThread;
  static UINT ThreadProc(LPVOID self);
  UINT Run();
  void Process(FillRequest& request);

  COVJorvoThread* m_pThread = nullptr;
  HANDLE m_hStarted = nullptr;
  HANDLE m_hMutex = nullptr;
  int m_nPriority;
  int m_nUseCount = 0;
  int m_nDrive = -1;
  std::vector<uint8_t> m_scratch;
};

// Answers a request that will not be processed: the block slot becomes
// "read", the ticket fails with `status`, the event is signalled.
void AnswerUnprocessed(const FillRequest& request, int status);

class CFillThreadPool {
 public:
  static CFillThreadPool& Instance();
  // A worker for the drive and priority with one more use; null when no
  // worker thread can be started (nothing is then counted).
  CFillThreadIntern* GetThread(int drive, int priority);
  // Deletes every worker (each stops its thread after the requests queued
  // before); for the program's shut-down, while the kernel layer still runs.
  void StopAll();
  // Workers in the pool (for inspection).
  int GetWorkerCount();
  void Release(CFillThreadIntern* worker);

 private:
  CFillThreadPool();
  ~CFillThreadPool();
  std::mutex m_lock;
  std::vector<std::unique_ptr<CFillThreadIntern>> m_workers;
};

class CFillThread {
 public:
  CFillThread() = default;
  ~CFillThread() { Detach(); }
  CFillThread(const CFillThread&) = delete;
  CFillThread& operator=(const CFillThread&) = delete;
  // True when attached afterwards.
  bool Attach(int drive, int priority);
  // False when detached or when the request could not be queued; either
  // way the request has then been answered as failed (status 4).
  bool Post(const FillRequest& request);
  void Detach();
  CFillThreadIntern* GetWorker() const { return m_pWorker; }

 private:
  CFillThreadIntern* m_pWorker = nullptr;
};

}  // namespace scanning
