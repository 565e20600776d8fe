#pragma once
// CReconnectingMp3WebRadioStream: the MP3 station stream the program uses.
// It follows the connection through the session's statuses and makes a
// lost connection again at the times its reconnect clock grants (just
// after 5, 20, 35 ... seconds from the loss); a watchdog thread wakes every
// second for that, and takes a connection attempt that hangs for more than
// 120 seconds for lost. A station that cannot be reached at the first play
// is not retried, nor is one the user stopped.

#include <atomic>
#include <cstdint>
#include <thread>

#include "webradio/streams/Mp3WebRadioStream.h"
#include "webradio/ui/WebRadioReconnectInfo.h"

class CReconnectingMp3WebRadioStream : public CMp3WebRadioStream {
 public:
  enum StreamState : int32_t {
    eInitial = 0,
    eConnecting = 1,
    eConnected = 2,
    eDisconnected = 3,
    eConnectingToo = 4,
    eShuttingDown = 5,
    eStopped = 6,
  };
  static constexpr int64_t kConnectTimeoutSeconds = 120;

  explicit CReconnectingMp3WebRadioStream(const CRadioDef& station);

  StreamState GetStreamState() const { return m_State.load(); }
  bool IsReconnecting() const override;
  // Session statuses (WinINet numbers) drive the state.
  void OnStatus(DWORD status) override;

 protected:
  ~CReconnectingMp3WebRadioStream() override;

  bool OnStreamClose(int mode) override;
  bool OnStreamPlay(int mode) override;
  bool OnStreamStop(int mode) override;
  void OnStreamReconnect(int mode);
  void SetStreamState(StreamState state);
  // The watchdog's one pass: a due reconnect, a hanging attempt.
  void CheckConnection();

 private:
  void ReconnectThread();

  std::atomic<StreamState> m_State{eInitial};
  CWebRadioReconnectInfo m_Reconnect;
  std::atomic<int64_t> m_nLastChange{0};
  std::atomic<bool> m_bStopWatchdog{false};
  std::thread m_Watchdog;
  std::atomic<bool> m_bWatchdogRunning{false};
  std::atomic<bool> m_bPlayFinished{false};
  std::atomic<bool> m_bReconnecting{false};
  std::atomic<int> m_nLastPlayMode{eCommandPlayer};
};
