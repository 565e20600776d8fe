#pragma once
// Key codes of the keyboard shortcuts and the text form in which the
// shortcut file and the commands' default keys write them.
//
// A key code: bits 0-7 the scan code in DirectInput numbering (the set-1
// make code, plus 0x80 for extended keys), bits 8-13 the modifier sides
// (below), from bit 14 on a remote-control button number (bits 0-13 zero).
//
// Entry grammar: parts separated by ","; a part is a key with modifier
// words in any order and with any separators ("Ctrl-A", "0x3e-Alt",
// "0x27-LCtrl", "PAUSE-LCtrl", "RC_Play"). The key is a hexadecimal number
// after "0x", else the first key name of the table found anywhere in the
// part (names are case-sensitive), else the last character of the part in
// the keyboard layout. "LCtrl", "RCtrl", "LShift", "RShift", "LAlt", "RAlt"
// name one side; only without any of them do "Shift", "Ctrl" and "Alt" stand
// for both sides, each side giving a key code of its own.

#include <vector>

#include "platform/win32/base/Types.h"

enum : DWORD {
  kKeyLeftCtrl = 0x100,
  kKeyRightCtrl = 0x200,
  kKeyLeftShift = 0x400,
  kKeyRightShift = 0x800,
  kKeyLeftAlt = 0x1000,
  kKeyRightAlt = 0x2000,
  kKeyModifierBits = 0xFF00,
  kRemoteButtonShift = 14,
};

struct SKeyName {
  const wchar_t* name;
  DWORD code;
  UINT textId;  // display text; 0 = the name itself
};

// The key-name table in search order (a name that contains another comes
// first: "F10" before "F1", "NUM_ENTER" before "ENTER").
const std::vector<SKeyName>& GetKeyNames();
// The first row of the table whose name occurs in `part`; null for none.
const SKeyName* FindKeyName(const wchar_t* part);

// The key codes of a shortcut entry into `codes` (emptied first). An empty
// entry and "NoShortcut" (any case) give none. An entry holds at most 255
// characters; the rest is not read.
void ParseShortcutString(const wchar_t* entry, std::vector<DWORD>& codes);
