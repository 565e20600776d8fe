#pragma once
// CPropertyPageFreedb2: the "Internetdatenbank" page of the options. It
// edits how the program asks the online CD database (server, port,
// time-out, the identification sent to it, the automatic lookup on CD
// import) and through which proxy, and clears the lookup client's local
// cache. The options sheet loads the members from the settings before the
// page shows and stores them back after OK.

#include <string>

#include "appgui/JorvoPropertyPage.h"
#include "platform/mfc/AfxWin.h"

class CPropertyPageFreedb2 : public CJorvoPropertyPage {
 public:
  enum : UINT {
    IDD = 831,
    IDC_FREEDB_SERVER = 7119,
    IDC_FREEDB_PORT = 4242,
    IDC_FREEDB_TIMEOUT = 4266,
    IDC_CLIENT_USER = 7120,
    IDC_CLIENT_HOST = 7121,
    IDC_CLIENT_EMAIL = 7122,
    IDC_AUTOMATIC_LOOKUP = 4529,
    IDC_CLEAR_CACHE = 4533,
    IDC_PROXY_USE = 6865,
    IDC_PROXY_FROM_BROWSER = 6864,
    IDC_PROXY_ADDRESS = 6866,
    IDC_PROXY_PORT = 6863,
  };
  enum : UINT { kStrCacheCleared = 60151, kStrCacheNotCleared = 60152 };
  static constexpr int kDefaultProxyPort = 3128;

  CPropertyPageFreedb2();

  // The browser's proxy text ("host:port") as address and port: the part
  // before the first ":" (found at position 1 or later) and the number
  // after it; otherwise the whole text and port 3128.
  static void SplitProxyText(const std::wstring& text, CString& address, int& port);
  // The browser's proxy: the address and port of the environment's
  // http_proxy (this platform's browser setting); false without one.
  using BrowserProxySource = bool (*)(std::wstring& text);
  static void SetBrowserProxySource(BrowserProxySource source);
  // The texts the page reports (tests answer them).
  using MessageHandler = void (*)(UINT id, const wchar_t* text, CWnd* parent);
  static void SetMessageHandler(MessageHandler handler);

  // Takes the proxy from the browser when both switches are on: a failed
  // query switches both off.
  void TakeProxyFromBrowser(bool refreshControls);
  // "Lokalen freeDB-Speicher löschen": the client's cache cleared, and said.
  void ClearCache();

  int m_automaticLookup = 0;
  CString m_clientHost, m_clientEmail, m_server, m_clientUser, m_proxyAddress = L"127.0.0.1";
  int m_port = 8880, m_timeout = 2000, m_proxyPort = kDefaultProxyPort;
  int m_proxyFromBrowser = 1, m_useProxy = 0;
  // Loaded and stored only.
  int m_enableFreedbOrg = 1;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  void EnableProxyControls();
  void OnProxySwitch();

  bool m_firstExchange = true;
};
