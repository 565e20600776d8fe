#pragma once
// The update client: whether a newer program exists, its download and
// installation, and the delivery of the usage data. The work belongs to an
// outside update library with one entry; the client hands it a
// configuration object (CUpdateConfiguration2) and acts on its result.
//
// On this system no update library is ever loaded and no downloaded code is
// started: every request answers 5 ("library not loadable") with its log
// lines, so a check reports that no update exists.
//
// A check of the start-up worker that finds a new version tells the user in
// the notification area: the tray icon with its balloon "Klicken Sie hier,
// um die neue Version zu laden."; a click on the balloon starts the
// download in the background (thread "DownloadPatch"), a click on the icon
// shows the balloon again. The menu's check installs at once.
//
// For tests of the running program, SONVERA_TEST_UPDATE_AVAILABLE=1 in the
// environment makes the check (action 3, and only it) answer 1 without
// loading anything; downloads and installations still refuse.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Singleton.h"
#include "foundation/ThreadSynchronizer.h"
#include "navigation/shell/SystemTray.h"

namespace OvAutoUpdate {

// The configuration the library calls by position: the operations stand in
// this order. The unnamed ones keep their constant answers.
class CUpdateConfiguration2 {
 public:
  virtual bool Reserved1() { return true; }
  virtual bool Reserved2() { return true; }
  virtual void Reserved3(int) {}
  virtual bool Reserved4() { return true; }
  virtual bool ShowUpdateDialog() { return true; }
  virtual void SetShowUpdateDlg(bool) {}
  virtual const wchar_t* GetSkinFolder() { return nullptr; }
  virtual const wchar_t* GetDownloadFolder() { return nullptr; }
  virtual const wchar_t* GetUpdaterFileName() { return L"OvUpdate.exe"; }
  virtual const wchar_t* GetStatisticsFile(bool data) = 0;
  virtual const wchar_t* GetProgramName() = 0;
  virtual const wchar_t* GetProgramDisplayName() { return GetProgramName(); }
  virtual const wchar_t* GetUpdateUrl() = 0;
  virtual const wchar_t* GetStatisticsUrl();
  virtual const wchar_t* GetLanguage() = 0;
  virtual const wchar_t* GetProgramVersion() = 0;
  virtual void Reserved17(int) {}
  virtual void SetVersionNew(const wchar_t*) {}
  virtual void SetVersionSize(std::uint64_t) {}
  virtual void AddDownloadedFile(const wchar_t* path) = 0;
  virtual void BeginProgress() {}
  virtual void EndProgress() {}
  virtual void Reserved23(std::uint64_t) {}
  virtual bool Reserved24() { return false; }
  virtual void Log(const wchar_t* text) = 0;
  virtual bool Reserved26() { return true; }
  virtual void* Reserved27() { return nullptr; }

 protected:
  ~CUpdateConfiguration2() = default;
};

// One request to the library, on the caller's stack.
class CAutoUpdateLoader {
 public:
  enum EAction { eInstall = 1, eSendStatistics = 2, eCheck = 3, eDownload = 4 };
  enum EResult { eUpdateAvailable = 1, eNoConfiguration = 3, eNotLoadable = 5, eNoEntry = 6, eRestart = 8,
                 eRunAtExit = 9 };
  CAutoUpdateLoader(CUpdateConfiguration2* configuration, int action);
  int GetResult() const { return m_result; }

 private:
  int m_result = 1;
};

}  // namespace OvAutoUpdate

class CAutoUpdate;

// The notification area the client shows its icon in: the program installs
// the tray icon's (CSystemTray); without one no icon is shown.
class IUpdateTrayArea {
 public:
  virtual bool IsCreated() = 0;
  // No target window: the icon's own window takes its notifications.
  virtual bool Create(UINT callbackMessage, const wchar_t* tip, HICON icon, UINT iconId, const wchar_t* balloonText,
                      const wchar_t* balloonTitle, DWORD balloonFlags, UINT balloonSeconds) = 0;
  virtual bool ShowIcon() = 0;
  virtual bool ShowBalloon(const wchar_t* text, const wchar_t* title, DWORD flags, UINT seconds) = 0;
  virtual bool RemoveIcon() = 0;
  virtual bool IsBalloonShown() = 0;
  // The client as listener of the icon's events (once however often asked).
  virtual void AddListener(ISystemTray* listener) = 0;
  virtual void RemoveListener(ISystemTray* listener) = 0;

 protected:
  ~IUpdateTrayArea() = default;
};

class CAutoUpdate : public CSingleton<CAutoUpdate>,
                    public ISystemTray,
                    public OvAutoUpdate::CUpdateConfiguration2,
                    public CThreadSynchronizer {
 public:
  // Call records handed to the GUI thread (the kind is the record).
  // eCallShowBalloon: a check of the start-up worker found a new version.
  enum ECallKind {
    eCallInstall = 3,
    eCallBalloonClicked = 4,
    eCallAskInstall = 5,
    eCallDownloadEnded = 6,
    eCallShowBalloon = 7
  };
  // The tray icon's values.
  enum : UINT { kTrayCallbackMessage = 32769, kTrayIconId = 0, kTrayIconResource = 110, kBalloonSeconds = 30 };

  CAutoUpdate();
  ~CAutoUpdate() override;

  static bool IsEnabled();
  static void SetEnabled(bool enabled);
  // The delayed start-up's check: once per program run, when the check is
  // switched on, the instance's CheckForUpdate; true when it was asked.
  static bool AskCheckOncePerRun();

  // From any thread; a check that is running makes this one do nothing.
  void CheckForUpdate();
  // Action 3; true when the library answers 1.
  bool RunCheck();
  // GUI thread only.
  void InstallUpdate();
  void Log(const wchar_t* text) override;
  // The GUI-thread end of a call record.
  void OnSynchronizedCall(int kind);
  void OnApplicationClosing() override;
  void OnDownloadProgress(std::uint64_t bytes);

  // GUI thread: the tray icon with the new-version balloon (the icon made
  // on the first call, shown again with its balloon on later ones); the
  // client listens to the icon from the first call on.
  void ShowTrayBalloon();
  // ---- ISystemTray ----
  // 3 (the balloon clicked): the icon goes and the download starts unless
  // one runs; 5 (the icon clicked): the balloon again unless one shows.
  void OnTrayEvent(int code) override;
  void CustomizeMenu(CMenu*) override {}
  bool IsTrayListener() const { return m_trayListener; }
  bool IsDownloadRunning() const { return m_downloadRunning.load(); }
  // Waits for a running download to end (GUI thread; true when none runs).
  bool WaitForDownload(DWORD timeoutMs);

  // The installation question after a download (tests replace it): the
  // text, the answer IDYES, IDNO or IDCANCEL.
  using InstallQuestion = int (*)(const wchar_t* text);
  static InstallQuestion SetInstallQuestion(InstallQuestion question);
  // The notification area (null: none); returns the previous one.
  static IUpdateTrayArea* SetTrayArea(IUpdateTrayArea* area);
  static IUpdateTrayArea* GetTrayArea();

  // Whether the first-start wizard is open (the application object installs
  // IsFirstStartWizardOpen while the program runs; without a query it is
  // closed). Returns the previous query.
  using WizardOpenQuery = bool (*)();
  static WizardOpenQuery SetWizardOpenQuery(WizardOpenQuery query);
  // The "no update" box of a check on the GUI thread (tests replace it).
  using NoUpdateNotice = void (*)(const wchar_t* text);
  static NoUpdateNotice SetNoUpdateNotice(NoUpdateNotice notice);
  // The log file's place: "OvAutoUpdate.log" in the system's temporary folder.
  static std::wstring GetLogFilePath();
  // The log line's first field: the time since the program started.
  static std::wstring FormatLogTime(std::uint64_t milliseconds);

  bool IsCheckBusy();
  bool IsRunAtExit() const { return m_runAtExit; }
  const std::wstring& GetNewVersion() const { return m_newVersion; }
  std::uint64_t GetDownloadSize() const { return m_downloadSize; }
  const std::vector<std::wstring>& GetDownloadedFiles() const { return m_files; }
  int GetLastResult() const { return m_lastResult; }
  // Requests made to the library so far, of any action.
  int GetRequestCount() const { return m_requests; }

  // The configuration's operations.
  bool ShowUpdateDialog() override;
  void SetShowUpdateDlg(bool show) override;
  const wchar_t* GetSkinFolder() override;
  const wchar_t* GetDownloadFolder() override;
  const wchar_t* GetStatisticsFile(bool data) override;
  const wchar_t* GetProgramName() override;
  const wchar_t* GetProgramDisplayName() override;
  const wchar_t* GetUpdateUrl() override;
  const wchar_t* GetLanguage() override;
  const wchar_t* GetProgramVersion() override;
  void SetVersionNew(const wchar_t* version) override;
  void SetVersionSize(std::uint64_t size) override;
  void AddDownloadedFile(const wchar_t* path) override;
  void BeginProgress() override;
  void EndProgress() override;

 protected:
  void OnSynchronize(DWORD argument) override;

 private:
  int RunAction(int action);
  void StartDownload();
  void JoinDownload();
  void AskInstall();

  std::mutex m_busyLock;
  bool m_checkBusy = false;
  bool m_runAtExit = false;
  std::atomic<int> m_lastResult{0};
  std::atomic<int> m_requests{0};
  std::vector<std::wstring> m_files;
  std::uint64_t m_downloadSize = 0;
  std::wstring m_newVersion;
  bool m_trayListener = false;
  std::thread m_download;
  std::atomic<bool> m_downloadRunning{false};
  std::wstring m_skinFolder, m_downloadFolder, m_statisticsFile, m_programName, m_displayName, m_updateUrl,
      m_language, m_version;
};
