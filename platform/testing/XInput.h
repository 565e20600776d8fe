#pragma once
// Input a person would give, sent to the X server named in $DISPLAY through
// XTest: pointer clicks at screen positions and key presses. The program
// under test receives them as it receives a user's input. Each call
// returns once the server has taken the events (false without a display
// or without the XTest extension).
#include <string>

namespace sonvera::testing {
// Moves the pointer to screen position (x, y).
bool XMoveTo(int x, int y);
// Presses or releases the left button where the pointer is.
bool XLeftButton(bool down);
// A left click at screen position (x, y).
bool XClickAt(int x, int y);
// Presses or releases pointer button `button` (1 left, 2 middle, 3 right,
// 4 and 5 the wheel's up and down) where the pointer is.
bool XButton(int button, bool down);
// Presses and releases each character's key (printable ASCII; capitals and
// the shifted signs with Shift).
bool XTypeText(const std::string& text);
// Presses and releases the key named by its keysym ("Return", "Tab",
// "Escape", "Next", "Prior", ...).
bool XPressKey(const std::string& keysym);
// Presses the keys of a combination named by keysyms joined with '+'
// ("alt+d", "ctrl+shift+Home") in order and releases them in reverse;
// "alt", "ctrl", "shift" and "super" name the left modifier keys.
bool XPressCombo(const std::string& combo);
// Presses or releases one key by its keysym or modifier name as above
// (a modifier held over a click).
bool XHoldKey(const std::string& key, bool down);
}  // namespace sonvera::testing
