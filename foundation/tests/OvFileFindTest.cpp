/*
 * Exercises OvFileFind, which walks the entries of a folder that match a wildcard pattern. The
 * constructor already makes the first search step, so a caller checks IsFound, uses
 * GetCurrentItem, and then calls FindNext until it returns false; GetLastError tells why a search
 * ended or never began. Each test builds its own folder on the host file system and searches it by
 * its Windows path. The cases cover pattern rules, the dot entries, error codes, patterns from
 * string resources, names Windows forbids, and network shares.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "foundation/OvFileFind.h"
#include "foundation/tests/OvFileTestUtil.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/resources/StringTable.h"

using namespace OvOSAL;
using namespace ovfile_test;

namespace {

// Turns the library's string into a std::wstring, which compares by content and works in the
// standard containers used here.
std::wstring W(const OvString& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

// Every path the search hands out, in order.
std::vector<std::wstring> Listing(const OvPath& folder, const wchar_t* pattern) {
  std::vector<std::wstring> out;
  OvFileFind find(folder, pattern);
  // Starts from IsFound rather than FindNext, since calling FindNext first would skip the entry
  // the constructor found.
  for (bool more = find.IsFound(); more; more = find.FindNext()) {
    EXPECT_TRUE(find.GetCurrentItem().IsValid());
    out.push_back(W(find.GetCurrentItem().GetFullPath().ToString()));
  }
  EXPECT_FALSE(find.IsFound());
  return out;
}

}  // namespace

TEST(OvFileFind, WildcardPatternsTable) {
  std::string dir = FreshDir("find");
  // The names probe the matching: B.MP3 differs in case, noext has no extension, and d.mp3.txt has
  // .mp3 in the middle, where "*.mp3" must not match it.
  for (const char* name : {"a.mp3", "B.MP3", "c.ogg", "noext", "d.mp3.txt"}) Write(dir + "/" + name, "x");
  std::filesystem::create_directories(dir + "/sub.mp3");
  // The folder path ends in a separator, so base + name below is a complete path.
  std::wstring base = W(Win(dir, true).ToString());
  struct Case {
    const wchar_t* pattern;
    std::vector<std::wstring> names;  // as handed out, folders with their separator
  } cases[] = {
      {L"*.mp3", {L"a.mp3", L"B.MP3", L"sub.mp3\\"}},
      {L"?.ogg", {L"c.ogg"}},
      {L"*.", {L"", L"..", L"noext"}},  // "." and ".." have no extension either
      {L"*.txt", {L"d.mp3.txt"}},
      {L"zzz*", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> expected;
    for (const std::wstring& name : c.names) {
      // "." comes out as the folder itself, ".." as its parent.
      expected.push_back(name == L".." ? W(Win(sonvera::testing::TestRoot(), true).ToString()) : base + name);
    }
    // Comparing vectors checks the order as well as the set of names: a.mp3, B.MP3 and sub.mp3
    // come in an order that ignores case.
    EXPECT_EQ(Listing(Win(dir, true), c.pattern), expected) << c.pattern;
  }
  // The folder path's own file name is the pattern; the given one is ignored.
  std::vector<std::wstring> own = Listing(OvPath((base + L"*.ogg").c_str()), L"*.mp3");
  EXPECT_EQ(own, std::vector<std::wstring>{base + L"c.ogg"});
}

TEST(OvFileFind, DotsAndFolderEntries) {
  std::string dir = FreshDir("dots");
  // Even a folder with nothing in it yields two entries, "." and "..", so finding something does
  // not mean that the folder has content.
  OvFileFind empty(Win(dir, true), L"*");
  ASSERT_TRUE(empty.IsFound());
  EXPECT_TRUE(empty.GetCurrentItem().IsDots());
  EXPECT_TRUE(empty.GetCurrentItem().IsDirectory());
  EXPECT_EQ(empty.GetCurrentItem().GetFullPath(), Win(dir, true));  // "." is the folder itself
  ASSERT_TRUE(empty.FindNext());
  EXPECT_TRUE(empty.GetCurrentItem().IsDots());
  EXPECT_FALSE(empty.FindNext());
  EXPECT_EQ(empty.GetLastError(), ERROR_NO_MORE_FILES);
  // Calling again after the end keeps returning false.
  EXPECT_FALSE(empty.FindNext());

  std::filesystem::create_directories(dir + "/Music");
  Write(dir + "/x.txt", "12345");
  OvFileFind find(Win(dir, true), L"*");
  std::set<std::wstring> paths;
  for (bool more = find.IsFound(); more; more = find.FindNext()) {
    OvFileSystemItem& item = find.GetCurrentItem();
    // A caller that recursed without this check would visit the folder itself and its parent
    // again.
    if (item.IsDots()) continue;
    paths.insert(W(item.GetFullPath().ToString()));
    if (item.IsDirectory()) EXPECT_TRUE(item.GetFullPath().IsDirectory());
    else EXPECT_EQ(item.GetFileSize(), 5u);
  }
  std::wstring base = W(Win(dir, true).ToString());
  EXPECT_EQ(paths, (std::set<std::wstring>{base + L"Music\\", base + L"x.txt"}));
}

TEST(OvFileFind, ErrorsTellWhyNothingWasFound) {
  std::string dir = FreshDir("errs");
  // The codes separate two cases: the folder exists but nothing matches gives
  // ERROR_FILE_NOT_FOUND, while a missing folder or drive gives ERROR_PATH_NOT_FOUND.
  OvFileFind noMatch(Win(dir, true), L"*.wav");
  EXPECT_FALSE(noMatch.IsFound());
  EXPECT_EQ(noMatch.GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(noMatch.FindNext());
  OvFileFind noFolder(Win(dir + "/missing", true), L"*");
  EXPECT_FALSE(noFolder.IsFound());
  EXPECT_EQ(noFolder.GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(noFolder.FindNext());
  EXPECT_FALSE(noFolder.GetCurrentItem().IsValid());
  OvFileFind noDrive(OvPath(L"Q:\\music\\"), L"*");
  EXPECT_FALSE(noDrive.IsFound());
  EXPECT_EQ(noDrive.GetLastError(), ERROR_PATH_NOT_FOUND);
  std::filesystem::create_directories(dir + "/locked");
  std::filesystem::permissions(dir + "/locked", std::filesystem::perms::none);
  std::error_code ec;
  // Tries the folder through the standard library first; the error code form reports the refusal
  // without throwing.
  std::filesystem::directory_iterator probe(dir + "/locked", ec);
  if (ec) {  // a privileged user reads it anyway; then there is nothing to deny
    OvFileFind denied(Win(dir + "/locked", true), L"*");
    EXPECT_FALSE(denied.IsFound());
    EXPECT_EQ(denied.GetLastError(), ERROR_ACCESS_DENIED);
  }
  // Gives the owner access again, so that the folder can be listed and removed later.
  std::filesystem::permissions(dir + "/locked", std::filesystem::perms::owner_all);
}

TEST(OvFileFind, PatternFromStringResource) {
  std::string dir = FreshDir("resource");
  Write(dir + "/song.flac", "");
  Write(dir + "/other.mp3", "");
  sonvera::win32::RegisterStringTable(nullptr, {{6101, L"*.flac"}});
  // The pattern argument carries a resource number in place of a pointer. It is looked up in the
  // string table registered above, so 6101 becomes *.flac and other.mp3 is not found.
  OvFileFind find(Win(dir, true), reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(6101)));
  ASSERT_TRUE(find.IsFound());
  EXPECT_EQ(W(find.GetCurrentItem().GetFullPath().GetFileNameAndExt()), L"song.flac");
  EXPECT_FALSE(find.FindNext());
}

TEST(OvFileFind, NamesWindowsForbidsAreNotSkipped) {
  std::string dir = FreshDir("forbidden");
  // Host names with characters a Windows name cannot hold come through the
  // file layer as U+F000 plus the character; they are listed like any other.
  for (const char* name : {"AC:DC.mp3", "What?.mp3", "a|b.mp3", "plain.mp3"}) Write(dir + "/" + name, "x");
  std::set<std::wstring> names;
  OvFileFind find(Win(dir, true), L"*.mp3");
  for (bool more = find.IsFound(); more; more = find.FindNext())
    names.insert(W(find.GetCurrentItem().GetFullPath().GetFileNameAndExt()));
  // The colon is 0x3A and so becomes 0xF03A; in the same way the question mark 0x3F becomes 0xF03F
  // and the bar 0x7C becomes 0xF07C.
  std::wstring colon = std::wstring(L"AC") + wchar_t(0xF03A) + L"DC.mp3";
  std::wstring question = std::wstring(L"What") + wchar_t(0xF03F) + L".mp3";
  std::wstring bar = std::wstring(L"a") + wchar_t(0xF07C) + L"b.mp3";
  EXPECT_EQ(names, (std::set<std::wstring>{colon, question, bar, L"plain.mp3"}));
  // And each one can be used as found.
  OvFileSystemItem item(OvPath((W(Win(dir, true).ToString()) + colon).c_str()));
  EXPECT_TRUE(item.IsValid());
  EXPECT_EQ(item.GetFileSize(), 1u);
}

TEST(OvFileFind, SearchesShares) {
  std::string root = FreshDir("uncfind");
  std::filesystem::create_directories(root + "/share/Rock");
  Write(root + "/share/one.mp3", "1");
  Write(root + "/share/two.ogg", "2");
  std::string table = root + "/mounts";
  // One line in mount table form: the share, the folder it is mounted on, the file system type and
  // options. It makes \\nas\media lead to the test's share folder.
  Write(table, "//nas/media " + root + "/share nfs4 rw 0 0\n");
  // Must be set before the first share path is searched, since it names the table to use.
  setenv("SONVERA_MOUNTS_FILE", table.c_str(), 1);
  std::set<std::wstring> paths;
  OvFileFind find(OvPath(L"\\\\nas\\media\\"), L"*");
  for (bool more = find.IsFound(); more; more = find.FindNext()) {
    if (!find.GetCurrentItem().IsDots()) paths.insert(W(find.GetCurrentItem().GetFullPath().ToString()));
  }
  EXPECT_EQ(paths, (std::set<std::wstring>{L"\\\\nas\\media\\one.mp3", L"\\\\nas\\media\\two.ogg",
                                           L"\\\\nas\\media\\Rock\\"}));
  // The file name part of the path is the pattern here too, so the second argument has no effect.
  OvFileFind mp3(OvPath(L"\\\\nas\\media\\*.mp3"), L"ignored");
  ASSERT_TRUE(mp3.IsFound());
  EXPECT_EQ(W(mp3.GetCurrentItem().GetFullPath().ToString()), L"\\\\nas\\media\\one.mp3");
  OvFileFind unknown(OvPath(L"\\\\nas\\nothing\\"), L"*");
  EXPECT_FALSE(unknown.IsFound());
  // A share that is not mounted gets its own code, unlike a missing folder on a drive.
  EXPECT_EQ(unknown.GetLastError(), ERROR_BAD_NET_NAME);
  // The variable belongs to the whole process; left set, it would make later tests use this table.
  unsetenv("SONVERA_MOUNTS_FILE");
}
