#pragma once
// The web-radio side the player's Windows Media stream builds on: the
// station definition, the received streams' interface and their consumers,
// the stream factory, and CMStream, the base of the player-side streams
// (received-data queue, state, deck, open time-out, bit rate). The web-radio
// subsystem itself (station lists, recording jobs, the MP3 and Ogg streams,
// the time-shift) is not part of this program yet: these are the parts the
// Windows Media stream uses, kept small.
//
// Locks: CMStream's queue lock guards the received bytes alone, its station
// lock the station's reported bit rate and texts; neither is held while the
// data listener or a stream is called, nor together. The state and the
// flags are atomics, set by the player's thread and the reception thread.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/OvcsContainer.h"  // WAVEFORMATEX
#include "platform/win32/base/Types.h"

// A station: its name, stream address, stream format name ("WM", "MP3",
// "OGG"), the audio format the player is given, bit rate and two station
// texts the stream reports.
class CRadioDef {
 public:
  // Entry kinds of the station lists: 0 WM, 1 MP3, 2 OGG, 3 folder.
  enum : int { eKindWM = 0, eKindMP3 = 1, eKindOGG = 2, eKindFolder = 3 };
  // The entry's identity in the station lists, the folder it is in (null
  // for the root), and for a link entry the station it stands for.
  GUID guid{};
  GUID parent{};
  GUID link{};
  int kind = eKindMP3;
  std::wstring webPage;
  std::wstring name;
  std::string address;
  std::wstring format = L"WM";
  WAVEFORMATEX audioFormat{1, 2, 44100, 176400, 4, 16, 0};
  int bitRate = 0;
  std::wstring text1, text2;
  // The station list marks a station that no longer sends.
  bool inactive = false;
};

// Status of a received stream for one command mode.
enum WebRadioStatus : int {
  eWebRadioEmpty = 0,
  eWebRadioError = 1,
  eWebRadioOpened = 2,
  eWebRadioPlaying = 3,
  eWebRadioPaused = 4,
};
// Command modes: who commands the stream.
enum eCommandMode : int { eCommandPlayer = 0, eCommandRecorder = 1, eCommandModes = 2 };

// Results of an open: 0 closed (still pending), 1 opened, 2 the internet
// resource is not available, 3 codec not found, 4 failed.
enum WebRadioOpenResult : int { eOpenNone = 0, eOpenOk = 1, eOpenUnavailable = 2, eOpenNoCodec = 3, eOpenFailed = 4 };

// What a stream reports; the reception thread calls these.
struct WebRadioStationInfo {
  int bitRate = 0;
  std::wstring text1, text2;
};

class IWebRadioStreamConsumer {
 public:
  virtual ~IWebRadioStreamConsumer() = default;
  virtual void OnSamplesReceived(int value, const BYTE* data, DWORD length) = 0;
  virtual void OnStatusChanged(int status, int mode) = 0;
  virtual void OnNewMetaInfo(const std::wstring& text) = 0;
  virtual void OnNewStationInfo(const WebRadioStationInfo& info) = 0;
};

// A received stream, shared by the player and recording jobs (counted).
class IWebRadioStream {
 public:
  virtual LONG AddRef() = 0;
  virtual LONG Release() = 0;
  // 0 when the command was taken.
  virtual int Open(int mode, const std::string& address) = 0;
  virtual int Close(int mode) = 0;
  virtual int Play(int mode) = 0;
  virtual int Stop(int mode) = 0;
  virtual int Pause(int mode) = 0;
  virtual int Resume(int mode) = 0;
  virtual int GetStatus(int mode) = 0;
  virtual int TimeShiftRequest(int a, int b, int c, int d) = 0;
  virtual int GetOpenResult() = 0;
  virtual void SetFormat(const WAVEFORMATEX& format) = 0;
  virtual void SetBufferLength(int value) = 0;
  virtual void AddConsumer(IWebRadioStreamConsumer* consumer) = 0;
  virtual void RemoveConsumer(IWebRadioStreamConsumer* consumer) = 0;

 protected:
  virtual ~IWebRadioStream() = default;
};

// The stream of a station (counted: the caller releases it); null when
// none can be made. The program installs the factory of its web radio.
using WebRadioStreamFactory = IWebRadioStream* (*)(const CRadioDef& station);
void SetWebRadioStreamFactory(WebRadioStreamFactory factory);
IWebRadioStream* CreateWebRadioStream(const CRadioDef& station);

// Base of the player-side streams.
class CMStream {
 public:
  enum State : int { eClosed = 0, eOpened = 1, ePlaying = 2, ePaused = 3 };

  explicit CMStream(const CRadioDef& station);
  virtual ~CMStream() = default;
  CMStream(const CMStream&) = delete;
  CMStream& operator=(const CMStream&) = delete;

  virtual int Connect() = 0;
  virtual int Play() = 0;
  virtual int Stop() = 0;
  virtual int Disconnect() = 0;
  virtual int OnDeckPlay(int deck) = 0;
  virtual int OnDeckStop(int deck) = 0;
  virtual int OnDeckPause(int deck) = 0;
  virtual int TimeShiftRequest(int a, int b, int c, int d) = 0;

  // Queues received PCM unless the time-shift is active.
  void PushReceivedData(const BYTE* data, DWORD length);
  // Takes up to `capacity` queued bytes; the count taken.
  DWORD TakeReceivedData(BYTE* buffer, DWORD capacity);
  DWORD QueuedBytes() const;
  void FlushReceivedData();
  // Tells the player that new data is there (the installed listener).
  void NotifyDataArrived();
  void SetDataListener(std::function<void()> listener) { m_DataListener = std::move(listener); }
  bool IsTimeShiftActive() const { return m_bTimeShift; }
  void SetTimeShiftActive(bool active) { m_bTimeShift = active; }
  void SetStopWanted(bool wanted) { m_bStopWanted = wanted; }
  bool IsStopWanted() const { return m_bStopWanted; }
  // The held stream, as the base knows it.
  void SetCurrentStream(IWebRadioStream* stream) { m_pCurrentStream = stream; }
  IWebRadioStream* GetCurrentStream() const { return m_pCurrentStream; }

  int GetState() const { return m_nState; }
  int GetDeck() const { return m_nDeck; }
  // A copy: the reception thread sets the station's bit rate and texts.
  CRadioDef GetStation() const;
  int GetBitRate() const { return m_nBitRate; }
  void SetOpenTimeout(DWORD ms) { m_dwOpenTimeout = ms; }
  // The command mode of the player.
  int GetCommandMode() const { return eCommandPlayer; }
  // The buffer length of the web-radio options handed to an opened stream.
  void SetBufferLength(int value) { m_nBufferLength = value; }
  // When the last open failed (tick count), 0 before.
  DWORD GetFailedOpenTime() const { return m_dwFailedOpen; }

 protected:
  // The station's bit rate and texts as the stream reports them, under the
  // station lock (its address and formats stay as they were given).
  void TakeStationInfo(const WebRadioStationInfo& info);

  CRadioDef m_Station;  // bit rate and texts under m_StationLock
  mutable std::mutex m_StationLock;
  std::atomic<int> m_nState{eClosed};
  int m_nDeck = 0;
  DWORD m_dwOpenTimeout = 10000;
  std::atomic<int> m_nBitRate{0};
  int m_nBufferLength = 0;
  DWORD m_dwFailedOpen = 0;

 private:
  mutable std::mutex m_QueueLock;
  std::deque<BYTE> m_Queue;
  std::function<void()> m_DataListener;
  std::atomic<bool> m_bTimeShift{false};
  std::atomic<bool> m_bStopWanted{false};
  IWebRadioStream* m_pCurrentStream = nullptr;
};
