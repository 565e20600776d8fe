#pragma once
// CWmStationReception: the reception of a Windows Media station (HTTP or
// MMS over HTTP) for the player and the recording jobs. A reception thread
// opens the address through the platform's Windows Media stream reader and,
// while a command mode plays, hands the decoded 16-bit PCM to the
// registered consumers; each command mode has its own status.

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion/WebRadioStream.h"

struct WmaStreamReader;

class CWmStationReception : public IWebRadioStream {
 public:
  // `connectTimeoutMs` bounds the connection and every read of the stream.
  explicit CWmStationReception(DWORD connectTimeoutMs = 15000);

  LONG AddRef() override;
  LONG Release() override;
  int Open(int mode, const std::string& address) override;
  int Close(int mode) override;
  int Play(int mode) override;
  int Stop(int mode) override;
  int Pause(int mode) override;
  int Resume(int mode) override;
  int GetStatus(int mode) override;
  int TimeShiftRequest(int a, int b, int c, int d) override;
  int GetOpenResult() override;
  void SetFormat(const WAVEFORMATEX& format) override;
  void SetBufferLength(int value) override;
  void AddConsumer(IWebRadioStreamConsumer* consumer) override;
  void RemoveConsumer(IWebRadioStreamConsumer* consumer) override;

  // Tests: a pause between a status change and its notice (0: none).
  static void SetNoticeDelayForTesting(DWORD milliseconds);

  // The format the stream delivers once opened (16-bit PCM).
  WAVEFORMATEX GetDeliveredFormat();
  int GetBufferLength();

 private:
  ~CWmStationReception() override;
  void Run(std::string address);
  void Receive(const std::string& address);
  void SetStatus(int mode, int status);
  void SetAllStatus(int status);
  void StopReception();
  bool AnyPlaying();

  std::atomic<LONG> m_nRefs{1};
  DWORD m_dwTimeout;
  // Held while consumers are called, and by a status change from the
  // change to its notice: after RemoveConsumer a consumer is not called any
  // more, and the consumers hear every status before the samples it lets
  // through. Taken before m_Lock.
  std::recursive_mutex m_Deliver;
  std::mutex m_Lock;  // guards everything below; never held while calling a consumer
  std::condition_variable m_Wake;
  std::vector<IWebRadioStreamConsumer*> m_Consumers;
  int m_Status[eCommandModes] = {};
  bool m_OpenWanted[eCommandModes] = {};
  bool m_bRunning = false;  // the reception thread has not ended
  int m_nOpenResult = eOpenNone;
  WAVEFORMATEX m_Format{};
  WAVEFORMATEX m_Delivered{};
  int m_nBufferLength = 0;
  WmaStreamReader* m_pReader = nullptr;
  std::thread m_Thread;
  bool m_bQuit = false;
};
