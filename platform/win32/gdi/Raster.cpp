// Drawing targets, clipping, brushes as pixel sources and raster operations.

#include "platform/win32/gdi/detail/Raster.h"

#include <algorithm>
#include <cstring>

#include "platform/win32/base/Errors.h"

namespace sonvera::gdi {

// ---- Pixmap ----

Pixmap::Pixmap(int w, int h) {
  // Negative sizes are raised to 0, so Pixmap(-5, 10) asks cairo for an empty 0 by 10 image rather
  // than one it would refuse.
  Wrap(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w, 0), std::max(h, 0)));
  // The stride counts pixels, hence the factor 4 to get bytes: 10 rows with a stride of 8 clear
  // 320 bytes.
  if (data && height > 0) std::memset(data, 0, static_cast<size_t>(stride) * 4 * static_cast<size_t>(height));
  if (surface) cairo_surface_mark_dirty(surface);
}

Pixmap::~Pixmap() {
  if (surface) cairo_surface_destroy(surface);
}

// Takes over the caller's reference to s, which the destructor gives back, so the object must not
// hold a surface yet. For a cairo error surface the getters return 0 and null; surface itself is
// then still set, which is why the constructor tests data before clearing it.
void Pixmap::Wrap(cairo_surface_t* s) {
  surface = s;
  width = cairo_image_surface_get_width(s);
  height = cairo_image_surface_get_height(s);
  data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
  // Cairo reports bytes per row; dividing by 4 lets arithmetic on the uint32_t pointer count in
  // pixels.
  stride = cairo_image_surface_get_stride(s) / 4;
}

// ---- coordinates and clipping ----

POINT ToDevice(const DcState& st, int x, int y) {
  // The mapping is a pure shift without scaling. With a window origin of 10 and a viewport origin
  // of 3, logical x 15 becomes device x 8.
  return POINT{x - st.windowOrg.x + st.viewportOrg.x, y - st.windowOrg.y + st.viewportOrg.y};
}

// Exact inverse of ToDevice: with the same origins, device x 8 goes back to logical x 15.
POINT ToLogical(const DcState& st, int x, int y) {
  return POINT{x - st.viewportOrg.x + st.windowOrg.x, y - st.viewportOrg.y + st.windowOrg.y};
}

// The result is in the DC's own device coordinates. A window's visible region is kept in surface
// coordinates, so its bounding box is shifted back by the DC origin; a memory DC spans its
// selected bitmap from 0, 0. With neither, the bounds are empty and so is the clip built from
// them.
RECT DeviceBounds(const DcObj& dc) {
  if (dc.target == DcObj::Memory) {
    if (auto b = std::static_pointer_cast<BitmapObj>(Lookup(dc.st.bitmap, Kind::Bitmap)))
      return RECT{0, 0, b->width, b->height};
    return RECT{0, 0, 0, 0};
  }
  if (dc.target == DcObj::Window) {
    RECT b = dc.visible.Bounds();
    return RECT{b.left - dc.origin.x, b.top - dc.origin.y, b.right - dc.origin.x, b.bottom - dc.origin.y};
  }
  return RECT{0, 0, 0, 0};
}

Rgn EffectiveClipDevice(const DcObj& dc) {
  Rgn base;
  if (dc.target == DcObj::Window) {
    base = dc.visible;
    base.Offset(-dc.origin.x, -dc.origin.y);
  } else {
    base = Rgn(DeviceBounds(dc));
  }
  // The DC's own clip is in device units too, so the two regions can be intersected without
  // conversion.
  if (dc.st.clip) return base.Intersect(*dc.st.clip);
  return base;
}

bool Target::Open(const std::shared_ptr<DcObj>& d, const RECT* readOnly) {
  dc = d;
  if (d->target == DcObj::Memory) {
    bitmap = std::static_pointer_cast<BitmapObj>(Lookup(d->st.bitmap, Kind::Bitmap));
    if (!bitmap || !bitmap->pixmap) return false;
    if (readOnly) {
      // Both corners are converted and then ordered, because the caller's rectangle may be upside
      // down. The range limits which rows are synced, not what may be drawn.
      POINT a = ToDevice(d->st, readOnly->left, readOnly->top), b = ToDevice(d->st, readOnly->right, readOnly->bottom);
      bitmap->SyncIn(std::min(a.y, b.y), std::max(a.y, b.y));
    } else {
      bitmap->SyncIn();
    }
    pix = bitmap->pixmap.get();
    mono = bitmap->mono;
    origin = POINT{0, 0};
  } else if (d->target == DcObj::Window && SurfaceOfDc(*d)) {
    window = d->surface;
    pix = &window->pixmap;
    origin = d->origin;
  } else {
    return false;
  }
  if (!pix->surface) return false;
  // Cairo must finish its pending drawing before the pixels are touched directly; Close pairs this
  // with cairo_surface_mark_dirty.
  cairo_surface_flush(pix->surface);
  clip = EffectiveClipDevice(*d);
  // The clip moves from device to surface coordinates first and is then cut to the pixmap. The
  // fill functions and PutPixel index rows without a bounds check of their own, so they depend on
  // this last cut.
  clip.Offset(origin.x, origin.y);
  clip = clip.Intersect(Rgn(RECT{0, 0, pix->width, pix->height}));
  return true;
}

// Publishes what was drawn. Clearing pix at the end makes a second call do nothing, and a target
// that was not written skips the whole write-back.
void Target::Close() {
  if (!pix) return;
  if (wrote) {
    int y0 = std::max(dirtyTop, 0), y1 = std::min(dirtyBottom, pix->height);
    if (mono) {
      // Text and filtered copies may leave grey on a 1-bit surface.
      for (int y = y0; y < y1; ++y) {
        uint32_t* row = pix->Row(y);
        for (int x = 0; x < pix->width; ++x) row[x] = MonoOf(row[x]);
      }
    }
    cairo_surface_mark_dirty(pix->surface);
    // Must follow the 1-bit pass above, so that the rows handed on already hold reduced pixels.
    if (bitmap) bitmap->SyncOut(y0, y1);
    if (dc) dc->drew = true;
  }
  pix = nullptr;
}

POINT Target::ToSurface(int x, int y) const {
  POINT p = ToDevice(dc->st, x, y);
  return POINT{p.x + origin.x, p.y + origin.y};
}

RECT Target::ToSurface(const RECT& r) const {
  POINT a = ToSurface(r.left, r.top), b = ToSurface(r.right, r.bottom);
  return RECT{a.x, a.y, b.x, b.y};
}

Rgn LogicalToSurface(const Target& t, const Rgn& logical) {
  Rgn r = logical;
  // Since the mapping only shifts, the image of 0, 0 is the offset for the whole region.
  POINT o = t.ToSurface(0, 0);
  r.Offset(o.x, o.y);
  return r;
}

// ---- raster operations ----

uint32_t Rop2(int rop2, uint32_t p, uint32_t d) {
  uint32_t r;
  switch (rop2) {
    case R2_COPYPEN: r = p; break;
    // Returns the destination untouched, including its top byte, which the other modes force to
    // 0xFF.
    case R2_NOP: return d;
    case R2_XORPEN: r = p ^ d; break;
    case R2_NOT: r = ~d; break;
    case R2_BLACK: r = 0; break;
    case R2_WHITE: r = 0xFFFFFFu; break;
    default: {
      // The four-bit truth table indexed by (pen bit << 1 | destination bit).
      unsigned code = static_cast<unsigned>(rop2 - 1) & 0xF;
      // The modes are numbered from 1, hence rop2 - 1. R2_MASKPEN is 9, giving code 8 and just p &
      // d; R2_MERGEPEN is 15, giving 14, whose three terms add up to p | d.
      r = 0;
      if (code & 1) r |= ~p & ~d;
      if (code & 2) r |= ~p & d;
      if (code & 4) r |= p & ~d;
      if (code & 8) r |= p & d;
    }
  }
  // Inverting or XORing opaque pixels would zero their alpha, so it is set again here.
  return 0xFF000000u | (r & 0xFFFFFFu);
}

// Unlike Rop2, the top byte is left as the operation makes it: 0x66 on two opaque pixels yields
// alpha 0. A caller that needs opaque results has to set it.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {
    case 0xCC: return s;
    case 0xEE: return s | d;
    case 0x88: return s & d;
    case 0x66: return s ^ d;
    case 0x44: return s & ~d;
    case 0x33: return ~s;
    case 0x11: return ~(s | d);
    case 0xC0: return p & s;
    case 0xBB: return ~s | d;
    case 0xF0: return p;
    case 0x5A: return p ^ d;
    case 0x55: return ~d;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0xAA: return d;
    default: {
      // The eight-bit truth table indexed by (P << 2 | S << 1 | D).
      uint32_t r = 0;
      // For 0xCA the bits 1, 3, 6 and 7 are set. Bits 1 and 3 give D where P is 0, bits 6 and 7
      // give S where P is 1, so the pattern chooses between source and destination.
      for (int i = 0; i < 8; ++i)
        if (code & (1 << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
      return r;
    }
  }
}

// ---- brushes ----

uint32_t Fill::At(int x, int y) const {
  if (!pattern) return solid;
  int w = pattern->width, h = pattern->height;
  // In C++ the remainder keeps the sign of the left operand. Left of the origin, -3 % 8 is -3, and
  // adding the width gives column 5, so the tiling continues without a seam.
  int px = (x - org.x) % w, py = (y - org.y) % h;
  if (px < 0) px += w;
  if (py < 0) py += h;
  return pattern->Row(py)[px];
}

Fill SolidFill(const Target& t, COLORREF c, int rop2) {
  Fill f;
  f.none = false;
  f.solid = t.Fix(PixelOf(c));
  f.rop2 = rop2;
  return f;
}

namespace {

bool HatchBit(int hatch, int x, int y) {
  switch (hatch) {
    case HS_HORIZONTAL: return y == 7;
    case HS_VERTICAL: return x == 7;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 7 || y == 7;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    default: return false;
  }
}

}  // namespace

// An unknown handle or a null brush returns the Fill as constructed; none is cleared only past
// that check. Colours are resolved against the DC state now, so a Fill should not outlive a change
// to that state.
Fill BrushFill(const Target& t, HBRUSH h, int rop2) {
  Fill f;
  auto b = std::static_pointer_cast<BrushObj>(Lookup(h, Kind::Brush));
  if (!b || b->style == BS_NULL) return f;
  const DcState& st = t.dc->st;
  f.none = false;
  f.rop2 = rop2;
  // Fill::At receives surface coordinates, so the brush origin gets the target's offset as well.
  f.org = POINT{st.brushOrg.x + t.origin.x, st.brushOrg.y + t.origin.y};
  if (b->dcBrush) {
    f.solid = t.Fix(PixelOf(st.dcBrushColor));
    return f;
  }
  switch (b->style) {
    case BS_HATCHED: {
      auto pat = std::make_shared<Pixmap>(8, 8);
      uint32_t fg = t.Fix(PixelOf(b->color));
      // In transparent mode the gaps hold 0 instead of the background colour. The fill loops ask
      // Fill::Skip about each pattern pixel before writing it.
      uint32_t bg = st.bkMode == OPAQUE ? t.Fix(PixelOf(st.bkColor)) : 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) pat->Row(y)[x] = HatchBit(b->hatch, x, y) ? fg : bg;
      f.pattern = pat;
      return f;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT:
      if (!b->pattern) {
        f.none = true;
        return f;
      }
      // A 1-bit pattern takes its colours from the DC, clear bits the text colour and set bits the
      // background, so it is rebuilt for this call. A colour pattern on a 1-bit target is reduced
      // pixel by pixel; otherwise the brush's own pixmap is shared, not copied.
      if (b->monoPattern || t.mono) {
        auto pat = std::make_shared<Pixmap>(b->pattern->width, b->pattern->height);
        uint32_t fg = t.Fix(PixelOf(st.textColor)), bg = t.Fix(PixelOf(st.bkColor));
        for (int y = 0; y < pat->height; ++y)
          for (int x = 0; x < pat->width; ++x) {
            uint32_t s = b->pattern->Row(y)[x];
            pat->Row(y)[x] = b->monoPattern ? ((s & 0xFFFFFF) ? bg : fg) : MonoOf(s);
          }
        f.pattern = pat;
      } else {
        f.pattern = b->pattern;
      }
      return f;
    default:
      f.solid = t.Fix(PixelOf(b->color));
      return f;
  }
}

// ---- painting ----

void FillPixels(uint32_t* p, size_t n, uint32_t value) {
  typedef uint32_t Four __attribute__((vector_size(16)));
  const Four four = {value, value, value, value};
  size_t i = 0;
  // Copying through memcpy puts no 16-byte alignment demand on p, which may start at any pixel.
  // For n = 10 this writes two blocks of four and the loop below the last two.
  for (; i + 4 <= n; i += 4) std::memcpy(p + i, &four, sizeof four);
  for (; i < n; ++i) p[i] = value;
}

void FillSpan(Target& t, int y, int x0, int x1, const Fill& f) {
  if (f.none || x1 <= x0) return;
  for (const RECT& r : t.clip.Rects()) {
    // The clip's rectangles are ordered top to bottom, so none after this one can reach row y.
    if (r.top > y) break;
    if (y >= r.bottom) continue;
    int a = std::max(x0, static_cast<int>(r.left)), b = std::min(x1, static_cast<int>(r.right));
    if (a >= b) continue;
    uint32_t* row = t.pix->Row(y);
    // A plain solid copy needs no read of the destination, and f.solid has already been through
    // Fix.
    if (!f.pattern && f.rop2 == R2_COPYPEN) {
      FillPixels(row + a, static_cast<size_t>(b - a), f.solid);
    } else {
      for (int x = a; x < b; ++x) {
        uint32_t p = f.At(x, y);
        if (f.Skip(p)) continue;
        row[x] = t.Fix(Rop2(f.rop2, p, row[x]));
      }
    }
    t.Wrote(y, y + 1);
  }
}

namespace {

// One rectangle already inside the clip, filled pixel by pixel.
void FillClippedRect(Target& t, const RECT& rc, const Fill& f) {
  for (int y = rc.top; y < rc.bottom; ++y) {
    uint32_t* row = t.pix->Row(y);
    if (!f.pattern && f.rop2 == R2_COPYPEN) {
      FillPixels(row + rc.left, static_cast<size_t>(rc.right - rc.left), f.solid);
    } else {
      for (int x = rc.left; x < rc.right; ++x) {
        uint32_t p = f.At(x, y);
        if (f.Skip(p)) continue;
        row[x] = t.Fix(Rop2(f.rop2, p, row[x]));
      }
    }
  }
  t.Wrote(rc.top, rc.bottom);
}

}  // namespace

// Intersecting first lets a pixel be visited once, which matters for modes such as R2_NOT, where a
// second visit would undo the first.
void FillRgnSurface(Target& t, const Rgn& rgn, const Fill& f) {
  if (f.none) return;
  Rgn r = rgn.Intersect(t.clip);
  for (const RECT& rc : r.Rects()) FillClippedRect(t, rc, f);
}

void FillRectSurface(Target& t, const RECT& r, const Fill& f) {
  if (f.none) return;
  RECT n{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right), std::max(r.top, r.bottom)};
  // The clip's rectangles do not overlap, so the rectangle cut by each of
  // them fills every pixel of rectangle and clip once, as the region
  // intersection does, without building a region for each fill.
  for (const RECT& c : t.clip.Rects()) {
    if (c.top >= n.bottom) break;  // banded top to bottom
    const RECT rc{std::max(n.left, c.left), std::max(n.top, c.top), std::min(n.right, c.right),
                  std::min(n.bottom, c.bottom)};
    // Also drops clip rectangles that lie wholly above or beside the fill, whose cut comes out
    // inverted.
    if (rc.left >= rc.right || rc.top >= rc.bottom) continue;
    FillClippedRect(t, rc, f);
  }
}

void PutPixel(Target& t, int x, int y, uint32_t px, int rop2) {
  if (!t.clip.Contains(x, y)) return;
  uint32_t& d = t.pix->Row(y)[x];
  d = t.Fix(rop2 == R2_COPYPEN ? px : Rop2(rop2, px, d));
  t.Wrote(y, y + 1);
}

int FillRectImpl(HDC dc, const RECT* rect, HBRUSH brush) {
  auto d = LookupDc(dc);
  if (!d) return 0;
  if (!rect || !Lookup(brush, Kind::Brush)) {
    SetLastError(rect ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  Target t;
  // A DC that is merely without pixels to draw on counts as success; an Info DC reports failure.
  if (!t.Open(d)) return d->target == DcObj::Info ? 0 : 1;
  // FillRect fills left/top inclusive, right/bottom exclusive, always with R2_COPYPEN.
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  // Flipped rectangles have been turned away by now; FillRectSurface would reorder their corners
  // and paint them.
  FillRectSurface(t, t.ToSurface(*rect), BrushFill(t, brush));
  return 1;
}

}  // namespace sonvera::gdi
