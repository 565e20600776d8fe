#pragma once
// Layered windows (user32's half that needs pixels): UpdateLayeredWindow
// puts a premultiplied picture in place of the window's surface;
// SetLayeredWindowAttributes gives the whole window one alpha and a key
// colour. Both need WS_EX_LAYERED, and a window uses one or the other.

#include "platform/win32/gdi/GdiTypes.h"

#define ULW_COLORKEY 0x00000001u
#define ULW_ALPHA 0x00000002u
#define ULW_OPAQUE 0x00000004u
#define ULW_EX_NORESIZE 0x00000008u
#define LWA_COLORKEY 0x00000001u
#define LWA_ALPHA 0x00000002u

BOOL UpdateLayeredWindow(HWND hwnd, HDC dst, POINT* ptDst, SIZE* size, HDC src, POINT* ptSrc, COLORREF key,
                         BLENDFUNCTION* blend, DWORD flags);
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags);
