#include "platform/win32/files/Volumes.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/statvfs.h>

#include <cstdio>
#include <string>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/tests/FilesTestUtil.h"

using namespace sonvera::win32;
using namespace files_test;

namespace {

// Drives D: to H: over folders of this test, with a mount table of its own.
class FilesVolumes : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = FreshHostDir("volumes");
    for (const char* d : {"cd", "net", "ram", "disk"}) EnsureHostDir(root_ + "/" + d);
    std::string ini = HostConfigDir() + "/drives.ini";
    EnsureHostDir(HostConfigDir());
    WriteHostFile(ini + ".new", "[Drives]\nD=" + root_ + "/cd\nE=" + root_ + "/net\nF=" + root_ + "/ram\nG=" + root_ +
                                    "/missing\nH=/media/sonvera-no-such-medium\nI=" + root_ + "/disk\n");
    std::rename((ini + ".new").c_str(), ini.c_str());
    WriteHostFile(root_ + "/mounts", "/dev/vda / ext4 rw 0 0\n"
                                     "/dev/sr0 " + root_ + "/cd iso9660 ro 0 0\n"
                                     "//srv/share " + root_ + "/net cifs rw 0 0\n"
                                     "tmpfs " + root_ + "/ram tmpfs rw 0 0\n");
    setenv("SONVERA_MOUNTS_FILE", (root_ + "/mounts").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SONVERA_MOUNTS_FILE");
    std::string ini = HostConfigDir() + "/drives.ini";
    WriteHostFile(ini + ".new", "");
    std::rename((ini + ".new").c_str(), ini.c_str());
  }
  std::string root_;
};

TEST_F(FilesVolumes, LogicalDrives) {
  DWORD mask = GetLogicalDrives();
  const DWORD expected = (1u << 2) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 7) | (1u << 8) | (1u << 25);
  EXPECT_EQ(mask, expected);
  wchar_t buffer[64];
  DWORD n = GetLogicalDriveStringsW(64, buffer);
  std::wstring all(buffer, n);
  EXPECT_EQ(all, std::wstring(L"C:\\\0D:\\\0E:\\\0F:\\\0G:\\\0H:\\\0I:\\\0Z:\\\0", 32));
  EXPECT_EQ(GetLogicalDriveStringsW(4, buffer), 33u);  // too small: the size needed
}

TEST_F(FilesVolumes, DriveTypes) {
  struct {
    const wchar_t* root;
    UINT type;
  } cases[] = {
      {L"C:\\", DRIVE_FIXED},     {L"Z:\\", DRIVE_FIXED},        {L"d:\\", DRIVE_CDROM},
      {L"E:", DRIVE_REMOTE},      {L"F:\\", DRIVE_RAMDISK},      {L"G:\\", DRIVE_NO_ROOT_DIR},
      {L"H:\\", DRIVE_REMOVABLE}, {L"I:\\", DRIVE_FIXED},        {L"Q:\\", DRIVE_NO_ROOT_DIR},
      {L"\\\\srv\\share\\", DRIVE_REMOTE}, {L"\\\\nobody\\x\\", DRIVE_NO_ROOT_DIR},
  };
  for (const auto& c : cases) EXPECT_EQ(GetDriveTypeW(c.root), c.type) << c.root;
}

TEST_F(FilesVolumes, VolumeInformation) {
  wchar_t label[64], fs[64];
  DWORD serial = 0, maxComponent = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformationW(L"D:\\", label, 64, &serial, &maxComponent, &flags, fs, 64));
  EXPECT_STREQ(fs, L"CDFS");
  EXPECT_STREQ(label, L"");
  EXPECT_TRUE(flags & FILE_READ_ONLY_VOLUME);
  EXPECT_EQ(maxComponent, 255u);
  ASSERT_TRUE(GetVolumeInformationW(L"F:\\", nullptr, 0, &serial, nullptr, &flags, fs, 64));
  EXPECT_STREQ(fs, L"tmpfs");
  EXPECT_FALSE(flags & FILE_READ_ONLY_VOLUME);
  EXPECT_FALSE(GetVolumeInformationW(L"D:\\", nullptr, 0, nullptr, nullptr, nullptr, fs, 2));
  EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);

  // The serial number is the one file handles report for the same volume.
  WriteHostFile(root_ + "/disk/f.txt", "x");
  ASSERT_TRUE(GetVolumeInformationW(L"I:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));
  HANDLE h = CreateFileW(L"I:\\f.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  CloseHandle(h);
  EXPECT_EQ(info.dwVolumeSerialNumber, serial);
  EXPECT_NE(serial, 0u);

  EXPECT_FALSE(GetVolumeInformationW(L"G:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
  EXPECT_FALSE(GetVolumeInformationW(L"Q:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// Drives mapped onto folders inside one file system are volumes of their
// own, as separate drives are on Windows: otherwise a library keeping paths
// relative to a volume's root puts a Z:\ file under C:\. Letters mapped onto
// one folder are one volume, and Z: (the host's root) keeps the file
// system's serial; file handles report what the volume calls report.
TEST_F(FilesVolumes, DrivesOnFoldersOfOneFileSystemAreVolumesOfTheirOwn) {
  std::string ini = HostConfigDir() + "/drives.ini";
  WriteHostFile(ini + ".new", "[Drives]\nI=" + root_ + "/disk\nJ=" + root_ + "/disk\n");
  std::rename((ini + ".new").c_str(), ini.c_str());
  WriteHostFile(root_ + "/disk/f.txt", "x");
  auto serialOf = [](const wchar_t* root) {
    DWORD serial = 0;
    EXPECT_TRUE(GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) << root;
    return serial;
  };
  const DWORD c = serialOf(L"C:\\"), i = serialOf(L"I:\\"), j = serialOf(L"J:\\");
  EXPECT_NE(i, c);
  EXPECT_EQ(i, j);
  // The same file through Z: is shown through I: (the closest root covering
  // it), so it is on I:'s volume either way.
  const std::wstring throughZ = HostToMappedPath(root_ + "/disk/f.txt");
  EXPECT_EQ(throughZ.substr(0, 2), L"I:");
  for (const wchar_t* path : {L"I:\\f.txt", L"J:\\f.txt"}) {
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    BY_HANDLE_FILE_INFORMATION info;
    ASSERT_TRUE(GetFileInformationByHandle(h, &info));
    CloseHandle(h);
    EXPECT_EQ(info.dwVolumeSerialNumber, i) << path;
  }
  // A file of the same file system outside both folders is shown through
  // Z: and is not on I:'s volume.
  WriteHostFile(root_ + "/outside.txt", "x");
  EXPECT_EQ(HostToMappedPath(root_ + "/outside.txt").substr(0, 2), L"Z:");
  HANDLE h = CreateFileW(HostToMappedPath(root_ + "/outside.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info;
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  CloseHandle(h);
  EXPECT_NE(info.dwVolumeSerialNumber, i);
  EXPECT_NE(info.dwVolumeSerialNumber, 0u);
}

TEST_F(FilesVolumes, FreeSpace) {
  ULARGE_INTEGER available, total, free;
  ASSERT_TRUE(GetDiskFreeSpaceExW(L"I:\\", &available, &total, &free));
  struct statvfs vfs;
  ASSERT_EQ(statvfs((root_ + "/disk").c_str(), &vfs), 0);
  EXPECT_EQ(total.QuadPart, static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize);
  EXPECT_LE(available.QuadPart, free.QuadPart);
  EXPECT_LE(free.QuadPart, total.QuadPart);
  DWORD sectorsPerCluster, bytesPerSector, freeClusters, totalClusters;
  ASSERT_TRUE(GetDiskFreeSpaceW(L"I:\\", &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters));
  EXPECT_EQ(static_cast<ULONGLONG>(sectorsPerCluster) * bytesPerSector, vfs.f_frsize);
  EXPECT_FALSE(GetDiskFreeSpaceExW(L"G:\\", &available, &total, &free));
  EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
}

}  // namespace
