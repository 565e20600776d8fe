#pragma once
// Text drawn into a 24-bit bottom-up picture through a screen-compatible
// memory device context.

#include "platform/win32/gdi/GdiTypes.h"

// Draws `text` with the font and colour, transparent background, into
// `rect` (the whole picture when null; y from the top) with the format
// flags plus DT_NOPREFIX. 1 on success, 0 when no device context can be had.
int DrawTextIntoImage(const wchar_t* text, UINT format, BYTE* pixels, int width, int height, const LOGFONTW* font,
                      COLORREF colour, const RECT* rect);
