// Each visualiser's picture against its definition, from the analyser's
// own results for a sox sound: the bar analyser's columns, gaps, heights,
// colours and its tallest bar in the tone's band; the scope's silence at
// the middle; the circle's phase; the waveform's reach; the line inside
// the frame; and a visualiser slot composed by the engine.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "video/PackedPicture.h"
#include "video/VideoEngine.h"
#include "visuals/effects/EffPal.h"
#include "visuals/visualisers/SpectrumVisualisers.h"
#include "visuals/visualisers/VisualHost.h"
#include "visuals/visualisers/VisualiserArrangement.h"
#include "visuals/visualisers/tests/VisualiserTestSupport.h"

namespace {

using vistest::Frame;
using vistest::Sox;

class SpectrumVisualisers : public ::testing::Test {
 protected:
  void SetUp() override { SetVideoAudioSource(&source_); }
  void TearDown() override { SetVideoAudioSource(nullptr); }
  // The analyser after `frames` video frames of `sound`.
  std::unique_ptr<CVideoAudioAnalyzer> Analyse(const std::vector<int16_t>& sound, int frames = 3) {
    auto a = std::make_unique<CVideoAudioAnalyzer>();
    for (int f = 0; f < frames; ++f) {
      source_.Play(sound, size_t(f));
      a->BeginFrame();
    }
    return a;
  }
  static std::vector<int> Right(CVideoAudioAnalyzer& a) {
    const uint8_t* d = nullptr;
    int n = 0;
    a.GetBandsRight(&d, &n, 0, 0);
    return std::vector<int>(d, d + n);
  }
  // Rows set in column x from row 0 up (0 for an empty column).
  static int ColumnHeight(Frame& f, int x) {
    int h = 0;
    while (h < f.height && f.IsSet(x, h)) ++h;
    for (int y = h; y < f.height; ++y) EXPECT_FALSE(f.IsSet(x, y)) << "column " << x << " row " << y;
    return h;
  }
  vistest::RingSource source_;
};

}  // namespace

TEST_F(SpectrumVisualisers, TheTallestBarIsInTheColumnsOfTheTonesBand) {
  for (const int frequency : {1000, 5000}) {
    SCOPED_TRACE(frequency);
    auto a = Analyse(Sox({"synth", "0.5", "sine", std::to_string(frequency), "vol", "0.25"}));
    const std::vector<int> bands = Right(*a);
    const int band = int(std::max_element(bands.begin(), bands.end()) - bands.begin());
    const float* limits = a->GetBandLimits();
    EXPECT_LT((band > 0 ? limits[band - 1] : 0.0f) - 44.0f, frequency);
    EXPECT_GE(limits[band] + 44.0f, frequency);
    // 500 columns, 50 bars with gaps: bar j is columns 10j .. 10j + 8.
    Frame frame(500, 200);
    CAnalyzer analyzer;
    analyzer.SetParameters(0, nullptr);
    analyzer.Render(frame.Pixels(), frame.Bytes(), 500, 200, 0, a.get());
    int tallest = 0;
    for (int x = 0; x < 500; ++x) {
      const int h = ColumnHeight(frame, x);
      if (x % 10 == 9) {
        EXPECT_EQ(h, 0) << "gap column " << x;
      }
      if (h > ColumnHeight(frame, tallest)) tallest = x;
    }
    EXPECT_EQ(tallest / 10, band) << "column " << tallest;
    for (int j = 0; j < 50; ++j) {
      for (int x = 10 * j; x < 10 * j + 9; ++x) {
        ASSERT_EQ(ColumnHeight(frame, x), bands[j] * 199 / 256) << "bar " << j << " column " << x;
      }
    }
    // Data colours: the bytes value, height and row; a bar's top row is
    // (value, h, h - 1).
    const int h = bands[band] * 199 / 256;
    const uint8_t* top = frame.At(10 * band, h - 1);
    EXPECT_EQ(top[0], bands[band]);
    EXPECT_EQ(top[1], h);
    EXPECT_EQ(top[2], h - 1);
    EXPECT_TRUE(frame.GuardsAre(0));
  }
}

TEST_F(SpectrumVisualisers, StereoBarsMirrorAndGapsAreOneColumn) {
  auto a = Analyse(Sox({"synth", "0.5", "sine", "300", "sine", "2500", "remix", "1,2", "1,2", "vol", "0.25"}));
  const std::vector<int> bands = Right(*a);
  // 320 columns, 100 bars: bar 0 fills 0-2, column 3 stays empty and bar 1
  // starts at 4; without gaps bar 1 starts at 3.
  struct Case {
    DWORD flags;
    int bar1Start;
  };
  for (const Case c : {Case{CAnalyzer::kStereo, 4}, Case{CAnalyzer::kStereo | CAnalyzer::kNoGap, 3}}) {
    Frame frame(320, 240);
    CAnalyzer analyzer;
    analyzer.SetParameters(c.flags, nullptr);
    analyzer.Render(frame.Pixels(), frame.Bytes(), 320, 240, 0, a.get());
    // Bar 0 shows the highest band, bar 1 the next.
    const int h0 = bands[49] * 239 / 256, h1 = bands[48] * 239 / 256;
    for (int x = 0; x < 3; ++x) EXPECT_EQ(ColumnHeight(frame, x), h0) << x;
    if (c.bar1Start == 4) {
      EXPECT_EQ(ColumnHeight(frame, 3), 0);
    }
    EXPECT_EQ(ColumnHeight(frame, c.bar1Start), h1);
    // Bar j is drawn at the first column x with 100 (x + 1) >= 320 (j + 1),
    // over the columns before it since the last bar (and its gap column).
    // Stereo: bar j shows band 49 - j and bar 50 + j band j, a mirror.
    const bool gap = (c.flags & CAnalyzer::kNoGap) == 0;
    std::vector<int> bars;
    int start = 0;
    for (int j = 0; j < 100; ++j) {
      const int drawnAt = (320 * (j + 1) + 99) / 100 - 1;
      const int band = j < 50 ? 49 - j : j - 50;
      for (int x = start; x < drawnAt; ++x) {
        ASSERT_EQ(ColumnHeight(frame, x), bands[band] * 239 / 256) << "bar " << j << " column " << x;
      }
      if (gap) {
        EXPECT_EQ(ColumnHeight(frame, drawnAt), 0) << "gap after bar " << j;
      }
      bars.push_back(ColumnHeight(frame, start));
      start = gap ? drawnAt + 1 : drawnAt;
    }
    for (int j = 0; j < 50; ++j) EXPECT_EQ(bars[j], bars[99 - j]) << "bar " << j;
    EXPECT_GT(*std::max_element(bars.begin(), bars.end()), 100);
  }
}

TEST_F(SpectrumVisualisers, PaletteColoursFollowTheRow) {
  auto a = Analyse(Sox({"synth", "0.5", "sine", "1000", "vol", "0.5"}));
  const std::vector<int> bands = Right(*a);
  const int band = int(std::max_element(bands.begin(), bands.end()) - bands.begin());
  CEffPal* palette = a->GetCurrentPalette();
  ASSERT_NE(palette, nullptr);
  for (const DWORD flags : {CAnalyzer::kPaletteMode, CAnalyzer::kPaletteMode | CAnalyzer::kDynamicGradients}) {
    Frame frame(500, 200);
    CAnalyzer analyzer;
    analyzer.SetParameters(flags, nullptr);
    analyzer.Render(frame.Pixels(), frame.Bytes(), 500, 200, 0, a.get());
    const int h = bands[band] * 199 / 256;
    for (int k = 0; k < h; ++k) {
      const int entry = (flags & 1) != 0 ? bands[band] + k * 512 / 200 : k * 768 / 200;
      const uint8_t* expected = palette->GetColor(std::min(entry, 767));
      const uint8_t* got = frame.At(10 * band + 4, k);
      ASSERT_EQ(std::vector<int>(got, got + 3), std::vector<int>(expected, expected + 3)) << "row " << k;
    }
  }
}

TEST_F(SpectrumVisualisers, TheScopeOfSilenceStaysAtTheMiddle) {
  auto a = Analyse(std::vector<int16_t>(2 * vistest::kWindow * 4, 0));
  CVisSpectro scope;
  for (int frame = 0; frame < 3; ++frame) {
    Frame f(64, 48);
    scope.Render(f.Pixels(), f.Bytes(), 64, 48, 0, a.get());
    int drawn = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (!f.IsSet(x, y)) continue;
        ++drawn;
        EXPECT_EQ(x - 32, y - 24) << x << "," << y;
        EXPECT_GE(x - 32, -1);
        EXPECT_LE(x - 32, 3);
        // Entry 0 + 32768 >> 8 of the current palette.
        const uint8_t* want = a->GetCurrentPalette()->GetColor(128);
        EXPECT_EQ(std::vector<int>(f.At(x, y), f.At(x, y) + 3), std::vector<int>(want, want + 3));
      }
    }
    EXPECT_GE(drawn, 3);
    EXPECT_NEAR(scope.GetAngle(), 0.01f * float(frame + 1), 1e-5);
  }
}

TEST_F(SpectrumVisualisers, TheCircleTurnsByItsStep) {
  auto a = Analyse(Sox({"synth", "0.5", "sine", "800", "vol", "0.3"}));
  struct Case {
    int step;
    std::vector<int> phases;
  };
  const Case cases[] = {{-1, {99, 98, 97}}, {3, {3, 6, 9}}, {0, {0, 0, 0}}, {-128, {90, 80, 70}}};
  for (const Case& c : cases) {
    CVisFFTCircle circle;
    circle.SetParameters(static_cast<DWORD>(uint8_t(int8_t(c.step))) << 8 | 0x1, nullptr);
    for (int phase : c.phases) {
      Frame f(100, 80);
      circle.Render(f.Pixels(), f.Bytes(), 100, 80, 0, a.get());
      EXPECT_EQ(circle.GetPhase(), phase) << "step " << c.step;
      EXPECT_TRUE(f.GuardsAre(0));
    }
  }
  // Dots of silence: every point at the middle.
  auto quiet = Analyse(std::vector<int16_t>(2 * vistest::kWindow * 4, 0), 3);
  CVisFFTCircle circle;
  Frame f(100, 80);
  circle.Render(f.Pixels(), f.Bytes(), 100, 80, 0, quiet.get());
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x)
      if (f.IsSet(x, y)) {
        EXPECT_TRUE(x == 50 && y == 40) << x << "," << y;
      }
}

TEST_F(SpectrumVisualisers, TheCirclesDotsAreTheBandsAroundTheMiddle) {
  auto a = Analyse(Sox({"synth", "0.5", "sine", "700", "sine", "4000", "remix", "1", "2", "vol", "0.4"}));
  const uint8_t* rv = nullptr;
  const uint8_t* lv = nullptr;
  int n = 0;
  a->GetBandsRight(&rv, &n, 0, 0);
  a->GetBandsLeft(&lv, &n, 0, 0);
  ASSERT_EQ(n, 50);
  for (const int step : {0, 7}) {
    for (const bool own : {false, true}) {
      SCOPED_TRACE(testing::Message() << "step " << step << " own palette " << own);
      CVisFFTCircle circle;
      CEffPal ownPalette(L"Palette\\FFTCircle.bmp", 0);
      ASSERT_EQ(ownPalette.IsLoaded(), 1);
      CEffPal* palette = own ? &ownPalette : a->GetCurrentPalette();
      circle.SetParameters(uint32_t(step) << 8 | (own ? 0x10000u : 0u), nullptr);
      Frame f(160, 120);
      circle.Render(f.Pixels(), f.Bytes(), 160, 120, 0, a.get());
      const int phase = step;
      // Point k: table position phase + k, the right bands then the left
      // ones backwards; its colour entry three times its level.
      Frame expected(160, 120);
      for (int k = 0; k < 100; ++k) {
        const int v = k < 50 ? rv[k] : lv[99 - k];
        const int p = (phase + k) % 100;
        const float x = float(std::cos(p * 3.14159265358979 / 50) * 160 / 512.0);
        const float y = float(std::sin(p * 3.14159265358979 / 50) * 120 / 512.0);
        const int px = int(x * v + 80), py = int(y * v + 60);
        std::memcpy(expected.At(px, py), palette->GetColor(3 * v), 3);
      }
      int drawn = 0;
      for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
          ASSERT_EQ(std::vector<int>(f.At(x, y), f.At(x, y) + 3),
                    std::vector<int>(expected.At(x, y), expected.At(x, y) + 3))
              << x << "," << y;
          drawn += f.IsSet(x, y) ? 1 : 0;
        }
      }
      EXPECT_GT(drawn, 15);  // silent bands share the middle
    }
  }
}

TEST_F(SpectrumVisualisers, TheWaveformReachesJustShortOfTheEdges) {
  // A full-scale square wave: every group's peak is 255, 127 from silence.
  auto a = Analyse(Sox({"synth", "0.5", "square", "441", "gain", "-n", "0"}));
  CWaveRenderer wave;
  wave.SetParameters(100u << 8 | 100u << 16, nullptr);
  Frame f(320, 240);
  wave.Render(f.Pixels(), f.Bytes(), 320, 240, 0, a.get());
  const uint8_t* peaks = nullptr;
  int count = 0;
  a->GetWave8Left(&peaks, &count, 1, 240);
  EXPECT_EQ(count, 252);  // 240 groups wanted: 7 frames each
  const uint8_t* rightPeaks = nullptr;
  a->GetWave8Right(&rightPeaks, &count, 1, 240);
  // Each row: the lines out from the middle as far as the row's peaks.
  int fullRows = 0;
  for (int y = 0; y < 240; ++y) {
    const int el = std::min(std::abs(peaks[y] - 128), 127), er = std::min(std::abs(rightPeaks[y] - 128), 127);
    const int left = 160 - 319 * el * 100 / 25600, right = 160 + 319 * er * 100 / 25600;
    EXPECT_TRUE(f.IsSet(left, y)) << y;
    EXPECT_FALSE(f.IsSet(left - 1, y)) << y;
    EXPECT_TRUE(f.IsSet(right, y)) << y;
    if (right + 1 < 320) {
      EXPECT_FALSE(f.IsSet(right + 1, y)) << y;
    }
    fullRows += el == 127 ? 1 : 0;
  }
  // Full scale reaches just short of the edges.
  const int reach = 319 * 127 * 100 / 25600;
  EXPECT_GT(fullRows, 100);
  EXPECT_EQ(160 - reach, 2);
  EXPECT_TRUE(f.GuardsAre(0));
  // Half the width and height: the lines are half as long and half the rows drawn.
  CWaveRenderer half;
  half.SetParameters(50u << 8 | 50u << 16, nullptr);
  Frame g(320, 240);
  half.Render(g.Pixels(), g.Bytes(), 320, 240, 0, a.get());
  const int halfReach = 319 * 127 * 50 / 25600;
  EXPECT_TRUE(g.IsSet(160 - halfReach, 0));
  EXPECT_FALSE(g.IsSet(160 - halfReach - 1, 0));
  // Widths beyond 100 % are held to it.
  CWaveRenderer wide;
  wide.SetParameters(100u << 8 | 255u << 16, nullptr);
  Frame w(320, 240);
  wide.Render(w.Pixels(), w.Bytes(), 320, 240, 0, a.get());
  EXPECT_FALSE(w.IsSet(0, 5));
  EXPECT_TRUE(w.GuardsAre(0));
}

TEST_F(SpectrumVisualisers, TheLineStaysInsideTheFrame) {
  auto a = Analyse(Sox({"synth", "0.5", "whitenoise", "vol", "0.8"}));
  CFFTLine line;
  for (int frame = 0; frame < 50; ++frame) {
    Frame f(64, 48);
    line.Render(f.Pixels(), f.Bytes(), 64, 48, 0, a.get());
    EXPECT_TRUE(f.GuardsAre(0));
    int drawn = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) drawn += f.IsSet(x, y) ? 1 : 0;
    EXPECT_GT(drawn, 20);
  }
  EXPECT_NEAR(line.GetPhase(), 50 * 0.04 / 44, 1e-9);
}

TEST_F(SpectrumVisualisers, TheEngineComposesAVisualiserSlot) {
  const std::vector<int16_t> tone = Sox({"synth", "1", "sine", "1000", "vol", "0.25"});
  CVideoEngine engine;
  auto own = std::make_unique<CVisualiserArrangement>(CVisualHost::kAnalyzer, 0);
  engine.SetOwnArrangement(std::move(own));
  BITMAPINFOHEADER* a = nullptr;
  BITMAPINFOHEADER* b = nullptr;
  CreatePackedPicture(&a, 500, 200, 24);
  CreatePackedPicture(&b, 500, 200, 24);
  // Without the visualisers installed the slot is refused.
  SVideoFrameRequest request;
  request.width = 500;
  request.height = 200;
  request.bufferA = a;
  request.bufferB = b;
  source_.Play(tone, 0);
  ASSERT_EQ(engine.ComposeFrame(&request), 1);
  const uint8_t* pixels = PackedPicturePixels(a);
  EXPECT_TRUE(std::all_of(pixels, pixels + 1500 * 200, [](uint8_t v) { return v == 0; }));
  SetVideoVisualiserRenderer(&RenderVisualiserSlot);
  engine.RequestNewFrame();
  int tallest = 0, tallestHeight = 0;
  for (int frame = 1; frame < 4; ++frame) {
    source_.Play(tone, size_t(frame));
    SVideoFrameRequest next = request;
    ASSERT_EQ(engine.ComposeFrame(&next), 1) << frame;  // a visualiser asks for the next frame at once
    EXPECT_EQ(next.result, a);
  }
  for (int x = 0; x < 500; ++x) {
    int h = 0;
    while (h < 200 && (pixels[h * 1500 + 3 * x] | pixels[h * 1500 + 3 * x + 1]) != 0) ++h;
    if (h > tallestHeight) {
      tallestHeight = h;
      tallest = x;
    }
  }
  SetVideoVisualiserRenderer(nullptr);
  CVideoAudioAnalyzer* sound = engine.GetAudioAnalyzer();
  const uint8_t* bands = nullptr;
  int n = 0;
  sound->GetBandsRight(&bands, &n, 0, 0);
  const int band = int(std::max_element(bands, bands + n) - bands);
  EXPECT_GT(tallestHeight, 100);
  EXPECT_EQ(tallest / 10, band);
  ReleasePackedPicture(a);
  ReleasePackedPicture(b);
}
