/*
 * Builds the checkerboard and its one-bit mask together and keeps both until a larger raster is
 * asked for; growing at least doubles the side, so a run of slightly larger requests causes few
 * rebuilds.
 */
#include "appgui/RasteredFadeBitmap.h"

#include <algorithm>
#include <cstdlib>

bool CRasteredFadeBitmap::Prepare(int width, int height) {
  COV_DIB& mask = GetMask();
  if (!IsEmpty() && !mask.IsEmpty() && GetWidth() >= width && std::abs(GetHeight()) >= height) return true;
  int side = std::max(width, height);
  if (!IsEmpty()) side = std::max(side, 2 * static_cast<int>(GetWidth()));
  if (side <= 0) return false;
  if (!Create(side, side, 24, 0) || !mask.Create(side, side, 1, 2)) return false;

  const LONG stride = GetStride();
  for (LONG y = 0; y < side; ++y) {
    BYTE* row = Row(y);
    if (row == nullptr) return false;
    // Odd rows start white, even rows black; the padding behind the last
    // pixel goes on with the pattern.
    const bool oddRow = (y % 2) == 1;
    for (LONG byte = 0; byte < stride; ++byte) {
      // At 24 bits byte / 3 is the pixel, so row 0 runs black, white, black and row 1 white,
      // black, white.
      const bool white = ((byte / 3) % 2 == 0) == oddRow;
      row[byte] = white ? 0xFF : 0x00;
    }
  }
  RGBQUAD* palette = mask.GetHeader()->bmiColors;
  palette[0] = RGBQUAD{0, 0, 0, 0};
  palette[1] = RGBQUAD{0xFF, 0xFF, 0xFF, 0};
  const LONG maskStride = mask.GetStride();
  for (LONG y = 0; y < side; ++y) {
    BYTE* row = mask.Row(y);
    if (row == nullptr) return false;
    // The highest bit is the leftmost pixel, so a mask bit is 1 exactly where the raster pixel is
    // black.
    std::fill(row, row + maskStride, (y % 2) == 1 ? BYTE{0x55} : BYTE{0xAA});
  }
  return true;
}
