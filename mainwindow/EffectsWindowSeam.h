#pragma once
// The main window's "E&qualizer" toggle (34222) opens and closes a window
// of the effects, which the main window does not reach: the program
// installs the function that does it. The tab-view layer toggles the equaliser
// window, the concrete main window the audio effects page.

class CWnd;

// Opens the window when it is closed and closes it when it is open, with
// `mainWindow` as its parent; true when it is open afterwards.
using EffectsWindowToggle = bool (*)(CWnd* mainWindow, bool effectsPage);
// Whether the window is open (for the menu's check mark).
using EffectsWindowQuery = bool (*)();
void SetEffectsWindowToggle(EffectsWindowToggle toggle, EffectsWindowQuery query);
// False without an installed toggle.
bool ToggleEffectsWindowOf(CWnd* mainWindow, bool effectsPage);
bool IsEffectsWindowOpen();
