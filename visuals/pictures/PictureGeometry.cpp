// The geometry a picture bitmap's pixels go through after the decode: the
// colour corrections of its edits, the free and right-angle rotations, the
// fits to the target, by height and by zoom, and the crop region.

#include <cmath>
#include <cstring>

#include "foundation/PerformanceMeter.h"
#include "foundation/PerformanceProbes.h"
#include "video/VideoEngine.h"
#include "video/VideoImageScaler.h"
#include "visuals/pictures/IplBinding.h"
#include "visuals/pictures/PhotoCorrections.h"
#include "visuals/pictures/TzBitmap.h"

namespace {

// How far a stretch factor may lie from 1 before RotateFree scales. A side of 801 for a target of
// 800 gives 0.99875, off by more than this, so it is scaled.
constexpr double kStretchTolerance = 1e-4;

bool HeldSize(const CTzRef<CTzBitmapWrapper>& holder, int* width, int* height) {
  if (!holder || holder->GetBits() == nullptr) return false;
  holder->GetSize(width, height);
  return *width > 0 && *height > 0;
}

}  // namespace

// Returns what the free function reports, or 0 when the slot has no pixels.
int CTzBitmap::ApplyPhotoCorrections(int slot) {
  if (!m_holder[slot] || m_holder[slot]->GetBits() == nullptr) return 0;
  // The leading :: is needed: inside this method the bare name would find the method itself.
  const int touched = ::ApplyPhotoCorrections(m_holder[slot].Get(), m_edits);
  if (m_edits.autoLevel != 0 || m_edits.autoContrast != 0) {
    // The levels came from the picture itself: the shown settings change.
    SetModified(1);
    if (CVideoEngine* engine = GetVideoEngine()) engine->AddFlags(2);
  }
  return touched;
}

// Turns the crop fractions into pixels, truncating each edge: 0.25 to 0.75 of a width of 4000
// becomes 1000 to 3000. Fractions out of order or outside 0 to 1 are refused before `region` is
// written. A crop that truncates to no width or height also returns false, but `region` has been
// changed by then.
bool CTzBitmap::CropRegion(int slot, RECT* region) const {
  const SPhotoEdits& e = m_edits;
  if (!(e.cropRight >= e.cropLeft && e.cropBottom >= e.cropTop && e.cropRight <= 1.0 && e.cropBottom <= 1.0 &&
        e.cropLeft >= 0.0 && e.cropTop >= 0.0))
    return false;
  int w = m_geometry.pictureWidth, h = m_geometry.pictureHeight;
  // The size recorded by PreparePixels has priority; the held size stands in while none is
  // recorded, and then the slot must have a holder.
  if (w <= 0 || h <= 0) m_holder[slot]->GetSize(&w, &h);
  *region = RECT{static_cast<LONG>(e.cropLeft * w), static_cast<LONG>(e.cropTop * h),
                 static_cast<LONG>(e.cropRight * w), static_cast<LONG>(e.cropBottom * h)};
  return region->right > region->left && region->bottom > region->top;
}

// The common scaling step of the fits and the zoom. It scales into a new holder and replaces the
// slot's holder only on success, so a failure keeps both the pixels and the geometry. Callers pass
// a region of zeros for the whole picture.
int CTzBitmap::ScaleHeld(int slot, int width, int height, const RECT& region, int interpolation, int enlarge,
                         double zoom) {
  if (width <= 0 || height <= 0 || !m_holder[slot] || m_holder[slot]->GetBits() == nullptr) return 0;
  CTzBitmapWrapper* made = nullptr;
  if (m_allocator->Allocate(&made, width, height) == 0) return 0;
  CTzRef<CTzBitmapWrapper> result(made);
  made->Release();
  CVideoImageScaler scaler(made->GetPackedDIB(), m_holder[slot]->GetPackedDIB());
  scaler.m_crop = region;
  scaler.m_enlargeSmall = enlarge;
  scaler.m_nearestNeighbour = interpolation == 0 ? 1 : 0;
  scaler.m_zoom = zoom;
  if (scaler.Scale() == 0) return 0;
  m_holder[slot] = result;
  const int placedWidth = scaler.m_placed.right - scaler.m_placed.left;
  const int placedHeight = scaler.m_placed.bottom - scaler.m_placed.top;
  // The scaler may fill only part of the buffer, so the display size is that of the placed part;
  // the full buffer size is used when the scaler reports none.
  m_geometry.displayWidth = placedWidth > 0 ? placedWidth : width;
  m_geometry.displayHeight = placedHeight > 0 ? placedHeight : height;
  m_geometry.pixelScale = scaler.m_scale > 0.0 ? scaler.m_scale : 1.0;
  return 1;
}

int CTzBitmap::FitToTarget(int slot) {
  // FitByHeight takes the same lock again on this thread, which works because the mutex is
  // recursive.
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_zoomed = 0;
  m_pixelZoom = 0.0;
  if (m_settings.keepFit == 0 && fittedByHeight != 0) return FitByHeight(slot);
  int heldWidth = 0, heldHeight = 0;
  if (!HeldSize(m_holder[slot], &heldWidth, &heldHeight)) return 0;
  const SPhotoEdits& e = m_edits;
  int wantedWidth = 0, wantedHeight = 0;
  // Three sources for the wanted size: the zoom times the original picture, the target box, or the
  // crop's share of the held pixels. In the last case a crop from 0.25 to 0.75 of 4000 held
  // columns asks for 2000, so the picture keeps its scale.
  if (m_settings.zoomMode != 0) {
    wantedWidth = static_cast<int>(m_settings.zoom * m_geometry.pictureWidth);
    wantedHeight = static_cast<int>(m_settings.zoom * m_geometry.pictureHeight);
  } else if (m_settings.stretchToTarget != 0) {
    wantedWidth = m_settings.targetWidth;
    wantedHeight = m_settings.targetHeight;
  } else {
    wantedWidth = static_cast<int>((e.cropRight - e.cropLeft) * heldWidth);
    wantedHeight = static_cast<int>((e.cropBottom - e.cropTop) * heldHeight);
  }
  if (wantedWidth <= 0 || wantedHeight <= 0) return 0;

  RECT region{0, 0, 0, 0};
  int regionWidth = heldWidth, regionHeight = heldHeight;
  if (m_settings.zoomMode == 0 && m_settings.applyPhotoEdits != 0 && CropRegion(slot, &region)) {
    regionWidth = region.right - region.left;
    regionHeight = region.bottom - region.top;
    // A crop that covers everything is turned back into the empty region, so that the check for an
    // unchanged picture below can succeed.
    if (regionWidth == heldWidth && regionHeight == heldHeight) region = RECT{0, 0, 0, 0};
  }
  // Provisional: ScaleHeld overwrites the display size when it succeeds, and the early return
  // below keeps it.
  m_geometry.displayWidth = regionWidth;
  m_geometry.displayHeight = regionHeight;
  // The whole picture at its own size: the held pixels already are the fit.
  const bool whole = region.right <= region.left;
  if (whole && m_settings.zoomMode == 0 && wantedWidth == heldWidth && wantedHeight == heldHeight) {
    m_geometry.rotatedWidth = m_geometry.pictureWidth;
    m_geometry.rotatedHeight = m_geometry.pictureHeight;
    m_geometry.pixelScale = 1.0;
    return 1;
  }
  // In zoom mode the wanted size is the zoomed picture, so the scaler
  // enlarges whatever its switch for small pictures says.
  const int enlarge = m_settings.zoomMode != 0 ? 1 : m_settings.scalingOption;
  if (ScaleHeld(slot, wantedWidth, wantedHeight, region, m_settings.scalingQuality, enlarge, 1.0) == 0) return 0;
  m_geometry.rotatedWidth = m_geometry.pictureWidth;
  m_geometry.rotatedHeight = m_geometry.pictureHeight;
  if (m_settings.zoomMode != 0) {
    m_zoomed = 1;
    m_pixelZoom = m_settings.zoom;
    UpdateViewRectangle(slot);
  }
  return 1;
}

// Fits to the target height and lets the width follow. A 1200x800 picture with a target height of
// 600 becomes 900 wide. The target width plays no part.
int CTzBitmap::FitByHeight(int slot) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  int w = 0, h = 0;
  if (!HeldSize(m_holder[slot], &w, &h)) return 0;
  const SPhotoEdits& e = m_edits;
  if (m_settings.applyPhotoEdits != 0) {
    w = static_cast<int>((e.cropRight - e.cropLeft) * w);
    h = static_cast<int>((e.cropBottom - e.cropTop) * h);
  }
  if (w <= 0 || h <= 0) return 0;
  int newHeight = m_settings.targetHeight;
  // When enlarging is off, a lower picture determines the width from its own height: 300x200 with
  // a target of 600 gives a width of 300. The buffer below is still made 600 high, not 200.
  if (h < m_settings.targetHeight && m_settings.scalingOption == 0) newHeight = h;
  // The product is taken in 64 bits because height times width could overflow an int before the
  // division.
  const int newWidth = static_cast<int>(static_cast<int64_t>(newHeight) * w / h);
  if (newWidth <= 0 || newHeight <= 0 || m_settings.targetHeight <= 0) return 0;
  RECT region{0, 0, 0, 0};
  int heldWidth = 0, heldHeight = 0;
  m_holder[slot]->GetSize(&heldWidth, &heldHeight);
  int regionWidth = heldWidth, regionHeight = heldHeight;
  // CropRegion measures against the unrotated picture. After a free rotation the held pixels are
  // the larger bounding box, so the region would not match them and the whole box is scaled.
  if (m_edits.rotation == 0.0 && m_settings.zoomMode == 0 && m_settings.applyPhotoEdits != 0 &&
      CropRegion(slot, &region)) {
    regionWidth = region.right - region.left;
    regionHeight = region.bottom - region.top;
  } else {
    region = RECT{0, 0, 0, 0};
  }
  m_geometry.displayWidth = regionWidth;
  m_geometry.displayHeight = regionHeight;
  if (ScaleHeld(slot, newWidth, m_settings.targetHeight, region, m_settings.scalingQuality, m_settings.scalingOption,
                1.0) == 0)
    return 0;
  m_geometry.rotatedWidth = m_geometry.pictureWidth;
  m_geometry.rotatedHeight = m_geometry.pictureHeight;
  m_geometry.fitted = 1;
  return 1;
}

// Enlarges or reduces all of the held pixels by the zoom factor. RotateFree calls it after the
// turn, so the factor applies to the rotated box. The zoom state is set only when the scaling
// succeeded.
int CTzBitmap::Zoom(int slot) {
  int w = 0, h = 0;
  if (!HeldSize(m_holder[slot], &w, &h)) return 0;
  const int newWidth = static_cast<int>(w * m_settings.zoom);
  const int newHeight = static_cast<int>(h * m_settings.zoom);
  if (ScaleHeld(slot, newWidth, newHeight, RECT{0, 0, 0, 0}, 1, 1, 1.0) == 0) return 0;
  m_zoomed = 1;
  m_pixelZoom = m_settings.zoom;
  return 1;
}

// A result of 0 covers both a failure and the case of nothing to turn: no angle, edits switched
// off or no pixels.
int CTzBitmap::Rotate(int slot) {
  CPerformanceMeterScope timing(&PerformanceProbe(ePerf_Video_BitmapRotation));
  int w = 0, h = 0;
  if (m_edits.rotation == 0.0 || m_settings.applyPhotoEdits == 0 || !HeldSize(m_holder[slot], &w, &h)) return 0;
  const ERotationPath path = ChooseRotationPath(m_edits, m_settings.zoomMode, m_settings.stretchToTarget, w, h,
                                                m_settings.targetWidth, m_settings.targetHeight);
  if (path == kRotationRightAngle) return RotateRightAngle(slot);
  return RotateFree(slot);
}

int CTzBitmap::RotateRightAngle(int slot) {
  switch (RightAngleOf(m_edits.rotation)) {
    case 90:
    case 270:
      return RotateQuarter(slot, RightAngleOf(m_edits.rotation));
    case 180:
      return RotateHalf(slot);
    default:
      return 0;
  }
}

int CTzBitmap::RotateQuarter(int slot, int degrees) {
  if (degrees != 90 && degrees != 270) return 0;
  // Working copies, so that the geometry changes only if the turn succeeds.
  int displayWidth = m_geometry.displayWidth, displayHeight = m_geometry.displayHeight;
  if (::RotateRightAngle(m_allocator.Get(), m_holder[slot], degrees, m_settings.targetWidth, m_settings.targetHeight,
                         &displayWidth, &displayHeight) == 0)
    return 0;
  m_geometry.displayWidth = displayWidth;
  m_geometry.displayHeight = displayHeight;
  return 1;
}

int CTzBitmap::RotateHalf(int slot) {
  // A half turn keeps width and height, so no display size is asked for and the recorded one
  // stays.
  return ::RotateRightAngle(m_allocator.Get(), m_holder[slot], 180, m_settings.targetWidth, m_settings.targetHeight,
                            nullptr, nullptr);
}

// Turns by any angle into a new buffer, then applies the zoom, height fit or stretch that the
// settings ask for. The result of that second step is not checked: once the pixels are turned the
// method returns 1.
int CTzBitmap::RotateFree(int slot) {
  int w = 0, h = 0;
  if (!HeldSize(m_holder[slot], &w, &h)) return 0;
  m_zoomed = 0;
  m_pixelZoom = 0.0;
  // The rotated picture's bounding box, each side rounded.
  const double degrees = NormaliseRotation(m_edits.rotation);
  const double a = degrees / 57.29577951308232;
  const double c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
  // The box that encloses the turned picture: 400x300 at 30 degrees gives 346.4 + 150 = 496 across
  // and 200 + 259.8 = 460 down.
  const int rotatedWidth = static_cast<int>(std::lround(w * c + h * s));
  const int rotatedHeight = static_cast<int>(std::lround(w * s + h * c));
  if (rotatedWidth <= 0 || rotatedHeight <= 0) return 0;
  CTzBitmapWrapper* made = nullptr;
  if (m_allocator->Allocate(&made, rotatedWidth, rotatedHeight) == 0) return 0;
  CTzRef<CTzBitmapWrapper> turned(made);
  made->Release();
  // The turned picture does not reach the corners of its box, so they are cleared to black
  // beforehand.
  std::memset(made->GetBits(), 0, static_cast<size_t>(made->GetImageSize()));
  IplImage* from = CreateIplFrameHeader(m_holder[slot]->GetBits(), w, h);
  IplImage* into = CreateIplFrameHeader(made->GetBits(), rotatedWidth, rotatedHeight);
  if (from == nullptr || into == nullptr) {
    // One of the two headers may exist without the other. IPL_IMAGE_HEADER frees the header alone;
    // the pixels belong to the holders.
    if (from != nullptr) iplDeallocate(from, IPL_IMAGE_HEADER);
    if (into != nullptr) iplDeallocate(into, IPL_IMAGE_HEADER);
    return 0;
  }
  // The rows are bottom-up, so the library's turn is taken the other way
  // round: positive angles turn clockwise on screen, as the right-angle
  // turns do.
  // The centre is taken between pixel centres, so a right angle turns
  // every pixel onto a pixel.
  double xShift = 0.0, yShift = 0.0;
  iplGetRotateShift((w - 1) * 0.5, (h - 1) * 0.5, -degrees, &xShift, &yShift);
  // Moves the picture's centre to the centre of the new box. For 400x300 turned into 300x400 that
  // adds -50 across and +50 down.
  xShift += (rotatedWidth - w) * 0.5;
  yShift += (rotatedHeight - h) * 0.5;
  iplRotate(from, into, -degrees, xShift, yShift, IPL_INTER_LINEAR);
  iplDeallocate(from, IPL_IMAGE_HEADER);
  iplDeallocate(into, IPL_IMAGE_HEADER);
  m_holder[slot] = turned;
  m_geometry.rotatedWidth = rotatedWidth;
  m_geometry.rotatedHeight = rotatedHeight;
  m_geometry.aspect = static_cast<double>(rotatedWidth) / rotatedHeight;
  m_geometry.displayWidth = rotatedWidth;
  m_geometry.displayHeight = rotatedHeight;

  if (m_settings.zoomMode != 0) {
    // At a zoom of 1 the turned pixels already have the right size, so only the zoom state is
    // recorded.
    if (m_settings.zoom == 1.0) {
      m_zoomed = 1;
      m_pixelZoom = 1.0;
    } else {
      Zoom(slot);
    }
    UpdateViewRectangle(slot);
  } else if (m_settings.stretchToTarget == 0) {
    // The height fit runs only when keepFit is off and fittedByHeight is set; otherwise the box
    // stays at its own size.
    if (m_settings.keepFit != 0 || fittedByHeight == 0)
      m_geometry.pixelScale = 1.0;
    else
      FitByHeight(slot);
  } else {
    const double sx = static_cast<double>(m_settings.targetWidth) / rotatedWidth;
    const double sy = static_cast<double>(m_settings.targetHeight) / rotatedHeight;
    if ((std::fabs(sx - 1.0) > kStretchTolerance || std::fabs(sy - 1.0) > kStretchTolerance) && sx > 0 && sy > 0)
      ScaleHeld(slot, m_settings.targetWidth, m_settings.targetHeight, RECT{0, 0, 0, 0}, m_settings.scalingQuality,
                m_settings.scalingOption, 1.0);
    else
      m_geometry.pixelScale = 1.0;
  }
  return 1;
}

// Takes freshly decoded pixels through corrections and then one of fit or rotation. The return
// value is that of the corrections alone; it does not tell whether the fit or turn worked.
int CTzBitmap::PreparePixels(int slot, bool loadPath) {
  int w = 0, h = 0;
  if (!HeldSize(m_holder[slot], &w, &h)) return 0;
  // Must come before the steps below: CropRegion and the zoomed size in FitToTarget read the
  // picture size set here, and values from an earlier picture would give wrong regions.
  m_geometry = SPictureGeometry{};
  m_geometry.pictureWidth = m_geometry.rotatedWidth = m_geometry.displayWidth = w;
  m_geometry.pictureHeight = m_geometry.rotatedHeight = m_geometry.displayHeight = h;
  m_geometry.aspect = static_cast<double>(w) / h;
  // A fitMode of 0 or 2 sets the choice; other values leave fittedByHeight as it was.
  if (m_settings.fitMode == 0) fittedByHeight = 0;
  if (m_settings.fitMode == 2) fittedByHeight = 1;
  // Fresh pixels are not zoomed yet: the shown part follows the view centre.
  if (m_settings.zoomMode != 0) m_view.geometryValid = 0;
  const bool edits = m_settings.applyPhotoEdits != 0;
  const int corrected = edits ? ApplyPhotoCorrections(slot) : 0;
  // With neither edits nor a stretch the pixels stay at their decoded size.
  if (!edits && m_settings.stretchToTarget == 0) return corrected;
  // On the load path fitWithoutRotation leaves the angle out and only fits; otherwise a non-zero
  // angle goes to Rotate, which does its own fitting.
  if (!edits || m_edits.rotation == 0.0 || (loadPath && m_settings.fitWithoutRotation != 0))
    FitToTarget(slot);
  else
    Rotate(slot);
  return corrected;
}
