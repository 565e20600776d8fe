#pragma once
// CWebBrowserDlg: the browser pane of the online page. It holds one
// CWebBrowser2 (the web-browser control in a window, id 592) and fills its
// client area with it; the online page drives the browser through the
// pane's operations and listens to the browser itself.
//
// The control fetches http and https pages only (certificates verified),
// shows local pages only from the program's and the user's folders, refuses
// "javascript:" and every other scheme, and runs no script. GUI thread only.

#include "online/WebBrowser2.h"
#include "platform/mfc/Wnd.h"

class CWebBrowserDlg : public CWnd {
 public:
  enum : UINT { IDC_BROWSER = 592 };

  CWebBrowserDlg() = default;
  ~CWebBrowserDlg() override;

  // The pane as a child of the parent, and in it the browser (connected to
  // its events, silent). False when the pane's window cannot be made; a
  // pane whose browser could not be made says so in HasBrowserWindow.
  bool Create(CWnd* parent, UINT id, const RECT& rect);
  bool HasBrowserWindow() const { return m_browser.GetSafeHwnd() != nullptr; }

  // Listeners of the browser; a null one is not added.
  void AddBrowserListener(IWebBrowserEvents* listener);
  void RemoveBrowserListener(IWebBrowserEvents* listener);

  void SetReloadAddress(const wchar_t* address) { m_browser.SetReloadAddress(address); }
  const OvOSAL::OvURL& GetReloadAddress() const { return m_browser.GetReloadAddress(); }
  // A navigation of the program's own: it passes the browser's offline check.
  void NavigateTo(const wchar_t* address);
  void Refresh() { m_browser.Refresh(); }
  void Stop() { m_browser.Stop(); }

  CWebBrowser2& GetBrowser() { return m_browser; }
  OvOSAL::OvString GetDocumentTitle() { return m_browser.GetDocumentTitle(); }
  OvOSAL::OvString GetLocationURL() { return m_browser.GetLocationURL(); }
  bool IsLoading() { return m_browser.IsBusy(); }

  // Enter reaches the page (its links and fields) at once.
  BOOL PreTranslateMessage(MSG* message) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  CWebBrowser2 m_browser;
};
