#pragma once
// The guided tour's info bubble: a layered, drop-shadowed popup with a
// speech-balloon outline whose arrow points at the tour's marker, showing the
// marker's page. The page's links drive the tour ("cmd." commands) or are
// handed to the main window to open; the bubble fades in and out by its
// window alpha. One per process.
//
// The page is shown by the program's web-browser window (`CWebBrowser2` over
// the platform's browser control): links arrive at before-navigate as the
// addresses they resolve to, relative ones against the page's own address.

#include <string>

#include "foundation/Singleton.h"
#include "online/WebBrowser2.h"
#include "platform/mfc/Gdi.h"
#include "platform/mfc/Wnd.h"

class CBlobWindow;

class CBobbelInfoDlg : public CWnd, public CSingleton<CBobbelInfoDlg>, public IWebBrowserEvents {
 public:
  enum { kHostId = 5316, kBrowserId = 592, kFadeTimer = 1, kFrame = 22, kArrow = 20 };
  // Posted by the document-complete event: the browser loads inside
  // Navigate, so the pending show runs once `Show` has returned.
  enum : UINT { kMsgDocumentComplete = 0x0400 + 78 };

  CBobbelInfoDlg();
  ~CBobbelInfoDlg() override;

  void Show(const wchar_t* url, CBlobWindow* element);
  void Close(bool immediately, bool destroy);
  void Step(bool forward);

  // What a link of the page asks for: a tour command (true, with the
  // command) or an ordinary address (false). Every "http://" is taken out
  // first; "cmd." or "localhost/cmd." starts a command, whose trailing
  // blanks and slashes are dropped.
  static bool ParseTourLink(const std::wstring& url, std::wstring& command);
  // What a link followed from the page at `page` is: a tour command, a web
  // address for the main window to open, or neither (nothing is opened).
  // Commands come only from a local page: "localhost/cmd." or "cmd." as
  // above, or a file address in the page's own folder whose name starts
  // with "cmd." (a relative "cmd.for" resolved against the page).
  enum class LinkKind { Command, Web, Refused };
  static LinkKind ClassifyLink(const std::wstring& url, const std::wstring& page, std::wstring& command);
  // The bubble's window rectangle for an element, and whether its arrow
  // points down (the bubble above the element).
  static RECT PlaceAt(const RECT& element, POINT offset, SIZE page, SIZE screen, bool& arrowDown);

  // The main window's way of opening an ordinary link; the desktop's
  // browser unless set (tests).
  using LinkOpener = void (*)(const wchar_t* url);
  static LinkOpener SetLinkOpener(LinkOpener opener);

  CBlobWindow* GetElement() const { return m_pElement; }
  bool IsFading() const { return m_bFading != 0; }
  bool IsFadingIn() const { return m_bFadingIn != 0; }
  BYTE GetAlpha() const { return m_nAlpha; }
  bool IsShowPending() const { return m_bShowPending != 0; }
  const std::wstring& GetPendingCommand() const { return m_command; }
  bool IsArrowDown() const { return m_bArrowDown; }
  CWebBrowser2& GetBrowser() { return m_browser; }
  // One fade step (timer 1).
  void OnFadeTimer();

  // IWebBrowserEvents
  void OnDocumentComplete(CWebBrowser2* browser, const OvOSAL::OvURL& url, const OvOSAL::OvString& frameName,
                          IHTMLDocument2* document) override;
  void OnBeforeNavigate(CWebBrowser2* browser, const OvOSAL::OvURL& url, bool& cancel) override;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 private:
  bool EnsureWindow();
  void StartFadeOut();
  void RestoreElementAlpha();
  void SetElementAlpha(int alpha);
  void Shape(const RECT& window, LONG anchorX);
  void OnPaint();
  void OnCreateWindow();
  void ShowPendingBubble();

  LONGLONG m_frequency = 0;
  CWnd m_host;
  CWebBrowser2 m_browser;
  BYTE m_bOffline = 0;
  BYTE m_bDestroyAfterFade = 0;
  CBlobWindow* m_pElement = nullptr;
  BYTE m_bFadingIn = 1;
  BYTE m_bFading = 0;
  BYTE m_nAlpha = 0;
  BYTE m_bShowPending = 0;
  BYTE m_bCommandPending = 0;
  std::wstring m_command;
  BYTE m_bNavigating = 0;
  int m_nPageWidth = 100, m_nPageHeight = 100;
  BYTE m_bLinkPending = 0;
  std::wstring m_link;
  CRgn m_borderRegion;
  COLORREF m_background = RGB(255, 255, 255), m_band = RGB(230, 230, 230), m_arrowBorder = RGB(0, 0, 0),
           m_border = RGB(0, 0, 0);
  BYTE m_nHighlightAlpha = 1;
  bool m_bArrowDown = false;
};
