/*
 * Grows or shrinks a window laid out in nine parts: corners of fixed size, strips that stretch one
 * way and an interior that stretches both ways. Setup stores the layout at growth zero and must
 * run before a zoom takes effect. ZoomTo records the previous and the new total growth, and the
 * helpers work on the step between them: Current gives the layout before the step, MapPoint
 * carries a point across it, and RebuildBitmap redraws a picture to match. ZoomBy and
 * ZoomToWindowSize work out a total for ZoomTo, while Reset takes the bitmaps back to zero.
 */
#include "mainwindow/GUIZoom.h"

#include <algorithm>
#include <cmath>

#include "platform/mfc/Wnd.h"
#include "platform/win32/gdi/Regions.h"
#include "platform/win32/user/Paint.h"
#include "skin/drawing/DIB.h"

namespace {

constexpr int kResizeMode = 1;
constexpr int kStretch = 1;  // resample flag: scale to the target size

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
bool IsValid(const RECT& r) { return r.right > r.left && r.bottom > r.top; }
// Right and bottom count as outside, so of two parts sharing an edge only one claims it: with 0 to
// 100 and 100 to 300, x = 100 belongs to the second.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// value * numerator / denominator, rounded to the nearest integer.
int Scale(int value, int numerator, int denominator) {
  // A part without length has nothing to spread the growth over, so its points get no share.
  if (denominator == 0) return 0;
  const long long product = static_cast<long long>(value) * numerator;
  // Half the denominator is added away from zero because integer division cuts towards zero: 50 *
  // 30 / 200 becomes (1500 + 100) / 200 = 8, and -50 gives -8.
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

bool IsOuterZone(int zone) {
  return zone == CGUIZoom::eZoneAbove || zone == CGUIZoom::eZoneLeftOutside || zone == CGUIZoom::eZoneRightOutside ||
         zone == CGUIZoom::eZoneBelow;
}

}  // namespace

// The rectangles of the layout at one growth.
struct CGUIZoom::SGeometry {
  RECT area, interior, topLeft, topRight, bottomLeft, bottomRight, top, left, right, bottom;
};

CGUIZoom::CGUIZoom(IGUIZoomLayoutListener* layout) : m_pLayout(layout) {}

CGUIZoom::~CGUIZoom() = default;

// Of the top and bottom strips only the horizontal span is used, of the left and right ones only
// the vertical span. The growth restarts at zero but registered bitmaps and rectangles stay
// registered, so they must fit the new layout unzoomed.
void CGUIZoom::Setup(CWnd* window, const RECT& zoomArea, const RECT& interior, const RECT& top, const RECT& left,
                     const RECT& right, const RECT& bottom, bool outerLeftRightFirst) {
  m_pWindow = window;
  m_rcArea = zoomArea;
  m_rcInterior = interior;
  m_bOuterLeftRightFirst = outerLeftRightFirst;
  // Each strip spans from the interior to the area's edge.
  m_rcTop = RECT{top.left, zoomArea.top, top.right, interior.top};
  m_rcBottom = RECT{bottom.left, interior.bottom, bottom.right, zoomArea.bottom};
  m_rcLeft = RECT{zoomArea.left, left.top, interior.left, left.bottom};
  m_rcRight = RECT{interior.right, right.top, zoomArea.right, right.bottom};
  // The corners lie between the area's corners and the strips.
  m_rcTopLeft = RECT{zoomArea.left, zoomArea.top, m_rcTop.left, m_rcLeft.top};
  m_rcTopRight = RECT{m_rcTop.right, zoomArea.top, zoomArea.right, m_rcRight.top};
  m_rcBottomLeft = RECT{zoomArea.left, m_rcLeft.bottom, m_rcBottom.left, zoomArea.bottom};
  m_rcBottomRight = RECT{m_rcBottom.right, m_rcRight.bottom, zoomArea.right, zoomArea.bottom};
  m_nDx = m_nDy = m_nPrevDx = m_nPrevDy = 0;
  m_nState = eStateSetUp;
  const bool horizontal = Width(top) > 0 && Width(bottom) > 0 && IsValid(interior);
  const bool vertical = Height(left) > 0 && Height(right) > 0 && IsValid(interior);
  // With the arrow set, the strips alone decide: a top or bottom strip without width, for example,
  // rules out zooming sideways.
  if (m_nCursor == eCursorArrow) {
    m_nCursor = horizontal && vertical ? eCursorBoth : horizontal ? eCursorWE : vertical ? eCursorNS : eCursorArrow;
  } else {
    // The owner's choice, narrowed to what the strips allow.
    const bool h = ZoomsHorizontally() && horizontal, v = ZoomsVertically() && vertical;
    m_nCursor = h && v ? eCursorBoth : h ? eCursorWE : v ? eCursorNS : eCursorArrow;
  }
  // Every strip and the interior keep at least one pixel.
  m_nMinDx = std::min(0, 1 - std::min({Width(interior), Width(m_rcTop), Width(m_rcBottom)}));
  // The smallest part sets the limit: heights 200, 150 and 180 give 1 - 150 = -149. The outer min
  // keeps growth zero allowed even where a height is already 0.
  m_nMinDy = std::min(0, 1 - std::min({Height(interior), Height(m_rcLeft), Height(m_rcRight)}));
}

// Only the pointer is kept, so the bitmap must stay alive as long as zooms run. A duplicate is
// refused because each entry is rebuilt once per zoom and would grow twice.
void CGUIZoom::AddBitmap(COV_DIB* bitmap) {
  if (bitmap != nullptr && std::find(m_bitmaps.begin(), m_bitmaps.end(), bitmap) == m_bitmaps.end())
    m_bitmaps.push_back(bitmap);
}

// The caller's rectangle is rewritten in place by each zoom that changes the growth, and its new
// values are the start of the next step. It must outlive those calls.
void CGUIZoom::AddRectangle(RECT* rectangle) {
  if (rectangle != nullptr && std::find(m_rectangles.begin(), m_rectangles.end(), rectangle) == m_rectangles.end())
    m_rectangles.push_back(rectangle);
}

// Uses the new growth, unlike Current, so during a zoom it already gives the target size.
SIZE CGUIZoom::GetZoomedInteriorSize() const {
  return SIZE{Width(m_rcInterior) + m_nDx, Height(m_rcInterior) + m_nDy};
}

CGUIZoom::SGeometry CGUIZoom::Current() const {
  // The previous growth is used because points, children and bitmaps still lie where the last zoom
  // left them. The parts are derived from the Setup rectangles, so rounding does not pile up in
  // the layout.
  const int dx = m_nPrevDx, dy = m_nPrevDy;
  SGeometry g;
  g.area = RECT{m_rcArea.left, m_rcArea.top, m_rcArea.right + dx, m_rcArea.bottom + dy};
  g.interior = RECT{m_rcInterior.left, m_rcInterior.top, m_rcInterior.right + dx, m_rcInterior.bottom + dy};
  g.topLeft = m_rcTopLeft;
  g.topRight = Offset(m_rcTopRight, dx, 0);
  g.bottomLeft = Offset(m_rcBottomLeft, 0, dy);
  g.bottomRight = Offset(m_rcBottomRight, dx, dy);
  g.top = RECT{m_rcTop.left, m_rcTop.top, m_rcTop.right + dx, m_rcTop.bottom};
  g.bottom = RECT{m_rcBottom.left, m_rcBottom.top + dy, m_rcBottom.right + dx, m_rcBottom.bottom + dy};
  g.left = RECT{m_rcLeft.left, m_rcLeft.top, m_rcLeft.right, m_rcLeft.bottom + dy};
  g.right = RECT{m_rcRight.left + dx, m_rcRight.top, m_rcRight.right + dx, m_rcRight.bottom + dy};
  return g;
}

// Leaves the point's zone in m_nLastZone, which the next call overwrites. The interior is tested
// first, then the outside, then corners and strips; a point in none of them comes back unchanged.
POINT CGUIZoom::MapPoint(POINT p) {
  const SGeometry g = Current();
  const int cx = m_nDx - m_nPrevDx, cy = m_nDy - m_nPrevDy;
  POINT out = p;
  int zone = eZoneNone;
  // A point on the area's right or bottom edge (a region's outline, a child
  // window's far corner) belongs to the area, not to the outside.
  const POINT probe{p.x == g.area.right ? p.x - 1 : p.x, p.y == g.area.bottom ? p.y - 1 : p.y};
  auto outer = [&](bool leftRight) {
    // Nothing stretches out here: what lies beside the area moves down by half the height step,
    // and the right side also moves by the full width step.
    if (leftRight) {
      if (probe.x < g.area.left) {
        zone = eZoneLeftOutside;
        out.y += cy / 2;
      } else if (probe.x >= g.area.right) {
        zone = eZoneRightOutside;
        out.y += cy / 2;
        out.x += cx;
      }
    } else if (probe.y < g.area.top) {
      zone = eZoneAbove;
      out.x += cx / 2;
    } else if (probe.y >= g.area.bottom) {
      zone = eZoneBelow;
      out.x += cx / 2;
      out.y += cy;
    }
  };
  if (Contains(g.interior, probe)) {
    zone = eZoneInterior;
    // The share grows with the distance from the left edge: with an interior from 100 to 300 and
    // cx = 40, x = 250 gains 150 * 40 / 200 = 30. At the right edge it would reach the full cx
    // that the right strip adds, so the parts stay joined.
    out.x += Scale(p.x - g.interior.left, cx, Width(g.interior));
    out.y += Scale(p.y - g.interior.top, cy, Height(g.interior));
  } else {
    // A point beyond both a side and the top or bottom fits two zones; the first test that hits
    // decides.
    outer(m_bOuterLeftRightFirst);
    if (zone == eZoneNone) outer(!m_bOuterLeftRightFirst);
  }
  if (zone == eZoneNone) {
    if (Contains(g.topLeft, probe)) {
      zone = eZoneTopLeft;
    } else if (Contains(g.topRight, probe)) {
      zone = eZoneTopRight;
      out.x += cx;
    } else if (Contains(g.bottomLeft, probe)) {
      zone = eZoneBottomLeft;
      out.y += cy;
    } else if (Contains(g.bottomRight, probe)) {
      zone = eZoneBottomRight;
      out.x += cx;
      out.y += cy;
    } else if (Contains(g.top, probe)) {
      zone = eZoneTop;
      out.x += Scale(p.x - g.top.left, cx, Width(g.top));
    } else if (Contains(g.left, probe)) {
      zone = eZoneLeft;
      out.y += Scale(p.y - g.left.top, cy, Height(g.left));
    } else if (Contains(g.right, probe)) {
      zone = eZoneRight;
      out.y += Scale(p.y - g.right.top, cy, Height(g.right));
      out.x += cx;
    } else if (Contains(g.bottom, probe)) {
      zone = eZoneBottom;
      out.x += Scale(p.x - g.bottom.left, cx, Width(g.bottom));
      out.y += cy;
    }
  }
  m_nLastZone = zone;
  return out;
}

// Maps a closed outline, adds corners where it passes around the area and then thins it out. The
// new growth must be set before the call.
void CGUIZoom::TransformRegion(std::vector<POINT>& points) {
  if (points.size() < 3) return;
  const int dx = m_nDx, dy = m_nDy;
  // The corners join points that are already mapped, so the area is taken at the new growth and
  // not from Current.
  const RECT area{m_rcArea.left, m_rcArea.top, m_rcArea.right + dx, m_rcArea.bottom + dy};
  // The corner of the zoomed area between two outer zones; false for
  // opposite zones, which pass no single corner.
  auto cornerBetween = [&](int a, int b, POINT& corner) {
    auto is = [&](int x, int y) { return (a == x && b == y) || (a == y && b == x); };
    if (is(eZoneAbove, eZoneRightOutside)) corner = POINT{area.right, area.top};
    else if (is(eZoneRightOutside, eZoneBelow)) corner = POINT{area.right, area.bottom};
    else if (is(eZoneBelow, eZoneLeftOutside)) corner = POINT{area.left, area.bottom};
    else if (is(eZoneLeftOutside, eZoneAbove)) corner = POINT{area.left, area.top};
    else return false;
    return true;
  };
  std::vector<POINT> mapped;
  mapped.reserve(points.size() + 40);
  int previousZone = eZoneNone, firstZone = eZoneNone;
  size_t inserted = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const POINT p = MapPoint(points[i]);
    const int zone = m_nLastZone;
    POINT corner{};
    // Neighbouring outer zones move by different amounts, so a straight line between their points
    // could cut off the area's corner. With the area's right at 400 and dx = 60, going from above
    // to the right inserts a point at x = 460.
    if (i > 0 && inserted < 40 && IsOuterZone(zone) && IsOuterZone(previousZone) && zone != previousZone &&
        cornerBetween(previousZone, zone, corner)) {
      mapped.push_back(corner);
      ++inserted;
    }
    mapped.push_back(p);
    if (i == 0) firstZone = zone;
    previousZone = zone;
  }
  // The outline closes from the last point back to the first.
  POINT closing{};
  if (inserted < 40 && IsOuterZone(firstZone) && IsOuterZone(previousZone) && firstZone != previousZone &&
      cornerBetween(previousZone, firstZone, closing))
    mapped.push_back(closing);
  // Drop points on nearly straight runs and on degenerate segments.
  bool dropped = true;
  // A removal gives the neighbours new segments, so the scan restarts after each one. Three points
  // are the least it leaves.
  while (dropped && mapped.size() > 3) {
    dropped = false;
    for (size_t i = 0; i < mapped.size() && mapped.size() > 3; ++i) {
      // Adding the size before taking 1 off keeps the unsigned index from wrapping at i = 0.
      const POINT& a = mapped[(i + mapped.size() - 1) % mapped.size()];
      const POINT& b = mapped[i];
      const POINT& c = mapped[(i + 1) % mapped.size()];
      const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
      const double lengths = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
      // The quotient is the cosine of the turn at b: a straight run gives 1 and goes, a right
      // angle gives 0 and stays, and a 45 degree turn, about 0.707, still goes. The length test
      // comes first so that coinciding points never reach the division.
      if (lengths < 0.002 || (ux * vx + uy * vy) / lengths > 0.7) {
        mapped.erase(mapped.begin() + static_cast<std::ptrdiff_t>(i));
        dropped = true;
        break;
      }
    }
  }
  for (POINT& p : mapped) {
    p.x = std::max<LONG>(p.x, 0);
    p.y = std::max<LONG>(p.y, 0);
  }
  points.swap(mapped);
}

// Expects a picture drawn at the growth before the step: when the growth goes from 30 to 50, a
// bitmap 500 wide becomes 520. The result is assigned only after the last part is drawn.
bool CGUIZoom::RebuildBitmap(COV_DIB& bitmap) const {
  if (bitmap.IsEmpty()) return false;
  const int cx = m_nDx - m_nPrevDx, cy = m_nDy - m_nPrevDy;
  const int width = bitmap.GetWidth() + cx, height = bitmap.GetHeight() + cy;
  if (width <= 0 || height <= 0) return false;
  COV_DIB source(bitmap);
  if (source.GetBitCount() != 24 && !source.ConvertBitDepth(24)) return false;
  COV_DIB target;
  // The whole picture resized first, so that nothing of the new bitmap is
  // left undrawn; the parts then go where the zoom puts them.
  const RECT whole{0, 0, source.GetWidth(), source.GetHeight()};
  if (!target.CopyResampled(source, whole, width, height, kStretch, kResizeMode)) return false;
  const SGeometry g = Current();
  // Where a part reaches beyond the picture, the target shifts by what was cut at the left and
  // top, so the rest lands where it belongs.
  auto copy = [&](const RECT& from, int x, int y) {
    RECT clipped = from;
    source.ClipRect(clipped);
    if (!IsValid(clipped)) return;
    COV_DIB part;
    if (part.CopyFrom(source, clipped)) part.PasteInto(target, x + (clipped.left - from.left), y + (clipped.top - from.top));
  };
  auto resize = [&](const RECT& from, const RECT& to) {
    RECT clipped = from;
    source.ClipRect(clipped);
    if (!IsValid(clipped) || !IsValid(to)) return;
    target.PasteResampled(source, clipped, to, kStretch, kResizeMode);
  };
  // Outside the zoom area: above and below move sideways by half the width
  // change, left and right down by half the height change.
  auto outerRows = [&] {
    copy(RECT{0, 0, whole.right, g.area.top}, cx / 2, 0);
    copy(RECT{0, g.area.bottom, whole.right, whole.bottom}, cx / 2, g.area.bottom + cy);
  };
  // With cy = 40 the side columns start 20 pixels lower, and the strip freed above them shows the
  // resized picture drawn first.
  auto outerColumns = [&] {
    copy(RECT{0, g.area.top, g.area.left, g.area.bottom}, 0, g.area.top + cy / 2);
    copy(RECT{g.area.right, g.area.top, whole.right, g.area.bottom}, g.area.right + cx, g.area.top + cy / 2);
  };
  // The order shows when shrinking: with cy = -40 the side columns reach 20 pixels above the
  // area's top, over the upper row, and the later copy wins.
  if (m_bOuterLeftRightFirst) {
    outerColumns();
    outerRows();
  } else {
    outerRows();
    outerColumns();
  }
  copy(g.topLeft, g.topLeft.left, g.topLeft.top);
  copy(g.topRight, g.topRight.left + cx, g.topRight.top);
  copy(g.bottomLeft, g.bottomLeft.left, g.bottomLeft.top + cy);
  copy(g.bottomRight, g.bottomRight.left + cx, g.bottomRight.top + cy);
  resize(g.top, RECT{g.top.left, g.top.top, g.top.right + cx, g.top.bottom});
  resize(g.bottom, RECT{g.bottom.left, g.bottom.top + cy, g.bottom.right + cx, g.bottom.bottom + cy});
  resize(g.left, RECT{g.left.left, g.left.top, g.left.right, g.left.bottom + cy});
  resize(g.right, RECT{g.right.left + cx, g.right.top, g.right.right + cx, g.right.bottom + cy});
  resize(g.interior, RECT{g.interior.left, g.interior.top, g.interior.right + cx, g.interior.bottom + cy});
  bitmap = target;
  return true;
}

// Both corners go through MapPoint separately, so a child across two parts stretches by the
// difference: with the interior from 100 to 300 and cx = 40, a child from 250 to 350 ends up at
// 280 to 390. Only direct children are handled.
void CGUIZoom::MoveChildren() {
  if (m_pWindow == nullptr || m_pWindow->GetSafeHwnd() == nullptr) return;
  const HWND parent = m_pWindow->GetSafeHwnd();
  // The children first, then moved: moving may reorder the list.
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT))
    children.push_back(child);
  for (HWND child : children) {
    bool allow = true;
    ForEachListener([&](IGUIZoom* listener) { listener->OnZoomChildWindow(this, child, allow); });
    if (!allow) continue;
    RECT old{};
    ::GetWindowRect(child, &old);
    // GetWindowRect answers in screen coordinates, but MoveWindow places a child in its parent's
    // client coordinates.
    POINT corners[2] = {{old.left, old.top}, {old.right, old.bottom}};
    ::ScreenToClient(parent, &corners[0]);
    ::ScreenToClient(parent, &corners[1]);
    const RECT before{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    const POINT topLeft = MapPoint(corners[0]);
    const POINT bottomRight = MapPoint(corners[1]);
    const RECT after{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    // A child whose mapped corners enclose nothing keeps its old place and size.
    if (!IsValid(after) || ::EqualRect(&before, &after)) continue;
    ::MoveWindow(child, after.left, after.top, Width(after), Height(after), TRUE);
  }
}

// The growth is a total since Setup, not a step. The result is the window's new rectangle, or an
// empty one if Setup has not run or the clamped growth is unchanged; nothing is moved or redrawn
// in those cases.
RECT CGUIZoom::ZoomTo(int dx, int dy, COV_DIB* bitmap, std::vector<POINT>* region, const POINT* anchors) {
  if (m_nState == eStateNone) return RECT{};
  dx = ZoomsHorizontally() ? std::max(dx, m_nMinDx) : 0;
  dy = ZoomsVertically() ? std::max(dy, m_nMinDy) : 0;
  // The last growth becomes the start of the step: after 30, a call with 50 gives a step of 20.
  // Following Setup the previous values are already 0.
  if (m_nState == eStateApplied) {
    m_nPrevDx = m_nDx;
    m_nPrevDy = m_nDy;
  }
  m_nDx = dx;
  m_nDy = dy;
  m_nState = eStateApplied;
  if (m_nDx == m_nPrevDx && m_nDy == m_nPrevDy) return RECT{};
  const int cx = m_nDx - m_nPrevDx, cy = m_nDy - m_nPrevDy;

  RECT old{};
  const HWND hwnd = m_pWindow != nullptr ? m_pWindow->GetSafeHwnd() : nullptr;
  if (hwnd != nullptr) {
    ::GetWindowRect(hwnd, &old);
    if ((::GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) != 0) {
      if (HWND parent = ::GetParent(hwnd)) {
        POINT corners[2] = {{old.left, old.top}, {old.right, old.bottom}};
        ::ScreenToClient(parent, &corners[0]);
        ::ScreenToClient(parent, &corners[1]);
        old = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
      }
    }
  }
  // This bitmap is rebuilt before the window is measured because its new size can set the window's
  // size below. The loop skips it if it is registered too, or it would take the step twice.
  if (bitmap != nullptr) RebuildBitmap(*bitmap);
  for (COV_DIB* other : m_bitmaps)
    if (other != bitmap) RebuildBitmap(*other);

  int width = Width(old) + cx, height = Height(old) + cy;
  if (bitmap != nullptr && !bitmap->IsEmpty()) {
    if (ZoomsHorizontally()) width = bitmap->GetWidth();
    if (ZoomsVertically()) height = bitmap->GetHeight();
  }
  RECT placed{old.left, old.top, old.left + width, old.top + height};
  // An anchor of -1 holds the right edge: a window from 100 to 500 that becomes 460 wide shifts by
  // 400 - 460 = -60 and spans 40 to 500.
  if (anchors != nullptr && anchors->x == -1) placed = Offset(placed, Width(old) - width, 0);
  if (anchors != nullptr && anchors->y == -1) placed = Offset(placed, 0, Height(old) - height);
  // Staying at or above 0 overrides the anchor: a left edge that came out at -40 is moved back to
  // 0 with the width unchanged.
  if (placed.left < 0) placed = Offset(placed, -placed.left, 0);
  if (placed.top < 0) placed = Offset(placed, 0, -placed.top);

  MoveChildren();
  // The listener runs after the children have moved but before the registered rectangles change,
  // so it still finds their old values.
  if (m_pLayout != nullptr) m_pLayout->OnZoomLayoutChanged(this);
  if (region != nullptr && region->size() >= 4) {
    TransformRegion(*region);
    if (hwnd != nullptr) {
      HRGN shape = ::CreatePolygonRgn(region->data(), static_cast<int>(region->size()), WINDING);
      // Once SetWindowRgn succeeds the system owns the region; only after a failure must it be
      // deleted here.
      if (shape != nullptr && ::SetWindowRgn(hwnd, shape, TRUE) == 0) ::DeleteObject(shape);
    }
  }
  for (RECT* rectangle : m_rectangles) {
    const POINT topLeft = MapPoint(POINT{rectangle->left, rectangle->top});
    const POINT bottomRight = MapPoint(POINT{rectangle->right, rectangle->bottom});
    *rectangle = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  }
  if (hwnd != nullptr) {
    if (!::EqualRect(&old, &placed)) ::MoveWindow(hwnd, placed.left, placed.top, Width(placed), Height(placed), TRUE);
    ::InvalidateRect(hwnd, nullptr, FALSE);
  }
  return placed;
}

// Adds to the growth in force: at 50, a call with 10 zooms to 60. The result tells whether either
// growth is above zero afterwards, not whether this call changed anything.
bool CGUIZoom::ZoomBy(int dx, int dy, COV_DIB* bitmap, std::vector<POINT>* region, const POINT* anchors) {
  if (m_nState == eStateApplied) {
    dx += m_nDx;
    dy += m_nDy;
  }
  ZoomTo(dx, dy, bitmap, region, anchors);
  return m_nDx > 0 || m_nDy > 0;
}

RECT CGUIZoom::ZoomToWindowSize(const RECT& size, COV_DIB* bitmap, std::vector<POINT>* region,
                                const POINT* anchors) {
  // Measured against the unzoomed interior, whatever growth is in force: 200 wide there and 260
  // wanted give a total of 60.
  return ZoomTo(Width(size) - Width(m_rcInterior), Height(size) - Height(m_rcInterior), bitmap, region, anchors);
}

// Only the bitmaps are taken back; the window, its children and the registered rectangles keep
// their places.
bool CGUIZoom::Reset(COV_DIB* bitmap) {
  if (m_nState != eStateApplied || (m_nDx == 0 && m_nDy == 0)) return false;
  m_nPrevDx = m_nDx;
  m_nPrevDy = m_nDy;
  m_nDx = m_nDy = 0;
  if (bitmap != nullptr) RebuildBitmap(*bitmap);
  for (COV_DIB* other : m_bitmaps)
    if (other != bitmap) RebuildBitmap(*other);
  // This must wait until the bitmaps are done, since they need the step from the old growth to 0.
  // The state stays applied, so the next ZoomTo starts from zero.
  m_nPrevDx = m_nPrevDy = 0;
  return true;
}

// The point counts from the window's top left corner. In a window 300 wide, x from 0 to 3 is the
// left border and 296 to 299 the right; a corner sets two flags.
int CGUIZoom::HitTestBorder(int x, int y, CWnd* window) {
  if (window == nullptr || window->GetSafeHwnd() == nullptr) return 0;
  RECT r{};
  ::GetWindowRect(window->GetSafeHwnd(), &r);
  const int width = Width(r), height = Height(r);
  int flags = 0;
  if (x >= 0 && x < 4) flags |= eBorderLeft;
  if (x >= width - 4 && x < width) flags |= eBorderRight;
  if (y >= 0 && y < 4) flags |= eBorderTop;
  if (y >= height - 4 && y < height) flags |= eBorderBottom;
  return flags;
}

// Directions that cannot zoom are left out, so a corner gives the sideways cursor when only the
// width can change.
int CGUIZoom::GetCursorForBorder(int flags) const {
  int cursor = eCursorArrow;
  if ((flags & (eBorderLeft | eBorderRight)) != 0 && ZoomsHorizontally()) cursor = eCursorWE;
  if ((flags & (eBorderTop | eBorderBottom)) != 0 && ZoomsVertically())
    cursor = cursor == eCursorWE ? eCursorBoth : eCursorNS;
  return cursor;
}
