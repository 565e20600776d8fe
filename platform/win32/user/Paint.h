#pragma once
// Update regions and the paint cycle: invalidation, validation,
// UpdateWindow, BeginPaint/EndPaint and window DCs. The device contexts
// themselves come from the drawing layer through DcProvider.h; until one is
// installed they are placeholders that only carry the clip and origin.

#include "platform/win32/user/UserTypes.h"

typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *PPAINTSTRUCT, *LPPAINTSTRUCT;

// RedrawWindow
#define RDW_INVALIDATE 0x0001u
#define RDW_INTERNALPAINT 0x0002u
#define RDW_ERASE 0x0004u
#define RDW_VALIDATE 0x0008u
#define RDW_NOINTERNALPAINT 0x0010u
#define RDW_NOERASE 0x0020u
#define RDW_NOCHILDREN 0x0040u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u
#define RDW_ERASENOW 0x0200u
#define RDW_FRAME 0x0400u
#define RDW_NOFRAME 0x0800u

// Region results (GetUpdateRgn and the region functions share them)
#ifndef ERROR
#define ERROR 0
#endif
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3

// A NULL hwnd invalidates or validates every top-level window. Rectangles
// are in client coordinates. Hidden windows have no update region.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL RedrawWindow(HWND hwnd, const RECT* update, HRGN region, UINT flags);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
// Region forms; the HRGN comes from the drawing layer (client coordinates).
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRgn(HWND hwnd, HRGN region);
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
// What the display shows of the top-level window is lost (an expose): all
// of it is invalid, with its children. Until it paints, a child it does not
// clip that is drawn at once (UpdateWindow) has it paint first, so that its
// later paint does not cover the child's new state.
void InvalidateExposedWindow(HWND hwnd);
// The window's shape (window coordinates): it clips drawing and hit
// testing. The system takes over the region: it is freed by the call.
// GetWindowRgn copies the shape into region; ERROR when there is none.
int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
int GetWindowRgn(HWND hwnd, HRGN region);
BOOL IsWindowRedrawable(HWND hwnd);
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
HWND WindowFromDC(HDC dc);
// Fills with a brush through the drawing layer; a COLOR_ index + 1 in place
// of the brush means the system colour's brush.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
