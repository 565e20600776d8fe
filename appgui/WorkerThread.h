#pragma once
// CJorvoThread: a worker thread fed through its own message queue. The
// derived class supplies the thread function and RequestStop (which posts
// whatever makes the thread function return, typically a message of kind 0).
//
// The thread function receives a CJorvoThreadStartRecord that lives on the
// starter's stack: it copies what it needs and then signals m_hStartEvent,
// first thing, because Start waits for that without a time-out.
//
// Lifetime: a thread that does not end within 500 ms of RequestStop is left
// running and Stop reports false. The queue is a member, so the object must
// not go while that thread still runs: the destructor waits (without a
// time-out) for a thread that Stop gave up on before the queue is freed.

#include "foundation/MsgQueue.h"
#include "foundation/OvString.h"
#include "platform/mfc/WinThread.h"
#include "platform/win32/base/Types.h"

class COVJorvoThread;

struct CJorvoThreadStartRecord {
  OvOSAL::CMsgQueue* m_pQueue;
  HANDLE m_hStartEvent;  // auto-reset; set by the thread function once it copied the record
};

class CJorvoThread {
 public:
  // name null: "jorvothread".
  CJorvoThread(int queueCapacity, int elementSize, AFX_THREADPROC threadFunction, const wchar_t* name);
  virtual ~CJorvoThread();
  CJorvoThread(const CJorvoThread&) = delete;
  CJorvoThread& operator=(const CJorvoThread&) = delete;

  // False when the thread already runs or the queue is incomplete; else
  // starts the thread, waits for its start event and returns whether the
  // thread was created.
  virtual bool Start();
  // False when no thread runs, or when it did not end within 500 ms of
  // RequestStop (it keeps running; a later Stop may try again).
  virtual bool Stop();
  virtual void RequestStop() = 0;

  bool IsRunning() const { return m_pThread != nullptr; }
  OvOSAL::CMsgQueue& GetQueue() { return m_queue; }
  const OvOSAL::OvString& GetName() const { return m_strName; }

  static constexpr DWORD kStopTimeoutMs = 500;

 protected:
  // Joins a thread Stop gave up on and frees its object. Derived classes
  // whose thread function uses their own members call it at the end of
  // their destructor, after Stop.
  void JoinAbandoned();

  COVJorvoThread* m_pThread;
  AFX_THREADPROC m_pfnThread;
  OvOSAL::CMsgQueue m_queue;
  OvOSAL::OvString m_strName;
};
