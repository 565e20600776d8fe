// The play engine on the layer's WAV-file device under a test clock and
// offline: grants, ring splits, tones judged by sox, the cross-fader law,
// the capture track and the DSP load meter.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "appgui/LevelMeter.h"
#include "config/SettingsPlayer.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "playback/AudioBuffer.h"
#include "playback/DSDeviceManager.h"
#include "playback/DSPMeter.h"
#include "playback/PlayEngine.h"
#include "playback/SampleRoutines.h"

namespace {

using sonvera::testing::RunTool;

constexpr double kPi = 3.14159265358979323846;

// Sine tones on chosen tracks; each track keeps its own phase.
class ToneSource final : public IEngineTrackSource {
 public:
  void Add(int track, double hz, double amplitude) { tones.push_back({track, hz, amplitude, 0}); }
  void RenderTrack(int track, CAudioBuffer& buffer, int frames, bool) override {
    for (Tone& t : tones) {
      if (t.track != track) continue;
      auto* p = static_cast<float*>(buffer.GetFramePointer(0));
      for (int i = 0; i < frames; ++i, ++t.frame) {
        const float v = float(t.amplitude * std::sin(2 * kPi * t.hz * double(t.frame) / 44100.0));
        p[2 * i] += v;
        p[2 * i + 1] += v;
      }
    }
  }
  struct Tone {
    int track;
    double hz, amplitude;
    int64_t frame;
  };
  std::vector<Tone> tones;
};

struct DeckLog final : IEngineDeckAdvance {
  void AdvanceDecks(int frames) override { parts.push_back(frames); }
  std::vector<int> parts;
};

double Report(const std::vector<std::string>& argv, const std::string& label, int column = 0) {
  const auto r = RunTool(argv);
  const size_t at = r.err.find(label);
  if (r.exitCode != 0 || at == std::string::npos) {
    ADD_FAILURE() << "sox: " << r.err;
    return NAN;
  }
  std::istringstream line(r.err.substr(at + label.size()));
  double v = NAN;
  for (int i = 0; i <= column; ++i) line >> v;
  return v;
}

// A 44-byte-header PCM WAV file of 44.1 kHz 16-bit stereo.
bool WriteWav(const std::string& path, const std::vector<int16_t>& stereo) {
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t data = uint32_t(stereo.size() * 2);
  out.write("RIFF", 4);
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(44100);
  u32(176400);
  u16(4);
  u16(16);
  out.write("data", 4);
  u32(data);
  out.write(reinterpret_cast<const char*>(stereo.data()), data);
  return bool(out);
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDSMessageSink([](UINT, const wchar_t*) {});
    GetDSDeviceTable() = CDSDeviceTable{};
    path_ = Root(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".wav");
    setenv("SONVERA_AUDIO", ("file:" + path_).c_str(), 1);
    g_regDSound_MonitorVolume = 1.0;
    g_regDSound_MasterVolumeLeft = 1.0;
    g_regDSound_MasterVolumeRight = 1.0;
    g_regDSound_IgnoreVolume = 0;
  }
  void TearDown() override {
    unsetenv("SONVERA_AUDIO");
    DeliverDirectSoundMessages();
    SetDSMessageSink(nullptr);
  }
  static std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }
  std::string path_;
};

// Renders `seconds` offline in conversion-sized calls and collects unit 0's output.
std::vector<int16_t> RenderOfflineSeconds(CPlayEngine& engine, double seconds) {
  std::vector<int16_t> out;
  const int calls = int(seconds * 100);
  std::vector<int16_t> block(441 * 2);
  for (int c = 0; c < calls; ++c) {
    engine.RenderOffline(1764, false);
    engine.GetPlayUnit(0)->GetMixBuffer()->Read16(block.data(), 0, 441);
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

}  // namespace

TEST_F(EngineTest, SizesFollowTheBufferSize) {
  sonvera::audio::TestClock clock;
  // Two seconds of 44.1 kHz 16-bit stereo, and two bytes that are no frame.
  CPlayEngine engine(352802);
  EXPECT_TRUE(engine.IsOutputClosed());
  EXPECT_EQ(engine.GetPlayUnitCount(), 2);
  {
    ASSERT_TRUE(engine.SetPlayUnitCount(1));
    ASSERT_TRUE(engine.OpenDevices());
    ASSERT_TRUE(engine.OpenOutput());
    CPlayUnit& unit = *engine.GetPlayUnit(0);
    IDirectSoundBuffer* device = unit.GetSecondaryBuffer();
    ASSERT_NE(device, nullptr);
    // The device's own buffer holds the whole frames.
    DSBCAPS caps{sizeof caps, 0, 0, 0, 0};
    ASSERT_EQ(device->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwBufferBytes, 352800u);
    // On the clock the fill keeps what is queued ahead of the device's play
    // cursor at half the buffer (one second) in latency mode 1 and at a
    // sixteenth (an eighth of a second) in the fast mode 3; no fill hands
    // the decks more than a block of an eighth of the buffer (a quarter second).
    const struct {
      int mode;
      int queuedBytes;
      int largestPart;
    } modes[] = {{1, 176400, 11025}, {3, 22050, 0}};
    for (const auto& m : modes) {
      engine.SetUnitMode(m.mode);
      DeckLog decks;
      for (int tick = 0; tick < 80; ++tick) {
        engine.Fill(false, &decks);
        clock.Advance(1102);
      }
      engine.Fill(false, &decks);
      DWORD play = 0, write = 0;
      ASSERT_EQ(device->GetCurrentPosition(&play, &write), DS_OK);
      const int queued = (unit.GetWritePosition() + 352800 - int(play)) % 352800;
      EXPECT_NEAR(queued, m.queuedBytes, 64) << "mode " << m.mode;
      const int largest = *std::max_element(decks.parts.begin(), decks.parts.end());
      EXPECT_LE(largest, 11025) << "mode " << m.mode;
      if (m.largestPart > 0) {
        EXPECT_EQ(largest, m.largestPart) << "mode " << m.mode;
      }
      EXPECT_EQ(unit.GetUnderruns(), 0u) << "mode " << m.mode;
    }
    engine.CloseOutput();
  }
  EXPECT_FALSE(engine.SetPlayUnitCount(3));
  EXPECT_TRUE(engine.SetPlayUnitCount(1));
  EXPECT_EQ(engine.GetPlayUnit(1), nullptr);
  EXPECT_FALSE(engine.SetWriteLength(352804));
  EXPECT_TRUE(engine.SetWriteLength(88203));
  EXPECT_EQ(engine.GetFastWriteLength(), 88200);
  const struct {
    int bytes, maxWrite;
  } files[] = {{0x40000, 0x40000}, {0x47FFF, 0x40000}, {0x7FFF, 0x40000}, {0x8000, 0x8000}};
  for (const auto& f : files) {
    engine.SetFileBufferSize(f.bytes);
    EXPECT_EQ(engine.GetMaxWrite(), f.maxWrite) << f.bytes;
  }
}

TEST_F(EngineTest, GrantsFollowTheNeedTheMaximumWriteAndTheCap) {
  sonvera::audio::TestClock clock;
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  ASSERT_TRUE(engine.OpenDevices());
  EXPECT_EQ(engine.GetFramesToWrite(false), 0);  // no output yet
  ASSERT_TRUE(engine.OpenOutput());
  engine.SetUnitMode(3);
  engine.ApplyPendingUnitMode();
  clock.Advance(441);
  // A resync puts the write position at the write cursor and grants the whole target.
  EXPECT_EQ(engine.GetFramesToWrite(true), engine.GetFastWriteLength() / 4);
  const int64_t writtenBefore = engine.GetBytesWritten();
  const int64_t sumBefore = engine.GetRefillStats().sum;
  const int distance = engine.GetPlayUnit(0)->GetCursorDistance(false);
  ASSERT_GT(distance, 0);
  const struct {
    int target, maxWrite, frames;
  } cases[] = {
      {distance, 0x40000, 0},            // already at the target
      {distance + 60, 0x40000, 0},       // less than 64 bytes
      {distance + 64, 0x40000, 16},      // 64 bytes
      {distance + 100000, 0x40000, 11025},  // the cap of one block
      {distance + 100000, 0x8000, 0x8000 / 4},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(engine.SetWriteLength(c.target));
    engine.SetFileBufferSize(c.maxWrite);
    EXPECT_EQ(engine.GetFramesToWrite(false), c.frames) << c.target - distance;
  }
  EXPECT_EQ(engine.GetBytesWritten() - writtenBefore, 64 + 44100 + 0x8000);
  const auto& stats = engine.GetRefillStats();
  EXPECT_EQ(stats.largest, 11025);
  EXPECT_EQ(stats.sum - sumBefore, 16 + 11025 + 0x8000 / 4);
  EXPECT_EQ(stats.average, stats.sum / stats.fills);
}

TEST_F(EngineTest, ABlockAcrossTheRingEndIsRenderedAndWrittenInTwoParts) {
  sonvera::audio::TestClock clock;
  CPlayEngine engine(35280);  // a ring of 8820 frames, blocks of 1102
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  ASSERT_TRUE(engine.OpenDevices());
  ASSERT_TRUE(engine.OpenOutput());
  DeckLog decks;
  bool split = false;
  for (int tick = 0; tick < 40 && !split; ++tick) {
    decks.parts.clear();
    const int before = engine.GetRingWritePosition();
    engine.Fill(false, &decks);
    int total = 0;
    for (int p : decks.parts) total += p;
    ASSERT_LE(total, 1102);
    if (decks.parts.size() == 2) {
      split = true;
      EXPECT_EQ(before + decks.parts[0], engine.GetRingFrames());
      EXPECT_EQ(engine.GetRingWritePosition(), decks.parts[1]);
    } else {
      ASSERT_EQ(decks.parts.size(), 1u);
      EXPECT_EQ(engine.GetRingWritePosition(), (before + total) % engine.GetRingFrames());
    }
    clock.Advance(1102);
  }
  EXPECT_TRUE(split);
  EXPECT_EQ(engine.GetPlayUnit(0)->GetUnderruns(), 0u);
}

TEST_F(EngineTest, AToneRenderedOnTheClockReachesTheFileWithItsLengthLevelAndPitch) {
  sonvera::audio::TestClock clock;
  ToneSource tone;
  tone.Add(0, 440, 0.5);
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  engine.SetTrackSource(&tone);
  ASSERT_TRUE(engine.OpenDevices());
  engine.SetTrackActive(0, true);
  ASSERT_TRUE(engine.OpenOutput());
  // Three seconds of 25 ms ticks.
  for (int tick = 0; tick < 120; ++tick) {
    engine.OnPlayerClockTick(25.0);
    clock.Advance(1102);
    if (tick % 2 == 0) clock.Advance(1);  // 1102.5 frames a tick
  }
  EXPECT_EQ(engine.GetPlayUnit(0)->GetUnderruns(), 0u);
  EXPECT_GT(engine.GetSamplePosition(), 3 * 44100);  // it renders ahead of the play cursor
  engine.CloseOutput();
  const auto length = RunTool({"sox", "--i", "-D", path_});
  ASSERT_EQ(length.exitCode, 0) << length.err;
  EXPECT_NEAR(std::stod(length.out), 3.0, 0.01);
  // Past the lead-in of one mixing pass the file holds the tone throughout.
  const std::string trimmed = Root("tone-trimmed.wav");
  ASSERT_EQ(RunTool({"sox", path_, trimmed, "trim", "0.05"}).exitCode, 0);
  EXPECT_NEAR(Report({"sox", trimmed, "-n", "stats"}, "RMS lev dB"), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.2);
  EXPECT_NEAR(Report({"sox", trimmed, "-n", "stats"}, "Pk lev dB"), 20 * std::log10(0.5), 0.2);
  EXPECT_NEAR(Report({"sox", trimmed, "-n", "remix", "1", "stat"}, "Rough   frequency:"), 440, 440 * 0.03);
}

namespace {
// Frame n of the track holds 1 + n mod 30000: any repeat or jump shows.
struct CounterSource final : IEngineTrackSource {
  void RenderTrack(int, CAudioBuffer& buffer, int frames, bool) override {
    auto* p = static_cast<float*>(buffer.GetFramePointer(0));
    for (int i = 0; i < frames; ++i, ++frame) p[2 * i] = p[2 * i + 1] = float(1 + frame % 30000) / 32767.0f;
  }
  int64_t frame = 0;
};
}  // namespace

TEST_F(EngineTest, AStalledClockIsAnUnderrunAfterWhichTheStreamGoesOnWithoutRepeats) {
  sonvera::audio::TestClock clock;
  CounterSource counter;
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  engine.SetTrackSource(&counter);
  ASSERT_TRUE(engine.OpenDevices());
  engine.SetTrackActive(0, true);
  ASSERT_TRUE(engine.OpenOutput());
  for (int tick = 0; tick < 40; ++tick) {
    engine.OnPlayerClockTick(25.0);
    clock.Advance(1102);
  }
  ASSERT_EQ(engine.GetPlayUnit(0)->GetUnderruns(), 0u);
  // The clock thread stalls for 1.5 s: the device plays past all that was
  // queued (one second ahead).
  clock.Advance(44100 * 3 / 2);
  for (int tick = 0; tick < 80; ++tick) {
    engine.OnPlayerClockTick(25.0);
    clock.Advance(1102);
  }
  EXPECT_EQ(engine.GetPlayUnit(0)->GetUnderruns(), 1u);
  engine.CloseOutput();
  std::ifstream in(path_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 44u);
  std::vector<int16_t> s((bytes.size() - 44) / 2);
  std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
  // The last second is the counter going on without a break.
  const size_t frames = s.size() / 2;
  ASSERT_GT(frames, size_t(44100 * 2));
  int breaks = 0;
  for (size_t i = frames - 44100; i < frames; ++i) {
    const int a = s[2 * (i - 1)], b = s[2 * i];
    const int step = (b - a + 30000) % 30000;
    if (std::abs(step - 1) > 1) ++breaks;
  }
  EXPECT_EQ(breaks, 0);
  // Everything written before the stall played; then the device ran into
  // what the ring held (unavoidable while nobody writes). At the resync the
  // ring is silenced: the pass between the play and the write cursor is
  // silent instead of old audio, and then the stream goes on right after
  // the last frame written before the stall.
  size_t firstSound = 0;  // the file begins with the lead of one pass
  while (firstSound < frames && s[2 * firstSound] == 0) ++firstSound;
  ASSERT_EQ(s[2 * firstSound], 1);
  size_t firstBreak = firstSound + 1;
  while (firstBreak < frames && (s[2 * firstBreak] - s[2 * (firstBreak - 1)] + 30000) % 30000 == 1) ++firstBreak;
  const int lastWritten = s[2 * (firstBreak - 1)];
  const size_t resync = size_t(40 * 1102 + 44100 * 3 / 2);
  ASSERT_GT(frames, resync + 441);
  for (size_t i = resync; i < resync + 441; ++i) ASSERT_EQ(s[2 * i], 0) << i;
  EXPECT_EQ(s[2 * (resync + 441)], lastWritten + 1);
}

TEST_F(EngineTest, UnitGainsScaleEachChannel) {
  sonvera::audio::TestClock clock;
  ToneSource tone;
  tone.Add(0, 1000, 0.5);
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  engine.SetTrackSource(&tone);
  ASSERT_TRUE(engine.OpenDevices());
  engine.SetTrackActive(0, true);
  ASSERT_TRUE(engine.OpenOutput());
  engine.SetUnitLeftGain(0, 63);    // 0.5
  engine.SetUnitRightGain(0, 126);  // 1.0
  std::vector<int16_t> out = RenderOfflineSeconds(engine, 1.0);
  const std::string path = Root("gains.wav");
  ASSERT_TRUE(WriteWav(path, out));
  const double left = Report({"sox", path, "-n", "stats"}, "RMS lev dB", 1);
  const double right = Report({"sox", path, "-n", "stats"}, "RMS lev dB", 2);
  EXPECT_NEAR(right - left, 20 * std::log10(2.0), 0.1);
  EXPECT_NEAR(right, 20 * std::log10(0.5 / std::sqrt(2.0)), 0.2);
}

TEST_F(EngineTest, TheCrossfaderLawMeasuredOnTwoTones) {
  sonvera::audio::TestClock clock;
  ToneSource tones;
  tones.Add(0, 440, 0.4);    // deck 0's table
  tones.Add(16, 1000, 0.4);  // deck 1's table
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  engine.SetTrackSource(&tones);
  ASSERT_TRUE(engine.OpenDevices());
  engine.SetTrackActive(0, true);
  engine.SetTrackActive(16, true);
  ASSERT_TRUE(engine.OpenOutput());
  engine.GetTable(1)->unitMask = 2;
  // The band-pass windows, judged on sox's own tones of the same level.
  const std::vector<std::string> lowBand = {"sinc", "-t", "100", "300-600", "stats"},
                                 highBand = {"sinc", "-t", "100", "700-1400", "stats"};
  const auto level = [](const std::string& path, const std::vector<std::string>& band) {
    std::vector<std::string> argv = {"sox", path, "-n"};
    argv.insert(argv.end(), band.begin(), band.end());
    return Report(argv, "RMS lev dB");
  };
  const std::string low440 = Root("reference-440.wav"), high1000 = Root("reference-1000.wav");
  for (const auto& [path, hz] : {std::pair{low440, "440"}, std::pair{high1000, "1000"}})
    ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth", "1", "sine", hz, "vol", "0.4"})
                  .exitCode,
              0);
  const double lowReference = level(low440, lowBand), highReference = level(high1000, highBand);
  EXPECT_LT(level(low440, highBand), lowReference - 40);  // the windows keep the tones apart
  EXPECT_LT(level(high1000, lowBand), highReference - 40);
  const struct {
    int position, deck0, deck1;
  } cases[] = {{0, 32767, 0}, {31, 32767, 16123}, {63, 32767, 32767}, {94, 16643, 32767}, {126, 0, 32767}};
  for (const auto& c : cases) {
    engine.SetCrossfader(c.position);
    EXPECT_EQ(engine.GetTable(0)->targetVolume, c.deck0) << c.position;
    EXPECT_EQ(engine.GetTable(1)->targetVolume, c.deck1) << c.position;
    RenderOfflineSeconds(engine, 0.05);  // the ramp to the new volumes
    const std::string path = Root("crossfade-" + std::to_string(c.position) + ".wav");
    ASSERT_TRUE(WriteWav(path, RenderOfflineSeconds(engine, 1.0)));
    const double low = level(path, lowBand), high = level(path, highBand);
    if (c.deck0 > 0) {
      EXPECT_NEAR(low, lowReference + 20 * std::log10(c.deck0 / 32767.0), 0.3) << c.position;
    } else {
      EXPECT_LT(low, lowReference - 40) << c.position;
    }
    if (c.deck1 > 0) {
      EXPECT_NEAR(high, highReference + 20 * std::log10(c.deck1 / 32767.0), 0.3) << c.position;
    } else {
      EXPECT_LT(high, highReference - 40) << c.position;
    }
  }
}

TEST_F(EngineTest, WhileTheOutputIsClosedNothingIsRenderedAndOfflineTicksDoNothing) {
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.OpenDevices());
  engine.Render(441, 0, false);
  EXPECT_EQ(engine.GetSamplePosition(), 0);
  engine.SetOfflineMode(true);
  engine.OnPlayerClockTick(25.0);
  EXPECT_EQ(engine.GetRefillStats().fills, 0);
  engine.SetOfflineMode(false);
  engine.OnPlayerClockTick(25.0);
  EXPECT_EQ(engine.GetRefillStats().fills, 1);
}

namespace {
struct ConstantCapture final : IEngineCapture {
  bool IsRunning() override { return running; }
  void DeliverInput(CAudioBuffer& track, int frames) override {
    auto* p = static_cast<float*>(track.GetFramePointer(0));
    for (int i = 0; i < frames * 2; ++i) p[i] = 0.25f;
  }
  bool running = true;
};
}  // namespace

TEST_F(EngineTest, TheCaptureTrackIsHeardUnlessMutedOrStopped) {
  sonvera::audio::TestClock clock;
  ConstantCapture capture;
  ToneSource none;
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  engine.SetCapture(&capture);
  engine.SetTrackSource(&none);
  ASSERT_TRUE(engine.OpenDevices());
  ASSERT_TRUE(engine.OpenOutput());
  const auto level = [&] {
    engine.RenderOffline(1764, false);
    int16_t frame[2];
    engine.GetPlayUnit(0)->GetMixBuffer()->Read16(frame, 100, 1);
    return frame[0];
  };
  EXPECT_EQ(level(), 0);  // not monitored
  engine.SetInputActive(true);
  EXPECT_EQ(level(), FloatTo16(0.25f));
  engine.SetInputMuted(0, true);
  EXPECT_EQ(level(), 0);
  engine.SetInputMuted(0, false);
  EXPECT_EQ(level(), FloatTo16(0.25f));
  capture.running = false;  // the last input must not repeat
  EXPECT_EQ(level(), 0);
}

namespace {
int64_t g_counter = 0;
DWORD g_now = 0;
}  // namespace

TEST(DSPMeter, LoadIsProcessingTimePerAudioTime) {
  CDSPMeterData::SetClockForTesting([] { return g_counter; }, [] { return g_now; }, 1000000);
  g_now = 5000;
  CDSPMeterData meter;
  // 441 frames (10 ms of audio) in 2 ms: 20 %.
  meter.Begin();
  g_counter += 2000;
  meter.End(441);
  EXPECT_NEAR(meter.GetLoad(), 20.0, 1e-4);
  // Unchanged between computations, however much is rendered.
  for (int i = 0; i < 10; ++i) {
    meter.Begin();
    g_counter += 10000;
    meter.End(441);
  }
  EXPECT_NEAR(meter.GetLoad(), 20.0, 1e-4);
  // After a second End(0) marks the computation due without computing.
  g_now += 1001;
  meter.End(0);
  EXPECT_NEAR(meter.GetLoad(), 20.0, 1e-4);
  // The next block computes over everything since the last value.
  meter.Begin();
  g_counter += 10000;
  meter.End(441);
  EXPECT_NEAR(meter.GetLoad(), 110000.0 / 1000.0 * 100.0 / (11 * 441 / 44.1), 1e-3);
  CDSPMeterData::SetClockForTesting(nullptr, nullptr, 0);
}

#include "app/AppSeams.h"
#include "app/Raradado.h"
#include "app/PlayEngineStart.h"

TEST_F(EngineTest, TheStartUpStageMakesTheEngineFromTheSettingsAndTakesItDown) {
  CRaradaDoApp app;
  app.Settings().dsBufferSize = 176400;
  app.Settings().dsWriteLenFast = 44100;
  app.Settings().fileBufferSize = 0x4C000;
  app.Settings().playUnits = 1;
  InstallPlayEngine();
  IAppEngine* stage = GetAppEngine(EAppEngine::PlayEngine);
  ASSERT_NE(stage, nullptr);
  ASSERT_TRUE(stage->Start(app, nullptr));
  CPlayEngine* engine = GetPlayEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_NE(GetDSDeviceManager(), nullptr);
  EXPECT_EQ(engine->GetBufferBytes(), 176400);
  EXPECT_EQ(engine->GetFastWriteLength(), 44100);
  EXPECT_EQ(engine->GetMaxWrite(), 0x48000);
  EXPECT_EQ(engine->GetPlayUnitCount(), 1);
  EXPECT_TRUE(engine->IsOutputClosed());
  // The player clock reaches the engine: the stage's clock thread ticks it
  // on its own, and each tick with the output closed asks for frames (and
  // gets none).
  IPlayerClockTick* sink = SetPlayerClockTickSink(nullptr);
  ASSERT_NE(sink, nullptr);
  SetPlayerClockTickSink(sink);
  for (int i = 0; i < 500 && engine->GetRefillStats().fills < 3; ++i) Sleep(10);
  EXPECT_GE(engine->GetRefillStats().fills, 3);
  EXPECT_EQ(engine->GetRefillStats().sum, 0);
  // The engine opens its output on the layer's device.
  sonvera::audio::TestClock clock;
  EXPECT_TRUE(engine->OpenOutput());
  stage->Stop(app);
  EXPECT_EQ(GetPlayEngine(), nullptr);
  EXPECT_EQ(GetDSDeviceManager(), nullptr);
  EXPECT_EQ(SetPlayerClockTickSink(nullptr), nullptr);
  RemovePlayEngine();
  EXPECT_EQ(GetAppEngine(EAppEngine::PlayEngine), nullptr);
}

#include "app/OptionsPages.h"

// The options' view of the running engine: its sizes and devices, and what
// it takes after OK under the engine lock.
TEST_F(EngineTest, TheAudioOptionsReadTheRunningEngineAndHandItTheirValues) {
  EXPECT_EQ(GetPlayEngineAudioOptions(), nullptr) << "no engine runs";
  CRaradaDoApp app;
  app.Settings().dsBufferSize = 352800;
  app.Settings().dsWriteLenFast = 88200;
  app.Settings().fileBufferSize = 0x40000;
  app.Settings().playUnits = 1;
  InstallPlayEngine();
  IAppEngine* stage = GetAppEngine(EAppEngine::PlayEngine);
  ASSERT_TRUE(stage->Start(app, nullptr));
  CPlayEngine* engine = GetPlayEngine();
  ASSERT_NE(engine, nullptr);
  sonvera::audio::TestClock clock;
  ASSERT_TRUE(engine->OpenOutput());
  IAudioOptionsEngine* options = GetPlayEngineAudioOptions();
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->GetPlayUnitCount(), 1);
  EXPECT_EQ(options->GetBytesPerSecond(), 176400u);
  EXPECT_EQ(options->GetBufferSize(), 352800);
  EXPECT_EQ(options->GetWriteLength(), 88200);
  EXPECT_EQ(options->GetFileBufferSize(), 0x40000u);
  EXPECT_FALSE(options->GetOutputDevices().empty()) << "the layer's device";
  GUID guid{};
  std::wstring name;
  EXPECT_FALSE(options->GetUnitDevice(0, guid, name)) << "no stored choice: the default device";

  // Only the file buffer and the devices: the output stays as it is.
  const GUID card{0x11111111, 1, 1, {1, 1, 1, 1, 1, 1, 1, 1}};
  IAudioOptionsEngine::Change change;
  change.master = &card;
  change.masterName = L"Karte 1";
  change.playUnits = 2;
  change.bufferSize = 705600;
  change.writeLength = 44100;
  change.fileBufferSize = 0x58000 + 123;
  EXPECT_TRUE(options->Apply(change));
  EXPECT_EQ(engine->GetMaxWrite(), 0x58000);
  EXPECT_EQ(engine->GetBufferBytes(), 352800) << "the sizes count only when the page changed them";
  EXPECT_EQ(engine->GetFastWriteLength(), 88200);
  EXPECT_EQ(engine->GetPlayUnitCount(), 1);
  EXPECT_FALSE(engine->IsOutputClosed());
  EXPECT_EQ(GetDSDeviceTable().units[0].guid.Data1, 0x11111111u);
  EXPECT_EQ(GetDSDeviceTable().units[0].name, L"Karte 1");
  EXPECT_EQ(GetDSDeviceTable().units[1].guid.Data1, 0u);
  ASSERT_TRUE(options->GetUnitDevice(0, guid, name));
  EXPECT_EQ(guid.Data1, 0x11111111u);
  EXPECT_EQ(name, L"Karte 1");
  change.master = nullptr;
  change.masterName = L"Standard";

  // A changed buffer: the engine rebuilds for it and plays on.
  change.sizesChanged = true;
  change.playUnits = 1;
  EXPECT_TRUE(options->Apply(change));
  EXPECT_EQ(engine->GetBufferBytes(), 705600);
  EXPECT_EQ(engine->GetFastWriteLength(), 44100);
  EXPECT_EQ(options->GetBufferSize(), 705600);
  EXPECT_FALSE(engine->IsOutputClosed());
  EXPECT_EQ(GetDSDeviceTable().units[0].guid.Data1, 0u) << "back to the default device";

  // Headphones on: the output opens again with two units.
  change.playUnits = 2;
  EXPECT_TRUE(options->Apply(change));
  EXPECT_EQ(engine->GetPlayUnitCount(), 2);
  EXPECT_FALSE(engine->IsOutputClosed());
  ASSERT_NE(engine->GetPlayUnit(1), nullptr);
  EXPECT_TRUE(engine->GetPlayUnit(1)->HasSecondaryBuffer()) << "the second unit was opened";
  EXPECT_EQ(engine->GetBufferBytes(), 705600);
  change.playUnits = 1;
  EXPECT_TRUE(options->Apply(change));
  EXPECT_EQ(engine->GetPlayUnitCount(), 1);

  // A write length beyond the buffer is refused; the file buffer is taken.
  change.writeLength = 705600 + 4;
  change.fileBufferSize = 0x20000;
  EXPECT_FALSE(options->Apply(change));
  EXPECT_EQ(engine->GetFastWriteLength(), 44100);
  EXPECT_EQ(engine->GetMaxWrite(), 0x20000);
  // A buffer the engine cannot take is refused too.
  change.writeLength = 44100;
  change.bufferSize = 0;
  EXPECT_FALSE(options->Apply(change));

  stage->Stop(app);
  EXPECT_EQ(GetPlayEngineAudioOptions(), nullptr);
  RemovePlayEngine();
}

#include "platform/win32/files/PathMapping.h"

TEST_F(EngineTest, TheTroubleshootingLogCarriesTheRefillStatistics) {
  sonvera::audio::TestClock clock;
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  ASSERT_TRUE(engine.OpenDevices());
  ASSERT_TRUE(engine.OpenOutput());
  engine.OnPlayerClockTick(25.0);  // the cap of 11,025 frames
  clock.Advance(1102);
  engine.OnPlayerClockTick(25.0);
  const auto& stats = engine.GetRefillStats();
  ASSERT_EQ(stats.largest, 11025);
  const std::string log = Root("Logfile.txt");
  WritePlayEngineLog(sonvera::win32::HostToMappedPath(log), engine);
  using sonvera::testing::IniValue;
  bool ok = false;
  EXPECT_EQ(IniValue(log, "PlayEngine", "Maximum RefillLen_byte", &ok), "44100");
  EXPECT_TRUE(ok);
  EXPECT_EQ(IniValue(log, "PlayEngine", "Maximum RefillLen_ms"), "250.00");
  EXPECT_EQ(IniValue(log, "PlayEngine", "Average RefillLen_byte"), std::to_string(stats.average * 4));
  EXPECT_EQ(IniValue(log, "PlayEngine", "CanRead failed"), "0");
  EXPECT_EQ(IniValue(log, "PlayEngine", "RefillReady failed"), "0");
  EXPECT_EQ(IniValue(log, "PlayEngine", "MoveBuffer failed"), "0");
}

TEST_F(EngineTest, OfflineModeSilencesTheOutputAndBypassesTheGains) {
  sonvera::audio::TestClock clock;
  ToneSource tone;
  tone.Add(0, 1000, 0.5);
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  engine.SetTrackSource(&tone);
  ASSERT_TRUE(engine.OpenDevices());
  engine.SetTrackActive(0, true);
  ASSERT_TRUE(engine.OpenOutput());
  for (int tick = 0; tick < 8; ++tick) {
    engine.OnPlayerClockTick(25.0);
    clock.Advance(1102);
  }
  // The meters saw the tone's peak.
  EXPECT_NEAR(engine.GetOutputMeter()->GetPeak(), 16383, 200);
  engine.SetUnitLeftGain(0, 0);
  engine.SetOfflineMode(true);
  EXPECT_TRUE(engine.GetPlayUnit(0)->GetGainBypass());
  // Queued audio is gone: the device plays silence from now on.
  clock.Advance(441);  // the pass already mixed
  const int64_t before = engine.GetRefillStats().fills;
  engine.OnPlayerClockTick(25.0);
  EXPECT_EQ(engine.GetRefillStats().fills, before);
  clock.Advance(44100);
  // Offline renders skip the gains: the left channel keeps its level.
  std::vector<int16_t> out = RenderOfflineSeconds(engine, 0.1);
  int peak = 0;
  for (size_t i = 0; i < out.size(); i += 2) peak = std::max(peak, std::abs(int(out[i])));
  EXPECT_NEAR(peak, 16383, 200);
  engine.CloseOutput();
  std::ifstream in(path_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<int16_t> s((bytes.size() - 44) / 2);
  std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
  const size_t silenced = size_t(8 * 1102 + 441 + 441) * 2;
  ASSERT_GT(s.size(), silenced + 44100);
  int loud = 0;
  for (size_t i = silenced; i < s.size(); ++i)
    if (s[i] != 0) ++loud;
  EXPECT_EQ(loud, 0);
}

TEST_F(EngineTest, ResetBuffersGivesTheEngineANewBufferSize) {
  sonvera::audio::TestClock clock;
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  ASSERT_TRUE(engine.OpenDevices());
  ASSERT_TRUE(engine.OpenOutput());
  ASSERT_TRUE(engine.SetWriteLength(8000));
  ASSERT_TRUE(engine.ResetBuffers(176400));
  EXPECT_EQ(engine.GetBufferBytes(), 176400);
  EXPECT_EQ(engine.GetHalfBuffer(), 88200);
  EXPECT_EQ(engine.GetBlockFrames(), 5512);
  EXPECT_EQ(engine.GetFastWriteLength(), 8000);
  EXPECT_FALSE(engine.IsOutputClosed());
  EXPECT_EQ(engine.GetPlayUnit(0)->GetBufferBytes(), 176400);
  EXPECT_EQ(int(engine.GetPlayUnit(0)->GetMixBuffer()->GetFrameCount()), 44100);
  EXPECT_EQ(int(engine.GetTrackBuffer(0)->GetFrameCount()), 5512);
  engine.OnPlayerClockTick(25.0);
  EXPECT_EQ(engine.GetRefillStats().largest, 5512);
}

TEST_F(EngineTest, TheOutputClockReportsTheChosenTimeBase) {
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.OpenDevices());
  engine.RenderOffline(4, false);  // the reset
  engine.RenderOffline(44100 / 10 * 4, false);
  EXPECT_EQ(engine.GetSamplePosition(), 4410);
  const DWORD base = GetEngineTimeBase();
  SetEngineTimeBase(2);
  EXPECT_EQ(engine.GetTime(), 100);
  SetEngineTimeBase(0);
  EXPECT_EQ(engine.GetTime(), 0);
  SetEngineTimeBase(1);
  engine.CopyRenderedToElapsed();
  EXPECT_EQ(engine.GetTime(), 100);
  SetEngineTimeBase(base);
}

TEST_F(EngineTest, TablesReachTheUnitsOfTheirMaskAndTracksTheirPan) {
  setenv("SONVERA_AUDIO", "null", 1);
  sonvera::audio::TestClock clock;
  ConstantCapture none;
  none.running = false;
  struct Constant final : IEngineTrackSource {
    void RenderTrack(int track, CAudioBuffer& buffer, int frames, bool) override {
      const float v = track == 0 ? 0.5f : 0.25f;
      auto* p = static_cast<float*>(buffer.GetFramePointer(0));
      for (int i = 0; i < frames * 2; ++i) p[i] = v;
    }
  } constant;
  CPlayEngine engine(352800);
  engine.SetTrackSource(&constant);
  ASSERT_TRUE(engine.OpenDevices());
  ASSERT_TRUE(engine.OpenOutput());  // two units
  ASSERT_NE(engine.GetPlayUnit(1), nullptr);
  engine.SetOfflineMode(true);
  engine.SetTrackActive(0, true);   // table 0: unit 0
  engine.SetTrackActive(16, true);  // table 1: unit 1 only
  engine.GetTable(1)->unitMask = 4;
  engine.SetCrossfader(126);  // table 0 silent on unit 0; unit 1 ignores the fader
  engine.SetTrackPan(0, 0);   // hard left
  const auto frameOf = [&](int unit) {
    int16_t f[2];
    engine.GetPlayUnit(unit)->GetMixBuffer()->Read16(f, 300, 1);
    return std::pair<int, int>(f[0], f[1]);
  };
  engine.RenderOffline(1764, false);  // the fader's ramp
  engine.RenderOffline(1764, false);
  EXPECT_EQ(frameOf(0), std::make_pair(0, 0));
  EXPECT_EQ(frameOf(1), std::make_pair(int(FloatTo16(0.25f)), int(FloatTo16(0.25f))));
  engine.SetCrossfader(0);
  engine.RenderOffline(1764, false);
  engine.RenderOffline(1764, false);
  EXPECT_EQ(frameOf(0), std::make_pair(int(FloatTo16(0.5f)), 0));
  EXPECT_EQ(frameOf(1).first, int(FloatTo16(0.25f)));
  // Routed to both units, table 1 reaches unit 0 at the fader's volume (0),
  // after the ramp from the volume it had when unit 0 last mixed it.
  engine.GetTable(1)->unitMask = 6;
  engine.RenderOffline(1764, false);
  EXPECT_GT(frameOf(0).second, 0);
  engine.RenderOffline(1764, false);
  EXPECT_EQ(frameOf(0), std::make_pair(int(FloatTo16(0.5f)), 0));
  engine.CloseOutput();
}
