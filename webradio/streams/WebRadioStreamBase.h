#pragma once
// The received stream of a station as the web radio builds it: the station
// information a stream announces, the title record, the consumers that take
// raw bytes and title records beside the player's consumers, the stream
// base with its per-mode statuses, and the pool that shares one stream per
// station address and format between the player and recording jobs.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "conversion/WebRadioStream.h"
#include "platform/win32/base/Types.h"

// What a server announced about its station.
struct CWebRadioStationInfo {
  std::wstring name;
  std::wstring genre;
  std::wstring address;
  DWORD bitRate = 0;  // bits per second
  DWORD unused = 0;
  DWORD channels = 0;
  DWORD sampleRate = 0;
  BOOL hasMetadata = FALSE;
};

// One title of a stream.
struct CWebRadioMetaInfo {
  std::wstring author;
  std::wstring title;
  std::wstring album;
  std::wstring genre;
  DWORD bitRate = 0;
  int year = -1;
  // Audio bytes of the stream (metadata left out) before the title's first
  // byte, counted from the connection's start.
  uint64_t streamPosition = 0;
  // Where the title lies in a recording or time-shift file: the file, its
  // byte and sample position (44100 per second), the file's length.
  std::wstring fileLocation;
  bool skipFile = false;
  int64_t filePos = 0;
  int64_t sampleFilePos = 0;
  int64_t fileLen = 0;
  // When the title was marked (days since 30 Dec 1899, local time), whether
  // it is a mark of a time shift, the played time (days).
  double time = 0;
  bool isTimeShift = false;
  double timeSpan = 0;
  // The record's position in the list it was read from.
  int index = -1;
  // Set on a record a decoder posts: the station's address (the identity
  // the information manager's listeners compare) and, with a time shift,
  // its length in samples.
  std::wstring stationAddress;
  int64_t sampleLength = 0;

  bool IsSameTitle(const CWebRadioMetaInfo& other) const { return author == other.author && title == other.title; }
  // Where the title lies ("SampleFilePos") as FormatSamplePosition gives
  // it.
  std::wstring FormatPosition(bool localized) const;
};

class CWebradioMultTargetTimeShift;
class CWebRadioMetaInfoList;

// One block of decoded sound a stream keeps while no time shift takes it:
// a copy of the data, of the title when one is given, two values of the
// caller's and the time it was kept.
class CWebStreamRingBufferItem {
 public:
  // Drops what the item held; copies the data when both data and size are
  // given and the title when one is given, and stamps the time.
  void Set(const BYTE* data, DWORD size, const CWebRadioMetaInfo* info, DWORD value1, DWORD value2);
  const BYTE* GetData(DWORD* size) const;
  const CWebRadioMetaInfo* GetMetaInfo() const { return m_pMetaInfo.get(); }
  DWORD GetValue1() const { return m_nValue1; }
  DWORD GetValue2() const { return m_nValue2; }
  // Whole seconds since Set, rounded.
  int64_t GetAgeSeconds() const;
  // Tests: the item seems `seconds` older.
  void Age(int seconds) { m_Stamp -= std::chrono::seconds(seconds); }

 private:
  std::vector<BYTE> m_Data;
  std::unique_ptr<CWebRadioMetaInfo> m_pMetaInfo;
  std::chrono::steady_clock::time_point m_Stamp{};
  DWORD m_nValue1 = 0;
  DWORD m_nValue2 = 0;
};

// The decoded sound of the last seconds (at most 300; 0 until set): every
// Add drops the items older than the limit, oldest first.
class CWebStreamRingBuffer {
 public:
  static constexpr unsigned kMaxSeconds = 300;
  // The new item's place in the list, or -1 when the list is empty after
  // the old items went.
  int Add(std::unique_ptr<CWebStreamRingBufferItem> item);
  void RemoveAll() { m_Items.clear(); }
  void SetBufferSeconds(unsigned seconds) { m_nSeconds = seconds > kMaxSeconds ? kMaxSeconds : seconds; }
  unsigned GetBufferSeconds() const { return m_nSeconds; }
  size_t GetCount() const { return m_Items.size(); }
  const std::vector<std::unique_ptr<CWebStreamRingBufferItem>>& GetItems() const { return m_Items; }
  std::vector<std::unique_ptr<CWebStreamRingBufferItem>>& GetItems() { return m_Items; }

 private:
  std::vector<std::unique_ptr<CWebStreamRingBufferItem>> m_Items;
  unsigned m_nSeconds = 0;
};

// Consumers that want the undecoded bytes and the whole records; called on
// the stream's receive thread.
class IWebRadioStreamDataConsumer {
 public:
  virtual ~IWebRadioStreamDataConsumer() = default;
  virtual void OnRawDataReceived(int value, const BYTE* data, DWORD length) = 0;
  virtual void OnNewMetaInfoRecord(const CWebRadioMetaInfo& info) = 0;
  virtual void OnNewStationInfoRecord(const CWebRadioStationInfo& info) = 0;
  virtual void OnStatusChanged(int status, int mode) = 0;
};

// Base of the web radio's streams: reference count, statuses per command
// mode, both consumer lists, error text, station information. The
// connection is opened, started, stopped and closed only by the first and
// the last mode; each concrete stream supplies those four steps.
class CWebRadioStream : public IWebRadioStream {
 public:
  explicit CWebRadioStream(const CRadioDef& station);
  CWebRadioStream(const CWebRadioStream&) = delete;
  CWebRadioStream& operator=(const CWebRadioStream&) = delete;

  LONG AddRef() override;
  // At 1 the pool forgets the stream, at 0 it is deleted.
  LONG Release() override;
  LONG GetRefCount() const { return m_nRefs.load(); }

  // 0 when taken, 1 when refused (IWebRadioStream's convention).
  int Open(int mode, const std::string& address) override;
  int Close(int mode) override;
  int Play(int mode) override;
  int Stop(int mode) override;
  int Pause(int mode) override;
  int Resume(int mode) override;
  int GetStatus(int mode) override;
  int TimeShiftRequest(int, int, int, int) override { return 1; }
  int GetOpenResult() override;
  void SetFormat(const WAVEFORMATEX& format) override;
  void SetBufferLength(int) override {}
  void AddConsumer(IWebRadioStreamConsumer* consumer) override;
  void RemoveConsumer(IWebRadioStreamConsumer* consumer) override;
  void AddDataConsumer(IWebRadioStreamDataConsumer* consumer);
  void RemoveDataConsumer(IWebRadioStreamDataConsumer* consumer);

  virtual bool IsUsable() const = 0;
  // A lost connection is being made again (the reconnecting stream).
  virtual bool IsReconnecting() const { return false; }
  virtual void Abort() = 0;
  // The stream is making its connection (its Play runs).
  bool IsConnecting() const { return m_bConnecting.load(); }

  CRadioDef GetRadioDef() const;
  void SetRadioDef(const CRadioDef& station);
  std::wstring GetErrorText() const;
  CWebRadioStationInfo GetStationInfo() const;
  // The decoded audio's format; 0 until the first frame was decoded.
  WORD GetAudioFormat(WAVEFORMATEX* out) const;
  uint64_t GetReceivedBytes() const { return m_nReceived.load(); }

  // The time shift of each target of the stream (0 the player): opened
  // with the name kept for the target, the stream's format and bit rate;
  // closing keeps the target. Each answers false or 0 for a target without
  // an open time shift.
  bool IsTimeShiftOpen(uintptr_t target);
  bool OpenTimeShift(int mode, uintptr_t target);
  // A recording's time shift (mode 1): with `cut` every title gets a file
  // of its own beside the target's file, which is deleted at the close
  // (when "DeleteTimeShiftFile" says so); without, the target's file is the
  // recording and stays. `regionStart`: the file's first mark is
  // "Region-Anfang".
  // A recording's target: cut at title changes, the region start mark,
  // and how the library takes its recordings (code, text, whether at all;
  // with code 104 the station's name is the text).
  struct RecordingTarget {
    bool cut = false;
    bool regionStart = true;
    int targetFormat = 104;
    std::wstring targetText;
    bool registerFlag = false;
  };
  bool OpenTimeShift(int mode, uintptr_t target, const RecordingTarget& recording);
  bool CloseTimeShift(int mode, uintptr_t target);
  std::wstring GetTimeShiftName(uintptr_t target);
  bool SetTimeShiftName(const std::wstring& name, uintptr_t target);
  int64_t NextTimeShiftTitle(uintptr_t target);
  int64_t PreviousTimeShiftTitle(uintptr_t target);
  CWebRadioMetaInfoList GetTimeShiftTitles(uintptr_t target);
  void GoToTimeShiftTitle(const CWebRadioMetaInfo* mark, uintptr_t target);
  bool SeekTimeShift(double percent, uintptr_t target);
  // Decoded sound of the player's time shift from its read position.
  DWORD ReadTimeShift(int64_t start, DWORD length, BYTE* buffer);
  // A title from the player's side, marked at every target's read position.
  void AddTitleMark(const CWebRadioMetaInfo* info);
  // A title of the stream, marked at every target's write end.
  void SetTimeShiftMetaInfo(const CWebRadioMetaInfo* info);
  // The station sends no more: every open target finishes what it wrote,
  // so that its reads reach the station's last sound.
  void FinishTimeShifts();
  // The player's time shift: write position (bytes), length (samples at
  // 44100 per second), read position (bytes and samples).
  int64_t GetTimeShiftWritePosition();
  int64_t GetTimeShiftLength();
  int64_t GetTimeShiftReadPosition();
  int64_t GetTimeShiftReadSamples();
  CWebradioMultTargetTimeShift& GetTimeShift() { return *m_pTimeShift; }
  // A file in `folder` not there yet: "<prefix><station>_<stamp>" with the
  // stream's extension; false without a folder.
  bool MakeRecordingFileName(const std::wstring& folder, const std::wstring& prefix, std::wstring& out);
  virtual std::wstring GetFileExtension() const { return L".mp3"; }
  // 0: the time shift stores the received MP3.
  virtual int GetTimeShiftKind() const { return 0; }

  // The age limit of the audio ring (at most 300 seconds).
  void SetBufferSeconds(unsigned seconds);
  // Set: a time shift opened later begins with the sound of the audio ring.
  void SetPrependBufferedAudio(bool prepend);
  bool GetPrependBufferedAudio() const { return m_bPrependBufferedAudio.load(); }
  // Blocks of decoded sound the audio ring holds.
  size_t GetBufferedAudioCount() const;

  // Stores the status; consumers hear of a change only.
  bool SetStatus(int status, int mode);
  // The text becomes the error text, both modes get status Error.
  void SetErrorText(const std::wstring& text);

 protected:
  ~CWebRadioStream() override;

  virtual bool OnStreamOpen(int mode, const std::string& address) = 0;
  virtual bool OnStreamClose(int mode) = 0;
  virtual bool OnStreamPlay(int mode) = 0;
  virtual bool OnStreamStop(int mode) = 0;

  // Calls every consumer of either list, under the consumer lock.
  template <typename F, typename G>
  void CallConsumers(F&& player, G&& data) {
    std::lock_guard<std::recursive_mutex> lock(m_ConsumerLock);
    for (size_t i = 0; i < m_Consumers.size(); ++i) player(m_Consumers[i]);
    for (size_t i = 0; i < m_DataConsumers.size(); ++i) data(m_DataConsumers[i]);
  }

  // Decoded PCM of the stream: into every open time shift that stores PCM,
  // else into the audio ring; under the stream lock.
  void KeepDecodedAudio(const BYTE* pcm, DWORD length);

  mutable std::recursive_timed_mutex m_StreamLock;
  CRadioDef m_Station;
  std::string m_strAddress;
  std::vector<std::string> m_Candidates;
  std::wstring m_strError;
  CWebRadioStationInfo m_StationInfo;
  CWebRadioMetaInfo m_MetaInfo;
  std::atomic<uint64_t> m_nReceived{0};
  std::atomic<bool> m_bStopPending{false};
  std::atomic<bool> m_bDataSuspended{false};
  std::atomic<bool> m_bConnecting{false};
  bool m_bOpened[eCommandModes] = {false, false};
  bool m_bPlaying[eCommandModes] = {false, false};
  std::atomic<int> m_Status[eCommandModes] = {eWebRadioEmpty, eWebRadioEmpty};
  WAVEFORMATEX m_AudioFormat{};
  WORD m_nAudioFormatSize = 0;
  CWebStreamRingBuffer m_AudioRing;

 private:
  std::atomic<bool> m_bPrependBufferedAudio{false};
  bool OpenTimeShiftFor(int mode, uintptr_t target, const RecordingTarget* recording);
  std::atomic<LONG> m_nRefs{0};
  std::unique_ptr<CWebradioMultTargetTimeShift> m_pTimeShift;
  bool m_bTimeShiftTaken[eCommandModes] = {false, false};
  std::recursive_mutex m_ConsumerLock;
  std::vector<IWebRadioStreamConsumer*> m_Consumers;
  std::vector<IWebRadioStreamDataConsumer*> m_DataConsumers;
};

// One stream per station address (letter case aside) and format, shared by
// all users; the pool holds one reference on each.
class CWebRadioStreamPool {
 public:
  static CWebRadioStreamPool& GetInstance();
  // The station's stream with a reference for the caller: format 0 a
  // Windows Media, 1 a reconnecting MP3, 2 an Ogg Vorbis stream; false for
  // any other format.
  bool GetStream(const CRadioDef& station, int format, CWebRadioStream** out);
  // Unlinks the stream and drops the pool's reference; false when it is
  // not listed.
  bool Forget(CWebRadioStream* stream);
  size_t GetCount() const;

 private:
  mutable std::recursive_mutex m_Lock;
  std::vector<CWebRadioStream*> m_Streams;
};
