#include "app/LibraryRestoreHost.h"

#include <string>

#include "app/LibraryRestore.h"
#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "database/EngineLog.h"
#include "maintenance/DBCleanupSimpleDlg.h"
#include "maintenance/DBErrorDlg.h"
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
  // The repair wizard's deletion request is not built.
  bool DeleteAllOnStart() override { return false; }
};

}  // namespace

void InstallLibraryRestoreHost() {
  static CLibraryRestoreHost host;
  SetLibraryRestore(&host);
}
