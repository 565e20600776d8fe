#pragma once
// Packed pictures: one heap block holding a 40-byte bitmap information
// header and, directly behind it, the pixel rows, each padded to a
// multiple of four bytes. The video engine's readers and streams hand
// pictures around in this form.

#include <cstdint>

#include "platform/win32/gdi/GdiTypes.h"

// Bytes of one row: width x bits per pixel / 8, rounded up to four.
uint32_t PackedPictureStride(int width, int bitsPerPixel);

// Makes a picture (header filled: size 40, width, height, 1 plane, the
// bits per pixel, the image size; pixels zero) and stores it or null in
// `*picture`; returns the pixel size. Sizes that are not positive or do not
// fit one 32-bit image size give null and 0.
uint32_t CreatePackedPicture(BITMAPINFOHEADER** picture, int width, int height, int bitsPerPixel);
// Frees a picture of CreatePackedPicture; null does nothing.
void ReleasePackedPicture(BITMAPINFOHEADER* picture);
// The first pixel row behind the header.
inline BYTE* PackedPicturePixels(BITMAPINFOHEADER* picture) {
  return reinterpret_cast<BYTE*>(picture) + picture->biSize;
}
