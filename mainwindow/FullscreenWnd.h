#pragma once
// The full-screen window of the main window's screen view: a top-level
// window over the whole screen that holds the video screen and a skinned
// top bar. The bar slides in from the top edge when the mouse rests there
// (or is clicked there, "NeedClickForToolbar") and slides out again after a
// while without activity; with "EnableToolbarMoving" off it stays and the
// screen is fitted below it. Settings: section "Fullscreen" of the per-user
// program ini.
//
// GUI thread only. The bar's mover guards its own state; the open-menu
// count is changed with interlocked operations.

#include <memory>

#include "appgui/EmbeddedBitmapWnd.h"
#include "mainwindow/AnimateWndContextMenu.h"
#include "mainwindow/WindowMover.h"
#include "platform/mfc/Wnd.h"
#include "skin/controls/Static.h"
#include "skin/controls/UniButton.h"

class CFullscreenWnd;
class CIntegratedVideoPicture;

// What the screen shows, as the video and mix engines would tell it; the
// program installs one when it has them. Without one the bar's texts stay
// empty and no mix mode holds the bar back.
class IFullscreenVideoSource {
 public:
  virtual ~IFullscreenVideoSource() = default;
  // The mix engine's current mode; -1 while no mix engine runs.
  virtual int GetMixMode() = 0;
  virtual CString GetMixTitle() = 0;
  virtual CString GetVideoTitle() = 0;
  virtual CString GetVideoInfo() = 0;
};
IFullscreenVideoSource* SetFullscreenVideoSource(IFullscreenVideoSource* source);  // not owned
IFullscreenVideoSource* GetFullscreenVideoSource();

// Where the video goes (process-wide): 0 nowhere, 2 the video monitor,
// 3 the full-screen window.
int GetVideoOutputTarget();
void SetVideoOutputTarget(int target);

// The video screen inside the full-screen window. Its mouse messages reach
// the full-screen window in that window's client coordinates. It holds the
// video engine's picture: a video window filling it, the engine's target
// of priority 1 while the screen exists (the newest of equal priority
// draws, so it takes over from the video monitor, which gets copies).
class CIntegratedVideoScreen : public CWnd {
 public:
  static constexpr UINT kId = 110;
  static constexpr UINT kPictureId = 111;
  explicit CIntegratedVideoScreen(CFullscreenWnd* owner);
  ~CIntegratedVideoScreen() override;
  BOOL CreateScreen(CWnd* parent, const RECT& rect);
  // The video window inside the screen (null before the screen is made).
  CWnd* GetVideoPicture() const;
  void SetRefreshInterval(int ms) { m_nRefreshInterval = ms; }
  int GetRefreshInterval() const { return m_nRefreshInterval; }
  // The animation window's attach: the owner that gets the screen's
  // notices, a value and a settings block (kept, not read).
  LRESULT Attach(CWnd* owner, int value, void* settings);
  CWnd* GetAttachedOwner() const { return m_pAttached; }
  // Mouse input forwarded to the mix engine.
  void EnableInput(bool enable) { m_bInputEnabled = enable; }
  bool IsInputEnabled() const { return m_bInputEnabled; }
  // Shows the mouse cursor again (the screen hides it while a video plays).
  void RestoreCursor() {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CFullscreenWnd* m_pOwner;
  std::unique_ptr<CIntegratedVideoPicture> m_pPicture;
  CWnd* m_pAttached = nullptr;
  int m_nRefreshInterval = 0;
  bool m_bInputEnabled = false;
};

// The bar at the top edge: title and information of what plays, buttons to
// leave full screen, minimise, help, the file and the view menu.
class CFullscreenTopWnd : public CEmbeddedBitmapWnd {
 public:
  static constexpr UINT kId = 2993;
  // The bar's height while the skin has no bar picture.
  static constexpr int kDefaultHeight = 40;

  explicit CFullscreenTopWnd(CFullscreenWnd* owner);
  ~CFullscreenTopWnd() override;

  BOOL CreateBar(CWnd* parent);
  // The height of the bar's background picture.
  int GetBarHeight() const;
  // The video-refresh notice: the texts of what plays.
  void UpdateTexts();
  const COV_Static& GetFilenameText() const { return m_filename; }

  void OnFirstShow() override;
  void GetSkinNames(OvOSAL::OvString& name1, OvOSAL::OvString& name2, OvOSAL::OvString& name3,
                    OvOSAL::OvString& name4, OvOSAL::OvString& name5, OvOSAL::OvString& name6,
                    OvOSAL::OvString& name7) override;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CFullscreenWnd* m_pFullscreen;
  COV_Static m_filename, m_fileInfo, m_zoomInfo;
  COV_UniButton m_exit, m_minimize, m_help, m_fileMenu, m_viewMenu;
  CString m_title, m_info;
  int m_nHeight = 0;
};

class CFullscreenWnd : public CWnd, public IWindowMoverListener, public IAnimateWndContextMenu {
 public:
  static constexpr UINT kTimerActivity = 172;
  static constexpr UINT kTimerWait = 173;
  static constexpr DWORD kDisplayTime = 5000;
  static constexpr DWORD kSlideDuration = 400;

  CFullscreenWnd();
  ~CFullscreenWnd() override;

  void Activate();
  void Close();
  LRESULT AttachScreen(CWnd* owner, int value, void* settings);
  void EnableScreenInput();
  void DisableScreenInput();
  void ShowBars();
  void HideBars();
  void TrackMouse(POINT point, bool noClick);
  void BeginMenu();
  void EndMenu();

  // The bar's hidden, shown and trigger rectangles in client coordinates.
  static void GetBarRects(const RECT& client, int barHeight, int mouseTargetSize, RECT& hidden, RECT& shown,
                          RECT& trigger);
  // Whether the process showed a full-screen window before (the bar then
  // starts hidden).
  static bool WasUsedBefore();
  static void ResetUsedBefore();  // for tests

  bool IsActive() const { return m_bActive; }
  bool IsBarShown() const { return m_bBarShown != 0; }
  bool IsInTriggerStrip() const { return m_bInTrigger; }
  LONG GetOpenMenus() const { return m_nOpenMenus; }
  DWORD GetLastActivity() const { return m_dwLastActivity; }
  COLORREF GetBackgroundColor() const { return m_background; }
  // How long the bar stays without activity (5000 ms).
  void SetDisplayTime(DWORD ms) { m_dwDisplayTime = ms; }
  CFullscreenTopWnd* GetTopBar() const { return m_pTopBar.get(); }
  CIntegratedVideoScreen* GetScreen() const { return m_pScreen.get(); }
  CWindowMover& GetBarMover() { return m_barMover; }

  // Mouse steps the screen child passes on (client coordinates of this window).
  void OnScreenMouseMove(UINT flags, POINT point);
  void OnScreenLeftButton(UINT message, UINT flags, POINT point);
  void OnScreenRightButton(UINT message, UINT flags, POINT point);

  void OnWindowShown() override;
  void OnWindowHidden() override;

  // The context menu of the video screen: the screen shows its cursor again
  // and the bar stays while the menu is open.
  void ShowContextMenu(int x, int y, HWND window) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnTimer(UINT_PTR id);
  void OnPaint();
  void FitScreen();
  RECT InnerArea();
  bool ToolbarMoving() const;

  std::unique_ptr<CFullscreenTopWnd> m_pTopBar;
  CWindowMover m_barMover;
  bool m_bActive = false;
  DWORD m_dwLastActivity = 0;
  DWORD m_dwDisplayTime = kDisplayTime;
  volatile LONG m_nOpenMenus = 0;
  bool m_bInTrigger = false;
  BYTE m_bShownByHover = 0;
  BYTE m_bBarShown = 0;
  BYTE m_bScreenCreated = 0;
  std::unique_ptr<CIntegratedVideoScreen> m_pScreen;
  COLORREF m_background = RGB(0, 0, 0);
  POINT m_lastMouse{-1, -1};
  bool m_bTimer172 = false, m_bTimer173 = false;
};
