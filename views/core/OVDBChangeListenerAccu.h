#pragma once
// The process-wide relay of the library's change events to the views: it
// watches the library's file rows (C_LastDBWriteTime, which the library
// stamps on every write) and tells every registered listener, on the
// engine's thread, that the library changed. The listeners hand the news to
// their own thread (the database view core requests an update).

#include <mutex>

#include "database/DBEvent.h"
#include "database/OVDBABase.h"
#include "foundation/ListenerAccu.h"
#include "foundation/Singleton.h"

namespace ovdba {
class IOVDBRead;
class CDBAccess;
}  // namespace ovdba

class CEventTriggeredThread;

class IOVDBChangeListener {
 public:
  virtual ~IOVDBChangeListener() = default;
  virtual void OnDatabaseChanged() = 0;
};

class COVDBChangeListenerAccu;

// Makes the relay on the calling thread's library connection and releases
// it (not deletes) at the application's end: the watched query may still
// hold it for a moment.
class COVDBChangeListenerAccuFactory : public ISingletonFactory<COVDBChangeListenerAccu> {
 public:
  BOOL Create(COVDBChangeListenerAccu*& object) override;
  void Destroy(COVDBChangeListenerAccu*& object) override;
};

class COVDBChangeListenerAccu : public ovdba::TOVDBRefCounted<ovdba::IOVDBEventCallback>,
                                public CListenerAccu<IOVDBChangeListener>,
                                public CSingleton<COVDBChangeListenerAccu, COVDBChangeListenerAccuFactory> {
 public:
  // Without a connection the query is made on the calling thread's
  // connection of the library.
  explicit COVDBChangeListenerAccu(ovdba::CDBAccess* connection = nullptr);

  // True while the relay watches the library; when a step failed it stays
  // without events and the engine's error text is kept here.
  bool IsWatching() const { return m_pRead != nullptr; }
  const OvOSAL::OvString& GetLastError() const { return m_strError; }
  // Ends the watch (the query lets its reference on the relay go) and the
  // dispatching.
  void StopWatching();

  // The watch's events are dispatched on the thread whose connection the
  // watch uses: the relay made on a worker (the view cores' thread) has
  // that worker dispatch them every `periodMs` milliseconds. Once; false
  // when the relay does not watch or the worker takes no further job.
  bool StartDispatching(CEventTriggeredThread* worker, LONG periodMs = kDispatchPeriodMs);
  bool IsDispatching() const;
  static constexpr LONG kDispatchPeriodMs = 500;
  // The worker's tick: the pending events of the watch's connection.
  void DispatchPending();

  // The engine's thread: every listener is told.
  void OnEvent(int kind, ovdba::IOVDBRead* query) override;

 protected:
  ~COVDBChangeListenerAccu() override;

 private:
  class CDispatchJob;

  ovdba::IOVDBRead* m_pRead = nullptr;
  // The connection the watch was made on when one was given (counted).
  ovdba::CDBAccess* m_pConnection = nullptr;
  OvOSAL::OvString m_strError;
  // Dispatching and the end of the watch exclude each other.
  mutable std::mutex m_dispatchLock;
  CDispatchJob* m_pDispatch = nullptr;  // counted, under m_dispatchLock
  CEventTriggeredThread* m_pWorker = nullptr;  // counted, under m_dispatchLock
};
