#pragma once
// A region as Windows keeps it: y-x banded rectangles. Each band is a run
// of rows with the same x intervals; bands are sorted top to bottom, the
// rectangles of a band left to right, and no two touching bands have the
// same intervals (they are merged). Two regions with the same pixels
// therefore have the same rectangle list, which EqualRgn and the region
// complexity (one rectangle = SIMPLEREGION) rely on.

#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::gdi {

// One row's x intervals [x0, x1).
struct Span {
  int x0;
  int x1;
};

class Rgn {
 public:
  Rgn() = default;
  explicit Rgn(const RECT& r) { SetRect(r); }

  void SetRect(const RECT& r);
  void Clear() { rects_.clear(); }
  bool Empty() const { return rects_.empty(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  RECT Bounds() const;
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Complexity() const;
  bool Contains(int x, int y) const;
  // True when any pixel of r is in the region.
  bool Touches(const RECT& r) const;
  void Offset(int dx, int dy);
  bool operator==(const Rgn& o) const;

  // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF of a and b.
  static Rgn Combine(const Rgn& a, const Rgn& b, int mode);
  Rgn Intersect(const Rgn& b) const { return Combine(*this, b, 1); }

  // Builds the banded form from any set of rectangles (they may overlap).
  static Rgn FromRects(const std::vector<RECT>& rects);
  // From rows: rows[i] are the spans of row top + i (sorted, disjoint).
  static Rgn FromRows(int top, const std::vector<std::vector<Span>>& rows);

  // Shapes, rasterised with the pixel-centre rule.
  static Rgn Ellipse(int l, int t, int r, int b);
  static Rgn RoundRect(int l, int t, int r, int b, int ew, int eh);
  // fillMode ALTERNATE (1) or WINDING (2); polygons are closed implicitly.
  // counts holds the number of points of each polygon.
  static Rgn Polygons(const POINT* pts, const int* counts, int polys, int fillMode);

 private:
  std::vector<RECT> rects_;
};

}  // namespace sonvera::gdi
