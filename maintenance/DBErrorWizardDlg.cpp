#include "maintenance/DBErrorWizardDlg.h"

#include <atomic>
#include <cwctype>
#include <iterator>
#include <mutex>

#include "appgui/InformationDlg.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "database/EngineLog.h"
#include "database/EntryPoints.h"
#include "database/Errors.h"
#include "foundation/TextCase.h"
#include "maintenance/DBErrorDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/process/ShellExecute.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvString;

namespace {

constexpr auto& Item = res::ChildControl;

constexpr UINT kCmdExit = 1469;  // the main window's "Beenden"

constexpr UINT kStrTitle = 64928;
constexpr UINT kStrCancel = 62123;
constexpr UINT kStrFinish = 64007;
constexpr UINT kStrRestoreWarning = 64043;
constexpr UINT kStrRestoreRestart = 64129;
constexpr UINT kStrDeleteQuestion = 64105;
constexpr UINT kStrRestartToFinish = 64929;
constexpr UINT kStrDeleteFailed = 64931;
// Our own: what happens in place of the system's restart, and an update
// step without an address.
constexpr UINT kStrProgramRestarts = 64932;
constexpr UINT kStrNoDownloadLink = 64933;

const wchar_t kSection[] = L"OVDB";
const wchar_t kKeyStartPage[] = L"ErrorWizardStartPage";
const wchar_t kKeyRestore[] = L"RestoreOnStart";
const wchar_t kKeyDeleteAll[] = L"DeleteAllOnStart";

const sonvera::win32::StringResource kStrings[] = {
    {kStrTitle, L"Datenbank - Fehlerbehebung"},
    {kStrRestoreWarning,
     L"Achtung! Beim Wiederherstellen eines fr\u00fcheren Datenbankstandes gehen die gesamten Informationen der "
     L"aktuellen Datenbank verloren! Vor der Wiederherstellung sollten Sie alle anderen Programme beenden.\n\n"
     L"Wollen Sie die Wiederherstellung jetzt starten?"},
    {kStrRestoreRestart,
     L"F\u00fcr die Wiederhestellung muss die Programmoberfl\u00e4che neu gestartet werden. Dieser Vorgang kann "
     L"einige Sekunden dauern."},
    {kStrDeleteQuestion,
     L"Hinweis: Das L\u00f6schen der Datenbank kann nicht r\u00fcckg\u00e4ngig gemacht werden. Bitte beenden Sie vor "
     L"dem L\u00f6schen alle anderen Programme.\n\nSoll die Datenbank wirklich gel\u00f6scht werden?"},
    {kStrRestartToFinish,
     L"Das Programm muss neu gestartet werden, um den Vorgang abzuschlie\u00dfen: die Datenbank wird beim "
     L"n\u00e4chsten Programmstart gel\u00f6scht. Beenden Sie alle anderen Programme, die mit der Datenbank "
     L"arbeiten.\nJetzt neu starten?"},
    {kStrDeleteFailed,
     L"Es ist ein Fehler aufgetreten.\n%s\n\nBeenden Sie alle Anwendungen, die mit der Datenbank arbeiten, starten "
     L"Sie das Programm neu und versuchen Sie es noch einmal.\nJetzt neu starten?"},
    {kStrProgramRestarts,
     L"Der Rechner wird nicht neu gestartet: %s beendet sich jetzt und startet sich danach selbst neu."},
    {kStrNoDownloadLink, L"F\u00fcr die Aktualisierung der Datenbank ist keine Download-Adresse eingestellt."},
};

struct PageTexts {
  UINT id;
  const wchar_t* step;
  const wchar_t* button1;
  const wchar_t* note;
};

const PageTexts kPages[] = {
    {CDBErrorWizardPg_Restart::IDD, L"Schritt 1.\n\nStarten Sie Windows neu und versuchen Sie es noch einmal.",
     L"Jetzt neu starten",
     L"Wenn Sie das schon getan haben oder der Neustart den Fehler nicht behebt, klicken Sie bitte auf "
     L"\"Weiter\"."},
    {CDBErrorWizardPg_Update::IDD,
     L"Schritt 2.\n\nM\u00f6glicherweise gibt es inzwischen eine neuere Version der Datenbank, die Ihren Fehler "
     L"behebt. Laden Sie die neueste Version herunter und installieren Sie diese. ",
     L"Jetzt aktualisieren ...",
     L"Klicken Sie auf \"Weiter\", wenn Sie Ihre Datenbank jetzt nicht aktualisieren m\u00f6chten."},
    {CDBErrorWizardPg_Restore::IDD,
     L"Schritt 3.\n\nW\u00e4hlen Sie einen der folgenden fr\u00fcheren Datenbankst\u00e4nde und klicken Sie auf "
     L"\"Wiederherstellen\", um Ihre aktuelle Datenbank damit zu ersetzen.",
     L"Wiederherstellen",
     L"WARNUNG: Dies betrifft alle Inhalte aller ORVEL- oder lirum-Programme, die mit dieser Datenbank zusammen "
     L"arbeiten!"},
    {CDBErrorWizardPg_Delete::IDD,
     L"Schritt 4.\n\nEin vollst\u00e4ndiges L\u00f6schen aller Datenbank-Inhalte k\u00f6nnte den Fehler beheben. "
     L"\nWARNUNG: Dies betrifft alle Inhalte aller ORVEL- oder lirum-Programme, die mit dieser Datenbank zusammen "
     L"arbeiten!",
     L"Datenbank l\u00f6schen",
     L"Klicken Sie auf \"Weiter\", wenn Sie Ihre Datenbank jetzt NICHT l\u00f6schen m\u00f6chten."},
    {CDBErrorWizardPg_Support::IDD,
     L"Schritt 5.\n\nDer Fehler konnte leider noch nicht behoben werden. Bitte wenden Sie sich an den "
     L"Support.\nWeitere Informationen dazu finden Sie an folgenden Stellen:",
     L"Programmhilfe ...", nullptr},
};

std::atomic<IDBRepairHost*> g_host{nullptr};

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// `format` with `argument` in place of its first "%s"; "%%" is a percent
// sign and nothing else is read as a format, so a text from a skin or a
// string table cannot make the formatting read what is not there.
std::wstring FormatOne(const std::wstring& format, const wchar_t* argument) {
  std::wstring out;
  bool used = false;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] == L'%' && i + 1 < format.size()) {
      if (format[i + 1] == L'%') {
        out += L'%';
        ++i;
        continue;
      }
      if (format[i + 1] == L's' && !used) {
        out += argument != nullptr ? argument : L"";
        used = true;
        ++i;
        continue;
      }
    }
    out += format[i];
  }
  return out;
}

std::wstring ProgramText() {
  const OvString text = CBaseInformationDlg<>::GetProgramText();
  return text.IsEmpty() ? std::wstring(L"sonvera") : std::wstring(static_cast<const wchar_t*>(text));
}

std::wstring EngineErrorText() {
  CString text;
  ovdba::GetLastEngineErrorText(text);
  return static_cast<const wchar_t*>(text);
}

COVIniFile UserIni() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }

void WriteRequest(const wchar_t* key, const wchar_t* value) {
  COVIniFile ini = UserIni();
  ini.WriteString(kSection, key, value);
  ini.Save();
}

CWnd* MainWindow() {
  CWinApp* app = AfxGetApp();
  CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
  return main != nullptr && main->GetSafeHwnd() != nullptr ? main : nullptr;
}

// The main window's exit command, or the quit message without one.
void EndProgram() {
  if (CWnd* main = MainWindow())
    main->PostMessage(WM_COMMAND, MAKEWPARAM(kCmdExit, 0), 0);
  else
    ::PostQuitMessage(0);
}

void SetRestartArguments(const wchar_t* arguments) {
  if (IDBRepairHost* host = g_host.load()) host->SetRestartArguments(arguments);
}

bool IsWebAddress(const std::wstring& address) {
  auto starts = [&](const wchar_t* prefix) {
    return address.size() > std::char_traits<wchar_t>::length(prefix) && sonvera::text::StartsWithNoCase(address, prefix);
  };
  return starts(L"http://") || starts(L"https://");
}

// A page fills the wizard's page area (about 300 x 178 dialog units).
void RegisterPage(UINT id, bool list, bool secondButton) {
  res::Dialog d;
  d.style = WS_CHILD | DS_CONTROL;
  d.cx = 300;
  d.cy = 178;
  d.title = L"";
  d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
  const PageTexts* texts = nullptr;
  for (const PageTexts& p : kPages)
    if (p.id == id) texts = &p;
  const DWORD text = SS_LEFT | WS_VISIBLE;
  const DWORD push = BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE;
  d.items.push_back(Item(CDBErrorWizardPage_Base::IDC_STATIC1, L"Static", texts->step, text, 8, 6, 284, 54));
  short y = 64;
  if (list) {
    d.items.push_back(Item(CDBErrorWizardPage_Base::IDC_LIST1, L"ListBox", L"",
                           LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 8, y, 284, 54));
    y = static_cast<short>(y + 60);
  }
  d.items.push_back(Item(CDBErrorWizardPage_Base::IDC_BUTTON1, L"Button", texts->button1, push, 8, y, 110, 14));
  if (secondButton)
    d.items.push_back(Item(CDBErrorWizardPage_Base::IDC_BUTTON2, L"Button", L"\u00dcber %s ...", push, 126, y, 110, 14));
  if (texts->note != nullptr)
    d.items.push_back(Item(CDBErrorWizardPage_Base::IDC_STATIC2, L"Static", texts->note, text, 8,
                           static_cast<short>(y + 20), 284, 28));
  sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), 0, res::BuildDialogTemplate(d));
}

}  // namespace

IDBRepairHost* SetDBRepairHost(IDBRepairHost* host) { return g_host.exchange(host); }
IDBRepairHost* GetDBRepairHost() { return g_host.load(); }

// ---- pages ---------------------------------------------------------------------------------

CDBErrorWizardPage_Base::CDBErrorWizardPage_Base(UINT templateId, CDBErrorWizardDlg* wizard, const wchar_t* layoutFile)
    : CWizardPageDlgBase(templateId, wizard), m_pErrorWizard(wizard), m_layoutFile(layoutFile) {
  CDBErrorWizardDlg::RegisterResources();
}

void CDBErrorWizardPage_Base::MapLayoutControls() {
  for (const auto& [name, id] : {std::pair{L"IDC_STATIC1", IDC_STATIC1}, std::pair{L"IDC_STATIC2", IDC_STATIC2},
                                 std::pair{L"IDC_BUTTON1", IDC_BUTTON1}, std::pair{L"IDC_BUTTON2", IDC_BUTTON2},
                                 std::pair{L"IDC_LIST1", IDC_LIST1}})
    if (m_hWnd != nullptr && ::GetDlgItem(m_hWnd, static_cast<int>(id)) != nullptr)
      RegisterControl(name, id, nullptr, this);
}

BOOL CDBErrorWizardPage_Base::OnInitDialog() { return CWizardPageDlgBase::OnInitDialog(); }

void CDBErrorWizardPage_Base::FormatControlText(UINT id, const wchar_t* argument) {
  HWND control = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, static_cast<int>(id)) : nullptr;
  if (control == nullptr) return;
  const int length = ::GetWindowTextLengthW(control);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(::GetWindowTextW(control, text.data(), length + 1)));
  ::SetWindowTextW(control, FormatOne(text, argument).c_str());
}

BOOL CDBErrorWizardPage_Base::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_BUTTON1) {
      OnButton1();
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_BUTTON2) {
      OnButton2();
      return TRUE;
    }
  }
  return CWizardPageDlgBase::OnCommand(wParam, lParam);
}

int CDBErrorWizardPage_Base::Ask(const std::wstring& text, UINT type) {
  return ::MessageBoxW(m_hWnd, text.c_str(), LoadText(kStrTitle), type);
}

CDBErrorWizardPg_Restart::CDBErrorWizardPg_Restart(CDBErrorWizardDlg* wizard)
    : CDBErrorWizardPage_Base(IDD, wizard, L"Dialogs\\DBErrorWizardPage_Restart.ini") {}

BOOL CDBErrorWizardPg_Restart::OnInitDialog() {
  CDBErrorWizardPage_Base::OnInitDialog();
  FormatControlText(IDC_STATIC1, ProgramText().c_str());
  return TRUE;
}

void CDBErrorWizardPg_Restart::OnRestartNow() { Wizard()->RestartWindows(); }

CDBErrorWizardPg_Update::CDBErrorWizardPg_Update(CDBErrorWizardDlg* wizard)
    : CDBErrorWizardPage_Base(IDD, wizard, L"Dialogs\\DBErrorWizardPage_Update.ini") {}

std::wstring CDBErrorWizardPg_Update::DownloadLink() {
  COVIniFile install = OvConfigurationManager::GetInstance()->OpenCommonIni(L"install.cfg", 0);
  return static_cast<const wchar_t*>(install.GetString(L"WEB", L"MediaDB_DownloadLink", L""));
}

void CDBErrorWizardPg_Update::OnUpdateNow() {
  // There is no maker's download page to fall back on: without an address
  // of the installation's (http or https only) the step stays open.
  const std::wstring link = DownloadLink();
  if (!IsWebAddress(link)) {
    ovdba::CLogEntry(2) << L"Library update: no web address in install.cfg (\"" << link << L"\")";
    Ask(static_cast<const wchar_t*>(LoadText(kStrNoDownloadLink)), MB_OK | MB_ICONINFORMATION);
    return;
  }
  ::ShellExecuteW(m_hWnd, L"Open", link.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
  EndProgram();
  Wizard()->EndWithRepair();
}

CDBErrorWizardPg_Restore::CDBErrorWizardPg_Restore(CDBErrorWizardDlg* wizard)
    : CDBErrorWizardPage_Base(IDD, wizard, L"Dialogs\\DBErrorWizardPage_Restore.ini") {}

BOOL CDBErrorWizardPg_Restore::OnInitDialog() {
  CDBErrorWizardPage_Base::OnInitDialog();
  FillBackupList();
  return TRUE;
}

void CDBErrorWizardPg_Restore::FillBackupList() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_LIST1);
  if (list == nullptr) return;
  ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
  ListAutoBackups(m_backups, 0, kMaxBackups - 1);
  // Each item reads "Stand vom <date and time>" (the listing's text).
  for (size_t i = 0; i < m_backups.size(); ++i) {
    const LRESULT at = ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_backups[i].text.c_str()));
    if (at >= 0) ::SendMessageW(list, LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
  }
  if (!m_backups.empty()) ::SendMessageW(list, LB_SETCURSEL, 0, 0);
}

void CDBErrorWizardPg_Restore::OnRestore() {
  HWND list = ::GetDlgItem(m_hWnd, IDC_LIST1);
  if (list == nullptr) return;
  const LRESULT selected = ::SendMessageW(list, LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) return;
  const auto index = static_cast<size_t>(::SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(selected), 0));
  if (index >= m_backups.size()) return;
  const std::wstring warning = FormatOne(static_cast<const wchar_t*>(LoadText(kStrRestoreWarning)), ProgramText().c_str());
  if (Ask(warning, MB_YESNO | MB_ICONEXCLAMATION) == IDYES) {
    Ask(static_cast<const wchar_t*>(LoadText(kStrRestoreRestart)), MB_OK | MB_ICONINFORMATION);
    // The start-up takes the request from the user's own program ini.
    WriteRequest(kKeyRestore, m_backups[index].path.c_str());
    SetRestartArguments(L" ");
    EndProgram();
  }
  Wizard()->EndWithRepair();
}

CDBErrorWizardPg_Delete::CDBErrorWizardPg_Delete(CDBErrorWizardDlg* wizard)
    : CDBErrorWizardPage_Base(IDD, wizard, L"Dialogs\\DBErrorWizardPage_Delete.ini") {}

BOOL CDBErrorWizardPg_Delete::OnInitDialog() {
  CDBErrorWizardPage_Base::OnInitDialog();
  FormatControlText(IDC_STATIC1, ProgramText().c_str());
  return TRUE;
}

void CDBErrorWizardPg_Delete::OnDeleteLibrary() {
  // Owned by the page like every other question of the wizard, so that it
  // cannot open behind the wizard.
  if (Ask(static_cast<const wchar_t*>(LoadText(kStrDeleteQuestion)), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) !=
      IDYES)
    return;
  // The files of a library this program has open are in the server's use:
  // they are deleted at the next start, before anything opens them again.
  const HRESULT result = CDatabaseHandler::GetInstance().IsOpen() ? ovdba::OVDB_E_DELETE_SCHEDULED
                                                                  : ovdba::DeleteLibraryFiles();
  if (result >= 0) return;
  int answer = IDNO;
  if (result == ovdba::OVDB_E_DELETE_SCHEDULED) {
    WriteRequest(kKeyDeleteAll, L"1");
    answer = Ask(static_cast<const wchar_t*>(LoadText(kStrRestartToFinish)), MB_YESNO | MB_ICONQUESTION);
  } else {
    const std::wstring text = FormatOne(static_cast<const wchar_t*>(LoadText(kStrDeleteFailed)), EngineErrorText().c_str());
    answer = Ask(text, MB_YESNO | MB_ICONEXCLAMATION);
    WriteRequest(kKeyDeleteAll, L"1");
  }
  if (answer == IDYES)
    Wizard()->RestartWindows();
  else
    Wizard()->EndWithRepair();
}

CDBErrorWizardPg_Support::CDBErrorWizardPg_Support(CDBErrorWizardDlg* wizard)
    : CDBErrorWizardPage_Base(IDD, wizard, L"Dialogs\\DBErrorWizardPage_Support.ini") {}

BOOL CDBErrorWizardPg_Support::OnInitDialog() {
  CDBErrorWizardPage_Base::OnInitDialog();
  FormatControlText(IDC_BUTTON2, ProgramText().c_str());
  return TRUE;
}

void CDBErrorWizardPg_Support::OnProgramHelp() {
  if (IJorvoDialogHost* host = GetJorvoDialogHost()) host->ShowHelpTopic(*this, kHelpTopic, 1);
  Wizard()->EndDialog(IDOK);
}

void CDBErrorWizardPg_Support::OnAbout() {
  if (IDBRepairHost* host = g_host.load()) host->ShowAboutBox();
  Wizard()->EndDialog(IDOK);
}

// ---- the wizard ----------------------------------------------------------------------------

void CDBErrorWizardDlg::RegisterResources() {
  CWizardDlgBase::RegisterResources();
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
    res::Dialog frame;
    frame.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    frame.cx = 300;
    frame.cy = 200;
    frame.title = L"";
    frame.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(IDD), 0, res::BuildDialogTemplate(frame));
    RegisterPage(CDBErrorWizardPg_Restart::IDD, false, false);
    RegisterPage(CDBErrorWizardPg_Update::IDD, false, false);
    RegisterPage(CDBErrorWizardPg_Restore::IDD, true, false);
    RegisterPage(CDBErrorWizardPg_Delete::IDD, false, false);
    RegisterPage(CDBErrorWizardPg_Support::IDD, false, true);
  });
}

CDBErrorWizardDlg::CDBErrorWizardDlg(CWnd* parent)
    : CWizardDlgBase(IDD, parent), m_restart(this), m_update(this), m_restore(this), m_delete(this), m_support(this) {
  RegisterResources();
  m_strTitle = static_cast<const wchar_t*>(LoadText(kStrTitle));
  m_nOkTextId = 0;
  m_nOkTextIdLast = 0;
  m_nCancelTextId = kStrCancel;
  m_nCancelTextIdLast = kStrFinish;
  COVIniFile ini = UserIni();
  m_nStartPage = ini.GetInt(kSection, kKeyStartPage, 0);
  if (m_nStartPage != 0) {
    ini.WriteString(kSection, kKeyStartPage, L"0");
    ini.Save();
  }
  for (CWizardPageBase* page : std::initializer_list<CWizardPageBase*>{&m_restart, &m_update, &m_restore, &m_delete,
                                                                       &m_support})
    AddPage(page);
}

CDBErrorWizardDlg::~CDBErrorWizardDlg() = default;

void CDBErrorWizardDlg::StartAtRestorePage() { m_nStartPage = ePageRestore; }

void CDBErrorWizardDlg::EndWithRepair() {
  CDBErrorDlg::RepairPending() = true;
  EndDialog(IDOK);
}

void CDBErrorWizardDlg::RestartWindows() {
  CDBErrorDlg::RepairPending() = true;
  {
    COVIniFile ini = UserIni();
    ini.WriteString(kSection, kKeyStartPage, std::to_wstring(GetCurrentIndex() + 1).c_str());
    ini.Save();
  }
  const std::wstring notice = FormatOne(static_cast<const wchar_t*>(LoadText(kStrProgramRestarts)), ProgramText().c_str());
  ::MessageBoxW(m_hWnd, notice.c_str(), LoadText(kStrTitle), MB_OK | MB_ICONINFORMATION);
  SetRestartArguments(L" ");
  EndProgram();
  EndDialog(IDOK);
}

void ResetErrorWizardStartPage() {
  OvConfigurationManager* config = OvConfigurationManager::GetInstance();
  if (config == nullptr) return;
  COVIniFile ini = config->OpenUserProgramIni();
  if (ini.GetInt(kSection, kKeyStartPage, 0) == 0) return;
  ini.WriteString(kSection, kKeyStartPage, L"0");
  ini.Save();
}

int ProcessDeleteAllOnStart(bool trusted) {
  COVIniFile ini = UserIni();
  if (ini.GetUInt(kSection, kKeyDeleteAll, 0) == 0) return 0;
  // Taken back first: a deletion that fails is not tried at every start.
  ini.WriteString(kSection, kKeyDeleteAll, L"0");
  ini.Save();
  if (!trusted) {
    ovdba::CLogEntry(2) << L"DeleteAllOnStart ignored: other users may write the program ini";
    return 0;
  }
  CDBErrorWizardDlg::RegisterResources();
  if (ovdba::DeleteLibraryFiles() < 0) {
    const std::wstring text = FormatOne(static_cast<const wchar_t*>(LoadText(kStrDeleteFailed)), EngineErrorText().c_str());
    CWnd* main = MainWindow();
    ::MessageBoxW(main != nullptr ? main->GetSafeHwnd() : nullptr, text.c_str(), LoadText(kStrTitle),
                  MB_OK | MB_ICONEXCLAMATION);
  }
  return 1;
}
