// The placement record of a picture in a frame: the relative rectangle and
// its text form, the caption options kept in "DefaultBitmapText", the turned
// aspect and the placement of a crop.

#include "images/BitmapInfo.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

constexpr double kPi = 3.14159265358979323846;

// setlocale returns null where the German locale is not installed; the cases then run under the
// current locale and show nothing about the decimal comma.
TEST(BitmapInfoRect, TheTextFormReadsFourHyphenatedNumbersInTheCLocale) {
  // A user's number format with a decimal comma changes nothing.
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  struct Case {
    const wchar_t* text;
    int result;
    COVRect<double> rect;
  } cases[] = {{L"0.1-0.2-0.9-0.8", 1, {0.1, 0.2, 0.9, 0.8}},
               {L"0.0,0.0,0.0,0.0", 0, {}},
               {L"", 0, {}},
               {L"0.1-0.2-0.9", 0, {}},
               {L"0-0-1-1", 1, {0, 0, 1, 1}}};
  for (const Case& c : cases) {
    // The sevens make a refused text visible: Parse must overwrite them with the default
    // rectangle, not just return 0.
    COVRect<double> rect(7, 7, 7, 7);
    EXPECT_EQ(rect.Parse(c.text), c.result) << c.text;
    EXPECT_EQ(rect, c.rect) << c.text;
  }
  EXPECT_EQ(COVRect<double>(0.1, 0.2, 0.9, 0.8).Format(), L"0.100000-0.200000-0.900000-0.800000");
  COVRect<double> back;
  // Format writes six decimals, which hold 0.25, 0.5 and 0.75 without loss, so the way back can be
  // compared exactly.
  EXPECT_EQ(back.Parse(COVRect<double>(0.25, 0.5, 0.75, 1).Format()), 1);
  EXPECT_EQ(back, COVRect<double>(0.25, 0.5, 0.75, 1));
  // The locale belongs to the whole process and would reach later tests. The checks above are
  // EXPECTs, so a failing one still gets here.
  if (german) std::setlocale(LC_NUMERIC, "C");
}

TEST(BitmapInfoRect, PixelsOfValidRectanglesOnlyRoundedToTheNearest) {
  struct Case {
    COVRect<double> rect;
    int result;
    // On 101 x 51 pixels 0.5 gives 50.5 and 25.5, which become 51 and 26: halves go up. In the
    // last case 25.25, 5.1 and 45.9 become 25, 5 and 46. A right edge left of the left one, an
    // empty rectangle and an edge beyond 1 are refused, with the pixels zeroed.
    RECT pixels;
  } cases[] = {{{0, 0, 0.5, 0.5}, 1, {0, 0, 51, 26}},
               {{0.5, 0, 0.4, 1}, 0, {0, 0, 0, 0}},
               {{0, 0, 0, 0}, 0, {0, 0, 0, 0}},
               {{0, 0, 1.2, 1}, 0, {0, 0, 0, 0}},
               {{0.25, 0.1, 1, 0.9}, 1, {25, 5, 101, 46}}};
  for (const Case& c : cases) {
    RECT r{9, 9, 9, 9};
    EXPECT_EQ(c.rect.ToRect(101, 51, &r), c.result);
    EXPECT_EQ(r.left, c.pixels.left);
    EXPECT_EQ(r.top, c.pixels.top);
    EXPECT_EQ(r.right, c.pixels.right);
    EXPECT_EQ(r.bottom, c.pixels.bottom);
  }
  COVRect<double> rect;
  const RECT from{20, 10, 60, 40};
  EXPECT_EQ(rect.FromRect(200, 100, &from), 1);
  EXPECT_EQ(rect, COVRect<double>(0.1, 0.1, 0.3, 0.4));
  // Left equals right, so there is no width. The rectangle still holds the previous result, which
  // the refusal has to clear.
  const RECT empty{20, 10, 20, 40};
  EXPECT_EQ(rect.FromRect(200, 100, &empty), 0);
  EXPECT_TRUE(rect.IsEmpty());
}

TEST(BitmapInfoGeometry, ATurnedPictureNeedsTheAspectBetweenItsOwnAndItsInverse) {
  struct Case {
    // Angles are in radians. At 45 and 135 degrees an aspect of 2 gives the mean of 2 and 1/2,
    // 1.25; a quarter turn either way gives 1/2. The small turn of 0.1 leaves the aspect at 2, and
    // an aspect of 0 stays 0 although it has no inverse.
    double angle, aspect, result;
  } cases[] = {{kPi / 4, 2, 1.25}, {0.1, 2, 2}, {kPi / 2, 2, 0.5}, {kPi, 2, 2}, {-kPi / 2, 2, 0.5}, {1, 0, 0},
               {3 * kPi / 4, 2, 1.25}};
  for (const Case& c : cases) EXPECT_NEAR(RotatedAspect(c.angle, c.aspect), c.result, 1e-9) << c.angle;
}

TEST(BitmapInfoGeometry, AQuadLargerThanItsOutlineShrinksInsideItAboutItsCentre) {
  BitmapQuad outer = BitmapQuad::FromBox(0, 0, 100, 100);
  // This quad is 200 x 60 about (50, 50). Its width needs the factor 100 / 200, and the height
  // takes the same factor although 60 would fit, so the proportions stay.
  BitmapQuad inner = BitmapQuad::FromBox(-50, 20, 150, 80);
  ASSERT_EQ(inner.ClipInside(outer), 1);
  RECT r{};
  inner.ToRect(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 100);
  EXPECT_EQ(r.top, 35);  // 60 high scaled by a half about 50
  EXPECT_EQ(r.bottom, 65);
  // At 50 x 40 this one fits already, so it is only shifted: 30 to the right, with its width kept.
  BitmapQuad moved = BitmapQuad::FromBox(-30, 10, 20, 50);
  EXPECT_EQ(moved.MoveInside(outer), 1);
  moved.ToRect(&r);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 50);
}

TEST(BitmapInfoGeometry, AnUnturnedCropComesBackAsTheCropBox) {
  CBitmapInfo info;
  info.pictureWidth = 400;
  info.pictureHeight = 300;
  info.cropLeft = 0.1;
  info.cropRight = 0.6;
  info.cropTop = 0.2;
  info.cropBottom = 0.9;
  RECT crop{}, view{}, picture{0, 0, 400, 300};
  ASSERT_EQ(info.ComputePlacement(&crop, &view, &picture), 1);
  // The crop edges are fractions of the picture's sides: 0.1 and 0.6 of 400 give 40 and 240, 0.2
  // and 0.9 of 300 give 60 and 270.
  EXPECT_EQ(crop.left, 40);
  EXPECT_EQ(crop.top, 60);
  EXPECT_EQ(crop.right, 240);
  EXPECT_EQ(crop.bottom, 270);
  // Turned by 30 degrees the view stays inside the turned crop.
  info.angleDegrees = 30;
  ASSERT_EQ(info.ComputePlacement(&crop, &view, &picture), 1);
  EXPECT_GT(crop.right - crop.left, 1);
  // The unturned crop was 200 wide; the extra pixel leaves room for rounding.
  EXPECT_LE(crop.right - crop.left, 200 + 1);
}

TEST(BitmapInfoOptions, TheDefaultsComeFromTheTableAndTheSectionWhenThere) {
  CRegBitmapTextRenderOptions fresh;
  fresh.Load();  // without the section the table's defaults stay
  const BitmapTextRenderOptions& o = fresh.m_Options;
  // A twip is a twentieth of a point, so this is 9 point.
  EXPECT_EQ(o.fontHeightTwips, 180);
  EXPECT_EQ(o.color, 0xFFFFFFu);
  EXPECT_EQ(std::wstring(o.faceName), L"Arial");
  EXPECT_EQ(o.useShadow, 1);
  EXPECT_EQ(o.shadowOffsetX, 2);
  EXPECT_EQ(o.shadowOffsetY, 1);
  EXPECT_EQ(o.richEditEffects, 1);
  EXPECT_DOUBLE_EQ(o.centerX, 0.5);
  EXPECT_DOUBLE_EQ(o.centerY, 0.05);
  EXPECT_EQ(o.rectAlpha, 100);
  EXPECT_TRUE(o.textBox.IsEmpty());

  CRegBitmapTextRenderOptions stored;
  stored.m_Options.fontHeightTwips = 240;
  stored.m_Options.centerY = 0.9;
  stored.m_Options.textBox = COVRect<double>(0.1, 0.2, 0.9, 0.8);
  // Forty characters go in and the first 31 stay; the cut name is also what must come back from
  // the store below.
  stored.m_Options.SetFaceName(L"ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ");
  EXPECT_EQ(std::wstring(stored.m_Options.faceName), L"ABCDEFGHIJABCDEFGHIJABCDEFGHIJA") << "31 characters";
  stored.Store();
  // A second object, so the values can only arrive through what was stored.
  CRegBitmapTextRenderOptions again;
  again.Load();
  EXPECT_EQ(again.m_Options.fontHeightTwips, 240);
  EXPECT_DOUBLE_EQ(again.m_Options.centerY, 0.9);
  EXPECT_EQ(again.m_Options.textBox, COVRect<double>(0.1, 0.2, 0.9, 0.8));
  EXPECT_EQ(std::wstring(again.m_Options.faceName), L"ABCDEFGHIJABCDEFGHIJABCDEFGHIJA");
  // The table's values back, for a run of this test again in one process.
  CRegBitmapTextRenderOptions reset;
  // Stored without a Load first, which would bring the 240 and 0.9 back.
  reset.Store();
}

TEST(BitmapInfoChanges, EachSetterMarksItsBitAndTheOptionsBecomeTheDefaults) {
  BitmapChangeRecord record;
  record.Reset();
  record.SetName(L"Bild");
  record.SetCaption(std::wstring(300, L'x'));
  record.SetTextCentre(0.3, 0.7);
  EXPECT_TRUE(record.Has(BitmapChangeRecord::eName));
  EXPECT_TRUE(record.Has(BitmapChangeRecord::eCaption));
  EXPECT_TRUE(record.Has(BitmapChangeRecord::eTextCentre));
  EXPECT_FALSE(record.Has(BitmapChangeRecord::eTextOptions));
  // The record cuts the 300 characters to 260, and applying it cuts them again to the 256 the
  // picture's text keeps.
  EXPECT_EQ(record.caption.size(), 260u);
  record.SetName(L"");
  // An empty name takes the mark away again, so the bit follows the last call.
  EXPECT_FALSE(record.Has(BitmapChangeRecord::eName));
  CBitmapInfo info;
  info.ApplyChanges(record);
  EXPECT_EQ(info.text.size(), 256u);
  // The centre arrives by its own bit, without the text options being marked.
  EXPECT_DOUBLE_EQ(info.options.centerX, 0.3);
  BitmapTextRenderOptions options;
  options.fontHeightTwips = 400;
  record.SetTextOptions(options);
  // SetTextOptions reaches beyond the record: it also changes the defaults that every CBitmapInfo
  // made afterwards starts with.
  EXPECT_EQ(CBitmapInfo().options.fontHeightTwips, 400) << "a new record starts from the new defaults";
  record.Reset();
  EXPECT_EQ(record.flags, 0u);
  EXPECT_EQ(record.options.fontHeightTwips, 180) << "a reset takes the table's defaults";
  // The shared instance outlives this test; without this, later records in the process would start
  // with a height of 400.
  CRegBitmapTextRenderOptions::GetInstance().m_Options = BitmapTextRenderOptions();
}

}  // namespace
