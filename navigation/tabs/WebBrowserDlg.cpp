#include "navigation/tabs/WebBrowserDlg.h"

#include <algorithm>
#include <cwctype>

#include "config/ProgramPath.h"
#include "navigation/navigator/WebLink.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/user/WinUser.h"

namespace {

void OpenWithDesktop(const wchar_t* url) {
  // The desktop's opener gets the address as one argument, never a command line.
  ::ShellExecuteW(nullptr, L"open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

CWebBrowserDlg::LinkOpener g_opener = &OpenWithDesktop;

std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

std::string Escape(const std::wstring& text) {
  std::string out;
  for (const char c : sonvera::win32::WideToUtf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

bool HasDotStep(const std::wstring& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(L"\\/", start);
    if (end == std::wstring::npos) end = path.size();
    const std::wstring step = path.substr(start, end - start);
    if (step == L"." || step == L"..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

CWebBrowserDlg::CWebBrowserDlg() = default;

CWebBrowserDlg::~CWebBrowserDlg() {
  m_view.SetEvents(nullptr);
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

bool CWebBrowserDlg::Create(CWnd* parent, UINT id, const RECT& rect) {
  if (!CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top, parent != nullptr ? parent->GetSafeHwnd() : nullptr,
                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
    return false;
  const RECT client{0, 0, rect.right - rect.left, rect.bottom - rect.top};
  if (!m_view.Create(this, IDC_BROWSER, client)) return true;  // no browser window: HasBrowserWindow says so
  m_view.SetEvents(this);
  m_view.SetSilent(true);
  return true;
}

void CWebBrowserDlg::AddListener(IWebBrowserEvents* listener) {
  if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void CWebBrowserDlg::RemoveListener(IWebBrowserEvents* listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

template <class F>
void CWebBrowserDlg::Fire(F&& call) {
  // A copy: a listener may leave during its event.
  const std::vector<IWebBrowserEvents*> listeners = m_listeners;
  for (IWebBrowserEvents* listener : listeners)
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end()) call(listener);
}

void CWebBrowserDlg::RememberUrl(const wchar_t* url) {
  const std::wstring text = url != nullptr ? url : L"";
  if (text.find(L"NoConnection.html") != std::wstring::npos || text.find(L"lirumPlayerReload.html") != std::wstring::npos)
    return;
  m_strRemembered = text.c_str();
}

bool CWebBrowserDlg::IsProgramPage(const wchar_t* address, std::wstring* path) {
  if (address == nullptr) return false;
  std::wstring file = address;
  if (Lower(file.substr(0, 7)) == L"file://") {
    file.erase(0, 7);
    while (file.size() > 2 && file[0] == L'/' && file[2] == L':') file.erase(0, 1);
  }
  if (file.empty() || HasDotStep(file)) return false;
  for (wchar_t c : file)
    if (c < 0x20) return false;
  std::wstring folder = static_cast<const wchar_t*>(GetFilePathInProgramFolder(L""));
  if (folder.empty()) return false;
  std::replace(file.begin(), file.end(), L'/', L'\\');
  if (file.size() <= folder.size() || Lower(file.substr(0, folder.size())) != Lower(folder)) return false;
  if (path != nullptr) *path = file;
  return true;
}

std::string CWebBrowserDlg::NoticePage(const wchar_t* url) {
  const std::string address = Escape(url != nullptr ? url : L"");
  return "<html><head><meta charset=\"utf-8\"><title>" + address +
         "</title></head><body><p><b>Diese Seite kann hier nicht angezeigt werden.</b></p>"
         "<p>Das Programm hat keinen eingebauten Web-Browser.</p><p><a href=\"" +
         address + "\">Im Browser \xC3\xB6" "ffnen: " + address + "</a></p></body></html>";
}

void CWebBrowserDlg::Navigate(const wchar_t* address) {
  const std::wstring text = address != nullptr && *address != 0 ? address : L"about:blank";
  bool cancel = false;
  Fire([&](IWebBrowserEvents* l) { l->OnBeforeNavigate(text.c_str(), cancel); });
  if (cancel || !HasBrowserWindow()) return;
  m_strLocation = text.c_str();
  m_bLoading = true;
  Fire([](IWebBrowserEvents* l) { l->OnDownloadBegin(); });
  Fire([](IWebBrowserEvents* l) { l->OnProgressChange(0.0f, false); });
  std::wstring file;
  m_bOwnNavigation = true;
  if (Lower(text) == L"about:blank") {
    m_view.Navigate(L"about:blank");
  } else if (IsProgramPage(text.c_str(), &file)) {
    m_view.Navigate((L"file://" + file).c_str());
  } else if (weblink::IsWebUrl(text.c_str())) {
    m_view.ShowDocument(text.c_str(), NoticePage(text.c_str()));
  } else {
    m_view.ShowDocument(text.c_str(),
                        "<html><head><title></title></head><body><p><b>Diese Adresse wird nicht "
                        "ge\xC3\xB6" "ffnet.</b></p><p>Nur Web-Adressen (http, https) und Seiten des "
                        "Programms werden angezeigt.</p></body></html>");
  }
  m_bOwnNavigation = false;
}

void CWebBrowserDlg::Refresh() {
  if (!m_strLocation.IsEmpty()) {
    const OvOSAL::OvString location = m_strLocation;
    Navigate(location);
  }
}

void CWebBrowserDlg::Stop() {
  if (!m_bLoading) return;
  m_bLoading = false;
  Fire([](IWebBrowserEvents* l) { l->OnProgressChange(0.0f, true); });
  Fire([](IWebBrowserEvents* l) { l->OnDownloadComplete(); });
}

OvOSAL::OvString CWebBrowserDlg::GetDocumentTitle() const {
  return OvOSAL::OvString(m_view.GetPage().title.c_str());
}

CWebBrowserDlg::LinkOpener CWebBrowserDlg::SetLinkOpener(LinkOpener opener) {
  LinkOpener old = g_opener;
  g_opener = opener;
  return old;
}

void CWebBrowserDlg::OnDocumentComplete(const wchar_t*) {
  // The view has no frames: every completion is the top-level document's,
  // reported under the address the pane was asked for.
  if (m_bLoading) {
    m_bLoading = false;
    Fire([](IWebBrowserEvents* l) { l->OnProgressChange(100.0f, true); });
    Fire([](IWebBrowserEvents* l) { l->OnDownloadComplete(); });
  }
  const OvOSAL::OvString location = m_strLocation;
  Fire([&](IWebBrowserEvents* l) { l->OnDocumentComplete(location); });
}

void CWebBrowserDlg::OnBeforeNavigate(const wchar_t* url, bool& cancel) {
  if (m_bOwnNavigation) return;
  // A link on a shown page: the view never follows it itself.
  cancel = true;
  if (url == nullptr) return;
  if (weblink::IsWebUrl(url)) {
    if (g_opener != nullptr) g_opener(url);
  } else if (IsProgramPage(url, nullptr)) {
    const std::wstring target = url;
    Navigate(target.c_str());
  }
}

void CWebBrowserDlg::OnContextMenu(int x, int y, const wchar_t* url, const wchar_t* title) {
  const std::wstring location = m_strLocation.IsEmpty() ? (url != nullptr ? url : L"") : std::wstring(m_strLocation);
  Fire([&](IWebBrowserEvents* l) { l->OnContextMenu(x, y, location.c_str(), title); });
}

LRESULT CWebBrowserDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE && m_view.GetSafeHwnd() != nullptr) {
    m_view.MoveWindow(0, 0, LOWORD(lParam), HIWORD(lParam));
    m_view.SetTextArea(RECT{0, 0, LOWORD(lParam), HIWORD(lParam)});
    m_view.Invalidate(FALSE);
  }
  if (message == WM_ERASEBKGND) return 1;
  return CWnd::WindowProc(message, wParam, lParam);
}
