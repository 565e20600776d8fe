// The advanced dynamics effect: its parameters, presets and look-ahead
// rule, and its sound through the effect's own block path (maximizer,
// leveler, a neutral setting that must stay flat) and through the play
// engine into the WAV-file device (the master limiter), judged by numpy.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/SettingsPlayer.h"
#include "dsp/tests/PyJudge.h"
#include "effects/AdvancedDynamics.h"
#include "effects/EffectChain.h"
#include "effects/EffectFactory.h"
#include "effects/EffectParameters.h"
#include "effects/MasterControls.h"
#include "effects/MasterEffect.h"
#include "effects/tests/EngineFileTest.h"
#include "platform/testing/TestEnv.h"
#include "playback/AudioBuffer.h"
#include "playback/DSDeviceManager.h"
#include "playback/MasterEffectHook.h"
#include "playback/PlayEngine.h"
#include "platform/dsound/AudioDevice.h"

using dsptest::PyNumbers;
using dsptest::ToText;

namespace {

// An effect of the factory, started as the master chain starts its
// members and switched on.
struct Dynamics {
  CAudioEffect* fx;
  explicit Dynamics(int id = 237) : fx(CreateEffect(id, nullptr, 0)) {
    AudioPlayFormat format = MasterPlayFormat();
    EXPECT_EQ(fx->GlobalPlayStart(&format), 0);
    fx->SetInfo(4, 7);
    fx->SetInfo(5, 7);
    EXPECT_EQ(fx->LocalPlayStart(0), 0);
  }
  ~Dynamics() { fx->Release(); }
  void On() {
    fx->SetEnabled(true, 0, false);
    fx->RecomputeLatency();
  }
  // The signal (interleaved float stereo) in blocks of `block` frames;
  // `dry` counts the blocks that found the block buffer dry (-15), which
  // only a change of the latency may cause.
  std::vector<float> Run(const std::vector<float>& in, int block, int* dry = nullptr) {
    std::vector<float> out;
    std::vector<float> buf(size_t(block) * 2);
    for (size_t at = 0; at + buf.size() <= in.size(); at += buf.size()) {
      std::copy(in.begin() + long(at), in.begin() + long(at + buf.size()), buf.begin());
      uint8_t fill[64] = {};
      EffectCalcRequest r;
      r.buffer = buf.data();
      r.bytes = block * 8;
      r.fillContext = fill;
      const int result = fx->Calc(r);
      if (dry && result == -15)
        ++*dry;
      else
        EXPECT_GE(result, 0);
      out.insert(out.end(), buf.begin(), buf.end());
    }
    return out;
  }
};

int PresetIndex(CAudioEffect* fx, const wchar_t* name) {
  for (int i = 0; i < fx->GetPresetCount(); ++i)
    if (std::wstring(fx->GetPreset(i)->name) == name)
      return i;
  return -1;
}

// A stereo tone whose level (dB of full scale) follows `levels`, one entry
// per `seconds`.
std::vector<float> Tone(const std::vector<float>& levels, double seconds) {
  const size_t per = size_t(seconds * 44100);
  std::vector<float> v;
  v.reserve(levels.size() * per * 2);
  size_t n = 0;
  for (float db : levels) {
    const float a = std::pow(10.0f, db / 20.0f);
    for (size_t i = 0; i < per; ++i, ++n) {
      v.push_back(a * std::sin(2 * 3.14159265f * 440.0f * float(n) / 44100.0f));
      v.push_back(a * std::sin(2 * 3.14159265f * 554.0f * float(n) / 44100.0f));
    }
  }
  return v;
}

// RMS level in dB of full scale per window of `seconds` (left channel).
std::vector<double> Levels(const std::vector<float>& x, double seconds) {
  std::vector<float> left;
  for (size_t i = 0; i < x.size(); i += 10) left.push_back(x[i]);  // every fifth left sample
  return PyNumbers("a = np.array(data[1:], dtype=float); w = int(float(data[0]) * 44100 / 5)\n"
                   "n = len(a) // w\n"
                   "out(20 * np.log10(np.sqrt(np.mean(a[:n * w].reshape(n, w) ** 2, axis=1)) + 1e-12))\n",
                   std::to_string(seconds) + " " + ToText(left));
}

}  // namespace

TEST(AdvancedDynamics, IsBuiltWithItsParametersAndPresets) {
  for (int id : {237, 400}) {
    CAudioEffect* fx = CreateEffect(id, nullptr, 0);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->GetName(), L"Advanced Dynamics");
    EXPECT_EQ(fx->GetEffectId(), id);
    EXPECT_EQ(fx->GetParamCount(), 22);
    EXPECT_EQ(fx->GetPresetCount(), 7);
    EXPECT_EQ(fx->GetOwnLatency(), 1864);
    EXPECT_NE(fx->FindBuffer(41), nullptr);
    // The factory applies "None": the dynamics type 3 the master chain
    // keeps switched off.
    EXPECT_FLOAT_EQ(fx->GetParamValueById(6), 3);
    EXPECT_FALSE(fx->IsEnabled());
    fx->Release();
  }
  CAudioEffect* bare = new VIzeReredozu(3);
  EXPECT_EQ(bare->GetEffectId(), 237);
  bare->Release();
}

TEST(AdvancedDynamics, LookAheadFollowsTimesModesRateAndBound) {
  struct Case {
    int timeMode, compMode;
    float attack, release, prevLen;
    int rate, lookAhead;
  } cases[] = {
      {1, 3, 20, 50, 12000, 44100, 1864}, {4, 3, 20, 50, 12000, 44100, 0},     {5, 3, 20, 50, 12000, 44100, 0},
      {6, 3, 20, 50, 12000, 44100, 0},    {3, 3, 20, 50, 12000, 44100, 3528},  {1, 3, 20, 50, 12000, 96000, 4040},
      {1, 2, 20, 50, 12000, 44100, 1764}, {1, 3, 20, 50, 500, 44100, 500},     {2, 2, 10000, 10000, 20000, 44100, 12000},
      {7, 1, 50, 10, 12000, 44100, 882},
  };
  for (const Case& c : cases) {
    auto* fx = new VIzeReredozu(237);
    fx->SetInfo(1, c.rate);
    fx->SetParamValueById(14, float(c.timeMode));
    fx->SetParamValueById(15, float(c.compMode));
    fx->SetParamValueById(4, c.attack);
    fx->SetParamValueById(5, c.release);
    fx->SetParamValueById(30, c.prevLen);
    int look = -1, ring = -1;
    fx->GetLookAheadLengths(&look, &ring);
    EXPECT_EQ(look, c.lookAhead) << "time mode " << c.timeMode << " rate " << c.rate << " bound " << c.prevLen;
    EXPECT_EQ(ring, look);
    EXPECT_EQ(fx->GetOwnLatency(), c.lookAhead);
    fx->Release();
  }
}

// A preset sets every value within its parameter's range ("Leveler - Soft"
// names a "soft" of 0, below the smallest knee of 1) and is still found as
// the matching preset afterwards.
TEST(AdvancedDynamics, PresetsApplyWithinTheParameterRanges) {
  CAudioEffect* fx = CreateEffect(237, nullptr, 0);
  const int soft = PresetIndex(fx, L"Leveler - Soft");
  ASSERT_GE(soft, 0);
  fx->ApplyPreset(soft);
  EXPECT_FLOAT_EQ(fx->GetParamValueById(9), 1);
  EXPECT_FLOAT_EQ(fx->GetParamValueById(4), 10000);
  int matched = -1;
  EXPECT_NE(fx->FindMatchingPreset(&matched), nullptr);
  EXPECT_EQ(matched, soft);
  fx->Release();
}

// The output aligned with its input: the effect's latency of silence cut
// from the front, the input's tail cut to the same length.
void Align(CAudioEffect* fx, std::vector<float>& in, std::vector<float>& out) {
  const size_t lag = size_t(fx->GetLatency(false)) * 2;
  ASSERT_GT(out.size(), lag);
  out.erase(out.begin(), out.begin() + long(lag));
  in.resize(out.size());
}

TEST(AdvancedDynamics, MaximizersRaiseAQuietSignal) {
  struct Case {
    int preset;
    double atLeastDb, atMostDb;
  } cases[] = {{2, 2.0, 6.0}, {3, 6.0, 12.0}};  // "Maximizer - Medium", "Maximizer - Strong"
  for (const Case& c : cases) {
    Dynamics d;
    d.fx->ApplyPreset(c.preset);
    d.On();
    EXPECT_GT(d.fx->GetLatency(false), 0);
    std::vector<float> in = Tone({-30, -30, -30, -30}, 1.0);
    std::vector<float> out = d.Run(in, 1102);
    Align(d.fx, in, out);
    const auto li = Levels(in, 1.0), lo = Levels(out, 1.0);
    ASSERT_EQ(li.size(), lo.size());
    ASSERT_GE(lo.size(), 3u);
    for (size_t k = 1; k < lo.size(); ++k) {
      EXPECT_GE(lo[k] - li[k], c.atLeastDb) << "preset " << c.preset << " second " << k;
      EXPECT_LE(lo[k] - li[k], c.atMostDb) << "preset " << c.preset << " second " << k;
    }
  }
}

// "Leveler - Strong" on a quiet passage, a loud one 20 dB above it and the
// quiet one again: the quiet parts are raised more the longer they last,
// the loud one hardly, and the spread between them shrinks.
TEST(AdvancedDynamics, TheLevelerNarrowsTheSpreadOverTime) {
  Dynamics d;
  d.fx->ApplyPreset(6);
  d.On();
  std::vector<float> in = Tone({-30, -30, -30, -30, -10, -10, -10, -10, -30, -30, -30, -30}, 1.0);
  std::vector<float> out = d.Run(in, 1102);
  Align(d.fx, in, out);
  const auto li = Levels(in, 1.0), lo = Levels(out, 1.0);
  ASSERT_GE(lo.size(), 11u);
  std::vector<double> gain(lo.size());
  for (size_t k = 0; k < lo.size(); ++k) gain[k] = lo[k] - li[k];
  EXPECT_GT(gain[3], 8.0);
  EXPECT_LT(gain[7], 3.0);  // the loud part stays near its level
  // After it the quiet part is raised again, step by step.
  EXPECT_GT(gain[10], gain[8] + 2.0);
  EXPECT_GT(gain[10], 8.0);
  const double spreadIn = li[7] - li[3], spreadOut = lo[7] - lo[3];
  EXPECT_NEAR(spreadIn, 20.0, 0.2);
  EXPECT_LT(spreadOut, spreadIn - 8.0);
}

// Dynamics neutral (ratio 1, no gate, no limiter stage): the block path
// adds no filtering; numpy finds the magnitude response of an impulse flat
// within 0.1 dB (the broadband gain the curve gives aside), and the impulse
// where it went in once the latency is cut.
TEST(AdvancedDynamics, NeutralSettingsLeaveTheResponseFlat) {
  Dynamics d;
  d.fx->ApplyPreset(0);
  d.fx->SetParamValueById(6, 2);
  d.fx->SetParamValueById(15, 1);
  d.On();
  std::vector<float> in(size_t(44100) * 2, 0.0f);
  for (size_t k = 0; k < 8; ++k) in[2 * (4000 + k * 4096)] = in[2 * (4000 + k * 4096) + 1] = 0.25f;
  std::vector<float> out = d.Run(in, 1102);
  Align(d.fx, in, out);
  std::vector<float> left;
  for (size_t i = 0; i < 8192 * 2 && i < out.size(); i += 2) left.push_back(out[i]);
  const auto r = PyNumbers("x = np.array(data, dtype=float); i = np.argmax(np.abs(x))\n"
                           "h = np.abs(np.fft.rfft(x[i - 16:i + 4080] / 0.25))\n"
                           "d = 20 * np.log10(h + 1e-12)\n"
                           "out([i % 4096, np.max(d) - np.min(d), np.max(np.abs(x))])\n",
                           ToText(left));
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], 4000);
  EXPECT_LT(r[1], 0.1);
  EXPECT_GT(r[2], 0.1);
}

namespace {

// A tone at twice full scale on track 0.
struct HotSource final : IEngineTrackSource {
  void RenderTrack(int track, CAudioBuffer& buffer, int frames, bool) override {
    if (track != 0)
      return;
    auto* p = static_cast<float*>(buffer.GetFramePointer(0));
    for (int i = 0; i < frames; ++i, ++frame)
      p[2 * i] = p[2 * i + 1] = 2.0f * std::sin(2 * 3.14159265f * 300.0f * float(frame) / 44100.0f);
  }
  int64_t frame = 0;
};

class DynamicsEngineTest : public effecttest::EngineFileTest {
 protected:
  // One second of ticks with the limiter as given; the peak of the file's
  // second half and the share of its samples at full scale, by numpy.
  std::vector<double> PlayHot(bool limiter) {
    HotSource source;
    CPlayEngine engine(352800);
    EXPECT_TRUE(engine.SetPlayUnitCount(1));
    engine.SetTrackSource(&source);
    EXPECT_TRUE(engine.OpenDevices());
    engine.SetTrackActive(0, true);
    SetLimiter(&engine, limiter);
    EXPECT_EQ(IsLimiterOn(&engine), limiter);
    PlayTicks(engine, 40);
    const std::vector<int16_t> s = Samples(8000);
    if (s.empty()) return {};
    std::vector<float> half(s.begin() + long(s.size() / 2), s.end());
    return PyNumbers("y = np.abs(np.array(data, dtype=float))\nout([np.max(y), np.mean(y >= 32767)])\n",
                     ToText(half));
  }
};

}  // namespace

TEST_F(DynamicsEngineTest, TheMasterLimiterCapsAHotSignal) {
  const auto off = PlayHot(false);
  ASSERT_EQ(off.size(), 2u);
  EXPECT_GE(off[0], 32767);
  EXPECT_GT(off[1], 0.1);  // clipped flat without the limiter
  const auto on = PlayHot(true);
  ASSERT_EQ(on.size(), 2u);
  // The "None" preset's ceiling of -0.1 dB.
  EXPECT_LE(on[0], std::floor(32767 * std::pow(10.0, -0.1 / 20)) + 1);
  EXPECT_GT(on[0], 30000);
  EXPECT_EQ(on[1], 0);
}

// A new attack time while playing changes the look-ahead: the latency
// follows it, and the output stays the signal (no lasting silence, nothing
// above full scale).
TEST(AdvancedDynamics, ANewLookAheadWhilePlayingKeepsTheSignal) {
  Dynamics d;
  d.fx->ApplyPreset(2);
  d.On();
  std::vector<float> first = Tone({-20, -20}, 1.0), second = Tone({-20, -20, -20}, 1.0);
  d.Run(first, 1102);
  EXPECT_EQ(d.fx->GetLatency(false), 2 * 882 + 0);
  d.fx->SetParamValueById(4, 100);  // attack 100 ms: min(100, 205) ms doubled
  // The block buffer holds the old delay only: one block runs dry and the
  // delay is built anew with silence.
  int dry = 0;
  std::vector<float> out = d.Run(second, 1102, &dry);
  EXPECT_LE(dry, 1);
  EXPECT_EQ(d.fx->GetLatency(true), 2 * 4410);
  const auto lo = Levels(out, 0.5);
  ASSERT_GE(lo.size(), 5u);
  for (size_t k = 1; k < lo.size(); ++k) {
    EXPECT_GT(lo[k], -25.0) << "half second " << k;
    EXPECT_LT(lo[k], 0.0) << "half second " << k;
  }
}

// The effect's in-place path is no processing path: it refuses a block
// while the effect is on and passes it while off.
TEST(AdvancedDynamics, DoCalcIsNoProcessingPath) {
  Dynamics d;
  float block[16] = {};
  EXPECT_EQ(d.fx->DoCalc(nullptr, 64, nullptr), -3);
  EXPECT_EQ(d.fx->DoCalc(block, 0, nullptr), -3);
  EXPECT_EQ(d.fx->DoCalc(block, 64, nullptr), 0);
  d.On();
  EXPECT_EQ(d.fx->DoCalc(block, 64, nullptr), -2);
}
