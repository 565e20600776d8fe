// The layer mixer, the cross-fade and the relief. The cross-fade's vector
// paths are plain loops that give each path's own result.

#include "visuals/pictures/LayerMixer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"
#include "visuals/pictures/BitmapFades.h"
#include "visuals/pictures/FastMem.h"

namespace {

// Adds the layer at full strength to a frame dimmed by 255 - m. With m 128, layer 100 and frame
// 200 this gives 100 + 99 = 199; larger sums stop at 255.
inline BYTE Over(int layer, int frame, int m) { return static_cast<BYTE>(std::min(255, layer + ((frame * (255 - m)) >> 8))); }

// Rows count in storage order. The pictures are bottom-up, so firstRow is the lowest visible row
// of the rectangle.
struct SMixRect {
  int left, firstRow, width, rows;
};

// Runs `keep(layerPixel)` over the rectangle: a pixel for which it answers
// true is drawn (replaced when opaque, laid over when not).
template <class Keep>
void KeyRect(const SMixRect& r, int stride, BYTE* frame, const BYTE* layer, int m, Keep keep) {
  for (int row = r.firstRow; row < r.firstRow + r.rows; ++row) {
    BYTE* f = frame + static_cast<ptrdiff_t>(row) * stride + r.left * 3;
    const BYTE* l = layer + static_cast<ptrdiff_t>(row) * stride + r.left * 3;
    for (int p = 0; p < r.width; ++p, f += 3, l += 3) {
      if (!keep(l)) continue;
      if (m >= 255) {
        f[0] = l[0], f[1] = l[1], f[2] = l[2];
      } else {
        for (int c = 0; c < 3; ++c) f[c] = Over(l[c], f[c], m);
      }
    }
  }
}

}  // namespace

void CFadeMix::Mix(BYTE* frame, const BYTE* second, int width, int height) {
  CPerformanceMeterScope timing(&PerformanceProbe(ePerf_VideoEngine_FadeMix));
  if (frame == nullptr || second == nullptr || width <= 0 || height <= 0) return;
  // Without a fixed weight the second picture gets what the first leaves of 255. With a = 100, a
  // frame byte of 200 and a second byte of 100 give 78 + 60 = 138.
  if (m_fixed == 0) m_b = 255 - m_a;
  // Whole strides are mixed, so the padding bytes at the row ends must exist in both buffers.
  const size_t total = static_cast<size_t>(height) * FrameStride24(width);
  const SProcessorFeatures& features = ProcessorFeatures();
  const int a = m_a;
  if (features.useSSE != 0 && features.sseUsable != 0) {
    const int b = m_b;
    // Bytes before the first 8-byte boundary and behind the last block of 16 use the second
    // formula. The two differ for a negative product alone: -1 >> 8 is -1, while -1 / 256 is 0.
    size_t head = (8 - (reinterpret_cast<uintptr_t>(frame) & 7)) & 7;
    if (head > total) head = total;
    size_t blocks = total - head >= 16 ? (total - head) / 16 * 16 : 0;
    for (size_t i = 0; i < total; ++i) {
      if (i >= head && i < head + blocks) {
        frame[i] = static_cast<BYTE>(std::min(255, ((second[i] * b) >> 8) + ((frame[i] * a) >> 8)));
      } else {
        frame[i] = static_cast<BYTE>(std::min(255, ((frame[i] * a) >> 8) + (second[i] * b) / 256));
      }
    }
    return;
  }
  if (features.useMMX != 0) {
    // Derived from `a` again, so a fixed weight has no effect on this path.
    const int b = 255 - a;
    for (size_t i = 0; i < total; ++i)
      frame[i] = static_cast<BYTE>(std::min(255, ((frame[i] * a) >> 8) + ((second[i] * b) >> 8)));
    return;
  }
  const int b = m_b;
  for (size_t i = 0; i < total; ++i) {
    // Adding before the shift keeps the fractions: two bytes of 255, each weighted 128, give 255,
    // where separate shifts would give 254. Sums this large can pass 255 and are capped.
    if (a + b >= 256) {
      frame[i] = static_cast<BYTE>(std::min(255, (second[i] * b + frame[i] * a) >> 8));
    } else {
      frame[i] = static_cast<BYTE>(((second[i] * b) >> 8) + ((frame[i] * a) >> 8));
    }
  }
}

// Uses the brightness steps in the relief picture to displace, tint and shade pixels of `picture`.
// The result is built in `relief` and copied back at the end, so both buffers are changed. At
// least two rows are needed, since each row is compared with the next.
void CReliefEff::Apply(BYTE* picture, BYTE* relief, int width, int height) {
  if (picture == nullptr || relief == nullptr || width <= 0 || height < 2) return;
  const int stride = FrameStride24(width);
  auto sum = [](const BYTE* p) { return p[0] + p[1] + p[2]; };
  const int64_t limit = static_cast<int64_t>(m_threshold) * m_threshold;
  // Row r + 1 of the relief is read before row r is written, so the
  // gradients come from the relief as given.
  for (int r = 0; r <= height - 2; ++r) {
    BYTE* lrow = relief + static_cast<ptrdiff_t>(r) * stride;
    const BYTE* lnext = relief + static_cast<ptrdiff_t>(r + 1) * stride;
    const BYTE* prow = picture + static_cast<ptrdiff_t>(r) * stride;
    for (int j = 0; j < width; ++j) {
      const int below = sum(lnext + j * 3);
      const int g = below - sum(lrow + j * 3);
      // The left neighbour comes from the next row because the one in this row has already been
      // overwritten. At column 0 the missing neighbour counts as 0.
      const int h = below - (j > 0 ? sum(lnext + (j - 1) * 3) : 0);
      BYTE* out = lrow + j * 3;
      // Comparing squares avoids a root. A step below the threshold is flat and takes the
      // picture's pixel unchanged.
      if (static_cast<int64_t>(g) * g + static_cast<int64_t>(h) * h < limit) {
        std::memcpy(out, prow + j * 3, 3);
        continue;
      }
      // The steps serve as a displacement: at row 10, column 20, g = 30 and h = -25 read from row
      // 41 and, clamped from -5, column 0.
      const int sr = std::clamp(r + 1 + g, 0, height - 1);
      const int sc = std::clamp(j + h, 0, width - 1);
      const BYTE* from = picture + static_cast<ptrdiff_t>(sr) * stride + sc * 3;
      int v[3];
      // At this point out[c] still holds the relief's own pixel; a shift of 8 or more adds nothing
      // of it.
      for (int c = 0; c < 3; ++c) v[c] = std::min(255, from[c] + (out[c] >> m_colour));
      // Both steps falling darkens, both rising brightens, and mixed directions leave the pixel
      // alone. For h = -20 and g = -12 a shift of 2 takes off 8.
      if (h < 0 && g < 0) {
        const int d = (-h - g) >> m_sunk;
        for (int& x : v) x = std::max(0, x - d);
      } else if (h >= 0 && g >= 0) {
        const int d = (h + g) >> m_raised;
        for (int& x : v) x = std::min(255, x + d);
      }
      for (int c = 0; c < 3; ++c) out[c] = static_cast<BYTE>(v[c]);
    }
  }
  // The picture has to stay unchanged until here, because displaced pixels are read from all over
  // it. Its last stored row has no successor and keeps its content.
  FastMemCopy(picture, relief, (height - 1) * stride);
}

// Mixes one layer into the frame by the first mode bit that matches, in the order of the tests
// below. Layer 1 is the base and is not mixed. Frame and layer have the same size and stride.
void MixVideoLayer(const SVideoSlot& slot, int number, int count, BYTE* frame, const BYTE* layer, size_t layerBytes,
                   int width, int height) {
  if (count <= 1 || number <= 1 || frame == nullptr || layer == nullptr || width <= 0 || height <= 0) return;
  const SVideoLayerMix& mix = slot.mix;
  if (mix.width == 0 || mix.height == 0) return;
  CPerformanceMeterScope timing(&PerformanceProbe(ePerf_VideoEngine_MixFX));
  const int stride = FrameStride24(width);
  // The layer never gives fewer rows than the frame is mixed over.
  if (layerBytes < static_cast<size_t>(stride) * height) return;
  int x = mix.x;
  int y = mix.y;
  int w = mix.width;
  int h = mix.height;
  // An x of -1 stands for the whole picture, whatever the other three values say.
  if (x == -1) {
    x = 0, y = 0, w = width, h = height;
  }
  if (x < 0 || x >= width) x = 0;
  if (y < 0 || y >= height) y = 0;
  // Example: in a width of 640, x = 600 and w = 100 leave 40 columns.
  w = std::clamp(w, 0, width - x);
  h = std::clamp(h, 0, height - y);
  if (w == 0 || h == 0) return;
  // Turns the top-down y into a stored row: height 480, y = 100 and h = 50 start at row 330.
  SMixRect r{x, height - y - h, w, h};
  const int m = GetLayerOpacity();
  const DWORD mode = mix.mode;
  if (mode & kMixColourRangeKey) {
    int lo[3] = {mix.blueMin, mix.greenMin, mix.redMin};
    int hi[3] = {mix.blueMax, mix.greenMax, mix.redMax};
    for (int c = 0; c < 3; ++c) {
      if (m >= 255) {
        // An opaque layer gets a tolerance of 5 on each side; otherwise the bounds shrink with the
        // opacity. A range of 100 to 120 becomes 95 to 125, or 50 to 60 at m = 128. Pixels inside
        // the range on all three channels are dropped.
        lo[c] -= 5, hi[c] += 5;
      } else {
        lo[c] = (lo[c] * m) >> 8, hi[c] = (hi[c] * m) >> 8;
      }
    }
    KeyRect(r, stride, frame, layer, m, [&](const BYTE* p) {
      for (int c = 0; c < 3; ++c)
        if (p[c] < lo[c] || p[c] > hi[c]) return true;
      return false;
    });
  } else if (mode & kMixBlueKey) {
    const int factor = mix.blueFactor;
    KeyRect(r, stride, frame, layer, m, [&](const BYTE* p) {
      const int u = (p[0] * factor) >> 8;
      // A pixel is dropped when its weighted blue is at least 70, not below green and above red.
      // The floor of 70 applies to an opaque layer alone.
      if (m >= 255) return u < 70 || u < p[1] || u <= p[2];
      return u < p[1] || u <= p[2];
    });
  } else if (mode & kMixSoftBlueKey) {
    const size_t pixels = std::min(layerBytes, static_cast<size_t>(stride) * height) / 3;
    for (size_t i = 0; i < pixels; ++i) {
      const BYTE* l = layer + i * 3;
      BYTE* f = frame + i * 3;
      if (l[0] == 0 && l[1] == 0 && l[2] == 0) continue;
      int k = std::max(1, (mix.blueFactor * l[0]) >> 8);
      // k is the frame's share and grows with the layer's blue. With a factor of 256, blue 50,
      // green 100 and red 99 give 2500 * 750 / (200 * 256) = 36, leaving 219 for the layer.
      k = std::min(255, k * k * 750 / ((l[1] + l[2] + 1) * 256));
      const int t = 255 - k;
      // A fading layer gives more room to the frame while the layer's share t stays: k = 36 at m =
      // 128 gives 18 - 128 + 255 = 145. The shares can then exceed 255 together, hence the clamp.
      const int wgt = m >= 255 ? k : ((k * m) >> 8) - m + 255;
      for (int c = 0; c < 3; ++c) f[c] = static_cast<BYTE>(std::clamp((wgt * f[c] + t * l[c]) >> 8, 0, 255));
    }
  } else if (mode & kMixWhiteKey) {
    const int v = m >= 255 ? mix.whiteKey : (mix.whiteKey * m) >> 8;
    KeyRect(r, stride, frame, layer, m, [&](const BYTE* p) { return p[0] < v || p[1] < v || p[2] <= v; });
  } else if (mode & kMixBlackKey) {
    // Unlike the white key, this bound is not scaled by the opacity.
    const int v = mix.blackKey;
    KeyRect(r, stride, frame, layer, m, [&](const BYTE* p) { return p[0] > v || p[1] > v || p[2] >= v; });
  } else if (mode & kMixHalfSize) {
    // Takes the middle half of the rectangle without scaling: x = 100 and w = 200 give columns 150
    // to 249. For the whole-picture setting the next line uses the full area instead.
    int hx = x + w / 4, hy = y + h / 4, hw = w / 2, hh = h / 2;
    if (mix.x == -1) hx = 0, hy = 0, hw = width, hh = height;
    hw = std::clamp(hw, 0, width - hx);
    hh = std::clamp(hh, 0, height - hy);
    const int first = height - hy - hh;
    for (int row = first; row < first + hh; ++row) {
      BYTE* f = frame + static_cast<ptrdiff_t>(row) * stride + hx * 3;
      const BYTE* l = layer + static_cast<ptrdiff_t>(row) * stride + hx * 3;
      if (m >= 255) {
        FastMemCopy(f, l, hw * 3);
      } else {
        for (int i = 0; i < hw * 3; ++i) f[i] = Over(l[i], f[i], m);
      }
    }
  } else if (mode & kMixCrossfade) {
    CFadeMix fade(mix.crossfadeLevel);
    fade.Mix(frame, layer, width, height);
  } else if (mode & kMixWeightedCrossfade) {
    CFadeMix fade(mix.crossfadeLevel);
    // Has to come before Mix, which decides there whether to derive the second weight. Both
    // cross-fades ignore the rectangle and the layer opacity.
    fade.SetFixedWeight(mix.crossfadeWeight);
    fade.Mix(frame, layer, width, height);
  } else if (mode & kMixGreenKey) {
    // Draws nothing while the layer is partly transparent. The bound is whiteKey, compared with
    // how far green exceeds red and blue: a grey pixel gives 0, pure green 200 gives 400.
    if (m >= 255) {
      const int v = mix.whiteKey;
      KeyRect(r, stride, frame, layer, m, [&](const BYTE* p) { return 2 * p[1] - p[2] - p[0] < v; });
    }
  } else if (mode & (kMixRelief | kMixColourRelief)) {
    // When both relief bits are set, kMixRelief decides the last argument.
    CReliefEff relief(mix.reliefThreshold, 2, 2, (mode & kMixRelief) ? 15 : 1);
    // The relief works in the layer; the caller's layer stays as it was.
    std::vector<BYTE> work(layer, layer + static_cast<size_t>(stride) * height);
    relief.Apply(frame, work.data(), width, height);
  }
}

namespace {

// The rectangle clipped to both pictures: destination columns and rows and
// the matching source position.
bool ClipRects(int destWidth, int destHeight, int sourceWidth, int sourceHeight, const RECT& rect, int sourceX,
               int sourceY, int* left, int* top, int* right, int* bottom, int* sx, int* sy) {
  int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
  int x = sourceX, y = sourceY;
  // Cutting the destination's left edge moves the source along: left -10 with source column 5
  // becomes 0 and 15. A negative source position moves the destination edge instead. The outputs
  // stay unset when nothing remains.
  if (l < 0) x -= l, l = 0;
  if (t < 0) y -= t, t = 0;
  if (x < 0) l -= x, x = 0;
  if (y < 0) t -= y, y = 0;
  r = std::min({r, destWidth, l + (sourceWidth - x)});
  b = std::min({b, destHeight, t + (sourceHeight - y)});
  if (l >= r || t >= b) return false;
  *left = l, *top = t, *right = r, *bottom = b, *sx = x, *sy = y;
  return true;
}

}  // namespace

void BlendRectAlpha(BYTE* destination, int destWidth, int destHeight, const BYTE* source, int sourceWidth,
                    int sourceHeight, const RECT& rect, int sourceX, int sourceY, int alpha) {
  // For alpha 1 to 255 the two weights add up to 256: 200 is paired with 56.
  BlendRectAlpha(destination, destWidth, destHeight, source, sourceWidth, sourceHeight, rect, sourceX, sourceY,
                 alpha, (256 - (alpha & 255)) & 255);
}

void BlendRectAlpha(BYTE* destination, int destWidth, int destHeight, const BYTE* source, int sourceWidth,
                    int sourceHeight, const RECT& rect, int sourceX, int sourceY, int alpha, int beta) {
  if (destination == nullptr || source == nullptr) return;
  int l, t, r, b, sx, sy;
  if (!ClipRects(destWidth, destHeight, sourceWidth, sourceHeight, rect, sourceX, sourceY, &l, &t, &r, &b, &sx, &sy))
    return;
  alpha &= 255;
  beta &= 255;
  // Nearly opaque weights become a plain copy; alpha 251 with its derived beta of 5 already
  // qualifies.
  const bool copy = alpha > 250 && beta <= 9;
  const int ds = FrameStride24(destWidth), ss = FrameStride24(sourceWidth);
  for (int row = t; row < b; ++row) {
    BYTE* d = destination + static_cast<ptrdiff_t>(row) * ds + l * 3;
    const BYTE* s = source + static_cast<ptrdiff_t>(sy + row - t) * ss + sx * 3;
    const int n = (r - l) * 3;
    if (copy) {
      std::memcpy(d, s, n);
      continue;
    }
    for (int i = 0; i < n; ++i) {
      const int sum = s[i] * alpha + d[i] * beta;
      // The weights are independent, so the sum can reach 130050; above 65535 the byte is held at
      // 255.
      d[i] = static_cast<BYTE>(sum > 0xFFFF ? 255 : sum >> 8);
    }
  }
}

void CopyBrightPixels(BYTE* destination, int destWidth, int destHeight, const BYTE* source, int sourceWidth,
                      int sourceHeight, const RECT& rect, int sourceX, int sourceY) {
  if (destination == nullptr || source == nullptr) return;
  int l, t, r, b, sx, sy;
  if (!ClipRects(destWidth, destHeight, sourceWidth, sourceHeight, rect, sourceX, sourceY, &l, &t, &r, &b, &sx, &sy))
    return;
  const int threshold = 10;  // "ME_BlackBox"
  const int ds = FrameStride24(destWidth), ss = FrameStride24(sourceWidth);
  for (int row = t; row < b; ++row) {
    BYTE* d = destination + static_cast<ptrdiff_t>(row) * ds + l * 3;
    const BYTE* s = source + static_cast<ptrdiff_t>(sy + row - t) * ss + sx * 3;
    // The three channels are judged by their sum: 3, 3, 4 makes 10 and leaves the destination, 3,
    // 4, 4 makes 11 and is copied.
    for (int p = 0; p < r - l; ++p)
      if (s[p * 3] + s[p * 3 + 1] + s[p * 3 + 2] > threshold) std::memcpy(d + p * 3, s + p * 3, 3);
  }
}

// The mixer lives for this one call and gets no fixed weight, the same steps as the plain
// cross-fade mode above; the result replaces `frame`.
void CFadeMixCrossfade::Blend(BYTE* frame, const BYTE* incoming, int width, int height, int level) {
  CFadeMix fade(level);
  fade.Mix(frame, incoming, width, height);
}
