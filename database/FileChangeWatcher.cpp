/*
 * Turns a server event into a window message and switches the watch flag of folder rows. The entry
 * points without a connection look up the calling thread's own and pass it to the form that takes
 * one. A watcher is first registered for its event and then given its target window, while a
 * folder change goes through a directory object that is edited and then committed.
 */
#include "database/FileChangeWatcher.h"

#include <new>

#include "database/DBAccess.h"
#include "database/DBAccessMap.h"
#include "database/Directory.h"
#include "database/EngineLog.h"

namespace ovdba {

namespace {

// The calling thread's connection, or null with the lookup's status.
CDBAccess* ThreadConnection(CErrorStatus& status) {
  TOVDBPtr<CDBAccessMap> map;
  if (!CDBAccessMap::GetInstance(map, true)) {
    status.SetResult(OVDB_E_OUTOFMEMORY);
    return nullptr;
  }
  return map->GetDBAccessPtr(status);
}

// Each step runs only while the result is still 0, so a failed flag change is never committed. A
// failure to construct the directory object returns at once, before the background service is
// started.
HRESULT ChangeWatchFlag(CDBAccess& connection, const wchar_t* folderPath, bool add) {
  IOVDBDirectory* raw = nullptr;
  HRESULT result = CDBDirectory::Construct(connection, &raw, folderPath);
  if (result != 0) return result;
  TOVDBPtr<IOVDBDirectory> directory;
  directory.Attach(raw);
  if (add) {
    result = directory->AddDirectoryFlags(OVDB_DIRFLAG_WATCHED);
    if (result == 0) result = directory->RemoveDirectoryFlags(0x3);
  } else {
    // Removing clears the watch flag alone; the two low bits that adding cleared are not put back.
    result = directory->RemoveDirectoryFlags(OVDB_DIRFLAG_WATCHED);
  }
  if (result == 0) result = directory->Commit();
  // The background service reads the watch folders again.
  if (dynamic_cast<CDBDirectory*>(directory.Get()) != nullptr && connection.GetAccessMap() != nullptr)
    connection.GetAccessMap()->StartRAVU(1);
  return result;
}

}  // namespace

// ---- CFileChangeWatcher ---------------------------------------------------------

CFileChangeWatcher::CFileChangeWatcher(CDBAccess* connection) : m_pWatcherConnection(connection) {
  // The watcher outlives the call that made it, so it holds its own reference on the connection.
  if (m_pWatcherConnection != nullptr) m_pWatcherConnection->AddRef();
}

CFileChangeWatcher::~CFileChangeWatcher() {
  if (m_pWatcherConnection != nullptr) m_pWatcherConnection->Release();
  // The event part takes its registration away (CDBEvent).
}

HRESULT CFileChangeWatcher::Construct(CDBAccess& connection, HWND window, UINT message, IOVDBFileWatcher** out) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  TOVDBPtr<CFileChangeWatcher> watcher(new (std::nothrow) CFileChangeWatcher(&connection));
  if (!watcher) return OVDB_E_OUTOFMEMORY;
  try {
    // Registration can raise. The watcher is still owned by the smart pointer then, so returning
    // from the handler frees it and the caller's pointer stays null.
    watcher->Register(OVDB_EVT_NAKED_NEW_FILE, &connection);
  } catch (const IBPP::Exception& e) {
    CErrorStatus status;
    connection.HandleException(e, status);
    status.EnsureFailure();
    return status.GetResult();
  }
  // The cast to the interface comes first because, with two base classes, its address may differ
  // from the object's. A receiver must turn lParam back into IOVDBFileWatcher*, and the message
  // carries no reference of its own.
  watcher->SetTarget(window, message, reinterpret_cast<LPARAM>(static_cast<IOVDBFileWatcher*>(watcher.Get())));
  *out = watcher.Detach();
  return 0;
}

HRESULT IOVDBFileWatcher::Construct(HWND window, UINT message, IOVDBFileWatcher** out) {
  if (out == nullptr) return OVDB_E_INVALIDARG;
  *out = nullptr;
  CErrorStatus status;
  CDBAccess* connection = ThreadConnection(status);
  if (connection == nullptr) return status.GetResult();
  return CFileChangeWatcher::Construct(*connection, window, message, out);
}

// ---- watch folders ----------------------------------------------------------------

HRESULT AddWatchFolder(CDBAccess& connection, const wchar_t* folderPath) {
  return ChangeWatchFlag(connection, folderPath, true);
}

HRESULT RemoveWatchFolder(CDBAccess& connection, const wchar_t* folderPath) {
  return ChangeWatchFlag(connection, folderPath, false);
}

HRESULT OVDBAddWatchFolder(const wchar_t* folderPath) {
  CErrorStatus status;
  CDBAccess* connection = ThreadConnection(status);
  if (connection == nullptr) return status.GetResult();
  return AddWatchFolder(*connection, folderPath);
}

HRESULT OVDBRemoveWatchFolder(const wchar_t* folderPath) {
  CErrorStatus status;
  CDBAccess* connection = ThreadConnection(status);
  if (connection == nullptr) return status.GetResult();
  return RemoveWatchFolder(*connection, folderPath);
}

}  // namespace ovdba
