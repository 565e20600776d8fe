/*
 * Lets the user set up, start, stop and watch the recording of one web-radio job. The chosen
 * values live in members between the controls and the job: TakeOver reads the controls into them,
 * ApplyToJob writes them to a manual recording job, and UpdateControls paints the buttons from
 * them and from the job's running state. The dialog listens to the job from construction to
 * destruction; notices may come on any thread and are posted to the window, while two timers
 * refresh the controls and the peak meter.
 */
#include "webradio/ui/WebRadioRecordOptionsDlg.h"

#include <cmath>
#include <mutex>

#include "appgui/FolderBrowser.h"
#include "conversion/JobList.h"
#include "platform/win32/commctrl/DateTime.h"
#include "platform/win32/commctrl/Progress.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/recording/JobWebRadio.h"

namespace res = sonvera::win32::res;
using D = CWebRadioRecordOptionsDlg;

namespace {

// Lengths beyond this many days are no valid date-time span.
constexpr double kSpanRange = 3615897.0;

res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

HWND Control(HWND dialog, UINT id) { return ::GetDlgItem(dialog, static_cast<int>(id)); }

// Reads the whole text of a control, or an empty one if the control is missing. The extra
// character makes room for the terminating zero and is cut off afterwards.
std::wstring ItemText(HWND dialog, UINT id) {
  HWND item = Control(dialog, id);
  if (item == nullptr) return L"";
  const int length = ::GetWindowTextLengthW(item);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowTextW(item, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

}  // namespace

void CWebRadioRecordOptionsDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 196;
    d.title = L"Webradioaufnahme";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const short top = 14;  // below the skin's caption band
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    // WS_GROUP on the first radio button of a pair and on the control that follows the pair marks
    // its bounds, so that choosing a button clears its partner but not the other pair. Keep this
    // order when adding controls.
    d.items = {
        Item(D::IDC_GROUP1, L"Button", L"", BS_GROUPBOX, 7, top, 286, 36),
        Item(D::IDC_RECORD, L"Button", L"Aufnahme", BS_AUTOCHECKBOX | BS_PUSHLIKE | WS_TABSTOP, 14, top + 12, 60, 16),
        Item(D::IDC_STOP, L"Button", L"Stop", button, 80, top + 12, 60, 16),
        Item(D::IDC_PEAKMETER, L"msctls_progress32", L"", PBS_SMOOTH, 150, top + 15, 136, 10),
        Item(D::IDC_GROUP2, L"Button", L"", BS_GROUPBOX, 7, top + 40, 286, 56),
        Item(D::IDC_DSC_DURATION, L"Static", L"Dauer der Aufnahme", SS_LEFT, 14, top + 50, 120, 9),
        Item(D::IDC_MANUAL_RECORD, L"Button", L"Manuelle Aufnahme", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 14,
             top + 62, 110, 10),
        Item(D::IDC_TIMED_RECORD, L"Button", L"", BS_AUTORADIOBUTTON, 14, top + 78, 12, 10),
        Item(D::IDC_DURATION, DATETIMEPICK_CLASSW, L"", DTS_TIMEFORMAT | DTS_UPDOWN | WS_TABSTOP | WS_GROUP, 28,
             top + 76, 60, 13),
        Item(D::IDC_DSC_PRELOAD, L"Static", L"Vorlaufzeit", SS_LEFT, 150, top + 50, 60, 9),
        Item(D::IDC_TIME_PRELOAD, L"Edit", L"", edit | ES_NUMBER, 150, top + 61, 24, 12),
        Item(D::IDC_DSC_PRELOAD_TIME, L"Static", L"Minute permanente Aufnahme", SS_LEFT, 178, top + 63, 110, 9),
        Item(D::IDC_DSC_TRANSFER_LIMIT, L"Static", L"Transfer Limit", SS_LEFT, 150, top + 80, 54, 9),
        Item(D::IDC_TRANSFER_LIMIT, L"Edit", L"", edit | ES_NUMBER, 206, top + 78, 44, 12),
        Item(D::IDC_DSC_TRANFER_LIMIT_KB, L"Static", L"KiB", SS_LEFT, 254, top + 80, 20, 9),
        Item(D::IDC_GROUP3, L"Button", L"", BS_GROUPBOX, 7, top + 100, 286, 56),
        Item(D::IDC_DSC_TARGET_DIR, L"Static", L"Zielordner", SS_LEFT, 14, top + 110, 60, 9),
        Item(D::IDC_RECORD_PATH, L"Edit", L"", edit, 14, top + 121, 250, 12),
        Item(D::IDC_BROWSE_TARGET_PATH, L"Button", L"...", button, 268, top + 121, 18, 12),
        Item(D::IDC_DSC_CUT_TITLE, L"Static", L"Titelschnitt", SS_LEFT, 14, top + 140, 50, 9),
        Item(D::IDC_CUT_ON_ID3_TAG, L"Button", L"Titel bei ID-Tag trennen",
             BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 66, top + 139, 100, 10),
        Item(D::IDC_SET_MARKER, L"Button", L"Titelmarker bei ID-Tag setzen", BS_AUTORADIOBUTTON, 170, top + 139, 118,
             10),
        Item(D::IDC_CREATE_TIMER, L"Button", L"Timer erstellen ...", button | WS_GROUP, 7, top + 162, 80, 14),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 189, top + 162, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", button, 243, top + 162, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

// Blocks until the dialog is closed. The result tells how it was closed, not whether a recording
// was started: Record and the folder choice write to the job at once, before OK.
bool RunWebRadioRecordOptionsDialog(CJobWebRadio* job, CWnd* parent) {
  CWebRadioRecordOptionsDlg dialog(job, parent);
  return dialog.DoModal() == IDOK;
}

CWebRadioRecordOptionsDlg::CWebRadioRecordOptionsDlg(CJobWebRadio* job, CWnd* parent)
    : CJorvoDlg(IDD, parent), m_pJob(job) {
  RegisterResources();
  SetHelpTopicName(L"Webradio_Record");
  if (m_pJob != nullptr) {
    // The reference keeps the job alive as long as the dialog may use it. Both this and the
    // listener entry are undone in the destructor.
    m_pJob->AddRef();
    m_pJob->AddListener(this);
    // What a manual recording holds.
    if (dynamic_cast<CWebradioManualRecordJob*>(m_pJob) != nullptr) {
      // Other kinds of job leave the members at their initial values, and ApplyToJob does not
      // write to them either.
      CutAtTitle = m_pJob->GetOptions().IDTagCut;
      Timed = m_pJob->UseTimer;
      TargetFolder = m_pJob->GetOptions().RecordDir;
      const double length = double(m_pJob->TimeSpan.Duration);
      // The length is in days, and the picker can show a time of day only, so whole days are
      // dropped: 1.25 becomes 0.25, shown as 6:00:00. An invalid, zero or negative length leaves
      // the initial value in place.
      if (m_pJob->TimeSpan.Duration.GetStatus() == COleDateTimeSpan::valid && length > 0)
        m_dDuration = length - std::floor(length);
    }
  }
}

// The window handle is cleared first, so that a notice arriving during the teardown posts nothing.
// The listener must be removed before Release, which may end the job's life.
CWebRadioRecordOptionsDlg::~CWebRadioRecordOptionsDlg() {
  m_hTold = nullptr;
  if (m_pJob != nullptr) {
    m_pJob->RemoveListener(this);
    m_pJob->Release();
  }
}

void CWebRadioRecordOptionsDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
}

BOOL CWebRadioRecordOptionsDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  ::SetDlgItemTextW(m_hWnd, IDC_RECORD_PATH, TargetFolder.c_str());
  // The picker shows the length as a time of day (any date will do).
  const long total = std::lround(m_dDuration * 86400.0) % 86400;
  SYSTEMTIME st{};
  st.wYear = 2000;
  st.wMonth = 1;
  st.wDay = 1;
  // Splits the seconds of the day: 5415 gives 1 hour, 90 % 60 = 30 minutes and 15 seconds. The
  // modulo above turns a length that rounds up to a full 86400 into 0, which keeps the hour within
  // 0 to 23.
  st.wHour = static_cast<WORD>(total / 3600);
  st.wMinute = static_cast<WORD>(total / 60 % 60);
  st.wSecond = static_cast<WORD>(total % 60);
  ::SendDlgItemMessageW(m_hWnd, IDC_DURATION, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
  // From here on Tell reaches the window. The dialog has been a listener since its construction,
  // but earlier notices find no handle and are dropped; the UpdateControls call below makes up for
  // them.
  m_hTold = m_hWnd;
  ::SetTimer(m_hWnd, kUpdateTimer, 500, nullptr);
  // The meter shows the peak of the sound the job received, in percent of
  // full scale.
  ::SendDlgItemMessageW(m_hWnd, IDC_PEAKMETER, PBM_SETRANGE32, 0, 100);
  ::SendDlgItemMessageW(m_hWnd, IDC_PEAKMETER, PBM_SETPOS, 0, 0);
  ::SetTimer(m_hWnd, kPeakTimer, 100, nullptr);
  UpdateControls();
  return TRUE;
}

// Posting does not wait for the dialog's thread, so the job's thread is not held up by the window,
// nor can the two block each other here.
void CWebRadioRecordOptionsDlg::Tell() {
  // Any thread: the dialog's own thread updates the controls.
  if (HWND window = m_hTold.load()) ::PostMessageW(window, kJobChanged, 0, 0);
}

// Paints from the members, so a click has to go through TakeOver first or the next timer tick
// would set the buttons back. The folder and length fields keep their content, because this runs
// twice a second while the user may be typing.
void CWebRadioRecordOptionsDlg::UpdateControls() {
  if (m_hWnd == nullptr) return;
  ::CheckDlgButton(m_hWnd, IDC_MANUAL_RECORD, Timed ? BST_UNCHECKED : BST_CHECKED);
  ::CheckDlgButton(m_hWnd, IDC_TIMED_RECORD, Timed ? BST_CHECKED : BST_UNCHECKED);
  ::EnableWindow(Control(m_hWnd, IDC_DURATION), Timed ? TRUE : FALSE);
  ::CheckDlgButton(m_hWnd, IDC_CUT_ON_ID3_TAG, CutAtTitle ? BST_CHECKED : BST_UNCHECKED);
  ::CheckDlgButton(m_hWnd, IDC_SET_MARKER, CutAtTitle ? BST_UNCHECKED : BST_CHECKED);
  const bool recording = m_pJob != nullptr && m_pJob->IsRunning();
  ::CheckDlgButton(m_hWnd, IDC_RECORD, recording ? BST_CHECKED : BST_UNCHECKED);
  // What the recording writes cannot change while it runs.
  for (UINT id : {IDC_RECORD_PATH, IDC_BROWSE_TARGET_PATH, IDC_CUT_ON_ID3_TAG, IDC_SET_MARKER})
    ::EnableWindow(Control(m_hWnd, id), recording ? FALSE : TRUE);
}

// Needs the dialog's window, so call it while the controls exist. It changes the members alone;
// the job learns of the values through ApplyToJob.
void CWebRadioRecordOptionsDlg::TakeOver() {
  Timed = ::IsDlgButtonChecked(m_hWnd, IDC_TIMED_RECORD) == BST_CHECKED;
  CutAtTitle = ::IsDlgButtonChecked(m_hWnd, IDC_CUT_ON_ID3_TAG) == BST_CHECKED;
  TargetFolder = ItemText(m_hWnd, IDC_RECORD_PATH);
  SYSTEMTIME st{};
  const bool valid = ::SendDlgItemMessageW(m_hWnd, IDC_DURATION, DTM_GETSYSTEMTIME, 0,
                                           reinterpret_cast<LPARAM>(&st)) == GDT_VALID;
  const double hours = valid ? st.wHour : -1, minutes = valid ? st.wMinute : -1, seconds = valid ? st.wSecond : -1;
  // The length is a fraction of a day: 1:30:00 gives 1/24 + 30/1440 = 0.0625.
  m_dDuration = hours / 24.0 + minutes / 1440.0 + seconds / 86400.0;
}

// Writes the members as they stand, so TakeOver should run first to catch what the user typed
// last. Jobs other than a manual recording are left unchanged.
void CWebRadioRecordOptionsDlg::ApplyToJob() {
  if (m_pJob == nullptr || dynamic_cast<CWebradioManualRecordJob*>(m_pJob) == nullptr) return;
  m_pJob->GetOptions().IDTagCut = CutAtTitle;
  m_pJob->UseTimer = Timed;
  m_pJob->GetOptions().RecordDir = TargetFolder;
  // The schedule runs from now for the chosen length.
  const COleDateTime now = COleDateTime::GetCurrentTime();
  // First and last day are the same, and both come from one reading of the clock, as does the
  // start time; separate readings around midnight could disagree.
  m_pJob->TimeSpan.FirstDay = JobDateOnly(now);
  m_pJob->TimeSpan.LastDay = JobDateOnly(now);
  // The fraction of a date value is its time of day: 45000.75 gives 0.75, which is 18:00.
  m_pJob->TimeSpan.StartTime = COleDateTime(double(now) - std::floor(double(now)));
  COleDateTimeSpan length(m_dDuration);
  if (m_dDuration < -kSpanRange || m_dDuration > kSpanRange) length.SetStatus(COleDateTimeSpan::invalid);
  m_pJob->TimeSpan.Duration = length;
}

// Creates a separate job for the same station; the dialog's own job is not changed. The new job
// enters the job list only if the user accepts its properties.
void CWebRadioRecordOptionsDlg::CreateTimer() {
  if (m_pJob == nullptr) return;
  auto* timer = new CJobWebRadio(m_pJob->GetStation());
  // Holds the job while its properties are edited and while it is added. The Release at the end
  // gives up this reference on both paths, so a job the user declined does not stay behind.
  timer->AddRef();
  if (timer->EditProperties(this)) {
    CJobList* jobs = CJobList::GetInstance();
    jobs->Lock(INFINITE);
    jobs->AddTail(timer);
    jobs->Unlock();
  }
  timer->Release();
}

void CWebRadioRecordOptionsDlg::OnOK() {
  // The order matters: the controls are read first, then the job is written, and only then does
  // the base class close the dialog. OK does not start a recording.
  TakeOver();
  ApplyToJob();
  CJorvoDlg::OnOK();
}

BOOL CWebRadioRecordOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_RECORD:
        // The settings must be in the job before it starts. While it is running a click changes
        // nothing in the job.
        if (m_pJob != nullptr && !m_pJob->IsRunning()) {
          TakeOver();
          ApplyToJob();
          m_pJob->StartJob();
        }
        // The Record button is a check box that has toggled itself by now. Repainting sets it back
        // to the job's real state, so it stays pressed during a recording and comes up again if
        // the start failed.
        UpdateControls();
        return TRUE;
      case IDC_STOP:
        if (m_pJob != nullptr) m_pJob->StopJob();
        UpdateControls();
        return TRUE;
      case IDC_MANUAL_RECORD:
      case IDC_TIMED_RECORD:
      case IDC_CUT_ON_ID3_TAG:
      case IDC_SET_MARKER:
        // Takes the new choice into the members before repainting, which also enables or disables
        // the length field. The job gets it later, with Record, OK or a chosen folder.
        TakeOver();
        UpdateControls();
        return TRUE;
      case IDC_BROWSE_TARGET_PATH: {
        // The typed folder becomes the browser's starting value, and the other controls are read
        // too, because ApplyToJob below writes all the settings.
        TakeOver();
        OvOSAL::OvString chosen(TargetFolder.c_str());
        if (ShowFolderBrowser(nullptr, chosen, this, 0)) {
          // Trailing slashes are cut while more than three characters remain: "D:\Musik\" becomes
          // "D:\Musik", but the root "D:\" keeps its slash, without which it would mean the
          // drive's current folder.
          std::wstring path = static_cast<const wchar_t*>(chosen);
          while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
          TargetFolder = path;
          ApplyToJob();
          ::SetDlgItemTextW(m_hWnd, IDC_RECORD_PATH, TargetFolder.c_str());
        }
        UpdateControls();
        return TRUE;
      }
      case IDC_CREATE_TIMER:
        CreateTimer();
        return TRUE;
      default:
        break;
    }
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

LRESULT CWebRadioRecordOptionsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The timer comes on top of the posted notices, so that a change of the running state shows
  // within about half a second even without a notice.
  if (message == kJobChanged || (message == WM_TIMER && wParam == kUpdateTimer)) {
    UpdateControls();
    return 0;
  }
  if (message == WM_TIMER && wParam == kPeakTimer) {
    // Asked ten times a second; without a job the meter is kept at 0.
    const int level = m_pJob != nullptr ? m_pJob->TakePeakLevel() : 0;
    ::SendDlgItemMessageW(m_hWnd, IDC_PEAKMETER, PBM_SETPOS, WPARAM(level), 0);
    return 0;
  }
  if (message == WM_DESTROY) {
    // Cleared at the start of the destruction, so that other threads stop posting to a handle that
    // is about to become invalid. The base class still gets the message afterwards.
    m_hTold = nullptr;
    ::KillTimer(m_hWnd, kUpdateTimer);
    ::KillTimer(m_hWnd, kPeakTimer);
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
