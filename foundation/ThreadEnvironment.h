#pragma once
// What a thread sets up on itself when it begins and undoes when it ends.
//
// COVJorvoThreadEnvironment is the application's environment: on begin it
// enters a COM apartment and initialises the AVI file library; on end it
// logs the thread out of the media library database, ends the AVI file
// library and leaves COM, in that order. The database and the AVI file
// library are reached through seams that their subsystems fill in when they
// exist (below); without them those steps do nothing, as the real calls do
// when the library holds nothing for the thread.

#include "foundation/ListenerAccu.h"
#include "platform/win32/base/Types.h"

class IOvThreadEnvironment {
 public:
  // Both run on the thread itself. OnThreadBegin may be called again while
  // the environment is already set up (a guarded thread body that restarts).
  virtual BOOL OnThreadBegin() = 0;
  virtual BOOL OnThreadEnd() = 0;
  virtual ~IOvThreadEnvironment() = default;
};

// The environment list of a thread (and of the application's main thread).
// Begin and end are told in list order, under the list's lock.
class COVThreadEnvironmentAccu : public CListenerAccuEx<IOvThreadEnvironment> {
 public:
  void NotifyThreadBegin();
  void NotifyThreadEnd();
};

class COVJorvoThreadEnvironment : public IOvThreadEnvironment {
 public:
  // initialiseNow: set up COM and the AVI file library on the calling thread
  // at once. singleThreadedApartment: CoInitialize instead of
  // CoInitializeEx(COINIT_MULTITHREADED). The application keeps one made
  // with (false, true) for its main thread.
  COVJorvoThreadEnvironment(BOOL initialiseNow, BOOL singleThreadedApartment);
  ~COVJorvoThreadEnvironment() override = default;

  // FALSE and nothing done when already set up. A failing COM result is kept
  // (the thread runs on; AVIFileInit is called all the same).
  BOOL OnThreadBegin() override;
  // FALSE when not set up. CoUninitialize only for a non-negative kept COM
  // result, so S_FALSE (already initialised) is balanced too.
  BOOL OnThreadEnd() override;

  BOOL IsInitialised() const { return m_bInitialised; }
  HRESULT GetComResult() const { return m_hrCom; }

 private:
  BOOL m_bInitialised;
  BOOL m_bSingleThreadedApartment;
  HRESULT m_hrCom;
};

// The Video for Windows file library (AVIFileInit/AVIFileExit); the video
// layer installs its implementation. Without one both calls do nothing.
class IAviFileLibrary {
 public:
  virtual void AVIFileInit() = 0;
  virtual void AVIFileExit() = 0;

 protected:
  ~IAviFileLibrary() = default;
};
// Returns the library it replaces.
IAviFileLibrary* SetAviFileLibrary(IAviFileLibrary* library);

// CDBAccessMap::LogoutGlobalMap of the media library database: logs the
// calling thread's connection out of the process-wide access manager (0).
// The database engine installs it when its manager exists; without it the
// log-out does nothing, exactly as with no manager.
using ThreadDatabaseLogout = int (*)();
ThreadDatabaseLogout SetThreadDatabaseLogout(ThreadDatabaseLogout logout);
// Runs the installed log-out for the calling thread (0 without one).
int LogoutThreadFromDatabase();

// The COM apartment calls the environment makes, replaceable for tests
// that watch the order of the steps. The default is the COM library's
// CoInitialize/CoInitializeEx/CoUninitialize.
class IThreadComApartment {
 public:
  virtual HRESULT Enter(BOOL singleThreaded) = 0;
  virtual void Leave() = 0;

 protected:
  ~IThreadComApartment() = default;
};
// Null restores the COM library's calls. Returns the previous override.
IThreadComApartment* SetThreadComApartment(IThreadComApartment* apartment);
