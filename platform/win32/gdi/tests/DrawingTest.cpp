// Lines, shapes, pens and brushes, and user32's rectangle drawing, as
// pixel pictures.

#include <gtest/gtest.h>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/tests/GdiTestUtil.h"
#include "platform/win32/user/WinUser.h"

using namespace sonvera::gdi::tests;

namespace {

using Art = std::vector<std::string>;

// LineTo is half-open: it sets the start pixel and stops before the end pixel. From (1,1) to (5,1)
// it sets x 1 to 4, four pixels, and the zero-length case at (2,2) sets none. The current position
// still moves to the end point in each case, so a following LineTo would continue from there
// without a gap.
TEST(GdiLines, LineToLeavesOutTheLastPixelAndMovesThePosition) {
  struct Case {
    POINT from, to;
    Art want;
  } cases[] = {
      {{1, 1}, {5, 1}, {"......", ".####.", "......", "......"}},
      {{4, 0}, {4, 4}, {"....#.", "....#.", "....#.", "....#."}},
      {{0, 0}, {4, 4}, {"#.....", ".#....", "..#...", "...#.."}},
      {{5, 3}, {1, 3}, {"......", "......", "......", "..####"}},
      {{2, 2}, {2, 2}, {"......", "......", "......", "......"}},
  };
  for (const Case& c : cases) {
    // Each case gets a new surface, so no pixels or current position carry over from the case
    // before.
    MemSurface s(6, 4);
    MoveToEx(s.dc(), c.from.x, c.from.y, nullptr);
    ASSERT_TRUE(LineTo(s.dc(), c.to.x, c.to.y));
    EXPECT_EQ(s.Art(kBW), c.want) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y;
    POINT pos;
    GetCurrentPositionEx(s.dc(), &pos);
    EXPECT_EQ(pos.x, c.to.x);
    EXPECT_EQ(pos.y, c.to.y);
  }
}

TEST(GdiLines, PenStylesWidthsAndMixModes) {
  MemSurface s(24, 5);
  HPEN dot = CreatePen(PS_DOT, 1, kBlack);
  // The DC's first pen is kept so that it can go back in before the pens made here are deleted.
  HGDIOBJ old = SelectObject(s.dc(), dot);
  // In the default opaque mode a dotted pen paints its gaps with the background colour, so red
  // tells a painted gap from an untouched white pixel.
  SetBkColor(s.dc(), kRed);
  MoveToEx(s.dc(), 0, 0, nullptr);
  // Thirteen pixels, x 0 to 12: the pattern is three on and three off, so x 0 to 11 hold two full
  // periods, x 12 starts a third dash, and x 13 is the end point that stays white.
  LineTo(s.dc(), 13, 0);
  std::map<COLORREF, char> legend{{kBlack, '#'}, {kWhite, '.'}, {kRed, 'r'}};
  EXPECT_EQ(s.Art(legend, RECT{0, 0, 14, 1})[0], "###rrr###rrr#.") << "gaps take the background colour";
  // Transparent mode skips the gaps. Row 1 is still white, so the gaps read as dots in the picture
  // and not as red.
  SetBkMode(s.dc(), TRANSPARENT);
  MoveToEx(s.dc(), 0, 1, nullptr);
  LineTo(s.dc(), 13, 1);
  EXPECT_EQ(s.Art(legend, RECT{0, 1, 14, 2})[0], "###...###...#.");
  // A wide pen covers its width around the line.
  HPEN wide = CreatePen(PS_SOLID, 3, kBlack);
  SelectObject(s.dc(), wide);
  MoveToEx(s.dc(), 16, 3, nullptr);
  // With width 3 and row 3 as the centre the line covers rows 2 to 4. The round ends add one pixel
  // on both sides, so x runs from 15 to 22, and here the end point at 21 is covered too.
  LineTo(s.dc(), 21, 3);
  // Round ends reach half the width past both points.
  EXPECT_EQ(s.Art(legend, RECT{14, 2, 24, 5}), (Art{".########.", ".########.", ".########."}));
  EXPECT_EQ(s.At(18, 1), kWhite);
  // XOR twice restores.
  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(s.dc(), red);
  SetROP2(s.dc(), R2_XORPEN);
  MoveToEx(s.dc(), 0, 4, nullptr);
  LineTo(s.dc(), 4, 4);
  // White XOR red leaves green and blue set, which is cyan.
  EXPECT_EQ(s.At(0, 4), RGB(0, 255, 255));
  // The line before left the position at (4,4), so it must be set back to cover the same pixels a
  // second time.
  MoveToEx(s.dc(), 0, 4, nullptr);
  LineTo(s.dc(), 4, 4);
  EXPECT_EQ(s.At(0, 4), kWhite);
  // R2_NOP leaves the destination as it is, so the red pen must not show at all.
  SetROP2(s.dc(), R2_NOP);
  MoveToEx(s.dc(), 0, 4, nullptr);
  LineTo(s.dc(), 4, 4);
  EXPECT_EQ(s.At(1, 4), kWhite);
  // This takes the last of the three pens out of the DC; a pen should not be deleted while it is
  // selected.
  SelectObject(s.dc(), old);
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(dot), static_cast<HGDIOBJ>(wide), static_cast<HGDIOBJ>(red)}) DeleteObject(o);
  SelectObject(s.dc(), GetStockObject(NULL_PEN));
  // R2_NOP is still set at this point. Without the return to R2_COPYPEN the surface would stay
  // white with any pen, and the check of the null pen would prove nothing.
  SetROP2(s.dc(), R2_COPYPEN);
  s.Fill(kWhite);
  POINT pts[3] = {{0, 0}, {5, 0}, {5, 3}};
  EXPECT_TRUE(Polyline(s.dc(), pts, 3));
  EXPECT_EQ(s.At(2, 0), kWhite) << "PS_NULL draws nothing";
  // A single point makes no segment, so the call is refused.
  EXPECT_FALSE(Polyline(s.dc(), pts, 1));
}

TEST(GdiShapes, ASolidFillSetsItsRectangleExactlyAtEveryStartAndWidth) {
  // Solid fills write several pixels at once: every start and width, also
  // the ones that leave a remainder, must set exactly the rectangle.
  MemSurface s(40, 3);
  HBRUSH red = CreateSolidBrush(kRed);
  // The widest fill from the last start ends at 7 + 21 = 28, well short of 40, so pixels written
  // past the right edge would still land on the surface and be seen. Width 0 is an empty
  // rectangle: FillRect must succeed and set nothing.
  for (int left = 0; left < 8; ++left)
    for (int width = 0; width <= 21; ++width) {
      s.Fill(kWhite);
      // Only row 1 is filled; rows 0 and 2 show whether a write strays into a neighbouring row.
      const RECT r{left, 1, left + width, 2};
      ASSERT_TRUE(FillRect(s.dc(), &r, red));
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 40; ++x) {
          const bool inside = y == 1 && x >= left && x < left + width;
          ASSERT_EQ(s.At(x, y), inside ? kRed : kWhite) << "start " << left << " width " << width << " at " << x << ","
                                                        << y;
        }
    }
  DeleteObject(red);
}

TEST(GdiShapes, RectangleWithPenAndBrush) {
  std::map<COLORREF, char> legend{{kBlack, '#'}, {kWhite, '.'}, {kRed, 'r'}};
  MemSurface s(7, 6);
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(s.dc(), red);
  // Right and bottom are exclusive, so the shape covers columns 1 to 5 and rows 1 to 4. The DC's
  // default black pen takes the outer ring of these, which leaves 3 x 2 pixels to the brush.
  ASSERT_TRUE(Rectangle(s.dc(), 1, 1, 6, 5));
  EXPECT_EQ(s.Art(legend), (Art{".......", ".#####.", ".#rrr#.", ".#rrr#.", ".#####.", "......."}));
  // Without a pen the rectangle is a pixel smaller to the right and bottom.
  s.Fill(kWhite);
  SelectObject(s.dc(), GetStockObject(NULL_PEN));
  ASSERT_TRUE(Rectangle(s.dc(), 1, 1, 6, 5));
  // The filled part is now columns 1 to 4 and rows 1 to 3, where the outlined shape reached column
  // 5 and row 4.
  EXPECT_EQ(s.Art(legend), (Art{".......", ".rrrr..", ".rrrr..", ".rrrr..", ".......", "......."}));
  // A hollow brush leaves the inside alone.
  s.Fill(kWhite);
  SelectObject(s.dc(), GetStockObject(BLACK_PEN));
  SelectObject(s.dc(), GetStockObject(NULL_BRUSH));
  Rectangle(s.dc(), 0, 0, 3, 3);
  EXPECT_EQ(s.Art(legend, RECT{0, 0, 3, 3}), (Art{"###", "#.#", "###"}));
  // PS_INSIDEFRAME keeps a wide pen inside the rectangle.
  s.Fill(kWhite);
  HPEN inside = CreatePen(PS_INSIDEFRAME, 2, kBlack);
  SelectObject(s.dc(), inside);
  Rectangle(s.dc(), 1, 1, 6, 6);
  // The shape covers columns and rows 1 to 5. Two pixels of frame from either side use up four of
  // the five, so only (3,3) stays open.
  EXPECT_EQ(s.Art(legend), (Art{".......", ".#####.", ".#####.", ".##.##.", ".#####.", ".#####."}));
  // Stock objects replace the pen and the brush in the DC so that both can be deleted.
  SelectObject(s.dc(), GetStockObject(BLACK_PEN));
  SelectObject(s.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(inside);
  DeleteObject(red);
}

TEST(GdiShapes, EllipsesRoundRectsAndPolygonsStayInTheirBoxes) {
  MemSurface s(16, 12);
  // Brush and default pen are both black, so outline and inside have one colour and the mirror
  // check below compares shape alone.
  SelectObject(s.dc(), GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(Ellipse(s.dc(), 2, 1, 12, 11));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) {
      // Exclusive right and bottom again: the box holds columns 2 to 11 and rows 1 to 10.
      bool inBox = x >= 2 && x < 12 && y >= 1 && y < 11;
      if (!inBox) {
        EXPECT_EQ(s.At(x, y), kWhite) << x << "," << y;
      } else {
        // Columns 2 and 11 are the outermost pair and add up to 13, so 13 - x is the mirrored
        // column, for example 4 and 9.
        EXPECT_EQ(s.At(x, y), s.At(13 - x, y)) << "mirror " << x << "," << y;
      }
    }
  EXPECT_EQ(s.At(7, 6), kBlack);
  EXPECT_EQ(s.At(2, 1), kWhite) << "corner outside the ellipse";
  s.Fill(kWhite);
  ASSERT_TRUE(RoundRect(s.dc(), 0, 0, 10, 8, 4, 4));
  EXPECT_EQ(s.At(0, 0), kWhite);
  EXPECT_EQ(s.At(5, 0), kBlack);
  EXPECT_EQ(s.At(9, 4), kBlack);
  EXPECT_EQ(s.At(10, 4), kWhite);
  // Polygons fill by the DC's mode and outline with the pen.
  s.Fill(kWhite);
  HBRUSH red = CreateSolidBrush(kRed);
  SelectObject(s.dc(), red);
  // The long side runs along x + y = 12. (3,3) adds up to 6 and lies inside, (9,9) adds up to 18
  // and lies outside, and (1,1) is a corner that the black pen draws over the red fill.
  POINT tri[3] = {{1, 1}, {11, 1}, {1, 11}};
  ASSERT_TRUE(Polygon(s.dc(), tri, 3));
  EXPECT_EQ(s.At(1, 1), kBlack);
  EXPECT_EQ(s.At(3, 3), kRed);
  EXPECT_EQ(s.At(9, 9), kWhite);
  SelectObject(s.dc(), GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

TEST(GdiShapes, PieChordAndArcKeepToTheirSector) {
  // The odd size gives the shapes a centre pixel at (10,10), so the four probes lie symmetrically
  // around it.
  MemSurface s(21, 21);
  SelectObject(s.dc(), GetStockObject(BLACK_BRUSH));
  // A quarter pie to the upper right (counter-clockwise from 3 o'clock to 12).
  ASSERT_TRUE(Pie(s.dc(), 0, 0, 21, 21, 21, 10, 10, 0));
  EXPECT_EQ(s.At(15, 5), kBlack);
  EXPECT_EQ(s.At(5, 5), kWhite);
  EXPECT_EQ(s.At(15, 15), kWhite);
  EXPECT_EQ(s.At(5, 15), kWhite);
  s.Fill(kWhite);
  ASSERT_TRUE(Arc(s.dc(), 0, 0, 21, 21, 21, 10, 10, 0));
  EXPECT_EQ(s.At(15, 5), kWhite) << "an arc has no inside";
  EXPECT_EQ(s.At(10, 20), kWhite);
  // The arc's pixels are counted instead of compared with a picture. A quarter arc from (20,10) to
  // (10,0) crosses all 11 columns of the upper right quarter, so it needs more than 10 pixels.
  int arcPixels = 0;
  for (int y = 0; y < 11; ++y)
    for (int x = 10; x < 21; ++x) arcPixels += s.At(x, y) == kBlack;
  EXPECT_GT(arcPixels, 10);
  s.Fill(kWhite);
  ASSERT_TRUE(Chord(s.dc(), 0, 0, 21, 21, 21, 10, 10, 0));
  // The chord's straight side runs near the line x - y = 10. At (18,4) the difference is 14, on
  // the arc's side; at (12,8) it is 4, on the side of the centre.
  EXPECT_EQ(s.At(18, 4), kBlack);
  EXPECT_EQ(s.At(12, 8), kWhite) << "the chord cuts off the centre";
}

TEST(GdiBrushes, HatchesPatternsAndTheBrushOrigin) {
  std::map<COLORREF, char> legend{{kBlack, '#'}, {kWhite, '.'}, {kRed, 'r'}, {kBlue, 'b'}};
  MemSurface s(8, 8);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kRed);
  // In transparent mode only the hatch lines are painted, at column 7 and row 7 of each 8 x 8
  // tile; the rest keeps its white.
  SetBkMode(s.dc(), TRANSPARENT);
  RECT r{0, 0, 8, 8};
  FillRect(s.dc(), &r, hatch);
  Art a = s.Art(legend);
  EXPECT_EQ(a[0], ".......r");
  EXPECT_EQ(a[7], "rrrrrrrr");
  SetBkMode(s.dc(), OPAQUE);
  SetBkColor(s.dc(), kBlue);
  FillRect(s.dc(), &r, hatch);
  EXPECT_EQ(s.Art(legend)[0], "bbbbbbbr");
  // A 1-bit pattern: 0 bits in the text colour, 1 bits in the background colour.
  const WORD rows[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};  // one set bit at (0,0)
  // CreateBitmap takes rows padded to 16 bits, so one WORD holds one row. In memory the low byte
  // comes first, and its top bit is the leftmost pixel.
  HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH pat = CreatePatternBrush(bits);
  DeleteObject(bits);  // the brush keeps its own copy
  SetTextColor(s.dc(), kBlack);
  SetBkColor(s.dc(), kRed);
  FillRect(s.dc(), &r, pat);
  EXPECT_EQ(s.At(0, 0), kRed);
  EXPECT_EQ(s.At(1, 0), kBlack);
  // The origin moves the tile's (0,0) to (3,2). Pixel (0,0) then shows tile position (5,6),
  // counted back modulo 8, which is a 0 bit and so black.
  SetBrushOrgEx(s.dc(), 3, 2, nullptr);
  FillRect(s.dc(), &r, pat);
  EXPECT_EQ(s.At(3, 2), kRed);
  EXPECT_EQ(s.At(0, 0), kBlack);
  // DC_BRUSH paints with the DC's brush colour.
  SetDCBrushColor(s.dc(), kBlue);
  FillRect(s.dc(), &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  EXPECT_EQ(s.At(5, 5), kBlue);
  // The handle belongs to the bitmap deleted above, so it names no brush and FillRect reports 0.
  EXPECT_EQ(FillRect(s.dc(), &r, reinterpret_cast<HBRUSH>(bits)), 0);
  DeleteObject(hatch);
  DeleteObject(pat);
}

TEST(GdiUserDrawing, FrameInvertFocusAndEdges) {
  MemSurface s(6, 5);
  RECT r{1, 1, 5, 4};
  // The frame is one pixel thick and drawn with the brush; the DC's pen plays no part. The
  // rectangle is half-open and covers columns 1 to 4 and rows 1 to 3.
  EXPECT_EQ(FrameRect(s.dc(), &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 1);
  EXPECT_EQ(s.Art(kBW), (Art{"......", ".####.", ".#..#.", ".####.", "......"}));
  ASSERT_TRUE(InvertRect(s.dc(), &r));
  // Each pixel in the rectangle flips: the black frame turns white, and the two white pixels it
  // enclosed turn black.
  EXPECT_EQ(s.Art(kBW), (Art{"......", "......", "..##..", "......", "......"}));
  s.Fill(kWhite);
  RECT f{0, 0, 6, 5};
  ASSERT_TRUE(DrawFocusRect(s.dc(), &f));
  // The dots are the border pixels whose x + y is even, such as (4,0), (5,1) and (0,2).
  EXPECT_EQ(s.Art(kBW), (Art{"#.#.#.", ".....#", "#.....", ".....#", "#.#.#."}));
  ASSERT_TRUE(DrawFocusRect(s.dc(), &f));
  EXPECT_EQ(s.Art(kBW), (Art{"......", "......", "......", "......", "......"})) << "XOR: drawn twice is gone";
  // A sunken edge: shadow/dark shadow on the top-left, highlight/light on the bottom-right.
  MemSurface e(6, 6);
  RECT er{0, 0, 6, 6};
  // BF_MIDDLE fills the inside with the face colour, and BF_ADJUST writes the inner rectangle back
  // to er: two edge pixels on each side turn 0..6 into 2..4.
  ASSERT_TRUE(DrawEdge(e.dc(), &er, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE));
  EXPECT_EQ(e.At(0, 0), GetSysColor(COLOR_3DSHADOW));
  EXPECT_EQ(e.At(1, 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(e.At(5, 5), GetSysColor(COLOR_3DHIGHLIGHT));
  EXPECT_EQ(e.At(4, 4), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(e.At(5, 0), GetSysColor(COLOR_3DHIGHLIGHT)) << "the right side runs through the corner";
  EXPECT_EQ(e.At(2, 2), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(er.left, 2);
  EXPECT_EQ(er.bottom, 4);
}

TEST(GdiUserDrawing, GradientFillRunsFromColourToColour) {
  MemSurface s(5, 4);
  TRIVERTEX v[2] = {{0, 0, 0, 0, 0xFF00, 0}, {4, 4, static_cast<COLOR16>(0xFF00), 0, 0, 0}};
  GRADIENT_RECT gr{0, 1};
  ASSERT_TRUE(GradientFill(s.dc(), v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(s.At(0, 0), kBlue);
  // The colour depends on x alone. Column 2 is halfway across a width of 4, so red and blue both
  // stand at 127.5, rounded to 128, in row 3 as in any other row.
  EXPECT_EQ(s.At(2, 3), RGB(128, 0, 128));
  EXPECT_EQ(s.At(4, 0), kWhite) << "the right edge is not filled";
  // The vertical fill covers the same pixels again, now with the colour depending on y alone, so
  // row 0 is blue at x 3 too.
  ASSERT_TRUE(GradientFill(s.dc(), v, 2, &gr, 1, GRADIENT_FILL_RECT_V));
  EXPECT_EQ(s.At(3, 0), kBlue);
  EXPECT_EQ(s.At(0, 2), RGB(128, 0, 128));
  // Index 7 points past the two vertices, so the call must fail.
  GRADIENT_RECT bad{0, 7};
  EXPECT_FALSE(GradientFill(s.dc(), v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

}  // namespace
