// Text through the DC: fonts, metrics and extents, TextOutW/ExtTextOutW
// alignment, background modes and clipping, DrawTextW, font enumeration.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/tests/GdiTestUtil.h"

using namespace sonvera::gdi::tests;

namespace {

// Draws and measures text on small surfaces and compares the ink with what the DC itself reports
// as extents and metrics, so few expectations depend on the exact shape of the glyphs. The fixture
// supplies one Arial font with an em of 16 and the Ink helper; a test that needs the font selects
// it into its own MemSurface. Two tests do without the fixture: one runs in a child process that
// has no fonts, the other checks the charset table, which needs no DC.
class GdiText : public ::testing::Test {
 protected:
  void SetUp() override {
    // Antialiasing is off, so glyph edges bring no blended colours into the comparisons.
    font_ = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, NONANTIALIASED_QUALITY, 0, L"Arial");
    ASSERT_NE(font_, nullptr);
  }
  // Runs after the test body, whose local MemSurface is gone by then, so no surface of the test
  // still holds the font.
  void TearDown() override { DeleteObject(font_); }
  // The bounding box of pixels that are not `bg`.
  static RECT Ink(const MemSurface& s, COLORREF bg) {
    // Starts inside out, with left at the width and right at 0, and every inked pixel widens it.
    // Right and bottom are exclusive: a single pixel at (3, 4) gives {3, 4, 4, 5}. Without ink the
    // inverted box is returned, and callers test for that.
    RECT r{s.width(), s.height(), 0, 0};
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x)
        if (s.At(x, y) != bg) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  HFONT font_ = nullptr;
};

TEST_F(GdiText, FontsKeepTheirLogicalDescription) {
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(font_, sizeof(lf), &lf), static_cast<int>(sizeof(lf)));
  EXPECT_EQ(lf.lfHeight, -16);
  EXPECT_STREQ(lf.lfFaceName, L"Arial");
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
  MemSurface s(10, 10);
  SelectObject(s.dc(), font_);
  wchar_t face[LF_FACESIZE];
  // The count includes the terminator: five letters and one.
  EXPECT_EQ(GetTextFaceW(s.dc(), LF_FACESIZE, face), 6);
  EXPECT_STREQ(face, L"Arial");
  // Without a buffer the call returns the length needed.
  EXPECT_EQ(GetTextFaceW(s.dc(), 0, nullptr), 6);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(s.dc(), &tm));
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 16) << "negative heights are the em size";
  EXPECT_GT(tm.tmAveCharWidth, 0);
  EXPECT_FALSE(GetTextMetricsW(s.dc(), nullptr));
}

TEST_F(GdiText, ExtentsAddUpTheAdvances) {
  MemSurface s(10, 10);
  SelectObject(s.dc(), font_);
  int w[3];
  // The range includes both ends, so it fills three widths, for W, X and Y.
  ASSERT_TRUE(GetCharWidth32W(s.dc(), L'W', L'Y', w));
  SIZE sz;
  ASSERT_TRUE(GetTextExtentPoint32W(s.dc(), L"WXY", 3, &sz));
  EXPECT_EQ(sz.cx, w[0] + w[1] + w[2]);
  TEXTMETRICW tm;
  GetTextMetricsW(s.dc(), &tm);
  EXPECT_EQ(sz.cy, tm.tmHeight);
  int fit = -1, dx[3];
  // The limit is exactly the first two widths: a character that ends on the limit still fits.
  ASSERT_TRUE(GetTextExtentExPointW(s.dc(), L"WXY", 3, w[0] + w[1], &fit, dx, &sz));
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(dx[0], w[0]);
  // dx holds running totals, not single widths, and is filled for the third character too although
  // it doesn't fit.
  EXPECT_EQ(dx[2], sz.cx);
  SetTextCharacterExtra(s.dc(), 2);
  SIZE wider;
  GetTextExtentPoint32W(s.dc(), L"WXY", 3, &wider);
  // The extra spacing is added after each character, the last one included: 3 * 2 = 6.
  EXPECT_EQ(wider.cx, sz.cx + 6);
  ASSERT_TRUE(GetTextExtentPoint32W(s.dc(), L"", 0, &sz));
  EXPECT_EQ(sz.cx, 0);
}

TEST_F(GdiText, TextOutDrawsInTheCellTheAlignmentNames) {
  struct Case {
    UINT align;
    int x, y;
    // Where the cell's top-left must be, relative to (x, y), in extents.
    int fx, fy;  // 0: at, -1: one width/height before, -2: half before (x only)
  } cases[] = {{TA_LEFT | TA_TOP, 10, 10, 0, 0},
               {TA_RIGHT | TA_TOP, 90, 10, -1, 0},
               {TA_CENTER | TA_BOTTOM, 50, 40, -2, -1}};
  for (const Case& c : cases) {
    MemSurface s(100, 50);
    SelectObject(s.dc(), font_);
    SetBkMode(s.dc(), TRANSPARENT);
    SetTextAlign(s.dc(), c.align);
    SIZE sz;
    GetTextExtentPoint32W(s.dc(), L"Hello", 5, &sz);
    ASSERT_TRUE(TextOutW(s.dc(), c.x, c.y, L"Hello", 5));
    RECT ink = Ink(s, kWhite);
    // Turns the codes into a position. TA_CENTER at x 50 with a width of 36, for example, puts the
    // left edge at 50 - 18 = 32.
    int left = c.x + (c.fx == -1 ? -sz.cx : c.fx == -2 ? -sz.cx / 2 : 0);
    int top = c.y + (c.fy == -1 ? -sz.cy : 0);
    // Without this check a blank surface would pass: the inverted box of Ink satisfies all four
    // comparisons below.
    ASSERT_LT(ink.left, ink.right) << "nothing drawn for align " << c.align;
    // Glyphs may stick out of their cell by a pixel to the sides, but not above or below.
    EXPECT_GE(ink.left, left - 1) << c.align;
    EXPECT_LE(ink.right, left + sz.cx + 1) << c.align;
    EXPECT_GE(ink.top, top) << c.align;
    EXPECT_LE(ink.bottom, top + sz.cy) << c.align;
  }
}

TEST_F(GdiText, BackgroundModeAndExtTextOutOptions) {
  MemSurface s(100, 40);
  SelectObject(s.dc(), font_);
  SetBkColor(s.dc(), kRed);
  SIZE sz;
  GetTextExtentPoint32W(s.dc(), L"ii", 2, &sz);
  ASSERT_TRUE(TextOutW(s.dc(), 5, 5, L"ii", 2));
  EXPECT_EQ(s.At(5, 5), kRed) << "OPAQUE fills the cell";
  EXPECT_EQ(s.At(5 + sz.cx - 1, 5 + sz.cy - 1), kRed);
  // The first column past the cell stays untouched.
  EXPECT_EQ(s.At(5 + sz.cx, 5), kWhite);
  s.Fill(kWhite);
  RECT box{50, 0, 60, 40};
  // The text starts at x 40, left of the box, and is cut at both sides. The fill covers the box
  // over its full height, not just the text cell.
  ASSERT_TRUE(ExtTextOutW(s.dc(), 40, 5, ETO_OPAQUE | ETO_CLIPPED, &box, L"WWWW", 4, nullptr));
  EXPECT_EQ(s.At(59, 39), kRed) << "ETO_OPAQUE fills the rectangle";
  RECT ink = Ink(s, kWhite);
  EXPECT_GE(ink.left, 50) << "ETO_CLIPPED keeps the text inside";
  EXPECT_LE(ink.right, 60);
  // lpDx spaces the characters.
  s.Fill(kWhite);
  // Otherwise the red background would count as ink and hide where the letters are.
  SetBkMode(s.dc(), TRANSPARENT);
  // The first advance puts the second letter at x 40, far beyond where two narrow letters would
  // end by themselves.
  INT dx[2] = {40, 10};
  ASSERT_TRUE(ExtTextOutW(s.dc(), 0, 0, 0, nullptr, L"ll", 2, dx));
  ink = Ink(s, kWhite);
  EXPECT_GE(ink.right, 40);
  // TA_UPDATECP draws at and moves the current position.
  SetTextAlign(s.dc(), TA_UPDATECP);
  MoveToEx(s.dc(), 7, 3, nullptr);
  // The 0, 0 passed here is ignored in favour of the current position.
  TextOutW(s.dc(), 0, 0, L"ii", 2);
  POINT pos;
  GetCurrentPositionEx(s.dc(), &pos);
  EXPECT_EQ(pos.x, 7 + sz.cx);
  EXPECT_FALSE(TextOutW(s.dc(), 0, 0, nullptr, 3));
}

TEST_F(GdiText, DrawTextMeasuresAndDrawsInsideItsRectangle) {
  MemSurface s(120, 60);
  SelectObject(s.dc(), font_);
  SetBkMode(s.dc(), TRANSPARENT);
  TEXTMETRICW tm;
  GetTextMetricsW(s.dc(), &tm);
  RECT calc{0, 0, 0, 0};
  // The count of -1 stands for a terminated string. The empty rectangle is no limit: DT_CALCRECT
  // widens it to the text.
  EXPECT_EQ(DrawTextW(s.dc(), L"Hello", -1, &calc, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
  SIZE sz;
  GetTextExtentPoint32W(s.dc(), L"Hello", 5, &sz);
  EXPECT_EQ(calc.right, sz.cx);
  EXPECT_EQ(calc.bottom, tm.tmHeight);
  EXPECT_EQ(Ink(s, kWhite).right, 0) << "DT_CALCRECT draws nothing";
  RECT r{10, 10, 110, 50};
  // The result is the distance from the rectangle's top to the text's bottom. For a line height of
  // 18 it is 18 + (40 - 18) / 2 = 29. The & marks a mnemonic and takes no width, so the extent of
  // "Hello" still holds below.
  EXPECT_EQ(DrawTextW(s.dc(), L"&Hello", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE), tm.tmHeight + (40 - tm.tmHeight) / 2);
  RECT ink = Ink(s, kWhite);
  int left = 10 + (100 - sz.cx) / 2;
  EXPECT_GE(ink.left, left - 1);
  EXPECT_LE(ink.right, left + sz.cx + 1);
  EXPECT_GE(ink.top, 10 + (40 - tm.tmHeight) / 2);
  // Two lines: twice the height.
  RECT two{0, 0, 100, 60};
  EXPECT_EQ(DrawTextW(s.dc(), L"a\nb", -1, &two, DT_CALCRECT), 2 * tm.tmHeight);
  DRAWTEXTPARAMS p{sizeof(p), 0, 0, 0, 0};
  wchar_t buf[16] = L"abc";
  RECT r3{0, 0, 100, 20};
  EXPECT_GT(DrawTextExW(s.dc(), buf, 3, &r3, DT_SINGLELINE, &p), 0);
  EXPECT_EQ(p.uiLengthDrawn, 3u);
  // A wrong structure size is refused before anything is drawn.
  DRAWTEXTPARAMS bad{3, 0, 0, 0, 0};
  EXPECT_EQ(DrawTextExW(s.dc(), buf, 3, &r3, 0, &bad), 0);
}

TEST_F(GdiText, EllipsesAndOpaqueFillsWithoutText) {
  MemSurface s(60, 20);
  SelectObject(s.dc(), font_);
  // ETO_OPAQUE without characters is the classic fast solid fill.
  SetBkColor(s.dc(), kBlue);
  RECT fill{2, 2, 10, 10};
  ASSERT_TRUE(ExtTextOutW(s.dc(), 0, 0, ETO_OPAQUE, &fill, L"", 0, nullptr));
  EXPECT_EQ(s.At(2, 2), kBlue);
  EXPECT_EQ(s.At(9, 9), kBlue);
  EXPECT_EQ(s.At(10, 10), kWhite);
  // DT_MODIFYSTRING hands back the string as shown.
  wchar_t buf[64] = L"A rather long caption that cannot fit";
  size_t len = std::wcslen(buf);
  RECT r{0, 0, 40, 20};
  SetBkMode(s.dc(), TRANSPARENT);
  // The text is rewritten in place, so the buffer has to be writable and have room for the dots.
  ASSERT_GT(DrawTextExW(s.dc(), buf, static_cast<int>(len), &r, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING,
                        nullptr),
            0);
  std::wstring shown(buf);
  EXPECT_LT(shown.size(), len);
  EXPECT_EQ(shown.substr(shown.size() - 3), L"...");
  SIZE sz;
  GetTextExtentPoint32W(s.dc(), shown.c_str(), static_cast<int>(shown.size()), &sz);
  EXPECT_LE(sz.cx, 40);
}

// Counts the families reported, through the int that lp points to. Returning 0 ends the
// enumeration, which happens on the third call. lp is used unchecked, so the callback must not be
// reached with a null one.
int CountFamilies(const LOGFONTW*, const TEXTMETRICW* tm, DWORD type, LPARAM lp) {
  auto* n = reinterpret_cast<int*>(lp);
  if (tm->tmHeight > 0 && (type & (TRUETYPE_FONTTYPE | RASTER_FONTTYPE | DEVICE_FONTTYPE))) ++*n;
  return *n < 3;  // stop after three
}

// A rectangle filled through ExtTextOutW without characters needs no font:
// on a system where fontconfig finds no font file at all the fill still
// happens, while drawing characters fails. Run in a fresh process (the
// death-test child), where the font engine reads the empty configuration.
TEST(GdiTextDeathTest, AnOpaqueFillWithoutTextNeedsNoFont) {
  const std::string dir = ::testing::TempDir() + "/no-fonts-conf";
  std::filesystem::create_directories(dir);
  const std::string conf = dir + "/fonts.conf";
  {
    std::ofstream out(conf);
    // Names a cache directory but no font directory, so there is nothing to find.
    out << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" << dir << "/cache</cachedir></fontconfig>\n";
  }
  // Runs in the child and reports by exit code: 0 for success, 2 for a refused fill, 3 for wrong
  // pixels, 4 for characters that were drawn after all.
  auto child = [&conf]() -> int {
    // Has to come before the first use of fonts, as fontconfig reads its configuration once when
    // it starts up.
    setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    MemSurface s(20, 20);
    const COLORREF blue = RGB(0, 0, 255);
    SetBkColor(s.dc(), blue);
    RECT fill{2, 2, 10, 10};
    if (!ExtTextOutW(s.dc(), 0, 0, ETO_OPAQUE, &fill, L"", 0, nullptr)) return 2;
    if (s.At(2, 2) != blue || s.At(9, 9) != blue || s.At(10, 10) == blue) return 3;
    // Characters do need one: without a font file they are refused.
    return ExtTextOutW(s.dc(), 0, 0, 0, nullptr, L"x", 1, nullptr) ? 4 : 0;
  };
  // The threadsafe style starts the test program anew instead of only forking, so no font state
  // loaded by earlier tests is inherited. The child runs this test from its top again, which is
  // harmless as the directory may already exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(child()), ::testing::ExitedWithCode(0), "");
}

TEST_F(GdiText, EnumFontFamiliesStopsWhenTheCallbackSaysSo) {
  MemSurface s(1, 1);
  LOGFONTW lf{};
  // With no face name and this charset the request matches every family.
  lf.lfCharSet = DEFAULT_CHARSET;
  int n = 0;
  // The enumeration returns what the callback returned last, here the 0 that stopped it.
  EXPECT_EQ(EnumFontFamiliesExW(s.dc(), &lf, CountFamilies, reinterpret_cast<LPARAM>(&n), 0), 0);
  EXPECT_EQ(n, 3);
  // Without a LOGFONTW the callback is not called at all; it would write through the null lp.
  EXPECT_EQ(EnumFontFamiliesExW(s.dc(), nullptr, CountFamilies, 0, 0), 0);
}

TEST_F(GdiText, TextCharsetInfoOfTheSelectedFont) {
  MemSurface s(1, 1);
  HGDIOBJ old = SelectObject(s.dc(), font_);
  FONTSIGNATURE sig{};
  EXPECT_EQ(GetTextCharsetInfo(s.dc(), &sig, 0), ANSI_CHARSET);
  EXPECT_NE(sig.fsCsb[0] & 1u, 0u);  // Latin 1 among the font's code pages
  EXPECT_NE(sig.fsUsb[0] & 1u, 0u);  // Basic Latin among its Unicode ranges
  EXPECT_EQ(GetTextCharset(s.dc()), ANSI_CHARSET);
  // The charset asked for is the one realised when the font serves it.
  HFONT cyrillic = CreateFontW(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, RUSSIAN_CHARSET, 0, 0, 0, 0, L"Arial");
  SelectObject(s.dc(), cyrillic);
  EXPECT_EQ(GetTextCharsetInfo(s.dc(), &sig, 0), RUSSIAN_CHARSET);
  // Bit 2 stands for code page 1251, as in the table of the next test.
  EXPECT_NE(sig.fsCsb[0] & (1u << 2), 0u);
  SelectObject(s.dc(), old);
  DeleteObject(cyrillic);
  // A handle that is no DC: DEFAULT_CHARSET and an emptied signature.
  sig.fsCsb[0] = 0xFFFFFFFFu;
  EXPECT_EQ(GetTextCharsetInfo(reinterpret_cast<HDC>(static_cast<UINT_PTR>(0x7777)), &sig, 0), DEFAULT_CHARSET);
  EXPECT_EQ(sig.fsCsb[0], 0u);
  EXPECT_EQ(GetTextCharset(nullptr), DEFAULT_CHARSET);
}

TEST(GdiCharset, TranslateCharsetInfoFollowsTheDocumentedTable) {
  struct Row {
    UINT charset, codePage;
    int bit;
  } rows[] = {{ANSI_CHARSET, 1252, 0},      {EASTEUROPE_CHARSET, 1250, 1}, {RUSSIAN_CHARSET, 1251, 2},
              {GREEK_CHARSET, 1253, 3},     {TURKISH_CHARSET, 1254, 4},    {HEBREW_CHARSET, 1255, 5},
              {ARABIC_CHARSET, 1256, 6},    {BALTIC_CHARSET, 1257, 7},     {VIETNAMESE_CHARSET, 1258, 8},
              {THAI_CHARSET, 874, 16},      {SHIFTJIS_CHARSET, 932, 17},   {GB2312_CHARSET, 936, 18},
              {HANGUL_CHARSET, 949, 19},    {CHINESEBIG5_CHARSET, 950, 20}, {JOHAB_CHARSET, 1361, 21},
              {SYMBOL_CHARSET, 42, 31}};
  for (const Row& r : rows) {
    CHARSETINFO ci{};
    // A charset or code page travels as a number in the pointer argument itself. Only
    // TCI_SRCFONTSIG reads memory through it.
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(r.charset)), &ci, TCI_SRCCHARSET))
        << r.charset;
    EXPECT_EQ(ci.ciACP, r.codePage);
    EXPECT_EQ(ci.fs.fsCsb[0], 1u << r.bit);
    EXPECT_EQ(ci.fs.fsCsb[1], 0u);
    // Cleared between the three look-ups, so that a field left over from the last one can't pass
    // for a result.
    ci = CHARSETINFO{};
    ASSERT_TRUE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(r.codePage)), &ci, TCI_SRCCODEPAGE))
        << r.codePage;
    EXPECT_EQ(ci.ciCharset, r.charset);
    DWORD csb[2] = {1u << r.bit, 0};
    ci = CHARSETINFO{};
    ASSERT_TRUE(TranslateCharsetInfo(csb, &ci, TCI_SRCFONTSIG)) << r.bit;
    EXPECT_EQ(ci.ciCharset, r.charset);
    EXPECT_EQ(ci.ciACP, r.codePage);
  }
  // A signature with several code pages names the lowest one.
  DWORD both[2] = {(1u << 2) | (1u << 17), 0};
  CHARSETINFO ci{};
  ASSERT_TRUE(TranslateCharsetInfo(both, &ci, TCI_SRCFONTSIG));
  // Bits 2 and 17 are set, so the Russian entry wins over the Shift-JIS one.
  EXPECT_EQ(ci.ciCharset, static_cast<UINT>(RUSSIAN_CHARSET));
  // Unknown values match nothing; bits with no code page neither.
  DWORD reserved[2] = {1u << 10, 0};
  // 437 is a real code page but has no row in the table; bit 10 of reserved lies in the gap
  // between bits 8 and 16.
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(437)), &ci, TCI_SRCCODEPAGE));
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(DEFAULT_CHARSET)), &ci,
                                    TCI_SRCCHARSET));
  EXPECT_FALSE(TranslateCharsetInfo(reserved, &ci, TCI_SRCFONTSIG));
  SetLastError(0);
  EXPECT_FALSE(TranslateCharsetInfo(both, nullptr, TCI_SRCFONTSIG));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetLastError(0);
  // 7 is none of the three source kinds, so the call fails although both pointers are good.
  EXPECT_FALSE(TranslateCharsetInfo(both, &ci, 7));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
