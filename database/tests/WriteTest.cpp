// The update object against the private server: records inserted, found,
// updated and read back through the query object; failed updates undone.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cmath>
#include <string>
#include <thread>

#include "database/Condition.h"
#include "database/DataSet.h"
#include "database/Errors.h"
#include "database/Read.h"
#include "database/Write.h"
#include "database/tests/WriteTestSupport.h"
#include "foundation/OvFileSystemItem.h"
#include "platform/win32/base/Text.h"

using namespace ovdba;
using namespace ovdba::writetest;

namespace {

const OvString kCollation(L" COLLATE UTF8_FILESYS_OV");

TOVDBPtr<IOVDBWrite> NewWrite() {
  IOVDBWrite* raw = nullptr;
  EXPECT_EQ(CWrite::Create(*Library::Get().access, &raw), 0);
  TOVDBPtr<IOVDBWrite> write;
  write.Attach(raw);
  return write;
}

// The file's row read back through a query on its identifier.
TOVDBPtr<IOVDBDataSet> ReadBack(int fileId, std::initializer_list<int> columns) {
  auto* byId = new CColumnCnd(kCollation);
  const LONG id = fileId;
  byId->Set(ovdbciFileID, &id, ovdbcmpEqual);
  TOVDBPtr<IOVDBCondition> condition(byId);
  TOVDBPtr<CRead> read(new CRead(Library::Get().access, condition));
  TOVDBColumnsOfInterest wanted;
  wanted.set(ovdbciFileID);
  for (int c : columns) wanted.set(static_cast<size_t>(c));
  EXPECT_EQ(read->AddColumnOfInterest(wanted, FALSE), 0);
  EXPECT_EQ(read->Execute(0), 0) << LastError();
  TOVDBPtr<IOVDBDataSet> row;
  EXPECT_EQ(read->Fetch(&row), 0) << "file " << fileId;
  return row;
}

int64_t FileTimeOf(const wchar_t* path) {
  OvOSAL::OvFileSystemItem item{OvOSAL::OvPath(path)};
  const FILETIME t = item.GetLastWriteTime();
  return static_cast<int64_t>(static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime);
}

std::string Narrow(const CString& text) { return sonvera::win32::WideToUtf8(static_cast<const wchar_t*>(text)); }

int FileCount(const std::string& name) {
  return static_cast<int>(
      Count("SELECT COUNT(*) FROM T_Files JOIN T_Filename ON C_FilenameID=C_RefFilenameID WHERE C_Filename='" + name +
            "'"));
}

// The file rows of that name in one folder ("\\Scan\\"): other tests of
// the program may have files of the same name in folders of their own.
int FileCountIn(const std::string& folder, const std::string& name) {
  return static_cast<int>(
      Count("SELECT COUNT(*) FROM T_Files JOIN T_Filename ON C_FilenameID=C_RefFilenameID JOIN T_Directory ON "
            "C_DirectoryID=C_RefDirectoryID WHERE C_Filename='" + name + "' AND C_Directory='" + folder + "'"));
}

}  // namespace

TEST(DbWrite, PathAloneInsertsTheRecordAndFindsItAgain) {
  MakeFile('D', "Scan/Rock/Song.mp3", "abc");
  TOVDBPtr<IOVDBWrite> write = NewWrite();
  EXPECT_EQ(write->Commit(), 3);  // nothing to commit yet
  ASSERT_EQ(write->SetPath(L"D:\\Scan\\Rock\\Song.mp3"), 0);
  write->SetTitle(L"Erster Titel");
  write->SetArtist(L"Ännie");
  write->AddUsageCount(1);
  ASSERT_EQ(write->Execute(), 0) << LastError();
  int id = 0;
  ASSERT_EQ(write->GetFileID(id), 0);
  EXPECT_GT(id, 0);
  ASSERT_EQ(write->Commit(), 0);

  // Directory rows for the folder and its parent, one file row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Directory WHERE C_Directory IN ('\\Scan\\', '\\Scan\\Rock\\')"), 2);
  EXPECT_EQ(FileCountIn("\\Scan\\Rock\\", "song.mp3"), 1);
  TOVDBPtr<IOVDBDataSet> row =
      ReadBack(id, {ovdbciTitle, ovdbciArtist, ovdbciUsageCounter, ovdbciLastWriteTime, ovdbciVolumeName,
                    ovdbciLocation, ovdbciVolumeSerial, ovdbciDirectory, ovdbciFilename, ovdbciFACFlags,
                    ovdbciMetaDataSource, ovdbciExtension});
  ASSERT_TRUE(row);
  CString text;
  EXPECT_EQ(row->GetTitle(text), 0);
  EXPECT_EQ(Narrow(text), "Erster Titel");
  EXPECT_EQ(row->GetArtist(text), 0);
  EXPECT_EQ(Narrow(text), "Ännie");
  EXPECT_EQ(row->GetDirectory(text), 0);
  EXPECT_EQ(Narrow(text), "\\Scan\\Rock\\");
  EXPECT_EQ(row->GetExtension(text), 0);
  EXPECT_EQ(Narrow(text), "mp3");
  int usage = 0;
  EXPECT_EQ(row->GetUsageCounter(usage), 0);
  EXPECT_EQ(usage, 1);
  LONGLONG written = 0;
  EXPECT_EQ(row->GetLastWriteTime(written), 0);
  EXPECT_EQ(written, FileTimeOf(L"D:\\Scan\\Rock\\Song.mp3"));
  DWORD location = 0, serial = 0, fac = 0;
  EXPECT_EQ(row->GetLocation(location), 0);
  EXPECT_EQ(location, 1u);
  EXPECT_EQ(row->GetVolumeSerial(serial), 0);
  EXPECT_EQ(serial, Library::Get().serialD);
  // A new row gets its field-change flags whole: title and artist.
  EXPECT_EQ(row->GetFACFlags(fac), 0);
  EXPECT_EQ(fac, 0x5u);

  // The second time the row is found, not inserted; the same date leaves
  // the row unchanged, so the field-change flags change bit by bit.
  write->SetPath(L"d:\\scan\\rock\\song.MP3");
  write->AddUsageCount(2);
  write->SetAlbum(L"Album");
  ASSERT_EQ(write->Execute(), 0) << LastError();
  int again = 0;
  ASSERT_EQ(write->GetFileID(again), 0);
  EXPECT_EQ(again, id);
  ASSERT_EQ(write->Commit(), 0);
  EXPECT_EQ(FileCountIn("\\Scan\\Rock\\", "song.mp3"), 1);
  row = ReadBack(id, {ovdbciUsageCounter, ovdbciFACFlags, ovdbciAlbum});
  EXPECT_EQ(row->GetUsageCounter(usage), 0);
  EXPECT_EQ(usage, 3);
  EXPECT_EQ(row->GetFACFlags(fac), 0);
  EXPECT_EQ(fac, 0xDu);

  // By identifier: no path needed; the commit keeps the object usable.
  write->SetFileID(id);
  write->SetComment(L"It's a comment");
  write->RemoveFACFlags(0x4);
  ASSERT_EQ(write->Execute(), 0) << LastError();
  ASSERT_EQ(write->Commit(), 0);
  row = ReadBack(id, {ovdbciComment, ovdbciFACFlags});
  EXPECT_EQ(row->GetComment(text), 0);
  EXPECT_EQ(Narrow(text), "It's a comment");
  EXPECT_EQ(row->GetFACFlags(fac), 0);
  EXPECT_EQ(fac, 0x19u);

  // Reset forgets the last file.
  EXPECT_EQ(write->Reset(), 0);
  EXPECT_EQ(write->GetFileID(id), OVDB_E_FAIL);
}

TEST(DbWrite, SettersKeepWhatTheyAreGiven) {
  TOVDBPtr<IOVDBWrite> object = NewWrite();
  CWrite& w = static_cast<CWrite&>(*object);
  EXPECT_EQ(w.SetTitle(std::wstring(300, L'x').c_str()), 0);
  EXPECT_EQ(w.GetValues().title.Get().GetLength(), 250);
  EXPECT_EQ(w.SetComment(std::wstring(2000, L'c').c_str()), 0);
  EXPECT_EQ(w.GetValues().comment.Get().GetLength(), 1023);
  EXPECT_EQ(w.SetComment(nullptr), OVDB_E_FAIL);
  EXPECT_TRUE(w.GetValues().comment.IsAbsent());
  EXPECT_EQ(w.GetValues().facFlagsSet & 0x10, 0u);
  EXPECT_EQ(w.SetArtist(nullptr), OVDB_E_FAIL);
  EXPECT_TRUE(w.GetValues().artist.IsAbsent());

  SYSTEMTIME t{};
  t.wYear = 2009;
  t.wMonth = 3;
  t.wDay = 15;
  t.wHour = 14;
  t.wMinute = 30;
  t.wSecond = 5;
  t.wMilliseconds = 250;
  t.wDayOfWeek = 0;
  EXPECT_EQ(w.SetMediaCreationTime(&t), 0);
  EXPECT_EQ(w.GetValues().mediaCreationTime.Get(), 200903151430052500LL);
  t.wMonth = 13;
  EXPECT_EQ(w.SetMediaCreationTime(&t), OVDB_E_INVALIDARG);
  EXPECT_EQ(w.GetValues().mediaCreationTime.Get(), 200903151430052500LL);

  w.AddFileFlags(8);
  w.AddFileFlags(2);
  EXPECT_EQ(w.GetValues().fileFlagsSet.Get(), 10);
  w.RemoveStreamFlags(1);
  w.RemoveStreamFlags(4);
  EXPECT_EQ(w.GetValues().streamFlagsClear.Get(), 5);
  EXPECT_TRUE(w.GetValues().fileFlagsClear.IsAbsent());
  const float nan = std::nanf("");
  EXPECT_EQ(w.SetTempo(&nan), OVDB_E_INVALIDARG);
  EXPECT_EQ(w.SetBitrate(INFINITY), OVDB_E_INVALIDARG);
  EXPECT_EQ(w.SetAspectRatio(nan), OVDB_E_INVALIDARG);
  EXPECT_EQ(w.SetAutoLoudness(-INFINITY), OVDB_E_INVALIDARG);
  EXPECT_TRUE(w.GetValues().tempo.IsAbsent());
  EXPECT_EQ(w.SetLocation(5), OVDB_E_INVALIDARG);
  EXPECT_EQ(w.SetLastWriteTime(nullptr), OVDB_E_INVALIDARG);

  // An execution resets everything, even a failed one.
  EXPECT_EQ(w.Execute(), OVDB_E_INVALIDARG);  // no path
  EXPECT_NE(LastError().find("no valid path!"), std::string::npos) << LastError();
  EXPECT_TRUE(w.GetValues().fileFlagsSet.IsAbsent());
  EXPECT_TRUE(w.GetValues().title.IsAbsent());
  EXPECT_EQ(w.GetValues().facFlagsSet, 0u);
}

TEST(DbWrite, MissingValuesAndBadPathsFail) {
  Library& lib = Library::Get();
  TOVDBPtr<IOVDBWrite> write = NewWrite();
  write->SetPath(L"D:\\Bad\\noextension");
  write->SetTitle(L"x");
  EXPECT_EQ(write->Execute(), OVDB_E_INVALIDARG);
  EXPECT_NE(LastError().find("D:\\Bad\\noextension"), std::string::npos) << LastError();
  EXPECT_TRUE(static_cast<CWrite&>(*write).GetValues().title.IsAbsent());

  // A location outside 1 to 4 makes the execution fail on it.
  write->SetPath(L"D:\\Bad\\given.mp3");
  write->SetVolumeName(L"Disk");
  write->SetFilesystemName(L"ext4");
  write->SetVolumeSerial(lib.serialD);
  write->SetDirectoryType(1);
  LONGLONG when = 5;
  write->SetLastWriteTime(&when);
  EXPECT_EQ(write->SetLocation(5), OVDB_E_INVALIDARG);
  EXPECT_EQ(write->Execute(), OVDB_E_INVALIDARG);
  EXPECT_NE(LastError().find("missing location id"), std::string::npos) << LastError();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Directory WHERE C_Directory='\\Bad\\'"), 0);

  // A file that went away is marked in the library; the update itself fails.
  MakeFile('D', "Gone/away.mp3");
  write->SetPath(L"D:\\Gone\\away.mp3");
  ASSERT_EQ(write->Execute(), 0) << LastError();
  ASSERT_EQ(write->Commit(), 0);
  int id = 0;
  write->GetFileID(id);
  std::filesystem::remove(HostPath('D', "Gone/away.mp3"));
  write->SetPath(L"D:\\Gone\\away.mp3");
  write->SetDirectoryType(0);
  write->SetLocation(1);
  write->AddUsageCount(4);
  EXPECT_EQ(write->Execute(), OVDB_E_INVALIDARG);
  EXPECT_NE(LastError().find("missing volume name"), std::string::npos) << LastError();
  EXPECT_EQ(Scalar("SELECT bin_and(C_FileFlags,8) FROM T_Files WHERE C_FileID=" + std::to_string(id)), "8");
  EXPECT_EQ(Scalar("SELECT C_UsageCounter FROM T_Files WHERE C_FileID=" + std::to_string(id)), "0");

  // A folder excluded from the library takes no files.
  MakeFile('D', "Banned/x.mp3");
  Exec("EXECUTE PROCEDURE SP_GET_DIRID('\\Banned\\', 0, 'Disk', " + std::to_string(static_cast<int32_t>(lib.serialD)) +
       ", 'ext4', 1, 'D:', null)");
  Exec("UPDATE T_Directory SET C_DirectoryFlags=32 WHERE C_Directory='\\Banned\\'");
  write->SetPath(L"D:\\Banned\\x.mp3");
  EXPECT_EQ(write->Execute(), OVDB_E_PARENT_EXCLUDED);
  EXPECT_EQ(FileCount("x.mp3"), 0);
}

TEST(DbWrite, StreamAndPictureRowsAreInsertedThenUpdated) {
  MakeFile('D', "Media/clip.avi");
  TOVDBPtr<IOVDBWrite> write = NewWrite();
  write->SetPath(L"D:\\Media\\clip.avi");
  write->SetResolution(640, 480);
  write->SetAspectRatio(1.5f);
  write->SetStreamlen(1000);
  const float tempo = 120.5f;
  write->SetTempo(&tempo);
  write->SetBitrate(128000.0f);
  write->SetStreamStart(0);
  write->SetInMarker(10);
  write->SetOutMarker(20);
  write->SetStreamEnd(30);
  ASSERT_EQ(write->Execute(), 0) << LastError();
  int id = 0;
  write->GetFileID(id);
  // Nothing is seen outside before the commit.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_StreamInfo WHERE C_RefFileID=" + std::to_string(id)), 0);
  ASSERT_EQ(write->Commit(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_VisualInfo WHERE C_RefFileID=" + std::to_string(id)), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_StreamInfo WHERE C_RefFileID=" + std::to_string(id)), 1);

  // The next execution updates both rows.
  write->SetFileID(id);
  write->SetResolution(1920, 1080);
  write->SetTempo(nullptr);
  write->AddStreamFlags(4);
  ASSERT_EQ(write->Execute(), 0) << LastError();
  ASSERT_EQ(write->Commit(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_VisualInfo WHERE C_RefFileID=" + std::to_string(id)), 1);
  TOVDBPtr<IOVDBDataSet> row = ReadBack(id, {ovdbciHRes, ovdbciVRes, ovdbciAspectRatio, ovdbciStreamlen, ovdbciTempo,
                                             ovdbciBitrate, ovdbciStreamFlags, ovdbciOutMarker});
  int h = 0, v = 0;
  EXPECT_EQ(row->GetResolution(h, v), 0);
  EXPECT_EQ(h, 1920);
  EXPECT_EQ(v, 1080);
  float value = 0;
  EXPECT_EQ(row->GetAspectRatio(value), 0);
  EXPECT_FLOAT_EQ(value, 1.5f);
  EXPECT_EQ(row->GetBitrate(value), 0);
  EXPECT_FLOAT_EQ(value, 128000.0f);
  EXPECT_NE(row->GetTempo(value), 0);  // null now
  DWORD flags = 0;
  EXPECT_EQ(row->GetStreamFlags(flags), 0);
  EXPECT_EQ(flags & 4, 4u);
  LONGLONG marker = 0;
  EXPECT_EQ(row->GetOutMarker(marker), 0);
  EXPECT_EQ(marker, 20);

  // Bad markers fail before anything is written.
  write->SetFileID(id);
  write->AddUsageCount(7);
  write->SetStreamStart(100);
  write->SetInMarker(50);
  EXPECT_EQ(write->Execute(), OVDB_E_STREAM_MARKERS);
  ASSERT_EQ(write->Commit(), 3);
  EXPECT_EQ(Scalar("SELECT C_UsageCounter FROM T_Files WHERE C_FileID=" + std::to_string(id)), "0");
}

// The stream flags given with a record's first write are in its new stream
// row (they were left for a next update and stayed 0).
TEST(DbWrite, TheFirstWritesStreamFlagsReachTheNewRow) {
  MakeFile('D', "Media/marked.mp3");
  TOVDBPtr<IOVDBWrite> write = NewWrite();
  write->SetPath(L"D:\\Media\\marked.mp3");
  write->SetStreamlen(4410);
  write->AddStreamFlags(0x6);
  write->RemoveStreamFlags(0x2);
  ASSERT_EQ(write->Execute(), 0) << LastError();
  int id = 0;
  write->GetFileID(id);
  ASSERT_EQ(write->Commit(), 0);
  EXPECT_EQ(Scalar("SELECT C_StreamFlags FROM T_StreamInfo WHERE C_RefFileID=" + std::to_string(id)), "4");
  EXPECT_EQ(Scalar("SELECT C_Streamlen FROM T_StreamInfo WHERE C_RefFileID=" + std::to_string(id)), "4410");
}

TEST(DbWrite, BackupTimesUsersSourcesAndBulkUpdates) {
  Library& lib = Library::Get();
  MakeFile('D', "Bulk/one.mp3");
  MakeFile('D', "Bulk/two.mp3");
  TOVDBPtr<IOVDBWrite> write = NewWrite();
  int ids[2] = {0, 0};
  const wchar_t* paths[2] = {L"D:\\Bulk\\one.mp3", L"D:\\Bulk\\two.mp3"};
  for (int i = 0; i < 2; ++i) {
    write->SetPath(paths[i]);
    write->SetUser(L"Bernd");
    write->SetSource(101, nullptr);
    LONGLONG backup = 1000 + i;
    write->SetBackupTime(&backup);
    ASSERT_EQ(write->Execute(), 0) << LastError();
    write->GetFileID(ids[i]);
  }
  ASSERT_EQ(write->Commit(), 0);
  const std::string one = std::to_string(ids[0]);
  EXPECT_EQ(Scalar("SELECT C_BackupTime FROM T_BackupInfo WHERE C_RefFileID=" + one), "1000");
  EXPECT_EQ(Scalar("SELECT C_User FROM T_Files JOIN T_User ON C_UserID=C_RefUserID WHERE C_FileID=" + one), "Bernd");
  // The source's file flag comes with it.
  EXPECT_EQ(Scalar("SELECT bin_and(C_FileFlags,65536) FROM T_Files WHERE C_FileID=" + one), "65536");
  EXPECT_EQ(Scalar("SELECT C_SourceType FROM T_Files JOIN T_SourceDesc ON C_SourceID=C_RefSourceID WHERE C_FileID=" +
                   one),
            "101");
  LONGLONG later = 2000;
  write->SetFileID(ids[0]);
  write->SetBackupTime(&later);
  write->SetCurrentUser(TRUE);
  ASSERT_EQ(write->Execute(), 0) << LastError();
  ASSERT_EQ(write->Commit(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_BackupInfo WHERE C_RefFileID=" + one), 1);
  EXPECT_EQ(Scalar("SELECT C_BackupTime FROM T_BackupInfo WHERE C_RefFileID=" + one), "2000");
  EXPECT_EQ(Scalar("SELECT C_RefUserID FROM T_Files WHERE C_FileID=" + one),
            std::to_string(lib.access->GetUserID_local(nullptr, nullptr)));

  // Both files of the folder get the rating and the genre at once.
  IOVDBCondition* raw = nullptr;
  ASSERT_EQ(IOVDBCondition::ConstructDirectoryOnVolume(
                &raw, L"\\Bulk\\",
                std::stoi(*Scalar("SELECT C_RefVolumeID FROM T_Directory WHERE C_Directory='\\Bulk\\'"))),
            0);
  TOVDBPtr<IOVDBCondition> folder;
  folder.Attach(raw);
  const BYTE rating = 4;
  write->SetUserRating(&rating);
  write->SetGenre(L"Jazz");
  ASSERT_EQ(write->ExecuteToAllMatchingFiles(folder), 0) << LastError();
  ASSERT_EQ(write->Commit(), 0);
  for (int id : ids) {
    TOVDBPtr<IOVDBDataSet> row = ReadBack(id, {ovdbciUserRating, ovdbciGenre});
    BYTE stored = 0;
    EXPECT_EQ(row->GetUserRating(stored), 0);
    EXPECT_EQ(stored, 4);
    CString genre;
    EXPECT_EQ(row->GetGenre(genre), 0);
    EXPECT_EQ(Narrow(genre), "Jazz");
  }
  write->SetTitle(L"one for all");
  EXPECT_EQ(write->ExecuteToAllMatchingFiles(folder), OVDB_E_INVALIDARG);
  EXPECT_NE(LastError().find("file individual column!"), std::string::npos);
  write->SetGenre(L"Pop");
  EXPECT_EQ(write->ExecuteToAllMatchingFiles(nullptr), OVDB_E_INVALIDARG);
}

// A failing statement late in an execution: everything the execution wrote
// before it is undone, the executions before it stay.
TEST(DbWrite, AFailedExecutionLeavesNoHalfWrittenRows) {
  MakeFile('D', "Half/kept.mp3");
  MakeFile('D', "Half/New/lost.mp3");
  TOVDBPtr<IOVDBWrite> write = NewWrite();
  write->SetPath(L"D:\\Half\\kept.mp3");
  ASSERT_EQ(write->Execute(), 0) << LastError();
  int kept = 0;
  write->GetFileID(kept);

  write->SetPath(L"D:\\Half\\New\\lost.mp3");
  write->AddUsageCount(3);
  write->SetTitle(L"never");
  write->SetHardLinkBase(L"D:\\Nowhere\\base.mp3");  // the procedure refuses an unknown base
  EXPECT_LT(write->Execute(), 0);
  EXPECT_NE(LastError().find("E_NO_HARD_LINK_BASE"), std::string::npos) << LastError();
  // The failed execution's folder and file rows are gone, the first file
  // was committed.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Directory WHERE C_Directory='\\Half\\New\\'"), 0);
  EXPECT_EQ(FileCount("lost.mp3"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID=" + std::to_string(kept)), 1);
  EXPECT_FALSE(static_cast<CWrite&>(*write).HasTransaction());
  int none = 0;
  EXPECT_EQ(write->GetFileID(none), OVDB_E_FAIL);  // the undone file has no identifier
  EXPECT_EQ(write->Commit(), 3);
}

// A unique key that another transaction holds: the execution fails without
// leaving rows; once the other transaction is gone the same update counts
// its usage once.
TEST(DbWrite, AUniqueKeyConflictIsRolledBackAndCountsOnce) {
  MakeFile('D', "Clash/In/clash.mp3");
  IBPP::Database other = Library::Get().OtherAttachment();
  IBPP::Transaction holder = IBPP::TransactionFactory(other, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
  holder->Start();
  IBPP::Statement st = IBPP::StatementFactory(other, holder);
  st->Execute("INSERT INTO T_Filename (C_FilenameID, C_Filename) VALUES (7001, 'clash.mp3')");

  TOVDBPtr<IOVDBWrite> write = NewWrite();
  auto describe = [&]() {
    write->SetPath(L"D:\\Clash\\In\\clash.mp3");
    write->AddUsageCount(2);
    write->SetTitle(L"Clash");
  };
  describe();
  EXPECT_LT(write->Execute(), 0);
  EXPECT_NE(LastError().find("T_FILENAME"), std::string::npos) << LastError();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Directory WHERE C_Directory STARTING WITH '\\Clash\\'"), 0);
  holder->Rollback();

  describe();
  ASSERT_EQ(write->Execute(), 0) << LastError();
  ASSERT_EQ(write->Commit(), 0);
  int id = 0;
  write->GetFileID(id);
  TOVDBPtr<IOVDBDataSet> row = ReadBack(id, {ovdbciUsageCounter, ovdbciTitle});
  int usage = 0;
  EXPECT_EQ(row->GetUsageCounter(usage), 0);
  EXPECT_EQ(usage, 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Directory WHERE C_Directory STARTING WITH '\\Clash\\'"), 2);
  st.clear();
  other->Disconnect();
}

// A key another transaction holds for a while, met late in the execution
// (after the usage counter was added): the repetition frame runs the
// execution again after rolling the failed attempt back, so the counter
// grows by the increment once.
TEST(DbWrite, ALockConflictIsRepeatedWithoutCountingTwice) {
  MakeFile('D', "Lock/held.mp3");
  TOVDBPtr<IOVDBWrite> write = NewWrite();
  write->SetPath(L"D:\\Lock\\held.mp3");
  write->SetResolution(1, 1);
  ASSERT_EQ(write->Execute(), 0) << LastError();
  ASSERT_EQ(write->Commit(), 0);
  int id = 0;
  write->GetFileID(id);

  // The other transaction locks the file's picture row (a pessimistic lock
  // fires no trigger, so the file's own row stays free).
  IBPP::Database other = Library::Get().OtherAttachment();
  IBPP::Transaction holder = IBPP::TransactionFactory(other, IBPP::amWrite, IBPP::ilConcurrency, IBPP::lrNoWait);
  holder->Start();
  IBPP::Statement st = IBPP::StatementFactory(other, holder);
  st->Execute("SELECT C_HRes FROM T_VisualInfo WHERE C_RefFileID=" + std::to_string(id) + " WITH LOCK");
  ASSERT_TRUE(st->Fetch());
  // It gives up well inside the frame's 8 seconds of lock waits.
  std::thread release([&]() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    holder->Commit();
  });
  write->SetFileID(id);
  write->AddUsageCount(5);
  write->SetResolution(640, 480);
  const auto start = std::chrono::steady_clock::now();
  const HRESULT r = write->Execute();
  release.join();
  EXPECT_EQ(r, 0) << LastError();
  // It waited for the holder: at least one attempt was rolled back.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  ASSERT_EQ(write->Commit(), 0);
  EXPECT_EQ(Scalar("SELECT C_UsageCounter FROM T_Files WHERE C_FileID=" + std::to_string(id)), "5");
  EXPECT_EQ(Scalar("SELECT C_HRes FROM T_VisualInfo WHERE C_RefFileID=" + std::to_string(id)), "640");
  st.clear();
  other->Disconnect();
}

TEST(DbWrite, ABackupIsLinkedToItsOriginal) {
  MakeFile('D', "Bak/orig.mp3");
  MakeFile('D', "Bak/Safe/orig.mp3");
  TOVDBPtr<IOVDBWrite> write = NewWrite();
  write->SetPath(L"D:\\Bak\\orig.mp3");
  write->SetTitle(L"Original");
  ASSERT_EQ(write->Execute(), 0) << LastError();
  int original = 0;
  write->GetFileID(original);
  ASSERT_EQ(write->Commit(), 0);

  // The backup names its original; the original's folder is looked up.
  write->SetPath(L"D:\\Bak\\Safe\\orig.mp3");
  ASSERT_EQ(write->SetBackupInformation(L"D:\\Bak\\orig.mp3", 1, nullptr, nullptr), 0) << LastError();
  ASSERT_EQ(write->Execute(), 0) << LastError();
  int backup = 0;
  write->GetFileID(backup);
  ASSERT_EQ(write->Commit(), 0);
  EXPECT_NE(backup, original);
  EXPECT_EQ(Scalar("SELECT C_BackupFile FROM T_BackupInfo WHERE C_RefFileID=" + std::to_string(original)),
            std::to_string(backup));
  EXPECT_EQ(Scalar("SELECT C_DirectoryID FROM T_BackupInfo WHERE C_RefFileID=" + std::to_string(original)),
            Scalar("SELECT C_RefDirectoryID FROM T_Files WHERE C_FileID=" + std::to_string(original)));
  // The backup carries the original's values and the backup mark.
  EXPECT_EQ(Scalar("SELECT C_Title FROM T_Files WHERE C_FileID=" + std::to_string(backup)), "Original");
  EXPECT_EQ(Scalar("SELECT bin_and(C_FileFlags,262144) FROM T_Files WHERE C_FileID=" + std::to_string(backup)),
            "262144");
  EXPECT_EQ(write->SetBackupInformation(nullptr, 0, nullptr, nullptr), OVDB_E_FAIL);
}

// One update object, one transaction: folders it read stay known until a
// folder row changes. A folder excluded through the object's own flag
// change shuts its new subfolders at once; the same folder spelled in other
// case is the same folder.
TEST(DbWrite, FoldersKnownInTheTransactionFollowItsChanges) {
  for (const char* file : {"Kept/A/kept-one.mp3", "Kept/A/Sub1/kept-two.mp3", "KEPT/A/SUB1/kept-three.mp3", "Kept/A/Sub2/kept-four.mp3"})
    MakeFile('D', file);
  TOVDBPtr<IOVDBWrite> write = NewWrite();
  write->SetPath(L"D:\\Kept\\A\\kept-one.mp3");
  ASSERT_EQ(write->Execute(), 0) << LastError();
  int one = 0;
  write->GetFileID(one);
  write->SetPath(L"D:\\Kept\\A\\Sub1\\kept-two.mp3");  // reads the row of \Kept\A\ as the new folder's parent
  ASSERT_EQ(write->Execute(), 0) << LastError();
  write->SetPath(L"D:\\KEPT\\A\\SUB1\\kept-three.mp3");
  ASSERT_EQ(write->Execute(), 0) << LastError();
  // \Kept\A\ excluded by the object itself, in the same transaction.
  write->SetFileID(one);
  write->AddDirectoryFlags(ovdbdfExcluded);
  ASSERT_EQ(write->Execute(), 0) << LastError();
  write->SetPath(L"D:\\Kept\\A\\Sub2\\kept-four.mp3");
  EXPECT_EQ(write->Execute(), OVDB_E_PARENT_EXCLUDED) << LastError();
  EXPECT_EQ(write->Commit(), 3);  // the failed execution committed the ones before it
  EXPECT_EQ(FileCount("kept-four.mp3"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Directory WHERE C_Directory='\\Kept\\A\\Sub2\\'"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Directory WHERE UPPER(C_Directory)='\\KEPT\\A\\SUB1\\'"), 1);
  EXPECT_EQ(FileCount("kept-one.mp3") + FileCount("kept-two.mp3") + FileCount("kept-three.mp3"), 3);
}

// Genre, artist and album identifiers the object knows on its transaction:
// later files of the same names get the identifiers the procedures gave the
// first one, a name in another case gets what the procedure gives it, and
// after a failed execution (which ends the transaction) the names are asked
// again, so no file refers to a row that is not there.
TEST(DbWrite, TagIdentifiersKnownInTheTransactionMatchTheProcedures) {
  const char* files[] = {"TagIds/first.mp3", "TagIds/second.mp3", "TagIds/third.mp3", "TagIds/fourth.mp3",
                         "TagIds/fifth.mp3"};
  for (const char* file : files) MakeFile('D', file);
  struct Case {
    const wchar_t* file;
    const wchar_t* artist;
    const wchar_t* album;
    const wchar_t* genre;
  };
  const Case cases[] = {
      {L"first.mp3", L"Tag Id Artist", L"Tag Id Album", L"Tag Id Genre"},  // makes the folder (no block)
      {L"second.mp3", L"Tag Id Artist", L"Tag Id Album 2", L"Tag Id Genre"},  // names asked in the block
      {L"third.mp3", L"Tag Id Artist", L"Tag Id Album 2", L"Tag Id Genre"},   // names known
      {L"fourth.mp3", L"TAG ID ARTIST", L"Tag Id Album 2", L"tag id genre"},
  };
  TOVDBPtr<IOVDBWrite> write = NewWrite();
  std::vector<int> ids;
  for (const Case& c : cases) {
    write->SetPath((std::wstring(L"D:\\TagIds\\") + c.file).c_str());
    write->SetArtist(c.artist);
    write->SetAlbum(c.album);
    write->SetGenre(c.genre);
    ASSERT_EQ(write->Execute(), 0) << LastError();
    int id = 0;
    ASSERT_EQ(write->GetFileID(id), 0);
    ids.push_back(id);
  }
  // A failed execution ends the transaction; the next file asks again.
  write->SetPath(L"D:\\TagIds\\lost.mp3");
  write->SetArtist(L"Tag Id Artist");
  write->SetHardLinkBase(L"D:\\Nowhere\\base.mp3");
  EXPECT_LT(write->Execute(), 0);
  write->SetPath(L"D:\\TagIds\\fifth.mp3");
  write->SetArtist(L"Tag Id Artist");
  write->SetAlbum(L"Tag Id Album 2");
  write->SetGenre(L"Tag Id Genre");
  ASSERT_EQ(write->Execute(), 0) << LastError();
  int fifth = 0;
  ASSERT_EQ(write->GetFileID(fifth), 0);
  ids.push_back(fifth);
  ASSERT_EQ(write->Commit(), 0);

  const Case* expected[] = {&cases[0], &cases[1], &cases[2], &cases[3], &cases[2]};
  for (size_t i = 0; i < ids.size(); ++i) {
    const std::string file = "C_FileID=" + std::to_string(ids[i]);
    // Every reference names a row that is there, with the identifier the
    // procedure gives for the name now.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Files JOIN T_Artist ON C_ArtistID=C_RefArtistID JOIN T_Album ON "
                    "C_AlbumID=C_RefAlbumID JOIN T_Genre ON C_GenreID=C_RefGenreID WHERE " + file),
              1)
        << i;
    const std::string artist = sonvera::win32::WideToUtf8(expected[i]->artist);
    const std::string album = sonvera::win32::WideToUtf8(expected[i]->album);
    const std::string genre = sonvera::win32::WideToUtf8(expected[i]->genre);
    EXPECT_EQ(Scalar("SELECT C_RefArtistID FROM T_Files WHERE " + file),
              Scalar("SELECT RESULT FROM SP_GET_ARTISTID('" + artist + "')"))
        << i;
    EXPECT_EQ(Scalar("SELECT C_RefAlbumID FROM T_Files WHERE " + file),
              Scalar("SELECT RESULT FROM SP_GET_ALBUMID('" + album + "')"))
        << i;
    EXPECT_EQ(Scalar("SELECT C_RefGenreID FROM T_Files WHERE " + file),
              Scalar("SELECT RESULT FROM SP_GET_GENREID('" + genre + "')"))
        << i;
  }
  // The second and third file share every identifier.
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT C_RefArtistID || '/' || C_RefAlbumID || '/' || C_RefGenreID) FROM T_Files "
                  "WHERE C_FileID IN (" + std::to_string(ids[1]) + "," + std::to_string(ids[2]) + ")"),
            1);
}

// Paths whose name or folder text is longer than the library's columns are
// refused before any row is touched, with what is too long and the path as
// the reason (the local split empties such a path, which read as a path
// without extension; a long name reached the server and was cut off there).
// Names and folder texts of exactly the limit are stored.
TEST(DbWrite, APathTooLongForTheLibraryIsRefusedWithItsReason) {
  const std::string name252 = std::string(248, 'n') + ".mp3";
  const std::string name253 = std::string(249, 'n') + ".mp3";
  const std::string name255 = std::string(251, 'n') + ".mp3";
  // "\Lang\" and a folder of 245 characters and its separator: 252.
  const std::string folder252 = "Lang/" + std::string(245, 'f');
  const std::string folder253 = "Lang/" + std::string(246, 'f');
  std::string deep = "Lang";
  for (int i = 0; i < 100; ++i) deep += "/ebene";
  struct Case {
    std::string relative;
    const char* reason;  // nullptr: stored
  } cases[] = {
      {"Lang/" + name252, nullptr},
      {"Lang/" + name253, "file name too long"},
      {"Lang/" + name255, "file name too long"},
      {folder252 + "/kurz.mp3", nullptr},
      {folder253 + "/kurz2.mp3", "folder text too long"},
      {deep + "/tief.mp3", "folder text too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative.substr(0, 40) + "... (" + std::to_string(c.relative.size()) + ")");
    MakeFile('D', c.relative, "abc");
    std::wstring path = L"D:\\" + sonvera::win32::Utf8ToWide(c.relative);
    for (wchar_t& ch : path)
      if (ch == L'/') ch = L'\\';
    const std::string fileName = std::filesystem::path(c.relative).filename().string();
    TOVDBPtr<IOVDBWrite> write = NewWrite();
    ASSERT_EQ(write->SetPath(path.c_str()), 0);
    write->SetTitle(L"lang");
    const HRESULT result = write->Execute();
    if (c.reason == nullptr) {
      EXPECT_EQ(result, 0) << LastError();
      EXPECT_EQ(write->Commit(), 0);
      EXPECT_EQ(FileCount(fileName), 1);
      continue;
    }
    EXPECT_EQ(result, OVDB_E_INVALIDARG);
    const std::string error = LastError();
    EXPECT_NE(error.find(std::string(c.reason) + ": " + sonvera::win32::WideToUtf8(path)), std::string::npos)
        << error;
    EXPECT_EQ(error.find("no extension"), std::string::npos) << error;
    EXPECT_EQ(FileCount(fileName), 0);
  }

  // A name given apart from its folder and root is held to the same limit.
  MakeFile('D', "Lang/" + name255, "abc");
  TOVDBPtr<IOVDBWrite> write = NewWrite();
  write->SetRoot(L"D:\\");
  write->SetDirectory(L"\\Lang\\");
  write->SetFileName(sonvera::win32::Utf8ToWide(name255).c_str());
  EXPECT_EQ(write->Execute(), OVDB_E_INVALIDARG);
  EXPECT_NE(LastError().find("file name too long"), std::string::npos) << LastError();
  EXPECT_EQ(FileCount(name255), 0);
}

// The removal operation: the row of the given file id leaves the library
// (the other rows of the folder stay), without an id the execution is
// refused, and the flag holds for its execution only (the next one writes
// as usual).
TEST(DbWrite, TheRemoveOperationTakesTheRowOfItsFileIdOnly) {
  std::vector<int> ids;
  for (const char* name : {"Gone.mp3", "Stays.mp3"}) {
    MakeFile('D', std::string("Remove/") + name, name);
    TOVDBPtr<IOVDBWrite> write = NewWrite();
    ASSERT_EQ(write->SetPath((L"D:\\Remove\\" + sonvera::win32::Utf8ToWide(name)).c_str()), 0);
    ASSERT_EQ(write->Execute(), 0) << LastError();
    int id = 0;
    ASSERT_EQ(write->GetFileID(id), 0);
    ids.push_back(id);
    ASSERT_EQ(write->Commit(), 0);
  }
  ASSERT_EQ(FileCountIn("\\Remove\\", "gone.mp3"), 1);

  TOVDBPtr<IOVDBWrite> write = NewWrite();
  EXPECT_EQ(write->AddOperationFlags(ovdbwoRemove), 0);
  EXPECT_EQ(write->Execute(), OVDB_E_INVALIDARG) << "a removal without a file id";
  ASSERT_EQ(write->SetFileID(ids[0]), 0);
  ASSERT_EQ(write->AddOperationFlags(ovdbwoRemove), 0);
  ASSERT_EQ(write->Execute(), 0) << LastError();
  // The next execution, without the flag, updates the other row.
  ASSERT_EQ(write->SetFileID(ids[1]), 0);
  write->SetTitle(L"Bleibt");
  ASSERT_EQ(write->Execute(), 0) << LastError();
  ASSERT_EQ(write->Commit(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM T_Files WHERE C_FileID=" + std::to_string(ids[0])), 0);
  EXPECT_EQ(FileCountIn("\\Remove\\", "gone.mp3"), 0);
  EXPECT_EQ(FileCountIn("\\Remove\\", "stays.mp3"), 1);
  EXPECT_EQ(Scalar("SELECT C_Title FROM T_Files WHERE C_FileID=" + std::to_string(ids[1])).value_or(""), "Bleibt");
}
