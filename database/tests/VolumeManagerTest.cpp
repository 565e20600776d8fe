#include "database/VolumeManager.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "database/EngineLog.h"
#include "database/tests/DriveTable.h"
#include "platform/win32/files/Volumes.h"

using ovdba::CVolumeManager;
using OvOSAL::OvString;

namespace {

// The drive letters of the file layer are the fake mount table of these
// tests: D: a fixed disk, E: a CD (iso9660 in the mount table), N: a folder
// below the share \\srv\share (cifs), S: the share itself, G: a removable
// drive without medium. Every other letter but C: and Z: has no drive.
class DbVolumeManager : public ::testing::Test {
 protected:
  void SetUp() override {
    table_.Create("volumes");
    table_.MapDrives({{'D', "disk"}, {'E', "cd"}, {'N', "net/media"}, {'S', "net"}});
    table_.MapHostDrive('G', "/mnt/sonvera-no-medium-" + std::to_string(getpid()));
  }
  DWORD SerialOf(const wchar_t* root) {
    DWORD serial = 0;
    EXPECT_TRUE(GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) << root;
    return serial;
  }
  dbtest::DriveTable table_;
};

TEST_F(DbVolumeManager, LocationTypesFollowTheDriveTypes) {
  CVolumeManager manager;
  struct {
    const wchar_t* path;
    DWORD location;
  } cases[] = {
      {L"C:\\Musik\\a.mp3", 1},  {L"d:\\x\\", 1},        {L"E:\\Track01.cda", 3},
      {L"G:\\Fotos\\", 2},       {L"N:\\pop\\a.mp3", 4}, {L"S:\\", 4},
      {L"Q:\\nothing", 0},       {L"", 0},               {L"relative\\path.mp3", 0},
      // UNC paths reach the record of the letter that maps the share.
      {L"\\\\srv\\share\\music\\b.mp3", 4}, {L"\\\\SRV\\Share\\music", 4}, {L"\\\\other\\x\\music", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(manager.GetLocation(c.path), c.location) << c.path;
  EXPECT_EQ(manager.GetLocation(nullptr), 0u);
  EXPECT_EQ(ovdba::LocationFromDriveType(DRIVE_RAMDISK), 0u);
  EXPECT_EQ(ovdba::LocationFromDriveType(DRIVE_NO_ROOT_DIR), 0u);
}

TEST_F(DbVolumeManager, VolumeInformationOfDrivesWithAndWithoutMedium) {
  CVolumeManager manager;
  OvString name(L"unchanged"), fileSystem;
  DWORD serial = 0, maxComponent = 0, flags = 0;
  ASSERT_TRUE(manager.GetVolumeInformation(L"E:\\a.cda", &name, &serial, &maxComponent, &flags, &fileSystem));
  EXPECT_STREQ(fileSystem, L"CDFS");
  EXPECT_EQ(serial, SerialOf(L"E:\\"));
  EXPECT_EQ(maxComponent, 255u);
  // Every output is optional.
  EXPECT_TRUE(manager.GetVolumeInformation(L"D:\\", nullptr, nullptr, nullptr, nullptr, nullptr));

  name = L"unchanged";
  EXPECT_FALSE(manager.GetVolumeInformation(L"G:\\x.jpg", &name, &serial, nullptr, nullptr, nullptr));
  EXPECT_FALSE(manager.GetVolumeInformation(L"Q:\\x.jpg", &name, &serial, nullptr, nullptr, nullptr));
  EXPECT_FALSE(manager.GetVolumeInformation(L"\\\\other\\x\\y", &name, nullptr, nullptr, nullptr, nullptr));
  EXPECT_STREQ(name, L"unchanged");
}

TEST_F(DbVolumeManager, RootBySerialLooksInTheMapOfTheLocation) {
  // D: and Q: are mapped onto one folder and report one serial: the fixed
  // map keeps the drive validated first, the lowest letter. C: is a folder
  // of the same host file system, but a volume of its own.
  table_.MapDrives({{'D', "disk"}, {'E', "cd"}, {'N', "net/media"}, {'S', "net"}, {'Q', "disk"}});
  CVolumeManager manager;
  const DWORD serial = SerialOf(L"Q:\\");
  ASSERT_EQ(serial, SerialOf(L"D:\\"));
  ASSERT_NE(serial, SerialOf(L"C:\\"));
  OvString root;
  ASSERT_EQ(manager.GetDriveRootBySerial(serial, 1, root), 0);
  EXPECT_STREQ(root, L"D:\\");
  CString text;
  ASSERT_EQ(manager.GetDriveRootBySerial(SerialOf(L"E:\\"), 3, text), 0);
  EXPECT_STREQ(text, L"E:\\");

  root = L"unchanged";
  EXPECT_EQ(manager.GetDriveRootBySerial(serial ^ 0x5A5A5A5Au, 1, root), static_cast<HRESULT>(0x80000014));
  EXPECT_EQ(manager.GetDriveRootBySerial(serial, 2, root), static_cast<HRESULT>(0x80000014));
  // Network drives and "no drive" have no serial maps.
  EXPECT_EQ(manager.GetDriveRootBySerial(serial, 4, root), static_cast<HRESULT>(0x80000014));
  EXPECT_EQ(manager.GetDriveRootBySerial(serial, 0, root), static_cast<HRESULT>(0x80000014));
  EXPECT_STREQ(root, L"unchanged");
}

TEST_F(DbVolumeManager, NetworkDrivesAndTheirUNCParts) {
  CVolumeManager manager;
  OvString uncRoot, directory(L"pop");
  ASSERT_TRUE(manager.GetUNCParts(L"N:\\pop\\a.mp3", uncRoot, directory));
  EXPECT_STREQ(uncRoot, L"\\\\srv\\share\\");
  EXPECT_STREQ(directory, L"media\\pop");

  // The drive that maps the share itself has no UNC directory: the given
  // directory stays as it is.
  directory = L"Rock";
  ASSERT_TRUE(manager.GetUNCParts(L"S:\\Rock\\b.mp3", uncRoot, directory));
  EXPECT_STREQ(uncRoot, L"\\\\srv\\share\\");
  EXPECT_STREQ(directory, L"Rock");

  uncRoot = L"unchanged";
  directory = L"pop";
  EXPECT_FALSE(manager.GetUNCParts(L"D:\\pop\\a.mp3", uncRoot, directory));
  EXPECT_FALSE(manager.GetUNCParts(L"Q:\\pop\\a.mp3", uncRoot, directory));
  EXPECT_STREQ(uncRoot, L"unchanged");
  EXPECT_STREQ(directory, L"pop");

  OvString root;
  ASSERT_EQ(manager.GetDriveRootByUNC(L"\\\\SRV\\share\\", root), 0);  // without regard to case
  EXPECT_STREQ(root, L"S:\\");
  CString text;
  ASSERT_EQ(manager.GetDriveRootByUNC(L"\\\\srv\\share\\media\\", text), 0);
  EXPECT_STREQ(text, L"N:\\");
  EXPECT_EQ(manager.GetDriveRootByUNC(L"\\\\srv\\other\\", root), static_cast<HRESULT>(0x80000014));
  EXPECT_EQ(manager.GetDriveRootByUNC(L"", root), static_cast<HRESULT>(0x80000014));
}

TEST_F(DbVolumeManager, AvailabilityOfUNCRoots) {
  CVolumeManager manager;
  EXPECT_TRUE(manager.IsUNCAvailable(L"\\\\srv\\share\\"));  // through S:
  EXPECT_FALSE(manager.IsUNCAvailable(L"\\\\srv\\nothing\\"));
  EXPECT_FALSE(manager.IsUNCAvailable(L"\\\\nobody\\x\\"));
  // A share that no letter maps is read at every call: once it is mounted it
  // answers.
  table_.AddNetworkMount("//fileserver/docs", "docs");
  EXPECT_TRUE(manager.IsUNCAvailable(L"\\\\fileserver\\docs\\"));
  EXPECT_TRUE(manager.IsUNCAvailable(L"\\\\FileServer\\Docs\\"));
}

TEST_F(DbVolumeManager, ALetterWithoutDriveIsReadAgainOnlyAfterInvalidation) {
  CVolumeManager manager;
  EXPECT_EQ(manager.GetLocation(L"Q:\\a.mp3"), 0u);
  table_.MapDrives({{'D', "disk"}, {'E', "cd"}, {'N', "net/media"}, {'S', "net"}, {'Q', "disk"}});
  EXPECT_EQ(manager.GetLocation(L"Q:\\a.mp3"), 0u);  // still as validated
  EXPECT_EQ(manager.InvalidateDrive(L"Q:\\a.mp3"), 0);
  EXPECT_EQ(manager.GetLocation(L"Q:\\a.mp3"), 1u);
}

TEST_F(DbVolumeManager, InvalidatingAFixedDriveTakesItsSerialOutOfTheMap) {
  // D: and Q: are mapped onto one folder: one volume.
  table_.MapDrives({{'D', "disk"}, {'E', "cd"}, {'N', "net/media"}, {'S', "net"}, {'Q', "disk"}});
  CVolumeManager manager;
  const DWORD serial = SerialOf(L"D:\\");
  ASSERT_EQ(serial, SerialOf(L"Q:\\"));
  OvString root;
  ASSERT_EQ(manager.GetDriveRootBySerial(serial, 1, root), 0);
  EXPECT_STREQ(root, L"D:\\");
  // D: now lies on a CD. Its invalidation takes the serial out of the fixed
  // map; Q: showed the same volume and is read again with it (it lies on
  // the CD as well); the CD map keeps E:.
  table_.AddMount("/dev/sr1", table_.HostRootOfDrive('D'), "iso9660");
  EXPECT_EQ(manager.InvalidateDrive(L"d:\\"), 0);
  ASSERT_EQ(manager.GetDriveRootBySerial(SerialOf(L"E:\\"), 3, root), 0);
  EXPECT_STREQ(root, L"E:\\");
  EXPECT_EQ(manager.GetDriveRootBySerial(serial, 1, root), static_cast<HRESULT>(0x80000014));
  EXPECT_EQ(manager.GetLocation(L"D:\\x"), 3u);
  EXPECT_EQ(manager.GetLocation(L"Q:\\x"), 3u);
}

TEST_F(DbVolumeManager, ALetterRemappedOnTheSameFileSystemShowsTheNewFolderAfterInvalidation) {
  // D: and Q: show one folder (one volume, D: in the fixed map); D: is
  // pointed at another folder of the same host file system.
  table_.MapDrives({{'D', "disk"}, {'E', "cd"}, {'N', "net/media"}, {'S', "net"}, {'Q', "disk"}});
  CVolumeManager manager;
  const DWORD before = SerialOf(L"D:\\");
  ASSERT_EQ(manager.GetLocation(L"D:\\a.mp3"), 1u);
  table_.MapDrives({{'D', "docs"}, {'E', "cd"}, {'N', "net/media"}, {'S', "net"}, {'Q', "disk"}});
  const DWORD after = SerialOf(L"D:\\");
  ASSERT_NE(after, before);
  DWORD serial = 0;
  ASSERT_TRUE(manager.GetVolumeInformation(L"D:\\a.mp3", nullptr, &serial, nullptr, nullptr, nullptr));
  EXPECT_EQ(serial, before);  // as validated, until the letter is invalidated
  EXPECT_EQ(manager.InvalidateDrive(L"D:\\a.mp3"), 0);
  ASSERT_TRUE(manager.GetVolumeInformation(L"D:\\a.mp3", nullptr, &serial, nullptr, nullptr, nullptr));
  EXPECT_EQ(serial, after);
  EXPECT_EQ(manager.GetLocation(L"D:\\a.mp3"), 1u);
  OvString root;
  ASSERT_EQ(manager.GetDriveRootBySerial(after, 1, root), 0);
  EXPECT_STREQ(root, L"D:\\");
  // The old folder is still shown by Q:, which takes the serial over.
  ASSERT_EQ(manager.GetDriveRootBySerial(before, 1, root), 0);
  EXPECT_STREQ(root, L"Q:\\");
}

TEST_F(DbVolumeManager, ANetworkLetterRemappedIsNoLongerFoundByItsOldUNCPath) {
  struct {
    const char* folder;        // N:'s folder afterwards
    DWORD location;
    const wchar_t* unc;        // a UNC root that leads to a drive afterwards
    const wchar_t* uncDrive;   // that drive
  } cases[] = {
      {"disk", 1, L"\\\\srv\\share\\", L"S:\\"},  // a folder of a fixed disk
      // The share itself: S: was there first and keeps the share's root.
      {"net", 4, L"\\\\srv\\share\\", L"S:\\"},
      // Another share (mounted here, so it stays for the cases after it).
      {"docs", 4, L"\\\\fileserver\\docs\\", L"N:\\"},
  };
  for (const auto& c : cases) {
    table_.MapDrives({{'D', "disk"}, {'E', "cd"}, {'N', "net/media"}, {'S', "net"}});
    CVolumeManager manager;
    OvString root;
    ASSERT_EQ(manager.GetDriveRootByUNC(L"\\\\srv\\share\\media\\", root), 0) << c.folder;
    EXPECT_STREQ(root, L"N:\\");
    if (std::string(c.folder) == "docs") table_.AddNetworkMount("//fileserver/docs", "docs");
    table_.MapDrives({{'D', "disk"}, {'E', "cd"}, {'N', c.folder}, {'S', "net"}});
    EXPECT_EQ(manager.InvalidateDrive(L"N:\\pop\\a.mp3"), 0);
    root = L"unchanged";
    EXPECT_EQ(manager.GetDriveRootByUNC(L"\\\\srv\\share\\media\\", root), static_cast<HRESULT>(0x80000014))
        << c.folder << " " << root.operator const wchar_t*();
    EXPECT_EQ(manager.GetLocation(L"N:\\pop\\a.mp3"), c.location) << c.folder;
    ASSERT_EQ(manager.GetDriveRootByUNC(c.unc, root), 0) << c.folder;
    EXPECT_STREQ(root, c.uncDrive) << c.folder;
    OvString uncRoot, directory(L"pop");
    EXPECT_EQ(manager.GetUNCParts(L"N:\\pop\\a.mp3", uncRoot, directory), c.location == 4) << c.folder;
    EXPECT_STREQ(directory, L"pop") << c.folder;  // no UNC directory in front of it any more
    if (c.location == 4) {
      EXPECT_STREQ(uncRoot, c.unc) << c.folder;
    }
  }
}

TEST_F(DbVolumeManager, InvalidatingWithoutDriveForgetsEveryDrive) {
  CVolumeManager manager;
  const DWORD serial = SerialOf(L"D:\\");
  EXPECT_EQ(manager.GetLocation(L"Q:\\a.mp3"), 0u);
  EXPECT_EQ(manager.GetLocation(L"N:\\a.mp3"), 4u);
  // The share moves to another letter and Q: appears; nothing is noticed
  // until every drive is forgotten.
  table_.MapDrives({{'D', "disk"}, {'E', "cd"}, {'M', "net/media"}, {'S', "net"}, {'Q', "disk"}});
  OvString root;
  ASSERT_EQ(manager.GetDriveRootByUNC(L"\\\\srv\\share\\media\\", root), 0);
  EXPECT_STREQ(root, L"N:\\");
  EXPECT_EQ(manager.InvalidateDrive(L"no drive here"), 0);
  EXPECT_EQ(manager.GetLocation(L"Q:\\a.mp3"), 1u);
  EXPECT_EQ(manager.GetLocation(L"N:\\a.mp3"), 0u);
  ASSERT_EQ(manager.GetDriveRootByUNC(L"\\\\srv\\share\\media\\", root), 0);
  EXPECT_STREQ(root, L"M:\\");
  ASSERT_EQ(manager.GetDriveRootBySerial(serial, 1, root), 0);
  EXPECT_STREQ(root, L"D:\\");
}

TEST_F(DbVolumeManager, TheProcessWideInstanceIsOne) {
  // Forget the drives of the tables other tests made.
  ASSERT_EQ(ovdba::GetVolumeManager().InvalidateDrive(L"no drive"), 0);
  EXPECT_EQ(&ovdba::GetVolumeManager(), &ovdba::GetVolumeManager());
  EXPECT_EQ(ovdba::GetVolumeManager().GetLocation(L"E:\\"), 3u);
}

}  // namespace

namespace {

std::string ReadLog(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(DbVolumeManager, WrongLocationsAndValidationsAreLogged) {
  ASSERT_TRUE(ovdba::OpenEngineLog(4, L"C:\\volumes.log", false));
  CVolumeManager manager;
  OvString root;
  EXPECT_EQ(manager.GetDriveRootBySerial(1, 4, root), static_cast<HRESULT>(0x80000014));
  EXPECT_EQ(manager.GetLocation(L"D:\\x"), 1u);
  EXPECT_EQ(manager.InvalidateDrive(L"nowhere"), 0);
  ovdba::ResetEngineLogForTesting();
  const std::string log = ReadLog(sonvera::win32::HostSystemDriveDir() + "/volumes.log");
  EXPECT_NE(log.find("CVolumeManager::GetVolumeBySerial! called with wrong location: 4"), std::string::npos) << log;
  EXPECT_NE(log.find("ovdba::CDrive::Validate() invalid drive drive: D:\\"), std::string::npos);
  EXPECT_NE(log.find("CVolumeManager::InvalidateDrive! could not get drive nr for nowhere"), std::string::npos);
  EXPECT_NE(log.find("ovdba::CDrive::Invalidate() invalid drive drive: Z:\\"), std::string::npos);
}

}  // namespace
