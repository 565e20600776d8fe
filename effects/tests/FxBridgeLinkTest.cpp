// The DSP object's parameter bridge over real effects: values and ranges by
// id, bypass and switched-off states, float blocks and byte data parameters.

#include <gtest/gtest.h>

#include <cstring>

#include "dsp/FxParamBridge.h"
#include "effects/AdvancedDynamics.h"
#include "effects/EffectParameters.h"
#include "effects/FxBridgeLink.h"
#include "effects/tests/TestEffects.h"

namespace {

TEST(FxBridgeLink, DynamicsKeysReachTheEffect) {
  effecttest::GainEffect gain(1.5f, 0);
  CAudioEffectBridgeLink link(&gain);
  DspObject dsp;
  dsp.slots.dynamics = &link;
  dsp.dynamics.ratio = 3.0f;
  FxParamBridge& b = *dsp.bridge;
  EXPECT_EQ(b.GetDynamicsParam(L"center"), 1.5f);  // the gain is id 0
  EXPECT_EQ(b.GetDynamicsParam(L"ratio"), 3.0f);   // no id 1: the state's field
  const int changes = gain.paramChanges;
  EXPECT_EQ(b.SetDynamicsParam(L"center", 2.5f, true), 2.5f);
  EXPECT_EQ(gain.GetParamValueById(0), 2.5f);
  EXPECT_EQ(gain.paramChanges, changes);  // "center" does not pass the notification on
  b.SetDynamicsParam(L"ratio", 6.0f, true);
  EXPECT_EQ(dsp.dynamics.ratio, 6.0f);

  EXPECT_FALSE(gain.IsBypassed());
  b.SetDynamicsParam(L"bypass", 1.0f, false);
  EXPECT_TRUE(gain.IsBypassed());
  EXPECT_EQ(b.GetDynamicsParam(L"bypass"), 1.0f);
  b.SetDynamicsParam(L"bypass", 0.0f, false);
  EXPECT_FALSE(gain.IsBypassed());
}

TEST(FxBridgeLink, RangesDefaultsAndSwitchedOff) {
  effecttest::GainEffect gain(0.75f, 0);
  CAudioEffectBridgeLink link(&gain);
  DspObject dsp;
  dsp.slots.room = &link;
  dsp.slots.denoiser = &link;
  dsp.slots.view = &link;
  FxParamBridge& b = *dsp.bridge;
  float mn = -1, mx = -1, df = -1;
  EXPECT_EQ(b.GetRoomParam({0, &mn, &mx, &df}), 0.75f);
  EXPECT_EQ(mn, 0.0f);
  EXPECT_EQ(mx, 4.0f);
  EXPECT_EQ(df, 0.75f);
  b.SetRoomParam({0, 3.0f, false, true});
  EXPECT_EQ(gain.GetParamValueById(0), 3.0f);
  b.SetRoomParam({0, 3.0f, true, true});
  EXPECT_EQ(gain.GetParamValueById(0), 0.75f);
  b.SetRoomParam({1000, 1.0f, false, false});
  EXPECT_TRUE(gain.IsBypassed());
  EXPECT_EQ(b.GetRoomParam({1000, nullptr, nullptr, nullptr}), 1.0f);

  gain.SetEnabled(false, 0, false);
  EXPECT_EQ(b.GetDenoiseParam(L"bypflag"), 1.0f);
  EXPECT_EQ(b.GetDenoiseParamById(13), 1.0f);
  // The view's bypass id below one half switches the effect on again.
  b.SetViewParamById(14, 0.0f, false);
  EXPECT_TRUE(gain.IsEnabled());
  EXPECT_FALSE(gain.IsBypassed());
  EXPECT_EQ(b.GetDenoiseParam(L"bypflag"), 0.0f);
}

TEST(FxBridgeLink, BlocksAndDataParameters) {
  effecttest::GainEffect gain(1.0f, 0);
  const float initial[4] = {1, 2, 3, 4};
  ASSERT_EQ(gain.AddFloatBuffer(13, L"Analysebuffer", 4, initial, 0), 0);
  const unsigned char bytes[6] = {};
  ASSERT_EQ(gain.AddByteBuffer(40, L"Impulse", 6, bytes, 0), 0);
  CAudioEffectBridgeLink link(&gain);
  DspObject dsp;
  dsp.slots.denoiser = &link;
  dsp.slots.formant = &link;
  FxParamBridge& b = *dsp.bridge;
  float* analysis = b.GetAnalysisBuffer(L"Analysebuffer");
  ASSERT_NE(analysis, nullptr);
  EXPECT_NE(analysis, dsp.denoise.analysebuffer);
  EXPECT_EQ(analysis[2], 3.0f);
  float* grown = b.GetAnalysisBufferById(13, 2500);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown[3], 4.0f);
  grown[2499] = 7.0f;  // room for 2500 floats
  EXPECT_EQ(gain.FindBuffer(13)->GetSize(), 2500 * 4);
  // A byte block is no float block: the state's buffer answers.
  EXPECT_EQ(b.GetAnalysisBufferById(11, 0), dsp.denoise.nbqKanal1);

  const int changes = gain.paramChanges;
  const char data[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
  b.SendParamData(40, data, sizeof data);
  EXPECT_EQ(std::memcmp(gain.FindBuffer(40)->GetData(0), data, sizeof data), 0);
  EXPECT_EQ(gain.paramChanges, changes + 1);
  // The float block is no data parameter (kind 8): nothing is copied.
  b.SendParamData(13, data, sizeof data);
  EXPECT_EQ(gain.paramChanges, changes + 1);
  EXPECT_EQ(grown[0], 1.0f);
}

}  // namespace

namespace {

// The dynamics effect sits in its dynamics object's dynamics slot: the
// engine's keys read and write the effect's parameters.
TEST(FxBridgeLink, AdvancedDynamicsBindsItsSlot) {
  auto* fx = new VIzeReredozu(237);
  ASSERT_NE(fx->GetDynamicsObject(), nullptr);
  DspObject* dsp = fx->GetDynamicsObject()->Dsp();
  ASSERT_NE(dsp, nullptr);
  FxParamBridge& b = *dsp->bridge;
  ASSERT_NE(b.Effect(), nullptr);
  EXPECT_EQ(b.GetDynamicsParam(L"ratio"), fx->GetParamValueById(1));
  EXPECT_EQ(b.GetDynamicsParam(L"attack"), 20.0f);
  b.SetDynamicsParam(L"ratio", 4.0f, true);
  EXPECT_EQ(fx->GetParamValueById(1), 4.0f);
  b.SetDynamicsParam(L"bypass", 1.0f, false);
  EXPECT_TRUE(fx->IsBypassed());
  EXPECT_EQ(b.GetDynamicsParam(L"bypass"), 1.0f);
  fx->Release();
}

}  // namespace
