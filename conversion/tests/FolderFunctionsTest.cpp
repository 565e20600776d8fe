// Drive roots, folder checks and creating a folder with its parents, on a
// scratch tree seen through the program's drive letters.

#include <gtest/gtest.h>

#include <cwctype>
#include <filesystem>
#include <string>

#include "conversion/FolderFunctions.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "foundation/OvPath.h"

using namespace convtest;

TEST(FolderFunctions, DriveRoots) {
  const std::wstring mapped = WinPath(ScratchDir("folders-root"));
  ASSERT_GE(mapped.size(), 3u);
  ASSERT_EQ(L':', mapped[1]);
  // The mapped path's first two characters, letter and colon, so the test follows whichever drive
  // the scratch folder is mapped to.
  const std::wstring drive = mapped.substr(0, 2);
  EXPECT_TRUE(IsDriveRoot(drive.c_str()));
  EXPECT_TRUE(IsDriveRoot((drive + L"\\").c_str()));
  std::wstring lower = drive;
  lower[0] = wchar_t(std::towlower(lower[0]));
  EXPECT_TRUE(IsDriveRoot(lower.c_str()));
  // A digit, no letter at all, nothing, a letter without its colon, and a forward slash where only
  // a backslash counts.
  for (const wchar_t* no : {L"1:", L"::", L"", L"C", L"C:/"}) EXPECT_FALSE(IsDriveRoot(no)) << no;
  // One character behind the root, with or without the backslash, makes it an ordinary path.
  EXPECT_FALSE(IsDriveRoot((drive + L"\\x").c_str()));
  EXPECT_FALSE(IsDriveRoot((drive + L"x").c_str()));
  EXPECT_FALSE(IsDriveRoot(nullptr));
  EXPECT_TRUE(FolderExists(OvOSAL::OvPath((drive + L"\\").c_str())));
  EXPECT_EQ(1, IsFolderPath(drive.c_str()));
}

TEST(FolderFunctions, CreatesParentsAndTellsFoldersFromFiles) {
  const std::string dir = ScratchDir("folders-create");
  const std::wstring root = WinPath(dir);
  ASSERT_TRUE(CreateFolderPath((root + L"\\a\\b\\c").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/a/b/c"));
  EXPECT_TRUE(CreateFolderPath((root + L"\\a\\b\\c").c_str())) << "already there";
  // A trailing backslash must not count as one more, nameless folder to create.
  EXPECT_TRUE(CreateFolderPath((root + L"\\x\\y\\").c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/x/y"));

  // A file where a folder should be: not a folder, however it is asked.
  ASSERT_TRUE(WriteBytes(dir + "/plain", "not a folder"));
  EXPECT_FALSE(CreateFolderPath((root + L"\\plain").c_str()));
  // A file in the middle of the path stops the creation, and nothing may appear beneath it.
  EXPECT_FALSE(CreateFolderPath((root + L"\\plain\\inner").c_str()));
  EXPECT_FALSE(std::filesystem::exists(dir + "/plain/inner"));
  EXPECT_FALSE(CreateFolderPath(nullptr));

  EXPECT_TRUE(FolderExists(OvOSAL::OvPath((root + L"\\a\\b").c_str())));
  EXPECT_FALSE(FolderExists(OvOSAL::OvPath((root + L"\\plain").c_str())));
  EXPECT_FALSE(FolderExists(OvOSAL::OvPath((root + L"\\missing").c_str())));
  // A default-constructed path names no folder and must be refused rather than taken for the
  // current one.
  EXPECT_FALSE(FolderExists(OvOSAL::OvPath()));

  EXPECT_NE(0, IsFolderPath((root + L"\\a\\b").c_str()));
  // The answers are compared with each other: a trailing separator must not change the value,
  // whatever non-zero value it is.
  EXPECT_EQ(IsFolderPath((root + L"\\a\\b").c_str()), IsFolderPath((root + L"\\a\\b\\").c_str()));
  // Doubled forward slashes at the end are tolerated here, although IsDriveRoot refuses "C:/".
  EXPECT_NE(0, IsFolderPath((root + L"\\a\\b//").c_str()));
  EXPECT_EQ(0, IsFolderPath((root + L"\\plain").c_str()));
  // The trailing separator alone does not make a missing path a folder.
  EXPECT_EQ(0, IsFolderPath((root + L"\\missing\\").c_str()));
  EXPECT_EQ(0, IsFolderPath(L""));
  EXPECT_EQ(0, IsFolderPath(nullptr));
}
