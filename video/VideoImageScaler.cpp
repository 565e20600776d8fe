#include "video/VideoImageScaler.h"

#include <algorithm>
#include <atomic>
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
  for (int64_t y = 0; y < dh; ++y) {
    const int64_t y0 = y * sh, y1 = (y + 1) * sh;
    std::fill(rows.begin(), rows.end(), 0);
    for (int64_t sy = y0 / dh; sy * dh < y1 && sy < sh; ++sy) {
      const uint32_t wy = static_cast<uint32_t>(std::min(y1, (sy + 1) * dh) - std::max(y0, sy * dh));
      const BYTE* row = source + (from.y + sy) * sourceStride + from.x * 3;
      uint32_t* sum = rows.data();
      for (int64_t i = 0; i < sw * 3; ++i) sum[i] += wy * row[i];
    }
    BYTE* out = destination + (to.y + y) * destinationStride + to.x * 3;
    for (int64_t x = 0; x < dw; ++x) {
      const int64_t x0 = x * sw, x1 = (x + 1) * sw;
      uint64_t sums[3] = {0, 0, 0};
      for (int64_t sx = x0 / dw; sx * dw < x1 && sx < sw; ++sx) {
        const uint64_t wx = static_cast<uint64_t>(std::min(x1, (sx + 1) * dw) - std::max(x0, sx * dw));
        const uint32_t* column = rows.data() + sx * 3;
        for (int c = 0; c < 3; ++c) sums[c] += wx * column[c];
      }
      for (int c = 0; c < 3; ++c) {
        const uint64_t value = sums[c] / area;
        out[x * 3 + c] = static_cast<BYTE>(value > 255 ? 255 : value);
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
