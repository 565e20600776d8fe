#pragma once
// Small routines on 24-bit bottom-up pictures (rows padded to four bytes,
// pixels stored blue, green, red): header set-up, fill, the three turns,
// brightness and region copies.

#include "platform/win32/gdi/GdiTypes.h"

// Size 40, planes 1, the bit count, the pixel size of 24-bit rows times the
// height, 180 pixels per metre both ways, everything else 0.
void InitBitmapInfoHeader(BITMAPINFOHEADER* header, int width, int height, int bitCount);

// Writes the colour's bytes 0, 1, 2 (in that memory order) into each pixel
// of a width x height area; each row starts `rowStep` bytes after the last.
void FillImageArea(BYTE* pixels, int width, int height, int rowStep, const BYTE colour[3]);

// Screen coordinates (x to the right, y down): the source pixel (x, y) goes
// to (height - 1 - y, x) clockwise, to (y, width - 1 - x) counter-clockwise
// and to (width - 1 - x, height - 1 - y) in the half turn. `width` and
// `height` are the source's; the destination rows are padded to four bytes.
void RotateImageClockwise(const BYTE* source, int width, int height, BYTE* destination);
void RotateImageCounterClockwise(const BYTE* source, int width, int height, BYTE* destination);
void RotateImageHalfTurn(const BYTE* source, int width, int height, BYTE* destination);

// Every byte b of the picture, the fill bytes at the row ends included,
// becomes (b * factor + 128) / 256. Works in 32-byte SSE2 blocks where the
// processor features allow SSE2, byte by byte otherwise.
void ScaleImageBrightness(BYTE* pixels, int factor, int width, int height);
// The two paths on their own, for callers that must pick one.
void ScaleImageBrightnessBytes(BYTE* pixels, size_t count, int factor);
void ScaleImageBrightnessSse2(BYTE* pixels, size_t count, int factor);

// A region of a picture for the copies and the scaler: x, y from the
// picture's bottom-left corner (its memory row 0).
struct SImageRegion {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
// Copies the source's region (the whole picture when `sourceRegion` is
// null) row by row into the destination at the destination region's offset
// (0, 0 when null). Both 24-bit packed pictures. Rows are cut to what fits
// the destination.
void CopyImageRegion(BITMAPINFOHEADER* destination, const SImageRegion* destinationRegion,
                     const BITMAPINFOHEADER* source, const SImageRegion* sourceRegion);

// A packed picture (header and pixels) from the program's counted
// allocator (memory type 7), its header filled: size 40, the size, planes
// 1, the bit count, the pixel size. Returns the pixels (zeroed) and stores
// the picture in `*picture`; null for sizes that are not positive or too
// large. FreePackedDib gives it back.
BYTE* AllocPackedDib(BITMAPINFOHEADER** picture, int width, int height, int bitCount);
void FreePackedDib(BITMAPINFOHEADER* picture);
constexpr int kPackedDibMemoryType = 7;

// Bytes of one 24-bit row of `width` pixels, raised to a multiple of four.
inline int Row24(int width) { return (width * 3 + 3) & ~3; }
