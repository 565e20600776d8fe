#pragma once
// What the common controls of this folder share: the state pointer in the
// window's extra bytes, WM_NOTIFY to the parent, fonts and classic drawing
// (the standard controls' helpers are reused for faces and glyphs).

#include <string>

#include "platform/win32/commctrl/CommonDefs.h"
#include "platform/win32/controls/detail/Common.h"
#include "platform/win32/gdi/ImageList.h"
#include "platform/win32/gdi/WinGdi.h"

namespace sonvera::commctrl::detail {

// Everything the standard controls' helpers offer (state pointer, styles,
// fonts, faces, glyphs, painting, notify target) is used as is.
using namespace sonvera::controls::detail;

// A control's state object made at WM_NCCREATE with its window set, kept
// behind the window's extra bytes; nullptr for any other message.
template <class T>
T* NewStateAt(HWND hwnd, UINT msg) {
  if (msg != WM_NCCREATE) return nullptr;
  T* s = new T;
  s->hwnd = hwnd;
  SetState(hwnd, s);
  return s;
}

// Fills the header (hwndFrom, idFrom, code) and sends WM_NOTIFY to the
// control's parent (or owner); the parent's answer.
LRESULT SendNotify(HWND hwnd, NMHDR* header, UINT code);
// A notification that carries nothing but the header.
LRESULT SendSimpleNotify(HWND hwnd, UINT code);
// NM_CUSTOMDRAW for one stage; CDRF_DODEFAULT when nobody answers.
LRESULT SendCustomDraw(HWND hwnd, DWORD stage, HDC dc, const RECT& r, DWORD_PTR item = 0, UINT state = 0,
                       LPARAM itemParam = 0);

// Registers a global class with one pointer of extra bytes.
bool RegisterClass(const wchar_t* name, WNDPROC proc, UINT classStyle, HBRUSH background = nullptr);

// Text drawn with font in the colour given, transparent background.
void DrawTextIn(HDC dc, HFONT font, const std::wstring& text, RECT r, UINT format, COLORREF color);

// Signed coordinates of a mouse message.
inline int MouseX(LPARAM lp) { return static_cast<short>(LOWORD(lp)); }
inline int MouseY(LPARAM lp) { return static_cast<short>(HIWORD(lp)); }

// Copies text into a caller's buffer of chars (with the terminator); the
// number of characters copied.
int CopyOut(const std::wstring& text, LPWSTR out, int chars);

}  // namespace sonvera::commctrl::detail
