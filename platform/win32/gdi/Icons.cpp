// Icons and cursors: the objects, making them from bitmaps and from .ico
// and .cur data, DrawIconEx, the shared system pictures, LoadImageW and
// CopyImage, and the window manager's view of cursors (CursorSource).

#include "platform/win32/gdi/Icons.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "platform/win32/base/AccessRights.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/base/Handles.h"
#include "platform/win32/files/FileApi.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/detail/Dib.h"
#include "platform/win32/gdi/detail/Icon.h"
#include "platform/win32/gdi/detail/ResourceBytes.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/SystemMetrics.h"

using namespace sonvera::win32;
using namespace sonvera::gdi;

namespace sonvera::gdi {

namespace {

// One table holds icons and cursors alike; IconObj::isIcon tells them apart. Being a
// function-local static, it is built on first use, so it is ready even when called during static
// initialisation.
UserHandleTable<IconObj>& Icons() {
  static UserHandleTable<IconObj> table(0x3);
  return table;
}

// These read little-endian values byte by byte, so file and resource data may sit at odd
// addresses. The bytes 0x20 0x01 give 0x0120, which is 288.
inline uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// Gives one pixel as cairo wants it, with colour already multiplied by alpha. The order of the
// cases matters: real alpha wins, then colour with the AND mask, then the two-part monochrome
// mask.
uint32_t IconPixels::Premultiplied(int x, int y) const {
  size_t i = static_cast<size_t>(y) * width + x;
  if (alpha) return Premultiply(color[i]);
  bool andBit = Mask(x, y);
  if (hasColor) {
    uint32_t c = color[i] & 0xFFFFFF;
    // Transparent where the mask is set over black; an inverting pixel
    // (mask set over colour) cannot be shown off the screen and is opaque.
    if (andBit && c == 0) return 0;
    return 0xFF000000u | c;
  }
  // A monochrome picture keeps its XOR bits height rows below the AND bits. AND 1 with XOR 0 is
  // transparent, AND 0 with XOR 1 is white, and the other two pairs come out as opaque black,
  // including the inverting one.
  bool xorBit = Mask(x, y + height);
  if (andBit && !xorBit) return 0;
  return (!andBit && xorBit) ? 0xFFFFFFFFu : 0xFF000000u;
}

// An alpha channel counts only if it varies: some pixel must be non-zero and some pixel below 255.
// All zeros is what 32-bit pictures without alpha carry, and all 255 is plainly opaque; both leave
// the AND mask in charge.
bool HasRealAlpha(const std::vector<uint32_t>& color) {
  bool any = false, all = true;
  for (uint32_t p : color) {
    uint32_t a = p >> 24;
    any = any || a != 0;
    all = all && a == 255;
  }
  return any && !all;
}

// Wraps finished pixels in a new handle. The pixels are const and reference-counted, so several
// handles may point at the same ones. A shared icon is one that DestroyIcon leaves in place.
HICON NewIcon(std::shared_ptr<const IconPixels> px, bool isIcon, POINT hotspot, bool shared) {
  auto o = std::make_shared<IconObj>();
  o->isIcon = isIcon;
  o->hotspot = hotspot;
  o->shared = shared;
  o->px = std::move(px);
  HICON h = static_cast<HICON>(Icons().Add(std::move(o)));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

// The returned pointer keeps the object alive while the caller works with it, even if the handle
// is destroyed meanwhile. On failure the last error is already set, so callers just return.
std::shared_ptr<IconObj> LookupIcon(HICON icon) {
  auto o = Icons().Get(icon);
  if (!o) SetLastError(ERROR_INVALID_CURSOR_HANDLE);
  return o;
}

// Picks the nearest source pixel without blending, so mask bits stay 0 or 1 and colours stay
// exact. An equal size or a size of zero or less hands back the same pixels uncopied.
std::shared_ptr<const IconPixels> ScalePixels(const std::shared_ptr<const IconPixels>& px, int w, int h) {
  if (!px || (px->width == w && px->height == h) || w <= 0 || h <= 0) return px;
  auto out = std::make_shared<IconPixels>();
  out->width = w;
  out->height = h;
  out->hasColor = px->hasColor;
  out->colorBpp = px->colorBpp;
  out->alpha = px->alpha;
  int rows = out->MaskRows();
  out->mask.resize(static_cast<size_t>(w) * rows);
  if (px->hasColor) out->color.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < rows; ++y) {
    // The XOR half of a monochrome mask scales as its own picture.
    int half = y / h, yy = y % h;
    // Scaling 48 rows to 32, row 2 reads source row 2 * 48 / 32 = 3. In the XOR half, row 33 has
    // half 1 and yy 1, so it reads row 48 + 1 = 49. The 64-bit product keeps large sizes from
    // overflowing.
    int sy = half * px->height + static_cast<int>(static_cast<int64_t>(yy) * px->height / h);
    for (int x = 0; x < w; ++x) {
      int sx = static_cast<int>(static_cast<int64_t>(x) * px->width / w);
      out->mask[static_cast<size_t>(y) * w + x] = px->mask[static_cast<size_t>(sy) * px->width + sx];
      // Colour has only height rows, so it is copied during the first half alone; the XOR half
      // exists only in the mask.
      if (px->hasColor && half == 0)
        out->color[static_cast<size_t>(y) * w + x] = px->color[static_cast<size_t>(sy) * px->width + sx];
    }
  }
  return out;
}

}  // namespace sonvera::gdi

namespace {

// A bitmap's pixels (the surface's 32-bit values) and what it reports.
bool ReadBitmap(HBITMAP hb, int& w, int& h, int& bpp, std::vector<uint32_t>& px) {
  auto b = LookupAs<BitmapObj>(hb, Kind::Bitmap);
  if (!b || !b->pixmap) return false;
  b->SyncIn();
  // The rows are read directly below, so cairo has to finish its pending drawing first.
  cairo_surface_flush(b->pixmap->surface);
  w = b->width;
  h = b->height;
  bpp = b->mono ? 1 : b->bpp;
  px.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) std::memcpy(&px[static_cast<size_t>(y) * w], b->pixmap->Row(y), static_cast<size_t>(w) * 4);
  return true;
}

// A new device bitmap holding pixels as they are (1 bit: black or white).
HBITMAP MakeBitmap(int w, int h, bool mono, const std::function<uint32_t(int, int)>& pixel) {
  HBITMAP hb = CreateBitmap(w, h, 1, mono ? 1 : 32, nullptr);
  auto b = LookupAs<BitmapObj>(hb, Kind::Bitmap);
  // A null handle, or a bitmap without pixels, is returned as it is; the caller has to test for
  // null.
  if (!b || !b->pixmap) return hb;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = b->pixmap->Row(y);
    for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
  }
  // The rows were written behind cairo's back, so it must be told to drop whatever it cached of
  // the surface.
  cairo_surface_mark_dirty(b->pixmap->surface);
  return hb;
}

bool IsWhite(uint32_t p) { return (MonoOf(p) & 0xFFFFFF) != 0; }

uint32_t FromQuadColor(const RGBQUAD& q) {
  return (static_cast<uint32_t>(q.rgbRed) << 16) | (static_cast<uint32_t>(q.rgbGreen) << 8) | q.rgbBlue;
}

// Copies the pixels out of both bitmaps, so the caller keeps them and may delete them once this
// returns. The mask is required; without a colour bitmap it must hold the AND and XOR halves one
// above the other.
HICON FromBitmaps(HBITMAP mask, HBITMAP color, bool isIcon, POINT hot) {
  int mw = 0, mh = 0, mbpp = 0;
  std::vector<uint32_t> mp;
  if (!mask || !ReadBitmap(mask, mw, mh, mbpp, mp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto px = std::make_shared<IconPixels>();
  if (color) {
    int cw = 0, ch = 0, cbpp = 0;
    if (!ReadBitmap(color, cw, ch, cbpp, px->color)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    // With a colour bitmap, that bitmap sets the size of the icon and the mask is fitted to it.
    px->width = cw;
    px->height = ch;
    px->colorBpp = cbpp;
    px->alpha = cbpp == 32 && HasRealAlpha(px->color);
  } else {
    // The height is halved below, so a single row could not hold both halves. A 32 x 64 mask makes
    // a 32 x 32 picture.
    if (mh < 2) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    px->hasColor = false;
    px->colorBpp = 1;
    px->width = mw;
    px->height = mh / 2;
  }
  int rows = px->MaskRows();
  // Starting from 0 makes any part the mask bitmap does not reach opaque. The loops stop at the
  // smaller of the two sizes, so neither a small nor a large mask is read or written past its end.
  px->mask.assign(static_cast<size_t>(px->width) * rows, 0);
  for (int y = 0; y < std::min(rows, mh); ++y)
    for (int x = 0; x < std::min(px->width, mw); ++x)
      px->mask[static_cast<size_t>(y) * px->width + x] = IsWhite(mp[static_cast<size_t>(y) * mw + x]) ? 1 : 0;
  // Icons have their hotspot in the middle, whatever the caller says.
  if (isIcon) hot = POINT{px->width / 2, px->height / 2};
  return NewIcon(px, isIcon, hot);
}

// ---- .ico / .cur data ----

bool DecodePng(const BYTE* data, size_t size, IconPixels& out) {
  struct Reader {
    const BYTE* p;
    size_t left;
  } r{data, size};
  auto read = [](void* closure, unsigned char* buf, unsigned int len) -> cairo_status_t {
    auto* rd = static_cast<Reader*>(closure);
    // Cairo asks for exact lengths, so data that ends early has to be an error and not a short
    // read.
    if (len > rd->left) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(buf, rd->p, len);
    rd->p += len;
    rd->left -= len;
    return CAIRO_STATUS_SUCCESS;
  };
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read, &r);
  // Cairo returns an error surface instead of null, so the status is what tells success, and even
  // the failed surface has to be destroyed.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return false;
  }
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  int stride = cairo_image_surface_get_stride(s);
  // The top byte of an RGB24 pixel is undefined in cairo. Such pixels get alpha 255 below; the
  // others are premultiplied and are converted back.
  bool opaque = cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24;
  const BYTE* bits = cairo_image_surface_get_data(s);
  out.width = w;
  out.height = h;
  out.hasColor = true;
  out.colorBpp = 32;
  out.color.resize(static_cast<size_t>(w) * h);
  out.mask.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    // Rows are found by cairo's stride, which may be larger than width * 4.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(bits + static_cast<ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t p = opaque ? (row[x] | 0xFF000000u) : Unpremultiply(row[x]);
      out.color[static_cast<size_t>(y) * w + x] = p;
      out.mask[static_cast<size_t>(y) * w + x] = (p >> 24) == 0 ? 1 : 0;
    }
  }
  // The bits belong to the surface, so it can go only after the copy loop is done.
  cairo_surface_destroy(s);
  out.alpha = HasRealAlpha(out.color);
  return true;
}

// One icon or cursor image: PNG, or a BITMAPINFOHEADER whose height counts
// the XOR and the AND bitmap, the colour table, the XOR rows and the AND
// rows (both bottom-up). Cursor images start with the hotspot.
bool ParseImage(const BYTE* bits, size_t size, bool isIcon, bool monochrome, IconPixels& out, POINT& hot) {
  hot = POINT{0, 0};
  if (!isIcon) {
    if (size < 4) return false;
    hot = POINT{Le16(bits), Le16(bits + 2)};
    bits += 4;
    size -= 4;
  }
  static const BYTE kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The PNG test comes after the hotspot is stripped, since a cursor has those four bytes in front
  // of its PNG as well.
  if (size >= 8 && std::memcmp(bits, kPng, 8) == 0) return DecodePng(bits, size, out);
  if (size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER bh;
  std::memcpy(&bh, bits, sizeof(bh));
  // A height above 1 leaves at least one row after halving and also turns away negative, top-down
  // heights. The upper bounds keep the size arithmetic below small; 8192 counts both bitmaps, so a
  // picture is at most 4096 rows.
  if (bh.biSize < sizeof(BITMAPINFOHEADER) || bh.biSize > size || bh.biWidth <= 0 || bh.biHeight <= 1 ||
      bh.biWidth > 4096 || bh.biHeight > 8192)
    return false;
  int w = bh.biWidth, h = bh.biHeight / 2, bpp = bh.biBitCount;
  // A biClrUsed of 0 means a full table: 16 entries at 4 bits. A larger count than the depth
  // allows is cut, so 300 at 8 bits becomes 256. Above 8 bits no table is expected.
  size_t colors = bpp <= 8 ? (bh.biClrUsed ? std::min<size_t>(bh.biClrUsed, size_t(1) << bpp) : size_t(1) << bpp) : 0;
  // Bit-field masks follow a BITMAPINFOHEADER; larger headers carry them
  // inside. Either way they go after our copy of the plain header.
  bool fields = bh.biCompression == BI_BITFIELDS;
  size_t trailing = colors * 4 + (fields && bh.biSize == 40 ? 12 : 0);
  // The three masks take bytes 40 to 51 of a larger header, so one with bit fields must be at
  // least 52 bytes long.
  if (bh.biSize + trailing > size || (fields && bh.biSize != 40 && bh.biSize < 52)) return false;
  size_t extra = colors * 4 + (fields ? 12 : 0);
  // The four spare bytes make the buffer as large as a BITMAPINFO, with its one built-in colour
  // entry, even when there is no table.
  std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + extra + 4);
  std::memcpy(info.data(), bits, sizeof(BITMAPINFOHEADER));
  // Both branches leave the same layout: plain header, masks if there are any, then colours. A
  // larger header has its masks inside and its colours after its end, so they are fetched from two
  // places.
  if (fields && bh.biSize != 40) {
    std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), bits + 40, 12);
    std::memcpy(info.data() + sizeof(BITMAPINFOHEADER) + 12, bits + bh.biSize, colors * 4);
  } else {
    std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), bits + bh.biSize, extra);
  }
  auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
  // The copy now describes the XOR bitmap alone: a plain header, half the height, and no image
  // size, as the stored one may count both bitmaps.
  bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi->bmiHeader.biHeight = h;
  bi->bmiHeader.biSizeImage = 0;
  DibFormat f;
  if (!ParseDibInfo(bi, DIB_RGB_COLORS, nullptr, f)) return false;
  // A 32 x 32 image with 4 bits has its XOR rows at 40 + 64 = 104, taking 16 * 32 = 512 bytes, and
  // its AND rows at 616, taking 4 * 32 = 128 bytes, which makes 744 in all.
  size_t xorOff = bh.biSize + trailing, xorSize = static_cast<size_t>(f.stride) * h;
  int andStride = DibStride(w, 1);
  size_t andSize = static_cast<size_t>(andStride) * h;
  // The XOR rows must be complete, while missing AND rows are tolerated below.
  if (xorOff + xorSize > size) return false;
  // 32-bit images sometimes come without an AND bitmap: the alpha decides.
  const BYTE* andBits = xorOff + xorSize + andSize <= size ? bits + xorOff + xorSize : nullptr;
  out.width = w;
  out.height = h;
  out.colorBpp = bpp;
  std::vector<uint32_t> color(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) ReadDibRow(f, bits + xorOff, y, &color[static_cast<size_t>(y) * w]);
  std::vector<uint8_t> andMask(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      size_t i = static_cast<size_t>(y) * w + x;
      if (andBits) {
        // AND rows are stored bottom-up, so with 32 rows the top one is row 31. The leftmost pixel
        // is the highest bit: x = 10 is byte 1, shifted right by 5.
        const BYTE* row = andBits + static_cast<size_t>(h - 1 - y) * andStride;
        andMask[i] = (row[x >> 3] >> (7 - (x & 7))) & 1;
      } else {
        andMask[i] = bpp == 32 && (color[i] >> 24) == 0 ? 1 : 0;
      }
    }
  // Only a black and white palette, in that order, can become a monochrome picture. Any other
  // two-colour palette stays a colour image, or its colours would be lost.
  bool blackWhite = bpp == 1 && f.palette.size() >= 2 && (FromQuadColor(f.palette[0]) == 0) &&
                    (FromQuadColor(f.palette[1]) == 0xFFFFFF);
  if (blackWhite || monochrome) {
    // A monochrome icon: AND over XOR in one mask.
    out.hasColor = false;
    out.colorBpp = 1;
    out.alpha = false;
    // Growing the copied mask keeps the AND bits in the first w * h entries; the loop then fills
    // the second w * h with the XOR bits.
    out.mask = andMask;
    out.mask.resize(static_cast<size_t>(w) * h * 2);
    for (size_t i = 0; i < color.size(); ++i) out.mask[color.size() + i] = IsWhite(color[i] | 0xFF000000u) ? 1 : 0;
    return true;
  }
  out.hasColor = true;
  // This has to look at the colours before they are moved out on the next line.
  out.alpha = bpp == 32 && HasRealAlpha(color);
  out.color = std::move(color);
  out.mask = std::move(andMask);
  return true;
}

}  // namespace


// ---- making, copying, destroying ----

HICON CreateIconIndirect(PICONINFO info) {
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return FromBitmaps(info->hbmMask, info->hbmColor, info->fIcon != FALSE,
                     POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)});
}

HICON CreateIcon(HINSTANCE, int w, int h, BYTE planes, BYTE bitsPixel, const BYTE* andBits, const BYTE* xorBits) {
  if (w <= 0 || h <= 0 || !andBits || !xorBits || planes != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // These planes have rows padded to 16 bits, as CreateBitmap takes them, not to 32 bits as in a
  // DIB. A width of 16 takes 2 bytes a row, and 20 takes 4.
  int andStride = ((w + 15) / 16) * 2;
  if (bitsPixel == 1) {
    // Monochrome: the AND rows, then the XOR rows, in one mask.
    std::vector<BYTE> both(static_cast<size_t>(andStride) * h * 2);
    std::memcpy(both.data(), andBits, static_cast<size_t>(andStride) * h);
    std::memcpy(both.data() + static_cast<size_t>(andStride) * h, xorBits, static_cast<size_t>(andStride) * h);
    // The bitmap is twice as high as the icon; FromBitmaps halves it again because no colour
    // bitmap comes with it.
    HBITMAP mask = CreateBitmap(w, h * 2, 1, 1, both.data());
    ICONINFO ii{TRUE, 0, 0, mask, nullptr};
    HICON icon = CreateIconIndirect(&ii);
    // The icon has its own copy of the pixels by now, so the temporary bitmap can go whether or
    // not the icon was made.
    DeleteObject(mask);
    return icon;
  }
  HBITMAP mask = CreateBitmap(w, h, 1, 1, andBits);
  HBITMAP color = CreateBitmap(w, h, 1, bitsPixel, xorBits);
  // Either bitmap may have failed alone, so the one that exists has to be released.
  if (!mask || !color) {
    if (mask) DeleteObject(mask);
    if (color) DeleteObject(color);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  ICONINFO ii{TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  DeleteObject(mask);
  DeleteObject(color);
  return icon;
}

// Cursors made here are monochrome and use the same two-part mask as a 1-bit CreateIcon. The
// hotspot must lie inside the picture, and it is kept because fIcon is FALSE.
HCURSOR CreateCursor(HINSTANCE, int xHot, int yHot, int w, int h, const void* andPlane, const void* xorPlane) {
  if (w <= 0 || h <= 0 || !andPlane || !xorPlane || xHot < 0 || yHot < 0 || xHot >= w || yHot >= h) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int stride = ((w + 15) / 16) * 2;
  std::vector<BYTE> both(static_cast<size_t>(stride) * h * 2);
  std::memcpy(both.data(), andPlane, static_cast<size_t>(stride) * h);
  std::memcpy(both.data() + static_cast<size_t>(stride) * h, xorPlane, static_cast<size_t>(stride) * h);
  HBITMAP mask = CreateBitmap(w, h * 2, 1, 1, both.data());
  ICONINFO ii{FALSE, static_cast<DWORD>(xHot), static_cast<DWORD>(yHot), mask, nullptr};
  HCURSOR c = CreateIconIndirect(&ii);
  DeleteObject(mask);
  return c;
}

HICON CopyIcon(HICON icon) {
  auto o = LookupIcon(icon);
  if (!o) return nullptr;
  // The copy has its own handle but points at the same const pixels. It is not shared even if the
  // original is, so DestroyIcon really removes it.
  return NewIcon(o->px, o->isIcon, o->hotspot);
}

// Removing the handle drops only the table's reference. Copies made with CopyIcon, and a draw that
// has already looked the icon up, keep the pixels alive.
BOOL DestroyIcon(HICON icon) {
  auto o = LookupIcon(icon);
  if (!o) return FALSE;
  // Shared pictures belong to everyone who loaded them.
  if (o->shared) return TRUE;
  Icons().Remove(icon);
  return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

// Makes new bitmaps on each call, and the caller has to delete them. For a monochrome icon the
// mask is double height and hbmColor is null, which is the form CreateIconIndirect takes back.
BOOL GetIconInfo(HICON icon, PICONINFO info) {
  auto o = LookupIcon(icon);
  if (!o) return FALSE;
  if (!info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The reference stays valid because o holds the object until the function returns.
  const IconPixels& p = *o->px;
  HBITMAP mask = MakeBitmap(p.width, p.MaskRows(), true,
                            [&](int x, int y) { return p.Mask(x, y) ? 0xFFFFFFFFu : 0xFF000000u; });
  HBITMAP color = nullptr;
  if (p.hasColor)
    color = MakeBitmap(p.width, p.height, false,
                       [&](int x, int y) { return p.color[static_cast<size_t>(y) * p.width + x]; });
  // A missing colour bitmap is a failure only if the icon has colour. The structure is filled in
  // after this test, so it stays untouched on failure.
  if (!mask || (p.hasColor && !color)) {
    if (mask) DeleteObject(mask);
    if (color) DeleteObject(color);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  info->fIcon = o->isIcon ? TRUE : FALSE;
  info->xHotspot = static_cast<DWORD>(o->hotspot.x);
  info->yHotspot = static_cast<DWORD>(o->hotspot.y);
  info->hbmMask = mask;
  info->hbmColor = color;
  return TRUE;
}

// ---- drawing ----

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH brush, UINT flags) {
  auto o = LookupIcon(icon);
  if (!o) return FALSE;
  auto d = LookupDc(dc);
  if (!d) return FALSE;
  if (!(flags & DI_NORMAL) || cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const IconPixels& p = *o->px;
  // A size of 0 means the system size with DI_DEFAULTSIZE and the picture's own size otherwise;
  // width and height are settled separately. This comes before the brush, which needs the final
  // rectangle.
  if (cx == 0) cx = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(o->isIcon ? SM_CXICON : SM_CXCURSOR) : p.width;
  if (cy == 0) cy = (flags & DI_DEFAULTSIZE) ? GetSystemMetrics(o->isIcon ? SM_CYICON : SM_CYCURSOR) : p.height;
  // The background has to be filled before the target's pixels are read, since the icon is blended
  // with or XORed onto them.
  if (brush) {
    RECT r{x, y, x + cx, y + cy};
    FillRect(dc, &r, brush);
  }
  Target t;
  // If the target cannot be opened there is nothing to draw on, and that counts as success except
  // on an information DC.
  if (!t.Open(d)) return d->target == DcObj::Info ? FALSE : TRUE;
  RECT area = t.ToSurface(RECT{x, y, x + cx, y + cy});
  UINT mode = flags & DI_NORMAL;
  // Alpha is used whenever the image part is asked for. DI_MASK alone still shows the mask, even
  // for an icon with alpha.
  bool blend = p.alpha && (mode & DI_IMAGE);
  Rgn vis = t.clip.Intersect(Rgn(area));
  for (const RECT& r : vis.Rects()) {
    for (int py = r.top; py < r.bottom; ++py) {
      // Sampling is measured from the corner of the whole area, not of the clipped rectangle, so a
      // partly hidden icon shows the right part and does not shrink into what is visible.
      int sy = static_cast<int>(static_cast<int64_t>(py - area.top) * p.height / cy);
      uint32_t* row = t.pix->Row(py);
      for (int px = r.left; px < r.right; ++px) {
        int sx = static_cast<int>(static_cast<int64_t>(px - area.left) * p.width / cx);
        uint32_t D = row[px], out;
        if (blend) {
          // 32-bit icons: the alpha channel, the mask is not used.
          out = Over(Premultiply(p.color[static_cast<size_t>(sy) * p.width + sx]), D);
        } else {
          uint32_t xr = p.hasColor ? (p.color[static_cast<size_t>(sy) * p.width + sx] & 0xFFFFFFu)
                                   : (p.Mask(sx, sy + p.height) ? 0xFFFFFFu : 0u);
          // With the mask bit set, a black image pixel leaves the screen as it is and a white one
          // inverts it: 0xFF102030 XOR 0xFFFFFF is 0xFFEFDFCF. Since xr has no top byte, the
          // screen's own is kept.
          bool andBit = p.Mask(sx, sy);
          if (mode == DI_MASK)
            out = andBit ? 0xFFFFFFFFu : 0xFF000000u;
          else if (mode == DI_IMAGE)
            out = 0xFF000000u | xr;
          else
            out = andBit ? (D ^ xr) : (0xFF000000u | xr);  // (screen AND mask) XOR image
        }
        row[px] = t.Fix(out);
      }
    }
    t.Wrote(r.top, r.bottom);
  }
  return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL | DI_COMPAT | DI_DEFAULTSIZE);
}

// ---- resources ----

namespace {

// One picture to choose from. The id is whatever the caller needs to find it again: the entry's
// index in FromFile, the resource number in LookupIconIdFromDirectoryEx.
struct Candidate {
  int width;
  int height;
  int bpp;
  int id;
};

// The entry closest in size to cx x cy; among equals the deepest colour
// the display shows (32 bits), or the shallowest with LR_MONOCHROME.
int Pick(const std::vector<Candidate>& c, int cx, int cy, UINT flags) {
  int best = -1;
  long bestScore = 0;
  for (size_t i = 0; i < c.size(); ++i) {
    // For a wanted 32 x 32, a 48 x 48 picture has distance 32, while a 24 x 24 one has 16 * 2 + 1
    // = 33, so the larger one wins.
    long size = std::labs(static_cast<long>(c[i].width) - cx) + std::labs(static_cast<long>(c[i].height) - cy);
    // A larger picture scales down better than a smaller one scales up.
    if (c[i].width < cx || c[i].height < cy) size = size * 2 + 1;
    long depth = (flags & LR_MONOCHROME) ? c[i].bpp : 64 - std::min(c[i].bpp, 32);
    // For depths up to 32 bits the depth term stays below 100, so it decides only between equal
    // distances. At an exact size, 32 bits scores 32 and 4 bits scores 60. A tie keeps the earlier
    // entry.
    long score = size * 100 + depth;
    if (best < 0 || score < bestScore) {
      best = static_cast<int>(i);
      bestScore = score;
    }
  }
  return best;
}

int DefaultWidth(bool icon) { return GetSystemMetrics(icon ? SM_CXICON : SM_CXCURSOR); }
int DefaultHeight(bool icon) { return GetSystemMetrics(icon ? SM_CYICON : SM_CYCURSOR); }

// The common end of the file and resource paths: parse, settle the size, scale, move the hotspot
// and make the handle. Cursor data must begin with its four hotspot bytes.
HICON FromImage(const BYTE* bits, size_t size, bool isIcon, int cx, int cy, UINT flags, bool shared) {
  auto px = std::make_shared<IconPixels>();
  POINT hot{};
  if (!bits || !ParseImage(bits, size, isIcon, (flags & LR_MONOCHROME) != 0, *px, hot)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (cx == 0) cx = (flags & LR_DEFAULTSIZE) ? DefaultWidth(isIcon) : px->width;
  if (cy == 0) cy = (flags & LR_DEFAULTSIZE) ? DefaultHeight(isIcon) : px->height;
  std::shared_ptr<const IconPixels> scaled = ScalePixels(px, cx, cy);
  if (isIcon) {
    hot = POINT{cx / 2, cy / 2};
  } else {
    // The hotspot moves with the picture: x = 12 in a picture 48 wide becomes 12 * 32 / 48 = 8 at
    // width 32.
    hot.x = static_cast<LONG>(static_cast<int64_t>(hot.x) * cx / px->width);
    hot.y = static_cast<LONG>(static_cast<int64_t>(hot.y) * cy / px->height);
  }
  return NewIcon(scaled, isIcon, hot, shared);
}

// An .ico / .cur file: ICONDIR and 16-byte entries pointing at the images.
// For cursors the entry's planes and bit count are the hotspot, which the
// image then gets in front of it as a cursor resource has it.
HICON FromFile(const BYTE* data, size_t size, bool isIcon, int cx, int cy, UINT flags, bool shared) {
  if (size < 6 || Le16(data) != 0 || (Le16(data + 2) != 1 && Le16(data + 2) != 2)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool fileIsCursor = Le16(data + 2) == 2;
  size_t count = Le16(data + 4);
  // The whole table of entries must fit, so the loop can read any entry without a further check.
  if (count == 0 || 6 + count * 16 > size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<Candidate> cands;
  for (size_t i = 0; i < count; ++i) {
    const BYTE* e = data + 6 + i * 16;
    uint32_t bytes = Le32(e + 8), off = Le32(e + 12);
    // Comparing with size - off avoids the wrap that off + bytes could have in 32 bits. A bad
    // entry is skipped, and the rest of the file remains usable.
    if (off > size || bytes > size - off) continue;
    // The size is stored in one byte, so 256 is written as 0.
    int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
    int bpp = fileIsCursor ? 0 : Le16(e + 6);
    // The image's own header is a better source for the depth than the entry, and for cursors the
    // only one, as that field holds the hotspot there. A PNG does not begin with 40 and keeps the
    // entry's value.
    if (bytes >= 16 && data[off] == 40) bpp = Le16(data + off + 14);
    // With no depth known, the colour count gives it: 2 colours are 1 bit, 16 are 4 bits, and
    // anything else is taken as 8.
    if (bpp == 0) bpp = e[2] == 2 ? 1 : e[2] == 16 ? 4 : 8;
    cands.push_back(Candidate{w, h, bpp, static_cast<int>(i)});
  }
  int wantW = cx ? cx : (flags & LR_DEFAULTSIZE) ? DefaultWidth(isIcon) : 0;
  int wantH = cy ? cy : (flags & LR_DEFAULTSIZE) ? DefaultHeight(isIcon) : 0;
  // Without a wanted size the first usable entry sets it, so that picture's size is preferred and
  // the depth chooses among entries of that size.
  int k = Pick(cands, wantW ? wantW : cands.empty() ? 0 : cands[0].width,
               wantH ? wantH : cands.empty() ? 0 : cands[0].height, flags);
  if (k < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Skipped entries make k differ from the position in the file, so the entry is found through its
  // stored index.
  const BYTE* e = data + 6 + static_cast<size_t>(cands[k].id) * 16;
  uint32_t bytes = Le32(e + 8), off = Le32(e + 12);
  if (isIcon) return FromImage(data + off, bytes, true, cx, cy, flags, shared);
  std::vector<BYTE> img(4 + bytes);
  // An icon file loaded as a cursor has no hotspot, so it gets the top left corner.
  uint16_t hx = fileIsCursor ? Le16(e + 4) : 0, hy = fileIsCursor ? Le16(e + 6) : 0;
  img[0] = static_cast<BYTE>(hx);
  img[1] = static_cast<BYTE>(hx >> 8);
  img[2] = static_cast<BYTE>(hy);
  img[3] = static_cast<BYTE>(hy >> 8);
  std::memcpy(img.data() + 4, data + off, bytes);
  return FromImage(img.data(), img.size(), false, cx, cy, flags, shared);
}

}  // namespace

HICON CreateIconFromResourceEx(PBYTE bits, DWORD size, BOOL icon, DWORD version, int cx, int cy, UINT flags) {
  if (version != 0x00030000 && version != 0x00020000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return FromImage(bits, size, icon != FALSE, cx, cy, flags, (flags & LR_SHARED) != 0);
}

HICON CreateIconFromResource(PBYTE bits, DWORD size, BOOL icon, DWORD version) {
  return CreateIconFromResourceEx(bits, size, icon, version, 0, 0, LR_DEFAULTSIZE | LR_SHARED);
}

// The directory comes without a length, so the caller must pass memory that holds all the entries
// its header counts. The result is a resource number, or 0 if the header is wrong or there are no
// entries.
int LookupIconIdFromDirectoryEx(PBYTE dir, BOOL icon, int cx, int cy, UINT flags) {
  if (!dir || Le16(dir) != 0 || Le16(dir + 2) != (icon ? 1 : 2)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t count = Le16(dir + 4);
  std::vector<Candidate> cands;
  for (size_t i = 0; i < count; ++i) {
    // Entries are 14 bytes here, against 16 in a file, because they end in a 2-byte resource
    // number instead of a 4-byte offset.
    const BYTE* e = dir + 6 + i * 14;
    Candidate c{};
    if (icon) {
      c.width = e[0] ? e[0] : 256;
      c.height = e[1] ? e[1] : 256;
      c.bpp = Le16(e + 6);
      if (c.bpp == 0) c.bpp = e[2] == 2 ? 1 : e[2] == 16 ? 4 : 8;
    } else {
      // Cursor directories count the mask in the height.
      c.width = Le16(e);
      c.height = Le16(e + 2) / 2;
      c.bpp = Le16(e + 6);
    }
    c.id = Le16(e + 12);
    cands.push_back(c);
  }
  // Here a size of 0 means the system size, whatever the flags say.
  if (cx == 0) cx = DefaultWidth(icon != FALSE);
  if (cy == 0) cy = DefaultHeight(icon != FALSE);
  int k = Pick(cands, cx, cy, flags);
  return k < 0 ? 0 : cands[k].id;
}

int LookupIconIdFromDirectory(PBYTE dir, BOOL icon) { return LookupIconIdFromDirectoryEx(dir, icon, 0, 0, 0); }

// ---- the system pictures, loading ----

namespace {

// Guards the map of shared system pictures. SystemPicture holds it from the search to the
// insertion, so two threads asking for the same picture get one handle.
std::mutex g_sharedLock;

// The size in the key is the final one. Asking for 0 x 0 and asking for the default size by its
// numbers therefore find the same picture.
struct SharedKey {
  bool cursor;
  WORD id;
  int w;
  int h;
  bool operator<(const SharedKey& o) const {
    return std::tie(cursor, id, w, h) < std::tie(o.cursor, o.id, o.w, o.h);
  }
};
std::map<SharedKey, HICON>& SharedSystem() {
  static std::map<SharedKey, HICON> m;
  return m;
}

// The system picture at w x h (0: the default size); shared ones are made once.
HICON SystemPicture(bool cursor, WORD id, int w, int h, bool shared) {
  int dw = DefaultWidth(!cursor), dh = DefaultHeight(!cursor);
  if (w == 0) w = dw;
  if (h == 0) h = dh;
  std::lock_guard<std::mutex> g(g_sharedLock);
  SharedKey key{cursor, id, w, h};
  if (shared) {
    auto it = SharedSystem().find(key);
    // A kept handle needs no test for being alive, because DestroyIcon does not remove shared
    // icons.
    if (it != SharedSystem().end()) return it->second;
  }
  auto px = std::make_shared<IconPixels>();
  POINT hot{};
  // An icon is drawn for the longer side and then scaled to w x h; 32 x 16 starts from a picture
  // drawn for 32. A cursor is drawn without a wanted size and brings its own hotspot.
  bool ok = cursor ? DrawSystemCursor(id, *px, hot) : DrawSystemIcon(id, std::max(w, h), *px);
  if (!ok) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::shared_ptr<const IconPixels> scaled = ScalePixels(px, w, h);
  if (cursor) {
    // The division is by the size as drawn, so px must still be the unscaled picture here.
    hot.x = static_cast<LONG>(static_cast<int64_t>(hot.x) * w / px->width);
    hot.y = static_cast<LONG>(static_cast<int64_t>(hot.y) * h / px->height);
  } else {
    hot = POINT{w / 2, h / 2};
  }
  HICON icon = NewIcon(scaled, !cursor, hot, shared);
  // Only a success is kept, so a failed load is tried again the next time.
  if (icon && shared) SharedSystem()[key] = icon;
  return icon;
}

// The shared handles LoadIconW / LoadCursorW gave for a module's resources.
struct LoadedKey {
  HMODULE module;
  std::wstring name;
  bool cursor;
  bool operator<(const LoadedKey& o) const {
    return std::tie(module, name, cursor) < std::tie(o.module, o.name, o.cursor);
  }
};
// Guards LoadedResources, and is separate from the lock for system pictures.
std::mutex g_resLock;
std::map<LoadedKey, HICON>& LoadedResources() {
  static std::map<LoadedKey, HICON> m;
  return m;
}

// Resource names compare without case; numbers are kept as "#n".
std::wstring ResourceKey(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name));
  std::wstring s = name;
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towupper(c));
  return s;
}

// A module's RT_GROUP_ICON / RT_GROUP_CURSOR resource, or null with the
// resource layer's error.
HICON FromResource(HMODULE module, LPCWSTR name, bool cursor, int cx, int cy, UINT flags, bool shared) {
  std::lock_guard<std::mutex> g(g_resLock);
  // The key has no size in it, so only shared loads at the default size are looked up and kept. A
  // load with a size makes a new handle on each call.
  const bool plainLoad = shared && cx == 0 && cy == 0;
  const LoadedKey key{module, ResourceKey(name), cursor};
  if (plainLoad) {
    auto it = LoadedResources().find(key);
    // The kept handle is used only if the table still knows it; otherwise the picture is loaded
    // again and replaces the entry.
    if (it != LoadedResources().end() && Icons().Get(it->second)) return it->second;
  }
  const BYTE* bits = nullptr;
  DWORD size = 0;
  if (!detail::FindIconImageResource(module, name, cursor, cx ? cx : DefaultWidth(!cursor),
                                     cy ? cy : DefaultHeight(!cursor), flags, &bits, &size))
    return nullptr;
  // Adding LR_DEFAULTSIZE makes a size of 0 mean the system size here too, the same size that was
  // used above to choose the image.
  HICON h = FromImage(bits, size, !cursor, cx, cy, flags | LR_DEFAULTSIZE, shared);
  if (plainLoad && h) LoadedResources()[key] = h;
  return h;
}

bool ReadWholeFile(LPCWSTR path, std::vector<BYTE>& out) {
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0, size = GetFileSize(f, &high);
  // Files over 64 MiB are refused before memory is taken for them. The value GetFileSize returns
  // on failure, 0xFFFFFFFF, is above that limit and is caught as well.
  if (high != 0 || size > (64u << 20)) {
    // The file is closed before the error is set, so closing cannot replace the error.
    CloseHandle(f);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  out.resize(size);
  DWORD got = 0;
  BOOL ok = ReadFile(f, out.data(), size, &got, nullptr);
  CloseHandle(f);
  if (!ok || got != size) {
    SetLastError(ERROR_READ_FAULT);
    return false;
  }
  return true;
}

// A .bmp file as a device bitmap or a DIB section.
HBITMAP BitmapFromFile(const std::vector<BYTE>& data, UINT flags) {
  if (data.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) || data[0] != 'B' || data[1] != 'M') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  uint32_t offBits = Le32(&data[10]);
  const auto* info = reinterpret_cast<const BITMAPINFO*>(&data[sizeof(BITMAPFILEHEADER)]);
  DibFormat f;
  if (!ParseDibInfo(info, DIB_RGB_COLORS, nullptr, f)) return nullptr;
  // The pixel rows must lie wholly inside the file. The offset is tested first, so the subtraction
  // cannot wrap.
  if (offBits > data.size() || static_cast<size_t>(f.stride) * f.height > data.size() - offBits) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const BYTE* bits = &data[offBits];
  HDC screen = CreateCompatibleDC(nullptr);
  HBITMAP hb = nullptr;
  if (flags & LR_CREATEDIBSECTION) {
    void* mem = nullptr;
    hb = CreateDIBSection(screen, info, DIB_RGB_COLORS, &mem, nullptr, 0);
    if (hb && mem) {
      // The section is made from the file's own header, so its rows have the same layout and order
      // and can be copied in one piece.
      std::memcpy(mem, bits, static_cast<size_t>(f.stride) * f.height);
      GdiFlush();
    }
  } else {
    // A new memory DC holds a 1 x 1 monochrome bitmap, and CreateCompatibleBitmap would copy that
    // format. Selecting a 32-bit probe first makes the result a colour bitmap.
    HBITMAP probe = CreateBitmap(1, 1, 1, 32, nullptr);
    HGDIOBJ old = SelectObject(screen, probe);
    hb = CreateCompatibleBitmap(screen, f.width, f.height);
    // The probe has to be deselected before it can be deleted.
    SelectObject(screen, old);
    DeleteObject(probe);
    if (hb) SetDIBits(screen, hb, 0, static_cast<UINT>(f.height), bits, info, DIB_RGB_COLORS);
  }
  DeleteDC(screen);
  return hb;
}

// Returns a new bitmap, stretched if the size differs, and leaves src to the caller. A width or
// height of 0 keeps the source's own.
HBITMAP CopyBitmap(HBITMAP src, int cx, int cy, UINT flags) {
  BITMAP bm{};
  if (!GetObjectW(src, sizeof(bm), &bm)) return nullptr;
  if (cx == 0) cx = bm.bmWidth;
  if (cy == 0) cy = bm.bmHeight;
  HDC sdc = CreateCompatibleDC(nullptr), ddc = CreateCompatibleDC(nullptr);
  HGDIOBJ sold = SelectObject(sdc, src);
  HBITMAP out = nullptr;
  if (flags & LR_CREATEDIBSECTION) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = cx;
    bi.bmiHeader.biHeight = cy;
    bi.bmiHeader.biPlanes = 1;
    // The header here has no room for a colour table, so sources of 8 bits or fewer become 32-bit
    // sections.
    bi.bmiHeader.biBitCount = bm.bmBitsPixel > 8 ? bm.bmBitsPixel : 32;
    void* mem = nullptr;
    out = CreateDIBSection(ddc, &bi, DIB_RGB_COLORS, &mem, nullptr, 0);
  } else {
    bool mono = (flags & LR_MONOCHROME) || bm.bmBitsPixel == 1;
    out = CreateBitmap(cx, cy, 1, mono ? 1 : 32, nullptr);
  }
  if (out) {
    HGDIOBJ dold = SelectObject(ddc, out);
    // COLORONCOLOR drops surplus rows and columns instead of combining them, so shrinking makes no
    // new colours.
    int oldMode = SetStretchBltMode(ddc, COLORONCOLOR);
    StretchBlt(ddc, 0, 0, cx, cy, sdc, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    SetStretchBltMode(ddc, oldMode);
    SelectObject(ddc, dold);
  }
  // Each DC gets its old bitmap back before it is deleted, which leaves both src and the result
  // free to be selected elsewhere.
  SelectObject(sdc, sold);
  DeleteDC(sdc);
  DeleteDC(ddc);
  return out;
}

// What the window manager asks of cursors.
bool CursorPicture(HCURSOR cursor, sonvera::win32::user::CursorImage* img) {
  auto o = Icons().Get(cursor);
  if (!o) return false;
  if (!img) return true;
  const IconPixels& p = *o->px;
  img->width = p.width;
  img->height = p.height;
  img->hotspot = o->hotspot;
  img->pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) img->pixels[static_cast<size_t>(y) * p.width + x] = p.Premultiplied(x, y);
  return true;
}

HCURSOR SystemCursorHandle(WORD id) { return SystemPicture(true, id, 0, 0, true); }

// The window manager gets a pointer to this object, so it has to live as long as the program.
// Registration happens during static initialisation, through kInstalled.
const sonvera::win32::user::CursorSource kCursorSource{&CursorPicture, &SystemCursorHandle};
// Every program that can make a cursor links this file, and with it the source.
const int kInstalled = (sonvera::win32::user::SetCursorSource(&kCursorSource), 0);

}  // namespace

// Without an instance the name must be a number and picks a system cursor; with one, the module's
// resources are searched. Either way the handle is shared, and repeated calls give the same one.
HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
  (void)kInstalled;
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!instance) {
    if (!IS_INTRESOURCE(name)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return SystemPicture(true, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), 0, 0, true);
  }
  return FromResource(instance, name, true, 0, 0, 0, true);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR name) {
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!instance) {
    if (!IS_INTRESOURCE(name)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return SystemPicture(false, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), 0, 0, true);
  }
  return FromResource(instance, name, false, 0, 0, 0, true);
}

// Leads to one of three sources: a file, a module's resources or the system pictures. Bitmaps from
// files and resources meet in BitmapFromFile; icons and cursors meet in NewIcon.
HANDLE LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  if (!name || type > IMAGE_CURSOR || cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool shared = (flags & LR_SHARED) != 0;
  if (flags & LR_LOADFROMFILE) {
    if (IS_INTRESOURCE(name)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::vector<BYTE> data;
    if (!ReadWholeFile(name, data)) return nullptr;
    if (type == IMAGE_BITMAP) {
      HBITMAP hb = BitmapFromFile(data, flags);
      // Bitmaps are read at their own size and stretched in a second step. The first bitmap is
      // deleted even if the copy fails, and the result is then null.
      if (hb && (cx || cy)) {
        HBITMAP scaled = CopyBitmap(hb, cx, cy, flags);
        DeleteObject(hb);
        hb = scaled;
      }
      return hb;
    }
    // Pictures from files are not shared, even with LR_SHARED, so the caller has to destroy them.
    return FromFile(data.data(), data.size(), type == IMAGE_ICON, cx, cy, flags, false);
  }
  if (type == IMAGE_BITMAP) {
    // A bitmap resource is a packed DIB: the file form without its
    // BITMAPFILEHEADER. Give it one and read it as a file.
    const BYTE* dib = nullptr;
    DWORD size = 0;
    if (!detail::FindBitmapResource(instance, name, &dib, &size)) return nullptr;
    // The test for a full header also covers the fixed offsets 14, 16 and 32 read below.
    if ( size < sizeof(BITMAPINFOHEADER) || Le32(dib) < sizeof(BITMAPINFOHEADER) || Le32(dib) > size) {
      SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
      return nullptr;
    }
    const uint32_t headerSize = Le32(dib);
    const uint16_t bitCount = Le16(dib + 14);
    const uint32_t compression = Le32(dib + 16);
    uint32_t colours = Le32(dib + 32);
    if (colours == 0 && bitCount <= 8) colours = 1u << bitCount;
    uint32_t tableBytes = colours * 4;
    if (headerSize == sizeof(BITMAPINFOHEADER) && (compression == BI_BITFIELDS)) tableBytes += 12;
    std::vector<BYTE> file(sizeof(BITMAPFILEHEADER) + size);
    file[0] = 'B';
    file[1] = 'M';
    auto put32 = [&file](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) file[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
    };
    put32(2, static_cast<uint32_t>(file.size()));
    // The pixel offset has to be worked out, since a packed DIB does not store it. With 4 bits and
    // no colour count it is 14 + 40 + 16 * 4 = 118.
    put32(10, static_cast<uint32_t>(sizeof(BITMAPFILEHEADER) + headerSize + tableBytes));
    std::memcpy(file.data() + sizeof(BITMAPFILEHEADER), dib, size);
    HBITMAP hb = BitmapFromFile(file, flags);
    if (hb && (cx || cy)) {
      HBITMAP scaled = CopyBitmap(hb, cx, cy, flags);
      DeleteObject(hb);
      hb = scaled;
    }
    return hb;
  }
  bool cursor = type == IMAGE_CURSOR;
  if (!instance) {
    if (!IS_INTRESOURCE(name)) {
      SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    // Here 0 means the system size with or without LR_DEFAULTSIZE, as system pictures have no
    // fixed size of their own.
    int w = cx ? cx : DefaultWidth(!cursor), h = cy ? cy : DefaultHeight(!cursor);
    return SystemPicture(cursor, static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name)), w, h, shared);
  }
  return FromResource(instance, name, cursor, cx, cy, flags, shared);
}

HCURSOR LoadCursorFromFileW(LPCWSTR fileName) {
  return static_cast<HCURSOR>(LoadImageW(nullptr, fileName, IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
}

HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
  if (cx < 0 || cy < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (type == IMAGE_BITMAP) {
    if (KindOf(image) != Kind::Bitmap) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    HBITMAP out = CopyBitmap(static_cast<HBITMAP>(image), cx, cy, flags);
    // The original is deleted only once the copy exists, so a failure leaves the caller with a
    // usable handle.
    if (out && (flags & LR_COPYDELETEORG)) DeleteObject(image);
    return out;
  }
  if (type != IMAGE_ICON && type != IMAGE_CURSOR) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto o = LookupIcon(static_cast<HICON>(image));
  if (!o) return nullptr;
  // The new size is settled first, because both the return of the original and the hotspot depend
  // on it.
  int w = cx ? cx : (flags & LR_DEFAULTSIZE) ? DefaultWidth(o->isIcon) : o->px->width;
  int h = cy ? cy : (flags & LR_DEFAULTSIZE) ? DefaultHeight(o->isIcon) : o->px->height;
  // The caller gets its own handle back, not a second one, so it must be destroyed only once. This
  // comes before the deletion below, so LR_COPYDELETEORG has no effect then.
  if ((flags & LR_COPYRETURNORG) && w == o->px->width && h == o->px->height) return image;
  POINT hot = o->isIcon ? POINT{w / 2, h / 2}
                        : POINT{static_cast<LONG>(static_cast<int64_t>(o->hotspot.x) * w / o->px->width),
                                static_cast<LONG>(static_cast<int64_t>(o->hotspot.y) * h / o->px->height)};
  HICON out = NewIcon(ScalePixels(o->px, w, h), o->isIcon, hot);
  // Goes through DestroyIcon so that a shared original stays in place.
  if (out && (flags & LR_COPYDELETEORG)) DestroyIcon(static_cast<HICON>(image));
  return out;
}

namespace sonvera::gdi {

void RegisterIconResource(HMODULE module, LPCWSTR name, bool cursor, const BYTE* file, size_t size) {
  detail::RegisterIconFile(module, name, cursor, file, size);
}

}  // namespace sonvera::gdi
