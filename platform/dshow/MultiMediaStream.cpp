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
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"

namespace {

using sonvera::ffmpeg::Api;
constexpr LONGLONG kUnits = 10000000;

template <class Base>
class Counted : public Base {
 public:
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Counted() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// The decoder of one file's sound, shared by the multimedia stream, its
// audio stream and the samples (all under its lock).
class SoundDecoder {
 public:
  ~SoundDecoder() { Close(); }

  // False when the file cannot be read or has no sound with a decoder.
  HRESULT Open(const std::string& host) {
    std::lock_guard<std::mutex> lock(mutex_);
    av_ = sonvera::ffmpeg::Av();
    if (!av_) return VFW_E_UNKNOWN_FILE_TYPE;
    if ((ctx_ = sonvera::ffmpeg::OpenInput(*av_, host)) == nullptr) return VFW_E_UNKNOWN_FILE_TYPE;
    for (unsigned i = 0; i < ctx_->nb_streams; ++i) {
      AVCodecParameters* par = ctx_->streams[i]->codecpar;
      if (par->codec_type != AVMEDIA_TYPE_AUDIO || par->sample_rate <= 0 || par->ch_layout.nb_channels <= 0) continue;
      if ((codec_ = sonvera::ffmpeg::OpenDecoder(*av_, ctx_->streams[i])) == nullptr) continue;
      index_ = int(i);
      break;
    }
    if (index_ < 0) return VFW_E_CANNOT_RENDER;
    AVCodecParameters* par = ctx_->streams[index_]->codecpar;
    const WORD channels = WORD(std::min(par->ch_layout.nb_channels, 2));
    format_ = {WAVE_FORMAT_PCM, channels, DWORD(par->sample_rate), DWORD(par->sample_rate) * channels * 2,
               WORD(channels * 2), 16, 0};
    if (ctx_->duration > 0)
      duration_ = ctx_->duration * (kUnits / AV_TIME_BASE);
    else if (ctx_->streams[index_]->duration > 0)
      duration_ = av_->av_rescale_q(ctx_->streams[index_]->duration, ctx_->streams[index_]->time_base, {1, int(kUnits)});
    packet_ = av_->av_packet_alloc();
    frame_ = av_->av_frame_alloc();
    return packet_ && frame_ ? S_OK : E_OUTOFMEMORY;
  }

  const WAVEFORMATEX& Format() const { return format_; }
  LONGLONG Duration() const { return duration_; }

  // The time of the next byte Read gives.
  LONGLONG Time() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seekTime_ + bytesSinceSeek_ * kUnits / format_.nAvgBytesPerSec;
  }

  HRESULT Seek(LONGLONG time) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!codec_) return E_UNEXPECTED;
    time = std::clamp<LONGLONG>(time, 0, duration_ > 0 ? duration_ : time);
    // Decoders of transformed sound (AAC, MP3) need the frames before a
    // point to give its samples right: start a fifth of a second early and
    // cut to the sample.
    const LONGLONG preroll = std::max<LONGLONG>(0, time - kUnits / 5);
    if (av_->av_seek_frame(ctx_, -1, preroll / (kUnits / AV_TIME_BASE), AVSEEK_FLAG_BACKWARD) < 0 &&
        av_->av_seek_frame(ctx_, index_, 0, AVSEEK_FLAG_BACKWARD) < 0)
      return E_FAIL;
    av_->avcodec_flush_buffers(codec_);
    pcm_.clear();
    read_ = 0;
    end_ = false;
    drained_ = false;
    skipUntil_ = time;
    seekTime_ = time;
    bytesSinceSeek_ = 0;
    return S_OK;
  }

  // Up to `bytes` bytes (whole blocks) of PCM into `out`; 0 at the end.
  DWORD Read(BYTE* out, DWORD bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!codec_) return 0;
    bytes -= bytes % format_.nBlockAlign;
    while (pcm_.size() - read_ < bytes && !drained_) Decode();
    DWORD n = DWORD(std::min<size_t>(bytes, pcm_.size() - read_));
    if (n) std::memcpy(out, pcm_.data() + read_, n);
    read_ += n;
    bytesSinceSeek_ += n;
    if (read_ > (1u << 20)) {
      pcm_.erase(pcm_.begin(), pcm_.begin() + read_);
      read_ = 0;
    }
    return n;
  }

 private:
  void Close() {
    resampler_.Reset();
    if (codec_) av_->avcodec_free_context(&codec_);
    if (frame_) av_->av_frame_free(&frame_);
    if (packet_) av_->av_packet_free(&packet_);
    if (ctx_) av_->avformat_close_input(&ctx_);
  }

  // One packet further (or the decoder's last frames at the end).
  void Decode() {
    if (!end_) {
      int r = av_->av_read_frame(ctx_, packet_);
      if (r < 0) {
        end_ = true;
        av_->avcodec_send_packet(codec_, nullptr);
      } else {
        if (packet_->stream_index == index_) av_->avcodec_send_packet(codec_, packet_);
        av_->av_packet_unref(packet_);
      }
    }
    for (;;) {
      int r = av_->avcodec_receive_frame(codec_, frame_);
      if (r == AVERROR_EOF || (r < 0 && end_ && r != AVERROR(EAGAIN))) {
        drained_ = true;
        return;
      }
      if (r < 0) {
        if (end_) drained_ = true;
        return;
      }
      Convert(frame_);
    }
  }

  void Convert(AVFrame* f) {
    if (!resampler_.Prepare(*av_, f, format_.nChannels, int(format_.nSamplesPerSec))) return;
    SwrContext* swr = resampler_.Get();
    int room = av_->swr_get_out_samples(swr, f->nb_samples);
    if (room <= 0) return;
    std::vector<BYTE> out(size_t(room) * format_.nBlockAlign);
    uint8_t* planes[1] = {out.data()};
    int got = av_->swr_convert(swr, planes, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (got <= 0) return;
    size_t skip = 0;
    LONGLONG pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (skipUntil_ > 0 && pts != AV_NOPTS_VALUE) {
      // After a seek the decoder starts at a point before the time asked
      // for: what lies before it is cut, to the sample.
      LONGLONG t = av_->av_rescale_q(pts, ctx_->streams[index_]->time_base, {1, int(kUnits)});
      if (t < skipUntil_) {
        LONGLONG cut = (skipUntil_ - t) * format_.nSamplesPerSec / kUnits;
        skip = size_t(std::min<LONGLONG>(cut, got)) * format_.nBlockAlign;
        if (LONGLONG(skip) < LONGLONG(got) * format_.nBlockAlign) skipUntil_ = 0;
      } else {
        skipUntil_ = 0;
      }
    }
    pcm_.insert(pcm_.end(), out.begin() + skip, out.begin() + size_t(got) * format_.nBlockAlign);
  }

  std::mutex mutex_;
  const Api* av_ = nullptr;
  AVFormatContext* ctx_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  sonvera::ffmpeg::Resampler resampler_;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int index_ = -1;
  WAVEFORMATEX format_{};
  LONGLONG duration_ = 0;
  std::vector<BYTE> pcm_;
  size_t read_ = 0;
  bool end_ = false, drained_ = false;
  LONGLONG skipUntil_ = 0;
  LONGLONG seekTime_ = 0;       // where reading started
  LONGLONG bytesSinceSeek_ = 0;  // and how much it has given since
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
  HRESULT STDMETHODCALLTYPE SetBuffer(DWORD size, BYTE* data, DWORD flags) override {
    if (flags != 0) return E_INVALIDARG;
    if (size == 0) return E_INVALIDARG;
    if (!data) {
      // A buffer of the object's own.
      try {
        own_.assign(size, 0);
      } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
      }
      data = own_.data();
    }
    data_ = data;
    size_ = size;
    actual_ = 0;
    return S_OK;
  }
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
    std::memcpy(&format_, format, sizeof(PCMWAVEFORMAT));
    format_.cbSize = 0;
    return S_OK;
  }

 private:
  BYTE* data_ = nullptr;
  DWORD size_ = 0, actual_ = 0;
  std::vector<BYTE> own_;
  WAVEFORMATEX format_{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
};

class AudioStream;

class AudioSample final : public Counted<IAudioStreamSample> {
 public:
  AudioSample(IMediaStream* stream, std::shared_ptr<SoundDecoder> decoder, IAudioData* data)
      : stream_(stream), decoder_(std::move(decoder)), data_(data) {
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
  HRESULT STDMETHODCALLTYPE GetSampleTimes(STREAM_TIME* start, STREAM_TIME* end, STREAM_TIME* current) override {
    if (start) *start = start_;
    if (end) *end = end_;
    if (current) *current = decoder_ ? decoder_->Time() : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSampleTimes(const STREAM_TIME*, const STREAM_TIME*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Update(DWORD flags, HANDLE event, PAPCFUNC apc, DWORD_PTR) override;
  HRESULT STDMETHODCALLTYPE CompletionStatus(DWORD, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetAudioData(IAudioData** data) override {
    if (!data) return E_POINTER;
    *data = data_;
    data_->AddRef();
    return S_OK;
  }

 private:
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
    return std::memcmp(format, &f, sizeof(PCMWAVEFORMAT)) == 0 ? S_OK : E_INVALIDARG;
  }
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
  void Detach() { owner_ = nullptr; }
  bool Running() const { return running_; }
  void SetRunning(bool running) { running_ = running; }

 private:
  IMultiMediaStream* owner_;  // not counted: the owner holds this stream
  std::shared_ptr<SoundDecoder> decoder_;
  std::atomic<bool> running_{false};
};

HRESULT STDMETHODCALLTYPE AudioSample::Update(DWORD flags, HANDLE event, PAPCFUNC apc, DWORD_PTR) {
  if (event || apc || flags != 0) return E_NOTIMPL;  // synchronous updates only
  if (!static_cast<AudioStream*>(stream_)->Running()) return E_UNEXPECTED;  // the stream is not running
  DWORD length = 0;
  BYTE* buffer = nullptr;
  HRESULT hr = data_->GetInfo(&length, &buffer, nullptr);
  if (FAILED(hr)) return hr;
  start_ = decoder_->Time();
  DWORD got = decoder_->Read(buffer, length);
  end_ = decoder_->Time();
  data_->SetActual(got);
  return got > 0 ? S_OK : MS_S_ENDOFSTREAM;
}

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
  HRESULT STDMETHODCALLTYPE SetState(STREAM_STATE state) override {
    if (state != STREAMSTATE_STOP && state != STREAMSTATE_RUN) return E_INVALIDARG;
    if (state == STREAMSTATE_RUN && !decoder_) return E_UNEXPECTED;  // nothing opened
    state_ = state;
    if (audio_) audio_->SetRunning(state == STREAMSTATE_RUN);
    return S_OK;
  }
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
    return decoder_->Duration() > 0 ? S_OK : S_FALSE;
  }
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
    audio_ = new (std::nothrow) AudioStream(this);
    if (!audio_) return E_OUTOFMEMORY;
    if (stream) {
      *stream = audio_;
      audio_->AddRef();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR file, DWORD flags) override {
    if (!file) return E_POINTER;
    if (!audio_) return E_UNEXPECTED;
    if (decoder_) return E_UNEXPECTED;  // one file per stream
    std::string host;
    if (!sonvera::win32::MapToHostPath(file, sonvera::win32::MapPurpose::Existing, host))
      return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND);
    auto decoder = std::make_shared<SoundDecoder>();
    HRESULT hr = decoder->Open(host);
    if (FAILED(hr)) return hr;
    decoder_ = decoder;
    audio_->SetDecoder(decoder);
    if (flags & AMMSF_RUN) SetState(STREAMSTATE_RUN);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenMoniker(IBindCtx*, IMoniker*, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Render(DWORD) override { return E_NOTIMPL; }

 private:
  ~MultiMediaStream() override {
    if (audio_) {
      audio_->Detach();
      audio_->Release();
    }
  }
  bool initialised_ = false;
  STREAM_STATE state_ = STREAMSTATE_STOP;
  AudioStream* audio_ = nullptr;
  std::shared_ptr<SoundDecoder> decoder_;
};

class Factory final : public IClassFactory {
 public:
  explicit Factory(bool audioData) : audioData_(audioData) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* object = audioData_ ? static_cast<IUnknown*>(new (std::nothrow) AudioData)
                                  : static_cast<IUnknown*>(new (std::nothrow) MultiMediaStream);
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, out);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  bool audioData_;
};

HRESULT GetStreamClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
  static Factory streams(false), data(true);
  if (!out) return E_POINTER;
  *out = nullptr;
  if (clsid == CLSID_AMMultiMediaStream) return streams.QueryInterface(riid, out);
  if (clsid == CLSID_AMAudioData) return data.QueryInterface(riid, out);
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace

namespace sonvera::dshow {

void RegisterMultiMediaStreams() {
  static const wchar_t* const progIds[] = {nullptr};
  sonvera::com::RegisterBuiltinClass(CLSID_AMMultiMediaStream, &GetStreamClassObject, progIds);
  sonvera::com::RegisterBuiltinClass(CLSID_AMAudioData, &GetStreamClassObject, progIds);
}

}  // namespace sonvera::dshow
