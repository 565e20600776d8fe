// The date axes' reference time read from a library on the engine's own
// private server: the insert time of the oldest visible title with audio,
// hidden titles and titles without audio left out; the axes take it once
// the program's source is installed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "adviser/panorama/LirumPanoramaDataType.h"
#include "maintenance/tests/PrivateServerEnvironment.h"

namespace {

[[maybe_unused]] auto* const g_env =
    ::testing::AddGlobalTestEnvironment(new maintenancetest::PrivateServerEnvironment);

// FILETIME ticks of a UTC moment.
std::uint64_t Ticks(WORD year, WORD month, WORD day) {
  SYSTEMTIME st{};
  st.wYear = year;
  st.wMonth = month;
  st.wDay = day;
  st.wHour = 12;
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

TEST(LirumPanoramaLibrary, TheDateAxesReachBackToTheOldestVisibleAudioTitle) {
  if (!maintenancetest::HaveIsql()) GTEST_SKIP() << "isql-fb is needed";
  ASSERT_EQ(maintenancetest::OpenLibrary("panorama-reference"), 0);
  EXPECT_EQ(QueryLibraryReferenceTime(), 0u) << "an empty library has no reference";
  // Titles added in 2011 (hidden), 2012 (no audio), 2013 and 2020 (audio), all
  // within the twenty years the axis reaches back without a library.
  const auto filled = maintenancetest::Isql(
      "INSERT INTO T_Volume (C_VolumeID, C_VolumeName, C_VolumeSerial, C_FilesystemName, C_Location, C_Drive)"
      " VALUES (900, 'Disk', 4321, 'NTFS', 1, 'D:\\');\n"
      "INSERT INTO T_Directory (C_DirectoryID, C_Directory, C_RefVolumeID) VALUES (900, '\\Musik\\', 900);\n"
      "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (901, 'a.mp3');\n"
      "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (902, 'b.mp3');\n"
      "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (903, 'c.mp3');\n"
      "INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (904, 'd.mp3');\n"
      "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_FileFlags, C_DBInsertTm)"
      " VALUES (901, 901, 900, 1, 1, '2011-06-01 12:00:00');\n"
      "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_FileFlags, C_DBInsertTm)"
      " VALUES (902, 902, 900, 1, 0, '2012-06-01 12:00:00');\n"
      "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_FileFlags, C_DBInsertTm)"
      " VALUES (903, 903, 900, 1, 0, '2013-06-01 12:00:00');\n"
      "INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime, C_FileFlags, C_DBInsertTm)"
      " VALUES (904, 904, 900, 1, 0, '2020-06-01 12:00:00');\n"
      "INSERT INTO T_StreamInfo (C_RefFileID, C_StreamFlags) VALUES (901, 1);\n"
      "INSERT INTO T_StreamInfo (C_RefFileID, C_StreamFlags) VALUES (902, 2);\n"
      "INSERT INTO T_StreamInfo (C_RefFileID, C_StreamFlags) VALUES (903, 3);\n"
      "INSERT INTO T_StreamInfo (C_RefFileID, C_StreamFlags) VALUES (904, 1);\n"
      "COMMIT;\n"
      // The library stamps new rows with the moment of their insert: the
      // times are set afterwards.
      "UPDATE T_Files SET C_DBInsertTm = '2011-06-01 12:00:00' WHERE C_FileID = 901;\n"
      "UPDATE T_Files SET C_DBInsertTm = '2012-06-01 12:00:00' WHERE C_FileID = 902;\n"
      "UPDATE T_Files SET C_DBInsertTm = '2013-06-01 12:00:00' WHERE C_FileID = 903;\n"
      "UPDATE T_Files SET C_DBInsertTm = '2020-06-01 12:00:00' WHERE C_FileID = 904;\n"
      "COMMIT;\n"
      "SET LIST ON;\nSELECT MIN(C_DBInsertTm) AS OLDEST FROM T_Files;");
  ASSERT_EQ(filled.exitCode, 0) << filled.err;
  ASSERT_EQ(filled.err, "");
  ASSERT_NE(filled.out.find("2011-06-01"), std::string::npos) << filled.out;
  const std::uint64_t reference = QueryLibraryReferenceTime();
  // The stored time reads back as local time; a day either side covers any zone.
  const std::uint64_t day = 24ull * 3600 * 10000000;
  EXPECT_GT(reference, Ticks(2013, 5, 31)) << "a hidden title or one without audio was taken";
  EXPECT_LT(reference, Ticks(2013, 6, 2)) << "not the oldest of the visible audio titles";

  // Without a source the axis reaches back twenty years; with the program's
  // source it starts at the library's reference, which maps to -1.
  FILETIME current{};
  GetSystemTimeAsFileTime(&current);
  const std::uint64_t now = (static_cast<std::uint64_t>(current.dwHighDateTime) << 32) | current.dwLowDateTime;
  const float twentyYears = CKavrelVisDBInsertDate(0, now).GetHalfRange();
  SetLirumPanoramaReferenceSource(&QueryLibraryReferenceTime);
  const CKavrelVisDBInsertDate added(0, now);
  SetLirumPanoramaReferenceSource(nullptr);
  EXPECT_EQ(added.GetReference(), reference);
  EXPECT_LT(added.GetHalfRange(), twentyYears);
  EXPECT_NEAR(added.GetHalfRange(), (now - reference) / 2.0, day);
}

}  // namespace
