/*
 * Recognises a picture by its leading bytes and reads the size from fixed header positions; JPEG
 * alone needs a walk through its segments, done by Jpeg. Each branch checks the byte count before
 * reading. Width and height may already be written when the result is false, so use them only
 * after true.
 */
#include "media/detail/PictureProbe.h"

#include <cstdint>

namespace media_detail {

namespace {
uint32_t Be32(const BYTE* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const BYTE* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int32_t Le32(const BYTE* p) { return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }

bool Jpeg(const BYTE* d, size_t n, LONG& w, LONG& h) {
  size_t i = 2;
  while (i + 4 <= n) {
    if (d[i] != 0xFF) return false;
    BYTE marker = d[i + 1];
    // A marker may be preceded by extra 0xFF fill bytes.
    if (marker == 0xFF) {
      ++i;
      continue;
    }
    // These markers stand alone, with no length field to step over.
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      i += 2;
      continue;
    }
    size_t length = Be16(d + i + 2);
    if (length < 2) return false;
    // 0xC4, 0xC8 and 0xCC lie in the range but are not frame headers.
    bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (sof) {
      if (i + 9 > n || length < 7) return false;
      h = Be16(d + i + 5);
      w = Be16(d + i + 7);
      return w > 0 && h > 0;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;
    // The length counts its own two bytes but not the marker: a segment at 2 with length 16 ends
    // at 20.
    i += 2 + length;
  }
  return false;
}
}  // namespace

bool ProbePictureSize(const BYTE* d, size_t n, LONG& w, LONG& h) {
  if (!d) return false;
  if (n >= 26 && d[0] == 'B' && d[1] == 'M') {
    uint32_t headerSize = static_cast<uint32_t>(Le32(d + 14));
    // The 12-byte header stores 16-bit sizes.
    if (headerSize == 12) {
      w = Le16(d + 18);
      h = Le16(d + 20);
    } else if (headerSize >= 40 && n >= 26 + 4) {
      w = Le32(d + 18);
      // A negative height is a top-down picture; the most negative value
      // has no positive counterpart and is no picture size.
      const int32_t height = Le32(d + 22);
      if (height == INT32_MIN) return false;
      h = height < 0 ? -height : height;
    } else {
      return false;
    }
    return w > 0 && h > 0;
  }
  if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Jpeg(d, n, w, h);
  static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (n >= 24) {
    bool png = true;
    for (int i = 0; i < 8; ++i) png = png && d[i] == kPng[i];
    if (png) {
      if (Be32(d + 12) != 0x49484452) return false;  // "IHDR"
      w = static_cast<LONG>(Be32(d + 16));
      h = static_cast<LONG>(Be32(d + 20));
      return w > 0 && h > 0;
    }
  }
  if (n >= 10 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F' && d[3] == '8' && (d[4] == '7' || d[4] == '9') &&
      d[5] == 'a') {
    w = Le16(d + 6);
    h = Le16(d + 8);
    return w > 0 && h > 0;
  }
  // This signature is weak, so it is tried last and the entry count must be non-zero.
  if (n >= 22 && d[0] == 0 && d[1] == 0 && (d[2] == 1 || d[2] == 2) && d[3] == 0 && Le16(d + 4) > 0) {
    // One byte cannot hold 256, so the format stores it as 0.
    w = d[6] ? d[6] : 256;
    h = d[7] ? d[7] : 256;
    return true;
  }
  return false;
}

}  // namespace media_detail
