#pragma once
// Start-up work that must not delay the main window: a worker
// "DelayedInitThread", started once the window shows, waits a while at idle
// priority, then counts the program start in the usage statistics, notes
// the per-user settings left over from a switched-off multi-user support,
// makes sure the library is open, takes the demo content's first start,
// starts the portable-device search and the watch folders with a walk of
// each (what arrived while the program was closed), checks whether the
// library still needs its similarity analysis, starts the library's
// automatic backup service, has the navigator trees refresh every CD drive,
// registers the file types at the first start (the auto-update check at the
// others) and hands its findings to the GUI thread, where the library change
// watcher is made, the file associations another program took are offered
// for restoring, the left-over settings are offered for deletion and the
// analysis and the demo content's scan are queued. One run at a time; the
// main window's shut-down waits for a running one.

#include <functional>
#include <string>
#include <vector>

#include "foundation/OvString.h"
#include "platform/win32/base/Types.h"

namespace ovdba {
class IOVDBFileWatcher;
}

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
  // Bytes of per-user settings folders left after multi-user support was
  // switched off; 0 when there are none (or the support is on).
  ULONGLONG obsoleteUserSettings = 0;
  // The portable-device manager was there and asked to search.
  bool portableSearchStarted = false;
  // The library's automatic backup service answered its start.
  bool backupServiceStarted = false;
  // The CD drives' roots whose refresh was posted to the GUI thread.
  std::vector<std::wstring> refreshedDrives;
};

// What the program connects; each part may stay empty.
struct SDelayedInitHooks {
  // Starts the portable-device manager's search; false when there is none.
  std::function<bool()> startPortableDevices;
  // The CD drives' roots ("D:\"), in drive order. Empty: the drive
  // manager's optical drives.
  std::function<std::vector<std::wstring>()> cdDrives;
  // GUI thread: the navigator trees refresh the drive.
  std::function<void(const std::wstring& root)> refreshDrive;
  // GUI thread: asks whether the left-over per-user settings (their size
  // in bytes) may be deleted; true for yes. Without it nothing is deleted.
  std::function<bool(ULONGLONG bytes)> askRemoveUserSettings;
  // A start without questions (the program was started for a task).
  std::function<bool()> silentStart;
  // GUI thread: the check of the program's file associations with its
  // question whether those another program took are restored; 1 when the
  // question was put (the start then asks nothing further), 0 otherwise.
  // Not run in a silent start.
  std::function<int()> checkAssociations;
  // The window the library change watcher posts its notice to.
  std::function<HWND()> mainWindow;
  // Makes the library change watcher on the calling thread's connection.
  // Empty: the library's own (IOVDBFileWatcher::Construct).
  std::function<HRESULT(HWND window, UINT message, ovdba::IOVDBFileWatcher** out)> makeChangeWatcher;
  // The first start: registers the program's chosen file types for the
  // user. Without it the first start registers none and leaves
  // "RegisteredFiletypesPerUser" for a later start.
  std::function<void()> registerFileTypes;
  // The other starts: asks for the automatic update check (once per program
  // run, when it is switched on); true when it was asked.
  std::function<bool()> askUpdateCheck;
  // The library is open (the delayed start's thread): work that waits for
  // it is queued.
  std::function<void()> libraryReady;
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
  // Before that, the library change watcher is made for the main window
  // (message `kMsgLibraryChanged`) and, unless the start is silent, the
  // file associations are checked (their restore question) and, unless
  // that put its question, the left-over per-user settings are offered for
  // deletion.
  // Answers how many jobs were queued.
  static int RunGuiStep(const SDelayedInitFindings& findings);

  // The library change watcher's notice to the main window (WM_USER + 369).
  static constexpr UINT kMsgLibraryChanged = 1393;
  // The main window's answer to that notice: a new-files check of the
  // library is queued with the scan engine (priority 1). False without
  // an engine.
  static bool OnLibraryChanged();
  // Whether a watcher made by a GUI step is held; `ReleaseChangeWatcher`
  // lets it go (the main window's shut-down, while the library is open).
  static bool HasChangeWatcher();
  static void ReleaseChangeWatcher();

  static void SetHooks(SDelayedInitHooks hooks);
  static void ClearHooks();
  // Where the demo content lives: "My Music\MP3s" in the program's folder.
  static OvOSAL::OvString GetDemoContentFolder();
  // Tests: the demo content's folder (null: the program's).
  static void SetDemoContentFolderForTesting(const wchar_t* folder);
};

// The shut-down's wait (`WaitForDelayedInit` with its defaults); the
// library change watcher is let go afterwards.
void WaitForDelayedStartupWork();
