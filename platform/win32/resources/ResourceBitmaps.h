#pragma once
// LoadBitmapW: RT_BITMAP resources (a DIB as in a .bmp file without its
// 14-byte file header) made into device bitmaps through the drawing layer.
// Target platform_win32_resources_gdi. LoadImageW (IMAGE_BITMAP files,
// icons and cursors) is the drawing layer's (platform/win32/gdi/Icons.h).

#include "platform/win32/gdi/GdiTypes.h"

// A bitmap compatible with the screen; null with ERROR_RESOURCE_* when the
// module has no such RT_BITMAP, ERROR_INVALID_DATA when the bytes are not a
// DIB with a BITMAPINFOHEADER (or a later header). The null instance's
// system bitmaps (OBM_) are not there: ERROR_RESOURCE_DATA_NOT_FOUND.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);

namespace sonvera::win32 {
// The same from DIB bytes in memory (header, colour table, bits).
HBITMAP BitmapFromPackedDib(const void* dib, size_t size);
}  // namespace sonvera::win32
