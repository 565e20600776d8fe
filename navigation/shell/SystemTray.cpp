/*
 * Keeps one icon in the notification area in step with the shell and turns its notifications into
 * menu commands and listener events. `Create` fills `m_iconData`, and later calls only change
 * fields and `uFlags` before `Notify` sends the whole structure. `m_bRemoved` tells whether the
 * shell holds the icon, `m_bHidden` whether it counts as invisible, and `m_bShowPending` that
 * showing it is still owed. `WindowProc` puts the icon back when the taskbar is created anew or
 * the work area changes.
 */
#include "navigation/shell/SystemTray.h"

#include <algorithm>
#include <cwchar>

#include "platform/mfc/Menu.h"
#include "platform/mfc/WinThread.h"
#include "platform/win32/system/SystemInfo.h"

namespace {

#ifndef SPI_SETWORKAREA
constexpr UINT SPI_SETWORKAREA = 47;
#endif

// The shell's tooltip field holds 127 characters and the terminator.
int g_nMaxTooltipLength = 0;

CSystemTray::NotifyIconCall g_notifyIcon = &Shell_NotifyIconW;

// Copies at most maxChars characters and always terminates; the fields are
// one longer than the longest text they take.
template <size_t N>
void CopyText(WCHAR (&field)[N], const wchar_t* text, size_t maxChars) {
  // A null text leaves `n` at 0, so the field becomes an empty string.
  size_t n = 0;
  if (text != nullptr) {
    const size_t limit = std::min(maxChars, N - 1);
    while (n < limit && text[n] != 0) {
      field[n] = text[n];
      ++n;
    }
  }
  field[n] = 0;
}

// The shell broadcasts this registered message when it has created a taskbar; the number is looked
// up once and then kept.
UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

// True from NT major version 5 on, which is where balloons and the hidden state are used. A failed
// query counts as an older system.
bool IsExtendedSystem() {
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (!GetVersionExW(&info)) return false;
  return info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion > 4;
}

}  // namespace

CSystemTray::NotifyIconCall CSystemTray::SetNotifyIconCall(NotifyIconCall call) {
  NotifyIconCall previous = g_notifyIcon;
  // Null puts the real shell call back, so `g_notifyIcon` can be called without a check.
  g_notifyIcon = call != nullptr ? call : &Shell_NotifyIconW;
  return previous;
}

CSystemTray::CSystemTray() : m_bExtended(IsExtendedSystem() ? 1 : 0) {}

CSystemTray::~CSystemTray() {
  // The icon goes first, because the shell identifies it by a window handle that may be this
  // window's own.
  RemoveIcon();
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

// Callers set `uFlags` first: it tells the shell which of the fields are valid for this message.
BOOL CSystemTray::Notify(DWORD message) { return g_notifyIcon(message, &m_iconData); }

bool CSystemTray::Create(CWnd* targetWindow, UINT callbackMessage, const wchar_t* tooltip, HICON icon, UINT iconId,
                         bool hidden, const wchar_t* balloonText, const wchar_t* balloonTitle,
                         DWORD balloonIconFlags, UINT balloonSeconds) {
  m_bEnabled = LOBYTE(LOWORD(GetVersion())) >= 4 ? 1 : 0;
  if (!m_bEnabled || m_bCreated) return false;

  g_nMaxTooltipLength = 128;
  // An ordinary top-level window without WS_VISIBLE: a message-only window would not receive
  // broadcasts such as "TaskbarCreated".
  if (!CreateEx(0, AfxRegisterWndClass(0), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr)) return false;

  m_pTargetWnd = targetWindow;
  m_iconData = NOTIFYICONDATAW{};
  m_iconData.cbSize = NOTIFYICONDATAW_V3_SIZE;
  // The shell sends the callback message to this window. With a target window it therefore arrives
  // there, and has to be passed on to `OnTrayNotification` to have an effect here.
  m_iconData.hWnd = targetWindow != nullptr ? targetWindow->GetSafeHwnd() : m_hWnd;
  m_iconData.uID = iconId;
  m_iconData.hIcon = icon;
  m_iconData.uCallbackMessage = callbackMessage;
  m_iconData.uFlags = NIF_TIP | NIF_ICON | NIF_MESSAGE;
  CopyText(m_iconData.szTip, tooltip, static_cast<size_t>(g_nMaxTooltipLength - 1));

  const bool withBalloon = m_bExtended && balloonText != nullptr && balloonText[0] != 0;
  if (withBalloon) {
    m_iconData.uFlags |= NIF_INFO;
    CopyText(m_iconData.szInfo, balloonText, 255);
    CopyText(m_iconData.szInfoTitle, balloonTitle, 63);
    // Seconds become milliseconds after clamping: 5 gives 10000, 20 gives 20000 and 60 gives
    // 30000.
    m_iconData.uTimeout = std::clamp<UINT>(balloonSeconds, 10, 30) * 1000;
    m_iconData.dwInfoFlags = balloonIconFlags;
  }

  m_bHidden = hidden ? 1 : 0;
  if (m_bExtended && hidden) {
    // Added hidden: the state joins the icon, tip and message (an icon added
    // with the state alone would later be shown without picture or
    // notifications); no balloon for an icon nobody sees.
    m_iconData.uFlags = NIF_TIP | NIF_ICON | NIF_MESSAGE | NIF_STATE;
    m_iconData.dwState = NIS_HIDDEN;
    m_iconData.dwStateMask = NIS_HIDDEN;
  }

  // Kept for adding the icon again later, since the other methods overwrite `uFlags`.
  m_nSavedFlags = static_cast<int>(m_iconData.uFlags);
  BOOL result = TRUE;
  // Without the hidden state, a hidden icon is not added at all. `Create` still succeeds and
  // `m_bRemoved` stays 1, so that `ShowIcon` later goes through `AddIcon`.
  if (!hidden || m_bExtended) {
    result = Notify(NIM_ADD);
    if (result) {
      // The icon is in the notification area now (hidden or not), so that
      // RemoveIcon and ShowIcon find it there.
      m_bRemoved = 0;
    } else {
      m_bRemoved = 1;
      m_bHidden = 1;
      m_bShowPending = 1;
    }
  }
  // The saved flags may contain NIF_INFO; with the text emptied, adding the icon again does not
  // repeat the first balloon.
  if (withBalloon) m_iconData.szInfo[0] = 0;
  if (result) m_bCreated = 1;
  return result != FALSE;
}

bool CSystemTray::ShowBalloon(const wchar_t* text, const wchar_t* title, DWORD iconFlags, UINT seconds) {
  if (!m_bExtended) return false;
  // Only the balloon fields are marked valid, so icon, tip and state stay as they are. The icon
  // must already be in the notification area for the change to succeed.
  m_iconData.uFlags = NIF_INFO;
  CopyText(m_iconData.szInfo, text, 255);
  CopyText(m_iconData.szInfoTitle, title, 63);
  m_iconData.dwInfoFlags = iconFlags;
  m_iconData.uTimeout = seconds * 1000;
  const BOOL result = Notify(NIM_MODIFY);
  m_iconData.szInfo[0] = 0;
  return result != FALSE;
}

bool CSystemTray::ShowIcon() {
  if (m_bRemoved) return AddIcon();
  if (!m_bHidden) return true;
  // Older systems cannot switch the hidden state, so the icon is added instead.
  if (!m_bExtended) {
    AddIcon();
    return !m_bHidden;
  }
  m_iconData.uFlags = NIF_STATE;
  m_iconData.dwState = 0;
  // The mask names the one state bit to change; with `dwState` at 0 that bit is cleared and the
  // icon appears.
  m_iconData.dwStateMask = NIS_HIDDEN;
  Notify(NIM_MODIFY);
  m_bHidden = 0;
  return true;
}

bool CSystemTray::AddIcon() {
  // The shell refuses a second icon with the same window and id, so the present one is deleted
  // first. This must come before the flags are set, as `RemoveIcon` zeroes `uFlags` and also drops
  // `m_bShowPending`.
  if (!m_bRemoved) RemoveIcon();
  if (m_bEnabled) {
    m_iconData.uFlags = NIF_TIP | NIF_ICON | NIF_MESSAGE;
    if (Notify(NIM_ADD)) {
      m_bHidden = 0;
      m_bRemoved = 0;
    } else {
      m_bShowPending = 1;
    }
  }
  return !m_bRemoved;
}

bool CSystemTray::RemoveIcon() {
  m_bShowPending = 0;
  // Nothing to delete counts as success. If the deletion itself fails, both state flags keep their
  // values and the result is false.
  if (!m_bEnabled || m_bRemoved) return true;
  m_iconData.uFlags = 0;
  if (Notify(NIM_DELETE)) {
    m_bHidden = 1;
    m_bRemoved = 1;
  }
  return m_bRemoved != 0;
}

void CSystemTray::SetDefaultMenuItem(int item, bool byPosition) {
  m_nDefaultMenuItem = item;
  m_bDefaultByPosition = byPosition ? 1 : 0;
}

CWnd* CSystemTray::CommandWindow() const { return m_pTargetWnd != nullptr ? m_pTargetWnd : AfxGetMainWnd(); }

void CSystemTray::Fire(int code) {
  typename CListenerAccu<ISystemTray>::CGuardedWalk walk(*this);
  for (ISystemTray* listener : walk) listener->OnTrayEvent(code);
}

void CSystemTray::CustomizeMenu(CMenu* menu) {
  typename CListenerAccu<ISystemTray>::CGuardedWalk walk(*this);
  for (ISystemTray* listener : walk) listener->CustomizeMenu(menu);
}

LRESULT CSystemTray::OnTrayNotification(WPARAM iconId, LPARAM mouseMessage) {
  // The icon's id arrives in `wParam` and the mouse or balloon message in `lParam`. The same id
  // also names the menu resource loaded below.
  if (static_cast<UINT>(iconId) != m_iconData.uID) return 0;
  CWnd* command = CommandWindow();
  if (command == nullptr) return FALSE;

  const UINT mouse = static_cast<UINT>(LOWORD(mouseMessage));
  if (mouse == WM_RBUTTONUP) {
    CMenu menu;
    if (!menu.LoadMenu(m_iconData.uID)) return FALSE;
    CMenu* popup = menu.GetSubMenu(0);
    if (popup == nullptr) return FALSE;
    // Set before the listeners change the menu, so a position refers to the entries as loaded from
    // the resource.
    popup->SetDefaultItem(static_cast<UINT>(m_nDefaultMenuItem), m_bDefaultByPosition);
    CustomizeMenu(popup);
    // Listeners may have emptied the menu, in which case none is shown. Otherwise the command
    // window must be in the foreground, or the menu would stay open on a click elsewhere.
    if (popup->GetMenuItemCount() > 0) {
      ::SetForegroundWindow(command->GetSafeHwnd());
      POINT cursor{};
      ::GetCursorPos(&cursor);
      popup->TrackPopupMenu(TPM_LEFTBUTTON, cursor.x, cursor.y, command);
      // Lets the menu close when the user clicks elsewhere.
      command->PostMessage(WM_NULL);
    }
  } else if (mouse == WM_LBUTTONDBLCLK) {
    ::SetForegroundWindow(command->GetSafeHwnd());
    // A position has to be turned into a command id through a freshly loaded menu. The listeners
    // do not see this copy, so the position again counts the resource's own entries.
    if (m_bDefaultByPosition) {
      CMenu menu;
      if (!menu.LoadMenu(m_iconData.uID)) return FALSE;
      CMenu* popup = menu.GetSubMenu(0);
      if (popup == nullptr) return FALSE;
      command->PostMessage(WM_COMMAND, popup->GetMenuItemID(m_nDefaultMenuItem), 0);
    } else {
      command->PostMessage(WM_COMMAND, static_cast<WPARAM>(m_nDefaultMenuItem), 0);
    }
  }

  // Second pass, for the listeners. It is not reached when the code above has returned early, for
  // instance because the menu could not be loaded.
  switch (mouse) {
    case WM_LBUTTONDOWN:
      // After a balloon click has cleared the flag, the next button message, down or up, only sets
      // it again and is not reported; the one after that fires as usual.
      if (m_bClickArmed)
        Fire(ISystemTray::eLeftButtonDown);
      else
        m_bClickArmed = 1;
      break;
    case WM_LBUTTONUP:
      if (m_bClickArmed)
        Fire(ISystemTray::eLeftButtonUp);
      else
        m_bClickArmed = 1;
      break;
    case NIN_BALLOONSHOW:
      m_bBalloonShown = 1;
      Fire(ISystemTray::eBalloonShown);
      break;
    case NIN_BALLOONHIDE:
      m_bBalloonShown = 0;
      Fire(ISystemTray::eBalloonHidden);
      break;
    case NIN_BALLOONTIMEOUT:
      m_bBalloonShown = 0;
      Fire(ISystemTray::eBalloonTimedOut);
      break;
    case NIN_BALLOONUSERCLICK:
      // The click that hit the balloon must not count on the icon as well.
      if (m_bBalloonShown) m_bClickArmed = 0;
      // Cleared only after the test above, which needs the old value.
      m_bBalloonShown = 0;
      Fire(ISystemTray::eBalloonClicked);
      break;
    default:
      break;
  }
  return TRUE;
}

void CSystemTray::ReAdd() {
  m_iconData.uFlags = static_cast<UINT>(m_nSavedFlags);
  if (Notify(NIM_ADD)) {
    m_bRemoved = 0;
    m_bShowPending = 0;
    return;
  }
  // The icon now counts as hidden, with its showing still owed.
  m_bHidden = 1;
  m_bShowPending = 1;
}

LRESULT CSystemTray::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Before `Create` the callback message is 0, which is also WM_NULL; without the first test such
  // a message would be taken for a notification.
  if (m_iconData.uCallbackMessage != 0 && message == m_iconData.uCallbackMessage)
    return OnTrayNotification(wParam, lParam);
  if (message == TaskbarCreatedMessage()) {
    // A new taskbar: whatever icon we had is gone with the old one.
    m_bShowPending = 1;
    if (m_bCreated) m_bRemoved = 1;
    // A hidden icon is not added here; as `m_bRemoved` is now set, `ShowIcon` will add it when
    // asked.
    if (!m_bHidden) ReAdd();
    return 0;
  }
  if (message == WM_WININICHANGE && wParam == SPI_SETWORKAREA) {
    // The base class handles the message first, and its result is returned whatever becomes of the
    // icon.
    const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
    m_bShowPending = m_bHidden ? 0 : 1;
    if (!m_bHidden) {
      m_iconData.uFlags = static_cast<UINT>(m_nSavedFlags);
      // Adding doubles as a test: success means the icon had been lost, while a failure followed
      // by a successful change means it was there all along. If both fail, it is marked hidden and
      // pending.
      if (Notify(NIM_ADD)) {
        m_bRemoved = 0;
        m_bShowPending = 0;
      } else if (!m_bRemoved && Notify(NIM_MODIFY)) {
        // Still there: the add failed only because the icon exists.
        m_bShowPending = 0;
      } else {
        m_bHidden = 1;
        m_bShowPending = 1;
      }
    }
    return result;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
