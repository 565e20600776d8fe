#pragma once
// Where the application object meets the engines, managers and windows of
// subsystems that install themselves: the main window, the file-system
// manager, the video thread, the device host, the play engine, the job queue.
//
// Each owner installs one object at start (before the application object
// runs its start-up) and removes it at exit. A stage whose owner has
// installed nothing logs that its part is not available and the start-up
// goes on; once an owner is installed, its stage's failure ends the start-up
// as a missing engine would.

#include <memory>

#include "platform/win32/base/Types.h"

class CDialog;
class CRaradaDoApp;

// The window of one GUI mode (2 and 5 have one). The application runs it
// modally, then deletes it.
class IMainWindowFactory {
 public:
  virtual ~IMainWindowFactory() = default;
  // A new main window for `mode`, or null when it cannot be made.
  virtual CDialog* CreateMainWindow(CRaradaDoApp& app, int mode) = 0;
};
// Messages the application posts to its main window for requests of other
// instances. kMainWindowOpenPath's wParam is a new[]'ed text the window
// deletes with delete[].
constexpr UINT kMainWindowOpenPath = 1283;
constexpr UINT kMainWindowActivate = 1284;
constexpr UINT kMainWindowWords = 1368;  // wParam, lParam: the two values
constexpr UINT kMainWindowAutoPlay = 1380;
constexpr UINT kMainWindowImportMusicCommand = 34070;  // WM_COMMAND

// Returns the factory it replaces; null removes it.
IMainWindowFactory* SetMainWindowFactory(IMainWindowFactory* factory);
IMainWindowFactory* GetMainWindowFactory();

// The start-up splash: a window on a thread of its own that shows the line
// of the running stage.
class IAppSplash {
 public:
  virtual ~IAppSplash() = default;
  // Starts the splash of the skin in `skinFolder` on its thread and returns
  // without waiting for its window; false when it could not.
  virtual bool Start(const wchar_t* skinFolder) = 0;
  // Returns once the splash's window is up (or could not be made), at most
  // a few seconds; called before the GUI thread makes a window of its own.
  virtual void WaitUntilShown() {}
  virtual void SetText(const wchar_t* text) = 0;
  // Ends it with `owner` as the window that takes over; false when the
  // splash did not end in time (its object is then left to its thread).
  virtual bool Stop(HWND owner) = 0;
};
class ISplashFactory {
 public:
  virtual ~ISplashFactory() = default;
  virtual IAppSplash* CreateSplash() = 0;
  // Any thread, ahead of the splash: reads what the splash of the skin in
  // `skinFolder` shows first; the answer keeps it until it goes.
  virtual std::shared_ptr<void> Prefetch(const wchar_t*) { return nullptr; }
};
// Without a factory the program starts without a splash.
ISplashFactory* SetSplashFactory(ISplashFactory* factory);
ISplashFactory* GetSplashFactory();

// The engines of the start-up, in the order their stages run.
enum class EAppEngine : int {
  FileSystemManager = 0,  // "Init file system manager"
  VideoThread,            // "VideoEngine": Start hands over the event it sets when ready
  DeviceHost,             // portable-device plug-ins
  PlayEngine,             // "Load DirectSound devices"
  JobQueue,               // "JobList.xml" and its worker
  Count
};

class IAppEngine {
 public:
  virtual ~IAppEngine() = default;
  // The stage's work; FALSE ends the start-up. `readyEvent` is the video
  // thread's event (null for the others).
  virtual BOOL Start(CRaradaDoApp& app, HANDLE readyEvent) = 0;
  // The engine's part of the shut-down (its own order within Shutdown).
  virtual void Stop(CRaradaDoApp& app) = 0;
};
IAppEngine* SetAppEngine(EAppEngine which, IAppEngine* engine);
IAppEngine* GetAppEngine(EAppEngine which);
// The name the start-up's log gives the engine.
const wchar_t* AppEngineName(EAppEngine which);

