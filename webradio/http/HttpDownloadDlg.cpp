/*
 * Shows a station-list update running in the station manager and lets the user cancel it. The
 * manager's reports arrive through the listener methods, which store text and percentage under
 * m_lock and post a private message; WindowProc then copies the values out and touches the
 * controls on the dialog's own thread. m_state tells StopWork whether there is anything to cancel,
 * and m_importOk decides whether the one button ends the dialog with IDOK or takes the cancel
 * path.
 */
#include "webradio/http/HttpDownloadDlg.h"

#include <mutex>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/PeakMeter.h"

namespace res = sonvera::win32::res;

namespace {

const wchar_t kCancel[] = L"Abbrechen";
const wchar_t kClose[] = L"Schlie\u00dfen";
const wchar_t kWaiting[] = L"Neue Sender werden heruntergeladen. Bitte warten!";
const wchar_t kSucceeded[] = L"\nUpdate der Sender erfolgreich!";
const wchar_t kFailed[] =
    L"Es ist ein Fehler bei der \u00dcbertragung der Sender aufgetreten!\nDaher kann kein Update durchgef\u00fchrt "
    L"werden.";
constexpr DWORD kStopWaitMs = 15000;

}  // namespace

void CHttpDownloadDlg::RegisterResources() {
  static std::once_flag once;
  // The template is built at run time and must be registered before the window is created, so the
  // constructor calls this; call_once lets later dialogs reuse it.
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER;
    d.cx = 230;
    d.cy = 90;
    d.title = L"Sender-Update";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        res::ChildControl(IDOK, L"Button", kCancel, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 173, 70, 50, 14),
        res::ChildControl(IDCANCEL, L"Button", kCancel, BS_PUSHBUTTON, 0, 0, 1, 1),  // hidden
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

void CHttpDownloadDlg::Run() {
  CHttpDownloadDlg dialog(nullptr);
  dialog.DoModal();
}

CHttpDownloadDlg::CHttpDownloadDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterResources();
  SetHelpTopicName(L"HTTPDownload");
}

CHttpDownloadDlg::~CHttpDownloadDlg() {
  // Leave the listener list first, so that an update stopped by StopWork has no half-destroyed
  // dialog to report to.
  if (m_listening) CStationManager::GetInstance()->RemoveListener(this);
  StopWork();
}

void CHttpDownloadDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDC_STC_MESSAGE", IDC_STC_MESSAGE, &m_stcMessage, this);
  RegisterControl(L"IDC_STC_PROGRESS", IDC_STC_PROGRESS, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_FRAME", IDC_FRAME, nullptr, this);
}

BOOL CHttpDownloadDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  m_btnOk.SetWindowText(kCancel);
  HWND bar = ::GetDlgItem(m_hWnd, IDC_STC_PROGRESS);
  if (auto* meter = bar != nullptr ? dynamic_cast<COV_PeakMeterCtrl*>(CWnd::FromHandlePermanent(bar)) : nullptr)
    meter->SetLevelOffset(100);
  SetMessage(kWaiting);
  CStationManager* manager = CStationManager::GetInstance();
  // Listen before starting the update, or its first reports could be missed. The state is also set
  // before the start, because a report from the worker may change it at once.
  manager->AddListener(this);
  m_listening = true;
  m_state = eConnecting;
  if (!manager->UpdateStationList(true, 0)) {
    // One runs already: this dialog follows it.
    m_state = eDownloading;
  }
  return TRUE;
}

void CHttpDownloadDlg::SetMessage(const std::wstring& text) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_message = text;
  }
  // Posted, not sent: the dialog's thread may be waiting for the worker in StopWork, and a send
  // would hold the worker up during that wait. The message carries no text, so when several are
  // queued each shows the newest one.
  if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, kShowMessage, 0, 0);
}

void CHttpDownloadDlg::SetButtonText(const std::wstring& text) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_buttonText = text;
  }
  if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, kShowButtonText, 0, 0);
}

int CHttpDownloadDlg::GetPercent() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_percent;
}

std::wstring CHttpDownloadDlg::GetShownMessage() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_shown;
}

void CHttpDownloadDlg::OnUpdateStatus(const wchar_t* text, int percent) {
  m_state = eDownloading;
  {
    // The percentage is stored before SetMessage posts, because kShowMessage draws the text and
    // the bar together.
    std::lock_guard<std::mutex> hold(m_lock);
    m_percent = percent;
  }
  SetMessage(text != nullptr ? text : L"");
}

void CHttpDownloadDlg::OnStationManagerText(const wchar_t* text) {
  // The download ended (the manager's worker merged the list or refused it).
  if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, kEnableButton, 0, 0);
  CStationManager* manager = CStationManager::GetInstance();
  const bool ok = manager->LastUpdateSucceeded();
  m_importOk = ok;
  m_state = eIdle;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_percent = ok ? 100 : 0;
  }
  const std::wstring told = text != nullptr ? text : L"";
  SetMessage(ok ? told + kSucceeded : std::wstring(kFailed) + L"\n\n" + told);
  SetButtonText(kClose);
  if (m_hWnd != nullptr) ::PostMessageW(m_hWnd, kEnableButton, 1, 0);
}

LRESULT CHttpDownloadDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kShowMessage: {
      std::wstring text;
      int percent = 0;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        text = m_message;
        percent = m_percent;
        // Keeps what has reached the dialog's thread, which can lag behind m_message.
        m_shown = text;
      }
      if (m_stcMessage.GetSafeHwnd() != nullptr) m_stcMessage.SetWindowText(text.c_str());
      HWND bar = ::GetDlgItem(m_hWnd, IDC_STC_PROGRESS);
      if (auto* meter = bar != nullptr ? dynamic_cast<COV_PeakMeterCtrl*>(CWnd::FromHandlePermanent(bar)) : nullptr)
        meter->SetLevel(static_cast<float>(percent), false, 0, true);
      return 0;
    }
    case kShowButtonText: {
      std::wstring text;
      {
        std::lock_guard<std::mutex> hold(m_lock);
        text = m_buttonText;
      }
      if (!text.empty() && m_btnOk.GetSafeHwnd() != nullptr) m_btnOk.SetWindowText(text.c_str());
      return 0;
    }
    case kEnableButton: {
      HWND button = ::GetDlgItem(m_hWnd, IDOK);
      ::EnableWindow(button, wParam != 0 ? TRUE : FALSE);
      if (wParam != 0) ::SetFocus(button);  // Return closes the ended dialog
      return 0;
    }
    default: break;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

void CHttpDownloadDlg::StopWork() {
  if (m_state.load() == eIdle) return;
  CStationManager* manager = CStationManager::GetInstance();
  manager->CancelUpdate();
  // Blocks the dialog's thread, with a limit of 15 s. The state is idle afterwards, so the
  // destructor's later call returns at once.
  manager->WaitForUpdate(kStopWaitMs);
  m_state = eIdle;
}

void CHttpDownloadDlg::OnCancel() {
  StopWork();
  EndIfModal(IDCANCEL);
}

void CHttpDownloadDlg::OnOK() {
  // The one button cancels while the work runs and closes after it.
  if (!m_importOk) {
    OnCancel();
    return;
  }
  StopWork();
  EndIfModal(IDOK);
}
