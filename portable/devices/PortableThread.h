#pragma once
// CPortableThread: one per device plug-in. It loads its own copy of the
// plug-in, keeps the devices the plug-in reported (each with its identity)
// and runs the queued actions one after the other on its worker thread, so
// every call into the plug-in for these devices happens on that thread.
// Found devices and finished scans reach the GUI thread as notices.
//
// Locks: the queue lock and the device-list lock are separate and never
// held together, nor while a listener, an action or the plug-in is called.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "portable/actions/PortableAction.h"
#include "portable/devices/PortableInfo.h"
#include "portable/devices/PortableProgress.h"
#include "portable/devices/RCPtr.h"

class COvPExtern;
class IOvPDevice;

namespace portable {

class CPortableThread;

// What the manager hears from a device thread, on the GUI thread.
class IDeviceFoundListener {
 public:
  virtual void OnDeviceFound(IPortableInfo* identity, CPortableThread* thread) = 0;
  virtual void OnScanFinished() {}

 protected:
  ~IDeviceFoundListener() = default;
};

class CPortableThread : public CRefCounted {
 public:
  CPortableThread(const std::wstring& pluginPath, int index);
  ~CPortableThread() override;
  CPortableThread(const CPortableThread&) = delete;
  CPortableThread& operator=(const CPortableThread&) = delete;

  // The one listener (the manager); null detaches it. GUI thread only.
  void SetDeviceFoundListener(IDeviceFoundListener* listener) { m_listener = listener; }
  // Starts the worker thread under the given name.
  void Start(const std::wstring& name);
  // Sets the stop event: the loop ends before it runs another action.
  void Stop();
  // Waits for the worker thread's end (after Stop).
  void Join();

  // Queues an action in the queue's order (IPortableAction::MustFollow,
  // IsSameAs); an action it replaces is cancelled.
  bool Add(IPortableAction* action);
  // The queued actions in the order they will run.
  std::vector<CRCPtr<IPortableAction>> GetQueued();
  bool Remove(IPortableAction* action);
  size_t GetCount();
  // Cancels the device's work: CancelDeviceActions, then its progress is
  // reset, so that a plug-in operation running now hears "stop" from its
  // next Continue.
  bool CancelDevice(IPortableInfo* identity);
  // Takes back the device's queued actions that count in its progress
  // (copies either way, deletions, renames); folder creations, scans,
  // capacity queries and whole playlists stay queued. Actions queued for
  // the device before this call and still running (a copy of many files)
  // see it through IsCancelRequested and stop before their next file.
  void CancelDeviceActions(IPortableInfo* identity);
  static bool IsCancelable(IPortableAction* action, IPortableInfo* identity);
  // How often the device's actions were cancelled so far.
  unsigned GetCancelCount(IPortableInfo* identity);
  bool HasDevice(IPortableInfo* identity);
  // The device's progress: its fraction, and its listeners (false when the
  // device is not listed).
  bool GetDeviceProgress(IPortableInfo* identity, double* fraction);
  bool AddDeviceListener(IPortableInfo* identity, IPortableDeviceListener* listener);
  bool RemoveDeviceListener(IPortableInfo* identity, IPortableDeviceListener* listener);
  int GetIndex() const { return m_index; }
  bool IsRunning() const { return m_running.load(); }

  void QueueScan();
  void QueueReinitialize();

  // ---- for the scan actions, on the worker thread ----
  // The plug-in host (null after the loop ended); with a reference.
  CRCPtr<COvPExtern> GetPluginHost();
  void OnDeviceFound(IOvPDevice* device);
  void OnScanFinished();
  void ClearDeviceList();
  size_t GetDeviceCount();

 private:
  struct Entry {
    IOvPDevice* device;  // one reference
    CRCPtr<IPortableInfo> identity;
    CRCPtr<CPortableProgress> progress;
  };

  void ThreadMain();
  // Under the queue lock; the action replaced, if any.
  CRCPtr<IPortableAction> PlaceInQueue(IPortableAction* action);
  void RunNextAction();
  void AddDevice(IOvPDevice* device, IPortableInfo* identity);
  // The device of the first matching entry with a reference, or null;
  // its progress object too when asked.
  IOvPDevice* FindDevice(IPortableInfo* identity, CRCPtr<CPortableProgress>* progress = nullptr);
  CRCPtr<CPortableProgress> FindProgress(IPortableInfo* identity);
  void PostNotice(CRCPtr<IPortableInfo> identity, bool finished);

  std::mutex m_hostLock;
  COvPExtern* m_host = nullptr;  // one reference
  int m_index;
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_stop{false};

  std::mutex m_queueLock;
  std::condition_variable m_queueSignal;
  std::deque<CRCPtr<IPortableAction>> m_queue;
  // Per cancelled device, how often it was cancelled (under the queue lock).
  std::vector<std::pair<CRCPtr<IPortableInfo>, unsigned>> m_cancels;
  unsigned CancelCountLocked(IPortableInfo* identity) const;

  std::shared_mutex m_deviceLock;
  std::vector<Entry> m_devices;

  IDeviceFoundListener* m_listener = nullptr;
  std::thread m_worker;
};

}  // namespace portable
