/*
 * Checks how CDBFileInfo splits a path into location type, volume, directory and file name, and
 * which SQL condition it writes to find the volume's row. The fixture maps letters to a disk, a CD
 * and a network share before each test and hands its own volume manager to the objects under test.
 * Volumes of location 1 are matched by serial number, those of location 4 by the share's root;
 * other tests cover unmapped letters, an empty path and invalid location types.
 */
#include "database/FileInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "database/tests/DriveTable.h"
#include "platform/win32/files/Volumes.h"

using ovdba::CDBFileInfo;
using ovdba::CSqlParameters;
using ovdba::CSqlStream;
using ovdba::CVolumeManager;

namespace {

// D: a fixed disk, N: the folder "media" of the share \\srv\share, S: the
// share itself (see DriveTable.h).
class DbFileInfo : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so no test sees drives or volume data
  // held by another's members.
  void SetUp() override {
    table_.Create("fileinfo");
    table_.MapDrives({{'D', "disk"}, {'E', "cd"}, {'N', "net/media"}, {'S', "net"}});
  }
  dbtest::DriveTable table_;
  CVolumeManager volumes_;
};

TEST_F(DbFileInfo, DescribesPathsByVolumeDirectoryAndName) {
  DWORD serialD = 0;
  // The expected serial is asked from the system, so the test depends on no fixed number.
  ASSERT_TRUE(GetVolumeInformationW(L"D:\\", nullptr, 0, &serialD, nullptr, nullptr, nullptr, 0));
  // File names come back in lower case, while drive and directory keep the case they were given.
  // The isFile flag decides about the last part: D:\Musik\Rock with false is all directory and
  // gets no trailing back slash.
  struct {
    const wchar_t* path;
    bool isFile;
    DWORD location;
    const wchar_t* drive;
    const wchar_t* directory;
    const wchar_t* fileName;
  } cases[] = {
      {L"D:\\Musik\\Rock\\a'B.MP3", true, 1, L"D:", L"\\Musik\\Rock\\", L"a'b.mp3"},
      {L"d:\\top.wav", true, 1, L"d:", L"\\", L"top.wav"},
      {L"D:\\Musik\\Rock", false, 1, L"D:", L"\\Musik\\Rock", L""},
      {L"D:\\", false, 1, L"D:", L"\\", L""},
      {L"E:\\Track01.cda", true, 3, L"E:", L"\\", L"track01.cda"},
      // A mapped network drive: the share's UNC root is the volume, the
      // share's folder behind the letter starts the directory.
      {L"N:\\pop\\Song.mp3", true, 4, L"\\\\srv\\share\\", L"\\media\\pop\\", L"song.mp3"},
      {L"N:\\pop", false, 4, L"\\\\srv\\share\\", L"\\media\\pop", L""},
      {L"N:\\", false, 4, L"\\\\srv\\share\\", L"\\media\\", L""},
      {L"S:\\Rock\\b.mp3", true, 4, L"\\\\srv\\share\\", L"\\Rock\\", L"b.mp3"},
  };
  for (const auto& c : cases) {
    CDBFileInfo info(c.path, c.isFile, volumes_);
    EXPECT_EQ(info.GetLocation(), c.location) << c.path;
    EXPECT_STREQ(info.GetDrive(), c.drive) << c.path;
    EXPECT_STREQ(info.GetDirectory(), c.directory) << c.path;
    EXPECT_STREQ(info.GetFileName(), c.fileName) << c.path;
    EXPECT_TRUE(info.IsFound()) << c.path;
    EXPECT_STREQ(info.GetPath(), c.path);
  }
  CDBFileInfo onD(L"D:\\x\\y.mp3", true, volumes_);
  EXPECT_EQ(onD.GetVolumeSerial(), serialD);
  CDBFileInfo onCD(L"E:\\a.cda", true, volumes_);
  EXPECT_STREQ(onCD.GetFileSystemName(), L"CDFS");
}

TEST_F(DbFileInfo, UNCPathsAreNetworkPlacesWithoutSerial) {
  CDBFileInfo info(L"\\\\server\\share\\music\\x.MP3", true, volumes_);
  EXPECT_EQ(info.GetLocation(), 4u);
  EXPECT_EQ(info.GetVolumeSerial(), 0u);
  // The fixture maps no drive to this server, yet the path counts as found: a UNC path needs no
  // letter.
  EXPECT_TRUE(info.IsFound());
  EXPECT_STREQ(info.GetVolumeName(), L"");
  EXPECT_STREQ(info.GetDirectory(), L"\\music\\");
  EXPECT_STREQ(info.GetFileName(), L"x.mp3");
  // The volume condition compares C_Drive with the server and share and a
  // trailing back slash.
  CSqlStream sql;
  // With a serial of 0 there is no number to compare, so the share's root identifies the volume.
  info.WriteVolumeCondition(sql);
  EXPECT_EQ(sql.Text(), L" C_Location=? AND C_Drive=?");
  EXPECT_EQ(sql.Params().Describe(), L"4,'\\\\server\\share\\'");
}

TEST_F(DbFileInfo, PathsWithoutDriveAreNotFound) {
  CDBFileInfo info(L"Q:\\nothing\\a.mp3", true, volumes_);
  // Location 0 stands for an unknown place, but the directory is still split off; an empty path
  // yields the root directory.
  EXPECT_EQ(info.GetLocation(), 0u);
  EXPECT_FALSE(info.IsFound());
  EXPECT_STREQ(info.GetDirectory(), L"\\nothing\\");
  CDBFileInfo empty(L"", false, volumes_);
  EXPECT_EQ(empty.GetLocation(), 0u);
  EXPECT_STREQ(empty.GetDirectory(), L"\\");
}

TEST_F(DbFileInfo, VolumeConditionByLocationType) {
  CSqlStream sql;
  CDBFileInfo::WriteVolumeCondition(sql, 1, 0xDEADBEEFu, L"D:");
  EXPECT_EQ(sql.Text(), L" C_Location=? AND C_VolumeSerial=?");
  ASSERT_EQ(sql.Params().Size(), 2u);
  // Serial numbers are 32-bit columns: the value as the signed number.
  EXPECT_EQ(std::get<int32_t>(sql.Params().At(1)), static_cast<int32_t>(0xDEADBEEFu));
  // The stream is used again, so text and parameters of the previous condition must go first.
  sql.Reset();
  CDBFileInfo::WriteVolumeCondition(sql, 4, 77, L"\\\\srv\\share\\");
  EXPECT_EQ(sql.Params().Describe(), L"4,'\\\\srv\\share\\'");  // not doubled
  // 0 is the location an unmapped path gets, so asking for the condition of such a path ends in
  // this exception.
  for (DWORD bad : {0u, 5u, 0xFFFFFFFFu}) {
    sql.Reset();
    try {
      CDBFileInfo::WriteVolumeCondition(sql, bad, 1, L"D:");
      ADD_FAILURE() << "no exception for location " << bad;
    } catch (const ovdba::CIBPPExtensionException& e) {
      EXPECT_EQ(e.GetResult(), ovdba::OVDB_E_INVALIDARG);
      EXPECT_STREQ(e.GetMessageText(), L"unexpected Locationtype!");
      EXPECT_STREQ(e.GetContext(), L"CDBFileInfo::GetFileID");
    }
  }
}

}  // namespace
