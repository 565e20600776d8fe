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
#include "portable/devices/PortableActionList.h"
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

// What the scan actions tell, on the worker thread: each device the
// plug-in reported, and the end of the scan.
class IThreadedDeviceFoundListener {
 public:
  virtual void OnDeviceFound(IOvPDevice* device) = 0;
  virtual void OnScanFinished() {}

 protected:
  ~IThreadedDeviceFoundListener() = default;
};

// The notices a device thread posts to the GUI thread: a device found
// (with its identity) and the end of a scan.
class CPortableThreadListenerBase : public CRefCounted {
 public:
  ~CPortableThreadListenerBase() override = default;
};
class CPTLDeviceFound : public CPortableThreadListenerBase {
 public:
  explicit CPTLDeviceFound(IPortableInfo* found) : identity(found) {}
  CRCPtr<IPortableInfo> identity;
};
class CPTLDeviceScanFinished : public CPortableThreadListenerBase {};

class CPortableThread : public CRefCounted, public CPortableActionList, public IThreadedDeviceFoundListener {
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

  // The list's Add and Remove, with the device's progress counting the
  // action's work (counted before the worker can take it, so that its end
  // never comes before its start; an action replaced or removed takes its
  // work back).
  bool Add(IPortableAction* action) override;
  bool Remove(IPortableAction* action) override;
  // Cancels the device's work: CancelDeviceActions, then its progress is
  // reset, so that a plug-in operation running now hears "stop" from its
  // next Continue.
  bool CancelDevice(IPortableInfo* identity);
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
  void OnDeviceFound(IOvPDevice* device) override;
  void OnScanFinished() override;
  // Forgets the devices the plug-in reported.
  void ClearDevices();
  size_t GetDeviceCount();

 private:
  struct Entry {
    IOvPDevice* device;  // one reference
    CRCPtr<IPortableInfo> identity;
    CRCPtr<CPortableProgress> progress;
  };

  void ThreadMain();
  void RunNextAction();
  void AddDevice(IOvPDevice* device, IPortableInfo* identity);
  // The device of the first matching entry with a reference, or null;
  // its progress object too when asked.
  IOvPDevice* FindDevice(IPortableInfo* identity, CRCPtr<CPortableProgress>* progress = nullptr);
  CRCPtr<CPortableProgress> FindProgress(IPortableInfo* identity);
  // Hands the notice to the manager on the GUI thread (nothing without one);
  // the post holds the thread until it ran.
  void PostNotice(CPortableThreadListenerBase* notice);

  std::mutex m_hostLock;
  COvPExtern* m_host = nullptr;  // one reference
  int m_index;
  std::atomic<bool> m_running{false};

  std::shared_mutex m_deviceLock;
  std::vector<Entry> m_devices;

  IDeviceFoundListener* m_listener = nullptr;
  std::thread m_worker;
};

}  // namespace portable
