/*
 * Gathers the library's figures first and then shows them in a modal dialog, which is skipped if
 * gathering returns false.
 */
#include "mainwindow/LibraryStatisticsCommand.h"

#include "app/Raradado.h"
#include "appgui/ProgressDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/LibraryStatistics.h"
#include "maintenance/OVDBStats.h"
#include "mainwindow/RaradaDoDlg.h"

void RunLibraryStatisticsCommand(CRaradaDoDlg& window) {
  // The library the start-up's verification opened (waited for).
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return;
  app->WaitForDatabase(100000);
  if (app->GetDatabaseResult() < 0) return;
  COVDBStats::RegisterResources();
  LibraryStatistics statistics;
  bool gathered = false;
  {
    // The inner block ends the progress dialog before the statistics dialog opens. If its window
    // can't be created, the figures are gathered without a callback.
    CProgressMessageDlg progress(&window, IDD_PROGRESS_MESSAGE);
    if (progress.Create(IDD_PROGRESS_MESSAGE, &window)) {
      progress.SetText1(COVDBStats::kStrGathering);
      CProgressMessageDlgUI callback(&progress);
      gathered = CDatabaseHandler::GetInstance().GatherStatistics(statistics, &callback);
      progress.Destroy();
    } else {
      gathered = CDatabaseHandler::GetInstance().GatherStatistics(statistics, nullptr);
    }
  }
  if (!gathered) return;
  COVDBStats dialog(statistics, &window);
  dialog.DoModal();
}
