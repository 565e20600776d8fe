// The multimedia stream for reading a file's sound: the primary audio
// stream decodes the file's first sound stream with FFmpeg into 16-bit PCM
// at the file's own rate (one or two channels; more are mixed to two), and
// its samples fill the buffers of audio data objects on Update.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/com/ComApi.h"
#include "platform/dshow/AmStream.h"
#include "platform/ffmpeg/FFmpeg.h"
#include "platform/ffmpeg/Media.h"
#include "platform/dshow/SoundDecoder.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using sonvera::dshow::SoundDecoder;
using sonvera::ffmpeg::Api;
constexpr LONGLONG kUnits = 10000000;

// Supplies the reference count for the objects below. The count starts at 1, so whoever calls new
// already owns a reference and can pass it on without AddRef.
template <class Base>
class Counted : public Base {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The new count is kept in a local because refs_ no longer exists once the object has deleted
    // itself.
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  // Virtual because Release deletes through a Counted pointer, and the derived destructor has to
  // run to give back what the object holds.
  virtual ~Counted() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// ---- audio data: a caller's buffer and its format --------------------------------

class AudioData final : public Counted<IAudioData> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMemoryData || riid == IID_IAudioData) {
      *out = static_cast<IAudioData*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Takes either a caller's memory, which is used in place and never freed here, or a null
  // pointer, for which own_ supplies `size` zeroed bytes. A caller's memory must therefore stay
  // valid for as long as samples are updated into it.
  HRESULT STDMETHODCALLTYPE SetBuffer(DWORD size, BYTE* data, DWORD flags) override {
    if (flags != 0) return E_INVALIDARG;
    if (size == 0) return E_INVALIDARG;
    if (!data) {
      // A buffer of the object's own.
      try {
        // Assigning again may move or overwrite the vector's storage, so a pointer that GetInfo
        // gave out for an earlier own buffer must not be used after this.
        own_.assign(size, 0);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      data = own_.data();
    }
    data_ = data;
    size_ = size;
    // The old count described the old buffer. Until the next Update or SetActual the new one
    // counts as holding no data.
    actual_ = 0;
    return S_OK;
  }
  // Each out pointer may be null and is then skipped; Update leaves out `actual` this way.
  HRESULT STDMETHODCALLTYPE GetInfo(DWORD* length, BYTE** data, DWORD* actual) override {
    if (!data_) return E_UNEXPECTED;  // no buffer set
    if (length) *length = size_;
    if (data) *data = data_;
    if (actual) *actual = actual_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetActual(DWORD actual) override {
    if (actual > size_) return E_INVALIDARG;
    actual_ = actual;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* format) override {
    if (!format) return E_POINTER;
    *format = format_;
    return S_OK;
  }
  // PCM only: the stream delivers nothing else.
  HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format) override {
    if (!format) return E_POINTER;
    if (format->wFormatTag != WAVE_FORMAT_PCM || !sonvera::winmm::IsValidWaveFormat(format, sizeof(PCMWAVEFORMAT)))
      return E_INVALIDARG;
    // Only the 16 bytes of PCMWAVEFORMAT are copied, since a caller may pass that shorter
    // structure, which has no cbSize. That field is set here instead of being read from the
    // caller.
    std::memcpy(&format_, format, sizeof(PCMWAVEFORMAT));
    format_.cbSize = 0;
    return S_OK;
  }

 private:
  BYTE* data_ = nullptr;
  DWORD size_ = 0, actual_ = 0;
  std::vector<BYTE> own_;
  // The default until SetFormat is 16-bit stereo at 44100 Hz: a block is 2 channels * 2 bytes = 4
  // bytes, and a second is 44100 * 4 = 176400 bytes.
  WAVEFORMATEX format_{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
};

class AudioStream;

// Ties one audio data object to the stream's decoder. Samples of the same stream share that
// decoder and its position, so what one sample reads the next one does not get again.
class AudioSample final : public Counted<IAudioStreamSample> {
 public:
  AudioSample(IMediaStream* stream, std::shared_ptr<SoundDecoder> decoder, IAudioData* data)
      : stream_(stream), decoder_(std::move(decoder)), data_(data) {
    // The sample holds counted references to the stream and the data, and shares the decoder, so
    // all three outlive the caller's own references and even the multimedia stream.
    stream_->AddRef();
    data_->AddRef();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IStreamSample || riid == IID_IAudioStreamSample) {
      *out = static_cast<IAudioStreamSample*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetMediaStream(IMediaStream** stream) override {
    if (!stream) return E_POINTER;
    *stream = stream_;
    stream_->AddRef();
    return S_OK;
  }
  // Start and end are those of the last Update that reached the decoder, 0 before the first. The
  // current time is read live, so a Seek or another sample's Update may have moved it past `end`.
  HRESULT STDMETHODCALLTYPE GetSampleTimes(STREAM_TIME* start, STREAM_TIME* end, STREAM_TIME* current) override {
    if (start) *start = start_;
    if (end) *end = end_;
    if (current) *current = decoder_ ? decoder_->Time() : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSampleTimes(const STREAM_TIME*, const STREAM_TIME*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Update(DWORD flags, HANDLE event, PAPCFUNC apc, DWORD_PTR) override;
  // Nothing is ever pending, because Update has finished its work by the time it returns.
  HRESULT STDMETHODCALLTYPE CompletionStatus(DWORD, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetAudioData(IAudioData** data) override {
    if (!data) return E_POINTER;
    *data = data_;
    data_->AddRef();
    return S_OK;
  }

 private:
  // Private, so that the object can go only through Release, which then gives back the two
  // references taken in the constructor.
  ~AudioSample() override {
    data_->Release();
    stream_->Release();
  }
  IMediaStream* stream_;
  std::shared_ptr<SoundDecoder> decoder_;
  IAudioData* data_;
  STREAM_TIME start_ = 0, end_ = 0;
};

class MultiMediaStream;

class AudioStream final : public Counted<IAudioMediaStream> {
 public:
  explicit AudioStream(IMultiMediaStream* owner) : owner_(owner) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMediaStream || riid == IID_IAudioMediaStream) {
      *out = static_cast<IAudioMediaStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // After Detach there is no owner to hand out: the caller gets null and E_UNEXPECTED, even if it
  // still holds this stream.
  HRESULT STDMETHODCALLTYPE GetMultiMediaStream(IMultiMediaStream** owner) override {
    if (!owner) return E_POINTER;
    *owner = owner_;
    if (owner_) owner_->AddRef();
    return owner_ ? S_OK : E_UNEXPECTED;
  }
  HRESULT STDMETHODCALLTYPE GetInformation(MSPID* purpose, STREAM_TYPE* type) override {
    if (purpose) *purpose = MSPID_PrimaryAudio;
    if (type) *type = STREAMTYPE_READ;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSameFormat(IMediaStream*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AllocateSample(DWORD, IStreamSample** sample) override {
    if (sample) *sample = nullptr;
    return E_NOTIMPL;  // samples wrap a caller's audio data (CreateSample)
  }
  HRESULT STDMETHODCALLTYPE CreateSharedSample(IStreamSample*, DWORD, IStreamSample** sample) override {
    if (sample) *sample = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SendEndOfStream(DWORD) override { return E_NOTIMPL; }  // read streams only
  HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* format) override {
    if (!format) return E_POINTER;
    if (!decoder_) return E_UNEXPECTED;  // no file yet
    *format = decoder_->Format();
    return S_OK;
  }
  // The stream delivers its own format only.
  HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format) override {
    if (!format) return E_POINTER;
    if (!decoder_) return E_UNEXPECTED;
    const WAVEFORMATEX& f = decoder_->Format();
    // Compares the 16 bytes up to and including wBitsPerSample. cbSize is left out, so a plain
    // PCMWAVEFORMAT is enough.
    return std::memcmp(format, &f, sizeof(PCMWAVEFORMAT)) == 0 ? S_OK : E_INVALIDARG;
  }
  // Works only once OpenFile has supplied the decoder, because the sample takes its share of it
  // here. The count of 1 that the new sample starts with becomes the caller's reference.
  HRESULT STDMETHODCALLTYPE CreateSample(IAudioData* data, DWORD flags, IAudioStreamSample** sample) override {
    if (!sample) return E_POINTER;
    *sample = nullptr;
    if (!data || flags != 0) return E_INVALIDARG;
    if (!decoder_) return E_UNEXPECTED;
    auto* s = new (std::nothrow) AudioSample(this, decoder_, data);
    if (!s) return E_OUTOFMEMORY;
    *sample = s;
    return S_OK;
  }

  void SetDecoder(std::shared_ptr<SoundDecoder> decoder) { decoder_ = std::move(decoder); }
  // Called by the owner's destructor. Callers and samples may keep this stream longer than its
  // owner, and owner_ would then point to a deleted object.
  void Detach() { owner_ = nullptr; }
  bool Running() const { return running_; }
  void SetRunning(bool running) { running_ = running; }

 private:
  IMultiMediaStream* owner_;  // not counted: the owner holds this stream
  std::shared_ptr<SoundDecoder> decoder_;
  // Atomic because SetState may write it on one thread while Update reads it on another.
  std::atomic<bool> running_{false};
};

// Fills the data's whole buffer from the decoder's current position, in the decoder's format,
// before it returns. It is defined down here because it needs the complete AudioStream.
HRESULT STDMETHODCALLTYPE AudioSample::Update(DWORD flags, HANDLE event, PAPCFUNC apc, DWORD_PTR) {
  if (event || apc || flags != 0) return E_NOTIMPL;  // synchronous updates only
  // The downcast holds because samples are made only in AudioStream::CreateSample, which passes
  // itself as the stream.
  if (!static_cast<AudioStream*>(stream_)->Running()) return E_UNEXPECTED;  // the stream is not running
  DWORD length = 0;
  BYTE* buffer = nullptr;
  HRESULT hr = data_->GetInfo(&length, &buffer, nullptr);
  // Without a buffer the call ends here, before anything is taken from the decoder, so no sound is
  // lost.
  if (FAILED(hr)) return hr;
  // The times come from the decoder's byte count on either side of the read. At 176400 bytes a
  // second, a read of 17640 bytes moves the time by 17640 * 10000000 / 176400 = 1000000 units, a
  // tenth of a second. Each of the three calls locks separately, so samples updated at the same
  // time can shift each other's times.
  start_ = decoder_->Time();
  // Read gives whole blocks only: with 4-byte blocks, a buffer of 1002 bytes receives at most
  // 1000.
  DWORD got = decoder_->Read(buffer, length);
  end_ = decoder_->Time();
  // After a short read, the bytes beyond this count still hold what was there before.
  data_->SetActual(got);
  // The last, partly filled buffer still returns S_OK; the end shows on the following call, which
  // gets 0 bytes. MS_S_ENDOFSTREAM is a success code, so a caller testing only FAILED would loop
  // forever.
  return got > 0 ? S_OK : MS_S_ENDOFSTREAM;
}

// The calls build on each other: Initialize, then AddMediaStream, then OpenFile, then SetState to
// run; a step taken too early gives E_UNEXPECTED. This object and its audio stream share one
// decoder, so GetTime and Seek here act on the same position that the samples read from.
class MultiMediaStream final : public Counted<IAMMultiMediaStream> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMultiMediaStream || riid == IID_IAMMultiMediaStream) {
      *out = static_cast<IAMMultiMediaStream*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE GetInformation(DWORD* flags, STREAM_TYPE* type) override {
    if (flags) *flags = 0;
    if (type) *type = STREAMTYPE_READ;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetMediaStream(REFMSPID id, IMediaStream** stream) override {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    if (id != MSPID_PrimaryAudio || !audio_) return VFW_E_NOT_FOUND;
    *stream = audio_;
    audio_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumMediaStreams(long index, IMediaStream** stream) override {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    // Index 0 is the only stream; S_FALSE tells an enumerating caller that there are no more.
    if (index != 0 || !audio_) return S_FALSE;
    *stream = audio_;
    audio_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetState(STREAM_STATE* state) override {
    if (!state) return E_POINTER;
    *state = state_;
    return S_OK;
  }
  // Stopping only makes Update refuse. The decoder keeps its position, so running again goes on
  // from where reading stopped; going back to the start takes a Seek.
  HRESULT STDMETHODCALLTYPE SetState(STREAM_STATE state) override {
    if (state != STREAMSTATE_STOP && state != STREAMSTATE_RUN) return E_INVALIDARG;
    if (state == STREAMSTATE_RUN && !decoder_) return E_UNEXPECTED;  // nothing opened
    state_ = state;
    if (audio_) audio_->SetRunning(state == STREAMSTATE_RUN);
    return S_OK;
  }
  // The position of the next byte to be read, not of what is being heard.
  HRESULT STDMETHODCALLTYPE GetTime(STREAM_TIME* time) override {
    if (!time) return E_POINTER;
    if (!decoder_) return E_UNEXPECTED;
    *time = decoder_->Time();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDuration(STREAM_TIME* duration) override {
    if (!duration) return E_POINTER;
    if (!decoder_) return E_UNEXPECTED;
    *duration = decoder_->Duration();
    // The decoder leaves the duration at 0 when the file gives none, and S_FALSE marks that 0 as
    // unknown.
    return decoder_->Duration() > 0 ? S_OK : S_FALSE;
  }
  // Allowed while stopped or running. Samples made earlier follow, since their next Update reads
  // from the new position.
  HRESULT STDMETHODCALLTYPE Seek(STREAM_TIME time) override {
    if (!decoder_) return E_UNEXPECTED;
    return decoder_->Seek(time);
  }
  HRESULT STDMETHODCALLTYPE GetEndOfStreamEventHandle(HANDLE* event) override {
    if (event) *event = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Initialize(STREAM_TYPE type, DWORD, IGraphBuilder* graph) override {
    if (type != STREAMTYPE_READ || graph) return E_NOTIMPL;  // reading, with the stream's own decoding
    initialised_ = true;
    return S_OK;
  }
  // No filter graph stands behind the stream (the decoding is its own).
  HRESULT STDMETHODCALLTYPE GetFilterGraph(IGraphBuilder** graph) override {
    if (!graph) return E_POINTER;
    *graph = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFilter(IMediaStreamFilter** filter) override {
    if (filter) *filter = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE AddMediaStream(IUnknown* object, const MSPID* purpose, DWORD flags,
                                           IMediaStream** stream) override {
    if (stream) *stream = nullptr;
    if (!initialised_) return E_UNEXPECTED;
    if (object || !purpose || flags != 0) return E_NOTIMPL;  // a new primary audio stream only
    if (*purpose != MSPID_PrimaryAudio) return E_NOTIMPL;
    if (audio_) return E_INVALIDARG;  // once
    // The new stream's first reference stays in audio_ until the destructor. It gets `this`
    // uncounted, because two objects counting each other would never be freed.
    audio_ = new (std::nothrow) AudioStream(this);
    if (!audio_) return E_OUTOFMEMORY;
    if (stream) {
      *stream = audio_;
      // A second reference, for the caller, separate from the one kept in audio_.
      audio_->AddRef();
    }
    return S_OK;
  }
  // Needs the audio stream to exist first, since the decoder is handed to it here.
  HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR file, DWORD flags) override {
    if (!file) return E_POINTER;
    if (!audio_) return E_UNEXPECTED;
    if (decoder_) return E_UNEXPECTED;  // one file per stream
    std::string host;
    if (!sonvera::win32::MapToHostPath(file, sonvera::win32::MapPurpose::Existing, host))
      return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND);
    auto decoder = std::make_shared<SoundDecoder>();
    HRESULT hr = decoder->Open(host);
    // decoder_ is still empty here, so after a failed open the caller may try again with another
    // file.
    if (FAILED(hr)) return hr;
    decoder_ = decoder;
    audio_->SetDecoder(decoder);
    // Must come after decoder_ is set, as SetState refuses to run without one.
    if (flags & AMMSF_RUN) SetState(STREAMSTATE_RUN);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenMoniker(IBindCtx*, IMoniker*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Render(DWORD) override { return E_NOTIMPL; }

 private:
  ~MultiMediaStream() override {
    if (audio_) {
      // Detach has to come before Release: if a caller or a sample still holds the audio stream,
      // it lives on and must not keep a pointer to this object.
      audio_->Detach();
      audio_->Release();
    }
  }
  bool initialised_ = false;
  STREAM_STATE state_ = STREAMSTATE_STOP;
  AudioStream* audio_ = nullptr;
  std::shared_ptr<SoundDecoder> decoder_;
};

// Serves both classes and picks the factory by class ID. `riid` is asked of the factory, not of a
// new object.
HRESULT GetStreamClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
  // Static, so that the factories remain after the call; callers receive pointers to them.
  static sonvera::com::BuiltinClassFactory streams(&sonvera::com::CreateNewObject<MultiMediaStream>);
  static sonvera::com::BuiltinClassFactory data(&sonvera::com::CreateNewObject<AudioData>);
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid == CLSID_AMMultiMediaStream) return streams.QueryInterface(riid, out);
  if (clsid == CLSID_AMAudioData) return data.QueryInterface(riid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace

namespace sonvera::dshow {

void RegisterMultiMediaStreams() {
  // Holds nothing but the null entry, so neither class gets a name. Static keeps the array valid
  // after this function returns.
  static const wchar_t* const progIds[] = {nullptr};
  sonvera::com::RegisterBuiltinClass(CLSID_AMMultiMediaStream, &GetStreamClassObject, progIds);
  sonvera::com::RegisterBuiltinClass(CLSID_AMAudioData, &GetStreamClassObject, progIds);
}

}  // namespace sonvera::dshow
