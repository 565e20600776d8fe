/*
 * Mixes voices into tracks, tracks into tables of 16, and tables into the buffers of the play
 * units, in blocks that follow the output's cursor or an offline request. A clock tick asks how
 * much the output can take, advances the decks, renders that much and writes it to the units.
 * Voices live in a fixed set of stream records, each tied to one audio object and one track. Songs
 * are moved on after each block by the amount their audio really read. The engine lock guards
 * records, tracks and tables and is taken before a song's mutex. Buffers must be allocated before
 * anything is rendered.
 */
#include "playback/PlayEngine.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "appgui/LevelMeter.h"
#include "platform/win32/system/Time.h"
#include "playback/AudioBuffer.h"
#include "playback/AudioFileInfo.h"
#include "playback/AudioVoiceInfo.h"
#include "playback/EngineFormat.h"
#include "playback/MasterEffectHook.h"
#include "playback/MidiSong.h"

namespace {
// How long an offline rendering waits for a streamed track's next buffer.
constexpr int kOfflineReadWaitMs = 10000;

// Atomic because the pointer and the time base are read and written without the engine lock.
std::atomic<CPlayEngine*> g_engine{nullptr};
std::atomic<DWORD> g_timeBase{2};

// With 16 tracks to a table, track 47 is the last one of table index 2.
constexpr int kCaptureTrack = 47;
// The max write counts in whole units of 32 KiB.
constexpr int kFileBufferUnit = 0x8000;

}  // namespace

CPlayEngine* GetPlayEngine() { return g_engine.load(); }
void SetPlayEngine(CPlayEngine* engine) { g_engine.store(engine); }

void SetEngineTimeBase(DWORD flags) { g_timeBase.store(flags); }
DWORD GetEngineTimeBase() { return g_timeBase.load(); }

// The first call after arming zeroes the counts and takes the time stamp, without counting its own
// frames. Later calls add the frames, the wall-clock time since the last call and the playing time
// of the frames.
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
  // The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
  // 0x10 is 32.
  elapsedMs += DWORD(now - lastAdvance);
  lastAdvance = now;
  renderedMs += double(n) * 1000.0 / kEngineRate;
}

// ---- mix table ---------------------------------------------------------------------

CTableInfo::CTableInfo(int blockFrames, int i)
    : index(i), firstTrack(16 * i), lastTrack(16 * i + 15), buffer(std::make_unique<CAudioBuffer>()) {
  buffer->Allocate(uint32_t(blockFrames), CAudioBuffer::eFormatFloat);
}

CTableInfo::~CTableInfo() = default;

// ---- engine ------------------------------------------------------------------------

CPlayEngine::CPlayEngine(int bufferBytes, CRITICAL_SECTION* engineLock) {
  // Initialised even when an outside lock is passed in, because the destructor deletes it in
  // either case.
  InitializeCriticalSection(&m_ownLock);
  m_pLock = engineLock != nullptr ? engineLock : &m_ownLock;
  SetSizes(bufferBytes);
  m_nFastWrite = m_nBufferBytes / 16;
  for (int t = 0; t < kTracks; ++t) m_tracks[t].index = t;
  m_pMaster.reset(CreateEngineMasterEffect());
}

CPlayEngine::~CPlayEngine() {
  // Withdrawn first, and just when it is this engine, so that a successor already installed stays
  // in place.
  if (GetPlayEngine() == this) SetPlayEngine(nullptr);
  CloseOutput();
  {
    // The inner scope ends before the lock is deleted below, since the lock held here may be the
    // engine's own.
    CCriticalSectionHold hold(*m_pLock);
    // Runs while the master effect still exists, because it tells the effect that the devices are
    // gone.
    FreeBuffers();
    m_pMaster.reset();
  }
  DeleteCriticalSection(&m_ownLock);
}

// Sizes are cut down to whole 4-byte frames. A buffer of 32768 bytes gives a half of 16384 bytes
// and blocks of 1024 frames, or 4096 bytes, one eighth of the buffer. A negative size counts as 0,
// which OpenDevices then refuses.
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

bool CPlayEngine::SetFileBufferSize(int bytes) {
  // Rounds down to whole units: 100000 becomes 98304. Anything under one unit becomes 0 and is
  // refused, leaving the old value in force.
  const int rounded = bytes & ~(kFileBufferUnit - 1);
  if (rounded < kFileBufferUnit) return false;
  m_nMaxWrite = rounded;
  return true;
}

void CPlayEngine::SetMaxWrite(int bytes) {
  // Under the engine lock: the renderer reads the voices being rebuilt.
  CCriticalSectionHold hold(*m_pLock);
  if (!SetFileBufferSize(bytes)) return;
  const uint32_t frames = GetReadAheadFrames();
  for (CAudioFileInfo* info : m_fileInfos) info->SetReadAheadFrames(frames);
}

uint32_t CPlayEngine::GetReadAheadFrames() const {
  // Bytes become frames at 4 bytes each, so 98304 bytes ask for 24576 frames unless the default is
  // larger.
  return std::max<uint32_t>(CAudioFileInfo::kDefaultFrames, uint32_t(std::max(m_nMaxWrite, 0)) / 4);
}

// The caller owns the result, while the engine keeps a plain pointer to it so that SetMaxWrite can
// resize its read-ahead. It therefore has to be given back through DeleteFileInfo, which removes
// that pointer.
std::unique_ptr<CAudioFileInfo> CPlayEngine::CreateFileInfo() {
  auto info = std::make_unique<CAudioFileInfo>();
  CCriticalSectionHold hold(*m_pLock);
  info->SetReadAheadFrames(GetReadAheadFrames());
  m_fileInfos.push_back(info.get());
  return info;
}

void CPlayEngine::DeleteFileInfo(std::unique_ptr<CAudioFileInfo>& holder) {
  // Declared outside the inner scope so that it is destroyed after the lock is released; the
  // renderer does not wait for that work.
  std::unique_ptr<CAudioFileInfo> info;
  {
    CCriticalSectionHold hold(*m_pLock);
    info = std::move(holder);
    m_fileInfos.erase(std::remove(m_fileInfos.begin(), m_fileInfos.end(), info.get()), m_fileInfos.end());
  }
  // Deleted here, outside the engine lock.
}

// Expects the engine lock to be held by the caller. It also ends every stream, because the records
// lose their buffers.
void CPlayEngine::FreeBuffers() {
  for (int i = 0; i < kTables; ++i) {
    m_tables[i].reset();
    m_taps[i].reset();
    m_nTapWrite[i] = 0;
    m_tableMeters[i].reset();
  }
  for (Track& t : m_tracks) {
    t.buffer.reset();
    t.active = false;
    t.records = 0;
  }
  for (CEngineStreamRecord& r : m_records) {
    // The object outlives its record here, so its index must not go on naming a record that may
    // later serve another object.
    if (r.object != nullptr) r.object->recordIndex = -1;
    r.buffer.reset();
    r.Reset();
  }
  m_outputMeter.reset();
  if (m_pMaster != nullptr) m_pMaster->OnDevicesFreed();
  m_bAllocated = false;
}

namespace {
// A buffer of `frames` frames, or null when the allocator refuses it.
std::unique_ptr<CAudioBuffer> MakeBuffer(uint32_t frames, int format) {
  auto buffer = std::make_unique<CAudioBuffer>();
  if (buffer->Allocate(frames, format) != 1) return nullptr;
  return buffer;
}
}  // namespace

// Allocates everything or nothing: the first failure stops the remaining loops, and what was
// already built is freed again. The allocated flag is set last, so the renderers find either a
// complete set of buffers or none.
bool CPlayEngine::OpenDevices() {
  CCriticalSectionHold hold(*m_pLock);
  FreeBuffers();
  const uint32_t block = uint32_t(m_nBlockFrames);
  bool ok = block > 0;
  for (int i = 0; ok && i < kTables; ++i) {
    m_tables[i] = std::make_unique<CTableInfo>(int(block), i);
    m_taps[i] = MakeBuffer(block, CAudioBuffer::eFormat16);
    m_tableMeters[i] = std::make_unique<CPeakmeterData>();
    ok = m_tables[i]->buffer->GetFrameCount() == block && m_taps[i] != nullptr;
  }
  for (int t = 0; ok && t < kTracks; ++t) {
    m_tracks[t].buffer = MakeBuffer(block, CAudioBuffer::eFormatFloat);
    m_tracks[t].volume = kFullVolume;
    m_tracks[t].pan = 100;
    ok = m_tracks[t].buffer != nullptr;
  }
  for (int i = 0; ok && i < kRecords; ++i) {
    m_records[i].Reset();
    m_records[i].index = i;
    m_records[i].buffer = MakeBuffer(block, CAudioBuffer::eFormat16);
    ok = m_records[i].buffer != nullptr;
  }
  if (!ok) {
    FreeBuffers();
    return false;
  }
  m_outputMeter = std::make_unique<CPeakmeterData>();
  if (m_pMaster != nullptr) m_pMaster->OnDevicesOpened(m_nBlockFrames);
  // The counts restart with the next rendered block, not at the moment of opening.
  m_clock.armed = true;
  m_bAllocated = true;
  return true;
}

int CPlayEngine::GetMasterLatency() {
  CCriticalSectionHold hold(*m_pLock);
  return m_pMaster != nullptr && !m_bMasterBypassOffline ? m_pMaster->GetLatency() : 0;
}

bool CPlayEngine::OpenOutput() {
  CCriticalSectionHold hold(*m_pLock);
  bool ok = true;
  // The call stands before "&& ok", so the remaining units are opened even after one has failed.
  for (int u = 0; u < m_nUnits; ++u) ok = m_units[u].Open(m_nBufferBytes, m_nHalfBuffer, u) && ok;
  ok = ok && StartUnits();
  for (double& r : m_remainders) r = 0.0;
  return ok;
}

bool CPlayEngine::StartUnits() {
  CCriticalSectionHold hold(*m_pLock);
  // A unit that fails to start ends this before the flag below changes, so the output still counts
  // as closed.
  for (int u = 0; u < m_nUnits; ++u)
    if (!m_units[u].Start()) return false;
  m_nRingWrite = 0;
  m_bOutputClosed = false;
  if (m_outputMeter != nullptr) m_outputMeter->Clear();
  for (auto& m : m_tableMeters)
    if (m != nullptr) m->Clear();
  return true;
}

void CPlayEngine::CloseOutput() {
  CCriticalSectionHold hold(*m_pLock);
  if (m_bOutputClosed) return;
  // Set before the units close; later calls return early, so each unit is closed once per opening.
  m_bOutputClosed = true;
  for (int u = 0; u < m_nUnits; ++u) m_units[u].Close();
}

// The order matters: the output closes before its buffers go, and the new sizes are in place
// before units and tables are built from them. Later steps run even after a failure, and the
// result reports whether all of them succeeded.
bool CPlayEngine::ResetBuffers(int bufferBytes) {
  CCriticalSectionHold hold(*m_pLock);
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
  // Takes unit 0's gain out of an offline rendering, so the rendered level does not depend on the
  // output volume.
  m_units[0].SetGainBypass(offline);
}

void CPlayEngine::SetWritingState(int state) {
  const int previous = m_nWritingState.exchange(state);
  // The mode changes just when the state goes between zero and nonzero; a step from 1 to 2
  // switches nothing.
  if ((previous != 0) != (state != 0)) SetOfflineMode(state != 0);
}

void CPlayEngine::SetUnitMode(int mode) {
  CCriticalSectionHold hold(*m_pLock);
  if (mode == m_units[0].GetLatencyMode()) return;
  // The change is only noted here. Fill carries it out at the start of the next round, before it
  // measures how much to write.
  m_nRequestedMode = mode;
  m_bModePending = true;
}

void CPlayEngine::ApplyPendingUnitMode() {
  CCriticalSectionHold hold(*m_pLock);
  for (int u = 0; u < m_nUnits; ++u) m_units[u].SetLatencyMode(m_nRequestedMode);
  m_bModePending = false;
}

void CPlayEngine::SetInputMuted(int unit, bool mute) {
  if (UnitUsable(unit)) m_units[unit].SetInputMuted(mute);
}

bool CPlayEngine::SetCooperativeWindow(HWND window) {
  CCriticalSectionHold hold(*m_pLock);
  // With the output closed there is no unit to inform, and that counts as success.
  if (m_bOutputClosed) return true;
  bool ok = true;
  for (int u = 0; u < m_nUnits; ++u) ok = m_units[u].SetCooperativeWindow(window) && ok;
  return ok;
}

void CPlayEngine::SetInputActive(bool on) {
  CCriticalSectionHold hold(*m_pLock);
  // Marking the track active makes its table include it in the mix even when no record plays on
  // it.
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

// Bit 2 wins over bit 1, so a base of 3 reports rendered time. With neither bit set the time stays
// 0.
int64_t CPlayEngine::GetTime() {
  CCriticalSectionHold hold(*m_pLock);
  const DWORD base = GetEngineTimeBase();
  if (base & 2) return static_cast<int64_t>(m_clock.renderedMs);
  if (base & 1) return m_clock.elapsedMs;
  return 0;
}

void CPlayEngine::CopyElapsedToRendered() {
  CCriticalSectionHold hold(*m_pLock);
  m_clock.renderedMs = double(m_clock.elapsedMs);
}

void CPlayEngine::CopyRenderedToElapsed() {
  CCriticalSectionHold hold(*m_pLock);
  m_clock.elapsedMs = static_cast<int64_t>(m_clock.renderedMs);
}

// ---- fill ---------------------------------------------------------------------------

int CPlayEngine::GetFramesToWrite(bool resync) {
  int frames = 0;
  if (m_units[0].HasSecondaryBuffer()) {
    int cap, target;
    {
      CCriticalSectionHold hold(*m_pLock);
      cap = m_nBlockFrames * 4;
      target = m_units[0].GetLatencyMode() == 1 ? m_nHalfBuffer : m_nFastWrite;
    }
    int distance = 0;
    for (int u = 0; u < m_nUnits; ++u) {
      // Every unit is asked, as each receives the resync flag, but unit 0 alone decides the
      // amount.
      const int d = m_units[u].GetCursorDistance(resync);
      if (u == 0) distance = d;
    }
    const int need = target - distance;
    // A shortfall under 64 bytes is left for a later round rather than rendered in tiny pieces.
    if (need >= 64) {
      const int grant = std::min({need, m_nMaxWrite, cap});
      CCriticalSectionHold hold(*m_pLock);
      m_nBytesWritten += grant;
      frames = grant / 4;
    }
  }
  // Rounds that grant nothing are counted too, so the average covers all fills and not just the
  // writing ones.
  m_stats.sum += frames;
  m_stats.fills += 1;
  m_stats.average = m_stats.sum / m_stats.fills;
  m_stats.largest = std::max<int64_t>(m_stats.largest, frames);
  return frames;
}

void CPlayEngine::Fill(bool resync, IEngineDeckAdvance* decks) {
  if (m_bModePending.load()) ApplyPendingUnitMode();
  const int n = GetFramesToWrite(resync);
  if (n <= 0) {
    // The decks still get their turn when nothing can be written, with 0 frames to move on.
    if (decks != nullptr) decks->AdvanceDecks(0);
    return;
  }
  const int ring = GetRingFrames();
  const int w = m_nRingWrite.load();
  // Splits the request where the ring ends. In a ring of 8192 frames at position 7900, 1024 frames
  // become 292 at the end and 732 at the start, and the next write begins at 732.
  const int first = std::min(n, ring - w);
  const int second = n - first;
  // The decks go first for each part, so events due in it have started their voices before it is
  // rendered. Fill does not hold the engine lock during this call.
  if (decks != nullptr) decks->AdvanceDecks(first);
  Render(first, w, resync);
  if (second > 0) {
    if (decks != nullptr) decks->AdvanceDecks(second);
    Render(second, 0, resync);
  }
  CCriticalSectionHold hold(*m_pLock);
  // Tested again because the output may have been closed while the lock was free.
  if (m_bOutputClosed) return;
  for (int u = 0; u < m_nUnits; ++u) {
    WriteUnit(u, w, first);
    if (second > 0) WriteUnit(u, 0, second);
  }
  m_nRingWrite = (w + n) % ring;
}

void CPlayEngine::OnPlayerClockTick(double elapsedMilliseconds) {
  if (m_bOffline) return;
  const int64_t writtenMs = m_nBytesWritten * 1000 / kEngineBytesPerSecond;
  // More time has passed than audio was written, so the output has run dry and the cursor has to
  // be caught up with. Before the first write there is nothing to compare.
  const bool resync = writtenMs > 0 && elapsedMilliseconds > double(writtenMs);
  Fill(resync, m_pDecks);
}

void CPlayEngine::WriteUnit(int unit, int ringOffset, int frames) {
  if (UnitUsable(unit)) m_units[unit].WriteBlock(ringOffset, frames);
}

void CPlayEngine::Render(int frames, int ringOffset, bool resync) {
  CCriticalSectionHold hold(*m_pLock);
  if (m_bOutputClosed || !m_bAllocated) return;
  m_dspMeter.Begin();
  // Seeks are handed to the voices before the first block, so they take effect in this rendering.
  TakeSeekOffsets(kTables);
  // The tables hold one block: a longer request is rendered block by block.
  int done = 0;
  while (done < frames) {
    const int n = std::min(frames - done, m_nBlockFrames);
    m_clock.Advance(n, timeGetTime());
    for (int u = 0; u < m_nUnits; ++u)
      MixUnitBlock(m_units[u].GetMixBuffer(), ringOffset + done, u, n, resync);
    // Runs after the mix, because it needs the number of frames each object delivered in this
    // block.
    for (int i = 0; i < kTables; ++i) AdvanceSetupPosition(i, n);
    done += n;
  }
  m_dspMeter.End(uint32_t(std::max(frames, 0)));
}

void CPlayEngine::RenderOffline(int bytes, bool resync) {
  CCriticalSectionHold hold(*m_pLock);
  if (!m_bAllocated) return;
  // One call renders at most the length of the ring, from offset 0. Unlike Render it also works
  // with the output closed.
  const int frames = std::min(bytes / 4, GetRingFrames());
  // Seeks and song positions are handled here for setups 0 and 1 alone, though the mix still
  // covers all tables.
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

// Unit 0 has to come first in each block: it renders the tables, and the other units mix the same
// table buffers again. Calling it for another unit alone would repeat the previous block's audio.
void CPlayEngine::MixUnitBlock(CAudioBuffer* dst, int offset, int unit, int frames, bool resync) {
  if (dst == nullptr || frames <= 0) return;
  dst->ClearRange(offset, frames);
  CPlayUnit& u = m_units[unit];
  bool first = true;
  for (int i = 0; i < kTables; ++i) {
    CTableInfo& table = *m_tables[i];
    if (unit == 0) {
      if (i == 0) {
        CAudioBuffer& input = *m_tracks[kCaptureTrack].buffer;
        // Without a running capture the track holds no input of this block.
        if (m_pCapture != nullptr && m_pCapture->IsRunning())
          m_pCapture->DeliverInput(input, frames);
        else
          input.ClearRange(0, frames);
        // Recorder mode 1 takes the input before the mute below, so a muted input is still
        // recorded.
        if (m_pRecorder != nullptr && m_pRecorder->GetMode() == 1) m_pRecorder->Receive(input, 0, frames);
        if (u.GetInputMute()) input.ClearRange(0, frames);
      }
      RenderTable(table, frames, resync, i);
    }
    // Bit unit + 1 selects the unit: mask value 2 stands for unit 0 and 4 for unit 1. Bit 0 is not
    // tested here.
    if ((table.unitMask & (1 << (unit + 1))) == 0) continue;
    // The first table replaces the unit's samples and the later ones are added.
    const int overwrite = first ? 1 : 0;
    first = false;
    // Table volumes, and with them the crossfader, act on unit 0; the other units receive their
    // tables at full volume.
    if (unit != 0) {
      dst->MixFrom(table.buffer.get(), 0, offset, frames, kFullVolume, 0, 0, overwrite);
    } else if (table.currentVolume == table.targetVolume) {
      dst->MixFrom(table.buffer.get(), 0, offset, frames, table.currentVolume, 0, 0, overwrite);
    } else {
      // A volume change is spread over the whole block, which avoids a step in the sound, and is
      // settled from the next block on.
      dst->MixRampFrom(table.buffer.get(), 0, offset, frames, table.targetVolume, table.currentVolume, 0, 0, overwrite);
      table.currentVolume = table.targetVolume;
    }
  }
  // The effect works on the finished mix of unit 0. It is left out when the engine is offline and
  // the bypass is set, not for either one alone.
  if (unit == 0 && m_pMaster != nullptr && !(m_bOffline && m_bMasterBypassOffline))
    m_pMaster->Process(dst, offset, frames);
  if (!u.GetGainBypass()) {
    const float left = u.GetLeftGain(), right = u.GetRightGain();
    if (left == right)
      dst->ApplyGain(offset, frames, left);
    else
      dst->ApplyChannelGains(offset, frames, uint32_t(std::max(0.0f, left) * float(kFullVolume)),
                             uint32_t(std::max(0.0f, right) * float(kFullVolume)));
  }
  if (unit == 0) {
    // The tap and recorder mode 2 come after the effect and the unit gain, so both receive what
    // goes to the output.
    u.SetTapWritePosition(CopyIntoTapRing(u.GetTapRing(), u.GetTapWritePosition(), *dst, offset, frames));
    if (m_pRecorder != nullptr && m_pRecorder->GetMode() == 2) m_pRecorder->Receive(*dst, offset, frames);
  }
  if (!m_bOffline && unit == 0) {
    // The time is picked by the same rule as in GetTime, from the clock already moved on for this
    // block.
    const DWORD base = GetEngineTimeBase();
    const LONGLONG time = (base & 2) ? LONGLONG(m_clock.renderedMs) : (base & 1) ? m_clock.elapsedMs : 0;
    if (m_outputMeter != nullptr) m_outputMeter->AddPeak(dst->GetPeak(offset, frames), time);
    // The table buffers hold audio from before the table volume, so the peak is scaled by that
    // volume to show what is heard.
    for (int i = 0; i < kTables; ++i)
      if (m_tableMeters[i] != nullptr)
        m_tableMeters[i]->AddPeak(m_tables[i]->buffer->GetPeak(0, frames) * m_tables[i]->currentVolume / kFullVolume,
                                   time);
  }
}

// Writes round the end of the ring and returns the next write position. With 1000 frames and
// position 900, 250 frames go as 100 to the end and 150 to the start, and the result is 150.
// Without a ring the position comes back unchanged.
int CPlayEngine::CopyIntoTapRing(CAudioBuffer* tap, int position, CAudioBuffer& source, int offset, int frames) {
  if (tap == nullptr || tap->GetFrameCount() == 0) return position;
  const int size = int(tap->GetFrameCount());
  int pos = position % size;
  int done = 0;
  while (done < frames) {
    const int n = std::min(frames - done, size - pos);
    tap->CopyFrom(pos, &source, offset + done, n);
    done += n;
    pos = (pos + n) % size;
  }
  return pos;
}

void CPlayEngine::RenderTable(CTableInfo& table, int frames, bool resync, int tapIndex) {
  table.buffer->ClearRange(0, frames);
  // Bit 0 says whether the table has an active track; it is worked out afresh for each block.
  table.flags &= ~DWORD(1);
  for (int t = table.firstTrack; t <= table.lastTrack; ++t)
    if (m_tracks[t].active) table.flags |= 1;
  MixTracks(table, frames, resync);
  // An object of the table-speed kind sets the table's speed from the frames it read.
  table.speedRatio = 1.0;
  if (table.flags & 1) {
    for (const CEngineStreamRecord& r : m_records) {
      if (!r.inUse || r.object == nullptr || r.track < table.firstTrack || r.track > table.lastTrack) continue;
      if (r.object->kind != CEngineAudioObject::EKind::eSetsTableSpeed) continue;
      // Source frames read per output frame: 1100 delivered in a block of 1000 give 1.1. The count
      // covers this block alone because AdvanceSetupPosition clears it after each one. The first
      // matching record decides.
      table.speedRatio = double(r.object->delivered) / double(frames);
      break;
    }
  }
  // Copied before the table volume is applied, so a table faded out by the crossfader is still
  // present in its tap.
  m_nTapWrite[tapIndex] = CopyIntoTapRing(m_taps[tapIndex].get(), m_nTapWrite[tapIndex], *table.buffer, 0, frames);
}

void CPlayEngine::MixTracks(CTableInfo& table, int frames, bool resync) {
  bool first = true;
  for (int t = table.firstTrack; t <= table.lastTrack; ++t) {
    Track& track = m_tracks[t];
    if (!track.active || track.buffer == nullptr) continue;
    // The capture track already holds this block's input, so it is not cleared, and its records
    // are added to the input instead of replacing it.
    if (t != kCaptureTrack) track.buffer->ClearRange(0, frames);
    bool firstRecord = t != kCaptureTrack;
    RenderTrackRecords(t, frames, firstRecord);
    if (m_pTrackSource != nullptr) m_pTrackSource->RenderTrack(t, *track.buffer, frames, resync);
    // Pan 100 is the centre and gives 0; 0 gives -32768, 150 gives 16384 and 200 gives 32768.
    const int balance = ((track.pan - 100) * 32768) / 100;
    table.buffer->MixFrom(track.buffer.get(), 0, 0, frames, track.volume, balance, 0, first ? 1 : 0);
    first = false;
  }
}

void CPlayEngine::SetSetupSong(int setup, CMidiSong* song) {
  if (setup < 0 || setup >= kTables) return;
  CCriticalSectionHold hold(*m_pLock);
  m_pSongs[setup] = song;
  // The carried fraction belongs to the song that was here before.
  m_remainders[setup] = 0.0;
}

int CPlayEngine::GetWritableFrames() { return m_units[0].GetWritableSamples(); }

// A seek of a song reaches the voices of its setup; the song's offset is
// then cleared.
void CPlayEngine::TakeSeekOffsets(int setups) {
  for (int i = 0; i < setups; ++i) {
    CMidiSong* song = m_pSongs[i];
    if (song == nullptr || !song->HasSeek()) continue;
    for (CEngineStreamRecord& r : m_records) {
      if (!r.inUse || r.object == nullptr || r.object->setup != i) continue;
      r.relocationPending = true;
      r.relocationDistance = song->GetSeekOffset();
    }
    // The caller already holds the engine lock, so this is the engine-then-song order that
    // TogglePause follows too.
    if (song->Lock()) {
      song->SetSeekOffset(0);
      song->Unlock();
    }
  }
}

void CPlayEngine::AdvanceSetupPosition(int setup, int frames) {
  CMidiSong* song = m_pSongs[setup];
  // A local object whose destructor clears the delivered counts, so that every return below does
  // so, also without a song or while it is paused.
  struct ClearDelivered {
    CPlayEngine& e;
    int setup;
    ~ClearDelivered() {
      for (CEngineStreamRecord& r : e.m_records)
        if (r.inUse && r.object != nullptr && r.object->setup == setup) r.object->delivered = 0;
    }
  } clearDelivered{*this, setup};
  if (song == nullptr) return;
  const int state = song->GetState();
  if (state == CMidiSong::eStopped || state == CMidiSong::ePaused) return;
  if (!song->Lock()) return;
  const CEngineStreamRecord* audioTrack = nullptr;
  // The setup's first streamed record serves as the song's clock.
  for (const CEngineStreamRecord& r : m_records)
    if (r.inUse && r.object != nullptr && r.object->setup == setup &&
        (r.object->flags & CEngineAudioObject::eStreamed)) {
      audioTrack = &r;
      break;
    }
  if (audioTrack != nullptr) {
    // The song follows what its audio track really read.
    song->AddRendered(audioTrack->object->delivered);
  } else {
    // A song started later in this block (its voices wait for the start
    // time) counts only the frames after its start; counting the whole
    // block put its position ahead of what is heard by the wait. The first
    // block after the output opened is not on the clock (the clock starts
    // after it) and counts whole.
    const int64_t blockStart = m_clock.frames - frames;
    const int64_t waiting =
        blockStart >= 0 ? std::clamp<int64_t>(song->GetStartEngineTime() - blockStart, 0, frames) : 0;
    // The fraction is carried into the next block so that rounding does not let the song drift.
    // With a start 500 frames into a block of 1024 and a factor of 1.1, 524 frames give 576.4: 576
    // are added and 0.4 is kept.
    const double e = song->GetTempoFactor() * double(frames - waiting) + m_remainders[setup];
    const double whole = std::floor(e);
    song->AddRendered(static_cast<int64_t>(whole));
    m_remainders[setup] = e - whole;
  }
  // Computed from the start offset and the total rendered, not added up block by block. A position
  // beyond the length is refused and the old one stays.
  song->SetPosition(song->GetStartOffset() + song->GetRendered());
  song->Unlock();
}

// ---- tracks and levels ------------------------------------------------------------------

void CPlayEngine::SetTrackActive(int track, bool active) {
  if (track < 0 || track >= kTracks) return;
  CCriticalSectionHold hold(*m_pLock);
  m_tracks[track].active = active;
}

bool CPlayEngine::IsTrackActive(int track) const {
  return track >= 0 && track < kTracks && m_tracks[track].active;
}

void CPlayEngine::SetTrackVolume(int track, double factor) {
  if (track < 0 || track >= kTracks) return;
  CCriticalSectionHold hold(*m_pLock);
  // Factors outside 0 to 1 are brought to the nearest limit before scaling.
  m_tracks[track].volume = static_cast<int>(std::clamp(factor, 0.0, 1.0) * kFullVolume);
}

void CPlayEngine::SetTrackPan(int track, int pan) {
  if (track < 0 || track >= kTracks) return;
  CCriticalSectionHold hold(*m_pLock);
  m_tracks[track].pan = std::clamp(pan, 0, 200);
}

int CPlayEngine::GetTrackVolume(int track) const {
  return track >= 0 && track < kTracks ? m_tracks[track].volume : 0;
}

CAudioBuffer* CPlayEngine::GetTrackBuffer(int track) {
  return track >= 0 && track < kTracks ? m_tracks[track].buffer.get() : nullptr;
}

// Sets the targets; the next block of unit 0 ramps to them. One table stays at full volume on each
// side of the middle while the other is scaled: position 20 gives table 1 the value 20 * 65534 /
// 126 = 10402, and position 126 gives table 0 the value 0.
void CPlayEngine::SetCrossfader(int position) {
  const int a = std::clamp(position, 0, 126);
  CCriticalSectionHold hold(*m_pLock);
  // The tables do not exist before the devices are opened, and the position is then not
  // remembered.
  if (m_tables[0] == nullptr || m_tables[1] == nullptr) return;
  if (a < 63) {
    m_tables[0]->targetVolume = kFullVolume;
    m_tables[1]->targetVolume = a * 65534 / 126;
  } else {
    m_tables[0]->targetVolume = (126 - a) * 65534 / 126;
    m_tables[1]->targetVolume = kFullVolume;
  }
}

void CPlayEngine::SetUnitVolume(int unit, double factor) {
  if (UnitUsable(unit)) m_units[unit].SetMasterVolume(factor);
}
void CPlayEngine::SetUnitLeftGain(int unit, int value) {
  // The range is 0 to 126, so 63 gives 0.5 and 126 gives 1.0.
  if (UnitUsable(unit)) m_units[unit].SetLeftGain(value / 126.0);
}
void CPlayEngine::SetUnitRightGain(int unit, int value) {
  if (UnitUsable(unit)) m_units[unit].SetRightGain(value / 126.0);
}
void CPlayEngine::SetUnitVolumeDb(int unit, double db) {
  if (UnitUsable(unit)) m_units[unit].SetVolumeDb(db);
}
// An unusable unit reads as -120 dB, or as 0 where a factor is returned.
double CPlayEngine::GetUnitVolumeDb(int unit) { return UnitUsable(unit) ? m_units[unit].GetVolumeDb() : -120.0; }
double CPlayEngine::GetUnitDirectVolume(int unit) { return UnitUsable(unit) ? m_units[unit].GetVolumeFactor() : 0.0; }
double CPlayEngine::GetUnitDirectVolumeDb(int unit) {
  return UnitUsable(unit) ? m_units[unit].GetVolumeDirectDb() : -120.0;
}

// ---- stream records -------------------------------------------------------------------

void CEngineStreamRecord::Reset() {
  // Index and buffer are left alone: they belong to the slot and serve the next object that plays
  // in it.
  object = nullptr;
  secondSpeed = 1.0;
  track = 0;
  length = 0;
  speed = 1.0;
  velocity = 127;
  targetVolume = currentVolume = 0;
  fadeGain = 1.0;
  fadeStep = 0.0;
  inUse = false;
  fading = false;
  state = 0;
  savedState = 0;
  startDelay = stopDelay = 0;
  readPosition = 0;
  loopStart = 0;
  relocationPending = false;
  relocationDistance = 0;
  startRamp = false;
  rendered = false;
}

namespace {
int EffectiveVolume(const CEngineAudioObject& o, int velocity) {
  // Scales the object's volume by velocity in whole numbers. Volume 1000 at velocity 64 loses 63 *
  // 1000 / 127 = 496 and leaves 504; velocity 127 loses nothing and 0 leaves 0.
  return o.volume - (127 - velocity) * o.volume / 127;
}
double FadeStep(int fadeLength) { return fadeLength > 0 ? -1.0 / (fadeLength * 200.0) : -1.0; }
}  // namespace

// Takes the first free record, ties it to the object and works out speed, volume, read position
// and delay. It fails without an object, a free record with a buffer, or an output that can be
// opened.
bool CPlayEngine::StartStream(CEngineAudioObject* object, int* recordIndex, int key, int velocity,
                              int64_t startPosition) {
  if (object == nullptr) return false;
  CCriticalSectionHold hold(*m_pLock);
  if (m_bOutputClosed && !OpenOutput()) return false;
  CEngineStreamRecord* r = nullptr;
  for (CEngineStreamRecord& candidate : m_records)
    if (!candidate.inUse && candidate.buffer != nullptr) {
      r = &candidate;
      break;
    }
  if (r == nullptr) return false;
  r->Reset();
  r->object = object;
  // Object and record point at each other from here on; FreeRecord and FreeBuffers undo this side
  // of the link.
  object->recordIndex = r->index;
  if (recordIndex != nullptr) *recordIndex = r->index;
  object->delivered = 0;
  r->length = object->length;
  // An earlier play may have left frames in the resampler that do not belong to this start.
  if (object->audio != nullptr) object->audio->ResetResampler();
  const int setup = std::clamp(object->setup, 0, kTables - 1);
  if (object->kind == CEngineAudioObject::EKind::eTempoSynced) {
    // A fixed-tempo object keeps its speed and notes the tempo ratio as the second speed. Others
    // are played faster or slower: an object of tempo 120 in a setup at 126 gets speed 1.05.
    if (object->flags & CEngineAudioObject::eFixedTempo)
      r->secondSpeed = m_setupTempo[setup] > 0 ? object->tempo / m_setupTempo[setup] : 1.0;
    else
      r->speed = object->tempo > 0 ? m_setupTempo[setup] / object->tempo : 1.0;
    // A setup pitch other than 0 replaces the speed derived from the tempo.
    if (m_setupPitch[setup] != 0) r->speed = std::pow(kSemitoneRatio, m_setupPitch[setup]);
  }
  if (object->kind == CEngineAudioObject::EKind::eSampled) {
    // The pitched sample rate is cut to a whole number before the division. A key equal to the
    // root key leaves the object's own rate.
    r->speed = std::trunc(std::pow(kSemitoneRatio, key - object->rootKey) * object->sampleRate) / kEngineRate;
    r->loopStart = object->loopStartBytes / 4;
  }
  r->velocity = velocity;
  object->effectiveVolume = EffectiveVolume(*object, velocity);
  // Both volumes start equal, so the first block does not ramp.
  r->targetVolume = r->currentVolume = object->effectiveVolume;
  if (object->startOffsetPending) {
    // The pending flag stays false, so this distance is not added to the read position a second
    // time. The offset serves one start and its request is cleared.
    r->relocationDistance = object->startOffsetBytes / 4;
    r->readPosition = object->startOffsetBytes / 4;
    object->startOffsetPending = false;
  }
  // A streamed file plays from its read-ahead buffers: they go where the
  // record starts, also back to the beginning after an earlier play.
  if ((object->flags & CEngineAudioObject::eStreamed) && object->readAhead != nullptr &&
      (r->readPosition != 0 || object->readAhead->GetFilePlayPosition() != 0))
    object->readAhead->SeekTo(r->readPosition);
  r->state = (object->startFlags & CEngineAudioObject::eStartsSilent) ? CEngineStreamRecord::eSilent
                                                                     : CEngineStreamRecord::ePlaying;
  r->track = std::clamp(object->track, 0, kTracks - 1);
  m_tracks[r->track].active = true;
  // FreeRecord counts this down again to learn when the track has no records left.
  ++m_tracks[r->track].records;
  r->inUse = true;
  // A start time already passed gives 0, which means the beginning of the next block.
  r->startDelay = std::max<int64_t>(0, startPosition - m_clock.frames);
  return true;
}

void CPlayEngine::FreeRecord(CEngineStreamRecord& r) {
  if (!r.inUse) return;
  r.inUse = false;
  Track& t = m_tracks[r.track];
  // The last record to leave switches its track off.
  if (--t.records <= 0) {
    t.records = 0;
    t.active = false;
  }
  if (r.buffer != nullptr) r.buffer->ClearAll();
  if (r.object != nullptr) r.object->recordIndex = -1;
  // Comes last, because it clears the track number and the object used above.
  r.Reset();
}

void CPlayEngine::StopStream(int record, int64_t position, bool immediate) {
  CCriticalSectionHold hold(*m_pLock);
  if (record < 0 || record >= kRecords) return;
  CEngineStreamRecord& r = m_records[record];
  if (!r.inUse || r.object == nullptr) return;
  r.stopDelay = std::max<int64_t>(0, position - m_clock.frames);
  // Without a fade the record ends at the stop time: now if that is reached, otherwise
  // RenderTrackRecords plays the remaining frames and then frees it.
  if (r.object->fadeLength == 0 || immediate) {
    r.state = CEngineStreamRecord::eStopping;
    if (r.stopDelay == 0) FreeRecord(r);
    return;
  }
  r.fading = true;
  r.fadeStep = FadeStep(r.object->fadeLength);
  // Offline the state is kept and the fading flag alone drives the fade; either way ApplyFade
  // marks the record ended when it is silent.
  if (!m_bOffline) r.state = CEngineStreamRecord::eFadingToStop;
}

void CPlayEngine::StopSetupStreams(int setup, int64_t position) {
  CCriticalSectionHold hold(*m_pLock);
  // StopStream takes the engine lock again, which a critical section allows on the same thread.
  for (CEngineStreamRecord& r : m_records)
    if (r.inUse && r.object != nullptr && r.object->setup == setup) StopStream(r.index, position, true);
}

CEngineStreamRecord* CPlayEngine::FindStream(CEngineAudioObject* object) {
  if (object == nullptr) return nullptr;
  for (CEngineStreamRecord& r : m_records)
    if (r.inUse && r.object == object) return &r;
  return nullptr;
}

// Accepts playing, restart and fading out; other states are ignored. A record faded out this way
// is not freed but goes silent, so a later restart can bring it back.
void CPlayEngine::SetStreamState(CEngineAudioObject* object, int state, int volume) {
  CCriticalSectionHold hold(*m_pLock);
  CEngineStreamRecord* r = FindStream(object);
  if (r == nullptr) return;
  if (state == CEngineStreamRecord::ePlaying || state == CEngineStreamRecord::eRestart) {
    r->state = state;
    r->targetVolume = r->currentVolume = volume;
    r->fadeGain = 1.0;
    r->fading = false;
  } else if (state == CEngineStreamRecord::eFadingOut) {
    r->state = state;
    r->fading = true;
    r->fadeStep = FadeStep(object->fadeLength);
  }
}

void CPlayEngine::FadeOutObject(CEngineAudioObject* object) {
  if (object == nullptr) return;
  object->flags &= ~DWORD(CEngineAudioObject::eVelocitySet);
  SetStreamState(object, CEngineStreamRecord::eFadingOut, 0);
}

// Gives a sounding or silenced object a new velocity without a new record. Without a record the
// volume and the flag are still stored on the object.
void CPlayEngine::SetObjectVelocity(CEngineAudioObject* object, int velocity) {
  if (object == nullptr) return;
  CCriticalSectionHold hold(*m_pLock);
  object->effectiveVolume = EffectiveVolume(*object, velocity);
  object->flags |= CEngineAudioObject::eVelocitySet;
  if (CEngineStreamRecord* r = FindStream(object)) {
    r->state = CEngineStreamRecord::eRestart;
    r->targetVolume = r->currentVolume = object->effectiveVolume;
    r->fadeGain = 1.0;
    r->fading = false;
  }
}

void CPlayEngine::HoldObject(CEngineAudioObject* object, bool hold) {
  CCriticalSectionHold lock(*m_pLock);
  CEngineStreamRecord* r = FindStream(object);
  if (r == nullptr) return;
  if (hold) {
    // A repeated hold must not overwrite the saved state with a hold state, or the release would
    // have nothing to return to.
    if (r->state == CEngineStreamRecord::eHoldRequested || r->state == CEngineStreamRecord::eHeld) return;
    r->savedState = r->state;
    r->state = CEngineStreamRecord::eHoldRequested;
  } else if (r->state == CEngineStreamRecord::eHoldRequested || r->state == CEngineStreamRecord::eHeld) {
    r->state = r->savedState;
  }
}

void CPlayEngine::HoldSetup(int setup, bool hold) {
  CCriticalSectionHold lock(*m_pLock);
  for (CEngineStreamRecord& r : m_records)
    if (r.inUse && r.object != nullptr && r.object->setup == setup) HoldObject(r.object, hold);
}

// Sets the speed of tempo-synced records at once and keeps the pitch for later starts; 12
// semitones double the speed.
void CPlayEngine::SetSetupPitch(int setup, double semitones) {
  if (setup < 0 || setup >= kTables) return;
  CCriticalSectionHold lock(*m_pLock);
  m_setupPitch[setup] = semitones;
  for (CEngineStreamRecord& r : m_records)
    if (r.inUse && r.object != nullptr && r.object->setup == setup &&
        r.object->kind == CEngineAudioObject::EKind::eTempoSynced)
      r.speed = std::pow(kSemitoneRatio, semitones);
}

void CPlayEngine::SetSetupTempo(int setup, double tempo) {
  // Tempos of 0 or less are refused, so the division below and later starts have a usable value.
  if (setup < 0 || setup >= kTables || tempo <= 0) return;
  CCriticalSectionHold lock(*m_pLock);
  m_setupTempo[setup] = tempo;
  for (CEngineStreamRecord& r : m_records) {
    if (!r.inUse || r.object == nullptr || r.object->setup != setup ||
        r.object->kind != CEngineAudioObject::EKind::eTempoSynced)
      continue;
    // Each branch sets the other speed back to 1. For an object of tempo 120 at a new tempo of
    // 132, the fixed kind gets second speed 0.909 and the other kind speed 1.1.
    if (r.object->flags & CEngineAudioObject::eFixedTempo) {
      r.secondSpeed = r.object->tempo / tempo;
      r.speed = 1.0;
    } else {
      r.speed = r.object->tempo > 0 ? tempo / r.object->tempo : 1.0;
      r.secondSpeed = 1.0;
    }
  }
}

int CPlayEngine::CountActiveSlots() const {
  int n = 0;
  for (const CEngineStreamRecord& r : m_records)
    if (r.inUse && r.state == CEngineStreamRecord::ePlaying) ++n;
  return n;
}

void CPlayEngine::RenderTrackRecords(int track, int frames, bool& first) {
  for (CEngineStreamRecord& r : m_records) {
    if (!r.inUse || r.track != track) continue;
    if (r.state == CEngineStreamRecord::eRestart) {
      r.state = CEngineStreamRecord::ePlaying;
      // The ramp keeps a sound that comes in where it stood from clicking;
      // a record given its velocity before its first block begins with the
      // first frame of its audio, as it is.
      r.startRamp = r.rendered;
    }
    int n = frames;
    if (r.state == CEngineStreamRecord::eStopping) {
      if (r.stopDelay < 0 || r.stopDelay > m_nBlockFrames) r.stopDelay = 0;
      // A stopping record is rendered up to its stop time; with no frames left it is skipped and
      // freed below.
      n = int(std::min<int64_t>(n, r.stopDelay));
    }
    if (n > 0) {
      RenderRecord(r, n, first);
      // From now on records are added to the track instead of replacing what is in it.
      first = false;
      if (r.stopDelay != 0) r.stopDelay = std::max<int64_t>(0, r.stopDelay - n);
    }
    if (r.state == CEngineStreamRecord::eStopping || r.state == CEngineStreamRecord::eFinished) FreeRecord(r);
  }
}

void CPlayEngine::RenderRecord(CEngineStreamRecord& r, int m, bool first) {
  // A record that ended in the previous block finishes now and is freed
  // after this one: its last frames were heard in full.
  const bool endedBefore = r.state == CEngineStreamRecord::eEnded;
  r.rendered = true;
  r.buffer->ClearRange(0, m);
  int skip = 0;
  if (r.startDelay < 0) r.startDelay = 0;
  if (r.startDelay > 0) {
    // The frames before the start stay silent from the clearing above, and reading begins behind
    // them. A delay longer than the block uses the whole block and carries on in the next.
    skip = int(std::min<int64_t>(r.startDelay, m));
    r.startDelay -= skip;
  }
  ReadObject(r, skip, m - skip);
  // Reached after the read on purpose: a silent record moves on through its audio unheard, while a
  // held one stands still because ReadObject stops at that state.
  if (r.state == CEngineStreamRecord::eSilent || r.state == CEngineStreamRecord::eHeld) return;
  if (endedBefore) {
    r.state = CEngineStreamRecord::eFinished;
    return;
  }
  if (r.startRamp || (r.state == CEngineStreamRecord::eFadingOut && !r.fading)) {
    // Ramps of at most 50 frames, with 0x8000 as unity gain. A record coming in rises from 0; one
    // whose fade is over falls to 0 and the rest of its block is cleared.
    const int rampFrames = std::min(m, 50);
    if (r.state == CEngineStreamRecord::ePlaying) {
      r.buffer->GainRamp(0, rampFrames, 0, 0x8000);
    } else {
      r.buffer->GainRamp(0, rampFrames, 0x8000, 0);
      r.buffer->ClearRange(rampFrames, m - rampFrames);
    }
    r.startRamp = false;
  }
  // The record's volume is applied to its 16-bit block (the mix into the
  // float track takes no gain); a change ramps over the first 25 frames.
  int flat = 0;
  if (r.currentVolume != r.targetVolume) {
    flat = std::min(25, m);
    r.buffer->GainRamp(0, flat, r.currentVolume, r.targetVolume);
    r.currentVolume = r.targetVolume;
  }
  // A ramp with equal ends is a constant gain; at full volume the samples are left untouched.
  if (r.targetVolume < kFullVolume) r.buffer->GainRamp(flat, m - flat, r.targetVolume, r.targetVolume);
  // The object's pan has its centre at 400: 600 gives 16384 and 0 gives -32768.
  const int balance = ((r.object->pan - 400) * 32768) / 400;
  m_tracks[r.track].buffer->MixFrom(r.buffer.get(), 0, 0, m, kFullVolume, balance, 0, first ? 1 : 0);
  // These state changes follow the mix, so a record asked to hold is still heard for this block
  // and is held from the next one.
  if (r.state == CEngineStreamRecord::eEnded && endedBefore) r.state = CEngineStreamRecord::eFinished;
  else if (r.state == CEngineStreamRecord::eFadingOut && !r.fading) r.state = CEngineStreamRecord::eSilent;
  else if (r.state == CEngineStreamRecord::eHoldRequested && !r.fading) r.state = CEngineStreamRecord::eHeld;
}

// Moves the read position by the seek distance, wrapping inside the object. With length 1000,
// position 900 plus 300 lands on 200.
void CPlayEngine::ApplyRelocation(CEngineStreamRecord& r) {
  if (!r.relocationPending || (r.object->startFlags & CEngineAudioObject::eIgnoresRelocation) || r.length <= 0) return;
  int64_t d = r.relocationDistance;
  // The distance is turned into the object's own frames: at speed 1.5 a distance of 300 becomes
  // 450.
  if (!IsUnitSpeed(r.speed))
    d = std::llround(double(d) * r.speed);
  else if (!IsUnitSpeed(r.secondSpeed))
    d = std::llround(double(d) / r.secondSpeed);
  int64_t p = (r.readPosition + d) % r.length;
  // The remainder keeps the sign in C++: position 100 minus 300 gives -200, which becomes 800.
  if (p < 0) p += r.length;
  r.readPosition = p % r.length;
  if ((r.object->flags & CEngineAudioObject::eStreamed) && r.object->readAhead != nullptr)
    r.object->readAhead->SeekTo(r.readPosition);
}

int CPlayEngine::CopyFromObject(CEngineStreamRecord& r, int offset, int count) {
  if (count <= 0) return 0;
  if (r.object->flags & CEngineAudioObject::eStreamed) return ReadAhead(r, *r.buffer, offset, count);
  CAudioBuffer* audio = r.object->audio;
  // Missing audio counts as delivered. The block was cleared beforehand, so the gap is silence and
  // the position keeps pace with time; the same holds for a buffer shorter than the stated length.
  if (audio == nullptr) return count;
  const int64_t available = std::min<int64_t>(int64_t(audio->GetFrameCount()), r.length) - r.readPosition;
  const int n = int(std::clamp<int64_t>(available, 0, count));
  if (n > 0) r.buffer->CopyFrom(offset, audio, int(r.readPosition), n);
  return count;
}

// Copies from a pair of read-ahead buffers and flips to the next when the current one is used up.
// It returns 0 just when there are no buffers, which makes the caller stop; otherwise it returns
// the full count, even if part of it is silence.
int CPlayEngine::ReadAhead(CEngineStreamRecord& r, CAudioBuffer& target, int offset, int count) {
  CAudioVoiceInfo* voice = r.object->readAhead;
  if (voice == nullptr || voice->GetCurrent() == nullptr || voice->GetNext() == nullptr) return 0;
  // Offline the rendering waits for the fill thread; in real time it never
  // waits and plays silence instead.
  // Offline the wait is bounded too: a worker that never answers costs
  // silence, not a hung rendering.
  const auto nextReady = [&] { return m_bOffline ? voice->WaitNextLoaded(kOfflineReadWaitMs) : voice->IsNextLoaded(); };
  int done = 0;
  while (done < count) {
    // After a seek outside the buffers the old buffer holds the wrong place
    // of the file: silence until the sought buffer is in, then the flip.
    // The frames skipped meanwhile count as overrun, so the position stays
    // in step with the time that passed.
    if (voice->GetFlags() & CAudioVoiceInfo::eFlipPending) {
      if (!nextReady()) {
        target.ClearRange(offset + done, count - done);
        voice->Skip(count - done);
        return count;
      }
      voice->Flip();
      continue;
    }
    // Fetched anew on each pass, since a flip changes which buffer is current.
    CFlipBuffer* current = voice->GetCurrent();
    const int64_t usable = current->GetUsableFrames();
    const int64_t position = current->GetPosition();
    if (usable <= 0) break;
    if (position >= usable) {
      if (nextReady()) {
        voice->Flip();
        continue;
      }
      // The next buffer is late: this chunk stays silent and the position
      // waits at the end for the flip (wrapping it would play the old
      // buffer again).
      ++m_nMoveBufferFailed;
      return count;
    }
    const int n = int(std::min<int64_t>(count - done, usable - position));
    target.CopyFrom(offset + done, &current->GetBuffer(), int(position), n);
    voice->Skip(n);
    done += n;
    if (current->GetPosition() >= usable) {
      if (nextReady()) {
        // Frames by which the position passed the usable end are carried into the new buffer.
        const int64_t over = current->GetPosition() - usable;
        voice->Flip();
        if (over > 0) voice->SetPosition(over);
      } else {
        // The next buffer is not ready, so the stream is asked for the file frame that follows the
        // last one used.
        voice->SeekTo(current->GetFilePosition() + current->GetPosition());
        ++m_nRefillReadyFailed;
      }
    }
  }
  return count;
}

void CPlayEngine::EndOfObject(CEngineStreamRecord& r) {
  // Done for looping and ending objects alike. An ending one then stops the loops in ReadObject;
  // the rest, silent ones included, go on from the loop start.
  r.readPosition = r.loopStart;
  if (r.state == CEngineStreamRecord::ePlaying && !(r.object->flags & CEngineAudioObject::eLoops))
    r.state = CEngineStreamRecord::eEnded;
  else if ((r.object->flags & CEngineAudioObject::eStreamed) && r.object->readAhead != nullptr)
    r.object->readAhead->SeekTo(r.loopStart);
}

void CPlayEngine::ReadObject(CEngineStreamRecord& r, int o, int c) {
  // Nothing to read yet, as for a record still waiting for its start; a pending seek is then kept
  // for a later block.
  if (r.object == nullptr || c <= 0) return;
  ApplyRelocation(r);
  const auto done = [&r] {
    return r.state == CEngineStreamRecord::eEnded || r.state == CEngineStreamRecord::eHeld;
  };
  if (IsUnitSpeed(r.speed) && IsUnitSpeed(r.secondSpeed)) {
    while (!done() && c > 0 && r.length > 0) {
      // Stops at the object's end, so a loop is joined from two chunks within one block.
      const int chunk = int(std::min<int64_t>(c, r.length - r.readPosition));
      if (chunk <= 0) {
        EndOfObject(r);
        continue;
      }
      const int got = CopyFromObject(r, o, chunk);
      // The fade covers the chunk before the record moves on, so a fade across a loop point runs
      // through without a jump.
      ApplyFade(r, o, chunk);
      r.readPosition += got;
      r.object->delivered += got;
      if (got <= 0) break;
      o += chunk;
      c -= chunk;
      if (r.readPosition >= r.length) EndOfObject(r);
    }
  } else if (IsUnitSpeed(r.speed)) {
    if (r.state != CEngineStreamRecord::eHeld) {
      const int got = CopyFromObject(r, o, c);
      ApplyFade(r, o, c);
      r.readPosition += got;
      r.object->delivered += got;
    }
  } else {
    while (!done() && c > 0 && r.length > 0) {
      // Source frames needed for the output: 1000 at speed 1.5 need 1500. If 600 remain in the
      // object, the output shrinks to 400 frames and the loop goes round again for the rest.
      int64_t source = static_cast<int64_t>(double(c) * r.speed);
      int out = c;
      if (r.readPosition + source > r.length) {
        source = r.length - r.readPosition;
        out = int(double(source) / r.speed);
      }
      // Near the end the rounding can leave no whole frame, which counts as having reached it.
      if (out <= 0 || source <= 0) {
        EndOfObject(r);
        continue;
      }
      CAudioBuffer* audio = r.object->audio;
      if (r.state == CEngineStreamRecord::ePlaying && audio != nullptr) {
        if (!(r.object->flags & CEngineAudioObject::eStreamed)) {
          r.buffer->ResampleFrom(audio, int(r.readPosition), o, out, r.speed);
        } else if (CAudioVoiceInfo* voice = r.object->readAhead; voice != nullptr && voice->GetCurrent() != nullptr) {
          // The object's buffer takes the source frames the resampler needs
          // from the read-ahead buffers; what it did not use is read again.
          const int need = std::min(audio->GetResampleSourceFrames(out, r.speed), int(audio->GetFrameCount()));
          ReadAhead(r, *audio, 0, need);
          const int consumed = r.buffer->ResampleFrom(audio, 0, o, out, r.speed);
          // Negative when the resampler used fewer frames than were fetched: 1500 used of 1510
          // gives -10, and the position steps back by 10. This is done just when the result still
          // lies inside the current buffer.
          const int64_t back = int64_t(consumed) - need;
          CFlipBuffer* current = voice->GetCurrent();
          const int64_t position = current->GetPosition() + back;
          if (back != 0 && position >= 0 && position < int64_t(current->GetUsableFrames()))
            voice->SetPosition(position);
        }
      }
      ApplyFade(r, o, out);
      r.readPosition += source;
      r.object->delivered += source;
      o += out;
      c -= out;
      if (r.readPosition >= r.length) EndOfObject(r);
    }
  }
  // The seek has been applied once and must not move the next block as well.
  r.relocationPending = false;
  r.relocationDistance = 0;
}

// Turns the fade into one linear ramp per call and remembers the gain reached, so the fade
// continues over several blocks.
void CPlayEngine::ApplyFade(CEngineStreamRecord& r, int offset, int frames) {
  if (!r.fading || frames <= 0) return;
  int keep = 0;
  if (r.stopDelay > m_nBlockFrames) r.stopDelay = 0;
  if (r.stopDelay > 0) {
    // Frames before the stop time keep their level, and the fade begins right after them.
    keep = int(std::min<int64_t>(r.stopDelay, frames));
    r.stopDelay -= keep;
  }
  const int remaining = frames - keep;
  if (remaining <= 0) return;
  // Two steps are spent per frame, hence the division by 2. With gain 1 and step -0.0005 about
  // 1000 frames remain; a chunk of 480 frames ends at gain 0.52.
  const int64_t untilSilence = static_cast<int64_t>(r.fadeGain / -r.fadeStep) / 2;
  const int ramp = int(std::min<int64_t>(untilSilence, remaining));
  const double to = r.fadeGain + ramp * r.fadeStep * 2;
  if (ramp > 0)
    r.buffer->GainRamp(offset + keep, ramp, int(r.fadeGain * 32768), int(std::max(0.0, to) * 32768));
  // Silence is reached inside this chunk, so the rest is cleared and the fade is over. A record in
  // eFadingOut keeps that state and later goes silent; in another state it ends and is freed.
  if (ramp < remaining) {
    r.buffer->ClearRange(offset + keep + ramp, remaining - ramp);
    r.fadeGain = 0.0;
    r.fading = false;
    if (r.state != CEngineStreamRecord::eFadingOut) r.state = CEngineStreamRecord::eEnded;
  } else {
    r.fadeGain = std::max(0.0, to);
  }
}
