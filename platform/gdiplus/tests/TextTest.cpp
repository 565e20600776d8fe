// Text: families and fonts through the drawing layer's font engine,
// string layout (measure, alignment, wrapping, prefixes), drawing, rotated
// drawing and text outlines in paths.

#include <algorithm>
#include <thread>

#include "platform/gdiplus/tests/GdiplusTestUtil.h"
#include "platform/win32/gdi/WinGdi.h"

using namespace Gdiplus;
using namespace sonvera::gdiplus::testing;

using GdiPlusText = GdiPlusTest;

namespace {

// The bounding box of pixels with any alpha; empty when none.
Rect Ink(Bitmap& b) {
  // The starting values mark "nothing found yet": the minimums begin above any coordinate a test
  // bitmap can have, and the maximums begin at -1. The first inked pixel therefore replaces all
  // four, and a right edge still at -1 after the scan means a blank bitmap.
  int l = 1 << 30, t = 1 << 30, r = -1, btm = -1;
  for (UINT y = 0; y < b.GetHeight(); ++y)
    for (UINT x = 0; x < b.GetWidth(); ++x) {
      Color c;
      b.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &c);
      // Even the faintest antialiased pixel counts as ink, which is why the tests allow a pixel or
      // two of slack around their expected edges.
      if (c.GetA() == 0) continue;
      l = std::min(l, static_cast<int>(x));
      t = std::min(t, static_cast<int>(y));
      r = std::max(r, static_cast<int>(x));
      btm = std::max(btm, static_cast<int>(y));
    }
  if (r < 0) return Rect();
  // The maximums are the last inked pixels themselves, hence the + 1: ink from column 3 to column
  // 7 is 5 wide, and GetRight() gives 8, one past the ink.
  return Rect(l, t, r - l + 1, btm - t + 1);
}

// Measures on a throwaway 1x1 bitmap, which merely supplies a Graphics and does not limit the
// layout. The default layout of zero width and height leaves the text unbounded, so lines break
// just at newlines. A failed call is recorded as a test failure, yet the rectangle is still
// returned.
RectF Measure(const wchar_t* s, const Font& font, const StringFormat* fmt, RectF layout = RectF(0, 0, 0, 0),
              INT* lines = nullptr) {
  Bitmap b(1, 1);
  Graphics g(&b);
  RectF r;
  EXPECT_EQ(g.MeasureString(s, -1, &font, layout, fmt, &r, nullptr, lines), Ok);
  return r;
}

}  // namespace

TEST_F(GdiPlusText, FamiliesComeFromTheFontEngine) {
  FontFamily arial(L"Arial");
  ASSERT_EQ(arial.GetLastStatus(), Ok);
  WCHAR name[32];
  arial.GetFamilyName(name);
  EXPECT_STREQ(name, L"Arial");
  // Liberation Sans has Arial's metrics.
  EXPECT_EQ(arial.GetEmHeight(FontStyleRegular), 2048);
  // These are font design units on the 2048-unit em. Ascent and descent add up to 2288; the line
  // spacing of 2355 is 67 units more, so line height and cell height must not be interchanged in
  // the tests below.
  EXPECT_EQ(arial.GetCellAscent(FontStyleRegular), 1854);
  EXPECT_EQ(arial.GetCellDescent(FontStyleRegular), 434);
  EXPECT_EQ(arial.GetLineSpacing(FontStyleRegular), 2355);
  EXPECT_TRUE(arial.IsStyleAvailable(FontStyleBoldItalic));
  // An unknown name has to be reported through the status rather than replaced by a similar
  // family, so both the status and IsAvailable are checked.
  FontFamily missing(L"No Such Family Anywhere");
  EXPECT_EQ(missing.GetLastStatus(), FontFamilyNotFound);
  EXPECT_FALSE(missing.IsAvailable());
  const FontFamily* sans = FontFamily::GenericSansSerif();
  ASSERT_TRUE(sans && sans->IsAvailable());
  sans->GetFamilyName(name);
  EXPECT_GT(std::wcslen(name), 0u);
  EXPECT_TRUE(FontFamily::GenericSerif()->IsAvailable());
  EXPECT_TRUE(FontFamily::GenericMonospace()->IsAvailable());
}

TEST_F(GdiPlusText, FontSizesAndUnits) {
  FontFamily arial(L"Arial");
  Font points(&arial, 12, FontStyleBold);
  ASSERT_EQ(points.GetLastStatus(), Ok);
  EXPECT_EQ(points.GetSize(), 12.0f);
  EXPECT_EQ(points.GetUnit(), UnitPoint);
  EXPECT_EQ(points.GetStyle(), FontStyleBold);
  // Line height is the design line spacing scaled by em size over 2048: 2355 * 16 / 2048 is about
  // 18.4 pixels.
  EXPECT_NEAR(points.GetHeight(96.0f), 2355.0 * 16 / 2048, 1e-3);  // 12 pt = 16 px at 96 DPI
  Font pixels(&arial, 20, FontStyleRegular, UnitPixel);
  // A font sized in pixels needs no resolution to find its height, so a null Graphics is
  // acceptable here; the result is about 23.0.
  EXPECT_NEAR(pixels.GetHeight(static_cast<const Graphics*>(nullptr)), 2355.0 * 20 / 2048, 1e-3);
  // UnitDisplay is no valid unit for a font, and an em size of zero is refused in the same way;
  // both show up in the status of the constructed object.
  Font display(&arial, 10, FontStyleRegular, UnitDisplay);
  EXPECT_EQ(display.GetLastStatus(), InvalidParameter);
  Font zero(&arial, 0);
  EXPECT_EQ(zero.GetLastStatus(), InvalidParameter);
  LOGFONTW lf{};
  pixels.GetLogFontW(nullptr, &lf);
  // A negative lfHeight states the em height, a positive one the cell height, so the 20 pixel font
  // must come back as -20.
  EXPECT_EQ(lf.lfHeight, -20);
  EXPECT_STREQ(lf.lfFaceName, L"Arial");
}

TEST_F(GdiPlusText, FontFromLogfontOnADc) {
  HDC dc = CreateCompatibleDC(nullptr);
  // The two cases cover both signs of lfHeight. -20 is the em size itself, while 23 is a cell
  // height that has to be converted: 23 * 2048 / (1854 + 434) gives an em of about 20.59. Weight
  // 700 must turn into the bold style.
  struct Case {
    LONG height;
    LONG weight;
    double em;
    INT style;
  } cases[] = {{-20, 400, 20, FontStyleRegular}, {23, 700, 23.0 * 2048 / (1854 + 434), FontStyleBold}};
  for (const auto& c : cases) {
    LOGFONTW lf{};
    lf.lfHeight = c.height;
    lf.lfWeight = c.weight;
    std::wcscpy(lf.lfFaceName, L"Arial");
    Font f(dc, &lf);
    ASSERT_EQ(f.GetLastStatus(), Ok);
    EXPECT_NEAR(f.GetSize(), c.em, 1e-3);
    EXPECT_EQ(f.GetUnit(), UnitWorld);
    EXPECT_EQ(f.GetStyle(), c.style);
  }
  LOGFONTW lf{};
  lf.lfHeight = -15;
  std::wcscpy(lf.lfFaceName, L"Tahoma");
  HFONT hf = CreateFontIndirectW(&lf);
  HGDIOBJ old = SelectObject(dc, hf);
  Font fromDc(dc);
  ASSERT_EQ(fromDc.GetLastStatus(), Ok);
  EXPECT_NEAR(fromDc.GetSize(), 15, 1e-3);
  FontFamily fam;
  fromDc.GetFamily(&fam);
  WCHAR name[32];
  fam.GetFamilyName(name);
  EXPECT_STREQ(name, L"Tahoma");
  // The old font goes back into the DC before the delete, because GDI objects must not be deleted
  // while they are selected.
  SelectObject(dc, old);
  DeleteObject(hf);
  DeleteDC(dc);
}

TEST_F(GdiPlusText, MeasureStringLayout) {
  FontFamily arial(L"Arial");
  Font font(&arial, 20, FontStyleRegular, UnitPixel);
  const StringFormat* typo = StringFormat::GenericTypographic();
  const StringFormat* def = StringFormat::GenericDefault();
  double line = 2355.0 * 20 / 2048;
  RectF a = Measure(L"Hello", font, typo);
  EXPECT_NEAR(a.Height, line, 1e-3);
  EXPECT_GT(a.Width, 30);
  // The default format pads each line by 1/6 em on both sides.
  RectF b = Measure(L"Hello", font, def);
  // At 20 pixels one sixth of an em is 3.33, so the padding on both sides together widens the box
  // by 6.67.
  EXPECT_NEAR(b.Width - a.Width, 20.0 / 3, 1e-3);
  EXPECT_LT(Measure(L"iii", font, typo).Width, Measure(L"WWW", font, typo).Width);
  // Empty text keeps the layout's corner but has no size, so callers can still rely on the
  // position.
  RectF none = Measure(L"", font, def, RectF(3, 4, 50, 50));
  EXPECT_TRUE(none.Equals(RectF(3, 4, 0, 0)));
  RectF two = Measure(L"Hello\nWorld", font, typo);
  EXPECT_NEAR(two.Height, 2 * line, 1e-3);
  // Wrapping at blanks within the layout width.
  INT lines = 0;
  // The width is that of "Hello" plus 5 pixels, too narrow for the four words to share two lines,
  // so at least three lines must result.
  RectF wrapped = Measure(L"one two three four", font, typo, RectF(0, 0, a.Width + 5, 1000), &lines);
  EXPECT_GE(lines, 3);
  EXPECT_LE(wrapped.Width, a.Width + 5);
  // The generic formats are shared objects, so a test that needs other flags changes a clone and
  // leaves the shared one as it is for the other tests.
  std::unique_ptr<StringFormat> nowrap(typo->Clone());
  nowrap->SetFormatFlags(nowrap->GetFormatFlags() | StringFormatFlagsNoWrap);
  Measure(L"one two three four", font, nowrap.get(), RectF(0, 0, a.Width + 5, 1000), &lines);
  EXPECT_EQ(lines, 1);
  // LineLimit keeps whole lines only.
  Measure(L"a\nb\nc", font, typo, RectF(0, 0, 100, static_cast<REAL>(line * 2.5)), &lines);
  // The layout is 2.5 lines high, so the third line would be cut and is not counted.
  EXPECT_EQ(lines, 2);
  // Prefix handling: "&A" draws "A" unless the prefix is shown literally.
  std::unique_ptr<StringFormat> show(typo->Clone());
  show->SetHotkeyPrefix(HotkeyPrefixShow);
  EXPECT_NEAR(Measure(L"&Ab", font, show.get()).Width, Measure(L"Ab", font, typo).Width, 1e-3);
  EXPECT_GT(Measure(L"&Ab", font, typo).Width, Measure(L"Ab", font, typo).Width);
  // A doubled prefix stands for one literal ampersand, so "a&&b" must be as wide as a plain "a&b"
  // in a format without prefix handling.
  EXPECT_NEAR(Measure(L"a&&b", font, show.get()).Width, Measure(L"a&b", font, typo).Width, 1e-3);
}

TEST_F(GdiPlusText, DrawStringInkFollowsAlignment) {
  FontFamily arial(L"Arial");
  Font font(&arial, 16, FontStyleRegular, UnitPixel);
  struct Case {
    StringAlignment h, v;
  } cases[] = {{StringAlignmentNear, StringAlignmentNear},
               {StringAlignmentCenter, StringAlignmentCenter},
               {StringAlignmentFar, StringAlignmentFar}};
  std::vector<Rect> inks;
  for (const auto& c : cases) {
    // Each case draws on a fresh bitmap, since ink left from an earlier alignment would widen the
    // box that Ink finds.
    Bitmap b(120, 60);
    Graphics g(&b);
    std::unique_ptr<StringFormat> fmt(StringFormat::GenericTypographic()->Clone());
    fmt->SetAlignment(c.h);
    fmt->SetLineAlignment(c.v);
    SolidBrush brush(Color(0xFF000000));
    RectF box(10, 5, 100, 50);
    ASSERT_EQ(g.DrawString(L"Text", -1, &font, box, fmt.get(), &brush), Ok);
    Rect ink = Ink(b);
    ASSERT_FALSE(ink.IsEmptyArea());
    // The layout box spans x from 10 to 110; one pixel of slack on either side allows for
    // antialiasing.
    EXPECT_GE(ink.X, 9);
    EXPECT_LE(ink.GetRight(), 111);
    RectF measured;
    g.MeasureString(L"Text", -1, &font, box, fmt.get(), &measured);
    EXPECT_GE(ink.X, static_cast<int>(measured.X) - 1);
    EXPECT_LE(ink.GetRight(), static_cast<int>(measured.GetRight()) + 2);
    EXPECT_GE(ink.Y, static_cast<int>(measured.Y) - 1);
    EXPECT_LE(ink.GetBottom(), static_cast<int>(measured.GetBottom()) + 1);
    inks.push_back(ink);
  }
  // The cases run near, centre, far on both axes at once, so the ink must move right and down from
  // one case to the next.
  EXPECT_LT(inks[0].X, inks[1].X);
  EXPECT_LT(inks[1].X, inks[2].X);
  EXPECT_LT(inks[0].Y, inks[1].Y);
  EXPECT_LT(inks[1].Y, inks[2].Y);
  // The centre of the layout box is 10 + 100 / 2 = 60.
  EXPECT_NEAR(inks[1].X + inks[1].Width / 2.0, 60, 2);
}

TEST_F(GdiPlusText, TextRotatedByNinetyDegreesStaysInTheRotatedBox) {
  FontFamily arial(L"Arial");
  Font font(&arial, 14, FontStyleRegular, UnitPixel);
  Bitmap b(100, 100);
  Graphics g(&b);
  g.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
  g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
  std::unique_ptr<StringFormat> fmt(StringFormat::GenericTypographic()->Clone());
  fmt->SetHotkeyPrefix(HotkeyPrefixNone);
  RectF layout(0, 0, 80, 20);
  RectF measured;
  // Measured before the transform is set, so the width is the length of the unrotated line; the
  // checks below compare it with the ink's height.
  g.MeasureString(L"Rotated", -1, &font, layout, fmt.get(), &measured);
  // World (x, y) lands on device (50 - y, 10 + x).
  g.RotateTransform(90);
  // The append order applies the shift after the rotation. With the default order the shift itself
  // would be rotated and the origin would land at (-10, 50), outside the bitmap.
  g.TranslateTransform(50, 10, MatrixOrderAppend);
  SolidBrush brush(Color(0xFF0000FF));
  ASSERT_EQ(g.DrawString(L"Rotated", -1, &font, layout, fmt.get(), &brush), Ok);
  Rect ink = Ink(b);
  ASSERT_FALSE(ink.IsEmptyArea());
  EXPECT_GT(ink.Height, ink.Width);  // the line runs downwards
  // The layout is 20 high, and its y axis points to the left on the device, so the ink lies
  // between x = 30 and x = 50, give or take a pixel.
  EXPECT_GE(ink.X, 50 - 20 - 1);
  EXPECT_LE(ink.GetRight(), 51);
  EXPECT_GE(ink.Y, 9);
  EXPECT_LE(ink.GetBottom(), static_cast<int>(10 + measured.Width) + 2);
  EXPECT_GT(ink.Height, measured.Width * 0.7);
}

TEST_F(GdiPlusText, AddStringOutlinesMatchDrawnText) {
  FontFamily arial(L"Arial");
  std::unique_ptr<StringFormat> fmt(StringFormat::GenericTypographic()->Clone());
  fmt->SetAlignment(StringAlignmentCenter);
  fmt->SetLineAlignment(StringAlignmentCenter);
  GraphicsPath path;
  RectF layout(0, 0, 100, 40);
  ASSERT_EQ(path.AddString(L"Caption", -1, &arial, FontStyleBold, 18, layout, fmt.get()), Ok);
  EXPECT_GT(path.GetPointCount(), 20);
  RectF bounds;
  ASSERT_EQ(path.GetBounds(&bounds), Ok);
  EXPECT_GT(bounds.Width, 30);
  EXPECT_GE(bounds.X, 0);
  EXPECT_LE(bounds.GetRight(), 100);
  EXPECT_NEAR(bounds.X + bounds.Width / 2, 50, 3);  // centred
  Bitmap filled(100, 40), drawn(100, 40);
  {
    Graphics g(&filled);
    SolidBrush brush(Color(0xFFFFFFFF));
    g.FillPath(&brush, &path);
  }
  {
    Graphics g(&drawn);
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    // UnitWorld gives the drawn font the same em size of 18 that AddString received, which makes
    // the two ink boxes comparable.
    Font font(&arial, 18, FontStyleBold, UnitWorld);
    SolidBrush brush(Color(0xFFFFFFFF));
    g.DrawString(L"Caption", -1, &font, layout, fmt.get(), &brush);
  }
  Rect a = Ink(filled), b = Ink(drawn);
  EXPECT_NEAR(a.X, b.X, 2);
  EXPECT_NEAR(a.Y, b.Y, 2);
  EXPECT_NEAR(a.Width, b.Width, 3);
  EXPECT_NEAR(a.Height, b.Height, 3);
  // The outline renderer's sequence: the path drawn small through a matrix.
  Bitmap small(20, 8);
  Graphics g(&small);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  // Scaling by 0.2 brings the 100x40 layout down to the 20x8 bitmap, with a small shift up and to
  // the left.
  Matrix shrink(0.2f, 0, 0, 0.2f, -0.2f, -0.2f);
  g.SetTransform(&shrink);
  Pen pen(Color(0xB4000000), 1);
  SolidBrush shadow(Color(0xB4000000));
  EXPECT_EQ(g.DrawPath(&pen, &path), Ok);
  EXPECT_EQ(g.FillPath(&shadow, &path), Ok);
  EXPECT_FALSE(Ink(small).IsEmptyArea());
}

// A caption laid out far from the origin keeps every glyph in its path
// (the outlines are not made on a surface that would cull glyphs outside
// its own small extent).
TEST_F(GdiPlusText, AddStringKeepsGlyphsFarFromTheOrigin) {
  FontFamily arial(L"Arial");
  std::unique_ptr<StringFormat> fmt(StringFormat::GenericTypographic()->Clone());
  fmt->SetAlignment(StringAlignmentCenter);
  fmt->SetLineAlignment(StringAlignmentCenter);
  struct Case {
    float width;
  } cases[] = {{200}, {400}, {800}};
  float first = 0;
  for (const Case& c : cases) {
    GraphicsPath path;
    ASSERT_EQ(path.AddString(L"Kein Titel ausgew\u00e4hlt.", -1, &arial, FontStyleRegular, 20,
                             RectF(0, 0, c.width, 100), fmt.get()),
              Ok);
    RectF bounds;
    ASSERT_EQ(path.GetBounds(&bounds), Ok);
    // The narrowest layout sets the reference width. The wider ones have to match it within a
    // pixel, because centring moves the glyphs but must not drop any of them.
    if (first == 0) first = bounds.Width;
    // Without this fixed lower limit a loss of glyphs common to all three widths, the reference
    // included, would go unnoticed.
    EXPECT_GT(bounds.Width, 150) << c.width;
    EXPECT_NEAR(bounds.Width, first, 1) << "glyphs lost at layout width " << c.width;
    EXPECT_NEAR(bounds.X + bounds.Width / 2, c.width / 2, 3) << c.width;
  }
}

TEST_F(GdiPlusText, UnderlineAddsInkBelowTheBaseline) {
  FontFamily arial(L"Arial");
  Font plain(&arial, 20, FontStyleRegular, UnitPixel), under(&arial, 20, FontStyleUnderline, UnitPixel);
  Bitmap a(80, 40), b(80, 40);
  SolidBrush brush(Color(0xFF000000));
  // The temporary Graphics is destroyed at the end of the statement, so drawing has ended before
  // Ink reads the pixels. The letters of "ace" have no descenders, which leaves the underline as
  // the lowest ink in the second bitmap.
  Graphics(&a).DrawString(L"ace", -1, &plain, PointF(2, 2), &brush);
  Graphics(&b).DrawString(L"ace", -1, &under, PointF(2, 2), &brush);
  EXPECT_GT(Ink(b).GetBottom(), Ink(a).GetBottom());
}

TEST_F(GdiPlusText, CharactersTheFaceLacksComeFromAnotherFont) {
  // Liberation Sans has no snowman (U+2603); DejaVu Sans has one.
  FontFamily arial(L"Arial");
  std::unique_ptr<StringFormat> fallback(StringFormat::GenericTypographic()->Clone());
  std::unique_ptr<StringFormat> none(StringFormat::GenericTypographic()->Clone());
  none->SetFormatFlags(none->GetFormatFlags() | StringFormatFlagsNoFontFallback);
  // Counts the outline points of the snowman under the given format; the count tells the real
  // glyph from the missing-glyph box without comparing pixels.
  auto outline = [&](const StringFormat* fmt) {
    GraphicsPath p;
    p.AddString(L"\u2603", -1, &arial, FontStyleRegular, 40, RectF(0, 0, 100, 60), fmt);
    return p.GetPointCount();
  };
  int withFallback = outline(fallback.get()), without = outline(none.get());
  // The missing-glyph box is a few straight lines; the snowman is curves.
  EXPECT_GT(withFallback, without + 10);
}

TEST_F(GdiPlusText, ThreadsDrawTheSameText) {
  // Each call builds its own family, font, bitmap and brush, so the threads share just what lies
  // beneath these objects. The snowman in the text brings the fallback font into play as well.
  auto render = [] {
    FontFamily arial(L"Arial");
    Font font(&arial, 15, FontStyleItalic, UnitPixel);
    Bitmap b(120, 30);
    Graphics g(&b);
    g.SetTextRenderingHint(TextRenderingHintAntiAlias);
    SolidBrush brush(Color(0xFF000000));
    g.DrawString(L"Parallel \u2603 text", -1, &font, PointF(1, 1), &brush);
    return Pixels(b);
  };
  std::vector<ARGB> expected = render();
  // The vector has its final size before the threads start and each thread writes its own element,
  // so no lock is needed; the results are read after the joins.
  std::vector<std::vector<ARGB>> results(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) results[t] = render();
    });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, expected);
}

TEST_F(GdiPlusText, ShownPrefixIsUnderlinedHiddenIsNot) {
  FontFamily arial(L"Arial");
  Font font(&arial, 20, FontStyleRegular, UnitPixel);
  // Draws "&ace" with the given prefix mode and returns the ink. No letter has a descender, so a
  // lower bottom edge can come from the underline alone.
  auto bottom = [&](HotkeyPrefix prefix) {
    std::unique_ptr<StringFormat> fmt(StringFormat::GenericTypographic()->Clone());
    fmt->SetHotkeyPrefix(prefix);
    Bitmap b(60, 40);
    Graphics g(&b);
    SolidBrush brush(Color(0xFF000000));
    g.DrawString(L"&ace", -1, &font, PointF(2, 2), fmt.get(), &brush);
    return Ink(b);
  };
  Rect shown = bottom(HotkeyPrefixShow), hidden = bottom(HotkeyPrefixHide);
  EXPECT_GT(shown.GetBottom(), hidden.GetBottom());
  // The ampersand takes no room in either mode, so the first letter starts at the same column.
  EXPECT_EQ(shown.X, hidden.X);
}
