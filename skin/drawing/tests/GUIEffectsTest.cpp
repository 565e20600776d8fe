/*
 * Checks the animated picture effects, the HLS conversion and bilinear remapping beneath them, and
 * the one-bit visibility masks. The effect tests replace the clock by a variable they advance by
 * hand and seed the random generator, so levels can be compared as exact integers. An effect keeps
 * working on the three buffers given to Start: the original goes to the source, the changed
 * picture to the effect, and each Apply or OnTimer mixes both into the work buffer. The buffers
 * therefore have to live as long as the effect is used. Sparkle palettes are shared static state,
 * so that test sets and clears their folder itself.
 */
#include "skin/drawing/GUIEffects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

// Current time of the fake clock, in the same unit as the durations. Nothing advances it but the
// tests.
DWORD g_now = 0;
DWORD FakeNow() { return g_now; }

// Gives each effect test the same starting time and random sequence, so results don't depend on
// the order of the tests.
class GuiEffect : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 100000;
    SetGuiEffectClock(&FakeNow);
    SeedGuiEffectRandom(1);
  }
  // Takes the fake clock out again, so code that runs after this test doesn't read a frozen time.
  void TearDown() override { SetGuiEffectClock(nullptr); }
};

// Three 24-bit pictures of equal size with rows padded as in a DIB. For width 3 a row has 9 pixel
// bytes and 3 bytes of padding.
struct Pictures {
  Pictures(int w, int h) : width(w), height(h) {
    const size_t n = static_cast<size_t>(ovgfx::Stride(w, 24)) * h;
    work.resize(n);
    effect.resize(n, 0);
    // A filler unlike the work pattern, so a test can tell that Start really copied the picture
    // into the source.
    source.resize(n, 0xEE);
    // The factor 37 is odd, so the pattern (11, 48, 85 and so on) repeats only after 256 bytes and
    // a shifted or swapped byte is noticed.
    for (size_t i = 0; i < n; ++i) work[i] = static_cast<BYTE>(i * 37 + 11);
  }
  // Points at the first of the pixel's three bytes. Coordinates aren't checked, so they must lie
  // inside the picture.
  BYTE* Px(std::vector<BYTE>& p, int x, int y) { return &p[static_cast<size_t>(y) * ovgfx::Stride(width, 24) + x * 3]; }
  // The last two arguments mean something different for each effect: a mode and a minimum level,
  // or colour shifts.
  bool Start(CGUIAnimation& a, int duration = 500, int p1 = 0, int p2 = 0) {
    return a.Start(work.data(), effect.data(), source.data(), width, height, duration, p1, p2);
  }
  int width, height;
  std::vector<BYTE> work, effect, source;
};

TEST_F(GuiEffect, LevelRisesPulsesAndFades) {
  Pictures p(4, 2);
  CFCAnimation a;
  ASSERT_TRUE(p.Start(a));
  struct Case {
    DWORD t;
    int level;
  };
  // With duration 500 the level climbs to 255, then swings down to 180 and back, 500 each way. At
  // 250 it is 255 * 250 / 500 = 127.5, cut to 127. Halfway through the swing the step is 37.5, cut
  // to 37: falling gives 255 - 37 = 218, rising gives 180 + 37 = 217.
  const Case cases[] = {{0, 0}, {250, 127}, {499, 254}, {500, 255}, {750, 218}, {1000, 180}, {1250, 217}, {1500, 255}};
  for (const Case& c : cases) {
    g_now = 100000 + c.t;
    EXPECT_EQ(a.GetLevel(), c.level) << c.t;
  }
}

TEST_F(GuiEffect, PulseBottomFollowsTheMinimumLevel) {
  Pictures p(4, 2);
  CContourAnimation contour;  // minimum 0
  ASSERT_TRUE(p.Start(contour));
  // Twice the duration after the start is the bottom of the first pulse, so the level equals the
  // minimum there. For the blit with duration 400 that moment comes after 800.
  g_now += 1000;
  EXPECT_EQ(contour.GetLevel(), 0);
  CBlitAnimation blit;
  ASSERT_TRUE(p.Start(blit, 400, 1, 100));  // mode > 0 sets the minimum
  EXPECT_EQ(blit.GetMinLevel(), 100);
  g_now += 800;
  EXPECT_EQ(blit.GetLevel(), 100);
}

TEST_F(GuiEffect, FadeOutReachesZeroAndFinishes) {
  Pictures p(4, 2);
  CFCAnimation a;
  ASSERT_TRUE(p.Start(a));
  g_now += 3000;  // u = 2500 mod 1000 = 500: 180 + 0 ... pick a point with level 200
  // Find a moment of the pulse where the level is 200.
  while (a.GetLevel() != 200) ++g_now;
  a.FadeOut();
  EXPECT_TRUE(a.IsFadingOut());
  const DWORD fadeStart = g_now;
  // A fade runs at 255 levels per duration, whatever level it starts from. After 392 ticks 392 *
  // 255 / 500 = 199.9 is cut to 199, leaving 1; one tick later the drop is 200.
  g_now = fadeStart + 392;
  EXPECT_EQ(a.GetLevel(), 1);
  // OnTimer answers true only once the fade has reached zero, and then the fading flag is cleared
  // as well.
  EXPECT_FALSE(a.OnTimer());
  g_now = fadeStart + 393;
  EXPECT_EQ(a.GetLevel(), 0);
  EXPECT_TRUE(a.OnTimer());
  EXPECT_FALSE(a.IsFadingOut());
}

TEST_F(GuiEffect, StartDuringFadeOutOnlyRequestsARestart) {
  Pictures p(4, 2);
  CFCAnimation a;
  ASSERT_TRUE(p.Start(a));
  g_now += 500;
  a.FadeOut();
  Pictures other(8, 8);
  // Start answers true here although the new duration of 50 isn't taken over. The request is only
  // remembered, and the effect begins again with its own 500 when the fade is over.
  EXPECT_TRUE(other.Start(a, 50));
  EXPECT_TRUE(a.IsRestartRequested());
  EXPECT_EQ(a.GetDuration(), 500);
  g_now += 500;
  EXPECT_FALSE(a.OnTimer());  // finished fading, restarted instead
  EXPECT_FALSE(a.IsRestartRequested());
  EXPECT_FALSE(a.IsFadingOut());
  EXPECT_EQ(a.GetLevel(), 0);
  g_now += 250;
  // Level 127 after 250 confirms the duration of 500; with 50 the first climb would be long over.
  EXPECT_EQ(a.GetLevel(), 127);
}

TEST_F(GuiEffect, StartKeepsThePictureInTheSourceAndMixes) {
  Pictures p(3, 2);  // rows of 9 bytes + 3 padding
  // Start may change the work buffer, so the original is saved first. The comparison below covers
  // the row padding too.
  const std::vector<BYTE> before = p.work;
  CFCAnimation a;
  ASSERT_TRUE(p.Start(a));
  EXPECT_EQ(p.source, before);
  // False colours: (b0, b1, b2) -> (b2, b0, b1).
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      const BYTE* s = p.Px(p.source, x, y);
      const BYTE* e = p.Px(p.effect, x, y);
      EXPECT_EQ(e[0], s[2]);
      EXPECT_EQ(e[1], s[0]);
      EXPECT_EQ(e[2], s[1]);
    }
  for (int level : {0, 100, 255}) {
    EXPECT_FALSE(a.Apply(level, 0));
    EXPECT_EQ(a.GetMixerLevel(), level);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 9; ++x) {
        const size_t i = static_cast<size_t>(y) * 12 + x;
        // Both products are shifted separately, so even a full level loses a little: an effect
        // byte of 200 at level 255 gives 200 * 255 >> 8 = 199. A test expecting the exact effect
        // or source picture would fail.
        ASSERT_EQ(p.work[i], ((p.effect[i] * level) >> 8) + ((p.source[i] * (255 - level)) >> 8)) << level;
      }
  }
  // A missing buffer or a zero width must be refused.
  EXPECT_FALSE(a.Start(nullptr, p.effect.data(), p.source.data(), 3, 2, 500, 0, 0));
  EXPECT_FALSE(a.Start(p.work.data(), p.effect.data(), p.source.data(), 0, 2, 500, 0, 0));
}

TEST(HLS, ConversionOfKnownColours) {
  struct Case {
    BYTE r, g, b, h, l, s;
  };
  // Hue is stored as half degrees so that it fits a byte: green at 120 degrees gives 60, magenta
  // at 300 gives 150. Greys have hue and saturation 0. The expected values stand in the order hue,
  // lightness, saturation.
  const Case cases[] = {
      {255, 0, 0, 0, 128, 255},   {0, 255, 0, 60, 128, 255}, {0, 0, 255, 120, 128, 255},
      {255, 255, 0, 30, 128, 255}, {0, 255, 255, 90, 128, 255}, {255, 0, 255, 150, 128, 255},
      {255, 255, 255, 0, 255, 0}, {0, 0, 0, 0, 0, 0},          {128, 128, 128, 0, 128, 0},
      {255, 128, 128, 0, 192, 255}, {128, 0, 0, 0, 64, 255},  {64, 128, 192, 105, 128, 128},
  };
  for (const Case& c : cases) {
    BYTE h, l, s;
    ovgfx::RGBToHLSPixel(c.r, c.g, c.b, &h, &l, &s);
    EXPECT_EQ(h, c.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_NEAR(l, c.l, 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_NEAR(s, c.s, 1) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
  // Back and forth stays within the rounding of the halved hue.
  for (int r = 0; r < 256; r += 17)
    for (int g = 0; g < 256; g += 17)
      for (int b = 0; b < 256; b += 17) {
        BYTE h, l, s, r2, g2, b2;
        ovgfx::RGBToHLSPixel(BYTE(r), BYTE(g), BYTE(b), &h, &l, &s);
        ovgfx::HLSToRGBPixel(h, l, s, &r2, &g2, &b2);
        // One hue step is two degrees, and at full saturation a channel moves by 255 per 60
        // degrees, so 8.5 per step. Half a step is about 4, which sets the tolerance.
        ASSERT_LE(std::abs(r2 - r), 4) << r << "," << g << "," << b;
        ASSERT_LE(std::abs(g2 - g), 4) << r << "," << g << "," << b;
        ASSERT_LE(std::abs(b2 - b), 4) << r << "," << g << "," << b;
      }
}

TEST_F(GuiEffect, HlsShiftsAndTheirDefaults) {
  struct Case {
    int type;  // 7 hue/sat, 10 light/hue, 9 light/sat
    int p1, p2;
    int dh, dl, ds;  // applied shifts (hue already halved)
  };
  // Hue parameters are degrees and get halved towards zero: 40 becomes 20, -7 becomes -3. The
  // defaults apply only when both parameters are zero; in {7, -7, 0} the zero stays a zero shift.
  // Type 10 takes the lightness first and the hue second.
  const Case cases[] = {
      {7, 0, 0, -15, 0, -20}, {7, 40, 10, 20, 0, 10},  {7, -7, 0, -3, 0, 0},
      {10, 0, 0, -15, 100, 0}, {10, -50, 61, 30, -50, 0}, {9, 0, 0, 0, -20, 30}, {9, 5, 500, 0, 5, 500},
  };
  for (const Case& c : cases) {
    Pictures p(3, 2);
    // Hue byte 10, lightness 100, saturation 150 in every pixel.
    BYTE r, g, b;
    ovgfx::HLSToRGBPixel(10, 100, 150, &r, &g, &b);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        BYTE* px = p.Px(p.work, x, y);
        px[0] = r, px[1] = g, px[2] = b;
      }
    auto a = CreateGUIAnimation(c.type);
    ASSERT_TRUE(p.Start(*a, 500, c.p1, c.p2));
    BYTE h0, l0, s0;
    // The start colour was rounded on its way to RGB, so the shifts are applied to what it
    // converts back to, not to 10, 100, 150.
    ovgfx::RGBToHLSPixel(r, g, b, &h0, &l0, &s0);
    // Hue wraps while lightness and saturation are clamped. The remainder of a negative number is
    // negative in C++, so 180 is added: 10 - 15 = -5 becomes 175.
    const int wantH = ((h0 + c.dh) % 180 + 180) % 180;
    const int wantL = std::clamp(l0 + c.dl, 0, 255), wantS = std::clamp(s0 + c.ds, 0, 255);
    BYTE er, eg, eb;
    ovgfx::HLSToRGBPixel(BYTE(wantH), BYTE(wantL), BYTE(wantS), &er, &eg, &eb);
    // The last pixel of the last row also proves that the effect steps over the row padding.
    const BYTE* e = p.Px(p.effect, 2, 1);
    EXPECT_EQ(e[0], er) << c.type << " " << c.p1 << "," << c.p2;
    EXPECT_EQ(e[1], eg) << c.type << " " << c.p1 << "," << c.p2;
    EXPECT_EQ(e[2], eb) << c.type << " " << c.p1 << "," << c.p2;
  }
  // The documented case: hue 10 shifted by -15 wraps to 175.
  Pictures p(1, 1);
  BYTE r, g, b;
  ovgfx::HLSToRGBPixel(10, 128, 255, &r, &g, &b);
  p.work[0] = r, p.work[1] = g, p.work[2] = b;
  CHueSatAnimation hs;
  ASSERT_TRUE(p.Start(hs));
  // The members keep the hue shift in full degrees; halving happens when it is applied, hence -30
  // here and -15 in the table.
  EXPECT_EQ(hs.m_hueShift, -30);
  EXPECT_EQ(hs.m_satShift, -20);
  BYTE h, l, s;
  ovgfx::RGBToHLSPixel(p.effect[0], p.effect[1], p.effect[2], &h, &l, &s);
  EXPECT_EQ(h, 175);
}

TEST(Remap, BilinearSamplesAndOutsidePoints) {
  const int w = 3, h = 2, stride = ovgfx::Stride(w, 24);
  // The target starts at 7 so that pixels the remapping must leave alone can be recognised.
  std::vector<BYTE> source(static_cast<size_t>(stride) * h, 0), target(source.size(), 7);
  auto px = [&](std::vector<BYTE>& p, int x, int y) { return &p[static_cast<size_t>(y) * stride + x * 3]; };
  // Channel 0 holds 10 x + 100 y, channel 1 is 255 - that, channel 2 is 50.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      px(source, x, y)[0] = static_cast<BYTE>(10 * x + 100 * y);
      px(source, x, y)[1] = static_cast<BYTE>(255 - 10 * x - 100 * y);
      px(source, x, y)[2] = 50;
    }
  // The maps hold, for each target pixel, the source position to sample.
  COVFloatMap mx{w, h, std::vector<float>(w * h)}, my{w, h, std::vector<float>(w * h)};
  struct Case {
    int x, y;
    float sx, sy;
    int want0;  // -1: unchanged
  };
  // Position (1.2, 0.5) samples 12 + 50 = 62. The position (2, 1) is exactly the last column and
  // row and still counts as inside, while -0.5 and 1.01 are outside and leave the target
  // unchanged.
  const Case cases[] = {{0, 0, 0.5f, 0.0f, 5},   {1, 0, 1.2f, 0.5f, 62},  {2, 0, 2.0f, 1.0f, 120},
                        {0, 1, -0.5f, 0.0f, -1}, {1, 1, 0.0f, 1.01f, -1}, {2, 1, 1.0f, 0.25f, 35}};
  for (const Case& c : cases) mx.At(c.x, c.y) = c.sx, my.At(c.x, c.y) = c.sy;
  ovgfx::RemapLinear(source.data(), target.data(), w, h, mx, my);
  for (const Case& c : cases) {
    const BYTE* t = px(target, c.x, c.y);
    if (c.want0 < 0) {
      EXPECT_EQ(t[0], 7) << c.x << "," << c.y;
      EXPECT_EQ(t[2], 7) << c.x << "," << c.y;
      continue;
    }
    // 10 sx + 100 sy, rounded.
    EXPECT_EQ(t[0], c.want0) << c.x << "," << c.y;
    EXPECT_EQ(t[1], 255 - c.want0) << c.x << "," << c.y;
    EXPECT_EQ(t[2], 50);
  }
}

// Each channel of the effect is the maximum over the pixel and its eight neighbours. The green
// pixel thus grows to a 3 x 3 block, while the blue one in the corner covers just the four pixels
// that exist there.
TEST_F(GuiEffect, ContourIsOneDilation) {
  Pictures p(5, 4);
  std::fill(p.work.begin(), p.work.end(), 0);
  p.Px(p.work, 2, 1)[1] = 200;  // one bright green pixel
  p.Px(p.work, 4, 3)[0] = 90;   // and a blue one in the corner
  CContourAnimation a;
  ASSERT_TRUE(p.Start(a));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) {
      const bool nearGreen = std::abs(x - 2) <= 1 && std::abs(y - 1) <= 1;
      const bool nearBlue = x >= 3 && y >= 2;
      EXPECT_EQ(p.Px(p.effect, x, y)[1], nearGreen ? 200 : 0) << x << "," << y;
      EXPECT_EQ(p.Px(p.effect, x, y)[0], nearBlue ? 90 : 0) << x << "," << y;
      EXPECT_EQ(p.Px(p.effect, x, y)[2], 0);
    }
}

TEST_F(GuiEffect, FisheyeKeepsCentreAndCornersAndDoesNotPulse) {
  Pictures p(21, 21);
  CFisheyeAnimation a;
  ASSERT_TRUE(p.Start(a, 500));
  const BYTE* e = p.Px(p.effect, 0, 0);
  const BYTE* s = p.Px(p.source, 0, 0);
  EXPECT_EQ(e[0], s[0]);
  EXPECT_EQ(e[2], s[2]);
  EXPECT_FLOAT_EQ(a.Maps().MapX()->At(0, 0), 0.0f);
  // Level 255 once the duration has passed (no pulse), until a fade out.
  g_now += 1000;
  EXPECT_FALSE(a.OnTimer());
  EXPECT_EQ(a.GetMixerLevel(), 255);
  for (size_t i = 0; i < p.work.size(); ++i) ASSERT_EQ(p.work[i], (p.effect[i] * 255) >> 8) << i;
}

TEST_F(GuiEffect, BlitModes) {
  struct Case {
    int mode;
    bool finishedAtOnce;
  };
  // Modes 0 and 1 keep running, while 2 and -1 report the end on the first tick. Only a mode above
  // zero takes the minimum from the last parameter; the others stay at 180.
  const Case cases[] = {{0, false}, {1, false}, {2, true}, {-1, true}};
  for (const Case& c : cases) {
    Pictures p(4, 3);
    CBlitAnimation a;
    ASSERT_TRUE(p.Start(a, 500, c.mode, 120));
    g_now += 1;
    EXPECT_EQ(a.OnTimer(), c.finishedAtOnce) << c.mode;
    EXPECT_EQ(a.GetMinLevel(), c.mode > 0 ? 120 : 180) << c.mode;
  }
}

TEST_F(GuiEffect, StarDrawsOnlyAtHighLevelsAndIsAlwaysFullyOn) {
  Pictures p(40, 30);
  CStarAnimation a;
  ASSERT_TRUE(p.Start(a, 500));
  EXPECT_EQ(a.GetMinLevel(), 64);
  EXPECT_TRUE(a.IsFullyOn());
  // The position is random but must lie inside the picture.
  EXPECT_GE(a.m_x, 0);
  EXPECT_LT(a.m_x, 40);
  EXPECT_FALSE(a.Apply(150, 0));
  EXPECT_EQ(p.work, p.source);
  EXPECT_EQ(a.m_lastRadius, 0);
  struct Case {
    int level, radius;
  };
  // The glint starts just above level 192 and grows with the level; at 193 its radius is still cut
  // to 0.
  const Case cases[] = {{193, 0}, {200, 1}, {255, 14}};
  for (const Case& c : cases) {
    a.Apply(c.level, 0);
    EXPECT_EQ(a.m_lastRadius, c.radius) << c.level;
  }
  EXPECT_NE(p.work, p.source);  // the last one drew a glint
  // Each of the three calls in the loop turned the star by 0.0942, including the one with radius
  // 0. The earlier call at level 150 didn't turn it.
  EXPECT_NEAR(a.m_angle, 3 * 0.0942f, 1e-5);
  EXPECT_TRUE(a.IsFullyOn());
  a.FadeOut();
  // Low levels end the effect only while it fades out; the same kind of call returned false
  // before.
  EXPECT_TRUE(a.Apply(4, 0));
}

// Sparkle palettes written by the test as JPEGs in a folder of its own.
TEST_F(GuiEffect, SparkleNeedsASmallerPalette) {
  const std::string folder = skintest::FreshFolder("palettes");
  std::filesystem::create_directories(folder + "/Palette");
  // The first palette fits the 20 x 10 picture used below, the second doesn't.
  const int sizes[3][2] = {{6, 4}, {30, 30}, {2, 2}};
  for (int i = 0; i < 3; ++i) {
    COV_DIB dib;
    ASSERT_TRUE(dib.Create(sizes[i][0], sizes[i][1], 24, 0));
    for (LONG y = 0; y < dib.GetHeight(); ++y) std::fill(dib.Row(y), dib.Row(y) + sizes[i][0] * 3, BYTE(60 + 40 * i));
    ASSERT_TRUE(dib.SaveJPG(skintest::Win(folder + "/Palette/blend" + std::to_string(i + 1) + ".jpg").c_str(), 1.0f));
  }
  // Palettes are shared by all sparkle objects, so the folder is set before the first one exists.
  // The inner blocks destroy their objects, bringing the use count to 0, before another folder is
  // tried.
  CSparkleAnimation::SetPaletteFolder(skintest::WinFolder(folder));
  {
    CSparkleAnimation first(1), big(2), other(7);
    EXPECT_EQ(CSparkleAnimation::UseCount(), 3);
    ASSERT_NE(first.Palette(), nullptr);
    EXPECT_EQ(first.Palette()->GetWidth(), 6);
    EXPECT_EQ(big.Palette()->GetWidth(), 30);
    EXPECT_EQ(other.Palette(), first.Palette());  // any other value: the first

    Pictures p(20, 10);
    ASSERT_TRUE(p.Start(first, 500));
    EXPECT_TRUE(first.IsActive());
    EXPECT_TRUE(first.IsFullyOn());
    EXPECT_LE(first.X(), 20 - 6);
    EXPECT_LE(first.Y(), 10 - 4);
    EXPECT_FALSE(first.Apply(100, 0));  // at most 128: the source only
    EXPECT_EQ(p.work, p.source);
    EXPECT_FALSE(first.Apply(200, 0));
    // At level 200 the palette's weight is 144. A palette byte of 60 over a source byte of 100
    // gives (60 * 144 + 100 * 255) >> 8 = 133. Sums above 255 are clamped.
    const int s = 2 * 200 - 256;
    // JPEG is lossy, so the expected values use the loaded palette rather than the greys written
    // above.
    const BYTE* pal = first.Palette()->GetBits();
    const int palStride = Stride24(6);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x) {
        const bool inside = x >= first.X() && x < first.X() + 6 && y >= first.Y() && y < first.Y() + 4;
        for (int c = 0; c < 3; ++c) {
          const int src = p.Px(p.source, x, y)[c];
          const int want = inside ? std::min(255, (pal[(y - first.Y()) * palStride + (x - first.X()) * 3 + c] * s +
                                                   src * 255) >> 8)
                                  : src;
          ASSERT_EQ(p.Px(p.work, x, y)[c], want) << x << "," << y;
        }
      }
    first.FadeOut();
    EXPECT_FALSE(first.Apply(140, 0));  // 2 x 140 - 256 = 24
    EXPECT_TRUE(first.Apply(130, 0));   // 2 x 130 - 256 = 4 < 5 while fading: finished
  }
  EXPECT_EQ(CSparkleAnimation::UseCount(), 0);
  {
    CSparkleAnimation big(2);
    Pictures p(20, 10);  // the 30 x 30 palette does not fit
    // Start succeeds even though the palette is too large. The effect just stays inactive and
    // reports its end on the first tick, as it does below when no palette was found.
    ASSERT_TRUE(p.Start(big, 500));
    EXPECT_FALSE(big.IsActive());
    EXPECT_TRUE(big.OnTimer());
  }
  CSparkleAnimation::SetPaletteFolder(skintest::WinFolder(folder + "/none"));
  {
    CSparkleAnimation missing(1);
    EXPECT_EQ(missing.Palette(), nullptr);
    Pictures p(20, 10);
    ASSERT_TRUE(p.Start(missing, 500));
    EXPECT_TRUE(missing.OnTimer());
  }
  // The folder is static and would otherwise still point at this test's files in later tests.
  CSparkleAnimation::SetPaletteFolder(L"");
}

TEST(VisibilityMask, FromAlphaAndColourKey) {
  const int w = 20, h = 3;
  // The background is white with alpha 0 and the first marked pixel is black with alpha 1, so only
  // the alpha byte can decide.
  std::vector<DWORD> pixels(static_cast<size_t>(w) * h, 0x00FFFFFF);
  pixels[0] = 0x01000000;
  pixels[19] = 0xFF000000;
  pixels[2 * w + 17] = 0x80123456;
  HBITMAP bitmap = CreateBitmap(w, h, 1, 32, pixels.data());
  ASSERT_NE(bitmap, nullptr);
  CVisibilityMask mask;
  ASSERT_TRUE(mask.BuildFromAlpha(bitmap));
  // Rows are padded to a multiple of 16 bits, so 20 pixels take 32.
  EXPECT_EQ(mask.GetStrideWidth(), 32);
  EXPECT_EQ(mask.GetStrideHeight(), 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool want = (x == 0 && y == 0) || (x == 19 && y == 0) || (x == 17 && y == 2);
      EXPECT_EQ(mask.IsSet(x, y), want) << x << "," << y;
    }
  EXPECT_FALSE(mask.IsSet(-1, 0));
  EXPECT_FALSE(mask.IsSet(0, -1));
  // Column 20 exists in the padded row but lies outside the picture, so it must answer false.
  EXPECT_FALSE(mask.IsSet(20, 0));
  EXPECT_EQ(mask.GetBits()[0], 0x80);  // most significant bit first
  // Pixel 19 is in byte 2 at bit 19 - 16 = 3 from the top, and 0x80 >> 3 = 0x10.
  EXPECT_EQ(mask.GetBits()[2], 0x10);  // x = 19
  EXPECT_FALSE(mask.BuildFromAlpha(nullptr));
  DeleteObject(bitmap);

  COV_DIB dib;
  ASSERT_TRUE(dib.Create(4, 2, 24, 0));
  // A pixel matches when its squared distance to the key is below 1024, a radius of 32. The second
  // colour has 100 + 100 + 25 = 225 and matches; the third has 40 * 40 = 1600 and doesn't.
  const BYTE colours[8][3] = {{0, 0, 255}, {10, 10, 250}, {0, 40, 255}, {200, 0, 0},
                              {0, 18, 240}, {0, 0, 0},    {19, 18, 254}, {0, 0, 255}};
  for (int i = 0; i < 8; ++i) std::copy(colours[i], colours[i] + 3, dib.Row(i / 4) + (i % 4) * 3);
  CVisibilityMask keyed;
  ASSERT_TRUE(keyed.BuildFromColorKey(dib, POINT{0, 0}));
  const COLORREF key = dib.GetPixel(POINT{0, 0});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      const COLORREF c = dib.GetPixel(POINT{x, y});
      const int dr = int(c & 0xFF) - int(key & 0xFF), dg = int((c >> 8) & 0xFF) - int((key >> 8) & 0xFF),
                db = int((c >> 16) & 0xFF) - int((key >> 16) & 0xFF);
      EXPECT_EQ(keyed.IsSet(x, y), dr * dr + dg * dg + db * db < 1024) << x << "," << y;
    }
  EXPECT_TRUE(keyed.IsSet(0, 0));
  EXPECT_FALSE(keyed.IsSet(3, 0));
  COV_DIB empty;
  EXPECT_FALSE(keyed.BuildFromColorKey(empty, POINT{0, 0}));
}

TEST(VisibilityMask, BitmapResizeAndClear) {
  CVisibilityMask mask;
  std::vector<DWORD> pixels(4 * 2, 0);
  pixels[1] = 0xFF000000;  // (1, 0)
  pixels[6] = 0xFF000000;  // (2, 1)
  HBITMAP bitmap = CreateBitmap(4, 2, 1, 32, pixels.data());
  ASSERT_TRUE(mask.BuildFromAlpha(bitmap));
  // The mask has its own copy of the bits, so the source bitmap can go before the mask is used.
  DeleteObject(bitmap);
  mask.Resize(8, 4);  // before CreateBitmap: nothing
  EXPECT_EQ(mask.GetWidth(), 4);
  ASSERT_TRUE(mask.CreateBitmap());
  EXPECT_FALSE(mask.CreateBitmap());
  BITMAP info{};
  ASSERT_NE(GetObjectW(mask.GetBitmap(), sizeof(info), &info), 0);
  // The bitmap is as wide as the padded row, not as the 4 visible pixels.
  EXPECT_EQ(info.bmWidth, 16);
  EXPECT_EQ(info.bmBitsPixel, 1);
  // A zero size is refused and leaves the mask as it was.
  mask.Resize(0, 4);
  EXPECT_EQ(mask.GetWidth(), 4);
  mask.Resize(8, 4);  // nearest neighbour doubling
  EXPECT_EQ(mask.GetWidth(), 8);
  EXPECT_EQ(mask.GetHeight(), 4);
  EXPECT_EQ(mask.GetStrideWidth(), 16);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      // Each source pixel becomes a 2 x 2 block: (1, 0) covers columns 2 and 3 of rows 0 and 1.
      const bool want = (x / 2 == 1 && y / 2 == 0) || (x / 2 == 2 && y / 2 == 1);
      EXPECT_EQ(mask.IsSet(x, y), want) << x << "," << y;
    }
  ASSERT_NE(GetObjectW(mask.GetBitmap(), sizeof(info), &info), 0);
  EXPECT_EQ(info.bmHeight, 4);
  // Clear drops the bits, so every query answers false, but the size and the bitmap remain.
  mask.Clear();
  EXPECT_FALSE(mask.IsSet(2, 0));
  EXPECT_EQ(mask.GetStrideWidth(), 0);
  EXPECT_EQ(mask.GetWidth(), 8);
  EXPECT_NE(mask.GetBitmap(), nullptr);
}

}  // namespace
