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

class LibraryWriteBackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (sonvera::testing::RunTool({"which", "isql-fb"}).exitCode != 0) GTEST_SKIP() << "isql-fb is needed";
    db = sonvera::dbtest::NewDatabase("fileinfolib");
    CDBDesign design;
    design.VerifyDBObjects(db);
    access = new CDBAccess(nullptr);
    access->AddRef();
    access->SetDatabase(sonvera::dbtest::OtherAttachment(db));
  }
  void TearDown() override {
    if (access != nullptr) access->Release();
  }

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
    while (std::getline(lines, line)) {
      while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
      const size_t start = line.find_first_not_of(' ');
      if (start != std::string::npos) rows.push_back(line.substr(start));
    }
    return rows;
  }
  // "id|title|file name|album" of every row.
  std::vector<std::string> Rows() {
    return Isql(
        "SELECT F.C_FileID || '|' || COALESCE(F.C_Title, '') || '|' || N.C_Filename || '|' || "
        "COALESCE(L.C_Album, '') FROM T_Files F JOIN T_Filename N ON N.C_FilenameID = F.C_RefFilenameID "
        "LEFT JOIN T_Album L ON L.C_AlbumID = F.C_RefAlbumID ORDER BY F.C_FileID");
  }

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
    const LONGLONG written = 128835000000000000LL;
    write->SetLastWriteTime(&written);
    write->SetFilesize(4096);
    write->SetTitle(title);
    write->SetAlbum(L"Erstes");
    EXPECT_EQ(write->Execute(), 0) << static_cast<const char*>(CStringA(static_cast<const wchar_t*>(access->GetLastErrorText())));
    EXPECT_EQ(write->Commit(), 0);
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
  const int other = AddRow(L"C:\\Musik\\anderes.mp3", L"Anderes");
  ASSERT_GT(id, 0);
  CFileInfo* record = Record(L"C:\\Musik\\lied.mp3", L"Lied");
  record->SetFileID(id);

  CContentInfo& content = *record;
  content.SetTitle(L"Neuer Titel");
  record->SetPathText(L"C:\\Musik\\umbenannt.mp3");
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
  EXPECT_TRUE(library.StoreFileInfo(*record, false, nullptr));
  EXPECT_TRUE(Rows().empty());
  record->Release();
}

TEST_F(LibraryWriteBackTest, WithoutAConnectionNothingIsStored) {
  CLibraryFileInfo library(nullptr);
  EXPECT_FALSE(library.EnsureOpen());
  CFileInfo* record = Record(L"C:\\Musik\\lied.mp3", L"Lied");
  record->SetFileID(5);
  EXPECT_FALSE(library.StoreFileInfo(*record, false, nullptr));
  EXPECT_TRUE(Rows().empty());
  record->Release();
}

// The tag write-back and the library together: the row follows the file
// after the write, and a write that does not happen leaves the row alone.
TEST_F(LibraryWriteBackTest, TheRowChangesOnlyAfterTheFileWasWritten) {
  for (const char* tool : {"sox", "lame", "mutagen-inspect"})
    if (sonvera::testing::RunTool({"which", tool}).exitCode != 0) GTEST_SKIP() << tool << " is needed";
  COvID3v2Core core(sonvera::win32::HostToMappedPath(std::string(SCANNING_PROGRAM_DIR) + "/OvID3v2.dll").c_str());
  ASSERT_TRUE(core.IsAvailable());
  CWriteContentInfo::SetId3Core(&core);
  CWriteContentInfo::SetMp3Options(false, true);
  const std::string dir = sonvera::testing::TestRoot() + "/fileinfolib";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  CLibraryFileInfo library(access);
  SetFileInfoLibrary(&library);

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
  ASSERT_TRUE(::SetFileAttributesW(sonvera::win32::HostToMappedPath(refused).c_str(), FILE_ATTRIBUTE_READONLY));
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
  SetFileInfoLibrary(nullptr);
  CWriteContentInfo::SetId3Core(nullptr);
  const auto tags = sonvera::testing::RunTool({"mutagen-inspect", written});
  EXPECT_NE(tags.out.find("TIT2=Neuer Titel"), std::string::npos) << tags.out;
  std::ifstream again(refused, std::ios::binary);
  EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(again), {}), before);
  EXPECT_EQ(Rows(), (std::vector<std::string>{std::to_string(writtenId) + "|Neuer Titel|geschrieben.mp3|Erstes",
                                              std::to_string(refusedId) + "|Lied|geschuetzt.mp3|Erstes"}));
  a->Release();
  b->Release();
}

}  // namespace
