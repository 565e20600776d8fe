// The palette mappings (beside ImageMagick's -fx over the same palette),
// the echo trail, the motion detectors, the frame store and the palette
// shift of the "next color" keys.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "visuals/effects/PaletteEffects.h"
#include "visuals/effects/tests/TestFrames.h"
#include "visuals/effects/tests/TestPalette.h"

namespace {

using effecttest::Frame;

VidEffDesc Desc(int key) {
  VidEffDesc d;
  d.triggerKeys = VidEffKeySet::Bit(key);
  return d;
}

std::vector<uint8_t> Entry(int k) {
  uint8_t bgr[3];
  effecttest::Colour(k, bgr);
  return {bgr[0], bgr[1], bgr[2]};
}
std::vector<uint8_t> Pixel(Frame& f, int x, int y) { return {f.At(x, y)[0], f.At(x, y)[1], f.At(x, y)[2]}; }
void Set(Frame& f, int x, int y, uint8_t b, uint8_t g, uint8_t r) {
  uint8_t* p = f.At(x, y);
  p[0] = b, p[1] = g, p[2] = r;
}

// The palette's colours in entry order as a 768 x 1 picture for ImageMagick.
void WritePaletteRow(const std::string& path) {
  Frame row(768, 1);
  for (int k = 0; k < 768; ++k) effecttest::Colour(k, row.At(k, 0));
  effecttest::WritePpm(path, row);
}

CVideoAudioAnalyzer* FakeAnalyzer() { return reinterpret_cast<CVideoAudioAnalyzer*>(0x1000); }
CEffPal* g_current = nullptr;
std::vector<int> g_shifts;
CEffPal* CurrentPalette(CVideoAudioAnalyzer*) { return g_current; }
void ShiftPalette(CVideoAudioAnalyzer*, int step) { g_shifts.push_back(step); }

struct PaletteEffects : ::testing::Test {
  void TearDown() override {
    SetVidEffAnalyzerProbe({});
    g_current = nullptr;
    g_shifts.clear();
  }
};

}  // namespace

TEST_F(PaletteEffects, PixelsTakeTheEntryOfTheirBrightness) {
  struct Case {
    int weighted;
    uint8_t b, g, r;
    int entry;
  } cases[] = {
      {0, 255, 255, 255, 765},  // white: B + G + R
      {1, 0, 255, 0, 448},      // pure green weighted: 255 x 450 >> 8
      {0, 1, 2, 3, 6},
      {1, 0, 0, 255, 230},      // 255 x 231 >> 8
      {1, 255, 0, 0, 86},       // 255 x 87 >> 8
      {1, 255, 255, 255, 765},  // (450 + 231 + 87) x 255 >> 8
      {0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CPalEffects effect(Desc(51), effecttest::TestPalette(), c.weighted);
    Frame f(5, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) Set(f, x, y, c.b, c.g, c.r);
    effect.Apply(f.bytes.data(), f.Size(), 5, 3, 1, nullptr);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(Pixel(f, x, y), Entry(c.entry)) << c.weighted << " " << int(c.b);
    // The row padding stays.
    EXPECT_EQ(f.bytes[15], 0);
    EXPECT_EQ(f.bytes[31], 0);
  }
}

TEST_F(PaletteEffects, MappingMatchesImageMagicksLookup) {
  const std::string palette = effecttest::Folder() + "/palette-row.ppm";
  WritePaletteRow(palette);
  for (int weighted : {0, 1}) {
    Frame f(13, 7);
    effecttest::Randomise(f, 17 + weighted);
    Frame expected(13, 7);
    // v.p{x,0} reads the palette picture's pixel x; the index is the
    // effect's integer formula over the 8-bit channels.
    const std::string index = weighted ? "floor((round(g*255)*450+round(r*255)*231+round(b*255)*87)/256)" : "round((r+g+b)*255)";
    ASSERT_TRUE(effecttest::Convert(f, {palette, "-fx", "v.p{" + index + ",0}"}, expected));
    CPalEffects effect(Desc(51), effecttest::TestPalette(), weighted);
    effect.Apply(f.bytes.data(), f.Size(), 13, 7, 1, nullptr);
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x) ASSERT_EQ(Pixel(f, x, y), Pixel(expected, x, y)) << weighted << " " << x << "," << y;
  }
}

TEST_F(PaletteEffects, AnUnreadPaletteMapsToBlack) {
  CPalEffects effect(Desc(51), std::make_unique<CEffPal>(L"/no/such/palette.bmp", 1), 0);
  Frame f(4, 2, 200);
  effect.Apply(f.bytes.data(), f.Size(), 4, 2, 1, nullptr);
  for (uint8_t b : f.bytes) EXPECT_EQ(b, 0);
}

TEST_F(PaletteEffects, MusicolorsMapsThroughTheCurrentVideoPalette) {
  auto palette = effecttest::TestPalette();
  g_current = palette.get();
  VidEffAnalyzerProbe probe;
  probe.currentPalette = &CurrentPalette;
  SetVidEffAnalyzerProbe(probe);
  CParamPalEffects effect(Desc(113));
  Frame f(3, 2);
  Set(f, 0, 0, 10, 20, 30);
  Set(f, 2, 1, 255, 255, 0);
  effect.Apply(f.bytes.data(), f.Size(), 3, 2, 1, FakeAnalyzer());
  EXPECT_EQ(Pixel(f, 0, 0), Entry(60));
  EXPECT_EQ(Pixel(f, 2, 1), Entry(510));
  EXPECT_EQ(Pixel(f, 1, 0), Entry(0));
  // Without the analysis nothing is mapped.
  Frame g(3, 2, 77);
  effect.Apply(g.bytes.data(), g.Size(), 3, 2, 1, nullptr);
  for (uint8_t b : g.bytes) EXPECT_EQ(b, 77);
}

TEST_F(PaletteEffects, EchoRisesFromBlackPerLayer) {
  CVidEffEcho echo(Desc(43));
  // White frames on layer 1: 255 / 11 = 23, then (255 + 230) / 11 = 44,
  // (255 + 440) / 11 = 63.
  const int expected[] = {23, 44, 63};
  for (int e : expected) {
    Frame f(5, 2, 255);
    f.bytes[15] = 99;  // padding of row 0
    echo.Apply(f.bytes.data(), f.Size(), 5, 2, 1, nullptr);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(Pixel(f, x, y), (std::vector<uint8_t>{uint8_t(e), uint8_t(e), uint8_t(e)}));
    EXPECT_EQ(f.bytes[15], 99);
  }
  // Another layer has its own trail; a black frame then fades layer 1.
  Frame other(5, 2, 110);
  echo.Apply(other.bytes.data(), other.Size(), 5, 2, 2, nullptr);
  EXPECT_EQ(other.At(0, 0)[0], 10);
  Frame black(5, 2, 0);
  echo.Apply(black.bytes.data(), black.Size(), 5, 2, 1, nullptr);
  EXPECT_EQ(black.At(4, 1)[2], 630 / 11);
}

TEST_F(PaletteEffects, FrameStoreDropsItsBuffersAtTheLimitAndOnANewSize) {
  CVideoEcho store;
  for (int key = 1; key <= 6; ++key) store.GetBuffer(key, 4, 4, nullptr)[0] = uint8_t(key);
  EXPECT_EQ(store.GetBufferCount(), 6);
  EXPECT_EQ(store.GetBuffer(3, 4, 4, nullptr)[0], 3);  // an existing key
  EXPECT_EQ(store.GetBufferCount(), 6);
  store.GetBuffer(7, 4, 4, nullptr);  // the seventh
  EXPECT_EQ(store.GetBufferCount(), 1);
  EXPECT_EQ(store.GetBuffer(1, 4, 4, nullptr)[0], 0);  // made afresh, black
  Frame initial(5, 3, 42);
  const uint8_t* copy = store.GetBuffer(1, 5, 3, initial.bytes.data());  // another size
  EXPECT_EQ(store.GetBufferCount(), 1);
  EXPECT_EQ(std::memcmp(copy, initial.bytes.data(), initial.bytes.size()), 0);
}

TEST_F(PaletteEffects, DirectMotionDetectionPaintsTheChange) {
  CMotionDetect motion(Desc(61), 5, 1, 800, 10, effecttest::PaletteFile(), 1);
  Frame f(4, 3);
  effecttest::Randomise(f, 5);
  Frame first = f;
  motion.Apply(f.bytes.data(), f.Size(), 4, 3, 1, nullptr);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(f, x, y), Entry(0));  // the first frame shows no change
  Frame second = first;
  Set(second, 1, 2, first.At(1, 2)[0] ^ 0x40, first.At(1, 2)[1], 255 - first.At(1, 2)[2]);
  const int d = 0x40 + std::abs(255 - 2 * first.At(1, 2)[2]);
  motion.Apply(second.bytes.data(), second.Size(), 4, 3, 1, nullptr);
  EXPECT_EQ(Pixel(second, 1, 2), Entry(d));
  EXPECT_EQ(Pixel(second, 0, 0), Entry(0));
}

TEST_F(PaletteEffects, AccumulatedMotionDecaysAndHoldsAtItsCap) {
  // One pixel over five frames: black, grey 100, grey 100, white, white.
  // shift, keep flag, cap, decay; per frame the entry painted, or -1 when
  // the pixel keeps the frame's own colour.
  struct Case {
    int shift, keep, cap, decay;
    int entries[5];
  } cases[] = {
      // d = 0, 300, 0, 465, 0: g = d + a - 50.
      {0, 0, 800, 50, {0, 250, 200, 615, 565}},
      // d = 0, 300, 0, 465, 0 with the accumulator halved in: g = ((d + 2a) >> 1) - 20.
      {1, 1, 1000, 20, {0, 130, 110, 322, 302}},
  };
  const int grey[5] = {0, 100, 100, 255, 255};
  for (const Case& c : cases) {
    CMotionDetect motion(Desc(44), c.shift, c.keep, c.cap, c.decay, effecttest::PaletteFile(), 1);
    for (int n = 0; n < 5; ++n) {
      Frame f(2, 1, uint8_t(grey[n]));
      motion.Apply(f.bytes.data(), f.Size(), 2, 1, 1, nullptr);
      EXPECT_EQ(Pixel(f, 0, 0), Entry(c.entries[n])) << c.shift << " frame " << n;
    }
  }
  // Overflow: black and white in turn (d = 765 each frame from the second).
  struct Overflow {
    int keep;
    int entries[4];  // -1: the frame's own pixel stays
  } overflows[] = {
      {0, {0, 715, 767, 767}},  // 1430 and 1515 capped at 800 >= 767: entry 767
      {1, {0, 715, -1, -1}},    // kept: the accumulator takes 800, the pixel stays
  };
  for (const Overflow& o : overflows) {
    CMotionDetect motion(Desc(44), 0, o.keep, 800, 50, effecttest::PaletteFile(), 1);
    for (int n = 0; n < 4; ++n) {
      const uint8_t v = n % 2 == 0 ? 0 : 255;
      Frame f(2, 1, v);
      motion.Apply(f.bytes.data(), f.Size(), 2, 1, 1, nullptr);
      const std::vector<uint8_t> want = o.entries[n] < 0 ? std::vector<uint8_t>{v, v, v} : Entry(o.entries[n]);
      EXPECT_EQ(Pixel(f, 0, 0), want) << o.keep << " frame " << n;
    }
  }
}

TEST_F(PaletteEffects, NextColorShiftsOncePerPress) {
  VidEffAnalyzerProbe probe;
  probe.shiftPalette = &ShiftPalette;
  SetVidEffAnalyzerProbe(probe);
  CShiftParamPal next(Desc(125), +1), previous(Desc(126), -1);
  Frame f(2, 2, 9);
  next.Apply(f.bytes.data(), f.Size(), 2, 2, 1, FakeAnalyzer());
  EXPECT_TRUE(g_shifts.empty());  // no press, no shift
  next.OnKeyDown(nullptr);
  next.OnKeyDown(nullptr);
  next.Apply(f.bytes.data(), f.Size(), 2, 2, 1, FakeAnalyzer());
  next.Apply(f.bytes.data(), f.Size(), 2, 2, 1, FakeAnalyzer());
  EXPECT_EQ(g_shifts, (std::vector<int>{1}));
  next.OnKeyDown(nullptr);
  next.Apply(f.bytes.data(), f.Size(), 2, 2, 1, FakeAnalyzer());
  previous.OnKeyDown(nullptr);
  previous.Apply(f.bytes.data(), f.Size(), 2, 2, 1, FakeAnalyzer());
  EXPECT_EQ(g_shifts, (std::vector<int>{1, 1, -1}));
  for (uint8_t b : f.bytes) EXPECT_EQ(b, 9);
}
