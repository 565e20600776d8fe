#pragma once
// The update client's notification area: the tray icon (CSystemTray). The
// program installs it before its main window and removes it at its end.

void InstallUpdateTray();
void RemoveUpdateTray();
