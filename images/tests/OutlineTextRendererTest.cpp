// The outlined caption: its colours, alignment and bounds, and the text
// drawn white over a blue picture with a dark soft shadow.

#include "images/OutlineTextRenderer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/testing/TestEnv.h"
#include "platform/testing/Tool.h"
#include "platform/win32/gdi/WinGdi.h"

namespace {

// With the last argument false, the shadow colour comes from the text: the smallest channel is
// subtracted from all three. RGB(200, 150, 50) loses 50 each and gives 150, 100, 0, or 0x966400
// under alpha 0x80. Any grey, white included, ends up black.
TEST(OutlineTextRenderer, TheShadowTakesTheTextsHueWithoutItsGreyShare) {
  COutlineTextRenderer renderer;
  ASSERT_TRUE(renderer.Create());
  EXPECT_EQ(renderer.GetTextArgb(), 0xFFFFFFFFu);
  EXPECT_EQ(renderer.GetShadowArgb(), 0xB4000000u);
  struct Case {
    COLORREF text;
    Gdiplus::ARGB shadow;
  } cases[] = {{RGB(255, 255, 255), 0x80000000u},
               {RGB(255, 0, 0), 0x80FF0000u},
               {RGB(128, 128, 128), 0x80000000u},
               {RGB(200, 150, 50), 0x80966400u}};
  for (const Case& c : cases) {
    // RGB(1, 2, 3) is a decoy: it must not show up in the shadow while the flag is false.
    ASSERT_TRUE(renderer.SetColors(c.text, 255, 128, RGB(1, 2, 3), false));
    EXPECT_EQ(renderer.GetShadowArgb(), c.shadow) << std::hex << c.text;
  }
  // With the flag true the passed colour is used unreduced. COLORREF keeps red in its low byte and
  // ARGB keeps blue there, so RGB(0, 0, 255) must come out as 0x0000FF; alphas 200 and 90 become
  // 0xC8 and 0x5A.
  ASSERT_TRUE(renderer.SetColors(RGB(255, 255, 255), 200, 90, RGB(0, 0, 255), true));
  EXPECT_EQ(renderer.GetShadowArgb(), 0x5A0000FFu) << "the given shadow colour";
  EXPECT_EQ(renderer.GetTextArgb(), 0xC8FFFFFFu);
}

TEST(OutlineTextRenderer, AlignmentFlagsChooseTheSidesAndWrapping) {
  COutlineTextRenderer renderer;
  ASSERT_TRUE(renderer.Create());
  // Bits 0 and 1 pick the horizontal side, bits 2 and 3 the vertical one, and the higher bit wins:
  // 0x0B sets both low bits and still gives 2. Bit 0x10 drops 0x1000, GDI+'s no-wrap flag, from
  // the format.
  struct Case {
    unsigned flags;
    INT horizontal, vertical, format;
  } cases[] = {{0x12, 2, 0, 0x6004}, {0x05, 1, 1, 0x7004}, {0x0B, 2, 2, 0x7004}, {0x00, 0, 0, 0x7004}};
  for (const Case& c : cases) {
    ASSERT_TRUE(renderer.SetAlignment(c.flags));
    // No expected value is -1, so an output left unwritten fails.
    INT h = -1, v = -1, f = -1;
    renderer.GetAlignment(h, v, f);
    EXPECT_EQ(h, c.horizontal) << c.flags;
    EXPECT_EQ(v, c.vertical) << c.flags;
    EXPECT_EQ(f, c.format) << c.flags;
  }
}

TEST(OutlineTextRenderer, WithoutItsObjectsItRefusesColoursAndDrawsNothing) {
  COutlineTextRenderer renderer;
  EXPECT_FALSE(renderer.SetColors(RGB(255, 0, 0), 255, 180, 0, false));
  EXPECT_FALSE(renderer.SetFontFamily(L"Arial"));
  // Alignment and text are accepted even before Create().
  EXPECT_TRUE(renderer.SetAlignment(0x12));
  renderer.SetText(L"Titel");
  EXPECT_EQ(renderer.GetText(), L"Titel");
  Gdiplus::RectF bounds(1, 2, 3, 4);
  renderer.Draw(nullptr, 20, RECT{0, 0, 200, 50}, 0, &bounds);
  EXPECT_EQ(bounds.Width, 3) << "not measured while not ready";
}

TEST(OutlineTextRenderer, AMeasureWithoutDcGivesTheTextsBounds) {
  COutlineTextRenderer renderer;
  ASSERT_TRUE(renderer.Create());
  renderer.SetText(L"Kein Titel ausgewählt.");
  Gdiplus::RectF bounds;
  // A null DC with a bounds pointer only measures; the limits below are loose because glyph widths
  // depend on the font.
  renderer.Draw(nullptr, 20, RECT{0, 0, 400, 100}, 0, &bounds);
  EXPECT_GT(bounds.Width, 150);
  EXPECT_LT(bounds.Width, 400);
  EXPECT_GT(bounds.Height, 10);
  EXPECT_LT(bounds.Height, 60);
  // Centred: the bounds' middle lies near the rectangle's.
  EXPECT_NEAR(bounds.X + bounds.Width / 2, 200, 20);
  EXPECT_NEAR(bounds.Y + bounds.Height / 2, 50, 15);
}

TEST(OutlineTextRenderer, WhiteTextOverAPictureHasADarkSoftShadow) {
  COutlineTextRenderer renderer;
  ASSERT_TRUE(renderer.Create());
  renderer.SetText(L"HALLO");
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC, since a fresh memory DC holds a monochrome bitmap and would yield
  // another.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 320, 120);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const COLORREF ground = RGB(40, 90, 200);
  RECT all{0, 0, 320, 120};
  HBRUSH brush = CreateSolidBrush(ground);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  renderer.Draw(dc, 60, RECT{10, 10, 310, 110}, 1 /* bold */, nullptr);
  int white = 0, dark = 0;
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 320; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      if (GetRValue(c) > 230 && GetGValue(c) > 230 && GetBValue(c) > 230) ++white;
      // Shadow lowers blue below 160 without raising red above 40; blends of white text and ground
      // raise red, so glyph edges are not counted.
      if (GetBValue(c) + 40 < GetBValue(ground) && GetRValue(c) <= GetRValue(ground)) ++dark;
    }
  EXPECT_GT(white, 1500) << "the text is not filled white";
  EXPECT_GT(dark, 300) << "no shadow";
  // Far from the text the picture is untouched.
  EXPECT_EQ(GetPixel(dc, 2, 2) & 0xFFFFFF, ground);
  // For a person to look at.
  const std::string ppm = sonvera::testing::TestRoot() + "/outline-text.ppm";
  {
    // The enclosing block closes the stream, so the file is complete before the converter reads
    // it.
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n320 120\n255\n";
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 320; ++x) {
        const COLORREF c = GetPixel(dc, x, y);
        out.put(static_cast<char>(GetRValue(c))).put(static_cast<char>(GetGValue(c))).put(static_cast<char>(GetBValue(c)));
      }
  }
  sonvera::testing::RunTool({"convert", ppm, sonvera::testing::ScreenshotPath("outline-text.png")});
  // The bitmap must leave the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
