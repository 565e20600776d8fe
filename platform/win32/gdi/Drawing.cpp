// Pens, brushes, lines and shapes, and user32's rectangle drawing.
//
// GDI's aliased rasteriser is reproduced with our own scan conversion:
// lines are Bresenham lines without their last pixel, filled shapes take
// the pixels whose centres lie inside, outlines are the shape minus the
// shape shrunk by the pen width, and everything goes through the DC's
// binary raster operation (ROP2) and clip.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/Drawing.h"
#include "platform/win32/gdi/detail/Dib.h"
#include "platform/win32/gdi/detail/Raster.h"
#include "platform/win32/user/SystemMetrics.h"

using namespace sonvera::win32;
using namespace sonvera::gdi;

// ---- pens and brushes ----

HPEN CreatePen(int style, int width, COLORREF color) {
  // The accepted range ends at PS_INSIDEFRAME, so PS_USERSTYLE and PS_ALTERNATE are refused here
  // and can be had through ExtCreatePen instead.
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PenObj>();
  p->style = static_cast<DWORD>(style);
  // A negative width is stored as 0, and PenOf later raises 0 to one pixel, so CreatePen(PS_SOLID,
  // 0, c) and a width of 1 draw the same line.
  p->width = std::max(width, 0);
  p->color = color & 0x00FFFFFFu;
  // Wide pens made by CreatePen are always solid.
  if (p->width > 1 && style != PS_NULL && style != PS_INSIDEFRAME) p->style = PS_SOLID;
  return static_cast<HPEN>(Register(p));
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
  if (!lp) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The width of a LOGPEN is a POINT, of which just x counts. Style range, width and colour are
  // checked or trimmed in CreatePen.
  return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD count, const DWORD* styles) {
  if (!brush) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  int s = static_cast<int>(style & PS_STYLE_MASK);
  // Four rules in one test: a cosmetic pen must have width 1; PS_USERSTYLE needs 1 to 16 lengths
  // and an array, while other styles must pass a count of 0; PS_ALTERNATE is for cosmetic pens;
  // and nothing above PS_ALTERNATE is a style. A PS_USERSTYLE pen with 17 lengths fails, and so
  // does a PS_DASH pen with a count of 2.
  if ((!geometric && width != 1) || (s == PS_USERSTYLE ? (count == 0 || count > 16 || !styles) : count != 0) ||
      (s == PS_ALTERNATE && geometric) || s > PS_ALTERNATE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_shared<PenObj>();
  p->ext = true;
  p->style = style;
  p->width = static_cast<int>(width);
  p->brush = *brush;
  p->color = brush->lbColor & 0x00FFFFFFu;
  // A null brush makes a pen that draws nothing. Just the style bits are replaced, so the type and
  // end cap bits stay as the caller gave them, and PenOf then reports the pen as none.
  if (brush->lbStyle == BS_NULL) p->style = (style & ~static_cast<DWORD>(PS_STYLE_MASK)) | PS_NULL;
  // The lengths are copied, so the caller's array may go away once the pen exists.
  if (styles) p->userStyle.assign(styles, styles + count);
  return static_cast<HPEN>(Register(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<BrushObj>();
  b->color = color & 0x00FFFFFFu;
  return static_cast<HBRUSH>(Register(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<BrushObj>();
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color & 0x00FFFFFFu;
  return static_cast<HBRUSH>(Register(b));
}

HBRUSH CreatePatternBrush(HBITMAP hb) {
  auto bm = LookupAs<BitmapObj>(hb, Kind::Bitmap);
  if (!bm) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  bm->SyncIn();
  // Cairo may still hold drawing for this surface; it has to be flushed before the pixels are read
  // directly through Row below.
  cairo_surface_flush(bm->pixmap->surface);
  // The brush keeps a copy: the bitmap may be deleted afterwards.
  auto pat = std::make_shared<Pixmap>(bm->width, bm->height);
  for (int y = 0; y < bm->height; ++y) std::copy(bm->pixmap->Row(y), bm->pixmap->Row(y) + bm->width, pat->Row(y));
  // The rows were written behind cairo's back, so it must be told that anything it has cached for
  // this surface is out of date.
  cairo_surface_mark_dirty(pat->surface);
  auto b = std::make_shared<BrushObj>();
  b->style = BS_PATTERN;
  b->pattern = pat;
  b->monoPattern = bm->mono;
  // This is just the handle the brush was made from. Drawing uses the copied pixels in pattern, so
  // the handle may outlive its bitmap and must not be taken as proof that the bitmap still exists.
  b->patternBitmap = hb;
  return static_cast<HBRUSH>(Register(b));
}

HBRUSH CreateDIBPatternBrushPt(const void* packed, UINT usage) {
  const auto* info = static_cast<const BITMAPINFO*>(packed);
  DibFormat f;
  // The null test has to come first, because ParseDibInfo is handed the same pointer. No DC is
  // involved here, so palette-relative colours are resolved against the default palette.
  if (!packed || !ParseDibInfo(info, usage, static_cast<HPALETTE>(StockObject(DEFAULT_PALETTE)), f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A packed DIB holds header, colour table and pixels in one block, so the table's size decides
  // where the pixels begin. Entries are 2-byte palette indices for DIB_PAL_COLORS and 4-byte
  // colours otherwise: 256 entries take 512 or 1024 bytes. Above 8 bits per pixel the table counts
  // as empty.
  size_t table = f.bpp <= 8 ? f.palette.size() * (usage == DIB_PAL_COLORS ? 2 : 4) : 0;
  // With BI_BITFIELDS a 40-byte header is followed by three 4-byte colour masks, hence 12. Headers
  // of 52 bytes or more contain the masks themselves, so nothing is added for them.
  if (info->bmiHeader.biCompression == BI_BITFIELDS && info->bmiHeader.biSize < 52) table = 12;
  // For a 40-byte header and 256 four-byte colours the pixels start at 40 + 1024 = 1064.
  const BYTE* bits = static_cast<const BYTE*>(packed) + info->bmiHeader.biSize + table;
  auto pat = std::make_shared<Pixmap>(f.width, f.height);
  for (int y = 0; y < f.height; ++y) ReadDibRow(f, bits, y, pat->Row(y));
  cairo_surface_mark_dirty(pat->surface);
  auto b = std::make_shared<BrushObj>();
  b->style = BS_DIBPATTERNPT;
  b->pattern = pat;
  return static_cast<HBRUSH>(Register(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
  if (!lb) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    // This hands out the shared stock brush instead of registering a new object.
    case BS_NULL: return static_cast<HBRUSH>(StockObject(NULL_BRUSH));
    case BS_PATTERN:
    // For pattern styles lbHatch is not a hatch number but carries the bitmap handle.
    case BS_PATTERN8X8: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    case BS_DIBPATTERNPT:
    // Here lbHatch carries the address of the packed DIB, and lbColor is no colour but the
    // DIB_RGB_COLORS or DIB_PAL_COLORS usage.
    case BS_DIBPATTERN8X8: return CreateDIBPatternBrushPt(reinterpret_cast<const void*>(lb->lbHatch), lb->lbColor);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// ---- lines ----

namespace {

// The DC's selected pen, resolved for one drawing call. The colour is already a pixel value for
// the target, and none starts as true so that PenOf can return early when there is nothing to draw
// with.
struct Pen {
  bool none = true;
  uint32_t color = 0;
  int width = 1;
  int style = PS_SOLID;
  bool geometric = false;
  DWORD endCap = PS_ENDCAP_ROUND;
  std::vector<int> dashes;  // on, off, on, off ... in pixels
};

Pen PenOf(const Target& t) {
  Pen p;
  auto po = LookupAs<PenObj>(t.dc->st.pen, Kind::Pen);
  // A missing pen and PS_NULL end the same way: the caller gets a Pen whose none is true and must
  // test it before using the other fields.
  if (!po || po->Style() == PS_NULL) return p;
  p.none = false;
  // The stock DC pen has no colour of its own; it follows SetDCPenColor at the moment of drawing.
  // Other pens use the colour stored when they were made.
  p.color = t.Fix(PixelOf(po->dcPen ? t.dc->st.dcPenColor : po->color));
  p.width = std::max(po->width, 1);
  p.style = po->Style();
  p.geometric = po->Geometric();
  p.endCap = po->style & PS_ENDCAP_MASK;
  // Each list alternates drawn and skipped lengths, starting with drawn. PS_DASHDOT, for example,
  // draws 9 pixels, skips 6, draws 3 and skips 6 before it starts again.
  switch (p.style) {
    case PS_DASH: p.dashes = {18, 6}; break;
    case PS_DOT: p.dashes = {3, 3}; break;
    case PS_DASHDOT: p.dashes = {9, 6, 3, 6}; break;
    case PS_DASHDOTDOT: p.dashes = {9, 3, 3, 3, 3, 3}; break;
    case PS_ALTERNATE: p.dashes = {1, 1}; break;
    case PS_USERSTYLE:
      // A length of 0 is raised to 1 because DashOn counts down before it compares with zero. From
      // 0 the counter would go to -1, which DashOn reads as a pattern not yet started, and the run
      // would never be left properly.
      for (DWORD v : po->userStyle) p.dashes.push_back(static_cast<int>(std::max<DWORD>(v, 1)));
      break;
    default: break;
  }
  if (p.width > 1 && !p.geometric) p.dashes.clear();
  return p;
}

// Where a styled line is in its dash pattern; it runs on across the
// segments of one polyline.
struct DashState {
  // The entry of Pen::dashes in use; even entries are drawn, odd ones skipped.
  size_t index = 0;
  // Pixels left in the current entry, with -1 meaning that no pixel has been asked for yet.
  int left = -1;
};

// Answers for one pixel and moves the state on by one, so it must be called exactly once for each
// pixel of the line, skipped ones included. With PS_DOT's {3, 3} the answers are three times true,
// three times false, and so on. A pen without dashes answers true and leaves the state alone.
bool DashOn(const Pen& p, DashState& s) {
  if (p.dashes.empty()) return true;
  if (s.left < 0) s.left = p.dashes[0];
  bool on = (s.index % 2) == 0;
  // The next run is loaded as soon as the last pixel of this one is used up. The answer was taken
  // before that, so it still belongs to the pixel just asked about.
  if (--s.left == 0) {
    s.index = (s.index + 1) % p.dashes.size();
    s.left = p.dashes[s.index];
  }
  return on;
}

// A one-pixel line from a to b, b itself not drawn (Windows leaves the
// last pixel off so that polylines do not draw their joints twice).
void CosmeticLine(Target& t, POINT a, POINT b, const Pen& p, DashState& ds) {
  int dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  int x = a.x, y = a.y;
  // One pixel is plotted per step along the longer axis. A line whose ends coincide has 0 steps
  // and draws nothing.
  int steps = std::max(dx, dy);
  // The error term decides when the shorter axis moves. From (0,0) to (4,2), dx is 4, dy is 2 and
  // err starts at 2; the loop plots (0,0), (1,0), (2,1) and (3,1), then stops with x and y at
  // (4,2), which stays unplotted.
  int err = (dx > dy ? dx : -dy) / 2;
  const DcState& st = t.dc->st;
  // The gaps of a styled line are painted in the background colour when the mode is OPAQUE; in
  // transparent mode they are left untouched.
  uint32_t bg = t.Fix(PixelOf(st.bkColor));
  for (int i = 0; i < steps; ++i) {
    bool on = DashOn(p, ds);
    if (on)
      PutPixel(t, x, y, p.color, st.rop2);
    else if (st.bkMode == OPAQUE)
      PutPixel(t, x, y, bg, st.rop2);
    // Both tests below must see the error as it was before this step. Testing err itself would let
    // the x step change the decision about y.
    int e2 = err;
    if (e2 > -dx) {
      err -= dy;
      x += sx;
    }
    if (e2 < dy) {
      err += dx;
      y += sy;
    }
  }
}

// The pixels of a wide line: a capsule for round caps, a rectangle for
// flat ones, a rectangle lengthened by half the width for square ones.
Rgn WideSegment(POINT a, POINT b, const Pen& p) {
  double r = p.width / 2.0;
  // Points name pixels, so half a pixel is added to work from their centres.
  double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
  double vx = bx - ax, vy = by - ay, len = std::hypot(vx, vy);
  // Pens that are not geometric get round caps whatever their cap bits say.
  bool round = !p.geometric || p.endCap == PS_ENDCAP_ROUND;
  // A segment of no length has no direction to build a rectangle from, so it falls through to the
  // round case below even with flat or square caps.
  if (!round && len > 0) {
    double ux = vx / len, uy = vy / len;
    double ext = p.endCap == PS_ENDCAP_SQUARE ? r : 0;
    // The vector across the line, half the pen width long. Adding it to and subtracting it from
    // both ends gives the four corners, in order around the rectangle.
    double nx = -uy * r, ny = ux * r;
    double sx0 = ax - ux * ext, sy0 = ay - uy * ext, sx1 = bx + ux * ext, sy1 = by + uy * ext;
    // Scaled by 16 to keep sub-pixel corners in integer points.
    POINT q[4] = {{static_cast<LONG>(std::lround((sx0 + nx) * 16)), static_cast<LONG>(std::lround((sy0 + ny) * 16))},
                  {static_cast<LONG>(std::lround((sx1 + nx) * 16)), static_cast<LONG>(std::lround((sy1 + ny) * 16))},
                  {static_cast<LONG>(std::lround((sx1 - nx) * 16)), static_cast<LONG>(std::lround((sy1 - ny) * 16))},
                  {static_cast<LONG>(std::lround((sx0 - nx) * 16)), static_cast<LONG>(std::lround((sy0 - ny) * 16))}};
    int minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const POINT& pt : q) {
      // The box is widened by a pixel on each side because dividing by 16 cuts towards zero and
      // could otherwise lose a row or column at the edge.
      minX = std::min(minX, static_cast<int>(pt.x / 16) - 1);
      maxX = std::max(maxX, static_cast<int>(pt.x / 16) + 1);
      minY = std::min(minY, static_cast<int>(pt.y / 16) - 1);
      maxY = std::max(maxY, static_cast<int>(pt.y / 16) + 1);
    }
    std::vector<std::vector<Span>> rows(static_cast<size_t>(maxY - minY + 1));
    for (int y = minY; y <= maxY; ++y)
      for (int x = minX; x <= maxX; ++x) {
        // The pixel's centre, in the same sixteenths as the corners.
        double px = (x + 0.5) * 16, py = (y + 0.5) * 16;
        // The far cap and one side are open, so a line of width w from a to
        // b covers w rows and stops before b, as lines do.
        auto insideAll = [&](int sign) {
          // Edges 1 and 2 are the far cap and one side, where a centre lying exactly on the edge
          // is refused; on the other two it is accepted. A flat line of width 2 from (0,0) to
          // (4,0) thus takes columns 0 to 3 of rows 0 and 1.
          for (int i = 0; i < 4; ++i) {
            const POINT &e0 = q[i], &e1 = q[(i + 1) % 4];
            double cross = sign * ((e1.x - e0.x) * (py - e0.y) - (e1.y - e0.y) * (px - e0.x));
            if (i == 1 || i == 2 ? cross <= 0 : cross < 0) return false;
          }
          return true;
        };
        // The sign stands for the direction in which the corners run round. Trying both keeps the
        // test independent of their order.
        bool inside = insideAll(1) || insideAll(-1);
        if (inside) {
          auto& row = rows[static_cast<size_t>(y - minY)];
          // Pixels arrive from left to right, so one that touches the last span lengthens it. Each
          // row ends up with sorted spans that do not touch.
          if (!row.empty() && row.back().x1 == x)
            row.back().x1 = x + 1;
          else
            row.push_back(Span{x, x + 1});
        }
      }
    return Rgn::FromRows(minY, rows);
  }
  int minX = static_cast<int>(std::floor(std::min(ax, bx) - r)), maxX = static_cast<int>(std::ceil(std::max(ax, bx) + r));
  int minY = static_cast<int>(std::floor(std::min(ay, by) - r)), maxY = static_cast<int>(std::ceil(std::max(ay, by) + r));
  std::vector<std::vector<Span>> rows(static_cast<size_t>(maxY - minY + 1));
  for (int y = minY; y <= maxY; ++y)
    for (int x = minX; x <= maxX; ++x) {
      double px = x + 0.5, py = y + 0.5;
      // How far along the segment the nearest point lies, held between 0 and 1 so that beyond an
      // end the end itself is nearest; that is what rounds the caps. For a segment of no length it
      // is 0 and the shape is a disc: width 3 gives a radius of 1.5 and a block of 3 by 3 pixels.
      double tpar = len > 0 ? std::clamp(((px - ax) * vx + (py - ay) * vy) / (len * len), 0.0, 1.0) : 0;
      double qx = ax + tpar * vx - px, qy = ay + tpar * vy - py;
      if (qx * qx + qy * qy <= r * r) {
        auto& row = rows[static_cast<size_t>(y - minY)];
        if (!row.empty() && row.back().x1 == x)
          row.back().x1 = x + 1;
        else
          row.push_back(Span{x, x + 1});
      }
    }
  return Rgn::FromRows(minY, rows);
}

// Strokes a polyline given in logical points.
void Stroke(Target& t, const POINT* pts, size_t n, bool close) {
  Pen p = PenOf(t);
  if (p.none || n < 2) return;
  std::vector<POINT> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = t.ToSurface(pts[i].x, pts[i].y);
  // The first point is repeated at the end, so the closing edge is drawn by the same loops as the
  // others.
  if (close) s.push_back(s[0]);
  if (p.width <= 1) {
    // One state serves the whole polyline, which keeps the pattern from starting afresh at each
    // corner.
    DashState ds;
    for (size_t i = 0; i + 1 < s.size(); ++i) CosmeticLine(t, s[i], s[i + 1], p, ds);
    return;
  }
  Rgn all;
  // The segments are joined into one region before anything is painted. Filling them one by one
  // would hit the overlap at each joint twice, which shows with raster operations such as
  // R2_XORPEN, where the second pass undoes the first.
  for (size_t i = 0; i + 1 < s.size(); ++i) all = Rgn::Combine(all, WideSegment(s[i], s[i + 1], p), RGN_OR);
  Fill f;
  f.none = false;
  f.solid = p.color;
  f.rop2 = t.dc->st.rop2;
  FillRgnSurface(t, all, f);
}

// Opens the target for a drawing call. False means the call must fail: the handle is no DC, or it
// is an information DC. True can still mean that there are no pixels to draw on, so callers must
// test t.pix before they draw and report success if it is null.
bool OpenFor(HDC dc, Target& t) {
  auto d = LookupDc(dc);
  if (!d) return false;
  if (!t.Open(d)) {
    if (d->target == DcObj::Info) SetLastError(ERROR_INVALID_HANDLE);
    return d->target != DcObj::Info;
  }
  return true;
}

}  // namespace

BOOL LineTo(HDC dc, int x, int y) {
  auto d = LookupDc(dc);
  if (!d) return FALSE;
  POINT pts[2] = {d->st.pos, POINT{x, y}};
  Target t;
  // Open is used directly instead of OpenFor, so the current position moves and the call succeeds
  // even when there is nothing to draw on.
  if (t.Open(d)) Stroke(t, pts, 2, false);
  d->st.pos = POINT{x, y};
  return TRUE;
}

BOOL Polyline(HDC dc, const POINT* pts, int n) {
  if (!pts || n < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Target t;
  if (!OpenFor(dc, t)) return FALSE;
  if (t.pix) Stroke(t, pts, static_cast<size_t>(n), false);
  return TRUE;
}

BOOL PolylineTo(HDC dc, const POINT* pts, DWORD n) {
  auto d = LookupDc(dc);
  if (!d) return FALSE;
  if (!pts || n == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The current position becomes the first point, so even a single given point yields a line. The
  // position then moves to the last point given.
  std::vector<POINT> all{d->st.pos};
  all.insert(all.end(), pts, pts + n);
  Target t;
  if (t.Open(d)) Stroke(t, all.data(), all.size(), false);
  d->st.pos = pts[n - 1];
  return TRUE;
}

BOOL PolyPolyline(HDC dc, const POINT* pts, const DWORD* counts, DWORD polys) {
  if (!pts || !counts) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Target t;
  if (!OpenFor(dc, t)) return FALSE;
  const POINT* p = pts;
  for (DWORD i = 0; i < polys; ++i) {
    // Stroke passes over polylines of fewer than two points, but their points still have to be
    // stepped over below to keep p in line with counts. Each polyline starts its own dash pattern.
    if (t.pix) Stroke(t, p, counts[i], false);
    p += counts[i];
  }
  return TRUE;
}

// ---- closed shapes ----

namespace {

Fill InteriorFill(const Target& t) { return BrushFill(t, t.dc->st.brush, t.dc->st.rop2); }

Fill PenFill(const Pen& p, const Target& t) {
  Fill f;
  if (p.none) return f;
  f.none = false;
  f.solid = p.color;
  f.rop2 = t.dc->st.rop2;
  return f;
}

// The outer box of a closed figure in surface coordinates, with the pen
// centred on the figure's outline (inside it for PS_INSIDEFRAME).
RECT OuterBox(const Target& t, int l, int tp, int r, int b, const Pen& p, bool& empty) {
  RECT s = t.ToSurface(RECT{l, tp, r, b});
  // Callers may give the corners in either order; the arithmetic below relies on left and top
  // being the smaller ones.
  if (s.left > s.right) std::swap(s.left, s.right);
  if (s.top > s.bottom) std::swap(s.top, s.bottom);
  empty = s.right <= s.left || s.bottom <= s.top;
  if (p.none) {
    // Without a pen the figure is one pixel smaller to the right and bottom.
    --s.right;
    --s.bottom;
  } else if (p.width > 1 && p.style != PS_INSIDEFRAME) {
    // The box grows by width - 1 in each direction, the odd pixel going to the left and top. Width
    // 3 adds 1 on all sides; width 4 adds 2 at the left and top and 1 at the right and bottom.
    int half = p.width / 2;
    s.left -= half;
    s.top -= half;
    s.right += p.width - half - 1;
    s.bottom += p.width - half - 1;
  }
  return s;
}

// Common path of Rectangle, Ellipse and RoundRect. The shape callback builds the figure's region
// for a box and is called once for the outer edge with inset 0 and, if room is left, once for the
// interior with the pen width as inset. Interior and outline share no pixel, so a raster operation
// such as XOR is applied just once to each.
template <class Shape>
BOOL DrawClosed(HDC dc, int l, int tp, int r, int b, Shape shape) {
  Target t;
  if (!OpenFor(dc, t)) return FALSE;
  if (!t.pix) return TRUE;
  Pen p = PenOf(t);
  bool empty;
  RECT o = OuterBox(t, l, tp, r, b, p, empty);
  // Without a pen OuterBox takes a pixel off the right and bottom, so a figure one pixel wide or
  // high vanishes here.
  if (o.right <= o.left || o.bottom <= o.top) return TRUE;
  Rgn outer = shape(o, 0);
  if (p.none) {
    FillRgnSurface(t, outer, InteriorFill(t));
    return TRUE;
  }
  int w = p.width;
  RECT in{o.left + w, o.top + w, o.right - w, o.bottom - w};
  // When the pen fills the box from both sides no interior remains and the figure is all outline.
  // With a box from 0 to 10 and width 2 the interior runs from 2 to 8; with width 5 there is none.
  Rgn inner = in.right > in.left && in.bottom > in.top ? shape(in, w) : Rgn();
  FillRgnSurface(t, inner, InteriorFill(t));
  Fill pf = PenFill(p, t);
  if (!p.dashes.empty() && p.width <= 1) {
    // Styled outlines: the dash pattern walks the border pixels row by row.
    Rgn border = Rgn::Combine(outer, inner, RGN_DIFF);
    DashState ds;
    uint32_t bg = t.Fix(PixelOf(t.dc->st.bkColor));
    for (const RECT& rc : border.Rects())
      for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) {
          if (DashOn(p, ds))
            PutPixel(t, x, y, p.color, t.dc->st.rop2);
          else if (t.dc->st.bkMode == OPAQUE)
            PutPixel(t, x, y, bg, t.dc->st.rop2);
        }
    return TRUE;
  }
  FillRgnSurface(t, Rgn::Combine(outer, inner, RGN_DIFF), pf);
  return TRUE;
}

}  // namespace

BOOL Rectangle(HDC dc, int l, int t, int r, int b) {
  return DrawClosed(dc, l, t, r, b, [](const RECT& box, int) { return Rgn(box); });
}

BOOL Ellipse(HDC dc, int l, int t, int r, int b) {
  return DrawClosed(dc, l, t, r, b, [](const RECT& box, int) { return Rgn::Ellipse(box.left, box.top, box.right, box.bottom); });
}

BOOL RoundRect(HDC dc, int l, int t, int r, int b, int ew, int eh) {
  // The corner ellipse loses the inset on both of its sides, which keeps the inner curve parallel
  // to the outer one. A corner width of 20 with a pen of 3 becomes 14 inside; a pen too wide for
  // the corner leaves it square.
  return DrawClosed(dc, l, t, r, b, [ew, eh](const RECT& box, int inset) {
    return Rgn::RoundRect(box.left, box.top, box.right, box.bottom, std::max(ew - 2 * inset, 0),
                          std::max(eh - 2 * inset, 0));
  });
}

BOOL PolyPolygon(HDC dc, const POINT* pts, const INT* counts, int polys) {
  if (!pts || !counts || polys <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Target t;
  if (!OpenFor(dc, t)) return FALSE;
  if (!t.pix) return TRUE;
  size_t total = 0;
  // All counts are checked before the first pixel is painted, so a bad count leaves the picture as
  // it was.
  for (int i = 0; i < polys; ++i) {
    if (counts[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    total += static_cast<size_t>(counts[i]);
  }
  std::vector<POINT> s(total);
  for (size_t i = 0; i < total; ++i) s[i] = t.ToSurface(pts[i].x, pts[i].y);
  // The polygons go into one region together, so that the DC's fill mode decides about overlaps
  // between them. With ALTERNATE a polygon inside another one leaves a hole.
  FillRgnSurface(t, Rgn::Polygons(s.data(), counts, polys, t.dc->st.polyFillMode), InteriorFill(t));
  const POINT* p = pts;
  for (int i = 0; i < polys; ++i) {
    // Stroke converts to surface coordinates itself and therefore gets the caller's points, not
    // the converted ones in s. The outlines come after the interior so that they lie on top of it.
    Stroke(t, p, static_cast<size_t>(counts[i]), true);
    p += counts[i];
  }
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* pts, int n) {
  INT c = n;
  return PolyPolygon(dc, pts, &c, 1);
}

// ---- arcs ----

namespace {

enum class ArcKind { Arc, Chord, Pie };

// Keeps the pixels of base for which keep(x + 0.5, y + 0.5) holds.
template <class F>
Rgn Select(const Rgn& base, F keep) {
  std::vector<RECT> out;
  for (const RECT& r : base.Rects())
    for (int y = r.top; y < r.bottom; ++y) {
      int run = -1;
      // The loop runs one column past the rectangle, where in is false without calling keep. That
      // closes a run which reaches the right edge.
      for (int x = r.left; x <= r.right; ++x) {
        bool in = x < r.right && keep(x + 0.5, y + 0.5);
        if (in && run < 0) run = x;
        if (!in && run >= 0) {
          out.push_back(RECT{run, y, x, y + 1});
          run = -1;
        }
      }
    }
  return Rgn::FromRects(out);
}

BOOL ArcShape(HDC dc, int l, int tp, int r, int b, int x1, int y1, int x2, int y2, ArcKind kind) {
  Target t;
  if (!OpenFor(dc, t)) return FALSE;
  if (!t.pix) return TRUE;
  Pen p = PenOf(t);
  RECT box = t.ToSurface(RECT{l, tp, r, b});
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  if (box.right - box.left < 1 || box.bottom - box.top < 1) return TRUE;
  POINT s1 = t.ToSurface(x1, y1), s2 = t.ToSurface(x2, y2);
  double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
  // Angles with y pointing up; arcs run counter-clockwise from the first radial to the second.
  double a1 = std::atan2(cy - s1.y, s1.x - cx), a2 = std::atan2(cy - s2.y, s2.x - cx);
  const double two = 2 * M_PI;
  // Both angles lie between -pi and pi, so their difference can be negative; adding two full turns
  // makes it positive before fmod. From 90 degrees to 0 the sum is -90 + 720 = 630, which leaves a
  // sweep of 270.
  double sweep = std::fmod(a2 - a1 + 2 * two, two);
  // Both radials in the same direction mean the whole ellipse, not an empty arc.
  if (sweep == 0) sweep = two;
  auto inSector = [&](double px, double py) {
    // The pixel's angle is measured onwards from the first radial, so the comparison also holds
    // for sectors that cross the angle where atan2 jumps.
    double a = std::atan2(cy - py, px - cx);
    return std::fmod(a - a1 + 2 * two, two) <= sweep;
  };
  double e1x = cx + std::cos(a1), e1y = cy - std::sin(a1), e2x = cx + std::cos(a1 + sweep), e2y = cy - std::sin(a1 + sweep);
  auto arcSide = [&](double px, double py) {
    // The chord's side on which the arc lies (y up).
    double ux = e2x - e1x, uy = -(e2y - e1y), vx = px - e1x, vy = -(py - e1y);
    // Counter-clockwise arcs lie to the right of the chord from their start to their end.
    return ux * vy - uy * vx <= 0;
  };
  // Without a pen the interior is the full ellipse and the ring is empty.
  int w = p.none ? 0 : p.width;
  Rgn outer = Rgn::Ellipse(box.left, box.top, box.right, box.bottom);
  Rgn inner = w ? Rgn::Ellipse(box.left + w, box.top + w, box.right - w, box.bottom - w) : outer;
  Rgn ring = Rgn::Combine(outer, inner, RGN_DIFF);
  if (kind == ArcKind::Arc) {
    if (!p.none) FillRgnSurface(t, Select(ring, inSector), PenFill(p, t));
    return TRUE;
  }
  if (kind == ArcKind::Pie) {
    FillRgnSurface(t, Select(inner, inSector), InteriorFill(t));
    if (!p.none) {
      FillRgnSurface(t, Select(ring, inSector), PenFill(p, t));
      POINT c{static_cast<LONG>(cx), static_cast<LONG>(cy)};
      POINT ends[3] = {POINT{static_cast<LONG>(std::lround(cx + (box.right - box.left) / 2.0 * std::cos(a1))),
                             static_cast<LONG>(std::lround(cy - (box.bottom - box.top) / 2.0 * std::sin(a1)))},
                       c,
                       POINT{static_cast<LONG>(std::lround(cx + (box.right - box.left) / 2.0 * std::cos(a1 + sweep))),
                             static_cast<LONG>(std::lround(cy - (box.bottom - box.top) / 2.0 * std::sin(a1 + sweep)))}};
      // The radii are drawn without dashes. The second line starts at the centre, which supplies
      // the pixel the first one leaves off there.
      Pen solid = p;
      solid.dashes.clear();
      DashState ds;
      CosmeticLine(t, ends[0], ends[1], solid, ds);
      CosmeticLine(t, ends[1], ends[2], solid, ds);
    }
    return TRUE;
  }
  // Chord: the ellipse cut by the line between the arc's ends.
  double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
  // The arcSide test holds these four variables by reference. They must be moved onto the ellipse
  // before the Select calls below, or the cut would run between points one pixel from the centre.
  e1x = cx + rx * std::cos(a1);
  e1y = cy - ry * std::sin(a1);
  e2x = cx + rx * std::cos(a1 + sweep);
  e2y = cy - ry * std::sin(a1 + sweep);
  FillRgnSurface(t, Select(inner, arcSide), InteriorFill(t));
  if (!p.none) {
    FillRgnSurface(t, Select(ring, arcSide), PenFill(p, t));
    Pen solid = p;
    solid.dashes.clear();
    DashState ds;
    CosmeticLine(t, POINT{static_cast<LONG>(std::lround(e1x)), static_cast<LONG>(std::lround(e1y))},
                 POINT{static_cast<LONG>(std::lround(e2x)), static_cast<LONG>(std::lround(e2y))}, solid, ds);
  }
  return TRUE;
}

}  // namespace

BOOL Arc(HDC dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return ArcShape(dc, l, t, r, b, x1, y1, x2, y2, ArcKind::Arc);
}

BOOL Pie(HDC dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return ArcShape(dc, l, t, r, b, x1, y1, x2, y2, ArcKind::Pie);
}

BOOL Chord(HDC dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return ArcShape(dc, l, t, r, b, x1, y1, x2, y2, ArcKind::Chord);
}

// ---- user32's rectangles ----

int FrameRect(HDC dc, const RECT* rc, HBRUSH brush) {
  if (!rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Target t;
  if (!OpenFor(dc, t)) return 0;
  // The brush is checked before the rectangle, so a bad handle fails even where nothing would be
  // drawn.
  if (!Lookup(brush, Kind::Brush)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!t.pix || rc->right <= rc->left || rc->bottom <= rc->top) return 1;
  RECT s = t.ToSurface(*rc);
  Rgn frame = Rgn::Combine(Rgn(s), Rgn(RECT{s.left + 1, s.top + 1, s.right - 1, s.bottom - 1}), RGN_DIFF);
  FillRgnSurface(t, frame, BrushFill(t, brush));
  return 1;
}

BOOL InvertRect(HDC dc, const RECT* rc) {
  if (!rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Target t;
  if (!OpenFor(dc, t)) return FALSE;
  // R2_NOT inverts what is already there and ignores the colour, hence the 0. A second call with
  // the same rectangle restores the pixels.
  if (t.pix) FillRectSurface(t, t.ToSurface(*rc), SolidFill(t, 0, R2_NOT));
  return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rc) {
  if (!rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Target t;
  if (!OpenFor(dc, t)) return FALSE;
  if (!t.pix || rc->right <= rc->left || rc->bottom <= rc->top) return TRUE;
  // A dotted frame drawn with XOR, so a second call takes it away again.
  RECT s = t.ToSurface(*rc);
  int bw = std::max(1, GetSystemMetrics(SM_CXFOCUSBORDER));
  // The pixels below are written directly, so the clip has to be applied to the region here.
  Rgn frame = Rgn::Combine(Rgn(s), Rgn(RECT{s.left + bw, s.top + bw, s.right - bw, s.bottom - bw}), RGN_DIFF)
                  .Intersect(t.clip);
  // The dots are counted from the rectangle's own corner. A second call must be given the same
  // rectangle to hit the same pixels and remove the frame.
  for (const RECT& r : frame.Rects())
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (((x - s.left) + (y - s.top)) % 2 == 0) {
          uint32_t& d = t.pix->Row(y)[x];
          d = t.Fix(0xFF000000u | ((d ^ 0xFFFFFFu) & 0xFFFFFFu));
          t.Wrote();
        }
  return TRUE;
}

BOOL DrawEdge(HDC dc, LPRECT rc, UINT edge, UINT flags) {
  if (!rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (flags & BF_DIAGONAL) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  Target t;
  if (!OpenFor(dc, t)) return FALSE;
  RECT r = *rc;
  // Strips without area are dropped, and nothing is painted when there are no pixels. The rest of
  // the function still runs then, so BF_ADJUST gives the right rectangle either way.
  auto line = [&](int l, int tp, int rr, int b, int colorIndex) {
    if (t.pix && rr > l && b > tp) FillRectSurface(t, t.ToSurface(RECT{l, tp, rr, b}), SolidFill(t, GetSysColor(colorIndex)));
  };
  // The classic 3-D colours: outer and inner borders, top-left and bottom-right.
  struct Pair {
    int tl, br;
  };
  // Picks the colours of one border. Raised wins if both flags are set, and with neither the
  // border is absent and takes up no room.
  auto border = [&](UINT raised, UINT sunken, Pair rz, Pair sk) -> std::optional<Pair> {
    if (edge & raised) return rz;
    if (edge & sunken) return sk;
    return std::nullopt;
  };
  bool soft = flags & BF_SOFT;
  std::optional<Pair> outer = border(BDR_RAISEDOUTER, BDR_SUNKENOUTER,
                                     soft ? Pair{COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW} : Pair{COLOR_3DLIGHT, COLOR_3DDKSHADOW},
                                     soft ? Pair{COLOR_3DDKSHADOW, COLOR_3DHIGHLIGHT} : Pair{COLOR_3DSHADOW, COLOR_3DHIGHLIGHT});
  std::optional<Pair> inner = border(BDR_RAISEDINNER, BDR_SUNKENINNER,
                                     soft ? Pair{COLOR_3DLIGHT, COLOR_3DSHADOW} : Pair{COLOR_3DHIGHLIGHT, COLOR_3DSHADOW},
                                     soft ? Pair{COLOR_3DSHADOW, COLOR_3DLIGHT} : Pair{COLOR_3DDKSHADOW, COLOR_3DLIGHT});
  if (flags & BF_FLAT) {
    if (outer) outer = Pair{COLOR_3DSHADOW, COLOR_3DSHADOW};
    if (inner) inner = Pair{COLOR_3DFACE, COLOR_3DFACE};
  }
  // This comes after BF_FLAT and overwrites its colours, so BF_MONO wins when both are given.
  if (flags & BF_MONO) {
    if (outer) outer = Pair{COLOR_WINDOWFRAME, COLOR_WINDOWFRAME};
    if (inner) inner = Pair{COLOR_WINDOW, COLOR_WINDOW};
  }
  // The outer border goes first. Each border then shrinks r on the sides named in flags, so the
  // inner one lands just inside it. With BF_RECT and both borders, a rectangle from 0 to 10 ends
  // up as 2 to 8.
  for (const auto& b : {outer, inner}) {
    if (!b) continue;
    if (r.right <= r.left || r.bottom <= r.top) break;
    // Top and left stop one pixel short of the far corner; bottom and right run through it.
    if (flags & BF_TOP) line(r.left, r.top, r.right - 1, r.top + 1, b->tl);
    if (flags & BF_LEFT) line(r.left, r.top, r.left + 1, r.bottom - 1, b->tl);
    if (flags & BF_BOTTOM) line(r.left, r.bottom - 1, r.right, r.bottom, b->br);
    if (flags & BF_RIGHT) line(r.right - 1, r.top, r.right, r.bottom, b->br);
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
  }
  // By now r is what the borders have left over, which is also what BF_ADJUST hands back to the
  // caller.
  if (flags & BF_MIDDLE) line(r.left, r.top, r.right, r.bottom, (flags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE);
  if (flags & BF_ADJUST) *rc = r;
  return TRUE;
}

// ---- gradients ----

BOOL GradientFill(HDC dc, const TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, ULONG mode) {
  if (!v || !mesh || mode > GRADIENT_FILL_TRIANGLE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Target t;
  if (!OpenFor(dc, t)) return FALSE;
  if (!t.pix) return TRUE;
  auto colour = [](const TRIVERTEX& a, const TRIVERTEX& b, double f) {
    // Vertex colours have 16 bits per channel, of which the high byte is used. Halfway between
    // 0x0000 and 0xFF00 the result is 127.5, rounded to 128.
    auto ch = [&](COLOR16 ca, COLOR16 cb) {
      return static_cast<uint32_t>(std::lround(((ca >> 8) * (1 - f) + (cb >> 8) * f)));
    };
    return 0xFF000000u | (ch(a.Red, b.Red) << 16) | (ch(a.Green, b.Green) << 8) | ch(a.Blue, b.Blue);
  };
  if (mode == GRADIENT_FILL_TRIANGLE) {
    auto* tri = static_cast<const GRADIENT_TRIANGLE*>(mesh);
    for (ULONG i = 0; i < nm; ++i) {
      // Indices are checked as each triangle is reached, so those before a bad one have already
      // been drawn when the call fails.
      if (tri[i].Vertex1 >= nv || tri[i].Vertex2 >= nv || tri[i].Vertex3 >= nv) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      const TRIVERTEX *A = &v[tri[i].Vertex1], *B = &v[tri[i].Vertex2], *C = &v[tri[i].Vertex3];
      POINT a = t.ToSurface(A->x, A->y), b = t.ToSurface(B->x, B->y), c = t.ToSurface(C->x, C->y);
      POINT pts[3] = {a, b, c};
      INT three = 3;
      Rgn area = Rgn::Polygons(pts, &three, 1, ALTERNATE).Intersect(t.clip);
      // Twice the signed area of the triangle, and the divisor of the weights below. It is 0 when
      // the corners lie on one line; such a triangle is skipped.
      double den = double(b.y - c.y) * (a.x - c.x) + double(c.x - b.x) * (a.y - c.y);
      if (den == 0) continue;
      for (const RECT& r : area.Rects())
        for (int y = r.top; y < r.bottom; ++y)
          for (int x = r.left; x < r.right; ++x) {
            double px = x + 0.5, py = y + 0.5;
            // The weights say how near the pixel is to each corner: at corner a, wa is 1 and the
            // others are 0. They add up to 1, and the colour is the weighted sum of the three
            // vertices.
            double wa = ((b.y - c.y) * (px - c.x) + (c.x - b.x) * (py - c.y)) / den;
            double wb = ((c.y - a.y) * (px - c.x) + (a.x - c.x) * (py - c.y)) / den;
            double wc = 1 - wa - wb;
            auto ch = [&](COLOR16 ca, COLOR16 cb, COLOR16 cc) {
              // Pixel centres can lie slightly outside the triangle, where a weight is negative
              // and the sum may leave the range of a byte.
              return static_cast<uint32_t>(std::clamp(std::lround((ca >> 8) * wa + (cb >> 8) * wb + (cc >> 8) * wc), 0L, 255L));
            };
            t.pix->Row(y)[x] = t.Fix(0xFF000000u | (ch(A->Red, B->Red, C->Red) << 16) |
                                     (ch(A->Green, B->Green, C->Green) << 8) | ch(A->Blue, B->Blue, C->Blue));
          }
      if (!area.Empty()) t.Wrote();
    }
    return TRUE;
  }
  auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (ULONG i = 0; i < nm; ++i) {
    if (rects[i].UpperLeft >= nv || rects[i].LowerRight >= nv) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // These are copies, so the swaps below do not disturb the caller's vertices.
    TRIVERTEX A = v[rects[i].UpperLeft], B = v[rects[i].LowerRight];
    // The corners may come in either order; colours follow their vertices.
    if (A.x > B.x && mode == GRADIENT_FILL_RECT_H) std::swap(A, B);
    if (A.y > B.y && mode == GRADIENT_FILL_RECT_V) std::swap(A, B);
    // The swaps put just the gradient's own axis in order, so the box still takes the smaller and
    // larger value on both axes.
    RECT s = t.ToSurface(RECT{std::min(A.x, B.x), std::min(A.y, B.y), std::max(A.x, B.x), std::max(A.y, B.y)});
    Rgn area = t.clip.Intersect(Rgn(s));
    bool horiz = mode == GRADIENT_FILL_RECT_H;
    int len = horiz ? s.right - s.left : s.bottom - s.top;
    for (const RECT& r : area.Rects())
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
          // The position counts from the edge of the whole rectangle, not of the clipped part, so
          // a partial repaint gives the same colours. Over 4 columns the fractions are 0, 0.25,
          // 0.5 and 0.75; the second vertex's colour itself belongs to the edge just past the last
          // pixel.
          int pos = horiz ? x - s.left : y - s.top;
          double f = len > 0 ? double(pos) / len : 0;
          t.pix->Row(y)[x] = t.Fix(colour(A, B, f));
        }
    if (!area.Empty()) t.Wrote();
  }
  return TRUE;
}

BOOL GdiGradientFill(HDC dc, const TRIVERTEX* v, ULONG nv, void* mesh, ULONG nm, ULONG mode) {
  return GradientFill(dc, v, nv, mesh, nm, mode);
}
