// The MP3 kits over LAME and mpg123.

#include "platform/fhmp3/FhMp3.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>
#include <vector>

#include "platform/codecs/Codecs.h"

namespace codecs = sonvera::codecs;

namespace sonvera::fhmp3 {

// Turns float samples into MP3 through LAME and MP3 into float samples through mpg123. An encoder
// goes through create, an optional request to keep the Info frame, start, encode calls that offer
// samples, then empty calls that flush and drain; bytes LAME makes beyond the caller's buffer wait
// in the instance's queue. A decoder moves at most one frame per call: FrameLength finds the
// header, that many bytes are fed to the library, and Pull copies the decoded floats out. The
// count of bytes still owed to the current frame lives in the decoder, so a frame may arrive over
// several calls.
int FrameLength(const uint8_t* h, int* samplesPerFrame, int* bitRate, int* sampleRate) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  const int version = (h[1] >> 3) & 3;  // 0: 2.5, 2: 2, 3: 1
  const int layer = (h[1] >> 1) & 3;    // 1: III, 2: II, 3: I
  const int bitrateIndex = (h[2] >> 4) & 15;
  const int rateIndex = (h[2] >> 2) & 3;
  const int padding = (h[2] >> 1) & 1;
  // Reserved codes have no table entry; index 15 would also read past the 15 columns of kBitrates.
  // Index 0 is free format, whose header does not give the bit rate, so no length can be worked
  // out.
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
  static const int kBitrates[2][3][15] = {
      // MPEG-1: layer I, II, III
      {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
       {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
      // MPEG-2 and 2.5
      {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
       {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
  static const int kRates[3] = {44100, 48000, 32000};
  const bool mpeg1 = version == 3;
  // MPEG-2 halves the MPEG-1 rates and 2.5 quarters them: 44100 becomes 22050, then 11025.
  const int rate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
  const int kbps = kBitrates[mpeg1 ? 0 : 1][3 - layer][bitrateIndex];
  int spf, length;
  if (layer == 3) {  // layer I
    spf = 384;
    length = (12 * kbps * 1000 / rate + padding) * 4;
  } else if (layer == 2) {  // layer II
    spf = 1152;
    length = 144 * kbps * 1000 / rate + padding;
  } else {
    spf = mpeg1 ? 1152 : 576;
    // The factor is samples per frame over eight bits. FF FB 90 is 128 kbit/s at 44100 Hz: 144 *
    // 128000 / 44100 truncates to 417, or 418 with padding. MPEG-2 at 64 kbit/s and 24000 Hz gives
    // 72 * 64000 / 24000 = 192.
    length = (mpeg1 ? 144 : 72) * kbps * 1000 / rate + padding;
  }
  // Reached for valid headers only; after a return of 0 the caller's variables keep their old
  // values.
  if (samplesPerFrame) *samplesPerFrame = spf;
  if (bitRate) *bitRate = kbps * 1000;
  if (sampleRate) *sampleRate = rate;
  return length;
}

}  // namespace sonvera::fhmp3

using sonvera::fhmp3::FrameLength;

// ---------------------------------------------------------------------------
// Encoder

struct FhMp3Encoder {
  lame_t lame = nullptr;
  int channels = 2;
  // After creation this is LAME's output rate, which can differ from the input rate.
  int sampleRate = 44100;
  int bitRate = 0;
  bool started = false;
  bool flushed = false;
  // LAME puts an empty frame in front for its Info frame: it is handed out
  // when the caller asked to keep it, else dropped from the stream.
  bool keepInfoFrame = false;
  // Set when LAME first gives bytes, so the length of its leading frame is asked for once.
  bool outputSeen = false;
  // What is left to discard of LAME's empty frame; it can run over several encode calls.
  size_t dropBytes = 0;
  std::vector<uint8_t> queue;  // encoded bytes not handed out yet
  // Index of the first byte not handed out; moving it saves shifting the vector at each call.
  size_t queueStart = 0;
};

namespace {

void Silence(const char*, va_list) {}

// Input taken per encode call at most: two MPEG-1 frames, so that what
// waits in the queue stays near one call's output capacity.
constexpr int kFramesPerCall = 2 * 1152;

// Hands out the oldest waiting bytes, up to the capacity. The queue is cleared only once it is
// fully drained, so a partly read queue keeps its earlier bytes until then.
void Emit(FhMp3Encoder& e, int capacity, uint8_t* output, int* outBytes) {
  const size_t waiting = e.queue.size() - e.queueStart;
  const size_t n = std::min(waiting, size_t(capacity));
  // An empty vector may give a null pointer, which memcpy must not get even for zero bytes.
  if (n) std::memcpy(output, e.queue.data() + e.queueStart, n);
  e.queueStart += n;
  if (e.queueStart == e.queue.size()) {
    e.queue.clear();
    e.queueStart = 0;
  }
  *outBytes = int(n);
}

// Queues what an encode or flush call wrote to scratch, less the frame to drop. A negative count
// is a LAME error; zero is normal while LAME still buffers input, and leaves outputSeen unset.
bool Append(FhMp3Encoder& e, int produced, const std::vector<uint8_t>& scratch) {
  if (produced < 0) return false;
  int from = 0;
  if (produced > 0 && !e.outputSeen) {
    // With the first frame out LAME knows whether its empty frame leads the
    // stream (it leaves it out when the Info frame would not fit a frame of
    // the stream's bit rate) and how long it is.
    e.outputSeen = true;
    unsigned char probe[1];
    // With size 0 LAME writes nothing and returns the length it would need.
    const size_t reserved = codecs::Lame().lame_get_lametag_frame(e.lame, probe, 0);
    if (!e.keepInfoFrame) e.dropBytes = reserved;
  }
  if (e.dropBytes > 0) {
    // With 417 bytes to drop and 300 produced, all 300 go now and 117 remain for the next call.
    from = int(std::min(e.dropBytes, size_t(produced)));
    e.dropBytes -= size_t(from);
  }
  e.queue.insert(e.queue.end(), scratch.begin() + from, scratch.begin() + produced);
  return true;
}

}  // namespace

extern "C" {

int FhMp3EncCreate(FhMp3Encoder** encoder, int sampleRate, int bitRate, int channels, int flag, int rateMode) {
  if (!encoder) return FHMP3_INVALID_ARGUMENT;
  *encoder = nullptr;
  if (channels < 1 || channels > 2 || sampleRate < 8000 || sampleRate > 192000 || rateMode < 0 || rateMode > 5)
    return FHMP3_BAD_CONFIGURATION;
  // The bit rate is checked in constant mode only; variable modes ignore it.
  if (rateMode == 0 && (bitRate < 8000 || bitRate > 320000)) return FHMP3_BAD_CONFIGURATION;
  if (codecs::LoadLame() == nullptr) return FHMP3_CODEC_ERROR;
  auto* e = new (std::nothrow) FhMp3Encoder;
  if (!e) return FHMP3_OUT_OF_MEMORY;
  e->lame = codecs::Lame().lame_init();
  if (!e->lame) {
    delete e;
    return FHMP3_OUT_OF_MEMORY;
  }
  codecs::Lame().lame_set_errorf(e->lame, Silence);
  codecs::Lame().lame_set_debugf(e->lame, Silence);
  codecs::Lame().lame_set_msgf(e->lame, Silence);
  codecs::Lame().lame_set_in_samplerate(e->lame, sampleRate);
  codecs::Lame().lame_set_num_channels(e->lame, channels);
  codecs::Lame().lame_set_mode(e->lame, channels == 1 ? MONO : JOINT_STEREO);
  // In LAME a lower quality number means a slower, more careful search.
  codecs::Lame().lame_set_quality(e->lame, flag ? 2 : 5);
  // LAME keeps the first frame for its Info frame (dropped again unless
  // the caller asks to keep it, FhMp3EncKeepInfoFrame).
  codecs::Lame().lame_set_bWriteVbrTag(e->lame, 1);
  if (rateMode == 0) {
    codecs::Lame().lame_set_VBR(e->lame, vbr_off);
    // LAME takes kbit/s, so 128000 becomes 128 and a remainder below 1000 is cut off.
    codecs::Lame().lame_set_brate(e->lame, bitRate / 1000);
  } else {
    codecs::Lame().lame_set_VBR(e->lame, vbr_mtrh);
    codecs::Lame().lame_set_VBR_q(e->lame, 2 * (rateMode - 1));  // 0, 2, 4, 6, 8
  }
  if (codecs::Lame().lame_init_params(e->lame) < 0) {
    codecs::Lame().lame_close(e->lame);
    delete e;
    return FHMP3_BAD_CONFIGURATION;
  }
  e->channels = channels;
  // Read back after lame_init_params, because LAME may choose another output rate or bit rate than
  // the one asked for.
  e->sampleRate = codecs::Lame().lame_get_out_samplerate(e->lame);
  e->bitRate = rateMode == 0 ? codecs::Lame().lame_get_brate(e->lame) * 1000 : 0;
  *encoder = e;
  return FHMP3_OK;
}

// Only opens the gate that the encode call checks and zeroes the caller's count; LAME itself was
// set up at creation.
int FhMp3EncStart(FhMp3Encoder* e, int64_t* sampleCount) {
  if (!e || !sampleCount) return FHMP3_INVALID_ARGUMENT;
  if (e->started) return FHMP3_CODEC_ERROR;  // one stream per instance
  e->started = true;
  *sampleCount = 0;
  return FHMP3_OK;
}

int FhMp3EncKeepInfoFrame(FhMp3Encoder* e) {
  if (!e) return FHMP3_INVALID_ARGUMENT;
  // Once encoding runs, Append may already have dropped the frame, so the choice has to come
  // before the start.
  if (e->started) return FHMP3_CODEC_ERROR;
  e->keepInfoFrame = true;
  return FHMP3_OK;
}

int FhMp3EncGetInfoFrame(FhMp3Encoder* e, uint8_t* output, int capacity, int* bytes) {
  if (!e || !output || !bytes || capacity < 0) return FHMP3_INVALID_ARGUMENT;
  *bytes = 0;
  // The frame count, byte count and padding in the Info frame are final only after the flush.
  if (!e->flushed) return FHMP3_CODEC_ERROR;
  if (!e->keepInfoFrame) return FHMP3_OK;
  const size_t n = codecs::Lame().lame_get_lametag_frame(e->lame, output, size_t(capacity));
  // LAME returns the needed length without writing when the buffer is short: a capacity of 10 for
  // a 417-byte frame reports 417.
  if (n > size_t(capacity)) {
    *bytes = int(n);
    return FHMP3_OUTPUT_TOO_SMALL;
  }
  *bytes = int(n);
  return FHMP3_OK;
}

int FhMp3EncGetStreamInfo(FhMp3Encoder* e, int info[6]) {
  if (!e || !info) return FHMP3_INVALID_ARGUMENT;
  const int version = codecs::Lame().lame_get_version(e->lame);  // 0: MPEG-2, 1: MPEG-1, 2: MPEG-2.5
  info[0] = e->sampleRate;
  info[1] = e->channels;
  info[2] = e->bitRate;
  info[3] = codecs::Lame().lame_get_framesize(e->lame);
  info[4] = codecs::Lame().lame_get_encoder_delay(e->lame);
  info[5] = version == 1 ? 1 : version == 0 ? 2 : 25;
  return FHMP3_OK;
}

// Each call either takes samples, or flushes once when none are pending, and then hands out queued
// bytes. Zero bytes while samples are pending only means LAME is still buffering; zero bytes from
// a call with nothing pending means the stream is complete.
int FhMp3EncEncode(FhMp3Encoder* e, const float* samples, int* pending, int64_t* running, int capacity,
                   uint8_t* output, int* outBytes) {
  if (!e || !pending || !running || !output || !outBytes || capacity <= 0 || *pending < 0)
    return FHMP3_INVALID_ARGUMENT;
  *outBytes = 0;
  if (!e->started) return FHMP3_CODEC_ERROR;
  if (*pending > 0 && !samples) return FHMP3_INVALID_ARGUMENT;
  // The count is in floats over all channels, so stereo needs an even number.
  if (*pending % e->channels != 0) return FHMP3_INVALID_ARGUMENT;
  if (*pending > 0) {
    if (e->flushed) return FHMP3_CODEC_ERROR;
    // Take more only while what waits fits one call's output.
    if (e->queue.size() - e->queueStart < size_t(capacity)) {
      const int frames = std::min(*pending / e->channels, kFramesPerCall);
      // LAME's stated worst case is 1.25 bytes per sample plus 7200. An offer of 18432 stereo
      // floats is 9216 frames, of which 2304 are taken, with 10080 bytes of scratch.
      std::vector<uint8_t> scratch(size_t(frames) * 5 / 4 + 7200);
      int n;
      if (e->channels == 1) {
        // One channel has no second buffer, so the same pointer serves as left and right.
        n = codecs::Lame().lame_encode_buffer_ieee_float(e->lame, samples, samples, frames, scratch.data(),
                                                         int(scratch.size()));
      } else {
        n = codecs::Lame().lame_encode_buffer_interleaved_ieee_float(e->lame, samples, frames, scratch.data(),
                                                                     int(scratch.size()));
      }
      if (!Append(*e, n, scratch)) return FHMP3_CODEC_ERROR;
      *pending -= frames * e->channels;
      *running += frames * e->channels;
    }
  } else if (!e->flushed) {
    // A flush can need 7200 bytes by LAME's documentation; this allows 9504.
    std::vector<uint8_t> scratch(7200 + 2 * 1152);
    if (!Append(*e, codecs::Lame().lame_encode_flush(e->lame, scratch.data(), int(scratch.size())), scratch))
      return FHMP3_CODEC_ERROR;
    e->flushed = true;
  }
  Emit(*e, capacity, output, outBytes);
  return FHMP3_OK;
}

void FhMp3EncFree(FhMp3Encoder* e) {
  if (!e) return;
  codecs::Lame().lame_close(e->lame);
  delete e;
}

}  // extern "C"

// ---------------------------------------------------------------------------
// Decoder

struct FhMp3Decoder {
  mpg123_handle* mh = nullptr;
  bool primed = false;
  bool ended = false;       // no more input will come
  bool finished = false;    // END reported
  int frameLeft = 0;        // bytes of the current frame still to feed
  // Prime fills all three from the first header. Without it Pull supplies channels and rate from
  // mpg123, and the bit rate stays 0. A sample rate of 0 means the stream is not known yet.
  int bitRate = 0, channels = 0, sampleRate = 0;
};

namespace {

mpg123_handle* NewHandle() {
  int error = 0;
  mpg123_handle* mh = codecs::Mpg123().mpg123_new(nullptr, &error);
  if (!mh) return nullptr;
  codecs::Mpg123().mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_FLOAT, 0);
  // Clears mpg123's accepted formats, then allows mono and stereo floats at the nine MPEG rates.
  codecs::Mpg123().mpg123_format_none(mh);
  static const long kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
  for (long r : kRates) codecs::Mpg123().mpg123_format(mh, r, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  if (codecs::Mpg123().mpg123_open_feed(mh) != MPG123_OK) {
    codecs::Mpg123().mpg123_delete(mh);
    return nullptr;
  }
  return mh;
}

// One frame out of the library into the caller's floats, if it has one.
// Returns FHMP3_OK with *samples > 0, NEED_MORE, or an error.
int Pull(FhMp3Decoder& d, float* output, int capacity, int* samples) {
  // A format notice or an empty frame carries no samples, so the loop asks again until there is
  // audio, a need for input or an error.
  for (;;) {
    off_t frame = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    int r = codecs::Mpg123().mpg123_decode_frame(d.mh, &frame, &audio, &bytes);
    if (r == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      codecs::Mpg123().mpg123_getformat(d.mh, &rate, &channels, &encoding);
      // Values already learned stay, so a format change later in the stream does not alter the
      // reported info.
      if (!d.sampleRate) d.sampleRate = int(rate);
      if (!d.channels) d.channels = channels;
      continue;
    }
    if (r == MPG123_NEED_MORE || r == MPG123_DONE) return FHMP3DEC_NEED_MORE;
    if (r != MPG123_OK) return FHMP3_CODEC_ERROR;
    const size_t values = bytes / sizeof(float);
    if (values == 0) continue;  // a frame trimmed away (gapless start)
    // Tested before the copy, so a short buffer is not written at all.
    if (values > size_t(capacity)) return FHMP3_OUTPUT_TOO_SMALL;
    std::memcpy(output, audio, values * sizeof(float));
    *samples = int(values);
    return FHMP3_OK;
  }
}

}  // namespace

extern "C" {

int FhMp3DecCreate(FhMp3Decoder** decoder) {
  if (!decoder) return FHMP3_INVALID_ARGUMENT;
  *decoder = nullptr;
  if (!codecs::InitMpg123()) return FHMP3_CODEC_ERROR;
  auto* d = new (std::nothrow) FhMp3Decoder;
  if (!d) return FHMP3_OUT_OF_MEMORY;
  d->mh = NewHandle();
  if (!d->mh) {
    delete d;
    return FHMP3_OUT_OF_MEMORY;
  }
  *decoder = d;
  return FHMP3_OK;
}

int FhMp3DecPrime(FhMp3Decoder* d, const uint8_t* data, int length, int64_t fileSize, int, int) {
  if (!d || length < 0 || (length > 0 && !data) || fileSize < 0) return FHMP3_INVALID_ARGUMENT;
  d->primed = true;
  if (length == 0) return FHMP3_OK;
  // The first valid header whose successor (or the block's end) agrees.
  for (int at = 0; at + 4 <= length; ++at) {
    int spf = 0, bitRate = 0, rate = 0;
    const int n = FrameLength(data + at, &spf, &bitRate, &rate);
    if (n < 4) continue;
    // Sync bits can turn up by chance inside other data, so a following header must agree where
    // the block reaches it: a 417-byte frame at offset 0 is checked only if length is at least
    // 421.
    if (at + n + 4 <= length && FrameLength(data + at + n) == 0) continue;
    d->sampleRate = rate;
    // Channel mode 3 is mono; stereo, joint stereo and dual channel all have two.
    d->channels = ((data[at + 3] >> 6) & 3) == 3 ? 1 : 2;
    d->bitRate = bitRate;
    return FHMP3_OK;
  }
  return FHMP3_CODEC_ERROR;
}

int FhMp3DecDecode(FhMp3Decoder* d, const uint8_t* input, int length, int* consumed, float* output, int capacity,
                   int* samples, int* unused, int, int, uint8_t*, int*) {
  if (!d || !consumed || !samples || !output || capacity <= 0 || length < 0 || (length > 0 && !input))
    return FHMP3_INVALID_ARGUMENT;
  *consumed = 0;
  *samples = 0;
  if (unused) *unused = 0;
  if (d->finished) return FHMP3DEC_END;
  // A frame already complete inside the library comes first.
  int r = Pull(*d, output, capacity, samples);
  if (r != FHMP3DEC_NEED_MORE) return r;
  if (length == 0) {
    // The end is reported only when the library has nothing left, no input is offered and the end
    // was told.
    if (d->ended) {
      d->finished = true;
      return FHMP3DEC_END;
    }
    return FHMP3DEC_NEED_MORE;
  }
  int taken = 0;
  if (d->frameLeft == 0) {
    // Find the next frame header; bytes before it are skipped.
    int at = 0;
    int frame = 0;
    while (at + 4 <= length && (frame = FrameLength(input + at)) == 0) ++at;
    // For 8192 bytes without a header 8189 are consumed. With fewer than four bytes nothing is, so
    // the caller has to add more; after the end was told the rest is discarded.
    if (frame == 0) {
      // No header here: keep the last three bytes, which may start one.
      *consumed = d->ended ? length : std::max(0, length - 3);
      return FHMP3DEC_NEED_MORE;
    }
    taken = at;
    d->frameLeft = frame;
  }
  // Feeds no further than the current frame, so frames do not pile up in the library. A 417-byte
  // frame offered in pieces of 100 takes four calls of 100 and one of 17.
  const int feed = std::min(d->frameLeft, length - taken);
  if (codecs::Mpg123().mpg123_feed(d->mh, input + taken, size_t(feed)) != MPG123_OK) return FHMP3_CODEC_ERROR;
  d->frameLeft -= feed;
  *consumed = taken + feed;
  r = Pull(*d, output, capacity, samples);
  // *consumed stays set, so the caller moves past the bad bytes.
  if (r == FHMP3_CODEC_ERROR) {
    // A damaged frame: the library resynchronises on the next one.
    return FHMP3DEC_NEED_MORE;
  }
  return r;
}

int FhMp3DecGetStreamInfo(FhMp3Decoder* d, int* bitRate, int* channels, int* sampleRate) {
  if (!d || !bitRate || !channels || !sampleRate) return FHMP3_INVALID_ARGUMENT;
  if (!d->sampleRate) return FHMP3_CODEC_ERROR;
  *bitRate = d->bitRate;
  *channels = d->channels;
  *sampleRate = d->sampleRate;
  return FHMP3_OK;
}

int FhMp3DecReset(FhMp3Decoder* d) {
  if (!d) return FHMP3_INVALID_ARGUMENT;
  // Reopening the feed discards what mpg123 had buffered. The stream info is kept, but the end
  // mark is cleared and must be told again.
  if (codecs::Mpg123().mpg123_open_feed(d->mh) != MPG123_OK) return FHMP3_CODEC_ERROR;
  d->frameLeft = 0;
  d->ended = false;
  d->finished = false;
  return FHMP3_OK;
}

int FhMp3DecSetEndOfStream(FhMp3Decoder* d) {
  if (!d) return FHMP3_INVALID_ARGUMENT;
  // Only sets the mark; decode calls go on delivering held frames before they report the end.
  d->ended = true;
  return FHMP3_OK;
}

void FhMp3DecDestroy(FhMp3Decoder* d) {
  if (!d) return;
  codecs::Mpg123().mpg123_delete(d->mh);
  delete d;
}

}  // extern "C"
