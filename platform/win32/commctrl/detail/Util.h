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

using sonvera::controls::detail::AverageCharWidth;
using sonvera::controls::detail::DefaultFont;
using sonvera::controls::detail::DrawArrowGlyph;
using sonvera::controls::detail::DrawButtonFace;
using sonvera::controls::detail::ExStyleOf;
using sonvera::controls::detail::FillSys;
using sonvera::controls::detail::FontHeight;
using sonvera::controls::detail::NotifyTarget;
using sonvera::controls::detail::SetState;
using sonvera::controls::detail::StateOf;
using sonvera::controls::detail::StyleOf;
using sonvera::controls::detail::SysLine;
using sonvera::controls::detail::TextWidth;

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
