#include "conversion/detail/Mp3Scan.h"

#include <cstring>

#include "platform/fhmp3/FhMp3.h"

namespace conversion_detail {

bool ParseMp3Header(const uint8_t* h, Mp3Header& header) {
  int spf = 0, bitRate = 0, rate = 0;
  const int length = sonvera::fhmp3::FrameLength(h, &spf, &bitRate, &rate);
  if (length <= 0) return false;
  const int versionBits = (h[1] >> 3) & 3;
  header.version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : 2;
  header.layer = 4 - ((h[1] >> 1) & 3);
  header.sampleRate = rate;
  header.samplesPerFrame = spf;
  header.bitRate = bitRate;
  header.length = length;
  header.padded = ((h[2] >> 1) & 1) != 0;
  header.mono = ((h[3] >> 6) & 3) == 3;
  return true;
}

namespace {

void Count(Mp3Run& run, const Mp3Header& h) {
  ++run.frames;
  run.bitRateSum += uint64_t(h.bitRate);
  if (h.bitRate != run.header.bitRate) run.bitRateDiffers = true;
  if (h.sampleRate == 44100 || h.sampleRate == 22050) run.saw44100or22050 = true;
  if (h.padded)
    run.somePadded = true;
  else
    run.allPadded = false;
}

bool Accepted(const uint8_t* bytes, size_t count, size_t at) {
  Mp3Header h;
  if (at + 4 > count || !ParseMp3Header(bytes + at, h)) return false;
  size_t pos = at;
  for (int i = 0; i < 4; ++i) {
    const size_t next = pos + size_t(h.length);
    if (next + 4 > count) return false;
    Mp3Header n;
    if (!ParseMp3Header(bytes + next, n) || bytes[next + 1] != bytes[pos + 1]) return false;
    pos = next;
    h = n;
  }
  return true;
}

}  // namespace

size_t ContinueMp3Run(const uint8_t* bytes, size_t count, size_t at, Mp3Run& run) {
  while (at + 4 <= count) {
    Mp3Header h;
    // The run ends where the stream changes version, layer or rate.
    if (!ParseMp3Header(bytes + at, h) || bytes[at + 1] != bytes[run.first + 1] ||
        (bytes[at + 2] & 0x0C) != (bytes[run.first + 2] & 0x0C))
      break;
    if (at + size_t(h.length) > count) break;
    Count(run, h);
    at += size_t(h.length);
  }
  return at;
}

bool FindMp3Run(const uint8_t* bytes, size_t count, size_t from, size_t lastCandidate, Mp3Run& run) {
  if (bytes == nullptr || count < 4) return false;
  const size_t last = lastCandidate < count - 3 ? lastCandidate : count - 3;
  for (size_t at = from; at < last; ++at) {
    if (bytes[at] != 0xFF || !Accepted(bytes, count, at)) continue;
    run = Mp3Run();
    run.first = at;
    ParseMp3Header(bytes + at, run.header);
    run.end = ContinueMp3Run(bytes, count, at, run);
    return true;
  }
  return false;
}

bool ParseXingHeader(const uint8_t* frame, size_t available, const Mp3Header& header, XingHeader& xing) {
  xing = XingHeader();
  size_t offset;
  if (header.version == 0)
    offset = header.mono ? 21 : 36;
  else
    offset = header.mono ? 13 : 21;
  const size_t limit = available < size_t(header.length) ? available : size_t(header.length);
  if (offset + 8 > limit) return false;
  const uint8_t* p = frame + offset;
  if (std::memcmp(p, "Xing", 4) != 0 && std::memcmp(p, "Info", 4) != 0) return false;
  auto be32 = [](const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; };
  xing.flags = be32(p + 4);
  size_t at = offset + 8;
  auto take32 = [&](uint32_t& value) {
    if (at + 4 > limit) return false;
    value = be32(frame + at);
    at += 4;
    return true;
  };
  if (xing.HasFrames() && !take32(xing.frames)) return false;
  if (xing.HasBytes() && !take32(xing.bytes)) return false;
  if (xing.HasToc()) {
    if (at + 100 > limit) return false;
    std::memcpy(xing.toc, frame + at, 100);
    at += 100;
  }
  if ((xing.flags & 8) != 0 && !take32(xing.quality)) return false;
  xing.present = true;
  return true;
}

uint64_t Id3v2TagSize(const uint8_t* b) {
  if (b[0] != 'I' || b[1] != 'D' || b[2] != '3' || b[3] == 0xFF || b[4] == 0xFF) return 0;
  if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return 0;
  return 10 + (uint64_t(b[6]) << 21 | uint64_t(b[7]) << 14 | uint64_t(b[8]) << 7 | uint64_t(b[9]));
}

}  // namespace conversion_detail
