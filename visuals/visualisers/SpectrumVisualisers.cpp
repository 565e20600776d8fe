/*
 * Draws spectrum and waveform displays into a bottom-up 24-bit frame: bars, a scatter of samples,
 * a circle, a moving line and horizontal wave lines. Each Render calls BeginFrame before it
 * computes pixel addresses from the stride, then fetches bands or samples, and a palette where it
 * needs one, and returns without drawing when one of them is missing. The scatter's angle, the
 * circle's phase and the line's path move on by a step per frame, so their speed follows the frame
 * rate.
 */
#include "visuals/visualisers/SpectrumVisualisers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/win32/system/Time.h"
#include "video/VideoAudioAnalyzer.h"
#include "visuals/effects/EffPal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Tuning values by their names; the lookup always answers these defaults.
constexpr float kSpectroTurn = 0.01f;   // "SpectroDrehung"
constexpr double kLineA = 21.0;         // "FFTL_a"
constexpr double kLineB = 23.0;         // "FFTL_b"
constexpr double kLineDAlpha = 0.04;    // "FFTL_DAlpha"

uint8_t* PixelAt(uint8_t* pixels, int stride, int x, int y) {
  return pixels + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
}

}  // namespace

void CAnalyzer::Render(uint8_t* pixels, int byteCount, int width, int height, int, CVideoAudioAnalyzer* sound) {
  BeginFrame(pixels, byteCount, width);
  if (pixels == nullptr || sound == nullptr || width <= 0 || height <= 0) return;
  const uint8_t* levels = nullptr;
  int n = 0;
  sound->GetBandsRight(&levels, &n, 0, 0);
  if (levels == nullptr || n <= 0) return;
  const bool stereo = (m_flags & kStereo) != 0;
  const bool noGap = (m_flags & kNoGap) != 0;
  const bool paletteMode = (m_flags & kPaletteMode) != 0;
  const bool dynamic = (m_flags & kDynamicGradients) != 0;
  CEffPal* palette = paletteMode ? sound->GetCurrentPalette() : nullptr;
  if (paletteMode && palette == nullptr) return;
  const int bars = stereo ? 2 * n : n;
  // Stereo mode mirrors the one set of levels: with n = 4 the bars read bands 3, 2, 1, 0, 0, 1, 2,
  // 3.
  auto valueOf = [&](int j) { return stereo ? (j < n ? levels[n - 1 - j] : levels[j - n]) : levels[j]; };
  auto drawBar = [&](int j, int position, int w) {
    if (w <= 0 || j >= bars) return;
    const int value = valueOf(j);
    const int h = value * (height - 1) / 256;
    for (int k = 0; k < h; ++k) {
      uint8_t data[3] = {static_cast<uint8_t>(value), static_cast<uint8_t>(h), static_cast<uint8_t>(k)};
      const uint8_t* colour = data;
      if (palette != nullptr) {
        // With dynamic gradients a bar's value shifts all of its colours; otherwise a row has the
        // same colour in every bar.
        const int entry = dynamic ? value + k * 512 / height : k * 768 / height;
        colour = palette->GetColor(std::clamp(entry, 0, CEffPal::kColours - 1));
      }
      uint8_t* row = PixelAt(pixels, m_stride, position, k);
      for (int c = 0; c < w && position + c < width; ++c) PutPixel(row + 3 * c, colour);
    }
  };
  // Spreads the bars over the width without dividing: a grows by `bars` per column, t by `width`
  // per bar, and a bar is drawn when a has caught up with t. Width 10 and 3 bars with gaps give
  // widths 3, 2 and 2 at columns 0, 4 and 7. While there are no more bars than columns, the last
  // column closes the last bar, so nothing is left to draw after the loop.
  int64_t a = bars;
  int64_t t = width;
  int w = 0;
  int j = 0;
  int position = 0;
  for (int x = 0; x < width; ++x) {
    if (a < t) {
      ++w;
    } else {
      drawBar(j, position, w);
      t += width;
      ++j;
      position += w;
      if (noGap) {
        w = 1;
      } else {
        position += 1;
        w = 0;
      }
    }
    a += bars;
  }
}

void CVisSpectro::Render(uint8_t* pixels, int byteCount, int width, int height, int, CVideoAudioAnalyzer* sound) {
  BeginFrame(pixels, byteCount, width);
  if (pixels == nullptr || sound == nullptr || width <= 0 || height <= 0) return;
  CEffPal* palette = sound->GetCurrentPalette();
  if (palette == nullptr) return;
  const int base = std::abs(sound->GetPeakSample()) >> 7;
  m_angle += kSpectroTurn;
  if (m_angle > 2.0f * static_cast<float>(kPi)) m_angle -= 2.0f * static_cast<float>(kPi);
  const float co = std::cos(m_angle);
  const float si = std::sin(m_angle);
  const bool rotate = std::fabs(m_angle) > 1e-7f;
  const int16_t* left = nullptr;
  const int16_t* right = nullptr;
  int count = 0;
  int rightCount = 0;
  sound->GetWave16Left(&left, &count, 0);
  sound->GetWave16Right(&right, &rightCount, 0);
  if (left == nullptr || right == nullptr) return;
  count = std::min(count, rightCount);
  int d = static_cast<int>(GetTickCount() & 3);
  for (int i = 0; i < count; ++i) {
    const int r = right[i] + 32768;
    const int l = left[i] + 32768;
    // The right sample sets x and the left one y. Adding 32768 makes them 0 to 65535, so the
    // product shifted by 16 stays below the width, and silence lands in the middle.
    int x = static_cast<int>((static_cast<int64_t>(r) * width) >> 16);
    int y = static_cast<int>((static_cast<int64_t>(l) * height) >> 16);
    if (rotate) {
      const float xc = static_cast<float>(x - width / 2);
      const float yc = static_cast<float>(y - height / 2);
      x = static_cast<int>(xc * co + yc * si + static_cast<float>(width / 2));
      y = static_cast<int>(yc * co - xc * si + static_cast<float>(height / 2));
    }
    // Clamped after both the rotation and the shift by d, since either can carry a point out of
    // the frame.
    x = std::clamp(x + d, 0, width - 1);
    y = std::clamp(y + d, 0, height - 1);
    // From a start of 0 to 3 this settles into the cycle 0, 1, -1, which moves successive samples
    // along the diagonal, so a run of equal values does not fall on a single pixel.
    d = ((d + 2) % 3) - 1;
    PutPixel(PixelAt(pixels, m_stride, x, y), palette->GetColor(std::min(base + (r >> 8), CEffPal::kColours - 1)));
  }
}

CVisFFTCircle::CVisFFTCircle(const wchar_t* palette)
    : m_palette(palette != nullptr ? std::make_unique<CEffPal>(palette, 1)
                                   : std::make_unique<CEffPal>(L"Palette\\FFTCircle.bmp", 0)) {}

CVisFFTCircle::~CVisFFTCircle() = default;

void CVisFFTCircle::Render(uint8_t* pixels, int byteCount, int width, int height, int, CVideoAudioAnalyzer* sound) {
  BeginFrame(pixels, byteCount, width);
  if (pixels == nullptr || sound == nullptr || width <= 0 || height <= 0) return;
  CEffPal* palette = (m_flags & 0x10000) != 0 ? m_palette.get() : sound->GetCurrentPalette();
  const uint8_t* rv = nullptr;
  const uint8_t* lv = nullptr;
  int n = 0;
  int leftCount = 0;
  sound->GetBandsRight(&rv, &n, 0, 0);
  sound->GetBandsLeft(&lv, &leftCount, 0, 0);
  if (palette == nullptr || rv == nullptr || lv == nullptr || n <= 0 || leftCount != n) return;
  const int points = 2 * n;
  if (width != m_cacheWidth || height != m_cacheHeight || n != m_cacheBands) {
    m_x.resize(points);
    m_y.resize(points);
    for (int i = 0; i < points; ++i) {
      // The offset from the centre per unit of level. Level 255 reaches 255/512 of the width, just
      // under half, so the ring stays inside the frame: at width 640 it is 318 of 320 pixels.
      m_x[i] = static_cast<float>(std::cos(i * kPi / n) * width / 512.0);
      m_y[i] = static_cast<float>(std::sin(i * kPi / n) * height / 512.0);
    }
    m_cacheWidth = width;
    m_cacheHeight = height;
    m_cacheBands = n;
  }
  // The step is a signed byte; records beyond the -10..10 the options give
  // are held to it, so the phase never goes negative.
  int step = std::clamp(static_cast<int>(static_cast<int8_t>((m_flags >> 8) & 0xFF)), -10, 10);
  // A step back equals a longer step forward round the ring: with 40 points, -3 becomes 37.
  if (step < 0) step += points;
  m_phase += step;
  if (m_phase >= points) m_phase %= points;
  const int cx = width / 2;
  const int cy = height / 2;
  struct Point {
    int x, y, entry;
  };
  auto pointOf = [&](int v, int position) {
    // At phase 0 the starting position is -1, which % alone would leave negative; adding points
    // turns it into the last index.
    const int p = ((position % points) + points) % points;
    return Point{static_cast<int>(m_x[p] * v + cx), static_cast<int>(m_y[p] * v + cy), 3 * v};
  };
  const bool lines = (m_flags & 0x3) != 0;
  // Starting with left band 0, one place before the phase, closes the ring: the loop ends with the
  // same band at the same place, after running up the right bands and down the left ones.
  Point previous = pointOf(lv[0], m_phase - 1);
  for (int k = 0; k < points; ++k) {
    const int v = k < n ? rv[k] : lv[points - 1 - k];
    const Point point = pointOf(v, m_phase + k);
    if (lines) {
      DrawLine(PixelAt(pixels, m_stride, 0, 0) + static_cast<int64_t>(previous.y) * m_stride + previous.x * 3,
               point.x - previous.x, point.y - previous.y, palette->GetColor(previous.entry),
               point.entry - previous.entry);
    } else {
      PutPixel(PixelAt(pixels, m_stride, 0, 0) + static_cast<int64_t>(point.y) * m_stride + point.x * 3,
               palette->GetColor(point.entry));
    }
    previous = point;
  }
}

void CFFTLine::Render(uint8_t* pixels, int byteCount, int width, int height, int, CVideoAudioAnalyzer* sound) {
  BeginFrame(pixels, byteCount, width);
  if (pixels == nullptr || sound == nullptr || width <= 0 || height <= 0) return;
  m_lastWidth = width;
  m_lastHeight = height;
  m_phi += kLineDAlpha / (kLineA + kLineB);
  // Both frequencies are whole numbers, so taking off 200 pi, a hundred full turns, does not make
  // the ends jump.
  if (m_phi > 200.0 * kPi) m_phi -= 200.0 * kPi;
  m_x0 = static_cast<int>(std::sin(kLineA * m_phi) * width / 3 + width / 2);
  m_x1 = static_cast<int>(std::sin(kLineA * (m_phi + kPi / 2)) * width / 3 + width / 2);
  m_y0 = static_cast<int>(std::cos(kLineB * m_phi) * height / 3 + height / 2);
  m_y1 = static_cast<int>(std::cos(kLineB * (m_phi + kPi / 2)) * height / 3 + height / 2);
  const double dx = m_x1 - m_x0;
  const double dy = m_y1 - m_y0;
  // Dividing the turned vector (dy, -dx) by m gives it a length of half the frame's height. At
  // height 480, a horizontal line with dx = 300 has m = 1.25 and the normal (0, -240), so level
  // 128 moves a point by 120 rows.
  const double m = std::sqrt(dx * dx + dy * dy) * 2.0 / height;
  // Coinciding ends give no normal rather than a division by zero.
  m_nx = m > 0.0 ? static_cast<int>(dy / m) : 0;
  m_ny = m > 0.0 ? static_cast<int>(-dx / m) : 0;
  CEffPal* palette = sound->GetCurrentPalette();
  const uint8_t* l = nullptr;
  const uint8_t* r = nullptr;
  int n = 0;
  int rightCount = 0;
  sound->GetBandsLeft(&l, &n, 0, 0);
  sound->GetBandsRight(&r, &rightCount, 0, 0);
  if (palette == nullptr || l == nullptr || r == nullptr || n <= 0 || rightCount != n) return;
  int px = 0, py = 0, pentry = 0;
  for (int k = 0; k < 2 * n; ++k) {
    const double t = static_cast<double>(k) / (2.0 * n);
    // Left bands run down to 0 and right bands up from 0, so band 0 of both channels meets in the
    // middle of the line.
    const int v = k < n ? l[n - 1 - k] : r[k - n];
    const int x = std::clamp(static_cast<int>((m_x1 - m_x0) * t + m_x0) + ((v * m_nx) >> 8), 0, width - 1);
    const int y = std::clamp(static_cast<int>((m_y1 - m_y0) * t + m_y0) + ((v * m_ny) >> 8), 0, height - 1);
    const int entry = 3 * v;
    if (k > 0) DrawLine(PixelAt(pixels, m_stride, x, y), px - x, py - y, palette->GetColor(entry), pentry - entry);
    px = x;
    py = y;
    pentry = entry;
  }
}

void CWaveRenderer::Render(uint8_t* pixels, int byteCount, int width, int height, int, CVideoAudioAnalyzer* sound) {
  BeginFrame(pixels, byteCount, width);
  if (pixels == nullptr || sound == nullptr || width <= 0 || height <= 0) return;
  // Percentages beyond 1..100 would carry the lines past the frame.
  const int heightPercent = std::clamp(static_cast<int>((m_flags >> 8) & 0xFF), 1, 100);
  const int widthPercent = std::clamp(static_cast<int>((m_flags >> 16) & 0xFF), 1, 100);
  const int rows = height * heightPercent / 100;
  const uint8_t* left = nullptr;
  const uint8_t* right = nullptr;
  int m = 0;
  int rightCount = 0;
  sound->GetWave8Left(&left, &m, 1, rows);
  sound->GetWave8Right(&right, &rightCount, 1, rows);
  CEffPal* palette = sound->GetCurrentPalette();
  if (palette == nullptr || left == nullptr || right == nullptr) return;
  m = std::min(m, rightCount);
  for (int i = 0; i < m && i < height; ++i) {
    uint8_t* middle = PixelAt(pixels, m_stride, width / 2, i);
    // Sample 0 lies 128 from the middle, one more than the other side can reach, so the cap makes
    // both directions equal.
    const int el = std::min(std::abs(left[i] - 128), 127);
    const int er = std::min(std::abs(right[i] - 128), 127);
    // At width 640, 100 percent and el = 127 the line is 639 * 127 * 100 / 25600 = 317 pixels
    // long, within the 320 to the frame's side. Its colour starts at entry el and moves on by 5 *
    // el, so up to entry 762.
    DrawLine(middle, -((width - 1) * el * widthPercent / 25600), 0, palette->GetColor(el), 5 * el);
    DrawLine(middle, (width - 1) * er * widthPercent / 25600, 0, palette->GetColor(er), 5 * er);
  }
}
