// The colour-correction tables against values worked out by hand from
// their formulas, and the analyses on small made-up pictures.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "views/colour/ColorCorrector.h"

namespace {

struct Entry {
  int index;
  int value;
};

// The numbers go to SetCorrection in this order: kind, p1, p2, p3.
struct MasterCase {
  const char* name;
  int kind, p1, p2, p3;
  std::vector<Entry> entries;
};

// The assertion leaves only this helper, at the first wrong entry; the calling test carries on.
void ExpectIdentity(const BYTE* table) {
  for (int i = 0; i < 256; ++i) ASSERT_EQ(i, table[i]) << "entry " << i;
}

// Strengths are fractions of 32768, so -16384 gives x = 1 - 0.5 in the first row. Results are cut,
// not rounded: 255 * 0.5 = 127.5 is expected as 127, and the levels row expects 149 * 255 / 150 =
// 253.3 as 253.
TEST(ColorCorrector, MasterTablesOfEachKind) {
  const std::vector<MasterCase> cases = {
      // x = 0.5: i * x
      {"linear down", 1, -16384, 0, 0, {{0, 0}, {1, 0}, {100, 50}, {255, 127}}},
      // x = 1.5: i * 0.5 + 128
      {"linear up", 1, 16384, 0, 0, {{0, 128}, {100, 178}, {255, 255}}},
      {"linear none", 1, 0, 0, 0, {{0, 0}, {77, 77}, {255, 255}}},
      // d = 1.8: -0.8/127 i^2 + 331/127 i, clamped
      {"quadratic up", 2, 32768, 0, 0, {{1, 2}, {50, 114}, {100, 197}, {200, 255}}},
      {"quadratic down", 2, -16384, 0, 0, {{1, 0}, {50, 17}, {100, 51}, {200, 165}, {255, 255}}},
      // b = 1.5: -i^2/128 + 2i up to 128, mirrored above
      {"s-curve", 3, -32768, 0, 0, {{10, 19}, {64, 96}, {127, 127}, {128, 128}, {200, 169}, {250, 246}}},
      {"s-curve flat", 3, 32767, 0, 0, {{10, 0}, {64, 32}, {127, 126}, {128, 129}, {200, 232}, {250, 255}}},
      // Inner points (0, 127.5) and (255, 255): at t = 0.5 the curve is at (127.5, 175.31).
      {"cubic curve", 4, -16384, 0, 0, {{0, 0}, {1, 13}, {10, 45}, {64, 120}, {127, 174}, {128, 175}, {200, 224},
                                        {254, 254}, {255, 255}}},
      // Points (64.25, 64.25), (128, 255.5), (191.75, 191.75) between the ends.
      {"quartic curve", 5, 16384, 128, 64, {{0, 0}, {1, 1}, {30, 38}, {64, 90}, {100, 143}, {128, 175},
                                             {160, 201}, {200, 222}, {255, 255}}},
      // (i - 50) * 255 / 150 between the points
      {"levels", 7, 50, 200, 0, {{0, 0}, {49, 0}, {50, 0}, {100, 85}, {199, 253}, {200, 255}, {255, 255}}},
      // a = 56.5: 128 i / 71.5 below the knee, then i x + (1 - x) 255 with x = 127 / 183.5
      {"two segments", 8, 16384, 0, 0, {{0, 0}, {30, 53}, {70, 125}, {71, 127}, {72, 128}, {100, 147},
                                        {200, 216}, {255, 255}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CColorCorrector corrector;
    corrector.SetCorrection(c.kind, c.p1, c.p2, c.p3);
    // Holds for the "linear none" row as well: a master correction counts as active even when its
    // table is the identity.
    EXPECT_TRUE(corrector.IsMasterActive());
    for (const Entry& e : c.entries) EXPECT_EQ(e.value, corrector.MasterTable()[e.index]) << "entry " << e.index;
  }
}

TEST(ColorCorrector, TablesThatLeaveThePictureAsItIs) {
  // Covers zero strength for the curve kinds, whatever centre and width kind 5 is given, and three
  // sorts of levels: the full range 0 to 255, equal bounds and reversed bounds. Equal bounds would
  // make the divisor white - black zero, so they must yield the identity.
  const int identities[][4] = {{1, 0, 0, 0},  {2, 0, 0, 0},   {3, 0, 0, 0}, {4, 0, 0, 0},
                               {5, 0, 90, 64}, {7, 0, 255, 0}, {7, 100, 100, 0}, {7, 200, 100, 0},
                               {8, 0, 0, 0}};
  for (const auto& k : identities) {
    SCOPED_TRACE(testing::Message() << "kind " << k[0] << " " << k[1] << " " << k[2]);
    CColorCorrector corrector;
    // Without this step a request that was silently ignored could pass, since the table might
    // still be an identity from the start.
    corrector.SetCorrection(2, 20000);  // something else first
    corrector.SetCorrection(k[0], k[1], k[2], k[3]);
    ExpectIdentity(corrector.MasterTable());
  }
  // Kind 10 works through the three channel tables, so these are checked here and the master must
  // stay inactive.
  CColorCorrector temperature;
  temperature.SetCorrection(10, 0);
  for (int k = 0; k < 3; ++k) ExpectIdentity(temperature.ChannelTable(k));
  EXPECT_FALSE(temperature.IsMasterActive());
}

TEST(ColorCorrector, TheSameRequestBuildsOnceAndUnknownKindsChangeNothing) {
  CColorCorrector corrector;
  corrector.SetCorrection(2, 1000);
  corrector.SetCorrection(2, 1000);
  EXPECT_EQ(1, corrector.GetBuildCount());
  // The extra parameter alone makes this a new request, hence the second build.
  corrector.SetCorrection(2, 1000, 1);
  EXPECT_EQ(2, corrector.GetBuildCount());
  // Copies the entries, because MasterTable returns a pointer to storage that later calls rewrite.
  std::vector<BYTE> before(corrector.MasterTable(), corrector.MasterTable() + 256);
  for (int kind : {0, 6, 11, -3}) {
    corrector.SetCorrection(kind, 5000, 1, 2);
    EXPECT_EQ(before, std::vector<BYTE>(corrector.MasterTable(), corrector.MasterTable() + 256)) << kind;
  }
  EXPECT_EQ(2, corrector.GetBuildCount());
  // Levels applied to a picture change the tables, so the same request
  // afterwards builds them again.
  corrector.SetCorrection(2, 1000);
  // Read after the request for (2, 1000), so that the repeat below asks for exactly the correction
  // that was set last.
  const int build = corrector.GetBuildCount();
  BYTE pixel[4] = {100, 100, 100, 0};
  const int none[3] = {0, 0, 0}, full[3] = {255, 255, 255};
  corrector.ApplyLevels(pixel, 1, 1, false, 50, 200, none, full);
  corrector.SetCorrection(2, 1000);
  // A remembered request that outlived ApplyLevels would leave the count at build, and the level
  // tables would be used in place of the quadratic.
  EXPECT_EQ(build + 1, corrector.GetBuildCount());
}

TEST(ColorCorrector, BezierCurvesKeepTheirPointsAndRunFromBlackToWhite) {
  CColorCorrector corrector;
  corrector.SetCorrection(4, 16384);  // inner points (127.5, 0) and (127.5, 255)
  ASSERT_EQ(4, corrector.GetControlPointCount());
  EXPECT_DOUBLE_EQ(127.5, corrector.GetControlPoint(1).x);
  EXPECT_DOUBLE_EQ(0, corrector.GetControlPoint(1).y);
  EXPECT_DOUBLE_EQ(127.5, corrector.GetControlPoint(2).x);
  EXPECT_DOUBLE_EQ(255, corrector.GetControlPoint(2).y);
  // The pointer is kept across the later SetCorrection calls, so the test also relies on tables
  // being rebuilt in place.
  const BYTE* t = corrector.MasterTable();
  EXPECT_EQ(0, t[0]);
  EXPECT_EQ(255, t[255]);
  // A falling step would turn a brighter input into a darker output.
  for (int i = 1; i < 256; ++i) ASSERT_GE(t[i], t[i - 1]) << i;
  // Point symmetric about the middle, steeper there than the identity.
  for (int i = 0; i < 256; ++i) ASSERT_NEAR(255 - t[255 - i], t[i], 2) << i;
  // With both inner points at x = 127.5, one at the bottom and one at the top, the curve runs
  // below the identity in the dark half and above it in the bright half.
  EXPECT_LT(t[64], 64);
  EXPECT_GT(t[192], 192);

  // Quartic: strength 0.5, centre 128, width 64: e = 127.5, s = 255.5, no
  // overflow, spread 63.75.
  corrector.SetCorrection(5, 16384, 128, 64);
  ASSERT_EQ(5, corrector.GetControlPointCount());
  // The centre minus the spread, 128 - 63.75; point 3 mirrors it at 128 + 63.75 = 191.75. The
  // middle point is lifted to 128 + 127.5 = 255.5, which is slightly above the table range and is
  // kept uncut here.
  EXPECT_DOUBLE_EQ(64.25, corrector.GetControlPoint(1).x);
  EXPECT_DOUBLE_EQ(64.25, corrector.GetControlPoint(1).y);
  EXPECT_DOUBLE_EQ(128, corrector.GetControlPoint(2).x);
  EXPECT_DOUBLE_EQ(255.5, corrector.GetControlPoint(2).y);
  EXPECT_DOUBLE_EQ(191.75, corrector.GetControlPoint(3).x);
  EXPECT_EQ(0, t[0]);
  EXPECT_EQ(255, t[255]);
  EXPECT_GT(t[128], 160);  // lifted around the centre
  // Darkening far below zero: the overflow lifts the end points' partner.
  corrector.SetCorrection(5, -32768, 40, 128);
  // e = 255, s = -215: y = 0, r = 215, spread 470; both ends are cut.
  EXPECT_DOUBLE_EQ(0, corrector.GetControlPoint(0).y);
  // 40 - 470 and 40 + 470 both lie outside the table, so the x values of points 1 and 3 are cut to
  // 0 and 255.
  EXPECT_DOUBLE_EQ(0, corrector.GetControlPoint(1).x);
  EXPECT_DOUBLE_EQ(255, corrector.GetControlPoint(3).x);
  EXPECT_DOUBLE_EQ(40, corrector.GetControlPoint(4).y);
  for (int i = 0; i < 256; ++i) ASSERT_LE(t[i], 255);
}

// The angles place red at 0, blue at 21845 and green at -21845, a third of a 65536 turn apart.
// 10922 lies halfway between red and blue, and -32768 halfway between blue and green, so in those
// cases two channels share the amount.
TEST(ColorCorrector, ColourBalanceSplitsTheAmountByAngle) {
  // The quadratic of share 16384 (d = 1.4): entries 50 -> 82, 100 -> 148.
  struct Case {
    int angle;
    int withShare[3];  // 1: the channel gets the full amount, 2: half of it, 0: none (blue, green, red)
  };
  const std::vector<Case> cases = {
      {0, {0, 0, 1}}, {21845, {1, 0, 0}}, {-21845, {0, 1, 0}}, {10922, {2, 0, 2}}, {-32768, {2, 2, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    CColorCorrector corrector;
    // Doubles the amount when two channels share it. Each half is then 16384 again, and the same
    // expected entries 82 and 148 serve every affected channel.
    const int amount = c.withShare[0] == 2 || c.withShare[1] == 2 || c.withShare[2] == 2 ? 32768 : 16384;
    corrector.SetCorrection(9, amount, c.angle);
    EXPECT_FALSE(corrector.IsMasterActive());
    for (int k = 0; k < 3; ++k) {
      const BYTE* t = corrector.ChannelTable(k);
      if (c.withShare[k] == 0) {
        EXPECT_EQ(50, t[50]) << k;
        EXPECT_EQ(100, t[100]) << k;
      } else {
        EXPECT_EQ(82, t[50]) << k;
        EXPECT_EQ(148, t[100]) << k;
      }
    }
  }
}

// Each entry is multiplied by its channel's gain, cut to an integer and limited to 255: at 9000 K
// blue 200 becomes 248.4, so 248, while 255 * 1.24201 exceeds the range and gives 255. Negative p1
// raises blue and lowers red; positive p1 does the reverse.
TEST(ColorCorrector, ColourTemperatureFollowsPlancksLaw) {
  struct Case {
    int p1;
    int blue[3], green[3], red[3];  // entries 100, 200, 255
  };
  // 9000 K: gains 1.24201 (blue), 0.97348, 0.77792 (red); 3500 K: 0.66619, 0.96957, 1.37737.
  const std::vector<Case> cases = {{-32768, {124, 248, 255}, {97, 194, 248}, {77, 155, 198}},
                                   {32767, {66, 133, 169}, {96, 193, 247}, {137, 255, 255}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.p1);
    CColorCorrector corrector;
    corrector.SetCorrection(10, c.p1);
    const int index[3] = {100, 200, 255};
    for (int n = 0; n < 3; ++n) {
      EXPECT_EQ(c.blue[n], corrector.ChannelTable(CColorCorrector::eBlue)[index[n]]);
      EXPECT_EQ(c.green[n], corrector.ChannelTable(CColorCorrector::eGreen)[index[n]]);
      EXPECT_EQ(c.red[n], corrector.ChannelTable(CColorCorrector::eRed)[index[n]]);
    }
  }
  // A temperature the formula cannot take (p1 far outside its range) leaves
  // the tables usable instead of dividing by zero.
  CColorCorrector extreme;
  extreme.SetCorrection(10, INT_MAX);
  for (int k = 0; k < 3; ++k) ExpectIdentity(extreme.ChannelTable(k));
}

// The colour is packed as red, green, blue from the high byte down. Each channel is scaled by mean
// / own value, with the mean cut to an integer: (128 + 64 + 32) / 3 gives 74. Blue 100 becomes 100
// * 74 / 32 = 231, and blue 200 would reach 462 and is limited to 255.
TEST(ColorCorrector, GreyBalanceMakesTheColourNeutral) {
  CColorCorrector corrector;
  // Red 128, green 64, blue 32: mean 74.
  corrector.SetGreyBalance(0x00804020);
  EXPECT_EQ(23, corrector.ChannelTable(CColorCorrector::eBlue)[10]);  // 10 * 74 / 32
  EXPECT_EQ(231, corrector.ChannelTable(CColorCorrector::eBlue)[100]);
  EXPECT_EQ(255, corrector.ChannelTable(CColorCorrector::eBlue)[200]);
  EXPECT_EQ(115, corrector.ChannelTable(CColorCorrector::eGreen)[100]);
  EXPECT_EQ(57, corrector.ChannelTable(CColorCorrector::eRed)[100]);
  // The colour itself becomes grey.
  BYTE pixel[4] = {32, 64, 128, 0};
  corrector.ApplyChannels(pixel, 1, 1, 4);
  EXPECT_EQ(74, pixel[0]);
  EXPECT_EQ(74, pixel[1]);
  EXPECT_EQ(74, pixel[2]);
  // Full red: (m + 1) / 256; the channels without any part stay as they are.
  corrector.SetGreyBalance(0x00FF0000);
  // The mean of full red is 255 / 3 = 85, so the factor is 86 / 256. Green and blue are zero here
  // and could not serve as divisors.
  EXPECT_EQ(85, corrector.ChannelTable(CColorCorrector::eRed)[255]);  // 255 * 86 / 256
  EXPECT_EQ(43, corrector.ChannelTable(CColorCorrector::eRed)[128]);  // 128 * 86 / 256
  ExpectIdentity(corrector.ChannelTable(CColorCorrector::eGreen));
  ExpectIdentity(corrector.ChannelTable(CColorCorrector::eBlue));
  // Black has no usable channel at all, so every table must return to the identity, including the
  // red one changed just before.
  corrector.SetGreyBalance(0);
  for (int k = 0; k < 3; ++k) ExpectIdentity(corrector.ChannelTable(k));
}

// A picture of width x height pixels in rows rounded up to 4 bytes.
struct Picture {
  // row has to stay declared before bytes, since members are initialised in declaration order and
  // the size of bytes is computed from row.
  int width, height, row;
  std::vector<BYTE> bytes;
  // Every byte starts as 0xEE, padding included, so a stray write past the pixels of a row becomes
  // visible.
  Picture(int w, int h) : width(w), height(h), row(CColorCorrector::RowSize(w)), bytes(row * h, 0xEE) {}
  // Pixels are three bytes in the order blue, green, red. Coordinates are not checked, so callers
  // must stay inside the picture.
  BYTE* At(int x, int y) { return &bytes[y * row + x * 3]; }
  void Set(int x, int y, int b, int g, int r) {
    At(x, y)[0] = static_cast<BYTE>(b);
    At(x, y)[1] = static_cast<BYTE>(g);
    At(x, y)[2] = static_cast<BYTE>(r);
  }
  void Fill(int b, int g, int r) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) Set(x, y, b, g, r);
  }
};

TEST(ColorCorrector, ApplyingTouchesThePixelsAndLeavesTheRowPadding) {
  Picture picture(3, 2);  // rows of 9 bytes padded to 12
  picture.Fill(10, 100, 200);
  CColorCorrector corrector;
  corrector.SetCorrection(1, -16384);  // halves every value
  struct Case {
    int target;
    int b, g, r;
  };
  for (Case c : {Case{CColorCorrector::eAllBytes, 5, 50, 100}, Case{CColorCorrector::eRedOnly, 10, 100, 100},
                 Case{CColorCorrector::eGreenOnly, 10, 50, 200}, Case{CColorCorrector::eBlueOnly, 5, 100, 200}}) {
    SCOPED_TRACE(c.target);
    // ApplyMaster changes the bytes in place, so each target needs a fresh copy.
    Picture p = picture;
    corrector.ApplyMaster(p.bytes.data(), p.width, p.height, c.target);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(c.b, p.At(x, y)[0]);
        EXPECT_EQ(c.g, p.At(x, y)[1]);
        EXPECT_EQ(c.r, p.At(x, y)[2]);
      }
    for (int y = 0; y < 2; ++y)
      for (int pad = 9; pad < 12; ++pad) EXPECT_EQ(0xEE, p.bytes[y * 12 + pad]);
  }
}

TEST(ColorCorrector, LevelsOfAPictureAreFoundAndApplied) {
  struct Case {
    const char* name;
    std::vector<int> blueLevels, greenLevels, redLevels;  // spread evenly over the picture
    int black[3], white[3];
    int combinedBlack, combinedWhite;
  };
  // The rows show the limits on what is found: a darkest level of 130 gives black 120, and a
  // brightest blue of 100 gives white 180. The combined pair is not a plain mean of the channels:
  // in the last row that would be 5 and 225, whereas 2 and 241 are expected.
  const std::vector<Case> cases = {
      {"one level everywhere", {130}, {130}, {130}, {0, 0, 0}, {255, 255, 255}, 0, 255},
      {"darkest 130", {130, 250}, {130, 250}, {130, 250}, {120, 120, 120}, {250, 250, 250}, 120, 250},
      {"dull white raised", {10, 100}, {0, 255}, {5, 240}, {10, 0, 5}, {180, 255, 240}, 2, 241},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Picture picture(64, 40);  // 2560 pixels: a threshold of one pixel
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) {
        const int n = y * 64 + x;
        // The running pixel number picks the level, so two levels get 1280 pixels each, far above
        // the threshold of one.
        picture.Set(x, y, c.blueLevels[n % c.blueLevels.size()], c.greenLevels[n % c.greenLevels.size()],
                    c.redLevels[n % c.redLevels.size()]);
      }
    CColorCorrector corrector;
    CColorCorrector::LevelsResult result;
    ASSERT_EQ(1, corrector.AnalyseLevels(picture.bytes.data(), 64, 40, picture.row, result));
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(c.black[k], result.black[k]) << k;
      EXPECT_EQ(c.white[k], result.white[k]) << k;
    }
    EXPECT_EQ(c.combinedBlack, result.combinedBlack);
    EXPECT_EQ(c.combinedWhite, result.combinedWhite);
  }
  // Fewer pixels than 1/2560 of the picture do not count.
  Picture big(160, 160);
  big.Fill(50, 60, 70);
  // With 25600 pixels the threshold is 10. Nine black pixels are therefore ignored and black stays
  // at 50, while ten pixels of 200 are just enough to set white.
  for (int x = 0; x < 9; ++x) big.Set(x, 0, 0, 0, 0);
  for (int x = 0; x < 10; ++x) big.Set(x, 1, 200, 200, 200);
  CColorCorrector corrector;
  CColorCorrector::LevelsResult only;
  only.request = CColorCorrector::eLevelsPerChannel;
  // A marker outside the range of levels, which shows whether the analysis wrote a field that was
  // not requested.
  only.combinedBlack = -1;
  ASSERT_EQ(1, corrector.AnalyseLevels(big.bytes.data(), 160, 160, big.row, only));
  EXPECT_EQ(50, only.black[CColorCorrector::eBlue]);
  EXPECT_EQ(200, only.white[CColorCorrector::eBlue]);
  EXPECT_EQ(-1, only.combinedBlack);  // not asked for
  EXPECT_EQ(0, corrector.AnalyseLevels(nullptr, 10, 10, 32, only));
  EXPECT_EQ(0, corrector.AnalyseLevels(big.bytes.data(), 0, 10, 32, only));

  // Applying: master pair, then per-channel pairs.
  Picture p(2, 1);
  p.Set(0, 0, 50, 125, 200);
  p.Set(1, 0, 10, 240, 255);
  const int cb[3] = {0, 100, 0}, cw[3] = {255, 150, 100};
  // With false the pair 50 and 200 applies to every channel and the arrays have no effect: 50
  // becomes 0, 125 becomes 127 and 200 becomes 255.
  corrector.ApplyLevels(p.bytes.data(), 2, 1, false, 50, 200, cb, cw);
  EXPECT_EQ(0, p.At(0, 0)[0]);
  EXPECT_EQ(127, p.At(0, 0)[1]);  // 75 * 255 / 150
  EXPECT_EQ(255, p.At(0, 0)[2]);
  // The previous call overwrote the pixels, so the first one is set anew. The second keeps its
  // result, where green 240 had already been raised to 255.
  p.Set(0, 0, 50, 125, 50);
  // With true the arrays count instead of the pair 0 and 255, each channel using its own bounds.
  corrector.ApplyLevels(p.bytes.data(), 2, 1, true, 0, 255, cb, cw);
  EXPECT_EQ(50, p.At(0, 0)[0]);   // blue: identity
  EXPECT_EQ(127, p.At(0, 0)[1]);  // green: 25 * 255 / 50
  EXPECT_EQ(127, p.At(0, 0)[2]);  // red: 50 * 255 / 100
  EXPECT_EQ(255, p.At(1, 0)[1]);
}

TEST(ColorCorrector, BrightnessAndContrastAnalysisLeansTowardsTheMiddle) {
  CColorCorrector corrector;
  int brightness = 1, contrast = 1;
  EXPECT_FALSE(corrector.AnalyseBrightnessContrast(nullptr, 4, 4, brightness, contrast));
  std::vector<BYTE> none(16);
  EXPECT_FALSE(corrector.AnalyseBrightnessContrast(none.data(), 0, 4, brightness, contrast));

  // Adds gradients of 0 to 7 to the level, so the picture is not one flat colour; the brightest
  // value, 228 + 7 = 235, still fits a byte. Each call uses its own corrector, so no result
  // depends on an earlier analysis.
  auto analyse = [](int level) {
    Picture p(32, 32);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) p.Set(x, y, level + x % 8, level + y % 8, level + (x + y) % 8);
    CColorCorrector c;
    int b = 0, k = 0;
    EXPECT_TRUE(c.AnalyseBrightnessContrast(p.bytes.data(), 32, 32, b, k));
    return std::pair<int, int>(b, k);
  };
  const auto dark = analyse(20), middle = analyse(124), bright = analyse(228);
  // Both results must stay within the signed 16-bit range.
  for (const auto& r : {dark, middle, bright}) {
    EXPECT_GE(r.first, -32768);
    EXPECT_LE(r.first, 32767);
    EXPECT_GE(r.second, -32768);
    EXPECT_LE(r.second, 32767);
  }
  // Only order and sign are fixed, not exact values: the darker the picture, the larger the
  // brightness proposed, positive for the dark one and negative for the bright one.
  EXPECT_GT(dark.first, middle.first);
  EXPECT_GT(middle.first, bright.first);
  EXPECT_GT(dark.first, 0);
  EXPECT_LT(bright.first, 0);
  // The same picture gives the same answer again.
  EXPECT_EQ(dark, analyse(20));
}

}  // namespace
