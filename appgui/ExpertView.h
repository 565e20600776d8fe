#pragma once
// The keyboard command "ToggleExpert" (default key Ctrl-Shift-F12): it
// presses the IDC_TOGGLE_EXPERT button with which dialogs switch between
// their simple and their expert view (WM_COMMAND 5011 to the window that
// owns the button).

class CKeyToCommandMap;

constexpr unsigned IDC_TOGGLE_EXPERT = 5011;

// The process-wide table with that one command, made (and listed among all
// routable-command tables) on the first call; the application calls it
// during start-up so that handlers and the shortcut file can bind it.
CKeyToCommandMap& GetExpertViewCommandMap();
