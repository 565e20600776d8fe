#pragma once
// A procedural star: a bright core, a radial glow and rays, rendered into a
// 24-bit blue-green-red buffer, replacing the pixels with grey levels or
// adding the light to them. Three transfer curves shape it.

#include "platform/win32/base/Types.h"

// A parameter set: type, an unused value, p0..p5 and two values carried
// along, ten 32-bit cells as the skin records keep them.
struct CGuiFunctionParams {
  int type;
  int unused;
  float p[6];
  int extra[2];
};

class CGuiFunction {
 public:
  enum : int { kBezierFalloff = 1, kKnee = 2, kBezierByX = 3, kPolyline = 4, kConstant = 5 };
  CGuiFunction();
  virtual ~CGuiFunction() = default;

  float Evaluate(float t) const;
  // Copies the set (null: the default, a Bezier curve by x); true when the
  // type is the Bezier falloff.
  bool Set(const CGuiFunctionParams* params);
  const CGuiFunctionParams& Params() const { return m_params; }

 private:
  CGuiFunctionParams m_params;
};

struct CGuiSternRenderRequest {
  BYTE* buffer;  // rows of 3 × width + width mod 4 bytes
  int width;
  int height;
  int centerX;
  int centerY;
  int radius;
  int rays;
  float startAngle;  // radians
  int additive;
};

class CGuiSternPrimitive {
 public:
  CGuiSternPrimitive() = default;
  virtual ~CGuiSternPrimitive() = default;

  void SetCurves(const CGuiFunctionParams* radial, const CGuiFunctionParams* ray, const CGuiFunctionParams* core);
  void SetShape(int radius, int rays, float startAngle);
  // Brightness 0..255 at offset (x, y) from the centre.
  int Intensity(float x, float y) const;
  void Render(const CGuiSternRenderRequest& request);

  int m_additive = 1;
  int m_radius = 20;
  int m_rays = 5;
  float m_startAngle = 0;
  CGuiFunction m_radial;
  CGuiFunction m_ray;
  CGuiFunction m_core;
};
