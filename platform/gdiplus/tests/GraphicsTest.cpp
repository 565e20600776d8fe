// Graphics: fills, strokes, images, transforms, clipping and state as
// pixel tables on small bitmaps, and drawing through a device context.

#include <cstring>

#include "platform/gdiplus/tests/GdiplusTestUtil.h"
#include "platform/win32/gdi/Testing.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/WinUser.h"

using namespace Gdiplus;
using namespace sonvera::gdiplus::testing;

using GdiPlusGraphics = GdiPlusTest;

namespace {

// '#' where the pixel equals `on`, '.' where it equals `off`, '?' otherwise.
std::string Picture(Bitmap& b, ARGB on, ARGB off = 0) {
  // Rows end in a newline, so a failing comparison prints as a readable grid. The default for
  // `off` is 0, the transparent black of a fresh bitmap.
  std::string s;
  for (UINT y = 0; y < b.GetHeight(); ++y) {
    for (UINT x = 0; x < b.GetWidth(); ++x) {
      Color c;
      b.GetPixel(static_cast<INT>(x), static_cast<INT>(y), &c);
      s += c.GetValue() == on ? '#' : c.GetValue() == off ? '.' : '?';
    }
    s += '\n';
  }
  return s;
}

// Locking as PARGB gives the premultiplied value, whereas GetPixel returns straight colours and
// would add the rounding of the conversion back. The lock covers just one pixel, so Scan0 points
// right at it.
ARGB PremulAt(Bitmap& b, int x, int y) {
  BitmapData d{};
  Rect r(x, y, 1, 1);
  if (b.LockBits(&r, ImageLockModeRead, PixelFormat32bppPARGB, &d) != Ok) return 0xDEADBEEF;
  ARGB v;
  std::memcpy(&v, d.Scan0, 4);
  b.UnlockBits(&d);
  return v;
}

// The four channels are compared one by one, since a difference of 1 in alpha would look huge in
// the packed number.
void ExpectNear(ARGB got, ARGB want, int tolerance) {
  for (int sh = 0; sh < 32; sh += 8)
    EXPECT_NEAR(static_cast<int>((got >> sh) & 0xFF), static_cast<int>((want >> sh) & 0xFF), tolerance)
        << std::hex << got << " vs " << want;
}

}  // namespace

TEST_F(GdiPlusGraphics, FillRectangleCoversWholePixelsWithoutSmoothing) {
  Bitmap b(5, 4);
  Graphics g(&b);
  ASSERT_EQ(g.GetLastStatus(), Ok);
  SolidBrush red(Color(255, 255, 0, 0));
  // The width and height are exclusive at the far end: x = 1 with width 3 fills columns 1 to 3,
  // and y = 1 with height 2 fills rows 1 and 2.
  ASSERT_EQ(g.FillRectangle(&red, 1, 1, 3, 2), Ok);
  EXPECT_EQ(Picture(b, 0xFFFF0000),
            ".....\n"
            ".###.\n"
            ".###.\n"
            ".....\n");
  // The cast picks the Brush overload, as a bare nullptr would not say which pointer type is
  // meant.
  EXPECT_EQ(g.FillRectangle(static_cast<Brush*>(nullptr), 0, 0, 1, 1), InvalidParameter);
}

TEST_F(GdiPlusGraphics, TranslucentFillBlendsPremultiplied) {
  struct Case {
    ARGB background;
    CompositingMode mode;
    ARGB premul;  // expected pixel as PixelFormat32bppPARGB
  } cases[] = {
      {0x00000000, CompositingModeSourceOver, 0x80800000},
      {0xFFFFFFFF, CompositingModeSourceOver, 0xFFFF7F7F},  // Dst = Src + Dst * (1 - 128/255)
      {0xFF0000FF, CompositingModeSourceOver, 0xFF80007F},
      {0xFFFFFFFF, CompositingModeSourceCopy, 0x80800000},  // copy replaces, alpha included
  };
  for (const auto& c : cases) {
    // The bitmap itself is premultiplied, so PremulAt reads the blended values without a format
    // conversion.
    Bitmap b(3, 3, PixelFormat32bppPARGB);
    Graphics g(&b);
    g.Clear(Color(c.background));
    g.SetCompositingMode(c.mode);
    // Premultiplied, this brush is 0x80800000. Over white, green and blue become 0 + 255 * 127 /
    // 255 = 127, while red and alpha become 128 + 127 = 255, which gives 0xFFFF7F7F.
    SolidBrush brush(Color(0x80FF0000));
    ASSERT_EQ(g.FillRectangle(&brush, 1, 1, 1, 1), Ok);
    ExpectNear(PremulAt(b, 1, 1), c.premul, 1);
    // The backgrounds are fully opaque or fully transparent, so premultiplying them loses nothing
    // and the comparison can be exact.
    EXPECT_EQ(PremulAt(b, 0, 0), Premul(c.background)) << "outside the rectangle";
  }
}

TEST_F(GdiPlusGraphics, DrawImageOneToOneCopiesExactly) {
  Bitmap src(3, 2, PixelFormat32bppARGB);
  const ARGB px[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF123456, 0xFFFFFFFF, 0xFF000000};
  for (int i = 0; i < 6; ++i) src.SetPixel(i % 3, i / 3, Color(px[i]));
  // All source colours are opaque, so each of the three target formats can hold them exactly, even
  // the one without alpha.
  for (PixelFormat f : {PixelFormat32bppARGB, PixelFormat32bppPARGB, PixelFormat24bppRGB}) {
    Bitmap dst(5, 4, f);
    Graphics g(&dst);
    g.Clear(Color(0xFF808080));
    ASSERT_EQ(g.DrawImage(&src, 1, 1), Ok);
    for (int i = 0; i < 6; ++i) {
      Color c;
      dst.GetPixel(1 + i % 3, 1 + i / 3, &c);
      EXPECT_EQ(c.GetValue(), px[i]) << std::hex << f << " " << i;
    }
    Color c;
    // The corner (4,3) lies outside the 3x2 picture drawn at (1,1) and must keep the cleared grey.
    dst.GetPixel(4, 3, &c);
    EXPECT_EQ(c.GetValue(), 0xFF808080u);
  }
  // A source rectangle picks part of the picture.
  Bitmap dst(2, 1);
  Graphics g(&dst);
  // The source rectangle starts at (1,1) and is 2x1, so it picks entries 4 and 5 of the table:
  // white and black.
  ASSERT_EQ(g.DrawImage(&src, Rect(0, 0, 2, 1), 1, 1, 2, 1, UnitPixel), Ok);
  EXPECT_EQ(Pixels(dst), (std::vector<ARGB>{0xFFFFFFFF, 0xFF000000}));
  EXPECT_EQ(g.DrawImage(&src, Rect(0, 0, 2, 1), 0, 0, 1, 1, UnitInch), NotImplemented);
}

TEST_F(GdiPlusGraphics, DrawImageStretchNearestNeighbour) {
  Bitmap src(2, 1);
  src.SetPixel(0, 0, Color(0xFFFF0000));
  src.SetPixel(1, 0, Color(0xFF0000FF));
  Bitmap dst(4, 2);
  Graphics g(&dst);
  // With a smoothing mode the middle columns could mix red and blue. Nearest neighbour gives each
  // source pixel a clean 2x2 block.
  g.SetInterpolationMode(InterpolationModeNearestNeighbor);
  ASSERT_EQ(g.DrawImage(&src, 0, 0, 4, 2), Ok);
  EXPECT_EQ(Pixels(dst), (std::vector<ARGB>{0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000,
                                            0xFF0000FF, 0xFF0000FF}));
}

TEST_F(GdiPlusGraphics, DrawImageWithColorMatrix) {
  Bitmap src(1, 1);
  src.SetPixel(0, 0, Color(0xFF204080));
  // Rows stand for input channels and columns for output channels, in the order red, green, blue,
  // alpha and constant. Row 0 has its 1 in column 2, so the input red 0x20 becomes the output
  // blue, and row 2 sends 0x80 to red.
  ColorMatrix m = {{{0, 0, 1, 0, 0}, {0, 1, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 0, 0, 0.5f, 0}, {0, 0, 0, 0, 1}}};
  ImageAttributes attr;
  ASSERT_EQ(attr.SetColorMatrix(&m), Ok);
  Bitmap dst(1, 1);
  Graphics g(&dst);
  ASSERT_EQ(g.DrawImage(&src, RectF(0, 0, 1, 1), 0, 0, 1, 1, UnitPixel, &attr), Ok);
  Color c;
  dst.GetPixel(0, 0, &c);
  // Alpha is 0.5 * 255, rounded to 0x80. The tolerance of 2 leaves room for rounding when colours
  // at half alpha are premultiplied and converted back.
  ExpectNear(c.GetValue(), 0x80804020, 2);  // red and blue swapped, half alpha
}

TEST_F(GdiPlusGraphics, OnePixelPenOutlinesInclusively) {
  Bitmap b(6, 6);
  Graphics g(&b);
  Pen pen(Color(0xFF000000 | 0x00FF00), 1);
  // An outline of width 3 touches four columns, 1 to 4, because the pen also draws on the far
  // edge. The fill of the same width in the first test covers only three.
  ASSERT_EQ(g.DrawRectangle(&pen, 1, 1, 3, 3), Ok);
  EXPECT_EQ(Picture(b, 0xFF00FF00),
            "......\n"
            ".####.\n"
            ".#..#.\n"
            ".#..#.\n"
            ".####.\n"
            "......\n");
}

TEST_F(GdiPlusGraphics, DashedPenRepeatsThreeOnOneOff) {
  Bitmap b(16, 1);
  Graphics g(&b);
  Pen pen(Color(0xFF000000), 1);
  pen.SetDashStyle(DashStyleDash);
  EXPECT_EQ(pen.GetDashStyle(), DashStyleDash);
  ASSERT_EQ(g.DrawLine(&pen, 0, 0, 16, 0), Ok);
  std::string row = Picture(b, 0xFF000000);
  // Without the trailing newline the row is exactly 16 characters, four full periods.
  row.pop_back();
  // Each window of four pixels must have three set, wherever the gap falls, so the test doesn't
  // fix the phase of the dashes.
  for (size_t i = 0; i + 4 <= row.size(); i += 4) {
    std::string period = row.substr(i, 4);
    EXPECT_EQ(std::count(period.begin(), period.end(), '#'), 3) << row;
  }
  // This makes the pattern repeat exactly, which the count per window alone would not prove.
  for (size_t i = 4; i < row.size(); ++i) EXPECT_EQ(row[i], row[i - 4]) << row;
}

TEST_F(GdiPlusGraphics, TransformsMoveAndTurnDrawing) {
  struct Case {
    const char* name;
    void (*setup)(Graphics&);
    const char* picture;
  } cases[] = {
      {"translate", [](Graphics& g) { g.TranslateTransform(2, 1); }, "....\n..#.\n....\n....\n"},
      {"rotate 90 about (3,0)",
       [](Graphics& g) {
         // The later call is applied to points first. A turn by 90 degrees maps (x,y) to (-y,x),
         // so the unit square covers x from -1 to 0, and moving it by 3 puts it on pixel (2,0).
         g.TranslateTransform(3, 0);
         g.RotateTransform(90);
       },
       "..#.\n....\n....\n....\n"},
      {"scale", [](Graphics& g) { g.ScaleTransform(2, 3); }, "##..\n##..\n##..\n....\n"},
      {"set transform",
       [](Graphics& g) {
         Matrix m(1, 0, 0, 1, 3, 3);
         g.SetTransform(&m);
       },
       "....\n....\n....\n...#\n"},
      {"saved state",
       [](Graphics& g) {
         // The translation happens between Save and Restore, so the square must land at (0,0) as
         // if it had never been made.
         GraphicsState s = g.Save();
         g.TranslateTransform(2, 2);
         g.Restore(s);
       },
       "#...\n....\n....\n....\n"},
      {"append order",
       [](Graphics& g) {
         // With the default order the move would be scaled too, and the square would land at
         // (2,2).
         g.ScaleTransform(2, 2);
         g.TranslateTransform(1, 1, MatrixOrderAppend);  // after scaling: lands at (1,1), 2x2
       },
       "....\n.##.\n.##.\n....\n"},
  };
  for (const auto& c : cases) {
    Bitmap b(4, 4);
    Graphics g(&b);
    c.setup(g);
    SolidBrush brush(Color(0xFFFFFFFF));
    // The same unit square is drawn in each case, so differences between the pictures come from
    // the transform alone.
    ASSERT_EQ(g.FillRectangle(&brush, 0, 0, 1, 1), Ok);
    EXPECT_EQ(Picture(b, 0xFFFFFFFF), c.picture) << c.name;
  }
}

TEST_F(GdiPlusGraphics, ClipLimitsDrawing) {
  struct Case {
    const char* name;
    void (*setup)(Graphics&);
    const char* picture;
  } cases[] = {
      {"rect", [](Graphics& g) { g.SetClip(Rect(1, 1, 2, 2)); }, "....\n.##.\n.##.\n....\n"},
      {"intersect",
       [](Graphics& g) {
         // Columns and rows 0 to 2 and those from 2 to 3 share only pixel (2,2).
         g.SetClip(Rect(0, 0, 3, 3));
         g.IntersectClip(Rect(2, 2, 2, 2));
       },
       "....\n....\n..#.\n....\n"},
      {"exclude", [](Graphics& g) { g.ExcludeClip(Rect(1, 1, 2, 2)); }, "####\n#..#\n#..#\n####\n"},
      {"path",
       [](Graphics& g) {
         GraphicsPath p;
         // A pixel belongs to the clip when its centre is inside the triangle, whose slanted edge
         // is x + y = 3.6. The centre of (2,0) sums to 3.0 and is in; the centre of (3,0) sums to
         // 4.0 and is out.
         PointF tri[3] = {PointF(0, 0), PointF(3.6f, 0), PointF(0, 3.6f)};
         p.AddPolygon(tri, 3);
         g.SetClip(&p);
       },
       "###.\n##..\n#...\n....\n"},
      {"region union",
       [](Graphics& g) {
         Region r(Rect(0, 0, 1, 1));
         r.Union(Rect(3, 3, 1, 1));
         g.SetClip(&r);
       },
       "#...\n....\n....\n...#\n"},
      {"translated world", [](Graphics& g) {
         // The clip is fixed in device space when it is set, so resetting the transform afterwards
         // leaves it on column 2.
         g.TranslateTransform(2, 0);
         g.SetClip(Rect(0, 0, 1, 4));
         g.ResetTransform();
       },
       "..#.\n..#.\n..#.\n..#.\n"},
      {"reset", [](Graphics& g) {
         g.SetClip(Rect(0, 0, 1, 1));
         g.ResetClip();
       },
       "####\n####\n####\n####\n"},
  };
  for (const auto& c : cases) {
    Bitmap b(4, 4);
    Graphics g(&b);
    c.setup(g);
    // Clear obeys the clip as well, so filling the whole bitmap with it makes the clip's shape
    // visible.
    ASSERT_EQ(g.Clear(Color(0xFFFFFFFF)), Ok);
    EXPECT_EQ(Picture(b, 0xFFFFFFFF), c.picture) << c.name;
  }
  Bitmap b(10, 10);
  Graphics g(&b);
  g.SetClip(Rect(2, 3, 4, 5));
  RectF r;
  g.GetClipBounds(&r);
  EXPECT_TRUE(r.Equals(RectF(2, 3, 4, 5)));
  // The clip stays where it is on the device, but the same area now has world coordinates smaller
  // by 1, so (2,3) reads as (1,2).
  g.TranslateTransform(1, 1);
  g.GetClipBounds(&r);
  EXPECT_TRUE(r.Equals(RectF(1, 2, 4, 5)));  // in world coordinates
  // This rectangle lies wholly outside the 10x10 bitmap, so nothing can be drawn even though the
  // rectangle itself has an area.
  g.SetClip(Rect(20, 20, 1, 1));
  EXPECT_TRUE(g.IsClipEmpty());
}

TEST_F(GdiPlusGraphics, SmoothingDecidesOnPartialCoverage) {
  auto partial = [](SmoothingMode mode) {
    Bitmap b(12, 12);
    Graphics g(&b);
    g.SetSmoothingMode(mode);
    SolidBrush brush(Color(0xFF000000));
    g.FillEllipse(&brush, 1, 1, 10, 10);
    int n = 0;
    // An alpha that is neither 0 nor 255 means a partly covered pixel. The comparison counts as 0
    // or 1 in the sum.
    for (ARGB v : Pixels(b)) n += (v >> 24) != 0 && (v >> 24) != 255;
    return n;
  };
  // Without smoothing a pixel is either filled or left alone, so the round edge must give no
  // partial alpha.
  EXPECT_EQ(partial(SmoothingModeNone), 0);
  EXPECT_GT(partial(SmoothingModeAntiAlias), 8);
}

TEST_F(GdiPlusGraphics, LinearGradientRunsBetweenItsPoints) {
  Bitmap b(8, 1);
  Graphics g(&b);
  LinearGradientBrush brush(PointF(0, 0), PointF(8, 0), Color(0xFF000000), Color(0xFFFFFFFF));
  ASSERT_EQ(brush.GetLastStatus(), Ok);
  EXPECT_EQ(brush.GetType(), BrushTypeLinearGradient);
  ASSERT_EQ(g.FillRectangle(&brush, 0, 0, 8, 1), Ok);
  auto px = Pixels(b);
  // Blue stands for the grey level, as both end colours have equal channels. Each step must be
  // strictly brighter than the one before.
  for (size_t i = 1; i < px.size(); ++i) EXPECT_GT(px[i] & 0xFF, px[i - 1] & 0xFF);
  // Sampled at pixel centres, the first value is about 255 * 0.5 / 8 = 16 and the last about 239,
  // so the limits of 40 and 215 leave some room.
  EXPECT_LT(px[0] & 0xFF, 40u);
  EXPECT_GT(px[7] & 0xFF, 215u);
  // Two equal points give the gradient no direction, and the constructor reports this through its
  // status.
  LinearGradientBrush degenerate(PointF(1, 1), PointF(1, 1), Color(0), Color(0));
  EXPECT_EQ(degenerate.GetLastStatus(), OutOfMemory);
}

TEST_F(GdiPlusGraphics, MatrixAlgebra) {
  Matrix m;
  EXPECT_TRUE(m.IsIdentity());
  m.Translate(10, 0);
  // (1,0) turns to (0,1) and then moves to (10,1).
  m.Rotate(90);  // prepended: points turn first, then move
  PointF p(1, 0);
  m.TransformPoints(&p);
  EXPECT_NEAR(p.X, 10, 1e-5);
  EXPECT_NEAR(p.Y, 1, 1e-5);
  Matrix s(2, 0, 0, 2, 0, 0);
  // Appending puts the scaling after the existing steps, so (10,1) becomes (20,2). Prepended, it
  // would scale the point before the turn and the move.
  m.Multiply(&s, MatrixOrderAppend);
  p = PointF(1, 0);
  m.TransformPoints(&p);
  EXPECT_NEAR(p.X, 20, 1e-5);
  EXPECT_NEAR(p.Y, 2, 1e-5);
  // p still holds (20,2), so the inverse must take it back to the starting point (1,0).
  ASSERT_EQ(m.Invert(), Ok);
  m.TransformPoints(&p);
  EXPECT_NEAR(p.X, 1, 1e-5);
  EXPECT_NEAR(p.Y, 0, 1e-5);
  // With all elements zero the determinant is 0, so there is no inverse.
  Matrix singular(0, 0, 0, 0, 0, 0);
  EXPECT_FALSE(singular.IsInvertible());
  EXPECT_EQ(singular.Invert(), InvalidParameter);
  REAL e[6];
  // The order is m11, m12, m21, m22, dx, dy, so entries 0 and 3 are the two scale factors.
  s.GetElements(e);
  EXPECT_EQ(e[0], 2);
  EXPECT_EQ(e[3], 2);
}

TEST_F(GdiPlusGraphics, PathsKeepFiguresAndBounds) {
  GraphicsPath path;
  path.AddLine(0, 0, 10, 0);
  path.AddLine(10, 0, 10, 5);  // joins the open figure
  path.CloseFigure();
  path.AddRectangle(RectF(20, 20, 5, 5));
  // The second line starts where the first one ends, and the shared point is stored once. That
  // makes three points for the lines and four for the rectangle.
  EXPECT_EQ(path.GetPointCount(), 7);
  std::vector<BYTE> types(7);
  path.GetPathTypes(types.data(), 7);
  // 0 starts a figure, 1 is a line point, and 0x80 is the flag added to the last point of a closed
  // figure.
  EXPECT_EQ(types, (std::vector<BYTE>{0, 1, 0x81, 0, 1, 1, 0x81}));
  RectF r;
  ASSERT_EQ(path.GetBounds(&r), Ok);
  EXPECT_TRUE(r.Equals(RectF(0, 0, 25, 25)));
  Matrix m(1, 0, 0, 1, -5, 0);
  path.Transform(&m);
  path.GetBounds(&r);
  EXPECT_EQ(r.X, -5);
  GraphicsPath e;
  e.AddEllipse(0, 0, 10, 20);
  // An ellipse is stored as four Bezier curves: one start point and three more for each curve, so
  // 1 + 4 * 3 = 13.
  EXPECT_EQ(e.GetPointCount(), 13);
  e.GetBounds(&r);
  EXPECT_NEAR(r.Width, 10, 1e-3);
  EXPECT_NEAR(r.Height, 20, 1e-3);
  EXPECT_TRUE(e.IsVisible(5, 10));
  // The point (0.5, 0.5) is within the bounding box but outside the curve, so the hit test must
  // use the shape and not the bounds.
  EXPECT_FALSE(e.IsVisible(0.5f, 0.5f));
}

TEST_F(GdiPlusGraphics, DrawsThroughAMemoryDcWithItsClipAndOrigin) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 6;
  // A negative height makes the bitmap top-down, so row 0 comes first in memory and px[y * 6 + x]
  // below addresses (x,y) directly.
  info.bmiHeader.biHeight = -4;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, dib);
  // The origin has to be moved before the clip is set, as the clip rectangle below is given in
  // logical coordinates.
  SetViewportOrgEx(dc, 1, 0, nullptr);
  IntersectClipRect(dc, 0, 0, 3, 4);  // logical, so device columns 1..3
  {
    Graphics g(dc);
    ASSERT_EQ(g.GetLastStatus(), Ok);
    SolidBrush brush(Color(0xFF112233));
    // The fill is 10 wide, far beyond the clip, so the three columns in the result come from the
    // clip of the device context and their shift from its origin.
    ASSERT_EQ(g.FillRectangle(&brush, 0, 1, 10, 2), Ok);
  }
  // GDI may batch its drawing, so it is flushed before the pixels are read straight from memory.
  GdiFlush();
  auto* px = static_cast<const uint32_t*>(bits);
  std::string rows;
  for (int y = 0; y < 4; ++y) {
    // The mask drops the top byte, which is not part of the colour in a BI_RGB bitmap.
    for (int x = 0; x < 6; ++x) rows += (px[y * 6 + x] & 0xFFFFFF) == 0x112233 ? '#' : '.';
    rows += '\n';
  }
  EXPECT_EQ(rows, "......\n.###..\n.###..\n......\n");
  // The old bitmap goes back first, because a bitmap can't be deleted while it is selected into a
  // device context.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(dib);
  GpGraphics* none = nullptr;
  EXPECT_EQ(DllExports::GdipCreateFromHDC(reinterpret_cast<HDC>(0x1234), &none), OutOfMemory);
}

TEST_F(GdiPlusGraphics, HbitmapRoundTrip) {
  Bitmap b(2, 1);
  b.SetPixel(0, 0, Color(0xFF102030));
  b.SetPixel(1, 0, Color(0x00FFFFFF));
  HBITMAP hbm = nullptr;
  // The first argument is the background that shows through transparent pixels. The second pixel
  // has alpha 0, so it turns into pure blue.
  ASSERT_EQ(b.GetHBITMAP(Color(0xFF0000FF), &hbm), Ok);
  Bitmap back(hbm, nullptr);
  ASSERT_EQ(back.GetLastStatus(), Ok);
  EXPECT_EQ(back.GetPixelFormat(), PixelFormat32bppRGB);
  EXPECT_EQ(Pixels(back), (std::vector<ARGB>{0xFF102030, 0xFF0000FF}));  // transparency shows the background
  // The handle from GetHBITMAP belongs to the caller, who has to delete it.
  DeleteObject(hbm);
}

TEST_F(GdiPlusGraphics, RegionCombinations) {
  // Two overlapping 2x2 squares at (0,0) and (1,1) on a 3x3 grid.
  struct Case {
    CombineMode mode;
    const char* picture;
  } cases[] = {
      {CombineModeReplace, "...\n.##\n.##\n"},   {CombineModeIntersect, "...\n.#.\n...\n"},
      {CombineModeUnion, "##.\n###\n.##\n"},     {CombineModeXor, "##.\n#.#\n.##\n"},
      {CombineModeExclude, "##.\n#..\n...\n"},   {CombineModeComplement, "...\n..#\n.##\n"},
  };
  for (const auto& c : cases) {
    Region r(Rect(0, 0, 2, 2));
    Rect other(1, 1, 2, 2);
    switch (c.mode) {
      case CombineModeReplace: {
        // This separate region serves only to check that a null rectangle is refused. The replaced
        // picture itself comes from emptying r and adding the other square.
        GpRegion* flat = nullptr;
        Rect first(0, 0, 2, 2);
        ASSERT_EQ(DllExports::GdipCreateRegionRectI(&first, &flat), Ok);
        EXPECT_EQ(DllExports::GdipCombineRegionRectI(flat, nullptr, c.mode), InvalidParameter);
        DllExports::GdipDeleteRegion(flat);
        r.MakeEmpty();
        r.Union(other);
        break;
      }
      case CombineModeIntersect: r.Intersect(other); break;
      case CombineModeUnion: r.Union(other); break;
      // Xor and Complement take a RectF here, so the floating-point overloads are used as well as
      // the integer ones.
      case CombineModeXor: r.Xor(RectF(1, 1, 2, 2)); break;
      case CombineModeExclude: r.Exclude(other); break;
      // Complement keeps the part of the other square that is not in r, the reverse of Exclude.
      case CombineModeComplement: r.Complement(RectF(1, 1, 2, 2)); break;
      default: break;
    }
    Bitmap b(3, 3);
    Graphics g(&b);
    SolidBrush white(Color(0xFFFFFFFF));
    ASSERT_EQ(g.FillRegion(&white, &r), Ok);
    EXPECT_EQ(Picture(b, 0xFFFFFFFF), c.picture) << c.mode;
    // A picture row takes four characters including its newline, so index 4 + 1 is column 1 of row
    // 1. Its centre is the tested point (1.5, 1.5), which ties the hit test to the drawn result.
    EXPECT_EQ(r.IsVisible(1.5f, 1.5f), c.picture[4 + 1] == '#') << c.mode;
  }
  // A region made without a shape covers the whole plane. Excluding a rectangle from itself below
  // gives the opposite, a region with no points.
  Region infinite;
  EXPECT_TRUE(infinite.IsInfinite(nullptr));
  Region empty(Rect(0, 0, 2, 2));
  empty.Exclude(Rect(0, 0, 2, 2));
  EXPECT_FALSE(empty.IsVisible(1, 1));
}

TEST_F(GdiPlusGraphics, PageUnitScalesWorldCoordinates) {
  Bitmap b(100, 2);
  Graphics g(&b);
  g.SetPageUnit(UnitInch);
  SolidBrush white(Color(0xFFFFFFFF));
  // 0.5 * 96 = 48 and 0.75 * 96 = 72, with the end exclusive, so pixels 47 and 72 must stay empty.
  // The height of one inch covers both rows.
  ASSERT_EQ(g.FillRectangle(&white, 0.5f, 0.0f, 0.25f, 1.0f), Ok);  // 48..72 px at 96 DPI
  Color c;
  b.GetPixel(47, 0, &c);
  EXPECT_EQ(c.GetValue(), 0u);
  b.GetPixel(48, 0, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFFFFFFu);
  b.GetPixel(71, 1, &c);
  EXPECT_EQ(c.GetValue(), 0xFFFFFFFFu);
  b.GetPixel(72, 0, &c);
  EXPECT_EQ(c.GetValue(), 0u);
}

TEST_F(GdiPlusGraphics, ColorKeyAndEdgeWrap) {
  Bitmap src(2, 1);
  src.SetPixel(0, 0, Color(0xFFFF00FF));  // the key colour
  src.SetPixel(1, 0, Color(0xFF00FF00));
  ImageAttributes keyed;
  // The two colours are the low and high limit of each channel: red and blue from F0 to FF, green
  // from 00 to 10. Magenta falls inside on all three, while the green pixel already fails on red.
  keyed.SetColorKey(Color(0xFFF000F0), Color(0xFFFF10FF));
  Bitmap dst(2, 1);
  Graphics g(&dst);
  g.DrawImage(&src, RectF(0, 0, 2, 1), 0, 0, 2, 1, UnitPixel, &keyed);
  EXPECT_EQ(Pixels(dst), (std::vector<ARGB>{0, 0xFF00FF00}));
  // Stretched pictures fade at their edges unless the wrap mode clamps them.
  Bitmap one(1, 1);
  one.SetPixel(0, 0, Color(0xFF0000FF));
  // Returns the alpha of the corner pixel after one opaque pixel is stretched to 8x8. The filter
  // reaches beyond the source there, so the result depends on what the wrap mode supplies outside
  // it.
  auto edge = [&](const ImageAttributes* a) {
    Bitmap out(8, 8);
    Graphics gg(&out);
    gg.SetInterpolationMode(InterpolationModeHighQualityBicubic);
    gg.DrawImage(&one, RectF(0, 0, 8, 8), 0, 0, 1, 1, UnitPixel, a);
    Color c;
    out.GetPixel(0, 0, &c);
    return c.GetA();
  };
  ImageAttributes flip;
  // Mirrored tiles repeat the same opaque pixel outside the source, so no transparency can mix in
  // at the corner.
  flip.SetWrapMode(WrapModeTileFlipXY);
  EXPECT_LT(edge(nullptr), 255);
  EXPECT_EQ(edge(&flip), 255);
}

namespace {
LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }
}  // namespace

TEST_F(GdiPlusGraphics, DrawsIntoAWindowDcAtTheClientOrigin) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  // A window class takes a system colour index plus one in place of a real brush.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_WINDOW + 1));
  wc.lpszClassName = L"GdiPlusTestPlain";
  RegisterClassW(&wc);
  HWND top = CreateWindowExW(0, L"GdiPlusTestPlain", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 120, 90, nullptr,
                             nullptr, nullptr, nullptr);
  ASSERT_NE(top, nullptr);
  // Forces the pending paint now, so the background is on the surface before it is sampled and
  // drawn over.
  UpdateWindow(top);
  // (30,30) lies outside both rectangles filled below, so it gives the untouched window colour to
  // compare with.
  COLORREF window = sonvera::gdi::testing::ClientPixel(top, 30, 30);
  HDC dc = GetDC(top);
  {
    // The inner scope ends the Graphics before the device context it draws on is released.
    Graphics g(dc);
    ASSERT_EQ(g.GetLastStatus(), Ok);
    SolidBrush opaque(Color(0xFF0000FF));
    ASSERT_EQ(g.FillRectangle(&opaque, 0, 0, 10, 10), Ok);
    SolidBrush half(Color(0x80000000));
    ASSERT_EQ(g.FillRectangle(&half, 20, 0, 10, 10), Ok);
  }
  ReleaseDC(top, dc);
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(top, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(top, 9, 9), RGB(0, 0, 255));
  // The fill covers 0 to 9 in both directions, so (10,10) is just past its corner and must still
  // show the window.
  EXPECT_EQ(sonvera::gdi::testing::ClientPixel(top, 10, 10), window);
  COLORREF blended = sonvera::gdi::testing::ClientPixel(top, 25, 5);
  // Black at alpha 128 leaves 127/255 of the background, so a red of 255 would become 127.
  EXPECT_NEAR(GetRValue(blended), GetRValue(window) * 127 / 255, 2);
  DestroyWindow(top);
}
