/*
 * Draws button looks into an off-screen canvas and judges them by the pixels read back, by the
 * events their listeners get and by whether the look still counts as prepared. Fixture ties
 * canvas, control, look and drawing context together, and its Draw wraps an operation in BeginDraw
 * and EndDraw, so pixels are read after it returns. The canvas starts as 0xFF123456, so a pixel
 * still showing (0x12, 0x34, 0x56) was not painted. Drawing makes a look prepared; some setters,
 * one property event and Invalidate undo that.
 */
#include "skin/treelist/ButtonLook.h"

#include <gtest/gtest.h>

#include <vector>

#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::Canvas;
using skintest::Make24;
using skintest::Make32;

// Writes a number for each callback in call order: 1 for the background, 2 before text, 4 for the
// icon. The sender's id is kept to show that the event names the control being drawn.
class Recorder : public COV_UniButtonGUIBaseListener {
 public:
  void OnBackgroundDrawn(COV_Sender& s, CDC*) override { events.push_back(1), lastId = s.GetId(); }
  void OnBeforeTextDrawn(COV_Sender&, CDC*, RECT*) override { events.push_back(2); }
  void OnDrawIcon(COV_Sender&, IOVMemoryRC*, HICON, RECT*) override { events.push_back(4); }
  std::vector<int> events;
  UINT lastId = 0;
};

struct Fixture {
  // Control and canvas get the same size, so canvas coordinates are also the control's own.
  explicit Fixture(int w = 60, int h = 30) : canvas(w, h, 0xFF123456) {
    control.SetSize(w, h);
    control.SetId(42);
    // With this flag the context does not buffer. The test of skipped redraws clears it again.
    rc.SetFlags(OVRC_FLAG_DIRECT);
  }
  template <class F>
  void Draw(F&& op) {
    // The drawing operations need an open context, so op has to run between these two calls.
    rc.BeginDraw(CDC::FromHandle(canvas.dc()));
    op();
    rc.EndDraw();
  }
  Canvas canvas;
  COV_ControlBase control;
  COV_UniButtonGUIBase look;
  COVControlRC rc;
};

// A 24-bit picture of one colour.
void Solid(COV_DIB& dib, int w, int h, COLORREF c) {
  Make24(dib, w, h, [&](int, int) { return c; });
}

TEST(ButtonLook, NewLookValuesAndMissingRecord) {
  COV_UniButtonGUIBase look;
  EXPECT_EQ(look.TextColor.Get(), RGBAColor<short>(0, 0, 0, 255));
  EXPECT_EQ(look.FocusColor.Get(), RGBAColor<short>(255, 255, 255, 255));
  EXPECT_EQ(look.MarkerColor.Get(), RGBAColor<short>(255, 0, 0, 255));
  EXPECT_EQ(look.NormalFont.Get()->lfHeight, 14);
  EXPECT_EQ(look.HoverFont.Get()->lfHeight, 14);
  EXPECT_NE(look.NormalFont.Get(), look.PressedFont.Get());  // each slot its own copy
  EXPECT_EQ(look.GenericOptions.Get()->type, OVB_GENERIC_HORIZONTAL);
  // A new look and one without its record differ here: 7 now, -1 once the record is gone.
  EXPECT_EQ(look.HoverBitmapIndex.Get(), 7);
  EXPECT_EQ(look.DisabledBitmapIndex.Get(), 6);
  EXPECT_EQ(look.BorderStyle.Get().style, OVB_BST_DOTTED);
  EXPECT_FALSE(look.IsPrepared());

  // Without its record the look falls back to fixed values in the getters, ignores setters and
  // paints nothing.
  look.DropRecordForTesting();
  EXPECT_EQ(look.Alpha.Get(), 255);
  EXPECT_EQ(look.TextAngle.Get(), 0);
  EXPECT_EQ(look.HoverBitmapIndex.Get(), -1);
  // Setting a value must not bring the record back, so the getter still gives 255.
  look.Alpha.Set(3);
  EXPECT_EQ(look.Alpha.Get(), 255);
  Fixture f;
  f.control.SetState(0x81);
  f.Draw([&] { f.look.DropRecordForTesting(), f.look.DrawNormal(&f.rc, &f.control); });
  EXPECT_EQ(f.canvas.Raw(5, 5), 0xFF123456u);
}

TEST(ButtonLook, SettersMarkStaleOnlyWhereTheyChangeThePicture) {
  struct Case {
    const char* name;
    void (*set)(COV_UniButtonGUIBase&);
    bool stale;
  } cases[] = {
      {"alpha", [](COV_UniButtonGUIBase& l) { l.Alpha.Set(10); }, true},
      {"text colour", [](COV_UniButtonGUIBase& l) { l.TextColor.Set(RGBAColor<short>(1, 2, 3, 255)); }, false},
      {"text offset", [](COV_UniButtonGUIBase& l) { l.TextOffset.Set(COVRect<int>(1, 1, 1, 1)); }, true},
      {"border style", [](COV_UniButtonGUIBase& l) {
         tagsOVBBorderStyle b;
         b.borderColor = RGB(10, 20, 30);
         l.BorderStyle.Set(b);
       }, false},
      {"background", [](COV_UniButtonGUIBase& l) { l.BackgroundColor.Set(RGBAColor<short>(1, 1, 1, 255)); }, true},
      {"pressed colour", [](COV_UniButtonGUIBase& l) { l.PressedColor.Set(RGBAColor<short>(1, 1, 1, 255)); }, false},
      {"marker style", [](COV_UniButtonGUIBase& l) { l.MarkerStyle.Set(4u); }, false},
      {"same font", [](COV_UniButtonGUIBase& l) { l.NormalFont.Set(l.NormalFont.Get()); }, false},
      {"new font", [](COV_UniButtonGUIBase& l) { l.NormalFont.Set(std::make_shared<LOGFONTW>()); }, true},
      {"empty font", [](COV_UniButtonGUIBase& l) { l.NormalFont.Set(nullptr); }, false},
      {"selection", [](COV_UniButtonGUIBase& l) { l.BitmapSelection.Set(2); }, false},
  };
  // Each case gets a fresh fixture, so a look made stale or changed by one setter cannot affect
  // the next case.
  for (const Case& c : cases) {
    Fixture f;
    f.control.SetState(0x01);
    f.Draw([&] { f.look.DrawNormal(&f.rc, &f.control); });
    // Without this a look that was never prepared would pass as stale below.
    ASSERT_TRUE(f.look.IsPrepared()) << c.name;
    c.set(f.look);
    // Setting the same font again or a null one leaves the look prepared, while a new font object
    // makes it stale. Text colour, border style and bitmap selection can change without touching
    // the prepared state.
    EXPECT_EQ(!f.look.IsPrepared(), c.stale) << c.name;
  }
  COV_UniButtonGUIBase look;
  tagsOVBBorderStyle b;
  b.borderColor = RGB(10, 20, 30);
  // The method also carries the border colour over into FocusColor, with alpha 255 added.
  look.SetBorderStyle(b);
  EXPECT_EQ(look.FocusColor.Get(), RGBAColor<short>(10, 20, 30, 255));
  EXPECT_EQ(look.NormalFont.Get()->lfHeight, 14);  // an empty font was ignored above
}

TEST(ButtonLook, OnlyStateChangesOfTheButtonMakeItStale) {
  for (int code : {2, 3, 4, 5, 6, 7, 8, 13}) {
    Fixture f;
    f.Draw([&] { f.look.DrawNormal(&f.rc, &f.control); });
    COV_Sender s(&f.control, 42);
    f.look.OnPropertyChanged(s, code);
    // Of the eight codes only 6 makes the look stale; the others must leave the prepared picture
    // alone.
    EXPECT_EQ(f.look.IsPrepared(), code != 6) << code;
  }
}

TEST(ButtonLook, SetStateBitmapCutsThePlacementAndFreesTheOldBitmap) {
  COV_DIB strip;
  // Columns 0 to 19 are red and 20 to 39 are blue, so a pixel's colour tells which half was cut
  // out.
  Make24(strip, 40, 10, [](int x, int) { return x < 20 ? RGB(200, 0, 0) : RGB(0, 0, 200); });
  Fixture f;
  RECT first{0, 0, 20, 10}, second{20, 0, 40, 10};
  ASSERT_TRUE(f.look.SetStateBitmap(OVB_DIB_STANDARD, &strip, &first, &f.control));
  // Kept across the next SetStateBitmap to show what happens to other holders: they are left with
  // an emptied bitmap, so a pointer from the property should not be kept over a replacement.
  COV_DIBPtr held = f.look.StandardBitmap.Get();
  EXPECT_EQ(f.look.CurrentBitmap.Get(), held);
  EXPECT_EQ(held->GetWidth(), 20);
  EXPECT_EQ(held->GetPixel(POINT{5, 5}), RGB(200, 0, 0));
  ASSERT_TRUE(f.look.SetStateBitmap(OVB_DIB_STANDARD, &strip, &second, &f.control));
  EXPECT_TRUE(held->IsEmpty());  // the old bitmap, still shared here, lost its pixels
  // Pixel (5, 5) of the cut picture is column 25 of the strip.
  EXPECT_EQ(f.look.StandardBitmap.Get()->GetPixel(POINT{5, 5}), RGB(0, 0, 200));
  // The placement stays in the strip's coordinates, not in those of the 20 by 10 picture cut from
  // it.
  EXPECT_EQ(f.look.GetPlacement(0), COVRect<int>(20, 0, 40, 10));

  // The right edge of 50 lies beyond the strip's width of 40. Such a rectangle is refused as a
  // whole, not trimmed.
  RECT outside{30, 0, 50, 10};
  EXPECT_FALSE(f.look.SetStateBitmap(9, &strip, &first, &f.control));
  EXPECT_FALSE(f.look.SetStateBitmap(-1, &strip, &first, &f.control));
  EXPECT_FALSE(f.look.SetStateBitmap(OVB_DIB_PRESSED, &strip, &outside, &f.control));
  EXPECT_FALSE(f.look.SetStateBitmap(OVB_DIB_PRESSED, nullptr, &first, &f.control));
  // The refused calls must leave no trace: the slot stays empty and its placement keeps the
  // default.
  EXPECT_EQ(f.look.GetStateBitmap(OVB_DIB_PRESSED), nullptr);
  EXPECT_EQ(f.look.GetStateBitmap(9), nullptr);
  EXPECT_EQ(f.look.GetPlacement(OVB_DIB_PRESSED), COVRect<int>());
}

// Which bitmap each state operation paints, told by its colour at (2, 2).
TEST(ButtonLook, StateOperationsChooseTheirBitmap) {
  // Each picture has a grey of its own, so a single pixel names the bitmap that was used.
  const COLORREF kStd = RGB(10, 10, 10), kSecond = RGB(20, 20, 20), kThird = RGB(30, 30, 30),
                 kPressed = RGB(50, 50, 50), kHover = RGB(70, 70, 70), kDisabled = RGB(60, 60, 60);
  enum Op { kNormal, kDisabledOp, kHoverOp, kPressedOp };
  struct Case {
    const char* name;
    Op op;
    unsigned state, style;
    int selection;
    bool withSecond, withDisabled;
    short hoverChecked;
    COLORREF expected;
  } cases[] = {
      {"normal", kNormal, 0x01, 0, 0, true, true, -1, kStd},
      {"selection 1", kNormal, 0x01, 0, 1, true, true, -1, kSecond},
      {"selection 1 without second", kNormal, 0x01, 0, 1, false, true, -1, kPressed},
      {"selection 2", kNormal, 0x01, 0, 2, true, true, -1, kThird},
      {"hover", kHoverOp, 0x05, 0, 0, true, true, -1, kHover},
      {"pressed", kPressedOp, 0x03, 0, 0, true, true, -1, kPressed},
      {"status under mouse, hover-checked 2", kPressedOp, 0x45, OVBL_STATUS, 0, true, true, 2, kThird},
      {"status under mouse, hover-checked -1", kPressedOp, 0x45, OVBL_STATUS, 0, true, true, -1, kPressed},
      {"disabled", kDisabledOp, 0x00, 0, 0, true, true, -1, kDisabled},
      // no disabled bitmap: the standard picture in grey (mean of the channels)
      {"disabled without bitmap", kDisabledOp, 0x00, 0, 0, true, false, -1, RGB(10, 10, 10)},
  };
  for (const Case& c : cases) {
    Fixture f(20, 10);
    f.control.SetState(c.state);
    f.control.SetFlags(c.style);
    COV_DIB pics[6];
    const COLORREF colours[6] = {kStd, kSecond, kThird, kPressed, kHover, kDisabled};
    const int indices[6] = {OVB_DIB_STANDARD, OVB_DIB_SECOND, OVB_DIB_THIRD, OVB_DIB_PRESSED, OVB_DIB_MOUSEOVER,
                            OVB_DIB_DISABLED};
    RECT all{0, 0, 20, 10};
    for (int i = 0; i < 6; ++i) {
      // Slots left empty bring out the fallbacks: selection 1 without a second bitmap shows the
      // pressed one, and a disabled button without its own bitmap shows the standard one in grey.
      if (indices[i] == OVB_DIB_SECOND && !c.withSecond) continue;
      if (indices[i] == OVB_DIB_DISABLED && !c.withDisabled) continue;
      Solid(pics[i], 20, 10, colours[i]);
      ASSERT_TRUE(f.look.SetStateBitmap(indices[i], &pics[i], &all, &f.control)) << c.name;
    }
    f.look.BitmapSelection.Set(c.selection);
    // This matters when DrawPressed runs for a status button under the mouse (state 0x45): 2 picks
    // the third bitmap, giving 30, while -1 keeps the pressed one, giving 50.
    f.look.HoverCheckedBitmapIndex.Set(c.hoverChecked);
    f.Draw([&] {
      switch (c.op) {
        case kNormal: f.look.DrawNormal(&f.rc, &f.control); break;
        case kDisabledOp: f.look.DrawDisabled(&f.rc, &f.control); break;
        case kHoverOp: f.look.DrawHighlighted(&f.rc, &f.control); break;
        case kPressedOp: f.look.DrawPressed(&f.rc, &f.control); break;
      }
    });
    EXPECT_EQ(f.canvas.At(2, 2), c.expected) << c.name;
  }
}

TEST(ButtonLook, GreyDrawingOfADisabledButton) {
  struct Case {
    int bpp;
    COLORREF expected;
  } cases[] = {{24, RGB(40, 40, 40)}, {32, RGB(30, 60, 30)}};
  // The 24-bit picture is turned grey by the mean of its channels, (30 + 60 + 30) / 3 = 40. The
  // 32-bit one, 0xFF1E3C1E, comes out in its own colours.
  for (const Case& c : cases) {
    Fixture f(20, 10);
    f.control.SetState(0x00);
    COV_DIB pic;
    if (c.bpp == 24)
      Make24(pic, 20, 10, [](int, int) { return RGB(30, 60, 30); });
    else
      Make32(pic, 20, 10, [](int, int) { return 0xFF1E3C1Eu; });
    RECT all{0, 0, 20, 10};
    ASSERT_TRUE(f.look.SetStateBitmap(OVB_DIB_STANDARD, &pic, &all, &f.control));
    f.Draw([&] { f.look.DrawDisabled(&f.rc, &f.control); });
    EXPECT_EQ(f.canvas.At(3, 3), c.expected) << c.bpp;
    // The standard picture only stands in for the drawing; it does not become the current bitmap.
    EXPECT_EQ(f.look.CurrentBitmap.Get(), nullptr);
  }
  // Nothing drawn at all without bitmaps: not even the background colour.
  Fixture f(20, 10);
  f.look.BackgroundColor.Set(RGBAColor<short>(255, 255, 0, 255));
  Recorder r;
  f.look.AddListener(&r, 0);
  f.control.SetState(0x01);
  f.Draw([&] { f.look.DrawNormal(&f.rc, &f.control); });
  EXPECT_EQ(f.canvas.Raw(3, 3), 0xFF123456u);
  EXPECT_EQ(r.events, (std::vector<int>{1, 4}));  // background and icon events still fire, no text (0x80 clear)
  EXPECT_EQ(r.lastId, 42u);
}

TEST(ButtonLook, PreparedLookSkipsRedrawOnABufferedContext) {
  Fixture f(20, 10);
  // Only a buffered context still holds the last picture at the next drawing, which is what makes
  // skipping possible.
  f.rc.SetFlags(0);  // buffered
  f.rc.SetSize(COVSize<int>(20, 10));
  COV_DIB pic;
  Solid(pic, 20, 10, RGB(9, 99, 199));
  RECT all{0, 0, 20, 10};
  ASSERT_TRUE(f.look.SetStateBitmap(OVB_DIB_STANDARD, &pic, &all, &f.control));
  Recorder r;
  // The mask limits the recorder to background events, so their count equals the number of real
  // redraws. With a mask of 0, as in the grey test, icon events arrive too.
  f.look.AddListener(&r, OVBL_EV_BACKGROUND);
  auto draw = [&] {
    f.rc.BeginDraw(CDC::FromHandle(f.canvas.dc()));
    f.look.DrawNormal(&f.rc, &f.control);
    f.rc.EndDraw();
  };
  draw();
  // The look is still prepared from the first call, so this one adds no event.
  draw();
  EXPECT_EQ(r.events.size(), 1u);
  f.look.Invalidate(nullptr);
  draw();
  EXPECT_EQ(r.events.size(), 2u);
}

TEST(ButtonLook, FocusFrames) {
  // Dotted: exactly the edge pixels with odd x + y.
  {
    Fixture f(10, 6);
    // Bit 0x20 is the focus: the same drawing with state 0x01 gives no frame.
    f.control.SetState(0x21);
    f.Draw([&] { f.look.DrawNormal(&f.rc, &f.control); });
    for (int x = 0; x < 10; ++x)
      for (int y = 0; y < 6; ++y) {
        const bool edge = x == 0 || y == 0 || x == 9 || y == 5;
        // On 10 by 6 pixels (1, 0) is a dot, while (0, 0) and the opposite corner (9, 5), with a
        // sum of 14, stay background.
        const bool set = edge && ((x + y) & 1);
        EXPECT_EQ(f.canvas.At(x, y), set ? RGB(255, 255, 255) : RGB(0x12, 0x34, 0x56)) << x << "," << y;
      }
  }
  // No frame without focus, nor with OVB_NO_FOCUSFRAME.
  for (auto [state, style] : {std::pair<unsigned, unsigned>{0x01, 0}, {0x21, OVBL_NO_FOCUSFRAME}}) {
    Fixture f(10, 6);
    f.control.SetState(state);
    f.control.SetFlags(style);
    f.Draw([&] { f.look.DrawNormal(&f.rc, &f.control); });
    // (0, 1) has an odd sum, so it would be a dot if a dotted frame were drawn.
    EXPECT_EQ(f.canvas.At(0, 1), RGB(0x12, 0x34, 0x56));
  }
  // Default style (relative, solid) on 60 x 30, nBorder 2, corners 6: brackets of 10 x 2 and 2 x 5.
  Fixture f(60, 30);
  f.control.SetState(0x21);
  tagsOVBBorderStyle b;
  b.style = OVB_BST_DEFAULT;
  b.borderColor = RGB(0, 255, 0);
  f.look.SetBorderStyle(b);
  f.Draw([&] { f.look.DrawNormal(&f.rc, &f.control); });
  auto green = [&](int x, int y) { return f.canvas.At(x, y) == RGB(0, 255, 0); };
  int count = 0;
  // The whole canvas is counted, so a stray pixel anywhere breaks the test as surely as a missing
  // one.
  for (int x = 0; x < 60; ++x)
    for (int y = 0; y < 30; ++y) count += green(x, y);
  // four corners, each a 10x2 bar and a 2x5 bar overlapping in 2x2
  EXPECT_EQ(count, 4 * (20 + 10 - 4));
  // These are the outermost pixels of the bars. At the bottom right the long bar starts at 60 - 10
  // = 50 and 30 - 2 = 28, the short one at 60 - 2 = 58 and 30 - 5 = 25.
  EXPECT_TRUE(green(0, 0) && green(9, 1) && green(1, 4) && green(59, 29) && green(50, 28) && green(58, 25));
  // The next pixels past the ends of the two bars, and then the middle of the top edge, must be
  // free.
  EXPECT_FALSE(green(10, 0));
  EXPECT_FALSE(green(0, 5));
  EXPECT_FALSE(green(30, 0));
}

TEST(ButtonLook, MarkerWithBorder) {
  Fixture f(30, 20);
  f.control.SetState(0x01);
  // Right and bottom are exclusive, so the marker's last column is 14 and its last row is 9. The
  // border lies inside this rectangle.
  f.look.MarkerRect.Set(COVRect<int>(5, 4, 15, 10));
  f.look.MarkerStyle.Set(OVB_MST_BORDER);
  f.Draw([&] { f.look.DrawNormal(&f.rc, &f.control); });
  struct P {
    int x, y;
    COLORREF c;
  } points[] = {
      {7, 6, RGB(255, 0, 0)},          // inside: marker colour
      {5, 4, RGB(129, 130, 135)},      // top-left: dark
      {13, 5, RGB(129, 130, 135)},     // inner right edge
      {14, 5, RGB(0xF2, 0xF2, 0xF2)},  // outer right edge
      {7, 9, RGB(0xF2, 0xF2, 0xF2)},   // outer bottom edge
      {4, 4, RGB(0x12, 0x34, 0x56)},   // outside
  };
  for (const P& p : points) EXPECT_EQ(f.canvas.At(p.x, p.y), p.c) << p.x << "," << p.y;
}

TEST(ButtonLook, TextIsDrawnInTheStateColourOnlyWhenShown) {
  for (bool shown : {false, true}) {
    Fixture f(80, 24);
    f.control.SetText(CString(L"MMMM"));
    // Only bit 0x80 differs between the rounds, so any ink comes from showing the text.
    f.control.SetState(shown ? 0x81 : 0x01);
    f.look.TextColor.Set(RGBAColor<short>(255, 255, 255, 255));
    f.look.TextFormat.Set(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    auto lf = std::make_shared<LOGFONTW>();
    // A negative height asks for the height of the characters, without the font's internal
    // leading.
    lf->lfHeight = -16;
    lf->lfWeight = 700;
    wcscpy(lf->lfFaceName, L"DejaVu Sans");
    f.look.NormalFont.Set(lf);
    f.Draw([&] { f.look.DrawNormal(&f.rc, &f.control); });
    int white = 0;
    for (int x = 0; x < 80; ++x)
      for (int y = 0; y < 24; ++y) white += f.canvas.At(x, y) == RGB(255, 255, 255);
    // The lower bound is loose because smoothed glyph edges are not pure white and so do not
    // count.
    if (shown)
      EXPECT_GT(white, 20);
    else
      EXPECT_EQ(white, 0);
  }
}

// A rotated caption goes through GDI+: the line of text is tilted (its ink
// covers many more rows than the level line) and keeps the state colour.
TEST(ButtonLook, RotatedTextIsDrawnTiltedThroughGdiPlus) {
  // Returns the number of canvas rows that hold ink and hands back the ink pixels through the
  // pointer. A tilted line spreads about the same ink over more rows.
  auto inkRows = [](int rotation, int* inkPixels) {
    Fixture f(200, 120);
    f.control.SetText(CString(L"MMMMMMMMMM"));
    f.control.SetState(0x81);
    f.look.TextColor.Set(RGBAColor<short>(255, 255, 255, 255));
    f.look.TextFormat.Set(DT_LEFT | DT_TOP | DT_SINGLELINE);
    f.look.TextAngle.Set(rotation);
    auto lf = std::make_shared<LOGFONTW>();
    lf->lfHeight = -14;
    lf->lfWeight = 700;
    wcscpy(lf->lfFaceName, L"DejaVu Sans");
    f.look.NormalFont.Set(lf);
    f.Draw([&] { f.look.DrawNormal(&f.rc, &f.control); });
    int rows = 0;
    *inkPixels = 0;
    for (int y = 0; y < 120; ++y) {
      int inRow = 0;
      for (int x = 0; x < 200; ++x) {
        const COLORREF p = f.canvas.At(x, y);
        // A threshold instead of pure white also takes in most of a smoothed stroke, while the
        // dark background stays far below it.
        if (GetRValue(p) > 200 && GetGValue(p) > 200 && GetBValue(p) > 200) ++inRow;
      }
      *inkPixels += inRow;
      rows += inRow > 0;
    }
    return rows;
  };
  int levelInk = 0, tiltedInk = 0;
  const int level = inkRows(0, &levelInk);
  const int tilted = inkRows(20, &tiltedInk);
  // Checked for both drawings, so that a few scattered pixels over many rows cannot pass for a
  // tilted line.
  EXPECT_GT(levelInk, 40);
  EXPECT_GT(tiltedInk, 40);
  EXPECT_LE(level, 16);
  // If the level line covers 11 rows, the tilted one must cover at least 24.
  EXPECT_GT(tilted, level + 12) << "level " << level << " tilted " << tilted;
}

// With the markup flag the caption goes through the marked-up text document:
// drawn in the markup's own colour (black), centred by the text format, and
// laid out once for the life of the document.
TEST(ButtonLook, MarkupCaptionsAreDrawnByTheMarkupDocument) {
  Fixture f(120, 24);
  // The ampersand and the angle brackets are special in XML, so the caption would not be
  // well-formed if it were put into a markup text as it stands.
  f.control.SetText(CString(L"A & <B>"));
  f.control.SetState(0x81);
  f.control.SetExtendedFlags(OVBL_XFLG_MARKUPTEXTFORMAT);
  // White is the colour of a plainly drawn caption, so a single white pixel gives away that the
  // markup was bypassed.
  f.look.TextColor.Set(RGBAColor<short>(255, 255, 255, 255));
  f.look.TextFormat.Set(DT_CENTER);
  auto lf = std::make_shared<LOGFONTW>();
  lf->lfHeight = -14;
  wcscpy(lf->lfFaceName, L"DejaVu Sans");
  f.look.NormalFont.Set(lf);
  f.Draw([&] { f.look.DrawNormal(&f.rc, &f.control); });
  auto inkOf = [](const Canvas& c, int* left, int* right) {
    int dark = 0, white = 0;
    *left = c.width(), *right = 0;
    for (int y = 0; y < c.height(); ++y)
      for (int x = 0; x < c.width(); ++x) {
        const COLORREF p = c.At(x, y);
        if (p == RGB(255, 255, 255)) ++white;
        // Ink must be darker than the background in all three channels, which keeps untouched
        // pixels out of the count.
        if (GetRValue(p) < 0x12 && GetGValue(p) < 0x34 && GetBValue(p) < 0x56) {
          ++dark;
          *left = std::min(*left, x), *right = std::max(*right, x + 1);
        }
      }
    // Any white pixel turns the result into -1, which fails the caller's lower bound.
    return white == 0 ? dark : -1;
  };
  int left = 0, right = 0;
  EXPECT_GT(inkOf(f.canvas, &left, &right), 20);  // black markup text, no plain white caption
  // right is one past the last ink column, so ink in columns 40 to 79 leaves margins of 40 and 40.
  // The 3 pixels of tolerance allow for the blank space beside the glyphs.
  EXPECT_LE(std::abs(left - (120 - right)), 3) << left << " " << right;
}

TEST(ButtonLook, ContentSize) {
  COV_ControlBase control;
  control.SetSize(33, 17);
  control.SetText(CString(L"Hi"));
  COV_UniButtonGUIBase look;
  control.SetState(0x01);  // text not shown
  // While no text is shown, the content size is simply the control's own size.
  EXPECT_EQ(look.GetContentSize(&control), COVSize<int>(33, 17));
  EXPECT_EQ(look.GetContentSize(nullptr), COVSize<int>(0, 0));
  control.SetState(0x81);
  look.MinTextExtent.Set(COVSize<int>(40, 0));
  look.TextOffset.Set(COVRect<int>(3, 1, 4, 2));
  const COVSize<int> size = look.GetContentSize(&control);
  // The short caption is widened to the minimum of 40 before the left and right offsets are added,
  // giving 47.
  EXPECT_EQ(size.cx, 40 + 3 + 4);
  // The minimum height is 0, so anything above the offsets 1 + 2 = 3 is the text's own height.
  EXPECT_GT(size.cy, 3);
  look.MinTextExtent.Set(COVSize<int>(0, 0));
  look.MaxTextExtent.Set(COVSize<int>(5, 4));
  // The maximum caps the text alone and the offsets come on top: 5 + 7 = 12 wide and 4 + 3 = 7
  // high.
  EXPECT_EQ(look.GetContentSize(&control), COVSize<int>(5 + 7, 4 + 3));
}

}  // namespace
