/*
 * Asks the user what to do with an attached camera or drive, in a modal dialog whose template is
 * built in code. Ask stores the device name and the two flags and then runs the dialog;
 * OnInitDialog reads them while the window comes up, so they have to be set before DoModal. A
 * click on one of the three buttons is counted and ends the dialog with that button's id, which
 * AnswerOf turns into the answer.
 */
#include "scanning/ExtMediaDataDlg.h"

#include <mutex>
#include <string>

#include "config/CRMCounterTable.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"

namespace res = sonvera::win32::res;

namespace {

// The "%s" is a marker that OnInitDialog searches for and replaces, not a printf format. Without
// it the device name would not appear.
const wchar_t kDeviceText[] =
    L"\nEine Kamera oder ein Wechseldatentr\u00e4ger wurde soeben angeschlossen:\n%s\n\nBefinden sich auf der Kamera "
    L"oder dem Wechseldatentr\u00e4ger Bilder oder Videos,\nk\u00f6nnen Sie diese \u00fcber die Option 'Importieren' "
    L"auf Ihren Computer kopieren.";

// Called by the constructor, so the template is registered before a dialog can be created from it.
// Further dialogs find the work done.
void RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr auto& Item = res::ChildControl;
    const DWORD button = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    d.cx = 300;
    d.cy = 150;
    d.title = L"Behandlung externer Medieninhalte";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // Positions are dialog units. Texts end at 7 + 286 = 293 and so does the last button, 237 + 56
    // = 293, which leaves the same margin of 7 on both sides of the width of 300.
    d.items = {
        Item(CExtMediaDataDlg::IDC_TXT_DEVICE, L"Static", kDeviceText, SS_LEFT | WS_VISIBLE, 7, 16, 286, 58),
        Item(CExtMediaDataDlg::IDC_Text2, L"Static",
             L"M\u00f6chten Sie sich den Inhalt des Speichermediums ansehen, so k\u00f6nnen Sie dies \u00fcber die "
             L"Option 'Anzeigen' tun.",
             SS_LEFT | WS_VISIBLE, 7, 76, 286, 18),
        Item(CExtMediaDataDlg::IDC_HINT, L"Static",
             L"(Hinweis: Bevor Sie einen Wechseldatentr\u00e4ger vom System entfernen, sollten Sie in der Taskleiste "
             L"diesen mit der rechten Maustaste und 'Hardware sicher entfernen' vom System abmelden, sonst droht "
             L"Datenverlust!)",
             SS_LEFT | WS_VISIBLE, 7, 96, 286, 26),
        Item(CExtMediaDataDlg::IDC_BTN_IMPORT, L"Button", L"Importieren", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE,
             115, 129, 56, 14),
        Item(CExtMediaDataDlg::IDC_BTN_SHOW, L"Button", L"Anzeigen", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 176,
             129, 56, 14),
        Item(CExtMediaDataDlg::IDC_BTN_IGNORE, L"Button", L"Ignorieren", button, 237, 129, 56, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CExtMediaDataDlg::IDD), 0,
                                     res::BuildDialogTemplate(d));
  });
}

}  // namespace

CExtMediaDataDlg::CExtMediaDataDlg(CWnd* parent) : COVJorvoDialog(IDD, parent) { RegisterResources(); }

CExtMediaDataDlg::~CExtMediaDataDlg() = default;

// Stores the values without touching a window, so a change after OnInitDialog stays unseen. A null
// name becomes an empty text.
void CExtMediaDataDlg::SetDevice(const wchar_t* device, bool offerImport, bool showHint) {
  m_device = device != nullptr ? device : L"";
  m_bOfferImport = offerImport;
  m_bShowHint = showHint;
}

// Results such as IDCANCEL or the -1 of a failed DoModal become eOther, which callers can tell
// apart from a click on the ignore button.
int CExtMediaDataDlg::AnswerOf(INT_PTR result) {
  switch (result) {
    case IDC_BTN_IMPORT: return eImport;
    case IDC_BTN_SHOW: return eShow;
    case IDC_BTN_IGNORE: return eIgnore;
    default: return eOther;
  }
}

int CExtMediaDataDlg::Ask(const wchar_t* device, bool offerImport, bool showHint) {
  SetDevice(device, offerImport, showHint);
  return AnswerOf(DoModal());
}

void CExtMediaDataDlg::MapLayoutControls() {
  RegisterControl(L"IDC_BTN_IMPORT", IDC_BTN_IMPORT, nullptr, this);
  RegisterControl(L"IDC_BTN_SHOW", IDC_BTN_SHOW, nullptr, this);
  RegisterControl(L"IDC_BTN_IGNORE", IDC_BTN_IGNORE, nullptr, this);
  RegisterControl(L"IDC_TXT_DEVICE", IDC_TXT_DEVICE, nullptr, this);
  RegisterControl(L"IDC_HINT", IDC_HINT, nullptr, this);
  RegisterControl(L"IDC_Text2", IDC_Text2, nullptr, this);
}

BOOL CExtMediaDataDlg::OnInitDialog() {
  COVJorvoDialog::OnInitDialog();
  HWND dialog = GetSafeHwnd();
  // The device name goes into the line's "%s" as it stands: a name is no
  // format of its own.
  wchar_t buffer[2048] = {};
  ::GetDlgItemTextW(dialog, IDC_TXT_DEVICE, buffer, 2048);
  std::wstring text = buffer;
  const size_t at = text.find(L"%s");
  // Replaces the first marker in a growing string, so a long name is not cut by the buffer above,
  // and a "%s" inside the name stays as it is.
  if (at != std::wstring::npos) text.replace(at, 2, static_cast<const wchar_t*>(m_device));
  ::SetDlgItemTextW(dialog, IDC_TXT_DEVICE, text.c_str());
  if (!m_bOfferImport) ::ShowWindow(::GetDlgItem(dialog, IDC_BTN_IMPORT), SW_HIDE);
  if (!m_bShowHint) ::ShowWindow(::GetDlgItem(dialog, IDC_HINT), SW_HIDE);
  // Counted once the window exists, so a dialog that could not be created adds nothing.
  ++g_crmIMPORT_ExternMedia_Open;
  return TRUE;
}

BOOL CExtMediaDataDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDC_BTN_IMPORT:
        ++g_crmIMPORT_ExternMedia_Import;
        EndDialog(IDC_BTN_IMPORT);
        return TRUE;
      case IDC_BTN_SHOW:
        ++g_crmIMPORT_ExternMedia_Show;
        EndDialog(IDC_BTN_SHOW);
        return TRUE;
      case IDC_BTN_IGNORE:
        ++g_crmIMPORT_ExternMedia_Ignore;
        EndDialog(IDC_BTN_IGNORE);
        return TRUE;
      default:
        break;
    }
  }
  return COVJorvoDialog::OnCommand(wParam, lParam);
}
