// A file a caller has open, offered to the tag readers: the first read-mode
// open of its path on the same thread takes the handle (the file is not
// opened again), from its start; nothing else takes it, and a handle no one
// took is closed.
#include <gtest/gtest.h>
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "media/detail/TagFileIo.h"
#include "media/tests/TagTestUtil.h"
#include "platform/win32/files/FileApi.h"

using namespace mediatest;
using media_detail::CHandedReadFile;
using media_detail::CTagFile;

namespace {

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

// The file opened as the readability check opens it, its handle moved off
// the start.
HANDLE OpenForReading(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    LARGE_INTEGER at{};
    at.QuadPart = 3;
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
  }
  return h;
}

TEST(HandedReadFile, TheReadOpenOfThePathTakesTheHandleOnceFromTheStart) {
  const std::string dir = ScratchDir("handed");
  WriteBytes(dir + "/a.mp3", {'A', 'B', 'C', 'D', 'E', 'F'});
  const std::wstring path = Mapped(dir + "/a.mp3");
  HANDLE h = OpenForReading(path);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Gone from its folder: only the handed handle still reaches it.
  ASSERT_EQ(std::remove((dir + "/a.mp3").c_str()), 0);
  CHandedReadFile handed(path, h);
  {
    CTagFile update;
    EXPECT_FALSE(update.Open(path, CTagFile::eUpdate));  // only a read takes it
  }
  EXPECT_FALSE(handed.Taken());
  CTagFile file;
  ASSERT_TRUE(file.Open(path, CTagFile::eRead));
  EXPECT_TRUE(handed.Taken());
  char bytes[6] = {};
  EXPECT_EQ(file.Read(bytes, 6), 6u);
  EXPECT_EQ(std::string(bytes, 6), "ABCDEF");
  // Taken once: a second open looks for the file itself.
  CTagFile again;
  EXPECT_FALSE(again.Open(path, CTagFile::eRead));
}

TEST(HandedReadFile, AnotherPathOrThreadDoesNotTakeItAndAnUntakenHandleIsClosed) {
  const std::string dir = ScratchDir("handed-other");
  WriteBytes(dir + "/a.ogg", {'1', '2'});
  WriteBytes(dir + "/b.ogg", {'3', '4'});
  const std::wstring a = Mapped(dir + "/a.ogg"), b = Mapped(dir + "/b.ogg");
  const int before = OpenDescriptors();
  {
    HANDLE h = OpenForReading(a);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_EQ(std::remove((dir + "/a.ogg").c_str()), 0);
    CHandedReadFile handed(a, h);
    CTagFile other;
    ASSERT_TRUE(other.Open(b, CTagFile::eRead));
    char bytes[2] = {};
    EXPECT_EQ(other.Read(bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "34");
    bool openedElsewhere = true;
    std::thread([&] {
      CTagFile there;
      openedElsewhere = there.Open(a, CTagFile::eRead);
    }).join();
    EXPECT_FALSE(openedElsewhere);
    EXPECT_FALSE(handed.Taken());
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

}  // namespace
