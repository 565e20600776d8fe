#pragma once
// What the device section of the navigator takes from the drive manager and
// the portable-device manager. Those subsystems implement these interfaces
// and install them (SetDeviceDriveManager, SetPortableDeviceManager); until
// then the section shows the burn list and no drives or players, and says so
// once in the log. The managers may raise their events on any thread: the
// section carries them over to the GUI thread before it touches a node.

#include <cstdint>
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

// One portable player, counted.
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
};

// Not owned; null for none. Install before the navigator builds its sections.
void SetDeviceDriveManager(IDeviceDriveManager* manager);
IDeviceDriveManager* GetDeviceDriveManager();
void SetPortableDeviceManager(IPortableDeviceManager* manager);
IPortableDeviceManager* GetPortableDeviceManager();
