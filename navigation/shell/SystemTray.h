#pragma once
// The program's icon in the notification area, with balloon texts: a
// process-wide object with a hidden popup window that receives the icon's
// notifications and hands them to its ISystemTray listeners.

#include "foundation/ListenerAccu.h"
#include "foundation/Singleton.h"
#include "platform/mfc/Wnd.h"
#include "platform/shell/NotifyIcon.h"

class CMenu;

class ISystemTray {
 public:
  // Event codes of OnTrayEvent.
  enum {
    eBalloonShown = 0,
    eBalloonHidden = 1,
    eBalloonTimedOut = 2,
    eBalloonClicked = 3,
    eLeftButtonDown = 4,
    eLeftButtonUp = 5,
  };
  virtual void OnTrayEvent(int code) = 0;
  virtual void CustomizeMenu(CMenu* menu) = 0;

 protected:
  ~ISystemTray() = default;
};

class CSystemTray : public CWnd, public CSingleton<CSystemTray>, public CListenerAccu<ISystemTray> {
 public:
  CSystemTray();
  ~CSystemTray() override;

  // Target window: receives the menu commands (none: the application's main
  // window). Balloon time in seconds, held to 10..30.
  bool Create(CWnd* targetWindow, UINT callbackMessage, const wchar_t* tooltip, HICON icon, UINT iconId,
              bool hidden, const wchar_t* balloonText, const wchar_t* balloonTitle, DWORD balloonIconFlags,
              UINT balloonSeconds);
  bool ShowBalloon(const wchar_t* text, const wchar_t* title, DWORD iconFlags, UINT seconds);
  bool ShowIcon();
  bool AddIcon();
  bool RemoveIcon();
  bool IsBalloonShown() const { return m_bBalloonShown != 0; }
  bool IsCreated() const { return m_bCreated != 0; }
  bool IsHidden() const { return m_bHidden != 0; }
  bool IsRemoved() const { return m_bRemoved != 0; }
  bool IsShowPending() const { return m_bShowPending != 0; }
  // The default menu entry: an item position (byPosition) or a command.
  void SetDefaultMenuItem(int item, bool byPosition);

  // The icon's notification (the callback message's wParam and lParam).
  LRESULT OnTrayNotification(WPARAM iconId, LPARAM mouseMessage);
  // Passes the menu to every listener.
  void CustomizeMenu(CMenu* menu);

  // The one call into the shell, replaceable so that tests can watch what
  // the icon sends; returns the previous call.
  using NotifyIconCall = BOOL (*)(DWORD message, PNOTIFYICONDATAW data);
  static NotifyIconCall SetNotifyIconCall(NotifyIconCall call);
  // The icon data as it was last handed to the shell.
  const NOTIFYICONDATAW& GetIconData() const { return m_iconData; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CWnd* CommandWindow() const;
  BOOL Notify(DWORD message);
  void Fire(int code);
  void ReAdd();

  NOTIFYICONDATAW m_iconData{};
  int m_bEnabled = 0;
  int m_bHidden = 1;
  int m_bRemoved = 1;
  int m_bShowPending = 0;
  int m_bExtended = 0;
  CWnd* m_pTargetWnd = nullptr;
  int m_bBalloonShown = 0;
  int m_nDefaultMenuItem = 0;
  int m_bDefaultByPosition = 1;
  int m_nSavedFlags = 0;
  BYTE m_bClickArmed = 1;
  BYTE m_bCreated = 0;
};
