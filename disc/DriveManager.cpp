/*
 * Answers questions about drive letters from one managed object per letter, which remembers what
 * the last look at the drive found. LockDrive is the usual way in: it compares the system's letter
 * map with the stored one, takes the drive's reference and lock, and lets CheckVolume decide
 * whether the disk must be asked again. The event bits of that check become window messages in
 * CheckDrive. Four caches, one per drive type, lead from a volume serial or a share name back to a
 * drive and are rebuilt on demand. Device broadcasts and file system notifications mostly just
 * mark drives and caches as stale, and the next access reads them again.
 */
#include "disc/DriveManager.h"

#include <atomic>
#include <cwchar>

#include "foundation/TextCase.h"
#include "media/FileInfo.h"
#include "platform/mpr/WNet.h"
#include "platform/shlwapi/Shlwapi.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/files/ChangeNotification.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/kernel/Interlocked.h"
#include "platform/win32/system/Dbt.h"
#include "platform/win32/system/Time.h"
#include "platform/win32/user/Messages.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// Drive locks this thread holds; a thread holding one never refreshes a
// type cache (cache lock before drive lock).
thread_local int t_driveLocksHeld = 0;

// The range test comes before the shift, so -1 or the number of a network path gives false. With
// the mask 0xC, drives 2 (C:) and 3 (D:) give true.
bool BitSet(DWORD mask, int drive) { return drive >= 0 && drive <= 25 && (mask & (1u << drive)) != 0; }

// Drive 3 gives "D:\". A number outside 0 to 25 gives an empty text, which
// CDriveManager::GetDriveType answers with DRIVE_UNKNOWN.
OvString RootText(int drive) {
  if (drive < 0 || drive > 25) return OvString();
  const wchar_t root[4] = {static_cast<wchar_t>(L'A' + drive), L':', L'\\', 0};
  return OvString(root);
}

// The portable-device interface class of the device broadcasts.
constexpr GUID kPortableDeviceClass = {0x6AC27878, 0xA6FA, 0x4155, {0xBA, 0x85, 0xF9, 0x8F, 0x49, 0x1D, 0x4F, 0x33}};

bool SameGuid(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

// The drive number of a root text: "D:", "D:\" or "d:\" give 3; -1 for
// texts without a drive letter.
int DriveOfRoot(const OvString& root) {
  OvString text = root;
  if (text.GetLength() == 3 && (text[2] == L'\\' || text[2] == L'/')) text = text.Left(2);
  const int drive = OvPath::GetDriveNumberFromRoot(text);
  // Numbers outside 0 to 25 are folded to -1, so a result that is not negative can index m_Drives
  // directly.
  return drive >= 0 && drive <= 25 ? drive : -1;
}

// The numbers follow the order of m_Caches. Types without a cache, such as DRIVE_UNKNOWN, give -1,
// which CacheOfType turns into null.
int CacheIndex(UINT driveType) {
  switch (driveType) {
    case DRIVE_REMOTE: return 0;
    case DRIVE_FIXED: return 1;
    case DRIVE_REMOVABLE: return 2;
    case DRIVE_CDROM: return 3;
    default: return -1;
  }
}

}  // namespace

// ---- CManagedDrive ---------------------------------------------------------

CManagedDrive::CManagedDrive() {
  InitializeCriticalSection(&m_Lock);
  // File names, folder names, attributes, size, last write and security.
  m_dwNotifyFilter = 0x11F;
  m_bWatchSubtree = TRUE;
}

CManagedDrive::~CManagedDrive() { DeleteCriticalSection(&m_Lock); }

// A new drive starts with a count of 0, so whoever creates it must add the first reference; the
// manager's constructor does so.
LONG CManagedDrive::AddRef() { return InterlockedIncrement(&m_lRefCount); }

// The decision rests on the value the decrement returned, since the member may not be read again
// once another thread could have deleted the object. The lock must be left before the last
// release, because the destructor deletes the critical section.
LONG CManagedDrive::Release() {
  const LONG count = InterlockedDecrement(&m_lRefCount);
  if (count == 0) delete this;
  return count;
}

// The item's path is set to the root text, and OnFSNotification later finds the drive by that
// path. The info stays invalid, so the first CheckVolume reads the volume.
void CManagedDrive::Init(int drive, BOOL present) {
  m_nDrive = drive;
  m_Root = OvPath(RootText(drive));
  m_bLetterPresent = present;
  m_strPath = m_Root.ToString();
}

// Only the flags change; the old name and serial stay until the next CheckVolume. With FALSE that
// check first looks for the letter in the drive map and reports eArrived when it is there; with
// TRUE it goes straight to reading the volume.
void CManagedDrive::Invalidate(BOOL present) {
  m_bInfoValid = FALSE;
  m_bLetterPresent = present;
}

// Like Invalidate, but the system is asked whether the letter exists. A drive that was never given
// a number counts as absent.
void CManagedDrive::UpdatePresence() {
  m_bInfoValid = FALSE;
  m_bLetterPresent = m_nDrive >= 0 && BitSet(GetLogicalDrives(), m_nDrive);
}

DWORD CManagedDrive::GetMediaType() {
  // The media type is asked of the device ("\\.\X:") on Windows; device
  // paths do not exist here, so the type stays unknown (not a floppy) and is
  // asked again next time, as after a failing open.
  return m_dwMediaType;
}

BOOL CManagedDrive::IsFloppy() {
  if (!m_bFloppyTested) {
    const DWORD type = GetMediaType();
    // The gap at 11 and 12 leaves out the general removable and fixed media types; the numbers on
    // both sides are diskette formats.
    m_bFloppy = (type >= 1 && type <= 10) || (type >= 13 && type <= 22);
    // Cached once a type is known; an unknown type is asked again.
    m_bFloppyTested = type != 0;
  }
  return m_bFloppy;
}

// The count is raised once per entry, so a thread that enters twice must also leave twice before
// RefreshTypeCache works for it again. Unlock has to run on the thread that locked, as the count
// is kept per thread.
void CManagedDrive::Lock() {
  EnterCriticalSection(&m_Lock);
  ++t_driveLocksHeld;
}

void CManagedDrive::Unlock() {
  --t_driveLocksHeld;
  LeaveCriticalSection(&m_Lock);
}

// The use count is separate from the reference count: it reaching zero deletes nothing.
LONG CManagedDrive::AddUse() { return InterlockedIncrement(&m_lUseCount); }
LONG CManagedDrive::ReleaseUse() { return InterlockedDecrement(&m_lUseCount); }

void CManagedDrive::SetScsiAddress(BYTE targetId, BYTE lun, DWORD autoInsert) {
  m_bScsiTarget = targetId;
  m_bScsiLun = lun;
  m_dwAutoInsert = autoInsert;
}

// Reads the volume and returns event bits for CheckVolume. m_uDriveType must be set beforehand,
// because the failure branch tests it. After a failure the former name and serial are still in the
// members and only m_bVolumePresent tells that they no longer apply.
DWORD CManagedDrive::ReadVolume(DWORD start) {
  (void)start;
  wchar_t name[512] = {0}, fileSystem[512] = {0};
  DWORD serial = 0, maxComponent = 0, flags = 0;
  DWORD result = 0;
  if (GetVolumeInformationW(m_Root, name, 512, &serial, &maxComponent, &flags, fileSystem, 512)) {
    m_strVolumeName = name;
    m_strFileSystem = fileSystem;
    m_dwSerial = serial;
    m_dwMaxComponent = maxComponent;
    m_dwFsFlags = flags;
    result |= eChecked;
    // Tested before the flag is set, so only a change from absent to present is reported. The flag
    // starts as TRUE, hence the first successful read of a drive gives no arrival here.
    if (!m_bVolumePresent) result |= eArrived;
    m_bVolumePresent = TRUE;
  } else {
    // Taken first, because GetLogicalDrives could replace the thread's last error.
    const DWORD error = GetLastError();
    if (!BitSet(GetLogicalDrives(), m_nDrive)) result |= eGone;
    if ((error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_READY || error == ERROR_INVALID_PARAMETER) &&
        m_uDriveType == DRIVE_CDROM)
      result |= eChecked;  // an empty or unreadable CD drive still counts as checked
    m_bVolumePresent = FALSE;
  }
  return result;
}

// The caller holds the drive's lock. Invalid info leads to a full read; valid info is only
// verified, and not before m_dwNextCheck. eChecked means that the stored info may be used, not
// that a medium is present, so callers that need a medium also ask IsVolumePresent.
DWORD CManagedDrive::CheckVolume() {
  const DWORD start = GetTickCount();
  if (m_nDrive < 0) return 0;
  DWORD result = 0;
  if (!m_bInfoValid) {
    if (!m_bLetterPresent) {
      // Returning with the info still invalid makes the next call look for the letter again.
      if (!BitSet(GetLogicalDrives(), m_nDrive)) return 0;
      m_bLetterPresent = TRUE;
      result = eArrived;
    }
    // ReadVolume needs the type to recognise a CD drive. It is asked again afterwards, so the
    // stored type is the one that holds after the volume was accessed.
    m_uDriveType = GetDriveTypeW(m_Root);
    result |= ReadVolume(start);
    m_uDriveType = GetDriveTypeW(m_Root);
    m_bInfoValid = TRUE;
    if (m_uDriveType == DRIVE_REMOTE) {
      // The universal name of the share behind the letter.
      const wchar_t local[3] = {static_cast<wchar_t>(L'A' + m_nDrive), L':', 0};
      wchar_t remote[1000];
      DWORD length = 1000;
      if (WNetGetConnectionW(local, remote, &length) == NO_ERROR) {
        m_strUniversalName = remote;
        // KeyOf builds the network cache's key from this name, and IsNetworkPathAvailable searches
        // with a closing backslash, so both must end the same way.
        OvPath::VerifyTrailingPathSeparator(m_strUniversalName);
      } else {
        m_bInfoValid = FALSE;  // asked again at the next access
      }
    }
  } else {
    // Unsigned tick arithmetic: "not before" across the wrap.
    if (static_cast<LONG>(m_dwNextCheck - start) >= 0) return eChecked;
    // A drive known to be a floppy is not touched by the repeated check; its volume is read again
    // only after the info was invalidated.
    if (IsFloppy()) return eChecked;
    if (!BitSet(GetLogicalDrives(), m_nDrive)) {
      // Reported once: the flag cleared on the next line makes later checks of the missing letter
      // return no further eGone.
      result = m_bLetterPresent ? DWORD(eGone) : 0;
      m_bLetterPresent = FALSE;
      m_bVolumePresent = FALSE;
    } else {
      if (!m_bLetterPresent) {
        result = eArrived;
        m_bLetterPresent = TRUE;
      }
      // A fixed disk whose volume is present is not asked again. Other drives are, since their
      // medium or connection can change while the letter stays.
      if (!(m_bVolumePresent && m_uDriveType == DRIVE_FIXED)) {
        wchar_t name[512] = {0}, fileSystem[512] = {0};
        DWORD serial = 0, maxComponent = 0, flags = 0;
        if (GetVolumeInformationW(m_Root, name, 512, &serial, &maxComponent, &flags, fileSystem, 512)) {
          // A different serial means that the medium was swapped between two checks. This is
          // reported as eArrived alone, without an eGone for the former volume.
          if (!m_bVolumePresent || serial != m_dwSerial) {
            m_strVolumeName = name;
            m_strFileSystem = fileSystem;
            m_dwSerial = serial;
            m_dwMaxComponent = maxComponent;
            m_dwFsFlags = flags;
            m_bVolumePresent = TRUE;
            result |= eArrived;
          }
        } else {
          if (m_bVolumePresent) result |= eGone;
          m_bVolumePresent = FALSE;
        }
      }
    }
    result |= eChecked;
    m_bInfoValid = TRUE;
  }
  const DWORD now = GetTickCount();
  // The pause is 100 times as long as the check took, so a slow drive is asked less often. A check
  // from tick 5000 to 5030 sets 5030 + 3000 + 1 = 8031; one that took no measurable time pauses a
  // single tick.
  m_dwNextCheck = now + 100 * (now - start) + 1;
  return result;
}

// ---- CDriveManager ---------------------------------------------------------

CDriveManager::CDriveManager(CDriveAlloc* alloc) {
  for (CDriveCache& cache : m_Caches) InitializeCriticalSection(&cache.lock);
  for (int n = 0; n < 26; ++n) {
    // CreateDrive must not return null, as the result is used at once. The reference added here is
    // the manager's own and lasts until the destructor.
    CManagedDrive* drive = alloc != nullptr ? alloc->CreateDrive() : new CManagedDrive();
    drive->AddRef();
    m_Drives[n] = drive;
  }
  const DWORD mask = GetLogicalDrives();
  for (int n = 0; n < 26; ++n) m_Drives[n]->Init(n, BitSet(mask, n));
  // With the current map stored, RefreshLogicalDrives reports only later changes and not the
  // letters present at the start.
  InterlockedExchange(&m_lDriveMask, static_cast<LONG>(GetLogicalDrives()));
  // Listening begins last, because OnFSNotification needs the finished drives and caches.
  if (CFSNotificationMgr* notifications = CFSNotificationMgr::GetInstance()) notifications->AddListener(this);
}

CDriveManager::~CDriveManager() {
  // Listening ends first, as a notification would use the drives and caches taken down below.
  if (CFSNotificationMgr* notifications = CFSNotificationMgr::PeekInstance()) notifications->RemoveListener(this);
  for (CDriveCache& cache : m_Caches) {
    EnterCriticalSection(&cache.lock);
    // Each cache entry holds a reference of its own, besides the manager's, which is given back in
    // the loop over m_Drives.
    for (auto& entry : cache.entries) entry.second->Release();
    cache.entries.clear();
    LeaveCriticalSection(&cache.lock);
    DeleteCriticalSection(&cache.lock);
  }
  for (CManagedDrive*& drive : m_Drives) {
    drive->Release();
    drive = nullptr;
  }
}

namespace {
// Atomic, because one thread may set the lookup while another is posting.
std::atomic<CDriveManager::MainWindowLookup> g_mainWindowLookup{nullptr};
}  // namespace

void CDriveManager::SetMainWindowLookup(MainWindowLookup lookup) { g_mainWindowLookup.store(lookup); }

// For WM_OV_DEVICEINTERFACECHANGE this method takes over the text in wParam, which was made with
// new[]. A successful post hands it to the receiving window; without a window or after a failed
// post it is freed here. An override takes on the same duty.
void CDriveManager::PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
  const MainWindowLookup lookup = g_mainWindowLookup.load();
  HWND window = lookup != nullptr ? lookup() : nullptr;
  if (window == nullptr) {
    if (message == WM_OV_DEVICEINTERFACECHANGE) delete[] reinterpret_cast<wchar_t*>(wParam);
    return;
  }
  if (!PostMessageW(window, message, wParam, lParam) && message == WM_OV_DEVICEINTERFACECHANGE)
    delete[] reinterpret_cast<wchar_t*>(wParam);
}

// Asks the system on each call and needs no lock, unlike the type stored in a CManagedDrive, which
// reads as 0 while its info is invalid.
UINT CDriveManager::GetDriveType(int drive) {
  if (drive == -1) return DRIVE_UNKNOWN;
  if (drive == OvOSAL::eDriveNetwork) return DRIVE_REMOTE;
  const OvString root = RootText(drive);
  if (root.IsEmpty()) return DRIVE_UNKNOWN;
  return GetDriveTypeW(root);
}

UINT CDriveManager::GetDriveTypeOfPath(const wchar_t* path) {
  if (path == nullptr) return DRIVE_UNKNOWN;
  return GetDriveType(PathGetDriveNumberW(path));
}

void CDriveManager::RefreshLogicalDrives() {
  const DWORD mask = GetLogicalDrives();
  // The new map is stored before any drive is handled. LockDrive below calls this method again,
  // and that inner call finds equal maps and returns, which ends the recursion. Of two threads
  // that see the same change, only one gets the old map and reports it. Going from 0xC to 0x1C,
  // for example, bit 4 differs and E: is handled as arrived.
  const DWORD old = static_cast<DWORD>(InterlockedExchange(&m_lDriveMask, static_cast<LONG>(mask)));
  if (old == mask) return;
  for (int n = 0; n < 26; ++n) {
    const bool was = BitSet(old, n), is = BitSet(mask, n);
    if (was == is) continue;
    CLockedDrivePtr<CManagedDrive> drive;
    if (was) {
      if (LockDrive(n, drive) && (drive->IsInfoValid() || drive->IsLetterPresent())) {
        // The cache has to be marked before Invalidate: afterwards GetDriveType gives 0 and no
        // cache would be found for it.
        if (drive->IsInfoValid()) InvalidateTypeCache(drive->GetDriveType());
        drive->Invalidate(TRUE);
        PostDriveChange(n, eDriveGone);
      }
    } else {
      // The result is ignored on purpose of the letter: a drive without a readable medium fails
      // the check although its letter is there. LockDrive fills the pointer before it checks.
      LockDrive(n, drive);
      if (!drive.IsEmpty() && !(!drive->IsInfoValid() && drive->IsLetterPresent())) {
        // The type comes from the system, since the drive object may have no valid one yet.
        InvalidateTypeCache(GetDriveType(n));
        drive->Invalidate(FALSE);
        PostDriveChange(n, eDriveArrived);
      }
    }
  }
}

// For a valid number the drive is handed out locked even when the result is FALSE; the result only
// tells whether the check succeeded. A number outside 0 to 25 leaves `out` as it was.
BOOL CDriveManager::LockDrive(int drive, CLockedDrivePtr<CManagedDrive>& out) {
  if (drive < 0 || drive > 25) return FALSE;
  RefreshLogicalDrives();
  out.Assign(m_Drives[drive]);
  return CheckDrive(out);
}

BOOL CDriveManager::GetLockedDriveOfPath(const wchar_t* path, CLockedDrivePtr<CManagedDrive>& out) {
  if (path == nullptr) return FALSE;
  return LockDrive(PathGetDriveNumberW(path), out);
}

// The caller must hold the drive's lock through the pointer. The default PostToMainWindow posts
// and does not wait, so the receiving window can ask for the same drive without blocking this
// thread.
BOOL CDriveManager::CheckDrive(CLockedDrivePtr<CManagedDrive>& drive) {
  if (drive.IsEmpty()) return FALSE;
  const DWORD bits = drive->CheckVolume();
  const int number = drive->GetDriveNumber();
  if (bits & CManagedDrive::eConfigChanged) PostDriveChange(number, eDriveConfigChanged);
  if (bits & CManagedDrive::eArrived) PostDriveChange(number, eDriveArrived);
  if (bits & CManagedDrive::eGone) PostDriveChange(number, eDriveGone);
  return (bits & CManagedDrive::eChecked) ? TRUE : FALSE;
}

BOOL CDriveManager::IsDriveReady(int drive) {
  CLockedDrivePtr<CManagedDrive> locked;
  if (!LockDrive(drive, locked)) return FALSE;
  // The check alone is not enough, because an empty CD drive passes it.
  return locked->IsVolumePresent();
}

BOOL CDriveManager::IsFloppyDrive(int drive) {
  if (drive < 0 || drive > 25) return FALSE;
  // Locked directly and not through LockDrive, so the question neither reads the volume nor posts
  // messages. No extra reference is needed while the manager holds its own.
  CManagedDrive* managed = m_Drives[drive];
  managed->Lock();
  const BOOL floppy = managed->IsFloppy();
  managed->Unlock();
  return floppy;
}

// 0 can mean a failed check, which leaves `out` untouched, or a volume without a name.
int CDriveManager::GetVolumeName(int drive, OvString& out) {
  CLockedDrivePtr<CManagedDrive> locked;
  if (!LockDrive(drive, locked)) return 0;
  out = locked->GetVolumeName();
  return out.GetLength();
}

DWORD CDriveManager::GetVolumeId(int drive) {
  CLockedDrivePtr<CManagedDrive> locked;
  if (!LockDrive(drive, locked)) return 0;
  return locked->GetVolumeSerial();
}

BOOL CDriveManager::IsSameVolume(int drive, DWORD volumeId, const wchar_t* volumeName) {
  CLockedDrivePtr<CManagedDrive> locked;
  if (!LockDrive(drive, locked)) return FALSE;
  if (locked->GetVolumeSerial() != volumeId) return FALSE;
  // A null name compares the serial alone.
  return volumeName == nullptr || locked->GetVolumeName().Compare(volumeName) == 0;
}

// Gives the universal name stored for the letter; the folders that follow the letter in `path` are
// not appended.
BOOL CDriveManager::GetUNCPath(const wchar_t* path, OvString& out) {
  if (path == nullptr) return FALSE;
  CLockedDrivePtr<CManagedDrive> locked;
  if (!LockDrive(PathGetDriveNumberW(path), locked)) return FALSE;
  if (!locked->IsInfoValid() || locked->GetDriveType() != DRIVE_REMOTE) return FALSE;
  out = locked->GetUniversalName();
  return TRUE;
}

CDriveManager::CDriveCache* CDriveManager::CacheOfType(UINT driveType) {
  const int index = CacheIndex(driveType);
  return index < 0 ? nullptr : &m_Caches[index];
}

// The serial is written in decimal, so 0x1234ABCD becomes "305441741". FindDriveByVolume must form
// its key the same way. Lower-casing makes share names match whatever their case. The caller holds
// the drive's lock.
std::wstring CDriveManager::KeyOf(UINT driveType, CManagedDrive& drive) {
  if (driveType == DRIVE_REMOTE) {
    return sonvera::text::Lower(static_cast<const wchar_t*>(drive.GetUniversalName()));
  }
  return std::to_wstring(drive.GetVolumeSerial());
}

// Only the flag is cleared. The entries and their references stay until RefreshTypeCache sorts
// them out.
void CDriveManager::InvalidateTypeCache(UINT driveType) {
  CDriveCache* cache = CacheOfType(driveType);
  if (cache == nullptr) return;
  EnterCriticalSection(&cache->lock);
  cache->valid = FALSE;
  LeaveCriticalSection(&cache->lock);
}

void CDriveManager::RefreshTypeCache(UINT driveType) {
  CDriveCache* cache = CacheOfType(driveType);
  if (cache == nullptr) return;
  // Refreshing takes drive locks under the cache's lock; a thread that
  // holds a drive's lock uses the cache as it stands.
  if (t_driveLocksHeld > 0) return;
  // Done before the flag is tested, since a changed letter map can mark this very cache as
  // invalid.
  RefreshLogicalDrives();
  EnterCriticalSection(&cache->lock);
  const DWORD now = GetTickCount();
  if (cache->valid && static_cast<LONG>(cache->nextRefresh - now) > 0) {
    LeaveCriticalSection(&cache->lock);
    return;
  }
  // The earliest next-check time of the drives kept; with none the cache
  // stands until it is invalidated (a drive of its type arriving does that).
  bool haveNext = false;
  // A separate flag tells whether a time was found, because 0 is a valid tick value. The signed
  // difference keeps the comparison right when the counter wraps.
  DWORD next = 0;
  const auto lower = [&](DWORD time) {
    if (!haveNext || static_cast<LONG>(time - next) < 0) next = time;
    haveNext = true;
  };
  // First pass: entries that no longer fit are dropped. Network entries go without exception and
  // are added again by the second pass under their current names.
  for (auto it = cache->entries.begin(); it != cache->entries.end();) {
    CManagedDrive* drive = it->second;
    drive->Lock();
    // An entry whose drive now has another serial goes as well: its key
    // would find the drive for a volume it no longer holds.
    const bool keep = driveType != DRIVE_REMOTE && drive->IsInfoValid() && drive->GetDriveType() == driveType &&
                      KeyOf(driveType, *drive) == it->first;
    if (keep) lower(drive->GetNextCheckTime());
    drive->Unlock();
    if (keep) {
      ++it;
    } else {
      // Released only after Unlock, because this may be the last reference and would delete the
      // lock with the drive.
      drive->Release();
      it = cache->entries.erase(it);
    }
  }
  // Second pass: drives that the system now gives this type are checked and entered. This can read
  // volumes and post drive messages.
  for (int n = 0; n < 26; ++n) {
    if (GetDriveType(n) != driveType) continue;
    CLockedDrivePtr<CManagedDrive> drive(m_Drives[n]);
    if (!CheckDrive(drive)) continue;
    const std::wstring key = KeyOf(driveType, *drive.Get());
    // Only a new entry gets a reference. If D: and E: carry the same serial and neither is entered
    // yet, D: is reached first and stays, while E: is not added.
    if (cache->entries.emplace(key, drive.Get()).second) drive->AddRef();
    lower(drive->GetNextCheckTime());
  }
  // 0x7FFFFFFF ticks, about 24.8 days, is the longest span that the signed comparison above still
  // takes as lying ahead.
  cache->nextRefresh = haveNext ? next : now + 0x7FFFFFFF;
  cache->valid = TRUE;
  LeaveCriticalSection(&cache->lock);
}

CManagedDrive* CDriveManager::LookUp(UINT driveType, const std::wstring& key) {
  CDriveCache* cache = CacheOfType(driveType);
  if (cache == nullptr) return nullptr;
  EnterCriticalSection(&cache->lock);
  CManagedDrive* found = nullptr;
  auto it = cache->entries.find(key);
  if (it != cache->entries.end()) {
    found = it->second;
    // The reference is added under the cache's lock, so a refresh in another thread cannot release
    // the drive before the caller has it.
    found->AddRef();
  }
  LeaveCriticalSection(&cache->lock);
  return found;  // with a reference the caller releases
}

BOOL CDriveManager::IsNetworkPathAvailable(const wchar_t* unc) {
  if (unc == nullptr) return FALSE;
  RefreshTypeCache(DRIVE_REMOTE);
  // The whole name must equal that of a mapped drive: "\\Srv\Music" is searched as "\\srv\music\",
  // and a folder below the mapped one is not found.
  std::wstring key = sonvera::text::Lower(unc);
  if (!key.empty() && key.back() != L'\\') key += L'\\';
  CManagedDrive* drive = LookUp(DRIVE_REMOTE, key);
  if (drive == nullptr) return FALSE;
  CLockedDrivePtr<CManagedDrive> locked(drive);
  // LookUp's reference is given back only after the pointer has taken its own, so the drive cannot
  // vanish in between.
  drive->Release();
  return CheckDrive(locked);
}

BOOL CDriveManager::FindDriveByVolume(DWORD volumeId, UINT driveType, CLockedDrivePtr<CManagedDrive>& out) {
  // Network drives are refused because their cache is keyed by name and not by serial.
  if (driveType != DRIVE_REMOVABLE && driveType != DRIVE_FIXED && driveType != DRIVE_CDROM) return FALSE;
  RefreshTypeCache(driveType);
  CManagedDrive* drive = LookUp(driveType, std::to_wstring(volumeId));
  if (drive == nullptr) return FALSE;
  CLockedDrivePtr<CManagedDrive> locked(drive);
  drive->Release();
  // The check may have read a new volume into the drive.
  if (!CheckDrive(locked) || locked->GetVolumeSerial() != volumeId) return FALSE;
  // `out` takes its own reference and enters the lock a second time, which the same thread may do.
  // The drive therefore stays locked when `locked` goes; on failure `out` is not changed.
  out.Assign(locked.Get());
  return TRUE;
}

// Needs no drive lock, as the count is interlocked. A root without a drive letter gives 0.
LONG CDriveManager::AddDriveUse(const wchar_t* root) {
  const int drive = root ? DriveOfRoot(OvString(root)) : -1;
  if (drive < 0 || drive > 25) return 0;
  return m_Drives[drive]->AddUse();
}

LONG CDriveManager::ReleaseDriveUse(const wchar_t* root) {
  const int drive = root ? DriveOfRoot(OvString(root)) : -1;
  if (drive < 0 || drive > 25) return 0;
  return m_Drives[drive]->ReleaseUse();
}

// Nothing is read again here: drive and cache are marked, and the next access does the work. A
// drive that fails its check is left alone.
void CDriveManager::RefreshDrive(int drive) {
  CLockedDrivePtr<CManagedDrive> locked;
  if (!LockDrive(drive, locked) || !locked->IsInfoValid()) return;
  InvalidateTypeCache(locked->GetDriveType());
  locked->UpdatePresence();
}

void CDriveManager::RefreshDriveOfPath(const wchar_t* path) {
  if (path != nullptr) RefreshDrive(PathGetDriveNumberW(path));
}

void CDriveManager::UpdateVolumeInfo(CFileInfo* record) {
  if (record == nullptr || record->IsOffline()) return;
  const int drive = record->GetPath().GetDriveNumber();
  if (drive == OvOSAL::eDriveNetwork) {
    record->SetDriveType(DRIVE_REMOTE);
    return;
  }
  CLockedDrivePtr<CManagedDrive> locked;
  if (!LockDrive(drive, locked)) return;
  record->SetVolumeName(L"");
  record->SetFileSystemName(L"");
  // Emptied first because it is filled again only for a mapped network drive; otherwise a name
  // from an earlier drive would remain in the record.
  record->SetUncPath(L"");
  record->SetSerialNumber(locked->GetVolumeSerial());
  record->SetVolumeName(locked->GetVolumeName());
  record->SetFileSystemName(locked->GetFileSystemName());
  record->SetDriveType(locked->GetDriveType());
  // An empty CD drive gets this far, so the state comes from the volume and not from the success
  // of LockDrive.
  record->SetOffline(!locked->IsVolumePresent());
  if (locked->GetDriveType() == DRIVE_REMOTE) record->SetUncPath(locked->GetUniversalName());
}

void CDriveManager::OnFSNotification(CFSNotificationItem* item) {
  if (item == nullptr) return;
  const int drive = DriveOfRoot(item->m_strPath);
  if (drive < 0 || drive > 25) return;
  // Taken without LockDrive, so a notification does not itself cause a volume check.
  CLockedDrivePtr<CManagedDrive> locked(m_Drives[drive]);
  if (!locked->IsInfoValid()) return;
  InvalidateTypeCache(locked->GetDriveType());
  locked->UpdatePresence();
}

// Works in three steps: the event and its header yield a drive or an interface name, then drives
// and caches are marked and messages posted, and finally the letter map is compared for changes
// the event did not name.
BOOL CDriveManager::OnDeviceChange(UINT event, _DEV_BROADCAST_HDR* header) {
  int drive = -1;
  bool volumeEvent = false;
  wchar_t* interfaceName = nullptr;
  const auto volumeDrive = [&]() {
    if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_VOLUME) return -1;
    const DWORD mask = reinterpret_cast<DEV_BROADCAST_VOLUME*>(header)->dbcv_unitmask;
    // Only the lowest letter of the mask is used: 0x18 stands for D: and E: and gives 3.
    for (int n = 0; n < 32; ++n)
      if (mask & (1u << n)) return n <= 25 ? n : -1;
    return -1;
  };
  if (event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) {
    if (header != nullptr && header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
      auto* device = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(header);
      if (SameGuid(device->dbcc_classguid, kPortableDeviceClass)) {
        const size_t length = std::wcslen(device->dbcc_name);
        // Copied with its closing zero, because the broadcast's memory is valid only while the
        // message is handled and the posted message is read later.
        interfaceName = new wchar_t[length + 1];
        std::wmemcpy(interfaceName, device->dbcc_name, length + 1);
      }
    } else if (header != nullptr && header->dbch_devicetype == DBT_DEVTYP_VOLUME) {
      drive = volumeDrive();
      volumeEvent = true;
    }
  } else if (event == DBT_DEVICEQUERYREMOVE || event == DBT_DEVICEQUERYREMOVEFAILED ||
             event == DBT_DEVICEREMOVEPENDING || event == DBT_DEVICETYPESPECIFIC || event == DBT_CUSTOMEVENT ||
             event == DBT_USERDEFINED) {
    drive = volumeDrive();
  }
  if (event == DBT_CONFIGCHANGED) {
    PostDriveChange(-1, eDriveConfigChanged);
  } else if (event == DBT_DEVICEARRIVAL) {
    if (drive >= 0) {
      CLockedDrivePtr<CManagedDrive> locked;
      if (LockDrive(drive, locked)) {
        if (locked->IsInfoValid()) InvalidateTypeCache(locked->GetDriveType());
        // The letter may have come back with another type, so both the cache of the former type
        // and that of the present one are marked.
        InvalidateTypeCache(GetDriveType(drive));
        locked->Invalidate(TRUE);
      }
    }
    if (volumeEvent && drive >= 0) PostDriveChange(drive, eDriveArrived);
    if (interfaceName != nullptr) {
      PostToMainWindow(WM_OV_DEVICEINTERFACECHANGE, reinterpret_cast<WPARAM>(interfaceName), 1);
      // PostToMainWindow owns the text now; clearing the pointer keeps the delete[] at the end
      // from freeing it again.
      interfaceName = nullptr;
    }
  } else if (event == DBT_DEVICEREMOVECOMPLETE) {
    if (drive >= 0) {
      CLockedDrivePtr<CManagedDrive> locked;
      if (LockDrive(drive, locked)) {
        if (locked->IsInfoValid()) InvalidateTypeCache(locked->GetDriveType());
        // With FALSE the next CheckVolume asks the drive map first and reports an arrival if the
        // letter is there.
        locked->Invalidate(FALSE);
      }
    }
    if (volumeEvent && drive >= 0) PostDriveChange(drive, eDriveGone);
    if (interfaceName != nullptr) {
      PostToMainWindow(WM_OV_DEVICEINTERFACECHANGE, reinterpret_cast<WPARAM>(interfaceName), 0);
      interfaceName = nullptr;
    }
  }
  delete[] interfaceName;
  RefreshLogicalDrives();
  return TRUE;
}
