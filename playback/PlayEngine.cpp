#include "playback/PlayEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "appgui/LevelMeter.h"
#include "platform/win32/system/Time.h"
#include "playback/AudioBuffer.h"
#include "playback/MidiSong.h"

namespace {

std::atomic<CPlayEngine*> g_engine{nullptr};
std::atomic<DWORD> g_timeBase{2};

constexpr int kCaptureTrack = 47;
constexpr int kBytesPerSecond = 176400;

}  // namespace

CPlayEngine* GetPlayEngine() { return g_engine.load(); }
void SetPlayEngine(CPlayEngine* engine) { g_engine.store(engine); }

void SetEngineTimeBase(DWORD flags) { g_timeBase.store(flags); }
DWORD GetEngineTimeBase() { return g_timeBase.load(); }

void CDSNotifyBuffer::Advance(int64_t n, DWORD now) {
  if (armed) {
    armed = false;
    frames = 0;
    elapsedMs = 0;
    renderedMs = 0.0;
    lastAdvance = now;
    return;
  }
  frames += n;
  elapsedMs += DWORD(now - lastAdvance);
  lastAdvance = now;
  renderedMs += double(n) * 1000.0 / 44100.0;
}

// ---- mix table ---------------------------------------------------------------------

CTableInfo::CTableInfo(int blockFrames, int i)
    : index(i), firstTrack(16 * i), lastTrack(16 * i + 15), buffer(new CAudioBuffer()) {
  buffer->Allocate(uint32_t(blockFrames), CAudioBuffer::eFormatFloat);
}

CTableInfo::~CTableInfo() { delete buffer; }

// ---- engine ------------------------------------------------------------------------

class CPlayEngine::CLock {
 public:
  explicit CLock(const CPlayEngine& engine) : m_lock(engine.m_pLock) { EnterCriticalSection(m_lock); }
  ~CLock() { LeaveCriticalSection(m_lock); }

 private:
  CRITICAL_SECTION* m_lock;
};

CPlayEngine::CPlayEngine(int bufferBytes, CRITICAL_SECTION* engineLock) {
  InitializeCriticalSection(&m_ownLock);
  m_pLock = engineLock != nullptr ? engineLock : &m_ownLock;
  SetSizes(bufferBytes);
  m_nFastWrite = m_nBufferBytes / 16;
  for (int t = 0; t < kTracks; ++t) m_tracks[t].index = t;
}

CPlayEngine::~CPlayEngine() {
  if (GetPlayEngine() == this) SetPlayEngine(nullptr);
  CloseOutput();
  {
    CLock hold(*this);
    FreeBuffers();
  }
  DeleteCriticalSection(&m_ownLock);
}

void CPlayEngine::SetSizes(int bufferBytes) {
  m_nBufferBytes = std::max(bufferBytes, 0) & ~3;
  m_nHalfBuffer = m_nBufferBytes / 4 * 2;
  m_nBlockFrames = m_nBufferBytes / 32;
}

bool CPlayEngine::SetPlayUnitCount(int n) {
  if (n < 1 || n > kUnits) return false;
  m_nUnits = n;
  return true;
}

bool CPlayEngine::SetWriteLength(int bytes) {
  if (bytes > m_nBufferBytes || bytes < 0) return false;
  m_nFastWrite = bytes & ~3;
  return true;
}

void CPlayEngine::SetFileBufferSize(int bytes) {
  const int rounded = bytes & ~0x7FFF;
  if (rounded > 0x7FFF) m_nMaxWrite = rounded;
}

void CPlayEngine::FreeBuffers() {
  for (int i = 0; i < kTables; ++i) {
    delete m_pTables[i];
    m_pTables[i] = nullptr;
    delete m_pTaps[i];
    m_pTaps[i] = nullptr;
    m_nTapWrite[i] = 0;
    delete m_pTableMeters[i];
    m_pTableMeters[i] = nullptr;
  }
  for (Track& t : m_tracks) {
    delete t.buffer;
    t.buffer = nullptr;
    t.active = false;
    t.records = 0;
  }
  delete m_pOutputMeter;
  m_pOutputMeter = nullptr;
  m_bAllocated = false;
}

bool CPlayEngine::OpenDevices() {
  CLock hold(*this);
  FreeBuffers();
  const uint32_t block = uint32_t(m_nBlockFrames);
  bool ok = block > 0;
  for (int i = 0; ok && i < kTables; ++i) {
    m_pTables[i] = new CTableInfo(int(block), i);
    m_pTaps[i] = new CAudioBuffer();
    ok = m_pTables[i]->buffer->GetFrameCount() == block && m_pTaps[i]->Allocate(block, CAudioBuffer::eFormat16) == 1;
    m_pTableMeters[i] = new CPeakmeterData();
  }
  for (int t = 0; ok && t < kTracks; ++t) {
    m_tracks[t].buffer = new CAudioBuffer();
    m_tracks[t].volume = 32767;
    m_tracks[t].pan = 100;
    ok = m_tracks[t].buffer->Allocate(block, CAudioBuffer::eFormatFloat) == 1;
  }
  if (!ok) {
    FreeBuffers();
    return false;
  }
  m_pOutputMeter = new CPeakmeterData();
  m_clock.armed = true;
  m_bAllocated = true;
  return true;
}

bool CPlayEngine::OpenOutput() {
  CLock hold(*this);
  bool ok = true;
  for (int u = 0; u < m_nUnits; ++u) ok = m_units[u].Open(m_nBufferBytes, m_nHalfBuffer, u) && ok;
  ok = ok && StartUnits();
  for (double& r : m_remainders) r = 0.0;
  return ok;
}

bool CPlayEngine::StartUnits() {
  CLock hold(*this);
  for (int u = 0; u < m_nUnits; ++u)
    if (!m_units[u].Start()) return false;
  m_nRingWrite = 0;
  m_bOutputClosed = false;
  if (m_pOutputMeter != nullptr) m_pOutputMeter->Clear();
  for (CPeakmeterData* m : m_pTableMeters)
    if (m != nullptr) m->Clear();
  return true;
}

void CPlayEngine::CloseOutput() {
  CLock hold(*this);
  if (m_bOutputClosed) return;
  m_bOutputClosed = true;
  for (int u = 0; u < m_nUnits; ++u) m_units[u].Close();
}

bool CPlayEngine::Reconfigure(int bufferBytes) {
  CLock hold(*this);
  CloseOutput();
  FreeBuffers();
  SetSizes(bufferBytes);
  bool ok = true;
  for (int u = 0; u < m_nUnits; ++u) ok = m_units[u].Open(m_nBufferBytes, m_nHalfBuffer, u) && ok;
  ok = OpenDevices() && ok;
  return StartUnits() && ok;
}

CPlayUnit* CPlayEngine::GetPlayUnit(int n) { return UnitUsable(n) ? &m_units[n] : nullptr; }

void CPlayEngine::SetOfflineMode(bool offline) {
  m_bOffline = offline;
  if (offline)
    for (int u = 0; u < m_nUnits; ++u) m_units[u].Silence();
  m_units[0].SetGainBypass(offline);
}

void CPlayEngine::SetUnitMode(int mode) {
  CLock hold(*this);
  if (mode == m_units[0].GetLatencyMode()) return;
  m_nRequestedMode = mode;
  m_bModePending = true;
}

void CPlayEngine::ApplyPendingUnitMode() {
  CLock hold(*this);
  for (int u = 0; u < m_nUnits; ++u) m_units[u].SetLatencyMode(m_nRequestedMode);
  m_bModePending = false;
}

void CPlayEngine::SetInputMute(int unit, bool mute) {
  if (UnitUsable(unit)) m_units[unit].SetInputMute(mute);
}

bool CPlayEngine::SetCooperativeWindow(HWND window) {
  CLock hold(*this);
  if (m_bOutputClosed) return true;
  bool ok = true;
  for (int u = 0; u < m_nUnits; ++u) ok = m_units[u].SetCooperativeWindow(window) && ok;
  return ok;
}

void CPlayEngine::SetInputMonitor(bool on) {
  CLock hold(*this);
  m_tracks[kCaptureTrack].active = on;
}

const WAVEFORMATEX* CPlayEngine::GetUnitFormat(int unit) {
  return UnitUsable(unit) ? &m_units[unit].GetFormat() : nullptr;
}

bool CPlayEngine::GetUnitRenderMarks(int unit, bool& requested, bool& running) {
  if (!UnitUsable(unit)) return false;
  m_units[unit].GetRenderMarks(requested, running);
  return true;
}

int64_t CPlayEngine::GetTime() {
  CLock hold(*this);
  const DWORD base = GetEngineTimeBase();
  if (base & 2) return static_cast<int64_t>(m_clock.renderedMs);
  if (base & 1) return m_clock.elapsedMs;
  return 0;
}

// ---- fill ---------------------------------------------------------------------------

int CPlayEngine::GetFramesToWrite(bool resync) {
  int frames = 0;
  if (m_units[0].HasSecondaryBuffer()) {
    int cap, target;
    {
      CLock hold(*this);
      cap = m_nBlockFrames * 4;
      target = m_units[0].GetLatencyMode() == 1 ? m_nHalfBuffer : m_nFastWrite;
    }
    int distance = 0;
    for (int u = 0; u < m_nUnits; ++u) {
      const int d = m_units[u].GetCursorDistance(resync);
      if (u == 0) distance = d;
    }
    const int need = target - distance;
    if (need >= 64) {
      const int grant = std::min({need, m_nMaxWrite, cap});
      CLock hold(*this);
      m_nBytesWritten += grant;
      frames = grant / 4;
    }
  }
  m_stats.sum += frames;
  m_stats.fills += 1;
  m_stats.average = m_stats.sum / m_stats.fills;
  m_stats.largest = std::max<int64_t>(m_stats.largest, frames);
  return frames;
}

void CPlayEngine::Fill(bool resync, IEngineDeckAdvance* decks) {
  if (m_bModePending) ApplyPendingUnitMode();
  const int n = GetFramesToWrite(resync);
  if (n <= 0) {
    if (decks != nullptr) decks->AdvanceDecks(0);
    return;
  }
  const int ring = GetRingFrames();
  const int w = m_nRingWrite;
  const int first = std::min(n, ring - w);
  const int second = n - first;
  if (decks != nullptr) decks->AdvanceDecks(first);
  Render(first, w, resync);
  if (second > 0) {
    if (decks != nullptr) decks->AdvanceDecks(second);
    Render(second, 0, resync);
  }
  CLock hold(*this);
  if (m_bOutputClosed) return;
  for (int u = 0; u < m_nUnits; ++u) {
    WriteUnit(u, w, first);
    if (second > 0) WriteUnit(u, 0, second);
  }
  m_nRingWrite = (w + n) % ring;
}

void CPlayEngine::OnPlayerClockTick(double elapsedMilliseconds) {
  if (m_bOffline) return;
  const int64_t writtenMs = m_nBytesWritten * 1000 / kBytesPerSecond;
  const bool resync = writtenMs > 0 && elapsedMilliseconds > double(writtenMs);
  Fill(resync, m_pDecks);
}

void CPlayEngine::WriteUnit(int unit, int ringOffset, int frames) {
  if (UnitUsable(unit)) m_units[unit].WriteBlock(ringOffset, frames);
}

void CPlayEngine::Render(int frames, int ringOffset, bool resync) {
  CLock hold(*this);
  if (m_bOutputClosed || !m_bAllocated) return;
  m_dspMeter.Begin();
  TakeSeekOffsets(kTables);
  // The tables hold one block: a longer request is rendered block by block.
  int done = 0;
  while (done < frames) {
    const int n = std::min(frames - done, m_nBlockFrames);
    m_clock.Advance(n, timeGetTime());
    for (int u = 0; u < m_nUnits; ++u)
      MixUnitBlock(m_units[u].GetMixBuffer(), ringOffset + done, u, n, resync);
    for (int i = 0; i < kTables; ++i) AdvanceSetupPosition(i, n);
    done += n;
  }
  m_dspMeter.End(uint32_t(std::max(frames, 0)));
}

void CPlayEngine::RenderOffline(int bytes, bool resync) {
  CLock hold(*this);
  if (!m_bAllocated) return;
  const int frames = std::min(bytes / 4, GetRingFrames());
  TakeSeekOffsets(2);
  int done = 0;
  while (done < frames) {
    const int n = std::min(frames - done, m_nBlockFrames);
    m_clock.Advance(n, timeGetTime());
    for (int u = 0; u < m_nUnits; ++u) MixUnitBlock(m_units[u].GetMixBuffer(), done, u, n, resync);
    for (int i = 0; i < 2; ++i) AdvanceSetupPosition(i, n);
    done += n;
  }
}

void CPlayEngine::MixUnitBlock(CAudioBuffer* dst, int offset, int unit, int frames, bool resync) {
  if (dst == nullptr || frames <= 0) return;
  dst->ClearRange(offset, frames);
  CPlayUnit& u = m_units[unit];
  bool first = true;
  for (int i = 0; i < kTables; ++i) {
    CTableInfo& table = *m_pTables[i];
    if (unit == 0) {
      if (i == 0) {
        CAudioBuffer& input = *m_tracks[kCaptureTrack].buffer;
        // Without a running capture the track holds no input of this block.
        if (m_pCapture != nullptr && m_pCapture->IsRunning())
          m_pCapture->DeliverInput(input, frames);
        else
          input.ClearRange(0, frames);
        if (m_pRecorder != nullptr && m_pRecorder->GetMode() == 1) m_pRecorder->Receive(input, 0, frames);
        if (u.GetInputMute()) input.ClearRange(0, frames);
      }
      RenderTable(table, frames, resync, i);
    }
    if ((table.unitMask & (1 << (unit + 1))) == 0) continue;
    const int overwrite = first ? 1 : 0;
    first = false;
    if (unit != 0) {
      dst->MixFrom(table.buffer, 0, offset, frames, 32767, 0, 0, overwrite);
    } else if (table.currentVolume == table.targetVolume) {
      dst->MixFrom(table.buffer, 0, offset, frames, table.currentVolume, 0, 0, overwrite);
    } else {
      dst->MixRampFrom(table.buffer, 0, offset, frames, table.targetVolume, table.currentVolume, 0, 0, overwrite);
      table.currentVolume = table.targetVolume;
    }
  }
  if (!u.GetGainBypass()) {
    const float left = u.GetLeftGain(), right = u.GetRightGain();
    if (left == right)
      dst->ApplyGain(offset, frames, left);
    else
      dst->ApplyChannelGains(offset, frames, uint32_t(std::max(0.0f, left) * 32767.0f),
                             uint32_t(std::max(0.0f, right) * 32767.0f));
  }
  if (unit == 0) {
    if (CAudioBuffer* tap = u.GetTapRing(); tap != nullptr && tap->GetFrameCount() > 0) {
      const int size = int(tap->GetFrameCount());
      int pos = u.GetTapWritePosition() % size;
      int done = 0;
      while (done < frames) {
        const int n = std::min(frames - done, size - pos);
        tap->CopyFrom(pos, dst, offset + done, n);
        done += n;
        pos = (pos + n) % size;
      }
      u.SetTapWritePosition(pos);
    }
    if (m_pRecorder != nullptr && m_pRecorder->GetMode() == 2) m_pRecorder->Receive(*dst, offset, frames);
  }
  if (!m_bOffline && unit == 0) {
    const DWORD base = GetEngineTimeBase();
    const LONGLONG time = (base & 2) ? LONGLONG(m_clock.renderedMs) : (base & 1) ? m_clock.elapsedMs : 0;
    if (m_pOutputMeter != nullptr) m_pOutputMeter->AddLevel(dst->GetPeak(offset, frames), time);
    for (int i = 0; i < kTables; ++i)
      if (m_pTableMeters[i] != nullptr)
        m_pTableMeters[i]->AddLevel(m_pTables[i]->buffer->GetPeak(0, frames) * m_pTables[i]->currentVolume / 32767,
                                    time);
  }
}

void CPlayEngine::RenderTable(CTableInfo& table, int frames, bool resync, int tapIndex) {
  table.buffer->ClearRange(0, frames);
  table.flags &= ~DWORD(1);
  for (int t = table.firstTrack; t <= table.lastTrack; ++t)
    if (m_tracks[t].active) table.flags |= 1;
  MixTracks(table, frames, resync);
  // The speed of a tempo-following object comes from its stream record;
  // without one the table runs at its own speed.
  table.speedRatio = 1.0;
  if (CAudioBuffer* tap = m_pTaps[tapIndex]; tap != nullptr && tap->GetFrameCount() > 0) {
    const int size = int(tap->GetFrameCount());
    int pos = m_nTapWrite[tapIndex] % size;
    int done = 0;
    while (done < frames) {
      const int n = std::min(frames - done, size - pos);
      tap->CopyFrom(pos, table.buffer, done, n);
      done += n;
      pos = (pos + n) % size;
    }
    m_nTapWrite[tapIndex] = pos;
  }
}

void CPlayEngine::MixTracks(CTableInfo& table, int frames, bool resync) {
  bool first = true;
  for (int t = table.firstTrack; t <= table.lastTrack; ++t) {
    Track& track = m_tracks[t];
    if (!track.active || track.buffer == nullptr) continue;
    if (t != kCaptureTrack) track.buffer->ClearRange(0, frames);
    if (m_pTrackSource != nullptr) m_pTrackSource->RenderTrack(t, *track.buffer, frames, resync);
    const int balance = ((track.pan - 100) * 32768) / 100;
    table.buffer->MixFrom(track.buffer, 0, 0, frames, track.volume, balance, 0, first ? 1 : 0);
    first = false;
  }
}

void CPlayEngine::SetSetupSong(int setup, CMidiSong* song) {
  if (setup < 0 || setup >= kTables) return;
  CLock hold(*this);
  m_pSongs[setup] = song;
  m_remainders[setup] = 0.0;
}

int CPlayEngine::GetWritableFrames() { return m_units[0].GetWritableSamples(); }

// A seek of a song reaches the voices of its setup; the song's offset is
// then cleared.
void CPlayEngine::TakeSeekOffsets(int setups) {
  for (int i = 0; i < setups; ++i) {
    CMidiSong* song = m_pSongs[i];
    if (song == nullptr || !song->HasSeek()) continue;
    if (song->Lock()) {
      song->SetSeekOffset(0);
      song->Unlock();
    }
  }
}

void CPlayEngine::AdvanceSetupPosition(int setup, int frames) {
  CMidiSong* song = m_pSongs[setup];
  if (song == nullptr) return;
  const int state = song->GetState();
  if (state == CMidiSong::eStopped || state == CMidiSong::ePaused) return;
  if (!song->Lock()) return;
  const double e = song->GetTempoFactor() * frames + m_remainders[setup];
  const double whole = std::floor(e);
  song->AddRendered(static_cast<int64_t>(whole));
  m_remainders[setup] = e - whole;
  song->SetPosition(song->GetStartOffset() + song->GetRendered());
  song->Unlock();
}

// ---- tracks and levels ------------------------------------------------------------------

void CPlayEngine::SetTrackActive(int track, bool active) {
  if (track < 0 || track >= kTracks) return;
  CLock hold(*this);
  m_tracks[track].active = active;
}

bool CPlayEngine::IsTrackActive(int track) const {
  return track >= 0 && track < kTracks && m_tracks[track].active;
}

void CPlayEngine::SetTrackVolume(int track, double factor) {
  if (track < 0 || track >= kTracks) return;
  CLock hold(*this);
  m_tracks[track].volume = static_cast<int>(std::clamp(factor, 0.0, 1.0) * 32767);
}

void CPlayEngine::SetTrackPan(int track, int pan) {
  if (track < 0 || track >= kTracks) return;
  CLock hold(*this);
  m_tracks[track].pan = std::clamp(pan, 0, 200);
}

int CPlayEngine::GetTrackVolume(int track) const {
  return track >= 0 && track < kTracks ? m_tracks[track].volume : 0;
}

CAudioBuffer* CPlayEngine::GetTrackBuffer(int track) {
  return track >= 0 && track < kTracks ? m_tracks[track].buffer : nullptr;
}

void CPlayEngine::SetCrossfader(int position) {
  const int a = std::clamp(position, 0, 126);
  CLock hold(*this);
  if (m_pTables[0] == nullptr || m_pTables[1] == nullptr) return;
  if (a < 63) {
    m_pTables[0]->targetVolume = 32767;
    m_pTables[1]->targetVolume = a * 65534 / 126;
  } else {
    m_pTables[0]->targetVolume = (126 - a) * 65534 / 126;
    m_pTables[1]->targetVolume = 32767;
  }
}

void CPlayEngine::SetUnitVolume(int unit, double factor) {
  if (UnitUsable(unit)) m_units[unit].SetMasterVolume(factor);
}
void CPlayEngine::SetUnitLeftGain(int unit, int value) {
  if (UnitUsable(unit)) m_units[unit].SetLeftGain(value / 126.0);
}
void CPlayEngine::SetUnitRightGain(int unit, int value) {
  if (UnitUsable(unit)) m_units[unit].SetRightGain(value / 126.0);
}
void CPlayEngine::SetUnitVolumeDb(int unit, double db) {
  if (UnitUsable(unit)) m_units[unit].SetVolumeDb(db);
}
double CPlayEngine::GetUnitVolumeDb(int unit) { return UnitUsable(unit) ? m_units[unit].GetVolumeDb() : -120.0; }
double CPlayEngine::GetUnitDirectVolume(int unit) { return UnitUsable(unit) ? m_units[unit].GetVolumeFactor() : 0.0; }
double CPlayEngine::GetUnitDirectVolumeDb(int unit) {
  return UnitUsable(unit) ? m_units[unit].GetVolumeDirectDb() : -120.0;
}
