#include "video/VideoImageScaler.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"
#include "skin/drawing/detail/ImageFilters.h"
#include "video/PackedPicture.h"

namespace {

std::atomic<int> g_enlargeSmall{0};

// The interpolation of the library resize ("VE_Ipl_inter"; the tuning
// lookup always yields its default): linear.
constexpr int kResizeInterpolation = 1;

const BYTE* PixelsOf(const BITMAPINFOHEADER* picture) {
  const BYTE* bits = reinterpret_cast<const BYTE*>(picture) + picture->biSize;
  if (picture->biBitCount <= 8) {
    const DWORD colours = picture->biClrUsed != 0 ? picture->biClrUsed : (1u << picture->biBitCount);
    bits += colours * sizeof(RGBQUAD);
  } else if (picture->biCompression == BI_BITFIELDS && picture->biSize == sizeof(BITMAPINFOHEADER)) {
    bits += 3 * sizeof(DWORD);
  }
  return bits;
}

BYTE* PixelsOf(BITMAPINFOHEADER* picture) {
  return const_cast<BYTE*>(PixelsOf(static_cast<const BITMAPINFOHEADER*>(picture)));
}

// Top-first rows of a region whose y counts from the picture's bottom.
ovdib::detail::ImageView View(BYTE* bits, int stride, const SImageRegion& r) {
  ovdib::detail::ImageView view;
  view.width = r.width;
  view.height = r.height;
  view.channels = 3;
  view.row = [=](LONG y) { return bits + static_cast<ptrdiff_t>(r.y + r.height - 1 - y) * stride + r.x * 3; };
  return view;
}

// A channel value of a 5- or 6-bit field, spread over 8 bits.
int Expand(DWORD value, DWORD mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const DWORD field = (value & mask) >> shift;
  const DWORD top = mask >> shift;
  return static_cast<int>((field * 255 + top / 2) / top);
}

}  // namespace

int GetEnlargeSmallPictures() { return g_enlargeSmall.load(); }
void SetEnlargeSmallPictures(int on) { g_enlargeSmall.store(on != 0 ? 1 : 0); }

BITMAPINFOHEADER* ConvertTo24Bit(const BITMAPINFOHEADER* picture) {
  if (picture == nullptr || picture->biWidth <= 0 || picture->biHeight == 0) return nullptr;
  const int bpp = picture->biBitCount;
  const bool fields = picture->biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32);
  if (picture->biCompression != BI_RGB && !fields) return nullptr;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return nullptr;
  const int width = picture->biWidth;
  const bool topDown = picture->biHeight < 0;
  const int height = topDown ? -picture->biHeight : picture->biHeight;
  BITMAPINFOHEADER* out = nullptr;
  if (CreatePackedPicture(&out, width, height, 24) == 0) return nullptr;
  const auto* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(picture) + picture->biSize);
  DWORD masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bpp == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0x00FF00;
    masks[2] = 0x0000FF;
  }
  if (fields) std::memcpy(masks, reinterpret_cast<const BYTE*>(picture) + picture->biSize, sizeof masks);
  const BYTE* in = PixelsOf(picture);
  const int inStride = static_cast<int>(PackedPictureStride(width, bpp));
  const int outStride = Row24(width);
  BYTE* bits = PackedPicturePixels(out);
  for (int row = 0; row < height; ++row) {
    const BYTE* s = in + static_cast<ptrdiff_t>(topDown ? height - 1 - row : row) * inStride;
    BYTE* d = bits + static_cast<ptrdiff_t>(row) * outStride;
    for (int x = 0; x < width; ++x, d += 3) {
      if (bpp <= 8) {
        const int perByte = 8 / bpp;
        const int index = (s[x / perByte] >> ((perByte - 1 - x % perByte) * bpp)) & ((1 << bpp) - 1);
        d[0] = palette[index].rgbBlue;
        d[1] = palette[index].rgbGreen;
        d[2] = palette[index].rgbRed;
      } else if (bpp == 24) {
        std::memcpy(d, s + x * 3, 3);
      } else {
        DWORD value = 0;
        if (bpp == 16)
          value = static_cast<DWORD>(s[x * 2] | (s[x * 2 + 1] << 8));
        else
          std::memcpy(&value, s + x * 4, 4);
        d[0] = static_cast<BYTE>(Expand(value, masks[2]));
        d[1] = static_cast<BYTE>(Expand(value, masks[1]));
        d[2] = static_cast<BYTE>(Expand(value, masks[0]));
      }
    }
  }
  return out;
}

namespace {

// sum += weight * bytes (sum = weight * bytes for the first row of a
// footprint), for `count` bytes: four lanes of 32 bits per step with SSE2
// (weight at most 65,535), the rest byte by byte.
template <bool kFirst>
void AddWeightedRow(uint32_t* sum, const BYTE* bytes, int64_t count, uint32_t weight) {
  int64_t i = 0;
#if defined(__SSE2__)
  if (weight <= 0xFFFF) {
    const __m128i w = _mm_set1_epi16(static_cast<short>(static_cast<uint16_t>(weight)));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
      const __m128i loLow = _mm_mullo_epi16(lo, w), loHigh = _mm_mulhi_epu16(lo, w);
      const __m128i hiLow = _mm_mullo_epi16(hi, w), hiHigh = _mm_mulhi_epu16(hi, w);
      __m128i* out = reinterpret_cast<__m128i*>(sum + i);
      const __m128i p0 = _mm_unpacklo_epi16(loLow, loHigh), p1 = _mm_unpackhi_epi16(loLow, loHigh);
      const __m128i p2 = _mm_unpacklo_epi16(hiLow, hiHigh), p3 = _mm_unpackhi_epi16(hiLow, hiHigh);
      if constexpr (kFirst) {
        _mm_storeu_si128(out, p0);
        _mm_storeu_si128(out + 1, p1);
        _mm_storeu_si128(out + 2, p2);
        _mm_storeu_si128(out + 3, p3);
      } else {
        _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), p0));
        _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1), p1));
        _mm_storeu_si128(out + 2, _mm_add_epi32(_mm_loadu_si128(out + 2), p2));
        _mm_storeu_si128(out + 3, _mm_add_epi32(_mm_loadu_si128(out + 3), p3));
      }
    }
  }
#endif
  for (; i < count; ++i) {
    if constexpr (kFirst)
      sum[i] = weight * bytes[i];
    else
      sum[i] += weight * bytes[i];
  }
}

// The same for two rows at once (sum += wa * a + wb * b), each pair of
// bytes multiplied and added in one step (weights at most 32,767).
template <bool kFirst>
void AddWeightedRowPair(uint32_t* sum, const BYTE* a, const BYTE* b, int64_t count, uint32_t wa, uint32_t wb) {
  int64_t i = 0;
#if defined(__SSE2__)
  if (wa <= 0x7FFF && wb <= 0x7FFF) {
    const __m128i w = _mm_set1_epi32(static_cast<int>(wa | (wb << 16)));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
      const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      // (a0, b0, a1, b1, ...) as 16-bit lanes.
      const __m128i lo = _mm_unpacklo_epi8(va, vb), hi = _mm_unpackhi_epi8(va, vb);
      const __m128i p0 = _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), w);
      const __m128i p1 = _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), w);
      const __m128i p2 = _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), w);
      const __m128i p3 = _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), w);
      __m128i* out = reinterpret_cast<__m128i*>(sum + i);
      if constexpr (kFirst) {
        _mm_storeu_si128(out, p0);
        _mm_storeu_si128(out + 1, p1);
        _mm_storeu_si128(out + 2, p2);
        _mm_storeu_si128(out + 3, p3);
      } else {
        _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), p0));
        _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1), p1));
        _mm_storeu_si128(out + 2, _mm_add_epi32(_mm_loadu_si128(out + 2), p2));
        _mm_storeu_si128(out + 3, _mm_add_epi32(_mm_loadu_si128(out + 3), p3));
      }
    }
  }
#endif
  for (; i < count; ++i) {
    const uint32_t v = wa * a[i] + wb * b[i];
    if constexpr (kFirst)
      sum[i] = v;
    else
      sum[i] += v;
  }
}

// The columns of each destination pixel's footprint with their weights,
// the same for every row: destination column x takes entries
// first[x] .. first[x + 1] - 1.
struct SFootprints {
  struct SEntry {
    uint32_t column;  // the source column's first byte in a row
    uint32_t weight;
  };
  std::vector<uint32_t> first;
  std::vector<SEntry> entries;
};

SFootprints ColumnFootprints(int64_t sw, int64_t dw) {
  SFootprints f;
  f.first.reserve(static_cast<size_t>(dw) + 1);
  for (int64_t x = 0; x < dw; ++x) {
    f.first.push_back(static_cast<uint32_t>(f.entries.size()));
    const int64_t x0 = x * sw, x1 = (x + 1) * sw;
    for (int64_t sx = x0 / dw; sx * dw < x1 && sx < sw; ++sx)
      f.entries.push_back({static_cast<uint32_t>(sx * 3),
                           static_cast<uint32_t>(std::min(x1, (sx + 1) * dw) - std::max(x0, sx * dw))});
  }
  f.first.push_back(static_cast<uint32_t>(f.entries.size()));
  return f;
}

// floor(n / d) for every 32-bit n through one multiplication: d's
// reciprocal m = floor(2^(32 + l) / d) + 1 with 2^l >= d, the quotient
// the high part of n * m shifted by 32 + l.
struct SDivision {
  explicit SDivision(uint64_t d) {
    while ((uint64_t(1) << shift) < d) ++shift;
    multiplier = static_cast<uint64_t>((static_cast<unsigned __int128>(1) << (32 + shift)) / d) + 1;
  }
  uint32_t operator()(uint32_t n) const {
    return static_cast<uint32_t>((static_cast<unsigned __int128>(n) * multiplier) >> (32 + shift));
  }
  int shift = 0;
  uint64_t multiplier = 0;
};

}  // namespace

void ReduceByAreaAverage(const BYTE* source, int sourceStride, const SImageRegion& from, BYTE* destination,
                         int destinationStride, const SImageRegion& to) {
  const int64_t sw = from.width, sh = from.height, dw = to.width, dh = to.height;
  // (Row sums are 32 bits wide: at most 16,777,215 source rows.)
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || sh > 16777215) return;
  // Exact weights: counted in destination pixels' parts, source column sx
  // spans [sx * dw, (sx + 1) * dw) and destination column x the footprint
  // [x * sw, (x + 1) * sw) (rows alike); a source pixel's weight is the part
  // of it the footprint covers. Separable: the footprint's rows are summed
  // by their weights into one row of the source's width, then each
  // footprint's columns of that row. The sum over the footprint's area
  // (sw * sh parts) divided by that area is the average, truncated: never
  // above the exact average, less than one step below, a flat colour itself.
  // A row sum is at most 255 * sh: 32 bits hold it for any picture.
  std::vector<uint32_t> rows(static_cast<size_t>(sw) * 3);
  const uint64_t area = static_cast<uint64_t>(sw) * static_cast<uint64_t>(sh);
  const SFootprints columns = ColumnFootprints(sw, dw);
  // A footprint's sum is at most 255 * area: below 2^32 it is summed in
  // 32 bits and divided through the area's reciprocal (one correction
  // makes it exact), else in 64 bits.
  const bool narrow = area * 255 < (uint64_t(1) << 32);
  const SDivision divide(narrow ? area : 1);
  for (int64_t y = 0; y < dh; ++y) {
    const int64_t y0 = y * sh, y1 = (y + 1) * sh;
    // Every footprint has a first row (y0 / dh < sh): it sets the sums.
    // The rows go in pairs, a last odd one alone.
    const int64_t firstRow = y0 / dh;
    auto weightOf = [&](int64_t sy) {
      return static_cast<uint32_t>(std::min(y1, (sy + 1) * dh) - std::max(y0, sy * dh));
    };
    auto rowOf = [&](int64_t sy) { return source + (from.y + sy) * sourceStride + from.x * 3; };
    int64_t sy = firstRow;
    for (; (sy + 1) * dh < y1 && sy + 1 < sh; sy += 2) {
      if (sy == firstRow)
        AddWeightedRowPair<true>(rows.data(), rowOf(sy), rowOf(sy + 1), sw * 3, weightOf(sy), weightOf(sy + 1));
      else
        AddWeightedRowPair<false>(rows.data(), rowOf(sy), rowOf(sy + 1), sw * 3, weightOf(sy), weightOf(sy + 1));
    }
    if (sy * dh < y1 && sy < sh) {
      if (sy == firstRow)
        AddWeightedRow<true>(rows.data(), rowOf(sy), sw * 3, weightOf(sy));
      else
        AddWeightedRow<false>(rows.data(), rowOf(sy), sw * 3, weightOf(sy));
    }
    BYTE* out = destination + (to.y + y) * destinationStride + to.x * 3;
    const uint32_t* sums = rows.data();
    for (int64_t x = 0; x < dw; ++x) {
      const uint32_t begin = columns.first[static_cast<size_t>(x)], end = columns.first[static_cast<size_t>(x) + 1];
      const SFootprints::SEntry* entry = columns.entries.data() + begin;
      const SFootprints::SEntry* last = columns.entries.data() + end;
      if (narrow) {
        // (The quotients are at most 255: the sums are at most 255 * area.)
        uint32_t b = 0, g = 0, r = 0;
        for (; entry < last; ++entry) {
          const uint32_t* column = sums + entry->column;
          const uint32_t w = entry->weight;
          b += w * column[0];
          g += w * column[1];
          r += w * column[2];
        }
        out[x * 3] = static_cast<BYTE>(divide(b));
        out[x * 3 + 1] = static_cast<BYTE>(divide(g));
        out[x * 3 + 2] = static_cast<BYTE>(divide(r));
      } else {
        uint64_t channel[3] = {0, 0, 0};
        for (; entry < last; ++entry) {
          const uint32_t* column = sums + entry->column;
          const uint64_t w = entry->weight;
          for (int c = 0; c < 3; ++c) channel[c] += w * column[c];
        }
        for (int c = 0; c < 3; ++c) {
          const uint64_t value = channel[c] / area;
          out[x * 3 + c] = static_cast<BYTE>(value > 255 ? 255 : value);
        }
      }
    }
  }
}

CVideoImageScaler::CVideoImageScaler(BITMAPINFOHEADER* destination, const BITMAPINFOHEADER* source)
    : m_pDestination(destination), m_pSource(source), m_enlargeSmall(GetEnlargeSmallPictures()) {}

int CVideoImageScaler::Scale() {
  BITMAPINFOHEADER* dst = m_pDestination;
  if (dst == nullptr || m_pSource == nullptr || dst->biBitCount != 24) return 0;
  if (dst->biWidth <= 0 || dst->biHeight <= 0 || m_pSource->biWidth <= 0 || m_pSource->biHeight == 0) return 0;
  BITMAPINFOHEADER* converted = nullptr;
  const BITMAPINFOHEADER* src = m_pSource;
  if (src->biBitCount != 24 || src->biHeight < 0) {
    converted = ConvertTo24Bit(src);
    if (converted == nullptr) return 0;
    src = converted;
  }
  const int sw = src->biWidth, sh = src->biHeight, dw = dst->biWidth, dh = dst->biHeight;
  const int ss = Row24(sw), ds = Row24(dw);
  BYTE* sbits = PixelsOf(const_cast<BITMAPINFOHEADER*>(src));
  BYTE* dbits = PixelsOf(dst);
  bool crop = m_crop.right > m_crop.left && m_crop.bottom > m_crop.top;
  const bool area = m_destinationArea.right > m_destinationArea.left && m_destinationArea.bottom > m_destinationArea.top;
  if (sw == dw && sh == dh && !crop && !area) {
    std::memcpy(dbits, sbits, static_cast<size_t>(ss) * sh);
    m_placed = RECT{0, 0, dw, dh};
    m_scale = 1.0;
    m_regionUsed = 0;
    ReleasePackedPicture(converted);
    return 1;
  }

  bool sourceRegion = false;
  SImageRegion from{0, 0, sw, sh};
  if (crop) {
    RECT c = m_crop;
    c.left = std::max<LONG>(c.left, 0);
    c.top = std::max<LONG>(c.top, 0);
    c.right = std::min<LONG>(c.right, sw);
    c.bottom = std::min<LONG>(c.bottom, sh);
    if (c.right > c.left && c.bottom > c.top) {
      from = SImageRegion{static_cast<int>(c.left), static_cast<int>(sh - c.bottom), static_cast<int>(c.right - c.left),
                          static_cast<int>(c.bottom - c.top)};
      sourceRegion = true;
    } else {
      crop = false;
    }
  }

  const BYTE fill[3] = {m_fillWithColour ? m_fillColour[2] : BYTE(0), m_fillWithColour ? m_fillColour[1] : BYTE(0),
                        m_fillWithColour ? m_fillColour[0] : BYTE(0)};
  bool destinationRegion = false;
  SImageRegion to{0, 0, dw, dh};
  if (area) {
    to = SImageRegion{static_cast<int>(m_destinationArea.left), static_cast<int>(m_destinationArea.top),
                      static_cast<int>(m_destinationArea.right - m_destinationArea.left),
                      static_cast<int>(m_destinationArea.bottom - m_destinationArea.top)};
    destinationRegion = true;
    FillImageArea(dbits, dw, dh, ds, fill);
  } else if (m_keepAspect != 0) {
    FillImageArea(dbits, dw, dh, ds, fill);
    const double Sw = from.width, Sh = from.height;
    const float sourceRatio = static_cast<float>(Sw / Sh);
    const float destinationRatio = static_cast<float>(static_cast<double>(dw) / dh);
    if (sourceRatio != destinationRatio) {
      if (sourceRatio <= destinationRatio) {
        const int x = std::max(0, static_cast<int>((dw - dh * Sw / Sh) * 0.5));
        to = SImageRegion{x, 0, dw - 2 * x, dh};
      } else {
        const int y = std::max(0, static_cast<int>((dh - dw * Sh / Sw) * 0.5));
        to = SImageRegion{0, y, dw, dh - 2 * y};
      }
      destinationRegion = true;
    }
  }
  // Keep the destination region inside the picture.
  to.x = std::clamp(to.x, 0, dw);
  to.y = std::clamp(to.y, 0, dh);
  to.width = std::clamp(to.width, 0, dw - to.x);
  to.height = std::clamp(to.height, 0, dh - to.y);

  int zw = static_cast<int>(sw * m_zoom), zh = static_cast<int>(sh * m_zoom);
  if (sourceRegion) {
    zw = from.width;
    zh = from.height;
  }
  int aw = to.width, ah = to.height;
  const int zzw = static_cast<int>(zw * m_zoom), zzh = static_cast<int>(zh * m_zoom);
  if (m_enlargeSmall == 0 && zzw < aw && zzh < ah) {
    to.x += static_cast<int>((aw - zzw) * 0.5);
    to.y += static_cast<int>((ah - zzh) * 0.5);
    to.width = aw = zzw;
    to.height = ah = zzh;
    destinationRegion = true;
  }

  if (aw > 0 && ah > 0) {
    if (aw == zw && ah == zh) {
      // The region copy: what fits of the source region at the region's place.
      SImageRegion copy = from;
      copy.width = std::min(copy.width, aw);
      copy.height = std::min(copy.height, ah);
      CopyImageRegion(dst, &to, src, &copy);
    } else if (m_allowFastReduction != 0 && zw / (aw + 1) >= 2 && zh / (ah + 1) >= 2) {
      PerformanceProbe(ePerf_VideoEngine_HQ_Stretch).Start();
      ReduceByAreaAverage(sbits, ss, from, dbits, ds, to);
      PerformanceProbe(ePerf_VideoEngine_HQ_Stretch).Stop();
    } else {
      ovdib::detail::Resize(View(sbits, ss, from), View(dbits, ds, to),
                            m_nearestNeighbour != 0 ? 0 : kResizeInterpolation);
    }
  }

  m_placed = RECT{to.x, to.y, to.x + aw, to.y + ah};
  const double sw2 = sourceRegion ? from.width : sw, sh2 = sourceRegion ? from.height : sh;
  m_scale = (ah / sh2 + aw / sw2) / 2;
  m_regionUsed = (sourceRegion || destinationRegion) ? 1 : 0;
  ReleasePackedPicture(converted);
  return 1;
}

void ScaleImage(BITMAPINFOHEADER* destination, const BITMAPINFOHEADER* source, int) {
  CVideoImageScaler(destination, source).Scale();
}
