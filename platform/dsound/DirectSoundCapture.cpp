// The DirectSound capture object and its capture buffer over the layer's
// capture devices.
//
// The device's thread writes each delivery into the ring and then moves the
// written count on (release); GetCurrentPosition reads the count (acquire),
// so everything before the read cursor is in the ring. Lock hands out
// pointers into the ring without exclusion, as DirectSound does: a reader
// that falls a whole ring behind reads newer data.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dsound/AudioDevice.h"
#include "platform/dsound/DSoundCapture.h"
#include "platform/dsound/detail/Mixer.h"

namespace {

using sonvera::audio::CaptureSink;
using sonvera::audio::DeviceInfo;
using sonvera::audio::InputDevice;
using sonvera::audio::OutputFormat;
using sonvera::dsound::detail::CheckPcm;
using sonvera::dsound::detail::CopyFormat;

bool CaptureDescSizeKnown(DWORD size, bool* withEffects) {
  *withEffects = size == sizeof(DSCBUFFERDESC) || size == DSCBUFFERDESC_SIZE32;
  return *withEffects || size == sizeof(DSCBUFFERDESC1) || size == DSCBUFFERDESC1_SIZE32;
}

class CaptureObject;

class CaptureBuffer final : public IDirectSoundCaptureBuffer8, public CaptureSink {
 public:
  CaptureBuffer(CaptureObject* owner, DWORD flags, const WAVEFORMATEX& format, DWORD bytes);
  ~CaptureBuffer();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectSoundCaptureBuffer || riid == IID_IDirectSoundCaptureBuffer8) {
      *out = static_cast<IDirectSoundCaptureBuffer8*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  STDMETHODIMP GetCaps(LPDSCBCAPS caps) override {
    if (!caps || caps->dwSize != sizeof(DSCBCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = flags_;
    caps->dwBufferBytes = Bytes();
    caps->dwReserved = 0;
    return DS_OK;
  }
  STDMETHODIMP GetCurrentPosition(LPDWORD capture, LPDWORD read) override {
    if (!capture && !read) return DSERR_INVALIDPARAM;
    const uint64_t written = written_.load(std::memory_order_acquire);
    const DWORD size = Bytes();
    const DWORD readAt = DWORD(written % size);
    // While capturing, the device is busy with the next pass behind the
    // read cursor: that part is not safe to read yet.
    const bool capturing = state_.load(std::memory_order_acquire) & kCapturing;
    const DWORD ahead = capturing ? std::min<DWORD>(passBytes_, size - format_.nBlockAlign) : 0;
    if (capture) *capture = (readAt + ahead) % size;
    if (read) *read = readAt;
    return DS_OK;
  }
  STDMETHODIMP GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override {
    return CopyFormat(format_, format, size, written);
  }
  STDMETHODIMP GetStatus(LPDWORD status) override {
    if (!status) return DSERR_INVALIDPARAM;
    const uint32_t s = state_.load(std::memory_order_acquire);
    *status = 0;
    if (s & kCapturing) {
      *status |= DSCBSTATUS_CAPTURING;
      if (s & kLooping) *status |= DSCBSTATUS_LOOPING;
    }
    return DS_OK;
  }
  STDMETHODIMP Initialize(IDirectSoundCapture*, LPCDSCBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }
  STDMETHODIMP Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
                    DWORD flags) override {
    if (flags & DSCBLOCK_ENTIREBUFFER) bytes = Bytes();
    return sonvera::dsound::detail::LockRing(ring_.data(), Bytes(), offset, bytes, part1, bytes1, part2, bytes2);
  }
  STDMETHODIMP Start(DWORD flags) override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override {
    return sonvera::dsound::detail::UnlockRing(ring_.data(), Bytes(), part1, bytes1, part2, bytes2);
  }
  STDMETHODIMP GetObjectInPath(REFGUID, DWORD, REFGUID, LPVOID* out) override {
    if (out) *out = nullptr;
    return DSERR_CONTROLUNAVAIL;
  }
  STDMETHODIMP GetFXStatus(DWORD, LPDWORD) override { return DSERR_CONTROLUNAVAIL; }

  // On the device's thread.
  void Captured(const void* data, uint32_t frames) override {
    const uint32_t s = state_.load(std::memory_order_acquire);
    if (!(s & kCapturing)) return;
    const uint64_t total = written_.load(std::memory_order_relaxed);
    const size_t size = ring_.size();
    size_t bytes = size_t(frames) * format_.nBlockAlign;
    if (!(s & kLooping)) bytes = size_t(std::min<uint64_t>(bytes, size - std::min<uint64_t>(total, size)));
    const uint8_t* src = static_cast<const uint8_t*>(data);
    size_t at = size_t(total % size), left = bytes;
    while (left > 0) {
      const size_t n = std::min(left, size - at);
      std::memcpy(ring_.data() + at, src, n);
      src += n;
      left -= n;
      at = (at + n) % size;
    }
    written_.store(total + bytes, std::memory_order_release);
    // Started without looping, the buffer stops once it is full.
    if (!(s & kLooping) && total + bytes >= size) state_.store(0, std::memory_order_release);
  }

 private:
  static constexpr uint32_t kCapturing = 1, kLooping = 2;
  DWORD Bytes() const { return DWORD(ring_.size()); }

  CaptureObject* owner_;
  std::atomic<ULONG> refs_{1};
  DWORD flags_;
  WAVEFORMATEX format_;
  std::vector<uint8_t> ring_;
  DWORD passBytes_ = 0;
  std::atomic<uint64_t> written_{0};
  std::atomic<uint32_t> state_{0};
};

class CaptureObject final : public sonvera::com::SingleInterfaceObject<IDirectSoundCapture, IID_IDirectSoundCapture> {
 public:
  explicit CaptureObject(const DeviceInfo& info) : info_(info), device_(InputDevice::Open(info)) {}
  STDMETHODIMP CreateCaptureBuffer(LPCDSCBUFFERDESC desc, IDirectSoundCaptureBuffer** buffer, LPUNKNOWN outer) override {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    bool withEffects = false;
    if (!desc || !CaptureDescSizeKnown(desc->dwSize, &withEffects)) return DSERR_INVALIDPARAM;
    if (desc->dwFlags & ~(DSCBCAPS_WAVEMAPPED | DSCBCAPS_CTRLFX)) return DSERR_INVALIDPARAM;
    // No capture effects here.
    if ((desc->dwFlags & DSCBCAPS_CTRLFX) || (withEffects && desc->dwFXCount != 0)) return DSERR_CONTROLUNAVAIL;
    const HRESULT hr = CheckPcm(desc->lpwfxFormat);
    if (hr != DS_OK) return hr;
    const WAVEFORMATEX& f = *desc->lpwfxFormat;
    const DWORD bytes = desc->dwBufferBytes - desc->dwBufferBytes % f.nBlockAlign;
    if (bytes < f.nBlockAlign || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(lock_);
    // An emulated driver captures into one buffer at a time.
    if (hasBuffer_) return DSERR_ALLOCATED;
    hasBuffer_ = true;
    *buffer = new CaptureBuffer(this, desc->dwFlags, f, bytes);
    return DS_OK;
  }
  STDMETHODIMP GetCaps(LPDSCCAPS caps) override {
    if (!caps || caps->dwSize != sizeof(DSCCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = DSCCAPS_EMULDRIVER;
    caps->dwChannels = DWORD(std::clamp(info_.channels, 1, 2));
    // Every standard format is taken (the device converts); stereo ones
    // only where the device has two channels.
    caps->dwFormats = caps->dwChannels >= 2 ? 0x000FFFFFu : 0x00055555u;
    return DS_OK;
  }
  STDMETHODIMP Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }

  std::mutex& ApiLock() { return lock_; }
  InputDevice& Input() { return *device_; }
  void BufferGone() {
    std::lock_guard<std::mutex> lock(lock_);
    hasBuffer_ = false;
  }

 private:
  ~CaptureObject() override = default;
  DeviceInfo info_;
  std::unique_ptr<InputDevice> device_;
  std::mutex lock_;
  bool hasBuffer_ = false;
};

CaptureBuffer::CaptureBuffer(CaptureObject* owner, DWORD flags, const WAVEFORMATEX& format, DWORD bytes)
    : owner_(owner), flags_(flags), format_(format), ring_(bytes, format.wBitsPerSample == 8 ? 0x80 : 0) {
  format_.cbSize = 0;
  owner_->AddRef();  // a buffer keeps its capture object alive
}

CaptureBuffer::~CaptureBuffer() {
  {
    std::lock_guard<std::mutex> lock(owner_->ApiLock());
    state_.store(0, std::memory_order_release);
    owner_->Input().Stop();
  }
  owner_->BufferGone();
  owner_->Release();
}

HRESULT CaptureBuffer::Start(DWORD flags) {
  if (flags & ~DSCBSTART_LOOPING) return DSERR_INVALIDPARAM;
  std::lock_guard<std::mutex> lock(owner_->ApiLock());
  const uint32_t looping = (flags & DSCBSTART_LOOPING) ? kLooping : 0;
  if (state_.load(std::memory_order_acquire) & kCapturing) {
    state_.store(kCapturing | looping, std::memory_order_release);
    return DS_OK;
  }
  // A stopped device is idle: capturing starts again at the ring's start.
  InputDevice& input = owner_->Input();
  input.Stop();
  written_.store(0, std::memory_order_release);
  state_.store(kCapturing | looping, std::memory_order_release);
  OutputFormat f;
  f.rate = format_.nSamplesPerSec;
  f.channels = format_.nChannels;
  f.bits = format_.wBitsPerSample;
  if (!input.Start(f, this)) {
    state_.store(0, std::memory_order_release);
    return DSERR_GENERIC;
  }
  passBytes_ = input.PeriodFrames() * format_.nBlockAlign;
  return DS_OK;
}

HRESULT CaptureBuffer::Stop() {
  std::lock_guard<std::mutex> lock(owner_->ApiLock());
  state_.store(0, std::memory_order_release);
  owner_->Input().Stop();
  return DS_OK;
}

HRESULT CreateFor(LPCGUID device, CaptureObject** out, LPUNKNOWN outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  DeviceInfo info;
  if (!device || *device == GUID_NULL || *device == DSDEVID_DefaultCapture || *device == DSDEVID_DefaultVoiceCapture) {
    info = sonvera::audio::DefaultInputDevice();
  } else if (!sonvera::audio::FindInputDevice(*device, &info)) {
    return DSERR_NODRIVER;
  }
  *out = new CaptureObject(info);
  return DS_OK;
}

}  // namespace

HRESULT DirectSoundCaptureCreate(LPCGUID device, LPDIRECTSOUNDCAPTURE* out, LPUNKNOWN outer) {
  CaptureObject* object = nullptr;
  const HRESULT hr = CreateFor(device, &object, outer);
  if (out) *out = object;
  return hr;
}

HRESULT DirectSoundCaptureCreate8(LPCGUID device, LPDIRECTSOUNDCAPTURE8* out, LPUNKNOWN outer) {
  return DirectSoundCaptureCreate(device, out, outer);
}

HRESULT DirectSoundCaptureEnumerateW(LPDSENUMCALLBACKW callback, LPVOID context) {
  if (!callback) return DSERR_INVALIDPARAM;
  if (!callback(nullptr, L"Standard-Audioeingang", L"", context)) return DS_OK;
  for (DeviceInfo& d : sonvera::audio::EnumerateInputDevices())
    if (!callback(&d.guid, d.name.c_str(), d.module.c_str(), context)) break;
  return DS_OK;
}
