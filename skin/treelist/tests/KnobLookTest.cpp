/*
 * Checks how a knob's looks turn its value into an angle, a film strip frame or a swept sector,
 * and what they then paint. The drawing tests build a real window through Windowed, load generated
 * bitmaps into the look, set a value and compare pixels read back from the knob's buffer. The
 * arithmetic tests call the look or its static helpers directly, without a window. The flags given
 * to Init decide the kind of look, so tests fetch it with GetLook afterwards and cast it where
 * they need a special one. Angles are in degrees, clockwise from straight down.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "skin/controls/Fader.h"
#include "skin/controls/Knob.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/treelist/KnobLook.h"

namespace {

// Red goes into the high byte, as in the 32-bit pixels of the buffer. A COLORREF from the RGB
// macro has red in the low byte, so the two can't be compared directly: Rgb(200, 0, 0) is
// 0xC80000, RGB(200, 0, 0) is 0x0000C8.
uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>((r << 16) | (g << 8) | b); }

// A knob window of w x h in a parent of its own, set up with Init.
struct Windowed {
  // Declared before the knob, so that the knob, which is its child window, is destroyed first.
  CWnd parent;
  COV_Knob knob;
  Windowed(int w, int h, int maximum, int mark, int value, DWORD flags) {
    parent.CreateEx(0, AfxRegisterWndClass(0), L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200, nullptr, nullptr);
    knob.Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(0, 0, w, h), &parent, 77);
    knob.Init(77, maximum, mark, value, flags, &parent);
    knob.MarkCreated();
  }
  // The pixel the look drew at (x, y), RGB only.
  uint32_t At(int x, int y) {
    // Making the look stale first means the pixels show the present state, whether or not Render
    // would reuse an earlier drawing.
    knob.GetLook()->Invalidate(&knob);
    knob.Render(0);
    const uint32_t* bits = knob.GetControlRC().GetBits();
    // Rows run from the top and are as wide as the knob. The fallback has bits set above the low
    // 24, so a missing buffer can't equal an Rgb colour.
    return bits ? bits[y * knob.GetSize().cx + x] & 0xFFFFFF : 0xDEADBEEF;
  }
  // True when one of the 3 x 3 pixels around (x, y) has the colour (a
  // 2-pixel line may fall either side of the ideal one).
  bool Near(int x, int y, uint32_t rgb) {
    knob.GetLook()->Invalidate(&knob);
    knob.Render(0);
    const uint32_t* bits = knob.GetControlRC().GetBits();
    if (bits == nullptr) return false;
    // Callers keep (x, y) at least one pixel inside the window, since the neighbours are read by
    // plain index.
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((bits[(y + dy) * knob.GetSize().cx + x + dx] & 0xFFFFFF) == rgb) return true;
    return false;
  }
};

// The normal sweep covers 300 degrees starting at 30, the full circle 360 starting at 0. Value 50
// of 100 gives 30 + 300 * 50 / 100 = 180, which is straight up.
TEST(SkinKnobLook, AngleFollowsValueSweepAndStart) {
  struct Case {
    const char* what;
    DWORD flags;
    int maximum, value;
    // The last row guards the fraction: 300 * 1 / 7 is 42.857, while a whole-number division would
    // give 42 and lose most of a degree.
    float angle;
  } cases[] = {
      {"middle points straight up", 0, 100, 50, 180.0f},
      {"zero at the start", 0, 100, 0, 30.0f},
      {"maximum at the end", 0, 100, 100, 330.0f},
      {"above the maximum draws like it", 0, 100, 150, 330.0f},
      {"negative draws like zero", 0, 100, -5, 30.0f},
      {"full circle quarter points left", OVK_360DEGREES, 100, 25, 90.0f},
      {"full circle end", OVK_360DEGREES, 100, 100, 360.0f},
      {"no range: the start", 0, 0, 10, 30.0f},
      {"no range, full circle", OVK_360DEGREES, 0, 10, 0.0f},
      {"integer product, float division", 0, 7, 1, 30.0f + 300.0f / 7.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    COV_Knob knob;
    // No window is created here; the angle needs only the maximum, the value and the flags.
    knob.Init(1, c.maximum, 0, 0, c.flags, nullptr);
    knob.PutValue(c.value);  // unchecked, so the look's limits show
    EXPECT_FLOAT_EQ(knob.GetLook()->KnobAngle(&knob), c.angle);
  }
  COV_KnobGUIBase look;
  COV_Fader notAKnob;
  // A control that is not a knob, or none at all, gives 0 and not the start angle of 30.
  EXPECT_EQ(look.KnobAngle(&notAKnob), 0.0f);
  EXPECT_EQ(look.KnobAngle(nullptr), 0.0f);
}

TEST(SkinKnobLook, NeedleTurnsWithTheValueAndTakesTheDefaultColourAtTheMark) {
  Windowed w(40, 40, 100, 50, 50, OVK_DEFAULT_FLAGS);
  COV_KnobGUIBase* look = w.knob.GetLook();
  ASSERT_NE(look, nullptr);
  look->SetPivotPoint(COVPoint<int>(20, 20));
  // No setter is called for these three, so they are the colours the look starts with. The needle
  // takes def while the value equals the mark, which is 50 here, and pen otherwise.
  const uint32_t fill = Rgb(100, 100, 100), pen = Rgb(255, 255, 255), def = Rgb(160, 160, 160);
  struct Case {
    const char* what;
    int value;
    // At value 0 the angle is 30, so the point is x = 20 - 10 * sin 30 = 15 and y = 20 + 10 * cos
    // 30 = 28.66, written as 28; Near absorbs the rest.
    POINT onNeedle;  // 10 pixels out from the pivot
    uint32_t colour;
    // Some of these points lie on the needle of an earlier row, so an old needle that was not
    // painted over is caught too.
    std::vector<POINT> background;
  } cases[] = {
      {"at the mark: straight up, default colour", 50, {20, 10}, def, {{20, 30}, {10, 28}, {30, 28}}},
      {"zero: down and left", 0, {15, 28}, pen, {{20, 10}, {25, 28}, {20, 4}}},
      {"maximum: down and right", 100, {25, 28}, pen, {{20, 10}, {15, 28}, {20, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.knob.SetValue(c.value, true);
    EXPECT_TRUE(w.Near(c.onNeedle.x, c.onNeedle.y, c.colour));
    for (POINT p : c.background) EXPECT_EQ(w.At(p.x, p.y), fill) << p.x << "," << p.y;
    // The needle ends NeedleReduction short of the pivot's x: 14 pixels up at the mark.
    if (c.value == 50) {
      EXPECT_TRUE(w.Near(20, 7, def));
      EXPECT_EQ(w.At(20, 3), fill);
    }
  }
}

TEST(SkinKnobLook, PivotBelowTheMiddleUsesOnlyItsX) {
  // Pivot (20, 35), reduction 6: the needle starts at (20, 20), 14 long.
  Windowed w(40, 40, 100, 0, 50, OVK_DEFAULT_FLAGS);
  w.knob.SetPivotPoint(POINT{20, 35});
  EXPECT_TRUE(w.Near(20, 8, Rgb(255, 255, 255)));
  // If the pivot's y counted, the needle would run from y 35 up to 21 and cross this point.
  EXPECT_EQ(w.At(20, 30), Rgb(100, 100, 100));
  EXPECT_EQ(w.At(20, 2), Rgb(100, 100, 100));
}

TEST(SkinKnobLook, DisabledLookHasNoNeedleAndTheBitmapShowsOnlyUnderMagenta) {
  // Value 50 points the needle straight up, and a mark of 0 keeps it in the white pen colour. So
  // (20, 10) lies on the needle and (20, 30) opposite it, on the knob face.
  Windowed w(40, 40, 100, 0, 50, OVK_TRANSPARENT);
  COV_DIB pic;
  // Blue with a magenta corner that the transparent knob leaves out.
  skintest::Make24(pic, 40, 40, [](int x, int y) { return (x < 4 && y < 4) ? RGB(255, 0, 255) : RGB(0, 0, 200); });
  w.knob.GetLook()->SetPivotPoint(COVPoint<int>(20, 20));
  w.knob.GetLook()->LoadBitmapPart(OVK_DIB_KNOB, &pic, RECT{0, 0, 40, 40}, &w.knob);

  struct Case {
    const char* what;
    RGBAColor<short> knobColour;
    bool enabled;
    uint32_t at30, at10;
  } cases[] = {
      {"solid fill hides the bitmap", RGBAColor<short>(100, 100, 100, 255), true, Rgb(100, 100, 100),
       Rgb(255, 255, 255)},
      {"magenta shows the bitmap", RGBAColor<short>(255, 0, 255, 255), true, Rgb(0, 0, 200), Rgb(255, 255, 255)},
      {"disabled: no needle", RGBAColor<short>(255, 0, 255, 255), false, Rgb(0, 0, 200), Rgb(0, 0, 200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One window serves all rows and keeps its state, so each row sets both the colour and the
    // enabled state.
    w.knob.GetLook()->SetKnobColor(c.knobColour);
    w.knob.EnableWindow(c.enabled);
    EXPECT_EQ(w.At(20, 30), c.at30);
    EXPECT_EQ(w.At(20, 10), c.at10);
    EXPECT_EQ(w.knob.GetLook()->IsNeedleShown(), c.enabled);
  }
  // Left out: the buffer keeps what it held there (the blue drawn before is
  // not magenta's concern), never magenta itself.
  EXPECT_NE(w.At(1, 1), Rgb(255, 0, 255));
}

TEST(SkinKnobLook, LoadingPartsChecksPlacementIndexAndControl) {
  COV_DIB pic;
  // Red holds the source column, so a pixel's colour tells where in the source a part was cut.
  skintest::Make24(pic, 30, 20, [](int x, int) { return RGB(x, 0, 0); });
  COV_Knob knob;
  struct Case {
    const char* what;
    int index;
    // Right and bottom are exclusive: a right edge of 30 fits the 30-pixel source, 31 does not.
    RECT placement;
    bool withControl;
    bool ok;
  } cases[] = {
      {"knob part", 0, {10, 0, 30, 20}, true, true},
      {"empty placement", 0, {0, 0, 0, 0}, true, false},
      {"outside the source", 0, {10, 0, 31, 20}, true, false},
      {"no such part in the base look", 1, {0, 0, 10, 10}, true, false},
      {"no control", 0, {0, 0, 10, 10}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh look for each row, so that after a refused load slot 0 must be empty and can't hold
    // an earlier part.
    COV_KnobGUIBase look;
    EXPECT_EQ(look.LoadBitmapPart(c.index, &pic, c.placement, c.withControl ? &knob : nullptr), c.ok);
    COV_DIBPtr part = look.GetPartDib(0);
    EXPECT_EQ(part != nullptr, c.ok);
    if (part) {
      EXPECT_EQ(part->GetWidth(), 20);
      EXPECT_EQ(part->GetPixel(POINT{0, 0}), RGB(10, 0, 0));
    }
  }
  // A replaced part is let go, not freed: whoever holds it keeps its pixels.
  COV_KnobGUIBase look;
  ASSERT_TRUE(look.LoadBitmapPart(0, &pic, RECT{0, 0, 10, 10}, &knob));
  COV_DIBPtr held = look.GetPartDib(0);
  ASSERT_TRUE(look.LoadBitmapPart(0, &pic, RECT{5, 0, 15, 10}, &knob));
  EXPECT_FALSE(held->IsEmpty());
  EXPECT_EQ(held->GetPixel(POINT{3, 3}), RGB(3, 0, 0));
  // The new part starts at column 5, so its pixel 3 comes from column 8, while the held one still
  // shows column 3.
  EXPECT_EQ(look.GetPartDib(0)->GetPixel(POINT{3, 3}), RGB(8, 0, 0));
}

TEST(SkinKnobLook, SizeChangeMovesThePivotAndValueChangeMakesTheLookStale) {
  Windowed w(40, 40, 100, 0, 10, OVK_DEFAULT_FLAGS);
  COV_KnobGUIBase* look = w.knob.GetLook();
  w.knob.Render(0);
  // The look has to be valid at this point, or the stale state expected after SetValue would prove
  // nothing.
  EXPECT_TRUE(look->IsValid());
  w.knob.SetValue(20, false);
  EXPECT_FALSE(look->IsValid());
  w.knob.SetWindowPos(nullptr, 0, 0, 60, 30, SWP_NOZORDER | SWP_NOMOVE);
  // The pivot follows the new size to its middle: 60 / 2 and 30 / 2.
  EXPECT_EQ(look->GetPivotPoint(), COVPoint<int>(30, 15));
}

TEST(SkinKnobLook, FilmStripFrameFollowsTheFraction) {
  struct Case {
    unsigned cols, rows;
    double x;
    int column, row;
  } cases[] = {
      {8, 4, 0.5, 7, 1},  {1, 32, 1.0, 0, 31}, {32, 1, 1.0, 31, 0}, {8, 4, 0.0, 0, 0},
      {8, 4, 1.0, 7, 3},  {32, 1, 0.5, 15, 0}, {0, 4, 0.5, 0, 0},   {8, 4, 2.0, 7, 3},
  };
  for (const Case& c : cases) {
    // Starting from -1, which is no valid answer, shows that FrameOf writes both results even for
    // an empty strip.
    int column = -1, row = -1;
    COV_KnobGuiBitmapCinema::FrameOf(c.cols, c.rows, c.x, &column, &row);
    EXPECT_EQ(column, c.column) << c.cols << "x" << c.rows << " at " << c.x;
    EXPECT_EQ(row, c.row) << c.cols << "x" << c.rows << " at " << c.x;
  }
}

TEST(SkinKnobLook, FilmStripDrawsTheFrameOfTheValueAndTheDisabledStrip) {
  // Four 10 x 10 frames side by side, each its own colour; the disabled
  // strip is grey levels.
  const COLORREF frames[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(200, 200, 0)};
  COV_DIB strip, disabled;
  skintest::Make24(strip, 40, 10, [&](int x, int) { return frames[x / 10]; });
  skintest::Make24(disabled, 40, 10, [](int x, int) { return RGB(x / 10 * 50, x / 10 * 50, x / 10 * 50); });
  Windowed w(10, 10, 3, 0, 0, OVK_CINEMA);
  auto* look = dynamic_cast<COV_KnobGuiBitmapCinema*>(w.knob.GetLook());
  ASSERT_NE(look, nullptr);
  // The placements below name a single 10 x 10 frame. With four columns declared, the part taken
  // from the source is 40 wide, as the last check of this test confirms.
  w.knob.SetCinemaFrames(4, 1);
  ASSERT_TRUE(look->LoadBitmapPart(OVK_DIB_KNOB, &strip, RECT{0, 0, 10, 10}, &w.knob));
  ASSERT_TRUE(look->LoadBitmapPart(OVK_DIB_DISABLED, &disabled, RECT{0, 0, 10, 10}, &w.knob));
  // The refused load must leave the earlier strip in place, because the loop below still draws
  // from it.
  EXPECT_FALSE(look->LoadBitmapPart(OVK_DIB_KNOB, &strip, RECT{0, 0, 50, 10}, &w.knob));  // wider than the source
  // With a maximum of 3 and four frames, value v gives v / 3 * 3 = v, so each value has its own
  // frame.
  for (int v = 0; v <= 3; ++v) {
    w.knob.SetValue(v, false);
    EXPECT_EQ(w.At(5, 5), static_cast<uint32_t>(Rgb(GetRValue(frames[v]), GetGValue(frames[v]), GetBValue(frames[v]))))
        << v;
  }
  w.knob.EnableWindow(FALSE);
  w.knob.SetValue(2, false);
  // Frame 2 of the disabled strip is grey level 2 * 50 = 100.
  EXPECT_EQ(w.At(5, 5), Rgb(100, 100, 100));
  EXPECT_EQ(look->GetPartDib(OVK_DIB_DISABLED)->GetWidth(), 40);
}

TEST(SkinKnobLook, FilmStripWithoutARangeShowsTheFirstFrame) {
  COV_DIB strip;
  skintest::Make24(strip, 40, 10, [](int x, int) { return x < 10 ? RGB(200, 0, 0) : RGB(0, 200, 0); });
  // A maximum of 0 leaves no range to take a fraction of, so the look has to settle on frame 0
  // whatever the value. Only that frame is red; the other three are green.
  Windowed w(10, 10, 0, 0, 0, OVK_CINEMA);
  auto* look = dynamic_cast<COV_KnobGuiBitmapCinema*>(w.knob.GetLook());
  ASSERT_NE(look, nullptr);
  w.knob.SetCinemaFrames(4, 1);
  ASSERT_TRUE(look->LoadBitmapPart(OVK_DIB_KNOB, &strip, RECT{0, 0, 10, 10}, &w.knob));
  for (int v : {0, 2, -3}) {
    w.knob.SetValue(v, false);
    EXPECT_EQ(w.At(5, 5), Rgb(200, 0, 0)) << v;
  }
}

// Seen from the middle of the square, the corners lie at 45, 135, 225 and 315 degrees, and the
// polygon collects them in that order. The last vertex is on a circle of radius 20, rounded to the
// nearest pixel: at 135 degrees x is 20 - 14.14 = 5.86, so 6.
TEST(SkinKnobLook, SweptSectorTakesTheCornersItPasses) {
  const POINT c{20, 20};
  struct Case {
    float angle;
    std::vector<POINT> poly;
  } cases[] = {
      {30.0f, {{20, 20}, {10, 37}}},
      {90.0f, {{20, 20}, {0, 40}, {0, 20}}},
      {135.0f, {{20, 20}, {0, 40}, {6, 6}}},  // a corner counts only once passed
      {136.0f, {{20, 20}, {0, 40}, {0, 0}, {6, 6}}},
      {200.0f, {{20, 20}, {0, 40}, {0, 0}, {27, 1}}},
      {330.0f, {{20, 20}, {0, 40}, {0, 0}, {40, 0}, {40, 40}, {30, 37}}},
  };
  for (const Case& k : cases) {
    // A start vertex of (0, 0) counts as none; the polygon then goes from the centre straight to
    // the first corner or the end point.
    const auto poly = COV_KnobGUIExtended::SweptSector(c, 40, 40, k.angle, POINT{0, 0});
    ASSERT_EQ(poly.size(), k.poly.size()) << k.angle;
    for (size_t i = 0; i < poly.size(); ++i) {
      EXPECT_EQ(poly[i].x, k.poly[i].x) << k.angle << " vertex " << i;
      EXPECT_EQ(poly[i].y, k.poly[i].y) << k.angle << " vertex " << i;
    }
  }
  // A start vertex goes right after the centre.
  const auto withStart = COV_KnobGUIExtended::SweptSector(c, 40, 40, 30.0f, POINT{20, 40});
  // Without the start vertex, a sweep from straight down to 90 degrees would miss the triangle
  // between the centre, (20, 40) and the corner (0, 40).
  ASSERT_EQ(withStart.size(), 3u);
  EXPECT_EQ(withStart[1].x, 20);
  EXPECT_EQ(withStart[1].y, 40);
}

TEST(SkinKnobLook, ExtendedLookRevealsTheIndicatorAlongTheSweep) {
  COV_DIB knobPic, indicator;
  skintest::Make24(knobPic, 40, 40, [](int, int) { return RGB(0, 0, 200); });
  skintest::Make24(indicator, 40, 40, [](int, int) { return RGB(200, 0, 0); });
  // A maximum of 360 on a full circle makes the value equal to the angle, here and in the next
  // test.
  Windowed w(40, 40, 360, 0, 0, OVK_EXTENDEDDESIGN | OVK_360DEGREES);
  auto* look = dynamic_cast<COV_KnobGUIExtended*>(w.knob.GetLook());
  ASSERT_NE(look, nullptr);
  ASSERT_TRUE(look->LoadBitmapPart(OVK_DIB_KNOB, &knobPic, RECT{0, 0, 40, 40}, &w.knob));
  ASSERT_TRUE(look->LoadBitmapPart(OVK_DIB_INDICATOR, &indicator, RECT{0, 0, 40, 40}, &w.knob));
  EXPECT_EQ(look->GetPartDib(OVK_DIB_INDICATOR), nullptr);  // the extended look hands out no parts
  look->SetPivotPoint(COVPoint<int>(20, 20));
  look->SetStartVertexAngle(0.0f);
  EXPECT_EQ(look->GetStartVertex().x, 20);
  EXPECT_EQ(look->GetStartVertex().y, 40);
  // The angle is in degrees: a quarter turn puts the vertex left of the centre.
  look->SetStartVertexAngle(90.0f);
  EXPECT_EQ(look->GetStartVertex().x, 0);
  EXPECT_EQ(look->GetStartVertex().y, 20);
  // The probes below count on a sector that starts straight down, so the quarter turn is taken
  // back.
  look->SetStartVertexAngle(0.0f);
  const uint32_t red = Rgb(200, 0, 0), blue = Rgb(0, 0, 200);
  struct Case {
    int value;  // degrees on a full circle
    // Probes lie on both sides of the sector's edge. For 340, (23, 36) is 3 right and 16 below the
    // centre, about 349 degrees, so not yet reached; (35, 30) is at about 304 and already
    // revealed.
    std::vector<std::pair<POINT, uint32_t>> probes;
  } cases[] = {
      {0, {{{5, 35}, blue}, {{5, 5}, blue}, {{35, 5}, blue}, {{35, 35}, blue}}},
      {100, {{{5, 30}, red}, {{5, 5}, blue}, {{35, 35}, blue}}},
      {200, {{{5, 35}, red}, {{5, 5}, red}, {{22, 5}, red}, {{35, 5}, blue}, {{35, 35}, blue}}},
      {340, {{{5, 35}, red}, {{35, 5}, red}, {{35, 30}, red}, {{23, 36}, blue}}},
  };
  for (const Case& c : cases) {
    w.knob.SetValue(c.value, true);
    for (const auto& [p, rgb] : c.probes) EXPECT_EQ(w.At(p.x, p.y), rgb) << c.value << " at " << p.x << "," << p.y;
  }
}

TEST(SkinKnobLook, ExtendedLookTurnsTheKnobPictureClockwise) {
  COV_DIB knobPic, rotating;
  skintest::Make24(knobPic, 40, 40, [](int, int) { return RGB(0, 0, 0); });
  // A white marker straight below the centre of a grey disc picture.
  skintest::Make24(rotating, 40, 40, [](int x, int y) {
    // The marker surrounds (20, 33), 13 pixels below the centre, so a quarter turn takes it to (7,
    // 20). Its width of four pixels leaves room for rounding in the rotation.
    return (x >= 18 && x <= 21 && y >= 30 && y <= 36) ? RGB(255, 255, 255) : RGB(90, 90, 90);
  });
  Windowed w(40, 40, 360, 0, 0, OVK_EXTENDEDDESIGN | OVK_360DEGREES);
  auto* look = dynamic_cast<COV_KnobGUIExtended*>(w.knob.GetLook());
  ASSERT_TRUE(look->LoadBitmapPart(OVK_DIB_KNOB, &knobPic, RECT{0, 0, 40, 40}, &w.knob));
  ASSERT_TRUE(look->LoadBitmapPart(OVK_DIB_ROTATING, &rotating, RECT{0, 0, 40, 40}, &w.knob));
  look->SetPivotPoint(COVPoint<int>(20, 20));
  struct Case {
    int value;
    // The away point must show the plain disc. For 270 it is (7, 20), where a counter-clockwise
    // turn would put the marker.
    POINT marker, away;
  } cases[] = {
      {0, {20, 33}, {7, 20}},
      {90, {7, 20}, {20, 33}},   // clockwise from straight down: left
      {180, {20, 7}, {33, 20}},  // straight up
      {270, {33, 20}, {7, 20}},  // right
  };
  for (const Case& c : cases) {
    w.knob.SetValue(c.value, true);
    EXPECT_EQ(w.At(c.marker.x, c.marker.y), Rgb(255, 255, 255)) << c.value;
    EXPECT_EQ(w.At(c.away.x, c.away.y), Rgb(90, 90, 90)) << c.value;
  }
}

}  // namespace
