#pragma once
// CWebRadioReconnectInfo: the clock that paces the reconnect attempts of a
// stream whose connection was lost. Attempt n (from 0) is granted at the
// first ask made more than 15 * n + 5 seconds after the loss, up to the
// "MaxNumOfReconnect" setting (section "WebRadio"; -1 for no limit) per
// loss. Every operation takes the clock's own lock.

#include <atomic>
#include <cstdint>
#include <mutex>

class CWebRadioReconnectInfo {
 public:
  virtual ~CWebRadioReconnectInfo() = default;

  // The current time in whole seconds since 1970.
  virtual int64_t GetTime() const;
  // Seconds after the loss at which the attempt is granted.
  virtual int64_t GetRetryDelay(int attempt) const { return int64_t(attempt) * 15 + 5; }

  // A loss now: the count starts again.
  void StartReconnect();
  void StopReconnect();
  // True when the next attempt is due (and counts it).
  bool IsReconnectDue();

  // Set when the connection closed, cleared when the stream is connected;
  // the owning stream writes it.
  std::atomic<bool> armed{false};

 private:
  mutable std::mutex m_Lock;
  int64_t m_nLastLoss = 0;
  int m_nAttempts = 0;
  bool m_bStopped = false;
};
