#pragma once
// CRaradaDoApp: the program's one application object. It runs the start-up
// in its fixed order of stages (each reporting a line to the splash and the
// start-up log), then the main loop of GUI modes, then the shut-down, and
// owns what lives as long as the program: the process-wide locks, the
// thread environment of the GUI thread, the library's start-up thread
// "VerifyInitDB" and the private database server's lifetime.

#include <atomic>
#include <string>
#include <vector>

#include "app/AppSettings.h"
#include "app/AppSeams.h"
#include "foundation/Singleton.h"
#include "foundation/ThreadEnvironment.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/system/SystemInfo.h"
#include "video/VideoTargets.h"

class CDialog;
class CDriveManager;
class CJorvoCommunicator;
class CJorvoConfigIni;
class CRegistryHandler;
class CPathInfo;
class COV_Menu;
class COVGUIUtils;
class COvAPCManagerGUIThread;
class CGUIThreadCallsAdapter;
namespace OvIPC {
class IMsg;
}

// The command line's flags word.
enum ECommandLineFlags : DWORD {
  CMDL_HAS_EXTENSION = 0x1,     // the path argument has a file extension
  CMDL_EXPLORER_FOLDER = 0x2,   // "x": its folder starts the explorer list
  CMDL_UNREGISTER = 0x20,       // "unregister"
  CMDL_REGISTER = 0x40,         // "register"
  CMDL_RESETDIALOGS = 0x80,     // "resetdialogs"
  CMDL_MEDIASCAN = 0x200,       // "mediascan"
  CMDL_CFGENTRY = 0x400,        // "cfgentry"
  CMDL_SILENT = 0x800,          // "silent"
  CMDL_K = 0x1000,              // "k": the whole line to a running instance
  CMDL_EXP = 0x2000,            // "exp": the same; the main window reads a drive from it
  CMDL_HANDED_OVER = 0x4000,    // the whole line went to a running instance
  CMDL_RESET = 0x8000,          // "reset"
  CMDL_RESETNOREQ = 0x10000,    // "resetnoreq", with "reset"
  CMDL_EMBEDDING = 0x20000,     // "embedding"
  CMDL_DEBUG = 0x40000,         // "debug"
  CMDL_NODEBUG = 0x80000,       // "nodebug"
  CMDL_HANDLED = 0xF0000000,    // set by the main window once it used the line
};

// Shows the application's message boxes; the program's skinned box installs
// itself here. Without one the framework's box is shown.
class IAppMessageBox {
 public:
  virtual ~IAppMessageBox() = default;
  // `promptId`: the message's id (0 for none); `type` may carry 0x20000000,
  // the flag that the id is also the help topic.
  virtual int Show(const wchar_t* prompt, UINT type, UINT promptId) = 0;
};
IAppMessageBox* SetAppMessageBox(IAppMessageBox* box);

// A private set of inter-process objects for tests, which must not meet a
// running program's; empty for the program's own.
void SetIpcNameQualifier(const wchar_t* qualifier);

// Makes the thread that reads the splash's files ahead while the start-up's
// first stages run, before the program starts its other threads; the
// start-up gives it its task, or ends it when no splash comes.
void PrepareSplashReadAhead();

// The application object makes the player's drive manager (the one with
// the CD drives) when the drive manager is first asked for.
class CRaradaDoApp : public CWinApp, public ISingletonFactory<CDriveManager> {
 public:
  // The build whose first start resets the window settings.
  static constexpr unsigned kBuildCount = 47;
  // The process-wide locks; the first guards the play and capture engines
  // and the sound-device list.
  static constexpr int kCriticalSections = 6;

  CRaradaDoApp();
  ~CRaradaDoApp() override;
  CRaradaDoApp(const CRaradaDoApp&) = delete;
  CRaradaDoApp& operator=(const CRaradaDoApp&) = delete;

  // The application object, or null outside its lifetime.
  static CRaradaDoApp* Get();

  // ISingletonFactory<CDriveManager>: a CDriveManager_Jorvo.
  BOOL Create(CDriveManager*& object) override;
  void Destroy(CDriveManager*& object) override;

  // The framework's entry: crash guard, then the guarded start-up.
  BOOL InitInstance() override;
  // The crash guard's last call before it ends the process: the last
  // instance stops its private server, as at a normal end.
  void StopServerAfterCrash();
  // The whole start-up, the main loop and the return from it; FALSE when a
  // stage failed or decided that this process ends.
  BOOL GuardedInitInstance();
  int ExitInstance() override;
  int ShutdownSubsystems();
  // The program's process ends with its run (main.cpp says so): the end
  // may close the database client library for good, which makes the
  // server's stop wait for none of the process's attachments. A process
  // that runs the application again (the tests) keeps the library usable.
  static void SetProcessEndsWithRun(bool ends);

  // ---- main loop and GUI modes ----
  void RunMainLoop();
  int GetStartupMode() const { return 5; }
  BOOL CreateMainWindow(int mode);
  void DestroyMainWindow();
  // Stored by a main window before it closes itself to switch the GUI.
  void SetNextGuiMode(int mode) { m_nextGuiMode = mode; }
  int GetCurrentGuiMode() const { return m_currentGuiMode; }
  CDialog* GetMainDialog() const { return m_pMainDialog; }
  // The main window's handle for other threads (null while none exists).
  HWND GetMainWindowHandle();
  // Guards the main-window pointer: the main loop writes it under this lock,
  // and another thread holds it while it uses the window.
  CRITICAL_SECTION* GetMainWindowLock() { return &m_mainWindowLock; }
  // The first main window of the run, once it shows, asks itself for the
  // start's screens (PostStartupRequest, FirstStart.h: the wizard on a first
  // start, else the tip of the day). The kind posted; -1 for none, and for
  // every later window.
  int RequestStartScreens(HWND mainWindow);
  void Shutdown();

  // ---- the host's request to end the program (EndRequest.cpp) ----
  // The message window that takes a signal's request on the GUI thread
  // (platform/win32/user's HostEndSignals posts to it); made by
  // InitInstance, destroyed by ShutdownSubsystems.
  void CreateEndRequestWindow();
  void DestroyEndRequestWindow();
  // The first request: the main window is closed as a close button closes
  // it (and the dialogs open above it as theirs close them); without a main
  // window the main loop makes none and ends. Later requests change nothing
  // (the process ends on the host's second signal).
  void OnHostEndRequest(int signalNumber);
  // After such a request: the dialog that takes input above the main window
  // (or, before the main loop, above nothing) gets its close button's
  // command, a question without a Cancel button its "No"; false once the
  // main window is gone.
  bool CloseDialogsForEnd();
  // The signal that asked the program to end, 0 when none did.
  int GetEndRequestSignal() const { return m_endRequestSignal.load(); }
  // What a message box of the type answers once the host asked the program
  // to end, without being shown: its Cancel, else its No, else its first
  // button (OK). A Yes is never given for a person who was not asked.
  static int SessionEndAnswer(UINT type);

  // ---- start-up services ----
  // A line for the splash and the start-up log; also kept for the program's
  // own diagnostics (GetStageTexts).
  void SetSplashText(const wchar_t* text);
  // The splash on its own thread, from the default skin; CloseSplash ends it
  // with the main window as owner.
  void ShowSplash();
  void CloseSplash();
  IAppSplash* GetSplash() const { return m_pSplash; }
  // The default skin's folder beside the program (Windows form, ending "\").
  std::wstring GetSkinPath() const;
  const std::vector<std::wstring>& GetStageTexts() const { return m_stageTexts; }
  DWORD GetStartTime() const { return m_startTime; }
  CRITICAL_SECTION* GetCriticalSection(int index);
  CRITICAL_SECTION* GetEngineLock() { return GetCriticalSection(0); }
  BOOL IsRunning() const { return m_running.load() != 0; }
  // 1 after a failed start-up stage, else 0.
  int GetExitCode() const { return m_exitCode; }
  BOOL RunsFromCD() const { return m_fromCD; }
  const std::wstring& GetVersionText() const { return m_versionText; }
  DWORD GetMainThreadId() const { return m_mainThreadId; }
  UINT GetTaskbarButtonMessage() const { return m_taskbarButtonMessage; }

  // ---- command line ----
  void ParseCommandLine(const wchar_t* commandLine);
  // 1 when the process ends after its one-shot actions, 0 to start.
  int ExecuteCommandLineActions();
  // The question before all program settings are reset (message 64465,
  // "Nein" the default); true on "Ja".
  bool ConfirmSettingsReset();
  // Three words (section, key, value; a word may be in double quotes)
  // written into the installation configuration.
  bool ApplyConfigEntry(const wchar_t* text);
  bool IsSplashWanted();
  // What the command line alone says of the splash (the setting
  // "StartUp"/"ShowSplash" may still decide otherwise).
  bool IsSplashWantedByCommandLine() const;
  void MarkCommandLineHandled() { m_commandLineFlags |= CMDL_HANDLED; }
  DWORD GetCommandLineFlags() const { return m_commandLineFlags; }
  const std::wstring& GetPathArgument() const { return m_pathArgument; }
  const std::wstring& GetExplorerStartFolder() const { return m_explorerStartFolder; }
  // The arguments the program starts itself again with once this run has
  // ended: words separated by blanks, each one argument of the new process
  // (switches in their "-" form); a single blank restarts without any, an
  // empty text (null counts as one) not at all.
  void SetRestartArguments(const wchar_t* arguments) { m_restartArguments = arguments != nullptr ? arguments : L""; }
  const std::wstring& GetRestartArguments() const { return m_restartArguments; }
  // The new process of a set restart: the program's own file with the
  // restart arguments as its argument vector (no shell reads them); a
  // failure is shown as a warning. The arguments are empty afterwards.
  // Run by the destructor, once the instance lock and the receiver are
  // gone, so that the new process finds no other instance.
  void RestartProgram();

  // ---- other instances ----
  // True when this process ends: a running instance took the request, or
  // the user declined a second instance.
  bool CheckAnotherPlayer();
  // A message of another instance, on the receive thread; false when there
  // is no main window to hand it to.
  bool OnIpcMessage(OvIPC::IMsg* message);
  // Messages of other instances that came while there was no main window
  // wait until the window asks for them (its timer 1995).
  bool HasPendingIpcMessages() const;
  void DeliverPendingIpcMessages();
  // The message box of every framework and application message.
  int DoMessageBox(const wchar_t* prompt, UINT type, UINT promptId);

  // ---- the profile: the user's program ini ----
  UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
  BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
  CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
  // A null entry deletes the section, a null value the entry.
  BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);

  // ---- the library database ----
  // The result of the "VerifyInitDB" thread (S_FALSE while it runs).
  HRESULT GetDatabaseResult() const;
  // Waits until "VerifyInitDB" opened the library (or failed to); false
  // when that did not happen in time.
  bool WaitForDatabase(DWORD milliseconds);

  // ---- settings (AppSettings.cpp) ----
  // The application's own settings from the all-users program ini (programs
  // to run from the user's own file), then every settings object.
  void LoadSettings();
  // Writes them back; false (and a log line) when a file refused the save.
  bool SaveSettings();
  // The four play-engine values of "DSound", "FileBufferSize" rounded.
  void LoadDSoundSettings();
  CAppSettings& Settings() { return m_settings; }
  // Hands the video engine's change word to every refresh listener, in
  // list order, on the calling (GUI) thread.
  void NotifyVideoRefresh(int flags) { m_videoRefreshListeners.NotifyAll(flags); }
  // The option to always show the visualizer ("Visualizer immer zeigen").
  int GetAlwaysShowVisualizer() const { return m_alwaysShowVisualizer.load(); }
  void SetAlwaysShowVisualizer(int on) { m_alwaysShowVisualizer.store(on); }
  const CAppSettings& Settings() const { return m_settings; }
  // Makes `folder` (null or empty: the default skin) the current skin when
  // it has a "Surface.ini"; false after a message when not even the
  // default skin has one.
  bool SelectSkinFolder(const wchar_t* folder);

  // ---- folders (AppFolders.cpp) ----
  bool InitLogAndFolders();
  bool InitDefaultFolders();
  // True when the stored folder was used, false when the fallback was made.
  bool InitTempFolder();
  // The temporary folder (Windows form, ending "\").
  const std::wstring& GetTempPath() const { return m_tempFolder; }
  CString GetMyMusicFolder() const;
  // "My Music", "My Photos", "My Videos", "Library" (index 0 to 3).
  const std::wstring& GetMediaFolder(int index) const;
  BOOL GetSpecialFolderPath(wchar_t* buffer, int csidl);
  bool GetBurnDataFolder(std::wstring& path);
  const wchar_t* GetProgramPath();
  // Creates the folder, or empties it when it exists. Only the program's
  // own folders (temporary and media folders, or below them) are emptied.
  BOOL CreateOrEmptyFolder(const wchar_t* path);
  const std::wstring& GetLogFilePath() const { return m_logFilePath; }
  DWORD GetTroubleShooting() const { return m_troubleShooting; }
  const std::wstring& GetCDBaseFolder() const { return m_cdBaseFolder; }

  // ---- the all-users program ini (AppConfig.cpp), opened per call ----
  int GetProfileIniInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
  CString GetProfileIniString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue);
  DWORD GetProfileIniStringToBuffer(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue, LPWSTR buffer,
                                    DWORD size);
  BOOL WriteProfileIniInt(LPCTSTR section, LPCTSTR entry, int value);
  BOOL WriteProfileIniString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
  UINT GetProfileIniUInt(LPCTSTR section, LPCTSTR entry, UINT defaultValue);
  BOOL WriteProfileIniUInt(LPCTSTR section, LPCTSTR entry, UINT value);
  double GetProfileIniDouble(LPCTSTR section, LPCTSTR entry, double defaultValue);
  BOOL WriteProfileIniDouble(LPCTSTR section, LPCTSTR entry, double value);
  BOOL GetProfileIniBinary(LPCTSTR section, LPCTSTR entry, void* buffer, UINT* size);
  BOOL WriteProfileIniBinary(LPCTSTR section, LPCTSTR entry, const void* data, UINT size);

  // The host of the program's dialogs and the keyboard targets' message box
  // (the start-up installs it; a program part hosting windows without the
  // whole start-up may too).
  void InstallDialogHost();
  void RemoveDialogHost();

  // ---- file types, the program's key, companion programs (RegistryHandler.cpp) ----
  CRegistryHandler& GetRegistryHandler();

  // ---- the installation configuration (AppConfig.cpp) ----
  // "Install.cfg" beside the program under "Installation.ini" in the
  // all-users configuration folder (owner-only); opened on first use.
  CJorvoConfigIni& GetInstallConfig();
  CString GetConfigString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue);
  virtual DWORD GetConfigStringToBuffer(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue, LPWSTR buffer,
                                        DWORD size);
  // 0 when the configuration is not loaded.
  virtual BOOL WriteConfigString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
  UINT GetConfigUInt(LPCTSTR section, LPCTSTR entry, UINT defaultValue);
  BOOL WriteConfigUInt(LPCTSTR section, LPCTSTR entry, UINT value);
  int GetConfigInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
  BOOL WriteConfigInt(LPCTSTR section, LPCTSTR entry, int value);
  BOOL GetConfigBinary(LPCTSTR section, LPCTSTR entry, void* buffer, UINT* size);
  BOOL WriteConfigBinary(LPCTSTR section, LPCTSTR entry, const void* data, UINT size);
  // Merges a pending "Install.upd" beside the program and deletes it.
  bool ApplyInstallUpdate();
  int ExportConfigCopy(std::wstring& path);
  bool ImportConfigCopies(int id, bool remove);
  void RefreshConfigCopies(int id);
  bool GetConfigCopyPath(int id, std::wstring& path);

  // ---- identity (AppConfig.cpp) ----
  CString GetProgramText();
  // The product path ("/audio/sonvera/tessaro", with the "Service"
  // "ID_ADDON" of the configuration as "<path>/<add-on>"), cut to
  // `capacity` characters with the terminator.
  void GetProductPath(wchar_t* buffer, size_t capacity);
  void ReadProgramVersion();
  CString GetVersionString();
  // The version without its last part and its last point: 17.0.2.54 gives 17.02.
  CString GetShortVersion();
  int GetMajorVersion() const { return m_majorVersion; }
  CString GetPlaylistTerm(bool plural);

  // ---- the library's restore at start (AppServices.cpp) ----
  // Carries out a restore request of the user's own program ini; false
  // when there was none or nobody can restore (the request then stays).
  bool RestoreDatabaseOnStart();

  // ---- services (AppServices.cpp) ----
  // True when the number of logical drives differs from the one seen last
  // (none at construction); the main window asks on its drive messages.
  bool HasDriveCountChanged();

  // ---- skins (Skins.cpp) ----
  static constexpr UINT kSkinMenuFirst = 3780;
  static constexpr UINT kSkinGalleryCommand = 3799;
  void ScanSkins();
  // Fills the skin menu (rescanned), the current skin checked; true when
  // the menu has more than one item.
  int BuildSkinGalleryMenu(COV_Menu& menu);
  void ClearSkinList();
  int GetSkinCount() const { return static_cast<int>(m_skins.size()); }
  const CPathInfo* GetSkinEntry(int index) const;
  const wchar_t* GetSkinFolderOfEntry(int index) const;
  // The skin folder setting with a trailing separator.
  std::wstring GetCurrentSkinFolder() const;
  void GetSkinSurfaceIniPath(wchar_t* buffer) const;
  void LoadCursorsAndIcons();
  HCURSOR GetProgramCursor(int index) const { return index >= 0 && index < 3 ? m_programCursors[index] : nullptr; }
  HICON GetProgramIcon() const { return m_programIcon; }
  bool GetTutorialVideoName(int index, std::wstring& name);
  struct STutorialVideo {
    int kind = 0;  // 0 file found, 1 embedded item, 2 link, 3 numbered item
    std::wstring text;
    unsigned number = 0;
  };
  bool GetTutorialVideo(int index, STutorialVideo& video, bool searchCDDrives);

 private:
  // Stages of GuardedInitInstance that have more than a line.
  BOOL RegisterWindowClass();
  void FirstStartReset();
  BOOL StartEngine(int which, const wchar_t* splashText, HANDLE readyEvent);
  BOOL WaitForVideoEngine(HANDLE readyEvent);
  BOOL ValidateSkin();
  bool FindTutorialFile(std::wstring& path, bool searchCDDrives);
  bool SettleMediaFolder(int index, const std::wstring& fallback);
  void StartDatabaseThread();
  void StopEngine(int which);
  void LogNotAvailable(const wchar_t* what);
  // A line of the start-up log (while the start-up runs).
  void LogStartup(const wchar_t* text);
  // Ends the start-up as failed (the program's exit code becomes 1).
  BOOL Fail(const wchar_t* stage);
  // Takes this instance's share of the instance lock; the server is stopped
  // at exit only by the last instance.
  void HoldInstanceLock();
  bool IsLastInstance();

  // True when another instance of this program runs (a receiver with our
  // program path, or the instance mutex held).
  bool CheckForOtherInstance();
  void StartReceiving();
  void StopReceiving();
  void ForgetStoredAnswers();

  DWORD m_commandLineFlags = 0;
  std::wstring m_commandLine;
  std::wstring m_pathArgument;
  std::wstring m_explorerStartFolder;
  std::wstring m_restartArguments;
  CJorvoCommunicator* m_pCommunicator = nullptr;
  class CIpcCallback;
  CIpcCallback* m_pIpcCallback = nullptr;

  std::atomic<int> m_running{0};
  CRITICAL_SECTION m_criticalSections[kCriticalSections];
  bool m_criticalSectionsReady = false;
  DWORD m_startTime = 0;
  HCURSOR m_cursors[4] = {};
  BOOL m_fromCD = FALSE;
  OSVERSIONINFOW m_osVersion{};
  DWORD m_mainThreadId = 0;
  HANDLE m_mainThread = nullptr;
  std::wstring m_versionText;
  std::vector<std::wstring> m_stageTexts;
  COVThreadEnvironmentAccu m_threadEnvironments;
  COVJorvoThreadEnvironment m_ownEnvironment{FALSE, TRUE};
  bool m_windowClassRegistered = false;
  UINT m_taskbarButtonMessage = 0;
  HANDLE m_videoReadyEvent = nullptr;
  CVideoRefreshListenerAccu m_videoRefreshListeners;
  std::atomic<int> m_alwaysShowVisualizer{1};
  bool m_engineStarted[static_cast<int>(EAppEngine::Count)] = {};

  int m_nextGuiMode = 0;
  int m_currentGuiMode = 0;
  // Set once the first main window asked for the start's screens.
  bool m_startupRequestPosted = false;
  // Written by the GUI thread, read by the receive thread of other
  // instances' messages: both under the lock, so a message never reaches a
  // window that is being deleted.
  CDialog* m_pMainDialog = nullptr;
  CRITICAL_SECTION m_mainWindowLock;

  IAppSplash* m_pSplash = nullptr;
  void StartGuiCalls();
  void StopGuiCalls();
  COvAPCManagerGUIThread* m_pGuiCalls = nullptr;
  CGUIThreadCallsAdapter* m_pMediaGuiCalls = nullptr;
  // The skinned framework's process-wide services, as long as the program runs.
  COVGUIUtils* m_pGuiUtils = nullptr;
  // "VerifyInitDB" was started (maintenance/LibraryBackup.h).
  bool m_databaseStarted = false;
  std::atomic<HRESULT> m_databaseResult{S_FALSE};
  HANDLE m_instanceLock = INVALID_HANDLE_VALUE;
  bool m_shutDown = false;
  int m_exitCode = 0;
  HWND m_endRequestWindow = nullptr;
  // Read by DoMessageBox on any thread.
  std::atomic<int> m_endRequestSignal{0};
  // Set as the main loop begins: before it, the start-up's questions are
  // answered for an end request as well.
  bool m_mainLoopEntered = false;

  CAppSettings m_settings;
  CJorvoConfigIni* m_pInstallConfig = nullptr;
  CRegistryHandler* m_pRegistryHandler = nullptr;
  std::wstring m_programPath;
  std::wstring m_tempFolder;
  std::wstring m_cdBaseFolder;
  std::wstring m_mediaFolders[4];
  std::wstring m_logFilePath;
  DWORD m_troubleShooting = 0;
  int m_majorVersion = 0;
  std::vector<CPathInfo*> m_skins;
  HCURSOR m_programCursors[3] = {};
  HICON m_programIcon = nullptr;
  int m_driveCount = 0;
};
