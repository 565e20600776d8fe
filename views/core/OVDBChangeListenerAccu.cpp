/*
 * Passes changes in the library on to the registered listeners. The constructor sets up a read
 * that watches the events, StartDispatching puts a periodic timer on a worker, and each tick calls
 * DispatchPending; OnEvent then tells the listeners. m_dispatchLock guards the read, the worker
 * and the job, and stays held during a dispatch, so StopWatching waits for a tick that is under
 * way.
 */
#include "views/core/OVDBChangeListenerAccu.h"

#include <atomic>

#include "database/ColumnIds.h"
#include "database/DBAccess.h"
#include "database/EngineLog.h"
#include "database/EntryPoints.h"
#include "database/Read.h"
#include "foundation/EventTriggeredThread.h"
#include "platform/win32/kernel/Sync.h"

using namespace ovdba;

BOOL COVDBChangeListenerAccuFactory::Create(COVDBChangeListenerAccu*& object) {
  object = new COVDBChangeListenerAccu();
  object->AddRef();
  return TRUE;
}

void COVDBChangeListenerAccuFactory::Destroy(COVDBChangeListenerAccu*& object) {
  if (object != nullptr) {
    // Stops explicitly, because the Release below need not be the last one and the ticks would
    // otherwise go on.
    object->StopWatching();
    object->Release();
  }
  object = nullptr;
}

// The worker's job of the relay: a periodic timer whose ticks dispatch the
// watch's events on the worker.
class COVDBChangeListenerAccu::CDispatchJob final : public IEventTriggeredJob {
 public:
  CDispatchJob(COVDBChangeListenerAccu* relay, HANDLE timer) : m_pRelay(relay), m_hTimer(timer) {}
  ULONG AddRef() override { return static_cast<ULONG>(++m_nRefCount); }
  ULONG Release() override {
    const LONG count = --m_nRefCount;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
  }
  BOOL OnEvent(HANDLE handle) override {
    if (handle != m_hTimer) return FALSE;
    COVDBChangeListenerAccu* relay = m_pRelay.load();
    if (relay != nullptr) relay->DispatchPending();
    return TRUE;
  }
  HANDLE GetTimer() const { return m_hTimer; }
  // The relay stops: a tick already taken finds no relay.
  void Forget() { m_pRelay = nullptr; }

 private:
  ~CDispatchJob() {
    // The job owns the timer, so the handle stays valid for as long as anyone holds the job.
    if (m_hTimer != nullptr) CloseHandle(m_hTimer);
  }
  std::atomic<COVDBChangeListenerAccu*> m_pRelay;
  HANDLE m_hTimer;
  // Starts at 1 for the reference that the relay keeps in m_pDispatch and gives back in
  // StopWatching.
  std::atomic<LONG> m_nRefCount{1};
};

COVDBChangeListenerAccu::COVDBChangeListenerAccu(CDBAccess* connection) {
  if (connection != nullptr) {
    m_pConnection = connection;
    m_pConnection->AddRef();
  }
  IOVDBRead* read = nullptr;
  HRESULT result = 0;
  if (connection != nullptr) {
    read = new CRead(connection, nullptr);
    read->AddRef();
  } else {
    result = IOVDBRead::Construct(nullptr, &read);
  }
  if (result >= 0 && read != nullptr) {
    TOVDBColumnsOfInterest columns;
    columns.set(ovdbciLastDBWriteTime);
    result = read->AddColumnOfInterest(columns, FALSE);
    if (result >= 0) result = read->WatchEvent(ovdbevtAll, this);
  }
  // On failure m_pRead stays null, which marks a relay that watches nothing: StartDispatching then
  // returns false and DispatchPending does nothing.
  if (result < 0 || read == nullptr) {
    if (connection != nullptr) m_strError = static_cast<const wchar_t*>(connection->GetLastErrorText());
    CLogEntry(1) << L"COVDBChangeListenerAccu: the library's changes cannot be watched (" << m_strError << L")";
    if (read != nullptr) read->Release();
    return;
  }
  m_pRead = read;
}

COVDBChangeListenerAccu::~COVDBChangeListenerAccu() {
  StopWatching();
  if (m_pConnection != nullptr) m_pConnection->Release();
}

void COVDBChangeListenerAccu::StopWatching() {
  CDispatchJob* job = nullptr;
  CEventTriggeredThread* worker = nullptr;
  IOVDBRead* read = nullptr;
  {
    // A tick on its way finishes before the watch goes.
    std::lock_guard<std::mutex> hold(m_dispatchLock);
    // The members are taken over and cleared under the lock, so a second call, such as the
    // destructor's, finds nothing to do. The job is removed after the lock is released, since a
    // tick may be waiting for that lock in DispatchPending.
    job = m_pDispatch;
    worker = m_pWorker;
    m_pDispatch = nullptr;
    m_pWorker = nullptr;
    if (job != nullptr) job->Forget();
    read = m_pRead;
    m_pRead = nullptr;
  }
  if (job != nullptr) {
    if (worker != nullptr) worker->RemoveJob(job->GetTimer());
    job->Release();
  }
  if (worker != nullptr) worker->Release();
  if (read != nullptr) read->Release();
}

bool COVDBChangeListenerAccu::StartDispatching(CEventTriggeredThread* worker, LONG periodMs) {
  if (worker == nullptr || periodMs <= 0) return false;
  std::lock_guard<std::mutex> hold(m_dispatchLock);
  if (m_pRead == nullptr) return false;
  // Already running: the worker and period of this call are ignored.
  if (m_pDispatch != nullptr) return true;
  HANDLE timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  if (timer == nullptr) return false;
  LARGE_INTEGER due{};
  // The cast comes before the product, which as a LONG would overflow from 214749 ms on. 250 ms
  // gives -2500000.
  due.QuadPart = -static_cast<LONGLONG>(periodMs) * 10000;  // relative, in 100 ns
  if (!SetWaitableTimer(timer, &due, periodMs, nullptr, nullptr, FALSE)) {
    CloseHandle(timer);
    return false;
  }
  auto* job = new CDispatchJob(this, timer);
  if (!worker->AddJob(job, timer)) {
    // Releasing the job closes the timer as well, so there is no CloseHandle here, unlike in the
    // branch above.
    job->Release();
    return false;
  }
  worker->AddRef();
  m_pWorker = worker;
  m_pDispatch = job;
  return true;
}

bool COVDBChangeListenerAccu::IsDispatching() const {
  std::lock_guard<std::mutex> hold(m_dispatchLock);
  return m_pDispatch != nullptr;
}

void COVDBChangeListenerAccu::DispatchPending() {
  // Listeners told during the dispatch run with this lock held. They must not call StopWatching,
  // StartDispatching or IsDispatching, since std::mutex cannot be locked twice by one thread.
  std::lock_guard<std::mutex> hold(m_dispatchLock);
  if (m_pRead == nullptr) return;
  if (m_pConnection == nullptr) {
    // The watch is on the calling thread's connection of the library.
    OVDBDispatchEvents();
    return;
  }
  try {
    m_pConnection->GetDatabase()->DispatchEvents();
  } catch (const IBPP::Exception& e) {
    // Not repeated: the next tick dispatches again.
    CLogEntry(2) << L"COVDBChangeListenerAccu: dispatching failed\n" << e;
  }
}

// Neither the event's number nor its read is passed on; a listener learns only that something has
// changed.
void COVDBChangeListenerAccu::OnEvent(int, IOVDBRead*) {
  CGuardedWalk walk(*this);
  for (IOVDBChangeListener* listener : walk) listener->OnDatabaseChanged();
}
