/*
 * Answers JPEG read calls from a caller-owned record, keeping no state between them. ijlRead
 * checks the source bytes, then either fills in the picture's dimensions or decodes into the
 * caller's rows. The whole-image path checks the pixel layout first, then hands the decoder two
 * callbacks: one accepts or refuses the header, the other places each row.
 */
#include "platform/ijl/Ijl.h"

#include <cstring>

#include "platform/gdiplus/detail/JpegRead.h"

namespace {

using sonvera::jpeg::Pixels;

// Channel count and colour must agree, so 3 with IJL_G is refused; pixels is assigned only on
// success.
bool LayoutOf(const JPEG_CORE_PROPERTIES& p, Pixels& pixels) {
  if (p.DIBChannels == 3 && p.DIBColor == IJL_BGR) pixels = Pixels::Bgr;
  else if (p.DIBChannels == 3 && p.DIBColor == IJL_RGB) pixels = Pixels::Rgb;
  else if (p.DIBChannels == 1 && p.DIBColor == IJL_G) pixels = Pixels::Gray;
  else return false;
  return true;
}

IJLERR ReadParams(JPEG_CORE_PROPERTIES& p) {
  sonvera::jpeg::Header header;
  if (!sonvera::jpeg::ReadHeader(p.JPGBytes, p.JPGSizeBytes, header)) return IJL_ERR_DATA;
  // Reached only after a good header, so a failed read leaves the earlier values in place.
  p.JPGWidth = static_cast<DWORD>(header.width);
  p.JPGHeight = static_cast<DWORD>(header.height);
  p.JPGChannels = static_cast<DWORD>(header.components);
  return IJL_OK;
}

IJLERR ReadWholeImage(JPEG_CORE_PROPERTIES& p) {
  Pixels pixels;
  if (p.DIBBytes == nullptr || !LayoutOf(p, pixels)) return IJL_INVALID_JPEG_PROPERTIES;
  // Widened before multiplying, so a large DIBWidth cannot wrap at 32 bits.
  const uint64_t rowBytes = uint64_t(p.DIBWidth) * p.DIBChannels;
  const uint64_t stride = rowBytes + p.DIBPadBytes;
  // Widening before the negation keeps the lowest int value representable.
  const uint64_t rows = p.DIBHeight < 0 ? uint64_t(-int64_t(p.DIBHeight)) : uint64_t(p.DIBHeight);
  IJLERR refusal = IJL_OK;
  auto choose = [&](const sonvera::jpeg::Header& header, Pixels& wanted) {
    // The caller's rows must have the picture's size: they are written
    // whole, and nothing beyond them.
    if (uint64_t(header.width) != p.DIBWidth || uint64_t(header.height) != rows) {
      refusal = IJL_INVALID_BUFFER;
      return false;
    }
    // Adobe CMYK pictures have no three-channel form here.
    if (header.cmyk) {
      refusal = IJL_UNSUPPORTED_FRAME;
      return false;
    }
    wanted = pixels;
    return true;
  };
  auto row = [&](int y, const uint8_t* line) {
    const uint64_t target = p.DIBHeight < 0 ? rows - 1 - uint64_t(y) : uint64_t(y);
    BYTE* out = p.DIBBytes + target * stride;
    std::memcpy(out, line, rowBytes);
    if (p.DIBPadBytes > 0) std::memset(out + rowBytes, 0, p.DIBPadBytes);
    return true;
  };
  switch (sonvera::jpeg::Decode(p.JPGBytes, p.JPGSizeBytes, choose, row)) {
    case sonvera::jpeg::Result::Ok:
      return IJL_OK;
    case sonvera::jpeg::Result::Stopped:
      // The row callback always returns true, so a refusal comes from choose, which records its
      // reason first.
      return refusal != IJL_OK ? refusal : IJL_INVALID_JPEG_PROPERTIES;
    default:
      return IJL_ERR_DATA;
  }
}

}  // namespace

// Overwrites the whole record, so buffers and sizes must be set after this call.
IJLERR ijlInit(JPEG_CORE_PROPERTIES* props) {
  if (props == nullptr) return IJL_INVALID_JPEG_PROPERTIES;
  *props = JPEG_CORE_PROPERTIES{};
  props->DIBChannels = 3;
  props->DIBColor = IJL_BGR;
  return IJL_OK;
}

IJLERR ijlRead(JPEG_CORE_PROPERTIES* props, IJLIOTYPE io) {
  if (props == nullptr) return IJL_INVALID_JPEG_PROPERTIES;
  if (props->JPGBytes == nullptr || props->JPGSizeBytes == 0) return IJL_INVALID_BUFFER;
  switch (io) {
    case IJL_JBUFF_READPARAMS:
      return ReadParams(*props);
    case IJL_JBUFF_READWHOLEIMAGE:
      return ReadWholeImage(*props);
  }
  return IJL_INVALID_JPEG_PROPERTIES;
}

IJLERR ijlFree(JPEG_CORE_PROPERTIES* props) {
  // Every read is complete in itself: the record holds nothing of ours.
  return props == nullptr ? IJL_INVALID_JPEG_PROPERTIES : IJL_OK;
}
