// The audio analyser over a ring of sound made by sox: the window taken at
// the write position less the output delay (wrapping at the ring's start),
// the band of the highest level holding a tone's frequency, the bands
// beside numpy's FFT of the same window, one transform per frame, peak
// lines and resampled bands, beats of a click track on its clicks, the
// threshold's fall on steady sound and the palettes a beat brings up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/tests/PyJudge.h"
#include "platform/testing/Tool.h"
#include "video/VideoAudioAnalyzer.h"
#include "visuals/effects/EffPal.h"

namespace {

using sonvera::testing::RunTool;
constexpr int kWindow = CVideoAudioAnalyzer::kWindowFrames;

// Interleaved 16-bit stereo at 44.1 kHz from sox (the arguments after the
// output: synth and effects).
std::vector<int16_t> Sox(const std::vector<std::string>& effects) {
  // -R: sox's noise is the same on every run, so the judged spectrum is too.
  std::vector<std::string> argv = {"sox", "-R", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed", "-t", "raw", "-"};
  argv.insert(argv.end(), effects.begin(), effects.end());
  const auto r = RunTool(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::vector<int16_t> samples(r.out.size() / 2);
  std::memcpy(samples.data(), r.out.data(), samples.size() * 2);
  return samples;
}

// The play engine's unit 0 as far as the analyser sees it.
struct RingSource final : IVideoAudioSource {
  std::vector<int16_t> ring;  // interleaved
  int write = 0;
  int delay = 0;
  bool available = true;
  bool hasRing = true;
  int64_t position = 0;
  bool IsAvailable() override { return available; }
  bool GetOutputRing(const int16_t** frames, int* ringFrames, int* writePosition) override {
    if (!hasRing) return false;
    *frames = ring.data();
    *ringFrames = static_cast<int>(ring.size() / 2);
    *writePosition = write;
    return true;
  }
  int GetOutputDelay() override { return delay; }
  int64_t GetSamplePosition() override { return position; }
  // Writes one video frame's worth of `sound` (from its frame `at`) at the
  // write position, as the engine's fill would.
  void Play(const std::vector<int16_t>& sound, size_t at) {
    const int frames = static_cast<int>(ring.size() / 2);
    for (int i = 0; i < kWindow; ++i) {
      const size_t s = 2 * (at + i);
      ring[2 * size_t(write)] = s + 1 < sound.size() ? sound[s] : 0;
      ring[2 * size_t(write) + 1] = s + 1 < sound.size() ? sound[s + 1] : 0;
      write = (write + 1) % frames;
    }
    position += kWindow;
  }
};

class VideoAudioAnalyzer : public ::testing::Test {
 protected:
  void SetUp() override {
    source_.ring.assign(2 * 8820, 0);
    // What was written last is heard next.
    source_.delay = kWindow;
    SetVideoAudioSource(&source_);
  }
  void TearDown() override { SetVideoAudioSource(nullptr); }
  // The analyser's frame after one more video frame of `sound`.
  void Frame(CVideoAudioAnalyzer& a, const std::vector<int16_t>& sound, size_t frame) {
    source_.Play(sound, frame * kWindow);
    a.BeginFrame();
  }
  static std::vector<int> Bands(CVideoAudioAnalyzer& a, bool left) {
    const uint8_t* data = nullptr;
    int count = 0;
    EXPECT_EQ(left ? a.GetBandsLeft(&data, &count, 0, 0) : a.GetBandsRight(&data, &count, 0, 0), 1);
    EXPECT_EQ(count, 50);
    return std::vector<int>(data, data + count);
  }
  RingSource source_;
};

}  // namespace

TEST_F(VideoAudioAnalyzer, TheWindowEndsAtTheWritePositionLessTheDelayAndWraps) {
  // Left channel: the ring frame's index; right: its negation.
  const int frames = 8820;
  for (int i = 0; i < frames; ++i) {
    source_.ring[2 * i] = static_cast<int16_t>(i);
    source_.ring[2 * i + 1] = static_cast<int16_t>(-i);
  }
  struct Case {
    int write, delay, sizeOverride, start;
  };
  // The window starts where the sound is heard: the delay before the write
  // position (with a size override, one window before it).
  const Case cases[] = {
      {4000, kWindow, 0, 4000 - kWindow},
      {4000, 3000, 0, 1000},
      {4000, 3000, 1, 4000 - kWindow},
      {500, kWindow, 0, 500 - kWindow + frames},  // before the ring's start: from its end
      {8000, 1000, 0, 7000},                       // past the ring's end: in two pieces
      {100, 5000, 0, 100 - 5000 + frames},
  };
  for (const Case& c : cases) {
    source_.write = c.write;
    source_.delay = c.delay;
    CVideoAudioAnalyzer a;
    a.BeginFrame(c.sizeOverride);
    ASSERT_EQ(a.IsWindowValid(), 1);
    const int16_t* left = nullptr;
    const int16_t* right = nullptr;
    int count = 0;
    ASSERT_EQ(a.GetWave16Left(&left, &count, 0), 1);
    ASSERT_EQ(count, kWindow);
    ASSERT_EQ(a.GetWave16Right(&right, &count, 0), 1);
    EXPECT_EQ(a.GetWave16Left(&left, &count, 1), 0);
    for (int i = 0; i < kWindow; ++i) {
      const int expected = (c.start + i) % frames;
      ASSERT_EQ(left[i], expected) << "write " << c.write << " delay " << c.delay << " frame " << i;
      ASSERT_EQ(right[i], -expected);
    }
    // The largest sample is the largest left value of the window.
    const int top = *std::max_element(left, left + kWindow);
    EXPECT_EQ(a.GetPeakSample(), top);
  }
}

TEST_F(VideoAudioAnalyzer, WithoutAPlayEngineNoWindowIsTaken) {
  source_.available = false;
  CVideoAudioAnalyzer a;
  a.BeginFrame();
  EXPECT_EQ(a.IsWindowValid(), 0);
  EXPECT_EQ(a.GetPeakSample(), 0);
  SetVideoAudioSource(nullptr);
  a.BeginFrame();
  EXPECT_EQ(a.IsWindowValid(), 0);
}

TEST_F(VideoAudioAnalyzer, TheHighestBandHoldsTheTonesFrequency) {
  for (const int frequency : {1000, 5000, 200, 9000}) {
    SCOPED_TRACE(frequency);
    const std::vector<int16_t> tone = Sox({"synth", "0.5", "sine", std::to_string(frequency), "vol", "0.25"});
    CVideoAudioAnalyzer a;
    for (size_t f = 0; f < 3; ++f) Frame(a, tone, f);
    for (const bool left : {true, false}) {
      const std::vector<int> bands = Bands(a, left);
      const int top = *std::max_element(bands.begin(), bands.end());
      EXPECT_GT(top, 150);
      const float* limits = a.GetBandLimits();
      // A bin is 43 Hz wide: every band at the top lies within a bin of the tone.
      for (int b = 0; b < 50; ++b) {
        if (bands[b] != top) continue;
        const float low = b > 0 ? limits[b - 1] : 0.0f;
        EXPECT_LT(low - 44.0f, frequency) << "band " << b;
        EXPECT_GE(limits[b] + 44.0f, frequency) << "band " << b;
      }
      // Far from the tone the bands are low.
      for (int b = 0; b < 50; ++b) {
        if (limits[b] < frequency / 3.0f || (b > 0 && limits[b - 1] > frequency * 3.0f)) {
          EXPECT_LT(bands[b], top - 60) << "band " << b;
        }
      }
    }
  }
}

TEST_F(VideoAudioAnalyzer, TheBandsMatchNumpysTransformOfTheSameWindow) {
  const std::vector<int16_t> sound =
      Sox({"synth", "0.3", "sine", "440", "sine", "3000", "whitenoise", "remix", "1,2,3", "1,2,3", "vol", "0.3"});
  CVideoAudioAnalyzer a;
  // The first frame: no earlier level decays into it.
  Frame(a, sound, 2);
  const int16_t* left = nullptr;
  int count = 0;
  ASSERT_EQ(a.GetWave16Left(&left, &count, 0), 1);
  std::vector<double> input(left, left + 1024);
  const std::vector<double> reference = dsptest::PyNumbers(
      "x = np.array([float(v) for v in data])\n"
      "n = 1024\n"
      "ramp = np.arange(100) / 100.0\n"
      "x[:100] *= ramp\n"
      "x[n - 100:][::-1] *= ramp\n"
      "mag = np.abs(np.fft.fft(x)) / n\n"
      "lim = np.zeros(50); w = np.zeros(50)\n"
      "def fill(first, count, top, ratio, weight):\n"
      "    step = ratio ** (1.0 / count)\n"
      "    for i in range(count):\n"
      "        lim[first + count - 1 - i] = top / step ** i\n"
      "        w[first + count - 1 - i] = weight\n"
      "fill(0, 5, 250.0, 250.0 / 30.0, 0.9)\n"
      "fill(5, 35, 2000.0, 8.0, 0.8)\n"
      "fill(40, 10, 14000.0, 7.0, 1.3)\n"
      "lev = np.zeros(50); b = 0; s = 0.0; p = 0; j = 0\n"
      "for i in range(n // 2 + 1):\n"
      "    if b >= 50: break\n"
      "    s += mag[i]\n"
      "    f = (i + 1) * 44100.0 / n\n"
      "    if f <= lim[b]: continue\n"
      "    L = min(20 * np.log10(2 * s / 32768) * w[b], 0)\n"
      "    v = int(max((L / 40 + 1) * 255, 0))\n"
      "    lev[b] = v\n"
      "    for l in range(1, j + 1): lev[b - l] = int((p - v) * l / (j + 1) + v)\n"
      "    p = v; j = 0; b += 1\n"
      "    while b < 50 and lim[b] < f:\n"
      "        lev[b] = lev[b - 1]; j += 1; b += 1\n"
      "    s = 0.0\n"
      "out(lev)\n",
      dsptest::ToText(input));
  ASSERT_EQ(reference.size(), 50u);
  const std::vector<int> bands = Bands(a, true);
  int loud = 0;
  for (int b = 0; b < 50; ++b) {
    EXPECT_NEAR(bands[b], reference[b], 2.0) << "band " << b;
    loud += bands[b] > 0 ? 1 : 0;
  }
  EXPECT_GT(loud, 30) << "loud bands";  // the noise fills most of the spectrum
}

TEST_F(VideoAudioAnalyzer, EachChannelIsTransformedOncePerFrameAndLevelsDecay) {
  const std::vector<int16_t> tone = Sox({"synth", "0.5", "sine", "1000", "vol", "0.25"});
  CVideoAudioAnalyzer a;
  Frame(a, tone, 0);
  Frame(a, tone, 1);
  const std::vector<int> first = Bands(a, true);
  Bands(a, true);
  a.DetectBeat();
  EXPECT_TRUE(a.IsBeatAbove(-1.0f));
  EXPECT_EQ(a.GetTransformCount(), 1);
  Bands(a, false);
  EXPECT_EQ(a.GetTransformCount(), 2);
  // Silence: each band keeps nine tenths of its level a frame.
  const std::vector<int16_t> silence(2 * 10 * kWindow, 0);
  Frame(a, silence, 0);
  const std::vector<int> decayed = Bands(a, true);
  EXPECT_EQ(a.GetTransformCount(), 3);
  const int top = int(std::max_element(first.begin(), first.end()) - first.begin());
  EXPECT_EQ(decayed[top], int(first[top] * 0.9f));
  Frame(a, silence, 1);
  EXPECT_EQ(Bands(a, true)[top], int(int(first[top] * 0.9f) * 0.9f));
}

TEST_F(VideoAudioAnalyzer, PeakLinesAndResampledBands) {
  // Left a constant -1 (high byte 0xFF: 127), right a ramp of high bytes.
  std::vector<int16_t> sound(2 * kWindow);
  for (int i = 0; i < kWindow; ++i) {
    sound[2 * i] = -1;
    sound[2 * i + 1] = static_cast<int16_t>((i % 256 - 128) * 256);
  }
  struct Case {
    int groups, count, groupLength;
  };
  for (const Case c : {Case{0, 252, 7}, Case{240, 252, 7}, Case{100, 103, 17}, Case{1764, 1764, 1}, Case{5000, 1764, 1}}) {
    CVideoAudioAnalyzer a;
    source_.write = 0;
    Frame(a, sound, 0);
    const uint8_t* left = nullptr;
    const uint8_t* right = nullptr;
    int count = 0;
    ASSERT_EQ(a.GetWave8Left(&left, &count, 1, c.groups), 1);
    EXPECT_EQ(count, c.count) << c.groups;
    ASSERT_EQ(a.GetWave8Right(&right, &count, 1, c.groups), 1);
    for (int e = 0; e < count; ++e) {
      ASSERT_EQ(left[e], 127) << c.groups << " entry " << e;
      // The largest high byte + 128 of the group's frames.
      int top = 0;
      for (int i = e * c.groupLength; i < (e + 1) * c.groupLength; ++i) top = std::max(top, i % 256);
      ASSERT_EQ(right[e], top) << c.groups << " entry " << e;
    }
    const uint8_t* wave = nullptr;
    ASSERT_EQ(a.GetWave8Left(&wave, &count, 0, 0), 1);
    EXPECT_EQ(count, kWindow);
    EXPECT_EQ(wave[0], 127);
    EXPECT_EQ(a.GetWave8Left(&wave, &count, 2, 0), 0);
  }
  // Five groups average the bands about ten at a time.
  const std::vector<int16_t> noise = Sox({"synth", "0.2", "whitenoise", "vol", "0.3"});
  CVideoAudioAnalyzer a;
  Frame(a, noise, 1);
  const std::vector<int> bands = Bands(a, true);
  const uint8_t* groups = nullptr;
  int count = 0;
  ASSERT_EQ(a.GetBandsLeft(&groups, &count, 1, 5), 1);
  ASSERT_EQ(count, 5);
  const int firsts[] = {0, 11, 21, 31, 41, 50};
  for (int g = 0; g < 5; ++g) {
    int sum = 0;
    for (int b = firsts[g]; b < firsts[g + 1]; ++b) sum += bands[b];
    EXPECT_EQ(groups[g], sum / 10) << "group " << g;
  }
  ASSERT_EQ(a.GetBandsRight(&groups, &count, 1, 7), 1);  // the first caller fixed five
  EXPECT_EQ(count, 5);
  const uint8_t* none = reinterpret_cast<const uint8_t*>(1);
  EXPECT_EQ(a.GetBandsLeft(&none, &count, 3, 5), 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(VideoAudioAnalyzer, SteadySoundLowersTheThresholdAndBringsNoBeat) {
  const std::vector<int16_t> tone = Sox({"synth", "12", "sine", "600", "vol", "0.3"});
  CVideoAudioAnalyzer a;
  for (size_t f = 0; f < 250; ++f) {
    Frame(a, tone, f);
    ASSERT_EQ(a.DetectBeat(), 0) << "frame " << f;
    // Thirty frames held off, then 1 % less every ten frames.
    const int steps = f + 1 > 30 ? int(f + 1 - 30) / 10 : 0;
    ASSERT_NEAR(a.GetBeatThreshold(), 2.0f * std::pow(0.99f, float(steps)), 1e-4) << "frame " << f;
  }
  EXPECT_EQ(a.GetPaletteIndex(), 0);
}

TEST_F(VideoAudioAnalyzer, AClickTrackGivesBeatsOnItsClicks) {
  // A burst of noise every 0.96 s: every 24th video frame begins one.
  const std::vector<int16_t> clicks =
      Sox({"synth", "0.2", "whitenoise", "vol", "1.0", "pad", "0", "0.76", "repeat", "90"});
  ASSERT_GE(clicks.size(), size_t(2 * 24 * kWindow * 90));
  CVideoAudioAnalyzer a;
  std::vector<int> beats;
  std::vector<int> palettes;
  const size_t frames = clicks.size() / 2 / kWindow;
  for (size_t f = 0; f < frames; ++f) {
    Frame(a, clicks, f);
    const int before = a.GetPaletteIndex();
    CEffPal* palette = a.GetCurrentPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->IsLoaded(), 1);
    if (a.DetectBeat() != 0) {
      beats.push_back(int(f));
      EXPECT_EQ(a.GetPaletteIndex(), (before + 1) % 9) << "frame " << f;
      EXPECT_EQ(a.GetHoldOff(), 250);
    } else {
      EXPECT_EQ(a.GetPaletteIndex(), before) << "frame " << f;
    }
  }
  ASSERT_GE(beats.size(), 3u) << frames << " frames";
  for (size_t i = 1; i < beats.size(); ++i) {
    // In step with the clicks, and none within the hold-off of the one before.
    EXPECT_EQ((beats[i] - beats[0]) % 24, 0) << "beat at frame " << beats[i] << " after " << beats[0];
    EXPECT_GT(beats[i] - beats[i - 1], 250);
  }
  EXPECT_GT(beats[0], 30);
}

TEST_F(VideoAudioAnalyzer, ShiftingAndCyclingThePalettes) {
  struct Case {
    int from, step, to;
  };
  for (const Case c : {Case{8, 1, 1}, Case{0, -1, 1}, Case{3, 2, 5}, Case{5, 7, 4}, Case{4, -6, 2}, Case{0, 8, 8}}) {
    CVideoAudioAnalyzer a;
    a.ShiftPalette(c.from);
    ASSERT_EQ(a.GetPaletteIndex(), c.from);
    a.ShiftPalette(c.step);
    EXPECT_EQ(a.GetPaletteIndex(), c.to) << c.from << " " << c.step;
  }
}

// Three groups: the left channel closes a group when k x 3 reaches the
// next multiple of 50 (after bands 17 and 34), the right one only when
// k x 3 is a multiple of 50, which no band below 50 is: its one entry
// holds every band. Each entry is 3 x sum / 50.
TEST_F(VideoAudioAnalyzer, UnevenGroupsSplitTheTwoChannelsByTheirOwnRules) {
  const std::vector<int16_t> noise = Sox({"synth", "0.2", "whitenoise", "vol", "0.3"});
  CVideoAudioAnalyzer a;
  Frame(a, noise, 1);
  const std::vector<int> left = Bands(a, true);
  const std::vector<int> right = Bands(a, false);
  const uint8_t* groups = nullptr;
  int count = 0;
  ASSERT_EQ(a.GetBandsLeft(&groups, &count, 1, 3), 1);
  ASSERT_EQ(count, 3);
  const int ends[] = {0, 18, 35, 50};
  for (int g = 0; g < 3; ++g) {
    int sum = 0;
    for (int b = ends[g]; b < ends[g + 1]; ++b) sum += left[b];
    EXPECT_EQ(groups[g], std::min(255, 3 * sum / 50)) << "left group " << g;
  }
  ASSERT_EQ(a.GetBandsRight(&groups, &count, 1, 3), 1);
  ASSERT_EQ(count, 1);
  int all = 0;
  for (int v : right) all += v;
  EXPECT_EQ(groups[0], std::min(255, 3 * all / 50));
}
