#pragma once
// The time shift of a station: what the stream sends is kept in a file on
// disk while it runs, so that a target (the player, or a recording job) can
// listen behind the live position - pause, jump to an earlier title, seek -
// while the stream goes on writing at the file's end. Title marks tell
// which title lies where; when the buffer closes they are appended to the
// file as its meta trailer.
//
// CTimeshiftMP3 stores the MP3 bytes exactly as received and decodes them
// again when read. CTimeShift is the counted handle of one target that owns
// one buffer and replaces it when opened again. CWebradioMultTargetTimeShift
// keeps one CTimeShift per target of a stream (0 is the player) and feeds
// each open one with the stream's bytes and titles.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "conversion/Mp3FHDecoder.h"
#include "playback/AudioBuffer.h"
#include "platform/win32/base/Types.h"
#include "webradio/streams/TimeShiftKeptFile.h"
#include "webradio/streams/WebRadioListenerAccu.h"
#include "webradio/streams/WebRadioMetaInfoList.h"
#include "webradio/streams/WebRadioStreamBase.h"

// Told when a read of the time shift reaches a title mark.
class ITimeShiftBaseListener {
 public:
  virtual ~ITimeShiftBaseListener() = default;
  virtual void OnTimeShiftMetaInfo(const CWebRadioMetaInfo& mark) = 0;
};

// The listeners of a time shift's title marks.
class CTimeShiftListeners : public CWebRadioListenerAccu<ITimeShiftBaseListener> {
 protected:
  void NotifyListeners(const CWebRadioMetaInfo& mark) {
    CallListeners([&](ITimeShiftBaseListener* listener) { listener->OnTimeShiftMetaInfo(mark); });
  }
};

// The options of the time shift: whether the player listens through it
// ("TimeShift" of section "WebRadio", off by default), whether its file is
// deleted when it closes ("DeleteTimeShiftFile", on), and the folder of its
// files (by default the temporary folder). The setters override the
// settings for the process.
bool IsWebRadioTimeShiftOn();
void SetWebRadioTimeShiftOn(bool on);
bool IsDeleteTimeShiftFileOn();
void SetDeleteTimeShiftFileOn(bool on);
// The two settings themselves (the options page edits them); the store
// reaches the program's ini with the other settings.
bool GetWebRadioTimeShiftSetting();
bool GetDeleteTimeShiftFileSetting();
void StoreWebRadioTimeShiftSettings(bool timeShift, bool deleteFile);
std::wstring GetWebRadioTimeShiftFolder();
void SetWebRadioTimeShiftFolder(const std::wstring& folder);

// "Region-Anfang": the mark that opens a time shift.
extern const wchar_t* const kRegionStartTitle;
// "Aufnahme Start" / "Aufnahme Stopp": the marks a recording job sets when
// it starts and stops. A title split takes the start mark only for the
// first title after the split was turned on, the stop mark never.
extern const wchar_t* const kRecordingStartTitle;
extern const wchar_t* const kRecordingStopTitle;

// Told of every file a time shift closes and keeps (one not deleted at its
// close): the recording itself, or each title's file of a title split.
using TimeShiftFileKept = std::function<void(const std::wstring& path, const TimeShiftKeptFile& file)>;
// Sets a title's "SkipFile" before a target marks it (a recording job's
// wish and block lists).
using TimeShiftTitleFilter = std::function<void(CWebRadioMetaInfo& info)>;

class CTimeshiftBase : public CTimeShiftListeners {
 public:
  virtual ~CTimeshiftBase() = default;

  virtual bool Open(const std::wstring& fileName, const WAVEFORMATEX& format, unsigned long bitRate,
                    const CWebRadioMetaInfo* metaInfo) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual bool IsRawMode() const = 0;
  virtual void WriteRawData(const BYTE* data, DWORD length) = 0;
  // Decoded 16-bit PCM in the buffer's format (buffers not in raw mode).
  virtual bool EncodeData(const BYTE* data, DWORD length) {
    (void)data;
    (void)length;
    return false;
  }
  // The format of the PCM that EncodeData takes, told before it.
  virtual void TakeInputFormat(const WAVEFORMATEX& format) { (void)format; }
  virtual void OnNewMetaInfo(const CWebRadioMetaInfo* info, bool force) = 0;
  virtual void AddMarkAtReadPosition(const CWebRadioMetaInfo* info) = 0;
  // A mark where the buffer's sound begins, however much was written since
  // it opened; beside the marks already there (after those at that byte).
  // Like a mark at the read position it is not set in a buffer without
  // marks.
  virtual void AddMarkAtAudioStart(const CWebRadioMetaInfo* info) = 0;
  // Decoded PCM from the read position on; the count delivered.
  virtual DWORD ReadTimeShiftData(int64_t start, DWORD length, BYTE* buffer) = 0;
  virtual int64_t GetWritePosition() const = 0;
  virtual int64_t GetLengthSamples() const = 0;
  virtual int64_t GetReadPosition() const = 0;
  // The old read position.
  virtual int64_t SetReadPosition(int64_t position) = 0;
  virtual int64_t GetReadPositionSamples() const = 0;
  virtual int64_t NextTitle() = 0;
  virtual int64_t PreviousTitle() = 0;
  virtual void GotoMark(const CWebRadioMetaInfo* mark) = 0;
  virtual bool SeekPercent(double percent) = 0;
  virtual int64_t BytesToSamples(int64_t bytes) const = 0;
  // An empty buffer of the same kind: the title split's child.
  virtual std::unique_ptr<CTimeshiftBase> CreateSibling() const = 0;
  // The received bytes into the title split's running file.
  virtual void ForwardRawData(const BYTE* data, DWORD length);
  // `frames` of a 16-bit sample buffer, from its first frame, through
  // EncodeData; false for buffers of other sample formats.
  virtual bool EncodeAudioBuffer(CAudioBuffer* buffer, DWORD frames);
  // The station sends no more: what was written is finished so that reads
  // reach its end (a buffer that encodes holds its last packet until then).
  // The buffer stays open for reading.
  virtual void FinishWriting() {}
  // Nothing is left to read: the writing was finished and reads gave all
  // of it. A buffer that reads its file at once is never behind its reads.
  virtual bool HasReadAll() const { return true; }

  // On: from the next title change on every title is also written into a
  // file of its own beside this buffer's ("Artist - Title" in its folder,
  // with its extension), which stays when it closes. Off: the running
  // child closes.
  virtual void SetTitleSplit(bool split) = 0;
  bool IsTitleSplit() const { return m_pChild != nullptr; }
  // The file a title of the split gets: empty when it gets none.
  std::wstring MakeTitleFileName(const CWebRadioMetaInfo* info) const;
  void SetFileKept(TimeShiftFileKept kept) { m_FileKept = std::move(kept); }
  // The owner ends the time shift: this buffer and its title split's file
  // close as the chain's end.
  virtual void SetChainFinished() = 0;
  bool IsChainFinished() const { return m_bChainFinished; }

  CWebRadioMetaInfoList& GetMarks() { return m_Marks; }
  void SetDeleteFile(bool deleteFile) { m_bDeleteFile = deleteFile; }
  bool GetDeleteFile() const { return m_bDeleteFile; }
  void SetStationName(const std::wstring& name) { m_strStationName = name; }
  void SetGenre(const std::wstring& genre) { m_strGenre = genre; }
  void SetRegionStart(bool regionStart) { m_bRegionStart = regionStart; }
  const std::wstring& GetFileName() const { return m_strFileName; }

 protected:
  // The title split's steps, under the buffer's own lock: the child made or
  // let go; a title change closes the running title's file and opens the
  // new title's.
  void ApplyTitleSplit(bool split);
  void SplitTitle(const CWebRadioMetaInfo& info);
  // Where the next / the previous title begins, seen from `readPosition`
  // (the read position itself without marks).
  static int64_t NextMarkPosition(const std::vector<CWebRadioMetaInfo>& marks, int64_t readPosition);
  static int64_t PreviousMarkPosition(const std::vector<CWebRadioMetaInfo>& marks, int64_t readPosition);

  unsigned long m_nBitRate = 0;  // kbit/s
  WAVEFORMATEX m_Format{};
  CWebRadioMetaInfoList m_Marks;
  std::wstring m_strStationName;
  std::wstring m_strGenre;
  int64_t m_nReadPosition = 0;
  int64_t m_nWritePosition = 0;
  std::atomic<bool> m_bDeleteFile{true};
  std::wstring m_strFileName;
  bool m_bRegionStart = true;
  // The title split: the running title's file (open between two changes),
  // the title that opened it, and whether the split still waits for its
  // first title.
  std::unique_ptr<CTimeshiftBase> m_pChild;
  CWebRadioMetaInfo m_CurrentMetaInfo;
  bool m_bChildWaiting = false;
  TimeShiftFileKept m_FileKept;
  std::atomic<bool> m_bChainFinished{false};
  // Under the kind's own lock: the flag on this buffer and its child.
  void MarkChainFinished() {
    m_bChainFinished = true;
    if (m_pChild != nullptr) m_pChild->SetChainFinished();
  }
};

class CTimeshiftMP3 : public CTimeshiftBase {
 public:
  // Reads deliver nothing while the file holds less than this, and stop
  // this far before its end.
  static constexpr int64_t kMinimumFile = 65536;
  static constexpr DWORD kReadStep = 1024;
  static constexpr DWORD kCarrySize = 16384;

  CTimeshiftMP3();
  ~CTimeshiftMP3() override;

  bool Open(const std::wstring& fileName, const WAVEFORMATEX& format, unsigned long bitRate,
            const CWebRadioMetaInfo* metaInfo) override;
  void Close() override;
  bool IsOpen() const override;
  bool IsRawMode() const override { return true; }
  void WriteRawData(const BYTE* data, DWORD length) override;
  void OnNewMetaInfo(const CWebRadioMetaInfo* info, bool force) override;
  void AddMarkAtReadPosition(const CWebRadioMetaInfo* info) override;
  void AddMarkAtAudioStart(const CWebRadioMetaInfo* info) override;
  DWORD ReadTimeShiftData(int64_t start, DWORD length, BYTE* buffer) override;
  int64_t GetWritePosition() const override;
  int64_t GetLengthSamples() const override;
  int64_t GetReadPosition() const override;
  int64_t SetReadPosition(int64_t position) override;
  int64_t GetReadPositionSamples() const override;
  int64_t NextTitle() override;
  int64_t PreviousTitle() override;
  void GotoMark(const CWebRadioMetaInfo* mark) override;
  bool SeekPercent(double percent) override;
  int64_t BytesToSamples(int64_t bytes) const override;
  std::unique_ptr<CTimeshiftBase> CreateSibling() const override;
  void SetTitleSplit(bool split) override;
  // The decoder has told the stream's format (asked until it has).
  bool HasDecoderFormat() const;
  void SetChainFinished() override;

 private:
  // A new read position: the decoder and the carry start afresh.
  void Reposition();
  int64_t FileLength() const;
  // The read under the lock; the mark the read position lies in.
  DWORD TakeRead(DWORD length, BYTE* buffer, CWebRadioMetaInfo& mark, bool& reached);
  bool FindReadMark(CWebRadioMetaInfo& mark) const;
  // A mark at `where`, beside those already there (none in a buffer
  // without marks).
  void InsertMark(const CWebRadioMetaInfo& info, int64_t where);

  mutable std::recursive_mutex m_Lock;
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  IMp3FHDecoder* m_pDecoder = nullptr;
  std::vector<BYTE> m_Carry;
  DWORD m_nCarry = 0;
  std::vector<short> m_Pcm;
  CWebRadioMetaInfo m_LastMark;
  bool m_bHasLastMark = false;
  int64_t m_nBytesPerSecond = 16000;
  mutable bool m_bDecoderFormat = false;
  mutable int64_t m_nDecoderBytesPerSecond = 16000;
  // Where the sound begins (after the leading tag).
  int64_t m_nAudioStart = 0;
  // Someone reads or moves the read position: until then (a recording
  // nobody listens to) a mark "at the read position" lies at the write end.
  bool m_bReadStarted = false;
};

// The counted handle of one target's time shift.
class CTimeShift : public CTimeShiftListeners, public ITimeShiftBaseListener {
 public:
  explicit CTimeShift(bool deleteFile) : m_bDeleteFile(deleteFile) {}
  CTimeShift(const CTimeShift&) = delete;
  CTimeShift& operator=(const CTimeShift&) = delete;

  LONG AddRef() { return ++m_nRefs; }
  LONG Release();
  LONG GetRefCount() const { return m_nRefs.load(); }

  // Kind 0 stores the received MP3 (CTimeshiftMP3), kind 1 the decoded
  // PCM as Windows Media audio (CTimeshiftWMA).
  bool Open(const std::wstring& fileName, const WAVEFORMATEX& format, unsigned long bitRate, int kind);
  void Close();
  bool IsOpen() const;
  bool IsRawMode() const;
  void WriteRawData(const BYTE* data, DWORD length);
  bool EncodeData(const BYTE* data, DWORD length, const WAVEFORMATEX* format = nullptr);
  void OnNewMetaInfo(const CWebRadioMetaInfo* info, bool force);
  void AddMarkAtReadPosition(const CWebRadioMetaInfo* info);
  void AddMarkAtAudioStart(const CWebRadioMetaInfo* info);
  DWORD ReadTimeShiftData(int64_t start, DWORD length, BYTE* buffer);
  int64_t GetWritePosition() const;
  int64_t GetLengthSamples() const;
  int64_t GetReadPosition() const;
  int64_t GetReadPositionSamples() const;
  int64_t NextTitle();
  int64_t PreviousTitle();
  void GotoMark(const CWebRadioMetaInfo* mark);
  bool SeekPercent(double percent);
  // A copy of the buffer's marks (empty without a buffer).
  CWebRadioMetaInfoList GetMarks() const;
  void SetDeleteFile(bool deleteFile);
  bool GetDeleteFile() const;
  void SetRegionStart(bool regionStart) { m_bRegionStart = regionStart; }
  // How the media library takes the target's finished recordings: the
  // code and text they are added with (104 and none at first), and
  // whether they are added at all (not at first).
  void SetRegistration(int code, const std::wstring& text);
  void SetRegisterFlag(bool registered);
  void GetRegistration(int* code, std::wstring* text, bool* registered) const;
  void SetStationName(const std::wstring& name);
  void SetGenre(const std::wstring& genre);
  std::wstring GetFileName() const;
  void SetTitleSplit(bool split);
  // The next Close ends the chain: the buffer and its title split's file
  // close as the end of the recording.
  void SetFinishOnClose() { m_bFinishOnClose = true; }
  void FinishWriting();
  bool HasReadAll() const;
  // Who hears of the files this target keeps, and who filters its titles;
  // both stay with the target until set again (empty: nobody).
  void SetFileKept(TimeShiftFileKept kept);
  void SetTitleFilter(TimeShiftTitleFilter filter);

  void OnTimeShiftMetaInfo(const CWebRadioMetaInfo& mark) override { NotifyListeners(mark); }

 private:
  ~CTimeShift() override;
  std::shared_ptr<CTimeshiftBase> Buffer() const;

  std::wstring m_strStationName;
  std::wstring m_strGenre;
  mutable std::mutex m_BufferLock;
  std::shared_ptr<CTimeshiftBase> m_pBuffer;
  std::atomic<LONG> m_nRefs{0};
  bool m_bDeleteFile;
  bool m_bRegionStart = true;
  mutable std::mutex m_HookLock;
  TimeShiftFileKept m_FileKept;
  TimeShiftTitleFilter m_TitleFilter;
  int m_nTargetFormat = 104;    // under m_HookLock
  std::wstring m_strTargetText;  // under m_HookLock
  bool m_bRegister = false;      // under m_HookLock
  std::atomic<bool> m_bFinishOnClose{false};
};

// One time shift per target of a stream; target 0 is the player.
class CWebradioMultTargetTimeShift : public IWebRadioStreamDataConsumer {
 public:
  explicit CWebradioMultTargetTimeShift(bool deleteFile) : m_bDeleteFile(deleteFile) {}
  ~CWebradioMultTargetTimeShift() override;
  CWebradioMultTargetTimeShift(const CWebradioMultTargetTimeShift&) = delete;
  CWebradioMultTargetTimeShift& operator=(const CWebradioMultTargetTimeShift&) = delete;

  // The target with one reference for the caller; made on first use.
  CTimeShift* GetTarget(uintptr_t target);
  bool OpenTarget(const std::wstring& fileName, const WAVEFORMATEX& format, unsigned long bitRate, int kind,
                  uintptr_t target);
  void CloseTarget(uintptr_t target);
  bool IsOpen(uintptr_t target);
  bool IsAnyOpen();
  void SetDeleteFile(bool deleteFile, uintptr_t target);
  bool GetDeleteFile(uintptr_t target);
  void SetRegionStart(bool regionStart, uintptr_t target);
  void SetRegistration(int code, const std::wstring& text, uintptr_t target);
  void SetRegisterFlag(bool registered, uintptr_t target);
  void GetRegistration(uintptr_t target, int* code, std::wstring* text, bool* registered);
  void SetStationName(const std::wstring& name, uintptr_t target);
  void SetGenre(const std::wstring& genre, uintptr_t target);
  void SetTitleSplit(bool split, uintptr_t target);
  void SetFinishOnClose(uintptr_t target);
  void SetFileKept(TimeShiftFileKept kept, uintptr_t target);
  void SetTitleFilter(TimeShiftTitleFilter filter, uintptr_t target);
  int64_t GetWritePosition(uintptr_t target);
  int64_t GetLengthSamples(uintptr_t target);
  int64_t GetReadPosition(uintptr_t target);
  int64_t GetReadPositionSamples(uintptr_t target);
  int64_t NextTitle(uintptr_t target);
  int64_t PreviousTitle(uintptr_t target);
  void GotoMark(const CWebRadioMetaInfo* mark, uintptr_t target);
  bool SeekPercent(double percent, uintptr_t target);
  CWebRadioMetaInfoList GetMarks(uintptr_t target);
  DWORD ReadTimeShiftData(int64_t start, DWORD length, BYTE* buffer, uintptr_t target);
  void AddListener(ITimeShiftBaseListener* listener, uintptr_t target);
  void RemoveListener(ITimeShiftBaseListener* listener, uintptr_t target);
  // Every target: a title mark at its write end / at its read position.
  void OnNewMetaInfoAll(const CWebRadioMetaInfo* info, bool force);
  void AddMarkAtReadPositionAll(const CWebRadioMetaInfo* info);
  // A recording's start: the mark in `target` where its sound begins (the
  // bytes received before the call do not move it), in every other target
  // at its read position.
  void AddStartMark(const CWebRadioMetaInfo* info, uintptr_t target);
  // Decoded PCM into every open target that is not in raw mode; the first
  // open one's result (false without one).
  // `format`, when given, is the PCM's (a target opened before the stream
  // decoded makes its file with it).
  bool EncodeDataAll(const BYTE* data, DWORD length, const WAVEFORMATEX* format = nullptr);
  // The stream ended: every open target finishes its writing.
  void FinishWritingAll();
  // The target's reads have had all of its finished file (true for a
  // target that reads its file at once, or that is not open).
  bool HasReadAll(uintptr_t target);
  std::wstring GetName(int index);
  void SetName(const std::wstring& name, int index);

  // The stream's raw bytes go into every open target that stores them.
  void OnRawDataReceived(int value, const BYTE* data, DWORD length) override;
  void OnNewMetaInfoRecord(const CWebRadioMetaInfo&) override {}
  void OnNewStationInfoRecord(const CWebRadioStationInfo&) override {}
  void OnStatusChanged(int, int) override {}

 private:
  // Every target with one reference each, in id order.
  std::vector<CTimeShift*> Snapshot();
  static void ReleaseAll(std::vector<CTimeShift*>& targets);

  std::mutex m_Lock;
  std::map<uintptr_t, CTimeShift*> m_Targets;
  std::map<int, std::wstring> m_Names;
  bool m_bDeleteFile;
};
