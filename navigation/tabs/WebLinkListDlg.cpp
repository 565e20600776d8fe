#include "navigation/tabs/WebLinkListDlg.h"

#include <algorithm>

#include "platform/win32/user/Messages.h"
#include "platform/win32/user/WinUser.h"

CWebLinkListDlg::CWebLinkListDlg() = default;

CWebLinkListDlg::~CWebLinkListDlg() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

bool CWebLinkListDlg::Create(CWnd* parent, UINT id, const RECT& rect) {
  if (!CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top, parent != nullptr ? parent->GetSafeHwnd() : nullptr,
                reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
    return false;
  const RECT none{0, 0, 0, 0};
  m_expand.Create(L"Titelliste", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, none, this, IDC_BTN_EXPAND);
  m_text.Create(m_strText, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, none, this, IDC_STC_TEXT);
  m_list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, none, this, IDC_LIST);
  Place(rect.right - rect.left, rect.bottom - rect.top);
  return true;
}

void CWebLinkListDlg::AddListener(IWebLinkListDlg* listener) {
  if (listener != nullptr && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
    m_listeners.push_back(listener);
}

void CWebLinkListDlg::RemoveListener(IWebLinkListDlg* listener) {
  m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void CWebLinkListDlg::SetText(const wchar_t* text) {
  m_strText = text != nullptr ? text : L"";
  if (m_text.GetSafeHwnd() != nullptr) m_text.SetWindowText(m_strText);
}

void CWebLinkListDlg::EmptyList() {
  if (m_list.GetSafeHwnd() != nullptr) m_list.ResetContent();
}

void CWebLinkListDlg::PageComplete() {
  // The page view finds no titles to play on a page: it shows text and links.
  if (GetItemCount() == 0) SetText(L"Keine Titel auf dieser Seite");
}

int CWebLinkListDlg::GetItemCount() const { return m_list.GetSafeHwnd() != nullptr ? m_list.GetCount() : 0; }

IPlaylist* CWebLinkListDlg::GetPlaylist(int) { return nullptr; }

BOOL CWebLinkListDlg::PreTranslateMessage(MSG*) { return FALSE; }

void CWebLinkListDlg::SetExpanded(bool expanded) {
  m_bExpanded = expanded;
  const std::vector<IWebLinkListDlg*> listeners = m_listeners;
  for (IWebLinkListDlg* listener : listeners) listener->OnListExpanded(expanded);
}

void CWebLinkListDlg::Place(int cx, int cy) {
  if (m_expand.GetSafeHwnd() == nullptr) return;
  m_expand.MoveWindow(2, 2, 96, kCaptionHeight - 4);
  m_text.MoveWindow(104, 4, std::max(0, cx - 108), kCaptionHeight - 6);
  m_list.MoveWindow(0, kCaptionHeight, cx, std::max(0, cy - kCaptionHeight));
}

LRESULT CWebLinkListDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) Place(LOWORD(lParam), HIWORD(lParam));
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_BTN_EXPAND && HIWORD(wParam) == BN_CLICKED) {
    SetExpanded(!m_bExpanded);
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
