/*
 * Keeps a table of library devices, at most one per drive letter, and answers track, disc and
 * settings questions through it. A track query locks the drive, fetches its description (which
 * initialises the device once per volume), then takes a counted use of the device and reads the
 * disc with it; the last use to end deletes the device if it is idle. The constructor registers
 * its drives for CCDDriveLock before anything else touches a device, then pairs letters with the
 * library's drives and exchanges settings with the four slots. The destructor clears the borrowed
 * descriptions before the drive map goes.
 */
#include "disc/CDDriveManager.h"

#include <cwchar>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/files/Volumes.h"

using OvOSAL::OvPath;
using OvOSAL::OvString;

namespace {

// The device table, shared by every manager and thread. A drive's device
// slot is read and written only under that drive's lock (CCDDriveLock);
// the use counts and the instance count are atomic.
std::atomic<LONG> g_instances{0};
CSCSICD* g_devices[26] = {};
std::atomic<LONG> g_useCounts[26];
// The preferred read speed per drive, -1 for none.
struct CPreferredSpeeds {
  int speed[26];
  CPreferredSpeeds() {
    for (int& s : speed) s = -1;
  }
} g_speeds;
// The drives of the manager alive, whose locks guard the table's slots.
std::atomic<CManagedDrive*> g_drives[26];

CDacSettingsSlot g_ownSlots[4];
CDacSettingsSlot* OwnSlot(int slot) { return slot >= 0 && slot < 4 ? &g_ownSlots[slot] : nullptr; }
std::atomic<CDriveManager_Jorvo::SettingsSlotLookup> g_slotLookup{&OwnSlot};

// Handed to the base constructor so that the manager's drives are CManagedDrive_Jorvo objects; the
// static_cast in Jorvo() relies on that.
CDriveManager_Jorvo::CDriveAlloc_Jorvo g_alloc;

bool ValidDrive(int drive) { return drive >= 0 && drive <= 25; }

// Deletes a drive's device unless it reports itself busy; TRUE when gone.
BOOL DeleteIdleDevice(int drive) {
  CSCSICD* device = g_devices[drive];
  if (device == nullptr) return TRUE;
  DWORD status[11] = {};
  device->GetStatus(status);
  // A busy device stays in the table with a use count of zero. The next Acquire takes it up again,
  // or FreeUnusedDevices removes it.
  if (status[9] != 0) return FALSE;
  delete device;
  g_devices[drive] = nullptr;
  return TRUE;
}

}  // namespace

// ---- CCDDriveLock ----------------------------------------------------------

CCDDriveLock::CCDDriveLock(int drive) {
  if (!ValidDrive(drive)) return;
  CManagedDrive* managed = g_drives[drive].load();
  if (managed == nullptr) return;
  managed->AddRef();
  managed->Lock();
  m_pDrive = managed;
}

CCDDriveLock::~CCDDriveLock() {
  if (m_pDrive == nullptr) return;
  // Unlock comes first: after Release the drive may no longer exist.
  m_pDrive->Unlock();
  m_pDrive->Release();
}

// ---- CCDDeviceAccess -------------------------------------------------------

BOOL CCDDeviceAccess::Acquire(int drive, TDriveInfo* info) {
  // One object holds one use at most, so an earlier hold is given up first, even if the new one
  // then fails.
  Release();
  if (!ValidDrive(drive)) return FALSE;
  CCDDriveLock lock(drive);
  if (!lock.IsHeld()) return FALSE;
  // A device is made only from a description. With a null info the call succeeds just when the
  // drive already has a device.
  if (g_devices[drive] == nullptr && g_useCounts[drive].load() == 0 && info != nullptr) {
    g_devices[drive] = new CSCSICD(*info);
    if (g_speeds.speed[drive] != -1) g_devices[drive]->SetSpeed(g_speeds.speed[drive]);
  }
  if (g_devices[drive] == nullptr) return FALSE;
  g_useCounts[drive].fetch_add(1);
  // Set last, so a failed call leaves the object empty and the destructor has nothing to give
  // back.
  m_nDrive = drive;
  return TRUE;
}

void CCDDeviceAccess::Release() {
  if (m_nDrive < 0) return;
  const int drive = m_nDrive;
  // Cleared before the count drops, so a second Release, such as the destructor's after an
  // explicit call, does nothing.
  m_nDrive = -1;
  CCDDriveLock lock(drive);
  // fetch_sub returns the old value, so 1 means this was the last use. With two holders the first
  // to leave gets 2 and keeps the device.
  if (g_useCounts[drive].fetch_sub(1) == 1) DeleteIdleDevice(drive);
}

CSCSICD* CCDDeviceAccess::GetDevice() const { return m_nDrive >= 0 ? g_devices[m_nDrive] : nullptr; }

LONG CCDDeviceAccess::GetUseCount(int drive) { return ValidDrive(drive) ? g_useCounts[drive].load() : 0; }

BOOL CCDDeviceAccess::HasDevice(int drive) {
  if (!ValidDrive(drive)) return FALSE;
  CCDDriveLock lock(drive);
  return g_devices[drive] != nullptr;
}

// ---- CCDInfo ---------------------------------------------------------------

TDriveInfo* CCDInfo::GetDriveInfo() {
  if (!m_bDeviceInitialised && ValidDrive(m_nDrive)) {
    CCDDeviceAccess access;
    // This use lasts just for Init. The flag below is set even when no device could be acquired,
    // so no further attempt is made until CheckVolume clears it.
    if (access.Acquire(m_nDrive, m_pDriveInfo)) access.GetDevice()->Init();
    access.Release();
    m_bDeviceInitialised = TRUE;
  }
  return m_pDriveInfo;
}

void CCDInfo::UnlockDoor() {
  TDriveInfo* info = GetDriveInfo();
  if (info == nullptr) return;
  if (info->maxSektors == 0) info->maxSektors = 27;
  // A device of its own on the stack, outside the table and its use counts.
  CSCSICD device(*info);
  device.LockDoor(FALSE);
}

// ---- CManagedDrive_Jorvo ---------------------------------------------------

DWORD CManagedDrive_Jorvo::CheckVolume() {
  // Taken before the base check, which may change it: the steps below react to the change from
  // invalid to valid, or to an arrival, and not to every check.
  const BOOL wasValid = m_bInfoValid;
  const DWORD result = CManagedDrive::CheckVolume();
  // A letter naming a cue sheet is a CD-ROM drive holding that disc.
  if (!wasValid && m_bInfoValid && m_uDriveType != DRIVE_CDROM && Dac32IsImageDrive(CManagedDrive::m_nDrive))
    m_uDriveType = DRIVE_CDROM;
  if (m_bInfoValid && m_uDriveType == DRIVE_CDROM && (!wasValid || result == eArrived)) {
    // Both bases have an m_nDrive, hence the qualified names. Clearing the flag makes the next
    // GetDriveInfo initialise the device for the new volume.
    CCDInfo::m_nDrive = CManagedDrive::m_nDrive;
    m_bDeviceInitialised = FALSE;
    if (m_hChange == nullptr) {
      if (CFSNotificationMgr* notifications = CFSNotificationMgr::GetInstance()) notifications->Watch(this);
    }
  }
  return result;
}

// ---- CDriveManager_Jorvo ---------------------------------------------------

void CDriveManager_Jorvo::SetSettingsSlotLookup(SettingsSlotLookup lookup) {
  g_slotLookup.store(lookup != nullptr ? lookup : &OwnSlot);
}

CDacSettingsSlot* CDriveManager_Jorvo::SettingsSlot(int slot) {
  // Checked here as well, so an installed lookup is called with 0 to 3 only.
  if (slot < 0 || slot > 3) return nullptr;
  return g_slotLookup.load()(slot);
}

BOOL CDriveManager_Jorvo::IsCDDriveLetter(int drive) {
  if (!ValidDrive(drive)) return FALSE;
  return GetDriveType(drive) == DRIVE_CDROM || Dac32IsImageDrive(drive);
}

CDriveManager_Jorvo::CDriveManager_Jorvo() : CDriveManager(&g_alloc) {
  g_instances.fetch_add(1);
  // Registered before any device is acquired: StoreDriveSettings below needs CCDDriveLock to find
  // the drive.
  for (int n = 0; n < 26; ++n) g_drives[n].store(DriveAt(n));
  // Every CD-ROM drive is addressed by its drive number, as the library's
  // drives are.
  for (int n = 0; n < 26; ++n) {
    if (!IsCDDriveLetter(n)) continue;
    CLockedDrivePtr<CManagedDrive> drive(DriveAt(n));
    drive->SetScsiAddress(static_cast<BYTE>(n), 0, 0);
  }
  m_bScsiAddressesKnown = TRUE;
  LoadASPI();
  m_bLibraryReady = TRUE;
  if (m_bLibraryReady) {
    m_pMapDrive = std::make_shared<CMapDrive>(1);
    m_nCDDrives = m_pMapDrive->GetMaxDrives();
  }
  if (!m_pMapDrive) return;
  for (int i = 0; i < m_nCDDrives; ++i) {
    TDriveInfo* info = nullptr;
    m_pMapDrive->GetInfoEx(i, info);
    if (info == nullptr) continue;
    // The first CD letter with the same target and LUN wins. If none matches this stays -1 and the
    // library's drive is left without a letter.
    int paired = -1;
    for (int n = 0; n < 26 && paired < 0; ++n) {
      if (!IsCDDriveLetter(n)) continue;
      CLockedDrivePtr<CManagedDrive> drive(DriveAt(n));
      if (info->targetId == Jorvo(drive)->GetScsiTarget() && info->lun == Jorvo(drive)->GetScsiLun()) paired = n;
    }
    if (paired < 0) continue;
    CLockedDrivePtr<CManagedDrive> drive;
    LockDrive(paired, drive);  // the check gives the drive its number
    // When LockDrive yields no drive, the pairing still goes on with the manager's own entry for
    // that letter.
    if (drive.IsEmpty()) drive.Assign(DriveAt(paired));
    CManagedDrive_Jorvo* cd = Jorvo(drive);
    cd->m_pDriveInfo = info;
    if (cd->CCDInfo::m_nDrive < 0) cd->CCDInfo::m_nDrive = paired;
    // Slots follow the library's index, not the letter. If slot 0 holds drive 4 (E:) but library
    // drive 0 is now paired with D: (3), the saved values are not applied and the slot is
    // rewritten for D:. From the fifth drive on there is no slot, and StoreDriveSettings returns
    // FALSE without effect.
    CDacSettingsSlot* slot = i < 4 ? SettingsSlot(i) : nullptr;
    if (slot != nullptr && slot->driveNumber == paired) {
      cd->m_bLazyCheck = slot->lazyCheck;
      // Kept for Acquire, which sets it on each device it creates; devices come and go between
      // uses.
      g_speeds.speed[paired] = slot->speed;
      TDriveInfo merged = *info;  // identity values stay the library's
      merged.maxSektors = slot->maxSectors;
      merged.syncSectors = slot->syncSectors;
      merged.mode = slot->mode;
      merged.daTest = slot->daTest;
      merged.spinUpMode = slot->spinUpMode;
      merged.spinUpTime = slot->spinUpTime;
      merged.useLastReadable = slot->useLastReadable;
      merged.useC2 = slot->useC2;
      merged.spinDown = slot->spinDown;
      merged.useParanoid = slot->useParanoid;
      merged.maxParanoid = slot->maxParanoid;
      merged.minParanoid = slot->minParanoid;
      merged.cdText = slot->cdText;
      merged.standardToc = slot->standardToc;
      merged.extendedTocFormat = slot->extendedTocFormat;
      m_pMapDrive->SetInfo(i, merged);
    } else {
      StoreDriveSettings(i, paired);
    }
  }
}

CDriveManager_Jorvo::~CDriveManager_Jorvo() {
  if (g_instances.fetch_sub(1) == 1) {
    FreeASPI();
    FreeUnusedDevices();
  }
  // The drives' descriptions belong to the drive map.
  for (int n = 0; n < 26; ++n) {
    CLockedDrivePtr<CManagedDrive> drive(DriveAt(n));
    Jorvo(drive)->m_pDriveInfo = nullptr;
  }
  for (int n = 0; n < 26; ++n) {
    // A local copy, because compare_exchange_strong overwrites it on a mismatch. An entry that
    // another manager has registered since stays in place.
    CManagedDrive* mine = DriveAt(n);
    g_drives[n].compare_exchange_strong(mine, nullptr);
  }
  m_pMapDrive.reset();
}

CDriveManager_Jorvo* CDriveManager_Jorvo::GetInstance() {
  // The cast also passes a null manager on as null.
  return dynamic_cast<CDriveManager_Jorvo*>(CDriveManager::GetInstance());
}

void CDriveManager_Jorvo::InitDeviceOnce(CManagedDrive_Jorvo* drive) { drive->GetDriveInfo(); }

BOOL CDriveManager_Jorvo::LockCDDrive(int drive, CLockedDrivePtr<CManagedDrive>& out) {
  if (!ValidDrive(drive)) return FALSE;
  return LockDrive(drive, out);
}

BOOL CDriveManager_Jorvo::GetCDDrive(int n, int& drive, CCDInfo& info) {
  // n counts paired drives in letter order, not letters: with D: and F: paired, n = 1 gives drive
  // 5. Without a match, drive and info stay untouched.
  int found = 0;
  for (int d = 0; d < 26; ++d) {
    if (IsFloppyDrive(d)) continue;
    CLockedDrivePtr<CManagedDrive> locked;
    if (!LockCDDrive(d, locked)) continue;
    CManagedDrive_Jorvo* cd = Jorvo(locked);
    InitDeviceOnce(cd);
    if (cd->m_pDriveInfo == nullptr) continue;
    if (found == n) {
      drive = d;
      // Copies the CD part only. Its m_pDriveInfo still points at the drive's own description,
      // which belongs to the drive map, so it must not be used after the manager is gone.
      info = static_cast<const CCDInfo&>(*cd);
      return TRUE;
    }
    ++found;
  }
  return FALSE;
}

BOOL CDriveManager_Jorvo::GetCDInfo(int drive, CCDInfo& info) {
  CLockedDrivePtr<CManagedDrive> locked;
  if (!LockCDDrive(drive, locked)) return FALSE;
  CManagedDrive_Jorvo* cd = Jorvo(locked);
  if (cd->GetDriveInfo() == nullptr) return FALSE;
  info = static_cast<const CCDInfo&>(*cd);
  return TRUE;
}

BOOL CDriveManager_Jorvo::GetTrackCount(int drive, int& count) {
  count = 0;
  CLockedDrivePtr<CManagedDrive> locked;
  if (!LockCDDrive(drive, locked) || !locked->IsVolumePresent()) return FALSE;
  CManagedDrive_Jorvo* cd = Jorvo(locked);
  // Declared after the lock and so destroyed before it: the use ends while the drive is still
  // locked.
  CCDDeviceAccess access;
  if (!access.Acquire(drive, cd->GetDriveInfo())) return FALSE;
  count = access.GetDevice()->ReadMaxTracks();
  return TRUE;
}

BOOL CDriveManager_Jorvo::IsAudioCD(int drive) {
  int count = 0;
  return GetTrackCount(drive, count) && count > 1;
}

BOOL CDriveManager_Jorvo::IsAudioTrack(int drive, int track) {
  CLockedDrivePtr<CManagedDrive> locked;
  if (!LockCDDrive(drive, locked) || !locked->IsVolumePresent()) return FALSE;
  CCDDeviceAccess access;
  if (!access.Acquire(drive, Jorvo(locked)->GetDriveInfo())) return FALSE;
  // The library numbers tracks from 1 in a byte, so 254 is the last index that fits: 254 + 1 =
  // 255.
  if (track < 0 || track > 254) return FALSE;
  TTrackList record{};
  record.trackNumber = static_cast<BYTE>(track + 1);
  return access.GetDevice()->ReadTrackInfo(record) && record.dataTrack == 0;
}

// The text holds the id in hex, the track count, each track's start in frames and the lead-out in
// seconds. A single track at frame 0 with 15000 frames gives offset 150, checksum 2, lead-out
// second 202 and a length of 202 - 2 = 200 seconds, so "0200c801 1 150 202". One unreadable track
// makes the whole result empty.
OvString CDriveManager_Jorvo::GetDiscId(int drive) {
  CLockedDrivePtr<CManagedDrive> locked;
  if (!LockCDDrive(drive, locked)) return OvString();
  CCDDeviceAccess access;
  if (!access.Acquire(drive, Jorvo(locked)->GetDriveInfo())) return OvString();
  CSCSICD* device = access.GetDevice();
  const int n = device->ReadMaxTracks();
  if (n <= 0) return OvString();
  std::wstring offsets;
  long first = 0, leadOut = 0;
  unsigned long checksum = 0;
  for (int t = 1; t <= n; ++t) {
    TTrackList record{};
    record.trackNumber = static_cast<BYTE>(t);
    if (!device->ReadTrackInfo(record)) return OvString();
    // Positions in the query count from two seconds earlier than HSG addresses: 2 * 75 = 150
    // frames.
    const long offset = record.start.GetHSG() + 150;
    if (t == 1) first = offset;
    if (t == n) leadOut = record.start.GetHSG() + static_cast<long>(record.length) + 150;
    // Adds the decimal digits of the start second: offset 18150 is second 242 and adds 2 + 4 + 2 =
    // 8.
    for (long seconds = offset / 75; seconds > 0; seconds /= 10) checksum += static_cast<unsigned long>(seconds % 10);
    offsets += std::to_wstring(offset) + L" ";
  }
  // Both times are cut to whole seconds before the subtraction. With first = 224 and leadOut =
  // 15150 that gives 202 - 2 = 200, while (15150 - 224) / 75 would give 199 and another id.
  const DWORD discId = static_cast<DWORD>(((checksum % 255) << 24) |
                                          (static_cast<unsigned long>(leadOut / 75 - first / 75) << 8) |
                                          static_cast<unsigned long>(n));
  wchar_t head[32];
  std::swprintf(head, 32, L"%08x %i ", discId, n);
  return OvString((head + offsets + std::to_wstring(leadOut / 75)).c_str());
}

BOOL CDriveManager_Jorvo::SetDriveSettings(int slot, int drive, const TDriveInfo& settings, int speed,
                                           BOOL lazyCheck) {
  CLockedDrivePtr<CManagedDrive> locked;
  if (!LockCDDrive(drive, locked)) return FALSE;
  CManagedDrive_Jorvo* cd = Jorvo(locked);
  CCDDeviceAccess access;
  if (!access.Acquire(drive, cd->GetDriveInfo()) || !m_pMapDrive) return FALSE;
  m_pMapDrive->SetInfo(slot, settings);
  // Speed 0 leaves the device's speed alone. This use stays open during StoreDriveSettings, whose
  // own Acquire then finds the same device and saves the speed set here.
  if (speed != 0) access.GetDevice()->SetSpeed(speed);
  cd->m_bLazyCheck = lazyCheck;
  StoreDriveSettings(slot, drive);
  return TRUE;
}

BOOL CDriveManager_Jorvo::StoreDriveSettings(int slot, int drive) {
  CDacSettingsSlot* out = SettingsSlot(slot);
  // Drive 0 is refused too, along with numbers beyond the table.
  if (out == nullptr || drive < 1 || drive > 25) return FALSE;
  CLockedDrivePtr<CManagedDrive> locked(DriveAt(drive));
  CManagedDrive_Jorvo* cd = Jorvo(locked);
  CCDDeviceAccess access;
  // Reads the stored pointer instead of calling GetDriveInfo, so saving settings does not trigger
  // the device's Init.
  if (cd->m_pDriveInfo == nullptr || !access.Acquire(drive, cd->m_pDriveInfo)) return FALSE;
  const TDriveInfo& info = *cd->m_pDriveInfo;
  out->driveNumber = static_cast<unsigned char>(drive);
  out->lazyCheck = cd->m_bLazyCheck;
  out->speed = access.GetDevice()->GetSpeed();
  out->maxSectors = info.maxSektors;
  out->syncSectors = info.syncSectors;
  out->mode = info.mode;
  out->daTest = info.daTest;
  out->spinUpMode = info.spinUpMode;
  out->spinUpTime = info.spinUpTime;
  out->useLastReadable = info.useLastReadable;
  out->useC2 = info.useC2;
  out->spinDown = info.spinDown;
  out->useParanoid = info.useParanoid;
  out->minParanoid = info.minParanoid;
  out->maxParanoid = info.maxParanoid;
  out->cdText = info.cdText;
  out->standardToc = info.standardToc;
  out->extendedTocFormat = info.extendedTocFormat;
  return TRUE;
}

BOOL CDriveManager_Jorvo::RefreshAllCDDrives() {
  bool invalidate = false;
  for (int n = 0; n < 26; ++n) {
    if (!IsCDDriveLetter(n)) continue;
    CLockedDrivePtr<CManagedDrive> locked;
    if (!LockCDDrive(n, locked)) continue;
    CManagedDrive_Jorvo* cd = Jorvo(locked);
    InitDeviceOnce(cd);
    if (cd->m_pDriveInfo == nullptr) continue;
    cd->Invalidate(TRUE);
    invalidate = true;
  }
  // The cache's lock comes before a drive's: taken with no drive held.
  if (invalidate) InvalidateTypeCache(DRIVE_CDROM);
  return TRUE;
}

void CDriveManager_Jorvo::UnlockAllDoors() {
  for (int n = 0; n < 26; ++n) {
    if (!IsCDDriveLetter(n)) continue;
    CLockedDrivePtr<CManagedDrive> locked;
    if (LockCDDrive(n, locked)) Jorvo(locked)->UnlockDoor();
  }
}

void CDriveManager_Jorvo::FreeUnusedDevices() {
  for (int n = 0; n < 26; ++n) {
    CCDDriveLock lock(n);
    // Unlike DeleteIdleDevice, this does not ask the device whether it is busy; a use count of
    // zero is enough.
    if (g_useCounts[n].load() == 0 && g_devices[n] != nullptr) {
      delete g_devices[n];
      g_devices[n] = nullptr;
    }
  }
}

void CDriveManager_Jorvo::EjectMedia(const OvPath& path) { (void)path; }
