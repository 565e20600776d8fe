#include "app/AdviserSettingsHost.h"

#include <string>

#include "adviser/LirumAdviserCtrl.h"
#include "app/Raradado.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "online/transfer/WebSettings.h"
#include "platform/win32/process/ShellExecute.h"

namespace {

int ConfigInt(const wchar_t* section, const wchar_t* key, int defaultValue) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  return app != nullptr ? app->GetConfigInt(section, key, defaultValue) : defaultValue;
}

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
  COVIniFile surface((app->GetCurrentSkinFolder() + L"Surface.ini").c_str());
  if (!surface.IsLoaded()) return def;
  return static_cast<const wchar_t*>(surface.GetString(section, key, def));
}

std::wstring UserIniPath() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  if (manager == nullptr) return std::wstring();
  return static_cast<const wchar_t*>(manager->GetUserProgramIni());
}

void OpenAddress(const wchar_t* address) {
  if (address != nullptr && *address != 0) ::ShellExecuteW(nullptr, L"open", address, nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace

void InstallAdviserSettings() {
  CLirumAdviserCtrl::SetConfigIntSource(&ConfigInt);
  WebSettingSources sources;
  sources.config = &ConfigText;
  sources.profile = &ProfileText;
  sources.skin = &SkinText;
  sources.userIniPath = &UserIniPath;
  sources.openUrl = &OpenAddress;
  SetWebSettingSources(sources);
}
