#pragma once
// CPlayEngine: the program's one audio engine. It owns the DirectSound
// output units, 48 tracks, three mix tables (deck 0, deck 1, pre-listen),
// the output clock, the level meters and the DSP load meter, and renders
// 44.1 kHz 16-bit stereo on the player clock's ticks: each fill asks unit
// 0 how much room it has, lets the decks advance, renders that many frames
// and writes them into the units' DirectSound buffers. For conversion it
// renders blocks offline instead.
//
// Lock order: the engine lock, then a song's mutex, then a unit's own lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/TimeFuncThread.h"
#include "media/RenderInfo.h"
#include "platform/win32/base/Types.h"
#include "playback/DSPMeter.h"
#include "playback/EngineStreams.h"
#include "playback/PlayUnit.h"

class CAudioBuffer;
class CAudioFileInfo;
class CMidiSong;
class CPeakmeterData;
class IEngineMasterEffect;

// What fills the engine's tracks with audio each block (the stream records
// of the decks' audio objects). It writes `frames` frames of 32-bit float
// stereo into the track's buffer from frame 0 (track 47 already holds the
// capture input there and is mixed into, not overwritten).
class IEngineTrackSource {
 public:
  virtual ~IEngineTrackSource() = default;
  virtual void RenderTrack(int track, CAudioBuffer& buffer, int frames, bool resync) = 0;
};

// The capture engine as far as the engine uses it: it delivers the input
// of a block into track 47 while it runs.
class IEngineCapture {
 public:
  virtual ~IEngineCapture() = default;
  virtual bool IsRunning() = 0;
  virtual void DeliverInput(CAudioBuffer& track47, int frames) = 0;
};

// The recorder of the audio recording dialog: in mode 1 it takes the
// capture input, in mode 2 the final output block.
class IEngineRecorder {
 public:
  virtual ~IEngineRecorder() = default;
  virtual int GetMode() = 0;
  virtual bool HasOutputAttached() = 0;
  virtual void Receive(CAudioBuffer& block, int offset, int frames) = 0;
};

// The decks as the fill advances them before each rendered part.
class IEngineDeckAdvance {
 public:
  virtual ~IEngineDeckAdvance() = default;
  virtual void AdvanceDecks(int frames) = 0;
};

// The engine's output clock: frames rendered, wall-clock milliseconds and
// rendered milliseconds. Armed to reset, its next advance zeroes it.
struct CDSNotifyBuffer {
  int64_t frames = 0;
  int64_t elapsedMs = 0;
  double renderedMs = 0.0;
  DWORD lastAdvance = 0;
  bool armed = true;
  void Advance(int64_t n, DWORD now);
};
// Which time the output clock reports: 2 the rendered milliseconds, 1 the
// wall-clock milliseconds, neither 0. Rendered time by default.
void SetEngineTimeBase(DWORD flags);
DWORD GetEngineTimeBase();

// One mix table: the tracks 16 × index .. 16 × index + 15 mixed into one
// block, routed to the units of its mask at its volume.
class CTableInfo {
 public:
  CTableInfo(int blockFrames, int index);
  virtual ~CTableInfo();
  CTableInfo(const CTableInfo&) = delete;
  CTableInfo& operator=(const CTableInfo&) = delete;

  int index;
  int firstTrack;
  int lastTrack;
  std::unique_ptr<CAudioBuffer> buffer;  // one block of float frames
  int unitMask = 2;  // bit u + 1: mixed into unit u
  int targetVolume = kFullVolume;
  int currentVolume = kFullVolume;
  double speedRatio = 1.0;
  DWORD flags = 0;  // bit 0: active tracks in the last block
};

class CPlayEngine final : public IPlayerClockTick, public IPlayEngineLatency {
 public:
  static constexpr int kTracks = 48;
  static constexpr int kTables = 3;
  static constexpr int kUnits = 2;

  // `engineLock` is the process-wide engine lock (null: one of its own).
  explicit CPlayEngine(int bufferBytes, CRITICAL_SECTION* engineLock = nullptr);
  virtual ~CPlayEngine();
  CPlayEngine(const CPlayEngine&) = delete;
  CPlayEngine& operator=(const CPlayEngine&) = delete;

  CRITICAL_SECTION* GetEngineLock() const { return m_pLock; }

  // ---- lifecycle and output ----
  bool SetPlayUnitCount(int n);
  int GetPlayUnitCount() const { return m_nUnits; }
  bool SetWriteLength(int bytes);
  // The max write, rounded down to whole 32 KiB; false (nothing changes)
  // below 32 KiB.
  bool SetFileBufferSize(int bytes);
  // As SetFileBufferSize; every streamed track's file then re-creates its
  // read-ahead at the new size (GetReadAheadFrames) and plays on from where
  // it was.
  void SetMaxWrite(int bytes);
  // The frames of each read-ahead buffer of a streamed track: max write / 4,
  // never below the read-ahead's default.
  uint32_t GetReadAheadFrames() const;
  // The read-ahead file of a streamed track, made with the read-ahead size;
  // the engine knows it until DeleteFileInfo, which deletes it outside the
  // engine lock (stopping its read-ahead waits for reads) and clears the
  // holder. The holder's audio object must no longer point at its voice.
  std::unique_ptr<CAudioFileInfo> CreateFileInfo();
  void DeleteFileInfo(std::unique_ptr<CAudioFileInfo>& holder);
  bool OpenDevices();
  bool OpenOutput();
  bool StartUnits();
  void CloseOutput();
  bool ResetBuffers(int bufferBytes);
  bool IsOutputClosed() const { return m_bOutputClosed; }
  void SetStartFlag(bool flag) { m_bStartRequested = flag; }
  bool GetStartFlag() const { return m_bStartRequested; }
  int64_t GetSamplePosition() const { return m_clock.frames; }
  CPlayUnit* GetPlayUnit(int n);
  void SetOfflineMode(bool offline);
  bool IsOffline() const { return m_bOffline.load(); }
  // The writing state of an audio-CD burn (0: none). Set, the engine renders
  // without the sound device (its offline mode) and the player goes on with
  // each next title by itself, cross-fade included, as it does when it
  // plays; 0 leaves the offline mode again. The burn reads it back to
  // restore it.
  void SetWritingState(int state);
  int GetWritingState() const { return m_nWritingState.load(); }
  void SetUnitMode(int mode);
  void ApplyPendingUnitMode();
  void SetInputMuted(int unit, bool mute);
  bool SetCooperativeWindow(HWND window);
  CTableInfo* GetTable(int i) { return i >= 0 && i < kTables ? m_tables[i].get() : nullptr; }
  void SetInputActive(bool on);
  const WAVEFORMATEX* GetUnitFormat(int unit);
  bool GetUnitRenderMarks(int unit, bool& requested, bool& running);
  // The output clock's time in milliseconds by the time base.
  int64_t GetTime();
  // The rendered milliseconds take the wall-clock count, or the other way.
  void CopyElapsedToRendered();
  void CopyRenderedToElapsed();
  int64_t GetBytesWritten() const { return m_nBytesWritten; }
  int GetMasterLatency();
  // The master effect's hook (null without one).
  IEngineMasterEffect* GetMasterEffect() const { return m_pMaster.get(); }
  int GetEffectLatency() override { return GetMasterLatency(); }
  void SetMasterBypassOffline(bool bypass) { m_bMasterBypassOffline = bypass; }
  void SetRecorderHook(IEngineRecorder* recorder) { m_pRecorder = recorder; }
  bool IsRecorderHookActive() { return m_pRecorder != nullptr && m_pRecorder->HasOutputAttached(); }
  void SetCapture(IEngineCapture* capture) { m_pCapture = capture; }
  void SetTrackSource(IEngineTrackSource* source) { m_pTrackSource = source; }
  // The song of setup 0, 1 (the decks) or 2 (pre-listen) that the engine
  // advances while it renders; null for none.
  void SetSetupSong(int setup, CMidiSong* song);
  CMidiSong* GetSetupSong(int setup) const { return setup >= 0 && setup < kTables ? m_pSongs[setup] : nullptr; }
  // Unit 0's room in frames ahead of its estimated play position.
  int GetWritableFrames();

  // ---- sizes ----
  int GetBufferBytes() const { return m_nBufferBytes; }
  int GetHalfBuffer() const { return m_nHalfBuffer; }
  int GetBlockFrames() const { return m_nBlockFrames; }
  int GetFastWriteLength() const { return m_nFastWrite; }
  int GetMaxWrite() const { return m_nMaxWrite; }
  int GetRingFrames() const { return m_nBufferBytes / 4; }
  int GetRingWritePosition() const { return m_nRingWrite.load(); }

  // ---- fill ----
  // One clock tick's fill: mode change, grant, advance and render each part,
  // write the units, move the ring write position.
  void Fill(bool resync, IEngineDeckAdvance* decks);
  void OnPlayerClockTick(double elapsedMilliseconds) override;
  void SetDeckAdvance(IEngineDeckAdvance* decks) { m_pDecks = decks; }
  int GetFramesToWrite(bool resync);
  void Render(int frames, int ringOffset, bool resync);
  void WriteUnit(int unit, int ringOffset, int frames);
  // `bytes` / 4 frames of decks 0 and 1 into the units' mix buffers at 0.
  void RenderOffline(int bytes, bool resync);

  // ---- stream records ----
  static constexpr int kRecords = 8;
  // Plays `object` from engine time `startPosition` (opens the output when
  // it is closed); false when that fails or all records are in use.
  bool StartStream(CEngineAudioObject* object, int* recordIndex, int key, int velocity, int64_t startPosition);
  void StopStream(int record, int64_t position, bool immediate);
  void StopSetupStreams(int setup, int64_t position);
  void SetStreamState(CEngineAudioObject* object, int state, int volume);
  void FadeOutObject(CEngineAudioObject* object);
  void SetObjectVelocity(CEngineAudioObject* object, int velocity);
  void HoldObject(CEngineAudioObject* object, bool hold);
  void HoldSetup(int setup, bool hold);
  // The setup's pitch in semitones and its tempo, for its tempo-synchronised objects.
  void SetSetupPitch(int setup, double semitones);
  void SetSetupTempo(int setup, double tempo);
  CEngineStreamRecord* FindStream(CEngineAudioObject* object);
  CEngineStreamRecord* GetStreamRecord(int index) { return index >= 0 && index < kRecords ? &m_records[index] : nullptr; }
  int CountActiveSlots() const;

  // ---- tracks and levels ----
  void SetTrackActive(int track, bool active);
  bool IsTrackActive(int track) const;
  void SetTrackVolume(int track, double factor);
  void SetTrackPan(int track, int pan);
  int GetTrackVolume(int track) const;
  CAudioBuffer* GetTrackBuffer(int track);
  void SetCrossfader(int position);
  void SetUnitVolume(int unit, double factor);
  void SetUnitLeftGain(int unit, int value);
  void SetUnitRightGain(int unit, int value);
  void SetUnitVolumeDb(int unit, double db);
  double GetUnitVolumeDb(int unit);
  double GetUnitDirectVolume(int unit);
  double GetUnitDirectVolumeDb(int unit);

  // ---- meters and statistics ----
  double GetDSPLoad() const { return m_dspMeter.GetLoad(); }
  CPeakmeterData* GetOutputMeter() { return m_outputMeter.get(); }
  CPeakmeterData* GetTableMeter(int i) { return i >= 0 && i < kTables ? m_tableMeters[i].get() : nullptr; }
  struct RefillStats {
    int64_t sum = 0;
    int64_t fills = 0;
    int64_t average = 0;
    int64_t largest = 0;
  };
  const RefillStats& GetRefillStats() const { return m_stats; }
  int GetRefillReadyFailed() const { return m_nRefillReadyFailed; }
  int GetMoveBufferFailed() const { return m_nMoveBufferFailed; }
  // The log's third read-ahead count: nothing here fails that way, it stays 0.
  int GetCanReadFailed() const { return 0; }

 private:
  struct Track {
    bool active = false;
    int index = 0;
    int records = 0;
    int volume = kFullVolume;
    int pan = 100;
    std::unique_ptr<CAudioBuffer> buffer;  // one block of float frames
  };
  void SetSizes(int bufferBytes);
  void FreeBuffers();
  void MixUnitBlock(CAudioBuffer* dst, int offset, int unit, int frames, bool resync);
  void RenderTable(CTableInfo& table, int frames, bool resync, int tapIndex);
  // Copies `frames` frames of `source` from `offset` into the ring `tap` at
  // `position`, wrapping at its end; answers the position after them (the
  // position as it was for a missing or empty ring).
  static int CopyIntoTapRing(CAudioBuffer* tap, int position, CAudioBuffer& source, int offset, int frames);
  void MixTracks(CTableInfo& table, int frames, bool resync);
  void TakeSeekOffsets(int setups);
  void FreeRecord(CEngineStreamRecord& r);
  void RenderTrackRecords(int track, int frames, bool& first);
  void RenderRecord(CEngineStreamRecord& r, int frames, bool first);
  void ReadObject(CEngineStreamRecord& r, int offset, int count);
  // Frames that came from the object into the record buffer at `offset`.
  int CopyFromObject(CEngineStreamRecord& r, int offset, int count);
  // Frames of the object's read-ahead buffers into `target` at `offset`.
  int ReadAhead(CEngineStreamRecord& r, CAudioBuffer& target, int offset, int count);
  void ApplyRelocation(CEngineStreamRecord& r);
  void ApplyFade(CEngineStreamRecord& r, int offset, int frames);
  void EndOfObject(CEngineStreamRecord& r);
  static bool IsUnitSpeed(double speed) { return speed > 0.99999 && speed < 1.00001; }
  void AdvanceSetupPosition(int setup, int frames);
  bool UnitUsable(int u) const { return u >= 0 && u < m_nUnits; }

  CRITICAL_SECTION m_ownLock;
  CRITICAL_SECTION* m_pLock;
  CDSNotifyBuffer m_clock;
  double m_remainders[kTables] = {0, 0, 0};
  Track m_tracks[kTracks];
  // The buffers and meters below are made by OpenDevices and freed by FreeBuffers.
  std::unique_ptr<CTableInfo> m_tables[kTables];
  std::unique_ptr<CAudioBuffer> m_taps[kTables];  // each table's last blocks, 16-bit
  int m_nTapWrite[kTables] = {0, 0, 0};
  CPlayUnit m_units[kUnits];
  bool m_bOutputClosed = true;
  std::atomic<bool> m_bOffline{false};  // read by the clock thread without the lock
  std::atomic<int> m_nWritingState{0};
  int m_nBufferBytes = 0;
  int m_nFastWrite = 0;
  int m_nHalfBuffer = 0;
  int m_nBlockFrames = 0;
  int64_t m_nBytesWritten = 0;
  int m_nMaxWrite = 0x10000;
  bool m_bStartRequested = false;
  int m_nRequestedMode = 3;
  // Set under the engine lock; the fill tests it before taking the lock.
  std::atomic<bool> m_bModePending{false};
  RefillStats m_stats;
  int m_nRefillReadyFailed = 0;
  int m_nMoveBufferFailed = 0;
  std::unique_ptr<CPeakmeterData> m_outputMeter;
  std::unique_ptr<CPeakmeterData> m_tableMeters[kTables];
  CDSPMeterData m_dspMeter;
  // Moved by the fill under the engine lock, read by it and by others without.
  std::atomic<int> m_nRingWrite{0};
  int m_nUnits = 2;
  bool m_bMasterBypassOffline = false;
  std::unique_ptr<IEngineMasterEffect> m_pMaster;
  bool m_bAllocated = false;
  IEngineRecorder* m_pRecorder = nullptr;
  IEngineCapture* m_pCapture = nullptr;
  IEngineTrackSource* m_pTrackSource = nullptr;
  IEngineDeckAdvance* m_pDecks = nullptr;
  CMidiSong* m_pSongs[kTables] = {nullptr, nullptr, nullptr};
  CEngineStreamRecord m_records[kRecords];
  // What CreateFileInfo made and DeleteFileInfo has not yet taken back
  // (under the engine lock; not owned: each belongs to its track).
  std::vector<CAudioFileInfo*> m_fileInfos;
  double m_setupPitch[kTables] = {0, 0, 0};
  double m_setupTempo[kTables] = {120, 120, 120};
};

// Holds the engine lock of `engine` for a scope; nothing for a null engine.
class CEngineLockHold {
 public:
  explicit CEngineLockHold(CPlayEngine* engine) : m_lock(engine != nullptr ? engine->GetEngineLock() : nullptr) {
    if (m_lock != nullptr) EnterCriticalSection(m_lock);
  }
  ~CEngineLockHold() {
    if (m_lock != nullptr) LeaveCriticalSection(m_lock);
  }
  CEngineLockHold(const CEngineLockHold&) = delete;
  CEngineLockHold& operator=(const CEngineLockHold&) = delete;

 private:
  CRITICAL_SECTION* m_lock;
};

// The one engine of the program (null before it starts and after it ends).
CPlayEngine* GetPlayEngine();
void SetPlayEngine(CPlayEngine* engine);
