// The GUI zoom: zones of the point mapping, growth limits, the rebuilt
// bitmap, child windows, the region and the registered rectangles.
#include "mainwindow/GUIZoom.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/Wnd.h"
#include "platform/win32/gdi/Regions.h"
#include "platform/win32/user/Paint.h"
#include "skin/drawing/DIB.h"

namespace {

// A 120x100 bitmap whose zoom area is (10,10)-(110,90) and interior
// (30,30)-(90,70); the strips span the interior's sides.
constexpr RECT kArea{10, 10, 110, 90};
// A 60x40 interior inside a 100x80 area leaves a 20 pixel border on each side. The sizes drive the
// limits tested below: one pixel has to remain, so the growth may fall to 1 - 60 = -59 and 1 - 40
// = -39.
constexpr RECT kInterior{30, 30, 90, 70};
// Only the extent along the side counts here: top and bottom carry x from 30 to 90, left and right
// carry y from 30 to 70, and the other coordinates stay 0.
constexpr RECT kTop{30, 0, 90, 0};
constexpr RECT kBottom{30, 0, 90, 0};
constexpr RECT kLeft{0, 30, 0, 70};
constexpr RECT kRight{0, 30, 0, 70};
constexpr RECT kNone{0, 0, 0, 0};

// Without sides, the left and right strips are passed as empty rectangles, which leaves only
// horizontal zoom. Without a window, the tests can check the geometry and the bitmap alone.
void SetUpZoom(CGUIZoom& zoom, CWnd* window = nullptr, bool withSides = true) {
  zoom.Setup(window, kArea, kInterior, kTop, withSides ? kLeft : kNone, withSides ? kRight : kNone, kBottom, false);
}

TEST(GUIZoom, PointsMoveByTheirZone) {
  CGUIZoom zoom;
  SetUpZoom(zoom);
  ASSERT_EQ(zoom.GetCursor(), CGUIZoom::eCursorBoth);
  // The interior becomes 100x60, from (30,30) to (130,90). Corners move by all or nothing of
  // (40,20), while points between the corners move in proportion to their place in the interior.
  zoom.ZoomTo(40, 20, nullptr);
  struct Case {
    POINT before;
    int zone;
    POINT after;
  };
  // Right and bottom edges are exclusive, so x = 90 already belongs to the right zone and moves by
  // the full 40.
  const Case cases[] = {
      {{60, 50}, CGUIZoom::eZoneInterior, {80, 60}},     // the middle moves by half the growth
      {{30, 30}, CGUIZoom::eZoneInterior, {30, 30}},     // the interior's corner stays
      {{15, 15}, CGUIZoom::eZoneTopLeft, {15, 15}},
      {{100, 15}, CGUIZoom::eZoneTopRight, {140, 15}},
      {{15, 80}, CGUIZoom::eZoneBottomLeft, {15, 100}},
      {{100, 80}, CGUIZoom::eZoneBottomRight, {140, 100}},  // exactly (dx, dy)
      {{60, 15}, CGUIZoom::eZoneTop, {80, 15}},
      {{15, 50}, CGUIZoom::eZoneLeft, {15, 60}},
      {{100, 50}, CGUIZoom::eZoneRight, {140, 60}},
      {{60, 80}, CGUIZoom::eZoneBottom, {80, 100}},
      {{90, 50}, CGUIZoom::eZoneRight, {130, 60}},      // the interior's right edge
      {{60, 5}, CGUIZoom::eZoneAbove, {80, 5}},
      {{60, 95}, CGUIZoom::eZoneBelow, {80, 115}},
      {{5, 50}, CGUIZoom::eZoneLeftOutside, {5, 60}},
      {{115, 50}, CGUIZoom::eZoneRightOutside, {155, 60}},
  };
  for (const Case& c : cases) {
    // MapPoint has to run first, since GetLastZone reports the zone found by the latest mapping.
    const POINT p = zoom.MapPoint(c.before);
    EXPECT_EQ(zoom.GetLastZone(), c.zone) << c.before.x << "," << c.before.y;
    EXPECT_EQ(p.x, c.after.x) << c.before.x << "," << c.before.y;
    EXPECT_EQ(p.y, c.after.y) << c.before.x << "," << c.before.y;
  }
  // A second step maps the zoomed layout by the change only.
  zoom.ZoomTo(20, 20, nullptr);
  // ZoomTo takes the total growth, not a step. Going from (40,20) to (20,20) is a change of
  // (-20,0), so x goes from 140 to 120 and y stays at 100.
  const POINT corner = zoom.MapPoint(POINT{140, 100});
  EXPECT_EQ(zoom.GetLastZone(), CGUIZoom::eZoneBottomRight);
  EXPECT_EQ(corner.x, 120);
  EXPECT_EQ(corner.y, 100);
  // Half of the width change applies in the middle: 80 - 10 = 70.
  const POINT middle = zoom.MapPoint(POINT{80, 60});  // the middle of the 100x60 interior
  EXPECT_EQ(middle.x, 70);
  EXPECT_EQ(middle.y, 60);
}

TEST(GUIZoom, TheStripsDecideTheDirectionsAndTheLimits) {
  struct Case {
    bool sides;
    int cursor;
    SIZE request;
    SIZE growth;
  };
  // A request in a direction without strips is dropped to 0, and one below the minimum is raised
  // to it; neither makes the whole zoom fail.
  const Case cases[] = {
      {true, CGUIZoom::eCursorBoth, {30, 25}, {30, 25}},
      {false, CGUIZoom::eCursorWE, {30, 25}, {30, 0}},     // only top and bottom strips: no vertical zoom
      {true, CGUIZoom::eCursorBoth, {-1000, -1000}, {-59, -39}},  // every strip keeps one pixel
  };
  for (const Case& c : cases) {
    CGUIZoom zoom;
    SetUpZoom(zoom, nullptr, c.sides);
    EXPECT_EQ(zoom.GetCursor(), c.cursor);
    zoom.ZoomTo(c.request.cx, c.request.cy, nullptr);
    EXPECT_EQ(zoom.GetGrowth().cx, c.growth.cx);
    EXPECT_EQ(zoom.GetGrowth().cy, c.growth.cy);
  }
  CGUIZoom zoom;
  SetUpZoom(zoom);
  EXPECT_EQ(zoom.GetMinimumGrowth().cx, -59);
  EXPECT_EQ(zoom.GetMinimumGrowth().cy, -39);
  // ZoomBy adds to the present growth, unlike ZoomTo: (10,0) and then (5,5) give (15,5), and the
  // interior is 60 + 15 = 75 wide.
  EXPECT_TRUE(zoom.ZoomBy(10, 0, nullptr));
  EXPECT_TRUE(zoom.ZoomBy(5, 5, nullptr));
  EXPECT_EQ(zoom.GetGrowth().cx, 15);
  EXPECT_EQ(zoom.GetGrowth().cy, 5);
  EXPECT_EQ(zoom.GetZoomedInteriorSize().cx, 75);
  // The growth is now (15 - 30, 5 - 30) = (-15,-25). The result tells whether there is positive
  // growth, not whether the call changed something.
  EXPECT_FALSE(zoom.ZoomBy(-30, -30, nullptr)) << "shrunk: no positive growth";
  // The rectangle's size is compared with the unzoomed interior: 100 - 60 = 40 and 50 - 40 = 10.
  // The negative growth left by the previous call does not enter into it.
  zoom.ZoomToWindowSize(RECT{0, 0, 100, 50}, nullptr);
  EXPECT_EQ(zoom.GetGrowth().cx, 40);
  EXPECT_EQ(zoom.GetGrowth().cy, 10);
}

TEST(GUIZoom, WithoutInteriorOrSetupNothingZooms) {
  // Before Setup, a zoom request is ignored and answered with an empty rectangle.
  CGUIZoom idle;
  EXPECT_EQ(idle.GetState(), CGUIZoom::eStateNone);
  const RECT none = idle.ZoomTo(20, 20, nullptr);
  EXPECT_TRUE(::IsRectEmpty(&none));
  EXPECT_EQ(idle.GetGrowth().cx, 0);
  CGUIZoom noInterior;
  // All four strips are valid here, yet the empty interior alone rules out both directions.
  noInterior.Setup(nullptr, kArea, kNone, kTop, kLeft, kRight, kBottom, false);
  EXPECT_EQ(noInterior.GetCursor(), CGUIZoom::eCursorArrow);
  noInterior.ZoomTo(20, 20, nullptr);
  EXPECT_EQ(noInterior.GetGrowth().cx, 0);
  EXPECT_EQ(noInterior.GetGrowth().cy, 0);
  EXPECT_EQ(noInterior.GetCursorForBorder(CGUIZoom::eBorderLeft | CGUIZoom::eBorderTop), CGUIZoom::eCursorArrow);
}

TEST(GUIZoom, BorderCursorsFollowTheDirections) {
  CGUIZoom both, across;
  SetUpZoom(both);
  SetUpZoom(across, nullptr, false);
  // When only one direction can zoom, a corner falls back to that direction's cursor, and a border
  // of the blocked direction gets the arrow.
  const struct {
    int flags, both, across;
  } cases[] = {
      {CGUIZoom::eBorderLeft, CGUIZoom::eCursorWE, CGUIZoom::eCursorWE},
      {CGUIZoom::eBorderBottom, CGUIZoom::eCursorNS, CGUIZoom::eCursorArrow},
      {CGUIZoom::eBorderRight | CGUIZoom::eBorderBottom, CGUIZoom::eCursorBoth, CGUIZoom::eCursorWE},
      {0, CGUIZoom::eCursorArrow, CGUIZoom::eCursorArrow},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(both.GetCursorForBorder(c.flags), c.both) << c.flags;
    EXPECT_EQ(across.GetCursorForBorder(c.flags), c.across) << c.flags;
  }
}

// The mask drops the top byte, so that only the three color channels are compared with RGB values.
COLORREF Pixel(const COV_DIB& dib, int x, int y) { return dib.GetPixel(POINT{x, y}) & 0xFFFFFF; }

TEST(GUIZoom, TheBitmapKeepsItsCornersAndStretchesStripsAndInterior) {
  COV_DIB dib;
  ASSERT_TRUE(dib.Create(120, 100, 24, 0));
  const COLORREF outside = RGB(9, 9, 9), corner = RGB(250, 0, 0), strip = RGB(0, 250, 0), inner = RGB(0, 0, 250);
  dib.FillRect(RECT{0, 0, 120, 100}, outside);
  dib.FillRect(kArea, strip);
  // The fills overlap on purpose and their order matters: the area is painted as strip first, then
  // the corners, the mark and the interior go over it.
  for (const RECT& r : {RECT{10, 10, 30, 30}, RECT{90, 10, 110, 30}, RECT{10, 70, 30, 90}, RECT{90, 70, 110, 90}})
    dib.FillRect(r, corner);
  dib.FillRect(RECT{100, 80, 110, 90}, RGB(200, 200, 0));  // a mark in the bottom-right corner
  dib.FillRect(kInterior, inner);
  CGUIZoom zoom;
  SetUpZoom(zoom);
  zoom.ZoomTo(40, 20, &dib);
  ASSERT_EQ(dib.GetWidth(), 160);
  ASSERT_EQ(dib.GetHeight(), 120);
  // The corners keep their 20x20 size, so the bottom-right one now starts at (130,90): x = 135 is
  // corner and x = 125 still strip. The mark moves from (100,80) to (140,100), which leaves
  // (139,100) just outside it.
  const struct {
    int x, y;
    COLORREF color;
  } expected[] = {
      {15, 15, corner}, {145, 15, corner}, {15, 105, corner}, {135, 105, corner}, {125, 105, strip},
      {145, 105, RGB(200, 200, 0)},  // moved by exactly (dx, dy)
      {140, 100, RGB(200, 200, 0)},
      {139, 100, corner},
      {80, 15, strip}, {15, 60, strip}, {145, 60, strip}, {80, 105, strip},
      {80, 60, inner}, {35, 35, inner}, {125, 85, inner},
      {5, 5, outside}, {155, 115, outside},
  };
  for (const auto& e : expected) EXPECT_EQ(Pixel(dib, e.x, e.y), e.color) << e.x << "," << e.y;
  // Taking the growth back gives the old size and layout.
  ASSERT_TRUE(zoom.Reset(&dib));
  EXPECT_EQ(dib.GetWidth(), 120);
  EXPECT_EQ(dib.GetHeight(), 100);
  EXPECT_EQ(Pixel(dib, 105, 85), RGB(200, 200, 0));
  EXPECT_EQ(Pixel(dib, 60, 50), inner);
  // With no growth left to take back, a second Reset answers false.
  EXPECT_FALSE(zoom.Reset(&dib));
}

TEST(GUIZoom, ARectangularRegionKeepsFourPoints) {
  CGUIZoom zoom;
  SetUpZoom(zoom);
  std::vector<POINT> region{{10, 10}, {110, 10}, {110, 90}, {10, 90}};
  // The region is rewritten in place through the pointer, in the same call that changes the
  // growth.
  zoom.ZoomTo(40, 20, nullptr, &region);
  ASSERT_EQ(region.size(), 4u);
  const POINT expected[] = {{10, 10}, {150, 10}, {150, 110}, {10, 110}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(region[i].x, expected[i].x) << i;
    EXPECT_EQ(region[i].y, expected[i].y) << i;
  }
  // An outline around the zoom area gets the corners it passes, and points
  // in a straight run go.
  std::vector<POINT> around{{60, 5}, {115, 50}, {60, 95}, {5, 50}, {0, 50}};
  // The points are given in the unzoomed layout and mapped by the (40,20) set above, for example
  // (5,50) to (5,60).
  zoom.TransformRegion(around);
  // The points on the nearly straight runs (the middles of the sides, the
  // first point) are gone; the corners of the zoomed area are in.
  const std::vector<std::pair<LONG, LONG>> expectedAround{{150, 10}, {150, 110}, {10, 110}, {5, 60}, {0, 60}, {10, 10}};
  // The points are copied into pairs because those compare with ==. The comparison fixes the order
  // and the starting point of the outline as well.
  std::vector<std::pair<LONG, LONG>> got;
  for (const POINT& p : around) got.emplace_back(p.x, p.y);
  EXPECT_EQ(got, expectedAround);
  // Coordinates below 0 become 0.
  std::vector<POINT> negative{{-5, -5}, {50, 0}, {50, 50}, {0, 50}};
  zoom.TransformRegion(negative);
  for (const POINT& p : negative) {
    EXPECT_GE(p.x, 0);
    EXPECT_GE(p.y, 0);
  }
}

// Records each child it is asked about and vetoes the move of a single one.
class Keeper : public IGUIZoom {
 public:
  void OnZoomChildWindow(CGUIZoom*, HWND child, bool& allow) override {
    seen.push_back(child);
    if (child == keep) allow = false;
  }
  HWND keep = nullptr;
  std::vector<HWND> seen;
};

class Layout : public IGUIZoomLayoutListener {
 public:
  void OnZoomLayoutChanged(CGUIZoom*) override { ++calls; }
  int calls = 0;
};

// GetWindowRect answers in screen coordinates; converting them to the parent's client area makes
// them comparable with the positions given to CreateEx.
RECT ChildRect(CWnd& parent, CWnd& child) {
  RECT r{};
  child.GetWindowRect(&r);
  parent.ScreenToClient(&r);
  return r;
}

TEST(GUIZoom, ChildWindowsRectanglesAndTheWindowFollow) {
  CWnd window, inside, corner, kept;
  ASSERT_TRUE(window.CreateEx(0, AfxRegisterWndClass(0), L"zoom", WS_POPUP | WS_VISIBLE, 50, 40, 120, 100, nullptr,
                              nullptr));
  ASSERT_TRUE(inside.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 40, 40, 40, 20, window.m_hWnd,
                              nullptr));
  ASSERT_TRUE(corner.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 95, 75, 10, 10, window.m_hWnd,
                              nullptr));
  ASSERT_TRUE(kept.CreateEx(0, AfxRegisterWndClass(0), L"", WS_CHILD | WS_VISIBLE, 95, 15, 10, 10, window.m_hWnd,
                            nullptr));
  Layout layout;
  CGUIZoom zoom(&layout);
  Keeper keeper;
  keeper.keep = kept.m_hWnd;
  zoom.AddListener(&keeper);
  SetUpZoom(zoom, &window);
  RECT handle{95, 75, 105, 85};
  // The zoom keeps the pointer and updates the caller's rectangle through it, as the checks on
  // handle show.
  zoom.AddRectangle(&handle);
  COV_DIB dib;
  ASSERT_TRUE(dib.Create(120, 100, 24, 0));
  // The result is the window's new place on the screen: the top left corner stays at (50,40) and
  // the size grows from 120x100 to 160x120.
  const RECT placed = zoom.ZoomTo(40, 20, &dib);
  EXPECT_EQ(placed.left, 50);
  EXPECT_EQ(placed.top, 40);
  EXPECT_EQ(placed.right, 210);
  EXPECT_EQ(placed.bottom, 160);
  RECT now{};
  window.GetWindowRect(&now);
  EXPECT_EQ(now.right - now.left, 160);
  EXPECT_EQ(now.bottom - now.top, 120);
  // The listener is asked about all three children, including the one it then keeps in place.
  EXPECT_EQ(keeper.seen.size(), 3u);
  EXPECT_EQ(layout.calls, 1);
  // A child in the interior has its edges mapped one by one, so it is stretched: the right edge
  // gets 50/60 of 40, rounded to 33, and the width goes from 40 to 66.
  const RECT movedInside = ChildRect(window, inside);
  EXPECT_EQ(movedInside.left, 40 + 7);   // 10/60 of the width change, rounded
  EXPECT_EQ(movedInside.right, 80 + 33);
  EXPECT_EQ(movedInside.top, 40 + 5);
  EXPECT_EQ(movedInside.bottom, 60 + 15);
  // A child in a corner moves by the full (40,20) and keeps its size.
  const RECT movedCorner = ChildRect(window, corner);
  EXPECT_EQ(movedCorner.left, 135);
  EXPECT_EQ(movedCorner.top, 95);
  EXPECT_EQ(movedCorner.right - movedCorner.left, 10);
  const RECT keptRect = ChildRect(window, kept);
  EXPECT_EQ(keptRect.left, 95) << "a listener kept it in place";
  EXPECT_EQ(handle.left, 135);
  EXPECT_EQ(handle.bottom, 105);
  // Anchored at the right and bottom the window grows to the left and up.
  const POINT anchors{-1, -1};
  // The growth drops from (40,20) to (20,10), so the window measures 140x110. With right and
  // bottom held at 210 and 160, left becomes 70 and top 50.
  const RECT back = zoom.ZoomTo(20, 10, &dib, nullptr, &anchors);
  EXPECT_EQ(back.right, 210);
  EXPECT_EQ(back.bottom, 160);
  EXPECT_EQ(back.left, 70);
  EXPECT_EQ(back.top, 50);
  // The keeper is declared after the zoom and therefore destroyed before it, so it is taken off
  // the list while both still exist.
  zoom.RemoveListener(&keeper);
  window.DestroyWindow();
}

}  // namespace
