/*
 * Checks the translation between Windows paths and host paths in both directions, together with
 * the normalisation of Windows paths and the error codes left by refused ones. Tests build small
 * trees in fresh host folders, pass Windows forms through the mapping calls and compare the result
 * with the host path they expect. Several of them change state that belongs to the whole process:
 * drives.ini, the current folder, HOME and the variable naming the mount table. A test that
 * depends on such state therefore sets it first, and those that change drives.ini or the
 * environment put it back at their end.
 */
#include "platform/win32/files/PathMapping.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <cstdio>

#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/TypedPath.h"
#include "platform/win32/files/tests/FilesTestUtil.h"

using namespace sonvera::win32;
using namespace files_test;

namespace {

// Replaces the whole of drives.ini, so drives from an earlier call vanish unless the new content
// names them again. An empty string leaves a file without any configured drive.
void WriteDrivesIni(const std::string& content) {
  std::string dir = HostConfigDir();
  EnsureHostDir(dir);
  // Replaced through a rename, so the change is seen even within one clock tick.
  std::string temp = dir + "/drives.ini.new";
  // The temporary file lies in the same folder as its target, because a rename cannot cross file
  // systems. It replaces the target in one step, so a reader finds either the old content or the
  // new, never half of it.
  WriteHostFile(temp, content);
  std::rename(temp.c_str(), (dir + "/drives.ini").c_str());
}

TEST(FilesPathMapping, FixedDrives) {
  std::string host;
  ASSERT_TRUE(MapToHostPath(L"Z:\\", MapPurpose::Existing, host));
  EXPECT_EQ(host, "/");
  ASSERT_TRUE(MapToHostPath(L"z:\\proc\\self", MapPurpose::Existing, host));
  EXPECT_EQ(host, "/proc/self");
  ASSERT_TRUE(MapToHostPath(L"C:\\", MapPurpose::Existing, host));
  EXPECT_EQ(host, HostSystemDriveDir());
  EXPECT_TRUE(HostExists(HostSystemDriveDir()));  // created on demand

  // A letter without a mapping fails for both purposes: Create allows a missing last name, not a
  // missing drive.
  EXPECT_FALSE(MapToHostPath(L"Q:\\anything", MapPurpose::Existing, host));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(MapToHostPath(L"Q:\\", MapPurpose::Create, host));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(FilesPathMapping, DrivesIniIsReadAgainWhenChanged) {
  std::string media = FreshHostDir("media");
  WriteHostFile(media + "/track.mp3", "x");
  // The D= line under [Other] must not count, although it comes first. Spaces around the equals
  // sign are not part of the key or the value.
  WriteDrivesIni("; removable media\n[Other]\nD=/nowhere\n[Drives]\nD = " + media + "\n");
  std::string host;
  ASSERT_TRUE(MapToHostPath(L"D:\\TRACK.mp3", MapPurpose::Existing, host));
  EXPECT_EQ(host, media + "/track.mp3");
  std::string letters;
  for (const MappedDrive& d : MappedDrives()) letters += static_cast<char>(d.letter);
  // The configured D: is listed between the two fixed drives, in order of the letters.
  EXPECT_EQ(letters, "CDZ");

  // Accepted spellings of the same setting: a section name in lower case, a colon after the letter
  // and a value in quotes. D: is no longer named and has to disappear.
  WriteDrivesIni("[drives]\nE:=\"" + media + "\"\n");
  EXPECT_FALSE(MapToHostPath(L"D:\\track.mp3", MapPurpose::Existing, host));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  ASSERT_TRUE(MapToHostPath(L"e:\\track.mp3", MapPurpose::Existing, host));
  EXPECT_EQ(host, media + "/track.mp3");
  // The host folder of a configured drive is shown through that drive.
  EXPECT_EQ(HostToMappedPath(media + "/track.mp3"), L"E:\\track.mp3");
  // Leaves no configured drive behind for tests that run later in this process.
  WriteDrivesIni("");
}

// Every way drives.ini can change, by this process and by another one, is
// seen at the very next call, with no pause between: a rewrite in place of
// the same length (inode, size and perhaps time as before), a file renamed
// over it, its removal, a new file, an addition by another process.
TEST(FilesPathMapping, EveryChangeOfDrivesIniIsSeenAtTheNextCall) {
  // Two folders of one length (two fresh folders may differ in their counter's digits).
  const std::string base = FreshHostDir("drives");
  // Names of equal length keep the size of drives.ini the same when K= switches from one folder to
  // the other, so a changed size cannot give the rewrite away.
  const std::string a = base + "/A", b = base + "/B";
  EnsureHostDir(a, 0755);
  EnsureHostDir(b, 0755);
  WriteHostFile(a + "/in-a.mp3", "a");
  WriteHostFile(b + "/in-b.mp3", "b");
  const std::string ini = HostConfigDir() + "/drives.ini";
  EnsureHostDir(HostConfigDir());
  // Gives the host folder of a drive, or "(none)" for an unmapped letter, so that both outcomes
  // can be compared as plain strings.
  auto rootOf = [](WCHAR letter) {
    std::string root;
    return HostRootOfDrive(letter, root) ? root : std::string("(none)");
  };
  // Overwrites drives.ini without replacing the file. Mode "r+" does not truncate, so the new
  // content must be as long as the old, or the tail of the old text would remain. The file must
  // already exist.
  auto inPlace = [&](const std::string& content) {
    FILE* f = std::fopen(ini.c_str(), "r+");
    ASSERT_NE(f, nullptr);
    std::fputs(content.c_str(), f);
    std::fclose(f);
  };
  // Lets a child process make the change, so nothing in this process can take note of the write.
  // The script is put between single quotes and must hold none itself. A failing ASSERT leaves
  // this lambda, not the test around it.
  auto byOther = [&](const std::string& shell) {
    ASSERT_EQ(0, std::system(("sh -c '" + shell + "'").c_str()));
  };
  WriteDrivesIni("[Drives]\nK=" + a + "\n");
  EXPECT_EQ(a, rootOf(L'K'));
  // Every round begins with K= on folder A, which the last write of the round before sets up
  // again. Repeating the sequence shows that an answer remembered from an earlier round is not
  // given again.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    inPlace("[Drives]\nK=" + b + "\n");
    EXPECT_EQ(b, rootOf(L'K'));
    std::string host;
    EXPECT_TRUE(MapToHostPath(L"K:\\in-b.mp3", MapPurpose::Existing, host));
    inPlace("[Drives]\nK=" + a + "\n");
    EXPECT_EQ(a, rootOf(L'K'));
    EXPECT_EQ(L"K:\\in-a.mp3", HostToMappedPath(a + "/in-a.mp3"));
    // The content has the same length as before, but the rename brings in another file. K: must go
    // and L: must appear.
    WriteDrivesIni("[Drives]\nL=" + b + "\n");
    EXPECT_EQ("(none)", rootOf(L'K'));
    EXPECT_EQ(b, rootOf(L'L'));
    ASSERT_EQ(0, unlink(ini.c_str()));
    EXPECT_EQ("(none)", rootOf(L'L'));
    // Without a drive for this folder its files are shown through Z:, the host root. Comparing the
    // first two characters is enough to tell the drive.
    EXPECT_EQ(L"Z:", HostToMappedPath(b + "/in-b.mp3").substr(0, 2));
    byOther("printf \"[Drives]\\nM=%s\\n\" " + a + " > " + ini);
    EXPECT_EQ(a, rootOf(L'M'));
    // The appended line falls into the [Drives] section that the file already ends with, so N: is
    // added and M: stays.
    byOther("printf \"N=%s\\n\" " + b + " >> " + ini);
    EXPECT_EQ(a, rootOf(L'M'));
    EXPECT_EQ(b, rootOf(L'N'));
    WriteDrivesIni("[Drives]\nK=" + a + "\n");
    EXPECT_EQ("(none)", rootOf(L'N'));
  }
  WriteDrivesIni("");
}

TEST(FilesPathMapping, PerDriveCurrentFolders) {
  EnsureHostDir(HostSystemDriveDir() + "/Work/Deep");
  // The folder is found although its host name is "Work". The current folder keeps the case as
  // typed, with the drive letter raised and the trailing backslash dropped.
  ASSERT_TRUE(SetCurrentWindowsDirectory(L"c:\\work\\"));
  EXPECT_EQ(CurrentWindowsDirectory(), L"C:\\work");
  std::string other = FreshHostDir("other");
  ASSERT_TRUE(SetCurrentWindowsDirectory(Win(other)));
  std::wstring full;
  // "C:name" is relative to the folder last made current on C:.
  ASSERT_TRUE(FullWindowsPath(L"C:deep\\file.txt", full));
  EXPECT_EQ(full, L"C:\\work\\deep\\file.txt");
  std::string host;
  // FullWindowsPath works on the text and keeps "deep" as typed, while MapToHostPath looks in the
  // host tree and returns the real spelling, "Work/Deep".
  ASSERT_TRUE(MapToHostPath(L"C:deep", MapPurpose::Existing, host));
  EXPECT_EQ(host, HostSystemDriveDir() + "/Work/Deep");
  ASSERT_TRUE(FullWindowsPath(L"file.txt", full));
  EXPECT_EQ(full, Win(other) + L"\\file.txt");
  // A relative host path is taken from the host working folder, which follows.
  EXPECT_EQ(HostToMappedPath("sub/x"), Win(other) + L"\\sub\\x");
}

struct FullPathCase {
  const wchar_t* input;
  // nullptr marks a result that depends on the current folder, known only at run time. The loop
  // then checks just for success, and the value is compared after it.
  const wchar_t* expected;
};

TEST(FilesPathMapping, FullPathNormalization) {
  std::string cwd = FreshHostDir("cwd");
  ASSERT_TRUE(SetCurrentWindowsDirectory(Win(cwd)));
  const std::wstring cur = Win(cwd);
  const FullPathCase cases[] = {
      {L"C:\\a\\b\\..\\c", L"C:\\a\\c"},
      {L"C:/a//b/./c", L"C:\\a\\b\\c"},
      {L"c:\\a\\b.", L"C:\\a\\b"},
      {L"C:\\a\\b. . ", L"C:\\a\\b"},
      {L"C:\\a.\\b", L"C:\\a\\b"},
      {L"C:\\a\\...\\b", L"C:\\a\\...\\b"},
      {L"C:\\a\\", L"C:\\a\\"},
      {L"C:\\..\\..", L"C:\\"},
      {L"Y:", L"Y:\\"},  // the current folder of a drive never visited is its root
      {L"Y:x\\y", L"Y:\\x\\y"},
      {L"\\\\server\\share\\x\\..\\y", L"\\\\server\\share\\y"},
      {L"//server/share/", L"\\\\server\\share"},
      {L"\\\\?\\C:\\a\\b.", L"\\\\?\\C:\\a\\b."},
      {L"\\\\?\\UNC\\srv\\sh\\f", L"\\\\?\\UNC\\srv\\sh\\f"},
      {L"*.mp3", nullptr},
      {L"sub\\..\\x.txt", nullptr},
      {L".", nullptr},
  };
  for (const auto& c : cases) {
    std::wstring full;
    ASSERT_TRUE(FullWindowsPath(c.input, full)) << c.input;
    if (c.expected) {
      EXPECT_EQ(full, c.expected) << c.input;
    }
  }
  std::wstring full;
  ASSERT_TRUE(FullWindowsPath(L"*.mp3", full));
  EXPECT_EQ(full, cur + L"\\*.mp3");
  ASSERT_TRUE(FullWindowsPath(L"sub\\..\\x.txt", full));
  EXPECT_EQ(full, cur + L"\\x.txt");
  ASSERT_TRUE(FullWindowsPath(L".", full));
  EXPECT_EQ(full, cur);
  ASSERT_TRUE(FullWindowsPath(L"\\etc", full));
  EXPECT_EQ(full, L"Z:\\etc");  // rooted: the root of the current drive
  // "Z:name" uses the current folder of Z:, which is the current folder.
  ASSERT_TRUE(FullWindowsPath(L"z:name", full));
  EXPECT_EQ(full, cur + L"\\name");

  // An empty path and a drive that is not a letter are refused with different codes.
  EXPECT_FALSE(FullWindowsPath(L"", full));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(FullWindowsPath(L"1:\\x", full));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST(FilesPathMapping, RelativePathsFollowTheCurrentFolder) {
  std::string root = FreshHostDir("rel");
  EnsureHostDir(root + "/sub/deeper");
  WriteHostFile(root + "/sub/file.txt", "x");
  ASSERT_TRUE(SetCurrentWindowsDirectory(Win(root + "/sub/deeper")));
  EXPECT_EQ(CurrentWindowsDirectory(), Win(root + "/sub/deeper"));
  std::string host;
  // From sub\deeper one step up is sub, where FILE.TXT matches file.txt without regard to case.
  ASSERT_TRUE(MapToHostPath(L"..\\FILE.TXT", MapPurpose::Existing, host));
  EXPECT_EQ(host, root + "/sub/file.txt");
  ASSERT_TRUE(MapToHostPath(L"..\\..\\sub\\.\\file.txt", MapPurpose::Existing, host));
  EXPECT_EQ(host, root + "/sub/file.txt");

  // The code tells how far the lookup came: the target exists but is a file, its last name is
  // missing, or a folder before the last name is missing.
  EXPECT_FALSE(SetCurrentWindowsDirectory(Win(root + "/sub/file.txt")));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(SetCurrentWindowsDirectory(Win(root + "/missing")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(SetCurrentWindowsDirectory(Win(root + "/missing/deeper")));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(CurrentWindowsDirectory(), Win(root + "/sub/deeper"));  // unchanged by failures
}

TEST(FilesPathMapping, CaseInsensitiveFallbackPrefersExactMatch) {
  std::string root = FreshHostDir("case");
  EnsureHostDir(root + "/Music");
  WriteHostFile(root + "/Music/Song.MP3", "x");
  WriteHostFile(root + "/Music/abc", "lower");
  // Two names that differ in case alone need a host file system that tells them apart. For "aBc"
  // neither is exact, and "ABC" wins because 'A' (0x41) sorts before 'a' (0x61).
  WriteHostFile(root + "/Music/ABC", "upper");
  // U+00C4 in UTF-8; the lookup below uses U+00E4, so the comparison has to fold letters beyond
  // ASCII.
  WriteHostFile(root + "/Music/\xC3\x84rger.mp3", "umlaut");  // "Ärger.mp3"
  const std::wstring base = Win(root);
  struct {
    const wchar_t* tail;
    const char* host;
  } cases[] = {
      {L"\\music\\song.mp3", "/Music/Song.MP3"},
      {L"\\MUSIC\\SONG.mp3", "/Music/Song.MP3"},
      {L"\\Music\\abc", "/Music/abc"},
      {L"\\Music\\ABC", "/Music/ABC"},
      {L"\\Music\\aBc", "/Music/ABC"},  // no exact match: the smallest of the candidates
      {L"\\music\\\u00e4RGER.MP3", "/Music/\xC3\x84rger.mp3"},
  };
  for (const auto& c : cases) {
    std::string host;
    ASSERT_TRUE(MapToHostPath(base + c.tail, MapPurpose::Existing, host)) << c.tail;
    EXPECT_EQ(host, root + c.host) << c.tail;
  }
  std::string host;
  EXPECT_FALSE(MapToHostPath(base + L"\\music\\missing.mp3", MapPurpose::Existing, host));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(host, root + "/Music/missing.mp3");  // the would-be path is still given
  EXPECT_FALSE(MapToHostPath(base + L"\\nofolder\\song.mp3", MapPurpose::Existing, host));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(MapToHostPath(base + L"\\nofolder\\new.mp3", MapPurpose::Create, host));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // A file used as a folder.
  EXPECT_FALSE(MapToHostPath(base + L"\\Music\\abc\\x", MapPurpose::Create, host));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  // With Create the existing folder still takes its host spelling, MUSIC becoming Music, while the
  // new last name is kept as typed and may be missing.
  ASSERT_TRUE(MapToHostPath(base + L"\\MUSIC\\New File.mp3", MapPurpose::Create, host));
  EXPECT_EQ(host, root + "/Music/New File.mp3");
}

TEST(FilesPathMapping, ForbiddenCharactersRoundTrip) {
  const std::string hostNames[] = {
      "a:b", "what?", "star*", "quote\"d", "<angle>", "pi|pe", "back\\slash", std::string("ctl\x01\x1f", 5),
      "bad\xff\xfe utf8", "plain name.txt",
  };
  std::string root = FreshHostDir("forbidden");
  for (const std::string& name : hostNames) {
    std::wstring shown = HostNameToWindows(name);
    EXPECT_TRUE(IsValidWindowsName(shown)) << name;
    EXPECT_EQ(WindowsNameToHost(shown), name);
    // The file must exist before the lookup below, which uses MapPurpose::Existing.
    WriteHostFile(root + "/" + name, name);
    std::string host;
    ASSERT_TRUE(MapToHostPath(Win(root) + L"\\" + shown, MapPurpose::Existing, host)) << name;
    EXPECT_EQ(host, root + "/" + name);
    EXPECT_EQ(HostToMappedPath(root + "/" + name), Win(root) + L"\\" + shown);
  }
  // A replaced character is shown at U+F000 plus its code: ':' is 0x3A and becomes U+F03A, the
  // control character 0x07 becomes U+F007.
  EXPECT_EQ(HostNameToWindows("a:b"), std::wstring(L"a\uF03Ab"));
  EXPECT_EQ(HostNameToWindows(std::string("x\x07")), std::wstring(L"x\uF007"));

  const wchar_t* invalid[] = {L"\\a*b", L"\\a?b", L"\\a<b", L"\\a>b", L"\\a|b", L"\\a\"b", L"\\a:b", L"\\a\x01" L"b"};
  for (const wchar_t* tail : invalid) {
    std::string host;
    EXPECT_FALSE(MapToHostPath(Win(root) + tail, MapPurpose::Create, host)) << tail;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME) << tail;
  }
}

TEST(FilesPathMapping, HostToMappedPathPrefersLongestDrive) {
  EXPECT_EQ(HostToMappedPath("/"), L"Z:\\");
  // Doubled slashes, "." and ".." are resolved on the way: "x/.." cancels out and leaves
  // /usr/lib/y.
  EXPECT_EQ(HostToMappedPath("/usr//lib/./x/../y"), L"Z:\\usr\\lib\\y");
  std::string c = HostSystemDriveDir();
  // This folder also lies below "/", the root of Z:, so both drives could show it; the longer root
  // wins.
  EXPECT_EQ(HostToMappedPath(c), L"C:\\");
  EXPECT_EQ(HostToMappedPath(c + "/Windows/System32"), L"C:\\Windows\\System32");
  // A sibling whose name merely starts like C:'s folder is not on C:.
  EXPECT_EQ(HostToMappedPath(c + "x/file")[0], L'Z');
}

TEST(FilesPathMapping, TypedHostPathsBecomeTheProgramsForm) {
  const char* saved = std::getenv("HOME");
  // Copied before setenv, which may invalidate the text that getenv pointed to. Afterwards the
  // pointer serves only to tell whether HOME was set at all.
  const std::string home = saved != nullptr ? saved : "";
  setenv("HOME", "/home/anna", 1);
  const std::string c = HostSystemDriveDir();
  // Widens byte by byte, which gives the same path as long as it is plain ASCII.
  const std::wstring cTyped(c.begin(), c.end());
  struct Case {
    std::wstring typed, windows;
  } cases[] = {
      {L"/home/anna/Musik", L"Z:\\home\\anna\\Musik"},
      {L"/home/anna/Musik/", L"Z:\\home\\anna\\Musik\\"},
      {L"  /srv/Alben ", L"Z:\\srv\\Alben"},
      {L"/", L"Z:\\"},
      {L"~", L"Z:\\home\\anna"},
      {L"~/Musik/Neu", L"Z:\\home\\anna\\Musik\\Neu"},
      {L"~/", L"Z:\\home\\anna\\"},
      {L"/home/anna/../bert", L"Z:\\home\\bert"},
      {L"/home/anna/a:b", L"Z:\\home\\anna\\a\uF03Ab"},
      // A host folder under C:'s root is shown on C:.
      {cTyped + L"/Windows", L"C:\\Windows"},
      // The program's own forms and relative names stay as typed.
      {L"Z:\\home\\anna", L"Z:\\home\\anna"},
      {L"C:/Programme", L"C:/Programme"},
      {L"\\\\server\\share", L"\\\\server\\share"},
      {L"//server/share", L"//server/share"},
      {L"\\Musik", L"\\Musik"},
      {L"Musik", L"Musik"},
      {L"~anna/Musik", L"~anna/Musik"},
      {L"~Musik", L"~Musik"},
      {L"", L""},
      {L"  ", L"  "},
  };
  // Conversion applies to a single leading slash and to "~" alone or before a slash; "~Musik" is
  // an ordinary name. Blanks around a host path are cut, yet input of blanks alone comes back
  // unchanged.
  for (const Case& k : cases) EXPECT_EQ(TypedPathToWindows(k.typed), k.windows) << k.typed;
  // An unset HOME is removed again rather than set to an empty string, since the two are different
  // states for whoever reads it later.
  if (saved != nullptr) setenv("HOME", home.c_str(), 1);
  else unsetenv("HOME");
}

TEST(FilesPathMapping, UncPathsThroughTheMountTable) {
  std::string root = FreshHostDir("unc");
  EnsureHostDir(root + "/cifs/Albums");
  EnsureHostDir(root + "/nfs");
  EnsureHostDir(root + "/local");
  WriteHostFile(root + "/cifs/Albums/a.mp3", "a");
  WriteHostFile(root + "/nfs/b.flac", "b");
  std::string table = root + "/mounts";
  // The first field is the source of a mount, the second its folder, the third its type. A cifs
  // source already has the server and share form, while "nas:/export/music" is reached as
  // \\nas\export\music. The last row looks like a share but has a local type.
  WriteHostFile(table,
                "/dev/vda / ext4 rw 0 0\n"
                "//FileServer/Media " + root + "/cifs cifs rw,vers=3.0 0 0\n"
                "nas:/export/music " + root + "/nfs nfs4 rw 0 0\n"
                "//fileserver/local " + root + "/local ext4 rw 0 0\n");
  // Makes the layer read this table in place of the system's mounts, so it has to be set before
  // the first lookup below.
  setenv("SONVERA_MOUNTS_FILE", table.c_str(), 1);
  struct {
    const wchar_t* unc;
    bool ok;
    DWORD error;
    const char* host;
  } cases[] = {
      {L"\\\\fileserver\\media\\albums\\A.MP3", true, 0, "/cifs/Albums/a.mp3"},
      {L"//FILESERVER/Media/Albums", true, 0, "/cifs/Albums"},
      {L"\\\\fileserver\\media", true, 0, "/cifs"},
      {L"\\\\nas\\export\\music\\b.flac", true, 0, "/nfs/b.flac"},
      {L"\\\\?\\UNC\\nas\\export\\music\\b.flac", true, 0, "/nfs/b.flac"},
      {L"\\\\nas\\export\\video\\x", false, ERROR_BAD_NET_NAME, nullptr},
      {L"\\\\fileserver\\other\\x", false, ERROR_BAD_NET_NAME, nullptr},
      // Only network file systems count as shares.
      {L"\\\\fileserver\\local\\x", false, ERROR_BAD_NET_NAME, nullptr},
      {L"\\\\nobody\\media\\x", false, ERROR_BAD_NETPATH, nullptr},
      {L"\\\\fileserver\\media\\albums\\none.mp3", false, ERROR_FILE_NOT_FOUND, nullptr},
  };
  // A server with no network mount gives ERROR_BAD_NETPATH, and a known server without a matching
  // share gives ERROR_BAD_NET_NAME: nas exports music, so \\nas\export\video fails that way. Once
  // the share is found, a missing file gives the ordinary file error.
  for (const auto& c : cases) {
    std::string host;
    bool ok = MapToHostPath(c.unc, MapPurpose::Existing, host);
    EXPECT_EQ(ok, c.ok) << c.unc;
    if (c.ok) {
      EXPECT_EQ(host, root + c.host) << c.unc;
    } else {
      EXPECT_EQ(GetLastError(), c.error) << c.unc;
    }
  }
  // Later tests must not resolve shares through a table in this test's folder.
  unsetenv("SONVERA_MOUNTS_FILE");
}

}  // namespace
