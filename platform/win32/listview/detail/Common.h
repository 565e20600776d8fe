#pragma once
// What the header, list view and tree view share: their state object in
// the window's extra bytes, WM_NOTIFY to the parent, fonts and text
// measuring, the custom draw round trip and a classic check box. The
// parts every control family has (state pointer, notify target, fonts,
// painting, class registration) are the standard controls' helpers.

#include <string>

#include "platform/win32/controls/Controls.h"
#include "platform/win32/controls/detail/Common.h"
#include "platform/win32/listview/ListView.h"
#include "platform/win32/listview/TreeView.h"

namespace sonvera::listview::detail {

// The standard controls' helpers (state pointer, styles, notify target,
// fonts, FillColor, PaintWith, FreeState, SendNotifyTo) are used as is.
using namespace sonvera::controls::detail;

// Fills hdr (hwndFrom, idFrom, code) and sends WM_NOTIFY to the parent;
// 0 without one.
LRESULT SendNotify(HWND hwnd, UINT code, NMHDR* hdr);

inline int TextWidth(HFONT font, const std::wstring& text) {
  return sonvera::controls::detail::TextWidth(font, text.c_str(), static_cast<int>(text.size()));
}

// Copies text into a caller's buffer of cch characters (terminated, cut).
void CopyOut(const std::wstring& text, LPWSTR buffer, int cch);
inline bool IsCallbackText(LPCWSTR p) { return p == LPSTR_TEXTCALLBACKW; }

// Classic check box of 13x13 pixels centred in r (unchecked/checked).
void DrawCheckBox(HDC dc, const RECT& r, bool checked);
// A filled triangle pointing up (true) or down, centred at (cx, cy).
void DrawSortArrow(HDC dc, int cx, int cy, bool up, COLORREF color);
// A small "+"/"-" box of the tree view's buttons centred at (cx, cy).
void DrawExpandButton(HDC dc, int cx, int cy, bool expanded, COLORREF frame, COLORREF sign);
// Dotted line (every other pixel) as the classic tree view draws it.
void DottedLine(HDC dc, int x0, int y0, int x1, int y1, COLORREF c);

inline bool RegisterClassWithState(const wchar_t* name, WNDPROC proc, UINT classStyle, HBRUSH background) {
  return sonvera::controls::detail::RegisterControlClass(name, proc, classStyle, background,
                                                         LoadCursorW(nullptr, IDC_ARROW));
}

// The end of a header, list or tree view procedure: the version messages
// all three answer alike (Unicode, version 6), the rest to DefWindowProcW.
LRESULT DefListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void RegisterHeaderClass();
void RegisterListViewClass();
void RegisterTreeViewClass();

// A label edit over a list or tree view: an "Edit" child whose Enter,
// Escape and loss of focus report to the owner with kEditDone
// (wParam 1 commit, 0 cancel).
constexpr UINT kEditDone = 0x07E0;
HWND CreateLabelEdit(HWND owner, const RECT& r, const std::wstring& text, HFONT font);

// Modifier keys as the window layer saw them with the last message.
inline bool CtrlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }
inline bool ShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

}  // namespace sonvera::listview::detail
