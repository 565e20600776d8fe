// CJorvoSetup::RenderToFile: the deck plays its file through the engine
// without the sound card, and what the engine makes of it (the master
// chain included) is encoded into the job's destination file.

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "appgui/JorvoPath.h"
#include "conversion/ConversionInfo.h"
#include "conversion/ConvertThread.h"
#include "conversion/EncFileInfo.h"
#include "media/FileInfo.h"
#include "media/ProgressDialogHost.h"
#include "media/WriteContentInfo.h"
#include "media/detail/AudioEncoder.h"
#include "media/detail/OrvelFM.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Window.h"
#include "playback/EngineFormat.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayEngine.h"
#include "playback/PlayUnit.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "playback/SetupInfo.h"

namespace {

constexpr int kBlockBytes = 8192;  // 2048 stereo 16-bit frames
constexpr int kProgressUpdates = 200;
constexpr int kFlagRenderMode = 0x1;
constexpr int kFlagStartModeZero = 0x8;

class CCopyWriter final : public IRenderWriter {
 public:
  void Write(BYTE* destination, const BYTE* source, int bytes, int) override {
    std::memcpy(destination, source, size_t(bytes));
  }
};

// Escape cancels only while a window of this program is in front.
bool EscapeInOwnWindow() {
  if ((GetAsyncKeyState(VK_ESCAPE) & 0x8000) == 0) return false;
  HWND front = GetForegroundWindow();
  if (front == nullptr) return false;
  DWORD process = 0;
  GetWindowThreadProcessId(front, &process);
  return process == GetCurrentProcessId();
}

WAVEFORMATEX RenderFormat() {
  WAVEFORMATEX f{};
  f.wFormatTag = 1;
  f.nChannels = 2;
  f.nSamplesPerSec = kEngineRate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 4;
  f.nAvgBytesPerSec = kEngineBytesPerSecond;
  return f;
}

// The engine's unit 0 marks a render as requested and running for as long
// as it lasts; the marks are cleared however the render ends.
class CRenderMarks {
 public:
  explicit CRenderMarks(CPlayUnit& unit) : m_unit(unit) {
    m_unit.SetRenderMarks(false, false);
    m_unit.SetRenderMarks(true, true);
  }
  ~CRenderMarks() { m_unit.SetRenderMarks(false, false); }
  bool Running() {
    bool requested = false, running = false;
    m_unit.GetRenderMarks(requested, running);
    return running;
  }
  void Stop() { m_unit.SetRenderMarks(true, false); }

 private:
  CPlayUnit& m_unit;
};

// The encoder would write over a file that has the name: a taken name
// becomes unique first, as on the direct road.
void MakeDestinationUnique(CConversionInfo& job) {
  if (!CJorvoPath::Exists(static_cast<const wchar_t*>(job.GetDestinationPathText()))) return;
  CString unique(static_cast<const wchar_t*>(job.GetDestinationPathText()));
  CJorvoPath::MakeUnique(unique, 0, true);
  job.SetDestinationPath(unique);
}

// The length the engine plays: the deck's playable part at its tempo.
int64_t PlayedFrames(CJorvoSetup& deck) {
  int64_t total = 0;
  if (CSetupInfo* c = deck.GetContent()) {
    const double tempo = deck.GetTempoFactor();
    const int64_t frames = c->GetEndPosition() - c->GetStartPosition();
    total = tempo > 0.0 ? int64_t(double(std::max<int64_t>(frames, 0)) / tempo) : frames;
    c->Release();
  }
  return total;
}

struct EncodeResult {
  bool failed = false;
  bool cancelled = false;
  int64_t written = 0;  // bytes
};

// Renders the playing deck block by block into the encoder until its song
// stops, the played length is written, Escape or the progress window
// cancels, or the encoder fails; shows the progress on the job's sink.
EncodeResult EncodeWhilePlaying(CJorvoSetup& deck, CConversionInfo& job, CAudioEncoder& encoder,
                                CRenderMarks& marks, IPlayerHost& main, const CFileInfo& source) {
  EncodeResult r;
  std::vector<BYTE> block(kBlockBytes);
  CProgressMessageUI* sink = job.GetProgressSink();
  if (sink != nullptr) sink->ShowText(source.GetName());
  const int64_t total = PlayedFrames(deck);
  // Progress and the keyboard are looked at 200 times per file; a file
  // shorter than 200 blocks is looked at every block.
  const int64_t step = std::max<int64_t>(1, (total * 4 / kBlockBytes) / kProgressUpdates);
  const CEncFileInfo* record = job.GetDestinationRecord();
  const int files = record != nullptr && record->GetBatchSize() > 0 ? record->GetBatchSize() : 1;
  const int index = record != nullptr && record->GetRunningNumber() > 0 ? record->GetRunningNumber() : 1;
  const DWORD startTime = timeGetTime();
  CCopyWriter writer;
  int64_t blocks = 0;
  int lastPercent = -1;
  while (marks.Running() && deck.GetPlayState() != CMidiSong::eStopped) {
    CRenderCounters counters;
    counters.driveClock = true;
    const int unfilled = main.RenderToBuffer(block.data(), kBlockBytes, counters, writer);
    int64_t frames = (kBlockBytes - unfilled) / 4;
    // The rest of the block in which the song ended is silence the
    // file does not hold.
    if (total > 0) frames = std::min(frames, total - r.written / 4);
    if (frames > 0) {
      if (encoder.Encode(block.data(), DWORD(frames * 4)) != TRUE) {
        r.failed = true;
        break;
      }
      r.written += frames * 4;
    }
    if (total > 0 && r.written / 4 >= total) break;
    if (++blocks % step != 0) continue;
    if (EscapeInOwnWindow() || (sink != nullptr && !sink->GoOn())) {
      r.cancelled = true;
      marks.Stop();
      break;
    }
    if (sink != nullptr && r.written > 0 && total > 0) {
      CConvertThread::UpdateProgressSink(sink, ULONGLONG(r.written / 4), ULONGLONG(total), startTime);
      const int percent = int(r.written * 100 / (total * 4));
      if (percent != lastPercent) {
        lastPercent = percent;
        sink->SetPosition(100 / files * percent / 100 + (index - 1) * 100 / files);
      }
    }
  }
  return r;
}

// The finished file enters the library with the source's content and the
// job's tag overrides, and gets its tags written.
void FinishRenderedFile(const OvOSAL::OvString& destination, CFileInfo* source, const CEncFileInfo* record,
                        int flags) {
  CFileInfo created;
  if (media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(destination), created, 0, 0))
    created.SetUpToDate(true);
  created.CopyContent(source);
  if (record != nullptr) record->ApplyTagOverrides(created);
  CWriteContentInfo tagWriter(false, false);
  tagWriter.WriteTags(&created, (flags & 0x2) != 0, true, true);
}

}  // namespace

bool CJorvoSetup::RenderToFile(CConversionInfo& job) {
  CPlayEngine* engine = GetPlayEngine();
  CPlaylistPlayer* player = GetPlaylistPlayer();
  CPlayUnit* unit = engine != nullptr ? engine->GetPlayUnit(0) : nullptr;
  CFileInfo* source = job.GetSource();
  if (engine == nullptr || player == nullptr || unit == nullptr || source == nullptr || GetPlayerHost() == nullptr)
    return false;
  IPlayerHost* main = GetPlayerHost();
  const int flags = job.GetRenderFlags();
  const bool switchMode = (flags & kFlagRenderMode) != 0;
  const int deck = GetDeck();
  MakeDestinationUnique(job);
  const OvOSAL::OvString destination(job.GetDestinationPathText());

  // The stop lead (the cross-fade time) would end the song before its end:
  // the whole file is rendered, and the lead comes back afterwards.
  const uint32_t stopLead = m_nStopLead;
  m_nStopLead = 0;
  bool result = false;
  bool cancelled = false;
  // Opening the output clears the unit's render marks: it is opened before
  // they are set, not by the start of the deck under them.
  if (engine->IsOutputClosed()) engine->OpenOutput();
  {
    CRenderMarks marks(*unit);
    if (switchMode) engine->SetOfflineMode(true);

    player->StartDeck(0, deck, engine->GetSamplePosition(), (flags & kFlagStartModeZero) != 0 ? 0 : 5, 0, 0);
    std::unique_ptr<CAudioEncoder> encoder;
    CFileInfo tags(*source);
    if (const CEncFileInfo* record = job.GetDestinationRecord()) record->ApplyTagOverrides(tags);
    const WAVEFORMATEX format = RenderFormat();
    if (GetPlayState() == CMidiSong::ePlaying) {
      encoder.reset(CAudioEncoder::Create(job.GetEncoderType()));
      if (encoder != nullptr && !encoder->Open(destination, &tags, job.GetSettingsParams(), &format))
        encoder.reset();
    }
    if (encoder != nullptr) {
      encoder->SetFileInfo(tags);
      const EncodeResult run = EncodeWhilePlaying(*this, job, *encoder, marks, *main, *source);
      cancelled = run.cancelled;
      const bool failed = !encoder->Close() || run.failed;
      encoder.reset();
      result = !failed && !cancelled && run.written > 0;
      if (!result || cancelled)
        DeleteFileW(destination);  // neither a cancelled nor a broken file stays behind
      else
        FinishRenderedFile(destination, source, job.GetDestinationRecord(), flags);
    }
    player->Stop(deck, -1);
    if (switchMode) engine->SetOfflineMode(false);
  }
  m_nStopLead = stopLead;
  return result && !cancelled;
}
