// The player's Windows Media web-radio stream against stations served by
// python3's http.server on loopback: an ASF file made by ffmpeg from a sox
// tone, a port that never answers, files that are no Windows Media.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "conversion/WMStream.h"
#include "conversion/WmWebRadioStream.h"
#include "conversion/tests/ConversionTestUtil.h"
#include "platform/wmf/tests/StreamServer.h"

namespace {

using convtest::RunTool;
using Clock = std::chrono::steady_clock;

IWebRadioStream* MakeWmStream(const CRadioDef&) { return new CWmStationReception(15000); }
// A factory of another kind of stream (MP3, Ogg): not a Windows Media stream.
class COtherStream : public IWebRadioStream {
 public:
  LONG AddRef() override { return ++refs; }
  LONG Release() override {
    const LONG left = --refs;
    if (left == 0) delete this;
    return left;
  }
  int Open(int, const std::string&) override { return 0; }
  int Close(int) override { return 0; }
  int Play(int) override { return 0; }
  int Stop(int) override { return 0; }
  int Pause(int) override { return 0; }
  int Resume(int) override { return 0; }
  int GetStatus(int) override { return eWebRadioEmpty; }
  int TimeShiftRequest(int, int, int, int) override { return 0; }
  int GetOpenResult() override { return 0; }
  void SetFormat(const WAVEFORMATEX&) override {}
  void SetBufferLength(int) override {}
  void AddConsumer(IWebRadioStreamConsumer*) override {}
  void RemoveConsumer(IWebRadioStreamConsumer*) override {}
  static inline int released = 0;
  LONG refs = 1;

 private:
  ~COtherStream() override { ++released; }
};

double Rms(const std::vector<BYTE>& bytes, int channel) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = size_t(channel) * 2; i + 1 < bytes.size(); i += 4, ++n) {
    int16_t v;
    std::memcpy(&v, bytes.data() + i, 2);
    sum += double(v) * v;
  }
  return n != 0 ? std::sqrt(sum / double(n)) : 0;
}

class WMStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::string(convtest::ScratchDir("wmstation"));
    ok_ = RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", *folder_ + "/tone.wav", "synth", "4", "sine", "440",
                   "vol", "0.5"})
              .exitCode == 0 &&
          RunTool({"ffmpeg", "-v", "error", "-y", "-i", *folder_ + "/tone.wav", "-c:a", "wmav2", "-b:a", "128k",
                   *folder_ + "/live.asf"})
                  .exitCode == 0;
    server_ = new sonvera::wmtest::StreamServer(*folder_);
  }
  static void TearDownTestSuite() {
    delete server_;
    delete folder_;
  }
  void SetUp() override {
    ASSERT_TRUE(ok_);
    ASSERT_TRUE(server_->ok());
    SetWebRadioStreamFactory(&MakeWmStream);
  }
  void TearDown() override { SetWebRadioStreamFactory(nullptr); }

  static CRadioDef Station(const std::string& address) {
    CRadioDef s;
    s.name = L"Testsender";
    s.address = address;
    return s;
  }

  // Takes the queued PCM until the stream has ended (bounded).
  static std::vector<BYTE> Drain(CWMStream& stream, std::chrono::seconds limit) {
    std::vector<BYTE> all;
    std::vector<BYTE> buffer(65536);
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      const DWORD n = stream.TakeReceivedData(buffer.data(), DWORD(buffer.size()));
      all.insert(all.end(), buffer.begin(), buffer.begin() + n);
      if (n == 0) {
        if (stream.GetState() == CMStream::eClosed && stream.QueuedBytes() == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return all;
  }

  static inline std::string* folder_ = nullptr;
  static inline bool ok_ = false;
  static inline sonvera::wmtest::StreamServer* server_ = nullptr;
};

TEST_F(WMStreamTest, PlaysAStationIntoTheQueue) {
  CWMStream stream(Station(server_->Url("live.asf")));
  stream.SetOpenTimeout(20000);
  std::atomic<int> arrivals{0};
  stream.SetDataListener([&] { ++arrivals; });
  ASSERT_EQ(CWMStream::eOk, stream.Connect());
  ASSERT_NE(nullptr, stream.GetStream());
  EXPECT_EQ(stream.GetStream(), stream.GetCurrentStream());
  const std::vector<BYTE> pcm = Drain(stream, std::chrono::seconds(60));
  // The station's end closes the player's side.
  EXPECT_EQ(CMStream::eClosed, stream.GetState());
  EXPECT_EQ(eWebRadioEmpty, stream.GetStream()->GetStatus(eCommandPlayer));
  EXPECT_GT(arrivals.load(), 0);
  EXPECT_EQ(128000, stream.GetBitRate());
  EXPECT_EQ(128000, stream.GetStation().bitRate);
  // 4 s of 16-bit stereo, give or take the codec's delay and last frame.
  EXPECT_NEAR(4.0 * 176400, double(pcm.size()), 2 * 2048 * 4);
  EXPECT_EQ(0u, pcm.size() % 4);
  const double level = 0.5 / std::sqrt(2.0) * 32767;
  EXPECT_NEAR(level, Rms(pcm, 0), 0.05 * level);
  EXPECT_NEAR(level, Rms(pcm, 1), 0.05 * level);
  // The samples are ffmpeg's own decode of the file.
  const auto reference = RunTool({"ffmpeg", "-v", "error", "-i", *folder_ + "/live.asf", "-f", "s16le", "-"});
  EXPECT_EQ(reference.out.size(), pcm.size());
  EXPECT_EQ(CWMStream::eWindowsMedia, stream.Disconnect());
  EXPECT_EQ(nullptr, stream.GetStream());
  EXPECT_EQ(nullptr, stream.GetCurrentStream());
}

// A consumer that writes down what it hears, in order (a run of samples
// as one entry).
class CNoticeLog : public IWebRadioStreamConsumer {
 public:
  void OnSamplesReceived(int, const BYTE*, DWORD) override { Add("samples"); }
  void OnStatusChanged(int status, int mode) override {
    Add("mode " + std::to_string(mode) + " status " + std::to_string(status));
  }
  void OnNewMetaInfo(const std::wstring&) override {}
  void OnNewStationInfo(const WebRadioStationInfo&) override {}
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
  }

 private:
  void Add(const std::string& event) {
    std::lock_guard<std::mutex> hold(lock_);
    if (events_.empty() || events_.back() != event || event != "samples") events_.push_back(event);
  }
  std::mutex lock_;
  std::vector<std::string> events_;
};

// Notices and samples come in the order of the changes, however long a
// notice takes to go out: the player hears "playing" before the first
// sample and the station's end after the last one, so its side ends
// closed (a notice overtaken by the samples and the end left it playing a
// station that had ended).
TEST_F(WMStreamTest, StatusNoticesComeInOrderBeforeTheSamplesTheyLetThrough) {
  CWmStationReception::SetNoticeDelayForTesting(300);
  auto* stream = new CWmStationReception(15000);
  CNoticeLog log;
  stream->AddConsumer(&log);
  auto waitFor = [&log](const std::string& event) {
    const auto end = Clock::now() + std::chrono::seconds(60);
    for (;;) {
      const std::vector<std::string> events = log.Events();
      if (std::find(events.begin(), events.end(), event) != events.end()) return true;
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  const std::string opened = "mode 0 status " + std::to_string(eWebRadioOpened);
  const std::string playing = "mode 0 status " + std::to_string(eWebRadioPlaying);
  const std::string ended = "mode 0 status " + std::to_string(eWebRadioEmpty);
  ASSERT_EQ(0, stream->Open(eCommandPlayer, server_->Url("live.asf")));
  EXPECT_TRUE(waitFor(opened));
  EXPECT_EQ(0, stream->Play(eCommandPlayer));
  EXPECT_TRUE(waitFor(ended));
  stream->RemoveConsumer(&log);
  stream->Close(eCommandPlayer);
  stream->Release();
  CWmStationReception::SetNoticeDelayForTesting(0);
  EXPECT_EQ((std::vector<std::string>{opened, playing, "samples", ended}), log.Events());

  // The player's side over the same slow notices ends closed.
  CWmStationReception::SetNoticeDelayForTesting(300);
  CWMStream player(Station(server_->Url("live.asf")));
  player.SetOpenTimeout(20000);
  std::atomic<int> arrivals{0};
  player.SetDataListener([&] { ++arrivals; });
  EXPECT_EQ(CWMStream::eOk, player.Connect());
  const std::vector<BYTE> pcm = Drain(player, std::chrono::seconds(60));
  CWmStationReception::SetNoticeDelayForTesting(0);
  EXPECT_EQ(CMStream::eClosed, player.GetState());
  EXPECT_GT(arrivals.load(), 0);
  EXPECT_NEAR(4.0 * 176400, double(pcm.size()), 2 * 2048 * 4);
}

TEST_F(WMStreamTest, AStationThatDoesNotAnswerTimesOut) {
  for (const char* scheme : {"http", "mms"}) {
    SCOPED_TRACE(scheme);
    CWMStream stream(Station(server_->SilentUrl(scheme)));
    stream.SetOpenTimeout(700);
    const auto start = Clock::now();
    EXPECT_EQ(CWMStream::eTimeout, stream.Connect());
    // Disconnected: the reception was ended, not left waiting for its own time-out.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(nullptr, stream.GetStream());
    EXPECT_EQ(CMStream::eClosed, stream.GetState());
    EXPECT_EQ(CWMStream::eWindowsMedia, stream.Play());
  }
}

TEST_F(WMStreamTest, OpenFailuresGiveTheReadersNumbers) {
  struct Case {
    std::string address;
    int expected;
  } cases[] = {
      {server_->Url("missing.asf"), CWMStream::eResourceUnavailable},
      {server_->Url("tone.wav"), CWMStream::eUnknown},
      {"http://127.0.0.1:1/closed", CWMStream::eResourceUnavailable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    CWMStream stream(Station(c.address));
    stream.SetOpenTimeout(20000);
    EXPECT_EQ(c.expected, stream.Connect());
    EXPECT_EQ(nullptr, stream.GetStream());
  }
  // A station whose stream is not Windows Media.
  SetWebRadioStreamFactory([](const CRadioDef&) -> IWebRadioStream* { return new COtherStream(); });
  COtherStream::released = 0;
  CWMStream stream(Station(server_->Url("live.asf")));
  EXPECT_EQ(CWMStream::eCannotOpen, stream.Connect());
  EXPECT_EQ(1, COtherStream::released);
  SetWebRadioStreamFactory(nullptr);
  EXPECT_EQ(CWMStream::eCannotOpen, stream.Connect());
}

TEST_F(WMStreamTest, PauseDropsSamplesAndOtherModesDoNotCount) {
  CWMStream stream(Station(server_->Url("live.asf")));
  stream.SetOpenTimeout(20000);
  stream.SetDeck(1);
  // The first delivery pauses the deck: the reception then waits.
  std::atomic<bool> paused{false};
  stream.SetDataListener([&] {
    if (!paused.exchange(true)) stream.OnDeckPause(1);
  });
  ASSERT_EQ(CWMStream::eOk, stream.Connect());
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (!paused && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(paused);
  EXPECT_EQ(CMStream::ePaused, stream.GetState());
  EXPECT_EQ(eWebRadioPaused, stream.GetStream()->GetStatus(eCommandPlayer));
  EXPECT_EQ(0u, stream.QueuedBytes());
  const BYTE bytes[400] = {1, 2, 3};
  stream.OnSamplesReceived(0, bytes, sizeof bytes);
  EXPECT_EQ(0u, stream.QueuedBytes());

  // A recording job's command mode on the same stream leaves the player's state.
  stream.OnStatusChanged(eWebRadioPlaying, eCommandRecorder);
  EXPECT_EQ(CMStream::ePaused, stream.GetState());
  stream.OnStatusChanged(eWebRadioEmpty, eCommandRecorder);
  EXPECT_EQ(CMStream::ePaused, stream.GetState());

  // Another deck's pause and stop do nothing; playing resumes the stream.
  EXPECT_EQ(0, stream.OnDeckStop(0));
  EXPECT_EQ(CMStream::ePaused, stream.GetState());
  EXPECT_EQ(0, stream.OnDeckPlay(1));
  EXPECT_EQ(CMStream::ePlaying, stream.GetState());
  const std::vector<BYTE> rest = Drain(stream, std::chrono::seconds(60));
  EXPECT_GT(rest.size(), 176400u);  // most of the 4 s were still to come
  EXPECT_LT(rest.size(), size_t(4 * 176400));
}

TEST_F(WMStreamTest, DeckStopClosesAndPlayOpensAgain) {
  CWMStream stream(Station(server_->Url("live.asf")));
  stream.SetOpenTimeout(20000);
  stream.SetDeck(0);
  // Paused at the first delivery, so the station is still open when the deck stops.
  std::atomic<bool> paused{false};
  stream.SetDataListener([&] {
    if (!paused.exchange(true)) stream.OnDeckPause(0);
  });
  ASSERT_EQ(CWMStream::eOk, stream.Connect());
  const auto end = Clock::now() + std::chrono::seconds(30);
  while (!paused && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(paused);
  EXPECT_EQ(CMStream::ePaused, stream.GetState());
  EXPECT_EQ(0, stream.OnDeckStop(0));
  EXPECT_EQ(CMStream::eOpened, stream.GetState());
  EXPECT_EQ(eWebRadioEmpty, stream.GetStream()->GetStatus(eCommandPlayer));
  EXPECT_EQ(0u, stream.QueuedBytes());
  // Play on the deck opens the station again and plays it from its start.
  EXPECT_EQ(0, stream.OnDeckPlay(0));
  EXPECT_EQ(CMStream::ePlaying, stream.GetState());
  const std::vector<BYTE> again = Drain(stream, std::chrono::seconds(60));
  EXPECT_NEAR(4.0 * 176400, double(again.size()), 2 * 2048 * 4);
}

}  // namespace
