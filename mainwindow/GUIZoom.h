#pragma once
// Run-time zoom of a skinned window painted from one background bitmap.
// The skin marks the zoom area, the interior that stretches both ways and
// four strips between the interior and the area's edges (top and bottom
// stretch horizontally, left and right vertically); the corners stay as
// they are. A zoom rebuilds the bitmap at the new size, moves the child
// windows, transforms the window's region and the rectangles registered
// with it, and moves and resizes the window. All rectangles are in pixels
// of the unzoomed bitmap.

#include <vector>

#include "foundation/ListenerAccu.h"
#include "platform/win32/base/Types.h"

class CGUIZoom;
class COV_DIB;
class CWnd;

// May keep a child window in place: clear `allow`.
class IGUIZoom {
 public:
  virtual ~IGUIZoom() = default;
  virtual void OnZoomChildWindow(CGUIZoom* zoom, HWND child, bool& allow) = 0;
};

// Told once the child windows were moved.
class IGUIZoomLayoutListener {
 public:
  virtual ~IGUIZoomLayoutListener() = default;
  virtual void OnZoomLayoutChanged(CGUIZoom* zoom) = 0;
};

class CGUIZoom : public CListenerAccu<IGUIZoom> {
 public:
  // Cursors (system cursor ids) and states.
  enum : int { eCursorArrow = 32512, eCursorWE = 32644, eCursorNS = 32645, eCursorBoth = 32642 };
  enum : int { eStateNone = 0, eStateSetUp = 1, eStateApplied = 2 };
  // Zones of a mapped point.
  enum : int {
    eZoneNone = 0, eZoneInterior = 1, eZoneTopLeft = 2, eZoneTopRight = 4, eZoneBottomLeft = 6,
    eZoneBottomRight = 8, eZoneTop = 16, eZoneLeft = 32, eZoneRight = 48, eZoneBottom = 64,
    eZoneAbove = 128, eZoneLeftOutside = 256, eZoneRightOutside = 384, eZoneBelow = 512,
  };
  // Border flags of HitTestBorder.
  enum : int { eBorderTop = 1, eBorderBottom = 2, eBorderLeft = 4, eBorderRight = 8 };

  explicit CGUIZoom(IGUIZoomLayoutListener* layout = nullptr);
  ~CGUIZoom() override;
  CGUIZoom(const CGUIZoom&) = delete;
  CGUIZoom& operator=(const CGUIZoom&) = delete;

  // The owner may narrow the directions before Setup (its skin lacks
  // strips); Setup then keeps that cursor.
  void SetCursor(int cursor) { m_nCursor = cursor; }
  void Setup(CWnd* window, const RECT& zoomArea, const RECT& interior, const RECT& top, const RECT& left,
             const RECT& right, const RECT& bottom, bool outerLeftRightFirst);
  void AddBitmap(COV_DIB* bitmap);
  void AddRectangle(RECT* rectangle);

  // Adds (dx, dy) to the current growth (after an earlier zoom) and zooms;
  // true when the growth is positive in either direction.
  bool ZoomBy(int dx, int dy, COV_DIB* bitmap, std::vector<POINT>* region = nullptr, const POINT* anchors = nullptr);
  // Zooms to the growth (dx, dy): the bitmap, the registered bitmaps, the
  // child windows, the region polygon (replaced by the zoomed one), the
  // registered rectangles and the window. anchors->x (->y) of -1 keeps the
  // window's right (bottom) edge in place. Answers the window's new
  // rectangle, empty when nothing changed.
  RECT ZoomTo(int dx, int dy, COV_DIB* bitmap, std::vector<POINT>* region = nullptr, const POINT* anchors = nullptr);
  // The growth that makes the interior as large as `size`'s width and height.
  RECT ZoomToWindowSize(const RECT& size, COV_DIB* bitmap, std::vector<POINT>* region = nullptr,
                        const POINT* anchors = nullptr);
  // Takes the growth back; false when there was none.
  bool Reset(COV_DIB* bitmap);

  SIZE GetGrowth() const { return SIZE{m_nDx, m_nDy}; }
  SIZE GetZoomedInteriorSize() const;
  SIZE GetMinimumGrowth() const { return SIZE{m_nMinDx, m_nMinDy}; }
  int GetState() const { return m_nState; }
  int GetCursor() const { return m_nCursor; }
  bool ZoomsHorizontally() const { return m_nCursor == eCursorWE || m_nCursor == eCursorBoth; }
  bool ZoomsVertically() const { return m_nCursor == eCursorNS || m_nCursor == eCursorBoth; }

  // A point of the layout before the last growth change to the zoomed
  // layout; the zone it lay in is kept (GetLastZone).
  POINT MapPoint(POINT point);
  int GetLastZone() const { return m_nLastZone; }
  // Maps the polygon, inserts the zoom area's corners where the outline
  // passes between outer zones, drops points on nearly straight or
  // degenerate segments and clamps coordinates to 0.
  void TransformRegion(std::vector<POINT>& points);

  // Flags of the 4-pixel borders of the window that (x, y) lies on.
  static int HitTestBorder(int x, int y, CWnd* window);
  int GetCursorForBorder(int flags) const;

 private:
  struct SGeometry;
  SGeometry Current() const;  // the layout as the previous growth left it
  bool RebuildBitmap(COV_DIB& bitmap) const;
  void MoveChildren();

  IGUIZoomLayoutListener* m_pLayout;
  CWnd* m_pWindow = nullptr;
  RECT m_rcArea{}, m_rcInterior{};
  RECT m_rcTopLeft{}, m_rcTopRight{}, m_rcBottomLeft{}, m_rcBottomRight{};
  RECT m_rcTop{}, m_rcLeft{}, m_rcRight{}, m_rcBottom{};
  int m_nDx = 0, m_nDy = 0, m_nPrevDx = 0, m_nPrevDy = 0;
  int m_nState = eStateNone;
  int m_nCursor = eCursorArrow;
  int m_nMinDx = 0, m_nMinDy = 0;
  int m_nLastZone = eZoneNone;
  bool m_bOuterLeftRightFirst = false;
  std::vector<RECT*> m_rectangles;
  std::vector<COV_DIB*> m_bitmaps;
};
