// The colour effects against their definitions, the hue turn beside
// Python's colorsys.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/Tool.h"
#include "visuals/effects/ColorEffects.h"

namespace {

// Runs the colour effects in place on small 24-bit frames and compares the bytes with an expected
// result. Each frame owns its rows, padded to a multiple of four bytes, with blue first and red
// last in a pixel. The expected side comes from an untouched copy, from CColorCorrector called
// directly, from a Python process or from values worked out by hand. The picture area is state
// shared by the effects, so it is set only through a scope object that puts the default back.
struct Frame {
  int width, height, stride;
  std::vector<uint8_t> bytes;
  // Rounds the row up to four bytes: 13 pixels take 39 bytes and get a stride of 40, 5 pixels take
  // 15 and get 16. A width such as 64 needs no padding.
  Frame(int w, int h, uint8_t fill = 0) : width(w), height(h), stride((w * 3 + 3) & ~3), bytes(size_t(stride) * h, fill) {}
  uint8_t* At(int x, int y) { return bytes.data() + size_t(y) * stride + x * 3; }
  int Size() const { return static_cast<int>(bytes.size()); }
};

VidEffDesc Desc() {
  VidEffDesc d;
  d.triggerKeys = VidEffKeySet::Bit(1);
  return d;
}

// Fills the padding bytes too. The same seed and frame size give the same bytes again, which the
// tests use to rebuild a picture after an effect has overwritten it.
void Randomise(Frame& f, unsigned seed) {
  std::mt19937 random(seed);
  for (auto& b : f.bytes) b = static_cast<uint8_t>(random());
}

// Sets the area for one block and restores the default at its end, so that the effects applied
// afterwards do not inherit it.
struct AreaScope {
  explicit AreaScope(VidEffArea a) { SetVidEffArea(a); }
  ~AreaScope() { SetVidEffArea(VidEffArea()); }
};

}  // namespace

TEST(ColorEffects, NoStrengthLeavesTheFrame) {
  Frame f(13, 7), before(13, 7);
  Randomise(f, 1);
  before.bytes = f.bytes;
  CColorCorrect correct(Desc());
  correct.m_strength = 0;
  correct.Apply(f.bytes.data(), f.Size(), 13, 7, 1, nullptr);
  CColorTemperature temperature(Desc());
  temperature.m_temperature = 0;
  temperature.Apply(f.bytes.data(), f.Size(), 13, 7, 1, nullptr);
  CGammaCorrect gamma(Desc(), 0);
  gamma.m_strength = 0;
  gamma.Apply(f.bytes.data(), f.Size(), 13, 7, 1, nullptr);
  // The three effects ran one after another on the same frame, so this one comparison covers them
  // all, the padding byte of each row included.
  EXPECT_EQ(f.bytes, before.bytes);
  // With strength the corrector's tables do change it.
  correct.m_strength = 20000;
  correct.Apply(f.bytes.data(), f.Size(), 13, 7, 1, nullptr);
  EXPECT_NE(f.bytes, before.bytes);
}

// A 320 x 240 picture in a 640 x 480 frame: rows 120-359, pixels 160-479.
TEST(ColorEffects, CorrectorsWorkOnTheCentredPictureArea) {
  Frame f(640, 480), expected(640, 480);
  Randomise(f, 2);
  expected.bytes = f.bytes;
  CColorTemperature effect(Desc());
  {
    // Only the size counts: 325 - 5 = 320 by 249 - 9 = 240. Centred, that starts at (640 - 320) /
    // 2 = 160 and (480 - 240) / 2 = 120.
    AreaScope area({5, 9, 325, 249});  // its position is not used
    effect.Apply(f.bytes.data(), f.Size(), 640, 480, 1, nullptr);
  }
  CColorCorrector corrector;
  // The effect keeps the settings of its constructor, so this also pins what they amount to: mode
  // 10 with strength -10000.
  corrector.SetMode(10, -10000, 0, 0);
  // Starts at the picture's first pixel but steps by the stride of the full frame, so the pixels
  // on both sides are skipped.
  corrector.ApplyRgbTables(expected.At(160, 120), 320, 240, expected.stride);
  EXPECT_EQ(f.bytes, expected.bytes);
  int changedOutside = 0, changedInside = 0;
  Frame original(640, 480);
  // Seed 2 again: f has been changed by now, and this rebuilds the picture it started from.
  Randomise(original, 2);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const bool inside = y >= 120 && y < 360 && x >= 160 && x < 480;
      const bool changed = std::memcmp(f.At(x, y), original.At(x, y), 3) != 0;
      (inside ? changedInside : changedOutside) += changed;
    }
  EXPECT_EQ(changedOutside, 0);
  // A pixel may map to itself, so only more than half of the area has to differ.
  EXPECT_GT(changedInside, 320 * 240 / 2);
  // An area larger than the frame: the whole frame.
  Frame whole(40, 30), wholeExpected(40, 30);
  Randomise(whole, 3);
  wholeExpected.bytes = whole.bytes;
  {
    // One pixel wider than the 40 x 30 frame while the height fits exactly: one side too large is
    // enough.
    AreaScope area({0, 0, 41, 30});
    effect.Apply(whole.bytes.data(), whole.Size(), 40, 30, 1, nullptr);
  }
  corrector.ApplyRgbTables(wholeExpected.bytes.data(), 40, 30, wholeExpected.stride);
  EXPECT_EQ(whole.bytes, wholeExpected.bytes);
}

TEST(ColorEffects, GammaTypesRequestTheirCurves) {
  struct Case {
    int type;
    int partial;  // the switchable effect's parameter
    int mode, position, width;
  } cases[] = {{1, 0, 4, 0, 0},    {2, 0, 5, 32, 48}, {3, 0, 5, 223, 48}, {4, 0, 1, 0, 0},
               {5, 0, 5, 128, 32}, {0, 0, 2, 0, 0},   {9, 1, 5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    CGammaCorrect effect(Desc(), c.type);
    // Types 1 to 5 are fixed curves with a single parameter; types 0 and 9 stand for the
    // switchable effect, which has four.
    EXPECT_EQ(effect.GetParameterCount(), c.type >= 1 && c.type <= 5 ? 1 : 4);
    // The fixed types keep the value their constructor chose; only the switchable ones take it
    // from the table, where 0 leads to mode 2 and 1 to mode 5.
    effect.m_partialRange = c.type >= 1 && c.type <= 5 ? effect.m_partialRange : c.partial;
    Frame f(17, 5), expected(17, 5);
    Randomise(f, 4);
    expected.bytes = f.bytes;
    effect.Apply(f.bytes.data(), f.Size(), 17, 5, 1, nullptr);
    CColorCorrector corrector;
    // The strength is not set on the effect, so 10000 is also the expected default of every type
    // listed.
    corrector.SetMode(c.mode, 10000, c.position, c.width);
    corrector.ApplyCurve(CColorCorrector::eAllBytes, expected.bytes.data(), 17, 5, expected.stride);
    EXPECT_EQ(f.bytes, expected.bytes);
  }
}

TEST(ColorEffects, HueSaturationBrightnessDefinitionCases) {
  Frame f(31, 9), before(31, 9);
  Randomise(f, 5);
  before.bytes = f.bytes;
  // Neutral: every pixel comes back up to rounding.
  CHSVEffect neutral(Desc(), 0, 0, 0, 0);
  neutral.Apply(f.bytes.data(), f.Size(), 31, 9, 1, nullptr);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 31; ++x)
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(f.At(x, y)[c], before.At(x, y)[c], 3) << x << "," << y;
  // No saturation: grey at the pixel's own maximum, whatever the brightness.
  f.bytes = before.bytes;
  // The brightness of 20000 is there to show that it has no influence once the saturation is gone.
  CHSVEffect grey(Desc(), 0, -32768, 20000, 0);
  grey.Apply(f.bytes.data(), f.Size(), 31, 9, 1, nullptr);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 31; ++x) {
      const uint8_t* b = before.At(x, y);
      const int max = std::max({b[0], b[1], b[2]});
      for (int c = 0; c < 3; ++c) ASSERT_EQ(f.At(x, y)[c], max);
    }
  // Colourise: every coloured pixel takes the offset's hue alone (240
  // degrees: blue is the largest byte, red and green equal).
  f.bytes = before.bytes;
  // The product is cut, not rounded, so the value must lie just above the exact third: 43690 would
  // give 239.
  CHSVEffect paint(Desc(), 43691, 0, 0, 1);  // 43691 x 360 >> 16 = 240
  paint.Apply(f.bytes.data(), f.Size(), 31, 9, 1, nullptr);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 31; ++x) {
      const uint8_t* p = f.At(x, y);
      ASSERT_NEAR(p[1], p[2], 1) << x << "," << y;  // p and t round differently
      // Equality is allowed because a grey or black pixel has no largest byte.
      ASSERT_GE(p[0], p[1]);
    }
  // Brightness lifts coloured pixels by brightness / 128.
  Frame red(1, 1);
  red.At(0, 0)[2] = 100;
  // 128 x 50 / 128 = 50, so the red byte goes from 100 to 150, while green stays at 0.
  CHSVEffect bright(Desc(), 0, 0, 128 * 50, 0);
  bright.Apply(red.bytes.data(), red.Size(), 1, 1, 1, nullptr);
  EXPECT_EQ(red.At(0, 0)[2], 150);
  EXPECT_EQ(red.At(0, 0)[1], 0);
  // The parameters: kind 1 three times, then the on/off flag.
  VidEffParam p;
  std::wstring name, description;
  ASSERT_EQ(paint.GetParameter(3, &p, &name, &description), 1);
  EXPECT_EQ(p.kind, kVidEffParamFlag);
  EXPECT_EQ(name, L"Einfärben");
  EXPECT_EQ(description, L"Einfärben");
}

// A turn of the hue by 120 degrees beside colorsys's HSV of the same pixels.
TEST(ColorEffects, HueTurnMatchesColorsys) {
  Frame f(64, 1);
  Randomise(f, 6);
  std::ostringstream pixels;
  // Written out before the effect runs, because it overwrites the frame; the bytes are turned
  // round into the red, green, blue order the script reads.
  for (int x = 0; x < 64; ++x) pixels << int(f.At(x, 0)[2]) << " " << int(f.At(x, 0)[1]) << " " << int(f.At(x, 0)[0]) << "\n";
  const auto result = sonvera::testing::RunTool(
      {"python3", "-c",
       "import sys, colorsys\n"
       "for line in sys.stdin:\n"
       "    r, g, b = (int(v) / 255 for v in line.split())\n"
       "    h, s, v = colorsys.rgb_to_hsv(r, g, b)\n"
       "    r, g, b = colorsys.hsv_to_rgb((h + 1 / 3) % 1, s, v)\n"
       "    print(round(r * 255), round(g * 255), round(b * 255))\n"},
      pixels.str());
  // Stops here if Python fails, since the loop below would otherwise compare with numbers that
  // were never read.
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // As above the value is cut: 21845 would give 119 degrees.
  CHSVEffect turn(Desc(), 21846, 0, 0, 0);  // 21846 x 360 >> 16 = 120
  turn.Apply(f.bytes.data(), f.Size(), 64, 1, 1, nullptr);
  std::istringstream expected(result.out);
  for (int x = 0; x < 64; ++x) {
    int r, g, b;
    expected >> r >> g >> b;
    const uint8_t* p = f.At(x, 0);
    // Both sides round in their own way, so a distance of 3 per byte is accepted.
    EXPECT_NEAR(p[2], r, 3) << x;
    EXPECT_NEAR(p[1], g, 3) << x;
    EXPECT_NEAR(p[0], b, 3) << x;
  }
}

TEST(ColorEffects, BrighteningAndChannels) {
  // 250 becomes 255, 100 becomes 110, the row padding too.
  Frame f(5, 2, 100);
  f.bytes[0] = 250;
  f.bytes[15] = 250;  // padding of the first row
  // 250 + 10 = 260 is held at 255 instead of wrapping round to 4.
  CColorEnh brighten(Desc(), 10);
  brighten.Apply(f.bytes.data(), f.Size(), 5, 2, 1, nullptr);
  EXPECT_EQ(f.bytes[0], 255);
  EXPECT_EQ(f.bytes[1], 110);
  EXPECT_EQ(f.bytes[15], 255);
  // The last byte of the buffer is the padding of the second row, so it is brightened like a pixel
  // byte.
  EXPECT_EQ(f.bytes.back(), 110);
  // Channel modes on a white frame; the padding stays as it was.
  struct Case {
    int mode;
    uint8_t b, g, r;
  } cases[] = {{0, 0, 0, 255}, {1, 255, 0, 0}, {2, 0, 255, 0}, {3, 255, 255, 255}};
  for (const Case& c : cases) {
    // A fresh white frame for each mode: a channel that is kept reads 255 and one that is removed
    // reads 0.
    Frame white(5, 2, 255);
    CFarbKanal channel(Desc(), c.mode);
    channel.Apply(white.bytes.data(), white.Size(), 5, 2, 1, nullptr);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(white.At(x, y)[0], c.b) << c.mode;
        EXPECT_EQ(white.At(x, y)[1], c.g) << c.mode;
        EXPECT_EQ(white.At(x, y)[2], c.r) << c.mode;
      }
      // Byte 15 of each 16-byte row follows the five pixels; unlike the brightening, the channel
      // modes must not touch it.
      EXPECT_EQ(white.bytes[size_t(y) * 16 + 15], 255);
    }
  }
}
