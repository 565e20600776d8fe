// The obsolete analyses the program hands the scan engine: sox-made files
// read into a library in the private Firebird server; one analysed through
// the similarity technology (its profile in the session), one only marked
// analysed in the library (isql-fb). The list names the second; the engine's
// first library check takes its mark away and analyses it again, after
// which nothing is obsolete.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/ObsoleteAnalyses.h"
#include "appgui/OvAPCManagerGUIThread.h"
#include "database/tests/SchemaTestSupport.h"
#include "database/tests/WriteTestSupport.h"
#include "foundation/ThreadSynchronizer.h"
#include "media/FileInfoLibrary.h"
#include "platform/testing/Tool.h"
#include "playlists/KavrelPlexton.h"
#include "playlists/PLGenLibrary.h"
#include "playlists/PLGenPlexton.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/MediaScanEngine.h"

using namespace ovdba::writetest;
using sonvera::testing::RunTool;

namespace {

bool HaveTools() {
  for (const char* tool : {"sox", "isql-fb"})
    if (RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) return false;
  return true;
}

std::wstring DrivePath(const std::string& relative) {
  std::wstring path = L"D:\\";
  for (char c : relative) path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
  return path;
}

class CReadCallback : public CMediaScanEngineCallback {
 public:
  void OnScanEvent(const CFileInfo&, int fileId, int jobKind, int) override {
    std::lock_guard<std::mutex> hold(lock);
    if (jobKind == 4) id = fileId;
  }
  int Id() {
    std::lock_guard<std::mutex> hold(lock);
    return id;
  }
  std::mutex lock;
  int id = -1;
};

// The stream flags of a row as isql-fb reads them (-1 without a row).
int StreamFlags(int fileId) {
  const std::string out = ovdba::schematest::RunIsql(
      Library::Get().db->DatabaseName(),
      "SET HEADING OFF;\nSELECT '#' || C_StreamFlags || '#' FROM T_StreamInfo WHERE C_RefFileID = " +
          std::to_string(fileId) + ";\n");
  const size_t at = out.find('#');
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 1);
}

// A 12-second sox-made file read into the library without analysis; its id.
int Import(const std::string& name, const std::vector<std::string>& synth) {
  MakeFolder('D', "obsolete");
  const std::string host = HostPath('D', "obsolete/" + name + ".wav");
  std::vector<std::string> argv{"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", host, "synth", "12"};
  argv.insert(argv.end(), synth.begin(), synth.end());
  EXPECT_EQ(0, RunTool(argv).exitCode);
  CMediaScanEngine2* engine = nullptr;
  EXPECT_TRUE(CMediaScanEngine2::GetEngine(&engine));
  if (engine == nullptr) return -1;
  TScanRef<CReadCallback> read(new CReadCallback(), false);
  EXPECT_TRUE(engine->AddPathJob(DrivePath("obsolete/" + name + ".wav").c_str(), 0,
                                 CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback,
                                 read.Get()));
  EXPECT_TRUE(engine->WaitUntilIdle(60000));
  engine->Release();
  // The program's start-up gives the extensions their media classes.
  Exec("UPDATE T_Extension SET C_MediatypeFlags = 1 WHERE C_Extension = 'wav'");
  return read->Id();
}

}  // namespace

TEST(ObsoleteAnalyses, AMarkWithoutItsProfileIsObsoleteAndAnalysedAgain) {
  if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  Library& library = Library::Get();
  CPLGenLibrary::SetDefaultConnection(library.access);
  CLibraryFileInfo fileLibrary(library.access);
  SetFileInfoLibrary(&fileLibrary);
  auto* manager = new COvAPCManagerGUIThread();
  manager->AddRef();
  ASSERT_TRUE(manager->CreateMessageWindow());
  SetGuiCallManager(manager);
  CMediaScanEngine2::SetWorkerCountForTesting(3);
  MakeFolder('D', "obsolete-jobs");
  CMediaScanEngine2::SetUnfinishedJobsPathForTesting(DrivePath("obsolete-jobs/UnfinishedScanJobs2.ini").c_str());
  CMediaScanEngine2::SetScanFileAnalyser(&AnalyseLibraryFile);

  const int kept = Import("mit-profil", {"sine", "440", "vol", "0.5"});
  const int lost = Import("ohne-profil", {"whitenoise", "vol", "0.9", "tremolo", "4", "100"});
  ASSERT_GT(kept, 0);
  ASSERT_GT(lost, 0);
  // The first analysis opens the session (and its comparison with the
  // library) before the second file gets a mark of its own.
  ASSERT_TRUE(AnalyseLibraryFile(kept));
  EXPECT_EQ(StreamFlags(kept) & 1, 1);
  Exec("UPDATE T_StreamInfo SET C_StreamFlags = BIN_OR(C_StreamFlags, 1) WHERE C_RefFileID = " + std::to_string(lost));
  ASSERT_EQ(StreamFlags(lost) & 1, 1);

  std::vector<int> ids;
  EXPECT_EQ(CountObsoleteAnalyses(&ids), 1);
  EXPECT_EQ(ids, std::vector<int>{lost});
  EXPECT_EQ(CountObsoleteAnalyses(nullptr), 1);

  // The engine's first check of the run: the mark goes, the check finds
  // the file unanalysed and the analyser gives it its profile.
  CMediaScanEngine2::SetObsoleteAnalysisList(&CountObsoleteAnalyses);
  CMediaScanEngine2::SetLibraryAnalysisCheck(&ListUnanalysedLibraryFiles);
  ASSERT_TRUE(CMediaScanEngine2::RunLibraryAnalysisCommand());
  CMediaScanEngine2* engine = nullptr;
  ASSERT_TRUE(CMediaScanEngine2::GetEngine(&engine));
  EXPECT_TRUE(engine->WaitUntilIdle(120000));
  engine->Release();
  EXPECT_EQ(StreamFlags(lost) & 1, 1);
  EXPECT_EQ(CountObsoleteAnalyses(&ids), 0);
  EXPECT_TRUE(ids.empty());
  EXPECT_NE(CKavrelPlextonImpl::GetAnalysedTuid(static_cast<DWORD>(lost)), 0u);

  // A file that went away takes its profile along (the library's mark is
  // the library's to drop): it counts as obsolete now, the other does not.
  ForgetRemovedFileAnalysis(DrivePath("obsolete/mit-profil.wav").c_str());
  ForgetRemovedFileAnalysis(DrivePath("obsolete/nie-gesehen.wav").c_str());
  EXPECT_EQ(CountObsoleteAnalyses(&ids), 1);
  EXPECT_EQ(ids, std::vector<int>{kept});

  CMediaScanEngine2::SetObsoleteAnalysisList(nullptr);
  CMediaScanEngine2::SetLibraryAnalysisCheck(nullptr);
  CMediaScanEngine2::Shutdown();
  CMediaScanEngine2::ReleaseEngine();
  CMediaScanEngine2::SetScanFileAnalyser(nullptr);
  CMediaScanEngine2::SetUnfinishedJobsPathForTesting(nullptr);
  CKavrelPlextonImpl::Shutdown();
  SetGuiCallManager(nullptr);
  manager->Shutdown();
  manager->Release();
  SetFileInfoLibrary(nullptr);
  CPLGenLibrary::SetDefaultConnection(nullptr);
}
