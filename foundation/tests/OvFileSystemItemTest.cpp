/*
 * Exercises OvFileSystemItem, a snapshot of one file or folder with operations on it, and OvFile,
 * an open file handle. An item reads its attributes, size and times when it is constructed; its
 * setters change the disk and the cached copy, and the tests make a second item whenever they want
 * to see what the disk holds. File operations exist as members and as static functions, and the
 * two forms differ on a missing source. The tests run on real host folders reached through Windows
 * paths, with a drive mapping and a mount table put in place where needed and removed afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/OvFile.h"
#include "foundation/OvFileSystemItem.h"
#include "foundation/tests/OvFileTestUtil.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/files/FileApi.h"

using namespace OvOSAL;
using namespace ovfile_test;

namespace {

std::wstring W(const OvString& s) { return std::wstring(static_cast<const wchar_t*>(s)); }

// FILETIME is a plain struct without operator==, so both halves are compared.
bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Splits a 64-bit tick count into the two 32-bit halves that FILETIME holds.
FILETIME Time(ULONGLONG value) {
  FILETIME t;
  t.dwLowDateTime = static_cast<DWORD>(value);
  t.dwHighDateTime = static_cast<DWORD>(value >> 32);
  return t;
}

// FILETIME counts steps of 100 ns from 1601: 13222310400 seconds times 10000000 gives this value.
constexpr ULONGLONG k2020 = 132223104000000000ull;  // 2020-01-01 00:00 UTC

}  // namespace

TEST(OvFileSystemItem, SnapshotOfFileAndFolder) {
  std::string dir = FreshDir("item");
  Write(dir + "/song.mp3", std::string(1234, 'x'));
  OvFileSystemItem file(Win(dir + "/song.mp3"));
  EXPECT_TRUE(file.IsValid());
  EXPECT_EQ(file.GetFileSize(), 1234u);
  EXPECT_FALSE(file.IsDirectory());
  EXPECT_FALSE(file.IsDots());
  EXPECT_FALSE(file.IsBundle());
  EXPECT_TRUE(file.IsArchived());  // files without stored attributes are ARCHIVE, as new files on Windows
  EXPECT_NE(file.GetLastWriteTime().dwHighDateTime, 0u);

  // A folder given with its trailing separator is looked up without it.
  OvFileSystemItem folder(Win(dir, true));
  EXPECT_TRUE(folder.IsValid());
  EXPECT_TRUE(folder.IsDirectory());
  EXPECT_EQ(folder.GetFullPath(), Win(dir, true));

  // Later changes on disk are not seen.
  Write(dir + "/song.mp3", "short");
  // The file on disk now has 5 bytes, but the item still reports the size read at construction.
  EXPECT_EQ(file.GetFileSize(), 1234u);

  OvFileSystemItem copy(file);
  EXPECT_TRUE(copy == file);
  // Starts as an invalid item, so the assignment has to carry over validity as well as the data.
  OvFileSystemItem assigned(OvPath(L""));
  assigned = folder;
  EXPECT_TRUE(assigned == folder);
  EXPECT_FALSE(assigned == file);
}

TEST(OvFileSystemItem, MissingEntryIsInvalidAndEqualToNothing) {
  std::string dir = FreshDir("missing");
  OvFileSystemItem item(Win(dir + "/nothing.txt"));
  EXPECT_FALSE(item.IsValid());
  EXPECT_EQ(item.GetFileSize(), 0u);
  EXPECT_FALSE(item.IsDirectory());
  // The flag behind this test marks a file as not indexed, so zero attributes read as indexed even
  // though no entry exists.
  EXPECT_TRUE(item.IsIndexed());  // all attributes zero
  EXPECT_EQ(item.GetLastWriteTime().dwLowDateTime | item.GetLastWriteTime().dwHighDateTime, 0u);
  OvFileSystemItem copy(item);
  // A copy has identical fields, yet two invalid items do not compare equal. Code that looks for
  // an item by equality cannot find an invalid one.
  EXPECT_FALSE(item == copy);
  EXPECT_FALSE(OvFileSystemItem(OvPath()).IsValid());
}

TEST(OvFileSystemItem, AttributeSetters) {
  std::string dir = FreshDir("attrs");
  Write(dir + "/f", "x");
  OvFileSystemItem item(Win(dir + "/f"));
  EXPECT_TRUE(item.SetReadOnly(true));
  EXPECT_TRUE(item.IsReadOnly());
  // A new item reads the attributes from disk, which shows that the setter changed more than its
  // cached bit.
  EXPECT_TRUE(OvFileSystemItem(Win(dir + "/f")).IsReadOnly());
  EXPECT_TRUE(item.SetReadOnly(false));
  EXPECT_FALSE(OvFileSystemItem(Win(dir + "/f")).IsReadOnly());
  // HIDDEN follows the leading dot here and cannot be set; the cached bit
  // keeps the request anyway.
  OvFileSystemItem gone(Win(dir + "/none"));
  // The call fails because there is no file, but the cached bit changes all the same. After a
  // failed attribute setter the item and the disk can disagree.
  EXPECT_FALSE(gone.SetArchived(true));
  EXPECT_TRUE(gone.IsArchived());
}

TEST(OvFileSystemItem, TimeSetters) {
  std::string dir = FreshDir("times");
  Write(dir + "/f", "x");
  OvFileSystemItem item(Win(dir + "/f"));
  EXPECT_TRUE(item.SetLastWriteTime(Time(k2020)));
  EXPECT_TRUE(SameTime(item.GetLastWriteTime(), Time(k2020)));
  EXPECT_TRUE(SameTime(OvFileSystemItem(Win(dir + "/f")).GetLastWriteTime(), Time(k2020)));
  // The added 10000000 ticks are one second, which tells the access time from the write time set
  // before.
  EXPECT_TRUE(item.SetLastAccessTime(Time(k2020 + 10000000)));
  EXPECT_TRUE(SameTime(OvFileSystemItem(Win(dir + "/f")).GetLastAccessTime(), Time(k2020 + 10000000)));
  // A folder cannot be opened for this; the cached time stays.
  OvFileSystemItem folder(Win(dir, true));
  FILETIME before = folder.GetLastWriteTime();
  // Time setters differ from attribute setters here: on failure the cached value stays as it was.
  EXPECT_FALSE(folder.SetLastWriteTime(Time(k2020)));
  EXPECT_TRUE(SameTime(folder.GetLastWriteTime(), before));
  // A missing file is not created by setting its time.
  OvFileSystemItem missing(Win(dir + "/new"));
  EXPECT_FALSE(missing.SetLastWriteTime(Time(k2020)));
  EXPECT_FALSE(Exists(dir + "/new"));
}

TEST(OvFileSystemItem, DeleteResults) {
  std::string dir = FreshDir("delete");
  Write(dir + "/a.txt", "a");
  std::filesystem::create_directories(dir + "/tree/sub");
  Write(dir + "/tree/sub/x", "x");
  struct Case {
    OvPath path;
    int result;
  } refused[] = {
      {OvPath(L"Z:\\"), 1}, {OvPath(L"Z:"), 1}, {OvPath(L"z:\\tmp\\..\\"), 1}, {OvPath(L"C:\\"), 1},
      {OvPath(L"\\\\server\\share\\"), 1}, {OvPath(L"\\\\server\\share"), 1}, {OvPath(L"\\"), 1},
  };
  for (Case& c : refused) EXPECT_EQ(OvFileSystemItem(c.path).Delete(), c.result) << W(c.path.ToString());
  EXPECT_TRUE(Exists("/"));
  EXPECT_TRUE(Exists(dir + "/a.txt"));

  OvFileSystemItem file(Win(dir + "/a.txt"));
  EXPECT_EQ(file.Delete(), OvFileSystemItem::eFileOperationOK);
  EXPECT_FALSE(Exists(dir + "/a.txt"));
  EXPECT_TRUE(file.IsValid());  // the snapshot keeps its old data
  // The snapshot still says valid, but the member form reports failure when the entry is gone. The
  // static form further down treats a missing path as already done.
  EXPECT_EQ(file.Delete(), OvFileSystemItem::eFileOperationFailed);  // nothing left to delete

  // A folder is deleted together with its content, here sub and the file in it.
  EXPECT_EQ(OvFileSystemItem(Win(dir + "/tree", true)).Delete(), OvFileSystemItem::eFileOperationOK);
  EXPECT_FALSE(Exists(dir + "/tree"));
  // The static form of a missing path has nothing to do.
  EXPECT_EQ(OvFileSystemItem::Delete(Win(dir + "/tree"), nullptr), OvFileSystemItem::eFileOperationOK);
  // Nothing went to the trash.
  EXPECT_FALSE(Exists(std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files/a.txt"));
  // A mapped drive's root is refused as well.
  std::string media = FreshDir("media");
  // This file has to survive both refused deletions of the folder that holds it.
  Write(media + "/keep", "k");
  std::string config = sonvera::win32::HostConfigDir();
  std::filesystem::create_directories(config);
  // Written under another name and then renamed, so the mapping file appears complete in one step
  // and is never read half written.
  Write(config + "/drives.ini.new", "[Drives]\nR=" + media + "\n");
  std::filesystem::rename(config + "/drives.ini.new", config + "/drives.ini");
  EXPECT_EQ(OvFileSystemItem(OvPath(L"R:\\")).Delete(), OvFileSystemItem::eFileOperationFailed);
  // Refused also when the folder is named by its own path instead of R:, since it would delete the
  // content of the same mapped root.
  EXPECT_EQ(OvFileSystemItem(Win(media, true)).Delete(), OvFileSystemItem::eFileOperationFailed);
  EXPECT_TRUE(Exists(media + "/keep"));
  // Removes the mapping so that later tests do not see a drive R:.
  std::filesystem::remove(config + "/drives.ini");
}

TEST(OvFileSystemItem, MoveRenameCopy) {
  std::string dir = FreshDir("ops");
  Write(dir + "/a", "A");
  EXPECT_EQ(OvFileSystemItem(Win(dir + "/a")).Move(Win(dir + "/b")), OvFileSystemItem::eFileOperationOK);
  EXPECT_EQ(Read(dir + "/b"), "A");
  // A static Move with no source has nothing to do and reports OK; it creates no target.
  EXPECT_EQ(OvFileSystemItem::Move(Win(dir + "/gone"), Win(dir + "/x"), nullptr), OvFileSystemItem::eFileOperationOK);
  // Rename takes the complete new path as a string, not just a new name.
  EXPECT_EQ(OvFileSystemItem(Win(dir + "/b")).Rename(Win(dir + "/c").ToString()), OvFileSystemItem::eFileOperationOK);
  EXPECT_EQ(Read(dir + "/c"), "A");
  // The member form fails on an item that was missing at construction, while the static form below
  // reports OK for the same paths.
  EXPECT_EQ(OvFileSystemItem(Win(dir + "/nope")).Rename(Win(dir + "/d").ToString()),
            OvFileSystemItem::eFileOperationFailed);
  EXPECT_EQ(OvFileSystemItem::Rename(Win(dir + "/nope"), Win(dir + "/d").ToString(), nullptr),
            OvFileSystemItem::eFileOperationOK);

  // Copy copies, and says so only when it did.
  EXPECT_EQ(OvFileSystemItem(Win(dir + "/c")).Copy(Win(dir + "/copy")), OvFileSystemItem::eFileOperationOK);
  EXPECT_EQ(Read(dir + "/copy"), "A");
  std::filesystem::create_directories(dir + "/into");
  // The target exists as a folder, so the file goes inside it under its own name and ends up as
  // into/c.
  EXPECT_EQ(OvFileSystemItem::Copy(Win(dir + "/c"), Win(dir + "/into", true), nullptr),
            OvFileSystemItem::eFileOperationOK);
  EXPECT_EQ(Read(dir + "/into/c"), "A");
  std::filesystem::create_directories(dir + "/tree/sub");
  Write(dir + "/tree/sub/t", "T");
  // The target folder does not exist yet, so the tree becomes tree2 itself; the file is found at
  // tree2/sub/t and not at tree2/tree/sub/t.
  EXPECT_EQ(OvFileSystemItem(Win(dir + "/tree", true)).Copy(Win(dir + "/tree2", true)),
            OvFileSystemItem::eFileOperationOK);
  EXPECT_EQ(Read(dir + "/tree2/sub/t"), "T");
  EXPECT_EQ(OvFileSystemItem(Win(dir + "/missing")).Copy(Win(dir + "/m2")), OvFileSystemItem::eFileOperationFailed);
  // Unlike Move and Rename, the static Copy fails on a missing source, so a caller who gets OK can
  // count on a copy being there.
  EXPECT_EQ(OvFileSystemItem::Copy(Win(dir + "/missing"), Win(dir + "/m2"), nullptr),
            OvFileSystemItem::eFileOperationFailed);
  // Copying a file onto itself is reported as a failure.
  EXPECT_EQ(OvFileSystemItem(Win(dir + "/c")).Copy(Win(dir + "/c")), OvFileSystemItem::eFileOperationFailed);
  EXPECT_EQ(OvFileSystemItem(Win(dir + "/c")).Copy(OvPath(L"Q:\\nowhere\\x")), OvFileSystemItem::eFileOperationFailed);
  EXPECT_FALSE(Exists(dir + "/m2"));
}

TEST(OvFileSystemItem, CreateDirectories) {
  std::string dir = FreshDir("mkdir");
  EXPECT_EQ(OvFileSystemItem::CreateDirectoryW(Win(dir + "/one", true), nullptr), OvFileSystemItem::eFileOperationOK);
  // The plain form makes exactly one new folder. It fails when the folder is there already, and in
  // the next check when the parent x is missing.
  EXPECT_EQ(OvFileSystemItem::CreateDirectoryW(Win(dir + "/one", true), nullptr),
            OvFileSystemItem::eFileOperationFailed);
  EXPECT_EQ(OvFileSystemItem::CreateDirectoryW(Win(dir + "/x/y", true), nullptr),
            OvFileSystemItem::eFileOperationFailed);

  // Creates b and c in turn below the existing folder one.
  EXPECT_EQ(OvFileSystemItem::CreateDirectoryAndIntermediate(Win(dir + "/one/b/c", true), nullptr),
            OvFileSystemItem::eFileOperationOK);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/one/b/c"));
  // Existing already: still success.
  EXPECT_EQ(OvFileSystemItem::CreateDirectoryAndIntermediate(Win(dir + "/one/b", true), nullptr),
            OvFileSystemItem::eFileOperationOK);
  // A path without the separator names the folder too.
  EXPECT_EQ(OvFileSystemItem::CreateDirectoryAndIntermediate(Win(dir + "/p/q"), nullptr),
            OvFileSystemItem::eFileOperationOK);
  EXPECT_TRUE(std::filesystem::is_directory(dir + "/p/q"));
  // A refused creation is reported: a file stands where a folder should go.
  Write(dir + "/file", "f");
  EXPECT_EQ(OvFileSystemItem::CreateDirectoryAndIntermediate(Win(dir + "/file/sub", true), nullptr),
            OvFileSystemItem::eFileOperationFailed);
  // No folder can be made on a drive that does not exist, and the failure reaches the caller.
  EXPECT_EQ(OvFileSystemItem::CreateDirectoryAndIntermediate(OvPath(L"Q:\\a\\b\\"), nullptr),
            OvFileSystemItem::eFileOperationFailed);
}

TEST(OvFileSystemItem, LibrariesAndShellAndSignature) {
  OvPath libraries(OvPath::eAppData);
  ASSERT_TRUE(libraries.AppendDir(L"Microsoft\\Windows\\Libraries"));
  EXPECT_TRUE(OvFileSystemItem::GetLibraries().empty());  // no folder yet
  // The host folder behind the application data path used above. XDG_CONFIG_HOME must be set, as a
  // std::string cannot be built from a null pointer.
  std::string host = std::string(std::getenv("XDG_CONFIG_HOME")) + "/Microsoft/Windows/Libraries";
  std::filesystem::create_directories(host);
  Write(host + "/Music.library-ms", "<libraryDescription/>");
  Write(host + "/Videos.library-ms", "<libraryDescription/>");
  // Must not be listed: just entries with the library extension count, so two are expected from
  // three files.
  Write(host + "/notes.txt", "");
  OvFileSystemItemList found = OvFileSystemItem::GetLibraries();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(W(found[0].GetFullPath().GetFileName()), L"Music");
  EXPECT_EQ(W(found[1].GetFullPath().GetFileName()), L"Videos");
  // The display name keeps the extension, while GetFileName above leaves it off.
  EXPECT_EQ(W(found[0].GetDisplayName()), L"Music.library-ms");
  EXPECT_TRUE(OvFileSystemItem(OvPath(L"C:\\nothing\\here.txt")).GetDisplayName().IsEmpty());
  // There is no ShellLibrary class to edit a library with: the edits fail.
  EXPECT_FALSE(found[0].AddFolderToLibrary(OvPath(OvPath::eProfile)));
  EXPECT_FALSE(found[0].RemoveFolderFromLibrary(OvPath(OvPath::eProfile)));
  EXPECT_FALSE(found[0].AddFolderToLibrary(OvPath(L"C:\\file.txt")));
  // Nothing here carries a valid Authenticode signature.
  EXPECT_FALSE(OvFileSystemItem(OvPath(OvPath::eApplicationFile)).IsSignedValid());
  EXPECT_FALSE(found[0].IsSignedValid());
  EXPECT_FALSE(OvFileSystemItem(OvPath(L"C:\\missing.exe")).IsSignedValid());
}

TEST(OvFile, OpenModesAndResults) {
  std::string dir = FreshDir("file");
  // One row per open: the mode flags, the file name, whether the file exists before, the expected
  // result, and whether it exists afterwards. The last column catches a failed open that leaves a
  // new file behind.
  struct Case {
    unsigned mode;
    const char* name;
    bool exists;
    OvFile::EResult result;
    bool existsAfter;
  } cases[] = {
      {0, "m0", false, OvFile::eFailed, false},
      {OvFile::eModeRead, "m1", false, OvFile::eFileNotFound, false},
      {OvFile::eModeWrite, "m2", false, OvFile::eOK, true},  // OPEN_ALWAYS creates
      {OvFile::eModeWrite | OvFile::eModeOpenExisting, "m3", false, OvFile::eFileNotFound, false},
      {OvFile::eModeReadWrite | OvFile::eModeCreateAlways, "m4", false, OvFile::eOK, true},
      {OvFile::eModeRead, "m5", true, OvFile::eOK, true},
  };
  for (const Case& c : cases) {
    std::string path = dir + "/" + c.name;
    if (c.exists) Write(path, "x");
    // The constructor takes just the path and opens nothing; the result comes from Open.
    OvFile file(Win(path));
    EXPECT_EQ(file.Open(c.mode), c.result) << c.name;
    EXPECT_EQ(Exists(path), c.existsAfter) << c.name;
  }
  OvFile folderless(Win(dir + "/no/such"));
  EXPECT_EQ(folderless.Open(OvFile::eModeRead), OvFile::eFailed);  // a missing folder maps to 1
}

TEST(OvFile, SeekAndRead) {
  std::string dir = FreshDir("read");
  Write(dir + "/data", "0123456789");
  OvFile file(Win(dir + "/data"));
  // Before Open the two calls report differently: Seek says eNotOpen, Read says eFailed.
  EXPECT_EQ(file.Seek(0, 0), OvFile::eNotOpen);
  char buffer[4] = {};
  DWORD read = 0;
  EXPECT_EQ(file.Read(buffer, 4, &read), OvFile::eFailed);
  ASSERT_EQ(file.Open(OvFile::eModeRead), OvFile::eOK);
  // The second argument of Seek is the origin: 0 for the start, 1 for the current position, 2 for
  // the end. Reading two bytes from 3 gives "34" and leaves the position at 5.
  EXPECT_EQ(file.Seek(3, 0), OvFile::eOK);
  EXPECT_EQ(file.Read(buffer, 2, &read), OvFile::eOK);
  // The buffer has no terminator, so the string is built with the count that was read.
  EXPECT_EQ(std::string(buffer, read), "34");
  // One step on from 5 is 6, so the next byte read is '6'.
  EXPECT_EQ(file.Seek(1, 1), OvFile::eOK);
  EXPECT_EQ(file.Read(buffer, 1, &read), OvFile::eOK);
  EXPECT_EQ(buffer[0], '6');
  // Two before the end of ten bytes is 8. The read asks for 4 bytes and gets 2, which still counts
  // as OK, so callers must look at the count.
  EXPECT_EQ(file.Seek(-2, 2), OvFile::eOK);
  EXPECT_EQ(file.Read(buffer, 4, &read), OvFile::eOK);
  EXPECT_EQ(std::string(buffer, read), "89");
  // A position before the start of the file is refused.
  EXPECT_EQ(file.Seek(-100, 0), OvFile::eFailed);
  // Null pointers leave the times as they are, and a call that changes nothing succeeds.
  EXPECT_EQ(file.SetFileTime(nullptr, nullptr, nullptr), OvFile::eOK);
}

TEST(OvFile, SetFileTimeThroughOpenHandle) {
  std::string dir = FreshDir("settime");
  Write(dir + "/data", "x");
  OvFile file(Win(dir + "/data"));
  ASSERT_EQ(file.Open(OvFile::eModeWrite | OvFile::eModeOpenExisting), OvFile::eOK);
  FILETIME t = Time(k2020);
  // The arguments are creation, last access and last write time; just the last is given.
  EXPECT_EQ(file.SetFileTime(nullptr, nullptr, &t), OvFile::eOK);
  EXPECT_TRUE(SameTime(OvFileSystemItem(Win(dir + "/data")).GetLastWriteTime(), t));
  OvFile missing(Win(dir + "/none"));
  // This file was not opened first. The call still looks for it on disk and reports that it is
  // missing, without creating it.
  EXPECT_EQ(missing.SetFileTime(nullptr, nullptr, &t), OvFile::eFileNotFound);
  EXPECT_FALSE(Exists(dir + "/none"));
}

TEST(OvFileSystemItem, ShareRootsThroughNetworkMounts) {
  // A share is reachable here when a network file system of it is mounted;
  // the mount table is replaced for the test.
  std::string root = FreshDir("unc");
  std::filesystem::create_directories(root + "/share/Albums");
  Write(root + "/share/Albums/a.mp3", "abc");
  std::string table = root + "/mounts";
  // The mount table line ties the share \\mediaserver\music to the test's share folder; the type
  // cifs marks it as a network file system.
  Write(table, "//mediaserver/music " + root + "/share cifs rw,vers=3.0 0 0\n");
  setenv("SONVERA_MOUNTS_FILE", table.c_str(), 1);

  OvFileSystemItem share(OvPath(L"\\\\mediaserver\\music\\"));
  EXPECT_TRUE(share.IsValid());  // the share can be listed
  // Server, share, folder and file are all spelt in another case than in the table and on disk,
  // and the item is still found with its 3 bytes.
  OvFileSystemItem file(OvPath(L"\\\\MediaServer\\Music\\albums\\A.MP3"));
  EXPECT_TRUE(file.IsValid());
  EXPECT_EQ(file.GetFileSize(), 3u);
  // The server is known, but no mount covers this share, so the item is invalid.
  EXPECT_FALSE(OvFileSystemItem(OvPath(L"\\\\mediaserver\\other\\")).IsValid());

  // Roots of shares are never deleted, in either spelling.
  EXPECT_EQ(share.Delete(), OvFileSystemItem::eFileOperationFailed);
  EXPECT_EQ(OvFileSystemItem(OvPath(L"\\\\mediaserver\\music")).Delete(), OvFileSystemItem::eFileOperationFailed);
  EXPECT_TRUE(Exists(root + "/share/Albums/a.mp3"));
  // Below the root, deletion works as usual: Albums goes with its file, and the folder the share
  // is mounted on stays.
  EXPECT_EQ(OvFileSystemItem(OvPath(L"\\\\mediaserver\\music\\Albums\\")).Delete(),
            OvFileSystemItem::eFileOperationOK);
  EXPECT_FALSE(Exists(root + "/share/Albums"));
  EXPECT_TRUE(Exists(root + "/share"));
  // Clears the process-wide setting so that later tests do not use this table.
  unsetenv("SONVERA_MOUNTS_FILE");
}
