/*
 * Fills, turns, dims and copies pictures of 24-bit pixels, and allocates packed pictures whose
 * header and pixels share one block. The turns share one pixel loop and differ just in the
 * coordinate mapping they hand to it. Brightness chooses between an SSE2 path and a byte path that
 * give equal results. Nothing is kept between calls, so the caller supplies buffers of the right
 * size. A picture from AllocPackedDib goes back through FreePackedDib, which works out the block's
 * size from the header.
 */
#include "video/PixelRoutines.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "foundation/GlobalMemory.h"
#include "video/PackedPicture.h"
#include "visuals/pictures/FastMem.h"

void InitBitmapInfoHeader(BITMAPINFOHEADER* header, int width, int height, int bitCount) {
  if (header == nullptr) return;
  std::memset(header, 0, sizeof *header);
  header->biSize = 40;
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bitCount);
  // A negative height (a top-down picture) still gives a positive size: width 10 and height -4
  // make rows of 32 bytes and a size of 128.
  header->biSizeImage = static_cast<DWORD>(Row24(width)) * static_cast<DWORD>(height < 0 ? -height : height);
  header->biXPelsPerMeter = 180;
  header->biYPelsPerMeter = 180;
}

void FillImageArea(BYTE* pixels, int width, int height, int rowStep, const BYTE colour[3]) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  for (int y = 0; y < height; ++y) {
    // The product is formed in ptrdiff_t, so it does not overflow int on 64-bit builds, and a
    // negative step walks backwards through memory. Bytes between the last pixel and the next row
    // stay untouched.
    BYTE* row = pixels + static_cast<ptrdiff_t>(y) * rowStep;
    for (int x = 0; x < width; ++x) {
      row[x * 3] = colour[0];
      row[x * 3 + 1] = colour[1];
      row[x * 3 + 2] = colour[2];
    }
  }
}

namespace {

// Memory address of the screen pixel (x, y) of a bottom-up picture.
inline const BYTE* At(const BYTE* bits, int stride, int height, int x, int y) {
  // Memory row 0 is the bottom line of the screen: with height 4, y 0 lies in memory row 3.
  return bits + static_cast<ptrdiff_t>(height - 1 - y) * stride + x * 3;
}
inline BYTE* At(BYTE* bits, int stride, int height, int x, int y) {
  return bits + static_cast<ptrdiff_t>(height - 1 - y) * stride + x * 3;
}

// The map must give a target inside outWidth x outHeight, as nothing checks it here. Source and
// destination have to be separate buffers, because pixels are written while others are still to be
// read. The padding of the destination rows is not written.
template <typename Map>
void Turn(const BYTE* source, int width, int height, BYTE* destination, int outWidth, int outHeight, Map map) {
  if (source == nullptr || destination == nullptr || width <= 0 || height <= 0) return;
  const int inStride = Row24(width);
  const int outStride = Row24(outWidth);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int tx = 0;
      int ty = 0;
      map(x, y, tx, ty);
      std::memcpy(At(destination, outStride, outHeight, tx, ty), At(source, inStride, height, x, y), 3);
    }
  }
}

}  // namespace

void RotateImageClockwise(const BYTE* source, int width, int height, BYTE* destination) {
  // A 4 x 3 source becomes 3 x 4: its top-left pixel (0, 0) lands at (2, 0), the top right, and
  // (3, 2) at (0, 3).
  Turn(source, width, height, destination, height, width, [&](int x, int y, int& tx, int& ty) {
    tx = height - 1 - y;
    ty = x;
  });
}

void RotateImageCounterClockwise(const BYTE* source, int width, int height, BYTE* destination) {
  // In a 4 x 3 source the top-right pixel (3, 0) lands at (0, 0) and the top-left one at (0, 3).
  Turn(source, width, height, destination, height, width, [&](int x, int y, int& tx, int& ty) {
    tx = y;
    ty = width - 1 - x;
  });
}

void RotateImageHalfTurn(const BYTE* source, int width, int height, BYTE* destination) {
  Turn(source, width, height, destination, width, height, [&](int x, int y, int& tx, int& ty) {
    tx = width - 1 - x;
    ty = height - 1 - y;
  });
}

void ScaleImageBrightnessBytes(BYTE* pixels, size_t count, int factor) {
  // Factor 128 halves: 200 becomes (25600 + 128) >> 8 = 100. The highest factor, 255, is not quite
  // neutral: 255 becomes 254.
  const unsigned f = static_cast<unsigned>(std::clamp(factor, 0, 255));
  for (size_t i = 0; i < count; ++i) pixels[i] = static_cast<BYTE>((pixels[i] * f + 128) >> 8);
}

void ScaleImageBrightnessSse2(BYTE* pixels, size_t count, int factor) {
  const __m128i f = _mm_set1_epi16(static_cast<short>(std::clamp(factor, 0, 255)));
  const __m128i half = _mm_set1_epi16(128);
  const __m128i zero = _mm_setzero_si128();
  // A count of 100 gives 96 bytes to the blocks and leaves 4 to the byte loop. The loads and
  // stores are unaligned ones, so the pixels may start at any address.
  const size_t whole = count / 32 * 32;
  for (size_t at = 0; at < whole; at += 32) {
    for (size_t part = 0; part < 32; part += 16) {
      auto* block = reinterpret_cast<__m128i*>(pixels + at + part);
      const __m128i v = _mm_loadu_si128(block);
      // 255 * 255 + 128 stays below 65536: the 16-bit lanes hold the sum
      // unsigned, and the logical shift takes its high byte.
      const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), f), half), 8);
      const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), f), half), 8);
      // After the shift no lane exceeds 254, so the saturating pack changes no value; it also puts
      // the bytes back in the order the unpacking took them from.
      _mm_storeu_si128(block, _mm_packus_epi16(lo, hi));
    }
  }
  ScaleImageBrightnessBytes(pixels + whole, count - whole, factor);
}

void ScaleImageBrightness(BYTE* pixels, int factor, int width, int height) {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  const size_t count = static_cast<size_t>(Row24(width)) * static_cast<size_t>(height);
  if (ProcessorFeatures().useSSE2 != 0)
    ScaleImageBrightnessSse2(pixels, count, factor);
  else
    ScaleImageBrightnessBytes(pixels, count, factor);
}

void CopyImageRegion(BITMAPINFOHEADER* destination, const SImageRegion* destinationRegion,
                     const BITMAPINFOHEADER* source, const SImageRegion* sourceRegion) {
  if (destination == nullptr || source == nullptr) return;
  const int sw = source->biWidth;
  const int sh = source->biHeight;
  const int dw = destination->biWidth;
  const int dh = destination->biHeight;
  SImageRegion from = sourceRegion != nullptr ? *sourceRegion : SImageRegion{0, 0, sw, sh};
  // Of the destination region just the offset counts; its width and height are not read.
  const int toX = destinationRegion != nullptr ? destinationRegion->x : 0;
  const int toY = destinationRegion != nullptr ? destinationRegion->y : 0;
  // Only what lies inside both pictures is copied.
  const int width = std::min({from.width, sw - from.x, dw - toX});
  const int height = std::min({from.height, sh - from.y, dh - toY});
  // A wanted width of 50, read from x 80 of a source 100 wide and written at x 50 of a destination
  // 64 wide, shrinks to min(50, 20, 14) = 14. Negative offsets are refused, not clipped, and the
  // negative height of a top-down picture ends here too.
  if (from.x < 0 || from.y < 0 || toX < 0 || toY < 0 || width <= 0 || height <= 0) return;
  const BYTE* sbits = reinterpret_cast<const BYTE*>(source) + source->biSize;
  BYTE* dbits = reinterpret_cast<BYTE*>(destination) + destination->biSize;
  const int ss = Row24(sw);
  const int ds = Row24(dw);
  for (int r = 0; r < height; ++r)
    FastMemCopy(dbits + static_cast<ptrdiff_t>(toY + r) * ds + toX * 3,
                sbits + static_cast<ptrdiff_t>(from.y + r) * ss + from.x * 3, width * 3);
}

BYTE* AllocPackedDib(BITMAPINFOHEADER** picture, int width, int height, int bitCount) {
  if (picture == nullptr) return nullptr;
  *picture = nullptr;
  if (width <= 0 || height <= 0 || bitCount <= 0) return nullptr;
  // PackedPictureStride answers 0 for a row too long for 32 bits, which the zero test below turns
  // into a failure. The 64-bit product itself cannot wrap.
  const uint64_t pixels = uint64_t(PackedPictureStride(width, bitCount)) * uint64_t(height);
  // The allocator counts in int: a picture past it is none.
  if (pixels == 0 || pixels > uint64_t(INT32_MAX) - sizeof(BITMAPINFOHEADER)) return nullptr;
  const int size = static_cast<int>(sizeof(BITMAPINFOHEADER) + pixels);
  auto* header = static_cast<BITMAPINFOHEADER*>(MyAllocGlobalPtr(size, kPackedDibMemoryType));
  if (header == nullptr) return nullptr;
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = width;
  header->biHeight = height;
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(bitCount);
  header->biSizeImage = static_cast<DWORD>(pixels);
  *picture = header;
  return reinterpret_cast<BYTE*>(header) + sizeof(BITMAPINFOHEADER);
}

void FreePackedDib(BITMAPINFOHEADER* picture) {
  if (picture == nullptr) return;
  // The sum must equal the size AllocPackedDib asked for, so biSize and biSizeImage may not be
  // changed while the picture lives.
  MyFreeGlobalPtr(picture, static_cast<int>(picture->biSize + picture->biSizeImage), kPackedDibMemoryType);
}
