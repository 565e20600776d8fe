#pragma once
// Start-up work that must not delay the main window: a worker
// "DelayedInitThread", started once the window shows, waits a while at idle
// priority, makes sure the library is open and starts the watch folders with
// a walk of each (what arrived while the program was closed). One run at a
// time; the main window's shut-down waits for a running one.

#include "platform/win32/base/Types.h"

class CDelayedInitialization {
 public:
  // Starts the worker; it begins its work `delayMs` later. False when a
  // run is going on already or no thread could be made.
  static bool Start(DWORD delayMs = 5000);
  // Asks a running worker to end early (its delay ends at once) and waits
  // up to `timeoutMs` for it, with the program's wait dialog after 5 s.
  // True when no worker runs (any more).
  static bool WaitForDelayedInit(DWORD timeoutMs = 30000);
  // Whether a run is going on.
  static bool IsRunning();
  // Runs that got through their work (for tests and the log).
  static long GetCompletedRuns();
};

// The shut-down's wait (`WaitForDelayedInit` with its defaults).
void WaitForDelayedStartupWork();
