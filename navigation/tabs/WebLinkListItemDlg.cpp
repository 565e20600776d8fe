#include "navigation/tabs/WebLinkListItemDlg.h"

#include <algorithm>

#include "config/CRMCounterTable.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/WinUser.h"

CWebLinkListItemDlg::CWebLinkListItemDlg(IWebLinkItem* owner, const CWebBrowserLink& link, int kind)
    : m_owner(owner), m_link(link), m_kind(kind) {}

CWebLinkListItemDlg::~CWebLinkListItemDlg() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  if (m_ground != nullptr) ::DeleteObject(m_ground);
}

void CWebLinkListItemDlg::SetBackground(COLORREF colour) {
  if (colour == m_background && m_ground != nullptr) return;
  m_background = colour;
  if (m_ground != nullptr) ::DeleteObject(m_ground);
  m_ground = ::CreateSolidBrush(colour);
  if (GetSafeHwnd() != nullptr) ::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool CWebLinkListItemDlg::Create(CWnd* parent) {
  if (!CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 160, 18,
                parent != nullptr ? parent->GetSafeHwnd() : nullptr, nullptr))
    return false;
  const RECT none{0, 0, 0, 0};
  m_download.Create(L"Download", WS_CHILD | BS_PUSHBUTTON, none, this, IDC_BTN_DOWNLOAD);
  m_cancel.Create(L"Abbrechen", WS_CHILD | BS_PUSHBUTTON, none, this, IDC_BTN_CANCEL);
  m_ready.Create(L"Listen", WS_CHILD | BS_PUSHBUTTON | WS_DISABLED, none, this, IDC_BTN_READY);
  m_play.Create(L"Vorh\u00f6ren", WS_CHILD | BS_PUSHBUTTON, none, this, IDC_BTN_PLAY);
  m_buy.Create(L"Kaufen", WS_CHILD | BS_PUSHBUTTON, none, this, IDC_BTN_BUY);
  m_progress.Create(WS_CHILD, none, this, IDC_PROGRESS_DOWNLOAD);
  m_progress.SetRange(0, 100);
  // Kind 0 downloads, kind 1 is bought; the rest starts hidden.
  Show(IDC_BTN_DOWNLOAD, m_kind == 0);
  Show(IDC_BTN_BUY, m_kind == 1);
  m_preListen = m_kind == 1 && !m_link.GetURL().IsEmpty();
  Show(IDC_BTN_PLAY, m_preListen);
  CRect client;
  GetClientRect(&client);
  Place(client.Width(), client.Height());
  return true;
}

bool CWebLinkListItemDlg::IsShown(UINT id) const {
  HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id));
  return control != nullptr && (::GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0;
}

int CWebLinkListItemDlg::GetProgressPos() const { return m_progress.GetSafeHwnd() != nullptr ? m_progress.GetPos() : 0; }

CString CWebLinkListItemDlg::GetCaption(UINT id) const {
  CString text;
  if (HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) {
    wchar_t buffer[64] = {};
    ::GetWindowTextW(control, buffer, 64);
    text = buffer;
  }
  return text;
}

void CWebLinkListItemDlg::Show(UINT id, bool show) {
  if (HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void CWebLinkListItemDlg::SetAvailable(bool available) {
  m_available = available;
  if (GetSafeHwnd() == nullptr) return;
  if (available && !m_downloading) {
    Show(IDC_BTN_READY, true);
    Show(IDC_BTN_DOWNLOAD, false);
  } else if (!available && m_kind != 1) {
    Show(IDC_BTN_DOWNLOAD, true);
    Show(IDC_BTN_READY, false);
  }
}

void CWebLinkListItemDlg::ShowProgress(unsigned percent) {
  if (GetSafeHwnd() == nullptr) return;
  m_highestPercent = static_cast<uint16_t>(std::min(percent, 255u));
  if (percent < 100) {
    if (!IsShown(IDC_PROGRESS_DOWNLOAD)) {
      Show(IDC_PROGRESS_DOWNLOAD, true);
      Show(IDC_BTN_CANCEL, true);
    }
    Show(IDC_BTN_DOWNLOAD, false);
  } else {
    m_downloading = false;
    Show(IDC_PROGRESS_DOWNLOAD, false);
    Show(IDC_BTN_CANCEL, false);
    Show(IDC_BTN_DOWNLOAD, false);
    Show(IDC_BTN_READY, true);
  }
  m_progress.SetPos(static_cast<int>(std::min(percent, 100u)));
}

void CWebLinkListItemDlg::ResetAfterGivingUp() {
  m_downloading = false;
  m_highestPercent = 0;
  if (GetSafeHwnd() == nullptr) return;
  m_progress.SetPos(0);
  Show(IDC_PROGRESS_DOWNLOAD, false);
  Show(IDC_BTN_CANCEL, false);
  Show(IDC_BTN_READY, m_available);
  Show(IDC_BTN_DOWNLOAD, !m_available && m_kind != 1);
}

void CWebLinkListItemDlg::OnDownload() {
  if (m_owner == nullptr || !IsShown(IDC_BTN_DOWNLOAD)) return;
  ++g_crmONLINE_TitleList_Download;
  m_downloading = true;
  m_owner->ToggleLinkDownload(m_link);
  Show(IDC_PROGRESS_DOWNLOAD, true);
  Show(IDC_BTN_CANCEL, true);
  Show(IDC_BTN_DOWNLOAD, false);
}

void CWebLinkListItemDlg::OnCancel() {
  if (m_owner == nullptr || !IsShown(IDC_BTN_CANCEL)) return;
  ++g_crmONLINE_TitleList_Cancel;
  m_owner->CancelLinkDownload(m_link);
  m_downloading = false;
  Show(IDC_PROGRESS_DOWNLOAD, false);
  Show(IDC_BTN_CANCEL, false);
  Show(IDC_BTN_DOWNLOAD, m_kind != 1);
  m_highestPercent = 0;
  m_progress.SetPos(0);
}

void CWebLinkListItemDlg::Place(int cx, int cy) {
  if (m_download.GetSafeHwnd() == nullptr) return;
  // Left: the state (Download, Kaufen, Listen, or the bar); right: the
  // second button (Abbrechen while downloading, else Vorhören).
  const int right = std::max(0, cx * 45 / 100);
  const int left = std::max(0, cx - right - 2);
  for (CWnd* w : {static_cast<CWnd*>(&m_download), static_cast<CWnd*>(&m_buy), static_cast<CWnd*>(&m_ready),
                  static_cast<CWnd*>(&m_progress)})
    w->MoveWindow(0, w == &m_progress ? 3 : 0, left, w == &m_progress ? std::max(0, cy - 6) : cy);
  m_cancel.MoveWindow(left + 2, 0, right, cy);
  m_play.MoveWindow(left + 2, 0, right, cy);
}

LRESULT CWebLinkListItemDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE) Place(LOWORD(lParam), HIWORD(lParam));
  if (message == WM_ERASEBKGND && wParam != 0) {
    if (m_ground == nullptr) m_ground = ::CreateSolidBrush(m_background);
    RECT client{};
    ::GetClientRect(GetSafeHwnd(), &client);
    ::FillRect(reinterpret_cast<HDC>(wParam), &client, m_ground);
    return 1;
  }
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_BTN_DOWNLOAD:
        OnDownload();
        return 0;
      case IDC_BTN_CANCEL:
        OnCancel();
        return 0;
      case IDC_BTN_PLAY:
        if (m_owner != nullptr && m_preListen) m_owner->PlayItem(m_link);
        return 0;
      case IDC_BTN_BUY:
        OnBuy();
        return 0;
      default:
        break;
    }
  }
  return CWnd::WindowProc(message, wParam, lParam);
}
