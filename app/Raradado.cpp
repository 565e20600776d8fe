#include "app/Raradado.h"

#include "app/AppServices.h"
#include "app/Language.h"
#include "appgui/ExpertView.h"
#include "appgui/OvBaseListbox.h"
#include "appgui/JorvoConfigurationManager.h"
#include "appgui/JorvoMenu.h"
#include "appgui/Tooltip.h"
#include "app/RegistryHandler.h"
#include "app/SystemServices.h"

#include <atomic>
#include <cstdio>
#include <clocale>
#include <condition_variable>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <mutex>
#include <thread>

#include "app/AppSeams.h"
#include "app/AutoPlay.h"
#include "app/ShellIcons.h"
#include "app/FeatureDefinition.h"
#include "app/FirstStart.h"
#include "app/JorvoConfigIni.h"
#include "app/UpdateClient.h"
#include "config/ConfigurationManager.h"
#include "config/CRMBase.h"
#include "config/CRMDataManager.h"
#include "config/IniFile.h"
#include "config/ProgramPath.h"
#include "database/DBAccessMap.h"
#include "database/Errors.h"
#include "database/EntryPoints.h"
#include "conversion/ConversionManager.h"
#include "conversion/Encoders.h"
#include "conversion/WriteBackEditors.h"
#include "database/DBDesign.h"
#include "disc/CDDriveManager.h"
#include "maintenance/DatabaseHandler.h"
#include "maintenance/LibraryBackup.h"
#include "appgui/FoundationSeams.h"
#include "appgui/GUIThreadCallsAdapter.h"
#include "appgui/InformationDlg.h"
#include "appgui/WriteBackMessages.h"
#include "appgui/WriteProtHandlerJorvoUI.h"
#include "images/OVC3Manager.h"
#include "media/WriteContentInfo.h"
#include "online/albums/ZomraAccounts.h"
#include "online/albums/ZomraImpersonation.h"
#include "online/albums/ZomraUploadConversion.h"
#include "skin/treelist/TreeListViewTemplate.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "foundation/ThreadSynchronizer.h"
#include "foundation/TimeFuncThread.h"
#include "media/GuiThreadCalls.h"
#include "skin/controls/SkinnedControls.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/treelist/SplashScreen.h"
#include "foundation/CrashGuard.h"
#include "foundation/DynamicRegistry.h"
#include "foundation/OvPath.h"
#include "foundation/PortionedTodo.h"
#include "foundation/Singleton.h"
#include "foundation/UTLog.h"
#include "platform/com/Ole.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/dsound/DSound.h"
#include "platform/mfc/AfxWin.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/seh/Seh.h"
#include "platform/win32/system/SystemInfo.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Messages.h"
#include "platform/win32/user/Window.h"
#include "video/VideoEngine.h"
#include "webradio/StationManager.h"

namespace {
// The client library's end (fb_shutdown) cannot be undone in the process.
std::atomic<bool> g_processEndsWithRun{false};

CRaradaDoApp* g_app = nullptr;

// The write-protection questions of the tag write-back, asked with the
// program's message box while the program runs.
CWriteProtHandlerJorvoUI g_writeProtPrompt;

bool HostIsRunning() { return g_app != nullptr && g_app->IsRunning(); }
void HostCloseSplash() {
  if (g_app != nullptr) g_app->CloseSplash();
}
OvOSAL::OvString HostProgramText() {
  if (g_app == nullptr) return OvOSAL::OvString(L"sonvera");
  return OvOSAL::OvString(static_cast<const wchar_t*>(g_app->GetProgramText()));
}

// The splash shows once the start-up's stages have run. What it reads and
// decodes first (its layout, templates, background picture, fonts) is read
// meanwhile on a thread of its own into the skin caches, and kept there
// until the splash has started.
class CSplashPrefetch {
 public:
  ~CSplashPrefetch() { End(); }
  // Makes the read-ahead's thread before its task is known: a thread made
  // while the font engine's thread maps its files waits for the mappings.
  void Prepare() {
    std::lock_guard<std::mutex> lock(m_lock);
    MakeThreadLocked();
  }
  void Start(const std::wstring& skinFolder) {
    ISplashFactory* factory = GetSplashFactory();
    {
      std::lock_guard<std::mutex> lock(m_lock);
      if (factory == nullptr || m_factory != nullptr) return;
      m_factory = factory;
      m_skinFolder = skinFolder;
      MakeThreadLocked();
    }
    m_wake.notify_all();
  }
  // Waits for a read-ahead that runs; a thread without its task ends.
  void End() {
    std::thread thread;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_ending = true;
      thread = std::move(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable()) thread.join();
    std::shared_ptr<void> kept;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      kept = std::move(m_kept);
      m_factory = nullptr;
      m_ending = false;
    }
  }

 private:
  void MakeThreadLocked() {
    if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
  }
  void Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_wake.wait(lock, [this] { return m_factory != nullptr || m_ending; });
    ISplashFactory* factory = m_factory;
    if (factory == nullptr) return;
    const std::wstring skinFolder = m_skinFolder;
    lock.unlock();
    std::shared_ptr<void> kept = factory->Prefetch(skinFolder.c_str());
    lock.lock();
    m_kept = std::move(kept);
  }

  std::mutex m_lock;  // guards everything below
  std::condition_variable m_wake;
  std::thread m_thread;
  ISplashFactory* m_factory = nullptr;  // the task, once given
  std::wstring m_skinFolder;
  bool m_ending = false;
  std::shared_ptr<void> m_kept;
};
CSplashPrefetch g_splashPrefetch;

// The audio host's first use probes the sound systems (ALSA, JACK, OSS) and
// takes a while. When a play engine is installed, that first use is a
// device enumeration on a thread of its own while the stages before "Load
// DirectSound devices" run; the stage waits for it (the host takes one
// caller at a time).
class CAudioHostWarmUp {
 public:
  ~CAudioHostWarmUp() { End(); }
  void Start() {
    if (m_thread.joinable()) return;
    // Before the probe's thread starts, so that the environment is not
    // changed while the start-up reads it.
    sonvera::audio::PrepareHostEnvironment();
    m_thread = std::thread([] {
      DirectSoundEnumerateW([](LPGUID, LPCWSTR, LPCWSTR, LPVOID) -> BOOL { return TRUE; }, nullptr);
    });
  }
  void End() {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  std::thread m_thread;  // the GUI thread's alone
};
CAudioHostWarmUp g_audioHostWarmUp;

// The start-up's trace channel: "Application.log" in the all-users
// configuration folder, one block per traced function.
constexpr const wchar_t* kStartupLogName = L"Application";

constexpr const wchar_t* kWindowClassName = L"JorvoClass";
constexpr DWORD kVideoReadyWaitMs = 10000;
constexpr DWORD kVideoRetryWaitMs = 1000;
constexpr DWORD kDatabaseThreadWaitMs = 100000;
constexpr DWORD kClockTickWaitMs = 10000;

// The one scope the stages write into while the start-up runs.
UTLogScope* g_startupScope = nullptr;

void StartupLog(const wchar_t* format, const wchar_t* text) {
  if (g_startupScope != nullptr) UTLogPrintf(*g_startupScope, format, text);
}

COVIniFile UserIni() { return OvConfigurationManager::GetInstance()->OpenUserProgramIni(); }
COVIniFile CommonIni() { return OvConfigurationManager::GetInstance()->OpenCommonProgramIni(); }

// The message the framework dispatches on the calling thread: the usage
// counters tell a control's command from a menu's or a key's by it.
bool FrameworkDispatchedMessage(OvCRM::DispatchedMessage* message) {
  const MSG* current = CWnd::GetCurrentMessage();
  if (current == nullptr) return false;
  *message = OvCRM::DispatchedMessage{current->message, current->wParam, current->lParam};
  return true;
}

// The crash guard's hook: the server (and with it the service's monitor)
// does not outlive a run that the crash dialog ended.
void StopServerAtCrashEnd() {
  if (CRaradaDoApp* app = CRaradaDoApp::Get()) app->StopServerAfterCrash();
}

}  // namespace

void PrepareSplashReadAhead() { g_splashPrefetch.Prepare(); }

// The CD drive manager's settings slots are the application's four.
static CDacSettingsSlot* AppDacSlot(int slot) {
  CRaradaDoApp* app = CRaradaDoApp::Get();
  if (app == nullptr || slot < 0 || slot > 3) return nullptr;
  return &app->Settings().dacDrives[slot];
}

CRaradaDoApp::CRaradaDoApp() : CWinApp(L"sonvera") {
  InitializeCriticalSection(&m_mainWindowLock);
  m_running = 1;
  g_app = this;
  SetGlobalMemoryMessage(&ShowGlobalMemoryMessage);
  SetSingletonFactoryHost(this);
  CDriveManager_Jorvo::SetSettingsSlotLookup(&AppDacSlot);
  SetVideoRefreshListenerAccu(&m_videoRefreshListeners);
}

BOOL CRaradaDoApp::Create(CDriveManager*& object) {
  object = new CDriveManager_Jorvo();
  return object != nullptr;
}

void CRaradaDoApp::Destroy(CDriveManager*& object) {
  delete object;
  object = nullptr;
}

CRaradaDoApp::~CRaradaDoApp() {
  if (GetVideoRefreshListenerAccu() == &m_videoRefreshListeners) SetVideoRefreshListenerAccu(nullptr);
  if (m_criticalSectionsReady) {
    for (CRITICAL_SECTION& section : m_criticalSections) DeleteCriticalSection(&section);
  }
  if (m_videoReadyEvent != nullptr) CloseHandle(m_videoReadyEvent);
  if (m_instanceLock != INVALID_HANDLE_VALUE) CloseHandle(m_instanceLock);
  StopReceiving();
  CBaseInformationDlg<>::SaveStoredAnswers();
  CBaseInformationDlg<>::DestroyStoredAnswers();
  delete m_pGuiUtils;
  delete m_pRegistryHandler;
  ClearSkinList();
  // Imports what outside programs changed in their copies.
  delete m_pInstallConfig;
  if (!m_restartArguments.empty()) RestartProgram();
  DeleteCriticalSection(&m_mainWindowLock);
  if (g_app == this) {
    CDriveManager_Jorvo::SetSettingsSlotLookup(nullptr);
    if (GetSingletonFactoryHost() == this) SetSingletonFactoryHost(nullptr);
    g_app = nullptr;
  }
}

CRaradaDoApp* CRaradaDoApp::Get() { return g_app; }

CRITICAL_SECTION* CRaradaDoApp::GetCriticalSection(int index) {
  if (!m_criticalSectionsReady || index < 0 || index >= kCriticalSections) return nullptr;
  return &m_criticalSections[index];
}

// ---- start-up ----

void CRaradaDoApp::StopServerAfterCrash() {
  // The program's other threads run on while the crash is reported (the
  // crash thread ends the process): none of them starts the server again.
  ovdba::CDBAccessMap::RefuseServerStarts(true);
  if (!m_databaseStarted || !IsLastInstance()) return;
  ovdba::CDBAccessMap::StopServerAfterCrash();
}

BOOL CRaradaDoApp::InitInstance() {
  m_running = 1;
  CDatabaseHandler::SetProgramClosing(false);
  InitCrashGuard();
  SetCrashProcessEndHook(&StopServerAtCrashEnd);
  // The window layer's side of the foundation's seams (crash dialog, waiting
  // dialog, performance monitor, message trap, thread message pump) before
  // anything that could fail; this thread runs the main loop.
  InstallFoundationSeams();
  // The usage counters ask which message the framework dispatches.
  OvCRM::SetDispatchedMessageSource(&FrameworkDispatchedMessage);
  // No update check runs while the first-start wizard is open.
  CAutoUpdate::SetWizardOpenQuery(&IsFirstStartWizardOpen);
  SetGuiThreadId(GetCurrentThreadId());
  SetMainThreadId(GetCurrentThreadId());
  // A signal that asks the program to end reaches this thread from here on.
  CreateEndRequestWindow();
  BOOL result = FALSE;
  // An exception that escapes the start-up or the main loop goes to the
  // crash guard, which writes its report; the start-up then counts as failed.
  sonvera::win32::TryExcept([&] { result = GuardedInitInstance(); },
                          [](DWORD code, EXCEPTION_POINTERS* pointers) -> LONG {
                            return GetCrashGuard()->OnException(code, pointers) == 1 ? EXCEPTION_EXECUTE_HANDLER
                                                                                     : EXCEPTION_CONTINUE_SEARCH;
                          });
  return result;
}

BOOL CRaradaDoApp::GuardedInitInstance() {
  // The player's configuration manager answers the configuration's reports
  // and questions; published before anything opens a configuration file.
  InstallJorvoConfigurationManagerFactory();
  CJorvoConfigurationManager::SetProgramNameSource(&HostProgramText);
  // The command line is read first of all: whether a splash comes decides
  // whether its files (and the font engine's set-up) are read ahead on a
  // thread of their own while the stages below run. The skinned classes
  // that its layout names are registered before the read-ahead starts: the
  // controls it makes from the layout take their class from them.
  ParseCommandLine(m_lpCmdLine != nullptr ? m_lpCmdLine : L"");
  if (m_pGuiUtils == nullptr) m_pGuiUtils = new COVGUIUtils();
  RegisterSkinnedControlsWithDesigner();
  // The lists and the navigator take their looks from the skin's tree-list templates.
  COvBaseListbox_Jorvo::ViewTemplateApplier() = [](COV_OVTLCView* view, COVIniFile* ini, const wchar_t* name) {
    return ApplySkinViewTemplate(view, ini, name);
  };
  // The command line decides it here: the setting that may switch the
  // splash off is read with the configuration below. A read-ahead whose
  // splash does not come ends with the start-up's other work.
  if (IsSplashWantedByCommandLine()) g_splashPrefetch.Start(GetSkinPath());
  UTLogScope scope(kUTLogChannelApplication, kStartupLogName, L"CRaradaDoApp::GuardedInitInstance()", nullptr);
  g_startupScope = &scope;
  struct ScopeEnd {
    ~ScopeEnd() { g_startupScope = nullptr; }
  } scopeEnd;
  m_threadEnvironments.AddListener(&m_ownEnvironment);
  m_startTime = timeGetTime();
  if (!m_criticalSectionsReady) {
    for (CRITICAL_SECTION& section : m_criticalSections) InitializeCriticalSection(&section);
    m_criticalSectionsReady = true;
  }
  // What the layers below expect once: the library's schema for the engine,
  // the FLAC and Windows Media editors of the tag write-back, the encoders
  // of the encoder-type dispatch, the skinned framework's services (name
  // table, interface timers), the skinned classes that dialog-layout files
  // name, and the splash's threaded-dialog factory.
  ovdba::InstallDBDesign();
  conversion::RegisterWriteBackTagEditors();
  conversion::RegisterEncoders();
  // The album manager's uploads convert pictures and audio the service
  // does not take.
  zomra::InstallUploadConverters();
  RegisterSplashScreenDialog(1200);

  m_cursors[0] = LoadCursorW(nullptr, IDC_ARROW);
  m_cursors[1] = LoadCursorW(nullptr, IDC_SIZENS);
  m_cursors[2] = LoadCursorW(nullptr, IDC_SIZEWE);
  m_cursors[3] = LoadCursorW(nullptr, IDC_SIZEALL);

  // The message box's remembered answers ("IDsForNotToShowAgain").
  CBaseInformationDlg<>::CreateStoredAnswers();
  CInfoDlgHost host;
  host.isRunning = &HostIsRunning;
  host.closeSplash = &HostCloseSplash;
  host.getProgramText = &HostProgramText;
  CBaseInformationDlg<>::SetHost(host);
  InstallDialogHost();
  // The dialogs' tooltips with shortcuts and links, and the expert-view key
  // among the routable commands before any shortcut file is read.
  InstallJorvoToolTip();
  InstallSkinnedColumnMenus();
  GetExpertViewCommandMap();

  GetInstallConfig();
  // Before any window: which resources, language code and font the
  // interface runs with.
  ChooseInterfaceLanguage(m_lpCmdLine != nullptr ? m_lpCmdLine : L"");
  // The program's own folder decides whether it runs from a disc.
  const std::wstring programPath = GetProgramPath();
  if (programPath.size() >= 3) {
    const std::wstring root = programPath.substr(0, 3);
    m_fromCD = GetDriveTypeW(root.c_str()) == DRIVE_CDROM;
  }
  m_osVersion.dwOSVersionInfoSize = sizeof(m_osVersion);
  GetVersionExW(&m_osVersion);

  m_mainThreadId = GetCurrentThreadId();
  m_mainThread = GetCurrentThread();
  // The framework's own record of the GUI thread (the message box asks it).
  m_nThreadID = m_mainThreadId;
  if (m_hThread == nullptr)
    DuplicateHandle(GetCurrentProcess(), m_mainThread, GetCurrentProcess(), &m_hThread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  m_threadEnvironments.NotifyThreadBegin();
  // The runtime's character classes and collation follow the user's locale.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_COLLATE, "");
  SetCrashGuardNames(GetProgramText(), L"ORVEL");
  // The cover store reports to the usage statistics from the start.
  if (CCRMDataManager* statistics = CCRMDataManager::GetInstance())
    COVC3Manager::GetInstance()->SetUsageStatistics(statistics->CreateOvc3Statistics());

  if (ExecuteCommandLineActions() == 1) return FALSE;
  UTLogPrintf(scope, L"Before check another jorvo");
  if (CheckAnotherPlayer()) return FALSE;
  UTLogPrintf(scope, L"NO EXIT Application");
  StartReceiving();
  if (!RegisterWindowClass()) return Fail(L"window class");
  // The splash comes up on its own thread before the longer stages; the
  // stages' texts reach it as they run.
  if (IsSplashWanted()) ShowSplash();
  // The audio probe loads the sound libraries; a thread that starts while
  // it does waits for the loader, so it starts once the splash's thread is
  // up.
  if (GetAppEngine(EAppEngine::PlayEngine) != nullptr) g_audioHostWarmUp.Start();
  InitLogAndFolders();
  ReadProgramVersion();
  FirstStartReset();
  // A conversion without a stored choice takes the product's encoder set.
  const int encoderSet = CFeatureDefinition::GetInstance()->GetDefaultEncoderSet();
  if (CConversionManager::SetDefaultEncoderType(encoderSet))
    UTLogPrintf(scope, L"Default encoder set: %d", encoderSet);
  else
    UTLogPrintf(scope, L"Default encoder set %d refused", encoderSet);

  SetSplashText(L"Load shortcuts and default values");
  LoadSettings();
  // The library's messages of a write-back of several files come up in one
  // summary.
  CWriteContentInfo::RegisterPrompt(&g_writeProtPrompt);
  CWriteContentInfo::SetMessagesFactory(&CFileInfoMessagesJorvo::Create);

  SetSplashText(L"Validate skin");
  if (!StartEngine(static_cast<int>(EAppEngine::FileSystemManager), L"Init file system manager", nullptr))
    return Fail(L"file-system manager");

  // The video engine sets the event once its engine and its queue exist.
  if (m_videoReadyEvent == nullptr) m_videoReadyEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const bool videoStarted = GetAppEngine(EAppEngine::VideoThread) != nullptr;
  if (!StartEngine(static_cast<int>(EAppEngine::VideoThread), nullptr, m_videoReadyEvent)) return Fail(L"video");
  if (!StartEngine(static_cast<int>(EAppEngine::DeviceHost), nullptr, nullptr)) return Fail(L"devices");
  g_audioHostWarmUp.End();
  {
    CRITICAL_SECTION* lock = GetEngineLock();
    EnterCriticalSection(lock);
    const BOOL ok = StartEngine(static_cast<int>(EAppEngine::PlayEngine), L"Load DirectSound devices", nullptr);
    LeaveCriticalSection(lock);
    if (!ok) return Fail(L"play engine");
  }
  if (videoStarted && !WaitForVideoEngine(m_videoReadyEvent)) return Fail(L"video engine not ready");

  SetSplashText(L"Validate and load skin elements");
  if (!ValidateSkin()) return Fail(L"skin");
  LoadCursorsAndIcons();
  RestoreDatabaseOnStart();

  StartDatabaseThread();

  SetSplashText(L"Register autostart services");
  if (!RegisterAutoPlayAtStartup()) LogNotAvailable(L"AutoPlay handler");
  if (!StartEngine(static_cast<int>(EAppEngine::JobQueue), nullptr, nullptr)) return Fail(L"job queue");
  // Other threads reach windows only through the GUI thread's call manager:
  // its message window runs their calls on this thread.
  StartGuiCalls();
  m_taskbarButtonMessage = RegisterWindowMessageW(L"TaskbarButtonCreated");
  if (m_pSplash != nullptr) {
    // The splash's window is up before any window of this thread.
    m_pSplash->WaitUntilShown();
    g_splashPrefetch.End();  // the splash holds what it uses now
    SetSplashText(L"Register autostart services");
  }

  RunMainLoop();
  StopGuiCalls();
  return TRUE;
}

void CRaradaDoApp::StartGuiCalls() {
  if (m_pGuiCalls != nullptr) return;
  m_pGuiCalls = COvAPCManagerGUIThread::Instance();
  m_pGuiCalls->CreateMessageWindow();
  SetGuiCallManager(m_pGuiCalls);
  m_pMediaGuiCalls = new CGUIThreadCallsAdapter(m_pGuiCalls);
  SetGuiThreadCalls(m_pMediaGuiCalls);
}

void CRaradaDoApp::StopGuiCalls() {
  if (m_pGuiCalls == nullptr) return;
  // The calls still queued that may run do so here, before the layers go.
  SetGuiThreadCalls(nullptr);
  SetGuiCallManager(nullptr);
  delete m_pMediaGuiCalls;
  m_pMediaGuiCalls = nullptr;
  m_pGuiCalls->Shutdown();
  COvAPCManagerGUIThread::ReleaseInstance();
  m_pGuiCalls = nullptr;
}

BOOL CRaradaDoApp::RegisterWindowClass() {
  WNDCLASSW windowClass{};
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = m_hInstance;
  windowClass.hCursor = m_cursors[0];
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
  windowClass.lpszClassName = kWindowClassName;
  if (RegisterClassW(&windowClass) == 0) return FALSE;
  m_windowClassRegistered = true;
  // The file-cache check concerns Windows 9x systems only; this is none.
  OleInitialize(nullptr);
  return TRUE;
}

void CRaradaDoApp::FirstStartReset() {
  COVIniFile common = CommonIni();
  if (common.GetUInt(L"FirstStart", L"BuildCount", 0) != kBuildCount) {
    WriteProfileString(L"GUI", nullptr, nullptr);
    WriteProfileInt(L"FirstStart", L"RegisteredAutoplay", 0);
    WriteProfileInt(L"FirstStart", L"CheckScreenSize", 0);
    ApplyInstallUpdate();
    CFeatureDefinition::GetInstance();
  }
  COVIniFile user = UserIni();
  if (user.GetUInt(L"FirstStart", L"BuildCount", 0) != kBuildCount) {
    user.WriteInt(L"FirstStart", L"BuildCount", static_cast<int>(kBuildCount));
    user.Save();
  }
}

BOOL CRaradaDoApp::StartEngine(int which, const wchar_t* splashText, HANDLE readyEvent) {
  const auto engine = static_cast<EAppEngine>(which);
  if (splashText != nullptr) SetSplashText(splashText);
  IAppEngine* owner = GetAppEngine(engine);
  if (owner == nullptr) {
    LogNotAvailable(AppEngineName(engine));
    return TRUE;
  }
  if (!owner->Start(*this, readyEvent)) {
    StartupLog(L"%s failed", AppEngineName(engine));
    return FALSE;
  }
  m_engineStarted[which] = true;
  return TRUE;
}

BOOL CRaradaDoApp::WaitForVideoEngine(HANDLE readyEvent) {
  if (WaitForSingleObject(readyEvent, kVideoReadyWaitMs) == WAIT_OBJECT_0) return TRUE;
  for (;;) {
    // Fixed English, as the engine's own diagnostics are.
    if (DoMessageBox(L"!!! Waiting for video engine TIMED OUT !!!", MB_RETRYCANCEL, 0) != IDRETRY) return FALSE;
    if (WaitForSingleObject(readyEvent, kVideoRetryWaitMs) == WAIT_OBJECT_0) return TRUE;
  }
}

void CRaradaDoApp::StartDatabaseThread() {
  HoldInstanceLock();
  m_databaseResult = S_FALSE;
  // "VerifyInitDB": its log-in opens the program's database handler, which
  // brings the library's extension table in line with the file types.
  m_databaseStarted = StartLibraryVerification([] {
    ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
    if (!ovdba::CDBAccessMap::GetInstance(map, true)) return ovdba::OVDB_E_OUTOFMEMORY;
    OvOSAL::OvPath log = OvConfigurationManager::GetInstance()->GetUserFilePath(L"Database.log", 0);
    return map->Login(3, static_cast<const wchar_t*>(log.ToString()), false);
  });
  if (!m_databaseStarted) m_databaseResult = E_FAIL;
}

HRESULT CRaradaDoApp::GetDatabaseResult() const {
  return m_databaseStarted ? GetLibraryVerificationResult() : m_databaseResult.load();
}

bool CRaradaDoApp::WaitForDatabase(DWORD milliseconds) {
  if (!m_databaseStarted) return true;
  return WaitForLibraryVerificationResult(milliseconds);
}

BOOL CRaradaDoApp::Fail(const wchar_t* stage) {
  m_exitCode = 1;
  StartupLog(L"The start-up ends: %s", stage);
  return FALSE;
}

void CRaradaDoApp::LogNotAvailable(const wchar_t* what) { StartupLog(L"%s: not available", what); }

void CRaradaDoApp::LogStartup(const wchar_t* text) { StartupLog(L"%s", text); }

void CRaradaDoApp::SetSplashText(const wchar_t* text) {
  if (text == nullptr) return;
  m_stageTexts.emplace_back(text);
  StartupLog(L"%s", text);
  if (m_pSplash != nullptr) m_pSplash->SetText(text);
}

std::wstring CRaradaDoApp::GetSkinPath() const {
  std::wstring folder = static_cast<const wchar_t*>(OvOSAL::OvPath(OvOSAL::OvPath::eApplicationFolder));
  if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
  return folder + L"Skins\\Default\\";
}

void CRaradaDoApp::ShowSplash() {
  CloseSplash();
  ISplashFactory* factory = GetSplashFactory();
  IAppSplash* splash = factory != nullptr ? factory->CreateSplash() : nullptr;
  if (splash == nullptr) return;
  if (!splash->Start(GetSkinPath().c_str())) {
    delete splash;
    g_splashPrefetch.End();
    return;
  }
  m_pSplash = splash;
}

void CRaradaDoApp::CloseSplash() {
  IAppSplash* splash = m_pSplash;
  m_pSplash = nullptr;
  if (splash == nullptr) return;
  // A splash started moments ago is let come up first: its thread is then
  // past making its window when it is asked to end.
  splash->WaitUntilShown();
  // A splash that does not end in time is left to its thread.
  if (splash->Stop(m_pMainDialog != nullptr ? m_pMainDialog->GetSafeHwnd() : nullptr)) delete splash;
}

// ---- instances ----

void CRaradaDoApp::HoldInstanceLock() {
  if (m_instanceLock != INVALID_HANDLE_VALUE) return;
  OvOSAL::OvPath path = OvConfigurationManager::GetInstance()->GetUserFilePath(L"Instances.lock", 0);
  m_instanceLock = CreateFileW(static_cast<const wchar_t*>(path.ToString()), GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr);
  if (m_instanceLock == INVALID_HANDLE_VALUE) return;
  // Every running instance holds a shared lock on the first byte; the system
  // drops it when a process ends, also one that was killed.
  OVERLAPPED at{};
  LockFileEx(m_instanceLock, 0, 0, 1, 0, &at);
}

bool CRaradaDoApp::IsLastInstance() {
  if (m_instanceLock == INVALID_HANDLE_VALUE) return true;
  OVERLAPPED at{};
  UnlockFileEx(m_instanceLock, 0, 1, 0, &at);
  // An exclusive lock is granted only when no other instance holds its share.
  const bool last = LockFileEx(m_instanceLock, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at);
  if (last) UnlockFileEx(m_instanceLock, 0, 1, 0, &at);
  return last;
}

// ---- main loop ----

void CRaradaDoApp::RunMainLoop() {
  m_mainLoopEntered = true;
  m_nextGuiMode = GetStartupMode();
  // The player clock ticks for the main controller, which comes with the
  // main window; it starts with the play engine's output then.
  while (m_nextGuiMode != 0) {
    // Asked to end (a signal) before a window of the next mode came: none
    // is made, and the shut-down runs as after the last window.
    if (m_endRequestSignal != 0) {
      if (m_currentGuiMode == 0) m_currentGuiMode = m_nextGuiMode;
      m_nextGuiMode = 0;
      break;
    }
    m_currentGuiMode = m_nextGuiMode;
    m_nextGuiMode = 0;
    // The last mode's window closed for this one: the program runs on, and
    // a library that cannot be opened is told again.
    CDatabaseHandler::SetProgramClosing(false);
    if (!CreateMainWindow(m_currentGuiMode)) continue;
    // The window is made by DoModal; a request that came while the object
    // was built finds no window to close.
    if (m_endRequestSignal == 0) m_pMainDialog->DoModal();
    // The framework ends the thread's message loop when its main window goes
    // (a quit message); here the loop of GUI modes decides that, so the quit
    // must not end the next mode's window at once.
    MSG quit;
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    DestroyMainWindow();
    if (m_endRequestSignal != 0) m_nextGuiMode = 0;
  }
  DestroyMainWindow();
  WriteProfileInt(L"Main", L"StartupMode", m_currentGuiMode);
  SaveSettings();
  Shutdown();
}

BOOL CRaradaDoApp::CreateMainWindow(int mode) {
  SetSplashText(L"Load skin bitmaps");
  if (mode != 2 && mode != 5) return FALSE;
  IMainWindowFactory* factory = GetMainWindowFactory();
  if (factory == nullptr) {
    LogNotAvailable(L"The main window");
    std::fprintf(stderr, "sonvera: the main window is not available in this build\n");
    return FALSE;
  }
  CDialog* window = factory->CreateMainWindow(*this, mode);
  if (window == nullptr) return FALSE;
  // An Escape pressed before the window existed is not reported later.
  GetAsyncKeyState(VK_ESCAPE);
  EnterCriticalSection(&m_mainWindowLock);
  m_pMainDialog = window;
  LeaveCriticalSection(&m_mainWindowLock);
  m_pMainWnd = window;
  // The video engine renders again now that a window can show its frames.
  if (const DWORD videoThread = GetVideoEngineThreadId()) PostThreadMessageW(videoThread, kMsgVideoResume, 0, 0);
  return TRUE;
}

int CRaradaDoApp::RequestStartScreens(HWND mainWindow) {
  if (m_startupRequestPosted || mainWindow == nullptr) return -1;
  m_startupRequestPosted = true;
  return PostStartupRequest(*this, mainWindow, IsInteractiveStart());
}

HWND CRaradaDoApp::GetMainWindowHandle() {
  // The pointer is cleared under the lock before the window goes.
  EnterCriticalSection(&m_mainWindowLock);
  HWND window = m_pMainDialog != nullptr ? m_pMainDialog->GetSafeHwnd() : nullptr;
  LeaveCriticalSection(&m_mainWindowLock);
  return window;
}

void CRaradaDoApp::DestroyMainWindow() {
  if (m_pMainDialog == nullptr) return;
  // No frame is rendered for a window that goes.
  if (const DWORD videoThread = GetVideoEngineThreadId()) PostThreadMessageW(videoThread, kMsgVideoPause, 0, 0);
  EnterCriticalSection(&m_mainWindowLock);
  CDialog* window = m_pMainDialog;
  m_pMainDialog = nullptr;
  LeaveCriticalSection(&m_mainWindowLock);
  m_pMainWnd = nullptr;
  delete window;
}

void CRaradaDoApp::StopEngine(int which) {
  if (!m_engineStarted[which]) return;
  m_engineStarted[which] = false;
  if (IAppEngine* owner = GetAppEngine(static_cast<EAppEngine>(which))) owner->Stop(*this);
}

void CRaradaDoApp::Shutdown() {
  if (m_shutDown) return;
  m_shutDown = true;
  // From here a library that cannot be opened is only logged.
  CDatabaseHandler::SetProgramClosing(true);
  // The player clock ends before the engine lock is taken: its tick renders
  // under that lock, and a tick that waited for it here would keep the
  // clock's end (with the play engine's, below) from ever coming.
  bool ticksEnded = true;
  DetachPlayerClockTickSink(kClockTickWaitMs, &ticksEnded);
  if (!ticksEnded) StartupLog(L"%s", L"A player clock tick did not end");
  {
    CRITICAL_SECTION* lock = GetEngineLock();
    if (lock != nullptr) EnterCriticalSection(lock);
    StopEngine(static_cast<int>(EAppEngine::PlayEngine));
    if (lock != nullptr) LeaveCriticalSection(lock);
  }
  StopEngine(static_cast<int>(EAppEngine::JobQueue));
  // The live web-radio options are kept for the next run.
  if (CStationManager::Exists()) CStationManager::GetInstance()->SaveAll();
  CloseSplash();
  StopEngine(static_cast<int>(EAppEngine::VideoThread));
  StopEngine(static_cast<int>(EAppEngine::DeviceHost));
  StopEngine(static_cast<int>(EAppEngine::FileSystemManager));
  if (m_windowClassRegistered) {
    UnregisterClassW(kWindowClassName, m_hInstance);
    m_windowClassRegistered = false;
  }
  RevokeAutoPlay();
  CShellExtAddManually().LimitSuppressAutoConnect();
  DestroyMainWindow();
}

int CRaradaDoApp::ExitInstance() {
  int result = 0;
  sonvera::win32::TryExcept([&] { result = ShutdownSubsystems(); },
                          [](DWORD code, EXCEPTION_POINTERS* pointers) -> LONG {
                            return GetCrashGuard()->OnException(code, pointers) == 1 ? EXCEPTION_EXECUTE_HANDLER
                                                                                     : EXCEPTION_CONTINUE_SEARCH;
                          });
  SetCrashProcessEndHook(nullptr);
  ExitCrashGuard();
  return result;
}

void CRaradaDoApp::SetProcessEndsWithRun(bool ends) { g_processEndsWithRun.store(ends); }

int CRaradaDoApp::ShutdownSubsystems() {
  // A start-up that failed half-way still ends what it started.
  g_splashPrefetch.End();
  g_audioHostWarmUp.End();
  Shutdown();
  StopGuiCalls();
  CWriteContentInfo::SetMessagesFactory(nullptr);
  CWriteContentInfo::UnregisterPrompt(&g_writeProtPrompt);
  RemoveDialogHost();
  StopReceiving();
  if (m_databaseStarted && !WaitForLibraryVerification(kDatabaseThreadWaitMs))
    StartupLog(L"%s", L"VerifyInitDB did not end in time");
  UTLogEndAll();
  // The online album: its session signed out, the instance released, the
  // provider choice kept.
  CZomraAccountManager::DestroyInstance();
  CZomraImpersonation::Get().ResetServiceList();
  zomra::RemoveUploadConverters();
  CApplicationClosingListener::NotifyApplicationClosing();
  CApplicationClosingListener::DestroyInstance();
  m_threadEnvironments.NotifyThreadEnd();
  ovdba::CDBAccessMap::LogoutGlobalMap();
  // The private server runs as long as an instance needs it: one of this
  // home holds its share of the instance lock, one of another home (another
  // user of the shared library) is attached to the server.
  bool leftRunning = m_databaseStarted;
  if (m_databaseStarted && IsLastInstance()) {
    ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
    if (ovdba::CDBAccessMap::GetInstance(map, true)) {
      // -1: the server cannot be asked (not running, or hung): stopped as before.
      leftRunning = map->OtherProgramAttachments() > 0;
      if (!leftRunning) {
        // The server's own shut-down on the stop waits for the attachments
        // it still serves; the process's are closed first (those of
        // threads that did not log out, their event listeners), so that
        // the server ends at once instead of at the service's stop timeout.
        if (g_processEndsWithRun.load()) ovdba::OVDBCloseClientConnections();
        ovdba::CErrorStatus status;
        map->ShutdownServer(status);
      }
    }
    map.Clear();
    ovdba::CDBAccessMap::LogoutGlobalMap();
  }
  // The server stays for others: what is still connected to it (threads
  // that did not log out, their event listeners) is closed now, not by the
  // process's exit.
  if (leftRunning && g_processEndsWithRun.load()) ovdba::OVDBCloseClientConnections();
  ResetTooltipLinkMap();
  FlushIniCache(false);
  // Last of all: a finished job may have asked to end the session or the machine.
  ShutDownWindows();
  DestroyEndRequestWindow();
  SetGuiThreadId(0);
  SetMainThreadId(0);
  CAutoUpdate::SetWizardOpenQuery(nullptr);
  OvCRM::SetDispatchedMessageSource(nullptr);
  RemoveFoundationSeams();
  m_running = 0;
  return m_exitCode;
}

// ---- profile ----

UINT CRaradaDoApp::GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue) {
  return static_cast<UINT>(UserIni().GetInt(section, entry, defaultValue));
}

BOOL CRaradaDoApp::WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value) {
  COVIniFile ini = UserIni();
  return ini.WriteInt(section, entry, value) && ini.Save();
}

CString CRaradaDoApp::GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue) {
  return CString(static_cast<const wchar_t*>(UserIni().GetString(section, entry, defaultValue ? defaultValue : L"")));
}

BOOL CRaradaDoApp::WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value) {
  COVIniFile ini = UserIni();
  return ini.WriteString(section, entry, value) && ini.Save();
}
