#pragma once
// What the application object's tests share: the template of their test
// main windows, environment lookups, host paths of the program's files, and
// Python's configparser as the judge of what the program stored.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/ConfigurationManager.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/system/Environment.h"
#include "platform/win32/user/Window.h"

namespace apptest {


// A plain captioned popup, the template of every test main window.
inline std::vector<BYTE> MainWindowTemplate() {
  namespace res = sonvera::win32::res;
  res::Dialog d;
  d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.cx = 200;
  d.cy = 100;
  d.title = L"sonvera";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  return res::BuildDialogTemplate(d);
}

inline std::wstring Env(const wchar_t* name) {
  wchar_t buffer[4096];
  const DWORD n = GetEnvironmentVariableW(name, buffer, 4096);
  return n > 0 && n < 4096 ? std::wstring(buffer, n) : std::wstring();
}


inline std::string Host(const wchar_t* windowsPath) {
  std::string host;
  sonvera::win32::MapToHostPath(windowsPath, sonvera::win32::MapPurpose::Existing, host);
  return host;
}
inline std::string Host(const std::wstring& windowsPath) { return Host(windowsPath.c_str()); }

inline std::string UserIniHost() {
  return Host(static_cast<const wchar_t*>(OvConfigurationManager::GetInstance()->GetUserProgramIni().ToString()));
}
inline std::string CommonIniHost() {
  return Host(static_cast<const wchar_t*>(OvConfigurationManager::GetInstance()->GetCommonProgramIni().ToString()));
}

// The value of one key, "<missing>" when the file or the key is not there.
inline std::string IniValue(const std::string& file, const std::string& section, const std::string& key) {
  bool ok = false;
  std::string value = sonvera::testing::IniValue(file, section, key, &ok);
  EXPECT_TRUE(ok) << file;
  return value;
}

}  // namespace apptest
