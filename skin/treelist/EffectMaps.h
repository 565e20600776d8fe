#pragma once
// Pixel services of the interface animations: floating-point warp maps for
// a remap (sampled on a grid by a mapping function and completed by
// bilinear interpolation; the fisheye is one such mapping), the cross-fade
// of two whole pictures, and a blender and copier for rectangles of 24-bit
// pixels (rows padded to 4 bytes).

#include <vector>

#include "platform/win32/base/Types.h"

// One float channel, rows top to bottom (what the remap reads).
struct COVFloatMap {
  int width = 0, height = 0;
  std::vector<float> data;
  float& At(int x, int y) { return data[static_cast<size_t>(y) * width + x]; }
  float At(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
};

class COV_IplEffectMaps {
 public:
  COV_IplEffectMaps() = default;
  virtual ~COV_IplEffectMaps();
  COV_IplEffectMaps(const COV_IplEffectMaps&) = delete;
  COV_IplEffectMaps& operator=(const COV_IplEffectMaps&) = delete;

  virtual bool NeedsRebuild() { return false; }
  virtual void Prepare() = 0;
  virtual void MapPoint(float x, float y, float* sourceX, float* sourceY) = 0;

  // Rebuilds when NeedsRebuild says so or size or parameter changed; the
  // maps are reallocated only for a new size. False for a size that is
  // not positive (nothing is built then).
  bool Update(int width, int height, int parameter);
  // MapPoint limited to the picture when clamp is set.
  void MapPointClamped(float x, float y, float* sourceX, float* sourceY);

  const COVFloatMap* MapX() const { return mapX; }
  const COVFloatMap* MapY() const { return mapY; }

  int parameter = 0;
  int width = 0, height = 0;
  int stepX = 10, stepY = 10;
  bool clamp = true;

 protected:
  COVFloatMap* mapX = nullptr;
  COVFloatMap* mapY = nullptr;

 private:
  void Build();
};

class COV_IplFisheyeMaps : public COV_IplEffectMaps {
 public:
  void Prepare() override;
  void MapPoint(float x, float y, float* sourceX, float* sourceY) override;

  float k = 0.0f;
  float centerX = 0.0f, centerY = 0.0f;
  float scale = 1.0f;
};

class CGuiVidMixEff {
 public:
  virtual ~CGuiVidMixEff() = default;
  virtual void Mix(BYTE* current, const BYTE* other, int width, int height, int bitsPerPixel) = 0;
};

// current = current x weight + other x (255 - weight), per byte, in 8.8.
class CGuiFadeMix : public CGuiVidMixEff {
 public:
  explicit CGuiFadeMix(int alpha = 255) : weight(static_cast<BYTE>(alpha & 0xFF)) {}
  void Mix(BYTE* current, const BYTE* other, int width, int height, int bitsPerPixel) override;
  void SetLevel(int alpha) { weight = static_cast<BYTE>(alpha & 0xFF); }
  int GetLevel() const { return weight; }
  // Both weights as given (their sum may exceed 255: the saturating form).
  void SetWeights(BYTE current, BYTE other) {
    weight = current;
    otherWeight = other;
    keepWeights = true;
  }

  BYTE weight;
  BYTE otherWeight = 0;
  bool keepWeights = false;
};

// Rows of 24-bit pixels padded to 4 bytes.
inline int Stride24(int width) { return (width * 3 + 3) & ~3; }

// Blends the source rectangle starting at (sourceX, sourceY) into the
// target rectangle (left, top, right, bottom), limited to both pictures:
// t = source x sourceWeight + target x targetWeight, 255 when that passes
// 16 bits, else t >> 8. sourceWeight above 250 with targetWeight at most 9
// copies instead.
void BlendRect(BYTE* target, int targetWidth, int targetHeight, const BYTE* source, int sourceWidth,
               int sourceHeight, int left, int top, int right, int bottom, BYTE sourceWeight, BYTE targetWeight,
               int sourceX, int sourceY);
void CopyRect24(BYTE* target, int targetWidth, int targetHeight, const BYTE* source, int sourceWidth,
                int sourceHeight, int left, int top, int right, int bottom, int sourceX, int sourceY);

// The additive blender of the sparkle effect: BlendRect with both weights
// taken modulo 256, source at its origin.
class SparkleBlender {
 public:
  void Blend(BYTE* target, int targetWidth, int targetHeight, const BYTE* source, int sourceWidth, int sourceHeight,
             int left, int top, int right, int bottom, int strength, int weight) {
    sourceWeight = static_cast<BYTE>(strength & 0xFF);
    targetWeight = static_cast<BYTE>(weight & 0xFF);
    BlendRect(target, targetWidth, targetHeight, source, sourceWidth, sourceHeight, left, top, right, bottom,
              sourceWeight, targetWeight, 0, 0);
  }
  BYTE sourceWeight = 0, targetWeight = 0;
};
