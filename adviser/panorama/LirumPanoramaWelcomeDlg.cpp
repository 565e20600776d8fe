/*
 * Asks the user, before the 3D collection view opens, whether to analyse the songs first or start
 * at once. AskLirumPanoramaWelcome is the way in: it consults the stored setting, takes the
 * greeting over from the host dialogs and runs the modal dialog. The dialog needs no resource
 * script, because its constructor registers the message text and a template built in memory. The
 * check box and ShouldShow share one key of the user's ini file, which links one run of the
 * program to the next.
 */
#include "adviser/panorama/LirumPanoramaWelcomeDlg.h"

#include <iterator>
#include <mutex>

#include "adviser/panorama/LirumPanoramaVisualizationDlg.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;

namespace {

constexpr const wchar_t* kSection = L"LirumPanorama";
constexpr const wchar_t* kKey = L"ShowWelcomeMessage";

// Without a configuration manager this yields a default-constructed ini object, so callers need no
// null check.
COVIniFile UserIni() {
  OvConfigurationManager* manager = OvConfigurationManager::GetInstance();
  return manager != nullptr ? manager->OpenUserProgramIni() : COVIniFile();
}

}  // namespace

void CLirumPanoramaWelcomeDlg::RegisterResources() {
  static std::once_flag once;
  // Every constructor call comes through here, but the string and the template are registered only
  // once per process, even with several threads.
  std::call_once(once, [] {
    using D = CLirumPanoramaWelcomeDlg;
    static const sonvera::win32::StringResource kStrings[] = {
        {D::kStrMessage,
         L"Willkommen zum Panorama!\n\n"
         L"Die Ansicht \"Panorama\" ist die Abbildung der Musiksammlung als 3D-Klanguniversum. Um alle Funktionen "
         L"der Panorama nutzen zu k\u00f6nnen, m\u00fcssen die Musiktitel zuerst analysiert werden. Der Vorgang kann "
         L"je nach Gr\u00f6\u00dfe der Musiksammlung einige Zeit dauern. Die Analyse kann jederzeit \u00fcber das "
         L"Men\u00fc \"Meine Musik\" gestartet werden. \n\n"
         L"Alternativ l\u00e4sst sich die \"Panorama\" auch ohne \u00c4hnlichkeitsanalyse starten. Bereits dann "
         L"stehen zahlreiche wichtige Parameter wie z. B. Abspielh\u00e4ufigkeit, Erscheinungsjahr, Wertung u. v. m. "
         L"zur Verf\u00fcgung.\n\n"
         L"Was wollen Sie tun?"},
    };
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    auto Item = res::ChildControl;
    res::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    // Sizes are in dialog units. The message field ends at 11 + 298 = 309, flush with the right
    // button (227 + 82 = 309), and at 22 + 98 = 120, four units above the buttons.
    d.cx = 316;
    d.cy = 145;
    d.title = L"Willkommen zum Panorama";
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    d.items = {
        Item(IDOK, L"Button", L"\u00c4hnlichkeit analysieren", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 144, 124,
             79, 14),
        Item(IDCANCEL, L"Button", L"Panorama jetzt starten", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 227, 124, 82, 14),
        Item(D::IDC_DONT_SHOW_ME_AGAIN, L"Button", L"Diese Meldung nicht mehr zeigen.",
             BS_AUTOCHECKBOX | BS_TOP | WS_TABSTOP | WS_VISIBLE, 11, 124, 131, 12),
        // The message's field: the dialog's width between the skin's
        // caption banner and the buttons.
        Item(D::IDC_WELCOME_MESSAGE, L"Static", L"", SS_LEFT | SS_NOPREFIX | WS_VISIBLE, 11, 22, 298, 98),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(D::IDD), 0, res::BuildDialogTemplate(d));
  });
}

// The base constructor runs before the template is registered; the registration is in time for
// DoModal, which comes later.
CLirumPanoramaWelcomeDlg::CLirumPanoramaWelcomeDlg(UINT templateId, CWnd* parent) : CJorvoDlg(templateId, parent) {
  RegisterResources();
}

void CLirumPanoramaWelcomeDlg::MapLayoutControls() {
  RegisterControl(L"IDOK", IDOK, nullptr, this);
  RegisterControl(L"IDCANCEL", IDCANCEL, nullptr, this);
  RegisterControl(L"IDC_WELCOME_MESSAGE", IDC_WELCOME_MESSAGE, nullptr, this);
  RegisterControl(L"IDC_DONT_SHOW_ME_AGAIN", IDC_DONT_SHOW_ME_AGAIN, nullptr, this);
}

// The template leaves the message field empty; the text is filled in from the string table before
// the base class initialises the dialog.
BOOL CLirumPanoramaWelcomeDlg::OnInitDialog() {
  CString text;
  text.LoadString(kStrMessage);
  if (CWnd* message = GetDlgItem(IDC_WELCOME_MESSAGE)) message->SetWindowText(text);
  return CJorvoDlg::OnInitDialog();
}

// The click is stored first and still passed on to the base class, as are all other commands,
// including OK and Cancel.
BOOL CLirumPanoramaWelcomeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_DONT_SHOW_ME_AGAIN && HIWORD(wParam) == BN_CLICKED) OnDontShowAgainClicked();
  return CJorvoDlg::OnCommand(wParam, lParam);
}

void CLirumPanoramaWelcomeDlg::OnDontShowAgainClicked() {
  HWND box = GetSafeHwnd() != nullptr ? ::GetDlgItem(GetSafeHwnd(), IDC_DONT_SHOW_ME_AGAIN) : nullptr;
  if (box == nullptr) return;
  // An automatic check box has already changed its state when BN_CLICKED arrives, so this reads
  // the new one. Clearing the box writes 0 and brings the greeting back.
  const bool checked = ::SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
  COVIniFile ini = UserIni();
  ini.WriteInt(kSection, kKey, checked ? 1 : 0);
  ini.Save();
}

bool CLirumPanoramaWelcomeDlg::ShouldShow() {
  COVIniFile ini = UserIni();
  // A missing key reads as 0, so a new user is greeted; any value other than 1 also shows the
  // dialog.
  return ini.GetInt(kSection, kKey, 0) != 1;
}

// With the setting at 1 this returns before the hosts' pending flags are touched, so they keep
// their own welcome text due.
int AskLirumPanoramaWelcome(CWnd* parent) {
  if (!CLirumPanoramaWelcomeDlg::ShouldShow()) return -1;
  // The greeting is given here: the host dialogs keep their own welcome
  // text back.
  ClearLirumPanoramaWelcomePending();
  CLirumPanoramaWelcomeDlg dialog(CLirumPanoramaWelcomeDlg::IDD, parent);
  return static_cast<int>(dialog.DoModal());
}
