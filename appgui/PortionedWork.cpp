#include "appgui/PortionedWork.h"

#include "appgui/InformationDlg.h"
#include "foundation/PortionedTodo.h"
#include "platform/mfc/AfxWin.h"

namespace {

CWnd* MainWindowOfThread() {
  CWnd* main = AfxGetMainWnd();
  if (main == nullptr) {
    CWinApp* app = AfxGetApp();
    main = app != nullptr ? app->m_pMainWnd : nullptr;
  }
  return main != nullptr && main->GetSafeHwnd() != nullptr ? main : nullptr;
}

void CentreOver(HWND window, HWND over) {
  RECT r{}, o{};
  ::GetWindowRect(window, &r);
  if (over != nullptr)
    ::GetWindowRect(over, &o);
  else
    o = RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  const int cx = r.right - r.left, cy = r.bottom - r.top;
  ::SetWindowPos(window, nullptr, (o.left + o.right - cx) / 2, (o.top + o.bottom - cy) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The feedback of one wait: the dialog, and the owner a modal wait disabled.
struct CFeedback {
  CPortionedTodoFeedBackDlg* dialog = nullptr;
  HWND disabledOwner = nullptr;
};

class CPortionedWorkFeedbackUI final : public IWaitFeedbackUI {
 public:
  void* ShowFeedback(const wchar_t* title, int option, bool modal) override {
    (void)option;
    auto* feedback = new CFeedback;
    feedback->dialog = new CPortionedTodoFeedBackDlg(title);
    CWnd* owner = MainWindowOfThread();
    if (!feedback->dialog->Create(IDD_PROGRESS_MESSAGE, owner)) {
      delete feedback->dialog;
      delete feedback;
      return nullptr;
    }
    HWND dialog = feedback->dialog->GetSafeHwnd();
    // Modal: the owner takes no input while the wait runs (the waiting code
    // keeps the thread, so the dialog can't run a loop of its own).
    HWND ownerHwnd = owner != nullptr ? owner->GetSafeHwnd() : nullptr;
    if (modal && ownerHwnd != nullptr && ::IsWindowEnabled(ownerHwnd)) {
      ::EnableWindow(ownerHwnd, FALSE);
      feedback->disabledOwner = ownerHwnd;
    }
    Pump(dialog);
    return feedback;
  }
  bool UpdateFeedback(void* token, DWORD percentage) override {
    auto* feedback = static_cast<CFeedback*>(token);
    if (feedback == nullptr || feedback->dialog == nullptr) return false;
    HWND dialog = feedback->dialog->GetSafeHwnd();
    if (dialog == nullptr) return feedback->dialog->IsCancelled() != FALSE;
    feedback->dialog->SetTotalProgress(static_cast<int>(percentage > 100 ? 100 : percentage));
    Pump(dialog);
    return feedback->dialog->IsCancelled() != FALSE;
  }
  void DestroyFeedback(void* token) override {
    auto* feedback = static_cast<CFeedback*>(token);
    if (feedback == nullptr) return;
    if (feedback->disabledOwner != nullptr && ::IsWindow(feedback->disabledOwner))
      ::EnableWindow(feedback->disabledOwner, TRUE);
    if (feedback->dialog != nullptr) {
      feedback->dialog->Destroy();
      delete feedback->dialog;
    }
    delete feedback;
  }
  void ShowTimeoutWarning(const wchar_t* text) override {
    CBaseInformationDlg<>::ShowFromAnyThread(text, 0, MB_OK | MB_ICONWARNING, -1, nullptr, nullptr);
  }

 private:
  // The dialog's own input and painting while the wait keeps the thread;
  // other windows' messages wait, so that nothing else runs inside the wait.
  static void Pump(HWND dialog) {
    MSG message;
    while (::IsWindow(dialog) && ::PeekMessageW(&message, dialog, 0, 0, PM_REMOVE)) {
      if (::IsDialogMessageW(dialog, &message)) continue;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
};

CPortionedWorkFeedbackUI g_feedbackUI;

}  // namespace

CPortionedTodoFeedBackDlg::CPortionedTodoFeedBackDlg(const wchar_t* text)
    : CProgressMessageDlg(MainWindowOfThread(), IDD_PROGRESS_MESSAGE), m_strText(text != nullptr ? text : L"") {}

BOOL CPortionedTodoFeedBackDlg::OnInitDialog() {
  CProgressMessageDlg::OnInitDialog();
  CWnd* main = MainWindowOfThread();
  CentreOver(GetSafeHwnd(), main != nullptr ? main->GetSafeHwnd() : nullptr);
  // It stays a pop-up owned by the main window: the wait keeps the GUI
  // thread, and a child would be clipped by (and paint with) its parent.
  SetWindowText(m_strText);
  ShowWindow(SW_SHOW);
  EnableCancel(TRUE);
  ShowCancel(SW_SHOW);
  SetText1(m_strText);
  return TRUE;
}

IWaitFeedbackUI* GetPortionedWorkFeedbackUI() { return &g_feedbackUI; }
