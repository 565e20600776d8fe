// Regions: combination results, shapes, region data, painting and DC
// clipping; regions the window manager reads and writes.

#include <gtest/gtest.h>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/tests/GdiTestUtil.h"
#include "platform/win32/user/WinUser.h"

using namespace sonvera::gdi::tests;

namespace {

// Builds regions from rectangles, polygons and ellipses and checks them by result code, area,
// bounding box, single points and equality with a region made another way. The later tests put
// such regions to work as fills, as the clip of a DC, as a window's update region and as a
// window's shape, and look at pixels or hit tests. Right and bottom edges are exclusive
// throughout. Handles stay with the test, which deletes them, except for the one that SetWindowRgn
// takes over.
TEST(GdiRegion, CombineModesAndTheirResults) {
  struct Case {
    int mode;
    int result;
    // In pixels: the operands have 100 each and share 5 * 5 = 25. So OR gives 100 + 100 - 25 =
    // 175, XOR 175 - 25 = 150 and DIFF 100 - 25 = 75.
    long area;
    RECT box;
    // For OR, `out` is (12, 2): inside the bounding box but in the corner that neither square
    // covers, so a region reduced to its box would fail.
    POINT in, out;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, 25, {5, 5, 10, 10}, {7, 7}, {2, 2}},
      {RGN_OR, COMPLEXREGION, 175, {0, 0, 15, 15}, {12, 12}, {12, 2}},
      {RGN_XOR, COMPLEXREGION, 150, {0, 0, 15, 15}, {2, 2}, {7, 7}},
      {RGN_DIFF, COMPLEXREGION, 75, {0, 0, 10, 10}, {2, 2}, {7, 7}},
      {RGN_COPY, SIMPLEREGION, 100, {0, 0, 10, 10}, {9, 9}, {10, 10}},
  };
  for (const Case& c : cases) {
    // The destination has to be an existing region; its empty content is replaced.
    HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.result) << c.mode;
    EXPECT_EQ(RegionArea(d), c.area) << c.mode;
    RECT box;
    EXPECT_EQ(GetRgnBox(d, &box), c.result);
    EXPECT_TRUE(EqualRect(&box, &c.box)) << c.mode;
    EXPECT_TRUE(PtInRegion(d, c.in.x, c.in.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(d, c.out.x, c.out.y)) << c.mode;
    // The destination may be one of the operands.
    EXPECT_EQ(CombineRgn(a, a, b, c.mode), c.result);
    // d was made while both operands were intact, so equality shows that writing into a did not
    // disturb reading it.
    EXPECT_TRUE(EqualRgn(a, d));
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(d);
  }
}

TEST(GdiRegion, EmptyResultsAndMergedBands) {
  // a ends at y 5 and b starts there: they touch without sharing a pixel.
  HRGN a = CreateRectRgn(0, 0, 10, 5), b = CreateRectRgn(0, 5, 10, 10), far = CreateRectRgn(50, 50, 60, 60);
  HRGN d = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetRgnBox(d, nullptr), ERROR);
  RECT box;
  EXPECT_EQ(GetRgnBox(d, &box), NULLREGION);
  EXPECT_EQ(CombineRgn(d, a, far, RGN_AND), NULLREGION);
  EXPECT_EQ(GetRgnBox(d, &box), NULLREGION);
  EXPECT_TRUE(IsRectEmpty(&box));
  // Two halves that touch are one rectangle again.
  EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), SIMPLEREGION);
  HRGN whole = CreateRectRgn(0, 0, 10, 10);
  // The union has to be stored just like a region created whole, not as two stacked rectangles.
  EXPECT_TRUE(EqualRgn(d, whole));
  EXPECT_EQ(CombineRgn(d, whole, whole, RGN_DIFF), NULLREGION);
  // Reversed coordinates are normalised.
  HRGN rev = CreateRectRgn(10, 10, 0, 0);
  EXPECT_TRUE(EqualRgn(rev, whole));
  // 9 is not one of the combine modes.
  EXPECT_EQ(CombineRgn(d, a, b, 9), ERROR);
  for (HRGN r : {a, b, far, d, whole, rev}) DeleteObject(r);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), ERROR) << "deleted regions";
}

TEST(GdiRegion, PolygonsFollowTheFillModeAndThePixelCentreRule) {
  POINT square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  // A pixel belongs to the polygon when its centre does. The centres 0.5 to 9.5 lie inside the
  // square, which gives exactly the pixels 0 to 9 of the rectangle.
  HRGN sq = CreatePolygonRgn(square, 4, ALTERNATE), rect = CreateRectRgn(0, 0, 10, 10);
  EXPECT_TRUE(EqualRgn(sq, rect));
  // A five-pointed star: its middle is inside only when winding counts.
  POINT star[5] = {{50, 0}, {79, 90}, {2, 35}, {97, 35}, {21, 90}};
  // The outline runs twice around the middle. ALTERNATE counts an even number of crossings there
  // and leaves a hole, while WINDING sees a count of 2 and fills it. The tip near (50, 10) is
  // enclosed once and belongs to both.
  HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE), wind = CreatePolygonRgn(star, 5, WINDING);
  EXPECT_FALSE(PtInRegion(alt, 50, 50));
  EXPECT_TRUE(PtInRegion(wind, 50, 50));
  EXPECT_TRUE(PtInRegion(alt, 50, 10));
  EXPECT_TRUE(PtInRegion(wind, 50, 10));
  EXPECT_LT(RegionArea(alt), RegionArea(wind));
  SetLastError(0);
  EXPECT_EQ(CreatePolygonRgn(star, 5, 3), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  for (HRGN r : {sq, rect, alt, wind}) DeleteObject(r);
}

TEST(GdiRegion, EllipsesAndRoundRectanglesAreSymmetricAndInsideTheirBox) {
  // Even and odd sizes, and one box away from the origin, so that a rounding slip to one side
  // shows.
  for (RECT r : {RECT{0, 0, 10, 10}, RECT{0, 0, 15, 8}, RECT{3, 4, 20, 11}}) {
    HRGN e = CreateEllipticRgnIndirect(&r);
    RECT box;
    EXPECT_EQ(GetRgnBox(e, &box), COMPLEXREGION);
    EXPECT_TRUE(EqualRect(&box, &r));
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        BOOL in = PtInRegion(e, x, y);
        // Mirrors a pixel within the exclusive box: for left 3 and right 20, x 3 pairs with 3 + 20
        // - 1 - 3 = 19.
        ASSERT_EQ(in, PtInRegion(e, r.left + r.right - 1 - x, y)) << x << "," << y;
        ASSERT_EQ(in, PtInRegion(e, x, r.top + r.bottom - 1 - y)) << x << "," << y;
      }
    EXPECT_FALSE(PtInRegion(e, r.left, r.top));
    EXPECT_TRUE(PtInRegion(e, (r.left + r.right) / 2, (r.top + r.bottom) / 2));
    DeleteObject(e);
  }
  // The last two arguments are the full width and height of the corner ellipse, so the corners
  // have a radius of 3. Pixel (0, 0) is cut away and (3, 3) is already past the curve.
  HRGN rr = CreateRoundRectRgn(0, 0, 20, 20, 6, 6);
  EXPECT_FALSE(PtInRegion(rr, 0, 0));
  EXPECT_TRUE(PtInRegion(rr, 10, 0));
  EXPECT_TRUE(PtInRegion(rr, 0, 10));
  EXPECT_TRUE(PtInRegion(rr, 3, 3));
  DeleteObject(rr);
}

TEST(GdiRegion, RegionDataRoundTripsThroughExtCreateRegion) {
  HRGN a = CreateEllipticRgn(0, 0, 30, 20);
  OffsetRgn(a, 5, 7);
  // Without a buffer the call returns the number of bytes needed.
  DWORD need = GetRegionData(a, 0, nullptr);
  ASSERT_GT(need, sizeof(RGNDATAHEADER));
  std::vector<BYTE> buf(need);
  auto* data = reinterpret_cast<RGNDATA*>(buf.data());
  // One byte too few is refused with 0, not filled in part.
  EXPECT_EQ(GetRegionData(a, need - 1, data), 0u);
  ASSERT_EQ(GetRegionData(a, need, data), need);
  EXPECT_EQ(data->rdh.iType, static_cast<DWORD>(RDH_RECTANGLES));
  // The ellipse started at (0, 0), so its bounds begin at the offset (5, 7).
  EXPECT_EQ(data->rdh.rcBound.left, 5);
  EXPECT_EQ(data->rdh.rcBound.top, 7);
  HRGN b = ExtCreateRegion(nullptr, need, data);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(EqualRgn(a, b));
  // A pure translation that undoes the OffsetRgn above, so c must equal an ellipse that was never
  // moved.
  XFORM move{1, 0, 0, 1, -5, -7};
  HRGN c = ExtCreateRegion(&move, need, data), origin = CreateEllipticRgn(0, 0, 30, 20);
  EXPECT_TRUE(EqualRgn(c, origin));
  // Four bytes can't even hold the header.
  EXPECT_EQ(ExtCreateRegion(nullptr, 4, data), nullptr);
  RECT inside{10, 10, 12, 12}, outside{100, 100, 110, 110};
  EXPECT_TRUE(RectInRegion(a, &inside));
  EXPECT_FALSE(RectInRegion(a, &outside));
  for (HRGN r : {a, b, c, origin}) DeleteObject(r);
}

TEST(GdiRegion, PaintingRegions) {
  MemSurface s(6, 5);
  HRGN r = CreateRectRgn(1, 1, 5, 4);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  ASSERT_TRUE(FrameRgn(s.dc(), r, black, 1, 1));
  EXPECT_EQ(s.Art(kBW), (std::vector<std::string>{"......", ".####.", ".#..#.", ".####.", "......"}));
  // Inverting the whole region turns the black frame white and the two white pixels inside it
  // black.
  ASSERT_TRUE(InvertRgn(s.dc(), r));
  EXPECT_EQ(s.Art(kBW), (std::vector<std::string>{"......", "......", "..##..", "......", "......"}));
  // PaintRgn takes the brush selected in the DC, unlike FrameRgn and FillRgn, which are given one.
  SelectObject(s.dc(), black);
  ASSERT_TRUE(PaintRgn(s.dc(), r));
  EXPECT_EQ(s.Art(kBW)[2], ".####.");
  s.Fill(kWhite);
  // Regions are in logical coordinates.
  SetViewportOrgEx(s.dc(), 1, 0, nullptr);
  ASSERT_TRUE(FillRgn(s.dc(), r, black));
  // The region's x 1 to 4 lands on device x 2 to 5.
  EXPECT_EQ(s.Art(kBW)[1], "..####");
  // A valid handle of the wrong kind is refused as a brush.
  EXPECT_FALSE(FillRgn(s.dc(), r, reinterpret_cast<HBRUSH>(r)));
  DeleteObject(r);
}

TEST(GdiClip, SelectedClipRegionsAreCopiesInDeviceUnits) {
  MemSurface s(20, 20);
  HRGN e = CreateEllipticRgn(0, 0, 20, 20);
  EXPECT_EQ(SelectClipRgn(s.dc(), e), COMPLEXREGION);
  DeleteObject(e);  // the DC keeps its own copy
  RECT box;
  EXPECT_EQ(GetClipBox(s.dc(), &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 20);
  RECT all{0, 0, 20, 20};
  FillRect(s.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(s.At(10, 10), kBlack);
  EXPECT_EQ(s.At(0, 0), kWhite);
  EXPECT_EQ(s.At(19, 19), kWhite);
  EXPECT_FALSE(PtVisible(s.dc(), 0, 0));
  EXPECT_TRUE(PtVisible(s.dc(), 10, 10));
  // The origin moves logical coordinates, not the clip.
  SetViewportOrgEx(s.dc(), 5, 5, nullptr);
  // Logical (5, 5) is now device (10, 10), the middle of the ellipse.
  EXPECT_TRUE(PtVisible(s.dc(), 5, 5));
  EXPECT_EQ(GetClipBox(s.dc(), &box), COMPLEXREGION);
  // The clip still begins at device x 0, which is 0 - 5 in logical units.
  EXPECT_EQ(box.left, -5);
  SetViewportOrgEx(s.dc(), 0, 0, nullptr);
  HRGN got = CreateRectRgn(0, 0, 0, 0);
  // 1 says that a clip region is set and was copied into got; 0, as expected further down, says
  // that there is none.
  EXPECT_EQ(GetClipRgn(s.dc(), got), 1);
  EXPECT_EQ(SelectClipRgn(s.dc(), nullptr), SIMPLEREGION);
  EXPECT_EQ(GetClipRgn(s.dc(), got), 0);
  EXPECT_TRUE(PtVisible(s.dc(), 0, 0));
  // Exclusion and intersection in logical units.
  EXPECT_EQ(ExcludeClipRect(s.dc(), 5, 5, 10, 10), COMPLEXREGION);
  EXPECT_FALSE(PtVisible(s.dc(), 7, 7));
  // `part` reaches out of the excluded square at (4, 4), and one visible pixel is enough. `hole`
  // lies wholly within 5 to 10.
  RECT part{4, 4, 6, 6}, hole{6, 6, 9, 9};
  EXPECT_TRUE(RectVisible(s.dc(), &part));
  EXPECT_FALSE(RectVisible(s.dc(), &hole));
  // The excluded square starts at 5, so what is left of it here is a plain rectangle again.
  EXPECT_EQ(IntersectClipRect(s.dc(), 0, 0, 5, 5), SIMPLEREGION);
  EXPECT_EQ(GetClipBox(s.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 5);
  EXPECT_EQ(IntersectClipRect(s.dc(), 10, 10, 12, 12), NULLREGION);
  // A null region has a meaning only with RGN_COPY, where it removes the clip.
  EXPECT_EQ(ExtSelectClipRgn(s.dc(), nullptr, RGN_AND), ERROR);
  EXPECT_EQ(ExtSelectClipRgn(s.dc(), nullptr, RGN_COPY), SIMPLEREGION);
  HRGN extra = CreateRectRgn(0, 0, 3, 3);
  EXPECT_EQ(ExtSelectClipRgn(s.dc(), extra, RGN_DIFF), COMPLEXREGION);
  EXPECT_FALSE(PtVisible(s.dc(), 1, 1));
  // Clip regions belong to saved states.
  SaveDC(s.dc());
  // Changes the clip within the saved state to one that contains (1, 1); after the restore that
  // point must be hidden again.
  SelectClipRgn(s.dc(), extra);
  RestoreDC(s.dc(), -1);
  EXPECT_FALSE(PtVisible(s.dc(), 1, 1));
  EXPECT_TRUE(PtVisible(s.dc(), 10, 10));
  DeleteObject(extra);
  DeleteObject(got);
}

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

TEST(GdiClip, WindowManagerRegionsAreGdiRegions) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = L"GdiRegionTest";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, L"GdiRegionTest", L"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                           nullptr);
  ASSERT_NE(w, nullptr);
  // A new window is waiting to be painted as a whole. Without this the update region would hold
  // more than the triangle.
  ValidateRect(w, nullptr);
  HRGN tri;
  POINT pts[3] = {{0, 0}, {40, 0}, {0, 40}};
  tri = CreatePolygonRgn(pts, 3, ALTERNATE);
  ASSERT_TRUE(InvalidateRgn(w, tri, FALSE));
  HRGN upd = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(w, upd, FALSE), COMPLEXREGION);
  EXPECT_TRUE(EqualRgn(upd, tri));
  ValidateRgn(w, tri);
  // Validating exactly the invalid shape leaves nothing. InvalidateRgn and ValidateRgn do not take
  // tri over, so it is deleted below.
  EXPECT_EQ(GetUpdateRgn(w, upd, FALSE), NULLREGION);
  DestroyWindow(w);
  DeleteObject(tri);
  DeleteObject(upd);
}

TEST(GdiClip, WindowRegionsShapeDrawingAndHitTesting) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = L"GdiWindowRgnTest";
  RegisterClassW(&wc);
  HWND w = CreateWindowExW(0, L"GdiWindowRgnTest", L"", WS_POPUP | WS_VISIBLE, 300, 300, 40, 40, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  HRGN shape = CreateEllipticRgn(0, 0, 40, 40);
  ASSERT_TRUE(SetWindowRgn(w, shape, TRUE));
  EXPECT_EQ(GetObjectType(shape), 0u) << "the system took the region over";
  // shape can no longer be used after the hand-over, hence a second, equal ellipse to compare
  // with.
  HRGN got = CreateRectRgn(0, 0, 0, 0), want = CreateEllipticRgn(0, 0, 40, 40);
  EXPECT_EQ(GetWindowRgn(w, got), COMPLEXREGION);
  EXPECT_TRUE(EqualRgn(got, want));
  // The region is in window coordinates: screen (320, 320) is (20, 20) in the window, the centre
  // of the ellipse.
  EXPECT_EQ(WindowFromPoint(POINT{320, 320}), w);
  EXPECT_NE(WindowFromPoint(POINT{300, 300}), w) << "the corner is outside the shape";
  HDC dc = GetDC(w);
  RECT all{0, 0, 40, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(GetPixel(dc, 20, 20), kBlack);
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID) << "outside the window's shape";
  ReleaseDC(w, dc);
  // A null region gives the window its full rectangle back. GetWindowRgn then has nothing to copy
  // and answers ERROR.
  EXPECT_TRUE(SetWindowRgn(w, nullptr, FALSE));
  EXPECT_EQ(GetWindowRgn(w, got), ERROR);
  EXPECT_EQ(WindowFromPoint(POINT{300, 300}), w);
  DestroyWindow(w);
  DeleteObject(got);
  DeleteObject(want);
}

}  // namespace

TEST(GdiClip, AnInvertingFillUnderAManyPartClipTouchesEachClippedPixelOnce) {
  // A ring and a dot: bands with one and with two rectangles. A pixel
  // filled twice would be inverted back to white.
  MemSurface s(24, 24);
  HRGN ring = CreateRectRgn(2, 2, 20, 20), hole = CreateRectRgn(6, 6, 16, 16), dot = CreateRectRgn(9, 9, 12, 12);
  CombineRgn(ring, ring, hole, RGN_DIFF);
  // Rows 9 to 11 now cross the ring, the dot and the ring again.
  CombineRgn(ring, ring, dot, RGN_OR);
  ASSERT_EQ(SelectClipRgn(s.dc(), ring), COMPLEXREGION);
  struct Case {
    RECT fill;
  } const cases[] = {{{0, 0, 24, 24}}, {{4, 8, 22, 11}}, {{10, 0, 11, 24}}, {{17, 17, 30, 30}}};
  for (const Case& c : cases) {
    // Inverting depends on what is there, so each case starts from white.
    s.Fill(kWhite);
    ASSERT_TRUE(InvertRect(s.dc(), &c.fill));
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) {
        const POINT p{x, y};
        // The expected colour comes from the region itself, not from the DC. ring may still be
        // asked, as the DC holds a copy of it.
        const bool inside = PtInRegion(ring, x, y) && PtInRect(&c.fill, p);
        EXPECT_EQ(s.At(x, y), inside ? kBlack : kWhite) << x << "," << y;
      }
  }
  DeleteObject(ring);
  DeleteObject(hole);
  DeleteObject(dot);
}
