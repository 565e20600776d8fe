/*
 * Connects the update client to the tray icon by passing its calls on to the one CSystemTray.
 * InstallUpdateTray hands the client a pointer to g_area, which has static storage and so outlasts
 * the main window, and RemoveUpdateTray takes it back. Create and AddListener ask for the tray
 * with GetInstance; the other calls merely peek, so a query or a removal does not bring an icon
 * into being.
 */
#include "navigation/shell/UpdateTray.h"

#include "app/UpdateClient.h"
#include "navigation/shell/SystemTray.h"

namespace {

// The tray icon as the update client's area. The icon is made on the first
// use; at the program's end it goes with the application's closing, and a
// use after that finds none and does nothing.
class CSystemTrayArea final : public IUpdateTrayArea {
 public:
  bool IsCreated() override {
    CSystemTray* tray = CSystemTray::PeekInstance();
    return tray != nullptr && tray->IsCreated();
  }
  bool Create(UINT callbackMessage, const wchar_t* tip, HICON icon, UINT iconId, const wchar_t* balloonText,
              const wchar_t* balloonTitle, DWORD balloonFlags, UINT balloonSeconds) override {
    CSystemTray* tray = CSystemTray::GetInstance();
    return tray != nullptr && tray->Create(nullptr, callbackMessage, tip, icon, iconId, false, balloonText,
                                           balloonTitle, balloonFlags, balloonSeconds);
  }
  bool ShowIcon() override {
    CSystemTray* tray = CSystemTray::PeekInstance();
    return tray != nullptr && tray->ShowIcon();
  }
  bool ShowBalloon(const wchar_t* text, const wchar_t* title, DWORD flags, UINT seconds) override {
    CSystemTray* tray = CSystemTray::PeekInstance();
    return tray != nullptr && tray->ShowBalloon(text, title, flags, seconds);
  }
  bool RemoveIcon() override {
    CSystemTray* tray = CSystemTray::PeekInstance();
    // No tray means nothing is left to remove, which counts as success, unlike in the other calls.
    return tray == nullptr || tray->RemoveIcon();
  }
  bool IsBalloonShown() override {
    CSystemTray* tray = CSystemTray::PeekInstance();
    return tray != nullptr && tray->IsBalloonShown();
  }
  void AddListener(ISystemTray* listener) override {
    if (CSystemTray* tray = CSystemTray::GetInstance()) tray->AddListener(listener);
  }
  void RemoveListener(ISystemTray* listener) override {
    if (CSystemTray* tray = CSystemTray::PeekInstance()) tray->RemoveListener(listener);
  }
};

CSystemTrayArea g_area;

}  // namespace

void InstallUpdateTray() { CAutoUpdate::SetTrayArea(&g_area); }

void RemoveUpdateTray() {
  // Clears the area just when it is still this one, so an area set by someone else stays in place.
  if (CAutoUpdate::GetTrayArea() == &g_area) CAutoUpdate::SetTrayArea(nullptr);
}
