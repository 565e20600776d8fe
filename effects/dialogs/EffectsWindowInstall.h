#pragma once
// Connects the effect windows to the program: the main window's
// "E&qualizer" toggle opens and closes the audio effects page (the
// concrete main window) or the equaliser window (the tab-view layer).

class CWnd;

void InstallEffectsWindows();
// At program end: an open window goes, the toggle is removed.
void RemoveEffectsWindows();
// The window the toggle opened, or null.
CWnd* GetOpenEffectsWindow();
