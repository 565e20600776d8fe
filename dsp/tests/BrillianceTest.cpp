// The brilliance kernel's gain rule and the frame engine: without
// enhancement the stream comes out unchanged, exactly its delay late; with
// it, the octave-up band appears where the source band has none.

#include "dsp/Brilliance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/tests/PyJudge.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

TEST(BrillianceKernel, GainOfTheAddedBand) {
  const struct {
    float strength;
    int coherent;
    bool mode9;
    float gain;
  } cases[] = {
      {10, 1, false, 0.4330f}, {10, 0, false, 0.1289f}, {0.1f, 0, false, 0.0f},
      {0, 1, false, 0.0f},     {10, 1, true, 0.4863f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(BrillianceGain(c.strength, c.coherent, c.mode9), c.gain, 2e-3) << c.strength << " " << c.coherent;
}

std::vector<float> Tones(int frames, std::initializer_list<double> hz) {
  std::vector<float> v(static_cast<size_t>(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    double x = 0;
    for (double f : hz) x += 3000.0 * std::sin(2 * kPi * f * i / 44100.0);
    v[2 * i] = static_cast<float>(x);
    v[2 * i + 1] = static_cast<float>(0.5 * x);
  }
  return v;
}

void Stream(SpectralFrameEngine& engine, std::vector<float>& v, const BrillianceSettings& s, int block) {
  for (size_t at = 0; at < v.size() / 2; at += static_cast<size_t>(block)) {
    const int frames = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), v.size() / 2 - at));
    ProcessSpectralBlock(engine, v.data() + 2 * at, frames, s);
  }
}

TEST(BrillianceEngine, WithoutEnhancementTheStreamPassesItsDelayLate) {
  for (int mode : {4, 8, 6}) {
    SpectralFrameEngine engine;
    ASSERT_TRUE(PrepareSpectralEngine(engine, mode, 1, 2, mode == 4 ? 3051 : mode == 8 ? 12026 : 0));
    EXPECT_EQ(engine.delay, mode == 4 ? 3051 : mode == 8 ? 12026 : 0);
    const std::vector<float> in = Tones(30000, {440.0, 7000.0});
    std::vector<float> out = in;
    BrillianceSettings off;
    off.lowestFrequency = 8500;
    Stream(engine, out, off, 1000);  // blocks that are no multiple of the hop
    double worst = 0;
    for (size_t i = static_cast<size_t>(engine.delay); i < in.size() / 2; ++i)
      for (int ch = 0; ch < 2; ++ch)
        worst = std::max(worst, std::fabs(double(out[2 * i + ch]) - in[2 * (i - engine.delay) + ch]));
    EXPECT_LT(worst, 0.05) << mode;  // of a full scale of 32767
  }
}

TEST(BrillianceEngine, TheOctaveUpBandAppearsAboveTheSource) {
  SpectralFrameEngine engine;
  ASSERT_TRUE(PrepareSpectralEngine(engine, 4, 1, 2, 3051));
  std::vector<float> v = Tones(44100, {300.0, 5000.0, 6200.0});
  BrillianceSettings s;
  s.lowestFrequency = 8500;
  s.strength = 8;
  s.coherentPhase = 1;
  Stream(engine, v, s, 512);
  std::vector<float> left;
  for (size_t i = 10000; i < v.size() / 2; ++i) left.push_back(v[2 * i]);
  // Band energies of the left channel around 300 Hz, 5 kHz, and at twice
  // the sources (10 and 12.4 kHz).
  const std::vector<double> e = dsptest::PyNumbers(R"(
x = np.array([float(t) for t in data]); x = x * np.hanning(len(x))
p = np.abs(np.fft.rfft(x))**2; f = np.fft.rfftfreq(len(x), 1/44100.0)
band = lambda a, b: p[(f >= a) & (f < b)].sum()
out([band(250, 350), band(4900, 5100), band(9800, 10200) + band(12200, 12600), band(15000, 20000)])
)", dsptest::ToText(left));
  ASSERT_EQ(e.size(), 4u);
  EXPECT_GT(e[2], 1e-3 * e[1]) << "no octave band";
  EXPECT_LT(e[3], 1e-3 * e[1]);  // nothing above the band top
}

}  // namespace
