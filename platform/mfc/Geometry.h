/*
 * Supplies integer point, size and rectangle arithmetic as small value types built on the Win32
 * structures. Points and sizes convert into each other implicitly, and most operators reduce to a
 * few member functions: rectangle moves end in OffsetRect or the MoveTo calls, and growing or
 * shrinking ends in the four-margin InflateRect. The set operations copy or fully read their
 * inputs before writing the target, which lets the compound operators pass the target itself as an
 * input. Nothing reorders edges except NormalizeRect and SwapLeftRight, so widths and heights can
 * be negative. Sums are plain int arithmetic with no overflow check.
 */
#pragma once
// CPoint, CSize and CRect: the Win32 POINT, SIZE and RECT with MFC's helpers.
// They are the structures themselves (no added data), so a CRect* may be
// passed where an LPRECT is expected and the other way round.
//
// The rectangle rules are those of user32: right and bottom are exclusive
// (PtInRect), a rectangle with no width or no height is empty, and the
// intersection or union of empty rectangles is (0,0,0,0).

#include <utility>

#include "platform/win32/base/Types.h"

// Declared ahead because CPoint's operators return both types by value; the bodies that need the
// complete types stand after CRect.
class CSize;
class CRect;

class CPoint : public tagPOINT {
 public:
  CPoint() : tagPOINT{0, 0} {}
  CPoint(int initX, int initY) : tagPOINT{initX, initY} {}
  CPoint(POINT pt) : tagPOINT(pt) {}
  // Implicit, as is the reverse conversion in CSize, so either type can be passed where the other
  // is taken. cx becomes x and cy becomes y.
  CPoint(SIZE size) : tagPOINT{size.cx, size.cy} {}
  // The packed form of mouse messages: signed 16-bit x low, y high.
  explicit CPoint(DWORD packed)
      : tagPOINT{static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))} {}

  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
  void Offset(POINT pt) { Offset(pt.x, pt.y); }
  void Offset(SIZE size) { Offset(size.cx, size.cy); }
  void SetPoint(int newX, int newY) {
    x = newX;
    y = newY;
  }

  bool operator==(POINT pt) const { return x == pt.x && y == pt.y; }
  bool operator!=(POINT pt) const { return !(*this == pt); }
  void operator+=(SIZE size) { Offset(size); }
  void operator-=(SIZE size) { Offset(-size.cx, -size.cy); }
  void operator+=(POINT pt) { Offset(pt); }
  void operator-=(POINT pt) { Offset(-pt.x, -pt.y); }
  CPoint operator+(SIZE size) const { return CPoint(x + size.cx, y + size.cy); }
  CPoint operator-(SIZE size) const { return CPoint(x - size.cx, y - size.cy); }
  CPoint operator-() const { return CPoint(-x, -y); }
  CPoint operator+(POINT pt) const { return CPoint(x + pt.x, y + pt.y); }
  // The difference of two points is a distance, hence CSize; taking a SIZE from a point gives
  // another point.
  inline CSize operator-(POINT pt) const;
  inline CRect operator+(const RECT* rect) const;
  inline CRect operator-(const RECT* rect) const;
};

class CSize : public tagSIZE {
 public:
  CSize() : tagSIZE{0, 0} {}
  CSize(int initCX, int initCY) : tagSIZE{initCX, initCY} {}
  CSize(SIZE size) : tagSIZE(size) {}
  CSize(POINT pt) : tagSIZE{pt.x, pt.y} {}
  // Each half goes through short so that its sign survives: 0xFFFE0003 gives cx = 3 and cy = -2,
  // not 65534.
  explicit CSize(DWORD packed)
      : tagSIZE{static_cast<short>(LOWORD(packed)), static_cast<short>(HIWORD(packed))} {}

  void SetSize(int newCX, int newCY) {
    cx = newCX;
    cy = newCY;
  }
  bool operator==(SIZE size) const { return cx == size.cx && cy == size.cy; }
  bool operator!=(SIZE size) const { return !(*this == size); }
  void operator+=(SIZE size) {
    cx += size.cx;
    cy += size.cy;
  }
  void operator-=(SIZE size) {
    cx -= size.cx;
    cy -= size.cy;
  }
  CSize operator+(SIZE size) const { return CSize(cx + size.cx, cy + size.cy); }
  CSize operator-(SIZE size) const { return CSize(cx - size.cx, cy - size.cy); }
  CSize operator-() const { return CSize(-cx, -cy); }
  CPoint operator+(POINT pt) const { return CPoint(cx + pt.x, cy + pt.y); }
  CPoint operator-(POINT pt) const { return CPoint(cx - pt.x, cy - pt.y); }
  inline CRect operator+(const RECT* rect) const;
  inline CRect operator-(const RECT* rect) const;
};

class CRect : public tagRECT {
 public:
  CRect() : tagRECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : tagRECT{l, t, r, b} {}
  CRect(const RECT& rect) : tagRECT(rect) {}
  // Reads through the pointer at once, so it must not be null. The set operations below use this
  // form to take their copies.
  CRect(const RECT* rect) : tagRECT(*rect) {}
  // Right and bottom are the position plus the extent: point (10,20) with size (30,5) gives
  // (10,20,40,25).
  CRect(POINT point, SIZE size) : tagRECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
  CRect(POINT topLeft, POINT bottomRight) : tagRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  // Negative when the edges are reversed; call NormalizeRect first where a true extent is needed.
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // The corners as points, writable in place (a RECT is two POINTs).
  CPoint& TopLeft() { return reinterpret_cast<CPoint*>(this)[0]; }
  // Element 1 starts one CPoint after left, which is right and bottom. This holds only while
  // CPoint is exactly two integers; a field or virtual function added to it would move the
  // reference elsewhere.
  CPoint& BottomRight() { return reinterpret_cast<CPoint*>(this)[1]; }
  const CPoint& TopLeft() const { return reinterpret_cast<const CPoint*>(this)[0]; }
  const CPoint& BottomRight() const { return reinterpret_cast<const CPoint*>(this)[1]; }
  // Integer division rounds toward zero: edges 0 and 5 give 2, while -5 and 0 give -2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }

  // Hands out this object itself, not a copy, so a function that fills an LPRECT changes this
  // rectangle.
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }

  BOOL IsRectEmpty() const { return left >= right || top >= bottom; }
  // Stricter than IsRectEmpty: (5,5,5,5) is empty but not null.
  BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // With (0,0,10,10), the point (0,0) is inside and (10,5) is not. A rectangle with reversed edges
  // contains no point, since no x can be at least left and below a smaller right.
  BOOL PtInRect(POINT pt) const { return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom; }
  // Compares the edges, not the area, so two empty rectangles at different places are unequal.
  BOOL EqualRect(const RECT* rect) const {
    return left == rect->left && top == rect->top && right == rect->right && bottom == rect->bottom;
  }

  void SetRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  void SetRect(POINT topLeft, POINT bottomRight) { SetRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y); }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void CopyRect(const RECT* source) { *static_cast<RECT*>(this) = *source; }

  void InflateRect(int x, int y) { InflateRect(x, y, x, y); }
  void InflateRect(SIZE size) { InflateRect(size.cx, size.cy); }
  // The RECT is read here as four margins, not as a position.
  void InflateRect(const RECT* rect) { InflateRect(rect->left, rect->top, rect->right, rect->bottom); }
  // Every inflate and deflate overload ends here. Positive values move each edge outward, so
  // InflateRect(2, 2) widens by 4. Negative margins may push edges past each other; nothing is
  // clamped.
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  void DeflateRect(int x, int y) { InflateRect(-x, -y); }
  void DeflateRect(SIZE size) { InflateRect(-size.cx, -size.cy); }
  void DeflateRect(const RECT* rect) { DeflateRect(rect->left, rect->top, rect->right, rect->bottom); }
  void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }

  void OffsetRect(int x, int y) {
    left += x;
    right += x;
    top += y;
    bottom += y;
  }
  void OffsetRect(POINT pt) { OffsetRect(pt.x, pt.y); }
  void OffsetRect(SIZE size) { OffsetRect(size.cx, size.cy); }
  // The right edge must be set first, because Width() still needs the old left. For left 10 and
  // right 30, MoveToX(5) sets right to 25 and then left to 5.
  void MoveToX(int x) {
    right = x + Width();
    left = x;
  }
  void MoveToY(int y) {
    bottom = y + Height();
    top = y;
  }
  void MoveToXY(int x, int y) {
    MoveToX(x);
    MoveToY(y);
  }
  void MoveToXY(POINT pt) { MoveToXY(pt.x, pt.y); }

  // Orders each axis on its own: (30,5,10,20) becomes (10,5,30,20).
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  void SwapLeftRight() { std::swap(left, right); }

  // The overlap of the two; (0,0,0,0) and FALSE when there is none.
  BOOL IntersectRect(const RECT* a, const RECT* b) {
    // Copies come first because operator&= passes this object as an input.
    CRect ra(a), rb(b);
    // Takes the larger of the near edges and the smaller of the far ones. (0,0,10,10) with
    // (10,0,20,10) gives (10,0,10,10), which is empty, so rectangles that merely touch do not
    // intersect.
    CRect r(ra.left > rb.left ? ra.left : rb.left, ra.top > rb.top ? ra.top : rb.top,
            ra.right < rb.right ? ra.right : rb.right, ra.bottom < rb.bottom ? ra.bottom : rb.bottom);
    if (ra.IsRectEmpty() || rb.IsRectEmpty() || r.IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    *this = r;
    return TRUE;
  }
  // The smallest rectangle holding both; empty ones are left out.
  BOOL UnionRect(const RECT* a, const RECT* b) {
    CRect ra(a), rb(b);
    // An empty input must not stretch the result: (0,0,0,0) joined with (50,50,60,60) gives the
    // second rectangle, not one reaching back to the origin.
    if (ra.IsRectEmpty()) {
      if (rb.IsRectEmpty()) {
        SetRectEmpty();
        return FALSE;
      }
      *this = rb;
      return TRUE;
    }
    if (rb.IsRectEmpty()) {
      *this = ra;
      return TRUE;
    }
    // Gaps are included: (0,0,10,10) and (20,5,30,8) give (0,0,30,10).
    SetRect(ra.left < rb.left ? ra.left : rb.left, ra.top < rb.top ? ra.top : rb.top,
            ra.right > rb.right ? ra.right : rb.right, ra.bottom > rb.bottom ? ra.bottom : rb.bottom);
    return TRUE;
  }
  // `a` less `b` where that leaves a rectangle (b covers a whole side of a);
  // otherwise `a` itself. FALSE when the result is empty.
  BOOL SubtractRect(const RECT* a, const RECT* b) {
    CRect ra(a);
    CRect overlap;
    if (ra.IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    // The work is done on a local result and stored at the end, so this object may also be one of
    // the inputs.
    CRect result = ra;
    if (overlap.IntersectRect(a, b)) {
      // The overlap spans the full width, so a strip can be cut off the top or bottom. (0,0,10,10)
      // less (0,0,10,4) leaves (0,4,10,10). A band across the middle, (0,3,10,6), touches neither
      // edge and would leave two pieces, so nothing is cut.
      if (overlap.left == ra.left && overlap.right == ra.right) {
        if (overlap.top == ra.top)
          result.top = overlap.bottom;
        else if (overlap.bottom == ra.bottom)
          result.bottom = overlap.top;
      }
      // The same for a full-height overlap at the left or right. When b covers all of a, both
      // blocks run and the result is empty, which the test below turns into (0,0,0,0).
      if (overlap.top == ra.top && overlap.bottom == ra.bottom) {
        if (overlap.left == ra.left)
          result.left = overlap.right;
        else if (overlap.right == ra.right)
          result.right = overlap.left;
      }
    }
    if (result.IsRectEmpty()) {
      SetRectEmpty();
      return FALSE;
    }
    *this = result;
    return TRUE;
  }

  bool operator==(const RECT& rect) const { return EqualRect(&rect); }
  bool operator!=(const RECT& rect) const { return !EqualRect(&rect); }
  void operator+=(POINT pt) { OffsetRect(pt); }
  void operator+=(SIZE size) { OffsetRect(size); }
  // A RECT pointer means margins, whereas a point or size moves the rectangle; the argument's type
  // alone chooses between growing and moving.
  void operator+=(const RECT* rect) { InflateRect(rect); }
  void operator-=(POINT pt) { OffsetRect(-pt.x, -pt.y); }
  void operator-=(SIZE size) { OffsetRect(-size.cx, -size.cy); }
  void operator-=(const RECT* rect) { DeflateRect(rect); }
  // The BOOL is dropped; no overlap shows as (0,0,0,0) in this object.
  void operator&=(const RECT& rect) { IntersectRect(this, &rect); }
  void operator|=(const RECT& rect) { UnionRect(this, &rect); }
  CRect operator+(POINT pt) const {
    CRect r(*this);
    r.OffsetRect(pt);
    return r;
  }
  CRect operator-(POINT pt) const {
    CRect r(*this);
    r.OffsetRect(-pt.x, -pt.y);
    return r;
  }
  CRect operator+(SIZE size) const {
    CRect r(*this);
    r.OffsetRect(size);
    return r;
  }
  CRect operator-(SIZE size) const {
    CRect r(*this);
    r.OffsetRect(-size.cx, -size.cy);
    return r;
  }
  CRect operator+(const RECT* rect) const {
    CRect r(*this);
    r.InflateRect(rect);
    return r;
  }
  CRect operator-(const RECT* rect) const {
    CRect r(*this);
    r.DeflateRect(rect);
    return r;
  }
  CRect operator&(const RECT& rect) const {
    CRect r;
    r.IntersectRect(this, &rect);
    return r;
  }
  CRect operator|(const RECT& rect) const {
    CRect r;
    r.UnionRect(this, &rect);
    return r;
  }
};

inline CSize CPoint::operator-(POINT pt) const { return CSize(x - pt.x, y - pt.y); }
inline CRect CPoint::operator+(const RECT* rect) const { return CRect(rect) + *this; }
// The rectangle is what gets moved, whatever the operand order: point (1,2) minus (10,10,20,20)
// gives (9,8,19,18). The CSize form works the same way.
inline CRect CPoint::operator-(const RECT* rect) const { return CRect(rect) - *this; }
inline CRect CSize::operator+(const RECT* rect) const { return CRect(rect) + *this; }
inline CRect CSize::operator-(const RECT* rect) const { return CRect(rect) - *this; }
