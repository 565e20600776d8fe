#pragma once
// The effect windows behind the main window's "E&qualizer" toggle: the
// audio effects page (the concrete main window) or the equaliser window
// (the tab-view layer). The program installs the toggle and the query into
// the main window's seam at start-up.

class CWnd;

// Opens the window when it is closed and closes it when it is open, with
// `mainWindow` as its parent; true when it is open afterwards.
bool ToggleEffectsWindow(CWnd* mainWindow, bool effectsPage);
// Whether the window is open (for the menu's check mark).
bool IsEffectsWindowShown();
// At program end: an open window goes.
void CloseEffectsWindow();
// The window the toggle opened, or null.
CWnd* GetOpenEffectsWindow();
