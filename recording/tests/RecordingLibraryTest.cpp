// Finished recordings enter the library: on a private Firebird server, the
// files a recording cut into get rows of their own with the recording's
// titles, as isql-fb reads them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/Encoders.h"
#include "database/testing/ServerFixture.h"
#include "database/tests/WriteTestSupport.h"
#include "media/FileInfoLibrary.h"
#include "recording/tests/RecordingTestSupport.h"
#include "scanning/LibraryFileInfo.h"

namespace {

using namespace rectest;
using namespace ovdba::writetest;
using sonvera::testing::RunTool;

class LibraryScope {
 public:
  explicit LibraryScope(IFileInfoLibrary* library) { SetFileInfoLibrary(library); }
  ~LibraryScope() { SetFileInfoLibrary(nullptr); }
};

// One query through isql-fb on the library's database: its output.
std::string Isql(const std::string& query) {
  auto& server = sonvera::dbtest::Server();
  const auto run = RunTool({"isql-fb", "-q", "-ch", "UTF8", server.ServerName() + ":" + Library::Get().db->DatabaseName()},
                           "SET LIST ON;\n" + query + "\nQUIT;\n",
                           {"ISC_USER=SYSDBA", "ISC_PASSWORD=" + server.Password()});
  EXPECT_EQ(0, run.exitCode) << run.err;
  return run.out;
}

}  // namespace

TEST(RecordingLibrary, EveryFileOfARecordingIsARowOfTheLibraryWithItsTitle) {
  if (RunTool({"which", "isql-fb"}).exitCode != 0) GTEST_SKIP() << "isql-fb is needed";
  conversion::RegisterEncoders();
  CLibraryFileInfo library(Library::Get().access);
  LibraryScope scope(&library);
  MakeFolder('D', "Rec");
  const std::string input = HostPath('D', "Rec/input.wav");
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", input, "synth", "3", "sine", "440", "vol",
                     "0.5"}).exitCode, 0);
  Session s("file:" + input);
  const EncoderSettings wav = Settings(eEncWave);
  const auto record = [](const wchar_t* path, const wchar_t* title) {
    CFileInfo r;
    r.SetPathText(path);
    r.SetTitle(title);
    r.SetArtist(L"Aufnahme");
    return r;
  };
  const CFileInfo first = record(L"D:\\Rec\\erste.wav", L"Erste Aufnahme");
  const CFileInfo second = record(L"D:\\Rec\\zweite.wav", L"Zweite Aufnahme");
  s.recorder.Start(first, wav);
  ASSERT_NE(s.recorder.GetEncoder(), nullptr);
  s.Run(44100);
  s.recorder.SetNextFile(second, wav, first, 0);
  ASSERT_TRUE(s.recorder.SetCutAfter(0));
  // Stopped right after the cut, while the cut's block most likely still
  // waits for the recording thread: the final record is the second file's.
  s.Run(kTick);
  s.StopAndWait(second, 2);
  EXPECT_NEAR(SoxiSeconds(HostPath('D', "Rec/erste.wav")), 1.0, 0.011);
  EXPECT_GT(SoxiSeconds(HostPath('D', "Rec/zweite.wav")), 0.0);

  const std::string rows = Isql("SELECT C_Title FROM T_Files WHERE C_Title LIKE '% Aufnahme' ORDER BY C_Title;");
  EXPECT_NE(rows.find("Erste Aufnahme"), std::string::npos) << rows;
  EXPECT_NE(rows.find("Zweite Aufnahme"), std::string::npos) << rows;
  const std::string count = Isql("SELECT COUNT(*) AS N FROM T_Files WHERE C_Title LIKE '% Aufnahme';");
  EXPECT_NE(count.find("N                               2"), std::string::npos) << count;
}
