#include "scanning/DelayedInit.h"

#include <atomic>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>
#include <memory>
#include <mutex>

#include "appgui/GUIThreadCallsAdapter.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "config/CRMDataManager.h"
#include "config/ConfigurationManager.h"
#include "config/IniFile.h"
#include "config/ProgramPath.h"
#include "database/EntryPoints.h"
#include "database/FileChangeWatcher.h"
#include "disc/DriveManager.h"
#include "foundation/OVThread.h"
#include "foundation/PortionedTodo.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Threads.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/OrvelFM.h"
#include "scanning/ScanMessages.h"
#include "scanning/WatchFolders.h"

namespace {

struct SState {
  // Guards a run against a second one; the worker holds it while it works.
  HANDLE mutex = nullptr;
  // Set while no worker runs: what the shut-down waits for.
  HANDLE idle = nullptr;
  // Ends the worker's delay early.
  HANDLE stop = nullptr;
  std::atomic<DWORD> delay{5000};
  std::atomic<long> completed{0};
  std::mutex lock;  // guards the fields below
  SDelayedInitFindings last;
  OvOSAL::OvString demoFolder;  // empty: the program's
  // The GUI-thread calls of the runs; made once and kept for the process,
  // since a run's step may still be queued when static objects go.
  CGUIThreadCallsAdapter* gui = nullptr;
  SDelayedInitHooks hooks;
  // The library change watcher of the last GUI step (one reference).
  ovdba::IOVDBFileWatcher* watcher = nullptr;
};

SState& State() {
  // Kernel objects of the process: never closed, the worker may still use
  // them while static objects go.
  static SState* state = [] {
    auto* s = new SState;
    s->mutex = CreateMutexW(nullptr, FALSE, nullptr);
    s->idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    s->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return s;
  }();
  return *state;
}

SDelayedInitHooks Hooks() {
  SState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.hooks;
}

// The optical drives the drive manager knows, in drive order.
std::vector<std::wstring> OpticalDrives() {
  std::vector<std::wstring> roots;
  for (int drive = 0; drive < 26; ++drive)
    if (CDriveManager::GetDriveType(drive) == DRIVE_CDROM)
      roots.push_back(std::wstring{static_cast<wchar_t>(L'A' + drive), L':', L'\\'});
  return roots;
}

constexpr wchar_t kUserDirectories[] = L"UserDirectories";

std::wstring FolderKey(const OvOSAL::OvString& path) {
  std::wstring key = static_cast<const wchar_t*>(path);
  for (wchar_t& c : key) c = c == L'/' ? L'\\' : static_cast<wchar_t>(std::towlower(c));
  while (!key.empty() && key.back() == L'\\') key.pop_back();
  return key;
}

// Runs `work` on the "UserDirectories" entries without those of the folders
// in use now (the user's program ini lives in the current user's per-user
// folder also while multi-user support is off): they are taken out for the
// call and put back afterwards, so neither their size counts nor are they
// deleted.
template <class Work>
auto WithoutFoldersInUse(OvConfigurationManager& config, Work work) {
  COVIniFile ini = config.OpenCommonProgramIni();
  IniStringArray keys, values;
  std::vector<std::pair<OvOSAL::OvString, OvOSAL::OvString>> inUse;
  if (ini.GetSectionEntries(kUserDirectories, keys, values)) {
    const std::wstring userFolder = FolderKey(config.GetUserProgramIni().GetRootAndDir());
    const std::wstring configFolder = FolderKey(config.GetUserConfigDir().ToString());
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
      const std::wstring folder = FolderKey(values[i]);
      if (folder == userFolder || folder == configFolder) inUse.emplace_back(keys[i], values[i]);
    }
  }
  for (const auto& entry : inUse) ini.WriteString(kUserDirectories, entry.first, nullptr);
  auto result = work();
  for (const auto& entry : inUse) ini.WriteString(kUserDirectories, entry.first, entry.second);
  return result;
}

// Per-user settings folders left after multi-user support was switched off.
ULONGLONG ObsoleteUserSettings() {
  OvConfigurationManager* config = OvConfigurationManager::GetInstance();
  if (config == nullptr || config->UsesUserProfiles()) return 0;
  return WithoutFoldersInUse(*config, [config] { return config->GetUserDirectoriesSize(); });
}

// "ScanDemoContent" of "FirstStart": the demo content's first start. A
// missing folder still marks it as done.
void TakeDemoContent(SDelayedInitFindings& findings) {
  COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
  if (ini.GetInt(L"FirstStart", L"ScanDemoContent", 0) != 0) return;
  const OvOSAL::OvString folder = CDelayedInitialization::GetDemoContentFolder();
  const DWORD attributes = GetFileAttributesW(folder);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    CFileInfo record;
    if (COrvelFM* manager = COrvelFM::GetInstance();
        manager != nullptr && manager->ReadFileInfoFromPath(folder, record, 0) != 0)
      findings.demoFolder = folder;
  }
  ini.WriteInt(L"FirstStart", L"ScanDemoContent", 1);
  ini.Save();
  findings.firstStart = true;
}

// The first start registers the program's chosen file types for the user
// (once: "RegisteredFiletypesPerUser"); the others ask for the automatic
// update check.
void RegisterOrCheck(const SDelayedInitHooks& hooks, SDelayedInitFindings& findings) {
  if (findings.firstStart) {
    if (!hooks.registerFileTypes) return;
    COVIniFile ini = OvConfigurationManager::GetInstance()->OpenUserProgramIni();
    if (ini.GetInt(L"FirstStart", L"RegisteredFiletypesPerUser", 0) != 1) {
      hooks.registerFileTypes();
      ini.WriteInt(L"FirstStart", L"RegisteredFiletypesPerUser", 1);
      ini.Save();
      findings.fileTypesRegistered = true;
    }
    return;
  }
  if (hooks.askUpdateCheck) findings.updateCheckAsked = hooks.askUpdateCheck();
}

UINT Run(LPVOID) {
  SState& s = State();
  // Another run holds the work: nothing else happens here.
  if (WaitForSingleObject(s.mutex, 0) != WAIT_OBJECT_0) return 0;
  if (WaitForSingleObject(s.stop, s.delay.load()) != WAIT_OBJECT_0) {
    SDelayedInitFindings findings;
    const SDelayedInitHooks hooks = Hooks();
    if (CCRMDataManager* statistics = CCRMDataManager::GetInstance()) statistics->StartSession();
    findings.obsoleteUserSettings = ObsoleteUserSettings();
    // The library first: the watched folders and the analysis check are its rows.
    IFileInfoLibrary* library = GetFileInfoLibrary();
    const bool open = library != nullptr && library->EnsureOpen();
    TakeDemoContent(findings);
    if (hooks.startPortableDevices) findings.portableSearchStarted = hooks.startPortableDevices();
    if (open) {
      CWatchFolderMonitor::GetInstance().Start(true);
      findings.analysisPending = CMediaScanEngine2::IsLibraryAnalysisPending();
      // The service is its maker's own program; where it is not installed
      // its start fails and nothing else depends on it.
      findings.backupServiceStarted = ovdba::OVDBStartRAVU(0) == 0;
      if (hooks.libraryReady) hooks.libraryReady();
    }
    const std::vector<std::wstring> drives = hooks.cdDrives ? hooks.cdDrives() : OpticalDrives();
    {
      std::lock_guard<std::mutex> guard(s.lock);
      if (s.gui == nullptr) s.gui = new CGUIThreadCallsAdapter(COvAPCManagerGUIThread::Instance());
      if (hooks.refreshDrive)
        for (const std::wstring& root : drives)
          if (s.gui->Post([refresh = hooks.refreshDrive, root] { refresh(root); }))
            findings.refreshedDrives.push_back(root);
    }
    RegisterOrCheck(hooks, findings);
    {
      std::lock_guard<std::mutex> guard(s.lock);
      s.last = findings;
      // A program without its GUI loop (gone already) drops the step.
      s.gui->Post([findings] { CDelayedInitialization::RunGuiStep(findings); });
    }
    ++s.completed;
  }
  ReleaseMutex(s.mutex);
  SetEvent(s.idle);
  return 0;
}

}  // namespace

bool CDelayedInitialization::Start(DWORD delayMs) {
  static std::mutex starting;
  std::lock_guard<std::mutex> guard(starting);
  SState& s = State();
  if (s.mutex == nullptr || s.idle == nullptr || s.stop == nullptr) return false;
  // The idle event is the one start gate: a second start while a worker
  // runs is refused here, and a worker that finds the mutex taken ends.
  if (WaitForSingleObject(s.idle, 0) != WAIT_OBJECT_0) return false;
  ResetEvent(s.idle);
  ResetEvent(s.stop);
  s.delay = delayMs;
  if (!COVJorvoThread::CreateAndResume(&Run, nullptr, L"DelayedInitThread", THREAD_PRIORITY_IDLE)) {
    SetEvent(s.idle);
    return false;
  }
  return true;
}

bool CDelayedInitialization::IsRunning() { return WaitForSingleObject(State().idle, 0) != WAIT_OBJECT_0; }

long CDelayedInitialization::GetCompletedRuns() { return State().completed.load(); }

SDelayedInitFindings CDelayedInitialization::GetLastFindings() {
  SState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.last;
}

namespace {

// GUI thread: the watcher of the library's changes for the main window; a
// watcher made before is let go.
void MakeChangeWatcher(const SDelayedInitHooks& hooks) {
  const HWND window = hooks.mainWindow ? hooks.mainWindow() : nullptr;
  if (window == nullptr) return;
  ovdba::IOVDBFileWatcher* made = nullptr;
  const HRESULT hr = hooks.makeChangeWatcher
                         ? hooks.makeChangeWatcher(window, CDelayedInitialization::kMsgLibraryChanged, &made)
                         : ovdba::IOVDBFileWatcher::Construct(window, CDelayedInitialization::kMsgLibraryChanged, &made);
  if (hr != 0) {
    if (made != nullptr) made->Release();
    return;
  }
  ovdba::IOVDBFileWatcher* previous = nullptr;
  {
    SState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    previous = s.watcher;
    s.watcher = made;
  }
  if (previous != nullptr) previous->Release();
}

// GUI thread: the left-over per-user settings go when the user says yes.
void OfferUserSettingsRemoval(const SDelayedInitHooks& hooks, ULONGLONG bytes) {
  if (bytes == 0 || !hooks.askRemoveUserSettings) return;
  if (!hooks.askRemoveUserSettings(bytes)) return;
  OvConfigurationManager* config = OvConfigurationManager::GetInstance();
  if (config == nullptr || config->UsesUserProfiles()) return;
  WithoutFoldersInUse(*config, [config] { return config->RemoveUserDirectories(true); });
  config->OpenCommonProgramIni().Save();
}

}  // namespace

int CDelayedInitialization::RunGuiStep(const SDelayedInitFindings& findings) {
  const SDelayedInitHooks hooks = Hooks();
  MakeChangeWatcher(hooks);
  // A silent start asks nothing; otherwise the association check's restore
  // question, once put, is the start's only question.
  int noQuestion = hooks.silentStart && hooks.silentStart() ? 1 : 0;
  if (noQuestion == 0 && hooks.checkAssociations) noQuestion = hooks.checkAssociations();
  if (noQuestion == 0) OfferUserSettingsRemoval(hooks, findings.obsoleteUserSettings);
  int queued = 0;
  if (findings.analysisPending && !CMediaScanEngine2::GetScanAfterImport() &&
      CMediaScanEngine2::QueueLibraryAnalysisCheck())
    ++queued;
  if (!findings.demoFolder.IsEmpty()) {
    CMediaScanEngine2* engine = nullptr;
    if (CMediaScanEngine2::GetEngine(&engine)) {
      if (engine->AddPathJob(findings.demoFolder, CMediaScanEngine2::ImportOptions()))
        ++queued;
      engine->Release();
    }
  }
  return queued;
}

bool CDelayedInitialization::OnLibraryChanged() {
  CMediaScanEngine2* engine = nullptr;
  if (!CMediaScanEngine2::GetEngine(&engine)) return false;
  auto* check = new CMSM_NewFilesCheck();
  check->SetOptions(CMediaScanEngine2::ImportedScanOptions());
  check->SetPriority(1);
  const bool queued = engine->AddMessage(check, true, false);
  check->Release();
  engine->Release();
  return queued;
}

bool CDelayedInitialization::HasChangeWatcher() {
  SState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.watcher != nullptr;
}

void CDelayedInitialization::ReleaseChangeWatcher() {
  ovdba::IOVDBFileWatcher* watcher = nullptr;
  {
    SState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    watcher = s.watcher;
    s.watcher = nullptr;
  }
  if (watcher != nullptr) watcher->Release();
}

void CDelayedInitialization::SetHooks(SDelayedInitHooks hooks) {
  SState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.hooks = std::move(hooks);
}

void CDelayedInitialization::ClearHooks() { SetHooks(SDelayedInitHooks{}); }

OvOSAL::OvString CDelayedInitialization::GetDemoContentFolder() {
  SState& s = State();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.demoFolder.IsEmpty()) return s.demoFolder;
  }
  return GetFilePathInProgramFolder(L"My Music\\MP3s");
}

void CDelayedInitialization::SetDemoContentFolderForTesting(const wchar_t* folder) {
  SState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.demoFolder = folder != nullptr ? folder : L"";
}

bool CDelayedInitialization::WaitForDelayedInit(DWORD timeoutMs) {
  SState& s = State();
  if (!IsRunning()) return true;
  // A worker still in its delay has nothing done yet: it ends at once.
  SetEvent(s.stop);
  CWaitDlgForWaitableObject wait(s.idle, timeoutMs, 5000, 50, LoadWaitTitle(L" (delayed initialization)"));
  wait.Run();
  return !IsRunning();
}

void WaitForDelayedStartupWork() {
  CDelayedInitialization::WaitForDelayedInit();
  CDelayedInitialization::ReleaseChangeWatcher();
}
