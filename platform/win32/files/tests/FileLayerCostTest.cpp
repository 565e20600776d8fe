// What the file layer asks of the host for the calls a library scan makes
// per file, counted with strace on a small driver program, and the kept
// folder listings and mount table that make those counts possible (they
// must notice every change).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/Volumes.h"
#include "platform/win32/files/detail/FolderCache.h"
#include "platform/win32/files/tests/FilesTestUtil.h"

using namespace sonvera::win32;
using namespace files_test;

namespace {

// Upper bounds of host calls, once the layer's kept state is in place.
// Opening for reading (share mode read), reading 4 KiB, closing: the open
// of the path as written (which looks at it), fstat for the share key, one
// lock call placing the share bytes (neighbours) and one query for
// conflicting ones, the read, one unlock and close.
constexpr int kOpenReadCloseCalls = 7;
// GetFileAttributesExW: one statx of the path as written; the attribute
// xattr was read before and the file has not changed since.
constexpr int kAttributeCalls = 1;
// GetFileAttributesW of a file: the path's lstat (the xattr as above).
constexpr int kPlainAttributeCalls = 1;
// GetVolumeInformationW and GetDriveTypeW of a drive root: for each, a stat
// of the root and one poll of the mount table for changes.
constexpr int kVolumeCalls = 4;

std::string RunProgram(const std::vector<std::string>& argv) {
  std::string command;
  for (const std::string& a : argv) command += "'" + a + "' ";
  FILE* p = popen((command + "2>&1").c_str(), "r");
  if (!p) return {};
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  pclose(p);
  return out;
}

bool StraceWorks() {
  static const bool works = system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
  return works;
}

// The system calls strace saw the driver's thread make between its markers
// `from` and `to` (lines of strace -f start with the thread id).
std::vector<std::string> CallsBetween(const std::string& trace, const std::string& from, const std::string& to) {
  std::vector<std::string> calls;
  std::istringstream in(trace);
  std::string line, thread;
  auto threadOf = [](const std::string& l) { return l.substr(0, l.find(' ')); };
  while (std::getline(in, line)) {
    if (thread.empty()) {
      if (line.find(from) != std::string::npos) thread = threadOf(line);
      continue;
    }
    if (threadOf(line) != thread) continue;
    if (line.find(to) != std::string::npos) break;
    calls.push_back(line);
  }
  return calls;
}

std::string Describe(const std::vector<std::string>& calls) {
  std::string out;
  for (const std::string& c : calls) out += "  " + c.substr(0, 160) + "\n";
  return out;
}

TEST(FilesCost, HostCallsPerFileDoNotGrowWithDepth) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  std::string dir = FreshHostDir("cost");
  std::string deep = dir + "/Music/Artist/Album/Disc 1";
  EnsureHostDir(deep, 0755);
  WriteHostFile(deep + "/Track.mp3", std::string(8192, 'x'));
  // Settled, as the files of a scan are: what the layer reads of it is kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  std::string trace = dir + "/trace.txt";
  std::string out = RunProgram({"strace", "-f", "-qq", "-o", trace, FILES_SYSCALL_DRIVER,
                         WideToUtf8(Win(deep + "/Track.mp3"))});
  ASSERT_NE(out.find("ok"), std::string::npos) << out;
  std::string text = ReadHostFile(trace);
  auto open = CallsBetween(text, "/sonvera-mark/open-begin", "/sonvera-mark/open-end");
  auto attributes = CallsBetween(text, "/sonvera-mark/open-end", "/sonvera-mark/attributes-end");
  auto volume = CallsBetween(text, "/sonvera-mark/attributes-end", "/sonvera-mark/volume-end");
  auto plainAttributes = CallsBetween(text, "/sonvera-mark/volume-end", "/sonvera-mark/plain-attributes-end");
  // The section holds the open and the read themselves.
  auto has = [](const std::vector<std::string>& calls, const std::string& what) {
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.find(what) != std::string::npos; });
  };
  ASSERT_TRUE(has(open, "Track.mp3\", O_RDONLY")) << Describe(open) << text.substr(0, 2000);
  ASSERT_TRUE(has(open, " read(")) << Describe(open);
  EXPECT_LE(open.size(), static_cast<size_t>(kOpenReadCloseCalls)) << Describe(open);
  EXPECT_LE(attributes.size(), static_cast<size_t>(kAttributeCalls)) << Describe(attributes);
  EXPECT_LE(volume.size(), static_cast<size_t>(kVolumeCalls)) << Describe(volume);
  ASSERT_TRUE(has(plainAttributes, "Track.mp3")) << Describe(plainAttributes);
  EXPECT_LE(plainAttributes.size(), static_cast<size_t>(kPlainAttributeCalls)) << Describe(plainAttributes);
  // Nothing of this reads the mount table, sysfs or the label folder again.
  for (const auto* calls : {&open, &attributes, &volume, &plainAttributes})
    for (const std::string& c : *calls) {
      EXPECT_EQ(c.find("/proc/self/mounts"), std::string::npos) << c;
      EXPECT_EQ(c.find("/sys/"), std::string::npos) << c;
      EXPECT_EQ(c.find("/dev/disk"), std::string::npos) << c;
      EXPECT_EQ(c.find("statfs"), std::string::npos) << c;
    }
}

// A file on a drive of drives.ini costs what one on Z: costs, but for one
// read of the watch on the configuration folder per call: drives.ini itself
// is not looked at while it stays as it is.
TEST(FilesCost, ADrivesIniLetterCostsNoLookAtTheFile) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  std::string dir = FreshHostDir("costini");
  EnsureHostDir(dir + "/Album", 0755);
  WriteHostFile(dir + "/Album/Track.mp3", std::string(8192, 'x'));
  const std::string ini = HostConfigDir() + "/drives.ini";
  EnsureHostDir(HostConfigDir());
  WriteHostFile(ini + ".new", "[Drives]\nD=" + dir + "\n");
  std::rename((ini + ".new").c_str(), ini.c_str());
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  std::string trace = dir + "/trace.txt";
  std::string out = RunProgram({"strace", "-f", "-qq", "-o", trace, FILES_SYSCALL_DRIVER, "D:\\Album\\Track.mp3"});
  WriteHostFile(ini + ".new", "");
  std::rename((ini + ".new").c_str(), ini.c_str());
  ASSERT_NE(out.find("ok"), std::string::npos) << out;
  std::string text = ReadHostFile(trace);
  // The driver's warm-up read drives.ini before the first marker.
  ASSERT_NE(text.find("drives.ini"), std::string::npos);
  auto open = CallsBetween(text, "/sonvera-mark/open-begin", "/sonvera-mark/open-end");
  auto attributes = CallsBetween(text, "/sonvera-mark/open-end", "/sonvera-mark/attributes-end");
  auto plainAttributes = CallsBetween(text, "/sonvera-mark/volume-end", "/sonvera-mark/plain-attributes-end");
  ASSERT_FALSE(open.empty());
  for (const auto* calls : {&open, &attributes, &plainAttributes})
    for (const std::string& c : *calls) EXPECT_EQ(c.find("drives.ini"), std::string::npos) << Describe(*calls);
  EXPECT_LE(open.size(), static_cast<size_t>(kOpenReadCloseCalls + 1)) << Describe(open);
  EXPECT_LE(attributes.size(), static_cast<size_t>(kAttributeCalls + 1)) << Describe(attributes);
  EXPECT_LE(plainAttributes.size(), static_cast<size_t>(kPlainAttributeCalls + 1)) << Describe(plainAttributes);
}

// A file on C: costs what one on Z: costs: C:'s folder, made on demand, is
// not looked at while the paths inside it are found.
TEST(FilesCost, ASystemDriveFileCostsNoLookAtTheDrivesFolder) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  const std::string root = HostSystemDriveDir();
  EnsureHostDir(root + "/Kosten/Album", 0755);
  WriteHostFile(root + "/Kosten/Album/Track.mp3", std::string(8192, 'x'));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  std::string trace = FreshHostDir("costc") + "/trace.txt";
  std::string out = RunProgram({"strace", "-f", "-qq", "-o", trace, FILES_SYSCALL_DRIVER, "C:\\Kosten\\Album\\Track.mp3"});
  ASSERT_NE(out.find("ok"), std::string::npos) << out;
  std::string text = ReadHostFile(trace);
  auto open = CallsBetween(text, "/sonvera-mark/open-begin", "/sonvera-mark/open-end");
  auto attributes = CallsBetween(text, "/sonvera-mark/open-end", "/sonvera-mark/attributes-end");
  auto plainAttributes = CallsBetween(text, "/sonvera-mark/volume-end", "/sonvera-mark/plain-attributes-end");
  ASSERT_FALSE(open.empty());
  for (const auto* calls : {&open, &attributes, &plainAttributes})
    for (const std::string& c : *calls) EXPECT_EQ(c.find("\"" + root + "\""), std::string::npos) << Describe(*calls);
  EXPECT_LE(open.size(), static_cast<size_t>(kOpenReadCloseCalls)) << Describe(open);
  EXPECT_LE(attributes.size(), static_cast<size_t>(kAttributeCalls)) << Describe(attributes);
  EXPECT_LE(plainAttributes.size(), static_cast<size_t>(kPlainAttributeCalls)) << Describe(plainAttributes);
  // A path below a missing C: folder still makes it, as before (the folder
  // is put aside meanwhile and back afterwards).
  const std::string aside = root + ".aside";
  std::filesystem::remove_all(aside);
  ASSERT_EQ(0, std::rename(root.c_str(), aside.c_str()));
  std::string host;
  EXPECT_TRUE(MapToHostPath(L"C:\\neu.txt", MapPurpose::Create, host));
  EXPECT_TRUE(HostExists(root));
  std::filesystem::remove_all(root);
  ASSERT_EQ(0, std::rename(aside.c_str(), root.c_str()));
}

std::vector<std::wstring> Find(const std::wstring& pattern, DWORD flags = 0) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoStandard, &data, FindExSearchNameMatch, nullptr, flags);
  if (find == INVALID_HANDLE_VALUE) return names;
  do names.push_back(data.cFileName);
  while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

TEST(FilesCost, PlainNameSearchReadsAQuietFolderOnce) {
  std::string dir = FreshHostDir("quiet");
  for (int i = 0; i < 2000; ++i) WriteHostFile(dir + "/Track " + std::to_string(i) + ".mp3", "x");
  WriteHostFile(dir + "/abc", "lower");
  WriteHostFile(dir + "/ABC", "upper");
  const std::wstring w = Win(dir);
  // A listing is kept once the folder's time lies clearly before its reading;
  // until then every search reads the folder again.
  unsigned long before = detail::FolderReads();
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    ASSERT_EQ(Find(w + L"\\track 7.mp3"), std::vector<std::wstring>{L"Track 7.mp3"});
    unsigned long now = detail::FolderReads();
    ASSERT_EQ(Find(w + L"\\track 8.mp3"), std::vector<std::wstring>{L"Track 8.mp3"});
    if (detail::FolderReads() == now) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the listing was never kept";
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GT(detail::FolderReads(), before);
  before = detail::FolderReads();
  for (int i = 0; i < 2000; i += 7)
    ASSERT_EQ(Find(w + L"\\TRACK " + std::to_wstring(i) + L".MP3"),
              std::vector<std::wstring>{L"Track " + std::to_wstring(i) + L".mp3"});
  EXPECT_EQ(detail::FolderReads(), before);
  // Every name equal without case is listed, as a full pass would list it.
  EXPECT_EQ(Find(w + L"\\Abc"), (std::vector<std::wstring>{L"ABC", L"abc"}));
  EXPECT_EQ(Find(w + L"\\abc", FIND_FIRST_EX_CASE_SENSITIVE), std::vector<std::wstring>{L"abc"});
  EXPECT_TRUE(Find(w + L"\\missing.mp3").empty());
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(detail::FolderReads(), before);

  // Changes show at once: a new case variant, a removed name, a rename.
  WriteHostFile(dir + "/aBc", "mixed");
  EXPECT_EQ(Find(w + L"\\ABC"), (std::vector<std::wstring>{L"ABC", L"aBc", L"abc"}));
  ASSERT_EQ(unlink((dir + "/ABC").c_str()), 0);
  EXPECT_EQ(Find(w + L"\\ABC"), (std::vector<std::wstring>{L"aBc", L"abc"}));
  ASSERT_EQ(rename((dir + "/Track 5.mp3").c_str(), (dir + "/Renamed.mp3").c_str()), 0);
  EXPECT_TRUE(Find(w + L"\\track 5.mp3").empty());
  EXPECT_EQ(Find(w + L"\\RENAMED.mp3"), std::vector<std::wstring>{L"Renamed.mp3"});
  // The case-insensitive fall-back of path look-ups uses the same listing.
  std::string host;
  ASSERT_TRUE(MapToHostPath(w + L"\\renamed.MP3", MapPurpose::Existing, host));
  EXPECT_EQ(host, dir + "/Renamed.mp3");
  ASSERT_TRUE(MapToHostPath(w + L"\\ABC", MapPurpose::Existing, host));
  EXPECT_EQ(host, dir + "/aBc");  // the smallest of the candidates
}

TEST(FilesCost, MountTableChangesAreSeen) {
  std::string dir = FreshHostDir("mounts");
  EnsureHostDir(dir + "/disc");
  std::string ini = HostConfigDir() + "/drives.ini";
  EnsureHostDir(HostConfigDir());
  WriteHostFile(ini + ".new", "[Drives]\nD=" + dir + "/disc\n");
  std::rename((ini + ".new").c_str(), ini.c_str());
  const std::string table = dir + "/mounts";
  // Rewritten with the same length: only the contents differ.
  WriteHostFile(table, "/dev/vda / ext4 rw 0 0\n/dev/sr0 " + dir + "/disc iso9660 ro 0 0\n");
  setenv("SONVERA_MOUNTS_FILE", table.c_str(), 1);
  wchar_t fs[32];
  EXPECT_EQ(GetDriveTypeW(L"D:\\"), static_cast<UINT>(DRIVE_CDROM));
  ASSERT_TRUE(GetVolumeInformationW(L"D:\\", nullptr, 0, nullptr, nullptr, nullptr, fs, 32));
  EXPECT_STREQ(fs, L"CDFS");
  WriteHostFile(table, "/dev/vda / ext4 rw 0 0\nnone     " + dir + "/disc tmpfs   ro 0 0\n");
  EXPECT_EQ(GetDriveTypeW(L"D:\\"), static_cast<UINT>(DRIVE_RAMDISK));
  ASSERT_TRUE(GetVolumeInformationW(L"D:\\", nullptr, 0, nullptr, nullptr, nullptr, fs, 32));
  EXPECT_STREQ(fs, L"tmpfs");
  unsetenv("SONVERA_MOUNTS_FILE");
  WriteHostFile(ini + ".new", "");
  std::rename((ini + ".new").c_str(), ini.c_str());
}

}  // namespace
