/*
 * Keeps what Windows reports about the 26 drive letters and answers volume look-ups from it. A
 * public look-up takes the lock, the private helpers let ValidateAllDrives read the letters whose
 * records are not validated, and a record is then found by letter, serial number or UNC text. The
 * serial and network maps point into m_drives, so a record and its map entries have to be dropped
 * together, as InvalidateDrive does. UNC roots that no letter maps get heap records of their own,
 * which IsUNCAvailable uses.
 */
#include "database/VolumeManager.h"

#include <iterator>
#include <system_error>
#include <vector>

#include "database/EngineLog.h"
#include "foundation/OvPath.h"
#include "platform/mpr/WNet.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/Volumes.h"

namespace ovdba {

using OvOSAL::OvPath;

namespace {

constexpr HRESULT kVolumeNotPresent = static_cast<HRESULT>(0x80000014);

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// A forward slash counts as a separator too, so "C:/" stays as it is; an empty text becomes a
// single backslash.
void EnsureTrailingSeparator(OvString& text) {
  if (text.IsEmpty() || !IsSeparator(text[text.GetLength() - 1])) text += L'\\';
}

void TrimSeparators(OvString& text) {
  text.Trim(L"\\/");
}

// The universal (UNC) name of a drive root, as WNetGetUniversalNameW with
// UNIVERSAL_NAME_INFO_LEVEL gives it ("\\server\share\dir\" for "Z:\").
// The router knows the remote name of a mapped letter; for anything that is
// not a letter's root (a UNC root, for example) it answers ERROR_BAD_DEVICE,
// as the universal-name call does for a path that is no redirected device.
DWORD UniversalNameOfRoot(const OvString& root, OvString& universal) {
  if (root.GetLength() < 2 || root[1] != L':') return ERROR_BAD_DEVICE;
  // The buffer of 2000 bytes the engine has always used.
  constexpr DWORD kBufferChars = 2000 / 2;
  std::vector<WCHAR> buffer(kBufferChars);
  // Counted in characters, not bytes, as the call expects.
  DWORD length = kBufferChars;
  // The call wants the bare device name: "Z:" for the root "Z:\".
  OvString device = root.Left(2);
  DWORD result = WNetGetConnectionW(device, buffer.data(), &length);
  if (result != NO_ERROR) return result;
  universal = buffer.data();
  EnsureTrailingSeparator(universal);
  // Skips "Z:\". For a plain drive root nothing is left, and the result is the remote name with
  // its closing separator.
  OvString rest = root.Mid(3);
  if (!rest.IsEmpty()) universal += rest;
  return NO_ERROR;
}

// "\\server\share\" of a UNC path.
OvString UNCRootOf(const OvString& path) {
  OvString root = OvPath(path).GetRoot();
  EnsureTrailingSeparator(root);
  return root;
}

}  // namespace

// Kinds without a case, such as a RAM disk or a letter with no drive, give ovdbLocationNone and so
// enter no map.
DWORD LocationFromDriveType(UINT driveType) {
  switch (driveType) {
    case DRIVE_FIXED: return ovdbLocationFixed;
    case DRIVE_REMOVABLE: return ovdbLocationRemovable;
    case DRIVE_CDROM: return ovdbLocationCD;
    case DRIVE_REMOTE: return ovdbLocationNetwork;
    default: return ovdbLocationNone;
  }
}

// ---- CDrive -----------------------------------------------------------------

void CDrive::Validate(const wchar_t* root) {
  // A validated record returns here even when a root is passed, so its root is replaced only after
  // Invalidate or a failed network read.
  if (m_bValidated) return;
  if (root != nullptr) {
    m_sRoot = root;
    EnsureTrailingSeparator(m_sRoot);
  }
  if (IsLogged(4))
    WriteLogEntry(4, std::wstring(L"ovdba::CDrive::Validate() invalid drive drive: ") + m_sRoot.operator const wchar_t*());

  m_nDriveType = GetDriveTypeW(m_sRoot);
  m_szVolumeName[0] = 0;
  m_szFileSystemName[0] = 0;
  // Facts of what the letter showed before are not kept.
  m_dwVolumeSerial = 0;
  m_sUNCRoot.Empty();
  m_sUNCDirectory.Empty();
  // A failure here does not stop the validation. A CD drive without a disc still becomes
  // validated, with m_bVolumeInfoValid false, and is not asked again until it is invalidated.
  m_bVolumeInfoValid = GetVolumeInformationW(m_sRoot, m_szVolumeName, 256, &m_dwVolumeSerial, &m_dwMaxComponentLength,
                                             &m_dwFileSystemFlags, m_szFileSystemName, 256);
  m_dwLocation = LocationFromDriveType(m_nDriveType);
  // Set before the network part, which takes it back when the UNC name cannot be read.
  m_bValidated = TRUE;

  if (m_dwLocation == ovdbLocationNetwork) {
    OvString universal;
    DWORD result = UniversalNameOfRoot(m_sRoot, universal);
    if (result == NO_ERROR) {
      OvPath unc(universal);
      m_sUNCRoot = unc.GetRoot();
      EnsureTrailingSeparator(m_sUNCRoot);
      m_sUNCDirectory = unc.GetDir();
      if (m_sUNCDirectory.GetLength() == 1) m_sUNCDirectory.Empty();
      // GetUNCParts puts its own separator after this text, so none may remain at its ends. Empty
      // means that the letter maps the share itself.
      TrimSeparators(m_sUNCDirectory);
    } else {
      // Read again at the next look-up: the share may be reachable then.
      m_bValidated = FALSE;
      if (IsLogged(3))
        WriteLogEntry(3, L"WNetGetUniversalName failed! Returned: " + std::to_wstring(result));
    }
  }
}

// Clears only the flag: the root and the facts last read stay until the next Validate. The maps
// are not touched here, so the manager has to remove the record's entries itself.
void CDrive::Invalidate() {
  if (IsLogged(4))
    WriteLogEntry(4, std::wstring(L"ovdba::CDrive::Invalidate() invalid drive drive: ") + m_sRoot.operator const wchar_t*());
  m_bValidated = FALSE;
}

OvString CDrive::GetUNCPath() const {
  if (m_sUNCDirectory.IsEmpty()) return m_sUNCRoot;
  OvPath path(m_sUNCRoot);
  path.AppendDir(m_sUNCDirectory);
  return path.ToString();
}

// On false no output is written; a null output is skipped.
bool CDrive::GetVolumeInfo(OvString* volumeName, DWORD* serial, DWORD* maxComponentLength, DWORD* fileSystemFlags,
                           OvString* fileSystemName) const {
  if (!m_bVolumeInfoValid) return false;
  if (volumeName) *volumeName = m_szVolumeName;
  if (serial) *serial = m_dwVolumeSerial;
  if (maxComponentLength) *maxComponentLength = m_dwMaxComponentLength;
  if (fileSystemFlags) *fileSystemFlags = m_dwFileSystemFlags;
  if (fileSystemName) *fileSystemName = m_szFileSystemName;
  return true;
}

// ---- CVolumeManager ---------------------------------------------------------

namespace {

using CLockHolder = CCriticalSectionHold;

}  // namespace

CVolumeManager::CVolumeManager() {
  // If this throws, the destructor does not run, so a lock that was never created is not deleted.
  if (!InitializeCriticalSectionAndSpinCount(&m_lock, 0))
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CVolumeManager");
}

CVolumeManager::~CVolumeManager() {
  // The records in the other maps are elements of m_drives and must not be deleted here.
  for (auto& entry : m_unmappedUNC) delete entry.second;
  DeleteCriticalSection(&m_lock);
}

CVolumeManager::CSerialMap* CVolumeManager::SerialMapOf(DWORD location) {
  switch (location) {
    case ovdbLocationFixed: return &m_fixedMap;
    case ovdbLocationRemovable: return &m_removableMap;
    case ovdbLocationCD: return &m_cdMap;
    default: return nullptr;
  }
}

// Runs before each search of the maps. Validated letters cost nothing, while a network letter
// whose UNC name could not be read is tried again each time, which can be slow.
void CVolumeManager::ValidateAllDrives() {
  for (int letter = 0; letter < 26; ++letter) {
    CDrive& drive = m_drives[letter];
    if (drive.m_bValidated) continue;
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + letter), L':', L'\\', 0};
    drive.m_sRoot = root;
    drive.Validate();
    // Validated letters are skipped above, so a record is entered once per validation. A letter
    // whose map entry is removed without invalidating it would not come back.
    if (drive.m_bValidated) InsertDriveIntoMaps(&drive);
  }
}

// A drive without volume information has no serial to be found by and stays out of the maps;
// GetDrive still finds it by its letter.
void CVolumeManager::InsertDriveIntoMaps(CDrive* drive) {
  if (!drive->m_bValidated || !drive->m_bVolumeInfoValid) return;
  if (CSerialMap* map = SerialMapOf(drive->m_dwLocation)) {
    map->insert({drive->m_dwVolumeSerial, drive});  // the first drive of a serial stays
  } else if (drive->m_dwLocation == ovdbLocationNetwork) {
    // The key ignores case, and as with serials the first letter that maps a path keeps the entry.
    m_networkMap.insert({drive->GetUNCPath(), drive});
  } else if (IsLogged(3)) {
    WriteLogEntry(3, L"CVolumeManager::InsertDriveIntoMaps wrong Location: " + std::to_wstring(drive->m_dwLocation));
  }
}

// The text is compared whole, so for a share it has to end in a separator as the stored key does.
// The pointer leads into m_drives and is valid for use only under the caller's lock.
CDrive* CVolumeManager::FindNetworkDrive(const OvString& unc) {
  ValidateAllDrives();
  auto it = m_networkMap.find(unc);
  return it == m_networkMap.end() ? nullptr : it->second;
}

// May return a letter's record that is not validated, for example a network drive whose UNC name
// could not be read, so callers check m_bValidated before they use its facts.
CDrive* CVolumeManager::GetDrive(const wchar_t* path) {
  if (path == nullptr || *path == 0) return nullptr;
  // The path is cut to "\\server\share\", which matches a letter that maps the share itself.
  if (PathIsUNCW(path)) return FindNetworkDrive(UNCRootOf(path));
  // 0 stands for A: and 25 for Z:; a path without a letter gives -1.
  int number = PathGetDriveNumberW(path);
  if (number < 0 || number > 25) return nullptr;
  ValidateAllDrives();
  return &m_drives[number];
}

CDrive* CVolumeManager::GetVolumeBySerial(DWORD serial, DWORD location) {
  CSerialMap* map = SerialMapOf(location);
  // Network volumes have no serial map either: they are looked up by UNC text. The check comes
  // first, so a wrong location reads no drives.
  if (map == nullptr) {
    if (IsLogged(3))
      WriteLogEntry(3, L"CVolumeManager::GetVolumeBySerial! called with wrong location: " + std::to_wstring(location));
    return nullptr;
  }
  ValidateAllDrives();
  auto it = map->find(serial);
  return it == map->end() ? nullptr : it->second;
}

HRESULT CVolumeManager::GetDriveRootBySerial(DWORD serial, DWORD location, OvString& root) {
  CLockHolder hold(m_lock);
  CDrive* drive = GetVolumeBySerial(serial, location);
  if (drive == nullptr) return kVolumeNotPresent;
  root = drive->m_sRoot;
  return 0;
}

// Takes no lock of its own, as the other overload holds it; root is assigned only on success.
HRESULT CVolumeManager::GetDriveRootBySerial(DWORD serial, DWORD location, CString& root) {
  OvString text;
  HRESULT result = GetDriveRootBySerial(serial, location, text);
  if (result == 0) root = static_cast<const wchar_t*>(text);
  return result;
}

HRESULT CVolumeManager::GetDriveRootByUNC(const wchar_t* unc, OvString& root) {
  CLockHolder hold(m_lock);
  CDrive* drive = FindNetworkDrive(OvString(unc));
  if (drive == nullptr) return kVolumeNotPresent;
  root = drive->m_sRoot;
  return 0;
}

HRESULT CVolumeManager::GetDriveRootByUNC(const wchar_t* unc, CString& root) {
  OvString text;
  HRESULT result = GetDriveRootByUNC(unc, text);
  if (result == 0) root = static_cast<const wchar_t*>(text);
  return result;
}

DWORD CVolumeManager::GetLocation(const wchar_t* path) {
  CLockHolder hold(m_lock);
  CDrive* drive = GetDrive(path);
  // A network letter whose UNC name could not be read therefore counts as having no location,
  // although its record says network.
  return drive != nullptr && drive->m_bValidated ? drive->m_dwLocation : ovdbLocationNone;
}

bool CVolumeManager::GetUNCParts(const wchar_t* path, OvString& uncRoot, OvString& directory) {
  CLockHolder hold(m_lock);
  CDrive* drive = GetDrive(path);
  if (drive == nullptr || !drive->m_bValidated || drive->m_dwLocation != ovdbLocationNetwork) return false;
  uncRoot = drive->m_sUNCRoot;
  // If Z: maps the folder "music" of a share, the directory "\rock\" becomes "music\rock\", and an
  // empty one becomes "music". For a letter that maps the share itself the directory stays as
  // given.
  if (!drive->m_sUNCDirectory.IsEmpty()) {
    OvString below = directory;
    below.TrimLeft(L"\\/");
    OvString joined = drive->m_sUNCDirectory;
    if (!below.IsEmpty()) {
      joined += L'\\';
      joined += below;
    }
    directory = joined;
  }
  return true;
}

bool CVolumeManager::GetVolumeInformation(const wchar_t* path, OvString* volumeName, DWORD* serial,
                                          DWORD* maxComponentLength, DWORD* fileSystemFlags, OvString* fileSystemName) {
  CLockHolder hold(m_lock);
  CDrive* drive = GetDrive(path);
  if (drive == nullptr || !drive->m_bValidated) return false;
  return drive->GetVolumeInfo(volumeName, serial, maxComponentLength, fileSystemFlags, fileSystemName);
}

HRESULT CVolumeManager::InvalidateDrive(const wchar_t* path) {
  CLockHolder hold(m_lock);
  CDrive* drive = GetDrive(path);
  if (drive != nullptr) {
    if (drive->m_bValidated && drive->m_bVolumeInfoValid) {
      if (CSerialMap* map = SerialMapOf(drive->m_dwLocation)) {
        // Letters of one serial show one volume, and the map holds only the
        // first of them: the others are read again with this one, so that
        // one still showing the volume takes its place in the map.
        auto it = map->find(drive->m_dwVolumeSerial);
        if (it != map->end()) map->erase(it);
        // If D: and E: show one serial, the map holds D:. Invalidating E: removes that entry and
        // invalidates D: as well; the next look-up reads both in letter order and enters D: again
        // if it still shows the volume.
        for (CDrive& other : m_drives)
          if (&other != drive && other.m_bValidated && other.m_bVolumeInfoValid &&
              other.m_dwLocation == drive->m_dwLocation && other.m_dwVolumeSerial == drive->m_dwVolumeSerial)
            other.Invalidate();
      }
    }
    // The letter may map another share now: the UNC path it was found by
    // must not lead to it any more.
    for (auto it = m_networkMap.begin(); it != m_networkMap.end();)
      it = it->second == drive ? m_networkMap.erase(it) : std::next(it);
    // Comes last because the serial entry above is removed only while the record still counts as
    // validated.
    drive->Invalidate();
    return 0;
  }
  if (IsLogged(3))
    WriteLogEntry(3, std::wstring(L"CVolumeManager::InvalidateDrive! could not get drive nr for ") +
                            (path ? path : L""));
  // No single drive was found, so everything is forgotten. Maps and flags go together: an entry
  // left behind would win over the newly read drive, since insert keeps an existing key.
  m_networkMap.clear();
  m_fixedMap.clear();
  m_removableMap.clear();
  m_cdMap.clear();
  for (CDrive& letter : m_drives) letter.Invalidate();
  return 0;
}

BOOL CVolumeManager::IsUNCAvailable(const wchar_t* uncRoot) {
  CLockHolder hold(m_lock);
  OvString root(uncRoot);
  if (CDrive* drive = FindNetworkDrive(root)) {
    drive->Validate(root);
    return drive->m_bVolumeInfoValid;
  }
  auto it = m_unmappedUNC.find(root);
  if (it == m_unmappedUNC.end()) {
    // The map owns this record until the manager is destroyed, so a root gets one record however
    // often it is asked for.
    auto* drive = new CDrive;
    drive->Validate(root);
    it = m_unmappedUNC.insert({root, drive}).first;
  }
  // While Windows reports the root as a remote drive, its record never stays validated, because a
  // UNC root has no letter to resolve. This call then reads the volume again, and the answer is a
  // current one.
  it->second->Validate();
  return it->second->m_bVolumeInfoValid;
}

CVolumeManager& GetVolumeManager() {
  // Created by the first call, which is thread-safe in C++; if the constructor throws, the next
  // call tries again.
  static CVolumeManager manager;
  return manager;
}

}  // namespace ovdba
