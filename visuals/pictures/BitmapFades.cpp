// The frame fades, flips and colour effects. The vector paths of the
// processor-feature flags are written as plain loops that give each path's
// own results (the greyscale of whole 16-pixel blocks and the negative over
// the padding differ between the paths).

#include "visuals/pictures/BitmapFades.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "visuals/pictures/FastMem.h"

namespace {

// Changes 24-bit frames in place, copies pictures into them with nearest-pixel scaling, and flips
// rectangles vertically. ApplyDIBEffectFlags runs the selected effects one after another on the
// same bits, so each works on the result of the one before. The processor flags decide the
// greyscale rounding and whether byte-wise effects also change the row padding. Two process-wide
// atomics are shared: the layer opacity, which every effect call resets, and the bitmap height
// used by all COVDIBCorrect objects.
std::atomic<int> g_layerOpacity{255};
std::atomic<int> g_dibCorrectHeight{0};

bool UsesSse() {
  const SProcessorFeatures& f = ProcessorFeatures();
  return f.useSSE != 0 && f.sseUsable != 0;
}

// Needs the SSE switch as well, so turning useSSE off disables both paths.
bool UsesSse2() {
  const SProcessorFeatures& f = ProcessorFeatures();
  return f.useSSE2 != 0 && f.useSSE != 0 && f.sseUsable != 0;
}

// Widened before multiplying, so that the offset of a far row doesn't overflow int.
BYTE* Row(BYTE* bits, int stride, int row) { return bits + static_cast<ptrdiff_t>(row) * stride; }

// Row 0 is the bottom of the picture, so the upper half is reflected onto the lower one. With
// height 5, rows 0 and 1 take rows 4 and 3, and row 2 stays.
void MirrorTopDown(BYTE* bits, int stride, int width, int height) {
  const size_t bytes = static_cast<size_t>(width) * 3;
  for (int i = 0; i < height / 2; ++i) std::memmove(Row(bits, stride, i), Row(bits, stride, height - 1 - i), bytes);
}

void FlipVertical(BYTE* bits, int stride, int width, int height) {
  const size_t bytes = static_cast<size_t>(width) * 3;
  std::vector<BYTE> spare(bytes);
  for (int i = 0; i < height / 2; ++i) {
    BYTE* a = Row(bits, stride, i);
    BYTE* b = Row(bits, stride, height - 1 - i);
    std::memcpy(spare.data(), a, bytes);
    std::memcpy(a, b, bytes);
    std::memcpy(b, spare.data(), bytes);
  }
}

// The left half overwrites the right; the middle pixel of an odd width stays. The row range lets
// the four-way mirror treat only part of the frame.
void MirrorLeftRight(BYTE* bits, int stride, int width, int firstRow, int rows) {
  for (int r = firstRow; r < firstRow + rows; ++r) {
    BYTE* row = Row(bits, stride, r);
    for (int k = 0; k < width / 2; ++k) std::memcpy(row + (width - 1 - k) * 3, row + k * 3, 3);
  }
}

void FlipHorizontal(BYTE* bits, int stride, int width, int height) {
  for (int r = 0; r < height; ++r) {
    BYTE* row = Row(bits, stride, r);
    for (int k = 0; k < width / 2; ++k) {
      BYTE* a = row + k * 3;
      BYTE* b = row + (width - 1 - k) * 3;
      for (int c = 0; c < 3; ++c) std::swap(a[c], b[c]);
    }
  }
}

// Three roundings: for (10, 20, 30) the plain path gives 60 / 3 = 20, whole SSE2 blocks average
// blue and green first and then red, giving 23, and the SSE2 edge pixels give 60 * 85 >> 8 = 19.
// White stays 255 in blocks but becomes 254 at the edges.
void Greyscale(BYTE* bits, int stride, int width, int height) {
  const bool sse2 = UsesSse2();
  for (int r = 0; r < height; ++r) {
    BYTE* row = Row(bits, stride, r);
    int blockStart = width;
    int blockEnd = width;
    if (sse2) {
      // The first pixel that starts on a 16-byte boundary, then whole
      // blocks of 16 pixels.
      int p0 = 0;
      while (p0 < width && (reinterpret_cast<uintptr_t>(row + p0 * 3) & 15) != 0) ++p0;
      blockStart = p0;
      // With width 100 and p0 = 5, 80 pixels form blocks, so pixels 0-4 and 85-99 use the edge
      // formula. If no pixel is aligned, the block range is empty.
      blockEnd = p0 + (width - p0) / 16 * 16;
      if (blockEnd < blockStart) blockEnd = blockStart;
    }
    for (int p = 0; p < width; ++p) {
      BYTE* px = row + p * 3;
      int g;
      if (!sse2) {
        g = (px[0] + px[1] + px[2]) / 3;
      } else if (p >= blockStart && p < blockEnd) {
        g = (((px[0] + px[1] + 1) >> 1) + px[2] + 1) >> 1;
      } else {
        g = ((px[0] + px[1] + px[2]) * 85) >> 8;
      }
      px[0] = px[1] = px[2] = static_cast<BYTE>(g);
    }
  }
}

template <class F>
void EachPixel(BYTE* bits, int stride, int width, int height, F f) {
  for (int r = 0; r < height; ++r) {
    BYTE* row = Row(bits, stride, r);
    for (int p = 0; p < width; ++p) f(row + p * 3);
  }
}

// With SSE, f runs over all size bytes, padding included, whatever width and height say; otherwise
// it sees pixel bytes only.
template <class F>
void EachByte(BYTE* bits, size_t size, int stride, int width, int height, F f) {
  if (UsesSse()) {
    for (size_t i = 0; i < size; ++i) bits[i] = f(bits[i]);
    return;
  }
  for (int r = 0; r < height; ++r) {
    BYTE* row = Row(bits, stride, r);
    for (int i = 0; i < width * 3; ++i) row[i] = f(row[i]);
  }
}

}  // namespace

int GetLayerOpacity() { return g_layerOpacity.load(std::memory_order_relaxed); }
// Keeps the low 16 bits and does not clamp to 255.
void SetLayerOpacity(int opacity) { g_layerOpacity.store(opacity & 0xFFFF, std::memory_order_relaxed); }

void ApplyColourFade(BYTE* bits, size_t size, int level) {
  if (bits == nullptr) return;
  // Only the low byte of level counts, so 256 darkens nothing.
  const int l = level & 0xFF;
  for (size_t i = 0; i < size; ++i) bits[i] = static_cast<BYTE>(bits[i] > l ? bits[i] - l : 0);
}

int ApplyDIBEffectFlags(uint32_t flags, BYTE* bits, size_t size, int width, int height) {
  // Done before the arguments are checked, so a call that returns 0 resets the opacity too.
  SetLayerOpacity(255);
  if (bits == nullptr || width <= 0 || height <= 0) return 0;
  const int stride = FrameStride24(width);
  // Never past the bits the caller gave.
  if (static_cast<size_t>(stride) * static_cast<size_t>(height) > size) height = static_cast<int>(size / stride);
  if (flags & kDibMirrorTopDown) MirrorTopDown(bits, stride, width, height);
  if (flags & kDibFlipVertical) FlipVertical(bits, stride, width, height);
  if (flags & kDibMirrorLeftRight) MirrorLeftRight(bits, stride, width, 0, height);
  if (flags & kDibFlipHorizontal) FlipHorizontal(bits, stride, width, height);
  // The order matters: the upper half is made symmetric first and is then the source for the lower
  // half. With height 4, rows 2 and 3 are mirrored, then copied to rows 1 and 0.
  if (flags & kDibMirrorFourWay) {
    MirrorLeftRight(bits, stride, width, height / 2, height / 2);
    MirrorTopDown(bits, stride, width, height);
  }
  if (flags & kDibGreyscale) Greyscale(bits, stride, width, height);
  if (flags & kDibNegative) {
    if (UsesSse()) {
      for (size_t i = 0; i < size; ++i) bits[i] = static_cast<BYTE>(255 - bits[i]);
    } else {
      for (size_t i = 0; i < size / 3 * 3; ++i) bits[i] = static_cast<BYTE>(255 - bits[i]);
    }
  }
  if (flags & kDibRotateGreen) {
    EachPixel(bits, stride, width, height, [](BYTE* p) {
      const BYTE b = p[0], g = p[1], r = p[2];
      p[0] = g, p[1] = r, p[2] = b;
    });
  }
  // Undoes the green rotation when both flags are set.
  if (flags & kDibRotateRed) {
    EachPixel(bits, stride, width, height, [](BYTE* p) {
      const BYTE b = p[0], g = p[1], r = p[2];
      p[0] = r, p[1] = b, p[2] = g;
    });
  }
  if (flags & kDibPosterise) {
    EachPixel(bits, stride, width, height, [](BYTE* p) {
      p[0] &= 0x70;
      p[1] &= 0x70;
      p[2] &= 0xE0;
    });
  }
  // Each byte moves to the top of its band of 32, so 100 becomes 96 + 31 = 127 and black becomes
  // 31.
  if (flags & kDibEightLevels)
    EachByte(bits, size, stride, width, height, [](BYTE b) { return static_cast<BYTE>((b & 0xE0) + 31); });
  if (flags & kDibFourLevels)
    EachByte(bits, size, stride, width, height, [](BYTE b) { return static_cast<BYTE>((b & 0xC0) + 63); });
  if (flags & kDibThreshold)
    EachByte(bits, size, stride, width, height, [](BYTE b) { return static_cast<BYTE>(b >= 128 ? 255 : 0); });
  return 1;
}

// The destination's format is not checked: it must be 24-bit with its pixels directly after the
// header.
int StretchCopyDIB24(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* destination, int x, int y, int width,
                     int height) {
  if (source == nullptr || destination == nullptr || source->biSize != 40 || source->biCompression == BI_RLE8 ||
      source->biCompression == BI_RLE4 || source->biBitCount != 24 || width <= 0 || height <= 0) {
    return 0;
  }
  const int srcWidth = source->biWidth;
  const int srcHeight = source->biHeight < 0 ? -source->biHeight : source->biHeight;
  const int dstWidth = destination->biWidth;
  const int dstHeight = destination->biHeight < 0 ? -destination->biHeight : destination->biHeight;
  if (srcWidth <= 0 || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0) return 0;
  // Converts y from the top into a row counted from the bottom: height 20 at y = 10 in a frame of
  // 100 starts at row 70.
  const int dstRow0 = std::max(0, dstHeight - y - height);
  const int dstCol0 = std::max(0, x);
  const int dstStride = FrameStride24(dstWidth);
  const int srcStride = FrameStride24(srcWidth);
  const BYTE* src = reinterpret_cast<const BYTE*>(source) + sizeof(BITMAPINFOHEADER);
  BYTE* dst = reinterpret_cast<BYTE*>(destination) + sizeof(BITMAPINFOHEADER);
  // What fits the destination (the copy never writes outside it).
  const int rows = std::min(height, dstHeight - dstRow0);
  const int cols = std::min(width, dstWidth - dstCol0);
  // A target wholly outside the frame still counts as success.
  if (rows <= 0 || cols <= 0) return 1;
  // Source pixels per destination pixel in 16.16 fixed point; 320 stretched to 640 gives 32768.
  const int64_t sx = static_cast<int64_t>(srcWidth) * 65536 / width;
  const int64_t sy = static_cast<int64_t>(srcHeight) * 65536 / height;
  if (sx == 65536 && sy == 65536) {
    for (int i = 0; i < rows; ++i) {
      FastMemCopy(dst + static_cast<ptrdiff_t>(dstRow0 + i) * dstStride + dstCol0 * 3,
                  src + static_cast<ptrdiff_t>(i) * srcStride, cols * 3);
    }
    return 1;
  }
  int64_t a = 0;
  int sourceRow = 0;
  for (int i = 0; i < rows; ++i) {
    BYTE* out = dst + static_cast<ptrdiff_t>(dstRow0 + i) * dstStride + dstCol0 * 3;
    const int64_t m = a + sy;
    // No new source row is reached, so the finished row below is repeated. The first row has none
    // to repeat.
    if (i > 0 && m < 65536) {
      FastMemCopy(out, out - dstStride, cols * 3);
      a = m;
      continue;
    }
    const BYTE* in = src + static_cast<ptrdiff_t>(std::min(sourceRow, srcHeight - 1)) * srcStride;
    int64_t c = 0;
    int sp = 0;
    for (int p = 0; p < cols; ++p) {
      c += sx;
      while (c >= 65536) {
        ++sp;
        c -= 65536;
      }
      // The step is added before the pixel is picked, so at sx = 32768 columns 0 to 4 take pixels
      // 0, 1, 1, 2, 2, and the last column would run past the row without this limit.
      const int from = std::min(sp, srcWidth - 1);
      std::memcpy(out + p * 3, in + from * 3, 3);
    }
    if (m > 65536) {
      // The fewest whole rows that bring the remainder down to 65536 or less: m = 131072 gives 1,
      // and 131073 gives 2.
      const int64_t step = ((m - 65537) >> 16) + 1;
      sourceRow += static_cast<int>(step);
      a = m - step * 65536;
    } else {
      a = m;
    }
  }
  return 1;
}

// Works on a copy and keeps the pointer, so the caller's rectangle must outlive the object. A
// height of 0 or less leaves the shared one unchanged.
COVDIBCorrect::COVDIBCorrect(RECT* rect, int height) : m_rect(rect != nullptr ? *rect : RECT{}), m_target(rect) {
  if (height > 0) g_dibCorrectHeight.store(height);
}

// Writes back even without a Flip, replacing changes the caller made to the rectangle meanwhile.
COVDIBCorrect::~COVDIBCorrect() {
  if (m_target != nullptr) *m_target = m_rect;
}

// Uses the shared height as it is now, which a later object may have changed. With height 100, top
// 10 and bottom 30 become 70 and 90; a second call restores them.
int COVDIBCorrect::Flip() {
  const int h = g_dibCorrectHeight.load();
  const LONG top = m_rect.top;
  m_rect.top = h - m_rect.bottom;
  m_rect.bottom = h - top;
  return m_rect.bottom;
}

int COVDIBCorrect::SharedHeight() { return g_dibCorrectHeight.load(); }
