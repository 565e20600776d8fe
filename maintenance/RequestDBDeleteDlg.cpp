/*
 * Asks whether library entries are to be deleted, with a check box for deleting the files on disk
 * too, and separately marks records in the library. The constructor prepares the question,
 * OnInitDialog fills the controls, and every way of answering handled here goes through Finish,
 * which stores the check box and ends with IDYES or IDNO. The dialog itself changes nothing in the
 * library; HideLibraryRecords does that for the ids it is given.
 */
#include "maintenance/RequestDBDeleteDlg.h"

#include <iterator>
#include <mutex>

#include "database/Errors.h"
#include "database/Write.h"
#include "maintenance/DBErrorDlg.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/UniButton.h"

namespace res = sonvera::win32::res;

namespace {

constexpr auto& Item = res::ChildControl;

enum : UINT { kStrOne = 59546, kStrMany = 59518 };

const sonvera::win32::StringResource kStrings[] = {
    {kStrOne, L"Soll der markierte Eintrag wirklich gel\u00f6scht werden?"},
    {kStrMany, L"Sie sind dabei %i Datenbankeintr\u00e4ge zu l\u00f6schen! Fortfahren?"},
};

// A string that cannot be loaded comes back empty, so the question would then be blank.
std::wstring Load(UINT id) {
  CString text;
  if (!text.LoadString(id)) return std::wstring();
  return std::wstring(static_cast<const wchar_t*>(text));
}

}  // namespace

void CRequestDBDeleteDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 100;
    d.title = L"L\u00f6schen von Datenbankeintr\u00e4gen";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(IDC_STATIC_ICON, L"Static", L"", SS_ICON | SS_CENTERIMAGE | WS_VISIBLE, 10, 24, 20, 20),
        Item(IDC_STATIC_REQUEST, L"Static", L"", SS_LEFT | WS_VISIBLE, 38, 24, 254, 24),
        Item(IDC_CHECK_DELETE_FILES, L"Button", L"Markierte Dateien auch von der Festplatte l\u00f6schen",
             BS_AUTOCHECKBOX | WS_VISIBLE | WS_TABSTOP, 38, 54, 254, 10),
        Item(IDC_FRAME, L"Static", L"", SS_ETCHEDFRAME, 4, 18, 292, 52),
        Item(IDYES, L"Button", L"Ja", BS_DEFPUSHBUTTON | WS_VISIBLE | WS_TABSTOP | WS_GROUP, 188, 78, 50, 14),
        Item(IDNO, L"Button", L"Nein", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 243, 78, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

CRequestDBDeleteDlg::CRequestDBDeleteDlg(int count, CWnd* pParent) : CJorvoDlg(IDD, pParent) {
  // Must come before the Load calls below, which read the strings registered here.
  RegisterResources();
  SetHelpTopicName(L"DB_DeleteItems");
  // Any count other than 1, 0 included, takes the plural text.
  if (count == 1) {
    m_question = Load(kStrOne);
  } else {
    const std::wstring format = Load(kStrMany);
    // The number is spliced in by hand: for 12 the two characters "%i" at index 15 give way to
    // "12". A text without the placeholder is shown unchanged.
    const size_t at = format.find(L"%i");
    m_question = at == std::wstring::npos ? format
                                          : format.substr(0, at) + std::to_wstring(count) + format.substr(at + 2);
  }
}

void CRequestDBDeleteDlg::MapLayoutControls() {
  for (auto [name, id] : {std::pair{L"IDYES", UINT(IDYES)}, std::pair{L"IDNO", UINT(IDNO)}})
    RegisterControl(name, id, nullptr, this);
}

BOOL CRequestDBDeleteDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  // Without the shortcut flag the buttons leave Enter and Escape to the dialog.
  for (UINT id : {UINT(IDYES), UINT(IDNO)})
    if (COV_UniButton* button = GetUniButton(id); button != nullptr && button->GetSafeHwnd() != nullptr)
      button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  if (HWND text = ControlWindow(IDC_STATIC_REQUEST)) ::SetWindowTextW(text, m_question.c_str());
  if (HWND icon = ControlWindow(IDC_STATIC_ICON))
    ::SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_QUESTION)), 0);
  // Shows the choice m_deleteFiles already holds, so a value set before the dialog opens appears
  // as the initial state.
  if (HWND box = ControlWindow(IDC_CHECK_DELETE_FILES))
    ::SendMessageW(box, BM_SETCHECK, m_deleteFiles ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

// The box is read before EndDialog, while its window surely exists. This happens for No as well,
// so m_deleteFiles means something only together with the answer IDYES. Without the box the former
// value stays.
void CRequestDBDeleteDlg::Finish(int answer) {
  if (HWND box = ControlWindow(IDC_CHECK_DELETE_FILES))
    m_deleteFiles = ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  EndDialog(answer);
}

// The base versions are not called, as they would end the dialog with IDOK or IDCANCEL instead of
// the answers callers get from the buttons.
void CRequestDBDeleteDlg::OnOK() { Finish(IDYES); }
void CRequestDBDeleteDlg::OnCancel() { Finish(IDNO); }

// IDYES and IDNO do not close a dialog by default as IDOK and IDCANCEL do, so their clicks are
// caught here.
LRESULT CRequestDBDeleteDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDYES) {
      Finish(IDYES);
      return 0;
    }
    if (LOWORD(wParam) == IDNO) {
      Finish(IDNO);
      return 0;
    }
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

// Adds file flag 0x2 to the records; neither rows nor files on disk are removed. An empty list
// succeeds without creating a writer. Failures are reported to the user here before they are
// returned.
HRESULT HideLibraryRecords(const std::vector<int>& fileIds) {
  if (fileIds.empty()) return 0;
  ovdba::TOVDBPtr<ovdba::IOVDBWrite> write;
  HRESULT r = ovdba::IOVDBWrite::Construct(&write);
  if (r != 0 || !write) {
    // A success code without an object is turned into an error, so the caller does not take it for
    // success.
    if (r == 0) r = ovdba::OVDB_E_OUTOFMEMORY;
    ReportLibraryError(r, nullptr, L"");
    return r;
  }
  for (int id : fileIds) {
    // One writer serves all ids, so it is reset before each is set up.
    write->Reset();
    write->SetFileID(id);
    write->AddFileFlags(0x2);
    r = write->Execute();
  }
  if (r == 0) r = write->Commit();
  if (r < 0) ReportLibraryError(r, nullptr, L"");
  // Positive success codes are folded into 0, so callers see either 0 or a negative error.
  return r < 0 ? r : 0;
}
