#pragma once
// The photo corrections and right-angle turns a picture bitmap's pixels go
// through before they are shown: greyscale, levels and white balance from
// the picture's edit values (as its ".jpx" side-car stores them), and the
// quarter and half turns of a full-picture rotation, scaled to the target
// first when the picture is at least twice the target's area.

#include "platform/win32/base/Types.h"
#include "visuals/pictures/TzBitmap.h"

class CJpxFile;

// The edit values of a picture's side-car: rotation, detail (crop),
// colour palette, white balance, and the level block (the automatic
// contrast as a level stretch of its low and high value, the automatic
// level as per-channel levels).
SPhotoEdits ReadPhotoEdits(CJpxFile& file);

// Automatic levels of a 24-bit picture from its histogram: per channel,
// the lowest and highest values that at least 1/2560 of the pixels have
// (the black point at most 120, the white point at least 180; a channel
// without such values is left) become 0 and 255. 0 for no picture or an
// empty size.
int AutoLevelPicture(BYTE* bits, int width, int height);

// The corrections on a 24-bit picture, in this order: greyscale (palette
// mode 1: each pixel's three bytes become (77 R + 150 G + 29 B) >> 8),
// automatic levels (either automatic switch), levels (stretch or per
// channel), white balance towards the target
// colour, the extra effect (sharpen or blur). Sepia (palette mode 2) and
// the extra effect go through the installed photo-effect runner (the video
// engine's effect chain) and are left out without it. 1 when any pixel was
// touched.
int ApplyPhotoCorrections(CTzBitmapWrapper* pixels, const SPhotoEdits& edits);

// The angle brought into [0, 360] by whole turns.
double NormaliseRotation(double degrees);
// 90, 180 or 270 when the normalised angle lies within 1e-10 of one of
// them, else 0.
int RightAngleOf(double degrees);

enum ERotationPath { kRotationNone = 0, kRotationRightAngle = 1, kRotationFree = 2 };

// Which way a rotation goes: none for angle 0; the right-angle path for a
// stretched, unzoomed, uncropped picture turned by a right angle whose
// held area is more than twice the target area; the free path otherwise.
ERotationPath ChooseRotationPath(const SPhotoEdits& edits, int zoomMode, int stretchToTarget, int heldWidth,
                                 int heldHeight, int targetWidth, int targetHeight);

// The right-angle path: for 90 and 270 the picture is scaled to
// targetHeight x targetWidth (sides swapped) and turned clockwise or
// counter-clockwise into a targetWidth x targetHeight picture, the display
// size set to the scaled picture's height and width; for 180 it is scaled
// to the target and turned by half. The new pixels replace `holder` only
// on success (1); any other angle, a failed allocation or scale gives 0
// and leaves everything as it was.
int RotateRightAngle(CTzBitmapAllocator* allocator, CTzRef<CTzBitmapWrapper>& holder, double rotation,
                     int targetWidth, int targetHeight, int* displayWidth, int* displayHeight);
