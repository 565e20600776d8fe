// The master chain on the play engine's output: clicks rendered on the
// test clock into the WAV-file device, with the master installed, its echo
// switched on through a control request, and judged by numpy.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/SettingsPlayer.h"
#include "dsp/tests/PyJudge.h"
#include "effects/DirectXEffect.h"
#include "effects/EffectChain.h"
#include "effects/MasterControls.h"
#include "effects/MasterEffect.h"
#include "effects/tests/EngineFileTest.h"
#include "effects/tests/TestEffects.h"
#include "effects/ParamRecords.h"
#include "platform/dsound/AudioDevice.h"
#include "platform/testing/TestEnv.h"
#include "playback/AudioBuffer.h"
#include "playback/DSDeviceManager.h"
#include "playback/MasterEffectHook.h"
#include "playback/PlayEngine.h"

namespace {

// One click of 0.5 on both channels at frame `at` of track 0.
struct ClickSource final : IEngineTrackSource {
  void RenderTrack(int track, CAudioBuffer& buffer, int frames, bool) override {
    if (track != 0)
      return;
    auto* p = static_cast<float*>(buffer.GetFramePointer(0));
    if (at >= frame && at < frame + frames)
      p[2 * (at - frame)] = p[2 * (at - frame) + 1] = 0.5f;
    frame += frames;
  }
  int64_t at = 3000;
  int64_t frame = 0;
};

class MasterEngineTest : public effecttest::EngineFileTest {
 protected:
  // Two seconds of 25 ms ticks; the left channel of the file as floats.
  std::vector<float> Play(CPlayEngine& engine) {
    uint64_t underruns = ~uint64_t(0);
    PlayTicks(engine, 80, &underruns);
    EXPECT_EQ(underruns, 0u);
    std::vector<float> left;
    const std::vector<int16_t> s = Samples();
    for (size_t i = 0; i + 1 < s.size(); i += 2)
      left.push_back(float(s[i]));
    return left;
  }
};

// Frame and level of every sample above 100 (of 32767), by numpy.
std::vector<double> Peaks(const std::vector<float>& left) {
  return dsptest::PyNumbers(
      "y = np.array(data, dtype=np.float64)\n"
      "i = np.nonzero(np.abs(y) > 100)[0]\n"
      "out(np.column_stack([i, y[i]]))\n",
      dsptest::ToText(left));
}

}  // namespace

TEST_F(MasterEngineTest, TheEngineGetsAMasterChainWithItsDevices) {
  CPlayEngine engine(352800);
  ASSERT_NE(engine.GetMasterEffect(), nullptr);
  EXPECT_EQ(GetEngineMasterChain(&engine), nullptr);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  ASSERT_TRUE(engine.OpenDevices());
  CAudioEffect* chain = GetEngineMasterChain(&engine);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(GetEngineBlockSize(), engine.GetBlockFrames());
  EXPECT_EQ(engine.GetMasterLatency(), 0);
  AudioParamRecordSet set;
  ASSERT_EQ(GetEngineMasterParamRecords(&engine, &set), 1);
  // The eight effects with settings and the plug-in effect.
  EXPECT_EQ(set.count, 9);
  ASSERT_EQ(SetEngineMasterParamRecords(&engine, &set), 1);
  FreeParamRecords(&set);
  EXPECT_EQ(GetEngineMasterChain(&engine), chain);
  // A new size makes the master anew.
  ASSERT_TRUE(engine.ResetBuffers(176400));
  EXPECT_NE(GetEngineMasterChain(&engine), nullptr);
  EXPECT_EQ(GetEngineBlockSize(), engine.GetBlockFrames());
}

TEST_F(MasterEngineTest, WithTheMasterSwitchedOffTheClickPassesAlone) {
  ClickSource clicks;
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  engine.SetTrackSource(&clicks);
  ASSERT_TRUE(engine.OpenDevices());
  engine.SetTrackActive(0, true);
  const auto p = Peaks(Play(engine));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[1], 16383);
}

TEST_F(MasterEngineTest, ASwitchedOnEchoShowsInTheOutput) {
  ClickSource clicks;
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  engine.SetTrackSource(&clicks);
  ASSERT_TRUE(engine.OpenDevices());
  engine.SetTrackActive(0, true);
  EffectControlRequest request;
  request.controlId = 18;
  request.command = 7;
  request.value = 4;  // "Normal": 0.6, half a second, recirculating
  ASSERT_EQ(ControlEngineMaster(&engine, &request), 0);
  const auto p = Peaks(Play(engine));
  ASSERT_GE(p.size(), 6u);
  const double S = 1 + 0.6 + 0.36 + 0.216 + 0.1296;
  EXPECT_EQ(p[1], 16383);
  // 22048 interleaved samples are 11024 frames.
  EXPECT_EQ(p[2] - p[0], 11024);
  EXPECT_NEAR(p[3] / p[1], 0.6 / S, 0.002);
  EXPECT_EQ(p[4] - p[2], 11024);
  EXPECT_NEAR(p[5] / p[3], 0.6, 0.002);
}

TEST_F(MasterEngineTest, ControlsReadAndSetTheMasterAsValuesAndFaderPositions) {
  CPlayEngine engine(352800);
  ASSERT_TRUE(engine.SetPlayUnitCount(1));
  EXPECT_EQ(GetControlPos(&engine, 19), -1);  // no master yet
  ASSERT_TRUE(engine.OpenDevices());
  const struct {
    int position;
    float gain;
  } bands[] = {{0, -12.5f}, {63, 0.0f}, {126, 12.5f}, {100, (100 * 50.0f / 126 - 25) * 0.5f}};
  for (const auto& b : bands) {
    SetEqBandPos(&engine, 2, b.position);
    EXPECT_NEAR(GetControlValue(&engine, 7), b.gain, 1e-5) << b.position;
    EXPECT_EQ(GetEqBandPos(&engine, 2), b.position);
  }
  SetControlPos(&engine, 19, 63);
  EXPECT_FLOAT_EQ(GetControlValue(&engine, 19), 0.5f);
  EXPECT_EQ(GetControlPos(&engine, 19), 63);
  EXPECT_EQ(GetControlPos(&engine, -1), -1);
  float minimum = 0, maximum = 0, defaultValue = 0;
  ASSERT_TRUE(GetControlRange(&engine, 20, &minimum, &maximum, &defaultValue));
  EXPECT_FLOAT_EQ(minimum, 2205);
  EXPECT_FLOAT_EQ(maximum, 88200);
  ApplyControlPreset(&engine, 18, 4);  // "Normal"
  EXPECT_FLOAT_EQ(GetControlValue(&engine, 19), 0.6f);
  SetControlValue(&engine, 20, 30000);
  EXPECT_FLOAT_EQ(GetControlValue(&engine, 20), 30000);
  EXPECT_FALSE(IsMasterBypassed(&engine));
  SetMasterBypass(&engine, true);
  EXPECT_TRUE(IsMasterBypassed(&engine));
  SetMasterBypass(&engine, false);
  EXPECT_FALSE(IsMasterBypassed(&engine));
  // The limiter (the second dynamics member) switches on and off.
  EXPECT_FALSE(IsLimiterOn(&engine));
  SetLimiter(&engine, true);
  EXPECT_TRUE(IsLimiterOn(&engine));
  SetLimiter(&engine, false);
  EXPECT_FALSE(IsLimiterOn(&engine));
  // The headphone surround starts off and follows its switch.
  EXPECT_FALSE(IsHeadphoneSurroundOn(&engine));
  SetHeadphoneSurroundOn(&engine, true);
  EXPECT_TRUE(IsHeadphoneSurroundOn(&engine));
  SetHeadphoneSurroundOn(&engine, false);
  EXPECT_FALSE(IsHeadphoneSurroundOn(&engine));
  // The chain's own plug-in effect is found for slot 1 only.
  auto* chain = static_cast<CAudioEffChain*>(GetEngineMasterChain(&engine));
  ASSERT_EQ(chain->GetCount(), 9);
  CAudioEffect* own = GetMasterDirectXEffect(&engine, 1);
  ASSERT_NE(own, nullptr);
  EXPECT_NE(dynamic_cast<CDirectXEffect*>(own), nullptr);
  EXPECT_EQ(GetMasterDirectXEffect(&engine, 0), nullptr);
  // Two more plug-in stand-ins (id 10) behind it: the first one stays the
  // one found, and all three are removed.
  auto* plugin = new effecttest::GainEffect(1.0f, 0, 0, 10);
  chain->Append(plugin);
  chain->Append(new effecttest::GainEffect(1.0f, 0, 0, 10));
  EXPECT_EQ(GetMasterDirectXEffect(&engine, 1), own);
  RemoveMasterDirectXEffects(&engine);
  EXPECT_EQ(chain->GetCount(), 8);
  EXPECT_EQ(GetMasterDirectXEffect(&engine, 1), nullptr);
}
