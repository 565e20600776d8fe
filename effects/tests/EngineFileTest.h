#pragma once
// The play engine's output into the WAV-file sound device with the master
// effect installed: the fixture of the tests that judge the master chain
// through the engine.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/SettingsPlayer.h"
#include "effects/MasterEffect.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/testing/TestEnv.h"
#include "playback/DSDeviceManager.h"
#include "playback/PlayEngine.h"

namespace effecttest {

class EngineFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDSMessageSink([](UINT, const wchar_t*) {});
    GetDSDeviceTable() = CDSDeviceTable{};
    path_ = sonvera::testing::TestRoot() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
            ".wav";
    setenv("SONVERA_AUDIO", ("file:" + path_).c_str(), 1);
    g_regDSound_MonitorVolume = 1.0;
    g_regDSound_MasterVolumeLeft = 1.0;
    g_regDSound_MasterVolumeRight = 1.0;
    g_regDSound_IgnoreVolume = 0;
    InstallMasterEffect();
  }
  void TearDown() override {
    RemoveMasterEffect();
    unsetenv("SONVERA_AUDIO");
    DeliverDirectSoundMessages();
    SetDSMessageSink(nullptr);
  }
  // Opens the output, runs `ticks` ticks of 25 ms on a test clock (1102.5
  // frames each) and closes it again; the underruns of play unit 0 before
  // the close go to `underruns` when given.
  static void PlayTicks(CPlayEngine& engine, int ticks, uint64_t* underruns = nullptr) {
    sonvera::audio::TestClock clock;
    EXPECT_TRUE(engine.OpenOutput());
    for (int tick = 0; tick < ticks; ++tick) {
      engine.OnPlayerClockTick(25.0);
      clock.Advance(1102);
      if (tick % 2 == 0) clock.Advance(1);
    }
    if (underruns) *underruns = engine.GetPlayUnit(0)->GetUnderruns();
    engine.CloseOutput();
  }
  // The 16-bit samples after the device file's header; empty, with a
  // failure, when it holds no more than `leastBytes` bytes of audio.
  std::vector<int16_t> Samples(size_t leastBytes = 0) const {
    std::ifstream in(path_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() <= 44 + leastBytes) {
      ADD_FAILURE() << "no audio in " << path_;
      return {};
    }
    std::vector<int16_t> s((bytes.size() - 44) / 2);
    std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
    return s;
  }
  std::string path_;
};

}  // namespace effecttest
