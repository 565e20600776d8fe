#include "skin/treelist/EffectMaps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

COV_IplEffectMaps::~COV_IplEffectMaps() {
  delete mapX;
  delete mapY;
}

bool COV_IplEffectMaps::Update(int w, int h, int p) {
  if (w <= 0 || h <= 0) return false;
  if (!NeedsRebuild() && mapX != nullptr && w == width && h == height && p == parameter) return true;
  if (mapX == nullptr || w != width || h != height) {
    delete mapX;
    delete mapY;
    mapX = new COVFloatMap{w, h, std::vector<float>(static_cast<size_t>(w) * h)};
    mapY = new COVFloatMap{w, h, std::vector<float>(static_cast<size_t>(w) * h)};
    width = w;
    height = h;
  }
  parameter = p;
  Prepare();
  Build();
  return true;
}

void COV_IplEffectMaps::MapPointClamped(float x, float y, float* sx, float* sy) {
  MapPoint(x, y, sx, sy);
  if (!clamp) return;
  // "Integer part negative": -0.5 truncates to 0 and stays.
  if (*sx > static_cast<float>(width - 1)) *sx = static_cast<float>(width - 1);
  if (std::trunc(*sx) < 0.0f) *sx = 0.0f;
  if (*sy > static_cast<float>(height - 1)) *sy = static_cast<float>(height - 1);
  if (std::trunc(*sy) < 0.0f) *sy = 0.0f;
}

namespace {
// 0, step, 2 step, ... and the last index.
std::vector<int> GridLines(int size, int step) {
  std::vector<int> lines;
  if (step < 1) step = 1;
  for (int i = 0; i < size; i += step) lines.push_back(i);
  if (lines.back() != size - 1) lines.push_back(size - 1);
  return lines;
}

void Interpolate(COVFloatMap& m, const std::vector<int>& xs, const std::vector<int>& ys) {
  for (size_t j = 0; j + 1 < ys.size() || (ys.size() == 1 && j == 0); ++j) {
    const int y0 = ys[j], y1 = ys.size() == 1 ? ys[j] : ys[j + 1];
    for (size_t i = 0; i + 1 < xs.size() || (xs.size() == 1 && i == 0); ++i) {
      const int x0 = xs[i], x1 = xs.size() == 1 ? xs[i] : xs[i + 1];
      for (int y = y0; y <= y1; ++y) {
        const float fy = y1 > y0 ? static_cast<float>(y - y0) / static_cast<float>(y1 - y0) : 0.0f;
        const float l = m.At(x0, y0) + (m.At(x0, y1) - m.At(x0, y0)) * fy;
        const float r = m.At(x1, y0) + (m.At(x1, y1) - m.At(x1, y0)) * fy;
        for (int x = x0; x <= x1; ++x) {
          const bool sampledRow = y == y0 || y == y1;
          const bool sampledColumn = x == x0 || x == x1;
          if (sampledRow && sampledColumn) continue;
          const float fx = x1 > x0 ? static_cast<float>(x - x0) / static_cast<float>(x1 - x0) : 0.0f;
          m.At(x, y) = l + (r - l) * fx;
        }
      }
    }
  }
}
}  // namespace

void COV_IplEffectMaps::Build() {
  std::fill(mapX->data.begin(), mapX->data.end(), -1.0f);
  std::fill(mapY->data.begin(), mapY->data.end(), -1.0f);
  const std::vector<int> ys = GridLines(height, stepY), xs = GridLines(width, stepX);
  for (int y : ys)
    for (int x : xs) {
      float sx = 0, sy = 0;
      MapPointClamped(static_cast<float>(x), static_cast<float>(y), &sx, &sy);
      mapX->At(x, y) = sx;
      mapY->At(x, y) = sy;
    }
  if (stepX == 1 && stepY == 1) return;
  Interpolate(*mapX, xs, ys);
  Interpolate(*mapY, xs, ys);
}

void COV_IplFisheyeMaps::Prepare() {
  scale = 1.0f;
  centerX = static_cast<float>(width) * 0.5f;
  centerY = static_cast<float>(height) * 0.5f;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  const float p = static_cast<float>(parameter);
  k = parameter != 0 ? ((h * h + w * w) * 0.25f + 1.0f) * (99.0f / (p * p) + 1.0f) : 0.0f;
  float cornerX = 0, cornerY = 0;
  MapPoint(0.0f, 0.0f, &cornerX, &cornerY);
  if (centerX != cornerX) scale = centerX / (centerX - cornerX);
}

void COV_IplFisheyeMaps::MapPoint(float x, float y, float* sx, float* sy) {
  const float dx = x - centerX, dy = y - centerY;
  const float d2 = dx * dx + dy * dy;
  float e = 0.0f;
  if (k >= 1.0f && k > d2) e = -2.0f * std::sqrt(d2 / (k - d2));
  float rx = x - e * dx, ry = y - e * dy;
  rx = (rx - centerX) * scale + centerX;
  ry = (ry - centerY) * scale + centerY;
  *sx = rx;
  *sy = ry;
}

void CGuiFadeMix::Mix(BYTE* current, const BYTE* other, int width, int height, int bitsPerPixel) {
  if (current == nullptr || other == nullptr || width <= 0 || height <= 0 || bitsPerPixel <= 0) return;
  if (!keepWeights) otherWeight = static_cast<BYTE>(255 - weight);
  const size_t stride = static_cast<size_t>((width * bitsPerPixel / 8 + 3) & ~3);
  const size_t n = stride * static_cast<size_t>(height);
  const unsigned w = weight, ow = otherWeight;
  if (w + ow >= 256) {
    for (size_t i = 0; i < n; ++i) {
      const unsigned sum = current[i] * w + other[i] * ow;
      current[i] = static_cast<BYTE>(sum > 0xFFFF ? 255 : sum >> 8);
    }
  } else {
    for (size_t i = 0; i < n; ++i) current[i] = static_cast<BYTE>(((other[i] * ow) >> 8) + ((current[i] * w) >> 8));
  }
}

namespace {
// Clips the target rectangle to the target and (with the source moved
// along) to the source; false when nothing is left.
bool ClipRects(int targetWidth, int targetHeight, int sourceWidth, int sourceHeight, int* left, int* top, int* right,
               int* bottom, int* sourceX, int* sourceY) {
  if (*left < 0) *sourceX -= *left, *left = 0;
  if (*top < 0) *sourceY -= *top, *top = 0;
  if (*sourceX < 0) *left -= *sourceX, *sourceX = 0;
  if (*sourceY < 0) *top -= *sourceY, *sourceY = 0;
  *right = std::min({*right, targetWidth, *left + (sourceWidth - *sourceX)});
  *bottom = std::min({*bottom, targetHeight, *top + (sourceHeight - *sourceY)});
  return *right > *left && *bottom > *top;
}
}  // namespace

void BlendRect(BYTE* target, int targetWidth, int targetHeight, const BYTE* source, int sourceWidth,
               int sourceHeight, int left, int top, int right, int bottom, BYTE sourceWeight, BYTE targetWeight,
               int sourceX, int sourceY) {
  if (sourceWeight > 250 && targetWeight <= 9) {
    CopyRect24(target, targetWidth, targetHeight, source, sourceWidth, sourceHeight, left, top, right, bottom, sourceX,
               sourceY);
    return;
  }
  if (target == nullptr || source == nullptr) return;
  if (!ClipRects(targetWidth, targetHeight, sourceWidth, sourceHeight, &left, &top, &right, &bottom, &sourceX,
                 &sourceY))
    return;
  const int ts = Stride24(targetWidth), ss = Stride24(sourceWidth);
  for (int y = top; y < bottom; ++y) {
    BYTE* t = target + static_cast<size_t>(y) * ts + left * 3;
    const BYTE* s = source + static_cast<size_t>(sourceY + y - top) * ss + sourceX * 3;
    for (int i = 0; i < (right - left) * 3; ++i) {
      const uint16_t a = static_cast<uint16_t>(s[i] * sourceWeight);
      const uint16_t sum = static_cast<uint16_t>(a + t[i] * targetWeight);
      t[i] = sum < a ? 255 : static_cast<BYTE>(sum >> 8);
    }
  }
}

void CopyRect24(BYTE* target, int targetWidth, int targetHeight, const BYTE* source, int sourceWidth,
                int sourceHeight, int left, int top, int right, int bottom, int sourceX, int sourceY) {
  if (target == nullptr || source == nullptr) return;
  if (!ClipRects(targetWidth, targetHeight, sourceWidth, sourceHeight, &left, &top, &right, &bottom, &sourceX,
                 &sourceY))
    return;
  const int ts = Stride24(targetWidth), ss = Stride24(sourceWidth);
  for (int y = top; y < bottom; ++y)
    std::memcpy(target + static_cast<size_t>(y) * ts + left * 3,
                source + static_cast<size_t>(sourceY + y - top) * ss + sourceX * 3,
                static_cast<size_t>(right - left) * 3);
}
