#pragma once
// Start-up work that must not delay the main window: a worker
// "DelayedInitThread", started once the window shows, waits a while at idle
// priority, then counts the program start in the usage statistics, makes
// sure the library is open, takes the demo content's first start, starts
// the watch folders with a walk of each (what arrived while the program was
// closed), checks whether the library still needs its similarity analysis,
// registers the file types at the first start (the auto-update check at
// the others) and hands its findings to the GUI thread, where the analysis
// and the demo content's scan are queued. One run at a time; the main
// window's shut-down waits for a running one.

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

// What one run found (the GUI step acts on it).
struct SDelayedInitFindings {
  // "ScanDemoContent" of "FirstStart" was not set yet.
  bool firstStart = false;
  // The demo content's folder when it exists and could be read; empty otherwise.
  OvOSAL::OvString demoFolder;
  // The library holds audio files that need their analysis (or, without the
  // analysis after imports, the analysis service has obsolete ones).
  bool analysisPending = false;
  bool fileTypesRegistered = false;
  bool updateCheckAsked = false;
};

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
  // The findings of the last run that got through its work.
  static SDelayedInitFindings GetLastFindings();
  // The GUI-thread step of a run's findings: the analysis is started when
  // it is pending and not left to the question after imports; the demo
  // content's folder is read into the library with the import options.
  // Answers how many jobs were queued.
  static int RunGuiStep(const SDelayedInitFindings& findings);
  // Where the demo content lives: "My Music\MP3s" in the program's folder.
  static OvOSAL::OvString GetDemoContentFolder();
  // Tests: the demo content's folder (null: the program's).
  static void SetDemoContentFolderForTesting(const wchar_t* folder);
};

// The shut-down's wait (`WaitForDelayedInit` with its defaults).
void WaitForDelayedStartupWork();
