#include "mainwindow/MainWindowCommands.h"

#include "app/AboutDlg.h"
#include "app/OptionsSheet.h"
#include "app/SystemInfo.h"
#include "app/TipOfTheDay.h"
#include "mainwindow/RaradaDoDlg.h"

bool RunMainWindowCommand(CRaradaDoDlg& window, UINT commandId) {
  switch (commandId) {
    case kCmdOptions:
      ShowOptions(&window, 0);
      return true;
    case kCmdAbout:
      ShowAboutBox(&window);
      return true;
    case kCmdTipOfTheDay:
      ShowTipOfTheDayFromMenu(&window);
      return true;
    case kCmdSystemMonitor:
      ShowSystemMonitor(&window);
      return true;
    default:
      return false;
  }
}
