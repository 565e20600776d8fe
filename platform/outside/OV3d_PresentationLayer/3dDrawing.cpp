/*
 * Places a camera in a left-handed world and draws camera-facing squares, sprites, meshes and
 * lines with fixed-function OpenGL. The camera derives its axes from position, target and roll,
 * and the view matrix, the projection to the screen and the picking ray start from those same
 * axes, so they agree. Draw3dQuads sets the viewport and may clear, while Draw3dSprites adds to
 * whatever colour and depth are already there. The drawing, texture and read-back functions need a
 * current GL context; the camera's are plain arithmetic.
 */
#include "platform/outside/OV3d_PresentationLayer/3dDrawing.h"

#include <algorithm>
#include <cmath>

#include "platform/opengl/Wgl.h"

C3dVector operator+(const C3dVector& a, const C3dVector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
C3dVector operator-(const C3dVector& a, const C3dVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
C3dVector operator*(const C3dVector& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
float Dot(const C3dVector& a, const C3dVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
C3dVector Cross(const C3dVector& a, const C3dVector& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const C3dVector& a) { return std::sqrt(Dot(a, a)); }
// A zero vector becomes +z instead of dividing by zero, so a camera placed on its own target still
// gets a direction.
C3dVector Normalised(const C3dVector& a) {
  const float l = Length(a);
  return l > 0 ? a * (1.0f / l) : C3dVector{0, 0, 1};
}

// A rectangle facing the camera around `c`, with texture coordinates
// whose rows run top-down from t = 0 (as the textures' rows are stored).
static void DrawFacingQuad(const C3dVector& c, const C3dVector& right, const C3dVector& up, float halfWidth,
                    float halfHeight) {
  const C3dVector bl = c - right * halfWidth - up * halfHeight, br = c + right * halfWidth - up * halfHeight,
                  tr = c + right * halfWidth + up * halfHeight, tl = c - right * halfWidth + up * halfHeight;
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex3f(bl.x, bl.y, bl.z);
  glTexCoord2f(1, 1);
  glVertex3f(br.x, br.y, br.z);
  glTexCoord2f(1, 0);
  glVertex3f(tr.x, tr.y, tr.z);
  glTexCoord2f(0, 0);
  glVertex3f(tl.x, tl.y, tl.z);
  glEnd();
}

C3dCamera::C3dCamera() = default;

// The first two angles are ignored; the third is the roll in radians.
void C3dCamera::SetRotation(float, float, float z) { m_fRoll = z; }

void C3dCamera::SetProjection(float fieldOfView, float aspect, float nearPlane, float farPlane) {
  m_fFieldOfView = fieldOfView;
  // The aspect is a divisor later on, so zero or less becomes 1. The near and far distances are
  // stored as given and must differ, since the projection divides by their difference.
  m_fAspect = aspect > 0 ? aspect : 1.0f;
  m_fNear = nearPlane;
  m_fFar = farPlane;
}

void C3dCamera::Axes(C3dVector& right, C3dVector& up, C3dVector& forward) const {
  forward = Normalised(m_target - m_position);
  C3dVector worldUp{0, 1, 0};
  // Within about 2.6 degrees of straight up or down the cross product with +y shrinks towards
  // zero, so +z takes over as the reference.
  if (std::fabs(Dot(forward, worldUp)) > 0.999f) worldUp = {0, 0, 1};
  // Left-handed: up x forward points to the right.
  right = Normalised(Cross(worldUp, forward));
  up = Cross(forward, right);
  if (m_fRoll != 0) {
    const float c = std::cos(m_fRoll), s = std::sin(m_fRoll);
    // Both axes come from the unrolled pair before either is overwritten. After a quarter turn,
    // right is the old up and up is the old right reversed.
    const C3dVector r = right * c + up * s, u = up * c - right * s;
    right = r;
    up = u;
  }
}

C3dVector C3dCamera::GetRight() const {
  C3dVector r, u, f;
  Axes(r, u, f);
  return r;
}

C3dVector C3dCamera::GetUp() const {
  C3dVector r, u, f;
  Axes(r, u, f);
  return u;
}

// The last column holds minus the position measured along each axis, so a point at the camera's
// position maps to the origin. The +z-forward result belongs with GetProjectionMatrix below, which
// takes w from +z.
std::array<float, 16> C3dCamera::GetViewMatrix() const {
  C3dVector r, u, f;
  Axes(r, u, f);
  // Rows: right, up, forward (camera space has +z in front); column-major storage.
  return {r.x, u.x, f.x, 0, r.y, u.y, f.y, 0, r.z, u.z, f.z, 0,
          -Dot(r, m_position), -Dot(u, m_position), -Dot(f, m_position), 1};
}

std::array<float, 16> C3dCamera::GetProjectionMatrix() const {
  // The field of view is vertical and in degrees; dividing by 360 also halves it. At 90 degrees
  // the half angle is 45, and t is 1.
  const float t = 1.0f / std::tan(m_fFieldOfView * 3.14159265f / 360.0f);
  const float n = m_fNear, fa = m_fFar;
  // w = camera-space z (in front is positive); depth -1 at near, +1 at far.
  return {t / m_fAspect, 0, 0, 0, 0, t, 0, 0, 0, 0, (fa + n) / (fa - n), 1, 0, 0, -2 * fa * n / (fa - n), 0};
}

C3dScreenPoint C3dCamera::ProjectToScreen(const C3dVector& p, int width, int height) const {
  C3dVector r, u, f;
  Axes(r, u, f);
  const C3dVector d = p - m_position;
  const float cx = Dot(d, r), cy = Dot(d, u), cz = Dot(d, f);
  const float t = 1.0f / std::tan(m_fFieldOfView * 3.14159265f / 360.0f);
  C3dScreenPoint s;
  s.m = cz;
  // A point in the camera's own plane has no projection, so it returns before the division with
  // only m set.
  if (s.m == 0) return s;
  // A point behind the camera (m < 0) comes out mirrored through the
  // centre, as the projection's division makes it; it is never visible.
  const float nx = cx * t / m_fAspect / s.m, ny = cy * t / s.m;
  // From -1..1 to pixels, with y turned over so that 0 is the top: in an 800 x 600 view, nx = 0
  // and ny = 1 give (400, 0).
  s.x = (nx + 1) * 0.5f * static_cast<float>(width);
  s.y = (1 - ny) * 0.5f * static_cast<float>(height);
  s.visible = s.m >= m_fNear && s.m <= m_fFar && nx >= -1 && nx <= 1 && ny >= -1 && ny <= 1;
  return s;
}

// The inverse of ProjectToScreen: the pixel goes back to -1..1, then out along right and up. A
// view without width or height is treated as if its centre were picked.
void C3dCamera::PickRay(float x, float y, int width, int height, C3dVector& origin, C3dVector& direction) const {
  C3dVector r, u, f;
  Axes(r, u, f);
  const float t = 1.0f / std::tan(m_fFieldOfView * 3.14159265f / 360.0f);
  const float nx = width > 0 ? x / static_cast<float>(width) * 2 - 1 : 0;
  const float ny = height > 0 ? 1 - y / static_cast<float>(height) * 2 : 0;
  direction = Normalised(f + r * (nx * m_fAspect / t) + u * (ny / t));
  // The ray starts on the near plane, not at the camera. An oblique ray must go further to reach
  // it: with a cosine of 0.5 and near = 1, it steps 2.
  origin = m_position + direction * (m_fNear / Dot(direction, f));
}

C3dVector C3dCamera::PointAtDepth(float x, float y, int width, int height, float depth) const {
  C3dVector r, u, f;
  Axes(r, u, f);
  C3dVector origin, direction;
  PickRay(x, y, width, height, origin, direction);
  const float along = Dot(direction, f);
  if (along <= 0) return origin;
  // Depth is measured along the forward axis, like m in ProjectToScreen, not along the ray. From a
  // near plane at 1 to depth 5 with a cosine of 0.5, the step is (5 - 1) / 0.5 = 8.
  return origin + direction * ((depth - Dot(origin - m_position, f)) / along);
}

unsigned Create3dTexture(const unsigned char* rgba256) { return Create3dTextureSized(rgba256, 256, 256); }

// Returns 0 when the input is refused or GL gives no name; otherwise the caller owns the name and
// ends it with Release3dTexture.
unsigned Create3dTextureSized(const unsigned char* rgba, int width, int height) {
  if (rgba == nullptr || width < 1 || height < 1) return 0;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  if (texture == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps; without this the
  // texture would be incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
  // Rows are tightly packed. An alignment of 8 left by other code would misread odd widths: 3
  // pixels take 12 bytes, but GL would step 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

void Release3dTexture(unsigned texture) {
  if (texture == 0) return;
  GLuint name = texture;
  glDeleteTextures(1, &name);
}

void Draw3dQuads(const C3dCamera& camera, int width, int height, unsigned background, const C3dQuad* quads,
                 size_t count, const C3dPicture* picture) {
  glViewport(0, 0, width, height);
  // The background is 0xRRGGBB or one of the two keep values; for those the colour set here is not
  // used by the clear below.
  glClearColor(((background >> 16) & 0xFF) / 255.0f, ((background >> 8) & 0xFF) / 255.0f, (background & 0xFF) / 255.0f,
               1.0f);
  glClearDepth(1.0);
  // k3dKeepDepth clears nothing, k3dKeepFrame clears depth but leaves the colours, and any other
  // value clears both.
  if (background != k3dKeepDepth)
    glClear(background == k3dKeepFrame ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glShadeModel(GL_FLAT);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(camera.GetProjectionMatrix().data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(camera.GetViewMatrix().data());
  const C3dVector right = camera.GetRight(), up = camera.GetUp();
  const C3dVector toCamera = Normalised(camera.GetPosition() - camera.GetTarget());
  for (size_t i = 0; i < count; ++i) {
    const C3dQuad& q = quads[i];
    if (q.framed) {
      // The frame lies a little nearer the camera than the square, around it.
      const float h = q.halfSize * 1.6f;
      const C3dVector c = q.centre + toCamera * (q.halfSize * 0.05f);
      glColor3f(1, 1, 1);
      DrawFacingQuad(c, right, up, h, h);
    }
    // A framed square moves in front of its frame, which would otherwise cover it. With halfSize
    // 10, the white frame reaches 16 and sits 0.5 nearer than the centre, the square 1.0 nearer,
    // leaving a white border of 6.
    const C3dVector c = q.framed ? q.centre + toCamera * (q.halfSize * 0.1f) : q.centre;
    const float h = q.halfSize;
    glColor3ub(static_cast<GLubyte>((q.colour >> 16) & 0xFF), static_cast<GLubyte>((q.colour >> 8) & 0xFF),
               static_cast<GLubyte>(q.colour & 0xFF));
    DrawFacingQuad(c, right, up, h, h);
  }
  if (picture != nullptr && picture->texture != 0) {
    // In front of its song; the transparent part (alpha 0) leaves the scene.
    const float h = picture->halfSize;
    const C3dVector c = picture->centre + toCamera * (h * 0.2f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, picture->texture);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_ALPHA_TEST);
    // Texels are kept whole or dropped, colour and depth alike, as blending is off: an alpha byte
    // of 127 is dropped and 128 is kept.
    glAlphaFunc(GL_GREATER, 0.5f);
    glColor3f(1, 1, 1);
    DrawFacingQuad(c, right, up, h, h);
    glDisable(GL_ALPHA_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
  }
  glFlush();
}

// The bound is a squared distance in units of the sprite's full width. A bound of 0.25 gives a
// radius of exactly halfWidth, so the dot touches the sprite's sides; a negative bound gives 0.
float CentreDotRadius(float bound, float halfWidth) { return std::sqrt(std::max(bound, 0.0f)) * 2.0f * halfWidth; }

// The instancing effect's centre dot in the sprite's plane, in rings whose
// opacity falls as 1 - q / bound from the centre to the rim.
static void DrawCentreDot(const C3dSprite& s, const C3dVector& right, const C3dVector& up) {
  const float radius = CentreDotRadius(s.centreDotBound, s.halfWidth);
  // Red and green fall from 1 to 0.8 as the opacity rises, while blue stays full, so a more opaque
  // sprite has a bluer dot.
  const float k = 1.0f - 0.2f * std::clamp(s.opacity, 0.0f, 1.0f);
  constexpr int kSegments = 24, kRings = 4;
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_ALPHA_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glShadeModel(GL_SMOOTH);
  auto vertex = [&](float share, float angle) {
    // share = r / radius, so q / bound = share^2.
    glColor4f(k, k, 1.0f, 1.0f - share * share);
    const C3dVector p = s.centre + right * (std::cos(angle) * radius * share) + up * (std::sin(angle) * radius * share);
    glVertex3f(p.x, p.y, p.z);
  };
  // Ring edges at shares 0, 0.25, 0.5, 0.75 and 1 get opacities 1, 0.9375, 0.75, 0.4375 and 0;
  // smooth shading fills in between, so more rings follow the curve more closely.
  for (int ring = 0; ring < kRings; ++ring) {
    const float inner = static_cast<float>(ring) / kRings, outer = static_cast<float>(ring + 1) / kRings;
    glBegin(GL_QUAD_STRIP);
    // One step past the last segment repeats the first angle and closes the ring.
    for (int i = 0; i <= kSegments; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / kSegments;
      vertex(inner, a);
      vertex(outer, a);
    }
    glEnd();
  }
  glShadeModel(GL_FLAT);
}

// A model's triangles where its sprite record puts them.
static void DrawMesh(const C3dSprite& s) {
  // Vertices are scaled, turned about x, then y, then z (in radians), and finally moved to the
  // centre. Turns do not commute, so changing this order changes the pose.
  const float cx = std::cos(s.rotation.x), sx = std::sin(s.rotation.x);
  const float cy = std::cos(s.rotation.y), sy = std::sin(s.rotation.y);
  const float cz = std::cos(s.rotation.z), sz = std::sin(s.rotation.z);
  auto place = [&](const C3dMesh::CVertex& v) {
    float x = v.x * s.scale.x, y = v.y * s.scale.y, z = v.z * s.scale.z;
    // t holds the new y until z has been computed from the old one; the two turns below use it the
    // same way.
    float t = y * cx - z * sx;
    z = y * sx + z * cx;
    y = t;
    t = x * cy + z * sy;
    z = -x * sy + z * cy;
    x = t;
    t = x * cz - y * sz;
    y = x * sz + y * cz;
    x = t;
    return C3dVector{s.centre.x + x, s.centre.y + y, s.centre.z + z};
  };
  const size_t n = s.mesh->vertices.size();
  glBegin(GL_TRIANGLES);
  for (const auto& triangle : s.mesh->triangles)
    for (unsigned index : triangle) {
      if (index >= n) continue;  // checked when read; kept safe here too
      const C3dMesh::CVertex& v = s.mesh->vertices[index];
      const C3dVector p = place(v);
      glTexCoord2f(v.u, v.v);
      glVertex3f(p.x, p.y, p.z);
    }
  glEnd();
}

// Neither clears nor sets the viewport, so it relies on an earlier call such as Draw3dQuads.
// Sprites are blended in array order under the depth test, so translucent ones should come far to
// near, or a nearer one hides those behind it.
void Draw3dSprites(const C3dCamera& camera, const C3dSprite* sprites, size_t count, const C3dLine* lines,
                   size_t lineCount) {
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(camera.GetProjectionMatrix().data());
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(camera.GetViewMatrix().data());
  const C3dVector right = camera.GetRight(), up = camera.GetUp();
  for (size_t i = 0; i < count; ++i) {
    const C3dSprite& s = sprites[i];
    // Clamped first so the byte cannot wrap; an opacity of 0.5 gives 127.5 and rounds to 128.
    const auto alpha = static_cast<GLubyte>(std::lround(std::clamp(s.opacity, 0.0f, 1.0f) * 255));
    // Blended by alpha; what is fully transparent writes neither colour nor depth.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
    if (s.texture != 0) {
      glEnable(GL_TEXTURE_2D);
      glBindTexture(GL_TEXTURE_2D, s.texture);
      // The texture times the colour: white keeps the picture's own colours.
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      // A textured sprite that is neither tinted nor a mesh ignores its colour and opacity; its
      // transparency then comes from the texture alone.
      if (s.tinted || s.mesh != nullptr)
        glColor4ub(static_cast<GLubyte>((s.colour >> 16) & 0xFF), static_cast<GLubyte>((s.colour >> 8) & 0xFF),
                   static_cast<GLubyte>(s.colour & 0xFF), alpha);
      else
        glColor4ub(255, 255, 255, 255);
    } else {
      glDisable(GL_TEXTURE_2D);
      glColor4ub(static_cast<GLubyte>((s.colour >> 16) & 0xFF), static_cast<GLubyte>((s.colour >> 8) & 0xFF),
                 static_cast<GLubyte>(s.colour & 0xFF), alpha);
    }
    if (s.mesh != nullptr)
      DrawMesh(s);
    else
      DrawFacingQuad(s.centre, right, up, s.halfWidth, s.halfHeight);
    // Drawn after its sprite so that it blends over it. Meshes get no dot, as they have no facing
    // plane to hold it.
    if (s.centreDotBound > 0 && s.mesh == nullptr) DrawCentreDot(s, right, up);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
  }
  for (size_t i = 0; i < lineCount; ++i) {
    const C3dLine& l = lines[i];
    // GL refuses a width change between glBegin and glEnd, so each line has its own pair.
    glLineWidth(l.width);
    glColor3ub(static_cast<GLubyte>((l.colour >> 16) & 0xFF), static_cast<GLubyte>((l.colour >> 8) & 0xFF),
               static_cast<GLubyte>(l.colour & 0xFF));
    glBegin(GL_LINES);
    glVertex3f(l.from.x, l.from.y, l.from.z);
    glVertex3f(l.to.x, l.to.y, l.to.z);
    glEnd();
  }
  glLineWidth(1.0f);
  glFlush();
}

// Colours stay, so whatever is drawn next covers the earlier scene however near that was.
void Clear3dDepth() {
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);
}

void Read3dFrame(int width, int height, std::vector<unsigned char>& bgra) {
  bgra.clear();
  if (width <= 0 || height <= 0) return;
  // Widened before multiplying: 30000 x 30000 pixels need 3.6 billion bytes, more than an int
  // holds.
  bgra.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  GLint alignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // Reads the back buffer, so call it after drawing and before the buffers are swapped. Rows
  // arrive bottom first; the caller's pack alignment is put back afterwards.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
  glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}

// Takes y from the top although rows are stored from the bottom: in a 4 x 3 picture, (1, 0) is at
// byte (2 * 4 + 1) * 4 = 36. Returns 0xRRGGBB without alpha; points outside give 0, the same as
// black.
unsigned CLirumPanoramaSnapshot::PixelAt(int x, int y) const {
  if (IsEmpty() || x < 0 || y < 0 || x >= width || y >= height) return 0;
  const size_t at = (static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return (static_cast<unsigned>(bgra[at + 2]) << 16) | (static_cast<unsigned>(bgra[at + 1]) << 8) | bgra[at];
}

