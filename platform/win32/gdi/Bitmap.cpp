// Bitmaps and DIB sections, the DIB transfer calls that do not draw, and
// single pixels.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/detail/Dib.h"
#include "platform/win32/gdi/detail/Objects.h"
#include "platform/win32/gdi/detail/Raster.h"

using namespace sonvera::win32;

namespace sonvera::gdi {

namespace {

int MaskShift(DWORD m) {
  // A zero mask has no lowest set bit, and the loop below would never end on it. For 0x07E0 the
  // result is 5.
  if (!m) return 0;
  int s = 0;
  while (!(m & 1)) {
    m >>= 1;
    ++s;
  }
  return s;
}

// Counts set bits, which equals the channel's width as long as the mask has no gaps. 0x07E0 gives
// 6.
int MaskBits(DWORD m) {
  int n = 0;
  for (; m; m >>= 1) n += m & 1;
  return n;
}

// A channel of `bits` bits widened to 8 bits, as GDI replicates the high bits.
BYTE Widen(DWORD v, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return static_cast<BYTE>(v >> (bits - 8));
  // With 5 bits, 31 becomes 248, and 248 >> 5 adds 7 to make 255, so full intensity stays full. A
  // plain shift would stop at 248.
  DWORD out = v << (8 - bits);
  out |= out >> bits;
  return static_cast<BYTE>(out);
}

// The reverse of Widen, dropping low bits: at 5 bits 200 becomes 25, which Widen turns into 206.
// Narrowing 206 gives 25 again, so stored values survive repeated round trips.
DWORD Narrow(BYTE v, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return static_cast<DWORD>(v) << (bits - 8);
  return static_cast<DWORD>(v) >> (8 - bits);
}

uint32_t FromQuad(const RGBQUAD& q) {
  return 0xFF000000u | (static_cast<uint32_t>(q.rgbRed) << 16) | (static_cast<uint32_t>(q.rgbGreen) << 8) |
         q.rgbBlue;
}

// Picks the entry with the smallest squared RGB distance. On a tie the lower index wins, and an
// empty palette gives 0.
int NearestIndex(const std::vector<RGBQUAD>& pal, uint32_t px) {
  int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  int best = 0;
  long bestD = -1;
  for (size_t i = 0; i < pal.size(); ++i) {
    long dr = r - pal[i].rgbRed, dg = g - pal[i].rgbGreen, db = b - pal[i].rgbBlue;
    long d = dr * dr + dg * dg + db * db;
    if (bestD < 0 || d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
      if (d == 0) break;
    }
  }
  return best;
}

}  // namespace

// Turns a caller's header, masks and colour table into a DibFormat. On failure it sets the last
// error and leaves f untouched. The table is read straight after the header, so the caller's block
// must be long enough for it.
bool ParseDibInfo(const BITMAPINFO* info, UINT usage, HPALETTE palette, DibFormat& f) {
  if (!info || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) - 0 || usage > DIB_PAL_COLORS) {
    // BITMAPCOREHEADER is not taken.
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  int bpp = h.biBitCount;
  bool okBpp = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
  // Channel masks make sense just for 16 and 32 bits here. Other compressions, such as the RLE
  // ones, are refused.
  bool okComp = h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32));
  if (h.biWidth <= 0 || h.biHeight == 0 || !okBpp || !okComp || h.biPlanes != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  f = DibFormat{};
  f.width = h.biWidth;
  // A negative height marks rows stored from the top down; the sign moves into topDown and the
  // height is kept positive.
  f.topDown = h.biHeight < 0;
  f.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  f.bpp = bpp;
  f.compression = h.biCompression;
  f.stride = DibStride(f.width, bpp);
  const BYTE* after = reinterpret_cast<const BYTE*>(info) + h.biSize;
  if (h.biCompression == BI_BITFIELDS) {
    // The masks follow a BITMAPINFOHEADER; V4/V5 headers carry them inside.
    const DWORD* m = h.biSize >= 52 ? reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(info) + 40)
                                    : reinterpret_cast<const DWORD*>(after);
    for (int i = 0; i < 3; ++i) f.masks[i] = m[i];
    if (h.biSize < 52) after += 12;
  } else if (bpp == 16) {
    // Uncompressed 16-bit DIBs are 5-5-5 with the top bit unused, unlike the 5-6-5 layout
    // DdbFormat uses for device bitmaps.
    f.masks[0] = 0x7C00;
    f.masks[1] = 0x03E0;
    f.masks[2] = 0x001F;
  } else if (bpp == 32 || bpp == 24) {
    f.masks[0] = 0xFF0000;
    f.masks[1] = 0x00FF00;
    f.masks[2] = 0x0000FF;
  }
  if (bpp <= 8) {
    // biClrUsed of 0 means a full table. Larger counts are capped, so 300 at 8 bits reads 256
    // entries.
    size_t n = h.biClrUsed ? std::min<size_t>(h.biClrUsed, size_t(1) << bpp) : size_t(1) << bpp;
    if (usage == DIB_PAL_COLORS) {
      // Here the table holds WORD indexes into the logical palette instead of colours. An index
      // past its end, or a missing palette, gives black.
      const WORD* idx = reinterpret_cast<const WORD*>(after);
      std::vector<PALETTEENTRY> entries;
      if (auto p = LookupAs<PaletteObj>(palette, Kind::Palette)) entries = p->entries;
      for (size_t i = 0; i < n; ++i) {
        PALETTEENTRY e = idx[i] < entries.size() ? entries[idx[i]] : PALETTEENTRY{0, 0, 0, 0};
        f.palette.push_back(RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0});
      }
    } else {
      const RGBQUAD* q = reinterpret_cast<const RGBQUAD*>(after);
      f.palette.assign(q, q + n);
    }
  }
  return true;
}

// Decodes one row into f.width pixels of the form 0xAARRGGBB. y counts from the top of the
// picture; MemoryRow turns it into the row's place in memory, so callers need not care about
// orientation.
void ReadDibRow(const DibFormat& f, const BYTE* bits, int y, uint32_t* out) {
  const BYTE* row = bits + static_cast<ptrdiff_t>(f.MemoryRow(y)) * f.stride;
  // Pixels may hold an index beyond a short colour table, and those come out opaque black instead
  // of reading past its end.
  auto pal = [&](unsigned i) { return i < f.palette.size() ? FromQuad(f.palette[i]) : 0xFF000000u; };
  switch (f.bpp) {
    case 1:
      // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right by 5.
      for (int x = 0; x < f.width; ++x) out[x] = pal((row[x >> 3] >> (7 - (x & 7))) & 1);
      break;
    case 4:
      for (int x = 0; x < f.width; ++x) out[x] = pal((x & 1) ? (row[x >> 1] & 0xF) : (row[x >> 1] >> 4));
      break;
    case 8:
      for (int x = 0; x < f.width; ++x) out[x] = pal(row[x]);
      break;
    case 16:
    case 32: {
      // With these masks the stored layout already matches a surface pixel and the row is copied
      // whole. The fourth byte is therefore kept as it is, while the other formats set alpha to
      // 255.
      bool plain32 = f.bpp == 32 && f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF;
      if (plain32) {
        std::memcpy(out, row, static_cast<size_t>(f.width) * 4);
        break;
      }
      int sh[3], nb[3];
      for (int i = 0; i < 3; ++i) {
        sh[i] = MaskShift(f.masks[i]);
        nb[i] = MaskBits(f.masks[i]);
      }
      for (int x = 0; x < f.width; ++x) {
        DWORD v;
        if (f.bpp == 16)
          v = static_cast<DWORD>(row[2 * x] | (row[2 * x + 1] << 8));
        else
          std::memcpy(&v, row + 4 * x, 4);
        // In 5-5-5, the value 0x7C00 has shift 10 and width 5 for red, so 31 widens to 255 and the
        // pixel is 0xFFFF0000.
        BYTE r = Widen((v & f.masks[0]) >> sh[0], nb[0]);
        BYTE g = Widen((v & f.masks[1]) >> sh[1], nb[1]);
        BYTE b = Widen((v & f.masks[2]) >> sh[2], nb[2]);
        out[x] = 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | b;
      }
      break;
    }
    case 24:
      for (int x = 0; x < f.width; ++x)
        out[x] = 0xFF000000u | (static_cast<uint32_t>(row[3 * x + 2]) << 16) |
                 (static_cast<uint32_t>(row[3 * x + 1]) << 8) | row[3 * x];
      break;
    default:
      break;
  }
}

// The counterpart of ReadDibRow. Only the bytes holding the row's pixels are written, and padding
// up to the stride keeps its contents.
void WriteDibRow(const DibFormat& f, BYTE* bits, int y, const uint32_t* in) {
  BYTE* row = bits + static_cast<ptrdiff_t>(f.MemoryRow(y)) * f.stride;
  switch (f.bpp) {
    case 1:
    case 4:
    case 8: {
      // Searching the palette for each pixel would be slow, so a row remembers the index found for
      // each colour. Alpha is masked off first, since it has no part in the match.
      std::unordered_map<uint32_t, int> cache;
      auto index = [&](uint32_t px) {
        px &= 0xFFFFFF;
        auto it = cache.find(px);
        if (it != cache.end()) return it->second;
        int i = NearestIndex(f.palette, px);
        cache.emplace(px, i);
        return i;
      };
      if (f.bpp == 8) {
        for (int x = 0; x < f.width; ++x) row[x] = static_cast<BYTE>(index(in[x]));
      } else if (f.bpp == 4) {
        for (int x = 0; x < f.width; ++x) {
          BYTE v = static_cast<BYTE>(index(in[x]));
          BYTE& b = row[x >> 1];
          // Two pixels share a byte, so the other half must be preserved. Even x goes in the high
          // four bits, as ReadDibRow expects.
          b = (x & 1) ? static_cast<BYTE>((b & 0xF0) | v) : static_cast<BYTE>((b & 0x0F) | (v << 4));
        }
      } else {
        for (int x = 0; x < f.width; ++x) {
          BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
          if (index(in[x]))
            row[x >> 3] |= bit;
          else
            row[x >> 3] &= static_cast<BYTE>(~bit);
        }
      }
      break;
    }
    case 16:
    case 32: {
      bool plain32 = f.bpp == 32 && f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 && f.masks[2] == 0xFF;
      if (plain32) {
        std::memcpy(row, in, static_cast<size_t>(f.width) * 4);
        break;
      }
      int sh[3], nb[3];
      for (int i = 0; i < 3; ++i) {
        sh[i] = MaskShift(f.masks[i]);
        nb[i] = MaskBits(f.masks[i]);
      }
      for (int x = 0; x < f.width; ++x) {
        uint32_t px = in[x];
        // For 5-6-5, 0xFFFF8040 gives 31 << 11, 32 << 5 and 8, together 0xFC08, stored low byte
        // first as 08 FC. Alpha is dropped.
        DWORD v = (Narrow(static_cast<BYTE>(px >> 16), nb[0]) << sh[0]) |
                  (Narrow(static_cast<BYTE>(px >> 8), nb[1]) << sh[1]) | (Narrow(static_cast<BYTE>(px), nb[2]) << sh[2]);
        if (f.bpp == 16) {
          row[2 * x] = static_cast<BYTE>(v);
          row[2 * x + 1] = static_cast<BYTE>(v >> 8);
        } else {
          std::memcpy(row + 4 * x, &v, 4);
        }
      }
      break;
    }
    case 24:
      for (int x = 0; x < f.width; ++x) {
        row[3 * x] = static_cast<BYTE>(in[x]);
        row[3 * x + 1] = static_cast<BYTE>(in[x] >> 8);
        row[3 * x + 2] = static_cast<BYTE>(in[x] >> 16);
      }
      break;
    default:
      break;
  }
}

// Depths above 8 bits have no colour table and get an empty vector. The second parameter is
// ignored.
std::vector<RGBQUAD> DefaultColorTable(int bpp, bool) {
  std::vector<RGBQUAD> t;
  if (bpp == 1) {
    t = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
  } else if (bpp == 4) {
    static const BYTE k[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                  {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                  {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                  {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    // The array lists red first while RGBQUAD starts with blue, hence the reversed order.
    for (const auto& c : k) t.push_back(RGBQUAD{c[2], c[1], c[0], 0});
  } else if (bpp == 8) {
    // A 6x6x6 colour cube followed by a grey ramp.
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b)
          t.push_back(RGBQUAD{static_cast<BYTE>(b * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(r * 51), 0});
    // The cube fills 216 entries, which leaves 40 greys, i = 0 to 39. Dividing by 39 makes the
    // last one exactly 255.
    for (int i = 0; t.size() < 256; ++i) {
      BYTE v = static_cast<BYTE>(i * 255 / 39);
      t.push_back(RGBQUAD{v, v, v, 0});
    }
  }
  return t;
}

namespace {

DibFormat FormatOf(const BitmapObj& b) {
  DibFormat f;
  f.width = b.width;
  f.height = b.height;
  f.topDown = b.topDown;
  f.bpp = b.bpp;
  f.compression = b.compression;
  for (int i = 0; i < 3; ++i) f.masks[i] = b.masks[i];
  f.palette = b.palette;
  f.stride = b.bitsStride;
  return f;
}

// A device bitmap's GetBitmapBits layout: top-down, WORD-aligned rows.
DibFormat DdbFormat(const BitmapObj& b) {
  DibFormat f;
  f.width = b.width;
  f.height = b.height;
  f.topDown = true;
  f.bpp = b.bpp;
  // Rows are padded to 16 bits, not to the 32 of a DIB: 10 pixels at 1 bit take 2 bytes here.
  // CreateBitmap computes its size with the same formula, and the two must agree.
  f.stride = ((b.width * b.bpp + 15) / 16) * 2;
  if (b.bpp == 16) {
    f.masks[0] = 0xF800;
    f.masks[1] = 0x07E0;
    f.masks[2] = 0x001F;
  } else {
    f.masks[0] = 0xFF0000;
    f.masks[1] = 0xFF00;
    f.masks[2] = 0xFF;
  }
  f.palette = DefaultColorTable(b.bpp, b.mono);
  return f;
}

// The product is taken in 64 bits so it cannot wrap. Each pixel counts as at least 4 bytes,
// because the backing surface uses that whatever the bitmap's depth. The limit is 1 GiB: 16384 by
// 16384 just passes. Zero sizes pass too and are handled by the callers.
bool SizeOk(int w, int h, int bpp) {
  if (w < 0 || h < 0) return false;
  return static_cast<int64_t>(w) * h * std::max(bpp, 32) / 8 <= (int64_t(1) << 30);
}

// The result is not yet registered; the caller does that and gets its handle. Null means the
// surface could not be made.
std::shared_ptr<BitmapObj> NewBitmap(int w, int h, int bpp, bool mono) {
  auto b = std::make_shared<BitmapObj>();
  b->width = w;
  b->height = h;
  b->bpp = bpp;
  b->mono = mono;
  b->pixmap = std::make_unique<Pixmap>(w, h);
  if (!b->pixmap->surface || cairo_surface_status(b->pixmap->surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  // New device bitmaps are black (monochrome ones too: all bits 0).
  for (int y = 0; y < h; ++y) std::fill(b->pixmap->Row(y), b->pixmap->Row(y) + w, 0xFF000000u);
  // Cairo must be told when pixels were written behind its back. Code here that writes through Row
  // follows the same rule, with a flush before reading what cairo may have drawn.
  cairo_surface_mark_dirty(b->pixmap->surface);
  return b;
}

}  // namespace

BitmapObj::~BitmapObj() {
  pixmap.reset();  // before the memory a wrapping surface points into
  // Matches the calloc in CreateDIBSection. Device bitmaps have no such block.
  if (dib && bits) std::free(bits);
}

// Brings changes the program made through its bits pointer into the surface, for rows y0 up to but
// not including y1. Call it before reading the surface. Device bitmaps have no caller memory, and
// wrapped sections share theirs with the surface, so both return at once.
void BitmapObj::SyncIn(int y0, int y1) {
  if (!dib || wrapsBits || !pixmap) return;
  if (rowsAsBits) {
    // A row is read again only when the caller's row differs from the
    // surface's: after each conversion and write-back the two are equal.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    const int from = std::max(y0, 0), to = std::min(y1, height);
    if (from >= to) return;
    cairo_surface_flush(pixmap->surface);
    bool any = false;
    for (int y = from; y < to; ++y) {
      const BYTE* src = CallerRow(y);
      if (std::memcmp(src, pixmap->Row(y), rowBytes) == 0) continue;
      std::memcpy(pixmap->Row(y), src, rowBytes);
      any = true;
    }
    if (any) cairo_surface_mark_dirty(pixmap->surface);
    return;
  }
  // Only rows the caller changed since the last conversion are read again,
  // so drawing from a large DIB section costs a comparison, not a conversion.
  size_t rowBytes = static_cast<size_t>(bitsStride);
  size_t total = rowBytes * static_cast<size_t>(height);
  // The mirror is a copy of the caller's bytes as last converted. A wrong size means that no
  // conversion has happened yet, or that SetDIBColorTable emptied it.
  bool fresh = mirror.size() != total;
  if (fresh) mirror.assign(bits, bits + total);
  DibFormat f = FormatOf(*this);
  bool any = false;
  if (fresh) {
    // The whole mirror was just filled, so every row must be converted as well. Otherwise rows
    // outside the request would match the mirror later and stay unread.
    y0 = 0;
    y1 = height;
  }
  for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
    // y is a picture row while the bytes lie in memory order, so for bottom-up sections the offset
    // runs the other way.
    size_t off = static_cast<size_t>(f.MemoryRow(y)) * rowBytes;
    if (!fresh && std::memcmp(bits + off, mirror.data() + off, rowBytes) == 0) continue;
    if (!fresh) std::memcpy(mirror.data() + off, bits + off, rowBytes);
    if (!any) cairo_surface_flush(pixmap->surface);
    any = true;
    ReadDibRow(f, bits, y, pixmap->Row(y));
  }
  if (any) cairo_surface_mark_dirty(pixmap->surface);
}

// Carries drawing from the surface back to the caller's memory; call it after writing to the
// surface. Rows that were not passed in keep their old bytes, except when the mirror has to be
// built.
void BitmapObj::SyncOut(int y0, int y1) {
  if (!dib || wrapsBits || !pixmap) return;
  cairo_surface_flush(pixmap->surface);
  if (rowsAsBits) {
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y)
      std::memcpy(CallerRow(y), pixmap->Row(y), rowBytes);
    return;
  }
  DibFormat f = FormatOf(*this);
  size_t rowBytes = static_cast<size_t>(bitsStride);
  size_t total = rowBytes * static_cast<size_t>(height);
  if (mirror.size() != total) {
    // Without a complete mirror all rows are written, so that the copy taken at the end describes
    // the entire bitmap.
    y0 = 0;
    y1 = height;
  }
  for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
    WriteDibRow(f, bits, y, pixmap->Row(y));
    size_t off = static_cast<size_t>(f.MemoryRow(y)) * rowBytes;
    // Recording the written bytes stops the next SyncIn from seeing them as the caller's change.
    // In a 5-bit channel a drawn 200 is stored as 25 and would be read back as 206; with the
    // mirror updated, the surface keeps 200.
    if (mirror.size() == total) std::memcpy(mirror.data() + off, bits + off, rowBytes);
  }
  if (mirror.size() != total) mirror.assign(bits, bits + total);
}

}  // namespace sonvera::gdi

using namespace sonvera::gdi;

// ---- creation ----

HBITMAP CreateBitmap(int w, int h, UINT planes, UINT bpp, const void* bits) {
  if (planes != 1 || !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) ||
      !SizeOk(w, h, static_cast<int>(bpp))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An empty bitmap is not an error: the caller gets the default bitmap's handle, as
  // CreateCompatibleBitmap also does.
  if (w == 0 || h == 0) return DefaultBitmap();
  auto b = NewBitmap(w, h, static_cast<int>(bpp), bpp == 1);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HBITMAP hb = static_cast<HBITMAP>(Register(b));
  // SetBitmapBits works on a handle, so registering comes first. For 10 by 4 pixels at 1 bit the
  // size is 2 * 4 = 8 bytes.
  if (hb && bits) SetBitmapBits(hb, static_cast<DWORD>(((w * static_cast<int>(bpp) + 15) / 16) * 2 * h), bits);
  return hb;
}

HBITMAP CreateBitmapIndirect(const BITMAP* bm) {
  if (!bm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // bmWidthBytes is not consulted, so the rows behind bmBits must be padded to 16 bits.
  return CreateBitmap(bm->bmWidth, bm->bmHeight, bm->bmPlanes, bm->bmBitsPixel, bm->bmBits);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int w, int h) {
  auto d = LookupDc(dc);
  if (!d) return nullptr;
  if (!SizeOk(w, h, 32)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (w == 0 || h == 0) return DefaultBitmap();
  // Compatible with what is selected: a fresh memory DC holds a 1-bit bitmap.
  bool mono = false;
  // Thus a bitmap is monochrome when the memory DC's selected one is, and 32-bit in all other
  // cases.
  if (d->target == DcObj::Memory)
    if (auto cur = LookupAs<BitmapObj>(d->st.bitmap, Kind::Bitmap)) mono = cur->mono;
  auto b = NewBitmap(w, h, mono ? 1 : 32, mono);
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return static_cast<HBITMAP>(Register(b));
}

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bitsOut, HANDLE section, DWORD) {
  // Cleared first so that each failure below leaves the caller with null instead of a stale
  // pointer.
  if (bitsOut) *bitsOut = nullptr;
  HPALETTE pal = nullptr;
  // The DC matters just for its palette. With DIB_RGB_COLORS it is not looked up, so it may be
  // null.
  if (usage == DIB_PAL_COLORS) {
    auto d = LookupDc(dc);
    if (!d) return nullptr;
    pal = d->st.palette;
  }
  DibFormat f;
  if (!ParseDibInfo(info, usage, pal, f)) return nullptr;
  if (section) {
    // Sections over file mappings are not available here.
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (!SizeOk(f.width, f.height, f.bpp)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto b = std::make_shared<BitmapObj>();
  b->width = f.width;
  b->height = f.height;
  b->bpp = f.bpp;
  b->dib = true;
  b->topDown = f.topDown;
  b->compression = f.compression;
  for (int i = 0; i < 3; ++i) b->masks[i] = f.masks[i];
  b->palette = f.palette;
  b->bitsStride = f.stride;
  size_t bytes = static_cast<size_t>(f.stride) * static_cast<size_t>(f.height);
  // Zeroed memory straight from the allocator: large blocks come as fresh
  // zero pages, not cleared by hand, and most callers write them whole.
  b->bits = static_cast<BYTE*>(std::calloc(bytes ? bytes : 1, 1));
  if (!b->bits) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  bool plain32 = f.bpp == 32 && (f.compression == BI_RGB || (f.masks[0] == 0xFF0000 && f.masks[1] == 0xFF00 &&
                                                             f.masks[2] == 0xFF));
  // Sharing memory needs rows that run downwards, as cairo's do. Bottom-up sections with the same
  // pixel layout get a separate surface and plain row copies through rowsAsBits.
  if (plain32 && f.topDown) {
    // The caller's memory is the surface itself.
    b->wrapsBits = true;
    b->pixmap = std::make_unique<Pixmap>();
    b->pixmap->Wrap(cairo_image_surface_create_for_data(b->bits, CAIRO_FORMAT_ARGB32, f.width, f.height, f.stride));
  } else {
    // A new image surface is all zero, as cairo documents.
    b->pixmap = std::make_unique<Pixmap>();
    b->pixmap->Wrap(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, f.width, f.height));
    if (plain32) {
      // All-zero bits are all-zero pixels: the two already agree.
      b->rowsAsBits = true;
    } else {
      // Zero bits are not zero pixels in the other formats: with a palette they mean entry 0,
      // whatever its colour. This first conversion also fills the mirror.
      b->SyncIn();
    }
  }
  if (!b->pixmap->surface || cairo_surface_status(b->pixmap->surface) != CAIRO_STATUS_SUCCESS) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HBITMAP h = static_cast<HBITMAP>(Register(b));
  // The memory belongs to the bitmap object and is freed by its destructor, so the caller must not
  // free it or use it after that.
  if (h && bitsOut) *bitsOut = b->bits;
  return h;
}

// The header gives the new bitmap's size, while info describes the layout of the bits passed in.
// Without a DC the result is monochrome.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage) {
  if (!header) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  int w = header->biWidth, h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  HBITMAP bm = dc ? CreateCompatibleBitmap(dc, w, h) : CreateBitmap(w, h, 1, 1, nullptr);
  if (!bm) return nullptr;
  if ((init & CBM_INIT) && bits && info) {
    // No lines copied counts as failure, and the new bitmap is deleted so that it does not leak.
    if (!SetDIBits(dc, bm, 0, static_cast<UINT>(h), bits, info, usage)) {
      DeleteObject(bm);
      return nullptr;
    }
  }
  return bm;
}

// ---- bits ----

LONG GetBitmapBits(HBITMAP hb, LONG size, LPVOID out) {
  auto b = LookupAs<BitmapObj>(hb, Kind::Bitmap);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  DibFormat f = DdbFormat(*b);
  LONG total = f.stride * f.height;
  // A null buffer asks for the size needed.
  if (!out) return total;
  if (size <= 0) return 0;
  b->SyncIn();
  cairo_surface_flush(b->pixmap->surface);
  // Whole rows are copied: a 10-byte buffer with a stride of 4 receives 2 rows, and the result is
  // 8.
  int rows = std::min(f.height, static_cast<int>(size / f.stride));
  std::vector<BYTE> tmp(static_cast<size_t>(f.stride) * static_cast<size_t>(f.height));
  for (int y = 0; y < rows; ++y) {
    if (b->mono) {
      std::vector<uint32_t> row(b->pixmap->Row(y), b->pixmap->Row(y) + f.width);
      // Any colour but black becomes white before the palette search. Otherwise a dark grey would
      // be nearer to black and come out as 0.
      for (auto& p : row) p = (p & 0xFFFFFF) ? 0xFFFFFFFFu : 0xFF000000u;
      WriteDibRow(f, tmp.data(), y, row.data());
    } else {
      WriteDibRow(f, tmp.data(), y, b->pixmap->Row(y));
    }
  }
  LONG n = std::min(size, static_cast<LONG>(rows * f.stride));
  std::memcpy(out, tmp.data(), static_cast<size_t>(n));
  return n;
}

LONG SetBitmapBits(HBITMAP hb, DWORD size, const void* in) {
  auto b = LookupAs<BitmapObj>(hb, Kind::Bitmap);
  // Stock bitmaps are shared, so writing to them is refused here and in SetDIBits.
  if (!b || b->stock) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!in) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DibFormat f = DdbFormat(*b);
  // A trailing partial row in the input is ignored, and the return value counts just the bytes
  // used.
  int rows = std::min(f.height, static_cast<int>(size / static_cast<DWORD>(f.stride)));
  for (int y = 0; y < rows; ++y) ReadDibRow(f, static_cast<const BYTE*>(in), y, b->pixmap->Row(y));
  cairo_surface_mark_dirty(b->pixmap->surface);
  // For a DIB section the caller's memory has to follow the new pixels; for a device bitmap this
  // does nothing.
  b->SyncOut();
  return rows * f.stride;
}

BOOL GetBitmapDimensionEx(HBITMAP hb, LPSIZE size) {
  if (!LookupAs<BitmapObj>(hb, Kind::Bitmap) || !size) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *size = SIZE{0, 0};
  return TRUE;
}

// Works in three ways: a biBitCount of 0 asks for the bitmap's format, null bits complete the
// header and colour table, and otherwise scan lines are converted to the requested format.
int GetDIBits(HDC dc, HBITMAP hb, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage) {
  auto d = LookupDc(dc);
  if (!d) return 0;
  auto b = LookupAs<BitmapObj>(hb, Kind::Bitmap);
  if (!b || !info) {
    SetLastError(b ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (h.biBitCount == 0) {
    // The bitmap's own format, without bits.
    h.biWidth = b->width;
    h.biHeight = b->topDown ? -b->height : b->height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(b->bpp);
    h.biCompression = b->dib ? b->compression : (b->bpp == 16 ? BI_BITFIELDS : BI_RGB);
    h.biSizeImage = static_cast<DWORD>(DibStride(b->width, b->bpp) * b->height);
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return b->height ? 1 : 0;
  }
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  if (height == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int bpp = h.biBitCount;
  // The table has to be in place before ParseDibInfo, which reads it back as the palette that
  // WriteDibRow matches against. All 2^bpp entries are written, so the caller needs room for 256
  // at 8 bits.
  if (bpp <= 8 && usage == DIB_RGB_COLORS && (h.biClrUsed == 0 || b->dib)) {
    // A section's own colours fit only when the depth is the same; otherwise the indexes would
    // mean something else, and the default table is used.
    std::vector<RGBQUAD> table = b->dib && b->bpp == bpp ? b->palette : DefaultColorTable(bpp, b->mono);
    size_t n = size_t(1) << bpp;
    for (size_t i = 0; i < n; ++i) info->bmiColors[i] = i < table.size() ? table[i] : RGBQUAD{0, 0, 0, 0};
  }
  if (bpp == 16 && h.biCompression == BI_BITFIELDS) {
    DWORD* m = reinterpret_cast<DWORD*>(info->bmiColors);
    // Masks left at zero are filled with 5-6-5, while masks the caller supplied are respected.
    if (!m[0] && !m[1] && !m[2]) {
      m[0] = 0xF800;
      m[1] = 0x07E0;
      m[2] = 0x001F;
    }
  }
  DibFormat f;
  if (!ParseDibInfo(info, usage, d->st.palette, f)) return 0;
  if (!h.biSizeImage) h.biSizeImage = static_cast<DWORD>(f.stride * f.height);
  if (!bits) return static_cast<int>(std::min<UINT>(lines, static_cast<UINT>(b->height)));
  b->SyncIn();
  cairo_surface_flush(b->pixmap->surface);
  // Scan line i counts from the bottom of the picture for bottom-up DIBs;
  // the caller's buffer starts with scan line `start`.
  int copied = 0;
  std::vector<uint32_t> row(static_cast<size_t>(f.width), 0xFF000000u);
  // Each scan line is converted as a picture of one row. The loop computes its address and
  // orientation itself, so the flipping in MemoryRow must not happen a second time.
  DibFormat one = f;
  one.topDown = true;
  one.height = 1;
  for (UINT i = 0; i < lines; ++i) {
    int scan = static_cast<int>(start + i);
    if (scan >= f.height) break;
    int picY = f.topDown ? scan : f.height - 1 - scan;
    std::fill(row.begin(), row.end(), 0xFF000000u);
    if (picY < b->height)
      std::copy(b->pixmap->Row(picY), b->pixmap->Row(picY) + std::min(f.width, b->width), row.begin());
    WriteDibRow(one, static_cast<BYTE*>(bits) + static_cast<ptrdiff_t>(i) * f.stride, 0, row.data());
    ++copied;
  }
  return copied;
}

int SetDIBits(HDC dc, HBITMAP hb, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  auto b = LookupAs<BitmapObj>(hb, Kind::Bitmap);
  if (!b || b->stock) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  HPALETTE pal = nullptr;
  if (usage == DIB_PAL_COLORS) {
    auto d = LookupDc(dc);
    if (!d) return 0;
    pal = d->st.palette;
  }
  DibFormat f;
  if (!bits || !ParseDibInfo(info, usage, pal, f)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // SyncOut writes whole rows back, so changes the program made in its memory must be read first
  // or they would be lost.
  b->SyncIn();
  cairo_surface_flush(b->pixmap->surface);
  std::vector<uint32_t> row(static_cast<size_t>(f.width));
  int copied = 0;
  DibFormat one = f;
  one.topDown = true;
  one.height = 1;
  for (UINT i = 0; i < lines; ++i) {
    int scan = static_cast<int>(start + i);
    if (scan >= f.height) break;
    int dstY = f.topDown ? scan : f.height - 1 - scan;
    // The source may be taller than the bitmap. Scan lines that fall outside are skipped and not
    // counted in the result.
    if (dstY < 0 || dstY >= b->height) continue;
    ReadDibRow(one, static_cast<const BYTE*>(bits) + static_cast<ptrdiff_t>(i) * f.stride, 0, row.data());
    uint32_t* dst = b->pixmap->Row(dstY);
    // A monochrome bitmap must hold just its two colours, so each pixel is reduced on the way in.
    for (int x = 0; x < std::min(f.width, b->width); ++x) dst[x] = b->mono ? MonoOf(row[x]) : row[x];
    ++copied;
  }
  cairo_surface_mark_dirty(b->pixmap->surface);
  b->SyncOut();
  return copied;
}

UINT GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors) {
  auto d = LookupDc(dc);
  if (!d) return 0;
  auto b = LookupAs<BitmapObj>(d->st.bitmap, Kind::Bitmap);
  if (!b || !b->dib || b->bpp > 8 || !colors) return 0;
  UINT n = static_cast<UINT>(b->palette.size());
  if (start >= n) return 0;
  // Subtracting first avoids overflow in start + count. With 16 entries, start 10 and count 20
  // give 6.
  UINT c = std::min(count, n - start);
  std::copy(b->palette.begin() + start, b->palette.begin() + start + c, colors);
  return c;
}

UINT SetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colors) {
  auto d = LookupDc(dc);
  if (!d) return 0;
  auto b = LookupAs<BitmapObj>(d->st.bitmap, Kind::Bitmap);
  if (!b || !b->dib || b->bpp > 8 || !colors) return 0;
  UINT n = static_cast<UINT>(b->palette.size());
  if (start >= n) return 0;
  UINT c = std::min(count, n - start);
  // Entries are replaced in place and the table does not grow. The stored indexes stay the same,
  // so existing pixels change colour.
  std::copy(colors, colors + c, b->palette.begin() + start);
  b->mirror.clear();  // every pixel is read again through the new table
  return c;
}

// ---- pixels ----

COLORREF GetPixel(HDC dc, int x, int y) {
  auto d = LookupDc(dc);
  if (!d) return CLR_INVALID;
  Target t;
  if (!t.Open(d)) return CLR_INVALID;
  POINT p = t.ToSurface(x, y);
  // The clip test must come before the row access, because it keeps the point within the pixels
  // that may be indexed. A clipped point returns CLR_INVALID, as a bad DC does.
  if (!t.clip.Contains(p.x, p.y)) return CLR_INVALID;
  return ColorOf(t.pix->Row(p.y)[p.x]);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) {
  auto d = LookupDc(dc);
  if (!d) return CLR_INVALID;
  Target t;
  if (!t.Open(d)) return CLR_INVALID;
  POINT p = t.ToSurface(x, y);
  if (!t.clip.Contains(p.x, p.y)) return CLR_INVALID;
  // Fix may alter the pixel for the target, so the colour returned below is the one stored, which
  // can differ from c.
  uint32_t px = t.Fix(PixelOf(c));
  t.pix->Row(p.y)[p.x] = px;
  // The row range is half-open, as in SyncIn and SyncOut, so y to y + 1 reports this single row as
  // changed.
  t.Wrote(p.y, p.y + 1);
  return ColorOf(px);
}

// Does the same work as SetPixel, so a point outside the clip gives FALSE.
BOOL SetPixelV(HDC dc, int x, int y, COLORREF c) { return SetPixel(dc, x, y, c) != CLR_INVALID ? TRUE : FALSE; }
