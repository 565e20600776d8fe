// What a folder listing shows of each entry, judged against GNU stat and
// against the attribute calls on the same item; the stored attribute bits
// a listing shows after another process changed them; and what a listing
// asks of the host per entry, counted with strace on the file layer's
// driver program.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/Tool.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/tests/FilesTestUtil.h"

using namespace sonvera::win32;
using namespace files_test;
using sonvera::testing::RunTool;

namespace {

std::map<std::wstring, WIN32_FIND_DATAW> Listing(const std::wstring& pattern) {
  std::map<std::wstring, WIN32_FIND_DATAW> entries;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(pattern.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do entries[data.cFileName] = data;
  while (FindNextFileW(find, &data));
  FindClose(find);
  return entries;
}

ULONGLONG Quad(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// "seconds.nanoseconds" as GNU stat prints it, in FILETIME ticks.
ULONGLONG TicksOf(const std::string& text) {
  const size_t dot = text.find('.');
  const long long seconds = std::stoll(text.substr(0, dot));
  const long long nanoseconds = dot == std::string::npos ? 0 : std::stoll(text.substr(dot + 1));
  return static_cast<ULONGLONG>((seconds + 11644473600LL) * 10000000LL + nanoseconds / 100);
}

struct StatFacts {
  bool ok = false;
  ULONGLONG size = 0, written = 0, accessed = 0, born = 0;
  std::string kind;
};

// Size, times and kind of a host item as GNU stat gives them (following a
// link unless `ofLink`).
StatFacts ToolStat(const std::string& path, bool ofLink) {
  std::vector<std::string> argv = {"stat"};
  if (!ofLink) argv.push_back("-L");
  argv.insert(argv.end(), {"-c", "%s|%.9Y|%.9X|%.9W|%F", path});
  const auto r = RunTool(argv);
  StatFacts facts;
  if (r.exitCode != 0) return facts;
  std::vector<std::string> fields;
  std::stringstream in(r.out.substr(0, r.out.find('\n')));
  for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
  if (fields.size() != 5) return facts;
  facts.ok = true;
  facts.size = std::stoull(fields[0]);
  facts.written = TicksOf(fields[1]);
  facts.accessed = TicksOf(fields[2]);
  // No birth time known: the layer shows the last write instead.
  facts.born = TicksOf(fields[3]) == TicksOf("0") ? facts.written : TicksOf(fields[3]);
  facts.kind = fields[4];
  return facts;
}

bool StraceWorks() {
  static const bool works = system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
  return works;
}

}  // namespace

// Every kind of entry a folder holds, listed with "*": its attributes as the
// table says, its size and times as GNU stat reports them for the item
// (the target of a link), and the same as GetFileAttributesExW gives for
// the item's own path. "." and ".." show the folder and its parent.
TEST(FilesListing, EveryEntryShowsWhatItsItemShows) {
  const std::string dir = FreshHostDir("listing");
  WriteHostFile(dir + "/plain.mp3", std::string(1234, 'p'));
  WriteHostFile(dir + "/locked.mp3", "read only");
  ASSERT_EQ(0, chmod((dir + "/locked.mp3").c_str(), 0444));
  WriteHostFile(dir + "/.versteckt", "hidden");
  WriteHostFile(dir + "/marked.txt", "system and temporary");
  EnsureHostDir(dir + "/Ordner");
  EnsureHostDir(dir + "/.hiddenfolder");
  EnsureHostDir(dir + "/markedfolder");
  EnsureHostDir(dir + "/closed", 0700);
  WriteHostFile(dir + "/closed/inside.mp3", "x");
  ASSERT_EQ(0, chmod((dir + "/closed").c_str(), 0));
  ASSERT_EQ(0, symlink("plain.mp3", (dir + "/tofile.mp3").c_str()));
  ASSERT_EQ(0, symlink("Ordner", (dir + "/tofolder").c_str()));
  ASSERT_EQ(0, symlink("nowhere", (dir + "/dangling").c_str()));
  ASSERT_EQ(0, mkfifo((dir + "/pipe.mp3").c_str(), 0600));
  const std::wstring w = Win(dir);
  ASSERT_TRUE(SetFileAttributesW((w + L"\\marked.txt").c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY));
  ASSERT_TRUE(SetFileAttributesW((w + L"\\markedfolder").c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));

  struct Case {
    const wchar_t* name;
    std::string host;  // the host path stat is asked about ("" for the name in dir)
    bool ofLink;       // stat the link itself (a dangling link shows as itself)
    DWORD attributes;
  };
  const std::string parent = dir.substr(0, dir.rfind('/'));
  const Case cases[] = {
      {L".", dir, false, FILE_ATTRIBUTE_DIRECTORY},
      {L"..", parent, false, 0},  // whatever the parent shows of itself, below
      {L"plain.mp3", "", false, FILE_ATTRIBUTE_ARCHIVE},
      {L"locked.mp3", "", false, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY},
      {L".versteckt", "", false, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN},
      {L"marked.txt", "", false, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY},
      {L"Ordner", "", false, FILE_ATTRIBUTE_DIRECTORY},
      {L".hiddenfolder", "", false, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN},
      {L"markedfolder", "", false, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM},
      {L"closed", "", false, FILE_ATTRIBUTE_DIRECTORY},
      {L"tofile.mp3", "", false, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT},
      {L"tofolder", "", false, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {L"dangling", "", true, FILE_ATTRIBUTE_REPARSE_POINT},
      {L"pipe.mp3", "", false, FILE_ATTRIBUTE_DEVICE},
  };
  // Twice: the second listing answers from what the layer kept of the first
  // (once the items' times lie clearly in the past) and must agree.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first listing" : "second listing");
    const auto entries = Listing(w + L"\\*");
    EXPECT_EQ(std::size(cases), entries.size());
    for (const Case& c : cases) {
      SCOPED_TRACE(WideToUtf8(c.name));
      auto it = entries.find(c.name);
      ASSERT_NE(it, entries.end());
      const WIN32_FIND_DATAW& e = it->second;
      const std::string host = c.host.empty() ? dir + "/" + WideToUtf8(c.name) : c.host;
      if (c.attributes != 0) {
        EXPECT_EQ(c.attributes, e.dwFileAttributes);
      } else {
        const DWORD own = GetFileAttributesW((w + L"\\..").c_str());
        ASSERT_NE(INVALID_FILE_ATTRIBUTES, own);
        EXPECT_EQ(own & ~FILE_ATTRIBUTE_HIDDEN, e.dwFileAttributes);
      }
      const StatFacts facts = ToolStat(host, c.ofLink);
      ASSERT_TRUE(facts.ok);
      const ULONGLONG size = (static_cast<ULONGLONG>(e.nFileSizeHigh) << 32) | e.nFileSizeLow;
      EXPECT_EQ(facts.kind == "directory" ? 0 : facts.size, size);
      EXPECT_EQ(facts.written, Quad(e.ftLastWriteTime));
      // A dangling link is no item: it shows its own last write as its creation.
      EXPECT_EQ(c.ofLink ? facts.written : facts.born, Quad(e.ftCreationTime));
      // Reading the files above moved no access time: stat's is the listing's.
      EXPECT_EQ(facts.accessed, Quad(e.ftLastAccessTime));
      // The attribute call on the item's own path agrees ("." and ".." are
      // asked for by the folder's own names).
      const std::wstring own = c.host.empty() ? w + L"\\" + c.name : Win(host);
      WIN32_FILE_ATTRIBUTE_DATA asked{};
      ASSERT_TRUE(GetFileAttributesExW(own.c_str(), GetFileExInfoStandard, &asked));
      if (std::wstring(c.name) != L"." && std::wstring(c.name) != L"..") {
        EXPECT_EQ(asked.dwFileAttributes, e.dwFileAttributes);
      }
      EXPECT_EQ(Quad(asked.ftLastWriteTime), Quad(e.ftLastWriteTime));
      EXPECT_EQ(Quad(asked.ftCreationTime), Quad(e.ftCreationTime));
      EXPECT_EQ(asked.nFileSizeLow, e.nFileSizeLow);
    }
  }
  // A search for folders shows the folders of the listing (links to
  // folders among them) as the listing shows them.
  {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW((w + L"\\*").c_str(), FindExInfoStandard, &data, FindExSearchLimitToDirectories,
                                   nullptr, 0);
    ASSERT_NE(INVALID_HANDLE_VALUE, find);
    std::map<std::wstring, WIN32_FIND_DATAW> folders;
    do folders[data.cFileName] = data;
    while (FindNextFileW(find, &data));
    FindClose(find);
    const auto all = Listing(w + L"\\*");
    std::vector<std::wstring> expected, shown;
    for (const auto& [name, entry] : all)
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) expected.push_back(name);
    for (const auto& [name, entry] : folders) {
      shown.push_back(name);
      ASSERT_EQ(1u, all.count(name));
      EXPECT_EQ(all.at(name).dwFileAttributes, entry.dwFileAttributes) << WideToUtf8(name);
      EXPECT_EQ(Quad(all.at(name).ftLastWriteTime), Quad(entry.ftLastWriteTime)) << WideToUtf8(name);
    }
    EXPECT_EQ(expected, shown);
    EXPECT_EQ((std::vector<std::wstring>{L".", L"..", L".hiddenfolder", L"Ordner", L"closed", L"markedfolder",
                                         L"tofolder"}),
              shown);
  }
  // The folder named in another case, and through a link to it, lists the same.
  {
    const std::string last = dir.substr(dir.rfind('/') + 1);
    ASSERT_EQ(0, symlink(last.c_str(), (parent + "/" + last + "-link").c_str()));
    auto names = [](const std::map<std::wstring, WIN32_FIND_DATAW>& entries) {
      std::vector<std::wstring> out;
      for (const auto& [name, entry] : entries) out.push_back(name + L" " + std::to_wstring(entry.dwFileAttributes));
      return out;
    };
    const auto direct = names(Listing(w + L"\\*"));
    EXPECT_EQ(direct, names(Listing(Win(parent) + L"\\" + UpcaseWindowsName(Utf8ToWide(last)) + L"\\*")));
    EXPECT_EQ(direct, names(Listing(Win(parent + "/" + last + "-link") + L"\\*")));
  }
  // A pattern matched against the pass over the folder shows the same.
  const auto mp3 = Listing(w + L"\\*.MP3");
  EXPECT_EQ(4u, mp3.size());
  ASSERT_EQ(1u, mp3.count(L"tofile.mp3"));
  EXPECT_EQ(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_REPARSE_POINT, mp3.at(L"tofile.mp3").dwFileAttributes);
  EXPECT_EQ(1234u, mp3.at(L"tofile.mp3").nFileSizeLow);
  ASSERT_EQ(0, chmod((dir + "/closed").c_str(), 0700));
}

// The stored attribute bits the layer kept for an item give way as soon as
// another process writes or removes them (which changes the item's ctime),
// and as soon as this process sets them.
TEST(FilesListing, StoredBitsChangedByAnotherProcessShowAtOnce) {
  if (RunTool({"python3", "-c", "import os; os.setxattr"}).exitCode != 0) GTEST_SKIP() << "python3 missing";
  const std::string dir = FreshHostDir("storedbits");
  const std::string file = dir + "/song.mp3";
  WriteHostFile(file, "data");
  const std::wstring w = Win(file);
  // Settled, so that the layer keeps what it reads.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  auto listed = [&] {
    const auto entries = Listing(Win(dir) + L"\\*.mp3");
    return entries.count(L"song.mp3") ? entries.at(L"song.mp3").dwFileAttributes : INVALID_FILE_ATTRIBUTES;
  };
  auto attributes = [&] {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    return GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &data) ? data.dwFileAttributes
                                                                          : INVALID_FILE_ATTRIBUTES;
  };
  ASSERT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), listed());
  ASSERT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), attributes());
  ASSERT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE), GetFileAttributesW(w.c_str()));
  struct Step {
    const char* python;  // run on the file by another process
    DWORD shown;
  } steps[] = {
      {"os.setxattr(p, 'user.sonvera.attributes', b'4')", FILE_ATTRIBUTE_SYSTEM},
      {"os.setxattr(p, 'user.sonvera.attributes', b'104')", FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY},
      {"os.removexattr(p, 'user.sonvera.attributes')", FILE_ATTRIBUTE_ARCHIVE},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.python);
    const auto r = RunTool({"python3", "-c", std::string("import os,sys; p=sys.argv[1]; ") + s.python, file});
    if (r.exitCode != 0 && r.err.find("Operation not supported") != std::string::npos)
      GTEST_SKIP() << "no user xattrs here";
    ASSERT_EQ(0, r.exitCode) << r.err;
    EXPECT_EQ(s.shown, listed());
    EXPECT_EQ(s.shown, attributes());
    EXPECT_EQ(s.shown, GetFileAttributesW(w.c_str()));
    // Looked at again once settled, kept, and still right.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(s.shown, listed());
    EXPECT_EQ(s.shown, attributes());
  }
  ASSERT_TRUE(SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_OFFLINE));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_OFFLINE), listed());
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_OFFLINE), attributes());
}

// A listing looks at each entry relative to the open folder, once: one
// statx (links: of their target only), and the stored-bits xattr on the
// first look; a second listing of the unchanged folder reads no xattr at
// all. No entry, "." and ".." included, is looked up by its whole path.
TEST(FilesListing, EachEntryIsLookedAtOnceRelativeToTheFolder) {
  if (!StraceWorks()) GTEST_SKIP() << "strace is not installed or may not trace here";
  const std::string dir = FreshHostDir("listcost");
  const std::string folder = dir + "/Music/Artist/Album";
  EnsureHostDir(folder, 0755);
  constexpr int kFiles = 12;
  for (int i = 0; i < kFiles; ++i) WriteHostFile(folder + "/Track " + std::to_string(i) + ".mp3", "x");
  EnsureHostDir(folder + "/Scans");
  ASSERT_EQ(0, symlink("Track 0.mp3", (folder + "/Link.mp3").c_str()));
  constexpr int kEntries = kFiles + 2 + 2;  // the files, the folder, the link, "." and ".."
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const std::string trace = dir + "/trace.txt";
  const auto run = RunTool({"strace", "-f", "-qq", "-o", trace, FILES_SYSCALL_DRIVER, "--list",
                            WideToUtf8(Win(folder))});
  ASSERT_EQ(0, run.exitCode) << run.out << run.err;
  ASSERT_NE(run.out.find("ok " + std::to_string(kEntries) + " " + std::to_string(kEntries)), std::string::npos)
      << run.out;
  std::stringstream in(ReadHostFile(trace));
  int section = -1;
  std::vector<std::string> calls[2];
  for (std::string line; std::getline(in, line);) {
    if (line.find("/sonvera-mark/list-begin") != std::string::npos) section = 0;
    else if (line.find("/sonvera-mark/list-again") != std::string::npos) section = 1;
    else if (line.find("/sonvera-mark/list-end") != std::string::npos) section = -1;
    else if (section >= 0) calls[section].push_back(line);
  }
  auto count = [](const std::vector<std::string>& lines, const std::string& what) {
    int n = 0;
    for (const std::string& l : lines) n += l.find(what) != std::string::npos;
    return n;
  };
  std::string shown;
  for (int s = 0; s < 2; ++s)
    for (const std::string& l : calls[s]) shown += std::to_string(s) + "  " + l.substr(0, 150) + "\n";
  for (int s = 0; s < 2; ++s) {
    SCOPED_TRACE(s == 0 ? "first listing" : "second listing");
    // Nothing inside the folder is named by its whole path, but for the
    // first look at an item's stored bits.
    int named = 0, namedXattrs = 0;
    for (const std::string& l : calls[s])
      if (l.find("\"" + folder + "/") != std::string::npos) {
        ++named;
        namedXattrs += l.find("getxattr(") != std::string::npos;
      }
    EXPECT_EQ(namedXattrs, named) << shown;
    if (s == 1) {
      EXPECT_EQ(0, named) << shown;
    }
    // One statx per entry.
    EXPECT_EQ(kEntries, count(calls[s], "statx(")) << shown;
    ASSERT_FALSE(calls[s].empty());
  }
  // The first look reads each entry's stored bits once at most ("." through
  // the open folder); the second reads none.
  EXPECT_LE(count(calls[0], "getxattr("), kEntries) << shown;
  EXPECT_EQ(0, count(calls[1], "getxattr(")) << shown;
  // Everything a listing asks besides the entries' statx and xattrs: the
  // folder's open (which is its look-up), two reads of the entries, close.
  EXPECT_LE(static_cast<int>(calls[1].size()), kEntries + 4) << shown;
}
