#pragma once
// The player's side of a running station: CMP3Stream takes the station's
// stream from the stream pool, registers as its consumer, keeps the decoded
// PCM in a ring of eight seconds (CRadioStreamQueue) and hands it to the
// deck as the web stream file reads it. It holds the stream back while the
// ring is more than 80% full, delivers nothing until the ring is 20% full
// after a start, and follows the stream's titles.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "conversion/WebStreamFile.h"
#include "webradio/streams/Mp3WebRadioStream.h"
#include "webradio/streams/OggWebRadioStream.h"
#include "webradio/streams/TimeShift.h"
#include "webradio/streams/WebRadioStreamBase.h"
#include "webradio/streams/WmWebRadioStream.h"

// The PCM ring: a write never blocks and never refuses (a writer that laps
// the reader overwrites the oldest bytes); a read takes what is there and
// clears the rest of the caller's buffer. Every operation waits for the lock
// at most kLockWait: a read then delivers nothing, a write drops its data.
class CRadioStreamQueue {
 public:
  static constexpr auto kLockWait = std::chrono::milliseconds(10000);
  // Eight seconds of the format's sound (of 44.1 kHz 16-bit stereo when it
  // has no rate).
  explicit CRadioStreamQueue(const WAVEFORMATEX& format);

  DWORD Read(BYTE* buffer, DWORD length);
  void Write(const BYTE* data, DWORD length);
  void Reset();
  DWORD GetFill() const;
  DWORD GetCapacity() const { return static_cast<DWORD>(m_Buffer.size()); }
  // Waits at most `bound` until the queue holds `length` bytes (or as much
  // as it can hold); whether it does.
  bool WaitForFill(DWORD length, std::chrono::milliseconds bound);

 private:
  mutable std::timed_mutex m_Lock;
  std::condition_variable_any m_Written;
  DWORD m_nFill = 0;
  std::vector<BYTE> m_Buffer;
  size_t m_nRead = 0;
  size_t m_nWrite = 0;
};

// Who hears the titles of the station the player plays (the main window's
// information side); called on the stream's thread.
using StreamTitleReceiver = void (*)(const CRadioDef& station, const CWebRadioMetaInfo& info);
StreamTitleReceiver SetStreamTitleReceiver(StreamTitleReceiver receiver);
// Who hears that the player's station began to play (true, after its open;
// a title heard while it opened follows at once) and that the player let
// it go (false).
using StreamPlayReceiver = void (*)(const CRadioDef& station, bool playing);
StreamPlayReceiver SetStreamPlayReceiver(StreamPlayReceiver receiver);
// Who hears, after each read of a deck that plays a station through its
// time shift, where the time shift reads and how long it is (samples at
// 44100 per second); called on the deck's reading thread, only once the
// station's play was told.
using StreamPositionReceiver = void (*)(const CRadioDef& station, int64_t readSamples, int64_t lengthSamples);
StreamPositionReceiver SetStreamPositionReceiver(StreamPositionReceiver receiver);

class CMP3Stream : public IWebStreamDecoder,
                   public ITimeShiftBaseListener,
                   public IWebRadioStreamConsumer,
                   public IWebRadioStreamDataConsumer,
                   public IMp3WebRadioStreamConsumer,
                   public IOggWebRadioStreamConsumer,
                   public IWmWebRadioStreamConsumer {
 public:
  // Open's results beyond 0.
  enum : int { eNoStream = 2, eTimedOut = 12, eClosed = 13, eNotConnected = 18, eStreamError = 19, eRefused = 35 };

  explicit CMP3Stream(const CRadioDef& station);
  ~CMP3Stream() override;
  CMP3Stream(const CMP3Stream&) = delete;
  CMP3Stream& operator=(const CMP3Stream&) = delete;

  // How long Open waits for the first sound ("TimeOut_WMOpen", 25 s).
  void SetOpenTimeout(std::chrono::milliseconds timeout) { m_OpenTimeout = timeout; }

  // IWebStreamDecoder
  int Open() override;
  int Close() override;
  int GetState() const override { return m_nState.load(); }
  bool HasEnded() const override;
  DWORD GetBuffer(ULONGLONG startByte, DWORD lenInByte, BYTE* buffer) override;
  int GetWaveFormat(WAVEFORMATEX* out) override;
  void SetFinished(bool finished) override { m_bFinished = finished; }

  int Stop();
  bool IsFinished() const { return m_bFinished; }
  bool IsBusy() const { return m_bBusy; }
  CWebRadioMetaInfo GetCurrentMetaInfo() const;
  // Takes a title; false when it names what plays already.
  bool SetMetaInfo(const CWebRadioMetaInfo& info);
  const CRadioStreamQueue& GetQueue() const { return m_Queue; }
  // The station's address (wide).
  const std::wstring& GetAddress() const { return m_sAddress; }

  // The player's time shift on the station's stream (with the option
  // "TimeShift" on, the deck reads from it: a pause leaves the read
  // position where it was while the stream goes on writing, so the deck
  // resumes behind the live position).
  bool IsTimeShiftOpen();
  bool OpenTimeShift();
  bool CloseTimeShift();
  bool SeekTimeShift(double percent) override;
  // The read position and the length of the player's time shift in
  // samples; false while the deck does not read from an open one.
  bool GetTimeShiftPosition(int64_t* readSamples, int64_t* lengthSamples) override;
  int64_t NextTimeShiftTitle();
  int64_t PreviousTimeShiftTitle();
  // The player's next (forward) or previous title while the deck reads
  // from the time shift: its read position moves to that title's mark.
  // False, nothing moved, with the option off or no time shift open.
  bool StepTimeShiftTitle(bool forward) override;
  // ITimeShiftBaseListener: a title mark the read reached.
  // The mark that opens the time shift is no title.
  void OnTimeShiftMetaInfo(const CWebRadioMetaInfo& mark) override {
    if (mark.title != kRegionStartTitle || !mark.author.empty()) SetMetaInfo(mark);
  }

  // IWebRadioStreamConsumer
  void OnSamplesReceived(int value, const BYTE* data, DWORD length) override;
  void OnStatusChanged(int status, int mode) override;
  void OnNewMetaInfo(const std::wstring&) override {}
  void OnNewStationInfo(const WebRadioStationInfo&) override {}
  // IWebRadioStreamDataConsumer
  void OnRawDataReceived(int, const BYTE*, DWORD) override {}
  // With the time shift the titles come from the marks the read reaches.
  void OnNewMetaInfoRecord(const CWebRadioMetaInfo& info) override {
    if (!TimeShiftOn()) SetMetaInfo(info);
  }
  void OnNewStationInfoRecord(const CWebRadioStationInfo&) override {}
  // IMp3WebRadioStreamConsumer, IOggWebRadioStreamConsumer and
  // IWmWebRadioStreamConsumer
  void OnStatus(DWORD) override {}
  void AskContinue(bool& go) override;

 protected:
  // The decoder of a station whose stream the pool keeps as `kind`.
  CMP3Stream(const CRadioDef& station, int kind);

 private:
  // Open without the counting: `cancelled` tells that the user gave up
  // in the wait dialog.
  int OpenStation(bool& cancelled);

 private:
  bool Attach();
  void Detach();
  // The option "TimeShift", for a stream whose time shift can store what
  // it receives (the MP3 itself, or the decoded sound as Windows Media
  // audio).
  bool TimeShiftOn() const { return m_bTimeShiftable && IsWebRadioTimeShiftOn(); }
  // Posts the current title to the web-radio information manager once the
  // station plays: "Station: <name> Titel: <title>", the station's address,
  // with the time shift its read position and length, else the time since
  // the station began to play.
  void PostMetaInfo();

  int m_nKind = CRadioDef::eKindMP3;
  bool m_bTimeShiftable = true;
  CRadioDef m_Station;
  std::wstring m_sAddress;  // the station's address, for the lookups by address
  std::atomic<int> m_nState{0};
  std::atomic<bool> m_bBusy{false};
  std::atomic<bool> m_bFinished{false};
  std::chrono::milliseconds m_OpenTimeout{25000};
  mutable std::mutex m_MetaLock;
  CWebRadioMetaInfo m_MetaInfo;
  CWebRadioStream* m_pStream = nullptr;
  CRadioStreamQueue m_Queue;
  std::mutex m_ConnectedLock;
  std::condition_variable m_Connected;
  HANDLE m_hConnected = nullptr;  // set with m_bConnectedSignal, for the wait dialog
  bool m_bConnectedSignal = false;
  std::atomic<bool> m_bFirstFrame{true};
  std::atomic<bool> m_bPrebuffering{true};
  bool m_bConnectedOnce = false;
  // Under the title lock: the station's play was told.
  bool m_bAnnounced = false;
  // The titles heard while the station opened, in their order: each is told
  // after the start (a station's first burst may bring several).
  std::vector<CWebRadioMetaInfo> m_HeldTitles;
  double m_StartTime = 0;  // when the station began to play (days)
};

// The player's decoder of an Ogg Vorbis station: the stream decodes, the
// decoder queues its PCM as the MP3 decoder does.
class COggStream : public CMP3Stream {
 public:
  explicit COggStream(const CRadioDef& station) : CMP3Stream(station, CRadioDef::eKindOGG) {}
};

// The player's time shift of the station at `address` (the address a
// deck's record carries, case aside) while a decoder of that station plays
// through it with the option "TimeShift" on: its read position and its
// length, in samples at 44100 per second. False when no decoder of the
// station reads from an open time shift.
bool GetPlayerTimeShiftPosition(const std::wstring& address, int64_t* readSamples, int64_t* lengthSamples);
// Moves that time shift's read position to `percent` (0 to 100) of its
// length, never before its sound begins nor past its live end; false
// without one or for a share outside 0 to 100.
bool SeekPlayerTimeShift(const std::wstring& address, double percent);

// The player's decoder of a Windows Media station: the stream decodes the
// ASF it receives, the decoder queues its PCM as the MP3 decoder does.
class CWmStreamDecoder : public CMP3Stream {
 public:
  explicit CWmStreamDecoder(const CRadioDef& station) : CMP3Stream(station, CRadioDef::eKindWM) {}
};

// Lets the web stream files play stations live: MP3 stations through
// CMP3Stream, Ogg Vorbis stations through COggStream, Windows Media
// stations through CWmStreamDecoder. The player's next and previous title
// (its skip events, on the GUI thread) move the time shift of the station
// the active deck plays (CWebStreamFile::GetPlayingStreamFile).
void InstallWebStreamDecoders();
void RemoveWebStreamDecoders();
