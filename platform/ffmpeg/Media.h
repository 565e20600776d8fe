#pragma once
// The steps every reader of a media file takes with FFmpeg, written once:
// opening a file with its streams found, opening a stream's decoder, and the
// two converters that follow a decoder — sound into interleaved 16-bit PCM
// and pictures into a packed RGB layout — each made again when the decoded
// frames change their format on the way.

#include <string>

#include "platform/ffmpeg/FFmpeg.h"

namespace sonvera::ffmpeg {

// FFmpeg's own log lines off for the process (set once): readers answer
// damaged input with their results, and the lines would only fill the
// program's standard error.
void QuietLog(const Api& av);

// The demuxer of `hostPath` with its streams found; null (nothing left open)
// when the file cannot be opened or its streams not found.
AVFormatContext* OpenInput(const Api& av, const std::string& hostPath);

// An opened decoder for `stream` (`threads` decoding threads, 0: FFmpeg's
// choice); null when there is none or it does not open.
AVCodecContext* OpenDecoder(const Api& av, const AVStream* stream, int threads = 0);

// Sound from one layout into another: decoded frames into interleaved
// signed 16-bit samples at a fixed rate and channel count, or the program's
// own 16-bit PCM into the planes an encoder takes.
class Resampler {
 public:
  // How one and two channels meet: FFmpeg's own mix (a mono centre reaches
  // both sides 3 dB down, two sides add to mono 3 dB down), or even (mono
  // goes to both sides at full level, two sides become their mean).
  enum class Mix { kFfmpeg, kEven };

  Resampler() = default;
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;
  ~Resampler() { Reset(); }

  // Ready for frames like `frame`, into `channels` channels of 16-bit
  // samples at `rate` Hz: the converter at hand when it was made for the
  // same input, else a new one. False (and no converter) when none can be
  // made.
  bool Prepare(const Api& av, const AVFrame* frame, int channels, int rate);
  // The same for input described by its sample format, rate and channel
  // count (FFmpeg's default layout of that count), into `outFormat`.
  bool Prepare(const Api& av, AVSampleFormat inFormat, int inRate, int inChannels, AVSampleFormat outFormat,
               int channels, int rate, Mix mix = Mix::kFfmpeg);
  // Converts `frames` input frames (null `in` drains what the converter
  // holds back) into at most `room` output frames; the frames written, or
  // a negative FFmpeg error. `Room` tells how many `frames` can give.
  int Convert(uint8_t* const* out, int room, const uint8_t* const* in, int frames) const;
  int Room(int frames) const;
  // Null until Prepare succeeds.
  SwrContext* Get() const { return swr_; }
  void Reset();

 private:
  bool Make(const Api& av, const AVChannelLayout& inLayout, AVSampleFormat inFormat, int inRate,
            AVSampleFormat outFormat, int channels, int rate, Mix mix);
  const Api* av_ = nullptr;
  SwrContext* swr_ = nullptr;
  int inFormat_ = -1, inRate_ = 0, inChannels_ = 0, outChannels_ = 0, outRate_ = 0, outFormat_ = -1;
  Mix mix_ = Mix::kFfmpeg;
};

// Decoded pictures into one plane of `format` (BGR24, BGRA, …) at a given size.
class Scaler {
 public:
  Scaler() = default;
  Scaler(const Scaler&) = delete;
  Scaler& operator=(const Scaler&) = delete;
  ~Scaler() { Reset(); }

  // Ready for pictures like `frame` into `width` × `height` of `format`
  // with the scaling `method` (SWS_BICUBIC, SWS_BILINEAR); a converter made
  // for anything else is replaced, so it never reads past the picture at
  // hand. False when none can be made.
  bool Prepare(const Api& av, const AVFrame* frame, int width, int height, AVPixelFormat format, int method);
  // The prepared conversion of `frame` into the block at `pixels`, rows
  // `stride` bytes apart; with a negative stride the first picture row is
  // the block's last (bottom-up). True when every output row was written.
  bool Scale(const AVFrame* frame, uint8_t* pixels, int stride) const;
  void Reset();

 private:
  const Api* av_ = nullptr;
  SwsContext* sws_ = nullptr;
  int srcW_ = 0, srcH_ = 0, srcFormat_ = -1, dstW_ = 0, dstH_ = 0, method_ = 0;
  AVPixelFormat dstFormat_ = AV_PIX_FMT_NONE;
};

}  // namespace sonvera::ffmpeg
