#pragma once
// What the device section of the navigator takes from the drive manager and
// the portable-device manager. Those subsystems implement these interfaces
// and install them (SetDeviceDriveManager, SetPortableDeviceManager); until
// then the section shows the burn list and no drives or players, and says so
// once in the log. The managers may raise their events on any thread: the
// section carries them over to the GUI thread before it touches a node.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/mfc/AfxWin.h"

// A drive manager's media events (drive number 0 to 25).
class IListenerDevice {
 public:
  virtual void MediaChanged(int drive, bool arrived) = 0;

 protected:
  ~IListenerDevice() = default;
};

class IDeviceDriveManager {
 public:
  virtual ~IDeviceDriveManager() = default;
  virtual int GetOpticalDriveCount() = 0;
  // The root ("D:\") of the optical drive by index, in the manager's order.
  virtual bool GetOpticalDrive(int index, CString& root) = 0;
  // Whether the disc in the drive reports more than one track.
  virtual bool HasMoreThanOneTrack(int drive) = 0;
  // Ejects the medium; false when the drive cannot be opened.
  virtual bool Eject(const wchar_t* root) = 0;
  virtual void AddDeviceListener(IListenerDevice* listener) = 0;
  virtual void RemoveDeviceListener(IListenerDevice* listener) = 0;
};

// The identity a portable device reports: three 16-bit numbers.
struct CPortableIdentity {
  uint16_t vendor = 0;
  uint16_t product = 0;
  uint16_t serial = 0;
  bool operator==(const CPortableIdentity&) const = default;
};

// One object of a device folder as the device lists it.
struct CPortableObject {
  enum : UINT { kFolder = 25 };
  CString name;
  UINT kind = 0;  // kFolder for a folder, else the file's type code (0 unknown)
  ULONGLONG size = 0;
  bool IsFolder() const { return kind == kFolder; }
};

// What a device tells about its work. Raised on the device's own thread:
// a listener that touches windows hands the event to the GUI thread.
class IPortableDeviceListener {
 public:
  virtual void BusyStarted() {}
  virtual void BusyEnded() {}
  // `fraction` 0 when a run of actions starts, 1 with none pending at its end.
  virtual void ProgressChanged(double fraction, int pending) {
    (void)fraction;
    (void)pending;
  }
  virtual void StatusText(const wchar_t* text) { (void)text; }

 protected:
  ~IPortableDeviceListener() = default;
};

class CPortableDeviceAction;
namespace portable {
class IPortable;
class IPortableFileList;
}

// One portable player, counted. Device paths start at the device's root
// ("\" the root itself, "\Music\Rock" a folder) and use backslashes.
class IPortableDevice {
 public:
  virtual void AddRef() = 0;
  virtual void Release() = 0;
  virtual CString GetName() = 0;
  virtual CString GetDeviceId() = 0;
  virtual CPortableIdentity GetIdentity() = 0;
  // Queues the action that makes the folder `name` in `parent`.
  virtual bool CreateDirectory(const wchar_t* parent, const wchar_t* name) = 0;
  // Told the folder path the user works in (the device re-reads it).
  virtual void ShowPath(const wchar_t*) {}
  // An iPod: its device id contains "ipod" (any case).
  bool IsIPod();

  // Queues an action for the device's own thread; the device owns it from
  // now on, also when it refuses it (false: not queued). By default
  // nothing is queued.
  virtual bool QueueAction(std::unique_ptr<CPortableDeviceAction> action);
  // Total and used bytes; false when the device cannot tell.
  virtual bool GetCapacity(ULONGLONG& total, ULONGLONG& used) {
    total = used = 0;
    return false;
  }
  // After RemoveDeviceListener returns no event reaches the listener.
  virtual void AddDeviceListener(IPortableDeviceListener*) {}
  virtual void RemoveDeviceListener(IPortableDeviceListener*) {}
  // The drive number (0 for A) of a device that is a drive, else -1.
  virtual int GetDriveNumber() { return -1; }
  virtual void CancelPendingActions() {}
  // Playlists cannot be transferred (an iPod).
  virtual bool RefusesPlaylists() { return IsIPod(); }
  // The share of the running actions done, 0 to 1 (0 when idle).
  virtual double GetProgress() { return 0.0; }
  // Reads its folders and files anew.
  virtual void Refresh() {}
  // The device's folder cache with a reference for the caller (it releases
  // it); null when the device keeps none. Its listeners hear on the GUI
  // thread when a folder they show changed.
  virtual portable::IPortableFileList* GetFileList() { return nullptr; }
  // Queues a scan of the folder into the cache; false when not queued.
  virtual bool ScanDirectory(const wchar_t* path) {
    (void)path;
    return false;
  }
  // The objects of a device folder; false when it cannot be read.
  virtual bool ListDirectory(const wchar_t* path, std::vector<CPortableObject>& objects) {
    (void)path;
    objects.clear();
    return false;
  }
  // The device of the portable-device manager behind this one (no
  // reference added: it lives as long as this device); null for a device
  // the manager does not keep. What the nodes send in the device's own
  // actions, such as a playlist's numbered files, goes to it.
  virtual portable::IPortable* GetPortable() { return nullptr; }

 protected:
  virtual ~IPortableDevice() = default;
};

class IPortableManagerListener {
 public:
  virtual void DevicesChanged() = 0;
  virtual void ScanFinished() = 0;

 protected:
  ~IPortableManagerListener() = default;
};

class IPortableDeviceManager {
 public:
  virtual ~IPortableDeviceManager() = default;
  virtual void AddListener(IPortableManagerListener* listener) = 0;
  virtual void RemoveListener(IPortableManagerListener* listener) = 0;
  // The devices the manager knows, each with a new reference for the caller.
  virtual void EnumerateDevices(std::vector<IPortableDevice*>& devices) = 0;
  // Asks the manager to look for devices again.
  virtual void SearchForDevices() = 0;
  virtual int GetDeviceCount() {
    std::vector<IPortableDevice*> devices;
    EnumerateDevices(devices);
    for (IPortableDevice* d : devices)
      if (d != nullptr) d->Release();
    return static_cast<int>(devices.size());
  }
  // Prepares the device to be unplugged; false when it cannot be removed.
  virtual bool RemoveDevice(IPortableDevice* device) {
    (void)device;
    return false;
  }
};

// Not owned; null for none. Install before the navigator builds its sections.
void SetDeviceDriveManager(IDeviceDriveManager* manager);
IDeviceDriveManager* GetDeviceDriveManager();
void SetPortableDeviceManager(IPortableDeviceManager* manager);
IPortableDeviceManager* GetPortableDeviceManager();
