/*
 * Runs SHFileOperationW on real files in fresh host folders and checks the return code, the abort
 * flag and what is left on disk. Test data is written under a host path, which is then mapped to
 * its Windows form, packed into a double-null-terminated list and passed to the call. Results are
 * looked up through plain host calls on the original path, so a mapping error shows up as a
 * missing or wrong file. Runs that need an answer to a question get an owner window with a script
 * that clicks the button. Two pieces of state reach beyond the fresh folders: the drives.ini in
 * the host configuration folder and the trash under XDG_DATA_HOME.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/shell/FileOperations.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/HostDirs.h"
#include "platform/win32/dialogs/tests/DialogTestUtil.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"

namespace {

// The counter runs across all tags, so repeated calls with one tag still give separate folders:
// the loop that calls Fresh("ask") per case can reuse the name eins.mp3 without meeting the
// previous case's file.
std::string Fresh(const std::string& tag) {
  static std::atomic<int> counter{0};
  std::string path = sonvera::testing::TestRoot() + "/shell-" + tag + "-" + std::to_string(counter++);
  sonvera::win32::EnsureHostDir(path, 0755);
  return path;
}

std::wstring Win(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// The temporary stream is closed at the end of the statement, so the content has reached the file
// before the next shell call looks at it. The parent folder has to exist; an existing file is
// replaced.
void Write(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file exists.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// lstat looks at the entry itself, so a symbolic link counts as existing even when its target is
// gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// A double-null-terminated list.
std::wstring List(std::initializer_list<std::wstring> items) {
  // Two items "a" and "b" become a, null, b, null, null. With no items only the final null is
  // added, and the string's own terminator after it makes an empty list.
  std::wstring out;
  for (const std::wstring& item : items) {
    out += item;
    // Appended as a single character: the literal L"\0" would be taken as an empty C string and
    // add nothing.
    out += L'\0';
  }
  out += L'\0';
  return out;
}

// Both lists must already carry their double null, as List builds it. The return value is the
// shell's own code, 0 for success, and is kept apart from the abort flag.
int FileOp(UINT func, const std::wstring& from, const std::wstring& to, FILEOP_FLAGS flags, BOOL* aborted = nullptr,
           HWND owner = nullptr) {
  SHFILEOPSTRUCTW op = {};
  op.hwnd = owner;
  op.wFunc = func;
  // The structure only borrows these buffers; the caller's strings outlive the synchronous call.
  op.pFrom = from.c_str();
  // An empty string stands for "no destination" and is passed as null, which deletes use and which
  // the error table uses for a copy without a target.
  op.pTo = to.empty() ? nullptr : to.c_str();
  op.fFlags = flags;
  int result = SHFileOperationW(&op);
  // Copied whatever the result is, so a caller can reuse one variable and still see the state of
  // the latest call.
  if (aborted) *aborted = op.fAnyOperationsAborted;
  return result;
}

// FOF_NOCONFIRMATION is the part that decides outcomes: it lets overwrites, merges and deletes go
// ahead without a question. Tests about questions therefore leave this set out and pass their own
// flags.
constexpr FILEOP_FLAGS kQuiet = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR | FOF_NOERRORUI;

}  // namespace

TEST(ShellFileOperations, DeleteRemovesFilesAndWholeFolders) {
  std::string dir = Fresh("del");
  Write(dir + "/a.txt", "a");
  sonvera::win32::EnsureHostDir(dir + "/tree/sub", 0755);
  Write(dir + "/tree/sub/x.bin", "x");
  Write(dir + "/tree/y", "y");
  // FOF_NORECURSION must not get in the way of deleting a plain file.
  EXPECT_EQ(FileOp(FO_DELETE, List({Win(dir + "/a.txt")}), L"", kQuiet | FOF_NORECURSION), 0);
  EXPECT_FALSE(Exists(dir + "/a.txt"));
  EXPECT_EQ(FileOp(FO_DELETE, List({Win(dir + "/tree")}), L"", kQuiet), 0);
  EXPECT_FALSE(Exists(dir + "/tree"));
  EXPECT_TRUE(Exists(dir));
}

TEST(ShellFileOperations, DeleteWithWildcardAndFilesOnly) {
  std::string dir = Fresh("wild");
  Write(dir + "/1.mp3", "");
  Write(dir + "/2.MP3", "");
  Write(dir + "/3.ogg", "");
  sonvera::win32::EnsureHostDir(dir + "/d.mp3", 0755);
  EXPECT_EQ(FileOp(FO_DELETE, List({Win(dir) + L"\\*.mp3"}), L"", kQuiet | FOF_FILESONLY), 0);
  EXPECT_FALSE(Exists(dir + "/1.mp3"));
  EXPECT_FALSE(Exists(dir + "/2.MP3"));
  EXPECT_TRUE(Exists(dir + "/3.ogg"));
  EXPECT_TRUE(Exists(dir + "/d.mp3"));  // a folder is left alone with FOF_FILESONLY
  // A pattern that matches nothing is nothing to do.
  EXPECT_EQ(FileOp(FO_DELETE, List({Win(dir) + L"\\*.wav"}), L"", kQuiet), 0);
}

// Each row is one refused request with its exact code, which is either a Win32 error or a DE_
// value. A missing last component gives ERROR_FILE_NOT_FOUND, while a missing parent folder gives
// ERROR_PATH_NOT_FOUND.
TEST(ShellFileOperations, ErrorsTable) {
  std::string dir = Fresh("err");
  Write(dir + "/f", "f");
  struct Case {
    UINT func;
    std::wstring from, to;
    int result;
  } cases[] = {
      {FO_DELETE, List({Win(dir + "/missing")}), L"", static_cast<int>(ERROR_FILE_NOT_FOUND)},
      {FO_DELETE, List({Win(dir + "/nodir/x")}), L"", static_cast<int>(ERROR_PATH_NOT_FOUND)},
      {FO_DELETE, List({L"Z:\\"}), L"", DE_ROOTDIR},
      {FO_DELETE, List({L"Z:\\."}), L"", DE_ROOTDIR},
      {FO_DELETE, List({L"C:\\"}), L"", DE_ROOTDIR},
      {FO_MOVE, List({L"C:\\"}), List({Win(dir + "/c")}), DE_ROOTDIR},
      {FO_RENAME, List({L"Z:\\"}), List({L"Z:\\x"}), DE_ROOTDIR},
      {FO_COPY, List({Win(dir + "/f")}), List({Win(dir + "/f")}), DE_SAMEFILE},
      {FO_COPY, List({Win(dir)}), List({Win(dir + "/inner")}), DE_DESTSUBTREE},
      {FO_RENAME, List({Win(dir + "/f")}), List({Win(dir + "/sub/g")}), DE_DIFFDIR},
      {FO_COPY, List({Win(dir + "/f")}), L"", static_cast<int>(ERROR_INVALID_PARAMETER)},
      {FO_DELETE, List({}), L"", DE_INVALIDFILES},
      {9, List({Win(dir + "/f")}), L"", static_cast<int>(ERROR_INVALID_PARAMETER)},
  };
  for (const Case& c : cases) {
    // The message goes through c_str() to cut the list at its first null, so it prints the first
    // source without embedded nulls.
    EXPECT_EQ(FileOp(c.func, c.from, c.to, kQuiet), c.result) << c.func << " " << std::wstring(c.from.c_str());
  }
  // The file is the source in several refused rows, so it must have survived them all.
  EXPECT_TRUE(Exists(dir + "/f"));
  EXPECT_EQ(SHFileOperationW(nullptr), static_cast<int>(ERROR_INVALID_PARAMETER));
}

TEST(ShellFileOperations, RootsOfEveryDriveAndShareAreRecognised) {
  std::string media = Fresh("drive");
  std::string config = sonvera::win32::HostConfigDir();
  sonvera::win32::EnsureHostDir(config);
  // Written under another name and then renamed over the real one, so a reader finds either the
  // old file or the complete new one.
  Write(config + "/drives.ini.new", "[Drives]\nM=" + media + "\n");
  std::rename((config + "/drives.ini.new").c_str(), (config + "/drives.ini").c_str());
  // Covers lower case, a path that becomes the root only once ".." is resolved, a share with and
  // without its final backslash, and a server name alone.
  const wchar_t* roots[] = {L"Z:\\", L"z:\\", L"Z:\\tmp\\..", L"C:\\", L"M:\\", L"\\\\srv\\share", L"\\\\srv\\share\\",
                            L"\\\\srv"};
  for (const wchar_t* root : roots) EXPECT_TRUE(sonvera::shell::IsDriveOrShareRoot(root)) << root;
  // The host folder of drive M: through Z: is a root as well.
  EXPECT_EQ(Win(media), L"M:\\");
  // Spells the same host folder through Z:, so /x/y becomes Z:\x\y. Widening byte by byte is right
  // only while the path is ASCII.
  std::wstring zForm = L"Z:" + std::wstring(media.begin(), media.end());
  for (wchar_t& ch : zForm) ch = ch == L'/' ? L'\\' : ch;
  EXPECT_TRUE(sonvera::shell::IsDriveOrShareRoot(zForm)) << zForm;
  // Gives the refused delete something to destroy: the error code alone would not show that the
  // content was left alone.
  Write(media + "/keep", "k");
  EXPECT_EQ(FileOp(FO_DELETE, List({L"M:\\"}), L"", kQuiet), DE_ROOTDIR);
  EXPECT_TRUE(Exists(media + "/keep"));
  const wchar_t* notRoots[] = {L"M:\\keep", L"\\\\srv\\share\\dir", L"Z:\\tmp"};
  for (const wchar_t* path : notRoots) EXPECT_FALSE(sonvera::shell::IsDriveOrShareRoot(path)) << path;
  // Takes the M: entry away again, since the configuration folder is not private to this test.
  std::remove((sonvera::win32::HostConfigDir() + "/drives.ini").c_str());
}

TEST(ShellFileOperations, CopyFilesAndFolders) {
  std::string dir = Fresh("copy");
  Write(dir + "/a.txt", "alpha");
  sonvera::win32::EnsureHostDir(dir + "/tree/sub", 0755);
  Write(dir + "/tree/sub/x", "xx");
  // To a new name.
  EXPECT_EQ(FileOp(FO_COPY, List({Win(dir + "/a.txt")}), List({Win(dir + "/b.txt")}), kQuiet), 0);
  // This copy also serves as the second source in the steps below.
  EXPECT_EQ(Read(dir + "/b.txt"), "alpha");
  // Into an existing folder.
  sonvera::win32::EnsureHostDir(dir + "/into", 0755);
  EXPECT_EQ(FileOp(FO_COPY, List({Win(dir + "/a.txt"), Win(dir + "/tree")}), List({Win(dir + "/into")}), kQuiet), 0);
  EXPECT_EQ(Read(dir + "/into/a.txt"), "alpha");
  // The folder arrives under its own name with its subfolders, instead of having its content
  // spilled into the target.
  EXPECT_EQ(Read(dir + "/into/tree/sub/x"), "xx");
  // Several sources into a folder that is made for them (intermediates too).
  EXPECT_EQ(FileOp(FO_COPY, List({Win(dir + "/a.txt"), Win(dir + "/b.txt")}), List({Win(dir + "/new/deep")}), kQuiet),
            0);
  EXPECT_EQ(Read(dir + "/new/deep/b.txt"), "alpha");
  EXPECT_TRUE(Exists(dir + "/a.txt"));
  // Multiple destinations pair up with the sources.
  EXPECT_EQ(FileOp(FO_COPY, List({Win(dir + "/a.txt"), Win(dir + "/b.txt")}),
                List({Win(dir + "/m1.txt"), Win(dir + "/m2.txt")}), kQuiet | FOF_MULTIDESTFILES),
            0);
  EXPECT_EQ(Read(dir + "/m2.txt"), "alpha");
}

TEST(ShellFileOperations, ExistingTargetNeedsConfirmationOrRename) {
  std::string dir = Fresh("collide");
  Write(dir + "/a", "new");
  Write(dir + "/b", "old");
  BOOL aborted = FALSE;
  // Without FOF_NOCONFIRMATION the overwrite needs an answer, and with no owner window the
  // operation ends as cancelled, leaving the target as it was.
  EXPECT_EQ(FileOp(FO_COPY, List({Win(dir + "/a")}), List({Win(dir + "/b")}), FOF_SILENT | FOF_NOERRORUI, &aborted),
            DE_OPCANCELLED);
  EXPECT_TRUE(aborted);
  EXPECT_EQ(Read(dir + "/b"), "old");
  EXPECT_EQ(FileOp(FO_COPY, List({Win(dir + "/a")}), List({Win(dir + "/b")}), kQuiet, &aborted), 0);
  EXPECT_FALSE(aborted);
  EXPECT_EQ(Read(dir + "/b"), "new");
  // Copying a file onto itself is DE_SAMEFILE in the error table; with FOF_RENAMEONCOLLISION it
  // yields a new name instead, and a numbered one when that is taken as well.
  EXPECT_EQ(FileOp(FO_COPY, List({Win(dir + "/a")}), List({Win(dir + "/a")}), kQuiet | FOF_RENAMEONCOLLISION), 0);
  EXPECT_EQ(Read(dir + "/Kopie von a"), "new");
  EXPECT_EQ(FileOp(FO_COPY, List({Win(dir + "/a")}), List({Win(dir + "/a")}), kQuiet | FOF_RENAMEONCOLLISION), 0);
  EXPECT_TRUE(Exists(dir + "/Kopie (2) von a"));
  // A read-only file is deleted only when the question is answered: the
  // delete's own question answered "Ja" is not that answer.
  Write(dir + "/ro", "r");
  chmod((dir + "/ro").c_str(), 0444);
  sonvera::dialogs::tests::Owner owner;
  // The script answers one box, the delete question. The further question about the read-only file
  // gets no answer, which cancels the operation.
  owner.Script({[](HWND box) { sonvera::dialogs::tests::ClickCenter(GetDlgItem(box, IDYES)); }});
  EXPECT_EQ(FileOp(FO_DELETE, List({Win(dir + "/ro")}), L"", FOF_SILENT, nullptr, owner.hwnd()), DE_OPCANCELLED);
  EXPECT_FALSE(owner.Exhausted());
  EXPECT_TRUE(Exists(dir + "/ro"));
  EXPECT_EQ(FileOp(FO_DELETE, List({Win(dir + "/ro")}), L"", kQuiet), 0);
  EXPECT_FALSE(Exists(dir + "/ro"));
}

TEST(ShellFileOperations, MoveAndRename) {
  std::string dir = Fresh("move");
  Write(dir + "/a", "A");
  sonvera::win32::EnsureHostDir(dir + "/tree/sub", 0755);
  Write(dir + "/tree/sub/x", "X");
  EXPECT_EQ(FileOp(FO_MOVE, List({Win(dir + "/a")}), List({Win(dir + "/b")}), kQuiet), 0);
  EXPECT_FALSE(Exists(dir + "/a"));
  EXPECT_EQ(Read(dir + "/b"), "A");
  // The target does not exist yet, so the folder takes the new name. The later move of "other"
  // finds it there and goes inside it.
  EXPECT_EQ(FileOp(FO_MOVE, List({Win(dir + "/tree")}), List({Win(dir + "/moved")}), kQuiet), 0);
  EXPECT_EQ(Read(dir + "/moved/sub/x"), "X");
  EXPECT_FALSE(Exists(dir + "/tree"));
  // Moving onto an existing folder merges.
  sonvera::win32::EnsureHostDir(dir + "/other/sub", 0755);
  Write(dir + "/other/sub/y", "Y");
  EXPECT_EQ(FileOp(FO_MOVE, List({Win(dir + "/other")}), List({Win(dir + "/moved")}), kQuiet), 0);
  EXPECT_EQ(Read(dir + "/moved/other/sub/y"), "Y");  // an existing folder receives the source by name
  // Rename with a bare name stays in the folder; a case-only rename works.
  EXPECT_EQ(FileOp(FO_RENAME, List({Win(dir + "/b")}), List({L"c"}), kQuiet), 0);
  EXPECT_EQ(Read(dir + "/c"), "A");
  // Source and target differ only in case, so a lookup that ignores case finds the source itself
  // and must not count it as a collision.
  EXPECT_EQ(FileOp(FO_RENAME, List({Win(dir + "/c")}), List({Win(dir + "/C")}), kQuiet), 0);
  EXPECT_TRUE(Exists(dir + "/C"));
  Write(dir + "/d", "D");
  // Here the target is a different file. A rename refuses it even with kQuiet, whereas a copy with
  // the same flags replaces it.
  EXPECT_EQ(FileOp(FO_RENAME, List({Win(dir + "/d")}), List({Win(dir + "/C")}), kQuiet),
            static_cast<int>(ERROR_ALREADY_EXISTS));
}

TEST(ShellFileOperations, AllowUndoMovesToTheTrash) {
  std::string dir = Fresh("trash");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // Has to stop the test here: the next line builds a string from this pointer, and the one after
  // it deletes the folder recursively.
  ASSERT_NE(dataHome, nullptr);
  std::string trash = std::string(dataHome) + "/Trash";
  std::filesystem::remove_all(trash);  // the test's private trash, emptied so that repeated runs see the same names
  Write(dir + "/gone.txt", "bye");
  EXPECT_EQ(FileOp(FO_DELETE, List({Win(dir + "/gone.txt")}), L"", kQuiet | FOF_ALLOWUNDO), 0);
  EXPECT_FALSE(Exists(dir + "/gone.txt"));
  EXPECT_EQ(Read(trash + "/files/gone.txt"), "bye");
  std::string info = Read(trash + "/info/gone.txt.trashinfo");
  // The record keeps the original host path, not the mapped one.
  EXPECT_NE(info.find("[Trash Info]\nPath=" + dir + "/gone.txt\n"), std::string::npos) << info;
  EXPECT_NE(info.find("DeletionDate="), std::string::npos);
  // A second item of the same name gets its own place.
  Write(dir + "/gone.txt", "again");
  EXPECT_EQ(FileOp(FO_DELETE, List({Win(dir + "/gone.txt")}), L"", kQuiet | FOF_ALLOWUNDO), 0);
  // The suffix depends on the trash having been emptied at the start; leftovers would shift the
  // number.
  EXPECT_EQ(Read(trash + "/files/gone.txt.2"), "again");
}

TEST(ShellFileOperations, NamesWindowsForbidsCanBeCopiedAndDeleted) {
  std::string dir = Fresh("odd");
  Write(dir + "/a:b?.txt", "odd");
  // The layer shows ':' and '?' as U+F03A and U+F03F.
  std::wstring name = std::wstring(L"a") + wchar_t(0xF03A) + L"b" + wchar_t(0xF03F) + L".txt";
  // The pattern matches a single file and the target does not exist, yet the file lands inside it:
  // a wildcard source makes the target a folder.
  EXPECT_EQ(FileOp(FO_COPY, List({Win(dir) + L"\\*.txt"}), List({Win(dir + "/copy")}), kQuiet), 0);
  EXPECT_EQ(Read(dir + "/copy/a:b?.txt"), "odd");
  // Here the file is addressed by its mapped name, in which ':' (0x3A) is 0xF000 + 0x3A.
  EXPECT_EQ(FileOp(FO_DELETE, List({Win(dir) + L"\\" + name}), L"", kQuiet), 0);
  EXPECT_FALSE(Exists(dir + "/a:b?.txt"));
}

TEST(ShellFileOperations, MoveMergesIntoAnExistingFolderOfTheSameName) {
  std::string dir = Fresh("merge");
  sonvera::win32::EnsureHostDir(dir + "/src/album/cd1", 0755);
  Write(dir + "/src/album/cd1/t1", "new1");
  Write(dir + "/src/album/cover", "newcover");
  sonvera::win32::EnsureHostDir(dir + "/dst/album/cd1", 0755);
  Write(dir + "/dst/album/cd1/t2", "old2");
  Write(dir + "/dst/album/cover", "oldcover");
  BOOL aborted = FALSE;
  // The target is the parent folder, so the collision is with dst/album inside it.
  EXPECT_EQ(FileOp(FO_MOVE, List({Win(dir + "/src/album")}), List({Win(dir + "/dst")}), FOF_SILENT, &aborted),
            DE_OPCANCELLED);  // "merge the folders?" cannot be asked
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(Exists(dir + "/src/album/cd1/t1"));
  EXPECT_EQ(FileOp(FO_MOVE, List({Win(dir + "/src/album")}), List({Win(dir + "/dst")}), kQuiet), 0);
  // Content is joined file by file: t1 arrives beside t2, cover exists on both sides and is
  // replaced, and the emptied source folder disappears while its parent stays.
  EXPECT_EQ(Read(dir + "/dst/album/cd1/t1"), "new1");
  EXPECT_EQ(Read(dir + "/dst/album/cd1/t2"), "old2");
  EXPECT_EQ(Read(dir + "/dst/album/cover"), "newcover");
  EXPECT_FALSE(Exists(dir + "/src/album"));
  EXPECT_TRUE(Exists(dir + "/src"));
}

// Without FOF_NOCONFIRMATION a delete asks first, once for all its items,
// in a message box over the given window: "Ja" deletes, "Nein" leaves
// everything and reports the cancel.
TEST(ShellFileOperations, DeleteAsksFirstWithoutNoConfirmation) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    FILEOP_FLAGS flags;
    int answer;
    std::wstring question;
  };
  // The wording depends on two things: FOF_ALLOWUNDO chooses between trash and final deletion, and
  // a single item is named while several are counted.
  const Case cases[] = {
      {"no", {"eins.mp3"}, FOF_SILENT | FOF_ALLOWUNDO, IDNO,
       L"M\u00f6chten Sie \"eins.mp3\" wirklich in den Papierkorb verschieben?"},
      {"yes", {"eins.mp3"}, FOF_SILENT | FOF_ALLOWUNDO, IDYES,
       L"M\u00f6chten Sie \"eins.mp3\" wirklich in den Papierkorb verschieben?"},
      {"several", {"a.mp3", "b.mp3", "c.mp3"}, FOF_SILENT | FOF_ALLOWUNDO, IDYES,
       L"M\u00f6chten Sie diese 3 Elemente wirklich in den Papierkorb verschieben?"},
      {"for good", {"weg.txt"}, FOF_SILENT, IDYES, L"M\u00f6chten Sie \"weg.txt\" wirklich l\u00f6schen?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = Fresh("ask");
    std::wstring list;
    for (const std::string& file : c.files) {
      Write(dir + "/" + file, "x");
      list += Win(dir + "/" + file) + L'\0';
    }
    list += L'\0';
    sonvera::dialogs::tests::Owner owner;
    std::wstring asked;
    // Runs while FileOp is waiting in the message box, so the captured references are still alive.
    // The text has to be read before the click, which closes the box.
    owner.Script({[&](HWND box) {
      wchar_t text[256] = {};
      GetDlgItemTextW(box, 0xFFFF, text, 256);  // the box's text
      asked = text;
      sonvera::dialogs::tests::ClickCenter(GetDlgItem(box, c.answer));
    }});
    BOOL aborted = FALSE;
    const int result = FileOp(FO_DELETE, list, L"", c.flags, &aborted, owner.hwnd());
    EXPECT_EQ(asked, c.question);
    // One comparison serves both answers: after IDNO every file must still exist, after IDYES none
    // may.
    for (const std::string& file : c.files) EXPECT_EQ(Exists(dir + "/" + file), c.answer == IDNO) << file;
    EXPECT_EQ(result, c.answer == IDNO ? DE_OPCANCELLED : 0);
    EXPECT_EQ(aborted, c.answer == IDNO ? TRUE : FALSE);
    EXPECT_FALSE(owner.Exhausted()) << "no question was asked";
  }
}
