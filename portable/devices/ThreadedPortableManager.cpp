/*
 * Merges the devices reported by several plug-in threads into one list and gives callers handles
 * that queue actions for them. The first scan or enumeration starts a thread for each accepted
 * plug-in library; found devices come back on the GUI thread through OnDeviceFound, where
 * AcceptDevice adds, replaces or refuses them. Thread index decides which plug-in keeps a device
 * that two of them report. Handles share the thread, identity and file list of their entry, so
 * they stay usable after the list changes. Threads, devices, listeners and settings each have
 * their own lock, and listeners are called with none of these held.
 */
#include "portable/devices/ThreadedPortableManager.h"

#include <algorithm>
#include <atomic>
#include <cwctype>

#include <log4cplus/loggingmacros.h>

#include "config/SettingsLibrary.h"
#include "foundation/OvLog4CPlus.h"
#include "foundation/OvPath.h"
#include "foundation/TextCase.h"
#include "platform/outside/IOvPU/DriveEject.h"
#include "platform/outside/IOvPU/PluginFolder.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/process/Modules.h"
#include "platform/win32/process/Threads.h"
#include "portable/actions/DeviceActions.h"

namespace portable {

namespace {

std::atomic<CThreadedPortableManager*> g_instance{nullptr};

std::wstring Lower(std::wstring s) {
  for (auto& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// Takes 0 for A up to 25 for Z, so 4 tests "E:\". A drive letter alone is not enough: reading the
// volume fails for a reader without a medium, and such a drive counts as absent.
bool DriveHasVolume(int drive) {
  wchar_t root[4] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', 0};
  UINT type = GetDriveTypeW(root);
  if (type == DRIVE_NO_ROOT_DIR || type == DRIVE_UNKNOWN) return false;
  DWORD serial = 0;
  return GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) != FALSE;
}

// Keeps the final backslash, so "C:\Apps\x.exe" gives "C:\Apps\" and a file name can be appended
// directly. A path that cannot be read has length 0 and gives an empty string.
std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring text(path, length);
  size_t slash = text.find_last_of(L'\\');
  return slash == std::wstring::npos ? std::wstring() : text.substr(0, slash + 1);
}

// Gives the worker thread its name: "C:\p\IOvPU_x.dll" becomes "IOvPU_x".
std::wstring FileStem(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

}  // namespace

// ---- CThreadedPortable ----

CThreadedPortable::CThreadedPortable(CPortableThread* thread, IPortableInfo* identity,
                                     CThreadedPortableFileList* fileList)
    : m_thread(thread), m_identity(identity), m_fileList(fileList) {}

bool CThreadedPortable::QueueAction(CPortableDeviceActionBase* action) {
  if (action == nullptr) return false;
  // A new action starts with a count of 0. This reference keeps it alive through the call, so that
  // Cancel below still has an object to work on after a refused Add.
  CRCPtr<CPortableDeviceActionBase> hold(action);
  if (m_fileList)
    action->SetTarget(m_identity.Get(), m_fileList.Get());
  else
    action->SetTarget(m_identity.Get());
  if (!m_thread->Add(action)) {
    // A caller that gets false has an action that is already cancelled and need not do it again.
    action->Cancel();
    return false;
  }
  return true;
}

bool CThreadedPortable::RemoveAction(CPortableDeviceActionBase* action) {
  if (action == nullptr) return false;
  return m_thread->Remove(action);
}

bool CThreadedPortable::GetNames(std::wstring& canonical, std::wstring& display) {
  canonical = m_identity->GetCanonicalName();
  display = m_identity->GetDisplayName();
  return true;
}

// Answers from the file list without waiting for the device. While the total is still 0, the first
// call queues one query and returns false, and later calls return true once the answer is stored.
// The out values are written in either case.
bool CThreadedPortable::GetCapacity(uint64_t* total, uint64_t* used) {
  uint64_t t = 0, u = 0;
  m_fileList->GetCapacity(&t, &u);
  if (total != nullptr) *total = t;
  if (used != nullptr) *used = u;
  std::lock_guard<std::mutex> hold(m_capacityLock);
  if (t != 0) {
    m_capacityAsked = true;
    return true;
  }
  // One query per handle: callers that ask again and again do not fill the queue while the first
  // answer is outstanding.
  if (m_capacityAsked) return false;
  m_capacityAsked = true;
  auto* query = new CPDAGetCapacity;
  CRCPtr<CThreadedPortableFileList> list = m_fileList;
  // The query is captured as a plain pointer because a counted one inside its own callback would
  // keep it alive for good. The list is counted, since this handle may be gone when the answer
  // comes.
  query->SetDoneCallback([query, list](bool ok) {
    if (ok) list->SetCapacity(query->GetTotal(), query->GetUsed());
  });
  QueueAction(query);
  return false;
}

bool CThreadedPortable::ScanDirectory(const std::wstring& path) {
  // An empty path means the root. Only this action decides the result; the capacity query after it
  // may fail unnoticed.
  if (!QueueAction(new CPDAScanDirectory(path.empty() ? std::wstring(L"\\") : path))) return false;
  // What the folder's change did to the free space (it stores itself).
  QueueAction(new CPDAGetCapacity);
  return true;
}

bool CThreadedPortable::GetDeviceId(std::wstring& out) {
  out = m_identity->GetDeviceId();
  return !out.empty();
}

// Works by identity, so it also cancels actions that other handles queued for the same device.
void CThreadedPortable::CancelActions() { m_thread->CancelDevice(m_identity.Get()); }

// False as soon as the thread's own list lacks the device, for example after a reinitialize and
// until the new scan finds it again, even though this handle still exists.
bool CThreadedPortable::IsConnected() { return m_thread->HasDevice(m_identity.Get()); }

bool CThreadedPortable::IsIPod() { return Lower(m_identity->GetDisplayName()).find(L"ipod") != std::wstring::npos; }

void CThreadedPortable::AddListener(IPortableDeviceListener* listener) {
  m_thread->AddDeviceListener(m_identity.Get(), listener);
}

void CThreadedPortable::RemoveListener(IPortableDeviceListener* listener) {
  m_thread->RemoveDeviceListener(m_identity.Get(), listener);
}

bool CThreadedPortable::GetProgress(double* fraction) { return m_thread->GetDeviceProgress(m_identity.Get(), fraction); }

// ---- CThreadedPortableManager ----

CThreadedPortableManager* CThreadedPortableManager::GetInstance() {
  if (CThreadedPortableManager* existing = g_instance.load()) return existing;
  auto* created = new CThreadedPortableManager;
  CThreadedPortableManager* expected = nullptr;
  // Two threads may both get here. The loser deletes its own object, which has started no threads
  // yet, and returns the winner's, which the failed exchange wrote into expected.
  if (!g_instance.compare_exchange_strong(expected, created)) {
    delete created;
    return expected;
  }
  return created;
}

// The pointer is cleared before the object is deleted, so no later GetInstance returns the dying
// one; it would create a new one.
void CThreadedPortableManager::DestroyInstance() { delete g_instance.exchange(nullptr); }

CThreadedPortableManager::CThreadedPortableManager() : m_driveTest(&DriveHasVolume) {}

CThreadedPortableManager::~CThreadedPortableManager() {
  std::vector<CRCPtr<CPortableThread>> threads;
  {
    // The list is moved out first, so the lock is not held during the joins, which may last as
    // long as a running action.
    std::unique_lock<std::shared_mutex> hold(m_threadLock);
    threads.swap(m_threads);
  }
  // Every thread is told to stop first, then each is waited for, so that
  // the threads end side by side; a notice still queued for the GUI thread
  // finds no listener.
  for (auto& t : threads) {
    t->SetDeviceFoundListener(nullptr);
    t->Stop();
  }
  for (auto& t : threads) t->Join();
  std::vector<Entry> devices;
  {
    std::lock_guard<std::mutex> hold(m_deviceLock);
    devices.swap(m_devices);
  }
}

void CThreadedPortableManager::SetPluginFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> hold(m_settingsLock);
  m_pluginFolder = folder;
  // ScanPlugins appends its file pattern directly to the folder, so the stored path must end in a
  // backslash. A folder set after the plug-in threads were started has no effect on them, as the
  // folder is searched only once.
  if (!m_pluginFolder.empty() && m_pluginFolder.back() != L'\\') m_pluginFolder += L'\\';
}

std::wstring CThreadedPortableManager::GetPluginFolder() {
  std::lock_guard<std::mutex> hold(m_settingsLock);
  return m_pluginFolder.empty() ? ProgramFolder() : m_pluginFolder;
}

// Replaces the check for a present volume. With an empty function, AcceptDevice takes a drive
// without a test.
void CThreadedPortableManager::SetDriveTest(DriveTest test) {
  std::lock_guard<std::mutex> hold(m_settingsLock);
  m_driveTest = std::move(test);
}

void CThreadedPortableManager::AddListener(IPortableManagerListener* listener) {
  if (listener == nullptr) return;
  std::lock_guard<std::mutex> hold(m_listenerLock);
  if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) m_listeners.push_back(listener);
}

void CThreadedPortableManager::RemoveListener(IPortableManagerListener* listener) {
  std::lock_guard<std::mutex> hold(m_listenerLock);
  std::erase(m_listeners, listener);
}

std::vector<IPortableManagerListener*> CThreadedPortableManager::Listeners() {
  std::lock_guard<std::mutex> hold(m_listenerLock);
  return m_listeners;
}

void CThreadedPortableManager::TellListChanged() {
  for (IPortableManagerListener* l : Listeners()) l->OnDeviceListChanged();
}

// Returns counted copies, so callers can queue work on the threads without holding the lock.
std::vector<CRCPtr<CPortableThread>> CThreadedPortableManager::Threads() {
  std::shared_lock<std::shared_mutex> hold(m_threadLock);
  return m_threads;
}

size_t CThreadedPortableManager::GetThreadCount() { return Threads().size(); }

void CThreadedPortableManager::ScanPlugins() {
  std::wstring folder = GetPluginFolder();
  std::vector<std::wstring> paths;
  // The layer's own libraries carry Linux names: "IOvPU_x.so" stands for
  // "IOvPU_x.dll".
  for (const wchar_t* pattern : {L"IOvPU_*.dll", L"IOvPU_*.so"}) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) continue;
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) paths.push_back(folder + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  // The order sets the thread index and with it which plug-in wins a shared device: of
  // "IOvPU_a.dll" and "IOvPU_b.dll", the second gets the higher index and is preferred. The search
  // itself promises no order.
  std::sort(paths.begin(), paths.end(), [](const std::wstring& a, const std::wstring& b) { return Lower(a) < Lower(b); });
  for (const std::wstring& path : paths) {
    // A library another user could have put or changed there is not run.
    if (!sonvera::outside::IsPluginPathTrusted(path.c_str())) {
      LOG4CPLUS_WARN(ovlog4cplus::OvLog4CPlus::GetLogger("Portable"),
                     "plug-in not loaded, others can write it or its folder: " << sonvera::win32::WideToUtf8(path));
      continue;
    }
    AddPluginThread(path);
  }
  // Set last, so that a caller who skips the lock in FirstStart finds the complete thread list.
  m_threadsStarted = true;
}

void CThreadedPortableManager::AddPluginThread(const std::wstring& path) {
  std::unique_lock<std::shared_mutex> hold(m_threadLock);
  // The index is the position in the list, so it must be taken under the same lock as the push.
  int index = static_cast<int>(m_threads.size());
  CRCPtr<CPortableThread> thread(new CPortableThread(path, index));
  // Set before the worker starts, so no notice can find the listener missing.
  thread->SetDeviceFoundListener(this);
  m_threads.push_back(thread);
  thread->Start(FileStem(path));
}

void CThreadedPortableManager::FirstStart() {
  if (m_threadsStarted) return;
  std::lock_guard<std::mutex> hold(m_startLock);
  // Tested again under the lock, since another caller may have finished the start while this one
  // waited; without it each plug-in would get two threads.
  if (!m_threadsStarted) ScanPlugins();
}

bool CThreadedPortableManager::ScanForDevices() {
  FirstStart();
  for (auto& t : Threads()) {
    // Counted before the scan is queued, or a quick worker's end could be subtracted before its
    // start was added.
    ++m_pendingScans;
    t->QueueScan();
  }
  return true;
}

bool CThreadedPortableManager::EnsureGlobalSyncDirectory() {
  // Loaded afresh so that the decision rests on the stored value. Only the "-none-" marker is
  // replaced; a folder already chosen stays untouched.
  g_regSetup_GlobalSyncDirPath.Load();
  const std::wstring now = static_cast<const wchar_t*>(g_regSetup_GlobalSyncDirPath);
  if (!sonvera::text::EqualsNoCase(now, L"-none-")) return true;
  const OvOSAL::OvPath folder(OvOSAL::OvPath::eMyMusic, L"Orvel Portable Sync");
  std::wstring path = static_cast<const wchar_t*>(folder.ToString());
  while (path.size() > 3 && path.back() == L'\\') path.pop_back();
  // Without a music folder the setting stays unnamed.
  if (path.empty()) return true;
  // The folder with every missing parent, from the drive on.
  for (size_t at = path.find(L'\\', 3); ; at = path.find(L'\\', at + 1)) {
    ::CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    // The last round had no further backslash and created the whole path. For "C:\Music\Sync" the
    // rounds make "C:\Music" and then "C:\Music\Sync"; the search starts at 3 to step over the
    // drive root, and a folder that exists merely makes its call fail.
    if (at == std::wstring::npos) break;
  }
  g_regSetup_GlobalSyncDirPath = path.c_str();
  g_regSetup_GlobalSyncDirPath.Store();
  return true;
}

bool CThreadedPortableManager::ReinitializeDevices() {
  FirstStart();
  std::vector<Entry> old;
  {
    std::lock_guard<std::mutex> hold(m_deviceLock);
    // Moved out so that the entries, and whatever they hold last, are released after the lock is
    // let go. Each thread empties its own list later, on its worker.
    old.swap(m_devices);
  }
  for (auto& t : Threads()) {
    ++m_pendingScans;
    t->QueueReinitialize();
  }
  return true;
}

void CPortableDeviceEnum::Append(CPortableThread* thread, IPortableInfo* identity,
                                 CThreadedPortableFileList* fileList) {
  m_devices.push_back({thread, identity, fileList});
}

// Makes a new handle on each call and passes one reference to the caller, who must release it. At
// the end the out pointer is null and the result false.
bool CPortableDeviceEnum::Next(IPortable** out) {
  if (out == nullptr) return false;
  *out = nullptr;
  if (m_cursor >= m_devices.size()) return false;
  const Device& d = m_devices[m_cursor++];
  *out = new CThreadedPortable(d.thread.Get(), d.identity.Get(), d.fileList.Get());
  (*out)->AddRef();
  return true;
}

bool CPortableDeviceEnum::Reset() {
  m_cursor = 0;
  // False tells the caller that there is nothing to enumerate.
  return !m_devices.empty();
}

bool CThreadedPortableManager::GetDeviceEnum(IPortableDeviceEnum** out) {
  if (out == nullptr) return false;
  FirstStart();
  auto* made = new CPortableDeviceEnum;
  {
    // The enumerator gets its own counted copies, so devices found or dropped later do not disturb
    // a walk in progress.
    std::lock_guard<std::mutex> hold(m_deviceLock);
    for (const Entry& e : m_devices) made->Append(e.thread.Get(), e.identity.Get(), e.fileList.Get());
  }
  made->AddRef();
  *out = made;
  return true;
}

bool CThreadedPortableManager::GetDeviceEnum(std::vector<CRCPtr<IPortable>>& devices) {
  devices.clear();
  IPortableDeviceEnum* made = nullptr;
  if (!GetDeviceEnum(&made)) return false;
  // Attach takes over the reference that GetDeviceEnum already added; the plain constructor would
  // add a second one and the enumerator would never be deleted. The handles from Next are treated
  // the same way.
  CRCPtr<IPortableDeviceEnum> all = CRCPtr<IPortableDeviceEnum>::Attach(made);
  IPortable* device = nullptr;
  while (all->Next(&device)) devices.push_back(CRCPtr<IPortable>::Attach(device));
  return true;
}

// True means the device is new and the caller must add it. False means it was refused or has taken
// over an existing entry; only the second case sets replaced.
bool CThreadedPortableManager::AcceptDevice(IPortableInfo* identity, CPortableThread* thread, bool* replaced) {
  if (identity == nullptr || thread == nullptr) return false;
  wchar_t letter = identity->GetDriveLetter();
  // 'e' gives 4 and no letter gives -1. A device outside A to Z has no volume to test and must
  // have a device id instead.
  int drive = letter != 0 ? std::towupper(letter) - L'A' : -1;
  if (drive >= 0 && drive <= 25) {
    DriveTest test;
    {
      std::lock_guard<std::mutex> hold(m_settingsLock);
      // Copied so that the test, which may wait on a slow drive, runs without the settings lock.
      test = m_driveTest;
    }
    if (test && !test(drive)) return false;
  } else if (identity->GetDeviceId().empty()) {
    return false;
  }
  int index = thread->GetIndex();
  bool result = true;
  std::lock_guard<std::mutex> hold(m_deviceLock);
  for (Entry& e : m_devices) {
    if (!e.identity || !e.thread || !e.identity->IsSame(identity, 1)) continue;
    // The higher index wins. With an entry from thread 2, a report from 1 or from 2 itself is
    // refused, so a repeated scan adds no duplicate, while one from 3 goes on to replace it.
    if (index <= e.thread->GetIndex()) return false;
    // An exception to the index rule: an entry with this text in its canonical name is not handed
    // over to a device whose name contains "wmd:" or "wpd:", even from a higher index.
    if (Lower(e.identity->GetCanonicalName()).find(L"ipod") != std::wstring::npos) {
      std::wstring canonical = Lower(identity->GetCanonicalName());
      if (canonical.find(L"wmd:") != std::wstring::npos || canonical.find(L"wpd:") != std::wstring::npos) return false;
    }
    e.identity = identity;
    e.thread = thread;
    // A fresh list, because the old contents and capacity were read through the thread that has
    // just lost the device.
    e.fileList = CRCPtr<CThreadedPortableFileList>(new CThreadedPortableFileList);
    if (replaced != nullptr) *replaced = true;
    result = false;
  }
  return result;
}

void CThreadedPortableManager::OnDeviceFound(IPortableInfo* identity, CPortableThread* thread) {
  if (identity == nullptr || thread == nullptr) return;
  CRCPtr<IPortableInfo> holdIdentity(identity);
  CRCPtr<CPortableThread> holdThread(thread);
  CRCPtr<CThreadedPortableFileList> fileList(new CThreadedPortableFileList);
  bool replaced = false;
  if (AcceptDevice(identity, thread, &replaced)) {
    {
      std::lock_guard<std::mutex> hold(m_deviceLock);
      m_devices.push_back(Entry{holdThread, holdIdentity, fileList});
    }
    // Called after the lock is released, since a listener is likely to ask for the new list and
    // GetDeviceEnum takes the same lock.
    TellListChanged();
  }
  if (replaced) TellListChanged();
}

void CThreadedPortableManager::OnScanFinished() {
  // Each thread reports its own end, and only the last one is passed on: with three scans the
  // count goes 3, 2, 1, 0 and the listeners hear once.
  if (--m_pendingScans == 0)
    for (IPortableManagerListener* l : Listeners()) l->OnScanFinished();
}

bool CThreadedPortableManager::Eject(IPortable* device) {
  if (device == nullptr) return false;
  CRCPtr<IPortableInfo> identity = device->GetInfo();
  if (!identity) return false;
  wchar_t letter = identity->GetDriveLetter();
  // No letter gives 26, just past Z. A device without a drive has nothing to eject, and that
  // counts as success.
  int drive = letter != 0 ? std::towupper(letter) - L'A' : 26;
  if (letter == 0 || drive < 0 || drive > 25) return true;
  // The medium is let go through udisks2; a request it refuses (a file
  // still open) is tried again twice, half a second apart.
  const wchar_t root[4] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', 0};
  // Blocks the caller for up to one second of waiting, plus the time of the three requests.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt > 0) Sleep(500);
    if (sonvera::outside::EjectDriveMedium(root)) return true;
  }
  return false;
}

}  // namespace portable
