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
// Presses and releases each character's key (printable ASCII; capitals and
// the shifted signs with Shift).
bool XTypeText(const std::string& text);
// Presses and releases the key named by its keysym ("Return", "Tab",
// "Escape", "Next", "Prior", ...).
bool XPressKey(const std::string& keysym);
}  // namespace sonvera::testing
