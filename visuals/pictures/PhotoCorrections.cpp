/*
 * Turns a picture's stored edit values into changed pixels. ReadPhotoEdits collects the values
 * into an SPhotoEdits, and ApplyPhotoCorrections works on the 24-bit bits in place, so each step
 * sees the result of the one before. Rotation is separate: ChooseRotationPath picks the way, and
 * RotateRightAngle builds new bitmaps and swaps them into the caller's holder. The shared state is
 * the effect runner, an atomic function pointer; until one is installed, the steps that depend on
 * it leave the pixels alone.
 */
#include "visuals/pictures/PhotoCorrections.h"

#include <atomic>
#include <cmath>

#include "video/PixelRoutines.h"
#include "video/VideoImageScaler.h"
#include "views/colour/ColorCorrector.h"
#include "visuals/pictures/JpxFile.h"

// cropAspect, autoLevel, autoContrast and tone[4] are not set here and keep their defaults. A
// stored automatic level therefore comes back as fixed channel limits and is not worked out again
// from the histogram.
SPhotoEdits ReadPhotoEdits(CJpxFile& file) {
  SPhotoEdits edits;
  edits.rotation = file.GetRotation();
  file.GetDetail(&edits.cropLeft, &edits.cropRight, &edits.cropTop, &edits.cropBottom);
  file.GetColorPalette(&edits.paletteOn, &edits.paletteMode);
  COLORREF target = 0;
  file.GetWhiteBalance(&edits.whiteBalanceOn, &target, 0x00FFFFFF);
  edits.whiteBalanceTarget = target;  // the side-car's low 32 bits, 0x00RRGGBB
  SJpxAutoLevel levels;
  // A level block has one mode, so at most one of perChannel and levelStretch is set; without a
  // block both stay 0 and the levels step is skipped.
  if (file.GetAutoLevel(&levels)) {
    if (levels.mode == SJpxAutoLevel::kLevel) {
      edits.perChannel = 1;
      for (int k = 0; k < 3; ++k) {
        edits.channelLow[k] = levels.minimum[k];
        edits.channelHigh[k] = levels.maximum[k];
      }
    } else if (levels.mode == SJpxAutoLevel::kContrast) {
      edits.levelStretch = 1;
      edits.levelLow = levels.contrastLow;
      edits.levelHigh = levels.contrastHigh;
    }
  }
  file.GetBlurSharp(&edits.extraEffectOn, &edits.extraEffectValue);
  edits.tone[0] = file.GetGamma();
  edits.tone[1] = file.GetBrightness();
  edits.tone[2] = file.GetContrast();
  edits.tone[3] = file.GetColorCorrectionStrength();
  edits.tone[5] = file.GetGammaOnShadows();
  edits.tone[6] = file.GetGammaOnMidtones();
  edits.tone[7] = file.GetGammaOnLights();
  file.GetHSVCorrection(&edits.channel[0], &edits.channel[1], &edits.channel[2], &edits.channel[3]);
  edits.extraTone = file.GetTemperatureAdjust();
  edits.comment = file.GetComment();
  return edits;
}

namespace {

std::atomic<PhotoEffectRunner> g_effectRunner{nullptr};


void TurnGrey(BYTE* bits, int width, int height) {
  const int stride = CTzBitmapWrapper::Stride(width);
  for (int y = 0; y < height; ++y) {
    BYTE* p = bits + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x, p += 3) {
      // The weights add up to 256, so the shift by 8 divides by their sum and the result fits a
      // byte: white gives 255, pure red 77 * 255 >> 8 = 76.
      const BYTE grey = static_cast<BYTE>((77 * p[2] + 150 * p[1] + 29 * p[0]) >> 8);
      p[0] = p[1] = p[2] = grey;
    }
  }
}

}  // namespace

int AutoLevelPicture(BYTE* bits, int width, int height) {
  if (bits == nullptr || width <= 0 || height <= 0) return 0;
  CColorCorrector corrector;
  return corrector.AutoLevels(bits, width, height, CTzBitmapWrapper::Stride(width));
}

PhotoEffectRunner SetPhotoEffectRunner(PhotoEffectRunner runner) { return g_effectRunner.exchange(runner); }

int RunPhotoEffects(const DWORD* keys, const SPhotoEffectEntry* entries, int count, BYTE* pixels, int bytes,
                    int width, int height, int code) {
  // Loaded once, so the null test and the call use the same pointer even if another thread
  // exchanges the runner in between.
  PhotoEffectRunner runner = g_effectRunner.load();
  if (runner == nullptr || keys == nullptr || pixels == nullptr || bytes <= 0 || width <= 0 || height <= 0) return 0;
  return runner(keys, entries, count, pixels, bytes, width, height, code);
}

int ApplyPhotoCorrections(CTzBitmapWrapper* pixels, const SPhotoEdits& edits) {
  if (pixels == nullptr || pixels->GetBits() == nullptr) return 0;
  int width = 0, height = 0;
  pixels->GetSize(&width, &height);
  if (width <= 0 || height <= 0) return 0;
  BYTE* bits = pixels->GetBits();
  int touched = 0;
  if (edits.paletteOn != 0 && edits.paletteMode == 1) {
    TurnGrey(bits, width, height);
    touched = 1;
  } else if (edits.paletteOn != 0 && edits.paletteMode == 2) {
    // Sepia: the sepia palette mapping of the effect chain.
    const DWORD keys[8] = {0x1000000, 0, 0, 0, 0, 0, 0, 0};
    if (RunPhotoEffects(keys, nullptr, 0, bits, pixels->GetImageSize(), width, height, kPhotoEffectCodeSepia) != 0)
      touched = 1;
  }
  if ((edits.autoLevel != 0 || edits.autoContrast != 0) && AutoLevelPicture(bits, width, height) != 0) touched = 1;
  if (edits.levelStretch != 0 || edits.perChannel != 0) {
    CColorCorrector corrector;
    corrector.SetLevels(bits, width, height, edits.perChannel != 0, edits.levelLow, edits.levelHigh,
                        edits.channelLow, edits.channelHigh);
    touched = 1;
  }
  if (edits.whiteBalanceOn != 0) {
    CColorCorrector corrector;
    corrector.SetWhiteBalance(edits.whiteBalanceTarget);
    corrector.ApplyRgbTables(bits, width, height, CTzBitmapWrapper::Stride(width));
    touched = 1;
  }
  if (edits.extraEffectOn != 0) {
    // The sharpen or blur of the edits, its amount as the effect's value.
    SPhotoEffectEntry entry;
    entry.keys[0] = 0x4000000;
    entry.value = edits.extraEffectValue;
    if (RunPhotoEffects(entry.keys, &entry, 1, bits, pixels->GetImageSize(), width, height,
                        kPhotoEffectCodeEdits) != 0)
      touched = 1;
  }
  return touched;
}

// fmod keeps the sign of its argument: -90 stays -90 and becomes 270 with a whole turn added,
// while 450 becomes 90. A tiny negative angle can round to 360 itself. Infinity and NaN have no
// remainder and give 0.
double NormaliseRotation(double degrees) {
  if (!std::isfinite(degrees)) return 0.0;
  double a = std::fmod(degrees, 360.0);
  if (a < 0.0) a += 360.0;
  return a;
}

int RightAngleOf(double degrees) {
  const double a = NormaliseRotation(degrees);
  for (const int right : {90, 180, 270})
    if (std::fabs(a - right) <= 1e-10) return right;
  return 0;
}

ERotationPath ChooseRotationPath(const SPhotoEdits& edits, int zoomMode, int stretchToTarget, int heldWidth,
                                 int heldHeight, int targetWidth, int targetHeight) {
  if (edits.rotation == 0.0) return kRotationNone;
  const bool fullCrop =
      edits.cropLeft == 0.0 && edits.cropRight == 1.0 && edits.cropTop == 0.0 && edits.cropBottom == 1.0;
  if (zoomMode == 0 && stretchToTarget != 0 && fullCrop && RightAngleOf(edits.rotation) != 0) {
    // 64-bit products keep large sizes from overflowing. For an 800 x 600 target (480000 pixels) a
    // held 1200 x 800 picture (960000) is not more than twice as large and takes the free path;
    // 1600 x 1200 takes the right-angle path.
    const int64_t targetArea = static_cast<int64_t>(targetWidth) * targetHeight;
    const int64_t heldArea = static_cast<int64_t>(heldWidth) * heldHeight;
    if (2 * targetArea < heldArea) return kRotationRightAngle;
  }
  return kRotationFree;
}

int RotateRightAngle(CTzBitmapAllocator* allocator, CTzRef<CTzBitmapWrapper>& holder, double rotation,
                     int targetWidth, int targetHeight, int* displayWidth, int* displayHeight) {
  const int angle = RightAngleOf(rotation);
  if (allocator == nullptr || !holder || holder->GetBits() == nullptr || angle == 0) return 0;
  if (targetWidth <= 0 || targetHeight <= 0) return 0;
  // A quarter turn swaps the sides: for a 600 x 800 target the picture is first scaled to 800 x
  // 600, then turned into 600 x 800.
  const bool quarter = angle != 180;
  const int scaledWidth = quarter ? targetHeight : targetWidth;
  const int scaledHeight = quarter ? targetWidth : targetHeight;

  CTzBitmapWrapper* scaled = nullptr;
  if (allocator->Allocate(&scaled, scaledWidth, scaledHeight) == 0) return 0;
  CTzRef<CTzBitmapWrapper> scaledRef(scaled);
  // scaledRef now holds the bitmap, so the reference from Allocate is given up here and the early
  // returns below free it.
  scaled->Release();
  CVideoImageScaler scaler(scaled->GetPackedDIB(), holder->GetPackedDIB());
  if (scaler.Scale() == 0) return 0;

  CTzBitmapWrapper* turned = nullptr;
  if (allocator->Allocate(&turned, targetWidth, targetHeight) == 0) return 0;
  CTzRef<CTzBitmapWrapper> turnedRef(turned);
  turned->Release();
  if (angle == 90)
    RotateImageClockwise(scaled->GetBits(), scaledWidth, scaledHeight, turned->GetBits());
  else if (angle == 270)
    RotateImageCounterClockwise(scaled->GetBits(), scaledWidth, scaledHeight, turned->GetBits());
  else
    RotateImageHalfTurn(scaled->GetBits(), scaledWidth, scaledHeight, turned->GetBits());

  // The scaled picture may cover only part of its bitmap: a placed area of 800 x 450 gives a
  // display size of 450 x 800. After a half turn the caller's display size is left as it is.
  if (quarter) {
    const int placedWidth = scaler.m_placed.right - scaler.m_placed.left;
    const int placedHeight = scaler.m_placed.bottom - scaler.m_placed.top;
    if (displayWidth) *displayWidth = placedHeight;
    if (displayHeight) *displayHeight = placedWidth;
  }
  // Done last: until here the holder still has the old pixels, so a failed step loses nothing.
  holder = turnedRef;
  return 1;
}
