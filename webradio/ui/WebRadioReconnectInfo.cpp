/*
 * Grants reconnect attempts by comparing the time since the last loss with a delay that grows with
 * the attempts already granted.
 */
#include "webradio/ui/WebRadioReconnectInfo.h"

#include <ctime>

#include "config/SettingsLibrary.h"

int64_t CWebRadioReconnectInfo::GetTime() const { return int64_t(std::time(nullptr)); }

void CWebRadioReconnectInfo::StartReconnect() {
  // The lock is not recursive and is held while GetTime runs, so an override must not call back
  // into the locking methods.
  std::lock_guard<std::mutex> lock(m_Lock);
  m_nLastLoss = GetTime();
  m_bStopped = false;
  m_nAttempts = 0;
}

void CWebRadioReconnectInfo::StopReconnect() {
  std::lock_guard<std::mutex> lock(m_Lock);
  m_nAttempts = 0;
  m_bStopped = true;
}

bool CWebRadioReconnectInfo::IsReconnectDue() {
  std::lock_guard<std::mutex> lock(m_Lock);
  if (!armed || m_bStopped) return false;
  // With the delays of this class, attempts 0 and 1 come due 6 and 21 whole seconds after the
  // loss. A refused ask is not counted.
  if (GetTime() - m_nLastLoss <= GetRetryDelay(m_nAttempts)) return false;
  const int limit = g_regWebRadio_MaxNumOfReconnect;
  if (limit != -1 && m_nAttempts >= limit) return false;
  ++m_nAttempts;
  return true;
}
