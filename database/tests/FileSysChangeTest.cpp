// The library following copies, moves, renames and deletions of files and
// folders, against the private server.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Errors.h"
#include "database/FileInfo.h"
#include "database/FileSysChange.h"
#include "database/Read.h"
#include "database/Write.h"
#include "database/tests/WriteTestSupport.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/FileApi.h"

using namespace ovdba;
using namespace ovdba::writetest;

namespace {

// Writes local files into the library; their identifiers.
std::vector<int> AddFiles(std::initializer_list<const wchar_t*> paths) {
  // One write object serves all paths: each is set, executed and asked for its identifier before
  // the next replaces it. The result keeps the order of the arguments, so ids[0] belongs to the
  // first path.
  IOVDBWrite* raw = nullptr;
  EXPECT_EQ(CWrite::Create(*Library::Get().access, &raw), 0);
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  std::vector<int> ids;
  for (const wchar_t* path : paths) {
    write->SetPath(path);
    write->AddUsageCount(1);
    EXPECT_EQ(write->Execute(), 0) << sonvera::win32::WideToUtf8(path) << " " << LastError();
    int id = 0;
    write->GetFileID(id);
    ids.push_back(id);
  }
  // The files share one commit at the end; queries in other transactions can count on the rows
  // only after it.
  EXPECT_EQ(write->Commit(), 0);
  return ids;
}

// The library's files below a folder (the query object's path condition),
// as full paths through the rows' drives.
std::set<std::string> FilesBelow(const wchar_t* folder) {
  // Callers end the folder with a back slash. As the comparison is by prefix, \Fsc\Band without it
  // would also take in \Fsc\Bandits.
  auto* path = new CPathCnd;
  EXPECT_TRUE(path->Set(folder, ovdbcmpStarting, OvString(L" COLLATE UTF8_FILESYS_OV")));
  TOVDBPtr<IOVDBCondition> condition(path);
  TOVDBPtr<CRead> read(new CRead(Library::Get().access, condition));
  TOVDBColumnsOfInterest columns;
  columns.set(ovdbciFileID);
  columns.set(ovdbciFilename);
  columns.set(ovdbciDirectory);
  EXPECT_EQ(read->AddColumnOfInterest(columns, FALSE), 0);
  EXPECT_EQ(read->Execute(0), 0) << LastError();
  std::set<std::string> files;
  for (;;) {
    TOVDBPtr<IOVDBDataSet> row;
    // Any nonzero result ends the loop, an error as well as the end of the rows, so a failed fetch
    // shows up as a set that is too small.
    if (read->Fetch(&row) != 0) break;
    CString directory, name;
    row->GetDirectory(directory);
    row->GetFilename(name);
    files.insert(sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(directory)) +
                 sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(name)));
  }
  return files;
}

int VolumeOfD() {
  // The serial is compared as a signed number, the way the column holds it. A file on D: must have
  // been written before, because without a volume row the optional is empty and must not be
  // dereferenced.
  return std::stoi(*Scalar("SELECT C_VolumeID FROM T_Volume WHERE C_Location=1 AND C_VolumeSerial=" +
                           std::to_string(static_cast<int32_t>(Library::Get().serialD))));
}

// Passes no volume identifier, so the volume has to come from the drive letters in the paths;
// FileChangeOn is the variant that is told the volume.
HRESULT Local(const wchar_t* from, const wchar_t* to, int mode) {
  return LocalFileChangeOn(*Library::Get().access, from, to, mode);
}

}  // namespace

TEST(DbFileSysChange, RenameAndMoveOfAFolderAreFollowed) {
  // Bandits begins with the same letters as Band, which would expose a prefix comparison that
  // forgets the closing back slash.
  for (const char* f : {"Fsc/Band/a.mp3", "Fsc/Band/Live/b.mp3", "Fsc/Bandits/c.mp3"}) MakeFile('D', f);
  std::vector<int> ids = AddFiles({L"D:\\Fsc\\Band\\a.mp3", L"D:\\Fsc\\Band\\Live\\b.mp3", L"D:\\Fsc\\Bandits\\c.mp3"});
  // The variable holds the subfolder's identifier, taken before the rename so that the check below
  // can tell an updated row from a newly inserted one.
  const std::string liveFlags = *Scalar("SELECT C_DirectoryID FROM T_Directory WHERE C_Directory='\\Fsc\\Band\\Live\\'");

  // Rename: the folder and its subfolder follow; the namesake stays.
  std::filesystem::rename(HostPath('D', "Fsc/Band"), HostPath('D', "Fsc/Group"));
  // The folder on the disk has already been renamed at this point; the call brings the library's
  // rows in line with it.
  ASSERT_EQ(Local(L"D:\\Fsc\\Band\\", L"D:\\Fsc\\Group\\", ovdbfcMove), 0) << LastError();
  EXPECT_EQ(FilesBelow(L"D:\\Fsc\\Group\\"), (std::set<std::string>{"\\Fsc\\Group\\a.mp3", "\\Fsc\\Group\\Live\\b.mp3"}));
  EXPECT_EQ(FilesBelow(L"D:\\Fsc\\Band\\"), std::set<std::string>{});
  EXPECT_EQ(FilesBelow(L"D:\\Fsc\\Bandits\\"), std::set<std::string>{"\\Fsc\\Bandits\\c.mp3"});
  // The rows moved: same identifiers, the subfolder keeps its row and
  // hangs below the renamed folder.
  EXPECT_EQ(Scalar("SELECT C_DirectoryID FROM T_Directory WHERE C_Directory='\\Fsc\\Group\\Live\\'"), liveFlags);
  EXPECT_EQ(Scalar("SELECT C_Directory FROM T_Files JOIN T_Directory ON C_DirectoryID=C_RefDirectoryID WHERE "
                   "C_FileID=" + std::to_string(ids[0])),
            "\\Fsc\\Group\\");
  // The parent is reached through C_RefParentDirID, so this checks the link between the rows and
  // not just their texts.
  EXPECT_EQ(Scalar("SELECT P.C_Directory FROM T_Directory D JOIN T_Directory P ON P.C_DirectoryID=D.C_RefParentDirID "
                   "WHERE D.C_Directory='\\Fsc\\Group\\Live\\'"),
            "\\Fsc\\Group\\");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Directory WHERE C_Directory STARTING WITH '\\Fsc\\Band\\'"), 0);

  // Move into another folder, where a part of the tree is registered
  // already: the entries join, a duplicate entry goes.
  MakeFile('D', "Fsc/Archive/Group/a.mp3");
  std::vector<int> there = AddFiles({L"D:\\Fsc\\Archive\\Group\\a.mp3"});
  // A folder cannot be renamed onto one that still has content, so the target is cleared on the
  // disk. Its rows stay in the library, and they are what the moved tree collides with.
  std::filesystem::remove_all(HostPath('D', "Fsc/Archive/Group"));
  std::filesystem::rename(HostPath('D', "Fsc/Group"), HostPath('D', "Fsc/Archive/Group"));
  ASSERT_EQ(Local(L"D:\\Fsc\\Group\\", L"D:\\Fsc\\Archive\\Group\\", ovdbfcMove), 0) << LastError();
  EXPECT_EQ(FilesBelow(L"D:\\Fsc\\Archive\\"),
            (std::set<std::string>{"\\Fsc\\Archive\\Group\\a.mp3", "\\Fsc\\Archive\\Group\\Live\\b.mp3"}));
  // In the collision the moved entry wins: ids[0] keeps its row and the entry registered at the
  // target is deleted.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID=" + std::to_string(ids[0])), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID=" + std::to_string(there[0])), 0);
  // Comparing in upper case also counts a second row that differs in case alone, so 1 proves that
  // both folders were merged.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Directory WHERE UPPER(C_Directory)='\\FSC\\ARCHIVE\\GROUP\\'"), 1);
  EXPECT_EQ(FilesBelow(L"D:\\Fsc\\Group\\"), std::set<std::string>{});

  // The same path (in another case) changes nothing.
  ASSERT_EQ(Local(L"D:\\Fsc\\Archive\\Group\\", L"d:\\fsc\\archive\\group\\", ovdbfcMove), 0);
  EXPECT_EQ(FilesBelow(L"D:\\Fsc\\Archive\\").size(), 2u);

  // A folder cannot become a file.
  EXPECT_EQ(Local(L"D:\\Fsc\\Archive\\", L"D:\\Fsc\\file.mp3", ovdbfcMove), OVDB_E_INVALIDARG);
  EXPECT_NE(LastError().find("howto move a dir into a single file?"), std::string::npos);
  // A null source is accepted as nothing to do and not reported as an error.
  EXPECT_EQ(Local(nullptr, L"D:\\x\\", ovdbfcMove), 0);
}

TEST(DbFileSysChange, FilesAreCopiedMovedRenamedAndRemoved) {
  for (const char* f : {"Files/a.mp3", "Files/b.mp3", "Files/Target/b.mp3"}) MakeFile('D', f);
  std::vector<int> ids = AddFiles({L"D:\\Files\\a.mp3", L"D:\\Files\\b.mp3", L"D:\\Files\\Target\\b.mp3"});

  // A copy keeps the old entry and adds one with the same values.
  ASSERT_EQ(Local(L"D:\\Files\\a.mp3", L"D:\\Files\\Copies\\a copy.mp3", ovdbfcCopy), 0) << LastError();
  // The Copies folder was neither made on the disk nor registered before, so the call has to add
  // its directory row along with the file.
  EXPECT_EQ(FilesBelow(L"D:\\Files\\"), (std::set<std::string>{"\\Files\\a.mp3", "\\Files\\b.mp3",
                                                                "\\Files\\Copies\\a copy.mp3",
                                                                "\\Files\\Target\\b.mp3"}));
  EXPECT_EQ(Scalar("SELECT C_LastWriteTime FROM T_Files JOIN T_Filename ON C_FilenameID=C_RefFilenameID WHERE "
                   "C_Filename='a copy.mp3'"),
            Scalar("SELECT C_LastWriteTime FROM T_Files WHERE C_FileID=" + std::to_string(ids[0])));

  // Moving into a folder keeps the name and replaces what is registered there.
  ASSERT_EQ(Local(L"D:\\Files\\b.mp3", L"D:\\Files\\Target\\", ovdbfcMove), 0) << LastError();
  // Both files are named b.mp3. The moved one, ids[1], takes the place, and the entry that was
  // there, ids[2], is gone.
  EXPECT_EQ(Scalar("SELECT C_Directory FROM T_Files JOIN T_Directory ON C_DirectoryID=C_RefDirectoryID WHERE "
                   "C_FileID=" + std::to_string(ids[1])),
            "\\Files\\Target\\");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID=" + std::to_string(ids[2])), 0);

  // A rename within the folder.
  ASSERT_EQ(Local(L"D:\\Files\\a.mp3", L"D:\\Files\\renamed.mp3", ovdbfcMove), 0);
  EXPECT_EQ(FilesBelow(L"D:\\Files\\"), (std::set<std::string>{"\\Files\\renamed.mp3", "\\Files\\Copies\\a copy.mp3",
                                                                "\\Files\\Target\\b.mp3"}));

  // With the volume's identifier: the old path's letter does not matter.
  const int volume = VolumeOfD();
  ASSERT_EQ(FileChangeOn(*Library::Get().access, volume, L"X:\\Files\\renamed.mp3", L"D:\\Files\\again.mp3",
                         ovdbfcMove),
            0)
      << LastError();
  EXPECT_EQ(FilesBelow(L"D:\\Files\\").count("\\Files\\again.mp3"), 1u);
  // A move needs a registered source and fails without one, whereas the removal of an unknown file
  // further down returns 0.
  EXPECT_EQ(FileChangeOn(*Library::Get().access, volume, L"X:\\Files\\nothing.mp3", L"X:\\Files\\other.mp3",
                         ovdbfcMove),
            OVDB_E_FAIL);
  EXPECT_NE(LastError().find("fetch fail"), std::string::npos);
  // Renaming to itself with a volume changes nothing.
  EXPECT_EQ(FileChangeOn(*Library::Get().access, volume, L"X:\\Files\\again.mp3", L"x:\\files\\AGAIN.mp3", 1), 0);
  // A null target asks for removal, and so does the empty one in the repeated call below.
  ASSERT_EQ(FileChangeOn(*Library::Get().access, volume, L"X:\\Files\\again.mp3", nullptr, 0), 0);
  EXPECT_EQ(FilesBelow(L"D:\\Files\\").count("\\Files\\again.mp3"), 0u);
  // Removing what is not there is no error.
  EXPECT_EQ(FileChangeOn(*Library::Get().access, volume, L"X:\\Files\\again.mp3", L"", 0), 0);

  // A path on no known drive has no location.
  EXPECT_EQ(Local(L"Q:\\nowhere\\x.mp3", L"Q:\\nowhere\\y.mp3", ovdbfcMove), OVDB_E_INVALIDARG);
  // The unmapped letter gives location 0, for which the volume condition throws. The exception
  // does not reach the caller: it arrives as a result code, with its text as the last error.
  EXPECT_NE(LastError().find("unexpected Locationtype!"), std::string::npos) << LastError();

  // Local removal.
  ASSERT_EQ(Local(L"D:\\Files\\Copies\\a copy.mp3", nullptr, 0), 0);
  EXPECT_EQ(FilesBelow(L"D:\\Files\\"), std::set<std::string>{"\\Files\\Target\\b.mp3"});
  // The same removal a second time finds no entry and still succeeds, so callers may repeat it.
  EXPECT_EQ(Local(L"D:\\Files\\Copies\\a copy.mp3", nullptr, 0), 0);
}

TEST(DbFileSysChange, RenameToItselfRefreshesTheDate) {
  MakeFile('D', "Date/song.mp3");
  std::vector<int> ids = AddFiles({L"D:\\Date\\song.mp3"});
  const std::string id = std::to_string(ids[0]);
  // Plants a time that the real file will not have, so that a refreshed value can be told from an
  // untouched one.
  Exec("UPDATE T_Files SET C_LastWriteTime=12345 WHERE C_FileID=" + id);
  // The paths differ in case alone and so count as the same file. No row has to move, but the date
  // is read from the file again.
  ASSERT_EQ(Local(L"D:\\Date\\song.mp3", L"D:\\DATE\\Song.mp3", ovdbfcMove), 0) << LastError();
  const std::string stored = *Scalar("SELECT C_LastWriteTime FROM T_Files WHERE C_FileID=" + id);
  EXPECT_NE(stored, "12345");
  // With a volume identifier the date is not looked at.
  Exec("UPDATE T_Files SET C_LastWriteTime=12345 WHERE C_FileID=" + id);
  // The same planted time survives this call, which is the difference between the two ways of
  // naming the volume.
  ASSERT_EQ(FileChangeOn(*Library::Get().access, VolumeOfD(), L"X:\\Date\\song.mp3", L"X:\\Date\\song.mp3", 1), 0);
  EXPECT_EQ(Scalar("SELECT C_LastWriteTime FROM T_Files WHERE C_FileID=" + id), "12345");
}

TEST(DbFileSysChange, FolderCopiesAndRemovals) {
  for (const char* f : {"Tree/Src/a.mp3", "Tree/Src/Sub/b.mp3", "Tree/Srcx/c.mp3"}) MakeFile('D', f);
  std::vector<int> ids = AddFiles({L"D:\\Tree\\Src\\a.mp3", L"D:\\Tree\\Src\\Sub\\b.mp3", L"D:\\Tree\\Srcx\\c.mp3"});
  // An unusual value on the source subfolder makes it visible whether the copied directory row
  // takes its creation time along.
  Exec("UPDATE T_Directory SET C_FolderCreationTm=777 WHERE C_Directory='\\Tree\\Src\\Sub\\'");

  ASSERT_EQ(Local(L"D:\\Tree\\Src\\", L"D:\\Tree\\Dst\\", ovdbfcCopy), 0) << LastError();
  EXPECT_EQ(FilesBelow(L"D:\\Tree\\Dst\\"), (std::set<std::string>{"\\Tree\\Dst\\a.mp3", "\\Tree\\Dst\\Sub\\b.mp3"}));
  // Unlike a move, the copy leaves both source files registered.
  EXPECT_EQ(FilesBelow(L"D:\\Tree\\Src\\").size(), 2u);
  EXPECT_EQ(Scalar("SELECT C_FolderCreationTm FROM T_Directory WHERE C_Directory='\\Tree\\Dst\\Sub\\'"), "777");

  // Removing a folder keeps directory rows a backup record names.
  const std::string sub = *Scalar("SELECT C_DirectoryID FROM T_Directory WHERE C_Directory='\\Tree\\Src\\Sub\\'");
  // The record joins values of two files: it refers to ids[0] but names the directory and the file
  // name of ids[1]. Of the two folders, just Sub is therefore held by a backup.
  Exec("INSERT INTO T_BackupInfo (C_RefFileID, C_BackupTime, C_FilenameID, C_DirectoryID) VALUES (" +
       std::to_string(ids[0]) + ", 1, (SELECT C_RefFilenameID FROM T_Files WHERE C_FileID=" + std::to_string(ids[1]) +
       "), " + sub + ")");
  ASSERT_EQ(Local(L"D:\\Tree\\Src\\", nullptr, 0), 0) << LastError();
  EXPECT_EQ(FilesBelow(L"D:\\Tree\\Src\\"), std::set<std::string>{});
  EXPECT_EQ(FilesBelow(L"D:\\Tree\\Srcx\\").size(), 1u);
  // Src itself had no backup record and its row is gone, while Sub stays although no file is left
  // in it. The closing back slash keeps Srcx out of the result.
  EXPECT_EQ(Column("SELECT C_Directory FROM T_Directory WHERE C_Directory STARTING WITH '\\Tree\\Src\\'"),
            std::vector<std::string>{"\\Tree\\Src\\Sub\\"});

  // With the volume identifier.
  ASSERT_EQ(FileChangeOn(*Library::Get().access, VolumeOfD(), L"X:\\Tree\\Dst\\", L"", 0), 0) << LastError();
  EXPECT_EQ(FilesBelow(L"D:\\Tree\\Dst\\"), std::set<std::string>{});
  // No backup record names the copied folders, so here the directory rows disappear together with
  // the files.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Directory WHERE C_Directory STARTING WITH '\\Tree\\Dst\\'"), 0);
}

TEST(DbFileSysChange, MovingOntoAFixedDiskClearsTheRemovableBit) {
  Library& lib = Library::Get();
  // A tree on a CD (E:), whose folders and files carry bit 0.
  MakeFile('E', "Disc/track.mp3");
  std::vector<int> ids = AddFiles({L"E:\\Disc\\track.mp3"});
  // Confirms the starting point: writing a file from the CD sets bit 0, so the 0 after the move
  // really is a change.
  EXPECT_EQ(Scalar("SELECT bin_and(C_FileFlags,1) FROM T_Files WHERE C_FileID=" + std::to_string(ids[0])), "1");
  MakeFolder('D', "Ripped/Disc");
  ASSERT_EQ(Local(L"E:\\Disc\\", L"D:\\Ripped\\Disc\\", ovdbfcMove), 0) << LastError();
  EXPECT_EQ(Scalar("SELECT bin_and(C_FileFlags,1) FROM T_Files WHERE C_FileID=" + std::to_string(ids[0])), "0");
  // The file keeps its identifier across volumes; what changes is the directory row it refers to,
  // which now leads to a volume of location 1.
  EXPECT_EQ(Scalar("SELECT C_Location FROM T_Files JOIN T_Directory ON C_DirectoryID=C_RefDirectoryID JOIN T_Volume "
                   "ON C_VolumeID=C_RefVolumeID WHERE C_FileID=" + std::to_string(ids[0])),
            "1");
  EXPECT_EQ(Scalar("SELECT bin_and(C_DirectoryFlags,1) FROM T_Directory WHERE C_Directory='\\Ripped\\Disc\\'"), "0");
  (void)lib;
}

TEST(DbFileSysChange, FileIdentifierByPathWithAndWithoutInsertion) {
  Library& lib = Library::Get();
  MakeFile('D', "ById/one.mp3");
  CDBFileInfo info(L"D:\\ById\\one.mp3", true);
  // With false the call just looks up, and 0 means that the file is not registered; with true it
  // inserts the file and returns the new identifier.
  EXPECT_EQ(GetFileIDOfPath(*lib.access, info, false, nullptr), 0);
  const int id = GetFileIDOfPath(*lib.access, info, true, nullptr);
  EXPECT_GT(id, 0);
  EXPECT_EQ(GetFileIDOfPath(*lib.access, info, false, nullptr), id);
  // A caller may pass its own transaction for the lookup; it stays open afterwards, and the caller
  // commits it.
  IBPP::Transaction tr = lib.access->StartReadTransaction();
  // The path in upper case leads to the same identifier, so the lookup ignores case in both
  // directory and file name.
  EXPECT_EQ(GetFileIDOfPath(*lib.access, CDBFileInfo(L"D:\\BYID\\ONE.MP3", true), false, &tr), id);
  tr->Commit();
}
