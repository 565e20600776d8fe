// The main window's side of the news feed: the button's child dialog in the
// layout entry "IDD_NEWS_FEED", its closing messages and the one further
// update after the view delay.
#include "config/SettingsPlayer.h"
#include "mainwindow/JorvoNewsFeedDlg.h"
#include "mainwindow/RaradaDoDlg.h"

bool CRaradaDoDlg::CreateNewsFeed(const RECT& rect, HWND* hwnd, int* id) {
  ReleaseNewsFeed();
  auto* dialog = new CJorvoNewsFeedDlg(this);
  if (!dialog->Create(CJorvoNewsFeedDlg::IDD, this)) {
    delete dialog;
    return false;
  }
  m_pNewsFeed = dialog;
  dialog->MoveWindow(&rect, FALSE);
  dialog->ShowWindow(g_regNewsFeedCtrl_ShowCtrl != 0 ? SW_SHOW : SW_HIDE);
  if (hwnd != nullptr) *hwnd = dialog->GetSafeHwnd();
  if (id != nullptr) *id = static_cast<int>(CJorvoNewsFeedDlg::IDD);
  return true;
}

void CRaradaDoDlg::ReleaseNewsFeed() {
  CJorvoNewsFeedDlg* gone = m_pNewsFeed;
  m_pNewsFeed = nullptr;
  if (gone == nullptr) return;
  // Destroying the window stores the feed's state.
  if (gone->GetSafeHwnd() != nullptr) gone->DestroyWindow();
  delete gone;
}

void CRaradaDoDlg::ActivateNewsFeedOnce() {
  if (m_bNewsFeedActivated || m_pNewsFeed == nullptr || m_pNewsFeed->GetSafeHwnd() == nullptr) return;
  if (!m_pNewsFeed->IsActivationPending()) return;
  m_bNewsFeedActivated = true;
  if (COV_NewsFeedControl* control = m_pNewsFeed->GetControl()) {
    if (control->Refresh(true)) m_pNewsFeed->SetTimer(CJorvoNewsFeedDlg::kPollTimer, 250, nullptr);
  }
}

void CRaradaDoDlg::ShowNewsFeedClosingMessages() {
  if (m_pNewsFeed != nullptr) m_pNewsFeed->ShowClosingMessages();
}
