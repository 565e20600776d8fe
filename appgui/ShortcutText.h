#pragma once
// Display texts of key codes (menu suffixes, tooltips) and the key code of
// a key event. See ShortcutKeys.h for the layout of a key code.

#include <string>

#include "platform/win32/base/Types.h"

// The text a menu or tooltip shows for a key code: the modifiers in the
// order Ctrl, Shift, Alt ("Strg+", "LStrg+", "Umschalt+", "Alt+", "LAlt+",
// "Alt Gr+"), then the key's display text, its table name, or the
// character the keyboard layout gives for its scan code. Remote-control
// keys show nothing while no remote control is available.
std::wstring FormatKeyCode(DWORD keyCode);

// The key code of a key event from its flags (the high word of the key
// message's lParam): the scan code, 0x80 for an extended key, and the
// modifier sides held down now. AltGr, which arrives as left Ctrl plus
// right Alt, gives right Alt alone.
DWORD ComposeKeyCode(UINT keyFlags);

// Where ComposeKeyCode reads the state of a key (GetKeyState unless set;
// null restores it). Answers the previous query.
using ShortcutKeyStateQuery = SHORT (*)(int virtualKey);
ShortcutKeyStateQuery SetShortcutKeyStateQuery(ShortcutKeyStateQuery query);

// The shortcut texts' string resource: the text of `id`, or `fallback`
// when the program has none.
std::wstring LoadShortcutString(UINT id, const wchar_t* fallback = L"");
