#pragma once
// DIB formats: reading and writing rows of 1, 4, 8, 16, 24 and 32 bits per
// pixel (BI_RGB and BI_BITFIELDS, colour tables, either orientation) from
// and into 32-bit surface pixels.

#include <vector>

#include "platform/win32/gdi/detail/Objects.h"

namespace sonvera::gdi {

struct DibFormat {
  int width = 0;
  int height = 0;  // rows, always positive
  bool topDown = false;
  int bpp = 0;
  DWORD compression = BI_RGB;
  DWORD masks[3] = {0, 0, 0};  // 16 and 32 bits (defaults filled in)
  std::vector<RGBQUAD> palette;
  int stride = 0;  // bytes, DWORD aligned
  // Memory row of picture row y (y = 0 is the top).
  int MemoryRow(int y) const { return topDown ? y : height - 1 - y; }
};

// Checks and reads a BITMAPINFO. palColors (DIB_PAL_COLORS) takes the
// colour table as indices into the DC's palette. False for what Windows
// refuses (compressed, bad bit counts, zero width); ERROR_INVALID_PARAMETER is set.
bool ParseDibInfo(const BITMAPINFO* info, UINT usage, HPALETTE palette, DibFormat& out);
// Bytes of a DWORD-aligned row.
inline int DibStride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

// Picture row y of bits into 32-bit pixels (alpha 255 except 32-bit rows, whose fourth byte is copied).
void ReadDibRow(const DibFormat& f, const BYTE* bits, int y, uint32_t* out);
// 32-bit pixels into picture row y (colour tables get the nearest entry).
void WriteDibRow(const DibFormat& f, BYTE* bits, int y, const uint32_t* in);

// The colour tables GetDIBits hands out for device bitmaps.
std::vector<RGBQUAD> DefaultColorTable(int bpp, bool mono);

}  // namespace sonvera::gdi
