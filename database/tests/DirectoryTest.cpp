// Directory objects and iterators against the private server.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "database/Directory.h"
#include "database/Errors.h"
#include "database/Write.h"
#include "database/tests/WriteTestSupport.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileSystem.h"

using namespace ovdba;
using namespace ovdba::writetest;

namespace {

// Exercises directory objects and directory iterators against the private server, with checks made
// both through the objects and with plain SQL on the library's tables. The usual path is a folder
// made on a test drive, an object for its path from ForPath, changes to flags or owner, and a
// Commit that writes the row and its missing parents. RowsBelow and IdOf then read T_Directory
// independently of the object under test. The tests share one library through Library::Get() and
// keep their rows apart by working below different top folders.
std::string Narrow(const OvString& text) { return sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(text)); }

// A failed Construct is recorded with EXPECT, because the fatal ASSERT macros cannot be used in a
// function that returns a value. The caller then gets whatever raw holds, which is null in the
// failure checked by HiddenAndSystemFoldersAreMarked, so a test that goes on to use the object
// should assert on the pointer first.
TOVDBPtr<IOVDBDirectory> ForPath(const wchar_t* path) {
  TOVDBPtr<IOVDBDirectory> dir;
  IOVDBDirectory* raw = nullptr;
  const HRESULT r = CDBDirectory::Construct(*Library::Get().access, &raw, path);
  EXPECT_EQ(r, 0) << std::hex << r << " " << LastError();
  dir.Attach(raw);
  return dir;
}

// The directory rows below a text on D:'s volume, by their texts.
std::set<std::string> RowsBelow(const std::string& prefix) {
  std::set<std::string> rows;
  // STARTING WITH takes the prefix literally, whereas LIKE would read an underscore or percent
  // sign in a folder name as a wildcard. The prefix is pasted between quotes, so it must not
  // contain an apostrophe. C_Location=1 leaves out rows of the network share, which have location
  // 4.
  for (const std::string& d : Column("SELECT C_Directory FROM T_Directory JOIN T_Volume ON C_VolumeID=C_RefVolumeID "
                                     "WHERE C_Directory STARTING WITH '" + prefix + "' AND C_Location=1"))
    rows.insert(d);
  return rows;
}

// Runs the iterator from its start and gathers the folder texts. The set drops order and
// repetitions, so a comparison with it shows which folders came, not in what sequence or how
// often.
std::set<std::string> Iterate(IOVDBDirIterator* iterator) {
  std::set<std::string> seen;
  EXPECT_EQ(iterator->Execute(), 0) << LastError();
  for (;;) {
    // Declared inside the loop so that Fetch gets an empty pointer for each row and the previous
    // directory is let go first.
    TOVDBPtr<IOVDBDirectory> row;
    const HRESULT r = iterator->Fetch(&row);
    // Any result other than 0 ends the loop, so an unexpected error is reported once and cannot
    // keep the loop running.
    if (r != 0) {
      EXPECT_EQ(r, OVDB_E_NO_MORE_ROWS);
      break;
    }
    OvString text;
    row->GetDirectory(text);
    seen.insert(Narrow(text));
  }
  return seen;
}

// The query names no volume, so the text has to be unique across the library. A missing row gives
// -1, the same value an unwritten directory object reports as its identifier.
int IdOf(const std::string& directory) {
  std::optional<std::string> id = Scalar("SELECT C_DirectoryID FROM T_Directory WHERE C_Directory='" + directory + "'");
  return id ? std::stoi(*id) : -1;
}

}  // namespace

// Follows one branch from nothing to three rows: the commit of A writes "\Inherit\" and
// "\Inherit\A\", the commit of B adds the third, and the later lookups by identifier and by path
// must lead back to B.
TEST(DbDirectory, MissingFolderInheritsFromItsParentAndIsInsertedBelowIt) {
  MakeFolder('D', "Inherit/A/B");
  TOVDBPtr<IOVDBDirectory> a = ForPath(L"D:\\Inherit\\A\\");
  ASSERT_TRUE(a);
  BOOL inLibrary = TRUE;
  EXPECT_EQ(a->IsInDatabase(inLibrary), 0);
  EXPECT_FALSE(inLibrary);
  // Creating the object writes nothing.
  EXPECT_TRUE(RowsBelow("\\Inherit\\").empty());
  ASSERT_EQ(a->AddDirectoryFlags(0x4), 0);
  ASSERT_EQ(a->Commit(), 0) << LastError();
  // The parent folder "\Inherit\" was written first.
  EXPECT_EQ(RowsBelow("\\Inherit\\"), (std::set<std::string>{"\\Inherit\\", "\\Inherit\\A\\"}));
  int idA = -1;
  a->GetDirectoryID(idA);
  EXPECT_EQ(idA, IdOf("\\Inherit\\A\\"));
  DWORD flags = 0;
  a->GetDirectoryFlags(flags);
  EXPECT_EQ(flags & 0x4, 0x4u);

  // The drive letter and the parent names differ in case from what was written for A. B must still
  // take A as its parent and must not add a second row for "\inherit\a\".
  TOVDBPtr<IOVDBDirectory> b = ForPath(L"d:\\inherit\\a\\B\\");
  ASSERT_TRUE(b);
  b->IsInDatabase(inLibrary);
  EXPECT_FALSE(inLibrary);
  b->GetDirectoryFlags(flags);
  EXPECT_EQ(flags, 0x4u);  // A's flags, masked with 0x3F
  // Starts at 0 so that the -1 below must come from the call: an object without a row answers with
  // success and the identifier -1.
  int idB = 0;
  EXPECT_EQ(b->GetDirectoryID(idB), 0);
  EXPECT_EQ(idB, -1);
  ASSERT_EQ(b->Commit(), 0) << LastError();
  b->GetDirectoryID(idB);
  EXPECT_GT(idB, 0);
  EXPECT_EQ(Scalar("SELECT C_RefParentDirID FROM T_Directory WHERE C_DirectoryID=" + std::to_string(idB)),
            std::to_string(idA));
  // The parent's texts were matched without regard to case.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Directory WHERE UPPER(C_Directory) STARTING WITH '\\INHERIT\\'"), 3);

  // Read back by identifier and by path.
  TOVDBPtr<IOVDBDirectory> again;
  ASSERT_EQ(CDBDirectory::ConstructDir(*Library::Get().access, &again, idB), 0);
  OvString text;
  again->GetDirectory(text);
  EXPECT_EQ(Narrow(text), "\\inherit\\a\\B\\");  // as it was given for the insert
  DWORD serial = 0, location = 0;
  again->GetVolumeSerial(serial);
  again->GetLocation(location);
  EXPECT_EQ(serial, Library::Get().serialD);
  EXPECT_EQ(location, 1u);
  TOVDBPtr<IOVDBDirectory> byPath;
  // The path lacks its closing backslash and differs in case from the stored text, yet has to find
  // the same row. The 1 and the serial are the location and volume just read back from that row.
  EXPECT_EQ(CDBDirectory::GetDirectory(*Library::Get().access, &byPath, L"D:\\Inherit\\A\\B", 1, serial), 0);
  ASSERT_TRUE(byPath);
  int id = 0;
  byPath->GetDirectoryID(id);
  EXPECT_EQ(id, idB);
  // byPath still holds the folder found before. The failed lookup has to empty it, so that a
  // caller cannot mistake the old object for an answer.
  EXPECT_EQ(CDBDirectory::GetDirectory(*Library::Get().access, &byPath, L"D:\\Inherit\\Nope\\", 1, serial),
            OVDB_E_DIR_NOT_IN_LIBRARY);
  EXPECT_FALSE(byPath);
  EXPECT_EQ(CDBDirectory::GetDirectory(*Library::Get().access, &byPath, L"D:\\Inherit\\A\\", 5, serial),
            OVDB_E_INVALIDARG);
  EXPECT_EQ(CDBDirectory::ConstructDir(*Library::Get().access, &byPath, 999999), OVDB_E_FAIL);

  // A committed object is in the library; committing again changes nothing.
  again->IsInDatabase(inLibrary);
  EXPECT_TRUE(inLibrary);
  ASSERT_EQ(again->Commit(), 0);
  // The expected 3 includes the row stored as "\inherit\a\B\", so the prefix match on C_Directory
  // has to ignore case too.
  EXPECT_EQ(RowsBelow("\\Inherit\\").size(), 3u);
}

TEST(DbDirectory, FoldersBelowAnExcludedFolderCannotBeWritten) {
  MakeFolder('D', "Excl/Out/In");
  TOVDBPtr<IOVDBDirectory> out = ForPath(L"D:\\Excl\\Out\\");
  ASSERT_EQ(out->AddDirectoryFlags(ovdbdfExcluded), 0);
  ASSERT_EQ(out->Commit(), 0) << LastError();
  TOVDBPtr<IOVDBDirectory> in = ForPath(L"D:\\Excl\\Out\\In\\");
  DWORD flags = 0;
  // The excluded bit shows on the subfolder's object before anything is written for it, because a
  // new object takes over flags from its parent's row.
  in->GetDirectoryFlags(flags);
  EXPECT_EQ(flags & ovdbdfExcluded, ovdbdfExcluded);
  EXPECT_EQ(in->Commit(), OVDB_E_PARENT_EXCLUDED);
  EXPECT_EQ(in->GetStatus(), OVDB_E_PARENT_EXCLUDED);
  EXPECT_NE(LastError().find("parent directory is excluded from DB!"), std::string::npos) << LastError();
  EXPECT_EQ(RowsBelow("\\Excl\\Out\\In"), std::set<std::string>{});

  // Even further below: the exclusion is inherited through missing folders.
  MakeFolder('D', "Excl/Out/In/Deep");
  // The commit of "In" was refused, so it has no row. The search for a parent has to climb two
  // levels, from Deep past In to Out, to meet the flag.
  TOVDBPtr<IOVDBDirectory> deep = ForPath(L"D:\\Excl\\Out\\In\\Deep\\");
  EXPECT_EQ(deep->Commit(), OVDB_E_PARENT_EXCLUDED);
}

TEST(DbDirectory, ExcludingAFolderRemovesItsTreeFirst) {
  Library& lib = Library::Get();
  MakeFolder('D', "Prune/Top/Sub/Leaf");
  // Committing Leaf also writes Prune, Top and Sub on the way. Topside starts with the letters of
  // Top, so a prefix match without the closing backslash would remove it as well. It has no folder
  // on the disk, and its commit is expected to succeed all the same.
  for (const wchar_t* path : {L"D:\\Prune\\Top\\Sub\\Leaf\\", L"D:\\Prune\\Topside\\"}) {
    TOVDBPtr<IOVDBDirectory> dir = ForPath(path);
    ASSERT_EQ(dir->Commit(), 0) << LastError();
  }
  const int leaf = IdOf("\\Prune\\Top\\Sub\\Leaf\\");
  const int side = IdOf("\\Prune\\Topside\\");
  ASSERT_GT(leaf, 0);
  Exec("INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (9001, 'prune.mp3')");
  // Both file rows share one filename and differ in their folder, so which of them survives
  // depends on the directory alone.
  Exec("INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime) VALUES (9001, 9001, " +
       std::to_string(leaf) + ", 1)");
  Exec("INSERT INTO T_Files (C_FileID, C_RefFilenameID, C_RefDirectoryID, C_LastWriteTime) VALUES (9002, 9001, " +
       std::to_string(side) + ", 1)");

  TOVDBPtr<IOVDBDirectory> top = ForPath(L"D:\\Prune\\Top\\");
  BOOL inLibrary = FALSE;
  // Top was never committed by this test directly. Its row exists because it was written as a
  // parent of Leaf.
  top->IsInDatabase(inLibrary);
  ASSERT_TRUE(inLibrary);
  top->AddDirectoryFlags(ovdbdfExcluded);
  ASSERT_EQ(top->Commit(), 0) << LastError();
  // The tree's files and subfolders are gone, the folder is written again
  // with the flag; the namesake "\Prune\Topside\" keeps its file.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID=9001"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID=9002"), 1);
  EXPECT_EQ(RowsBelow("\\Prune\\"), (std::set<std::string>{"\\Prune\\", "\\Prune\\Top\\", "\\Prune\\Topside\\"}));
  // The mask 32 picks out the excluded bit, so the answer is "32" with the flag set and would be
  // "0" without it.
  EXPECT_EQ(Scalar("SELECT bin_and(C_DirectoryFlags,32) FROM T_Directory WHERE C_Directory='\\Prune\\Top\\'"), "32");

  // Removing a tree keeps folders that a backup record names.
  Exec("INSERT INTO T_BackupInfo (C_RefFileID, C_BackupTime, C_FilenameID, C_DirectoryID) VALUES (9002, 5, 9001, " +
       std::to_string(side) + ")");
  TOVDBPtr<IOVDBDirectory> prune = ForPath(L"D:\\Prune\\");
  ASSERT_EQ(prune->Remove(), 0) << LastError();
  EXPECT_EQ(RowsBelow("\\Prune\\"), std::set<std::string>{"\\Prune\\Topside\\"});
  // The backup record keeps the folder row of Topside, but not the file row in it: that goes with
  // the tree.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID=9002"), 0);
  prune->IsInDatabase(inLibrary);
  EXPECT_FALSE(inLibrary);
  (void)lib;
}

TEST(DbDirectory, HiddenAndSystemFoldersAreMarked) {
  MakeFolder('D', "Attr/.secret");
  MakeFolder('D', "Attr/sys");
  // The attribute is read back after it was set, because the file system below the drive may not
  // keep it. The checks for system folders run only where it was kept.
  const bool systemKept = SetFileAttributesW(L"D:\\Attr\\sys", FILE_ATTRIBUTE_SYSTEM) &&
                          (GetFileAttributesW(L"D:\\Attr\\sys") & FILE_ATTRIBUTE_SYSTEM) != 0;
  TOVDBPtr<IOVDBDirectory> hidden = ForPath(L"D:\\Attr\\.secret\\");
  DWORD flags = 0;
  hidden->GetDirectoryFlags(flags);
  EXPECT_EQ(flags & (ovdbdfHidden | ovdbdfSystem), ovdbdfHidden);
  ASSERT_EQ(hidden->Commit(), 0) << LastError();
  // The mask 3 covers both attribute bits: hidden alone gives "2", system alone "1" and a plain
  // folder "0".
  EXPECT_EQ(Scalar("SELECT bin_and(C_DirectoryFlags,3) FROM T_Directory WHERE C_Directory='\\Attr\\.secret\\'"), "2");
  // The parent, written on the way, is a plain folder.
  EXPECT_EQ(Scalar("SELECT bin_and(C_DirectoryFlags,3) FROM T_Directory WHERE C_Directory='\\Attr\\'"), "0");
  if (systemKept) {
    TOVDBPtr<IOVDBDirectory> sys = ForPath(L"D:\\Attr\\sys\\");
    sys->GetDirectoryFlags(flags);
    EXPECT_EQ(flags & (ovdbdfHidden | ovdbdfSystem), ovdbdfSystem);
    ASSERT_EQ(sys->Commit(), 0);
    EXPECT_EQ(Scalar("SELECT bin_and(C_DirectoryFlags,3) FROM T_Directory WHERE C_Directory='\\Attr\\sys\\'"), "1");
  }
  // A file where a folder is expected on a fixed disk: the object fails.
  MakeFile('D', "Attr/plain", "x");
  // Construct is called directly because ForPath would record the expected failure as a failure of
  // the test.
  IOVDBDirectory* raw = nullptr;
  EXPECT_EQ(CDBDirectory::Construct(*Library::Get().access, &raw, L"D:\\Attr\\plain\\"), OVDB_E_FAIL);
  EXPECT_EQ(raw, nullptr);
}

TEST(DbDirectory, FlagChangesFolderTimesAndOwners) {
  Library& lib = Library::Get();
  MakeFolder('D', "Own/Mine/Kid");
  TOVDBPtr<IOVDBDirectory> mine = ForPath(L"D:\\Own\\Mine\\");
  // Sets 0x14. Later 0x8 is added and 0x10 removed, which leaves 0x4 and 0x8, so the mask 28
  // (0x1C) over the row must give 12.
  mine->AddDirectoryFlags(0x10 | 0x4);
  mine->SetFolderCreationTime(132000000000000000LL);
  mine->AssignToCurrentUser(TRUE, FALSE);
  ASSERT_EQ(mine->Commit(), 0) << LastError();
  const int id = IdOf("\\Own\\Mine\\");
  EXPECT_EQ(Scalar("SELECT C_FolderCreationTm FROM T_Directory WHERE C_DirectoryID=" + std::to_string(id)),
            "132000000000000000");
  const int16_t self = lib.access->GetUserID_local(nullptr, nullptr);
  EXPECT_EQ(Scalar("SELECT C_RefDirUserID FROM T_Directory WHERE C_DirectoryID=" + std::to_string(id)),
            std::to_string(self));
  // Set and clear in one statement.
  TOVDBPtr<IOVDBDirectory> again;
  ASSERT_EQ(CDBDirectory::ConstructDir(*lib.access, &again, id), 0);
  LONGLONG created = 0;
  EXPECT_EQ(again->GetFolderCreationTime(created), 0);
  EXPECT_EQ(created, 132000000000000000LL);
  BOOL own = FALSE;
  EXPECT_EQ(again->IsOwnUserEntry(own), 0);
  EXPECT_TRUE(own);
  again->AddDirectoryFlags(0x8);
  again->RemoveDirectoryFlags(0x10);
  ASSERT_EQ(again->Commit(), 0);
  EXPECT_EQ(Scalar("SELECT bin_and(C_DirectoryFlags,28) FROM T_Directory WHERE C_DirectoryID=" + std::to_string(id)),
            "12");

  // Another owner by name below: the subtree is not all the user's own.
  TOVDBPtr<IOVDBDirectory> kid = ForPath(L"D:\\Own\\Mine\\Kid\\");
  // The apostrophe would end a quoted SQL text early if the name were pasted in as it is. The name
  // must come back unchanged, both from the subtree check and from the row.
  kid->SetUser(L"Anna O'Neil");
  ASSERT_EQ(kid->Commit(), 0) << LastError();
  BOOL allOwn = TRUE;
  CString others;
  // The object stands for "\Own\Mine\", which the current user owns, so the negative answer and
  // the name come from the folder below it.
  EXPECT_EQ(again->CheckSubtreeUsers(allOwn, &others), 0);
  EXPECT_FALSE(allOwn);
  EXPECT_STREQ(others, L"Anna O'Neil");
  TOVDBPtr<IOVDBDirectory> kidRow;
  ASSERT_EQ(CDBDirectory::ConstructDir(*lib.access, &kidRow, IdOf("\\Own\\Mine\\Kid\\")), 0);
  CString user;
  EXPECT_EQ(kidRow->GetUser(user), 0);
  EXPECT_STREQ(user, L"Anna O'Neil");
  EXPECT_EQ(kidRow->IsOwnUserEntry(own), 0);
  EXPECT_FALSE(own);

  // The recursive assignment takes the subtree over.
  again->AssignToCurrentUser(TRUE, TRUE);
  ASSERT_EQ(again->Commit(), 0);
  others = L"";
  EXPECT_EQ(again->CheckSubtreeUsers(allOwn, &others), 0);
  EXPECT_TRUE(allOwn);
  EXPECT_STREQ(others, L"");
  // Unassigned recursively: nobody owns anything, which is no answer.
  again->AssignToCurrentUser(FALSE, TRUE);
  ASSERT_EQ(again->Commit(), 0);
  // Read anew from the table, so the answers below depend on what the recursive commit stored and
  // not on what the older object remembers.
  TOVDBPtr<IOVDBDirectory> fresh;
  ASSERT_EQ(CDBDirectory::ConstructDir(*lib.access, &fresh, id), 0);
  EXPECT_EQ(fresh->IsOwnUserEntry(own), OVDB_E_FAIL);
  EXPECT_EQ(fresh->CheckSubtreeUsers(allOwn, nullptr), OVDB_E_FAIL);
  // allOwn was TRUE from the earlier answer and must still read TRUE after the failed call.
  EXPECT_TRUE(allOwn);
}

TEST(DbDirIterator, SubtreeAndFlagIterators) {
  Library& lib = Library::Get();
  MakeFolder('D', "Tree/Rock/Live");
  MakeFolder('D', "Tree/Rockabilly");
  MakeFolder('D', "Tree/Rock-n-Roll");
  // Gives three different flag patterns: Rockabilly gets 0xC0, Live gets 0x40 and Rock-n-Roll
  // neither. "\Tree\Rock\" is written as the parent of Live.
  for (const wchar_t* path : {L"D:\\Tree\\Rock\\Live\\", L"D:\\Tree\\Rockabilly\\", L"D:\\Tree\\Rock-n-Roll\\"}) {
    TOVDBPtr<IOVDBDirectory> dir = ForPath(path);
    if (wcsstr(path, L"billy")) dir->AddDirectoryFlags(0x40 | 0x80);
    if (wcsstr(path, L"Live")) dir->AddDirectoryFlags(0x40);
    ASSERT_EQ(dir->Commit(), 0) << LastError();
  }
  // Only the subtree: no namesakes that continue the folder's name.
  TOVDBPtr<IOVDBDirIterator> subtree;
  ASSERT_EQ(CDBDirIterator::ConstructForPath(*lib.access, &subtree, L"D:\\TREE\\rock\\"), 0) << LastError();
  EXPECT_EQ(Iterate(subtree), (std::set<std::string>{"\\Tree\\Rock\\", "\\Tree\\Rock\\Live\\"}));
  // Executing again gives the rows again.
  EXPECT_EQ(Iterate(subtree).size(), 2u);
  TOVDBPtr<IOVDBDirIterator> none;
  EXPECT_EQ(CDBDirIterator::ConstructForPath(*lib.access, &none, L"D:\\Tree\\Jazz\\"), OVDB_E_DIR_NOT_IN_LIBRARY);

  // The flag iterators run over the whole library, not below "\Tree\". This exact comparison
  // therefore needs 0x40 to stay unset on the folders of the other tests.
  TOVDBPtr<IOVDBDirIterator> any(new CDBDirIterator(lib.access, 0x40, ovdbdiAnyFlag));
  EXPECT_EQ(Iterate(any), (std::set<std::string>{"\\Tree\\Rock\\Live\\", "\\Tree\\Rockabilly\\"}));
  // 0xC0 asks for both bits together. Rockabilly has both, while Live has 0x40 alone and drops
  // out.
  TOVDBPtr<IOVDBDirIterator> all(new CDBDirIterator(lib.access, 0xC0, ovdbdiAllFlags));
  EXPECT_EQ(Iterate(all), std::set<std::string>{"\\Tree\\Rockabilly\\"});
  // Folders of other tests without the bit turn up here too, so membership is checked instead of
  // the full set.
  TOVDBPtr<IOVDBDirIterator> without(new CDBDirIterator(lib.access, 0x40, ovdbdiNoneFlags));
  std::set<std::string> rest = Iterate(without);
  EXPECT_TRUE(rest.count("\\Tree\\Rock\\"));
  EXPECT_FALSE(rest.count("\\Tree\\Rockabilly\\"));

  // The constructor takes the unknown mode 3 without complaint, and the error appears when the
  // iterator is executed.
  TOVDBPtr<IOVDBDirIterator> bad(new CDBDirIterator(lib.access, 1, 3));
  EXPECT_LT(bad->Execute(), 0);
  TOVDBPtr<IOVDBDirectory> row;
  TOVDBPtr<IOVDBDirIterator> fresh(new CDBDirIterator(lib.access, 1, 0));
  EXPECT_EQ(fresh->Fetch(&row), OVDB_E_NOT_EXECUTED);
}

TEST(DbDirectory, VolumePartOfLocalAndNetworkFolders) {
  Library& lib = Library::Get();
  MakeFolder('D', "Vol/Here");
  TOVDBPtr<IOVDBDirectory> local = ForPath(L"D:\\Vol\\Here\\");
  CString unc;
  EXPECT_EQ(local->GetUNCPath(unc), OVDB_E_NOT_ON_NETWORK);
  OvString root;
  // D: shares its file system with other letters: any of them is a root of it.
  EXPECT_EQ(local->GetDrive(root), 0);
  // Three characters are a letter, a colon and a backslash. The letter itself is left open.
  EXPECT_EQ(root.GetLength(), 3);

  // A folder of the share, by its UNC path and through its letter.
  MakeFolder('S', "media/shared");
  TOVDBPtr<IOVDBDirectory> share = ForPath(L"\\\\srv\\share\\media\\shared\\");
  DWORD location = 0;
  share->GetLocation(location);
  EXPECT_EQ(location, 4u);
  ASSERT_EQ(share->Commit(), 0) << LastError();
  EXPECT_EQ(share->GetUNCPath(unc), 0);
  EXPECT_STREQ(unc, L"\\\\srv\\share\\");
  EXPECT_EQ(share->GetDrive(root), 0);
  EXPECT_EQ(Narrow(root), "S:\\");
  CString path;
  EXPECT_EQ(share->GetPath(path), 0);
  // The path is given with the drive letter, although the object was made from the UNC path.
  EXPECT_STREQ(path, L"S:\\media\\shared\\");
  // The letter and the UNC path lead to one and the same row, so nothing has to be committed
  // through the letter first.
  TOVDBPtr<IOVDBDirectory> viaLetter = ForPath(L"S:\\media\\shared\\");
  BOOL inLibrary = FALSE;
  viaLetter->IsInDatabase(inLibrary);
  EXPECT_TRUE(inLibrary);
  TOVDBPtr<IOVDBDirectory> byText;
  EXPECT_EQ(CDBDirectory::GetDirectory(*lib.access, &byText, L"\\\\srv\\share\\media\\shared\\", 4, 0), 0);
  EXPECT_TRUE(byText);

  // Created from the stored texts; bad locations are refused.
  TOVDBPtr<IOVDBDirectory> created;
  EXPECT_EQ(CDBDirectory::CreateDir(*lib.access, &created, L"\\media\\shared\\", 4, L"", L"", 0, L"\\\\srv\\share\\",
                                    0),
            0);
  ASSERT_TRUE(created);
  created->IsInDatabase(inLibrary);
  EXPECT_TRUE(inLibrary);
  // The location 7 is refused at creation, and the object left from the call before must be gone
  // from the pointer.
  EXPECT_EQ(CDBDirectory::CreateDir(*lib.access, &created, L"\\x\\", 7, L"", L"", 0, L"D:", 0), OVDB_E_INVALIDARG);
  EXPECT_FALSE(created);
  // A network drive text without its share is refused when written.
  ASSERT_EQ(CDBDirectory::CreateDir(*lib.access, &created, L"\\y\\", 4, L"", L"", 0, L"\\\\srv\\", 0), 0);
  // "\\srv\" names a server without a share. Creating the object accepts that, and the check comes
  // with the write.
  EXPECT_EQ(created->Commit(), OVDB_E_INVALIDARG);
}

// A host folder whose name ends in a dot keeps its stand-in character in the
// library: the collation compares U+F02E as a character of its own, so the
// folder and its dotless neighbour are two rows.
TEST(DbDirectory, AFolderNameEndingInADotIsItsOwnRowBesideTheDotlessOne) {
  MakeFolder('D', "Bands/R.E.M");
  MakeFolder('D', "Bands/R.E.M.");
  const std::wstring dotless = L"D:\\Bands\\R.E.M\\";
  // A hex escape takes in as many hex digits as follow it. The backslash right after F02E ends it;
  // a letter from a to f in that place would become part of the character.
  const std::wstring dotted = L"D:\\Bands\\R.E.M\xF02E\\";
  int ids[2] = {-1, -1};
  int n = 0;
  // The list order fixes the meaning of the array: ids[0] is the dotless folder and ids[1] the
  // dotted one, as the lookup loop below expects.
  for (const std::wstring& path : {dotless, dotted}) {
    TOVDBPtr<IOVDBDirectory> dir = ForPath(path.c_str());
    ASSERT_TRUE(dir);
    ASSERT_EQ(dir->Commit(), 0) << LastError();
    dir->GetDirectoryID(ids[n++]);
  }
  EXPECT_GT(ids[0], 0);
  EXPECT_GT(ids[1], 0);
  EXPECT_NE(ids[0], ids[1]);
  // Each path finds its own row again.
  DWORD serial = Library::Get().serialD;
  for (int i = 0; i < 2; ++i) {
    TOVDBPtr<IOVDBDirectory> byPath;
    ASSERT_EQ(CDBDirectory::GetDirectory(*Library::Get().access, &byPath, i == 0 ? dotless.c_str() : dotted.c_str(),
                                         1, serial),
              0);
    int id = 0;
    byPath->GetDirectoryID(id);
    EXPECT_EQ(id, ids[i]);
  }
}

// The folder of a recording's region entries is the recording's full path:
// a file on the disk. A row of that folder is written for region entries
// (directory type 2); a plain file below a file is still refused.
TEST(DbDirectory, TheFolderOfRegionEntriesIsTheirRecordingsFile) {
  MakeFolder('D', "Regionen");
  MakeFile('D', "Regionen/sendung.mp3", std::string(5000, 'x'));
  // Answers true only if Execute and Commit both return 0. After a failed Execute the Commit is
  // not tried.
  const auto write = [](const wchar_t* path, DWORD type) {
    IOVDBWrite* raw = nullptr;
    EXPECT_EQ(CWrite::Create(*Library::Get().access, &raw), 0);
    TOVDBPtr<IOVDBWrite> w;
    w.Attach(raw);
    const LONGLONG written = 128835000000000000LL;
    w->SetPath(path);
    w->SetLocation(ovdbvlLocalFixedHD);
    w->SetVolumeSerial(Library::Get().serialD);
    w->SetVolumeName(L"");
    w->SetFilesystemName(L"NTFS");
    w->SetDirectoryType(type);
    w->SetLastWriteTime(&written);
    w->SetTitle(L"Titel");
    const HRESULT executed = w->Execute();
    return executed == 0 && w->Commit() == 0;
  };
  // The refused write comes first, while there is no row for the recording as a folder. Once the
  // write with type 2 has made that row, this call would no longer test the same case.
  EXPECT_FALSE(write(L"D:\\Regionen\\sendung.mp3\\lied.mp3", 0));
  EXPECT_TRUE(write(L"D:\\Regionen\\sendung.mp3\\region000.mp3", 2)) << LastError();
  EXPECT_EQ(Scalar("SELECT C_DirectoryType FROM T_Directory WHERE C_Directory='\\Regionen\\sendung.mp3\\'"), "2");
}
