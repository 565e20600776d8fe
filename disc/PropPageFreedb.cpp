/*
 * Builds and runs the options page for the online CD database and its proxy. The constructor
 * registers the dialog template and the texts, and the data exchange then moves the settings
 * between the controls and the public members. A click on a proxy switch reads the controls back,
 * greys or frees the proxy fields and may replace address and port with those of the proxy source.
 * That source and the message output are function pointers shared by all pages; passing null to
 * their setters puts the built-in ones back.
 */
#include "disc/PropPageFreedb.h"

#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "platform/mfc/DataExchange.h"
#include "platform/outside/ViRozoVE/ViRozoVE.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CPropertyPageFreedb2::kStrCacheCleared, L"Der Cache wurde erfolgreich entleert."},
    {CPropertyPageFreedb2::kStrCacheNotCleared, L"Der Cache konnte nicht entleert werden."},
};

// Runs its body once per process, however many pages are constructed. ClearCache loads its texts
// by id, so they must be registered before the page is used, which the constructor sees to.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    using P = CPropertyPageFreedb2;
    const DWORD text = ES_AUTOHSCROLL | WS_TABSTOP;
    const DWORD number = ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP;
    res::Dialog d;
    d.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
    d.cx = 300;
    d.cy = 214;
    d.title = L"Internetdatenbank";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        res::AutoCheckBox(L"CDs beim Importieren automatisch online abfragen", P::IDC_AUTOMATIC_LOOKUP, 7, 7, 286, 10),
        res::LText(L"Server:", static_cast<DWORD>(-1), 7, 26, 60, 9),
        res::EditText(P::IDC_FREEDB_SERVER, 70, 24, 223, 12, text),
        res::LText(L"Port:", static_cast<DWORD>(-1), 7, 43, 60, 9),
        res::EditText(P::IDC_FREEDB_PORT, 70, 41, 50, 12, number),
        res::LText(L"Timeout [ms]:", static_cast<DWORD>(-1), 150, 43, 60, 9),
        res::EditText(P::IDC_FREEDB_TIMEOUT, 213, 41, 50, 12, number),
        res::LText(L"Benutzername:", static_cast<DWORD>(-1), 7, 60, 60, 9),
        res::EditText(P::IDC_CLIENT_USER, 70, 58, 223, 12, text),
        res::LText(L"Rechnername:", static_cast<DWORD>(-1), 7, 77, 60, 9),
        res::EditText(P::IDC_CLIENT_HOST, 70, 75, 223, 12, text),
        res::LText(L"E-Mail-Adresse zum Hochladen von Daten zu freeDB:", static_cast<DWORD>(-1), 7, 94, 286, 9),
        res::EditText(P::IDC_CLIENT_EMAIL, 7, 105, 286, 12, text),
        res::PushButton(L"Lokalen freeDB-Speicher l\u00f6schen", P::IDC_CLEAR_CACHE, 7, 124, 140, 14),
        res::AutoCheckBox(L"Proxyserver verwenden", P::IDC_PROXY_USE, 7, 150, 286, 10),
        res::AutoCheckBox(L"Aus dem Internet Explorer \u00fcbernehmen", P::IDC_PROXY_FROM_BROWSER, 17, 164, 276, 10),
        res::LText(L"IP-Adresse:", static_cast<DWORD>(-1), 17, 182, 50, 9),
        res::EditText(P::IDC_PROXY_ADDRESS, 70, 180, 110, 12, text),
        res::LText(L"Port:", static_cast<DWORD>(-1), 190, 182, 25, 9),
        res::EditText(P::IDC_PROXY_PORT, 218, 180, 45, 12, number),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(P::IDD), 0, res::BuildDialogTemplate(d));
  });
}

// http_proxy as "host:port", without a scheme, user part or path.
bool ProxyOfEnvironment(std::wstring& text) {
  const char* value = std::getenv("http_proxy");
  // A variable that is set but empty counts as unset, so the upper-case name gets its turn.
  if (value == nullptr || *value == 0) value = std::getenv("HTTP_PROXY");
  if (value == nullptr || *value == 0) return false;
  std::string proxy = value;
  // The scheme has to go before the path is cut: the search for "/" takes the first one, which
  // would otherwise be a slash of the scheme. What is left, say "name@proxy:8080/x", becomes
  // "proxy:8080/x" and then "proxy:8080".
  if (const size_t scheme = proxy.find("://"); scheme != std::string::npos) proxy.erase(0, scheme + 3);
  if (const size_t user = proxy.rfind('@'); user != std::string::npos) proxy.erase(0, user + 1);
  if (const size_t path = proxy.find('/'); path != std::string::npos) proxy.erase(path);
  text = sonvera::win32::Utf8ToWide(proxy);
  return true;
}

void ShowByDefault(UINT id, const wchar_t* text, CWnd* parent) {
  CBaseInformationDlg<>::ShowFromAnyThread(text, id, MB_OK | MB_ICONINFORMATION, -1, parent, nullptr);
}

CPropertyPageFreedb2::BrowserProxySource g_browserProxy = &ProxyOfEnvironment;
CPropertyPageFreedb2::MessageHandler g_message = &ShowByDefault;

}  // namespace

void CPropertyPageFreedb2::SetBrowserProxySource(BrowserProxySource source) {
  g_browserProxy = source != nullptr ? source : &ProxyOfEnvironment;
}

void CPropertyPageFreedb2::SetMessageHandler(MessageHandler handler) {
  g_message = handler != nullptr ? handler : &ShowByDefault;
}

CPropertyPageFreedb2::CPropertyPageFreedb2() : CJorvoPropertyPage(IDD) {
  RegisterResources();
  SetHelpTopic(OvOSAL::OvString(L"CPropertyPageFreedb2"));
}

void CPropertyPageFreedb2::SplitProxyText(const std::wstring& text, CString& address, int& port) {
  const size_t colon = text.find(L':');
  // "proxy:8080" has its colon at position 5 and gives "proxy" and the number from position 6 on.
  // ":8080" has nothing before the colon, so it stays whole as the address.
  if (!text.empty() && colon != std::wstring::npos && colon >= 1) {
    address = text.substr(0, colon).c_str();
    // wcstoul stops at the first character that is no digit and yields 0 when it finds none, so
    // "proxy:" gives port 0.
    port = static_cast<int>(std::wcstoul(text.c_str() + colon + 1, nullptr, 10));
    return;
  }
  address = text.c_str();
  port = kDefaultProxyPort;
}

void CPropertyPageFreedb2::TakeProxyFromBrowser(bool refreshControls) {
  // Unless both switches are on, an address and port typed by the user stay untouched.
  if (!m_useProxy || !m_proxyFromBrowser) return;
  std::wstring text;
  if (!g_browserProxy(text)) {
    m_useProxy = 0;
    m_proxyFromBrowser = 0;
  } else {
    SplitProxyText(text, m_proxyAddress, m_proxyPort);
  }
  // Without a window or a wish to refresh, only the members change. Otherwise the controls get the
  // new values, and their enabled state is set again because a failed query has just changed the
  // switches it depends on.
  if (refreshControls && GetSafeHwnd() != nullptr) {
    UpdateData(FALSE);
    EnableProxyControls();
  }
}

void CPropertyPageFreedb2::EnableProxyControls() {
  // Address and port can be edited only while a proxy is in use and not taken from the browser.
  // This works from the members, not from the check boxes, so a caller reacting to a click must
  // read the controls first.
  const bool own = m_useProxy && !m_proxyFromBrowser;
  for (UINT id : {static_cast<UINT>(IDC_PROXY_ADDRESS), static_cast<UINT>(IDC_PROXY_PORT)})
    if (HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::EnableWindow(control, own);
  if (HWND control = ::GetDlgItem(GetSafeHwnd(), IDC_PROXY_FROM_BROWSER)) ::EnableWindow(control, m_useProxy != 0);
}

void CPropertyPageFreedb2::DoDataExchange(CDataExchange* pDX) {
  CJorvoPropertyPage::DoDataExchange(pDX);
  DDX_Check(pDX, IDC_AUTOMATIC_LOOKUP, m_automaticLookup);
  DDX_Text(pDX, IDC_CLIENT_HOST, m_clientHost);
  DDX_Text(pDX, IDC_CLIENT_EMAIL, m_clientEmail);
  DDX_Text(pDX, IDC_FREEDB_PORT, m_port);
  DDX_Text(pDX, IDC_FREEDB_SERVER, m_server);
  DDX_Text(pDX, IDC_CLIENT_USER, m_clientUser);
  DDX_Text(pDX, IDC_FREEDB_TIMEOUT, m_timeout);
  DDX_Text(pDX, IDC_PROXY_ADDRESS, m_proxyAddress);
  DDX_Text(pDX, IDC_PROXY_PORT, m_proxyPort);
  DDX_Check(pDX, IDC_PROXY_USE, m_useProxy);
  DDX_Check(pDX, IDC_PROXY_FROM_BROWSER, m_proxyFromBrowser);
  // Done once, with the first exchange; later changes of the switches come through OnProxySwitch.
  // The argument false matters: a refresh would call UpdateData and so enter this method again
  // from within itself.
  if (m_firstExchange) {
    m_firstExchange = false;
    EnableProxyControls();
    TakeProxyFromBrowser(false);
  }
}

void CPropertyPageFreedb2::OnProxySwitch() {
  // Brings the new check marks into the members, which both calls below read.
  UpdateData(TRUE);
  EnableProxyControls();
  if (m_useProxy) TakeProxyFromBrowser(true);
}

void CPropertyPageFreedb2::ClearCache() {
  IViRozoVE_Manager* manager = nullptr;
  bool cleared = false;
  // Success needs a manager and S_OK from its ClearCache. A manager that could not be created
  // therefore ends in the same "not cleared" text as a failed clearing.
  if (ViRozoVECreateManager(nullptr, &manager) == S_OK && manager != nullptr) {
    cleared = manager->ClearCache() == S_OK;
    manager->Release();
  }
  const UINT id = cleared ? kStrCacheCleared : kStrCacheNotCleared;
  CString text;
  text.LoadString(id);
  g_message(id, text.GetString(), this);
}

BOOL CPropertyPageFreedb2::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_PROXY_USE:
      case IDC_PROXY_FROM_BROWSER:
        OnProxySwitch();
        return TRUE;
      case IDC_CLEAR_CACHE:
        ClearCache();
        return TRUE;
      default:
        break;
    }
  }
  return CJorvoPropertyPage::OnCommand(wParam, lParam);
}
