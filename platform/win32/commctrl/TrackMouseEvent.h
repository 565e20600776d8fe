#pragma once
// _TrackMouseEvent of comctl32: the common controls' way to ask for
// WM_MOUSELEAVE and WM_MOUSEHOVER. The window layer tracks the pointer
// itself, so this hands the request to its TrackMouseEvent unchanged,
// with the same answer and the same last error.

#include "platform/win32/user/Input.h"

BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT track);
