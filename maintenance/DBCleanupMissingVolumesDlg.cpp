/*
 * Asks what to do with the library's records on a volume that is not available, and returns the
 * answer as a number. Ask runs the whole course: it builds the dialog on the parent set through
 * SetQuestionParent, OnInitDialog fills in the question, and OnOK turns the checked radio button
 * into the option that Ask returns. When cancelling is not allowed, both the button and OnCancel
 * block it.
 */
#include "maintenance/DBCleanupMissingVolumesDlg.h"

#include <mutex>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/UniButton.h"

namespace res = sonvera::win32::res;

namespace {

constexpr auto& Item = res::ChildControl;
// Shared by all calls of Ask and not owned. Whoever sets it must put the old value back before
// that window object is destroyed.
CWnd* g_questionParent = nullptr;

// The placeholders are filled by position: name, root, count, as in "Musik" (E:\) and 12 files. A
// changed text must keep their order and types.
const wchar_t kFormat[] =
    L"Der Datentr\u00e4ger: \"%s\" (%s) ist nicht verf\u00fcgbar!\nDie Datenbank verweist auf %i Dateien auf diesem "
    L"Datentr\u00e4ger. Was soll mit den Datenbankeintr\u00e4gen geschehen?";

}  // namespace

void CDBCleanupMissingVolumesDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 360;
    d.cy = 132;
    d.title = L"Datentr\u00e4ger nicht gefunden ...";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // WS_GROUP on the first radio button and then on OK makes the three radio buttons one group,
    // so checking one clears the other two.
    d.items = {
        Item(IDC_STATIC1, L"Static", kFormat, SS_LEFT | WS_VISIBLE, 8, 22, 336, 34),
        Item(IDC_RADIO1, L"Button", L"Eintr\u00e4ge behalten, nichts \u00e4ndern.",
             BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 12, 60, 332, 10),
        Item(IDC_RADIO2, L"Button",
             L"Alle Verweise auf diesen Datentr\u00e4ger und seine Dateien aus der Datenbank entfernen.",
             BS_AUTORADIOBUTTON | WS_VISIBLE, 12, 74, 332, 10),
        Item(IDC_RADIO3, L"Button",
             L"Die Dateien wurden auf einen anderen Datentr\u00e4ger verschoben und sollen gesucht werden.",
             BS_AUTORADIOBUTTON | WS_VISIBLE, 12, 88, 332, 10),
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 240, 112, 50, 14),
        Item(IDCANCEL, L"Button", L"Abbrechen", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 294, 112, 50, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
  });
}

// Null texts become empty ones, since a std::wstring must not be built from null. Both are copied,
// so the caller's buffers need not outlive the call.
CDBCleanupMissingVolumesDlg::CDBCleanupMissingVolumesDlg(CWnd* pParent, const wchar_t* volumeName,
                                                         const wchar_t* root, int records, bool canCancel)
    : CJorvoDlg(IDD, pParent),
      m_name(volumeName ? volumeName : L""),
      m_root(root ? root : L""),
      m_nRecords(records),
      m_bCanCancel(canCancel) {
  RegisterResources();
}

CDBCleanupMissingVolumesDlg::~CDBCleanupMissingVolumesDlg() = default;

void CDBCleanupMissingVolumesDlg::MapLayoutControls() {
  RegisterControl(L"IDC_STATIC1", IDC_STATIC1, nullptr, this);
  RegisterControl(L"IDC_RADIO1", IDC_RADIO1, nullptr, this);
  RegisterControl(L"IDC_RADIO2", IDC_RADIO2, nullptr, this);
  RegisterControl(L"IDC_RADIO3", IDC_RADIO3, nullptr, this);
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
}

BOOL CDBCleanupMissingVolumesDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  for (UINT id : {UINT(IDOK), UINT(IDCANCEL)})
    if (COV_UniButton* button = GetUniButton(id); button != nullptr && button->GetSafeHwnd() != nullptr)
      button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  // The template's text is the format of the question.
  if (HWND text = ControlWindow(IDC_STATIC1)) {
    wchar_t format[512] = {};
    ::GetWindowTextW(text, format, 512);
    CString filled;
    // Replaces the format in the control with the finished question, so it can be filled only once
    // per window.
    filled.Format(format[0] != 0 ? format : kFormat, m_name.c_str(), m_root.c_str(), m_nRecords);
    ::SetWindowTextW(text, filled);
  }
  // Keeping the entries is preselected, so confirming at once with OK changes nothing.
  if (HWND keep = ControlWindow(IDC_RADIO1)) ::SendMessageW(keep, BM_SETCHECK, BST_CHECKED, 0);
  // Disabling the button alone is not enough: Esc and the close box still lead to OnCancel, which
  // tests the same flag.
  if (HWND cancel = ControlWindow(IDCANCEL)) ::EnableWindow(cancel, m_bCanCancel ? TRUE : FALSE);
  return TRUE;
}

void CDBCleanupMissingVolumesDlg::OnOK() {
  // The option is the index in `radios`: 0 keeps, 1 removes, 2 searches. With no button checked it
  // stays 0, the choice that changes nothing.
  m_nOption = 0;
  const UINT radios[] = {IDC_RADIO1, IDC_RADIO2, IDC_RADIO3};
  for (int i = 0; i < 3; ++i)
    if (HWND radio = ControlWindow(radios[i]); radio != nullptr && ::SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED)
      m_nOption = i;
  EndDialog(IDOK);
}

void CDBCleanupMissingVolumesDlg::OnCancel() {
  // Without permission to cancel the dialog simply stays open.
  if (m_bCanCancel) EndDialog(IDCANCEL);
}

// Returns the former parent so that the caller can restore it after its questions.
CWnd* CDBCleanupMissingVolumesDlg::SetQuestionParent(CWnd* parent) {
  CWnd* old = g_questionParent;
  g_questionParent = parent;
  return old;
}

int CDBCleanupMissingVolumesDlg::Ask(const wchar_t* volumeName, const wchar_t* root, int records, bool canCancel) {
  CDBCleanupMissingVolumesDlg dialog(g_questionParent, volumeName, root, records, canCancel);
  // The option is read after DoModal because OnOK sets it. Every result but IDOK gives -1, which
  // callers must keep apart from 0, the answer "keep".
  return dialog.DoModal() == IDOK ? dialog.GetOption() : -1;
}
