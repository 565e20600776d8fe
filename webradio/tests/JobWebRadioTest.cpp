// The recording job against a loopback station: the station sends an MP3
// with a title change inside it; the job records one file per title, named
// after it, each led by a tag that python3-mutagen reads, each as long as
// the span between its changes (ffprobe), and the files' audio, in order, is
// what the station sent from its first title on. Names made from titles
// keep inside the folder.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "conversion/JobList.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "webradio/recording/JobWebRadio.h"
#include "webradio/recording/StreamRecorder.h"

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

TEST(StreamRecorder, NamesFromTitlesKeepInsideTheFolder) {
  struct Case {
    const wchar_t *author, *title, *name;
  };
  const Case cases[] = {
      {L"Artist", L"Title", L"Artist - Title"},
      {L"", L"News", L"News"},
      {L"..\\..\\Windows", L"x", L"____Windows - x"},
      {L"a/b", L"c:d*e?", L"a_b - c_d_e_"},
      {L"", L"..", L"_"},
      {L"", L"  ", L"Webradio"},
      {L"", L"Ende.", L"Ende"},
  };
  for (const Case& c : cases) {
    CWebRadioMetaInfo info;
    info.author = c.author;
    info.title = c.title;
    EXPECT_EQ(CStreamRecorder::MakeFileName(info), c.name) << sonvera::win32::WideToUtf8(c.title);
  }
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
    EXPECT_EQ(album, "Loopback FM");
  }
  // The audio between the leading tag and the meta trailer: what the
  // station sent from its first block on, cut where the title changed. The
  // trailer, cut out by its layout (an ID3v2 tag reaching the 14-byte
  // marker at the end, its PRIV frame's text up to the zero), is XML that
  // xmllint reads, with the file's title mark behind the leading tag.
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
                               "concat(count(/WebRadioMetaInfoList/WebRadioMetaInfo), '|', //@Author, '|', //@Title, "
                               "'|', //@FilePos)",
                               xmlPath});
    EXPECT_EQ(lint.exitCode, 0) << lint.err << xml;
    EXPECT_EQ(lint.out.substr(0, lint.out.find_last_not_of('\n') + 1),
              "1|" + artist + "|" + title + "|" + std::to_string(lead));
    return bytes.substr(lead, trailer - lead);
  };
  const std::string a = audioOf(first, "Erster", "Titel"), b = audioOf(second, "Zweiter", "Song");
  EXPECT_TRUE(a == mp3.substr(metaint, change - metaint)) << a.size();
  EXPECT_TRUE(b == mp3.substr(change)) << b.size() << " of " << mp3.size() - change;
  // ffprobe: each file lasts the span between its changes (128 kbit/s:
  // 16000 bytes a second), within a frame.
  EXPECT_NEAR(std::stod(Probe(first, "format=duration")), double(change - metaint) / 16000.0, 0.03);
  EXPECT_NEAR(std::stod(Probe(second, "format=duration")), double(mp3.size() - change) / 16000.0, 0.06);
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

}  // namespace
