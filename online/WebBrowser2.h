#pragma once
// CWebBrowser2: the child window that hosts the web-browser control
// (CLSID_WebBrowser, driven through its dispatch interface) and turns the
// control's DWebBrowserEvents2 into calls of IWebBrowserEvents on its
// listeners. It knows which frame is the top-level document, remembers the
// target frame of navigations, and stands in for the missing internet
// connection: while the machine is offline a navigation the owner did not
// start itself is stopped, its address kept, and the listeners see the
// offline page instead; once online again, a navigation to the offline
// page loads the kept address.
//
// Everything runs on the GUI thread that owns the window; the listener list
// has its own lock so listeners may come and go from other threads.

#include <string>
#include <utility>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "foundation/OvString.h"
#include "foundation/OvURL.h"
#include "platform/mfc/Wnd.h"
#include "platform/shdocvw/ShDocVw.h"

class CWebBrowser2;
class CWebBrowserEvents;
class CWebBrowserLinkList;

// The browser's listener interface, in slot order.
class IWebBrowserEvents {
 public:
  virtual void OnQuit(CWebBrowser2* /*browser*/) {}
  virtual void OnDownloadBegin(CWebBrowser2* /*browser*/) {}
  virtual void OnDownloadEnd(CWebBrowser2* /*browser*/) {}
  // `frameName` is empty for a navigation that named no target frame;
  // `document` may be null.
  virtual void OnDocumentComplete(CWebBrowser2* /*browser*/, const OvOSAL::OvURL& /*url*/,
                                  const OvOSAL::OvString& /*frameName*/, IHTMLDocument2* /*document*/) {}
  // Any listener may set `cancel`.
  virtual void OnBeforeNavigate(CWebBrowser2* /*browser*/, const OvOSAL::OvURL& /*url*/, bool& /*cancel*/) {}
  virtual void OnProgressChange(CWebBrowser2* /*browser*/, float /*percent*/, bool /*done*/) {}
  // A right click on the page or the menu key over it: `x`, `y` in screen
  // coordinates; `element` and `reserved` are null (the page is drawn as
  // text, it has no elements to name).
  virtual void OnContextMenu(CWebBrowser2* /*browser*/, int /*x*/, int /*y*/, IHTMLElement* /*element*/,
                             IDispatch* /*reserved*/) {}

 protected:
  ~IWebBrowserEvents() = default;
};

class CWebBrowser2 : public CWnd, public CListenerAccu<IWebBrowserEvents> {
 public:
  // Text found in the offline page's address.
  static constexpr const wchar_t* kOfflinePage = L"Offline\\NoConnection.html";

  CWebBrowser2();
  ~CWebBrowser2() override;

  // The window and in it the web-browser control.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Connects (true) or disconnects (false) the event sink at the control's
  // DWebBrowserEvents2 connection point.
  bool ConnectEvents(bool connect);
  bool IsConnected() const { return m_dwCookie != 0; }

  void Navigate(const wchar_t* address, VARIANT* flags = nullptr, VARIANT* targetFrame = nullptr,
                VARIANT* postData = nullptr, VARIANT* headers = nullptr);
  void Refresh();
  void Stop();
  bool GetOffline();
  void SetOffline(bool offline);
  void SetSilent(bool silent);
  // Store the document's interface (counted) into `*document`, releasing
  // what it held; false, and `*document` untouched, without one.
  bool GetHtmlDocument(IHTMLDocument2** document);
  bool GetHtmlDocument3(IHTMLDocument3** document);

  // The address to load once the machine is online again; the offline page
  // and the online page's reload page are never kept.
  void SetReloadAddress(const wchar_t* address);
  const OvOSAL::OvURL& GetReloadAddress() const { return m_reloadAddress; }
  // Set by the owner just before a navigation of its own: it passes the
  // offline check.
  void SetExplicitNavigation(bool set) { m_nExplicitNavigation = set ? 1 : 0; }
  // The guided tour shows local pages only: no offline handling at all.
  void SetOfflineHandlingOff(bool off) { m_bOfflineHandlingOff = off; }

  IWebBrowser2* GetControl() const { return m_pControl; }
  HWND GetViewWindow() const { return m_hView; }
  const OvOSAL::OvURL& GetDocumentAddress() const { return m_documentAddress; }
  OvOSAL::OvString GetDocumentTitle();
  OvOSAL::OvString GetLocationURL();
  bool IsBusy();

  // The program's offline page in the interface language.
  static std::wstring OfflinePagePath();
  // Whether an address names the offline page or one of its language
  // variants, as a path or a "file:" address (either slash, any case).
  static bool IsOfflinePageAddress(const wchar_t* address);
  // Whether the machine is online (tests replace the question).
  using ConnectionTest = bool (*)();
  static ConnectionTest& InternetConnectionTest();
  // The reload page of the online page: never kept as the reload address.
  static std::wstring ReloadPageAddress();

  // ---- the event sink's handlers ----
  void HandleBeforeNavigate(IDispatch* frame, const wchar_t* address, const wchar_t* targetFrame, VARIANT_BOOL* cancel);
  void HandleNavigateComplete(IDispatch* frame, const wchar_t* address);
  void HandleDocumentComplete(IDispatch* frame, const wchar_t* address);
  void HandleDownloadBegin();
  void HandleDownloadEnd();
  void HandleProgressChange(long progress, long maximum);
  void HandleQuit();

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Lets go of the browser control (and the frame it reported).
  void ReleaseControl();
  bool IsOnline() const;
  void NotifyDocumentComplete(const OvOSAL::OvURL& address);
  HRESULT Call(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result);

  CWebBrowserEvents* m_pEvents = nullptr;
  IDispatch* m_pTopLevelFrame = nullptr;  // not counted
  OvOSAL::OvURL m_documentAddress;
  std::vector<std::pair<OvOSAL::OvURL, OvOSAL::OvString>> m_frameTargets;
  int m_nExplicitNavigation = 0;
  bool m_bOfflineHandlingOff = false;
  OvOSAL::OvURL m_reloadAddress;

  IWebBrowser2* m_pControl = nullptr;
  HWND m_hView = nullptr;
  IConnectionPoint* m_pPoint = nullptr;
  DWORD m_dwCookie = 0;
};

// Appends the page's hyperlinks to the list: each anchor once by address,
// titled by its name or the last step of its address's path (without its
// query and fragment).
void CollectPageLinks(IHTMLDocument2* page, CWebBrowserLinkList& links);
