/*
 * Finds an MPEG audio stream in a byte buffer and derives its bit rate and play length from the
 * headers alone. FindStream takes the first frame through ParseFirstFrame, which also looks there
 * for a Xing/Info or VBRI header, then counts the frames behind it with WalkFrames. The resulting
 * SStreamInfo and SFrameRun go to StreamValues, which asks StreamBitrate first because PlayLength
 * needs that rate when no frame count is stated. ParseFrameHeader supplies the frame length that
 * carries each step to the next header.
 */
#include "media/MpegAudioFrames.h"

#include <cstring>

namespace mpegaudio {

namespace {

DWORD Be16(const BYTE* p) { return DWORD(p[0]) << 8 | DWORD(p[1]); }
DWORD Be32(const BYTE* p) { return DWORD(p[0]) << 24 | DWORD(p[1]) << 16 | DWORD(p[2]) << 8 | DWORD(p[3]); }

// kbit/s by [version 1 / 2 and 2.5][layer I, II, III][index 1..14].
const WORD kBitrates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
// MPEG-1 rates; ParseFrameHeader shifts them right by the version, so 44100 becomes 22050 for
// version 1 and 11025 for version 2.
const DWORD kSampleRates[3] = {44100, 48000, 32000};

// Where a layer III frame's side information ends (the Xing/Info header
// stands there), counted from the frame's start.
size_t SideInfoEnd(const SFrameHeader& h) { return 4 + (h.version == 0 ? (h.mono ? 17 : 32) : (h.mono ? 9 : 17)); }

}  // namespace

bool ParseFrameHeader(const BYTE* p, SFrameHeader& h) {
  if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
  const int versionBits = (p[1] >> 3) & 3;  // 0 = 2.5, 2 = 2, 3 = 1
  const int layerBits = (p[1] >> 1) & 3;
  const int bitrateIndex = p[2] >> 4;
  const int rateIndex = (p[2] >> 2) & 3;
  // These values are reserved, except bit rate index 0, which is free format. Refusing them also
  // keeps the table lookups below inside their bounds: kBitrates has 15 columns and kSampleRates
  // three entries.
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return false;
  const bool mpeg1 = versionBits == 3;
  h.version = mpeg1 ? 0 : versionBits == 2 ? 1 : 2;
  h.layer = 4 - layerBits;
  h.mono = (p[3] >> 6) == 3;
  h.padded = ((p[2] >> 1) & 1) != 0;
  h.bitrate = DWORD(kBitrates[mpeg1 ? 0 : 1][h.layer - 1][bitrateIndex]) * 1000;
  h.sampleRate = kSampleRates[rateIndex] >> h.version;
  const DWORD padding = h.padded ? 1 : 0;
  if (h.layer == 1) {
    h.samplesPerFrame = 384;
    h.length = (12 * h.bitrate / h.sampleRate + padding) * 4;
  } else {
    h.samplesPerFrame = h.layer == 3 && !mpeg1 ? 576 : 1152;
    // 128 kbit/s at 44100 Hz in MPEG-1 layer III gives 144 * 128000 / 44100 = 417 bytes, 418 with
    // padding.
    h.length = h.samplesPerFrame / 8 * h.bitrate / h.sampleRate + padding;
  }
  return h.length >= 4;
}

size_t FindFrame(const BYTE* bytes, size_t count, size_t from, size_t last, int followers, SSameStream same,
                 EBeyond beyond) {
  if (bytes == nullptr || count < 4) return count;
  if (last > count - 3) last = count - 3;
  for (size_t at = from; at < last; ++at) {
    SFrameHeader h;
    if (bytes[at] != 0xFF || !ParseFrameHeader(bytes + at, h)) continue;
    bool found = true;
    size_t pos = at;
    for (int i = 0; i < followers && found; ++i) {
      // h holds the header parsed last, so each round steps by that frame's own length and
      // compares it with its direct successor.
      const size_t next = pos + h.length;
      if (next + 4 > count) {
        if (beyond == EBeyond::eStop) return count;
        found = beyond == EBeyond::eAccept;
        break;
      }
      found = ParseFrameHeader(bytes + next, h) && SameStream(bytes + pos, bytes + next, same);
      pos = next;
    }
    if (found) return at;
  }
  return count;
}

bool FindXingHeader(const BYTE* frame, size_t available, const SFrameHeader& header, SXingHeader& xing) {
  xing = SXingHeader();
  const size_t offset = SideInfoEnd(header);
  // The frame's end and the end of the bytes both bound the reads below, so data of a following
  // frame is never taken for header fields.
  const size_t limit = available < size_t(header.length) ? available : size_t(header.length);
  if (offset + 8 > limit) return false;
  const BYTE* p = frame + offset;
  if (std::memcmp(p, "Xing", 4) != 0 && std::memcmp(p, "Info", 4) != 0) return false;
  xing.flags = Be32(p + 4);
  size_t at = offset + 8;
  // Leaves value and position alone when four bytes do not fit. The chain of `complete` tests then
  // stops, since the fields are packed without gaps and a later one could not be located.
  auto take32 = [&](uint32_t& value) {
    if (at + 4 > limit) return false;
    value = Be32(frame + at);
    at += 4;
    return true;
  };
  bool complete = true;
  if (xing.HasFrames()) complete = take32(xing.frames);
  if (complete && xing.HasBytes()) complete = take32(xing.bytes);
  if (complete && xing.HasToc()) {
    complete = at + 100 <= limit;
    if (complete) std::memcpy(xing.toc, frame + at, 100);
    at += 100;
  }
  if (complete && (xing.flags & 8) != 0) complete = take32(xing.quality);
  xing.present = complete;
  // LAME's tag: the encoder's short name (9 bytes), revision and method,
  // low-pass, replay gains (4 + 2 + 2), flags, bit rate, then the delay and
  // the padding as two 12-bit values.
  if (complete && at + 24 <= limit) {
    const BYTE* name = frame + at;
    if (std::memcmp(name, "LAME", 4) == 0 || std::memcmp(name, "Lavf", 4) == 0 || std::memcmp(name, "Lavc", 4) == 0) {
      // 9 + 1 + 1 + 8 + 1 + 1 = 21 bytes lie before the delay. The bytes 24 04 50 (hex) give a
      // delay of 0x240 = 576 and a padding of 0x450 = 1104 samples.
      const BYTE* v = frame + at + 21;
      xing.hasEncoderDelay = true;
      xing.encoderDelay = uint32_t(v[0]) << 4 | uint32_t(v[1]) >> 4;
      xing.encoderPadding = uint32_t(v[1] & 0x0F) << 8 | uint32_t(v[2]);
    }
  }
  return true;
}

bool FindVbriHeader(const BYTE* frame, size_t available, const SFrameHeader& header, SVbriHeader& vbri) {
  vbri = SVbriHeader();
  constexpr size_t kOffset = 4 + 32;
  const size_t limit = available < size_t(header.length) ? available : size_t(header.length);
  if (kOffset + 18 > limit || std::memcmp(frame + kOffset, "VBRI", 4) != 0) return false;
  const BYTE* p = frame + kOffset;
  vbri.version = Be16(p + 4);
  vbri.delay = Be16(p + 6);
  vbri.quality = Be16(p + 8);
  vbri.bytes = Be32(p + 10);
  vbri.frames = Be32(p + 14);
  if (kOffset + 26 <= limit) {
    vbri.tocEntries = Be16(p + 18);
    vbri.tocScale = Be16(p + 20);
    vbri.tocEntryBytes = Be16(p + 22);
    vbri.tocEntryFrames = Be16(p + 24);
  }
  return true;
}

ULONGLONG Id3v2TagSize(const BYTE* b, bool strict) {
  if (b[0] != 'I' || b[1] != 'D' || b[2] != '3') return 0;
  if (strict && (b[3] == 0xFF || b[4] == 0xFF || ((b[6] | b[7] | b[8] | b[9]) & 0x80) != 0)) return 0;
  // Each size byte carries seven bits: 00 00 02 01 gives 2 * 128 + 1 = 257, with the ten header
  // bytes 267.
  ULONGLONG size = 10 + (ULONGLONG(b[6] & 0x7F) << 21 | ULONGLONG(b[7] & 0x7F) << 14 | ULONGLONG(b[8] & 0x7F) << 7 |
                         ULONGLONG(b[9] & 0x7F));
  if (b[3] == 4 && (b[5] & 0x10) != 0) size += 10;
  return size;
}

bool ParseFirstFrame(const BYTE* bytes, size_t count, size_t from, SStreamInfo& info, bool requireNext) {
  // The next frame must follow where this one ends (where the bytes reach
  // that far), which keeps a stray sync word from counting.
  const size_t at =
      FindFrame(bytes, count, from, count, 1, kLayerAndRate, requireNext ? EBeyond::eStop : EBeyond::eAccept);
  SFrameHeader h;
  if (at >= count || !ParseFrameHeader(bytes + at, h)) return false;
  info = SStreamInfo();
  info.audioStart = LONGLONG(at);
  info.sampleRate = h.sampleRate;
  info.samplesPerFrame = h.samplesPerFrame;
  info.channels = h.mono ? 1 : 2;
  info.bitrate = h.bitrate;
  SXingHeader xing;
  if (h.layer == 3 && FindXingHeader(bytes + at, count - at, h, xing)) {
    info.variableHeader = std::memcmp(bytes + at + SideInfoEnd(h), "Xing", 4) == 0;
    info.headerFrameBytes = h.length;
    info.frames = xing.frames;
    return true;
  }
  SVbriHeader vbri;
  if (FindVbriHeader(bytes + at, count - at, h, vbri)) {
    info.frames = vbri.frames;
    info.variableHeader = true;
    info.headerFrameBytes = h.length;
  }
  return true;
}

SFrameRun WalkFrames(const BYTE* bytes, size_t count, size_t at) {
  SFrameRun run;
  SFrameHeader first;
  if (at + 4 > count || !ParseFrameHeader(bytes + at, first)) return run;
  const BYTE* reference = bytes + at;
  // The frame at `at` is its own reference and is visited too, provided it is whole; otherwise the
  // run has no frames and its end equals `at`.
  run.end = WalkFrames(bytes, count, at, reference, kLayerAndRate, [&](const SFrameHeader& h) {
    ++run.frames;
    run.bitrateSum += h.bitrate;
    if (h.bitrate != first.bitrate) run.bitrateDiffers = true;
  });
  return run;
}

SFrameRun FindFrameRun(const BYTE* bytes, size_t count) {
  SStreamInfo info;
  if (!ParseFirstFrame(bytes, count, 0, info, true)) return SFrameRun();
  return WalkFrames(bytes, count, size_t(info.audioStart));
}

bool FindStream(const BYTE* bytes, size_t look, size_t count, bool requireNext, SStreamInfo& info, SFrameRun& run) {
  if (!ParseFirstFrame(bytes, look, 0, info, requireNext)) return false;
  // headerFrameBytes is 0 without a header frame, so the walk then starts at the first frame
  // itself. bitrateDiffers is measured against the first frame walked, not against info.bitrate.
  run = WalkFrames(bytes, count, size_t(info.audioStart) + info.headerFrameBytes);
  return true;
}

LONGLONG PlayLength(const SStreamInfo& info, LONGLONG audioBytes, double bitrate) {
  if (info.sampleRate == 0) return -1;
  if (info.frames != 0) {
    const LONGLONG samples = LONGLONG(info.frames) * info.samplesPerFrame;
    // Whole seconds and the remainder are scaled separately because samples * 10000000 could
    // overflow 64 bits. 1000 frames of 1152 samples at 44100 Hz are 26 s and 5400 samples, giving
    // 261224489.
    return samples / info.sampleRate * 10000000 + samples % info.sampleRate * 10000000 / info.sampleRate;
  }
  if (audioBytes <= 0) return -1;
  if (bitrate > 0.0 && bitrate != double(info.bitrate)) {
    const double length = double(audioBytes) * 8.0 / bitrate * 1e7;
    // Converting a double beyond the range of LONGLONG is undefined, hence the bound before the
    // cast.
    return length < 9.2e18 ? LONGLONG(length) : -1;
  }
  if (info.bitrate == 0) return -1;
  // Constant bit rate: what the frame walk would find within a frame.
  return audioBytes * 8 / info.bitrate * 10000000 + audioBytes * 8 % info.bitrate * 10000000 / info.bitrate;
}

bool StreamBitrate(const SStreamInfo& info, const SFrameRun& run, const SFrameRun& average, LONGLONG audioBytes,
                   double& bitrate, bool& variable) {
  bitrate = 0.0;
  variable = info.variableHeader || run.bitrateDiffers;
  if (info.sampleRate == 0 || info.bitrate == 0) return false;
  if (!variable) {
    bitrate = info.bitrate;
    return true;
  }
  const LONGLONG bytes = audioBytes - LONGLONG(info.headerFrameBytes);
  if (info.frames != 0 && bytes > 0) {
    const double seconds = double(info.frames) * info.samplesPerFrame / info.sampleRate;
    bitrate = double(bytes) * 8.0 / seconds;
    return true;
  }
  const SFrameRun& counted = average.frames != 0 ? average : run;
  if (counted.frames == 0) return false;
  // Frames of one run last equally long, so the plain mean is also the mean over time: 128, 128
  // and 320 kbit/s give 192.
  bitrate = counted.bitrateSum / counted.frames;
  return true;
}

SStreamValues StreamValues(const SStreamInfo& info, const SFrameRun& run, const SFrameRun& average,
                           LONGLONG audioBytes) {
  SStreamValues values;
  double bitrate = 0.0;
  // values.variable is set even when no rate is found, because StreamBitrate writes it before its
  // first return.
  if (StreamBitrate(info, run, average, audioBytes, bitrate, values.variable) && bitrate > 0.0 && bitrate < 1e7) {
    values.hasBitrate = true;
    values.bitrate = bitrate;
  }
  const LONGLONG headerFrame = values.variable ? LONGLONG(info.headerFrameBytes) : 0;
  // A rate of 0 makes PlayLength fall back on the first frame's; with a frame count in info the
  // rate is not used at all.
  values.length = PlayLength(info, audioBytes - headerFrame, values.variable ? bitrate : 0.0);
  return values;
}

}  // namespace mpegaudio
