#pragma once
// Warp maps: for every pixel of the destination frame, the point of the
// source frame it takes its colour from (two float planes of the image
// library, in the frame's memory rows). A map evaluates its point formula
// on a coarse grid and fills the rest by linear interpolation; it is built
// again only when the frame size, the owner's strength or the map itself
// asks for it.

#include <string>

#include "platform/outside/JorvoIpl/JorvoIpl.h"
#include "skin/treelist/EffectMaps.h"
#include "visuals/effects/VidEff.h"

class CIplEffectMaps {
 public:
  CIplEffectMaps(int stepX, int stepY, bool clamp) : m_stepX(stepX), m_stepY(stepY), m_clamp(clamp) {}
  virtual ~CIplEffectMaps();
  CIplEffectMaps(const CIplEffectMaps&) = delete;
  CIplEffectMaps& operator=(const CIplEffectMaps&) = delete;

  virtual bool NeedsRebuild() { return false; }
  virtual void Prepare() = 0;
  virtual void MapPoint(int x, int y, float* sourceX, float* sourceY) = 0;
  virtual void SetParameter(const VidEffParam* /*entry*/) {}
  virtual void ResetParameters() {}
  virtual int GetParameterCount() { return 0; }
  virtual int GetParameter(int /*id*/, VidEffParam* /*out*/, std::wstring* /*name*/, std::wstring* /*description*/) {
    return 0;
  }

  // Builds when asked to or when size or strength changed; false when the
  // maps cannot be made (a size that is not positive).
  bool EnsureBuilt(int width, int height, int strength);
  bool Build(int width, int height, int strength);
  IplImage* GetMapX() const { return m_mapX; }
  IplImage* GetMapY() const { return m_mapY; }
  float& X(int x, int y) { return reinterpret_cast<float*>(m_mapX->imageData + size_t(y) * m_mapX->widthStep)[x]; }
  float& Y(int x, int y) { return reinterpret_cast<float*>(m_mapY->imageData + size_t(y) * m_mapY->widthStep)[x]; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetStrength() const { return m_strength; }
  int GetBuildCount() const { return m_builds; }

 protected:
  int32_t m_strength = 0;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_stepX;
  int32_t m_stepY;
  bool m_clamp;
  IplImage* m_mapX = nullptr;
  IplImage* m_mapY = nullptr;

 private:
  void FreeMaps();
  int m_builds = 0;
};

// The shared random table of the sand maps: 1024 floats in [-1, 1], 1024
// ints, and the walk through them.
class CRandomTable {
 public:
  CRandomTable();
  // Seeds the run-time generator and fills both tables again.
  void Fill(unsigned seed);
  int Draw();
  float floats[1024];
  int ints[1024];
  int counter = 0;
  int offset = 0;
};
CRandomTable& SandRandomTable();

// Sand: source = (x + P T[i1], y + P T[i2]) with two draws of the walk.
class CIplExplodeMaps : public CIplEffectMaps {
 public:
  CIplExplodeMaps() : CIplEffectMaps(1, 1, true) {}
  void Prepare() override {}
  void MapPoint(int x, int y, float* sourceX, float* sourceY) override;
  int GetParameterCount() override { return 1; }
};

// Concave mirror: k = s - s r^2 / P^2 towards the centre; s is the map's
// "Map Distortion" parameter. A speed other than the default is built on
// every frame; the first frame back at the default is built once more.
class CIplBonusMaps : public CIplEffectMaps {
 public:
  explicit CIplBonusMaps(float speed) : CIplEffectMaps(10, 10, true), m_speed(speed), m_defaultSpeed(speed) {}
  bool NeedsRebuild() override;
  void Prepare() override;
  void MapPoint(int x, int y, float* sourceX, float* sourceY) override;
  void SetParameter(const VidEffParam* entry) override;
  void ResetParameters() override { m_speed = m_defaultSpeed; }
  int GetParameterCount() override { return 1; }
  int GetParameter(int id, VidEffParam* out, std::wstring* name, std::wstring* description) override;
  float m_speed;
  float m_defaultSpeed;
  float m_cx = 0, m_cy = 0;
  float m_builtSpeed = -1.0f;  // the speed the maps hold
};

// Fisheye: the lens formula of the interface animations' fisheye, scaled
// so that the corner column maps to column 0.
class CIplFisheyeMaps : public CIplEffectMaps {
 public:
  CIplFisheyeMaps() : CIplEffectMaps(10, 10, true) {}
  void Prepare() override;
  void MapPoint(int x, int y, float* sourceX, float* sourceY) override;

 private:
  COV_IplFisheyeMaps m_lens;  // the same lens, evaluated point by point
};

class CIplWhirlpoolMaps : public CIplEffectMaps {
 public:
  CIplWhirlpoolMaps() : CIplEffectMaps(10, 10, true) {}
  void Prepare() override;
  void MapPoint(int x, int y, float* sourceX, float* sourceY) override;
  float m_cx = 0, m_cy = 0, m_angle = 0, m_radius = 0;
};

// The floor projection ("Pseudo 3D"): rows below the horizon h recede.
class CIplPlaneProjection : public CIplEffectMaps {
 public:
  CIplPlaneProjection() : CIplEffectMaps(10, 2, false) { m_strength = 160; }
  void Prepare() override;
  void MapPoint(int x, int y, float* sourceX, float* sourceY) override;
  // A change of more than 0.4 in either forces the next build.
  void SetGeometry(float widthFactor, float scale);
  float m_horizon = 160.0f;
  float m_widthFactor = 1.0f;
  float m_frameWidth = 0.0f;
  float m_scale = 150.0f;
  float m_offset = 0.0f;
};

// Edge displacement by the brightness steps of a source picture (no
// effect binds it; without a source it maps every point to itself).
class CIplInvovMaps : public CIplEffectMaps {
 public:
  CIplInvovMaps() : CIplEffectMaps(10, 10, true) {}
  void Prepare() override;
  void MapPoint(int x, int y, float* sourceX, float* sourceY) override;
  const uint8_t* m_source = nullptr;
  int m_stride = 0;
  float m_gain = 0;
  int m_threshold = 0;
};

// The mouse swirl about (cx, cy).
class CIplFloatMap : public CIplEffectMaps {
 public:
  CIplFloatMap(float zoom, float twist) : CIplEffectMaps(5, 5, false), m_zoom(zoom), m_twist(twist) {}
  void Prepare() override {}
  void MapPoint(int x, int y, float* sourceX, float* sourceY) override;
  int m_cx = 100, m_cy = 80;
  float m_zoom;
  float m_twist;
};

// Iso-speed waves.
class CIsoSpeedMap : public CIplEffectMaps {
 public:
  CIsoSpeedMap() : CIplEffectMaps(10, 10, true) {}
  void Prepare() override;
  void MapPoint(int x, int y, float* sourceX, float* sourceY) override;
  float m_amplitude = 2.0f;
  float m_factor = 0.2f;
  float m_zoom = 0.0f;
  int m_cx = 0, m_cy = 0;
};

// The process-wide map instances the catalogue binds to its effects.
namespace WarpMaps {
CIplExplodeMaps& SandLight();
CIplExplodeMaps& SandMedium();
CIplExplodeMaps& SandStrong();
CIplFisheyeMaps& Fisheye();
CIplBonusMaps& ConcaveMirror();
CIplBonusMaps& ConcaveMirrorSmooth();
CIplInvovMaps& EdgeDisplacement();
CIplWhirlpoolMaps& Whirlpool();
CIplPlaneProjection& FloorProjection();
}  // namespace WarpMaps
