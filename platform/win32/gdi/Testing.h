#pragma once
// Helpers for tests that look at what windows show: a window's pixels as
// its top-level's surface holds them, and that surface as a PNG file.

#include <string>

#include "platform/win32/gdi/GdiTypes.h"

namespace sonvera::gdi::testing {

// The colour at (x, y) in hwnd's window coordinates (relative to its window
// rectangle); CLR_INVALID when there is no surface or the point is outside it.
COLORREF WindowPixel(HWND hwnd, int x, int y);
// The colour at (x, y) in hwnd's client coordinates.
COLORREF ClientPixel(HWND hwnd, int x, int y);
// Writes the surface of hwnd's top-level window to a PNG file.
bool SaveWindowPng(HWND hwnd, const std::string& path);

}  // namespace sonvera::gdi::testing
