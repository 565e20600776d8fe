#pragma once
// The file-change watcher: posts a window message (wParam 0, lParam the
// watcher) whenever the server posts "EVT_NAKED_NEW_FILE" (SP_POST_FILE_
// CHANGED, run by IOVDBAccess_RAVU::PostFileChangedEvent) and the events of
// the connection it was made on are dispatched on that connection's thread.
//
// Watch folders: OVDBAddWatchFolder and OVDBRemoveWatchFolder set or clear
// the watch flag (0x10000) of a folder row; the update trigger of
// T_Directory then posts "EVT_WATCH_DIRS_CHANGED" for listeners such as the
// background service.

#include "database/DBEvent.h"
#include "database/Errors.h"
#include "database/OVDBABase.h"
#include "platform/win32/base/Types.h"

namespace ovdba {

class CDBAccess;

// The watch flag of C_DirectoryFlags.
constexpr DWORD OVDB_DIRFLAG_WATCHED = 0x10000;
// What the server posts for the watcher and for changed watch flags.
constexpr const wchar_t* OVDB_EVT_NAKED_NEW_FILE = L"EVT_NAKED_NEW_FILE";
constexpr const wchar_t* OVDB_EVT_WATCH_DIRS_CHANGED = L"EVT_WATCH_DIRS_CHANGED";

class IOVDBFileWatcher : public IOVDBABase {
 public:
  // Not the watcher's: 0x80000000 (the access map posts the event).
  virtual HRESULT PostFileChangedEvent() = 0;  // 3

  // On the calling thread's connection: 0 and one reference in *out,
  // 0x80000006 when it could not be made, or the status of the exception
  // rule when the event could not be registered.
  static HRESULT Construct(HWND window, UINT message, IOVDBFileWatcher** out);
};

class CFileChangeWatcher : public TOVDBRefCounted<IOVDBFileWatcher>, public CWindowEvent {
 public:
  explicit CFileChangeWatcher(CDBAccess* connection);
  ~CFileChangeWatcher() override;

  // On a given connection.
  static HRESULT Construct(CDBAccess& connection, HWND window, UINT message, IOVDBFileWatcher** out);

  HRESULT PostFileChangedEvent() override { return OVDB_E_FAIL; }

 private:
  CDBAccess* m_pWatcherConnection;  // counted
};

// Sets (adds) or clears (removes) the watch flag of the folder's row and
// stores it; adding also clears the hidden and system bits. Then the
// background service is told (CDBAccessMap::StartRAVU(1); absent here),
// whatever the result. The first failure is the result.
HRESULT OVDBAddWatchFolder(const wchar_t* folderPath);
HRESULT OVDBRemoveWatchFolder(const wchar_t* folderPath);
// The same on a given connection.
HRESULT AddWatchFolder(CDBAccess& connection, const wchar_t* folderPath);
HRESULT RemoveWatchFolder(CDBAccess& connection, const wchar_t* folderPath);

}  // namespace ovdba
