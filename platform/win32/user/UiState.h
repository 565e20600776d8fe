#pragma once
// The UI state of windows: whether focus rectangles and keyboard mnemonics
// show (WM_CHANGEUISTATE, WM_UPDATEUISTATE, WM_QUERYUISTATE). The action
// goes in wParam's low word, the state bits in its high word.

#define UIS_SET 1u
#define UIS_CLEAR 2u
#define UIS_INITIALIZE 3u
#define UISF_HIDEFOCUS 0x1u
#define UISF_HIDEACCEL 0x2u
#define UISF_ACTIVE 0x4u
