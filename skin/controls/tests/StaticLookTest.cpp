/*
 * Exercises the drawing and measuring behaviour of COV_StaticGUIBase by painting a control into an
 * in-memory canvas. The look's decisions show up in two ways: as pixels read back from the canvas,
 * and as listener calls captured by Recorder. Fixture wires canvas, control, look, drawing context
 * and recorder together, and a test sets flags and properties before calling Draw, which brackets
 * the look's drawing between BeginDraw and EndDraw. Because Recorder claims the text by default,
 * many tests check format, rectangle and colour without rendering a glyph. CalcTextSize,
 * FitTextToWidth and BuildGenericBackground are called directly instead.
 */
#include "skin/controls/StaticLook.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <vector>

#include "platform/win32/controls/Controls.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/user/SystemMetrics.h"
#include "skin/drawing/tests/BitmapTestUtil.h"

namespace {

using skintest::Canvas;

// Builds the shared LOGFONT that the font properties accept. The height is negated because GDI
// reads a negative lfHeight as character height, without internal leading. Callers may keep the
// pointer: the look shares the object, so changes it makes are visible through it.
COVLogFontPtr MakeFont(int height) {
  auto lf = std::make_shared<LOGFONTW>();
  lf->lfHeight = -height;
  lf->lfWeight = 400;
  wcscpy(lf->lfFaceName, L"DejaVu Sans");
  return lf;
}

// Snapshot of one text notification. The values are copied out during the callback, so they can
// still be checked after the draw has ended.
struct TextCall {
  std::wstring text;
  UINT format;
  bool textOut;
  RECT rect;
  COLORREF color;
  int graphicsMode;
};

// Records every notification; may take over the text or icon drawing.
class Recorder : public COV_StaticGUIBaseListener {
 public:
  // Also fires on a draw that skipped the painting, so this count can run ahead of the text calls.
  void OnAfterDraw(COV_Sender& sender, IOVMemoryRC*) override {
    ++afterDraws;
    lastId = sender.GetId();
  }
  // Counts the offer even when it returns false, in which case the look goes on to draw the icon
  // itself.
  bool OnDrawIcon(COV_Sender&, IOVMemoryRC*, HICON, RECT) override {
    ++icons;
    return takeIcon;
  }
  bool OnDrawText(COV_Sender&, COVStaticTextDrawInfo& info) override {
    // The graphics mode has to be read here, while the text is being drawn, because the look puts
    // the old mode back before Draw returns.
    calls.push_back(TextCall{info.text, info.format, info.textOutMode, info.rect, info.color.ToColorRef(),
                             GetGraphicsMode(info.rc->GetDC()->GetSafeHdc())});
    // True tells the look that the text is handled, so nothing is rendered. Tests that need real
    // glyphs set takeText to false first.
    return takeText;
  }
  int afterDraws = 0, icons = 0;
  UINT lastId = 0;
  bool takeText = true, takeIcon = false;
  std::vector<TextCall> calls;
};

struct Fixture {
  // The fill colour doubles as a marker: a pixel that still reads RGB(0x12, 0x34, 0x56) was not
  // painted.
  Fixture(int w = 120, int h = 30) : canvas(w, h, 0xFF123456) {
    control.SetSize(w, h);
    control.SetText(CString(L"Hello"));
    control.SetId(77);
    look.AddListener(&recorder, 0);
    // With the direct flag each Draw repaints, whether or not the look is still valid. The
    // buffering test clears it to see skipped repaints.
    rc.SetFlags(OVRC_FLAG_DIRECT);
  }
  void Draw(bool disabled = false) {
    rc.BeginDraw(CDC::FromHandle(canvas.dc()));
    if (disabled)
      look.DrawDisabled(&rc, &control);
    else
      look.DrawNormal(&rc, &control);
    rc.EndDraw();
  }
  Canvas canvas;
  COV_ControlBase control;
  COV_StaticGUIBase look;
  COVControlRC rc;
  Recorder recorder;
};

TEST(StaticLook, NewLookValues) {
  COV_StaticGUIBase look;
  EXPECT_EQ(look.Alpha.Get(), 255);
  // All bits set is the marker for "no stored format"; the look then derives one from the
  // control's option flags.
  EXPECT_EQ(look.TextFormat.Get(), 0xFFFFFFFFu);
  EXPECT_EQ(look.TextAngle.Get(), 0);
  EXPECT_EQ(look.TextColor.Get(), RGBAColor<short>(0, 0, 0, 255));
  EXPECT_EQ(look.BackgroundColor.Get(), RGBAColor<short>(0, 0, 0, 255));
  EXPECT_FALSE(look.IsValid());  // a new look draws on its first paint
  const COVGenericOptionsPtr o = look.GenericOptions.Get();
  ASSERT_TRUE(o);
  EXPECT_EQ(o->type, 1);
  EXPECT_EQ(o->borders.left, 10);
  EXPECT_EQ(o->borders.right, 10);
  EXPECT_EQ(o->left, 4);
  EXPECT_EQ(o->top, 2);
  EXPECT_EQ(o->center, 1);
  EXPECT_EQ(o->transparency, 0xFF00FFu);
  EXPECT_EQ(look.Font.Get(), nullptr);
  // Null fonts are ignored.
  look.NormalFont.Set(nullptr);
  EXPECT_EQ(look.NormalFont.Get(), nullptr);
  auto f = MakeFont(12);
  look.NormalFont.Set(f);
  EXPECT_EQ(look.NormalFont.Get(), f);  // shared, not copied
}

// Checks how the DrawText format is chosen. A stored format wins over the flags, so {M, 0, 0x25}
// yields 0x25, except with OVS_SCROLL_STRING, where the flags decide again and S | M yields 0x51.
TEST(StaticLook, DerivedTextFormats) {
  struct Case {
    unsigned options;
    unsigned style;
    unsigned stored;
    UINT want;
  };
  const unsigned P = OVS_DRAW_PATH_TEXT, M = OVS_MULTILINE, L = OVS_TEXTALIGN_LEFT, C = OVS_TEXTALIGN_CENTER,
                 R = OVS_TEXTALIGN_RIGHT, N = OVS_NO_PREFIX, G = OVS_GETTEXT, S = OVS_SCROLL_STRING;
  const unsigned D = 0xFFFFFFFF;
  // Path text beats multi-line, and centre beats both right and left. Multi-line text without an
  // alignment flag is centred (0x51), while plain text without one yields 0. With OVS_GETTEXT the
  // SS_ style supplies the alignment. The other bits add up: 0x4024 with DT_RIGHT (2) is 0x4026,
  // and 0x51 with DT_NOPREFIX (0x800) is 0x851.
  const Case cases[] = {
      {P, 0, D, 0x4024},         {P | R, 0, D, 0x4026},     {P | C, 0, D, 0x4025},     {P | L, 0, D, 0x4024},
      {P | C | R, 0, D, 0x4025}, {M, 0, D, 0x51},           {M | N, 0, D, 0x851},      {M | L, 0, D, 0x50},
      {M | R, 0, D, 0x52},       {M | C | L, 0, D, 0x51},   {M | G, SS_RIGHT, D, 0x52}, {M | G, SS_CENTER, D, 0x51},
      {M | G, SS_LEFT, D, 0x50}, {M | G, SS_SIMPLE, D, 0x50}, {P | M, 0, D, 0x4024},    {0, 0, D, 0},
      {N, 0, D, DT_NOPREFIX},    {C, 0, D, DT_CENTER},      {R, 0, D, DT_RIGHT},       {C | L, 0, D, DT_CENTER},
      {L, 0, D, 0},              {0, 0, 0x25, 0x25},        {M, 0, 0x25, 0x25},        {S, 0, 0x25, 0},
      {S | M, 0, 0x25, 0x51},    {S | C | N, 0, 0x25, DT_CENTER | DT_NOPREFIX},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps flags, style and stored format from leaking into the next
    // one.
    Fixture f;
    f.control.SetFlags(c.options);
    f.control.SetStyle(c.style);
    f.look.TextFormat.Set(c.stored);
    f.Draw();
    // Must be an ASSERT, since the following lines index the first call.
    ASSERT_EQ(f.recorder.calls.size(), 1u) << std::hex << c.options;
    EXPECT_EQ(f.recorder.calls[0].format, c.want) << std::hex << c.options << " style " << c.style << " stored "
                                                   << c.stored;
    EXPECT_FALSE(f.recorder.calls[0].textOut);
  }
}

TEST(StaticLook, ThreeDTextOffersTheShadowFirst) {
  Fixture f;
  f.control.SetFlags(OVS_3DTEXT);
  f.look.TextColor.Set(RGBAColor<short>(10, 20, 30, 255));
  f.Draw();
  ASSERT_EQ(f.recorder.calls.size(), 2u);
  // The shadow pass is the one with textOut set. The front text follows in TextColor, so a
  // listener that paints both in order gets the text on top.
  EXPECT_TRUE(f.recorder.calls[0].textOut);
  EXPECT_FALSE(f.recorder.calls[1].textOut);
  EXPECT_EQ(f.recorder.calls[1].color, RGB(10, 20, 30));
  // Multi-line text has no shadow.
  Fixture m;
  m.control.SetFlags(OVS_3DTEXT | OVS_MULTILINE);
  m.Draw();
  EXPECT_EQ(m.recorder.calls.size(), 1u);
}

TEST(StaticLook, TextRectangleUsesOffsetAndMargins) {
  Fixture f(100, 40);
  f.look.TextOffset.Set(COVRect<int>(1, 2, 3, 4));
  f.control.SetRect(5, 6, 7, 8);
  f.control.SetFlags(OVS_MULTILINE);
  f.Draw();
  ASSERT_EQ(f.recorder.calls.size(), 1u);
  // The control's rectangle acts as margins added to the look's offset: left 5 + 1 = 6, top 6 + 2
  // = 8, right 100 - 7 - 3 = 90, bottom 40 - 8 - 4 = 28.
  const RECT r = f.recorder.calls[0].rect;
  EXPECT_EQ(r.left, 6);
  EXPECT_EQ(r.top, 8);
  EXPECT_EQ(r.right, 100 - 7 - 3);
  EXPECT_EQ(r.bottom, 40 - 8 - 4);
}

TEST(StaticLook, Backgrounds) {
  struct Case {
    unsigned options;
    COLORREF want;
  };
  // Black wins when both the black and the user flag are set.
  const Case cases[] = {
      {0, RGB(192, 192, 192)},                         // the stock light-grey brush
      {OVS_NO_BACKGRND, RGB(0x12, 0x34, 0x56)},        // left alone
      {OVS_BLACK_BACKGRND, RGB(0, 0, 0)},
      {OVS_USER_BACKGRND, RGB(1, 200, 3)},
      {OVS_USER_BACKGRND | OVS_BLACK_BACKGRND, RGB(0, 0, 0)},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.control.SetFlags(c.options);
    // The alpha of 7 does not weaken the fill: the expected pixel is the full RGB(1, 200, 3).
    f.look.BackgroundColor.Set(RGBAColor<short>(1, 200, 3, 7));
    f.Draw();
    EXPECT_EQ(f.canvas.At(5, 5), c.want) << std::hex << c.options;
    // (119, 29) is the last pixel of the 120 x 30 canvas, so the fill has to reach the far corner.
    EXPECT_EQ(f.canvas.At(119, 29), c.want) << std::hex << c.options;
  }
}

TEST(StaticLook, BackgroundBitmapIsStretchedAndOnlyReleasedWhenReplaced) {
  Fixture f(40, 20);
  auto bitmap = std::make_shared<COV_DIB>();
  // Stretched from 4 x 2 to 40 x 20, each source column covers about ten pixels, so x = 2 falls in
  // the red half and x = 37 in the blue one. Both samples keep away from the seam at 20.
  skintest::Make24(*bitmap, 4, 2, [](int x, int) { return x < 2 ? RGB(250, 0, 0) : RGB(0, 0, 250); });
  f.look.BackgroundBitmap.Set(bitmap);
  f.Draw();
  EXPECT_EQ(f.canvas.At(2, 10), RGB(250, 0, 0));
  EXPECT_EQ(f.canvas.At(37, 10), RGB(0, 0, 250));
  COV_DIBPtr other = bitmap;
  // Replacing the bitmap drops only the look's reference. The pixels must survive because other
  // code may still hold the same pointer.
  f.look.BackgroundBitmap.Set(std::make_shared<COV_DIB>());
  EXPECT_FALSE(other->IsEmpty());  // the other holder keeps its pixels
  EXPECT_EQ(other->GetWidth(), 4);
}

TEST(StaticLook, BufferedCleanLookOnlyFiresAfterDraw) {
  Fixture f;
  // Clearing the direct flag lets the look skip painting while IsValid holds. The text call count
  // tells a real repaint from a skipped one, as afterDraws rises either way.
  f.rc.SetFlags(0);
  f.rc.SetSize(COVSize<int>(120, 30));
  f.Draw();
  EXPECT_EQ(f.recorder.calls.size(), 1u);
  EXPECT_EQ(f.recorder.afterDraws, 1);
  EXPECT_EQ(f.recorder.lastId, 77u);
  EXPECT_TRUE(f.look.IsValid());
  f.Draw();
  EXPECT_EQ(f.recorder.calls.size(), 1u);  // nothing drawn again
  EXPECT_EQ(f.recorder.afterDraws, 2);
  f.look.ScrollOffset.Set(3);  // any setter makes it draw again
  EXPECT_FALSE(f.look.IsValid());
  f.Draw();
  EXPECT_EQ(f.recorder.calls.size(), 2u);
  // Invalidation alone is enough to force a repaint; no property has to change.
  f.look.Invalidate(nullptr);
  f.Draw();
  EXPECT_EQ(f.recorder.calls.size(), 3u);
  // An unbuffered context always draws.
  f.rc.SetFlags(OVRC_FLAG_DIRECT);
  // Two draws raise the count from 3 to 5 although nothing changed between them.
  f.Draw();
  f.Draw();
  EXPECT_EQ(f.recorder.calls.size(), 5u);
}

// A colour is switched only together with its font. If the state asks for a font that was not set,
// the previous font and colour stay in use.
TEST(StaticLook, StateSelectsFontAndColour) {
  Fixture f;
  f.look.TextColor.Set(RGBAColor<short>(1, 1, 1, 255));
  f.look.ActiveTextColor.Set(RGBAColor<short>(2, 2, 2, 255));
  f.look.DisabledTextColor.Set(RGBAColor<short>(3, 3, 3, 255));
  struct Step {
    bool setNormal, setActive, setDisabled;
    unsigned state;
    bool disabled;
    COLORREF want;
  };
  // The steps run on one fixture, so their order matters: fonts set in one step remain for the
  // later ones. The fourth step, for example, still shows the active colour only because the third
  // selected it.
  const Step steps[] = {
      {false, false, false, 0, false, RGB(1, 1, 1)},   // no font at all: the initial (normal) colour
      {false, false, false, 0x200, false, RGB(1, 1, 1)},
      {false, true, false, 0x200, false, RGB(2, 2, 2)},
      {false, false, false, 0, false, RGB(2, 2, 2)},   // no normal font: the active colour stays
      {true, false, false, 0, false, RGB(1, 1, 1)},
      {false, false, false, 0, true, RGB(1, 1, 1)},    // no disabled font yet
      {false, false, true, 0, true, RGB(3, 3, 3)},
      {false, false, false, 0x200, false, RGB(2, 2, 2)},
  };
  for (const Step& s : steps) {
    if (s.setNormal) f.look.NormalFont.Set(MakeFont(12));
    if (s.setActive) f.look.ActiveFont.Set(MakeFont(14));
    if (s.setDisabled) f.look.DisabledFont.Set(MakeFont(10));
    f.control.SetState(s.state);
    // Dropping the earlier calls keeps index 0 pointing at this step's text.
    f.recorder.calls.clear();
    f.Draw(s.disabled);
    ASSERT_EQ(f.recorder.calls.size(), 1u);
    EXPECT_EQ(f.recorder.calls[0].color, s.want);
  }
  EXPECT_NE(f.look.Font.Get(), nullptr);
}

// TextAngle is in degrees but LOGFONT counts tenths of a degree, so 45 becomes 450. The value is
// written into the shared LOGFONT, which is why the test's own pointer shows it.
TEST(StaticLook, TextAngleRotatesTheFontAndUsesAdvancedMode) {
  Fixture f;
  auto font = MakeFont(12);
  f.look.NormalFont.Set(font);
  f.look.TextAngle.Set(45);
  f.Draw();
  EXPECT_EQ(font->lfEscapement, 450);
  EXPECT_EQ(font->lfOrientation, 450);
  ASSERT_EQ(f.recorder.calls.size(), 1u);
  EXPECT_EQ(f.recorder.calls[0].graphicsMode, GM_ADVANCED);
  EXPECT_NE(GetGraphicsMode(f.canvas.dc()), GM_ADVANCED);  // restored
  // With an angle of 0 the look leaves the graphics mode alone.
  Fixture g;
  g.Draw();
  EXPECT_NE(g.recorder.calls[0].graphicsMode, GM_ADVANCED);
}

TEST(StaticLook, TextIsDrawnWhenNoListenerTakesIt) {
  Fixture f(120, 30);
  f.recorder.takeText = false;
  f.look.NormalFont.Set(MakeFont(14));
  f.look.TextColor.Set(RGBAColor<short>(0, 0, 250, 255));
  f.control.SetFlags(OVS_NO_BACKGRND | OVS_TEXTALIGN_LEFT);
  // The stored format replaces the one that would be derived from the flags, so this text is a
  // single line centred vertically.
  f.look.TextFormat.Set(DT_SINGLELINE | DT_VCENTER);
  f.Draw();
  // The untouched background has blue 0x56 (86) and red 0x12 (18), so it fails the blue > 150 test
  // and only text pixels are counted. The thresholds leave room for antialiased edges.
  int blue = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x)
      if (GetBValue(f.canvas.At(x, y)) > 150 && GetRValue(f.canvas.At(x, y)) < 60) ++blue;
  EXPECT_GT(blue, 20);
}

TEST(StaticLook, TruncationEndsWithDots) {
  Fixture f(60, 20);
  f.look.NormalFont.Set(MakeFont(12));
  f.control.SetText(CString(L"A rather long caption for a small static"));
  f.control.SetFlags(OVS_TRUNCATE_STRING);
  f.Draw();
  ASSERT_EQ(f.recorder.calls.size(), 1u);
  const std::wstring t = f.recorder.calls[0].text;
  // Guards the next line: size() - 3 is unsigned and would wrap around for a shorter string,
  // making substr throw.
  ASSERT_GE(t.size(), 3u);
  EXPECT_EQ(t.substr(t.size() - 3), L"...");
  EXPECT_LT(t.size(), 20u);
  // It fits now: measured with the same font.
  f.rc.BeginDraw(CDC::FromHandle(f.canvas.dc()));
  // After a draw, Font holds the font that was selected for it, so the width is measured just as
  // the look measured it. The old object goes back in before EndDraw.
  HGDIOBJ old = SelectObject(f.canvas.dc(), f.look.Font.Get()->GetSafeHandle());
  SIZE s{};
  GetTextExtentPoint32W(f.canvas.dc(), t.c_str(), static_cast<int>(t.size()), &s);
  SelectObject(f.canvas.dc(), old);
  f.rc.EndDraw();
  EXPECT_LT(s.cx, 60);
  // A short text is left alone.
  Fixture g(200, 20);
  g.control.SetText(CString(L"Short"));
  g.control.SetFlags(OVS_TRUNCATE_STRING);
  g.Draw();
  EXPECT_EQ(g.recorder.calls[0].text, L"Short");
}

// Shortening stops at four characters even if the text is still too wide. With the ellipsis, three
// of the four are dots, hence "A..." against "ABCD".
TEST(StaticLook, FitTextToWidthKeepsFourCharactersInATooNarrowControl) {
  struct Case {
    bool ellipsis;
    const wchar_t* expected;
  } cases[] = {{true, L"A..."}, {false, L"ABCD"}};
  for (const Case& c : cases) {
    Fixture f(2, 20);
    f.rc.BeginDraw(CDC::FromHandle(f.canvas.dc()));
    // The text is shortened in place, so it has to be a writable array and start afresh for each
    // case.
    wchar_t text[] = L"ABCDEFGH";
    FitTextToWidth(&f.rc, &f.control, text, c.ellipsis);
    f.rc.EndDraw();
    EXPECT_STREQ(text, c.expected) << c.ellipsis;
  }
  // A text that already fits stays as it is, with or without the flag.
  Fixture wide(400, 20);
  wide.rc.BeginDraw(CDC::FromHandle(wide.canvas.dc()));
  wchar_t text[] = L"ABCDEFGH";
  FitTextToWidth(&wide.rc, &wide.control, text, true);
  wide.rc.EndDraw();
  EXPECT_STREQ(text, L"ABCDEFGH");
}

// Checks the measured size against widths taken straight from GDI with the same LOGFONT, so the
// expectations hold whatever font the system substitutes.
TEST(StaticLook, CalcTextSize) {
  Canvas canvas(10, 10);
  CDC* dc = CDC::FromHandle(canvas.dc());
  auto font = MakeFont(14);
  HFONT measureFont = CreateFontIndirectW(font.get());
  HGDIOBJ old = SelectObject(canvas.dc(), measureFont);
  auto width = [&](const wchar_t* s) {
    SIZE z{};
    GetTextExtentPoint32W(canvas.dc(), s, static_cast<int>(wcslen(s)), &z);
    return static_cast<int>(z.cx);
  };
  const int iWidth = width(L"iiiiiiii"), wWidth = width(L"WWWWW");
  SIZE line{};
  GetTextExtentPoint32W(canvas.dc(), L"Hello", 5, &line);
  // The font must be out of the device context before it is deleted, and the context is used again
  // below.
  SelectObject(canvas.dc(), old);
  DeleteObject(measureFont);
  ASSERT_GT(wWidth, iWidth);  // the wider line in pixels has fewer characters

  COV_ControlBase control;
  COV_StaticGUIBase look;
  look.NormalFont.Set(font);
  // Starting at -1 proves that the call writes a zero size when the context is null, rather than
  // leaving the output alone.
  COVSize<int> size(-1, -1);
  look.CalcTextSize(&size, nullptr, &control);
  EXPECT_EQ(size, COVSize<int>(0, 0));
  look.CalcTextSize(&size, dc, nullptr);
  EXPECT_EQ(size, COVSize<int>(0, 0));

  control.SetText(CString(L"Hello"));
  look.CalcTextSize(&size, dc, &control);
  EXPECT_EQ(size, COVSize<int>(line.cx, line.cy));
  look.TextOffset.Set(COVRect<int>(1, 2, 3, 4));
  look.CalcTextSize(&size, dc, &control);
  // The offset widens the result by left + right (1 + 3) and heightens it by top + bottom (2 + 4).
  EXPECT_EQ(size, COVSize<int>(line.cx + 4, line.cy + 6));
  look.TextOffset.Set(COVRect<int>());
  look.MinTextExtent.Set(COVSize<int>(500, 100));
  look.CalcTextSize(&size, dc, &control);
  EXPECT_EQ(size, COVSize<int>(500, 100));
  // A zero extent means no limit, so resetting it keeps the minimum from affecting the maximum
  // check that follows.
  look.MinTextExtent.Set(COVSize<int>());
  look.MaxTextExtent.Set(COVSize<int>(10, 5));
  look.CalcTextSize(&size, dc, &control);
  EXPECT_EQ(size, COVSize<int>(10, 5));
  look.MaxTextExtent.Set(COVSize<int>());

  control.SetFlags(OVS_MULTILINE);
  control.SetText(CString(L"WWWWW\niiiiiiii"));
  look.CalcTextSize(&size, dc, &control);
  // The line to measure is picked by character count: eight narrow letters are chosen over five
  // wide ones, even though the W line takes more pixels.
  EXPECT_EQ(size.cx, iWidth);  // the line with more characters, not the wider one
  EXPECT_GE(size.cy, 2 * line.cy);
  // A non-zero maximum width limits it; the longest word ("a") does not raise it.
  control.SetText(CString(L"a b c d e f g h\nx"));
  // Only the width is limited here; the zero height leaves the vertical size free.
  look.MaxTextExtent.Set(COVSize<int>(10, 0));
  look.CalcTextSize(&size, dc, &control);
  EXPECT_EQ(size.cx, 10);
  // ... but a longer word does.
  control.SetText(CString(L"a b c d e f g h\niiiiiiii"));
  look.CalcTextSize(&size, dc, &control);
  EXPECT_EQ(size.cx, iWidth);
}

// Kinds 1 to 3 build a bitmap and other values fail. On those failures the destination has already
// been emptied, so a caller cannot count on its old contents.
TEST(StaticLook, BuildGenericBackgroundKinds) {
  COV_ControlBase control;
  control.SetSize(30, 12);
  COV_StaticGUIBase look;
  COV_DIB source;
  skintest::Make24(source, 40, 8, [](int x, int) { return RGB(x * 5, 0, 0); });
  COV_DIB destination;
  skintest::Make24(destination, 3, 3, [](int, int) { return RGB(1, 2, 3); });
  struct Case {
    int kind;
    bool ok;
    unsigned flags;
    int width, height;
  };
  // Normally the result takes the control's size, 30 x 12. With OVS_BITMAP_SIZE, kind 3 takes its
  // height from the source rows 1 to 7, giving 7 - 1 = 6.
  const Case cases[] = {{1, true, 0, 30, 12}, {2, true, 0, 30, 12}, {3, true, 0, 30, 12},
                        {3, true, OVS_BITMAP_SIZE, 30, 6},  {0, false, 0, -1, 1}, {4, false, 0, -1, 1}};
  for (const Case& c : cases) {
    // Get hands out the look's own options object, so this assignment changes the look directly,
    // without a setter.
    look.GenericOptions.Get()->type = static_cast<SHORT>(c.kind);
    control.SetFlags(c.flags);
    EXPECT_EQ(look.BuildGenericBackground(&destination, &source, 0, 1, 40, 7, &control), c.ok) << c.kind;
    EXPECT_EQ(destination.GetWidth(), c.width) << c.kind;  // emptied first (width -1)
    if (c.ok) {
      EXPECT_EQ(destination.GetHeight(), c.height) << c.kind;
    }
  }
  EXPECT_FALSE(look.BuildGenericBackground(nullptr, &source, 0, 0, 1, 1, &control));
  look.GenericOptions.Set(nullptr);
  EXPECT_FALSE(look.BuildGenericBackground(&destination, &source, 0, 0, 1, 1, &control));
}

TEST(StaticLook, IconListenerMayTakeOver) {
  Fixture f;
  f.recorder.takeIcon = true;
  f.look.Icon.Set(reinterpret_cast<HICON>(1));  // never drawn: the listener takes it
  f.look.IconRect.Set(COVRect<int>(1, 2, 3, 4));
  f.Draw();
  EXPECT_EQ(f.recorder.icons, 1);
}

// Markup is rendered by the look even though Recorder would claim plain text, because the listener
// is not asked.
TEST(StaticLook, MarkupTextBypassesThePlainTextPath) {
  Fixture f(100, 30);
  f.control.SetFlags(OVS_FLG_MARKUPTEXTFORMAT | OVS_NO_BACKGRND);
  f.control.SetText(CString(L"<b>Mark</b>"));
  f.look.NormalFont.Set(MakeFont(14));
  f.look.TextOffset.Set(COVRect<int>(50, 0, 0, 0));
  f.look.TextFormat.Set(DT_SINGLELINE);
  f.Draw();
  EXPECT_TRUE(f.recorder.calls.empty());  // no text notification for markup
  // Without a background fill, a pixel that differs from the canvas colour must come from the
  // markup. None may appear left of x = 50, which shows that the text offset is honoured.
  int left = 0, right = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x)
      if (f.canvas.At(x, y) != RGB(0x12, 0x34, 0x56)) (x < 50 ? left : right)++;
  EXPECT_EQ(left, 0);
  EXPECT_GT(right, 10);
}

// Alpha text is requested either by the context's alpha mode or by a 32-bit background bitmap; a
// 24-bit bitmap does not trigger it.
TEST(StaticLook, AlphaModeAndAlphaBitmapsUseAlphaText) {
  struct Case {
    bool alphaMode;
    int bitmapDepth;  // 0: none
    bool want;
  };
  const Case cases[] = {{false, 0, false}, {true, 0, true}, {false, 24, false}, {false, 32, true}};
  for (const Case& c : cases) {
    Fixture f;
    f.rc.SetFlags(c.alphaMode ? (OVRC_FLAG_DIRECT | OVRC_FLAG_ALPHA) : OVRC_FLAG_DIRECT);
    if (c.alphaMode) f.rc.SetAlphaMode(true);
    if (c.bitmapDepth) {
      auto bitmap = std::make_shared<COV_DIB>();
      ASSERT_TRUE(bitmap->Create(4, 4, c.bitmapDepth, 0));
      f.look.BackgroundBitmap.Set(bitmap);
    }
    // Starts as the opposite of the expected value, so the check also fails if the probe is not
    // called at all.
    bool alphaText = !c.want;
    class Probe : public COV_StaticGUIBaseListener {
     public:
      explicit Probe(bool* out) : out_(out) {}
      void OnAfterDraw(COV_Sender&, IOVMemoryRC*) override {}
      bool OnDrawIcon(COV_Sender&, IOVMemoryRC*, HICON, RECT) override { return false; }
      bool OnDrawText(COV_Sender&, COVStaticTextDrawInfo& info) override {
        *out_ = info.alphaText;
        return true;
      }
      bool* out_;
    } probe(&alphaText);
    f.look.RemoveListener(&f.recorder);
    f.look.AddListener(&probe, 0);
    f.Draw();
    EXPECT_EQ(alphaText, c.want) << c.alphaMode << " " << c.bitmapDepth;
  }
}

TEST(StaticLook, TransparentBitmapLeavesMagentaOut) {
  Fixture f(4, 2);
  auto bitmap = std::make_shared<COV_DIB>();
  // Odd columns are magenta. The bitmap matches the 4 x 2 canvas, so no stretching mixes
  // neighbouring columns and exact colours can be compared.
  skintest::Make24(*bitmap, 4, 2, [](int x, int) { return x % 2 ? RGB(255, 0, 255) : RGB(9, 8, 7); });
  f.look.BackgroundBitmap.Set(bitmap);
  f.control.SetFlags(OVS_TRANSPARENT_BACKGRND);
  f.Draw();
  EXPECT_EQ(f.canvas.At(0, 0), RGB(9, 8, 7));
  EXPECT_EQ(f.canvas.At(1, 0), RGB(0x12, 0x34, 0x56));  // no grey fill with a bitmap, and magenta left out
  EXPECT_EQ(f.canvas.At(2, 1), RGB(9, 8, 7));
}

TEST(StaticLook, IconIsCentredOrStretched) {
  // A 4 x 4 black icon with a full AND mask of zeros (opaque).
  const BYTE andBits[4 * 4] = {0};
  const BYTE xorBits[4 * 4 * 4] = {0};
  HICON icon = CreateIcon(nullptr, 4, 4, 1, 32, andBits, xorBits);
  ASSERT_NE(icon, nullptr);
  // Without SS_CENTERIMAGE the icon fills the whole control, so both opposite corners turn black.
  Fixture stretched(20, 10);
  stretched.control.SetFlags(OVS_NO_BACKGRND);
  stretched.look.Icon.Set(icon);
  stretched.Draw();
  EXPECT_EQ(stretched.recorder.icons, 1);
  EXPECT_EQ(stretched.canvas.At(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(stretched.canvas.At(19, 9), RGB(0, 0, 0));
  Fixture centred(100, 100);
  centred.control.SetFlags(OVS_NO_BACKGRND);
  centred.control.SetStyle(SS_CENTERIMAGE);
  centred.look.Icon.Set(icon);
  centred.Draw();
  // First icon pixel when centred at the system icon size rather than the icon's own 4 x 4. With a
  // 32-pixel system icon, x is 50 - 16 - 1 = 33, and column 32 must still show the canvas colour.
  const int x = 50 - GetSystemMetrics(SM_CXICON) / 2 - 1, y = 50 - GetSystemMetrics(SM_CYICON) / 2 - 1;
  EXPECT_EQ(centred.canvas.At(x, y), RGB(0, 0, 0));
  EXPECT_EQ(centred.canvas.At(x - 1, y), RGB(0x12, 0x34, 0x56));
  EXPECT_EQ(centred.canvas.At(0, 0), RGB(0x12, 0x34, 0x56));
  // Both looks were given this same handle, so it is destroyed only after their draws are done.
  DestroyIcon(icon);
}

}  // namespace
