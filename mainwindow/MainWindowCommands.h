#pragma once
// The main window's own commands that open a dialog of the application:
// the options ("&Optionen"), the about box ("&Über %s..."), the tip of the
// day, and the system monitor ("Systemmonitor").

#include "platform/win32/base/Types.h"

class CRaradaDoDlg;

enum : UINT {
  kCmdOptions = 35184,
  kCmdAbout = 57664,
  kCmdTipOfTheDay = 32850,
  kCmdSystemMonitor = 34239,
};

class CWnd;

enum : UINT { kCmdMiniMode = 1399 };  // "&Mini-Modus"

// Runs the command when it is one of these; false otherwise.
bool RunMainWindowCommand(CRaradaDoDlg& window, UINT commandId);

// Posted to the main window (wParam: a library id) once the scan has made
// the first file of "Datei öffnen..." a library record.
enum : UINT { kMsgShowOpenedFile = 1413 };
// The navigator chooses "Alle Titel" (whatever page showed), whose list
// selects that record's row and scrolls it into view; a row the list does
// not show yet is selected after the list's next update. Without that
// node, only a shown library list selects the row.
void ShowOpenedLibraryRecord(CRaradaDoDlg& window, int fileId);

// The mini player, run modally over the (hidden) main window: IDOK brings
// the main window back, IDCANCEL ends the program. The navigation library
// installs it; without one the mini-mode command is not taken.
using MiniModeRunner = INT_PTR (*)(bool topmost, CWnd* parent);
MiniModeRunner SetMiniModeRunner(MiniModeRunner runner);
// "&Mini-Modus": hides the main window, runs the mini player and then shows
// the main window again as it was or leaves the program through the exit
// command (the mini mode kept as the start mode). False without runner or
// while the mini player runs already.
bool RunMiniModeCommand(CRaradaDoDlg& window);
