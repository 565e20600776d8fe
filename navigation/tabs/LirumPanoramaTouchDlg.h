#pragma once
// CLirumPanoramaTouchDlg: the full-screen dialog of the touch mode. It runs
// modally in place of the main window (which it hides while it shows) over
// the work area of the monitor nearest to its parent, hosts the touch page
// of the library's 3D view (CTabViewTouch, layout name "IDD_TABCONTAINER")
// above the touch transport console (CTransportConsoleTouchDlg,
// "IDD_TRANSPORT_CONSOLE_TOUCH"), and ends with the result the touch page
// asks for (CloseTouchView); the page's "Minimieren" minimises it while the
// modal loop goes on (MinimiseTouchView).
//
// Template 2241 (a popup made on first use), layout
// "Dialogs\LirumPanoramaTouchDlg.ini" of the default skin. GUI thread only.

#include <memory>

#include "appgui/ContainerDlg.h"
#include "navigation/tabs/TabViewInterfaces.h"
#include "navigation/tabs/TabViewTouch.h"

class CKeyboardHandlerBase;
class CTransportConsoleTouchDlg;

class CLirumPanoramaTouchDlg : public CContainerDlg, public ITouch2TabViewCommunication {
 public:
  enum : UINT { IDD = 2241, IDC_TABCONTAINER = 1615, IDC_TRANSPORT_CONSOLE_TOUCH = 2242 };
  static constexpr const wchar_t* kLayoutFile = L"Dialogs\\LirumPanoramaTouchDlg.ini";

  // `host`: the library page whose 3D view the touch page shows (may be
  // null); `parent`: the main window; `keys`: the main window's keyboard
  // handler, answered to the dialog's keyboard queries so that its
  // shortcuts work here; `intermission`: the touch page starts behind the
  // "Starte panorama..." overlay.
  CLirumPanoramaTouchDlg(UINT templateId, const wchar_t* layoutFile, CTabViewVisualization* host, CWnd* parent,
                         CKeyboardHandlerBase* keys, bool intermission);
  ~CLirumPanoramaTouchDlg() override;

  // Ends the modal dialog with `result`.
  virtual void CloseTouchView(int result);
  // Minimises the dialog's window; the modal loop goes on.
  virtual void MinimiseTouchView();
  // ---- ITouch2TabViewCommunication: the touch page's requests ----
  void EndTouchDialog(int code) override { CloseTouchView(code); }
  void MinimizeTouchDialog() override { MinimiseTouchView(); }

  CKeyboardHandlerBase* GetKeyboardHandler() override { return m_pKeys; }
  const wchar_t* GetLayoutFile() const { return GetLayoutFileName(); }
  // The work area of the monitor nearest to the parent; empty when the
  // monitor query failed (the template's size and place are kept then).
  const RECT& GetTargetRect() const { return m_target; }
  CTabViewTouch* GetTabView() const { return m_pTabView; }
  CTransportConsoleTouchDlg* GetConsole() const { return m_pConsole.get(); }

  BOOL OnInitDialog() override;

  // The popup template 2241 (once).
  static void RegisterTemplate();
  // The touch dialog that runs now (between its initialisation and its
  // end), or null.
  static CLirumPanoramaTouchDlg* Running();

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  CTabViewVisualization* m_pHost;
  CKeyboardHandlerBase* m_pKeys;
  std::unique_ptr<CTransportConsoleTouchDlg> m_pConsole;
  CTabViewTouch* m_pTabView = nullptr;  // counted (the page deletes itself)
  RECT m_target{0, 0, 0, 0};
};

class CTabContainer;

// The main window's side of the touch mode: a library page switched to
// "Touch" asks its container for the touch form (OnTouchViewRequested
// (1, intermission)); this listener of the container runs the touch dialog
// modally in the main window's place over the container's active page and
// shows the main window again when the dialog ends (the page has taken the
// mode the touch page chose). A request while one runs is ignored.
class CLirumPanoramaTouchFormOpener : public ITabViewContainerListener {
 public:
  // `container` may be null (no page: the touch page shows no files).
  explicit CLirumPanoramaTouchFormOpener(CTabContainer* container) : m_pContainer(container) {}
  void OnSidePaneState(CTabContainer*, bool, bool, const wchar_t*) override {}
  void OnSplitterCheckClicked(bool) override {}
  void OnListActivated(CJorvoBaseListbox*, IPlaylist*) override {}
  void OnTouchViewRequested(int flag, int argument) override;
  // The result of the touch dialog that ran last (-1 before the first).
  int GetLastResult() const { return m_nLastResult; }

 private:
  CTabContainer* m_pContainer;
  bool m_bRunning = false;
  int m_nLastResult = -1;
};
