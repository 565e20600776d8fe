/*
 * Builds small bitmap fonts on disk and checks how COVTexFontMapper loads them, measures glyphs
 * and draws text. Bmp24 and Png encode pixel arrays into image files, and WriteFont stores such a
 * strip beside its text description. Each font test then calls Load with the common path without
 * an extension and compares ranges, widths and single pixels with values worked out by hand.
 * Drawing goes to a Canvas filled with a known colour, so pixels outside the text can be checked
 * too. The last test stands apart and covers GetMonitorWorkArea.
 */
#include "skin/drawing/TexFontMapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/user/SystemMetrics.h"
#include "skin/drawing/tests/BitmapTestUtil.h"
#include "skin/drawing/tests/SkinFixtureFiles.h"

namespace {

using skintest::Canvas;

// A bottom-up 24-bit BMP, pixel (x, y) from the top given as 0xRRGGBB.
std::string Bmp24(int w, int h, const std::vector<uint32_t>& rgb) {
  std::string b;
  // BMP fields are little-endian: u16 writes the low byte first, and u32 builds on it by writing
  // the low half first.
  auto u16 = [&](unsigned v) { b += char(v & 0xFF), b += char((v >> 8) & 0xFF); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  // BMP rows are padded to a multiple of 4 bytes. For w = 9 the pixels take 27 bytes and (27 + 3)
  // & ~3 = 28, so one padding byte follows each row.
  const int stride = (w * 3 + 3) & ~3;
  b += "BM";
  u32(14 + 40 + stride * h);
  u32(0);
  u32(54);
  u32(40);
  u32(w);
  u32(h);
  u16(1);
  u16(24);
  u32(0);
  u32(stride * h);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  // The header holds a positive height, which means bottom-up storage, so the last row has to be
  // written first.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = rgb[static_cast<size_t>(y) * w + x];
      b += char(c & 0xFF), b += char((c >> 8) & 0xFF), b += char((c >> 16) & 0xFF);
    }
    b.append(static_cast<size_t>(stride - w * 3), '\0');
  }
  return b;
}

// A truecolour PNG with one stored (uncompressed) deflate block, written
// byte by byte: pixel (x, y) from the top as 0xRRGGBB.
std::string Png(int w, int h, const std::vector<uint32_t>& rgb) {
  // Bitwise CRC-32 as PNG uses it. 0u - (c & 1u) is all ones when the low bit is set and zero
  // otherwise, so the polynomial is applied without a branch.
  auto crc = [](const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c ^ 0xFFFFFFFFu;
  };
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
  };
  // The length field counts the data alone, while the CRC covers the type and the data. Swapping
  // either rule makes a decoder reject the chunk.
  auto chunk = [&](const std::string& type, const std::string& data) {
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc(type + data));
  };
  std::string raw;
  for (int y = 0; y < h; ++y) {
    // Each PNG row starts with a filter byte; 0 means the pixels that follow are stored
    // unfiltered.
    raw += '\0';
    for (int x = 0; x < w; ++x) {
      const uint32_t c = rgb[static_cast<size_t>(y) * w + x];
      raw += char((c >> 16) & 0xFF), raw += char((c >> 8) & 0xFF), raw += char(c & 0xFF);
    }
  }
  // Adler-32 of the uncompressed rows, which ends the zlib stream. The order inside the loop
  // matters: b adds the a that was just updated.
  uint32_t a = 1, b = 0;
  for (unsigned char ch : raw) a = (a + ch) % 65521, b = (b + a) % 65521;
  // A stored deflate block has a 16-bit length, so raw must not exceed 65535 bytes. The 5 x 2
  // image used below needs 2 * (1 + 15) = 32.
  const uint16_t len = static_cast<uint16_t>(raw.size());
  std::string z = "\x78\x01\x01";
  // The length is followed by its one's complement, both little-endian. For 32 bytes that gives 20
  // 00 DF FF.
  z += char(len & 0xFF), z += char(len >> 8), z += char(~len & 0xFF), z += char((~len >> 8) & 0xFF);
  z += raw + be32((b << 16) | a);
  // The explicit length 5 is needed because the literal contains zero bytes, at which a plain C
  // string would end.
  std::string ihdr = be32(w) + be32(h) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", z) + chunk("IEND", "");
}

// Glyphs of codes 32 (2 wide, white), 65 (3 wide, black), 66 (4 wide,
// grey 128) in one 4-pixel-high strip.
struct FontFiles {
  std::string folder;
  std::wstring base;
};

// An empty description writes no description file, and writeStrip = false leaves out the image, so
// a test can take away either half of the pair.
FontFiles WriteFont(const std::string& name, const std::string& description, bool writeStrip = true) {
  FontFiles f;
  f.folder = skintest::FreshFolder(name);
  const int w = 9, h = 4;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  // Columns 0-1 are white, 2-4 black and 5-8 grey. These bounds must agree with the widths 2, 3
  // and 4 in kGlyphs.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = x < 2 ? 0xFFFFFF : x < 5 ? 0x000000 : 0x808080;
  if (writeStrip) skintest::WriteFile(f.folder + "/cap.bmp", Bmp24(w, h, px));
  if (!description.empty()) skintest::WriteFile(f.folder + "/cap.bmp.description.txt", description);
  f.base = skintest::Win(f.folder + "/cap");
  return f;
}

// One name line and four number lines have to come before the glyph lines; the "threenumbers" case
// shows that three numbers are refused.
const char kHeader[] = "Caption font\n1\n2\n3\n4\n";
// Code 65 is listed before 32 on purpose for the checks: the strip holds the glyphs in ascending
// code order, so cells cut in line order would get the wrong colours.
const char kGlyphs[] = "Char. 65 Width: 3\nChar. 32 Width: 2\nChar. 66 Width: 4\n";

TEST(TexFont, DescriptionGivesRangeAndWidths) {
  const FontFiles f = WriteFont("texfont", std::string(kHeader) + kGlyphs);
  COVTexFontMapper font;
  ASSERT_TRUE(font.Load(f.base.c_str()));
  EXPECT_EQ(font.GetFirstCode(), 32);
  EXPECT_EQ(font.GetLastCode(), 66);
  EXPECT_EQ(font.GetGlyphHeight(), 4);
  struct Case {
    int code, width;
    COLORREF pixel;  // the glyph's colour
  };
  const Case cases[] = {{32, 2, RGB(255, 255, 255)}, {65, 3, RGB(0, 0, 0)}, {66, 4, RGB(128, 128, 128)}};
  for (const Case& c : cases) {
    EXPECT_EQ(font.GetGlyphWidth(c.code), c.width);
    const COV_DIB* g = font.GetGlyph(c.code);
    ASSERT_FALSE(g->IsEmpty()) << c.code;
    EXPECT_EQ(g->GetWidth(), c.width);
    EXPECT_EQ(g->GetHeight(), 4);
    for (int x = 0; x < c.width; ++x) EXPECT_EQ(g->GetPixel(POINT{x, 1}), c.pixel) << c.code;
  }
  EXPECT_EQ(font.GetGlyphWidth(40), 0);  // inside the range without an entry: no room
  EXPECT_TRUE(font.GetGlyph(40)->IsEmpty());
}

TEST(TexFont, MalformedDescriptionsFail) {
  struct Case {
    const char* name;
    std::string description;
    bool ok;
  };
  // Codes outside the table, 300 and -4, are skipped without failing the load, but code 0 fails
  // it. "toowide" asks for 30 columns from a strip of 9. A header without glyph lines still loads.
  const Case cases[] = {
      {"good", std::string(kHeader) + kGlyphs, true},
      {"noglyphs", kHeader, true},
      {"threenumbers", "name\n1\n2\n3\n", false},
      {"emptyline", std::string(kHeader) + "Char. 65 Width: 3\n\nChar. 66 Width: 4\n", false},
      {"nodot", std::string(kHeader) + "Char 65 Width: 3\n", false},
      {"nocolon", std::string(kHeader) + "Char. 65 Width 3\n", false},
      {"codezero", std::string(kHeader) + "Char. 0 Width: 3\n", false},
      {"bigcode", std::string(kHeader) + kGlyphs + "Char. 300 Width: 9\nChar. -4 Width: 9\n", true},
      {"longname", std::string(300, 'n') + "\n1\n2\n3\n4\n" + kGlyphs, false},
      {"toowide", std::string(kHeader) + "Char. 65 Width: 30\n", false},
      {"nodescription", "", false},
  };
  for (const Case& c : cases) {
    const FontFiles f = WriteFont(std::string("texfont-") + c.name, c.description);
    COVTexFontMapper font;
    EXPECT_EQ(font.Load(f.base.c_str()), c.ok) << c.name;
    EXPECT_EQ(font.IsLoaded(), c.ok) << c.name;
  }
  const FontFiles none = WriteFont("texfont-nostrip", std::string(kHeader) + kGlyphs, false);
  COVTexFontMapper font;
  EXPECT_FALSE(font.Load(none.base.c_str()));
  // A font that failed to load refuses to draw, here even with a null device context.
  EXPECT_FALSE(font.DrawText(nullptr, 0, 0, L"A", 1, 4));
}

TEST(TexFont, PngStripWhenThereIsNoBmp) {
  const std::string folder = skintest::FreshFolder("texfont-png");
  std::vector<uint32_t> px(5 * 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) px[static_cast<size_t>(y) * 5 + x] = x < 2 ? 0x000000 : 0xFFFFFF;
  skintest::WriteFile(folder + "/cap.png", Png(5, 2, px));
  skintest::WriteFile(folder + "/cap.png.description.txt", std::string(kHeader) + "Char. 65 Width: 2\nChar. 66 Width: 3\n");
  COVTexFontMapper font;
  ASSERT_TRUE(font.Load(skintest::Win(folder + "/cap").c_str()));
  EXPECT_EQ(font.GetGlyphHeight(), 2);
  // Column 1 is the last of glyph 65, and column 0 of glyph 66 is strip column 2, so the two
  // checks pin the cell boundary from both sides.
  EXPECT_EQ(font.GetGlyph(65)->GetPixel(POINT{1, 1}), RGB(0, 0, 0));
  EXPECT_EQ(font.GetGlyph(66)->GetPixel(POINT{0, 0}), RGB(255, 255, 255));
  // With a .bmp beside it the .bmp wins, and its description is the one read.
  skintest::WriteFile(folder + "/cap.bmp", "not a bitmap");
  // The good PNG pair is still in the folder, yet the load fails: a .bmp that cannot be used does
  // not lead back to the .png.
  COVTexFontMapper bmpFirst;
  EXPECT_FALSE(bmpFirst.Load(skintest::Win(folder + "/cap").c_str()));
}

TEST(TexFont, LaterLinesReplaceAndEmptyRangeSkipsAll) {
  const FontFiles f = WriteFont("texfont-replace", std::string(kHeader) + "Char. 65 Width: 9\nChar. 65 Width: 2\n");
  COVTexFontMapper font;
  ASSERT_TRUE(font.Load(f.base.c_str()));
  EXPECT_EQ(font.GetGlyphWidth(65), 2);
  EXPECT_EQ(font.GetFirstCode(), 65);
  EXPECT_EQ(font.GetLastCode(), 65);
  const FontFiles e = WriteFont("texfont-empty", kHeader);
  COVTexFontMapper empty;
  ASSERT_TRUE(empty.Load(e.base.c_str()));
  // With no glyph lines the range stays inverted, first 255 and last 0, so no code can lie inside
  // it although the load succeeded.
  EXPECT_EQ(empty.GetFirstCode(), 255);
  EXPECT_EQ(empty.GetLastCode(), 0);
  Canvas canvas(20, 10, 0xFF00FF00);
  EXPECT_FALSE(empty.DrawText(canvas.dc(), 0, 0, L"AB", 2, 4));  // nothing to draw: no bitmap
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 255, 0));
}

TEST(TexFont, DrawnWidthFormula) {
  const FontFiles f = WriteFont("texfont-widths", std::string(kHeader) + kGlyphs);
  COVTexFontMapper font;
  ASSERT_TRUE(font.Load(f.base.c_str()));
  struct Case {
    int code, height, width;
  };
  // round(height / 4 x width)
  const Case cases[] = {{65, 4, 3}, {65, 8, 6}, {65, 6, 5 /* 4.5 */}, {65, 2, 2 /* 1.5 */},
                        {66, 5, 5},  {32, 6, 3}, {65, 1, 1 /* 0.75 */}, {40, 8, 0}};
  // Halves round up: 6 / 4 * 3 = 4.5 gives 5, where rounding to the even neighbour would give 4.
  // Code 40 has no entry and stays 0 at any height.
  for (const Case& c : cases) EXPECT_EQ(font.DrawnWidth(c.code, c.height), c.width) << c.code << " " << c.height;
}

TEST(TexFont, GlyphPixelsBlendTextOverBackground) {
  const FontFiles f = WriteFont("texfont-draw", std::string(kHeader) + kGlyphs);
  COVTexFontMapper font;
  ASSERT_TRUE(font.Load(f.base.c_str()));
  const COLORREF text = RGB(200, 40, 10), background = RGB(20, 100, 220);
  font.SetTextColor(text);
  font.SetBackgroundColor(background);
  Canvas canvas(30, 10, 0xFF00FF00);
  // 'A' and ' ' and 'B'; U+0141 has low byte 0x41 ('A'); U+0001 is outside the range.
  const wchar_t s[] = {L'A', L' ', L'B', 0x0001, 0x0141};
  ASSERT_TRUE(font.DrawText(canvas.dc(), 1, 2, s, 5, 4));
  // Grey 128 counts as a weight of exactly one half and the result is truncated: red is 20 * 0.5 +
  // 200 * 0.5 = 110. A weight of 128/255 would give 109.
  const int o50r = int(GetRValue(background) * 0.5f + GetRValue(text) * 0.5f);
  const int o50g = int(GetGValue(background) * 0.5f + GetGValue(text) * 0.5f);
  const int o50b = int(GetBValue(background) * 0.5f + GetBValue(text) * 0.5f);
  const COLORREF grey = RGB(o50r, o50g, o50b);
  // 3 + 2 + 4 + 0 + 3 = 12 columns from x = 1.
  const COLORREF want[12] = {text, text, text, background, background, grey, grey, grey, grey, text, text, text};
  for (int y = 2; y < 6; ++y)
    for (int i = 0; i < 12; ++i) EXPECT_EQ(canvas.At(1 + i, y), want[i]) << i << "," << y;
  // The text covers columns 1 to 12 and rows 2 to 5. These four pixels lie just right, left, above
  // and below it and must keep the canvas colour.
  EXPECT_EQ(canvas.At(13, 3), RGB(0, 255, 0));
  EXPECT_EQ(canvas.At(0, 3), RGB(0, 255, 0));
  EXPECT_EQ(canvas.At(5, 1), RGB(0, 255, 0));
  EXPECT_EQ(canvas.At(5, 6), RGB(0, 255, 0));
}

// Drawn at twice the glyph height, every glyph is stretched: its whole cell
// keeps the blend (a white glyph stays the background, a black one the text),
// nothing of the cell is left unblended.
TEST(TexFont, ScaledGlyphsFillTheirWholeCell) {
  const FontFiles f = WriteFont("texfont-scaled", std::string(kHeader) + kGlyphs);
  COVTexFontMapper font;
  ASSERT_TRUE(font.Load(f.base.c_str()));
  const COLORREF text = RGB(200, 40, 10), background = RGB(20, 100, 220);
  font.SetTextColor(text);
  font.SetBackgroundColor(background);
  Canvas canvas(30, 12, 0xFF00FF00);
  const wchar_t s[] = {L'A', L' '};
  ASSERT_TRUE(font.DrawText(canvas.dc(), 1, 1, s, 2, 8));
  // 'A' is 3 wide at height 4: 6 columns at height 8; ' ' 2 wide: 4 columns.
  EXPECT_EQ(font.DrawnWidth('A', 8), 6);
  for (int y = 1; y < 9; ++y) {
    for (int x = 1; x < 7; ++x) EXPECT_EQ(canvas.At(x, y), text) << x << "," << y;
    // The space covers columns 7 to 10; the check starts at 8 and so leaves out the column that
    // touches the 'A'.
    for (int x = 8; x < 11; ++x) EXPECT_EQ(canvas.At(x, y), background) << x << "," << y;
  }
}

TEST(TexFont, CapturedBackgroundShowsThroughWhitePixels) {
  const FontFiles f = WriteFont("texfont-capture", std::string(kHeader) + kGlyphs);
  COVTexFontMapper font;
  ASSERT_TRUE(font.Load(f.base.c_str()));
  font.SetTextColor(RGB(0, 0, 0));
  font.SetBackgroundColor(RGB(255, 0, 0));
  Canvas picture(20, 8);
  // Green encodes the column and blue the row, so a picture taken from a shifted place shows up.
  // Pixel (3, 2) gets green 30 and blue 40.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 20; ++x) picture.Set(x, y, 0xFF000000u | static_cast<uint32_t>(x * 10) << 8 | (y * 20));
  const RECT captured{0, 0, 20, 8};
  EXPECT_TRUE(font.CaptureBackground(picture.dc(), captured));
  // With this flag set, the captured picture replaces the red background colour set above; any red
  // in the result would mean the plain colour was used.
  font.SetFlags(1);
  Canvas canvas(20, 8, 0xFFFFFFFF);
  ASSERT_TRUE(font.DrawText(canvas.dc(), 0, 0, L"A B", 3, 4));
  // A (3 black columns), then the space's two white columns show the picture
  // at the same place.
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(canvas.At(0, y), RGB(0, 0, 0));
    EXPECT_EQ(canvas.At(3, y), picture.At(3, y)) << y;
    EXPECT_EQ(canvas.At(4, y), picture.At(4, y)) << y;
  }
  // Grey 128 blends half of the picture under it.
  const COLORREF under = picture.At(6, 1);
  // Column 6 belongs to 'B', which covers 5 to 8. The text is black and adds nothing, so green 60
  // and blue 20 become 30 and 10.
  EXPECT_EQ(canvas.At(6, 1), RGB(int(GetRValue(under) * 0.5f), int(GetGValue(under) * 0.5f), int(GetBValue(under) * 0.5f)));
}

TEST(MonitorWorkArea, NearestMonitorsWorkArea) {
  RECT work{};
  // SPI_GETWORKAREA reports the primary monitor, so the comparison relies on (10, 10) lying on
  // that monitor.
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  const RECT onScreen = GetMonitorWorkArea(RECT{10, 10, 50, 50});
  EXPECT_EQ(onScreen.left, work.left);
  EXPECT_EQ(onScreen.top, work.top);
  EXPECT_EQ(onScreen.right, work.right);
  EXPECT_EQ(onScreen.bottom, work.bottom);
  const RECT far = GetMonitorWorkArea(RECT{-5000, -5000, -4000, -4000});  // nearest: the only monitor
  EXPECT_EQ(far.right, work.right);
  EXPECT_GT(far.right - far.left, 0);
}

}  // namespace
