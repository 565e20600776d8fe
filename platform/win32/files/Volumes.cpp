/*
 * Answers Win32 questions about drives and volumes from the mapped drives and the host's mounts.
 * Calls that take a root first pass it to ResolveRoot, which yields a host path and marks network
 * shares and cue-sheet drives. For ordinary folders, drive type and volume information come from
 * FactsOf, which finds and classifies the mount and keeps the result in a cache shared under one
 * lock. Free space is asked of the host on each call.
 */
#include "platform/win32/files/Volumes.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/CdImages.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/files/detail/FileCommon.h"
#include "platform/win32/files/detail/MountTable.h"

using namespace sonvera::win32;

namespace {

struct VolumeRoot {
  bool unc = false;
  std::string host;
  bool cdImage = false;  // the root of a drive whose entry names a cue sheet (host: the sheet)  // the host folder of the root (may be missing for a drive without medium)
};

// Resolves the root argument of the volume calls. Windows wants a root
// ("C:\", "\\server\share\"); any existing folder on the volume is taken
// too, as mounted folders are.
bool ResolveRoot(LPCWSTR root, VolumeRoot& out) {
  std::wstring path = root ? std::wstring(root) : CurrentWindowsDirectory();
  // In Windows paths "C:" alone means the current folder on C:, so the backslash is added first to
  // name the root.
  if (path.size() == 2 && path[1] == L':') path += L'\\';
  std::wstring full;
  if (!FullWindowsPath(path, full)) return false;
  if (full.rfind(L"\\\\", 0) == 0) {
    out.unc = true;
    return MapToHostPath(full, MapPurpose::Existing, out.host);
  }
  if (full.rfind(L"\\\\?\\", 0) == 0) full = full.substr(4);
  if (full.size() < 3 || full[1] != L':') return FailWith(ERROR_INVALID_NAME);
  std::string driveRoot;
  if (!HostRootOfDrive(full[0], driveRoot)) return FailWith(ERROR_PATH_NOT_FOUND);
  // A bare root such as "C:\" succeeds even when its host folder is absent. Callers check that
  // themselves and can tell a missing medium from an unmapped letter.
  if (full.size() == 3) {
    out.host = driveRoot;
    // Only a root named like a cue sheet costs the look at the entry.
    const bool cueName = driveRoot.size() > 4 && strcasecmp(driveRoot.c_str() + driveRoot.size() - 4, ".cue") == 0;
    out.cdImage = cueName && CdImageSheetOfDrive(full[0]);
    return true;
  }
  return MapToHostPath(full, MapPurpose::Existing, out.host);
}

// Gives an empty name when the source is not under /dev/, as with tmpfs. Links such as /dev/mapper
// names are resolved, because LabelOf compares resolved paths and sysfs lists kernel names such as
// dm-0.
std::string DeviceOf(const detail::MountEntry& m) {
  if (m.source.rfind("/dev/", 0) != 0) return {};
  char resolved[PATH_MAX];
  if (realpath(m.source.c_str(), resolved)) return resolved;
  return m.source;
}

// /sys/class/block/<dev>/removable, or its parent disk's for a partition.
bool IsRemovableBlockDevice(const std::string& device) {
  if (device.rfind("/dev/", 0) != 0) return false;
  std::string name = device.substr(5);
  // A partition has no removable file of its own. /sys/class/block/sdb1 is a link into its disk's
  // folder, so "sdb1/.." leads to sdb and its flag. The first probe that yields a number decides.
  for (std::string probe : {"/sys/class/block/" + name + "/removable", "/sys/class/block/" + name + "/../removable"}) {
    std::ifstream in(probe);
    int value = 0;
    if (in >> value) return value == 1;
  }
  return false;
}

// Strictly below: "/media/usb" is under "/media", but "/media" itself and "/mediathek" are not.
// The folder is passed without a closing slash.
bool UnderFolder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

// The first match wins, so the order matters: a USB stick formatted as UDF counts as a CD-ROM
// drive, and a tmpfs mounted below /media as removable, not as a RAM disk.
UINT ClassifyMount(const detail::MountEntry& m) {
  if (detail::IsNetworkFileSystem(m.fsType)) return DRIVE_REMOTE;
  std::string device = DeviceOf(m);
  if (m.fsType == "iso9660" || m.fsType == "udf" || device.rfind("/dev/sr", 0) == 0) return DRIVE_CDROM;
  if (UnderFolder(m.target, "/media") || UnderFolder(m.target, "/run/media") || IsRemovableBlockDevice(device))
    return DRIVE_REMOVABLE;
  if (m.fsType == "tmpfs" || m.fsType == "ramfs") return DRIVE_RAMDISK;
  return DRIVE_FIXED;
}

// fuseblk is how ntfs-3g mounts appear in the mount table, hence NTFS. GetVolumeInformationW picks
// its feature flags by the Linux type, not by this name.
std::wstring WindowsFileSystemName(const std::string& type) {
  if (type == "vfat") return L"FAT32";
  if (type == "msdos") return L"FAT";
  if (type == "exfat") return L"exFAT";
  if (type == "ntfs" || type == "ntfs3" || type == "fuseblk") return L"NTFS";
  if (type == "iso9660") return L"CDFS";
  if (type == "udf") return L"UDF";
  return Utf8ToWide(type);
}

// udev writes unsafe characters of labels as \xNN.
std::string DecodeUdevName(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // The bound demands both digits. In "MY\x20DISK" the escape starts at index 2, "20" gives
    // character 32, a space, and i stops on the last digit so the loop goes on with D.
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      out += static_cast<char>(std::strtol(name.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

// Entries in this folder are links named after the label and pointing to the device node. The
// device must already be resolved, as DeviceOf returns it, or no target will equal it.
std::wstring LabelOf(const std::string& device) {
  if (device.empty()) return {};
  const char* folder = "/dev/disk/by-label";
  DIR* dir = opendir(folder);
  if (!dir) return {};
  std::wstring label;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    char resolved[PATH_MAX];
    std::string link = std::string(folder) + "/" + e->d_name;
    if (realpath(link.c_str(), resolved) && device == resolved) {
      label = Utf8ToWide(DecodeUdevName(e->d_name));
      break;
    }
  }
  closedir(dir);
  return label;
}

// What the volume calls tell of the mount holding a folder, kept per
// folder (the drive roots) while the folder is the same and the mount
// table has not changed.
struct VolumeFacts {
  bool haveMount = false;
  UINT driveType = DRIVE_FIXED;
  std::wstring label, fsName;
  std::string fsType;
  DWORD serial = 0;
  bool haveVfs = false;
  unsigned long nameMax = 0;
  bool readOnly = false;
};

// An entry holds only while all three marks match. A changed mount table alters the generation; a
// folder replaced or covered by a new mount shows another device or inode.
struct CachedFacts {
  unsigned long generation = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  VolumeFacts facts;
};

struct VolumeCache {
  std::mutex lock;
  std::map<std::string, CachedFacts> byFolder;
};

// Allocated once and never freed, so it stays usable while static objects are destroyed at exit.
VolumeCache& Volumes() {
  static VolumeCache* c = new VolumeCache;
  return *c;
}

constexpr size_t kMaxCachedFolders = 64;

// `st` is the folder's stat (it exists).
VolumeFacts FactsOf(const std::string& host, const struct stat& st) {
  const std::shared_ptr<const detail::MountTable> table = detail::CurrentMountTable();
  VolumeCache& c = Volumes();
  {
    // The lock is not held while the facts are gathered below, which may be slow. Two threads may
    // gather the same facts at once; the later result replaces the earlier.
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.byFolder.find(host);
    if (it != c.byFolder.end() && it->second.generation == table->generation && it->second.dev == st.st_dev &&
        it->second.ino == st.st_ino)
      return it->second.facts;
  }
  VolumeFacts f;
  char resolved[PATH_MAX];
  // Mount targets are real paths, so a drive folder that is a symbolic link is matched by where it
  // leads.
  std::string real = realpath(host.c_str(), resolved) ? resolved : host;
  detail::MountEntry m;
  f.haveMount = detail::MountOfPath(table->entries, real, m);
  f.driveType = f.haveMount ? ClassifyMount(m) : DRIVE_FIXED;
  if (f.haveMount) {
    f.label = LabelOf(DeviceOf(m));
    f.fsName = WindowsFileSystemName(m.fsType);
    f.fsType = m.fsType;
  }
  struct statvfs vfs;
  f.haveVfs = statvfs(host.c_str(), &vfs) == 0;
  if (f.haveVfs) {
    f.nameMax = vfs.f_namemax;
    f.readOnly = vfs.f_flag & ST_RDONLY;
  }
  f.serial = detail::VolumeSerialOfPath(host);
  std::lock_guard<std::mutex> guard(c.lock);
  // A full cache is dropped whole and refilled on demand. The generation stored is that of the
  // table read at the start, so a mount change since then makes the entry fail its next lookup.
  if (c.byFolder.size() >= kMaxCachedFolders) c.byFolder.clear();
  c.byFolder[host] = CachedFacts{table->generation, st.st_dev, st.st_ino, f};
  return f;
}

// A null buffer means the text is not wanted and succeeds. Otherwise the final null needs room
// too: "FAT32" takes a size of 6, an empty label 1.
bool CopyOut(const std::wstring& text, LPWSTR buffer, DWORD size) {
  if (!buffer) return true;
  if (size <= text.size()) return FailWith(ERROR_BAD_LENGTH);
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return true;
}

}  // namespace

DWORD GetLogicalDrives() {
  DWORD mask = 0;
  for (const MappedDrive& d : MappedDrives()) mask |= 1u << (d.letter - L'A');
  return mask;
}

DWORD GetLogicalDriveStringsW(DWORD nBufferLength, LPWSTR lpBuffer) {
  std::wstring all;
  for (const MappedDrive& d : MappedDrives()) {
    all += d.letter;
    all += L":\\";
    all += L'\0';
  }
  // With C: and Z: mapped the text has 8 characters, 4 per drive with its null. A buffer of 9 is
  // filled and 8 returned; a smaller one stays untouched and 9 is returned.
  if (!lpBuffer || nBufferLength < all.size() + 1) return static_cast<DWORD>(all.size() + 1);
  std::copy(all.begin(), all.end(), lpBuffer);
  lpBuffer[all.size()] = 0;
  return static_cast<DWORD>(all.size());
}

UINT GetDriveTypeW(LPCWSTR lpRootPathName) {
  VolumeRoot root;
  if (!ResolveRoot(lpRootPathName, root)) return DRIVE_NO_ROOT_DIR;
  if (root.unc) return DRIVE_REMOTE;
  if (root.cdImage) return DRIVE_CDROM;
  struct stat st;
  if (stat(root.host.c_str(), &st) != 0) {
    // A configured drive whose medium is absent keeps its kind.
    if (UnderFolder(root.host, "/media") || UnderFolder(root.host, "/run/media") || UnderFolder(root.host, "/mnt"))
      return DRIVE_REMOVABLE;
    return DRIVE_NO_ROOT_DIR;
  }
  return FactsOf(root.host, st).driveType;
}

BOOL GetVolumeInformationW(LPCWSTR lpRootPathName, LPWSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPWSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize) {
  VolumeRoot root;
  if (!ResolveRoot(lpRootPathName, root)) return FALSE;
  if (root.cdImage) {
    // An audio CD: no label of its own, the freedb id as its serial.
    CdImageDisc disc;
    if (!ReadCdImageDisc(root.host, disc)) return FailWith(ERROR_NOT_READY);
    if (!CopyOut(L"Audio CD", lpVolumeNameBuffer, nVolumeNameSize)) return FALSE;
    if (!CopyOut(L"CDFS", lpFileSystemNameBuffer, nFileSystemNameSize)) return FALSE;
    if (lpVolumeSerialNumber) *lpVolumeSerialNumber = disc.discId;
    if (lpMaximumComponentLength) *lpMaximumComponentLength = 110;
    if (lpFileSystemFlags) *lpFileSystemFlags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK | FILE_READ_ONLY_VOLUME;
    return TRUE;
  }
  struct stat st;
  if (stat(root.host.c_str(), &st) != 0) return FailWith(ERROR_NOT_READY);
  const VolumeFacts f = FactsOf(root.host, st);
  if (!CopyOut(f.label, lpVolumeNameBuffer, nVolumeNameSize)) return FALSE;
  if (!CopyOut(f.fsName, lpFileSystemNameBuffer, nFileSystemNameSize)) return FALSE;
  if (lpVolumeSerialNumber) *lpVolumeSerialNumber = f.serial;
  if (lpMaximumComponentLength) *lpMaximumComponentLength = f.haveVfs && f.nameMax ? f.nameMax : 255;
  if (lpFileSystemFlags) {
    DWORD flags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
    const std::string& type = f.fsType;
    const bool fat = type == "vfat" || type == "msdos" || type == "exfat";
    const bool optical = type == "iso9660" || type == "udf";
    // Any type not listed as FAT or optical, unknown ones included, is taken to have
    // case-sensitive names, hard links and sparse files.
    if (!fat && !optical) flags |= FILE_CASE_SENSITIVE_SEARCH | FILE_SUPPORTS_HARD_LINKS | FILE_SUPPORTS_SPARSE_FILES;
    if (type == "ext4" || type == "ext3" || type == "xfs" || type == "btrfs" || type == "tmpfs")
      flags |= FILE_SUPPORTS_EXTENDED_ATTRIBUTES;
    if ((f.haveVfs && f.readOnly) || optical) flags |= FILE_READ_ONLY_VOLUME;
    *lpFileSystemFlags = flags;
  }
  return TRUE;
}

BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes) {
  VolumeRoot root;
  if (!ResolveRoot(lpDirectoryName, root)) return FALSE;
  if (root.cdImage) {
    CdImageDisc disc;
    if (!ReadCdImageDisc(root.host, disc)) return FailWith(ERROR_NOT_READY);
    if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = 0;
    if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = ULONGLONG(disc.leadOut) * 2352;
    if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = 0;
    return TRUE;
  }
  struct statvfs vfs;
  if (statvfs(root.host.c_str(), &vfs) != 0) return errno == ENOENT ? FailWith(ERROR_NOT_READY) : FailWithErrno();
  const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  // f_bavail leaves out the blocks reserved for root, which f_bfree includes, so this number can
  // be smaller than the total free bytes.
  if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = unit * vfs.f_bavail;
  if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = unit * vfs.f_blocks;
  if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = unit * vfs.f_bfree;
  return TRUE;
}

BOOL GetDiskFreeSpaceW(LPCWSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
  VolumeRoot root;
  if (!ResolveRoot(lpRootPathName, root)) return FALSE;
  struct statvfs vfs;
  if (statvfs(root.host.c_str(), &vfs) != 0) return errno == ENOENT ? FailWith(ERROR_NOT_READY) : FailWithErrno();
  const ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  const DWORD bytesPerSector = 512;
  // The cluster follows from the block unit: 4096 bytes give 8 sectors. A unit below 512 would
  // give 0, so at least 1 is reported.
  const DWORD sectorsPerCluster = static_cast<DWORD>(std::max<ULONGLONG>(1, unit / bytesPerSector));
  // As on Windows, counts beyond 32 bits are capped (use the Ex form for large disks).
  auto cap = [](ULONGLONG v) { return static_cast<DWORD>(std::min<ULONGLONG>(v, 0xFFFFFFFFu)); };
  if (lpSectorsPerCluster) *lpSectorsPerCluster = sectorsPerCluster;
  if (lpBytesPerSector) *lpBytesPerSector = bytesPerSector;
  // With 4096-byte blocks the cap is reached at 16 TiB.
  if (lpNumberOfFreeClusters) *lpNumberOfFreeClusters = cap(vfs.f_bavail);
  if (lpTotalNumberOfClusters) *lpTotalNumberOfClusters = cap(vfs.f_blocks);
  return TRUE;
}
