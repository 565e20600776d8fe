/*
 * Finds the optical drives that have a disc ready and settles on one of them, through a modal
 * dialog only when there is more than one. SelectDrive drives everything: it fills m_drives, and
 * the dialog's callbacks then work on that list by index. The index of a radio button, m_nSelected
 * and the position in m_drives are the same number, which OnOK turns back into a drive. The dialog
 * template and the German texts are built in code and registered by the constructor, so they are
 * in place before the dialog can open.
 */
#include "mainwindow/SelectImportSource.h"

#include <iterator>
#include <mutex>

#include "app/Raradado.h"
#include "disc/DriveManager.h"
#include "platform/mfc/DataExchange.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

enum : UINT {
  kStrHint = 64799,
  kStrDriveHolds = 64800,
  kStrDataCD = 64801,
  kStrAudioCD = 64802,
  kStrNoDisc = 64857,
};

const sonvera::win32::StringResource kStrings[] = {
    {kStrHint, L"Bitte w\u00e4hlen Sie das Laufwerk, von dem importiert werden soll:"},
    {kStrDriveHolds, L"Laufwerk %s enth\u00e4lt eine %s"},
    {kStrDataCD, L"Daten-CD"},
    {kStrAudioCD, L"Audio-CD"},
    {kStrNoDisc, L"Es befindet sich keine CD/DVD im Laufwerk. Bitte legen Sie eine CD/DVD ein!"},
};

constexpr auto& Item = res::ChildControl;

OvString LoadText(UINT id) {
  OvString text;
  text.LoadStringW(id);
  return text;
}

// "D:\" for drive 3.
OvString DriveRoot(int drive) {
  // Does no range check: drive must be 0 to 25 to give a letter. HoldsAudioCD tests this before
  // calling, and SelectDrive stores nothing else in m_drives.
  OvString root;
  root.Format(L"%c:\\", static_cast<wchar_t>(L'A' + drive));
  return root;
}

}  // namespace

constexpr UINT CSelectImportSource::kRadioIds[4];

void CSelectImportSource::RegisterResources() {
  // Each constructor call comes through here, but the registration runs once per process, even
  // with several threads.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 220;
    d.cy = 120;
    d.title = L"Importquelle";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD radio = BS_AUTORADIOBUTTON | WS_VISIBLE;
    // The radio buttons must stay together and in the order of kRadioIds, since DDX_Radio counts
    // them in template order, not by ID (the third is 4199). WS_GROUP on the first one marks where
    // the group begins.
    d.items = {
        Item(IDC_HINT, L"Static", L"", SS_LEFT | WS_VISIBLE, 10, 8, 200, 16),
        Item(IDC_RADIO1, L"Button", L"", radio | WS_GROUP | WS_TABSTOP, 14, 28, 196, 12),
        Item(IDC_RADIO2, L"Button", L"", radio, 14, 42, 196, 12),
        Item(IDC_RADIO3, L"Button", L"", radio, 14, 56, 196, 12),
        Item(IDC_RADIO4, L"Button", L"", radio, 14, 70, 196, 12),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 94, 98, 56, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 156, 98, 56, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

CSelectImportSource::CSelectImportSource(CWnd* parent) : COVJorvoDialog(IDD, parent) { RegisterResources(); }

void CSelectImportSource::MapLayoutControls() {
  RegisterControl(L"IDCANCEL", IDCANCEL, &m_btnCancel, this);
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDC_HINT", IDC_HINT, &m_txtHint, this);
}

bool CSelectImportSource::IsLoadedCdDrive(int drive) {
  // Other drive types are dropped before the manager is asked about readiness. Without a manager,
  // no drive counts as loaded.
  if (CDriveManager::GetDriveType(drive) != DRIVE_CDROM) return false;
  CDriveManager* manager = CDriveManager::GetInstance();
  return manager != nullptr && manager->IsDriveReady(drive);
}

bool CSelectImportSource::HoldsAudioCD(int drive) {
  if (drive < 0 || drive > 25) return false;
  const OvString pattern = DriveRoot(drive) + L"*.cda";
  WIN32_FIND_DATAW found{};
  // One match is enough, so the search handle is closed at once and the found name is not used. A
  // failed search of any kind gives false, and OnInitDialog then labels the disc as a data CD.
  HANDLE find = ::FindFirstFileW(static_cast<const wchar_t*>(pattern), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  ::FindClose(find);
  return true;
}

bool CSelectImportSource::AskForDisc() {
  const OvString text = LoadText(kStrNoDisc);
  // Without an application object the answer stays Cancel, which ends the loop in SelectDrive
  // instead of repeating it with nobody to ask.
  int answer = IDCANCEL;
  if (CRaradaDoApp* app = CRaradaDoApp::Get())
    answer = app->DoMessageBox(static_cast<const wchar_t*>(text), MB_RETRYCANCEL | MB_ICONEXCLAMATION, kStrNoDisc);
  return answer == IDRETRY;
}

int CSelectImportSource::SelectDrive() {
  for (;;) {
    // Every Retry walks all the letters again, so the list is emptied first; otherwise drives
    // could appear twice.
    m_drives.clear();
    for (int drive = 0; drive < 26; ++drive)
      if (IsLoadedCdDrive(drive)) m_drives.push_back(drive);
    if (!m_drives.empty()) break;
    if (!AskForDisc()) return -1;
  }
  if (m_drives.size() == 1) return m_drives.front();
  // Preselects the first radio button and forgets the choice of an earlier call on the same
  // object. Any result other than IDOK, including a dialog that fails to open, returns -1.
  m_nSelected = 0;
  m_nChosen = -1;
  if (ShowModal() != IDOK) return -1;
  return m_nChosen;
}

BOOL CSelectImportSource::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  const OvString hint = LoadText(kStrHint);
  // The skinned control is used only if it has a window; otherwise the text goes straight to the
  // template's plain static control.
  if (m_txtHint.GetSafeHwnd() != nullptr)
    m_txtHint.SetText(CString(static_cast<const wchar_t*>(hint)), true);
  else
    ::SetDlgItemTextW(m_hWnd, IDC_HINT, static_cast<const wchar_t*>(hint));
  // The template creates all four buttons visible and without text, so they are hidden first and
  // only those that get a drive are shown again.
  for (UINT id : kRadioIds)
    if (HWND radio = ::GetDlgItem(m_hWnd, static_cast<int>(id))) ::ShowWindow(radio, SW_HIDE);
  const OvString format = LoadText(kStrDriveHolds);
  // Button i stands for m_drives[i]. With drives {3, 5}, the first button reads D:\, the second
  // F:\, and the other two stay hidden. Drives beyond the fourth remain in m_drives but get no
  // button.
  for (size_t i = 0; i < m_drives.size() && i < std::size(kRadioIds); ++i) {
    HWND radio = ::GetDlgItem(m_hWnd, static_cast<int>(kRadioIds[i]));
    if (radio == nullptr) continue;
    const OvString kind = LoadText(IsAudioCD(m_drives[i]) ? kStrAudioCD : kStrDataCD);
    OvString text;
    text.Format(static_cast<const wchar_t*>(format), static_cast<const wchar_t*>(DriveRoot(m_drives[i])),
                static_cast<const wchar_t*>(kind));
    ::SetWindowTextW(radio, static_cast<const wchar_t*>(text));
    ::ShowWindow(radio, SW_SHOW);
  }
  return TRUE;
}

void CSelectImportSource::DoDataExchange(CDataExchange* pDX) {
  COVJorvoDialog::DoDataExchange(pDX);
  // Carries the zero-based position within the radio group, not a control ID or drive number; -1
  // means that no button is checked.
  DDX_Radio(pDX, IDC_RADIO1, m_nSelected);
}

void CSelectImportSource::OnOK() {
  COVJorvoDialog::OnOK();
  // Maps the button index to its drive: with m_drives {3, 5} and index 1, m_nChosen becomes 5
  // (F:). An index outside the list leaves m_nChosen at the -1 set by SelectDrive, which callers
  // read as giving up.
  if (m_nSelected >= 0 && static_cast<size_t>(m_nSelected) < m_drives.size()) m_nChosen = m_drives[m_nSelected];
}
