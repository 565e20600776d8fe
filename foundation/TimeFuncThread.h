#pragma once
// The player clock: one thread at time-critical priority that calls the
// playback engine's OnPlayerClockTick about every 25 ms with the time that
// really passed since the previous tick. It measures with the performance
// counter and waits in steps of at most 1 ms near the end of each period
// (the system's sleep granularity is coarse); without the counter it falls
// back to timeGetTime with plain 25 ms sleeps.
//
// The application owns the one clock; its main loop starts it on its first
// pass and ends the program, with a reported failure, when Start fails.

#include <atomic>

#include "platform/win32/base/Types.h"

class COVJorvoThread;

// The playback engine's tick (OnPlayerClockTick): runs on the clock thread
// and must be fast; it takes no lock of the clock's.
class IPlayerClockTick {
 public:
  virtual void OnPlayerClockTick(double elapsedMilliseconds) = 0;

 protected:
  ~IPlayerClockTick() = default;
};
// Installed by the playback engine; without it the ticks reach nobody, as
// when no play engine exists.
IPlayerClockTick* SetPlayerClockTickSink(IPlayerClockTick* sink);
// Takes the sink away and returns once no tick runs in it any more (one
// that had begun ends first), at most after `milliseconds`; the previous
// sink. For a shut-down that then takes a lock a tick takes (the engine
// lock): a tick that waited for it would keep the clock from ending. Must
// not be called while holding such a lock. False in `drained` (when given)
// when a tick still ran after the time.
IPlayerClockTick* DetachPlayerClockTickSink(DWORD milliseconds, bool* drained = nullptr);

// Where the clock reads time and how it waits. The default is the system:
// QueryPerformanceFrequency/Counter, timeGetTime, Sleep and the waitable
// timer bound by name from "kernel32.dll". Tests install their own.
class IPlayerClockSource {
 public:
  virtual BOOL QueryFrequency(LARGE_INTEGER* frequency) = 0;
  virtual BOOL QueryCounter(LARGE_INTEGER* counter) = 0;
  virtual DWORD TimeGetTime() = 0;
  virtual void Sleep(DWORD milliseconds) = 0;
  // An auto-reset waitable timer, or null when there is none.
  virtual HANDLE OpenStepTimer() = 0;
  // Arms the timer (relative due time in 100 ns units, negative) and waits
  // for it at most 1 ms; false when arming failed (the caller sleeps 1 ms).
  virtual bool WaitStep(HANDLE timer, LONGLONG dueTime) = 0;
  virtual void CloseStepTimer(HANDLE timer) = 0;

 protected:
  ~IPlayerClockSource() = default;
};
IPlayerClockSource* GetSystemPlayerClockSource();

class CTimeFuncThread {
 public:
  CTimeFuncThread();
  virtual ~CTimeFuncThread();
  CTimeFuncThread(const CTimeFuncThread&) = delete;
  CTimeFuncThread& operator=(const CTimeFuncThread&) = delete;

  // FALSE at once while a clock thread exists. Otherwise starts the thread
  // "TimeFuncThread" (priority 15, crash guard, COM and AVI file
  // environment) and waits up to 1000 ms for it to report that it runs.
  // FALSE with the reason in GetLastError: the thread's creation error, or
  // ERROR_TIMEOUT when it did not report (it has been stopped again then).
  BOOL Start();
  // FALSE when no clock runs. Otherwise ends the clock and waits for the
  // thread under the waiting dialog (30000 ms, feedback after 5000 ms). When
  // the thread ended the object is freed; after a time-out it is kept (and
  // Start keeps refusing). TRUE in both cases.
  BOOL Stop();

  // The thread object while the clock runs (tests, diagnostics).
  COVJorvoThread* GetThread() const { return m_pThread; }

  // The time source for the clocks started from now on (null: the system).
  static void SetClockSource(IPlayerClockSource* source);
  // The wait bounds of Start and Stop (tests; 0 restores 1000 and 30000 ms).
  static void SetWaitBoundsForTesting(DWORD startMilliseconds, DWORD stopMilliseconds);

  struct CShared;

 private:
  // Non-zero while the clock shall run. The thread reads the flag of the
  // shared start record, which lives until both sides let it go, so a clock
  // thread that outlives its object (a stop that timed out) never reads
  // freed memory.
  std::atomic<LONG> m_nRunning;
  COVJorvoThread* m_pThread;
  CShared* m_pShared;
};

// The clock thread's body (exposed for the tests of its timing).
UINT TimeFuncThreadProc(LPVOID startRecord);
