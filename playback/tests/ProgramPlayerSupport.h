#pragma once
// The two-deck player as the program connects it: the play engine on the
// layer's WAV-file device, the player and its decks joined to the main
// controller (ConnectPlaylistPlayer), and a main window whose MIDI entry
// routes back through the controller as the real window's does. The
// player clock thread of the connection ticks nobody; the test ticks the
// engine itself in 25 ms steps of a test clock, so nothing waits for real
// time.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "config/SettingsPlayer.h"
#include "foundation/TimeFuncThread.h"
#include "mainwindow/JorvoMain.h"
#include "mainwindow/tests/JorvoMainFakes.h"
#include "media/FileInfo.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/files/PathMapping.h"
#include "playback/DSDeviceManager.h"
#include "playback/JorvoSetup.h"
#include "playback/PlayEngine.h"
#include "app/PlaybackConnection.h"
#include "playback/PlayerHost.h"
#include "playback/PlaylistPlayer.h"
#include "playback/SetupInfo.h"
#include "playback/SetupPlaylist.h"
#include "playback/tests/EngineTicks.h"

namespace program_player {

using sonvera::testing::RunTool;

// The main window's MIDI entry hands the message back to the controller.
class RoutingWindow final : public jorvo_test::FakeWindow {
 public:
  void OnMidiData(int kind, DWORD message, LONGLONG position) override {
    FakeWindow::OnMidiData(kind, message, position);
    CJorvoMain::GetInstance()->RouteEvent(kind, message, position);
  }
};

class ProgramPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = sonvera::testing::TestRoot() + "/program-player-" + name;
    std::filesystem::remove_all(dir_);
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
    SetEngineTimeBase(2);
    previousSink_ = SetPlayerClockTickSink(nullptr);
    BeforeEngine();
    clock_ = std::make_unique<sonvera::audio::TestClock>();
    engine_ = std::make_unique<CPlayEngine>(352800);
    ASSERT_TRUE(engine_->SetPlayUnitCount(1));
    ASSERT_TRUE(engine_->OpenDevices());
    SetPlayEngine(engine_.get());
    ConnectPlaylistPlayer(engine_.get());
    main_ = CJorvoMain::GetInstance();
    window_.window = true;
    main_->ConnectMainWindow(&window_);
    player_ = GetPlaylistPlayer();
    ASSERT_NE(player_, nullptr);
    list_ = dynamic_cast<CSetupPlaylist*>(main_->GetMainPlaylist());
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    DisconnectPlaylistPlayer();
    if (main_ != nullptr) main_->ConnectMainWindow(nullptr);
    CJorvoMain::DestroyInstance();
    SetPlayEngine(nullptr);
    engine_.reset();
    clock_.reset();
    SetPlayerClockTickSink(previousSink_);
    SetDeckMessageSink(nullptr);
    unsetenv("SONVERA_AUDIO");
    DeliverDirectSoundMessages();
    SetDSMessageSink(nullptr);
  }

  // What a fixture installs before the engine is made (its master chain).
  virtual void BeforeEngine() {}

  // A sox tone of `seconds` at `hz`, 0.5 of full scale on one channel (1
  // left, 2 right) and silent on the other.
  std::string MakeTone(const std::string& name, double seconds, int hz, int channel) {
    const std::string path = dir_ + "/" + name;
    engine_ticks::WriteOneSidedTone(path, seconds, hz, channel);
    return path;
  }
  static CFileInfo Record(const std::string& path, UINT type = CFileInfo::eTypeWav) {
    CFileInfo record;
    record.SetPathText(sonvera::win32::HostToMappedPath(path).c_str());
    record.SetFileType(type);
    return record;
  }
  void AddFile(const std::string& path) {
    CFileInfo record = Record(path);
    list_->InsertFileAt(-1, record);
  }
  // The output runs for a while first, so that what is heard lies a steady
  // latency behind the engine's clock.
  void StartOutput() {
    ASSERT_TRUE(engine_->OpenOutput());
    for (int i = 0; i < 40; ++i) Tick();
  }
  // One 25 ms tick with the device pulling 1102.5 frames; a deck being
  // loaded in the background is waited for (bounded) before the next one.
  void Tick() {
    engine_ticks::Tick(*engine_, *clock_, tick_);
    engine_ticks::WaitForLoads(*player_);
  }
  bool Idle() { return engine_ticks::DecksIdle(*player_); }
  // Ticks until both decks are idle with nothing requested (at most
  // `seconds`), then lets the device take what was rendered ahead of it.
  void PlayOut(double seconds) {
    const int n = int(seconds * 40);
    for (int i = 0; i < n; ++i) {
      Tick();
      if (i > 4 && Idle()) break;
    }
    EXPECT_TRUE(Idle());
    for (int i = 0; i < 60; ++i) Tick();
    engine_->CloseOutput();
  }

 public:
  // sox's figure `what` ("RMS     amplitude", "Rough   frequency", ...) of
  // one channel of a stretch of a WAV file.
  static double SoxStat(const std::string& wav, int channel, int64_t from, int64_t frames, const std::string& what) {
    const auto r = RunTool({"sox", wav, "-n", "remix", std::to_string(channel), "trim", std::to_string(from) + "s",
                            std::to_string(frames) + "s", "stat"});
    const size_t at = r.err.find(what + ":");
    if (r.exitCode != 0 || at == std::string::npos) {
      ADD_FAILURE() << r.err;
      return -1.0;
    }
    std::istringstream line(r.err.substr(at + what.size() + 1));
    double v = -1.0;
    line >> v;
    return v;
  }
  // The first frame of a channel louder than 200 (of 32767), as sox gives
  // the samples; -1 when there is none.
  static int64_t FirstSound(const std::string& wav, int channel) {
    const auto r = RunTool({"sox", wav, "-t", "raw", "-e", "signed", "-b", "16", "-", "remix", std::to_string(channel)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (size_t i = 0; i + 1 < r.out.size(); i += 2) {
      const int16_t v = int16_t(uint16_t(uint8_t(r.out[i])) | uint16_t(uint8_t(r.out[i + 1])) << 8);
      if (v > 200 || v < -200) return int64_t(i / 2);
    }
    return -1;
  }

 protected:
  std::string dir_, out_;
  RoutingWindow window_;
  IPlayerClockTick* previousSink_ = nullptr;
  std::unique_ptr<sonvera::audio::TestClock> clock_;
  std::unique_ptr<CPlayEngine> engine_;
  CJorvoMain* main_ = nullptr;
  CPlaylistPlayer* player_ = nullptr;
  CSetupPlaylist* list_ = nullptr;
  int tick_ = 0;
};

}  // namespace program_player
