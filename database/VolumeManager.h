#pragma once
// The engine's cache of the machine's drives. The library stores a file's
// place by volume (location type and serial number, or the UNC root of a
// share) because drive letters change between runs and machines; this cache
// answers both directions: which volume a path lies on, and under which root
// a stored volume can be reached now.
//
// Every public operation holds the manager's lock for its whole run,
// including the Windows volume calls of a validation (slow for network
// drives). Drive records never leave the lock; results are copies.

#include <map>

#include "foundation/OvString.h"
#include "platform/mfc/String.h"
#include "platform/win32/base/Types.h"
#include "platform/win32/kernel/Sync.h"

namespace ovdba {

using OvOSAL::OvString;

// Location types of volumes, also stored in C_Location of T_Volume.
enum TLocationType : DWORD {
  ovdbLocationNone = 0,       // no drive, or another kind of drive
  ovdbLocationFixed = 1,      // DRIVE_FIXED
  ovdbLocationRemovable = 2,  // DRIVE_REMOVABLE
  ovdbLocationCD = 3,         // DRIVE_CDROM
  ovdbLocationNetwork = 4,    // DRIVE_REMOTE
};

// The location type of a GetDriveTypeW result.
DWORD LocationFromDriveType(UINT driveType);

// One drive letter, or one UNC root that no letter maps.
class CDrive {
 public:
  CDrive() = default;
  virtual ~CDrive() = default;

  // Reads the drive's type, volume information and (network drives) UNC
  // name, unless the record is validated already. A given root replaces the
  // record's root (a trailing separator is made sure).
  void Validate(const wchar_t* root = nullptr);
  void Invalidate();
  // The key of the network map: the UNC root, joined with the UNC directory
  // when the letter maps a folder below the share.
  OvString GetUNCPath() const;
  // True and the outputs (each optional) when the volume information is valid.
  bool GetVolumeInfo(OvString* volumeName, DWORD* serial, DWORD* maxComponentLength, DWORD* fileSystemFlags,
                     OvString* fileSystemName) const;

  BOOL m_bValidated = FALSE;
  OvString m_sRoot;  // always ends in a separator ("C:\", "\\server\share\")
  WCHAR m_szVolumeName[256] = {};
  WCHAR m_szFileSystemName[256] = {};
  UINT m_nDriveType = 0;
  DWORD m_dwVolumeSerial = 0;
  DWORD m_dwMaxComponentLength = 0;
  DWORD m_dwFileSystemFlags = 0;
  DWORD m_dwLocation = ovdbLocationNone;
  OvString m_sUNCRoot;       // "\\server\share\" (network drives only)
  OvString m_sUNCDirectory;  // folder of the share the letter maps; no outer separators
  BOOL m_bVolumeInfoValid = FALSE;
};

class CVolumeManager {
 public:
  // Raises the system error when the lock cannot be created.
  CVolumeManager();
  virtual ~CVolumeManager();
  CVolumeManager(const CVolumeManager&) = delete;
  CVolumeManager& operator=(const CVolumeManager&) = delete;

  // 0 and the root of the drive with that serial in the map of that
  // location (1 to 3); 0x80000014 when there is none.
  HRESULT GetDriveRootBySerial(DWORD serial, DWORD location, CString& root);
  HRESULT GetDriveRootBySerial(DWORD serial, DWORD location, OvString& root);
  // 0 and the root ("Z:\") of the network drive that maps the UNC path;
  // 0x80000014 when there is none.
  HRESULT GetDriveRootByUNC(const wchar_t* unc, CString& root);
  HRESULT GetDriveRootByUNC(const wchar_t* unc, OvString& root);
  // The location type of the path's drive when it is validated, else 0.
  DWORD GetLocation(const wchar_t* path);
  // For a path on a validated network drive: its UNC root, and the given
  // directory put below the drive's UNC directory. False otherwise, outputs
  // unchanged.
  bool GetUNCParts(const wchar_t* path, OvString& uncRoot, OvString& directory);
  bool GetVolumeInformation(const wchar_t* path, OvString* volumeName, DWORD* serial, DWORD* maxComponentLength,
                            DWORD* fileSystemFlags, OvString* fileSystemName);
  // Forgets what is known of the path's drive (of every drive when the
  // path has none); the next look-up reads it again, and the letters that
  // showed the same volume with it. The UNC path and serial the drive was
  // found by lead to it no more (the letter may show another volume now).
  // Always 0.
  HRESULT InvalidateDrive(const wchar_t* path);
  // Whether the volume behind a UNC root answers (its volume information).
  BOOL IsUNCAvailable(const wchar_t* uncRoot);

 private:
  struct NoCaseLess {
    bool operator()(const OvString& a, const OvString& b) const { return a.CompareNoCase(b) < 0; }
  };
  using CUNCMap = std::map<OvString, CDrive*, NoCaseLess>;
  using CSerialMap = std::map<DWORD, CDrive*>;

  CDrive* GetDrive(const wchar_t* path);
  void ValidateAllDrives();
  CDrive* FindNetworkDrive(const OvString& unc);
  CDrive* GetVolumeBySerial(DWORD serial, DWORD location);
  void InsertDriveIntoMaps(CDrive* drive);
  CSerialMap* SerialMapOf(DWORD location);

  CRITICAL_SECTION m_lock;
  CDrive m_drives[26];
  CUNCMap m_networkMap;
  CUNCMap m_unmappedUNC;  // owns its records
  CSerialMap m_fixedMap, m_removableMap, m_cdMap;
};

// The process-wide instance.
CVolumeManager& GetVolumeManager();

}  // namespace ovdba
