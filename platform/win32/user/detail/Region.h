#pragma once
// A set of pixels as disjoint rectangles: enough for update regions and
// clip lists (union, subtraction, intersection with a rectangle).

#include <vector>

#include "platform/win32/base/Types.h"

namespace sonvera::win32::user {

class Region {
 public:
  bool Empty() const { return rects_.empty(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  RECT Bounds() const;
  void Clear() { rects_.clear(); }
  void Add(const RECT& r);
  void Subtract(const RECT& r);
  void Intersect(const RECT& r);
  void Offset(int dx, int dy);
  bool Contains(POINT p) const;

 private:
  std::vector<RECT> rects_;
};

bool RectEmpty(const RECT& r);
bool RectIntersect(RECT& out, const RECT& a, const RECT& b);

}  // namespace sonvera::win32::user
