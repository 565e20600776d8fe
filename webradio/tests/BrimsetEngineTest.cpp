// The song scan's engine: the jobs it starts in turn from genre to genre,
// how it sets them up, its wish list file, and a scan over two loopback
// stations that records the wished song where it begins and nothing else.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "conversion/JobList.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "webradio/StationManager.h"
#include "webradio/recording/BrimsetEngine.h"
#include "webradio/recording/BrimsetWishList.h"

namespace {

using sonvera::inet::testing::LoopbackServer;
using sonvera::testing::RunTool;
using Clock = std::chrono::steady_clock;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string MetaBlock(const std::string& title) {
  std::string text = "StreamTitle='" + title + "';";
  text.resize((text.size() + 15) / 16 * 16, '\0');
  return std::string(1, char(text.size() / 16)) + text;
}

// The MP3 with a block every `metaint` bytes naming the title whose change
// lies at or before the block.
std::string IcyStream(const std::string& mp3, size_t metaint, const std::vector<std::pair<size_t, std::string>>& titles) {
  std::string body = "ICY 200 OK\r\nicy-name:Loopback\r\nicy-metaint:" + std::to_string(metaint) + "\r\n\r\n";
  for (size_t at = 0; at < mp3.size(); at += metaint) {
    body += mp3.substr(at, metaint);
    if (at + metaint >= mp3.size()) break;
    std::string title;
    for (const auto& [start, name] : titles)
      if (start <= at + metaint) title = name;
    body += MetaBlock(title);
  }
  return body;
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::wstring> LogTexts(CJob* job) {
  std::vector<std::wstring> texts;
  for (const CXmlLogItem& item : job->Log.GetEntries()) texts.emplace_back(item.Value.GetString());
  return texts;
}

CWebRadioMetaInfo Song(const wchar_t* author, const wchar_t* title) {
  CWebRadioMetaInfo info;
  info.author = author;
  info.title = title;
  return info;
}

struct Recorded {
  std::wstring path;
  int format;
  std::wstring text;
};
std::mutex g_recordedLock;
std::vector<Recorded> g_recorded;
void Sink(const std::wstring& path, int format, const std::wstring& text, bool) {
  std::lock_guard<std::mutex> hold(g_recordedLock);
  g_recorded.push_back(Recorded{path, format, text});
}

class BrimsetEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sonvera::testing::TestRoot() + "/webradio-brimset-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    CBrimsetEngine::RecordingPath() = OvOSAL::OvString(sonvera::win32::HostToMappedPath(dir_ + "/Brimset").c_str());
    CBrimsetEngine::MaxSimultaneousStations() = 5;
    CBrimsetEngine::UseWhiteList() = 0;
    engine_ = CBrimsetEngine::GetInstance();
    ASSERT_NE(engine_, nullptr);
    engine_->GetWishList().RemoveAll();
    CJobList::GetInstance()->RemoveAll();
  }
  void TearDown() override {
    engine_->StopScan();
    engine_->GetWishList().RemoveAll();
    CStationManager::GetInstance()->DeleteEntries(genreGuids_);
    CJobList::GetInstance()->RemoveAll();
    CJobWebRadio::SetRecordingSink(nullptr);
  }
  // A genre of the song-scan folder with stations at the addresses.
  CRadioDef AddGenre(const std::wstring& name, const std::vector<std::string>& addresses) {
    CStationManager* manager = CStationManager::GetInstance();
    CRadioDef genre;
    genre.guid = CStationManager::NewGuid();
    genre.parent = CStationManager::SongScanFolder();
    genre.kind = CRadioDef::eKindFolder;
    genre.name = name;
    EXPECT_TRUE(manager->AddEntry(genre));
    genreGuids_.push_back(genre.guid);
    for (size_t i = 0; i < addresses.size(); ++i) {
      CRadioDef station;
      station.guid = CStationManager::NewGuid();
      station.parent = genre.guid;
      station.kind = CRadioDef::eKindMP3;
      station.name = name + L" " + std::to_wstring(i + 1);
      station.address = addresses[i];
      EXPECT_TRUE(manager->AddEntry(station));
    }
    return genre;
  }
  std::string dir_;
  CBrimsetEngine* engine_ = nullptr;
  std::vector<GUID> genreGuids_;
};

// "MaxNumSimultaneousStations" jobs are handed to the job list, taken in
// turn from genre to genre (a genre with none left is passed over); the
// others wait unstarted. The stop stops the started ones by hand and takes
// them out of the job list; the others go without a word.
TEST_F(BrimsetEngineTest, StartsTheStationsInTurnFromGenreToGenre) {
  struct Case {
    int limit;
    std::vector<int> sizes;
    std::vector<std::wstring> started;
  };
  const Case cases[] = {
      {5, {4, 10}, {L"A 1", L"B 1", L"A 2", L"B 2", L"A 3"}},
      {5, {2, 1}, {L"A 1", L"A 2", L"B 1"}},
      {3, {1, 4}, {L"A 1", L"B 1", L"B 2"}},
      {4, {1, 1, 3}, {L"A 1", L"B 1", L"C 1", L"C 2"}},
      {2, {0, 3}, {L"B 1", L"B 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    CBrimsetEngine::MaxSimultaneousStations() = c.limit;
    std::vector<CRadioDef> genres;
    int total = 0;
    for (size_t g = 0; g < c.sizes.size(); ++g) {
      std::vector<std::string> addresses;
      for (int i = 0; i < c.sizes[g]; ++i) addresses.push_back("http://127.0.0.1:9/" + std::to_string(g * 100 + i));
      genres.push_back(AddGenre(std::wstring(1, wchar_t(L'A' + g)), addresses));
      total += c.sizes[g];
    }
    EXPECT_EQ(engine_->StartScan(genres), static_cast<int>(c.started.size()));
    EXPECT_TRUE(engine_->IsRunning());
    std::vector<std::wstring> listed;
    for (CJob* job : CJobList::GetInstance()->GetJobs()) {
      listed.emplace_back(job->Name.GetString());
      EXPECT_TRUE(job->IsStartRequested());
      job->Release();
    }
    EXPECT_EQ(listed, c.started);
    const auto entries = engine_->GetEntries();
    ASSERT_EQ(entries.size(), static_cast<size_t>(total));
    std::vector<CJobWebRadio*> jobs;
    for (const auto& entry : entries) {
      const bool started = std::find(c.started.begin(), c.started.end(), entry.job->Name.GetString()) != c.started.end();
      EXPECT_EQ(entry.state, started ? CBrimsetEngine::eEntryStarted : CBrimsetEngine::eEntryCreated);
      EXPECT_EQ(entry.genre, entry.job->GetStation().name.substr(0, 1));
      entry.job->AddRef();
      jobs.push_back(entry.job);
    }
    engine_->StopScan();
    EXPECT_FALSE(engine_->IsRunning());
    EXPECT_TRUE(engine_->GetEntries().empty());
    EXPECT_EQ(CJobList::GetInstance()->GetCount(), 0u);
    for (CJobWebRadio* job : jobs) {
      const bool started = std::find(c.started.begin(), c.started.end(), job->Name.GetString()) != c.started.end();
      EXPECT_EQ(LogTexts(job), started ? std::vector<std::wstring>{L"Der Timer wurde manuell gestoppt."}
                                       : std::vector<std::wstring>{});
      EXPECT_FALSE(job->IsStartRequested());
      EXPECT_EQ(job->GetRefCount(), 1) << "the engine and the job list let the job go";
      job->Release();
    }
    CStationManager::GetInstance()->DeleteEntries(genreGuids_);
    genreGuids_.clear();
  }
  // No genre: nothing starts and the state stays.
  EXPECT_EQ(engine_->StartScan({}), 0);
  EXPECT_FALSE(engine_->IsRunning());
}

// A job of the scan records into the scan's folder, cut at title changes,
// for the library under 103 with its genre, without schedule; it uses the
// wish list only when that is wanted and holds songs.
TEST_F(BrimsetEngineTest, AJobIsSetUpForTheScan) {
  struct Case {
    bool useWhiteList;
    bool wishes;
    bool usesLists;
  };
  const Case cases[] = {{false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.useWhiteList << c.wishes);
    CBrimsetEngine::UseWhiteList() = c.useWhiteList ? 1 : 0;
    engine_->GetWishList().RemoveAll();
    if (c.wishes) engine_->GetWishList().Add(Song(L"Wunsch", L"Titel"));
    CRadioDef station;
    station.name = L"Sender";
    station.address = "http://127.0.0.1:9/s";
    CBrimsetJob job(station);
    job.AddRef();
    job.UseTimer = true;
    job.GetOptions().IDTagCut = false;
    job.GetOptions().UseRecordingLists = !c.usesLists;
    engine_->ConfigureJob(job, L"Hard Rock");
    const CWebRadioOptions& options = job.GetOptions();
    EXPECT_EQ(options.RecordDir, sonvera::win32::HostToMappedPath(dir_ + "/Brimset"));
    EXPECT_TRUE(options.IDTagCut);
    EXPECT_EQ(options.TargetFormat, CBrimsetEngine::kTargetFormat);
    EXPECT_EQ(options.TargetFormatText, L"Hard Rock");
    EXPECT_FALSE(job.UseTimer);
    EXPECT_EQ(options.UseRecordingLists, c.usesLists);
    EXPECT_EQ(options.RecordingWhiteList.GetCount(), c.usesLists ? 1u : 0u);
  }
}

// The scan's jobs never go into the job list's file.
TEST_F(BrimsetEngineTest, TheScansJobsStayOutOfTheJobListFile) {
  CRadioDef station;
  station.name = L"Sender";
  station.address = "http://127.0.0.1:9/s";
  CJobList list;
  auto* job = new CBrimsetJob(station);
  job->AddRef();
  list.AddTail(job);
  job->Release();
  const std::string file = dir_ + "/JobList.xml";
  ASSERT_TRUE(list.Save(CString(sonvera::win32::HostToMappedPath(file).c_str())));
  const auto count = RunTool({"xmllint", "--xpath", "count(//Job)", file});
  EXPECT_EQ(count.out.substr(0, count.out.find('\n')), "0") << count.err;
}

// "Brimset.xml": the wish list below "document", judged by xmllint and read
// back; a damaged or foreign file gives an empty list.
TEST_F(BrimsetEngineTest, TheWishListGoesThroughItsFile) {
  engine_->GetWishList().Add(Song(L"Anna & Bert", L"<Eins>"));
  engine_->GetWishList().Add(Song(L"*", L"Zw?i"));
  const std::string file = dir_ + "/Brimset.xml";
  const std::wstring path = sonvera::win32::HostToMappedPath(file);
  ASSERT_TRUE(engine_->SaveWishList(path));
  const auto titles =
      RunTool({"xmllint", "--xpath", "string(/document/RecordingWhiteList/WebRadioMetaInfo[1]/@Title)", file});
  EXPECT_EQ(titles.out.substr(0, titles.out.find('\n')), "<Eins>") << titles.err;
  engine_->GetWishList().RemoveAll();
  ASSERT_TRUE(engine_->LoadWishList(path));
  const auto read = engine_->GetWishList().GetEntries();
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].author, L"Anna & Bert");
  EXPECT_EQ(read[1].title, L"Zw?i");
  const char* damaged[] = {"", "<document><RecordingWhiteList><WebRadioMetaInfo Title='x'/>",
                           "<other><RecordingWhiteList><WebRadioMetaInfo Title='x'/></RecordingWhiteList></other>"};
  for (const char* text : damaged) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    EXPECT_FALSE(engine_->LoadWishList(path)) << text;
    EXPECT_TRUE(engine_->GetWishList().IsEmpty()) << text;
  }
  EXPECT_FALSE(engine_->LoadWishList(sonvera::win32::HostToMappedPath(dir_ + "/missing.xml")));
}

// A scan over two loopback stations of one genre: the wished song (72
// seconds, the library takes none shorter than 70) begins on the second
// station; it is recorded into one file from its first block on, tagged
// (mutagen) and as long as its span (ffprobe), handed to the library under
// 103 with the genre; the other titles get no file.
TEST_F(BrimsetEngineTest, AScanRecordsTheWishedSongWhereItBegins) {
  const std::string wav = dir_ + "/tone.wav", mp3File = dir_ + "/tone.mp3";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "80", "sine", "440"}).exitCode, 0);
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", wav, mp3File}).exitCode, 0);
  const std::string mp3 = ReadBytes(mp3File);
  const size_t songEnd = 40000 + 72 * 16000;
  ASSERT_GT(mp3.size(), songEnd + 40000);
  const size_t metaint = 4000;
  const std::string first = IcyStream(mp3, metaint, {{4000, "Anna - Eins"}, {48000, "Bert - Zwei"}});
  const std::string second =
      IcyStream(mp3, metaint, {{4000, "Carl - Drei"}, {40000, "Wunsch - Titel"}, {songEnd, "Dora - Vier"}});
  LoopbackServer one([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { LoopbackServer::Send(fd, first); });
  LoopbackServer two([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { LoopbackServer::Send(fd, second); });
  {
    std::lock_guard<std::mutex> hold(g_recordedLock);
    g_recorded.clear();
  }
  CJobWebRadio::SetRecordingSink(&Sink);
  CBrimsetEngine::UseWhiteList() = 1;
  engine_->GetWishList().Add(Song(L"wunsch", L"titel"));
  const CRadioDef genre = AddGenre(L"Pop Rock", {one.Url("/eins"), two.Url("/zwei")});
  ASSERT_EQ(engine_->StartScan({genre}), 2);
  // The job list's worker step starts them.
  CJobList::GetInstance()->Step(COleDateTime::GetCurrentTime());
  const auto entries = engine_->GetEntries();
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& entry : entries) ASSERT_TRUE(entry.job->IsRunning()) << LogTexts(entry.job).size();
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (const auto& entry : entries)
    while (entry.job->GetStreamStatus() == eWebRadioPlaying && Clock::now() - start < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  engine_->StopScan();
  const std::string folder = dir_ + "/Brimset";
  ASSERT_EQ(FilesIn(folder), std::vector<std::string>{"Wunsch - Titel.mp3"});
  const std::string path = folder + "/Wunsch - Titel.mp3";
  const auto results = engine_->GetResults();
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results.back().path, sonvera::win32::HostToMappedPath(path));
  EXPECT_EQ(results.back().genre, L"Pop Rock");
  const auto tag = RunTool({"/usr/bin/python3", "-c",
                            "import sys, mutagen.id3 as m; t = m.ID3(sys.argv[1]); "
                            "print(t['TPE1'].text[0] + ' - ' + t['TIT2'].text[0] + ' / ' + t['TALB'].text[0])",
                            path});
  // The album the stream gives the title.
  EXPECT_EQ(tag.out.substr(0, tag.out.find('\n')), "Wunsch - Titel / Webradio - Wunsch") << tag.err;
  const auto duration =
      RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path});
  EXPECT_NEAR(std::atof(duration.out.c_str()), double(songEnd - 40000) / 16000.0, 0.06);
  std::lock_guard<std::mutex> hold(g_recordedLock);
  ASSERT_EQ(g_recorded.size(), 1u);
  EXPECT_EQ(g_recorded[0].path, sonvera::win32::HostToMappedPath(path));
  EXPECT_EQ(g_recorded[0].format, CBrimsetEngine::kTargetFormat);
  EXPECT_EQ(g_recorded[0].text, L"Pop Rock");
}

// A wished song (72 seconds) that the next title cuts off is whole while
// the scan goes on: the job list's next tick hands it to the library (103
// and the genre) and makes it a result, long before the stop; the
// unwished title after it gets no file and the stop adds nothing.
TEST_F(BrimsetEngineTest, ASongCutOffByTheNextTitleIsAResultWhileTheScanRuns) {
  const std::string wav = dir_ + "/tone.wav", mp3File = dir_ + "/tone.mp3";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "80", "sine", "440"}).exitCode, 0);
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", wav, mp3File}).exitCode, 0);
  const std::string mp3 = ReadBytes(mp3File);
  const size_t songEnd = 24000 + 72 * 16000;
  ASSERT_GT(mp3.size(), songEnd + 32000);
  const std::string body =
      IcyStream(mp3, 4000, {{4000, "Carl - Drei"}, {24000, "Wunsch - Titel"}, {songEnd, "Dora - Vier"}});
  // The stream's titles wait for the first step to end: on loopback they
  // would otherwise be over before that step's own hand-over of finished
  // titles (the step starts the job and waits for the stream's header).
  std::atomic<bool> stepped{false};
  LoopbackServer one([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    const size_t header = body.find("\r\n\r\n") + 4;
    LoopbackServer::Send(fd, body.substr(0, header));
    const auto asked = Clock::now();
    while (!stepped.load() && Clock::now() - asked < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    LoopbackServer::Send(fd, body.substr(header));
  });
  {
    std::lock_guard<std::mutex> hold(g_recordedLock);
    g_recorded.clear();
  }
  CJobWebRadio::SetRecordingSink(&Sink);
  CBrimsetEngine::UseWhiteList() = 1;
  engine_->GetWishList().Add(Song(L"Wunsch", L"Titel"));
  const CRadioDef genre = AddGenre(L"Jazz Funk", {one.Url("/eins")});
  // Earlier scans' results stay the engine's.
  const size_t before = engine_->GetResults().size();
  ASSERT_EQ(engine_->StartScan({genre}), 1);
  CJobList::GetInstance()->Step(COleDateTime::GetCurrentTime());
  stepped = true;
  const auto entries = engine_->GetEntries();
  ASSERT_EQ(entries.size(), 1u);
  CJobWebRadio* job = entries[0].job;
  ASSERT_TRUE(job->IsRunning());
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  while (job->GetStreamStatus() == eWebRadioPlaying && Clock::now() - start < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The stream has sent everything; the job still records.
  ASSERT_TRUE(job->IsRunning());
  EXPECT_EQ(engine_->GetResults().size(), before);
  CJobList::GetInstance()->Step(COleDateTime::GetCurrentTime());
  EXPECT_TRUE(job->IsRunning());
  EXPECT_TRUE(engine_->IsRunning());
  const std::string path = dir_ + "/Brimset/Wunsch - Titel.mp3";
  const auto results = engine_->GetResults();
  ASSERT_EQ(results.size(), before + 1);
  EXPECT_EQ(results.back().path, sonvera::win32::HostToMappedPath(path));
  EXPECT_EQ(results.back().genre, L"Jazz Funk");
  {
    std::lock_guard<std::mutex> hold(g_recordedLock);
    ASSERT_EQ(g_recorded.size(), 1u);
    EXPECT_EQ(g_recorded[0].path, sonvera::win32::HostToMappedPath(path));
    EXPECT_EQ(g_recorded[0].format, CBrimsetEngine::kTargetFormat);
    EXPECT_EQ(g_recorded[0].text, L"Jazz Funk");
  }
  // Whole when handed on: its span between the two changes, its trailer.
  const auto duration =
      RunTool({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", path});
  EXPECT_NEAR(std::atof(duration.out.c_str()), double(songEnd - 24000) / 16000.0, 0.06);
  engine_->StopScan();
  EXPECT_EQ(FilesIn(dir_ + "/Brimset"), std::vector<std::string>{"Wunsch - Titel.mp3"});
  EXPECT_EQ(engine_->GetResults().size(), before + 1);
  std::lock_guard<std::mutex> hold(g_recordedLock);
  EXPECT_EQ(g_recorded.size(), 1u);
}

}  // namespace
