// The brilliance enhancer: its parameters, presets and latency rule, and
// dull material (pink noise that sox low-passes at 6 kHz) through the
// effect and through the master chain, judged by numpy: the band above
// the source gains energy while the low band stays as it was.

#include "effects/BrillianceEnhancer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dsp/tests/PyJudge.h"
#include "effects/EffectChain.h"
#include "effects/EffectFactory.h"
#include "effects/MasterEffect.h"
#include "effects/tests/TestEffects.h"
#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"

namespace {

TEST(BrillianceEnhancer, ParametersPresetsAndLatency) {
  CAudioEffect* e = CreateEffect(239, nullptr, 0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetName(), L"Brilliance Enhancer");
  EXPECT_EQ(e->GetParamCount(), 12);
  EXPECT_FLOAT_EQ(e->GetParamValueById(CBrillianceEnhancer::kStrength), 0.0f);
  EXPECT_FALSE(e->IsAudible());
  ASSERT_EQ(e->GetPresetCount(), 7);
  e->ApplyPreset(1);  // "Refresh MPEGSs (128 k) Pop"
  EXPECT_FLOAT_EQ(e->GetParamValueById(CBrillianceEnhancer::kStrength), 8.0f);
  EXPECT_FLOAT_EQ(e->GetParamValueById(CBrillianceEnhancer::kOriginalPhase), 0.0f);
  EXPECT_TRUE(e->IsAudible());
  const struct {
    float mode;
    int latency;
  } rules[] = {{4, 3051}, {8, 12026}, {3.6f, 3051}, {6, 0}};
  for (const auto& r : rules) {
    e->SetParamValueById(CBrillianceEnhancer::kModeFftFilter, r.mode);
    EXPECT_EQ(e->GetOwnLatency(), r.latency) << r.mode;
  }
  e->Release();
}

// Two seconds of dull stereo noise at a 16-bit scale of 1.0, from sox.
std::vector<float> DullNoise() {
  const std::string path = sonvera::testing::TestRoot() + "/brilliance-noise.f32";
  const auto sox = sonvera::testing::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-e", "floating-point", "-b",
                                              "32", "-t", "raw", path, "synth", "2", "pinknoise", "lowpass", "6000",
                                              "lowpass", "6000", "gain", "-8"});
  if (!sox.started || sox.exitCode != 0) {
    ADD_FAILURE() << "sox failed: " << sox.err;
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / 4);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  return samples;
}

// Energies (dB) of the left channel of `a` and of `b` shifted by `lag`
// frames, in 100..1000 Hz and 12..17 kHz, and the lag of the strongest
// cross-correlation of their low bands.
std::vector<double> Judge(const std::vector<float>& a, const std::vector<float>& b, int lag) {
  std::string input = std::to_string(lag) + " ";
  input += dsptest::ToText(a) + " " + dsptest::ToText(b);
  return dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); lag = int(v[0]); v = v[1:]
n = len(v) // 2; a = v[:n][0::2]; b = v[n:][0::2]
a = a[20000:len(a) - lag]; b = b[20000 + lag:]
m = min(len(a), len(b)); a = a[:m]; b = b[:m]
def bands(x):
    p = np.abs(np.fft.rfft(x * np.hanning(len(x))))**2; f = np.fft.rfftfreq(len(x), 1/44100.0)
    return [10*np.log10(p[(f >= 100) & (f < 1000)].sum()), 10*np.log10(p[(f >= 12000) & (f < 17000)].sum())]
lo = signal.butter(4, 1000, fs=44100, output='sos')
c = signal.correlate(signal.sosfilt(lo, b), signal.sosfilt(lo, a), mode='full')
shift = int(np.argmax(c)) - (m - 1)
out(bands(a) + bands(b) + [shift])
)", input);
}

TEST(BrillianceEnhancer, DullNoiseGainsHighBandAndKeepsTheLowBand) {
  const std::vector<float> in = DullNoise();
  ASSERT_FALSE(in.empty());
  CAudioEffect* e = CreateEffect(239, nullptr, 0);
  ASSERT_EQ(effecttest::StartFloatStereo(e), 0);
  e->ApplyPreset(1);
  std::vector<float> out = in;
  for (size_t at = 0; at < out.size() / 2; at += 1102) {
    const size_t frames = std::min<size_t>(1102, out.size() / 2 - at);
    ASSERT_EQ(e->DoCalc(out.data() + 2 * at, static_cast<int>(frames * 8), nullptr), 0);
  }
  e->Release();
  const std::vector<double> j = Judge(in, out, 3051);
  ASSERT_EQ(j.size(), 5u);
  EXPECT_NEAR(j[2], j[0], 0.5) << "low band changed";
  EXPECT_GT(j[3], j[1] + 6.0) << "no brilliance added";
  EXPECT_EQ(j[4], 0) << "the output is not the input 3051 frames late";
}

TEST(BrillianceEnhancer, TheMasterChainRunsItWhenTheControlMakesItAudible) {
  const std::vector<float> in = DullNoise();
  ASSERT_FALSE(in.empty());
  CAudioEffect* chain = nullptr;
  BuildMasterChain(&chain);
  ASSERT_NE(chain, nullptr);
  ASSERT_NE(static_cast<CAudioEffChain*>(chain)->FindFirst(239, 0), nullptr);
  EffectControlRequest request;
  request.chain = chain;
  request.controlId = 3;  // the brilliance amount
  request.command = 2;
  request.value = 9.0f;
  ASSERT_EQ(ControlEffect(&request), 0);
  std::vector<float> out = in;
  for (size_t at = 0; at < out.size() / 2; at += 1102) {
    const int frames = static_cast<int>(std::min<size_t>(1102, out.size() / 2 - at));
    ProcessMasterBlock(chain, out.data() + 2 * at, frames);
  }
  EXPECT_EQ(chain->GetLatency(true), 3051);
  chain->Release();
  const std::vector<double> j = Judge(in, out, 3051);
  ASSERT_EQ(j.size(), 5u);
  EXPECT_NEAR(j[2], j[0], 0.5) << "low band changed";
  EXPECT_GT(j[3], j[1] + 6.0) << "no brilliance added";
  EXPECT_EQ(j[4], 0) << "the chain's output is not the input its latency late";
}

// The lag of the strongest cross-correlation of `b` against `a` (left
// channels, from frame `from` on) and the largest error of `b` against `a`
// shifted by that lag, relative to the rms of `a`.
std::vector<double> LagAndResidual(const std::vector<float>& a, const std::vector<float>& b, int from) {
  return dsptest::PyNumbers(R"(
v = np.array([float(t) for t in data]); start = int(v[0]); v = v[1:]
n = len(v) // 2; a = v[:n][0::2]; b = v[n:][0::2]
c = signal.correlate(b[start:], a[start:], mode='full', method='fft'); lag = int(np.argmax(c)) - (len(a) - start - 1)
x = a[start:len(a) - max(lag, 0)]; y = b[start + max(lag, 0):]
out([lag, np.max(np.abs(y - x)) / np.sqrt(np.mean(x**2))])
)", std::to_string(from) + " " + dsptest::ToText(a) + " " + dsptest::ToText(b));
}

// Frame modes that read further ahead than their latency: the stream
// comes out clean, delayed by what the engine reads ahead (its pre-roll,
// a ring fill of 1000 frames and three hops), never with stale hops.
TEST(BrillianceEnhancer, ModesReadingBeyondTheirLatencyPassACleanDelayedStream) {
  const std::vector<float> in = DullNoise();
  ASSERT_FALSE(in.empty());
  const struct {
    float mode, resolution;
    int lag;
  } cases[] = {{6, 1, 1020 + 1000 + 3 * 85}, {4, 3, 4092 + 1000 + 3 * 512}, {4, 1, 3051}, {8, 1, 12026}};
  for (const auto& c : cases) {
    CAudioEffect* e = CreateEffect(239, nullptr, 0);
    ASSERT_EQ(effecttest::StartFloatStereo(e), 0);
    e->SetParamValueById(CBrillianceEnhancer::kModeFftFilter, c.mode);
    e->SetParamValueById(CBrillianceEnhancer::kInternResolution, c.resolution);
    std::vector<float> out = in;
    for (size_t at = 0; at < out.size() / 2; at += 1102) {
      const size_t frames = std::min<size_t>(1102, out.size() / 2 - at);
      ASSERT_EQ(e->DoCalc(out.data() + 2 * at, static_cast<int>(frames * 8), nullptr), 0);
    }
    e->Release();
    const std::vector<double> j = LagAndResidual(in, out, 0);
    ASSERT_EQ(j.size(), 2u);
    EXPECT_EQ(j[0], c.lag) << c.mode << " " << c.resolution;
    EXPECT_LT(j[1], 1e-4) << c.mode << " " << c.resolution;
  }
}

// A new frame mode in the middle of the stream restarts the engine with
// the new latency: after the switch the output is the input that much late.
TEST(BrillianceEnhancer, ANewFrameModeMidStreamTakesItsLatency) {
  const std::vector<float> in = DullNoise();
  ASSERT_FALSE(in.empty());
  CAudioEffect* e = CreateEffect(239, nullptr, 0);
  ASSERT_EQ(effecttest::StartFloatStereo(e), 0);
  std::vector<float> out = in;
  const size_t frames = out.size() / 2;
  for (size_t at = 0; at < frames; at += 1102) {
    if (at >= frames / 4 && e->GetParamValueById(CBrillianceEnhancer::kModeFftFilter) != 8.0f)
      e->SetParamValueById(CBrillianceEnhancer::kModeFftFilter, 8);
    const size_t count = std::min<size_t>(1102, frames - at);
    ASSERT_EQ(e->DoCalc(out.data() + 2 * at, static_cast<int>(count * 8), nullptr), 0);
  }
  e->Release();
  const std::vector<double> j = LagAndResidual(in, out, static_cast<int>(frames / 2));
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0], 12026);
  EXPECT_LT(j[1], 1e-4);
}

// Made inaudible and audible again in the middle of the stream, the
// enhancer starts over from what the chain holds: the output is again the
// input exactly the latency late, with the band added.
TEST(BrillianceEnhancer, InaudibleAndAudibleAgainKeepsTheChainAligned) {
  const std::vector<float> in = DullNoise();
  ASSERT_FALSE(in.empty());
  CAudioEffect* chain = nullptr;
  BuildMasterChain(&chain);
  ASSERT_NE(chain, nullptr);
  auto control = [&](float value) {
    EffectControlRequest request;
    request.chain = chain;
    request.controlId = 3;
    request.command = 2;
    request.value = value;
    return ControlEffect(&request);
  };
  ASSERT_EQ(control(9.0f), 0);
  std::vector<float> out = in;
  const size_t frames = out.size() / 2;
  bool off = false, on = false;
  for (size_t at = 0; at < frames; at += 1102) {
    if (!off && at >= frames / 4) {
      ASSERT_EQ(control(0.0f), 0);
      off = true;
    }
    if (!on && at >= frames / 2) {
      ASSERT_EQ(control(9.0f), 0);
      on = true;
    }
    const int count = static_cast<int>(std::min<size_t>(1102, frames - at));
    ProcessMasterBlock(chain, out.data() + 2 * at, count);
  }
  chain->Release();
  // From 0.2 s after the switch back on.
  const size_t from = 2 * (frames / 2 + 8820);
  const std::vector<float> a(in.begin() + static_cast<std::ptrdiff_t>(from) - 20000 * 2, in.end());
  const std::vector<float> b(out.begin() + static_cast<std::ptrdiff_t>(from) - 20000 * 2, out.end());
  const std::vector<double> j = Judge(a, b, 3051);
  ASSERT_EQ(j.size(), 5u);
  EXPECT_NEAR(j[2], j[0], 0.5) << "low band changed";
  EXPECT_GT(j[3], j[1] + 6.0) << "no brilliance added after the switch back on";
  EXPECT_EQ(j[4], 0) << "the chain's output is not the input its latency late";
}

}  // namespace
