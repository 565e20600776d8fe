#include "mainwindow/LibraryBackupCommand.h"

#include <string>

#include "app/Raradado.h"
#include "appgui/ConfirmationDlg.h"
#include "appgui/ProgressDlg.h"
#include "config/CRMCounterTable.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/LibraryBackup.h"
#include "mainwindow/MainMenus.h"
#include "mainwindow/RaradaDoDlg.h"
#include "platform/mfc/CommonDialogs.h"
#include "platform/win32/dialogs/Dialogs.h"

namespace {

const wchar_t kSaveFilter[] = L"Komprimiertes Datenbank-Backup (*.ovcdb)|*.ovcdb||";
const wchar_t kLoadFilter[] =
    L"Komprimiertes Datenbank-Backup (*.ovcdb)|*.ovcdb|Datenbank-Backup-Dateien (*.fbk)|*.fbk||";
const wchar_t kRestoreWarning[] =
    L"Achtung! Beim Wiederherstellen eines fr\u00fcheren Datenbankstandes gehen die gesamten Informationen der "
    L"aktuellen Datenbank verloren! Vor der Wiederherstellung sollten Sie alle anderen Programme beenden.\n\n"
    L"Wollen Sie die Wiederherstellung jetzt starten?";
const wchar_t kBackupTitle[] = L"Sicherheitskopie...";
const wchar_t kDeleteTitle[] = L"Datenbank wird gel\u00f6scht ...";
const wchar_t kRestartNotice[] =
    L"F\u00fcr die Wiederhestellung muss die Programmoberfl\u00e4che neu gestartet werden. Dieser Vorgang kann "
    L"einige Sekunden dauern.";

// The library opened by the start-up's verification (waited for).
bool LibraryIsOpen(CRaradaDoApp* app) {
  if (app == nullptr) return false;
  app->WaitForDatabase(100000);
  return app->GetDatabaseResult() >= 0;
}

int Ask(CRaradaDoApp* app, const wchar_t* text, UINT type) {
  return app != nullptr ? app->DoMessageBox(text, type, 0) : IDCANCEL;
}

// The dialogs start in the user's documents.
std::wstring DocumentsFolder(CRaradaDoApp* app) {
  wchar_t folder[MAX_PATH] = {};
  if (app == nullptr || !app->GetSpecialFolderPath(folder, 5 /* CSIDL_PERSONAL */)) return std::wstring();
  return folder;
}

// The work with the window's own progress dialog (centred over the window,
// with its Cancel) naming `text`; without the dialog the work runs without
// a callback.
template <class Work>
HRESULT WithProgress(CRaradaDoDlg& window, const wchar_t* text, Work work) {
  if (!window.ShowProgressDlg(IDD_PROGRESS_1BAR_2TXT, 0, true)) return work(nullptr);
  CProgressMessageDlg* progress = window.GetProgressDlg();
  progress->SetText1(text);
  HRESULT result = 0;
  {
    CProgressMessageDlgUI callback(progress);
    result = work(&callback);
  }
  window.CloseProgressDlg();
  return result;
}

// After the warning (Yes) and the notice: the backup is written as the
// restore request of the next start into the user's own program ini (the
// start-up takes it from there), and the program starts again (without
// arguments) once this run has ended; that start restores the library.
void RequestRestoreAtNextStart(CRaradaDoDlg& window, CRaradaDoApp* app, const wchar_t* backup) {
  if (Ask(app, kRestoreWarning, MB_YESNO | MB_ICONWARNING) != IDYES) return;
  Ask(app, kRestartNotice, MB_OK | MB_ICONINFORMATION);
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  ini.WriteString(L"OVDB", L"RestoreOnStart", backup);
  ini.Save();
  app->SetRestartArguments(L" ");
  window.PostMessage(WM_COMMAND, MAKEWPARAM(CRaradaDoDlg::kCmdExit, 0), 0);
}

}  // namespace

void RunSaveLibraryCommand(CRaradaDoDlg& window) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (!LibraryIsOpen(app)) return;
  CFileDialog dialog(FALSE, L"ovcdb", L"Backup.ovcdb", 133124, kSaveFilter, &window);
  const std::wstring folder = DocumentsFolder(app);
  if (!folder.empty()) dialog.m_ofn.lpstrInitialDir = folder.c_str();
  if (dialog.DoModal() != IDOK) return;
  const CString target = dialog.GetPathName();
  std::wstring error;
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  HRESULT result = 0;
  {
    // The progress dialog names the file being written, and its cancel
    // ends the backup before the archive is made.
    result = WithProgress(window, kBackupTitle, [&](CProgressMessageDlgUI* callback) {
      return BackupLibrary(static_cast<const wchar_t*>(target), callback, error);
    });
  }
  ::SetCursor(previous);
  if (result < 0) Ask(app, error.c_str(), MB_OK | MB_ICONERROR);
  ++g_crmDATABASE_Save;
}

void RunLoadLibraryCommand(CRaradaDoDlg& window) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (!LibraryIsOpen(app)) return;
  CFileDialog dialog(TRUE, L"ovcdb", L"Backup.ovcdb", 137220, kLoadFilter, &window);
  const std::wstring folder = DocumentsFolder(app);
  if (!folder.empty()) dialog.m_ofn.lpstrInitialDir = folder.c_str();
  if (dialog.DoModal() != IDOK) return;
  const CString backup = dialog.GetPathName();
  ++g_crmDATABASE_Load;
  RequestRestoreAtNextStart(window, app, static_cast<const wchar_t*>(backup));
}

bool IsAutoBackupCommand(unsigned commandId) {
  return commandId >= kFirstAutoBackupCommand && commandId <= kLastAutoBackupMenuCommand;
}

std::vector<CMainMenuAutoBackup> ListAutoBackupMenuItems() {
  // Only the open library's backups: a menu must not start the engine (a
  // restore or the repair wizard may have closed the library on purpose).
  if (!CDatabaseHandler::GetInstance().IsOpen()) return {};
  std::vector<AutoBackupItem> found;
  ListAutoBackups(found, kFirstAutoBackupCommand, kLastAutoBackupMenuCommand);
  std::vector<CMainMenuAutoBackup> items;
  for (const AutoBackupItem& item : found) items.push_back({item.commandId, item.text});
  return items;
}

void RunAutoBackupRestoreCommand(CRaradaDoDlg& window, unsigned commandId) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (!IsAutoBackupCommand(commandId) || !LibraryIsOpen(app)) return;
  // The backup of that number as it is now: one that went since the menu
  // was shown is not asked for.
  std::vector<AutoBackupItem> found;
  ListAutoBackups(found, kFirstAutoBackupCommand, kLastAutoBackupMenuCommand);
  for (const AutoBackupItem& item : found)
    if (item.commandId == commandId) {
      RequestRestoreAtNextStart(window, app, item.path.c_str());
      return;
    }
}

void RunDeleteLibraryCommand(CRaradaDoDlg& window) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  bool deletePlaylists = false;
  if (!CDatabaseDeleteDlg::Ask(&deletePlaylists)) return;
  if (!LibraryIsOpen(app)) return;
  std::wstring error;
  HCURSOR previous = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  HRESULT result = 0;
  {
    result = WithProgress(window, kDeleteTitle, [&](CProgressMessageDlgUI* callback) {
      return DeleteLibrary(deletePlaylists, error, callback);
    });
  }
  ::SetCursor(previous);
  if (result < 0) Ask(app, error.c_str(), MB_OK | MB_ICONERROR);
  // Every view shows the emptied library.
  CRaradaDoDlg::PostFileChange(nullptr, nullptr, 1);
}
