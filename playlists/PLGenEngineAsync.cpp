#include "playlists/PLGenEngineAsync.h"

#include <cwchar>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "foundation/OVThread.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace {

namespace res = sonvera::win32::res;

const wchar_t kRunningText[] = L"Die Liste wird erstellt ...";

// Tries to post the worker's end until the dialog takes it; stops when
// the dialog is gone (it cannot take it any more).
void PostUntilTaken(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  while (::IsWindow(window) && !::PostMessageW(window, message, wParam, lParam)) ::Sleep(10);
}

}  // namespace

// The engine inside the dialog: progress goes to the dialog window as a
// posted message; Run shows the dialog, whose worker runs the generation.
class CPLGenEngineAsync::CEngine : public CPLGenEngine {
 public:
  CEngine(CPLGenEngineAsync& dialog, const CPLGenParameters& parameters, CPLGenLibrary* library)
      : CPLGenEngine(parameters, library), m_dialog(dialog) {}
  void OnProgress(int percent) override {
    HWND window = m_dialog.GetSafeHwnd();
    if (window != nullptr) ::PostMessageW(window, WM_PLGEN_PROGRESS, static_cast<WPARAM>(percent), 0);
  }
  bool Run() override {
    m_dialog.m_nResult = 0;
    m_dialog.DoModal();
    m_dialog.WaitForWorker();
    return m_dialog.m_nResult != 0;
  }

 private:
  CPLGenEngineAsync& m_dialog;
};

CPLGenEngineAsync::CPLGenEngineAsync(const CPLGenParameters& parameters, CPLGenLibrary* library)
    : CProgressMessageDlg(nullptr, IDD_PROGRESS_1BAR_2TXT),
      m_pEngine(std::make_unique<CEngine>(*this, parameters, library)),
      m_hWorkerDone(::CreateEventW(nullptr, TRUE, TRUE, nullptr)) {
  m_pEngine->SetReportShower(ShowPLGenReport);
}

CPLGenEngineAsync::~CPLGenEngineAsync() {
  WaitForWorker();
  if (m_hWorkerDone != nullptr) ::CloseHandle(m_hWorkerDone);
}

void CPLGenEngineAsync::WaitForWorker() {
  if (m_hWorkerDone == nullptr || ::WaitForSingleObject(m_hWorkerDone, 0) == WAIT_OBJECT_0) return;
  // A worker that has posted its end is only on its way out; one still
  // generating is cancelled and stops at its next step.
  if (!m_bGenerated) m_pEngine->Cancel();
  CBaseInformationDlg<void>::WaitServingRequests(1, &m_hWorkerDone, false, INFINITE);
}

CPLGenEngine& CPLGenEngineAsync::GetEngine() { return *m_pEngine; }

UINT CPLGenEngineAsync::WorkerProc(LPVOID parameter) {
  auto* self = static_cast<CPLGenEngineAsync*>(parameter);
  // The generation body itself, not the slot that shows the dialog.
  const bool result = self->m_pEngine->Generate();
  self->m_nResult = result ? 1 : 0;
  self->m_bGenerated = true;
  // Posted after every progress message of the run, so it arrives last.
  const HANDLE done = self->m_hWorkerDone;
  PostUntilTaken(self->GetSafeHwnd(), WM_COMMAND, IDOK, 0);
  ::SetEvent(done);
  return 0;
}

BOOL CPLGenEngineAsync::OnInitDialog() {
  CProgressMessageDlg::OnInitDialog();
  if (m_hWorkerDone != nullptr) ::ResetEvent(m_hWorkerDone);
  m_bGenerated = false;
  m_bWorkerStarted = m_hWorkerDone != nullptr &&
                     COVJorvoThread::CreateAndResume(&CPLGenEngineAsync::WorkerProc, this, L"PLGenEngineAsync") != FALSE;
  if (!m_bWorkerStarted) {
    if (m_hWorkerDone != nullptr) ::SetEvent(m_hWorkerDone);
    m_nResult = 0;
    EndDialog(IDCANCEL);
    return TRUE;
  }
  SetText1(kRunningText);
  return TRUE;
}

void CPLGenEngineAsync::OnCancel() {
  // The dialog stays until the worker has seen the flag and posts IDOK.
  CProgressMessageDlg::OnCancel();
  m_pEngine->Cancel();
}

void CPLGenEngineAsync::OnOK() { EndDialog(IDOK); }

LRESULT CPLGenEngineAsync::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PLGEN_PROGRESS) {
    const int percent = static_cast<int>(wParam);
    SetProgress(percent);
    wchar_t text[32];
    std::swprintf(text, 32, L"%i %%", percent);
    SetText2(text);
    return 0;
  }
  return CProgressMessageDlg::WindowProc(message, wParam, lParam);
}

// ---- the report --------------------------------------------------------------

void CReportDlg::RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER;
    d.cx = 396;
    d.cy = 305;
    d.title = L"Report";
    d.font = res::DialogFont{8, L"MS Sans Serif", 0, 0, 1};
    d.items = {
        res::ChildControl(IDOK, L"Button", L"OK", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 339, 284, 50, 14),
        res::ChildControl(IDC_REPORT_TEXT, L"Edit", L"",
                          WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL |
                              WS_BORDER | WS_TABSTOP,
                          7, 7, 382, 272),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CReportDlg::CReportDlg(const wchar_t* text, CWnd* parent) : CJorvoDlg(IDD, parent), m_sText(text != nullptr ? text : L"") {
  RegisterTemplate();
  SetHelpTopicName(L"Report");
}

BOOL CReportDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  UpdateData(FALSE);
  return TRUE;
}

void CReportDlg::DoDataExchange(CDataExchange* pDX) {
  CJorvoDlg::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_REPORT_TEXT, m_sText);
}

void ShowPLGenReport(const wchar_t* text) {
  CReportDlg dialog(text, nullptr);
  dialog.DoModal();
}
