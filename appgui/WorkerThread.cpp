#include "appgui/WorkerThread.h"

#include "foundation/OVThread.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/kernel/Sync.h"

namespace {

// The queue's buffer, mutex and semaphore are made by its constructor;
// any of them missing leaves a queue that can't carry a message.
class QueueInspector : public OvOSAL::CMsgQueue {
 public:
  static bool IsComplete(const OvOSAL::CMsgQueue& queue) {
    const QueueInspector& q = static_cast<const QueueInspector&>(queue);
    return q.m_pBuffer && q.m_hMutex && q.m_hSemaphore;
  }
};

}  // namespace

CJorvoThread::CJorvoThread(int queueCapacity, int elementSize, AFX_THREADPROC threadFunction, const wchar_t* name)
    : m_pThread(nullptr),
      m_pfnThread(threadFunction),
      m_queue(queueCapacity, elementSize),
      m_strName(name ? name : L"jorvothread") {}

CJorvoThread::~CJorvoThread() {
  // RequestStop can't be called from here (the derived part is gone); the
  // derived destructor called Stop. A thread that outlived its 500 ms is
  // still using the queue, so wait for it before the queue is freed.
  JoinAbandoned();
}

bool CJorvoThread::Start() {
  if (m_pThread) return false;
  if (!m_pfnThread || !QueueInspector::IsComplete(m_queue)) return false;
  CJorvoThreadStartRecord record{&m_queue, CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  if (!record.m_hStartEvent) return false;
  m_pThread = COVJorvoThread::Create(m_pfnThread, &record, m_strName, 0, 0, 0, nullptr);
  if (m_pThread) WaitForSingleObject(record.m_hStartEvent, INFINITE);
  CloseHandle(record.m_hStartEvent);
  return m_pThread != nullptr;
}

bool CJorvoThread::Stop() {
  if (!m_pThread) return false;
  RequestStop();
  if (WaitForSingleObject(m_pThread->m_hThread, kStopTimeoutMs) != WAIT_OBJECT_0) return false;
  delete m_pThread;
  m_pThread = nullptr;
  return true;
}

void CJorvoThread::JoinAbandoned() {
  if (!m_pThread) return;
  WaitForSingleObject(m_pThread->m_hThread, INFINITE);
  delete m_pThread;
  m_pThread = nullptr;
}
