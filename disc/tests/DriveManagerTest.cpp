// The drive manager over the drives of the test machine: Z: (the root file
// system) and C: as the file layer maps them, further letters through the
// layer's drives.ini and, for drive types a test machine lacks, its mount
// table file. The messages the manager posts are recorded.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "disc/DriveManager.h"
#include "media/FileInfo.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/system/Dbt.h"
#include "platform/win32/system/Time.h"

namespace fs = std::filesystem;

namespace {

// Checks how CDriveManager reads, locks, caches and reports drives, by changing the drive map
// under a live manager. A recording subclass catches what would go to the main window, and the
// tests read those posts back. The fixture writes the map and the mount table before a test makes
// its manager. A later edit shows up when the letters are refreshed or, for a CD, when the drive
// is checked after its next-check time, which is why tests wait with PassNextCheck. Locked
// pointers guard the drive objects, and another thread gets a drive only after its holder lets go.
struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class CRecordingDriveManager : public CDriveManager {
 public:
  std::vector<std::pair<int, int>> DriveChanges() {
    std::lock_guard<std::mutex> hold(m_lock);
    std::vector<std::pair<int, int>> out;
    for (const Posted& p : m_posted)
      if (p.message == WM_OV_DRIVECHANGE) out.emplace_back(static_cast<int>(static_cast<LONG_PTR>(p.wParam)), p.lParam);
    return out;
  }
  std::vector<Posted> Take() {
    std::lock_guard<std::mutex> hold(m_lock);
    // Hands over the posts and leaves the list empty under one lock, so a post that arrives
    // meanwhile is neither lost nor seen twice.
    return std::exchange(m_posted, {});
  }
  void Clear() { Take(); }

 protected:
  void PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_posted.push_back({message, wParam, lParam});
  }

 private:
  std::mutex m_lock;
  std::vector<Posted> m_posted;
};

bool Has(const std::vector<std::pair<int, int>>& changes, int drive, int event) {
  for (const auto& c : changes)
    if (c.first == drive && c.second == event) return true;
  return false;
}

void WriteFile(const std::string& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is written out before the
  // rename. The rename replaces the old file in one step, and a reader sees either the whole old
  // text or the whole new one.
  std::ofstream(path + ".new") << text;
  std::rename((path + ".new").c_str(), path.c_str());
}

// Letters of this test: D: a folder on the root file system, E: another,
// H: a removable drive without medium, I: a CD (iso9660 in the mount table).
class DriveManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = sonvera::testing::TestRoot() + "/drives";
    fs::remove_all(root_);
    for (const char* d : {"d", "e", "cd"}) fs::create_directories(root_ + "/" + d);
    fs::create_directories(sonvera::win32::HostConfigDir());
    WriteDrives("D=" + root_ + "/d\nE=" + root_ + "/e\nH=/media/sonvera-no-such-medium\nI=" + root_ + "/cd\n");
    // The machine's real mounts are kept, so its root file system stays in the table; only a CD
    // line for the folder of I: is added.
    std::ifstream real("/proc/self/mounts");
    std::string mounts((std::istreambuf_iterator<char>(real)), std::istreambuf_iterator<char>());
    mounts += "/dev/sr0 " + root_ + "/cd iso9660 ro 0 0\n";
    WriteFile(root_ + "/mounts", mounts);
    setenv("SONVERA_MOUNTS_FILE", (root_ + "/mounts").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SONVERA_MOUNTS_FILE");
    WriteDrives("");
  }
  void WriteDrives(const std::string& lines) {
    WriteFile(sonvera::win32::HostConfigDir() + "/drives.ini", "[Drives]\n" + lines);
  }
  // Past the drive's next-check time (bounded).
  static void PassNextCheck(CManagedDrive* drive) {
    // The signed difference stays right when the tick count wraps: due 5 and now 0xFFFFFFFE differ
    // by 7, so it still waits. At a difference of 0 it waits too, and ends at -1, one tick past
    // the due time. After 2000 rounds it returns even if the drive is not yet due.
    const DWORD due = drive->GetNextCheckTime();
    for (int i = 0; i < 2000 && static_cast<LONG>(due - GetTickCount()) >= 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::string root_;
};

// Drive numbers count from A: as 0, so Z: is 25, the same numbering as the bits of a device
// broadcast's unit mask.
constexpr int kC = 2, kD = 3, kE = 4, kH = 7, kI = 8, kK = 10, kZ = 25;

}  // namespace

TEST_F(DriveManagerTest, TheRootFileSystemAsZ) {
  CRecordingDriveManager manager;
  CLockedDrivePtr<CManagedDrive> drive;
  ASSERT_TRUE(manager.LockDrive(kZ, drive));
  EXPECT_TRUE(manager.IsDriveReady(kZ));
  // The mount table's own word on "/" (findmnt reads the kernel's table).
  const auto fstype = sonvera::testing::RunTool({"findmnt", "-n", "-o", "FSTYPE", "/"});
  if (fstype.exitCode == 0) {
    const bool ram = fstype.out.rfind("tmpfs", 0) == 0 || fstype.out.rfind("ramfs", 0) == 0;
    const bool net = fstype.out.rfind("nfs", 0) == 0 || fstype.out.rfind("cifs", 0) == 0;
    // Only RAM and network file systems settle the type by their name. For the rest the drive's
    // own answer stands in, and the check after the next limits it to fixed or removable.
    const UINT expected = ram ? DRIVE_RAMDISK : net ? DRIVE_REMOTE : drive->GetDriveType();
    EXPECT_EQ(expected, drive->GetDriveType()) << fstype.out;
    EXPECT_TRUE(drive->GetDriveType() == DRIVE_FIXED || drive->GetDriveType() == DRIVE_REMOVABLE || ram || net);
  }
  wchar_t name[MAX_PATH + 1] = {0};
  DWORD serial = 0;
  ASSERT_TRUE(GetVolumeInformationW(L"Z:\\", name, MAX_PATH + 1, &serial, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(serial, manager.GetVolumeId(kZ));
  EXPECT_NE(0u, serial);
  OvOSAL::OvString volume;
  EXPECT_EQ(static_cast<int>(std::wcslen(name)), manager.GetVolumeName(kZ, volume));
  // A null name leaves the name out of the comparison; with a name, both it and the serial have to
  // match.
  EXPECT_TRUE(manager.IsSameVolume(kZ, serial, nullptr));
  EXPECT_FALSE(manager.IsSameVolume(kZ, serial + 1, nullptr));
  EXPECT_TRUE(manager.IsSameVolume(kZ, serial, name));
  EXPECT_FALSE(manager.IsSameVolume(kZ, serial, (std::wstring(name) + L"x").c_str()));

  CFileInfo record;
  record.SetPathText(L"Z:\\etc\\hostname");
  manager.UpdateVolumeInfo(&record);
  EXPECT_EQ(serial, record.GetSerialNumber());
  EXPECT_EQ(drive->GetDriveType(), record.GetDriveType());
  EXPECT_FALSE(record.IsOffline());
}

TEST_F(DriveManagerTest, NumbersOutsideTheLetters) {
  CRecordingDriveManager manager;
  CLockedDrivePtr<CManagedDrive> drive;
  for (int n : {-1, 26, 100}) {
    EXPECT_FALSE(manager.LockDrive(n, drive)) << n;
    EXPECT_TRUE(drive.IsEmpty());
    EXPECT_FALSE(manager.IsDriveReady(n));
    EXPECT_EQ(0u, manager.GetVolumeId(n));
    EXPECT_FALSE(manager.IsFloppyDrive(n));
  }
  EXPECT_EQ(0u, CDriveManager::GetDriveType(-1));
  EXPECT_EQ(4u, CDriveManager::GetDriveType(100));
  // A UNC path has no letter and gives 0, DRIVE_UNKNOWN, here, yet UpdateVolumeInfo below marks a
  // record on such a path as 4, DRIVE_REMOTE.
  EXPECT_EQ(0u, CDriveManager::GetDriveTypeOfPath(L"\\\\server\\share\\a.mp3"));
  EXPECT_EQ(0u, CDriveManager::GetDriveTypeOfPath(nullptr));
  EXPECT_FALSE(manager.GetLockedDriveOfPath(nullptr, drive));
  CFileInfo network;
  network.SetPathText(L"\\\\server\\share\\a.mp3");
  manager.UpdateVolumeInfo(&network);
  EXPECT_EQ(4u, network.GetDriveType());
  // Use counts belong to the letter whatever its case, so D: and d: reach 2 together and one
  // release leaves 1. A UNC path has no letter to count and gives 0.
  EXPECT_EQ(0, manager.AddDriveUse(L"\\\\server\\share\\"));
  EXPECT_EQ(1, manager.AddDriveUse(L"D:\\"));
  EXPECT_EQ(2, manager.AddDriveUse(L"d:\\"));
  EXPECT_EQ(1, manager.ReleaseDriveUse(L"D:\\"));
  OvOSAL::OvString unc;
  EXPECT_FALSE(manager.GetUNCPath(L"D:\\x", unc));
  EXPECT_FALSE(manager.GetUNCPath(nullptr, unc));
}

TEST_F(DriveManagerTest, ARemovableDriveWithoutMediumAndACd) {
  CRecordingDriveManager manager;
  CLockedDrivePtr<CManagedDrive> drive;
  EXPECT_EQ(DRIVE_REMOVABLE, CDriveManager::GetDriveType(kH));
  EXPECT_FALSE(manager.LockDrive(kH, drive)) << "a drive without medium is not checked";
  EXPECT_FALSE(manager.IsDriveReady(kH));
  // LockDrive returned false, yet the pointer holds the drive object, unlike for a number outside
  // the letters, where it stays empty.
  EXPECT_FALSE(drive->IsVolumePresent());
  // Checked once, the drive answers later checks, its volume still missing:
  // a record on it is offline.
  PassNextCheck(drive.Get());
  CFileInfo record;
  record.SetPathText(L"H:\\a.mp3");
  manager.UpdateVolumeInfo(&record);
  EXPECT_TRUE(record.IsOffline());
  EXPECT_FALSE(manager.IsDriveReady(kH));

  EXPECT_EQ(DRIVE_CDROM, CDriveManager::GetDriveType(kI));
  EXPECT_TRUE(manager.LockDrive(kI, drive));
  EXPECT_TRUE(manager.IsDriveReady(kI));
  EXPECT_EQ(DRIVE_CDROM, drive->GetDriveType());
}

TEST_F(DriveManagerTest, AChangedVolumeIsReportedAfterTheNextCheckTime) {
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  // I: is a CD drive; its disc changes to one on another file system (the
  // shared-memory folder, a CD in this test's mount table as well).
  std::ofstream(root_ + "/mounts", std::ios::app) << "/dev/sr1 /dev/shm iso9660 ro 0 0\n";
  CRecordingDriveManager manager;
  CLockedDrivePtr<CManagedDrive> drive;
  ASSERT_TRUE(manager.LockDrive(kI, drive));
  ASSERT_EQ(DRIVE_CDROM, drive->GetDriveType());
  const DWORD before = drive->GetVolumeSerial();
  WriteDrives("D=" + root_ + "/d\nI=/dev/shm\n");
  DWORD changed = 0;
  ASSERT_TRUE(GetVolumeInformationW(L"I:\\", nullptr, 0, &changed, nullptr, nullptr, nullptr, 0));
  ASSERT_NE(before, changed);
  // Within the next-check time the stored record answers.
  if (static_cast<LONG>(drive->GetNextCheckTime() - GetTickCount()) > 0) {
    // Asked only when time is left, because a slow machine may have passed the check time already,
    // and the drive would then read the new disc.
    EXPECT_EQ(CManagedDrive::eChecked, drive->CheckVolume());
  }
  PassNextCheck(drive.Get());
  // Earlier posts are dropped, so the arrival found below comes from this check.
  manager.Clear();
  ASSERT_TRUE(manager.CheckDrive(drive));
  EXPECT_EQ(changed, drive->GetVolumeSerial());
  EXPECT_TRUE(Has(manager.DriveChanges(), kI, eDriveArrived));
  // A fixed drive's volume is read once while present.
  ASSERT_TRUE(manager.LockDrive(kD, drive));
  ASSERT_EQ(DRIVE_FIXED, drive->GetDriveType());
  const DWORD fixed = drive->GetVolumeSerial();
  // The letter now leads to another file system, but the fixed drive keeps its serial even after
  // the check time, unlike the CD drive above.
  WriteDrives("D=/dev/shm\n");
  PassNextCheck(drive.Get());
  ASSERT_TRUE(manager.CheckDrive(drive));
  EXPECT_EQ(fixed, drive->GetVolumeSerial());
}

TEST_F(DriveManagerTest, LettersThatComeAndGoArePosted) {
  CRecordingDriveManager manager;
  fs::create_directories(root_ + "/k");
  WriteDrives("D=" + root_ + "/d\nK=" + root_ + "/k\n");
  manager.RefreshLogicalDrives();
  EXPECT_TRUE(Has(manager.DriveChanges(), kK, eDriveArrived));
  CLockedDrivePtr<CManagedDrive> drive;
  EXPECT_TRUE(manager.LockDrive(kK, drive));
  drive.Assign(nullptr);
  manager.Clear();
  WriteDrives("D=" + root_ + "/d\n");
  manager.RefreshLogicalDrives();
  EXPECT_TRUE(Has(manager.DriveChanges(), kK, eDriveGone));
  EXPECT_FALSE(manager.LockDrive(kK, drive));
  // No change: nothing posted.
  manager.Clear();
  manager.RefreshLogicalDrives();
  EXPECT_TRUE(manager.DriveChanges().empty());
}

TEST_F(DriveManagerTest, DeviceBroadcasts) {
  CRecordingDriveManager manager;
  EXPECT_TRUE(manager.OnDeviceChange(DBT_CONFIGCHANGED, nullptr));
  auto changes = manager.DriveChanges();
  ASSERT_EQ(1u, changes.size());
  // A configuration change concerns no single drive, hence the number -1.
  EXPECT_EQ(std::make_pair(-1, static_cast<int>(eDriveConfigChanged)), changes[0]);
  manager.Clear();

  // Bit n of the mask stands for drive n: 1 << 4, or 0x10, is E:.
  DEV_BROADCAST_VOLUME volume{sizeof(DEV_BROADCAST_VOLUME), DBT_DEVTYP_VOLUME, 0, 1u << kE, 0};
  auto* header = reinterpret_cast<_DEV_BROADCAST_HDR*>(&volume);
  EXPECT_TRUE(manager.OnDeviceChange(DBT_DEVICEQUERYREMOVE, header));
  // A request to remove is answered with TRUE but is not a change yet, so nothing is posted until
  // the removal is complete.
  EXPECT_TRUE(manager.DriveChanges().empty());
  EXPECT_TRUE(manager.OnDeviceChange(DBT_DEVICEARRIVAL, header));
  EXPECT_TRUE(Has(manager.DriveChanges(), kE, eDriveArrived));
  manager.Clear();
  EXPECT_TRUE(manager.OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, header));
  EXPECT_TRUE(Has(manager.DriveChanges(), kE, eDriveGone));
  manager.Clear();
  volume.dbcv_unitmask = 1u << 27;  // above Z
  EXPECT_TRUE(manager.OnDeviceChange(DBT_DEVICEARRIVAL, header));
  EXPECT_TRUE(manager.DriveChanges().empty());

  // dbcc_name is declared with one element, and a device's name runs on past the end of the
  // structure. The extra array gives room for the 16 characters used here and their terminator.
  struct {
    DEV_BROADCAST_DEVICEINTERFACE_W head;
    wchar_t rest[32];
  } device{};
  device.head.dbcc_size = sizeof(device);
  device.head.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  device.head.dbcc_classguid = {0x6AC27878, 0xA6FA, 0x4155, {0xBA, 0x85, 0xF9, 0x8F, 0x49, 0x1D, 0x4F, 0x33}};
  std::wcscpy(device.head.dbcc_name, L"\\\\?\\usb#player#1");
  manager.Clear();
  EXPECT_TRUE(manager.OnDeviceChange(DBT_DEVICEARRIVAL, reinterpret_cast<_DEV_BROADCAST_HDR*>(&device)));
  std::vector<Posted> posted = manager.Take();
  ASSERT_EQ(1u, posted.size());
  EXPECT_EQ(WM_OV_DEVICEINTERFACECHANGE, posted[0].message);
  EXPECT_EQ(1, posted[0].lParam);
  // The post carries the name as a pointer in wParam, and whoever receives it owns the array. Here
  // that is the test, so it has to delete it.
  auto* name = reinterpret_cast<wchar_t*>(posted[0].wParam);
  EXPECT_STREQ(L"\\\\?\\usb#player#1", name);
  EXPECT_NE(device.head.dbcc_name, name) << "the receiver gets a copy";
  delete[] name;
  // Another interface class gives nothing.
  device.head.dbcc_classguid = {0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
  EXPECT_TRUE(manager.OnDeviceChange(DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<_DEV_BROADCAST_HDR*>(&device)));
  EXPECT_TRUE(manager.Take().empty());
}

TEST_F(DriveManagerTest, FindByVolumeGivesTheLowestLetter) {
  // D: and E: are mapped onto one folder: one volume, the same serial
  // (letters mapped onto different folders are volumes of their own).
  WriteDrives("D=" + root_ + "/d\nE=" + root_ + "/d\nH=/media/sonvera-no-such-medium\nI=" + root_ + "/cd\n");
  CRecordingDriveManager manager;
  const DWORD serial = manager.GetVolumeId(kD);
  // Checked first, because the search below only has a choice of letters when both share a serial.
  ASSERT_EQ(serial, manager.GetVolumeId(kE));
  const UINT type = CDriveManager::GetDriveType(kD);
  int lowest = -1;
  // A letter before D:, such as C:, might show the same volume on a given machine, so the expected
  // letter is worked out instead of taken as D:.
  for (int n = 0; n < 26 && lowest < 0; ++n)
    if (CDriveManager::GetDriveType(n) == type && manager.GetVolumeId(n) == serial) lowest = n;
  ASSERT_GE(lowest, 0);
  EXPECT_LE(lowest, kD);
  CLockedDrivePtr<CManagedDrive> found;
  if (type == DRIVE_FIXED || type == DRIVE_REMOVABLE || type == DRIVE_CDROM) {
    ASSERT_TRUE(manager.FindDriveByVolume(serial, type, found));
    EXPECT_EQ(lowest, found->GetDriveNumber());
  }
  found.Assign(nullptr);
  EXPECT_FALSE(manager.FindDriveByVolume(serial, DRIVE_REMOTE, found));
  // XOR with a nonzero value always changes the serial, so this asks for a different one.
  EXPECT_FALSE(manager.FindDriveByVolume(serial ^ 0x5A5A5A5A, DRIVE_FIXED, found));
  EXPECT_TRUE(found.IsEmpty());
}

TEST_F(DriveManagerTest, ALockedDriveWaitsForItsHolder) {
  CRecordingDriveManager manager;
  CLockedDrivePtr<CManagedDrive> held;
  ASSERT_TRUE(manager.LockDrive(kD, held));
  // The same thread may lock it again.
  CLockedDrivePtr<CManagedDrive> again;
  EXPECT_TRUE(manager.LockDrive(kD, again));
  // Gives back only the second of two holds; the drive stays locked for the other thread until
  // `held` lets go as well.
  again.Assign(nullptr);
  std::atomic<bool> done{false};
  std::thread other([&] {
    CLockedDrivePtr<CManagedDrive> mine;
    manager.LockDrive(kD, mine);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(done.load()) << "the drive's lock was not held";
  // Has to come before the join: the other thread waits for this lock, and joining it first would
  // never end.
  held.Assign(nullptr);
  other.join();
  EXPECT_TRUE(done.load());
}

TEST_F(DriveManagerTest, AFolderChangeOnARootMakesTheDriveReadAgain) {
  CRecordingDriveManager manager;
  CLockedDrivePtr<CManagedDrive> drive;
  ASSERT_TRUE(manager.LockDrive(kD, drive));
  ASSERT_TRUE(drive->IsInfoValid());
  // The drive objects live as long as the manager.
  CManagedDrive* raw = drive.Get();
  // The lock goes but the raw pointer stays usable, so the state can be read without LockDrive,
  // which would read the volume again and hide the effect of the notice.
  drive.Assign(nullptr);
  CFSNotificationItem other;
  other.m_strPath = L"E:\\";
  manager.OnFSNotification(&other);
  EXPECT_TRUE(raw->IsInfoValid()) << "a notice for another drive";
  CFSNotificationItem item;
  item.m_strPath = L"D:\\";
  manager.OnFSNotification(&item);
  EXPECT_FALSE(raw->IsInfoValid());
  // The notice drops the stored volume data but not the letter; the next LockDrive reads the data
  // afresh.
  EXPECT_TRUE(raw->IsLetterPresent());
  ASSERT_TRUE(manager.LockDrive(kD, drive));
  EXPECT_TRUE(drive->IsInfoValid());
}

TEST_F(DriveManagerTest, TheCdCacheFollowsADiscChange) {
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  std::ofstream(root_ + "/mounts", std::ios::app) << "/dev/sr1 /dev/shm iso9660 ro 0 0\n";
  CRecordingDriveManager manager;
  const DWORD first = manager.GetVolumeId(kI);
  ASSERT_NE(0u, first);
  CLockedDrivePtr<CManagedDrive> found;
  ASSERT_TRUE(manager.FindDriveByVolume(first, DRIVE_CDROM, found));
  EXPECT_EQ(kI, found->GetDriveNumber());
  // Kept so that the wait below can ask for the check time after the lock has been given up.
  CManagedDrive* drive = found.Get();
  found.Assign(nullptr);
  // Another disc in I: (a folder on another file system).
  WriteDrives("D=" + root_ + "/d\nI=/dev/shm\n");
  DWORD second = 0;
  ASSERT_TRUE(GetVolumeInformationW(L"I:\\", nullptr, 0, &second, nullptr, nullptr, nullptr, 0));
  ASSERT_NE(first, second);
  PassNextCheck(drive);
  // Once the drive is due, the cache is built again: the new disc is found,
  // the old one no longer.
  ASSERT_TRUE(manager.FindDriveByVolume(second, DRIVE_CDROM, found));
  EXPECT_EQ(kI, found->GetDriveNumber());
  found.Assign(nullptr);
  EXPECT_FALSE(manager.FindDriveByVolume(first, DRIVE_CDROM, found));
  EXPECT_TRUE(found.IsEmpty());
}
