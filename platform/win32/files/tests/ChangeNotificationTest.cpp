// Folder-change notifications over inotify: the handle is signalled by a
// change of a kind in the filter, stays signalled until re-armed, records a
// change made between the wait and the re-arm, follows the subtree (also
// into folders made later) only when asked, and waits together with events.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/ChangeNotification.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/kernel/Sync.h"

namespace fs = std::filesystem;

namespace {

// Long enough for a loaded machine; a wait that must see nothing uses the
// short one.
constexpr DWORD kSignalMs = 10000;
constexpr DWORD kQuietMs = 300;

std::string Scratch(const std::string& name) {
  const std::string dir = sonvera::testing::TestRoot() + "/change-" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

void Touch(const std::string& path, const std::string& text = "x") { std::ofstream(path, std::ios::app) << text; }

}  // namespace

TEST(FilesChangeNotification, SignalledByAChangeAndStaysSoUntilRearmed) {
  const std::string dir = Scratch("basic");
  HANDLE h = FindFirstChangeNotificationW(Win(dir).c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(h, kQuietMs)) << "signalled without a change";
  Touch(dir + "/a.txt");
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, kSignalMs));
  // Not re-armed yet: still signalled.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 0));
  ASSERT_TRUE(FindNextChangeNotification(h));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(h, kQuietMs)) << "re-armed handle signalled without a change";
  // A change between a satisfied wait and the re-arm is not lost. A second
  // watch of the folder shows when the change has been seen.
  fs::remove(dir + "/a.txt");
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, kSignalMs));
  HANDLE witness = FindFirstChangeNotificationW(Win(dir).c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(INVALID_HANDLE_VALUE, witness);
  Touch(dir + "/b.txt");
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(witness, kSignalMs));
  ASSERT_TRUE(FindNextChangeNotification(h));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, kSignalMs));
  FindCloseChangeNotification(witness);
  EXPECT_TRUE(FindCloseChangeNotification(h));
  EXPECT_FALSE(FindNextChangeNotification(h));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

TEST(FilesChangeNotification, TheFilterDecidesWhichChangesCount) {
  const std::string dir = Scratch("filter");
  Touch(dir + "/f.txt");
  HANDLE names = FindFirstChangeNotificationW(Win(dir).c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  HANDLE writes = FindFirstChangeNotificationW(Win(dir).c_str(), FALSE, FILE_NOTIFY_CHANGE_LAST_WRITE);
  ASSERT_NE(INVALID_HANDLE_VALUE, names);
  ASSERT_NE(INVALID_HANDLE_VALUE, writes);
  Touch(dir + "/f.txt", "more");
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(writes, kSignalMs));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(names, kQuietMs)) << "a write is no name change";
  fs::create_directory(dir + "/sub");
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(names, kQuietMs)) << "a folder is no file name";
  FindCloseChangeNotification(names);
  FindCloseChangeNotification(writes);
}

TEST(FilesChangeNotification, SubtreeOnlyWhenAskedAlsoIntoNewFolders) {
  const std::string dir = Scratch("subtree");
  fs::create_directories(dir + "/a/b");
  HANDLE deep = FindFirstChangeNotificationW(Win(dir).c_str(), TRUE, FILE_NOTIFY_CHANGE_FILE_NAME);
  HANDLE flat = FindFirstChangeNotificationW(Win(dir).c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  ASSERT_NE(INVALID_HANDLE_VALUE, deep);
  ASSERT_NE(INVALID_HANDLE_VALUE, flat);
  Touch(dir + "/a/b/x.mp3");
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(deep, kSignalMs));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(flat, kQuietMs));
  ASSERT_TRUE(FindNextChangeNotification(deep));
  // A folder made after the watch began is watched as well (its creation
  // is no file-name change; the file in it is).
  fs::create_directory(dir + "/new");
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(deep, kQuietMs));
  Touch(dir + "/new/y.mp3");
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(deep, kSignalMs));
  FindCloseChangeNotification(deep);
  FindCloseChangeNotification(flat);
}

TEST(FilesChangeNotification, WaitsTogetherWithEvents) {
  const std::string dir = Scratch("multi");
  HANDLE stop = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE change = FindFirstChangeNotificationW(Win(dir).c_str(), TRUE, 0x11F);
  ASSERT_NE(INVALID_HANDLE_VALUE, change);
  HANDLE both[2] = {stop, change};
  Touch(dir + "/z");
  EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(2, both, FALSE, kSignalMs));
  SetEvent(stop);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, both, FALSE, kSignalMs));
  FindCloseChangeNotification(change);
  CloseHandle(stop);
}

TEST(FilesChangeNotification, RefusedPaths) {
  const std::string dir = Scratch("refused");
  Touch(dir + "/file");
  struct Case {
    std::wstring path;
    DWORD filter;
    DWORD error;
  };
  const Case cases[] = {
      {Win(dir) + L"\\missing", FILE_NOTIFY_CHANGE_FILE_NAME, 0},
      {Win(dir + "/file"), FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_DIRECTORY},
      {Win(dir), 0, ERROR_INVALID_PARAMETER},
      {Win(dir), 0x1000, ERROR_INVALID_PARAMETER},
      {L"", FILE_NOTIFY_CHANGE_FILE_NAME, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstChangeNotificationW(c.path.c_str(), FALSE, c.filter));
    if (c.error) EXPECT_EQ(c.error, GetLastError());
    else EXPECT_NE(0u, GetLastError());
  }
  EXPECT_FALSE(FindCloseChangeNotification(nullptr));
}
