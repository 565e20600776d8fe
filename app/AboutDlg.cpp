/*
 * Builds the dialog template in code, fills in version and file date when the box opens, and sends
 * a click on a link to the operation that opens its target. RegisterResources must have run before
 * the template or the version format is looked up, so both the constructor and FormatAboutVersion
 * call it. Control ids tie the parts together: the template, MapLayoutControls and the kLinks
 * table must agree on them. The link operations end in the virtual Open, except that a missing
 * licence file goes to ReportMissingFile instead. ShowAboutBox runs the box modally and puts the
 * keyboard focus back afterwards.
 */
#include "app/AboutDlg.h"

#include <iterator>
#include <cwchar>
#include <mutex>

#include "app/Raradado.h"
#include "config/ProgramPath.h"
#include "config/TextFormat.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/nls/Locale.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;

const wchar_t* const CAboutBoxDlg::kSupportUrl = L"https://support.sonvera.example/";
const wchar_t* const CAboutBoxDlg::kInfoMail = L"mailto:info@sonvera.example";
const wchar_t* const CAboutBoxDlg::kBurningKitUrl = L"https://www.burnkit.example/";
const wchar_t* const CAboutBoxDlg::kCodecKitUrl = L"https://www.codeckit.example/audio/";
const wchar_t* const CAboutBoxDlg::kLicenceMissingFormat =
    L"Die Lizenzbedingungen sind nicht installiert: die Datei \"%ls\" wurde nicht gefunden.";

namespace {

const sonvera::win32::StringResource kStrings[] = {
    {CAboutBoxDlg::kStrVersionFormat, L"%s\nVersion: %s"},
};

// Dialog items here are shown with the dialog.
res::DialogItem Item(DWORD id, const wchar_t* cls, const wchar_t* text, DWORD style, short x, short y, short cx,
                     short cy) {
  return res::ChildControl(id, cls, text, WS_VISIBLE | style, x, y, cx, cy);
}

// Pairs a control id with a member function. The operations are virtual, so a call through the
// pointer reaches an override in a derived class.
struct LinkEntry {
  int id;
  void (CAboutBoxDlg::*open)();
};
// In the order of the dialog's link operations.
const LinkEntry kLinks[] = {
    {CAboutBoxDlg::IDC_URL_ORVEL, &CAboutBoxDlg::OnSupportWebSite},
    {CAboutBoxDlg::IDC_URL_INFO_EUROPE, &CAboutBoxDlg::OnInfoMail},
    {CAboutBoxDlg::IDC_POINT_HELP_LINK, &CAboutBoxDlg::OnBurningKitMaker},
    {CAboutBoxDlg::IDC_IDMT_FH_LINK, &CAboutBoxDlg::OnCodecKitMaker},
    {CAboutBoxDlg::IDC_URL_BUTTON_LICENCE, &CAboutBoxDlg::OnLicenceTerms},
};

// Skinned buttons take every key unless they handle shortcuts: Escape and
// Enter must reach the dialog.
void MakeDialogButton(COV_UniButton& button) {
  if (button.GetSafeHwnd() != nullptr) button.ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
}

// Writes through the skinned control when it has a window, and otherwise straight to the dialog
// item with that id, so the text appears with or without the skin.
void SetItemText(CWnd* dialog, COV_Static& control, int id, const std::wstring& text) {
  if (control.GetSafeHwnd() != nullptr) control.SetText(CString(text.c_str()), true);
  else ::SetDlgItemTextW(dialog->GetSafeHwnd(), id, text.c_str());
}

}  // namespace

void CAboutBoxDlg::RegisterResources() {
  // The constructor and FormatAboutVersion both come through here, possibly many times; the once
  // flag keeps the template and the string from being built and registered again.
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // The skin draws its caption banner over the top of the client area:
    // every control lies below it.
    constexpr short kTop = 14;
    d.cx = 320;
    // Dialog units, not pixels: 14 + 262 = 276 high. The lowest row starts at 14 + 240 = 254 and
    // is 14 high, so it ends at 268 and leaves a margin of 8. A new row needs this height raised
    // with it.
    d.cy = kTop + 262;
    d.title = L"\u00dcber Sonvera";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    // SS_NOPREFIX keeps an ampersand in a text from being taken as a shortcut mark.
    const DWORD text = SS_LEFT | SS_NOPREFIX;
    const DWORD link = BS_PUSHBUTTON | WS_TABSTOP;
    // The order of the items is also the Tab order, with OK first. The numeric ids of the notices
    // must match the first eight entries of kStatics in MapLayoutControls.
    d.items = {
        Item(IDOK, L"Button", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 262, kTop + 240, 50, 14),
        Item(IDC_STATIC_LOGO, L"Static", L"", SS_ICON, 8, kTop + 8, 21, 20),
        Item(IDC_ABOUT_VERSION, L"Static", L"", text, 40, kTop + 8, 200, 18),
        Item(IDC_DATE_INFO, L"Static", L"", text, 40, kTop + 28, 120, 9),
        Item(IDC_BUILD_INFO, L"Static", L"Build f\u00fcr Linux", text, 170, kTop + 28, 140, 9),
        Item(IDC_COPYRIGHT, L"Static", L"\u00a9 Sonvera. Alle Rechte vorbehalten.", text, 40, kTop + 40, 270, 9),
        Item(IDC_BOX_SUPPORT, L"Button", L"Support", BS_GROUPBOX, 8, kTop + 54, 304, 44),
        Item(5316, L"Static", L"WWW:", text, 16, kTop + 66, 40, 9),
        Item(IDC_URL_ORVEL, L"Button", L"support.sonvera.example", link, 60, kTop + 64, 160, 12),
        Item(5317, L"Static", L"E-Mail:", text, 16, kTop + 81, 40, 9),
        Item(IDC_URL_INFO_EUROPE, L"Button", L"info@sonvera.example", link, 60, kTop + 79, 160, 12),
        Item(5318, L"Static", L"Bitte beachten:", text, 8, kTop + 104, 120, 9),
        Item(5319, L"Static",
             L"Brenntechnologie unter Lizenz. CD- und DVD-Funktionen beruhen auf einem lizenzierten Brennbaukasten.",
             text, 8, kTop + 116, 230, 18),
        Item(IDB_POINT_LOGO, L"Static", L"", SS_ICON, 246, kTop + 116, 21, 20),
        Item(IDC_POINT_HELP_LINK, L"Button", L"www.burnkit.example", link, 8, kTop + 136, 140, 12),
        Item(5321, L"Static",
             L"MPEG Layer-3- und AAC-Audiokodierung unter Lizenz; Patente und Marken ihrer Inhaber.", text, 8,
             kTop + 152, 304, 18),
        Item(IDC_IDMT_FH_LINK, L"Button", L"www.codeckit.example", link, 8, kTop + 172, 140, 12),
        Item(5322, L"Static", L"Windows Media ist eine Marke ihres Inhabers.", text, 8, kTop + 188, 304, 9),
        Item(5323, L"Static", L"Ogg Vorbis und FLAC: Xiph.Org-Lizenzen.", text, 8, kTop + 199, 304, 9),
        Item(5324, L"Static", L"Hilfe zu Fragen finden Sie auf der Support-Seite.", text, 8, kTop + 210, 304, 9),
        Item(IDC_URL_BUTTON_LICENCE, L"Button", L"Lizenzbedingungen", link, 8, kTop + 240, 90, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(d));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

std::wstring FormatAboutVersion(const wchar_t* productName, const wchar_t* productVersion) {
  // The format text is loaded by its resource id, so it has to be registered first; this function
  // can be called without any dialog having been created.
  CAboutBoxDlg::RegisterResources();
  CString text;
  text.Format(CAboutBoxDlg::kStrVersionFormat, productName != nullptr ? productName : L"",
              productVersion != nullptr ? productVersion : L"");
  return static_cast<const wchar_t*>(text);
}

std::wstring FormatFileDate(const wchar_t* path) {
  if (path == nullptr) return {};
  WIN32_FIND_DATAW found{};
  // The directory entry holds the write time, so the file itself is not opened. The search handle
  // can be closed at once because `found` is a copy.
  HANDLE search = ::FindFirstFileW(path, &found);
  if (search == INVALID_HANDLE_VALUE) return {};
  ::FindClose(search);
  FILETIME local{};
  SYSTEMTIME time{};
  // File times are kept in UTC; without the first conversion a file written shortly before or
  // after midnight could show the neighbouring day.
  if (!::FileTimeToLocalFileTime(&found.ftLastWriteTime, &local) || !::FileTimeToSystemTime(&local, &time)) return {};
  // Month, day and year in the program's locale (the C library's locale is
  // the host's, which need not be the interface's language).
  wchar_t text[128];
  // The month is written out and the day has two digits, so 7 May 2015 reads "May 07 2015" under
  // an English locale. A result of 0 means failure and gives an empty date.
  if (::GetDateFormatW(LOCALE_USER_DEFAULT, 0, &time, L"MMMM dd yyyy", text, 128) == 0) return {};
  return text;
}

CAboutBoxDlg::CAboutBoxDlg(CWnd* pParent) : CJorvoDlg(IDD, pParent) { RegisterResources(); }

std::wstring CAboutBoxDlg::LicenceFile() {
  return static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"license.txt"));
}

// Ties each layout name to a control id and, where there is one, to the skinned member that takes
// the control over. The indexes of m_links follow the order of kLinks; a null member leaves the
// template's control as it is.
void CAboutBoxDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, &m_btnOk, this);
  RegisterControl(L"IDC_STATIC_LOGO", IDC_STATIC_LOGO, nullptr, this);
  RegisterControl(L"IDC_ABOUT_VERSION", IDC_ABOUT_VERSION, &m_version, this);
  RegisterControl(L"IDC_DATE_INFO", IDC_DATE_INFO, &m_date, this);
  RegisterControl(L"IDC_BUILD_INFO", IDC_BUILD_INFO, &m_notes[0], this);
  RegisterControl(L"IDC_COPYRIGHT", IDC_COPYRIGHT, &m_notes[1], this);
  RegisterControl(L"IDC_BOX_SUPPORT", IDC_BOX_SUPPORT, nullptr, this);
  RegisterControl(L"IDC_URL_ORVEL", IDC_URL_ORVEL, &m_links[0], this);
  RegisterControl(L"IDC_URL_INFO_EUROPE", IDC_URL_INFO_EUROPE, &m_links[1], this);
  RegisterControl(L"IDC_POINT_HELP_LINK", IDC_POINT_HELP_LINK, &m_links[2], this);
  RegisterControl(L"IDC_IDMT_FH_LINK", IDC_IDMT_FH_LINK, &m_links[3], this);
  RegisterControl(L"IDB_POINT_LOGO", IDB_POINT_LOGO, nullptr, this);
  RegisterControl(L"IDC_URL_BUTTON_LICENCE", IDC_URL_BUTTON_LICENCE, &m_links[4], this);
  // The position in this list decides both the layout name and the m_notes slot, so an id inserted
  // in the middle shifts the ones after it.
  static const int kStatics[] = {5316, 5317, 5318, 5319, 5321, 5322, 5323, 5324, 5325,
                                 5441, 5442, 5443, 5444, 5445, 5446};
  // The first eight are the template's notices, skinned statics on the
  // dialog's ground; the others have no control in the template.
  for (int i = 0; i < 15; ++i) {
    wchar_t name[32];
    // Layout names count from 1: i = 0 is "IDC_STATIC1" with id 5316.
    swprintf(name, 32, L"IDC_STATIC%d", i + 1);
    RegisterControl(name, kStatics[i], i < kNoticeStatics ? &m_notes[2 + i] : nullptr, this);
  }
}

// The base class goes first, because the steps after it need the dialog's window and its controls.
// Members are checked for a window before their draw flags are changed, as a control may have
// stayed unskinned.
BOOL CAboutBoxDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  MakeDialogButton(m_btnOk);
  for (auto& link : m_links) MakeDialogButton(link);
  // The program's icon is a resource of the program's own module (a null
  // instance names the system's icons).
  if (HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(110)))
    ::SendDlgItemMessageW(m_hWnd, IDC_STATIC_LOGO, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
  // No picture comes with the burning kit: its logo's box stays away
  // rather than standing empty.
  if (HWND logo = ::GetDlgItem(m_hWnd, IDB_POINT_LOGO);
      logo != nullptr && ::SendMessageW(logo, STM_GETICON, 0, 0) == 0)
    ::ShowWindow(logo, SW_HIDE);
  // Name and version stand on two lines: the template's single line would
  // run them together.
  if (m_version.GetSafeHwnd() != nullptr) m_version.SetDrawTextFlags(DT_LEFT | DT_TOP | DT_NOPREFIX, false);
  // The notices break at their box's edge as the template's statics do.
  for (COV_Static& note : m_notes)
    if (note.GetSafeHwnd() != nullptr) note.SetDrawTextFlags(DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX, false);
  SetItemText(this, m_version, IDC_ABOUT_VERSION,
              FormatAboutVersion(GetProductName(), GetProductVersion()));
  SetItemText(this, m_date, IDC_DATE_INFO, FormatFileDate(static_cast<const wchar_t*>(GetProgramFilePath())));
  // TRUE lets the dialog manager place the initial focus itself.
  return TRUE;
}

BOOL CAboutBoxDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The high word holds the notification code and the low word the control id. OK has no entry in
  // kLinks, so its click falls through to the base class.
  if (HIWORD(wParam) == BN_CLICKED) {
    for (const auto& link : kLinks)
      if (LOWORD(wParam) == link.id) {
        (this->*link.open)();
        return TRUE;
      }
  }
  return CJorvoDlg::OnCommand(wParam, lParam);
}

// The link operations reach the shell through this one virtual function, so overriding it is
// enough to redirect them. The target may be a web address, a "mailto:" address or a file path.
void CAboutBoxDlg::Open(const wchar_t* target) {
  ::ShellExecuteW(nullptr, L"open", target, nullptr, nullptr, SW_SHOWNORMAL);
}

void CAboutBoxDlg::OnSupportWebSite() { Open(kSupportUrl); }
void CAboutBoxDlg::OnInfoMail() { Open(kInfoMail); }
void CAboutBoxDlg::OnBurningKitMaker() { Open(kBurningKitUrl); }
void CAboutBoxDlg::OnCodecKitMaker() { Open(kCodecKitUrl); }
// The shell says nothing about a file that is not there: a missing licence
// file is reported here, as the help's missing files are.
void CAboutBoxDlg::OnLicenceTerms() {
  // The path comes from the virtual LicenceTermsFile, so a derived class can name another file. A
  // folder of that name counts as missing too.
  const std::wstring file = LicenceTermsFile();
  const DWORD attributes = ::GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    wchar_t text[1024];
    std::swprintf(text, 1024, kLicenceMissingFormat, file.c_str());
    ReportMissingFile(text);
    return;
  }
  Open(file.c_str());
}

// Prefers the application's own message box. Without an application object a plain system box
// appears, owned by this dialog and with the system's default caption.
void CAboutBoxDlg::ReportMissingFile(const wchar_t* text) {
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) {
    app->DoMessageBox(text, MB_OK | MB_ICONWARNING, 0);
    return;
  }
  ::MessageBoxW(GetSafeHwnd(), text, nullptr, MB_OK | MB_ICONWARNING);
}

INT_PTR ShowAboutBox(CWnd* focusOwner) {
  HWND window = focusOwner != nullptr ? focusOwner->GetSafeHwnd() : nullptr;
  // Must be read before DoModal, since the dialog takes the focus for itself.
  HWND focus = ::GetFocus();
  // The focus is remembered only when it lies on the owner's window or inside it; a focus
  // elsewhere is not restored. Without an owner window whatever had the focus is kept.
  if (window != nullptr && focus != nullptr && focus != window && !::IsChild(window, focus)) focus = nullptr;
  CAboutBoxDlg dialog(nullptr);
  const INT_PTR result = dialog.DoModal();
  // The control may have been destroyed while the box was open, so its handle is checked again.
  if (focus != nullptr && ::IsWindow(focus)) ::SetFocus(focus);
  return result;
}
