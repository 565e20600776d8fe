#include "recording/AudioRecorder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "config/RegistrySettings.h"
#include "foundation/OVThread.h"
#include "media/FileInfoLibrary.h"
#include "media/WriteContentInfo.h"
#include "recording/RegionLibraryEntries.h"
#include "scanning/OrvelFM.h"
#include "platform/win32/kernel/Sync.h"

namespace {

std::atomic<IRecordingFileSink*> g_sink{nullptr};

constexpr int kNoCut = -1;

// A first-in first-out list of at most 30 blocks in a fixed ring: moving a
// block never allocates.
struct BlockQueue {
  CAudioRecorderBuffer* items[CAudioRecorder::kBlocks] = {};
  int head = 0;
  int size = 0;
  CAudioRecorderBuffer* Head() const { return size > 0 ? items[head] : nullptr; }
  CAudioRecorderBuffer* PopHead() {
    if (size == 0) return nullptr;
    CAudioRecorderBuffer* b = items[head];
    head = (head + 1) % CAudioRecorder::kBlocks;
    --size;
    return b;
  }
  void PushTail(CAudioRecorderBuffer* b) {
    if (size == CAudioRecorder::kBlocks) return;
    items[(head + size) % CAudioRecorder::kBlocks] = b;
    ++size;
  }
};

}  // namespace

IRecordingFileSink* SetRecordingFileSink(IRecordingFileSink* sink) { return g_sink.exchange(sink); }

// ---- blocks -------------------------------------------------------------------

CAudioRecorderBuffer::~CAudioRecorderBuffer() { SetEncoder(nullptr); }

void CAudioRecorderBuffer::SetEncoder(CAudioRecorderEncoder* encoder) {
  if (encoder == m_pEncoder) return;
  if (encoder != nullptr) encoder->AddRef();
  CAudioRecorderEncoder* old = m_pEncoder;
  m_pEncoder = encoder;
  if (old != nullptr) old->Release();
}

// ---- writer -------------------------------------------------------------------

const WAVEFORMATEX& CAudioRecorderEncoder::GetFormat() {
  static const WAVEFORMATEX format = [] {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.nAvgBytesPerSec = 176400;
    f.nBlockAlign = 4;
    f.wBitsPerSample = 16;
    f.cbSize = 0;
    return f;
  }();
  return format;
}

CAudioRecorderEncoder::~CAudioRecorderEncoder() {
  if (m_pEncoder != nullptr) {
    CloseEncoder();
    CFileInfo current;
    {
      std::lock_guard<std::mutex> hold(m_recordLock);
      current = RecordAt(m_nCurrent)->record;
    }
    FinishFile(current);
  }
  --s_nLive;
}

CAudioRecorderEncoder::FileRecord* CAudioRecorderEncoder::RecordAt(int index) {
  auto it = m_files.find(index);
  return it != m_files.end() ? &it->second : nullptr;
}

bool CAudioRecorderEncoder::OpenEncoder(const CFileInfo& destination, const EncoderSettings& settings) {
  std::unique_ptr<CAudioEncoder> encoder(CAudioEncoder::Create(settings.type));
  if (encoder == nullptr) return false;
  CFileInfo tags = destination;
  if (!encoder->Open(destination.GetPath(), &tags, settings.params, &GetFormat())) return false;
  m_pEncoder = std::move(encoder);
  return true;
}

void CAudioRecorderEncoder::CloseEncoder() {
  if (m_pEncoder == nullptr) return;
  m_pEncoder->Close();
  m_pEncoder.reset();
}

BOOL CAudioRecorderEncoder::Open(const CFileInfo& destination, const EncoderSettings& settings, int /*markerMode*/) {
  // Marker mode writes through the same file encoder: a marker that would
  // reopen the file is refused in EncodeBlock.
  {
    std::lock_guard<std::mutex> hold(m_recordLock);
    m_files.clear();
    m_finishedPaths.clear();
    m_files[0] = FileRecord{destination, settings};
    m_nCurrent = 0;
    m_nPlacedCuts = 0;
  }
  return OpenEncoder(destination, settings) ? TRUE : FALSE;
}

int CAudioRecorderEncoder::EncodeBlock(CAudioRecorderBuffer& block) {
  if (m_pEncoder != nullptr && block.m_nFill > 0) CAudioEncoder::EncodeBuffer(m_pEncoder.get(), block, block.m_nFill);
  if (!block.m_bCutMark) return 1;
  CFileInfo finished;
  FileRecord next;
  {
    // The cut takes the records its place in the recording was given: those
    // of the file after it, however far the render thread has gone on
    // meanwhile.
    std::lock_guard<std::mutex> hold(m_recordLock);
    const int cut = m_nCurrent + 1;
    FileRecord current = *RecordAt(m_nCurrent);
    const FileRecord* after = RecordAt(cut);
    m_files.erase(m_nCurrent);
    m_nCurrent = cut;
    // A next file on the path just written would truncate the finished
    // recording when it is opened: the cut is refused and the file goes on
    // under the newer record of the same path (or its own, without one).
    const bool open = m_pEncoder != nullptr && after != nullptr && !after->record.GetPath().IsEmpty() &&
                      after->record.GetPath() != current.record.GetPath();
    if (!open) {
      if (after == nullptr || after->record.GetPath() != current.record.GetPath()) m_files[cut] = current;
      return 1;
    }
    finished = current.record;
    next = *after;
    m_finishedPaths.push_back(finished.GetPath());
  }
  CloseEncoder();
  FinishFile(finished);
  OpenEncoder(next.record, next.settings);
  return 1;
}

void CAudioRecorderEncoder::SetRecords(const CFileInfo& nextFile, const EncoderSettings& settings,
                                       const CFileInfo& currentFile, int makePublic) {
  std::lock_guard<std::mutex> hold(m_recordLock);
  // Records given for a file that is finished already came too late (the
  // cut they were meant for has been written): they would rename the file
  // after it.
  const OvOSAL::OvPath& path = currentFile.GetPath();
  if (std::find(m_finishedPaths.begin(), m_finishedPaths.end(), path) != m_finishedPaths.end()) return;
  int placed = std::max(m_nPlacedCuts.load(), m_nCurrent);
  // The file the caller names as its current one may lie before a cut that
  // was placed meanwhile: the records belong to that file and the one after
  // it.
  for (int index = placed; index > m_nCurrent; --index) {
    const FileRecord* earlier = RecordAt(index - 1);
    const FileRecord* at = RecordAt(index);
    if (earlier != nullptr && earlier->record.GetPath() == path && (at == nullptr || at->record.GetPath() != path)) {
      placed = index - 1;
      break;
    }
  }
  // A file that was given no record of its own yet is the one written now
  // going on (its cut is refused), with its settings.
  if (FileRecord* current = RecordAt(placed))
    current->record = currentFile;
  else
    m_files[placed] = FileRecord{currentFile, RecordAt(m_nCurrent)->settings};
  m_files[placed + 1] = FileRecord{nextFile, settings};
  m_bMakePublic = makePublic;
}

void CAudioRecorderEncoder::SetFinalRecord(const CFileInfo& record) {
  std::lock_guard<std::mutex> hold(m_recordLock);
  const int placed = std::max(m_nPlacedCuts.load(), m_nCurrent);
  m_files[placed].record = record;
}

void CAudioRecorderEncoder::FinishFile(const CFileInfo& current) {
  // The new file as the disk has it, entered in the library (when one is
  // open), with the recording's tags in the file and in its row.
  CFileInfo finished;
  const OvOSAL::OvString path = current.GetPath().ToString();
  COrvelFM* fm = COrvelFM::GetInstance();
  if (fm != nullptr &&
      fm->GetFileInfo(static_cast<const wchar_t*>(path), finished, 0, nullptr, 1, 1) != COrvelFM::eInfoNotFilled) {
    static_cast<CContentInfo&>(finished) = static_cast<const CContentInfo&>(current);
    // Formats without tags of their own (WAV) keep them in the library only.
    CWriteContentInfo::WriteByType(finished);
    if (IFileInfoLibrary* library = GetFileInfoLibrary(); library != nullptr && finished.GetFileID() > 0) {
      library->StoreFileInfo(finished, false, nullptr);
      // Its row goes under the recordings, and to every user's library when
      // the recording is to be shared.
      region_library::MarkAsRecording(static_cast<const wchar_t*>(path));
      if (m_bMakePublic != 0) region_library::ShareWithAllUsers(static_cast<const wchar_t*>(path));
    }
  } else {
    finished = current;
  }
  IRecordingFileSink* sink = g_sink.load();
  if (sink != nullptr) sink->RecordingFinished(finished, m_bMakePublic != 0);
}

// ---- recorder -----------------------------------------------------------------

struct CAudioRecorder::Shared {
  CAudioRecorderBuffer blocks[kBlocks];
  BlockQueue ready;
  BlockQueue free;
  CRITICAL_SECTION lock;
  HANDLE wake = nullptr;
  std::atomic<int> running{1};
  std::atomic<int> refs{1};
  // A block taken off the ready queue and being written.
  std::atomic<int> writing{0};

  Shared() {
    InitializeCriticalSection(&lock);
    wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    for (auto& b : blocks) {
      b.Allocate(kBlockFrames, CAudioBuffer::eFormat16);
      free.PushTail(&b);
    }
  }
  ~Shared() {
    if (wake != nullptr) CloseHandle(wake);
    DeleteCriticalSection(&lock);
  }
  void Release() {
    if (--refs == 0) delete this;
  }
  // The head of the ready queue goes back to the free queue; answers the
  // new head.
  CAudioRecorderBuffer* RecycleBlock() {
    CAudioRecorderBuffer* b;
    CAudioRecorderBuffer* next;
    {
      CCriticalSectionHold hold(lock);
      b = ready.PopHead();
      next = ready.Head();
    }
    if (b != nullptr) {
      // The reference may be the writer's last: its file is finished here,
      // outside the lock.
      b->SetEncoder(nullptr);
      b->m_nFill = 0;
      b->m_bCutMark = 0;
      CCriticalSectionHold hold(lock);
      free.PushTail(b);
    }
    return next;
  }
};

CAudioRecorder::CAudioRecorder()
    : m_pShared(new Shared),
      m_dSlowDecay(std::pow(10.0, std::log10(0.5) / 2205.0)),
      m_dFastDecay(std::pow(10.0, std::log10(0.5) / 220.5)),
      m_dSlowNorm(std::log(std::log(2.0) / 2205.0)),
      m_dFastNorm(std::log(std::log(2.0) / 220.5)) {
  CRegInt minPause(L"LastRecordingSession", L"MinLenPause", 22050, 0);
  minPause.Load();
  m_nMinLenPause = int(minPause);
  m_pShared->refs.fetch_add(1);
  m_pThread = COVJorvoThread::Create(&CAudioRecorder::ThreadProc, m_pShared, L"RecordingThread", -1);
  if (m_pThread == nullptr) m_pShared->Release();
}

CAudioRecorder::~CAudioRecorder() {
  // The render thread no longer calls (the owner took the recorder from the
  // engine): a recording still running ends here, and the block being
  // filled goes to its file before the thread ends, so that no frame it
  // holds is lost.
  CAudioRecorderEncoder* encoder;
  {
    CCriticalSectionHold hold(m_pShared->lock);
    encoder = m_pEncoder;
    m_pEncoder = nullptr;
  }
  HandOverStoppedBlock();
  m_pShared->running = 0;
  SetEvent(m_pShared->wake);
  if (m_pThread != nullptr) {
    // At most 60 s; a thread that is still writing then keeps the shared
    // pool alive on its own and lets it go when it ends.
    bool ended = false;
    for (int i = 0; i < 600 && !ended; ++i) ended = WaitForSingleObject(m_pThread->m_hThread, 100) == WAIT_OBJECT_0;
    if (ended) delete m_pThread;
    m_pThread = nullptr;
  }
  if (encoder != nullptr) encoder->Release();
  m_pShared->Release();
}

unsigned CAudioRecorder::ThreadProc(void* parameter) {
  Shared* s = static_cast<Shared*>(parameter);
  const auto drain = [s] {
    CAudioRecorderBuffer* b;
    {
      CCriticalSectionHold hold(s->lock);
      b = s->ready.Head();
      if (b != nullptr) s->writing = 1;
    }
    while (b != nullptr) {
      if (CAudioRecorderEncoder* e = b->GetEncoder()) e->EncodeBlock(*b);
      b = s->RecycleBlock();
    }
    s->writing = 0;
  };
  while (s->running) {
    WaitForSingleObject(s->wake, 100);
    drain();
  }
  drain();
  s->Release();
  return 0;
}

bool CAudioRecorder::IsDrained() {
  CCriticalSectionHold hold(m_pShared->lock);
  return m_pShared->ready.size == 0 && m_pShared->writing == 0;
}

int CAudioRecorder::Start(const CFileInfo& destination, const EncoderSettings& settings, int makePublic) {
  m_dMinTracker = 1e10;
  m_dNewMinRate = 0.0;
  m_histogram.Reset();
  m_nSilenceLength = 0;
  m_bCutPlaced = 0;
  m_nPendingCut = kNoCut;
  m_nRecordedFrames = 0;
  if (m_pThread == nullptr || m_pEncoder != nullptr) return 0;
  auto* encoder = new CAudioRecorderEncoder;
  if (!encoder->Open(destination, settings, m_bMarkerMode)) {
    encoder->Release();
    return 0;
  }
  encoder->SetMakePublic(makePublic);
  CCriticalSectionHold hold(m_pShared->lock);
  m_pEncoder = encoder;
  return 0;
}

void CAudioRecorder::Stop(const CFileInfo& finalRecord) {
  CAudioRecorderEncoder* encoder;
  {
    CCriticalSectionHold hold(m_pShared->lock);
    encoder = m_pEncoder;
    m_pEncoder = nullptr;
  }
  if (encoder != nullptr) {
    encoder->SetFinalRecord(finalRecord);
    encoder->Release();
  }
  SetEvent(m_pShared->wake);
}

void CAudioRecorder::SetNextFile(const CFileInfo& nextFile, const EncoderSettings& settings,
                                 const CFileInfo& currentFile, int makePublic) {
  m_bPauseComing = 0;
  if (m_pEncoder == nullptr) return;
  m_pEncoder->SetRecords(nextFile, settings, currentFile, makePublic);
}

bool CAudioRecorder::SetCutAfter(int frames) {
  if (m_pEncoder == nullptr || frames < 0) return false;
  m_nPendingCut = frames;
  return true;
}

bool CAudioRecorder::TakeSplitNotice() { return m_bSplitNotice.exchange(0) != 0; }
bool CAudioRecorder::TakePauseComing() { return m_bPauseComing.exchange(0) != 0; }

void CAudioRecorder::SetMinPauseLength(int milliseconds) { m_nMinLenPause = int(int64_t(milliseconds) * 441 / 10); }

CAudioRecorderBuffer* CAudioRecorder::GetFillBlock(const CAudioRecorderEncoder* encoder) {
  bool moved = false;
  CAudioRecorderBuffer* b;
  {
    CCriticalSectionHold hold(m_pShared->lock);
    b = m_pShared->free.Head();
    // A block that still holds frames of another writer (a recording
    // stopped and the next started between two render calls) goes to that
    // writer's file first: its frames must not open the next recording.
    if (b != nullptr && (b->m_nFill >= kBlockFrames || b->m_bCutMark ||
                         (b->m_nFill > 0 && b->GetEncoder() != nullptr && b->GetEncoder() != encoder))) {
      m_pShared->ready.PushTail(m_pShared->free.PopHead());
      moved = true;
      b = m_pShared->free.Head();
    }
  }
  if (moved) SetEvent(m_pShared->wake);
  return b;
}

void CAudioRecorder::HandOverStoppedBlock() {
  bool moved = false;
  {
    CCriticalSectionHold hold(m_pShared->lock);
    CAudioRecorderBuffer* head = m_pShared->free.Head();
    if (m_pEncoder == nullptr && head != nullptr && head->m_nFill > 0) {
      m_pShared->ready.PushTail(m_pShared->free.PopHead());
      moved = true;
    }
  }
  if (moved) SetEvent(m_pShared->wake);
}

void CAudioRecorder::SetPlayEngine(CPlayEngine* engine) {
  m_pEngine = engine;
  m_position.engine = engine;
  m_levels.SetPositionSource(engine != nullptr ? &m_position : nullptr);
}

LONGLONG CAudioRecorder::EnginePosition::GetSamplePosition() {
  return engine != nullptr ? LONGLONG(engine->GetSamplePosition()) : 0;
}

int CAudioRecorder::EnginePosition::GetWritableSamples() {
  return engine != nullptr ? engine->GetWritableFrames() : 0;
}

bool CAudioRecorder::Write(CAudioBuffer& block, int offset, unsigned frames) {
  if (offset < 0 || uint64_t(offset) + frames > block.GetFrameCount()) return true;
  m_levels.AddPeak(block.GetPeak(offset, int(frames)),
                    m_pEngine != nullptr ? LONGLONG(m_pEngine->GetSamplePosition()) : CPeakmeterData::kNow);
  CAudioRecorderEncoder* encoder;
  {
    CCriticalSectionHold hold(m_pShared->lock);
    encoder = m_pEncoder;
    if (encoder != nullptr) encoder->AddRef();
  }
  if (encoder == nullptr) {
    HandOverStoppedBlock();
    return true;
  }
  DetectPause(block, offset, frames);
  CAudioRecorderBuffer* fill = GetFillBlock(encoder);
  bool ok = true;
  while (frames > 0) {
    if (fill == nullptr) {
      ok = false;
      break;
    }
    fill->SetEncoder(encoder);
    uint32_t n = std::min<uint32_t>(frames, kBlockFrames - fill->m_nFill);
    const int pending = m_nPendingCut.load();
    if (pending >= 0 && uint32_t(pending) <= n) {
      fill->m_bCutMark = 1;
      encoder->NoteQueuedCut();
      n = uint32_t(pending);
      m_nPendingCut = kNoCut;
      if (!m_bMarkerMode) m_nRecordedFrames = 0;
    } else if (pending >= 0) {
      m_nPendingCut = pending - int(n);
    }
    if (n > 0) fill->CopyFrom(int(fill->m_nFill), &block, offset, int(n));
    fill->m_nFill += n;
    m_nRecordedFrames += n;
    offset += int(n);
    frames -= n;
    fill = GetFillBlock(encoder);
  }
  encoder->Release();
  return ok;
}

// ---- pause detector ---------------------------------------------------------

void CAudioRecorder::LevelHistogram::Reset() {
  std::fill(std::begin(bins), std::end(bins), 0);
  index = 199;
  divisor = 1;
  count = 0;
  atOrAbove = 0;
  sum = 0.0;
}

void CAudioRecorder::LevelHistogram::Add(double level) {
  // Truncated toward zero and clamped; a level below every bin (silence
  // from the very start) counts in the last one.
  const double scaled = -8.0 * level;
  const int bin = !(scaled < binCount - 1) ? binCount - 1 : scaled < 0.0 ? 0 : int(scaled);
  ++bins[bin];
  ++count;
  if (bin >= index) ++atOrAbove;
  if (int64_t(atOrAbove) * 80 / divisor > count && index < binCount - 1) {
    atOrAbove -= bins[index];
    ++index;
  }
  if (count > int64_t(atOrAbove) * 100 / divisor && index > 0) {
    --index;
    atOrAbove += bins[index];
  }
  sum += level;
}

void CAudioRecorder::DetectPause(CAudioBuffer& block, int offset, unsigned frames) {
  if (!m_bPauseDetection) return;
  AnalyseLevels(block, offset, frames);
  const int s = m_nSilenceLength;
  const int m = m_nMinLenPause;
  if (s == 0 || s <= m - 8820) return;
  if (!m_bCutPlaced) m_bPauseComing = 1;
  if (s > m && !m_bCutPlaced) {
    // A notice of this pause not yet taken is stale now: the file after the
    // cut is named from the split notice on.
    m_bPauseComing = 0;
    m_bSplitNotice = 1;
    m_nPendingCut = std::max(0, m + int(frames) - s);
    m_bCutPlaced = 1;
  }
}

void CAudioRecorder::AnalyseLevels(CAudioBuffer& block, int offset, unsigned frames) {
  const int format = block.GetFormat();
  const void* base = block.GetFramePointer(offset);
  if (base == nullptr) return;
  for (unsigned i = 0; i < frames; ++i) {
    // One value a frame: the mean of the two channels.
    double x;
    if (format == CAudioBuffer::eFormatFloat) {
      const float* p = static_cast<const float*>(base) + 2 * i;
      x = (double(p[0]) + double(p[1])) * 0.5;
    } else if (format == CAudioBuffer::eFormat16) {
      const int16_t* p = static_cast<const int16_t*>(base) + 2 * i;
      x = (double(p[0]) + double(p[1])) * 0.5 / 32768.0;
    } else {
      return;
    }
    m_dSlowPower = (m_dSlowPower + x * x) * m_dSlowDecay;
    m_dFastPower = (m_dFastPower + x * x) * m_dFastDecay;
    const double level = std::log(std::max(m_dFastPower, DBL_EPSILON)) + m_dFastNorm;
    const double floor = -m_histogram.index * 0.125;
    if (m_nSilenceLength > 0) {
      if (level > floor + 0.69) {
        m_nSilenceLength = 0;
        m_bCutPlaced = 0;
      } else {
        ++m_nSilenceLength;
      }
    } else {
      const double mean = m_histogram.count > 0 ? m_histogram.sum / m_histogram.count : 0.0;
      if (level < floor && mean > floor + 1.0 && (std::log(std::max(m_dSlowPower, DBL_EPSILON)) + m_dSlowNorm) - level <= 0.1 &&
          std::log(std::max(m_dNewMinRate, DBL_EPSILON)) + m_dSlowNorm <= -8.0)
        m_nSilenceLength = 1;
    }
    if (m_dMinTracker > m_dFastPower) {
      m_dMinTracker = (m_dMinTracker + m_dFastPower) * 0.5;
      m_dNewMinRate += 1.0;
    }
    m_dNewMinRate *= m_dSlowDecay;
    m_histogram.Add(level);
  }
  m_dSlowPower = std::max(m_dSlowPower, DBL_EPSILON);
  m_dFastPower = std::max(m_dFastPower, DBL_EPSILON);
  m_dNewMinRate = std::max(m_dNewMinRate, DBL_EPSILON);
}
