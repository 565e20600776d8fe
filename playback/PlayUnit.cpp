/*
 * Plays one output unit through DirectSound: a looping secondary buffer is kept fed from a float
 * mix ring that has as many frames. Open makes the device, buffers and gains, Start sets the loops
 * going and adopts the device's write cursor as the first write position, and Close releases it
 * all. While playing, GetCursorDistance samples the cursors, GetWritableSamples extrapolates from
 * that sample, and WriteBlock copies a block out of the mix ring and moves m_nWrite on. If
 * m_nWrite has fallen behind the device's write cursor, the buffer is silenced and writing resumes
 * at that cursor.
 */
#include "playback/PlayUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "config/SettingsPlayer.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Window.h"
#include "playback/AudioBuffer.h"
#include "playback/DSDeviceManager.h"
#include "playback/EngineFormat.h"

namespace {

using CUnitLock = CCriticalSectionHold;

// A buffer of `frames` frames, or null when the allocator refuses it.
std::unique_ptr<CAudioBuffer> MakeBuffer(uint32_t frames, int format) {
  auto buffer = std::make_unique<CAudioBuffer>();
  if (buffer->Allocate(frames, format) != 1) return nullptr;
  return buffer;
}

// An all-zero GUID stands for the default device.
bool IsZero(const GUID& g) {
  static const GUID zero{};
  return std::memcmp(&g, &zero, sizeof g) == 0;
}

}  // namespace

CPlayUnit::CPlayUnit() {
  InitializeCriticalSection(&m_lock);
  m_format.wFormatTag = WAVE_FORMAT_PCM;
  m_format.nChannels = 2;
  m_format.nSamplesPerSec = kEngineRate;
  m_format.nAvgBytesPerSec = kEngineBytesPerSecond;
  m_format.nBlockAlign = kEngineFrameBytes;
  m_format.wBitsPerSample = 16;
  m_format.cbSize = 0;
}

CPlayUnit::~CPlayUnit() {
  // Close takes m_lock, so it must run before the lock is deleted.
  Close();
  DeleteCriticalSection(&m_lock);
}

// Buffers go before the device that made them. The pointers are nulled because the other methods
// test them to see what exists, which also makes a second call harmless.
void CPlayUnit::ReleaseDevice() {
  if (m_pSecondary != nullptr) m_pSecondary->Release();
  if (m_pPrimary != nullptr) m_pPrimary->Release();
  if (m_pDS != nullptr) m_pDS->Release();
  m_pSecondary = nullptr;
  m_pPrimary = nullptr;
  m_pDS = nullptr;
}

bool CPlayUnit::Open(int bufferBytes, int halfBuffer, int unit) {
  CUnitLock hold(m_lock);
  ReleaseDevice();
  m_nUnit = unit;
  std::memset(&m_caps, 0, sizeof m_caps);
  m_bDefaultDevice = true;
  // Cut to whole 4-byte frames, so 17643 becomes 17640. The cursor arithmetic wraps at this length
  // and relies on it.
  m_nBufferBytes = bufferBytes & ~3;
  m_nHalfBuffer = halfBuffer;
  m_nLatencyMode = 1;

  CDSDeviceTable& table = GetDSDeviceTable();
  DSUnitDevice* device = unit == 0 || unit == 1 ? &table.units[unit] : nullptr;
  m_guid = device != nullptr ? device->guid : GUID{};
  if (device != nullptr && device->name.empty()) device->name = L"primary sound-driver";
  m_name = device != nullptr ? device->name.substr(0, 255) : std::wstring();

  HRESULT last = DS_OK;  // the last result of creating the device, its level and its capabilities
  bool ok = CreateDevice(device, last);
  ok = ok && CreatePrimaryBuffer();
  ok = ok && CreateSecondaryBuffer();
  // Whatever the device did, the buffers and gains are there; a buffer the
  // allocator refused is missing (null) and fails the open.
  const bool buffers = SetUpBuffersAndGains(unit);
  // Covers the device step only; the two buffer methods report their own failures.
  if (FAILED(last)) ReportDirectSoundError(last);
  return ok && buffers;
}

// Tries the unit's chosen device, then the default one. When the fallback succeeds the first
// failure is not reported, because `hr` is overwritten; `last` then carries the cooperative
// level's or the capabilities' result.
bool CPlayUnit::CreateDevice(DSUnitDevice* device, HRESULT& last) {
  m_bDefaultDevice = IsZero(m_guid);
  HRESULT hr = DirectSoundCreate(m_bDefaultDevice ? nullptr : &m_guid, &m_pDS, nullptr);
  if (FAILED(hr) && !m_bDefaultDevice) {
    // The stored device is gone: play on the default one and forget it.
    m_guid = GUID{};
    if (device != nullptr) device->guid = GUID{};
    m_bDefaultDevice = true;
    hr = DirectSoundCreate(nullptr, &m_pDS, nullptr);
  }
  if (FAILED(hr)) {
    m_pDS = nullptr;
    ReportDirectSoundMessage(12115);
    last = hr;
    return false;
  }
  // DirectSound lets a program set the primary buffer's format only from the priority level up,
  // and CreatePrimaryBuffer does that next.
  last = m_pDS->SetCooperativeLevel(GetDesktopWindow(), DSSCL_PRIORITY);
  if (FAILED(last)) return false;
  m_caps.dwSize = sizeof m_caps;
  last = m_pDS->GetCaps(&m_caps);
  return SUCCEEDED(last);
}

bool CPlayUnit::CreatePrimaryBuffer() {
  DSBUFFERDESC desc{};
  desc.dwSize = DSBUFFERDESC_SIZE32;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_LOCHARDWARE;
  HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &m_pPrimary, nullptr);
  if (FAILED(hr)) {
    // Second try without a location flag, so DirectSound may place the buffer itself.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    hr = m_pDS->CreateSoundBuffer(&desc, &m_pPrimary, nullptr);
  }
  if (FAILED(hr)) {
    m_pPrimary = nullptr;
    ReportDirectSoundError(hr);
    return false;
  }
  return SUCCEEDED(m_pPrimary->SetFormat(&m_format));
}

bool CPlayUnit::CreateSecondaryBuffer() {
  DSBUFFERDESC desc{};
  desc.dwSize = DSBUFFERDESC_SIZE32;
  // Global focus keeps the sound audible when another program's window is in front; volume control
  // is needed for the SetVolume calls.
  desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_LOCHARDWARE;
  desc.dwBufferBytes = DWORD(m_nBufferBytes);
  desc.lpwfxFormat = &m_format;
  HRESULT hr = m_pDS->CreateSoundBuffer(&desc, &m_pSecondary, nullptr);
  if (FAILED(hr)) {
    desc.dwFlags = (desc.dwFlags & ~DSBCAPS_LOCHARDWARE) | DSBCAPS_LOCSOFTWARE;
    hr = m_pDS->CreateSoundBuffer(&desc, &m_pSecondary, nullptr);
  }
  if (FAILED(hr)) {
    m_pSecondary = nullptr;
    ReportDirectSoundError(hr);
    return false;
  }
  m_pSecondary->SetVolume(m_nVolume);
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (SUCCEEDED(m_pSecondary->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER)))
    m_pSecondary->Unlock(p1, n1, p2, n2);
  DSBCAPS caps{sizeof caps, 0, 0, 0, 0};
  if (FAILED(m_pSecondary->GetCaps(&caps))) {
    m_pSecondary->Release();
    m_pSecondary = nullptr;
    return false;
  }
  return true;
}

// Needs m_nBufferBytes and m_nHalfBuffer set, both in bytes, hence the division by 4 to get
// frames. Only unit 0 starts with the stored left and right gains; another unit starts at 1.0.
bool CPlayUnit::SetUpBuffersAndGains(int unit) {
  m_pTap = MakeBuffer(uint32_t(m_nHalfBuffer / 4), CAudioBuffer::eFormat16);
  m_nTapWrite = 0;
  if (unit == 0) {
    m_fLeft = static_cast<float>(static_cast<double>(g_regDSound_MasterVolumeLeft));
    m_fRight = static_cast<float>(static_cast<double>(g_regDSound_MasterVolumeRight));
  } else {
    m_fLeft = m_fRight = 1.0f;
  }
  m_bGainBypass = static_cast<int>(g_regDSound_IgnoreVolume) != 0;
  // Takes m_lock again while Open holds it, which a critical section allows on the same thread.
  SetMasterVolume(static_cast<double>(g_regDSound_MonitorVolume));
  m_bRenderRequested = m_bRenderRunning = false;
  m_pMix = MakeBuffer(uint32_t(m_nBufferBytes / 4), CAudioBuffer::eFormatFloat);
  return m_pTap != nullptr && m_pMix != nullptr;
}

bool CPlayUnit::Start() {
  CUnitLock hold(m_lock);
  if (m_pPrimary == nullptr || m_pSecondary == nullptr) return false;
  HRESULT hr = m_pPrimary->Play(0, 0, DSBPLAY_LOOPING);
  if (FAILED(hr)) {
    ReportDirectSoundError(hr);
    return false;
  }
  m_pSecondary->SetCurrentPosition(0);
  hr = m_pSecondary->Play(0, 0, DSBPLAY_LOOPING);
  if (FAILED(hr)) {
    ReportDirectSoundError(hr);
    return false;
  }
  DWORD play = 0, write = 0;
  if (SUCCEEDED(m_pSecondary->GetCurrentPosition(&play, &write))) {
    // Writing starts at the device's write cursor, since the bytes between the play and write
    // cursors are already committed to the hardware.
    m_nWrite = int(write);
    if (m_nWrite >= m_nBufferBytes) m_nWrite -= m_nBufferBytes;
  } else {
    m_nWrite = 0;
  }
  m_nUnderruns = 0;
  m_bClosed = false;
  return true;
}

void CPlayUnit::Close() {
  CUnitLock hold(m_lock);
  m_bClosed = true;
  ReleaseDevice();
  m_pTap.reset();
  m_pMix.reset();
}

// False without a secondary buffer, so callers may use m_pSecondary once this has answered true.
bool CPlayUnit::IsPlaying() {
  if (m_pSecondary == nullptr) return false;
  DWORD status = 0;
  if (FAILED(m_pSecondary->GetStatus(&status))) return false;
  return (status & DSBSTATUS_PLAYING) != 0;
}

// Tells whether write position `w` lags cursor `c` on the ring. The way forward from `c` to `w` is
// measured, and more than m_nHalfBuffer counts as a lag. With a 1000-byte buffer and a half of
// 500, w = 100 and c = 300 give 800, so behind; w = 300 and c = 100 give 200, so ahead. Equal
// positions are not behind.
bool CPlayUnit::IsBehind(int w, int c) const {
  return (w < c && m_nBufferBytes + w - c > m_nHalfBuffer) || (c < w && w - c > m_nHalfBuffer);
}

void CPlayUnit::ResyncWithSilence(DWORD writeCursor) {
  ++m_nUnderruns;
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // Locks the whole ring from the cursor on, so it normally comes back in two parts, split at the
  // buffer's end.
  if (SUCCEEDED(m_pSecondary->Lock(writeCursor, DWORD(m_nBufferBytes), &p1, &n1, &p2, &n2, 0))) {
    if (p1 != nullptr) std::memset(p1, 0, n1);
    if (p2 != nullptr) std::memset(p2, 0, n2);
    if (FAILED(m_pSecondary->Unlock(p1, n1, p2, n2))) ReportDirectSoundError(DSERR_INVALIDCALL);
  }
  m_nWrite = int(writeCursor);
}

// Answers the bytes queued between the play cursor and m_nWrite. It answers 0 when not playing,
// when the cursor can't be read, and after either kind of resync. The play cursor and time kept
// here are the base of GetWritableSamples's estimate.
int CPlayUnit::GetCursorDistance(bool resync) {
  CUnitLock hold(m_lock);
  if (!IsPlaying()) return 0;
  DWORD play = 0, write = 0;
  if (FAILED(m_pSecondary->GetCurrentPosition(&play, &write))) return 0;
  m_lastPlayCursor = play;
  m_lastCursorTime = timeGetTime();
  if (resync) {
    m_nWrite = int(write);
    return 0;
  }
  if (IsBehind(m_nWrite, int(write))) {
    ResyncWithSilence(write);
    return 0;
  }
  if (m_nWrite < 0 || m_nWrite > m_nBufferBytes) m_nWrite = 0;
  int distance = m_nWrite - int(play);
  // Wraps the distance: play 900 and m_nWrite 100 in 1000 bytes give -800 + 1000 = 200. Equal
  // positions count as a full buffer.
  if (int(play) >= m_nWrite) distance += m_nBufferBytes;
  return distance;
}

// Estimates the frames between the play cursor and m_nWrite without asking the device. The last
// sampled cursor is moved on by the elapsed time: 10 ms at 176400 bytes per second is 1764 bytes,
// or 441 frames. The result is only as fresh as the last GetCursorDistance call.
int CPlayUnit::GetWritableSamples() {
  CUnitLock hold(m_lock);
  if (m_bClosed || m_nBufferBytes <= 0) return 0;
  const uint64_t elapsed = timeGetTime() - m_lastCursorTime;
  int64_t cursor = int64_t(m_lastPlayCursor) + int64_t(elapsed * kEngineBytesPerSecond / 1000);
  cursor &= ~int64_t(3);
  cursor %= m_nBufferBytes;
  int64_t room = m_nWrite - cursor;
  if (cursor >= m_nWrite) room += m_nBufferBytes;
  return int(room / 4);
}

void CPlayUnit::CopyOut(void* part, DWORD bytes, int frame) {
  if (part == nullptr || bytes == 0 || m_pMix == nullptr) return;
  const int frames = int(bytes / 4);
  const int mixFrames = int(m_pMix->GetFrameCount());
  auto* out = static_cast<int16_t*>(part);
  // The block may wrap at the end of the mix ring as the DirectSound lock does.
  int done = 0;
  while (done < frames) {
    // Subtracts one ring length at most per pass, so the starting frame must lie below twice the
    // ring's length.
    if (frame >= mixFrames) frame -= mixFrames;
    const int n = std::min(frames - done, mixFrames - frame);
    m_pMix->Read16(out + 2 * done, frame, n);
    done += n;
    frame += n;
  }
}

// `ringOffset` and `frames` count frames of the mix ring, while m_nWrite counts bytes of the
// DirectSound buffer.
void CPlayUnit::WriteBlock(int ringOffset, int frames) {
  CUnitLock hold(m_lock);
  if (frames <= 0 || !IsPlaying()) return;
  const int block = frames * 4;
  DWORD play = 0, write = 0;
  if (FAILED(m_pSecondary->GetCurrentPosition(&play, &write))) {
    // The position still moves on, so later blocks keep their place in time.
    m_nWrite = (m_nWrite + block) % m_nBufferBytes;
    return;
  }
  int skip = 0;  // bytes of the block already due: the play cursor passed them
  if (IsBehind(m_nWrite, int(write))) {
    // The gap must be taken before ResyncWithSilence, which overwrites m_nWrite.
    int gap = int(write) - m_nWrite;
    if (gap < 0) gap += m_nBufferBytes;
    // After the stall the ring holds audio of a previous pass: it is
    // silenced and writing goes on at the write cursor.
    ResyncWithSilence(write);
    // Drops the part that is already late. With m_nWrite 100, the cursor at 300 and a 400-byte
    // block, 200 bytes (50 frames) are skipped and the rest ends at 500, just where the whole
    // block would have ended.
    if (gap < block) skip = gap;
    // A gap beyond the block: the whole block still goes out at the write
    // cursor, so the stream goes on at once instead of staying behind.
  }
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  const DWORD bytes = DWORD(block - skip);
  if (bytes > 0 && SUCCEEDED(m_pSecondary->Lock(DWORD(m_nWrite), bytes, &p1, &n1, &p2, &n2, 0))) {
    const int first = ringOffset + skip / 4;
    CopyOut(p1, n1, first);
    // The second part continues in the mix ring where the first one stopped.
    CopyOut(p2, n2, first + int(n1 / 4));
    if (FAILED(m_pSecondary->Unlock(p1, n1, p2, n2))) ReportDirectSoundError(DSERR_INVALIDCALL);
  }
  m_nWrite = int((int64_t(m_nWrite) + bytes) % m_nBufferBytes);
}

// Clears what is queued but leaves m_nWrite alone, so the next block lands where it would have
// anyway.
void CPlayUnit::Silence() {
  CUnitLock hold(m_lock);
  if (!IsPlaying()) return;
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  if (SUCCEEDED(m_pSecondary->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER))) {
    if (p1 != nullptr) std::memset(p1, 0, n1);
    if (p2 != nullptr) std::memset(p2, 0, n2);
    m_pSecondary->Unlock(p1, n1, p2, n2);
  }
}

// The unit keeps ownership: Close or another Open frees the buffer, and the lock covers only the
// reading of the pointer.
CAudioBuffer* CPlayUnit::GetMixBuffer() {
  CUnitLock hold(m_lock);
  return m_pMix.get();
}

void CPlayUnit::SetGainBypass(bool bypass) {
  CUnitLock hold(m_lock);
  m_bGainBypass = bypass;
}

void CPlayUnit::SetMasterVolume(double factor) {
  CUnitLock hold(m_lock);
  g_regDSound_MonitorVolume = factor;
  g_regDSound_MonitorVolume.Store();
  // Linear in DirectSound's hundredths of a decibel: 1.0 gives 0, 0.5 gives -2500 (-25 dB), and
  // factors near 0 approach -5000. Zero or less jumps to -10000, silence.
  m_nVolume = factor > 0 ? static_cast<LONG>(factor * 5000 - 5000) : -10000;
  if (m_nVolume < DSBVOLUME_MIN) m_nVolume = DSBVOLUME_MIN;
  DWORD status = 0;
  if (m_pSecondary != nullptr && SUCCEEDED(m_pSecondary->GetStatus(&status))) m_pSecondary->SetVolume(m_nVolume);
}

void CPlayUnit::SetLeftGain(double factor) {
  CUnitLock hold(m_lock);
  m_fLeft = static_cast<float>(factor);
  g_regDSound_MasterVolumeLeft = factor;
  g_regDSound_MasterVolumeLeft.Store();
}

void CPlayUnit::SetRightGain(double factor) {
  CUnitLock hold(m_lock);
  m_fRight = static_cast<float>(factor);
  g_regDSound_MasterVolumeRight = factor;
  g_regDSound_MasterVolumeRight.Store();
}

// The louder channel gets `factor` and the other is scaled by the old ratio: left 1.0 and right
// 0.5 with 0.8 become 0.8 and 0.4. Both gains are copied first because the setters overwrite them.
void CPlayUnit::SetChannelVolumes(double factor) {
  const float left = m_fLeft, right = m_fRight;
  // The quieter channel keeps its balance to the louder one.
  if (left == right) {
    SetLeftGain(factor);
    SetRightGain(factor);
  } else if (left > right) {
    SetRightGain(left > 0 ? factor * right / left : factor);
    SetLeftGain(factor);
  } else {
    SetLeftGain(right > 0 ? factor * left / right : factor);
    SetRightGain(factor);
  }
}

void CPlayUnit::SetVolumeDb(double db) { SetChannelVolumes(std::pow(10.0, db / 20.0)); }

// Reports the louder channel, the one SetVolumeDb sets exactly, so -20 dB (gain 0.1) reads back as
// about -20. Silence reads as -120, as zero has no logarithm.
double CPlayUnit::GetVolumeDb() const {
  const double g = std::max(m_fLeft, m_fRight);
  return g > 0 ? 20.0 * std::log10(g) : -120.0;
}

// Both marks are read under one lock, so they belong to the same SetRenderMarks call.
void CPlayUnit::GetRenderMarks(bool& requested, bool& running) {
  CUnitLock hold(m_lock);
  requested = m_bRenderRequested;
  running = m_bRenderRunning;
}

void CPlayUnit::SetRenderMarks(bool requested, bool running) {
  CUnitLock hold(m_lock);
  m_bRenderRequested = requested;
  m_bRenderRunning = running;
}

// Replaces the desktop window that Open registered, at the same priority level; false when no
// device is open.
bool CPlayUnit::SetCooperativeWindow(HWND window) {
  CUnitLock hold(m_lock);
  return m_pDS != nullptr && SUCCEEDED(m_pDS->SetCooperativeLevel(window, DSSCL_PRIORITY));
}
