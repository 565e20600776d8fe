#pragma once
// Folder-change notifications: one process-wide manager watches folders on
// its worker thread "FSNotifyThread" and tells its listeners which watched
// folder changed. The drive manager listens; the player's CD drives register
// their roots, so that a change on a drive makes the drive manager read it
// again.

#include <list>
#include <vector>

#include "foundation/ListenerAccu.h"
#include "foundation/OvString.h"
#include "foundation/Singleton.h"
#include "platform/win32/base/Types.h"

class COVJorvoThread;

// One watched folder.
class CFSNotificationItem {
 public:
  CFSNotificationItem() = default;
  CFSNotificationItem(const CFSNotificationItem&) = default;
  CFSNotificationItem& operator=(const CFSNotificationItem&) = default;
  virtual ~CFSNotificationItem() = default;

  OvOSAL::OvString m_strPath;  // the watched folder
  HANDLE m_hChange = nullptr;  // null while not watched
  DWORD m_dwNotifyFilter = 0;  // FILE_NOTIFY_CHANGE_* bits
  BOOL m_bWatchSubtree = FALSE;
};

class IFSNotificationMgr {
 public:
  // On the manager's worker thread: the folder of `item` (the manager's own
  // copy of the registered item) changed.
  virtual void OnFSNotification(CFSNotificationItem* item) = 0;

 protected:
  ~IFSNotificationMgr() = default;
};

class CFSNotificationMgr : public CListenerAccu<IFSNotificationMgr>, public CSingleton<CFSNotificationMgr> {
 public:
  // The wait takes at most 64 handles: the two events and 62 folders.
  static constexpr int kMaxWatchedFolders = 62;

  CFSNotificationMgr();
  ~CFSNotificationMgr() override;

  // Starts watching the item's folder. FALSE when a folder of the same path
  // (without regard to case) is watched already, when the system refuses a
  // notification for it (the item is then left unchanged) or when 62
  // folders are watched. On success the item holds its notification handle.
  // There is no way to stop one watch; all end with the manager.
  BOOL Watch(CFSNotificationItem* item);

  // Folders watched now.
  int GetWatchedCount();

 private:
  static UINT ThreadProc(LPVOID self);
  UINT Run();
  void RebuildHandles();

  std::list<CFSNotificationItem> m_active;
  std::list<CFSNotificationItem> m_retired;
  // Guards both lists and the handle array. The worker never waits on the
  // handles while holding it, and never calls a listener under it: the drive
  // manager's listener takes a drive's lock, and a thread that holds a
  // drive's lock may be waiting here in Watch.
  HANDLE m_hMutex = nullptr;
  HANDLE m_hStop = nullptr;
  HANDLE m_hListChanged = nullptr;
  std::vector<HANDLE> m_handles;  // stop, list changed, then each active item's handle
  COVJorvoThread* m_pThread = nullptr;
};
