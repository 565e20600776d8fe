#pragma once
// Win32 volume calls over the mapped drives and the host's mount table.

#include "platform/win32/base/Types.h"

#define DRIVE_UNKNOWN 0u
#define DRIVE_NO_ROOT_DIR 1u
#define DRIVE_REMOVABLE 2u
#define DRIVE_FIXED 3u
#define DRIVE_REMOTE 4u
#define DRIVE_CDROM 5u
#define DRIVE_RAMDISK 6u

#define FILE_CASE_SENSITIVE_SEARCH 0x00000001u
#define FILE_CASE_PRESERVED_NAMES 0x00000002u
#define FILE_UNICODE_ON_DISK 0x00000004u
#define FILE_PERSISTENT_ACLS 0x00000008u
#define FILE_FILE_COMPRESSION 0x00000010u
#define FILE_VOLUME_QUOTAS 0x00000020u
#define FILE_SUPPORTS_SPARSE_FILES 0x00000040u
#define FILE_SUPPORTS_REPARSE_POINTS 0x00000080u
#define FILE_VOLUME_IS_COMPRESSED 0x00008000u
#define FILE_SUPPORTS_OBJECT_IDS 0x00010000u
#define FILE_SUPPORTS_ENCRYPTION 0x00020000u
#define FILE_NAMED_STREAMS 0x00040000u
#define FILE_READ_ONLY_VOLUME 0x00080000u
#define FILE_SUPPORTS_HARD_LINKS 0x00400000u
#define FILE_SUPPORTS_EXTENDED_ATTRIBUTES 0x00800000u

// Bit 0 = A: ... bit 25 = Z:, one per mapped drive.
DWORD GetLogicalDrives();
// "C:\<nul>D:\<nul>Z:\<nul><nul>"; the length without the final null, or
// the size needed when the buffer is too small.
DWORD GetLogicalDriveStringsW(DWORD nBufferLength, LPWSTR lpBuffer);
// From the mount that holds the drive's folder: DRIVE_REMOTE for network
// file systems, DRIVE_CDROM for iso9660/udf or sr devices, DRIVE_REMOVABLE
// for /media, /run/media or removable block devices, DRIVE_RAMDISK for
// tmpfs/ramfs, else DRIVE_FIXED; DRIVE_NO_ROOT_DIR for an unmapped letter or
// a missing path. A null root means the current folder's drive. A letter
// whose drives.ini entry names a cue sheet is DRIVE_CDROM (CdImages.h).
UINT GetDriveTypeW(LPCWSTR lpRootPathName);
// Label from /dev/disk/by-label (empty when none); serial number from the
// file system id (the same number GetFileInformationByHandle gives); the
// file system name as Windows would call it (NTFS, FAT32, exFAT, CDFS, UDF)
// or else the Linux type name ("ext4", "btrfs", "tmpfs"); 255 as the longest
// name; FILE_READ_ONLY_VOLUME for read-only mounts. A drive whose folder is
// missing (no medium) fails with ERROR_NOT_READY. A disc image's drive is
// "Audio CD" on "CDFS", read-only, with the disc's freedb id as its serial;
// ERROR_NOT_READY while its sheet is missing or unreadable.
BOOL GetVolumeInformationW(LPCWSTR lpRootPathName, LPWSTR lpVolumeNameBuffer, DWORD nVolumeNameSize,
                           LPDWORD lpVolumeSerialNumber, LPDWORD lpMaximumComponentLength,
                           LPDWORD lpFileSystemFlags, LPWSTR lpFileSystemNameBuffer, DWORD nFileSystemNameSize);
BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);
BOOL GetDiskFreeSpaceW(LPCWSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                       LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters);
