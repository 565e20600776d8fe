#pragma once
// In-place operations on whole 24-bit bottom-up frames (blue, green, red;
// rows padded to 4 bytes): the darkening of the colour-fade effect, the
// classic colour effects of one flag word, the scaled copy of a 24-bit
// picture into a frame, and the rectangle flip between top-down and
// bottom-up coordinates.

#include <cstddef>
#include <cstdint>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/GdiTypes.h"

// The process-wide opacity of the layer being mixed (0-255, 255 opaque).
// The engine sets it on its own thread before it mixes a layer.
int GetLayerOpacity();
void SetLayerOpacity(int opacity);

// Row length in bytes of a 24-bit frame of `width` pixels.
inline int FrameStride24(int width) { return (width * 3 + 3) & ~3; }

// The colour fade: every byte of the first `size` bytes becomes b - level,
// at least 0 (padding included).
void ApplyColourFade(BYTE* bits, size_t size, int level);

// Effect bits of ApplyDIBEffectFlags, applied in this order.
constexpr uint32_t kDibMirrorTopDown = 0x2;     // memory row i becomes row h-1-i (lower half)
constexpr uint32_t kDibFlipVertical = 0x10;
constexpr uint32_t kDibMirrorLeftRight = 0x4;   // pixel w-1-k becomes pixel k
constexpr uint32_t kDibFlipHorizontal = 0x20;
constexpr uint32_t kDibMirrorFourWay = 0x8;
constexpr uint32_t kDibGreyscale = 0x8000;
constexpr uint32_t kDibNegative = 0x10000;
constexpr uint32_t kDibRotateGreen = 0x100000;  // (b, g, r) <- (g, r, b)
constexpr uint32_t kDibRotateRed = 0x200000;    // (b, g, r) <- (r, b, g)
constexpr uint32_t kDibPosterise = 0x400000;
constexpr uint32_t kDibEightLevels = 0x20000;
constexpr uint32_t kDibFourLevels = 0x40000;
constexpr uint32_t kDibThreshold = 0x80000;

// Every selected effect in place; sets the layer opacity to 255. The
// processor-feature flags choose the vector path (its greyscale and
// negative differ from the byte path as described with the flags).
int ApplyDIBEffectFlags(uint32_t flags, BYTE* bits, size_t size, int width, int height);

// Copies a packed 24-bit picture (header then bits) into the packed
// destination so that it covers width x height pixels with its top-left
// corner x from the left and y from the top; 1 when it copied, 0 when the
// source is refused (missing, not a 40-byte header, run-length coded, not
// 24 bits) or the size is 0.
int StretchCopyDIB24(const BITMAPINFOHEADER* source, BITMAPINFOHEADER* destination, int x, int y, int width,
                     int height);

// Turns a rectangle between top-down and bottom-up coordinates of a bitmap
// of the shared height (the last positive height given); the caller's
// rectangle receives the result when the object goes.
class COVDIBCorrect {
 public:
  COVDIBCorrect(RECT* rect, int height);
  ~COVDIBCorrect();
  COVDIBCorrect(const COVDIBCorrect&) = delete;
  COVDIBCorrect& operator=(const COVDIBCorrect&) = delete;
  // top' = H - bottom, bottom' = H - top; returns the new bottom.
  int Flip();
  static int SharedHeight();

 private:
  RECT m_rect;
  RECT* m_target;
};
