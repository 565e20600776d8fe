// The scan engine on a private Firebird server with a tree that holds files
// the library cannot take: a name longer than its file-name column, a file
// 100 folders deep and one near the system's path limit, whose folder texts
// are longer than its folder column. Every ordinary file is stored once
// (isql-fb), the others are counted by reason on the engine and named with
// their paths and reasons in the engine log, and the scan's end tells how
// many were not taken.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database/tests/SchemaTestSupport.h"
#include "database/tests/WriteTestSupport.h"
#include "media/FileInfoLibrary.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/MediaScanEngine.h"

namespace fs = std::filesystem;
using namespace ovdba::writetest;
using sonvera::testing::RunTool;

namespace {

bool HaveTools() {
  for (const char* tool : {"sox", "isql-fb"})
    if (RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) return false;
  return true;
}

std::wstring DrivePath(const std::string& relative) {
  std::wstring path = L"D:\\" + std::wstring(relative.begin(), relative.end());
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::string DrivePathText(const std::string& relative) {
  const std::wstring wide = DrivePath(relative);
  return std::string(wide.begin(), wide.end());
}

std::string Mapped(const std::string& host) {
  std::string out = "Z:";
  for (char c : host) out += c == '/' ? '\\' : c;
  return out;
}

// The number of library rows of a file name, counted by isql-fb.
int IsqlCount(const std::string& fileName) {
  const std::string sql =
      "SET HEADING OFF;\n"
      "SELECT '#' || COUNT(*) || '#' FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID\n"
      " WHERE n.C_Filename = '" + fileName + "';\n";
  const std::string out = ovdba::schematest::RunIsql(Library::Get().db->DatabaseName(), sql);
  const size_t at = out.find('#');
  const size_t end = at == std::string::npos ? at : out.find('#', at + 1);
  if (end == std::string::npos) return -1;
  return std::stoi(out.substr(at + 1, end - at - 1));
}

class EngineScope {
 public:
  explicit EngineScope(const std::string& jobsFile) : m_library(Library::Get().access) {
    SetFileInfoLibrary(&m_library);
    CMediaScanEngine2::SetWorkerCountForTesting(3);
    const std::string mapped = Mapped(jobsFile);
    CMediaScanEngine2::SetUnfinishedJobsPathForTesting(std::wstring(mapped.begin(), mapped.end()).c_str());
  }
  ~EngineScope() {
    CMediaScanEngine2::Shutdown();
    CMediaScanEngine2::ReleaseEngine();
    CMediaScanEngine2::SetUnfinishedJobsPathForTesting(nullptr);
    SetFileInfoLibrary(nullptr);
  }
  CMediaScanEngine2* Engine() {
    CMediaScanEngine2* engine = nullptr;
    EXPECT_TRUE(CMediaScanEngine2::GetEngine(&engine));
    if (engine) engine->Release();  // the singleton keeps it
    return engine;
  }

 private:
  CLibraryFileInfo m_library;
};

}  // namespace

TEST(MediaScanEngineLimits, FilesTheLibraryCannotHoldAreCountedAndNamedWithTheirReasons) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  const std::string root = "Grenzen";
  fs::remove_all(HostPath('D', root));
  MakeFolder('D', root);
  const std::string tone = HostPath('D', root + "-ton.wav");
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "0.2", "sine", "440"})
                   .exitCode);

  std::string deep = root;
  for (int i = 0; i < 100; ++i) deep += "/ebene";
  // Folders of up to 200 characters to a host path of 4 050 characters
  // for the file, below the system's limit of 4 096.
  std::string nearLimit = root + "/grenze";
  auto left = [&] { return 4050 - static_cast<int>(HostPath('D', nearLimit + "/pfad.wav").size()); };
  while (left() > 201) nearLimit += "/" + std::string(200, 'p');
  if (left() > 1) nearLimit += "/" + std::string(static_cast<size_t>(left() - 1), 'q');
  struct Case {
    std::string relative;
    int reason;  // -1: taken
  } cases[] = {
      {root + "/eins.wav", -1},
      {root + "/Unter/zwei.wav", -1},
      {root + "/" + std::string(248, 'k') + ".wav", -1},  // 252: the longest name held
      {root + "/" + std::string(251, 'n') + ".wav", CMediaScanEngine2::ntNameTooLong},  // 255
      {deep + "/tief.wav", CMediaScanEngine2::ntFolderTooLong},
      {nearLimit + "/pfad.wav", CMediaScanEngine2::ntFolderTooLong},
  };
  for (const Case& c : cases) {
    MakeFolder('D', fs::path(c.relative).parent_path().string());
    fs::copy_file(tone, HostPath('D', c.relative));
  }
  fs::remove(tone);
  ASSERT_GE(HostPath('D', cases[5].relative).size(), 4049u);

  const std::string dir = sonvera::testing::TestRoot() + "/scanengine-limits";
  fs::remove_all(dir);
  fs::create_directories(dir);
  LONG notTaken[CMediaScanEngine2::ntReasons] = {};
  LONG total = 0;
  const std::string log = ovdba::schematest::EngineLogOf([&] {
    EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
    CMediaScanEngine2* engine = scope.Engine();
    ASSERT_NE(nullptr, engine);
    ASSERT_TRUE(engine->AddFolderCheck(DrivePath(root).c_str(), 0x01, false));
    ASSERT_TRUE(engine->WaitUntilIdle(120000));
    for (int i = 0; i < CMediaScanEngine2::ntReasons; ++i)
      notTaken[i] = engine->GetNotTakenCount(static_cast<CMediaScanEngine2::ENotTaken>(i));
    total = engine->GetNotTakenCount();
  });

  EXPECT_EQ(1, notTaken[CMediaScanEngine2::ntNameTooLong]);
  EXPECT_EQ(2, notTaken[CMediaScanEngine2::ntFolderTooLong]);
  EXPECT_EQ(3, total);
  for (const Case& c : cases) {
    const std::string name = fs::path(c.relative).filename().string();
    SCOPED_TRACE(c.relative.substr(0, 60) + "... (" + std::to_string(c.relative.size()) + ")");
    if (c.reason < 0) {
      EXPECT_EQ(1, IsqlCount(name));
      continue;
    }
    EXPECT_EQ(0, IsqlCount(name));
    const char* reason = c.reason == CMediaScanEngine2::ntNameTooLong ? "file name too long" : "folder text too long";
    EXPECT_EQ(1u, ovdba::schematest::Occurrences(
                      log, std::string("not taken into the library (") + reason +
                               ", more than 252 characters): " + DrivePathText(c.relative) + "\n"));
  }
  EXPECT_EQ(1u, ovdba::schematest::Occurrences(
                    log, "scan ended, 3 file(s) not taken into the library (file name too long: 1, folder text "
                         "too long: 2)"));
  // The store itself is not asked for the files it cannot hold.
  EXPECT_EQ(0u, ovdba::schematest::Occurrences(log, "no extension"));
  EXPECT_EQ(0u, ovdba::schematest::Occurrences(log, "string right truncation"));
}

// What the library does not keep gets no row: a file of size 0 named like
// media, files of a type the library has no use for (a .nfo, a file
// without extension) and the AppleDouble companions in __MACOSX, which
// carry a media file's name and extension but no media.
TEST(MediaScanEngineLimits, EmptyUnknownAndAppleDoubleFilesGetNoRows) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  const std::string root = "Behalten";
  fs::remove_all(HostPath('D', root));
  MakeFolder('D', root + "/__MACOSX");
  const std::string folder = HostPath('D', root);
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", folder + "/behalten.wav", "synth", "0.2",
                        "sine", "440"})
                   .exitCode);
  MakeFile('D', root + "/leer.mp3", "");
  MakeFile('D', root + "/leer.wav", "");
  MakeFile('D', root + "/info.nfo", "Release notes\r\n");
  MakeFile('D', root + "/ohne-endung", "text");
  // An AppleDouble header: magic 0x00051607, version 2, filler, no entries.
  MakeFile('D', root + "/__MACOSX/._behalten.mp3",
           std::string("\x00\x05\x16\x07\x00\x02\x00\x00", 8) + std::string(18, '\0'));

  const std::string dir = sonvera::testing::TestRoot() + "/scanengine-kept";
  fs::remove_all(dir);
  fs::create_directories(dir);
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath(root).c_str(), 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_EQ(1, IsqlCount("behalten.wav"));
  for (const char* name : {"leer.mp3", "leer.wav", "info.nfo", "ohne-endung", "._behalten.mp3"})
    EXPECT_EQ(0, IsqlCount(name)) << name;
  EXPECT_EQ(1, engine->GetStoredCount());
}
