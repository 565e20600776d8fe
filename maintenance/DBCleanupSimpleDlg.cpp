/*
 * Runs the library clean-up in one modal dialog. An optimisation thread goes first; a timer polls
 * its flag, and the first tick after the thread has ended runs the check on the GUI thread. The
 * check fills m_scanner, may ask about volumes and folders, and leaves a summary; the changes are
 * written from OnOK. SetProgress pumps messages, so the user can end the dialog while the check is
 * still on the stack: m_bEnded makes the later steps stop, and m_bChecked keeps the check from
 * starting twice. RunLibraryCleanup keeps background activity suspended and passes the same
 * scanner on to the detailed dialog.
 */
#include "maintenance/DBCleanupSimpleDlg.h"

#include "foundation/ResString.h"

#include <iterator>
#include <mutex>

#include <atomic>

#include "foundation/BkgActivityController.h"
#include "foundation/OVThread.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/DBCleanUpDlg.h"
#include "maintenance/DBCleanupDestFolderDlg.h"
#include "maintenance/DBCleanupMissingVolumesDlg.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/UniButton.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

constexpr UINT_PTR kCheckTimer = 1;

// The two %i of kStrResult are filled by position in RunCheck: first the repointed files, then the
// records to remove. A changed text has to keep that order.
const sonvera::win32::StringResource kStrings[] = {
    {CDBCleanupSimpleDlg::kStrQuestion,
     L"Die Datenbankoptimierung erm\u00f6glicht Datenbankeintr\u00e4ge, die auf verschobene oder nicht mehr "
     L"existierende Dateien verweisen, bequem zu \u00e4ndern oder zu l\u00f6schen.\nDieser Vorgang kann einige "
     L"Minuten in Anspruch nehmen."},
    {CDBCleanupSimpleDlg::kStrAfterImport,
     L"Die Datenbank wurde erfolgreich importiert. Es werden jetzt die Dateiverkn\u00fcpfungen \u00fcberpr\u00fcft "
     L"(gel\u00f6schte und verschobene Dateien)..."},
    {CDBCleanupSimpleDlg::kStrResult,
     L"Es konnten %i verschobene oder umbenannte Dateien neu zugeordnet werden.\n%i nicht zugeordnete Dateien "
     L"sollten entfernt werden.\nKlicken Sie auf \"OK\", um diese \u00c4nderungen durchzuf\u00fchren oder auf "
     L"\"Erweitert\", um die Funktionen detailliert zu bearbeiten."},
    {CDBCleanupSimpleDlg::kStrNothingToDo,
     L"Es sind keine \u00c4nderungen n\u00f6tig. Alle in der Datenbank enthaltenen Pfade verweisen auf "
     L"existierende Dateien. "},
    {CDBCleanupSimpleDlg::kStrSure, L"Sind Sie sicher? Der Vorgang kann nicht r\u00fcckg\u00e4ngig gemacht werden!"},
    {CDBCleanupSimpleDlg::kStrWriting, L"Die Dateiverkn\u00fcpfungen werden ge\u00e4ndert..."},
    {CDBCleanupSimpleDlg::kStrChecking,
     L"Es werden jetzt die Dateiverkn\u00fcpfungen \u00fcberpr\u00fcft (gel\u00f6schte und verschobene Dateien) ..."},
    {CDBCleanupSimpleDlg::kStrOptimizing, L"Die Musikempfehlungen werden optimiert..."},
};

// The optimisation thread of the process: set while it runs; its end
// signals the event.
std::atomic<bool> g_optimizing{false};
// A manual-reset event that starts signalled, so a wait before the first run returns at once. One
// handle serves the whole process.
HANDLE OptimizeDone() {
  static HANDLE done = ::CreateEventW(nullptr, TRUE, TRUE, nullptr);
  return done;
}

UINT OptimizeRecommendations(LPVOID) {
  CDatabaseHandler::OptimizeAnalysis();
  // Cleared before the event is signalled, so that a thread woken by the wait in OnCancel already
  // finds IsOptimizing() false.
  g_optimizing = false;
  ::SetEvent(OptimizeDone());
  return 0;
}

// Starts "LirumOptimize" unless it runs; false when it could not start.
bool StartOptimizing() {
  bool idle = false;
  // Only the caller that turns the flag from false to true goes on; a second one gets false while
  // the first thread runs.
  if (!g_optimizing.compare_exchange_strong(idle, true)) return false;
  ::ResetEvent(OptimizeDone());
  if (COVJorvoThread::CreateAndResume(&OptimizeRecommendations, nullptr, L"LirumOptimize")) return true;
  // Without a thread nobody else would clear the flag, and the timer in WindowProc would wait for
  // it forever.
  g_optimizing = false;
  ::SetEvent(OptimizeDone());
  return false;
}

constexpr auto& Item = res::ChildControl;

}  // namespace

void CDBCleanupSimpleDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 260;
    d.cy = 112;
    d.title = L"Datenbankbereinigung";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // OK and "Erweitert" start disabled until the check has a result. The template has no item for
    // IDC_PROGRESS, so the bar is tested for null wherever it is used.
    d.items = {
        Item(IDC_STATIC2, L"Static",
             L"Es werden jetzt die Dateiverkn\u00fcpfungen \u00fcberpr\u00fcft (gel\u00f6schte und verschobene "
             L"Dateien) ...",
             SS_LEFT | WS_VISIBLE, 8, 22, 244, 42),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_DISABLED, 94, 92, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 148, 92, 50, 14),
        Item(IDC_EXPERT, L"Button", L"Erweitert", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_DISABLED, 202, 92,
             50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

// Static and registering by itself, so the texts can be fetched before a dialog object exists.
OvString CDBCleanupSimpleDlg::Text(UINT id) {
  RegisterResources();
  return LoadResString(id);
}

CDBCleanupSimpleDlg::CDBCleanupSimpleDlg(bool afterImport, CWnd* pParent)
    : CJorvoDlg(IDD, pParent), m_bAfterImport(afterImport), m_scanner(this) {
  RegisterResources();
  SetHelpTopicName(L"DB_CleanUpSimple");
}

CDBCleanupSimpleDlg::~CDBCleanupSimpleDlg() = default;

void CDBCleanupSimpleDlg::MapLayoutControls() {
  RegisterControl(L"IDC_PROGRESS", IDC_PROGRESS, nullptr, this);
  RegisterControl(L"IDC_STATIC2", IDC_STATIC2, nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_EXPERT", IDC_EXPERT, nullptr, this);
}

BOOL CDBCleanupSimpleDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  for (UINT id : {UINT(IDOK), UINT(IDCANCEL), UINT(IDC_EXPERT)})
    if (COV_UniButton* button = GetUniButton(id); button != nullptr && button->GetSafeHwnd() != nullptr)
      button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_PROGRESS)) bar->SetLevelOffset(100);
  EnableButton(IDOK, false);
  EnableButton(IDC_EXPERT, false);
  // The disabled button is only the visible part: OnCancel and CanCancel also refuse after an
  // import, which covers Esc and the close box.
  if (m_bAfterImport) {
    SetText(Text(kStrAfterImport));
    EnableButton(IDCANCEL, false);
  }
  // The music recommendations are optimised first; the check starts with
  // the first timer tick after the thread ended.
  if (!IsOptimizing() && StartOptimizing()) SetText(Text(kStrOptimizing));
  ::SetTimer(m_hWnd, kCheckTimer, 100, nullptr);
  return TRUE;
}

bool CDBCleanupSimpleDlg::IsOptimizing() { return g_optimizing.load(); }

LRESULT CDBCleanupSimpleDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kCheckTimer) {
    // The timer is left running here, so the flag is looked at again with the next tick, about
    // every 100 ms.
    if (IsOptimizing()) return 0;
    ::KillTimer(m_hWnd, kCheckTimer);
    if (!m_bChecked) {
      // Set before the call, because RunCheck pumps messages and KillTimer does not remove a
      // WM_TIMER that is already queued; such a tick would otherwise start a second check inside
      // the first.
      m_bChecked = true;
      RunCheck();
    }
    return 0;
  }
  // m_bChecked is already true while the check runs, so the enabled state of the button is what
  // tells that there is a result to show.
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_EXPERT) {
    // The detailed list is shown on the same result once this dialog is
    // gone.
    if (HWND expert = ControlWindow(IDC_EXPERT); m_bChecked && !m_bEnded && expert != nullptr &&
                                                  ::IsWindowEnabled(expert)) {
      m_bEnded = true;
      EndDialog(IDC_EXPERT);
    }
    return 0;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

void CDBCleanupSimpleDlg::RunCheck() {
  // Volumes that are not mounted are asked about on this dialog.
  CWnd* oldParent = CDBCleanupMissingVolumesDlg::SetQuestionParent(this);
  auto oldQuestion = CScanDisplacedDBFiles::SetMissingVolumeQuestion(&CDBCleanupMissingVolumesDlg::Ask);
  const bool collected = m_scanner.CollectLibrary();
  // Question and parent are static settings. They are put back before any of the returns below, or
  // the parent would keep pointing at this dialog after it is gone.
  CScanDisplacedDBFiles::SetMissingVolumeQuestion(oldQuestion);
  CDBCleanupMissingVolumesDlg::SetQuestionParent(oldParent);
  if (!collected) {
    // A cancel during collecting has already ended the dialog with IDCANCEL; a second EndDialog
    // would replace that result.
    if (!m_bEnded) EndDialog(IDOK);
    m_bEnded = true;
    return;
  }
  if (m_bEnded) return;
  if (m_scanner.GetMissingCount() > 0) {
    // Where to look for the moved files: without "Start" nothing is
    // searched and the records are only counted for removal.
    CDBCleanupDestFolderDlg folders(&m_scanner, this);
    if (folders.DoModal() != IDOK) m_scanner.SetSearchFolders(nullptr);
    if (m_bEnded) return;
    m_scanner.SearchMovedFiles();
    if (m_bEnded) return;
    OvString text;
    // With 12 repointed files and 3 records to remove the text reads "Es konnten 12 ..." and "3
    // nicht zugeordnete ...".
    text.Format(static_cast<const wchar_t*>(Text(kStrResult)), m_scanner.GetRepointedCount(),
                m_scanner.GetRemoveCount());
    SetText(text);
    EnableButton(IDC_EXPERT, true);
  } else if (m_bAfterImport && !m_scanner.HasVolumesToRemove()) {
    // After an import with nothing missing and no volume to remove there is nothing to confirm, so
    // the dialog closes by itself.
    m_bEnded = true;
    EndDialog(IDOK);
    return;
  } else {
    SetText(Text(kStrNothingToDo));
  }
  EnableButton(IDOK, true);
  // Return now means "OK", not the button that had the focus while OK was
  // disabled.
  ::SendMessageW(m_hWnd, DM_SETDEFID, IDOK, 0);
  if (HWND ok = ControlWindow(IDOK)) ::SetFocus(ok);
  if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_PROGRESS)) bar->SetLevel(100.0f, false, 0, true);
}

void CDBCleanupSimpleDlg::OnOK() {
  if (!m_bChecked || m_bEnded) return;
  // OnOK can be reached without a click on the button, so a disabled OK has to be refused here as
  // well.
  if (HWND ok = ControlWindow(IDOK); ok != nullptr && !::IsWindowEnabled(ok)) return;
  if (m_scanner.GetMissingCount() > 0 || m_scanner.HasVolumesToRemove()) {
    if (::MessageBoxW(m_hWnd, Text(kStrSure), L"Datenbankbereinigung", MB_YESNO | MB_ICONQUESTION) != IDYES)
      return;
    // Progress reported during the writing pumps messages; with OK disabled, the check above turns
    // away a second OK.
    EnableButton(IDOK, false);
    EnableButton(IDCANCEL, false);
    EnableButton(IDC_EXPERT, false);
    SetText(Text(kStrWriting));
    std::wstring errors;
    m_scanner.ApplyChanges(&errors);
    // Every failure at once, after the writing went on past it.
    if (!errors.empty()) ::MessageBoxW(m_hWnd, errors.c_str(), L"Datenbankbereinigung", MB_OK | MB_ICONINFORMATION);
  }
  m_bEnded = true;
  EndDialog(IDOK);
}

void CDBCleanupSimpleDlg::OnCancel() {
  if (m_bAfterImport || m_bEnded) return;
  if (IsOptimizing()) {
    // The analysis is asked to stop; the dialog waits for the thread.
    CDatabaseHandler::StopAnalysisWork();
    ::WaitForSingleObject(OptimizeDone(), 100000);
  }
  // This call may come from the message pump inside a running check. The scanner is told to stop,
  // and RunCheck then leaves at its next test of m_bEnded.
  m_scanner.Cancel();
  m_bEnded = true;
  EndDialog(IDCANCEL);
}

// The position counts in thousandths and the bar in percent: 250 becomes 25.0, and 1000 the full
// 100.0.
void CDBCleanupSimpleDlg::SetProgress(int position, const wchar_t* text) {
  if (COV_PeakMeterCtrl* bar = GetPeakMeterCtrl(IDC_PROGRESS))
    bar->SetLevel(static_cast<float>(position) / 10.0f, false, 0, true);
  if (text != nullptr) SetText(text);
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // PeekMessage has taken WM_QUIT out of the queue, so it is posted again for the outer message
    // loops; otherwise the program would not end.
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      m_scanner.Cancel();
      if (!m_bEnded) EndDialog(IDOK);
      m_bEnded = true;
      return;
    }
    // Gives Tab, Enter and Esc their dialog meaning, which the modal loop cannot do while this
    // function holds the thread.
    if (!::IsDialogMessageW(m_hWnd, &msg)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
}

void CDBCleanupSimpleDlg::SetText(const wchar_t* text) {
  if (HWND control = ControlWindow(IDC_STATIC2)) ::SetWindowTextW(control, text);
}

void CDBCleanupSimpleDlg::EnableButton(UINT id, bool enable) {
  if (HWND control = ControlWindow(id)) ::EnableWindow(control, enable ? TRUE : FALSE);
}

int RunLibraryCleanup(bool afterImport, CWnd* parent) {
  CBkgActivityController* controller = CBkgActivityController::GetInstance();
  // When the suspension is refused no dialog appears, and the caller gets the same IDCANCEL as
  // after a cancel by the user.
  if (controller == nullptr || !controller->Suspend(TRUE)) {
    if (controller != nullptr) controller->Resume();
    return IDCANCEL;
  }
  // Declared before both dialogs, so it is destroyed after them and covers the detailed one too.
  CBkgActivityController::ResumeOnExit resume;
  CDBCleanupSimpleDlg dialog(afterImport, parent);
  int result = static_cast<int>(dialog.DoModal());
  // The first window is closed, but its object still lives and owns the scanner the detailed
  // dialog works on. The result of that dialog replaces IDC_EXPERT for the caller.
  if (result == static_cast<int>(CDBCleanupSimpleDlg::IDC_EXPERT)) {
    CDBCleanUpDlg detailed(&dialog.GetScanner(), parent);
    result = static_cast<int>(detailed.DoModal());
  }
  return result;
}
