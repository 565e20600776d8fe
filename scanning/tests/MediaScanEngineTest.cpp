// The scan engine on a private Firebird server: a corpus made by the
// Debian encoders and tagged by mutagen is scanned into a fresh library
// (isql-fb finds every file once with its stream row and mutagen's tags),
// in few transactions; a rescan of the unchanged tree opens no file; jobs
// queued at exit come back from the unfinished-jobs file at the next start.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cwctype>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "database/tests/SchemaTestSupport.h"
#include "foundation/ThreadSynchronizer.h"
#include "database/tests/WriteTestSupport.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "platform/ibpp/Ibpp.h"
#include "platform/testing/FileOpenWatch.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "scanning/LibraryFileInfo.h"
#include "scanning/LibraryScanStart.h"
#include "scanning/MediaScanEngine.h"
#include "scanning/OrvelFM.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace fs = std::filesystem;
using namespace ovdba::writetest;
using sonvera::testing::RunTool;

namespace {

constexpr const char* kPython = "/usr/bin/python3";  // the one with mutagen

bool HaveTools() {
  for (const char* tool : {"sox", "lame", "flac", "oggenc", "ffmpeg", "isql-fb"})
    if (RunTool({"sh", "-c", std::string("command -v ") + tool}).exitCode != 0) return false;
  return RunTool({kPython, "-c", "import mutagen"}).exitCode == 0;
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::wstring DrivePath(const std::string& relative) {
  std::wstring path = L"D:\\" + Wide(relative);
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::wstring Mapped(const std::string& host) {
  std::wstring out = L"Z:";
  for (char c : host) out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

void RunOk(const std::vector<std::string>& argv) {
  const auto result = RunTool(argv);
  ASSERT_EQ(0, result.exitCode) << argv[0] << ": " << result.err;
}

struct CorpusFile {
  std::string relative;  // below drive D:
  std::string title, artist, album;
};

// Artist and album folders with one file of each format, tagged by mutagen.
std::vector<CorpusFile> MakeCorpus(const std::string& root, int albums) {
  std::vector<CorpusFile> files;
  const std::string wav = HostPath('D', root + "-tone.wav");
  MakeFolder('D', root);
  EXPECT_EQ(0, RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "1.5", "sine", "440"}).exitCode);
  const char* formats[] = {"mp3", "flac", "ogg", "m4a"};
  for (int a = 0; a < albums; ++a) {
    const std::string artist = "Interpret " + std::to_string(a % 2 + 1);
    const std::string album = "Album " + std::to_string(a + 1);
    const std::string folder = root + "/" + artist + "/" + album;
    MakeFolder('D', folder);
    int track = 0;
    for (const char* format : formats) {
      ++track;
      const std::string relative =
          folder + "/" + root + " " + std::to_string(a + 1) + "-" + std::to_string(track) + " Stueck." + format;
      const std::string host = HostPath('D', relative);
      const std::string f = format;
      if (f == "mp3") RunOk({"lame", "--quiet", wav, host});
      if (f == "flac") RunOk({"flac", "--silent", "-f", "-o", host, wav});
      if (f == "ogg") RunOk({"oggenc", "--quiet", "-o", host, wav});
      if (f == "m4a") RunOk({"ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "aac", "-b:a", "96k", host});
      const std::string title = "Titel " + std::to_string(a + 1) + "-" + std::to_string(track);
      const std::string script =
          "import sys,mutagen\n"
          "f=mutagen.File(sys.argv[1],easy=True)\n"
          "f.add_tags() if f.tags is None else None\n"
          "f['title']=sys.argv[2];f['artist']=sys.argv[3];f['album']=sys.argv[4]\n"
          // An ID3v1 block as well: the test program has no tag server
          // library beside it, and the scan then reads the ID3v1 fields.
          "f.save(v1=2) if sys.argv[1].endswith('.mp3') else f.save()\n";
      RunOk({kPython, "-c", script, host, title, artist, album});
      files.push_back({relative, title, artist, album});
    }
  }
  fs::remove(wav);
  return files;
}

// What mutagen reads back from a file: title, artist, album.
std::vector<std::string> MutagenTags(const std::string& host) {
  const std::string script =
      "import sys,mutagen\n"
      "f=mutagen.File(sys.argv[1],easy=True)\n"
      "for k in ('title','artist','album'): print((f.get(k) or [''])[0])\n";
  const auto r = RunTool({kPython, "-c", script, host});
  std::vector<std::string> out;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) out.push_back(line);
  return out;
}

// The library's rows of a file name, read by isql-fb: one line per row
// with the file id, the stream row's file id, title, artist and album.
std::vector<std::string> IsqlRows(const std::string& fileName) {
  const std::string sql =
      "SET HEADING OFF;\n"
      "SELECT '#' || f.C_FileID || '|' || COALESCE(s.C_RefFileID, 0) || '|' || COALESCE(f.C_Title, '') || '|' ||\n"
      " COALESCE(a.C_Artist, '') || '|' || COALESCE(b.C_Album, '') || '#'\n"
      " FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID\n"
      " LEFT JOIN T_StreamInfo s ON s.C_RefFileID = f.C_FileID\n"
      " LEFT JOIN T_Artist a ON a.C_ArtistID = f.C_RefArtistID\n"
      " LEFT JOIN T_Album b ON b.C_AlbumID = f.C_RefAlbumID\n"
      " WHERE n.C_Filename = '" + fileName + "';\n";
  const std::string out = ovdba::schematest::RunIsql(Library::Get().db->DatabaseName(), sql);
  std::vector<std::string> rows;
  for (size_t at = out.find('#'); at != std::string::npos; at = out.find('#', at)) {
    const size_t end = out.find('#', at + 1);
    if (end == std::string::npos) break;
    rows.push_back(out.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return rows;
}

class EngineScope {
 public:
  explicit EngineScope(const std::string& jobsFile) : m_library(Library::Get().access) {
    SetFileInfoLibrary(&m_library);
    CMediaScanEngine2::SetWorkerCountForTesting(3);
    CMediaScanEngine2::SetUnfinishedJobsPathForTesting(Mapped(jobsFile).c_str());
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

std::string Scratch(const std::string& name) {
  const std::string dir = sonvera::testing::TestRoot() + "/scanengine-" + name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string FileNameOf(const std::string& relative) { return fs::path(relative).filename().string(); }

// Polls `done` until it answers true, at most `ms` milliseconds.
template <class Fn>
bool WaitFor(Fn done, int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

TEST(MediaScanEngine, WorkerCountFollowsTheSettingAndTheProcessors) {
  struct Case {
    int configured, processors;
    DWORD mask;
    int expected;
  } cases[] = {
      {32, 8, 0xFF, 33}, {1, 8, 0xFF, 2}, {33, 8, 0xFF, 9}, {0, 4, 0x0F, 5},
      {-1, 1, 0x01, 2},  {-1, 0, 0, 2},   {-1, 16, 0xF0F0, 9},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, CMediaScanEngine2::ComputeWorkerCount(c.configured, c.processors, c.mask))
        << c.configured << " " << c.processors;
}

TEST(MediaScanEngine, ACorpusIsScannedOnceInFewTransactionsAndARescanOpensNothing) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Corpus", 4);
  ASSERT_EQ(16u, corpus.size());
  const std::string dir = Scratch("corpus");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Corpus").c_str(), 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_EQ(16, engine->GetStoredCount());
  // One transaction spans the folder reads (a tree walk of two artists
  // with four albums), not one per file or per album folder; a slow machine
  // may add a commit by age.
  EXPECT_GE(engine->GetCommitCount(), 1);
  EXPECT_LT(engine->GetCommitCount(), 4);

  for (const CorpusFile& file : corpus) {
    const std::vector<std::string> rows = IsqlRows(FileNameOf(file.relative));
    ASSERT_EQ(1u, rows.size()) << file.relative;
    std::vector<std::string> parts;
    std::istringstream split(rows[0]);
    for (std::string part; std::getline(split, part, '|');) parts.push_back(part);
    while (parts.size() < 5) parts.emplace_back();
    ASSERT_EQ(5u, parts.size()) << rows[0];
    EXPECT_EQ(parts[0], parts[1]) << "stream row of " << file.relative;
    const std::vector<std::string> tags = MutagenTags(HostPath('D', file.relative));
    ASSERT_EQ(3u, tags.size());
    EXPECT_EQ(tags[0], parts[2]) << file.relative;
    EXPECT_EQ(tags[1], parts[3]) << file.relative;
    EXPECT_EQ(tags[2], parts[4]) << file.relative;
    EXPECT_EQ(file.title, tags[0]);
  }

  // The unchanged tree again: every record is up to date, no file is opened
  // and nothing is stored.
  std::vector<std::unique_ptr<sonvera::testing::FileOpenWatch>> watches;
  for (const CorpusFile& file : corpus) {
    watches.push_back(std::make_unique<sonvera::testing::FileOpenWatch>(HostPath('D', file.relative)));
    ASSERT_TRUE(watches.back()->IsWatching());
  }
  const LONG stored = engine->GetStoredCount();
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Corpus").c_str(), 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_EQ(stored, engine->GetStoredCount());
  for (size_t i = 0; i < corpus.size(); ++i) EXPECT_EQ(0, watches[i]->TakeOpens()) << corpus[i].relative;
  EXPECT_EQ(1u, IsqlRows(FileNameOf(corpus[5].relative)).size());

  // One changed file is read again and stored under its old id; the
  // others of its folder still are not opened.
  const std::string changed = HostPath('D', corpus[5].relative);
  const std::string idBefore = IsqlRows(FileNameOf(corpus[5].relative))[0];
  fs::last_write_time(changed, fs::last_write_time(changed) + std::chrono::seconds(30));
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Corpus").c_str(), 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_EQ(stored + 1, engine->GetStoredCount());
  EXPECT_GT(watches[5]->TakeOpens(), 0);
  EXPECT_EQ(0, watches[4]->TakeOpens());
  const std::vector<std::string> after = IsqlRows(FileNameOf(corpus[5].relative));
  ASSERT_EQ(1u, after.size());
  EXPECT_EQ(idBefore, after[0]);
}

// A rescan of an unchanged tree goes at the pace of its folder walk: each
// folder is listed once (the walk's listing gives the folder's read its
// files with their size and time), no media file is opened, and the
// library is asked at most once per folder. A file whose time changed is
// still read again, under its old id.
TEST(MediaScanEngine, ARescanListsEachFolderOnceAndAsksTheLibraryOncePerFolder) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Relist", 2);
  ASSERT_EQ(8u, corpus.size());
  constexpr int kFolders = 5;  // the root, two artists, two albums
  const std::string dir = Scratch("relist");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Relist").c_str(), 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  const LONG stored = engine->GetStoredCount();
  ASSERT_EQ(8, stored);

  std::vector<std::unique_ptr<sonvera::testing::FileOpenWatch>> files;
  for (const CorpusFile& file : corpus) {
    files.push_back(std::make_unique<sonvera::testing::FileOpenWatch>(HostPath('D', file.relative)));
    ASSERT_TRUE(files.back()->IsWatching());
  }
  const uint64_t before = IBPP::StatementExecutions();
  const LONG listingsBefore = engine->GetListingCount();
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Relist").c_str(), 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  const uint64_t executions = IBPP::StatementExecutions() - before;
  EXPECT_EQ(stored, engine->GetStoredCount());
  EXPECT_EQ(kFolders, engine->GetListingCount() - listingsBefore);
  EXPECT_LE(executions, static_cast<uint64_t>(kFolders));
  for (size_t i = 0; i < corpus.size(); ++i) EXPECT_EQ(0, files[i]->TakeOpens()) << corpus[i].relative;

  // One file's time changes: it is read again and stored under its old id,
  // the other files of its folder are not opened.
  const std::string changed = HostPath('D', corpus[5].relative);
  const std::string idBefore = IsqlRows(FileNameOf(corpus[5].relative)).at(0);
  fs::last_write_time(changed, fs::last_write_time(changed) + std::chrono::seconds(30));
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Relist").c_str(), 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_EQ(stored + 1, engine->GetStoredCount());
  for (size_t i = 0; i < corpus.size(); ++i)
    EXPECT_EQ(i == 5 ? 1 : 0, files[i]->TakeOpens() > 0 ? 1 : 0) << corpus[i].relative;
  const std::vector<std::string> after = IsqlRows(FileNameOf(corpus[5].relative));
  ASSERT_EQ(1u, after.size());
  EXPECT_EQ(idBefore, after[0]);
}

// The walk's jobs of a rescan run one after the other on the worker whose
// library batch is open; the idle workers are not woken for them (each
// such wake found nothing to take and contended for the queue's lock with
// the running walk, once a job). With three workers a wake or two at the
// start (before the batch opens) is all.
TEST(MediaScanEngine, ARescanWakesNoIdleWorkerForTheWalksJobs) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Wakes", 2);
  ASSERT_EQ(8u, corpus.size());
  // Twenty more album folders, copies of the two.
  constexpr int kCopies = 10;
  for (int a = 1; a <= 2; ++a) {
    const std::string artist = HostPath('D', "Wakes/Interpret " + std::to_string(a));
    for (int copy = 0; copy < kCopies; ++copy)
      fs::copy(artist + "/Album " + std::to_string(a), artist + "/Kopie " + std::to_string(copy));
  }
  constexpr int kFiles = 8 * (kCopies + 1);
  const std::string dir = Scratch("wakes");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_EQ(3, engine->GetWorkerCount());
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Wakes").c_str(), 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  const LONG stored = engine->GetStoredCount();
  ASSERT_EQ(kFiles, stored);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const LONG wakes = engine->GetFruitlessWakeCount();
    const LONG listings = engine->GetListingCount();
    ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Wakes").c_str(), 0x01, false));
    ASSERT_TRUE(engine->WaitUntilIdle(120000));
    EXPECT_EQ(stored, engine->GetStoredCount());
    EXPECT_EQ(3 + 2 * (kCopies + 1), engine->GetListingCount() - listings);
    EXPECT_LE(engine->GetFruitlessWakeCount() - wakes, 4);
  }
}

// The rescan's one query for the tree's records runs on another worker
// than the walk's listings; with one worker, two or three, the folder reads
// take their records from it (no read asks for its folder alone, as it
// would after waiting in vain), and nothing is stored again.
TEST(MediaScanEngine, ARescanReadsTheTreesRecordsBesideTheWalkWithAnyNumberOfWorkers) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Beside", 2);
  ASSERT_EQ(8u, corpus.size());
  for (int workers : {1, 2, 3}) {
    SCOPED_TRACE(workers);
    const std::string dir = Scratch("beside-" + std::to_string(workers));
    EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
    CMediaScanEngine2::SetWorkerCountForTesting(workers);
    CMediaScanEngine2* engine = scope.Engine();
    ASSERT_NE(nullptr, engine);
    ASSERT_EQ(workers, engine->GetWorkerCount());
    ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Beside").c_str(), 0x01, false));
    ASSERT_TRUE(engine->WaitUntilIdle(120000));
    const LONG stored = engine->GetStoredCount();
    const uint64_t before = IBPP::StatementExecutions();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Beside").c_str(), 0x01, false));
    ASSERT_TRUE(engine->WaitUntilIdle(120000));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Whether the library has files below the tree, and the tree's records.
    EXPECT_EQ(2u, IBPP::StatementExecutions() - before);
    EXPECT_EQ(stored, engine->GetStoredCount());
    EXPECT_LT(seconds, 1.5) << "a folder read waited for the tree's records";
  }
}

// A folder with entries named like media files that are no files with
// content: a FIFO, a socket, and links to /dev/zero and /dev/urandom. The
// scan takes the one real file and never opens the others (a FIFO's open
// would wait for a writer; the devices have no end).
TEST(MediaScanEngine, FifosSocketsAndDevicesAreNotTakenNorOpened) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  MakeFolder('D', "Geraete");
  const std::string folder = HostPath('D', "Geraete");
  RunOk({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", folder + "/echt.wav", "synth", "0.5", "sine", "440"});
  RunOk({"mkfifo", folder + "/fifo.mp3"});
  RunOk({kPython, "-c", "import socket,sys\ns=socket.socket(socket.AF_UNIX)\ns.bind(sys.argv[1])", folder + "/socket.mp3"});
  fs::create_symlink("/dev/zero", folder + "/null-link.mp3");
  fs::create_symlink("/dev/urandom", folder + "/zufall.flac");
  sonvera::testing::FileOpenWatch fifoOpens(folder + "/fifo.mp3");
  ASSERT_TRUE(fifoOpens.IsWatching());

  const std::string dir = Scratch("devices");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Geraete").c_str(), 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_EQ(1u, IsqlRows("echt.wav").size());
  for (const char* name : {"fifo.mp3", "socket.mp3", "null-link.mp3", "zufall.flac"})
    EXPECT_TRUE(IsqlRows(name).empty()) << name;
  EXPECT_EQ(0, fifoOpens.TakeOpens());
}

// Folder reads of one worker share the update object's blocks: the files
// of many folders go several to a round trip, a new folder's first file
// too, not one flush per folder. The rows are those of
// a read folder by folder.
TEST(MediaScanEngine, SmallFoldersShareBlocksAcrossFolderReads) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  constexpr int kAlbums = 8;
  const std::vector<CorpusFile> corpus = MakeCorpus("Span", kAlbums);
  ASSERT_EQ(4u * kAlbums, corpus.size());
  const std::string dir = Scratch("span");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  const LONG storedBefore = engine->GetStoredCount();
  const uint64_t before = IBPP::StatementExecutions();
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Span").c_str(), 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  const uint64_t executions = IBPP::StatementExecutions() - before;
  EXPECT_EQ(4 * kAlbums, engine->GetStoredCount() - storedBefore);
  // A few blocks for the whole tree: they make the volume, the tree's
  // root, the artists' and the albums' folders before their records (a
  // tree the library has no file of asks once, not for each folder's
  // records). Each new folder's first file alone made it 22, a flush per
  // folder 3 × 8 + 11, a records query per folder 2 × 8 + 11.
  EXPECT_LE(executions, 8u);

  for (const CorpusFile& file : corpus) {
    const std::vector<std::string> rows = IsqlRows(FileNameOf(file.relative));
    ASSERT_EQ(1u, rows.size()) << file.relative;
    std::vector<std::string> parts;
    std::istringstream split(rows[0]);
    for (std::string part; std::getline(split, part, '|');) parts.push_back(part);
    ASSERT_EQ(5u, parts.size()) << rows[0];
    EXPECT_EQ(parts[0], parts[1]) << "stream row of " << file.relative;
    EXPECT_EQ(file.title, parts[2]) << file.relative;
    EXPECT_EQ(file.artist, parts[3]) << file.relative;
    EXPECT_EQ(file.album, parts[4]) << file.relative;
  }
  // Every folder of the tree once: the two artists and their albums.
  EXPECT_EQ(1, Count("SELECT COUNT(*) FROM T_Directory WHERE C_Directory = '\\Span\\Interpret 1\\'"));
  EXPECT_EQ(kAlbums, Count("SELECT COUNT(*) FROM T_Directory WHERE C_Directory LIKE '\\Span\\Interpret _\\Album %'"));
  // Each file of an album folder lies in that folder's row.
  EXPECT_EQ(0, Count("SELECT COUNT(*) FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID"
                     " JOIN T_Directory d ON d.C_DirectoryID = f.C_RefDirectoryID"
                     " WHERE n.C_Filename LIKE 'Span %' AND d.C_Directory NOT LIKE '%Album ' ||"
                     " SUBSTRING(n.C_Filename FROM 6 FOR POSITION('-' IN n.C_Filename) - 6) || '\\'"));
}

// Many small folders scanned while each of the writer's rounds takes long
// (it waits a little first, as a busy server would): the worker reads and
// queues the next folders' files while a round is being written, and every
// file is in the library once afterwards, but the one the library refuses
// (a trigger), which is counted as not stored and has no row.
TEST(MediaScanEngine, FolderReadsGoOnWhileTheWriterWritesAndNothingIsLost) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> source = MakeCorpus("OverlapSource", 1);
  ASSERT_EQ(4u, source.size());
  constexpr int kFolders = 60;
  const int files = kFolders * static_cast<int>(source.size());
  for (int f = 0; f < kFolders; ++f) {
    const std::string folder = "Overlap/Ordner " + std::to_string(f);
    MakeFolder('D', folder);
    for (size_t k = 0; k < source.size(); ++k)
      fs::copy_file(HostPath('D', source[k].relative),
                    HostPath('D', folder + "/Overlap " + std::to_string(f) + "-" + std::to_string(k) +
                                      fs::path(source[k].relative).extension().string()),
                    fs::copy_options::overwrite_existing);
  }
  const std::string refused = "Overlap 37-2.ogg";
  ovdba::schematest::RunIsql(Library::Get().db->DatabaseName(),
                             "CREATE OR ALTER EXCEPTION E_TEST_OVERLAP 'Testweise verweigert';\n"
                             "SET TERM ^ ;\n"
                             "CREATE OR ALTER TRIGGER TR_TEST_OVERLAP FOR T_Filename BEFORE INSERT AS BEGIN\n"
                             "  IF (NEW.C_Filename = '" + refused + "') THEN EXCEPTION E_TEST_OVERLAP;\n"
                             "END^\n"
                             "SET TERM ; ^\n"
                             "COMMIT;\n");
  struct Hook {
    Hook() { CLibraryStoreBatch::SetRoundHook([] { Sleep(10); }); }
    ~Hook() {
      CLibraryStoreBatch::SetRoundHook(nullptr);
      ovdba::schematest::RunIsql(Library::Get().db->DatabaseName(), "DROP TRIGGER TR_TEST_OVERLAP;\nCOMMIT;\n");
    }
  } hook;
  const std::string dir = Scratch("overlap");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  const LONG storedBefore = engine->GetStoredCount(), failedBefore = engine->GetStoreFailedCount();
  const LONG overlapBefore = engine->GetQueuedWhileWritingCount();
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Overlap").c_str(), 0x01, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_GT(engine->GetQueuedWhileWritingCount() - overlapBefore, 0) << "no file was read while a round was written";
  EXPECT_EQ(files - 1, engine->GetStoredCount() - storedBefore);
  EXPECT_EQ(1, engine->GetStoreFailedCount() - failedBefore);
  const std::string ours =
      " FROM T_Files f JOIN T_Filename n ON n.C_FilenameID = f.C_RefFilenameID WHERE n.C_Filename LIKE 'Overlap %'";
  EXPECT_EQ(files - 1, Count("SELECT COUNT(*)" + ours));
  EXPECT_EQ(files - 1, Count("SELECT COUNT(DISTINCT n.C_Filename)" + ours));
  EXPECT_TRUE(IsqlRows(refused).empty());
  EXPECT_EQ(1u, IsqlRows("Overlap 59-3.m4a").size());
}

TEST(MediaScanEngine, JobsQueuedAtExitComeBackAtTheNextStart) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Later", 2);
  const std::string dir = Scratch("unfinished");
  const std::string jobsFile = dir + "/UnfinishedScanJobs2.ini";
  {
    EngineScope scope(jobsFile);
    CMediaScanEngine2* engine = scope.Engine();
    ASSERT_NE(nullptr, engine);
    ASSERT_TRUE(engine->WaitUntilIdle(60000));
    // Foreground work holds the workers; the jobs wait in the queue.
    ASSERT_TRUE(engine->PauseWorkers(10000));
    ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Later/Interpret 1").c_str(), 0x01, true));
    ASSERT_TRUE(engine->AddPathJob(DrivePath(corpus.back().relative).c_str(), 0x00));
    // The same path again is refused while the first waits, in any case.
    EXPECT_FALSE(engine->AddPathJob(DrivePath(corpus.back().relative).c_str(), 0x00));
    std::wstring upper = DrivePath(corpus.back().relative);
    for (wchar_t& c : upper) c = static_cast<wchar_t>(std::towupper(c));
    EXPECT_FALSE(engine->AddPathJob(upper.c_str(), 0x00));
    CMediaScanEngine2::Shutdown();
    CMediaScanEngine2* refused = nullptr;
    EXPECT_FALSE(CMediaScanEngine2::GetEngine(&refused));
    EXPECT_FALSE(engine->AddFolderCheck(DrivePath("Later").c_str(), 0x01, false));
  }
  EXPECT_EQ(0, Count("SELECT COUNT(*) FROM T_Filename WHERE C_Filename='" + FileNameOf(corpus.back().relative) + "'"));
  // An outside reader sees the two jobs.
  using sonvera::testing::IniValue;
  EXPECT_EQ("2", IniValue(jobsFile, "Common", "NumberOfEntries"));
  EXPECT_EQ("1", IniValue(jobsFile, "Msg_0", "Type"));
  EXPECT_EQ("D:\\Later\\Interpret 1", IniValue(jobsFile, "Msg_0", "Path"));
  EXPECT_EQ("1", IniValue(jobsFile, "Msg_0", "ViewLongPhaseText"));
  EXPECT_EQ("3", IniValue(jobsFile, "Msg_1", "Type"));

  {
    EngineScope scope(jobsFile);
    CMediaScanEngine2* engine = scope.Engine();
    ASSERT_NE(nullptr, engine);
    ASSERT_TRUE(engine->WaitUntilIdle(120000));
    EXPECT_FALSE(fs::exists(jobsFile)) << "the file goes once it was read";
    for (const CorpusFile& file : corpus) {
      const bool expected = file.artist == "Interpret 1" || &file == &corpus.back();
      EXPECT_EQ(expected ? 1u : 0u, IsqlRows(FileNameOf(file.relative)).size()) << file.relative;
    }
  }
}

TEST(MediaScanEngine, StartQueuesTheChosenFolderWithTheChosenOptions) {
  struct Case {
    bool subfolders, watch, share, loudness, dataShared;
    DWORD flags;
  } cases[] = {
      {true, false, false, false, false, 0x09}, {false, false, false, false, false, 0x08},
      {true, true, true, true, false, 0x2B},   {true, true, true, true, true, 0x2F},
  };
  for (const Case& c : cases) {
    SLibraryScanChoice choice;
    choice.includeSubfolders = c.subfolders;
    choice.watch = c.watch;
    choice.shareForAllUsers = c.share;
    choice.measureLoudness = c.loudness;
    EXPECT_EQ(c.flags, LibraryScanFlags(choice, c.dataShared));
  }

  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Chosen", 2);
  const std::string dir = Scratch("chosen");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  // Without sub-folders only the folder's own files: the artist folder
  // holds none of its own.
  SLibraryScanChoice own;
  own.folder = DrivePath("Chosen/Interpret 1").c_str();
  own.includeSubfolders = false;
  ASSERT_TRUE(QueueLibraryFolderScan(own));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_EQ(0x08u, CMediaScanEngine2::GetLastScanFlags());
  EXPECT_EQ(own.folder, GetLastAddedDir());
  for (const CorpusFile& file : corpus) EXPECT_EQ(0u, IsqlRows(FileNameOf(file.relative)).size()) << file.relative;

  SLibraryScanChoice tree = own;
  tree.includeSubfolders = true;
  ASSERT_TRUE(QueueLibraryFolderScan(tree));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_EQ(0x09u, CMediaScanEngine2::GetLastScanFlags());
  for (const CorpusFile& file : corpus)
    EXPECT_EQ(file.artist == "Interpret 1" ? 1u : 0u, IsqlRows(FileNameOf(file.relative)).size()) << file.relative;

  SLibraryScanChoice missing = tree;
  missing.folder = DrivePath("Chosen/nicht da").c_str();
  EXPECT_FALSE(QueueLibraryFolderScan(missing));
  CMediaScanEngine2::SetLastScanFlags(9);
}

namespace {

// Collects the events of a callback called on the worker (flag 0x04).
class CRecordingCallback : public CMediaScanEngineCallback {
 public:
  struct SEvent {
    int fileId, jobKind, result;
    std::wstring path;
  };
  void OnScanEvent(const CFileInfo& record, int fileId, int jobKind, int result) override {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_events.empty()) m_first = std::chrono::steady_clock::now();
    m_events.push_back({fileId, jobKind, result, static_cast<const wchar_t*>(record.GetPath().ToString())});
  }
  std::chrono::steady_clock::time_point FirstEventTime() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_first;
  }
  std::vector<SEvent> Events() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
  }

 private:
  std::mutex m_lock;
  std::vector<SEvent> m_events;
  std::chrono::steady_clock::time_point m_first;
};

}  // namespace

TEST(MediaScanEngine, PathJobsReportTheirOutcomeToTheirCallback) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Told", 1);
  const std::string dir = Scratch("told");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  TScanRef<CRecordingCallback> callback(new CRecordingCallback(), false);
  struct Case {
    std::wstring path;
    DWORD options;
    int result;
    bool hasId;
  } cases[] = {
      {DrivePath(corpus[0].relative), 0x00, 3, true},   // a file: in the library
      {DrivePath("Told/fehlt.mp3"), 0x00, 4, false},    // missing: nothing queued
      {DrivePath("Told/Interpret 1"), 0x01, 1, false},  // a folder with 0x01: a tree walk
      {DrivePath("Told/Interpret 1/Album 1"), 0x00, 2, false},  // without: its own files
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(engine->AddPathJob(c.path.c_str(), c.options,
                                   CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback,
                                   callback.Get()));
    ASSERT_TRUE(engine->WaitUntilIdle(60000));
    const auto events = callback->Events();
    ASSERT_FALSE(events.empty());
    // The file job's own event comes first; children inherit the callback.
    auto own = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.jobKind == 4; });
    ASSERT_NE(events.end(), own) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(c.result, own->result) << std::string(c.path.begin(), c.path.end());
    EXPECT_EQ(c.hasId, own->fileId > 0);
    if (c.result == 1) {
      // The walk's children reported too: the walk of each folder (kind 1)
      // and the read of each (kind 2).
      EXPECT_GE(std::count_if(events.begin(), events.end(), [](const auto& e) { return e.jobKind == 1; }), 2);
      EXPECT_GE(std::count_if(events.begin(), events.end(), [](const auto& e) { return e.jobKind == 2; }), 2);
    }
    // Start afresh for the next case.
    callback = TScanRef<CRecordingCallback>(new CRecordingCallback(), false);
  }
  for (const CorpusFile& file : corpus) EXPECT_EQ(1u, IsqlRows(FileNameOf(file.relative)).size()) << file.relative;
}

// Jobs are taken by level, and a job whose level changes while it waits is
// taken at its new one: first the level 1 job, then the level 0 job raised
// to 4 goes last, the others in their order (one worker, held while the jobs
// are queued).
TEST(MediaScanEngine, AJobTakesTheLevelItHasWhenTakenNotTheOneItWasQueuedAt) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::string dir = Scratch("levels");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2::SetWorkerCountForTesting(1);
  CMediaScanEngine2* engine = scope.Engine();
  CMediaScanEngine2::SetWorkerCountForTesting(3);
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  ASSERT_TRUE(engine->ApplyActivityLevel(0, 10000));
  struct Case {
    const wchar_t* name;
    int queuedAt, takenAt;
  } cases[] = {{L"a.mp3", 3, 3}, {L"b.mp3", 0, 4}, {L"c.mp3", 3, 3}, {L"d.mp3", 3, 1}, {L"e.mp3", 2, 2}};
  // Each job's own callback says which job ended.
  std::vector<TScanRef<CRecordingCallback>> callbacks;
  std::vector<TScanRef<CMSM_LoadFile>> jobs;
  for (const Case& c : cases) {
    TScanRef<CMSM_LoadFile> job(new CMSM_LoadFile(), false);
    job->SetPath((DrivePath("Levels/") + c.name).c_str());  // not there: each ends at once
    job->SetPriority(c.queuedAt);
    callbacks.emplace_back(new CRecordingCallback(), false);
    job->SetCallback(callbacks.back().Get());
    job->SetFlags(CMediaScanMessage2::mfSynchronousCallback);
    ASSERT_TRUE(engine->AddMessage(job.Get(), true, false));
    jobs.push_back(job);
  }
  // The queue knows the levels they were queued at; the changes come after.
  for (size_t i = 0; i < jobs.size(); ++i) jobs[i]->SetPriority(cases[i].takenAt);
  ASSERT_TRUE(engine->ApplyActivityLevel(2, 10000));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  // The order of their ends: one worker runs one job after the other.
  std::vector<std::pair<std::chrono::steady_clock::time_point, std::wstring>> ends;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const auto events = callbacks[i]->Events();
    ASSERT_EQ(1u, events.size()) << i;
    EXPECT_EQ(4, events[0].result);
    ends.emplace_back(callbacks[i]->FirstEventTime(), cases[i].name);
  }
  std::sort(ends.begin(), ends.end());
  std::vector<std::wstring> order;
  for (const auto& end : ends) order.push_back(end.second);
  const std::vector<std::wstring> expected{L"d.mp3", L"e.mp3", L"a.mp3", L"c.mp3", L"b.mp3"};
  EXPECT_EQ(expected, order);
}

// The installed similarity analysis gets every audio file a job reads with
// the analysis options, by its library id, on a worker; without those
// options, or without an analyser, nothing is asked.
std::mutex g_analysedLock;
std::vector<int> g_analysed;
bool RecordAnalysis(int fileId) {
  std::lock_guard<std::mutex> hold(g_analysedLock);
  g_analysed.push_back(fileId);
  return true;
}

TEST(MediaScanEngine, ScanFileItemsGoToTheInstalledAnalyser) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Analyse", 1);
  const std::string dir = Scratch("analyse");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  CMediaScanEngine2::SetScanFileAnalyser(&RecordAnalysis);
  TScanRef<CRecordingCallback> callback(new CRecordingCallback(), false);
  ASSERT_TRUE(engine->AddPathJob(DrivePath(corpus[0].relative).c_str(), 0x00,
                                 CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback,
                                 callback.Get()));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  {
    std::lock_guard<std::mutex> hold(g_analysedLock);
    EXPECT_TRUE(g_analysed.empty());  // read without the analysis options
  }
  TScanRef<CRecordingCallback> analysed(new CRecordingCallback(), false);
  ASSERT_TRUE(engine->AddPathJob(DrivePath(corpus[1].relative).c_str(), CMediaScanMessage2::soPostProcessing,
                                 CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback,
                                 analysed.Get()));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  CMediaScanEngine2::SetScanFileAnalyser(nullptr);
  const auto events = analysed->Events();
  auto own = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.jobKind == 4; });
  ASSERT_NE(events.end(), own);
  ASSERT_GT(own->fileId, 0);
  // The analysis the analyser stored is the item's written result.
  auto item = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.jobKind == 3; });
  ASSERT_NE(events.end(), item);
  EXPECT_EQ(own->fileId, item->fileId);
  EXPECT_EQ(5, item->result);
  std::lock_guard<std::mutex> hold(g_analysedLock);
  EXPECT_EQ(g_analysed, std::vector<int>{own->fileId});
}

// An analysis item runs on whichever worker takes it, while the worker
// that read its file may still hold the file's row in its open library
// batch: the item finds the row stored, for every file of many jobs queued
// at once.
std::mutex g_rowSeenLock;
std::vector<std::pair<int, bool>> g_rowSeen;
bool RecordRowSeen(int fileId) {
  bool seen = false;
  if (IFileInfoLibrary* library = COrvelFM::GetInstance()->GetLibrary()) {
    auto* record = new CFileInfo;
    record->AddRef();
    seen = library->ReadFileInfoById(fileId, *record) && record->GetFileID() == fileId;
    record->Release();
  }
  std::lock_guard<std::mutex> hold(g_rowSeenLock);
  g_rowSeen.emplace_back(fileId, seen);
  return seen;
}

TEST(MediaScanEngine, AnAnalysisItemFindsItsFilesRowStored) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Zeile", 3);
  const std::string dir = Scratch("rowseen");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  {
    std::lock_guard<std::mutex> hold(g_rowSeenLock);
    g_rowSeen.clear();
  }
  CMediaScanEngine2::SetScanFileAnalyser(&RecordRowSeen);
  // Single files, then a folder read (its items are queued at its end).
  for (size_t i = 0; i + 4 < corpus.size(); ++i)
    ASSERT_TRUE(engine->AddPathJob(DrivePath(corpus[i].relative).c_str(), CMediaScanMessage2::soPostProcessing, 0,
                                   nullptr));
  const std::string folder = corpus.back().relative.substr(0, corpus.back().relative.rfind('/'));
  ASSERT_TRUE(engine->AddPathJob(DrivePath(folder).c_str(), CMediaScanMessage2::soPostProcessing, 0, nullptr));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  CMediaScanEngine2::SetScanFileAnalyser(nullptr);
  std::lock_guard<std::mutex> hold(g_rowSeenLock);
  EXPECT_EQ(corpus.size(), g_rowSeen.size());
  for (const auto& [id, seen] : g_rowSeen) EXPECT_TRUE(seen) << "file " << id << " analysed before its row was stored";
}

// A callback without the synchronous flag is called on the GUI thread (the
// test's thread, which installs the call manager), not on the worker.
// The stored loudness of a file's stream row, read by isql-fb ("" for none).
std::string IsqlLoudness(int fileId) {
  const std::string sql = "SET HEADING OFF;\nSELECT '#' || COALESCE(CAST(C_AutoLoudness AS VARCHAR(30)), 'null') || '#'"
                          " FROM T_StreamInfo WHERE C_RefFileID = " + std::to_string(fileId) + ";\n";
  const std::string out = ovdba::schematest::RunIsql(Library::Get().db->DatabaseName(), sql);
  const size_t at = out.find('#');
  const size_t end = at == std::string::npos ? at : out.find('#', at + 1);
  return end == std::string::npos ? std::string() : out.substr(at + 1, end - at - 1);
}

// ffmpeg's EBU R128 meter: the integrated loudness in LUFS.
double FfmpegIntegrated(const std::string& host) {
  const auto r = RunTool({"ffmpeg", "-hide_banner", "-nostats", "-i", host, "-af", "ebur128", "-f", "null", "-"});
  const size_t summary = r.err.rfind("Integrated loudness:");
  const size_t at = summary == std::string::npos ? summary : r.err.find("I:", summary);
  return at == std::string::npos ? 0.0 : std::stod(r.err.substr(at + 2));
}

// A scan-file item with the loudness option has its file measured through
// the file-system manager and the value stored in its stream row (the
// program's scale of ffmpeg's integrated loudness); a file whose row has a
// loudness is not measured again, and without the option nothing is.
TEST(MediaScanEngine, ScanFileItemsMeasureAndStoreTheLoudness) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  MakeFolder('D', "Laut");
  const struct {
    const char* name;
    const char* gain;
  } files[] = {{"Laut/leise.flac", "0.1"}, {"Laut/laut.flac", "0.7"}, {"Laut/ohne.flac", "0.4"}};
  for (const auto& f : files) {
    const std::string wav = HostPath('D', std::string(f.name) + ".wav");
    RunOk({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "4", "pinknoise", "vol", f.gain});
    RunOk({"flac", "--silent", "-f", "-o", HostPath('D', f.name), wav});
    fs::remove(wav);
  }
  const std::string dir = Scratch("loudness");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  auto scan = [&](const char* name, DWORD options) {
    TScanRef<CRecordingCallback> callback(new CRecordingCallback(), false);
    EXPECT_TRUE(engine->AddPathJob(DrivePath(name).c_str(), options,
                                   CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback,
                                   callback.Get()));
    EXPECT_TRUE(engine->WaitUntilIdle(120000));
    const auto events = callback->Events();
    auto own = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.jobKind == 4; });
    return own == events.end() ? -1 : own->fileId;
  };
  const LONG before = engine->GetLoudnessStoredCount();
  std::vector<int> ids;
  for (int i = 0; i < 2; ++i) {
    const int id = scan(files[i].name, CMediaScanMessage2::soLoudness);
    ASSERT_GT(id, 0) << files[i].name;
    ids.push_back(id);
    const std::string stored = IsqlLoudness(id);
    ASSERT_FALSE(stored.empty() || stored == "null") << files[i].name << ": " << stored;
    const double expected = (-10.0 - FfmpegIntegrated(HostPath('D', files[i].name))) * 0.5;
    EXPECT_NEAR(std::stod(stored), expected, 0.5) << files[i].name;
  }
  EXPECT_EQ(engine->GetLoudnessStoredCount(), before + 2);
  // The louder file has the smaller value (the gain that brings it down).
  EXPECT_LT(std::stod(IsqlLoudness(ids[1])), std::stod(IsqlLoudness(ids[0])) - 5);
  // Asked again: its row has a loudness, nothing is measured.
  TScanRef<CRecordingCallback> again(new CRecordingCallback(), false);
  ASSERT_TRUE(engine->AddPathJob(
      DrivePath(files[0].name).c_str(), CMediaScanMessage2::soLoudness | CMediaScanMessage2::soStoreAgain,
      CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback, again.Get()));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_EQ(engine->GetLoudnessStoredCount(), before + 2);
  // Without the option the row gets no loudness.
  const int plain = scan(files[2].name, 0);
  ASSERT_GT(plain, 0);
  EXPECT_EQ(IsqlLoudness(plain), "null");
  EXPECT_EQ(engine->GetLoudnessStoredCount(), before + 2);
}

// The analysis service's obsolete analyses as the test sets them, and the
// library checks that ran.
std::mutex g_obsoleteLock;
std::vector<int> g_obsoleteIds;
int g_obsoleteAsked = 0;
int g_checksRun = 0;
int ListObsolete(std::vector<int>* ids) {
  std::lock_guard<std::mutex> hold(g_obsoleteLock);
  ++g_obsoleteAsked;
  if (ids != nullptr) *ids = g_obsoleteIds;
  return static_cast<int>(g_obsoleteIds.size());
}
bool CountCheck(std::vector<int>&) {
  std::lock_guard<std::mutex> hold(g_obsoleteLock);
  ++g_checksRun;
  return true;
}

// The stream flags of the rows, by file id, read by isql-fb.
std::map<int, int> IsqlStreamFlags(const std::vector<int>& ids) {
  std::string list;
  for (int id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
  const std::string out = ovdba::schematest::RunIsql(
      Library::Get().db->DatabaseName(),
      "SET HEADING OFF;\nSELECT '#' || C_RefFileID || '|' || C_StreamFlags || '#' FROM T_StreamInfo WHERE C_RefFileID "
      "IN (" + list + ");\n");
  std::map<int, int> flags;
  for (size_t at = out.find('#'); at != std::string::npos; at = out.find('#', at)) {
    const size_t end = out.find('#', at + 1);
    if (end == std::string::npos) break;
    const std::string row = out.substr(at + 1, end - at - 1);
    const size_t bar = row.find('|');
    if (bar != std::string::npos) flags[std::stoi(row.substr(0, bar))] = std::stoi(row.substr(bar + 1));
    at = end + 1;
  }
  return flags;
}

// The first library check of a run asks the analysis service for obsolete
// analyses: their files lose their analysis marks, and the check runs
// after that; later checks of the run do not ask again.
TEST(MediaScanEngine, TheFirstLibraryCheckTakesObsoleteAnalysesAwayFirst) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Veraltet", 1);
  const std::string dir = Scratch("obsolete");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  std::vector<int> ids;
  for (const CorpusFile& file : corpus) {
    TScanRef<CRecordingCallback> callback(new CRecordingCallback(), false);
    ASSERT_TRUE(engine->AddPathJob(DrivePath(file.relative).c_str(), 0,
                                   CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback,
                                   callback.Get()));
    ASSERT_TRUE(engine->WaitUntilIdle(60000));
    const auto events = callback->Events();
    auto own = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.jobKind == 4; });
    ASSERT_NE(events.end(), own);
    ids.push_back(own->fileId);
  }
  std::string list;
  for (int id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
  ovdba::schematest::RunIsql(Library::Get().db->DatabaseName(),
                             "UPDATE T_StreamInfo SET C_StreamFlags = 3 WHERE C_RefFileID IN (" + list + ");\nCOMMIT;\n");
  ASSERT_EQ(IsqlStreamFlags(ids).size(), ids.size());
  for (const auto& [id, flags] : IsqlStreamFlags(ids)) ASSERT_EQ(flags, 3) << id;
  {
    std::lock_guard<std::mutex> hold(g_obsoleteLock);
    g_obsoleteIds = {ids[0], ids[2]};
    g_obsoleteAsked = 0;
    g_checksRun = 0;
  }
  CMediaScanEngine2::SetObsoleteAnalysisList(&ListObsolete);
  CMediaScanEngine2::SetLibraryAnalysisCheck(&CountCheck);
  ASSERT_TRUE(CMediaScanEngine2::RunLibraryAnalysisCommand());
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  const std::map<int, int> after = IsqlStreamFlags(ids);
  EXPECT_EQ(after.at(ids[0]), 0);
  EXPECT_EQ(after.at(ids[1]), 3);
  EXPECT_EQ(after.at(ids[2]), 0);
  EXPECT_EQ(after.at(ids[3]), 3);
  {
    std::lock_guard<std::mutex> hold(g_obsoleteLock);
    // Asked for the count, then for the list; the check ran once, after it.
    EXPECT_EQ(g_obsoleteAsked, 2);
    EXPECT_EQ(g_checksRun, 1);
  }
  ASSERT_TRUE(CMediaScanEngine2::RunLibraryAnalysisCommand());
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  CMediaScanEngine2::SetObsoleteAnalysisList(nullptr);
  CMediaScanEngine2::SetLibraryAnalysisCheck(nullptr);
  std::lock_guard<std::mutex> hold(g_obsoleteLock);
  EXPECT_EQ(g_obsoleteAsked, 2);
  EXPECT_EQ(g_checksRun, 2);
}

TEST(MediaScanEngine, CallbacksWithoutTheSynchronousFlagRunOnTheGuiThread) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Gui", 1);
  auto* manager = new COvAPCManagerGUIThread();
  manager->AddRef();
  ASSERT_TRUE(manager->CreateMessageWindow());
  SetGuiCallManager(manager);
  {
    const std::string dir = Scratch("gui");
    EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
    CMediaScanEngine2* engine = scope.Engine();
    ASSERT_NE(nullptr, engine);
    class CThreadCallback : public CRecordingCallback {
     public:
      void OnScanEvent(const CFileInfo& record, int fileId, int jobKind, int result) override {
        threads.push_back(GetCurrentThreadId());
        CRecordingCallback::OnScanEvent(record, fileId, jobKind, result);
      }
      std::vector<DWORD> threads;  // only touched on the GUI thread
    };
    TScanRef<CThreadCallback> callback(new CThreadCallback(), false);
    ASSERT_TRUE(engine->AddPathJob(DrivePath(corpus[1].relative).c_str(), 0, CMediaScanMessage2::mfInheritCallback,
                                   callback.Get()));
    ASSERT_TRUE(engine->WaitUntilIdle(60000));
    ASSERT_TRUE(skintest::PumpUntil([&] { return !callback->Events().empty(); }, 10000));
    const auto events = callback->Events();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(4, events[0].jobKind);
    EXPECT_EQ(3, events[0].result);
    EXPECT_GT(events[0].fileId, 0);
    ASSERT_EQ(1u, callback->threads.size());
    EXPECT_EQ(GetCurrentThreadId(), callback->threads[0]);
  }
  SetGuiCallManager(nullptr);
  manager->Shutdown();
  manager->Release();
}

// Foreground work stops the workers through the activity level; the jobs
// wait in the queue and run once the level is raised again.
TEST(MediaScanEngine, WorkersStandStillAtLevelZeroAndGoOnAfterwards) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Held", 1);
  const std::string dir = Scratch("held");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  ASSERT_TRUE(engine->ApplyActivityLevel(0, 10000));
  const LONG held = engine->GetHeldWakeCount();
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Held").c_str(), 0x01, false));
  // Held: a worker is woken for the job and goes back to waiting; the
  // queue is not worked on.
  ASSERT_TRUE(WaitFor([&] { return engine->GetHeldWakeCount() > held; }, 10000));
  EXPECT_TRUE(engine->HasPendingJobs());
  EXPECT_EQ(0u, IsqlRows(FileNameOf(corpus[0].relative)).size());
  ASSERT_TRUE(engine->ApplyActivityLevel(2, 10000));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  EXPECT_FALSE(engine->HasPendingJobs());
  for (const CorpusFile& file : corpus) EXPECT_EQ(1u, IsqlRows(FileNameOf(file.relative)).size()) << file.relative;
}

// The same through the background-activity controller, as foreground work
// asks for it.
TEST(MediaScanEngine, TheActivityControllerSuspendsAndResumesTheWorkers) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Quiet", 1);
  const std::string dir = Scratch("quiet");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  CBkgActivityController* controller = CBkgActivityController::GetInstance();
  ASSERT_TRUE(controller->Suspend(FALSE));
  const LONG held = engine->GetHeldWakeCount();
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Quiet").c_str(), 0x01, false));
  ASSERT_TRUE(WaitFor([&] { return engine->GetHeldWakeCount() > held; }, 10000));
  EXPECT_TRUE(engine->HasPendingJobs());
  EXPECT_EQ(0u, IsqlRows(FileNameOf(corpus[0].relative)).size());
  controller->Resume();
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  for (const CorpusFile& file : corpus) EXPECT_EQ(1u, IsqlRows(FileNameOf(file.relative)).size()) << file.relative;
}

namespace {

// A callback called on the worker that asks, from a thread of its own,
// whether the engine's queue lock is free while it runs: a callback that
// waits for another thread of the engine's must not wait for ever.
class CLockProbeCallback : public CMediaScanEngineCallback {
 public:
  explicit CLockProbeCallback(CMediaScanEngine2* engine) : m_engine(engine) {}
  void OnScanEvent(const CFileInfo&, int, int jobKind, int result) override {
    auto asked = std::async(std::launch::async, [engine = m_engine] { return engine->HasPendingJobs(); });
    const bool free = asked.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back({jobKind, result, free});
    m_asked.push_back(std::move(asked));  // waited for with the callback's end
  }
  struct SEvent {
    int jobKind, result;
    bool lockFree;
  };
  std::vector<SEvent> Events() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_events;
  }

 private:
  CMediaScanEngine2* m_engine;
  std::mutex m_lock;
  std::vector<SEvent> m_events;
  std::vector<std::future<bool>> m_asked;
};

// An analysis that does not return until released (60 s at most): a worker
// stuck in work that does not look at a cancel.
std::mutex g_stuckLock;
std::condition_variable g_stuckCv;
int g_stuckEntered = 0;
bool g_stuckReleased = false;
bool g_stuckLeft = false;
bool StuckAnalysis(int) {
  std::unique_lock<std::mutex> lock(g_stuckLock);
  ++g_stuckEntered;
  g_stuckCv.notify_all();
  g_stuckCv.wait_for(lock, std::chrono::seconds(60), [] { return g_stuckReleased; });
  g_stuckLeft = true;
  g_stuckCv.notify_all();
  return false;
}

// Installs the stuck analysis and hands a worker an item of it; the worker
// is in the analysis on return. The destructor lets it go and waits until
// it left.
class CStuckWorker {
 public:
  explicit CStuckWorker(CMediaScanEngine2* engine, int fileId = 4711) {
    {
      std::lock_guard<std::mutex> lock(g_stuckLock);
      g_stuckEntered = 0;
      g_stuckReleased = false;
      g_stuckLeft = false;
    }
    CMediaScanEngine2::SetScanFileAnalyser(&StuckAnalysis);
    TScanRef<CMSM_ScanFile> bulk(new CMSM_ScanFile(), false);
    CMSM_Bulk::CBulkItem item;
    item.fileId = fileId;
    item.options = CMediaScanMessage2::soAnalyse;
    bulk->AddItem(item, false);
    EXPECT_TRUE(engine->AddMessage(bulk.Get(), true, false));
    std::unique_lock<std::mutex> lock(g_stuckLock);
    m_entered = g_stuckCv.wait_for(lock, std::chrono::seconds(30), [] { return g_stuckEntered > 0; });
  }
  ~CStuckWorker() {
    std::unique_lock<std::mutex> lock(g_stuckLock);
    g_stuckReleased = true;
    g_stuckCv.notify_all();
    g_stuckCv.wait_for(lock, std::chrono::seconds(60), [] { return g_stuckLeft || g_stuckEntered == 0; });
    lock.unlock();
    CMediaScanEngine2::SetScanFileAnalyser(nullptr);
  }
  bool Entered() const { return m_entered; }

 private:
  bool m_entered = false;
};

}  // namespace

// The jobs a cancel drops are told to their callbacks, a synchronous one on
// the cancelling thread: with the queue lock released, so that the callback
// may ask the engine from another thread.
TEST(MediaScanEngine, ACancelTellsTheDroppedJobsWithTheQueueLockFree) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::string dir = Scratch("dropped");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  for (bool abort : {false, true}) {
    // Held: the jobs stay queued until the cancel drops them.
    ASSERT_TRUE(engine->ApplyActivityLevel(0, 10000));
    TScanRef<CLockProbeCallback> callback(new CLockProbeCallback(engine), false);
    TScanRef<CMSM_LoadFile> job(new CMSM_LoadFile(), false);
    job->SetPath(DrivePath(abort ? "Dropped/b.mp3" : "Dropped/a.mp3").c_str());
    job->SetCallback(callback.Get());
    job->SetFlags(CMediaScanMessage2::mfSynchronousCallback);
    ASSERT_TRUE(engine->AddMessage(job.Get(), true, false));
    if (abort)
      engine->Abort();
    else
      EXPECT_TRUE(engine->CancelAll());
    const auto events = callback->Events();
    ASSERT_EQ(1u, events.size()) << abort;
    EXPECT_EQ(4, events[0].jobKind);
    EXPECT_EQ(4, events[0].result);
    EXPECT_TRUE(events[0].lockFree) << (abort ? "Abort" : "CancelAll");
    ASSERT_TRUE(engine->ApplyActivityLevel(2, 10000));
    ASSERT_TRUE(engine->WaitUntilIdle(60000));
  }
}

// An abort stops the scan that runs, not the ones queued after it: the
// next folder check brings its files into the library.
TEST(MediaScanEngine, AScanQueuedAfterAnAbortRuns) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Later", 1);
  const std::string dir = Scratch("later");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  engine->Abort();
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  ASSERT_TRUE(engine->AddFolderCheck(DrivePath("Later").c_str(), CMediaScanMessage2::soRecursive, false));
  ASSERT_TRUE(engine->WaitUntilIdle(120000));
  for (const CorpusFile& file : corpus) EXPECT_EQ(1u, IsqlRows(FileNameOf(file.relative)).size()) << file.relative;
}

// A worker stuck in work that does not look at the cancel holds neither a
// cancel nor the engine's end longer than their limits; the cancel says it
// did not stop them all, and the stuck worker ends the engine when it gets
// free.
TEST(MediaScanEngine, AStuckWorkerHoldsACancelAndTheEndOnlyForTheirLimits) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::string dir = Scratch("stuck");
  auto scope = std::make_unique<EngineScope>(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope->Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  CStuckWorker stuck(engine);
  ASSERT_TRUE(stuck.Entered());
  auto cancel = std::async(std::launch::async, [engine] { return engine->CancelAll(500); });
  ASSERT_EQ(std::future_status::ready, cancel.wait_for(std::chrono::seconds(20))) << "the cancel waits for the worker";
  EXPECT_FALSE(cancel.get());
  // The engine takes jobs again after the cancel.
  TScanRef<CMSM_LoadFile> job(new CMSM_LoadFile(), false);
  job->SetPath(DrivePath("Stuck/fehlt.mp3").c_str());
  EXPECT_TRUE(engine->AddMessage(job.Get(), true, false));
  // The end: Shutdown and the last Release.
  auto end = std::async(std::launch::async, [&scope] { scope.reset(); });
  const auto limit = std::chrono::milliseconds(CMediaScanEngine2::kStopWaitMs) + std::chrono::seconds(15);
  ASSERT_EQ(std::future_status::ready, end.wait_for(limit)) << "the end waits for the worker";
  // A new engine starts beside the one the stuck worker still holds.
  EngineScope again(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* next = again.Engine();
  ASSERT_NE(nullptr, next);
  EXPECT_TRUE(next->WaitUntilIdle(60000));
}

// A file job whose analysis item the engine refuses (the file is in an
// analysis right now) did not do what it was asked: it ends with 4 and no
// file id, not as read.
TEST(MediaScanEngine, AFileJobWhoseAnalysisIsRefusedEndsAsNotDone) {
  if (!HaveTools()) GTEST_SKIP() << "encoders, isql-fb or mutagen missing";
  const std::vector<CorpusFile> corpus = MakeCorpus("Refused", 1);
  const std::string dir = Scratch("refused");
  EngineScope scope(dir + "/UnfinishedScanJobs2.ini");
  CMediaScanEngine2* engine = scope.Engine();
  ASSERT_NE(nullptr, engine);
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  const std::wstring path = DrivePath(corpus[0].relative);
  TScanRef<CRecordingCallback> read(new CRecordingCallback(), false);
  ASSERT_TRUE(engine->AddPathJob(
      path.c_str(), 0, CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback, read.Get()));
  ASSERT_TRUE(engine->WaitUntilIdle(60000));
  ASSERT_EQ(1u, read->Events().size());
  const int fileId = read->Events()[0].fileId;
  ASSERT_GT(fileId, 0);
  CStuckWorker stuck(engine, fileId);
  ASSERT_TRUE(stuck.Entered());
  TScanRef<CRecordingCallback> again(new CRecordingCallback(), false);
  ASSERT_TRUE(engine->AddPathJob(path.c_str(), CMediaScanMessage2::soAnalyse | CMediaScanMessage2::soAnalyseAgain,
                                 CMediaScanMessage2::mfInheritCallback | CMediaScanMessage2::mfSynchronousCallback,
                                 again.Get()));
  ASSERT_TRUE(skintest::PumpUntil(
      [&] {
        const auto events = again->Events();
        return std::any_of(events.begin(), events.end(), [](const auto& e) { return e.jobKind == 4; });
      },
      30000));
  const auto events = again->Events();
  auto own = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.jobKind == 4; });
  EXPECT_EQ(4, own->result);
  EXPECT_EQ(-1, own->fileId);
}
