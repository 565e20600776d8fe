// The geometry between a zoom window and the crop of a picture bitmap: the
// crop for a window asked for inside the shown picture, the shown part of
// a zoomed picture around its view centre, and the view centre back from
// the shown part. The picture is turned by its rotation about the origin
// (the quadrilateral operations of the picture records); its inner
// rectangle is the largest box of the turned picture's proportions that
// lies inside the turned picture.

#include <algorithm>
#include <cmath>

#include "images/BitmapInfo.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// The turned picture of width x height and its inner rectangle.
BitmapQuad TurnedPicture(double width, double height, double radians) {
  BitmapQuad picture = BitmapQuad::FromBox(0, 0, width, height);
  picture.Rotate(radians);
  return picture;
}

BitmapQuad InnerRectangle(double width, double height, double radians) {
  const BitmapQuad picture = TurnedPicture(width, height, radians);
  BitmapQuad inner = picture;
  inner.Normalise();
  inner.FitAspect(radians, 0, width / height);
  inner.ClipInside(picture);
  inner.Normalise();
  return inner;
}

// Kx and ky: a display smaller than the target fills only part of it, so a
// window in target fractions is spread over the displayed part.
void TargetSpread(const SPictureSettings& s, const SPictureGeometry& g, double* kx, double* ky) {
  *kx = g.displayWidth > 0 && g.displayWidth < s.targetWidth
            ? static_cast<double>(s.targetWidth) / g.displayWidth
            : 1.0;
  *ky = g.displayHeight > 0 && g.displayHeight < s.targetHeight
            ? static_cast<double>(s.targetHeight) / g.displayHeight
            : 1.0;
}

// A window [v0, v1] of one axis moved inside [0, 1] (a start below 0 moves
// both ends right, an end beyond 1 both ends left), then clipped to it.
void KeepInside(double* v0, double* v1) {
  if (*v0 < 0.0) {
    *v1 -= *v0;
    *v0 = 0.0;
  }
  if (*v1 > 1.0) {
    *v0 -= *v1 - 1.0;
    *v1 = 1.0;
  }
  *v0 = std::clamp(*v0, 0.0, 1.0);
  *v1 = std::clamp(*v1, 0.0, 1.0);
}

}  // namespace

void CTzBitmap::RecomputeCrop(const SPictureWindow& window, bool zoomedVariant) {
  const double W = m_geometry.pictureWidth, H = m_geometry.pictureHeight;
  if (W <= 0 || H <= 0) return;
  double L = window.left, R = window.right, T = window.top, B = window.bottom;
  const double windowHeight = static_cast<double>(m_settings.targetHeight) * (B - T);
  const double windowAspect =
      windowHeight != 0.0 ? static_cast<double>(m_settings.targetWidth) * (R - L) / windowHeight : 0.0;
  double kx = 1.0, ky = 1.0;
  TargetSpread(m_settings, m_geometry, &kx, &ky);
  L = (L - 0.5) * kx + 0.5;
  R = (R - 0.5) * kx + 0.5;
  T = (T - 0.5) * ky + 0.5;
  B = (B - 0.5) * ky + 0.5;

  const double a = m_edits.rotation / kDegreesPerRadian;
  BitmapQuad q = zoomedVariant ? BitmapQuad::FromBox(m_view.left * W, m_view.top * H, m_view.right * W,
                                                      m_view.bottom * H)
                               : BitmapQuad::FromBox(m_edits.cropLeft * W, m_edits.cropTop * H,
                                                     m_edits.cropRight * W, m_edits.cropBottom * H);
  q.Rotate(a);
  q.Normalise();
  q.FitAspect(a, zoomedVariant ? m_view.viewAspect : m_edits.cropAspect, W / H);
  q.ClipInside(TurnedPicture(W, H, a));
  q.SubRect(L, T, R, B);
  q.Rotate(-a);
  q.Normalise();

  m_edits.cropLeft = std::max(0.0, q.x[0] / W);
  m_edits.cropRight = std::min(1.0, q.x[2] / W);
  m_edits.cropTop = std::max(0.0, q.y[0] / H);
  m_edits.cropBottom = std::min(1.0, q.y[2] / H);
  m_edits.cropAspect = windowAspect;
  if (!zoomedVariant) {
    m_view.left = m_edits.cropLeft;
    m_view.right = m_edits.cropRight;
    m_view.top = m_edits.cropTop;
    m_view.bottom = m_edits.cropBottom;
    m_view.geometryValid = 1;
  }
  SetModified(1);
}

int CTzBitmap::UpdateCropFromZoom() {
  if (m_settings.zoomMode == 0 || m_settings.zoom != m_pixelZoom) return 0;
  const double W = m_geometry.pictureWidth, H = m_geometry.pictureHeight;
  const int dw = m_geometry.displayWidth, dh = m_geometry.displayHeight;
  if (W <= 0 || H <= 0 || dw <= 0 || dh <= 0) return 0;
  const int halfWidth = m_settings.targetWidth / 2, halfHeight = m_settings.targetHeight / 2;
  double x0 = m_settings.viewCentreX - halfWidth, x1 = m_settings.viewCentreX + halfWidth;
  double y0 = m_settings.viewCentreY - halfHeight, y1 = m_settings.viewCentreY + halfHeight;
  const double windowAspect = y1 != y0 ? (x1 - x0) / (y1 - y0) : 0.0;
  x0 /= dw;
  x1 /= dw;
  y0 /= dh;
  y1 /= dh;
  KeepInside(&x0, &x1);
  KeepInside(&y0, &y1);

  const double a = m_edits.rotation / kDegreesPerRadian;
  BitmapQuad q = InnerRectangle(W, H, a);
  q.SubRect(x0, y0, x1, y1);
  q.Rotate(-a);
  q.Normalise();
  m_view.left = q.x[0] / W;
  m_view.right = q.x[2] / W;
  m_view.top = q.y[0] / H;
  m_view.bottom = q.y[2] / H;
  double kx = 1.0, ky = 1.0;
  TargetSpread(m_settings, m_geometry, &kx, &ky);
  m_view.viewAspect = ky * windowAspect / kx;
  m_view.geometryValid = 1;
  return 1;
}

int CTzBitmap::UpdateViewRectangle(int slot) {
  if (m_loaded[slot] == 0) return 0;
  if (m_view.geometryValid == 0) UpdateCropFromZoom();
  const double z = m_pixelZoom > 0.0 ? m_pixelZoom : 1.0;
  const double W = m_geometry.pictureWidth * z, H = m_geometry.pictureHeight * z;
  if (W <= 0 || H <= 0) return 0;
  const double a = m_edits.rotation / kDegreesPerRadian;
  BitmapQuad v = BitmapQuad::FromBox(m_view.left * W, m_view.top * H, m_view.right * W, m_view.bottom * H);
  v.Rotate(a);
  const BitmapQuad turned = v;
  v.Normalise();
  v.FitAspect(a, m_edits.cropAspect, W / H);
  v.ClipInside(turned);
  v.ResizeAboutCentre(m_settings.targetWidth, m_settings.targetHeight);
  v.MoveInside(InnerRectangle(W, H, a));
  v.Rotate(-a);
  RECT bounds{0, 0, 0, 0};
  v.ToRect(&bounds);
  m_view.left = bounds.left / W;
  m_view.right = bounds.right / W;
  m_view.top = bounds.top / H;
  m_view.bottom = bounds.bottom / H;
  return 1;
}

void CTzBitmap::ComputeViewCentre() {
  if (m_settings.zoomMode == 0) return;
  const double cx = (m_view.left + m_view.right) / 2, cy = (m_view.top + m_view.bottom) / 2;
  if (m_edits.rotation == 0.0) {
    m_settings.viewCentreX = static_cast<int>(m_geometry.displayWidth * cx);
    m_settings.viewCentreY = static_cast<int>(m_geometry.displayHeight * cy);
    return;
  }
  const double W = m_geometry.pictureWidth, H = m_geometry.pictureHeight;
  if (W <= 0 || H <= 0) return;
  const double a = m_edits.rotation / kDegreesPerRadian;
  const BitmapQuad inner = InnerRectangle(W, H, a);
  const double z = m_pixelZoom;
  m_settings.viewCentreX = static_cast<int>((std::cos(a) * W * cx - std::sin(a) * H * cy - inner.x[0]) * z + 0.5);
  m_settings.viewCentreY = static_cast<int>((std::sin(a) * W * cx + std::cos(a) * H * cy - inner.y[0]) * z + 0.5);
}
