#pragma once
// The maths and drawing beneath the 3D presentation layer: a camera with
// its look-at target and a perspective projection, the maths to project
// points to the window and to cast pick rays from it, and the OpenGL
// drawing of coloured quads, sprites and lines into the current context.
// The layer's camera objects (I3dCamera) keep one of these cameras; the
// collection view uses the same maths for its picking. The camera looks along the direction
// from its position to its target with +Y up, X growing to the right on
// screen (a left-handed view, as the scene's coordinates expect: the
// home camera at (0, 0, -3.25) looks at the origin along +Z).

#include <array>
#include <cstddef>
#include <vector>

struct C3dVector {
  float x = 0, y = 0, z = 0;
};

C3dVector operator+(const C3dVector& a, const C3dVector& b);
C3dVector operator-(const C3dVector& a, const C3dVector& b);
C3dVector operator*(const C3dVector& a, float f);
float Dot(const C3dVector& a, const C3dVector& b);
C3dVector Cross(const C3dVector& a, const C3dVector& b);
float Length(const C3dVector& a);
C3dVector Normalised(const C3dVector& a);

// A point projected into a window of width x height pixels: x right, y down.
struct C3dScreenPoint {
  float x = 0, y = 0;
  // The clip-space w: the distance in front of the camera along its view
  // direction. At or below 0 the point lies behind the camera: x and y
  // are then its mirror image through the centre, no place on the screen.
  float m = 0;
  bool visible = false;
};

class C3dCamera {
 public:
  C3dCamera();

  void SetPosition(const C3dVector& p) { m_position = p; }
  const C3dVector& GetPosition() const { return m_position; }
  // The look-at node's position.
  void SetTarget(const C3dVector& t) { m_target = t; }
  const C3dVector& GetTarget() const { return m_target; }
  // Turn about the view direction (z), in radians; x and y are kept for
  // the callers' records.
  void SetRotation(float x, float y, float z);
  // Field of view (vertical, degrees), aspect (width / height), near and far.
  void SetProjection(float fieldOfView, float aspect, float nearPlane, float farPlane);
  float GetAspect() const { return m_fAspect; }

  // Column-major matrices as OpenGL loads them.
  std::array<float, 16> GetViewMatrix() const;
  std::array<float, 16> GetProjectionMatrix() const;
  // The camera's right and up directions in the scene (for quads that face it).
  C3dVector GetRight() const;
  C3dVector GetUp() const;

  C3dScreenPoint ProjectToScreen(const C3dVector& p, int width, int height) const;
  // Whether the point lies in the view: in front of the camera between its
  // near and far planes and inside the window's width x height.
  bool IsInView(const C3dVector& p, int width, int height) const { return ProjectToScreen(p, width, height).visible; }
  // The ray from the camera through a window point (origin on the near plane).
  void PickRay(float x, float y, int width, int height, C3dVector& origin, C3dVector& direction) const;
  // The scene point under a window point at `depth` in front of the camera
  // (the m of ProjectToScreen).
  C3dVector PointAtDepth(float x, float y, int width, int height, float depth) const;

 private:
  void Axes(C3dVector& right, C3dVector& up, C3dVector& forward) const;
  C3dVector m_position{0, 0, -3.25f};
  C3dVector m_target{0, 0, 0};
  float m_fRoll = 0;
  float m_fFieldOfView = 45.0f, m_fAspect = 1.0f, m_fNear = 0.05f, m_fFar = 100.0f;
};

// Triangles with texture coordinates, as a model file holds them: (u, v)
// with u from the picture's left edge and v from its top row, both 0..1.
struct C3dMesh {
  struct CVertex {
    float x = 0, y = 0, z = 0, u = 0, v = 0;
  };
  std::vector<CVertex> vertices;
  std::vector<std::array<unsigned, 3>> triangles;  // indices into vertices
  bool IsEmpty() const { return vertices.empty() || triangles.empty(); }
};

// One coloured square facing the camera.
struct C3dQuad {
  C3dVector centre;
  float halfSize;
  unsigned colour;  // 0xRRGGBB
  bool framed;      // a white frame around it (a selected song)
};

// A square picture facing the camera (a cover), drawn where its alpha is set.
struct C3dPicture {
  C3dVector centre;
  float halfSize;
  unsigned texture;  // from Create3dTexture; 0 draws nothing
};

// Draws the quads (and the picture, when given) with depth test into the
// current OpenGL context's viewport of width x height over the
// background colour (0xRRGGBB).
// k3dKeepFrame as the background keeps the frame drawn so far (only the
// depth is cleared): the quads go over an earlier layer.
constexpr unsigned k3dKeepFrame = 0xFFFFFFFFu;
// k3dKeepDepth keeps the depth too: the quads go over what was drawn
// before, behind what of it lies nearer.
constexpr unsigned k3dKeepDepth = 0xFFFFFFFEu;
void Draw3dQuads(const C3dCamera& camera, int width, int height, unsigned background, const C3dQuad* quads,
                 size_t count, const C3dPicture* picture = nullptr);
// A flat rectangle facing the camera, drawn over the scene after the
// quads: its centre, its half extents along the camera's right and up
// directions, and either a texture or a flat colour. Both are blended over
// what lies behind by their alpha: the flat colour's opacity, the texture's
// own alpha (an instance's times its colour's opacity); texels of alpha 0
// leave the scene and its depth untouched.
struct C3dSprite {
  C3dVector centre;
  float halfWidth = 0, halfHeight = 0;
  unsigned texture = 0;      // 0: the flat colour
  unsigned colour = 0;       // 0xRRGGBB
  float opacity = 1.0f;
  // An instance of the instancing effect: the texture multiplied by the
  // colour (the instance's tint) instead of drawn as it is.
  bool tinted = false;
  // The instancing effect's centre dot, 0 for none: where
  // q = (u - 0.5)^2 + (v - 0.5)^2 lies below this bound the pixel is
  // (k, k, 1) with k = 1 - 0.2 x the opacity, at an opacity of 1 - q / bound.
  float centreDotBound = 0;
  // A model's triangles instead of the square (not counted; it lives as
  // long as its node): each vertex scaled by `scale`, turned by
  // `rotation` (radians about x, then y, then z) and moved to `centre`;
  // drawn with the texture times the colour and opacity (the flat colour
  // without texture), blended like a sprite. The half extents are unused.
  const C3dMesh* mesh = nullptr;
  C3dVector scale{1, 1, 1};
  C3dVector rotation{0, 0, 0};
};
// The centre dot's radius: uv spans the whole width, so r = sqrt(bound) x 2
// x half width.
float CentreDotRadius(float bound, float halfWidth);
// A line in the scene in one colour (the dial's hand).
struct C3dLine {
  C3dVector from, to;
  unsigned colour = 0xFFFFFF;
  float width = 2.0f;
};
// Draws sprites, then lines, in that order, over the current frame
// (after Draw3dQuads, before the buffers swap); the depth test keeps them
// behind nearer songs.
void Draw3dSprites(const C3dCamera& camera, const C3dSprite* sprites, size_t count, const C3dLine* lines = nullptr,
                   size_t lineCount = 0);
// Clears only the depth of the current frame: what is drawn next lies over
// everything drawn so far (an overlay layer).
void Clear3dDepth();

// A picture of one of the view's frames: bottom-up rows of blue, green,
// red and a fourth byte.
struct CLirumPanoramaSnapshot {
  int width = 0, height = 0;
  std::vector<unsigned char> bgra;
  bool IsEmpty() const { return width <= 0 || height <= 0 || bgra.size() < static_cast<size_t>(width) * height * 4; }
  // 0xRRGGBB of a pixel, x from the left, y from the top.
  unsigned PixelAt(int x, int y) const;
};

// The frame drawn so far (the back buffer, before the buffers swap) as
// bottom-up rows of blue, green, red and a fourth byte, `width` x `height`.
void Read3dFrame(int width, int height, std::vector<unsigned char>& bgra);
// A texture of any size from top-down RGBA rows; 0 on failure.
unsigned Create3dTextureSized(const unsigned char* rgba, int width, int height);
// A 256 x 256 texture of the current context from top-down RGBA rows; 0 on failure.
unsigned Create3dTexture(const unsigned char* rgba256);
void Release3dTexture(unsigned texture);
