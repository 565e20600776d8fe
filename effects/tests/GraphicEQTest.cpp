/*
 * Judges the ten-band equaliser mainly by its output: sines run through it in blocks, and the
 * level that comes out is compared with a response scipy computes from the same gains, centres and
 * band types. Other tests look at which bands are designed again, how presets are recognised and
 * whether the 16-bit path agrees with the float path. An effect has to be started before blocks
 * are sent to it, and the blocks are changed in place. Each test releases the effects it creates.
 */
#include "effects/GraphicEQ.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "dsp/tests/PyJudge.h"
#include "effects/EffectFactory.h"
#include "effects/EffectParameters.h"
#include "effects/tests/TestEffects.h"

namespace {

using effecttest::StartFloatStereo;

constexpr double kPi = 3.14159265358979323846;
// Handed to Calc as the context of each request; no test reads it back.
int g_fillContext[4] = {};

// The factory hands the equaliser out switched off, so it is enabled here. The cast relies on id
// 101 being a CGraphicEQ, and the caller must release the result.
CGraphicEQ* NewEq() {
  auto* eq = static_cast<CGraphicEQ*>(CreateEffect(101, nullptr));
  eq->SetEnabled(true, 0, false);
  return eq;
}

// Sends interleaved stereo floats through Calc and leaves the result in `samples`. The last block
// may be shorter: 66150 frames in blocks of 1024 make 64 full blocks and one of 614 frames, or
// 4912 bytes. The function returns void because ASSERT_EQ needs that.
void RunBlocks(CAudioEffect* e, std::vector<float>& samples, int blockFrames) {
  for (size_t at = 0; at < samples.size(); at += size_t(blockFrames) * 2) {
    EffectCalcRequest request{samples.data() + at,
                              int(std::min(size_t(blockFrames) * 2, samples.size() - at) * 4), -1, g_fillContext,
                              nullptr};
    ASSERT_EQ(e->Calc(request), request.bytes);
  }
}

// The gain in dB of a steady tone of `frequency` Hz through `eq`, measured
// over the last second of 1.5 s (a whole number of periods).
double MeasureDb(CGraphicEQ* eq, int frequency) {
  // EXPECT rather than ASSERT, since a function that returns a value cannot use the fatal form.
  // Each measurement starts and stops playback itself, so one effect can be measured at many
  // frequencies in turn.
  EXPECT_EQ(StartFloatStereo(eq), 0);
  const int frames = 66150;
  std::vector<float> v(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i)
    v[size_t(i) * 2] = v[size_t(i) * 2 + 1] = float(1000.0 * std::sin(2 * kPi * frequency * i / 44100.0));
  RunBlocks(eq, v, 1024);
  double sum = 0;
  // The first 22050 frames are left out so that the filters' settling does not count.
  for (int i = frames - 44100; i < frames; ++i)
    sum += double(v[size_t(i) * 2]) * v[size_t(i) * 2] + double(v[size_t(i) * 2 + 1]) * v[size_t(i) * 2 + 1];
  eq->GlobalPlayStop();
  // Both channels are in the sum, hence twice 44100 values. The reference is the RMS of the input
  // sine, 1000 / sqrt(2) or about 707.1, so an output RMS of 1414.2 would read as 6.02 dB.
  const double rms = std::sqrt(sum / (2 * 44100.0));
  return 20 * std::log10(rms / (1000.0 / std::sqrt(2.0)));
}

// The band design from the textbook formulas, evaluated by scipy's freqz:
// peaking H = (1 + k)/2 + (1 - k)/2 A2(z), shelves H = 1 + K/2 (1 +- A1(z)).
const char* const kDesignScript = R"(
fs = 44100.0
vals = [float(x) for x in data]
nb = int(vals[0]); bands = [vals[1 + 4*i : 5 + 4*i] for i in range(nb)]
freqs = np.array(vals[1 + 4*nb:])
h = np.ones(len(freqs), dtype=complex)
for g, f, q, typ in bands:
    if g == 0: continue
    if typ == 0:
        k = 10 ** (g / 20); bw = f / q if g > 0 else 2 * f / q
        t = np.tan(np.pi * min(bw, fs * 0.499) / fs)
        c2 = (1 - t) / (1 + t); c1 = -np.cos(2 * np.pi * f / fs) * (1 + c2)
        a = [1, c1, c2]
        b = 0.5 * (1 + k) * np.array(a) + 0.5 * (1 - k) * np.array([c2, c1, 1])
    else:
        v = 10 ** (g / 20); K = v - 1; t = np.tan(np.pi * f / fs)
        if v >= 1: m = (t - 1) / (t + 1)
        elif typ == 2: m = (v * t - 1) / (v * t + 1)
        else: m = (t - v) / (t + v)
        a = [1, m]
        if typ == 2: b = [1 + K / 2 * (1 - m), m + K / 2 * (m - 1)]
        else: b = [1 + K / 2 * (1 + m), m + K / 2 * (1 + m)]
    _, hb = signal.freqz(b, a, worN=freqs, fs=fs)
    h *= hb
out(20 * np.log10(np.abs(h)))
)";

// One preset at one scale; `preset` only labels a failure, `presetIndex` does the choosing.
struct ResponseCase {
  const char* preset;
  int presetIndex;
  float scale;
};

TEST(GraphicEQ, ResponseMatchesTheBandDesign) {
  const int freqs[] = {30, 60, 100, 170, 240, 310, 450, 600, 800, 1000, 2000, 3000, 4500, 6000, 9000, 12000,
                       14000, 16000, 19000};
  const ResponseCase cases[] = {{"Comedian", 11, 1.0f}, {"Rock", 2, 1.6f}, {"Dance", 3, 0.4f}};
  for (const ResponseCase& c : cases) {
    SCOPED_TRACE(c.preset);
    CGraphicEQ* eq = NewEq();
    eq->ApplyPreset(c.presetIndex);
    eq->SetParamValueById(10, c.scale, true);
    // The script expects the band count, then gain, centre, Q and type for each band, then the
    // frequencies. Nine digits are enough to carry a float over unchanged.
    std::ostringstream in;
    in.precision(9);
    in << CGraphicEQ::kBands;
    // The script's types: 1 is the low shelf, 0 a peaking band, 2 the high shelf. They must stay
    // in the same band order as the centres. The script knows nothing of the scale, so the gains
    // are multiplied by it before they are sent.
    const float types[] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 2};
    const float centres[] = {60, 170, 310, 600, 800, 1000, 3000, 6000, 12000, 16000};
    for (int b = 0; b < CGraphicEQ::kBands; ++b)
      in << ' ' << eq->GetParamValueById(b) * c.scale << ' ' << centres[b] << " 1 " << types[b];
    for (int f : freqs)
      in << ' ' << f;
    const std::vector<double> expected = dsptest::PyNumbers(kDesignScript, in.str());
    ASSERT_EQ(expected.size(), std::size(freqs));
    for (size_t i = 0; i < std::size(freqs); ++i)
      EXPECT_NEAR(MeasureDb(eq, freqs[i]), expected[i], 0.05) << freqs[i] << " Hz";
    eq->Release();
  }
}

TEST(GraphicEQ, FlatBandsLeaveTheBlockUntouched) {
  CGraphicEQ* eq = NewEq();
  // A scale alone does not make the equaliser active, as zero gains stay zero when multiplied. The
  // samples must then come back exactly equal, not just close.
  eq->SetParamValueById(10, 1.6f, true);
  EXPECT_FALSE(eq->IsActive());
  ASSERT_EQ(StartFloatStereo(eq), 0);
  std::vector<float> v(4096);
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = float(std::sin(0.01 * double(i)) * 3000.0);
  const std::vector<float> input = v;
  RunBlocks(eq, v, 512);
  EXPECT_EQ(v, input);
  eq->SetParamValueById(4, 3.0f, true);
  EXPECT_TRUE(eq->IsActive());
  eq->SetBypass(true, 0, false);
  EXPECT_FALSE(eq->IsActive());
  eq->Release();
}

TEST(GraphicEQ, ScaleMultipliesTheBandGains) {
  CGraphicEQ* eq = NewEq();
  // 12.5 times 1.6 gives the 20 dB expected for band 9.
  eq->SetParamValueById(9, 12.5f, true);
  eq->SetParamValueById(10, 1.6f, true);
  EXPECT_FLOAT_EQ(eq->GetBandGain(9), 20.0f);
  EXPECT_FLOAT_EQ(eq->GetBandGain(0), 0.0f);
  eq->Release();
}

TEST(GraphicEQ, OnlyTheChangedBandIsDesignedAgain) {
  CGraphicEQ* eq = NewEq();
  int before[CGraphicEQ::kBands];
  for (int i = 0; i < CGraphicEQ::kBands; ++i)
    before[i] = eq->GetDesignCount(i);
  eq->SetParamValueById(3, 2.0f, true);
  for (int i = 0; i < CGraphicEQ::kBands; ++i)
    EXPECT_EQ(eq->GetDesignCount(i), before[i] + (i == 3 ? 1 : 0)) << i;
  // The scale enters every band's gain, so all ten are designed once more; band 3 stands at two
  // because of its own change before.
  eq->SetParamValueById(10, 1.2f, true);
  for (int i = 0; i < CGraphicEQ::kBands; ++i)
    EXPECT_EQ(eq->GetDesignCount(i), before[i] + (i == 3 ? 2 : 1)) << i;
  eq->Release();
}

TEST(GraphicEQ, PresetsAndNames) {
  CGraphicEQ* eq = NewEq();
  EXPECT_EQ(eq->GetPresetCount(), 13);
  EXPECT_EQ(eq->GetCurrentPresetIndex(), 0);
  eq->ApplyPreset(1);
  // Preset 1 is still recognised with these values, but a step of 0.15 in band 2, from 1.45 to
  // 1.3, is enough to lose it.
  const float moved[] = {0.05f, 2.08f, 1.45f, 1.0f, 0.55f, -0.05f, 1.0f, 2.15f, 2.3f, 3.07f};
  for (int b = 0; b < 10; ++b)
    eq->SetParamValueById(b, moved[b], true);
  EXPECT_EQ(eq->GetCurrentPresetIndex(), 1);
  eq->SetParamValueById(2, 1.3f, true);
  EXPECT_NE(eq->GetCurrentPresetIndex(), 1);
  EXPECT_STREQ(eq->GetParamNameById(7), L"eq band 7");
  EXPECT_STREQ(eq->GetParamNameById(10), L"dbScale");
  EXPECT_STREQ(eq->GetPresetDisplayNameByIndex(6), L"R&&B");
  EXPECT_EQ(eq->GetName(), L"Graph EQ");
  EXPECT_EQ(eq->GetModified(false), 1);
  eq->Release();

  // Created directly, because NewEq would already have switched it on.
  CAudioEffect* fresh = CreateEffect(101, nullptr);
  EXPECT_FALSE(fresh->IsEnabled());
  EXPECT_EQ(fresh->GetModified(false), 0);  // the factory's preset leaves it unmodified
  fresh->Release();
}

}  // namespace

namespace {

// 16-bit stereo goes through the 16-bit sections: the same filter as the
// float path to within the rounding of each section.
TEST(GraphicEQ, SixteenBitPathFollowsTheFloatPath) {
  // Both effects get the same two bands: 6 dB up at 1000 Hz and 4 dB down at 310 Hz.
  CGraphicEQ* eq16 = NewEq();
  CGraphicEQ* eqF = NewEq();
  for (CGraphicEQ* eq : {eq16, eqF}) {
    eq->SetParamValueById(5, 6.0f, true);
    eq->SetParamValueById(2, -4.0f, true);
  }
  AudioPlayFormat format;
  format.mode = kPlayModeDelayed;
  ASSERT_EQ(eq16->GlobalPlayStart(&format), 0);
  eq16->SetInfo(4, 6);
  eq16->SetInfo(5, 6);
  ASSERT_EQ(eq16->LocalPlayStart(0), 0);
  ASSERT_EQ(StartFloatStereo(eqF), 0);
  const int frames = 8192;
  std::vector<int16_t> s16(size_t(frames) * 2);
  std::vector<float> sF(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < 2; ++c) {
      // The left channel carries 11000 Hz and the right 1000 Hz. Both paths get the same rounded
      // whole numbers, so a difference at the end comes from the processing and not from the
      // input.
      const double x = 6000.0 * std::sin(2 * kPi * (c ? 1000.0 : 11000.0) * i / 44100.0);
      s16[size_t(i) * 2 + size_t(c)] = int16_t(std::lround(x));
      sF[size_t(i) * 2 + size_t(c)] = float(std::lround(x));
    }
  for (int at = 0; at < frames; at += 512) {
    // 512 frames of two 16-bit samples are 2048 bytes, and 8192 frames divide into 16 such blocks
    // with none left over.
    EffectCalcRequest r16{s16.data() + at * 2, 2048, -1, g_fillContext, nullptr};
    ASSERT_EQ(eq16->Calc(r16), 2048);
  }
  RunBlocks(eqF, sF, 512);
  double peak = 0;
  for (size_t i = 0; i < sF.size(); ++i) {
    ASSERT_NEAR(double(s16[i]), double(sF[i]), 3.0) << i;
    // Odd indexes are the right channel, and the first 2048 frames are skipped while the filters
    // settle. A boost of 6 dB nearly doubles 6000, so the limit of 9000 leaves room for the cut's
    // share.
    if (i % 2 == 1 && i > 4096)
      peak = std::max(peak, std::fabs(double(sF[i])));
  }
  EXPECT_GT(peak, 6000.0 * 1.5);  // boosted at 1 kHz (the 310 Hz cut takes a little)
  eq16->Release();
  eqF->Release();
}

}  // namespace
