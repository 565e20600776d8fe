#include "playlists/KavrelPlexton.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "appgui/InformationDlg.h"
#include "appgui/ProgressDlg.h"
#include "config/ProgramPath.h"
#include "database/DBAccessMap.h"
#include "database/EngineLog.h"
#include "foundation/OVThread.h"
#include "media/FileInfo.h"
#include "platform/com/ComApi.h"
#include "platform/com/OleAuto.h"
#include "platform/mfc/WinApp.h"
#include "platform/plexton/Plexton.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/dialogs/Dialogs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/SpecialFolders.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/process/Processes.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/registry/Registry.h"
#include "playlists/KavrelAudioChamber.h"
#include "playlists/KavrelMigration.h"
#include "playlists/KavrelParameters.h"
#include "playlists/PLGenLibrary.h"
#include "playlists/detail/KavrelVisCache.h"

using OvOSAL::OvCriticalSection;
using OvOSAL::OvCriticalSectionLock;
using OvOSAL::OvString;

namespace {

// The machine-wide guard of the session against the maker's other
// programs. The name lives in the global namespace, as the session does.
const wchar_t kDatabaseMutex[] = L"Global\\YKGLJ_G7_{H2X0356E-1JDV-946t-H50V-4LHL1811SI61}_kvhhtscx";
// The older programs' guard of their session (the older format).
const wchar_t kOlderDatabaseMutex[] = L"Global\\LIRUM_V2_{5D502F76-946F-45f6-B314-8312DBC1E194}_dbaccess";
constexpr UINT kOlderProgramBusy = 60058;
const wchar_t kOlderProgramBusyText[] = L"Eine \u00e4ltere Applikation verhindert den Zugriff auf Lirum-Funktionalit\u00e4t.";
constexpr UINT kOlderSessionNotTaken = 60134;
const wchar_t kOlderSessionNotTakenText[] =
    L"Die \u00c4hnlichkeitsinformation einer \u00e4lteren Programmversion kann nicht \u00fcbernommen werden. "
    L"Die Titel werden neu analysiert.";
constexpr UINT kConversionTemplate = 3091;
const wchar_t kConversionText[] = L"Bitte warten Sie. \u00c4hnlichkeitsinformation wird \u00fcbernommen...";
const wchar_t kSettingsKey[] = L"SOFTWARE\\Orvel\\Common\\Database\\Kavrel";
const wchar_t kSessionName[] = L"Kavrel.ses3";
constexpr HRESULT kNotImplemented = static_cast<HRESULT>(0x80004001L);
constexpr HRESULT kReopened = static_cast<HRESULT>(0x8004021DL);
constexpr DWORD kStillActive = 259;
// The server versions the owner takes, and the root's option that names
// its data folder.
constexpr ULONG kSdkMajor = 3;
constexpr ULONG kSdkLastMinor = 1;
constexpr LONG kOptionDataFolder = 1;
// A restriction holds for lists and sessions of at least this many tracks.
constexpr LONG kMinRestrictionTracks = 10;

// ---- process-wide state ------------------------------------------------------------

std::atomic<long> g_liveImpl{0};

// The SDK module: linked into the program, "loaded" while a root lives.
bool g_moduleLoaded = false;
ULONGLONG g_sdkVersion = 0;
std::atomic<long long> g_scanLength{-1};
OvCriticalSection& SettingsLock() {
  static OvCriticalSection lock;
  return lock;
}
OvString g_sessionPath;
bool g_firstOpen = true;
bool g_gaveUp = false;
bool g_askedOnce = false;

CKavrelPlextonImpl* g_instance = nullptr;
OvCriticalSection& AcquireLock() {
  static OvCriticalSection lock;
  return lock;
}
OvCriticalSection& ThreadLock() {
  static OvCriticalSection lock;
  return lock;
}
OvCriticalSection& RemovalLock() {
  static OvCriticalSection lock;
  return lock;
}
std::vector<ULONGLONG>& PendingRemovals() {
  static std::vector<ULONGLONG> pending;
  return pending;
}
HANDLE g_hThread = nullptr;
std::atomic<bool> g_shuttingDown{false};
// The create requests made and the last one the thread answered: a waiter
// knows its own answer from the answer to an earlier request (create-done
// is one event for every waiter, and a request made inside another one's
// wait may take the answer meant for the outer one).
std::atomic<unsigned long> g_requested{0};
std::atomic<unsigned long> g_answered{0};

struct Events {
  HANDLE quit = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE createRequest = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE createDone = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
};
Events& TheEvents() {
  static Events events;
  return events;
}

struct BStr {
  explicit BStr(const wchar_t* text) : value(::SysAllocString(text)) {}
  ~BStr() { ::SysFreeString(value); }
  BStr(const BStr&) = delete;
  BStr& operator=(const BStr&) = delete;
  BSTR value;
};

template <class I>
void ReleaseAndClear(I*& p) {
  if (p != nullptr) p->Release();
  p = nullptr;
}

OvString FolderOf(const OvString& path) {
  const int slash = path.ReverseFind(L'\\');
  return slash >= 0 ? path.Left(slash) : OvString();
}

bool FileExists(const OvString& path) {
  return ::GetFileAttributesW(static_cast<const wchar_t*>(path)) != INVALID_FILE_ATTRIBUTES;
}

// The filter callback of a query: asks its owner about each candidate.
class CKavrelSearchCallback final : public IPlextonCallback {
 public:
  explicit CKavrelSearchCallback(IKavrelSearchOwner* owner) : m_pOwner(owner) {
    if (m_pOwner != nullptr) m_pOwner->AddRef();
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    if (out != nullptr) *out = nullptr;
    return kNotImplemented;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_nRefs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_nRefs;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE OnCandidate(ULONG low, ULONG high, float* weight) override {
    if (weight != nullptr) *weight = 1.0f;
    if (m_pOwner == nullptr) return S_OK;
    return m_pOwner->OnSearchCandidate(low, high, weight) ? S_OK : E_FAIL;
  }

 private:
  ~CKavrelSearchCallback() {
    if (m_pOwner != nullptr) m_pOwner->Release();
  }
  std::atomic<ULONG> m_nRefs{0};
  IKavrelSearchOwner* m_pOwner;
};

std::atomic<KavrelNoticeSink> g_noticeSink{nullptr};

void Notice(UINT id, const wchar_t* text, UINT flags) {
  if (KavrelNoticeSink sink = g_noticeSink.load()) {
    sink(id, text, flags);
    return;
  }
  CBaseInformationDlg<void>::PostFromAnyThread(text, id, flags, nullptr, nullptr);
}

int Ask(UINT id, const wchar_t* text, UINT style) {
  return CBaseInformationDlg<void>::ShowFromAnyThread(text, id, style, -1, nullptr, nullptr);
}

// ---- waits of the GUI thread ----------------------------------------------------------
// The SDK thread asks the user (the database guard's questions) while a
// request waits for it, and its box needs the GUI thread: a box of its own
// thread hands the activation over to the GUI thread's active window, a
// box of a framework thread is sent to the main window. So the GUI thread
// never just blocks on the SDK thread: while it waits it serves what other
// threads send it (nothing posted, no input, so no half-built window of its
// own is entered meanwhile). Other threads wait as before.

bool OnGuiThread() {
  CWinApp* app = AfxGetApp();
  return app != nullptr && app->m_nThreadID == ::GetCurrentThreadId();
}

// Enters a lock that another thread may hold while it waits for the SDK
// thread.
void EnterServing(OvCriticalSection& lock) {
  if (!OnGuiThread()) {
    lock.Lock();
    return;
  }
  while (!lock.TryLock()) CBaseInformationDlg<void>::WaitServingRequests(0, nullptr, false, 10);
}

// Waits for any of the handles without a limit, as WaitForMultipleObjects.
DWORD WaitServing(DWORD count, const HANDLE* handles) {
  if (!OnGuiThread()) return ::WaitForMultipleObjects(count, handles, FALSE, INFINITE);
  return CBaseInformationDlg<void>::WaitServingRequests(count, handles, false, INFINITE);
}

}  // namespace

void SetKavrelNoticeSink(KavrelNoticeSink sink) { g_noticeSink = sink; }

// ---- counted object ------------------------------------------------------------------

CKavrelPlextonImpl::CKavrelPlextonImpl() : m_pVisCache(std::make_unique<CKavrelVisCache>()) {
  ++g_liveImpl;
  // Every new instance reads the module's version again.
  g_sdkVersion = 0;
}

CKavrelPlextonImpl::~CKavrelPlextonImpl() {
  Unload();
  if (m_hDatabaseMutex != nullptr) {
    ::ReleaseMutex(m_hDatabaseMutex);
    ::CloseHandle(m_hDatabaseMutex);
    m_hDatabaseMutex = nullptr;
  }
  --g_liveImpl;
}

HRESULT CKavrelPlextonImpl::QueryInterface(const void*, void** out) {
  if (out != nullptr) *out = nullptr;
  return kNotImplemented;
}
ULONG CKavrelPlextonImpl::AddRef() { return ++m_nRefs; }
ULONG CKavrelPlextonImpl::Release() {
  const ULONG left = --m_nRefs;
  if (left == 0) delete this;
  return left;
}
long CKavrelPlextonImpl::GetLiveInstances() { return g_liveImpl.load(); }

// ---- owner -------------------------------------------------------------------------

bool CKavrelPlextonImpl::Initialise() {
  OvCriticalSectionLock hold(m_lock);
  if (IsReady()) return true;
  if (AcquireDatabaseAccess()) {
    if (OpenSession()) {
      m_bReady = 1;
      FlushPendingRemovals();
    } else {
      Unload();
    }
  }
  return IsReady();
}

bool CKavrelPlextonImpl::AcquireDatabaseAccess() {
  if (g_moduleLoaded && m_pRoot != nullptr) return true;
  if (m_hDatabaseMutex != nullptr) return true;  // held since an earlier open
  OvString name;
  GetSessionGuardName(name);
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, static_cast<const wchar_t*>(name));
  if (mutex == nullptr) return false;
  bool first = true;
  for (;;) {
    const DWORD waited = ::WaitForSingleObject(mutex, first ? 1000 : 10000);
    first = false;
    if (waited == WAIT_OBJECT_0) {
      g_gaveUp = false;
      m_hDatabaseMutex = mutex;
      return true;
    }
    int answer = IDCANCEL;
    if (waited == WAIT_TIMEOUT && !g_gaveUp) {
      if (!g_askedOnce) {
        g_askedOnce = true;
        answer = Ask(59817,
                     L"Der Zugriff auf die Lirum-Datenbank ist derzeit nicht m\u00f6glich. Eine andere Anwendung "
                     L"verwendet die Funktion. Setzen Sie den Vorgang fort, indem Sie die andere Anwendung beenden "
                     L"und auf \"Wiederholen\" klicken.",
                     0x15);
        if (answer == IDRETRY) continue;
      } else {
        answer = Ask(59830,
                     L"Die Lirum-Funktionen werden von einem anderen Programm verwendet. Wollen Sie auf die "
                     L"Freigabe aus dem anderen Programm warten?",
                     0x24);
        if (answer == IDYES) continue;
      }
    }
    g_gaveUp = true;
    ::CloseHandle(mutex);
    return false;
  }
}

void CKavrelPlextonImpl::GetSessionGuardName(OvString& name) {
  // One guard per session file: programs that share it (the same library)
  // take turns, a program with a library of its own (another home, a
  // test's private one) is not held up by this one.
  OvString session;
  GetSessionFilePath(session);
  uint32_t hash = 2166136261u;
  for (int i = 0; i < session.GetLength(); ++i) hash = (hash ^ static_cast<uint32_t>(session[i])) * 16777619u;
  wchar_t text[160];
  std::swprintf(text, 160, L"%ls.%08x", kDatabaseMutex, hash);
  name = text;
}

void CKavrelPlextonImpl::DropSessionCopy() {
  OvCriticalSectionLock hold(m_copyLock);
  ReleaseAndClear(m_pSessionCopy);
}

bool CKavrelPlextonImpl::OpenSession() {
  OvCriticalSectionLock hold(m_lock);
  DropSessionCopy();
  ResetVisCache();
  m_pendingAdditions.clear();
  ReleaseAndClear(m_pSession);
  OvString path;
  GetSessionFilePath(path);
  BindVisCache(path);
  const bool existing = FileExists(path);
  // Without a session, one of the older format beside it is taken over.
  OvString older;
  if (!existing) {
    const int dot = path.ReverseFind(L'.');
    const int slash = path.ReverseFind(L'\\');
    if (dot > slash) {
      older = path.Left(dot) + L".ses2";
      if (!FileExists(older)) older = OvString();
    }
  }
  if ((!g_moduleLoaded || m_pRoot == nullptr) && !BindServerRoot()) return false;
  const OvString configuration = FolderOf(GetProgramFilePath()) + L"\\cfg_session.esc";
  BStr session(static_cast<const wchar_t*>(path));
  BStr config(static_cast<const wchar_t*>(configuration));
  if (session.value == nullptr || config.value == nullptr) return false;
  HRESULT result = S_OK;
  if (existing) {
    // The server checks the file in place first; a file it refuses stays
    // as it is and the technology is unavailable.
    if (m_pRoot->ConvertSession(session.value, config.value, session.value, 0) != S_OK) return false;
    result = m_pRoot->OpenSession(session.value, 0, &m_pSession);
  } else if (older.GetLength() > 0 && ConvertOlderSession(older, path, session.value, config.value)) {
    result = S_OK;
  } else {
    result = m_pRoot->CreateSession(session.value, config.value, 0, &m_pSession);
  }
  if (!(result == S_OK || (existing && result == kReopened)) || m_pSession == nullptr) {
    ReleaseAndClear(m_pSession);
    return false;
  }
  GetScanLength();
  if (g_firstOpen) {
    g_firstOpen = false;
    SynchronizeWithLibrary();
  }
  // The saved axis values serve while they fit the session: its file's
  // time when bound and its track count now (the load checks both).
  LONG tracks = 0;
  if (m_pSession->GetTrackCount(&tracks) == S_OK && tracks > 0) MarkVisCacheForLoad(true, static_cast<int>(tracks));
  if (result == kReopened) m_bChanged = 0;
  OvCriticalSectionLock copy(m_copyLock);
  m_pSession->AddRef();
  m_pSessionCopy = m_pSession;
  return true;
}

bool CKavrelPlextonImpl::BindServerRoot() {
  g_moduleLoaded = true;
  IClassFactory* factory = nullptr;
  if (PlextonDllGetClassObject(CLSID_PlextonRoot, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK ||
      factory == nullptr) {
    FreeModule();
    return false;
  }
  const HRESULT made = factory->CreateInstance(nullptr, IID_IPlextonRoot, reinterpret_cast<void**>(&m_pRoot));
  if (made != S_OK || m_pRoot == nullptr) {
    factory->Release();
    FreeModule();
    return false;
  }
  // The root's version must be the module's own, of the 3.0 or 3.1 line.
  ULONG major = 0, minor = 0, build = 0;
  const ULONGLONG version = GetSdkVersion();
  bool accepted = m_pRoot->GetVersion(&major, &minor, &build) == S_OK && major == kSdkMajor &&
                  minor <= kSdkLastMinor && ((static_cast<ULONGLONG>(major) << 16) + minor) == (version >> 32) &&
                  build == static_cast<ULONG>(version & 0xFFFFFFFFu);
  if (accepted) {
    const OvString folder = FolderOf(GetProgramFilePath()) + L"\\Plexton";
    BStr option(static_cast<const wchar_t*>(folder));
    accepted = m_pRoot->SetOption(kOptionDataFolder, option.value) == S_OK;
  }
  factory->Release();
  if (!accepted) {
    ReleaseAndClear(m_pRoot);
    FreeModule();
    return false;
  }
  return true;
}

bool CKavrelPlextonImpl::ConvertOlderSession(const OvString& older, const OvString& path, BSTR session,
                                             BSTR configuration) {
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, kOlderDatabaseMutex);
  if (mutex == nullptr) return false;
  const DWORD waited = ::WaitForSingleObject(mutex, 1000);
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
    Notice(kOlderProgramBusy, kOlderProgramBusyText, MB_ICONEXCLAMATION);
    ::CloseHandle(mutex);
    return false;
  }
  CThreadedProgressDlg* progress = CThreadedProgressDlg::CreateInstance();
  progress->AddRef();
  progress->Create(kConversionTemplate, nullptr);
  progress->SetText1(kConversionText);
  CKavrelMigrationCallback* callback = CKavrelMigrationCallback::Create();
  bool converted = false;
  if (callback == nullptr || m_pRoot->BeginConversion(callback) != S_OK) {
    ::DeleteFileW(static_cast<const wchar_t*>(path));
  } else {
    BStr source(static_cast<const wchar_t*>(older));
    if (source.value != nullptr && m_pRoot->ConvertSession(source.value, configuration, session, 1) == S_OK &&
        m_pRoot->OpenSession(session, 0, &m_pSession) == S_OK && m_pSession != nullptr) {
      converted = true;
      callback->SetDone();
    }
    m_pRoot->EndConversion();
    if (!converted) {
      ReleaseAndClear(m_pSession);
      ::DeleteFileW(static_cast<const wchar_t*>(path));
    }
  }
  ::ReleaseMutex(mutex);
  progress->DestroyAsync();
  progress->Release();
  if (callback != nullptr) callback->Release();
  ::CloseHandle(mutex);
  // The older file stays as it is; the user learns why the titles are
  // analysed again.
  if (!converted) Notice(kOlderSessionNotTaken, kOlderSessionNotTakenText, MB_ICONINFORMATION);
  return converted;
}

void CKavrelPlextonImpl::FreeModule() {
  // The server is linked into the program: there is no module to wait for
  // and free, only the mark that the next open binds it again.
  g_moduleLoaded = false;
}

void CKavrelPlextonImpl::Unload() {
  DropSessionCopy();
  {
    OvCriticalSectionLock hold(m_lock);
    ReleaseAndClear(m_pEnumerator);
    m_bEnumerating = false;
    ReleaseAndClear(m_pSession);
    ReleaseAndClear(m_pRoot);
  }
  if (g_moduleLoaded) {
    FreeModule();
    OvString path;
    GetSessionFilePath(path);
    SaveVisCache(path);
    ResetVisCache();
    m_pendingAdditions.clear();
  }
}

void CKavrelPlextonImpl::DiscardSession() {
  if (!IsReady()) return;
  OvString path;
  GetSessionFilePath(path);
  DropSessionCopy();
  ResetVisCache();
  m_pendingAdditions.clear();
  ReleaseAndClear(m_pEnumerator);
  m_bEnumerating = false;
  ReleaseAndClear(m_pSession);
  ReleaseAndClear(m_pRoot);
  FreeModule();
  if (FileExists(path)) ::DeleteFileW(static_cast<const wchar_t*>(path));
  m_bReady = 0;
}

void CKavrelPlextonImpl::CleanUpSession() {
  OvCriticalSectionLock hold(m_lock);
  if (!IsReady()) return;
  FlushPendingRemovals();
  m_pSession->CleanUp();
}

void CKavrelPlextonImpl::Abort() {
  IPlextonSession* session = nullptr;
  {
    OvCriticalSectionLock hold(m_copyLock);
    session = m_pSessionCopy;
    if (session != nullptr) session->AddRef();
  }
  if (session == nullptr) return;
  session->Abort(0);
  session->Release();
}

void CKavrelPlextonImpl::GetSessionFilePath(OvString& path) {
  OvCriticalSectionLock hold(SettingsLock());
  if (g_sessionPath.IsEmpty()) {
    // The library database's folder first.
    ovdba::TOVDBPtr<ovdba::CDBAccessMap> map;
    OvOSAL::OvPath database;
    if (ovdba::CDBAccessMap::GetInstance(map, false) && map && map->GetDatabasePath(database) == 0) {
      const OvString folder = FolderOf(OvString(database.ToString()));
      if (!folder.IsEmpty()) g_sessionPath = folder + L"\\" + kSessionName;
    }
  }
  if (g_sessionPath.IsEmpty()) {
    wchar_t appData[MAX_PATH] = {};
    if (::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, appData) == S_OK && appData[0] != 0) {
      OvString folder(appData);
      if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] == L'\\') folder = folder.Left(folder.GetLength() - 1);
      folder += L"\\Orvel";
      if (!FileExists(folder)) ::CreateDirectoryW(static_cast<const wchar_t*>(folder), nullptr);
      if (FileExists(folder)) g_sessionPath = folder + L"\\" + kSessionName;
    }
  }
  if (g_sessionPath.IsEmpty()) {
    const OvString folder = FolderOf(GetProgramFilePath());
    if (!folder.IsEmpty()) g_sessionPath = folder + L"\\" + kSessionName;
  }
  if (g_sessionPath.IsEmpty()) g_sessionPath = OvString(L"C:\\") + kSessionName;
  path = g_sessionPath;
}

ULONGLONG CKavrelPlextonImpl::GetSdkVersion() {
  // The server's version resource (it is linked into the program).
  if (g_sdkVersion == 0) g_sdkVersion = PlextonModuleVersion();
  return g_sdkVersion;
}

DWORD CKavrelPlextonImpl::GetScanLength() {
  OvCriticalSectionLock hold(SettingsLock());
  if (g_scanLength.load() < 0) {
    DWORD value = 90000;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      DWORD read = 0, size = sizeof read, type = 0;
      if (::RegQueryValueExW(key, L"ScanLen3", nullptr, &type, reinterpret_cast<BYTE*>(&read), &size) ==
              ERROR_SUCCESS &&
          size == sizeof read)
        value = read;
      ::RegCloseKey(key);
    }
    g_scanLength = value;
  }
  return static_cast<DWORD>(g_scanLength.load());
}

bool CKavrelPlextonImpl::ResetAllAnalyses() {
  CKavrelPlextonLock guard(kModeExclusive);
  CPLGenLibrary library;
  std::vector<int> analysed;
  if (!library.ReadAnalysedFileIds(analysed)) return false;
  bool all = true;
  for (int id : analysed) all = library.ClearAnalysed(id) && all;
  return all;
}

void CKavrelPlextonImpl::SetScanLength(DWORD milliseconds) {
  OvCriticalSectionLock hold(SettingsLock());
  g_scanLength = milliseconds;
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSettingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
    return;
  ::RegSetValueExW(key, L"ScanLen3", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&milliseconds), sizeof milliseconds);
  ::RegCloseKey(key);
}

// ---- thread, shared instance, scoped access ---------------------------------------

UINT CKavrelPlextonImpl::ThreadProc(LPVOID) {
  if (FAILED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
    OvCriticalSectionLock hold(ThreadLock());
    if (g_hThread != nullptr) ::CloseHandle(g_hThread);
    g_hThread = nullptr;
    return 0;
  }
  Events& events = TheEvents();
  const HANDLE handles[3] = {events.quit, events.release, events.createRequest};
  for (;;) {
    const DWORD waited = ::WaitForMultipleObjects(3, handles, FALSE, INFINITE);
    if (waited == WAIT_OBJECT_0 + 2) {
      ::ResetEvent(events.createRequest);
      // Every request made until now is answered by this one.
      const unsigned long request = g_requested.load();
      ServeCreateRequest();
      g_answered = request;
      ::SetEvent(events.createDone);
      continue;
    }
    if (waited == WAIT_OBJECT_0 + 1) {
      // Nothing raises the release request (its threshold is 0).
      ::ResetEvent(events.release);
      continue;
    }
    break;  // quit, or the wait failed
  }
  ::CoUninitialize();
  return 0;
}

void CKavrelPlextonImpl::ServeCreateRequest() {
  // The pointer changes under the thread lock (Shutdown and IsAlive read it
  // there); the initialisation runs outside it with a reference of its own,
  // since it may ask the user and a shut-down may drop the process's
  // reference meanwhile.
  CKavrelPlextonImpl* instance = nullptr;
  {
    OvCriticalSectionLock hold(ThreadLock());
    if (g_instance == nullptr) {
      g_instance = new CKavrelPlextonImpl;
      g_instance->AddRef();
    }
    instance = g_instance;
    instance->AddRef();
  }
  if (!instance->Initialise()) {
    OvCriticalSectionLock hold(ThreadLock());
    if (g_instance == instance) {
      g_instance = nullptr;
      instance->Release();
    }
  }
  instance->Release();
}

void CKavrelPlextonImpl::StartThread() {
  OvCriticalSectionLock hold(ThreadLock());
  if (g_hThread != nullptr || g_shuttingDown) return;
  TheEvents();
  // Ours until it runs; from then on it deletes itself when it ends.
  std::unique_ptr<COVJorvoThread> thread(COVJorvoThread::Create(&CKavrelPlextonImpl::ThreadProc, nullptr,
                                                                L"Plexton SDK HotFix", THREAD_PRIORITY_IDLE, 0,
                                                                CREATE_SUSPENDED));
  if (thread == nullptr) return;
  HANDLE duplicate = nullptr;
  if (!::DuplicateHandle(::GetCurrentProcess(), static_cast<HANDLE>(*thread), ::GetCurrentProcess(), &duplicate, 0,
                         FALSE, DUPLICATE_SAME_ACCESS))
    return;
  g_hThread = duplicate;
  thread->m_bAutoDelete = TRUE;
  thread.release()->ResumeThread();
}

bool CKavrelPlextonImpl::Acquire(CKavrelPlextonImpl** out, int mode) {
  if (out == nullptr || *out != nullptr) return false;
  EnterServing(AcquireLock());
  bool ready = false;
  {
    OvCriticalSectionLock hold(ThreadLock());
    ready = g_instance != nullptr && g_instance->IsReady();
  }
  if (mode == kModeExclusive && !ready) {
    OvString path;
    GetSessionFilePath(path);
    if (FileExists(path)) ::DeleteFileW(static_cast<const wchar_t*>(path));
    return true;  // the acquire lock stays held for the guard
  }
  StartThread();
  // A handle of the thread's own beside create-done: a thread that ended
  // before it took this request (the quit of a shut-down that came first,
  // a failed wait) never answers, and the request fails instead of
  // waiting for ever. Shutdown may close the shared handle meanwhile.
  HANDLE thread = nullptr;
  {
    OvCriticalSectionLock hold(ThreadLock());
    if (g_hThread != nullptr)
      ::DuplicateHandle(::GetCurrentProcess(), g_hThread, ::GetCurrentProcess(), &thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
  }
  if (thread == nullptr) {
    AcquireLock().Unlock();
    return false;
  }
  const unsigned long request = ++g_requested;
  ::SetEvent(TheEvents().createRequest);
  const HANDLE answers[2] = {TheEvents().createDone, thread};
  // The GUI thread may make a request of its own while it waits here (a
  // box shown for another thread runs its own message loop); whichever wait
  // takes create-done, each one goes on only once its own request was
  // answered.
  DWORD waited = WAIT_OBJECT_0;
  while (g_answered.load() < request) {
    waited = WaitServing(2, answers);
    if (waited != WAIT_OBJECT_0) break;
  }
  ::CloseHandle(thread);
  bool got = false;
  if (waited == WAIT_OBJECT_0) {
    OvCriticalSectionLock hold(ThreadLock());
    if (g_instance != nullptr) {
      g_instance->AddRef();
      *out = g_instance;
      got = true;
    }
  }
  AcquireLock().Unlock();
  return got;
}

bool CKavrelPlextonImpl::LockIfReady() {
  m_lock.Lock();
  if (IsReady()) {
    FlushPendingRemovals();
    return true;
  }
  m_lock.Unlock();
  return false;
}

void CKavrelPlextonImpl::UnlockIfReady(bool force) {
  if (IsReady() || force) m_lock.Unlock();
}

bool CKavrelPlextonImpl::IsAlive() {
  OvCriticalSectionLock hold(ThreadLock());
  return g_instance != nullptr;
}

bool CKavrelPlextonImpl::ClearChanged() {
  m_bChanged = 0;
  return true;
}

bool CKavrelPlextonImpl::Shutdown() {
  g_shuttingDown = true;
  // The wait runs outside the thread lock: the thread takes it on its way
  // (the pointer of a create request, its handle when it ends early).
  HANDLE thread = nullptr;
  {
    OvCriticalSectionLock hold(ThreadLock());
    if (g_hThread != nullptr)
      ::DuplicateHandle(::GetCurrentProcess(), g_hThread, ::GetCurrentProcess(), &thread, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
  }
  if (thread != nullptr) {
    DWORD code = 0;
    if (::GetExitCodeThread(thread, &code) && code == kStillActive) {
      ::SetEvent(TheEvents().quit);
      if (::WaitForSingleObject(thread, kShutdownWaitMs) != WAIT_OBJECT_0) {
        // Still in a create request (an initialisation that waits for the
        // instance lock or for the user): the instance stays with it, and
        // a later call finishes the shut-down.
        ::CloseHandle(thread);
        ovdba::CLogEntry(3) << L"CKavrelPlextonImpl::Shutdown: \"Plexton SDK HotFix\" did not stop within "
                            << static_cast<int>(kShutdownWaitMs) << L" ms";
        return false;
      }
    }
    ::CloseHandle(thread);
  }
  CKavrelPlextonImpl* instance = nullptr;
  {
    OvCriticalSectionLock hold(ThreadLock());
    if (g_hThread != nullptr) ::CloseHandle(g_hThread);
    g_hThread = nullptr;
    instance = g_instance;
    g_instance = nullptr;
  }
  if (instance != nullptr) instance->Release();
  return true;
}

void CKavrelPlextonImpl::AllowRestartAfterShutdown() {
  OvCriticalSectionLock hold(ThreadLock());
  if (g_hThread != nullptr || g_instance != nullptr) return;
  // The quit request of the shut-down stays set; a new thread must not see it.
  ::ResetEvent(TheEvents().quit);
  ::ResetEvent(TheEvents().createRequest);
  g_shuttingDown = false;
  g_firstOpen = true;
}

void CKavrelPlextonImpl::FlushPendingRemovals() {
  OvCriticalSectionLock hold(RemovalLock());
  std::vector<ULONGLONG>& pending = PendingRemovals();
  if (pending.empty()) return;
  for (ULONGLONG tuid : pending) {
    if (m_pSession != nullptr &&
        m_pSession->RemoveTrack(static_cast<ULONG>(tuid), static_cast<ULONG>(tuid >> 32)) == S_OK) {
      m_pendingAdditions.erase(std::remove(m_pendingAdditions.begin(), m_pendingAdditions.end(), tuid),
                               m_pendingAdditions.end());
      RemoveVisCacheRow(tuid);
      m_bChanged = 1;
    }
  }
  // A failed removal is not retried.
  pending.clear();
}

void CKavrelPlextonImpl::QueueTrackRemoval(ULONGLONG tuid) {
  if (tuid == 0) return;
  {
    OvCriticalSectionLock hold(RemovalLock());
    PendingRemovals().push_back(tuid);
  }
  // Flush now only when nobody works on the instance; never wait here.
  if (!AcquireLock().TryLock()) return;
  CKavrelPlextonImpl* instance = nullptr;
  {
    OvCriticalSectionLock hold(ThreadLock());
    if (g_instance != nullptr && g_instance->IsReady()) {
      instance = g_instance;
      instance->AddRef();
    }
  }
  AcquireLock().Unlock();
  if (instance == nullptr) return;
  if (instance->m_lock.TryLock()) {
    instance->FlushPendingRemovals();
    instance->m_lock.Unlock();
  }
  instance->Release();
}

void CKavrelPlextonImpl::QueueFileForAnalysis(CFileInfo& file) {
  if (file.GetMediaClass() != CFileInfo::eMediaAudio || !file.HasFileID()) return;
  QueueTrackRemoval(GetAnalysedTuid(static_cast<DWORD>(file.GetFileID())));
}

CKavrelPlextonLock::CKavrelPlextonLock(int mode) : m_nMode(mode) {
  CKavrelPlextonImpl* instance = nullptr;
  if (CKavrelPlextonImpl::Acquire(&instance, mode)) {
    if (instance != nullptr) {
      EnterServing(instance->m_lock);
      if (instance->IsReady()) {
        instance->FlushPendingRemovals();
        m_bLocked = true;
        m_pInstance = instance;
        if (mode == CKavrelPlextonImpl::kModeExclusive) instance->DiscardSession();
        return;
      }
      instance->m_lock.Unlock();
    } else if (mode == CKavrelPlextonImpl::kModeExclusive) {
      return;  // holds the acquire lock
    }
  }
  m_nMode = CKavrelPlextonImpl::kModeNormal;
  if (instance != nullptr) instance->Release();
}

CKavrelPlextonLock::~CKavrelPlextonLock() {
  if (m_pInstance != nullptr) {
    if (m_pInstance->IsReady() || m_bLocked) m_pInstance->m_lock.Unlock();
    m_pInstance->Release();
  } else if (m_nMode == CKavrelPlextonImpl::kModeExclusive) {
    AcquireLock().Unlock();
  }
}

// ---- queries -----------------------------------------------------------------------

bool CKavrelPlextonImpl::TuidToFileId(ULONGLONG tuid, DWORD& fileId) {
  if (tuid - 1 > 0xFFFFFFFFull) return false;  // also TUID 0
  fileId = static_cast<DWORD>(tuid - 1);
  return true;
}

ULONGLONG CKavrelPlextonImpl::FileIdToTuid(DWORD fileId) { return static_cast<ULONGLONG>(fileId) + 1; }

ULONGLONG CKavrelPlextonImpl::GetAnalysedTuid(DWORD fileId) {
  CPLGenLibrary library;
  CFileInfo record;
  if (!library.LoadFileInfoById(static_cast<int>(fileId), record)) return 0;
  return IsAnalysedState(record.GetAnalysisState()) ? FileIdToTuid(fileId) : 0;
}

bool CKavrelPlextonImpl::FindSimilar(CFileInfo* source, CKavrelParameters2& parameters, TKavrelRespondList& results,
                                     CKavrelRestriction* restriction, ULONGLONG tuid, IPlextonCallback* filter) {
  return QueryCore(ESource::kFile, source, nullptr, parameters, results, restriction, tuid, filter);
}

bool CKavrelPlextonImpl::FindSimilarToAnalysis(CKavrelAudioChamber* source, CKavrelParameters2& parameters,
                                               TKavrelRespondList& results, CKavrelRestriction* restriction,
                                               IPlextonCallback* filter) {
  if (source == nullptr) return false;
  return QueryCore(ESource::kAnalysis, nullptr, source, parameters, results, restriction, 0, filter);
}

bool CKavrelPlextonImpl::FindByParameters(CKavrelParameters2& parameters, TKavrelRespondList& results,
                                          CKavrelRestriction* restriction, IPlextonCallback* filter) {
  return QueryCore(ESource::kParameters, nullptr, nullptr, parameters, results, restriction, 0, filter);
}

bool CKavrelPlextonImpl::QueryCore(ESource kind, CFileInfo* file, CKavrelAudioChamber* chamber,
                                   CKavrelParameters2& parameters, TKavrelRespondList& results,
                                   CKavrelRestriction* restriction, ULONGLONG tuid, IPlextonCallback* filter) {
  OvCriticalSectionLock hold(m_lock);
  if (!IsReady() || m_pSession == nullptr) return false;
  FlushPendingRemovals();
  if (kind == ESource::kFile && tuid == 0) {
    if (file == nullptr || !file->HasFileID()) return false;
    tuid = GetAnalysedTuid(static_cast<DWORD>(file->GetFileID()));
    if (tuid == 0) return false;
  }
  LONG count = parameters.GetCount();
  const float threshold = parameters.GetThreshold();
  if (chamber != nullptr) chamber->AddRef();
  bool restricted = false;
  if (restriction != nullptr && restriction->m_pTrackList != nullptr) {
    LONG listed = 0, tracks = 0;
    if (restriction->m_pTrackList->GetCount(&listed) == S_OK && m_pSession->GetTrackCount(&tracks) == S_OK &&
        listed >= kMinRestrictionTracks && tracks >= kMinRestrictionTracks)
      restricted = m_pSession->SetRestriction(restriction->m_pTrackList) == S_OK;
  }
  bool filtered = false;
  if (filter != nullptr) filtered = m_pSession->SetFilter(filter) == S_OK;
  IPlextonResultList* answers = nullptr;
  HRESULT result = E_FAIL;
  switch (kind) {
    case ESource::kFile:
      result = m_pSession->FindSimilarToTrack(static_cast<ULONG>(tuid), static_cast<ULONG>(tuid >> 32), count,
                                              parameters.GetMode(), &answers);
      break;
    case ESource::kAnalysis:
      result = m_pSession->FindSimilarToAnalysis(chamber->GetAnalyzer(), count, 0, parameters.GetMode(), &answers);
      break;
    case ESource::kParameters: {
      if (count < 0) {
        LONG tracks = 0;
        if (m_pSession->GetTrackCount(&tracks) == S_OK) count = tracks;
      }
      const CKavrelParameters2::TParameters& map = parameters.Parameters();
      if (count <= 0 || map.empty()) {
        result = E_INVALIDARG;
        break;
      }
      result = m_pSession->ResetParameters(4);
      for (const auto& [key, value] : map) {
        if (result < 0) break;
        result = m_pSession->SetParameter(key, value, 4);
      }
      if (result >= 0) {
        result = m_pSession->FindByParameters(count, &answers);
        m_pSession->ResetParameters(4);
      }
      break;
    }
  }
  // The filter and restriction belong to this query only: undo both even
  // when one was not set.
  m_pSession->ClearFilter();
  m_pSession->ClearRestriction();
  (void)filtered;
  (void)restricted;
  bool appended = false;
  LONG n = 0;
  if (result == S_OK && answers != nullptr && answers->GetCount(&n) == S_OK) {
    for (LONG i = 0; i < n; ++i) {
      ULONGLONG answer = 0;
      float similarity = 0;
      if (answers->GetAt(i, &answer, &similarity) != S_OK || similarity < threshold) continue;
      auto* respond = new CKavrelRespond2;
      respond->AddRef();
      respond->Set(kind == ESource::kFile ? file : nullptr, answer, std::min(similarity, 1.0f));
      results.push_back(respond);
      appended = true;
    }
  }
  if (answers != nullptr) answers->Release();
  if (chamber != nullptr) chamber->Release();
  return appended;
}

int CKavrelPlextonImpl::GetHalfTrackCount() {
  OvCriticalSectionLock hold(m_lock);
  if (!IsReady() || m_pSession == nullptr) return 0;
  FlushPendingRemovals();
  LONG count = 0;
  if (m_pSession->GetTrackCount(&count) == S_OK) return count / 2;
  return count;
}

int CKavrelPlextonImpl::GetMaxResults() {
  OvCriticalSectionLock hold(m_lock);
  if (!IsReady() || m_pSession == nullptr) return 0;
  FlushPendingRemovals();
  LONG count = 0;
  return m_pSession->GetTrackCount(&count) == S_OK && count > 0 ? static_cast<int>(count) : 0;
}

bool CKavrelPlextonImpl::CreateSearchCallback(IKavrelSearchOwner* owner, IPlextonCallback** out) {
  if (out == nullptr || *out != nullptr || owner == nullptr) return false;
  OvCriticalSectionLock hold(m_lock);
  if (!IsReady()) return false;
  FlushPendingRemovals();
  auto* callback = new CKavrelSearchCallback(owner);
  callback->AddRef();
  *out = callback;
  return true;
}

bool CKavrelPlextonImpl::IsTrackAnalysedInLibrary(ULONGLONG tuid, DWORD& fileId) {
  if (tuid < 1 || tuid > 0x100000000ull) return false;
  fileId = static_cast<DWORD>(tuid - 1);
  return GetAnalysedTuid(fileId) != 0;
}

int CKavrelPlextonImpl::CollectAnalysedFiles(std::vector<DWORD>* fileIds) {
  OvCriticalSectionLock hold(m_lock);
  if (!IsReady() || m_pSession == nullptr) return -1;
  FlushPendingRemovals();
  if (!m_bEnumerating) {
    m_bEnumerating = true;
    ReleaseAndClear(m_pEnumerator);
    const HRESULT result = m_pSession->EnumerateTracks(&m_pEnumerator);
    if (result != S_OK) {
      m_bEnumerating = false;
      return result < 0 ? -1 : 0;
    }
  }
  LONG n = 0;
  const HRESULT counted = m_pEnumerator->GetCount(&n);
  if (counted != S_OK) return counted < 0 ? -1 : n;
  size_t stored = 0;
  if (n > 0 && fileIds != nullptr) {
    fileIds->assign(static_cast<size_t>(n), 0);
    for (LONG i = 0; i < n; ++i) {
      ULONGLONG tuid = 0;
      DWORD fileId = 0;
      if (m_pEnumerator->GetAt(i, &tuid) == S_OK && IsTrackAnalysedInLibrary(tuid, fileId))
        (*fileIds)[stored++] = fileId;
    }
  }
  // Only a walk that missed some tracks keeps its enumerator for the next
  // call; a count alone (or an empty session) would leave an old snapshot
  // that every later call answered from.
  if (n <= 0 || fileIds == nullptr || stored == static_cast<size_t>(n)) {
    ReleaseAndClear(m_pEnumerator);
    m_bEnumerating = false;
  }
  return n;
}

void CKavrelPlextonImpl::SynchronizeWithLibrary() {
  if (m_pSession == nullptr) return;
  std::set<ULONGLONG> unseen;
  IPlextonTrackList* tracks = nullptr;
  LONG count = 0;
  if (m_pSession->GetTracks(&tracks) != S_OK || tracks == nullptr || tracks->GetCount(&count) != S_OK) {
    if (tracks != nullptr) tracks->Release();
    return;  // a failed session call skips the comparison
  }
  for (LONG i = 0; i < count; ++i) {
    ULONGLONG tuid = 0;
    if (tracks->GetAt(i, &tuid) == S_OK) unseen.insert(tuid);
  }
  tracks->Release();
  CPLGenLibrary library;
  std::vector<int> analysed;
  // Without the library's word nothing is compared: every track of the
  // session would look unknown and be removed.
  if (!library.ReadAnalysedFileIds(analysed)) return;
  for (int id : analysed) {
    if (unseen.erase(FileIdToTuid(static_cast<DWORD>(id))) == 0) library.ClearAnalysed(id);
  }
  for (ULONGLONG tuid : unseen) {
    if (m_pSession->RemoveTrack(static_cast<ULONG>(tuid), static_cast<ULONG>(tuid >> 32)) == S_OK) {
      m_pendingAdditions.erase(std::remove(m_pendingAdditions.begin(), m_pendingAdditions.end(), tuid),
                               m_pendingAdditions.end());
      RemoveVisCacheRow(tuid);
      m_bChanged = 1;
    }
  }
}

bool CKavrelPlextonImpl::ExportProfiles(const ULONGLONG* tuids, int count, OvString& path, IPlextonCallback* filter) {
  if (tuids == nullptr || count <= 0) return false;
  OvCriticalSectionLock hold(m_lock);
  if (!IsReady() || m_pRoot == nullptr || m_pSession == nullptr) return false;
  FlushPendingRemovals();
  IPlextonTrackList* list = nullptr;
  if (m_pRoot->CreateTrackList(&list) < 0 || list == nullptr) return false;
  for (int i = 0; i < count; ++i) {
    const ULONG low = static_cast<ULONG>(tuids[i]), high = static_cast<ULONG>(tuids[i] >> 32);
    if (m_pSession->CheckTrack(low, high) != S_OK) continue;
    if (list->Add(low, high) < 0) {
      list->Release();
      return false;
    }
  }
  wchar_t temporary[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, temporary);
  OvString folder(temporary);
  if (folder.GetLength() > 0 && folder[folder.GetLength() - 1] != L'\\') folder += L"\\";
  for (int n = 0;; ++n) {
    OvString name;
    name.Format(L"PUs_%d.ses3", n);
    path = folder + name;
    if (!FileExists(path)) break;
  }
  const bool filtered = filter != nullptr && m_pSession->SetFilter(filter) == S_OK;
  BStr target(static_cast<const wchar_t*>(path));
  const bool exported = m_pSession->ExportProfiles(list, target.value) >= 0;
  if (filtered) m_pSession->ClearFilter();
  list->Release();
  return exported;
}

// ---- analysis of one file ------------------------------------------------------------

bool CKavrelPlextonImpl::CreateAudioChamber(CKavrelAudioChamber** out) {
  if (out == nullptr || *out != nullptr) return false;
  OvCriticalSectionLock hold(m_lock);
  if (!IsReady() || m_pRoot == nullptr || m_pSession == nullptr) return false;
  auto* chamber = new CKavrelAudioChamber;
  chamber->AddRef();
  chamber->m_nScanLength = GetScanLength();
  if (m_pRoot->CreateAnalyzer(CKavrelAudioChamber::kAnalysisRate, 2, &chamber->m_pAnalyzer) != S_OK || chamber->m_pAnalyzer == nullptr) {
    chamber->Release();
    return false;
  }
  AddRef();
  chamber->m_pOwner = this;
  m_pSession->AddRef();
  chamber->m_pSession = m_pSession;
  *out = chamber;
  return true;
}

void CKavrelPlextonImpl::NoteTrackStored(ULONGLONG tuid) {
  AddPendingAddition(tuid);
  m_bChanged = 1;
}
