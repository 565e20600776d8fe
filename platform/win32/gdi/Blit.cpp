// Transfers between surfaces: the ROP3 blits, stretching modes,
// AlphaBlend, TransparentBlt, MaskBlt and the DIB-to-device calls.

#include <algorithm>
#include <cstring>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/detail/Dib.h"
#include "platform/win32/gdi/detail/PixelMath.h"
#include "platform/win32/gdi/detail/Raster.h"

using namespace sonvera::win32;
using namespace sonvera::gdi;

namespace {

// The source of a transfer: a rectangle of a pixmap (negative extents mirror).
struct Src {
  const Pixmap* pix = nullptr;
  int x = 0, y = 0, w = 0, h = 0;
  bool mono = false;
  COLORREF bk = RGB(255, 255, 255);  // the source DC's background colour
};

// The source rectangle resampled to w x h destination pixels in the
// destination's colour domain: 1-bit sources take the destination's text
// (0) and background (1) colours, colour sources going to a 1-bit
// destination become white where they match the source's background.
// Only the part `sub` of the w x h destination is made (clipped transfers
// of huge rectangles stay small).
std::unique_ptr<Pixmap> Resample(const Src& s, int w, int h, bool mirrorX, bool mirrorY, int mode,
                                 const Target& dst, RECT sub) {
  auto out = std::make_unique<Pixmap>(sub.right - sub.left, sub.bottom - sub.top);
  int sx = std::min(s.x, s.x + s.w), sy = std::min(s.y, s.y + s.h);
  int sw = std::abs(s.w), sh = std::abs(s.h);
  const Pixmap& sp = *s.pix;
  bool scaled = sw != w || sh != h;
  if (scaled && mode == HALFTONE && !s.mono && !dst.mono) {
    // The filter reaches past the rectangle's edge pixels; it must see
    // them repeated, not the pixels beside the rectangle on the surface
    // (a cell of a sprite sheet would take its neighbours' colours). So
    // it samples a copy of the rectangle's part that lies on the surface.
    int cx0 = std::max(sx, 0), cy0 = std::max(sy, 0);
    int cx1 = std::min(sx + sw, sp.width), cy1 = std::min(sy + sh, sp.height);
    if (cx1 <= cx0 || cy1 <= cy0) {
      cx0 = std::clamp(sx, 0, std::max(sp.width - 1, 0));
      cy0 = std::clamp(sy, 0, std::max(sp.height - 1, 0));
      cx1 = std::min(cx0 + 1, sp.width);
      cy1 = std::min(cy0 + 1, sp.height);
    }
    Pixmap part(std::max(cx1 - cx0, 1), std::max(cy1 - cy0, 1));
    cairo_surface_flush(sp.surface);
    for (int y = cy0; y < cy1; ++y)
      std::memcpy(part.Row(y - cy0), sp.Row(y) + cx0, static_cast<size_t>(cx1 - cx0) * 4);
    cairo_surface_mark_dirty(part.surface);
    cairo_t* cr = cairo_create(out->surface);
    cairo_translate(cr, -sub.left, -sub.top);
    cairo_translate(cr, mirrorX ? w : 0, mirrorY ? h : 0);
    cairo_scale(cr, (mirrorX ? -1.0 : 1.0) * w / sw, (mirrorY ? -1.0 : 1.0) * h / sh);
    cairo_set_source_surface(cr, part.surface, cx0 - sx, cy0 - sy);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, 0, 0, sw, sh);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(out->surface);
  } else {
    auto clampX = [&](int v) { return std::clamp(v, 0, std::max(sp.width - 1, 0)); };
    auto clampY = [&](int v) { return std::clamp(v, 0, std::max(sp.height - 1, 0)); };
    bool shrinkCombine = scaled && (mode == BLACKONWHITE || mode == WHITEONBLACK);
    for (int y = sub.top; y < sub.bottom; ++y) {
      int ty = mirrorY ? h - 1 - y : y;
      int y0 = sy + static_cast<int>(static_cast<int64_t>(ty) * sh / h);
      int y1 = shrinkCombine ? std::max(y0 + 1, sy + static_cast<int>(static_cast<int64_t>(ty + 1) * sh / h)) : y0 + 1;
      uint32_t* orow = out->Row(y - sub.top) - sub.left;
      for (int x = sub.left; x < sub.right; ++x) {
        int tx = mirrorX ? w - 1 - x : x;
        int x0 = sx + static_cast<int>(static_cast<int64_t>(tx) * sw / w);
        int x1 = shrinkCombine ? std::max(x0 + 1, sx + static_cast<int>(static_cast<int64_t>(tx + 1) * sw / w))
                               : x0 + 1;
        uint32_t v = sp.Row(clampY(y0))[clampX(x0)];
        if (shrinkCombine) {
          // Shrinking keeps black (AND) or white (OR) pixels of the rows and columns dropped.
          for (int yy = y0; yy < y1; ++yy)
            for (int xx = x0; xx < x1; ++xx) {
              uint32_t p = sp.Row(clampY(yy))[clampX(xx)];
              v = mode == BLACKONWHITE ? (v & p) : (v | p);
            }
        }
        orow[x] = v;
      }
    }
  }
  if (s.mono != dst.mono) {
    uint32_t fg = PixelOf(dst.dc->st.textColor), bg = PixelOf(dst.dc->st.bkColor);
    uint32_t srcBk = PixelOf(s.bk) & 0xFFFFFF;
    for (int y = 0; y < out->height; ++y) {
      uint32_t* row = out->Row(y);
      for (int x = 0; x < out->width; ++x) {
        if (s.mono)
          row[x] = (row[x] & 0xFFFFFF) ? bg : fg;
        else
          row[x] = (row[x] & 0xFFFFFF) == srcBk ? 0xFFFFFFFFu : 0xFF000000u;
      }
    }
  }
  return out;
}

// Does a ROP3 (or, with a mask, a ROP4) transfer into the destination
// rectangle given in surface coordinates; s may be null when the
// operation does not read a source.
bool Transfer(Target& t, int dx, int dy, int dw, int dh, const Src* s, DWORD rop, const Pixmap* mask, int mx, int my) {
  bool mirrorX = false, mirrorY = false;
  if (dw < 0) {
    dx += dw;
    dw = -dw;
    mirrorX = !mirrorX;
  }
  if (dh < 0) {
    dy += dh;
    dh = -dh;
    mirrorY = !mirrorY;
  }
  if (dw == 0 || dh == 0) return true;
  uint8_t fore = static_cast<uint8_t>(rop >> 16);
  uint8_t back = mask ? static_cast<uint8_t>(rop >> 24) : fore;
  bool useS = RopUsesSource(rop) || (mask && RopUsesSource(rop >> 8));
  bool useP = RopUsesPattern(rop) || (mask && RopUsesPattern(rop >> 8));
  std::unique_ptr<Pixmap> src;
  int srcOffX = 0, srcOffY = 0;
  RECT drect{dx, dy, dx + dw, dy + dh};
  if (useS) {
    if (!s || !s->pix) return false;
    if (s->w < 0) mirrorX = !mirrorX;
    if (s->h < 0) mirrorY = !mirrorY;
    int sw = std::abs(s->w), sh = std::abs(s->h);
    if (sw == dw && sh == dh && !mirrorX && !mirrorY) {
      // Same size: only the part that lies on the source is transferred.
      int sx = std::min(s->x, s->x + s->w), sy = std::min(s->y, s->y + s->h);
      int cx0 = std::max(sx, 0), cy0 = std::max(sy, 0);
      int cx1 = std::min(sx + sw, s->pix->width), cy1 = std::min(sy + sh, s->pix->height);
      if (cx1 <= cx0 || cy1 <= cy0) return true;
      drect = RECT{dx + (cx0 - sx), dy + (cy0 - sy), dx + (cx1 - sx), dy + (cy1 - sy)};
      Src part = *s;
      part.x = cx0;
      part.y = cy0;
      part.w = cx1 - cx0;
      part.h = cy1 - cy0;
      bool sameSurface = s->pix == t.pix;
      if (!sameSurface && s->mono == t.mono && fore == 0xCC && back == 0xCC) {
        // Plain copy: rows straight from the source.
        Rgn area = t.clip.Intersect(Rgn(drect));
        for (const RECT& r : area.Rects())
          for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(t.pix->Row(y) + r.left, s->pix->Row(y - drect.top + cy0) + (r.left - drect.left + cx0),
                        static_cast<size_t>(r.right - r.left) * 4);
        if (!area.Empty()) t.Wrote(area.Bounds().top, area.Bounds().bottom);
        return true;
      }
      src = Resample(part, part.w, part.h, false, false, COLORONCOLOR, t, RECT{0, 0, part.w, part.h});
      srcOffX = drect.left;
      srcOffY = drect.top;
    } else {
      if (sw == 0 || sh == 0) return true;
      RECT vis = t.clip.Intersect(Rgn(drect)).Bounds();
      if (vis.right <= vis.left) return true;
      RECT sub{vis.left - dx, vis.top - dy, vis.right - dx, vis.bottom - dy};
      src = Resample(*s, dw, dh, mirrorX, mirrorY, t.dc->st.stretchMode, t, sub);
      srcOffX = vis.left;
      srcOffY = vis.top;
    }
  }
  Fill pat;
  if (useP) pat = BrushFill(t, t.dc->st.brush);
  Rgn area = t.clip.Intersect(Rgn(drect));
  for (const RECT& r : area.Rects()) {
    for (int y = r.top; y < r.bottom; ++y) {
      uint32_t* row = t.pix->Row(y);
      const uint32_t* srow = src ? src->Row(y - srcOffY) : nullptr;
      for (int x = r.left; x < r.right; ++x) {
        uint8_t code = fore;
        if (mask) {
          int mxx = mx + (x - dx), myy = my + (y - dy);
          bool bit = mxx >= 0 && myy >= 0 && mxx < mask->width && myy < mask->height &&
                     (mask->Row(myy)[mxx] & 0xFFFFFF);
          code = bit ? fore : back;
        }
        uint32_t S = srow ? srow[x - srcOffX] : 0;
        uint32_t P = 0;
        if (useP) {
          if (pat.none) {
            P = 0xFF000000u;
          } else {
            P = pat.At(x, y);
            if (pat.Skip(P)) P = PixelOf(t.dc->st.bkColor);
          }
        }
        uint32_t D = row[x];
        uint32_t out;
        if (code == 0xCC)
          out = S;  // the source's own alpha goes along with a plain copy
        else if (code == 0xAA)
          continue;
        else
          out = 0xFF000000u | (Rop3(code, P, S, D) & 0xFFFFFFu);
        row[x] = t.Fix(out);
      }
    }
    t.Wrote(r.top, r.bottom);
  }
  return true;
}

// whole: the transfer scales, and filtering may read around the rectangle.
bool SourceFrom(Target& st, const std::shared_ptr<DcObj>& sd, int x, int y, int w, int h, Src& s, bool whole) {
  RECT need{std::min(x, x + w), std::min(y, y + h), std::max(x, x + w), std::max(y, y + h)};
  if (!st.Open(sd, whole ? nullptr : &need)) return false;
  POINT p = st.ToSurface(x, y);
  s.pix = st.pix;
  s.x = p.x;
  s.y = p.y;
  s.w = w;
  s.h = h;
  s.mono = st.mono;
  s.bk = sd->st.bkColor;
  return true;
}

BOOL BltImpl(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop, HBITMAP mask,
             int xm, int ym) {
  auto dd = LookupDc(dst);
  if (!dd) return FALSE;
  bool useS = RopUsesSource(rop) || (mask && RopUsesSource(rop >> 8));
  std::shared_ptr<DcObj> sd;
  if (useS) {
    sd = LookupDc(src);
    if (!sd) return FALSE;
  }
  std::shared_ptr<BitmapObj> maskBm;
  if (mask) {
    maskBm = LookupAs<BitmapObj>(mask, Kind::Bitmap);
    if (!maskBm || !maskBm->mono) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  Target t;
  if (!t.Open(dd)) return dd->target == DcObj::Info ? FALSE : TRUE;
  Target st;
  Src s;
  if (useS) {
    // The same DC (or two DCs on one surface) reads what it writes: Resample copies first.
    if (sd == dd) {
      s.pix = t.pix;
      POINT p = t.ToSurface(xs, ys);
      s.x = p.x;
      s.y = p.y;
      s.w = ws;
      s.h = hs;
      s.mono = t.mono;
      s.bk = dd->st.bkColor;
    } else if (!SourceFrom(st, sd, xs, ys, ws, hs, s, ws != w || hs != h)) {
      return FALSE;
    }
  }
  POINT p = t.ToSurface(x, y);
  if (maskBm) maskBm->SyncIn();
  bool ok = Transfer(t, p.x, p.y, w, h, useS ? &s : nullptr, rop, maskBm ? maskBm->pixmap.get() : nullptr, xm, ym);
  return ok ? TRUE : FALSE;
}

}  // namespace

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, DWORD rop) {
  return BltImpl(dst, x, y, w, h, src, xs, ys, w, h, rop & 0x00FFFFFFu, nullptr, 0, 0);
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, DWORD rop) {
  return BltImpl(dst, x, y, w, h, src, xs, ys, ws, hs, rop & 0x00FFFFFFu, nullptr, 0, 0);
}

BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop) {
  if (RopUsesSource(rop)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return BltImpl(dc, x, y, w, h, nullptr, 0, 0, w, h, rop & 0x00FFFFFFu, nullptr, 0, 0);
}

BOOL MaskBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, HBITMAP mask, int xm, int ym,
             DWORD rop4) {
  if (!mask) return BitBlt(dst, x, y, w, h, src, xs, ys, rop4 & 0x00FFFFFFu);
  // The background operation sits in the high byte; MAKEROP4 puts it there.
  DWORD rop = (rop4 & 0xFFFF0000u);
  return BltImpl(dst, x, y, w, h, src, xs, ys, w, h, rop, mask, xm, ym);
}

namespace {

// The rows of a 32-bit bottom-up DIB section read where they are, in the
// caller's memory (bottom row first there): exactly what its surface holds
// once refreshed, so a transfer that only reads it needs neither the
// refresh nor the surface. Only for a same-size rectangle inside it.
bool DibRowsSource(const std::shared_ptr<DcObj>& sd, int x, int y, int w, int h, Src& s, Pixmap& view,
                   std::shared_ptr<BitmapObj>& hold) {
  if (sd->target != DcObj::Memory) return false;
  hold = LookupAs<BitmapObj>(sd->st.bitmap, Kind::Bitmap);
  if (!hold || !hold->rowsAsBits || !hold->bits || hold->height <= 0) return false;
  POINT p = ToDevice(sd->st, x, y);
  if (p.x < 0 || p.y < 0 || p.x + w > hold->width || p.y + h > hold->height) return false;
  view.width = hold->width;
  view.height = hold->height;
  view.stride = -(hold->bitsStride / 4);
  view.data = reinterpret_cast<uint32_t*>(hold->CallerRow(0));
  s.pix = &view;
  s.x = p.x;
  s.y = p.y;
  s.mono = false;
  s.bk = sd->st.bkColor;
  return true;
}

BOOL BlendImpl(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, const BLENDFUNCTION* bf,
               bool transparent, UINT key) {
  auto dd = LookupDc(dst);
  if (!dd) return FALSE;
  auto sd = LookupDc(src);
  if (!sd) return FALSE;
  if (w < 0 || h < 0 || ws < 0 || hs < 0 || (bf && (bf->BlendOp != AC_SRC_OVER || bf->BlendFlags != 0))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Target t;
  if (!t.Open(dd)) return FALSE;
  Target stt;
  Src s;
  Pixmap view;  // its data is not its own: no surface, nothing freed
  std::shared_ptr<BitmapObj> viewed;
  if (sd == dd) {
    s.pix = t.pix;
    POINT p = t.ToSurface(xs, ys);
    s.x = p.x;
    s.y = p.y;
    s.mono = t.mono;
    s.bk = dd->st.bkColor;
  } else if (!(ws == w && hs == h && DibRowsSource(sd, xs, ys, ws, hs, s, view, viewed)) &&
             !SourceFrom(stt, sd, xs, ys, ws, hs, s, ws != w || hs != h)) {
    return FALSE;
  }
  s.w = ws;
  s.h = hs;
  if (s.x < 0 || s.y < 0 || s.x + ws > s.pix->width || s.y + hs > s.pix->height) {
    // AlphaBlend refuses a source rectangle that leaves the source surface.
    if (!transparent) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  if (w == 0 || h == 0 || ws == 0 || hs == 0) return TRUE;
  POINT p = t.ToSurface(x, y);
  // Same size from another surface: read the source in place.
  bool inPlace = w == ws && h == hs && s.pix != t.pix && s.mono == t.mono && s.x >= 0 && s.y >= 0 &&
                 s.x + ws <= s.pix->width && s.y + hs <= s.pix->height;
  std::unique_ptr<Pixmap> img;
  const Pixmap* from = s.pix;
  int offX = s.x - p.x, offY = s.y - p.y;
  if (!inPlace) {
    RECT vis = t.clip.Intersect(Rgn(RECT{p.x, p.y, p.x + w, p.y + h})).Bounds();
    if (vis.right <= vis.left) return TRUE;
    RECT sub{vis.left - p.x, vis.top - p.y, vis.right - p.x, vis.bottom - p.y};
    img = Resample(s, w, h, false, false,
                   transparent ? COLORONCOLOR : dd->st.stretchMode == HALFTONE ? HALFTONE : COLORONCOLOR, t, sub);
    from = img.get();
    offX = -vis.left;
    offY = -vis.top;
  }
  Rgn area = t.clip.Intersect(Rgn(RECT{p.x, p.y, p.x + w, p.y + h}));
  uint32_t keyPx = PixelOf(key) & 0xFFFFFF;
  uint32_t sca = bf ? bf->SourceConstantAlpha : 255;
  bool perPixel = bf && (bf->AlphaFormat & AC_SRC_ALPHA);
  // With full constant alpha an opaque source pixel comes out as it is and
  // an all-zero one leaves the destination: the formula below gives exactly
  // that, and skins are mostly made of such pixels.
  const bool fullConstant = !transparent && sca == 255;
  // Runs of opaque source pixels then go over in one copy.
  const bool copyOpaque = fullConstant && perPixel && !t.mono;
  for (const RECT& r : area.Rects()) {
    for (int yy = r.top; yy < r.bottom; ++yy) {
      uint32_t* row = t.pix->Row(yy);
      const uint32_t* srow = from->Row(yy + offY);
      for (int xx = r.left; xx < r.right; ++xx) {
        uint32_t S = srow[xx + offX];
        if (copyOpaque && (S >> 24) == 255) {
          int end = xx + 1;
          const uint32_t* sp = srow + offX;
          // Four at a time: their alphas AND to 255 only when all are 255.
          while (end + 4 <= r.right && (sp[end] & sp[end + 1] & sp[end + 2] & sp[end + 3]) >= 0xFF000000u) end += 4;
          while (end < r.right && sp[end] >= 0xFF000000u) ++end;
          std::memcpy(row + xx, srow + xx + offX, static_cast<size_t>(end - xx) * 4);
          xx = end - 1;
          continue;
        }
        uint32_t& D = row[xx];
        if (fullConstant) {
          if (!perPixel || (S >> 24) == 255) {
            D = t.Fix(perPixel ? S : (S | 0xFF000000u));
            continue;
          }
          if (S == 0) {
            D = t.Fix(D);
            continue;
          }
        }
        if (transparent) {
          if ((S & 0xFFFFFF) != keyPx) D = t.Fix(S | 0xFF000000u);
          continue;
        }
        // Dst = Src * SCA/255 + Dst * (1 - SrcA * SCA / 255²), source
        // premultiplied, each channel rounded and capped at 255; two
        // channels at a time.
        const uint32_t sa = perPixel ? (S >> 24) : 255;
        const uint32_t ia = 255 - Div255(sa * sca);  // what is left of the destination
        const uint32_t src = perPixel ? S : (S | 0xFF000000u);
        uint32_t rb = Div255Lanes(src & 0x00FF00FFu, sca) + Div255Lanes(D & 0x00FF00FFu, ia);
        uint32_t ag = Div255Lanes((src >> 8) & 0x00FF00FFu, sca) + Div255Lanes((D >> 8) & 0x00FF00FFu, ia);
        rb = (rb | (((rb >> 8) & 0x00010001u) * 0xFFu)) & 0x00FF00FFu;
        ag = (ag | (((ag >> 8) & 0x00010001u) * 0xFFu)) & 0x00FF00FFu;
        D = t.Fix(rb | (ag << 8));
      }
    }
    t.Wrote(r.top, r.bottom);
  }
  return TRUE;
}

}  // namespace

BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, BLENDFUNCTION bf) {
  return BlendImpl(dst, x, y, w, h, src, xs, ys, ws, hs, &bf, false, 0);
}

BOOL GdiAlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, BLENDFUNCTION bf) {
  return AlphaBlend(dst, x, y, w, h, src, xs, ys, ws, hs, bf);
}

BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, UINT key) {
  return BlendImpl(dst, x, y, w, h, src, xs, ys, ws, hs, nullptr, true, key);
}

BOOL GdiTransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int xs, int ys, int ws, int hs, UINT key) {
  return TransparentBlt(dst, x, y, w, h, src, xs, ys, ws, hs, key);
}

// ---- DIBs to the device ----

namespace {

// The whole DIB as a pixmap; rows outside [firstScan, firstScan + scans)
// (counted in DIB scan order) are not present in bits.
std::unique_ptr<Pixmap> DibPixmap(const DibFormat& f, const BYTE* bits, int firstScan, int scans,
                                  std::vector<bool>* present) {
  auto pm = std::make_unique<Pixmap>(f.width, f.height);
  if (present) present->assign(static_cast<size_t>(f.height), false);
  DibFormat one = f;
  one.topDown = true;
  one.height = 1;
  for (int i = 0; i < scans; ++i) {
    int scan = firstScan + i;
    if (scan < 0 || scan >= f.height) continue;
    int y = f.topDown ? scan : f.height - 1 - scan;
    ReadDibRow(one, bits + static_cast<ptrdiff_t>(i) * f.stride, 0, pm->Row(y));
    if (present) (*present)[static_cast<size_t>(y)] = true;
  }
  cairo_surface_mark_dirty(pm->surface);
  return pm;
}

}  // namespace

int StretchDIBits(HDC dc, int x, int y, int w, int h, int xs, int ys, int ws, int hs, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
  auto d = LookupDc(dc);
  if (!d) return 0;
  DibFormat f;
  if (!bits || !ParseDibInfo(info, usage, d->st.palette, f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto pm = DibPixmap(f, static_cast<const BYTE*>(bits), 0, f.height, nullptr);
  Target t;
  if (!t.Open(d)) return 0;
  Src s;
  s.pix = pm.get();
  s.x = xs;
  // The source origin of a bottom-up DIB is its lower-left corner.
  s.y = f.topDown ? ys : f.height - ys - hs;
  s.w = ws;
  s.h = hs;
  if (!f.topDown && hs < 0) s.y = f.height - ys;
  POINT p = t.ToSurface(x, y);
  bool useS = RopUsesSource(rop);
  if (!Transfer(t, p.x, p.y, w, h, useS ? &s : nullptr, rop & 0x00FFFFFFu, nullptr, 0, 0)) return 0;
  return f.height;
}

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD w, DWORD h, int xs, int ys, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* info, UINT usage) {
  auto d = LookupDc(dc);
  if (!d) return 0;
  DibFormat f;
  if (!bits || !ParseDibInfo(info, usage, d->st.palette, f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<bool> present;
  auto pm = DibPixmap(f, static_cast<const BYTE*>(bits), static_cast<int>(startScan), static_cast<int>(lines), &present);
  Target t;
  if (!t.Open(d)) return 0;
  int W = static_cast<int>(w), H = static_cast<int>(h);
  int top = f.topDown ? ys : f.height - ys - H;
  POINT p = t.ToSurface(x, y);
  std::vector<RECT> rows;
  for (int r = 0; r < H; ++r) {
    int py = top + r;
    if (py < 0 || py >= f.height || !present[static_cast<size_t>(py)]) continue;
    int x0 = std::max(xs, 0), x1 = std::min(xs + W, f.width);
    if (x1 > x0) rows.push_back(RECT{p.x + (x0 - xs), p.y + r, p.x + (x1 - xs), p.y + r + 1});
  }
  Rgn area = t.clip.Intersect(Rgn::FromRects(rows));
  for (const RECT& r : area.Rects())
    for (int yy = r.top; yy < r.bottom; ++yy)
      for (int xx = r.left; xx < r.right; ++xx) t.pix->Row(yy)[xx] = t.Fix(pm->Row(top + yy - p.y)[xs + xx - p.x]);
  if (!area.Empty()) t.Wrote();
  return static_cast<int>(lines);
}
