// The Windows Media station stream against HTTP servers on loopback serving
// an ASF file ffmpeg made (wmav2, a 440 Hz tone with title and author):
// the PCM equals ffmpeg's own decode of the file, the title comes from the
// file's attributes; a connection cut in the middle ends the station with
// what came; "mms://", an address no server answers and a body that is no
// ASF are refused; a metafile station opens its entry. The time shift of
// such a stream (Windows Media audio in ASF): read back behind the live
// end, judged by ffprobe and by its pitch, and a jump back a title.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/base/Text.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/wininet/tests/LoopbackServer.h"
#include "webradio/streams/TimeshiftWMA.h"
#include "webradio/streams/WmWebRadioStream.h"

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
  char dir[] = "/tmp/wmstreamXXXXXX";
  return mkdtemp(dir) != nullptr ? std::string(dir) : std::string();
}

std::string RunCommand(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

constexpr int kSeconds = 12;

struct Asf {
  std::string bytes;  // the ASF file
  std::string pcm;    // ffmpeg's decode: s16le, 44.1 kHz stereo
};

// An ASF file of a tone (wmav2, 128 kbit/s) and ffmpeg's own decode of it.
const Asf& Station() {
  static const Asf asf = [] {
    Asf a;
    const std::string dir = TempDir();
    const std::string file = dir + "/a.asf", raw = dir + "/a.raw";
    const std::string make = "ffmpeg -v error -nostdin -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=" +
                             std::to_string(kSeconds) +
                             "' -ac 2 -c:a wmav2 -b:a 128k -metadata title='Sine Song' -metadata artist='Loopback Band' "
                             "-f asf '" + file + "' && ffmpeg -v error -nostdin -i '" + file +
                             "' -f s16le -ac 2 -ar 44100 '" + raw + "'";
    if (std::system(make.c_str()) == 0) {
      a.bytes = ReadFile(file);
      a.pcm = ReadFile(raw);
    }
    std::system(("rm -rf '" + dir + "'").c_str());
    return a;
  }();
  return asf;
}

// The rough frequency of the left channel of 16-bit stereo PCM, by its
// rising zero crossings.
double Frequency(const std::string& pcm, size_t from = 0, size_t bytes = std::string::npos) {
  const auto* s = reinterpret_cast<const int16_t*>(pcm.data() + from);
  const size_t frames = std::min(bytes, pcm.size() - from) / 4;
  if (frames < 2) return 0;
  int crossings = 0;
  for (size_t i = 1; i < frames; ++i)
    if (s[2 * (i - 1)] < 0 && s[2 * i] >= 0) ++crossings;
  return crossings * 44100.0 / double(frames);
}

// Samples of `a` that differ from those of `b` by more than one step, over
// the length of `a`.
size_t Differing(const std::string& a, const std::string& b) {
  const auto* x = reinterpret_cast<const int16_t*>(a.data());
  const auto* y = reinterpret_cast<const int16_t*>(b.data());
  size_t n = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()) / 2; ++i)
    if (std::abs(int(x[i]) - int(y[i])) > 1) ++n;
  return n;
}

class Recorder : public IWebRadioStreamConsumer, public IWebRadioStreamDataConsumer, public IWmWebRadioStreamConsumer {
 public:
  void OnSamplesReceived(int value, const BYTE* data, DWORD length) override {
    std::lock_guard<std::mutex> lock(m);
    values.push_back(value);
    pcm.append(reinterpret_cast<const char*>(data), length);
  }
  void OnStatusChanged(int status, int mode) override {
    std::lock_guard<std::mutex> lock(m);
    statuses.emplace_back(mode, status);
  }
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
  }
  void AskContinue(bool&) override { ++asked; }

  std::mutex m;
  std::string pcm;
  std::vector<int> values;
  std::vector<std::pair<int, int>> statuses;
  std::vector<std::wstring> texts;
  std::vector<CWebRadioMetaInfo> titles;
  CWebRadioStationInfo station;
  std::atomic<int> asked{0};
};

void Serve(int fd, const std::string& body, size_t upTo = std::string::npos) {
  LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: video/x-ms-asf\r\n\r\n");
  const size_t end = std::min(upTo, body.size());
  for (size_t at = 0; at < end; at += 3200) LoopbackServer::Send(fd, body.substr(at, std::min<size_t>(3200, end - at)));
}

CWmWebRadioStream* TakeStream(const std::string& url) {
  CRadioDef def;
  def.kind = CRadioDef::eKindWM;
  def.address = url;
  def.name = L"WM Test";
  CWebRadioStream* stream = nullptr;
  EXPECT_TRUE(CWebRadioStreamPool::GetInstance().GetStream(def, CRadioDef::eKindWM, &stream));
  auto* wm = dynamic_cast<CWmWebRadioStream*>(stream);
  EXPECT_NE(wm, nullptr) << "the pool makes the Windows Media stream for a WM station";
  return wm;
}

template <typename Pred>
bool WaitFor(Pred pred, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto start = Clock::now();
  while (!pred()) {
    if (Clock::now() - start > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(WmWebRadioStream, PlaysTheAsfStationAsFfmpegDecodesItWithItsTitle) {
  const Asf& asf = Station();
  ASSERT_GT(asf.bytes.size(), 100000u) << "ffmpeg makes the test's ASF file";
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { Serve(fd, asf.bytes); });
  CWmWebRadioStream* stream = TakeStream(server.Url("/live.asf"));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->GetFileExtension(), L".wma");
  EXPECT_EQ(stream->GetTimeShiftKind(), 1);
  Recorder rec;
  stream->AddConsumer(&rec);
  stream->AddDataConsumer(&rec);
  stream->AddStreamConsumer(&rec);
  ASSERT_EQ(stream->Open(eCommandPlayer, server.Url("/live.asf")), 0);
  EXPECT_EQ(stream->GetStatus(eCommandPlayer), eWebRadioOpened);
  EXPECT_TRUE(stream->IsUsable());
  ASSERT_EQ(stream->Play(eCommandPlayer), 0);
  // The server's end is the station's: both modes empty.
  EXPECT_TRUE(WaitFor([&] { return stream->GetStatus(eCommandPlayer) == eWebRadioEmpty; }));
  stream->Close(eCommandPlayer);
  stream->RemoveStreamConsumer(&rec);
  stream->RemoveConsumer(&rec);
  stream->RemoveDataConsumer(&rec);
  WAVEFORMATEX format{};
  EXPECT_EQ(stream->GetAudioFormat(&format), 18);
  stream->Release();
  EXPECT_EQ(CWebRadioStreamPool::GetInstance().GetCount(), 0u);

  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.nSamplesPerSec, 44100u);
  EXPECT_GT(rec.asked.load(), 0) << "the reader asks its consumers before it reads on";
  // Sample for sample what ffmpeg decodes of the same file.
  ASSERT_EQ(rec.pcm.size(), asf.pcm.size());
  EXPECT_EQ(Differing(rec.pcm, asf.pcm), 0u);
  for (int v : rec.values) EXPECT_EQ(v, 1);
  EXPECT_NEAR(Frequency(rec.pcm), 440, 5);
  ASSERT_EQ(rec.titles.size(), 1u);
  EXPECT_EQ(rec.titles[0].title, L"Sine Song");
  EXPECT_EQ(rec.titles[0].author, L"Loopback Band");
  ASSERT_EQ(rec.texts.size(), 1u);
  EXPECT_EQ(rec.texts[0], L"Loopback Band - Sine Song");
  EXPECT_EQ(rec.station.channels, 2u);
  EXPECT_EQ(rec.station.sampleRate, 44100u);
  EXPECT_GT(rec.station.bitRate, 100000u);
}

TEST(WmWebRadioStream, ACutConnectionEndsTheStationWithTheSoundThatCame) {
  const Asf& asf = Station();
  ASSERT_GT(asf.bytes.size(), 100000u);
  const size_t half = asf.bytes.size() / 2;
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { Serve(fd, asf.bytes, half); });
  CWmWebRadioStream* stream = TakeStream(server.Url("/cut.asf"));
  ASSERT_NE(stream, nullptr);
  Recorder rec;
  stream->AddConsumer(&rec);
  ASSERT_EQ(stream->Open(eCommandRecorder, server.Url("/cut.asf")), 0);
  ASSERT_EQ(stream->Play(eCommandRecorder), 0);
  const auto start = Clock::now();
  EXPECT_TRUE(WaitFor([&] { return stream->GetStatus(eCommandRecorder) == eWebRadioEmpty; }));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  stream->Close(eCommandRecorder);
  stream->RemoveConsumer(&rec);
  stream->Release();
  // About half of the sound, and exactly the beginning of it.
  EXPECT_GT(rec.pcm.size(), asf.pcm.size() * 4 / 10);
  EXPECT_LT(rec.pcm.size(), asf.pcm.size() * 6 / 10);
  ASSERT_LE(rec.pcm.size(), asf.pcm.size());
  // The last frame decoded may lack what the cut packet held.
  EXPECT_LT(Differing(rec.pcm, asf.pcm), size_t(2048 * 2));
}

TEST(WmWebRadioStream, RefusesWhatItCannotReceive) {
  // A server that answers text, and one that answers nothing at all.
  LoopbackServer text([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + std::string(20000, 'x'));
  });
  LoopbackServer missing([&](LoopbackServer&, int fd, const LoopbackServer::Request&) {
    LoopbackServer::Send(fd, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  });
  struct Case {
    std::string address;
    bool mms;
  };
  const std::vector<Case> cases = {
      {"mms://127.0.0.1:" + std::to_string(text.Port()) + "/live", true},
      {"MMS://127.0.0.1:" + std::to_string(text.Port()) + "/live", true},
      {"mmsh://127.0.0.1:" + std::to_string(text.Port()) + "/live", true},
      {text.Url("/text.asf"), false},
      {missing.Url("/gone.asf"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const size_t before = text.Requests().size();
    CWmWebRadioStream* stream = TakeStream(c.address);
    ASSERT_NE(stream, nullptr);
    EXPECT_NE(stream->Open(eCommandPlayer, c.address), 0);
    EXPECT_EQ(stream->GetWmOpenResult(), CWmWebRadioStream::eWmOpenFailed);
    EXPECT_FALSE(stream->IsUsable());
    EXPECT_NE(stream->GetStatus(eCommandPlayer), eWebRadioOpened);
    if (c.mms) {
      EXPECT_NE(stream->GetErrorText().find(L"mms://"), std::wstring::npos);
      EXPECT_EQ(text.Requests().size(), before) << "an MMS station is not connected at all";
    }
    stream->Release();
  }
  EXPECT_EQ(CWebRadioStreamPool::GetInstance().GetCount(), 0u);
}

TEST(WmWebRadioStream, AMetafileStationOpensItsEntry) {
  const Asf& asf = Station();
  ASSERT_GT(asf.bytes.size(), 100000u);
  LoopbackServer server([&](LoopbackServer& s, int fd, const LoopbackServer::Request& r) {
    if (r.Path() == "/station.asx") {
      const std::string list = "<asx version=\"3.0\"><entry><ref href=\"" + s.Url("/live.asf") + "\"/></entry></asx>";
      LoopbackServer::Send(fd, "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(list.size()) + "\r\n\r\n" + list);
    } else {
      Serve(fd, asf.bytes);
    }
  });
  CWmWebRadioStream* stream = TakeStream(server.Url("/station.asx"));
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Open(eCommandPlayer, server.Url("/station.asx")), 0);
  EXPECT_EQ(stream->GetOpenedAddress(), server.Url("/live.asf"));
  EXPECT_EQ(stream->GetWmOpenResult(), CWmWebRadioStream::eWmOpened);
  stream->Close(eCommandPlayer);
  stream->Release();
}

// ---- the Windows Media time shift ----

std::string Tone(double frequency, double seconds) {
  const size_t frames = size_t(seconds * 44100);
  std::string pcm(frames * 4, '\0');
  auto* s = reinterpret_cast<int16_t*>(pcm.data());
  for (size_t i = 0; i < frames; ++i) {
    const auto v = int16_t(12000 * std::sin(2 * M_PI * frequency * double(i) / 44100.0));
    s[2 * i] = s[2 * i + 1] = v;
  }
  return pcm;
}

std::wstring WindowsPath(const std::string& host) { return sonvera::win32::HostToMappedPath(host); }

// Reads what the buffer gives until `bytes` came or the limit passed.
std::string ReadBehind(CTimeshiftWMA& buffer, size_t bytes) {
  std::string out;
  std::vector<BYTE> chunk(16384);
  const auto start = Clock::now();
  while (out.size() < bytes && Clock::now() - start < std::chrono::seconds(20)) {
    const DWORD got = buffer.ReadTimeShiftData(0, DWORD(std::min(chunk.size(), bytes - out.size())), chunk.data());
    if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    out.append(reinterpret_cast<const char*>(chunk.data()), got);
  }
  return out;
}

TEST(TimeshiftWMA, TheCodecChoiceFollowsTheWantedRate) {
  auto format = [](DWORD kbit, WORD channels) {
    CASFCodecFormat f;
    f.bitRate = kbit * 1000;
    f.format.nChannels = channels;
    return f;
  };
  struct Case {
    CASFCodecFormatList formats;
    DWORD bitRate;
    int chosen;
  };
  const std::vector<Case> cases = {
      {{format(64, 2), format(128, 2)}, 96000, 1},                    // none of 96: the 128
      {{format(96, 2), format(128, 2)}, 96000, 0},                    // exactly 96
      {{format(96, 1), format(128, 2), format(160, 2)}, 96000, 2},    // mono passed over, the last of 128/160
      {{format(64, 1), format(128, 1)}, 64000, -1},                   // only mono
      {{format(192, 2), format(256, 2)}, 96000, -1},                  // neither exact nor 128/160
      {{}, 128000, -1},
  };
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(CTimeshiftWMA::ChooseCodecFormat(cases[i].formats, cases[i].bitRate), cases[i].chosen) << "case " << i;
  // The encoder's own list offers a stereo 128 kbit/s format.
  const CASFCodecFormatList real = CTimeshiftWMA::CollectCodecFormats(128000);
  ASSERT_GE(CTimeshiftWMA::ChooseCodecFormat(real, 128000), 0);
  EXPECT_EQ(real[size_t(CTimeshiftWMA::ChooseCodecFormat(real, 128000))].bitRate / 1000, 128u);
}

class TitleHeard : public ITimeShiftBaseListener {
 public:
  void OnTimeShiftMetaInfo(const CWebRadioMetaInfo& mark) override {
    std::lock_guard<std::mutex> lock(m);
    last = mark.title;
  }
  std::wstring Last() {
    std::lock_guard<std::mutex> lock(m);
    return last;
  }
  std::mutex m;
  std::wstring last;
};

TEST(TimeshiftWMA, ReadsBehindTheWriterAndJumpsBackATitle) {
  const std::string dir = TempDir();
  const std::string host = dir + "/shift.wma";
  SetDeleteTimeShiftFileOn(false);
  TitleHeard heard;
  {
    CTimeshiftWMA buffer;
    buffer.SetStationName(L"WM Test");
    buffer.SetDeleteFile(false);
    buffer.AddListener(&heard);
    const WAVEFORMATEX format{1, 2, 44100, 176400, 4, 16, 0};
    ASSERT_TRUE(buffer.Open(WindowsPath(host), format, 128, nullptr));
    EXPECT_TRUE(buffer.IsOpen());
    EXPECT_FALSE(buffer.IsRawMode());
    // Nothing is read while the file is short.
    BYTE probe[4096];
    EXPECT_EQ(buffer.ReadTimeShiftData(0, sizeof(probe), probe), 0u);
    CWebRadioMetaInfo first, second;
    first.author = L"A";
    first.title = L"Low";
    second.author = L"B";
    second.title = L"High";
    buffer.OnNewMetaInfo(&first, false);
    const std::string low = Tone(440, 8), high = Tone(880, 8);
    for (size_t at = 0; at < low.size(); at += 8192) buffer.EncodeData(reinterpret_cast<const BYTE*>(low.data() + at), DWORD(std::min<size_t>(8192, low.size() - at)));
    buffer.OnNewMetaInfo(&second, false);
    for (size_t at = 0; at < high.size(); at += 8192) buffer.EncodeData(reinterpret_cast<const BYTE*>(high.data() + at), DWORD(std::min<size_t>(8192, high.size() - at)));
    EXPECT_GT(buffer.GetFileBytes(), CTimeshiftWMA::kMinimumFile);
    // 16 s at 128 kbit/s, in samples at 44100 per second.
    EXPECT_NEAR(double(buffer.GetLengthSamples()), 16 * 44100.0, 44100.0 * 0.05);
    ASSERT_EQ(buffer.GetMarks().GetEntries().size(), 3u) << "the region start and two titles";

    // From the start: the low title, heard as such.
    const std::string begin = ReadBehind(buffer, 44100 * 4 * 2);
    ASSERT_EQ(begin.size(), size_t(44100 * 4 * 2));
    EXPECT_NEAR(Frequency(begin, 44100 * 4), 440, 10);
    EXPECT_EQ(heard.Last(), L"Low");
    // To the next title: the high tone.
    buffer.NextTitle();
    const std::string next = ReadBehind(buffer, 44100 * 4 * 2);
    ASSERT_EQ(next.size(), size_t(44100 * 4 * 2));
    EXPECT_NEAR(Frequency(next, 44100 * 4), 880, 10);
    EXPECT_EQ(heard.Last(), L"High");
    // Back a title: the low one plays again.
    buffer.PreviousTitle();
    const std::string back = ReadBehind(buffer, 44100 * 4 * 2);
    ASSERT_EQ(back.size(), size_t(44100 * 4 * 2));
    EXPECT_NEAR(Frequency(back, 44100 * 4), 440, 10);
    EXPECT_EQ(heard.Last(), L"Low");
    // Seeking to three quarters: the high tone.
    ASSERT_TRUE(buffer.SeekPercent(75));
    const std::string late = ReadBehind(buffer, 44100 * 4);
    EXPECT_NEAR(Frequency(late), 880, 10);
    buffer.RemoveListener(&heard);
    buffer.Close();
  }
  // The closed file is Windows Media audio of the whole 16 s.
  const std::string probe = RunCommand("ffprobe -v error -show_entries stream=codec_name,channels,sample_rate -show_entries "
                                "format=format_name,duration -of default=nw=1 '" + host + "'");
  EXPECT_NE(probe.find("codec_name=wmav2"), std::string::npos) << probe;
  EXPECT_NE(probe.find("format_name=asf"), std::string::npos) << probe;
  EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
  const size_t d = probe.find("duration=");
  ASSERT_NE(d, std::string::npos) << probe;
  EXPECT_NEAR(std::atof(probe.c_str() + d + 9), 16.0, 0.3);
  SetDeleteTimeShiftFileOn(true);
  std::system(("rm -rf '" + dir + "'").c_str());
}

// The listener told of a mark may wait for the stream's receiving thread,
// which encodes into the buffer meanwhile: the notice comes without the
// buffer's lock.
TEST(TimeshiftWMA, AMarkIsToldWithoutTheBuffersLock) {
  const std::string dir = TempDir();
  CTimeshiftWMA buffer;
  buffer.SetDeleteFile(true);
  struct Encoder : ITimeShiftBaseListener {
    explicit Encoder(CTimeshiftWMA& b) : buffer(b) {}
    void OnTimeShiftMetaInfo(const CWebRadioMetaInfo&) override {
      ++told;
      const std::string pcm = Tone(440, 0.1);
      auto writer = std::async(std::launch::async, [&] {
        return buffer.EncodeData(reinterpret_cast<const BYTE*>(pcm.data()), DWORD(pcm.size()));
      });
      if (writer.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        stuck = true;
        pending = std::move(writer);  // ends once the read gave up the lock
      }
    }
    CTimeshiftWMA& buffer;
    std::future<bool> pending;
    std::atomic<int> told{0};
    std::atomic<bool> stuck{false};
  } listener(buffer);
  buffer.AddListener(&listener);
  const WAVEFORMATEX format{1, 2, 44100, 176400, 4, 16, 0};
  ASSERT_TRUE(buffer.Open(WindowsPath(dir + "/told.wma"), format, 128, nullptr));
  const std::string tone = Tone(440, 6);
  ASSERT_TRUE(buffer.EncodeData(reinterpret_cast<const BYTE*>(tone.data()), DWORD(tone.size())));
  const std::string read = ReadBehind(buffer, 4096);
  EXPECT_EQ(read.size(), 4096u);
  EXPECT_GE(listener.told.load(), 1) << "the region mark is told with the first sound read";
  EXPECT_FALSE(listener.stuck.load()) << "the encoding waited for the reading thread's lock";
  if (listener.pending.valid()) listener.pending.wait();
  buffer.RemoveListener(&listener);
  buffer.Close();
  std::system(("rm -rf '" + dir + "'").c_str());
}

TEST(WmWebRadioStream, ItsTimeShiftHoldsTheStationsSound) {
  const Asf& asf = Station();
  ASSERT_GT(asf.bytes.size(), 100000u);
  const std::string dir = TempDir();
  LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { Serve(fd, asf.bytes); });
  CWmWebRadioStream* stream = TakeStream(server.Url("/shift.asf"));
  ASSERT_NE(stream, nullptr);
  ASSERT_EQ(stream->Open(eCommandPlayer, server.Url("/shift.asf")), 0);
  stream->SetTimeShiftName(WindowsPath(dir + "/player.wma"), 0);
  ASSERT_TRUE(stream->OpenTimeShift(eCommandPlayer, 0));
  ASSERT_EQ(stream->Play(eCommandPlayer), 0);
  std::string read;
  std::vector<BYTE> chunk(16384);
  const auto start = Clock::now();
  while (read.size() < size_t(6 * 44100 * 4) && Clock::now() - start < std::chrono::seconds(20)) {
    const DWORD got = stream->ReadTimeShift(0, DWORD(chunk.size()), chunk.data());
    if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    read.append(reinterpret_cast<const char*>(chunk.data()), got);
  }
  EXPECT_GE(read.size(), size_t(6 * 44100 * 4));
  EXPECT_NEAR(Frequency(read, 44100 * 4), 440, 10);
  EXPECT_EQ(stream->GetBufferedAudioCount(), 0u) << "with a time shift the ring keeps nothing";
  stream->CloseTimeShift(eCommandPlayer, 0);
  stream->Close(eCommandPlayer);
  stream->Release();
  std::system(("rm -rf '" + dir + "'").c_str());
}

// The sound a stream decoded while no time shift took it waits in its
// audio ring (here all of the station's sound: the ring keeps 300 seconds).
// A time shift opened then begins with that sound only when the stream was
// told to prepend it (a recording job never tells it so); the ring is empty
// afterwards either way.
TEST(WmWebRadioStream, ATimeShiftBeginsWithTheRingsSoundOnlyWhenToldToPrependIt) {
  const Asf& asf = Station();
  ASSERT_GT(asf.bytes.size(), 100000u);
  for (const bool prepend : {false, true}) {
    const std::string dir = TempDir();
    LoopbackServer server([&](LoopbackServer&, int fd, const LoopbackServer::Request&) { Serve(fd, asf.bytes); });
    const std::string url = server.Url(prepend ? "/prepend.asf" : "/plain.asf");
    CWmWebRadioStream* stream = TakeStream(url);
    ASSERT_NE(stream, nullptr);
    stream->SetBufferSeconds(300);
    ASSERT_EQ(stream->Open(eCommandPlayer, url), 0);
    ASSERT_EQ(stream->Play(eCommandPlayer), 0);
    // The station has sent everything once the ring stops growing.
    size_t blocks = 0;
    EXPECT_TRUE(WaitFor([&] {
      const size_t before = stream->GetBufferedAudioCount();
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      blocks = stream->GetBufferedAudioCount();
      return blocks > 0 && blocks == before;
    })) << "the ring never held the station's sound";
    stream->SetPrependBufferedAudio(prepend);
    stream->SetTimeShiftName(WindowsPath(dir + "/player.wma"), 0);
    ASSERT_TRUE(stream->OpenTimeShift(eCommandPlayer, 0));
    EXPECT_EQ(stream->GetBufferedAudioCount(), 0u) << "the time shift empties the ring, prepend " << prepend;
    const int64_t length = stream->GetTimeShiftLength();
    if (prepend) {
      EXPECT_NEAR(double(length) / 44100.0, double(kSeconds), 1.0) << "the time shift begins with the ring's sound";
      // Its first two seconds are the station's tone.
      std::string read;
      std::vector<BYTE> chunk(16384);
      const auto start = Clock::now();
      while (read.size() < size_t(2 * 4 * 44100) && Clock::now() - start < std::chrono::seconds(20)) {
        const DWORD got = stream->ReadTimeShift(0, DWORD(chunk.size()), chunk.data());
        if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        read.append(reinterpret_cast<const char*>(chunk.data()), got);
      }
      ASSERT_GE(read.size(), size_t(2 * 4 * 44100));
      EXPECT_NEAR(Frequency(read, 2 * 44100), 440, 10);
    } else {
      EXPECT_LT(length, 4410) << "without prepending the time shift begins empty";
    }
    stream->CloseTimeShift(eCommandPlayer, 0);
    stream->Close(eCommandPlayer);
    stream->Release();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
}

TEST(WebStreamRingBuffer, KeepsTheLastSecondsOnly) {
  CWebStreamRingBuffer ring;
  ring.SetBufferSeconds(1000);
  EXPECT_EQ(ring.GetBufferSeconds(), 300u);
  ring.SetBufferSeconds(10);
  const BYTE data[4] = {1, 2, 3, 4};
  CWebRadioMetaInfo info;
  info.title = L"T";
  for (int age : {30, 12, 9, 0}) {
    auto item = std::make_unique<CWebStreamRingBufferItem>();
    item->Set(data, 4, age == 9 ? &info : nullptr, 7, 8);
    item->Age(age);
    ring.Add(std::move(item));
  }
  // The 30 s and 12 s old items went; the others stay in order.
  ASSERT_EQ(ring.GetCount(), 2u);
  DWORD size = 0;
  EXPECT_EQ(ring.GetItems()[0]->GetData(&size)[3], 4);
  EXPECT_EQ(size, 4u);
  ASSERT_NE(ring.GetItems()[0]->GetMetaInfo(), nullptr);
  EXPECT_EQ(ring.GetItems()[0]->GetMetaInfo()->title, L"T");
  EXPECT_EQ(ring.GetItems()[1]->GetMetaInfo(), nullptr);
  EXPECT_EQ(ring.GetItems()[1]->GetValue1(), 7u);
  // An item without data keeps none.
  CWebStreamRingBufferItem empty;
  empty.Set(nullptr, 4, nullptr, 0, 0);
  EXPECT_EQ(empty.GetData(&size), nullptr);
  EXPECT_EQ(size, 0u);
}

}  // namespace
