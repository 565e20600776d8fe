// The Ogg Vorbis station stream against HTTP servers on loopback: an
// oggenc-made stream (sine 440 Hz, with title comments) decoded by the
// stream and judged by sox; the decoder opened only after 32 KiB; a stream
// cut in the middle; bodies that are no Vorbis, or Vorbis broken after its
// headers, which must end the stream in bounded time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/base/Text.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "webradio/streams/OggWebRadioStream.h"

namespace {

using sonvera::inet::testing::LoopbackServer;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string TempDir() {
  char dir[] = "/tmp/oggstreamXXXXXX";
  return mkdtemp(dir) != nullptr ? std::string(dir) : std::string();
}

// An Ogg Vorbis stream of `seconds` of a 440 Hz sine (stereo, 44.1 kHz),
// with the comments given as oggenc's -c arguments.
std::string MakeOgg(int seconds, const std::string& comments) {
  const std::string dir = TempDir();
  if (dir.empty()) return std::string();
  const std::string wav = dir + "/a.wav", ogg = dir + "/a.ogg";
  const std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) +
                          " sine 440 vol 0.5 >/dev/null 2>&1 && oggenc -Q -q 6 " + comments + " -o '" + ogg + "' '" +
                          wav + "' >/dev/null 2>&1";
  std::string bytes;
  if (std::system(cmd.c_str()) == 0) bytes = ReadFile(ogg);
  std::system(("rm -rf '" + dir + "'").c_str());
  return bytes;
}

// A pure tone packs small: long enough for the 32 KiB before the decoder
// opens and for a ring that holds more than one read.
constexpr int kSeconds = 30;

const std::string& Ogg() {
  static const std::string data = MakeOgg(kSeconds, "-c 'ARTIST=Loopback Band' -c 'title=Sine Song' -c 'Album=Tones'");
  return data;
}

// What sox says of 16-bit stereo PCM at 44.1 kHz.
double SoxStat(const std::string& pcm, const std::string& key) {
  const std::string dir = TempDir();
  const std::string raw = dir + "/pcm.raw", out = dir + "/stat.txt";
  {
    std::ofstream f(raw, std::ios::binary);
    f.write(pcm.data(), std::streamsize(pcm.size()));
  }
  const std::string cmd = "sox -t raw -r 44100 -e signed -b 16 -c 2 '" + raw + "' -n remix 1 stat 2>'" + out + "'";
  double value = -1;
  if (std::system(cmd.c_str()) == 0) {
    std::istringstream text(ReadFile(out));
    std::string line;
    while (std::getline(text, line))
      if (line.rfind(key, 0) == 0) value = std::atof(line.substr(line.find(':') + 1).c_str());
  }
  std::system(("rm -rf '" + dir + "'").c_str());
  return value;
}

class Recorder : public IWebRadioStreamConsumer, public IWebRadioStreamDataConsumer, public IOggWebRadioStreamConsumer {
 public:
  void OnSamplesReceived(int, const BYTE* data, DWORD length) override {
    std::lock_guard<std::mutex> lock(m);
    pcm.append(reinterpret_cast<const char*>(data), length);
  }
  void OnStatusChanged(int, int) override {}
  void OnNewMetaInfo(const std::wstring& text) override {
    std::lock_guard<std::mutex> lock(m);
    texts.push_back(text);
  }
  void OnNewStationInfo(const WebRadioStationInfo&) override {}
  void OnRawDataReceived(int, const BYTE*, DWORD) override {}
  void OnNewMetaInfoRecord(const CWebRadioMetaInfo& info) override {
    std::lock_guard<std::mutex> lock(m);
    titles.push_back(info);
  }
  void OnNewStationInfoRecord(const CWebRadioStationInfo& info) override {
    std::lock_guard<std::mutex> lock(m);
    station = info;
    ++stationInfos;
  }
  void OnStatus(DWORD) override { ++statuses; }
  void AskContinue(bool&) override { ++asked; }

  std::mutex m;
  std::string pcm;
  std::vector<std::wstring> texts;
  std::vector<CWebRadioMetaInfo> titles;
  CWebRadioStationInfo station;
  int stationInfos = 0;
  std::atomic<int> statuses{0}, asked{0};
};

struct PlayRun {
  int playResult = -1;
  int status = -1;
  bool usable = true;
  std::wstring error;
  Clock::duration took{};
};

// Plays the Ogg station at `url` until the stream leaves Playing, at most
// `limit`; `during` runs while it plays.
template <typename During>
PlayRun PlayUntilEnd(const std::string& url, Recorder* rec, During during,
                     std::chrono::seconds limit = std::chrono::seconds(20)) {
  CRadioDef def;
  def.kind = CRadioDef::eKindOGG;
  def.address = url;
  def.name = L"Ogg Test";
  CWebRadioStream* stream = nullptr;
  EXPECT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(def, CRadioDef::eKindOGG, &stream));
  PlayRun run;
  auto* ogg = dynamic_cast<COggWebRadioStream*>(stream);
  EXPECT_NE(ogg, nullptr) << "the pool makes the Ogg stream for an Ogg station";
  if (ogg == nullptr) return run;
  EXPECT_EQ(ogg->GetFileExtension(), L".wma");
  stream->AddConsumer(rec);
  stream->AddDataConsumer(rec);
  ogg->AddStreamConsumer(rec);
  const auto start = Clock::now();
  EXPECT_EQ(stream->Open(eCommandPlayer, url), 0);
  run.playResult = stream->Play(eCommandPlayer);
  if (run.playResult == 0) during(ogg);
  while (run.playResult == 0 && stream->GetStatus(eCommandPlayer) == eWebRadioPlaying && Clock::now() - start < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  run.took = Clock::now() - start;
  run.status = stream->GetStatus(eCommandPlayer);
  run.error = stream->GetErrorText();
  run.usable = stream->IsUsable();
  stream->Close(eCommandPlayer);
  ogg->RemoveStreamConsumer(rec);
  stream->RemoveConsumer(rec);
  stream->RemoveDataConsumer(rec);
  stream->Release();
  EXPECT_EQ(CWebRadioStreamPool::GetInstance().GetCount(), 0u);
  return run;
}

PlayRun PlayUntilEnd(const std::string& url, Recorder* rec) {
  return PlayUntilEnd(url, rec, [](COggWebRadioStream*) {});
}

void ServeInPieces(int fd, const std::string& body, size_t piece = 4001) {
  LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/ogg\r\nicy-name:Ogg FM\r\n\r\n");
  for (size_t at = 0; at < body.size(); at += piece) {
    LoopbackServer::Send(fd, body.substr(at, piece));
    if ((at / piece) % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

TEST(OggWebRadioStream, DecodesTheStationsSoundAndTakesItsTitleFromTheComments) {
  const std::string& ogg = Ogg();
  ASSERT_GT(ogg.size(), 40000u) << "sox and oggenc make the test's stream";
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { ServeInPieces(fd, ogg); });
  Recorder rec;
  const PlayRun run = PlayUntilEnd(server.Url("/live.ogg"), &rec);
  EXPECT_EQ(run.playResult, 0);
  EXPECT_EQ(run.status, eWebRadioEmpty) << sonvera::win32::WideToUtf8(run.error);
  EXPECT_TRUE(run.usable);
  // all of the seconds, the last page included
  EXPECT_EQ(rec.pcm.size(), size_t(kSeconds * 44100 * 4));
  EXPECT_NEAR(SoxStat(rec.pcm, "Rough   frequency"), 440, 15);
  EXPECT_GT(SoxStat(rec.pcm, "RMS     amplitude"), 0.2);
  EXPECT_EQ(rec.stationInfos, 1);
  EXPECT_EQ(rec.station.channels, 2u);
  EXPECT_EQ(rec.station.sampleRate, 44100u);
  EXPECT_GT(rec.station.bitRate, 64000u);
  EXPECT_TRUE(rec.station.hasMetadata);
  // keys in any case, values as sent; one title for the whole stream
  ASSERT_EQ(rec.titles.size(), 1u);
  EXPECT_EQ(rec.titles[0].author, L"Loopback Band");
  EXPECT_EQ(rec.titles[0].title, L"Sine Song");
  EXPECT_EQ(rec.titles[0].album, L"Tones");
  EXPECT_EQ(rec.titles[0].bitRate, rec.station.bitRate);
  EXPECT_GT(rec.titles[0].year, 2000);
  ASSERT_EQ(rec.texts.size(), 1u);
  EXPECT_EQ(rec.texts[0], L"Loopback Band - Sine Song");
  EXPECT_GT(rec.asked.load(), 0) << "the stream's own consumers are asked before each read";
}

TEST(OggWebRadioStream, TheDecoderOpensOnlyAfter32KiB) {
  const std::string& ogg = Ogg();
  ASSERT_GT(ogg.size(), 40000u);
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/ogg\r\n\r\n");
    LoopbackServer::Send(fd, ogg.substr(0, 32767));
    s.Hold(1);
    LoopbackServer::Send(fd, ogg.substr(32767));
  });
  Recorder rec;
  bool openEarly = true;
  size_t pcmEarly = 1;
  const PlayRun run = PlayUntilEnd(server.Url("/slow.ogg"), &rec, [&](COggWebRadioStream* stream) {
    const auto start = Clock::now();
    while (stream->GetReceivedBytes() < 32767 && Clock::now() - start < std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    openEarly = stream->IsVorbisOpen();
    {
      std::lock_guard<std::mutex> lock(rec.m);
      pcmEarly = rec.pcm.size();
    }
    server.Release();
  });
  EXPECT_EQ(run.playResult, 0);
  EXPECT_FALSE(openEarly) << "32767 bytes do not open the decoder";
  EXPECT_EQ(pcmEarly, 0u);
  EXPECT_EQ(run.status, eWebRadioEmpty) << sonvera::win32::WideToUtf8(run.error);
  EXPECT_EQ(rec.pcm.size(), size_t(kSeconds * 44100 * 4));
}

TEST(OggWebRadioStream, AStreamCutInTheMiddleEndsWithTheSoundBeforeTheCut) {
  const std::string& ogg = Ogg();
  ASSERT_GT(ogg.size(), 40000u);
  const std::string half = ogg.substr(0, ogg.size() / 2 + 123);  // inside a page
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { ServeInPieces(fd, half); });
  Recorder rec;
  const PlayRun run = PlayUntilEnd(server.Url("/cut.ogg"), &rec);
  EXPECT_EQ(run.playResult, 0);
  EXPECT_EQ(run.status, eWebRadioEmpty) << sonvera::win32::WideToUtf8(run.error);
  EXPECT_LT(run.took, std::chrono::seconds(10));
  EXPECT_GT(rec.pcm.size(), size_t(kSeconds / 2 - 2) * 44100 * 4);
  EXPECT_LT(rec.pcm.size(), size_t(kSeconds / 2 + 2) * 44100 * 4);
  EXPECT_NEAR(SoxStat(rec.pcm, "Rough   frequency"), 440, 15);
}

TEST(OggWebRadioStream, DataThatIsNoVorbisEndsTheStreamWithAnError) {
  const std::string& ogg = Ogg();
  ASSERT_GT(ogg.size(), 40000u);
  std::mt19937 random(64);
  std::string garbage(200000, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  // an Ogg page stream whose first packet is no Vorbis header
  std::string notVorbis = ogg;
  const size_t id = notVorbis.find("\x01vorbis");
  ASSERT_NE(id, std::string::npos);
  notVorbis.replace(id, 7, "\x01zorbis");
  // headers fine, then pages of noise: the decoder must neither crash nor hang
  std::string broken = ogg.substr(0, 8000);
  broken += garbage.substr(0, 150000);
  struct Case {
    const char* what;
    std::string body;
    bool usable;           // the data was Vorbis as far as the headers go
    const wchar_t* error;  // nullptr: any end, Error or Empty
  };
  const Case cases[] = {
      {"random bytes", garbage, false, L"Bitstream is not Vorbis data."},
      {"a text reply", std::string(40000, 'x'), false, L"Bitstream is not Vorbis data."},
      {"an Ogg stream of another codec", notVorbis, false, nullptr},
      {"noise after the headers", broken, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { ServeInPieces(fd, c.body); });
    Recorder rec;
    const PlayRun run = PlayUntilEnd(server.Url("/bad.ogg"), &rec);
    EXPECT_LT(run.took, std::chrono::seconds(10));
    EXPECT_EQ(run.playResult, 0);
    EXPECT_NE(run.status, eWebRadioPlaying);
    EXPECT_EQ(run.usable, c.usable);
    if (c.error != nullptr) {
      EXPECT_EQ(run.status, eWebRadioError);
      EXPECT_EQ(run.error, c.error);
      EXPECT_TRUE(rec.pcm.empty());
    }
    if (!c.usable) {
      EXPECT_EQ(run.status, eWebRadioError);
    }
  }
}

TEST(OggWebRadioStream, AStationPlaylistIsResolvedToItsStream) {
  const std::string& ogg = Ogg();
  ASSERT_GT(ogg.size(), 40000u);
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request& r) {
    if (r.Path() == "/station.m3u") {
      const std::string list = "#EXTM3U\r\n" + s.Url("/live.ogg") + "\r\n" + s.Url("/other.ogg") + "\r\n";
      LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(list.size()) + "\r\n\r\n" + list);
    } else if (r.Path() == "/live.ogg") {
      ServeInPieces(fd, ogg);
    } else {
      LoopbackServer::Send(fd, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    }
  });
  Recorder rec;
  const PlayRun run = PlayUntilEnd(server.Url("/station.m3u"), &rec);
  EXPECT_EQ(run.playResult, 0);
  EXPECT_EQ(run.status, eWebRadioEmpty) << sonvera::win32::WideToUtf8(run.error);
  EXPECT_EQ(rec.pcm.size(), size_t(kSeconds * 44100 * 4));
  ASSERT_GE(server.Requests().size(), 2u);
  EXPECT_EQ(server.Requests()[1].Path(), "/live.ogg");
}

// An Ogg stream of `seconds` of a tone with `channels` at `rate` Hz, 96 kbit/s
// nominal, with the comments given.
std::string MakeLink(int channels, int rate, const std::string& comments) {
  const std::string dir = TempDir();
  const std::string wav = dir + "/l.wav", ogg = dir + "/l.ogg";
  const std::string cmd = "sox -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" + wav +
                          "' synth 8 sine 440 vol 0.5 >/dev/null 2>&1 && oggenc -Q -b 96 " + comments + " -o '" + ogg +
                          "' '" + wav + "' >/dev/null 2>&1";
  std::string bytes;
  if (std::system(cmd.c_str()) == 0) bytes = ReadFile(ogg);
  std::system(("rm -rf '" + dir + "'").c_str());
  return bytes;
}

TEST(OggWebRadioStream, AChainedStreamAnnouncesOnlyWhatChanged) {
  // stereo -> mono (channels change) -> 48 kHz (rate alone) -> a new title
  const std::string same = "-c ARTIST=Chain -c TITLE=One";
  const std::string links[] = {MakeLink(2, 44100, same), MakeLink(1, 44100, same), MakeLink(1, 48000, same),
                               MakeLink(1, 48000, "-c ARTIST=Chain -c TITLE=Two")};
  std::string body;
  for (const std::string& link : links) {
    ASSERT_GT(link.size(), 5000u);
    body += link;
  }
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { ServeInPieces(fd, body); });
  Recorder rec;
  const PlayRun run = PlayUntilEnd(server.Url("/chain.ogg"), &rec);
  EXPECT_EQ(run.playResult, 0);
  EXPECT_EQ(run.status, eWebRadioEmpty) << sonvera::win32::WideToUtf8(run.error);
  EXPECT_EQ(rec.stationInfos, 2) << "channels announce, the rate alone does not";
  EXPECT_EQ(rec.station.channels, 1u);
  EXPECT_EQ(rec.station.bitRate, 96000u);
  ASSERT_EQ(rec.titles.size(), 2u) << "an unchanged comment block is no new title";
  EXPECT_EQ(rec.titles[0].title, L"One");
  EXPECT_EQ(rec.titles[1].title, L"Two");
  EXPECT_EQ(rec.titles[1].author, L"Chain");
  // every link decoded: 8 s stereo, then three times 8 s mono
  EXPECT_EQ(rec.pcm.size(), size_t(8 * 44100 * 4 + 8 * 44100 * 2 + 2 * 8 * 48000 * 2));
}

TEST(OggByteRing, RefusesAWriteThatDoesNotFitAndWrapsAround) {
  conversion_detail::CByteRing ring(10);
  const BYTE a[] = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_TRUE(ring.AppendBounded(a, 7));
  BYTE out[10] = {};
  EXPECT_EQ(ring.Take(out, 5), 5u);
  EXPECT_TRUE(ring.AppendBounded(a, 7));   // wraps
  EXPECT_FALSE(ring.AppendBounded(a, 2));  // 9 of 10 held: 2 do not fit
  EXPECT_EQ(ring.Size(), 9u);
  EXPECT_EQ(ring.Take(out, 10), 9u);
  const BYTE expected[] = {6, 7, 1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(std::memcmp(out, expected, 9), 0);
  EXPECT_EQ(ring.Capacity(), 10u);
}

}  // namespace
