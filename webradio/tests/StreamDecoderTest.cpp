// The player's side of a running station: the PCM ring on its own; a
// station played through deck 0 of the two-deck player into the WAV-file
// device, its output compared sample by sample with what the station's
// stream decoded, with the titles of the metadata heard as they change; a
// stream whose server drops the connection connects again and goes on with
// what the server sends next; a station that cannot be reached at the first
// play is not tried again.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "conversion/WebStreamFile.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "playback/DeckAudioFile.h"
#include "playback/tests/ProgramPlayerSupport.h"
#include "scanning/DeckFileReader.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "webradio/StationManager.h"
#include "webradio/WebradioServices.h"
#include "webradio/streams/ReconnectingMp3WebRadioStream.h"
#include "webradio/streams/StreamDecoder.h"
#include "webradio/streams/WmWebRadioStream.h"

namespace {

using sonvera::inet::testing::LoopbackServer;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// the PCM ring

TEST(RadioStreamQueue, ReadsTakeWhatIsThereAndAWriterThatLapsTheReaderKeepsTheNewestBytes) {
  WAVEFORMATEX format{};
  format.nAvgBytesPerSec = 1000;  // eight seconds: 8000 bytes
  struct Case {
    const char* what;
    std::vector<DWORD> writes;  // lengths written in turn, bytes counting up from 0
    DWORD read;
    DWORD expectedCount;
    DWORD firstByteIndex;  // index (of the bytes written) of the first byte read
  };
  const Case cases[] = {
      {"empty", {}, 100, 0, 0},
      {"short queue", {60}, 100, 60, 0},
      {"exact", {100}, 100, 100, 0},
      {"across the end", {7950, 100}, 8000, 8000, 50},
      // 9000 bytes into 8000: the first 1000 are gone, the fill stays 8000
      {"lapped by one write", {9000}, 8000, 8000, 1000},
      {"lapped by many writes", {3000, 3000, 3000, 3000}, 8000, 8000, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRadioStreamQueue q(format);
    ASSERT_EQ(q.GetCapacity(), 8000u);
    uint32_t counter = 0;
    for (DWORD n : c.writes) {
      std::vector<BYTE> data(n);
      for (BYTE& b : data) b = BYTE(counter++ % 251);
      q.Write(data.data(), n);
    }
    EXPECT_LE(q.GetFill(), q.GetCapacity());
    std::vector<BYTE> out(c.read, 0xEE);
    EXPECT_EQ(q.Read(out.data(), c.read), c.expectedCount);
    for (DWORD i = 0; i < c.read; ++i) {
      const BYTE want = i < c.expectedCount ? BYTE((c.firstByteIndex + i) % 251) : 0;  // silence behind
      ASSERT_EQ(out[i], want) << "byte " << i;
    }
    EXPECT_EQ(q.GetFill(), 0u);
  }
}

// A read the queue cannot fill yet may wait a bounded time for the
// writer: the wait ends as soon as the bytes are there, or at its bound
// with what came.
TEST(RadioStreamQueue, AWaitForTheFillEndsWhenTheBytesAreThereOrAtItsBound) {
  WAVEFORMATEX format{};
  format.nAvgBytesPerSec = 1000;  // 8000 bytes
  struct Case {
    const char* what;
    DWORD before;       // bytes there when the wait begins
    DWORD later;        // bytes a writer adds 20 ms into the wait
    DWORD wanted;
    int boundMs;
    bool filled;        // the wait's answer
    bool tookTheBound;  // it lasted its whole bound
  };
  const Case cases[] = {
      {"there already", 600, 0, 500, 5000, true, false},
      {"the writer brings the rest", 100, 400, 500, 5000, true, false},
      {"the writer brings too little", 100, 100, 500, 300, false, true},
      {"nobody writes", 0, 0, 500, 300, false, true},
      // more than the queue holds: a full queue is all there can be
      {"more than the queue holds", 0, 8000, 9000, 5000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CRadioStreamQueue q(format);
    std::vector<BYTE> bytes(8000, 7);
    if (c.before != 0) q.Write(bytes.data(), c.before);
    std::thread writer([&] {
      if (c.later == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      q.Write(bytes.data(), c.later);
    });
    const auto start = Clock::now();
    const bool filled = q.WaitForFill(c.wanted, std::chrono::milliseconds(c.boundMs));
    const auto took = Clock::now() - start;
    writer.join();
    EXPECT_EQ(filled, c.filled);
    if (c.tookTheBound)
      EXPECT_GE(took, std::chrono::milliseconds(c.boundMs));
    else
      EXPECT_LT(took, std::chrono::milliseconds(c.boundMs));
  }
}

TEST(RadioStreamQueue, EightSecondsOfTheStationsFormatOrOfCdSoundWithoutOne) {
  WAVEFORMATEX none{};
  EXPECT_EQ(CRadioStreamQueue(none).GetCapacity(), 1411200u);
  WAVEFORMATEX mono{1, 1, 22050, 44100, 2, 16, 0};
  EXPECT_EQ(CRadioStreamQueue(mono).GetCapacity(), 352800u);
}

// ---------------------------------------------------------------------------
// a loopback station

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// An MP3 of `seconds` of a 440 Hz tone on the left and 660 Hz on the right.
std::string ToneMp3(int seconds) {
  char dir[] = "/tmp/radiodecXXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  const std::string wav = std::string(dir) + "/a.wav", mp3 = std::string(dir) + "/a.mp3";
  const std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) +
                          " sine 440 sine 660 vol 0.5 >/dev/null 2>&1 && lame --quiet -b 128 '" + wav + "' '" + mp3 +
                          "'";
  std::string bytes;
  if (std::system(cmd.c_str()) == 0) bytes = ReadBytes(mp3);
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
  return bytes;
}

std::string MetaBlock(const std::string& title) {
  std::string text = "StreamTitle='" + title + "';";
  const size_t units = (text.size() + 15) / 16;
  text.resize(units * 16, '\0');
  return std::string(1, char(units)) + text;
}

// The MP3 with a metadata block after every `metaint` bytes: `first` up to
// byte `change`, `second` from there on.
std::string WithMetadata(const std::string& mp3, size_t metaint, size_t change, const std::string& first,
                         const std::string& second) {
  std::string body;
  for (size_t pos = 0; pos < mp3.size(); pos += metaint) {
    body += mp3.substr(pos, metaint);
    if (pos + metaint < mp3.size()) body += MetaBlock(pos + metaint < change ? first : second);
  }
  return body;
}

std::string IcyHead(size_t metaint) {
  return "ICY 200 OK\r\nicy-name:Loopback FM\r\nicy-genre:Test\r\nicy-br:128\r\nicy-metaint:" +
         std::to_string(metaint) + "\r\n\r\n";
}

// What a stream delivers to a consumer of its own: raw MP3 bytes, decoded
// PCM, title changes.
class Listener : public IWebRadioStreamDataConsumer, public IWebRadioStreamConsumer {
 public:
  void OnRawDataReceived(int, const BYTE* data, DWORD length) override {
    std::lock_guard<std::mutex> lock(m);
    raw.append(reinterpret_cast<const char*>(data), length);
  }
  void OnNewMetaInfoRecord(const CWebRadioMetaInfo& info) override {
    std::lock_guard<std::mutex> lock(m);
    const std::wstring t = info.author + L" / " + info.title;
    if (titles.empty() || titles.back() != t) titles.push_back(t);
  }
  void OnNewStationInfoRecord(const CWebRadioStationInfo&) override {}
  // Both consumer lists call it: a change is what counts.
  void OnStatusChanged(int status, int mode) override {
    std::lock_guard<std::mutex> lock(m);
    if (mode == eCommandPlayer && (statuses.empty() || statuses.back() != status)) statuses.push_back(status);
  }
  void OnSamplesReceived(int, const BYTE* data, DWORD length) override {
    std::lock_guard<std::mutex> lock(m);
    pcm.append(reinterpret_cast<const char*>(data), length);
  }
  void OnNewMetaInfo(const std::wstring&) override {}
  void OnNewStationInfo(const WebRadioStationInfo&) override {}
  size_t RawSize() {
    std::lock_guard<std::mutex> lock(m);
    return raw.size();
  }

  std::mutex m;
  std::string raw, pcm;
  std::vector<std::wstring> titles;
  std::vector<int> statuses;
};

// The titles the player's decoder hands on.
std::mutex g_heardLock;
std::vector<std::wstring> g_heard;
void HearTitle(const CRadioDef&, const CWebRadioMetaInfo& info) {
  std::lock_guard<std::mutex> lock(g_heardLock);
  g_heard.push_back(info.author + L" / " + info.title);
}
void HearPlay(const CRadioDef& station, bool playing) {
  std::lock_guard<std::mutex> lock(g_heardLock);
  g_heard.push_back(std::wstring(playing ? L"plays " : L"gone ") + station.name);
}
// The time-shift positions the decoder tells: read position and length.
std::vector<std::pair<int64_t, int64_t>> g_positions;
void HearPosition(const CRadioDef&, int64_t read, int64_t length) {
  std::lock_guard<std::mutex> lock(g_heardLock);
  g_positions.emplace_back(read, length);
}

// 16-bit stereo samples of a WAV file (sox reads it).
std::vector<int16_t> Samples(const std::string& wav) {
  const std::string raw = wav + ".raw";
  const auto r = sonvera::testing::RunTool({"sox", wav, "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", raw});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string bytes = ReadBytes(raw);
  std::vector<int16_t> s(bytes.size() / 2);
  std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

size_t FirstSoundSample(const std::vector<int16_t>& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (std::abs(int(s[i])) > 300) return i & ~size_t(1);
  return s.size();
}

class StationDeckTest : public program_player::ProgramPlayerTest {
 protected:
  // The time shift switched on into a fresh folder of the test root, and
  // off again when it goes.
  struct TimeShiftOn {
    explicit TimeShiftOn(const std::string& name) : dir(sonvera::testing::TestRoot() + "/" + name) {
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      SetWebRadioTimeShiftFolder(sonvera::win32::HostToMappedPath(dir));
      SetWebRadioTimeShiftOn(true);
    }
    ~TimeShiftOn() {
      SetWebRadioTimeShiftOn(false);
      SetWebRadioTimeShiftFolder(L"");
    }
    const std::string dir;
  };
  // A station's handler: its ICY head, two seconds of `body` as a station
  // sends them, then the rest at once; the connection stays until released.
  static LoopbackServer::Handler TwoSecondsThenTheRest(const std::string& body, size_t metaint) {
    return [body, metaint](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
      LoopbackServer::Send(fd, IcyHead(metaint));
      const size_t first = 4 * (metaint + 1 + 48);
      LoopbackServer::Send(fd, body.substr(0, first));
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      for (size_t at = first; at < body.size(); at += 4096) LoopbackServer::Send(fd, body.substr(at, 4096));
      for (int i = 0; i < 60 && !s.Hold(1); ++i) {
      }
    };
  }
  void SetUp() override {
    ProgramPlayerTest::SetUp();
    InstallWebStreamDecoders();
    // The deck reads files as the program's file-system manager opens them:
    // a long one (a station has no end) streams through the read-ahead.
    previousFactory_ = SetDeckAudioFileFactory(&scanning::CreateManagerDeckFile);
    previousReceiver_ = SetStreamTitleReceiver(&HearTitle);
    previousPlay_ = SetStreamPlayReceiver(&HearPlay);
    previousPosition_ = SetStreamPositionReceiver(&HearPosition);
    std::lock_guard<std::mutex> lock(g_heardLock);
    g_heard.clear();
    g_positions.clear();
  }
  void TearDown() override {
    SetStreamTitleReceiver(previousReceiver_);
    SetStreamPlayReceiver(previousPlay_);
    SetStreamPositionReceiver(previousPosition_);
    RemoveWebStreamDecoders();
    ProgramPlayerTest::TearDown();
    SetDeckAudioFileFactory(previousFactory_);
  }
  StreamTitleReceiver previousReceiver_ = nullptr;
  StreamPlayReceiver previousPlay_ = nullptr;
  StreamPositionReceiver previousPosition_ = nullptr;
  DeckAudioFileFactory previousFactory_ = nullptr;
};

// A station record plays in deck 0: the deck opens it through the web
// stream file and the stream pool while the station keeps sending (the file
// is no longer taken in whole first), and the device's file holds the
// stream's decoded sound, sample for sample, from its first sound on; the
// title change of the metadata reaches the title receiver.
TEST_F(StationDeckTest, AStationPlaysThroughADeckAsTheStreamDecodesItWithItsTitles) {
  const std::string mp3 = ToneMp3(10);
  ASSERT_GT(mp3.size(), 100000u) << "sox and lame make the station's MP3";
  const size_t metaint = 8000, change = 80000;  // about five seconds in
  const std::string body = WithMetadata(mp3, metaint, change, "Erster - Titel", "Zweiter - Song");
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, IcyHead(metaint));
    // Everything before the second title's metadata block, then the rest
    // once the station is said to play: a station sends in real time, so
    // its second title never comes before the station opened (sent at once,
    // on a loaded machine both could, and only the newer one would be the
    // station's title). Five seconds of sound are there before the wait.
    const size_t first = body.find("StreamTitle='Zweiter") - 1;
    LoopbackServer::Send(fd, body.substr(0, first));
    for (int i = 0; i < 4000; ++i) {
      {
        std::lock_guard<std::mutex> lock(g_heardLock);
        if (!g_heard.empty()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (size_t at = first; at < body.size(); at += 4096) LoopbackServer::Send(fd, body.substr(at, 4096));
    // a station does not end: the connection stays until the test is done
    for (int i = 0; i < 10 && !s.Hold(1); ++i) {
    }
  });
  const std::string url = server.Url("/live");

  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.name = L"Loopback FM";
  station.address = url;
  // The test's own consumer on the same pooled stream hears what the stream
  // decodes, from before the deck's first read.
  CWebRadioStream* stream = nullptr;
  ASSERT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(station, CRadioDef::eKindMP3, &stream));
  Listener listener;
  stream->AddConsumer(&listener);
  stream->AddDataConsumer(&listener);

  CFileInfo record;
  ASSERT_TRUE(BuildStationRecord(station, record));
  list_->InsertFileAt(-1, record);
  list_->SetCurrentIndex(0, 0);
  StartOutput();
  const auto start = Clock::now();
  // The station opens in the background loader (the connection takes its
  // time); the deck starts when it is open.
  player_->PlayDeck(0, 0, 0, true);
  // The deck plays on a test clock; the ticks run a little ahead of real
  // time, which the stream's queue takes up. Fourteen seconds: the start's
  // wait for the queue, the station's ten seconds, and what follows them.
  for (int i = 0; i < 14 * 40; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  // The output's file is complete once the output closed (a later stop
  // would open it again).
  engine_->CloseOutput();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(40));
  server.Release();
  stream->RemoveConsumer(&listener);
  stream->RemoveDataConsumer(&listener);
  stream->Release();

  // The stream took the whole MP3 from the server without the metadata.
  EXPECT_TRUE(listener.raw == mp3) << listener.raw.size() << " of " << mp3.size();
  {
    // The station plays, then its titles follow (the first one came while
    // the station opened); the deck still holds the station.
    std::lock_guard<std::mutex> lock(g_heardLock);
    const std::vector<std::wstring> expected = {L"plays Loopback FM", L"Erster / Titel", L"Zweiter / Song"};
    EXPECT_EQ(g_heard, expected);
  }

  // The deck's output, from its first sound on, is a stretch of the
  // stream's decoded sound without a gap, sample for sample. (What the deck's read-ahead took
  // while the deck was loading may be gone: a station cannot be read
  // twice.)
  const std::vector<int16_t> out = Samples(out_);
  std::vector<int16_t> decoded(listener.pcm.size() / 2);
  std::memcpy(decoded.data(), listener.pcm.data(), decoded.size() * 2);
  const size_t sound = FirstSoundSample(out);
  ASSERT_LT(sound, out.size()) << "the output stayed silent";
  // The deck's start ramp lies over the first moments: the comparison
  // begins a tenth of a second later.
  const size_t a = sound + 4410 * 2;
  const size_t probe = 256;
  ASSERT_GE(out.size() - a, probe);
  size_t b = decoded.size();
  for (size_t j = 0; j + probe <= decoded.size() && b == decoded.size(); j += 2)
    if (std::equal(out.begin() + std::ptrdiff_t(a), out.begin() + std::ptrdiff_t(a + probe),
                   decoded.begin() + std::ptrdiff_t(j)))
      b = j;
  ASSERT_LT(b, decoded.size()) << "the output's first sound is nowhere in the stream's sound";
  // Six seconds on from there.
  const size_t span = 6 * 44100 * 2;
  ASSERT_GE(out.size() - a, span) << "the output holds " << (out.size() - a) / 2 << " frames of sound";
  ASSERT_GE(decoded.size() - b, span) << "the output began " << b / 2 << " frames into the stream";
  size_t differing = 0, firstDiff = span;
  for (size_t i = 0; i < span; ++i)
    if (out[a + i] != decoded[b + i]) {
      ++differing;
      if (firstDiff == span) firstDiff = i;
    }
  EXPECT_EQ(differing, 0u) << "first difference at frame " << firstDiff / 2;
  // What sox hears: the left channel's tone at its pitch.
  EXPECT_NEAR(SoxStat(out_, 1, int64_t(a / 2) + 4410, 44100, "Rough   frequency"), 440, 20);
}

// A station's first burst may bring several titles before the opening
// thread gets to tell the start: each of them follows the start, in order.
// The opening thread is held up here (by a listener of the station lists,
// which it tells that the station was played) until the stream announced
// both titles.
TEST_F(StationDeckTest, EveryTitleHeardWhileTheStationOpenedFollowsItsStartInOrder) {
  const std::string mp3 = ToneMp3(4);
  ASSERT_GT(mp3.size(), 40000u);
  const size_t metaint = 8000, change = 32000;
  const std::string body = WithMetadata(mp3, metaint, change, "Erster - Titel", "Zweiter - Song");
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, IcyHead(metaint));
    LoopbackServer::Send(fd, body);
    for (int i = 0; i < 10 && !s.Hold(1); ++i) {
    }
  });
  CStationManager::DestroyInstance();
  CStationManager* manager = CStationManager::GetInstance();
  CRadioDef station;
  station.guid = CStationManager::NewGuid();
  station.kind = CRadioDef::eKindMP3;
  station.name = L"Loopback FM";
  station.address = server.Url("/live");
  ASSERT_TRUE(manager->AddEntry(station));
  CWebRadioStream* stream = nullptr;
  ASSERT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(station, CRadioDef::eKindMP3, &stream));
  Listener listener;
  stream->AddDataConsumer(&listener);
  struct HoldingUp : IStationManager {
    std::function<bool()> released;
    std::atomic<int> calls{0};
    void OnStationListChanged() override {
      if (calls++ != 0) return;
      const auto start = Clock::now();
      while (!released() && Clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } holdingUp;
  holdingUp.released = [&] {
    std::lock_guard<std::mutex> lock(listener.m);
    return listener.titles.size() >= 2;
  };
  manager->AddListener(&holdingUp);
  {
    CMP3Stream decoder(station);
    decoder.SetOpenTimeout(std::chrono::seconds(20));
    EXPECT_EQ(decoder.Open(), 0);
    EXPECT_GE(holdingUp.calls.load(), 1) << "the opening thread told the lists of the played station";
    {
      std::lock_guard<std::mutex> lock(listener.m);
      EXPECT_EQ(listener.titles.size(), 2u) << "the stream announced both titles while the station opened";
    }
    {
      std::lock_guard<std::mutex> lock(g_heardLock);
      const std::vector<std::wstring> expected = {L"plays Loopback FM", L"Erster / Titel", L"Zweiter / Song"};
      EXPECT_EQ(g_heard, expected);
    }
    decoder.Close();
  }
  manager->RemoveListener(&holdingUp);
  server.Release();
  stream->RemoveDataConsumer(&listener);
  stream->Release();
  CStationManager::DestroyInstance();
}

// The first sound, the first silence of at least `minimum` frames after
// it and the sound after that, as sample indexes (stereo).
struct Pause {
  size_t sound = 0, silence = 0, resumed = 0;
};
Pause FindPause(const std::vector<int16_t>& s, size_t minimum) {
  Pause p;
  p.sound = FirstSoundSample(s);
  size_t run = 0;
  for (size_t i = p.sound; i < s.size(); i += 2) {
    const bool quiet = std::abs(int(s[i])) < 300 && std::abs(int(s[i + 1])) < 300;
    if (quiet) {
      ++run;
    } else {
      if (run >= minimum) {
        p.silence = i - run * 2;
        p.resumed = i;
        return p;
      }
      run = 0;
    }
  }
  return p;
}

// The time shift decodes the station's MP3 again with a decoder of its own
// that begins at the frame where its file begins, a different frame in
// every run; the decoding library's float synthesis then rounds now and
// then one step apart from the stream's decoder, which began at the
// stream's first frame, and the 16-bit sample lands one step lower or
// higher. The same sound, that is: equal samples, or one step apart.
bool SameSound(int16_t a, int16_t b) { return std::abs(int(a) - int(b)) <= 1; }

// Where a stretch of the output lies in the stream's decoded sound; the
// size of the sound when nowhere.
size_t Locate(const std::vector<int16_t>& out, size_t at, const std::vector<int16_t>& decoded) {
  const size_t probe = 256;
  if (at + probe > out.size()) return decoded.size();
  for (size_t j = 0; j + probe <= decoded.size(); j += 2)
    if (std::equal(out.begin() + std::ptrdiff_t(at), out.begin() + std::ptrdiff_t(at + probe),
                   decoded.begin() + std::ptrdiff_t(j), SameSound))
      return j;
  return decoded.size();
}

// `span` samples of the output from `at` against the stream's decoded sound
// from `from`: how many lie more than a rounding step apart, and how many
// lie one step apart.
struct SoundDifference {
  size_t apart = 0, rounded = 0;
};
SoundDifference Compare(const std::vector<int16_t>& out, size_t at, const std::vector<int16_t>& decoded, size_t from,
                        size_t span) {
  SoundDifference d;
  for (size_t i = 0; i < span; ++i) {
    if (out[at + i] == decoded[from + i]) continue;
    if (SameSound(out[at + i], decoded[from + i]))
      ++d.rounded;
    else
      ++d.apart;
  }
  return d;
}

// With the time shift on, a live station paused in its deck goes on being
// received into the time-shift file (the stream is not held back: it takes
// the whole MP3 while the deck stands), the read position stays where the
// deck paused, well behind the file's write end, and the resumed deck plays
// on from where it paused, sample for sample the stream's decoded sound
// (but for the decoder's rounding), instead of jumping to the live
// position.
TEST_F(StationDeckTest, APausedStationResumesFromTheTimeShiftBehindTheLivePosition) {
  const std::string mp3 = ToneMp3(24);
  ASSERT_GT(mp3.size(), 300000u);
  const size_t metaint = 8000;
  const std::string body = WithMetadata(mp3, metaint, 200000, "Erster - Titel", "Zweiter - Song");
  LoopbackServer server(TwoSecondsThenTheRest(body, metaint));
  const TimeShiftOn timeShift("webradio-timeshift-deck");
  const std::string& dir = timeShift.dir;

  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.name = L"Loopback FM";
  station.address = server.Url("/live");
  CWebRadioStream* stream = nullptr;
  ASSERT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(station, CRadioDef::eKindMP3, &stream));
  Listener listener;
  stream->AddConsumer(&listener);
  stream->AddDataConsumer(&listener);

  CFileInfo record;
  ASSERT_TRUE(BuildStationRecord(station, record));
  list_->InsertFileAt(-1, record);
  list_->SetCurrentIndex(0, 0);
  StartOutput();
  player_->PlayDeck(0, 0, 0, true);
  auto run = [&](int seconds) {
    for (int i = 0; i < seconds * 40; ++i) {
      Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
  };
  run(9);
  player_->TogglePause(0);
  run(2);
  EXPECT_TRUE(stream->IsTimeShiftOpen(0));
  const int64_t readAtPause = stream->GetTimeShiftReadPosition();
  run(3);
  // The deck stands: the read position did not move, the stream took all
  // the station sent into the file, far beyond the read position.
  EXPECT_EQ(stream->GetTimeShiftReadPosition(), readAtPause);
  EXPECT_EQ(listener.RawSize(), mp3.size()) << "the stream was held back while the deck paused";
  EXPECT_GT(stream->GetTimeShiftWritePosition() - readAtPause, 5 * 16000);
  EXPECT_FALSE(std::filesystem::is_empty(dir)) << "the time shift's file";
  player_->TogglePause(0);
  run(5);
  engine_->CloseOutput();
  EXPECT_GT(stream->GetTimeShiftReadPosition(), readAtPause);
  server.Release();
  stream->RemoveConsumer(&listener);
  stream->RemoveDataConsumer(&listener);
  stream->Release();

  const std::vector<int16_t> out = Samples(out_);
  std::vector<int16_t> decoded(listener.pcm.size() / 2);
  std::memcpy(decoded.data(), listener.pcm.data(), decoded.size() * 2);
  const Pause p = FindPause(out, 44100 * 2);
  ASSERT_LT(p.sound, out.size()) << "the output stayed silent";
  ASSERT_GT(p.resumed, 0u) << "no pause of two seconds in the output";
  ASSERT_GT(p.silence, p.sound + 44100 * 2 * 2) << "less than two seconds of sound before the pause";
  // A fifth of a second inside each side of the pause (clear of the
  // deck's ramps): where these lie in the stream's sound.
  const size_t margin = 8820 * 2;
  const size_t before = p.silence - margin - 256, after = p.resumed + margin;
  const size_t ja = Locate(out, before, decoded), jb = Locate(out, after, decoded);
  ASSERT_LT(ja, decoded.size()) << "the sound before the pause is not the stream's";
  ASSERT_LT(jb, decoded.size()) << "the sound after the pause is not the stream's";
  // The stream's sound between them is what the output played between
  // them (its silence and the ramps aside): nothing was skipped.
  const double skipped =
      (double(jb) - double(ja) - double(after - before - (p.resumed - p.silence))) / 2.0 / 44100.0;
  EXPECT_NEAR(skipped, 0.0, 0.25) << "seconds of the stream skipped by the pause";
  // From there on the output is the stream's sound, sample for sample.
  const size_t span = 3 * 44100 * 2;
  ASSERT_GE(out.size() - after, span);
  ASSERT_GE(decoded.size() - jb, span);
  // Rounding touches a few samples in ten thousand (a skipped or repeated
  // block would set thousands apart).
  const SoundDifference d = Compare(out, after, decoded, jb, span);
  EXPECT_EQ(d.apart, 0u) << "samples of the output that are not the stream's";
  EXPECT_LT(d.rounded, span / 1000) << "samples one rounding step apart";
}

// With the time shift on, a jump back a title on the player's time shift
// takes the deck back to where the earlier title's sound begins: the read
// position goes to that title's mark, the deck hears the earlier title
// again, and what it plays then is that title's sound, not the live one.
TEST_F(StationDeckTest, ATimeShiftJumpBackATitlePlaysTheEarlierTitleAgain) {
  const std::string mp3 = ToneMp3(24);
  ASSERT_GT(mp3.size(), 300000u);
  const size_t metaint = 8000, change = 128000;  // eight seconds in
  const std::string body = WithMetadata(mp3, metaint, change, "Erster - Titel", "Zweiter - Song");
  LoopbackServer server(TwoSecondsThenTheRest(body, metaint));
  const std::string dir = sonvera::testing::TestRoot() + "/webradio-timeshift-jump";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  SetWebRadioTimeShiftFolder(sonvera::win32::HostToMappedPath(dir));
  SetWebRadioTimeShiftOn(true);
  struct Off {
    ~Off() {
      SetWebRadioTimeShiftOn(false);
      SetWebRadioTimeShiftFolder(L"");
    }
  } off;

  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.name = L"Loopback FM";
  station.address = server.Url("/live");
  CWebRadioStream* stream = nullptr;
  ASSERT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(station, CRadioDef::eKindMP3, &stream));
  Listener listener;
  stream->AddConsumer(&listener);
  stream->AddDataConsumer(&listener);
  CFileInfo record;
  ASSERT_TRUE(BuildStationRecord(station, record));
  list_->InsertFileAt(-1, record);
  list_->SetCurrentIndex(0, 0);
  StartOutput();
  player_->PlayDeck(0, 0, 0, true);
  auto heard = [](const std::wstring& title) {
    std::lock_guard<std::mutex> lock(g_heardLock);
    return std::count(g_heard.begin(), g_heard.end(), title);
  };
  // Play until the deck's reads reach the second title.
  for (int i = 0; i < 20 * 40 && heard(L"Zweiter / Song") == 0; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  ASSERT_EQ(heard(L"Zweiter / Song"), 1) << "the reads never reached the second title";
  const std::vector<CWebRadioMetaInfo> marks = stream->GetTimeShiftTitles(0).GetEntries();
  ASSERT_GE(marks.size(), 3u);
  EXPECT_EQ(marks[1].title, L"Titel");
  EXPECT_EQ(marks.back().title, L"Song");
  const int64_t earlier = stream->PreviousTimeShiftTitle(0);
  EXPECT_EQ(earlier, marks[1].filePos) << "back to where the first title begins";
  const size_t heardFirst = heard(L"Erster / Titel");
  for (int i = 0; i < 4 * 40; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  engine_->CloseOutput();
  EXPECT_EQ(heard(L"Erster / Titel"), heardFirst + 1) << "the earlier title is heard again";
  server.Release();
  stream->RemoveConsumer(&listener);
  stream->RemoveDataConsumer(&listener);
  stream->Release();

  // The output's last sound is the first title's (the stream's sound before
  // the change), though the deck had played into the second.
  const std::vector<int16_t> out = Samples(out_);
  std::vector<int16_t> decoded(listener.pcm.size() / 2);
  std::memcpy(decoded.data(), listener.pcm.data(), decoded.size() * 2);
  ASSERT_GT(out.size(), 44100u * 2);
  const size_t last = Locate(out, out.size() - 44100, decoded);
  ASSERT_LT(last, decoded.size()) << "the output's end is not the stream's sound";
  const size_t changeSample = size_t(double(change) / 16000.0 * 44100.0) * 2;
  EXPECT_LT(last, changeSample) << "the output ends " << double(last) / 2 / 44100 << " s into the stream";
}

// What the player tells of its decks: stops as they happen, skips as the
// GUI thread hears them.
struct DeckEvents final : IPlaylistPlayerListener {
  void OnDeckStopped(int) override { ++stops; }
  void OnDeckStartedGui(int) override {}
  void OnDeckStoppedGui(int) override {}
  void OnDeckPauseToggledGui(int) override {}
  void OnDeckPosition(int, int64_t) override {}
  void OnSkippedForward() override { ++forward; }
  void OnSkippedBackward() override { ++backward; }
  void OnDeckOutputsChanged(CPlaylistPlayer*, int) override {}
  void OnDeckContentChanged(CPlaylistPlayer*, int) override {}
  void OnDeckGainChanged(CPlaylistPlayer*, int) override {}
  void OnReservedA(CPlaylistPlayer*) override {}
  void OnDeckLoaded(CPlaylistPlayer*, int) override {}
  void OnReservedB(CPlaylistPlayer*) override {}
  std::atomic<int> stops{0}, forward{0}, backward{0};
};

// The main window's previous and next title (the console's buttons send
// them) while the active deck plays a station through its time shift: the
// deck stays on the station (no stop, no other entry of the list), the
// player tells the skip, and the decoder moves the time shift's read
// position to the title marks: previous to where the first title begins,
// so that it is heard again; next from there to the second title's mark.
// Without a station on the deck the step goes to the list's next entry.
TEST_F(StationDeckTest, PreviousAndNextTitleOfAPlayingStationMoveWithinItsTimeShift) {
  const std::string mp3 = ToneMp3(24);
  ASSERT_GT(mp3.size(), 300000u);
  const size_t metaint = 8000, change = 128000;  // eight seconds in
  const std::string body = WithMetadata(mp3, metaint, change, "Erster - Titel", "Zweiter - Song");
  LoopbackServer server(TwoSecondsThenTheRest(body, metaint));
  TimeShiftOn timeShift("webradio-timeshift-steps");
  auto* calls = new COvAPCManagerGUIThread();
  calls->AddRef();
  ASSERT_TRUE(calls->CreateMessageWindow());
  SetGuiCallManager(calls);
  struct Calls {
    COvAPCManagerGUIThread* calls;
    ~Calls() {
      SetGuiCallManager(nullptr);
      calls->Shutdown();
      calls->Release();
    }
  } callsGo{calls};
  DeckEvents events;
  player_->AddListener(&events);
  struct Leave {
    CPlaylistPlayer* player;
    DeckEvents* events;
    ~Leave() { player->RemoveListener(events); }
  } leave{player_, &events};

  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.name = L"Loopback FM";
  station.address = server.Url("/live");
  CWebRadioStream* stream = nullptr;
  ASSERT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(station, CRadioDef::eKindMP3, &stream));
  CFileInfo record;
  ASSERT_TRUE(BuildStationRecord(station, record));
  list_->InsertFileAt(-1, record);
  const std::string tone = MakeTone("after.wav", 3, 1000, 1);
  AddFile(tone);
  list_->SetCurrentIndex(0, 0);
  StartOutput();
  ASSERT_TRUE(player_->PlayDeck(0, 0, 0, true));
  auto heard = [](const std::wstring& title) {
    std::lock_guard<std::mutex> lock(g_heardLock);
    return std::count(g_heard.begin(), g_heard.end(), title);
  };
  auto play = [&](int ticks, const std::function<bool()>& done) {
    for (int i = 0; i < ticks && !done(); ++i) {
      Tick();
      skintest::PumpAll();
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
  };
  play(20 * 40, [&] { return heard(L"Zweiter / Song") > 0; });
  ASSERT_EQ(heard(L"Zweiter / Song"), 1) << "the reads never reached the second title";
  ASSERT_NE(CWebStreamFile::GetPlayingStreamFile(), nullptr);
  const std::vector<CWebRadioMetaInfo> marks = stream->GetTimeShiftTitles(0).GetEntries();
  ASSERT_GE(marks.size(), 3u);
  IJorvoPlayback* playback = main_->GetPlayback();
  ASSERT_NE(playback, nullptr);
  const int stopsBefore = events.stops.load();
  const size_t heardFirst = heard(L"Erster / Titel");

  // Previous: back to the first title, heard again on the same deck.
  EXPECT_TRUE(playback->RunTransport(6559, 0));
  play(4 * 40, [&] { return events.backward.load() > 0 && heard(L"Erster / Titel") > heardFirst; });
  EXPECT_EQ(events.backward.load(), 1) << "the player tells the skip";
  EXPECT_EQ(heard(L"Erster / Titel"), heardFirst + 1) << "the earlier title is heard again";
  EXPECT_EQ(events.stops.load(), stopsBefore) << "the deck went on playing the station";
  EXPECT_EQ(list_->GetDeckIndex(0), 0) << "the list stays on the station";
  int64_t read = 0, length = 0;
  ASSERT_TRUE(GetPlayerTimeShiftPosition(sonvera::win32::Utf8ToWide(station.address), &read, &length));
  const int64_t first = marks[1].sampleFilePos, second = marks.back().sampleFilePos;
  ASSERT_LT(first, second);
  EXPECT_GE(read, first) << "the read lies in the first title";
  EXPECT_LT(read, second) << "the read lies in the first title";

  // Next: on to the second title's mark.
  const size_t heardSecond = heard(L"Zweiter / Song");
  EXPECT_TRUE(playback->RunTransport(6560, 0));
  play(4 * 40, [&] { return events.forward.load() > 0 && heard(L"Zweiter / Song") > heardSecond; });
  EXPECT_EQ(events.forward.load(), 1);
  EXPECT_EQ(heard(L"Zweiter / Song"), heardSecond + 1) << "the next title's mark is heard";
  EXPECT_EQ(events.stops.load(), stopsBefore);
  ASSERT_TRUE(GetPlayerTimeShiftPosition(sonvera::win32::Utf8ToWide(station.address), &read, &length));
  EXPECT_GE(read, second) << "the read lies in the second title";

  // Paused, the deck plays no station: next steps the list to the tone.
  player_->TogglePause(0);
  play(8, [] { return false; });
  EXPECT_EQ(CWebStreamFile::GetPlayingStreamFile(), nullptr);
  playback->RunTransport(6560, 0);
  EXPECT_EQ(list_->GetDeckIndex(0), 1) << "without a playing station the list steps";
  play(8, [] { return false; });
  engine_->CloseOutput();
  server.Release();
  stream->Release();
}

// With the time shift on, the player's time shift of a playing station is
// found by the station's address, its case aside (the consoles find a
// deck's station so): it tells the read position and the length in samples
// as the stream does (and the decoder tells them after its reads), and a
// seek by percent moves the deck there: after 0
// the read position is where the sound begins (behind the file's tag, where
// the first mark lies) and the output ends with the stream's sound of its
// first seconds, though the deck had played well past them. Another
// address, a share beyond 100 and the option off find nothing.
TEST_F(StationDeckTest, APlayingStationsTimeShiftIsFoundByItsAddressAndSeeksTheDeck) {
  const std::string mp3 = ToneMp3(24);
  ASSERT_GT(mp3.size(), 300000u);
  const size_t metaint = 8000;
  const std::string body = WithMetadata(mp3, metaint, 200000, "Erster - Titel", "Zweiter - Song");
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, IcyHead(metaint));
    const size_t first = 4 * (metaint + 1 + 48);
    LoopbackServer::Send(fd, body.substr(0, first));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    for (size_t at = first; at < body.size(); at += 4096) LoopbackServer::Send(fd, body.substr(at, 4096));
    for (int i = 0; i < 60 && !s.Hold(1); ++i) {
    }
  });
  const TimeShiftOn timeShift("webradio-timeshift-seek");

  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.name = L"Loopback FM";
  station.address = server.Url("/live");
  const std::wstring address = sonvera::win32::Utf8ToWide(station.address);
  std::wstring upper = address;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](wchar_t c) { return wchar_t(std::towupper(c)); });
  CWebRadioStream* stream = nullptr;
  ASSERT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(station, CRadioDef::eKindMP3, &stream));
  Listener listener;
  stream->AddConsumer(&listener);
  stream->AddDataConsumer(&listener);
  int64_t read = -1, length = -1;
  EXPECT_FALSE(GetPlayerTimeShiftPosition(address, &read, &length)) << "nothing plays yet";

  CFileInfo record;
  ASSERT_TRUE(BuildStationRecord(station, record));
  list_->InsertFileAt(-1, record);
  list_->SetCurrentIndex(0, 0);
  StartOutput();
  player_->PlayDeck(0, 0, 0, true);
  auto run = [&](int seconds) {
    for (int i = 0; i < seconds * 40; ++i) {
      Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
  };
  run(9);
  ASSERT_TRUE(GetPlayerTimeShiftPosition(upper, &read, &length)) << "the playing station's time shift";
  EXPECT_NEAR(double(read), double(stream->GetTimeShiftReadSamples()), 44100.0);
  EXPECT_NEAR(double(length), double(stream->GetTimeShiftLength()), 44100.0);
  EXPECT_GT(read, 3 * 44100) << "the deck played for seconds";
  EXPECT_LE(read, length);
  EXPECT_FALSE(GetPlayerTimeShiftPosition(address + L"x", &read, &length)) << "another station";
  // The decoder told the same after its reads.
  auto lastTold = [] {
    std::lock_guard<std::mutex> lock(g_heardLock);
    return g_positions.empty() ? std::pair<int64_t, int64_t>(-1, -1) : g_positions.back();
  };
  const std::pair<int64_t, int64_t> toldBefore = lastTold();
  size_t toldCount = 0;
  {
    std::lock_guard<std::mutex> lock(g_heardLock);
    toldCount = g_positions.size();
  }
  EXPECT_NEAR(double(toldBefore.first), double(read), 44100.0) << "the read position told";
  EXPECT_NEAR(double(toldBefore.second), double(length), 44100.0) << "the length told";
  EXPECT_FALSE(SeekPlayerTimeShift(address, 100.5));
  // The stream file the active deck plays reaches the same time shift (the
  // console's position fader goes this way).
  CWebStreamFile* playing = CWebStreamFile::GetPlayingStreamFile();
  ASSERT_NE(playing, nullptr);
  int64_t fileRead = -1, fileLength = -1;
  ASSERT_TRUE(playing->GetTimeShiftPosition(&fileRead, &fileLength));
  EXPECT_NEAR(double(fileLength), double(stream->GetTimeShiftLength()), 44100.0);
  EXPECT_FALSE(playing->SeekPercent(100.5));
  ASSERT_TRUE(playing->SeekPercent(50));
  EXPECT_NEAR(double(stream->GetTimeShiftReadSamples()), double(stream->GetTimeShiftLength()) / 2, 44100.0)
      << "half way into the time shift";
  const std::vector<CWebRadioMetaInfo> marks = stream->GetTimeShiftTitles(0).GetEntries();
  ASSERT_FALSE(marks.empty());
  ASSERT_TRUE(SeekPlayerTimeShift(upper, 0));
  EXPECT_EQ(stream->GetTimeShiftReadPosition(), marks.front().filePos) << "where the sound begins";
  run(5);
  {
    // The reads after the seek told positions from the start on.
    std::lock_guard<std::mutex> lock(g_heardLock);
    ASSERT_GT(g_positions.size(), toldCount);
    int64_t lowest = toldBefore.first;
    for (size_t i = toldCount; i < g_positions.size(); ++i) lowest = std::min(lowest, g_positions[i].first);
    EXPECT_LT(lowest, 44100) << "the told read position did not go back to the start";
    EXPECT_GE(g_positions.back().second, toldBefore.second) << "the time shift's length only grows";
  }
  engine_->CloseOutput();
  SetWebRadioTimeShiftOn(false);
  EXPECT_FALSE(GetPlayerTimeShiftPosition(address, &read, &length)) << "the option is off";
  server.Release();
  stream->RemoveConsumer(&listener);
  stream->RemoveDataConsumer(&listener);
  stream->Release();

  // The output's end is the stream's sound from its first seconds.
  const std::vector<int16_t> out = Samples(out_);
  std::vector<int16_t> decoded(listener.pcm.size() / 2);
  std::memcpy(decoded.data(), listener.pcm.data(), decoded.size() * 2);
  ASSERT_GT(out.size(), 44100u * 2 * 2);
  const size_t last = Locate(out, out.size() - 44100, decoded);
  ASSERT_LT(last, decoded.size()) << "the output's end is not the stream's sound";
  EXPECT_LT(double(last) / 2 / 44100, 5.0) << "the output ends this many seconds into the stream";
}

// The station's server drops the connection after four seconds of a 440 Hz
// tone; the deck plays on (silence) while the stream connects again, and
// goes on with what the server sends then, a 660 Hz tone: the output's
// last seconds hold the second tone.
TEST_F(StationDeckTest, ADeckPlaysOnThroughADroppedConnectionThatIsMadeAgain) {
  std::string first = ToneMp3(4);
  ASSERT_GT(first.size(), 50000u);
  const std::string secondMp3 = [] {
    char dir[] = "/tmp/radiodec2XXXXXX";
    if (mkdtemp(dir) == nullptr) return std::string();
    const std::string wav = std::string(dir) + "/b.wav", mp3 = std::string(dir) + "/b.mp3";
    const std::string cmd = "sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 20 sine 660 vol 0.5 >/dev/null 2>&1 && "
                            "lame --quiet -b 128 '" + wav + "' '" + mp3 + "'";
    std::string bytes;
    if (std::system(cmd.c_str()) == 0) bytes = ReadBytes(mp3);
    std::system(("rm -rf '" + std::string(dir) + "'").c_str());
    return bytes;
  }();
  ASSERT_GT(secondMp3.size(), 200000u);
  const size_t metaint = 8000;
  first.resize(first.size() / metaint * metaint);  // the drop comes at a block
  std::atomic<int> connections{0};
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    if (++connections == 1) {
      LoopbackServer::Send(fd, IcyHead(metaint) + WithMetadata(first, metaint, 0, "", "Eins - A") + std::string(1, '\0'));
      return;  // dropped
    }
    LoopbackServer::Send(fd, IcyHead(metaint) + WithMetadata(secondMp3, metaint, 0, "", "Zwei - B"));
    for (int i = 0; i < 10 && !s.Hold(1); ++i) {
    }
  });
  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.name = L"Loopback FM";
  station.address = server.Url("/drop");
  CFileInfo record;
  ASSERT_TRUE(BuildStationRecord(station, record));
  list_->InsertFileAt(-1, record);
  list_->SetCurrentIndex(0, 0);
  StartOutput();
  player_->PlayDeck(0, 0, 0, true);
  // In real time: the reconnect comes five seconds after the drop.
  for (int i = 0; i < 16 * 40; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  engine_->CloseOutput();
  server.Release();
  EXPECT_EQ(connections.load(), 2);
  const std::vector<int16_t> out = Samples(out_);
  ASSERT_GT(out.size(), size_t(3 * 44100 * 2));
  const int64_t frames = int64_t(out.size() / 2);
  EXPECT_NEAR(SoxStat(out_, 1, frames - 2 * 44100, 44100, "Rough   frequency"), 660, 20);
  EXPECT_GT(SoxStat(out_, 1, frames - 2 * 44100, 44100, "RMS     amplitude"), 0.2);
}

// ---------------------------------------------------------------------------
// reconnecting

// Plays `address` in the recorder's mode on a reconnecting stream until
// `done` says so or `limit` passed.
template <typename Done>
void PlayStream(const std::string& address, Listener* listener, Done done, std::chrono::seconds limit,
                int* lastStatus = nullptr) {
  CRadioDef station;
  station.kind = CRadioDef::eKindMP3;
  station.address = address;
  CWebRadioStream* s = nullptr;
  ASSERT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(station, CRadioDef::eKindMP3, &s));
  auto* stream = dynamic_cast<CReconnectingMp3WebRadioStream*>(s);
  ASSERT_NE(stream, nullptr) << "the pool makes reconnecting streams";
  stream->AddConsumer(listener);
  stream->AddDataConsumer(listener);
  ASSERT_EQ(stream->Open(eCommandPlayer, address), 0);
  stream->Play(eCommandPlayer);
  const auto start = Clock::now();
  while (!done() && Clock::now() - start < limit) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (lastStatus != nullptr) *lastStatus = stream->GetStatus(eCommandPlayer);
  stream->Close(eCommandPlayer);
  stream->RemoveConsumer(listener);
  stream->RemoveDataConsumer(listener);
  stream->Release();
  EXPECT_EQ(CWebRadioStreamPool::GetInstance().GetCount(), 0u);
}

// The server drops the connection after the first part of the MP3; the
// stream connects again a little more than five seconds later, the server
// sends the rest, and the stream goes on with it: the bytes received are
// the whole MP3, and the stream plays again.
TEST(ReconnectingMp3WebRadioStream, ADroppedConnectionIsMadeAgainAfterFiveSecondsAndTheStreamGoesOn) {
  const std::string mp3 = ToneMp3(4);
  ASSERT_GT(mp3.size(), 50000u);
  const size_t metaint = 4000, cut = 8 * metaint;
  const std::string first = WithMetadata(mp3.substr(0, cut), metaint, 0, "", "Eins - A");
  // the first part ends on a whole interval: a length byte follows it
  const std::string second = WithMetadata(mp3.substr(cut), metaint, 0, "", "Zwei - B");
  std::mutex m;
  std::vector<Clock::time_point> requests;
  Clock::time_point dropped;
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    size_t n;
    {
      std::lock_guard<std::mutex> lock(m);
      requests.push_back(Clock::now());
      n = requests.size();
    }
    LoopbackServer::Send(fd, IcyHead(metaint));
    if (n == 1) {
      LoopbackServer::Send(fd, first + std::string(1, '\0'));  // an empty block, then the drop
      std::lock_guard<std::mutex> lock(m);
      dropped = Clock::now();
      return;
    }
    LoopbackServer::Send(fd, second);
    for (int i = 0; i < 3 && !s.Hold(1); ++i) {
    }
  });
  Listener listener;
  int status = -1;
  PlayStream(server.Url("/drop"), &listener, [&] { return listener.RawSize() >= mp3.size(); },
             std::chrono::seconds(20), &status);
  server.Release();
  EXPECT_TRUE(listener.raw == mp3) << listener.raw.size() << " of " << mp3.size();
  std::lock_guard<std::mutex> lock(m);
  ASSERT_EQ(requests.size(), 2u);
  const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(requests[1] - dropped).count();
  EXPECT_GT(gap, 4000);  // whole seconds: more than 5 s after the loss's second
  EXPECT_LT(gap, 8000);
  // Playing, Empty at the drop, Playing again.
  EXPECT_EQ(status, eWebRadioPlaying);
  std::lock_guard<std::mutex> statuses(listener.m);
  // The last two: the test's stop and close.
  const std::vector<int> expected = {eWebRadioOpened, eWebRadioPlaying, eWebRadioEmpty, eWebRadioPlaying,
                                     eWebRadioOpened, eWebRadioEmpty};
  EXPECT_EQ(listener.statuses, expected);
}

// Nothing is tried again after a first play that fails (the server closes
// at once without a reply) nor after the user's stop (the stop closes the
// connection, which reads as a loss): in both cases the server sees one
// request in seven seconds.
TEST(ReconnectingMp3WebRadioStream, NeitherAFailedFirstPlayNorAUserStopIsFollowedByAReconnect) {
  const std::string mp3 = ToneMp3(2);
  ASSERT_GT(mp3.size(), 20000u);
  for (const bool userStop : {false, true}) {
    SCOPED_TRACE(userStop ? "user stop" : "failed first play");
    std::atomic<int> requests{0};
    LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
      ++requests;
      if (!userStop) return;
      LoopbackServer::Send(fd, IcyHead(4000) + mp3.substr(0, 4000));
      for (int i = 0; i < 2 && !s.Hold(1); ++i) {
      }
    });
    CRadioDef station;
    station.kind = CRadioDef::eKindMP3;
    station.address = server.Url("/once");
    CWebRadioStream* s = nullptr;
    ASSERT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(station, CRadioDef::eKindMP3, &s));
    auto* stream = dynamic_cast<CReconnectingMp3WebRadioStream*>(s);
    ASSERT_NE(stream, nullptr);
    Listener listener;
    stream->AddDataConsumer(&listener);
    ASSERT_EQ(stream->Open(eCommandPlayer, station.address), 0);
    EXPECT_EQ(stream->Play(eCommandPlayer), userStop ? 0 : 1);
    if (userStop) {
      const auto start = Clock::now();
      while (listener.RawSize() < 4000 && Clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      EXPECT_EQ(listener.RawSize(), 4000u);
      EXPECT_EQ(stream->Stop(eCommandPlayer), 0);
      EXPECT_EQ(stream->GetStreamState(), CReconnectingMp3WebRadioStream::eStopped);
    }
    std::this_thread::sleep_for(std::chrono::seconds(7));
    EXPECT_EQ(requests.load(), 1);
    server.Release();
    stream->Close(eCommandPlayer);
    stream->RemoveDataConsumer(&listener);
    stream->Release();
    EXPECT_EQ(CWebRadioStreamPool::GetInstance().GetCount(), 0u);
  }
}

// A station's connections are counted in the lists: a refused one lowers
// its reliability, one that plays raises it; the list file keeps the
// counters.
TEST(StationReliability, FailedConnectionsAreCountedAgainstTheStation) {
  CStationManager::DestroyInstance();
  CStationManager* manager = CStationManager::GetInstance();
  const std::string mp3 = ToneMp3(3);
  ASSERT_GT(mp3.size(), 20000u);
  LoopbackServer refusing([](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  });
  // The station keeps the metadata interval it announces: a block after
  // every 8000 audio bytes. (Plain MP3 behind "icy-metaint" is out of step:
  // the stream rightly fails it at byte 8000, and whether the open saw it
  // play first was a matter of timing.)
  const std::string body = WithMetadata(mp3, 8000, 0, "", "Loopback - Ton");
  LoopbackServer sending([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, IcyHead(8000));
    for (size_t at = 0; at < body.size(); at += 4096) LoopbackServer::Send(fd, body.substr(at, 4096));
    for (int i = 0; i < 10 && !s.Hold(1); ++i) {
    }
  });
  CRadioDef station;
  station.guid = CStationManager::NewGuid();
  station.kind = CRadioDef::eKindMP3;
  station.name = L"Loopback FM";
  station.address = sending.Url("/live");
  ASSERT_TRUE(manager->AddEntry(station));
  auto open = [&](const std::string& address) {
    CRadioDef at = station;
    at.address = address;
    CMP3Stream decoder(at);
    decoder.SetOpenTimeout(std::chrono::seconds(10));
    const int result = decoder.Open();
    decoder.Close();
    return result;
  };
  EXPECT_NE(open(refusing.Url("/gone")), 0);
  EXPECT_NE(open(refusing.Url("/gone")), 0);
  CRadioDef counted;
  ASSERT_TRUE(manager->FindEntry(station.guid, &counted));
  EXPECT_EQ(counted.usageCounter, 2);
  EXPECT_EQ(counted.successRevc, 0);
  EXPECT_EQ(counted.reliability, 0);
  // A refused stream leaves the pool on its own thread: the next open must
  // not meet it there.
  for (int i = 0; i < 200 && CWebRadioStreamPool::GetInstance().GetCount() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(CWebRadioStreamPool::GetInstance().GetCount(), 0u);
  EXPECT_EQ(open(station.address), 0);
  ASSERT_TRUE(manager->FindEntry(station.guid, &counted));
  EXPECT_EQ(counted.usageCounter, 3);
  EXPECT_EQ(counted.successRevc, 1);
  EXPECT_EQ(counted.reliability, 33);
  EXPECT_NE(manager->GetXml().find("UsageCounter=\"3\" SuccessRevc=\"1\" StationUsage=\"1\" Reliability=\"33\""),
            std::string::npos);
  sending.Release();
  CStationManager::DestroyInstance();
}

// An ASF file (wmav2, 128 kbit/s, title "Sine Song" by "Loopback Band") of
// `first` seconds of 440 Hz and then `second` seconds of 880 Hz, as ffmpeg
// makes it.
std::string ToneAsf(int first, int second) {
  char dir[] = "/tmp/radioasfXXXXXX";
  if (mkdtemp(dir) == nullptr) return {};
  const std::string asf = std::string(dir) + "/a.asf";
  std::string cmd = "ffmpeg -v error -nostdin -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=" +
                    std::to_string(first) + "'";
  if (second > 0)
    cmd += " -f lavfi -i 'sine=frequency=880:sample_rate=44100:duration=" + std::to_string(second) +
           "' -filter_complex '[0:a][1:a]concat=n=2:v=0:a=1'";
  cmd += " -ac 2 -c:a wmav2 -b:a 128k -metadata title='Sine Song' -metadata artist='Loopback Band' -f asf '" + asf +
         "'";
  std::string bytes;
  if (std::system(cmd.c_str()) == 0) bytes = ReadBytes(asf);
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
  return bytes;
}

// A Windows Media station plays in deck 0 as an MP3 station does: through
// the web stream file and its own decoder, the output sample for sample what
// the stream decoded, the file's title heard after the station's play.
TEST_F(StationDeckTest, AWindowsMediaStationPlaysThroughADeckAsTheStreamDecodesIt) {
  const std::string asf = ToneAsf(10, 0);
  ASSERT_GT(asf.size(), 100000u) << "ffmpeg makes the station's ASF";
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: video/x-ms-asf\r\n\r\n");
    for (size_t at = 0; at < asf.size(); at += 3200) LoopbackServer::Send(fd, asf.substr(at, 3200));
    for (int i = 0; i < 10 && !s.Hold(1); ++i) {
    }
  });
  CRadioDef station;
  station.kind = CRadioDef::eKindWM;
  station.name = L"Loopback WM";
  station.address = server.Url("/live.asf");
  CWebRadioStream* stream = nullptr;
  ASSERT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(station, CRadioDef::eKindWM, &stream));
  Listener listener;
  stream->AddConsumer(&listener);
  CFileInfo record;
  ASSERT_TRUE(BuildStationRecord(station, record));
  list_->InsertFileAt(-1, record);
  list_->SetCurrentIndex(0, 0);
  StartOutput();
  player_->PlayDeck(0, 0, 0, true);
  for (int i = 0; i < 9 * 40; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  // The playing deck's file is the station's stream file; a deck that
  // stands plays none.
  CWebStreamFile* playing = CWebStreamFile::GetPlayingStreamFile();
  ASSERT_NE(playing, nullptr) << "the active deck plays the station";
  EXPECT_EQ(playing->GetKind(), CWebStreamFile::kReaderKind);
  EXPECT_EQ(playing->GetSize(), CWebStreamFile::kLiveSize) << "the live station's file";
  player_->TogglePause(0);
  for (int i = 0; i < 8; ++i) Tick();
  EXPECT_EQ(CWebStreamFile::GetPlayingStreamFile(), nullptr) << "the paused deck plays nothing";
  engine_->CloseOutput();
  server.Release();
  stream->RemoveConsumer(&listener);
  stream->Release();
  {
    std::lock_guard<std::mutex> lock(g_heardLock);
    const std::vector<std::wstring> expected = {L"plays Loopback WM", L"Loopback Band / Sine Song"};
    EXPECT_EQ(g_heard, expected);
  }
  const std::vector<int16_t> out = Samples(out_);
  std::vector<int16_t> decoded(listener.pcm.size() / 2);
  std::memcpy(decoded.data(), listener.pcm.data(), decoded.size() * 2);
  const size_t sound = FirstSoundSample(out);
  ASSERT_LT(sound, out.size()) << "the output stayed silent";
  const size_t a = sound + 4410 * 2;
  const size_t b = Locate(out, a, decoded);
  ASSERT_LT(b, decoded.size()) << "the output's first sound is nowhere in the stream's sound";
  const size_t span = 4 * 44100 * 2;
  ASSERT_GE(out.size() - a, span);
  ASSERT_GE(decoded.size() - b, span);
  size_t differing = 0, firstDiff = span;
  for (size_t i = 0; i < span; ++i)
    if (out[a + i] != decoded[b + i]) {
      ++differing;
      if (firstDiff == span) firstDiff = i;
    }
  EXPECT_EQ(differing, 0u) << "first difference at frame " << firstDiff / 2 << " of the output's sound";
  EXPECT_NEAR(SoxStat(out_, 1, int64_t(a / 2) + 4410, 44100, "Rough   frequency"), 440, 20);
}

// A Windows Media stream decodes as fast as its server sends, and a
// station's first burst is seconds of sound. The time shift takes all of
// it, however late the opening thread gets to the first sound: here it is
// held up (by a listener of the station lists, which it tells that the
// station was played) until the stream decoded three of its six seconds.
TEST_F(StationDeckTest, AWindowsMediaStationsTimeShiftHoldsTheBurstTheStationOpenedWith) {
  const std::string asf = ToneAsf(6, 0);
  ASSERT_GT(asf.size(), 60000u);
  // Five of the six seconds at once; the station goes on only when the test
  // is done.
  const size_t burst = asf.size() * 5 / 6;
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: video/x-ms-asf\r\n\r\n");
    for (size_t at = 0; at < burst; at += 3200)
      LoopbackServer::Send(fd, asf.substr(at, std::min<size_t>(3200, burst - at)));
    for (int i = 0; i < 10 && !s.Hold(1); ++i) {
    }
  });
  TimeShiftOn shift("webradio-timeshift-wm-burst");
  CStationManager::DestroyInstance();
  CStationManager* manager = CStationManager::GetInstance();
  CRadioDef station;
  station.guid = CStationManager::NewGuid();
  station.kind = CRadioDef::eKindWM;
  station.name = L"Loopback WM";
  station.address = server.Url("/live.asf");
  ASSERT_TRUE(manager->AddEntry(station));
  CWebRadioStream* stream = nullptr;
  ASSERT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(station, CRadioDef::eKindWM, &stream));
  Listener listener;
  stream->AddConsumer(&listener);
  auto decodedBytes = [&] {
    std::lock_guard<std::mutex> lock(listener.m);
    return listener.pcm.size();
  };
  struct HoldingUp : IStationManager {
    std::function<bool()> released;
    std::atomic<int> calls{0};
    void OnStationListChanged() override {
      if (calls++ != 0) return;
      const auto start = Clock::now();
      while (!released() && Clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  } holdingUp;
  holdingUp.released = [&] { return decodedBytes() >= size_t(3 * 176400); };
  manager->AddListener(&holdingUp);
  CFileInfo record;
  ASSERT_TRUE(BuildStationRecord(station, record));
  list_->InsertFileAt(-1, record);
  list_->SetCurrentIndex(0, 0);
  StartOutput();
  player_->PlayDeck(0, 0, 0, true);
  // The burst decoded: the stream's sound stays where it is for half a
  // second.
  const auto start = Clock::now();
  size_t decoded = 0;
  auto still = Clock::now();
  while (Clock::now() - start < std::chrono::seconds(30)) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
    const size_t now = decodedBytes();
    if (now != decoded) {
      decoded = now;
      still = Clock::now();
    } else if (decoded >= size_t(3 * 176400) && Clock::now() - still > std::chrono::milliseconds(500)) {
      break;
    }
  }
  EXPECT_GE(holdingUp.calls.load(), 1) << "the opening thread told the lists of the played station";
  ASSERT_GE(decoded, size_t(4 * 176400)) << "the stream decoded the burst";
  const int64_t decodedFrames = int64_t(decoded / 4);
  EXPECT_NEAR(double(stream->GetTimeShiftLength()), double(decodedFrames), 441.0)
      << "the time shift holds " << stream->GetTimeShiftLength() << " of the " << decodedFrames
      << " frames the stream decoded";
  engine_->CloseOutput();
  manager->RemoveListener(&holdingUp);
  server.Release();
  stream->RemoveConsumer(&listener);
  stream->Release();
  CStationManager::DestroyInstance();
}

// With the time shift on, a Windows Media station's sound goes into its
// Windows Media time shift and the deck plays from there; a title change
// while it plays marks the file, and a jump back a title plays the earlier
// title again: the output ends with the first title's tone, though the deck
// had played into the second's.
TEST_F(StationDeckTest, AWindowsMediaStationsTimeShiftJumpsBackATitle) {
  const std::string asf = ToneAsf(8, 10);
  ASSERT_GT(asf.size(), 200000u);
  // Ten seconds of it: what the reader holds back in its buffers is less
  // than two seconds, so more than seven seconds come through.
  const size_t half = asf.size() * 10 / 18;
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: video/x-ms-asf\r\n\r\n");
    for (size_t at = 0; at < half; at += 3200) LoopbackServer::Send(fd, asf.substr(at, std::min<size_t>(3200, half - at)));
    // The second title follows once the test marked it.
    s.Hold(1);
    for (size_t at = half; at < asf.size(); at += 3200) LoopbackServer::Send(fd, asf.substr(at, 3200));
    for (int i = 0; i < 60 && !s.Hold(2); ++i) {
    }
  });
  TimeShiftOn shift("webradio-timeshift-wm-jump");
  CRadioDef station;
  station.kind = CRadioDef::eKindWM;
  station.name = L"Loopback WM";
  station.address = server.Url("/live.asf");
  CWebRadioStream* stream = nullptr;
  ASSERT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(station, CRadioDef::eKindWM, &stream));
  CFileInfo record;
  ASSERT_TRUE(BuildStationRecord(station, record));
  list_->InsertFileAt(-1, record);
  list_->SetCurrentIndex(0, 0);
  StartOutput();
  player_->PlayDeck(0, 0, 0, true);
  auto heard = [](const std::wstring& title) {
    std::lock_guard<std::mutex> lock(g_heardLock);
    return std::count(g_heard.begin(), g_heard.end(), title);
  };
  // The first title's sound is in the time shift (all the server sent of it).
  const auto start = Clock::now();
  while (stream->GetTimeShiftLength() < 7 * 44100 && Clock::now() - start < std::chrono::seconds(20)) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  ASSERT_GE(stream->GetTimeShiftLength(), 7 * 44100);
  CWebRadioMetaInfo second;
  second.author = L"Zweiter";
  second.title = L"Song";
  stream->SetTimeShiftMetaInfo(&second);
  server.Release();
  for (int i = 0; i < 20 * 40 && heard(L"Zweiter / Song") == 0; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  ASSERT_EQ(heard(L"Zweiter / Song"), 1) << "the reads never reached the second title";
  // The second title's tone begins two seconds or less behind its mark: the
  // deck plays on into it.
  for (int i = 0; i < 5 * 40; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  const std::vector<CWebRadioMetaInfo> marks = stream->GetTimeShiftTitles(0).GetEntries();
  ASSERT_GE(marks.size(), 3u);
  EXPECT_EQ(marks[1].title, L"Sine Song");
  EXPECT_EQ(marks.back().title, L"Song");
  const int64_t earlier = stream->PreviousTimeShiftTitle(0);
  EXPECT_EQ(earlier, marks[1].filePos) << "back to where the first title begins";
  const size_t heardFirst = heard(L"Loopback Band / Sine Song");
  for (int i = 0; i < 8 * 40; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  engine_->CloseOutput();
  EXPECT_EQ(heard(L"Loopback Band / Sine Song"), heardFirst + 1) << "the earlier title is heard again";
  server.Release();
  stream->Release();
  const std::vector<int16_t> out = Samples(out_);
  ASSERT_GT(out.size(), 3u * 44100 * 2);
  const int64_t frames = int64_t(out.size() / 2);
  // The stream goes from the first title's tone (440 Hz) to the second's
  // (880 Hz); only the jump back brings the first one after the second: the
  // output holds the second title's tone, then the first title's again.
  bool playedSecond = false, firstAgain = false;
  for (int64_t at = 0; at + 11025 <= frames; at += 11025) {
    const double f = SoxStat(out_, 1, at, 11025, "Rough   frequency");
    if (std::abs(f - 880) < 20) playedSecond = true;
    if (playedSecond && std::abs(f - 440) < 20) firstAgain = true;
  }
  EXPECT_TRUE(playedSecond) << "the deck never played the second title";
  EXPECT_TRUE(firstAgain) << "the first title's tone did not come again after the second's";
}

// With the time shift on, a Windows Media station whose server ends the
// stream is played to its end: the time shift's writer is finished at the
// stream's end, so its reader decodes the last packet too, and the deck
// plays all the station sent.
TEST_F(StationDeckTest, AnEndedWindowsMediaStationPlaysToItsEndFromTheTimeShift) {
  const std::string asf = ToneAsf(3, 2);
  ASSERT_GT(asf.size(), 60000u);
  // Most of it at once; the rest once the station is said to play (a
  // station that ended before its opening thread woke would not play at
  // all), then the server closes the connection.
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: video/x-ms-asf\r\n\r\n");
    const size_t first = asf.size() * 3 / 5;
    for (size_t at = 0; at < first; at += 3200) LoopbackServer::Send(fd, asf.substr(at, std::min<size_t>(3200, first - at)));
    for (int i = 0; i < 2000; ++i) {
      {
        std::lock_guard<std::mutex> lock(g_heardLock);
        if (std::find(g_heard.begin(), g_heard.end(), L"plays Loopback WM") != g_heard.end()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (size_t at = first; at < asf.size(); at += 3200) LoopbackServer::Send(fd, asf.substr(at, 3200));
  });
  const TimeShiftOn shift("webradio-timeshift-wm-end");
  CRadioDef station;
  station.kind = CRadioDef::eKindWM;
  station.name = L"Loopback WM";
  station.address = server.Url("/live.asf");
  CWebRadioStream* stream = nullptr;
  ASSERT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(station, CRadioDef::eKindWM, &stream));
  Listener listener;
  stream->AddConsumer(&listener);
  CFileInfo record;
  ASSERT_TRUE(BuildStationRecord(station, record));
  list_->InsertFileAt(-1, record);
  list_->SetCurrentIndex(0, 0);
  StartOutput();
  player_->PlayDeck(0, 0, 0, true);
  // The stream ends, and the deck's reads take the time shift's last sound.
  bool readAll = false;
  for (int i = 0; i < 30 * 40 && !readAll; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    readAll = stream->GetStatus(eCommandPlayer) == eWebRadioEmpty && stream->GetTimeShift().HasReadAll(0);
  }
  EXPECT_TRUE(readAll) << "the deck's reads never reached the time shift's end";
  // The deck reads ahead of what it plays: it plays on to the end (its
  // first sound may come some seconds into the output, as the station
  // opens). Its reading runs in real time beside the ticks.
  for (int i = 0; i < 12 * 40; ++i) {
    Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  engine_->CloseOutput();
  stream->RemoveConsumer(&listener);
  stream->Release();

  const std::vector<int16_t> out = Samples(out_);
  size_t first = FirstSoundSample(out), last = out.size();
  while (last > first && std::abs(int(out[last - 1])) <= 300) --last;
  ASSERT_LT(first, out.size()) << "the output stayed silent";
  size_t decodedBytes = 0;
  {
    std::lock_guard<std::mutex> lock(listener.m);
    decodedBytes = listener.pcm.size();
  }
  const double decodedSeconds = double(decodedBytes) / 176400.0;
  const double playedSeconds = double(last - first) / 2.0 / 44100.0;
  EXPECT_GT(decodedSeconds, 4.5) << "the stream decoded the station's five seconds";
  // All of it, up to the encoders' edges (a few milliseconds).
  EXPECT_NEAR(playedSeconds, decodedSeconds, 0.1) << "seconds of the station's sound the deck played";
  // Its last second is the station's last tone.
  EXPECT_NEAR(SoxStat(out_, 1, int64_t(last / 2) - 44100 - 2205, 44100, "Rough   frequency"), 880, 20);
}

}  // namespace
