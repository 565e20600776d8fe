#pragma once
// A 50 % raster: a square checkerboard of black and white pixels with a
// matching one-bit checkerboard mask. Thumbnails draw it over a picture to
// show it faded without alpha blending.

#include "skin/drawing/DIB.h"

class CRasteredFadeBitmap : public COV_AlphaDIB {
 public:
  CRasteredFadeBitmap() = default;
  // True when a raster of at least width x height is there. A new raster
  // is square: the larger side, and at least twice the old width.
  bool Prepare(int width, int height);
};
