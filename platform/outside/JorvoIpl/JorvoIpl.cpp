// Our image-processing routines over 8-bit interleaved frames and float
// planes; see JorvoIpl.h for the coordinate rules.

#include "platform/outside/JorvoIpl/JorvoIpl.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Starts with what the processor offers. It is atomic because iplSetUseSSE2 may run while another
// thread is in iplRemap, which reads it once per call and so never changes method within a frame.
std::atomic<int> g_useSSE2{__builtin_cpu_supports("sse2") ? 1 : 0};

int BytesPerElement(int depth) { return depth == IPL_DEPTH_32F ? 4 : 1; }

bool IsFrame(const IplImage* image) {
  return image != nullptr && image->imageData != nullptr && image->depth == IPL_DEPTH_8U;
}

// widthStep is not compared: two images of the same layout may pad their rows differently, which
// is why pixels are reached through Row.
bool SameLayout(const IplImage* a, const IplImage* b) {
  return a->width == b->width && a->height == b->height && a->nChannels == b->nChannels && a->depth == b->depth;
}

// Counts rows in memory order, whatever the origin, so row 0 of a bottom-up image is its bottom
// line. The cast makes the product a size_t, so it does not overflow int.
uint8_t* Row(IplImage* image, int y) {
  return reinterpret_cast<uint8_t*>(image->imageData) + static_cast<size_t>(y) * image->widthStep;
}
const uint8_t* Row(const IplImage* image, int y) {
  return reinterpret_cast<const uint8_t*>(image->imageData) + static_cast<size_t>(y) * image->widthStep;
}
float* FloatRow(IplImage* image, int y) { return reinterpret_cast<float*>(Row(image, y)); }

// One byte of the source at (x, y), outside pixels by the border mode of
// the side they lie beyond (constant or replicated).
int BorderSample(const IplImage* image, int x, int y, int channel) {
  // Sides are numbered 0 top, 1 bottom, 2 left, 3 right as seen in the picture. In a bottom-up
  // image memory row -1 lies below the picture, so it takes side 1.
  const bool bottomUp = image->origin == IPL_ORIGIN_BL;
  int side = -1;
  // Rows are tested first: a pixel beyond a corner follows the top or bottom side's mode, not the
  // left or right one's.
  if (y < 0) side = bottomUp ? 1 : 0;
  else if (y >= image->height) side = bottomUp ? 0 : 1;
  else if (x < 0) side = 2;
  else if (x >= image->width) side = 3;
  if (side >= 0) {
    if (image->BorderMode[side] != IPL_BORDER_REPLICATE) return image->BorderConst[side] & 0xFF;
    // Both coordinates are clamped, so (-2, -1) beyond a corner reads pixel (0, 0).
    x = std::clamp(x, 0, image->width - 1);
    y = std::clamp(y, 0, image->height - 1);
  }
  return Row(image, y)[x * image->nChannels + channel];
}

// A copy of the source when it is the destination too (in-place filters).
struct SourceCopy {
  IplImage header;
  std::vector<uint8_t> bytes;
  // The result may point into this object, so the object must live as long as the result is used.
  // Two headers with the same imageData count as in place, even when they are different images.
  const IplImage* Take(const IplImage* src, const IplImage* dst) {
    if (src != dst && src->imageData != dst->imageData) return src;
    header = *src;
    bytes.assign(reinterpret_cast<const uint8_t*>(src->imageData),
                 reinterpret_cast<const uint8_t*>(src->imageData) + static_cast<size_t>(src->imageSize));
    header.imageData = reinterpret_cast<char*>(bytes.data());
    // The copied header must not refer to the source's ROI, which belongs to the source.
    header.roi = nullptr;
    return &header;
  }
};

uint8_t Saturate(long value) { return static_cast<uint8_t>(std::clamp<long>(value, 0, 255)); }

// The integer way, used when SSE2 is off: fractions become 256ths, and the two weightings together
// scale a value by 65536.
void RemapBytes(const IplImage* src, IplImage* xMap, IplImage* yMap, IplImage* dst) {
  const int ch = src->nChannels;
  const float maxX = static_cast<float>(src->width - 1), maxY = static_cast<float>(src->height - 1);
  for (int y = 0; y < dst->height; ++y) {
    const float* mx = FloatRow(xMap, y);
    const float* my = FloatRow(yMap, y);
    uint8_t* out = Row(dst, y);
    for (int x = 0; x < dst->width; ++x, out += ch) {
      const float sx = mx[x], sy = my[x];
      // Written as a negation so that a NaN coordinate, which fails every comparison, is skipped
      // too. A skipped pixel keeps what the destination held, and the loop header still advances
      // out.
      if (!(sx >= 0.0f && sy >= 0.0f && sx <= maxX && sy <= maxY)) continue;
      const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
      // In the last column or row the second neighbour is the pixel itself, which keeps the read
      // inside the image.
      const int x1 = std::min(x0 + 1, src->width - 1), y1 = std::min(y0 + 1, src->height - 1);
      // The fraction is cut to 0..255: 2.75 gives x0 = 2 and fx = 192.
      const int fx = static_cast<int>((sx - static_cast<float>(x0)) * 256.0f);
      const int fy = static_cast<int>((sy - static_cast<float>(y0)) * 256.0f);
      const uint8_t* r0 = Row(src, y0);
      const uint8_t* r1 = Row(src, y1);
      for (int c = 0; c < ch; ++c) {
        const int top = r0[x0 * ch + c] * (256 - fx) + r0[x1 * ch + c] * fx;
        const int bottom = r1[x0 * ch + c] * (256 - fx) + r1[x1 * ch + c] * fx;
        // 32768 is half of 65536 and rounds to nearest. Values 10 and 11 at fx = 128, fy = 0 give
        // top = 2688, then 2688 * 256 + 32768 = 720896, and the shift yields 11. The largest sum,
        // 255 * 65536 + 32768, fits an int.
        out[c] = static_cast<uint8_t>((top * (256 - fy) + bottom * fy + 32768) >> 16);
      }
    }
  }
}

// Reads exactly the pixel's own bytes, so it can be used on the last pixel of the buffer. The
// unused fourth lane is 0.
__m128 LoadPixel(const uint8_t* p, int ch) {
  if (ch == 1) return _mm_set1_ps(static_cast<float>(p[0]));
  return _mm_setr_ps(static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), 0.0f);
}

// Three-channel frames, four pixels at a time: each lane computes what the
// one-pixel loop below computes for its pixel (the same single-precision
// steps in the same order), so both give the same bytes.
void RemapSse2Rgb(const IplImage* src, IplImage* xMap, IplImage* yMap, IplImage* dst) {
  // Coordinates equal to the last column or row are still inside; beyond them there is nothing to
  // interpolate.
  const float maxX = static_cast<float>(src->width - 1), maxY = static_cast<float>(src->height - 1);
  const __m128 zero = _mm_setzero_ps(), limitX = _mm_set1_ps(maxX), limitY = _mm_set1_ps(maxY);
  const __m128i lastColumn = _mm_set1_epi32(src->width - 1), lastLine = _mm_set1_epi32(src->height - 1);
  const __m128i step = _mm_set1_epi32(src->widthStep);
  const uint8_t* base = Row(src, 0);
  alignas(16) int lanes[4];
  for (int y = 0; y < dst->height; ++y) {
    const float* mx = FloatRow(xMap, y);
    const float* my = FloatRow(yMap, y);
    uint8_t* out = Row(dst, y);
    int x = 0;
    for (; x + 4 <= dst->width; x += 4) {
      __m128 sx = _mm_loadu_ps(mx + x), sy = _mm_loadu_ps(my + x);
      // A comparison with NaN is false, so such a lane drops out just as in the one-pixel loop.
      const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(sx, zero), _mm_cmpge_ps(sy, zero)),
                                       _mm_and_ps(_mm_cmple_ps(sx, limitX), _mm_cmple_ps(sy, limitY)));
      const int mask = _mm_movemask_ps(inside);
      if (mask == 0) continue;
      // Lanes outside read pixel (0, 0) and are not written.
      sx = _mm_and_ps(sx, inside);
      // The mask also turns NaN and huge coordinates into 0, so the conversion to integers and the
      // address built from it stay in the image.
      sy = _mm_and_ps(sy, inside);
      // Truncation equals rounding down here because no coordinate is negative any more.
      const __m128i ix = _mm_cvttps_epi32(sx), iy = _mm_cvttps_epi32(sy);
      const __m128 fx = _mm_sub_ps(sx, _mm_cvtepi32_ps(ix)), fy = _mm_sub_ps(sy, _mm_cvtepi32_ps(iy));
      // The corners' byte offsets: rows y0 and y1 = min(y0 + 1, h - 1),
      // columns x0 and x1 = min(x0 + 1, w - 1), three bytes a pixel.
      const __m128i ix1 = _mm_sub_epi32(ix, _mm_cmplt_epi32(ix, lastColumn));
      // The comparison yields -1 where it holds, so subtracting it adds 1. With 480 rows, row 478
      // gets 479 and row 479 stays 479.
      const __m128i iy1 = _mm_sub_epi32(iy, _mm_cmplt_epi32(iy, lastLine));
      // Set when any lane's lower row is the image's last one; a four-byte read there could run
      // one byte past the buffer.
      const bool lastRow = _mm_movemask_epi8(_mm_cmpeq_epi32(iy1, lastLine)) != 0;
      // SSE2 has no 32-bit multiply that keeps four low halves. The even and odd lanes are
      // multiplied separately and their low halves interleaved again; the offsets fit because
      // iplCreateImageHeader limits an image to 0x7FFFFFFF bytes.
      const auto rowStart = [&](__m128i rows) {
        const __m128i even = _mm_mul_epu32(rows, step), odd = _mm_mul_epu32(_mm_srli_si128(rows, 4), step);
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                  _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
      };
      const auto times3 = [](__m128i v) { return _mm_add_epi32(v, _mm_add_epi32(v, v)); };
      const __m128i row0 = rowStart(iy), row1 = rowStart(iy1), col0 = times3(ix), col1 = times3(ix1);
      // Order of the corners: upper left, upper right, lower left, lower right, matching a, b, c
      // and d below.
      alignas(16) int32_t offsets[4][4];
      _mm_store_si128(reinterpret_cast<__m128i*>(offsets[0]), _mm_add_epi32(row0, col0));
      _mm_store_si128(reinterpret_cast<__m128i*>(offsets[1]), _mm_add_epi32(row0, col1));
      _mm_store_si128(reinterpret_cast<__m128i*>(offsets[2]), _mm_add_epi32(row1, col0));
      _mm_store_si128(reinterpret_cast<__m128i*>(offsets[3]), _mm_add_epi32(row1, col1));
      const uint8_t* a[4];
      const uint8_t* b[4];
      const uint8_t* c[4];
      const uint8_t* d[4];
      for (int i = 0; i < 4; ++i) {
        a[i] = base + offsets[0][i], b[i] = base + offsets[1][i], c[i] = base + offsets[2][i], d[i] = base + offsets[3][i];
      }
      // Each corner pixel as one 32-bit word (its three bytes and the next
      // one, which lies in the image unless the pixel ends its last row).
      __m128i corners[4];
      if (!lastRow) {
        // Put together in registers: a vector loaded from words just stored
        // would wait for the stores.
        const auto word = [](const uint8_t* p) {
          int32_t w;
          // memcpy because a pixel's address is a multiple of three bytes into the row and need
          // not be aligned for an int.
          std::memcpy(&w, p, 4);
          return _mm_cvtsi32_si128(w);
        };
        const auto four = [&](const uint8_t* const* p) {
          return _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(p[0]), word(p[1])),
                                    _mm_unpacklo_epi32(word(p[2]), word(p[3])));
        };
        corners[0] = four(a), corners[1] = four(b), corners[2] = four(c), corners[3] = four(d);
      }
      const __m128i low = _mm_set1_epi32(0xFF);
      // Interpolates byte k (0 to 2) of the four pixels at once and returns four rounded integers.
      const auto channel = [&](int k) {
        __m128 p00, p01, p10, p11;
        if (!lastRow) {
          // Byte k sits at bit 8 * k of the little-endian word.
          const __m128i shift = _mm_cvtsi32_si128(8 * k);
          p00 = _mm_cvtepi32_ps(_mm_and_si128(_mm_srl_epi32(corners[0], shift), low));
          p01 = _mm_cvtepi32_ps(_mm_and_si128(_mm_srl_epi32(corners[1], shift), low));
          p10 = _mm_cvtepi32_ps(_mm_and_si128(_mm_srl_epi32(corners[2], shift), low));
          p11 = _mm_cvtepi32_ps(_mm_and_si128(_mm_srl_epi32(corners[3], shift), low));
        } else {
          // Reads single bytes, so the byte after the last pixel is never touched.
          p00 = _mm_cvtepi32_ps(_mm_setr_epi32(a[0][k], a[1][k], a[2][k], a[3][k]));
          p01 = _mm_cvtepi32_ps(_mm_setr_epi32(b[0][k], b[1][k], b[2][k], b[3][k]));
          p10 = _mm_cvtepi32_ps(_mm_setr_epi32(c[0][k], c[1][k], c[2][k], c[3][k]));
          p11 = _mm_cvtepi32_ps(_mm_setr_epi32(d[0][k], d[1][k], d[2][k], d[3][k]));
        }
        // First across, then down: 10 and 20 at fx = 0.25 give 12.5.
        const __m128 top = _mm_add_ps(p00, _mm_mul_ps(_mm_sub_ps(p01, p00), fx));
        const __m128 bottom = _mm_add_ps(p10, _mm_mul_ps(_mm_sub_ps(p11, p10), fx));
        const __m128 value = _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), fy));
        return _mm_cvtps_epi32(value);  // round to nearest
      };
      const __m128i blue = channel(0), green = channel(1), red = channel(2);
      // Saturated to 0..255 as the one-pixel loop does, then each lane's
      // blue, green and red side by side in its own 32-bit word.
      const __m128i packed =
          _mm_packus_epi16(_mm_packs_epi32(blue, green), _mm_packs_epi32(red, _mm_setzero_si128()));
      // packed holds four blues, four greens, four reds and four zeros. Pairing blue with green
      // and red with zero, then interleaving the pairs, gives blue, green, red, 0 for each pixel.
      const __m128i blueGreen = _mm_unpacklo_epi8(packed, _mm_srli_si128(packed, 4));
      const __m128i redZero = _mm_unpacklo_epi8(_mm_srli_si128(packed, 8), _mm_setzero_si128());
      __m128i pixels = _mm_unpacklo_epi16(blueGreen, redZero);
      for (int i = 0; i < 4; ++i, pixels = _mm_srli_si128(pixels, 4)) {
        // A lane outside the source leaves its destination pixel alone; the shift in the loop
        // header still brings up the next lane.
        if ((mask & (1 << i)) == 0) continue;
        const uint32_t word = static_cast<uint32_t>(_mm_cvtsi128_si32(pixels));
        uint8_t* o = out + (x + i) * 3;
        // Three single bytes, because a 32-bit store would overwrite the first byte of the next
        // pixel, which may have to stay as it is.
        o[0] = static_cast<uint8_t>(word), o[1] = static_cast<uint8_t>(word >> 8), o[2] = static_cast<uint8_t>(word >> 16);
      }
    }
    // The zero to three pixels left at the end of a row whose width is not a multiple of four.
    for (; x < dst->width; ++x) {
      const float sx = mx[x], sy = my[x];
      if (!(sx >= 0.0f && sy >= 0.0f && sx <= maxX && sy <= maxY)) continue;
      const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
      const int x1 = std::min(x0 + 1, src->width - 1), y1 = std::min(y0 + 1, src->height - 1);
      const __m128 fx = _mm_set1_ps(sx - static_cast<float>(x0));
      const __m128 fy = _mm_set1_ps(sy - static_cast<float>(y0));
      const uint8_t* r0 = Row(src, y0);
      const uint8_t* r1 = Row(src, y1);
      const __m128 p00 = LoadPixel(r0 + x0 * 3, 3), p01 = LoadPixel(r0 + x1 * 3, 3);
      const __m128 p10 = LoadPixel(r1 + x0 * 3, 3), p11 = LoadPixel(r1 + x1 * 3, 3);
      const __m128 top = _mm_add_ps(p00, _mm_mul_ps(_mm_sub_ps(p01, p00), fx));
      const __m128 bottom = _mm_add_ps(p10, _mm_mul_ps(_mm_sub_ps(p11, p10), fx));
      const __m128 value = _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), fy));
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_cvtps_epi32(value));
      uint8_t* o = out + x * 3;
      for (int k = 0; k < 3; ++k) o[k] = Saturate(lanes[k]);
    }
  }
}

// Hands three-channel frames to the four-lane version; the rest is in effect the one-channel case,
// with the value repeated in all lanes.
void RemapSse2(const IplImage* src, IplImage* xMap, IplImage* yMap, IplImage* dst) {
  const int ch = src->nChannels;
  if (ch == 3) {
    RemapSse2Rgb(src, xMap, yMap, dst);
    return;
  }
  const float maxX = static_cast<float>(src->width - 1), maxY = static_cast<float>(src->height - 1);
  alignas(16) int lanes[4];
  for (int y = 0; y < dst->height; ++y) {
    const float* mx = FloatRow(xMap, y);
    const float* my = FloatRow(yMap, y);
    uint8_t* out = Row(dst, y);
    for (int x = 0; x < dst->width; ++x, out += ch) {
      const float sx = mx[x], sy = my[x];
      if (!(sx >= 0.0f && sy >= 0.0f && sx <= maxX && sy <= maxY)) continue;
      const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
      const int x1 = std::min(x0 + 1, src->width - 1), y1 = std::min(y0 + 1, src->height - 1);
      const __m128 fx = _mm_set1_ps(sx - static_cast<float>(x0));
      const __m128 fy = _mm_set1_ps(sy - static_cast<float>(y0));
      const uint8_t* r0 = Row(src, y0);
      const uint8_t* r1 = Row(src, y1);
      const __m128 p00 = LoadPixel(r0 + x0 * ch, ch), p01 = LoadPixel(r0 + x1 * ch, ch);
      const __m128 p10 = LoadPixel(r1 + x0 * ch, ch), p11 = LoadPixel(r1 + x1 * ch, ch);
      const __m128 top = _mm_add_ps(p00, _mm_mul_ps(_mm_sub_ps(p01, p00), fx));
      const __m128 bottom = _mm_add_ps(p10, _mm_mul_ps(_mm_sub_ps(p11, p10), fx));
      const __m128 value = _mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), fy));
      _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_cvtps_epi32(value));  // round to nearest
      for (int c = 0; c < ch; ++c) out[c] = Saturate(lanes[c]);
    }
  }
}

// Returns false and leaves out untouched when the position lies outside the source.
bool Bilinear(const IplImage* src, double fx, double fy, uint8_t* out) {
  // The tolerance absorbs rounding in the caller's sine and cosine: in a source 640 wide,
  // 639.0000001 is accepted and then clamped to 639. Without it a rotation by 90 degrees could
  // lose edge pixels.
  if (fx < -1e-6 || fy < -1e-6 || fx > src->width - 1 + 1e-6 || fy > src->height - 1 + 1e-6) return false;
  fx = std::clamp(fx, 0.0, static_cast<double>(src->width - 1));
  fy = std::clamp(fy, 0.0, static_cast<double>(src->height - 1));
  const int ch = src->nChannels;
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const int x1 = std::min(x0 + 1, src->width - 1), y1 = std::min(y0 + 1, src->height - 1);
  const double tx = fx - x0, ty = fy - y0;
  const uint8_t* r0 = Row(src, y0);
  const uint8_t* r1 = Row(src, y1);
  for (int c = 0; c < ch; ++c) {
    const double top = r0[x0 * ch + c] + (r0[x1 * ch + c] - r0[x0 * ch + c]) * tx;
    const double bottom = r1[x0 * ch + c] + (r1[x1 * ch + c] - r1[x0 * ch + c]) * tx;
    out[c] = Saturate(std::lround(top + (bottom - top) * ty));
  }
  return true;
}

template <typename Pick>
void MorphologyStep(const IplImage* src, IplImage* dst, Pick pick) {
  // One pass over the 3x3 neighbourhood. src and dst must not share pixels, or values already
  // replaced would feed their neighbours.
  const int ch = src->nChannels;
  for (int y = 0; y < dst->height; ++y) {
    uint8_t* out = Row(dst, y);
    // At the edges the window shrinks instead of using the border mode, so a corner pixel sees
    // four pixels.
    const int ya = std::max(0, y - 1), yb = std::min(src->height - 1, y + 1);
    for (int x = 0; x < dst->width; ++x) {
      const int xa = std::max(0, x - 1), xb = std::min(src->width - 1, x + 1);
      for (int c = 0; c < ch; ++c) {
        // Starting with the centre pixel gives a valid first value for both minimum and maximum.
        int value = Row(src, y)[x * ch + c];
        for (int yy = ya; yy <= yb; ++yy)
          for (int xx = xa; xx <= xb; ++xx) value = pick(value, static_cast<int>(Row(src, yy)[xx * ch + c]));
        out[x * ch + c] = static_cast<uint8_t>(value);
      }
    }
  }
}

template <typename Pick>
void Morphology(IplImage* src, IplImage* dst, int iterations, Pick pick) {
  if (!IsFrame(src) || !IsFrame(dst) || !SameLayout(src, dst)) return;
  // No iterations means a plain copy. It goes row by row over the pixels only, since the two
  // images may have different row steps.
  if (iterations < 1) {
    if (src->imageData != dst->imageData)
      for (int y = 0; y < dst->height; ++y) std::memcpy(Row(dst, y), Row(src, y), size_t(dst->width) * dst->nChannels);
    return;
  }
  SourceCopy copy;
  const IplImage* from = copy.Take(src, dst);
  MorphologyStep(from, dst, pick);
  for (int i = 1; i < iterations; ++i) {
    // Each further pass reads a fresh copy of the last result. Passes add up: three of them act
    // like a single 7x7 window.
    SourceCopy again;
    MorphologyStep(again.Take(dst, dst), dst, pick);
  }
}

}  // namespace

// Builds the description only; pixels come from an allocate call or are attached by the caller.
// The ROI, mask, id and tile pointers are stored as given, not copied. Bad sizes, depths or
// channel counts give null.
IplImage* iplCreateImageHeader(int nChannels, int alphaChannel, int depth, const char* colorModel,
                               const char* channelSeq, int dataOrder, int origin, int align, int width, int height,
                               IplROI* roi, IplImage* maskROI, void* imageId, void* tileInfo) {
  if ((nChannels != 1 && nChannels != 3) || (depth != IPL_DEPTH_8U && depth != IPL_DEPTH_32F) || width <= 0 ||
      height <= 0)
    return nullptr;
  // Any other alignment is quietly replaced by 4.
  if (align != 4 && align != 8) align = 4;
  const long long rowBytes = static_cast<long long>(width) * nChannels * BytesPerElement(depth);
  // Rounds the row up to the alignment: five RGB pixels are 15 bytes, (15 + 3) / 4 * 4 = 16.
  const long long step = (rowBytes + align - 1) / align * align;
  // widthStep and imageSize are ints. A 30000 x 30000 RGB frame would need 2700000000 bytes and
  // gives null.
  if (step * height > 0x7FFFFFFFLL) return nullptr;
  auto* image = new IplImage;
  image->nSize = static_cast<int>(sizeof(IplImage));
  image->nChannels = nChannels;
  image->alphaChannel = alphaChannel;
  image->depth = depth;
  // Copies up to four characters without a terminator, so the field is not to be read as a C
  // string.
  if (colorModel != nullptr) std::memcpy(image->colorModel, colorModel, strnlen(colorModel, 4));
  if (channelSeq != nullptr) std::memcpy(image->channelSeq, channelSeq, strnlen(channelSeq, 4));
  image->dataOrder = dataOrder;
  image->origin = origin;
  image->align = align;
  image->width = width;
  image->height = height;
  image->roi = roi;
  image->maskROI = maskROI;
  image->imageId = imageId;
  image->tileInfo = tileInfo;
  image->widthStep = static_cast<int>(step);
  image->imageSize = static_cast<int>(step * height);
  return image;
}

// Acts on a float image without pixels; an image that has some is left alone, so a repeated call
// neither leaks nor clears. There is no return value: after a failed allocation imageData is still
// null and ownsData false.
void iplAllocateImageFP(IplImage* image, int doFill, float fillValue) {
  if (image == nullptr || image->depth != IPL_DEPTH_32F || image->imageData != nullptr) return;
  image->imageData = static_cast<char*>(std::calloc(static_cast<size_t>(image->imageSize), 1));
  image->imageDataOrigin = image->imageData;
  image->ownsData = image->imageData != nullptr;
  // iplSetFP returns at once on null data, so a failed allocation needs no test here.
  if (doFill != 0) iplSetFP(image, fillValue);
}

// The 8-bit counterpart of iplAllocateImageFP, with the same conditions. Without a fill the pixels
// are 0.
void iplAllocateImage(IplImage* image, int doFill, int fillValue) {
  if (image == nullptr || image->depth != IPL_DEPTH_8U || image->imageData != nullptr) return;
  image->imageData = static_cast<char*>(std::calloc(static_cast<size_t>(image->imageSize), 1));
  image->imageDataOrigin = image->imageData;
  image->ownsData = image->imageData != nullptr;
  // Fills the padding at the row ends too. Of the value the low byte counts: 300 fills with 44.
  if (doFill != 0 && image->imageData != nullptr)
    std::memset(image->imageData, fillValue & 0xFF, static_cast<size_t>(image->imageSize));
}

// Fills row by row and leaves the padding bytes as they are; the ROI is not regarded.
void iplSetFP(IplImage* image, float fillValue) {
  if (image == nullptr || image->imageData == nullptr || image->depth != IPL_DEPTH_32F) return;
  for (int y = 0; y < image->height; ++y) std::fill_n(FloatRow(image, y), size_t(image->width) * image->nChannels, fillValue);
}

// Copies pixels and ROI, so the clone can be changed and freed on its own. The mask is dropped,
// while the id and tile pointers remain shared with the original.
IplImage* iplCloneImage(const IplImage* image) {
  if (image == nullptr) return nullptr;
  auto* clone = new IplImage(*image);
  clone->roi = image->roi != nullptr ? new IplROI(*image->roi) : nullptr;
  clone->maskROI = nullptr;
  // The struct copy took over the source's pointer and ownership. Both are reset first, so the
  // clone never claims memory that belongs to the source.
  clone->imageData = nullptr;
  clone->ownsData = false;
  if (image->imageData != nullptr) {
    clone->imageData = static_cast<char*>(std::malloc(static_cast<size_t>(image->imageSize)));
    if (clone->imageData == nullptr) {
      delete clone->roi;
      delete clone;
      return nullptr;
    }
    std::memcpy(clone->imageData, image->imageData, static_cast<size_t>(image->imageSize));
    // The clone owns its pixels even when the source merely borrowed them, as an image over a DIB
    // does.
    clone->ownsData = true;
  }
  clone->imageDataOrigin = clone->imageData;
  return clone;
}

// Free the result with iplDeleteROI, or attach it to an image and pass IPL_IMAGE_ROI to
// iplDeallocate, but not both.
IplROI* iplCreateROI(int coi, int xOffset, int yOffset, int width, int height) {
  return new IplROI{coi, xOffset, yOffset, width, height};
}

void iplDeleteROI(IplROI* roi) { delete roi; }

// The flags can be combined. The header goes last because the other steps still read it; without
// the ROI flag the ROI is left to the caller.
void iplDeallocate(IplImage* image, int flag) {
  if (image == nullptr) return;
  if ((flag & IPL_IMAGE_ROI) != 0) {
    delete image->roi;
    image->roi = nullptr;
  }
  if ((flag & IPL_IMAGE_DATA) != 0) {
    // Borrowed pixels are merely detached; their owner frees them.
    if (image->ownsData) std::free(image->imageData);
    image->imageData = image->imageDataOrigin = nullptr;
    // Cleared so that the header step below does not free the same pixels again.
    image->ownsData = false;
  }
  if ((flag & IPL_IMAGE_HEADER) != 0) {
    if (image->ownsData) std::free(image->imageData);  // a header freed alone takes its own data along
    delete image;
  }
}

// from is a bit set, bit n standing for side n as BorderSample numbers them: 1 is the top, 3 top
// and bottom, 15 all four. Sides not named keep their mode.
void iplSetBorderMode(IplImage* image, int mode, int from, int constVal) {
  if (image == nullptr) return;
  for (int side = 0; side < 4; ++side) {
    if ((from & (1 << side)) == 0) continue;
    image->BorderMode[side] = mode;
    image->BorderConst[side] = constVal;
  }
}

// The maps hold, for each destination pixel, the source position to fetch, so they must be at
// least as large as the destination; the source may have another size. Interpolation is bilinear
// whatever the last argument says. Unsuitable arguments leave the destination as it was.
void iplRemap(IplImage* src, IplImage* xMap, IplImage* yMap, IplImage* dst, int /*interpolate*/) {
  if (!IsFrame(src) || !IsFrame(dst) || src->nChannels != dst->nChannels || xMap == nullptr || yMap == nullptr ||
      xMap->imageData == nullptr || yMap->imageData == nullptr || xMap->depth != IPL_DEPTH_32F ||
      yMap->depth != IPL_DEPTH_32F || xMap->width < dst->width || xMap->height < dst->height ||
      yMap->width < dst->width || yMap->height < dst->height)
    return;
  // Declared here because the copy has to last until the whole destination is written.
  SourceCopy copy;
  const IplImage* from = copy.Take(src, dst);
  // The two ways can differ by one: halfway between 10 and 11, RemapBytes rounds up to 11, while
  // the SSE2 conversion in its default mode rounds to the even 10.
  if (g_useSSE2.load() != 0) RemapSse2(from, xMap, yMap, dst);
  else RemapBytes(from, xMap, yMap, dst);
}

// Goes through the destination and asks where each pixel came from, so no holes arise. Source
// pixel (3, 3) turned by 90 degrees with the shift (10, 0) lands at (7, 3); going back, dx = -3
// and dy = 3 lead to (3, 3).
void iplRotate(IplImage* src, IplImage* dst, double angle, double xShift, double yShift, int /*interpolate*/) {
  if (!IsFrame(src) || !IsFrame(dst) || src->nChannels != dst->nChannels) return;
  SourceCopy copy;
  const IplImage* from = copy.Take(src, dst);
  const double a = angle * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
  const int ch = dst->nChannels;
  for (int y = 0; y < dst->height; ++y) {
    uint8_t* out = Row(dst, y);
    for (int x = 0; x < dst->width; ++x) {
      const double dx = x - xShift, dy = y - yShift;
      // The result is not needed: pixels that come from outside the source keep their old content.
      Bilinear(from, c * dx + s * dy, -s * dx + c * dy, out + x * ch);
    }
  }
}

// Finds the shift that lets iplRotate turn about a given point: what the rotation about (0, 0)
// does to the centre is made up for. For the centre (10, 10) and 90 degrees the shift is (20, 0).
// Either output may be null.
void iplGetRotateShift(double xCenter, double yCenter, double angle, double* xShift, double* yShift) {
  const double a = angle * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
  if (xShift != nullptr) *xShift = xCenter - (c * xCenter - s * yCenter);
  if (yShift != nullptr) *yShift = yCenter - (s * xCenter + c * yCenter);
}

// Averages a window that starts anchorX columns left of and anchorY rows before the pixel. The
// window is summed anew for each pixel, so the time grows with its area.
void iplBlur(IplImage* src, IplImage* dst, int nCols, int nRows, int anchorX, int anchorY) {
  if (!IsFrame(src) || !IsFrame(dst) || !SameLayout(src, dst) || nCols < 1 || nRows < 1) return;
  SourceCopy copy;
  const IplImage* from = copy.Take(src, dst);
  const int ch = dst->nChannels, n = nCols * nRows;
  for (int y = 0; y < dst->height; ++y) {
    uint8_t* out = Row(dst, y);
    for (int x = 0; x < dst->width; ++x)
      for (int c = 0; c < ch; ++c) {
        long sum = 0;
        for (int r = 0; r < nRows; ++r)
          for (int k = 0; k < nCols; ++k) sum += BorderSample(from, x + k - anchorX, y + r - anchorY, c);
        // Adding n / 2 rounds to nearest: a sum of 14 over nine pixels gives (14 + 4) / 9 = 2. The
        // mean of bytes cannot exceed 255, so nothing is clamped.
        out[x * ch + c] = static_cast<uint8_t>((sum + n / 2) / n);
      }
  }
}

// Copies the values, so the caller's array may go away afterwards. Sizes outside 1 to 64 or null
// values give null; the result is freed with iplDeleteConvKernel.
IplConvKernel* iplCreateConvKernel(int nCols, int nRows, int anchorX, int anchorY, const int* values, int nShiftR) {
  if (nCols < 1 || nRows < 1 || nCols > 64 || nRows > 64 || values == nullptr) return nullptr;
  auto* kernel = new IplConvKernel{nCols, nRows, anchorX, anchorY, new int[size_t(nCols) * nRows], nShiftR};
  std::copy_n(values, size_t(nCols) * nRows, kernel->values);
  return kernel;
}

void iplDeleteConvKernel(IplConvKernel* kernel) {
  if (kernel == nullptr) return;
  delete[] kernel->values;
  delete kernel;
}

void iplConvolve2D(IplImage* src, IplImage* dst, IplConvKernel** kernels, int nKernels, int combineMethod) {
  if (!IsFrame(src) || !IsFrame(dst) || !SameLayout(src, dst) || kernels == nullptr || nKernels < 1) return;
  // Checked before the first pixel is written, so a missing kernel leaves the destination
  // unchanged.
  for (int i = 0; i < nKernels; ++i)
    if (kernels[i] == nullptr) return;
  SourceCopy copy;
  const IplImage* from = copy.Take(src, dst);
  const int ch = dst->nChannels;
  for (int y = 0; y < dst->height; ++y) {
    uint8_t* out = Row(dst, y);
    for (int x = 0; x < dst->width; ++x)
      for (int c = 0; c < ch; ++c) {
        double combined = 0.0;
        for (int i = 0; i < nKernels; ++i) {
          const IplConvKernel& kernel = *kernels[i];
          // The kernel is laid over the image as written, not mirrored: its first value weighs the
          // pixel anchorX to the left and anchorY rows earlier.
          long long sum = 0;
          for (int r = 0; r < kernel.nRows; ++r)
            for (int k = 0; k < kernel.nCols; ++k)
              sum += static_cast<long long>(kernel.values[r * kernel.nCols + k]) *
                     BorderSample(from, x + k - kernel.anchorX, y + r - kernel.anchorY, c);
          // The shift scales the sum down and rounds towards minus infinity: 1000 >> 4 is 62, -1
          // >> 4 is -1. The clamp keeps the count valid for a 64-bit value.
          const double v = static_cast<double>(sum >> std::clamp(kernel.nShiftR, 0, 62));
          switch (combineMethod) {
            case IPL_SUMSQ:
            case IPL_SUMSQROOT: combined += v * v; break;
            // The first kernel sets the start value; starting from 0 would hide a maximum that is
            // negative.
            case IPL_MAX: combined = i == 0 ? v : std::max(combined, v); break;
            case IPL_MIN: combined = i == 0 ? v : std::min(combined, v); break;
            default: combined += v; break;
          }
        }
        if (combineMethod == IPL_SUMSQROOT) combined = std::sqrt(combined);
        // The fraction is cut off and the result clamped, so a negative edge response becomes 0.
        out[x * ch + c] = Saturate(static_cast<long>(combined));
      }
  }
}

// Picks one of the fixed kernels and runs it through iplConvolve2D. The edge, Laplace and
// high-pass kernels sum to 0, so an even area turns black; the Gaussian and sharpening ones sum to
// a power of two that the shift divides out, so an even area keeps its value.
void iplFixedFilter(IplImage* src, IplImage* dst, int filter) {
  static const int prewittV[9] = {-1, 0, 1, -1, 0, 1, -1, 0, 1};
  static const int prewittH[9] = {1, 1, 1, 0, 0, 0, -1, -1, -1};
  static const int sobelV[9] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};
  static const int sobelH[9] = {1, 2, 1, 0, 0, 0, -1, -2, -1};
  static const int laplacian3[9] = {0, -1, 0, -1, 4, -1, 0, -1, 0};
  static const int laplacian5[25] = {-1, -3, -4, -3, -1, -3, 0, 6, 0, -3, -4, 6, 20, 6, -4, -3, 0, 6, 0, -3, -1, -3, -4, -3, -1};
  static const int gaussian3[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
  static const int hipass3[9] = {-1, -1, -1, -1, 8, -1, -1, -1, -1};
  static const int sharpen3[9] = {-1, -1, -1, -1, 16, -1, -1, -1, -1};
  int gaussian5[25], hipass5[25];
  static const int binomial[5] = {1, 4, 6, 4, 1};
  for (int i = 0; i < 25; ++i) {
    // Products of 1 4 6 4 1 with itself: the centre is 36 and the total 16 * 16 = 256, hence the
    // shift of 8.
    gaussian5[i] = binomial[i / 5] * binomial[i % 5];
    // Index 12 is the centre of the 25; its 24 balances the other 24 values of -1.
    hipass5[i] = i == 12 ? 24 : -1;
  }
  const int* values = nullptr;
  int size = 3, shift = 0;
  switch (filter) {
    case IPL_PREWITT_3x3_V: values = prewittV; break;
    case IPL_PREWITT_3x3_H: values = prewittH; break;
    case IPL_SOBEL_3x3_V: values = sobelV; break;
    case IPL_SOBEL_3x3_H: values = sobelH; break;
    case IPL_LAPLACIAN_3x3: values = laplacian3; break;
    case IPL_LAPLACIAN_5x5: values = laplacian5, size = 5; break;
    case IPL_GAUSSIAN_3x3: values = gaussian3, shift = 4; break;
    case IPL_GAUSSIAN_5x5: values = gaussian5, size = 5, shift = 8; break;
    case IPL_HIPASS_3x3: values = hipass3; break;
    case IPL_HIPASS_5x5: values = hipass5, size = 5; break;
    // 16 - 8 = 8, so a shift by 3 restores the brightness.
    case IPL_SHARPEN_3x3: values = sharpen3, shift = 3; break;
    // An unknown filter leaves the destination untouched.
    default: return;
  }
  IplConvKernel* kernel = iplCreateConvKernel(size, size, size / 2, size / 2, values, shift);
  iplConvolve2D(src, dst, &kernel, 1, IPL_SUM);
  iplDeleteConvKernel(kernel);
}

// The minimum of each neighbourhood, per channel: dark areas grow by one pixel an iteration.
void iplErode(IplImage* src, IplImage* dst, int nIterations) {
  Morphology(src, dst, nIterations, [](int a, int b) { return std::min(a, b); });
}

// The maximum instead: bright areas grow.
void iplDilate(IplImage* src, IplImage* dst, int nIterations) {
  Morphology(src, dst, nIterations, [](int a, int b) { return std::max(a, b); });
}

// Asking for SSE2 on a processor without it stores 0, so iplGetUseSSE2 tells what is really used.
void iplSetUseSSE2(int on) { g_useSSE2.store(on != 0 && __builtin_cpu_supports("sse2") ? 1 : 0); }
int iplGetUseSSE2() { return g_useSSE2.load(); }

namespace {
struct Rect {
  int x, y, width, height;
};
// The ROI cut to the image, or the whole image without one; the ROI's channel selection is not
// regarded.
Rect RegionOf(const IplImage* image) {
  Rect r{0, 0, image->width, image->height};
  if (image->roi != nullptr) {
    const int x0 = std::clamp(image->roi->xOffset, 0, image->width);
    const int y0 = std::clamp(image->roi->yOffset, 0, image->height);
    // The size is limited to what is left after the offset: in an image 100 wide, offset 80 and
    // width 50 give 20 columns. The result can be empty.
    r = {x0, y0, std::clamp(image->roi->width, 0, image->width - x0), std::clamp(image->roi->height, 0, image->height - y0)};
  }
  return r;
}
}  // namespace

// Scales by the ratios xDst / xSrc and yDst / ySrc, not by the sizes of the images, from the
// source's ROI into the destination's. Unlike the filters it does not work in place: shared pixels
// make it return without a change.
void iplResize(IplImage* src, IplImage* dst, int xDst, int xSrc, int yDst, int ySrc, int interpolate) {
  if (!IsFrame(src) || !IsFrame(dst) || src->nChannels != dst->nChannels || xDst <= 0 || xSrc <= 0 || yDst <= 0 ||
      ySrc <= 0 || src->imageData == dst->imageData)
    return;
  const Rect from = RegionOf(src), to = RegionOf(dst);
  // An empty region would give the clamps below an upper bound of -1.
  if (from.width <= 0 || from.height <= 0) return;
  const double fx = static_cast<double>(xSrc) / xDst, fy = static_cast<double>(ySrc) / yDst;
  // 100 source columns at 3 : 2 fill 150 destination columns, or fewer if the region is narrower;
  // destination pixels beyond that are not written.
  const int width = std::min<long long>(to.width, static_cast<long long>(from.width) * xDst / xSrc);
  const int height = std::min<long long>(to.height, static_cast<long long>(from.height) * yDst / ySrc);
  const int ch = dst->nChannels;
  for (int y = 0; y < height; ++y) {
    uint8_t* out = Row(dst, to.y + y) + to.x * ch;
    for (int x = 0; x < width; ++x, out += ch) {
      // Compares pixel centres: at half size destination pixel 0 lies at 0.5, between source
      // pixels 0 and 1. At double size it lies at -0.25, which the clamp moves to 0.
      double sx = (x + 0.5) * fx - 0.5, sy = (y + 0.5) * fy - 0.5;
      if (interpolate == IPL_INTER_NN) {
        const int ix = std::clamp(static_cast<int>((x + 0.5) * fx), 0, from.width - 1);
        const int iy = std::clamp(static_cast<int>((y + 0.5) * fy), 0, from.height - 1);
        std::memcpy(out, Row(src, from.y + iy) + (from.x + ix) * ch, static_cast<size_t>(ch));
        continue;
      }
      sx = std::clamp(sx, 0.0, static_cast<double>(from.width - 1));
      sy = std::clamp(sy, 0.0, static_cast<double>(from.height - 1));
      const int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
      // The neighbour is limited to the region, not the image, so pixels outside the ROI do not
      // bleed in at its edge.
      const int x1 = std::min(x0 + 1, from.width - 1), y1 = std::min(y0 + 1, from.height - 1);
      const double tx = sx - x0, ty = sy - y0;
      const uint8_t* r0 = Row(src, from.y + y0) + from.x * ch;
      const uint8_t* r1 = Row(src, from.y + y1) + from.x * ch;
      for (int c = 0; c < ch; ++c) {
        const double top = r0[x0 * ch + c] + (r0[x1 * ch + c] - r0[x0 * ch + c]) * tx;
        const double bottom = r1[x0 * ch + c] + (r1[x1 * ch + c] - r1[x0 * ch + c]) * tx;
        out[c] = Saturate(std::lround(top + (bottom - top) * ty));
      }
    }
  }
}

// Puts an image header over a DIB without copying, so the DIB's memory must outlast the image and
// changes show in both. cloneData is therefore set to 0 in each case. Anything but uncompressed
// 24-bit gives null.
IplImage* iplTranslateDIB(BITMAPINFOHEADER* dib, BOOL* cloneData) {
  if (cloneData != nullptr) *cloneData = 0;
  if (dib == nullptr || dib->biBitCount != 24 || dib->biCompression != 0 || dib->biWidth <= 0 || dib->biHeight == 0)
    return nullptr;
  // A negative height marks a DIB stored top line first; it decides the origin below, while the
  // image needs the positive count.
  const int height = dib->biHeight < 0 ? -dib->biHeight : dib->biHeight;
  // DIB rows are padded to four bytes, which the alignment reproduces, so widthStep fits the
  // existing pixels.
  IplImage* image = iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "BGR", IPL_DATA_ORDER_PIXEL,
                                         dib->biHeight < 0 ? IPL_ORIGIN_TL : IPL_ORIGIN_BL, IPL_ALIGN_4BYTES,
                                         dib->biWidth, height, nullptr, nullptr, nullptr, nullptr);
  if (image != nullptr) image->imageData = reinterpret_cast<char*>(dib) + dib->biSize;
  return image;
}

// ---- colour space ------------------------------------------------------------------

namespace {
BYTE RoundToByte(float v) { return static_cast<BYTE>(std::clamp(static_cast<int>(std::lround(v)), 0, 255)); }

// Accepts null pointers, unlike SameLayout, and requires three 8-bit channels in both pictures.
// The row steps may differ.
bool SameColourPictures(const IplImage* a, const IplImage* b) {
  return a != nullptr && b != nullptr && a->imageData != nullptr && b->imageData != nullptr && a->nChannels == 3 &&
         b->nChannels == 3 && a->depth == IPL_DEPTH_8U && b->depth == IPL_DEPTH_8U && a->width == b->width &&
         a->height == b->height && a->width > 0 && a->height > 0;
}

template <class Convert>
void ConvertPixels(IplImage* from, IplImage* to, Convert convert) {
  if (!SameColourPictures(from, to)) return;
  for (int y = 0; y < from->height; ++y) {
    const auto* s = reinterpret_cast<const BYTE*>(from->imageData) + static_cast<size_t>(y) * from->widthStep;
    auto* t = reinterpret_cast<BYTE*>(to->imageData) + static_cast<size_t>(y) * to->widthStep;
    for (int x = 0; x < from->width; ++x, s += 3, t += 3) {
      // The three bytes are read before any is written, so both pictures may be the same one.
      const BYTE a = s[0], b = s[1], c = s[2];
      convert(a, b, c, &t[0], &t[1], &t[2]);
    }
  }
}
}  // namespace

// Hue is stored in steps of two degrees, 0 to 179, so that it fits a byte. Pure blue has hue 240,
// lightness 0.5 and saturation 1 and becomes 120, 128, 255.
void iplRGB2HLSPixel(BYTE r8, BYTE g8, BYTE b8, BYTE* h8, BYTE* l8, BYTE* s8) {
  const float r = r8 / 255.0f, g = g8 / 255.0f, b = b8 / 255.0f;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const float l = (mx + mn) * 0.5f, d = mx - mn;
  float h = 0.0f, s = 0.0f;
  // Greys have no hue; skipping them leaves hue and saturation 0 and avoids dividing by zero.
  if (d > 0.0f) {
    s = l < 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
    if (mx == r)
      h = 60.0f * (g - b) / d;
    else if (mx == g)
      h = 120.0f + 60.0f * (b - r) / d;
    else
      h = 240.0f + 60.0f * (r - g) / d;
    // Reds leaning to blue come out negative: 255, 0, 128 gives about -30, which becomes 330.
    if (h < 0.0f) h += 360.0f;
  }
  int hb = static_cast<int>(std::lround(h * 0.5f));
  // A hue just below 360 can round up to 180, which is the same colour as 0.
  if (hb >= 180) hb -= 180;
  *h8 = static_cast<BYTE>(hb);
  *l8 = RoundToByte(l * 255.0f);
  *s8 = RoundToByte(s * 255.0f);
}

// The way back, within rounding: 120, 128, 255 gives 1, 1, 255 rather than pure blue, because the
// lightness had been rounded up to 128.
void iplHLS2RGBPixel(BYTE h8, BYTE l8, BYTE s8, BYTE* r8, BYTE* g8, BYTE* b8) {
  const float h = h8 * 2.0f, l = l8 / 255.0f, s = s8 / 255.0f;
  if (s8 == 0) {
    *r8 = *g8 = *b8 = l8;
    return;
  }
  const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
  // p and q are the smallest and largest channel value; their mean is the lightness.
  const float p = 2.0f * l - q;
  // Gives a channel's value by its angle from the hue: rising over the first 60 degrees, at q up
  // to 180, falling until 240, then at p. Red and blue use the same curve shifted by 120 degrees
  // either way, hence the wrap into 0 to 360.
  auto channel = [&](float t) {
    while (t < 0.0f) t += 360.0f;
    while (t >= 360.0f) t -= 360.0f;
    if (t < 60.0f) return p + (q - p) * t / 60.0f;
    if (t < 180.0f) return q;
    if (t < 240.0f) return p + (q - p) * (240.0f - t) / 60.0f;
    return p;
  };
  *r8 = RoundToByte(channel(h + 120.0f) * 255.0f);
  *g8 = RoundToByte(channel(h) * 255.0f);
  *b8 = RoundToByte(channel(h - 120.0f) * 255.0f);
}

// Nothing is written when the two pictures differ in size or are not 8-bit with three channels;
// the same holds for iplHLS2RGB.
void iplRGB2HLS(IplImage* rgbImage, IplImage* hlsImage) { ConvertPixels(rgbImage, hlsImage, &iplRGB2HLSPixel); }

void iplHLS2RGB(IplImage* hlsImage, IplImage* rgbImage) { ConvertPixels(hlsImage, rgbImage, &iplHLS2RGBPixel); }
