// Watching a file or a folder for changes while the program is in the background.
#include <gtest/gtest.h>
#include <utime.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "media/FileMonitor.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/PathMapping.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder under the test root, named after the running test, so that files
// made by one test never show up as changes in another.
class FileMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = sonvera::testing::TestRoot() + "/monitor-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Leftovers of an earlier run go first: an old neu.mp3 present at the start would not count as
    // new.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  // Builds the record that Start() takes. The host path is turned into its mapped Windows form,
  // and the folder type is set only on request, so a plain file keeps whatever type the record
  // gives it.
  CFileInfo Record(const std::string& host, bool folder) {
    CFileInfo r;
    if (folder) r.SetFileType(CFileInfo::eTypeFolder);
    r.SetPathText(sonvera::win32::HostToMappedPath(host).c_str());
    return r;
  }
  // Creation and modification times have whole-second resolution in some
  // of the status calls; stay clear of the start's second.
  static void NextSecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1100)); }
  std::string root_;
};

TEST_F(FileMonitorTest, AFileChangesWithItsSizeOrModificationTime) {
  const std::string file = root_ + "/clip.avi";
  std::ofstream(file) << "abc";
  CFileMonitor monitor;
  ASSERT_EQ(monitor.Start(Record(file, false)), 1);
  EXPECT_FALSE(monitor.HasChanged());
  // Touched: same size, a new modification time.
  struct utimbuf times {};
  // Five seconds ahead, because the file was written moments ago: a stamp of the current time
  // could fall into the same whole second and look unchanged.
  times.actime = times.modtime = time(nullptr) + 5;
  utime(file.c_str(), &times);
  EXPECT_TRUE(monitor.HasChanged());
  // Starting again takes the touched file as the new baseline, so the next change can only come
  // from the append. That one grows the file from 3 to 7 bytes and also moves the modification
  // time back from the future.
  monitor.Reset();
  ASSERT_EQ(monitor.Start(Record(file, false)), 1);
  std::ofstream(file, std::ios::app) << "more";
  EXPECT_TRUE(monitor.HasChanged());
  fs::remove(file);
  EXPECT_FALSE(monitor.HasChanged()) << "a deleted file is no change";
}

TEST_F(FileMonitorTest, StartFailsWithoutAPathOrAFile) {
  CFileMonitor monitor;
  EXPECT_EQ(monitor.Start(CFileInfo()), 0);
  EXPECT_EQ(monitor.Start(Record(root_ + "/missing.mp3", false)), 0);
}

TEST_F(FileMonitorTest, AFolderChangesWithNewMediaFilesAndFoldersOnly) {
  std::ofstream(root_ + "/old.mp3") << "x";
  CFileMonitor monitor;
  ASSERT_EQ(monitor.Start(Record(root_, true)), 1);
  // Without this wait the files added below could carry the same second as the start and not be
  // told apart from old.mp3.
  NextSecond();
  std::ofstream(root_ + "/liesmich.txt") << "not listed";
  EXPECT_FALSE(monitor.HasChanged()) << "only unlisted files were added";
  std::ofstream(root_ + "/neu.mp3") << "x";
  fs::create_directory(root_ + "/Album");
  EXPECT_TRUE(monitor.HasChanged());
  const std::wstring folder = sonvera::win32::HostToMappedPath(root_);
  bool sawNew = false, sawAlbum = false, sawOld = false;
  // The order of the entries is not relied on: the loop only notes which of the three full mapped
  // paths turn up.
  for (const auto& e : monitor.GetNewEntries()) {
    std::wstring w = static_cast<const wchar_t*>(e);
    sawNew = sawNew || w == folder + L"\\neu.mp3";
    sawAlbum = sawAlbum || w == folder + L"\\Album";
    sawOld = sawOld || w == folder + L"\\old.mp3";
  }
  EXPECT_TRUE(sawNew);
  EXPECT_TRUE(sawAlbum);
  EXPECT_FALSE(sawOld);
  monitor.Reset();
  EXPECT_TRUE(monitor.GetNewEntries().empty());
}

}  // namespace
