/*
 * Fills the play engine's input block with sound captured by a looping DirectSound ring, and tells
 * the recorder how much of that block is real input. Opening picks the device from the device
 * table, allocates the format and creates the ring; StartCapture then runs it and zeroes the byte
 * counters. On each render call Read advances `produced` by the movement of the ring's cursor,
 * copies out what is not yet `consumed`, and converts it to the block's sample format. Code that
 * replaces or releases the ring does so under the engine lock and keeps m_nClosed in step with it.
 */
#include "recording/DSCaptureEngine.h"

#include <algorithm>
#include <cstring>

#include "config/RegistrySettings.h"
#include "platform/msacm/MsAcm.h"
#include "platform/win32/kernel/Memory.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/system/Time.h"
#include "playback/AudioBuffer.h"
#include "playback/DSDeviceManager.h"

namespace {

constexpr const wchar_t* kSection = L"Recording";
constexpr const wchar_t* kEnableKey = L"EnableAudioInput";

// An all-zero GUID stands for "no device named", which OpenDevice turns into the system's default
// capture device.
bool IsNullGuid(const GUID& g) {
  static const GUID none{};
  return std::memcmp(&g, &none, sizeof(GUID)) == 0;
}

// The program's capture-device slot (record 0): the device table's choice.
GUID& CaptureSlot() { return GetDSDeviceTable().captureGuid; }

// One thread can hold this twice: EnableInput keeps it while OpenAndStart and SetBufferSize take
// it again, so the engine's lock has to allow nested holds.
class CEngineLock {
 public:
  explicit CEngineLock(CPlayEngine* engine) : m_hold(engine) {}

 private:
  CEngineLockHold m_hold;
};

}  // namespace

// Only the size and the saved switch are settled here; m_nClosed stays 1 until a later call opens
// the ring. The size is rounded down to whole 4-byte frames, so 17643 becomes 17640, and a
// negative size becomes 0.
CDSCaptureEngine::CDSCaptureEngine(CPlayEngine* engine, int requestedBytes, ICaptureEngineHost* host)
    : m_nRequestedBytes(std::max(requestedBytes, 0) & ~3), m_pEngine(engine), m_pHost(host) {
  if (CDSDeviceManager* devices = CDSDeviceManager::Current(); devices != nullptr) devices->EnumerateCaptureDevices();
  LoadCapture();
  if (m_pHost != nullptr) {
    m_nInputEnabled = m_pHost->GetProfileIniInt(kSection, kEnableKey, 0) != 0 ? 1 : 0;
    // Written back at once, so the entry exists afterwards and holds exactly 0 or 1.
    m_pHost->WriteProfileInt(kSection, kEnableKey, m_nInputEnabled);
  } else {
    CRegInt setting(kSection, kEnableKey, 0, CJorvoDRBase::ePerUser);
    setting.Load();
    m_nInputEnabled = int(setting) != 0 ? 1 : 0;
    setting.Store();
  }
}

CDSCaptureEngine::~CDSCaptureEngine() {
  {
    CEngineLock lock(m_pEngine);
    m_nClosed = 1;
    ReleaseObjects();
  }
}

bool CDSCaptureEngine::LoadCapture() {
  if (m_pCreate != nullptr) return true;
  const DirectSoundCaptureEntries* entries = LoadDirectSoundCapture();
  if (entries == nullptr) return false;
  m_pCreate = entries->create;
  return true;
}

BOOL CDSCaptureEngine::Open() {
  if (!LoadCapture()) return FALSE;
  if (CDSDeviceManager* devices = CDSDeviceManager::Current(); devices != nullptr) devices->EnumerateCaptureDevices();
  // Must come before the record is reset, because the reset overwrites the only pointers to the
  // old objects.
  ReleaseObjects();
  m_record = CaptureDeviceRecord{};
  m_record.bufferBytes = m_nRequestedBytes;
  if (!OpenDevice(m_record)) {
    ReleaseObjects();
    return FALSE;
  }
  m_nClosed = 0;
  return TRUE;
}

// On failure, objects already made stay in the record, and the caller has to release them, as Open
// does. A record that already holds a capture object only gets its format fields refilled.
BOOL CDSCaptureEngine::OpenDevice(CaptureDeviceRecord& record) {
  if (!LoadCapture()) return FALSE;
  DWORD formatSize = 0;
  // Asks for the size of the largest format any installed ACM driver uses, so the block can hold
  // at least a plain WAVEFORMATEX.
  if (acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &formatSize) != MMSYSERR_NOERROR ||
      formatSize < sizeof(WAVEFORMATEX)) {
    ReportDirectSoundMessage(12117);
    return FALSE;
  }
  if (record.format == nullptr) {
    HGLOBAL mem = GlobalAlloc(GPTR, formatSize);
    record.format = mem != nullptr ? static_cast<WAVEFORMATEX*>(GlobalLock(mem)) : nullptr;
    if (record.format == nullptr) {
      ReportDirectSoundMessage(12118);
      return FALSE;
    }
  }
  WAVEFORMATEX& f = *record.format;
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = kChannels;
  f.nSamplesPerSec = kRate;
  // 2 channels * 44100 * 2 bytes = 176400 bytes a second; one frame is 4 bytes, the unit used by
  // all the offsets below.
  f.nAvgBytesPerSec = kChannels * kRate * 2;
  f.nBlockAlign = kChannels * 2;
  f.wBitsPerSample = kBits;
  f.cbSize = 0;
  if (record.capture != nullptr) return TRUE;

  record.guid = CaptureSlot();
  record.defaultDevice = IsNullGuid(record.guid) ? 1 : 0;
  HRESULT hr = m_pCreate(record.defaultDevice ? nullptr : &record.guid, &record.capture, nullptr);
  if (FAILED(hr) && !record.defaultDevice) {
    // The named device is gone: the default device, and the slot forgets it.
    hr = m_pCreate(nullptr, &record.capture, nullptr);
    if (SUCCEEDED(hr)) {
      record.guid = GUID{};
      record.defaultDevice = 1;
      CaptureSlot() = GUID{};
    }
  }
  if (FAILED(hr) || record.capture == nullptr) {
    record.capture = nullptr;
    ReportDirectSoundMessage(12115);
    ReportDirectSoundError(hr);
    return FALSE;
  }
  record.caps = DSCCAPS{};
  record.caps.dwSize = 16;
  hr = record.capture->GetCaps(&record.caps);
  if (FAILED(hr)) {
    ReportDirectSoundError(hr);
    return FALSE;
  }
  DSCBUFFERDESC desc{};
  desc.dwSize = DSCBUFFERDESC_SIZE32;
  desc.dwFlags = 0;
  desc.dwBufferBytes = DWORD(record.bufferBytes);
  desc.lpwfxFormat = record.format;
  hr = record.capture->CreateCaptureBuffer(&desc, &record.buffer, nullptr);
  if (FAILED(hr) || record.buffer == nullptr) {
    record.buffer = nullptr;
    ReportDirectSoundError(hr);
    return FALSE;
  }
  return TRUE;
}

void CDSCaptureEngine::ReleaseObjects() {
  if (m_record.buffer != nullptr) {
    m_record.buffer->Release();
    m_record.buffer = nullptr;
  }
  if (m_record.capture != nullptr) {
    m_record.capture->Release();
    m_record.capture = nullptr;
  }
  if (m_record.format != nullptr) {
    // GPTR memory is fixed, so the locked pointer and the handle have the same value and the
    // pointer can be freed directly.
    GlobalFree(static_cast<HGLOBAL>(m_record.format));
    m_record.format = nullptr;
  }
}

void CDSCaptureEngine::Close() {
  if (!m_nInputEnabled) return;
  CEngineLock lock(m_pEngine);
  // Tested under the lock, so a ring that is already closed is not released again.
  if (m_nClosed) return;
  m_nClosed = 1;
  ReleaseObjects();
}

BOOL CDSCaptureEngine::OpenAndStart() {
  if (m_nClosed) {
    CEngineLock lock(m_pEngine);
    if (!Open()) return FALSE;
    m_nClosed = 0;
  }
  StartCapture();
  return TRUE;
}

BOOL CDSCaptureEngine::StartCapture() {
  CaptureDeviceRecord& r = m_record;
  if (r.buffer == nullptr) return FALSE;
  // A ring that would deliver another format than the one Read converts
  // from is never started: its bytes would be read as 16-bit stereo.
  WAVEFORMATEX actual{};
  DWORD written = 0;
  if (FAILED(r.buffer->GetFormat(&actual, sizeof(actual), &written)) || actual.wFormatTag != WAVE_FORMAT_PCM ||
      actual.nChannels != kChannels || actual.nSamplesPerSec != DWORD(kRate) || actual.wBitsPerSample != kBits ||
      actual.nBlockAlign != kChannels * 2) {
    return FALSE;
  }
  const HRESULT hr = r.buffer->Start(DSCBSTART_LOOPING);
  if (FAILED(hr)) {
    ReportDirectSoundError(hr);
    return FALSE;
  }
  r.readOffset = 0;
  DWORD capture = 0, read = 0;
  r.buffer->GetCurrentPosition(&capture, &read);
  // Counting starts at the ring's present cursor, so nothing before it counts as produced.
  r.lastPosition = int(read);
  r.produced = 0;
  r.consumed = 0;
  // Makes Read wait again until the ring holds one whole call's bytes.
  r.delivering = 0;
  return TRUE;
}

BOOL CDSCaptureEngine::StopCapture() {
  CaptureDeviceRecord& r = m_record;
  if (r.buffer != nullptr) {
    const HRESULT hr = r.buffer->Stop();
    if (FAILED(hr)) {
      ReportDirectSoundError(hr);
      return FALSE;
    }
  }
  r.readOffset = 0;
  return TRUE;
}

// Leaves the new ring open but not running; the caller has to start it, as EnableInput does at its
// end.
BOOL CDSCaptureEngine::SetBufferSize(int bytes) {
  if (!m_nClosed && m_nInputEnabled) {
    CEngineLock lock(m_pEngine);
    m_nClosed = 1;
    ReleaseObjects();
  }
  m_nRequestedBytes = std::max(bytes, 0) & ~3;
  CEngineLock lock(m_pEngine);
  if (!Open()) return FALSE;
  m_nClosed = 0;
  return TRUE;
}

BOOL CDSCaptureEngine::SelectDevice(int index, const GUID* guid) {
  if (index != 0) return FALSE;
  const GUID wanted = guid != nullptr ? *guid : GUID{};
  // Choosing the device already in the slot returns here, without interrupting a running capture.
  if (std::memcmp(&CaptureSlot(), &wanted, sizeof(GUID)) == 0) return TRUE;
  const int wasEnabled = m_nInputEnabled;
  if (wasEnabled) {
    StopCapture();
    if (!m_nClosed) {
      CEngineLock lock(m_pEngine);
      m_nClosed = 1;
      ReleaseObjects();
    }
  }
  // Has to be set before the reopening below, since OpenDevice takes the device from this slot.
  CaptureSlot() = wanted;
  m_record.defaultDevice = IsNullGuid(wanted) ? 1 : 0;
  if (m_nClosed) {
    CEngineLock lock(m_pEngine);
    if (!Open()) return FALSE;
    m_nClosed = 0;
  }
  StartCapture();
  if (wasEnabled) {
    if (m_nClosed) {
      if (!OpenAndStart()) return TRUE;
    } else {
      if (m_pEngine != nullptr) m_pEngine->SetInputActive(true);
      m_nInputEnabled = 1;
    }
  } else {
    m_nClosed = 0;
  }
  return TRUE;
}

BOOL CDSCaptureEngine::EnableInput(BOOL on) {
  const bool mismatch = m_pEngine != nullptr && m_pEngine->GetBufferBytes() != m_nRequestedBytes;
  if (mismatch && m_pHost != nullptr) m_pHost->StopPlayingSetups();
  CEngineLock lock(m_pEngine);
  if (mismatch) {
    if (m_nInputEnabled && !m_nClosed) {
      m_nClosed = 1;
      ReleaseObjects();
    }
    m_pEngine->CloseOutput();
    if (!m_pEngine->ResetBuffers(m_pEngine->GetBufferBytes())) {
      ReportDirectSoundMessage(33219);
      return FALSE;
    }
  }
  // Switching off keeps the ring open; clearing the flag is enough to make Read and IsRunning
  // ignore it.
  if (!on) {
    if (m_pEngine != nullptr) m_pEngine->SetInputActive(false);
    m_nInputEnabled = 0;
    return TRUE;
  }
  if (!m_nClosed || OpenAndStart()) {
    if (m_pEngine != nullptr) m_pEngine->SetInputActive(true);
    m_nInputEnabled = 1;
  }
  if (mismatch && !SetBufferSize(m_nRequestedBytes)) return FALSE;
  // Also needed for a ring that was open all along: Read did not follow the cursor while input was
  // off, and the start resets the counters to the present position.
  StartCapture();
  return TRUE;
}

void CDSCaptureEngine::Silence(CAudioBuffer& block, int start, int frames) {
  block.ClearRange(start, frames);
}

// Answers the number of frames converted, which Read uses to place the second part. For float
// blocks 16384 becomes 0.5 and -32768 becomes -1.0; other formats are left to Write16.
int CDSCaptureEngine::Convert(CAudioBuffer& block, int frame, const void* bytes, DWORD length) {
  const int frames = int(length / 4);
  if (frames <= 0) return 0;
  const auto* src = static_cast<const int16_t*>(bytes);
  if (block.GetFormat() == CAudioBuffer::eFormatFloat) {
    auto* dst = static_cast<float*>(block.GetFramePointer(frame));
    if (dst == nullptr) return 0;
    for (int i = 0; i < frames * 2; ++i) dst[i] = float(src[i]) / 32768.0f;
  } else {
    block.Write16(src, frame, frames);
  }
  return frames;
}

void CDSCaptureEngine::Read(CAudioBuffer& block, int start, int frames, BOOL resync) {
  // Cleared first, so every early return below reports no captured frames and the recorder does
  // not take silence or old block contents for input.
  m_nCapturedFrames = 0;
  if (frames <= 0 || start < 0 || uint32_t(start) + uint32_t(frames) > block.GetFrameCount()) return;
  int wanted = frames * 4;
  if (!m_nInputEnabled) return;
  CaptureDeviceRecord& r = m_record;
  DWORD status = 0, capture = 0, read = 0;
  // A missing, stopped or failing ring gives silence; the size test also protects the modulo at
  // the end.
  if (r.buffer == nullptr || FAILED(r.buffer->GetStatus(&status)) || (status & DSCBSTATUS_CAPTURING) == 0 ||
      FAILED(r.buffer->GetCurrentPosition(&capture, &read)) || r.bufferBytes <= 0) {
    Silence(block, start, frames);
    return;
  }
  const int position = int(read);
  if (resync) {
    r.lastPosition = position;
    r.produced = r.consumed = 0;
  }
  // Adds the bytes captured since the last call, allowing for the wrap. With a ring of 17640
  // bytes, a last position of 17000 and a cursor at 400, that is 17640 - 17000 + 400 = 1040. The
  // sum holds only if calls come less than one full lap apart.
  r.produced += position >= r.lastPosition ? position - r.lastPosition : r.bufferBytes - r.lastPosition + position;
  r.lastPosition = position;
  // Right after a start the engine may render its output's whole
  // write-ahead in a few quick calls, far ahead of what the ring has
  // captured; each would get a sliver of input and a gap behind it. Until
  // the ring holds a whole call's bytes the calls get silence and take
  // nothing, so the input then arrives without gaps.
  if (!r.delivering) {
    if (r.produced - r.consumed < wanted) {
      Silence(block, start, frames);
      return;
    }
    r.delivering = 1;
  }
  // Once delivering, a short ring gives what it has: if 2048 bytes are wanted and 1200 are
  // waiting, 300 frames are copied and the rest of the block stays untouched. With nothing waiting
  // the block is left as it was.
  if (r.produced < r.consumed + wanted) {
    wanted = r.produced - r.consumed;
    if (wanted <= 0) return;
  }
  r.lastReadTime = timeGetTime();
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // A range that crosses the ring's end comes back in two parts. At offset 17000 of 17640, 2048
  // bytes split into 640 (160 frames) and 1408 (352 frames), and the offset ends at 19048 % 17640
  // = 1408. If the lock fails nothing is consumed, so those bytes stay due for the next call.
  if (FAILED(r.buffer->Lock(DWORD(r.readOffset), DWORD(wanted), &p1, &n1, &p2, &n2, 0))) {
    Silence(block, start, frames);
    return;
  }
  const DWORD first = std::min<DWORD>(n1, DWORD(wanted));
  const int done = Convert(block, start, p1, first);
  r.readOffset += int(first);
  const DWORD rest = DWORD(wanted) - first;
  if (rest > 0 && p2 != nullptr) {
    const DWORD second = std::min(rest, n2);
    Convert(block, start + done, p2, second);
    r.readOffset += int(second);
  }
  r.readOffset %= r.bufferBytes;
  r.consumed += wanted;
  r.buffer->Unlock(p1, n1, p2, n2);
  // Published last; GetCapturedFrames passes it to the recorder, which records only that many
  // frames from the block's start.
  m_nCapturedFrames = wanted / 4;
}
