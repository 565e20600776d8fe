// The dynamics gain table against numpy's evaluation of the static curve
// in the level domain (segments, make-up gain, limiter, gate, soft knee),
// the set-up's guards, automatic shaping and the side-chain high-pass
// against scipy.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dsp/Dynamics.h"
#include "dsp/tests/PyJudge.h"

namespace {

// Field order is part of the contract: the cases fill this struct by position, and the eight
// floats from center to soft go to the script in the same order, where they are unpacked as ct,
// et, r, er, th, lt, g and soft.
struct CurveParams {
  const char* name;
  int typ;
  float center, expan_thres, ratio, expan_ratio, threshold, limit_thres, comp_gain, soft;
};

// The state is zeroed first, so the result depends on these nine settings alone and not on stack
// contents; comp_mode and the time constants therefore stay 0.
DynamicsState Make(const CurveParams& p) {
  DynamicsState s;
  std::memset(&s, 0, sizeof s);
  s.typ = p.typ;
  s.center = p.center;
  s.expan_thres = p.expan_thres;
  s.ratio = p.ratio;
  s.expan_ratio = p.expan_ratio;
  s.threshold = p.threshold;
  s.limit_thres = p.limit_thres;
  s.comp_gain = p.comp_gain;
  s.soft = p.soft;
  return s;
}

// The static curve as output level over input level -i/2.5 dB: make-up
// gain below the lower knee, the two slopes above it, the output never
// above 0 dB, the limiter's ceiling from its input on, the gate below the
// threshold, then the soft knee's two smoothing passes.
const char* kCurveScript = R"PY(
typ = int(data[0])
ct, et, r, er, th, lt, g, soft = [float(v) for v in data[1:9]]
idx = lambda L: min(255, max(0, int(-2.5 * L)))
lev = np.array([-i / 2.5 for i in range(256)])
y = lev + g
if typ == 2:
    t = max(th, -80.0)
    w = g + ct - (ct - t) * r
    v = (-80 - (g + ct)) / r + ct if w < -80 else t
    A = g + v if ct < v else max(w, -80)
    Li = lt - g
    if ct >= Li:
        Li = v - (A - lt) / r
    for i in range(idx(ct), idx(th) + 1):
        y[i] = ct + g + (lev[i] - ct) * r
elif abs(ct - et) < 1e-6:
    Li = lt - g
elif ct > et:
    A = (ct - et) * er + g + et
    for i in range(idx(ct), idx(et) + 1):
        y[i] = et + g + (lev[i] - et) * er
    for i in range(0, idx(ct) + 1):
        y[i] = A + (lev[i] - ct) / r
    Li = (lt - A) * r + ct if lt > A else ((lt - (g + et)) / er + et if lt > g + et else lt - g)
else:
    A = (et - ct) / r + g + ct
    for i in range(idx(et), idx(ct) + 1):
        y[i] = ct + g + (lev[i] - ct) / r
    for i in range(0, idx(et) + 1):
        y[i] = A + (lev[i] - et) * er
    Li = (lt - A) / er + et if lt > A else ((lt - (g + ct)) * r + ct if lt > g + ct else lt - g)
y = np.minimum(y, 0.0)
for i in range(0, min(int(-2.5 * Li), 255) + 1):
    y[i] = lt
gain = 10 ** ((y - lev) / 20)
if th > -100:
    gain[idx(th):] = 0
if soft > 1:
    o = np.where(gain > 0, y, -107.0)
    S = np.zeros(256)
    c = o[255]
    for i in range(255, -1, -1):
        c = c + (o[i] - c) / soft
        S[i] = c
    th = min(max(th, -100.0), 0.0)
    t = S[0]
    i = 0
    while i <= 255 and i <= -2.5 * th:
        t = t + (S[i] - t) / soft
        gain[i] = 10 ** ((t - lev[i]) / 20)
        i += 1
out(gain)
)PY";

TEST(DspDynamicsCurve, TableEqualsTheStaticCurve) {
  // A threshold of -100 keeps the script's gate off and a soft of 1 skips its smoothing, so the
  // plain cases test the segments alone. Traced for the first case: the upper segment starts from
  // A = 20 x 1.5 + 6 - 40 = -4 dB at input -20, and rises by 1/4 dB per dB. It meets the ceiling
  // of -3 at Li = (-3 + 4) x 4 - 20 = -16 dB, so entries 0 to 40 hold -3 dB output.
  const CurveParams cases[] = {
      {"compressor over expander", 1, -20, -40, 4, 1.5f, -100, -3, 6, 1},
      {"compressor below expander knee", 4, -30, -10, 2, 0.5f, -60, -1, 0, 1},
      {"downward expander", 2, -20, 0, 2, 1, -50, -2, 3, 1},
      {"downward expander, deep", 2, -10, 0, 3, 1, -90, 0, 0, 1},
      {"downward expander into the ceiling", 2, -4, 0, 2, 1, -40, -6, 3, 1},
      {"equal knees with gain", 1, -10, -10, 2, 2, -100, -6, -3, 1},
      {"make-up gain into the ceiling", 1, -24, -60, 3, 1.2f, -100, 0, 12, 1},
      {"soft knee", 1, -20, -40, 4, 1.5f, -70, -3, 6, 3},
      {"soft knee, expander", 2, -25, 0, 2, 1, -60, -1, 2, 2},
  };
  for (const CurveParams& p : cases) {
    SCOPED_TRACE(p.name);
    DynamicsState s = Make(p);
    // The table is built straight from the filled state without SetupDynamics, so no automatic
    // shaping can change the parameters before they are compared.
    BuildDynamicsCurve(&s);
    // The script reads typ with int() and the rest with float(), so typ is sent as an integer,
    // followed by the eight floats.
    const std::vector<double> ref = dsptest::PyNumbers(
        kCurveScript, std::to_string(p.typ) + " " +
                          dsptest::ToText(std::vector<float>{p.center, p.expan_thres, p.ratio, p.expan_ratio,
                                                             p.threshold, p.limit_thres, p.comp_gain, p.soft}));
    // Any other count would let ref[i] below read past the end of the vector.
    ASSERT_EQ(ref.size(), 256u);
    for (int i = 0; i < 256; ++i) {
      // The tolerance is absolute up to gain 1 and relative above it: a gain of 4 may differ by
      // 8e-4, while a gated entry of 0 may still differ by 2e-4.
      ASSERT_NEAR(s.gainTable[i], ref[i], 2e-4 * std::max(1.0, ref[i])) << "entry " << i;
      // Output never above 0 dB.
      ASSERT_LE(20 * std::log10(std::max(s.gainTable[i], 1e-30f)) - i / 2.5, 1e-3) << "entry " << i;
    }
  }
}

TEST(DspDynamicsCurve, NeutralSettingsGiveUnityAndTheGateZeroes) {
  DynamicsState s = Make({"neutral", 1, 0, 0, 1, 1, -100, 0, 0, 1});
  BuildDynamicsCurve(&s);
  // With both knees at 0 dB, ratios of 1, no make-up gain and the ceiling at 0 dB, output equals
  // input at every level, so each gain is 1.
  for (int i = 0; i < 256; ++i) ASSERT_FLOAT_EQ(s.gainTable[i], 1.0f) << i;
  s.threshold = -40;
  BuildDynamicsCurve(&s);
  // The gate begins at entry 2.5 x 40 = 100 and includes it; entry 99, at -39.6 dB, is still open.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(s.gainTable[i] == 0.0f, i >= 100) << i;
  EXPECT_FLOAT_EQ(s.gateLevelCopy, -40);
  EXPECT_FLOAT_EQ(s.displayFloor, -80);
  EXPECT_FLOAT_EQ(s.limitPointOut, 0);
  // The raw table is the one before the soft knee.
  s.soft = 2;
  // A threshold of -130 lies below the range that the soft knee accepts. Make-up gain 3 with a
  // ceiling of -1 puts a corner at input -1 - 3 = -4 dB, entry 10, which gives the smoothing
  // something to change.
  s.threshold = -130;
  s.comp_gain = 3;
  s.limit_thres = -1;
  BuildDynamicsCurve(&s);
  EXPECT_FLOAT_EQ(s.threshold, -100);  // clamped by the soft knee
  bool differs = false;
  // One differing entry is enough; the test doesn't demand that smoothing moves every value.
  for (int i = 0; i < 256; ++i) differs |= s.rawGainTable[i] != s.gainTable[i];
  EXPECT_TRUE(differs);
}

TEST(DspDynamicsSetup, CoefficientsAndZeroTimes) {
  struct Case { int16_t mode; float attack, release; int a; int interval; };
  for (const Case c : {Case{1, 10, 100, 2, 4}, Case{1, 50, 200, 0, 16}, Case{2, 0, 0, 2, 1}, Case{1, 0, 0, 0, 2},
                       Case{7, 0, 0, 2, 1}, Case{7, 20, 300, 2, 4}}) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.attack << " " << c.release << " " << c.a);
    DynamicsState s;
    std::memset(&s, 0, sizeof s);
    s.time_mode = c.mode;
    s.attack = c.attack;
    s.release = c.release;
    // The static curve divides by its ratios, so a zeroed state needs them set to 1 before the
    // set-up runs.
    s.ratio = s.expan_ratio = 1;
    s.threshold = -100;
    s.soft = 1;
    SetupDynamics(&s, c.a);
    EXPECT_EQ(s.updateInterval, c.interval);
    // A time of 0 makes log(1 + t / 1000) zero, and a plain division by it would give an infinite
    // coefficient. The cases with zero attack and release show that the set-up avoids this for all
    // six coefficients.
    for (float v : {s.attackCoef, s.releaseCoef, s.limiterRiseCoef, s.limiterFallCoef, s.gainRiseCoef, s.gainFallCoef}) {
      EXPECT_TRUE(std::isfinite(v));
      EXPECT_GT(v, 0.0f);
    }
    if (c.attack > 0) {
      // An a of 0 counts as 2 here, so both give a rate of 88200. For 10 ms the coefficient is 8.8
      // / 88200 / ln(1.01), about 0.01003.
      const double W = c.a ? c.a : 2;
      EXPECT_NEAR(s.attackCoef, 8.8 / (W * 44100) / std::log(1 + c.attack / 1000.0), 1e-9);
    }
    if (c.mode == 7) {
      EXPECT_FLOAT_EQ(s.gateHysteresis, 5);
    }
  }
  // Ramp modes: lengths in samples, doubled for a = 0.
  DynamicsState r;
  std::memset(&r, 0, sizeof r);
  r.time_mode = 3;
  r.attack = 5;
  r.release = 50;
  r.center = -6;
  SetupDynamics(&r, 0);
  // 5 ms at 88200 samples per second is 441 and 50 ms is 4410. The look-ahead takes the attack
  // length.
  EXPECT_FLOAT_EQ(r.attackCoef, 441);
  EXPECT_FLOAT_EQ(r.releaseCoef, 4410);
  EXPECT_EQ(r.lookAheadLength, 441);
  EXPECT_NEAR(r.centerLinear, 0.501187f, 1e-5);
}

TEST(DspDynamicsSetup, AutoShapingGivesFiniteCurvesForEveryModel) {
  for (int typ = 1; typ <= 7; ++typ) {
    // Center 0 dB is the edge case: its linear value is 1 and its logarithm 0, so a division by
    // either the level or its logarithm would show up as a non-finite result.
    for (float center : {-20.0f, 0.0f}) {
      SCOPED_TRACE(testing::Message() << "typ " << typ << " center " << center);
      DynamicsState s;
      std::memset(&s, 0, sizeof s);
      s.typ = typ;
      s.time_mode = 1;  // not a ramp mode: the linear knee is still set up
      s.attack = 10;
      s.release = 100;
      s.center = center;
      s.expan_thres = -40;
      s.ratio = 3;
      s.expan_ratio = 1;
      s.threshold = -100;
      s.soft = 1;
      s.comp_mode = 1;
      SetupDynamics(&s, 2);
      // The set-up replaces the requested 1 by 2, so the field doesn't keep the caller's value.
      EXPECT_EQ(s.comp_mode, 2);
      for (int i = 0; i < 256; ++i) ASSERT_TRUE(std::isfinite(s.gainTable[i])) << i;
      for (float v : {s.center, s.expan_thres, s.ratio, s.expan_ratio, s.comp_gain, s.limit_thres, s.soft}) {
        EXPECT_TRUE(std::isfinite(v));
      }
    }
  }
}

TEST(DspDynamicsSetup, FitFollowsTheCompressorModel) {
  DynamicsState s;
  std::memset(&s, 0, sizeof s);
  s.typ = 1;
  s.time_mode = 1;
  s.attack = 10;
  s.release = 100;
  s.center = -20;
  s.ratio = 4;
  s.expan_ratio = 1;
  s.expan_thres = -40;
  s.threshold = -100;
  s.soft = 1;
  s.comp_mode = 1;
  SetupDynamics(&s, 2);
  // The fitted table against the model gains it was fitted to.
  double err = 0, model = 0;
  for (int i = 1; i < 256; ++i) {
    // ModelGain takes its input level from the state, so this must be set before each call. The
    // exponent -i/50 is the table's level of -i/2.5 dB in linear form: entry 50 gives 0.1, which
    // is -20 dB.
    s.modelLevel = static_cast<float>(std::pow(10.0, -i / 50.0));
    const double r = ModelGain(&s);
    err += (r - s.gainTable[i]) * (r - s.gainTable[i]);
    model += r * r;
  }
  // The bound is on squared sums: 5 percent of the model's energy allows an RMS error of about 22
  // percent of the model's RMS.
  EXPECT_LT(err, 0.05 * model);
  EXPECT_FLOAT_EQ(s.threshold, -100);
}

TEST(DspDynamicsHighPass, EqualsScipyButterworthAndFiltersSines) {
  DynamicsState s;
  std::memset(&s, 0, sizeof s);
  // The pair 2 and 44100 means a design rate of 88200, which is why the scipy call normalises 1000
  // Hz by 88200 / 2.
  DesignDynamicsHighPass(&s, 1000, 2, 44100);
  const std::vector<double> ref = dsptest::PyNumbers(
      "b, a = signal.butter(2, 1000 / (88200 / 2), 'high')\n"
      "out(np.concatenate([b, a[1:]]))\n"
      "w, H = signal.freqz(b, a, worN=[2 * np.pi * f / 88200 for f in (300, 1000, 5000)])\n"
      "out(np.abs(H))\n");
  // Five coefficients come first, then the three magnitudes, which is why the sine check reads
  // ref[5 + k].
  ASSERT_EQ(ref.size(), 8u);
  EXPECT_NEAR(s.hpB0, ref[0], 1e-6);
  EXPECT_NEAR(s.hpB1, ref[1], 1e-6);
  EXPECT_NEAR(s.hpB2, ref[2], 1e-6);
  EXPECT_NEAR(s.hpA1, ref[3], 1e-6);
  EXPECT_NEAR(s.hpA2, ref[4], 1e-6);
  // Run sines through the sample path and measure their steady amplitude.
  const double freqs[3] = {300, 1000, 5000};
  for (int k = 0; k < 3; ++k) {
    DesignDynamicsHighPass(&s, 1000, 2, 44100);
    double peak = 0;
    for (int n = 0; n < 88200; ++n) {
      // Offset phase keeps every input above the path's 1e-4 silence floor.
      const float x = static_cast<float>(0.5 * std::sin(2 * M_PI * freqs[k] * n / 88200 + 0.3));
      const float y = DynamicsBiquad(&s, x);
      // The first half second is left out so that the filter's start-up transient can't set the
      // peak.
      if (n > 44100) peak = std::max(peak, std::fabs(double(y)));
    }
    EXPECT_NEAR(peak / 0.5, ref[5 + k], 0.01) << freqs[k];
  }
  // Inputs below the floor clear the filter and give 0.
  EXPECT_EQ(DynamicsBiquad(&s, 5e-5f), 0.0f);
  // The filter had just run a 5000 Hz sine, so zeros here come from the silent input.
  EXPECT_EQ(s.hpW1, 0.0f);
  EXPECT_EQ(s.hpW2, 0.0f);
}

TEST(DspDynamicsSetup, ResetPrimesAndSetsTheCeiling) {
  DynamicsState s;
  std::memset(&s, 0, sizeof s);
  s.limit_thres = -6;
  // The look-ahead length must be in place before the reset, because the hold counter is loaded
  // from it.
  s.lookAheadLength = 77;
  ResetDynamics(&s);
  EXPECT_EQ(s.holdCounter, 77);
  EXPECT_FLOAT_EQ(s.prevHeldPeak, -1);
  EXPECT_FLOAT_EQ(s.rampGain, 1);
  // The ceiling is on the 16-bit sample scale: -6 dB is 0.501187, so 32767 becomes about 16422.4.
  // The held peaks are primed with this value, so it has to be computed before them.
  EXPECT_NEAR(s.limiterCeiling, 32767 * 0.501187, 0.1);
  EXPECT_FLOAT_EQ(s.limiter[3].heldPeak, s.limiterCeiling);
  EXPECT_FLOAT_EQ(s.limiter[0].currentGain, 1);
}

}  // namespace
