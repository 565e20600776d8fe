#include "mainwindow/ImportMusicCommand.h"

#include "app/Raradado.h"
#include "maintenance/DBScanDlg.h"
#include "mainwindow/RaradaDoDlg.h"
#include "scanning/LibraryScanStart.h"
#include "scanning/WatchFolderDlg.h"

void RunImportMusicCommand(CRaradaDoDlg& window) {
  CString program;
  if (auto* app = dynamic_cast<CRaradaDoApp*>(AfxGetApp())) program = app->GetProgramText();
  if (program.IsEmpty()) program = L"sonvera";
  // The import dialog's library scan page: the folder, its sub-folders,
  // watching and loudness as the last start had them; "Start" queues the
  // scan and the library view fills as the engine stores the files.
  CImportMusicDlg dialog(program, FALSE, &window);
  dialog.DoModal();
}

void RunWatchFoldersCommand(CRaradaDoDlg& window) {
  // The folder chooser starts where the last library scan started.
  CWatchFolderDlg dialog(GetLastAddedDir(), &window);
  dialog.DoModal();
}
