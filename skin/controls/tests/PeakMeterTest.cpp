/*
 * Checks a skinned level meter from the level it is given down to the pixels it draws. A fixture
 * creates the meter in a parent window and gives it a clock that reads a plain variable, so the
 * timing tests advance that variable and call the recoil step themselves. Levels go in through
 * SetLevel, the look object turns them into bar positions, and the tests read back positions,
 * stored levels and peaks, or the rendered bits. The last test builds its meter from a template
 * file instead, and has to undo the shared state it sets up before it ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/OvPath.h"
#include "platform/mfc/AfxWin.h"
#include "skin/controls/PeakMeter.h"
#include "skin/controls/tests/ControlTestSupport.h"
#include "skin/drawing/ControlTemplates.h"
#include "skin/drawing/SkinServices.h"
#include "skin/drawing/StringAndIntTable.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::TemplateFolder;

constexpr int kId = 913;

// A meter window in a parent of its own, driven by a clock the test sets.
class SkinPeakMeter : public ::testing::Test {
 protected:
  // The parent window has to exist before Make can put a child into it, and a failed ASSERT here
  // keeps the test body from running. The clock lambda reads now at each call, so adding to now
  // moves the meter's time without any sleeping.
  void SetUp() override {
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP, 0, 0, 300, 300, nullptr, nullptr));
    meter.SetClock([this] { return now; });
  }
  // Returns void because a failing ASSERT macro leaves the function with a plain return. With the
  // default range of 1.0 and a meter 100 pixels long, a level reads directly as a position: 0.8
  // stands at pixel 80.
  void Make(int cx, int cy, unsigned flags, float range = 1.0f) {
    ASSERT_TRUE(meter.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, cx, cy), &parent, kId));
    ASSERT_TRUE(meter.Init(kId, range, nullptr, nullptr, flags, nullptr, true));
  }
  CWnd parent;
  COV_PeakMeterCtrl meter;
  // Starts clear of 0, the value GetLevelClock and GetPeakClock give once the fall is over.
  DWORD now = 1000;
};

// On the linear scale the head buffer is taken off the length before scaling: 0.5 * (100 - 10) =
// 45, and 1.05 * 90 = 94.5 is cut to 94. A level of 1.2 would give 108 and stops at the bar's 100.
// The sample peak scale is made of pieces with different slopes: the first 5 units take 5 pixels,
// while the last 10, from 60 to 70, take 30.
TEST_F(SkinPeakMeter, LevelsMapToPixelsOnTheThreeScales) {
  Make(100, 10, OVP_HORIZONTAL);
  COV_PeakMeterCtrlGUIBase* look = meter.GetLook();
  struct Case {
    const char* what;
    unsigned flags;
    float max;
    int head;
    float level;
    int pixels;
  } cases[] = {
      {"linear half", OVP_HORIZONTAL, 1.0f, 10, 0.5f, 45},
      {"linear above the maximum reaches into the head buffer", OVP_HORIZONTAL, 1.0f, 10, 1.05f, 94},
      {"linear limited to the bar", OVP_HORIZONTAL, 1.0f, 10, 1.2f, 100},
      {"logarithmic -20 dB", OVP_HORIZONTAL | OVP_LOGARITHMIC, 1.0f, 0, 0.1f, 60},
      {"logarithmic silence", OVP_HORIZONTAL | OVP_LOGARITHMIC, 1.0f, 0, 0.0f, 0},
      {"sample peak floor", OVP_HORIZONTAL | OVP_SAMPEAK, 70.0f, 0, 0.0f, 0},
      {"sample peak low segment", OVP_HORIZONTAL | OVP_SAMPEAK, 70.0f, 0, 5.0f, 5},
      {"sample peak middle segment", OVP_HORIZONTAL | OVP_SAMPEAK, 70.0f, 0, 60.0f, 70},
      {"sample peak top", OVP_HORIZONTAL | OVP_SAMPEAK, 70.0f, 0, 70.0f, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The qualified name selects the base class version of SetFlags, whatever the meter class
    // itself declares under that name. One meter serves all the cases, so flags, maximum and head
    // buffer are set again for each of them.
    meter.COV_ControlBase::SetFlags(c.flags);
    meter.SetLevelOffsetValue(c.max);
    meter.SetHighLow(c.head, 0, 0, -10, -60);
    EXPECT_EQ(look->MapLevelToPixels(c.level, &meter), c.pixels);
  }
}

// A threshold belongs to its own colour: position 40 still takes the step at 40, and 41 moves on
// to the step at 80. Position 90 lies above both steps and gets 0x0000FF, which is in neither, so
// the look falls back to a colour of its own.
TEST(SkinPeakMeterLook, MarkerColourIsTheNearestThresholdAbove) {
  COV_PeakMeterCtrlGUIBase look;
  const tagsOVPMMaxColor steps[] = {{0x00FFFF, 80}, {0x00FF00, 40}};
  look.SetMaxColors(steps, 2);
  struct Case {
    int position;
    COLORREF colour;
  } cases[] = {{30, 0x00FF00}, {40, 0x00FF00}, {41, 0x00FFFF}, {90, 0x0000FF}};
  for (const Case& c : cases) EXPECT_EQ(look.FindMaxColor(c.position).color, c.colour) << c.position;
}

// The stored level is shifted by the range, here -20 + 70 = 50, and GetLevel and GetPeak take the
// shift off again. Code that reads GetBars directly therefore sees shifted values, not the ones
// passed to SetLevel.
TEST_F(SkinPeakMeter, NegativeLevelsAreStoredWithTheOffsetAndBarCountsAreChecked) {
  Make(100, 10, OVP_HORIZONTAL | OVP_NEGATIVE, 70.0f);
  meter.SetLevel(-20.0f, false, 0, true);
  EXPECT_FLOAT_EQ(meter.GetBars()[0].level, 50.0f);
  EXPECT_FLOAT_EQ(meter.GetLevel(0), -20.0f);
  EXPECT_FLOAT_EQ(meter.GetPeak(0), -20.0f);
  EXPECT_EQ(meter.SetLevel(0.5f, false, 3, true), 0.0f);  // bar not in use
  EXPECT_FALSE(meter.SetBars(15, 4, 1, 0, 0));
  // A refused SetBars leaves the earlier layout in place.
  EXPECT_EQ(meter.GetBarCount(), 1);
  ASSERT_TRUE(meter.SetBars(2, 4, 1, 0, 0));
  EXPECT_EQ(meter.GetBarCount(), 2);
  // Changing the bar count starts the bars afresh: the 50 stored before is gone. Bar 1 then begins
  // at 5, the bar width of 4 plus the separation of 1.
  EXPECT_FLOAT_EQ(meter.GetBars()[0].level, 0.0f);
  EXPECT_EQ(meter.GetLook()->GetBarDrawing()->bars[1].offset, 5);
}

// A rising level shows at once, while a falling one is left to RecoilTick. The first tick comes
// exactly 80 ms after the drop, and the bar has not moved yet, so the end of the delay still
// counts as holding.
TEST_F(SkinPeakMeter, TimedRecoilHoldsThenFallsFasterAndStopsOnTheLevel) {
  Make(100, 10, OVP_HORIZONTAL | OVP_TIMED_RECOIL);
  meter.SetRecoilParameters(80, 1000, 0, 0);
  meter.SetLevel(0.8f, false, 0, true);
  COV_PeakMeterCtrlGUIBase* look = meter.GetLook();
  ASSERT_EQ(look->GetBarPosition(0), 80);
  meter.SetLevel(0.2f, false, 0, true);
  EXPECT_EQ(look->GetBarPosition(0), 80);  // a falling bar waits for the timer
  now += 80;
  meter.RecoilTick();
  EXPECT_EQ(look->GetBarPosition(0), 80);  // still inside the delay
  std::vector<int> falls;
  int previous = 80;
  // A level clock of 0 tells that the fall is over. The limit of 40 ticks makes a bar that does
  // not land fail the checks below instead of hanging the test.
  for (int tick = 0; tick < 40 && meter.GetLevelClock() != 0; ++tick) {
    now += 80;
    meter.RecoilTick();
    falls.push_back(previous - look->GetBarPosition(0));
    previous = look->GetBarPosition(0);
  }
  EXPECT_EQ(look->GetBarPosition(0), 20);
  EXPECT_EQ(meter.GetLevelClock(), 0u);
  ASSERT_GE(falls.size(), 2u);
  EXPECT_GT(falls[1], falls[0]);  // accelerates
}

// Both bars share one level clock, so a bar that reaches its level must not end the fall for the
// other. Bar 0 goes from 50 to 45 and lands within the 160 ms tick. Bar 1 has 80 pixels to go,
// from 90 to 10, and must be somewhere between with the clock still running.
TEST_F(SkinPeakMeter, ABarThatLandsDoesNotDropTheOthersInTheSameTick) {
  Make(100, 20, OVP_HORIZONTAL | OVP_TIMED_RECOIL);
  ASSERT_TRUE(meter.SetBars(2, 10, 0, 0, 0));
  meter.SetRecoilParameters(0, 1000, 0, 0);
  meter.SetLevel(0.5f, false, 0, true);
  meter.SetLevel(0.9f, false, 1, true);
  meter.SetLevel(0.45f, false, 0, true);  // bar 0 has only 5 pixels to fall
  meter.SetLevel(0.1f, false, 1, true);
  COV_PeakMeterCtrlGUIBase* look = meter.GetLook();
  now += 160;
  meter.RecoilTick();
  EXPECT_EQ(look->GetBarPosition(0), 45);
  EXPECT_GT(look->GetBarPosition(1), 10);  // still falling, not dropped to its level
  EXPECT_LT(look->GetBarPosition(1), 90);
  EXPECT_NE(meter.GetLevelClock(), 0u);
}

// The peak has its own delay and acceleration, the last two recoil parameters. At 400 ms it is
// inside the 500 ms hold. At 1000 ms it has fallen for 0.5 s, which gives 0.75. After another 2 s
// the formula would give 1 - 2 * 6.25 / 2 = -5.25, so the peak stops at the bar's level of 0 and
// its clock returns to 0.
TEST_F(SkinPeakMeter, PeakHoldsForItsDelayThenFallsWithConstantAcceleration) {
  Make(100, 10, OVP_HORIZONTAL | OVP_TIMED_RECOIL, 1.0f);
  meter.SetRecoilParameters(80, 1000, 500, 2000);  // 2 level units per second squared
  meter.SetLevel(1.0f, false, 0, true);
  meter.SetLevel(0.0f, false, 0, true);
  now += 400;
  meter.RecoilTick();
  EXPECT_FLOAT_EQ(meter.GetPeak(0), 1.0f);
  now += 600;  // 0.5 s after the hold: 1 - 2 * 0.25 / 2
  meter.RecoilTick();
  EXPECT_NEAR(meter.GetPeak(0), 0.75f, 1e-5);
  now += 2000;
  meter.RecoilTick();
  EXPECT_FLOAT_EQ(meter.GetPeak(0), 0.0f);
  EXPECT_EQ(meter.GetPeakClock(), 0u);
}

// The voltmeter flag wins over the timed recoil flag set beside it: even with no hold time and 5
// seconds gone, RecoilTick leaves the peak where it was.
TEST_F(SkinPeakMeter, VoltmeterIgnoresTheRecoilTimer) {
  Make(100, 10, OVP_HORIZONTAL | OVP_TIMED_RECOIL | OVP_VOLTMETER);
  meter.SetRecoilParameters(0, 1000, 0, 1000);
  meter.SetLevel(0.8f, false, 0, true);
  meter.SetLevel(0.2f, false, 0, true);
  now += 5000;
  meter.RecoilTick();
  EXPECT_FLOAT_EQ(meter.GetPeak(0), 0.8f);
}

// A change from 25 to 40 needs just that strip repainted. In reverse the bar grows from the far
// end, so the strip is mirrored: 100 - 40 = 60 to 100 - 25 = 75. A peak marker or analog fading
// can alter pixels outside the strip, and the whole rectangle comes back for them.
TEST_F(SkinPeakMeter, UpdateRectangleCoversWhatChanges) {
  Make(100, 10, OVP_HORIZONTAL);
  COV_PeakMeterCtrlGUIBase* look = meter.GetLook();
  struct Case {
    const char* what;
    unsigned flags;
    RECT expected;
  } cases[] = {
      {"plain", OVP_HORIZONTAL, {25, 0, 40, 10}},
      {"reverse", OVP_HORIZONTAL | OVP_REVERSE, {60, 0, 75, 10}},
      {"peak marker repaints the band", OVP_HORIZONTAL | OVP_DRAWPEAKMAX, {0, 0, 100, 10}},
      {"analog fading repaints everything", OVP_HORIZONTAL | OVP_ANALOGFADING, {0, 0, 100, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    meter.COV_ControlBase::SetFlags(c.flags);
    // CalcBarUpdateRect narrows this rectangle in place, so each case starts again from the full
    // meter.
    RECT r{0, 0, 100, 10};
    look->CalcBarUpdateRect(0, 25, 40, &r, &meter);
    EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
}

TEST_F(SkinPeakMeter, ProgressBandRunsAcrossAndStartsOver) {
  Make(200, 10, OVP_HORIZONTAL | OVP_PROGRESS_INDICATION);
  COV_DIB band;
  skintest::Make24(band, 50, 10, [](int, int) { return RGB(255, 255, 0); });
  ASSERT_TRUE(meter.SetDib(2, &band, nullptr));
  COV_PeakMeterCtrlGUIBase* look = meter.GetLook();
  int steps = 0;
  // The phase is 0 both before the first step and after the wrap, so the condition has to be
  // tested after a step. The limit of 1000 ends the loop if the phase does not come back to 0.
  do {
    look->StepProgressIndication(1, &meter);
    ++steps;
  } while (look->GetBarDrawing()->progressPhase != 0 && steps < 1000);
  EXPECT_EQ(steps, 64);  // 63 advances to 1.26, then back to 0
}

// Packs red into the high byte and blue into the low one, the way a 32-bit bitmap pixel reads as
// an integer. RGB() orders red and blue the other way round, so its results can't be compared with
// rendered bits directly.
uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>((r << 16) | (g << 8) | b); }

// The lit part covers pixels 0 to 39 for level 0.4. The marker is 3 wide and ends at the peak:
// with the peak at 80 it fills 77 to 79, and 80 is background again. The probes sit on both sides
// of these edges.
TEST_F(SkinPeakMeter, PixelsShowLitUnlitAndThePeakMarker) {
  Make(100, 10, OVP_HORIZONTAL | OVP_DRAWPEAKMAX);
  COV_DIB back, led;
  skintest::Make24(back, 100, 10, [](int, int) { return RGB(0, 0, 90); });
  skintest::Make24(led, 100, 10, [](int, int) { return RGB(0, 200, 0); });
  ASSERT_TRUE(meter.SetDib(0, &back, nullptr));
  ASSERT_TRUE(meter.SetDib(1, &led, nullptr));
  meter.SetMaxColor(RGB(250, 0, 0), 3);
  RECT gaps{0, 0, 0, 0};
  meter.SetMaxGaps(gaps);
  meter.SetLevel(0.8f, false, 0, true);
  meter.SetLevel(0.4f, false, 0, true);  // peak stays at 80
  // The look is marked stale before each render so that the bits reflect the current levels. The
  // value for missing bits has its top byte set, which the masked colours do not, so it can't
  // match a probe by accident.
  auto at = [&](int x, int y) {
    meter.GetLook()->MarkStale();
    meter.Render(0);
    const uint32_t* bits = meter.GetControlRC().GetBits();
    return bits ? bits[y * 100 + x] & 0xFFFFFF : 0xDEADBEEFu;
  };
  struct Probe {
    int x;
    uint32_t rgb;
  } probes[] = {{10, Rgb(0, 200, 0)}, {39, Rgb(0, 200, 0)}, {40, Rgb(0, 0, 90)}, {76, Rgb(0, 0, 90)},
                {77, Rgb(250, 0, 0)}, {79, Rgb(250, 0, 0)}, {80, Rgb(0, 0, 90)}};
  for (const Probe& p : probes) EXPECT_EQ(at(p.x, 5), p.rgb) << p.x;
}

// An alpha of 128 keeps about half of each picture: green 200 * 128 / 255 is about 100, and blue
// 90 * 127 / 255 about 45. The comparison allows 2 either way for rounding in the blend.
TEST_F(SkinPeakMeter, AlphaBlendingLetsWhatWasThereShowThroughTheLitPart) {
  struct Case {
    unsigned flags;
    unsigned char alpha;
    uint32_t lit;
  } cases[] = {
      {OVP_HORIZONTAL | OVP_USE_ALPHABLENDING, 128, Rgb(0, 100, 45)},
      {OVP_HORIZONTAL | OVP_USE_ALPHABLENDING, 255, Rgb(0, 200, 0)},
      {OVP_HORIZONTAL, 128, Rgb(0, 200, 0)},  // without the flag the alpha changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    COV_PeakMeterCtrl m;
    m.SetClock([this] { return now; });
    ASSERT_TRUE(m.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 10), &parent, kId + 1));
    ASSERT_TRUE(m.Init(kId + 1, 1.0f, nullptr, nullptr, c.flags, nullptr, true));
    COV_DIB back, led;
    skintest::Make24(back, 100, 10, [](int, int) { return RGB(0, 0, 90); });
    skintest::Make24(led, 100, 10, [](int, int) { return RGB(0, 200, 0); });
    ASSERT_TRUE(m.SetDib(0, &back, nullptr));
    ASSERT_TRUE(m.SetDib(1, &led, nullptr));
    m.GetLook()->Alpha.Set(c.alpha);
    auto render = [&] {
      m.GetLook()->MarkStale();
      m.Render(0);
    };
    // This first render puts the plain background into the bitmap, so the second one has known
    // pixels for the lit part to blend with.
    render();  // level 0: the background everywhere
    m.SetLevel(0.4f, false, 0, true);
    render();
    const uint32_t* bits = m.GetControlRC().GetBits();
    ASSERT_NE(bits, nullptr);
    const uint32_t lit = bits[5 * 100 + 10] & 0xFFFFFF;
    EXPECT_NEAR(static_cast<int>((lit >> 8) & 0xFF), static_cast<int>((c.lit >> 8) & 0xFF), 2);
    EXPECT_NEAR(static_cast<int>(lit & 0xFF), static_cast<int>(c.lit & 0xFF), 2);
    EXPECT_EQ(bits[5 * 100 + 70] & 0xFFFFFF, Rgb(0, 0, 90));  // the unlit part is the background
    m.DestroyWindow();
  }
}

// With the flag set, a small part is drawn out to the meter's length along its direction: 20 to
// 100 wide for the horizontal meter, 20 to 90 high for the vertical one. The other dimension
// already fits and stays.
TEST_F(SkinPeakMeter, GenericGraphicsGenerateTheBitmapsAlongTheMeter) {
  struct Case {
    unsigned flags;
    SIZE meter;
    SIZE part;
    SIZE expected;
  } cases[] = {
      {OVP_HORIZONTAL | OVP_GENERIC_GRAPHICS, SIZE{100, 10}, SIZE{20, 10}, SIZE{100, 10}},
      {OVP_GENERIC_GRAPHICS, SIZE{10, 90}, SIZE{10, 20}, SIZE{10, 90}},
      {OVP_HORIZONTAL, SIZE{100, 10}, SIZE{20, 10}, SIZE{20, 10}},  // without the flag: the part as it is
  };
  int id = kId + 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    COV_PeakMeterCtrl m;
    ASSERT_TRUE(m.Create(L"", WS_CHILD | WS_VISIBLE, CRect(0, 0, c.meter.cx, c.meter.cy), &parent, ++id));
    ASSERT_TRUE(m.Init(id, 1.0f, nullptr, nullptr, c.flags, nullptr, true));
    auto options = std::make_shared<tagsOVGUIGenericOptions>();
    options->type = 1;
    options->borders = RECT{2, 2, 2, 2};
    // The options are in place before the bitmaps are handed over, so they are known whenever the
    // full-size pictures get made.
    m.GetLook()->GenericOptions.Set(options);
    COV_DIB part;
    skintest::Make24(part, c.part.cx, c.part.cy, [](int x, int y) { return RGB(10 * x, 10 * y, 90); });
    ASSERT_TRUE(m.SetDib(0, &part, nullptr));
    ASSERT_TRUE(m.SetDib(1, &part, nullptr));
    for (const COV_DIBPtr& made : {m.GetLook()->GetBackgroundDib(), m.GetLook()->GetLedDib()}) {
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->GetWidth(), c.expected.cx);
      EXPECT_EQ(made->GetHeight(), c.expected.cy);
    }
    m.DestroyWindow();
  }
}

TEST(SkinPeakMeterLook, PropertiesReachTheVirtualPairs) {
  class Look : public COV_PeakMeterCtrlGUIBase {
   public:
    // Adds 100 so that the test can tell which getter ran: HeadBuffer is set to 5, and its Get
    // must return 105, which is possible only if the property goes through the virtual function.
    int GetHeadBuffer() const override { return COV_PeakMeterCtrlGUIBase::GetHeadBuffer() + 100; }
  } look;
  auto prepared = [&] { return look.IsPrepared(); };
  auto led = std::make_shared<COV_DIB>();
  // Marked prepared by hand, so that the setters that make the look stale stand apart from those
  // that just store. Setting a bitmap or the generic options, even to null, clears the mark.
  look.MarkPrepared();
  look.LedDib.Set(led);  // bitmaps make the look stale
  EXPECT_EQ(look.GetLedDib(), led);
  EXPECT_FALSE(prepared());
  look.MarkPrepared();
  look.BarLength.Set(77);  // these only store
  look.HeadBuffer.Set(5);
  look.MaxDeflate.Set(COVRect<int>(2, 0, 3, 1));
  look.BarSeparationColor.Set(RGBAColor<short>(9, 8, 7, 255));
  EXPECT_TRUE(prepared());
  EXPECT_EQ(look.GetBarLength(), 77);
  EXPECT_EQ(look.HeadBuffer.Get(), 105);
  EXPECT_EQ(look.GetMaxDeflate(), COVRect<int>(2, 0, 3, 1));
  EXPECT_EQ(look.GetBarSeparationColor(), RGBAColor<short>(9, 8, 7, 255));
  EXPECT_EQ(look.BarDrawing.Get(), look.GetBarDrawing());
  EXPECT_EQ(look.BarDrawing.Get()->barLength, 77);
  static_assert(decltype(look.BarDrawing)::Access() == conceptual::PROPERTY_READ);
  look.GenericOptions.Set(nullptr);
  EXPECT_EQ(look.GetGenericOptions(), nullptr);
  EXPECT_FALSE(prepared());
}

}  // namespace

namespace {

// Turns a COLORREF into the byte order of the rendered bits, like Rgb above but from a packed
// colour.
uint32_t Rgb24(COLORREF c) { return static_cast<uint32_t>((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); }

TEST_F(SkinPeakMeter, DefaultSkinTemplateDrawsTwoBarsFromTheLedBitmap) {
  COVStringAndIntTable table;
  // The table is a local that the global instance pointer refers to, so the pointer must be reset
  // before this test returns.
  COVStringAndIntTable::SetInstance(&table);
  COVTemplateFilePtr file;
  GetTemplateFileCache(&file, TemplateFolder().c_str(), L"PeakMeter.ini", true, {});
  ASSERT_TRUE(file);
  const auto* r = file->FindRecord<COVPeakMeterTemplate>(L"DefaultPeakMeter");
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->led, nullptr);
  // The skin's meter is a stereo one along its width: two bars fit the 10
  // pixels of the picture (more than the meter takes would be refused).
  EXPECT_NE(r->flags & OVP_HORIZONTAL, 0u);
  EXPECT_EQ(r->barCount, 2);
  ASSERT_TRUE(meter.InitFromOptions(&parent, kId, r, RECT{0, 0, 100, 10}, WS_CHILD | WS_VISIBLE));
  EXPECT_NE(meter.GetFlags() & OVP_DRAWPEAKMAX, 0u);
  meter.SetLevel(50.0f, false, 0, true);
  meter.SetLevel(20.0f, false, 1, true);
  const int lit0 = meter.GetLook()->GetBarPosition(0), lit1 = meter.GetLook()->GetBarPosition(1);
  // These two checks make the probes below valid. With lit1 above 5, lit1 - 3 stays inside bar 1.
  // With lit0 more than 10 beyond lit1, the column lit1 + 2 is still lit in bar 0 and clear of its
  // marker.
  ASSERT_GT(lit0, lit1 + 10);
  ASSERT_GT(lit1, 5);
  meter.GetLook()->MarkStale();
  meter.Render(0);
  const uint32_t* bits = meter.GetControlRC().GetBits();
  ASSERT_NE(bits, nullptr);
  // The marker takes the colour of the nearest threshold above it (its own
  // test covers that choice); it must differ from both pictures there.
  const uint32_t peak0 = Rgb24(meter.GetLook()->FindMaxColor(lit0).color);
  const uint32_t peak1 = Rgb24(meter.GetLook()->FindMaxColor(lit1).color);
  EXPECT_NE(peak0, Rgb24(r->led->GetPixel(POINT{lit0 - 1, 1})));
  EXPECT_NE(peak0, Rgb24(r->background->GetPixel(POINT{lit0 - 1, 1})));
  struct Probe {
    int x, y;
    const COV_DIB* from;  // null: the peak colour
  } probes[] = {
      // bar 0 (rows 0..3): lit, the two-pixel peak marker, unlit
      {2, 1, r->led}, {lit0 - 3, 1, r->led}, {lit0 - 2, 1, nullptr}, {lit0 - 1, 2, nullptr},
      {lit0 + 1, 1, r->background}, {97, 3, r->background},
      // bar 1 (rows 5..8) stops earlier, where bar 0 still shows lit
      {lit1 - 3, 6, r->led}, {lit1 - 1, 7, nullptr}, {lit1 + 2, 6, r->background}, {lit1 + 2, 2, r->led},
  };
  // Rows 0 to 4 belong to bar 0 and its gap, so y picks which peak colour a null source stands
  // for. Expected colours come from the skin's own pictures at the same place, which keeps the
  // test independent of their content.
  for (const Probe& p : probes) {
    const uint32_t want = p.from ? Rgb24(p.from->GetPixel(POINT{p.x, p.y})) : (p.y < 5 ? peak0 : peak1);
    EXPECT_EQ(bits[p.y * 100 + p.x] & 0xFFFFFF, want) << p.x << "," << p.y;
  }
  // The led and background pictures differ where the probes tell them apart.
  EXPECT_NE(Rgb24(r->led->GetPixel(POINT{lit1 + 2, 6})), Rgb24(r->background->GetPixel(POINT{lit1 + 2, 6})));
  // The window goes first, then the file reference, because r points into the file and the release
  // of unused files can drop it only when nobody holds it. An ASSERT that fails earlier skips
  // these lines.
  meter.DestroyWindow();
  file.reset();
  ReleaseUnusedTemplateFiles();
  ClearSharedIniReaders();
  COVStringAndIntTable::SetInstance(nullptr);
}

}  // namespace
