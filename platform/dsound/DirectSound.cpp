// The DirectSound device object and its buffers over the layer's mixer.

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dsound/AudioDevice.h"
#include "platform/dsound/DSound.h"
#include "platform/dsound/detail/Mixer.h"

namespace sonvera::dsound::detail {

// A format a buffer (secondary, primary or capture) can take: checked
// before any field is used, then PCM of 8 or 16 bits, mono or stereo.
HRESULT CheckPcm(LPCWAVEFORMATEX format) {
  // A missing format is the caller's mistake and gets its own code; a format that is present but
  // cannot be played gives DSERR_BADFORMAT.
  if (!format) return DSERR_INVALIDPARAM;
  if (!sonvera::winmm::IsValidWaveFormat(format, sonvera::winmm::WaveFormatSize(format))) return DSERR_BADFORMAT;
  if (format->wFormatTag != WAVE_FORMAT_PCM) return DSERR_BADFORMAT;
  if ((format->wBitsPerSample != 8 && format->wBitsPerSample != 16) ||
      (format->nChannels != 1 && format->nChannels != 2))
    return DSERR_BADFORMAT;
  // These are the limits GetCaps reports for secondary buffers: 100 and 200000 Hz pass, 99 and
  // 200001 do not.
  if (format->nSamplesPerSec < DSBFREQUENCY_MIN || format->nSamplesPerSec > DSBFREQUENCY_MAX)
    return DSERR_BADFORMAT;
  return DS_OK;
}

// Serves both calls of the usual two-step query: a null format yields the needed size, otherwise
// the format is copied. A larger size is accepted, but just sizeof(WAVEFORMATEX) bytes are
// written; a smaller one fails with nothing written.
HRESULT CopyFormat(const WAVEFORMATEX& have, LPWAVEFORMATEX format, DWORD size, LPDWORD written) {
  if (!format) {
    if (!written) return DSERR_INVALIDPARAM;
    *written = sizeof(WAVEFORMATEX);
    return DS_OK;
  }
  if (size < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
  std::memcpy(format, &have, sizeof have);
  if (written) *written = sizeof(WAVEFORMATEX);
  return DS_OK;
}

// Splits a byte range of the ring at its end and returns pointers straight into the samples. With
// size 1000, offset 900 and bytes 300, part 1 is 100 bytes at 900 and part 2 is 200 bytes at 0. As
// bytes may not exceed size, the two parts cannot overlap.
HRESULT LockRing(uint8_t* data, DWORD size, DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2,
                 LPDWORD bytes2) {
  if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  const DWORD first = std::min(bytes, size - offset);
  // A wrapping range needs somewhere to report its second part; it is refused rather than
  // shortened, and before any output is written.
  if (first < bytes && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
  *part1 = data + offset;
  *bytes1 = first;
  if (part2) *part2 = first < bytes ? data : nullptr;
  if (bytes2) *bytes2 = bytes - first;
  return DS_OK;
}

// The program wrote directly into the ring, so there is nothing to copy back and just the ranges
// are checked. Part 1 is required; part 2 may be null if its byte count is 0, which is what
// LockRing returns for a range that does not wrap.
HRESULT UnlockRing(const uint8_t* data, DWORD size, LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) {
  auto inside = [&](LPVOID p, DWORD n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    // The pointer is bounded first, so the remaining length cannot be negative. Comparing n with
    // that length instead of testing b + n keeps a huge n from overflowing the pointer.
    return b != nullptr && b >= data && b <= data + size && n <= size_t(data + size - b);
  };
  if (!inside(part1, bytes1) || (part2 && !inside(part2, bytes2)) || (!part2 && bytes2)) return DSERR_INVALIDPARAM;
  return DS_OK;
}

}  // namespace sonvera::dsound::detail

namespace {

using sonvera::audio::Device;
using sonvera::dsound::detail::CheckPcm;
using sonvera::dsound::detail::CopyFormat;
using sonvera::audio::DeviceInfo;
using sonvera::audio::OutputFormat;
using sonvera::dsound::detail::Mixer;
using sonvera::dsound::detail::Voice;

// This comes to 7056 bytes, 40 ms of 16-bit stereo at 44100 Hz, with no memory behind it. The
// possible frame sizes 1, 2 and 4 all divide it, so cursors taken modulo this size stay on frame
// boundaries.
constexpr DWORD kPrimaryBytes = 4 * 441 * 4;  // reported size of the primary buffer

// Accepts both forms of the descriptor in the native layout and with the size a 32-bit program
// states.
bool DescSizeKnown(DWORD size) {
  return size == sizeof(DSBUFFERDESC) || size == DSBUFFERDESC_SIZE32 || size == sizeof(DSBUFFERDESC1) ||
         size == DSBUFFERDESC1_SIZE32;
}

class DirectSoundObject;

// Both kinds of buffer share the refcount and the owner reference.
class BufferBase : public IDirectSoundBuffer8, public IDirectSoundNotify {
 public:
  // Takes a reference on the owner, so the mixer and the API lock outlive every buffer that uses
  // them.
  BufferBase(DirectSoundObject* owner, DWORD flags);
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // The count is kept in a local because the object is gone after delete. The virtual destructor
  // makes the secondary or primary part clean up first.
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  STDMETHODIMP Initialize(IDirectSound*, LPCDSBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }
  STDMETHODIMP GetPan(LPLONG) override { return DSERR_CONTROLUNAVAIL; }
  STDMETHODIMP SetPan(LONG) override { return DSERR_CONTROLUNAVAIL; }
  STDMETHODIMP GetFrequency(LPDWORD) override { return DSERR_CONTROLUNAVAIL; }
  STDMETHODIMP SetFrequency(DWORD) override { return DSERR_CONTROLUNAVAIL; }
  // Samples live in ordinary process memory and cannot be lost, so there is nothing to restore.
  STDMETHODIMP Restore() override { return DS_OK; }
  STDMETHODIMP SetFX(DWORD, void*, LPDWORD) override { return DSERR_CONTROLUNAVAIL; }
  STDMETHODIMP AcquireResources(DWORD, DWORD, LPDWORD) override { return DSERR_INVALIDCALL; }
  STDMETHODIMP GetObjectInPath(REFGUID, DWORD, REFGUID, LPVOID* out) override {
    if (out) *out = nullptr;
    return DSERR_CONTROLUNAVAIL;
  }
  // No notification positions: the interface is there for buffers made
  // with DSBCAPS_CTRLPOSITIONNOTIFY, but positions cannot be set.
  STDMETHODIMP SetNotificationPositions(DWORD, LPCDSBPOSITIONNOTIFY) override { return DSERR_CONTROLUNAVAIL; }
  // Reports the size after trimming to whole frames, which can be less than the program asked for,
  // and the flags with DSBCAPS_LOCSOFTWARE added at creation.
  STDMETHODIMP GetCaps(LPDSBCAPS caps) override {
    if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = flags_;
    caps->dwBufferBytes = Bytes();
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
  }
  STDMETHODIMP GetVolume(LPLONG volume) override {
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (!volume) return DSERR_INVALIDPARAM;
    *volume = volume_;
    return DS_OK;
  }
  // Keeps the value in hundredths of a decibel for GetVolume and hands the converted gain to
  // ApplyGain, which sets one voice for a secondary buffer and the master gain for the primary.
  // Values above 0 are refused.
  STDMETHODIMP SetVolume(LONG volume) override {
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    volume_ = volume;
    ApplyGain(Mixer::GainFromVolume(volume));
    return DS_OK;
  }
  DWORD Flags() const { return flags_; }

 protected:
  // Protected, so that Release remains the way a buffer ends.
  virtual ~BufferBase();
  virtual DWORD Bytes() const = 0;
  virtual void ApplyGain(int32_t gain) = 0;
  DirectSoundObject* owner_;
  DWORD flags_;
  LONG volume_ = 0;

 private:
  // Starts at 1, the reference handed to whoever created the buffer.
  std::atomic<ULONG> refs_{1};
};

class SecondaryBuffer;
class PrimaryBuffer;

// Ties one output device to one mixer and tracks the buffers made from it. Play and
// SetCooperativeLevel both lead to EnsureRunning, which starts the device with the mixer as its
// source; after that the device thread pulls sound without further calls. Buffers hold counted
// references to this object, while it knows them by plain pointers, so there is no reference
// cycle.
class DirectSoundObject final : public IDirectSound8 {
 public:
  explicit DirectSoundObject(const DeviceInfo& info) : device_(Device::Open(info)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectSound || riid == IID_IDirectSound8) {
      *out = static_cast<IDirectSound8*>(this);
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
  STDMETHODIMP CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer, LPUNKNOWN outer) override;
  STDMETHODIMP GetCaps(LPDSCAPS caps) override {
    if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    // Clears everything after dwSize, which stays as the caller set it.
    std::memset(reinterpret_cast<BYTE*>(caps) + sizeof(DWORD), 0, sizeof(DSCAPS) - sizeof(DWORD));
    // All mixing is done here in software: every hardware field stays 0.
    caps->dwFlags = DSCAPS_EMULDRIVER | DSCAPS_CONTINUOUSRATE | DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO |
                    DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                    DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
  }
  STDMETHODIMP DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) override;
  STDMETHODIMP SetCooperativeLevel(HWND, DWORD level) override {
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY) return DSERR_INVALIDPARAM;
    // Writing the primary buffer cannot be had on an emulated driver.
    if (level == DSSCL_WRITEPRIMARY) return DSERR_UNSUPPORTED;
    // Starting the device and changing the level must not interleave with a Play or a format
    // change on another thread.
    std::lock_guard<std::mutex> lock(lock_);
    level_ = level;
    // Buffers played before the level was set are heard from now on.
    if (wanted_) EnsureRunning();
    return DS_OK;
  }
  // There is no hardware memory to compact, so just the level is checked; level 0, meaning none
  // set yet, fails as well.
  STDMETHODIMP Compact() override { return level_ >= DSSCL_PRIORITY ? DS_OK : DSERR_PRIOLEVELNEEDED; }
  STDMETHODIMP GetSpeakerConfig(LPDWORD config) override {
    if (!config) return DSERR_INVALIDPARAM;
    *config = DSSPEAKER_STEREO;
    return DS_OK;
  }
  STDMETHODIMP SetSpeakerConfig(DWORD) override { return DS_OK; }
  STDMETHODIMP Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }
  STDMETHODIMP VerifyCertification(LPDWORD certified) override {
    if (!certified) return DSERR_INVALIDPARAM;
    *certified = 1;  // DS_UNCERTIFIED: an emulated driver
    return DS_OK;
  }

  // For the buffers. The API lock orders nothing against the device thread:
  // that thread never takes it.
  Mixer& GetMixer() { return mixer_; }
  std::mutex& ApiLock() { return lock_; }
  DWORD Level() const { return level_; }
  // Starts the device on first use; false if it cannot run (or failed).
  // Until a cooperative level is set, Play succeeds but nothing is heard:
  // the device starts once the level is set. Called with the API lock.
  bool EnsureRunning() {
    // A device that stopped on an error of its own pulls nothing more, so Play has to report
    // failure instead of seeming to work.
    if (device_->Failed()) return false;
    // Recorded before the level is tested, so that a Play without a level is remembered and
    // SetCooperativeLevel can start the device later.
    wanted_ = true;
    if (device_->Started() || level_ == 0) return true;
    return device_->Start(format_, &mixer_);
  }
  // Switches the device and mixer to a new format, or puts the old one back if the device cannot
  // start with it. The API lock must be held. A device that was not running stays stopped and uses
  // the format at its next start.
  HRESULT ChangeFormat(const OutputFormat& format) {
    // Setting the current format again must not interrupt the sound.
    if (format == format_) return DS_OK;
    const bool wasRunning = device_->Started();
    // Stop returns once no pass is running, so Prepare cannot change the mixer underneath a
    // render.
    device_->Stop();
    const OutputFormat old = format_;
    format_ = format;
    mixer_.Prepare(format_);
    if (wasRunning && !device_->Start(format_, &mixer_)) {
      format_ = old;
      mixer_.Prepare(format_);
      device_->Start(format_, &mixer_);
      return DSERR_GENERIC;
    }
    // Each voice's step depends on the output rate; left alone, the buffers would play at the
    // wrong pitch after a change of rate.
    UpdateSteps();
    return DS_OK;
  }
  const OutputFormat& Format() const { return format_; }
  // Called by the primary's destructor, so the next request for a primary buffer makes a new one
  // instead of touching a deleted object.
  void Forget(PrimaryBuffer* primary) {
    if (primary_ == primary) primary_ = nullptr;
  }
  // The list holds plain pointers for UpdateSteps; a buffer removes itself in its destructor. Both
  // changes happen under the API lock.
  void Register(SecondaryBuffer* b) { secondaries_.push_back(b); }
  void Unregister(SecondaryBuffer* b) {
    secondaries_.erase(std::remove(secondaries_.begin(), secondaries_.end(), b), secondaries_.end());
  }
  void UpdateSteps();

 private:
  // Members are destroyed in reverse order, so mixer_ goes before device_. Without this Stop the
  // device thread could still render from a destroyed mixer.
  ~DirectSoundObject() { device_->Stop(); }
  std::atomic<ULONG> refs_{1};
  std::mutex lock_;
  std::unique_ptr<Device> device_;
  Mixer mixer_;
  OutputFormat format_;
  std::atomic<DWORD> level_{0};  // read by buffers without the API lock
  bool wanted_ = false;           // a buffer was played
  // Not a counted reference: the primary buffer holds one on this object, and a second one back
  // would keep both alive for good.
  PrimaryBuffer* primary_ = nullptr;
  std::vector<SecondaryBuffer*> secondaries_;
};

BufferBase::BufferBase(DirectSoundObject* owner, DWORD flags) : owner_(owner), flags_(flags) { owner_->AddRef(); }
// Runs after the derived destructor has released the API lock. That order matters, because this
// Release may delete the owner together with its mutex.
BufferBase::~BufferBase() { owner_->Release(); }

// Plays its own PCM ring through one Voice that it shares with the mixer. Position, state, step
// and gain are atomics, so these methods control a playing voice without making the device thread
// wait for a lock. The sample vector is shared with duplicates and is not resized after creation,
// which keeps voice_.data valid.
class SecondaryBuffer final : public BufferBase {
 public:
  SecondaryBuffer(DirectSoundObject* owner, DWORD flags, const WAVEFORMATEX& format,
                  std::shared_ptr<std::vector<uint8_t>> data)
      : BufferBase(owner, flags), format_(format), data_(std::move(data)) {
    // The copy holds the plain WAVEFORMATEX alone, so it must not announce extra bytes behind it.
    format_.cbSize = 0;
    voice_.data = data_->data();
    voice_.channels = format.nChannels;
    voice_.bits = format.wBitsPerSample;
    voice_.blockAlign = format.nBlockAlign;
    voice_.rate = format.nSamplesPerSec;
    voice_.frames = uint32_t(data_->size() / format.nBlockAlign);
    // Needs voice_.rate, set just above. Registering comes last, so UpdateSteps finds a voice that
    // is filled in; the caller holds the API lock.
    UpdateStep();
    owner_->Register(this);
  }
  // Kept apart from the constructor, which could not return that the mixer refused the voice. On
  // false the creator must release the buffer.
  bool Join() { return owner_->GetMixer().Add(&voice_); }
  std::shared_ptr<std::vector<uint8_t>> Data() const { return data_; }
  const WAVEFORMATEX& Wave() const { return format_; }

  // The buffer and notify interfaces are separate bases at different addresses, hence the explicit
  // casts; both count references in the same refs_.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer || riid == IID_IDirectSoundBuffer8) {
      *out = static_cast<IDirectSoundBuffer8*>(this);
    } else if (riid == IID_IDirectSoundNotify && (flags_ & DSBCAPS_CTRLPOSITIONNOTIFY)) {
      *out = static_cast<IDirectSoundNotify*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP GetCurrentPosition(LPDWORD play, LPDWORD write) override {
    // The position is fixed point with the whole frame in the upper 32 bits and the fraction
    // below, so the shift drops the fraction.
    const uint32_t frame = uint32_t(voice_.position.load(std::memory_order_acquire) >> 32);
    const DWORD size = Bytes();
    // Folds a frame number at or past the end back into the ring: frame 1500 of a 1000-frame
    // buffer is reported as frame 500.
    const DWORD playBytes = (frame % voice_.frames) * format_.nBlockAlign;
    const DWORD writeBytes = (playBytes + LeadBytes()) % size;
    // Without DSBCAPS_GETCURRENTPOSITION2 the play cursor is reported where
    // an emulated driver of the first DirectSound put it: at the write cursor.
    if (play) *play = (flags_ & DSBCAPS_GETCURRENTPOSITION2) ? playBytes : writeBytes;
    if (write) *write = writeBytes;
    return DS_OK;
  }
  STDMETHODIMP GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override {
    return CopyFormat(format_, format, size, written);
  }
  STDMETHODIMP GetStatus(LPDWORD status) override {
    if (!status) return DSERR_INVALIDPARAM;
    // One load serves both tests, so the playing and looping bits come from the same moment.
    const uint32_t s = voice_.state.load(std::memory_order_acquire);
    *status = 0;
    if (s & Voice::kPlaying) {
      *status |= DSBSTATUS_PLAYING;
      if (s & Voice::kLooping) *status |= DSBSTATUS_LOOPING;
      if (flags_ & DSBCAPS_LOCDEFER) *status |= DSBSTATUS_LOCSOFTWARE;
    }
    return DS_OK;
  }
  STDMETHODIMP Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
                    DWORD flags) override {
    if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
    // Overwrites the offset argument with the write cursor. Together with DSBLOCK_ENTIREBUFFER, a
    // 4000-byte ring with its write cursor at 1000 gives parts of 3000 and 1000 bytes.
    if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = Bytes();
    return sonvera::dsound::detail::LockRing(data_->data(), Bytes(), offset, bytes, part1, bytes1, part2, bytes2);
  }
  STDMETHODIMP Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override {
    return sonvera::dsound::detail::UnlockRing(data_->data(), Bytes(), part1, bytes1, part2, bytes2);
  }
  STDMETHODIMP Play(DWORD reserved, DWORD priority, DWORD flags) override {
    if (reserved != 0) return DSERR_INVALIDPARAM;
    if (priority != 0 && !(flags_ & DSBCAPS_LOCDEFER)) return DSERR_INVALIDPARAM;
    if (flags & DSBPLAY_LOCHARDWARE) return DSERR_INVALIDCALL;
    {
      // Covers just the start of the device; the voice state below is atomic and needs no lock.
      std::lock_guard<std::mutex> lock(owner_->ApiLock());
      if (!owner_->EnsureRunning()) return DSERR_GENERIC;
    }
    // Both bits go out in one store, so the device thread cannot see one without the other. The
    // position is left alone: Play continues where Stop left off, and a repeated Play just updates
    // the looping bit.
    voice_.state.store(Voice::kPlaying | ((flags & DSBPLAY_LOOPING) ? Voice::kLooping : 0),
                       std::memory_order_release);
    return DS_OK;
  }
  STDMETHODIMP SetCurrentPosition(DWORD position) override {
    if (position >= Bytes()) return DSERR_INVALIDPARAM;
    // Rounds down to a whole frame: byte 1003 with 4-byte frames becomes frame 250, which starts
    // at byte 1000. The fraction restarts at 0.
    voice_.position.store(uint64_t(position / format_.nBlockAlign) << 32, std::memory_order_release);
    return DS_OK;
  }
  STDMETHODIMP SetFormat(LPCWAVEFORMATEX) override { return DSERR_INVALIDCALL; }
  STDMETHODIMP Stop() override {
    voice_.state.store(0, std::memory_order_release);
    return DS_OK;
  }
  void UpdateStep() {
    // Source frames per output frame in 32.32 fixed point: 22050 Hz on a 44100 Hz device gives
    // 0x80000000, half a frame. The cast comes before the shift because the rate would not survive
    // a 32-bit one.
    voice_.step.store((uint64_t(voice_.rate) << 32) / owner_->Format().rate, std::memory_order_relaxed);
  }

 protected:
  ~SecondaryBuffer() override {
    // The mixer must let go of the voice before voice_ and the samples are destroyed.
    owner_->GetMixer().Remove(&voice_);
    std::lock_guard<std::mutex> lock(owner_->ApiLock());
    owner_->Unregister(this);
  }
  DWORD Bytes() const override { return DWORD(data_->size()); }
  void ApplyGain(int32_t gain) override { voice_.gain.store(gain, std::memory_order_relaxed); }

 private:
  // The write cursor leads the play cursor by one mixing pass: what lies in
  // between is being mixed and may no longer be changed.
  DWORD LeadBytes() const {
    const Mixer& m = owner_->GetMixer();
    // Converts one pass of output frames to this buffer's rate, rounding up so the lead is not too
    // short. A pass of 441 frames at 44100 Hz covers 220.5 frames at 22050 Hz and counts as 221.
    const uint64_t frames = (uint64_t(m.PassFrames()) * voice_.rate + m.Format().rate - 1) / m.Format().rate;
    return DWORD(frames * format_.nBlockAlign);
  }
  WAVEFORMATEX format_;
  std::shared_ptr<std::vector<uint8_t>> data_;
  Voice voice_;
};

// Stands for the mixed output and holds no samples: its cursors come from the mixer's frame count,
// its volume is the master gain, and SetFormat changes the format the device plays.
class PrimaryBuffer final : public BufferBase {
 public:
  PrimaryBuffer(DirectSoundObject* owner, DWORD flags) : BufferBase(owner, flags | DSBCAPS_LOCSOFTWARE) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer) {
      *out = static_cast<IDirectSoundBuffer*>(static_cast<IDirectSoundBuffer8*>(this));
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP GetCurrentPosition(LPDWORD play, LPDWORD write) override {
    const OutputFormat& f = owner_->GetMixer().Format();
    // Maps the running frame count onto the reported ring: 2000 frames of 4 bytes are 8000, which
    // modulo 7056 puts the cursor at 944.
    const DWORD at = DWORD((owner_->GetMixer().RenderedFrames() * f.BlockAlign()) % Bytes());
    if (play) *play = at;
    if (write) *write = DWORD((at + owner_->GetMixer().PassFrames() * f.BlockAlign()) % Bytes());
    return DS_OK;
  }
  STDMETHODIMP GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override {
    // Built from the owner's current format at each call, so it follows a successful SetFormat.
    const OutputFormat& f = owner_->Format();
    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = f.channels;
    w.nSamplesPerSec = f.rate;
    w.wBitsPerSample = f.bits;
    w.nBlockAlign = WORD(f.BlockAlign());
    w.nAvgBytesPerSec = f.rate * f.BlockAlign();
    return CopyFormat(w, format, size, written);
  }
  STDMETHODIMP GetStatus(LPDWORD status) override {
    if (!status) return DSERR_INVALIDPARAM;
    *status = playing_ ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
    return DS_OK;
  }
  STDMETHODIMP Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) override {
    // Only DSSCL_WRITEPRIMARY may write the primary buffer, and an emulated
    // driver does not grant that level.
    return DSERR_PRIOLEVELNEEDED;
  }
  STDMETHODIMP Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DSERR_INVALIDCALL; }
  STDMETHODIMP Play(DWORD reserved, DWORD priority, DWORD flags) override {
    // The primary buffer has no end to stop at, so looping is required; that is why GetStatus
    // reports playing and looping together.
    if (reserved != 0 || priority != 0 || !(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(owner_->ApiLock());
    if (!owner_->EnsureRunning()) return DSERR_GENERIC;
    playing_ = true;
    return DS_OK;
  }
  STDMETHODIMP SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
  STDMETHODIMP SetFormat(LPCWAVEFORMATEX format) override {
    // The level is atomic and is tested before the API lock is taken. It also comes before the
    // format check, so without DSSCL_PRIORITY even a bad format gives DSERR_PRIOLEVELNEEDED.
    if (owner_->Level() < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    const HRESULT hr = CheckPcm(format);
    if (FAILED(hr)) return hr;
    OutputFormat f;
    f.rate = format->nSamplesPerSec;
    f.channels = format->nChannels;
    f.bits = format->wBitsPerSample;
    std::lock_guard<std::mutex> lock(owner_->ApiLock());
    return owner_->ChangeFormat(f);
  }
  // Stopping the primary buffer stops nothing while secondaries play, as
  // with any software mixer.
  STDMETHODIMP Stop() override {
    playing_ = false;
    return DS_OK;
  }

 protected:
  ~PrimaryBuffer() override {
    std::lock_guard<std::mutex> lock(owner_->ApiLock());
    owner_->Forget(this);
  }
  DWORD Bytes() const override { return kPrimaryBytes; }
  void ApplyGain(int32_t gain) override { owner_->GetMixer().SetMasterGain(gain); }

 private:
  bool playing_ = false;
};

// Defined down here because the body needs the complete SecondaryBuffer type.
void DirectSoundObject::UpdateSteps() {
  for (SecondaryBuffer* b : secondaries_) b->UpdateStep();
}

// Checks the descriptor from the outside in, then either shares the single primary buffer or makes
// a secondary one with its own samples. The caller owns one reference to the result, and *buffer
// is null after any failure past the first check.
HRESULT DirectSoundObject::CreateSoundBuffer(LPCDSBUFFERDESC desc, IDirectSoundBuffer** buffer, LPUNKNOWN outer) {
  if (!buffer) return DSERR_INVALIDPARAM;
  *buffer = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  // The size is judged before the other fields are read. Both forms then take the same path, since
  // guid3DAlgorithm is not used.
  if (!desc || !DescSizeKnown(desc->dwSize)) return DSERR_INVALIDPARAM;
  const DWORD flags = desc->dwFlags;
  // Asking for both placements is contradictory and must be caught first; the test for hardware
  // alone gives a different code.
  if ((flags & DSBCAPS_LOCHARDWARE) && (flags & DSBCAPS_LOCSOFTWARE)) return DSERR_INVALIDPARAM;
  // No mixing in hardware here, so a buffer cannot be placed there.
  if (flags & DSBCAPS_LOCHARDWARE) return DSERR_INVALIDCALL;
  if (flags & DSBCAPS_PRIMARYBUFFER) {
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
    if (flags & (DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLFX | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_LOCDEFER))
      return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(lock_);
    if (primary_) {
      // A device object has one primary buffer. Later requests get another reference to it, and it
      // keeps the flags it was first made with.
      primary_->AddRef();
    } else {
      primary_ = new PrimaryBuffer(this, flags);
    }
    *buffer = primary_;
    return DS_OK;
  }
  const HRESULT hr = CheckPcm(desc->lpwfxFormat);
  if (FAILED(hr)) return hr == DSERR_BADFORMAT && !desc->lpwfxFormat ? DSERR_INVALIDPARAM : hr;
  const WAVEFORMATEX& format = *desc->lpwfxFormat;
  if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
  // Drops a partial frame at the end: 1003 bytes with 4-byte frames become 1000, so the ring wraps
  // on a frame boundary.
  const DWORD bytes = desc->dwBufferBytes - desc->dwBufferBytes % format.nBlockAlign;
  if (bytes == 0) return DSERR_INVALIDPARAM;
  std::shared_ptr<std::vector<uint8_t>> data;
  try {
    // Fills the ring with silence, which is the midpoint 0x80 for unsigned 8-bit samples and 0 for
    // signed 16-bit ones.
    data = std::make_shared<std::vector<uint8_t>>(bytes, format.wBitsPerSample == 8 ? 0x80 : 0);
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  SecondaryBuffer* b;
  {
    // Guards the output rate read and the list entry made by the constructor. It must end before
    // the Release below, whose destructor takes the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(lock_);
    b = new SecondaryBuffer(this, flags | DSBCAPS_LOCSOFTWARE, format, std::move(data));
  }
  if (!b->Join()) {
    b->Release();
    return DSERR_ALLOCATED;
  }
  *buffer = static_cast<IDirectSoundBuffer8*>(b);
  return DS_OK;
}

// The duplicate plays the same sample memory, so data written through one buffer is heard in both,
// and that memory lasts until the last of them is released. Position and playing state are
// separate.
HRESULT DirectSoundObject::DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** duplicate) {
  if (!original || !duplicate) return DSERR_INVALIDPARAM;
  *duplicate = nullptr;
  // Tells a secondary buffer from the primary, which has no samples to share and is refused.
  auto* source = dynamic_cast<SecondaryBuffer*>(original);
  if (!source) return DSERR_INVALIDCALL;
  SecondaryBuffer* b;
  {
    std::lock_guard<std::mutex> lock(lock_);
    b = new SecondaryBuffer(this, source->Flags(), source->Wave(), source->Data());
  }
  if (!b->Join()) {
    b->Release();
    return DSERR_ALLOCATED;
  }
  *duplicate = static_cast<IDirectSoundBuffer8*>(b);
  return DS_OK;
}

HRESULT CreateFor(LPCGUID device, DirectSoundObject** out, LPUNKNOWN outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DSERR_NOAGGREGATION;
  DeviceInfo info;
  // A null device, GUID_NULL and both default identifiers lead to the default output; other GUIDs
  // must match an enumerated device.
  if (!device || *device == GUID_NULL || *device == DSDEVID_DefaultPlayback ||
      *device == DSDEVID_DefaultVoicePlayback) {
    info = sonvera::audio::DefaultOutputDevice();
  } else if (!sonvera::audio::FindOutputDevice(*device, &info)) {
    return DSERR_NODRIVER;
  }
  *out = new DirectSoundObject(info);
  return DS_OK;
}

}  // namespace

HRESULT DirectSoundCreate(LPCGUID device, LPDIRECTSOUND* out, LPUNKNOWN outer) {
  DirectSoundObject* object = nullptr;
  // A failure leaves object null, so the caller's pointer is cleared along with the error code.
  const HRESULT hr = CreateFor(device, &object, outer);
  if (out) *out = object;
  return hr;
}

HRESULT DirectSoundCreate8(LPCGUID device, LPDIRECTSOUND8* out, LPUNKNOWN outer) {
  DirectSoundObject* object = nullptr;
  const HRESULT hr = CreateFor(device, &object, outer);
  if (out) *out = object;
  return hr;
}

HRESULT DirectSoundEnumerateW(LPDSENUMCALLBACKW callback, LPVOID context) {
  if (!callback) return DSERR_INVALIDPARAM;
  // A callback that stops here has simply found what it wanted, so the result is still DS_OK.
  if (!callback(nullptr, L"Standard-Audioausgabe", L"", context)) return DS_OK;
  // The returned list lives until the loop ends, which keeps the GUID and strings valid during
  // each callback.
  for (DeviceInfo& d : sonvera::audio::EnumerateOutputDevices())
    if (!callback(&d.guid, d.name.c_str(), d.module.c_str(), context)) break;
  return DS_OK;
}
