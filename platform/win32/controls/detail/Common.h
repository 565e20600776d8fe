#pragma once
// Helpers the standard controls share: their state object in the window's
// extra bytes, notifications to the parent, colours asked with
// WM_CTLCOLOR*, the font, and the classic 3-D edges and faces.

#include <string>

#include "platform/win32/controls/Controls.h"
#include "platform/win32/gdi/WinGdi.h"

namespace sonvera::controls::detail {

// Each control keeps a C++ object behind the first pointer of its extra bytes.
template <class T>
T* StateOf(HWND hwnd) {
  return reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, 0));
}
inline void SetState(HWND hwnd, void* state) { SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(state)); }

inline DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)); }
inline DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)); }

// The window notifications go to: the parent of a child, the owner of a popup.
HWND NotifyTarget(HWND hwnd);
// WM_COMMAND with the control's id and the code.
void NotifyParent(HWND hwnd, int code);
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
// A one-pixel line in a system colour.
void SysLine(HDC dc, int x0, int y0, int x1, int y1, int colorIndex);
// Greyed text as classic Windows draws it: highlight offset by one, shadow on top.
void DrawDisabledText(HDC dc, const wchar_t* text, int count, RECT r, UINT format);
// A small filled triangle: 0 up, 1 down, 2 left, 3 right.
void DrawArrowGlyph(HDC dc, const RECT& r, int direction, COLORREF color);

// Registers one global class whose window extra bytes hold the state pointer.
bool RegisterControlClass(const wchar_t* name, WNDPROC proc, UINT classStyle, HBRUSH background = nullptr);

// The text of a window as a string (WM_GETTEXT through the window's own procedure).
std::wstring WindowText(HWND hwnd);

}  // namespace sonvera::controls::detail
