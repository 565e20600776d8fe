#pragma once
// Shared by the application object's tests: the template of their test main
// windows and environment lookups.

#include <string>
#include <vector>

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

}  // namespace apptest
