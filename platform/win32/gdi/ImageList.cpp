// Image lists: the images live in two device bitmaps of the list (32-bit
// colour, straight alpha, and a 1-bit mask where 1 is transparent), four
// images to a row. Drawing composes each pixel (image or per-pixel alpha,
// mask, overlay, blend, state, background) premultiplied and lays it over
// the destination.
//
// Lock order: the drag state, then a list's mutex, then the GDI table.

#include "platform/win32/gdi/ImageList.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/detail/Dib.h"
#include "platform/win32/gdi/detail/Icon.h"
#include "platform/win32/user/Paint.h"
#include "platform/win32/user/SystemMetrics.h"

using namespace sonvera::win32;
using namespace sonvera::gdi;

namespace {

// Growing a list adds rows and never changes the width, so image i keeps its place in the grid.
// Origin and Reserve both count on this.
constexpr int kColumns = 4;

// The methods take no lock: callers hold m while they work on a list that others can reach.
// `color` and `mask` are GDI handles the list owns; `colorObj` and `maskObj` refer to the same two
// bitmaps for direct access to their pixels, so each pair must be replaced together.
struct ImageListObj {
  std::mutex m;
  int cx = 0, cy = 0;
  UINT flags = 0;
  int grow = 4;
  int count = 0, capacity = 0;
  HBITMAP color = nullptr, mask = nullptr;
  std::shared_ptr<BitmapObj> colorObj, maskObj;
  // Sized by capacity, not count, so a slot past the last image can be filled before count is
  // raised.
  std::vector<bool> alpha;  // per image: drawn with its alpha channel
  COLORREF bk = CLR_NONE;
  // Image index per overlay number, -1 for none. Numbers 1 to 15 are used; 0 in a draw style means
  // no overlay.
  int overlays[16];

  ImageListObj() { std::fill(std::begin(overlays), std::end(overlays), -1); }
  ~ImageListObj() {
    colorObj.reset();
    maskObj.reset();
    if (color) DeleteObject(color);
    if (mask) DeleteObject(mask);
  }
  bool HasMask() const { return (flags & ILC_MASK) != 0; }
  // The colour bits of the flags are the depth itself, so ILC_COLOR32 (0x20) gives 32. No colour
  // bits at all means 4 bits per pixel.
  int Depth() const {
    UINT d = flags & 0xFE;
    if (d == ILC_COLORDDB) return 24;  // the display's depth, without alpha
    return d == 0 ? 4 : static_cast<int>(d);
  }
  // Upper-left corner of image i in both bitmaps. With 16 x 16 images, image 6 is in column 2, row
  // 1, so at (32, 16).
  POINT Origin(int i) const { return POINT{(i % kColumns) * cx, (i / kColumns) * cy}; }
  // A reference straight into the bitmap's memory, without a range check: i must be below
  // capacity, not merely below count. After writing through it, call Dirty.
  uint32_t& C(int i, int x, int y) {
    POINT o = Origin(i);
    return colorObj->pixmap->Row(o.y + y)[o.x + x];
  }
  // The mask bit (1: transparent); lists without a mask have none.
  bool M(int i, int x, int y) const {
    if (!maskObj) return false;
    POINT o = Origin(i);
    return (maskObj->pixmap->Row(o.y + y)[o.x + x] & 0xFFFFFF) != 0;
  }
  // The 1-bit mask is held in 32-bit pixels: white stands for 1 and black for 0, both with full
  // alpha. That is why M tests just the low 24 bits.
  void SetM(int i, int x, int y, bool v) {
    if (!maskObj) return;
    POINT o = Origin(i);
    maskObj->pixmap->Row(o.y + y)[o.x + x] = v ? 0xFFFFFFFFu : 0xFF000000u;
  }
  // Cairo does not notice writes made directly to a surface's memory, so each batch of C and SetM
  // calls ends with this.
  void Dirty() {
    if (colorObj) cairo_surface_mark_dirty(colorObj->pixmap->surface);
    if (maskObj) cairo_surface_mark_dirty(maskObj->pixmap->surface);
  }

  // Makes room for n images without touching count. Growth is by at least `grow` slots, rounded up
  // to whole rows: capacity 4 with grow 1 and n 5 gives 5, then 8. The new bitmaps are complete
  // before the old ones go, so a failure leaves the list as it was. Success with growth replaces
  // both handles, so earlier values of `color` and `mask` are dead.
  bool Reserve(int n) {
    if (n <= capacity) return true;
    int cap = std::max(n, capacity + std::max(grow, 1));
    cap = (cap + kColumns - 1) / kColumns * kColumns;
    int rows = cap / kColumns;
    HBITMAP nc = CreateBitmap(kColumns * cx, rows * cy, 1, 32, nullptr);
    HBITMAP nm = HasMask() ? CreateBitmap(kColumns * cx, rows * cy, 1, 1, nullptr) : nullptr;
    auto nco = LookupAs<BitmapObj>(nc, Kind::Bitmap);
    auto nmo = nm ? LookupAs<BitmapObj>(nm, Kind::Bitmap) : nullptr;
    if (!nco || (HasMask() && !nmo)) {
      if (nc) DeleteObject(nc);
      if (nm) DeleteObject(nm);
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    // The grid keeps its width, so the old rows carry over as they are.
    int oldRows = capacity / kColumns * cy;
    // A list with capacity 0 has no bitmaps yet; oldRows is then 0 and the null objects are not
    // touched. Mask rows are copied at 4 bytes a pixel like the colours, because they are stored
    // that way.
    for (int y = 0; y < oldRows; ++y) {
      std::memcpy(nco->pixmap->Row(y), colorObj->pixmap->Row(y), static_cast<size_t>(kColumns) * cx * 4);
      if (nmo) std::memcpy(nmo->pixmap->Row(y), maskObj->pixmap->Row(y), static_cast<size_t>(kColumns) * cx * 4);
    }
    colorObj.reset();
    maskObj.reset();
    if (color) DeleteObject(color);
    if (mask) DeleteObject(mask);
    color = nc;
    mask = nm;
    colorObj = nco;
    maskObj = nmo;
    capacity = cap;
    alpha.resize(static_cast<size_t>(cap), false);
    Dirty();
    return true;
  }

  // With a mask the slot becomes fully transparent. Without one there is nothing to mark it so,
  // and Raw shows the zeros as opaque black.
  void Blank(int i) {
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) {
        C(i, x, y) = 0;
        SetM(i, x, y, true);
      }
    alpha[static_cast<size_t>(i)] = false;
  }

  // Works on slots rather than images: either index may lie past count as long as it is below
  // capacity, which the swap in ImageList_Copy uses.
  void CopyImage(int to, int from) {
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) {
        C(to, x, y) = C(from, x, y);
        SetM(to, x, y, M(from, x, y));
      }
    alpha[static_cast<size_t>(to)] = alpha[static_cast<size_t>(from)];
  }
};

// Built on first use, and the one place that maps HIMAGELIST handles to lists.
UserHandleTable<ImageListObj>& Lists() {
  static UserHandleTable<ImageListObj> table(0x5);
  return table;
}

// The returned shared_ptr keeps the list alive for the rest of the call, even if another thread
// destroys the handle meanwhile. The list is not locked yet.
std::shared_ptr<ImageListObj> Find(HIMAGELIST h) {
  auto l = Lists().Get(h);
  if (!l) SetLastError(ERROR_INVALID_HANDLE);
  return l;
}

// Colours as a list of that depth keeps them.
class Reducer {
 public:
  explicit Reducer(int depth) : depth_(depth) {
    // Depths up to 8 match against a colour table; 16, 24 and 32 are computed and leave table_
    // empty.
    if (depth <= 8) table_ = DefaultColorTable(depth, false);
  }
  // Below 32 bits the result has alpha 255 whatever came in, so in such lists transparency rests
  // on the mask alone.
  uint32_t operator()(uint32_t p) {
    if (depth_ == 32) return p;
    uint32_t rgb = p & 0xFFFFFF;
    if (depth_ == 24) return 0xFF000000u | rgb;
    if (depth_ == 16) {
      // Keeps the top 5 bits and repeats the highest 3 in the gap, so black and white stay exact:
      // 255 gives 248 | 7 = 255, and 200 gives 200 | 6 = 206. Green gets 5 bits as well.
      auto five = [](uint32_t v) { return ((v >> 3) << 3) | (v >> 5); };
      return 0xFF000000u | (five((rgb >> 16) & 0xFF) << 16) | (five((rgb >> 8) & 0xFF) << 8) | five(rgb & 0xFF);
    }
    // Images tend to repeat few colours, so the search through the table runs once per distinct
    // colour.
    auto it = cache_.find(rgb);
    if (it != cache_.end()) return it->second;
    long best = -1;
    uint32_t out = 0xFF000000u;
    for (const RGBQUAD& q : table_) {
      long dr = static_cast<long>((rgb >> 16) & 0xFF) - q.rgbRed, dg = static_cast<long>((rgb >> 8) & 0xFF) - q.rgbGreen,
           db = static_cast<long>(rgb & 0xFF) - q.rgbBlue;
      long d = dr * dr + dg * dg + db * db;
      // best is -1 until the first entry is measured. The strict comparison lets the earlier table
      // entry win a tie.
      if (best < 0 || d < best) {
        best = d;
        out = 0xFF000000u | (static_cast<uint32_t>(q.rgbRed) << 16) | (static_cast<uint32_t>(q.rgbGreen) << 8) |
              q.rgbBlue;
      }
    }
    cache_.emplace(rgb, out);
    return out;
  }

 private:
  int depth_;
  std::vector<RGBQUAD> table_;
  std::map<uint32_t, uint32_t> cache_;
};

// Copies a bitmap into a packed array of w x h pixels, so callers can work on it without holding
// the bitmap. It sets no error itself; StoreImages does that for the colour bitmap.
bool ReadPixels(HBITMAP hb, int& w, int& h, int& bpp, std::vector<uint32_t>& px) {
  auto b = LookupAs<BitmapObj>(hb, Kind::Bitmap);
  if (!b || !b->pixmap) return false;
  b->SyncIn();
  // Cairo may still have drawing pending; it must reach memory before the rows are read directly.
  cairo_surface_flush(b->pixmap->surface);
  w = b->width;
  h = b->height;
  bpp = b->mono ? 1 : b->bpp;
  px.resize(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) std::memcpy(&px[static_cast<size_t>(y) * w], b->pixmap->Row(y), static_cast<size_t>(w) * 4);
  return true;
}

// Stores images from a bitmap (and a mask bitmap, or a mask colour) at
// index `at` onwards; `n` images, or as many as the bitmap is wide.
bool StoreImages(ImageListObj& l, int at, int n, HBITMAP image, HBITMAP mask, const COLORREF* maskColor) {
  int w = 0, h = 0, bpp = 0, mw = 0, mh = 0, mbpp = 0;
  std::vector<uint32_t> px, mp;
  if (!ReadPixels(image, w, h, bpp, px)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // A mask that cannot be read counts as no mask, and the images are then stored as not masked.
  bool useMask = l.HasMask() && mask && ReadPixels(mask, mw, mh, mbpp, mp);
  if (n < 0) n = std::max(1, w / l.cx);
  // Room is made before the first pixel is stored. count is left alone: the callers that append
  // raise it after success, so a failed call adds no images.
  if (!l.Reserve(at + n)) return false;
  Reducer reduce(l.Depth());
  uint32_t key = 0;
  // CLR_DEFAULT takes the bitmap's upper-left pixel as the transparent colour. Alpha is cut off on
  // both sides, so the comparison is by colour only.
  if (maskColor) key = *maskColor == CLR_DEFAULT ? (px.empty() ? 0 : px[0] & 0xFFFFFF) : PixelOf(*maskColor) & 0xFFFFFF;
  for (int k = 0; k < n; ++k) {
    int i = at + k;
    std::vector<uint32_t> colors;
    for (int y = 0; y < l.cy; ++y)
      for (int x = 0; x < l.cx; ++x) {
        int sx = k * l.cx + x;
        // A bitmap narrower or lower than the image leaves pixels uncovered: with cx 16 and a
        // width of 10, columns 10 to 15 are outside. They read as 0 and, where a mask or mask
        // colour is used, become transparent.
        bool inside = sx < w && y < h;
        uint32_t c = inside ? px[static_cast<size_t>(y) * w + sx] : 0;
        bool m = false;
        if (l.HasMask()) {
          if (maskColor)
            m = !inside || (c & 0xFFFFFF) == key;
          else if (useMask)
            m = !(sx < mw && y < mh) || (MonoOf(mp[static_cast<size_t>(y) * mw + sx]) & 0xFFFFFF) != 0;
        }
        // AddMasked blacks out what the mask hides, as comctl32 does.
        if (maskColor && m) c &= 0xFF000000u;
        // Bitmaps of other depths have no alpha channel, so the top byte is set to opaque instead
        // of being taken over.
        if (bpp != 32) c |= 0xFF000000u;
        c = reduce(c);
        l.C(i, x, y) = c;
        l.SetM(i, x, y, m);
        colors.push_back(c);
      }
    // Per-pixel alpha needs a 32-bit list, a 32-bit bitmap and alpha values that pass
    // HasRealAlpha. It is decided per image, so one strip can hold both kinds.
    l.alpha[static_cast<size_t>(i)] = l.Depth() == 32 && bpp == 32 && HasRealAlpha(colors);
  }
  l.Dirty();
  return true;
}

// Stores premultiplied pixels (cx x cy) as image i.
void StoreComposed(ImageListObj& l, int i, const std::vector<uint32_t>& pm) {
  Reducer reduce(l.Depth());
  bool partial = false;
  // One pixel with alpha strictly between 0 and 255 makes the whole picture an alpha image; with
  // just 0 and 255, the mask can say it all.
  for (uint32_t p : pm) partial = partial || ((p >> 24) != 0 && (p >> 24) != 255);
  for (int y = 0; y < l.cy; ++y)
    for (int x = 0; x < l.cx; ++x) {
      uint32_t p = pm[static_cast<size_t>(y) * l.cx + x];
      bool clear = (p >> 24) == 0;
      uint32_t c = clear ? 0 : Unpremultiply(p);
      // Where alpha cannot be kept or is not needed, a pixel that is not fully clear becomes fully
      // opaque. In a 24-bit list, a pixel of alpha 128 is stored at its unpremultiplied colour
      // with alpha 255.
      if (!partial || l.Depth() != 32) c = clear ? 0 : (c | 0xFF000000u);
      l.C(i, x, y) = reduce(c);
      // Set from the coverage before reduction, since the Reducer may have turned a clear pixel
      // into opaque black.
      l.SetM(i, x, y, clear);
    }
  l.alpha[static_cast<size_t>(i)] = partial && l.Depth() == 32;
  l.Dirty();
}

// What stays the same for all pixels of one drawing. Resolve fills it once, so Compose has no
// defaults left to look up.
struct DrawSpec {
  UINT style = ILD_NORMAL;
  COLORREF bk = CLR_NONE;   // resolved: CLR_NONE or a colour
  COLORREF fg = CLR_NONE;   // blend colour, CLR_NONE: the destination
  int blend = 0;            // 0, 64 or 128 of 255
  DWORD state = ILS_NORMAL;
  DWORD frame = 255;
  int overlay = -1;         // image index
  COLORREF text = 0, back = RGB(255, 255, 255);  // the DC's colours (ILD_MASK)
};

// Turns CLR_DEFAULT colours and the overlay number into final values. It reads the list's
// background, overlays and count, so the list must be locked.
DrawSpec Resolve(const ImageListObj& l, COLORREF rgbBk, COLORREF rgbFg, UINT style, DWORD state, DWORD frame) {
  DrawSpec s;
  s.style = style;
  s.bk = rgbBk == CLR_DEFAULT ? l.bk : rgbBk;
  // A background shows just through a list's mask: without a mask, or with ILD_TRANSPARENT, it is
  // dropped even if the caller named a colour.
  if ((style & ILD_TRANSPARENT) || !l.HasMask()) s.bk = CLR_NONE;
  // When both blend bits are set, ILD_BLEND50 wins.
  s.blend = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
  s.fg = rgbFg == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : rgbFg;
  s.state = state;
  // Scale needs a factor of at most 255; a larger one could carry from one channel into the next.
  s.frame = std::min<DWORD>(frame, 255);
  // The overlay number sits in bits 8 to 11 of the style: 0x0200 is overlay 2. The index behind it
  // is checked against count again, because images can be removed after the overlay was set.
  int ov = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
  if (ov > 0 && ov < 16 && l.overlays[ov] >= 0 && l.overlays[ov] < l.count) s.overlay = l.overlays[ov];
  return s;
}

// Multiplies all four channels by k / 255, rounded: 200 with k 128 is (25600 + 127) / 255 = 100.
// On a premultiplied pixel this changes the opacity and keeps the colour.
uint32_t Scale(uint32_t p, uint32_t k) {
  uint32_t r = 0;
  for (int sh = 0; sh < 32; sh += 8) r |= ((((p >> sh) & 0xFF) * k + 127) / 255) << sh;
  return r;
}

// The image's own pixel, premultiplied, its mask or alpha as coverage.
uint32_t Raw(ImageListObj& l, int i, int x, int y, UINT style) {
  // ILD_IMAGE shows the bare colour, opaque. Otherwise an alpha image uses its alpha and ignores
  // the mask, and other images are either opaque or absent.
  uint32_t c = l.C(i, x, y);
  if (l.alpha[static_cast<size_t>(i)] && !(style & ILD_IMAGE)) return Premultiply(c);
  if (l.M(i, x, y) && !(style & ILD_IMAGE)) return 0;
  return 0xFF000000u | (c & 0xFFFFFF);
}

// The order matters: overlay first, so that blend, saturation and fading affect it along with the
// image; the background last, so that they leave it alone. The list must be locked and (x, y) must
// lie within the image.
uint32_t Compose(ImageListObj& l, int i, int x, int y, const DrawSpec& s) {
  // ILD_MASK draws the mask as a monochrome bitmap would be drawn: bits of 1 in the DC's
  // background colour, bits of 0 in its text colour. The other effects do not apply.
  if (s.style & ILD_MASK) return PixelOf(l.M(i, x, y) ? s.back : s.text);
  uint32_t p = Raw(l, i, x, y, s.style);
  if (s.overlay >= 0) p = Over(Raw(l, s.overlay, x, y, ILD_TRANSPARENT), p);
  if (s.blend) {
    uint32_t a = p >> 24;
    // Blending with the destination needs no destination pixel here: the image just gets thinner.
    // ILD_BLEND50 leaves 127 / 255 of its coverage, and the final Over lets the rest show through.
    if (s.fg == CLR_NONE) {
      p = Scale(p, 255 - s.blend);
    } else {
      // The blend colour is brought to the pixel's own coverage first, so transparent pixels stay
      // transparent. Opaque 200 blended at 64 with 0 gives (200 * 191 + 127) / 255 = 150.
      uint32_t fg = Scale(PixelOf(s.fg) & 0xFFFFFF, a) | (a << 24);
      uint32_t mix = 0;
      for (int sh = 0; sh < 24; sh += 8) {
        uint32_t v = (((p >> sh) & 0xFF) * (255 - s.blend) + ((fg >> sh) & 0xFF) * s.blend + 127) / 255;
        mix |= v << sh;
      }
      p = (a << 24) | mix;
    }
  }
  if (s.state & ILS_SATURATE) {
    // The weights add up to 100, so the grey never exceeds the largest channel and the pixel stays
    // validly premultiplied. (200, 100, 50) becomes 12450 / 100 = 124.
    uint32_t g = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
    p = (p & 0xFF000000u) | (g << 16) | (g << 8) | g;
  }
  if (s.state & ILS_ALPHA) p = Scale(p, s.frame);
  if (s.bk != CLR_NONE) p = Over(p, PixelOf(s.bk));
  return p;
}

// The common path of all the drawing calls. The list stays locked until the last pixel is written,
// so no other call can replace its bitmaps in between.
BOOL DrawImpl(const IMAGELISTDRAWPARAMS& p) {
  auto l = Find(p.himl);
  if (!l) return FALSE;
  auto d = LookupDc(p.hdcDst);
  if (!d) return FALSE;
  std::lock_guard<std::mutex> g(l->m);
  if (p.i < 0 || p.i >= l->count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool scale = (p.fStyle & ILD_SCALE) != 0;
  // ILD_SCALE stretches the whole image, so the source offset applies only without it.
  int xb = scale ? 0 : std::clamp(p.xBitmap, 0, l->cx), yb = scale ? 0 : std::clamp(p.yBitmap, 0, l->cy);
  // A size of 0 or less means the image's own. Unscaled drawing is then cut at the image's edge:
  // cx 16 with xBitmap 4 leaves a width of 12.
  int w = p.cx > 0 ? p.cx : l->cx, h = p.cy > 0 ? p.cy : l->cy;
  if (!scale) {
    w = std::min(w, l->cx - xb);
    h = std::min(h, l->cy - yb);
  }
  // Nothing left to draw is not an error.
  if (w <= 0 || h <= 0) return TRUE;
  DrawSpec s = Resolve(*l, p.rgbBk, p.rgbFg, p.fStyle, p.fState, (p.fState & ILS_ALPHA) ? p.Frame : 255);
  s.text = d->st.textColor;
  s.back = d->st.bkColor;
  Target t;
  if (!t.Open(d)) return d->target == DcObj::Info ? FALSE : TRUE;
  // Source positions are measured from this full rectangle, not from the clipped pieces, so a
  // partly covered image shows the right part in each piece.
  RECT area = t.ToSurface(RECT{p.x, p.y, p.x + w, p.y + h});
  Rgn vis = t.clip.Intersect(Rgn(area));
  // The ternary raster code is the third byte of dwRop: SRCCOPY, 0x00CC0020, gives 0xCC.
  uint8_t rop = static_cast<uint8_t>(p.dwRop >> 16);
  for (const RECT& r : vis.Rects()) {
    for (int py = r.top; py < r.bottom; ++py) {
      // Nearest pixel, rounded down: an image 16 high drawn 32 high takes destination row 5 from 5
      // * 16 / 32 = row 2. The product is 64-bit so that large sizes do not overflow.
      int iy = scale ? static_cast<int>(static_cast<int64_t>(py - area.top) * l->cy / h) : yb + (py - area.top);
      uint32_t* row = t.pix->Row(py);
      for (int px = r.left; px < r.right; ++px) {
        int ix = scale ? static_cast<int>(static_cast<int64_t>(px - area.left) * l->cx / w) : xb + (px - area.left);
        uint32_t src = Compose(*l, p.i, ix, iy, s);
        uint32_t out;
        // The raster operation has no notion of coverage, so it applies to fully opaque pixels;
        // all others are laid over the destination as usual.
        if ((p.fStyle & ILD_ROP) && (src >> 24) == 255)
          out = 0xFF000000u | (Rop3(rop, 0, src, row[px]) & 0xFFFFFF);
        else
          out = Over(src, row[px]);
        row[px] = t.Fix(out);
      }
    }
    t.Wrote(r.top, r.bottom);
  }
  return TRUE;
}

}  // namespace

// ---- lists ----

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow) {
  // The size limit also bounds the grid: four images of 4096 make a bitmap 16384 wide.
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096 || initial < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto l = std::make_shared<ImageListObj>();
  l->cx = cx;
  l->cy = cy;
  l->flags = flags;
  l->grow = std::max(grow, 1);
  // At least one slot is reserved even for an initial count of 0, so a new list has its bitmaps
  // from the start.
  if (!l->Reserve(std::max(initial, 1))) return nullptr;
  // If the table takes no entry, the shared_ptr is the last owner and its destructor deletes the
  // bitmaps.
  HIMAGELIST h = static_cast<HIMAGELIST>(Lists().Add(l));
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
  if (!himl) return FALSE;
  return Lists().Remove(himl) ? TRUE : FALSE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST himl) {
  auto l = Find(himl);
  if (!l) return nullptr;
  std::lock_guard<std::mutex> g(l->m);
  HIMAGELIST h = ImageList_Create(l->cx, l->cy, l->flags, std::max(l->count, 1), l->grow);
  auto n = Lists().Get(h);
  if (!n) return nullptr;
  // ImageList_Create sized the copy by count, but the rows below are copied by capacity, so it has
  // to grow to the source's capacity first.
  n->Reserve(l->capacity);
  for (int y = 0; y < l->capacity / kColumns * l->cy; ++y) {
    std::memcpy(n->colorObj->pixmap->Row(y), l->colorObj->pixmap->Row(y), static_cast<size_t>(kColumns) * l->cx * 4);
    if (n->maskObj)
      std::memcpy(n->maskObj->pixmap->Row(y), l->maskObj->pixmap->Row(y), static_cast<size_t>(kColumns) * l->cx * 4);
  }
  n->count = l->count;
  n->alpha = l->alpha;
  n->bk = l->bk;
  std::copy(std::begin(l->overlays), std::end(l->overlays), std::begin(n->overlays));
  n->Dirty();
  return h;
}

int ImageList_GetImageCount(HIMAGELIST himl) {
  auto l = Find(himl);
  if (!l) return 0;
  std::lock_guard<std::mutex> g(l->m);
  return l->count;
}

// Shrinking just lowers count and leaves the pixels where they are; growing adds blank images for
// ImageList_Replace to fill.
BOOL ImageList_SetImageCount(HIMAGELIST himl, UINT count) {
  auto l = Find(himl);
  if (!l) return FALSE;
  std::lock_guard<std::mutex> g(l->m);
  if (count > 0xFFFF || !l->Reserve(static_cast<int>(count))) return FALSE;
  // The new slots may still hold pixels of images removed earlier, so they are cleared before they
  // become visible.
  for (int i = l->count; i < static_cast<int>(count); ++i) l->Blank(i);
  l->count = static_cast<int>(count);
  l->Dirty();
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  auto l = Find(himl);
  if (!l || !cx || !cy) return FALSE;
  *cx = l->cx;
  *cy = l->cy;
  return TRUE;
}

// Throws away all images and overlays, since the grid cannot be carried over to another cell size.
// The background colour stays.
BOOL ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy) {
  auto l = Find(himl);
  if (!l) return FALSE;
  if (cx <= 0 || cy <= 0 || cx > 4096 || cy > 4096) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> g(l->m);
  l->colorObj.reset();
  l->maskObj.reset();
  if (l->color) DeleteObject(l->color);
  if (l->mask) DeleteObject(l->mask);
  l->color = l->mask = nullptr;
  l->cx = cx;
  l->cy = cy;
  // With capacity 0, Reserve starts afresh and copies no rows of the old size.
  l->count = l->capacity = 0;
  l->alpha.clear();
  std::fill(std::begin(l->overlays), std::end(l->overlays), -1);
  return l->Reserve(1) ? TRUE : FALSE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF bk) {
  auto l = Find(himl);
  if (!l) return CLR_NONE;
  std::lock_guard<std::mutex> g(l->m);
  COLORREF old = l->bk;
  l->bk = bk;
  return old;
}

COLORREF ImageList_GetBkColor(HIMAGELIST himl) {
  auto l = Find(himl);
  if (!l) return CLR_NONE;
  std::lock_guard<std::mutex> g(l->m);
  return l->bk;
}

// ---- images ----

int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask) {
  auto l = Find(himl);
  if (!l) return -1;
  std::lock_guard<std::mutex> g(l->m);
  int at = l->count;
  int w = 0;
  BITMAP bm{};
  if (!GetObjectW(image, sizeof(bm), &bm)) return -1;
  w = bm.bmWidth;
  // As many whole images as the bitmap is wide, but at least one: a width of 100 with cx 16 gives
  // 6, and the last 4 columns are left out.
  int n = std::max(1, w / l->cx);
  if (!StoreImages(*l, at, n, image, mask, nullptr)) return -1;
  l->count += n;
  return at;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF maskColor) {
  auto l = Find(himl);
  if (!l) return -1;
  std::lock_guard<std::mutex> g(l->m);
  BITMAP bm{};
  if (!GetObjectW(image, sizeof(bm), &bm)) return -1;
  int at = l->count, n = std::max(1, static_cast<int>(bm.bmWidth) / l->cx);
  if (!StoreImages(*l, at, n, image, nullptr, &maskColor)) return -1;
  l->count += n;
  return at;
}

// Stores one image, from the bitmap's left edge, even if the bitmap holds several.
BOOL ImageList_Replace(HIMAGELIST himl, int i, HBITMAP image, HBITMAP mask) {
  auto l = Find(himl);
  if (!l) return FALSE;
  std::lock_guard<std::mutex> g(l->m);
  if (i < 0 || i >= l->count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return StoreImages(*l, i, 1, image, mask, nullptr) ? TRUE : FALSE;
}

// Replaces image i or, with -1, appends one; the icon is scaled to the list's size first. The
// result is the index used, or -1.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon) {
  auto l = Find(himl);
  if (!l) return -1;
  auto ic = LookupIcon(icon);
  if (!ic) return -1;
  std::lock_guard<std::mutex> g(l->m);
  if (i < -1 || i >= l->count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  int at = i == -1 ? l->count : i;
  if (!l->Reserve(at + 1)) return -1;
  auto px = ScalePixels(ic->px, l->cx, l->cy);
  std::vector<uint32_t> pm(static_cast<size_t>(l->cx) * l->cy);
  for (int y = 0; y < l->cy; ++y)
    for (int x = 0; x < l->cx; ++x) pm[static_cast<size_t>(y) * l->cx + x] = px->Premultiplied(x, y);
  StoreComposed(*l, at, pm);
  // StoreComposed left the clear pixels black, and this list has no mask to hide them. They are
  // laid over the background colour, or black for CLR_NONE. An alpha image is skipped because its
  // alpha already says what is transparent.
  if (!l->HasMask()) {
    // Without a mask the transparent parts show the background colour.
    for (int y = 0; y < l->cy; ++y)
      for (int x = 0; x < l->cx; ++x) {
        uint32_t p = pm[static_cast<size_t>(y) * l->cx + x];
        if (!l->alpha[static_cast<size_t>(at)])
          l->C(at, x, y) = 0xFF000000u | (Over(p, PixelOf(l->bk == CLR_NONE ? RGB(0, 0, 0) : l->bk)) & 0xFFFFFF);
      }
    l->Dirty();
  }
  if (i == -1) ++l->count;
  return at;
}

int ImageList_AddIcon(HIMAGELIST himl, HICON icon) { return ImageList_ReplaceIcon(himl, -1, icon); }

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
  auto l = Find(himl);
  if (!l) return FALSE;
  std::lock_guard<std::mutex> g(l->m);
  // Only count is reset; the bitmaps and the capacity stay for the next images.
  if (i == -1) {
    l->count = 0;
    return TRUE;
  }
  if (i < 0 || i >= l->count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Closes the gap from the front, so each image is read before it is overwritten. Indices above i
  // drop by one: removing 1 of 4 moves 2 to 1 and 3 to 2.
  for (int k = i; k + 1 < l->count; ++k) l->CopyImage(k, k + 1);
  --l->count;
  l->Dirty();
  return TRUE;
}

BOOL ImageList_RemoveAll(HIMAGELIST himl) { return ImageList_Remove(himl, -1); }

BOOL ImageList_SetOverlayImage(HIMAGELIST himl, int image, int overlay) {
  auto l = Find(himl);
  if (!l) return FALSE;
  std::lock_guard<std::mutex> g(l->m);
  if (overlay < 1 || overlay > 15 || image < 0 || image >= l->count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  l->overlays[overlay] = image;
  return TRUE;
}

// ---- drawing ----

BOOL ImageList_DrawIndirect(IMAGELISTDRAWPARAMS* params) {
  if (!params || params->cbSize < offsetof(IMAGELISTDRAWPARAMS, fState)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  IMAGELISTDRAWPARAMS p = *params;
  // The shorter form of the structure ends before these fields, so they get neutral values.
  if (params->cbSize < sizeof(IMAGELISTDRAWPARAMS)) {
    p.fState = ILS_NORMAL;
    p.Frame = 0;
    p.crEffect = 0;
  }
  return DrawImpl(p);
}

BOOL ImageList_DrawEx(HIMAGELIST himl, int i, HDC dc, int x, int y, int cx, int cy, COLORREF rgbBk, COLORREF rgbFg,
                      UINT style) {
  IMAGELISTDRAWPARAMS p{};
  p.cbSize = sizeof(p);
  p.himl = himl;
  p.i = i;
  p.hdcDst = dc;
  p.x = x;
  p.y = y;
  p.cx = cx;
  p.cy = cy;
  p.rgbBk = rgbBk;
  p.rgbFg = rgbFg;
  p.fStyle = style;
  // With ILD_ROP in the style, this makes the operation a plain copy.
  p.dwRop = SRCCOPY;
  return DrawImpl(p);
}

BOOL ImageList_Draw(HIMAGELIST himl, int i, HDC dc, int x, int y, UINT style) {
  return ImageList_DrawEx(himl, i, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

HICON ImageList_GetIcon(HIMAGELIST himl, int i, UINT flags) {
  auto l = Find(himl);
  if (!l) return nullptr;
  std::lock_guard<std::mutex> g(l->m);
  if (i < 0 || i >= l->count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // ILD_MASK is removed because the picture itself is needed. The list's background colour still
  // counts: unless the flags hold ILD_TRANSPARENT, an icon from a list with a mask and a
  // background comes out filled.
  DrawSpec s = Resolve(*l, CLR_DEFAULT, CLR_DEFAULT, flags & ~ILD_MASK, ILS_NORMAL, 255);
  auto px = std::make_shared<IconPixels>();
  px->width = l->cx;
  px->height = l->cy;
  px->color.resize(static_cast<size_t>(l->cx) * l->cy);
  px->mask.resize(px->color.size());
  for (int y = 0; y < l->cy; ++y)
    for (int x = 0; x < l->cx; ++x) {
      uint32_t p = Compose(*l, i, x, y, s);
      size_t k = static_cast<size_t>(y) * l->cx + x;
      px->color[k] = Unpremultiply(p);
      px->mask[k] = (p >> 24) == 0 ? 1 : 0;
    }
  px->alpha = HasRealAlpha(px->color);
  // Without real alpha, the mask alone decides: transparent pixels become 0, which leaves the
  // screen unchanged in an XOR, and the others become opaque.
  if (!px->alpha)
    for (size_t k = 0; k < px->color.size(); ++k) px->color[k] = px->mask[k] ? 0 : (px->color[k] | 0xFF000000u);
  // The hotspot is the centre: (16, 16) for a 32 x 32 image.
  return NewIcon(px, true, POINT{l->cx / 2, l->cy / 2});
}

BOOL ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* info) {
  auto l = Find(himl);
  if (!l) return FALSE;
  std::lock_guard<std::mutex> g(l->m);
  if (!info || i < 0 || i >= l->count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  POINT o = l->Origin(i);
  // These are the list's own handles, not copies: the caller must not delete them, and they end
  // when the list grows, changes its icon size or is destroyed.
  info->hbmImage = l->color;
  info->hbmMask = l->mask;
  info->Unused1 = info->Unused2 = 0;
  info->rcImage = RECT{o.x, o.y, o.x + l->cx, o.y + l->cy};
  return TRUE;
}

BOOL ImageList_Copy(HIMAGELIST dst, int iDst, HIMAGELIST src, int iSrc, UINT flags) {
  // Windows copies only within one list.
  if (dst != src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto l = Find(dst);
  if (!l) return FALSE;
  std::lock_guard<std::mutex> g(l->m);
  if (iDst < 0 || iSrc < 0 || iDst >= l->count || iSrc >= l->count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (iDst == iSrc) return TRUE;
  if (flags & ILCF_SWAP) {
    // The slot past the last image holds one side while they trade places.
    if (!l->Reserve(l->count + 1)) return FALSE;
    // count is not raised, so the borrowed slot never becomes an image and its leftover pixels do
    // no harm.
    l->CopyImage(l->count, iDst);
    l->CopyImage(iDst, iSrc);
    l->CopyImage(iSrc, l->count);
  } else {
    l->CopyImage(iDst, iSrc);
  }
  l->Dirty();
  return TRUE;
}

HIMAGELIST ImageList_Merge(HIMAGELIST himl1, int i1, HIMAGELIST himl2, int i2, int dx, int dy) {
  auto a = Find(himl1), b = Find(himl2);
  if (!a || !b) return nullptr;
  std::unique_lock<std::mutex> ga(a->m, std::defer_lock), gb(b->m, std::defer_lock);
  // std::mutex cannot be locked twice by one thread, so a merge within one list takes it once. For
  // two lists std::lock avoids a deadlock with a merge that names them the other way round.
  if (a == b)
    ga.lock();
  else
    std::lock(ga, gb);
  if (i1 < 0 || i1 >= a->count || i2 < 0 || i2 >= b->count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // The smallest rectangle, in the first image's coordinates, that holds both. Two 16 x 16 images
  // with dx 8 and dy -4 give (0, -4) to (24, 16), a result of 24 x 20.
  RECT u{std::min(0, dx), std::min(0, dy), std::max(a->cx, dx + b->cx), std::max(a->cy, dy + b->cy)};
  int w = u.right - u.left, h = u.bottom - u.top;
  std::vector<uint32_t> pm(static_cast<size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The same pixel as each image sees it. In that example, result pixel (8, 0) is (8, -4) in
      // the first image, so outside it, and (0, 0) in the second.
      int ax = x + u.left, ay = y + u.top, bx = ax - dx, by = ay - dy;
      uint32_t p = 0;
      if (ax >= 0 && ay >= 0 && ax < a->cx && ay < a->cy) p = Raw(*a, i1, ax, ay, ILD_TRANSPARENT);
      if (bx >= 0 && by >= 0 && bx < b->cx && by < b->cy) p = Over(Raw(*b, i2, bx, by, ILD_TRANSPARENT), p);
      pm[static_cast<size_t>(y) * w + x] = p;
    }
  // The result takes the deeper of the two colour formats, and a mask in any case, because the
  // corners neither image covers must stay transparent.
  UINT flags = (a->flags & ~0xFEu) | ILC_MASK | std::max(a->flags & 0xFEu, b->flags & 0xFEu);
  auto n = std::make_shared<ImageListObj>();
  n->cx = w;
  n->cy = h;
  n->flags = flags;
  n->grow = 1;
  if (!n->Reserve(1)) return nullptr;
  StoreComposed(*n, 0, pm);
  n->count = 1;
  return static_cast<HIMAGELIST>(Lists().Add(n));
}

// ---- dragging ----

namespace {

// The one drag of the process, guarded by m. While `shown` is true, saveDc holds the window pixels
// that were under the image at savedAt; hiding depends on that.
struct DragState {
  std::mutex m;
  HIMAGELIST list = nullptr;  // our own one-image copy
  POINT hot{0, 0};
  HWND lock = nullptr;
  bool entered = false;
  bool shown = false;  // drawn on the window now
  POINT pos{0, 0};
  POINT savedAt{0, 0};
  HDC saveDc = nullptr;
  HBITMAP save = nullptr;
  HGDIOBJ saveOld = nullptr;
  int w = 0, h = 0;
};

DragState& Drag() {
  static DragState d;
  return d;
}

// Puts the saved pixels back at savedAt, not at pos, which may have moved on. Calling it while
// nothing is shown does nothing. Like the other functions ending in Locked, it expects d.m to be
// held.
void HideLocked(DragState& d) {
  if (!d.shown) return;
  HDC wdc = GetWindowDC(d.lock);
  if (wdc) {
    BitBlt(wdc, d.savedAt.x, d.savedAt.y, d.w, d.h, d.saveDc, 0, 0, SRCCOPY);
    ReleaseDC(d.lock, wdc);
  }
  d.shown = false;
}

void ShowLocked(DragState& d) {
  if (d.shown || !d.entered) return;
  HDC wdc = GetWindowDC(d.lock);
  if (!wdc) return;
  // The hotspot lies on the pointer: pos (100, 80) with hotspot (8, 8) puts the corner at (92,
  // 72). The pixels there must be saved before the image is drawn, or hiding would bring the image
  // back.
  d.savedAt = POINT{d.pos.x - d.hot.x, d.pos.y - d.hot.y};
  BitBlt(d.saveDc, 0, 0, d.w, d.h, wdc, d.savedAt.x, d.savedAt.y, SRCCOPY);
  ImageList_Draw(d.list, 0, wdc, d.savedAt.x, d.savedAt.y, ILD_TRANSPARENT);
  ReleaseDC(d.lock, wdc);
  d.shown = true;
}

void EndDragLocked(DragState& d) {
  // Has to come first, as it still needs the window, the saved pixels and their DC.
  HideLocked(d);
  d.entered = false;
  d.lock = nullptr;
  if (d.saveDc) {
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back in
    // first.
    SelectObject(d.saveDc, d.saveOld);
    DeleteDC(d.saveDc);
    DeleteObject(d.save);
  }
  d.saveDc = nullptr;
  d.save = nullptr;
  if (d.list) ImageList_Destroy(d.list);
  d.list = nullptr;
}

}  // namespace

// Prepares the drag with a one-image copy, so later changes to the source list do not affect it.
// Nothing appears until ImageList_DragEnter.
BOOL ImageList_BeginDrag(HIMAGELIST track, int i, int dxHotspot, int dyHotspot) {
  auto l = Find(track);
  if (!l) return FALSE;
  HIMAGELIST copy = nullptr;
  int w = 0, h = 0;
  {
    std::lock_guard<std::mutex> g(l->m);
    if (i < 0 || i >= l->count) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    w = l->cx;
    h = l->cy;
    // The copy gets a mask even if the source has none, so that clear pixels can be recorded.
    copy = ImageList_Create(w, h, l->flags | ILC_MASK, 1, 1);
    auto c = Lists().Get(copy);
    if (!c) return FALSE;
    std::vector<uint32_t> pm(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pm[static_cast<size_t>(y) * w + x] = Raw(*l, i, x, y, ILD_TRANSPARENT);
    StoreComposed(*c, 0, pm);
    c->count = 1;
  }
  // The list's mutex has been released by now. Taking the drag state while holding it would turn
  // the lock order round.
  DragState& d = Drag();
  std::lock_guard<std::mutex> g(d.m);
  // A drag still under way is ended here, which also frees its list and its saved pixels.
  EndDragLocked(d);
  d.list = copy;
  d.hot = POINT{dxHotspot, dyHotspot};
  d.w = w;
  d.h = h;
  d.saveDc = CreateCompatibleDC(nullptr);
  d.save = CreateBitmap(w, h, 1, 32, nullptr);
  d.saveOld = SelectObject(d.saveDc, d.save);
  return TRUE;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y) {
  DragState& d = Drag();
  std::lock_guard<std::mutex> g(d.m);
  if (!d.list) return FALSE;
  // The image must leave the old window before `lock` is overwritten, since HideLocked restores to
  // that window.
  if (d.entered) HideLocked(d);
  d.lock = lock;
  d.entered = true;
  d.pos = POINT{x, y};
  ShowLocked(d);
  return TRUE;
}

BOOL ImageList_DragMove(int x, int y) {
  DragState& d = Drag();
  std::lock_guard<std::mutex> g(d.m);
  if (!d.list) return FALSE;
  // An image hidden by ImageList_DragShowNolock stays hidden while the position is still followed.
  bool wasShown = d.shown;
  HideLocked(d);
  d.pos = POINT{x, y};
  if (wasShown) ShowLocked(d);
  return TRUE;
}

// Keeps the drag image, so ImageList_DragEnter can show it again on this or another window. The
// window argument is not used.
BOOL ImageList_DragLeave(HWND) {
  DragState& d = Drag();
  std::lock_guard<std::mutex> g(d.m);
  HideLocked(d);
  d.entered = false;
  d.lock = nullptr;
  return TRUE;
}

// Showing has an effect only between ImageList_DragEnter and ImageList_DragLeave; the return value
// does not tell whether anything was drawn.
BOOL ImageList_DragShowNolock(BOOL show) {
  DragState& d = Drag();
  std::lock_guard<std::mutex> g(d.m);
  if (!d.list) return FALSE;
  if (show)
    ShowLocked(d);
  else
    HideLocked(d);
  return TRUE;
}

void ImageList_EndDrag() {
  DragState& d = Drag();
  std::lock_guard<std::mutex> g(d.m);
  EndDragLocked(d);
}

// The list still belongs to the drag: the caller must not destroy it, and the handle ends with
// ImageList_EndDrag or the next successful ImageList_BeginDrag.
HIMAGELIST ImageList_GetDragImage(POINT* pt, POINT* hotspot) {
  DragState& d = Drag();
  std::lock_guard<std::mutex> g(d.m);
  if (!d.list) return nullptr;
  if (pt) *pt = d.pos;
  if (hotspot) *hotspot = d.hot;
  return d.list;
}
