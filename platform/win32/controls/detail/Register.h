#pragma once
// What the control sources give the registration code and each other.

#include "platform/win32/controls/detail/ScrollBars.h"

namespace sonvera::controls::detail {

void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();
void RegisterScrollBarClass();

// Window scroll bars (ScrollBar.cpp).
bool WindowBarRect(HWND hwnd, int bar, RECT* out);
void PaintWindowBars(HWND hwnd, ScrollPart pressed, int pressedBar);
void PaintClientEdges(HWND hwnd);
bool WindowScrollMouse(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Puts the non-client painting of scroll bars and client edges in front of
// the drawing layer's provider (once).
void InstallNonClientPainting();

}  // namespace sonvera::controls::detail

namespace sonvera::controls::detail {
// Between a combo box and its drop-down list (private messages).
constexpr UINT kComboListChosen = 0x07F0;    // list -> combo: wParam 1 chosen, 0 cancelled
constexpr UINT kComboListHover = 0x07F1;     // list -> combo: the hovered item changed
constexpr UINT kListSetCombo = 0x07F2;       // combo -> list: wParam combo, lParam 1 drop-down list
constexpr UINT kListTrackDrop = 0x07F3;      // combo -> list: start hover tracking with capture
constexpr UINT kComboListDblClk = 0x07F4;    // list -> combo: an item was double-clicked
}  // namespace sonvera::controls::detail
