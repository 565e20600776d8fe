/*
 * Turns a failed database call into a message, a report file and a dialog. ReportLibraryError
 * chooses the text by the code, drops repeats within one CMultiReq, and either shows CDBErrorDlg
 * directly on the GUI thread or hands a heap object over to it. Both ways meet in ShowError, which
 * writes the report before the small dialog opens and, on request, shows the larger one with the
 * same data. Whether a dialog appears also depends on state shared by the process: the ignored
 * codes, the pending repair and g_showing.
 */
#include "maintenance/DBErrorDlg.h"

#include <cwchar>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>

#include "appgui/InformationDlg.h"
#include "config/ConfigurationManager.h"
#include "config/TextFormat.h"
#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "database/EntryPoints.h"
#include "foundation/OvString.h"
#include "foundation/PortionedTodo.h"
#include "maintenance/DBErrorWizardDlg.h"
#include "maintenance/DatabaseHandler.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/commdlg/CommDlg.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "platform/win32/resources/StringTable.h"
#include "skin/controls/UniButton.h"

namespace res = sonvera::win32::res;
using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

constexpr auto& Item = res::ChildControl;
constexpr UINT kStrCategoryExists = 62206;
constexpr UINT kStrExcludedFolder = 64350;
constexpr UINT kStrGeneral = 59548;
constexpr UINT kStrProgramName = 64404;

const sonvera::win32::StringResource kStrings[] = {
    {kStrCategoryExists, L"Eine Kategorie mit dem Namen \"%s\" existiert schon!"},
    {kStrGeneral, L"Fehler in der ORVEL Datenbank!\nEs ist m\u00f6glich, dass einige Funktionen eingeschr\u00e4nkt sind."},
    {62938, L"Das Zeitlimit f\u00fcr den Datenbankstart wurde \u00fcberschritten."},
    {64044,
     L"Die Datenbank konnte nicht wiederhergestellt werden, da noch Programme ge\u00f6ffnet waren, die die Datenbank "
     L"verwenden.\n\nSchlie\u00dfen Sie alle Programme oder starten Sie das System neu und versuchen Sie es erneut."},
    {64045, L"Die Datenbank konnte nicht wiederhergestellt werden. Die Sicherungsdatei ist besch\u00e4digt oder "
            L"ung\u00fcltig."},
    {kStrExcludedFolder,
     L"Die Aktion konnte nicht ausgef\u00fchrt werden, da sich die Datei \"%s\" in  einem Ordner befindet, der aus "
     L"der Datenbank ausgeschlossen wurde.\nVerwenden Sie die Funktion \"Ordner hinzuf\u00fcgen\" aus dem "
     L"Datenbankmen\u00fc, um zun\u00e4chst die Dateien in die Datenbank zu \u00fcbernehmen. Versuchen Sie es dann "
     L"erneut."},
    {64480,
     L"Der Dienst f\u00fcr die Datenbank ist abgeschaltet und konnte nicht wieder aktiviert werden.\n\nStarten Sie "
     L"das Programm unter einem Windows-Nutzer mit Administratorrechten oder schalten Sie den Dienst manuell wieder "
     L"ein oder wenden Sie sich an den ORVEL Support."},
    {64588,
     L"Sie haben die Spracheinstellungen f\u00fcr Programme, die UNICODE nicht unterst\u00fctzen, ver\u00e4ndert. Die "
     L"Mediendatenbank kann nicht mehrere Sprachen gleichzeitig enthalten. Bitte stellen Sie die Spracheinstellungen "
     L"auf ihren urspr\u00fcnglichen Wert."},
    {64628,
     L"Auf die ausf\u00fchrbare Datei f\u00fcr den Datenbankdienst kann nicht zugegriffen werden!\n\nEine "
     L"Neuinstallation des Programms k\u00f6nnte das Problem beheben. Sollte es dann weiterhin bestehen, wenden Sie "
     L"sich bitte an den Support."},
    {64948, L"Die Datenbank-Datei ist besch\u00e4digt! Sie sollten einen \u00e4lteren Stand der Datenbank "
            L"wiederherstellen."},
};

const wchar_t kCheckText[] = L"Diese Meldung im Programmverlauf nicht mehr zeigen";

// An id that is not found gives an empty string; BuildReportText relies on this to fall back to
// the product name.
std::wstring Load(UINT id) {
  CString text;
  if (!text.LoadString(id)) return std::wstring();
  return std::wstring(static_cast<const wchar_t*>(text));
}

// The format must hold exactly one %s. A null argument becomes an empty string, so the formatting
// never gets a null pointer. With L"Jazz", the category text says that a category named "Jazz"
// exists already.
std::wstring Filled(const std::wstring& format, const wchar_t* argument) {
  OvString out;
  out.Format(format.c_str(), argument != nullptr ? argument : L"");
  return std::wstring(static_cast<const wchar_t*>(out));
}

// A plain bool without a lock, so ShowError has to stay on one thread.
bool g_showing = false;

// Writes one byte per wchar_t: U+00FC stays as the byte 0xFC, while U+20AC is above 0xFF and
// becomes '?'. A surrogate pair gives two question marks.
std::string SingleByte(const std::wstring& text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) out += static_cast<unsigned>(c) <= 0xFF ? static_cast<char>(c) : '?';
  return out;
}

// The result keeps its trailing backslash: "D:\Data\lib.db" gives "D:\Data\". It is empty when
// there is no access map or the path has no backslash, and the report then leaves out the service
// logs.
std::wstring DatabaseFolder() {
  ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
  if (!ovdba::CDBAccessMap::GetInstance(map, false) || !map) return std::wstring();
  std::wstring file(static_cast<const wchar_t*>(map->GetDatabaseFile().ToString()));
  const size_t cut = file.rfind(L'\\');
  if (cut == std::wstring::npos) return std::wstring();
  return file.substr(0, cut + 1);
}

// Either of the two known ids is enough. An id of 0 means not known yet; if both are 0, any thread
// counts as the GUI thread and the dialog is shown directly.
bool IsGuiThread() {
  const DWORD self = ::GetCurrentThreadId();
  const DWORD main = GetMainThreadId();
  const DWORD gui = GetGuiCallThreadId();
  return (main != 0 && self == main) || (gui != 0 && self == gui) || (main == 0 && gui == 0);
}

}  // namespace

// ---- the message -----------------------------------------------------------------

std::wstring LibraryErrorMessage(HRESULT code, const wchar_t* text, UINT* stringId) {
  // Load below needs the registered strings, and a caller may come here before any dialog was
  // made.
  CDBErrorDlg::RegisterResources();
  UINT id = kStrGeneral;
  // HRESULT is signed, so the failure codes are negative; the cast makes them comparable with the
  // unsigned labels.
  switch (static_cast<uint32_t>(code)) {
    // Id 0 stands for "no text": the function returns an empty message, but still reports the id
    // to the caller.
    case 0x8000000Bu: id = 0; break;
    case 0x8000000Eu: id = 62938; break;
    case 0x80000012u: id = 64044; break;
    case 0x80000013u: id = 64045; break;
    case 0x80000016u: id = kStrExcludedFolder; break;
    case 0x80000019u: id = 64480; break;
    case 0x80000022u: id = 64588; break;
    case 0x80000024u: id = 64628; break;
    case 0x80000029u: id = 64705; break;
    case 0x80000035u: id = 64948; break;
    default: break;
  }
  // Handed out before the early return, because ReportLibraryError uses the id as its key for
  // repeated errors.
  if (stringId != nullptr) *stringId = id;
  if (id == 0) return std::wstring();
  if (id == kStrExcludedFolder) return Filled(Load(id), text);
  std::wstring message = Load(id);
  // The code -1 has no case of its own, so it gets the general text with the caller's text on a
  // new line. For other codes, apart from the excluded folder, that text is dropped.
  if (code == -1 && text != nullptr) message += L"\n" + std::wstring(text);
  return message;
}

// Asks for the engine's last error at the time of the call, so call it before further database
// work can replace that text. The code is printed in hexadecimal without a prefix, as in "Error
// code: 80000035".
std::wstring LibraryErrorDetails(HRESULT code) {
  OvString engine;
  ovdba::GetLastEngineErrorText(engine);
  OvString out;
  out.Format(L"Error code: %x\n\n%s", static_cast<unsigned>(code), static_cast<const wchar_t*>(engine));
  return std::wstring(static_cast<const wchar_t*>(out));
}

// ---- the report file -------------------------------------------------------------

std::string LibraryErrorReportText(const LibraryErrorReport& report) {
  const std::string line = "--------------------------------------";
  // The time comes first, then month, day and year in this order. The year is cut to two digits:
  // 2031 % 100 prints as 31.
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%02u:%02u:%02u - %02u/%02u/%02u", report.time.wHour, report.time.wMinute,
                report.time.wSecond, report.time.wMonth, report.time.wDay, report.time.wYear % 100u);
  std::string out;
  out += line + "\r\n";
  out += "+ DB-error\r\n";
  out += std::string("Time: ") + stamp + "\r\n";
  out += "Program: " + SingleByte(report.program) + "\r\n";
  out += "Version: " + SingleByte(report.version) + "\r\n";
  out += line + "\r\n\r\n";
  out += SingleByte(report.message);
  out += "\r\n\r\n" + line + "\r\n\r\n";
  out += SingleByte(report.details);
  if (!report.databaseFolder.empty()) {
    const struct {
      const wchar_t* file;
      const char* heading;
    } logs[] = {{L"RAVU\\ravu_service.log", "+ RAVU_SERVICE.LOG"}, {L"RAVU\\ovdba_service.log", "+ OVDBA_SERVICE.LOG"}};
    for (const auto& log : logs) {
      std::wstring path = report.databaseFolder;
      // DatabaseFolder already ends with a backslash, but a report filled in by another caller may
      // not. back() needs a non-empty string, which the test above ensures.
      if (path.back() != L'\\') path += L'\\';
      path += log.file;
      // Sharing for writing lets the log be opened while a service still holds it open to write.
      HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      // A log that cannot be opened is left out together with its heading; the report goes on with
      // the next one.
      if (file == INVALID_HANDLE_VALUE) continue;
      out += "\r\n" + line + "\r\n" + log.heading + "\r\n" + line + "\r\n\r\n";
      char buffer[4096];
      DWORD got = 0;
      bool ended = false;
      while (!ended && ::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        for (DWORD i = 0; i < got; ++i) {
          if (buffer[i] == 0) {
            // The first zero byte ends the log. The break leaves only the inner loop, so the flag
            // is needed to stop the reading too; otherwise the next block of 4096 bytes would be
            // appended.
            ended = true;
            break;
          }
          out += buffer[i];
        }
      }
      ::CloseHandle(file);
    }
  }
  return out;
}

// Writes the whole report under a temporary name and then renames it over the target, so a failed
// write leaves the previous report as it was. The path must contain a backslash, because the
// temporary file goes into the same folder; that keeps the rename on one volume.
bool WriteLibraryErrorReport(const std::wstring& path, const LibraryErrorReport& report) {
  const size_t cut = path.rfind(L'\\');
  if (cut == std::wstring::npos) return false;
  const std::string text = LibraryErrorReportText(report);
  std::random_device device;
  // Only a name that is already taken leads to another try with a new random number, at most 20
  // times. Other errors end the function at once.
  for (int attempt = 0; attempt < 20; ++attempt) {
    // The name needs 24 characters, 12 for the prefix, 8 hexadecimal digits and 4 for the
    // extension, so it fits with its terminator.
    wchar_t name[32];
    std::swprintf(name, std::size(name), L"ovdba_error_%08x.tmp", static_cast<unsigned>(device()));
    const std::wstring temporary = path.substr(0, cut + 1) + name;
    // A new file: an existing name (or link) is never written through.
    HANDLE file = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (::GetLastError() == ERROR_FILE_EXISTS) continue;
      return false;
    }
    DWORD written = 0;
    // A short write counts as a failure. The flush comes before the rename so that the target name
    // is not switched to data that is not written out yet.
    const bool ok = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size() && ::FlushFileBuffers(file);
    ::CloseHandle(file);
    if (ok && ::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    ::DeleteFileW(temporary.c_str());
    // The temporary file has just been deleted, whether the writing or the rename failed, so no
    // remains stay in the folder.
    return false;
  }
  return false;
}

// Empty without a configuration manager; BuildReportText then writes no report.
OvPath GetLibraryErrorReportPath() {
  OvConfigurationManager* config = OvConfigurationManager::GetInstance();
  if (config == nullptr) return OvPath();
  return config->GetUserFilePath(L"ovdba_last_error.log", 0);
}

// ---- the dialogs -----------------------------------------------------------------

void CDBErrorDlg::RegisterResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog small;
    small.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    small.cx = 300;
    small.cy = 120;
    small.title = L"Datenbank";
    small.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    small.items = {
        Item(IDC_FRAME, L"Static", L"", SS_ETCHEDFRAME | WS_VISIBLE, 6, 18, 288, 60),
        Item(IDC_INFO_ICON, L"Static", L"", SS_ICON | WS_VISIBLE, 12, 24, 20, 20),
        Item(IDC_INFORMATION, L"Static", L"", SS_LEFT | WS_VISIBLE, 40, 24, 248, 50),
        Item(IDC_CHECK1, L"Button", kCheckText, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 8, 84, 284, 10),
        Item(IDC_BTN_SHOW_REPORT, L"Button", L"Fehlerbericht einsehen ...", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE,
             8, 100, 96, 14),
        Item(IDC_BUTTON1, L"Button", L"Fehler beheben ...", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 140, 100, 76, 14),
        Item(IDIGNORE, L"Button", L"Ignorieren", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 220, 100, 72, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CDBErrorDlg::IDD), 0,
                                     res::BuildDialogTemplate(small));
    // Copies style, title and font from the small dialog; only the size and the items are
    // replaced.
    res::Dialog large = small;
    large.cx = 360;
    large.cy = 230;
    // Both templates use the same ids for their common controls, so one OnInitDialog serves both.
    // It tests for the controls that only one of them has: IDC_EDIT here, IDC_BTN_SHOW_REPORT in
    // the small one.
    large.items = {
        Item(IDC_FRAME, L"Static", L"", SS_ETCHEDFRAME | WS_VISIBLE, 6, 18, 348, 40),
        Item(IDC_INFO_ICON, L"Static", L"", SS_ICON | WS_VISIBLE, 12, 24, 20, 20),
        Item(IDC_INFORMATION, L"Static", L"", SS_LEFT | WS_VISIBLE, 40, 24, 308, 30),
        Item(IDC_EDIT, L"Edit", L"",
             ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE, 6, 62,
             348, 124),
        Item(IDC_CHECK1, L"Button", kCheckText, BS_AUTOCHECKBOX | WS_TABSTOP | WS_VISIBLE, 8, 192, 344, 10),
        Item(IDC_SAVE, L"Button", L"Speichern", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 8, 210, 72, 14),
        Item(IDC_BUTTON1, L"Button", L"Fehler beheben", BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 200, 210, 76, 14),
        Item(IDIGNORE, L"Button", L"Ignorieren", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 280, 210, 72, 14),
    };
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CDBErrorExtDlg::IDD), 0,
                                     res::BuildDialogTemplate(large));
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

// Kept in memory only, so an ignored code is shown again after the next program start.
std::set<HRESULT>& CDBErrorDlg::IgnoredCodes() {
  static std::set<HRESULT> codes;
  return codes;
}

bool CDBErrorDlg::IsShowing() { return g_showing; }

// Returned by reference so that other code can set it. While it is true, ShowError leaves at once,
// without writing a report.
bool& CDBErrorDlg::RepairPending() {
  static bool pending = false;
  return pending;
}

CDBErrorDlg::CDBErrorDlg(HRESULT code, const std::wstring& message, const std::wstring& details, int dontShowAgain,
                         CWnd* parent)
    : CJorvoDlg(IDD, parent),
      m_nDontShowAgain(dontShowAgain),
      m_message(message),
      m_details(details),
      m_reportPath(GetLibraryErrorReportPath()),
      m_nCode(code) {
  RegisterResources();
  SetHelpTopicName(L"DB_Error");
}

// Takes the data of a dialog that has closed into a new one with another template. The check box
// state comes along, so a tick made in the small dialog shows in the large one. The window has no
// parent given.
CDBErrorDlg::CDBErrorDlg(const CDBErrorDlg& other, UINT templateId)
    : CJorvoDlg(templateId, nullptr),
      m_nDontShowAgain(other.m_nDontShowAgain),
      m_message(other.m_message),
      m_details(other.m_details),
      m_reportPath(other.m_reportPath),
      m_nCode(other.m_nCode) {
  RegisterResources();
}

CDBErrorDlg::~CDBErrorDlg() = default;

void CDBErrorDlg::MapLayoutControls() {
  RegisterControl(L"IDC_BTN_SHOW_REPORT", IDC_BTN_SHOW_REPORT, nullptr, this);
  RegisterControl(L"IDC_BUTTON1", IDC_BUTTON1, nullptr, this);
  RegisterControl(L"IDIGNORE", IDIGNORE, nullptr, this);
}

void CDBErrorExtDlg::MapLayoutControls() {
  RegisterControl(L"IDC_SAVE", IDC_SAVE, nullptr, this);
  RegisterControl(L"IDC_BUTTON1", IDC_BUTTON1, nullptr, this);
  RegisterControl(L"IDIGNORE", IDIGNORE, nullptr, this);
}

BOOL CDBErrorDlg::OnInitDialog() {
  CJorvoDlg::OnInitDialog();
  for (UINT id : {UINT(IDC_BTN_SHOW_REPORT), UINT(IDIGNORE), UINT(IDC_SAVE), UINT(IDC_BUTTON1)})
    if (COV_UniButton* button = GetUniButton(id); button != nullptr && button->GetSafeHwnd() != nullptr)
      button->ModifyOptionFlags(OVB_HANDLE_SHORTCUTS, 0, false);
  if (HWND icon = ControlWindow(IDC_INFO_ICON))
    ::SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_WARNING)), 0);
  if (HWND info = ControlWindow(IDC_INFORMATION)) ::SetWindowTextW(info, m_message.c_str());
  if (HWND edit = ControlWindow(IDC_EDIT)) {
    std::wstring text;
    // A multi-line edit control breaks lines only at "\r\n", so "a\nb" is passed on as "a\r\nb".
    for (wchar_t c : m_details) {
      if (c == L'\n') text += L'\r';
      text += c;
    }
    ::SetWindowTextW(edit, text.c_str());
  }
  if (HWND check = ControlWindow(IDC_CHECK1))
    ::SendMessageW(check, BM_SETCHECK, m_nDontShowAgain ? BST_CHECKED : BST_UNCHECKED, 0);
  const OvString program = CBaseInformationDlg<>::GetProgramText();
  if (!program.IsEmpty()) ::SetWindowTextW(m_hWnd, program);
  // Without details the larger dialog would have nothing to add, so the way to it is hidden.
  if (HWND report = ControlWindow(IDC_BTN_SHOW_REPORT); report != nullptr && m_details.empty())
    ::ShowWindow(report, SW_HIDE);
  if (HWND ignore = ControlWindow(IDIGNORE)) {
    ::SetFocus(ignore);
    // FALSE tells the dialog manager that the focus is already set; with TRUE it would move it to
    // the first tab stop.
    return FALSE;
  }
  return TRUE;
}

void CDBErrorDlg::ReadControls() {
  m_nDontShowAgain = ::SendMessageW(ControlWindow(IDC_CHECK1), BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

LRESULT CDBErrorDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDIGNORE:
        ReadControls();
        // Only this path records the code. Whoever ticks the box and opens the report has it
        // recorded when that second dialog is ignored in turn.
        if (m_nDontShowAgain) IgnoredCodes().insert(m_nCode);
        EndDialog(IDIGNORE);
        return 0;
      case IDC_BTN_SHOW_REPORT:
        // The state was read just before, because ShowError builds the larger dialog from the
        // members and not from the controls.
        ReadControls();
        EndDialog(IDC_BTN_SHOW_REPORT);
        return 0;
      case IDC_SAVE:
        OnSave();
        return 0;
      case IDC_BUTTON1:
        OnFixError();
        return 0;
      default:
        break;
    }
  }
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

// The dialog is hidden, not closed, while the wizard runs with it as parent. If the wizard ends
// with anything but IDOK, it comes back and the user can choose again.
void CDBErrorDlg::OnFixError() {
  ::ShowWindow(m_hWnd, SW_HIDE);
  CDBErrorWizardDlg wizard(this);
  // This is the code whose message says that the database file is damaged and advises restoring an
  // older state, so the wizard starts there.
  if (m_nCode == static_cast<HRESULT>(0x80000035u)) wizard.StartAtRestorePage();
  // EndDialog is called directly here, without ReadControls, so a ticked box does not put the code
  // into IgnoredCodes.
  if (wizard.DoModal() == IDOK) {
    // The repair is arranged: as if the error was ignored.
    EndDialog(IDIGNORE);
    return;
  }
  ::ShowWindow(m_hWnd, SW_SHOW);
}

// Goes through the button's own message, so that a ticked box is honoured just as after a click.
void CDBErrorDlg::OnCancel() {
  // Closing the dialog is ignoring the error.
  ::SendMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(IDIGNORE, BN_CLICKED), 0);
}

bool CDBErrorDlg::BuildReportText() {
  if (m_reportPath.ToString().IsEmpty()) return false;
  LibraryErrorReport report;
  report.message = m_message;
  report.details = m_details;
  // The name comes from the string table if it is there, otherwise from the product name.
  report.program = Load(kStrProgramName);
  if (report.program.empty()) report.program = static_cast<const wchar_t*>(GetProductName());
  report.version = static_cast<const wchar_t*>(GetProductVersion());
  report.databaseFolder = DatabaseFolder();
  ::GetLocalTime(&report.time);
  return WriteLibraryErrorReport(static_cast<const wchar_t*>(m_reportPath.ToString()), report);
}

void CDBErrorDlg::ShowError() {
  // The modal loop keeps dispatching messages, so another error can arrive while a dialog is open.
  // It is dropped, not queued.
  if (RepairPending() || g_showing) return;
  g_showing = true;
  // For an ignored code the report file is not rewritten either; it keeps the last error that was
  // not ignored.
  if (IgnoredCodes().count(m_nCode) == 0) {
    // Has to come before the dialogs, since OnSave copies this file. The result is not used: the
    // dialog appears even when the report could not be written.
    BuildReportText();
    if (DoModal() == IDC_BTN_SHOW_REPORT) {
      // The small dialog has already closed here; the larger one takes over its members and runs
      // as a second modal dialog, still under g_showing.
      CDBErrorExtDlg report(*this);
      report.DoModal();
    }
  }
  g_showing = false;
}

void CDBErrorDlg::OnSynchronize(DWORD) {
  // Handed over before the close began, arriving after it: logged only, a
  // modal dialog would hold the close up.
  if (CDatabaseHandler::IsProgramClosing()) {
    ovdba::CLogEntry(2) << L"CDBErrorDlg: not shown while the program closes (" << static_cast<unsigned>(m_nCode) << L")";
    return;
  }
  ShowError();
}

void CDBErrorDlg::OnSynchronized(bool) {
  // Frees the object that ReportLibraryError made with new, so nothing may touch a member after
  // this. A dialog on the stack must not have the flag set.
  if (m_bDeleteAfterShow) delete this;
}

void CDBErrorExtDlg::OnSave() {
  wchar_t file[MAX_PATH * 2] = {};
  const OvPath documents =
      OvConfigurationManager::GetInstance() != nullptr
          ? OvConfigurationManager::GetInstance()->GetSpecialFolder(OvPath::eMyDocuments)
          : OvPath();
  // Without a configuration manager the folder is empty and the file name alone is proposed.
  std::wstring initial(static_cast<const wchar_t*>(documents.ToString()));
  if (!initial.empty() && initial.back() != L'\\') initial += L'\\';
  initial += L"Database_Error.txt";
  // The buffer is zeroed and one character is left free, so the text stays terminated even if the
  // path is cut.
  std::wcsncpy(file, initial.c_str(), std::size(file) - 1);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof(ofn);
  ofn.hwndOwner = m_hWnd;
  ofn.lpstrFile = file;
  ofn.nMaxFile = static_cast<DWORD>(std::size(file));
  ofn.lpstrDefExt = L"txt";
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  // Copies the report file from disk, which also holds the service logs, and not the text in the
  // edit control. FALSE permits overwriting, which the save dialog has already asked about. A
  // cancelled dialog copies nothing.
  if (::GetSaveFileNameW(&ofn)) ::CopyFileW(m_reportPath.ToString(), file, FALSE);
}

// ---- the entry point -------------------------------------------------------------

void ReportLibraryError(HRESULT code, CMultiReq* requests, const wchar_t* text) {
  if (AfxGetApp() == nullptr) return;
  CDBErrorDlg::RegisterResources();
  // Has to stand before the test for success: 5 is positive and would be taken for a success
  // there. The text given by the caller is the name of the category.
  if (code == 5 || static_cast<uint32_t>(code) == 0x8000000Fu) {
    const std::wstring message = Filled(Load(kStrCategoryExists), text);
    CBaseInformationDlg<>::ShowFromAnyThread(message.c_str(), 0, 0x20000000, -1, nullptr, nullptr);
    return;
  }
  if (code >= 0) return;
  UINT id = 0;
  const std::wstring message = LibraryErrorMessage(code, text, &id);
  int answer = 0;
  // An excluded folder gets a plain message instead of the error dialog and its report. Within one
  // CMultiReq it appears for the first file only, because the stored answer silences the next
  // ones.
  if (id == kStrExcludedFolder) {
    if (requests == nullptr || !requests->GetAnswer(static_cast<int>(id), &answer))
      CBaseInformationDlg<>::ShowFromAnyThread(message.c_str(), 0, MB_ICONWARNING, -1, nullptr, nullptr);
    if (requests != nullptr) requests->SetAnswer(static_cast<int>(id), 1);
    return;
  }
  if (requests != nullptr) {
    // The key is the string id, not the code. Two different codes that both get the general text
    // count as the same error, and the second one is not shown in this run. Without a CMultiReq
    // each call goes on.
    if (requests->GetAnswer(static_cast<int>(id), &answer)) return;
    requests->SetAnswer(static_cast<int>(id), 1);
  }
  // Fetched on the calling thread before any hand-over, as the dialog may be shown only later.
  const std::wstring details = LibraryErrorDetails(code);
  // On the GUI thread the call blocks until the dialog is closed, so a local object is enough.
  if (IsGuiThread()) {
    CDBErrorDlg dialog(code, message, details, 0);
    dialog.ShowError();
    return;
  }
  // The object must outlive this call, so it is on the heap and owns itself once it is handed
  // over: OnSynchronized deletes it. Only if the hand-over is refused does it still belong to this
  // function and get deleted here.
  auto* dialog = new CDBErrorDlg(code, message, details, 0);
  dialog->m_bDeleteAfterShow = true;
  if (!dialog->InvokeInGUIThread(0)) delete dialog;
}
