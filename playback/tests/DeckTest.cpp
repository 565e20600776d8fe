// A deck on the play engine and the layer's WAV-file device: sox tones are
// loaded into the audio track, played through the engine under a test
// clock, and the written file is judged by sox (length, level, frequency),
// with seeks, pauses and pitch; files that cannot be loaded fail the load
// and the listeners hear of it.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/SettingsPlayer.h"
#include "media/FileInfo.h"
#include "media/FileInfoLibrary.h"
#include "media/detail/OrvelFM.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/AudioBuffer.h"
#include "playback/DSDeviceManager.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayEngine.h"
#include "playback/SetupInfo.h"
#include "playback/SetupLoadThread.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/kernel/Sync.h"
#include "platform/win32/kernel/Wait.h"

namespace {

using sonvera::testing::RunTool;

std::string Root(const std::string& name) { return sonvera::testing::TestRoot() + "/" + name; }

struct Listener final : IJorvoSetupListener {
  void OnOutputsChanged(CJorvoSetup*) override { ++outputs; }
  void OnContentChanged(CJorvoSetup*) override { ++content; }
  void OnGainChanged(CJorvoSetup*) override { ++gain; }
  void OnPositionChanged(CJorvoSetup*) override { ++position; }
  void OnPauseChanged(CJorvoSetup*) override { ++pause; }
  int outputs = 0, content = 0, gain = 0, position = 0, pause = 0;
};

std::vector<std::wstring>& Messages() {
  static std::vector<std::wstring> m;
  return m;
}
void TakeMessage(const wchar_t* text) { Messages().push_back(text); }
std::vector<int>& FileErrors() {
  static std::vector<int> e;
  return e;
}
void TakeFileError(const CFileInfo&, int error) { FileErrors().push_back(error); }

struct DeckTicks final : IEngineDeckAdvance {
  CJorvoSetup* deck = nullptr;
  CPlayEngine* engine = nullptr;
  void AdvanceDecks(int frames) override { deck->Tick(nullptr, engine, frames); }
};

double Report(const std::vector<std::string>& argv, const std::string& label) {
  const auto r = RunTool(argv);
  const size_t at = r.err.find(label);
  if (r.exitCode != 0 || at == std::string::npos) {
    ADD_FAILURE() << "sox: " << r.err;
    return NAN;
  }
  std::istringstream line(r.err.substr(at + label.size()));
  double v = NAN;
  line >> v;
  return v;
}

// The left channel of a WAV file as sox decodes it.
std::vector<int16_t> LeftSamples(const std::string& path) {
  const auto r = RunTool({"sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-", "remix", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<int16_t> s(r.out.size() / 2);
  std::memcpy(s.data(), r.out.data(), s.size() * 2);
  return s;
}

// Where the sound is in an output: first and last loud frame, and the
// silent runs longer than 200 frames between them.
struct Span {
  int64_t first = -1, last = -1;
  std::vector<std::pair<int64_t, int64_t>> gaps;  // start, length
  int64_t Sounding() const {
    int64_t n = last - first + 1;
    for (const auto& g : gaps) n -= g.second;
    return n;
  }
};
Span FindSound(const std::vector<int16_t>& s) {
  Span span;
  int64_t quietSince = -1;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool loud = std::abs(int(s[i])) > 200;
    if (!loud) {
      if (quietSince < 0) quietSince = int64_t(i);
      continue;
    }
    if (span.first < 0) span.first = int64_t(i);
    if (quietSince >= 0 && span.last >= 0 && int64_t(i) - quietSince > 200)
      span.gaps.push_back({quietSince, int64_t(i) - quietSince});
    quietSince = -1;
    span.last = int64_t(i);
  }
  return span;
}

class DeckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDSMessageSink([](UINT, const wchar_t*) {});
    GetDSDeviceTable() = CDSDeviceTable{};
    out_ = Root(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-out.wav");
    setenv("SONVERA_AUDIO", ("file:" + out_).c_str(), 1);
    g_regDSound_MonitorVolume = 1.0;
    g_regDSound_MasterVolumeLeft = 1.0;
    g_regDSound_MasterVolumeRight = 1.0;
    g_regDSound_IgnoreVolume = 0;
    Messages().clear();
    SetDeckMessageSink(&TakeMessage);
    FileErrors().clear();
    SetDeckFileErrorReporter(&TakeFileError);
    clock_ = std::make_unique<sonvera::audio::TestClock>();
    engine_ = std::make_unique<CPlayEngine>(352800);
    ASSERT_TRUE(engine_->SetPlayUnitCount(1));
    ASSERT_TRUE(engine_->OpenDevices());
    SetPlayEngine(engine_.get());
    deck_ = std::make_unique<CJorvoSetup>();
    deck_->Init(0, 2);
    deck_->AddListener(&listener_);
    ticks_.deck = deck_.get();
    ticks_.engine = engine_.get();
    engine_->SetDeckAdvance(&ticks_);
  }
  void TearDown() override {
    if (engine_) engine_->SetDeckAdvance(nullptr);
    deck_.reset();
    SetPlayEngine(nullptr);
    engine_.reset();
    clock_.reset();
    SetDeckMessageSink(nullptr);
    SetDeckFileErrorReporter(nullptr);
    unsetenv("SONVERA_AUDIO");
    DeliverDirectSoundMessages();
    SetDSMessageSink(nullptr);
  }
  // A sox tone of `seconds` at `hz`, or two halves at `hz` and `hz2`.
  std::string Tone(const std::string& name, double seconds, int hz, int hz2 = 0) {
    const std::string path = Root(name);
    std::vector<std::string> argv = {"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path, "synth"};
    if (hz2 == 0) {
      argv.insert(argv.end(), {std::to_string(seconds), "sine", std::to_string(hz), "vol", "0.5"});
      EXPECT_EQ(RunTool(argv).exitCode, 0);
      return path;
    }
    const std::string a = Root(name + ".a.wav"), b = Root(name + ".b.wav");
    EXPECT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", a, "synth", std::to_string(seconds / 2),
                       "sine", std::to_string(hz), "vol", "0.5"}).exitCode, 0);
    EXPECT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", b, "synth", std::to_string(seconds / 2),
                       "sine", std::to_string(hz2), "vol", "0.5"}).exitCode, 0);
    EXPECT_EQ(RunTool({"sox", a, b, path}).exitCode, 0);
    return path;
  }
  bool Load(const std::string& path) {
    CFileInfo file;
    file.SetPathText(sonvera::win32::HostToMappedPath(path).c_str());
    file.SetFileType(CFileInfo::eTypeWav);
    return deck_->LoadAudioFile(1, file, 1);
  }
  // 25 ms ticks with the device pulling 1102.5 frames each.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i, ++tick_) {
      engine_->OnPlayerClockTick(25.0);
      clock_->Advance(1102);
      if (tick_ % 2 == 0) clock_->Advance(1);
    }
  }
  // Closes the output and answers the file's left channel.
  std::vector<int16_t> Finish() {
    engine_->CloseOutput();
    return LeftSamples(out_);
  }
  std::string Trim(const std::vector<int16_t>& left, int64_t from, int64_t frames, const std::string& name) {
    const std::string raw = Root(name + ".raw"), wav = Root(name + ".wav");
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(left.data() + from), std::streamsize(frames * 2));
    EXPECT_EQ(RunTool({"sox", "-r", "44100", "-c", "1", "-b", "16", "-e", "signed", "-t", "raw", raw, wav}).exitCode, 0);
    return wav;
  }
  double Frequency(const std::string& wav) { return Report({"sox", wav, "-n", "stat"}, "Rough   frequency:"); }

  std::string out_;
  std::unique_ptr<sonvera::audio::TestClock> clock_;
  std::unique_ptr<CPlayEngine> engine_;
  std::unique_ptr<CJorvoSetup> deck_;
  Listener listener_;
  DeckTicks ticks_;
  int tick_ = 0;
};

}  // namespace

TEST_F(DeckTest, AFreshContentIsAnEmptySongOfTwentyFourTracks) {
  CSetupInfo* c = deck_->GetContent();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetRefCount(), 2);
  EXPECT_EQ(c->GetLength(), 0);
  EXPECT_EQ(std::wstring(c->GetTitle()), L"Empty Song 1");
  EXPECT_EQ(c->GetBaseTempo(), 120.0);
  EXPECT_EQ(std::string(c->GetTrackName(0)), "Sample 1");
  EXPECT_EQ(std::string(c->GetTrackName(15)), "Sample 16");
  EXPECT_EQ(std::string(c->GetTrackName(16)), "Video 1");
  EXPECT_EQ(std::string(c->GetTrackName(17)), "Video 2");
  EXPECT_EQ(std::string(c->GetTrackName(20)), "AudioTrack");
  EXPECT_EQ(std::string(c->GetTrackName(23)), "Sample 24");
  EXPECT_EQ(c->GetTrack<int32_t>(20, CSetupInfo::tMixer), 8);
  EXPECT_EQ(c->GetTrack<int32_t>(20, CSetupInfo::tBaseNote), 44);
  EXPECT_EQ(c->GetTrack<int32_t>(3, CSetupInfo::tBaseNote), 39);
  EXPECT_EQ(c->GetTrack<int32_t>(9, CSetupInfo::tBaseNote), 73);
  // Layout mode 2: the sample slots are used and empty.
  EXPECT_EQ(c->GetTrack<int32_t>(3, CSetupInfo::tType), CSetupInfo::eTypeEmptySample);
  EXPECT_EQ(c->Get<int32_t>(CSetupInfo::kResetMark), -1);
  const std::u16string noFile = u"Keine Datei geladen";
  EXPECT_EQ(std::memcmp(c->Record() + CSetupInfo::TrackOffset(5, CSetupInfo::tFileRecord), noFile.c_str(),
                        (noFile.size() + 1) * 2),
            0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(c->Record() + CSetupInfo::kSongFile)), "Empty Song 1");
  CFileInfo probe;
  probe.SetName(L"untouched");
  EXPECT_FALSE(c->GetSlotFileInfo(24, probe));
  EXPECT_EQ(std::wstring(probe.GetName()), L"untouched");
  c->Release();
  // Deck 1's empty song is named after it.
  CJorvoSetup second;
  second.Init(1, 2);
  CSetupInfo* c1 = second.GetContent();
  EXPECT_EQ(std::wstring(c1->GetTitle()), L"Empty Song 2");
  EXPECT_EQ(c1->GetTrack<int32_t>(20, CSetupInfo::tMixer), 24);
  c1->Release();
}

TEST_F(DeckTest, TheEndPositionNeverLiesBeyondTheContent) {
  CSetupInfo* c = deck_->GetContent();
  c->SetLength(44100);
  CFileInfo f;
  f.SetStreamLength(CStreamInfo::SamplesToTime(44100));
  f.SetOutMarker(CStreamInfo::SamplesToTime(88200));
  c->SetSlotFileInfo(20, f);
  EXPECT_EQ(c->GetEndPosition(), 44100);
  f.SetOutMarker(CStreamInfo::SamplesToTime(22050));
  c->SetSlotFileInfo(20, f);
  EXPECT_NEAR(double(c->GetEndPosition()), 22050, 1);
  c->Release();
}

TEST_F(DeckTest, ALoadedTonePlaysThroughTheEngineWithItsLengthLevelAndPitch) {
  ASSERT_TRUE(Load(Tone("tone440.wav", 1.0, 440)));
  EXPECT_EQ(listener_.content, 1);
  CSetupInfo* c = deck_->GetContent();
  EXPECT_EQ(c->GetLength(), 44100);
  EXPECT_EQ(c->GetTrack<int32_t>(20, CSetupInfo::tType), CSetupInfo::eTypeAudio);
  EXPECT_EQ(c->GetTrack<int32_t>(20, CSetupInfo::tUsed), 1);
  EXPECT_NE(c->GetTrack<DWORD>(20, CSetupInfo::tFlags) & CSetupInfo::eFlagStreamed, 0u);
  c->Release();
  ASSERT_TRUE(engine_->OpenOutput());
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::ePlaying);
  for (int i = 0; i < 120 && deck_->GetPlayState() != CMidiSong::eEnd; ++i) Ticks(1);
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eEnd);
  EXPECT_GT(listener_.position, 0);
  Ticks(60);
  const auto left = Finish();
  // The device wrote what it pulled: 1102.5 frames a tick.
  const auto length = RunTool({"sox", "--i", "-D", out_});
  ASSERT_EQ(length.exitCode, 0);
  EXPECT_NEAR(std::stod(length.out), tick_ * 0.025, 0.01);
  const Span span = FindSound(left);
  ASSERT_GE(span.first, 0);
  EXPECT_TRUE(span.gaps.empty());
  EXPECT_NEAR(double(span.last - span.first + 1), 44100, 60);
  const std::string body = Trim(left, span.first + 4410, 35280, "tone440-body");
  EXPECT_NEAR(Report({"sox", body, "-n", "stats"}, "RMS lev dB"), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.2);
  EXPECT_NEAR(Frequency(body), 440, 440 * 0.03);
}

TEST_F(DeckTest, ASkipMovesWhatIsHeard) {
  // 440 Hz for the first second, 880 Hz for the second.
  ASSERT_TRUE(Load(Tone("twotone.wav", 2.0, 440, 880)));
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  deck_->SkipBy(44100);
  EXPECT_EQ(deck_->GetPlayPosition(), 44100);
  for (int i = 0; i < 200 && deck_->GetPlayState() != CMidiSong::eEnd; ++i) Ticks(1);
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eEnd);
  Ticks(60);
  const auto left = Finish();
  const Span span = FindSound(left);
  ASSERT_GE(span.first, 0);
  EXPECT_NEAR(double(span.Sounding()), 44100, 200);
  EXPECT_NEAR(Frequency(Trim(left, span.first + 2205, 39690, "skip-body")), 880, 880 * 0.03);
  // A skip past the end or to before the start leaves the position alone.
  // The output is closed now: the start opens it again.
  deck_->Stop(-1);
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  EXPECT_FALSE(engine_->IsOutputClosed());
  deck_->SkipBy(3 * 44100);
  EXPECT_EQ(deck_->GetPlayPosition(), 0);
  deck_->SkipBy(-10);
  EXPECT_EQ(deck_->GetPlayPosition(), 0);
}

TEST_F(DeckTest, APauseHoldsThePositionAndTheSoundGoesOnWhereItStopped) {
  ASSERT_TRUE(Load(Tone("pause.wav", 4.0, 440)));
  ASSERT_TRUE(engine_->OpenOutput());
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  Ticks(20);
  deck_->TogglePause();
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::ePaused);
  const int64_t held = deck_->GetPlayPosition();
  Ticks(40);  // one second of pause
  EXPECT_EQ(deck_->GetPlayPosition(), held);
  deck_->TogglePause();
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::ePlaying);
  for (int i = 0; i < 240 && deck_->GetPlayState() != CMidiSong::eEnd; ++i) Ticks(1);
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eEnd);
  Ticks(60);
  const auto left = Finish();
  const Span span = FindSound(left);
  ASSERT_EQ(span.gaps.size(), 1u);
  EXPECT_NEAR(double(span.gaps[0].second), 44100, 2500);
  // Nothing is lost or heard twice around the pause.
  EXPECT_NEAR(double(span.Sounding()), 4 * 44100, 200);
}

TEST_F(DeckTest, PitchSpeedsTheToneUpThroughTheResampler) {
  ASSERT_TRUE(Load(Tone("pitch.wav", 1.0, 440)));
  // Set while the output is still closed: the start takes it to the engine.
  deck_->SetPitch(10.0);
  EXPECT_EQ(listener_.content, 2);
  EXPECT_NEAR(deck_->GetTempoFactor(), 1.1, 1e-9);
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  for (int i = 0; i < 120 && deck_->GetPlayState() != CMidiSong::eEnd; ++i) Ticks(1);
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eEnd);
  Ticks(60);
  const auto left = Finish();
  const Span span = FindSound(left);
  ASSERT_GE(span.first, 0);
  EXPECT_NEAR(double(span.last - span.first + 1), 44100 / 1.1, 300);
  EXPECT_NEAR(Frequency(Trim(left, span.first + 2205, 30000, "pitch-body")), 484, 484 * 0.03);
}

TEST_F(DeckTest, PitchAndFileGainFollowTheirScales) {
  const struct {
    int controller;
    double pitch;
  } controls[] = {{0, 20}, {63, 0}, {126, -20}};
  for (const auto& c : controls) {
    deck_->SetPitchFromController(c.controller);
    EXPECT_NEAR(deck_->GetPitch(), c.pitch, 1e-9) << c.controller;
  }
  EXPECT_NEAR(deck_->GetTempoFactor(), 0.8, 1e-9);
  const struct {
    float loudness, gain;
  } gains[] = {{2.5f, 1.0f}, {12.5f, 10.0f}, {100.0f, 10.0f}, {-100.0f, 0.1f}, {5.0f, 1.7782794f}};
  for (const auto& g : gains) EXPECT_NEAR(CJorvoSetup::FileGainFor(g.loudness), g.gain, 1e-4) << g.loudness;
}

TEST_F(DeckTest, AStopEndsTheSoundAtTheEngineTime) {
  ASSERT_TRUE(Load(Tone("stop.wav", 2.0, 440)));
  ASSERT_TRUE(engine_->OpenOutput());
  Ticks(10);  // the engine's clock runs
  const int64_t start = engine_->GetSamplePosition() + 4410;
  ASSERT_TRUE(deck_->PlayFrom(start, 0, 0));
  Ticks(20);
  const int64_t at = engine_->GetSamplePosition();
  EXPECT_EQ(deck_->Stop(-1), 1);
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eStopped);
  EXPECT_EQ(deck_->GetPlayPosition(), 0);
  Ticks(100);
  const auto left = Finish();
  const Span span = FindSound(left);
  ASSERT_GE(span.first, 0);
  EXPECT_TRUE(span.gaps.empty());
  // It sounded from the start time to where the engine stood at the stop,
  // well before the file's end.
  EXPECT_NEAR(double(span.last - span.first), double(at - start), 20);
}

// A stopped deck keeps its track's file open and shares it for reading
// only, so a tag write cannot open it; unloading the tracks (what the deck
// does before its file is written or moved) lets the file go.
TEST_F(DeckTest, AStoppedDeckHoldsItsFileUntilItsTracksAreUnloaded) {
  const std::string path = Tone("held.wav", 1.0, 440);
  ASSERT_TRUE(Load(path));
  ASSERT_TRUE(engine_->OpenOutput());
  Ticks(4);
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition() + 4410, 0, 0));
  Ticks(8);
  EXPECT_EQ(deck_->Stop(-1), 1);
  const std::wstring mapped = sonvera::win32::HostToMappedPath(path);
  auto openForWriting = [&mapped] {
    HANDLE h = ::CreateFileW(mapped.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = h == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    return error;
  };
  EXPECT_EQ(openForWriting(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << "the stopped deck holds its file";
  deck_->UnloadTracks(0, CSetupInfo::kTracks - 1);
  EXPECT_EQ(openForWriting(), 0u) << "the unloaded deck let its file go";
  Finish();
}

TEST_F(DeckTest, AMissingOrBrokenFileFailsTheLoadAndTellsTheListeners) {
  const std::string missing = Root("no-such-file.wav");
  EXPECT_FALSE(Load(missing));
  EXPECT_EQ(listener_.content, 1);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find(L"kann nicht gefunden werden"), std::wstring::npos);
  const std::string broken = Root("broken.wav");
  std::ofstream(broken, std::ios::binary) << "RIFF\x10\0\0\0WAVEjunkjunkjunk";
  EXPECT_FALSE(Load(broken));
  EXPECT_EQ(listener_.content, 2);
  // A file that is there but cannot be decoded is the file-system
  // manager's report, not the missing-file message.
  EXPECT_EQ(Messages().size(), 1u);
  ASSERT_EQ(FileErrors().size(), 2u);
  EXPECT_NE(FileErrors()[1], 0);
  // A file of no audio at all fails the same way.
  const std::string empty = Root("empty.wav");
  ASSERT_EQ(RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", empty, "trim", "0", "0"}).exitCode, 0);
  EXPECT_FALSE(Load(empty));
  EXPECT_EQ(listener_.content, 3);
  EXPECT_EQ(FileErrors().size(), 3u);
  CSetupInfo* c = deck_->GetContent();
  EXPECT_FALSE(c->HasAudioTrackFile());
  EXPECT_NE(c->GetTrack<int32_t>(20, CSetupInfo::tType), CSetupInfo::eTypeAudio);
  c->Release();
  EXPECT_FALSE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  // A quiet load reports nothing.
  Messages().clear();
  CFileInfo file;
  file.SetPathText(sonvera::win32::HostToMappedPath(missing).c_str());
  EXPECT_FALSE(deck_->LoadAudioFile(1, file, 0));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(FileErrors().size(), 3u);
}

namespace {

struct LoadTarget final : ISetupLoadTarget {
  CJorvoSetup* decks[2] = {nullptr, nullptr};
  std::atomic<int> loads{0};
  CJorvoSetup* GetSetup(int deck) override { return deck >= 0 && deck < 2 ? decks[deck] : nullptr; }
  bool LoadIntoSetup(CJorvoSetup* setup, CFileInfo& file, int reason, const int64_t*) override {
    ++loads;
    return setup->LoadAudioFile(reason, file, 1);
  }
};

struct Event {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Event() { CloseHandle(h); }
  bool Signalled(DWORD ms) const { return WaitForSingleObject(h, ms) == WAIT_OBJECT_0; }
};

}  // namespace

TEST_F(DeckTest, TheLoaderThreadLoadsIntoADeckAndDropsAJobWhoseDeckStaysLocked) {
  const std::string tone = Tone("loader.wav", 0.5, 440);
  CFileInfo file;
  file.SetPathText(sonvera::win32::HostToMappedPath(tone).c_str());
  CJorvoSetup other;
  other.Init(1, 2);
  LoadTarget target;
  target.decks[0] = deck_.get();
  target.decks[1] = &other;
  CSetupLoadThread loader(&target);
  EXPECT_EQ(loader.Stop(), 0);
  // Posted before the thread is known to run: the post waits for its start.
  ASSERT_TRUE(loader.Start(false));
  EXPECT_FALSE(loader.Start(true));
  Event first;
  deck_->SetBusy(true);
  loader.PostLoad(1, file, 0, first.h);
  ASSERT_TRUE(first.Signalled(20000));
  // The loader signals before it lets the deck go.
  ASSERT_EQ(deck_->Lock(20000), WAIT_OBJECT_0);
  EXPECT_FALSE(deck_->IsBusy());
  CSetupInfo* c = deck_->GetContent();
  EXPECT_EQ(c->GetLength(), 22050);
  c->Release();
  // While this thread holds deck 0, its job is dropped after 100 ms and the
  // busy flag stays; the next job (for deck 1) still runs.
  deck_->SetBusy(true);
  Event dropped, second;
  loader.PostLoad(1, file, 0, dropped.h);
  loader.PostLoad(1, file, 1, second.h);
  ASSERT_TRUE(second.Signalled(20000));
  deck_->Unlock();
  EXPECT_FALSE(dropped.Signalled(0));
  EXPECT_TRUE(deck_->IsBusy());
  EXPECT_EQ(target.loads.load(), 2);
  CSetupInfo* c1 = other.GetContent();
  EXPECT_EQ(c1->GetLength(), 22050);
  c1->Release();
  EXPECT_EQ(loader.Stop(), 1);
  EXPECT_FALSE(loader.IsRunning());
  // Without a thread a post does nothing.
  Event never;
  loader.PostLoad(1, file, 1, never.h);
  EXPECT_FALSE(never.Signalled(0));
}

// The file-system manager's check runs once for each file a deck loads:
// the deck's own file is checked before anything is unloaded and not again
// when its track opens; a sample track loaded alone gets its quick check.
TEST_F(DeckTest, EachLoadChecksItsFileOnce) {
  struct CountingCheck final : media_detail::COrvelFM {
    bool ChecksFilesBeforePlay() const override { return true; }
    int CheckFileBeforePlay(CFileInfo*, bool, bool quick, const wchar_t*) override {
      ++(quick ? quickCalls : fullCalls);
      return ePlayUsable;
    }
    int fullCalls = 0, quickCalls = 0;
  } check;
  const std::string tone = Tone("checked.wav", 0.5, 440);
  media_detail::COrvelFM::SetInstance(&check);
  ASSERT_TRUE(Load(tone));
  EXPECT_EQ(check.fullCalls, 1);
  EXPECT_EQ(check.quickCalls, 0);
  ASSERT_TRUE(Load(tone));
  EXPECT_EQ(check.fullCalls + check.quickCalls, 2);
  CFileInfo sample;
  sample.SetPathText(sonvera::win32::HostToMappedPath(tone).c_str());
  sample.SetFileType(CFileInfo::eTypeWav);
  check.fullCalls = check.quickCalls = 0;
  EXPECT_TRUE(deck_->LoadTrack(1, 3, sample, 0, true));
  EXPECT_EQ(check.fullCalls, 0);
  EXPECT_EQ(check.quickCalls, 1);
  media_detail::COrvelFM::SetInstance(nullptr);
}

TEST_F(DeckTest, LoadingTakesTheDecodedLengthAndTheStoredTempoAndKeepsThePlayersSampleTracks) {
  const std::string tone = Tone("details.wav", 1.0, 440);
  CSetupInfo* c = deck_->GetContent();
  c->PutTrack<int32_t>(3, CSetupInfo::tTranspose, 5);
  CFileInfo file;
  file.SetPathText(sonvera::win32::HostToMappedPath(tone).c_str());
  file.SetStreamLength(CStreamInfo::SamplesToTime(3 * 44100));  // stored wrongly
  file.SetTempo(100.0f);
  ASSERT_TRUE(deck_->LoadAudioFile(1, file, 1));
  EXPECT_EQ(c->GetLength(), 44100);
  EXPECT_EQ(c->GetBaseTempo(), 100.0);
  EXPECT_EQ(c->GetTrack<float>(20, CSetupInfo::tTempo), 100.0f);
  EXPECT_NEAR(deck_->GetTempoFactor(), 1.0, 1e-12);
  // Layout mode 2 (the players') keeps the sample tracks.
  EXPECT_EQ(c->GetTrack<int32_t>(3, CSetupInfo::tTranspose), 5);
  EXPECT_FALSE(deck_->HasStreamTrack());  // track 20 does not count
  EXPECT_TRUE(deck_->IsFileLoaded(file));
  CFileInfo another;
  another.SetPathText(sonvera::win32::HostToMappedPath(Root("another.wav")).c_str());
  EXPECT_FALSE(deck_->IsFileLoaded(another));
  c->Release();
  // Without a stored tempo: 120. Layout mode 1 resets every track first.
  CJorvoSetup single;
  single.Init(0, 1);
  CSetupInfo* s = single.GetContent();
  s->PutTrack<int32_t>(3, CSetupInfo::tTranspose, 5);
  CFileInfo plain;
  plain.SetPathText(sonvera::win32::HostToMappedPath(tone).c_str());
  ASSERT_TRUE(single.LoadAudioFile(1, plain, 1));
  EXPECT_EQ(s->GetBaseTempo(), 120.0);
  EXPECT_EQ(s->GetTrack<int32_t>(3, CSetupInfo::tTranspose), 0);
  EXPECT_EQ(s->GetTrack<int32_t>(3, CSetupInfo::tType), CSetupInfo::eTypeAudio);
  s->Release();
}

TEST_F(DeckTest, TheSongStopsItsLeadBeforeTheEndAndThenRunsToTheEnd) {
  ASSERT_TRUE(Load(Tone("lead.wav", 1.0, 440)));
  deck_->SetPositionMs(0);
  EXPECT_EQ(deck_->GetStopPosition(), 44100);
  deck_->SetPositionMs(500);
  EXPECT_EQ(deck_->GetStopPosition(), 44100 - 22050);
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  int64_t reached = -1;
  for (int i = 0; i < 120 && deck_->GetPlayState() != CMidiSong::eEnd; ++i) {
    Ticks(1);
    if (reached < 0 && deck_->GetPlayState() == CMidiSong::eStopPoint) reached = deck_->GetPlayPosition();
  }
  // The stop point is seen on the clock tick before the block that passes it.
  EXPECT_GE(reached, 22050 - 11025);
  EXPECT_LE(reached, 22050);
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eEnd);
}

TEST_F(DeckTest, AnInMarkerIsWhereTheSongAndItsVoiceStart) {
  const std::string tone = Tone("inmarker.wav", 2.0, 440, 880);
  CFileInfo file;
  file.SetPathText(sonvera::win32::HostToMappedPath(tone).c_str());
  file.SetInMarker(CStreamInfo::SamplesToTime(44100));
  ASSERT_TRUE(deck_->LoadAudioFile(1, file, 1));
  EXPECT_EQ(deck_->GetStartPosition(), 44100);
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  EXPECT_EQ(deck_->GetPlayPosition(), 44100);
  for (int i = 0; i < 200 && deck_->GetPlayState() != CMidiSong::eEnd; ++i) Ticks(1);
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eEnd);
  Ticks(60);
  const auto left = Finish();
  const Span span = FindSound(left);
  ASSERT_GE(span.first, 0);
  EXPECT_NEAR(double(span.Sounding()), 44100, 200);
  EXPECT_NEAR(Frequency(Trim(left, span.first + 2205, 39690, "inmarker-body")), 880, 880 * 0.03);
}

TEST_F(DeckTest, APositionInPercentMovesTheSongAndTheVoice) {
  ASSERT_TRUE(Load(Tone("percent.wav", 2.0, 440, 880)));
  deck_->SetPositionPercent(50.0f);  // stopped: nothing moves
  EXPECT_EQ(deck_->GetPlayPosition(), 0);
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  deck_->SetPositionPercent(50.0f);
  EXPECT_EQ(deck_->GetPlayPosition(), 44100);
  for (int i = 0; i < 200 && deck_->GetPlayState() != CMidiSong::eEnd; ++i) Ticks(1);
  Ticks(60);
  const auto left = Finish();
  const Span span = FindSound(left);
  ASSERT_GE(span.first, 0);
  EXPECT_NEAR(double(span.Sounding()), 44100, 200);
  EXPECT_NEAR(Frequency(Trim(left, span.first + 2205, 39690, "percent-body")), 880, 880 * 0.03);
}

TEST_F(DeckTest, TheDeckMutexMakesTheDeckBusyAndOutputUnitsNeedASecondUnit) {
  EXPECT_FALSE(deck_->IsBusy());
  EXPECT_TRUE(deck_->TryLock(0));
  std::atomic<bool> busy{false}, tryLock{true};
  ASSERT_EQ(deck_->Lock(0), WAIT_OBJECT_0);
  std::thread other([&] {
    busy = deck_->IsBusy();
    tryLock = deck_->TryLock(10);
  });
  other.join();
  deck_->Unlock();
  EXPECT_TRUE(busy.load());
  EXPECT_FALSE(tryLock.load());
  // One play unit: routing is refused and nobody is told.
  EXPECT_TRUE(deck_->IsOutputUnit(0));
  deck_->SetOutputUnit(1, true);
  EXPECT_FALSE(deck_->IsOutputUnit(1));
  EXPECT_EQ(listener_.outputs, 0);
  // Gains: the engine track of the audio track takes it.
  deck_->SetGain(0.5f);
  EXPECT_EQ(listener_.gain, 1);
  EXPECT_EQ(engine_->GetTrackVolume(8), int(0.5 * 32767));
}

TEST_F(DeckTest, UnloadingAfterARestartLeavesNoVoiceOnTheFreedAudio) {
  ASSERT_TRUE(Load(Tone("restart.wav", 2.0, 440)));
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  Ticks(10);
  // A new start while the old voice still plays up to it.
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition() + 2000, 0, 0));
  Ticks(10);  // the old voice has ended
  CSetupInfo* c = deck_->GetContent();
  CEngineAudioObject* object = &c->Audio(20).object;
  ASSERT_NE(engine_->FindStream(object), nullptr);
  deck_->UnloadTracks(20, 20);
  EXPECT_EQ(engine_->FindStream(object), nullptr);
  EXPECT_EQ(engine_->CountActiveSlots(), 0);
  c->Release();
  Ticks(10);
}

TEST_F(DeckTest, SlotsLengthsAndPositionsOfTheContent) {
  CSetupInfo* c = deck_->GetContent();
  CFileInfo f;
  f.SetPathText(L"C:\\music\\a.wav");
  f.SetStreamLength(CStreamInfo::SamplesToTime(88200));
  EXPECT_EQ(c->GetSlotFileInfoRef(20), nullptr);
  EXPECT_FALSE(c->HasAudioTrackFile());
  c->SetSlotFileInfo(24, f);  // ignored
  c->SetSlotFileInfo(20, f);
  EXPECT_TRUE(c->HasAudioTrackFile());
  CFileInfo* ref = c->GetSlotFileInfoRef(20);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(ref->GetRefCount(), 2);
  EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(c->GetSlotPath(20))), L"C:\\music\\a.wav");
  c->ReleaseSlots(0, 23);
  EXPECT_FALSE(c->HasAudioTrackFile());
  EXPECT_EQ(ref->GetRefCount(), 1);  // the holder's reference keeps it
  ref->Release();
  // A stream has no end: its song is endless.
  CFileInfo stream;
  stream.SetFileType(CFileInfo::eTypeRadio);
  c->SetFileInfo(stream);
  c->SetLength(1000);
  EXPECT_EQ(c->GetSong()->GetLength(), INT64_MAX);
  c->SetFileInfo(CFileInfo());
  c->SetLength(44100);
  EXPECT_EQ(c->GetSong()->GetLength(), 44100);
  EXPECT_EQ(c->GetLength(), 44100);
  deck_->SetStartRequest(3, 1234);
  EXPECT_EQ(c->Get<int32_t>(CSetupInfo::kStartReason), 3);
  EXPECT_EQ(c->Get<int64_t>(CSetupInfo::kStartPosition), 1234);
  c->Release();
  EXPECT_FALSE(deck_->HasVideo());
  EXPECT_EQ(deck_->CountActiveStreams(), 0);
}

TEST_F(DeckTest, PositionsInMillisecondsFollowTheTempoAndTheAudiblePositionLagsTheRendered) {
  ASSERT_TRUE(Load(Tone("ms.wav", 1.0, 440)));
  EXPECT_NEAR(deck_->GetPlayLengthMs(), 1000.0, 1e-6);
  deck_->SetPitch(25.0);
  EXPECT_NEAR(deck_->GetPlayLengthMs(), 800.0, 1e-6);
  deck_->SetPitch(0.0);
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  EXPECT_EQ(deck_->CountActiveStreams(), 1);
  Ticks(4);
  const int64_t position = deck_->GetPlayPosition();
  EXPECT_GT(position, 0);
  EXPECT_NEAR(deck_->GetPlayPositionMs(), double(position) * 1000.0 / 44100.0, 1e-6);
  // The unit has not played what was rendered ahead of it.
  EXPECT_LT(deck_->GetAudiblePosition(), position);
  EXPECT_GE(deck_->GetAudiblePosition(), 0);
}

namespace {
struct PlayCounter final : IFileInfoLibrary {
  bool EnsureOpen() override { return true; }
  bool FlushFileInfo(CFileInfo& record) override {
    plays.push_back(record.GetPendingPlayCount());
    paths.push_back(static_cast<const wchar_t*>(record.GetPath()));
    return true;
  }
  std::vector<int> plays;
  std::vector<std::wstring> paths;
};
}  // namespace

TEST_F(DeckTest, EachStartCountsOnePlayOfTheFileInTheLibrary) {
  const std::string tone = Tone("counted.wav", 0.5, 440);
  ASSERT_TRUE(Load(tone));
  PlayCounter library;
  SetFileInfoLibrary(&library);
  const bool started = deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0);
  SetFileInfoLibrary(nullptr);
  ASSERT_TRUE(started);
  ASSERT_EQ(library.plays.size(), 1u);
  EXPECT_EQ(library.plays[0], 1);
  EXPECT_EQ(library.paths[0], sonvera::win32::HostToMappedPath(tone));
  // Without a library nothing is counted (and nothing breaks).
  deck_->Stop(-1);
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  EXPECT_EQ(library.plays.size(), 1u);
}

TEST_F(DeckTest, AFileIsLoadedWhenItsPathAndLengthMatchOrItsDriveCannotHoldAnotherDisc) {
  const std::string tone = Tone("loaded.wav", 0.5, 440);
  ASSERT_TRUE(Load(tone));
  const std::wstring path = sonvera::win32::HostToMappedPath(tone);
  std::wstring upper = path;
  for (wchar_t& ch : upper) ch = wchar_t(std::towupper(ch));
  const struct {
    std::wstring path;
    int64_t length;  // samples; -1 none
    UINT type;
    bool loaded;
  } cases[] = {
      {path, 22050, CFileInfo::eTypeWav, true},
      {upper, 22050, CFileInfo::eTypeWav, true},     // paths compare without case
      {path, 44100, CFileInfo::eTypeWav, true},      // a fixed drive holds the same file
      {path, 44100, CFileInfo::eTypeCDTrack, false}, // a CD track of another length: another disc
      {path + L"x", 22050, CFileInfo::eTypeWav, false},
  };
  for (const auto& c : cases) {
    CFileInfo f;
    f.SetPathText(c.path.c_str());
    f.SetFileType(c.type);
    if (c.length >= 0) f.SetStreamLength(CStreamInfo::SamplesToTime(c.length));
    EXPECT_EQ(deck_->IsFileLoaded(f), c.loaded) << c.length << " " << c.type;
  }
}

TEST_F(DeckTest, ABeatLoopTrackReadsOneBarAndABufferOnlyTrackReadsNothing) {
  const std::string tone = Tone("beats.wav", 3.0, 440);
  CJorvoSetup looping;
  looping.Init(0, 5);  // sample tracks with beat loops
  CSetupInfo* c = looping.GetContent();
  ASSERT_NE(c->GetTrack<DWORD>(3, CSetupInfo::tFlags) & CSetupInfo::eFlagBeatLoop, 0u);
  CFileInfo file;
  file.SetPathText(sonvera::win32::HostToMappedPath(tone).c_str());
  ASSERT_TRUE(looping.LoadTrack(1, 3, file, 0, true));
  EXPECT_TRUE(looping.IsChanged());
  // Four beats at 120 BPM: 88,200 frames, one bar.
  ASSERT_NE(c->Audio(3).buffer, nullptr);
  EXPECT_EQ(c->Audio(3).buffer->GetFrameCount(), 88200u);
  EXPECT_EQ(c->GetTrack<int32_t>(3, CSetupInfo::tLoopEnd), 88200);
  EXPECT_EQ(c->GetTrack<int32_t>(3, CSetupInfo::tBeats), 4);
  EXPECT_EQ(c->GetTrack<int32_t>(3, CSetupInfo::tBaseNote), 39);
  // Not the audio track: the deck's length stays.
  EXPECT_EQ(c->GetLength(), 0);
  c->Release();
  // A buffer-only track gets a silent buffer of the engine's buffer size.
  CSetupInfo* d = deck_->GetContent();
  CFileInfo same;
  same.SetPathText(sonvera::win32::HostToMappedPath(tone).c_str());
  ASSERT_TRUE(deck_->LoadTrack(1, 5, same, 0x40, true));
  ASSERT_NE(d->Audio(5).buffer, nullptr);
  EXPECT_EQ(d->Audio(5).buffer->GetFrameCount(), 352800u / 4);
  EXPECT_EQ(d->Audio(5).buffer->GetPeak(0, 352800 / 4), 0);
  EXPECT_FALSE(deck_->LoadTrack(1, 24, same, 0, true));
  d->Release();
}

TEST_F(DeckTest, WithTwoPlayUnitsADeckIsRoutedToEither) {
  setenv("SONVERA_AUDIO", "null", 1);
  CPlayEngine twoUnits(352800);
  ASSERT_EQ(twoUnits.GetPlayUnitCount(), 2);
  ASSERT_TRUE(twoUnits.OpenDevices());
  ASSERT_NE(twoUnits.GetTable(1), nullptr);
  SetPlayEngine(&twoUnits);
  deck_->SetOutputUnit(1, true);
  const int both = twoUnits.GetTable(0)->unitMask;
  const bool onOne = deck_->IsOutputUnit(1);
  deck_->SetOutputUnit(0, false);
  const int second = twoUnits.GetTable(0)->unitMask;
  SetPlayEngine(engine_.get());
  EXPECT_EQ(both, 6);
  EXPECT_TRUE(onOne);
  EXPECT_EQ(second, 4);
  EXPECT_FALSE(deck_->IsOutputUnit(0));
  EXPECT_EQ(listener_.outputs, 2);
  // Deck 1's table is another one.
  EXPECT_EQ(twoUnits.GetTable(1)->unitMask, 2);
}

TEST_F(DeckTest, AStartWhoseOutputCannotOpenChangesNothing) {
  ASSERT_TRUE(Load(Tone("noout.wav", 0.5, 440)));
  setenv("SONVERA_AUDIO", "file:/nonexistent-folder/x.wav", 1);
  CPlayEngine broken(352800);
  ASSERT_TRUE(broken.SetPlayUnitCount(1));
  broken.OpenDevices();
  SetPlayEngine(&broken);
  const bool started = deck_->PlayFrom(0, 0, 0);
  const int state = deck_->GetPlayState();
  const int voices = broken.CountActiveSlots();
  SetPlayEngine(engine_.get());
  setenv("SONVERA_AUDIO", ("file:" + out_).c_str(), 1);
  EXPECT_FALSE(started);
  EXPECT_EQ(state, CMidiSong::eStopped);
  EXPECT_EQ(voices, 0);
  EXPECT_TRUE(broken.IsOutputClosed());
  // The deck still starts on a working engine afterwards.
  EXPECT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::ePlaying);
}

TEST_F(DeckTest, ASkipWhilePausedIsHeardOnResume) {
  // 440 Hz for two seconds, then 880 Hz for two.
  ASSERT_TRUE(Load(Tone("pausedskip.wav", 4.0, 440, 880)));
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  Ticks(8);
  deck_->TogglePause();
  const int64_t held = deck_->GetPlayPosition();
  ASSERT_LT(held, 88200);
  Ticks(40);
  deck_->SkipBy(88200);  // into the second tone
  EXPECT_EQ(deck_->GetPlayPosition(), held + 88200);
  deck_->SetPause(1);
  EXPECT_EQ(deck_->GetPause(), 1);
  EXPECT_EQ(listener_.pause, 1);
  deck_->TogglePause();
  for (int i = 0; i < 300 && deck_->GetPlayState() != CMidiSong::eEnd; ++i) Ticks(1);
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eEnd);
  Ticks(60);
  const auto left = Finish();
  const Span span = FindSound(left);
  ASSERT_EQ(span.gaps.size(), 1u);
  // Before the pause the first tone, after it the rest of the second.
  const int64_t before = span.gaps[0].first - span.first;
  const int64_t after = span.last + 1 - (span.gaps[0].first + span.gaps[0].second);
  EXPECT_NEAR(double(before), double(held), 1200);
  EXPECT_NEAR(double(before + after), 4 * 44100 - 88200, 300);
  EXPECT_NEAR(Frequency(Trim(left, span.gaps[0].first + span.gaps[0].second + 2205, 22050, "pausedskip-after")), 880,
              880 * 0.03);
}

TEST_F(DeckTest, APlayRangeSetInSamplesReadsBackAsTheSameSamplesAndIsWhatSounds) {
  // 440 Hz for the first second, 880 Hz for the second.
  ASSERT_TRUE(Load(Tone("range.wav", 2.0, 440, 880)));
  // Sample positions whose time in 100-ns units is not a whole number.
  for (const int64_t at : {int64_t(1), int64_t(3), int64_t(12345), int64_t(44099), int64_t(66151), int64_t(88199)}) {
    deck_->SetPlayStart(at);
    deck_->SetPlayEnd(at);
    EXPECT_EQ(deck_->GetStartPosition(), at);
    CSetupInfo* c = deck_->GetContent();
    EXPECT_EQ(c->GetEndPosition(), at);
    c->Release();
  }
  // The second half's first half second plays, and the song stops there.
  deck_->SetPlayStart(44100);
  deck_->SetPlayEnd(66150);
  ASSERT_TRUE(engine_->OpenOutput());
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  EXPECT_EQ(deck_->GetPlayPosition(), 44100);
  // Past its stop point a deck plays on until the player stops it.
  for (int i = 0; i < 200 && deck_->GetPlayState() == CMidiSong::ePlaying; ++i) Ticks(1);
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eStopPoint);
  deck_->Stop(-1);
  Ticks(60);
  const auto left = Finish();
  const Span span = FindSound(left);
  ASSERT_GE(span.first, 0);
  EXPECT_GE(double(span.Sounding()), 22050 - 300);
  EXPECT_LE(double(span.Sounding()), 22050 + 2 * 1103);
  EXPECT_NEAR(Frequency(Trim(left, span.first + 2205, 17640, "range-body")), 880, 880 * 0.03);
}

TEST_F(DeckTest, ARelativeSeekMovesAPlayingTransportWithinThePlayRange) {
  ASSERT_TRUE(Load(Tone("seek.wav", 2.0, 440, 880)));
  // A stopped deck does not move.
  EXPECT_FALSE(deck_->SeekRelative(44100));
  EXPECT_EQ(deck_->GetPlayPosition(), 0);
  deck_->SetPlayEnd(77175);
  // Into the second tone at the start: what sounds is that tone up to the
  // play end.
  ASSERT_TRUE(engine_->OpenOutput());
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  EXPECT_TRUE(deck_->SeekRelative(44100));
  EXPECT_EQ(deck_->GetPlayPosition(), 44100);
  for (int i = 0; i < 200 && deck_->GetPlayState() == CMidiSong::ePlaying; ++i) Ticks(1);
  EXPECT_EQ(deck_->GetPlayState(), CMidiSong::eStopPoint);
  deck_->Stop(-1);
  Ticks(60);
  const auto left = Finish();
  const Span span = FindSound(left);
  ASSERT_GE(span.first, 0);
  EXPECT_GE(double(span.Sounding()), 77175 - 44100 - 300);
  EXPECT_LE(double(span.Sounding()), 77175 - 44100 + 2 * 1103);
  EXPECT_NEAR(Frequency(Trim(left, span.first + 2205, 26460, "seek-body")), 880, 880 * 0.03);
  // Moves are kept within 0 and the play end; the engine takes each on its
  // next block, and no difference is no move.
  ASSERT_TRUE(deck_->PlayFrom(engine_->GetSamplePosition(), 0, 0));
  struct Case {
    int64_t by, position;
  } cases[] = {{30000, 30000}, {-100000, 0}, {500000, 77175}};
  for (const Case& c : cases) {
    EXPECT_TRUE(deck_->SeekRelative(c.by)) << c.by;
    EXPECT_EQ(deck_->GetPlayPosition(), c.position) << c.by;
    Ticks(1);
    EXPECT_FALSE(deck_->SeekRelative(0)) << c.by;
  }
}
