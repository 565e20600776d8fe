#include "app/LibraryRestoreHost.h"

#include <string>

#include "app/AboutDlg.h"
#include "app/LibraryRestore.h"
#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "database/EngineLog.h"
#include "maintenance/DBCleanupSimpleDlg.h"
#include "maintenance/DBErrorDlg.h"
#include "maintenance/DBErrorWizardDlg.h"
#include "maintenance/DBRecoveryDlg.h"
#include "maintenance/LibraryBackup.h"
#include "platform/win32/dialogs/Dialogs.h"

namespace {

class CLibraryRestoreHost : public ILibraryRestore {
 public:
  bool RestoreLibrary(const wchar_t* backup) override {
    CRaradaDoApp* app = CRaradaDoApp::Get();
    if (!IsRestorableBackup(backup)) {
      // A request for anything but an existing backup is dropped.
      ovdba::CLogEntry(2) << L"RestoreOnStart ignored: \"" << (backup != nullptr ? backup : L"") << L"\" is no backup";
      return false;
    }
    // The engine logs the restore where the start-up's log-in logs.
    const OvOSAL::OvPath log = OvConfigurationManager::GetInstance()->GetUserFilePath(L"Database.log", 0);
    // A restore is the repair the user asked for: error dialogs show again.
    CDBErrorDlg::RepairPending() = false;
    std::wstring error;
    if (RestoreLibraryFrom(backup, 3, static_cast<const wchar_t*>(log.ToString()), error) >= 0) {
      // The restored records may point at files that moved or changed since
      // the backup: the links are checked, then the changed files offered.
      RunLibraryCleanup(true, nullptr);
      RunLibraryRecovery();
      return true;
    }
    if (app != nullptr) app->DoMessageBox(error.c_str(), MB_OK | MB_ICONERROR, 0);
    return false;
  }
  // The repair wizard's request to delete the library's files.
  bool DeleteAllOnStart(bool trusted) override { return ProcessDeleteAllOnStart(trusted) != 0; }
};

// What the repair wizard needs of the program: its restart and about box.
class CLibraryRepairHost : public IDBRepairHost {
 public:
  void SetRestartArguments(const wchar_t* arguments) override {
    if (CRaradaDoApp* app = CRaradaDoApp::Get()) app->SetRestartArguments(arguments);
  }
  void ShowAboutBox() override {
    CAboutBoxDlg about(nullptr);
    about.DoModal();
  }
};

}  // namespace

void InstallLibraryRestoreHost() {
  static CLibraryRestoreHost host;
  SetLibraryRestore(&host);
  static CLibraryRepairHost repair;
  SetDBRepairHost(&repair);
}
