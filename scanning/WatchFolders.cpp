#include "scanning/WatchFolders.h"

#include <new>

#include "database/Directory.h"
#include "database/FileChangeWatcher.h"
#include "database/OVDBABase.h"
#include "database/VolumeManager.h"
#include "platform/win32/files/ChangeNotification.h"
#include "platform/win32/files/Volumes.h"
#include "scanning/MediaScanEngine.h"

using OvOSAL::OvString;

namespace {

// What a copy, a move, a rename or a rewrite of a file changes.
constexpr DWORD kWatchFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                               FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

// Where a watched row's folder is now. Several drive letters can lie on one
// host volume, and the library finds a volume under its first letter: the
// letter the row was stored with comes first while it holds the volume.
OvString WatchedFolderPath(ovdba::IOVDBDirectory& row) {
  DWORD location = 0, serial = 0;
  OvString directory;
  auto* stored = dynamic_cast<ovdba::CDBDirectory*>(&row);
  if (stored != nullptr && row.GetLocation(location) == 0 && location == ovdba::ovdbLocationFixed &&
      row.GetVolumeSerial(serial) == 0 && row.GetDirectory(directory) == 0) {
    OvString root = stored->GetDriveText();
    root.TrimRight(L"\\/");
    DWORD current = 0;
    if (!root.IsEmpty() &&
        GetVolumeInformationW(root + L"\\", nullptr, 0, &current, nullptr, nullptr, nullptr, 0) != FALSE &&
        current == serial)
      return root + directory;
  }
  OvOSAL::OvPath path;
  if (row.GetPath(path) != 0) return OvString();
  return path.ToString();
}

bool SameFolder(const OvString& a, const OvString& b) { return a.CompareNoCase(b) == 0; }

}  // namespace

CWatchFolderMonitor& CWatchFolderMonitor::GetInstance() {
  // Lives to the end of the process: the notification manager's worker may
  // still call it while static objects go.
  static CWatchFolderMonitor* monitor = new CWatchFolderMonitor;
  return *monitor;
}

CWatchFolderMonitor::~CWatchFolderMonitor() { Stop(); }

OvString CWatchFolderMonitor::FolderKey(const OvString& folder) {
  OvString key = folder;
  key.Replace(L'/', L'\\');
  OvOSAL::OvPath::VerifyTrailingPathSeparator(key);
  return key;
}

void CWatchFolderMonitor::SetConnection(ovdba::CDBAccess* connection) {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pConnection = connection;
}

HRESULT CWatchFolderMonitor::MarkWatched(const OvString& folder, bool watched) {
  ovdba::CDBAccess* connection = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    connection = m_pConnection;
  }
  const OvString key = FolderKey(folder);
  if (connection != nullptr)
    return watched ? ovdba::AddWatchFolder(*connection, key) : ovdba::RemoveWatchFolder(*connection, key);
  return watched ? ovdba::OVDBAddWatchFolder(key) : ovdba::OVDBRemoveWatchFolder(key);
}

void CWatchFolderMonitor::SetNotificationManager(CFSNotificationMgr* manager) {
  Stop();
  std::lock_guard<std::mutex> guard(m_lock);
  m_pManager = manager;
  m_folders.clear();
  m_started.clear();
}

CFSNotificationMgr* CWatchFolderMonitor::Manager() {
  std::lock_guard<std::mutex> guard(m_lock);
  // The process's manager is asked each time, not kept: it ends with the
  // application's closing, and a later one is another object.
  return m_pManager != nullptr ? m_pManager : CFSNotificationMgr::GetInstance();
}

void CWatchFolderMonitor::Stop() {
  CFSNotificationMgr* joined = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    joined = m_pJoined;
    m_pJoined = nullptr;
  }
  if (joined == nullptr) return;
  // Only a manager that still exists is left: the process's one may have
  // ended with the application's closing.
  if (joined == m_pManager || joined == CFSNotificationMgr::PeekInstance()) joined->RemoveListener(this);
}

bool CWatchFolderMonitor::Watch(const OvString& folder) {
  if (folder.IsEmpty()) return false;
  const OvString key = FolderKey(folder);
  CFSNotificationMgr* manager = Manager();
  if (manager == nullptr) return false;
  bool join = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_pJoined == manager) {
      for (const OvString& known : m_folders)
        if (SameFolder(known, key)) return true;
    } else {
      // A manager of its own: the folders of an earlier one are not watched.
      m_folders.clear();
      m_started.clear();
      join = true;
      m_pJoined = manager;
    }
  }
  if (join) manager->AddListener(this);
  CFSNotificationItem item;
  item.m_strPath = key;
  item.m_bWatchSubtree = TRUE;
  item.m_dwNotifyFilter = kWatchFilter;
  // The manager refuses a folder it watches already, one the system cannot
  // watch and any beyond its limit; a watch of its own from before (the
  // folder was unwatched meanwhile) still runs.
  const bool watching = manager->Watch(&item) != FALSE;
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_pJoined != manager) return false;
  bool before = false;
  for (const OvString& known : m_started)
    if (SameFolder(known, key)) before = true;
  if (!watching && !before) return false;
  if (watching && !before) m_started.push_back(key);
  for (const OvString& known : m_folders)
    if (SameFolder(known, key)) return true;
  m_folders.push_back(key);
  return true;
}

void CWatchFolderMonitor::Unwatch(const OvString& folder) {
  const OvString key = FolderKey(folder);
  std::lock_guard<std::mutex> guard(m_lock);
  for (auto it = m_folders.begin(); it != m_folders.end(); ++it) {
    if (SameFolder(*it, key)) {
      m_folders.erase(it);
      return;
    }
  }
}

bool CWatchFolderMonitor::IsWatched(const OvString& folder) {
  const OvString key = FolderKey(folder);
  std::lock_guard<std::mutex> guard(m_lock);
  for (const OvString& known : m_folders)
    if (SameFolder(known, key)) return true;
  return false;
}

std::vector<OvString> CWatchFolderMonitor::GetWatchedFolders() {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_folders;
}

std::vector<OvString> CWatchFolderMonitor::ReadWatchedRows() {
  std::vector<OvString> folders;
  ovdba::CDBAccess* connection = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    connection = m_pConnection;
  }
  ovdba::IOVDBDirIterator* raw = nullptr;
  constexpr int kWatched = static_cast<int>(ovdba::OVDB_DIRFLAG_WATCHED);
  HRESULT made = 0;
  if (connection != nullptr) {
    raw = new (std::nothrow) ovdba::CDBDirIterator(connection, kWatched, ovdba::ovdbdiAllFlags);
    if (raw != nullptr) raw->AddRef();
  } else {
    made = ovdba::IOVDBDirIterator::GetDirsWithFlags(&raw, kWatched, ovdba::ovdbdiAllFlags);
  }
  if (made != 0 || raw == nullptr) return folders;
  ovdba::TOVDBPtr<ovdba::IOVDBDirIterator> rows;
  rows.Attach(raw);
  if (rows->Execute() != 0) return folders;
  for (;;) {
    ovdba::IOVDBDirectory* rawRow = nullptr;
    if (rows->Fetch(&rawRow) != 0 || rawRow == nullptr) break;
    ovdba::TOVDBPtr<ovdba::IOVDBDirectory> row;
    row.Attach(rawRow);
    const OvString folder = WatchedFolderPath(*row);
    if (!folder.IsEmpty()) folders.push_back(FolderKey(folder));
  }
  return folders;
}

int CWatchFolderMonitor::Start(bool scan) {
  for (const OvString& folder : ReadWatchedRows()) {
    if (!Watch(folder)) continue;
    if (scan) QueueWalk(folder);
  }
  std::lock_guard<std::mutex> guard(m_lock);
  return static_cast<int>(m_folders.size());
}

bool CWatchFolderMonitor::QueueWalk(const OvString& folder) {
  CMediaScanEngine2* engine = nullptr;
  if (!CMediaScanEngine2::GetEngine(&engine)) return false;
  // A walk of the folder that still waits refuses the second one: changes
  // that arrive while it waits are read by it.
  const bool queued = engine->AddFolderCheck(folder, CMediaScanEngine2::ImportOptions(), false);
  engine->Release();
  if (queued) ++m_nQueuedWalks;
  return queued;
}

void CWatchFolderMonitor::OnFSNotification(CFSNotificationItem* item) {
  if (item == nullptr) return;
  const OvString key = FolderKey(item->m_strPath);
  if (!IsWatched(key)) return;
  QueueWalk(key);
}
