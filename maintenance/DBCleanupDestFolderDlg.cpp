#include "maintenance/DBCleanupDestFolderDlg.h"

#include <iterator>
#include <mutex>

#include "appgui/FolderBrowser.h"
#include "appgui/InformationDlg.h"
#include "maintenance/LibraryCleanup.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/UniButton.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

constexpr auto& Item = res::ChildControl;

const wchar_t kMissingFormat[] =
    L"%i Dateien konnten nicht gefunden werden. Sie wurden vermutlich umbenannt, verschoben oder gel\u00f6scht. "
    L"Dr\u00fccken Sie nun auf \"Start\" um die verschobenen Dateien automatisch finden zu lassen.";
const wchar_t kSearchFormat[] =
    L"%s sucht in folgenden Ordnern nach den Dateien. Sie k\u00f6nnen diese Ordner jetzt manuell anpassen.";

const sonvera::win32::StringResource kStrings[] = {
    {CDBCleanupDestFolderDlg::kStrChoose, L"W\u00e4hlen Sie einen Ordner..."},
    {CDBCleanupDestFolderDlg::kStrCovered,
     L"Der Ordner \"%s\" steht bereits in der Liste und wird inklusive aller Unterordner durchsucht werden."},
};

OvString LoadText(UINT id) {
  OvString text;
  text.LoadStringW(id);
  return text;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && CScanDisplacedDBFiles::EqualNoCase(text.substr(0, prefix.size()), prefix);
}

std::wstring WithTrailingSeparator(std::wstring path) {
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path;
}

// The template's text of a control taken as a format.
std::wstring FormatOf(HWND control, const wchar_t* fallback) {
  wchar_t format[512] = {};
  if (control != nullptr) ::GetWindowTextW(control, format, 512);
  return format[0] != 0 ? format : fallback;
}

}  // namespace

void CDBCleanupDestFolderDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 186;
    d.title = L"Datenbank optimieren ...";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    d.items = {
        Item(IDC_STATIC1, L"Static", kMissingFormat, SS_LEFT | WS_VISIBLE, 8, 20, 284, 26),
        Item(IDC_STATIC2, L"Static", kSearchFormat, SS_LEFT | WS_VISIBLE, 8, 48, 284, 18),
        Item(IDC_GRP_FOLDERS, L"Button", L"", BS_GROUPBOX | WS_VISIBLE, 4, 66, 292, 92),
        Item(IDC_LIST, L"ListBox", L"",
             LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 10, 76, 280, 58),
        Item(IDC_BUTTON1, L"Button", L"Hinzuf\u00fcgen", push, 10, 138, 70, 14),
        Item(IDC_BUTTON2, L"Button", L"Entfernen", push, 84, 138, 70, 14),
        Item(IDOK, L"Button", L"Start", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 188, 166, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", push, 242, 166, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

CDBCleanupDestFolderDlg::CDBCleanupDestFolderDlg(CScanDisplacedDBFiles* scanner, CWnd* pParent)
    : CJorvoDlg(IDD, pParent), m_scanner(scanner) {
  RegisterResources();
  SetHelpTopicName(L"WatchFolder");
}

CDBCleanupDestFolderDlg::~CDBCleanupDestFolderDlg() = default;

void CDBCleanupDestFolderDlg::MapLayoutControls() {
  RegisterControl(L"IDC_STATIC1", IDC_STATIC1, nullptr, this);
  RegisterControl(L"IDC_STATIC2", IDC_STATIC2, nullptr, this);
  RegisterControl(L"IDC_LIST", IDC_LIST, nullptr, this);
  RegisterControl(L"IDC_BUTTON1", IDC_BUTTON1, nullptr, this);
  RegisterControl(L"IDC_BUTTON2", IDC_BUTTON2, nullptr, this);
  RegisterControl(L"IDC_GRP_FOLDERS", IDC_GRP_FOLDERS, nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
}

BOOL CDBCleanupDestFolderDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  for (UINT id : {UINT(IDOK), UINT(IDCANCEL), UINT(IDC_BUTTON1), UINT(IDC_BUTTON2)})
    if (COV_UniButton* button = GetUniButton(id); button != nullptr && button->GetSafeHwnd() != nullptr)
      button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  if (HWND text = ControlWindow(IDC_STATIC1)) {
    CString filled;
    filled.Format(FormatOf(text, kMissingFormat).c_str(), m_scanner != nullptr ? m_scanner->GetMissingCount() : 0);
    ::SetWindowTextW(text, filled);
  }
  if (HWND text = ControlWindow(IDC_STATIC2)) {
    CString filled;
    filled.Format(FormatOf(text, kSearchFormat).c_str(), static_cast<const wchar_t*>(CBaseInformationDlg<>::GetProgramText()));
    ::SetWindowTextW(text, filled);
  }
  m_folders.clear();
  if (m_scanner != nullptr) {
    std::vector<std::wstring> paths;
    m_scanner->GetSearchFolderPaths(paths);
    for (const std::wstring& path : paths) m_folders.push_back(WithTrailingSeparator(path));
  }
  ShowList();
  return TRUE;
}

void CDBCleanupDestFolderDlg::ShowList() {
  HWND list = ControlWindow(IDC_LIST);
  if (list == nullptr) return;
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  for (const std::wstring& folder : m_folders)
    ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(folder.c_str()));
}

bool CDBCleanupDestFolderDlg::AddFolder(const std::wstring& chosen, std::wstring* covering) {
  const std::wstring folder = WithTrailingSeparator(chosen);
  for (const std::wstring& listed : m_folders)
    if (StartsWithNoCase(folder, listed)) {
      if (covering != nullptr) *covering = listed;
      return false;
    }
  std::erase_if(m_folders, [&](const std::wstring& listed) { return StartsWithNoCase(listed, folder); });
  m_folders.push_back(folder);
  ShowList();
  return true;
}

void CDBCleanupDestFolderDlg::AddChosenFolder(const std::wstring& folder) {
  std::wstring covering;
  if (AddFolder(folder, &covering)) return;
  OvString text;
  text.Format(LoadText(kStrCovered), covering.c_str());
  ::MessageBoxW(m_hWnd, text, L"Datenbank optimieren ...", MB_OK | MB_ICONINFORMATION);
}

void CDBCleanupDestFolderDlg::RemoveCurrent() {
  HWND list = ControlWindow(IDC_LIST);
  const LRESULT current = list != nullptr ? ::SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
  if (current == LB_ERR || current < 0 || static_cast<size_t>(current) >= m_folders.size()) return;
  m_folders.erase(m_folders.begin() + current);
  ShowList();
}

void CDBCleanupDestFolderDlg::OnAdd() {
  const OvString title = LoadText(kStrChoose);
  // The new dialog style with its edit box.
  CBrowseForFolder browser(m_hWnd, title, 0x50);
  if (browser.Browse() != IDOK) return;
  AddChosenFolder(static_cast<const wchar_t*>(browser.GetPath()));
}

BOOL CDBCleanupDestFolderDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_BUTTON1) {
      OnAdd();
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_BUTTON2) {
      RemoveCurrent();
      return TRUE;
    }
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

void CDBCleanupDestFolderDlg::OnOK() {
  if (m_scanner != nullptr) m_scanner->SetSearchFolders(&m_folders);
  EndDialog(IDOK);
}

void CDBCleanupDestFolderDlg::OnCancel() {
  if (m_scanner != nullptr) m_scanner->SetSearchFolders(nullptr);
  EndDialog(IDCANCEL);
}
