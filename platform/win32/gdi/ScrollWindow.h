#pragma once
// ScrollWindow: moves the pixels of a window's client area (or of a
// rectangle of it) by dx, dy and adds the uncovered part to the window's
// update region, so that its next WM_PAINT draws only what came into view.
// `rect` (client coordinates, null: the whole client area) is what moves;
// `clip` (null: no limit) bounds both what is read and what is written.
// A part of the area that was waiting to be painted is repainted whole, as
// its old pixels would otherwise move. Child windows are not moved. FALSE
// with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.

#include "platform/win32/user/UserTypes.h"

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* rect, const RECT* clip);
