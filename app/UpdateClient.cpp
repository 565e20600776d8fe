/*
 * Answers whether a newer program exists and carries the user from that answer to a download or
 * installation. CheckForUpdate runs one request through CAutoUpdateLoader and hands the outcome to
 * the GUI thread as a call kind, which OnSynchronizedCall turns into an installation, a tray
 * balloon, a question or the joining of the download thread. A click on the balloon starts that
 * thread, which reports back the same way. The busy flag under m_busyLock keeps checks from
 * overlapping, and atomic hooks let the program or a test replace the boxes, the wizard query and
 * the tray. The configuration getters keep their text in members, so a returned pointer holds
 * until the same getter is called again.
 */
#include "app/UpdateClient.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <cwchar>

#include "app/Raradado.h"
#include "app/detail/AppStrings.h"
#include "appgui/InformationDlg.h"
#include "config/ProgramPath.h"
#include "config/SettingsLibrary.h"
#include "config/SharedConstants.h"
#include "config/TextFormat.h"
#include "foundation/OvDllName.h"
#include "foundation/PortionedTodo.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/resources/StringTable.h"
#include "platform/win32/system/Time.h"

namespace {

constexpr UINT kStrLoadNewVersion = 10146;
constexpr UINT kStrBalloonTitle = 10292;
constexpr UINT kStrBalloonText = 10293;
constexpr UINT kStrTrayTip = 10294;
constexpr UINT kStrInstallQuestion = 10295;
constexpr UINT kStrNoUpdate = 10304;
constexpr UINT kNoUpdateBoxFlags = 0x20000000;
constexpr UINT kInstallQuestionFlags = 0x43;  // Yes, No, Cancel; the information icon
// Used as a number in the log line of a refused request; the result code the caller gets is
// eNotLoadable.
constexpr DWORD kErrorNotSupported = 50;

const sonvera::win32::StringResource kStrings[] = {
    {kStrLoadNewVersion, L"Neue Programmversion laden..."},
    {kStrBalloonTitle, L"Neue Version von %s"},
    {kStrBalloonText, L"Klicken Sie hier, um die neue Version zu laden."},
    {kStrTrayTip, L"Eine neue Version ist verf\u00fcgbar."},
    {kStrInstallQuestion,
     L"Software Update\n\nSoll die neue Version von %s jetzt installiert werden?\nF\u00fcr die Aktualisierung ist "
     L"ein Programm-Neustart notwendig."},
    {kStrNoUpdate, L"Es ist keine Aktualisierung verf\u00fcgbar."},
};

// The constructor calls this, and so do the paths that are about to load a text; call_once makes
// the repeats cheap and lets a second thread wait until the first has finished registering.
void EnsureStrings() {
  static std::once_flag once;
  std::call_once(once, [] {
    sonvera::win32::RegisterMissingStrings(nullptr, std::data(kStrings), std::size(kStrings));
  });
}

// Null means no query is installed, so CheckForUpdate tests it before the call. The two box hooks
// below differ: their setters replace null by the default box, and they are called without a test.
std::atomic<CAutoUpdate::WizardOpenQuery> g_wizardOpen{nullptr};

// Declared ahead because the initializer of the hook takes its address.
void ShowNoUpdateBox(const wchar_t* text);
std::atomic<CAutoUpdate::NoUpdateNotice> g_noUpdateNotice{&ShowNoUpdateBox};

void ShowNoUpdateBox(const wchar_t* text) {
  CBaseInformationDlg<void>::ShowFromAnyThread(text, 0, kNoUpdateBoxFlags, 0, nullptr, nullptr);
}

int AskInstallBox(const wchar_t* text) {
  return CBaseInformationDlg<void>::ShowFromAnyThread(text, 0, kInstallQuestionFlags, 0, nullptr, nullptr);
}
std::atomic<CAutoUpdate::InstallQuestion> g_installQuestion{&AskInstallBox};
std::atomic<IUpdateTrayArea*> g_trayArea{nullptr};

// "%s" of a text resource filled with one text.
std::wstring FormatWith(UINT id, const std::wstring& value) {
  // Plain text replacement, not printf formatting, so a percent sign in the value stays as it is.
  // With "Neue Version von %s" and "JorvoApp" the marker is found at 17 and its two characters
  // give way to the name: "Neue Version von JorvoApp". Only the first marker is filled; a text
  // without one comes back unchanged.
  std::wstring text = static_cast<const wchar_t*>(app_detail::LoadAppString(id));
  const size_t at = text.find(L"%s");
  if (at != std::wstring::npos) text.replace(at, 2, value);
  return text;
}

// The test answer of the check (see the header).
bool TestSaysUpdateAvailable() {
  // Only the exact text "1" counts; an unset variable, "01" or "true" leaves the check to its
  // normal answer.
  const char* value = std::getenv("SONVERA_TEST_UPDATE_AVAILABLE");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

bool IsGuiThread() {
  // An id of 0 stands for no GUI thread being known, and then no thread counts as it.
  const DWORD gui = GetGuiThreadId();
  return gui != 0 && gui == GetCurrentThreadId();
}

std::wstring AppTempFolder() {
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) return app->GetTempPath();
  return std::wstring();
}

// An empty folder stays empty, so that appending a file name gives a bare relative name and not a
// path from the drive's root. "C:\Temp" becomes "C:\Temp\", and a folder that already ends in a
// backslash is not given a second one.
std::wstring WithSeparator(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\') folder.push_back(L'\\');
  return folder;
}

// The fallback serves twice: the application object gets it along with the key, and it is the
// answer itself while no application object exists.
std::wstring ConfigValue(const wchar_t* section, const wchar_t* key, const wchar_t* fallback) {
  if (CRaradaDoApp* app = CRaradaDoApp::Get())
    return static_cast<const wchar_t*>(app->GetConfigString(section, key, fallback));
  return fallback;
}

}  // namespace

namespace OvAutoUpdate {

const wchar_t* CUpdateConfiguration2::GetStatisticsUrl() {
  return L"https://www.sonvera.example/redirects/crm/crm.php3";
}

// The whole request runs in the constructor, and the caller then reads GetResult. Each way out
// must set m_result: its initial value 1 equals eUpdateAvailable, so a path that forgot it would
// report a new version.
CAutoUpdateLoader::CAutoUpdateLoader(CUpdateConfiguration2* configuration, int action) {
  if (configuration == nullptr) {
    m_result = eNoConfiguration;
    return;
  }
  const OvOSAL::OvString library =
      static_cast<const wchar_t*>(GetFilePathInProgramFolder(MakeOvDllName(OvOSAL::OvString(L"OvAutoUpdate"))));
  wchar_t line[1024];
  swprintf(line, 1024, L"OvAutoUpdate::CAutoUpdateLoader::CAutoUpdateLoader(): Try loading %ls.",
           static_cast<const wchar_t*>(library));
  configuration->Log(line);
  // The test answer is bound to eCheck; a download or installation goes on to the refusal below
  // even with the variable set.
  if (action == eCheck && TestSaysUpdateAvailable()) {
    configuration->Log(L"OvAutoUpdate::CAutoUpdateLoader::CAutoUpdateLoader(): test answer 1 "
                       L"(SONVERA_TEST_UPDATE_AVAILABLE).");
    m_result = eUpdateAvailable;
    return;
  }
  // No library of the maker exists for this system, and a file of that name
  // beside the program is nobody's word that its code may run: nothing is
  // loaded, the request ends as an unloadable library does.
  swprintf(line, 1024, L"OvAutoUpdate::CAutoUpdateLoader::CAutoUpdateLoader(): FAILED (%u).",
           static_cast<unsigned>(kErrorNotSupported));
  configuration->Log(line);
  m_result = eNotLoadable;
}

}  // namespace OvAutoUpdate

CAutoUpdate::CAutoUpdate() { EnsureStrings(); }

CAutoUpdate::~CAutoUpdate() {
  // The download thread works on this object, so it has to end before the members go; destroying a
  // joinable std::thread would also terminate the program.
  JoinDownload();
  if (m_trayListener)
    if (IUpdateTrayArea* tray = g_trayArea.load()) tray->RemoveListener(this);
}

// Exactly 1 switches the check on; any other stored value counts as off.
bool CAutoUpdate::IsEnabled() { return static_cast<int>(g_regUPDATE_Enabled) == 1; }

void CAutoUpdate::SetEnabled(bool enabled) { g_regUPDATE_Enabled = enabled ? 1 : 0; }

bool CAutoUpdate::AskCheckOncePerRun() {
  static std::atomic<bool> asked{false};
  // The order matters: while the check is switched off, the flag is not touched, so a later call
  // after switching it on can still ask. Once exchange has set it, the run's one chance is spent,
  // even if no instance is found below.
  if (!IsEnabled() || asked.exchange(true)) return false;
  CAutoUpdate* update = GetInstance();
  if (update == nullptr) return false;
  update->CheckForUpdate();
  return true;
}

CAutoUpdate::WizardOpenQuery CAutoUpdate::SetWizardOpenQuery(WizardOpenQuery query) {
  return g_wizardOpen.exchange(query);
}

CAutoUpdate::NoUpdateNotice CAutoUpdate::SetNoUpdateNotice(NoUpdateNotice notice) {
  return g_noUpdateNotice.exchange(notice ? notice : &ShowNoUpdateBox);
}

bool CAutoUpdate::IsCheckBusy() {
  std::lock_guard<std::mutex> hold(m_busyLock);
  return m_checkBusy;
}

// Claims the busy flag, then leaves quietly when the check is switched off, the wizard is open or
// another check holds the flag. The mutex covers only the flag, not the check: InstallUpdate and
// AskInstall take the same non-recursive mutex, and the request may take long.
void CAutoUpdate::CheckForUpdate() {
  bool owner = false;
  {
    std::lock_guard<std::mutex> hold(m_busyLock);
    if (!m_checkBusy) {
      m_checkBusy = true;
      owner = true;
    }
  }
  // Gives the flag back on every way out, early returns included. A call that did not claim it
  // must leave it alone, or it would free the flag under the check that is still running.
  struct Release {
    CAutoUpdate* self;
    bool owner;
    ~Release() {
      if (!owner) return;
      std::lock_guard<std::mutex> hold(self->m_busyLock);
      self->m_checkBusy = false;
    }
  } release{this, owner};

  if (!IsEnabled()) return;
  if (WizardOpenQuery wizard = g_wizardOpen.load(); wizard != nullptr && wizard()) return;
  if (!owner) return;
  if (RunCheck()) {
    // The start-up worker's find is offered in the notification area; the
    // user's own check from the menu installs at once.
    InvokeInGUIThread(IsGuiThread() ? eCallInstall : eCallShowBalloon);
  } else if (IsGuiThread()) {
    EnsureStrings();
    g_noUpdateNotice.load()(static_cast<const wchar_t*>(app_detail::LoadAppString(kStrNoUpdate)));
  }
}

// The one way to the loader for check, download and installation. It counts the request before
// making it, and keeps the last result in an atomic because the download thread comes through here
// too.
int CAutoUpdate::RunAction(int action) {
  ++m_requests;
  OvAutoUpdate::CAutoUpdateLoader loader(this, action);
  m_lastResult = loader.GetResult();
  return m_lastResult;
}

bool CAutoUpdate::RunCheck() {
  // The wait cursor is set and restored only on the GUI thread; a worker's check leaves the cursor
  // alone.
  const bool gui = IsGuiThread();
  HCURSOR previous = gui ? SetCursor(LoadCursorW(nullptr, IDC_WAIT)) : nullptr;
  const int result = RunAction(OvAutoUpdate::CAutoUpdateLoader::eCheck);
  if (gui) SetCursor(previous);
  return result == OvAutoUpdate::CAutoUpdateLoader::eUpdateAvailable;
}

// The loader here answers eInstall with eNotLoadable, so neither branch below is taken and what
// remains is the log lines and the release of the busy flag.
void CAutoUpdate::InstallUpdate() {
  // The usage data go only with the user's consent, which the first-start
  // flow asks for: the installation does not write them.
  const int result = RunAction(OvAutoUpdate::CAutoUpdateLoader::eInstall);
  if (result == OvAutoUpdate::CAutoUpdateLoader::eRestart) {
    // Only a library that loaded can ask for a restart; none does here.
    Log(L"CAutoUpdate::InstallUpdate(): restart refused.");
  } else if (result == OvAutoUpdate::CAutoUpdateLoader::eRunAtExit) {
    m_runAtExit = true;
  }
  std::lock_guard<std::mutex> hold(m_busyLock);
  m_checkBusy = false;
}

// The argument is the call kind itself, as a number; no record is allocated that someone would
// have to free.
void CAutoUpdate::OnSynchronize(DWORD argument) { OnSynchronizedCall(static_cast<int>(argument)); }

void CAutoUpdate::OnSynchronizedCall(int kind) {
  switch (kind) {
    case eCallInstall:
      // With "don't show again" set, each version gets through once. If "6.1" is stored and "6.1"
      // is found, nothing happens; if "6.2" is found, it is stored and installed, and the next
      // find of "6.2" stops here. The version is stored before the installation runs, whatever its
      // result.
      if (static_cast<int>(g_regUPDATE_DontShowAgain) == 1) {
        const OvOSAL::OvString stored = g_regUPDATE_Version;
        if (m_newVersion == static_cast<const wchar_t*>(stored)) return;
        g_regUPDATE_Version = m_newVersion.c_str();
      }
      InstallUpdate();
      break;
    case eCallShowBalloon:
      ShowTrayBalloon();
      break;
    case eCallBalloonClicked:
      if (IUpdateTrayArea* tray = g_trayArea.load()) tray->RemoveIcon();
      break;
    case eCallAskInstall:
      AskInstall();
      break;
    // The download thread cannot join itself, so its last act is to ask the GUI thread to do it.
    case eCallDownloadEnded:
      JoinDownload();
      break;
    default:
      break;
  }
}

// Null brings the default box back, so the hook can be called without a test. The previous hook is
// returned for a test to restore.
CAutoUpdate::InstallQuestion CAutoUpdate::SetInstallQuestion(InstallQuestion question) {
  return g_installQuestion.exchange(question ? question : &AskInstallBox);
}

// The area is not owned: its destructor is protected, and whoever installs it must keep it alive
// until it is replaced.
IUpdateTrayArea* CAutoUpdate::SetTrayArea(IUpdateTrayArea* area) { return g_trayArea.exchange(area); }
IUpdateTrayArea* CAutoUpdate::GetTrayArea() { return g_trayArea.load(); }

void CAutoUpdate::ShowTrayBalloon() {
  IUpdateTrayArea* tray = g_trayArea.load();
  if (tray == nullptr) {
    Log(L"CAutoUpdate::ShowTrayBalloon(): no notification area.");
    return;
  }
  // Once per tray (the list keeps a listener once).
  tray->AddListener(this);
  // Tells the destructor to take this object off the tray's listeners again.
  m_trayListener = true;
  EnsureStrings();
  const std::wstring title = FormatWith(kStrBalloonTitle, GetProgramDisplayName());
  const OvOSAL::OvString text = app_detail::LoadAppString(kStrBalloonText);
  // An icon that exists is only shown again with its balloon; otherwise Create receives icon, tip
  // and balloon in one call.
  if (tray->IsCreated()) {
    tray->ShowIcon();
    tray->ShowBalloon(static_cast<const wchar_t*>(text), title.c_str(), NIIF_INFO, kBalloonSeconds);
    return;
  }
  const OvOSAL::OvString tip = app_detail::LoadAppString(kStrTrayTip);
  HICON icon = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kTrayIconResource));
  if (!tray->Create(kTrayCallbackMessage, static_cast<const wchar_t*>(tip), icon, kTrayIconId,
                    static_cast<const wchar_t*>(text), title.c_str(), NIIF_INFO, kBalloonSeconds))
    Log(L"CAutoUpdate::ShowTrayBalloon(): the icon was not added.");
}

void CAutoUpdate::OnTrayEvent(int code) {
  if (code == ISystemTray::eBalloonClicked) {
    // The icon's removal is handed to the GUI thread, while the download is started directly from
    // here.
    InvokeInGUIThread(eCallBalloonClicked);
    StartDownload();
  } else if (code == ISystemTray::eLeftButtonUp) {
    IUpdateTrayArea* tray = g_trayArea.load();
    if (tray == nullptr || !tray->IsBalloonShown()) ShowTrayBalloon();
  }
}

void CAutoUpdate::StartDownload() {
  // A second click during a download does nothing. The flag is set before the thread starts, so no
  // gap is left in which it runs but counts as idle.
  if (m_downloadRunning.load()) return;
  // A download that ended but was not yet forgotten.
  JoinDownload();
  m_downloadRunning = true;
  m_download = std::thread([this] {
    sonvera::win32::SetThreadNameAnsi(GetCurrentThreadId(), "DownloadPatch");
    if (RunAction(OvAutoUpdate::CAutoUpdateLoader::eDownload) == OvAutoUpdate::CAutoUpdateLoader::eUpdateAvailable)
      InvokeInGUIThread(eCallAskInstall);
    // Cleared before the end is reported, so the handler of that call already sees no download
    // running and a new one may start.
    m_downloadRunning = false;
    InvokeInGUIThread(eCallDownloadEnded);
  });
}

void CAutoUpdate::JoinDownload() {
  // Does nothing without a thread, and nothing on the download thread itself, where join would
  // throw instead of waiting.
  if (m_download.joinable() && m_download.get_id() != std::this_thread::get_id()) m_download.join();
}

bool CAutoUpdate::WaitForDownload(DWORD timeoutMs) {
  // A deadline on the steady clock, so changing the system time neither shortens nor stretches the
  // wait. The flag is polled every 10 ms; with a timeout of 0 a running download gives false at
  // once.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (m_downloadRunning.load()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    Sleep(10);
  }
  // The flag falls shortly before the thread ends, so the join waits for that last stretch.
  JoinDownload();
  return true;
}

void CAutoUpdate::AskInstall() {
  EnsureStrings();
  const std::wstring question = FormatWith(kStrInstallQuestion, GetProgramDisplayName());
  // Yes leads only to a log line; every answer ends with the busy flag released.
  if (g_installQuestion.load()(question.c_str()) == IDYES) {
    // The restart launcher would start what the download left; nothing
    // vouched for those files, so none is started.
    Log(L"CAutoUpdate::AskInstall(): restart refused.");
  }
  std::lock_guard<std::mutex> hold(m_busyLock);
  m_checkBusy = false;
}

void CAutoUpdate::OnApplicationClosing() {
  // A running download ends before the client goes (the request answers at
  // once here).
  JoinDownload();
  if (m_runAtExit && m_files.size() == 1) {
    // A downloaded program is never started: no library vouched for it.
    Log(L"CAutoUpdate::OnApplicationClosing(): downloaded file not opened.");
  }
  CSingleton<CAutoUpdate>::OnApplicationClosing();
}

void CAutoUpdate::OnDownloadProgress(std::uint64_t bytes) {
  wchar_t line[128];
  swprintf(line, 128, L"CAutoUpdate::OnDownloadProgress(): %llu.", static_cast<unsigned long long>(bytes));
  Log(line);
}

std::wstring CAutoUpdate::GetLogFilePath() {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetTempPathW(MAX_PATH, folder);
  // A return of 0 is a failure, and one of MAX_PATH or more is the size that would have been
  // needed, with no usable path in the buffer. The empty result makes Log skip its line.
  if (length == 0 || length >= MAX_PATH) return std::wstring();
  return WithSeparator(folder) + L"OvAutoUpdate.log";
}

std::wstring CAutoUpdate::FormatLogTime(std::uint64_t milliseconds) {
  return static_cast<const wchar_t*>(FormatDuration(milliseconds, 3, 0));
}

void CAutoUpdate::Log(const wchar_t* text) {
  if (text == nullptr || static_cast<int>(g_regUPDATE_Logging) != 1) return;
  const std::wstring path = GetLogFilePath();
  if (path.empty()) return;
  DWORD start = 0;
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) start = app->GetStartTime();
  // The subtraction is cut to 32 bits, so it stays right when the tick counter wraps: a start of
  // 0xFFFFFF00 and a count of 0x100 give 0x200, or 512 ms. Without an application object the start
  // is 0 and the time counts from the system's start.
  const std::uint64_t elapsed = static_cast<DWORD>(GetTickCount() - start);
  const std::wstring line = FormatLogTime(elapsed) + L":\t" + text + L"\n";
  // Opened and closed for each line, and shared for reading and writing, so the log can be read or
  // appended to elsewhere meanwhile. A file that cannot be opened costs the line, not the caller's
  // work.
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::vector<BYTE> bytes = sonvera::win32::WideToUtf16LeBytes(line);
  SetFilePointer(file, 0, nullptr, FILE_END);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

bool CAutoUpdate::ShowUpdateDialog() { return static_cast<int>(g_regUPDATE_DontShowAgain) != 1; }

// The stored value is the opposite of the argument: true stores 0, false stores 1. The same value
// makes OnSynchronizedCall compare versions before it installs.
void CAutoUpdate::SetShowUpdateDlg(bool show) {
  g_regUPDATE_DontShowAgain = show ? 0 : 1;
  Log(show ? L"CAutoUpdate::SetShowUpdateDlg(): true" : L"CAutoUpdate::SetShowUpdateDlg(): false");
}

const wchar_t* CAutoUpdate::GetSkinFolder() {
  m_skinFolder = WithSeparator(static_cast<const wchar_t*>(GetFilePathInProgramFolder(L"Skins"))) + L"OvAutoUpdate";
  return m_skinFolder.c_str();
}

const wchar_t* CAutoUpdate::GetDownloadFolder() {
  m_downloadFolder = AppTempFolder();
  return m_downloadFolder.c_str();
}

// Without an application object the temporary folder is empty and the result is the bare file
// name.
const wchar_t* CAutoUpdate::GetStatisticsFile(bool data) {
  m_statisticsFile = WithSeparator(AppTempFolder()) + (data ? OvConstants::kCrmDatFileName : OvConstants::kCrmIniFileName);
  return m_statisticsFile.c_str();
}

const wchar_t* CAutoUpdate::GetProgramName() {
  m_programName = ConfigValue(L"Web", L"ProgName", L"JorvoApp");
  return m_programName.c_str();
}

const wchar_t* CAutoUpdate::GetProgramDisplayName() {
  if (CRaradaDoApp* app = CRaradaDoApp::Get())
    m_displayName = static_cast<const wchar_t*>(app->GetProgramText());
  else
    m_displayName = L"sonvera";
  return m_displayName.c_str();
}

const wchar_t* CAutoUpdate::GetUpdateUrl() {
  static constexpr const wchar_t* kDefault = L"https://update.sonvera.example/";
  m_updateUrl = ConfigValue(L"Web", L"UpdateUrl", kDefault);
  // The installation's configuration is writable by others than the user:
  // only a TLS-secured address of it is taken.
  if (m_updateUrl.rfind(L"https://", 0) != 0) m_updateUrl = kDefault;
  return m_updateUrl.c_str();
}

const wchar_t* CAutoUpdate::GetLanguage() {
  m_language = ConfigValue(L"install", L"language", L"de_DE");
  return m_language.c_str();
}

const wchar_t* CAutoUpdate::GetProgramVersion() {
  // Without an application object the last version read stays, at first an empty text.
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) m_version = static_cast<const wchar_t*>(app->GetVersionString());
  return m_version.c_str();
}

void CAutoUpdate::SetVersionNew(const wchar_t* version) {
  // Null counts as an empty version.
  const std::wstring text = version ? version : L"";
  Log((L"CAutoUpdate::SetVersionNew(): " + text).c_str());
  m_newVersion = text;
}

void CAutoUpdate::SetVersionSize(std::uint64_t size) {
  m_downloadSize = size;
  wchar_t line[128];
  swprintf(line, 128, L"CAutoUpdate::SetVersionSize(): %llu.", static_cast<unsigned long long>(size));
  Log(line);
}

void CAutoUpdate::AddDownloadedFile(const wchar_t* path) {
  // The list only grows here; OnApplicationClosing looks for exactly one entry in it.
  if (path != nullptr) m_files.emplace_back(path);
}

void CAutoUpdate::BeginProgress() {}

void CAutoUpdate::EndProgress() {}
