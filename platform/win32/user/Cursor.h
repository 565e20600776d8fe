#pragma once
// The mouse cursor on the screen: SetCursor, GetCursor, ShowCursor,
// ClipCursor, GetCursorInfo. GetCursorPos and SetCursorPos are in Input.h.
//
// Cursors themselves (HCURSOR: LoadCursorW, CreateCursor, DestroyCursor)
// are objects of the drawing layer (platform/win32/gdi/Icons.h), which
// tells the window manager what one looks like through CursorSource. The
// backend shows the picture over every top-level of the program (X11: the
// window's cursor), so it appears wherever the pointer is.

#include "platform/win32/user/Backend.h"
#include "platform/win32/user/UserTypes.h"

// The system cursors (LoadCursorW with a null instance).
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_UPARROW MAKEINTRESOURCEW(32516)
#define IDC_SIZE MAKEINTRESOURCEW(32640)
#define IDC_ICON MAKEINTRESOURCEW(32641)
#define IDC_SIZENWSE MAKEINTRESOURCEW(32642)
#define IDC_SIZENESW MAKEINTRESOURCEW(32643)
#define IDC_SIZEWE MAKEINTRESOURCEW(32644)
#define IDC_SIZENS MAKEINTRESOURCEW(32645)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)
// The same numbers for LoadImageW (OEM resources).
#define OCR_NORMAL 32512
#define OCR_IBEAM 32513
#define OCR_WAIT 32514
#define OCR_CROSS 32515
#define OCR_UP 32516
#define OCR_SIZENWSE 32642
#define OCR_SIZENESW 32643
#define OCR_SIZEWE 32644
#define OCR_SIZENS 32645
#define OCR_SIZEALL 32646
#define OCR_NO 32648
#define OCR_HAND 32649
#define OCR_APPSTARTING 32650

#define CURSOR_SHOWING 0x00000001u
#define CURSOR_SUPPRESSED 0x00000002u

typedef struct tagCURSORINFO {
  DWORD cbSize;
  DWORD flags;
  HCURSOR hCursor;
  POINT ptScreenPos;
} CURSORINFO, *PCURSORINFO, *LPCURSORINFO;

// Returns the previous cursor; an invalid handle fails with NULL and
// ERROR_INVALID_CURSOR_HANDLE. NULL removes the cursor from the screen.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The display counter (0 at start): the cursor shows while it is 0 or more.
// Returns the new count.
int ShowCursor(BOOL show);
// Confines SetCursorPos to rect (clipped to the screen); NULL frees it.
// A cursor outside the new rectangle is moved into it.
BOOL ClipCursor(const RECT* rect);
// The confining rectangle, or the screen when there is none.
BOOL GetClipCursor(LPRECT rect);
BOOL GetCursorInfo(PCURSORINFO info);

namespace sonvera::win32::user {

// Installed by the drawing layer, which owns the cursor objects.
struct CursorSource {
  // False when cursor is no live icon or cursor; otherwise fills image
  // (when not null) with the picture at its own size.
  bool (*image)(HCURSOR cursor, CursorImage* image);
  // The shared system cursor with that IDC_ number; null when there is none.
  HCURSOR (*system)(WORD id);
};
void SetCursorSource(const CursorSource* source);
// The picture of a live icon or cursor at its own size; false without one
// (or before the drawing layer installed its source).
bool CursorPicture(HCURSOR cursor, CursorImage* image);

// The shared system cursor of an IDC_ number (what DefWindowProc sets
// outside the client area); null without a drawing layer.
HCURSOR SystemCursor(WORD id);
// p confined to the ClipCursor rectangle (unchanged when there is none).
POINT ClampToCursorClip(POINT p);

}  // namespace sonvera::win32::user
