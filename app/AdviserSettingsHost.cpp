/*
 * Hands plain functions to the adviser, the web-address settings and the online-service code,
 * through which these reach the program's configuration. InstallAdviserSettings does the
 * registering and reads no setting itself. The reading functions look up the application object or
 * the configuration manager anew at each call and keep no state. When that object does not exist
 * they answer with the caller's default, an empty string, -1 or false.
 */
#include "app/AdviserSettingsHost.h"

#include <string>

#include "adviser/LirumAdviserCtrl.h"
#include "app/JorvoConfigIni.h"
#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "mainwindow/RaradaDoDlg.h"
#include "online/albums/ZomraImpersonation.h"
#include "online/transfer/WebSettings.h"

namespace {

int ConfigInt(const wchar_t* section, const wchar_t* key, int defaultValue) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  return app != nullptr ? app->GetConfigInt(section, key, defaultValue) : defaultValue;
}

// `def` must not be null: it is turned into a std::wstring when there is no application. The same
// holds for ProfileText and SkinText.
std::wstring ConfigText(const wchar_t* section, const wchar_t* key, const wchar_t* def) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return def;
  return static_cast<const wchar_t*>(app->GetConfigString(section, key, def));
}

std::wstring ProfileText(const wchar_t* section, const wchar_t* key, const wchar_t* def) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return def;
  return static_cast<const wchar_t*>(app->GetProfileString(section, key, def));
}

std::wstring SkinText(const wchar_t* section, const wchar_t* key, const wchar_t* def) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return def;
  // The skin's ini is opened again for each question, so a change of skin counts from the next
  // read. The file name is appended directly, so the folder must end with its separator.
  COVIniFile surface((app->GetCurrentSkinFolder() + L"Surface.ini").c_str());
  if (!surface.IsLoaded()) return def;
  return static_cast<const wchar_t*>(surface.GetString(section, key, def));
}

std::wstring UserIniPath() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (manager == nullptr) return std::wstring();
  return static_cast<const wchar_t*>(manager->GetUserProgramIni());
}

// Only web addresses reach the browser (a setting naming a file or a
// program opens nothing).
void OpenAddress(const wchar_t* address) { CRaradaDoDlg::OpenUrlInBrowser(address); }

std::wstring ProductPath() {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr) return std::wstring();
  // Zeroed first, so the result is an empty string if nothing is written to the buffer.
  wchar_t path[128] = {};
  app->GetProductPath(path, 128);
  return path;
}

int AddConfigCopy(std::wstring& path) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  // -1 stands for "no copy" here.
  return app != nullptr ? app->GetInstallConfig().AddExternItem(path) : -1;
}

bool ConfigCopyPath(int index, std::wstring& path) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  return app != nullptr && app->GetInstallConfig().GetExternItemPath(index, path);
}

bool ImportConfigCopy(int index) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  // The false is the flag that CRaradaDoApp::ImportConfigCopies passes on as `remove`.
  return app != nullptr && app->GetInstallConfig().ImportExternItem(index, false);
}

void RefreshConfigCopy(int index) {
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) app->GetInstallConfig().RefreshCopies(index);
}

}  // namespace

void InstallAdviserSettings() {
  // Only function addresses are stored here, so this can run before the application object exists.
  CLirumAdviserCtrl::SetConfigIntSource(&ConfigInt);
  WebSettingSources sources;
  sources.config = &ConfigText;
  sources.profile = &ProfileText;
  sources.skin = &SkinText;
  sources.userIniPath = &UserIniPath;
  sources.openUrl = &OpenAddress;
  SetWebSettingSources(sources);
  // The online-service library's questions about the program.
  CZomraImpersonation::SetProductPathSource(&ProductPath);
  CZomraImpersonation::SConfigCopySource copies;
  copies.add = &AddConfigCopy;
  copies.path = &ConfigCopyPath;
  copies.import = &ImportConfigCopy;
  copies.refresh = &RefreshConfigCopy;
  CZomraImpersonation::SetConfigCopySource(copies);
}
