#include "adviser/panorama/LirumPanoramaTouchHandler.h"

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
  // A timer that has fired gave its id back (it may belong to another
  // timer now); one that has not is stopped, and timeKillEvent returns
  // after a callback that runs meanwhile has finished.
  const UINT id = m_nTimerId.exchange(0);
  if (id != 0) timeKillEvent(id);
}

void CLirumPanoramaTouchHandler::StartReleaseTimer() {
  StopTimer();
  m_nState.store(eTouch);
  m_nTimerId.store(timeSetEvent(static_cast<UINT>(m_nReleaseDelay), 0, &CLirumPanoramaTouchHandler::OnTimer,
                                reinterpret_cast<DWORD_PTR>(this), TIME_ONESHOT));
}

void CALLBACK CLirumPanoramaTouchHandler::OnTimer(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* self = reinterpret_cast<CLirumPanoramaTouchHandler*>(user);
  UINT expected = id;
  // Only the handler's live timer writes; a stopped one does not.
  if (self->m_nTimerId.compare_exchange_strong(expected, 0)) self->m_nState.store(eReleased);
}
