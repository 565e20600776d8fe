#pragma once
// CWMStream: the player's side of a Windows Media web-radio station. It
// takes the station's stream from the web-radio stream factory, registers
// as its consumer, opens it, turns the player's play, stop and pause into
// the stream's commands (command mode of the player) and queues the
// received PCM in the base for the deck.

#include <mutex>
#include <string>

#include "conversion/WebRadioStream.h"

class CWmStationReception;

class CWMStream : public CMStream, public IWebRadioStreamConsumer {
 public:
  // Results: the source readers' error numbers.
  enum Result : int {
    eOk = 0,
    eCannotOpen = 2,
    eUnknown = 7,
    eTimeout = 12,
    eWindowsMedia = 13,
    eCodecNotFound = 18,
    eResourceUnavailable = 19,
  };

  explicit CWMStream(const CRadioDef& station);
  ~CWMStream() override;

  int Connect() override;
  int Play() override;
  int Stop() override;
  int Disconnect() override;
  int OnDeckPlay(int deck) override;
  int OnDeckStop(int deck) override;
  int OnDeckPause(int deck) override;
  int TimeShiftRequest(int a, int b, int c, int d) override;

  void OnSamplesReceived(int value, const BYTE* data, DWORD length) override;
  void OnStatusChanged(int status, int mode) override;
  void OnNewMetaInfo(const std::wstring& text) override;
  void OnNewStationInfo(const WebRadioStationInfo& info) override;

  IWebRadioStream* GetStream() const { return m_pStream; }
  // A copy: the reception thread sets it.
  std::wstring GetMetaInfo() const;
  void SetDeck(int deck) { m_nDeck = deck; }

 private:
  // Opens the held stream and waits for its answer; the wait's result.
  DWORD OpenAndWait();

  IWebRadioStream* m_pStream = nullptr;
  HANDLE m_hOpenEvent = nullptr;
  std::atomic<bool> m_bClosing{false};
  // The held stream's status for the player, as it last told.
  std::atomic<int> m_nStreamStatus{eWebRadioEmpty};
  mutable std::mutex m_MetaLock;
  std::wstring m_strMeta;  // under m_MetaLock
};
