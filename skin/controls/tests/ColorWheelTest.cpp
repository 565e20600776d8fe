/*
 * Checks COV_ColorWheel against HSV colours computed separately: Hsv supplies the expected
 * channels, which the tests compare with the conversion function, the wheel bitmap and the hue and
 * saturation read back after mouse messages. The fixture holds a 100 pixel wheel with a black 8
 * pixel reticle and a listener that logs notifications by name, so that their order can be
 * checked. Reticle centres are measured from the middle of the wheel in units of its diameter,
 * which puts the rim at 0.5. The later tests build wheels without the fixture, two of them from
 * the default skin through a global name table and a file cache that they clear again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/testing/TestEnv.h"
#include "platform/win32/gdi/Testing.h"
#include "foundation/OvPath.h"
#include "skin/controls/ColorWheel.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/DialogDesigner.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

constexpr int kId = 913;
constexpr int kSide = 100;
constexpr int kReticle = 8;

// The HSV definition in its channel form (independent of the sector table):
// f(n) = V - V S max(0, min(k, 4 - k, 1)), k = (n + H / 60) mod 6; R = f(5), G = f(3), B = f(1).
void Hsv(double h, double s, double v, int rgb[3]) {
  const int ns[3] = {5, 3, 1};
  for (int i = 0; i < 3; ++i) {
    // For h = 60, red has k = 6 mod 6 = 0, so nothing is taken off and it stays at v. Blue has k =
    // 2, the minimum is 1, and it drops to v - v * s. Green has k = 4 and stays at v as well, so s
    // = v = 1 gives yellow.
    const double k = std::fmod(ns[i] + h / 60.0, 6.0);
    const double c = v - v * s * std::max(0.0, std::min({k, 4 - k, 1.0}));
    rgb[i] = static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
  }
}

// Keeps the notifications in order of arrival. Tests clear the log after their preparations, so
// that the step under test is compared alone. The id checked in Add is the 0 that SetUp passes to
// AddWheelListener.
class Events : public COV_ColorWheelListener {
 public:
  void OnColorChanging(COV_Sender& s) override { Add("changing", s); }
  void OnColorChanged(COV_Sender& s) override { Add("changed", s); }
  void OnZoomChanged(COV_Sender& s) override { Add("zoom", s); }
  void Add(const char* what, COV_Sender& s) {
    log.push_back(what);
    EXPECT_EQ(s.GetId(), 0u);
    sender = s.GetSender();
  }
  std::vector<std::string> log;
  // Compared by address with the wheel, hence no type.
  void* sender = nullptr;
};

class SkinColorWheel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr));
    ASSERT_TRUE(wheel.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, kSide, kSide), &parent, kId));
    wheel.MarkInitialised();
    // At full value the wheel has one channel at 255 in each of its pixels, so a black pixel in a
    // painting has to come from the reticle.
    skintest::Make24(reticle, kReticle, kReticle, [](int, int) { return RGB(0, 0, 0); });
    wheel.SetReticleGraphic(&reticle, RECT{0, 0, kReticle, kReticle});
    wheel.SetBackgroundColor(RGB(30, 34, 42));
    wheel.AddWheelListener(&events, 0);
  }
  // Members are destroyed in reverse order, so events goes before wheel. Without this call the
  // wheel would outlive a listener it still has registered.
  void TearDown() override { wheel.RemoveWheelListener(&events); }
  // A click that puts the reticle's centre on pixel (x, y) before any drag.
  void ClickCentreAt(int x, int y) {
    // The press puts the reticle's top-left corner at the mouse, so half its size is taken off to
    // bring the centre to (x, y). Near the top this goes negative: y = 1 sends 1 - 4 = -3, which
    // survives the 16-bit packing only when read back as a signed number.
    const LPARAM at = MAKELPARAM(x - kReticle / 2, y - kReticle / 2);
    wheel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    wheel.SendMessage(WM_LBUTTONUP, 0, at);
  }
  double CentreDistance() {
    const COVFloatPoint c = wheel.GetReticleCentre();
    return std::hypot(c.x, c.y);
  }
  CWnd parent;
  COV_ColorWheel wheel;
  COV_DIB reticle;
  Events events;
};

// The hues take in each sector border from 0 to 300 and 359.5 just before the wrap. Saturation 0
// must give grey whatever the hue, and value 0 must give black whatever the rest.
TEST(SkinColorWheelMapping, WheelPixelsFollowTheHsvDefinition) {
  struct Case {
    double h, s, v;
  } cases[] = {{0, 1, 1}, {60, 1, 1}, {120, 1, 1}, {180, 0.5, 1}, {240, 1, 0.5}, {300, 0.25, 0.8},
               {359.5, 1, 1}, {45, 0.7, 0.3}, {0, 0, 1}, {200, 1, 0}};
  for (const Case& c : cases) {
    int want[3];
    Hsv(c.h, c.s, c.v, want);
    const COLORREF got = OVColorWheelHsvToRgb(c.h, c.s, c.v);
    // Truncated channels lie at most one level below the rounded definition.
    EXPECT_NEAR(GetRValue(got), want[0], 1) << c.h << "," << c.s << "," << c.v;
    EXPECT_NEAR(GetGValue(got), want[1], 1) << c.h << "," << c.s << "," << c.v;
    EXPECT_NEAR(GetBValue(got), want[2], 1) << c.h << "," << c.s << "," << c.v;
  }
  // Out-of-range input is clamped per channel, never wrapped.
  const COLORREF over = OVColorWheelHsvToRgb(30, 1.5, 1.2);
  // Red is v = 1.2, held at 255. Blue is 1.2 - 1.2 * 1.5 = -0.6, held at 0.
  EXPECT_EQ(GetRValue(over), 255);
  EXPECT_EQ(GetBValue(over), 0);
}

TEST_F(SkinColorWheel, BitmapShowsHueAroundAndSaturationOutwards) {
  const COV_DIB& bmp = wheel.GetWheelBitmap();
  ASSERT_EQ(bmp.GetWidth(), kSide);
  ASSERT_EQ(bmp.GetHeight(), kSide);
  // Every inside pixel against the definition: hue from the angle (red at
  // the top, 90 to the left), saturation 2 x the normalised distance.
  int checked = 0;
  for (int r = 0; r < kSide; r += 3)
    for (int x = 0; x < kSide; x += 3) {
      // Offsets from the centre in wheel widths, x to the right and y upwards. Counting the row as
      // r + 1 puts height zero on row 49, so the centre of the bitmap is pixel (50, 49).
      const double dx = (x - kSide / 2) / double(kSide), dy = (kSide / 2 - (r + 1)) / double(kSide);
      const COLORREF got = bmp.GetPixel(POINT{x, r});
      // 0.25 is the rim distance 0.5 squared, which saves a root. A pixel exactly on the rim
      // already counts as background.
      if (dx * dx + dy * dy >= 0.25) {
        EXPECT_EQ(got, RGB(30, 34, 42)) << x << "," << r;
        continue;
      }
      // Straight left has dx < 0 and dy = 0, and atan2 of a positive number and 0 gives 90
      // degrees. The right half comes out negative, -90 for straight right, and is lifted to 270
      // below.
      double hue = std::atan2(-dx, dy) * 180 / std::numbers::pi;  // counter-clockwise from the top
      if (hue < 0) hue += 360;
      int want[3];
      Hsv(hue, 2 * std::hypot(dx, dy), 1.0, want);
      ASSERT_NEAR(GetRValue(got), want[0], 2) << x << "," << r;
      ASSERT_NEAR(GetGValue(got), want[1], 2) << x << "," << r;
      ASSERT_NEAR(GetBValue(got), want[2], 2) << x << "," << r;
      ++checked;
    }
  // Makes sure the loop did not skip nearly everything as background: of 34 x 34 = 1156 samples,
  // the disc holds about pi / 4, near 908.
  EXPECT_GT(checked, 800);
}

TEST_F(SkinColorWheel, MousePicksGiveHueAndSaturationOfThePixelUnderTheReticle) {
  struct Case {
    const char* what;
    int x, y;
    float hue, sat;
    COLORREF colour;  // the pure colour expected at the rim points
  } cases[] = {
      {"rim at 0 degrees", 50, 1, 0, 98, RGB(255, 0, 0)},
      {"rim at 120 degrees", 8, 74, 120, 96, RGB(0, 255, 0)},
      {"rim at 240 degrees", 92, 74, 240, 96, RGB(0, 0, 255)},
      {"half way at 90", 25, 50, 90, 50, CLR_INVALID},
  };
  const COV_DIB& bmp = wheel.GetWheelBitmap();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClickCentreAt(c.x, c.y);
    float hue = -1, sat = -1;
    wheel.GetHueSaturation(&hue, &sat);
    EXPECT_NEAR(hue, c.hue, 1.5);
    EXPECT_NEAR(sat, c.sat, 2.5);
    // The picked hue and saturation name the colour the wheel shows there.
    int want[3];
    // Ties picking to painting: the numbers read from the reticle must describe the colour drawn
    // there. The tolerance leaves room for the bitmap's row count, which puts y = 1 at 48 pixels
    // above the centre where the reticle has 49.
    Hsv(hue, sat / 100.0, 1.0, want);
    const COLORREF px = bmp.GetPixel(POINT{c.x, c.y});
    EXPECT_NEAR(GetRValue(px), want[0], 12);
    EXPECT_NEAR(GetGValue(px), want[1], 12);
    EXPECT_NEAR(GetBValue(px), want[2], 12);
    // CLR_INVALID marks the case without a pure colour, as half saturation mixes in white.
    if (c.colour != CLR_INVALID) {
      EXPECT_NEAR(GetRValue(px), GetRValue(c.colour), 20);
      EXPECT_NEAR(GetGValue(px), GetGValue(c.colour), 20);
      EXPECT_NEAR(GetBValue(px), GetBValue(c.colour), 20);
    }
  }
}

// The centre has no angle, so its hue cannot be worked out from the position and must be
// remembered. SetHueSaturation leaves 123 there, while a drag that ends at the centre leaves 0.
TEST_F(SkinColorWheel, CentreIsUnsaturatedWhiteAndKeepsTheLastHue) {
  ASSERT_TRUE(wheel.SetHueSaturation(200, 40));
  float hue = 0, sat = 0;
  wheel.GetHueSaturation(&hue, &sat);
  EXPECT_NEAR(hue, 200, 0.01);
  EXPECT_NEAR(sat, 40, 0.01);
  ASSERT_TRUE(wheel.SetHueSaturation(123, 0));
  wheel.GetHueSaturation(&hue, &sat);
  EXPECT_NEAR(sat, 0, 1e-3);
  EXPECT_FLOAT_EQ(hue, 123) << "no saturation: the hue last set";
  const COLORREF centre = wheel.GetWheelBitmap().GetPixel(POINT{50, 49});
  EXPECT_GE(GetRValue(centre), 245);
  EXPECT_GE(GetGValue(centre), 245);
  EXPECT_GE(GetBValue(centre), 245);
  // A drag away and back to the centre forgets the hue.
  wheel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
  // The step aside is needed because a press on the reticle does not move it; without it there
  // would be no movement back to the centre.
  wheel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(51, 50));
  wheel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 50));
  wheel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(50, 50));
  wheel.GetHueSaturation(&hue, &sat);
  EXPECT_NEAR(sat, 0, 1e-3);
  EXPECT_FLOAT_EQ(hue, 0);
}

TEST_F(SkinColorWheel, AntialiasedWheelIsComputedLargerAndScaledDown) {
  // Taken by value to keep the first rendering for comparison, since GetWheelBitmap returns a
  // reference to the wheel's own bitmap, which is computed anew below.
  const COV_DIB plain = wheel.GetWheelBitmap();
  wheel.SetWheelFlags(OVCW_FLG_ANTIALIASED_BACKGROUND);
  wheel.SetValue(1.0f);  // marks the bitmap stale
  const COV_DIB& smooth = wheel.GetWheelBitmap();
  // The larger size is an intermediate step and must not show: the result is as big as the wheel
  // again.
  ASSERT_EQ(smooth.GetWidth(), kSide);
  ASSERT_EQ(smooth.GetHeight(), kSide);
  // Away from the rim both agree closely; at the rim the smooth one mixes in the background.
  for (POINT p : {POINT{50, 20}, POINT{30, 60}, POINT{70, 70}}) {
    const COLORREF a = plain.GetPixel(p), b = smooth.GetPixel(p);
    EXPECT_NEAR(GetRValue(a), GetRValue(b), 12) << p.x << "," << p.y;
    EXPECT_NEAR(GetGValue(a), GetGValue(b), 12) << p.x << "," << p.y;
    EXPECT_NEAR(GetBValue(a), GetBValue(b), 12) << p.x << "," << p.y;
  }
}

// The return value tells whether the colour fitted. For 130 the hue is kept and the distance is
// cut from 0.65 to 0.5, while exactly 100 still fits.
TEST_F(SkinColorWheel, SetHueSaturationBeyondTheRimLandsOnTheRimAndAnswersFalse) {
  EXPECT_FALSE(wheel.SetHueSaturation(90, 130));
  EXPECT_NEAR(CentreDistance(), 0.5, 1e-5);
  const COVFloatPoint c = wheel.GetReticleCentre();
  EXPECT_LT(c.x, -0.49) << "hue 90 lies to the left";
  EXPECT_TRUE(wheel.SetHueSaturation(90, 100));
}

TEST_F(SkinColorWheel, DragNotifiesInOrderAndStopsAtTheRim) {
  ClickCentreAt(50, 50);
  // Drops what the positioning click logged, so that the comparison at the end sees the drag
  // alone.
  events.log.clear();
  // Grab the reticle at its middle and drag far beyond the right edge.
  wheel.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 50));
  // Mode 2 and state bit 0x8 go together: both appear with the press on the reticle and are gone
  // after the release.
  EXPECT_EQ(wheel.GetMode(), 2);
  EXPECT_TRUE(wheel.GetState() & 0x8u);
  EXPECT_TRUE(events.log.empty()) << "a press on the reticle does not move it";
  wheel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(70, 50));
  // The mouse is now 350 pixels right of the centre, 3.5 wheel widths. The reticle is held at 0.5
  // on the same ray, so its height stays 0 and the hue is 270, straight right.
  wheel.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, 50));
  EXPECT_NEAR(CentreDistance(), 0.5, 1e-5);
  const COVFloatPoint c = wheel.GetReticleCentre();
  EXPECT_NEAR(c.y, 0.0, 1e-5) << "on the rim in the drag direction";
  EXPECT_GT(c.x, 0.49);
  wheel.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(400, 50));
  EXPECT_EQ(wheel.GetMode(), 1);
  EXPECT_FALSE(wheel.GetState() & 0x8u);
  // One entry for each move, the clamped one included, then a single final one at the release.
  EXPECT_EQ(events.log, (std::vector<std::string>{"changing", "changing", "changed"}));
  EXPECT_EQ(events.sender, static_cast<void*>(&wheel));
  float hue = 0, sat = 0;
  wheel.GetHueSaturation(&hue, &sat);
  EXPECT_NEAR(hue, 270, 0.5);
  EXPECT_NEAR(sat, 100, 0.01);
}

// The first double click remembers the position and jumps to the centre, the second returns to it,
// and the click position plays no part. A jump is complete in itself, so it logs "changed" without
// a "changing" before it.
TEST_F(SkinColorWheel, DoubleClickTogglesToTheCentreAndBack) {
  ASSERT_TRUE(wheel.SetHueSaturation(60, 70));
  const COVFloatPoint before = wheel.GetReticlePosition();
  events.log.clear();
  wheel.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1, 1));
  EXPECT_NEAR(CentreDistance(), 0, 1e-6);
  wheel.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(1, 1));
  EXPECT_FLOAT_EQ(wheel.GetReticlePosition().x, before.x);
  EXPECT_FLOAT_EQ(wheel.GetReticlePosition().y, before.y);
  EXPECT_EQ(events.log, (std::vector<std::string>{"changed", "changed"}));
}

// Zoom stretches the radius: the distance is saturation / 200 * zoom, so the rim stands for
// saturation 100 / zoom. The zoom goes by minus delta / 12000: -1200 raises 1.0 to 1.1, and -6000
// would raise that to 1.6.
TEST_F(SkinColorWheel, WheelZoomsIntoLowSaturationsAndRefusesPushingBeyondTheRim) {
  wheel.SetWheelFlags(OVCW_FLG_MOUSE_WHEEL_Y_INCREASE);
  ASSERT_TRUE(wheel.SetHueSaturation(90, 50));
  events.log.clear();
  // The forwarded message has the rotation alone in wParam and the keys in lParam, unlike
  // WM_MOUSEWHEEL, which packs both into wParam.
  wheel.SendMessage(OV_MSG_FORWARDED_MOUSEWHEEL, static_cast<WPARAM>(-1200), 0);
  EXPECT_NEAR(wheel.GetZoom(), 1.1f, 1e-5);
  EXPECT_EQ(events.log, (std::vector<std::string>{"zoom", "changing"}));
  float hue = 0, sat = 0;
  wheel.GetHueSaturation(&hue, &sat);
  EXPECT_NEAR(hue, 90, 0.01);
  EXPECT_NEAR(sat, 50, 0.01) << "the same colour stays chosen";
  // 50 / 200 * 1.1 = 0.275, against 0.25 before the zoom.
  EXPECT_NEAR(CentreDistance(), 0.275, 1e-5) << "but further out";
  // The wheel now shows only saturations up to 1 / 1.1 at its rim.
  const COLORREF rim = wheel.GetWheelBitmap().GetPixel(POINT{50, 1});
  int want[3];
  // Near the rim the saturation falls from 0.98 to 0.98 / 1.1 = 0.89, so green rises from about 5
  // to about 28.
  Hsv(0, 0.98 / 1.1, 1.0, want);
  EXPECT_NEAR(GetGValue(rim), want[1], 4);
  // Held keys or buttons leave the plain wheel alone.
  for (UINT keys : {MK_CONTROL, MK_SHIFT, MK_LBUTTON}) {
    wheel.SendMessage(OV_MSG_FORWARDED_MOUSEWHEEL, static_cast<WPARAM>(-1200), keys);
    EXPECT_NEAR(wheel.GetZoom(), 1.1f, 1e-5) << keys;
  }
  // A step that would push a saturation of 95 beyond the rim is refused.
  wheel.SetHueSaturation(90, 95 / 1.1f * 1.0f);
  // 88 still fits, because the rim at zoom 1.1 stands for 100 / 1.1 = 90.9. The refusal that
  // follows is therefore due to the zoom step alone.
  ASSERT_TRUE(wheel.SetHueSaturation(90, 88));
  events.log.clear();
  wheel.SendMessage(OV_MSG_FORWARDED_MOUSEWHEEL, static_cast<WPARAM>(-6000), 0);  // zoom' 1.6: 88 >= 62.5
  EXPECT_NEAR(wheel.GetZoom(), 1.1f, 1e-5);
  EXPECT_TRUE(events.log.empty());
  // Zooming out never goes below 1.
  wheel.SetHueSaturation(90, 10);
  // 1.1 - 120000 / 12000 = -8.9, which is held at 1.
  wheel.SendMessage(OV_MSG_FORWARDED_MOUSEWHEEL, static_cast<WPARAM>(120000), 0);
  EXPECT_FLOAT_EQ(wheel.GetZoom(), 1.0f);
}

// Ctrl scales a stored reference distance by 1.5 percent per notch of 120, and the notches add up.
// One notch out and two back give 1 - 0.015 = 0.985. Multiplying step by step would give 1.015 *
// 0.985 * 0.985 = 0.98478, which at x = 0.2 is 0.00004 away and outside the tolerance.
TEST_F(SkinColorWheel, CtrlAndShiftWheelMoveAlongTheRadiusAndAroundTheCircle) {
  wheel.SetWheelFlags(OVCW_FLG_MOUSE_WHEEL_LINEAR_VALUE_ADAPTION | OVCW_FLG_MOUSE_WHEEL_HUE_VALUE_ADAPTION);
  ClickCentreAt(70, 30);  // a mouse move resets the radial reference
  const COVFloatPoint start = wheel.GetReticleCentre();
  wheel.SendMessage(OV_MSG_FORWARDED_MOUSEWHEEL, 120, MK_CONTROL);
  COVFloatPoint c = wheel.GetReticleCentre();
  EXPECT_NEAR(c.x, start.x * 1.015f, 1e-5);
  EXPECT_NEAR(c.y, start.y * 1.015f, 1e-5);
  wheel.SendMessage(OV_MSG_FORWARDED_MOUSEWHEEL, static_cast<WPARAM>(-120), MK_CONTROL);
  wheel.SendMessage(OV_MSG_FORWARDED_MOUSEWHEEL, static_cast<WPARAM>(-120), MK_CONTROL);
  c = wheel.GetReticleCentre();
  EXPECT_NEAR(c.x, start.x * 0.985f, 1e-5);
  float hue0 = 0, sat0 = 0, hue1 = 0, sat1 = 0;
  wheel.GetHueSaturation(&hue0, &sat0);
  wheel.SendMessage(OV_MSG_FORWARDED_MOUSEWHEEL, 120, MK_SHIFT);
  wheel.GetHueSaturation(&hue1, &sat1);
  // Shift turns by one degree per notch and leaves the radius alone.
  EXPECT_NEAR(hue1, hue0 + 1, 0.01);
  EXPECT_NEAR(sat1, sat0, 0.01);
  // Without the flags the keys do nothing.
  wheel.SetWheelFlags(0);
  wheel.SendMessage(OV_MSG_FORWARDED_MOUSEWHEEL, 120, MK_SHIFT);
  wheel.GetHueSaturation(&hue0, &sat0);
  EXPECT_NEAR(hue0, hue1, 0.01);
}

TEST_F(SkinColorWheel, PaintComposesWheelReticleAndCentreLine) {
  wheel.SetLineColor(RGB(1, 2, 3));
  // 80 percent of the 50 pixel radius is 40, so the reticle covers columns 86 to 93. The probes
  // below each sit where one layer shows: the reticle's first column, the line between it and the
  // centre, and a spot ten rows above both.
  ASSERT_TRUE(wheel.SetHueSaturation(270, 80));  // to the right, centre at x = 90
  skintest::Canvas canvas(kSide, kSide);
  wheel.DrawToDC(CDC::FromHandle(canvas.dc()));
  EXPECT_EQ(canvas.At(86, 50), RGB(0, 0, 0)) << "the reticle";
  EXPECT_EQ(canvas.At(60, 50), RGB(1, 2, 3)) << "the line from the centre";
  EXPECT_EQ(canvas.At(60, 40), wheel.GetWheelBitmap().GetPixel(POINT{60, 40})) << "the wheel";
}

TEST(SkinColorWheelGuards, NothingDividesByAZeroSizeBeforeTheFirstResize) {
  // Without a window the size is zero, and a position cannot be turned into a saturation. Setting
  // a colour still answers true, but the saturation reads back as 0. The isnan check would catch a
  // 0 / 0 on the way.
  COV_ColorWheel fresh;
  float hue = -1, sat = -1;
  fresh.GetHueSaturation(&hue, &sat);
  EXPECT_EQ(sat, 0.0f);
  EXPECT_EQ(hue, 0.0f);
  EXPECT_TRUE(fresh.SetHueSaturation(90, 50));
  fresh.GetHueSaturation(&hue, &sat);
  EXPECT_FALSE(std::isnan(hue));
  EXPECT_EQ(sat, 0.0f);
  skintest::Canvas canvas(4, 4);
  fresh.DrawToDC(CDC::FromHandle(canvas.dc()));
  EXPECT_EQ(canvas.At(1, 1), RGB(255, 255, 255)) << "nothing drawn";
  EXPECT_TRUE(fresh.GetWheelBitmap().IsEmpty());
}

TEST(SkinColorWheelDesigner, TemplateAndLayoutTypeName) {
  ASSERT_TRUE(COV_ColorWheel::RegisterWithDesigner());
  CWnd* made = CreateDesignerControl(L"COV_ColorWheel");
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<COV_ColorWheel*>(made), nullptr);
  delete made;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
  COV_DIB skin;
  skintest::Make24(skin, 20, 20, [](int x, int) { return x < 10 ? RGB(9, 9, 9) : RGB(200, 0, 0); });
  COVColorWheelTemplate t;
  t.options = OVCW_OPT_CREATE | OVCW_OPT_INIT | OVCW_OPT_RETICLE_GRAPHICS | OVCW_OPT_SET_L_VALUE |
              OVCW_OPT_BACKGROUND_COLOR;
  t.flags = OVCW_FLG_MOUSE_WHEEL_Y_INCREASE;
  t.background = &skin;
  t.reticlePlacement = RECT{0, 0, 10, 10};
  t.lightness = 0.5;
  t.backgroundColor = RGB(7, 8, 9);
  COV_ColorWheel w;
  // Refused without a parent; the same object can still be created by the next call.
  EXPECT_FALSE(w.CreateFromTemplate(nullptr, 5, &t, RECT{0, 0, 64, 64}, 0));
  ASSERT_TRUE(w.CreateFromTemplate(&parent, 5, &t, RECT{0, 0, 64, 64}, 0));
  EXPECT_EQ(w.GetWheelFlags(), static_cast<unsigned>(OVCW_FLG_MOUSE_WHEEL_Y_INCREASE));
  EXPECT_EQ(w.GetReticleSize().cx, 10);
  EXPECT_FLOAT_EQ(w.GetValue(), 0.5f);
  EXPECT_NEAR(std::hypot(w.GetReticleCentre().x, w.GetReticleCentre().y), 0, 1e-6) << "starts at the centre";
  // In a wheel of 64 pixels, height zero falls on row 64 / 2 - 1 = 31. White at value 0.5 is
  // 127.5, cut to 127.
  const COLORREF centre = w.GetWheelBitmap().GetPixel(POINT{32, 31});
  EXPECT_NEAR(GetRValue(centre), 127, 2) << "value 0.5 darkens the white centre";
  EXPECT_EQ(w.GetWheelBitmap().GetPixel(POINT{0, 0}), RGB(7, 8, 9));
}

TEST(SkinColorWheelDefaultSkin, TemplateGivesFlagsColoursAndAReticle) {
  const std::wstring folder = skintest::TemplateFolder();
  COVStringAndIntTable names;
  COVStringAndIntTable::SetInstance(&names);
  COVTemplateFilePtr file;
  GetTemplateFileCache(&file, folder.c_str(), L"ColorWheel.ini", true, {});
  ASSERT_TRUE(file);
  const auto* r = file->FindRecord<COVColorWheelTemplate>(L"DefaultColorWheel");
  ASSERT_NE(r, nullptr);
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
  COV_ColorWheel w;
  ASSERT_TRUE(w.CreateFromTemplate(&parent, 3, r, RECT{0, 0, 128, 128}, 0));
  // Compared as a whole set, so an extra flag in the template fails here just as a missing one
  // does.
  EXPECT_EQ(w.GetWheelFlags(), static_cast<unsigned>(OVCW_FLG_MOUSE_WHEEL_Y_INCREASE |
                                                     OVCW_FLG_MOUSE_WHEEL_LINEAR_VALUE_ADAPTION |
                                                     OVCW_FLG_MOUSE_WHEEL_HUE_VALUE_ADAPTION |
                                                     OVCW_FLG_MARK_FUNDAMENTAL_COLORS));
  EXPECT_EQ(w.GetReticleSize().cx, 9);
  EXPECT_FLOAT_EQ(w.GetValue(), 1.0f);
  skintest::Canvas canvas(128, 128);
  w.DrawToDC(CDC::FromHandle(canvas.dc()));
  EXPECT_EQ(canvas.At(0, 0), RGB(30, 34, 42)) << "the background colour outside the wheel";
  EXPECT_EQ(canvas.At(64, 0), RGB(220, 224, 232)) << "a fundamental-colour mark at the top in the line colour";
  // Through the window (paint message), saved for a person to look at.
  ASSERT_TRUE(w.SetHueSaturation(120, 60));
  // SW_SHOWNA shows the window without activating it, so the focus stays where it was.
  parent.ShowWindow(SW_SHOWNA);
  // Has the pending paint message handled at once, as the test runs no message loop; the pixels
  // can be read right after it.
  w.UpdateWindow();
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(w.m_hWnd, 0, 0), RGB(30, 34, 42));
  // Hue 120 at 60 percent puts the reticle near (31, 83), and the line to it passes beside (64,
  // 66). If that line covered the probe, its green of 224 would miss the limit of 240.
  const COLORREF centre = sonvera::gdi::testing::ClientPixel(w.m_hWnd, 64, 66);
  EXPECT_GE(GetGValue(centre), 240) << "near the centre the wheel is almost white";
  EXPECT_TRUE(sonvera::gdi::testing::SaveWindowPng(parent.m_hWnd, sonvera::testing::ScreenshotPath("colour-wheel.png")));
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
  COVStringAndIntTable::SetInstance(nullptr);
}

// The default skin's reticle over the default skin's wheel: wherever a
// colour is picked, the picture's light ring is drawn around the point of
// the wheel that shows that colour.
TEST(SkinColorWheelDefaultSkin, ReticleRingShowsAroundThePickedColour) {
  const std::wstring folder = skintest::TemplateFolder();
  COVStringAndIntTable names;
  COVStringAndIntTable::SetInstance(&names);
  COVTemplateFilePtr file;
  GetTemplateFileCache(&file, folder.c_str(), L"ColorWheel.ini", true, {});
  ASSERT_TRUE(file);
  const auto* r = file->FindRecord<COVColorWheelTemplate>(L"DefaultColorWheel");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->background, nullptr);
  // The reticle picture: 9 x 9, transparent at the corners and in the
  // middle, the ring and its dark edges between, opaque.
  const COV_DIB& picture = *r->background;
  ASSERT_EQ(picture.GetWidth(), 9);
  ASSERT_EQ(picture.GetHeight(), 9);
  ASSERT_EQ(picture.GetBitCount(), 32);
  const COLORREF ring = RGB(220, 224, 232), edge = RGB(30, 34, 42);
  // A 32-bit pixel is four bytes with alpha last, hence x * 4 + 3. The bit count is asserted first
  // because the formula fits no other depth.
  auto alpha = [&](int x, int y) { return picture.Row(y)[x * 4 + 3]; };
  std::vector<POINT> ringPixels;
  int edges = 0;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const COLORREF c = picture.GetPixel(POINT{x, y});
      const double d = std::hypot(x - 4.0, y - 4.0);
      // The colour stored under a fully transparent pixel does not matter, so it is left out
      // before the colour checks.
      if (alpha(x, y) == 0) continue;
      EXPECT_EQ(alpha(x, y), 255) << x << "," << y;
      if (c == ring) {
        ringPixels.push_back(POINT{x, y});
        EXPECT_NEAR(d, 3.5, 0.6) << x << "," << y;
      } else {
        EXPECT_EQ(c, edge) << x << "," << y;
        ++edges;
      }
    }
  EXPECT_EQ(alpha(4, 4), 0) << "the picked colour shows through the middle";
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(picture.GetPixel(POINT{4, 0}), edge) << "the outer edge";
  EXPECT_EQ(picture.GetPixel(POINT{4, 2}), edge) << "the inner edge";
  ASSERT_GE(ringPixels.size(), 16u);
  EXPECT_GE(edges, 2 * 16);

  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"p", WS_POPUP, 0, 0, 200, 200, nullptr, nullptr));
  COV_ColorWheel w;
  constexpr int kWheel = 128;
  ASSERT_TRUE(w.CreateFromTemplate(&parent, 3, r, RECT{0, 0, kWheel, kWheel}, 0));
  struct Case {
    float hue, sat;
  } cases[] = {{0, 50}, {120, 60}, {240, 80}, {300, 30}, {45, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "hue " << c.hue << " saturation " << c.sat);
    ASSERT_TRUE(w.SetHueSaturation(c.hue, c.sat));
    // Where the wheel shows that colour: red at the top, hue counter-
    // clockwise, saturation 100 at the rim.
    const double a = c.hue * std::numbers::pi / 180, radius = c.sat / 100.0 * kWheel / 2;
    // Hue 120 at 60 percent has a radius of 38.4, with sine 0.87 and cosine -0.5. That gives the
    // point (30.7, 83.2), to the left of the centre and below it.
    const double px = kWheel / 2.0 - radius * std::sin(a), py = kWheel / 2.0 - radius * std::cos(a);
    int want[3];
    Hsv(c.hue, c.sat / 100.0, 1.0, want);
    const COLORREF under = w.GetWheelBitmap().GetPixel(POINT{static_cast<int>(px), static_cast<int>(py)});
    EXPECT_NEAR(GetRValue(under), want[0], 12);
    EXPECT_NEAR(GetGValue(under), want[1], 12);
    EXPECT_NEAR(GetBValue(under), want[2], 12);
    skintest::Canvas canvas(kWheel, kWheel);
    w.DrawToDC(CDC::FromHandle(canvas.dc()));
    // The ring lies whole on the canvas around that point (within a pixel
    // of rounding); the wheel alone has no ring there.
    int found = 0;
    double foundX = 0, foundY = 0;
    // Centred on the point, the 9 pixel picture would start 4.5 pixels before it. Trying starts
    // from 7 to 2 pixels before, 36 places in all, lets a slightly displaced ring be found and
    // measured.
    for (int ty = static_cast<int>(py) - 7; ty <= static_cast<int>(py) - 2; ++ty)
      for (int tx = static_cast<int>(px) - 7; tx <= static_cast<int>(px) - 2; ++tx) {
        bool all = true;
        // The whole ring has to match, since the line from the centre has the same colour and
        // could cover some of its pixels by itself.
        for (POINT p : ringPixels) all = all && canvas.At(tx + p.x, ty + p.y) == ring;
        if (!all) continue;
        ++found;
        // Half of the 9 pixels turns the start of the picture into its middle, which can be
        // compared with px and py.
        foundX = tx + 4.5;
        foundY = ty + 4.5;
      }
    ASSERT_EQ(found, 1) << "near " << px << "," << py;
    EXPECT_NEAR(foundX, px, 1.0);
    EXPECT_NEAR(foundY, py, 1.0);
    // The same pixels read from the bare wheel must not have the ring's colour, which shows that
    // the match came from the reticle.
    int ringOnWheel = 0;
    for (POINT p : ringPixels)
      if (w.GetWheelBitmap().GetPixel(POINT{static_cast<int>(foundX - 4.5) + p.x,
                                            static_cast<int>(foundY - 4.5) + p.y}) == ring)
        ++ringOnWheel;
    EXPECT_EQ(ringOnWheel, 0);
  }
  // Drawing is finished by now, which matters because r and its picture belong to the file let go
  // here.
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
  COVStringAndIntTable::SetInstance(nullptr);
}

}  // namespace
