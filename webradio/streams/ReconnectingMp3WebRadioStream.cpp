#include "webradio/streams/ReconnectingMp3WebRadioStream.h"

#include <chrono>
#include <ctime>
#include <mutex>

#include "platform/wininet/WinInet.h"

namespace {

int64_t Now() { return int64_t(std::time(nullptr)); }

}  // namespace

CReconnectingMp3WebRadioStream::CReconnectingMp3WebRadioStream(const CRadioDef& station)
    : CMp3WebRadioStream(station) {
  m_Reconnect.armed = false;
  m_Watchdog = std::thread([this] { ReconnectThread(); });
}

CReconnectingMp3WebRadioStream::~CReconnectingMp3WebRadioStream() {
  if (m_Watchdog.joinable()) {
    const StreamState state = m_State.load();
    if (state != eInitial && state != eStopped) SetStreamState(eShuttingDown);
    m_Reconnect.armed = false;
    m_bStopWatchdog = true;
    m_Watchdog.join();
  }
}

void CReconnectingMp3WebRadioStream::SetStreamState(StreamState state) {
  m_State.store(state);
  m_nLastChange.store(Now());
}

bool CReconnectingMp3WebRadioStream::IsReconnecting() const {
  return m_bReconnecting.load() || (m_Reconnect.armed.load() && m_State.load() == eDisconnected);
}

bool CReconnectingMp3WebRadioStream::OnStreamPlay(int mode) {
  m_bPlayFinished = false;
  m_nLastPlayMode = mode;
  const bool played = CMp3WebRadioStream::OnStreamPlay(mode);
  // A failed play closed the stream (disconnected); a good one waits for
  // the connection's statuses.
  if (played) SetStreamState(eConnecting);
  m_bPlayFinished = true;
  return played;
}

bool CReconnectingMp3WebRadioStream::OnStreamStop(int mode) {
  // A stop from a failing first play (not a reconnect): the station is not
  // retried.
  if (!m_bPlayFinished && !m_bReconnecting) m_Reconnect.armed = false;
  const bool stopped = CMp3WebRadioStream::OnStreamStop(mode);
  SetStreamState(eStopped);
  return stopped;
}

bool CReconnectingMp3WebRadioStream::OnStreamClose(int mode) {
  const bool closed = CMp3WebRadioStream::OnStreamClose(mode);
  SetStreamState(eDisconnected);
  return closed;
}

void CReconnectingMp3WebRadioStream::OnStatus(DWORD status) {
  switch (status) {
    case INTERNET_STATUS_RESOLVING_NAME:
    case INTERNET_STATUS_NAME_RESOLVED:
    case INTERNET_STATUS_CONNECTING_TO_SERVER:
    case INTERNET_STATUS_SENDING_REQUEST:
    case INTERNET_STATUS_REQUEST_SENT:
      SetStreamState(eConnecting);
      break;
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
    case INTERNET_STATUS_RECEIVING_RESPONSE:
    case INTERNET_STATUS_RESPONSE_RECEIVED:
      SetStreamState(eConnected);
      m_Reconnect.armed = false;
      m_Reconnect.StopReconnect();
      break;
    case INTERNET_STATUS_CLOSING_CONNECTION:
    case INTERNET_STATUS_CONNECTION_CLOSED:
    case INTERNET_STATUS_HANDLE_CLOSING:
      // A stop by the user ends in state 6 right after; that state blocks
      // the reconnect.
      SetStreamState(eDisconnected);
      m_Reconnect.armed = true;
      m_Reconnect.StartReconnect();
      break;
    default: break;
  }
  CMp3WebRadioStream::OnStatus(status);
}

void CReconnectingMp3WebRadioStream::OnStreamReconnect(int mode) {
  if (m_State.load() != eDisconnected) return;
  std::unique_lock<std::recursive_timed_mutex> lock(m_StreamLock, std::defer_lock);
  if (!lock.try_lock_for(std::chrono::seconds(1))) return;  // asked again at the next pass
  if (m_State.load() != eDisconnected) return;
  m_bReconnecting = true;
  OnStreamPlay(mode);
  m_bReconnecting = false;
}

void CReconnectingMp3WebRadioStream::CheckConnection() {
  // A station that refused us (an ICY error reply) stays refused.
  if (IsUsable() && m_Reconnect.IsReconnectDue()) OnStreamReconnect(m_nLastPlayMode.load());
  const int64_t idle = Now() - m_nLastChange.load();
  const StreamState state = m_State.load();
  if (idle > kConnectTimeoutSeconds && (state == eConnecting || state == eConnectingToo)) SetStreamState(eDisconnected);
}

void CReconnectingMp3WebRadioStream::ReconnectThread() {
  m_bWatchdogRunning = true;
  while (!m_bStopWatchdog) {
    CheckConnection();
    // One second, in steps, so that the end of the stream is not held up.
    for (int i = 0; i < 10 && !m_bStopWatchdog; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  m_bWatchdogRunning = false;
}
