/*
 * Runs the Win32-style file calls against real folders of the host and compares each result, and
 * the GetLastError value after a failure, with what Windows callers expect. A test usually takes a
 * folder from FreshHostDir, fills it by host means (WriteHostFile, symlink, chmod), turns its path
 * into the Windows form with Win() and then works through the calls under test. Effects are
 * checked from both sides: through the Win32 calls and through stat, HostExists or ReadHostFile on
 * the host path. GetLastError is overwritten by later calls, so it has to be read straight after
 * the call it belongs to. Some tests change state of the whole process (current folder, effective
 * user, TMPDIR); the user and TMPDIR are put back before the results are asserted.
 */
#include "platform/win32/files/FileSystem.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/tests/FilesTestUtil.h"

using namespace sonvera::win32;
using namespace files_test;

namespace {

// One row of the pattern table; `matches` is the answer expected from the default comparison,
// which ignores case.
struct WildcardCase {
  const wchar_t* pattern;
  const wchar_t* name;
  bool matches;
};

// Documented behaviour of FindFirstFile patterns (DOS wildcard rules).
TEST(FilesWildcards, WindowsPatternRules) {
  // The rows come in pairs that mark the edge of a rule. '?' may stand for nothing only at the end
  // of the name or before a dot: "a?.txt" finds "a.txt" because the dot follows, while "a?c" does
  // not find "ac", where 'c' would have to be taken by the '?' and then be missing.
  const WildcardCase cases[] = {
      {L"*", L"anything.txt", true},
      {L"*", L"noext", true},
      {L"*.*", L"noext", true},  // "*.*" also finds names without a dot
      {L"*.*", L"a.b.c", true},
      {L"*.txt", L"readme.txt", true},
      {L"*.txt", L"README.TXT", true},  // case-insensitive
      {L"*.TXT", L"readme.txt", true},
      {L"*.txt", L"readme.txt.bak", false},
      {L"*.txt", L"a.b.txt", true},
      {L"*.txt", L"readme.txtx", false},  // no 8.3 short names to match through
      {L"*.", L"noext", true},            // trailing dot: names without an extension
      {L"*.", L"has.ext", false},
      {L"name.", L"name", true},
      {L"name.", L"name.txt", false},
      {L"?", L"a", true},
      {L"?", L"ab", false},
      {L"???", L"ab", true},  // '?' matches nothing at the end of the name
      {L"a?.txt", L"a.txt", true},  // ... or before a dot
      {L"a?.txt", L"ab.txt", true},
      {L"a?.txt", L"abc.txt", false},
      {L"a?c", L"abc", true},
      {L"a?c", L"ac", false},
      {L"*.mp?", L"song.mp3", true},
      {L"*.mp?", L"song.mp", true},
      {L"*.mp?", L"song.mp4a", false},
      {L"song*", L"Song 01.flac", true},
      {L"*01*", L"Song 01.flac", true},
      {L"*.flac", L".flac", true},
      {L"\u00c4*", L"\u00e4rger.mp3", true},  // upcasing beyond ASCII
      {L"exact.txt", L"EXACT.txt", true},
      {L"exact.txt", L"exact.txt2", false},
      {L"*a", L"banana", true},
      {L"*an*an*", L"banana", true},
      {L"*x*", L"banana", false},
  };
  // EXPECT instead of ASSERT lets the loop go on after a mismatch, so one run reports every row
  // that fails.
  for (const auto& c : cases)
    EXPECT_EQ(MatchesWindowsPattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
  // The third argument switches case folding off. In the table above "*.TXT" finds "readme.txt";
  // here the same kind of pair must fail.
  EXPECT_FALSE(MatchesWindowsPattern(L"*.TXT", L"a.txt", true));  // FIND_FIRST_EX_CASE_SENSITIVE
}

// Collects the names in the order the search delivers them, which lets callers check sorting too.
// `error`, if given, receives the code of the failed first call or, after a listing, the code that
// ended it; an empty result therefore needs the code to tell "no match" from "no such folder".
std::vector<std::wstring> ListNames(const std::wstring& pattern, DWORD* error = nullptr) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return names;
  }
  // FindFirstFileW has already filled `data` with the first entry, so it is stored before
  // FindNextFileW is asked for another.
  do names.push_back(data.cFileName);
  while (FindNextFileW(h, &data));
  // Taken before FindClose, which could replace the code left by the last FindNextFileW.
  if (error) *error = GetLastError();
  EXPECT_TRUE(FindClose(h));
  return names;
}

TEST(FilesFind, ListsEveryEntryWithDotsAndForbiddenNames) {
  std::string dir = FreshHostDir("find");
  // '?' and ':' are legal in host names but not in Windows names. Each file's content is its own
  // name, so its size is known as well.
  const std::vector<std::string> hostNames = {"b.txt", "A.TXT", "noext", "what?.mp3", "a:b", ".hidden", "sub"};
  for (const std::string& n : hostNames)
    if (n == "sub")
      EnsureHostDir(dir + "/" + n);
    else
      WriteHostFile(dir + "/" + n, n);
  DWORD error = 0;
  std::vector<std::wstring> all = ListNames(Win(dir) + L"\\*", &error);
  EXPECT_EQ(error, ERROR_NO_MORE_FILES);
  std::vector<std::wstring> expected = {L".", L"..", L".hidden", L"A.TXT", L"a\uF03Ab", L"b.txt", L"noext", L"sub",
                                        L"what\uF03F.mp3"};
  EXPECT_EQ(all, expected);  // sorted case-insensitively after "." and ".."

  EXPECT_EQ(ListNames(Win(dir) + L"\\*.txt"), (std::vector<std::wstring>{L"A.TXT", L"b.txt"}));
  // "*." wants names without an extension. The leading dot of ".hidden" counts as one, so that
  // name is left out, while "." and ".." are kept.
  EXPECT_EQ(ListNames(Win(dir) + L"\\*."), (std::vector<std::wstring>{L".", L"..", L"a\uF03Ab", L"noext", L"sub"}));
  // A name with a mapped character is found by its shown form and opens.
  std::vector<std::wstring> q = ListNames(Win(dir) + L"\\what\uF03F.*");
  ASSERT_EQ(q.size(), 1u);
  // The listed name must work unchanged as a path, which proves that the mapping is undone on the
  // way back to the host name "what?.mp3".
  HANDLE h = CreateFileW((Win(dir) + L"\\" + q[0]).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                         nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  WIN32_FIND_DATAW data;
  h = FindFirstFileW((Win(dir) + L"\\SUB").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The search was made for "SUB", but the entry reports the spelling it has on disk.
  EXPECT_STREQ(data.cFileName, L"sub");
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
  FindClose(h);
  h = FindFirstFileW((Win(dir) + L"\\b.txt").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The content written was the name "b.txt", which is 5 bytes long.
  EXPECT_EQ(data.nFileSizeLow, 5u);
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  FindClose(h);

  // Folders only.
  h = FindFirstFileExW((Win(dir) + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchLimitToDirectories, nullptr,
                       0);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::vector<std::wstring> folders;
  do folders.push_back(data.cFileName);
  while (FindNextFileW(h, &data));
  FindClose(h);
  // "." and ".." count as folders, so they pass the filter together with "sub".
  EXPECT_EQ(folders, (std::vector<std::wstring>{L".", L"..", L"sub"}));
}

// A link shows the kind of its target plus the reparse mark. The target "real" is relative and is
// resolved from the folder holding the link; "nowhere" is never created.
TEST(FilesFind, SymbolicLinksAreReparsePoints) {
  std::string dir = FreshHostDir("links");
  EnsureHostDir(dir + "/real");
  ASSERT_EQ(symlink("real", (dir + "/link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir + "/dangling").c_str()), 0);
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((Win(dir) + L"\\*").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::map<std::wstring, DWORD> attributes;
  do attributes[data.cFileName] = data.dwFileAttributes;
  while (FindNextFileW(h, &data));
  FindClose(h);
  EXPECT_EQ(attributes[L"real"], FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(attributes[L"link"], FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  // Only this one bit is tested: without a target there is nothing that settles whether the link
  // stands for a file or a folder.
  EXPECT_TRUE(attributes[L"dangling"] & FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesW((Win(dir) + L"\\link").c_str()), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST(FilesFind, FifosSocketsAndDevicesCarryTheDeviceMark) {
  std::string dir = FreshHostDir("devices");
  { std::ofstream(dir + "/real.mp3") << "data"; }
  ASSERT_EQ(mkfifo((dir + "/fifo.mp3").c_str(), 0600), 0);
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir + "/socket.mp3";
  // sun_path is an array of fixed size. The strict comparison leaves room for the terminating
  // zero, which the copy below includes through its + 1.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Closing the descriptor does not remove the name that bind created, so the socket entry is
  // still there for the listing.
  close(s);
  // The mark follows the target of a link: this one leads to a character device and must carry it,
  // whereas link.mp3 leads to an ordinary file and must not.
  ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.mp3").c_str()), 0);
  ASSERT_EQ(symlink("real.mp3", (dir + "/link.mp3").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir + "/dangling.mp3").c_str()), 0);
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW((Win(dir) + L"\\*.mp3").c_str(), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::map<std::wstring, DWORD> attributes;
  do attributes[data.cFileName] = data.dwFileAttributes;
  while (FindNextFileW(h, &data));
  FindClose(h);
  struct Case {
    const wchar_t* name;
    bool device;
  } cases[] = {{L"real.mp3", false}, {L"link.mp3", false},  {L"dangling.mp3", false},
               {L"fifo.mp3", true},  {L"socket.mp3", true}, {L"zero.mp3", true}};
  for (const Case& c : cases) {
    // This has to come before attributes[c.name], because operator[] would add an absent name with
    // the value 0, and that would pass as "no device mark".
    ASSERT_EQ(attributes.count(c.name), 1u) << c.name;
    EXPECT_EQ((attributes[c.name] & FILE_ATTRIBUTE_DEVICE) != 0, c.device) << c.name;
    // (A dangling link has no attributes of its own to ask for.)
    const DWORD asked = GetFileAttributesW((Win(dir) + L"\\" + c.name).c_str());
    if (std::wstring(c.name) != L"dangling.mp3") {
      // INVALID_FILE_ATTRIBUTES has all bits set, so it is ruled out first; otherwise a failed
      // call would look like a device.
      EXPECT_EQ(asked != INVALID_FILE_ATTRIBUTES && (asked & FILE_ATTRIBUTE_DEVICE) != 0, c.device) << c.name;
    }
  }
  EXPECT_EQ(attributes[L"real.mp3"], FILE_ATTRIBUTE_ARCHIVE);
}

// Folders and a file the user may not read, asked for as a user who is
// not root (the process's effective user nobody when the test runs as
// root): a folder of mode 000 cannot be listed, one of mode 444 can be
// listed but none of its entries looked at, and a file of mode 000 cannot
// be opened; each fails with ERROR_ACCESS_DENIED, not as if it were empty
// or missing.
TEST(FilesFind, FoldersAndFilesTheUserMayNotReadAreDenied) {
  // While the process runs as the other user, results are only collected in `errors`, `openError`
  // and `readableOpened`. They are asserted after user, group and modes have been restored, so
  // that a failing assertion cannot leave the test process without its rights.
  const std::string dir = FreshHostDir("denied");
  EnsureHostDir(dir + "/zu", 0755);
  EnsureHostDir(dir + "/blind", 0755);
  for (const char* name : {"/zu/a.mp3", "/blind/b.mp3", "/gesperrt.mp3", "/offen.mp3"})
    WriteHostFile(dir + name, "data");
  // The modes are taken away after the files have been written, since a folder of mode 0 would
  // refuse new entries to a user who is not root.
  ASSERT_EQ(0, chmod((dir + "/zu").c_str(), 0));
  // Read without execute: the names can be listed, but no entry can be reached for its type or
  // size.
  ASSERT_EQ(0, chmod((dir + "/blind").c_str(), 0444));
  ASSERT_EQ(0, chmod((dir + "/gesperrt.mp3").c_str(), 0));
  // The test's private folders above may be closed to other users: they
  // are opened to passing through for the test.
  std::vector<std::string> opened;
  // Walks from the test folder up to, but not including, "/". For "/tmp" the last slash is at 0,
  // and max(1, 0) keeps one character, giving "/" and ending the loop.
  for (std::string up = dir; up.size() > 1;) {
    struct stat st {};
    // Only the execute bit for others is added, which allows passing through but not listing. A
    // folder is remembered only if it lacked the bit and the change worked, so the clean-up takes
    // the bit from no folder that had it before.
    if (stat(up.c_str(), &st) == 0 && (st.st_mode & S_IXOTH) == 0 && chmod(up.c_str(), st.st_mode | S_IXOTH) == 0)
      opened.push_back(up);
    up = up.substr(0, std::max<size_t>(1, up.rfind('/')));
  }
  const bool root = geteuid() == 0;
  bool dropped = false;
  // The group goes first, because setegid needs the rights that seteuid gives up. If the user
  // cannot be changed afterwards, the group is set back at once.
  if (root && setegid(65534) == 0) {
    dropped = seteuid(65534) == 0;
    if (!dropped) {
      EXPECT_EQ(0, setegid(0));
    }
  }
  // A search and the code it must end with. The two rows limited to folders differ in what can be
  // known: in "blind" the type of an entry cannot be found out, so access is denied; in the test
  // folder the matches are plainly files, so nothing is found.
  struct Find {
    std::wstring pattern;
    DWORD error;
    bool foldersOnly = false;
  } finds[] = {
      {Win(dir) + L"\\zu\\*", ERROR_ACCESS_DENIED},
      {Win(dir) + L"\\blind\\*", ERROR_ACCESS_DENIED},
      {Win(dir) + L"\\blind\\*.mp3", ERROR_ACCESS_DENIED},
      {Win(dir) + L"\\*.none", ERROR_FILE_NOT_FOUND},
      // A search for folders among files of a folder that may not be entered.
      {Win(dir) + L"\\blind\\*.mp3", ERROR_ACCESS_DENIED, true},
      {Win(dir) + L"\\*.mp3", ERROR_FILE_NOT_FOUND, true},
  };
  std::vector<DWORD> errors;
  DWORD openError = 0;
  bool readableOpened = false;
  // Root passes over permission bits, so the searches would prove nothing if the change of user
  // had failed. A run that was not root to begin with uses its own user.
  if (!root || dropped) {
    for (const Find& f : finds) {
      WIN32_FIND_DATAW data;
      HANDLE h = FindFirstFileExW(f.pattern.c_str(), FindExInfoStandard, &data,
                                  f.foldersOnly ? FindExSearchLimitToDirectories : FindExSearchNameMatch, nullptr, 0);
      errors.push_back(h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS);
      if (h != INVALID_HANDLE_VALUE) FindClose(h);
    }
    HANDLE h = CreateFileW((Win(dir) + L"\\gesperrt.mp3").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    openError = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    // The counterpart to the refused file: it lies in the same folder and must open, which shows
    // that the refusal above comes from the file's mode and not from a folder on the way.
    h = CreateFileW((Win(dir) + L"\\offen.mp3").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                    nullptr);
    readableOpened = h != INVALID_HANDLE_VALUE;
    if (readableOpened) CloseHandle(h);
  }
  // In reverse order of the change: the effective user must be root again before the group can be
  // set to 0.
  if (dropped) {
    EXPECT_EQ(0, seteuid(0));
    EXPECT_EQ(0, setegid(0));
  }
  for (const std::string& up : opened) {
    struct stat st {};
    if (stat(up.c_str(), &st) == 0) chmod(up.c_str(), st.st_mode & ~S_IXOTH);
  }
  for (const char* name : {"/zu", "/blind", "/gesperrt.mp3"}) chmod((dir + name).c_str(), 0755);
  // The skip stands after the restoring steps, since it leaves the test at once.
  if (root && !dropped) GTEST_SKIP() << "cannot take the user nobody (seteuid 65534)";
  // Stops here if the number of results is wrong, because the loop below uses the same index for
  // both lists.
  ASSERT_EQ(errors.size(), std::size(finds));
  for (size_t i = 0; i < errors.size(); ++i) EXPECT_EQ(errors[i], finds[i].error) << WideToUtf8(finds[i].pattern);
  EXPECT_EQ(openError, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(readableOpened);
}

TEST(FilesFind, ErrorsAndRoots) {
  std::string dir = FreshHostDir("finderr");
  DWORD error = 0;
  // An existing folder without a match gives ERROR_FILE_NOT_FOUND, whereas a missing folder or
  // drive on the way gives ERROR_PATH_NOT_FOUND.
  EXPECT_TRUE(ListNames(Win(dir) + L"\\*.none", &error).empty());
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(ListNames(Win(dir) + L"\\missing\\*", &error).empty());
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
  EXPECT_TRUE(ListNames(L"Q:\\*", &error).empty());
  EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
  // A pattern ending in a backslash has no name part to search for, so it finds nothing although
  // the folder exists.
  EXPECT_TRUE(ListNames(Win(dir) + L"\\", &error).empty());
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  // An empty folder still has its "." and "..".
  EXPECT_EQ(ListNames(Win(dir) + L"\\*"), (std::vector<std::wstring>{L".", L".."}));
  // Drive roots have none.
  std::vector<std::wstring> root = ListNames(L"Z:\\*");
  EXPECT_EQ(std::count(root.begin(), root.end(), L"."), 0);
  // Z: shows the root of the host's file system, so "proc" must be among its entries.
  EXPECT_NE(std::find(root.begin(), root.end(), L"proc"), root.end());
  WIN32_FIND_DATAW data;
  // A number that no search returned must be refused with a code, and not be used as a pointer.
  EXPECT_FALSE(FindNextFileW(reinterpret_cast<HANDLE>(0x5555), &data));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FindClose(reinterpret_cast<HANDLE>(0x5555)));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(FilesAttributes, ReadOnlyHiddenSystemNormal) {
  std::string dir = FreshHostDir("attr");
  WriteHostFile(dir + "/f.txt", "x");
  WriteHostFile(dir + "/.dotfile", "x");
  std::wstring f = Win(dir) + L"\\f.txt";
  EXPECT_EQ(GetFileAttributesW(f.c_str()), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesW(Win(dir).c_str()), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW((Win(dir) + L"\\.dotfile").c_str()), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);

  ASSERT_TRUE(SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
  // The call replaces the whole set: ARCHIVE, present before, is gone because it was not passed.
  EXPECT_EQ(GetFileAttributesW(f.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
  struct stat st;
  ASSERT_EQ(stat((dir + "/f.txt").c_str(), &st), 0);
  // READONLY also reaches the host's mode: none of the three write bits (0222) may remain.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  // On the host, deleting depends on the rights of the folder and not of the file, so the layer
  // itself has to refuse a read-only file.
  EXPECT_FALSE(DeleteFileW(f.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  ASSERT_TRUE(SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(f.c_str()), FILE_ATTRIBUTE_NORMAL);  // NORMAL alone when nothing else is set
  ASSERT_TRUE(SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesW(f.c_str()), FILE_ATTRIBUTE_ARCHIVE);

  // A folder keeps READONLY as a mark and stays writable.
  ASSERT_TRUE(SetFileAttributesW(Win(dir).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(Win(dir).c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(CreateDirectoryW((Win(dir) + L"\\inside").c_str(), nullptr));
  // NORMAL clears the read-only mark but cannot take away DIRECTORY, which comes from the kind of
  // the item.
  ASSERT_TRUE(SetFileAttributesW(Win(dir).c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesW(Win(dir).c_str()), FILE_ATTRIBUTE_DIRECTORY);

  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(f.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, 1u);
  // ARCHIVE was set again further up. The deletion that follows works only because READONLY had
  // been cleared.
  EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_TRUE(DeleteFileW(f.c_str()));

  EXPECT_EQ(GetFileAttributesW(f.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesW((Win(dir) + L"\\no\\f.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FilesAttributes, PlainAndExtendedCallsAgree) {
  // GetFileAttributesW takes a file's attributes from the path's own look-up;
  // GetFileAttributesExW reads them anew: both must tell the same of every
  // kind of item, found by its exact name or in another case.
  std::string dir = FreshHostDir("attr-agree");
  WriteHostFile(dir + "/plain.mp3", "x");
  WriteHostFile(dir + "/.hidden.mp3", "x");
  WriteHostFile(dir + "/marked.mp3", "x");
  WriteHostFile(dir + "/readonly.mp3", "x");
  EnsureHostDir(dir + "/folder", 0755);
  ASSERT_EQ(symlink((dir + "/plain.mp3").c_str(), (dir + "/link.mp3").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/folder").c_str(), (dir + "/folderlink").c_str()), 0);
  ASSERT_EQ(symlink((dir + "/nothing").c_str(), (dir + "/dangling.mp3").c_str()), 0);
  const std::wstring base = Win(dir);
  ASSERT_TRUE(SetFileAttributesW((base + L"\\marked.mp3").c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY));
  // Made read-only by the host alone: READONLY must also be derived from the missing write bits,
  // with no earlier SetFileAttributesW.
  ASSERT_EQ(chmod((dir + "/readonly.mp3").c_str(), 0444), 0);
  struct Case {
    std::wstring name;
    DWORD expected;  // INVALID_FILE_ATTRIBUTES: not there
  };
  // Read back instead of written out as a constant, so the comparison of the two calls still holds
  // on a file system that does not keep the attributes. Whether they were kept is checked on its
  // own at the end.
  const DWORD stored = GetFileAttributesW((base + L"\\marked.mp3").c_str());
  const std::vector<Case> cases = {
      {L"plain.mp3", FILE_ATTRIBUTE_ARCHIVE},
      {L"PLAIN.MP3", FILE_ATTRIBUTE_ARCHIVE},
      {L".hidden.mp3", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
      {L"marked.mp3", stored},
      {L"readonly.mp3", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
      {L"link.mp3", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
      {L"folder", FILE_ATTRIBUTE_DIRECTORY},
      {L"FOLDER", FILE_ATTRIBUTE_DIRECTORY},
      {L"folderlink", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT},
      {L"missing.mp3", INVALID_FILE_ATTRIBUTES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    const std::wstring path = base + L"\\" + c.name;
    const DWORD plain = GetFileAttributesW(path.c_str());
    // Saved at once, because the extended call below sets its own code, and the two are compared.
    const DWORD plainError = plain == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
    EXPECT_EQ(plain, c.expected);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const BOOL extended = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    if (c.expected == INVALID_FILE_ATTRIBUTES) {
      EXPECT_FALSE(extended);
      EXPECT_EQ(plainError, GetLastError());
    } else {
      ASSERT_TRUE(extended);
      EXPECT_EQ(plain, data.dwFileAttributes);
    }
  }
  // A link whose target is gone is not there for the plain call (it follows
  // the link), while the extended one shows the link itself.
  EXPECT_EQ(GetFileAttributesW((base + L"\\dangling.mp3").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(stored & (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_TEMPORARY)
      << "the file system keeps no user xattrs here";
}

TEST(FilesFolders, CreateRemoveAndErrors) {
  std::string dir = FreshHostDir("folders");
  std::wstring base = Win(dir);
  EXPECT_TRUE(CreateDirectoryW((base + L"\\New").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectoryW((base + L"\\new").c_str(), nullptr));  // exists, in any case
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Only the last folder of a path is created; since "a" is missing, the call fails and makes
  // neither.
  EXPECT_FALSE(CreateDirectoryW((base + L"\\a\\b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(CreateDirectoryW((base + L"\\bad*name").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  WriteHostFile(dir + "/New/inside.txt", "x");
  EXPECT_FALSE(RemoveDirectoryW((base + L"\\NEW").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  // Each call refuses the other kind with its own code: RemoveDirectoryW answers ERROR_DIRECTORY
  // for a file, DeleteFileW answers ERROR_ACCESS_DENIED for a folder.
  EXPECT_FALSE(RemoveDirectoryW((base + L"\\New\\inside.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(DeleteFileW((base + L"\\New").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // Folder and file are both written in another case here, so the look-up has to ignore case in
  // each part of the path.
  EXPECT_TRUE(DeleteFileW((base + L"\\new\\INSIDE.txt").c_str()));
  EXPECT_TRUE(RemoveDirectoryW((base + L"\\new").c_str()));
  EXPECT_FALSE(HostExists(dir + "/New"));
  EXPECT_FALSE(RemoveDirectoryW((base + L"\\new").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(DeleteFileW((base + L"\\gone.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(FilesCopyMove, CopyKeepsTimesAndAttributes) {
  std::string dir = FreshHostDir("copy");
  std::wstring base = Win(dir);
  WriteHostFile(dir + "/src.bin", std::string(3 << 20, 'q') + "end");  // several chunks
  std::wstring src = base + L"\\src.bin", dst = base + L"\\dst.bin";
  ASSERT_TRUE(SetFileAttributesW(src.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM));
  // State shared with the callback. `last` holds the running total of bytes, not the size of one
  // chunk.
  struct Progress {
    int calls = 0;
    LONGLONG last = 0;
  } progress;
  // The lambda captures nothing, which is what allows it to be passed as a plain function pointer;
  // its state arrives through the last parameter.
  auto routine = [](LARGE_INTEGER, LARGE_INTEGER transferred, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE,
                    HANDLE, LPVOID data) -> DWORD {
    auto* p = static_cast<Progress*>(data);
    ++p->calls;
    p->last = transferred.QuadPart;
    return PROGRESS_CONTINUE;
  };
  ASSERT_TRUE(CopyFileExW(src.c_str(), dst.c_str(), routine, &progress, nullptr, 0));
  EXPECT_GT(progress.calls, 2);
  // 3 << 20 is 3145728, and the 3 bytes of "end" make 3145731: the last report must cover the
  // whole file.
  EXPECT_EQ(progress.last, (3 << 20) + 3);
  EXPECT_EQ(ReadHostFile(dir + "/dst.bin"), ReadHostFile(dir + "/src.bin"));
  EXPECT_EQ(GetFileAttributesW(dst.c_str()), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
  struct stat a, b;
  ASSERT_EQ(stat((dir + "/src.bin").c_str(), &a), 0);
  ASSERT_EQ(stat((dir + "/dst.bin").c_str(), &b), 0);
  EXPECT_EQ(a.st_mtim.tv_sec, b.st_mtim.tv_sec);
  // The nanoseconds are compared as well, so a copy that kept only whole seconds would fail.
  EXPECT_EQ(a.st_mtim.tv_nsec, b.st_mtim.tv_nsec);

  EXPECT_FALSE(CopyFileW(src.c_str(), dst.c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_FALSE(CopyFileW(src.c_str(), dst.c_str(), FALSE));  // the target is read-only
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(CopyFileW((base + L"\\none").c_str(), (base + L"\\x").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFileW(src.c_str(), (base + L"\\no\\x").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

  // Cancelling removes the partial copy.
  BOOL cancel = TRUE;
  // The flag is already TRUE when the call starts, so the copy must be given up without any
  // callback asking for it.
  EXPECT_FALSE(CopyFileExW(src.c_str(), (base + L"\\cancelled.bin").c_str(), nullptr, nullptr, &cancel, 0));
  EXPECT_EQ(GetLastError(), ERROR_REQUEST_ABORTED);
  EXPECT_FALSE(HostExists(dir + "/cancelled.bin"));
}

TEST(FilesCopyMove, MoveRenameAndReplace) {
  std::string dir = FreshHostDir("move");
  std::wstring base = Win(dir);
  WriteHostFile(dir + "/a.txt", "A");
  WriteHostFile(dir + "/b.txt", "B");
  // "B.TXT" meets the existing "b.txt" although the host would accept both side by side, so
  // without the replace flag the move has to fail.
  EXPECT_FALSE(MoveFileExW((base + L"\\a.txt").c_str(), (base + L"\\B.TXT").c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(MoveFileExW((base + L"\\a.txt").c_str(), (base + L"\\B.TXT").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(HostExists(dir + "/a.txt"));
  EXPECT_EQ(ReadHostFile(dir + "/b.txt"), "A");  // replaced under its own name
  // A rename that changes only the case.
  ASSERT_TRUE(MoveFileW((base + L"\\b.txt").c_str(), (base + L"\\Beta.Txt").c_str()));
  // The new name finds the source file itself when case is ignored. That must not count as an
  // existing target, or a change of case alone would be impossible.
  ASSERT_TRUE(MoveFileW((base + L"\\beta.txt").c_str(), (base + L"\\BETA.txt").c_str()));
  EXPECT_TRUE(HostExists(dir + "/BETA.txt"));
  EXPECT_FALSE(HostExists(dir + "/Beta.Txt"));
  EXPECT_FALSE(MoveFileW((base + L"\\gone").c_str(), (base + L"\\x").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A null target with this flag asks for deletion at the next start, which the layer refuses.
  EXPECT_FALSE(MoveFileExW((base + L"\\BETA.txt").c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EnsureHostDir(dir + "/folder");
  ASSERT_TRUE(MoveFileW((base + L"\\folder").c_str(), (base + L"\\renamed").c_str()));
  EXPECT_TRUE(HostExists(dir + "/renamed"));
}

TEST(FilesCopyMove, MoveAcrossFileSystems) {
  struct stat shm, disk;
  std::string dir = FreshHostDir("xdev");
  // The device numbers are compared only after both stat calls succeeded; the || stops earlier
  // otherwise, so no unfilled structure is read.
  if (stat("/dev/shm", &shm) != 0 || stat(dir.c_str(), &disk) != 0 || shm.st_dev == disk.st_dev)
    GTEST_SKIP() << "/dev/shm and the test folder are not on different file systems here";
  // The process id keeps test runs going on at the same time out of each other's folder.
  std::string shmDir = "/dev/shm/sonvera-files-test-" + std::to_string(getpid());
  ASSERT_TRUE(EnsureHostDir(shmDir));
  WriteHostFile(shmDir + "/track.mp3", "audio data");
  std::wstring src = Win(shmDir) + L"\\track.mp3", dst = Win(dir) + L"\\track.mp3";
  // A host rename cannot cross file systems. Without MOVEFILE_COPY_ALLOWED the move must fail and
  // leave the source in place.
  EXPECT_FALSE(MoveFileExW(src.c_str(), dst.c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  EXPECT_TRUE(HostExists(shmDir + "/track.mp3"));
  ASSERT_TRUE(MoveFileExW(src.c_str(), dst.c_str(), MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH));
  EXPECT_FALSE(HostExists(shmDir + "/track.mp3"));
  EXPECT_EQ(ReadHostFile(dir + "/track.mp3"), "audio data");
  // Back again with MoveFileW, which allows copying as Windows' does.
  ASSERT_TRUE(MoveFileW(dst.c_str(), src.c_str()));
  EXPECT_EQ(ReadHostFile(shmDir + "/track.mp3"), "audio data");
  // Folders do not move across file systems.
  EnsureHostDir(shmDir + "/folder");
  EXPECT_FALSE(MoveFileExW((Win(shmDir) + L"\\folder").c_str(), (Win(dir) + L"\\folder").c_str(),
                           MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SAME_DEVICE);
  // rmdir removes only empty folders, so the file and the inner folder go first.
  unlink((shmDir + "/track.mp3").c_str());
  rmdir((shmDir + "/folder").c_str());
  rmdir(shmDir.c_str());
}

TEST(FilesNames, FullLongShortAndCurrentFolder) {
  std::string dir = FreshHostDir("names");
  WriteHostFile(dir + "/file.txt", "x");
  // Sets the current folder of the process, from which the relative names below are resolved.
  ASSERT_TRUE(SetCurrentDirectoryW(Win(dir).c_str()));
  wchar_t buffer[MAX_PATH];
  DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
  EXPECT_EQ(std::wstring(buffer), Win(dir));
  EXPECT_EQ(n, Win(dir).size());
  // On success the length comes back without the terminating zero; if the buffer is too small, the
  // size needed comes back including it, hence the + 1.
  EXPECT_EQ(GetCurrentDirectoryW(3, buffer), Win(dir).size() + 1);  // too small: the size needed

  LPWSTR filePart = nullptr;
  // Works on the text alone: "sub" does not exist, yet "sub\\.." is folded away.
  n = GetFullPathNameW(L"sub\\..\\file.txt", MAX_PATH, buffer, &filePart);
  EXPECT_EQ(std::wstring(buffer), Win(dir) + L"\\file.txt");
  EXPECT_EQ(n, wcslen(buffer));
  ASSERT_NE(filePart, nullptr);
  EXPECT_STREQ(filePart, L"file.txt");
  n = GetFullPathNameW(L"C:\\dir\\", MAX_PATH, buffer, &filePart);
  EXPECT_STREQ(buffer, L"C:\\dir\\");
  // After a trailing backslash there is no file name, so the pointer is set to null and does not
  // keep its earlier value.
  EXPECT_EQ(filePart, nullptr);
  // "C:\\abc" has 6 characters, plus the terminating zero makes 7.
  EXPECT_EQ(GetFullPathNameW(L"C:\\abc", 3, buffer, nullptr), 7u);

  EXPECT_EQ(GetLongPathNameW(L"file.txt", buffer, MAX_PATH), 8u);
  EXPECT_STREQ(buffer, L"file.txt");
  EXPECT_EQ(GetShortPathNameW(L"missing.txt", buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetLongPathNameW(L"nofolder\\x.txt", buffer, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // 8 characters and the terminating zero do not fit into 4, so 9 is returned as the size needed.
  EXPECT_EQ(GetShortPathNameW(L"file.txt", buffer, 4), 9u);
  EXPECT_FALSE(SetCurrentDirectoryW(L"Q:\\"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FilesTemp, WithoutTmpdirTheTempPathIsTheUsersOwn) {
  // Copied into a string because the pointer getenv returns may no longer be valid after unsetenv.
  // TMPDIR has to be set when the test starts.
  const std::string tmpdir = std::getenv("TMPDIR");
  const char* cache = std::getenv("XDG_CACHE_HOME");
  ASSERT_NE(cache, nullptr);
  unsetenv("TMPDIR");
  wchar_t temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  // Restored before the first check of the result, so TMPDIR is back whatever the outcome.
  setenv("TMPDIR", tmpdir.c_str(), 1);
  const std::string folder = std::string(cache) + "/sonvera/temp";
  EXPECT_EQ(std::wstring(temp), Win(folder) + L"\\");
  EXPECT_EQ(n, Win(folder).size() + 1);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // The folder made on demand is open to its owner only, so other users cannot look at temporary
  // files.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, ::getuid());
}

TEST(FilesTemp, TempPathAndUniqueNames) {
  wchar_t temp[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, temp);
  std::wstring expected = Win(std::getenv("TMPDIR")) + L"\\";
  EXPECT_EQ(std::wstring(temp), expected);
  EXPECT_EQ(n, expected.size());
  EXPECT_EQ(GetTempPathW(2, temp), expected.size() + 1);

  std::string dir = FreshHostDir("tmpnames");
  std::wstring folder = Win(dir);
  std::set<std::wstring> names;
  for (int i = 0; i < 50; ++i) {
    wchar_t name[MAX_PATH];
    // With 0 the call picks the number itself, creates the file and returns the number used in the
    // name. Only the first three characters of the prefix count: "sonvera" becomes "son".
    UINT unique = GetTempFileNameW(folder.c_str(), L"sonvera", 0, name);
    ASSERT_NE(unique, 0u);
    wchar_t hex[8];
    swprintf(hex, 8, L"%X", unique);
    EXPECT_EQ(std::wstring(name), folder + L"\\son" + hex + L".tmp");
    EXPECT_EQ(GetFileAttributesW(name), FILE_ATTRIBUTE_ARCHIVE);  // created, empty
    names.insert(name);
  }
  // A set drops duplicates, so 50 entries mean that no name was handed out twice.
  EXPECT_EQ(names.size(), 50u);
  wchar_t name[MAX_PATH];
  // A given number is used as it stands, in hexadecimal: "ab" and 0x1234 give "ab1234.tmp".
  EXPECT_EQ(GetTempFileNameW(folder.c_str(), L"ab", 0x1234, name), 0x1234u);
  EXPECT_EQ(std::wstring(name), folder + L"\\ab1234.tmp");
  EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);  // a given number creates nothing
  EXPECT_EQ(GetTempFileNameW((folder + L"\\missing").c_str(), L"x", 0, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
}

}  // namespace
