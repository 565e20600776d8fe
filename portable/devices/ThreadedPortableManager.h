#pragma once
// CThreadedPortableManager: the one place where the program learns which
// portable devices exist. It gives each device plug-in beside the program
// its own device thread, collects the devices the threads report into one
// list, settles devices that two plug-ins report, hands the devices out as
// counted IPortable objects and ejects them.
//
// Locks: the device-list mutex and the thread-list lock are never held
// together, nor while a listener or a thread is called.

#include <cstdint>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "portable/actions/PortableAction.h"
#include "portable/devices/PortableFileList.h"
#include "portable/devices/PortableInfo.h"
#include "portable/devices/PortableThread.h"
#include "portable/devices/RCPtr.h"

namespace portable {

class IPortableManagerListener {
 public:
  virtual void OnDeviceListChanged() = 0;
  virtual void OnScanFinished() {}

 protected:
  ~IPortableManagerListener() = default;
};

// One device as the rest of the program sees it.
class IPortable : public CRefCounted {
 public:
  virtual bool QueueAction(CPortableDeviceActionBase* action) = 0;
  virtual bool RemoveAction(CPortableDeviceActionBase* action) = 0;
  virtual bool GetNames(std::wstring& canonical, std::wstring& display) = 0;
  // The stored capacity; the first ask without one queues a query.
  virtual bool GetCapacity(uint64_t* total, uint64_t* used) = 0;
  virtual bool GetDeviceId(std::wstring& out) = 0;
  virtual CRCPtr<IPortableInfo> GetInfo() = 0;
  virtual void CancelActions() = 0;
  virtual bool IsConnected() = 0;
  // The display name holds "ipod" in any case.
  virtual bool IsIPod() = 0;
  // The device's progress listeners, called on the GUI thread.
  virtual void AddListener(IPortableDeviceListener* listener) = 0;
  virtual void RemoveListener(IPortableDeviceListener* listener) = 0;
  // The share of the device's counted work done (1 when none is pending).
  virtual bool GetProgress(double* fraction) = 0;
  // The device's folder cache, filled by folder scans and kept up to date
  // by the actions that change a folder it knows.
  virtual CRCPtr<IPortableFileList> GetFileList() = 0;
  // Queues a scan of the folder ("\" the root) into the file list; its
  // listeners hear when the folder's entry changed.
  virtual bool ScanDirectory(const std::wstring& path) = 0;
};

class CThreadedPortable : public IPortable {
 public:
  CThreadedPortable(CPortableThread* thread, IPortableInfo* identity, CThreadedPortableFileList* fileList);
  bool QueueAction(CPortableDeviceActionBase* action) override;
  bool RemoveAction(CPortableDeviceActionBase* action) override;
  bool GetNames(std::wstring& canonical, std::wstring& display) override;
  bool GetCapacity(uint64_t* total, uint64_t* used) override;
  bool GetDeviceId(std::wstring& out) override;
  CRCPtr<IPortableInfo> GetInfo() override { return m_identity; }
  void CancelActions() override;
  bool IsConnected() override;
  bool IsIPod() override;
  void AddListener(IPortableDeviceListener* listener) override;
  void RemoveListener(IPortableDeviceListener* listener) override;
  bool GetProgress(double* fraction) override;
  CRCPtr<IPortableFileList> GetFileList() override { return CRCPtr<IPortableFileList>(m_fileList.Get()); }
  bool ScanDirectory(const std::wstring& path) override;

 private:
  CRCPtr<CPortableThread> m_thread;
  CRCPtr<IPortableInfo> m_identity;
  CRCPtr<CThreadedPortableFileList> m_fileList;
  std::mutex m_capacityLock;
  bool m_capacityAsked = false;
};

// The devices listed when the enumerator was made: each Next hands out a
// new IPortable over the next one (one reference for the caller).
class IPortableDeviceEnum : public CRefCounted {
 public:
  // False at the end.
  virtual bool Next(IPortable** out) = 0;
  // Back to the first device; false when there is none.
  virtual bool Reset() = 0;
};

class CPortableDeviceEnum : public IPortableDeviceEnum {
 public:
  void Append(CPortableThread* thread, IPortableInfo* identity, CThreadedPortableFileList* fileList);
  bool Next(IPortable** out) override;
  bool Reset() override;

 private:
  struct Device {
    CRCPtr<CPortableThread> thread;
    CRCPtr<IPortableInfo> identity;
    CRCPtr<CThreadedPortableFileList> fileList;
  };
  std::vector<Device> m_devices;
  size_t m_cursor = 0;
};

class CThreadedPortableManager : public IDeviceFoundListener {
 public:
  // The process's manager, made on first use; DestroyInstance at exit.
  static CThreadedPortableManager* GetInstance();
  static void DestroyInstance();

  CThreadedPortableManager();
  virtual ~CThreadedPortableManager();
  CThreadedPortableManager(const CThreadedPortableManager&) = delete;
  CThreadedPortableManager& operator=(const CThreadedPortableManager&) = delete;

  // Where the plug-ins are looked for: the program's folder unless set.
  void SetPluginFolder(const std::wstring& folder);
  std::wstring GetPluginFolder();
  // Whether a device on drive 0-25 may be listed (a floppy or a drive that
  // is not ready may not); by default the drive must have a readable
  // volume.
  using DriveTest = std::function<bool(int drive)>;
  void SetDriveTest(DriveTest test);

  void AddListener(IPortableManagerListener* listener);
  void RemoveListener(IPortableManagerListener* listener);
  // An enumerator over the devices listed now (one reference for the
  // caller), at its first device.
  bool GetDeviceEnum(IPortableDeviceEnum** out);
  // The devices, each with a reference (through the enumerator).
  bool GetDeviceEnum(std::vector<CRCPtr<IPortable>>& devices);
  bool ReinitializeDevices();
  // Before the options show it: a sync folder ("Setup" "GlobalSyncDirPath")
  // still "-none-" becomes the user's music folder's "Orvel Portable Sync",
  // made with its missing parents. True.
  static bool EnsureGlobalSyncDirectory();
  bool ScanForDevices();
  // Prepares the device to be removed. A device without drive letter has
  // nothing to eject (true).
  bool Eject(IPortable* device);

  // Starts one device thread per plug-in file, in sorted order.
  void ScanPlugins();
  bool AcceptDevice(IPortableInfo* identity, CPortableThread* thread, bool* replaced);

  void OnDeviceFound(IPortableInfo* identity, CPortableThread* thread) override;
  void OnScanFinished() override;

  size_t GetThreadCount();
  int GetPendingScans() const { return m_pendingScans.load(); }

 private:
  struct Entry {
    CRCPtr<CPortableThread> thread;
    CRCPtr<IPortableInfo> identity;
    CRCPtr<CThreadedPortableFileList> fileList;
  };

  void FirstStart();
  void AddPluginThread(const std::wstring& path);
  std::vector<IPortableManagerListener*> Listeners();
  void TellListChanged();
  std::vector<CRCPtr<CPortableThread>> Threads();

  std::vector<CRCPtr<CPortableThread>> m_threads;
  std::vector<Entry> m_devices;
  std::mutex m_deviceLock;
  std::shared_mutex m_threadLock;
  std::mutex m_startLock;
  std::atomic<bool> m_threadsStarted{false};
  std::atomic<int> m_pendingScans{0};

  std::mutex m_listenerLock;
  std::vector<IPortableManagerListener*> m_listeners;
  std::mutex m_settingsLock;
  std::wstring m_pluginFolder;
  DriveTest m_driveTest;
};

}  // namespace portable
