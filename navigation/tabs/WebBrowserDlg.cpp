/*
 * Hosts the browser control in a child window and keeps it as large as that window. Create makes
 * the pane first, since the browser needs it as its parent, and connects the events only once the
 * browser exists. Enter keys and size changes are handled here; the rest goes on to the browser or
 * the base class.
 */
#include "navigation/tabs/WebBrowserDlg.h"

#include "platform/win32/user/WinUser.h"

CWebBrowserDlg::~CWebBrowserDlg() {
  // The events are cut off first, so that the browser reports nothing while its window goes down.
  m_browser.ConnectEvents(false);
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

bool CWebBrowserDlg::Create(CWnd* parent, UINT id, const RECT& rect) {
  if (!CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top, parent != nullptr ? parent->GetSafeHwnd() : nullptr,
                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
    return false;
  const RECT client{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  if (!m_browser.Create(WS_CHILD | WS_VISIBLE, client, this, IDC_BROWSER)) return true;
  m_browser.ConnectEvents(true);
  m_browser.SetSilent(true);
  return true;
}

void CWebBrowserDlg::AddBrowserListener(IWebBrowserEvents* listener) {
  if (listener != nullptr) m_browser.AddListener(listener);
}

void CWebBrowserDlg::RemoveBrowserListener(IWebBrowserEvents* listener) { m_browser.RemoveListener(listener); }

void CWebBrowserDlg::NavigateTo(const wchar_t* address) {
  m_browser.SetExplicitNavigation(true);
  m_browser.Navigate(address);
}

BOOL CWebBrowserDlg::PreTranslateMessage(MSG* message) {
  if (message != nullptr && message->wParam == VK_RETURN &&
      (message->message == WM_KEYDOWN || message->message == WM_KEYUP || message->message == WM_SYSKEYDOWN ||
       message->message == WM_SYSKEYUP)) {
    ::TranslateMessage(message);
    ::DispatchMessageW(message);
    // TRUE tells the caller that the key is already dispatched, so it is not handled twice.
    return TRUE;
  }
  return CWnd::PreTranslateMessage(message);
}

LRESULT CWebBrowserDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CWnd::WindowProc(message, wParam, lParam);
  // WM_SIZE can arrive during CreateEx, before there is a browser window to move.
  if (message == WM_SIZE && HasBrowserWindow()) {
    m_browser.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
    m_browser.Invalidate(FALSE);
  }
  return result;
}
