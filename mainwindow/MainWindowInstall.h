#pragma once
// Connects the main window and the start-up splash to the application
// object: the program installs both at start and removes them at exit.

// Installs the factory of the main window (CJorvoGUI_Sonvera for the GUI
// modes 2 and 5) and the splash factory (CSplashDlg).
void InstallMainWindow();
void RemoveMainWindow();
// Only the splash (for programs that bring their own main window).
void InstallSplash();
void RemoveSplash();
