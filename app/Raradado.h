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

#include "foundation/ThreadEnvironment.h"
#include "platform/mfc/WinApp.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/system/SystemInfo.h"

class CDialog;

class CRaradaDoApp : public CWinApp {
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

  // The framework's entry: crash guard, then the guarded start-up.
  BOOL InitInstance() override;
  // The whole start-up, the main loop and the return from it; FALSE when a
  // stage failed or decided that this process ends.
  BOOL GuardedInitInstance();
  int ExitInstance() override;
  int ShutdownSubsystems();

  // ---- main loop and GUI modes ----
  void RunMainLoop();
  int GetStartupMode() const { return 5; }
  BOOL CreateMainWindow(int mode);
  void DestroyMainWindow();
  // Stored by a main window before it closes itself to switch the GUI.
  void SetNextGuiMode(int mode) { m_nextGuiMode = mode; }
  int GetCurrentGuiMode() const { return m_currentGuiMode; }
  CDialog* GetMainDialog() const { return m_pMainDialog; }
  void Shutdown();

  // ---- start-up services ----
  // A line for the splash and the start-up log; also kept for the program's
  // own diagnostics (GetStageTexts).
  void SetSplashText(const wchar_t* text);
  const std::vector<std::wstring>& GetStageTexts() const { return m_stageTexts; }
  DWORD GetStartTime() const { return m_startTime; }
  CRITICAL_SECTION* GetCriticalSection(int index);
  CRITICAL_SECTION* GetEngineLock() { return GetCriticalSection(0); }
  BOOL IsRunning() const { return m_running.load() != 0; }
  BOOL RunsFromCD() const { return m_fromCD; }
  const std::wstring& GetVersionText() const { return m_versionText; }
  DWORD GetMainThreadId() const { return m_mainThreadId; }
  UINT GetTaskbarButtonMessage() const { return m_taskbarButtonMessage; }

  // ---- the profile: the user's program ini ----
  UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
  BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
  CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
  // A null entry deletes the section, a null value the entry.
  BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);

  // ---- the library database ----
  // The result of the "VerifyInitDB" thread (S_FALSE while it runs).
  HRESULT GetDatabaseResult() const { return m_databaseResult.load(); }
  // Waits for "VerifyInitDB"; false when it did not end in time.
  bool WaitForDatabase(DWORD milliseconds);

  // Settings: every settings object, then the all-users build count.
  void LoadSettings();
  void SaveSettings();

 private:
  // Stages of GuardedInitInstance that have more than a line.
  BOOL RegisterWindowClass();
  void FirstStartReset();
  BOOL StartEngine(int which, const wchar_t* splashText, HANDLE readyEvent);
  BOOL WaitForVideoEngine(HANDLE readyEvent);
  BOOL ValidateSkin();
  void StartDatabaseThread();
  static DWORD WINAPI VerifyInitDBThread(LPVOID app);
  void StopEngine(int which);
  void LogNotAvailable(const wchar_t* what);
  // Takes this instance's share of the instance lock; the server is stopped
  // at exit only by the last instance.
  void HoldInstanceLock();
  bool IsLastInstance();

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
  bool m_engineStarted[8] = {};

  int m_nextGuiMode = 0;
  int m_currentGuiMode = 0;
  CDialog* m_pMainDialog = nullptr;
  bool m_clockStarted = false;

  HANDLE m_databaseThread = nullptr;
  std::atomic<HRESULT> m_databaseResult{S_FALSE};
  HANDLE m_instanceLock = INVALID_HANDLE_VALUE;
  bool m_shutDown = false;
};
