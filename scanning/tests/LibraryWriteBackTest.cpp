// The media records' library over a private Firebird server: a record
// stored after its tags were written reaches its library row (new rows by
// path, known ones by id, a renamed file keeping its row), as isql-fb reads
// the library.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "database/DBAccess.h"
#include "database/DBDesign.h"
#include "database/Write.h"
#include "database/testing/ServerFixture.h"
#include "media/FileInfo.h"
#include "media/OvID3v2Core.h"
#include "media/TagRecord.h"
#include "media/WriteContentInfo.h"
#include "media/detail/OrvelFM.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/files/FileSystem.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/testing/Tool.h"
#include "scanning/LibraryFileInfo.h"

namespace {

using namespace ovdba;

// Gives each test a new database, reached over separate connections: the fixture's own, the one
// the library code works on, and one for every isql-fb run. What a test reads through isql-fb has
// therefore been committed.
class LibraryWriteBackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip leaves SetUp before access is set, but TearDown still runs, hence its null check.
    if (sonvera::testing::RunTool({"which", "isql-fb"}).exitCode != 0) GTEST_SKIP() << "isql-fb is needed";
    db = sonvera::dbtest::NewDatabase("fileinfolib");
    CDBDesign design;
    // The tables must exist before the library code gets its attachment to the same database.
    design.VerifyDBObjects(db);
    access = new CDBAccess(nullptr);
    // This reference belongs to the fixture and is given back in TearDown.
    access->AddRef();
    access->SetDatabase(sonvera::dbtest::OtherAttachment(db));
  }
  void TearDown() override {
    if (access != nullptr) access->Release();
  }

  // Runs a statement in a process of its own and returns its output lines. The text comes without
  // a final semicolon, which is added here; several statements can be passed if they are separated
  // by semicolons. QUIT rolls back what was not committed, so a change needs its own COMMIT.
  std::vector<std::string> Isql(const std::string& select) {
    auto& server = sonvera::dbtest::Server();
    const std::string script = "SET HEADING OFF;\n" + select + ";\nQUIT;\n";
    const auto run =
        sonvera::testing::RunTool({"isql-fb", "-q", "-ch", "UTF8", server.ServerName() + ":" + db->DatabaseName()},
                                  script, {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server.Password()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> rows;
    std::istringstream lines(run.out);
    std::string line;
    // isql-fb pads its columns and puts blank lines around the result. Both are removed, so "
    // 7|Lied   " becomes "7|Lied" and a query without rows gives an empty vector. Spaces at the
    // end of a value are lost with the padding.
    while (std::getline(lines, line)) {
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
      const size_t start = line.find_first_not_of(' ');
      if (start != std::string::npos) rows.push_back(line.substr(start));
    }
    return rows;
  }
  // "id|title|file name|album" of every row.
  std::vector<std::string> Rows() {
    // In SQL a NULL in a concatenation makes the whole text NULL, so title and album are replaced
    // by empty text. The left join keeps a file without an album in the result, and the order by
    // id lets tests list rows in the order they were added.
    return Isql(
        "SELECT F.C_FileID || '|' || COALESCE(F.C_Title, '') || '|' || N.C_Filename || '|' || "
        "COALESCE(L.C_Album, '') FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID "
        "LEFT JOIN T_Album L ON L.C_AlbumID = F.C_RefAlbumID ORDER BY F.C_FileID");
  }

  // Returns the record with one reference, which the caller releases. It has no library id yet; a
  // test that wants it tied to a row sets one. The path is only text here, no file needs to exist.
  CFileInfo* Record(const wchar_t* path, const wchar_t* title) {
    auto* record = new CFileInfo;
    record->AddRef();
    record->SetFileType(CFileInfo::eTypeMp3);
    record->SetPathText(path);
    CContentInfo& content = *record;
    content.SetTitle(title);
    content.SetAlbum(L"Erstes");
    return record;
  }

  // A library row as the scan makes it; its id.
  int AddRow(const wchar_t* path, const wchar_t* title) {
    IOVDBWrite* raw = nullptr;
    EXPECT_EQ(CWrite::Create(*access, &raw), 0);
    TOVDBPtr<IOVDBWrite> write;
    write.Attach(raw);
    write->SetPath(path);
    write->SetLocation(ovdbvlLocalFixedHD);
    write->SetVolumeSerial(0x5EB0A7C1u);
    write->SetVolumeName(L"Musik");
    write->SetFilesystemName(L"NTFS");
    write->SetDirectoryType(0);
    // Time and size are made up, even where a real file lies at the path; Rows() shows neither.
    const LONGLONG written = 128835000000000000LL;
    write->SetLastWriteTime(&written);
    write->SetFilesize(4096);
    write->SetTitle(title);
    write->SetAlbum(L"Erstes");
    EXPECT_EQ(write->Execute(), 0) << static_cast<const char*>(CStringA(static_cast<const wchar_t*>(access->GetLastErrorText())));
    // Without the commit the row would stay invisible to isql-fb, which reads over another
    // connection.
    EXPECT_EQ(write->Commit(), 0);
    // Stays 0 if the id cannot be had, which callers can test for.
    int id = 0;
    EXPECT_EQ(write->GetFileID(id), 0);
    return id;
  }

  IBPP::Database db;
  CDBAccess* access = nullptr;
};

TEST_F(LibraryWriteBackTest, AStoredRecordReachesItsRowAndARenamedFileKeepsIt) {
  CLibraryFileInfo library(access);
  ASSERT_TRUE(library.EnsureOpen());
  const int id = AddRow(L"C:\\Musik\\lied.mp3", L"Lied");
  // A second row, to show that the rename and the store touch nothing but the row of the record's
  // id.
  const int other = AddRow(L"C:\\Musik\\anderes.mp3", L"Anderes");
  ASSERT_GT(id, 0);
  CFileInfo* record = Record(L"C:\\Musik\\lied.mp3", L"Lied");
  record->SetFileID(id);

  CContentInfo& content = *record;
  content.SetTitle(L"Neuer Titel");
  record->SetPathText(L"C:\\Musik\\umbenannt.mp3");
  // The record already carries the new path, so the old one is passed separately. With ids 1 and 2
  // the rows then read "1|Neuer Titel|umbenannt.mp3|Erstes" and "2|Anderes|anderes.mp3|Erstes".
  ASSERT_TRUE(library.RenameFile(*record, L"C:\\Musik\\lied.mp3"))
      << static_cast<const char*>(CStringA(static_cast<const wchar_t*>(access->GetLastErrorText())));
  ASSERT_TRUE(library.StoreFileInfo(*record, false, nullptr));
  EXPECT_EQ(Rows(), (std::vector<std::string>{std::to_string(id) + "|Neuer Titel|umbenannt.mp3|Erstes",
                                              std::to_string(other) + "|Anderes|anderes.mp3|Erstes"}));
  record->Release();
}

TEST_F(LibraryWriteBackTest, AFileOutsideTheLibraryIsNotTakenIntoIt) {
  CLibraryFileInfo library(access);
  CFileInfo* record = Record(L"C:\\Musik\\fremd.mp3", L"Fremd");
  // Success here does not mean that a row was written: a record with no id and no row for its path
  // is passed over and still counts as true.
  EXPECT_TRUE(library.StoreFileInfo(*record, false, nullptr));
  EXPECT_TRUE(Rows().empty());
  record->Release();
}

TEST_F(LibraryWriteBackTest, WithoutAConnectionNothingIsStored) {
  CLibraryFileInfo library(nullptr);
  EXPECT_FALSE(library.EnsureOpen());
  CFileInfo* record = Record(L"C:\\Musik\\lied.mp3", L"Lied");
  // Even with an id set, the missing connection makes the store fail. Rows() still works, as it
  // goes through the fixture's database and not through the library object.
  record->SetFileID(5);
  EXPECT_FALSE(library.StoreFileInfo(*record, false, nullptr));
  EXPECT_TRUE(Rows().empty());
  record->Release();
}

// The tag write-back and the library together: the row follows the file
// after the write, and a write that does not happen leaves the row alone.
TEST_F(LibraryWriteBackTest, TheRowChangesOnlyAfterTheFileWasWritten) {
  // sox makes the tone, lame encodes and tags it, and mutagen-inspect reads the tags back
  // independently of the code under test.
  for (const char* tool : {"sox", "lame", "mutagen-inspect"})
    if (sonvera::testing::RunTool({"which", tool}).exitCode != 0) GTEST_SKIP() << tool << " is needed";
  COvID3v2Core core(sonvera::win32::HostToMappedPath(std::string(SCANNING_PROGRAM_DIR) + "/OvID3v2.dll").c_str());
  ASSERT_TRUE(core.IsAvailable());
  // The core, the MP3 options and the library below are set globally, while core and library are
  // locals of this test. Their pointers must be cleared before the test returns.
  CWriteContentInfo::SetId3Core(&core);
  CWriteContentInfo::SetMp3Options(false, true);
  const std::string dir = sonvera::testing::TestRoot() + "/fileinfolib";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  CLibraryFileInfo library(access);
  SetFileInfoLibrary(&library);

  // Encodes half a second of tone with the same title and album that AddRow stores, so file and
  // row agree at the start. Returns the host path of the MP3.
  auto make = [&](const std::string& name) {
    const std::string wav = dir + "/" + name + ".wav", mp3 = dir + "/" + name + ".mp3";
    EXPECT_EQ(0, sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.5",
                                            "sine", "440"})
                     .exitCode);
    EXPECT_EQ(0, sonvera::testing::RunTool({"lame", "--quiet", "--id3v2-only", "--tt", "Lied", "--tl", "Erstes", wav,
                                            mp3})
                     .exitCode);
    std::filesystem::remove(wav);
    return mp3;
  };
  // Reads the file and its tags first, then marks the record as current and ties it to its row.
  // The new title comes last, since reading the tags afterwards would replace it; until WriteTags
  // it exists only in memory. The caller releases the record.
  auto load = [&](const std::string& mp3, int id) {
    auto* record = new CFileInfo;
    record->AddRef();
    EXPECT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(
        OvOSAL::OvPath(sonvera::win32::HostToMappedPath(mp3).c_str()), *record, 0, 0));
    EXPECT_TRUE(ReadMp3Tags(record, &core));
    record->SetUpToDate(true);
    record->SetFileID(id);
    CContentInfo& content = *record;
    content.SetTitle(L"Neuer Titel");
    return record;
  };

  const std::string written = make("geschrieben"), refused = make("geschuetzt");
  const int writtenId = AddRow(sonvera::win32::HostToMappedPath(written).c_str(), L"Lied");
  const int refusedId = AddRow(sonvera::win32::HostToMappedPath(refused).c_str(), L"Lied");
  // Set before the records are loaded and written, so that the second write meets a protected
  // file.
  ASSERT_TRUE(::SetFileAttributesW(sonvera::win32::HostToMappedPath(refused).c_str(), FILE_ATTRIBUTE_READONLY));
  // The whole file is kept, to prove later that the refused write changed not a single byte.
  std::ifstream in(refused, std::ios::binary);
  const std::vector<char> before{std::istreambuf_iterator<char>(in), {}};
  in.close();
  CFileInfo* a = load(written, writtenId);
  CFileInfo* b = load(refused, refusedId);
  {
    // No prompt: the question of the read-only file counts as "Nein".
    CWriteContentInfo writer(true, false);
    EXPECT_TRUE(writer.WriteTags(a));
    EXPECT_FALSE(writer.WriteTags(b));
  }
  // Cleared only after the writer has gone out of scope.
  SetFileInfoLibrary(nullptr);
  CWriteContentInfo::SetId3Core(nullptr);
  const auto tags = sonvera::testing::RunTool({"mutagen-inspect", written});
  EXPECT_NE(tags.out.find("TIT2=Neuer Titel"), std::string::npos) << tags.out;
  std::ifstream again(refused, std::ios::binary);
  EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(again), {}), before);
  // Both records carried the new title, but only the row of the written file takes it; the other
  // still says "Lied", as its file does.
  EXPECT_EQ(Rows(), (std::vector<std::string>{std::to_string(writtenId) + "|Neuer Titel|geschrieben.mp3|Erstes",
                                              std::to_string(refusedId) + "|Lied|geschuetzt.mp3|Erstes"}));
  a->Release();
  b->Release();
}


// A file's time as the library keeps it (100-ns units since 1601).
std::string FileTimeText(const std::string& hostPath) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  EXPECT_TRUE(::GetFileAttributesExW(sonvera::win32::HostToMappedPath(hostPath).c_str(), GetFileExInfoStandard, &data));
  // The high half is widened to 64 bits before the shift, as shifting a 32-bit value by 32 is
  // undefined. A high part of 1 and a low part of 5 give 4294967301.
  return std::to_string(static_cast<ULONGLONG>(data.ftLastWriteTime.dwHighDateTime) << 32 |
                        data.ftLastWriteTime.dwLowDateTime);
}

// A scanned file's row keeps the groups of fields the read filled: the
// record read back from it is complete and up to date, so a tag write
// through it updates the row, which then has the file's new time and still
// the filled groups; the year the row kept goes back into the file.
TEST_F(LibraryWriteBackTest, ARowGivesACompleteRecordAndAWriteKeepsTheFilesTimeAndFields) {
  for (const char* tool : {"sox", "lame", "mutagen-inspect"})
    if (sonvera::testing::RunTool({"which", tool}).exitCode != 0) GTEST_SKIP() << tool << " is needed";
  COvID3v2Core core(sonvera::win32::HostToMappedPath(std::string(SCANNING_PROGRAM_DIR) + "/OvID3v2.dll").c_str());
  ASSERT_TRUE(core.IsAvailable());
  CWriteContentInfo::SetId3Core(&core);
  CWriteContentInfo::SetMp3Options(false, true);
  const std::string dir = sonvera::testing::TestRoot() + "/fileinfolib-fields";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string wav = dir + "/ton.wav", mp3 = dir + "/voll.mp3";
  ASSERT_EQ(0, sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", wav, "synth", "0.5",
                                          "sine", "440"}).exitCode);
  // Artist and year are written too, because the test later checks that a change of title does not
  // lose them.
  ASSERT_EQ(0, sonvera::testing::RunTool({"lame", "--quiet", "--id3v2-only", "--tt", "Lied", "--ta", "Anna", "--tl",
                                          "Erstes", "--ty", "1999", wav, mp3}).exitCode);
  const std::wstring path = sonvera::win32::HostToMappedPath(mp3);
  CLibraryFileInfo library(access);
  ASSERT_TRUE(library.EnsureOpen());

  // Read as the scan reads it, and stored.
  CFileInfo scanned;
  // The same order as a scan: file data, then tags, then the mark as current. Only then is the
  // mask of required fields taken and the record stored.
  ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path.c_str()), scanned, 0, 0));
  ASSERT_TRUE(ReadMp3Tags(&scanned, &core));
  scanned.SetUpToDate(true);
  ASSERT_TRUE(scanned.HasDate());
  const DWORD required = scanned.GetRequiredFieldMask();
  // With a mask of 0 the comparisons of the filled fields below would hold for any row.
  ASSERT_NE(required, 0u);
  // Unlike StoreFileInfo, this takes an unknown file into the library, and it leaves the new row's
  // id in the record.
  ASSERT_TRUE(library.StoreScannedFileInfo(scanned, nullptr, 1));
  const std::string id = std::to_string(scanned.GetFileID());
  // bin_and cuts the stored flags down to the required ones, so further bits do no harm: required
  // 0x05 against a stored 0x0D still gives 5.
  EXPECT_EQ(Isql("SELECT C_LastWriteTime || '|' || bin_and(C_FACFlags, " + std::to_string(required) +
                 ") FROM T_Files WHERE C_FileID=" + id),
            (std::vector<std::string>{FileTimeText(mp3) + "|" + std::to_string(required)}));

  // Read back from the row alone: complete, up to date, with the year.
  CFileInfo* back = new CFileInfo;
  back->AddRef();
  // The record starts out empty and is found by path, so all that is checked on it comes from the
  // row, the id included.
  ASSERT_TRUE(library.ReadFileInfo(path.c_str(), *back));
  EXPECT_EQ(back->GetFileID(), scanned.GetFileID());
  EXPECT_EQ(back->GetFilledFieldMask() & required, required);
  EXPECT_TRUE(back->CheckUpToDate()) << "the row's record stands for the unchanged file";
  EXPECT_TRUE(back->HasDate());
  EXPECT_EQ(back->GetDate().wYear, 1999);

  // A new title written through it: the file changes, then its row.
  SetFileInfoLibrary(&library);
  {
    CContentInfo& content = *back;
    content.SetTitle(L"Neuer Titel");
    CWriteContentInfo writer(false, false);
    EXPECT_TRUE(writer.WriteTags(back));
  }
  SetFileInfoLibrary(nullptr);
  CWriteContentInfo::SetId3Core(nullptr);
  const auto tags = sonvera::testing::RunTool({"mutagen-inspect", mp3});
  EXPECT_NE(tags.out.find("TIT2=Neuer Titel"), std::string::npos) << tags.out;
  EXPECT_NE(tags.out.find("TPE1=Anna"), std::string::npos) << tags.out;
  EXPECT_NE(tags.out.find("1999"), std::string::npos) << "the year is kept\n" << tags.out;
  // Bit 0x8000 is not demanded of the row after the write: a required mask of 0x8003 would be
  // checked as 0x0003.
  const DWORD kept = required & ~0x8000u;
  // The file's time is asked for again after the write, so the row must have followed the file and
  // not kept the time of the scan.
  EXPECT_EQ(Isql("SELECT C_Title || '|' || C_LastWriteTime || '|' || bin_and(C_FACFlags, " + std::to_string(kept) +
                 ") FROM T_Files WHERE C_FileID=" + id),
            (std::vector<std::string>{"Neuer Titel|" + FileTimeText(mp3) + "|" + std::to_string(kept)}));
  // The row still gives a complete record of the written file.
  CFileInfo again;
  // Read into a fresh record, so nothing left in memory by the write can stand in for what the row
  // holds.
  ASSERT_TRUE(library.ReadFileInfo(path.c_str(), again));
  EXPECT_TRUE(again.CheckUpToDate());
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(again.GetTitle())), L"Neuer Titel");
  back->Release();
}

// Rating bytes of other programs: 1 to 51 is one star, up to 205 to 255
// for five.
TEST_F(LibraryWriteBackTest, RatingBytesGiveTheirStars) {
  const std::string dir = sonvera::testing::TestRoot() + "/fileinfolib-stars";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  CLibraryFileInfo library(access);
  // The pairs fit the byte divided by 51 and rounded up: 51 gives 1, 52 gives 2, 153 gives 3 and
  // 205 gives 5. A byte of 0 is not among them.
  const struct {
    int byte, stars;
  } cases[] = {{1, 1}, {51, 1}, {52, 2}, {128, 3}, {153, 3}, {196, 4}, {205, 5}, {255, 5}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte);
    // A file of its own for each case, so each gets its own path and row.
    const std::string file = dir + "/s" + std::to_string(n++) + ".mp3";
    // The content is no real MP3; the test needs only a file that exists, as the rating comes from
    // the row.
    std::ofstream(file, std::ios::binary) << std::string(1000, 'x');
    const std::wstring path = sonvera::win32::HostToMappedPath(file);
    CFileInfo record;
    ASSERT_TRUE(media_detail::COrvelFM::GetInstance().GetFileInfo(OvOSAL::OvPath(path.c_str()), record, 0, 0));
    ASSERT_TRUE(library.StoreScannedFileInfo(record, nullptr, 1));
    // The byte is put into the row directly, past the library's own storing, so that any value can
    // be tried. The COMMIT is needed because Isql ends with QUIT; its semicolon is added there.
    Isql("UPDATE T_Files SET C_UserRating=" + std::to_string(c.byte) + " WHERE C_FileID=" +
         std::to_string(record.GetFileID()) + ";\nCOMMIT");
    CFileInfo back;
    ASSERT_TRUE(library.ReadFileInfo(path.c_str(), back));
    EXPECT_EQ(back.GetRating().GetStars(), c.stars);
  }
}

}  // namespace
