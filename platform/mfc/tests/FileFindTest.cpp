// CFileFind: the FindFile / FindNextFile protocol, paths and names of the
// entries, dots, attributes, sizes, times and masks.

#include "platform/mfc/FileFind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/mfc/tests/MfcTestUtil.h"
#include "platform/win32/base/Errors.h"

using namespace mfc_test;

namespace {

struct Entry {
  std::wstring path;
  bool directory;
  bool dots;
  ULONGLONG length;
};

// Collects the matches by file name. FindNextFile makes an entry current and returns whether
// another follows, so the entry is stored before the result is tested; testing first would lose
// the last one. A failed FindFile gives an empty map.
std::map<std::wstring, Entry> FindAll(const std::wstring& pattern) {
  std::map<std::wstring, Entry> found;
  CFileFind finder;
  BOOL more = finder.FindFile(pattern.c_str());
  while (more) {
    more = finder.FindNextFile();
    found[finder.GetFileName().GetString()] = {finder.GetFilePath().GetString(), finder.IsDirectory() != FALSE,
                                               finder.IsDots() != FALSE, finder.GetLength()};
  }
  return found;
}

}  // namespace

TEST(MfcFileFind, ListsAFolderWithDots) {
  std::string host = FreshHostDir("find");
  std::wstring win = Win(host);
  WriteHostFile(host + "/a.mp3", "12345");
  WriteHostFile(host + "/B.MP3", "1");
  WriteHostFile(host + "/c.txt", "");
  std::filesystem::create_directory(host + "/sub");

  auto all = FindAll(win + L"\\*.*");
  // Three files, the folder sub, and the two dot entries make six.
  ASSERT_EQ(all.size(), 6u);
  // Indexing a missing name inserts an entry with both flags false, so an absent dot entry would
  // fail here rather than crash.
  EXPECT_TRUE(all[L"."].dots && all[L"."].directory);
  EXPECT_TRUE(all[L".."].dots);
  EXPECT_TRUE(all[L"sub"].directory);
  EXPECT_FALSE(all[L"sub"].dots);
  EXPECT_FALSE(all[L"a.mp3"].directory);
  EXPECT_EQ(all[L"a.mp3"].length, 5u);
  EXPECT_EQ(all[L"a.mp3"].path, win + L"\\a.mp3");

  struct Case {
    std::wstring pattern;
    size_t count;
  };
  // A pattern without wildcards finds the folder itself, not its contents, hence 1 for sub. The
  // two .mp3 matches are a.mp3 and B.MP3.
  const Case cases[] = {
      {win + L"\\*.mp3", 2},  // case-insensitive, as Windows matches
      {win + L"\\?.txt", 1},
      {win + L"\\sub", 1},
      {win + L"\\*.wav", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(FindAll(c.pattern).size(), c.count);
}

TEST(MfcFileFind, ProtocolAndRoot) {
  std::string host = FreshHostDir("protocol");
  std::wstring win = Win(host);
  WriteHostFile(host + "/only.txt", "x");
  CFileFind finder;
  EXPECT_TRUE(finder.GetFileName().IsEmpty());  // nothing current before FindNextFile
  ASSERT_TRUE(finder.FindFile((win + L"\\only.txt").c_str()));
  // The root keeps its trailing backslash, and it is known as soon as FindFile succeeds, before an
  // entry is current.
  EXPECT_TRUE(finder.GetRoot() == (win + L"\\").c_str());
  EXPECT_TRUE(finder.GetFileName().IsEmpty());
  EXPECT_FALSE(finder.FindNextFile());  // the last entry: FALSE, but it is current
  EXPECT_TRUE(finder.GetFileName() == L"only.txt");
  EXPECT_TRUE(finder.GetFileTitle() == L"only");
  EXPECT_TRUE(finder.GetFilePath() == (win + L"\\only.txt").c_str());
  EXPECT_TRUE(finder.GetFileURL() == (L"file://" + win + L"\\only.txt").c_str());
  EXPECT_FALSE(finder.IsDirectory());
  // One matching bit is enough, so the check holds whether the new file is reported as archive or
  // as normal.
  EXPECT_TRUE(finder.MatchesMask(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL));
  FILETIME written;
  ASSERT_TRUE(finder.GetLastWriteTime(&written));
  CTime when;
  ASSERT_TRUE(finder.GetLastWriteTime(when));
  // The absolute difference allows the two clocks to deviate in either direction, by up to two
  // minutes.
  EXPECT_LE(std::llabs((CTime::GetCurrentTime() - when).GetTotalSeconds()), 120);
  finder.Close();
  EXPECT_TRUE(finder.GetFileName().IsEmpty());
  // After Close there is no search to continue: the call fails and does not restart the old
  // pattern.
  EXPECT_FALSE(finder.FindNextFile());
}

TEST(MfcFileFind, FailuresKeepTheLastError) {
  std::string host = FreshHostDir("findfail");
  std::wstring win = Win(host);
  struct Case {
    std::wstring pattern;
    DWORD error;
  };
  const Case cases[] = {
      {win + L"\\*.none", ERROR_FILE_NOT_FOUND},
      {win + L"\\missing\\*.*", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    CFileFind finder;
    // Cleared first, so that the code read below must come from this FindFile and not from an
    // earlier call.
    SetLastError(0);
    EXPECT_FALSE(finder.FindFile(c.pattern.c_str()));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_FALSE(finder.FindNextFile());
  }
}

TEST(MfcFileFind, HiddenAndReadOnly) {
  std::string host = FreshHostDir("findattr");
  std::wstring win = Win(host);
  // No attribute is set for this file; the leading dot of the host name alone has to make it
  // hidden.
  WriteHostFile(host + "/.hidden", "");
  WriteHostFile(host + "/ro.txt", "");
  SetFileAttributesW((win + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  CFileFind finder;
  ASSERT_TRUE(finder.FindFile((win + L"\\.hidden").c_str()));
  // The result is ignored: with a single match it is FALSE, yet the entry is current.
  finder.FindNextFile();
  EXPECT_TRUE(finder.IsHidden());
  EXPECT_FALSE(finder.IsReadOnly());
  ASSERT_TRUE(finder.FindFile((win + L"\\ro.txt").c_str()));  // a new search closes the old one
  finder.FindNextFile();
  EXPECT_TRUE(finder.IsReadOnly());
  EXPECT_FALSE(finder.IsHidden());
  SetFileAttributesW((win + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}
