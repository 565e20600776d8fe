#pragma once
// Helpers the standard controls share: their state object in the window's
// extra bytes, notifications to the parent, colours asked with
// WM_CTLCOLOR*, the font, and the classic 3-D edges and faces.

#include <string>

#include "platform/win32/controls/Controls.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/UiState.h"

namespace sonvera::controls::detail {

// Each control keeps a C++ object behind the first pointer of its extra bytes.
template <class T>
T* StateOf(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, 0));
}
inline void SetState(HWND hwnd, void* state) { SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(state)); }

// WM_NCDESTROY of a control: the state pointer is cleared, the object
// freed, and the message goes on to DefWindowProcW.
template <class T>
LRESULT FreeState(HWND hwnd, T* state, UINT msg, WPARAM wParam, LPARAM lParam) {
  SetState(hwnd, nullptr);
  delete state;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// WM_PAINT of a control that paints all of itself: paint(dc) between
// BeginPaint and EndPaint, or straight onto `given` when the caller passed
// a DC (the list views take one in wParam, as WM_PRINTCLIENT does).
template <class F>
LRESULT PaintWith(HWND hwnd, HDC given, F&& paint) {
  if (given) {
    paint(given);
    return 0;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  paint(dc);
  EndPaint(hwnd, &ps);
  return 0;
}

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
inline DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)); }
// The window hides its focus cues (a dialog opened by the mouse): no focus
// rectangle, owner-drawn items get ODS_NOFOCUSRECT.
inline bool HidesFocus(HWND hwnd) { return (SendMessageW(hwnd, WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) != 0; }

// The window notifications go to: the parent of a child, the owner of a popup.
HWND NotifyTarget(HWND hwnd);
// WM_COMMAND with the control's id and the code.
void NotifyParent(HWND hwnd, int code);
// WM_NOTIFY (the common controls): fills hdr (hwndFrom, idFrom, code) and
// sends it to target; the answer, 0 without a target.
LRESULT SendNotifyTo(HWND target, HWND from, UINT code, NMHDR* hdr);
// Sets the classic defaults for the message's kind on dc, then lets the
// parent decide (WM_CTLCOLOR*); the parent's brush, or the system one.
HBRUSH ControlColor(HWND hwnd, HDC dc, UINT msg);

// DEFAULT_GUI_FONT, what the controls draw with until WM_SETFONT.
HFONT DefaultFont();
// The height and average width of a font's characters.
int FontHeight(HFONT font);
int AverageCharWidth(HFONT font);
// The width of text in font (a DC of its own).
int TextWidth(HFONT font, const wchar_t* text, int count);

// Raised or pushed button face (classic look): the face, the edges and
// optionally the dark frame of the default button.
void DrawButtonFace(HDC dc, RECT r, bool pushed, bool defaultFrame, bool flat);
void FillSys(HDC dc, const RECT& r, int colorIndex);
// A rectangle filled with a colour (a brush of its own).
void FillColor(HDC dc, const RECT& r, COLORREF c);
// A filled polygon, outline and inside in one colour.
void FillPolygon(HDC dc, const POINT* points, int count, COLORREF color);
// A one-pixel line in a system colour.
void SysLine(HDC dc, int x0, int y0, int x1, int y1, int colorIndex);
// Greyed text as classic Windows draws it: highlight offset by one, shadow on top.
void DrawDisabledText(HDC dc, const wchar_t* text, int count, RECT r, UINT format);
// A small filled triangle: 0 up, 1 down, 2 left, 3 right.
void DrawArrowGlyph(HDC dc, const RECT& r, int direction, COLORREF color);

// Registers one global class whose window extra bytes hold the state
// pointer (true when it is registered already).
bool RegisterControlClass(const wchar_t* name, WNDPROC proc, UINT classStyle, HBRUSH background = nullptr,
                          HCURSOR cursor = nullptr);

// The text of a window as a string (WM_GETTEXT through the window's own procedure).
std::wstring WindowText(HWND hwnd);

}  // namespace sonvera::controls::detail
