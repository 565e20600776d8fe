#pragma once
// CAudioRecorder: turns the play engine's audio input into files. The engine
// hands it every block of its input slot (Write, on the render thread); the
// recorder copies the frames as 16-bit stereo into a fixed pool of 30 blocks
// of 8192 frames, and its thread "RecordingThread" gives the filled blocks to
// the file writer, CAudioRecorderEncoder, which drives one of the program's
// encoders. While it copies, the recorder queues the level for the meters
// and, when asked, finds pauses: at a pause the file is cut and the
// recording goes on in the next file.
//
// Ownership: every block holds a counted reference to the writer its frames
// belong to, so a writer outlives Stop until its last block is written; the
// writer's destructor closes and finishes the file on whichever thread lets
// the last reference go. The pool, the queues and their lock live in a
// shared state that the thread keeps alive as long as it runs.
//
// Lock order: the queue lock is a leaf (nothing is called while it is held).

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "appgui/LevelMeter.h"
#include "media/FileInfo.h"
#include "media/detail/AudioEncoder.h"
#include "playback/AudioBuffer.h"
#include "playback/PlayEngine.h"

class COVJorvoThread;
class CAudioRecorderEncoder;

// Where a finished recording goes after its file is closed (tags, library,
// main window); installed by the program. Called on the thread that lets the
// writer go.
class IRecordingFileSink {
 public:
  virtual ~IRecordingFileSink() = default;
  virtual void RecordingFinished(const CFileInfo& record, bool makePublic) = 0;
};
// Null removes it; answers the previous one.
IRecordingFileSink* SetRecordingFileSink(IRecordingFileSink* sink);

// The input that filled the engine's input block in this render call: how
// many of the call's frames, from the block's start, it took from the sound
// card; the rest of the block holds no input (the capture engine's silence
// before the ring delivers, or the stale part of a short call). Render
// thread.
class IRecorderInput {
 public:
  virtual ~IRecorderInput() = default;
  virtual int GetCapturedFrames(int frames) = 0;
};

class CAudioRecorderBuffer : public CAudioBuffer {
 public:
  CAudioRecorderBuffer() = default;
  ~CAudioRecorderBuffer() override;
  void SetEncoder(CAudioRecorderEncoder* encoder);  // takes a reference
  CAudioRecorderEncoder* GetEncoder() const { return m_pEncoder; }

  uint32_t m_nFill = 0;
  int m_bCutMark = 0;

 private:
  CAudioRecorderEncoder* m_pEncoder = nullptr;
};

class CAudioRecorderEncoder {
 public:
  CAudioRecorderEncoder() { ++s_nLive; }
  // The writers of the process not yet finished (their files not yet
  // closed and handed on).
  static int LiveWriters() { return s_nLive.load(); }
  CAudioRecorderEncoder(const CAudioRecorderEncoder&) = delete;
  CAudioRecorderEncoder& operator=(const CAudioRecorderEncoder&) = delete;

  ULONG AddRef() { return ++m_nRefs; }
  ULONG Release() {
    const ULONG left = --m_nRefs;
    if (left == 0) delete this;
    return left;
  }

  BOOL Open(const CFileInfo& destination, const EncoderSettings& settings, int markerMode);
  // The records and settings of SetNextFile, under the record lock: `currentFile`
  // names the file the render thread fills now (after every cut placed so far),
  // `nextFile` the file after the next cut. A cut still waiting in the queue
  // keeps the records it was placed with.
  void SetRecords(const CFileInfo& nextFile, const EncoderSettings& settings, const CFileInfo& currentFile,
                  int makePublic);
  // The final record of Stop: it belongs to the file after the last cut
  // placed, however many of them still wait in the queue.
  void SetFinalRecord(const CFileInfo& record);
  // The finished files are shared with all users (from the start on).
  void SetMakePublic(int on) { m_bMakePublic = on; }
  // A block of this writer was marked for a cut (render thread).
  void NoteQueuedCut() { ++m_nPlacedCuts; }
  int EncodeBlock(CAudioRecorderBuffer& block);
  // Enters the closed file of `record` in the library and hands it on.
  void FinishFile(const CFileInfo& record);

  // The PCM every writer receives: 44.1 kHz, 2 channels, 16 bits.
  static const WAVEFORMATEX& GetFormat();

  std::atomic<int> m_bMakePublic{0};
  static inline std::atomic<int> s_nLive{0};

 protected:
  virtual ~CAudioRecorderEncoder();

 private:
  bool OpenEncoder(const CFileInfo& destination, const EncoderSettings& settings);
  void CloseEncoder();

  // The record of one file of the recording and the settings it is opened
  // with.
  struct FileRecord {
    CFileInfo record;
    EncoderSettings settings{};
  };
  // The record of the file written now, and of the file after cut `index`.
  FileRecord* RecordAt(int index);

  std::unique_ptr<CAudioEncoder> m_pEncoder;
  std::atomic<ULONG> m_nRefs{1};
  // Guards the records, which the GUI thread changes while the recording
  // thread cuts.
  std::mutex m_recordLock;
  // The files by the number of cuts before them: the one written now
  // (m_nCurrent) and those after the cuts placed but not yet written.
  std::map<int, FileRecord> m_files;
  int m_nCurrent = 0;
  // The paths of the files this writer finished at its cuts.
  std::vector<OvOSAL::OvPath> m_finishedPaths;
  // Cuts placed by the render thread; the file it fills is m_files[placed].
  std::atomic<int> m_nPlacedCuts{0};
};

class CAudioRecorder final : public IEngineRecorder {
 public:
  static constexpr int kBlocks = 30;
  static constexpr uint32_t kBlockFrames = 8192;

  CAudioRecorder();
  ~CAudioRecorder() override;
  CAudioRecorder(const CAudioRecorder&) = delete;
  CAudioRecorder& operator=(const CAudioRecorder&) = delete;

  // Always 0; without a writer that could be opened the recorder stays idle
  // (GetEncoder() stays null).
  // `makePublic`: the finished files are shared with all users.
  int Start(const CFileInfo& destination, const EncoderSettings& settings, int makePublic = 0);
  void Stop(const CFileInfo& finalRecord);
  bool Write(CAudioBuffer& block, int offset, unsigned frames);
  void SetNextFile(const CFileInfo& nextFile, const EncoderSettings& settings, const CFileInfo& currentFile,
                   int makePublic);
  bool SetCutAfter(int frames);
  void SetPauseDetection(int on) { m_bPauseDetection = on; }
  void SetMarkerMode(int on) { m_bMarkerMode = on; }
  bool IsPauseDetectionOn() const { return m_bPauseDetection.load() != 0; }
  bool IsMarkerModeOn() const { return m_bMarkerMode.load() != 0; }
  unsigned GetRecordedSeconds() const { return m_nRecordedFrames / 44100u; }
  bool TakeSplitNotice();
  bool TakePauseComing();
  void SetMinPauseLength(int milliseconds);
  int GetMinPauseLength() const { return m_nMinLenPause; }
  CAudioRecorderEncoder* GetEncoder() const { return m_pEncoder; }
  CPeakmeterData& GetLevelQueue() { return m_levels; }
  // The play engine whose sample position the levels carry (may be null);
  // the level queue then gives each level when its sound is heard.
  void SetPlayEngine(CPlayEngine* engine);
  // The capture engine whose frames the engine hands over: only the frames
  // it captured are recorded, so a recording begins with the input's first
  // captured frame and holds no silence or repeated frames that the input
  // did not give. Null: every frame handed over is recorded.
  void SetInput(IRecorderInput* input) { m_pInput.store(input); }
  // True once every block handed over has been written (tests, shutdown).
  bool IsDrained();

  // IEngineRecorder: the recorder takes the capture input (mode 1).
  int GetMode() override { return 1; }
  bool HasOutputAttached() override { return false; }
  void Receive(CAudioBuffer& block, int offset, int frames) override {
    if (IRecorderInput* input = m_pInput.load()) frames = std::min(frames, input->GetCapturedFrames(frames));
    if (frames > 0)
      Write(block, offset, unsigned(frames));
    else
      HandOverStoppedBlock();
  }

 private:
  struct Shared;
  struct LevelHistogram {
    int bins[200] = {};
    int binCount = 200;
    int divisor = 1;
    int index = 199;
    int count = 0;
    int atOrAbove = 0;
    double sum = 0.0;
    void Reset();
    void Add(double level);
  };
  static unsigned ThreadProc(void* parameter);
  // After a stop: the block that holds the last frames of the stopped
  // recording goes to its writer, so its file is finished even when no
  // further input arrives.
  void HandOverStoppedBlock();
  CAudioRecorderBuffer* GetFillBlock(const CAudioRecorderEncoder* encoder);
  void DetectPause(CAudioBuffer& block, int offset, unsigned frames);
  void AnalyseLevels(CAudioBuffer& block, int offset, unsigned frames);

  Shared* m_pShared = nullptr;
  COVJorvoThread* m_pThread = nullptr;
  CAudioRecorderEncoder* m_pEncoder = nullptr;  // guarded by the queue lock
  CPlayEngine* m_pEngine = nullptr;
  std::atomic<IRecorderInput*> m_pInput{nullptr};
  std::atomic<int> m_bPauseDetection{0};
  std::atomic<int> m_bPauseComing{0};
  int m_nSilenceLength = 0;
  std::atomic<int> m_bSplitNotice{0};
  int m_bCutPlaced = 0;
  std::atomic<int> m_bMarkerMode{0};
  // Frames still to be written before the cut; -1: none pending.
  std::atomic<int> m_nPendingCut{-1};
  const double m_dSlowHalfLife = 2205.0;
  const double m_dFastHalfLife = 220.5;
  double m_dSlowDecay, m_dFastDecay, m_dSlowNorm, m_dFastNorm;
  double m_dFastPower = 0.0, m_dSlowPower = 0.0;
  double m_dMinTracker = 1e10, m_dNewMinRate = 0.0;
  LevelHistogram m_histogram;
  std::atomic<uint32_t> m_nRecordedFrames{0};
  int m_nMinLenPause;
  CPeakmeterData m_levels;
  // Where the engine's output is: the level queue's clock.
  struct EnginePosition final : IPeakmeterPositionSource {
    CPlayEngine* engine = nullptr;
    LONGLONG GetSamplePosition() override;
    int GetWritableSamples() override;
  } m_position;
};
