// The reverb engine: programs and settings, derived values, the biquad
// designs against scipy (coefficients from the cookbook formulas, impulse
// responses through lfilter), and rendering's identities and stability.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/Reverb.h"
#include "dsp/tests/PyJudge.h"

namespace {

// Ties Construct and Destroy to scope, so an engine is torn down even when an ASSERT leaves the
// test early.
struct Engine {
  ReverbEngine e;
  Engine() { e.Construct(); }
  ~Engine() { e.Destroy(); }
  // May be called again on a running engine: tests do so after SetParameter to make the new
  // targets current at once, without waiting for the glide. The rate has to be stored before
  // SetSampleRate runs.
  void Start(int rate = 44100) {
    e.requestedRate = rate;
    e.SetSampleRate();
  }
};

// A baseline that tests vary field by field. The initialiser is positional, so reordering the
// fields of ReverbSettings would silently change what these numbers mean.
ReverbSettings Settings(int program) {
  return ReverbSettings{30, 2000, 0.5f, 0.5f, program, 0.3f, 0.5f, 0.5f, 1.0f, 0.5f, 0};
}

// Interleaved stereo, hence two floats per frame. The fixed seed repeats the same samples on each
// run, so a failure can be reproduced.
std::vector<float> Noise(size_t frames, unsigned seed, float amp = 0.5f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-amp, amp);
  std::vector<float> v(2 * frames);
  for (float& x : v) x = d(rng);
  return v;
}

TEST(DspReverb, ConstructionLoadsRoomA) {
  Engine r;
  EXPECT_STREQ(r.e.programName, "room A");
  EXPECT_STREQ(r.e.bank->name, "- init -");
  const float defaults[17] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0, 0.5f, 0, 0, 1, 0};
  for (int i = 0; i < 17; ++i) {
    EXPECT_FLOAT_EQ(r.e.target[i], defaults[i]) << i;
    EXPECT_FLOAT_EQ(r.e.bank->values[i], defaults[i]) << i;
  }
  EXPECT_FALSE(r.e.prepared);
  EXPECT_EQ(r.e.tankKind, 0);
  // Distances in samples: 5.09 m at 333 m/s and 44.1 kHz.
  EXPECT_EQ(r.e.channel[0].erSamples[0], static_cast<int>(5.09f / 333 * 44100));
}

TEST(DspReverb, SettingsApplyOnlyWhatChanged) {
  Engine r;
  r.Start();
  ReverbSettings s = Settings(3);
  s.cutoff = 0.3f;
  EXPECT_TRUE(r.e.ApplySettings(s, 44100));
  EXPECT_STREQ(r.e.programName, "hall A");
  EXPECT_FLOAT_EQ(r.e.target[7], 0.7f);
  EXPECT_FLOAT_EQ(r.e.target[8], 0.3f);
  EXPECT_FLOAT_EQ(r.e.target[10], 0.7f);
  // The first two settings arrive scaled to fractions: 30 / 50 = 0.6 here, and 2000 / 10000 = 0.2
  // on the next line.
  EXPECT_FLOAT_EQ(r.e.target[1], 30 / 50.0f);
  EXPECT_FLOAT_EQ(r.e.target[2], 0.2f);
  // The same settings again: nothing is reloaded or set.
  r.e.earlyGains[0] = 99.0f;
  // These two planted values match neither the settings nor the program, so their survival shows
  // that the second call skipped both the program load and the parameter updates.
  r.e.target[6] = 0.123f;
  r.e.ApplySettings(s, 44100);
  EXPECT_FLOAT_EQ(r.e.earlyGains[0], 99.0f);
  EXPECT_FLOAT_EQ(r.e.target[6], 0.123f);
  // A new program number reloads the program's values.
  s.program = 8;
  r.e.ApplySettings(s, 44100);
  EXPECT_STREQ(r.e.programName, "spring B");
  // The planted 99 is gone, which proves the program's gains were loaded again.
  EXPECT_FLOAT_EQ(r.e.earlyGains[0], 1.0f);
  s.program = 42;  // clamped to the last program
  r.e.ApplySettings(s, 44100);
  EXPECT_STREQ(r.e.programName, "spring B");
  s.fullDry = 1;
  r.e.ApplySettings(s, 44100);
  EXPECT_TRUE(r.e.fullDry);
}

TEST(DspReverb, DecayFeedback) {
  Engine r;
  r.Start();
  r.e.SetParameter(2, 20 / 10000.0f);
  r.Start();  // copies the targets to the current values
  // The expected value has the form 3g / (1 + 2g) with g = 0.1 + 0.88p. For p = 0.002, g = 0.10176
  // and the result is about 0.2537; for p = 1, g = 0.98 gives about 0.9932, still below 1.
  EXPECT_NEAR(r.e.feedback, 0.10176 / 1.20352 * 3, 1e-5);
  EXPECT_NEAR(r.e.feedback, 0.2537, 1e-4);
  r.e.SetParameter(2, 1.0f);
  r.Start();
  EXPECT_NEAR(r.e.feedback, 0.98 / 2.96 * 3, 1e-5);
}

TEST(DspReverb, LinesFollowTheRate) {
  Engine r;
  r.Start(48000);
  const float ratio = 48000.0f / 44100.0f;
  const int base[4] = {281, 443, 757, 1117};
  for (int j = 0; j < 4; ++j) {
    // Channel 1's lines are 23 samples longer at 44.1 kHz, and the 23 is added before scaling. For
    // j = 0 at 48 kHz, 304 * 1.0884 truncates to 330, against 305 for channel 0.
    EXPECT_EQ(r.e.channel[1].diffusers[j].distance, static_cast<int>((base[j] + 23) * ratio)) << j;
    EXPECT_EQ(r.e.channel[0].diffusers[j].distance, static_cast<int>(base[j] * ratio)) << j;
  }
  // Capacities are the truncated length plus one: 2179 scales to 2371.7, so the line holds 2372
  // samples.
  EXPECT_EQ(r.e.channel[0].diffusers[0].capacity, static_cast<int>(2179 * ratio) + 1);
  EXPECT_EQ(r.e.channel[0].predelay.capacity, static_cast<int>(40.0f / 333 * 48000) + 1);
  // A tap whose scaled distance exceeds the line is clamped to its capacity.
  r.e.channel[0].erSamples[7] = 1000000;
  // The planted distance reaches the tap only through Derive, which works out the taps from
  // erSamples.
  r.e.Derive(1);
  EXPECT_EQ(r.e.channel[0].early.taps[7], r.e.channel[0].early.capacity);
  // Predelay: ((high - low) x c0^2 + low) m at 333 m/s.
  r.e.current[0] = 1.0f;
  r.e.Derive(0);
  // With c0 = 1 the formula gives its high end, 10 m, which is 1441 samples at 48 kHz.
  EXPECT_EQ(r.e.channel[0].predelay.distance, static_cast<int>(10.0f / 333 * 48000));
}

// Compares impulse responses, not coefficients, so the filter's own scaling and storage of them do
// not matter; lfilter divides by a[0] itself. Only the type is sent to the script: the frequency,
// Q, gain and rate are written out again there and must be changed together with the fields set
// below.
TEST(DspReverb, BiquadDesignsEqualTheCookbookThroughScipy) {
  for (int type = 0; type <= 7; ++type) {
    SCOPED_TRACE(type);
    BiquadFilter f;
    f.type = type;
    f.f = 2500;
    f.q = 0.8;
    f.gain = 6;
    f.sampleRate = 44100;
    f.Design();
    std::vector<double> impulse;
    // The filter carries state from call to call, so the unit sample goes in first and zeros
    // follow. A fresh filter for each type keeps one response out of the next.
    for (int n = 0; n < 64; ++n) impulse.push_back(f.Process(n == 0 ? 1.0 : 0.0));
    const std::vector<double> ref = dsptest::PyNumbers(
        "t = int(data[0]); f0, Q, G, fs = 2500.0, 0.8, 6.0, 44100.0\n"
        "w = 2 * np.pi * f0 / fs; s = np.sin(w); c = np.cos(w)\n"
        "al = np.sinh(np.log(2) / 2 * Q * w / s) * s\n"
        "A = 10 ** (G / 40)\n"
        "a = [1 + al, -2 * c, 1 - al]\n"
        "r = np.sqrt(A) * s / Q\n"
        "if t == 0: b = [(1 - c) / 2, 1 - c, (1 - c) / 2]\n"
        "elif t == 1: b = [s / 2, 0, -s / 2]\n"
        "elif t == 2: b = [(1 + c) / 2, -(1 + c), (1 + c) / 2]\n"
        "elif t == 3:\n"
        "    b = [A * ((A + 1) - (A - 1) * c + r), 2 * A * ((A - 1) - (A + 1) * c), A * ((A + 1) - (A - 1) * c - r)]\n"
        "    a = [(A + 1) + (A - 1) * c + r, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - r]\n"
        "elif t == 4:\n"
        "    ap = 0.375 * Q * w\n"
        "    b = [1 + ap * A, -2 * c, 1 - ap * A]; a = [1 + ap / A, -2 * c, 1 - ap / A]\n"
        "elif t == 5:\n"
        "    b = [A * ((A + 1) + (A - 1) * c + r), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - r)]\n"
        "    a = [(A + 1) - (A - 1) * c + r, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - r]\n"
        "elif t == 6:\n"
        "    K = np.tan(w / 2)\n"
        "    b = [K * K, 2 * K * K, K * K]; a = [1 + K / Q + K * K, 2 * (K * K - 1), 1 - K / Q + K * K]\n"
        "else: b = [1, -2 * c, 1]\n"
        "x = np.zeros(64); x[0] = 1\n"
        "out(signal.lfilter(b, a, x))\n",
        std::to_string(type));
    ASSERT_EQ(ref.size(), impulse.size());
    for (size_t n = 0; n < ref.size(); ++n) ASSERT_NEAR(impulse[n], ref[n], 1e-9) << n;
  }
}

// The size argument counts bytes, 8 for each stereo float frame. A null buffer or a zero size
// returns false, while a cleared flag returns true and leaves the samples alone.
TEST(DspReverb, RenderRefusalsAndChunks) {
  Engine r;
  r.Start();
  EXPECT_FALSE(r.e.Render(nullptr, 64, true, true));
  std::vector<float> buf = Noise(200, 1);
  const std::vector<float> before = buf;
  EXPECT_FALSE(r.e.Render(buf.data(), 0, true, true));
  EXPECT_TRUE(r.e.Render(buf.data(), 400, true, false));  // a flag off: untouched
  EXPECT_EQ(buf, before);
  // 8 bytes: exactly one frame.
  EXPECT_TRUE(r.e.Render(buf.data(), 8, true, true));
  EXPECT_NE(buf[0], before[0]);
  EXPECT_EQ(std::vector<float>(buf.begin() + 2, buf.end()), std::vector<float>(before.begin() + 2, before.end()));
  // 200 frames: chunks of 64, 64, 64, 8; the offset flips each chunk.
  const float offset = r.e.offset;
  r.e.Render(buf.data(), 200 * 8, true, true);
  // Four chunks flip the sign an even number of times, so the offset is back where it was and
  // still serves as the reference for the next check.
  EXPECT_EQ(r.e.offset, offset);
  // 130 frames split into 64, 64 and 2, an odd number of flips.
  r.e.Render(buf.data(), 130 * 8, true, true);  // three chunks
  EXPECT_EQ(r.e.offset, -offset);
}

TEST(DspReverb, DryWetAndWidthIdentities) {
  Engine r;
  r.Start();
  r.e.SetParameter(6, 0.0f);
  // Makes the dry mix current before rendering; otherwise the value would glide towards 0 and the
  // exact comparison below would fail.
  r.Start();
  std::vector<float> buf = Noise(64, 2);
  const std::vector<float> in = buf;
  // Saved before rendering, because the sign flips with the chunk. The 64 frames make a single
  // chunk, so one offset applies to all samples.
  const float offset = r.e.offset;
  r.e.Render(buf.data(), 64 * 8, true, true);
  for (size_t i = 0; i < buf.size(); ++i) ASSERT_EQ(buf[i], in[i] + offset) << i;

  // Fully wet, width 0: both sides carry the same sum; full dry adds the input.
  r.e.SetParameter(6, 1.0f);
  r.e.SetParameter(5, 0.0f);
  r.Start();
  std::vector<float> x = Noise(4096, 3);
  r.e.Render(x.data(), 4096 * 8, true, true);
  // Two silent channels would also be equal, so the test needs proof that something was rendered.
  bool nonZero = false;
  for (size_t k = 0; k < 4096; ++k) {
    ASSERT_FLOAT_EQ(x[2 * k], x[2 * k + 1]) << k;
    nonZero |= x[2 * k] != 0.0f;
  }
  EXPECT_TRUE(nonZero);
}

TEST(DspReverb, GlideMovesOnlyPastTheThreshold) {
  Engine r;
  r.Start();
  r.e.target[3] = r.e.current[3] + 0.0009f;
  r.e.target[4] = r.e.current[4] + 0.5f;
  // Taken before rendering, which changes the current values.
  const float c3 = r.e.current[3], c4 = r.e.current[4];
  std::vector<float> buf = Noise(64, 4);
  r.e.Render(buf.data(), 64 * 8, true, true);
  EXPECT_EQ(r.e.current[3], c3);
  // One 64-frame chunk moves the value by 1/110 of the remaining distance: 0.5 / 110 is about
  // 0.0045. The 0.0009 gap above is under the threshold and must leave its value exactly as it
  // was.
  EXPECT_NEAR(r.e.current[4], c4 + 0.5f / 110, 1e-6);
}

TEST(DspReverb, EveryProgramStaysBounded) {
  for (int rate : {44100, 48000}) {
    for (int program = 1; program <= 8; ++program) {
      SCOPED_TRACE(testing::Message() << rate << " program " << program);
      // A new engine for each combination, so no tail from one program leaks into the next.
      Engine r;
      r.Start(rate);
      ReverbSettings s = Settings(program);
      // 10000 scales to 1.0, the setting that gives the 0.9932 feedback in DecayFeedback, so a
      // loop that grows has its best chance to show.
      s.reverbTime = 10000;
      s.dryWet = 1;
      r.e.ApplySettings(s, static_cast<float>(rate));
      r.Start(rate);
      // Noise takes frames, so this is two seconds, or 4 * rate floats. The first rate floats are
      // rate / 2 frames, which is the half second of input kept below.
      std::vector<float> x = Noise(static_cast<size_t>(rate) * 2, static_cast<unsigned>(program));
      // Half a second of input, then silence to hear the tail out.
      std::fill(x.begin() + rate, x.end(), 0.0f);
      r.e.Render(x.data(), static_cast<uint32_t>(x.size() * 4), true, true);
      double energy = 0, tail = 0;
      for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_TRUE(std::isfinite(x[i])) << i;
        ASSERT_LT(std::fabs(x[i]), 50.0f) << i;
        energy += double(x[i]) * x[i];
        if (i >= static_cast<size_t>(rate)) tail += double(x[i]) * x[i];
      }
      EXPECT_GT(energy, 0.0);
      EXPECT_GT(tail, 0.0);  // the room rings on after the input stops
    }
  }
}

// The inputs lie on both sides of 0.71, where the curve starts to bend, and go up to 1e30 to catch
// overflow. Negating the input must negate the output exactly.
TEST(DspReverb, SpringSaturatorStaysWithinOne) {
  for (float x : {0.0f, 0.5f, 0.71f, 0.72f, 1.0f, 3.0f, 100.0f, 1e30f}) {
    EXPECT_LE(std::fabs(ReverbSaturate(x)), 1.0f) << x;
    EXPECT_EQ(ReverbSaturate(-x), -ReverbSaturate(x));
  }
  EXPECT_EQ(ReverbSaturate(0.5f), 0.5f);
  // Above the bend the excess is compressed: at 1.0 it is 0.29, halved to 0.145, giving 0.855.
  EXPECT_NEAR(ReverbSaturate(1.0f), 0.71f + 0.29f / (0.29f / 0.29f + 1), 1e-6);
}

}  // namespace
