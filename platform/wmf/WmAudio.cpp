/*
 * Encodes PCM into Windows Media Audio files and decodes Windows Media streams to 16-bit PCM, both
 * through FFmpeg and behind C functions that return WMA_ codes. A writer is created, given its
 * attributes, begun, fed, ended and closed; samples pass from the caller through the resampler
 * into `pending`, then through encoder and muxer, which writes to the file by callbacks. A reader
 * is created, opened, read and closed; each read pulls packets through the decoder only when no
 * converted PCM is left. Abort sets an atomic flag that FFmpeg's blocking calls poll.
 */
#include "platform/wmf/WmAudio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/ffmpeg/FFmpeg.h"
#include "platform/ffmpeg/Media.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"

namespace {

using sonvera::ffmpeg::Api;

// The formats of the Windows Media Audio 9 codec's list, as bit rate
// (kbit/s), sample rate and channels; those FFmpeg's encoder refuses (it
// needs 24 kbit/s at least and at most 48 kHz) are not offered.
struct Candidate {
  int kbit;
  int rate;
  int channels;
};
constexpr Candidate kCandidates[] = {
    {320, 44100, 2}, {256, 44100, 2}, {192, 44100, 2}, {192, 48000, 2}, {160, 44100, 2}, {160, 48000, 2},
    {128, 44100, 2}, {128, 48000, 2}, {96, 44100, 2},  {80, 44100, 2},  {64, 44100, 2},  {48, 44100, 2},
    {48, 32000, 2},  {40, 32000, 2},  {32, 44100, 2},  {32, 32000, 2},  {32, 22050, 2},  {24, 22050, 2},
    {20, 22050, 2},  {16, 16000, 2},  {48, 44100, 1},  {32, 44100, 1},  {32, 22050, 1},  {24, 22050, 1},
    {20, 22050, 1},  {16, 16000, 1},  {12, 16000, 1},  {10, 11025, 1},  {8, 11025, 1},   {6, 8000, 1},
    {5, 8000, 1},
};

// Accepts a null table, so callers can pass the result of Av() on and test just the codec.
const AVCodec* FindWmaEncoder(const Api* av) {
  if (av == nullptr) return nullptr;
  const AVCodec* codec = av->avcodec_find_encoder_by_name("wmav2");
  return codec != nullptr && av->av_codec_is_encoder(codec) ? codec : nullptr;
}

// An opened encoder for the format, or nullptr when it refuses it.
AVCodecContext* OpenEncoder(const Api* av, const AVCodec* codec, int bitRate, int rate, int channels) {
  if (channels < 1 || channels > 2 || rate <= 0 || bitRate <= 0) return nullptr;
  AVCodecContext* c = av->avcodec_alloc_context3(codec);
  if (c == nullptr) return nullptr;
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->sample_rate = rate;
  c->bit_rate = bitRate;
  // One tick per sample, so timestamps given to the encoder are plain sample counts.
  c->time_base = AVRational{1, rate};
  av->av_channel_layout_default(&c->ch_layout, channels);
  // avcodec_free_context also sets c to null, so a refused format returns nullptr below.
  if (av->avcodec_open2(c, codec, nullptr) < 0) av->avcodec_free_context(&c);
  return c;
}

void Quiet(const Api* av) {
  // The encoder's refusals are answers here, not messages for the console.
  static std::once_flag once;
  // The level is global to FFmpeg in this process, so it also quiets FFmpeg's other users here.
  std::call_once(once, [av] { av->av_log_set_level(AV_LOG_FATAL); });
}

// Takes each wchar_t as a whole code point. For example 0x20AC falls in the three-byte range and
// becomes E2 82 AC: the top 4 bits, then 6, then 6.
std::string Utf8(const wchar_t* text) {
  std::string out;
  for (; *text != 0; ++text) {
    const uint32_t c = static_cast<uint32_t>(*text);
    if (c < 0x80) {
      out.push_back(char(c));
    } else if (c < 0x800) {
      out.push_back(char(0xC0 | (c >> 6)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(char(0xE0 | (c >> 12)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    } else {
      out.push_back(char(0xF0 | (c >> 18)));
      out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(char(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

extern "C" int WmaIsAvailable() {
  return FindWmaEncoder(sonvera::ffmpeg::Av()) != nullptr ? WMA_OK : WMA_NOT_AVAILABLE;
}

extern "C" int WmaEnumCodecFormats(void (*each)(const WmaCodecFormat*, void*), void* context) {
  const Api* av = sonvera::ffmpeg::Av();
  const AVCodec* codec = FindWmaEncoder(av);
  if (codec == nullptr) return WMA_NOT_AVAILABLE;
  if (each == nullptr) return WMA_INVALID_ARGUMENT;
  Quiet(av);
  for (const Candidate& k : kCandidates) {
    // Opening the encoder is the test whether a format is offered, and the opened context also
    // supplies the block align and extra data that callers need.
    AVCodecContext* c = OpenEncoder(av, codec, k.kbit * 1000, k.rate, k.channels);
    if (c == nullptr) continue;
    WmaCodecFormat f{};
    f.formatTag = WMA_FORMAT_TAG_WMAUDIO2;
    f.channels = uint16_t(k.channels);
    f.sampleRate = uint32_t(k.rate);
    f.bitRate = uint32_t(c->bit_rate);
    // Bits to bytes: 128000 bit/s gives 16000.
    f.avgBytesPerSec = f.bitRate / 8;
    f.blockAlign = uint16_t(c->block_align);
    f.bitsPerSample = 16;
    // Extra data that does not fit is left out whole, with extraSize staying 0, rather than cut.
    if (c->extradata != nullptr && c->extradata_size > 0 && size_t(c->extradata_size) <= sizeof f.extra) {
      f.extraSize = uint16_t(c->extradata_size);
      std::memcpy(f.extra, c->extradata, size_t(c->extradata_size));
    }
    // The kHz figure is an integer division, so 44100 shows as 44 and 22050 as 22.
    std::swprintf(f.description, std::size(f.description), L"Windows Media Audio 9, %d kbps, %d kHz, %ls CBR", k.kbit,
                  k.rate / 1000, k.channels == 2 ? L"stereo" : L"mono");
    av->avcodec_free_context(&c);
    // The format is a local of this loop: the callback must copy what it wants to keep.
    each(&f, context);
  }
  return WMA_OK;
}

// ---- writer ---------------------------------------------------------------------------------

struct WmaWriter {
  const Api* av = nullptr;
  HANDLE file = INVALID_HANDLE_VALUE;
  // Set by WritePacket and not reset. The muxer's output is buffered, so a failed write can
  // surface in a later call; that is why callers test this next to FFmpeg's own result.
  bool ioFailed = false;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVStream* stream = nullptr;
  AVCodecContext* encoder = nullptr;
  sonvera::ffmpeg::Resampler resampler;  // the caller's PCM into the encoder's planes
  AVPacket* packet = nullptr;
  // inRate and inChannels describe the caller's PCM, channels and rate the encoded stream.
  // frameSize is in samples per channel.
  int inRate = 0, inChannels = 0, channels = 0, rate = 0, frameSize = 0;
  // Samples per channel handed to the encoder so far, which is both the next timestamp and, at the
  // end, the length.
  int64_t nextPts = 0;
  int64_t lastEnd = 0;  // in the stream's time base
  std::vector<std::vector<float>> pending;  // per channel, not yet a whole frame
  std::vector<uint8_t> carry;                // input bytes of a sample frame not yet complete
  bool begun = false, ended = false;

  // Also runs on half-built writers from WmaWriterCreate, so each member is tested. The format
  // context goes before the I/O context it points to, and the buffer is freed through io->buffer
  // because FFmpeg may have replaced the one first allocated. No trailer is written here; that is
  // left to WmaWriterEnd.
  ~WmaWriter() {
    if (packet != nullptr) av->av_packet_free(&packet);
    resampler.Reset();
    if (encoder != nullptr) av->avcodec_free_context(&encoder);
    if (format != nullptr) av->avformat_free_context(format);
    if (io != nullptr) {
      av->av_freep(&io->buffer);
      av->avio_context_free(&io);
    }
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }

  // Called by FFmpeg when its buffer is to be written. A short write counts as an error, since the
  // rest would be missing in the middle of the file.
  static int WritePacket(void* opaque, uint8_t* data, int size) {
    auto* w = static_cast<WmaWriter*>(opaque);
    DWORD written = 0;
    if (!WriteFile(w->file, data, DWORD(size), &written, nullptr) || written != DWORD(size)) {
      w->ioFailed = true;
      return AVERROR(EIO);
    }
    return size;
  }

  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* w = static_cast<WmaWriter*>(opaque);
    // AVSEEK_SIZE is a question for the file size and must not move the position.
    if (whence & AVSEEK_SIZE) {
      LARGE_INTEGER size{};
      return GetFileSizeEx(w->file, &size) ? size.QuadPart : -1;
    }
    LARGE_INTEGER to{}, at{};
    to.QuadPart = offset;
    // The mask drops FFmpeg's extra flag bits and leaves the plain SEEK_ value.
    const DWORD method = (whence & 3) == SEEK_CUR ? FILE_CURRENT : (whence & 3) == SEEK_END ? FILE_END : FILE_BEGIN;
    return SetFilePointerEx(w->file, to, &at, method) ? at.QuadPart : -1;
  }

  // Sends every packet the encoder has finished to the muxer.
  int Drain() {
    for (;;) {
      const int r = av->avcodec_receive_packet(encoder, packet);
      // EAGAIN means the encoder wants more input, EOF that it has been flushed empty. Both are
      // the normal end of this loop.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return WMA_OK;
      if (r < 0) return WMA_ENCODE_ERROR;
      packet->stream_index = stream->index;
      // Writing the header may give the stream another time base than the encoder's. With
      // milliseconds, for example, timestamp 44100 at 44100 Hz becomes 1000.
      av->av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
      if (packet->pts != AV_NOPTS_VALUE) lastEnd = std::max(lastEnd, packet->pts + packet->duration);
      const int w = av->av_interleaved_write_frame(format, packet);
      av->av_packet_unref(packet);
      if (w < 0 || ioFailed) return WMA_IO_ERROR;
    }
  }

  // Encodes `count` samples per channel from the front of `pending`.
  int EncodeFrame(int count) {
    // The caller makes sure that `pending` holds at least `count` samples in every channel;
    // nothing here checks it.
    AVFrame* frame = av->av_frame_alloc();
    if (frame == nullptr) return WMA_OUT_OF_MEMORY;
    frame->format = AV_SAMPLE_FMT_FLTP;
    frame->sample_rate = rate;
    frame->nb_samples = count;
    int r = av->av_channel_layout_copy(&frame->ch_layout, &encoder->ch_layout);
    // The buffer is sized from format, sample count and channel layout, so these must be set
    // before.
    if (r >= 0) r = av->av_frame_get_buffer(frame, 0);
    if (r < 0) {
      av->av_frame_free(&frame);
      return WMA_OUT_OF_MEMORY;
    }
    for (int ch = 0; ch < channels; ++ch) {
      std::memcpy(frame->data[ch], pending[size_t(ch)].data(), size_t(count) * sizeof(float));
      pending[size_t(ch)].erase(pending[size_t(ch)].begin(), pending[size_t(ch)].begin() + count);
    }
    // With frames of 2048 samples the timestamps run 0, 2048, 4096 and so on.
    frame->pts = nextPts;
    nextPts += count;
    r = av->avcodec_send_frame(encoder, frame);
    // The encoder holds its own reference to the data, so the frame can go whether or not it was
    // accepted.
    av->av_frame_free(&frame);
    if (r < 0) return WMA_ENCODE_ERROR;
    return Drain();
  }

  // Runs converted samples into `pending` and encodes the whole frames.
  int Convert(const uint8_t* input, int frames) {
    // A null input with 0 frames asks the resampler for the samples it still holds back;
    // WmaWriterEnd uses that. Room gives the space to allocate per channel, and a negative value
    // is an error.
    const int room = resampler.Room(frames);
    if (room < 0) return WMA_ENCODE_ERROR;
    std::vector<std::vector<float>> out(size_t(channels), std::vector<float>(size_t(room) + 16));
    uint8_t* planes[2] = {reinterpret_cast<uint8_t*>(out[0].data()),
                          channels > 1 ? reinterpret_cast<uint8_t*>(out[1].data()) : nullptr};
    // The input is interleaved, so it is a single plane, while the output has one plane per
    // channel.
    const uint8_t* in[1] = {input};
    const int got = resampler.Convert(planes, room + 16, input != nullptr ? in : nullptr, frames);
    if (got < 0) return WMA_ENCODE_ERROR;
    for (int ch = 0; ch < channels; ++ch)
      pending[size_t(ch)].insert(pending[size_t(ch)].end(), out[size_t(ch)].begin(), out[size_t(ch)].begin() + got);
    // Keeps less than one frame in `pending` on success. With a frame size of 2048, 5000 waiting
    // samples make two frames and leave 904 for the next call.
    while (int(pending[0].size()) >= frameSize) {
      const int r = EncodeFrame(frameSize);
      if (r != WMA_OK) return r;
    }
    return WMA_OK;
  }
};

extern "C" int WmaWriterCreate(const wchar_t* path, const WmaWriterConfig* config, WmaWriter** slot) {
  // The slot is cleared before any other check, so after a failure the caller holds null and has
  // nothing to close.
  if (slot == nullptr) return WMA_INVALID_ARGUMENT;
  *slot = nullptr;
  if (path == nullptr || *path == 0 || config == nullptr || config->inputSampleRate <= 0 ||
      config->inputChannels < 1 || config->inputChannels > 2)
    return WMA_INVALID_ARGUMENT;
  const Api* av = sonvera::ffmpeg::Av();
  const AVCodec* codec = FindWmaEncoder(av);
  if (codec == nullptr) return WMA_NOT_AVAILABLE;
  if (config->formatTag != WMA_FORMAT_TAG_WMAUDIO2) return WMA_UNSUPPORTED;
  Quiet(av);
  auto* w = new (std::nothrow) WmaWriter();
  if (w == nullptr) return WMA_OUT_OF_MEMORY;
  w->av = av;
  // The encoder itself decides whether rate, bit rate and channels go together; a refusal is
  // reported as WMA_UNSUPPORTED.
  w->encoder = OpenEncoder(av, codec, config->bitRate, config->sampleRate, config->channels);
  if (w->encoder == nullptr) {
    delete w;
    return WMA_UNSUPPORTED;
  }
  w->channels = config->channels;
  w->rate = config->sampleRate;
  // Convert loops while a whole frame is waiting, so the size must be positive; an encoder that
  // names none gets 2048.
  w->frameSize = w->encoder->frame_size > 0 ? w->encoder->frame_size : 2048;
  w->inRate = config->inputSampleRate;
  w->inChannels = config->inputChannels;
  // One empty list per channel must exist before the first Convert, which indexes them directly.
  w->pending.assign(size_t(w->channels), {});

  // Stereo becomes mono as the mean of both sides, mono goes to both sides
  // at full level (FFmpeg's own mix would lift or lower by 3 dB).
  if (!w->resampler.Prepare(*av, AV_SAMPLE_FMT_S16, w->inRate, w->inChannels, AV_SAMPLE_FMT_FLTP, w->channels,
                            w->rate, sonvera::ffmpeg::Resampler::Mix::kEven)) {
    delete w;
    return WMA_OUT_OF_MEMORY;
  }
  w->packet = av->av_packet_alloc();
  if (w->packet == nullptr || av->avformat_alloc_output_context2(&w->format, nullptr, "asf", nullptr) < 0 ||
      w->format == nullptr) {
    delete w;
    return WMA_OUT_OF_MEMORY;
  }
  w->stream = av->avformat_new_stream(w->format, nullptr);
  if (w->stream == nullptr || av->avcodec_parameters_from_context(w->stream->codecpar, w->encoder) < 0) {
    delete w;
    return WMA_OUT_OF_MEMORY;
  }
  w->stream->time_base = w->encoder->time_base;

  // CREATE_ALWAYS empties an existing file, so it comes after the format has been accepted and the
  // muxer set up: a refused configuration leaves an old file as it was.
  w->file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (w->file == INVALID_HANDLE_VALUE) {
    delete w;
    return WMA_IO_ERROR;
  }
  constexpr int kBuffer = 64 * 1024;
  auto* buffer = static_cast<unsigned char*>(av->av_malloc(kBuffer));
  if (buffer != nullptr)
    w->io = av->avio_alloc_context(buffer, kBuffer, 1, w, nullptr, &WmaWriter::WritePacket, &WmaWriter::Seek);
  // Until avio_alloc_context succeeds the buffer is not owned by the I/O context, so it is freed
  // here; av_free accepts null when the allocation itself failed.
  if (w->io == nullptr) {
    av->av_free(buffer);
    delete w;
    return WMA_OUT_OF_MEMORY;
  }
  w->format->pb = w->io;
  // Tells FFmpeg that the I/O context is the caller's, so it does not close it; the destructor
  // does.
  w->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  *slot = w;
  return WMA_OK;
}

extern "C" int WmaWriterSetAttribute(WmaWriter* w, const char* name, const wchar_t* value) {
  if (w == nullptr || name == nullptr || *name == 0 || value == nullptr) return WMA_INVALID_ARGUMENT;
  // Metadata goes out with the header, so a value set after Begin would come too late.
  if (w->begun) return WMA_WRONG_STATE;
  // The ASF muxer writes title, artist and comment into the content
  // description and every other key as an extended attribute.
  return w->av->av_dict_set(&w->format->metadata, name, Utf8(value).c_str(), 0) < 0 ? WMA_OUT_OF_MEMORY : WMA_OK;
}

extern "C" int WmaWriterBegin(WmaWriter* w) {
  if (w == nullptr) return WMA_INVALID_ARGUMENT;
  if (w->begun) return WMA_WRONG_STATE;
  // Set before the header is written: a Begin that failed cannot be repeated on the same writer.
  w->begun = true;
  if (w->av->avformat_write_header(w->format, nullptr) < 0 || w->ioFailed) return WMA_IO_ERROR;
  return WMA_OK;
}

extern "C" int WmaWriterWrite(WmaWriter* w, const void* pcm, uint32_t bytes) {
  if (w == nullptr || pcm == nullptr) return WMA_INVALID_ARGUMENT;
  if (!w->begun || w->ended) return WMA_WRONG_STATE;
  // Input is 16-bit PCM, so a stereo sample frame has 4 bytes. Ten bytes are then two frames with
  // 2 bytes carried; a following call with 6 bytes completes the carried frame and has exactly one
  // more.
  const size_t frameBytes = size_t(w->inChannels) * 2;
  const auto* bytesIn = static_cast<const uint8_t*>(pcm);
  // A sample frame split between two calls is put together first.
  if (!w->carry.empty()) {
    const size_t take = std::min(size_t(bytes), frameBytes - w->carry.size());
    w->carry.insert(w->carry.end(), bytesIn, bytesIn + take);
    bytesIn += take;
    bytes -= uint32_t(take);
    // A very small call may still not complete the frame; its bytes simply stay in `carry`.
    if (w->carry.size() < frameBytes) return WMA_OK;
    const int r = w->Convert(w->carry.data(), 1);
    w->carry.clear();
    if (r != WMA_OK) return r;
  }
  // From here `carry` is empty and bytesIn stands on a frame boundary, so the remainder of the
  // division is the new carry.
  const size_t whole = bytes / frameBytes;
  w->carry.assign(bytesIn + whole * frameBytes, bytesIn + bytes);
  return whole != 0 ? w->Convert(bytesIn, int(whole)) : WMA_OK;
}

extern "C" int WmaWriterEnd(WmaWriter* w, uint64_t* duration) {
  if (w == nullptr) return WMA_INVALID_ARGUMENT;
  if (!w->begun || w->ended) return WMA_WRONG_STATE;
  // Set first, so that End runs once even when a later step fails, and no more PCM is accepted.
  // Bytes left in `carry` are less than a sample frame and are not encoded.
  w->ended = true;
  // The resampler's tail, the last part frame, then the encoder's delay.
  int r = w->Convert(nullptr, 0);
  // Only the last frame may be shorter than the encoder's frame size, which is why the rest waits
  // in `pending` until now.
  if (r == WMA_OK && !w->pending[0].empty()) r = w->EncodeFrame(int(w->pending[0].size()));
  const int64_t samples = w->nextPts;
  // A null frame switches the encoder to flushing; Drain then runs until it reports EOF.
  if (r == WMA_OK) r = w->av->avcodec_send_frame(w->encoder, nullptr) < 0 ? WMA_ENCODE_ERROR : w->Drain();
  if (r == WMA_OK && (w->av->av_write_trailer(w->format) < 0 || w->ioFailed)) r = WMA_IO_ERROR;
  // The order matters: the trailer goes into FFmpeg's buffer, this pushes the buffer through
  // WritePacket, and only then can FlushFileBuffers cover all of it.
  if (r == WMA_OK) w->av->avio_flush(w->io);
  if (r == WMA_OK && (w->ioFailed || !FlushFileBuffers(w->file))) r = WMA_IO_ERROR;
  // In units of 100 ns: 44100 samples at 44100 Hz give 10000000. It is filled in on failure too,
  // from the samples sent so far.
  if (duration != nullptr) *duration = uint64_t(samples) * 10000000ull / uint64_t(w->rate);
  CloseHandle(w->file);
  // Marks the handle as closed, so the destructor does not close it again.
  w->file = INVALID_HANDLE_VALUE;
  return r;
}

extern "C" void WmaWriterClose(WmaWriter* w) { delete w; }

// ---- stream reader --------------------------------------------------------------------------

struct WmaStreamReader {
  const Api* av = nullptr;
  // Atomic because WmaStreamAbort may set it from another thread while a call blocks here.
  std::atomic<bool> aborted{false};
  std::atomic<int64_t> deadline{0};  // steady clock, ms
  // Lets Failure tell a time-out from other errors, as FFmpeg reports both as a failed call.
  bool timedOut = false;
  bool opened = false, decoderDone = false, inputDone = false;
  uint32_t timeoutMs = 0;
  AVFormatContext* format = nullptr;
  AVCodecContext* decoder = nullptr;
  sonvera::ffmpeg::Resampler resampler;  // decoded frames into 16-bit PCM
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  int streamIndex = -1;
  // The output format, fixed when the stream is opened. Take converts every frame to it, even if
  // the stream changes.
  int channels = 0, rate = 0, bitRate = 0;
  uint64_t duration = 0;
  std::vector<uint8_t> ready;
  // Bytes of `ready` already handed out; those from here to its end are still to be read.
  size_t readyAt = 0;

  ~WmaStreamReader() {
    if (frame != nullptr) av->av_frame_free(&frame);
    if (packet != nullptr) av->av_packet_free(&packet);
    resampler.Reset();
    if (decoder != nullptr) av->avcodec_free_context(&decoder);
    if (format != nullptr) av->avformat_close_input(&format);
  }

  static int64_t Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  // Starts the allowance anew for the next blocking call, so the limit applies to one wait and not
  // to the whole stream.
  void Arm() { deadline = Now() + int64_t(timeoutMs); }

  // FFmpeg polls this during blocking I/O, and a nonzero answer makes the operation fail.
  static int Interrupt(void* opaque) {
    auto* r = static_cast<WmaStreamReader*>(opaque);
    if (r->aborted) return 1;
    if (Now() > r->deadline) {
      r->timedOut = true;
      return 1;
    }
    return 0;
  }

  // An abort wins over a time-out, and both over the caller's general code.
  int Failure(int fallback) {
    if (aborted) return WMA_ABORTED;
    if (timedOut) return WMA_TIMEOUT;
    return fallback;
  }

  // Converts the decoded frame into `ready`, by a converter made for the
  // frame's own format: a stream that changes its layout on the way is
  // converted from what each frame holds.
  int Take() {
    if (!resampler.Prepare(*av, frame, channels, rate)) return WMA_ENCODE_ERROR;
    const int room = resampler.Room(frame->nb_samples);
    if (room < 0) return WMA_ENCODE_ERROR;
    const size_t at = ready.size();
    // Grown to the most the resampler may give, then cut to what it gave: 2048 stereo samples keep
    // 2048 * 2 * 2 = 8192 bytes.
    ready.resize(at + size_t(room) * size_t(channels) * 2);
    uint8_t* out[1] = {ready.data() + at};
    const int got = resampler.Convert(out, room, frame->extended_data, frame->nb_samples);
    if (got < 0) return WMA_ENCODE_ERROR;
    ready.resize(at + size_t(got) * size_t(channels) * 2);
    return WMA_OK;
  }

  // Decodes until some PCM is ready or the stream ends.
  int Fill() {
    while (readyAt >= ready.size()) {
      ready.clear();
      readyAt = 0;
      // Tested only once `ready` is used up, so the last PCM is delivered before WMA_END.
      if (decoderDone) return WMA_END;
      // Asked before any packet is read, because one packet can hold several frames. EAGAIN is the
      // sign that the decoder needs input.
      const int f = av->avcodec_receive_frame(decoder, frame);
      if (f >= 0) {
        const int r = Take();
        av->av_frame_unref(frame);
        if (r != WMA_OK) return r;
        continue;
      }
      if (f == AVERROR_EOF) {
        decoderDone = true;
        continue;
      }
      if (f != AVERROR(EAGAIN)) return WMA_ENCODE_ERROR;
      if (inputDone) {
        // A null packet makes the decoder give out the frames it still holds and then EOF, which
        // sets decoderDone.
        av->avcodec_send_packet(decoder, nullptr);
        continue;
      }
      Arm();
      const int p = av->av_read_frame(format, packet);
      if (p == AVERROR_EOF) {
        inputDone = true;
        continue;
      }
      if (p < 0) {
        // A cut connection ends the stream as a server's end does; a
        // time-out or an abort is told as such.
        if (aborted || timedOut) return Failure(WMA_IO_ERROR);
        inputDone = true;
        continue;
      }
      if (packet->stream_index == streamIndex) {
        // A damaged packet is dropped; the decoder goes on with the next.
        av->avcodec_send_packet(decoder, packet);
      }
      av->av_packet_unref(packet);
    }
    return WMA_OK;
  }
};

// Creating apart from opening gives the caller a reader that WmaStreamAbort can act on while
// WmaStreamOpen still blocks.
extern "C" int WmaStreamCreate(WmaStreamReader** slot) {
  if (slot == nullptr) return WMA_INVALID_ARGUMENT;
  *slot = nullptr;
  const Api* av = sonvera::ffmpeg::Av();
  if (av == nullptr) return WMA_NOT_AVAILABLE;
  auto* r = new (std::nothrow) WmaStreamReader();
  if (r == nullptr) return WMA_OUT_OF_MEMORY;
  r->av = av;
  *slot = r;
  return WMA_OK;
}

extern "C" int WmaStreamOpen(WmaStreamReader* r, const char* url, uint32_t timeoutMs) {
  if (r == nullptr || url == nullptr || *url == 0 || timeoutMs == 0) return WMA_INVALID_ARGUMENT;
  // A context kept from an attempt that failed after the open also counts, so such a reader can
  // only be closed.
  if (r->opened || r->format != nullptr) return WMA_WRONG_STATE;
  const Api* av = r->av;
  Quiet(av);
  std::string address = url;
  // FFmpeg reads Windows Media streams of "mms://" stations through the
  // HTTP form of the protocol, which those servers answer as well.
  if (address.compare(0, 6, "mms://") == 0 || address.compare(0, 6, "MMS://") == 0)
    address = "mmsh://" + address.substr(6);
  r->timeoutMs = timeoutMs;
  // Allocated by hand because the interrupt callback has to be in place before the connection is
  // made.
  r->format = av->avformat_alloc_context();
  if (r->format == nullptr) return WMA_OUT_OF_MEMORY;
  r->format->interrupt_callback.callback = &WmaStreamReader::Interrupt;
  r->format->interrupt_callback.opaque = r;
  AVDictionary* options = nullptr;
  // A station's address comes from outside: only the protocols of a
  // stream, never FFmpeg's pipes, subprocesses or concatenations.
  av->av_dict_set(&options, "protocol_whitelist", "file,http,https,tcp,tls,mmsh,mmst,httpproxy", 0);
  r->Arm();
  const int o = av->avformat_open_input(&r->format, address.c_str(), nullptr, &options);
  av->av_dict_free(&options);
  if (o < 0) {
    r->format = nullptr;  // freed by a failed open
    return r->Failure(WMA_IO_ERROR);
  }
  // Compares a prefix, so each demuxer whose name starts with "asf" is accepted.
  if (r->format->iformat == nullptr || std::strncmp(r->format->iformat->name, "asf", 3) != 0)
    return WMA_NOT_WINDOWS_MEDIA;
  r->Arm();
  if (av->avformat_find_stream_info(r->format, nullptr) < 0) return r->Failure(WMA_NOT_WINDOWS_MEDIA);
  for (unsigned i = 0; i < r->format->nb_streams; ++i)
    if (r->format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      r->streamIndex = int(i);
      break;
    }
  if (r->streamIndex < 0) return WMA_NOT_WINDOWS_MEDIA;
  const AVCodecParameters* par = r->format->streams[r->streamIndex]->codecpar;
  const AVCodec* codec = av->avcodec_find_decoder(par->codec_id);
  if (codec == nullptr) return WMA_NOT_AVAILABLE;
  r->decoder = av->avcodec_alloc_context3(codec);
  if (r->decoder == nullptr || av->avcodec_parameters_to_context(r->decoder, par) < 0) return WMA_OUT_OF_MEMORY;
  if (av->avcodec_open2(r->decoder, codec, nullptr) < 0) return WMA_NOT_AVAILABLE;
  r->rate = r->decoder->sample_rate;
  // A source with more than two channels is converted to stereo.
  r->channels = r->decoder->ch_layout.nb_channels >= 2 ? 2 : 1;
  if (r->rate <= 0) return WMA_NOT_WINDOWS_MEDIA;
  r->packet = av->av_packet_alloc();
  r->frame = av->av_frame_alloc();
  if (r->packet == nullptr || r->frame == nullptr) return WMA_OUT_OF_MEMORY;
  r->bitRate = int(par->bit_rate > 0 ? par->bit_rate : r->format->bit_rate);
  // FFmpeg counts microseconds, this field 100 ns: 3 seconds are 3000000 and become 30000000. An
  // unknown length, as with a live stream, stays 0.
  if (r->format->duration > 0 && r->format->duration != AV_NOPTS_VALUE)
    r->duration = uint64_t(r->format->duration) * 10;
  // Set last, so reads and queries are refused after an open that stopped halfway.
  r->opened = true;
  return WMA_OK;
}

extern "C" int WmaStreamGetInfo(const WmaStreamReader* r, WmaStreamInfo* info) {
  if (r == nullptr || info == nullptr) return WMA_INVALID_ARGUMENT;
  if (!r->opened) return WMA_WRONG_STATE;
  info->sampleRate = r->rate;
  info->channels = r->channels;
  info->bitRate = r->bitRate;
  info->duration = r->duration;
  return WMA_OK;
}

extern "C" int WmaStreamRead(WmaStreamReader* r, void* buffer, uint32_t capacity, uint32_t* got) {
  if (got != nullptr) *got = 0;
  if (r == nullptr || buffer == nullptr || got == nullptr) return WMA_INVALID_ARGUMENT;
  if (r->aborted) return WMA_ABORTED;
  if (!r->opened) return WMA_WRONG_STATE;
  const uint32_t frameBytes = uint32_t(r->channels) * 2;
  // Whole sample frames only: in stereo a capacity of 4099 becomes 4096, and one below 4 becomes 0
  // and is refused.
  capacity -= capacity % frameBytes;
  if (capacity == 0) return WMA_INVALID_ARGUMENT;
  const int f = r->Fill();
  if (f != WMA_OK) return f;
  // May be less than asked for, as only the PCM at hand is given; callers go on reading until a
  // code other than WMA_OK.
  const size_t n = std::min<size_t>(capacity, r->ready.size() - r->readyAt);
  std::memcpy(buffer, r->ready.data() + r->readyAt, n);
  r->readyAt += n;
  *got = uint32_t(n);
  return WMA_OK;
}

extern "C" void WmaStreamAbort(WmaStreamReader* r) {
  // Only raises the flag. The reader stays valid and must still be closed, once no other call is
  // using it.
  if (r != nullptr) r->aborted = true;
}

extern "C" void WmaStreamClose(WmaStreamReader* r) { delete r; }

extern "C" int WmaStreamGetAttribute(const WmaStreamReader* r, const char* name, wchar_t* value, uint32_t capacity) {
  if (r == nullptr || name == nullptr || value == nullptr || capacity == 0) return WMA_INVALID_ARGUMENT;
  value[0] = 0;
  if (!r->opened) return WMA_WRONG_STATE;
  const AVDictionaryEntry* entry = r->av->av_dict_get(r->format->metadata, name, nullptr, 0);
  // A missing attribute is no error: the caller gets the empty string set above.
  if (entry == nullptr || entry->value == nullptr) return WMA_OK;
  // UTF-8 into wide characters, cut at the capacity.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(entry->value);
  uint32_t at = 0;
  while (*p != 0 && at + 1 < capacity) {
    uint32_t c = *p++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // Strips the length marker from the lead byte: E2 announces two more bytes and keeps 0x0F of
    // its bits, and with 82 AC the loop builds 0x20AC.
    if (more > 0) c &= 0x3F >> more;
    // Stops at a byte that is no continuation, the terminating zero included, so a cut sequence
    // cannot run past the end of the text.
    for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
    value[at++] = wchar_t(c);
  }
  value[at] = 0;
  return WMA_OK;
}

extern "C" int WmaWriterFlush(WmaWriter* w) {
  if (w == nullptr) return WMA_INVALID_ARGUMENT;
  if (!w->begun || w->ended) return WMA_WRONG_STATE;
  // Pushes out what the muxer has written so far. Samples still in `pending`, in the resampler or
  // in the encoder are not part of it.
  w->av->avio_flush(w->io);
  return w->ioFailed ? WMA_IO_ERROR : WMA_OK;
}
