/*
 * Checks the fonts made by Font::Create in three respects: the file a description resolves to, the
 * metrics and advances it reports, and the pixels it draws through cairo. Files are judged by
 * fc-match, numbers by the relations GDI keeps between them, and drawings by reading the surface
 * back. Tests usually get a font from Make, measure it with ExtentOf and draw it on a Canvas,
 * giving Draw the baseline and not the top of the text. The last test needs a process of its own,
 * because it examines a font made while the engine is still starting.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>
#include <thread>

#include "platform/win32/base/Text.h"
#include "platform/win32/gdi/text/FontEngine.h"
#include "platform/win32/gdi/text/tests/FontTools.h"

using namespace sonvera::gdi::text;
using sonvera::gdi::text::testing::MakeLogFont;
using sonvera::gdi::text::testing::RunTool;

namespace {

// The format has no newline, so the output can be compared with FilePath() as it is. fc-match
// answers with the nearest font even when the family is not installed, so a file name alone does
// not prove that the family exists.
std::string FcMatchFile(const std::string& pattern) {
  return RunTool({"fc-match", "-f", "%{file}", pattern});
}

// A negative height is the em size, a positive one the cell height, and 0 asks for the default
// size. A null font is recorded as a failure but still returned, since ASSERT cannot be used in a
// function that returns a value; callers that must stop check the result themselves.
std::shared_ptr<const Font> Make(const wchar_t* face, LONG height, LONG weight = FW_NORMAL, bool italic = false) {
  auto font = Font::Create(MakeLogFont(face, height, weight, italic));
  EXPECT_NE(font, nullptr) << sonvera::win32::WideToUtf8(face);
  return font;
}

SIZE ExtentOf(const Font& font, const std::wstring& s) {
  return font.Extent(s.data(), static_cast<int>(s.size()));
}

// A transparent ARGB32 surface to draw on, with pixel access.
struct Canvas {
  // surface has to be declared before cr: members are initialised in the order of declaration, and
  // cr is created from surface. The canvas owns both handles and releases them in its destructor.
  cairo_surface_t* surface;
  cairo_t* cr;
  Canvas(int w, int h)
      : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cr(cairo_create(surface)) {}
  ~Canvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  int Width() const { return cairo_image_surface_get_width(surface); }
  int Height() const { return cairo_image_surface_get_height(surface); }
  // Returns the pixel as a native 32-bit value with alpha in the top byte and red, green and blue
  // below it, the colours already multiplied by alpha. x and y must lie inside the surface.
  uint32_t Pixel(int x, int y) {
    // cairo may hold back drawing; the flush brings it into the memory that is read next.
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    uint32_t p;
    // Rows are stride bytes apart, which may be more than four times the width. With a stride of
    // 240, pixel (3, 2) starts at byte 2 * 240 + 3 * 4 = 492. memcpy reads it without assuming
    // anything about alignment.
    std::memcpy(&p, data + y * stride + x * 4, 4);
    return p;
  }
  int Alpha(int x, int y) { return static_cast<int>(Pixel(x, y) >> 24); }
  // The box of every pixel with any ink; empty (left > right) without ink.
  RECT InkBox() {
    // Starts inverted so that the first inked pixel sets all four sides. right and bottom are
    // exclusive: a single pixel at (5, 7) gives 5, 7, 6, 8, while a blank 60 by 40 canvas keeps
    // 60, 40, -1, -1.
    RECT box{Width(), Height(), -1, -1};
    for (int y = 0; y < Height(); ++y) {
      for (int x = 0; x < Width(); ++x) {
        if (Alpha(x, y) != 0) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
      }
    }
    return box;
  }
};

}  // namespace

// ---- face resolution, judged by fc-match ----

struct FaceCase {
  const wchar_t* face;
  // Serves twice: as the expected ActualFamily() and as the pattern handed to fc-match.
  const char* family;
  const wchar_t* faceName;  // what GetTextFaceW answers
};

// googletest finds this by argument-dependent lookup, so it must stay in the same namespace as
// FaceCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FaceCase& c, std::ostream* os) { *os << sonvera::win32::WideToUtf8(c.face) << " -> " << c.family; }

class GdiTextFaceTest : public ::testing::TestWithParam<FaceCase> {};

TEST_P(GdiTextFaceTest, ResolvesToTheSubstituteFile) {
  const FaceCase& c = GetParam();
  auto font = Make(c.face, -13);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->ActualFamily(), sonvera::win32::Utf8ToWide(c.family));
  // Asks for the substitute family and not for the Windows face, so aliases that fontconfig itself
  // may have for that face play no part.
  const std::string expected = FcMatchFile(c.family);
  ASSERT_FALSE(expected.empty()) << "fc-match gave nothing for " << c.family;
  EXPECT_EQ(font->FilePath(), expected);
  EXPECT_EQ(font->FaceName(), c.faceName);
}

// googletest wants unique parameter names made of letters, digits and underscores. The index keeps
// faces apart that become equal once other characters are replaced; "MS Shell Dlg 2" at index 8
// becomes "8_MS_Shell_Dlg_2".
std::string FaceCaseName(const ::testing::TestParamInfo<FaceCase>& info) {
  std::string name = std::to_string(info.index) + "_";
  for (char c : sonvera::win32::WideToUtf8(info.param.face)) {
    // isalnum is undefined for negative values, which a plain char can have for the bytes of
    // non-ASCII UTF-8 text, hence the cast.
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Substitutes, GdiTextFaceTest,
    ::testing::Values(FaceCase{L"Arial", "Liberation Sans", L"Arial"},
                      FaceCase{L"arial", "Liberation Sans", L"Arial"},
                      FaceCase{L"Tahoma", "DejaVu Sans", L"Tahoma"},
                      FaceCase{L"Verdana", "DejaVu Sans", L"Verdana"},
                      FaceCase{L"Times New Roman", "Liberation Serif", L"Times New Roman"},
                      FaceCase{L"Courier New", "Liberation Mono", L"Courier New"},
                      FaceCase{L"MS Sans Serif", "DejaVu Sans", L"MS Sans Serif"},
                      FaceCase{L"MS Shell Dlg", "DejaVu Sans", L"MS Shell Dlg"},
                      FaceCase{L"MS Shell Dlg 2", "DejaVu Sans", L"MS Shell Dlg 2"},
                      FaceCase{L"", "DejaVu Sans", L"DejaVu Sans"},
                      FaceCase{L"Liberation Serif", "Liberation Serif", L"Liberation Serif"},
                      FaceCase{L"DejaVu Sans Mono", "DejaVu Sans Mono", L"DejaVu Sans Mono"}),
    FaceCaseName);

TEST(GdiTextFont, StylesResolveToTheirOwnFiles) {
  struct Case {
    LONG weight;
    bool italic;
    const char* pattern;
  } cases[] = {{FW_BOLD, false, "Liberation Sans:bold"},
               {FW_NORMAL, true, "Liberation Sans:italic"},
               {FW_BOLD, true, "Liberation Sans:bold:italic"}};
  for (const Case& c : cases) {
    auto font = Make(L"Arial", -13, c.weight, c.italic);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FilePath(), FcMatchFile(c.pattern)) << c.pattern;
    // If fc-match had no such style and fell back to the regular file, the check above could pass
    // with the wrong font; this one rules that out.
    EXPECT_NE(font->FilePath(), FcMatchFile("Liberation Sans")) << c.pattern;
  }
}

TEST(GdiTextFont, UnknownFaceFallsBackAndNamesTheRealFace) {
  auto font = Make(L"No Such Face Anywhere", -13);
  ASSERT_NE(font, nullptr);
  EXPECT_FALSE(font->FilePath().empty());
  // Unlike a known substitute such as Arial, an unknown face does not keep the name that was asked
  // for.
  EXPECT_EQ(font->FaceName(), font->ActualFamily());

  LOGFONTW roman = MakeLogFont(L"Another Missing Face", -13);
  // With an unknown face, the family bits steer the choice: FF_ROMAN has to lead to the font that
  // fontconfig gives for "serif".
  roman.lfPitchAndFamily = FF_ROMAN | VARIABLE_PITCH;
  auto serif = Font::Create(roman);
  ASSERT_NE(serif, nullptr);
  EXPECT_EQ(serif->FilePath(), FcMatchFile("serif"));
}

TEST(GdiTextFont, SameDescriptionSharesOneFont) {
  // The pointers are kept until the end of the test, so every font stays alive while addresses are
  // compared; a freed font's address could be used again by the next one.
  auto a = Make(L"Arial", -13);
  auto again = Make(L"Arial", -13);
  auto upper = Make(L"ARIAL", -13);
  auto bigger = Make(L"Arial", -14);
  EXPECT_EQ(a.get(), again.get());
  EXPECT_NE(a.get(), bigger.get());
  // Another spelling is the same face, but its description stays its own.
  EXPECT_EQ(upper->FilePath(), a->FilePath());
  EXPECT_EQ(std::wstring(upper->Logical().lfFaceName), L"ARIAL");
  EXPECT_EQ(std::wstring(a->Logical().lfFaceName), L"Arial");
  EXPECT_EQ(upper->FaceName(), L"Arial");
  // Bytes after the face's NUL do not make a different font.
  LOGFONTW junk = MakeLogFont(L"Arial", -13);
  // "Arial" takes positions 0 to 4 and its NUL position 5, so position 20 lies behind the end of
  // the name.
  junk.lfFaceName[20] = L'Z';
  EXPECT_EQ(Font::Create(junk).get(), a.get());
}

// ---- metrics ----

TEST(GdiTextFont, MetricsFollowTheGdiRelations) {
  for (const wchar_t* face : {L"Arial", L"Tahoma", L"Times New Roman", L"Courier New"}) {
    for (LONG em : {8, 11, 13, 16, 24, 37, 72}) {
      auto font = Make(face, -em);
      ASSERT_NE(font, nullptr);
      TextMetrics tm = font->Metrics();
      SCOPED_TRACE(sonvera::win32::WideToUtf8(face) + " " + std::to_string(em));
      EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
      // The negative height fixes the em exactly, and internal leading is what the cell adds to
      // it: a 13-pixel em in a 16-pixel cell has to report 3.
      EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - em);
      EXPECT_GE(tm.tmInternalLeading, 0);
      EXPECT_GE(tm.tmExternalLeading, 0);
      EXPECT_GT(tm.tmAveCharWidth, 0);
      EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
      EXPECT_EQ(tm.tmWeight, FW_NORMAL);
      EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
      EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
      EXPECT_EQ(tm.tmDigitizedAspectX, 96);
    }
  }
}

TEST(GdiTextFont, PositiveHeightIsTheCellHeight) {
  for (LONG cell : {10, 13, 16, 20, 33, 64}) {
    auto font = Make(L"Arial", cell);
    ASSERT_NE(font, nullptr);
    TextMetrics tm = font->Metrics();
    EXPECT_EQ(tm.tmHeight, cell);
    EXPECT_GT(tm.tmInternalLeading, 0) << cell;  // the em is smaller than the cell
    // The same font asked for by its em size has the same cell.
    auto byEm = Make(L"Arial", -(cell - tm.tmInternalLeading));
    EXPECT_NEAR(byEm->Metrics().tmHeight, cell, 1) << cell;
  }
  // Height 0 selects the default size, a cell of 16 pixels.
  auto byDefault = Make(L"Arial", 0);
  EXPECT_EQ(byDefault->Metrics().tmHeight, 16);
}

TEST(GdiTextFont, MonospaceAndSerifFamiliesAreReported) {
  TextMetrics mono = Make(L"Courier New", -13)->Metrics();
  EXPECT_EQ(mono.tmPitchAndFamily & 0xF0, FF_MODERN);
  EXPECT_EQ(mono.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);  // the bit means "variable pitch"
  // With one advance for all characters, the average and the widest are the same.
  EXPECT_EQ(mono.tmAveCharWidth, mono.tmMaxCharWidth);
  TextMetrics serif = Make(L"Times New Roman", -13)->Metrics();
  EXPECT_EQ(serif.tmPitchAndFamily & 0xF0, FF_ROMAN);
  EXPECT_NE(serif.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  TextMetrics sans = Make(L"Arial", -13)->Metrics();
  EXPECT_EQ(sans.tmPitchAndFamily & 0xF0, FF_SWISS);
}

TEST(GdiTextFont, FlagsAndCharsetShowInTheMetrics) {
  LOGFONTW lf = MakeLogFont(L"Tahoma", -13, FW_BOLD, true);
  lf.lfUnderline = 1;
  lf.lfStrikeOut = 1;
  lf.lfCharSet = RUSSIAN_CHARSET;
  TextMetrics tm = Font::Create(lf)->Metrics();
  EXPECT_NE(tm.tmItalic, 0);
  EXPECT_NE(tm.tmUnderlined, 0);
  EXPECT_NE(tm.tmStruckOut, 0);
  EXPECT_EQ(tm.tmWeight, FW_BOLD);
  EXPECT_EQ(tm.tmCharSet, RUSSIAN_CHARSET);
  // Same face and height as the styled font before it, so a font shared without regard to weight,
  // italic, underline or strike-out would show up here.
  TextMetrics plain = Make(L"Tahoma", -13)->Metrics();
  EXPECT_EQ(plain.tmItalic, 0);
  EXPECT_EQ(plain.tmUnderlined, 0);
  EXPECT_EQ(plain.tmStruckOut, 0);
}

TEST(GdiTextFont, ExtentIsTheSumOfIntegerAdvances) {
  auto font = Make(L"Arial", -13);
  const std::wstring s = L"Hello, World! iiiWWW";
  // Advances writes one int for each character, so the buffer needs its full size before the call.
  std::vector<int> adv(s.size());
  font->Advances(s.data(), static_cast<int>(s.size()), adv.data());
  int sum = 0;
  for (int a : adv) {
    EXPECT_GT(a, 0);
    sum += a;
  }
  SIZE size = ExtentOf(*font, s);
  EXPECT_EQ(size.cx, sum);
  EXPECT_EQ(size.cy, font->Metrics().tmHeight);
  // Advances depend on the character only, never on its neighbours.
  EXPECT_EQ(ExtentOf(*font, L"ab").cx, ExtentOf(*font, L"a").cx + ExtentOf(*font, L"b").cx);
  EXPECT_LT(ExtentOf(*font, L"i").cx, ExtentOf(*font, L"W").cx);
  // No characters means no width, but the height is still that of a full line.
  SIZE empty = font->Extent(s.data(), 0);
  EXPECT_EQ(empty.cx, 0);
  EXPECT_EQ(empty.cy, font->Metrics().tmHeight);
}

TEST(GdiTextFont, BiggerFontsAreWiderAndBoldIsNotNarrower) {
  const std::wstring s = L"The quick brown fox jumps over the lazy dog";
  for (const wchar_t* face : {L"Arial", L"Tahoma", L"Times New Roman", L"Courier New"}) {
    SCOPED_TRACE(sonvera::win32::WideToUtf8(face));
    // Starting from 0 makes the first size prove that the text has any width at all.
    int previous = 0;
    for (LONG em : {8, 12, 18, 27, 40}) {
      const int w = ExtentOf(*Make(face, -em), s).cx;
      EXPECT_GT(w, previous) << em;
      previous = w;
      // Equality is allowed because a fixed-pitch face such as Courier New can keep the same
      // advance in bold.
      EXPECT_GE(ExtentOf(*Make(face, -em, FW_BOLD), s).cx, w) << em;
    }
  }
}

TEST(GdiTextFont, WidthStretchesTheAverageCharacter) {
  auto natural = Make(L"Arial", -20);
  const int avg = natural->Metrics().tmAveCharWidth;
  LOGFONTW lf = MakeLogFont(L"Arial", -20);
  // lfWidth asks for an average character width in pixels. The height stays as it was, so only the
  // horizontal scale changes.
  lf.lfWidth = avg * 2;
  auto wide = Font::Create(lf);
  EXPECT_NEAR(wide->Metrics().tmAveCharWidth, avg * 2, 1);
  EXPECT_EQ(wide->Metrics().tmHeight, natural->Metrics().tmHeight);
  const std::wstring s = L"stretch me wide";
  const double ratio = static_cast<double>(ExtentOf(*wide, s).cx) / ExtentOf(*natural, s).cx;
  // The ratio is near 2 but not exact, since each advance is rounded to a whole pixel; the bounds
  // leave room for the rounding to add up over the text.
  EXPECT_GT(ratio, 1.8);
  EXPECT_LT(ratio, 2.2);
}

TEST(GdiTextFont, UseFromManyThreadsAgrees) {
  const std::wstring s = L"concurrent measuring";
  // Measured on this thread before the others start, so there is a fixed value to hold their
  // results against.
  const int expected = ExtentOf(*Make(L"Verdana", -15), s).cx;
  std::vector<std::thread> threads;
  std::vector<int> results(8);
  for (int t = 0; t < 8; ++t) {
    // t is captured by value because the loop goes on changing it. Everything else is shared by
    // reference, so s and results must live until the joins below.
    threads.emplace_back([&, t] {
      int last = 0;
      for (int i = 0; i < 50; ++i) {
        auto font = Font::Create(MakeLogFont(L"Verdana", -15));
        last = font->Extent(s.data(), static_cast<int>(s.size())).cx;
        // Each round draws on its own surface and context, so the font is the only object the
        // threads use together.
        Canvas canvas(64, 32);
        font->Draw(canvas.cr, 2, 20, s.data(), static_cast<int>(s.size()), nullptr, 0);
      }
      // Each thread writes only its own element, so no lock is needed, and the results are read
      // only after all threads have joined.
      results[static_cast<size_t>(t)] = last;
    });
  }
  for (auto& th : threads) {
    th.join();
  }
  for (int r : results) {
    EXPECT_EQ(r, expected);
  }
}

// ---- drawing ----

TEST(GdiTextDraw, InkStaysInTheTextCell) {
  auto font = Make(L"Arial", -20);
  TextMetrics tm = font->Metrics();
  const std::wstring s = L"Hxgjy";
  Canvas canvas(200, 60);
  const int x = 10;
  const int baseline = 35;
  font->Draw(canvas.cr, x, baseline, s.data(), static_cast<int>(s.size()), nullptr, 0);
  RECT ink = canvas.InkBox();
  // A blank canvas gives an inverted box, which would satisfy several of the limits below, so the
  // test has to stop here.
  ASSERT_LT(ink.left, ink.right) << "no ink at all";
  const int width = ExtentOf(*font, s).cx;
  EXPECT_GE(ink.left, x);
  // The extra pixel leaves room for the smoothed edge of the last glyph.
  EXPECT_LE(ink.right, x + width + 1);
  EXPECT_GE(ink.top, baseline - tm.tmAscent);
  EXPECT_LE(ink.bottom, baseline + tm.tmDescent);
  EXPECT_LT(ink.top, baseline - tm.tmAscent / 2);  // capitals reach well above the middle
  EXPECT_GT(ink.bottom, baseline + 1);             // descenders of g, j, y
}

TEST(GdiTextDraw, ColourIsAColorref) {
  auto font = Make(L"Arial", -30);
  struct Case {
    uint32_t colorref;
    int r, g, b;
  } cases[] = {{0x000000FF, 255, 0, 0}, {0x0000FF00, 0, 255, 0}, {0x00FF0000, 0, 0, 255}, {0x00336699, 0x99, 0x66, 0x33}};
  for (const Case& c : cases) {
    Canvas canvas(60, 40);
    font->Draw(canvas.cr, 5, 32, L"I", 1, nullptr, c.colorref);
    // The opaque middle of the I's stem carries the exact colour.
    bool found = false;
    for (int y = 0; y < 40 && !found; ++y) {
      for (int x = 0; x < 60 && !found; ++x) {
        uint32_t p = canvas.Pixel(x, y);
        // Only a fully covered pixel holds the plain colour; on smoothed edges the channels are
        // scaled down by alpha. Both loops end at the first one found.
        if ((p >> 24) == 255) {
          EXPECT_EQ(static_cast<int>((p >> 16) & 0xFF), c.r);
          EXPECT_EQ(static_cast<int>((p >> 8) & 0xFF), c.g);
          EXPECT_EQ(static_cast<int>(p & 0xFF), c.b);
          found = true;
        }
      }
    }
    EXPECT_TRUE(found) << std::hex << c.colorref;
  }
}

TEST(GdiTextDraw, QualityChoosesTheSmoothing) {
  // Draws the same text at the given quality and counts the pixels that are neither empty nor
  // opaque, which only smoothing leaves behind.
  auto countPartial = [](BYTE quality) {
    LOGFONTW lf = MakeLogFont(L"Times New Roman", -18);
    lf.lfQuality = quality;
    auto font = Font::Create(lf);
    Canvas canvas(120, 30);
    font->Draw(canvas.cr, 4, 22, L"Sow & reap", 10, nullptr, 0);
    int partial = 0;
    int full = 0;
    for (int y = 0; y < canvas.Height(); ++y) {
      for (int x = 0; x < canvas.Width(); ++x) {
        const int a = canvas.Alpha(x, y);
        partial += (a != 0 && a != 255) ? 1 : 0;
        full += a == 255 ? 1 : 0;
      }
    }
    // Shows that text was really drawn, so that a count of 0 partial pixels cannot come from a
    // blank canvas.
    EXPECT_GT(full, 0);
    return partial;
  };
  EXPECT_EQ(countPartial(NONANTIALIASED_QUALITY), 0);
  EXPECT_GT(countPartial(ANTIALIASED_QUALITY), 10);
  EXPECT_GT(countPartial(DEFAULT_QUALITY), 10);
}

TEST(GdiTextDraw, UnderlineAndStrikeOutRows) {
  LOGFONTW lf = MakeLogFont(L"Arial", -20);
  auto plain = Font::Create(lf);
  lf.lfUnderline = 1;
  auto underlined = Font::Create(lf);
  // Cleared again so that the third font has the strike-out alone.
  lf.lfUnderline = 0;
  lf.lfStrikeOut = 1;
  auto struck = Font::Create(lf);
  const std::wstring s = L"nnnn";
  const int x = 5;
  const int baseline = 25;
  const int width = ExtentOf(*plain, s).cx;
  // True when every pixel of the row is opaque over the whole advance width of the text. The gaps
  // between the letters make this fail for glyphs alone, so it singles out a drawn line.
  auto rowCovered = [&](Canvas& c, int y) {
    for (int i = x; i < x + width; ++i) {
      if (c.Alpha(i, y) != 255) {
        return false;
      }
    }
    return true;
  };
  const TextMetrics tm = plain->Metrics();
  Canvas a(80, 40), b(80, 40), d(80, 40);
  plain->Draw(a.cr, x, baseline, s.data(), 4, nullptr, 0);
  underlined->Draw(b.cr, x, baseline, s.data(), 4, nullptr, 0);
  struck->Draw(d.cr, x, baseline, s.data(), 4, nullptr, 0);
  // The offset counts downwards from the baseline to the first row of the underline.
  const int row = baseline + underlined->UnderlineOffset();
  EXPECT_GT(row, baseline);
  // The underline must end inside the descent, or it would fall outside the text cell.
  EXPECT_LE(row + underlined->UnderlineThickness(), baseline + tm.tmDescent);
  EXPECT_TRUE(rowCovered(b, row));
  // The plain drawing is the control: the row is filled by the underline and not by the letters.
  EXPECT_FALSE(rowCovered(a, row));
  for (int y = baseline + 1; y < baseline + tm.tmDescent; ++y) {
    EXPECT_FALSE(rowCovered(d, y)) << y;  // strike-out is above the baseline, not under it
  }
  // Between the glyphs of "nnnn" the strike-out line shows up in the gaps
  // at the height of the lower-case middle.
  bool struckRow = false;
  for (int y = baseline - tm.tmAscent; y < baseline; ++y) {
    // The row must be full with strike-out and not without it. One such row anywhere between the
    // top of the cell and the baseline is enough, so the exact position is left open.
    struckRow = struckRow || (rowCovered(d, y) && !rowCovered(a, y));
  }
  EXPECT_TRUE(struckRow);
}

TEST(GdiTextDraw, CallerAdvancesPlaceTheGlyphs) {
  auto font = Make(L"Courier New", -16);
  // These advances replace the font's own, which places the glyph origins at 0, 40 and 80.
  const int dx[3] = {40, 40, 40};
  Canvas canvas(160, 30);
  font->Draw(canvas.cr, 0, 20, L"lll", 3, dx, 0);
  // Ink in each 40-pixel slot, and nothing past the third.
  for (int slot = 0; slot < 3; ++slot) {
    bool ink = false;
    for (int y = 0; y < 30; ++y) {
      for (int xx = slot * 40; xx < slot * 40 + 40; ++xx) {
        ink = ink || canvas.Alpha(xx, y) != 0;
      }
    }
    EXPECT_TRUE(ink) << slot;
  }
  RECT box = canvas.InkBox();
  EXPECT_LT(box.right, 120);
  // Together with the limit above, this puts the right edge of the ink inside the third slot.
  EXPECT_GT(box.right, 80);
}

TEST(GdiTextDraw, EscapementRotatesCounterClockwise) {
  LOGFONTW lf = MakeLogFont(L"Arial", -16);
  // Escapement is given in tenths of a degree, so 900 is a quarter turn and the baseline runs
  // straight up from (30, 150).
  lf.lfEscapement = 900;
  auto font = Font::Create(lf);
  const std::wstring s = L"HHHHHH";
  const int length = ExtentOf(*font, s).cx;
  Canvas canvas(60, 160);
  font->Draw(canvas.cr, 30, 150, s.data(), static_cast<int>(s.size()), nullptr, 0);
  RECT box = canvas.InkBox();
  ASSERT_LT(box.left, box.right);
  // The ink is a little shorter than the sum of the advances, because the first and last H have
  // side bearings; six pixels allow for that.
  EXPECT_GT(box.bottom - box.top, length - 6);  // runs up the page
  EXPECT_LT(box.right - box.left, 20);
  EXPECT_LE(box.bottom, 151);  // from the reference point upwards
  EXPECT_LE(box.right, 31);    // the glyphs' tops point to the left
}

TEST(GdiTextDraw, MissingCharactersComeFromAFontThatHasThem) {
  // U+2605 BLACK STAR is not in Liberation Sans; fontconfig names the font
  // that stands in for it.
  const std::string judge = RunTool({"fc-list", "-f", "%{file}\n", "Liberation Sans:charset=2605"});
  ASSERT_TRUE(judge.empty()) << "Liberation Sans unexpectedly has U+2605";
  const std::string standIn = FcMatchFile("Liberation Sans:charset=2605");
  ASSERT_FALSE(standIn.empty());
  auto arial = Make(L"Arial", -24);
  int star = 0;
  arial->Advances(L"\u2605", 1, &star);
  // The advance is the stand-in's at the same em size.
  auto standInFont = Make(sonvera::win32::Utf8ToWide(
                              RunTool({"fc-match", "-f", "%{family[0]}", "Liberation Sans:charset=2605"}))
                              .c_str(),
                          -24);
  ASSERT_EQ(standInFont->FilePath(), standIn);
  int expected = 0;
  standInFont->Advances(L"\u2605", 1, &expected);
  EXPECT_EQ(star, expected);
  EXPECT_GT(star, 10);
  // It is drawn: ink covers a good part of the star's cell.
  Canvas canvas(60, 40);
  arial->Draw(canvas.cr, 5, 30, L"\u2605", 1, nullptr, 0);
  int inked = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      inked += canvas.Alpha(x, y) == 255 ? 1 : 0;
    }
  }
  EXPECT_GT(inked, 40);
  RECT box = canvas.InkBox();
  EXPECT_GE(box.left, 5);
  // One pixel beyond the advance is allowed for a smoothed edge.
  EXPECT_LE(box.right, 5 + star + 1);
  // Mixed text keeps Latin letters in the face itself.
  const std::wstring mixed = L"A\u2605B";
  std::vector<int> adv(3);
  arial->Advances(mixed.data(), 3, adv.data());
  int a = 0;
  arial->Advances(L"A", 1, &a);
  EXPECT_EQ(adv[0], a);
  EXPECT_EQ(adv[1], star);
}

// A font made while the engine's configuration is still being read on the
// start's thread is the font fontconfig gives once it has been read: the
// file fc-match names, and that file's extent. Run in a fresh process (the
// death-test child), where nothing has read the configuration yet.
TEST(GdiTextFontDeathTest, AFontMadeWhileTheEngineStartsIsTheOneFcMatchNames) {
  // fc-match runs as a program of its own, so asking it first does not load the configuration into
  // this process.
  const std::string expected = FcMatchFile("DejaVu Sans");
  if (expected.empty()) GTEST_SKIP() << "fc-match not available";
  // In this style the child starts the test program afresh and does not continue from a fork, so
  // it cannot inherit a configuration that earlier tests have already loaded.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exit code tells what went wrong: 2 for no font, 3 for another file, 4 when the font of the
  // file is missing or its extent differs. Failures inside the child reach the parent only through
  // this code.
  EXPECT_EXIT(
      {
        std::thread start = StartFontEngine();
        auto during = Font::Create(MakeLogFont(L"DejaVu Sans", -16));
        start.join();
        if (during == nullptr) std::exit(2);
        if (during->FilePath() != expected) std::exit(3);
        auto ofFile = Font::CreateForFile(MakeLogFont(L"DejaVu Sans", -16), expected, 0);
        const std::wstring text = L"Gr\u00FC\u00DFe";
        std::exit(ofFile != nullptr && ExtentOf(*during, text).cx == ExtentOf(*ofFile, text).cx ? 0 : 4);
      },
      ::testing::ExitedWithCode(0), "");
}
