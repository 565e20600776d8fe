/*
 * Asks before it waits, so a refusal costs no time, and starts the clean-up only if the opening of
 * the library gave no negative result.
 */
#include "mainwindow/LibraryCleanupCommand.h"

#include "app/Raradado.h"
#include "maintenance/DBCleanupSimpleDlg.h"
#include "mainwindow/RaradaDoDlg.h"

void RunLibraryCleanupCommand(CRaradaDoDlg& window) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return;
  const OvOSAL::OvString question = CDBCleanupSimpleDlg::Text(CDBCleanupSimpleDlg::kStrQuestion);
  if (app->DoMessageBox(question, MB_OKCANCEL | MB_ICONINFORMATION, 0) != IDOK) return;
  // The library the start-up's verification opened (waited for).
  app->WaitForDatabase(100000);
  if (app->GetDatabaseResult() < 0) return;
  RunLibraryCleanup(false, &window);
}
