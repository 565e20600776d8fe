#pragma once
// The mouse buttons of the video windows: outside select mode a released
// left button opens the context menu 1120 ("Videomonitor schließen"); in
// select mode ("UseButtonsForSelect" of [Fullscreen]) a left click steps the
// active player list back, a left press held for 500 ms opens the menu
// instead, and a right click released where it was pressed (or while a
// deck plays) steps it on. The steps are message 1365 to the main window.

#include <memory>

#include "platform/mfc/AfxWin.h"

class COV_Menu;

class IAnimateWndContextMenu {
 public:
  static constexpr UINT kTimerLongPress = 161;
  static constexpr UINT kLongPressMs = 500;
  static constexpr UINT kMenuId = 1120;
  static constexpr UINT kCmdButtonsSelect = 32607;
  static constexpr UINT kMessageSelectStep = WM_USER + 341;  // 1365

  virtual ~IAnimateWndContextMenu() = default;

  // Client coordinates of `window`.
  void OnLButtonDown(int x, int y, HWND window);
  void OnLButtonUp(int x, int y, HWND window);
  void OnRButtonDown(int x, int y);
  void OnRButtonUp(int x, int y);
  // True when the timer was the long press's (it is then handled).
  bool OnContextTimer(UINT_PTR id, HWND window);

  // The menu as it opens: resource 1120 in the skin's "MAINMENU" style, the
  // owner's items, 32607 checked in select mode, the main window's shortcut
  // texts. Null when the menu cannot be made.
  std::unique_ptr<COV_Menu> BuildContextMenu();
  // Where the menu opens for a client point of `window`: in screen
  // coordinates, then AdjustMenuPoint.
  static POINT ContextMenuPoint(int x, int y, HWND window);
  // While the buttons select (the setting alone): the point moves 5 pixels
  // left and 48 up and a mouse move to it (as it stands) is posted to
  // `window`; otherwise it stays.
  static void AdjustMenuPoint(POINT* point, HWND window);
  // Inverts "UseButtonsForSelect"; its new value.
  static int ToggleSelectMode();
  // Builds the menu and tracks it at the point; the choice goes to `window`.
  virtual void ShowContextMenu(int x, int y, HWND window);

  // "UseButtonsForSelect" is on and the video engine (when there is one) is
  // in its mode 1, 4 or 9.
  virtual bool IsSelectMode() const;

  bool IsLongPressArmed() const { return m_bLeftArmed; }

 protected:
  virtual void FillContextMenu(COV_Menu* menu) { (void)menu; }
  // Tracks the built menu at a screen point with `window` as its owner.
  virtual void TrackContextMenu(COV_Menu& menu, POINT screen, HWND window);
  // Message 1365 to the main window: 0 the next entry, 1 the previous one.
  virtual void SendSelectStep(int direction);
  // Whether any deck of the main controller plays.
  virtual bool IsAnyPlayerActive() const;

 private:
  void OpenContextMenu(int x, int y, HWND window) { ShowContextMenu(x, y, window); }

  bool m_bLongPressFired = false;
  bool m_bLeftArmed = false;
  POINT m_press{0, 0};
  bool m_bHasRightPress = false;
  POINT m_rightPress{0, 0};
};
