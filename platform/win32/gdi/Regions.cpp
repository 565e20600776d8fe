// Region objects, region painting and DC clipping.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/Regions.h"
#include "platform/win32/gdi/detail/Raster.h"

using namespace sonvera::win32;
using namespace sonvera::gdi;

namespace {

HRGN NewRegion(Rgn rgn) {
  auto r = std::make_shared<RegionObj>();
  r->rgn = std::move(rgn);
  return static_cast<HRGN>(Register(r));
}

// Sets the last error for a bad handle, so callers just return their own failure value.
std::shared_ptr<RegionObj> FindRegion(HRGN h) {
  auto r = LookupAs<RegionObj>(h, Kind::Region);
  if (!r) SetLastError(ERROR_INVALID_HANDLE);
  return r;
}

}  // namespace

HRGN CreateRectRgn(int l, int t, int r, int b) { return NewRegion(Rgn(RECT{l, t, r, b})); }

HRGN CreateRectRgnIndirect(const RECT* rc) {
  if (!rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreateRoundRectRgn(int l, int t, int r, int b, int ew, int eh) {
  return NewRegion(Rgn::RoundRect(l, t, r, b, ew, eh));
}

HRGN CreateEllipticRgn(int l, int t, int r, int b) { return NewRegion(Rgn::Ellipse(l, t, r, b)); }

HRGN CreateEllipticRgnIndirect(const RECT* rc) {
  if (!rc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreatePolyPolygonRgn(const POINT* pts, const INT* counts, int polys, int mode) {
  if (!pts || !counts || polys <= 0 || (mode != ALTERNATE && mode != WINDING)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Every count is checked before the points are read, and one polygon with fewer than two points
  // rejects the whole call.
  for (int i = 0; i < polys; ++i)
    if (counts[i] < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  return NewRegion(Rgn::Polygons(pts, counts, polys, mode));
}

HRGN CreatePolygonRgn(const POINT* pts, int n, int mode) {
  INT c = n;
  return CreatePolyPolygonRgn(pts, &c, 1, mode);
}

HRGN ExtCreateRegion(const XFORM* xf, DWORD count, const RGNDATA* data) {
  // The size test comes first, so the header fields are read only when count covers them. The
  // product is taken in 64 bits: 0x10000000 rectangles of 16 bytes would wrap to 0 in 32 bits and
  // pass.
  if (!data || count < sizeof(RGNDATAHEADER) || data->rdh.dwSize < sizeof(RGNDATAHEADER) ||
      data->rdh.iType != RDH_RECTANGLES ||
      count < data->rdh.dwSize + static_cast<uint64_t>(data->rdh.nCount) * sizeof(RECT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (xf && (xf->eM12 != 0 || xf->eM21 != 0)) {
    // Rotations and shears do not keep rectangles rectangles.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The rectangles start dwSize bytes in, so a header longer than RGNDATAHEADER is stepped over
  // correctly.
  const RECT* rc = reinterpret_cast<const RECT*>(reinterpret_cast<const BYTE*>(data) + data->rdh.dwSize);
  std::vector<RECT> rects(rc, rc + data->rdh.nCount);
  if (xf) {
    for (RECT& r : rects) {
      // Halves round away from zero: scaling 5 by 0.5 gives 3, and -5 gives -3.
      auto tx = [&](LONG v) { return static_cast<LONG>(std::lround(v * xf->eM11 + xf->eDx)); };
      auto ty = [&](LONG v) { return static_cast<LONG>(std::lround(v * xf->eM22 + xf->eDy)); };
      r = RECT{tx(r.left), ty(r.top), tx(r.right), ty(r.bottom)};
      // A negative scale mirrors the edges: with eM11 = -1, left 10 and right 30 become -10 and
      // -30 and have to trade places.
      if (r.left > r.right) std::swap(r.left, r.right);
      if (r.top > r.bottom) std::swap(r.top, r.bottom);
    }
  }
  return NewRegion(Rgn::FromRects(rects));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  if (mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  // One hold of the table lock covers the three lookups and the write to the destination.
  std::lock_guard<std::mutex> g(TableLock());
  auto d = std::static_pointer_cast<RegionObj>(LookupLocked(dst, Kind::Region));
  auto ra = std::static_pointer_cast<RegionObj>(LookupLocked(a, Kind::Region));
  // RGN_COPY ignores b, which may be null; reusing ra lets the shared handle check below pass.
  auto rb = mode == RGN_COPY ? ra : std::static_pointer_cast<RegionObj>(LookupLocked(b, Kind::Region));
  if (!d || !ra || !rb) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  // The destination may also be one of the sources, since the result is built before it is
  // assigned.
  d->rgn = mode == RGN_COPY ? ra->rgn : Rgn::Combine(ra->rgn, rb->rgn, mode);
  return d->rgn.Complexity();
}

BOOL SetRectRgn(HRGN h, int l, int t, int r, int b) {
  std::lock_guard<std::mutex> g(TableLock());
  auto rg = std::static_pointer_cast<RegionObj>(LookupLocked(h, Kind::Region));
  if (!rg) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  rg->rgn.SetRect(RECT{l, t, r, b});
  return TRUE;
}

int GetRgnBox(HRGN h, LPRECT rc) {
  auto r = FindRegion(h);
  // A null rc returns ERROR without setting a last error; a bad handle has had one set by
  // FindRegion.
  if (!r || !rc) return ERROR;
  *rc = r->rgn.Bounds();
  return r->rgn.Complexity();
}

BOOL PtInRegion(HRGN h, int x, int y) {
  auto r = FindRegion(h);
  return r && r->rgn.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN h, const RECT* rc) {
  auto r = FindRegion(h);
  if (!r || !rc) return FALSE;
  // The corners may come in either order, so they are sorted before the test.
  RECT n{std::min(rc->left, rc->right), std::min(rc->top, rc->bottom), std::max(rc->left, rc->right),
         std::max(rc->top, rc->bottom)};
  return r->rgn.Touches(n) ? TRUE : FALSE;
}

int OffsetRgn(HRGN h, int dx, int dy) {
  std::lock_guard<std::mutex> g(TableLock());
  auto r = std::static_pointer_cast<RegionObj>(LookupLocked(h, Kind::Region));
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return ERROR;
  }
  r->rgn.Offset(dx, dy);
  return r->rgn.Complexity();
}

BOOL EqualRgn(HRGN a, HRGN b) {
  auto ra = FindRegion(a), rb = FindRegion(b);
  // ERROR is 0, the same as FALSE, so a bad handle reads as "not equal" and only the last error
  // tells the two apart.
  if (!ra || !rb) return ERROR;
  return ra->rgn == rb->rgn ? TRUE : FALSE;
}

// Meant to be called twice: a null data pointer returns the size needed, then a buffer of that
// size is filled. Three rectangles need 32 + 48 = 80 bytes.
DWORD GetRegionData(HRGN h, DWORD size, LPRGNDATA data) {
  auto r = FindRegion(h);
  if (!r) return 0;
  const auto& rects = r->rgn.Rects();
  DWORD need = static_cast<DWORD>(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  if (!data) return need;
  if (size < need) {
    SetLastError(ERROR_MORE_DATA);
    return 0;
  }
  data->rdh.dwSize = sizeof(RGNDATAHEADER);
  data->rdh.iType = RDH_RECTANGLES;
  data->rdh.nCount = static_cast<DWORD>(rects.size());
  data->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  data->rdh.rcBound = r->rgn.Bounds();
  // An empty vector may return a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (!rects.empty()) std::memcpy(data->Buffer, rects.data(), rects.size() * sizeof(RECT));
  // Success returns the size passed in, not the bytes used: a 100-byte buffer for 80 bytes of data
  // yields 100.
  return size;
}

// ---- painting regions ----

namespace {

// Shared by the fill, paint, invert and frame calls. Unlike FillRectImpl, it reports failure
// whenever the target cannot be opened.
BOOL PaintRegion(HDC dc, HRGN h, HBRUSH brush, bool useRop2, bool invert) {
  auto d = LookupDc(dc);
  if (!d) return FALSE;
  auto r = FindRegion(h);
  if (!r) return FALSE;
  Target t;
  if (!t.Open(d)) return FALSE;
  // Painting takes the region in logical units and moves it by the DC origins, whereas
  // ExtSelectClipRgn takes it in device units.
  Rgn s = LogicalToSurface(t, r->rgn);
  if (invert) {
    // R2_NOT ignores the pen, so the colour 0 has no effect. This branch comes before the brush
    // check because InvertRgn passes a null brush.
    Fill f = SolidFill(t, 0, R2_NOT);
    FillRgnSurface(t, s, f);
    return TRUE;
  }
  if (!Lookup(brush, Kind::Brush)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  FillRgnSurface(t, s, BrushFill(t, brush, useRop2 ? d->st.rop2 : R2_COPYPEN));
  return TRUE;
}

}  // namespace

BOOL FillRgn(HDC dc, HRGN h, HBRUSH brush) { return PaintRegion(dc, h, brush, false, false); }

BOOL PaintRgn(HDC dc, HRGN h) {
  auto d = LookupDc(dc);
  if (!d) return FALSE;
  // Passing true applies the DC's current raster mode; FillRgn and FrameRgn copy the brush
  // whatever that mode is.
  return PaintRegion(dc, h, d->st.brush, true, false);
}

BOOL InvertRgn(HDC dc, HRGN h) { return PaintRegion(dc, h, nullptr, false, true); }

BOOL FrameRgn(HDC dc, HRGN h, HBRUSH brush, int w, int hgt) {
  auto r = FindRegion(h);
  if (!r) return FALSE;
  if (w <= 0 || hgt <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The frame is what erosion by (w, h) takes away.
  Rgn inner = r->rgn;
  // Intersecting four shifted copies leaves the inside. For a region 0 to 10 both ways with w = 2
  // and hgt = 1, x shrinks to 2 to 8 and y to 1 to 9. If the region is narrower than twice w, as
  // with width 3 and w = 2, nothing is left inside and the frame is the whole region.
  for (auto [dx, dy] : {std::pair{w, 0}, std::pair{-w, 0}, std::pair{0, hgt}, std::pair{0, -hgt}}) {
    Rgn o = r->rgn;
    o.Offset(dx, dy);
    inner = inner.Intersect(o);
  }
  Rgn frame = Rgn::Combine(r->rgn, inner, RGN_DIFF);
  // PaintRegion works on handles, so the frame is registered for the length of that call and
  // deleted on success and failure alike.
  HRGN tmp = NewRegion(frame);
  BOOL ok = PaintRegion(dc, tmp, brush, false, false);
  DeleteObject(tmp);
  return ok;
}

// ---- clipping ----

namespace {

// Without a clip, combining starts from the device bounds. For a window that is just the box
// around the visible region; its true shape comes back in EffectiveClipDevice.
Rgn ClipBase(const DcObj& d) { return d.st.clip ? *d.st.clip : Rgn(DeviceBounds(d)); }

// Rates the clip after the drawable area has cut it, so a clip lying wholly outside the bitmap
// counts as empty although st.clip is not.
int ResultOf(const DcObj& d) { return EffectiveClipDevice(d).Complexity(); }

RECT DeviceRect(const DcObj& d, int l, int t, int r, int b) {
  POINT a = ToDevice(d.st, l, t), c = ToDevice(d.st, r, b);
  return RECT{std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y)};
}

}  // namespace

int ExtSelectClipRgn(HDC dc, HRGN h, int mode) {
  auto d = LookupDc(dc);
  if (!d) return ERROR;
  if (mode < RGN_AND || mode > RGN_COPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return ERROR;
  }
  if (!h) {
    // A null region can only mean "remove the clip", which makes sense for RGN_COPY alone; there
    // is nothing to combine in the other modes.
    if (mode != RGN_COPY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return ERROR;
    }
    d->st.clip.reset();
    return ResultOf(*d);
  }
  auto r = FindRegion(h);
  if (!r) return ERROR;
  // The region is in device units; it is copied, the caller keeps its own.
  if (mode == RGN_COPY)
    d->st.clip = r->rgn;
  else
    d->st.clip = Rgn::Combine(ClipBase(*d), r->rgn, mode);
  return ResultOf(*d);
}

int SelectClipRgn(HDC dc, HRGN h) { return ExtSelectClipRgn(dc, h, RGN_COPY); }

int IntersectClipRect(HDC dc, int l, int t, int r, int b) {
  auto d = LookupDc(dc);
  if (!d) return ERROR;
  // The rectangle is converted with the origins of this moment and stored in device units, so
  // moving the origins later does not move the clip.
  d->st.clip = ClipBase(*d).Intersect(Rgn(DeviceRect(*d, l, t, r, b)));
  return ResultOf(*d);
}

int ExcludeClipRect(HDC dc, int l, int t, int r, int b) {
  auto d = LookupDc(dc);
  if (!d) return ERROR;
  // Even a DC that had no clip gets an explicit one here, cut from its bounds at the time of the
  // call.
  d->st.clip = Rgn::Combine(ClipBase(*d), Rgn(DeviceRect(*d, l, t, r, b)), RGN_DIFF);
  return ResultOf(*d);
}

int OffsetClipRgn(HDC dc, int dx, int dy) {
  auto d = LookupDc(dc);
  if (!d) return ERROR;
  // Logical and device distances are equal because the mapping only shifts, so dx and dy need no
  // conversion. With no clip set there is nothing to move.
  if (d->st.clip) d->st.clip->Offset(dx, dy);
  return ResultOf(*d);
}

int GetClipBox(HDC dc, LPRECT rc) {
  auto d = LookupDc(dc);
  if (!d || !rc) return ERROR;
  Rgn e = EffectiveClipDevice(*d);
  RECT b = e.Bounds();
  // Callers get logical units. An empty clip is reported as four zeros, since converting its box
  // would yield the shifted origins instead.
  POINT a = ToLogical(d->st, b.left, b.top), c = ToLogical(d->st, b.right, b.bottom);
  *rc = e.Empty() ? RECT{0, 0, 0, 0} : RECT{a.x, a.y, c.x, c.y};
  return e.Complexity();
}

// Returns 1 with the clip copied into h, 0 when the DC has none, and -1 on error. The handle is
// checked first, so a bad one gives -1 even without a clip. The copy is in device units and not
// cut to the visible area.
int GetClipRgn(HDC dc, HRGN h) {
  auto d = LookupDc(dc);
  if (!d) return -1;
  std::lock_guard<std::mutex> g(TableLock());
  auto r = std::static_pointer_cast<RegionObj>(LookupLocked(h, Kind::Region));
  if (!r) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // The caller's region keeps its old content here, so it must not be read after a result of 0.
  if (!d->st.clip) return 0;
  r->rgn = *d->st.clip;
  return 1;
}

BOOL RectVisible(HDC dc, const RECT* rc) {
  auto d = LookupDc(dc);
  if (!d || !rc) return FALSE;
  return EffectiveClipDevice(*d).Touches(DeviceRect(*d, rc->left, rc->top, rc->right, rc->bottom)) ? TRUE : FALSE;
}

BOOL PtVisible(HDC dc, int x, int y) {
  auto d = LookupDc(dc);
  // A bad DC gives -1, which differs from both TRUE and FALSE but still passes a plain truth test.
  if (!d) return -1;
  POINT p = ToDevice(d->st, x, y);
  return EffectiveClipDevice(*d).Contains(p.x, p.y) ? TRUE : FALSE;
}
