#pragma once
// CWebBrowserDlg: the browser pane of the online page. The system has no
// web engine: the pane shows local HTML pages of the program's folder (the
// offline page among them) in the tour's page view, as text with links,
// and raises the browser events to its listeners in a browser's order
// (before-navigate, download begin, progress, download complete, document
// complete). A web address is not loaded: the pane says so and offers the
// address as a link, which hands it to the desktop's browser.
//
// What it never does: fetch anything from the network, run scripts, show
// files outside the program's folder, or open a link of another scheme
// than http and https outside the pane. GUI thread only.

#include <string>
#include <vector>

#include "foundation/OvString.h"
#include "navigation/shell/TourPageView.h"
#include "platform/mfc/Wnd.h"

class CWebBrowserDlg : public CWnd, public IWebBrowserEvents {
 public:
  enum : UINT { IDC_BROWSER = 592 };

  CWebBrowserDlg();
  ~CWebBrowserDlg() override;

  // The pane as a child of the parent; its view fills it.
  bool Create(CWnd* parent, UINT id, const RECT& rect);
  bool HasBrowserWindow() const { return m_view.GetSafeHwnd() != nullptr; }

  // Listeners are told in the order they were added; each one once.
  void AddListener(IWebBrowserEvents* listener);
  void RemoveListener(IWebBrowserEvents* listener);

  // Keeps the address asked for while the offline page stands in for it;
  // the offline page and the reload page themselves are not kept.
  void RememberUrl(const wchar_t* url);
  const OvOSAL::OvString& GetRememberedUrl() const { return m_strRemembered; }

  // Shows an address: "about:blank", a page of the program's folder (a path
  // or a "file://" address), or, for a web address, the notice that it
  // cannot be shown here. Anything else shows a refusal. The listeners may
  // cancel the navigation in their before-navigate event.
  void Navigate(const wchar_t* address);
  // Shows the current address again.
  void Refresh();
  // Ends the activity of a load that has not completed yet.
  void Stop();

  // The shown document's title and address.
  OvOSAL::OvString GetDocumentTitle() const;
  const OvOSAL::OvString& GetLocationURL() const { return m_strLocation; }
  CTourPageView& GetView() { return m_view; }
  bool IsLoading() const { return m_bLoading; }

  // How a web address chosen on a page is handed to the desktop's browser
  // (tests replace it); the previous one is returned.
  using LinkOpener = void (*)(const wchar_t* url);
  static LinkOpener SetLinkOpener(LinkOpener opener);

  // True for a path (or "file://" address) of a file below the program's
  // folder, without "." or ".." steps; `path` gets the file's path.
  static bool IsProgramPage(const wchar_t* address, std::wstring* path);
  // The notice page for a web address (its text escaped).
  static std::string NoticePage(const wchar_t* url);

  // ---- IWebBrowserEvents, from the view ----
  void OnDocumentComplete(const wchar_t* url) override;
  void OnBeforeNavigate(const wchar_t* url, bool& cancel) override;
  void OnContextMenu(int x, int y, const wchar_t* url, const wchar_t* title) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  template <class F>
  void Fire(F&& call);

  CTourPageView m_view;
  std::vector<IWebBrowserEvents*> m_listeners;
  OvOSAL::OvString m_strLocation;
  OvOSAL::OvString m_strRemembered;
  bool m_bOwnNavigation = false;
  bool m_bLoading = false;
};
