/*
 * Builds and runs two modal dialogs for a timed web radio recording, one to edit the job and one
 * to show its log. Both templates are made in code and registered once, and each dialog holds a
 * counted reference to its job while it exists. The job's dialog copies the job into its controls
 * when it opens, lets the handlers keep dependent controls in step, and writes the controls back
 * only when OnOK has accepted them. The log dialog reads the job's entries when it opens and can
 * export or clear them. The wish and exclusion lists are the exception to the write on OK, since
 * their dialog gets the job's own list objects.
 */
#include "webradio/recording/DlgJobWebRadio.h"

#include <atomic>
#include <cmath>
#include <cwchar>
#include <mutex>

#include "appgui/FolderBrowser.h"
#include "config/RegistrySettings.h"
#include "platform/mfc/CommonDialogs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/commctrl/DateTime.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "webradio/StationManager.h"
#include "webradio/WebradioServices.h"
#include "webradio/recording/JobWebRadio.h"
#include "webradio/ui/SelectStation.h"
#include "webradio/ui/WebRadioRecListDlg.h"

namespace res = sonvera::win32::res;
using D = CDlgJobWebRadio;
using L = CDlgJobWebRadioLog;

namespace {

// Holds the state of the advanced part outside any dialog object, so the next dialog opens as the
// last one was left.
CRegBOOL g_regExpanded(L"WEBRADIO", L"DlgJobWebRadioExpanded", 0, 0);

constexpr const wchar_t* kIncomplete =
    L"Die Senderinformationen nicht noch nicht vollst\u00e4ndig.\nBitte w\u00e4hlen Sie einen Sender aus oder tragen "
    L"Sie den Namen und die URL des Senders in die entsprechenden Felder ein.";
constexpr const wchar_t* kEndBeforeStart = L"Das Datum f\u00fcr die letzte Wiederholung muss nach dem Startdatum liegen.";
constexpr const wchar_t* kLimitTooLarge =
    L"Das Transfer-Limit kann h\u00f6chstens 4194303 kB betragen.\nBitte geben Sie einen kleineren Wert ein.";
// The caption names the layout a click leads to, so the expanded dialog shows kSimple and the
// simple one kAdvanced.
constexpr const wchar_t* kSimple = L"<< Einfach";
constexpr const wchar_t* kAdvanced = L"Erweitert >>";
// These widths go to SetWindowPos and so are pixels, unlike the template's dialog units; the
// expanded window is 431 + 420 = 851 wide.
constexpr int kSimpleWidth = 431, kExpandedExtra = 420;
constexpr short kBandHeight = 12;  // dialog units

// The combo box is filled in this order and is not sorted, so an index here is also the combo
// index. LoadFromJob selects by that index, while SelectedRepeat reads the value from the item's
// data. A sorted combo would break the first of the two.
const struct {
  const wchar_t* text;
  int value;
} kRepeats[] = {{L"Einmalig", CJob::eOnce}, {L"W\u00f6chentlich", CJob::eWeekly}, {L"Monatlich", CJob::eMonthly}};

// Adds WS_VISIBLE to each control, so the template shows everything and UpdateLayout hides what
// the simple layout leaves out. Positions and sizes are dialog units, before the shift by
// kBandHeight.
res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

// A button without a window is passed over, which is why OnInitDialog calls this only after the
// base class has run.
void MakeDialogButton(COV_UniButton& button) {
  if (button.GetSafeHwnd() != nullptr) button.ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
}

void SetPicker(HWND dialog, int id, const COleDateTime& value) {
  SYSTEMTIME st{};
  // A date that cannot be converted, such as one with invalid status, shows the present moment
  // instead of an empty structure that the picker would refuse.
  if (!value.GetAsSystemTime(st)) {
    COleDateTime fallback = COleDateTime::GetCurrentTime();
    fallback.GetAsSystemTime(st);
  }
  ::SendDlgItemMessageW(dialog, id, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}

// Callers that must not store an unusable value check the status of the result. A date and time
// picker returns both a day and a time, whichever of them it displays, so callers cut the value
// down to the part they want.
COleDateTime GetPicker(HWND dialog, int id) {
  SYSTEMTIME st{};
  if (::SendDlgItemMessageW(dialog, id, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID) {
    COleDateTime none;
    none.SetStatus(COleDateTime::invalid);
    return none;
  }
  return COleDateTime(st);
}

// A COleDateTime counts days as its whole part and the time of day as its fraction: 45000.75 gives
// 0.75, which is 18:00 without the day.
double Fraction(double value) { return value - std::floor(value); }

std::wstring ItemText(HWND dialog, int id) {
  // A control that does not exist reads as empty text, the same as an empty field.
  HWND item = ::GetDlgItem(dialog, id);
  if (item == nullptr) return L"";
  const int length = ::GetWindowTextLengthW(item);
  // The buffer has one character more than the text because GetWindowTextW also writes the
  // terminator; the resize below takes it off again, so comparisons and size() see the text alone.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowTextW(item, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

std::wstring DefaultExportPath(CWnd* parent) {
  CFileDialog dialog(FALSE, L".txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     L"Text Files (.TXT)|*.txt|AllFiles (*.*)|*.*|", parent);
  // Cancelling gives an empty path, which the log dialog takes as no export.
  if (dialog.DoModal() != IDOK) return L"";
  return dialog.GetPathName().GetString();
}

// Where the log dialog gets its export path; SetExportPathSource can replace the file dialog with
// another function. It never holds null, so the caller can call it without a check.
std::atomic<L::ExportPathSource> g_exportPath{&DefaultExportPath};

}  // namespace

// ---- the job's dialog -----------------------------------------------------------------

void CDlgJobWebRadio::RegisterResources() {
  // The template is registered once per process, however many dialogs are constructed, and a
  // second thread waits in call_once until the first has finished.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 483;
    d.cy = 262;
    d.title = L"Konfiguration f\u00fcr Timer-Aufnahme";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD edit = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
    const DWORD label = SS_LEFT;
    const DWORD picker = DTS_RIGHTALIGN | WS_TABSTOP;
    // The seven day boxes must keep consecutive ids from IDC_CHK_MONDAY, as loops in the dialog
    // reach them by adding 0 to 6 and use the same number as the index into ValidDays. The simple
    // part ends at x = 237 and the advanced part starts at 246, so UpdateLayout can cut it off by
    // narrowing the window.
    d.items = {
        // The station.
        Item(5687, L"Static", L"Senderinformation", label, 6, 7, 200, 9),
        Item(5382, L"Static", L"Name", label, 12, 21, 44, 9),
        Item(D::IDC_EDIT_STATION_TITLE, L"Edit", L"", edit, 58, 19, 156, 12),
        Item(D::IDC_BTN_SELECT_STATION, L"Button", L"...", button, 218, 19, 19, 12),
        Item(5613, L"Static", L"Genre", label, 12, 37, 44, 9),
        Item(D::IDC_EDIT_STATION_GENRE, L"Edit", L"", edit, 58, 35, 179, 12),
        Item(5688, L"Static", L"URL", label, 12, 53, 44, 9),
        Item(D::IDC_EDIT_STATION_URL, L"Edit", L"", edit, 58, 51, 179, 12),
        // The schedule.
        Item(D::IDC_GRP_RECORD, L"Button", L"Einstellungen der Aufnahme", BS_GROUPBOX, 6, 70, 231, 104),
        Item(5657, L"Static", L"Start der Aufnahme", label, 12, 83, 80, 9),
        Item(D::IDC_CHECK_TIME_CONTROLLED, L"Button", L"Zeitsteuerung", check, 158, 82, 76, 10),
        Item(5392, L"Static", L"Tag:", label, 12, 99, 44, 9),
        Item(D::IDC_DATE_START, DATETIMEPICK_CLASSW, L"", DTS_SHORTDATEFORMAT | picker, 58, 97, 64, 13),
        Item(5746, L"Static", L"Zeit:", label, 128, 99, 28, 9),
        Item(D::IDC_TIME_START, DATETIMEPICK_CLASSW, L"", DTS_TIMEFORMAT | DTS_UPDOWN | picker, 158, 97, 60, 13),
        Item(5668, L"Static", L"Dauer:", label, 128, 115, 28, 9),
        Item(D::IDC_DURATION_START, DATETIMEPICK_CLASSW, L"", DTS_TIMEFORMAT | DTS_UPDOWN | picker, 158, 113, 60,
             13),
        Item(5748, L"Static", L"Wiederholung", label, 12, 115, 45, 9),
        Item(D::IDC_COMBO_REPEAT, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 58, 113, 64, 60),
        Item(D::IDC_CHK_MONDAY + 0, L"Button", L"Mo", check, 12, 133, 28, 10),
        Item(D::IDC_CHK_MONDAY + 1, L"Button", L"Di", check, 43, 133, 28, 10),
        Item(D::IDC_CHK_MONDAY + 2, L"Button", L"Mi", check, 74, 133, 28, 10),
        Item(D::IDC_CHK_MONDAY + 3, L"Button", L"Do", check, 105, 133, 28, 10),
        Item(D::IDC_CHK_MONDAY + 4, L"Button", L"Fr", check, 136, 133, 28, 10),
        Item(D::IDC_CHK_MONDAY + 5, L"Button", L"Sa", check, 167, 133, 28, 10),
        Item(D::IDC_CHK_MONDAY + 6, L"Button", L"So", check, 198, 133, 28, 10),
        Item(5747, L"Static", L"Ende am:", label, 12, 153, 44, 9),
        Item(D::IDC_DATE_END, DATETIMEPICK_CLASSW, L"", DTS_SHORTDATEFORMAT | picker, 58, 151, 64, 13),
        // The recording lists.
        Item(D::IDC_GRP_LISTS, L"Button", L"Aufnahmelisten", BS_GROUPBOX, 6, 180, 231, 34),
        Item(D::IDC_CHECK_USE_REC_LISTS, L"Button", L"Aufnahmelisten benutzen", check, 12, 195, 96, 10),
        Item(D::IDC_BTN_WHITELIST, L"Button", L"Wunschliste", button, 110, 193, 60, 14),
        Item(D::IDC_BTN_BLACKLIST, L"Button", L"Ausschlussliste", button, 173, 193, 60, 14),
        Item(D::IDC_MAKE_PUBLIC, L"Button", L"F\u00fcr alle Nutzer freigeben", check, 12, 222, 150, 10),
        Item(D::IDC_BTN_LOG, L"Button", L"Protokoll anzeigen", button, 6, 241, 70, 14),
        Item(D::IDC_BTN_EXPAND, L"Button", L"Erweitert >>", button, 80, 241, 56, 14),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 140, 241, 47, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", button, 190, 241, 47, 14),
        // The advanced part, right of the simple one.
        Item(D::IDC_GRP_DESTDIR, L"Button", L"Zielordner + Prefix-Dateiname", BS_GROUPBOX, 246, 7, 231, 52),
        Item(D::IDC_EDIT_DESTDIR, L"Edit", L"", edit, 252, 20, 196, 12),
        Item(D::IDC_BTN_SELECT_DIR, L"Button", L"...", button, 452, 20, 19, 12),
        Item(D::IDC_EDIT_DEFAULT_FILENAME, L"Edit", L"", edit, 252, 38, 219, 12),
        Item(D::IDC_GRP_CUTTING, L"Button", L"Titelschnitt", BS_GROUPBOX, 246, 65, 231, 44),
        Item(D::IDC_RAD_CUT, L"Button", L"Bei ID-Tag schneiden", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 252,
             78, 200, 10),
        Item(D::IDC_RAD_SET_MARKER, L"Button", L"Titelmarker bei ID-Tag setzen", BS_AUTORADIOBUTTON, 252, 93, 200,
             10),
        Item(D::IDC_STATIC_LIMIT, L"Static", L"Transfer-Limit", label, 246, 119, 52, 9),
        Item(D::IDC_EDIT_STREAM_LIMIT, L"Edit", L"", edit | ES_NUMBER, 300, 117, 50, 12),
        Item(D::IDC_STATIC_LIMIT2, L"Static", L"kB (0: kein Limit festgelegt)", label, 354, 119, 123, 9),
        Item(D::IDC_CHECK_DELETE_JOB, L"Button", L"Timer nach beendeter Aufnahme aus Liste l\u00f6schen", check, 246,
             137, 231, 10),
        Item(D::IDC_GRP_COMMAND, L"Button", L"Kommandos", BS_GROUPBOX, 246, 155, 231, 34),
        Item(D::IDC_BTN_START, L"Button", L"Starten", button, 252, 169, 60, 14),
        Item(D::IDC_BTN_STOP, L"Button", L"Stoppen", button, 318, 169, 60, 14),
    };
    // The skin's dialog frame draws its caption band over the top of the
    // client area: everything starts below it.
    for (res::DialogItem& item : d.items) item.y = static_cast<short>(item.y + kBandHeight);
    // The dialog grows by the same 12 units its controls moved down, from 262 to 274. The bottom
    // buttons, which now end at 241 + 14 + 12 = 267, would otherwise leave the client area.
    d.cy = static_cast<short>(d.cy + kBandHeight);
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

// The job may be null, and the methods that use it check for that. The reference taken here is
// given back in the destructor, so the job outlives the dialog even if its other owners let go
// meanwhile.
CDlgJobWebRadio::CDlgJobWebRadio(CJobWebRadio* job, CWnd* parent) : CJorvoDlg(IDD, parent), m_pJob(job) {
  RegisterResources();
  if (m_pJob != nullptr) m_pJob->AddRef();
  SetHelpTopicName(L"Record_JobWebradio");
}

CDlgJobWebRadio::~CDlgJobWebRadio() {
  if (m_pJob != nullptr) m_pJob->Release();
}

bool CDlgJobWebRadio::IsExpanded() { return int(g_regExpanded) != 0; }
// Writes the setting through at once, so it is kept even when the dialog is cancelled. The window
// does not change until UpdateLayout runs.
void CDlgJobWebRadio::SetExpanded(bool expanded) {
  g_regExpanded = expanded ? 1 : 0;
  g_regExpanded.Store();
}

void CDlgJobWebRadio::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
}

// An id without a control is ignored, here and in Show and Focus.
void CDlgJobWebRadio::Enable(UINT id, bool on) {
  if (HWND item = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::EnableWindow(item, on ? TRUE : FALSE);
}
void CDlgJobWebRadio::Show(UINT id, bool on) {
  if (HWND item = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::ShowWindow(item, on ? SW_SHOW : SW_HIDE);
}
bool CDlgJobWebRadio::Checked(UINT id) const {
  return ::IsDlgButtonChecked(m_hWnd, static_cast<int>(id)) == BST_CHECKED;
}
void CDlgJobWebRadio::Check(UINT id, bool on) {
  ::CheckDlgButton(m_hWnd, static_cast<int>(id), on ? BST_CHECKED : BST_UNCHECKED);
}
void CDlgJobWebRadio::Focus(UINT id) {
  if (HWND item = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::SetFocus(item);
}

BOOL CDlgJobWebRadio::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  MakeDialogButton(m_btnOk);
  MakeDialogButton(m_btnCancel);
  // The combo must be filled before LoadFromJob, which selects one of its entries and then lets
  // OnTimeControlled read that selection.
  for (const auto& repeat : kRepeats) {
    const LRESULT at = ::SendDlgItemMessageW(m_hWnd, IDC_COMBO_REPEAT, CB_ADDSTRING, 0,
                                             reinterpret_cast<LPARAM>(repeat.text));
    ::SendDlgItemMessageW(m_hWnd, IDC_COMBO_REPEAT, CB_SETITEMDATA, static_cast<WPARAM>(at), repeat.value);
  }
  // Without a job the fields stay as the template made them, and the handlers that derive states
  // from the job's values are not run.
  if (LoadFromJob()) {
    OnRepeatChanged();
    OnUseLists();
  }
  // Comes after the handlers above, so that a running recording has the last word on the controls
  // it locks.
  EnableRunningControls();
  UpdateLayout();
  return TRUE;
}

// Gives the CJob repeat value of the selected entry, not its index, and 0 when nothing is
// selected. Callers treat 0 as no repetition.
int CDlgJobWebRadio::SelectedRepeat() const {
  const LRESULT at = ::SendDlgItemMessageW(m_hWnd, IDC_COMBO_REPEAT, CB_GETCURSEL, 0, 0);
  if (at == CB_ERR) return 0;
  return static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_COMBO_REPEAT, CB_GETITEMDATA, static_cast<WPARAM>(at), 0));
}

void CDlgJobWebRadio::RefreshStationFields() {
  if (m_pJob == nullptr) return;
  // A station picked in this dialog hides the job's own until OK. Calling this replaces whatever
  // was typed into the three fields.
  const CRadioDef& station = m_bChosen ? m_Chosen : m_pJob->GetStation();
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_STATION_TITLE, station.name.c_str());
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_STATION_GENRE, station.text1.c_str());
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_STATION_URL, sonvera::win32::Utf8ToWide(station.address).c_str());
}

// The order matters: the dates, the day boxes and the repeat selection have to be in their
// controls before OnTimeControlled runs, because OnRepeatChanged reads them and may move the end
// date or tick days. Run earlier, it would judge blank controls and its changes would then be
// overwritten.
bool CDlgJobWebRadio::LoadFromJob() {
  if (m_pJob == nullptr) return false;
  CJobWebRadio& job = *m_pJob;
  RefreshStationFields();
  SetPicker(m_hWnd, IDC_TIME_START, job.TimeSpan.StartTime);
  SetPicker(m_hWnd, IDC_DATE_START, job.TimeSpan.GetFirstDay());
  SetPicker(m_hWnd, IDC_DATE_END, JobDateOnly(job.TimeSpan.LastDay));
  // The duration is a fraction of a day shown as a time of day: 0.0625 appears as one hour and
  // thirty minutes.
  SetPicker(m_hWnd, IDC_DURATION_START, COleDateTime(Fraction(double(job.TimeSpan.Duration))));
  for (UINT i = 0; i < 7; ++i) Check(IDC_CHK_MONDAY + i, job.ValidDays[i]);
  const CWebRadioOptions& options = job.GetOptions();
  wchar_t limit[16] = {};
  // The job counts bytes and the field kB, so 512000 is shown as 500 and a remainder below 1024
  // bytes is dropped. No limit (0) leaves the field empty, which SaveToJob reads back as 0.
  if (options.TransferLimit != 0) std::swprintf(limit, 16, L"%u", options.TransferLimit / 1024);
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_STREAM_LIMIT, limit);
  // A repeat value that is not in kRepeats matches no entry and leaves the combo without a
  // selection, which SelectedRepeat then reports as 0.
  for (int i = 0; i < int(std::size(kRepeats)); ++i)
    if (kRepeats[i].value == job.Repeat) ::SendDlgItemMessageW(m_hWnd, IDC_COMBO_REPEAT, CB_SETCURSEL, i, 0);
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_DESTDIR, options.RecordDir.c_str());
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_DEFAULT_FILENAME, options.DefaultRecFilename.c_str());
  Check(IDC_CHECK_TIME_CONTROLLED, job.UseTimer);
  OnTimeControlled();
  // Both radio buttons show one flag, so exactly one of them is set after loading.
  Check(IDC_RAD_CUT, options.IDTagCut);
  Check(IDC_RAD_SET_MARKER, !options.IDTagCut);
  Check(IDC_CHECK_USE_REC_LISTS, options.UseRecordingLists);
  Check(IDC_CHECK_DELETE_JOB, job.DeleteAfterDone);
  // Recordings are shared between users only where the program is set up
  // for several users, which it is not.
  Check(IDC_MAKE_PUBLIC, false);
  Show(IDC_MAKE_PUBLIC, false);
  return true;
}

// Writes the fields without checking them; OnOK has to do that first. Gives false only without a
// job.
bool CDlgJobWebRadio::SaveToJob() {
  if (m_pJob == nullptr) return false;
  CJobWebRadio& job = *m_pJob;
  // Starts from the whole station definition and replaces just the three visible fields, so the
  // parts of it that the dialog does not show are kept. Text typed after choosing a station wins
  // over the chosen one.
  CRadioDef station = m_bChosen ? m_Chosen : job.GetStation();
  station.name = ItemText(m_hWnd, IDC_EDIT_STATION_TITLE);
  station.text1 = ItemText(m_hWnd, IDC_EDIT_STATION_GENRE);
  station.address = sonvera::win32::WideToUtf8(ItemText(m_hWnd, IDC_EDIT_STATION_URL));
  job.SetStation(station);
  job.UseTimer = Checked(IDC_CHECK_TIME_CONTROLLED);
  const COleDateTime time = GetPicker(m_hWnd, IDC_TIME_START);
  // An unreadable picker leaves the job's old start time. The picker's value also carries a day,
  // which Fraction removes, since the day is kept separately in FirstDay.
  if (time.GetStatus() == COleDateTime::valid) job.TimeSpan.StartTime = COleDateTime(Fraction(double(time)));
  job.TimeSpan.FirstDay = JobDateOnly(GetPicker(m_hWnd, IDC_DATE_START));
  job.TimeSpan.LastDay = JobDateOnly(GetPicker(m_hWnd, IDC_DATE_END));
  const COleDateTime duration = GetPicker(m_hWnd, IDC_DURATION_START);
  // Stored the way it was loaded, as a fraction of a day: two hours become 2 / 24, about 0.0833.
  if (duration.GetStatus() == COleDateTime::valid) job.TimeSpan.Duration = Fraction(double(duration));
  for (UINT i = 0; i < 7; ++i) job.ValidDays[i] = Checked(IDC_CHK_MONDAY + i);
  CWebRadioOptions& options = job.GetOptions();
  // Turns kB into bytes in 32 bits: 500 becomes 512000, and an empty field becomes 0, meaning no
  // limit. The product fits only because OnOK has refused larger numbers, as 4194304 * 1024 would
  // be 2^32 and wrap to 0.
  options.TransferLimit =
      static_cast<uint32_t>(std::wcstoul(ItemText(m_hWnd, IDC_EDIT_STREAM_LIMIT).c_str(), nullptr, 10)) * 1024u;
  job.Repeat = SelectedRepeat();
  options.RecordDir = ItemText(m_hWnd, IDC_EDIT_DESTDIR);
  options.DefaultRecFilename = ItemText(m_hWnd, IDC_EDIT_DEFAULT_FILENAME);
  // The other radio button is not read, so IDC_RAD_CUT alone decides the flag.
  options.IDTagCut = Checked(IDC_RAD_CUT);
  options.UseRecordingLists = Checked(IDC_CHECK_USE_REC_LISTS);
  job.DeleteAfterDone = Checked(IDC_CHECK_DELETE_JOB);
  // An error the job recorded under its former settings does not stay on the changed job.
  job.ClearError();
  return true;
}

// Each failed check shows its message, puts the focus on the field concerned and returns without
// calling the base class, so the dialog stays open and the job is not written to.
void CDlgJobWebRadio::OnOK() {
  if (ItemText(m_hWnd, IDC_EDIT_STATION_TITLE).empty() || ItemText(m_hWnd, IDC_EDIT_STATION_URL).empty()) {
    WebradioMessage(kIncomplete, MB_OK | MB_ICONEXCLAMATION);
    // When both fields are empty the name gets the focus first.
    Focus(ItemText(m_hWnd, IDC_EDIT_STATION_TITLE).empty() ? IDC_EDIT_STATION_TITLE : IDC_EDIT_STATION_URL);
    return;
  }
  // The end date counts only for a repeated job under time control, so in other cases an old end
  // date does not block OK. Whole days are compared, and an end on the start day itself passes.
  if (SelectedRepeat() != 0 && Checked(IDC_CHECK_TIME_CONTROLLED) &&
      double(JobDateOnly(GetPicker(m_hWnd, IDC_DATE_END))) < double(JobDateOnly(GetPicker(m_hWnd, IDC_DATE_START)))) {
    WebradioMessage(kEndBeforeStart, MB_OK | MB_ICONEXCLAMATION);
    Focus(IDC_DATE_END);
    return;
  }
  // A limit beyond what the job counts in 32 bits is refused, not wrapped.
  const std::wstring limit = ItemText(m_hWnd, IDC_EDIT_STREAM_LIMIT);
  // The length test comes first: 4194303 has seven digits, so longer text cannot be a valid number
  // unless it has leading zeros, which are refused too. The largest accepted value named in the
  // message gives 4194303 * 1024 = 4294966272 bytes, just under 2^32.
  if (limit.size() > 7 || std::wcstoul(limit.c_str(), nullptr, 10) > kMaxLimitKiB) {
    WebradioMessage(kLimitTooLarge, MB_OK | MB_ICONEXCLAMATION);
    Focus(IDC_EDIT_STREAM_LIMIT);
    return;
  }
  SaveToJob();
  CJorvoDlg::OnOK();
}

void CDlgJobWebRadio::ChooseStation() {
  if (m_pJob == nullptr) return;
  CStationManager* manager = CStationManager::GetInstance();
  CRadioDef known;
  // Looks the typed name up so that the chooser can start from that station. A name the manager
  // does not know opens the chooser without one.
  const bool found = manager->FindStation(ItemText(m_hWnd, IDC_EDIT_STATION_TITLE), GUID{}, &known);
  CSelectStation chooser(found ? &known : nullptr, false, false, this);
  if (chooser.DoModal() != IDOK || !chooser.HasResult()) return;
  CRadioDef chosen = chooser.GetResult();
  // A link stands for the station it names.
  CRadioDef target;
  // If the link's target cannot be found, the chosen entry itself is used.
  if (!CStationManager::IsNullGuid(chosen.link) && manager->FindEntry(chosen.link, &target)) chosen = target;
  // The choice stays in the dialog until SaveToJob, so cancelling the dialog leaves the job's
  // station as it was.
  m_Chosen = chosen;
  m_bChosen = true;
  RefreshStationFields();
}

// Fits the end date and the day boxes to the selected repetition. It can change what the user
// entered, not just enable controls, and it does so even while time control is off.
void CDlgJobWebRadio::OnRepeatChanged() {
  const int repeat = SelectedRepeat();
  const bool enabled = repeat != 0 && Checked(IDC_CHECK_TIME_CONTROLLED);
  for (UINT i = 0; i < 7; ++i) Enable(IDC_CHK_MONDAY + i, enabled);
  Enable(IDC_DATE_END, enabled);
  const double start = double(JobDateOnly(GetPicker(m_hWnd, IDC_DATE_START)));
  const double end = double(JobDateOnly(GetPicker(m_hWnd, IDC_DATE_END)));
  // The lower values have no end date or weekdays to prepare.
  if (repeat < 3) return;
  if (repeat == 3 || repeat == 4) {
    // An end that is not after the start becomes four weeks later, so day 45000 gives 45028; a
    // later end is left alone.
    if (end <= start) SetPicker(m_hWnd, IDC_DATE_END, COleDateTime(start + 28));
    bool any = false;
    for (UINT i = 0; i < 7; ++i) any = any || Checked(IDC_CHK_MONDAY + i);
    // With no weekday ticked the repetition would name no day at all, so all seven are ticked. An
    // existing selection is kept.
    if (!any)
      for (UINT i = 0; i < 7; ++i) Check(IDC_CHK_MONDAY + i, true);
    return;
  }
  // This repetition does not go by weekdays, so the boxes are cleared and locked, undoing the
  // enabling above. A missing end date becomes 168 days, or 24 weeks, after the start.
  if (repeat == 5) {
    if (end <= start) SetPicker(m_hWnd, IDC_DATE_END, COleDateTime(start + 168));
    for (UINT i = 0; i < 7; ++i) {
      Check(IDC_CHK_MONDAY + i, false);
      Enable(IDC_CHK_MONDAY + i, false);
    }
  }
}

void CDlgJobWebRadio::OnStartDateChanged() {
  const COleDateTime start = JobDateOnly(GetPicker(m_hWnd, IDC_DATE_START));
  // Pulls the end date along only when the start has passed it: with the end on the 15th, moving
  // the start to the 20th sets the end to the 20th, while moving it to the 12th changes nothing.
  if (double(JobDateOnly(GetPicker(m_hWnd, IDC_DATE_END))) < double(start)) SetPicker(m_hWnd, IDC_DATE_END, start);
}

void CDlgJobWebRadio::OnTimeControlled() {
  const bool on = Checked(IDC_CHECK_TIME_CONTROLLED);
  // Everything follows the check box first; OnRepeatChanged then switches the end date and the day
  // boxes off again where the selected repetition does not use them. Reversing the two would lose
  // that.
  for (UINT id : {IDC_TIME_START, IDC_DATE_START, IDC_DATE_END, IDC_DURATION_START, IDC_COMBO_REPEAT}) Enable(id, on);
  for (UINT i = 0; i < 7; ++i) Enable(IDC_CHK_MONDAY + i, on);
  if (on) OnRepeatChanged();
  EnableRunningControls();
}

void CDlgJobWebRadio::OnUseLists() {
  const bool on = Checked(IDC_CHECK_USE_REC_LISTS);
  Enable(IDC_BTN_WHITELIST, on);
  Enable(IDC_BTN_BLACKLIST, on);
}

void CDlgJobWebRadio::EnableRunningControls() {
  // What a running recording has taken cannot change under it.
  const bool idle = m_pJob == nullptr || !m_pJob->IsRunning();
  for (UINT id : {IDC_RAD_CUT, IDC_RAD_SET_MARKER, IDC_EDIT_DESTDIR, IDC_BTN_SELECT_DIR}) Enable(id, idle);
}

// Applies the stored state to the window and can be called again at any time, as it sets every
// advanced control and the width afresh.
void CDlgJobWebRadio::UpdateLayout() {
  const bool expanded = IsExpanded();
  for (UINT id : {IDC_GRP_DESTDIR, IDC_GRP_CUTTING, IDC_GRP_COMMAND, IDC_CHECK_DELETE_JOB, IDC_BTN_SELECT_DIR,
                  IDC_RAD_CUT, IDC_RAD_SET_MARKER, IDC_EDIT_DESTDIR, IDC_EDIT_DEFAULT_FILENAME,
                  IDC_EDIT_STREAM_LIMIT, IDC_STATIC_LIMIT, IDC_STATIC_LIMIT2})
    Show(id, expanded);
  // These two stay hidden in both layouts, although OnCommand handles them.
  Show(IDC_BTN_START, false);
  Show(IDC_BTN_STOP, false);
  ::SetDlgItemTextW(m_hWnd, IDC_BTN_EXPAND, expanded ? kSimple : kAdvanced);
  RECT window{};
  ::GetWindowRect(m_hWnd, &window);
  // Only the width changes; the height is taken from the present window, and SWP_NOMOVE makes the
  // zero position count for nothing.
  const int width = expanded ? kSimpleWidth + kExpandedExtra : kSimpleWidth;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, window.bottom - window.top, SWP_NOMOVE | SWP_NOZORDER);
}

namespace {
// Both timers belong to the dialog's window, so their ids must differ for WindowProc to tell them
// apart.
constexpr UINT_PTR kWishListTimer = 1404;
constexpr UINT_PTR kBlinkTimer = 1405;
}  // namespace

// The list dialog receives a pointer into the job's own options. What it writes there reaches the
// job without SaveToJob, and cancelling this dialog does not take it back.
void CDlgJobWebRadio::OpenList(bool wish) {
  if (m_pJob == nullptr) return;
  CWebRadioOptions& options = m_pJob->GetOptions();
  CWebRadioMetaInfoList* list = wish ? static_cast<CWebRadioMetaInfoList*>(&options.RecordingWhiteList)
                                     : &options.RecordingBlackList;
  CWebRadioRecListDlg lists(list,
                            wish ? L"Wunschliste" : L"Ausschlussliste", this);
  lists.DoModal();
}

void CDlgJobWebRadio::StopBlinking() {
  // With no blinking under way there is no timer to kill and the button's state is left alone.
  // Otherwise the button is let go as well, since the blinking may have been stopped while it was
  // drawn pressed.
  if (m_blinksLeft <= 0) return;
  m_blinksLeft = 0;
  ::KillTimer(m_hWnd, kBlinkTimer);
  ::SendDlgItemMessageW(m_hWnd, IDC_BTN_WHITELIST, BM_SETSTATE, FALSE, 0);
}

LRESULT CDlgJobWebRadio::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Ticking the box from code sends no click, so OnUseLists is called by hand to enable the list
  // buttons; a disabled wish list button could not be used after the blinking.
  if (message == kOpenWishList) {
    Check(IDC_CHECK_USE_REC_LISTS, true);
    OnUseLists();
    // Each blink is the button pressed for one period and let go for the
    // next.
    m_blinksLeft = 2 * kBlinks;
    ::SetTimer(m_hWnd, kBlinkTimer, kBlinkPeriod, nullptr);
    ::SetTimer(m_hWnd, kWishListTimer, kWishListDelay, nullptr);
    return 0;
  }
  if (message == WM_TIMER && wParam == kBlinkTimer) {
    if (m_blinksLeft > 0) --m_blinksLeft;
    // The count is lowered first and odd values press the button. With kBlinks at 3 it starts at 6
    // and the ticks give 5 pressed, 4 released, 3 pressed, 2 released, 1 pressed and 0 released,
    // which is three blinks; at 0 the timer ends.
    const bool pressed = m_blinksLeft > 0 && m_blinksLeft % 2 == 1;
    ::SendDlgItemMessageW(m_hWnd, IDC_BTN_WHITELIST, BM_SETSTATE, pressed ? TRUE : FALSE, 0);
    if (m_blinksLeft == 0) ::KillTimer(m_hWnd, kBlinkTimer);
    return 0;
  }
  // The timer is ended before the list opens, because the list's modal loop goes on dispatching
  // timer messages and would otherwise open the list again on top of itself.
  if (message == WM_TIMER && wParam == kWishListTimer) {
    ::KillTimer(m_hWnd, kWishListTimer);
    OpenList(true);
    return 0;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

BOOL CDlgJobWebRadio::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  // The combo is handled before the filter on BN_CLICKED, since its notification has another code
  // and would go straight to the base class.
  if (id == IDC_COMBO_REPEAT && code == CBN_SELCHANGE) {
    OnRepeatChanged();
    return TRUE;
  }
  if (code != BN_CLICKED) return CJorvoDlg::OnCommand(wParam, lParam);
  switch (id) {
    case IDC_CHECK_TIME_CONTROLLED:
      OnTimeControlled();
      return TRUE;
    case IDC_CHECK_USE_REC_LISTS:
      OnUseLists();
      return TRUE;
    case IDC_BTN_WHITELIST:
    case IDC_BTN_BLACKLIST:
      // Stops the blinking first, so the button is not left pressed behind the modal list.
      if (id == IDC_BTN_WHITELIST) StopBlinking();
      OpenList(id == IDC_BTN_WHITELIST);
      return TRUE;
    case IDC_BTN_SELECT_STATION:
      ChooseStation();
      return TRUE;
    case IDC_RAD_SET_MARKER:
      // SaveToJob reads only IDC_RAD_CUT, so that button has to be clear for this choice to reach
      // the job.
      Check(IDC_RAD_CUT, false);
      return TRUE;
    case IDC_BTN_SELECT_DIR: {
      std::wstring folder = ItemText(m_hWnd, IDC_EDIT_DESTDIR);
      while (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\')) folder.pop_back();
      // Whatever the field held, the browser starts from a path with backslashes and exactly one
      // at the end: "D:/Music//" becomes "D:\Music\".
      folder += L'\\';
      for (wchar_t& c : folder)
        if (c == L'/') c = L'\\';
      OvOSAL::OvString chosen(folder.c_str());
      if (ShowFolderBrowser(nullptr, chosen, this, 0)) {
        // Trailing backslashes are removed again, but never below three characters, so "D:\Music\"
        // becomes "D:\Music" while the root "D:\" keeps its backslash.
        std::wstring path = static_cast<const wchar_t*>(chosen);
        while (path.size() > 3 && path.back() == L'\\') path.pop_back();
        ::SetDlgItemTextW(m_hWnd, IDC_EDIT_DESTDIR, path.c_str());
      }
      return TRUE;
    }
    case IDC_BTN_START:
    case IDC_BTN_STOP:
      if (m_pJob != nullptr) {
        if (id == IDC_BTN_START) m_pJob->StartJob();
        else m_pJob->StopJob();
      }
      // The job may have started or stopped just now, which changes which controls are locked.
      EnableRunningControls();
      return TRUE;
    case IDC_BTN_LOG:
      if (m_pJob != nullptr) RunJobWebRadioLogDialog(m_pJob, this);
      return TRUE;
    case IDC_BTN_EXPAND:
      // The new state goes into the setting first, because UpdateLayout reads it from there.
      SetExpanded(!IsExpanded());
      UpdateLayout();
      return TRUE;
    default:
      return CJorvoDlg::OnCommand(wParam, lParam);
  }
}

BOOL CDlgJobWebRadio::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // Only the start date moves another control. An end date set before the start is accepted here
  // and refused in OnOK.
  if (header != nullptr && header->code == DTN_DATETIMECHANGE && header->idFrom == IDC_DATE_START) {
    OnStartDateChanged();
    return TRUE;
  }
  return CJorvoDlg::OnNotify(wParam, lParam, result);
}

// ---- the log dialog -------------------------------------------------------------------

void CDlgJobWebRadioLog::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 320;
    d.cy = 250;
    d.title = L"Meldungen f\u00fcr Timer-Aufnahme";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD edit = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP;
    // The station fields share their ids with the job's dialog; the two are separate windows, so
    // the ids do not clash. The edit style includes ES_READONLY, as this dialog only shows the
    // station.
    d.items = {
        Item(IDC_GRP_SENDER_INFO, L"Button", L"Senderinformation", BS_GROUPBOX, 7, 7, 306, 64),
        Item(5382, L"Static", L"Name", SS_LEFT, 14, 21, 40, 9),
        Item(D::IDC_EDIT_STATION_TITLE, L"Edit", L"", edit, 60, 19, 246, 12),
        Item(5613, L"Static", L"Genre", SS_LEFT, 14, 37, 40, 9),
        Item(D::IDC_EDIT_STATION_GENRE, L"Edit", L"", edit, 60, 35, 246, 12),
        Item(5688, L"Static", L"URL", SS_LEFT, 14, 53, 40, 9),
        Item(D::IDC_EDIT_STATION_URL, L"Edit", L"", edit, 60, 51, 246, 12),
        Item(IDC_GRP_LOG_INFORMATION, L"Button", L"Log-Information", BS_GROUPBOX, 7, 76, 306, 146),
        Item(IDC_EDIT_LOG, L"Edit", L"",
             ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 14, 89, 292, 126),
        Item(IDC_BTN_EXPORT, L"Button", L"Exportiere", button, 7, 229, 60, 14),
        Item(IDC_BTN_RESET, L"Button", L"L\u00f6schen", button, 71, 229, 60, 14),
        Item(IDCANCEL, L"Button", L"Schlie\u00dfen", BS_DEFPUSHBUTTON | WS_TABSTOP, 253, 229, 60, 14),
    };
    // The skin's dialog frame draws its caption band over the top of the
    // client area: everything starts below it.
    for (res::DialogItem& item : d.items) item.y = static_cast<short>(item.y + kBandHeight);
    // Grows from 250 to 262 units, as in the job's dialog, to keep the bottom buttons inside.
    d.cy = static_cast<short>(d.cy + kBandHeight);
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

void CDlgJobWebRadioLog::SetExportPathSource(ExportPathSource source) {
  // Null brings the file dialog back, which keeps g_exportPath callable.
  g_exportPath = source != nullptr ? source : &DefaultExportPath;
}

CDlgJobWebRadioLog::CDlgJobWebRadioLog(CJobWebRadio* job, CWnd* parent) : CJorvoDlg(IDD, parent), m_pJob(job) {
  RegisterResources();
  if (m_pJob != nullptr) m_pJob->AddRef();
  SetHelpTopicName(L"Record_JobWebradioLogging");
}

CDlgJobWebRadioLog::~CDlgJobWebRadioLog() {
  if (m_pJob != nullptr) m_pJob->Release();
}

void CDlgJobWebRadioLog::MapLayoutControls() { RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnClose, this); }

// Each entry is a line break, its time, a line break and its text, so the result starts with an
// empty line when there are entries. A null job or an empty log gives empty text.
std::wstring CDlgJobWebRadioLog::BuildLogText(CJobWebRadio* job) {
  std::wstring text;
  if (job == nullptr) return text;
  for (const CXmlLogItem& item : job->Log.GetEntries()) {
    text += L"\r\n";
    text += item.TimeStamp.Format(L"%d %b %Y %H:%M:%S").GetString();
    text += L"\r\n";
    text += item.Value.GetString();
  }
  return text;
}

// Writes the station's name, address and genre on a line each, then the log. A null job or an
// empty path gives false before any file is touched.
bool CDlgJobWebRadioLog::ExportLog(CJobWebRadio* job, const std::wstring& path) {
  if (job == nullptr || path.empty()) return false;
  const CRadioDef& station = job->GetStation();
  const std::wstring text = station.name + L"\r\n" + sonvera::win32::Utf8ToWide(station.address) + L"\r\n" +
                            station.text1 + L"\r\n" + BuildLogText(job);
  const std::vector<BYTE> bytes = sonvera::win32::WideToUtf16LeBytes(text);  // without a byte-order mark
  // An existing file is emptied at this point, so a write that fails later does not leave the old
  // content.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A write that succeeds but stores fewer bytes than asked, as a full disk can cause, counts as a
  // failure too.
  const bool ok = ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
  ::CloseHandle(file);
  return ok;
}

BOOL CDlgJobWebRadioLog::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  MakeDialogButton(m_btnClose);
  if (m_pJob != nullptr) {
    const CRadioDef& station = m_pJob->GetStation();
    ::SetDlgItemTextW(m_hWnd, D::IDC_EDIT_STATION_TITLE, station.name.c_str());
    ::SetDlgItemTextW(m_hWnd, D::IDC_EDIT_STATION_URL, sonvera::win32::Utf8ToWide(station.address).c_str());
    ::SetDlgItemTextW(m_hWnd, D::IDC_EDIT_STATION_GENRE, station.text1.c_str());
  }
  ::SetDlgItemTextW(m_hWnd, IDC_EDIT_LOG, BuildLogText(m_pJob).c_str());
  if (HWND close = ::GetDlgItem(m_hWnd, IDCANCEL)) ::SetFocus(close);
  // FALSE tells the dialog manager to leave the focus on the close button set above; with TRUE it
  // would move it to the first control that takes it.
  return FALSE;
}

BOOL CDlgJobWebRadioLog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BTN_EXPORT) {
    const std::wstring path = g_exportPath.load()(this);
    if (!path.empty()) ExportLog(m_pJob, path);  // a file that cannot be written leaves no message
    return TRUE;
  }
  // Clears the job's own log, not just the display, and asks no question first; closing the dialog
  // does not bring the entries back.
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_BTN_RESET) {
    if (m_pJob != nullptr) m_pJob->Log.Clear();
    ::SetDlgItemTextW(m_hWnd, IDC_EDIT_LOG, L"");
    return TRUE;
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

// True means OnOK accepted the input and the job, if there is one, has the new settings.
bool RunJobWebRadioDialog(CJobWebRadio* job, CWnd* parent) {
  CDlgJobWebRadio dialog(job, parent);
  return dialog.DoModal() == IDOK;
}

bool RunJobWebRadioLogDialog(CJobWebRadio* job, CWnd* parent) {
  CDlgJobWebRadioLog dialog(job, parent);
  // The closing button carries IDCANCEL, so a log closed with it gives false; that is not an
  // error.
  return dialog.DoModal() == IDOK;
}
