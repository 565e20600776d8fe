// The sound renderer: a filter of one input pin that writes what it
// receives ahead of the play cursor of a looping DirectSound buffer.
//
// The pin's mutex guards the buffer and the counts; a Receive that waits
// for room waits on the pin's condition, not holding it, so a stop or a
// flush (which take the mutex, mark it and wake the wait) always gets in.

#include "platform/dshow/SoundRenderer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

#include "platform/dsound/DSound.h"
#include "platform/dshow/SoundRing.h"
#include "platform/dshow/StreamBase.h"
#include "platform/winmm/WaveFormat.h"

namespace sonvera::dshow {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(5);

class SoundInput : public CRenderedInputPin {
 public:
  SoundInput(CBaseFilter* filter, CCritSec* lock, HRESULT* hr)
      : CRenderedInputPin(L"sound input", filter, lock, hr, L"Audio Input pin (rendered)") {}
  ~SoundInput() override { Close(); }

  HRESULT CheckMediaType(const CMediaType* type) override {
    if (*type->Type() != MEDIATYPE_Audio || *type->Subtype() != MEDIASUBTYPE_PCM ||
        *type->FormatType() != FORMAT_WaveFormatEx || !type->Format())
      return E_INVALIDARG;
    const auto* f = reinterpret_cast<const WAVEFORMATEX*>(type->Format());
    if (!sonvera::winmm::IsValidWaveFormat(f, type->FormatLength()) || f->wFormatTag != WAVE_FORMAT_PCM ||
        (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) || f->nChannels < 1 || f->nChannels > 2 ||
        f->nSamplesPerSec < 100 || f->nSamplesPerSec > 200000)
      return E_INVALIDARG;
    return S_OK;
  }

  // Paused or running: a buffer of the connection's format, silent, not
  // playing yet.
  HRESULT Active() override {
    HRESULT hr = CRenderedInputPin::Active();
    if (FAILED(hr)) return hr;
    std::lock_guard<std::mutex> lock(mutex_);
    const auto* f = reinterpret_cast<const WAVEFORMATEX*>(m_mt.Format());
    if (FAILED(DirectSoundCreate(nullptr, &sound_, nullptr)) || !sound_) {
      sound_ = nullptr;
      return E_FAIL;
    }
    sound_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    WAVEFORMATEX format = *f;
    format.cbSize = 0;
    const DWORD bytes = f->nAvgBytesPerSec - f->nAvgBytesPerSec % f->nBlockAlign;
    guard_ = std::max<DWORD>(f->nBlockAlign, (bytes / 16) - (bytes / 16) % f->nBlockAlign);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
    desc.dwBufferBytes = bytes;
    desc.lpwfxFormat = &format;
    if (FAILED(sound_->CreateSoundBuffer(&desc, &buffer_, nullptr)) || !buffer_) {
      buffer_ = nullptr;
      CloseLocked();
      return E_FAIL;
    }
    ring_.Start(buffer_, bytes, f->wBitsPerSample == 8 ? 0x80 : 0);
    stopped_ = false;
    flushing_ = false;
    playing_ = false;
    return S_OK;
  }
  HRESULT Inactive() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopped_ = true;
      CloseLocked();
    }
    changed_.notify_all();
    return CRenderedInputPin::Inactive();
  }
  HRESULT Run(REFERENCE_TIME start) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (buffer_ && !playing_ && SUCCEEDED(buffer_->Play(0, 0, DSBPLAY_LOOPING))) playing_ = true;
    }
    return CRenderedInputPin::Run(start);
  }
  void Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (buffer_ && playing_) buffer_->Stop();
    playing_ = false;
  }

  HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override {
    HRESULT hr = CBaseInputPin::Receive(sample);
    if (hr != S_OK) return hr;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data) return E_POINTER;
    const long length = sample->GetActualDataLength();
    if (length < 0 || length > sample->GetSize()) return E_INVALIDARG;
    std::unique_lock<std::mutex> lock(mutex_);
    DWORD left = DWORD(length) - DWORD(length) % BlockAlign();
    while (left > 0) {
      if (stopped_ || flushing_ || !buffer_) return S_FALSE;
      ring_.Follow();
      const DWORD room = Room();
      if (room == 0) {
        changed_.wait_for(lock, kPoll);
        continue;
      }
      const DWORD n = std::min(room, left);
      Write(data, n);
      data += n;
      left -= n;
    }
    return S_OK;
  }
  // The end is passed on once everything received has been heard.
  HRESULT STDMETHODCALLTYPE EndOfStream() override {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      for (;;) {
        if (stopped_ || flushing_ || !buffer_) break;
        ring_.Follow();
        if (ring_.Pending() == 0) break;
        changed_.wait_for(lock, kPoll);
      }
    }
    return CRenderedInputPin::EndOfStream();
  }
  HRESULT STDMETHODCALLTYPE BeginFlush() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      flushing_ = true;
      // What was on its way is not heard: the buffer goes silent and the
      // next data follows the play cursor.
      if (buffer_) {
        ring_.Follow();
        ring_.Silence();
        ring_.Drop();
      }
    }
    changed_.notify_all();
    return CRenderedInputPin::BeginFlush();
  }
  HRESULT STDMETHODCALLTYPE EndFlush() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      flushing_ = false;
    }
    return CRenderedInputPin::EndFlush();
  }

 private:
  DWORD BlockAlign() const { return reinterpret_cast<const WAVEFORMATEX*>(m_mt.Format())->nBlockAlign; }
  // Bytes that may be written now: the ring less what waits to be played
  // and the lead the device keeps ahead of the play cursor.
  DWORD Room() const {
    const unsigned long long used = ring_.Pending() + guard_;
    return used >= ring_.Bytes() ? 0 : DWORD(ring_.Bytes() - used);
  }
  void Write(const BYTE* data, DWORD n) {
    ring_.Write(data, n);
    const DWORD room = Room();
    if (room > 0) ring_.SilenceAhead(room);
  }
  void Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    CloseLocked();
  }
  void CloseLocked() {
    if (buffer_) {
      buffer_->Stop();
      buffer_->Release();
      buffer_ = nullptr;
      ring_ = SoundRing();
    }
    if (sound_) {
      sound_->Release();
      sound_ = nullptr;
    }
    playing_ = false;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  IDirectSound* sound_ = nullptr;
  IDirectSoundBuffer* buffer_ = nullptr;
  SoundRing ring_;
  DWORD guard_ = 0;
  bool stopped_ = true, flushing_ = false, playing_ = false;
};

class SoundRenderer : public CBaseFilter {
 public:
  SoundRenderer() : CBaseFilter(L"Default DirectSound Device", nullptr, &lock_, CLSID_DSoundRender) {
    HRESULT hr = S_OK;
    pin_ = new SoundInput(this, &lock_, &hr);
  }
  ~SoundRenderer() override { delete pin_; }
  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int index) override { return index == 0 ? pin_ : nullptr; }
  // From running to paused the buffer holds still where it is.
  HRESULT STDMETHODCALLTYPE Pause() override {
    const HRESULT hr = CBaseFilter::Pause();
    if (SUCCEEDED(hr)) pin_->Hold();
    return hr;
  }

 private:
  CCritSec lock_;
  SoundInput* pin_ = nullptr;
};

}  // namespace

HRESULT CreateSoundRenderer(IBaseFilter** out) {
  if (!out) return E_POINTER;
  auto* r = new (std::nothrow) SoundRenderer();
  *out = r;
  if (!r) return E_OUTOFMEMORY;
  r->NonDelegatingAddRef();
  return S_OK;
}

}  // namespace sonvera::dshow
