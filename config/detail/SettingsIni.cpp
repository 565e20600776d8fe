#include "config/detail/SettingsIni.h"

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"

namespace settings_detail {

namespace {

// Set only by tests; read on the GUI thread like the settings themselves.
std::wstring g_testPerUserIni;
std::wstring g_testAllUsersIni;

}  // namespace

std::wstring SettingsIniPath(bool perUser) {
  if (!g_testPerUserIni.empty() || !g_testAllUsersIni.empty()) return perUser ? g_testPerUserIni : g_testAllUsersIni;
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  const OvOSAL::OvPath& path = perUser ? manager->GetUserProgramIni() : manager->GetCommonProgramIni();
  return static_cast<const wchar_t*>(path.ToString());
}

void OpenSettingsIni(COVIniFile& ini, bool perUser) {
  if (!g_testPerUserIni.empty() || !g_testAllUsersIni.empty()) {
    const std::wstring& path = perUser ? g_testPerUserIni : g_testAllUsersIni;
    ini = path.empty() ? COVIniFile() : COVIniFile(path.c_str());
    return;
  }
  // The manager keeps both files open and cached; every handle it returns
  // shares that one content.
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  ini = perUser ? manager->OpenUserProgramIni() : manager->OpenCommonProgramIni();
}

void SetSettingsIniPathsForTesting(const std::wstring& perUserIni, const std::wstring& allUsersIni) {
  g_testPerUserIni = perUserIni;
  g_testAllUsersIni = allUsersIni;
}

}  // namespace settings_detail
