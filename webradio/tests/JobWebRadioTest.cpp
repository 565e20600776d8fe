// The recording job against a loopback station: the station sends an MP3
// with a title change inside it; the job records one file per title, named
// after it, each led by a tag that python3-mutagen reads, each as long as
// the span between its changes (ffprobe), and the files' audio, in order, is
// what the station sent from its first title on. Names made from titles
// keep inside the folder.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>
#include <algorithm>
#include <atomic>
#include <map>

#include "conversion/JobList.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "webradio/recording/JobWebRadio.h"
#include "webradio/streams/RecordingFileName.h"
#include "webradio/streams/WebRadioStreamBase.h"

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

// The MP3 as a station sends it: a block every `metaint` bytes, each
// naming the title whose change lies at or before its position.
std::string IcyBody(const std::string& mp3, size_t metaint, const std::vector<std::pair<size_t, std::string>>& titles,
                    size_t from = 0) {
  std::string body;
  for (size_t at = from; at < mp3.size(); at += metaint) {
    body += mp3.substr(at, metaint);
    if (at + metaint >= mp3.size()) break;
    std::string title;
    for (const auto& [start, name] : titles)
      if (start <= at + metaint) title = name;
    body += MetaBlock(title);
  }
  return body;
}

std::string IcyHead(size_t metaint) {
  return "ICY 200 OK\r\nicy-name:Loopback FM\r\nicy-metaint:" + std::to_string(metaint) + "\r\n\r\n";
}

std::vector<std::wstring> LogTexts(CJob* job) {
  std::vector<std::wstring> texts;
  for (const CXmlLogItem& item : job->Log.GetEntries()) texts.emplace_back(item.Value.GetString());
  return texts;
}

std::string ToneMp3(const std::string& dir, const std::string& seconds) {
  const std::string wav = dir + "/tone.wav", mp3File = dir + "/tone.mp3";
  if (RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", seconds, "sine", "440"}).exitCode != 0)
    return "";
  if (RunTool({"lame", "--quiet", "-b", "128", wav, mp3File}).exitCode != 0) return "";
  return ReadBytes(mp3File);
}

// The files of a folder, by name.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Artist and title of a file's leading tag, as mutagen reads them.
std::string TagOf(const std::string& path) {
  const auto r = RunTool({"/usr/bin/python3", "-c",
                          "import sys, mutagen.id3 as m; t = m.ID3(sys.argv[1]); "
                          "print(t['TPE1'].text[0] + ' - ' + t['TIT2'].text[0])",
                          path});
  return r.out.substr(0, r.out.find('\n'));
}

// The one rule of recordings' file names (a title's, the station's).
TEST(RecordingFileName, NamesFromTitlesKeepInsideTheFolder) {
  struct Case {
    const wchar_t *raw, *name;
  };
  const Case cases[] = {
      {L"Artist - Title", L"Artist - Title"},
      {L"News", L"News"},
      {L"..\\..\\Windows - x", L"____Windows - x"},
      {L"a/b - c:d*e?", L"a_b - c_d_e_"},
      {L"..", L"_"},
      {L"  ", L"Webradio"},
      {L"Ende.", L"Ende"},
      {L" Sender\tEins <live>|", L"Sender_Eins _live__"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CleanRecordingFileName(c.raw), c.name) << sonvera::win32::WideToUtf8(c.raw);
  EXPECT_EQ(CleanRecordingFileName(std::wstring(300, L'x')), std::wstring(200, L'x'));
}

class JobWebRadioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = sonvera::testing::TestRoot() + "/webradio-job-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    CJobWebRadio::SetRecordFolder(sonvera::win32::HostToMappedPath(dir_ + "/Aufnahmen"));
  }
  void TearDown() override { CJobWebRadio::SetRecordFolder(L""); }
  std::string dir_;
};

std::string Probe(const std::string& path, const std::string& entry) {
  const auto r = RunTool({"ffprobe", "-v", "error", "-show_entries", entry, "-of", "default=nw=1:nk=1", path});
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The sound's length by its frames, as ffprobe counts them (1152 samples
// at 44100 Hz each): tags, trailers and an encoder's info frame are no
// sound.
double Seconds(const std::string& path) {
  const auto r = RunTool({"ffprobe", "-v", "error", "-count_packets", "-select_streams", "a:0", "-show_entries",
                          "stream=nb_read_packets", "-of", "default=nw=1:nk=1", path});
  return std::atof(r.out.c_str()) * 1152.0 / 44100.0;
}

// The file a short title gets (artist and title ten characters or less):
// the station's name, its first 16 characters, and today's date, with
// "_001" ... for the second and later ones.
std::string ShortTitleFile(const std::string& station, int n) {
  char date[16];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(date, sizeof(date), "%y-%m-%d", &local);
  char suffix[16] = "";
  if (n > 0) std::snprintf(suffix, sizeof(suffix), "_%03d", n);
  return station.substr(0, 16) + "_" + date + suffix + ".mp3";
}

// Which kept recordings the library takes: every one of an ordinary
// registration; of the song scan's (103) only whole songs of at least 70
// seconds, none cut off by the recording's end.
TEST(JobWebRadioLibrary, TheSongScansRecordingsAreTakenOnlyAsWholeSongsOfSeventySeconds) {
  struct Case {
    int format;
    bool chainFinished;
    int64_t samples;
    bool taken;
  };
  const Case cases[] = {
      {104, false, 44100, true},       {104, true, 44100, true},        {103, false, 3087000, true},
      {103, false, 3086999, false},    {103, false, 69 * 44100, false}, {103, true, 10 * 3087000, false},
      {103, true, 44100, false},       {0, true, 0, true},
  };
  for (const Case& c : cases) {
    TimeShiftKeptFile file;
    file.chainFinished = c.chainFinished;
    file.lengthSamples = c.samples;
    EXPECT_EQ(CJobWebRadio::TakesIntoLibrary(c.format, file), c.taken)
        << c.format << (c.chainFinished ? " cut off " : " whole ") << c.samples;
  }
}

TEST_F(JobWebRadioTest, ARecordingIsCutIntoOneTaggedFilePerTitle) {
  const std::string wav = dir_ + "/a.wav", mp3File = dir_ + "/a.mp3";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "8", "sine", "440"}).exitCode, 0);
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", wav, mp3File}).exitCode, 0);
  const std::string mp3 = ReadBytes(mp3File);
  ASSERT_GT(mp3.size(), 100000u);
  // Blocks every 4000 bytes: the first says "Erster - Titel" up to byte
  // 60000, the ones from there on "Zweiter - Song".
  const size_t metaint = 4000, change = 60000;
  std::string body;
  for (size_t at = 0; at < mp3.size(); at += metaint) {
    body += mp3.substr(at, metaint);
    if (at + metaint < mp3.size()) body += MetaBlock(at + metaint < change ? "Erster - Titel" : "Zweiter - Song");
  }
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "ICY 200 OK\r\nicy-name:Loopback FM\r\nicy-metaint:" + std::to_string(metaint) +
                                 "\r\n\r\n" + body);
  });
  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.name = L"Loopback FM";
  station.address = server.Url("/rec");
  auto* job = new CJobWebRadio(station);
  job->AddRef();
  job->GetOptions().IDTagCut = true;
  job->StartJob();
  ASSERT_TRUE(job->IsRunning());
  // The station ends after its MP3: the job stops then (before the stream
  // would connect again).
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  while (job->GetStreamStatus() == eWebRadioPlaying && Clock::now() - start < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  job->StopJob();
  EXPECT_FALSE(job->IsRunning());
  const std::vector<std::wstring> files = job->GetRecordedFiles();
  job->Release();

  ASSERT_EQ(files.size(), 2u);
  const std::string folder = dir_ + "/Aufnahmen/";
  const std::string first = folder + "Erster - Titel.mp3", second = folder + "Zweiter - Song.mp3";
  ASSERT_TRUE(std::filesystem::exists(first));
  ASSERT_TRUE(std::filesystem::exists(second));
  // The tags, as mutagen reads them.
  for (const auto& [path, artist, title] :
       {std::tuple<std::string, std::string, std::string>{first, "Erster", "Titel"}, {second, "Zweiter", "Song"}}) {
    const auto r = RunTool({"/usr/bin/python3", "-c",
                            "import sys, mutagen.id3 as m; t = m.ID3(sys.argv[1]); "
                            "print(t['TPE1'].text[0]); print(t['TIT2'].text[0]); print(t['TALB'].text[0]); "
                            "print(t.size)",
                            path});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream lines(r.out);
    std::string a, t, album, size;
    std::getline(lines, a);
    std::getline(lines, t);
    std::getline(lines, album);
    std::getline(lines, size);
    EXPECT_EQ(a, artist);
    EXPECT_EQ(t, title);
    // The stream's album for the title.
    EXPECT_EQ(album, "Webradio - " + artist);
  }
  // The audio between the leading tag and the meta trailer: what the
  // station sent from its first block on, cut where the title changed. The
  // trailer, cut out by its layout (an ID3v2 tag reaching the 14-byte
  // marker at the end, its PRIV frame's text up to the zero), is XML that
  // xmllint reads: the time shift's "Region-Anfang", then the file's title,
  // both where the sound begins behind the leading tag.
  auto synchsafe = [](const std::string& b, size_t at) {
    return (size_t(b[at] & 0x7F) << 21) | (size_t(b[at + 1] & 0x7F) << 14) | (size_t(b[at + 2] & 0x7F) << 7) |
           size_t(b[at + 3] & 0x7F);
  };
  auto audioOf = [&](const std::string& path, const std::string& artist, const std::string& title) {
    const std::string bytes = ReadBytes(path);
    if (bytes.size() < 10 || bytes.compare(0, 3, "ID3") != 0) return std::string();
    const size_t lead = 10 + synchsafe(bytes, 6);
    const std::string marker("ZuzovUrurEvar\0", 14);
    EXPECT_EQ(bytes.compare(bytes.size() - 14, 14, marker), 0) << "no trailer marker";
    const size_t end = bytes.size() - 14;
    size_t trailer = std::string::npos;
    for (size_t at = end - 20 + 1; at-- > lead && trailer == std::string::npos;)
      if (bytes.compare(at, 3, "ID3") == 0 && at + 10 + synchsafe(bytes, at + 6) == end &&
          bytes.compare(at + 10, 4, "PRIV") == 0)
        trailer = at;
    EXPECT_NE(trailer, std::string::npos) << "no trailer tag before the marker";
    if (trailer == std::string::npos) return std::string();
    const std::string xml = bytes.substr(trailer + 20, bytes.find('\0', trailer + 20) - trailer - 20);
    const std::string xmlPath = path + ".xml";
    std::ofstream(xmlPath, std::ios::binary) << xml;
    const auto lint = RunTool({"xmllint", "--xpath",
                               "concat(count(/WebRadioMetaInfoList/WebRadioMetaInfo), '|', "
                               "//WebRadioMetaInfo[1]/@Title, '|', //WebRadioMetaInfo[1]/@FilePos, '|', "
                               "//WebRadioMetaInfo[2]/@Author, '|', //WebRadioMetaInfo[2]/@Title, '|', "
                               "//WebRadioMetaInfo[2]/@FilePos)",
                               xmlPath});
    EXPECT_EQ(lint.exitCode, 0) << lint.err << xml;
    EXPECT_EQ(lint.out.substr(0, lint.out.find_last_not_of('\n') + 1),
              "2|Region-Anfang|" + std::to_string(lead) + "|" + artist + "|" + title + "|" + std::to_string(lead));
    return bytes.substr(lead, trailer - lead);
  };
  const std::string a = audioOf(first, "Erster", "Titel"), b = audioOf(second, "Zweiter", "Song");
  EXPECT_TRUE(a == mp3.substr(metaint, change - metaint)) << a.size();
  EXPECT_TRUE(b == mp3.substr(change)) << b.size() << " of " << mp3.size() - change;
  // ffprobe: each file lasts the span between its changes (128 kbit/s:
  // 16000 bytes a second), within a frame.
  EXPECT_NEAR(Seconds(first), double(change - metaint) / 16000.0, 0.03);
  EXPECT_NEAR(Seconds(second), double(mp3.size() - change) / 16000.0, 0.06);
  EXPECT_EQ(Probe(first, "stream=codec_name"), "mp3");
}

TEST_F(JobWebRadioTest, AStationThatCannotBeReachedFailsItsStartWithALogEntry) {
  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.name = L"Weg";
  station.address = "http://127.0.0.1:1/none";
  auto* job = new CJobWebRadio(station);
  job->AddRef();
  job->StartJob();
  EXPECT_FALSE(job->IsRunning());
  EXPECT_FALSE(job->CanStart());
  const auto entries = job->Log.GetEntries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(entries[0].Value)),
            L"Fehler - Aufnahme-Stream konnte nicht gestarted werden.");
  job->Release();
}

// A job's listeners that are web-radio listeners hear its start and stop
// before they happen and the change each made; a plain job listener hears
// only the started and stopped calls. A start that fails changed nothing.
TEST_F(JobWebRadioTest, ItsWebRadioListenersHearAStartAndAStopAroundTheChangesTheyMade) {
  const std::string wav = dir_ + "/l.wav", mp3File = dir_ + "/l.mp3";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "3", "sine", "440"}).exitCode, 0);
  ASSERT_EQ(RunTool({"lame", "--quiet", "-b", "128", wav, mp3File}).exitCode, 0);
  const std::string mp3 = ReadBytes(mp3File);
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "ICY 200 OK\r\nicy-name:Loopback FM\r\n\r\n" + mp3);
    for (int i = 0; i < 10 && !s.Hold(1); ++i) {
    }
  });
  struct Heard : CJobListener {
    std::vector<std::string> calls;
    void OnJobStatusText(const CString&) override {}
    void OnJobDestroyed() override {}
    void OnJobStopped() override { calls.push_back("stopped"); }
    void OnJobStarted() override { calls.push_back("started"); }
  };
  struct HeardWebRadio : Heard, CJobWebRadioListener {
    CJobWebRadio* job = nullptr;
    void OnWebRadioJobStartStop(CJobWebRadio* j, int phase) override {
      calls.push_back(j != job ? "another job" : phase == eStarting ? "starting" : "stopping");
    }
    void OnWebRadioJobChanged(CJobWebRadio* j) override { calls.push_back(j != job ? "another job" : "changed"); }
  };
  struct Case {
    const char* what;
    std::string address;
    std::vector<std::string> webRadio, plain;
  };
  const Case cases[] = {
      {"a station that plays", server.Url("/rec"),
       {"starting", "changed", "started", "stopping", "changed", "stopped"}, {"started", "stopped"}},
      {"a station that cannot be reached", "http://127.0.0.1:1/none", {"starting"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRadioDef station;
    station.kind = CRadioDef::eKindMP3;
    station.name = L"Loopback FM";
    station.address = c.address;
    auto* job = new CJobWebRadio(station);
    job->AddRef();
    HeardWebRadio webRadio;
    webRadio.job = job;
    Heard plain;
    job->AddListener(&webRadio);
    job->AddListener(&plain);
    job->StartJob();
    job->StopJob();
    job->RemoveListener(&webRadio);
    job->RemoveListener(&plain);
    // Gone listeners hear nothing more.
    job->StartJob();
    job->StopJob();
    job->Release();
    EXPECT_EQ(webRadio.calls, c.webRadio);
    EXPECT_EQ(plain.calls, c.plain);
  }
  server.Release();
}

// A Windows Media or Ogg Vorbis station that cannot be reached fails its
// start as an MP3 station does; no file is made.
TEST_F(JobWebRadioTest, AnUnreachableWindowsMediaOrOggStationFailsItsStart) {
  for (const int kind : {static_cast<int>(CRadioDef::eKindWM), static_cast<int>(CRadioDef::eKindOGG)}) {
    CRadioDef station;
    station.kind = kind;
    station.name = L"Weg";
    station.address = "http://127.0.0.1:1/live";
    auto* job = new CJobWebRadio(station);
    job->AddRef();
    job->StartJob();
    EXPECT_FALSE(job->IsRunning()) << kind;
    EXPECT_TRUE(job->HasError()) << kind;
    EXPECT_EQ(LogTexts(job), std::vector<std::wstring>{L"Fehler - Aufnahme-Stream konnte nicht gestarted werden."})
        << kind;
    job->Release();
    EXPECT_TRUE(FilesIn(dir_ + "/Aufnahmen").empty()) << kind;
  }
}

// Windows Media (ASF) and Ogg Vorbis stations are recorded as Windows Media
// audio of their decoded sound: one ".wma" file that ffprobe reads as ASF
// with wmav2 as long as the station sent, followed by the marks' trailer
// whose XML passes xmllint with the job's marks and the station's title.
TEST_F(JobWebRadioTest, WindowsMediaAndOggStationsAreRecordedAsWindowsMediaAudio) {
  const std::string wav = dir_ + "/tone.wav", asf = dir_ + "/tone.asf", ogg = dir_ + "/tone.ogg";
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "8", "sine", "440"}).exitCode, 0);
  ASSERT_EQ(RunTool({"ffmpeg", "-v", "error", "-nostdin", "-i", wav, "-c:a", "wmav2", "-b:a", "128k", "-metadata",
                     "title=Eins", "-metadata", "artist=Anna", "-f", "asf", asf})
                .exitCode,
            0);
  ASSERT_EQ(RunTool({"oggenc", "-Q", "-q", "5", "-c", "ARTIST=Anna", "-c", "TITLE=Eins", "-o", ogg, wav}).exitCode, 0);
  struct Case {
    int kind;
    std::string body, type, folder;
  };
  const std::vector<Case> cases = {{CRadioDef::eKindWM, ReadBytes(asf), "video/x-ms-asf", "wm"},
                                   {CRadioDef::eKindOGG, ReadBytes(ogg), "application/ogg", "ogg"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
      LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: " + c.type + "\r\n\r\n" + c.body);
    });
    CRadioDef station;
    station.kind = c.kind;
    station.name = L"Loopback FM";
    station.address = server.Url("/live");
    auto* job = new CJobWebRadio(station);
    job->AddRef();
    job->GetOptions().RecordDir = sonvera::win32::HostToMappedPath(dir_ + "/" + c.folder);
    job->GetOptions().IDTagCut = false;
    job->StartJob();
    ASSERT_TRUE(job->IsRunning()) << (LogTexts(job).empty() ? "" : sonvera::win32::WideToUtf8(LogTexts(job)[0]));
    const auto start = Clock::now();
    while (job->GetStreamStatus() == eWebRadioPlaying && Clock::now() - start < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job->StopJob();
    job->Release();
    const std::vector<std::string> files = FilesIn(dir_ + "/" + c.folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("Loopback FM_", 0), 0u) << files[0];
    EXPECT_EQ(files[0].substr(files[0].size() - 4), ".wma");
    const std::string path = dir_ + "/" + c.folder + "/" + files[0];
    EXPECT_EQ(Probe(path, "stream=codec_name"), "wmav2");
    EXPECT_EQ(Probe(path, "format=format_name"), "asf");
    EXPECT_EQ(Probe(path, "stream=channels"), "2");
    EXPECT_NEAR(std::atof(Probe(path, "format=duration").c_str()), 8.0, 0.3);
    const std::string bytes = ReadBytes(path);
    const size_t open = bytes.find("<WebRadioMetaInfoList"), close = bytes.find('\0', open);
    ASSERT_NE(open, std::string::npos);
    std::ofstream(path + ".xml", std::ios::binary) << bytes.substr(open, close - open);
    const auto titles = RunTool({"xmllint", "--xpath", "//WebRadioMetaInfo/@Title", path + ".xml"});
    ASSERT_EQ(titles.exitCode, 0) << titles.err;
    EXPECT_NE(titles.out.find("Region-Anfang"), std::string::npos) << titles.out;
    EXPECT_NE(titles.out.find("Aufnahme Start"), std::string::npos) << titles.out;
    EXPECT_NE(titles.out.find("Eins"), std::string::npos) << titles.out;
    EXPECT_NE(titles.out.find("Aufnahme Stopp"), std::string::npos) << titles.out;
  }
}

// A job of the job list keeps its station through the list's file: the
// saved element carries it (xmllint reads it) and a list read back holds
// the job with the station, ready to start.
TEST_F(JobWebRadioTest, AJobKeepsItsStationThroughTheJobListFile) {
  InstallWebradioJobs();
  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.name = L"K\u00f6ln FM";
  station.address = "http://127.0.0.1:8000/koeln";
  const std::string file = dir_ + "/JobList.xml";
  const CString path(sonvera::win32::HostToMappedPath(file).c_str());
  {
    CJobList list;
    auto* job = new CJobWebRadio(station);
    job->AddRef();
    list.AddTail(job);
    job->Release();
    ASSERT_TRUE(list.Save(path));
  }
  const auto xpath = RunTool({"xmllint", "--xpath", "string(//Job[@JobType='0']/Station/@address)", file});
  EXPECT_EQ(xpath.out.substr(0, xpath.out.find_last_not_of("\n") + 1), "http://127.0.0.1:8000/koeln") << xpath.err;
  CJobList list;
  ASSERT_TRUE(list.Load(path));
  std::vector<CJob*> jobs = list.GetJobs();
  ASSERT_EQ(jobs.size(), 1u);
  auto* read = dynamic_cast<CJobWebRadio*>(jobs[0]);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetStation().name, L"K\u00f6ln FM");
  EXPECT_EQ(read->GetStation().address, station.address);
  EXPECT_EQ(read->GetStation().kind, CRadioDef::eKindMP3);
  EXPECT_TRUE(read->CanStart());
  CJobList::ReleaseJobs(jobs);
  RemoveWebradioJobs();
}


// The recording lists as the job applies them: with the lists in use a
// title the block list names, or one the wish list does not name, gets no
// file; the others get theirs, each as long as its span (ffprobe) with its
// tag (mutagen). Entries match words in order, letter case aside, or
// wildcards. The log tells the start and the stop.
TEST_F(JobWebRadioTest, TheRecordingListsLeaveTitlesOutOfTheRecording) {
  const std::string mp3 = ToneMp3(dir_, "8");
  ASSERT_GT(mp3.size(), 120000u);
  const size_t metaint = 4000;
  const std::vector<std::pair<size_t, std::string>> titles = {
      {4000, "Anna - Eins"}, {32000, "Bert - Zwei"}, {64000, "Carl - Drei"}, {96000, "Dora - Vier"}};
  const std::string body = IcyBody(mp3, metaint, titles);
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, IcyHead(metaint) + body);
  });
  auto entry = [](const wchar_t* author, const wchar_t* title) {
    CWebRadioMetaInfo info;
    info.author = author;
    info.title = title;
    return info;
  };
  struct Case {
    const char* name;
    bool useLists;
    std::vector<CWebRadioMetaInfo> wish, block;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"lists not in use", false, {}, {entry(L"", L"Zwei")}, {"Anna - Eins", "Bert - Zwei", "Carl - Drei", "Dora - Vier"}},
      {"block list", true, {}, {entry(L"", L"Zwei")}, {"Anna - Eins", "Carl - Drei", "Dora - Vier"}},
      {"wish list", true, {entry(L"carl", L""), entry(L"", L"VIER")}, {}, {"Carl - Drei", "Dora - Vier"}},
      {"both, with wildcards", true, {entry(L"*a*", L"")}, {entry(L"", L"D?ei")}, {"Anna - Eins", "Dora - Vier"}},
  };
  const std::map<std::string, size_t> spans = {
      {"Anna - Eins", 28000}, {"Bert - Zwei", 32000}, {"Carl - Drei", 32000}, {"Dora - Vier", mp3.size() - 96000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = dir_ + "/" + c.name;
    CRadioDef station;
    station.kind = CRadioDef::eKindMP3;
    station.name = L"Loopback FM";
    station.address = server.Url("/lists");
    auto* job = new CJobWebRadio(station);
    job->AddRef();
    CWebRadioOptions& options = job->GetOptions();
    options.RecordDir = sonvera::win32::HostToMappedPath(folder);
    options.IDTagCut = true;
    options.UseRecordingLists = c.useLists;
    for (const CWebRadioMetaInfo& info : c.wish) options.RecordingWhiteList.Add(info);
    for (const CWebRadioMetaInfo& info : c.block) options.RecordingBlackList.Add(info);
    job->StartJob();
    ASSERT_TRUE(job->IsRunning());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    while (job->GetStreamStatus() == eWebRadioPlaying && Clock::now() - start < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job->StopJob();
    EXPECT_EQ(LogTexts(job), (std::vector<std::wstring>{L"Aufnahme gestartet", L"Aufnahme gestoppt",
                                                         L"Aufnahme-Stream beendet"}));
    job->Release();
    // The titles are short: the files are named after the station and the
    // date, in the order recorded; their tags tell the titles.
    std::vector<std::string> expected;
    for (size_t i = 0; i < c.files.size(); ++i) expected.push_back(ShortTitleFile("Loopback FM", int(i)));
    ASSERT_EQ(FilesIn(folder), expected);
    for (size_t i = 0; i < c.files.size(); ++i) {
      const std::string& name = c.files[i];
      const std::string path = folder + "/" + expected[i];
      EXPECT_EQ(TagOf(path), name);
      EXPECT_NEAR(Seconds(path), double(spans.at(name)) / 16000.0, 0.06) << name;
    }
  }
}

// Holds the starting job until its stream received the station's second
// title: a job thread that comes late to its start mark.
void WaitForSecondTitle(CWebRadioStream* stream) {
  const auto start = Clock::now();
  while (stream->GetReceivedBytes() < 60000 && Clock::now() - start < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Without cutting the recording is one file named after the station and
// the time, its prefix first; its trailer holds a mark per title at the
// byte where the title's sound begins. It begins with a region mark unless
// the job's options say otherwise (as the song scan's do). The start mark
// stands where the sound begins also when the job marks it late, after
// the titles' marks.
TEST_F(JobWebRadioTest, WithoutCuttingOneFileHoldsAMarkPerTitle) {
  const std::string mp3 = ToneMp3(dir_, "6");
  ASSERT_GT(mp3.size(), 90000u);
  const size_t metaint = 4000;
  const std::string body = IcyBody(mp3, metaint, {{4000, "Anna - Eins"}, {40000, "Bert - Zwei"}});
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, IcyHead(metaint) + body);
  });
  struct Case {
    const char* folder;
    bool regionStart, late;
  } cases[] = {{"eine", true, false},
               {"ohne-region", false, false},
               {"spaet", true, true},
               {"spaet-ohne-region", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    CJobWebRadio::SetStreamPlayingHook(c.late ? &WaitForSecondTitle : nullptr);
    CRadioDef station;
    station.kind = CRadioDef::eKindMP3;
    station.name = L"Loopback FM";
    station.address = server.Url("/one");
    auto* job = new CJobWebRadio(station);
    job->AddRef();
    job->GetOptions().RecordDir = sonvera::win32::HostToMappedPath(dir_ + "/" + c.folder);
    job->GetOptions().IDTagCut = false;
    job->GetOptions().DefaultRecFilename = L"Mitschnitt ";
    job->GetOptions().TargetSwitch = c.regionStart;
    job->StartJob();
    CJobWebRadio::SetStreamPlayingHook(nullptr);
    ASSERT_TRUE(job->IsRunning());
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    while (job->GetStreamStatus() == eWebRadioPlaying && Clock::now() - start < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job->StopJob();
    job->Release();
    const std::vector<std::string> files = FilesIn(dir_ + "/" + c.folder);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("Mitschnitt Loopback FM_", 0), 0u) << files[0];
    const std::string path = dir_ + "/" + c.folder + "/" + files[0];
    // The time shift's file: all the station sent while the job recorded.
    EXPECT_NEAR(Seconds(path), double(mp3.size()) / 16000.0, 0.06);
    // The trailer's XML: the PRIV frame's text of the tag before the marker.
    const std::string bytes = ReadBytes(path);
    const size_t lead = 10 + ((size_t(bytes[6] & 0x7F) << 21) | (size_t(bytes[7] & 0x7F) << 14) |
                              (size_t(bytes[8] & 0x7F) << 7) | size_t(bytes[9] & 0x7F));
    const size_t open = bytes.find("<WebRadioMetaInfoList"), close = bytes.find('\0', open);
    ASSERT_NE(open, std::string::npos);
    std::ofstream(path + ".xml", std::ios::binary) << bytes.substr(open, close - open);
    // "Region-Anfang" and the job's "Aufnahme Start" where the sound
    // begins, a mark per title at the byte its sound begins, the job's
    // "Aufnahme Stopp" where the sound ends (at the trailer). Without the
    // region mark the start mark has no mark to go beside while the file
    // holds none (a mark at the read position of a file without marks is
    // not set): it shows only when a title's mark came first, so it is left
    // out of the comparison, but where the job came late it must show,
    // before the titles' marks.
    const size_t audioEnd = bytes.rfind("ID3", open);
    const auto count = RunTool({"xmllint", "--xpath", "count(//WebRadioMetaInfo)", path + ".xml"});
    ASSERT_EQ(count.exitCode, 0) << count.err;
    const int marks = std::stoi(count.out);
    std::string got;
    int starts = 0;
    for (int i = 1; i <= marks; ++i) {
      const std::string at = "//WebRadioMetaInfo[" + std::to_string(i) + "]";
      const auto lint =
          RunTool({"xmllint", "--xpath", "concat(" + at + "/@Title, '@', " + at + "/@FilePos)", path + ".xml"});
      ASSERT_EQ(lint.exitCode, 0) << lint.err;
      const std::string mark = lint.out.substr(0, lint.out.find_last_not_of('\n') + 1);
      if (!c.regionStart && !c.late && mark.rfind("Aufnahme Start@", 0) == 0) {
        ++starts;
        continue;
      }
      got += mark + ";";
    }
    EXPECT_LE(starts, 1);
    const std::string startMark = "Aufnahme Start@" + std::to_string(lead) + ";";
    const std::string first =
        c.regionStart ? "Region-Anfang@" + std::to_string(lead) + ";" + startMark : (c.late ? startMark : "");
    EXPECT_EQ(got, first + "Eins@" + std::to_string(lead + 4000) + ";Zwei@" + std::to_string(lead + 40000) +
                       ";Aufnahme Stopp@" + std::to_string(audioEnd) + ";");
  }
}

// The recordings of a target with its register flag (TargetMode) set go to
// the library's sink with the job's registration code; with it cleared the
// file is recorded all the same, and nothing is registered. A fresh job
// registers.
struct Registration {
  std::wstring first;  // the path
  int second;          // the code
  std::wstring text;
};
std::vector<Registration> g_registered;
void RecordRegistration(const std::wstring& path, int targetFormat, const std::wstring& text, bool) {
  g_registered.push_back({path, targetFormat, text});
}

TEST_F(JobWebRadioTest, OnlyARegisteringTargetsRecordingsGoIntoTheLibrary) {
  const std::string mp3 = ToneMp3(dir_, "2");
  ASSERT_GT(mp3.size(), 20000u);
  const size_t metaint = 4000;
  const std::string body = IcyBody(mp3, metaint, {{4000, "Anna - Eins"}});
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, IcyHead(metaint) + body);
  });
  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.name = L"Loopback FM";
  station.address = server.Url("/one");
  {
    CJobWebRadio fresh(station);
    EXPECT_EQ(fresh.GetOptions().TargetMode, 1) << "a recording job registers its recordings";
  }
  CJobWebRadio::SetRecordingSink(&RecordRegistration);
  // The recording target takes the options' registration: code 104 with
  // the station's name as its text, another code with the options' text;
  // the song scan's code 103 takes no recording shorter than 70 seconds.
  const struct {
    const char* folder;
    int targetMode;
    size_t registered;
    int code;
    const wchar_t* optionsText;
    const wchar_t* text;
  } cases[] = {{"eingetragen", 1, 1, 104, L"", L"Loopback FM"},
               {"nicht-eingetragen", 0, 0, 104, L"", L""},
               {"andere-quelle", 1, 1, 102, L"Jazz", L"Jazz"},
               {"als-songscan", 1, 0, 103, L"Jazz", L"Jazz"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    g_registered.clear();
    auto* job = new CJobWebRadio(station);
    job->AddRef();
    job->GetOptions().RecordDir = sonvera::win32::HostToMappedPath(dir_ + "/" + c.folder);
    job->GetOptions().IDTagCut = false;
    job->GetOptions().TargetMode = c.targetMode;
    job->GetOptions().SetTargetFormat(c.code, c.optionsText);
    job->StartJob();
    ASSERT_TRUE(job->IsRunning());
    const auto start = Clock::now();
    while (job->GetStreamStatus() == eWebRadioPlaying && Clock::now() - start < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    job->StopJob();
    job->Release();
    const std::vector<std::string> files = FilesIn(dir_ + "/" + c.folder);
    ASSERT_EQ(files.size(), 1u) << "the recording is made either way";
    ASSERT_EQ(g_registered.size(), c.registered);
    if (c.registered > 0) {
      EXPECT_EQ(g_registered[0].second, c.code);
      EXPECT_EQ(g_registered[0].text, c.text);
      EXPECT_NE(g_registered[0].first.find(sonvera::win32::Utf8ToWide(files[0])), std::wstring::npos);
    }
  }
  CJobWebRadio::SetRecordingSink(nullptr);
}

// A station published as an M3U list is recorded from the stream the list
// names: the recording (ffprobe) holds all the stream sent.
TEST_F(JobWebRadioTest, APlaylistStationIsRecordedFromTheStreamItsListNames) {
  const std::string mp3 = ToneMp3(dir_, "4");
  ASSERT_GT(mp3.size(), 60000u);
  const size_t metaint = 4000;
  const std::string body = IcyBody(mp3, metaint, {{4000, "Anna - Eins"}});
  std::string base;
  std::atomic<int> lists{0};
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request& r) {
    if (r.Path() == "/station.m3u") {
      ++lists;
      const std::string list = "#EXTM3U\r\n#EXTINF:-1,Loopback\r\n" + base + "/one\r\n";
      LoopbackServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(list.size()) +
                                   "\r\nConnection: close\r\n\r\n" + list);
    } else if (r.Path() == "/one") {
      LoopbackServer::Send(fd, IcyHead(metaint) + body);
    }
  });
  base = server.Url("");
  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.name = L"Liste FM";
  station.address = server.Url("/station.m3u");
  auto* job = new CJobWebRadio(station);
  job->AddRef();
  job->GetOptions().RecordDir = sonvera::win32::HostToMappedPath(dir_ + "/liste");
  job->GetOptions().IDTagCut = false;
  job->GetOptions().DefaultRecFilename = L"";
  job->StartJob();
  ASSERT_TRUE(job->IsRunning());
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  while (job->GetStreamStatus() == eWebRadioPlaying && Clock::now() - start < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  job->StopJob();
  job->Release();
  EXPECT_EQ(lists.load(), 1);
  const std::vector<std::string> files = FilesIn(dir_ + "/liste");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_NEAR(Seconds(dir_ + "/liste/" + files[0]), double(mp3.size()) / 16000.0, 0.06);
}

// A station sending about in real time, its title changing every 48000
// bytes, while the job list's ticks (here the test's) drive the job.
class PacedStation {
 public:
  explicit PacedStation(const std::string& mp3) : mp3_(mp3) {}
  std::string Url(const std::string& path) const { return server_.Url(path); }
  ~PacedStation() { done_ = true; }

 private:
  static constexpr size_t kMetaint = 4000;
  std::string mp3_;
  std::atomic<bool> done_{false};
  LoopbackServer server_{[this](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, IcyHead(kMetaint));
    for (size_t sent = 0; !done_ && sent < 60 * 16000; sent += kMetaint) {
      const size_t at = sent % (mp3_.size() / kMetaint * kMetaint);
      LoopbackServer::Send(fd, mp3_.substr(at, kMetaint) +
                                   MetaBlock("Lied - " + std::to_string((sent + kMetaint) / 48000 + 1)));
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }};
};

template <typename Done>
void Tick(CJob* job, Done done, std::chrono::seconds limit) {
  const auto start = Clock::now();
  while (!done() && Clock::now() - start < limit) {
    job->OnTick(COleDateTime::GetCurrentTime());
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

double RecordedSeconds(const std::string& folder) {
  double total = 0;
  for (const std::string& name : FilesIn(folder)) total += Seconds(folder + "/" + name);
  return total;
}

// A transfer limit stops the job at the tick after the stream received
// more than the limit: the log tells it once, the recording is about as
// long as the limit, and the job cannot start again.
TEST_F(JobWebRadioTest, ATransferLimitStopsTheJobAtTheNextTick) {
  const std::string mp3 = ToneMp3(dir_, "6");
  ASSERT_FALSE(mp3.empty());
  PacedStation station(mp3);
  CRadioDef def;
  def.kind = CRadioDef::eKindMP3;
  def.name = L"Loopback FM";
  def.address = station.Url("/limit");
  auto* job = new CJobWebRadio(def);
  job->AddRef();
  job->UseTimer = false;
  job->GetOptions().RecordDir = sonvera::win32::HostToMappedPath(dir_ + "/limit");
  job->GetOptions().TransferLimit = 40000;
  job->StartNow();
  Tick(job, [&] { return job->IsStopRequested(); }, std::chrono::seconds(20));
  ASSERT_TRUE(job->IsStopRequested()) << "the limit was never reached";
  Tick(job, [&] { return !job->IsRunning(); }, std::chrono::seconds(2));
  EXPECT_FALSE(job->IsRunning());
  EXPECT_EQ(LogTexts(job), (std::vector<std::wstring>{L"Aufnahme gestartet",
                                                      L"Daten\u00fcbertragungslimit erreicht - Timer wird angehalten!",
                                                      L"Aufnahme gestoppt", L"Aufnahme-Stream beendet"}));
  EXPECT_GT(job->GetTransferredBytes(), 40000u);
  EXPECT_FALSE(job->CanStart());
  job->Release();
  // 40000 bytes less the reply and the title blocks (the time shift keeps
  // the sound before the first title), and at most one block of 4000 more.
  const double seconds = RecordedSeconds(dir_ + "/limit");
  EXPECT_GT(seconds, 30000.0 / 16000.0);
  EXPECT_LT(seconds, 46000.0 / 16000.0);
}

// A timed job starts in its window and stops at the window's end, the
// recording as long as the time it ran.
TEST_F(JobWebRadioTest, ATimedJobStopsAtTheEndOfItsWindow) {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  if (JobTimeOfDay(now) > 1.0 - 60.0 / 86400.0) GTEST_SKIP() << "the window would pass midnight";
  const std::string mp3 = ToneMp3(dir_, "6");
  ASSERT_FALSE(mp3.empty());
  PacedStation station(mp3);
  CRadioDef def;
  def.kind = CRadioDef::eKindMP3;
  def.name = L"Loopback FM";
  def.address = station.Url("/timed");
  auto* job = new CJobWebRadio(def);
  job->AddRef();
  job->GetOptions().RecordDir = sonvera::win32::HostToMappedPath(dir_ + "/timed");
  job->UseTimer = true;
  job->Repeat = CJob::eOnce;
  job->TimeSpan.StartTime = COleDateTime(JobTimeOfDay(now) - 1.0 / 86400.0);
  job->TimeSpan.Duration = 4.0 / 86400.0;
  job->TimeSpan.FirstDay = JobDateOnly(now);
  job->TimeSpan.LastDay = JobDateOnly(now);
  job->OnTick(COleDateTime::GetCurrentTime());
  ASSERT_TRUE(job->IsRunning());
  const auto started = Clock::now();
  Tick(job, [&] { return !job->IsRunning(); }, std::chrono::seconds(10));
  const double ran = std::chrono::duration<double>(Clock::now() - started).count();
  EXPECT_FALSE(job->IsRunning());
  EXPECT_TRUE(job->IsDone());
  EXPECT_GT(ran, 1.5);
  EXPECT_LT(ran, 5.0);
  EXPECT_EQ(LogTexts(job),
            (std::vector<std::wstring>{L"Aufnahme gestartet", L"Aufnahme gestoppt", L"Aufnahme-Stream beendet"}));
  job->Release();
  // The station sends 16000 bytes a second: what the job ran, less the
  // seconds before the first title.
  EXPECT_NEAR(RecordedSeconds(dir_ + "/timed"), ran, 1.0);
}

// A connection the station drops is made again (after five seconds) and
// the recording goes on: the title heard before the drop goes on in its
// file with what the station sends after it, and the next title gets its
// own.
TEST_F(JobWebRadioTest, TheRecordingGoesOnAfterADroppedConnection) {
  const std::string mp3 = ToneMp3(dir_, "6");
  ASSERT_GT(mp3.size(), 90000u);
  const size_t metaint = 4000, cut = 40000, change = 64000;
  const std::vector<std::pair<size_t, std::string>> titles = {{4000, "Anna - Eins"}, {change, "Bert - Zwei"}};
  const std::string first = IcyBody(mp3.substr(0, cut), metaint, titles) + std::string(1, '\0');
  // The second connection sends the rest; its blocks lie where they would
  // have lain.
  std::string second;
  for (size_t at = cut; at < mp3.size(); at += metaint) {
    second += mp3.substr(at, metaint);
    if (at + metaint < mp3.size()) second += MetaBlock(at + metaint < change ? "Anna - Eins" : "Bert - Zwei");
  }
  std::atomic<int> requests{0};
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    const int n = ++requests;
    LoopbackServer::Send(fd, IcyHead(metaint));
    if (n == 1) {
      LoopbackServer::Send(fd, first);  // then the drop
      return;
    }
    LoopbackServer::Send(fd, second);
    s.Hold(1);
  });
  CRadioDef def;
  def.kind = CRadioDef::eKindMP3;
  def.name = L"Loopback FM";
  def.address = server.Url("/drop");
  auto* job = new CJobWebRadio(def);
  job->AddRef();
  const std::string folder = dir_ + "/drop";
  job->GetOptions().RecordDir = sonvera::win32::HostToMappedPath(folder);
  job->GetOptions().IDTagCut = true;
  job->StartJob();
  ASSERT_TRUE(job->IsRunning());
  const auto start = Clock::now();
  while (!std::filesystem::exists(folder + "/" + ShortTitleFile("Loopback FM", 1)) &&
         Clock::now() - start < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_TRUE(job->IsRunning());
  job->StopJob();
  server.Release();
  EXPECT_EQ(requests.load(), 2);
  EXPECT_EQ(LogTexts(job),
            (std::vector<std::wstring>{L"Aufnahme gestartet", L"Aufnahme gestoppt", L"Aufnahme-Stream beendet"}));
  job->Release();
  const std::string anna = ShortTitleFile("Loopback FM", 0), bert = ShortTitleFile("Loopback FM", 1);
  ASSERT_EQ(FilesIn(folder), (std::vector<std::string>{anna, bert}));
  EXPECT_EQ(TagOf(folder + "/" + anna), "Anna - Eins");
  EXPECT_EQ(TagOf(folder + "/" + bert), "Bert - Zwei");
  EXPECT_NEAR(Seconds(folder + "/" + anna), double(change - 4000) / 16000.0, 0.06);
  EXPECT_NEAR(Seconds(folder + "/" + bert), double(mp3.size() - change) / 16000.0, 0.06);
}

// The job's options go through the job list's file with the job: the
// element "WebRadioOption" carries them (xmllint), a list read back holds
// them, and a job element without it keeps the defaults.
TEST_F(JobWebRadioTest, TheJobsOptionsGoThroughTheJobListFile) {
  InstallWebradioJobs();
  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.name = L"Loopback FM";
  station.address = "http://127.0.0.1:8000/live";
  const std::string file = dir_ + "/JobList.xml";
  const CString path(sonvera::win32::HostToMappedPath(file).c_str());
  {
    CJobList list;
    auto* job = new CJobWebRadio(station);
    job->AddRef();
    CWebRadioOptions& options = job->GetOptions();
    options.RecordDir = L"C:\\Aufnahmen";
    options.TransferLimit = 5 * 1024 * 1024;
    options.IDTagCut = false;
    options.UseRecordingLists = true;
    options.DefaultRecFilename = L"Nacht ";
    CWebRadioMetaInfo wish;
    wish.author = L"Anna";
    options.RecordingWhiteList.Add(wish);
    CWebRadioMetaInfo block;
    block.title = L"Werbung";
    options.RecordingBlackList.Add(block);
    list.AddTail(job);
    job->Release();
    ASSERT_TRUE(list.Save(path));
  }
  const auto xpath = RunTool({"xmllint", "--xpath",
                              "concat(//Job/WebRadioOption/@TransferLimit, '|', //Job/WebRadioOption/@IDTagCut, '|', "
                              "//Job/WebRadioOption/@UseRecordingLists, '|', "
                              "//Job/WebRadioOption/RecordingWhiteList/WebRadioMetaInfo/@Author, '|', "
                              "//Job/WebRadioOption/RecordingBlackList/WebRadioMetaInfo/@Title)",
                              file});
  EXPECT_EQ(xpath.out.substr(0, xpath.out.find_last_not_of('\n') + 1), "5242880|0|1|Anna|Werbung") << xpath.err;
  CJobList list;
  ASSERT_TRUE(list.Load(path));
  std::vector<CJob*> jobs = list.GetJobs();
  ASSERT_EQ(jobs.size(), 1u);
  auto* read = dynamic_cast<CJobWebRadio*>(jobs[0]);
  ASSERT_NE(read, nullptr);
  const CWebRadioOptions& options = read->GetOptions();
  EXPECT_EQ(options.RecordDir, L"C:\\Aufnahmen");
  EXPECT_EQ(options.TransferLimit, 5u * 1024 * 1024);
  EXPECT_FALSE(options.IDTagCut);
  EXPECT_TRUE(options.UseRecordingLists);
  EXPECT_EQ(options.DefaultRecFilename, L"Nacht ");
  ASSERT_EQ(options.RecordingWhiteList.GetCount(), 1u);
  EXPECT_EQ(options.RecordingWhiteList.GetEntries()[0].author, L"Anna");
  ASSERT_EQ(options.RecordingBlackList.GetCount(), 1u);
  EXPECT_EQ(options.RecordingBlackList.GetEntries()[0].title, L"Werbung");
  CJobList::ReleaseJobs(jobs);
  // An element without options: the live ones (by default one file with
  // a mark per title, then what the user chose last).
  sonvera::xml::Document doc;
  ASSERT_TRUE(doc.LoadXML(L"<Job JobType=\"0\" ID=\"7\" Name=\"x\"><Station name=\"x\" address=\"http://a/\" "
                          L"kind=\"1\"/></Job>"));
  const CWebRadioOptions before = CJobWebRadio::GetLiveOptions();
  for (const bool cut : {false, true}) {
    CWebRadioOptions live;
    if (cut) live.IDTagCut = true;
    live.RecordDir = before.RecordDir;
    CJobWebRadio::SetLiveOptions(live);
    CJobWebRadio bare;
    ASSERT_TRUE(bare.Read(doc.GetFirstChild()));
    EXPECT_EQ(bare.GetOptions().IDTagCut, cut);
    EXPECT_EQ(bare.GetOptions().TransferLimit, 0u);
  }
  CJobWebRadio::SetLiveOptions(before);
  RemoveWebradioJobs();
}

}  // namespace
