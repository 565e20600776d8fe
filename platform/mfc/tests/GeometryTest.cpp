// CPoint, CSize and CRect against user32's rectangle rules.

#include "platform/mfc/Geometry.h"

#include <gtest/gtest.h>

namespace {

// Checks each edge with EXPECT rather than ASSERT, so one call reports every edge that is off and
// the test goes on.
void ExpectRect(const RECT& r, int l, int t, int rr, int b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rr);
  EXPECT_EQ(r.bottom, b);
}

TEST(MfcGeometry, PointsAndSizes) {
  CPoint p(3, 4);
  p += CSize(1, 1);
  EXPECT_EQ(p, CPoint(4, 5));
  // Subtracting two points gives a CSize, here 10-4=6 and 10-5=5, while subtracting a size from a
  // point gives a point again.
  CSize d = CPoint(10, 10) - p;
  EXPECT_EQ(d, CSize(6, 5));
  EXPECT_EQ(-p, CPoint(-4, -5));
  EXPECT_EQ(p - CSize(4, 5), CPoint(0, 0));
  // Packed mouse coordinates are signed 16-bit halves.
  CPoint packed(static_cast<DWORD>(0xFFFE0010u));
  // The low word is x (0x0010 = 16) and the high word is y, where 0xFFFE read as signed is -2.
  EXPECT_EQ(packed, CPoint(16, -2));
  EXPECT_EQ(CSize(static_cast<DWORD>(0x00030002u)), CSize(2, 3));
}

TEST(MfcGeometry, RectBasics) {
  CRect r(10, 20, 110, 70);
  EXPECT_EQ(r.Width(), 100);
  EXPECT_EQ(r.Height(), 50);
  EXPECT_EQ(r.Size(), CSize(100, 50));
  EXPECT_EQ(r.CenterPoint(), CPoint(60, 45));
  EXPECT_EQ(r.TopLeft(), CPoint(10, 20));
  r.BottomRight() = CPoint(30, 40);  // writes the RECT in place
  ExpectRect(r, 10, 20, 30, 40);
  const RECT* asRect = r;
  EXPECT_EQ(asRect->right, 30);
  // Right and bottom edges are outside.
  struct {
    POINT pt;
    // These points test the rectangle as just rewritten, 10,20 to 30,40, so 29,39 is the last
    // point inside.
    BOOL inside;
  } points[] = {{{10, 20}, TRUE}, {{29, 39}, TRUE}, {{30, 25}, FALSE}, {{15, 40}, FALSE}, {{9, 25}, FALSE}};
  for (const auto& c : points) EXPECT_EQ(r.PtInRect(c.pt), c.inside) << c.pt.x << "," << c.pt.y;
  // A rectangle is empty when its width or height is zero or negative: 5 to 5 and 5 to 4 are
  // empty, 5 to 6 is not.
  EXPECT_TRUE(CRect(5, 5, 5, 10).IsRectEmpty());
  EXPECT_TRUE(CRect(5, 5, 4, 10).IsRectEmpty());
  EXPECT_FALSE(CRect(5, 5, 6, 6).IsRectEmpty());
  EXPECT_TRUE(CRect().IsRectNull());
  CRect reversed(50, 60, 10, 20);
  // Swaps each pair that is out of order: left 50 with right 10, top 60 with bottom 20.
  reversed.NormalizeRect();
  ExpectRect(reversed, 10, 20, 50, 60);
}

TEST(MfcGeometry, InflateDeflateOffsetMove) {
  CRect r(10, 10, 20, 20);
  r.InflateRect(2, 3);
  ExpectRect(r, 8, 7, 22, 23);
  r.DeflateRect(2, 3);
  ExpectRect(r, 10, 10, 20, 20);
  // The four-value form moves each edge outwards by its own amount: 10-1, 10-2, 20+3, 20+4.
  // Deflating by the same margins must undo it exactly.
  r.InflateRect(1, 2, 3, 4);
  ExpectRect(r, 9, 8, 23, 24);
  RECT margins = {1, 2, 3, 4};
  r.DeflateRect(&margins);
  ExpectRect(r, 10, 10, 20, 20);
  r.OffsetRect(5, -5);
  ExpectRect(r, 15, 5, 25, 15);
  r.MoveToXY(0, 0);
  ExpectRect(r, 0, 0, 10, 10);
  ExpectRect(r + CPoint(1, 1), 1, 1, 11, 11);
  ExpectRect(r - CSize(1, 2), -1, -2, 9, 8);
  // Adding a rectangle pointer inflates by its edges, whereas adding a point or size shifts. The
  // operators return a new rectangle, so r is still 0,0,10,10 here.
  ExpectRect(r + &margins, -1, -2, 13, 14);
}

struct TwoRects {
  RECT a;
  RECT b;
  RECT intersection;
  BOOL intersects;
  RECT unionRect;
  BOOL unionNonEmpty;
};

TEST(MfcGeometry, IntersectAndUnionTable) {
  const TwoRects cases[] = {
      {{0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, TRUE, {0, 0, 15, 15}, TRUE},
      {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, FALSE, {0, 0, 20, 10}, TRUE},  // touching edges
      {{0, 0, 10, 10}, {2, 2, 4, 4}, {2, 2, 4, 4}, TRUE, {0, 0, 10, 10}, TRUE},
      {{0, 0, 10, 10}, {20, 20, 20, 30}, {0, 0, 0, 0}, FALSE, {0, 0, 10, 10}, TRUE},  // empty b is left out
      {{5, 5, 5, 5}, {7, 7, 7, 9}, {0, 0, 0, 0}, FALSE, {0, 0, 0, 0}, FALSE},
  };
  for (const auto& c : cases) {
    // Starts from non-zero edges, so an IntersectRect that returned FALSE without clearing its
    // destination would fail the rows that expect all zeros.
    CRect r(1, 2, 3, 4);
    EXPECT_EQ(r.IntersectRect(&c.a, &c.b), c.intersects);
    EXPECT_EQ(r, c.intersection);
    EXPECT_EQ(r.UnionRect(&c.a, &c.b), c.unionNonEmpty);
    EXPECT_EQ(r, c.unionRect);
    EXPECT_EQ(CRect(c.a) & c.b, c.intersection);
    EXPECT_EQ(CRect(c.a) | c.b, c.unionRect);
  }
  CRect r(0, 0, 10, 10);
  r &= CRect(5, 0, 20, 5);
  ExpectRect(r, 5, 0, 10, 5);
  r |= CRect(0, 0, 1, 1);
  ExpectRect(r, 0, 0, 10, 5);
}

TEST(MfcGeometry, SubtractOnlyWhereARectangleRemains) {
  CRect r;
  RECT a = {0, 0, 10, 10};
  // Spans the full width of a and covers its top down to 4, so what remains is a single rectangle,
  // 0,4 to 10,10.
  RECT top = {-5, -5, 15, 4};
  EXPECT_TRUE(r.SubtractRect(&a, &top));
  ExpectRect(r, 0, 4, 10, 10);
  RECT middle = {2, 2, 4, 4};  // a hole: no rectangle, a itself
  EXPECT_TRUE(r.SubtractRect(&a, &middle));
  ExpectRect(r, 0, 0, 10, 10);
  RECT all = {-1, -1, 11, 11};
  EXPECT_FALSE(r.SubtractRect(&a, &all));
  EXPECT_TRUE(r.IsRectNull());
}

}  // namespace
