/*
 * Holds a region as a list of rectangles that do not overlap, and does set operations on it
 * rectangle by rectangle. AppendDifference cuts one rectangle around another, using the overlap
 * found by RectIntersect; Add and Subtract run it over the stored list. Right and bottom edges lie
 * outside a rectangle.
 */
#include "platform/win32/user/detail/Region.h"

#include <algorithm>

namespace sonvera::win32::user {

bool RectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool RectIntersect(RECT& out, const RECT& a, const RECT& b) {
  out.left = std::max(a.left, b.left);
  out.top = std::max(a.top, b.top);
  out.right = std::min(a.right, b.right);
  out.bottom = std::min(a.bottom, b.bottom);
  // Rectangles that only touch have a zero-width or zero-height overlap, which counts as none.
  if (RectEmpty(out)) {
    out = RECT{0, 0, 0, 0};
    return false;
  }
  return true;
}

namespace {
// Appends the parts of a that lie outside b (up to four rectangles).
void AppendDifference(std::vector<RECT>& out, const RECT& a, const RECT& b) {
  RECT i;
  if (!RectIntersect(i, a, b)) {
    out.push_back(a);
    return;
  }
  // The top and bottom strips take the full width of a, the side strips only the height of the
  // overlap, so the pieces stay disjoint. Cutting 2,3,5,6 out of 0,0,10,10 gives 0,0,10,3, then
  // 0,6,10,10, then 0,3,2,6 and 5,3,10,6.
  if (a.top < i.top) out.push_back(RECT{a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out.push_back(RECT{a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out.push_back(RECT{a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out.push_back(RECT{i.right, i.top, a.right, i.bottom});
}
}  // namespace

RECT Region::Bounds() const {
  if (rects_.empty()) return RECT{0, 0, 0, 0};
  RECT b = rects_[0];
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

void Region::Add(const RECT& r) {
  if (RectEmpty(r)) return;
  // Keep the rectangles disjoint: add only what no rectangle covers yet.
  std::vector<RECT> fresh{r};
  for (const RECT& have : rects_) {
    std::vector<RECT> next;
    for (const RECT& p : fresh) AppendDifference(next, p, have);
    fresh.swap(next);
    // Nothing is left of r, so it was already covered and the list stays as it is.
    if (fresh.empty()) return;
  }
  rects_.insert(rects_.end(), fresh.begin(), fresh.end());
}

void Region::Subtract(const RECT& r) {
  if (RectEmpty(r)) return;
  std::vector<RECT> next;
  for (const RECT& have : rects_) AppendDifference(next, have, r);
  rects_.swap(next);
}

void Region::Intersect(const RECT& r) {
  std::vector<RECT> next;
  for (const RECT& have : rects_) {
    RECT i;
    // Parts of disjoint rectangles are disjoint too, so no further cutting is needed.
    if (RectIntersect(i, have, r)) next.push_back(i);
  }
  rects_.swap(next);
}

void Region::Offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

bool Region::Contains(POINT p) const {
  for (const RECT& r : rects_)
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return true;
  return false;
}

}  // namespace sonvera::win32::user
