// The graph's file source: a filter on the base classes whose pins decode
// the file's first video stream into RGB24 samples and its first sound
// stream into PCM samples, each pin on a streaming thread of its own.

#include "platform/dshow/FileSource.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "platform/ffmpeg/Media.h"
#include "platform/dshow/Seeking.h"
#include "platform/dshow/SoundDecoder.h"
#include "platform/dshow/StreamBase.h"
#include "platform/win32/Windows.h"
#include "platform/win32/files/PathMapping.h"

namespace sonvera::dshow {

namespace {

using sonvera::ffmpeg::Api;
constexpr LONGLONG kUnits = 10000000;  // 100-ns units per second

class FileSource;

class VideoPin : public CBaseOutputPin {
 public:
  VideoPin(FileSource* filter, CCritSec* lock, HRESULT* hr);
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Active() override;
  HRESULT Inactive() override;
  IMemAllocator* Allocator() { return m_pAllocator; }

 private:
  FileSource* source_;
};

class SoundPin : public CBaseOutputPin {
 public:
  SoundPin(FileSource* filter, CCritSec* lock, HRESULT* hr);
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Active() override;
  HRESULT Inactive() override;
  IMemAllocator* Allocator() { return m_pAllocator; }

 private:
  FileSource* source_;
};

enum Kind { kVideo = 0, kSound = 1 };

class FileSource : public CBaseFilter, public IFileSourceFilter, public IMediaSeeking {
 public:
  FileSource() : CBaseFilter(L"File Source", nullptr, &lock_, CLSID_SonveraFileSource) {}
  ~FileSource() override {
    StopStreaming(kVideo);
    StopStreaming(kSound);
    delete pin_;
    delete sound_;
    if (probedCodec_) av_->avcodec_free_context(&probedCodec_);
    if (probedInput_) av_->avformat_close_input(&probedInput_);
  }
  DECLARE_IUNKNOWN
  HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IFileSourceFilter) {
      *out = static_cast<IFileSourceFilter*>(this);
      AddRef();
      return S_OK;
    }
    if (riid == IID_IMediaSeeking) {
      *out = static_cast<IMediaSeeking*>(this);
      AddRef();
      return S_OK;
    }
    return CBaseFilter::NonDelegatingQueryInterface(riid, out);
  }
  // "Video" before "Audio", each only when the file has that stream.
  int GetPinCount() override { return (pin_ ? 1 : 0) + (sound_ ? 1 : 0); }
  CBasePin* GetPin(int index) override {
    if (index == 0) return pin_ ? static_cast<CBasePin*>(pin_) : sound_;
    return index == 1 && pin_ ? sound_ : nullptr;
  }

  // What the file holds: a pin for its first video stream and one for its
  // first sound stream that decode; an error without either.
  HRESULT Probe(const std::string& host, const std::wstring& path) {
    av_ = sonvera::ffmpeg::Av();
    if (!av_) return VFW_E_UNKNOWN_FILE_TYPE;
    sonvera::ffmpeg::QuietLog(*av_);
    AVFormatContext* ctx = sonvera::ffmpeg::OpenInput(*av_, host);
    if (!ctx) return VFW_E_UNKNOWN_FILE_TYPE;
    HRESULT hr = VFW_E_UNSUPPORTED_STREAM;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
      const AVStream* st = ctx->streams[i];
      if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) continue;
      // Sizes the packed picture can hold, as the AVI library caps them.
      if (st->codecpar->width <= 0 || st->codecpar->height <= 0 || st->codecpar->width > 16384 ||
          st->codecpar->height > 16384)
        continue;
      AVCodecContext* c = sonvera::ffmpeg::OpenDecoder(*av_, st);
      if (!c) continue;
      stream_ = int(i);
      width_ = st->codecpar->width;
      height_ = st->codecpar->height;
      rate_ = st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? st->avg_frame_rate : st->r_frame_rate;
      if (rate_.num <= 0 || rate_.den <= 0) rate_ = {25, 1};
      if (st->duration > 0)
        duration_ = av_->av_rescale_q(st->duration, st->time_base, {1, int(kUnits)});
      else if (ctx->duration > 0)
        duration_ = ctx->duration * (kUnits / AV_TIME_BASE);
      // The file and the decoder serve the first run of the pictures.
      probedInput_ = ctx;
      probedCodec_ = c;
      hr = S_OK;
      break;
    }
    if (ctx != probedInput_) av_->avformat_close_input(&ctx);
    HRESULT made = S_OK;
    if (hr == S_OK) pin_ = new VideoPin(this, &lock_, &made);
    auto sound = std::make_unique<SoundDecoder>();
    if (sound->Open(host) == S_OK) {
      sound_format_ = sound->Format();
      duration_ = std::max(duration_, sound->Duration());  // the longer of the two
      sound_ = new SoundPin(this, &lock_, &made);
      probedSound_ = std::move(sound);  // it serves the first run of the sound
      hr = S_OK;
    }
    host_ = host;
    path_ = path;
    stop_ = duration_;
    return hr;
  }
  const WAVEFORMATEX& SoundFormat() const { return sound_format_; }
  // Bytes of one sound sample: a tenth of a second.
  long SoundBytes() const {
    return long(std::max<DWORD>(1, sound_format_.nSamplesPerSec / 10) * sound_format_.nBlockAlign);
  }

  int Width() const { return width_; }
  int Height() const { return height_; }
  LONGLONG FrameUnits() const { return LONGLONG(kUnits) * rate_.den / rate_.num; }
  // The picture a time falls in, and a picture's start, by the exact rate
  // (29.97 frames per second has no whole frame length); a time a unit
  // short of a picture's start (rounded there) still counts as that picture.
  LONGLONG FrameAt(LONGLONG units) const {
    return units < 0 ? 0 : (units + 1) * rate_.num / (LONGLONG(kUnits) * rate_.den);
  }
  LONGLONG FrameStart(LONGLONG frame) const { return frame * LONGLONG(kUnits) * rate_.den / rate_.num; }
  long FrameBytes() const { return long(((width_ * 3 + 3) & ~3) * height_); }

  // A pin's streaming thread, through the segment both pins play: the
  // pictures' thread moves the current position as it delivers, so a pin
  // that starts after it must not start from there.
  void StartStreaming(Kind kind) {
    std::lock_guard<std::mutex> lock(streamMutex_);
    if (thread_[kind].joinable()) return;
    quit_[kind] = false;
    LONGLONG start, stop;
    {
      std::lock_guard<std::mutex> positions(mutex_);
      start = segmentStart_, stop = segmentStop_;
    }
    if (kind == kVideo)
      thread_[kind] = std::thread([this, start, stop] { Stream(start, stop); });
    else
      thread_[kind] = std::thread([this, start, stop] { StreamSound(start, stop); });
  }
  // Called once the allocator is decommitted, so a wait for a buffer ends.
  void StopStreaming(Kind kind) {
    std::lock_guard<std::mutex> lock(streamMutex_);
    quit_[kind] = true;
    if (thread_[kind].joinable()) thread_[kind].join();
  }

  // Leaving Stopped, the pins start their threads on the segment from the
  // current position.
  HRESULT STDMETHODCALLTYPE Pause() override {
    CAutoLock lock(&lock_);
    if (m_State == State_Stopped) TakeSegment();
    return CBaseFilter::Pause();
  }

  // ---- IFileSourceFilter
  // A source made empty (through its class) is given its file once.
  HRESULT STDMETHODCALLTYPE Load(LPCOLESTR file, const AM_MEDIA_TYPE*) override {
    if (!file) return E_POINTER;
    CAutoLock lock(&lock_);
    if (!path_.empty() || pin_ || sound_) return E_UNEXPECTED;
    std::string host;
    if (!sonvera::win32::MapToHostPath(file, sonvera::win32::MapPurpose::Existing, host))
      return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_FILE_NOT_FOUND);
    const HRESULT hr = Probe(host, file);
    if (FAILED(hr)) {
      delete pin_;
      delete sound_;
      pin_ = nullptr;
      sound_ = nullptr;
      path_.clear();
      duration_ = stop_ = 0;
    }
    return hr;
  }
  HRESULT STDMETHODCALLTYPE GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) override {
    if (!file) return E_POINTER;
    if (path_.empty()) {
      *file = nullptr;
      return E_FAIL;  // nothing loaded yet
    }
    *file = static_cast<LPOLESTR>(CoTaskMemAlloc((path_.size() + 1) * sizeof(WCHAR)));
    if (!*file) return E_OUTOFMEMORY;
    std::memcpy(*file, path_.c_str(), (path_.size() + 1) * sizeof(WCHAR));
    if (type) {
      std::memset(type, 0, sizeof *type);
      type->majortype = pin_ ? MEDIATYPE_Video : MEDIATYPE_Audio;
      type->subtype = pin_ ? MEDIASUBTYPE_RGB24 : MEDIASUBTYPE_PCM;
    }
    return S_OK;
  }

  // ---- IMediaSeeking
  HRESULT STDMETHODCALLTYPE GetCapabilities(DWORD* caps) override { return GetSeekingCapabilities(caps); }
  HRESULT STDMETHODCALLTYPE CheckCapabilities(DWORD* caps) override { return CheckSeekingCapabilities(caps); }
  HRESULT STDMETHODCALLTYPE IsFormatSupported(const GUID* format) override {
    if (!format) return E_POINTER;
    return Supported(*format) ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE QueryPreferredFormat(GUID* format) override {
    if (!format) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTimeFormat(GUID* format) override {
    if (!format) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *format = format_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE IsUsingTimeFormat(const GUID* format) override {
    if (!format) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    return *format == format_ ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE SetTimeFormat(const GUID* format) override {
    if (!format) return E_POINTER;
    if (!Supported(*format)) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(mutex_);
    format_ = *format;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDuration(LONGLONG* duration) override {
    if (!duration) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *duration = ToFormat(duration_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStopPosition(LONGLONG* stop) override {
    if (!stop) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *stop = ToFormat(stop_);
    return S_OK;
  }
  // The start of the sample delivered last (or the position sought to).
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LONGLONG* current) override {
    if (!current) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    *current = ToFormat(position_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                              const GUID* sourceFormat) override {
    if (!target) return E_POINTER;
    std::lock_guard<std::mutex> lock(mutex_);
    const GUID from = sourceFormat ? *sourceFormat : format_, to = targetFormat ? *targetFormat : format_;
    if (!Supported(from) || !Supported(to)) return E_INVALIDARG;
    const LONGLONG units = from == TIME_FORMAT_FRAME ? FrameStart(source) : source;
    *target = to == TIME_FORMAT_FRAME ? FrameAt(units) : units;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop,
                                         DWORD stopFlags) override {
    LONGLONG newCurrent, newStop;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      newCurrent = position_, newStop = stop_;
      if (!MovePositions(current, currentFlags, stop, stopFlags, newCurrent, newStop,
                         [this](LONGLONG value) { return FromFormat(value); }))
        return E_POINTER;
      newCurrent = std::clamp<LONGLONG>(newCurrent, 0, duration_);
      newStop = std::clamp<LONGLONG>(newStop, 0, duration_);
    }
    const bool moved = (currentFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning;
    const bool stopMoved = (stopFlags & AM_SEEKING_PositioningBitsMask) != AM_SEEKING_NoPositioning;
    CAutoLock filterLock(&lock_);
    const bool streaming[2] = {Streaming(pin_), Streaming(sound_)};
    const bool restart = moved || stopMoved;
    // What is on its way is thrown away; the threads start again from the
    // new position with a new segment.
    if (restart) {
      if (streaming[kVideo]) Flush(pin_, kVideo);
      if (streaming[kSound]) Flush(sound_, kSound);
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (moved) position_ = newCurrent;
      stop_ = newStop;
      segmentStart_ = position_, segmentStop_ = stop_;
      if ((currentFlags & AM_SEEKING_ReturnTime) && current) *current = ToFormat(position_);
      if ((stopFlags & AM_SEEKING_ReturnTime) && stop) *stop = ToFormat(stop_);
    }
    if (restart) {
      if (streaming[kVideo]) StartStreaming(kVideo);
      if (streaming[kSound]) StartStreaming(kSound);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPositions(LONGLONG* current, LONGLONG* stop) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (current) *current = ToFormat(position_);
    if (stop) *stop = ToFormat(stop_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetAvailable(LONGLONG* earliest, LONGLONG* latest) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (earliest) *earliest = 0;
    if (latest) *latest = ToFormat(duration_);
    return S_OK;
  }
  // Samples come as fast as the sink takes them: only the normal rate.
  HRESULT STDMETHODCALLTYPE SetRate(double rate) override { return rate == 1.0 ? S_OK : E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetRate(double* rate) override {
    if (!rate) return E_POINTER;
    *rate = 1.0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPreroll(LONGLONG* preroll) override {
    if (!preroll) return E_POINTER;
    *preroll = 0;
    return S_OK;
  }

 private:
  bool Supported(const GUID& f) const { return f == TIME_FORMAT_MEDIA_TIME || (f == TIME_FORMAT_FRAME && pin_); }
  template <class Pin>
  bool Streaming(Pin* pin) const {
    return pin && m_State != State_Stopped && pin->IsConnected() && pin->Allocator();
  }
  // Ends a pin's stream for a seek: the sink lets go of what it holds, the
  // thread ends, and the allocator is ready for the new segment.
  template <class Pin>
  void Flush(Pin* pin, Kind kind) {
    pin->DeliverBeginFlush();
    pin->Allocator()->Decommit();
    StopStreaming(kind);
    pin->DeliverEndFlush();
    pin->Allocator()->Commit();
  }
  void TakeSegment() {
    std::lock_guard<std::mutex> lock(mutex_);
    segmentStart_ = position_, segmentStop_ = stop_;
  }
  // The position follows the pictures when there are any, else the sound.
  void Passed(Kind kind, LONGLONG t) {
    if (kind == kSound && pin_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    position_ = t;
  }
  LONGLONG ToFormat(LONGLONG units) const { return format_ == TIME_FORMAT_FRAME ? FrameAt(units) : units; }
  LONGLONG FromFormat(LONGLONG value) const { return format_ == TIME_FORMAT_FRAME ? FrameStart(value) : value; }

  void Stream(LONGLONG start, LONGLONG stop);
  void StreamSound(LONGLONG start, LONGLONG stop);

  CCritSec lock_;
  VideoPin* pin_ = nullptr;
  SoundPin* sound_ = nullptr;
  WAVEFORMATEX sound_format_{};
  const Api* av_ = nullptr;
  std::string host_;
  std::wstring path_;
  int stream_ = -1, width_ = 0, height_ = 0;
  AVRational rate_{25, 1};
  std::mutex mutex_;  // the positions and the time format
  GUID format_ = TIME_FORMAT_MEDIA_TIME;
  LONGLONG duration_ = 0, position_ = 0, stop_ = 0;
  LONGLONG segmentStart_ = 0, segmentStop_ = 0;  // what the streaming threads play
  std::mutex streamMutex_;
  // What the probe opened, until the first run of its pin takes it (under
  // mutex_).
  AVFormatContext* probedInput_ = nullptr;
  AVCodecContext* probedCodec_ = nullptr;
  std::unique_ptr<SoundDecoder> probedSound_;
  std::thread thread_[2];
  std::atomic<bool> quit_[2] = {false, false};
};

void FileSource::Stream(LONGLONG start, LONGLONG stop) {
  const Api& av = *av_;
  AVFormatContext* ctx = nullptr;
  AVCodecContext* codec = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    std::swap(ctx, probedInput_);
    std::swap(codec, probedCodec_);
  }
  if (!ctx) {
    ctx = sonvera::ffmpeg::OpenInput(av, host_);
    codec = ctx ? sonvera::ffmpeg::OpenDecoder(av, ctx->streams[stream_]) : nullptr;
  }
  if (!codec) {
    if (ctx) av.avformat_close_input(&ctx);
    NotifyEvent(EC_ERRORABORT, VFW_E_UNKNOWN_FILE_TYPE, 0);
    return;
  }
  const AVStream* st = ctx->streams[stream_];
  const LONGLONG first = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  if (start > 0) {
    const LONGLONG ts = first + av.av_rescale_q(start, {1, int(kUnits)}, st->time_base);
    av.av_seek_frame(ctx, stream_, ts, AVSEEK_FLAG_BACKWARD);
  }
  pin_->DeliverNewSegment(start, stop, 1.0);
  AVPacket* packet = av.av_packet_alloc();
  AVFrame* frame = av.av_frame_alloc();
  sonvera::ffmpeg::Scaler scaler;
  const LONGLONG frameUnits = FrameUnits();
  const int stride = (width_ * 3 + 3) & ~3;
  bool first_sample = true, ended = false, drained = false;
  // One decoded picture: skipped before the start (after a seek to a key
  // point), the end at the stop; else into a sample of its own.
  auto take = [&](const AVFrame* f) -> bool {
    const LONGLONG pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    const LONGLONG t = pts != AV_NOPTS_VALUE ? av.av_rescale_q(pts - first, st->time_base, {1, int(kUnits)}) : start;
    if (t + frameUnits / 2 < start) return true;
    if (t >= stop) return false;
    IMediaSample* sample = nullptr;
    if (FAILED(pin_->GetDeliveryBuffer(&sample, nullptr, nullptr, 0))) return false;  // stopped or seeking
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    const bool ok = sample->GetSize() >= stride * height_ &&
                    scaler.Prepare(av, f, width_, height_, AV_PIX_FMT_BGR24, SWS_BICUBIC) &&
                    scaler.Scale(f, p, -stride);
    if (!ok) std::memset(p, 0, size_t(std::min<long>(sample->GetSize(), long(stride) * height_)));
    sample->SetActualDataLength(std::min<long>(sample->GetSize(), long(stride) * height_));
    // Times from the segment's start; media times are the frame numbers.
    REFERENCE_TIME s = t - start, e = s + frameUnits;
    sample->SetTime(&s, &e);
    LONGLONG n = FrameAt(t + frameUnits / 2), n1 = n + 1;
    sample->SetMediaTime(&n, &n1);
    sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(first_sample ? TRUE : FALSE);
    first_sample = false;
    Passed(kVideo, t);
    const HRESULT hr = pin_->Deliver(sample);
    sample->Release();
    return hr == S_OK && !quit_[kVideo];
  };
  bool going = true;
  while (going && !quit_[kVideo] && !drained) {
    const int r = av.av_read_frame(ctx, packet);
    if (r < 0) {
      av.avcodec_send_packet(codec, nullptr);
      drained = true;
    } else if (packet->stream_index == stream_) {
      av.avcodec_send_packet(codec, packet);
    }
    av.av_packet_unref(packet);
    while (going && av.avcodec_receive_frame(codec, frame) >= 0) {
      going = take(frame);
      if (!going && !quit_[kVideo]) ended = true;  // the stop position
      av.av_frame_unref(frame);
    }
  }
  if (drained && going) ended = true;
  if (ended && !quit_[kVideo]) pin_->DeliverEndOfStream();
  av.av_frame_free(&frame);
  av.av_packet_free(&packet);
  av.avcodec_free_context(&codec);
  av.avformat_close_input(&ctx);
}

// The sound from `start` to `stop`: samples of a tenth of a second, exact
// to the sample after a seek, the last one cut at the stop position.
void FileSource::StreamSound(LONGLONG start, LONGLONG stop) {
  std::unique_ptr<SoundDecoder> opened;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    opened = std::move(probedSound_);
  }
  if (!opened) {
    opened = std::make_unique<SoundDecoder>();
    if (opened->Open(host_) != S_OK) opened.reset();
  }
  if (!opened || (start > 0 && opened->Seek(start) != S_OK)) {
    NotifyEvent(EC_ERRORABORT, VFW_E_UNKNOWN_FILE_TYPE, 0);
    return;
  }
  SoundDecoder& decoder = *opened;
  const WAVEFORMATEX& f = sound_format_;
  const LONGLONG firstFrame = start * LONGLONG(f.nSamplesPerSec) / kUnits;
  // The frames up to the stop position, counted from the segment's start;
  // at the file's end whatever the decoder gives (the container's length
  // is rounded).
  LONGLONG lastFrame = std::max<LONGLONG>(0, stop * LONGLONG(f.nSamplesPerSec) / kUnits - firstFrame);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop >= duration_) lastFrame = std::numeric_limits<LONGLONG>::max();
  }
  sound_->DeliverNewSegment(start, stop, 1.0);
  LONGLONG sent = 0;  // frames
  bool first = true, ended = false;
  while (!quit_[kSound]) {
    if (sent >= lastFrame) {
      ended = true;
      break;
    }
    IMediaSample* sample = nullptr;
    if (FAILED(sound_->GetDeliveryBuffer(&sample, nullptr, nullptr, 0))) break;  // stopped or seeking
    BYTE* p = nullptr;
    sample->GetPointer(&p);
    const LONGLONG room = std::min<LONGLONG>(sample->GetSize() / f.nBlockAlign, lastFrame - sent);
    const DWORD got = decoder.Read(p, DWORD(room * f.nBlockAlign));
    if (got == 0) {
      sample->Release();
      ended = true;
      break;
    }
    const LONGLONG frames = got / f.nBlockAlign;
    sample->SetActualDataLength(long(got));
    // Times from the segment's start; media times are sample numbers.
    REFERENCE_TIME s = sent * kUnits / f.nSamplesPerSec, e = (sent + frames) * kUnits / f.nSamplesPerSec;
    sample->SetTime(&s, &e);
    LONGLONG m = firstFrame + sent, m1 = m + frames;
    sample->SetMediaTime(&m, &m1);
    sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(first ? TRUE : FALSE);
    first = false;
    Passed(kSound, start + s);
    sent += frames;
    const HRESULT hr = sound_->Deliver(sample);
    sample->Release();
    if (hr != S_OK) break;  // the sink wants no more, or a flush
  }
  if (ended && !quit_[kSound]) sound_->DeliverEndOfStream();
}

VideoPin::VideoPin(FileSource* filter, CCritSec* lock, HRESULT* hr)
    : CBaseOutputPin(L"Video", filter, lock, hr, L"Video"), source_(filter) {}

HRESULT VideoPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  CMediaType t(&MEDIATYPE_Video);
  t.SetSubtype(&MEDIASUBTYPE_RGB24);
  t.SetFormatType(&FORMAT_VideoInfo);
  t.SetSampleSize(ULONG(source_->FrameBytes()));
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(t.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  if (!info) return E_OUTOFMEMORY;
  std::memset(info, 0, sizeof *info);
  info->AvgTimePerFrame = source_->FrameUnits();
  info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info->bmiHeader.biWidth = source_->Width();
  info->bmiHeader.biHeight = source_->Height();  // bottom-up
  info->bmiHeader.biPlanes = 1;
  info->bmiHeader.biBitCount = 24;
  info->bmiHeader.biSizeImage = DWORD(source_->FrameBytes());
  *type = t;
  return S_OK;
}

HRESULT VideoPin::CheckMediaType(const CMediaType* type) {
  if (*type->Type() != MEDIATYPE_Video || *type->Subtype() != MEDIASUBTYPE_RGB24 ||
      *type->FormatType() != FORMAT_VideoInfo || type->FormatLength() < sizeof(VIDEOINFOHEADER))
    return E_INVALIDARG;
  const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(type->Format());
  return info->bmiHeader.biWidth == source_->Width() && info->bmiHeader.biHeight == source_->Height() &&
                 info->bmiHeader.biBitCount == 24
             ? S_OK
             : E_INVALIDARG;
}

HRESULT VideoPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  if (request->cBuffers < 1) request->cBuffers = 1;
  request->cbBuffer = std::max(request->cbBuffer, source_->FrameBytes());
  if (request->cbAlign < 1) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < source_->FrameBytes() ? E_FAIL : S_OK;
}

HRESULT VideoPin::Active() {
  const HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  source_->StartStreaming(kVideo);
  return hr;
}

HRESULT VideoPin::Inactive() {
  const HRESULT hr = CBaseOutputPin::Inactive();  // decommits: a wait for a buffer ends
  source_->StopStreaming(kVideo);
  return hr;
}

SoundPin::SoundPin(FileSource* filter, CCritSec* lock, HRESULT* hr)
    : CBaseOutputPin(L"Audio", filter, lock, hr, L"Audio"), source_(filter) {}

// One type: 16-bit PCM at the file's rate, fixed-size samples of a block.
HRESULT SoundPin::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  AM_MEDIA_TYPE t{};
  const HRESULT hr = CreateAudioMediaType(&source_->SoundFormat(), &t, TRUE);
  if (FAILED(hr)) return hr;
  *type = t;
  FreeMediaType(t);
  return S_OK;
}

HRESULT SoundPin::CheckMediaType(const CMediaType* type) {
  if (*type->Type() != MEDIATYPE_Audio || *type->Subtype() != MEDIASUBTYPE_PCM ||
      *type->FormatType() != FORMAT_WaveFormatEx || type->FormatLength() < sizeof(PCMWAVEFORMAT))
    return E_INVALIDARG;
  const auto* f = reinterpret_cast<const WAVEFORMATEX*>(type->Format());
  const WAVEFORMATEX& mine = source_->SoundFormat();
  return f->wFormatTag == WAVE_FORMAT_PCM && f->nChannels == mine.nChannels &&
                 f->nSamplesPerSec == mine.nSamplesPerSec && f->wBitsPerSample == mine.wBitsPerSample &&
                 f->nBlockAlign == mine.nBlockAlign
             ? S_OK
             : E_INVALIDARG;
}

HRESULT SoundPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  const long block = source_->SoundFormat().nBlockAlign;
  if (request->cBuffers < 4) request->cBuffers = 4;
  request->cbBuffer = std::max(request->cbBuffer, source_->SoundBytes());
  request->cbBuffer -= request->cbBuffer % block;  // whole blocks only
  if (request->cbAlign < 1) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer < block ? E_FAIL : S_OK;
}

HRESULT SoundPin::Active() {
  const HRESULT hr = CBaseOutputPin::Active();
  if (FAILED(hr)) return hr;
  source_->StartStreaming(kSound);
  return hr;
}

HRESULT SoundPin::Inactive() {
  const HRESULT hr = CBaseOutputPin::Inactive();
  source_->StopStreaming(kSound);
  return hr;
}

}  // namespace

HRESULT CreateEmptyFileSource(IBaseFilter** out) {
  if (!out) return E_POINTER;
  auto* source = new (std::nothrow) FileSource();
  *out = source;
  if (!source) return E_OUTOFMEMORY;
  source->NonDelegatingAddRef();
  return S_OK;
}

HRESULT CreateFileSource(const std::string& hostPath, const std::wstring& path, IBaseFilter** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* source = new (std::nothrow) FileSource();
  if (!source) return E_OUTOFMEMORY;
  source->NonDelegatingAddRef();
  const HRESULT hr = source->Probe(hostPath, path);
  if (FAILED(hr)) {
    source->NonDelegatingRelease();
    return hr;
  }
  *out = static_cast<IBaseFilter*>(source);
  return S_OK;
}

}  // namespace sonvera::dshow
