// Start-up, bitmaps and their pixels: creation, files and streams, pixel
// access, LockBits with format conversion, RotateFlip, cloning, saving.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/com/Stream.h"
#include "platform/gdiplus/detail/Codecs.h"
#include "platform/gdiplus/detail/Objects.h"
#include "platform/win32/files/PathMapping.h"
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Dc.h"

using namespace Gdiplus;

namespace sonvera::gdiplus {
namespace {
// Guards the count, the next token and the token list, which change together.
std::mutex startMutex;
int startCount = 0;
// Starts at 1, so the first token handed out is not 0.
ULONG_PTR nextToken = 1;
std::vector<ULONG_PTR> liveTokens;
}  // namespace

// True while at least one start-up has not been shut down. The lock covers just this reading, not
// the work the caller does afterwards.
bool Started() {
  std::lock_guard<std::mutex> lock(startMutex);
  return startCount > 0;
}

// With m a scale by 2 and other a shift by 10, x = 1 becomes (1 + 10) * 2 = 22 when prepended and
// 1 * 2 + 10 = 12 when appended.
void Multiply(cairo_matrix_t& m, const cairo_matrix_t& other, MatrixOrder order) {
  cairo_matrix_t r;
  // cairo_matrix_multiply(r, a, b) applies a first, then b.
  if (order == MatrixOrderPrepend)
    cairo_matrix_multiply(&r, &other, &m);
  else
    cairo_matrix_multiply(&r, &m, &other);
  m = r;
}

}  // namespace sonvera::gdiplus

using sonvera::gdiplus::Premultiply;
using sonvera::gdiplus::Unpremultiply;

namespace Gdiplus {

// Each successful call counts once and gets a token of its own, so it needs its own
// GdiplusShutdown. The arguments are checked before the lock, so a refused call changes no shared
// state.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3) return UnsupportedGdiplusVersion;
  // Without the background thread the caller must take the hooks.
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) {
    // There is no background thread to hook into: the hook merely clears the token and the unhook
    // does nothing, so callers that insist on them still work.
    output->NotificationHook = [](ULONG_PTR* t) -> Status {
      if (t) *t = 0;
      return Ok;
    };
    output->NotificationUnhook = [](ULONG_PTR) {};
  }
  std::lock_guard<std::mutex> lock(sonvera::gdiplus::startMutex);
  ++sonvera::gdiplus::startCount;
  *token = sonvera::gdiplus::nextToken++;
  sonvera::gdiplus::liveTokens.push_back(*token);
  return Ok;
}

void GdiplusShutdown(ULONG_PTR token) {
  std::lock_guard<std::mutex> lock(sonvera::gdiplus::startMutex);
  auto& live = sonvera::gdiplus::liveTokens;
  auto it = std::find(live.begin(), live.end(), token);
  // An unknown token, or one used before, is ignored, which keeps the count equal to the number of
  // live tokens.
  if (it == live.end()) return;
  live.erase(it);
  --sonvera::gdiplus::startCount;
}

// Works out all edges before it writes `c`, so `c` may be the same object as `a` or `b`. (0, 0,
// 10, 10) and (5, 5, 10, 10) give (5, 5, 5, 5); rectangles that only touch give an empty one and
// false.
bool Rect::Intersect(Rect& c, const Rect& a, const Rect& b) {
  INT l = std::max(a.X, b.X), t = std::max(a.Y, b.Y);
  INT r = std::min(a.GetRight(), b.GetRight()), btm = std::min(a.GetBottom(), b.GetBottom());
  c = Rect(l, t, r - l, btm - t);
  if (c.IsEmptyArea()) {
    // Resets the result, so a negative width or height from rectangles lying apart does not reach
    // the caller.
    c = Rect();
    return false;
  }
  return true;
}

bool RectF::Intersect(RectF& c, const RectF& a, const RectF& b) {
  REAL l = std::max(a.X, b.X), t = std::max(a.Y, b.Y);
  REAL r = std::min(a.GetRight(), b.GetRight()), btm = std::min(a.GetBottom(), b.GetBottom());
  c = RectF(l, t, r - l, btm - t);
  if (c.IsEmptyArea()) {
    c = RectF();
    return false;
  }
  return true;
}

}  // namespace Gdiplus

// ---- GpImage ----

ImageData::~ImageData() { ReleaseSurface(); }

// Setting the pointer to null lets Surface() make a new one on demand, and lets this be called
// repeatedly.
void ImageData::ReleaseSurface() {
  if (surface) cairo_surface_destroy(surface);
  surface = nullptr;
}

// Sets up px, the premultiplied pixels cairo draws on, and for formats with HasStraight() also
// `straight`, the exact unmultiplied values. straightNewer and pxNewer tell which of the two is
// ahead; pxExact tells that px is just `straight` premultiplied.
bool ImageData::Init(int w, int h, PixelFormat f, bool clear) {
  // The surface points straight into px, so it has to go before the buffer is resized.
  ReleaseSurface();
  width = w;
  height = h;
  // Set before Opaque() and HasStraight() are asked below, as both concern the format.
  format = f;
  size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  // Unfilled, the buffers' elements are left uninitialised (PixelBuffer).
  auto size = [&](sonvera::gdiplus::PixelBuffer& buffer, uint32_t fill) {
    if (clear) {
      buffer.assign(n, fill);
    } else {
      buffer.clear();
      buffer.resize(n);
    }
  };
  try {
    // Opaque formats start as solid black, the others as fully transparent.
    size(px, Opaque() ? 0xFF000000u : 0u);
    if (HasStraight())
      size(straight, 0);
    else
      straight.clear();
  } catch (const std::bad_alloc&) {
    // Leaves both buffers empty on failure, though width and height are already set, so the caller
    // has to discard the image, as NewBitmap does.
    px.clear();
    straight.clear();
    return false;
  }
  pxBase.clear();
  straightNewer = pxNewer = false;
  pxExact = true;
  return true;
}

// Brings px up to date after writes to `straight`. Drawing that is still only in px would be
// overwritten, so Surface() calls SyncStraight() first.
void ImageData::SyncPremul() {
  if (!HasStraight() || !straightNewer) return;
  sonvera::gdiplus::PremultiplyPixels(straight.data(), px.data(), px.size());
  // The snapshot described the old px and can no longer tell which pixels were drawn on.
  pxBase.clear();
  straightNewer = false;
  pxExact = true;
}

// Brings `straight` up to date after drawing. pxBase is px as it was before the drawing, and only
// pixels that differ from it are converted back.
void ImageData::SyncStraight() {
  if (!HasStraight() || !pxNewer) return;
  if (surface) cairo_surface_flush(surface);
  bool haveBase = pxBase.size() == px.size();
  for (size_t i = 0; i < px.size(); ++i) {
    // A pixel the drawing left alone keeps its exact straight value.
    if (haveBase && px[i] == pxBase[i]) continue;
    // Converting back loses precision at low alpha: 0x01502010 premultiplies to 0x01000000, and
    // its colour cannot be recovered. Hence the comparison above instead of converting everything.
    straight[i] = Unpremultiply(px[i]);
  }
  pxBase.clear();
  pxNewer = false;
}

// Pixel access needs no cairo flush: every drawing call ends with
// Drawn(), and Surface() marks the pixels dirty before cairo reads them.
uint32_t ImageData::GetArgb(int x, int y) {
  // The coordinates are not checked here; callers keep them inside the image.
  size_t i = static_cast<size_t>(y) * width + x;
  if (HasStraight()) {
    SyncStraight();
    return straight[i];
  }
  // The top byte of an opaque pixel carries no alpha for cairo, so it is forced to 255 instead of
  // being trusted.
  return Opaque() ? (px[i] | 0xFF000000u) : Unpremultiply(px[i]);
}

void ImageData::SetArgb(int x, int y, uint32_t c) {
  size_t i = static_cast<size_t>(y) * width + x;
  if (HasStraight()) {
    // Pending drawing is taken over first, otherwise a later sync could replace the new value with
    // one from px.
    SyncStraight();
    straight[i] = c;
    // px is now behind; SyncPremul() recalculates it when the surface or premultiplied rows are
    // next needed, not for each pixel set.
    straightNewer = true;
    return;
  }
  px[i] = Opaque() ? (c | 0xFF000000u) : Premultiply(c);
}

// With straight values kept, the result is calculated from them and not read from px, so px may
// stay out of date.
uint32_t ImageData::GetPremul(int x, int y) {
  size_t i = static_cast<size_t>(y) * width + x;
  if (HasStraight()) {
    SyncStraight();
    return Premultiply(straight[i]);
  }
  return Opaque() ? (px[i] | 0xFF000000u) : px[i];
}

void ImageData::SetPremul(int x, int y, uint32_t p) {
  if (HasStraight()) {
    // Stored by way of the straight value, so reading it back with GetPremul() may differ slightly
    // at low alpha.
    SetArgb(x, y, Unpremultiply(p));
    return;
  }
  size_t i = static_cast<size_t>(y) * width + x;
  px[i] = Opaque() ? (p | 0xFF000000u) : p;
}

// Hands out a surface that shares memory with px, so px must not be reallocated while it exists.
// The image keeps ownership; a caller that holds on to it takes its own reference.
cairo_surface_t* ImageData::Surface() {
  if (HasStraight()) {
    // The order matters: earlier drawing moves into `straight`, then px is rebuilt if pixels were
    // set since, and only then is the snapshot taken that the next SyncStraight() compares with.
    SyncStraight();
    SyncPremul();
    pxBase = px;
  }
  // Whoever holds the surface may draw into px.
  pxExact = false;
  if (!surface) {
    surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(px.data()),
                                                  Opaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height,
                                                  width * 4);
  } else {
    // Pixels may have been written behind cairo's back since the last use, so anything it has
    // cached must be dropped.
    cairo_surface_mark_dirty(surface);
  }
  return surface;
}

// To be called after each drawing into the surface. The conversion to straight values waits until
// they are needed or the surface is asked for again.
void ImageData::Drawn() {
  if (surface) cairo_surface_flush(surface);
  // cairo leaves the top byte of RGB24 pixels undefined, and here it must read as opaque.
  if (Opaque())
    for (auto& p : px) p |= 0xFF000000u;
  if (HasStraight()) pxNewer = true;
  pxExact = false;
}

// Returns the image's own rows if they hold exactly what a converted copy in format f would
// contain, otherwise null, and the caller then converts.
uint32_t* ImageData::RowsAs(PixelFormat f) {
  if (f == PixelFormat32bppPARGB) {
    if (format == PixelFormat32bppPARGB) return px.data();
    // After drawing, px may hold values that differ from `straight` premultiplied, so the rows
    // cannot stand in for a conversion.
    if (!HasStraight() || pxNewer) return nullptr;
    SyncPremul();
    return pxExact ? px.data() : nullptr;
  }
  if (f == PixelFormat32bppARGB && HasStraight()) {
    SyncStraight();
    return straight.data();
  }
  return nullptr;
}

namespace {

using namespace sonvera::gdiplus;

#define GP_CHECK(cond) \
  do {                 \
    if (!(cond)) return InvalidParameter; \
  } while (0)

bool SupportedFormat(PixelFormat f) {
  return f == PixelFormat32bppARGB || f == PixelFormat32bppPARGB || f == PixelFormat32bppRGB ||
         f == PixelFormat24bppRGB;
}

// On failure returns null and puts the reason in `st`; on success the caller owns the bitmap.
ImageData* NewBitmap(int w, int h, PixelFormat f, Status& st) {
  if (w <= 0 || h <= 0 || !SupportedFormat(f)) {
    st = InvalidParameter;
    return nullptr;
  }
  // Multiplied in 64 bits, so large sizes cannot wrap round. The limit of 2^28 pixels still admits
  // 16384 by 16384 and keeps px at 1 GiB or less.
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > (uint64_t(1) << 28)) {
    st = OutOfMemory;
    return nullptr;
  }
  auto* b = new (std::nothrow) ImageData;
  if (!b || !b->Init(w, h, f)) {
    delete b;
    st = OutOfMemory;
    return nullptr;
  }
  st = Ok;
  return b;
}

// Reads the whole file at once, so it is not held open while the image lives. An empty file
// returns Ok with no bytes.
Status ReadHostFile(const WCHAR* filename, std::vector<uint8_t>& bytes) {
  if (!filename || !*filename) return InvalidParameter;
  std::string host;
  if (!sonvera::win32::MapToHostPath(filename, sonvera::win32::MapPurpose::Existing, host)) return FileNotFound;
  FILE* f = std::fopen(host.c_str(), "rb");
  // errno is read directly after fopen, before another call can change it.
  if (!f) return errno == EACCES ? AccessDenied : FileNotFound;
  bytes.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
  // fread returns 0 both at the end and on an error, and ferror tells them apart; it has to be
  // asked before the file is closed.
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  return bad ? Win32Error : Ok;
}

// Reads from the current position to the end without rewinding, so the caller has to place the
// stream first.
Status ReadStream(IStream* stream, std::vector<uint8_t>& bytes) {
  if (!stream) return InvalidParameter;
  bytes.clear();
  uint8_t buf[65536];
  for (;;) {
    ULONG got = 0;
    HRESULT hr = stream->Read(buf, sizeof buf, &got);
    if (hr < 0) return Win32Error;
    // Appended before the end is tested, because the last read can return data together with
    // S_FALSE.
    bytes.insert(bytes.end(), buf, buf + got);
    if (got == 0 || hr == S_FALSE) break;
  }
  return Ok;
}

// A template so that the same code fills both a GpImage** and a GpBitmap**. The output is written
// only after decoding has succeeded.
template <class T>
Status LoadInto(const std::vector<uint8_t>& bytes, T** out) {
  auto* img = new (std::nothrow) ImageData;
  if (!img) return OutOfMemory;
  Status st = Decode(bytes, *img);
  if (st != Ok) {
    delete img;
    return st;
  }
  *out = img;
  return Ok;
}

// One pixel of a lock buffer row in format f to straight or premultiplied ARGB.
inline uint32_t ReadLockPixel(const uint8_t* row, int x, PixelFormat f) {
  switch (f) {
    case PixelFormat24bppRGB: {
      const uint8_t* p = row + x * 3;
      // 24-bit pixels are stored as blue, green, red: the bytes 1, 2, 3 give 0xFF030201.
      return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    case PixelFormat32bppRGB: {
      uint32_t v;
      std::memcpy(&v, row + x * 4, 4);
      return v | 0xFF000000u;
    }
    default: {
      uint32_t v;
      // Copied byte by byte because a caller's buffer need not be aligned to four bytes. The value
      // stays straight or premultiplied as the format says.
      std::memcpy(&v, row + x * 4, 4);
      return v;
    }
  }
}

// The counterpart of ReadLockPixel: 24-bit rows lose the alpha, and 32bppRGB rows get 255 in the
// unused byte.
inline void WriteLockPixel(uint8_t* row, int x, PixelFormat f, uint32_t v) {
  if (f == PixelFormat24bppRGB) {
    uint8_t* p = row + x * 3;
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    return;
  }
  if (f == PixelFormat32bppRGB) v |= 0xFF000000u;
  std::memcpy(row + x * 4, &v, 4);
}

}  // namespace

namespace Gdiplus::DllExports {

// Memory from here belongs to the caller and is given back with GdipFree, which uses the matching
// free.
void* GdipAlloc(size_t size) { return std::malloc(size); }
void GdipFree(void* ptr) { std::free(ptr); }

// Copies the pixels, so the caller's buffer is not needed afterwards. With a null scan0 the bitmap
// stays blank and the stride is not looked at.
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap) {
  GP_CHECK(bitmap);
  if (!Started()) return GdiplusNotInitialized;
  Status st;
  ImageData* b = NewBitmap(width, height, format, st);
  if (!b) return st;
  if (scan0) {
    int minStride = format == PixelFormat24bppRGB ? width * 3 : width * 4;
    // A row must hold all its pixels and be a multiple of 4 bytes long: five 24-bit pixels take 15
    // bytes, so the stride is at least 16. A negative stride is allowed for pictures stored
    // bottom-up.
    if (std::abs(stride) < minStride || (stride % 4) != 0) {
      delete b;
      return InvalidParameter;
    }
    for (int y = 0; y < height; ++y) {
      // scan0 is the top row in either direction; with a negative stride the following rows lie at
      // lower addresses.
      const uint8_t* row = scan0 + static_cast<ptrdiff_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        uint32_t v = ReadLockPixel(row, x, format);
        if (format == PixelFormat32bppPARGB)
          b->SetPremul(x, y, v);
        else
          b->SetArgb(x, y, v);
      }
    }
  }
  *bitmap = b;
  return Ok;
}

// Decodes everything up front from a copy in memory, so neither the path nor the file is needed
// later.
GpStatus GdipLoadImageFromFile(const WCHAR* filename, GpImage** image) {
  GP_CHECK(image && filename);
  if (!Started()) return GdiplusNotInitialized;
  std::vector<uint8_t> bytes;
  Status st = ReadHostFile(filename, bytes);
  if (st != Ok) return st;
  return LoadInto(bytes, image);
}

GpStatus GdipLoadImageFromStream(IStream* stream, GpImage** image) {
  GP_CHECK(image && stream);
  if (!Started()) return GdiplusNotInitialized;
  std::vector<uint8_t> bytes;
  Status st = ReadStream(stream, bytes);
  if (st != Ok) return st;
  return LoadInto(bytes, image);
}

GpStatus GdipCreateBitmapFromFile(const WCHAR* filename, GpBitmap** bitmap) {
  GP_CHECK(bitmap && filename);
  if (!Started()) return GdiplusNotInitialized;
  std::vector<uint8_t> bytes;
  Status st = ReadHostFile(filename, bytes);
  if (st != Ok) return st;
  return LoadInto(bytes, bitmap);
}

GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap) {
  GP_CHECK(bitmap && stream);
  if (!Started()) return GdiplusNotInitialized;
  std::vector<uint8_t> bytes;
  Status st = ReadStream(stream, bytes);
  if (st != Ok) return st;
  return LoadInto(bytes, bitmap);
}

// Always gives an opaque 32bppRGB bitmap; the palette argument is not used.
GpStatus GdipCreateBitmapFromHBITMAP(HBITMAP hbm, HPALETTE, GpBitmap** bitmap) {
  GP_CHECK(bitmap);
  if (!Started()) return GdiplusNotInitialized;
  BITMAP bm{};
  if (!hbm || GetObjectW(hbm, sizeof bm, &bm) != static_cast<int>(sizeof bm)) return InvalidParameter;
  int w = bm.bmWidth, h = std::abs(bm.bmHeight);
  Status st;
  ImageData* b = NewBitmap(w, h, PixelFormat32bppRGB, st);
  if (!b) return st;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  // A negative height asks GDI for rows from top to bottom, the order of px.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC dc = CreateCompatibleDC(nullptr);
  // GDI can write directly into px because a 32-bit row is exactly w * 4 bytes, with no padding
  // between rows.
  int rows = dc ? GetDIBits(dc, hbm, 0, h, b->px.data(), &info, DIB_RGB_COLORS) : 0;
  if (dc) DeleteDC(dc);
  if (rows != h) {
    delete b;
    return GenericError;
  }
  // The fourth byte of a BI_RGB pixel is not an alpha value, so it is set to opaque here.
  for (auto& p : b->px) p |= 0xFF000000u;
  *bitmap = b;
  return Ok;
}

// Lays the picture over the background colour and returns a 32-bit DIB section, which the caller
// owns and frees with DeleteObject.
GpStatus GdipCreateHBITMAPFromBitmap(GpBitmap* bitmapArg, HBITMAP* hbm, ARGB background) {
  ImageData* bitmap = Img(bitmapArg);
  GP_CHECK(bitmap && hbm);
  if (bitmap->locked) return WrongState;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = bitmap->width;
  info.bmiHeader.biHeight = -bitmap->height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP out = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!out || !bits) return GenericError;
  uint32_t bg = Premultiply(background);
  auto* dst = static_cast<uint32_t*>(bits);
  for (int y = 0; y < bitmap->height; ++y)
    for (int x = 0; x < bitmap->width; ++x) {
      uint32_t s = bitmap->GetPremul(x, y);
      uint32_t a = s >> 24, inv = 255 - a, r = 0;
      for (int sh = 0; sh < 32; sh += 8) {
        // Source over background with rounding. Half-transparent red 0x80800000 over opaque white
        // has inv = 127: red is 128 + 127 = 255, green and blue are 127, and alpha is 255, which
        // gives 0xFFFF7F7F.
        uint32_t c = ((s >> sh) & 0xFF) + (((bg >> sh) & 0xFF) * inv + 127) / 255;
        r |= std::min<uint32_t>(c, 255) << sh;
      }
      dst[static_cast<size_t>(y) * bitmap->width + x] = r;
    }
  *hbm = out;
  return Ok;
}

GpStatus GdipCloneBitmapAreaI(INT x, INT y, INT width, INT height, PixelFormat format, GpBitmap* srcArg,
                              GpBitmap** dst) {
  ImageData* src = Img(srcArg);
  GP_CHECK(src && dst);
  if (src->locked) return WrongState;
  if (format == PixelFormatDontCare) format = src->format;
  // The area must lie completely inside the source; it is refused, not cut down to fit.
  if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > src->width || y + height > src->height)
    return InvalidParameter;
  Status st;
  ImageData* b = NewBitmap(width, height, format, st);
  if (!b) return st;
  // Only the file format and the resolution go along with the pixels; lock state and drawing
  // surfaces do not.
  b->rawFormat = src->rawFormat;
  b->dpiX = src->dpiX;
  b->dpiY = src->dpiY;
  // Premultiplied sources copy premultiplied values, all others straight
  // ones, so a copy into the same format is exact.
  bool premul = src->format == PixelFormat32bppPARGB;
  for (int j = 0; j < height; ++j)
    for (int i = 0; i < width; ++i) {
      if (premul)
        b->SetPremul(i, j, src->GetPremul(x + i, y + j));
      else
        b->SetArgb(i, j, src->GetArgb(x + i, y + j));
    }
  *dst = b;
  return Ok;
}

GpStatus GdipCloneBitmapArea(REAL x, REAL y, REAL width, REAL height, PixelFormat format, GpBitmap* srcArg,
                             GpBitmap** dst) {
  ImageData* src = Img(srcArg);
  // Position and size are rounded separately, with halves away from zero: x = 0.5 and width = 2.5
  // give x = 1 and width = 3.
  return GdipCloneBitmapAreaI(static_cast<INT>(std::lround(x)), static_cast<INT>(std::lround(y)),
                              static_cast<INT>(std::lround(width)), static_cast<INT>(std::lround(height)), format,
                              src, dst);
}

GpStatus GdipCloneImage(GpImage* imageArg, GpImage** clone) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image && clone);
  GpBitmap* b = nullptr;
  Status st = GdipCloneBitmapAreaI(0, 0, image->width, image->height, image->format, image, &b);
  // `clone` is left untouched when copying fails, for instance because the image is locked.
  if (st == Ok) *clone = b;
  return st;
}

GpStatus GdipDisposeImage(GpImage* imageArg) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image);
  // A graphics made for this image still holds its pointer and must not be drawn on afterwards.
  delete image;
  return Ok;
}

GpStatus GdipGetImageWidth(GpImage* imageArg, UINT* width) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image && width);
  *width = static_cast<UINT>(image->width);
  return Ok;
}

GpStatus GdipGetImageHeight(GpImage* imageArg, UINT* height) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image && height);
  *height = static_cast<UINT>(image->height);
  return Ok;
}

GpStatus GdipGetImageDimension(GpImage* imageArg, REAL* width, REAL* height) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image && width && height);
  *width = static_cast<REAL>(image->width);
  *height = static_cast<REAL>(image->height);
  return Ok;
}

GpStatus GdipGetImageBounds(GpImage* imageArg, GpRectF* rect, GpUnit* unit) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image && rect && unit);
  *rect = RectF(0, 0, static_cast<REAL>(image->width), static_cast<REAL>(image->height));
  *unit = UnitPixel;
  return Ok;
}

GpStatus GdipGetImagePixelFormat(GpImage* imageArg, PixelFormat* format) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image && format);
  *format = image->format;
  return Ok;
}

GpStatus GdipGetImageRawFormat(GpImage* imageArg, GUID* format) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image && format);
  *format = image->rawFormat;
  return Ok;
}

GpStatus GdipGetImageType(GpImage* imageArg, ImageType* type) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image && type);
  *type = ImageTypeBitmap;
  return Ok;
}

GpStatus GdipGetImageHorizontalResolution(GpImage* imageArg, REAL* dpi) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image && dpi);
  *dpi = image->dpiX;
  return Ok;
}

GpStatus GdipGetImageVerticalResolution(GpImage* imageArg, REAL* dpi) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image && dpi);
  *dpi = image->dpiY;
  return Ok;
}

// Changes only the stated resolution, not the pixels; GdipDrawImage then draws at another size.
// Zero is refused because the drawing calls divide by these values.
GpStatus GdipBitmapSetResolution(GpBitmap* bitmapArg, REAL dpiX, REAL dpiY) {
  ImageData* bitmap = Img(bitmapArg);
  GP_CHECK(bitmap && dpiX > 0 && dpiY > 0);
  bitmap->dpiX = dpiX;
  bitmap->dpiY = dpiY;
  return Ok;
}

GpStatus GdipBitmapGetPixel(GpBitmap* bitmapArg, INT x, INT y, ARGB* color) {
  ImageData* bitmap = Img(bitmapArg);
  GP_CHECK(bitmap && color);
  // The range is tested here because GetArgb and SetArgb index the buffer without a check.
  if (x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return InvalidParameter;
  if (bitmap->locked) return WrongState;
  *color = bitmap->GetArgb(x, y);
  return Ok;
}

GpStatus GdipBitmapSetPixel(GpBitmap* bitmapArg, INT x, INT y, ARGB color) {
  ImageData* bitmap = Img(bitmapArg);
  GP_CHECK(bitmap);
  if (x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) return InvalidParameter;
  if (bitmap->locked) return WrongState;
  bitmap->SetArgb(x, y, color);
  return Ok;
}

// Gives the caller direct access to a rectangle in the format it asks for, from one of three
// places: the image's own rows, the caller's buffer, or a temporary one. Until the unlock, the
// image refuses other pixel access and drawing.
GpStatus GdipBitmapLockBits(GpBitmap* bitmapArg, const GpRect* rect, UINT flags, PixelFormat format,
                            BitmapData* data) {
  ImageData* bitmap = Img(bitmapArg);
  GP_CHECK(bitmap && data);
  Rect r = rect ? *rect : Rect(0, 0, bitmap->width, bitmap->height);
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.GetRight() > bitmap->width ||
      r.GetBottom() > bitmap->height)
    return InvalidParameter;
  // At least one of read and write is needed, and bits beyond the three known flags are refused.
  if (!(flags & (ImageLockModeRead | ImageLockModeWrite)) || (flags & ~7u)) return InvalidParameter;
  if (!SupportedFormat(format)) return InvalidParameter;
  if (bitmap->locked) return WrongState;
  int bpp = format == PixelFormat24bppRGB ? 3 : 4;
  uint8_t* scan0;
  INT stride;
  // Own rows serve read-only locks only, because writes to them would bypass straightNewer and
  // leave the other buffer out of date.
  uint32_t* own = (flags & (ImageLockModeWrite | ImageLockModeUserInputBuf)) ? nullptr : bitmap->RowsAs(format);
  if (own) {
    // A read-only lock in a layout the image keeps: its own rows, no copy.
    scan0 = reinterpret_cast<uint8_t*>(own + static_cast<size_t>(r.Y) * bitmap->width + r.X);
    // The step from row to row is that of the whole image, even if the rectangle is narrower.
    stride = bitmap->width * 4;
  } else if (flags & ImageLockModeUserInputBuf) {
    // The absolute value admits a negative stride for bottom-up buffers.
    if (!data->Scan0 || std::abs(data->Stride) < r.Width * bpp) return InvalidParameter;
    scan0 = static_cast<uint8_t*>(data->Scan0);
    stride = data->Stride;
  } else {
    // Rounds up to a multiple of 4: five 24-bit pixels need 15 bytes, and (15 + 3) & ~3 = 16.
    stride = (r.Width * bpp + 3) & ~3;
    try {
      bitmap->lockBuffer.assign(static_cast<size_t>(stride) * r.Height, 0);
    } catch (const std::bad_alloc&) {
      return OutOfMemory;
    }
    scan0 = bitmap->lockBuffer.data();
  }
  // A write-only lock is not filled with the picture. The unlock stores the full rectangle, so its
  // caller has to write every pixel.
  if ((flags & ImageLockModeRead) && !own) {
    for (int y = 0; y < r.Height; ++y) {
      uint8_t* row = scan0 + static_cast<ptrdiff_t>(y) * stride;
      for (int x = 0; x < r.Width; ++x) {
        uint32_t v = format == PixelFormat32bppPARGB ? bitmap->GetPremul(r.X + x, r.Y + y)
                                                     : bitmap->GetArgb(r.X + x, r.Y + y);
        WriteLockPixel(row, x, format, v);
      }
    }
  }
  // Set only once nothing can fail any more, so a refused lock leaves the image usable.
  bitmap->locked = true;
  bitmap->lockRect = r;
  bitmap->lockFlags = flags;
  bitmap->lockFormat = format;
  data->Width = static_cast<UINT>(r.Width);
  data->Height = static_cast<UINT>(r.Height);
  data->Stride = stride;
  data->PixelFormat = format;
  data->Scan0 = scan0;
  data->Reserved = 0;
  return Ok;
}

GpStatus GdipBitmapUnlockBits(GpBitmap* bitmapArg, BitmapData* data) {
  ImageData* bitmap = Img(bitmapArg);
  GP_CHECK(bitmap && data);
  if (!bitmap->locked) return WrongState;
  bitmap->locked = false;
  if (bitmap->lockFlags & ImageLockModeWrite) {
    // Rectangle and format are those recorded by the lock, while address and stride come from
    // `data`, so the caller passes back the structure it was given.
    const Rect& r = bitmap->lockRect;
    PixelFormat f = bitmap->lockFormat;
    const uint8_t* scan0 = static_cast<const uint8_t*>(data->Scan0);
    if (!scan0) return InvalidParameter;
    for (int y = 0; y < r.Height; ++y) {
      const uint8_t* row = scan0 + static_cast<ptrdiff_t>(y) * data->Stride;
      for (int x = 0; x < r.Width; ++x) {
        uint32_t v = ReadLockPixel(row, x, f);
        // Goes through the setters, which keep the straight and premultiplied buffers in step. Own
        // rows do not get here, since they are used without the write flag.
        if (f == PixelFormat32bppPARGB)
          bitmap->SetPremul(r.X + x, r.Y + y, v);
        else
          bitmap->SetArgb(r.X + x, r.Y + y, v);
      }
    }
  }
  bitmap->lockBuffer.clear();
  // clear() alone would keep the memory reserved; a lock of a large picture should not hold it
  // afterwards.
  bitmap->lockBuffer.shrink_to_fit();
  return Ok;
}

GpStatus GdipImageRotateFlip(GpImage* imageArg, RotateFlipType type) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image);
  if (static_cast<int>(type) < 0 || static_cast<int>(type) > 7) return InvalidParameter;
  if (image->locked) return WrongState;
  int rot = static_cast<int>(type) & 3;  // quarter turns clockwise
  bool flipX = (static_cast<int>(type) & 4) != 0;  // applied after the rotation
  int w = image->width, h = image->height;
  int nw = (rot & 1) ? h : w, nh = (rot & 1) ? w : h;
  // Drawing that is so far only in px must reach `straight` before that buffer is turned.
  image->SyncStraight();
  bool straight = image->HasStraight();
  if (image->surface) cairo_surface_flush(image->surface);
  // Moving pixels does not change them: where px is exactly the straight
  // values premultiplied, both are turned and stay current; otherwise px
  // is made again from the turned straight values.
  bool both = straight && image->pxExact && !image->straightNewer;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  PixelBuffer out;
  auto turn = [&](PixelBuffer& buf) {
    uint32_t* p = buf.data();
    if (rot == 0 && !flipX) return;
    if (rot == 0) {  // mirrored left to right
      // Reversing each row mirrors the picture in place, without a second buffer.
      for (int y = 0; y < h; ++y) std::reverse(p + static_cast<size_t>(y) * w, p + static_cast<size_t>(y + 1) * w);
      return;
    }
    if (rot == 2 && !flipX) {  // half a turn: the pixels in reverse order
      std::reverse(p, p + n);
      return;
    }
    // Half a turn followed by a left-right mirror is the same as swapping top and bottom, so whole
    // rows can be exchanged.
    if (rot == 2) {  // upside down: rows swapped
      for (int y = 0, z = h - 1; y < z; ++y, --z)
        std::swap_ranges(p + static_cast<size_t>(y) * w, p + static_cast<size_t>(y + 1) * w,
                         p + static_cast<size_t>(z) * w);
      return;
    }
    out.resize(n);  // every pixel is written below
    for (int y = 0; y < nh; ++y)
      for (int x = 0; x < nw; ++x) {
        // The mirror comes after the rotation, so it works on the new width.
        int dx = flipX ? nw - 1 - x : x;
        // Source of rotated pixel (dx, y).
        int sx, sy;
        if (rot == 1) {
          // Clockwise: the new top-left pixel comes from (0, h - 1), the old bottom-left. In the
          // other branch it comes from (w - 1, 0), the old top-right.
          sx = y;
          sy = h - 1 - dx;
        } else {
          sx = w - 1 - y;
          sy = dx;
        }
        out[static_cast<size_t>(y) * nw + x] = p[static_cast<size_t>(sy) * w + sx];
      }
    // After the swap `out` holds the old memory, which a second turn for px can use without
    // allocating again.
    buf.swap(out);
  };
  if (straight) {
    turn(image->straight);
    if (both) turn(image->px);
  } else {
    turn(image->px);
  }
  // The surface was made for the old size and memory, and the swap may have moved px; the next
  // Surface() makes a new one.
  image->ReleaseSurface();
  image->width = nw;
  image->height = nh;
  // A quarter turn exchanges the axes, and the horizontal and vertical resolutions go with them.
  if (rot & 1) std::swap(image->dpiX, image->dpiY);
  if (straight && !both) {
    // px has not been turned in this case, so it is marked as behind and rebuilt from the turned
    // straight values.
    image->straightNewer = true;
    image->SyncPremul();
  }
  image->pxBase.clear();
  return Ok;
}

GpStatus GdipSaveImageToStream(GpImage* imageArg, IStream* stream, const CLSID* encoder,
                               const EncoderParameters* params) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image && stream && encoder);
  if (image->locked) return WrongState;
  Codec codec;
  if (!CodecOfEncoder(*encoder, codec)) return UnknownImageFormat;
  // The quality used for JPEG unless the parameters set another. Parameters other than
  // EncoderQuality are passed over, and a quality for a different codec is refused.
  int quality = 75;
  if (params) {
    for (UINT i = 0; i < params->Count; ++i) {
      const EncoderParameter& p = params->Parameter[i];
      if (p.Guid == EncoderQuality) {
        if (codec != Codec::Jpeg) return InvalidParameter;
        if (p.Type != EncoderParameterValueTypeLong || p.NumberOfValues != 1 || !p.Value) return InvalidParameter;
        ULONG q = *static_cast<const ULONG*>(p.Value);
        if (q > 100) return InvalidParameter;
        quality = static_cast<int>(q);
      }
    }
  }
  std::vector<uint8_t> bytes;
  // Encoding is finished before the first write, so a failure here leaves the stream untouched.
  Status st = Encode(*image, codec, quality, bytes);
  if (st != Ok) return st;
  size_t done = 0;
  while (done < bytes.size()) {
    ULONG chunk = static_cast<ULONG>(std::min<size_t>(bytes.size() - done, 1u << 30));
    ULONG written = 0;
    // A stream may take less than offered, and the loop then goes on with the rest. Taking nothing
    // counts as an error, as the loop would otherwise not end.
    if (stream->Write(bytes.data() + done, chunk, &written) < 0 || written == 0) return Win32Error;
    done += written;
  }
  return Ok;
}

GpStatus GdipSaveImageToFile(GpImage* imageArg, const WCHAR* filename, const CLSID* encoder,
                             const EncoderParameters* params) {
  ImageData* image = Img(imageArg);
  GP_CHECK(image && filename && encoder);
  if (image->locked) return WrongState;
  Codec codec;
  if (!CodecOfEncoder(*encoder, codec)) return UnknownImageFormat;
  std::string host;
  if (!*filename) return InvalidParameter;
  if (!sonvera::win32::MapToHostPath(filename, sonvera::win32::MapPurpose::Create, host)) return Win32Error;
  IStream* mem = SHCreateMemStream(nullptr, 0);
  if (!mem) return OutOfMemory;
  // Encodes into memory first: opening the file with "wb" empties it, so a failed encoding must
  // not get that far and destroy an existing picture.
  Status st = GdipSaveImageToStream(image, mem, encoder, params);
  std::vector<uint8_t> bytes;
  if (st == Ok) {
    LARGE_INTEGER zero{};
    // Writing left the position at the end, and ReadStream starts wherever the stream stands.
    mem->Seek(zero, STREAM_SEEK_SET, nullptr);
    st = ReadStream(mem, bytes);
  }
  // Released before the status is looked at, so the failure path gives it back too.
  mem->Release();
  if (st != Ok) return st;
  FILE* f = std::fopen(host.c_str(), "wb");
  if (!f) return errno == EACCES ? AccessDenied : Win32Error;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered data may reach the disk only in fclose, so its result counts as well. It stands first
  // so that the file is closed even after a short write.
  ok = (std::fclose(f) == 0) && ok;
  return ok ? Ok : Win32Error;
}

// Tells the caller how much memory to provide for the matching list call below; the flag selects
// encoders (true) or decoders (false).
GpStatus GdipGetImageEncodersSize(UINT* count, UINT* size) { return CodecListSize(true, count, size); }
GpStatus GdipGetImageEncoders(UINT count, UINT size, ImageCodecInfo* encoders) {
  return CodecList(true, count, size, encoders);
}
GpStatus GdipGetImageDecodersSize(UINT* count, UINT* size) { return CodecListSize(false, count, size); }
GpStatus GdipGetImageDecoders(UINT count, UINT size, ImageCodecInfo* decoders) {
  return CodecList(false, count, size, decoders);
}

}  // namespace Gdiplus::DllExports
