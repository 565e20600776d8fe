/*
 * Watches folders through Win32 change notifications on one worker thread and tells the listeners
 * when one changes. Watch adds an item on the caller's thread and sets an event; the worker then
 * rebuilds the handle array from the active list and waits again. When a folder's handle is
 * signalled, the worker copies the matching item under the mutex, calls the listeners without it
 * and rearms the handle. The destructor ends the worker before it closes any handle.
 */
#include "disc/FSNotificationMgr.h"

#include "foundation/OVThread.h"
#include "platform/mfc/Exceptions.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/ChangeNotification.h"
#include "platform/win32/kernel/Sync.h"

namespace {

class CMutexHold {
 public:
  explicit CMutexHold(HANDLE mutex) : m_hMutex(mutex) { WaitForSingleObject(m_hMutex, INFINITE); }
  ~CMutexHold() { ReleaseMutex(m_hMutex); }
  CMutexHold(const CMutexHold&) = delete;
  CMutexHold& operator=(const CMutexHold&) = delete;

 private:
  HANDLE m_hMutex;
};

}  // namespace

CFSNotificationMgr::CFSNotificationMgr() {
  m_hMutex = CreateMutexW(nullptr, FALSE, nullptr);
  // Both events are auto-reset. Several Watch calls may merge into one wake-up, which is enough
  // because RebuildHandles reads the whole active list.
  m_hStop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  m_hListChanged = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (m_hMutex == nullptr || m_hStop == nullptr || m_hListChanged == nullptr) AfxThrowResourceException();
  // The worker reads this array as soon as it starts, so it is filled first. Run relies on stop
  // being at position 0 and list changed at 1.
  m_handles = {m_hStop, m_hListChanged};
  m_pThread = COVJorvoThread::Create(&CFSNotificationMgr::ThreadProc, this, L"FSNotifyThread");
}

CFSNotificationMgr::~CFSNotificationMgr() {
  SetEvent(m_hStop);
  if (m_pThread != nullptr) {
    // The worker waits on the handles closed below, so it must have returned before they go.
    WaitForSingleObject(m_pThread->m_hThread, INFINITE);
    delete m_pThread;
  }
  CloseHandle(m_hStop);
  CloseHandle(m_hListChanged);
  {
    CMutexHold hold(m_hMutex);
    m_retired.splice(m_retired.end(), m_active);
    for (CFSNotificationItem& item : m_retired) {
      if (item.m_hChange != nullptr) FindCloseChangeNotification(item.m_hChange);
      item.m_hChange = nullptr;
    }
    m_retired.clear();
    m_handles.clear();
  }
  CloseHandle(m_hMutex);
}

BOOL CFSNotificationMgr::Watch(CFSNotificationItem* item) {
  if (item == nullptr) return FALSE;
  CMutexHold hold(m_hMutex);
  for (const CFSNotificationItem& active : m_active)
    if (active.m_strPath.CompareNoCase(item->m_strPath) == 0) return FALSE;
  if (static_cast<int>(m_active.size()) >= kMaxWatchedFolders) return FALSE;
  HANDLE change = FindFirstChangeNotificationW(item->m_strPath, item->m_bWatchSubtree, item->m_dwNotifyFilter);
  if (change == INVALID_HANDLE_VALUE) return FALSE;
  item->m_hChange = change;
  // The copy is made after the handle is stored, so the caller's item and the list's hold the same
  // handle. The manager closes it, not the caller.
  m_active.push_back(*item);
  SetEvent(m_hListChanged);
  return TRUE;
}

int CFSNotificationMgr::GetWatchedCount() {
  CMutexHold hold(m_hMutex);
  return static_cast<int>(m_active.size());
}

UINT CFSNotificationMgr::ThreadProc(LPVOID self) { return static_cast<CFSNotificationMgr*>(self)->Run(); }

void CFSNotificationMgr::RebuildHandles() {
  CMutexHold hold(m_hMutex);
  m_handles.assign({m_hStop, m_hListChanged});
  for (const CFSNotificationItem& item : m_active) m_handles.push_back(item.m_hChange);
  for (CFSNotificationItem& item : m_retired) {
    if (item.m_hChange != nullptr) FindCloseChangeNotification(item.m_hChange);
    item.m_hChange = nullptr;
  }
  m_retired.clear();
}

UINT CFSNotificationMgr::Run() {
  for (;;) {
    // Only this thread changes the array, so it is read here without the
    // mutex.
    const DWORD result =
        WaitForMultipleObjects(static_cast<DWORD>(m_handles.size()), m_handles.data(), FALSE, INFINITE);
    // The wait reports the lowest signalled position, so stop wins over pending changes.
    // WAIT_FAILED lies above the range and ends the thread too.
    if (result == WAIT_OBJECT_0 || result >= WAIT_OBJECT_0 + m_handles.size()) return 0;
    if (result == WAIT_OBJECT_0 + 1) {
      RebuildHandles();
      continue;
    }
    CFSNotificationItem changed;
    bool found = false;
    HANDLE handle = nullptr;
    {
      CMutexHold hold(m_hMutex);
      handle = m_handles[result - WAIT_OBJECT_0];
      if (handle != nullptr) {
        for (const CFSNotificationItem& item : m_active) {
          if (item.m_hChange == handle) {
            changed = item;
            found = true;
            break;
          }
        }
      }
    }
    if (found) {
      CGuardedWalk walk(*this);
      for (IFSNotificationMgr* listener : walk) listener->OnFSNotification(&changed);
    }
    // The handle stays signalled until this call; without it the next wait would return at once
    // for the same change.
    if (handle != nullptr) FindNextChangeNotification(handle);
  }
}
