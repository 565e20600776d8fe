#pragma once
// The drive manager: the one process-wide object through which the program
// asks about drive letters (whether a drive holds a readable medium, its
// type, volume name and serial, file system, the universal name of a mapped
// network drive). It keeps one CManagedDrive per letter A to Z, caches what
// it learned, watches the logical-drive map and the device broadcasts, and
// posts message 1278 (drive changes) and 1281 (portable-device interfaces)
// to the application's main window. Callers hold drives through a
// CLockedDrivePtr, which keeps a counted reference and the drive's lock.
//
// Lock order: a drive-type cache's critical section before a drive's lock.
// A thread that holds a drive's lock never refreshes a cache (it uses the
// cache as it stands), so that order is never taken the other way.

#include <map>
#include <string>

#include "disc/FSNotificationMgr.h"
#include "foundation/OvPath.h"
#include "foundation/OvString.h"
#include "foundation/Singleton.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Sync.h"

class CFileInfo;
struct _DEV_BROADCAST_HDR;

// Window messages posted to the main window.
constexpr UINT WM_OV_DRIVECHANGE = 1278;          // WM_USER + 254: wParam drive (-1), lParam event
constexpr UINT WM_OV_DEVICEINTERFACECHANGE = 1281;  // WM_USER + 257: wParam new[] name, lParam 1/0
// lParam of 1278.
enum EDriveChangeEvent { eDriveGone = 0, eDriveArrived = 1, eDriveConfigChanged = 2 };

class CManagedDrive : public CFSNotificationItem {
 public:
  // Event bits of CheckVolume.
  enum : DWORD { eChecked = 1, eConfigChanged = 2, eArrived = 4, eGone = 8 };

  CManagedDrive();
  ~CManagedDrive() override;
  CManagedDrive(const CManagedDrive&) = delete;
  CManagedDrive& operator=(const CManagedDrive&) = delete;

  virtual DWORD CheckVolume();
  virtual LONG AddRef();
  virtual LONG Release();  // deletes at zero

  void Init(int drive, BOOL present);
  void Invalidate(BOOL present);
  void UpdatePresence();
  // The device's media type (Windows MEDIA_TYPE values), 0 while unknown.
  DWORD GetMediaType();
  BOOL IsFloppy();
  // Re-entrant for the thread that holds it.
  void Lock();
  void Unlock();
  LONG AddUse();
  LONG ReleaseUse();
  void SetScsiAddress(BYTE targetId, BYTE lun, DWORD autoInsert);

  int GetDriveNumber() const { return m_nDrive; }
  const OvOSAL::OvPath& GetRootPath() const { return m_Root; }
  // 0 while the info is invalid.
  UINT GetDriveType() const { return m_bInfoValid ? m_uDriveType : 0; }
  const OvOSAL::OvString& GetVolumeName() const { return m_strVolumeName; }
  const OvOSAL::OvString& GetFileSystemName() const { return m_strFileSystem; }
  DWORD GetVolumeSerial() const { return m_dwSerial; }
  const OvOSAL::OvString& GetUniversalName() const { return m_strUniversalName; }
  BOOL IsVolumePresent() const { return m_bVolumePresent; }
  BOOL IsLetterPresent() const { return m_bLetterPresent; }
  BOOL IsInfoValid() const { return m_bInfoValid; }
  LONG GetUseCount() const { return m_lUseCount; }
  DWORD GetNextCheckTime() const { return m_dwNextCheck; }

 protected:
  BOOL m_bInfoValid = FALSE;
  int m_nDrive = -1;
  OvOSAL::OvPath m_Root;
  OvOSAL::OvString m_strVolumeName;
  OvOSAL::OvString m_strFileSystem;
  DWORD m_dwSerial = 0;
  DWORD m_dwMaxComponent = 0;
  DWORD m_dwFsFlags = 0;
  UINT m_uDriveType = 0;
  OvOSAL::OvString m_strUniversalName;
  DWORD m_dwMediaType = 0;
  BOOL m_bVolumePresent = TRUE;
  BOOL m_bLetterPresent = FALSE;
  BYTE m_bScsiTarget = 0;
  BYTE m_bScsiLun = 0;
  DWORD m_dwAutoInsert = 0;
  BOOL m_bFloppyTested = FALSE;
  BOOL m_bFloppy = FALSE;
  volatile LONG m_lUseCount = 0;
  CRITICAL_SECTION m_Lock;
  DWORD m_dwNextCheck = 0;
  volatile LONG m_lRefCount = 0;

 private:
  DWORD ReadVolume(DWORD start);
};

// A counted, locking drive pointer: taking a drive adds a reference and then
// enters its lock; letting it go leaves the lock and then releases.
template <class T>
class CLockedDrivePtr {
 public:
  CLockedDrivePtr() = default;
  explicit CLockedDrivePtr(T* drive) { Assign(drive); }
  CLockedDrivePtr(const CLockedDrivePtr&) = delete;
  CLockedDrivePtr& operator=(const CLockedDrivePtr&) = delete;
  virtual ~CLockedDrivePtr() { Assign(nullptr); }

  // Lets the old drive go (leaving its lock), adds a reference to the new
  // one, releases the old reference, then enters the new drive's lock.
  void Assign(T* drive) {
    T* old = m_pDrive;
    if (old == drive) return;
    if (old != nullptr) const_cast<CManagedDrive*>(static_cast<const CManagedDrive*>(old))->Unlock();
    if (drive != nullptr) const_cast<CManagedDrive*>(static_cast<const CManagedDrive*>(drive))->AddRef();
    if (old != nullptr) const_cast<CManagedDrive*>(static_cast<const CManagedDrive*>(old))->Release();
    m_pDrive = drive;
    if (drive != nullptr) const_cast<CManagedDrive*>(static_cast<const CManagedDrive*>(drive))->Lock();
  }
  CLockedDrivePtr& operator=(T* drive) {
    Assign(drive);
    return *this;
  }
  T* operator->() const { return m_pDrive; }
  T* Get() const { return m_pDrive; }
  bool IsEmpty() const { return m_pDrive == nullptr; }

 private:
  T* m_pDrive = nullptr;
};

class CDriveManager : public IFSNotificationMgr, public CSingleton<CDriveManager> {
 public:
  class CDriveAlloc {
   public:
    virtual ~CDriveAlloc() = default;
    virtual CManagedDrive* CreateDrive() = 0;
  };

  explicit CDriveManager(CDriveAlloc* alloc = nullptr);
  ~CDriveManager() override;

  void RefreshLogicalDrives();
  // WM_DEVICECHANGE of the main window; always TRUE.
  BOOL OnDeviceChange(UINT event, _DEV_BROADCAST_HDR* header);
  BOOL LockDrive(int drive, CLockedDrivePtr<CManagedDrive>& out);
  BOOL GetLockedDrive(int drive, CLockedDrivePtr<CManagedDrive>& out) { return LockDrive(drive, out); }
  BOOL GetLockedDriveOfPath(const wchar_t* path, CLockedDrivePtr<CManagedDrive>& out);
  // Checks the drive and posts what the check reported; the checked bit.
  BOOL CheckDrive(CLockedDrivePtr<CManagedDrive>& drive);
  BOOL IsDriveReady(int drive);
  // -1 gives 0, 100 gives 4, else the system's type of the drive's root.
  static UINT GetDriveType(int drive);
  static UINT GetDriveTypeOfPath(const wchar_t* path);
  BOOL IsFloppyDrive(int drive);
  int GetVolumeName(int drive, OvOSAL::OvString& out);
  DWORD GetVolumeId(int drive);
  BOOL IsSameVolume(int drive, DWORD volumeId, const wchar_t* volumeName);
  BOOL GetUNCPath(const wchar_t* path, OvOSAL::OvString& out);
  BOOL IsNetworkPathAvailable(const wchar_t* unc);
  BOOL FindDriveByVolume(DWORD volumeId, UINT driveType, CLockedDrivePtr<CManagedDrive>& out);
  LONG AddDriveUse(const wchar_t* root);
  LONG ReleaseDriveUse(const wchar_t* root);
  void RefreshDrive(int drive);
  void RefreshDriveOfPath(const wchar_t* path);
  void InvalidateTypeCache(UINT driveType);
  void UpdateVolumeInfo(CFileInfo* record);
  void OnFSNotification(CFSNotificationItem* item) override;

  // The application's main window as the main window layer publishes it
  // (any thread may ask; a window that went is a handle that no longer
  // posts). Without a lookup, or while it answers null, nothing is posted.
  using MainWindowLookup = HWND (*)();
  static void SetMainWindowLookup(MainWindowLookup lookup);

 protected:
  // Where drive messages go; by default the application's main window.
  virtual void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam);
  // The drive object of a number 0-25 (no reference, no lock), null else.
  CManagedDrive* DriveAt(int drive) const { return drive >= 0 && drive <= 25 ? m_Drives[drive] : nullptr; }

 private:
  struct CDriveCache {
    BOOL valid = FALSE;
    DWORD nextRefresh = 0;
    CRITICAL_SECTION lock;
    // Volume serial (fixed, removable, CD-ROM) or the lower-cased universal
    // name (network); the first drive inserted under a key stays.
    std::map<std::wstring, CManagedDrive*> entries;
  };
  CDriveCache* CacheOfType(UINT driveType);
  void RefreshTypeCache(UINT driveType);
  CManagedDrive* LookUp(UINT driveType, const std::wstring& key);
  static std::wstring KeyOf(UINT driveType, CManagedDrive& drive);
  void PostDriveChange(int drive, int event) {
    PostToMainWindow(WM_OV_DRIVECHANGE, static_cast<WPARAM>(static_cast<LONG_PTR>(drive)), event);
  }

  volatile LONG m_lDriveMask = 0;
  CManagedDrive* m_Drives[26] = {};
  CDriveCache m_Caches[4];  // network, fixed, removable, CD-ROM
};
