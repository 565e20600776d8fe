#pragma once
// The star of soft rays with a glowing centre that the mouse-response video
// effect draws at the mouse, and the inverted line of the video engine's
// normal mode. Both work directly on 24-bit picture buffers: rows of
// width * 3 bytes padded to a multiple of 4, blue, green, red per pixel.

#include <cstdint>

// A shaping function of one value: a kind and six parameters.
class CGlowCurve {
 public:
  struct Definition {
    int kind;
    float p[6];
  };

  CGlowCurve();
  // Null sets kind 3 with (1.0, 0.2, 1.0, 0.8, 0, 0). True when the new kind is 1.
  bool Set(const Definition* definition);
  float Evaluate(float x) const;

  int Kind() const { return m_kind; }
  float Param(int index) const { return m_p[index]; }

 private:
  int m_kind;
  float m_p[6];
  int m_count;  // always 6; evaluation does not look at it
};

class CGlowPattern {
 public:
  CGlowPattern();

  // 0..255 at polar distance `distance` and angle `angle` (0..2*pi) from the
  // centre, for the pattern's radius, rays, rotation and curves.
  int Intensity(float distance, float angle) const;

  // The white pattern around (x, y), where y counts buffer rows.
  void Draw(uint8_t* picture, int width, int height, int x, int y, int radius, int rays,
            float rotation, bool additive);
  // The pattern in `colour` (0x00BBGGRR): component * intensity / 256 per
  // byte, added with saturation (additive) or in place of the byte; a colour
  // of 0 draws the white pattern instead.
  void DrawColored(uint8_t* picture, int width, int height, int x, int y, uint32_t colour,
                   int radius, int rays, float rotation, bool additive);

  bool IsAdditive() const { return m_additive != 0; }
  int Radius() const { return m_radius; }
  int Rays() const { return m_rays; }
  float Rotation() const { return m_rotation; }
  const CGlowCurve& RayFallOff() const { return m_rayFallOff; }
  const CGlowCurve& RayProfile() const { return m_rayProfile; }
  const CGlowCurve& CentreGlow() const { return m_centreGlow; }

 private:
  void Prepare(int radius, int rays, float rotation, bool additive);
  template <typename PutPixel>
  void Visit(int width, int height, int x, int y, PutPixel put) const;

  int32_t m_additive;
  int32_t m_radius;
  int32_t m_rays;
  float m_rotation;
  CGlowCurve m_rayFallOff;
  CGlowCurve m_rayProfile;
  CGlowCurve m_centreGlow;
};

// Inverts the pixels on the straight path from (x0, y0) to (x1, y1); y counts
// from the bottom of the picture (rows are stored bottom-up). Nothing is
// drawn unless all four coordinates lie inside the picture.
void InvertLine(uint8_t* picture, int width, int height, int x0, int y0, int x1, int y1);
