#pragma once
// The player's drive manager: the drive manager with the CD drives of the
// extraction library (Dac32). It pairs each CD-ROM letter with one of the
// library's drives, keeps one library device per drive letter for the
// readers that need it, applies and stores the per-drive extraction
// settings ("DAC_DRIVE0" to "DAC_DRIVE3"), answers track questions and
// builds the disc-lookup query text of a disc.
//
// Lock order: a drive-type cache's lock, then a drive's lock (as in the
// drive manager); the device table has no lock of its own. A drive's slot
// of the table (its device, created and deleted, and every use of it) is
// touched only under that drive's lock; the use counts are atomic.
// Letters that name a cue sheet in drives.ini are CD-ROM drives here.

#include <atomic>
#include <memory>

#include "disc/DacSettingsSlot.h"
#include "disc/DriveManager.h"
#include "platform/outside/Dac32/Dac32.h"

// The CD part of a paired drive.
class CCDInfo {
 public:
  virtual ~CCDInfo() = default;
  CCDInfo() = default;
  CCDInfo(const CCDInfo&) = default;
  CCDInfo& operator=(const CCDInfo&) = default;

  // Initialises the drive's device once per volume; the description, null
  // while the drive is not paired. Call under the drive's lock.
  TDriveInfo* GetDriveInfo();
  void UnlockDoor();

  TDriveInfo* m_pDriveInfo = nullptr;
  BOOL m_bLazyCheck = FALSE;
  BOOL m_bDeviceInitialised = FALSE;
  int m_nDrive = -1;
};

class CManagedDrive_Jorvo : public CManagedDrive, public CCDInfo {
 public:
  DWORD CheckVolume() override;
  BYTE GetScsiTarget() const { return m_bScsiTarget; }
  BYTE GetScsiLun() const { return m_bScsiLun; }
};

// A hold on one drive's library device: acquiring creates the device when
// the drive has none (with the drive's preferred speed) and counts the use;
// releasing the last use deletes the device unless it is busy. Both take
// the drive's lock (re-entrant, so queries that hold it already may).
class CCDDeviceAccess {
 public:
  CCDDeviceAccess() = default;
  ~CCDDeviceAccess() { Release(); }
  CCDDeviceAccess(const CCDDeviceAccess&) = delete;
  CCDDeviceAccess& operator=(const CCDDeviceAccess&) = delete;

  BOOL Acquire(int drive, TDriveInfo* info);
  void Release();
  // The device; use it only while holding the drive's lock.
  CSCSICD* GetDevice() const;
  int GetDrive() const { return m_nDrive; }

  // The table's view, for the drive manager and tests.
  static LONG GetUseCount(int drive);
  static BOOL HasDevice(int drive);

 private:
  int m_nDrive = -1;
};

// Holds the lock of the drive a manager registered for a number, with a
// reference; empty when no manager is alive. Readers take it around every
// use of the shared device.
class CCDDriveLock {
 public:
  explicit CCDDriveLock(int drive);
  ~CCDDriveLock();
  CCDDriveLock(const CCDDriveLock&) = delete;
  CCDDriveLock& operator=(const CCDDriveLock&) = delete;
  bool IsHeld() const { return m_pDrive != nullptr; }

 private:
  CManagedDrive* m_pDrive = nullptr;
};

class CDriveManager_Jorvo : public CDriveManager {
 public:
  class CDriveAlloc_Jorvo : public CDriveAlloc {
   public:
    CManagedDrive* CreateDrive() override { return new CManagedDrive_Jorvo(); }
  };

  CDriveManager_Jorvo();
  ~CDriveManager_Jorvo() override;

  // The drive manager when it is this kind, else null.
  static CDriveManager_Jorvo* GetInstance();

  int GetCDDriveCount() const { return m_nCDDrives; }
  BOOL GetCDDrive(int n, int& drive, CCDInfo& info);
  BOOL GetCDInfo(int drive, CCDInfo& info);
  BOOL GetTrackCount(int drive, int& count);
  BOOL IsAudioCD(int drive);
  // track 0-based.
  BOOL IsAudioTrack(int drive, int track);
  OvOSAL::OvString GetDiscId(int drive);
  BOOL SetDriveSettings(int slot, int drive, const TDriveInfo& settings, int speed, BOOL lazyCheck);
  BOOL StoreDriveSettings(int slot, int drive);
  BOOL RefreshAllCDDrives();
  void UnlockAllDoors();
  static void FreeUnusedDevices();
  // Device paths do not exist here: an image is ejected by editing its
  // drives.ini entry; nothing is done.
  void EjectMedia(const OvOSAL::OvPath& path);

  // A CD-ROM letter: the system's type, or a cue sheet of the library.
  static BOOL IsCDDriveLetter(int drive);

  // Where the application's four settings slots are; by default slots of
  // this layer. Null for a slot number outside 0-3.
  using SettingsSlotLookup = CDacSettingsSlot* (*)(int slot);
  static void SetSettingsSlotLookup(SettingsSlotLookup lookup);
  static CDacSettingsSlot* SettingsSlot(int slot);

 private:
  BOOL LockCDDrive(int drive, CLockedDrivePtr<CManagedDrive>& out);
  static CManagedDrive_Jorvo* Jorvo(CLockedDrivePtr<CManagedDrive>& drive) {
    return static_cast<CManagedDrive_Jorvo*>(drive.Get());
  }
  static void InitDeviceOnce(CManagedDrive_Jorvo* drive);

  BOOL m_bLibraryReady = FALSE;
  std::shared_ptr<CMapDrive> m_pMapDrive;
  int m_nCDDrives = 0;
  BOOL m_bScsiAddressesKnown = FALSE;
};
