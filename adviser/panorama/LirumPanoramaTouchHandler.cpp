#include "adviser/panorama/LirumPanoramaTouchHandler.h"

#include <thread>

#include "config/CRMCounterTable.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Messages.h"

CLirumPanoramaTouchHandler::~CLirumPanoramaTouchHandler() { StopTimer(); }

long CLirumPanoramaTouchHandler::Release() {
  const long left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}

void CLirumPanoramaTouchHandler::OnPress() { OnPressFrom(GetMessageExtraInfo()); }

void CLirumPanoramaTouchHandler::OnRelease() { OnReleaseFrom(GetMessageExtraInfo()); }

void CLirumPanoramaTouchHandler::OnPressFrom(LPARAM extraInfo) {
  if (IsTouchMessage(extraInfo)) {
    ++g_crmVISION_Touch_Pan;
    m_nState.store(eTouch);
  } else {
    m_nState.store(eMouse);
  }
}

void CLirumPanoramaTouchHandler::OnReleaseFrom(LPARAM extraInfo) {
  if (IsTouchMessage(extraInfo)) StartReleaseTimer();
}

void CLirumPanoramaTouchHandler::StopTimer() {
  // A live timer is stopped (timeKillEvent returns after a callback that
  // runs meanwhile has finished; that one finds its id gone and leaves the
  // handler alone). A timer that is firing is waited for: it gives the id
  // back as the last thing it does with the handler.
  for (;;) {
    UINT id = m_nTimerId.load();
    if (id == 0) return;
    if (id == kTimerFiring) {
      std::this_thread::yield();
      continue;
    }
    if (m_nTimerId.compare_exchange_strong(id, 0)) {
      if (id != kTimerPending) timeKillEvent(id);
      return;
    }
  }
}

void CLirumPanoramaTouchHandler::StartReleaseTimer() {
  StopTimer();
  m_nState.store(eTouch);
  // Pending before the timer exists: a timer that fires before
  // timeSetEvent has returned takes that as its own.
  m_nTimerId.store(kTimerPending);
  const UINT id = timeSetEvent(static_cast<UINT>(m_nReleaseDelay), 0, &CLirumPanoramaTouchHandler::OnTimer,
                               reinterpret_cast<DWORD_PTR>(this), TIME_ONESHOT);
  UINT expected = kTimerPending;
  // Unless it has fired already, the id is the timer's from now on.
  m_nTimerId.compare_exchange_strong(expected, id);
}

void CALLBACK CLirumPanoramaTouchHandler::OnTimer(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* self = reinterpret_cast<CLirumPanoramaTouchHandler*>(user);
  // Only the handler's live timer writes; a stopped one does not.
  UINT expected = id;
  if (!self->m_nTimerId.compare_exchange_strong(expected, kTimerFiring)) {
    expected = kTimerPending;
    if (!self->m_nTimerId.compare_exchange_strong(expected, kTimerFiring)) return;
  }
  self->m_nState.store(eReleased);
  // The last touch of the handler: its destructor may go on from here.
  self->m_nTimerId.store(0);
}
