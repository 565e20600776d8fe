/*
 * Runs the iTunes import dialog: the first use registers its strings and template, OnInitDialog
 * fills the controls from the user's ini file, and OnOK passes the result on. The chosen library
 * path lives in the reader, not in the dialog: ChooseLibrary writes it there and OnOK checks it
 * there. Buttons and keys lead to the same two methods, ToggleExpert and ChooseLibrary. Layout
 * alone turns the expanded form into the collapsed one and back, relying on m_bExpanded to match
 * what is on screen.
 */
#include "playlists/ImportITunesDlg.h"

#include <iterator>
#include <mutex>
#include <vector>

#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "playlists/PlaylistITunesXML.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CImportITunesDlg::kStrSimple, L"<< Einfach"},
    {CImportITunesDlg::kStrExpert, L"Erweitert >>"},
    {CImportITunesDlg::kStrOpenLibrary, L"iTunes-Bibliothek \u00f6ffnen"},
    {CImportITunesDlg::kStrFilterName, L"iTunes-Bibliothek (*.xml)"},
    {CImportITunesDlg::kStrFilterPattern, L"*.XML"},
    {CImportITunesDlg::kStrNotInstalled,
     L"iTunes ist nicht installiert, deshalb kann kein Import durchgef\u00fchrt werden."},
    {10195, L"Startet den Import der iTunes-Datenbank."},
    {10196, L"Bricht den Vorgang ab."},
    {10017, L"Zeigt die erweiterten Einstellungen an oder blendet sie aus."},
    {10197,
     L"W\u00e4hlen Sie eine andere iTunes-Datenbank aus.\nDiese Funktion sollten Sie nur dann ausf\u00fchren, wenn Sie "
     L"tats\u00e4chlich mehrere Datenbanken verwenden."},
};

// Reached from the constructor and from Text, so whichever comes first does the work and call_once
// turns later calls into no-ops. The template has to be registered before a window is created from
// IDD.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    constexpr auto& Item = res::ChildControl;
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // The size is that of the expanded form, in dialog units. The path group is 52 high;
    // collapsing moves the buttons from y 111 to 59, still below the options group that ends at
    // 48, and shrinks the height from 132 to 80.
    d.cx = 223;
    d.cy = 132;
    d.title = L"iTunes Import";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // The skin's caption band takes the top of the client area.
    d.items = {
        Item(CImportITunesDlg::IDC_GRP_OPTIONS, L"Button", L"Optionen", BS_GROUPBOX | WS_VISIBLE, 7, 20, 209, 28),
        Item(CImportITunesDlg::IDC_CHECK_IMPORT_COVER, L"Button", L"CD-Cover importieren",
             BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 14, 32, 190, 10),
        Item(CImportITunesDlg::IDC_GRP_LIBPATH, L"Button", L"Pfad", BS_GROUPBOX | WS_VISIBLE, 7, 52, 209, 52),
        Item(CImportITunesDlg::IDC_TXT_LIBPATH, L"Static", L"Pfad zur iTunes-Datenbank",
             SS_LEFT | SS_PATHELLIPSIS | WS_VISIBLE, 14, 64, 170, 30),
        Item(CImportITunesDlg::IDC_BTN_LIBPATH, L"Button", L"...", push, 190, 63, 20, 14),
        Item(CImportITunesDlg::IDC_BTN_EXPERT, L"Button", L"Erweitert", push, 7, 111, 60, 14),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 110, 111, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", push, 166, 111, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CImportITunesDlg::IDD), 0,
                                     res::BuildDialogTemplate(d));
  });
}

// Without a configuration manager the caller gets a default-constructed ini object, so callers ask
// IsLoaded before they read or write.
COVIniFile UserIni() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  return manager != nullptr ? manager->OpenUserProgramIni() : COVIniFile();
}

// On entry `path` holds the current library and is used just to pick the starting folder. It is
// overwritten after the user confirms a file; cancelling leaves it as it was.
bool SystemChooser(HWND owner, std::wstring& path) {
  const std::wstring title = CImportITunesDlg::Text(CImportITunesDlg::kStrOpenLibrary);
  // One filter: "text\0pattern\0\0".
  std::wstring filter = CImportITunesDlg::Text(CImportITunesDlg::kStrFilterName);
  // The separators are pushed one by one because appending a literal would stop at its first NUL
  // and lose them.
  filter.push_back(L'\0');
  filter += CImportITunesDlg::Text(CImportITunesDlg::kStrFilterPattern);
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  std::wstring folder = path;
  // "C:\Music\Library.xml" gives "C:\Music". A path without a backslash gives an empty folder,
  // which becomes a null initial directory below.
  const size_t slash = folder.find_last_of(L'\\');
  folder = slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash);
  // Zero-filled because the system dialog reads this buffer too: a leading NUL means that no file
  // name is preset.
  std::vector<wchar_t> buffer(32000, L'\0');
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  // The structure merely points at filter, buffer, folder and title, so these locals have to stay
  // alive and unchanged until the call returns.
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = title.c_str();
  ofn.lpstrDefExt = L"xml";
  ofn.Flags = OFN_DONTADDTORECENT | OFN_FILEMUSTEXIST;
  if (!GetOpenFileNameW(&ofn)) return false;
  path = buffer.data();
  return !path.empty();
}

CImportITunesDlg::LibraryChooser g_chooser = nullptr;

}  // namespace

// Registers first, so a text can be fetched before a dialog object exists, as SystemChooser does
// through this static method.
std::wstring CImportITunesDlg::Text(UINT id) {
  RegisterResources();
  OvString text;
  text.LoadStringW(id);
  return static_cast<const wchar_t*>(text);
}

void CImportITunesDlg::SetLibraryChooser(LibraryChooser chooser) { g_chooser = chooser; }

CImportITunesDlg::CImportITunesDlg(CPlaylistITunesXML* reader, CWnd* parent, bool forceExpanded)
    : COVJorvoDialog(IDD, parent), m_pReader(reader), m_bForceExpanded(forceExpanded) {
  RegisterResources();
  EnableHelp(true);
  SetHelpTopicName(L"iTunes_Import");
}

CImportITunesDlg::~CImportITunesDlg() = default;

void CImportITunesDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_BTN_EXPERT", IDC_BTN_EXPERT, nullptr, this);
  RegisterControl(L"IDC_CHECK_IMPORT_COVER", IDC_CHECK_IMPORT_COVER, nullptr, this);
  RegisterControl(L"IDC_TXT_LIBPATH", IDC_TXT_LIBPATH, nullptr, this);
  RegisterControl(L"IDC_GRP_LIBPATH", IDC_GRP_LIBPATH, nullptr, this);
  RegisterControl(L"IDC_BTN_LIBPATH", IDC_BTN_LIBPATH, nullptr, this);
  RegisterControl(L"IDC_GRP_OPTIONS", IDC_GRP_OPTIONS, nullptr, this);
}

BOOL CImportITunesDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  COVIniFile ini = UserIni();
  // The defaults differ: with no ini file or no stored value, covers are imported and the expert
  // part stays hidden.
  const bool cover = !ini.IsLoaded() || ini.GetInt(kSection, L"ImportCover", 1) != 0;
  const bool expert = ini.IsLoaded() && ini.GetInt(kSection, L"ExpertMode", 0) != 0;
  CheckDlgButton(IDC_CHECK_IMPORT_COVER, cover ? BST_CHECKED : BST_UNCHECKED);
  if (m_pReader != nullptr)
    ::SetDlgItemTextW(GetSafeHwnd(), IDC_TXT_LIBPATH, m_pReader->GetLocation().ToString());
  // The template is the expanded form; the collapsed one is made from it.
  m_bExpanded = true;
  // m_bExpanded was set to true first because Layout acts on a difference: starting from false,
  // Layout(false) would return early and leave the path part visible. A forced expansion is not
  // written to the ini file.
  Layout(expert || m_bForceExpanded);
  return TRUE;
}

void CImportITunesDlg::Layout(bool expanded) {
  HWND dialog = GetSafeHwnd();
  if (dialog == nullptr) return;
  ::SetDlgItemTextW(dialog, IDC_BTN_EXPERT, Text(expanded ? kStrSimple : kStrExpert).c_str());
  // The button text is set before this test, so it is also right on the first call, when the form
  // already has the wanted state.
  if (expanded == m_bExpanded) {
    m_bExpanded = expanded;
    return;
  }
  RECT group{};
  ::GetClientRect(::GetDlgItem(dialog, IDC_GRP_LIBPATH), &group);
  // The signed height drives both the buttons and the window: a group 80 pixels high gives +80
  // when expanding and -80 when collapsing.
  const int h = (group.bottom - group.top) * (expanded ? 1 : -1);
  for (UINT id : {IDC_GRP_LIBPATH, IDC_TXT_LIBPATH, IDC_BTN_LIBPATH})
    ::ShowWindow(::GetDlgItem(dialog, static_cast<int>(id)), expanded ? SW_SHOW : SW_HIDE);
  for (UINT id : {static_cast<UINT>(IDOK), static_cast<UINT>(IDCANCEL), static_cast<UINT>(IDC_BTN_EXPERT)}) {
    HWND button = ::GetDlgItem(dialog, static_cast<int>(id));
    RECT r{};
    ::GetWindowRect(button, &r);
    // GetWindowRect answers in screen coordinates, while SetWindowPos places a child relative to
    // its parent's client area, hence the conversion.
    POINT origin{r.left, r.top};
    ::ScreenToClient(dialog, &origin);
    ::SetWindowPos(button, nullptr, origin.x, origin.y + h, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  RECT window{};
  ::GetWindowRect(dialog, &window);
  ::SetWindowPos(dialog, nullptr, 0, 0, window.right - window.left, window.bottom - window.top + h,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_bExpanded = expanded;
}

// Stores the new state as the user's choice; the expansions made by OnInitDialog and OnOK call
// Layout directly and leave the setting alone.
void CImportITunesDlg::ToggleExpert() {
  const bool expanded = !m_bExpanded;
  COVIniFile ini = UserIni();
  if (ini.IsLoaded()) {
    ini.WriteInt(kSection, L"ExpertMode", expanded ? 1 : 0);
    ini.Save();
  }
  Layout(expanded);
}

void CImportITunesDlg::ChooseLibrary() {
  if (m_pReader == nullptr) return;
  // The chooser receives the current path in the same string it answers in. When it declines,
  // neither the shown text nor the reader changes; whether the file exists is tested later, in
  // OnOK.
  std::wstring path = static_cast<const wchar_t*>(m_pReader->GetLocation().ToString());
  const LibraryChooser chooser = g_chooser != nullptr ? g_chooser : &SystemChooser;
  if (!chooser(GetSafeHwnd(), path)) return;
  ::SetDlgItemTextW(GetSafeHwnd(), IDC_TXT_LIBPATH, path.c_str());
  m_pReader->SetLibraryPath(OvOSAL::OvPath(path.c_str()));
}

void CImportITunesDlg::OnOK() {
  const bool cover = IsDlgButtonChecked(IDC_CHECK_IMPORT_COVER) == BST_CHECKED;
  if (m_pReader != nullptr) {
    const DWORD attributes = GetFileAttributesW(m_pReader->GetLocation());
    // A folder counts as missing too. This return comes before anything is stored, so the dialog
    // stays open with the reader's cover option and the ini file untouched.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // Nothing to import from: the user may choose another file.
      CPlaylistITunesXML::ShowMessage(kStrNotInstalled, Text(kStrNotInstalled).c_str(), MB_OK | MB_ICONWARNING, this);
      if (!m_bExpanded) Layout(true);
      return;
    }
    m_pReader->SetCoverImport(cover);
  }
  COVIniFile ini = UserIni();
  if (ini.IsLoaded()) {
    ini.WriteInt(kSection, L"ImportCover", cover ? 1 : 0);
    ini.Save();
  }
  // The base class call comes last, after the check box has been read and the settings are saved.
  COVJorvoDialog::OnOK();
}

bool CImportITunesDlg::HandleKeyMessage(const MSG* msg) {
  // With Ctrl or Alt held, the key goes to the base class. The high bit of GetKeyState means that
  // the key is down.
  if (msg != nullptr && msg->message == WM_KEYDOWN && (::GetKeyState(VK_CONTROL) & 0x8000) == 0 &&
      (::GetKeyState(VK_MENU) & 0x8000) == 0) {
    switch (msg->wParam) {
      case VK_RETURN:
        ::PostMessageW(GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return true;
      // WM_KEYDOWN carries virtual key codes, where a letter key has its capital's code, so this
      // matches with or without Shift.
      case 'E':
        ToggleExpert();
        return true;
      case 'P':
        // While the path part is hidden, the key is not consumed and falls through to the base
        // class.
        if (!m_bExpanded) break;
        ChooseLibrary();
        return true;
      default:
        break;
    }
  }
  return COVJorvoDialog::HandleKeyMessage(msg);
}

BOOL CImportITunesDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // IDOK, including the one posted for Enter, is not handled here and reaches the base class
  // below.
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_BTN_EXPERT) {
      ToggleExpert();
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_BTN_LIBPATH) {
      ChooseLibrary();
      return TRUE;
    }
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}
