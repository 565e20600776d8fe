#pragma once
// CVideoImageScaler: copies a source picture into a 24-bit destination
// picture (both packed: a 40-byte header with the pixels, bottom-up, behind
// it): crops, keeps the aspect ratio with bars, centres small pictures,
// zooms and resizes, or reduces large pictures by area averaging.

#include "platform/win32/gdi/GdiTypes.h"
#include "video/PixelRoutines.h"

// The switch for enlarging small photos that the video monitor's menu
// toggles; the scaler's default.
int GetEnlargeSmallPictures();
void SetEnlargeSmallPictures(int on);

class CVideoImageScaler {
 public:
  CVideoImageScaler(BITMAPINFOHEADER* destination, const BITMAPINFOHEADER* source);

  // 0 when the destination is not 24-bit, either picture has no width or
  // height, or the source cannot be had in 24 bits; 1 otherwise.
  int Scale();

  BITMAPINFOHEADER* m_pDestination;
  const BITMAPINFOHEADER* m_pSource;
  int m_keepAspect = 1;
  int m_unused[2] = {0, 0};
  RECT m_crop{};  // of the source, y from the top; empty for none
  int m_enlargeSmall;
  // Results.
  int m_regionUsed = 0;
  RECT m_placed{};  // only its width and height are meant to be read
  double m_scale = 0.0;
  double m_zoom = 1.0;
  RECT m_destinationArea{};  // empty: the whole destination
  int m_allowFastReduction = 0;
  int m_nearestNeighbour = 0;
  int m_fillWithColour = 0;
  BYTE m_fillColour[3] = {0, 0, 0};  // red, green, blue
};

// The scaler with its defaults; `value` is not used.
void ScaleImage(BITMAPINFOHEADER* destination, const BITMAPINFOHEADER* source, int value);

// A 24-bit copy (free it with ReleasePackedPicture) of a picture of 1, 4,
// 8, 16, 24 or 32 bits (BI_RGB, or BI_BITFIELDS at 16 and 32 bits); null
// for another form or when memory cannot be had.
BITMAPINFOHEADER* ConvertTo24Bit(const BITMAPINFOHEADER* picture);

// The area-averaging reduction of a 24-bit region into another: each
// destination pixel averages the source pixels under its footprint, partly
// covered ones with their covered fraction.
void ReduceByAreaAverage(const BYTE* source, int sourceStride, const SImageRegion& from, BYTE* destination,
                         int destinationStride, const SImageRegion& to);
