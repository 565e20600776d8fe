/*
 * Pins how OvPath splits, rebuilds, compares and cleans drive, UNC, URL and relative paths. Most
 * tests walk a table whose rows hold an input and the expected results, and stream the input into
 * the failure message so that a broken row can be found. The tests of setters and of AppendDir
 * instead keep one object over several calls, so each expectation there builds on the calls before
 * it. Texts are compared as std::wstring, so contents count and not addresses.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/OvPath.h"
#include "platform/win32/resources/StringTable.h"

using namespace OvOSAL;

namespace {

std::wstring W(const OvString& s) { return std::wstring(static_cast<const wchar_t*>(s)); }
std::wstring W(const OvPath& p) { return W(p.ToString()); }

// Carries a resource number in the pointer value itself, the Win32 MAKEINTRESOURCE convention,
// which keeps such numbers within 16 bits. The result points at no text and must never be
// dereferenced.
const wchar_t* Id(unsigned id) { return reinterpret_cast<const wchar_t*>(static_cast<uintptr_t>(id)); }

}  // namespace

TEST(OvPathSplit, ComponentsByKind) {
  struct Case {
    const wchar_t* path;
    const wchar_t* root;
    const wchar_t* dir;
    const wchar_t* name;
    const wchar_t* ext;
  } cases[] = {
      {L"C:\\music\\song.mp3", L"C:", L"\\music\\", L"song", L".mp3"},
      {L"song", L"", L"", L"song", L""},
      {L"C:\\music\\rock\\", L"C:", L"\\music\\rock\\", L"", L""},
      {L"C:/music/a.b.c", L"C:", L"/music/", L"a.b", L".c"},
      {L"C:song.mp3", L"C:", L"", L"song", L".mp3"},  // drive-relative: no directory
      {L"C:\\", L"C:", L"\\", L"", L""},
      {L"\\music\\x.txt", L"", L"\\music\\", L"x", L".txt"},
      {L"dir\\.cfg", L"", L"dir\\", L"", L".cfg"},
      {L"C:\\\\music\\\\\\x.txt", L"C:", L"\\music\\", L"x", L".txt"},  // runs collapse in the copy
      {L"\\\\server\\share\\dir\\a.txt", L"\\\\server\\share", L"\\dir\\", L"a", L".txt"},
      {L"\\\\server\\share", L"\\\\server\\share", L"\\", L"", L""},
      {L"\\\\server\\share\\", L"\\\\server\\share", L"\\", L"", L""},
      {L"\\\\server", L"\\\\server", L"", L"", L""},
      {L"ftp://host/a/b.txt", L"ftp://host", L"/a/", L"b", L".txt"},
      {L"http://host", L"http://host", L"", L"", L""},
      {L"upnp://dev/x/y", L"upnp://dev", L"/x/", L"y", L""},
      {L"ftp://host/a.d/b", L"ftp://host", L"/a.d/", L"b", L""},
  };
  for (const Case& c : cases) {
    OvPath p(c.path);
    EXPECT_EQ(W(p.GetRoot()), c.root) << c.path;
    EXPECT_EQ(W(p.GetDir()), c.dir) << c.path;
    EXPECT_EQ(W(p.GetFileName()), c.name) << c.path;
    EXPECT_EQ(W(p.GetExt()), c.ext) << c.path;
    EXPECT_EQ(W(p), c.path) << "the full path keeps its text";
    // All four at once give the same answer as the lazy getters.
    OvString r, d, n, e;
    EXPECT_TRUE(OvPath(c.path).SplitPath(r, d, n, e));
    EXPECT_EQ(W(r), c.root) << c.path;
    EXPECT_EQ(W(n) + W(e), std::wstring(c.name) + c.ext) << c.path;
  }
}

TEST(OvPathSplit, OverlongComponentEmptiesAll) {
  // The separators count towards the limit: 1 + 254 + 1 is one more than the longest directory
  // accepted below.
  std::wstring dir = L"\\" + std::wstring(254, L'd') + L"\\";  // 256 characters
  OvPath p((L"C:" + dir + L"x.txt").c_str());
  // C: and x.txt would fit on their own, but one component that is too long empties all four, so
  // the caller gets no partial split.
  EXPECT_EQ(W(p.GetRoot()), L"");
  EXPECT_EQ(W(p.GetDir()), L"");
  EXPECT_EQ(W(p.GetFileName()), L"");
  EXPECT_EQ(W(p.GetExt()), L"");
  std::wstring fits = L"\\" + std::wstring(253, L'd') + L"\\";  // 255
  EXPECT_EQ(W(OvPath((L"C:" + fits + L"x.txt").c_str()).GetDir()), fits);
}

TEST(OvPathAssign, DriveLetterGetsItsRootAndFlagsReset) {
  // A bare drive letter with its colon gains a backslash and keeps its case. 1: is no drive and
  // stays as it is.
  EXPECT_EQ(W(OvPath(L"C:")), L"C:\\");
  EXPECT_EQ(W(OvPath(L"c:")), L"c:\\");
  EXPECT_EQ(W(OvPath(L"1:")), L"1:");
  EXPECT_EQ(W(OvPath(eDriveC)), L"C:\\");
  EXPECT_EQ(W(OvPath(eDriveNone)), L"");
  OvPath p(L"C:\\a\\b\\x.txt");
  ASSERT_TRUE(p.GotoParent());
  p = L"D:\\y\\z.doc";  // assignment drops the components GotoParent fixed
  EXPECT_EQ(W(p.GetDir()), L"\\y\\");
  EXPECT_EQ(W(p.GetFileName()), L"z");
}

TEST(OvPathAssign, ResourceIdentifiersAreLoaded) {
  // Must come before the first use of an id, because the texts are fetched from this table. 4799
  // has no entry, which the last check relies on.
  sonvera::win32::RegisterStringTable(nullptr, {{4711, L"C:\\Musik\\"}, {4712, L"Rock"}, {4713, L"mp3"}});
  OvPath p(Id(4711));
  EXPECT_EQ(W(p), L"C:\\Musik\\");
  OvPath q;
  q = Id(4711);
  EXPECT_EQ(W(q), L"C:\\Musik\\");
  EXPECT_TRUE(p.AppendDir(Id(4712)));
  EXPECT_EQ(W(p), L"C:\\Musik\\Rock\\");
  OvPath m;
  EXPECT_TRUE(m.MakePath(L"C:", Id(4712), L"song", Id(4713)));
  EXPECT_EQ(W(m), L"C:\\Rock\\song.mp3");
  // A missing resource is an empty text.
  EXPECT_TRUE(OvPath(Id(4799)).IsEmpty());
}

TEST(OvPathDrive, NumbersAndStepping) {
  EXPECT_EQ(W(OvPath::GetRootFromDriveNumber(eDriveC)), L"C:");
  EXPECT_EQ(W(OvPath::GetRootFromDriveNumber(eDriveZ)), L"Z:");
  EXPECT_EQ(W(OvPath::GetRootFromDriveNumber(eDriveNone)), L"");
  EXPECT_EQ(W(OvPath::GetRootFromDriveNumber(eDriveNetwork)), L"");
  struct Case {
    const wchar_t* root;
    EDriveNumber drive;
  } roots[] = {{L"c", eDriveC}, {L"C:", eDriveC}, {L"z:", eDriveZ}, {L"A", eDriveA}, {L"1:", eDriveNone},
               {L"", eDriveNone}, {L"C:\\", eDriveNone}, {L"\\\\", eDriveNone}, {L"Cx", eDriveC}};
  for (const Case& c : roots) EXPECT_EQ(OvPath::GetDriveNumberFromRoot(c.root), c.drive) << c.root;

  EDriveNumber d = eDriveY;
  ++d;
  EXPECT_EQ(d, eDriveZ);
  ++d;
  EXPECT_EQ(static_cast<int>(d), 26);
  ++d;
  EXPECT_EQ(static_cast<int>(d), 26);
  d = eDriveA;
  --d;
  EXPECT_EQ(d, eDriveNone);
  --d;
  EXPECT_EQ(d, eDriveNone);
  int count = 0;
  // The end value 26 is what lets this loop finish: if ++ stopped at eDriveZ, x < 26 would hold
  // for ever.
  for (EDriveNumber x = eDriveA; x < 26; ++x) ++count;
  EXPECT_EQ(count, 26);

  EXPECT_EQ(OvPath(L"\\\\server\\share\\a").GetDriveNumber(), eDriveNetwork);
  EXPECT_EQ(OvPath(L"d:\\x").GetDriveNumber(), eDriveD);
  EXPECT_EQ(OvPath(L"x\\y").GetDriveNumber(), eDriveNone);
}

TEST(OvPathClassify, TypesAndPredicates) {
  struct Case {
    const wchar_t* path;
    EPathType type;
    bool unc, url, relative, root, directory, file, full;
  } cases[] = {
      {L"C:\\music\\song.mp3", ePathTypeDrive, false, false, false, false, false, true, true},
      {L"C:\\music\\", ePathTypeDrive, false, false, false, false, true, false, false},
      {L"C:\\", ePathTypeDrive, false, false, false, true, true, false, false},
      {L"C:x.txt", ePathTypeDrive, false, false, false, false, false, true, false},
      {L"music\\song.mp3", ePathTypeRelative, false, false, true, false, false, true, false},
      {L"\\music\\", ePathTypeRelative, false, false, true, false, true, false, false},
      {L"\\", ePathTypeRelative, false, false, true, true, true, false, false},
      {L"\\\\srv\\share\\a.txt", ePathTypeUNC, true, false, false, false, false, true, true},
      {L"\\\\srv\\share", ePathTypeUNC, true, false, false, true, true, false, false},
      {L"ftp://host/a/b.txt", ePathTypeURL, false, true, false, false, false, true, true},
      {L"ftp://host", ePathTypeURL, false, true, false, true, false, false, false},
      {L"", ePathTypeRelative, false, false, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    OvPath p(c.path);
    EXPECT_EQ(p.GetPathType(), c.type) << c.path;
    EXPECT_EQ(p.IsUNC(), c.unc) << c.path;
    EXPECT_EQ(p.IsURL(), c.url) << c.path;
    EXPECT_EQ(p.IsNetwork(), c.unc || c.url) << c.path;
    EXPECT_EQ(p.IsRelative(), c.relative) << c.path;
    EXPECT_EQ(p.IsRoot(), c.root) << c.path;
    EXPECT_EQ(p.IsDirectory(), c.directory) << c.path;
    EXPECT_EQ(p.IsFile(), c.file) << c.path;
    EXPECT_EQ(p.IsFullPath(), c.full) << c.path;
  }
  EXPECT_TRUE(OvPath(L"\\\\srv").IsUNCServer());
  EXPECT_FALSE(OvPath(L"\\\\srv\\share").IsUNCServer());
  EXPECT_TRUE(OvPath(L"\\\\srv\\share").IsUNCServerShare());
  EXPECT_TRUE(OvPath(L"\\\\srv\\share\\").IsUNCServerShare());  // trailing separator cut first
  EXPECT_FALSE(OvPath(L"\\\\srv\\share\\x").IsUNCServerShare());
  EXPECT_TRUE(OvPath::IsRelative(OvString(L"a\\b")));
  EXPECT_FALSE(OvPath::IsRelative(OvString(L"Q:\\b")));
  EXPECT_EQ(OvPath(L"Q:\\b").GetPathType(), ePathTypeDrive);
}

TEST(OvPathBuild, MakePathTable) {
  struct Case {
    const wchar_t* root;
    const wchar_t* dir;
    // A trailing space is cut when the name ends the path, but stays in front of an extension, as
    // in "name .txt", where only the space after txt is dropped.
    const wchar_t* name;
    const wchar_t* ext;
    const wchar_t* full;
  } cases[] = {
      {L"C:", L"music", L"song", L"mp3", L"C:\\music\\song.mp3"},
      {L"C", L"\\music\\\\", L"song", L".mp3", L"C:\\music\\song.mp3"},
      {L"C:\\", L"", L"song", L"", L"C:\\song"},
      {L"", L"", L"name ", L"", L"name"},
      {L"", L"", L"name ", L"txt ", L"name .txt"},
      {L"", L"dir  \\", L"", L"", L"dir\\"},
      {L"\\\\srv\\share\\\\", L"d", L"x", L"y", L"\\\\srv\\share\\d\\x.y"},
      {L"ftp://host", L"/a/", L"b", L"txt", L"ftp://host/a/b.txt"},
      {L"", L"", L"", L"", L""},
      {L"D:", L"", L"", L"", L"D:\\"},
  };
  for (const Case& c : cases) {
    OvPath p;
    EXPECT_TRUE(p.MakePath(OvString(c.root), OvString(c.dir), OvString(c.name), OvString(c.ext)));
    EXPECT_EQ(W(p), c.full) << c.root << "|" << c.dir << "|" << c.name << "|" << c.ext;
  }
  OvPath d;
  EXPECT_TRUE(d.MakePath(eDriveE, L"x", L"y", L"z"));
  EXPECT_EQ(W(d), L"E:\\x\\y.z");
  // Uses the same object again: neither E: nor .z survives, so a call replaces the whole path. A
  // null extension counts as none.
  EXPECT_TRUE(d.MakePath(eDriveNone, L"x", L"y", nullptr));
  EXPECT_EQ(W(d), L"x\\y");
}

TEST(OvPathBuild, SettersReplaceOneComponent) {
  OvPath p(L"C:\\music\\song.mp3");
  EXPECT_TRUE(p.SetRoot(L"D:\\"));
  EXPECT_EQ(W(p), L"D:\\music\\song.mp3");
  EXPECT_TRUE(p.SetDir(L"rock"));
  EXPECT_EQ(W(p), L"D:\\rock\\song.mp3");
  EXPECT_TRUE(p.SetExt(L"ogg"));
  EXPECT_EQ(W(p), L"D:\\rock\\song.ogg");
  // Only the name changes and .ogg stays, whereas SetFileNameAndExt below replaces both: noext has
  // no period, so the old extension disappears.
  EXPECT_TRUE(p.SetFileName(L"other"));
  EXPECT_EQ(W(p), L"D:\\rock\\other.ogg");
  EXPECT_TRUE(p.SetFileNameAndExt(L"a.b.c"));
  EXPECT_EQ(W(p.GetFileName()), L"a.b");
  EXPECT_EQ(W(p.GetExt()), L".c");
  EXPECT_TRUE(p.SetFileNameAndExt(L"noext"));
  EXPECT_EQ(W(p), L"D:\\rock\\noext");
  OvPath x(L"C:\\x.txt");
  // Emptying the name also removes .txt, instead of leaving C:\.txt behind.
  EXPECT_TRUE(x.SetFileName(L""));
  EXPECT_EQ(W(x), L"C:\\");
  OvPath s(L"C:\\a\\song.mp3");
  // The argument is read as root and directory only, so b becomes a directory although no
  // separator follows it.
  EXPECT_TRUE(s.SetRootAndDir(L"\\\\srv\\share\\b"));
  EXPECT_EQ(W(s), L"\\\\srv\\share\\b\\song.mp3");
  EXPECT_EQ(W(s.GetRootAndDir()), L"\\\\srv\\share\\b\\");
  EXPECT_EQ(W(OvPath(L"C:x.txt").GetRootAndDir()), L"C:\\");
  EXPECT_EQ(W(s.GetFileNameAndExt()), L"song.mp3");
  EXPECT_EQ(W(s.GetPathWithoutExtension()), L"\\\\srv\\share\\b\\song");
  EXPECT_EQ(W(s.GetPathWithoutRoot()), L"\\b\\song.mp3");
}

TEST(OvPathBuild, AppendDirAndCombine) {
  OvPath p(L"C:\\a\\file.txt");
  EXPECT_TRUE(p.AppendDir(L"b"));
  EXPECT_EQ(W(p), L"C:\\a\\b\\file.txt");
  EXPECT_TRUE(p.AppendDir(L"\\c\\d\\"));
  EXPECT_EQ(W(p), L"C:\\a\\b\\c\\d\\file.txt");
  // The first argument brings a file name and the second a root. Both are refused, and the path
  // stays untouched.
  EXPECT_FALSE(p.AppendDir(OvPath(L"x\\name.txt")));
  EXPECT_FALSE(p.AppendDir(OvPath(L"D:\\x\\")));
  EXPECT_EQ(W(p), L"C:\\a\\b\\c\\d\\file.txt");
  OvPath u(L"\\\\srv\\share\\");
  EXPECT_TRUE(u.AppendDir(L"music"));
  EXPECT_EQ(W(u), L"\\\\srv\\share\\music\\");

  struct Case {
    // The argument order does not fix the order of the result: when only b has a root, as in the
    // third row, b goes in front. Two different roots cannot be combined.
    const wchar_t* a;
    const wchar_t* b;
    bool ok;
    const wchar_t* result;
  } cases[] = {
      {L"C:\\a\\", L"b\\c.txt", true, L"C:\\a\\b\\c.txt"},
      {L"C:\\a\\", L"\\b\\c.txt", true, L"C:\\a\\b\\c.txt"},
      {L"b\\c.txt", L"C:\\a\\", true, L"C:\\a\\b\\c.txt"},
      {L"a\\", L"b\\c.txt", true, L"a\\b\\c.txt"},
      {L"C:\\a\\", L"D:\\b\\", false, L""},
  };
  for (const Case& c : cases) {
    // Starts with a text so that the failing row shows the result being emptied and not left
    // alone.
    OvPath result(L"junk");
    EXPECT_EQ(OvPath::CombinePath(OvPath(c.a), OvPath(c.b), result), c.ok) << c.a << " + " << c.b;
    EXPECT_EQ(W(result), c.result) << c.a << " + " << c.b;
  }
}

TEST(OvPathBuild, GotoParentAndCanonicalize) {
  struct Case {
    // The last directory goes and the file name stays: C:\a\b\x.txt becomes C:\a\x.txt. With no
    // directory left to remove, the call returns false and changes nothing; a UNC share is as far
    // up as it gets.
    const wchar_t* path;
    bool ok;
    const wchar_t* parent;
  } parents[] = {
      {L"C:\\a\\b\\x.txt", true, L"C:\\a\\x.txt"},
      {L"C:\\a\\b\\", true, L"C:\\a\\"},
      {L"C:\\a\\", true, L"C:\\"},
      {L"C:\\", false, L"C:\\"},
      {L"\\\\server\\share\\dir\\", true, L"\\\\server\\share\\"},
      {L"\\\\server\\share", false, L"\\\\server\\share"},
      {L"name.txt", false, L"name.txt"},
  };
  for (const Case& c : parents) {
    OvPath p(c.path);
    EXPECT_EQ(p.GotoParent(), c.ok) << c.path;
    EXPECT_EQ(W(p), c.parent) << c.path;
  }
  OvPath up(L"C:\\a\\b\\c\\");
  while (up.GotoParent()) {
  }
  EXPECT_EQ(W(up), L"C:\\");

  OvPath c(L"C:\\a\\..\\b\\");
  EXPECT_FALSE(c.IsCanonicalized());
  EXPECT_TRUE(c.Canonicalize());
  EXPECT_EQ(W(c), L"C:\\b\\");
  OvPath already(L"C:\\a\\b\\");
  // The result tells whether the path was rewritten, so one that is canonical already gives false.
  EXPECT_FALSE(already.Canonicalize());
  // In the directory, the single period is dropped and b is cancelled by the .. after it, which
  // leaves \a\c\.
  OvPath dots(L"C:\\a\\.\\b\\..\\c\\x.mp3");
  EXPECT_TRUE(dots.Canonicalize());
  EXPECT_EQ(W(dots), L"C:\\a\\c\\x.mp3");
  EXPECT_FALSE(OvPath(L"C:\\dir.\\x").IsCanonicalized());
  EXPECT_TRUE(OvPath(L"C:\\dir\\x.").IsCanonicalized());

  OvPath pretty(L"C:\\Music\\..\\Rock\\Song.MP3");
  EXPECT_TRUE(pretty.MakePretty());
  EXPECT_EQ(W(pretty), L"c:\\rock\\song.mp3");
  EXPECT_EQ(W(pretty.GetExt()), L".mp3");
}

TEST(OvPathBuild, DirLastComponent) {
  OvPath p(L"C:\\music\\rock\\song.mp3");
  EXPECT_EQ(W(p.GetDirLastComponent()), L"rock");
  EXPECT_EQ(W(OvPath(L"rock\\x").GetDirLastComponent()), L"");
  EXPECT_EQ(W(OvPath(L"C:\\x").GetDirLastComponent()), L"");
  EXPECT_TRUE(p.SetDirLastComponent(L"pop"));
  EXPECT_EQ(W(p), L"C:\\music\\pop\\song.mp3");
  p.SetDirLastComponent(L"");
  EXPECT_EQ(W(p), L"C:\\music\\song.mp3");
  OvPath r(L"song.mp3");
  EXPECT_TRUE(r.SetDirLastComponent(L"jazz"));
  EXPECT_EQ(W(r), L"jazz\\song.mp3");
}

TEST(OvPathCompare, EqualityTable) {
  struct Case {
    const wchar_t* a;
    const wchar_t* b;
    bool equal;
  } cases[] = {
      {L"C:\\A\\b.txt", L"c:\\a\\B.TXT", true},
      {L"C:\\a", L"C:\\a\\", false},
      {L"C:\\a\\..\\b\\x", L"C:\\b\\x", true},
      {L"C:\\a\\b", L"C:/a/b", false},  // separators count as they are
      {L"\\\\Srv\\Share\\x", L"\\\\srv\\share\\X", true},
      {L"", L"", true},
      {L"C:", L"C:\\", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OvPath(c.a) == OvPath(c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(OvPath(c.a) != OvPath(c.b), !c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(OvPath(c.a) == OvString(c.b), c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(OvPath(c.a) == c.b, c.equal) << c.a << " vs " << c.b;
  }
}

TEST(OvPathCompare, CommonAndRelativePaths) {
  EXPECT_EQ(W(OvPath(L"C:\\music\\rock\\a.mp3").GetCommonPath(L"C:\\music\\pop\\b.mp3")), L"C:\\music\\");
  EXPECT_EQ(W(OvPath(L"C:\\music\\a.mp3").GetCommonPath(L"c:\\MUSIC\\a.mp3")), L"C:\\music\\a.mp3");
  EXPECT_EQ(W(OvPath(L"C:\\a\\").GetCommonPath(L"D:\\a\\")), L"");
  EXPECT_EQ(W(OvPath::GetCommonPath(OvString(L"C:\\x\\..\\y\\1"), OvString(L"C:\\y\\2"))), L"C:\\y\\");

  OvPath rel;
  EXPECT_TRUE(OvPath(L"C:\\music\\rock\\").RelativePathTo(OvPath(L"C:\\music\\pop\\b.mp3"), rel));
  EXPECT_EQ(W(rel), L"..\\pop\\b.mp3");
  OvString relText(L"unchanged");
  EXPECT_TRUE(OvPath(L"C:\\music\\a.mp3").RelativePathTo(L"C:\\music\\sub\\b.mp3", relText));
  EXPECT_EQ(W(relText), L".\\sub\\b.mp3");
  EXPECT_FALSE(OvPath(L"C:\\a\\").RelativePathTo(OvPath(L"D:\\b\\"), rel));
  EXPECT_TRUE(rel.IsEmpty());
  // Set again because the two overloads differ on failure: the OvPath result above was emptied,
  // while an OvString result keeps its old text.
  relText = L"unchanged";
  EXPECT_FALSE(OvPath(L"C:\\a\\").RelativePathTo(OvString(L"D:\\b\\"), relText));
  EXPECT_EQ(W(relText), L"unchanged");

  EXPECT_TRUE(OvPath(L"C:\\a\\x").IsSameRoot(L"c:\\b\\y"));
  EXPECT_FALSE(OvPath(L"C:\\a\\x").IsSameRoot(L"D:\\a\\x"));
  EXPECT_TRUE(OvPath(L"C:x.txt").IsSameRoot(L"C:\\b\\y"));
  EXPECT_TRUE(OvPath(L"C:\\b\\y").IsSameRoot(L"C:x.txt"));
  EXPECT_TRUE(OvPath(L"\\\\srv\\share\\a").IsSameRoot(L"\\\\srv\\share\\b\\c"));

  EXPECT_TRUE(OvPath(L"C:\\music\\rock\\").IsSubPath(OvPath(L"C:\\music\\")));
  EXPECT_TRUE(OvPath(L"C:\\music\\rock\\a.mp3").IsSubPath(OvPath(L"C:\\Music\\")));
  // The argument is the parent, and a path does not lie below itself. Whole directory names count,
  // so musicals is not inside music.
  EXPECT_FALSE(OvPath(L"C:\\music\\").IsSubPath(OvPath(L"C:\\music\\")));
  EXPECT_FALSE(OvPath(L"C:\\musicals\\").IsSubPath(OvPath(L"C:\\music\\")));
  EXPECT_TRUE(OvPath(L"C:\\music\\rock\\").IsDirectSubDir(OvPath(L"C:\\music\\")));
  EXPECT_FALSE(OvPath(L"C:\\music\\rock\\old\\").IsDirectSubDir(OvPath(L"C:\\music\\")));
}

TEST(OvPathText, SeparatorHelpers) {
  struct Case {
    // The helpers share one signature and edit the text in place, so one table can drive them.
    // Empty texts stay empty, as an added separator would turn a missing directory into the root.
    // A closing / satisfies VerifyTrailingPathSeparator, but RemoveTrailingPathSeparator strips
    // only backslashes, a run of them at once.
    void (*fn)(OvString&);
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {OvPath::VerifyTrailingPathSeparator, L"C:\\a", L"C:\\a\\"},
      {OvPath::VerifyTrailingPathSeparator, L"a/", L"a/"},
      {OvPath::VerifyTrailingPathSeparator, L"", L""},
      {OvPath::VerifyTrailingBackSlash, L"x", L"x\\"},
      {OvPath::RemoveTrailingPathSeparator, L"C:\\a\\\\", L"C:\\a"},
      {OvPath::RemoveTrailingPathSeparator, L"C:\\a/", L"C:\\a/"},
      {OvPath::VerifyLeadingPathSeparator, L"a", L"\\a"},
      {OvPath::VerifyLeadingPathSeparator, L"/a", L"/a"},
      {OvPath::VerifyLeadingPathSeparator, L"", L""},
      {OvPath::VerifyLeadingPeriod, L"mp3", L".mp3"},
      {OvPath::VerifyLeadingPeriod, L".mp3", L".mp3"},
      {OvPath::VerifyLeadingPeriod, L"", L""},
  };
  for (const Case& c : cases) {
    OvString s(c.in);
    c.fn(s);
    EXPECT_EQ(W(s), c.out) << c.in;
  }
}

TEST(OvPathText, CorrectForFileSystem) {
  struct Case {
    const wchar_t* in;
    // True when a character was exchanged for another, not when one was merely dropped: a?b
    // becomes ab with false, while the colon in y:z becomes a semicolon with true. So false does
    // not mean unchanged.
    bool replaced;
    const wchar_t* out;
  } cases[] = {
      {L"C:\\x?y:z", true, L"C:\\xy;z"},
      {L"a?b", false, L"ab"},
      {L"name...", false, L"name"},
      {L"dir...\\", false, L"dir\\"},
      {L"a\"b*c/d<e>f|g", true, L"a'b-c-d(e)f!g"},
      {L"tab\there\x7f", false, L"tabhere"},
      {L"\x00e4\x00df\x20ac", false, L"\x00e4\x00df\x20ac"},
      {L"", false, L""},
  };
  for (const Case& c : cases) {
    OvString s(c.in);
    EXPECT_EQ(OvPath::CorrectPathForFileSystem(s), c.replaced) << c.in;
    EXPECT_EQ(W(s), c.out) << c.in;
  }
  OvPath unc(L"\\\\srv\\share\\a?b");
  EXPECT_FALSE(OvPath::CorrectPathForFileSystem(unc));
  EXPECT_EQ(W(unc), L"\\\\srv\\share\\a?b");
  OvPath local(L"C:\\a|b.txt");
  EXPECT_TRUE(OvPath::CorrectPathForFileSystem(local));
  EXPECT_EQ(W(local), L"C:\\a!b.txt");
  EXPECT_EQ(W(local.GetFileName()), L"a!b");

  struct Component {
    const wchar_t* in;
    bool changed;
    const wchar_t* out;
  } components[] = {
      {L"TR/ON: Live ", true, L"TR-ON  Live"},
      {L"AC\\DC", true, L"AC-DC"},
      {L"What?", false, L"What"},
      {L"plain", false, L"plain"},
  };
  for (const Component& c : components) {
    OvString s(c.in);
    EXPECT_EQ(OvPath::CorrectPathComponentForFileSystem(s), c.changed) << c.in;
    EXPECT_EQ(W(s), c.out) << c.in;
  }
  OvString repaired(L"C:\\\\\\a");
  EXPECT_TRUE(OvPath::CheckAndRepairLocalPath(repaired));
  EXPECT_EQ(W(repaired), L"C:\\a");
  OvString clean(L"C:\\a\\b");
  EXPECT_FALSE(OvPath::CheckAndRepairLocalPath(clean));
}

TEST(OvPathLimits, NullTextsAndOverlongPaths) {
  EXPECT_TRUE(OvPath(static_cast<const wchar_t*>(nullptr)).IsEmpty());
  OvPath p;
  p = static_cast<const wchar_t*>(nullptr);
  EXPECT_TRUE(p.IsEmpty());
  EXPECT_TRUE(p.MakePath(static_cast<const wchar_t*>(nullptr), nullptr, nullptr, nullptr));
  EXPECT_TRUE(p.IsEmpty());
  EXPECT_FALSE(p.GotoParent());
  EXPECT_FALSE(p.Canonicalize());
  EXPECT_FALSE(p.IsRoot());

  // The shell's canonical texts hold MAX_PATH characters: longer results fail
  // and leave the path as it was.
  std::wstring deep = L"C:\\" + std::wstring(200, L'd') + L"\\x.txt";
  // 3 + 200 + 6 gives 209 characters. Another 100 and a separator make 310, over the 260 of
  // MAX_PATH, while "short" with its separator gives 215.
  OvPath longPath(deep.c_str());
  EXPECT_FALSE(longPath.AppendDir(std::wstring(100, L's').c_str()));
  EXPECT_EQ(W(longPath), deep);
  EXPECT_TRUE(longPath.AppendDir(L"short"));
  EXPECT_EQ(W(longPath), L"C:\\" + std::wstring(200, L'd') + L"\\short\\x.txt");
  // A directory over the splitter's limit has no components at all.
  OvPath overlong((L"C:\\a\\..\\" + std::wstring(300, L'd') + L"\\x").c_str());
  // The directory has 307 characters, so the split is empty: the .. stays unresolved, and even C:
  // is not reported as a root.
  EXPECT_FALSE(overlong.Canonicalize());
  EXPECT_FALSE(overlong.HasRoot());
}
