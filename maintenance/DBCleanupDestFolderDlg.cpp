/*
 * Lets the user edit the folders to be searched for missing files and passes the result to the
 * scanner. OnInitDialog fills both texts and loads the scanner's folders into the list; from then
 * on the list items hold the current state, which AddFolder and RemoveCurrent change. Paths enter
 * the list with a trailing backslash, and the prefix tests in AddFolder depend on that. OnOK and
 * OnCancel copy the list to m_final before they end the dialog, so that GetFolders can still
 * answer when the list's view is gone.
 */
#include "maintenance/DBCleanupDestFolderDlg.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "appgui/FolderBrowser.h"
#include "appgui/InformationDlg.h"
#include "foundation/ResString.h"
#include "maintenance/LibraryCleanup.h"
#include "media/FileInfo.h"
#include "platform/crt/Strings.h"
#include "scanning/OrvelFM.h"
#include "skin/treelist/TreeListCtrl.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/UniButton.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

constexpr auto& Item = res::ChildControl;

// Used twice: as the control's text in the template and as the fallback in OnInitDialog. The
// single %i takes the scanner's count of missing files, so a changed text must keep exactly that
// placeholder.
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

OvString LoadText(UINT id) { return LoadResString(id); }

// Equal texts count as a prefix too. Because both sides end with a backslash, "D:\Music\" matches
// "d:\music\Rock\" but not "D:\Musicals\".
bool StartsWithNoCase(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && CScanDisplacedDBFiles::EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// "D:\Music" becomes "D:\Music\", while "D:\" stays as it is. The empty test comes first because
// back() must not be called on an empty string.
std::wstring WithTrailingSeparator(std::wstring path) {
  if (path.empty() || path.back() != L'\\') path += L'\\';
  return path;
}

// The template's text of a control taken as a format.
std::wstring FormatOf(HWND control, const wchar_t* fallback) {
  // The text is cut at 511 characters plus the terminator. A missing control or an empty text
  // leads to the fallback.
  wchar_t format[512] = {};
  if (control != nullptr) ::GetWindowTextW(control, format, 512);
  return format[0] != 0 ? format : fallback;
}

// The folder list's place in dialog units.
constexpr RECT kListRect{10, 76, 290, 134};

// The folder's record from the file-system manager; a plain folder record
// for a folder it cannot read (an unmounted volume's).
CFileInfo* FolderRecord(const std::wstring& folder) {
  auto* record = new CFileInfo();
  record->SetFileType(CFileInfo::eTypeFolder);
  COrvelFM* files = COrvelFM::GetInstance();
  // Without a manager, or when the read returns 0, path and type are set by hand, so the item
  // never depends on what a failed read left in the record.
  if (files == nullptr || files->ReadFileInfoFromPath(folder.c_str(), *record, 1) == 0) {
    record->SetPathText(folder.c_str());
    record->SetFileType(CFileInfo::eTypeFolder);
  }
  return record;
}

}  // namespace

// The item keeps its own copy of the path, so its text and the prefix tests work the same whether
// or not the record could be read.
CDBCleanupDestFolderDlg::CFolderItem::CFolderItem(const std::wstring& folder, int order)
    : CMVFileItem(FolderRecord(folder)), m_folder(folder), m_order(order) {
  // A new record starts without references: the item's is its only one.
  SetText(m_folder.c_str());
}

bool CDBCleanupDestFolderDlg::CFolderItem::GetColumnText(int, wchar_t* buffer, int size) {
  if (buffer == nullptr || size <= 0) return false;
  // _TRUNCATE cuts a path that is too long to size - 1 characters; without it wcsncpy_s would
  // treat the overflow as an invalid parameter.
  wcsncpy_s(buffer, size_t(size), m_folder.c_str(), _TRUNCATE);
  return buffer[0] != 0;
}

UINT CDBCleanupDestFolderDlg::CFolderItem::GetColumnFormat(int) {
  // DT_PATH_ELLIPSIS shortens a long path in the middle, so its last folder stays readable.
  // DT_NOPREFIX keeps the "&" of a folder such as "Rock & Pop" from turning into an underline.
  return DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_PATH_ELLIPSIS | DT_NOPREFIX;
}

void CDBCleanupDestFolderDlg::CFolderList::SetupColumns(int width) {
  COV_OVTLCView* view = GetView();
  if (view == nullptr) return;
  OvString widths;
  // Room for the frame and a vertical scroll bar: no horizontal one.
  widths.Format(L"0,%i", std::max(60, width - 24));
  // The first column has width 0, so only "Ordner" is seen. A list 400 pixels wide gives "0,376";
  // one of 70 pixels gives "0,60" because of the lower limit.
  view->SetColumns(L"-1,0", static_cast<const wchar_t*>(widths), L"\"\",\"Ordner\"");
  view->SetViewStyle(2);
  SetSortColumnById(-2, 0, 0);
}

void CDBCleanupDestFolderDlg::CFolderList::RunDefaultAction() {
  // Enter in the list is the dialog's default button ("Start").
  if (CWnd* parent = GetNotifyWindow(); parent != nullptr && parent->GetSafeHwnd() != nullptr)
    ::PostMessageW(parent->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// Compares the numbers given on adding and ignores the direction, so a reversed sort cannot turn
// the list around. Items of another class count as equal.
int CDBCleanupDestFolderDlg::CFolderList::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int, bool) {
  auto* x = dynamic_cast<CFolderItem*>(a);
  auto* y = dynamic_cast<CFolderItem*>(b);
  if (x == nullptr || y == nullptr) return 0;
  return x->GetOrder() < y->GetOrder() ? -1 : x->GetOrder() > y->GetOrder() ? 1 : 0;
}

void CDBCleanupDestFolderDlg::CFolderList::AddFolder(const std::wstring& folder) {
  // Numbers are not reused. After the removal of 1 from 0, 1, 2 the next folder gets 3 and still
  // sorts to the end.
  AddItem(new CFolderItem(folder, m_nextOrder++));
}

// Returns a snapshot of pointers that the list still owns. A caller may delete items while it
// walks the vector, but must not touch a deleted one afterwards.
std::vector<CDBCleanupDestFolderDlg::CFolderItem*> CDBCleanupDestFolderDlg::CFolderList::GetFolderItems() {
  std::vector<CFolderItem*> items;
  for (COV_OVTLCViewItem* item = GetChildItem(nullptr); item != nullptr; item = GetNextSiblingItem(item))
    if (auto* folder = dynamic_cast<CFolderItem*>(item)) items.push_back(folder);
  return items;
}

CDBCleanupDestFolderDlg::CFolderItem* CDBCleanupDestFolderDlg::CFolderList::GetCurrentFolderItem() {
  return dynamic_cast<CFolderItem*>(GetCurrentItem());
}

void CDBCleanupDestFolderDlg::RegisterResources() {
  static std::once_flag once;
  // The lambda runs once per process, however many dialogs are constructed and on whatever thread.
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 186;
    d.title = L"Datenbank optimieren ...";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    // The folder list is not in the template; CreateList adds it. Its rectangle ends at 134, just
    // above the two buttons at 138, and all of them lie inside the group box, which spans 66 to
    // 158.
    d.items = {
        Item(IDC_STATIC1, L"Static", kMissingFormat, SS_LEFT | WS_VISIBLE, 8, 20, 284, 26),
        Item(IDC_STATIC2, L"Static", kSearchFormat, SS_LEFT | WS_VISIBLE, 8, 48, 284, 18),
        Item(IDC_GRP_FOLDERS, L"Button", L"", BS_GROUPBOX | WS_VISIBLE, 4, 66, 292, 92),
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
  // The template has to be registered before the dialog's window is created; doing it in the
  // constructor covers every caller.
  RegisterResources();
  SetHelpTopicName(L"WatchFolder");
}

CDBCleanupDestFolderDlg::~CDBCleanupDestFolderDlg() {
  // Gives back the reference taken in CreateList.
  if (m_pList != nullptr) m_pList->Release();
}

void CDBCleanupDestFolderDlg::CreateList() {
  // Object and window are made separately, so a second call keeps the existing list and only sets
  // its columns, look and place again.
  if (m_pList == nullptr) {
    m_pList = new CFolderList();
    m_pList->AddRef();
  }
  // MapDialogRect turns the dialog units into pixels in place and needs the dialog's window, so
  // this cannot run before OnInitDialog.
  RECT r = kListRect;
  ::MapDialogRect(GetSafeHwnd(), &r);
  // A result other than 0 from Create means failure; the list object then stays without columns or
  // place.
  if (m_pList->GetSafeHwnd() == nullptr && m_pList->Create(this, IDC_LIST, r.left, r.top, r.right, r.bottom) != 0)
    return;
  m_pList->SetupColumns(r.right - r.left);
  m_pList->ApplyLayoutLook(*this, L"IDC_LIST");
  if (HWND view = m_pList->GetViewHwnd()) {
    ::SetWindowPos(view, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(view, SW_SHOW);
  }
}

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
  // The control's text is the format and is overwritten by the result, so this step works only
  // once per window: a second pass would find no placeholder.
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
  CreateList();
  if (m_scanner != nullptr && m_pList != nullptr) {
    std::vector<std::wstring> paths;
    m_scanner->GetSearchFolderPaths(paths);
    // Goes to the list's own AddFolder, not the dialog's, so the scanner's folders are not
    // compared with each other; only later additions are.
    for (const std::wstring& path : paths) m_pList->AddFolder(WithTrailingSeparator(path));
  }
  // Return is "Start" from the first.
  if (HWND start = ::GetDlgItem(m_hWnd, IDOK)) {
    ::SetFocus(start);
    // FALSE tells the dialog manager that the focus is already set; with TRUE it would move the
    // focus to its own default control.
    return FALSE;
  }
  return TRUE;
}

std::vector<std::wstring> CDBCleanupDestFolderDlg::GetFolders() const {
  // After the dialog: the folders it ended with.
  if (m_pList == nullptr || m_pList->GetView() == nullptr) return m_final;
  std::vector<std::wstring> folders;
  for (CFolderItem* item : m_pList->GetFolderItems()) folders.push_back(item->GetFolderPath());
  return folders;
}

// With "D:\Music\" listed, "D:\Music\Rock" is refused and `covering` becomes "D:\Music\"; the same
// folder again is refused likewise. Adding "D:\" instead deletes "D:\Music\" and appends "D:\".
// The refusal loop runs to its end before anything is deleted, so a refused folder leaves the list
// unchanged.
bool CDBCleanupDestFolderDlg::AddFolder(const std::wstring& chosen, std::wstring* covering) {
  if (m_pList == nullptr) return false;
  const std::wstring folder = WithTrailingSeparator(chosen);
  const std::vector<CFolderItem*> listed = m_pList->GetFolderItems();
  for (CFolderItem* item : listed)
    if (StartsWithNoCase(folder, item->GetFolderPath())) {
      if (covering != nullptr) *covering = item->GetFolderPath();
      return false;
    }
  for (CFolderItem* item : listed)
    if (StartsWithNoCase(item->GetFolderPath(), folder)) m_pList->DeleteItemAndObject(item);
  m_pList->AddFolder(folder);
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
  if (m_pList == nullptr) return;
  // Without a current folder item the click does nothing.
  if (CFolderItem* current = m_pList->GetCurrentFolderItem()) m_pList->DeleteItemAndObject(current);
}

void CDBCleanupDestFolderDlg::OnAdd() {
  const OvString title = LoadText(kStrChoose);
  // The new dialog style with its edit box.
  CBrowseForFolder browser(m_hWnd, title, 0x50);
  // A cancelled browser leaves the list as it was.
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
  // "Start" and "Abbrechen" are not handled above and go to the base class.
  return CJorvoDlg::OnCommand(wParam, lParam);
}

LRESULT CDBCleanupDestFolderDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages also arrive before CreateList has run, hence the null tests. Return is taken only
  // while the list's view has the focus, and is then not passed on.
  if (message == WM_KEYDOWN && wParam == VK_RETURN && m_pList != nullptr && m_pList->GetViewHwnd() != nullptr &&
      ::GetFocus() == m_pList->GetViewHwnd()) {
    m_pList->RunDefaultAction();
    return 0;
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

void CDBCleanupDestFolderDlg::OnOK() {
  // Must come before EndDialog, while the list can still be read. The scanner gets a pointer to
  // the member, which lives as long as the dialog object.
  m_final = GetFolders();
  if (m_scanner != nullptr) m_scanner->SetSearchFolders(&m_final);
  EndDialog(IDOK);
}

void CDBCleanupDestFolderDlg::OnCancel() {
  // The folders are kept here as well, so GetFolders does not show whether the user cancelled; the
  // caller has to look at the dialog's result.
  m_final = GetFolders();
  if (m_scanner != nullptr) m_scanner->SetSearchFolders(nullptr);
  EndDialog(IDCANCEL);
}
