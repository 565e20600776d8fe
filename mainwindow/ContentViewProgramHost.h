#pragma once
// The program's host of the media lists' content views: what the program
// already knows (mail, the clipboard's picture, the shortcut texts of the
// menus) answered for the lists; the rest stays the views' defaults.

// Installed with the main window, removed with it.
void InstallContentViewProgramHost();
void RemoveContentViewProgramHost();
