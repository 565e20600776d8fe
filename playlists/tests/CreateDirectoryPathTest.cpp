/*
 * Checks CreateDirectoryPath and CheckFolder against real folders. Each test works on a host path
 * and its Windows form, calls the function, and then looks at the file system and at the messages
 * caught in g_reports. The fixture installs the catching function before each test and takes it
 * out afterwards, so message counts belong to one test alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/win32/files/FileSystem.h"
#include "playlists/CreateDirectoryPath.h"
#include "playlists/tests/PlaylistTestUtil.h"

using pltest::HostPath;
using pltest::WinPath;
using pltest::WriteBytes;

namespace {

// Global because the report hook is a plain function pointer and cannot carry a fixture object.
std::vector<std::wstring> g_reports;
void Collect(const wchar_t* text) { g_reports.emplace_back(text); }

class CreateDirectoryPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reports.clear();
    SetCreateDirectoryPathReport(Collect);
  }
  // Unhooks Collect, so that calls made after the test no longer write to g_reports.
  void TearDown() override { SetCreateDirectoryPathReport(nullptr); }
};

}  // namespace

TEST_F(CreateDirectoryPathTest, CreatesEveryMissingParent) {
  const std::string base = HostPath("dirs");
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  // The names hold a space, "#", "%" and a non-ASCII letter, which must reach the disk unchanged
  // rather than be treated as URL syntax.
  const std::wstring deep = WinPath("dirs/A/B #1/C 100% \xc3\xbc");
  EXPECT_TRUE(CreateDirectoryPath(deep.c_str(), false));
  EXPECT_TRUE(std::filesystem::is_directory(HostPath("dirs/A/B #1/C 100% \xc3\xbc")));
  EXPECT_TRUE(g_reports.empty());
  // An existing (empty) folder is simply there.
  int kind = -1;
  EXPECT_TRUE(CheckFolder(OvOSAL::OvPath((deep + L"\\").c_str()), kind));
  EXPECT_EQ(kind, 0);
  EXPECT_TRUE(CreateDirectoryPath(OvOSAL::OvString(deep.c_str()), false));
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(CreateDirectoryPathTest, CheckFolderKinds) {
  // Starts at a value that none of the expected kinds has, so a call that leaves `kind` alone is
  // noticed.
  int kind = -1;
  EXPECT_FALSE(CheckFolder(OvOSAL::OvPath((WinPath("nowhere") + L"\\").c_str()), kind));
  EXPECT_EQ(kind, 1);
  EXPECT_FALSE(CheckFolder(OvOSAL::OvPath(L"relative\\dir\\"), kind));
  EXPECT_EQ(kind, 3);
}

TEST_F(CreateDirectoryPathTest, AFileInTheWayFailsWithItsMessage) {
  WriteBytes(HostPath("blocker"), "x");
  const std::wstring path = WinPath("blocker");
  EXPECT_FALSE(CreateDirectoryPath(path.c_str(), false));
  ASSERT_EQ(g_reports.size(), 1u);
  const std::wstring withSeparator = path + L"\\";
  // Both places in the message show the path with a trailing backslash, although the caller passed
  // none.
  EXPECT_EQ(g_reports[0], L"Der Ordner \"" + withSeparator + L"\" konnte nicht angelegt werden.\nDie Datei " +
                              withSeparator + L" existiert schon.");
  g_reports.clear();
  EXPECT_FALSE(CreateDirectoryPath(path.c_str(), true));
  // A folder below a plain file cannot be made either, and the silent flag covers that case too.
  EXPECT_FALSE(CreateDirectoryPath((path + L"\\below").c_str(), true));
  EXPECT_TRUE(g_reports.empty());  // silent
  EXPECT_TRUE(std::filesystem::is_regular_file(HostPath("blocker")));
}

TEST_F(CreateDirectoryPathTest, UnmappedDriveFailsWithTheSystemText) {
  EXPECT_FALSE(CreateDirectoryPath(L"Q:\\sonvera-none\\x", false));
  // The folder that could not be made is the drive's root; its parents'
  // calls add nothing.
  ASSERT_EQ(g_reports.size(), 1u);
  // rfind with position 0 matches only at the start, so this is a prefix test; the system's own
  // wording after it is left open.
  EXPECT_EQ(g_reports[0].rfind(L"Der Ordner \"Q:\\\" konnte nicht angelegt werden.\n", 0), 0u) << g_reports[0];
  EXPECT_EQ(g_reports[0].back(), L')') << g_reports[0];
  EXPECT_NE(g_reports[0].find(L" (3)"), std::wstring::npos) << g_reports[0];  // ERROR_PATH_NOT_FOUND
}

TEST_F(CreateDirectoryPathTest, RelativeFolderIsMadeInTheCurrentFolder) {
  const std::string base = HostPath("cwd");
  std::filesystem::create_directories(base);
  wchar_t before[1024];
  ASSERT_GT(GetCurrentDirectoryW(1024, before), 0u);
  ASSERT_TRUE(SetCurrentDirectoryW(WinPath("cwd").c_str()));
  const bool made = CreateDirectoryPath(L"rel\\sub", false);
  // The current folder belongs to the whole process, so it is put back before the results are
  // checked.
  SetCurrentDirectoryW(before);
  EXPECT_TRUE(made);
  EXPECT_TRUE(std::filesystem::is_directory(base + "/rel/sub"));
}
