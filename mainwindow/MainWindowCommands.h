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

// Runs the command when it is one of these; false otherwise.
bool RunMainWindowCommand(CRaradaDoDlg& window, UINT commandId);
