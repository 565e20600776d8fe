/*
 * Waits for the library first and hands over to the export only if opening it gave no negative
 * result.
 */
#include "mainwindow/LibraryExportCommand.h"

#include "app/Raradado.h"
#include "maintenance/DBPrintExportDlg.h"
#include "mainwindow/RaradaDoDlg.h"

void RunLibraryPrintExportCommand(CRaradaDoDlg& window) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return;
  // The library the start-up's verification opened (waited for).
  app->WaitForDatabase(100000);
  if (app->GetDatabaseResult() < 0) return;
  RunLibraryPrintExport(&window);
}
