// Banded regions: combination by sweeping the bands of both operands.

#include "platform/win32/gdi/detail/Rgn.h"

#include <algorithm>
#include <cmath>

namespace sonvera::gdi {

namespace {

// Decides whether a point belongs to the result from its membership in both operands. A mode
// outside 1 to 4, RGN_COPY among them, keeps the first operand.
bool Op(int mode, bool a, bool b) {
  switch (mode) {
    case 1: return a && b;   // RGN_AND
    case 2: return a || b;   // RGN_OR
    case 3: return a != b;   // RGN_XOR
    case 4: return a && !b;  // RGN_DIFF
    default: return a;
  }
}

// The x intervals of a banded rectangle list in the band that covers row y.
// `cursor` walks forward through the list as y grows.
void IntervalsAt(const std::vector<RECT>& rects, size_t& cursor, int y, std::vector<Span>& out) {
  // The rectangles must be in band order and y must not decrease between calls with the same
  // cursor, because rectangles passed by the cursor are not looked at again.
  out.clear();
  while (cursor < rects.size() && rects[cursor].bottom <= y) ++cursor;
  for (size_t i = cursor; i < rects.size() && rects[i].top <= y; ++i)
    if (rects[i].bottom > y) out.push_back(Span{rects[i].left, rects[i].right});
}

// Even edge numbers are left ends and odd ones right ends, so edge i belongs to span i / 2. With a
// = {0,10}, b = {5,15} and XOR, the result opens at 0, closes at 5, opens again at 10 and closes
// at 15, giving {0,5} and {10,15}.
void CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode, std::vector<Span>& out) {
  out.clear();
  size_t i = 0, j = 0;
  bool inA = false, inB = false, in = false;
  int start = 0;
  // Walk the interval edges of both lists in x order.
  while (i < a.size() * 2 || j < b.size() * 2) {
    // A list that has run out yields INT32_MAX, so the other list's edges go on being taken.
    int xa = i < a.size() * 2 ? (i % 2 ? a[i / 2].x1 : a[i / 2].x0) : INT32_MAX;
    int xb = j < b.size() * 2 ? (j % 2 ? b[j / 2].x1 : b[j / 2].x0) : INT32_MAX;
    int x = std::min(xa, xb);
    if (xa == x) {
      inA = !(i % 2);
      ++i;
    }
    // Not an else: edges of both lists at the same x are taken in one step. With OR, {0,5} and
    // {5,10} therefore stay inside at 5 and come out as {0,10}.
    if (xb == x) {
      inB = !(j % 2);
      ++j;
    }
    bool now = Op(mode, inA, inB);
    if (now && !in) start = x;
    if (!now && in && x > start) {
      // Two touching spans of one list close and reopen at the same x. Extending the last span
      // joins them again, so the output holds no touching neighbours.
      if (!out.empty() && out.back().x1 == start)
        out.back().x1 = x;
      else
        out.push_back(Span{start, x});
    }
    in = now;
  }
}

// Compares the spans with everything from bandStart to the end of the list, so bandStart must be
// the start of the last band.
bool SameSpans(const std::vector<RECT>& rects, size_t bandStart, const std::vector<Span>& spans) {
  if (rects.size() - bandStart != spans.size()) return false;
  for (size_t k = 0; k < spans.size(); ++k)
    if (rects[bandStart + k].left != spans[k].x0 || rects[bandStart + k].right != spans[k].x1) return false;
  return true;
}

// Appends a band, merging it into the previous one when that one ends at
// y0 with the same intervals.
void AppendBand(std::vector<RECT>& rects, size_t& lastBand, int y0, int y1, const std::vector<Span>& spans) {
  // A skipped empty band leaves a vertical gap, and the next band then fails the bottom == y0 test
  // and is not merged across it.
  if (spans.empty() || y1 <= y0) return;
  // Callers start lastBand at SIZE_MAX, which fails the first test until a band has been stored.
  if (lastBand < rects.size() && rects[lastBand].bottom == y0 && SameSpans(rects, lastBand, spans)) {
    for (size_t k = lastBand; k < rects.size(); ++k) rects[k].bottom = y1;
    return;
  }
  lastBand = rects.size();
  for (const Span& s : spans) rects.push_back(RECT{s.x0, y0, s.x1, y1});
}

}  // namespace

// Edges given in the wrong order are swapped, while a rectangle without width or height leaves the
// region empty.
void Rgn::SetRect(const RECT& r) {
  rects_.clear();
  RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
  if (n.right > n.left && n.bottom > n.top) rects_.push_back(n);
}

// Bands run from top to bottom, so the first and last rectangles give the vertical extent. Left
// and right can come from any band and need the scan.
RECT Rgn::Bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b{rects_.front().left, rects_.front().top, rects_.front().right, rects_.back().bottom};
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
  }
  return b;
}

// The values are those of NULLREGION, SIMPLEREGION and COMPLEXREGION.
int Rgn::Complexity() const { return rects_.empty() ? 1 : rects_.size() == 1 ? 2 : 3; }

// Right and bottom edges are outside: a region of {0,0,10,10} contains (9,9) but not (10,9). The
// search ends at the first band below y.
bool Rgn::Contains(int x, int y) const {
  for (const RECT& r : rects_) {
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

// The comparisons are strict, so rectangles that merely share an edge do not touch.
bool Rgn::Touches(const RECT& q) const {
  for (const RECT& r : rects_) {
    if (r.top >= q.bottom) break;
    if (r.bottom > q.top && r.left < q.right && r.right > q.left) return true;
  }
  return false;
}

void Rgn::Offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

// A plain comparison of the lists can stand for equality of areas because the builders join
// touching spans and merge equal adjacent bands, which brings one area to one list.
bool Rgn::operator==(const Rgn& o) const {
  if (rects_.size() != o.rects_.size()) return false;
  for (size_t i = 0; i < rects_.size(); ++i) {
    const RECT &a = rects_[i], &b = o.rects_[i];
    if (a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom) return false;
  }
  return true;
}

// Cuts the plane at the tops and bottoms of both operands. Between two neighbouring cuts neither
// operand changes, so its intervals at the upper cut hold for the whole band. Operands covering
// rows 0 to 10 and 5 to 15 give cuts 0, 5, 10, 15 and three bands to combine. The result is built
// apart, so the operands stay as they were.
Rgn Rgn::Combine(const Rgn& a, const Rgn& b, int mode) {
  std::vector<int> ys;
  ys.reserve((a.rects_.size() + b.rects_.size()) * 2);
  for (const RECT& r : a.rects_) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  for (const RECT& r : b.rects_) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Rgn out;
  size_t ca = 0, cb = 0, lastBand = SIZE_MAX;
  std::vector<Span> sa, sb, sr;
  // Written as k + 1 < size because size() - 1 would wrap around when both operands are empty.
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    IntervalsAt(a.rects_, ca, ys[k], sa);
    IntervalsAt(b.rects_, cb, ys[k], sb);
    CombineSpans(sa, sb, mode, sr);
    AppendBand(out.rects_, lastBand, ys[k], ys[k + 1], sr);
  }
  return out;
}

// Builds a region from rectangles that may overlap and come in any order. Unlike SetRect, it drops
// inverted rectangles instead of swapping their edges.
Rgn Rgn::FromRects(const std::vector<RECT>& input) {
  std::vector<RECT> rects;
  for (const RECT& r : input)
    if (r.right > r.left && r.bottom > r.top) rects.push_back(r);
  std::vector<int> ys;
  for (const RECT& r : rects) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  // The order by top is what lets the inner loop stop at the first rectangle that starts below the
  // band.
  std::sort(rects.begin(), rects.end(), [](const RECT& p, const RECT& q) { return p.top < q.top; });
  Rgn out;
  size_t lastBand = SIZE_MAX;
  std::vector<Span> spans, merged;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    spans.clear();
    for (const RECT& r : rects) {
      if (r.top > ys[k]) break;
      if (r.bottom > ys[k]) spans.push_back(Span{r.left, r.right});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& p, const Span& q) { return p.x0 < q.x0; });
    merged.clear();
    for (const Span& s : spans) {
      // Touching spans join too: {0,5} and {5,8} become {0,8}. The max keeps a span that encloses
      // the next one, as {0,10} does {2,4}.
      if (!merged.empty() && s.x0 <= merged.back().x1)
        merged.back().x1 = std::max(merged.back().x1, s.x1);
      else
        merged.push_back(s);
    }
    AppendBand(out.rects_, lastBand, ys[k], ys[k + 1], merged);
  }
  return out;
}

// Row i is the one-pixel band at top + i. Its spans must already be sorted and apart, since they
// are stored as given; equal rows below one another grow into one band.
Rgn Rgn::FromRows(int top, const std::vector<std::vector<Span>>& rows) {
  Rgn out;
  size_t lastBand = SIZE_MAX;
  for (size_t i = 0; i < rows.size(); ++i) AppendBand(out.rects_, lastBand, top + int(i), top + int(i) + 1, rows[i]);
  return out;
}

namespace {

// Pixels whose centres lie in [a, b].
Span CentreSpan(double a, double b) {
  // For a = 2.3 and b = 5.7 this gives {2,6}, the pixels 2 to 5 with centres 2.5 to 5.5. A range
  // that holds no centre gives x1 <= x0, which the caller has to drop.
  int x0 = static_cast<int>(std::ceil(a - 0.5));
  int x1 = static_cast<int>(std::floor(b - 0.5)) + 1;
  return Span{x0, x1};
}

void Normalise(int& l, int& t, int& r, int& b) {
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
}

}  // namespace

// An ellipse is the rounded rectangle whose corner ellipse fills the whole box.
Rgn Rgn::Ellipse(int l, int t, int r, int b) {
  Normalise(l, t, r, b);
  return RoundRect(l, t, r, b, r - l, b - t);
}

Rgn Rgn::RoundRect(int l, int t, int r, int b, int ew, int eh) {
  Normalise(l, t, r, b);
  if (r <= l || b <= t) return Rgn();
  ew = std::min(std::abs(ew), r - l);
  eh = std::min(std::abs(eh), b - t);
  // A corner ellipse under two pixels in either direction rounds nothing, and the plain rectangle
  // is returned.
  if (ew < 2 || eh < 2) return Rgn(RECT{l, t, r, b});
  double rx = ew / 2.0, ry = eh / 2.0;
  std::vector<std::vector<Span>> rows(static_cast<size_t>(b - t));
  for (int y = t; y < b; ++y) {
    double yc = y + 0.5, inset = 0;
    double dy = 0;
    // dy is how far the row's centre lies into the rounded part, as a fraction of ry, and stays 0
    // in the straight middle. In a 10 by 10 circle at the origin, row 0 has dy 0.9 and an inset of
    // about 2.82, so it covers pixels 3 to 6.
    if (yc < t + ry)
      dy = (t + ry - yc) / ry;
    else if (yc > b - ry)
      dy = (yc - (b - ry)) / ry;
    if (dy > 1) continue;
    inset = rx - rx * std::sqrt(std::max(0.0, 1 - dy * dy));
    Span s = CentreSpan(l + inset, r - inset);
    s.x0 = std::max(s.x0, l);
    s.x1 = std::min(s.x1, r);
    if (s.x1 > s.x0) rows[static_cast<size_t>(y - t)].push_back(s);
  }
  return FromRows(t, rows);
}

// Scan-converts the outlines row by row: edges are collected from all polygons, cut at each row's
// centre, and the stretches between crossings become spans. Filling them together lets one polygon
// make a hole in another.
Rgn Rgn::Polygons(const POINT* pts, const int* counts, int polys, int fillMode) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  int minY = INT32_MAX, maxY = INT32_MIN;
  const POINT* p = pts;
  for (int k = 0; k < polys; ++k) {
    int n = counts[k];
    for (int i = 0; i < n; ++i) {
      const POINT& a = p[i];
      // The modulo joins the last point to the first, so outlines need not be closed by the
      // caller.
      const POINT& c = p[(i + 1) % n];
      minY = std::min(minY, static_cast<int>(a.y));
      maxY = std::max(maxY, static_cast<int>(a.y));
      // A horizontal edge never crosses a row centre and would divide by zero below. Other edges
      // are stored top down, with dir keeping the direction they were drawn in.
      if (a.y == c.y) continue;
      if (a.y < c.y)
        edges.push_back(Edge{double(a.x), double(a.y), double(c.x), double(c.y), 1});
      else
        edges.push_back(Edge{double(c.x), double(c.y), double(a.x), double(a.y), -1});
    }
    p += n;
  }
  if (edges.empty() || maxY <= minY) return Rgn();
  std::vector<std::vector<Span>> rows(static_cast<size_t>(maxY - minY));
  struct Cross {
    double x;
    int dir;
  };
  std::vector<Cross> xs;
  for (int y = minY; y < maxY; ++y) {
    // Vertices have whole coordinates and centres end in .5, so no scan line runs through a
    // vertex.
    double yc = y + 0.5;
    xs.clear();
    for (const Edge& e : edges)
      if (yc >= e.y0 && yc < e.y1) xs.push_back(Cross{e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    std::sort(xs.begin(), xs.end(), [](const Cross& u, const Cross& v) { return u.x < v.x; });
    std::vector<Span>& row = rows[static_cast<size_t>(y - minY)];
    int winding = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
      winding += xs[i].dir;
      // Mode 2 is WINDING; other values alternate. Two nested squares drawn the same way give
      // windings 1, 2, 1, 0, so WINDING fills the inner one, while alternating leaves it open.
      bool insideAfter = fillMode == 2 ? winding != 0 : (i % 2) == 0;
      if (insideAfter && i + 1 < xs.size()) {
        // Both ends round alike: a centre exactly on the left crossing is in and one on the right
        // crossing is out. Shapes sharing an edge therefore do not both claim its pixels.
        int x0 = static_cast<int>(std::ceil(xs[i].x - 0.5));
        int x1 = static_cast<int>(std::ceil(xs[i + 1].x - 0.5));
        if (x1 > x0) {
          if (!row.empty() && row.back().x1 >= x0)
            row.back().x1 = std::max(row.back().x1, x1);
          else
            row.push_back(Span{x0, x1});
        }
      }
    }
  }
  return FromRows(minY, rows);
}

}  // namespace sonvera::gdi
