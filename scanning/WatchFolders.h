#pragma once
// Watch folders: the library's directory rows with the watched mark
// (0x10000) are watched through the folder-change notifications; a change
// below one of them queues a tree walk of that folder with the import
// options, so that a file copied into it reaches the library without a
// user action. The walk reads only what is new or changed: an up-to-date
// record is not opened again.
//
// The watches end with the notification manager; a folder unwatched in the
// library is only no longer acted on.

#include <atomic>
#include <mutex>
#include <vector>

#include "disc/FSNotificationMgr.h"
#include "foundation/OvString.h"

namespace ovdba {
class CDBAccess;
}

class CWatchFolderMonitor : public IFSNotificationMgr {
 public:
  static CWatchFolderMonitor& GetInstance();

  CWatchFolderMonitor() = default;
  ~CWatchFolderMonitor();
  CWatchFolderMonitor(const CWatchFolderMonitor&) = delete;
  CWatchFolderMonitor& operator=(const CWatchFolderMonitor&) = delete;

  // The manager the watches go to (the process's one when never set).
  void SetNotificationManager(CFSNotificationMgr* manager);

  // The library connection the rows are read and marked on; null (the
  // default) takes the calling thread's connection of the process's access
  // map.
  void SetConnection(ovdba::CDBAccess* connection);

  // Sets or clears the library's watched mark of a folder (watching also
  // clears the marks 0x03 of its row). 0 on success, else the library's
  // error.
  HRESULT MarkWatched(const OvOSAL::OvString& folder, bool watched);

  // Reads the watched folders from the library (on the calling thread's
  // connection) and watches each; with `scan`, queues a walk of each, for
  // what changed while the program was not running. The number of folders
  // watched now.
  int Start(bool scan);

  // Starts acting on changes below `folder` (a trailing separator is
  // added). True when the folder is watched now (also when it already was).
  bool Watch(const OvOSAL::OvString& folder);
  // Changes below the folder are no longer acted on.
  void Unwatch(const OvOSAL::OvString& folder);
  bool IsWatched(const OvOSAL::OvString& folder);
  std::vector<OvOSAL::OvString> GetWatchedFolders();

  // Leaves the notification manager's listeners; Watch joins again.
  void Stop();

  // Queues a walk of the folder with its sub-folders and the import
  // options; false when the engine refused it (or is not there).
  bool QueueWalk(const OvOSAL::OvString& folder);
  // The watched folders the library holds (on the monitor's connection).
  std::vector<OvOSAL::OvString> ReadWatchedRows();

  // Walks queued because of a change (for tests and the log).
  long GetQueuedWalks() const { return m_nQueuedWalks; }

  // On the notification manager's worker.
  void OnFSNotification(CFSNotificationItem* item) override;

  // The folder text watches and comparisons use: trailing separator.
  static OvOSAL::OvString FolderKey(const OvOSAL::OvString& folder);

 private:
  CFSNotificationMgr* Manager();

  std::mutex m_lock;  // guards the fields below; never held while calling the manager or the engine
  std::vector<OvOSAL::OvString> m_folders;  // acted on
  std::vector<OvOSAL::OvString> m_started;  // watches the joined manager runs for this monitor
  CFSNotificationMgr* m_pManager = nullptr;  // set for tests; else the process's one
  CFSNotificationMgr* m_pJoined = nullptr;   // the manager whose listener this is
  ovdba::CDBAccess* m_pConnection = nullptr;
  std::atomic<long> m_nQueuedWalks{0};
};
