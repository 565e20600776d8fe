/*
 * Encodes interleaved float samples to AAC through FFmpeg functions reached by a table of
 * pointers, behind a small C interface. AacEncOpen picks an encoder, fixes the sample format and
 * channel layout, and gives back a handle that owns the FFmpeg objects. AacEncEncode sends one
 * full frame per call, moves finished packets into a queue and copies from that queue to the
 * caller's buffer, so units that do not fit wait for a later call. A call without samples starts
 * the flush, after which no more samples are accepted, and it is repeated until AACENC_END.
 * AacEncClose frees everything, including units not yet taken.
 */
#include "platform/aacenc/AacEnc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

#include "platform/ffmpeg/FFmpeg.h"

namespace {

using sonvera::ffmpeg::Api;

constexpr int kAdtsHeader = 7;
// The position in this table is the rate index written into ADTS headers, so the order is part of
// the format.
constexpr int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};

// For example, 44100 gives 4. A rate outside the table gives -1, which AacEncOpen turns into a
// refusal, so the header writer always finds an index.
int RateIndex(int rate) {
  for (int i = 0; i < int(std::size(kRates)); ++i)
    if (kRates[i] == rate) return i;
  return -1;
}

// LC through FFmpeg's own encoder (the Fraunhofer library when that is all
// there is); SBR only through the Fraunhofer library, FFmpeg has no SBR
// encoder of its own.
const AVCodec* FindEncoder(const Api* av, int objectType) {
  // Without FFmpeg there is no encoder to find; callers pass the result of `Av()` on without
  // testing it first.
  if (av == nullptr) return nullptr;
  const AVCodec* codec = nullptr;
  if (objectType == 2) {
    codec = av->avcodec_find_encoder_by_name("aac");
    if (codec == nullptr) codec = av->avcodec_find_encoder_by_name("libfdk_aac");
  } else if (objectType == 5) {
    codec = av->avcodec_find_encoder_by_name("libfdk_aac");
  }
  return codec != nullptr && av->av_codec_is_encoder(codec) ? codec : nullptr;
}

bool Supports(const AVCodec* codec, AVSampleFormat format) {
  // An encoder that lists no formats counts as supporting none. A list, where present, ends with
  // AV_SAMPLE_FMT_NONE.
  if (codec->sample_fmts == nullptr) return false;
  for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
    if (*f == format) return true;
  return false;
}

}  // namespace

// Owns the context, frame and packet, while `av` is only borrowed. Destruction works at any stage
// of set-up, which lets AacEncOpen delete a half-built encoder on each error path.
struct AacEncoder {
  const Api* av = nullptr;
  AVCodecContext* context = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  AVSampleFormat format = AV_SAMPLE_FMT_FLTP;
  int channels = 0;
  int frameLength = 0;
  int objectType = 2;
  int transport = AACENC_TRANSPORT_RAW;
  // Set by the first flushing call and never cleared: FFmpeg takes no frames after the end signal,
  // so an encoder cannot be reused for a second stream.
  bool flushing = false;
  // Set when FFmpeg reports the end of the stream, so that later flushing calls no longer ask it
  // for packets.
  bool drained = false;
  // Units received from the encoder that the caller has not taken yet.
  std::deque<std::vector<uint8_t>> pending;

  ~AacEncoder() {
    if (av == nullptr) return;
    if (packet != nullptr) av->av_packet_free(&packet);
    if (frame != nullptr) av->av_frame_free(&frame);
    if (context != nullptr) av->avcodec_free_context(&context);
  }

  // Moves every packet the encoder has finished into `pending`.
  int Receive() {
    for (;;) {
      const int r = av->avcodec_receive_packet(context, packet);
      // EAGAIN means that the encoder wants more input. It is the normal end of a round, also when
      // no packet came out because of the encoder's delay.
      if (r == AVERROR(EAGAIN)) return AACENC_OK;
      if (r == AVERROR_EOF) {
        drained = true;
        return AACENC_OK;
      }
      if (r < 0) return AACENC_ENCODE_ERROR;
      // A packet without bytes is not an access unit and would otherwise reach the caller as a
      // unit of size 0 or a bare header.
      if (packet->size <= 0) {
        av->av_packet_unref(packet);
        continue;
      }
      std::vector<uint8_t> unit;
      const size_t header = transport == AACENC_TRANSPORT_ADTS ? kAdtsHeader : 0;
      unit.resize(header + size_t(packet->size));
      // The bytes are copied because the packet's buffer is released below, while the unit may
      // stay in the queue over several calls.
      std::memcpy(unit.data() + header, packet->data, size_t(packet->size));
      if (header != 0) WriteAdtsHeader(unit);
      av->av_packet_unref(packet);
      pending.push_back(std::move(unit));
    }
  }

  void WriteAdtsHeader(std::vector<uint8_t>& unit) const {
    // The length includes the seven header bytes and is spread over 13 bits: two in h[3], eight in
    // h[4], three in h[5]. For 371 these are 0, 46 (0x2E) and 3, and h[5] becomes 0x7F. A unit
    // must therefore stay below 8192 bytes.
    const unsigned length = unsigned(unit.size());
    const int profile = 1;  // LC; an SBR stream is signalled implicitly
    const int rateIndex = RateIndex(context->sample_rate);
    const int channelConfig = channels;
    uint8_t* h = unit.data();
    h[0] = 0xFF;
    h[1] = 0xF1;  // MPEG-4, layer 0, no CRC
    // For 44100 Hz stereo this is 0x40 | (4 << 2) | 0 = 0x50, and the low two bits of the channel
    // count make the next byte start with 0x80.
    h[2] = uint8_t((profile << 6) | ((rateIndex & 15) << 2) | ((channelConfig >> 2) & 1));
    h[3] = uint8_t(((channelConfig & 3) << 6) | ((length >> 11) & 3));
    h[4] = uint8_t((length >> 3) & 0xFF);
    h[5] = uint8_t(((length & 7) << 5) | 0x1F);
    h[6] = 0xFC;  // buffer fullness 0x7FF (variable), one raw block
  }

  int Hand(AacEncOutput* out) {
    out->size = 0;
    out->unitCount = 0;
    // At most 16 units go out per call, the size of `unitSizes`; the rest stay queued in order.
    while (!pending.empty() && out->unitCount < std::size(out->unitSizes)) {
      const std::vector<uint8_t>& unit = pending.front();
      // `size` never exceeds `capacity`, so the subtraction cannot wrap. If the first unit does
      // not fit, the call fails with nothing taken; if a later one does not fit, the call succeeds
      // with those before it.
      if (unit.size() > out->capacity - out->size) {
        if (out->unitCount == 0) return AACENC_OUTPUT_TOO_SMALL;
        break;
      }
      std::memcpy(out->data + out->size, unit.data(), unit.size());
      out->size += uint32_t(unit.size());
      out->unitSizes[out->unitCount++] = uint32_t(unit.size());
      pending.pop_front();
    }
    return AACENC_OK;
  }
};

extern "C" {

int AacEncIsAvailable(int32_t objectType) {
  return FindEncoder(sonvera::ffmpeg::Av(), objectType) != nullptr ? 1 : 0;
}

int AacEncOpen(const AacEncConfig* config, AacEncoder** encoder) {
  if (encoder == nullptr) return AACENC_INVALID_ARGUMENT;
  *encoder = nullptr;
  if (config == nullptr || (config->channelMode != 1 && config->channelMode != 2) || config->bitRate <= 0 ||
      (config->objectType != 2 && config->objectType != 5) ||
      (config->transport != AACENC_TRANSPORT_RAW && config->transport != AACENC_TRANSPORT_ADTS))
    return AACENC_INVALID_ARGUMENT;
  const Api* av = sonvera::ffmpeg::Av();
  const AVCodec* codec = FindEncoder(av, config->objectType);
  // A missing encoder is reported ahead of an unsuitable rate, so a caller sees
  // AACENC_NOT_AVAILABLE whatever rate it asked for.
  if (codec == nullptr) return AACENC_NOT_AVAILABLE;
  // The ADTS header carries a rate index: only the standard rates.
  if (RateIndex(config->sampleRate) < 0) return AACENC_UNSUPPORTED;

  // The encoder's statistics at close would go to the standard error of
  // the program; FFmpeg's log is off for the whole process, as for ADPCM.
  av->av_log_set_level(AV_LOG_QUIET);
  auto* e = new (std::nothrow) AacEncoder();
  if (e == nullptr) return AACENC_OUT_OF_MEMORY;
  e->av = av;
  // The mode can serve as the channel count because only 1 and 2 got past the check above.
  e->channels = config->channelMode;
  e->objectType = config->objectType;
  e->transport = config->transport;
  // Planar float is preferred because the input samples then only need to be sorted by channel;
  // 16-bit input also needs scaling and limiting.
  if (Supports(codec, AV_SAMPLE_FMT_FLTP))
    e->format = AV_SAMPLE_FMT_FLTP;
  else if (Supports(codec, AV_SAMPLE_FMT_S16))
    e->format = AV_SAMPLE_FMT_S16;
  else {
    delete e;
    return AACENC_UNSUPPORTED;
  }
  e->context = av->avcodec_alloc_context3(codec);
  e->frame = av->av_frame_alloc();
  e->packet = av->av_packet_alloc();
  // The three results are tested together; the destructor frees whichever of them exist.
  if (e->context == nullptr || e->frame == nullptr || e->packet == nullptr) {
    delete e;
    return AACENC_OUT_OF_MEMORY;
  }
  AVCodecContext* c = e->context;
  c->sample_rate = config->sampleRate;
  c->sample_fmt = e->format;
  c->bit_rate = config->bitRate;
  c->time_base = AVRational{1, config->sampleRate};
  av->av_channel_layout_default(&c->ch_layout, e->channels);
  c->profile = config->objectType == 5 ? FF_PROFILE_AAC_HE : FF_PROFILE_AAC_LOW;
  // The stream configuration goes into the container, not into every unit.
  c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // "aac_coder" is an option of FFmpeg's own encoder, so it is not set for the Fraunhofer one.
  // Qualities 1, 2 and 3 all select the same search.
  if (std::strcmp(codec->name, "aac") == 0) {
    // Quality: the fast coder, or the two-loop search of the better files.
    av->av_opt_set(c->priv_data, "aac_coder", config->quality <= 0 ? "fast" : "twoloop", 0);
  }
  if (av->avcodec_open2(c, codec, nullptr) < 0) {
    delete e;
    return AACENC_UNSUPPORTED;
  }
  // The frame size is known only after the encoder is open. Callers must size their input by it;
  // 1024 stands in when the encoder names none.
  e->frameLength = c->frame_size > 0 ? c->frame_size : 1024;
  *encoder = e;
  return AACENC_OK;
}

int AacEncGetFrameLength(const AacEncoder* encoder, int32_t* samples) {
  if (encoder == nullptr || samples == nullptr) return AACENC_INVALID_ARGUMENT;
  *samples = encoder->frameLength;
  return AACENC_OK;
}

int AacEncGetInfo(const AacEncoder* encoder, AacEncInfo* info) {
  if (encoder == nullptr || info == nullptr) return AACENC_INVALID_ARGUMENT;
  std::memset(info, 0, sizeof(*info));
  const AVCodecContext* c = encoder->context;
  const int ascBytes = std::min<int>(c->extradata_size, int(sizeof(info->asc)));
  // Without a stream configuration the call fails and leaves `info` zeroed, since a decoder or
  // container could not be set up from it.
  if (ascBytes <= 0) return AACENC_ENCODE_ERROR;
  std::memcpy(info->asc, c->extradata, size_t(ascBytes));
  info->ascBits = ascBytes * 8;
  info->sampleRate = c->sample_rate;
  info->bitRate = int32_t(c->bit_rate);
  // An encoder that sets no maximum leaves it at 0, so the average rate is reported as the
  // maximum.
  info->maxBitRate = int32_t(std::max<int64_t>(c->rc_max_rate, c->bit_rate));
  // The largest access unit the standard allows: 6144 bits a channel.
  info->bufferBits = 6144 * encoder->channels;
  info->samplesPerUnit = encoder->frameLength;
  info->delay = c->initial_padding;
  return AACENC_OK;
}

int AacEncEncode(AacEncoder* encoder, const float* samples, uint32_t count, AacEncOutput* output) {
  if (encoder == nullptr || output == nullptr || output->data == nullptr) return AACENC_INVALID_ARGUMENT;
  const Api* av = encoder->av;
  if (samples != nullptr && count != 0) {
    // Exactly one full frame is accepted, 1024 x 2 = 2048 floats for stereo LC. The caller has to
    // fill up a shorter last block itself, and samples after the flush has begun are refused.
    if (encoder->flushing || count != uint32_t(encoder->frameLength * encoder->channels))
      return AACENC_INVALID_ARGUMENT;
    AVFrame* f = encoder->frame;
    // The encoder may still hold a reference to the last frame's buffer, so that one is let go and
    // a new one allocated instead of being overwritten.
    av->av_frame_unref(f);
    f->nb_samples = encoder->frameLength;
    f->format = encoder->format;
    f->sample_rate = encoder->context->sample_rate;
    if (av->av_channel_layout_copy(&f->ch_layout, &encoder->context->ch_layout) < 0 ||
        av->av_frame_get_buffer(f, 0) < 0)
      return AACENC_OUT_OF_MEMORY;
    const int n = encoder->frameLength, ch = encoder->channels;
    if (encoder->format == AV_SAMPLE_FMT_FLTP) {
      for (int c = 0; c < ch; ++c) {
        auto* plane = reinterpret_cast<float*>(f->data[c]);
        // Sorts the interleaved input into planes: in stereo, sample 10 of the second channel
        // comes from samples[21].
        for (int i = 0; i < n; ++i) plane[i] = samples[size_t(i) * size_t(ch) + size_t(c)];
      }
    } else {
      auto* out = reinterpret_cast<int16_t*>(f->data[0]);
      for (int i = 0; i < n * ch; ++i) {
        // Full scale 1.0 would become 32768, one more than an int16_t holds, so it is limited to
        // 32767, while -1.0 reaches -32768 exactly.
        const float v = std::clamp(samples[i] * 32768.0f, -32768.0f, 32767.0f);
        out[i] = int16_t(std::lrint(v));
      }
    }
    if (av->avcodec_send_frame(encoder->context, f) < 0) return AACENC_ENCODE_ERROR;
    if (encoder->Receive() != AACENC_OK) return AACENC_ENCODE_ERROR;
    // By now the frame has been consumed, even if this returns AACENC_OUTPUT_TOO_SMALL. Passing
    // the same samples again would encode them twice.
    return encoder->Hand(output);
  }
  // Flushing.
  if (!encoder->flushing) {
    encoder->flushing = true;
    if (av->avcodec_send_frame(encoder->context, nullptr) < 0) return AACENC_ENCODE_ERROR;
  }
  // After the end signal one successful round fetches all remaining packets and sets `drained`.
  // The encoder is not asked again while units are queued, so a long tail is handed out over
  // several calls.
  if (encoder->pending.empty() && !encoder->drained && encoder->Receive() != AACENC_OK) return AACENC_ENCODE_ERROR;
  if (encoder->pending.empty()) {
    output->size = 0;
    output->unitCount = 0;
    return AACENC_END;
  }
  return encoder->Hand(output);
}

void AacEncClose(AacEncoder* encoder) { delete encoder; }

}  // extern "C"
