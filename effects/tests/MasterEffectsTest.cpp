// The master chain's effects (echo and delay, stereo enhancer and karaoke,
// reverbs) on impulses and tones judged by numpy, the master chain with its
// control requests and parameter records, and the chain on the play
// engine's output into the WAV-file device.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/tests/PyJudge.h"
#include "effects/AudioEffect.h"
#include "effects/BasicEffects.h"
#include "effects/EchoDelay.h"
#include "effects/EffectChain.h"
#include "effects/EffectFactory.h"
#include "effects/EffectParameters.h"
#include "effects/MasterEffect.h"
#include "effects/ParamRecords.h"
#include "effects/Reverbs.h"
#include "effects/StereoEnhancer.h"
#include "effects/tests/TestEffects.h"

namespace {

using dsptest::PyNumbers;
using dsptest::ToText;
using effecttest::StartFloatStereo;

constexpr double kPi = 3.14159265358979323846;
// RunCalc hands this one zeroed buffer to all its requests, so successive blocks of a run carry
// the same context pointer.
uint8_t g_fillContext[64] = {};

// A factory-made effect, switched on for direct processing in `format`.
template <class T = CAudioEffect>
T* Make(int id, int format = 7) {
  // Times and delays in the tests rest on this rate: one second is 44100 frames, or 88200
  // interleaved samples.
  AudioPlayFormat f;
  f.sampleRate = 44100;
  CAudioEffect* e = CreateEffect(id, &f);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot be
  // used in a function that returns a pointer. The null return after it keeps the calls below off
  // a missing effect.
  EXPECT_NE(e, nullptr) << id;
  if (!e)
    return nullptr;
  // Both info slots get the same format code. The tests pair code 7 with float blocks and code 6
  // with int16_t blocks, so the code must match the sample type later given to Process.
  e->SetInfo(4, format);
  e->SetInfo(5, format);
  e->SetEnabled(true, 0, false);
  // Unchecked cast: T has to be the class the factory makes for this id, as with CEchoDelay for
  // 41. The caller owns the effect and ends it with Release.
  return static_cast<T*>(e);
}

// DoCalc over the samples in blocks of `blockSamples`.
template <class S>
void Process(CAudioEffect* e, std::vector<S>& samples, size_t blockSamples = 2205 * 2) {
  // Counts in samples, not frames: the default 4410 samples are 2205 stereo frames, or 50 ms. An
  // odd block size would split a frame between two calls.
  for (size_t at = 0; at < samples.size(); at += blockSamples) {
    const size_t n = std::min(blockSamples, samples.size() - at);
    // DoCalc takes a length in bytes and works in place, so a full float block is 4410 * 4 = 17640
    // bytes. A failing ASSERT leaves this helper but not the calling test, which goes on with
    // partly processed samples.
    ASSERT_EQ(e->DoCalc(samples.data() + at, int(n * sizeof(S)), nullptr), 0);
  }
}

// Calc (the master's buffered mode) over float stereo in blocks.
void RunCalc(CAudioEffect* e, std::vector<float>& samples, int blockFrames = 1102) {
  for (size_t at = 0; at < samples.size(); at += size_t(blockFrames) * 2) {
    // The length is in bytes again: 1102 frames * 2 channels * 4 bytes = 8816, and less for the
    // last block if the samples run out.
    EffectCalcRequest request{samples.data() + at, int(std::min(size_t(blockFrames) * 2, samples.size() - at) * 4),
                              -1, g_fillContext, nullptr};
    // Calc reports the number of bytes it handled, unlike DoCalc with its 0 for success, so a full
    // block has to come back as its own length. The effect must have been started before, which
    // the tests do with StartFloatStereo.
    ASSERT_EQ(e->Calc(request), request.bytes);
  }
}

// `frames` and `at` count stereo frames, so the vector holds twice as many samples and the pulse
// sits in samples 2 * at and 2 * at + 1.
std::vector<float> Impulse(size_t frames, float amplitude, size_t at = 0) {
  std::vector<float> v(frames * 2, 0.0f);
  v[2 * at] = amplitude;
  v[2 * at + 1] = amplitude;
  return v;
}

// The seed fixes the sequence, so a test can call this twice with the same seed and get equal
// input.
std::vector<float> Noise(size_t frames, unsigned seed, float amplitude = 0.5f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> d(-amplitude, amplitude);
  std::vector<float> v(frames * 2);
  for (float& x : v)
    x = d(rng);
  return v;
}

// The samples whose magnitude exceeds `threshold`: index and value pairs,
// found by numpy.
std::vector<double> Peaks(const std::vector<float>& samples, double threshold) {
  std::ostringstream script;
  script << "import sys, numpy as np\n"
            "y = np.array(data, dtype=np.float64)\n"
            "i = np.nonzero(np.abs(y) > "
         << threshold
         << ")[0]\n"
            "print(' '.join('%d %.9g' % (k, y[k]) for k in i))\n";
  // The result is flat: index, value, index, value. The indices count interleaved samples, so an
  // even one is a left sample, and a stereo impulse without any echo gives four numbers.
  return PyNumbers(script.str(), ToText(samples));
}

// ---------------------------------------------------------------- enhancer

TEST(StereoEnhancer, PresetsGiveTheirChannelMatrix) {
  // Unequal values of opposite sign, so that a swapped channel, a lost sign or a missing mix term
  // changes the result. Mono gives 0.2 * 2/3 = 0.1333 on both sides, Karaoke 0.4 * 4/3 = 0.5333 on
  // the left and its negative on the right.
  const float L = 0.3f, R = -0.1f;
  const struct {
    const wchar_t* preset;
    float left, right;
  } cases[] = {
      {L"Mono", (L + R) * 2 / 3, (L + R) * 2 / 3},
      {L"Karaoke", (L - R) * 4 / 3, (R - L) * 4 / 3},
      {L"Left only", L, 0},
      {L"Right only", 0, R},
      {L"Switch L<->R", R, L},
      {L"Copy   L ->R", L, L},
      {L"Copy   L<- R", R, R},
      {L"Phase invert L", -L, R},
      {L"Phase invert L+R", -L, -R},
      {L"Left loud", L * std::pow(10.0f, 6.0f / 20), R},
  };
  for (const auto& c : cases) {
    CAudioEffect* e = Make(171);
    // Presets are looked up by name, so the cases do not depend on their order. A name that is not
    // found leaves -1 and stops the test at the ASSERT.
    int index = -1;
    for (int i = 0; i < e->GetPresetCount(); ++i)
      if (std::wcscmp(e->GetPreset(i)->name, c.preset) == 0)
        index = i;
    ASSERT_GE(index, 0);
    e->ApplyPreset(index);
    EXPECT_TRUE(e->IsAudible());
    // Two equal frames: the second must come out like the first, which shows that the result does
    // not depend on the samples before it.
    std::vector<float> block = {L, R, L, R};
    Process(e, block);
    EXPECT_NEAR(block[0], c.left, 1e-6) << index;
    EXPECT_NEAR(block[1], c.right, 1e-6) << index;
    EXPECT_FLOAT_EQ(block[2], block[0]);
    e->Release();
  }
}

TEST(StereoEnhancer, NoneIsInaudibleAndLeavesTheBlock) {
  CAudioEffect* e = Make(171);
  // Make has already switched the effect on, so the switch alone does not make it active; the
  // starting preset has nothing to do.
  EXPECT_FALSE(e->IsAudible());
  EXPECT_FALSE(e->IsActive());
  std::vector<float> block = Noise(100, 1), copy = block;
  Process(e, block);
  EXPECT_EQ(block, copy);
  // A mono block is refused and left as it is.
  e->ApplyPreset(7);
  e->SetInfo(11, 5);
  // 400 bytes are the first 100 floats of the block. The refusal shows as -2, and the comparison
  // after it makes sure that nothing was written before the refusal.
  EXPECT_EQ(e->DoCalc(block.data(), 400, nullptr), -2);
  EXPECT_EQ(block, copy);
  e->Release();
}

TEST(StereoEnhancer, SixteenBitMonoStaysInsideItsLimit) {
  CAudioEffect* e = Make(171, 6);
  e->ApplyPreset(7);  // Mono
  std::vector<int16_t> block = {30000, 30000, -30000, -30000, 300, 600};
  Process(e, block);
  // 60000 * 2/3 = 40000 does not fit 16 bits. The limit is 32735 on both sides, a little inside
  // the int16_t range, so a clip to 32767 would fail here.
  EXPECT_EQ(block[0], 32735);
  EXPECT_EQ(block[1], 32735);
  EXPECT_EQ(block[2], -32735);
  EXPECT_NEAR(block[4], 600, 1);  // (300 + 600) * 2/3, truncated
  e->Release();
}

TEST(StereoEnhancer, KaraokeRemovesTheCentreAndKeepsTheSide) {
  auto* k = Make<CKaraoke>(172);
  EXPECT_EQ(k->GetEffectId(), 172);
  EXPECT_EQ(k->GetParamCount(), 3);
  k->ApplyPreset(8);  // "Karaoke": the side signal
  EXPECT_FLOAT_EQ(k->GetWidth(), 1.0f);
  EXPECT_EQ(k->OnParamChanged(-1), 0);  // no "LRcopy"
  // A centre-panned 440 Hz tone and a 1 kHz tone in the left channel only.
  std::vector<float> s(44100 * 2);
  // The centre tone is equal in both channels and cancels in L - R. The side tone is in the left
  // channel alone, so L - R is that tone at its full level.
  for (int i = 0; i < 44100; ++i) {
    const float centre = float(0.4 * std::sin(2 * kPi * 440 * i / 44100.0));
    const float side = float(0.2 * std::sin(2 * kPi * 1000 * i / 44100.0));
    s[2 * i] = centre + side;
    s[2 * i + 1] = centre;
  }
  Process(k, s);
  // Amplitudes of both tones in each channel over one second.
  const auto a = PyNumbers(
      "import sys, numpy as np\n"
      "y = np.array(data, dtype=np.float64).reshape(-1, 2)\n"
      "for ch in (0, 1):\n"
      "  f = np.abs(np.fft.rfft(y[:, ch])) * 2 / len(y)\n"
      "  print(f[440], f[1000])\n",
      ToText(s));
  // The signal is exactly one second long, so FFT bins lie 1 Hz apart and bins 440 and 1000 are
  // the two tones. Scaling by 2 / length turns a bin into the amplitude of its sine: the side tone
  // reads 0.2 * 4/3 = 0.2667.
  ASSERT_EQ(a.size(), 4u);
  EXPECT_LT(a[0], 1e-4);
  EXPECT_NEAR(a[1], 0.2 * 4 / 3, 1e-3);
  EXPECT_LT(a[2], 1e-4);
  EXPECT_NEAR(a[3], 0.2 * 4 / 3, 1e-3);  // the side tone in antiphase
  k->Release();
}

TEST(StereoEnhancer, WideAndNarrowScaleTheSideAgainstTheMiddle) {
  const struct {
    int preset;
    double enhance;
  } cases[] = {{1, 140}, {2, 50}};
  for (const auto& c : cases) {
    CAudioEffect* e = Make(171);
    e->ApplyPreset(c.preset);
    std::vector<float> s = Noise(44100, 7, 0.3f), in = s;
    Process(e, s);
    // Side to middle level, output over input, by numpy.
    const auto r = PyNumbers(
        "import sys, numpy as np\n"
        "v = np.array(data, dtype=np.float64).reshape(2, -1, 2)\n"
        "q = lambda y: np.sqrt(np.mean((y[:,0]-y[:,1])**2) / np.mean((y[:,0]+y[:,1])**2))\n"
        "print(q(v[1]) / q(v[0]))\n",
        ToText(in) + " " + ToText(s));
    // The script splits the joined text into input and output halves and divides their
    // side-to-middle ratios. A gain common to both channels cancels out, so this checks the width
    // and not the loudness.
    ASSERT_EQ(r.size(), 1u);
    // With each channel taking `cc` times the other, the side scales by 1 - cc and the middle by 1
    // + cc. Enhance 140 gives width 0.4, cc -0.4 and a ratio of 1.4 / 0.6 = 2.333; enhance 50
    // gives cc 0.5 and 0.5 / 1.5 = 0.333.
    const double width = 2 * c.enhance / 200 - 1, cc = -width;
    EXPECT_NEAR(r[0], (1 - cc) / (1 + cc), 1e-3) << c.enhance;
    e->Release();
  }
}

// ---------------------------------------------------------------- echo

TEST(EchoDelay, NoEchoIsInactiveAndPassesTheBlock) {
  auto* e = Make<CEchoDelay>(41);
  EXPECT_FALSE(e->IsAudible());
  std::vector<float> s = Noise(2000, 2), copy = s;
  Process(e, s);
  EXPECT_EQ(s, copy);
  // Processing with an inaudible echo leaves the ring at zero bytes.
  EXPECT_EQ(e->GetRingBytes(), 0);
  e->Release();
}

TEST(EchoDelay, OneRepeatComesBackOnceAfterTheDelayAtItsShare) {
  auto* e = Make<CEchoDelay>(48);  // "1/4 delay": x 0.75, 22050 samples, feedback 1
  EXPECT_EQ(e->GetRangeSet(), 2);
  // 66150 frames are 132300 samples, long enough for a second and a third repeat to show up in the
  // peaks if the single repeat were fed back.
  std::vector<float> s = Impulse(66150, 0.5f);
  Process(e, s);
  const auto p = Peaks(s, 1e-6);
  ASSERT_EQ(p.size(), 8u);  // both channels of the impulse and of its echo
  EXPECT_EQ(p[0], 0);
  EXPECT_NEAR(p[1], 0.5, 1e-7);
  // Positions are in interleaved samples, and the set delay of 22050 is heard at 22048. The even
  // distance keeps a left sample on the left; p[6] is the right channel's echo one sample later.
  EXPECT_EQ(p[4], 22048);
  // The echo is scaled down by 1 + 0.75 before the relation is applied: 0.5 * 0.75 / 1.75 =
  // 0.2143. The dry impulse above keeps its full 0.5.
  EXPECT_NEAR(p[5], 0.5 * 0.75 / 1.75, 1e-6);
  EXPECT_EQ(p[6], 22049);
  e->Release();
}

TEST(EchoDelay, FullFeedbackRecirculatesAndDecaysByTheRelation) {
  auto* e = Make<CEchoDelay>(50);  // "Normal": x 0.6, 22050 samples, feedback 5
  std::vector<float> s = Impulse(44100 * 4, 0.5f);
  Process(e, s);
  const auto p = Peaks(s, 1e-7);
  // Left channel peaks: index, value pairs every second entry pair.
  std::vector<double> at, level;
  for (size_t i = 0; i + 1 < p.size(); i += 2)
    if (int64_t(p[i]) % 2 == 0) {
      at.push_back(p[i]);
      level.push_back(p[i + 1]);
    }
  // The block has room for 16 repeats after the impulse, since 16 * 22048 = 352768 lies below its
  // 352800 samples. Seven peaks are enough for the ratio checks.
  ASSERT_GE(at.size(), 7u);
  // The sum of the relation's powers 0 to 4, which is 2.3056. It sets the level of the first
  // repeat, 0.5 * 0.6 / 2.3056 = 0.1301.
  const double S = 1 + 0.6 + 0.36 + 0.216 + 0.1296;
  EXPECT_NEAR(level[1], 0.5 * 0.6 / S, 1e-6);
  for (size_t k = 1; k < at.size(); ++k) {
    EXPECT_EQ(at[k], double(k * 22048)) << k;
    // The step from the dry impulse to the first repeat also contains the division by S, 0.1301 /
    // 0.5 = 0.26, so the plain factor 0.6 holds from the second repeat on.
    if (k > 1) {
      EXPECT_NEAR(level[k] / level[k - 1], 0.6, 1e-4) << k;
    }
  }
  // One second of stereo floats. Feedback 5 recirculates in a ring of the same size as a single
  // repeat, and does not take one second per repeat.
  EXPECT_EQ(e->GetRingBytes(), 4 * 88200);
  e->Release();
}

TEST(EchoDelay, SixteenBitEchoUsesFixedPointSteps) {
  auto* e = Make<CEchoDelay>(48, 6);
  std::vector<int16_t> s(60000, 0);
  s[0] = 16000;
  s[22048] = 30000;  // the echo adds to it and saturates
  Process(e, s);
  // The same truncating steps as expected from the effect: scale 18724 and gain 24575 turn 16000
  // into 9142 and then 6856. Exact arithmetic gives about 6857.1, so the order of the shifts
  // matters for an equality check.
  const int32_t scale = int32_t(32767.0f / 1.75f), gain = int32_t(0.75f * 32767.0f);
  const int32_t echo = (((16000 * scale) >> 15) * gain) >> 15;
  EXPECT_EQ(s[0], 16000);
  // 30000 + 6856 = 36856 is over the range and has to stop at 32767; a plain conversion to int16_t
  // would wrap to a negative value.
  EXPECT_EQ(s[22048], std::min(30000 + echo, 32767));
  int nonzero = 0;
  for (int16_t v : s)
    nonzero += v != 0;
  // The three are samples 0, 22048 and 44096. The block ends at 60000, before a further repeat at
  // 66144 could be seen.
  EXPECT_EQ(nonzero, 3);  // 22048 itself also echoes 22048 later
  e->Release();
}

TEST(EchoDelay, RobotizeRecirculatesThroughAShortRingAtOnce) {
  auto* e = Make<CEchoDelay>(43);  // "Robotize": x 0.78, delay 0, feedback 5, range set 8
  EXPECT_EQ(e->GetRangeSet(), 8);
  std::vector<float> s = Impulse(2000, 0.5f);
  Process(e, s);
  // The ring holds 441 floats, far less than the 4000 samples processed here, so it wraps many
  // times inside one DoCalc call.
  EXPECT_EQ(e->GetRingBytes(), 4 * 441);
  const double x = 0.78, S = 1 + x + x * x + x * x * x + x * x * x * x;
  // The echo value lands at the current position and is heard at once,
  // then every time the ring comes round (441 samples), x quieter.
  EXPECT_NEAR(s[0], 0.5 + 0.5 / S * x, 1e-6);
  // 441 is odd, so each round moves an echo to the other channel: the left pulse at sample 0
  // returns at 441 on the right and at 882 on the left again.
  EXPECT_NEAR(s[441], 0.5 / S * x * x, 1e-6);
  EXPECT_NEAR(s[882], 0.5 / S * x * x * x, 1e-6);
  // Sample 2 is the next left sample after the impulse. It stays silent because the following echo
  // is due at 441.
  EXPECT_EQ(s[2], 0.0f);
  e->Release();
}

TEST(EchoDelay, SixteenBitRecirculationSaturatesAndDecays) {
  auto* e = Make<CEchoDelay>(50, 6);  // "Normal"
  std::vector<int16_t> s(22048 * 4, 0);
  s[0] = 32767;
  s[22048] = 32767;  // an echo onto full scale stays at full scale
  Process(e, s);
  EXPECT_EQ(s[22048], 32767);
  // Here scale is 14211 and gain 19660, so `first` is 8525, from 32767 scaled to 14210 and then
  // multiplied by the gain.
  const int32_t scale = int32_t(32767.0f / 2.3056f), gain = int32_t(0.6f * 32767.0f);
  const int32_t first = (((32767 * scale) >> 15) * gain) >> 15;
  // The next pass carries both impulses' echoes.
  const int32_t second = ((first + ((32767 * scale) >> 15)) * gain) >> 15;
  // Two sources meet at this place: the first impulse's repeat goes round again and the second
  // impulse is repeated for the first time. That is (8525 + 14210) * 19660 >> 15 = 13640. The
  // clipped output at 22048 is not what gets repeated.
  EXPECT_EQ(s[44096], second);
  EXPECT_LT(s[66144], s[44096]);
  EXPECT_GT(s[66144], 0);
  e->Release();
}

TEST(EchoDelay, RingSizeFollowsFeedbackAndRangeSets) {
  auto* e = Make<CEchoDelay>(41);
  // Effect 41 starts without an audible echo and would leave the ring empty, so the relation is
  // raised before sizes are compared.
  e->SetParamValueById(0, 0.5f);
  const struct {
    float feedback;
    // Feedback 2 and 3 take two and three seconds of ring, while 1 and 5 take one. The order of
    // the cases makes the ring shrink as well as grow on a live effect.
    int bytes;
  } cases[] = {{2, 4 * 88200 * 2}, {1, 4 * 88200}, {5, 4 * 88200}, {3, 4 * 88200 * 3}};
  for (const auto& c : cases) {
    e->SetParamValueById(2, c.feedback);
    std::vector<float> s(200, 0.1f);
    Process(e, s);
    EXPECT_EQ(e->GetRingBytes(), c.bytes) << c.feedback;
  }
  // An unknown set is refused with -16 and the current one stays, which the next line checks. Set
  // 5 is accepted and replaces the range of parameter 1, the delay.
  EXPECT_EQ(e->SelectRangeSet(11), -16);
  EXPECT_EQ(e->GetRangeSet(), 0);
  EXPECT_EQ(SelectEchoRangeSet(e, 5), 0);
  float minimum, maximum, d;
  ASSERT_TRUE(e->GetParamRangeById(1, &minimum, &maximum, &d));
  EXPECT_FLOAT_EQ(minimum, 44.1f);
  EXPECT_FLOAT_EQ(maximum, 2205);
  EXPECT_FLOAT_EQ(d, 882);
  // Local play ends the tail.
  EXPECT_EQ(e->OnLocalPlayStop(), 0);
  // The ring is given back on stop, so its old content cannot sound when play begins again.
  EXPECT_EQ(e->GetRingBytes(), 0);
  ASSERT_EQ(e->GetPresetCount(), 12);
  EXPECT_STREQ(e->GetPreset(11)->name, L"");
  e->Release();
}

TEST(EchoDelay, MultiTapPresetUsesTheFiveTapPattern) {
  auto* e = Make<CEchoDelay>(55);
  EXPECT_EQ(e->GetRangeSet(), 7);
  std::vector<float> s = Impulse(44100, 0.5f);
  Process(e, s);
  const float x = 0.66f;
  // Halving, scaling and doubling again keeps the position even, on a left sample: 34839 >> 1 =
  // 17419, times 0.29 is 5051 frames, so the tap is at sample 10102.
  const int a = 34839 >> 1;
  const int first = 2 * int(float(a) * 0.29f);
  // Before the first tap nothing but the impulse.
  for (int i = 2; i < first; ++i)
    ASSERT_EQ(s[size_t(i)], 0.0f) << i;
  // The relation enters twice, next to the tap's own weights: 0.5 * 0.66 * 0.7 * 30000/32768 *
  // 0.66 is about 0.1396.
  EXPECT_NEAR(s[size_t(first)], 0.5f * x * 0.7f * 30000 / 32768 * x, 1e-6);
  e->Release();
}

// Command 2 sets the delay without clamping it; below its range the
// five taps count from the current sample as at delay 0 and stay inside the
// ring (they were placed before it, over the effect memory in front).
TEST(EchoDelay, MultiTapDelayBelowItsRangeSoundsAsTheShortestDelay) {
  const struct {
    int format;
    float delay;
  } cases[] = {{7, -2000}, {7, -88200}, {6, -2000}, {6, -88200}};
  for (const auto& c : cases) {
    // Two effects with the same preset and format that differ in nothing but the delay, so any
    // difference in the output comes from it.
    auto* below = Make<CEchoDelay>(55, c.format);
    auto* shortest = Make<CEchoDelay>(55, c.format);
    below->SetParamValueById(1, c.delay, true, false);
    shortest->SetParamValueById(1, 0, true, false);
    // Longer than the ring, so that what the taps wrote comes round.
    const std::vector<float> noise = Noise(44100 * 3, 7);
    if (c.format == 7) {
      std::vector<float> a = noise, b = noise;
      Process(below, a);
      Process(shortest, b);
      // Exact equality, not a tolerance: both delays must lead to the same tap positions and so to
      // the same arithmetic. The check after it shows that the output differs from the input,
      // since two effects that did nothing would also be equal.
      EXPECT_EQ(a, b) << c.delay;
      EXPECT_NE(b, noise) << c.delay;
    } else {
      std::vector<int16_t> a(noise.size()), b;
      for (size_t i = 0; i < noise.size(); ++i)
        a[i] = int16_t(noise[i] * 32767.0f);
      // Process works in place, so the input has to be kept apart for the comparison at the end.
      const std::vector<int16_t> input = a;
      b = a;
      Process(below, a);
      Process(shortest, b);
      EXPECT_EQ(a, b) << c.delay;
      EXPECT_NE(b, input) << c.delay;
    }
    below->Release();
    shortest->Release();
  }
}

// ---------------------------------------------------------------- reverbs

TEST(Reverb, ClassicLinesFollowTheFirstReflectionAndTheReverbTime) {
  auto* r = Make<CReverb>(22);
  // 10 ms to the first reflection and 50 ms of reverb time. The first line follows from the
  // former: 10 * 44.1 = 441 samples.
  r->SetParamValueById(0, 10);
  r->SetParamValueById(1, 50);
  r->SetParamValueById(2, 0.5f);
  r->SetParamValueById(5, 0.5f);  // counts as classic
  const int expected[16] = {441, 500, 572, 595, 715, 786, 882, 953, 464, 476, 524, 643, 308, 308, 308, 308};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(r->GetLineLength(i), expected[i]) << i;
  // The sum of the sixteen lengths above, so a changed line length has to be changed here as well.
  EXPECT_EQ(r->GetTotalLength(), 8783);
  // A pass through the 10 ms line must lose its share of the 60 dB spread over 50 ms: 60 * 10 / 50
  // = 12 dB, a factor of 10^-0.6 or 0.2512.
  EXPECT_NEAR(r->GetCombGain(0), std::pow(10.0, -0.6), 1e-6);
  std::vector<float> s = Impulse(100, 0.5f);
  Process(r, s);
  EXPECT_TRUE(r->HasClassicMemory());
  r->Release();
}

TEST(Reverb, FullDryMixKeepsTheDrySignal) {
  for (float full : {0.0f, 1.0f}) {
    auto* r = Make<CReverb>(22);
    r->SetParamValueById(5, 0);
    r->SetParamValueById(2, 0.5f);
    r->SetParamValueById(4, full);
    std::vector<float> s = Impulse(10, 0.25f);
    Process(r, s);
    // The first output sample shows the dry share alone, as no reflection has arrived yet. At mix
    // 0.5 the 0.25 impulse is halved to 0.125 unless parameter 4 asks for the full dry signal.
    EXPECT_FLOAT_EQ(s[0], full > 0.5f ? 0.25f : 0.125f);
    r->Release();
  }
}

TEST(Reverb, ClassicTailDecaysInTheReverbTime) {
  auto* r = Make<CReverb>(22);
  r->SetParamValueById(5, 0);
  r->SetParamValueById(1, 1000);
  r->SetParamValueById(3, 1.0f);  // no damping
  r->SetParamValueById(2, 1.0f);
  // Two seconds for a reverb time of one, so that the cut end of the tail lies far below the -35
  // dB point where the measurement stops.
  std::vector<float> s = Impulse(44100 * 2, 0.5f);
  Process(r, s);
  // Schroeder's backward integration of the left channel; the decay from
  // -5 dB to -35 dB, doubled.
  const auto t = PyNumbers(
      "import sys, numpy as np\n"
      "y = np.array(data, dtype=np.float64)[0::2]\n"
      "y[0] = 0\n"
      "e = np.cumsum((y**2)[::-1])[::-1]\n"
      "db = 10 * np.log10(e / e[0] + 1e-30)\n"
      "a = np.argmax(db < -5); b = np.argmax(db < -35)\n"
      "print((b - a) / 44100.0 * 2)\n",
      ToText(s));
  ASSERT_EQ(t.size(), 1u);
  // Parameter 1 was set to 1000 ms, so one second is expected. The wide tolerance allows for the
  // uneven decay of a sum of separate lines.
  EXPECT_NEAR(t[0], 1.0, 0.15);
  r->Release();
}

TEST(Reverb, SilenceAfterSoundClearsTheClassicMemory) {
  auto* r = Make<CReverb>(22);
  r->SetParamValueById(5, 0);
  r->SetParamValueById(2, 0.5f);
  r->SetParamValueById(1, 1000);
  std::vector<float> s = Impulse(4410, 0.5f);
  Process(r, s);
  // Makes sure that there is something to clear; without it the final check could pass on memory
  // that was never filled.
  EXPECT_FALSE(r->ClassicMemoryIsZero());
  // Eight seconds of stereo silence. At 60 dB a second the tail falls by a factor of about 1e-24,
  // which a float still holds as nonzero, so decay at that rate alone does not give the exact
  // zeros asked for below.
  std::vector<float> silence(44100 * 2 * 8, 0.0f);
  Process(r, silence);
  EXPECT_TRUE(r->ClassicMemoryIsZero());
  r->Release();
}

TEST(Reverb, EngineProgramsLeaveADecayingTail) {
  for (int preset : {2, 9, 10}) {
    auto* r = Make<CReverbNone>(24);
    EXPECT_FALSE(r->IsActive());  // "None": mix 0
    r->ApplyPreset(preset);
    // Values of parameter 5 below 1 select the classic reverb, so this confirms that the preset
    // really chose an engine program.
    ASSERT_GE(r->GetParamValueById(5), 1.0f);
    // Calc needs the started state, so the start comes after the preset and before the first
    // block. GlobalPlayStop at the end of the loop pairs with it before Release.
    ASSERT_EQ(StartFloatStereo(r), 0);
    std::vector<float> s = Impulse(44100 * 3, 0.5f);
    RunCalc(r, s);
    // Energy of the tail in windows: 0.1-0.4 s, 1-1.5 s and 2.5-3 s.
    const auto e = PyNumbers(
        "import sys, numpy as np\n"
        "y = np.array(data, dtype=np.float64).reshape(-1, 2)\n"
        "w = lambda a, b: np.sum(y[int(a*44100):int(b*44100)]**2)\n"
        "print(int(np.all(np.isfinite(y))), w(0.1, 0.4), w(1, 1.5), w(2.5, 3))\n",
        ToText(s));
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0], 1) << preset;
    // The windows hold summed energy and the first is shorter, 0.3 s against 0.5 s, so its larger
    // value is not owed to its length.
    EXPECT_GT(e[1], 1e-6) << preset;
    EXPECT_GT(e[1], e[2]) << preset;
    EXPECT_GT(e[2], e[3]) << preset;
    r->GlobalPlayStop();
    r->Release();
  }
}

TEST(Reverb, AnEngineProgramChosenAfterPlayStartedStillSounds) {
  auto* r = Make<CReverbNone>(24);
  ASSERT_FALSE(r->IsActive());  // "None" while play starts
  // The start has to succeed for an inactive effect too, because the program is chosen later
  // without a second start.
  ASSERT_EQ(StartFloatStereo(r), 0);
  std::vector<float> quiet(4410, 0.0f);
  // 2205 frames go through in blocks of 1102, 1102 and 1, so the effect has already run while
  // inactive, and has also seen a very short block.
  RunCalc(r, quiet);
  r->ApplyPreset(9);  // "vox: large hall"
  std::vector<float> s = Impulse(44100, 0.5f);
  RunCalc(r, s);
  double tail = 0;
  // Starts at frame 8820, 0.2 s after the dry impulse at frame 0, so what is summed here is
  // reverb.
  for (size_t i = 2 * 8820; i < s.size(); ++i)
    tail += double(s[i]) * s[i];
  EXPECT_GT(tail, 1e-6);
  r->GlobalPlayStop();
  r->Release();
}

TEST(Reverb, AnEngineProgramsTailLengthFollowsTheReverbTime) {
  std::vector<double> decay;
  for (float time : {1500.0f, 8000.0f}) {
    auto* r = Make<CReverbNone>(24);
    r->ApplyPreset(9);  // "vox: large hall"
    // Set after the preset, which brings its own values and would otherwise overwrite the time.
    r->SetParamValueById(1, time);
    ASSERT_EQ(StartFloatStereo(r), 0);
    std::vector<float> s = Impulse(44100 * 6, 0.5f);
    RunCalc(r, s);
    // The decay time from Schroeder's backward integration of the wet
    // signal (the dry impulse left out): -5 dB to -25 dB, times three.
    const auto t = PyNumbers(
        "y = np.array(data, dtype=np.float64).reshape(-1, 2)\n"
        "y[0] = 0\n"
        "e = np.cumsum(np.sum(y**2, axis=1)[::-1])[::-1]\n"
        "db = 10 * np.log10(e / e[0] + 1e-30)\n"
        "print((np.argmax(db < -25) - np.argmax(db < -5)) / 44100.0 * 3)\n",
        ToText(s));
    ASSERT_EQ(t.size(), 1u);
    decay.push_back(t[0]);
    r->GlobalPlayStop();
    r->Release();
  }
  // Near the set time for the shorter one; the longer one outlasts the window.
  EXPECT_NEAR(decay[0], 1.5, 0.75);
  // Eight seconds do not fit the six-second window, and the cut end makes the measured decay too
  // short. A lower bound is therefore checked and not the set time.
  EXPECT_GT(decay[1], 4.0) << decay[0] << " " << decay[1];
}

// ---------------------------------------------------------------- master

struct Master {
  // Owned by this struct: the constructor has it built and the destructor releases it. Tests that
  // take members out of the chain must not use them after the Master is gone.
  CAudioEffect* chain = nullptr;
  Master() { BuildMasterChain(&chain); }
  ~Master() {
    if (chain)
      chain->Release();
  }
  // Sends one request made from scratch, so nothing carries over from an earlier call. The filled
  // request is copied to `out` on failure as well; the return value tells whether its results
  // count.
  int Control(int control, int command, float value = 0, float parameter = 0, EffectControlRequest* out = nullptr) {
    EffectControlRequest r;
    r.chain = chain;
    r.controlId = control;
    r.command = command;
    r.value = value;
    r.parameterId = parameter;
    const int result = ControlEffect(&r);
    if (out)
      *out = r;
    return result;
  }
};

TEST(MasterChain, HoldsTheMasterEffectsThatExistInOrder) {
  Master m;
  ASSERT_NE(m.chain, nullptr);
  auto* chain = static_cast<CAudioEffChain*>(m.chain);
  std::vector<int> ids;
  for (int i = 0; i < chain->GetCount(); ++i)
    ids.push_back(chain->GetAt(i)->GetEffectId());
  // Other tests reach members and records by their index in this order, for example the echo 41 at
  // 5, so a new member shifts those indices.
  EXPECT_EQ(ids, (std::vector<int>{237, 171, 239, 101, 24, 41, 10, 245, 400}));
  // The old pointer is not compared with the new one, because an allocator may give the new chain
  // the same address.
  CAudioEffect* before = m.chain;
  BuildMasterChain(&m.chain);  // releases the old one
  EXPECT_NE(m.chain, nullptr);
  (void)before;
}

TEST(MasterChain, ControlRequestsAddressTheirEffectAndParameter) {
  Master m;
  EffectControlRequest r;
  EXPECT_EQ(m.Control(7, 1, 0, 0, &r), 0);
  // The request names no effect; control 7 itself stands for parameter 2 of effect 101, and both
  // ids are written back into the request next to the range.
  EXPECT_EQ(r.effectId, 101);
  EXPECT_EQ(int(r.parameterId), 2);
  EXPECT_FLOAT_EQ(r.result, -12.5f);
  EXPECT_FLOAT_EQ(r.result2, 12.5f);
  EXPECT_FLOAT_EQ(r.result3, 0);
  // Set and read back through the control of the echo's relation.
  EXPECT_EQ(m.Control(19, 2, 0.4f), 0);
  EXPECT_EQ(m.Control(19, 0, 0, 0, &r), 0);
  EXPECT_FLOAT_EQ(r.result, 0.4f);
  // A given parameter through control 18 (echo), 28 and -1 (given effect).
  EXPECT_EQ(m.Control(18, 0, 0, 1, &r), 0);
  EXPECT_FLOAT_EQ(r.result, 22050);
  {
    EffectControlRequest g;
    // Filled by hand because Master::Control has no argument for effectId, which control 28 needs
    // to find its effect.
    g.chain = m.chain;
    g.controlId = 28;
    g.effectId = 171;
    g.parameterId = 0;
    g.command = 0;
    EXPECT_EQ(ControlEffect(&g), 0);
    EXPECT_FLOAT_EQ(g.result, 100);
  }
  // Presets: count, names, matching and applying.
  EXPECT_EQ(m.Control(18, 3, 0, 0, &r), 0);
  EXPECT_FLOAT_EQ(r.result, 12);
  EXPECT_EQ(m.Control(18, 4, 5, 0, &r), 0);
  EXPECT_STREQ(r.name, L"Metallic");
  EXPECT_EQ(m.Control(0, 5, 7, 0, &r), 0);
  EXPECT_NE(r.name[0], 0);
  EXPECT_EQ(m.Control(18, 4, 11), -2);  // the empty name
  EXPECT_EQ(m.Control(18, 7, 4), 0);
  EXPECT_EQ(m.Control(18, 6, 0, 0, &r), 0);
  // No index is stored by the test: command 6 finds the preset whose values match the current
  // ones. Changing the relation to 0.123 therefore makes the same command fail below.
  EXPECT_FLOAT_EQ(r.result, 4);
  EXPECT_EQ(m.Control(19, 2, 0.123f), 0);
  EXPECT_EQ(m.Control(18, 6), -2);  // no preset matches now
  // Switching.
  EXPECT_EQ(m.Control(1, 11, 0, 0, &r), 0);
  EXPECT_FLOAT_EQ(r.result, 0);
  EXPECT_EQ(m.Control(1, 10, 1, 0, &r), 0);
  // Command 10 answers with the switch as it was before the call: 0 the first time, 1 when
  // repeated. Command 11 reads the present state.
  EXPECT_FLOAT_EQ(r.result, 0);
  EXPECT_EQ(m.Control(1, 10, 1, 0, &r), 0);  // already on: unchanged
  EXPECT_FLOAT_EQ(r.result, 1);
  EXPECT_EQ(m.Control(1, 11, 0, 0, &r), 0);
  EXPECT_FLOAT_EQ(r.result, 1);
  // Failures.
  EXPECT_EQ(m.Control(29, 0), -2);
  EXPECT_EQ(m.Control(-2, 0), -2);
  EXPECT_EQ(m.Control(24, 0), -2);        // no headphone surround here
  EXPECT_EQ(m.Control(22, 0, 0, 0, &r), 0);  // the maximizer's make-up gain
  EXPECT_EQ(r.effectId, 237);
  EXPECT_FLOAT_EQ(r.result, 0);
  EXPECT_EQ(m.Control(18, 0, 0, 77), -2);  // no such parameter
  EXPECT_EQ(m.Control(18, 12), -2);
  EffectControlRequest none;
  EXPECT_EQ(ControlEffect(&none), -2);
  EXPECT_EQ(ControlEffect(nullptr), -2);
}

TEST(MasterChain, InaudibleMembersLeaveTheOutputBitExact) {
  Master m;
  for (int block = 0; block < 20; ++block) {
    std::vector<float> s = Noise(1102, unsigned(block) + 10), copy = s;
    ProcessMasterBlock(m.chain, s.data(), 1102);
    // Compares bytes and not values, so that even a zero that changed its sign counts as a
    // difference.
    ASSERT_EQ(std::memcmp(s.data(), copy.data(), s.size() * 4), 0) << block;
  }
  EXPECT_EQ(m.chain->GetLatency(true), 0);
  // FindNext gets no position, so the chain itself keeps track of the search; another search
  // inside the loop would disturb it.
  for (CAudioEffect* e = m.chain->FindFirst(0, 0); e; e = m.chain->FindNext(0, 0)) {
    // Both dynamics members hold their "None" preset and stay off; the
    // headphone surround keeps its own switch (off).
    const int id = e->GetEffectId();
    // The three named ids have to be off. For the others the switch must agree with whether their
    // settings can be heard, as ProcessMasterBlock leaves it.
    EXPECT_EQ(e->IsEnabled(), id != 237 && id != 400 && id != 245 && e->IsAudible()) << id;
    // Switched-off members are started as well, which lets them be switched on in the middle of
    // play.
    EXPECT_TRUE(e->GetStateWord() & EFFECT_GLOBAL_PLAYING) << e->GetEffectId();
  }
}

TEST(MasterChain, AnEchoPresetSwitchesTheEchoOnAndItsPresetZeroOff) {
  Master m;
  ASSERT_EQ(m.Control(18, 7, 4), 0);  // "Normal"
  std::vector<float> s = Impulse(44100, 0.5f);
  // Steps of 2204 samples are 1102 frames. The 88200 samples leave 40 for the last call, which
  // gets 20 frames.
  for (size_t at = 0; at < s.size(); at += 2204)
    ProcessMasterBlock(m.chain, s.data() + at, int(std::min<size_t>(1102, (s.size() - at) / 2)));
  const double S = 1 + 0.6 + 0.36 + 0.216 + 0.1296;
  EXPECT_FLOAT_EQ(s[0], 0.5f);
  EXPECT_NEAR(s[22048], 0.5 * 0.6 / S, 1e-6);
  EffectControlRequest r;
  EXPECT_EQ(m.Control(18, 11, 0, 0, &r), 0);
  // The test sent no switch command: choosing an audible preset and playing was enough to turn the
  // echo on.
  EXPECT_FLOAT_EQ(r.result, 1);
  ASSERT_EQ(m.Control(18, 7, 0), 0);  // "no echo"
  std::vector<float> quiet = Noise(1102, 3), copy = quiet;
  ProcessMasterBlock(m.chain, quiet.data(), 1102);
  // The ring still held repeats of the impulse, yet none of them may reach the output once the
  // preset without echo is chosen.
  EXPECT_EQ(quiet, copy);
  EXPECT_EQ(m.Control(18, 11, 0, 0, &r), 0);
  EXPECT_FLOAT_EQ(r.result, 0);
}

TEST(MasterChain, AReverbSwitchedOnWhilePlayingLeavesATail) {
  Master m;
  std::vector<float> quiet(2204, 0.0f);
  // These blocks start the members while the reverb has nothing to do, so that the preset below
  // meets a chain already in play.
  for (int block = 0; block < 5; ++block)
    ProcessMasterBlock(m.chain, quiet.data(), 1102);
  // Switched on only now, long after the members started.
  ASSERT_EQ(m.Control(15, 7, 9), 0);  // "vox: large hall"
  std::vector<float> s = Impulse(44100, 0.5f);
  for (size_t at = 0; at < s.size(); at += 2204)
    ProcessMasterBlock(m.chain, s.data() + at, int(std::min<size_t>(1102, (s.size() - at) / 2)));
  double tail = 0;
  for (size_t i = 2 * 8820; i < s.size(); ++i)
    tail += double(s[i]) * s[i];
  EXPECT_GT(tail, 1e-6);
  // An infinite sum would pass the comparison above, so it is caught here.
  EXPECT_TRUE(std::isfinite(tail));
}

namespace {
// A member whose global start always fails.
class NoStart : public effecttest::GainEffect {
 public:
  // The gain of 10 makes a wrong pass visible: 0.06 would become 0.6 in the chain test.
  NoStart() : GainEffect(10.0f, 0, 0, 901) {}
  int GlobalPlayStart(AudioPlayFormat*) override {
    ++attempts;
    return -2;
  }
  int attempts = 0;
};
}  // namespace

namespace {
// Stand-ins for the two dynamics instances: a mode parameter 6 and a
// counted preset application.
class ModeEffect : public effecttest::GainEffect {
 public:
  // The constructor's mode becomes the value of parameter 6. The preset lists parameter 0 alone,
  // so applying it leaves the mode as the case set it.
  ModeEffect(int id, float mode) : GainEffect(1.0f, 0, 0, id) {
    AddParameter(6, L"mode", 0, 3, mode, 0);
    const float values[1] = {0};
    const int ids[1] = {0};
    AddPreset(L"off", values, ids, 1);
  }
  void ApplyPreset(int index) override {
    // Counts and then does the normal work, so the chain sees an effect that behaves as usual.
    ++presets;
    CAudioEffect::ApplyPreset(index);
  }
  int presets = 0;
};
}  // namespace

TEST(MasterChain, TheDynamicsInstancesFollowTheirModeParameter) {
  const struct {
    int id;
    float mode;
    bool enabled;
    int presets;
  } cases[] = {
      {400, 2, true, 3},   // the second instance: preset 0 on every block
      {400, 3, true, 0},   // mode 3 keeps it as it is
      {237, 3, false, 0},  // the first instance in mode 3 is switched off
      {237, 1, true, 0},
  };
  for (const auto& c : cases) {
    auto* chain = static_cast<CAudioEffChain*>(CreateEffect(1, nullptr));
    auto* e = new ModeEffect(c.id, c.mode);
    chain->Append(e);
    // Three blocks tell a preset applied per block, counted as 3, from one applied once.
    for (int block = 0; block < 3; ++block) {
      std::vector<float> s(200, 0.01f);
      ProcessMasterBlock(chain, s.data(), 100);
    }
    // Read before the chain is released: the test gives `e` to the chain and does not release it
    // itself.
    EXPECT_EQ(e->IsEnabled(), c.enabled) << c.id << " " << c.mode;
    EXPECT_EQ(e->presets, c.presets) << c.id << " " << c.mode;
    chain->Release();
  }
}

TEST(MasterChain, AMemberThatCannotStartIsPassedOverAndTriedAgain) {
  auto* chain = static_cast<CAudioEffChain*>(CreateEffect(1, nullptr));
  auto* before = new effecttest::GainEffect(2.0f, 0, 0, 900);
  auto* failing = new NoStart();
  auto* after = new effecttest::GainEffect(3.0f, 0, 0, 902);
  chain->Append(before);
  chain->Append(failing);
  chain->Append(after);
  // 0.01 * 2 * 3 = 0.06 shows that both neighbours still work in sequence around the member that
  // fails.
  for (int block = 0; block < 3; ++block) {
    std::vector<float> s(200, 0.01f);
    ProcessMasterBlock(chain, s.data(), 100);
    for (float v : s)
      ASSERT_FLOAT_EQ(v, 0.06f) << block;
  }
  EXPECT_EQ(before->blocks, 3);
  EXPECT_EQ(after->blocks, 3);
  EXPECT_EQ(failing->blocks, 0);
  // At least one attempt per block: a failed start is not remembered as final.
  EXPECT_GE(failing->attempts, 3);
  chain->Release();
}

TEST(MasterChain, WindowsChangingEffectsWhileTheClockRendersDoNotDeadlock) {
  Master m;
  auto* chain = static_cast<CAudioEffChain*>(m.chain);
  CAudioEffect* reverb = chain->GetAt(3);
  CAudioEffect* echo = chain->GetAt(4);
  ASSERT_EQ(m.Control(15, 7, 9), 0);
  // Atomic because this thread sets it while the clock thread reads it.
  std::atomic<bool> stop{false};
  // The clock thread's part: small blocks through the chain.
  auto clock = std::async(std::launch::async, [&] {
    std::vector<float> s = Noise(64, 9, 0.1f);
    while (!stop.load())
      ProcessMasterBlock(m.chain, s.data(), 64);
  });
  // The windows' part: presets and switches straight on the effects.
  auto windows = std::async(std::launch::async, [&] {
    for (int i = 0; i < 400; ++i) {
      echo->ApplyPreset(i % 2 ? 4 : 9);
      reverb->SetEnabled(i % 2 == 0, 0, false);
      reverb->SetParamValueById(0, float(10 + i % 30));
    }
  });
  // A bounded wait turns a deadlock into a failure and not a hanging test. The clock loop is told
  // to stop before its own wait, as it would otherwise run on for ever.
  const bool done = windows.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  stop = true;
  if (!done || clock.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the two threads wait for each other";
    // Returning normally would not help: the destructor of a future from std::async waits for its
    // thread, so the process has to be ended at once.
    std::_Exit(1);  // the threads cannot be joined
  }
}

// ---------------------------------------------------------------- records

TEST(ParamRecords, ValuesAreNormalisedOverTheirRange) {
  Master m;
  auto* chain = static_cast<CAudioEffChain*>(m.chain);
  ASSERT_EQ(m.Control(19, 2, 0), 0);     // echo relation at its minimum
  ASSERT_EQ(m.Control(20, 2, 88200), 0); // delay at its maximum
  ASSERT_EQ(m.Control(1, 2, 500), 0);    // enhance above its maximum: clamped
  AudioParamRecordSet set;
  ASSERT_EQ(chain->GetParamRecords(&set), 1);
  // One record for each member, in chain order, which is what the fixed indices below rely on.
  ASSERT_EQ(set.count, 9);
  EXPECT_EQ(set.records[0].effectId, 237);
  EXPECT_EQ(set.records[6].effectId, 10);
  EXPECT_EQ(set.records[8].effectId, 400);
  const AudioParamRecord& enhancer = set.records[1];
  const AudioParamRecord& echo = set.records[5];
  EXPECT_EQ(enhancer.effectId, 171);
  EXPECT_EQ(echo.effectId, 41);
  EXPECT_EQ(echo.position, 5);
  ASSERT_EQ(echo.count, 4);
  // Pairs lie flat as key and value. The key is the parameter id with 0x10000000 added, and the
  // value spreads the parameter's range over 32 bits: the minimum gives 0, the maximum 0xFFFFFFFF.
  EXPECT_EQ(echo.pairs[0], 0x10000000u);
  EXPECT_EQ(echo.pairs[1], 0u);
  EXPECT_EQ(echo.pairs[2], 0x10000001u);
  EXPECT_EQ(echo.pairs[3], 0xFFFFFFFFu);
  EXPECT_EQ(enhancer.pairs[1], 0xFFFFFFFFu);
  EXPECT_EQ(echo.switches, chain->GetAt(5)->GetSwitches());
  // Only into an empty set.
  const int32_t count = set.count;
  AudioParamRecord* records = set.records;
  // A set that is already filled is refused with 0, and its count and pointer stay, so the records
  // it owns are not lost. It has to go through FreeParamRecords before it is used again.
  EXPECT_EQ(chain->GetParamRecords(&set), 0);
  EXPECT_EQ(set.count, count);
  EXPECT_EQ(set.records, records);
  FreeParamRecords(&set);
  EXPECT_EQ(set.count, 0);
  EXPECT_EQ(set.records, nullptr);
}

TEST(ParamRecords, ARestoredChainSoundsTheSame) {
  Master a;
  ASSERT_EQ(a.Control(18, 7, 9), 0);  // echo "Medium"
  ASSERT_EQ(a.Control(0, 7, 1), 0);   // enhancer "Wide"
  ASSERT_EQ(a.Control(15, 7, 5), 0);  // reverb "vox: basic reverb A"
  ASSERT_EQ(a.Control(8, 2, 6), 0);   // an equaliser band
  // Comes after the echo preset, which sets a delay of its own; in the other order 12345 would be
  // overwritten.
  ASSERT_EQ(a.Control(20, 2, 12345), 0);
  AudioParamRecordSet set;
  ASSERT_EQ(static_cast<CAudioEffChain*>(a.chain)->GetParamRecords(&set), 1);
  auto* b = static_cast<CAudioEffChain*>(CreateEffect(1, nullptr));
  ASSERT_EQ(b->SetParamRecords(&set), 1);
  FreeParamRecords(&set);
  // The eight effects with settings and the plug-in effect.
  ASSERT_EQ(b->GetCount(), 9);
  for (int i = 0; i < 9; ++i) {
    CAudioEffect* x = static_cast<CAudioEffChain*>(a.chain)->GetAt(i);
    CAudioEffect* y = b->GetAt(i);
    ASSERT_EQ(x->GetEffectId(), y->GetEffectId());
    EXPECT_EQ(x->GetSwitches(), y->GetSwitches());
    for (int j = 0; j < x->GetParamCount(); ++j) {
      const int id = x->GetParamIdChecked(j);
      // Allows 0.0882, one millionth of 88200, the upper end of the echo's delay range, because
      // values pass through their normalised form and back.
      EXPECT_NEAR(x->GetParamValueById(id), y->GetParamValueById(id), 1e-6 * 88200) << i << " " << id;
    }
  }
  // Both chains take the same signal to the same output.
  std::vector<float> s1 = Noise(44100, 5, 0.2f), s2 = s1;
  // Neither chain has played before this loop, so both begin with empty delay memory and
  // differences can come from the settings alone.
  for (size_t at = 0; at < s1.size(); at += 2204) {
    const int n = int(std::min<size_t>(1102, (s1.size() - at) / 2));
    ProcessMasterBlock(a.chain, s1.data() + at, n);
    ProcessMasterBlock(b, s2.data() + at, n);
  }
  double worst = 0, level = 0;
  for (size_t i = 0; i < s1.size(); ++i) {
    worst = std::max(worst, double(std::fabs(s1[i] - s2[i])));
    level = std::max(level, double(std::fabs(s1[i])));
  }
  // Guards the comparison below, which two silent outputs would also pass.
  EXPECT_GT(level, 0.05);
  EXPECT_LT(worst, 1e-4);
  b->Release();
}

TEST(ParamRecords, UnknownEffectsAndStrayPositionsKeepTheirPlaceWithANullEffect) {
  uint32_t pairs[2] = {0x10000000u, 0xFFFFFFFFu};
  AudioParamRecordSet set;
  set.count = 3;
  set.records = new AudioParamRecord[3];
  set.records[0].position = 0;
  set.records[0].effectId = 9999;
  // Valid positions here are 0 to 2, so no record claims place 1, and a null effect is expected
  // there.
  set.records[1].position = 7;  // outside the set
  set.records[1].effectId = 171;
  set.records[2].position = 2;
  set.records[2].effectId = 41;
  set.records[2].switches = 0;
  set.records[2].count = 1;
  // On the heap and not the local array, because the whole set is handed to FreeParamRecords
  // later.
  set.records[2].pairs = new uint32_t[2]{pairs[0], pairs[1]};
  auto* chain = static_cast<CAudioEffChain*>(CreateEffect(1, nullptr));
  // An effect from before, to show that restoring replaces the content of the chain: the count
  // becomes 3 and not 4.
  chain->Append(CreateEffect(101, nullptr));
  ASSERT_EQ(chain->SetParamRecords(&set), 1);
  ASSERT_EQ(chain->GetCount(), 3);
  // Id 3 is the null effect. It holds the place of the unknown id 9999, so that the echo still
  // ends up at position 2.
  EXPECT_EQ(chain->GetAt(0)->GetEffectId(), 3);
  EXPECT_EQ(chain->GetAt(1)->GetEffectId(), 3);
  EXPECT_FALSE(chain->GetAt(0)->IsEnabled());
  EXPECT_EQ(chain->GetAt(2)->GetEffectId(), 41);
  // The pair carries the full 32-bit value for parameter 0, which becomes the top of the
  // relation's range, 1.0.
  EXPECT_FLOAT_EQ(chain->GetAt(2)->GetParamValueById(0), 1.0f);
  EXPECT_TRUE(chain->GetAt(2)->IsEnabled());
  FreeParamRecords(&set);
  AudioParamRecordSet empty;
  // An empty set is accepted and clears the chain, and does not count as a failure.
  ASSERT_EQ(chain->SetParamRecords(&empty), 1);
  EXPECT_EQ(chain->GetCount(), 0);
  chain->Release();
}

TEST(ParamRecords, AnEchoRecordRestoresItsRangeSetFirst) {
  auto* echoChain = static_cast<CAudioEffChain*>(CreateEffect(1, nullptr));
  echoChain->Append(CreateEffect(51, nullptr));  // "Metallic": range set 5, delay 882 of 44.1..2205
  AudioParamRecordSet set;
  ASSERT_EQ(echoChain->GetParamRecords(&set), 1);
  auto* restored = static_cast<CAudioEffChain*>(CreateEffect(1, nullptr));
  ASSERT_EQ(restored->SetParamRecords(&set), 1);
  FreeParamRecords(&set);
  auto* echo = dynamic_cast<CEchoDelay*>(restored->GetAt(0));
  ASSERT_NE(echo, nullptr);
  EXPECT_EQ(echo->GetRangeSet(), 5);
  // The stored value is a share of the range: (882 - 44.1) / (2205 - 44.1) = 0.388. Read over a
  // range of 0 to 88200 the same share would mean a delay of about 34200, so the range set has to
  // be in place before the value is applied.
  EXPECT_NEAR(echo->GetParamValueById(1), 882, 0.01);
  echoChain->Release();
  restored->Release();
}

}  // namespace
