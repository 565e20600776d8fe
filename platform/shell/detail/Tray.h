#pragma once
// The notification area behind Shell_NotifyIconW: icons docked into the X
// display's system tray and their balloons, kept by one thread of its own
// (detail/TrayX11.cpp). NotifyIcon.cpp reads the caller's structure and
// draws the pictures; everything here works on copies.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/base/Types.h"
#include "platform/win32/user/UserTypes.h"

namespace sonvera::shell::tray {

// Opaque pixels 0x00RRGGBB, rows top-down.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

// What one call changes; the set* flags say which parts it carries.
struct IconUpdate {
  bool setMessage = false;
  UINT callbackMessage = 0;
  bool setIcon = false;
  Picture icon;
  bool setTip = false;
  std::wstring tip;
  bool setHidden = false;
  bool hidden = false;
  bool setBalloon = false;
  std::wstring balloonTitle;  // the balloon window's name
  std::wstring balloonText;   // empty: take the balloon away
  Picture balloon;
  DWORD balloonTimeoutMs = 0;
};

// Each fails (false, with the thread's last error set) as the Windows call
// does: no tray manager, an icon that exists already or does not exist.
bool Add(HWND hwnd, UINT id, const IconUpdate& update);
bool Modify(HWND hwnd, UINT id, const IconUpdate& update);
bool Delete(HWND hwnd, UINT id);
bool SetVersion(HWND hwnd, UINT id, UINT version);
// Starts the watch for tray managers (and so "TaskbarCreated") where a
// display is there; the calls above start it too.
void StartWatch();

}  // namespace sonvera::shell::tray
