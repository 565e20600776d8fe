/*
 * Turns packed DIB bytes, meaning header, colour table and pixels in one block, into a
 * screen-compatible bitmap. LoadBitmapW finds the resource and passes its bytes and size on;
 * BitmapFromPackedDib checks them before any GDI call, because the position of the pixels has to
 * be computed from header fields. Failures return null.
 */
#include "platform/win32/resources/ResourceBitmaps.h"

#include <cstring>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/resources/Resources.h"

namespace sonvera::win32 {

HBITMAP BitmapFromPackedDib(const void* dib, size_t size) {
  if (!dib || size < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  BITMAPINFOHEADER header;
  std::memcpy(&header, dib, sizeof(header));
  // BITMAPCOREHEADER (12 bytes) is not read.
  if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > size || header.biWidth <= 0 ||
      header.biHeight == 0) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  size_t colors = header.biClrUsed;
  if (colors == 0 && header.biBitCount <= 8) colors = size_t{1} << header.biBitCount;
  // A plain BITMAPINFOHEADER with BI_BITFIELDS is followed by three DWORD masks, each as big as an
  // RGBQUAD; longer headers hold the masks inside.
  size_t masks = header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER) ? 3 : 0;
  size_t offset = header.biSize + (colors + masks) * sizeof(RGBQUAD);
  LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, so 16 bytes.
  size_t stride = ((static_cast<size_t>(header.biWidth) * header.biBitCount + 31) / 32) * 4;
  // Compressed rows have no fixed length, so only the offset is checked for them.
  bool compressed = header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS;
  if (offset > size || (!compressed && offset + stride * static_cast<size_t>(height) > size)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const auto* info = static_cast<const BITMAPINFO*>(dib);
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBitmap(screen, &info->bmiHeader, CBM_INIT, static_cast<const BYTE*>(dib) + offset, info,
                                  DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace sonvera::win32

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  if (!instance) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  HRSRC found = FindResourceW(instance, name, RT_BITMAP);
  if (!found) return nullptr;
  HGLOBAL data = LoadResource(instance, found);
  return sonvera::win32::BitmapFromPackedDib(LockResource(data), SizeofResource(instance, found));
}
