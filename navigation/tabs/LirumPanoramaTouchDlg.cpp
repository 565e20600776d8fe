/*
 * Runs the touch view as a modal dialog that takes the main window's place. The opener builds the
 * dialog on its stack and calls DoModal; OnInitDialog creates the tab view and the console, fills
 * the monitor's work area and hides the main window. CloseTouchView ends the modal loop, after
 * which the opener shows the main window again.
 */
#include "navigation/tabs/LirumPanoramaTouchDlg.h"

#include <mutex>

#include "navigation/console/TransportConsoleTouchDlg.h"
#include "navigation/tabs/TabContainer.h"
#include "navigation/tabs/TabViewVisualization.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/user/SystemMetrics.h"

BEGIN_MESSAGE_MAP(CLirumPanoramaTouchDlg, CContainerDlg)
  ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {
// Set at the end of OnInitDialog and cleared on closing or destruction, so Running gives null
// while the dialog is still being built.
CLirumPanoramaTouchDlg* g_running = nullptr;
}

CLirumPanoramaTouchDlg* CLirumPanoramaTouchDlg::Running() { return g_running; }

void CLirumPanoramaTouchDlg::RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    // A template already in the program's resources wins. The built one has no controls, as the
    // children are added in OnInitDialog, and its size gives way to the work area.
    if (::FindResourceW(nullptr, MAKEINTRESOURCEW(IDD), RT_DIALOG) != nullptr) return;
    namespace res = sonvera::win32::res;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    d.cx = 640;
    d.cy = 480;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CLirumPanoramaTouchDlg::CLirumPanoramaTouchDlg(UINT templateId, const wchar_t* layoutFile, CTabViewVisualization* host,
                                               CWnd* parent, CKeyboardHandlerBase* keys, bool intermission)
    : CContainerDlg(templateId, layoutFile, parent),
      m_pHost(host),
      m_pKeys(keys),
      m_pConsole(std::make_unique<CTransportConsoleTouchDlg>(this)) {
  // The template must be registered before DoModal looks it up.
  RegisterTemplate();
  m_pTabView = new CTabViewTouch(this, host, intermission);
  // The work area of the monitor nearest to the main window.
  HWND owner = parent != nullptr ? parent->GetSafeHwnd() : nullptr;
  MONITORINFO info{};
  info.cbSize = sizeof info;
  // If either call fails, m_target keeps its initial value; OnInitDialog moves the window just for
  // a non-empty rectangle.
  if (HMONITOR monitor = ::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST);
      monitor != nullptr && ::GetMonitorInfoW(monitor, &info))
    m_target = info.rcWork;
  m_pTabView->CListenerAccu<ITouch2TabViewCommunication>::AddListener(this);
}

CLirumPanoramaTouchDlg::~CLirumPanoramaTouchDlg() {
  if (g_running == this) g_running = nullptr;
  // The listener goes first, so that destroying the tab view's window cannot call back into this
  // dialog. Release then gives up the reference held since the constructor.
  m_pTabView->CListenerAccu<ITouch2TabViewCommunication>::RemoveListener(this);
  if (m_pTabView->GetSafeHwnd() != nullptr) m_pTabView->DestroyWindow();
  m_pTabView->Release();
  if (m_pConsole->GetSafeHwnd() != nullptr) m_pConsole->DestroyWindow();
}

BOOL CLirumPanoramaTouchDlg::OnInitDialog() {
  // The two children exist before the layout places them by their names.
  if (m_pTabView->GetSafeHwnd() == nullptr) m_pTabView->Create(CTabViewTouch::IDD, this);
  if (m_pConsole->GetSafeHwnd() == nullptr) m_pConsole->Create(CTransportConsoleTouchDlg::IDD, this);
  // Both children are added or neither.
  if (m_pTabView->GetSafeHwnd() != nullptr && m_pConsole->GetSafeHwnd() != nullptr) {
    AddChildDialog(m_pTabView, L"IDD_TABCONTAINER", IDC_TABCONTAINER);
    AddChildDialog(m_pConsole.get(), L"IDD_TRANSPORT_CONSOLE_TOUCH", IDC_TRANSPORT_CONSOLE_TOUCH);
  }
  const BOOL result = CContainerDlg::OnInitDialog();
  if (const wchar_t* name = AfxGetAppName()) SetWindowText(name);
  if (m_target.right > m_target.left && m_target.bottom > m_target.top) {
    MoveWindow(&m_target, TRUE);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
  }
  if (m_pTabView->GetSafeHwnd() != nullptr) m_pTabView->ShowWindow(SW_SHOW);
  if (m_pConsole->GetSafeHwnd() != nullptr) m_pConsole->ShowWindow(SW_SHOW);
  // In front of every window, without staying on top.
  ::SetWindowPos(GetSafeHwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  ::SetWindowPos(GetSafeHwnd(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
  ::SetActiveWindow(GetSafeHwnd());
  // Hidden after the touch dialog is up and active, so the program has a visible window
  // throughout.
  if (CWnd* main = GetParent(); main != nullptr && main->GetSafeHwnd() != nullptr) main->ShowWindow(SW_HIDE);
  (void)result;
  g_running = this;
  return TRUE;
}

void CLirumPanoramaTouchDlg::OnSize(UINT type, int cx, int cy) {
  CContainerDlg::OnSize(type, cx, cy);
  // Passes on the dialog's own size. Minimising reports another type and is left out, so the tab
  // view is not laid out at zero size.
  if (type == SIZE_RESTORED && m_pTabView->GetSafeHwnd() != nullptr)
    m_pTabView->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, cy));
}

void CLirumPanoramaTouchDlg::CloseTouchView(int result) {
  // Cleared before the dialog ends, so that Running no longer hands out a closing one. The result
  // becomes DoModal's return value.
  if (g_running == this) g_running = nullptr;
  if (GetSafeHwnd() != nullptr) EndDialog(result);
}

void CLirumPanoramaTouchDlg::MinimiseTouchView() {
  // The modal loop goes on and the main window stays hidden.
  if (GetSafeHwnd() != nullptr) ShowWindow(SW_MINIMIZE);
}

void CLirumPanoramaTouchFormOpener::OnTouchViewRequested(int flag, int argument) {
  // DoModal handles messages while it runs, so a second request can arrive in the meantime;
  // m_bRunning turns it away.
  if (flag != 1 || m_bRunning) return;
  // Null when another kind of view is active; the dialog is then opened without a host.
  CTabViewVisualization* page =
      m_pContainer != nullptr ? dynamic_cast<CTabViewVisualization*>(m_pContainer->GetActiveView()) : nullptr;
  // The main window: the top of the container's windows.
  HWND top = m_pContainer != nullptr && m_pContainer->GetSafeHwnd() != nullptr
                 ? ::GetAncestor(m_pContainer->GetSafeHwnd(), GA_ROOT)
                 : nullptr;
  CWnd* main = top != nullptr ? CWnd::FromHandle(top) : AfxGetMainWnd();
  CKeyboardHandlerBase* keys = nullptr;
  if (auto* dialog = dynamic_cast<COVJorvoDialog*>(main)) keys = dialog->GetKeyboardHandler();
  m_bRunning = true;
  {
    // The inner block destroys the dialog and its children before m_bRunning is cleared and the
    // main window returns. A non-zero argument asks for intermission.
    CLirumPanoramaTouchDlg touch(CLirumPanoramaTouchDlg::IDD, CLirumPanoramaTouchDlg::kLayoutFile, page, main, keys,
                                 argument != 0);
    m_nLastResult = static_cast<int>(touch.DoModal());
  }
  m_bRunning = false;
  // The main window comes back in the touch dialog's place.
  if (main != nullptr && main->GetSafeHwnd() != nullptr) {
    main->ShowWindow(SW_SHOW);
    ::SetActiveWindow(main->GetSafeHwnd());
  }
}
