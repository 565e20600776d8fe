/*
 * Shows the read settings of one CD drive, takes the user's changes and hands them to the drive
 * manager. OnSetActive fills the combos and loads the first drive; choosing another drive or
 * leaving the page first applies the values of the drive shown so far. The values travel from the
 * drive's TDriveInfo through CDacPageValues to the controls and back the same way, with UpdateData
 * as the step between values and controls. m_Info and m_nDrive name the drive those values belong
 * to, so they must change together with them. If the manager refuses the settings, the page stays
 * on that drive.
 */
#include "disc/PropPageDAC.h"

#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "appgui/InformationDlg.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;

namespace {

// The last three texts serve both the audio test and the spin-up combo.
enum : UINT {
  kStrNormal = 34100,
  kStrSectorSync = 34101,
  kStrBurst = 34102,
  kStrAlways = 34103,
  kStrFirstTrack = 34104,
  kStrNever = 34105,
};

const sonvera::win32::StringResource kStrings[] = {
    {kStrNormal, L"Normal"},
    {kStrSectorSync, L"SectorSync"},
    {kStrBurst, L"Burst"},
    {kStrAlways, L"Immer"},
    {kStrFirstTrack, L"Erster Titel"},
    {kStrNever, L"Niemals"},
    {CPropPage_DAC::kStrDriveBusy,
     L"W\u00e4hrend das Laufwerk in Benutzung ist, k\u00f6nnen die Optionen nicht ge\u00e4ndert werden."},
};

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// The settings are used directly as combo indexes. A value such as 3 becomes -1, which shows the
// combo without a selection.
int ComboValue(int value) { return value >= 0 && value <= 2 ? value : -1; }

// A text of the library's fixed-size fields (not always terminated).
std::wstring FieldText(const char* field, size_t size) {
  // strnlen stops at the end of the field, so a text that fills it completely is not read past its
  // last byte.
  return sonvera::win32::Utf8ToWide(std::string(field, strnlen(field, size)));
}

}  // namespace

// ---- the values ----

void CDacPageValues::Load(const TDriveInfo& info, BOOL driveLazyCheck) {
  readMode = ComboValue(info.mode);
  spinUpTime = info.spinUpTime;
  maxSectors = info.maxSektors;
  syncSectors = info.syncSectors;
  spinUpMode = ComboValue(info.spinUpMode);
  audioTest = ComboValue(info.daTest);
  spinDown = info.spinDown;
  useC2 = info.useC2;
  // Lazy checking is not part of TDriveInfo; it comes in separately here and goes back as an
  // argument of its own in ApplyDriveSettings.
  lazyCheck = driveLazyCheck ? 1 : 0;
  useParanoid = info.useParanoid;
  minParanoid = info.minParanoid;
  maxParanoid = info.maxParanoid;
  // Any switch value other than 0 counts as on and leaves the box unchecked.
  ignoreCDText = info.cdText == 0 ? 1 : 0;
  standardToc = info.standardToc;
  formatType = info.extendedTocFormat;
}

void CDacPageValues::Store(TDriveInfo& info) const {
  // A combo without a selection leaves the drive's own value alone. A mode of 5 loads as -1 and is
  // still 5 after storing, unless the user picks an entry.
  if (ComboValue(readMode) >= 0) info.mode = readMode;
  if (ComboValue(spinUpMode) >= 0) info.spinUpMode = spinUpMode;
  if (ComboValue(audioTest) >= 0) info.daTest = audioTest;
  info.spinUpTime = spinUpTime;
  info.maxSektors = maxSectors;
  info.syncSectors = syncSectors;
  info.spinDown = spinDown;
  info.useC2 = useC2;
  info.useParanoid = useParanoid;
  info.minParanoid = minParanoid;
  // With a minimum of 5, a maximum of 3 is stored as 6, while a maximum of 5 is kept. Only the
  // stored value is corrected, not the one in the page's values.
  info.maxParanoid = maxParanoid < minParanoid ? minParanoid + 1 : maxParanoid;
  info.cdText = ignoreCDText != 0 ? 0 : 1;
  info.standardToc = standardToc;
  info.extendedTocFormat = formatType;
}

// ---- the page ----

void CPropPage_DAC::RegisterResources() {
  static std::once_flag once;
  // Runs once per process, however many pages are made.
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    using P = CPropPage_DAC;
    const DWORD list = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    // ES_NUMBER takes only digits while typing, so a minus sign cannot be typed into these fields.
    const DWORD number = ES_NUMBER | ES_AUTOHSCROLL | WS_TABSTOP;
    res::Dialog d;
    d.style = WS_CHILD | WS_CAPTION | DS_SETFONT;
    d.cx = 300;
    d.cy = 214;
    d.title = L"CD-Einstellungen";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        res::LText(L"CD Drive:", static_cast<DWORD>(-1), 7, 9, 80, 9),
        res::ComboBox(P::IDC_DRIVE, 90, 7, 203, 100, list),
        res::LText(L"Lesemodus:", static_cast<DWORD>(-1), 7, 28, 80, 9),
        res::ComboBox(P::IDC_READ_MODE, 90, 26, 60, 80, list),
        res::LText(L"Lesegeschwindigkeit:", P::IDC_STC_READ_SPEED, 160, 28, 70, 9),
        res::ComboBox(P::IDC_READ_SPEED, 233, 26, 60, 80, list),
        res::LText(L"Spin Up Modus:", static_cast<DWORD>(-1), 7, 47, 80, 9),
        res::ComboBox(P::IDC_SPINUP_MODE, 90, 45, 60, 80, list),
        res::LText(L"Spin Up Zeit:", static_cast<DWORD>(-1), 160, 47, 70, 9),
        res::EditText(P::IDC_SPINUP_TIME, 233, 45, 40, 12, number),
        res::LText(L"Test der Audiof\u00e4higkeiten:", static_cast<DWORD>(-1), 7, 66, 100, 9),
        res::ComboBox(P::IDC_AUDIO_TEST, 110, 64, 60, 80, list),
        res::LText(L"Maximum an Sektoren pro Lesezugriff:", static_cast<DWORD>(-1), 7, 85, 140, 9),
        res::EditText(P::IDC_MAX_SECTORS, 150, 83, 40, 12, number),
        res::LText(L"Anzahl Sync-Sektoren:", static_cast<DWORD>(-1), 7, 102, 140, 9),
        res::EditText(P::IDC_SYNC_SECTORS, 150, 100, 40, 12, number),
        res::AutoCheckBox(L"Verringerte Lesegeschwindigkeit bei Fehlern", P::IDC_SPIN_DOWN, 7, 120, 200, 10),
        res::AutoCheckBox(L"Erh\u00f6hte Fehlererkennung", P::IDC_USE_C2, 7, 133, 140, 10),
        res::AutoCheckBox(L"Keine genaue Fehlererkennung", P::IDC_LAZY_CHECK, 150, 133, 143, 10),
        res::AutoCheckBox(L"Leseversuche statistisch auswerten", P::IDC_USE_PARANOID, 7, 148, 200, 10),
        res::LText(L"Leseversuche mindestens:", static_cast<DWORD>(-1), 17, 163, 90, 9),
        res::EditText(P::IDC_MIN_PARANOID, 110, 161, 30, 12, number),
        res::LText(L"Leseversuche maximal:", static_cast<DWORD>(-1), 160, 163, 80, 9),
        res::EditText(P::IDC_MAX_PARANOID, 243, 161, 30, 12, number),
        res::AutoCheckBox(L"CD-Text ignorieren", P::IDC_IGNORE_CDTEXT, 7, 182, 140, 10),
        res::AutoCheckBox(L"Nur Standard TOC lesen", P::IDC_STANDARD_TOC, 150, 182, 143, 10),
        res::LText(L"Formattyp:", static_cast<DWORD>(-1), 7, 198, 80, 9),
        res::EditText(P::IDC_FORMAT_TYPE, 90, 196, 50, 12, number),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(P::IDD), 0, res::BuildDialogTemplate(d));
  });
}

CPropPage_DAC::CPropPage_DAC() : CJorvoPropertyPage(IDD) {
  // The dialog template has to be registered before a sheet creates the page's window from it.
  RegisterResources();
  SetHelpTopic(OvOSAL::OvString(L"PropertyPage_CD"));
}

bool CPropPage_DAC::HasCDDrives() {
  CDriveManager_Jorvo* drives = CDriveManager_Jorvo::GetInstance();
  return drives != nullptr && drives->GetCDDriveCount() > 0;
}

void CPropPage_DAC::FillOptionCombos() {
  // The position of a text is the value that is stored: "Burst" stands third and therefore means
  // read mode 2. Reordering the texts would change the meaning of saved settings.
  const struct {
    UINT id;
    UINT texts[3];
  } combos[] = {{IDC_READ_MODE, {kStrNormal, kStrSectorSync, kStrBurst}},
                {IDC_AUDIO_TEST, {kStrAlways, kStrFirstTrack, kStrNever}},
                {IDC_SPINUP_MODE, {kStrAlways, kStrFirstTrack, kStrNever}}};
  for (const auto& combo : combos) {
    HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(combo.id));
    if (control == nullptr) continue;
    ::SendMessageW(control, CB_RESETCONTENT, 0, 0);
    // The loaded text is a temporary that lives until SendMessageW returns, which is enough
    // because the combo keeps its own copy of the string.
    for (UINT text : combo.texts)
      ::SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(LoadText(text))));
  }
}

// Takes the entries out when the page is left; OnSetActive fills the combos again on the next
// visit. The item data is set to 0 before the entries go.
void CPropPage_DAC::EmptyCombos() {
  for (UINT id : {IDC_DRIVE, IDC_READ_MODE, IDC_READ_SPEED, IDC_SPINUP_MODE, IDC_AUDIO_TEST}) {
    HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id));
    if (control == nullptr) continue;
    const LRESULT count = ::SendMessageW(control, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) ::SendMessageW(control, CB_SETITEMDATA, static_cast<WPARAM>(i), 0);
    ::SendMessageW(control, CB_RESETCONTENT, 0, 0);
  }
}

BOOL CPropPage_DAC::OnSetActive() {
  FillOptionCombos();
  CDriveManager_Jorvo* drives = CDriveManager_Jorvo::GetInstance();
  m_nCDDrives = drives != nullptr ? drives->GetCDDriveCount() : 0;
  // FALSE refuses the activation, so the page does not open without a drive.
  if (m_nCDDrives <= 0) return FALSE;
  HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_DRIVE);
  if (combo != nullptr) ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  // One pass for each possible drive letter. Numbers for which the manager knows no drive, or has
  // no description, are skipped.
  for (int n = 0; n < 26; ++n) {
    int drive = -1;
    CCDInfo info;
    if (!drives->GetCDDrive(n, drive, info) || info.m_pDriveInfo == nullptr) continue;
    const TDriveInfo& described = *info.m_pDriveInfo;
    CString text;
    // Drive numbers count from A: 3 gives "D:\" followed by the vendor and product.
    text.Format(L"%c:\\ %s - %s", static_cast<wchar_t>(L'A' + drive),
                FieldText(described.vendor, sizeof described.vendor).c_str(),
                FieldText(described.product, sizeof described.product).c_str());
    if (combo != nullptr)
      ::SendMessageW(combo, CB_INSERTSTRING, static_cast<WPARAM>(n),
                     reinterpret_cast<LPARAM>(static_cast<const wchar_t*>(text)));
  }
  // Each activation starts with the first drive again, whichever one was shown before.
  LoadDriveSettings(0);
  const BOOL active = CJorvoPropertyPage::OnSetActive();
  // The page and its controls are drawn again once the sheet shows it: the
  // control that takes the focus while the page is still hidden draws
  // itself then and would otherwise stay covered by the page's background.
  if (active) PostMessage(kMsgRedraw, 0, 0);
  return active;
}

void CPropPage_DAC::LoadDriveSettings(int n) {
  // Set before the exchange below, so that UpdateData(FALSE) also selects this drive in the combo.
  m_Values.driveIndex = n;
  CDriveManager_Jorvo* drives = CDriveManager_Jorvo::GetInstance();
  int drive = -1;
  CCDInfo info;
  if (drives == nullptr || !drives->GetCDDrive(n, drive, info)) return;
  // Kept after loading: ApplyDriveSettings takes the description as its base and m_nDrive as its
  // target.
  m_Info = info;
  m_nDrive = drive;
  {
    // The description is read while the drive's device is held.
    CCDDeviceAccess access;
    access.Acquire(drive, m_Info.m_pDriveInfo);
    if (m_Info.m_pDriveInfo != nullptr) m_Values.Load(*m_Info.m_pDriveInfo, m_Info.m_bLazyCheck);
  }
  for (UINT hidden : {IDC_READ_SPEED, IDC_STC_READ_SPEED})
    if (HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(hidden))) ::ShowWindow(control, SW_HIDE);
  // Without a window only the values are loaded; GetValues and SetValues then take the place of
  // the controls.
  if (GetSafeHwnd() != nullptr) {
    UpdateData(FALSE);
    EnableReadAttempts();
  }
}

BOOL CPropPage_DAC::ApplyDriveSettings(int slot) {
  // This also overwrites driveIndex with the combo's present selection, so a caller that needs the
  // old index has to save it first.
  if (GetSafeHwnd() != nullptr) UpdateData(TRUE);
  CDriveManager_Jorvo* drives = CDriveManager_Jorvo::GetInstance();
  if (drives == nullptr || m_Info.m_pDriveInfo == nullptr || m_nDrive < 0) return FALSE;
  // The changes go into a copy. Fields the page does not show keep the drive's values, and the
  // page's own code leaves the loaded description unchanged if the manager refuses.
  TDriveInfo settings = *m_Info.m_pDriveInfo;
  m_Values.Store(settings);
  // `slot` is the place in the page's list and m_nDrive the drive number, so the first drive may
  // well be slot 0 and drive 3.
  return drives->SetDriveSettings(slot, m_nDrive, settings, 0, m_Values.lazyCheck != 0 ? TRUE : FALSE);
}

BOOL CPropPage_DAC::OnKillActive() {
  // The combos are emptied only after success. On a refusal the page remains in front with its
  // entries and the user's input, and FALSE keeps the sheet from leaving it.
  if (ApplyDriveSettings(m_Values.driveIndex)) {
    EmptyCombos();
    return CJorvoPropertyPage::OnKillActive();
  }
  CBaseInformationDlg<>::ShowFromAnyThread(static_cast<const wchar_t*>(LoadText(kStrDriveBusy)), kStrDriveBusy, MB_OK,
                                           -1, this, nullptr);
  return FALSE;
}

// Does not apply what the controls hold. Settings already applied when the user switched drives
// are not taken back here.
void CPropPage_DAC::OnCancel() {
  EmptyCombos();
  CJorvoPropertyPage::OnCancel();
}

// Goes by m_Values, not by the check box, so the values must be current before the call. The
// disabled fields are still exchanged and stored.
void CPropPage_DAC::EnableReadAttempts() {
  const BOOL on = m_Values.useParanoid != 0;
  for (UINT id : {IDC_MIN_PARANOID, IDC_MAX_PARANOID})
    if (HWND control = ::GetDlgItem(GetSafeHwnd(), static_cast<int>(id))) ::EnableWindow(control, on);
}

// Serves both directions: UpdateData(TRUE) reads the controls into the values, UpdateData(FALSE)
// writes them out. The hidden read-speed combo takes no part.
void CPropPage_DAC::DoDataExchange(CDataExchange* pDX) {
  CJorvoPropertyPage::DoDataExchange(pDX);
  DDX_CBIndex(pDX, IDC_DRIVE, m_Values.driveIndex);
  DDX_CBIndex(pDX, IDC_READ_MODE, m_Values.readMode);
  DDX_CBIndex(pDX, IDC_SPINUP_MODE, m_Values.spinUpMode);
  DDX_CBIndex(pDX, IDC_AUDIO_TEST, m_Values.audioTest);
  DDX_Text(pDX, IDC_SPINUP_TIME, m_Values.spinUpTime);
  DDX_Text(pDX, IDC_MAX_SECTORS, m_Values.maxSectors);
  DDX_Text(pDX, IDC_SYNC_SECTORS, m_Values.syncSectors);
  DDX_Check(pDX, IDC_SPIN_DOWN, m_Values.spinDown);
  DDX_Check(pDX, IDC_USE_C2, m_Values.useC2);
  DDX_Check(pDX, IDC_LAZY_CHECK, m_Values.lazyCheck);
  DDX_Check(pDX, IDC_USE_PARANOID, m_Values.useParanoid);
  DDX_Text(pDX, IDC_MIN_PARANOID, m_Values.minParanoid);
  DDX_Text(pDX, IDC_MAX_PARANOID, m_Values.maxParanoid);
  DDX_Check(pDX, IDC_IGNORE_CDTEXT, m_Values.ignoreCDText);
  DDX_Check(pDX, IDC_STANDARD_TOC, m_Values.standardToc);
  DDX_Text(pDX, IDC_FORMAT_TYPE, m_Values.formatType);
}

LRESULT CPropPage_DAC::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // OnSetActive posts this message instead of redrawing directly, so it is handled when the
  // message loop runs again, after the activation has returned.
  if (message == kMsgRedraw) {
    ::RedrawWindow(GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return 0;
  }
  return CJorvoPropertyPage::WindowProc(message, wParam, lParam);
}

BOOL CPropPage_DAC::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // Sent when the user accepts an entry; merely opening the list or dropping the choice with
  // Escape does not come here.
  if (id == IDC_DRIVE && code == CBN_SELENDOK) {
    HWND combo = ::GetDlgItem(GetSafeHwnd(), IDC_DRIVE);
    const int chosen = combo != nullptr ? static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0)) : -1;
    // The values shown so far belong to the drive shown so far.
    const int previous = m_Values.driveIndex;
    // Example with drive 0 shown and entry 1 chosen: the exchange inside sets driveIndex to 1, but
    // m_Info and m_nDrive still describe drive 0, so the values are applied to drive 0 in slot 0.
    // Only then does LoadDriveSettings(1) replace them.
    if (ApplyDriveSettings(previous)) {
      LoadDriveSettings(chosen);
    } else {
      // On a refusal the saved index goes back and the combo shows the old drive again. The user's
      // other entries survive, as they were read into the values before.
      m_Values.driveIndex = previous;
      UpdateData(FALSE);
    }
    return TRUE;
  }
  if (id == IDC_USE_PARANOID && code == BN_CLICKED) {
    // Brings the new state of the box into the values, which EnableReadAttempts reads.
    UpdateData(TRUE);
    EnableReadAttempts();
    return TRUE;
  }
  return CJorvoPropertyPage::OnCommand(wParam, lParam);
}
