#include "app/DelayedStartupHooks.h"

#include <iterator>
#include <mutex>
#include <string>

#include "app/PortableDeviceHost.h"
#include "app/Raradado.h"
#include "app/RegistryHandler.h"
#include "app/UpdateClient.h"
#include "images/CoverCache.h"
#include "config/TextFormat.h"
#include "mainwindow/GUIBaseTabView.h"
#include "mainwindow/MainWindowPanes.h"
#include "mainwindow/RaradaDoDlg.h"
#include "platform/crt/Strings.h"
#include "platform/win32/resources/StringTable.h"
#include "scanning/DelayedInit.h"

namespace {

constexpr UINT kStrObsoleteUserSettings = 64453;

const sonvera::win32::StringResource kStrings[] = {
    {kStrObsoleteUserSettings,
     L"Von einer fr\u00fcheren Mehrbenutzer-Einstellung sind noch Einstellungen einzelner Benutzer "
     L"vorhanden (%s), die nicht mehr verwendet werden.\nM\u00f6chten Sie diese Einstellungen l\u00f6schen?"},
};

void RegisterStrings() {
  static std::once_flag once;
  std::call_once(once, [] { sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings)); });
}

// Start flags of a start for a task: no questions then.
constexpr DWORD kSilentFlags = 0x1 | 0x200 | 0x1000 | 0x20000;

bool SilentStart() {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  return app != nullptr && (app->GetCommandLineFlags() & kSilentFlags) != 0;
}

bool AskRemoveUserSettings(ULONGLONG bytes) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return false;
  RegisterStrings();
  OvOSAL::OvString format;
  format.LoadStringW(kStrObsoleteUserSettings);
  OvOSAL::OvString text;
  text.Format(static_cast<const wchar_t*>(format), static_cast<const wchar_t*>(FormatByteSize(bytes, 0, 3)));
  return app->DoMessageBox(static_cast<const wchar_t*>(text), MB_YESNO | MB_ICONQUESTION, kStrObsoleteUserSettings) ==
         IDYES;
}

// One device thread per plug-in file, then a scan on every thread.
bool StartPortableDevices() { return StartPortableDeviceScan(); }

// The tab-view window's navigator: in each tree's device section the drive
// node of the root loses its children and the section's listeners are told.
void RefreshDrive(const std::wstring& root) {
  auto* window = dynamic_cast<CGUIBase_TabView*>(CRaradaDoDlg::GetMainDlg());
  if (window == nullptr) return;
  if (IMainWindowPane* navigator = window->GetNavigatorPane()) navigator->RefreshDriveNode(root.c_str());
}

// The association check of the start, with its restore question.
int CheckAssociations() {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  return app != nullptr ? app->GetRegistryHandler().CheckAssociations(true) : 0;
}

// The first start's registration of the chosen file types for the user.
void RegisterFileTypes() { CRegistryHandler().RegisterSelectedFileTypes(); }

HWND MainWindow() {
  CRaradaDoDlg* window = CRaradaDoDlg::GetMainDlg();
  return window != nullptr ? window->GetSafeHwnd() : nullptr;
}

}  // namespace

void InstallDelayedStartupHooks() {
  SDelayedInitHooks hooks;
  hooks.startPortableDevices = &StartPortableDevices;
  hooks.refreshDrive = &RefreshDrive;
  hooks.askRemoveUserSettings = &AskRemoveUserSettings;
  hooks.silentStart = &SilentStart;
  hooks.checkAssociations = &CheckAssociations;
  hooks.mainWindow = &MainWindow;
  hooks.registerFileTypes = &RegisterFileTypes;
  hooks.askUpdateCheck = &CAutoUpdate::AskCheckOncePerRun;
  // The covers of files whose cover search is not done are looked for.
  hooks.libraryReady = [] { CCoverCache::GetInstance()->QueueLibraryScan(); };
  CDelayedInitialization::SetHooks(std::move(hooks));
}

void RemoveDelayedStartupHooks() { CDelayedInitialization::ClearHooks(); }
