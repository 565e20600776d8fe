// The two-deck player on the play engine and the layer's WAV-file device:
// sox tones in a player playlist are played one after the other (with the
// pause before a title that follows without a cross-fade, or started at
// the first title's stop point with one), a missing file is skipped, a
// second play request during one is refused, and positions are reported
// from 2205 frames of movement on.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appgui/OvAPCManagerGUIThread.h"
#include "config/SettingsPlayer.h"
#include "foundation/ThreadSynchronizer.h"
#include "media/FileInfo.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/DSDeviceManager.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayEngine.h"
#include "playback/PlaylistPlayer.h"
#include "playback/SetupInfo.h"
#include "playback/SetupPlaylist.h"
#include "playback/tests/EngineTicks.h"
#include "skin/controls/tests/ControlTestSupport.h"

namespace {

using sonvera::testing::RunTool;

struct Host final : IPlaylistPlayerHost, ISetupPlaylistOwner {
  int GetCrossfadeTime() override { return crossfade; }
  bool IsCrossfadeOn() override { return crossfade > 0; }
  bool LoadIntoSetup(CJorvoSetup& setup, CFileInfo& record, int reason) override {
    ++loads;
    return setup.LoadAudioFile(reason, record, 1);
  }
  bool StepCrossfade(int) override { return false; }
  void SetOwnerKey(int key) override { owner = key; }
  int GetOwnerKey() override { return owner; }
  bool IsDeckPlaying(int deck) override { return player && player->GetSetup(deck)->GetPlayState() != 0; }
  int crossfade = 0;
  int owner = 0;
  std::atomic<int> loads{0};
  CPlaylistPlayer* player = nullptr;
};

struct Polls final : IEngineDeckAdvance {
  CPlaylistPlayer* player = nullptr;
  void AdvanceDecks(int frames) override { player->Poll(frames, 7); }
};

struct Listener final : IPlaylistPlayerListener {
  void OnDeckStarted(int deck) override {
    started.push_back(deck);
    if (player && again) secondRequest = player->PlayDeck(0, 1, 0, true) ? 1 : 0;
  }
  void OnDeckStartedGui(int) override {}
  void OnDeckStoppedGui(int deck) override { stoppedGui.push_back(deck); }
  void OnDeckPauseToggledGui(int deck) override { pausedGui.push_back(deck); }
  void OnDeckPosition(int deck, int64_t frames) override { positions.push_back({deck, frames}); }
  void OnSkippedForward() override {}
  void OnSkippedBackward() override {}
  void OnDeckOutputsChanged(CPlaylistPlayer*, int) override {}
  void OnDeckContentChanged(CPlaylistPlayer*, int) override {}
  void OnDeckGainChanged(CPlaylistPlayer*, int) override {}
  void OnReservedA(CPlaylistPlayer*) override {}
  void OnDeckLoaded(CPlaylistPlayer*, int deck) override { loaded.push_back(deck); }
  void OnReservedB(CPlaylistPlayer*) override {}
  std::vector<int> started, loaded, stoppedGui, pausedGui;
  std::vector<std::pair<int, int64_t>> positions;
  CPlaylistPlayer* player = nullptr;
  bool again = false;
  int secondRequest = -1;
};

// One channel of a WAV file as sox decodes it.
std::vector<int16_t> Channel(const std::string& path, int channel) {
  const auto r = RunTool({"sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-", "remix", std::to_string(channel)});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<int16_t> s(r.out.size() / 2);
  std::memcpy(s.data(), r.out.data(), s.size() * 2);
  return s;
}

// The runs of sound in a channel (first and last loud frame); silence of
// more than 2000 frames separates two runs.
std::vector<std::pair<int64_t, int64_t>> Runs(const std::vector<int16_t>& s) {
  std::vector<std::pair<int64_t, int64_t>> runs;
  for (size_t i = 0; i < s.size(); ++i) {
    if (std::abs(int(s[i])) <= 200) continue;
    if (runs.empty() || int64_t(i) - runs.back().second > 2000)
      runs.push_back({int64_t(i), int64_t(i)});
    else
      runs.back().second = int64_t(i);
  }
  return runs;
}

class PlaylistPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = sonvera::testing::TestRoot() + "/playlist-player-" + name;
    std::filesystem::create_directories(dir_);
    out_ = dir_ + "/out.wav";
    SetDSMessageSink([](UINT, const wchar_t*) {});
    GetDSDeviceTable() = CDSDeviceTable{};
    setenv("SONVERA_AUDIO", ("file:" + out_).c_str(), 1);
    g_regDSound_MonitorVolume = 1.0;
    g_regDSound_MasterVolumeLeft = 1.0;
    g_regDSound_MasterVolumeRight = 1.0;
    g_regDSound_IgnoreVolume = 0;
    SetDeckMessageSink([](const wchar_t*) {});
    clock_ = std::make_unique<sonvera::audio::TestClock>();
    engine_ = std::make_unique<CPlayEngine>(352800);
    ASSERT_TRUE(engine_->SetPlayUnitCount(1));
    ASSERT_TRUE(engine_->OpenDevices());
    SetPlayEngine(engine_.get());
    player_ = std::make_unique<CPlaylistPlayer>(&host_);
    host_.player = player_.get();
    ASSERT_TRUE(player_->StartLoader());
    listener_.player = player_.get();
    player_->AddListener(&listener_);
    polls_.player = player_.get();
    engine_->SetDeckAdvance(&polls_);
    list_ = new CSetupPlaylist(&host_, 2951);
    list_->AddReference();
  }
  void TearDown() override {
    if (engine_) engine_->SetDeckAdvance(nullptr);
    player_.reset();
    if (list_) list_->ReleaseReference();
    SetPlayEngine(nullptr);
    engine_.reset();
    clock_.reset();
    SetDeckMessageSink(nullptr);
    unsetenv("SONVERA_AUDIO");
    DeliverDirectSoundMessages();
    SetDSMessageSink(nullptr);
  }
  // A sox tone of `seconds` at `hz` on one channel (1 left, 2 right).
  void AddTone(const std::string& name, double seconds, int hz, int channel) {
    const std::string path = dir_ + "/" + name;
    engine_ticks::WriteOneSidedTone(path, seconds, hz, channel);
    AddFile(path);
  }
  void AddFile(const std::string& path) {
    CFileInfo record;
    record.SetPathText(sonvera::win32::HostToMappedPath(path).c_str());
    record.SetFileType(CFileInfo::eTypeWav);
    list_->InsertFileAt(-1, record);
  }
  // The output runs for a while first: what is heard then lies a steady
  // latency behind the engine's clock for every title alike.
  void Start() {
    list_->SetCurrentIndex(0, 0);
    list_->SetCurrentIndex(1, 1);
    player_->SetPlaylist(list_);
    ASSERT_TRUE(engine_->OpenOutput());
    for (int i = 0; i < 40; ++i) Tick();
  }
  // 25 ms ticks with the device pulling 1102.5 frames each; a deck being
  // loaded in the background is waited for (bounded) before the next tick.
  void Tick() {
    engine_ticks::Tick(*engine_, *clock_, tick_);
    engine_ticks::WaitForLoads(*player_);
  }
  bool Idle() { return engine_ticks::DecksIdle(*player_); }
  // Ticks until both decks are idle with nothing requested, at most `seconds`.
  void PlayOut(double seconds) {
    const int n = int(seconds * 40);
    for (int i = 0; i < n; ++i) {
      Tick();
      if (i > 4 && Idle()) break;
    }
    EXPECT_TRUE(Idle());
    // The device takes what the engine rendered ahead of it.
    for (int i = 0; i < 60; ++i) Tick();
    engine_->CloseOutput();
  }
  double Frequency(const std::string& wav, int channel, int64_t from, int64_t frames) {
    const auto r = RunTool({"sox", wav, "-n", "remix", std::to_string(channel), "trim", std::to_string(from) + "s",
                            std::to_string(frames) + "s", "stat"});
    const size_t at = r.err.find("Rough   frequency:");
    if (r.exitCode != 0 || at == std::string::npos) {
      ADD_FAILURE() << r.err;
      return NAN;
    }
    std::istringstream line(r.err.substr(at + 18));
    double v = NAN;
    line >> v;
    return v;
  }

  std::string dir_, out_;
  Host host_;
  Listener listener_;
  Polls polls_;
  std::unique_ptr<sonvera::audio::TestClock> clock_;
  std::unique_ptr<CPlayEngine> engine_;
  std::unique_ptr<CPlaylistPlayer> player_;
  CSetupPlaylist* list_ = nullptr;
  int tick_ = 0;
};

}  // namespace

TEST_F(PlaylistPlayerTest, TitlesFollowOneAnotherAfterThePauseAndAMissingFileIsSkipped) {
  AddTone("a.wav", 0.5, 440, 1);
  AddFile(dir_ + "/missing.wav");
  AddTone("b.wav", 0.5, 660, 2);
  AddTone("c.wav", 0.5, 880, 1);
  Start();
  ASSERT_TRUE(player_->PlayDeck(7, 0, 0, true));
  PlayOut(12);
  const auto left = Runs(Channel(out_, 1));
  const auto right = Runs(Channel(out_, 2));
  // Left: a, then c; right: b between them. Each plays whole.
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(right.size(), 1u);
  for (const auto& run : {left[0], right[0], left[1]}) EXPECT_NEAR(double(run.second - run.first), 22050, 30);
  // Without a cross-fade a title follows 2 s (88,000 frames) after the end
  // of the one before, give or take the block in which that one ended.
  const int64_t gap1 = right[0].first - left[0].second;
  const int64_t gap2 = left[1].first - right[0].second;
  for (int64_t gap : {gap1, gap2}) {
    EXPECT_GE(gap, 88000 - 10);
    EXPECT_LE(gap, 88000 + 2 * 1103 + 10);
  }
  EXPECT_NEAR(Frequency(out_, 1, left[0].first, 20000), 440, 20);
  EXPECT_NEAR(Frequency(out_, 2, right[0].first, 20000), 660, 20);
  EXPECT_NEAR(Frequency(out_, 1, left[1].first, 20000), 880, 20);
  // Started: deck 0 (a), deck 1 (b), deck 0 (c); the end of the list ends it.
  EXPECT_EQ(listener_.started, (std::vector<int>{0, 1, 0}));
}

TEST_F(PlaylistPlayerTest, WithACrossfadeTheNextTitleStartsAtTheStopPointOfThePlayingOne) {
  host_.crossfade = 300;  // 13,230 frames
  AddTone("a.wav", 1.0, 440, 1);
  AddTone("b.wav", 1.0, 660, 2);
  AddTone("c.wav", 1.0, 880, 1);
  Start();
  // The controller gives both decks the cross-fade time as their stop lead.
  player_->GetSetup(1)->SetPositionMs(300);
  ASSERT_TRUE(player_->PlayDeck(7, 0, 0, true));
  PlayOut(12);
  const auto left = Runs(Channel(out_, 1));
  const auto right = Runs(Channel(out_, 2));
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(right.size(), 1u);
  // b begins 13,230 frames before a ends (a plays on to its end), and c as
  // many frames before b ends.
  EXPECT_NEAR(double(right[0].first - left[0].first), 44100 - 13230, 8);
  EXPECT_NEAR(double(left[0].second - left[0].first), 44100, 8);
  EXPECT_NEAR(double(left[1].first - right[0].first), 44100 - 13230, 8);
  EXPECT_EQ(listener_.started, (std::vector<int>{0, 1, 0}));
  // The next titles were loaded in the background while a deck played.
  EXPECT_EQ(host_.loads.load(), 3);
}

TEST_F(PlaylistPlayerTest, ASecondPlayRequestDuringOneIsRefused) {
  AddTone("a.wav", 0.3, 440, 1);
  AddTone("b.wav", 0.3, 660, 2);
  Start();
  listener_.again = true;
  ASSERT_TRUE(player_->PlayDeck(7, 0, 0, true));
  EXPECT_EQ(listener_.secondRequest, 0);
  EXPECT_EQ(player_->GetSetup(1)->GetPlayState(), 0);
  listener_.again = false;
  // Once the first is over, requests are taken again.
  player_->Stop(0, -1);
  EXPECT_TRUE(player_->PlayDeck(7, 1, 0, true));
  EXPECT_EQ(player_->GetSetup(1)->GetPlayState(), CMidiSong::ePlaying);
  player_->Stop(1, -1);
}

TEST_F(PlaylistPlayerTest, EventsOfOneCodeForBothDecksReachTheGuiThreadWithTheirOwnDeck) {
  auto* calls = new COvAPCManagerGUIThread();
  calls->AddRef();
  ASSERT_TRUE(calls->CreateMessageWindow());
  SetGuiCallManager(calls);
  // Both decks are stopped and paused before the GUI thread runs any of
  // the posted events.
  player_->Stop(0, -1);
  player_->Stop(1, -1);
  player_->TogglePause(1);
  player_->TogglePause(0);
  skintest::PumpUntil([&] { return listener_.stoppedGui.size() >= 2 && listener_.pausedGui.size() >= 2; }, 5000);
  EXPECT_EQ(listener_.stoppedGui, (std::vector<int>{0, 1}));
  EXPECT_EQ(listener_.pausedGui, (std::vector<int>{1, 0}));
  SetGuiCallManager(nullptr);
  calls->Shutdown();
  calls->Release();
}

TEST_F(PlaylistPlayerTest, PositionsAreReportedFrom2205FramesOfMovementOn) {
  auto* calls = new COvAPCManagerGUIThread();
  calls->AddRef();
  ASSERT_TRUE(calls->CreateMessageWindow());
  SetGuiCallManager(calls);
  struct Step {
    int64_t position;
    bool reported;
  };
  const Step steps[] = {{10000, true}, {12204, false}, {7796, false}, {12205, true}, {10000, true}, {10000, false}};
  for (const Step& s : steps) {
    listener_.positions.clear();
    player_->RecordPosition(0, s.position);
    skintest::PumpUntil([&] { return !listener_.positions.empty(); }, s.reported ? 5000 : 50);
    ASSERT_EQ(listener_.positions.size(), s.reported ? 1u : 0u) << s.position;
    if (s.reported) { EXPECT_EQ(listener_.positions[0], (std::pair<int, int64_t>{0, s.position})); }
  }
  // While a report waits for the GUI thread, later positions add none.
  listener_.positions.clear();
  player_->RecordPosition(1, 50000);
  player_->RecordPosition(1, 90000);
  skintest::PumpFor(50);
  ASSERT_EQ(listener_.positions.size(), 1u);
  EXPECT_EQ(listener_.positions[0].second, 50000);
  SetGuiCallManager(nullptr);
  calls->Shutdown();
  calls->Release();
}

