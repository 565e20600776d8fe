/*
 * Gives a thread its COM apartment and AVI file library and takes them away again. The three
 * atomic pointers are process-wide and read anew at each step, so a replacement also affects
 * threads already set up. Each environment's own flag pairs one begin with one end.
 */
#include "foundation/ThreadEnvironment.h"

#include <atomic>

#include "platform/com/ComApi.h"

namespace {
std::atomic<IAviFileLibrary*> g_aviFileLibrary{nullptr};
std::atomic<ThreadDatabaseLogout> g_databaseLogout{nullptr};
std::atomic<IThreadComApartment*> g_comOverride{nullptr};

HRESULT EnterApartment(BOOL singleThreaded) {
  if (IThreadComApartment* apartment = g_comOverride.load()) return apartment->Enter(singleThreaded);
  return singleThreaded ? CoInitialize(nullptr) : CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}

void LeaveApartment() {
  if (IThreadComApartment* apartment = g_comOverride.load()) {
    apartment->Leave();
    return;
  }
  CoUninitialize();
}
}  // namespace

void COVThreadEnvironmentAccu::NotifyThreadBegin() {
  CGuardedWalk walk(*this);
  // The BOOL result is ignored: an environment that is already set up does not stop the walk.
  for (IOvThreadEnvironment* environment : walk) environment->OnThreadBegin();
}

void COVThreadEnvironmentAccu::NotifyThreadEnd() {
  CGuardedWalk walk(*this);
  for (IOvThreadEnvironment* environment : walk) environment->OnThreadEnd();
}

COVJorvoThreadEnvironment::COVJorvoThreadEnvironment(BOOL initialiseNow, BOOL singleThreadedApartment)
    : m_bInitialised(FALSE), m_bSingleThreadedApartment(singleThreadedApartment), m_hrCom(E_FAIL) {
  if (initialiseNow) OnThreadBegin();
}

BOOL COVJorvoThreadEnvironment::OnThreadBegin() {
  if (m_bInitialised) return FALSE;
  // Set whatever COM answers, so OnThreadEnd still logs out and ends the AVI library after a
  // failed Enter.
  m_bInitialised = TRUE;
  m_hrCom = EnterApartment(m_bSingleThreadedApartment);
  if (IAviFileLibrary* avi = g_aviFileLibrary.load()) avi->AVIFileInit();
  return TRUE;
}

BOOL COVJorvoThreadEnvironment::OnThreadEnd() {
  if (!m_bInitialised) return FALSE;
  m_bInitialised = FALSE;
  LogoutThreadFromDatabase();
  if (IAviFileLibrary* avi = g_aviFileLibrary.load()) avi->AVIFileExit();
  // With RPC_E_CHANGED_MODE (thread already in the other apartment kind) nothing was entered, so
  // leaving would undo someone else's CoInitialize.
  if (SUCCEEDED(m_hrCom)) LeaveApartment();
  return TRUE;
}

IAviFileLibrary* SetAviFileLibrary(IAviFileLibrary* library) { return g_aviFileLibrary.exchange(library); }

ThreadDatabaseLogout SetThreadDatabaseLogout(ThreadDatabaseLogout logout) { return g_databaseLogout.exchange(logout); }

int LogoutThreadFromDatabase() {
  // Loaded once, so the null test and the call use the same pointer.
  ThreadDatabaseLogout logout = g_databaseLogout.load();
  return logout != nullptr ? logout() : 0;
}

IThreadComApartment* SetThreadComApartment(IThreadComApartment* apartment) {
  return g_comOverride.exchange(apartment);
}
