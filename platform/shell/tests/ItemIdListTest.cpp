/*
 * Checks the functions that build, read and change item id lists, using files written to a test
 * directory. A list is a run of ids, each led by its own 2-byte size, with a size of zero as the
 * end. The cases turn paths into lists and back, then walk, copy, join and cut the bytes between.
 * PathOf and IdCount reduce a list to a text or a number that an expectation can compare. Lists
 * handed out by the calls belong to the test and are freed by it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/shell/ShellFolder.h"
#include "platform/shell/tests/ShellTestUtil.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/system/Uuid.h"

using shelltest::Fresh;
using shelltest::Win;
using shelltest::Write;

namespace {

// A list without a path gives a marker instead of an empty text. Windows names cannot contain < or
// >, so the marker is never mistaken for a real path.
std::wstring PathOf(PCIDLIST_ABSOLUTE list) {
  WCHAR path[MAX_PATH] = {};
  if (!SHGetPathFromIDListW(list, path)) return L"<none>";
  return path;
}

// Walks from id to id until the terminator, which is not counted, so the empty list gives 0.
int IdCount(PCUIDLIST_RELATIVE list) {
  int n = 0;
  for (; !ILIsEmpty(list); list = ILGetNext(list)) ++n;
  return n;
}

}  // namespace

TEST(ShellItemIdList, PathRoundTrips) {
  std::string dir = Fresh("round");
  Write(dir + "/Rock Music/Ärger & Co/Lied #1 (live).mp3", "x");
  Write(dir + "/plain.txt", "x");
  struct Case {
    std::wstring given;
    std::wstring back;
    // Zero means that no count is fixed here, because it depends on how deep the test directory
    // lies; the loop then works it out from `back`.
    int ids;  // computer, drive, then one per component
  } cases[] = {
      {L"C:\\", L"C:\\", 2},
      {L"c:\\", L"C:\\", 2},
      {Win(dir + "/plain.txt"), Win(dir + "/plain.txt"), 0},
      {Win(dir + "/PLAIN.TXT"), Win(dir + "/plain.txt"), 0},  // the spelling on disk
      {Win(dir + "/Rock Music/Ärger & Co/Lied #1 (live).mp3"), Win(dir + "/Rock Music/Ärger & Co/Lied #1 (live).mp3"), 0},
      {Win(dir + "/rock music/") , Win(dir + "/Rock Music"), 0},
      {Win(dir + "/Rock Music/../plain.txt"), Win(dir + "/plain.txt"), 0},
  };
  for (const Case& c : cases) {
    PIDLIST_ABSOLUTE list = ILCreateFromPathW(c.given.c_str());
    ASSERT_NE(list, nullptr) << c.given;
    EXPECT_EQ(PathOf(list), c.back) << c.given;
    if (c.ids) {
      EXPECT_EQ(IdCount(list), c.ids) << c.given;
    } else {
      size_t separators = 0;
      // substr(3) drops the drive prefix, so n separators left over mean n + 1 components. For
      // Z:\a\b.txt the rest is a\b.txt with one separator: 2 + 1 + 1 = 4 ids.
      for (wchar_t ch : c.back.substr(3)) separators += ch == L'\\';
      EXPECT_EQ(IdCount(list), 2 + 1 + static_cast<int>(separators)) << c.given;
    }
    // The same through the parser.
    PIDLIST_ABSOLUTE parsed = nullptr;
    ASSERT_EQ(SHParseDisplayName(c.given.c_str(), nullptr, &parsed, 0, nullptr), S_OK) << c.given;
    EXPECT_TRUE(ILIsEqual(list, parsed)) << c.given;
    ILFree(parsed);
    ILFree(list);
  }
}

// The error tells where a path breaks. A missing last component is "file not found", while a
// missing parent, or a file used as a parent, is "path not found".
TEST(ShellItemIdList, MissingAndBadPaths) {
  std::string dir = Fresh("missing");
  Write(dir + "/file.txt", "x");
  struct Case {
    std::wstring path;
    HRESULT hr;
  } cases[] = {
      {Win(dir + "/nothing.txt"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
      {Win(dir + "/nothing/file.txt"), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
      {Win(dir + "/file.txt/below"), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
      {Win(dir) + L"\\*.txt", HRESULT_FROM_WIN32(ERROR_INVALID_NAME)},
      {L"Q:\\unmapped", HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
      {L"\\\\serveronly", HRESULT_FROM_WIN32(ERROR_BAD_NETPATH)},
      {L"\\\\no-such-server-here\\share", HRESULT_FROM_WIN32(ERROR_BAD_NETPATH)},
  };
  for (const Case& c : cases) {
    // Starts out non-null so that the null check below proves that the failing call itself clears
    // its output.
    PIDLIST_ABSOLUTE list = reinterpret_cast<PIDLIST_ABSOLUTE>(1);
    EXPECT_EQ(SHParseDisplayName(c.path.c_str(), nullptr, &list, 0, nullptr), c.hr) << c.path;
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(ILCreateFromPathW(c.path.c_str()), nullptr) << c.path;
  }
  PIDLIST_ABSOLUTE list = nullptr;
  EXPECT_EQ(SHParseDisplayName(nullptr, nullptr, &list, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(SHParseDisplayName(L"C:\\", nullptr, nullptr, 0, nullptr), E_INVALIDARG);
}

TEST(ShellItemIdList, HelpersWorkOnTheBytes) {
  std::string dir = Fresh("helpers");
  Write(dir + "/Sub/song.mp3", "x");
  PIDLIST_ABSOLUTE song = ILCreateFromPathW(Win(dir + "/Sub/song.mp3").c_str());
  PIDLIST_ABSOLUTE sub = ILCreateFromPathW(Win(dir + "/Sub").c_str());
  ASSERT_NE(song, nullptr);
  ASSERT_NE(sub, nullptr);

  // The size is the sum of the ids and the 2-byte terminator.
  UINT sum = 2;
  // cb includes its own two bytes, so an id with 3 bytes of data adds 5; only the terminator has
  // to be counted apart.
  for (PCUIDLIST_RELATIVE at = song; !ILIsEmpty(at); at = ILGetNext(at)) sum += at->mkid.cb;
  EXPECT_EQ(ILGetSize(song), sum);
  EXPECT_EQ(ILGetSize(nullptr), 0u);

  // A list is self-contained: a byte copy anywhere else means the same item.
  std::vector<BYTE> stored(ILGetSize(song) + 1);
  // The spare byte in front puts the copy at an odd address, so the 16-bit sizes inside have to be
  // readable without alignment.
  std::memcpy(stored.data() + 1, song, ILGetSize(song));  // deliberately misaligned
  auto* copy = reinterpret_cast<PCIDLIST_ABSOLUTE>(stored.data() + 1);
  EXPECT_EQ(PathOf(copy), Win(dir + "/Sub/song.mp3"));
  EXPECT_TRUE(ILIsEqual(copy, song));

  // Parent + last id == the whole list.
  PCUITEMID_CHILD last = ILFindLastID(song);
  // `last` points into the memory of `song`. It is valid only as long as `song` is, and is not
  // freed by itself.
  PIDLIST_ABSOLUTE joined = ILCombine(sub, last);
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(ILGetSize(joined), ILGetSize(song));
  EXPECT_EQ(std::memcmp(joined, song, ILGetSize(song)), 0);
  EXPECT_TRUE(ILIsParent(sub, song, TRUE));
  // FALSE accepts a parent at any distance, so the reversed pair fails even under the looser test.
  EXPECT_FALSE(ILIsParent(song, sub, FALSE));

  // ILRemoveLastID shortens a list in place, so a clone is cut and `song` stays whole for the
  // checks further down.
  PIDLIST_RELATIVE cut = ILClone(song);
  ASSERT_TRUE(ILRemoveLastID(cut));
  EXPECT_TRUE(ILIsEqual(cut, sub));
  EXPECT_FALSE(ILIsEqual(cut, song));
  EXPECT_EQ(PathOf(cut), Win(dir + "/Sub"));
  // Cutting down to the desktop: then nothing more to cut.
  while (ILRemoveLastID(cut)) {
  }
  EXPECT_TRUE(ILIsEmpty(cut));
  // An empty list is still an allocation of its own, holding just the terminator, and has to be
  // freed like the others.
  EXPECT_EQ(ILGetSize(cut), 2u);

  // File names compare without case, as Windows file systems do.
  PIDLIST_ABSOLUTE other = ILCreateFromPathW(Win(dir + "/sub/SONG.MP3").c_str());
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(ILIsEqual(other, song));
  PITEMID_CHILD first = ILCloneFirst(song);
  EXPECT_EQ(IdCount(first), 1);
  EXPECT_EQ(ILCombine(nullptr, nullptr), nullptr);

  for (void* p : {static_cast<void*>(song), static_cast<void*>(sub), static_cast<void*>(joined),
                  static_cast<void*>(cut), static_cast<void*>(other), static_cast<void*>(first)})
    CoTaskMemFree(p);
}

TEST(ShellItemIdList, SpecialFolderLocations) {
  PIDLIST_ABSOLUTE desktop = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop), S_OK);
  EXPECT_TRUE(ILIsEmpty(desktop));
  WCHAR folder[MAX_PATH] = {};
  ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY | CSIDL_FLAG_CREATE, nullptr, 0, folder), S_OK);
  EXPECT_EQ(PathOf(desktop), folder);  // the desktop's own path is its folder
  ILFree(desktop);

  PIDLIST_ABSOLUTE computer = nullptr;
  ASSERT_EQ(SHGetFolderLocation(nullptr, CSIDL_DRIVES, nullptr, 0, &computer), S_OK);
  EXPECT_EQ(IdCount(computer), 1);
  EXPECT_EQ(PathOf(computer), L"<none>");  // virtual: no path
  PIDLIST_ABSOLUTE known = nullptr;
  ASSERT_EQ(SHGetKnownFolderIDList(FOLDERID_ComputerFolder, 0, nullptr, &known), S_OK);
  EXPECT_TRUE(ILIsEqual(known, computer));
  ILFree(known);
  ILFree(computer);

  for (int csidl : {CSIDL_PERSONAL, CSIDL_MYMUSIC, CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_COMMON_APPDATA}) {
    WCHAR path[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE comes first so that the folder exists by the time its list is asked for.
    ASSERT_EQ(SHGetFolderPathW(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK) << csidl;
    PIDLIST_ABSOLUTE list = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, csidl, &list), S_OK) << csidl;
    EXPECT_EQ(PathOf(list), path) << csidl;
    ILFree(list);
  }
  PIDLIST_ABSOLUTE music = nullptr;
  ASSERT_EQ(SHGetKnownFolderIDList(FOLDERID_Music, 0, nullptr, &music), S_OK);
  WCHAR musicPath[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_MYMUSIC, nullptr, 0, musicPath);
  EXPECT_EQ(PathOf(music), musicPath);
  ILFree(music);

  // Virtual folders that do not exist here fail as they fail on Windows without them.
  for (int csidl : {CSIDL_BITBUCKET, CSIDL_CONTROLS, CSIDL_PRINTERS, CSIDL_NETWORK}) {
    PIDLIST_ABSOLUTE list = reinterpret_cast<PIDLIST_ABSOLUTE>(1);
    EXPECT_TRUE(FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list))) << csidl;
    EXPECT_EQ(list, nullptr);
  }
  EXPECT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, nullptr), E_INVALIDARG);
}

// The bytes form a proper list, so only the kind can be the reason for refusal: size 5 covers two
// size bytes, the kind byte and two data bytes, and a zero size follows.
TEST(ShellItemIdList, ForeignListsAreRefused) {
  // An id this layer did not make (kind byte 0x77) resolves to nothing.
  BYTE bytes[] = {5, 0, 0x77, 'a', 'b', 0, 0};
  auto* foreign = reinterpret_cast<PCIDLIST_ABSOLUTE>(bytes);
  // Filled beforehand so that the check of path[0] shows that the failed call emptied the buffer.
  WCHAR path[MAX_PATH] = {L'x'};
  EXPECT_FALSE(SHGetPathFromIDListW(foreign, path));
  EXPECT_EQ(path[0], 0);
  EXPECT_FALSE(SHGetPathFromIDListW(nullptr, path));
  IShellFolder* parent = nullptr;
  EXPECT_EQ(SHBindToParent(foreign, IID_IShellFolder, reinterpret_cast<void**>(&parent), nullptr), E_INVALIDARG);
  EXPECT_EQ(parent, nullptr);
}
