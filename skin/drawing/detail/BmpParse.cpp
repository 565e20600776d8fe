/*
 * Turns a bitmap file held in memory into a COVDIBData with its own header block and pixel buffer.
 * ParseBmp brings both header kinds into one 40-byte form, checks sizes and offsets against the
 * input, and only then allocates and copies. Failures after allocation go through Fail, so a
 * refused file leaves the result empty.
 */
#include "skin/drawing/detail/BmpParse.h"

#include <cstdlib>
#include <cstring>

namespace ovdib::detail {

namespace {

// The top byte is widened first, because shifting 0x80 or more by 24 as an int would run into the
// sign bit.
DWORD Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

bool Fail(COVDIBData& out) {
  out.Free();
  return false;
}

}  // namespace

bool ParseBmp(const BYTE* data, size_t size, COVDIBData& out) {
  out.Free();
  // 18 bytes reach just past the header size field, the last one read before the header kind is
  // known.
  if (data == nullptr || size < 14 + 4 || size > kMaxBmpFile) return false;
  if (Le16(data) != 0x4D42) return false;
  const DWORD pixelOffset = Le32(data + 10);
  const DWORD headerSize = Le32(data + 14);

  BITMAPINFOHEADER h = {};
  bool core = false;
  if (headerSize == 40) {
    if (size < 14 + 40) return false;
    std::memcpy(&h, data + 14, 40);
    // The fields as little-endian values whatever the host.
    h.biSize = 40;
    h.biWidth = static_cast<LONG>(Le32(data + 18));
    h.biHeight = static_cast<LONG>(Le32(data + 22));
    h.biPlanes = Le16(data + 26);
    h.biBitCount = Le16(data + 28);
    h.biCompression = Le32(data + 30);
    h.biXPelsPerMeter = static_cast<LONG>(Le32(data + 38));
    h.biYPelsPerMeter = static_cast<LONG>(Le32(data + 42));
    h.biClrUsed = Le32(data + 46);
    h.biClrImportant = Le32(data + 50);
  } else if (headerSize == 12) {
    // OS/2 core header: 16-bit width and height, planes, bit count.
    if (size < 14 + 12) return false;
    core = true;
    h.biSize = 40;
    h.biWidth = Le16(data + 18);
    h.biHeight = Le16(data + 20);
    h.biPlanes = Le16(data + 22);
    h.biBitCount = Le16(data + 24);
  } else {
    return false;
  }
  switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
  }
  // Top-down files are refused (the computed size would be negative).
  if (h.biWidth <= 0 || h.biHeight <= 0) return false;

  BITMAPINFOHEADER forCount = h;
  // h already claims 40 bytes, so the copy restores 12 for the colour count.
  if (core) forCount.biSize = 12;
  const UINT colors = ovdib::ColorTableEntries(forCount);
  if (colors > 256) return false;

  // Rows are padded to four bytes: 3 pixels of 24 bits are 72 bits, giving 12 bytes. In 64 bits
  // even the largest width and height do not overflow.
  const unsigned long long stride = ((static_cast<unsigned long long>(h.biBitCount) * h.biWidth + 31) / 32) * 4;
  const unsigned long long image = stride * static_cast<unsigned long long>(h.biHeight);
  // The offset is compared with the size first, since the unsigned subtraction would otherwise
  // wrap.
  if (image == 0 || image > kMaxBmpFile || pixelOffset > size || image > size - pixelOffset) return false;

  const size_t tableAt = 14 + headerSize;
  const size_t entrySize = core ? 3 : 4;
  if (tableAt + static_cast<size_t>(colors) * entrySize > size) return false;
  const bool masks = !core && h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32) &&
                     colors == 0;
  if (masks && tableAt + 12 > size) return false;

  out.flags = OVDIB_OWNS;
  out.header = static_cast<BITMAPINFO*>(std::calloc(1, kOVDIBHeaderBlock));
  out.bits = static_cast<BYTE*>(std::malloc(static_cast<size_t>(image)));
  if (out.header == nullptr || out.bits == nullptr) return Fail(out);

  h.biSizeImage = static_cast<DWORD>(image);
  h.biClrUsed = colors;
  out.header->bmiHeader = h;
  for (UINT i = 0; i < colors; ++i) {
    const BYTE* e = data + tableAt + i * entrySize;
    // File and RGBQUAD share the order blue, green, red; core entries have no fourth byte.
    out.header->bmiColors[i] = RGBQUAD{e[0], e[1], e[2], static_cast<BYTE>(core ? 0 : e[3])};
  }
  if (masks) {
    // BI_BITFIELDS: the three channel masks follow the header.
    DWORD* m = reinterpret_cast<DWORD*>(out.header->bmiColors);
    for (int i = 0; i < 3; ++i) m[i] = Le32(data + tableAt + i * 4);
  }
  std::memcpy(out.bits, data + pixelOffset, static_cast<size_t>(image));
  return true;
}

}  // namespace ovdib::detail
