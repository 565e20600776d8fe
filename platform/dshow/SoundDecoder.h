#pragma once
// The decoder of one file's sound: the first sound stream that FFmpeg
// decodes, as 16-bit PCM at the file's own rate in one or two channels
// (more are mixed to two), read in whole blocks from any point; a seek is
// exact to the sample. The multimedia stream and the file source's sound
// pin read through it. Every call takes its lock.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dshow/DShow.h"
#include "platform/ffmpeg/FFmpeg.h"
#include "platform/ffmpeg/Media.h"
#include "platform/win32/Windows.h"
#include "platform/winmm/WaveFormat.h"

namespace sonvera::dshow {

constexpr LONGLONG kSoundUnits = 10000000;  // 100-ns units per second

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
      duration_ = ctx_->duration * (kSoundUnits / AV_TIME_BASE);
    else if (ctx_->streams[index_]->duration > 0)
      duration_ = av_->av_rescale_q(ctx_->streams[index_]->duration, ctx_->streams[index_]->time_base, {1, int(kSoundUnits)});
    packet_ = av_->av_packet_alloc();
    frame_ = av_->av_frame_alloc();
    return packet_ && frame_ ? S_OK : E_OUTOFMEMORY;
  }

  const WAVEFORMATEX& Format() const { return format_; }
  LONGLONG Duration() const { return duration_; }

  // The time of the next byte Read gives.
  LONGLONG Time() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seekTime_ + bytesSinceSeek_ * kSoundUnits / format_.nAvgBytesPerSec;
  }

  HRESULT Seek(LONGLONG time) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!codec_) return E_UNEXPECTED;
    time = std::clamp<LONGLONG>(time, 0, duration_ > 0 ? duration_ : time);
    // Decoders of transformed sound (AAC, MP3) need the frames before a
    // point to give its samples right: start a fifth of a second early and
    // cut to the sample.
    const LONGLONG preroll = std::max<LONGLONG>(0, time - kSoundUnits / 5);
    if (av_->av_seek_frame(ctx_, -1, preroll / (kSoundUnits / AV_TIME_BASE), AVSEEK_FLAG_BACKWARD) < 0 &&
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
    int room = resampler_.Room(f->nb_samples);
    if (room <= 0) return;
    std::vector<BYTE> out(size_t(room) * format_.nBlockAlign);
    uint8_t* planes[1] = {out.data()};
    int got = resampler_.Convert(planes, room, f->extended_data, f->nb_samples);
    if (got <= 0) return;
    size_t skip = 0;
    LONGLONG pts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    if (skipUntil_ > 0 && pts != AV_NOPTS_VALUE) {
      // After a seek the decoder starts at a point before the time asked
      // for: what lies before it is cut, to the sample.
      LONGLONG t = av_->av_rescale_q(pts, ctx_->streams[index_]->time_base, {1, int(kSoundUnits)});
      if (t < skipUntil_) {
        LONGLONG cut = (skipUntil_ - t) * format_.nSamplesPerSec / kSoundUnits;
        skip = size_t(std::min<LONGLONG>(cut, got)) * format_.nBlockAlign;
        if (LONGLONG(skip) < LONGLONG(got) * format_.nBlockAlign) skipUntil_ = 0;
      } else {
        skipUntil_ = 0;
      }
    }
    pcm_.insert(pcm_.end(), out.begin() + skip, out.begin() + size_t(got) * format_.nBlockAlign);
  }

  std::mutex mutex_;
  const sonvera::ffmpeg::Api* av_ = nullptr;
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

}  // namespace sonvera::dshow
