/*
 * Keeps one stored mode and end time, lets the user edit them in a modal dialog, and on the end
 * time runs a modal countdown that leads to the power-off. Both values live in the global settings
 * g_regSleepTimer_LastMode and g_regSleepTimer_ConfiguredTimeOfShutdown: Configure writes them
 * from the dialog's GetResult, IsDue compares them with the clock, and Execute clears them. A
 * periodic caller drives this through RunSleepTimerIfDue. The stored mode and the dialog's radio
 * index number the same choices differently, and InitFromSettings and GetResult translate between
 * them. Each dialog registers its own template before it is shown.
 */
#include "app/SleepTimer.h"

#include "app/SystemServices.h"
#include "platform/win32/process/ExitWindows.h"
#include "platform/win32/security/Token.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "config/SettingsPlayer.h"
#include "platform/win32/commctrl/DateTime.h"
#include "platform/win32/process/CommandLine.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;

namespace {

// Null selects the system clock. It is atomic so that SetClock may run while another thread is in
// Now.
std::atomic<CSleepTimerManager::Clock> g_clock{nullptr};

constexpr __time64_t kTwoHours = 7200;

// Dialog items here are shown with the dialog.
res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  // WS_VISIBLE is added here, so the item lists below give just the styles that differ.
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

void MakeDialogButton(COV_UniButton& button) {
  // Without a window there are no flags to change; the dialogs therefore call this after the base
  // class's OnInitDialog.
  if (button.GetSafeHwnd() != nullptr) button.ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
}

SYSTEMTIME ToSystemTime(const CTime& time) {
  // The day of the week and the milliseconds stay 0. The CTime getters give local time, which is
  // what the pickers show.
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(time.GetYear());
  st.wMonth = static_cast<WORD>(time.GetMonth());
  st.wDay = static_cast<WORD>(time.GetDay());
  st.wHour = static_cast<WORD>(time.GetHour());
  st.wMinute = static_cast<WORD>(time.GetMinute());
  st.wSecond = static_cast<WORD>(time.GetSecond());
  return st;
}

void SetPicker(HWND dialog, int id, const CTime& time) {
  // The whole date and time is sent to each picker; the picker's own format decides which part is
  // shown.
  SYSTEMTIME st = ToSystemTime(time);
  ::SendDlgItemMessageW(dialog, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

bool GetPicker(HWND dialog, int id, SYSTEMTIME& st) {
  // The window check comes first because SendDlgItemMessageW returns 0 for a missing control, and
  // GDT_VALID is 0 too. Without it, a missing picker would count as read and `st` would hold stale
  // values. On false the callers keep their old value.
  return ::GetDlgItem(dialog, id) != nullptr &&
         ::SendDlgItemMessageW(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) == GDT_VALID;
}

// A duration is carried as a time of day on a fixed date, since the picker edits times of day.
// Hence it has to stay below 24 hours, and just its hour, minute and second carry meaning.
CTime DurationTime(int hours, int minutes, int seconds) { return CTime(1980, 1, 1, hours, minutes, seconds); }

}  // namespace

// ---- the manager ------------------------------------------------------------------

CSleepTimerManager::CSleepTimerManager() = default;
CSleepTimerManager::~CSleepTimerManager() = default;

void CSleepTimerManager::SetClock(Clock clock) { g_clock = clock; }

__time64_t CSleepTimerManager::Now() {
  // The pointer is loaded once, so the one tested is the one called even if SetClock runs in
  // between.
  if (Clock clock = g_clock.load()) return clock();
  return CTime::GetCurrentTime().GetTime();
}

bool CSleepTimerManager::IsActive() const {
  // An end time equal to now still counts as active.
  return static_cast<int>(g_regSleepTimer_LastMode) != 0 &&
         static_cast<LONGLONG>(g_regSleepTimer_ConfiguredTimeOfShutdown) >= Now();
}

// Finds the moment at which the clock crosses the end time by comparing this check with the
// previous one. With an end of 1000, a check at 999 gives false, one at 1001 gives true (1001 >=
// 1000, 999 < 1000), and one at 1002 gives false because the last check is now 1001.
bool CSleepTimerManager::IsDue(__time64_t /*currentTime*/) {
  if (static_cast<int>(g_regSleepTimer_LastMode) == 0) return false;
  const __time64_t now = Now();
  const __time64_t end = static_cast<LONGLONG>(g_regSleepTimer_ConfiguredTimeOfShutdown);
  const bool due = now >= end && m_lastCheck < end;
  // Stored before the countdown opens. The modal dialog keeps dispatching messages while the mode
  // is still set, so a further periodic check during the countdown must find the end time already
  // behind m_lastCheck, or a second countdown would start.
  m_lastCheck = now;
  return due;
}

bool CSleepTimerManager::PowerOff() {
  // ExitWindowsEx needs this privilege enabled in the process token. The result is not looked at
  // here; a refusal shows up in the result of ExitWindowsEx.
  EnablePrivilege(SE_SHUTDOWN_NAME);
  // True means that the request was accepted, not that the PC is already off; the program goes on
  // running for a while.
  return ExitWindowsEx(EWX_POWEROFF, SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_APPLICATION) != FALSE;
}

bool CSleepTimerManager::Execute() {
  CSleepTimerExecutionDlg dialog(nullptr, m_countdownSeconds);
  const INT_PTR result = dialog.DoModal();
  // Cleared whatever the dialog returned and before the power-off, so the next start of the
  // program does not find this end time still set.
  g_regSleepTimer_LastMode = 0;
  g_regSleepTimer_ConfiguredTimeOfShutdown = 0;
  // An expired countdown and a press of OK both arrive as IDOK. Cancelling, or a power-off that is
  // refused, falls through to the listeners.
  if (result == IDOK && PowerOff()) return true;
  Notify();
  return false;
}

INT_PTR CSleepTimerManager::Configure(CWnd* parent) {
  CSleepTimerConfigurationDlg dialog(parent);
  // One reading serves the whole initialisation, so the test for an expired timer and the
  // remaining time agree.
  const __time64_t now = Now();
  dialog.InitFromSettings(static_cast<LONGLONG>(g_regSleepTimer_ConfiguredTimeOfShutdown),
                          static_cast<int>(g_regSleepTimer_LastMode), now);
  const INT_PTR result = dialog.DoModal();
  if (result == IDOK) {
    int mode = 0;
    __time64_t end = 0;
    // The clock is read again, because a duration counts from the moment the dialog is confirmed
    // and not from when it was opened.
    dialog.GetResult(Now(), mode, end);
    g_regSleepTimer_LastMode = mode;
    g_regSleepTimer_ConfiguredTimeOfShutdown = end;
  }
  Notify();
  return result;
}

void CSleepTimerManager::Notify() {
  ForEachListener([&](ISleepTimerNotification* listener) { listener->OnSleepTimerChanged(); });
}

bool RunSleepTimerIfDue() {
  CSleepTimerManager* manager = CSleepTimerManager::GetInstance();
  // A true from IsDue is used up by the call and does not come back for the same end time, so
  // Execute has to follow directly.
  if (manager == nullptr || !manager->IsDue(CSleepTimerManager::Now())) return false;
  return manager->Execute();
}

// ---- the configuration dialog -------------------------------------------------------

void CSleepTimerConfigurationDlg::RegisterResources() {
  static std::once_flag once;
  // The constructor calls this for each dialog object, but the template needs registering once per
  // process.
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 287;
    d.cy = 222;
    d.title = L"Automatisches Herunterfahren des PC";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD picker = DTS_RIGHTALIGN | WS_TABSTOP;
    // The three radio buttons form one group, which starts at WS_GROUP on the first of them. No
    // later item has that style, so they clear each other although pickers and texts lie between
    // them. A new item with WS_GROUP in between would split the group.
    d.items = {
        Item(5316, L"Static",
             L"Sonvera kann den PC automatisch herunterfahren und ausschalten, beispielsweise nachdem eine Aufnahme "
             L"beendet ist.\r\n\r\nBitte beachten Sie, dass Sonvera zu diesem Zeitpunkt laufen muss, um das "
             L"Herunterfahren veranlassen zu k\u00f6nnen.",
             SS_LEFT, 10, 10, 267, 60),
        Item(IDC_GROUP, L"Button", L"Automatisches Herunterfahren", BS_GROUPBOX, 10, 76, 267, 116),
        Item(IDC_NO_SHUTDOWN, L"Button", L"Deaktiviert", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 20, 92, 120,
             12),
        Item(IDC_SHUTDOWN_IN, L"Button", L"In: ", BS_AUTORADIOBUTTON, 20, 116, 40, 12),
        Item(IDC_DURATION_START, DATETIMEPICK_CLASSW, L"", DTS_TIMEFORMAT | DTS_UPDOWN | picker, 64, 114, 70, 14),
        Item(5317, L"Static", L"Stunden", SS_LEFT, 140, 117, 60, 9),
        Item(IDC_SHUTDOWN_AT, L"Button", L"Am:", BS_AUTORADIOBUTTON, 20, 142, 40, 12),
        Item(IDC_SHUTDOWN_DATE, DATETIMEPICK_CLASSW, L"", DTS_SHORTDATEFORMAT | picker, 64, 140, 80, 14),
        Item(5318, L"Static", L"um:", SS_LEFT, 150, 143, 20, 9),
        Item(IDC_TIME_START, DATETIMEPICK_CLASSW, L"", DTS_TIMEFORMAT | DTS_UPDOWN | picker, 174, 140, 70, 14),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 173, 200, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP, 227, 200, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CSleepTimerConfigurationDlg::CSleepTimerConfigurationDlg(CWnd* pParent) : CJorvoDlg(IDD, pParent) {
  RegisterResources();
  // Defaults for a dialog that is shown without InitFromSettings: two hours from now in both
  // forms, with the timer off.
  const CTime later(CSleepTimerManager::Now() + kTwoHours);
  m_date = later;
  m_timeOfDay = later;
  m_duration = DurationTime(2, 0, 0);
}

void CSleepTimerConfigurationDlg::SetDuration(int hours, int minutes, int seconds) {
  m_duration = DurationTime(hours, minutes, seconds);
}

// Stored mode 1 (a date and time) becomes radio 2, stored mode 2 (a duration) becomes radio 1. An
// end time before `now` is treated like mode 0. The fields of the choices not selected get the
// two-hour default, so switching to them shows a usable value.
void CSleepTimerConfigurationDlg::InitFromSettings(__time64_t endTime, int mode, __time64_t now) {
  const CTime later(now + kTwoHours);
  if (endTime >= now && mode == 1) {
    m_date = CTime(endTime);
    m_timeOfDay = CTime(endTime);
    m_duration = DurationTime(2, 0, 0);
    m_nRadio = 2;
  } else if (endTime >= now && mode == 2) {
    // A time left beyond what the picker can show is shown as 23:59:59.
    const __time64_t left = endTime - now;
    if (left > 23 * 3600 + 59 * 60 + 59) {
      m_duration = DurationTime(23, 59, 59);
    } else {
      // With 5400 seconds left this gives 5400 / 3600 = 1 hour, 5400 % 3600 / 60 = 30 minutes and
      // 0 seconds.
      m_duration = DurationTime(static_cast<int>(left / 3600), static_cast<int>(left % 3600 / 60),
                                static_cast<int>(left % 60));
    }
    m_date = later;
    m_timeOfDay = later;
    m_nRadio = 1;
  } else {
    m_date = later;
    m_timeOfDay = later;
    m_duration = DurationTime(2, 0, 0);
    m_nRadio = 0;
  }
}

// Works from the members alone, not from the controls, so it can be called after the dialog's
// window is gone.
void CSleepTimerConfigurationDlg::GetResult(__time64_t now, int& mode, __time64_t& endTime) const {
  switch (m_nRadio) {
    case 1:
      mode = 2;
      // Plain seconds are added: 1:30:00 gives now + 3600 + 1800. A change to or from daylight
      // saving time in between does not alter the length.
      endTime = now + m_duration.GetHour() * 3600 + m_duration.GetMinute() * 60 + m_duration.GetSecond();
      break;
    case 2:
      mode = 1;
      // The day comes from one picker and the time from the other. The -1 leaves it to the C
      // runtime to decide whether daylight saving time applies on that day.
      endTime = CTime(m_date.GetYear(), m_date.GetMonth(), m_date.GetDay(), m_timeOfDay.GetHour(),
                      m_timeOfDay.GetMinute(), m_timeOfDay.GetSecond(), -1)
                    .GetTime();
      break;
    default:
      mode = 0;
      endTime = 0;
      break;
  }
}

// The numeric ids 5316 to 5318 are the texts of the template in RegisterResources; both places
// have to be changed together.
void CSleepTimerConfigurationDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
  RegisterControl(L"IDC_NO_SHUTDOWN", IDC_NO_SHUTDOWN, nullptr, this);
  RegisterControl(L"IDC_SHUTDOWN_IN", IDC_SHUTDOWN_IN, nullptr, this);
  RegisterControl(L"IDC_SHUTDOWN_AT", IDC_SHUTDOWN_AT, nullptr, this);
  RegisterControl(L"IDC_DURATION_START", IDC_DURATION_START, nullptr, this);
  RegisterControl(L"IDC_SHUTDOWN_DATE", IDC_SHUTDOWN_DATE, nullptr, this);
  RegisterControl(L"IDC_TIME_START", IDC_TIME_START, nullptr, this);
  RegisterControl(L"IDC_STATIC1", 5316, nullptr, this);
  RegisterControl(L"IDC_GROUP", IDC_GROUP, nullptr, this);
  RegisterControl(L"IDC_STATIC2", 5317, nullptr, this);
  RegisterControl(L"IDC_STATIC3", 5318, nullptr, this);
}

BOOL CSleepTimerConfigurationDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  MakeDialogButton(m_btnOk);
  MakeDialogButton(m_btnCancel);
  SetPicker(m_hWnd, IDC_DURATION_START, m_duration);
  SetPicker(m_hWnd, IDC_SHUTDOWN_DATE, m_date);
  SetPicker(m_hWnd, IDC_TIME_START, m_timeOfDay);
  // The order matches the values of m_nRadio: 0 off, 1 after a duration, 2 at a date and time.
  static const int kRadios[] = {IDC_NO_SHUTDOWN, IDC_SHUTDOWN_IN, IDC_SHUTDOWN_AT};
  for (int i = 0; i < 3; ++i)
    ::CheckDlgButton(m_hWnd, kRadios[i], i == m_nRadio ? BST_CHECKED : BST_UNCHECKED);
  // Has to follow the loop above: it reads m_nRadio back from the buttons, so with none checked
  // yet the stored choice would be reset to 0.
  UpdateEnabling();
  return TRUE;
}

// Takes the choice from the buttons into m_nRadio, then enables the pickers that belong to it and
// disables the others.
void CSleepTimerConfigurationDlg::UpdateEnabling() {
  if (::IsDlgButtonChecked(m_hWnd, IDC_SHUTDOWN_IN) == BST_CHECKED) m_nRadio = 1;
  else if (::IsDlgButtonChecked(m_hWnd, IDC_SHUTDOWN_AT) == BST_CHECKED) m_nRadio = 2;
  else m_nRadio = 0;
  auto enable = [this](int id, bool on) {
    if (HWND item = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(item, on ? TRUE : FALSE);
  };
  enable(IDC_DURATION_START, m_nRadio == 1);
  enable(IDC_TIME_START, m_nRadio == 2);
  enable(IDC_SHUTDOWN_DATE, m_nRadio == 2);
}

BOOL CSleepTimerConfigurationDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam);
  // Clicks on the radio buttons end here; the rest, such as OK and Cancel, goes to the base class.
  if (HIWORD(wParam) == BN_CLICKED && (id == IDC_NO_SHUTDOWN || id == IDC_SHUTDOWN_IN || id == IDC_SHUTDOWN_AT)) {
    UpdateEnabling();
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

void CSleepTimerConfigurationDlg::OnOK() {
  // The controls are read before the base class closes the dialog, because GetResult later needs
  // their values in the members. A picker that cannot be read leaves its member as it was.
  UpdateEnabling();
  SYSTEMTIME st{};
  if (GetPicker(m_hWnd, IDC_DURATION_START, st)) m_duration = DurationTime(st.wHour, st.wMinute, st.wSecond);
  // GetResult takes just the date from this value. Noon keeps it clear of clock changes around
  // midnight.
  if (GetPicker(m_hWnd, IDC_SHUTDOWN_DATE, st)) m_date = CTime(st.wYear, st.wMonth, st.wDay, 12, 0, 0);
  if (GetPicker(m_hWnd, IDC_TIME_START, st)) m_timeOfDay = CTime(1980, 1, 1, st.wHour, st.wMinute, st.wSecond);
  CJorvoDlg::OnOK();
}

// ---- the countdown --------------------------------------------------------------------

void CSleepTimerExecutionDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 269;
    d.cy = 58;
    d.title = L"Automatisches Herunterfahren des PC";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(IDC_DESCRIPTION, L"Static", L"Sonvera wird den PC in wenigen Augenblicken automatisch herunterfahren.",
             SS_LEFT, 10, 10, 249, 20),
        Item(IDOK, L"Button", L"Ok (30 Sekunden)", BS_DEFPUSHBUTTON | WS_TABSTOP, 105, 36, 90, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP, 199, 36, 60, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    static const sonvera::win32::StringResource kStrings[] = {{kStrOkSeconds, L"Ok (%i Sekunden)"}};
    wchar_t* existing = nullptr;
    // With a length of 0, LoadStringW stores a pointer to the resource and returns the string's
    // length. The table is registered only if that is 0, so a string already present under this id
    // stays in use.
    if (::LoadStringW(nullptr, kStrOkSeconds, reinterpret_cast<LPWSTR>(&existing), 0) == 0)
      sonvera::win32::RegisterStringTable(nullptr, kStrings, 1);
  });
}

CSleepTimerExecutionDlg::CSleepTimerExecutionDlg(CWnd* pParent, int seconds)
    : CJorvoDlg(IDD, pParent), m_nSecondsLeft(seconds) {
  RegisterResources();
}

void CSleepTimerExecutionDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
  RegisterControl(L"IDC_DESCRIPTION", IDC_DESCRIPTION, nullptr, this);
}

BOOL CSleepTimerExecutionDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  MakeDialogButton(m_btnOk);
  MakeDialogButton(m_btnCancel);
  // Replaces the fixed 30 of the template at once, since the countdown may start from another
  // number.
  ShowSeconds();
  m_nTimer = ::SetTimer(m_hWnd, kTimerId, 1000, nullptr);
  return TRUE;
}

void CSleepTimerExecutionDlg::ShowSeconds() {
  CString text;
  text.Format(kStrOkSeconds, m_nSecondsLeft);
  // The text goes through the button object when it is attached to a window, otherwise straight to
  // the dialog item.
  if (m_btnOk.GetSafeHwnd() != nullptr) m_btnOk.SetText(text);
  else ::SetDlgItemTextW(m_hWnd, IDOK, text);
}

LRESULT CSleepTimerExecutionDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER && wParam == kTimerId) {
    // Starting from 30, the first tick shows 29 and the thirtieth reaches 0. A start value of 0 or
    // less ends at the first tick.
    --m_nSecondsLeft;
    ShowSeconds();
    if (m_nSecondsLeft <= 0) {
      ::KillTimer(m_hWnd, kTimerId);
      // The timer is stopped and marked as gone before OnOK, so WM_DESTROY does not stop it a
      // second time and no further tick is scheduled.
      m_nTimer = 0;
      OnOK();
    }
    return 0;
  }
  // Reached with a running timer when the user presses a button before the countdown is over.
  if (message == WM_DESTROY && m_nTimer != 0) {
    ::KillTimer(m_hWnd, kTimerId);
    m_nTimer = 0;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}
