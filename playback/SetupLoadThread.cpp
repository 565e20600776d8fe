/*
 * Runs deck loads one at a time on a worker thread that reads a message queue. PostLoad packs a
 * request into a heap Job and posts its pointer; SetupLoadProc becomes the owner on receipt and
 * RunJob carries the load out under the deck's lock. Start has to succeed before PostLoad has any
 * effect, and Stop ends the loop with a quit message, then waits for the thread.
 */
#include "playback/SetupLoadThread.h"

#include <cstring>
#include <memory>

#include "foundation/MsgQueue.h"
#include "foundation/OVThread.h"
#include "foundation/PortionedTodo.h"
#include "media/FileInfo.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/Wait.h"
#include "platform/win32/process/Threads.h"
#include "playback/JorvoSetup.h"

struct CSetupLoadThread::Job {
  int reason = 0;
  CFileInfo file;
  int deck = 0;
  HANDLE completion = nullptr;
  int64_t values[3] = {0, 0, 0};
};

namespace {

constexpr DWORD kDeckWait = 100;
constexpr DWORD kStopTimeout = 30000;
constexpr DWORD kStopFeedbackDelay = 5000;
enum : int32_t { eMsgLoad = 0, eMsgQuit = 1, eMsgQuitToo = 18 };

// A message: its kind and, for a load, the job (a pointer does not fit the
// 8-byte messages of a 32-bit build, so the message carries both).
struct Message {
  int32_t kind = 0;
  CSetupLoadThread::Job* job = nullptr;
};

struct Start {
  OvOSAL::CMsgQueue* queue;
  ISetupLoadTarget* target;
  HANDLE started;
};

// The completion event says that the attempt is over, not that it succeeded: the result of
// LoadIntoSetup is not looked at. It is set before Unlock, so a woken waiter may still find the
// deck locked for a moment.
void RunJob(ISetupLoadTarget* target, CSetupLoadThread::Job& job) {
  CJorvoSetup* setup = target->GetSetup(job.deck);
  if (setup == nullptr) return;
  if (setup->Lock(kDeckWait) != WAIT_OBJECT_0) return;  // dropped; the busy flag stays
  setup->SetBusy(false);
  target->LoadIntoSetup(setup, job.file, job.reason, job.values);
  if (job.completion != nullptr) SetEvent(job.completion);
  setup->Unlock();
}

UINT SetupLoadProc(LPVOID parameter) {
  // The start record is the thread's from here.
  const Start start = *std::unique_ptr<Start>(static_cast<Start*>(parameter));
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
  SetEvent(start.started);
  for (;;) {
    Message m;
    if (!start.queue->Get(&m)) return 0;
    if (m.kind == eMsgLoad) {
      const std::unique_ptr<CSetupLoadThread::Job> job(m.job);  // posted to this thread
      if (job != nullptr) RunJob(start.target, *job);
    } else if (m.kind == eMsgQuit || m.kind == eMsgQuitToo) {
      return 0;
    }
  }
}

}  // namespace

CSetupLoadThread::CSetupLoadThread(ISetupLoadTarget* target)
    : m_pTarget(target), m_pQueue(std::make_unique<OvOSAL::CMsgQueue>(16, int(sizeof(Message)))) {}

CSetupLoadThread::~CSetupLoadThread() {
  // Stop comes before the queue goes, because the thread reads the queue through a raw pointer.
  Stop();
  m_pQueue.reset();
  if (m_hStarted != nullptr) CloseHandle(m_hStarted);
}

bool CSetupLoadThread::Start(bool wait) {
  if (m_pThread != nullptr) return false;
  if (m_hStarted != nullptr) CloseHandle(m_hStarted);
  // An auto-reset event: one wait uses up the signal. That wait happens either in Start or in the
  // first PostLoad, and whoever waited closes the handle and sets it to null.
  m_hStarted = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  auto start = std::make_unique<::Start>(::Start{m_pQueue.get(), m_pTarget, m_hStarted});
  m_pThread = COVJorvoThread::Create(&SetupLoadProc, start.get(), L"SetupLoad", THREAD_PRIORITY_LOWEST);
  if (m_pThread == nullptr) return false;
  // Released only after Create succeeded; on failure the unique_ptr still frees the record.
  start.release();  // the thread took it
  if (wait) {
    WaitForSingleObject(m_hStarted, INFINITE);
    CloseHandle(m_hStarted);
    m_hStarted = nullptr;
  }
  return true;
}

void CSetupLoadThread::PostLoad(int reason, const CFileInfo& file, int deck, HANDLE completion, int64_t v1,
                                int64_t v2, int64_t v3) {
  if (m_pThread == nullptr) return;
  if (m_hStarted != nullptr) {
    WaitForSingleObject(m_hStarted, INFINITE);
    CloseHandle(m_hStarted);
    m_hStarted = nullptr;
  }
  auto job = std::make_unique<Job>();
  job->reason = reason;
  job->file.CopyFrom(&file);
  job->deck = deck;
  job->completion = completion;
  job->values[0] = v1;
  job->values[1] = v2;
  job->values[2] = v3;
  Message m;
  m.kind = eMsgLoad;
  m.job = job.get();
  // A refused post leaves the job with the unique_ptr, which frees it here.
  if (m_pQueue->Post(&m)) job.release();  // the loader thread takes it
}

int CSetupLoadThread::Stop() {
  if (m_pThread == nullptr) return 0;
  Message m;
  m.kind = eMsgQuit;
  m_pQueue->Post(&m);
  CWaitDlgForWaitableObject wait(m_pThread->m_hThread, kStopTimeout, kStopFeedbackDelay, 50,
                                 LoadWaitTitle(L" (setup-load-thread)"));
  wait.Run();
  // After a timeout the thread object is kept, so IsRunning stays true and Start refuses a second
  // thread.
  if (wait.IsDone()) {
    delete m_pThread;
    m_pThread = nullptr;
  }
  return 1;
}
