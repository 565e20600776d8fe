// The library list's title analysis end to end: sox-made WAV files on drive
// D: read into a library in the private Firebird server by the scan engine;
// the installed column seam analyses selected titles through the engine's
// file jobs and the similarity technology. isql-fb reads the analysed flag
// back, a similarity query finds the titles in the session, the progress
// arrives in order on the GUI thread, and a title whose file went away ends
// without being marked.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "database/tests/SchemaTestSupport.h"
#include "database/tests/WriteTestSupport.h"
#include "foundation/ThreadSynchronizer.h"
#include "media/FileInfo.h"
#include "media/FileInfoArray.h"
#include "media/FileInfoLibrary.h"
#include "platform/testing/Tool.h"
#include "playlists/KavrelAnalyseSelection.h"
#include "playlists/KavrelParameters.h"
#include "playlists/KavrelPlexton.h"
#include "playlists/KavrelTitleAnalysis.h"
#include "playlists/PLGenEngine.h"
#include "playlists/PLGenLibrary.h"
#include "playlists/PLGenPlexton.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/MediaScanEngine.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "views/core/DBVCore.h"
#include "views/lists/DBVSimilarityColumn.h"
#include "views/lists/FVFileItem.h"

namespace fs = std::filesystem;
using namespace ovdba::writetest;
using sonvera::testing::RunTool;

namespace {

[[maybe_unused]] const int kHeadless = (setenv("SONVERA_HEADLESS", "1", 0), 0);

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

// What the column is told, with the thread it was told on.
class CRecordingCallback : public IDBVTitleAnalysisCallback {
 public:
  struct SReport {
    int fileId, done, total;
    DWORD thread;
  };
  void OnAnalysisProgress(int fileId, int done, int total) override {
    reports.push_back({fileId, done, total, ::GetCurrentThreadId()});
  }
  bool Ended(int fileId) const {
    return std::any_of(reports.begin(), reports.end(),
                       [&](const SReport& r) { return r.fileId == fileId && r.done == r.total; });
  }
  std::vector<SReport> Of(int fileId) const {
    std::vector<SReport> out;
    for (const SReport& r : reports)
      if (r.fileId == fileId) out.push_back(r);
    return out;
  }
  std::vector<SReport> reports;  // GUI thread only
};

// The file read's event, synchronous on the worker.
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

CFileInfo* LoadRecord(int fileId) {
  auto* record = new CFileInfo();
  record->AddRef();
  CPLGenLibrary library;
  if (!library.LoadFileInfoById(fileId, *record)) {
    record->Release();
    return nullptr;
  }
  return record;
}

// The tracks of the analysis session (-1 when it cannot be had).
int SessionTracks() {
  CKavrelPlextonLock guard;
  return guard.Get() != nullptr ? static_cast<int>(guard->CollectAnalysedFiles(nullptr)) : -1;
}

bool AnalysedInLibrary(int fileId) {
  const std::string sql = "SET HEADING OFF;\nSELECT '#' || COUNT(*) || '#' FROM T_StreamInfo WHERE C_RefFileID = " +
                          std::to_string(fileId) + " AND BIN_AND(C_StreamFlags, 1) = 1;\n";
  const std::string out = ovdba::schematest::RunIsql(Library::Get().db->DatabaseName(), sql);
  return out.find("#1#") != std::string::npos;
}

class TitleAnalysisTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!HaveTools()) return;
    Library& library = Library::Get();
    CPLGenLibrary::SetDefaultConnection(library.access);
    s_fileLibrary = new CLibraryFileInfo(library.access);
    SetFileInfoLibrary(s_fileLibrary);
    s_manager = new COvAPCManagerGUIThread();
    s_manager->AddRef();
    ASSERT_TRUE(s_manager->CreateMessageWindow());
    SetGuiCallManager(s_manager);
    CMediaScanEngine2::SetWorkerCountForTesting(3);
    s_jobs = HostPath('D', "titles-jobs/UnfinishedScanJobs2.ini");
    MakeFolder('D', "titles-jobs");
    CMediaScanEngine2::SetUnfinishedJobsPathForTesting(DrivePath("titles-jobs/UnfinishedScanJobs2.ini").c_str());
    CMediaScanEngine2::SetScanFileAnalyser(&AnalyseLibraryFile);
    InstallKavrelTitleAnalysis();
  }
  static void TearDownTestSuite() {
    if (s_manager == nullptr) return;
    RemoveKavrelTitleAnalysis();
    CMediaScanEngine2::Shutdown();
    CMediaScanEngine2::ReleaseEngine();
    CMediaScanEngine2::SetScanFileAnalyser(nullptr);
    CMediaScanEngine2::SetUnfinishedJobsPathForTesting(nullptr);
    CKavrelPlextonImpl::Shutdown();
    SetGuiCallManager(nullptr);
    s_manager->Shutdown();
    s_manager->Release();
    s_manager = nullptr;
    SetFileInfoLibrary(nullptr);
    delete s_fileLibrary;
    CPLGenLibrary::SetDefaultConnection(nullptr);
  }
  void SetUp() override {
    if (!HaveTools()) GTEST_SKIP() << "sox or isql-fb missing";
  }

  // A 12-second WAV made by sox and read into the library without analysis
  // options; answers its file id.
  static int Import(const std::string& name, const std::vector<std::string>& synth, const char* seconds = "12") {
    MakeFolder('D', "titles");
    const std::string host = HostPath('D', "titles/" + name + ".wav");
    std::vector<std::string> argv{"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", host, "synth", seconds};
    argv.insert(argv.end(), synth.begin(), synth.end());
    EXPECT_EQ(0, RunTool(argv).exitCode);
    CMediaScanEngine2* engine = nullptr;
    EXPECT_TRUE(CMediaScanEngine2::GetEngine(&engine));
    if (engine == nullptr) return -1;
    TScanRef<CReadCallback> read(new CReadCallback(), false);
    EXPECT_TRUE(engine->AddPathJob(DrivePath("titles/" + name + ".wav").c_str(), 0,
                                   CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback,
                                   read.Get()));
    EXPECT_TRUE(engine->WaitUntilIdle(60000));
    engine->Release();
    // The program's start-up gives the extensions their media classes; the
    // library made the row with the first file.
    Exec("UPDATE T_Extension SET C_MediatypeFlags = 1 WHERE C_Extension = 'wav'");
    return read->Id();
  }

  static CDBVFileItem* Item(int fileId) {
    auto* item = new CDBVFileItem(fileId, nullptr);
    item->AddRef();
    return item;
  }

  static COvAPCManagerGUIThread* s_manager;
  static CLibraryFileInfo* s_fileLibrary;
  static std::string s_jobs;
};

COvAPCManagerGUIThread* TitleAnalysisTest::s_manager = nullptr;
CLibraryFileInfo* TitleAnalysisTest::s_fileLibrary = nullptr;
std::string TitleAnalysisTest::s_jobs;

}  // namespace

namespace {
int AnalysedCountInLibrary();
}  // namespace

TEST_F(TitleAnalysisTest, SelectedTitlesAreAnalysedMarkedAndFoundWithProgressOnTheGuiThread) {
  // Every analysis forgotten, so that the two titles below are all the
  // session holds: the other cases analyse titles of their own. With the
  // scan after an import on, the reset queues no new analysis.
  {
    CMediaScanEngine2* engine = nullptr;
    ASSERT_TRUE(CMediaScanEngine2::GetEngine(&engine));
    const bool scanAfterImport = CMediaScanEngine2::GetScanAfterImport();
    CMediaScanEngine2::SetScanAfterImport(true);
    EXPECT_TRUE(ResetAllSimilarityAnalyses());
    EXPECT_TRUE(engine->WaitUntilIdle(120000));
    CMediaScanEngine2::SetScanAfterImport(scanAfterImport);
    engine->Release();
    ASSERT_EQ(AnalysedCountInLibrary(), 0);
  }
  const int tone = Import("sel-tone", {"sine", "440", "vol", "0.5"});
  const int beat = Import("sel-beat", {"whitenoise", "vol", "0.9", "tremolo", "4", "100"});
  ASSERT_GT(tone, 0);
  ASSERT_GT(beat, 0);
  EXPECT_FALSE(AnalysedInLibrary(tone));
  EXPECT_FALSE(AnalysedInLibrary(beat));
  CFVFileItem::SetRecordLoader(&LoadRecord);
  IDBVTitleAnalysis* analysis = GetDBVTitleAnalysis();
  ASSERT_NE(nullptr, analysis);
  CRecordingCallback callback;
  CDBVFileItem* items[] = {Item(tone), Item(beat)};
  for (CDBVFileItem* item : items) EXPECT_TRUE(analysis->StartAnalysis(item, &callback));
  ASSERT_TRUE(skintest::PumpUntil([&] { return callback.Ended(tone) && callback.Ended(beat); }, 120000));
  for (CDBVFileItem* item : items) item->Release();
  CFVFileItem::SetRecordLoader(nullptr);

  for (int id : {tone, beat}) {
    const auto reports = callback.Of(id);
    ASSERT_EQ(2u, reports.size()) << id;  // the read, then the analysis' end
    EXPECT_EQ(1, reports[0].done);
    EXPECT_EQ(2, reports[1].done);
    for (const auto& r : reports) {
      EXPECT_EQ(CKavrelTitleAnalysis::kSteps, r.total);
      EXPECT_EQ(::GetCurrentThreadId(), r.thread);
    }
    EXPECT_TRUE(AnalysedInLibrary(id)) << id;
  }
  // Each is in the session: a similarity query from it finds itself first
  // and the other one after it.
  CPLGenPlextonSimilarity similarity(nullptr);
  for (int id : {tone, beat}) {
    CFileInfo* record = LoadRecord(id);
    ASSERT_NE(nullptr, record);
    CKavrelParameters2* parameters = new CKavrelParameters2;
    parameters->AddRef();
    parameters->SetCount(2);
    CKavrelAnswers answers;
    EXPECT_TRUE(similarity.FindSimilar(*record, *parameters, answers)) << id;
    parameters->Release();
    record->Release();
    ASSERT_EQ(2, answers.GetCount()) << id;
    EXPECT_EQ(static_cast<uint64_t>(id) + 1, answers.GetAt(0)->GetTuid());
    EXPECT_EQ(static_cast<uint64_t>(id == tone ? beat : tone) + 1, answers.GetAt(1)->GetTuid());
  }
}

TEST_F(TitleAnalysisTest, ATitleWhoseFileWentAwayEndsWithoutBeingMarked) {
  const int gone = Import("gone-tone", {"sine", "330", "vol", "0.5"});
  ASSERT_GT(gone, 0);
  fs::remove(HostPath('D', "titles/gone-tone.wav"));
  const int tracksBefore = SessionTracks();
  ASSERT_GE(tracksBefore, 0);
  CFVFileItem::SetRecordLoader(&LoadRecord);
  CRecordingCallback callback;
  CDBVFileItem* item = Item(gone);
  EXPECT_TRUE(GetDBVTitleAnalysis()->StartAnalysis(item, &callback));
  ASSERT_TRUE(skintest::PumpUntil([&] { return callback.Ended(gone); }, 60000));
  item->Release();
  CFVFileItem::SetRecordLoader(nullptr);
  // The library's record answers for the file (its medium may be away);
  // its analysis cannot open it and ends once, unmarked.
  const auto reports = callback.Of(gone);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(CKavrelTitleAnalysis::kSteps, reports.back().done);
  EXPECT_EQ(1, std::count_if(reports.begin(), reports.end(), [](const auto& r) { return r.done == r.total; }));
  EXPECT_FALSE(AnalysedInLibrary(gone));
  EXPECT_EQ(tracksBefore, SessionTracks());  // nothing entered the session
}

// The column itself over the installed seam: its running scan ends with the
// analysis, which marked the title.
TEST_F(TitleAnalysisTest, TheColumnsRunningScanEndsWithTheAnalysis) {
  const int noise = Import("col-noise", {"whitenoise", "vol", "0.4"});
  ASSERT_GT(noise, 0);
  CFVFileItem::SetRecordLoader(&LoadRecord);
  auto* column = new CDBVSimilarityColumn(17, nullptr);
  column->AddRef();
  CDBVFileItem* item = Item(noise);
  column->AnalyseItem(item, nullptr);
  EXPECT_TRUE(column->IsScanRunning(noise));
  column->AnalyseItem(item, nullptr);  // a second click starts nothing more
  EXPECT_EQ(1u, column->GetRunningCount());
  ASSERT_TRUE(skintest::PumpUntil([&] { return !column->IsScanRunning(noise); }, 120000));
  EXPECT_TRUE(AnalysedInLibrary(noise));
  column->Release();
  item->Release();
  CFVFileItem::SetRecordLoader(nullptr);
}

std::vector<UINT> g_asked;
int g_answer = IDYES;
int Collect(UINT id, const wchar_t*, UINT) {
  g_asked.push_back(id);
  return g_answer;
}

std::vector<int> IdsOf(const CFileInfoArray& list) {
  std::vector<int> ids;
  for (int i = 0; i < list.GetCount(); ++i) ids.push_back(list.GetAt(i)->GetFileID());
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The selection: a relative path is dropped, a title of 10.9 seconds is not
// analysed but one of 11 seconds is; the user is asked once, and the call
// returns once the engine has analysed the chosen titles. The same list
// again asks nothing, queues nothing and hands every title back.
TEST_F(TitleAnalysisTest, ASelectionIsAnalysedBeforeTheCallReturns) {
  const int first = Import("list-tone", {"sine", "587", "vol", "0.5"});
  const int second = Import("list-noise", {"whitenoise", "vol", "0.6"});
  const int eleven = Import("list-eleven", {"sine", "700", "vol", "0.5"}, "11");
  const int brief = Import("list-brief", {"sine", "800", "vol", "0.5"}, "10.9");
  for (int id : {first, second, eleven, brief}) ASSERT_GT(id, 0);
  CFileInfoArray list;
  for (int id : {first, second, eleven, brief}) {
    CFileInfo* record = LoadRecord(id);
    ASSERT_NE(nullptr, record);
    list.Add(record);
    record->Release();
  }
  auto* relative = new CFileInfo();
  relative->SetPathText(L"titles\\list-tone.wav");
  list.Add(relative);
  g_asked.clear();
  g_answer = IDYES;
  SetPlextonMessageBox(Collect);
  CFileInfoArray out;
  const DWORD flags = CKavrelAnalysisQueue::afAsk | CKavrelAnalysisQueue::afSkipAnalysed |
                      CKavrelAnalysisQueue::afAudioOnly;
  EXPECT_EQ(0, CKavrelAnalysisQueue::AnalyseFileList(list, &out, flags));
  EXPECT_EQ(std::vector<UINT>{CKavrelAnalysisQueue::IDS_ASK_ANALYSIS}, g_asked);
  std::vector<int> queued{first, second, eleven};
  std::sort(queued.begin(), queued.end());
  EXPECT_EQ(queued, IdsOf(out));
  // Done when the call returned: nothing pumped in between.
  for (int id : {first, second, eleven}) EXPECT_TRUE(AnalysedInLibrary(id)) << id;
  EXPECT_FALSE(AnalysedInLibrary(brief));

  g_asked.clear();
  CFileInfoArray again;
  EXPECT_EQ(1, CKavrelAnalysisQueue::AnalyseFileList(list, &again, flags));
  EXPECT_TRUE(g_asked.empty());
  std::vector<int> all{first, second, eleven, brief};
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, IdsOf(again));
  SetPlextonMessageBox(nullptr);
}

// A media list's "Aktuelle Titelauswahl analysieren": no question, the
// selection's titles analysed when the call returns.
TEST_F(TitleAnalysisTest, TheSelectionCommandAnalysesWithoutAsking) {
  const int title = Import("command-tone", {"sine", "415", "vol", "0.5"});
  ASSERT_GT(title, 0);
  CFileInfoArray list;
  CFileInfo* record = LoadRecord(title);
  ASSERT_NE(nullptr, record);
  list.Add(record);
  record->Release();
  g_asked.clear();
  SetPlextonMessageBox(Collect);
  EXPECT_EQ(0, AnalyseSelectedFiles(list));
  SetPlextonMessageBox(nullptr);
  EXPECT_TRUE(g_asked.empty());
  EXPECT_TRUE(AnalysedInLibrary(title));
}

// The application's quit while the call waits ends the wait at once: the
// title whose analysis still runs is not reported as analysed (1, not the
// 0 of a finished analysis), and the quit stands again for the thread's
// own loop.
TEST_F(TitleAnalysisTest, AQuitDuringTheWaitIsNotReportedAsAnalysed) {
  const int title = Import("quit-tone", {"sine", "494", "vol", "0.5"}, "90");
  ASSERT_GT(title, 0);
  CFileInfoArray list;
  CFileInfo* record = LoadRecord(title);
  ASSERT_NE(nullptr, record);
  list.Add(record);
  record->Release();
  ::PostQuitMessage(7);
  EXPECT_EQ(1, AnalyseSelectedFiles(list));
  const bool analysedAtReturn = AnalysedInLibrary(title);
  MSG quit{};
  ::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  EXPECT_EQ(static_cast<UINT>(WM_QUIT), quit.message);
  EXPECT_EQ(7u, static_cast<unsigned>(quit.wParam));
  EXPECT_FALSE(analysedAtReturn);
  // The engine's job goes on to its end.
  EXPECT_TRUE(skintest::PumpUntil([&] { return AnalysedInLibrary(title); }, 120000));
}

// Audio only: a folder leaves the rest unless folders are kept, a file that
// is no audio stays in the rest, a title is chosen.
TEST_F(TitleAnalysisTest, AudioOnlyLeavesFoldersAndOtherFilesOut) {
  const int title = Import("pick-tone", {"sine", "370", "vol", "0.5"});
  ASSERT_GT(title, 0);
  MakeFile('D', "titles/notes.txt", "Notizen");
  CFileInfoArray source;
  auto* folder = new CFileInfo();
  folder->SetPathText(DrivePath("titles").c_str());
  folder->SetFileType(25);
  source.Add(folder);
  auto* notes = new CFileInfo();
  notes->SetPathText(DrivePath("titles/notes.txt").c_str());
  source.Add(notes);
  CFileInfo* record = LoadRecord(title);
  ASSERT_NE(nullptr, record);
  source.Add(record);
  record->Release();
  struct Case {
    DWORD flags;
    std::vector<std::wstring> rest;
  };
  const std::vector<Case> cases = {
      {CKavrelAnalysisQueue::afAudioOnly, {DrivePath("titles/notes.txt")}},
      {CKavrelAnalysisQueue::afAudioOnly | CKavrelAnalysisQueue::afKeepFolders,
       {static_cast<const wchar_t*>(folder->GetPath().ToString()), DrivePath("titles/notes.txt")}},
  };
  for (const Case& c : cases) {
    CFileInfoArray chosen, rest;
    EXPECT_EQ(0, CKavrelAnalysisQueue::CollectFilesToAnalyse(source, chosen, &rest, c.flags));
    ASSERT_EQ(1, chosen.GetCount()) << c.flags;
    EXPECT_EQ(title, chosen.GetAt(0)->GetFileID());
    std::vector<std::wstring> paths;
    for (int i = 0; i < rest.GetCount(); ++i)
      paths.push_back(static_cast<const wchar_t*>(rest.GetAt(i)->GetPath().ToString()));
    EXPECT_EQ(c.rest, paths) << c.flags;
  }
}

TEST_F(TitleAnalysisTest, NoAndCancelQueueNothing) {
  const int title = Import("ask-tone", {"sine", "622", "vol", "0.5"});
  ASSERT_GT(title, 0);
  CFileInfoArray list;
  CFileInfo* record = LoadRecord(title);
  ASSERT_NE(nullptr, record);
  list.Add(record);
  record->Release();
  SetPlextonMessageBox(Collect);
  for (const auto& [answer, result] : std::vector<std::pair<int, int>>{{IDNO, -3}, {IDCANCEL, -2}}) {
    g_answer = answer;
    CFileInfoArray out;
    EXPECT_EQ(result, CKavrelAnalysisQueue::AnalyseFileList(list, &out, CKavrelAnalysisQueue::afAsk));
    EXPECT_EQ(0, out.GetCount());
  }
  g_answer = IDYES;
  SetPlextonMessageBox(nullptr);
  CMediaScanEngine2* engine = nullptr;
  ASSERT_TRUE(CMediaScanEngine2::GetEngine(&engine));
  EXPECT_TRUE(engine->WaitUntilIdle(60000));
  engine->Release();
  EXPECT_FALSE(AnalysedInLibrary(title));
  // A single file by its path, without asking: analysed.
  CFileInfo byPath;
  byPath.SetPathText(DrivePath("titles/ask-tone.wav").c_str());
  EXPECT_EQ(0, CKavrelAnalysisQueue::AnalyseFile(byPath, 0));
  EXPECT_TRUE(AnalysedInLibrary(title));
}

// "Musiksammlung analysieren": the library check finds the audio titles not
// analysed yet and the engine analyses them; a title too short stays
// unmarked.
TEST_F(TitleAnalysisTest, TheLibraryCheckAnalysesTheTitlesNotAnalysedYet) {
  const int first = Import("check-tone", {"sine", "392", "vol", "0.5"});
  const int second = Import("check-beat", {"whitenoise", "vol", "0.8", "tremolo", "6", "100"});
  const int brief = Import("check-brief", {"sine", "392", "vol", "0.5"}, "10");
  for (int id : {first, second, brief}) ASSERT_GT(id, 0);
  for (int id : {first, second, brief}) EXPECT_FALSE(AnalysedInLibrary(id));
  std::vector<int> listed;
  ASSERT_TRUE(ListUnanalysedLibraryFiles(listed));
  for (int id : {first, second, brief}) EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), id)) << id;
  CMediaScanEngine2* engine = nullptr;
  ASSERT_TRUE(CMediaScanEngine2::GetEngine(&engine));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  CMediaScanEngine2::SetLibraryAnalysisCheck(&ListUnanalysedLibraryFiles);
  EXPECT_TRUE(CMediaScanEngine2::RunLibraryAnalysisCommand());
  EXPECT_TRUE(engine->WaitUntilIdle(120000));
  CMediaScanEngine2::SetLibraryAnalysisCheck(nullptr);
  engine->Release();
  EXPECT_TRUE(AnalysedInLibrary(first));
  EXPECT_TRUE(AnalysedInLibrary(second));
  EXPECT_FALSE(AnalysedInLibrary(brief));
  std::vector<int> left;
  ASSERT_TRUE(ListUnanalysedLibraryFiles(left));
  EXPECT_EQ(left.end(), std::find(left.begin(), left.end(), first));
  EXPECT_NE(left.end(), std::find(left.begin(), left.end(), brief));
}

// While the engine is busy the command stops its work instead: the queued
// read is dropped and nothing reaches the library.
TEST_F(TitleAnalysisTest, TheCommandStopsABusyEngine) {
  MakeFolder('D', "titles");
  const std::string host = HostPath('D', "titles/busy-tone.wav");
  ASSERT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", host, "synth", "12", "sine", "300"}).exitCode);
  CMediaScanEngine2* engine = nullptr;
  ASSERT_TRUE(CMediaScanEngine2::GetEngine(&engine));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  ASSERT_TRUE(engine->PauseWorkers(10000));
  ASSERT_TRUE(engine->AddPathJob(DrivePath("titles/busy-tone.wav").c_str(), 0));
  EXPECT_TRUE(CMediaScanEngine2::IsBusy());
  CMediaScanEngine2::SetLibraryAnalysisCheck(&ListUnanalysedLibraryFiles);
  EXPECT_TRUE(CMediaScanEngine2::RunLibraryAnalysisCommand());
  CMediaScanEngine2::SetLibraryAnalysisCheck(nullptr);
  EXPECT_TRUE(engine->WaitUntilIdle(60000));
  EXPECT_FALSE(CMediaScanEngine2::IsBusy());
  engine->Release();
  EXPECT_EQ(0, Count("SELECT COUNT(*) FROM T_Filename WHERE C_Filename = 'busy-tone.wav'"));
}

// An analysis job still queued at exit is the engine's own (type 0) and is
// not written to the unfinished-jobs file (python's configparser reads it);
// its title stays unmarked, and the library check after the next start
// finds and analyses it.
TEST_F(TitleAnalysisTest, ATitleWhoseAnalysisWasLeftAtExitIsFoundAfterTheNextStart) {
  const int title = Import("later-tone", {"sine", "466", "vol", "0.5"});
  ASSERT_GT(title, 0);
  CMediaScanEngine2* engine = nullptr;
  ASSERT_TRUE(CMediaScanEngine2::GetEngine(&engine));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  ASSERT_TRUE(engine->PauseWorkers(10000));
  TScanRef<CMSM_ScanFile> bulk(new CMSM_ScanFile(), false);
  CMSM_Bulk::CBulkItem item;
  item.fileId = title;
  item.options = CMediaScanMessage2::soAnalyse;
  ASSERT_TRUE(bulk->AddItem(item, false));
  ASSERT_TRUE(engine->AddMessage(bulk.Get(), true, false));
  engine->Release();
  engine = nullptr;
  CMediaScanEngine2::Shutdown();
  CMediaScanEngine2::ReleaseEngine();
  EXPECT_FALSE(AnalysedInLibrary(title));
  ASSERT_TRUE(fs::exists(s_jobs));
  const auto read = RunTool({"python3", "-c",
                             "import configparser,sys\n"
                             "c=configparser.ConfigParser(strict=False)\n"
                             "c.read(sys.argv[1],encoding='utf-16')\n"
                             "print(c['Common']['NumberOfEntries'], len(c.sections()))\n",
                             s_jobs});
  EXPECT_EQ(0, read.exitCode) << read.err;
  EXPECT_EQ("0 1\n", read.out);

  ASSERT_TRUE(CMediaScanEngine2::GetEngine(&engine));
  EXPECT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_FALSE(fs::exists(s_jobs)) << "the file goes once it was read";
  EXPECT_FALSE(AnalysedInLibrary(title));
  CMediaScanEngine2::SetLibraryAnalysisCheck(&ListUnanalysedLibraryFiles);
  EXPECT_TRUE(CMediaScanEngine2::RunLibraryAnalysisCommand());
  EXPECT_TRUE(engine->WaitUntilIdle(120000));
  CMediaScanEngine2::SetLibraryAnalysisCheck(nullptr);
  engine->Release();
  EXPECT_TRUE(AnalysedInLibrary(title));
}

// The column may go while its analysis runs: the analysis keeps the
// column's callback, which no longer reaches the column, and the title is
// still analysed.
TEST_F(TitleAnalysisTest, AColumnThatGoesWhileItsAnalysisRunsIsNotReached) {
  const int title = Import("orphan-tone", {"sine", "554", "vol", "0.5"});
  ASSERT_GT(title, 0);
  CFVFileItem::SetRecordLoader(&LoadRecord);
  auto* column = new CDBVSimilarityColumn(17, nullptr);
  column->AddRef();
  CDBVFileItem* item = Item(title);
  column->AnalyseItem(item, nullptr);
  ASSERT_TRUE(column->IsScanRunning(title));
  column->Release();  // gone with its scan running
  CMediaScanEngine2* engine = nullptr;
  ASSERT_TRUE(CMediaScanEngine2::GetEngine(&engine));
  EXPECT_TRUE(engine->WaitUntilIdle(120000));
  engine->Release();
  ASSERT_TRUE(skintest::PumpUntil([&] { return AnalysedInLibrary(title); }, 60000));
  item->Release();
  CFVFileItem::SetRecordLoader(nullptr);
}

// The callback is held from the start until the end was reported.
TEST_F(TitleAnalysisTest, TheCallbackIsHeldUntilTheEnd) {
  const int title = Import("held-tone", {"sine", "659", "vol", "0.5"});
  ASSERT_GT(title, 0);
  class CCounted : public CRecordingCallback {
   public:
    LONG AddRef() override { return ++refs; }
    LONG Release() override { return --refs; }
    LONG refs = 0;
  } callback;
  CFVFileItem::SetRecordLoader(&LoadRecord);
  CDBVFileItem* item = Item(title);
  ASSERT_TRUE(GetDBVTitleAnalysis()->StartAnalysis(item, &callback));
  EXPECT_EQ(1, callback.refs);
  ASSERT_TRUE(skintest::PumpUntil([&] { return callback.Ended(title); }, 120000));
  EXPECT_EQ(0, callback.refs);
  item->Release();
  CFVFileItem::SetRecordLoader(nullptr);
}

TEST(TitleAnalysisOptions, TheJobOptionsFollowTheRecordsAnalysisState) {
  // A title flagged for a new analysis takes the scan options' analysis
  // bits and is stored again; every title is analysed again.
  EXPECT_EQ(0xC8u, CKavrelTitleAnalysis::JobOptions(1, 0x09));
  EXPECT_EQ(0xF8u, CKavrelTitleAnalysis::JobOptions(1, 0xFF));
  EXPECT_EQ(0x80u, CKavrelTitleAnalysis::JobOptions(0, 0x09));
  EXPECT_EQ(0x80u, CKavrelTitleAnalysis::JobOptions(2, 0x38));
}


namespace {

int AnalysedCountInLibrary() {
  const std::string out = ovdba::schematest::RunIsql(
      Library::Get().db->DatabaseName(),
      "SET HEADING OFF;\nSELECT '#' || COUNT(*) || '#' FROM T_StreamInfo WHERE BIN_AND(C_StreamFlags, 1) = 1;\n");
  const size_t open = out.find('#');
  const size_t close = open == std::string::npos ? open : out.find('#', open + 1);
  return close == std::string::npos ? -1 : std::stoi(out.substr(open + 1, close - open - 1));
}

}  // namespace

// The database options' reset: every analysis goes (the library's marks as
// isql-fb reads them, the session's tracks); unless the files are scanned
// after an import anyway, the queued library check analyses them again.
TEST_F(TitleAnalysisTest, TheResetForgetsEveryAnalysisAndTheQueuedCheckMakesThemAgain) {
  const int tone = Import("reset-tone", {"sine", "587", "vol", "0.5"});
  const int beat = Import("reset-beat", {"whitenoise", "vol", "0.8", "tremolo", "5", "100"});
  for (int id : {tone, beat}) ASSERT_GT(id, 0);
  CMediaScanEngine2* engine = nullptr;
  ASSERT_TRUE(CMediaScanEngine2::GetEngine(&engine));
  CMediaScanEngine2::SetLibraryAnalysisCheck(&ListUnanalysedLibraryFiles);
  const bool scanAfterImport = CMediaScanEngine2::GetScanAfterImport();
  auto analyseAll = [&] {
    ASSERT_TRUE(engine->WaitUntilIdle(60000));
    EXPECT_TRUE(CMediaScanEngine2::RunLibraryAnalysisCommand());
    EXPECT_TRUE(engine->WaitUntilIdle(120000));
    EXPECT_TRUE(AnalysedInLibrary(tone));
    EXPECT_TRUE(AnalysedInLibrary(beat));
  };
  analyseAll();
  const int analysed = AnalysedCountInLibrary();
  EXPECT_GE(analysed, 2);
  EXPECT_EQ(SessionTracks(), analysed);

  // Scanned after an import anyway: nothing is queued, all stays forgotten.
  CMediaScanEngine2::SetScanAfterImport(true);
  EXPECT_TRUE(ResetAllSimilarityAnalyses());
  EXPECT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_EQ(AnalysedCountInLibrary(), 0);
  EXPECT_EQ(SessionTracks(), 0);

  // Otherwise the check that follows analyses the library again.
  analyseAll();
  CMediaScanEngine2::SetScanAfterImport(false);
  EXPECT_TRUE(ResetAllSimilarityAnalyses());
  EXPECT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_TRUE(AnalysedInLibrary(tone));
  EXPECT_TRUE(AnalysedInLibrary(beat));
  EXPECT_EQ(SessionTracks(), AnalysedCountInLibrary());

  CMediaScanEngine2::SetScanAfterImport(scanAfterImport);
  CMediaScanEngine2::SetLibraryAnalysisCheck(nullptr);
  engine->Release();
}
