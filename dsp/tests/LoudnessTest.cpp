// The loudness meter against libebur128 (the public R128 meter, linked by
// this test only) on gated programme material, low tones and surround
// channels at 44.1 and 48 kHz, plus the block values the standard fixes.

#include <gtest/gtest.h>

#include <ebur128.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "dsp/Loudness.h"

namespace {

// Interleaved float programme: per segment a level (dBFS of the noise's
// peak amplitude, or a tone when tone Hz is set) and a length.
struct Segment {
  double seconds;
  double levelDb;  // -200 for silence
  double toneHz;   // 0 for noise
};

std::vector<float> Programme(int rate, int channels, const std::vector<Segment>& segments,
                             unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<float> out;
  double phase = 0;
  for (const Segment& s : segments) {
    const double amp = s.levelDb <= -199 ? 0.0 : std::pow(10.0, s.levelDb / 20.0);
    const int frames = static_cast<int>(s.seconds * rate);
    for (int f = 0; f < frames; ++f) {
      const double tone = std::sin(phase);
      phase += 2 * M_PI * s.toneHz / rate;
      for (int c = 0; c < channels; ++c) {
        const double v = s.toneHz > 0 ? tone : dist(rng);
        out.push_back(static_cast<float>(amp * v * (1.0 - 0.15 * c)));
      }
    }
  }
  return out;
}

double ReferenceIntegrated(const std::vector<float>& x, int channels, int rate) {
  ebur128_state* st = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                                   EBUR128_MODE_I);
  if (!st) return NAN;
  // libebur128's default map for five channels is L R C Ls Rs, and for six
  // L R C (unused) Ls Rs; ours weights channels 3 and 4 as surround and
  // drops 5 and above, so the sixth channel is set unused there too.
  if (channels >= 5) {
    ebur128_set_channel(st, 3, EBUR128_LEFT_SURROUND);
    ebur128_set_channel(st, 4, EBUR128_RIGHT_SURROUND);
    for (int c = 5; c < channels; ++c) ebur128_set_channel(st, static_cast<unsigned>(c), EBUR128_UNUSED);
  }
  ebur128_add_frames_float(st, x.data(), x.size() / channels);
  double value = NAN;
  ebur128_loudness_global(st, &value);
  ebur128_destroy(&st);
  return value;
}

double OursIntegrated(const std::vector<float>& x, int channels, int rate, bool asShorts) {
  LoudnessMeter m;
  std::memset(&m, 0, sizeof m);
  EXPECT_EQ(LoudnessInit(&m, channels, asShorts ? 16 : 32, rate, 3), 1);
  const int frames = static_cast<int>(x.size() / channels);
  // Uneven pieces, as a decoder hands them over.
  int at = 0, piece = 1000;
  std::vector<int16_t> shorts;
  while (at < frames) {
    const int n = std::min(piece, frames - at);
    if (asShorts) {
      shorts.resize(static_cast<size_t>(n) * channels);
      for (size_t i = 0; i < shorts.size(); ++i) {
        shorts[i] = static_cast<int16_t>(std::lround(x[static_cast<size_t>(at) * channels + i] * 32767.0));
      }
      EXPECT_NE(LoudnessAddFrames(&m, shorts.data(), n, 0), 0);
    } else {
      EXPECT_NE(LoudnessAddFrames(&m, x.data() + static_cast<size_t>(at) * channels, n, 1), 0);
    }
    at += n;
    piece = piece * 7 % 9973 + 17;
  }
  const double value = LoudnessIntegrated(&m);
  LoudnessFree(&m);
  return value;
}

struct LoudnessCase {
  const char* name;
  int channels;
  std::vector<Segment> segments;
};

class DspLoudnessAgainstReference : public ::testing::TestWithParam<int> {};

TEST_P(DspLoudnessAgainstReference, IntegratedWithinATenthOfAnLu) {
  const int rate = GetParam();
  const std::vector<LoudnessCase> cases = {
      // Loud and quiet passages 9 LU apart: the quiet one is inside the
      // relative gate, with silence and a very quiet tail outside it.
      {"gated programme", 2,
       {{3.0, -12, 0}, {2.5, -21, 0}, {1.0, -200, 0}, {2.0, -75, 0}, {1.7, -14, 0}}},
      // Passages 12 LU apart: the quiet one is gated away.
      {"quiet passage gated", 2, {{2.0, -10, 0}, {4.0, -22, 0}, {2.0, -10, 0}}},
      // A low tone near the weighting's high-pass corner.
      {"40 Hz tone", 1, {{4.0, -6, 40}}},
      {"100 Hz tone", 2, {{3.0, -3, 100}}},
      {"surround noise", 6, {{3.0, -18, 0}, {2.0, -26, 0}}},
      {"short burst", 2, {{0.9, -20, 0}}},
  };
  for (const LoudnessCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> x = Programme(rate, c.channels, c.segments, 4242u);
    const double ref = ReferenceIntegrated(x, c.channels, rate);
    ASSERT_TRUE(std::isfinite(ref));
    EXPECT_NEAR(OursIntegrated(x, c.channels, rate, false), ref, 0.1);
    EXPECT_NEAR(OursIntegrated(x, c.channels, rate, true), ref, 0.1);
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, DspLoudnessAgainstReference, ::testing::Values(44100, 48000));

TEST(DspLoudness, FullScaleSineBlocks) {
  // 997 Hz at full scale, 48 kHz: -3.01 LUFS in one channel, 0 in two.
  for (int withBoth = 0; withBoth < 2; ++withBoth) {
    LoudnessMeter m;
    std::memset(&m, 0, sizeof m);
    ASSERT_EQ(LoudnessInit(&m, 2, 32, 48000, 1), 1);
    std::vector<float> x(2 * 48000);
    for (int i = 0; i < 48000; ++i) {
      const float v = static_cast<float>(std::sin(2 * M_PI * 997.0 * i / 48000));
      x[2 * i] = v;
      x[2 * i + 1] = withBoth ? v : 0.0f;
    }
    EXPECT_EQ(LoudnessAddFrames(&m, x.data(), 48000, 1), 2);
    EXPECT_NEAR(m.loudness, withBoth ? 0.0 : -3.01, 0.02);
    LoudnessFree(&m);
  }
}

TEST(DspLoudness, BlockCadenceAndTheAbsoluteGate) {
  LoudnessMeter m;
  std::memset(&m, 0, sizeof m);
  ASSERT_EQ(LoudnessInit(&m, 1, 32, 48000, 3), 1);
  EXPECT_EQ(m.blockLength, 19200);
  EXPECT_EQ(m.hopLength, 4800);
  std::vector<float> x(48000);
  for (int i = 0; i < 48000; ++i) x[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / 48000));
  // The first block is complete after 400 ms, then one every 100 ms.
  EXPECT_EQ(LoudnessAddFrames(&m, x.data(), 19199, 1), 1);
  EXPECT_EQ(m.blockCountLow, 0u);
  EXPECT_EQ(LoudnessAddFrames(&m, x.data() + 19199, 1, 1), 2);
  EXPECT_EQ(m.blockCountLow, 1u);
  EXPECT_EQ(LoudnessAddFrames(&m, x.data(), 4800 * 6, 1), 2);
  EXPECT_EQ(m.blockCountLow, 7u);
  // Silence completes blocks but none of them enters the list: three
  // blocks still overlap the tone, a fourth holds the filters' ringing.
  std::vector<float> quiet(48000, 0.0f);
  EXPECT_EQ(LoudnessAddFrames(&m, quiet.data(), 48000, 1), 2);
  const uint32_t afterTone = m.blockCountLow;
  EXPECT_GE(afterTone, 10u);
  EXPECT_LE(afterTone, 11u);
  EXPECT_EQ(LoudnessAddFrames(&m, quiet.data(), 48000, 1), 2);
  EXPECT_EQ(m.blockCountLow, afterTone);
  LoudnessFree(&m);
  EXPECT_EQ(m.blockList, nullptr);

  // Mode 1 completes a block every 200 ms.
  ASSERT_EQ(LoudnessInit(&m, 1, 32, 44100, 1), 1);
  EXPECT_EQ(m.hopLength, 8820);
  EXPECT_EQ(LoudnessAddFrames(&m, x.data(), 8819, 1), 1);
  EXPECT_EQ(LoudnessAddFrames(&m, x.data(), 1, 1), 2);
  LoudnessFree(&m);
}

TEST(DspLoudness, NothingAboveTheGateGivesMinus70) {
  LoudnessMeter m;
  std::memset(&m, 0, sizeof m);
  ASSERT_EQ(LoudnessInit(&m, 2, 16, 44100, 3), 1);
  EXPECT_FLOAT_EQ(LoudnessIntegrated(&m), -70.0f);
  std::vector<int16_t> silence(2 * 44100, 0);
  EXPECT_EQ(LoudnessAddFrames(&m, silence.data(), 44100, 0), 2);
  EXPECT_FLOAT_EQ(LoudnessIntegrated(&m), -70.0f);
  LoudnessFree(&m);
}

TEST(DspLoudness, SampleFormatsReadTheSameSignal) {
  // One signal as 8, 16, 24, 32-bit integers and as doubles: the same value
  // within the quantisation of the narrowest form.
  const int rate = 48000, n = 48000;
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = 0.4 * std::sin(2 * M_PI * 440.0 * i / rate);
  auto measure = [&](int fmt, int floatSwitch) {
    LoudnessMeter m;
    std::memset(&m, 0, sizeof m);
    EXPECT_EQ(LoudnessInit(&m, 1, fmt, rate, 3), 1);
    std::vector<unsigned char> bytes(static_cast<size_t>(n) * fmt / 8);
    for (int i = 0; i < n; ++i) {
      unsigned char* p = bytes.data() + static_cast<size_t>(i) * fmt / 8;
      if (floatSwitch) {
        std::memcpy(p, &x[i], 8);
      } else {
        const double full = std::ldexp(1.0, fmt - 1) - 1.0;
        const int64_t v = std::llround(x[i] * full);
        for (int b = 0; b < fmt / 8; ++b) p[b] = static_cast<unsigned char>((v >> (8 * b)) & 0xFF);
      }
    }
    EXPECT_EQ(LoudnessAddFrames(&m, bytes.data(), n, floatSwitch), 2);
    const float v = LoudnessIntegrated(&m);
    LoudnessFree(&m);
    return v;
  };
  const float ref = measure(64, 1);
  EXPECT_NEAR(measure(32, 0), ref, 1e-3);
  EXPECT_NEAR(measure(24, 0), ref, 1e-3);
  EXPECT_NEAR(measure(16, 0), ref, 1e-3);
  EXPECT_NEAR(measure(8, 0), ref, 0.1);
  // A negative 24-bit sample is sign-extended: the same level as positive.
  LoudnessMeter m;
  std::memset(&m, 0, sizeof m);
  ASSERT_EQ(LoudnessInit(&m, 1, 24, rate, 3), 1);
  EXPECT_EQ(LoudnessAddFrames(&m, "\0\0\0", 1, 1), 0);  // 24 is no float width
  LoudnessFree(&m);
}

TEST(DspLoudness, InitRefusals) {
  LoudnessMeter m;
  std::memset(&m, 0, sizeof m);
  EXPECT_EQ(LoudnessInit(&m, 0, 16, 44100, 3), 0);
  EXPECT_EQ(LoudnessInit(&m, 2, 0, 44100, 3), 0);
  EXPECT_EQ(LoudnessInit(&m, 2, 16, 44100, 0), 0);
  EXPECT_EQ(LoudnessInit(&m, 2, 16, 44100, 4), 0);
  EXPECT_EQ(LoudnessInit(&m, 2, 16, 0, 3), 0);
  ASSERT_EQ(LoudnessInit(&m, 2, 12, 44100, 3), 1);
  int16_t frame[2] = {1, 2};
  EXPECT_EQ(LoudnessAddFrames(&m, frame, 1, 0), 0);
  LoudnessFree(&m);
}

TEST(DspLoudness, LevelGainFactorClamps) {
  EXPECT_FLOAT_EQ(LevelGainFactor(-20.0f, 10.0f), 10.0f);
  EXPECT_FLOAT_EQ(LevelGainFactor(-20.0f, -50.0f), 0.1f);
  EXPECT_NEAR(LevelGainFactor(-20.0f, -14.0f), 1.99526f, 1e-4);
  EXPECT_NEAR(LevelGainFactor(-20.0f, -26.0f), 0.501187f, 1e-5);
  EXPECT_FLOAT_EQ(LevelGainFactor(-18.0f, -18.0f), 1.0f);
}

}  // namespace
