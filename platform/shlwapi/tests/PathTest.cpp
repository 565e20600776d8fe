// Path functions against the examples of their Windows documentation and
// the edge cases the program relies on.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>

#include "platform/shlwapi/Shlwapi.h"
#include "platform/testing/TestEnv.h"

namespace {

// Checks the shlwapi path functions mostly through tables: a row holds an input and the expected
// result, a loop runs the rows, and single checks after it cover null arguments, full buffers and
// edits in place. Nearly everything works on text alone; one test creates a directory and a file
// under the test root and reaches them through the Z: drive, with W widening the host path byte by
// byte, which suits ASCII names. The tests do not depend on each other, but within a test a buffer
// often carries its content from one check to the next, so the order of those lines matters. The
// last test calls the wildcard matcher beneath PathMatchSpecW directly.
std::wstring W(const char* s) { return std::wstring(s, s + strlen(s)); }

TEST(ShlwapiPath, CombineJoinsAndCanonicalises) {
  // Either part may be null. A file with its own drive or share replaces the directory, while one
  // that starts with a single backslash keeps the directory's root: "C:\a\b" and "\x" give "C:\x".
  // Parent steps stop at the share, so "..\..\b" under "\\srv\share\a" ends as "\\srv\share\b".
  struct Case {
    const wchar_t* dir;
    const wchar_t* file;
    const wchar_t* expected;
  } cases[] = {
      {L"C:", L"One\\Two\\Three", L"C:\\One\\Two\\Three"},  // documented example
      {L"C:\\", L"One\\Two\\Three", L"C:\\One\\Two\\Three"},
      {L"C:\\a", L"b", L"C:\\a\\b"},
      {L"C:\\a\\", L"..\\b", L"C:\\b"},
      {L"C:\\a\\b", L"\\x", L"C:\\x"},
      {L"C:\\a", L"D:\\x", L"D:\\x"},
      {L"C:\\a", L"\\\\srv\\share\\x", L"\\\\srv\\share\\x"},
      {L"\\\\srv\\share\\a", L"..\\..\\b", L"\\\\srv\\share\\b"},
      {nullptr, L"a\\b", L"a\\b"},
      {L"C:\\a", nullptr, L"C:\\a"},
      {L"C:\\a", L"", L"C:\\a"},
      {L"a", L".\\b\\", L"a\\b\\"},
  };
  for (const auto& c : cases) {
    wchar_t out[MAX_PATH];
    // On success the call returns the caller's own buffer. The assertion ends the test on a null
    // return, as the buffer has no content of its own to compare.
    ASSERT_EQ(PathCombineW(out, c.dir, c.file), out) << (c.dir ? c.dir : L"(null)");
    EXPECT_STREQ(out, c.expected);
  }
  // The buffer starts non-empty so that the check below proves a failing call clears it.
  wchar_t out[MAX_PATH] = L"x";
  EXPECT_EQ(PathCombineW(out, nullptr, nullptr), nullptr);
  EXPECT_STREQ(out, L"");
  // With "C:\" in front this makes 303 characters, more than MAX_PATH (260) allows.
  std::wstring longName(300, L'a');
  EXPECT_EQ(PathCombineW(out, L"C:\\", longName.c_str()), nullptr);
  EXPECT_STREQ(out, L"");
}

TEST(ShlwapiPath, CanonicalizeDocumentedExamples) {
  // A ".." removes the component before it but never the root. In the fourth row name_3 goes with
  // the first ".." and name_4 with the last, leaving "A:\name_1\name_2". A trailing backslash in
  // the input survives, and an empty path becomes "\".
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"A:\\name_1\\.\\name_2\\..\\name_3", L"A:\\name_1\\name_3"},
      {L"A:\\name_1\\..\\name_2\\.\\name_3", L"A:\\name_2\\name_3"},
      {L"A:\\name_1\\name_2\\.\\name_3\\..\\name_4", L"A:\\name_1\\name_2\\name_4"},
      {L"A:\\name_1\\.\\name_2\\.\\name_3\\..\\name_4\\..", L"A:\\name_1\\name_2"},
      {L"C:\\..", L"C:\\"},
      {L"C:\\a\\..\\..\\..", L"C:\\"},
      {L"C:", L"C:\\"},
      {L"", L"\\"},
      {L"a\\.\\b\\", L"a\\b\\"},        // the path class's "AppendDir"
      {L"\\a\\b\\..", L"\\a"},           // and its "GotoParent"
      {L"C:\\a\\b\\x\\..\\", L"C:\\a\\b\\"},
      {L"\\\\srv\\share\\..\\x", L"\\\\srv\\share\\x"},
      {L"C:\\a\\.", L"C:\\a"},
  };
  for (const auto& c : cases) {
    wchar_t out[MAX_PATH];
    ASSERT_TRUE(PathCanonicalizeW(out, c.in)) << c.in;
    EXPECT_STREQ(out, c.out) << c.in;
  }
  wchar_t out[MAX_PATH];
  EXPECT_FALSE(PathCanonicalizeW(out, nullptr));
  // Three characters more than MAX_PATH, so the result cannot fit and the call must fail rather
  // than cut it.
  std::wstring tooLong = L"C:\\" + std::wstring(MAX_PATH, L'x');
  EXPECT_FALSE(PathCanonicalizeW(out, tooLong.c_str()));
}

TEST(ShlwapiPath, RelativePathTo) {
  // The attribute decides whether the last component of the start is itself a folder. From
  // "C:\a\b\file.txt", marked as a file, the start is "C:\a\b": one ".." reaches the common
  // "C:\a", then "c\x.txt" follows. FolderC, marked as a directory, counts as a level, so that row
  // needs two steps up.
  struct Case {
    const wchar_t* from;
    DWORD fromAttr;
    const wchar_t* to;
    DWORD toAttr;
    const wchar_t* expected;  // null: no relative path
  } cases[] = {
      // documented example
      {L"c:\\FolderA\\FolderB\\FolderC", 0x10, L"c:\\FolderA\\FolderD\\FolderE", 0x10, L"..\\..\\FolderD\\FolderE"},
      {L"C:\\a\\b\\file.txt", 0x80, L"C:\\a\\c\\x.txt", 0x80, L"..\\c\\x.txt"},
      {L"c:\\a", 0x10, L"c:\\a\\b", 0x10, L".\\b"},
      {L"c:\\a\\b", 0x10, L"C:\\A", 0x10, L".."},
      {L"c:\\", 0x10, L"c:\\x\\y.mp3", 0x80, L".\\x\\y.mp3"},
      {L"\\\\srv\\share\\a", 0x10, L"\\\\srv\\share\\b", 0x10, L"..\\b"},
      {L"C:\\a", 0x10, L"D:\\a", 0x10, nullptr},
      {L"a\\b", 0x10, L"C:\\a", 0x10, nullptr},
  };
  for (const auto& c : cases) {
    // The initial text matches no expected result, so a call that succeeds without writing is
    // caught. For rows without a relative path the buffer is not checked.
    wchar_t out[MAX_PATH] = L"junk";
    BOOL ok = PathRelativePathToW(out, c.from, c.fromAttr, c.to, c.toAttr);
    EXPECT_EQ(ok != FALSE, c.expected != nullptr) << c.from << L" -> " << c.to;
    if (c.expected) {
      EXPECT_STREQ(out, c.expected) << c.from << L" -> " << c.to;
    }
  }
}

TEST(ShlwapiPath, MatchSpec) {
  // "*.*" also matches a name without a dot, as on Windows. A ';' separates specs, and blanks
  // before a spec are skipped.
  struct Case {
    const wchar_t* file;
    const wchar_t* spec;
    bool match;
  } cases[] = {
      {L"file.txt", L"*.txt", true},    {L"FILE.TXT", L"*.txt", true},     {L"file.txt", L"*.doc", false},
      {L"file", L"*.*", true},          {L"a.b.c", L"*.c", true},          {L"abc", L"a?c", true},
      {L"abc", L"a?", false},           {L"abc", L"*", true},              {L"", L"*", true},
      {L"x.mp3", L"*.wav;*.mp3", true}, {L"x.mp3", L"*.wav; *.mp3", true}, {L"x.ogg", L"*.wav;*.mp3", false},
      {L"song.mp3", L"s*g.m?3", true},  {L"song.mp3x", L"*.mp3", false},
  };
  for (const auto& c : cases) EXPECT_EQ(PathMatchSpecW(c.file, c.spec) != FALSE, c.match) << c.file << L" " << c.spec;
  EXPECT_EQ(PathMatchSpecExW(L"x.mp3", L"*.wav;*.mp3", PMSF_NORMAL), S_FALSE);  // one spec, with a ';' in it
  // These calls return an HRESULT, and S_FALSE for "no match" is a success code too, so the exact
  // value has to be compared.
  EXPECT_EQ(PathMatchSpecExW(L"x.mp3", L"*.wav;*.mp3", PMSF_MULTIPLE), S_OK);
  // With the blank kept, the second spec asks for a name that starts with a space.
  EXPECT_EQ(PathMatchSpecExW(L"x.mp3", L"*.wav; *.mp3", PMSF_MULTIPLE | PMSF_DONT_STRIP_SPACES), S_FALSE);
}

TEST(ShlwapiPath, NamesAndExtensions) {
  // A dot counts only in the last component, so "C:\dir.x\file" has no extension. A drive colon
  // separates like a backslash, and a trailing backslash stays with the name: "C:\a\b\" gives
  // "b\".
  struct Case {
    const wchar_t* path;
    const wchar_t* name;
    const wchar_t* ext;
  } cases[] = {
      {L"C:\\TEST\\FILE.TXT", L"FILE.TXT", L".TXT"},  // documented
      {L"file", L"file", L""},
      {L"C:\\dir.x\\file", L"file", L""},
      {L"file.tar.gz", L"file.tar.gz", L".gz"},
      {L"C:\\a\\b\\", L"b\\", L""},
      {L"C:b.mp3", L"b.mp3", L".mp3"},
      {L"track.01 final", L"track.01 final", L""},  // a space after the dot: no extension
  };
  for (const auto& c : cases) {
    // Where there is no extension the call returns the end of the string, not null, hence the
    // empty text in the table.
    EXPECT_STREQ(PathFindFileNameW(c.path), c.name) << c.path;
    EXPECT_STREQ(PathFindExtensionW(c.path), c.ext) << c.path;
  }
  wchar_t buf[MAX_PATH] = L"file";
  EXPECT_TRUE(PathAddExtensionW(buf, L".txt"));
  EXPECT_STREQ(buf, L"file.txt");
  // The buffer already ends in ".txt" from the call above, and an existing extension is never
  // added to.
  EXPECT_FALSE(PathAddExtensionW(buf, L".doc"));
  wcscpy(buf, L"prog");
  // A null extension stands for ".exe".
  EXPECT_TRUE(PathAddExtensionW(buf, nullptr));
  EXPECT_STREQ(buf, L"prog.exe");
  wcscpy(buf, L"C:\\a\\f.doc");
  EXPECT_TRUE(PathRenameExtensionW(buf, L".txt"));
  EXPECT_STREQ(buf, L"C:\\a\\f.txt");
  wcscpy(buf, L"f");
  // Renaming a name without an extension appends the new one.
  EXPECT_TRUE(PathRenameExtensionW(buf, L".mp3"));
  EXPECT_STREQ(buf, L"f.mp3");
  PathRemoveExtensionW(buf);
  EXPECT_STREQ(buf, L"f");
  wcscpy(buf, L"c:\\dir\\file.txt");
  PathStripPathW(buf);
  EXPECT_STREQ(buf, L"file.txt");
  // 257 characters plus the 4 of ".mp3" make 261, too long for MAX_PATH with its null.
  std::wstring nearly(MAX_PATH - 3, L'x');
  wcscpy(buf, nearly.c_str());
  EXPECT_FALSE(PathRenameExtensionW(buf, L".mp3"));
}

TEST(ShlwapiPath, RemoveFileSpecAndStripToRoot) {
  // "removed" tells whether the text changed, which an empty parent does not rule out: "a" becomes
  // empty and counts, while "C:\" stays as it is and does not.
  struct Case {
    const wchar_t* in;
    const wchar_t* parent;
    bool removed;
    const wchar_t* root;
  } cases[] = {
      {L"C:\\a\\b.txt", L"C:\\a", true, L"C:\\"},
      {L"C:\\a.txt", L"C:\\", true, L"C:\\"},
      {L"C:\\", L"C:\\", false, L"C:\\"},
      {L"\\a", L"\\", true, L"\\"},
      {L"a", L"", true, L""},
      {L"\\\\srv\\share\\x", L"\\\\srv\\share", true, L"\\\\srv\\share"},
  };
  for (const auto& c : cases) {
    wchar_t buf[MAX_PATH];
    wcscpy(buf, c.in);
    EXPECT_EQ(PathRemoveFileSpecW(buf) != FALSE, c.removed) << c.in;
    EXPECT_STREQ(buf, c.parent) << c.in;
    // Both functions edit the buffer in place, so the input is copied in again before the second
    // one.
    wcscpy(buf, c.in);
    // An empty root in the table means that the path has none: the call returns FALSE and empties
    // the buffer.
    EXPECT_EQ(PathStripToRootW(buf) != FALSE, *c.root != 0) << c.in;
    EXPECT_STREQ(buf, c.root) << c.in;
  }
}

TEST(ShlwapiPath, RootsAndKinds) {
  // An empty skip text means that nothing follows the root, which differs from null for no root to
  // skip. Drives count from A as 0, so "C:" is 2 and "z:" is 25, with -1 for none. "z:" alone has
  // a drive, yet it is neither a root nor relative.
  struct Case {
    const wchar_t* path;
    bool root, unc, uncServer, uncShare, relative;
    int drive;
    const wchar_t* skip;  // after the root; null when there is none; "?" not checked
  } cases[] = {
      {L"C:\\", true, false, false, false, false, 2, L""},
      {L"c:\\a\\b", false, false, false, false, false, 2, L"a\\b"},
      {L"\\", true, false, false, false, false, -1, nullptr},
      {L"\\a", false, false, false, false, false, -1, nullptr},
      {L"\\\\srv", true, true, true, false, false, -1, nullptr},
      {L"\\\\srv\\share", true, true, false, true, false, -1, nullptr},
      {L"\\\\srv\\share\\x", false, true, false, false, false, -1, L"x"},
      {L"\\\\srv\\share\\", false, true, false, false, false, -1, L""},
      {L"\\\\srv\\", false, true, false, false, false, -1, nullptr},  // documented: not a root
      {L"\\\\", true, true, true, false, false, -1, nullptr},
      {L"\\\\?\\UNC\\srv\\s", false, true, false, false, false, -1, L"?"},
      {L"\\\\?\\C:\\x", false, false, false, false, false, 2, L"?"},
      {L"a\\b", false, false, false, false, true, -1, nullptr},
      {L"z:", false, false, false, false, false, 25, nullptr},
      {L"", false, false, false, false, true, -1, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathIsRootW(c.path) != FALSE, c.root) << c.path;
    EXPECT_EQ(PathIsUNCW(c.path) != FALSE, c.unc) << c.path;
    // For these rows a network path and a UNC path are the same thing, so one column serves both.
    EXPECT_EQ(PathIsNetworkPathW(c.path) != FALSE, c.unc) << c.path;
    EXPECT_EQ(PathIsUNCServerW(c.path) != FALSE, c.uncServer) << c.path;
    EXPECT_EQ(PathIsUNCServerShareW(c.path) != FALSE, c.uncShare) << c.path;
    EXPECT_EQ(PathIsRelativeW(c.path) != FALSE, c.relative) << c.path;
    EXPECT_EQ(PathGetDriveNumberW(c.path), c.drive) << c.path;
    LPWSTR skip = PathSkipRootW(c.path);
    if (!c.skip) {
      EXPECT_EQ(skip, nullptr) << c.path;
    } else if (wcscmp(c.skip, L"?") != 0) {
      // Stops here on null, because the text behind the pointer is compared next.
      ASSERT_NE(skip, nullptr) << c.path;
      EXPECT_STREQ(skip, c.skip) << c.path;
    }
  }
  EXPECT_TRUE(PathIsURLW(L"http://x"));
  EXPECT_TRUE(PathIsURLW(L"file:///C:/x"));
  EXPECT_TRUE(PathIsURLW(L"mailto:a@b"));
  // A single letter before the colon is a drive, not a scheme.
  EXPECT_FALSE(PathIsURLW(L"C:\\x"));
  EXPECT_FALSE(PathIsURLW(L"x"));
  // Exactly enough for "C:\" and the null.
  wchar_t root[4];
  EXPECT_STREQ(PathBuildRootW(root, 2), L"C:\\");
  // Drive numbers end at 25 for Z, so 26 gives an empty string.
  EXPECT_STREQ(PathBuildRootW(root, 26), L"");
}

TEST(ShlwapiPath, CommonPrefixAndSameRoot) {
  // The prefix is made of whole components and compared without case, but spelled as in the first
  // path. "C:\ab" and "C:\abc" therefore share just "C:\". The root keeps its backslash, while
  // "C:\win" has none at the end.
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    const wchar_t* prefix;
  } cases[] = {
      {L"C:\\win\\desktop\\temp.txt", L"c:\\win\\tray\\sample.txt", L"C:\\win"},  // documented
      {L"C:\\a", L"C:\\b", L"C:\\"},
      {L"C:\\a", L"D:\\a", L""},
      {L"\\\\srv\\share\\a", L"\\\\SRV\\share\\b", L"\\\\srv\\share"},
      {L"a\\b\\c", L"a\\b\\d", L"a\\b"},
      {L"C:\\ab", L"C:\\abc", L"C:\\"},
      {L"C:\\a\\b", L"C:\\a\\b", L"C:\\a\\b"},
  };
  for (const auto& c : cases) {
    wchar_t out[MAX_PATH];
    // The return value is the prefix length without the null, 0 when nothing is shared.
    EXPECT_EQ(PathCommonPrefixW(c.a, c.b, out), static_cast<int>(wcslen(c.prefix))) << c.a << L" " << c.b;
    EXPECT_STREQ(out, c.prefix) << c.a << L" " << c.b;
  }
  EXPECT_TRUE(PathIsPrefixW(L"C:\\a", L"C:\\a\\b"));
  // The match must end at a component boundary, though "C:\a" is a textual prefix of "C:\ab".
  EXPECT_FALSE(PathIsPrefixW(L"C:\\a", L"C:\\ab"));
  EXPECT_TRUE(PathIsSameRootW(L"C:\\a", L"c:\\b"));
  EXPECT_FALSE(PathIsSameRootW(L"C:\\a", L"D:\\a"));
  EXPECT_TRUE(PathIsSameRootW(L"\\\\s\\sh\\a", L"\\\\S\\sh\\b"));
  // The share belongs to the root, so two shares of one server differ.
  EXPECT_FALSE(PathIsSameRootW(L"\\\\s\\sh\\a", L"\\\\s\\other\\b"));
  // Relative paths have no root, so even equal ones do not share one.
  EXPECT_FALSE(PathIsSameRootW(L"a", L"a"));
}

TEST(ShlwapiPath, BackslashesQuotesAndComponents) {
  wchar_t buf[MAX_PATH] = L"C:\\a";
  LPWSTR end = PathAddBackslashW(buf);
  EXPECT_STREQ(buf, L"C:\\a\\");
  // The result points at the terminating null: "C:\a\" has 5 characters.
  EXPECT_EQ(end, buf + 5);
  EXPECT_EQ(PathAddBackslashW(buf), buf + 5);  // already there
  wchar_t empty[MAX_PATH] = L"";
  // An empty path is not turned into "\", and the returned end is the start of the buffer.
  EXPECT_EQ(PathAddBackslashW(empty), empty);
  EXPECT_STREQ(empty, L"");
  // 259 characters and the null fill the whole buffer.
  std::wstring full(MAX_PATH - 1, L'x');
  wcscpy(buf, full.c_str());
  EXPECT_EQ(PathAddBackslashW(buf), nullptr);  // no room in MAX_PATH

  wcscpy(buf, L"C:\\a\\");
  // The result points to where the backslash stood, index 4, which now holds the null.
  EXPECT_EQ(PathRemoveBackslashW(buf), buf + 4);
  EXPECT_STREQ(buf, L"C:\\a");
  wcscpy(buf, L"C:\\");
  PathRemoveBackslashW(buf);
  EXPECT_STREQ(buf, L"C:\\");  // a root keeps it

  wcscpy(buf, L"C:\\a b\\c.exe");
  EXPECT_TRUE(PathQuoteSpacesW(buf));
  EXPECT_STREQ(buf, L"\"C:\\a b\\c.exe\"");
  // Undoes the quoting left in the buffer by the check above.
  EXPECT_TRUE(PathUnquoteSpacesW(buf));
  EXPECT_STREQ(buf, L"C:\\a b\\c.exe");
  wcscpy(buf, L"C:\\ab");
  // Without a space there is nothing to quote, and the unquote that follows finds no quotes to
  // take off.
  EXPECT_FALSE(PathQuoteSpacesW(buf));
  EXPECT_FALSE(PathUnquoteSpacesW(buf));

  EXPECT_STREQ(PathFindNextComponentW(L"c:\\path1\\path2\\file.txt"), L"path1\\path2\\file.txt");
  EXPECT_STREQ(PathFindNextComponentW(L"path2\\file.txt"), L"file.txt");
  // The last component gives the empty end of the string; null is kept for an empty path, so a
  // loop over the components can tell when to stop.
  EXPECT_STREQ(PathFindNextComponentW(L"file.txt"), L"");
  EXPECT_EQ(PathFindNextComponentW(L""), nullptr);

  wcscpy(buf, L"name_1\\name_2");
  EXPECT_TRUE(PathAppendW(buf, L"name_3"));  // documented
  EXPECT_STREQ(buf, L"name_1\\name_2\\name_3");
  // Unlike in PathCombineW, a leading backslash in the appended part does not go back to the root:
  // "\b\..\c" lands under "C:\a".
  wcscpy(buf, L"C:\\a");
  EXPECT_TRUE(PathAppendW(buf, L"\\b\\..\\c"));
  EXPECT_STREQ(buf, L"C:\\a\\c");
}

TEST(ShlwapiPath, CompactPathKeepsTheFileName) {
  const wchar_t* src = L"C:\\path1\\path2\\sample.txt";
  // The limit counts the null, so 18 leaves 17 characters, exactly the length of
  // "C:\...\sample.txt". As it shrinks, the leading directories go first, then the directory part
  // as a whole, then the end of the file name, and at 3 just two dots are left.
  struct Case {
    UINT max;
    const wchar_t* out;
  } cases[] = {
      {40, L"C:\\path1\\path2\\sample.txt"},
      {18, L"C:\\...\\sample.txt"},
      {15, L"...\\sample.txt"},
      {10, L"sample..."},
      {3, L".."},
  };
  for (const auto& c : cases) {
    wchar_t out[128];
    ASSERT_TRUE(PathCompactPathExW(out, src, c.max, 0)) << c.max;
    EXPECT_STREQ(out, c.out) << c.max;
    // Strictly less, because the null takes one of the allowed characters.
    EXPECT_LT(wcslen(out), c.max);
  }
  wchar_t out[128];
  ASSERT_TRUE(PathCompactPathExW(out, L"My Filename", 10, 0));  // documented example
  EXPECT_STREQ(out, L"My Fil...");
  // Forward slashes separate components too and are kept in the shortened path.
  ASSERT_TRUE(PathCompactPathExW(out, L"/home/someone/music/track.mp3", 22, 0));
  EXPECT_STREQ(out, L"/home/.../track.mp3");
}

TEST(ShlwapiPath, FileExistsAndIsDirectoryThroughTheDriveMapping) {
  std::string root = sonvera::testing::TestRoot();
  std::string dir = root + "/shlwapi-dir";
  // The result is not needed: a directory that already exists serves as well, and if there is none
  // the checks below fail.
  mkdir(dir.c_str(), 0700);
  // The temporary stream is destroyed at the end of the statement, so the file is written and
  // closed before it is looked up.
  std::ofstream(dir + "/file.txt") << "x";
  // Z: is the host's "/".
  std::wstring mapped = L"Z:" + W(dir.c_str());
  for (auto& c : mapped)
    if (c == L'/') c = L'\\';
  EXPECT_TRUE(PathFileExistsW(mapped.c_str()));
  // The call returns the directory attribute bit rather than TRUE, so the value itself is
  // compared.
  EXPECT_EQ(PathIsDirectoryW(mapped.c_str()), 0x10);
  std::wstring file = mapped + L"\\file.txt";
  EXPECT_TRUE(PathFileExistsW(file.c_str()));
  EXPECT_FALSE(PathIsDirectoryW(file.c_str()));
  std::wstring upper = mapped + L"\\FILE.TXT";  // names ignore case, as on Windows
  EXPECT_TRUE(PathFileExistsW(upper.c_str()));
  std::wstring missing = mapped + L"\\missing.txt";
  EXPECT_FALSE(PathFileExistsW(missing.c_str()));
  EXPECT_FALSE(PathIsDirectoryW(missing.c_str()));
  EXPECT_FALSE(PathFileExistsW(L""));
  EXPECT_FALSE(PathFileExistsW(nullptr));
}

}  // namespace

// The single-spec match under PathMatchSpec, as any text's wildcard match:
// case ignored in every script or exact, "*.*" without the file-name rule,
// and a pattern of many stars over a long text answered at once.
TEST(ShlwapiPath, MatchWildcardOverAnyText) {
  // Several rows come in pairs that differ just in the case flag, so folding is shown to happen
  // when asked for and not otherwise. "*.*" needs a real dot here: "Rock FM" fails, though
  // PathMatchSpecW accepts "file" for the same spec.
  const struct {
    const wchar_t* text;
    const wchar_t* spec;
    bool ignoreCase, match;
  } cases[] = {
      {L"Rock FM", L"rock*", true, true},         {L"Rock FM", L"rock*", false, false},
      {L"rock deep", L"rock*", false, true},      {L"\u00c4rzte Radio", L"\u00e4rzte*", true, true},
      {L"\u0420\u0430\u0434\u0438\u043e", L"\u0440\u0410\u0414*", true, true},
      {L"\u0420\u0430\u0434\u0438\u043e", L"\u0440\u0410\u0414*", false, false},
      {L"\u03a1\u03bf\u03ba", L"\u03c1?\u039a", true, true},
      {L"Rock FM", L"*.*", true, false},          {L"Radio 1.5", L"*.*", true, true},
      {L"a;b", L"a;b", true, true},               {L"xxaxxbxxc", L"*a*b*c", false, true},
      {L"xxaxxbxxcx", L"*a*b*c", false, false},   {L"", L"", false, true},
      {L"a", L"", false, false},                  {L"", L"*", false, true},
      {L"abc", L"a?c", false, true},              {L"ac", L"a?c", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sonvera::shlwapi::MatchWildcard(c.text, c.spec, c.ignoreCase), c.match)
        << std::wstring(c.text).size() << " " << c.ignoreCase;
  // PathMatchSpec itself folds those scripts too.
  EXPECT_TRUE(PathMatchSpecW(L"\u0420\u0410\u0414\u0418\u041e.MP3", L"\u0440\u0430\u0434\u0438\u043e.mp3"));
  // Back-tracking over every star's choices would take longer than the
  // universe's age here.
  const std::wstring text(4000, L'a');
  // A steady clock is not moved by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  // The text has no 'b', so the match fails wherever the stars are placed; that makes it the worst
  // case for a matcher that tries every placement.
  EXPECT_FALSE(sonvera::shlwapi::MatchWildcard(text.c_str(), L"*a*a*a*a*a*a*a*a*b", true));
  EXPECT_FALSE(PathMatchSpecW(text.c_str(), L"*a*a*a*a*a*a*a*a*b"));
  // Without the final "*b" the same pattern matches, which shows that the quick answer above is
  // not a blanket refusal of long texts.
  EXPECT_TRUE(PathMatchSpecW(text.c_str(), L"*a*a*a*a*a*a*a*a"));
  // The limit covers all three calls together.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
