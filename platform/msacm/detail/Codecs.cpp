/*
 * Turns one audio format into another for the ACM streams, one converter object per stream.
 * CopyFormat first checks a caller's format and makes it a byte vector, Classify picks the
 * conversion for two such formats, and MakeConverter builds the matching class and resets it.
 * Convert then appends output to the caller's vector while codec state and leftover input stay in
 * the object, until Reset starts afresh. PCM and ADPCM run through FFmpeg, MP3 through LAME and
 * mpg123. The size estimates are pure arithmetic on the two formats and divide by their fields, so
 * those must have passed the checks.
 */
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/msacm/detail/Codec.h"

#include "platform/ffmpeg/FFmpeg.h"
#include "platform/ffmpeg/Media.h"

#include "platform/codecs/Codecs.h"

namespace codecs = sonvera::codecs;

namespace sonvera::msacm::detail {

// CopyFormat compares these 28 bytes as a block with the pairs in a caller's format, so their
// order and values must stay as they are.
const ADPCMCOEFSET kAdpcmCoefficients[7] = {{256, 0}, {512, -256}, {0, 0}, {192, 64},
                                           {240, 0}, {460, -208}, {392, -232}};

namespace {

// Copies rather than casts, so the bytes need no alignment. The vector must hold at least
// sizeof(WAVEFORMATEX) bytes, which CopyFormat ensures by padding the shorter PCM format.
WAVEFORMATEX Head(const std::vector<BYTE>& f) {
  WAVEFORMATEX w{};
  std::memcpy(&w, f.data(), sizeof w);
  return w;
}

// Sizes are worked out in 64 bits and narrowed here; on overflow `out` keeps its old value.
bool Fits(uint64_t value, DWORD& out) {
  if (value > std::numeric_limits<DWORD>::max()) return false;
  out = DWORD(value);
  return true;
}

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

bool IsPcm16(const WAVEFORMATEX& f) { return f.wFormatTag == WAVE_FORMAT_PCM && f.wBitsPerSample == 16; }

// The ADPCM and MP3 converters neither resample nor remix, so Classify demands this of every
// conversion but PCM to PCM.
bool SameShape(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
  return a.nSamplesPerSec == b.nSamplesPerSec && a.nChannels == b.nChannels;
}

void Append(std::vector<BYTE>& out, const void* data, size_t size) {
  const BYTE* p = static_cast<const BYTE*>(data);
  out.insert(out.end(), p, p + size);
}

// Interleaved 16-bit samples of a decoded or to-be-encoded frame.
void AppendFrame(const AVFrame* frame, int channels, std::vector<BYTE>& out) {
  // Handles the packed and planar 16-bit layouts; a frame in another sample format adds nothing to
  // `out`.
  const size_t n = size_t(frame->nb_samples);
  if (frame->format == AV_SAMPLE_FMT_S16) {
    Append(out, frame->data[0], n * channels * 2);
    return;
  }
  if (frame->format != AV_SAMPLE_FMT_S16P) return;
  const size_t at = out.size();
  out.resize(at + n * channels * 2);
  // Planar frames keep one array per channel. Sample 3 of channel 1 in stereo lands at byte (3 * 2
  // + 1) * 2 = 14 of the new output.
  for (size_t i = 0; i < n; ++i)
    for (int c = 0; c < channels; ++c)
      std::memcpy(&out[at + (i * channels + c) * 2], frame->extended_data[c] + i * 2, 2);
}

// PCM to PCM: rate, channels and sample size through libswresample. The
// mixing runs in float and every output format is clipped on the way out,
// so loud input saturates instead of wrapping.
class PcmConverter final : public Converter {
 public:
  PcmConverter(const WAVEFORMATEX& s, const WAVEFORMATEX& d) : s_(s), d_(d) {}
  ~PcmConverter() override {
    // A context can only have been made through av_, so a set swr_ means av_ is set too.
    if (swr_) av_->swr_free(&swr_);
  }

  DWORD SourceBlock() const override { return s_.nBlockAlign; }
  DWORD SourceUnit() const override { return s_.nBlockAlign; }
  bool DestinationFor(DWORD bytes, DWORD& out) const override {
    // Rounds the frame count up after dropping a partial source frame: 100 frames from 44100 to
    // 48000 Hz give 108.8, reported as 109.
    const uint64_t frames = bytes / s_.nBlockAlign;
    return Fits(CeilDiv(frames * d_.nSamplesPerSec, s_.nSamplesPerSec) * d_.nBlockAlign, out);
  }
  bool SourceFor(DWORD bytes, DWORD& out) const override {
    const uint64_t frames = bytes / d_.nBlockAlign;
    // Rounds down, and multiplies before dividing to keep precision: room for 109 frames at 48000
    // Hz asks for 100 frames at 44100 Hz.
    return Fits(frames * s_.nSamplesPerSec / d_.nSamplesPerSec * s_.nBlockAlign, out);
  }

  bool Reset() override {
    if (!av_) return false;
    // swr_free takes an empty pointer and clears a used one, so Reset can run any number of times
    // without leaking a context.
    av_->swr_free(&swr_);
    AVChannelLayout in{}, outLayout{};
    av_->av_channel_layout_default(&in, s_.nChannels);
    av_->av_channel_layout_default(&outLayout, d_.nChannels);
    const int rc = av_->swr_alloc_set_opts2(&swr_, &outLayout, Format(d_.wBitsPerSample), int(d_.nSamplesPerSec),
                                            &in, Format(s_.wBitsPerSample), int(s_.nSamplesPerSec), 0, nullptr);
    // The context holds its own copies of the layouts. They are released before the result is
    // checked so that the failure path frees them too.
    av_->av_channel_layout_uninit(&in);
    av_->av_channel_layout_uninit(&outLayout);
    if (rc < 0 || !swr_) return false;
    av_->av_opt_set_sample_fmt(swr_, "internal_sample_fmt", AV_SAMPLE_FMT_FLTP, 0);
    // A mono source goes to both sides at full level; stereo to mono is the
    // average of the two sides.
    if (s_.nChannels == 1 && d_.nChannels == 2) {
      // The matrix has a row for each output and the stride is the number of inputs: here two rows
      // of one weight. It must be set before swr_init.
      const double m[2] = {1.0, 1.0};
      av_->swr_set_matrix(swr_, m, 1);
    } else if (s_.nChannels == 2 && d_.nChannels == 1) {
      // One row of two weights, hence stride 2: left 1000 and right 3000 mix to 2000.
      const double m[2] = {0.5, 0.5};
      av_->swr_set_matrix(swr_, m, 2);
    }
    return av_->swr_init(swr_) >= 0;
  }

  bool Convert(const BYTE* source, size_t size, bool end, std::vector<BYTE>& out) override {
    if (!swr_ && !Reset()) return false;
    const int frames = int(size / s_.nBlockAlign);
    const BYTE* in = source;
    if (s_.wBitsPerSample == 24) {
      // No packed 24-bit format in libswresample: widen to 32 bits.
      wide_.resize(size_t(frames) * s_.nChannels);
      for (size_t i = 0; i < wide_.size(); ++i) {
        const BYTE* p = source + i * 3;
        // The three little-endian bytes fill the top of the word, which puts the sign in bit 31:
        // 00 00 80 becomes 0x80000000, the lowest value. The shifts are unsigned so that the top
        // byte never shifts into a signed int's sign bit.
        wide_[i] = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24);
      }
      in = reinterpret_cast<const BYTE*>(wide_.data());
    }
    if (frames > 0 && !Run(&in, frames, out)) return false;
    // A null input tells swr_convert to give up the samples its resampling filter still holds;
    // without this the end of the sound would be lost.
    if (end && !Run(nullptr, 0, out)) return false;
    return true;
  }

 private:
  static AVSampleFormat Format(WORD bits) {
    // 8-bit wave samples are unsigned, hence U8. 24-bit samples share S32 with 32-bit ones, since
    // Convert widens them on the way in and Run narrows them on the way out.
    return bits == 8 ? AV_SAMPLE_FMT_U8 : bits == 16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_S32;
  }

  bool Run(const BYTE** in, int frames, std::vector<BYTE>& out) {
    // An upper bound that counts samples held from earlier calls, so one swr_convert call has room
    // for everything; `made` may be smaller.
    const int room = av_->swr_get_out_samples(swr_, frames);
    if (room < 0) return false;
    if (room == 0) return true;
    const int outWidth = d_.wBitsPerSample == 24 ? 4 : d_.wBitsPerSample / 8;
    buffer_.resize(size_t(room) * d_.nChannels * outWidth);
    BYTE* dst = buffer_.data();
    const int made = av_->swr_convert(swr_, &dst, room, in, frames);
    if (made < 0) return false;
    const size_t samples = size_t(made) * d_.nChannels;
    if (d_.wBitsPerSample != 24) {
      Append(out, buffer_.data(), samples * outWidth);
      return true;
    }
    const size_t at = out.size();
    out.resize(at + samples * 3);
    // Keeps the upper three bytes of each little-endian 32-bit sample: 0x12345678 is stored as 78
    // 56 34 12 and leaves 56 34 12, which is 0x123456.
    for (size_t i = 0; i < samples; ++i) std::memcpy(&out[at + i * 3], &buffer_[i * 4 + 1], 3);
    return true;
  }

  // Null when FFmpeg could not be loaded; Reset then fails before anything is called through it.
  const ffmpeg::Api* av_ = ffmpeg::Av();
  WAVEFORMATEX s_, d_;
  SwrContext* swr_ = nullptr;
  // Both vectors are scratch space kept to save allocations; no sound is carried in them from call
  // to call.
  std::vector<int32_t> wide_;
  std::vector<BYTE> buffer_;
};

// Returns an opened context that the caller must free, or null on any failure to find, allocate or
// open the codec.
AVCodecContext* OpenCodec(const ffmpeg::Api& av, const AVCodec* codec, const WAVEFORMATEX& f,
                          AVSampleFormat sampleFormat, const std::vector<BYTE>* extra) {
  if (!codec) return nullptr;
  ffmpeg::QuietLog(av);  // damaged blocks are skipped quietly
  AVCodecContext* ctx = av.avcodec_alloc_context3(codec);
  if (!ctx) return nullptr;
  ctx->sample_rate = int(f.nSamplesPerSec);
  av.av_channel_layout_default(&ctx->ch_layout, f.nChannels);
  ctx->sample_fmt = sampleFormat;
  ctx->block_align = f.nBlockAlign;
  if (extra && !extra->empty()) {
    // The context frees this buffer itself, so it must come from FFmpeg's allocator. The zeroed
    // padding is there because FFmpeg's readers may run past the end of the data.
    ctx->extradata = static_cast<uint8_t*>(av.av_mallocz(extra->size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (ctx->extradata) {
      std::memcpy(ctx->extradata, extra->data(), extra->size());
      ctx->extradata_size = int(extra->size());
    }
  }
  // Must come before avcodec_open2, where the encoder works out its frame size from it. The option
  // belongs to the codec's private data, hence the search in children.
  if (av.av_codec_is_encoder(codec)) av.av_opt_set_int(ctx, "block_size", f.nBlockAlign, AV_OPT_SEARCH_CHILDREN);
  // avcodec_free_context also sets ctx to null, so a failed open returns null below.
  if (av.avcodec_open2(ctx, codec, nullptr) < 0) av.avcodec_free_context(&ctx);
  return ctx;
}

// MS ADPCM through FFmpeg's adpcm_ms encoder and decoder, one block at a time.
class AdpcmConverter final : public Converter {
 public:
  AdpcmConverter(bool encode, const std::vector<BYTE>& s, const std::vector<BYTE>& d)
      : encode_(encode), s_(Head(s)), d_(Head(d)), adpcm_(encode ? d : s) {
    // The block layout comes from the ADPCM side, which is the destination when encoding and the
    // source when decoding.
    const WAVEFORMATEX& a = encode_ ? d_ : s_;
    channels_ = a.nChannels;
    samplesPerBlock_ = AdpcmSamplesPerBlock(a.nBlockAlign, a.nChannels);
    block_ = a.nBlockAlign;
  }
  ~AdpcmConverter() override { Free(); }

  // For stereo blocks of 1024 bytes, with 1012 samples per channel, the encoder's source block is
  // 1012 * 2 * 2 = 4048 bytes.
  DWORD SourceBlock() const override { return encode_ ? samplesPerBlock_ * channels_ * 2 : block_; }
  // The encoder can take single PCM frames because carry_ gathers them into blocks; the decoder
  // holds nothing over and needs whole blocks.
  DWORD SourceUnit() const override { return encode_ ? channels_ * 2 : block_; }
  bool DestinationFor(DWORD bytes, DWORD& out) const override {
    // Rounded up because the last short block is padded and still written whole: 3000 stereo
    // frames at 1012 per block make 3 blocks.
    if (encode_) return Fits(CeilDiv(bytes / (channels_ * 2u), samplesPerBlock_) * block_, out);
    return Fits(uint64_t(bytes / block_) * samplesPerBlock_ * channels_ * 2, out);
  }
  bool SourceFor(DWORD bytes, DWORD& out) const override {
    // Only whole destination blocks count: 2500 bytes hold two 1024-byte blocks, so the source is
    // 2024 frames.
    if (encode_) return Fits(uint64_t(bytes / block_) * samplesPerBlock_ * channels_ * 2, out);
    return Fits(uint64_t(bytes / (channels_ * 2u) / samplesPerBlock_) * block_, out);
  }

  bool Reset() override {
    if (!av_) return false;
    Free();
    // Leftover samples belong to the old stream and must not open the new one.
    carry_.clear();
    const AVCodec* codec = encode_ ? av_->avcodec_find_encoder(AV_CODEC_ID_ADPCM_MS)
                                   : av_->avcodec_find_decoder(AV_CODEC_ID_ADPCM_MS);
    if (!codec) return false;
    AVSampleFormat fmt = AV_SAMPLE_FMT_S16;
    // Takes the first sample format the encoder offers; Encode fills both planar and packed
    // frames.
    if (encode_ && codec->sample_fmts) fmt = codec->sample_fmts[0];
    // The decoder is given what follows the basic header: samples per block, the pair count and
    // the pairs.
    std::vector<BYTE> extra(adpcm_.begin() + sizeof(WAVEFORMATEX), adpcm_.end());
    ctx_ = OpenCodec(*av_, codec, encode_ ? d_ : s_, fmt, encode_ ? nullptr : &extra);
    if (!ctx_) return false;
    // Encode copies exactly samplesPerBlock_ samples into each frame, and the reported sizes count
    // on block_ bytes per block. An encoder that settled on other numbers is refused.
    if (encode_ && (ctx_->frame_size != int(samplesPerBlock_) || ctx_->block_align != int(block_))) return false;
    frame_ = av_->av_frame_alloc();
    packet_ = av_->av_packet_alloc();
    return frame_ && packet_;
  }

  bool Convert(const BYTE* source, size_t size, bool end, std::vector<BYTE>& out) override {
    if (!ctx_ && !Reset()) return false;
    if (!encode_) {
      // A trailing piece shorter than a block is ignored. Nothing is held between calls, so `end`
      // makes no difference when decoding.
      for (size_t at = 0; at + block_ <= size; at += block_)
        if (!Decode(source + at, out)) return false;
      return true;
    }
    // With 1012-frame blocks, two calls of 1500 frames each write one block and leave 488, then
    // 976 frames; `end` pads the last 36.
    Append(carry_, source, size);
    const size_t blockBytes = SourceBlock();
    size_t at = 0;
    for (; at + blockBytes <= carry_.size(); at += blockBytes)
      if (!Encode(&carry_[at], out)) return false;
    carry_.erase(carry_.begin(), carry_.begin() + at);
    // A stream that ends on a block boundary gets no extra block of silence.
    if (end && !carry_.empty()) {
      carry_.resize(blockBytes, 0);  // the last block is filled with silence
      if (!Encode(carry_.data(), out)) return false;
      carry_.clear();
    }
    return true;
  }

 private:
  void Free() {
    if (!av_) return;  // nothing was made
    // These calls accept null and clear the pointers, so Free can run twice, and after a Reset
    // that stopped halfway.
    av_->avcodec_free_context(&ctx_);
    av_->av_frame_free(&frame_);
    av_->av_packet_free(&packet_);
  }

  bool Decode(const BYTE* block, std::vector<BYTE>& out) {
    // The block is copied into a packet because FFmpeg wants padding after the data, which the
    // caller's buffer need not have.
    if (av_->av_new_packet(packet_, int(block_)) < 0) return false;
    std::memcpy(packet_->data, block, block_);
    const int sent = av_->avcodec_send_packet(ctx_, packet_);
    av_->av_packet_unref(packet_);
    // A damaged block is skipped as a decoder in a player would.
    if (sent < 0) return true;
    while (av_->avcodec_receive_frame(ctx_, frame_) >= 0) {
      if (frame_->ch_layout.nb_channels == int(channels_)) AppendFrame(frame_, int(channels_), out);
      av_->av_frame_unref(frame_);
    }
    return true;
  }

  bool Encode(const BYTE* pcm, std::vector<BYTE>& out) {
    // Sample count, format and layout must be set before av_frame_get_buffer, which sizes the
    // buffers from them. `pcm` must hold a full block, SourceBlock() bytes.
    frame_->nb_samples = int(samplesPerBlock_);
    frame_->format = ctx_->sample_fmt;
    frame_->sample_rate = ctx_->sample_rate;
    if (av_->av_channel_layout_copy(&frame_->ch_layout, &ctx_->ch_layout) < 0) return false;
    if (av_->av_frame_get_buffer(frame_, 0) < 0) return false;
    const size_t n = samplesPerBlock_;
    if (ctx_->sample_fmt == AV_SAMPLE_FMT_S16P) {
      for (size_t i = 0; i < n; ++i)
        for (DWORD c = 0; c < channels_; ++c) std::memcpy(frame_->extended_data[c] + i * 2, pcm + (i * channels_ + c) * 2, 2);
    } else {
      std::memcpy(frame_->data[0], pcm, n * channels_ * 2);
    }
    const int sent = av_->avcodec_send_frame(ctx_, frame_);
    // The encoder keeps its own reference if it needs the data, so the frame can be emptied at
    // once and used for the next block.
    av_->av_frame_unref(frame_);
    if (sent < 0) return false;
    while (av_->avcodec_receive_packet(ctx_, packet_) >= 0) {
      Append(out, packet_->data, size_t(packet_->size));
      av_->av_packet_unref(packet_);
    }
    return true;
  }

  const ffmpeg::Api* av_ = ffmpeg::Av();
  bool encode_;
  WAVEFORMATEX s_, d_;
  std::vector<BYTE> adpcm_;
  DWORD channels_ = 1, samplesPerBlock_ = 0, block_ = 0;
  AVCodecContext* ctx_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  // PCM input still short of a whole block, used only when encoding; it holds less than
  // SourceBlock() bytes between successful calls.
  std::vector<BYTE> carry_;
};

// MPEG Layer-3 to 16-bit PCM through libmpg123 (its output is clipped).
class Mp3Decoder final : public Converter {
 public:
  Mp3Decoder(const WAVEFORMATEX& s, const WAVEFORMATEX& d) : s_(s), d_(d) {}
  ~Mp3Decoder() override { Free(); }

  // mpg123 finds the frame boundaries itself, so the input may be cut at any byte.
  DWORD SourceBlock() const override { return 1; }
  DWORD SourceUnit() const override { return 1; }
  // At 44100 Hz and 16000 bytes a second, 16000 source bytes give 44100 + 1152 = 45252 frames. The
  // division relies on IsUsableFormat having refused a zero byte rate.
  bool DestinationFor(DWORD bytes, DWORD& out) const override {
    // At the format's bit rate, plus one frame held back by the decoder.
    const uint64_t frames = CeilDiv(uint64_t(bytes) * s_.nSamplesPerSec, s_.nAvgBytesPerSec) + 1152;
    return Fits(frames * d_.nBlockAlign, out);
  }
  bool SourceFor(DWORD bytes, DWORD& out) const override {
    return Fits(uint64_t(bytes / d_.nBlockAlign) * s_.nAvgBytesPerSec / s_.nSamplesPerSec, out);
  }

  bool Reset() override {
    Free();
    if (!codecs::InitMpg123()) return false;
    int error = 0;
    handle_ = codecs::Mpg123().mpg123_new(nullptr, &error);
    if (!handle_) return false;
    codecs::Mpg123().mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clears the list of output formats and then allows just one, so mpg123 delivers 16-bit
    // samples at the stream's declared rate and channel count.
    codecs::Mpg123().mpg123_format_none(handle_);
    if (codecs::Mpg123().mpg123_format(handle_, long(s_.nSamplesPerSec),
                                       s_.nChannels == 1 ? MPG123_MONO : MPG123_STEREO,
                                       MPG123_ENC_SIGNED_16) != MPG123_OK)
      return false;
    return codecs::Mpg123().mpg123_open_feed(handle_) == MPG123_OK;
  }

  // `end` is unused: each call reads until the decoder asks for more input.
  bool Convert(const BYTE* source, size_t size, bool, std::vector<BYTE>& out) override {
    if (!handle_ && !Reset()) return false;
    if (size && codecs::Mpg123().mpg123_feed(handle_, source, size) != MPG123_OK) return false;
    unsigned char buffer[16384];
    for (;;) {
      size_t done = 0;
      const int rc = codecs::Mpg123().mpg123_read(handle_, buffer, sizeof buffer, &done);
      // Samples can arrive together with any return code, so they are stored before the code is
      // looked at.
      Append(out, buffer, done);
      if (rc == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0, encoding = 0;
        codecs::Mpg123().mpg123_getformat(handle_, &rate, &channels, &encoding);
        // The header inside the MP3 data decides the real format. If it disagrees with the
        // destination, the conversion fails rather than mix samples of another shape into the
        // output.
        if (rate != long(d_.nSamplesPerSec) || channels != d_.nChannels) return false;
        continue;
      }
      if (rc == MPG123_OK) continue;
      if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) return true;
      // A damaged frame: the decoder finds the next one by itself.
      if (done == 0) return true;
    }
  }

 private:
  void Free() {
    if (handle_) codecs::Mpg123().mpg123_delete(handle_);
    handle_ = nullptr;
  }
  WAVEFORMATEX s_, d_;
  mpg123_handle* handle_ = nullptr;
};

// 16-bit PCM to MPEG Layer-3 through LAME, constant bit rate.
class Mp3Encoder final : public Converter {
 public:
  Mp3Encoder(const WAVEFORMATEX& s, const WAVEFORMATEX& d) : s_(s), d_(d) {}
  ~Mp3Encoder() override { Free(); }

  DWORD SourceBlock() const override { return FrameSamples() * s_.nBlockAlign; }
  DWORD SourceUnit() const override { return s_.nBlockAlign; }
  bool DestinationFor(DWORD bytes, DWORD& out) const override {
    const uint64_t frames = bytes / s_.nBlockAlign;
    // The 7200 bytes are the headroom LAME asks for beyond the encoded data. One second at 44100
    // Hz and 16000 bytes a second reports 23200.
    return Fits(CeilDiv(frames * d_.nAvgBytesPerSec, s_.nSamplesPerSec) + 7200, out);
  }
  bool SourceFor(DWORD bytes, DWORD& out) const override {
    uint64_t frames = uint64_t(bytes) * s_.nSamplesPerSec / d_.nAvgBytesPerSec;
    // Trims to whole MP3 frames, but never below one: 16000 bytes at the same rates give 44100
    // samples, cut to 38 * 1152 = 43776.
    frames -= frames % FrameSamples();
    if (frames == 0) frames = FrameSamples();
    return Fits(frames * s_.nBlockAlign, out);
  }

  bool Reset() override {
    Free();
    if (codecs::LoadLame() == nullptr) return false;
    lame_ = codecs::Lame().lame_init();
    if (!lame_) return false;
    codecs::Lame().lame_set_num_channels(lame_, s_.nChannels);
    codecs::Lame().lame_set_in_samplerate(lame_, int(s_.nSamplesPerSec));
    codecs::Lame().lame_set_out_samplerate(lame_, int(d_.nSamplesPerSec));
    // LAME takes kilobits, so 16000 bytes a second become 128. Classify has already refused rates
    // that do not divide evenly.
    codecs::Lame().lame_set_brate(lame_, int(d_.nAvgBytesPerSec * 8 / 1000));
    codecs::Lame().lame_set_mode(lame_, s_.nChannels == 1 ? MONO : JOINT_STEREO);
    // The tag would put an extra frame at the start that must be rewritten once the length is
    // known, which a stream cannot do.
    codecs::Lame().lame_set_bWriteVbrTag(lame_, 0);
    codecs::Lame().lame_set_quality(lame_, 5);
    flushed_ = false;
    // Applies the settings above, so it has to come after them and before any encoding.
    return codecs::Lame().lame_init_params(lame_) >= 0;
  }

  bool Convert(const BYTE* source, size_t size, bool end, std::vector<BYTE>& out) override {
    // Once drained, only new source starts the next stream; another END
    // alone has nothing left to give.
    if (flushed_ && size / s_.nBlockAlign == 0) return true;
    // A flushed encoder has finished its stream, so new source after an end gets a new one.
    if ((!lame_ || flushed_) && !Reset()) return false;
    const int frames = int(size / s_.nBlockAlign);
    if (frames > 0) {
      pcm_.resize(size_t(frames) * s_.nChannels);
      // The copy gives LAME properly aligned shorts whatever the address of `source`; bytes past
      // the last whole frame are left out.
      std::memcpy(pcm_.data(), source, pcm_.size() * 2);
      // LAME's worst case, 1.25 bytes per sample frame plus 7200: 1152 frames need 8640 bytes.
      mp3_.resize(size_t(frames) * 5 / 4 + 7200);
      // The interleaved call expects two channels, so mono goes through the call with separate
      // channels and no right one.
      const int made = s_.nChannels == 1 ? codecs::Lame().lame_encode_buffer(lame_, pcm_.data(), nullptr, frames,
                                                                             mp3_.data(), int(mp3_.size()))
                                         : codecs::Lame().lame_encode_buffer_interleaved(lame_, pcm_.data(), frames,
                                                                                         mp3_.data(), int(mp3_.size()));
      if (made < 0) return false;
      // May add nothing: LAME holds samples back until it can complete a frame.
      Append(out, mp3_.data(), size_t(made));
    }
    if (end) {
      mp3_.resize(7200);
      const int made = codecs::Lame().lame_encode_flush(lame_, mp3_.data(), int(mp3_.size()));
      if (made < 0) return false;
      Append(out, mp3_.data(), size_t(made));
      flushed_ = true;
    }
    return true;
  }

 private:
  // Layer III frames carry 1152 samples at the MPEG-1 rates, 32000 Hz and up, and 576 at the lower
  // ones.
  DWORD FrameSamples() const { return s_.nSamplesPerSec >= 32000 ? 1152 : 576; }
  void Free() {
    if (lame_) codecs::Lame().lame_close(lame_);
    lame_ = nullptr;
  }
  WAVEFORMATEX s_, d_;
  lame_global_flags* lame_ = nullptr;
  bool flushed_ = false;
  std::vector<short> pcm_;
  std::vector<unsigned char> mp3_;
};

}  // namespace

std::vector<BYTE> CopyFormat(const WAVEFORMATEX* format) {
  if (!format) return {};
  WORD tag = 0;
  std::memcpy(&tag, &format->wFormatTag, sizeof tag);
  // Plain PCM may come as the 16-byte PCMWAVEFORMAT without cbSize, so nothing beyond those bytes
  // is read from the caller.
  const size_t bytes = tag == WAVE_FORMAT_PCM ? sizeof(PCMWAVEFORMAT) : sonvera::winmm::WaveFormatSize(format);
  if (!sonvera::winmm::IsValidWaveFormat(format, bytes)) return {};
  std::vector<BYTE> copy(bytes < sizeof(WAVEFORMATEX) ? sizeof(WAVEFORMATEX) : bytes, 0);
  std::memcpy(copy.data(), format, bytes);
  if (tag == WAVE_FORMAT_PCM) copy.resize(sizeof(WAVEFORMATEX), 0), copy[16] = copy[17] = 0;
  WAVEFORMATEX head = Head(copy);
  if (!IsUsableFormat(head)) return {};
  if (tag == WAVE_FORMAT_ADPCM) {
    // The extra bytes: samples per block, the number of coefficient pairs
    // and the pairs. Only the standard pairs can be decoded.
    if (head.cbSize < 32) return {};
    WORD samplesPerBlock = 0, count = 0;
    std::memcpy(&samplesPerBlock, &copy[18], 2);
    std::memcpy(&count, &copy[20], 2);
    // The declared count must match the block size, because the converter computes its own and
    // sizes its buffers and estimates by it.
    if (samplesPerBlock != AdpcmSamplesPerBlock(head.nBlockAlign, head.nChannels)) return {};
    // Two words and seven pairs take 4 + 7 * 4 = 32 bytes. More pairs are accepted if cbSize
    // covers them, but only the first seven are compared.
    if (count < 7 || size_t(head.cbSize) < 4 + size_t(count) * 4) return {};
    if (std::memcmp(&copy[22], kAdpcmCoefficients, sizeof kAdpcmCoefficients) != 0) return {};
  }
  if (tag == WAVE_FORMAT_MPEGLAYER3 && head.cbSize < MPEGLAYER3_WFX_EXTRA_BYTES) return {};
  return copy;
}

DWORD AdpcmSamplesPerBlock(DWORD blockAlign, DWORD channels) {
  if (channels == 0 || blockAlign <= 7 * channels) return 0;
  // Each channel has a 7-byte header that already contains two samples, and every later byte holds
  // two more. Mono blocks of 256 bytes give 249 * 2 + 2 = 500. A block with no data after its
  // headers gives 0.
  return (blockAlign - 7 * channels) * 2 / channels + 2;
}

bool IsMp3Rate(DWORD rate) {
  switch (rate) {
    case 8000: case 11025: case 12000: case 16000: case 22050: case 24000: case 32000: case 44100: case 48000:
      return true;
    default:
      return false;
  }
}

bool IsMp3Bitrate(DWORD rate, DWORD kbps) {
  static const DWORD mpeg1[] = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const DWORD mpeg2[] = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  // The lists differ by MPEG version, so 320 passes at 44100 Hz but not at 22050. The rate itself
  // is not checked here; IsUsableFormat does that.
  const DWORD* list = rate >= 32000 ? mpeg1 : mpeg2;
  for (int i = 0; i < 14; ++i)
    if (list[i] == kbps) return true;
  return false;
}

bool IsUsableFormat(const WAVEFORMATEX& f) {
  if (f.nSamplesPerSec < 1000 || f.nSamplesPerSec > 384000) return false;
  switch (f.wFormatTag) {
    case WAVE_FORMAT_PCM:
      return f.nChannels <= 8;
    case WAVE_FORMAT_ADPCM:
      // Seven header bytes and at least one data byte per channel, so the smallest mono or stereo
      // block still yields 4 samples and the divisions by samples per block hold.
      return f.nChannels <= 2 && f.wBitsPerSample == 4 && f.nBlockAlign >= 7 * f.nChannels + f.nChannels &&
             f.nBlockAlign <= 8192;
    case WAVE_FORMAT_MPEGLAYER3:
      // The byte rate is a divisor in the MP3 size estimates and so must not be zero.
      return f.nChannels <= 2 && IsMp3Rate(f.nSamplesPerSec) && f.nAvgBytesPerSec > 0;
    default:
      return false;
  }
}

Kind Classify(const WAVEFORMATEX& s, const WAVEFORMATEX& d) {
  if (!IsUsableFormat(s) || !IsUsableFormat(d)) return Kind::None;
  // Tested first because it is the only conversion that may change rate, channels or sample size.
  if (s.wFormatTag == WAVE_FORMAT_PCM && d.wFormatTag == WAVE_FORMAT_PCM) return Kind::PcmToPcm;
  if (s.wFormatTag == WAVE_FORMAT_PCM) {
    if (!IsPcm16(s) || !SameShape(s, d)) return Kind::None;
    if (d.wFormatTag == WAVE_FORMAT_ADPCM) {
      // FFmpeg's encoder makes blocks of a power of two only.
      const DWORD b = d.nBlockAlign;
      // Clearing the lowest set bit leaves 0 only for a power of two: 1024 & 1023 is 0, 1000 & 999
      // is 992. Decoding has no such limit.
      return (b & (b - 1)) == 0 && b >= 32 ? Kind::PcmToAdpcm : Kind::None;
    }
    // The bit rate must be a whole number of kilobits from the list: 16000 bytes a second is 128,
    // while 16001 is refused.
    if (d.wFormatTag == WAVE_FORMAT_MPEGLAYER3)
      return d.nAvgBytesPerSec * 8 % 1000 == 0 && IsMp3Bitrate(d.nSamplesPerSec, d.nAvgBytesPerSec * 8 / 1000)
                 ? Kind::PcmToMp3
                 : Kind::None;
    return Kind::None;
  }
  // The source is compressed from here on, so the destination must be 16-bit PCM; going from one
  // compressed format to another takes two conversions.
  if (!IsPcm16(d) || !SameShape(s, d)) return Kind::None;
  if (s.wFormatTag == WAVE_FORMAT_ADPCM) return Kind::AdpcmToPcm;
  if (s.wFormatTag == WAVE_FORMAT_MPEGLAYER3) return Kind::Mp3ToPcm;
  return Kind::None;
}

bool IsAvailable(Kind kind) {
  switch (kind) {
    case Kind::PcmToPcm: case Kind::PcmToAdpcm: case Kind::AdpcmToPcm: return ffmpeg::Av() != nullptr;
    // True without trying the libraries; if one fails to start, Reset fails and MakeConverter
    // returns null.
    case Kind::PcmToMp3: case Kind::Mp3ToPcm: return true;
    case Kind::None: return false;
  }
  return false;
}

std::unique_ptr<Converter> MakeConverter(Kind kind, const std::vector<BYTE>& s, const std::vector<BYTE>& d) {
  std::unique_ptr<Converter> c;
  switch (kind) {
    case Kind::PcmToPcm: c = std::make_unique<PcmConverter>(Head(s), Head(d)); break;
    case Kind::PcmToAdpcm: c = std::make_unique<AdpcmConverter>(true, s, d); break;
    case Kind::AdpcmToPcm: c = std::make_unique<AdpcmConverter>(false, s, d); break;
    case Kind::PcmToMp3: c = std::make_unique<Mp3Encoder>(Head(s), Head(d)); break;
    case Kind::Mp3ToPcm: c = std::make_unique<Mp3Decoder>(Head(s), Head(d)); break;
    case Kind::None: return nullptr;
  }
  // Resetting here means the caller gets a converter that is ready to run or null, and learns of a
  // codec failure before handing over any sound.
  if (!c->Reset()) return nullptr;
  return c;
}

}  // namespace sonvera::msacm::detail
