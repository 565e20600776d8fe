#include "mainwindow/ImportMusicCommand.h"

#include "app/Raradado.h"
#include "config/CRMDataManager.h"
#include "mainwindow/RaradaDoDlg.h"
#include "online/tabs/ImportTabsDlg.h"
#include "scanning/LibraryScanStart.h"
#include "scanning/WatchFolderDlg.h"

void RunImportMusicCommand(CRaradaDoDlg& window) {
  CString program;
  if (auto* app = dynamic_cast<CRaradaDoApp*>(AfxGetApp())) program = app->GetProgramText();
  if (program.IsEmpty()) program = L"sonvera";
  if (CCRMDataManager* crm = CCRMDataManager::PeekInstance()) crm->GetImportTracker().OnMenuImport();
  // The import dialog on its folder page: the folder, its sub-folders,
  // watching and loudness as the last start had them; "Start" queues the
  // scan and the library view fills as the engine stores the files.
  CImportTabsDlg dialog(CImportTabsDlg::kFolderPage, &window);
  dialog.m_strProgramText = static_cast<const wchar_t*>(program);
  dialog.DoModal();
}

void CRaradaDoDlg::ShowImportDialog() { RunImportMusicCommand(*this); }

void RunWatchFoldersCommand(CRaradaDoDlg& window) {
  // The folder chooser starts where the last library scan started.
  CWatchFolderDlg dialog(GetLastAddedDir(), &window);
  dialog.DoModal();
}
