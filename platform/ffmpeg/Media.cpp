/*
 * Opens inputs and decoders through the FFmpeg function table passed in, undoing partial work when
 * a step fails, and keeps two converters that are rebuilt only when their settings change. Each
 * Prepare compares the request with the recorded settings, returns at once on a match, and
 * otherwise resets, builds and records the new settings after success. Convert, Room and Scale
 * work from that state, so Prepare has to come first. The converters keep a pointer to the table,
 * which must outlive them because even Reset frees through it.
 */
#include "platform/ffmpeg/Media.h"

#include <mutex>

namespace sonvera::ffmpeg {

void QuietLog(const Api& av) {
  static std::once_flag quiet;
  std::call_once(quiet, [&av] { av.av_log_set_level(AV_LOG_QUIET); });
}

AVFormatContext* OpenInput(const Api& av, const std::string& hostPath) {
  AVFormatContext* ctx = nullptr;
  if (av.avformat_open_input(&ctx, hostPath.c_str(), nullptr, nullptr) < 0) return nullptr;  // freed by FFmpeg
  // From here the context is open, so a failure has to close it. On success the caller owns it and
  // ends it with avformat_close_input.
  if (av.avformat_find_stream_info(ctx, nullptr) < 0) {
    av.avformat_close_input(&ctx);
    return nullptr;
  }
  return ctx;
}

AVCodecContext* OpenDecoder(const Api& av, const AVStream* stream, int threads) {
  if (stream == nullptr) return nullptr;
  const AVCodec* decoder = av.avcodec_find_decoder(stream->codecpar->codec_id);
  if (decoder == nullptr) return nullptr;
  AVCodecContext* c = av.avcodec_alloc_context3(decoder);
  if (c == nullptr) return nullptr;
  if (av.avcodec_parameters_to_context(c, stream->codecpar) < 0) {
    av.avcodec_free_context(&c);
    return nullptr;
  }
  // Has to be set before avcodec_open2, which sets up the threads. Zero or less leaves the value
  // the context was allocated with.
  if (threads > 0) c->thread_count = threads;
  if (av.avcodec_open2(c, decoder, nullptr) < 0) {
    av.avcodec_free_context(&c);
    return nullptr;
  }
  return c;
}

bool Resampler::Prepare(const Api& av, const AVFrame* f, int channels, int rate) {
  // The output format and mix are compared too, because the other overload may have left a
  // converter with float output or an even mix.
  if (swr_ && f->format == inFormat_ && f->sample_rate == inRate_ && f->ch_layout.nb_channels == inChannels_ &&
      channels == outChannels_ && rate == outRate_ && outFormat_ == AV_SAMPLE_FMT_S16 && mix_ == Mix::kFfmpeg)
    return true;
  // Resetting before the checks means a refused frame leaves no converter, so a later Convert
  // fails instead of running with old settings.
  Reset();
  if (f->sample_rate <= 0 || f->ch_layout.nb_channels <= 0) return false;
  return Make(av, f->ch_layout, AVSampleFormat(f->format), f->sample_rate, AV_SAMPLE_FMT_S16, channels, rate,
              Mix::kFfmpeg);
}

bool Resampler::Prepare(const Api& av, AVSampleFormat inFormat, int inRate, int inChannels, AVSampleFormat outFormat,
                        int channels, int rate, Mix mix) {
  if (swr_ && inFormat == inFormat_ && inRate == inRate_ && inChannels == inChannels_ && channels == outChannels_ &&
      rate == outRate_ && outFormat == outFormat_ && mix == mix_)
    return true;
  Reset();
  if (inRate <= 0 || inChannels <= 0) return false;
  AVChannelLayout in{};
  av.av_channel_layout_default(&in, inChannels);
  const bool ok = Make(av, in, inFormat, inRate, outFormat, channels, rate, mix);
  av.av_channel_layout_uninit(&in);
  return ok;
}

bool Resampler::Make(const Api& av, const AVChannelLayout& inLayout, AVSampleFormat inFormat, int inRate,
                     AVSampleFormat outFormat, int channels, int rate, Mix mix) {
  if (channels <= 0 || rate <= 0) return false;
  // Set before swr_ can become non-null, since Reset frees through av_ when a step below fails.
  av_ = &av;
  AVChannelLayout out{};
  av.av_channel_layout_default(&out, channels);
  bool ok = av.swr_alloc_set_opts2(&swr_, &out, outFormat, rate, const_cast<AVChannelLayout*>(&inLayout), inFormat,
                                   inRate, 0, nullptr) >= 0 &&
            swr_ != nullptr;
  av.av_channel_layout_uninit(&out);
  const int inChannels = inLayout.nb_channels;
  // A custom matrix only counts if set before swr_init. Even mixing covers 2 to 1 and 1 to 2;
  // other pairs, such as 6 to 2, keep FFmpeg's matrix.
  if (ok && mix == Mix::kEven && inChannels != channels) {
    // Rows are the outputs, each weighing every input.
    const double toMono[2] = {0.5, 0.5}, toStereo[2] = {1.0, 1.0};
    // The last argument is the distance between rows, here the number of inputs: left 10000 and
    // right 2000 give 0.5 * 10000 + 0.5 * 2000 = 6000.
    if (inChannels == 2 && channels == 1)
      ok = av.swr_set_matrix(swr_, toMono, 2) >= 0;
    else if (inChannels == 1 && channels == 2)
      ok = av.swr_set_matrix(swr_, toStereo, 1) >= 0;
  }
  if (!ok || av.swr_init(swr_) < 0) {
    Reset();
    return false;
  }
  inFormat_ = inFormat, inRate_ = inRate, inChannels_ = inChannels;
  outChannels_ = channels, outRate_ = rate, outFormat_ = outFormat, mix_ = mix;
  return true;
}

int Resampler::Convert(uint8_t* const* out, int room, const uint8_t* const* in, int frames) const {
  if (!swr_) return AVERROR(EINVAL);
  // `room` and `frames` count samples per channel. With a null `in` the count is forced to 0,
  // whatever was passed.
  return av_->swr_convert(swr_, const_cast<uint8_t**>(out), room, const_cast<const uint8_t**>(in), in ? frames : 0);
}

int Resampler::Room(int frames) const { return swr_ ? av_->swr_get_out_samples(swr_, frames) : -1; }

void Resampler::Reset() {
  if (swr_) av_->swr_free(&swr_);
  swr_ = nullptr;
  inFormat_ = outFormat_ = -1, inRate_ = inChannels_ = outChannels_ = outRate_ = 0;
  mix_ = Mix::kFfmpeg;
}

bool Scaler::Prepare(const Api& av, const AVFrame* f, int width, int height, AVPixelFormat format, int method) {
  if (sws_ && f->width == srcW_ && f->height == srcH_ && f->format == srcFormat_ && width == dstW_ &&
      height == dstH_ && format == dstFormat_ && method == method_)
    return true;
  Reset();
  if (f->width <= 0 || f->height <= 0 || width <= 0 || height <= 0) return false;
  av_ = &av;
  sws_ = av.sws_getContext(f->width, f->height, AVPixelFormat(f->format), width, height, format, method, nullptr,
                           nullptr, nullptr);
  if (!sws_) return false;
  srcW_ = f->width, srcH_ = f->height, srcFormat_ = f->format;
  dstW_ = width, dstH_ = height, dstFormat_ = format, method_ = method;
  return true;
}

bool Scaler::Scale(const AVFrame* f, uint8_t* pixels, int stride) const {
  if (!sws_ || f->width != srcW_ || f->height != srcH_ || f->format != srcFormat_) return false;
  uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
  int strides[4] = {stride, 0, 0, 0};
  // FFmpeg writes the first row at planes[0] and adds the stride for each next one. With 48 rows
  // and a stride of -192 it starts at pixels + 192 * 47 = 9024 and ends at `pixels`.
  if (stride < 0) planes[0] = pixels + static_cast<ptrdiff_t>(-stride) * (dstH_ - 1);
  return av_->sws_scale(sws_, f->data, f->linesize, 0, f->height, planes, strides) == dstH_;
}

void Scaler::Reset() {
  if (sws_) av_->sws_freeContext(sws_);
  sws_ = nullptr;
  srcW_ = srcH_ = dstW_ = dstH_ = method_ = 0;
  srcFormat_ = -1;
  dstFormat_ = AV_PIX_FMT_NONE;
}

}  // namespace sonvera::ffmpeg
