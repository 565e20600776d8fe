#pragma once
// The drawing layer's objects behind HDC, HBITMAP, HBRUSH, HPEN, HFONT,
// HRGN and HPALETTE, and the one table that hands out their handles.
//
// Handles are slot + generation + kind packed into 32 bits, so a deleted
// or foreign handle fails (ERROR_INVALID_HANDLE) instead of reaching
// another object. The table is guarded by one mutex (TableLock()); objects
// live in shared_ptrs so a drawing call that looked them up keeps them
// alive even when another thread deletes the handle meanwhile. DC state is
// changed by one thread at a time, as on Windows; selection counts and
// pending deletion change under the table lock.
//
// Pixels: every bitmap and window surface is a cairo ARGB32 image surface,
// 32-bit premultiplied BGRA, the layout of a 32-bit top-down DIB. GDI's own
// drawing writes opaque pixels (alpha 255).

#include <cairo.h>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/win32/gdi/GdiTypes.h"
#include "platform/win32/gdi/detail/Rgn.h"

namespace sonvera::gdi {

namespace text {
class Font;
}

enum class Kind : uint8_t { None = 0, Dc = 1, Bitmap = 2, Brush = 3, Pen = 4, Font = 5, Region = 6, Palette = 7 };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;          // GetStockObject's and system colour objects: never deleted
  int selected = 0;            // DCs (and their saved states) holding it
  bool deletePending = false;  // DeleteObject while selected: gone when deselected
};

// A 32-bit image owned by the layer or wrapping someone's memory.
struct Pixmap {
  Pixmap() = default;
  Pixmap(int w, int h);  // cleared to transparent black
  ~Pixmap();
  Pixmap(const Pixmap&) = delete;
  Pixmap& operator=(const Pixmap&) = delete;
  cairo_surface_t* surface = nullptr;
  int width = 0;
  int height = 0;
  uint32_t* Row(int y) const { return data + static_cast<ptrdiff_t>(y) * stride; }
  uint32_t* data = nullptr;
  int stride = 0;  // in pixels
  void Wrap(cairo_surface_t* s);
};

struct BitmapObj : Object {
  BitmapObj() : Object(Kind::Bitmap) {}
  ~BitmapObj() override;
  int width = 0;
  int height = 0;
  int bpp = 32;         // what the caller sees (GetObject, GetBitmapBits)
  bool mono = false;    // a 1-bit device bitmap: black and white, drawn through text/background colours
  bool dib = false;     // a DIB section
  bool topDown = false;
  DWORD compression = BI_RGB;
  DWORD masks[3] = {0, 0, 0};
  std::vector<RGBQUAD> palette;
  BYTE* bits = nullptr;  // a DIB section's memory in the caller's layout
  int bitsStride = 0;    // bytes per row of bits
  std::unique_ptr<Pixmap> pixmap;
  bool wrapsBits = false;  // 32-bit top-down DIBs share their memory with the surface
  // 32-bit bottom-up DIBs: a surface row is the caller's row as it is, so
  // the surface itself tells which rows the caller changed (no mirror).
  bool rowsAsBits = false;
  // Such a DIB's picture row y in the caller's memory (bottom row first).
  BYTE* CallerRow(int y) const { return bits + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(bitsStride); }
  std::vector<BYTE> mirror;  // other DIBs: the caller's bits as of the last conversion
  HDC selectedIn = nullptr;

  // A DIB section's caller may write its memory at any time: the surface
  // is refreshed from it before the layer reads or draws, and written back
  // after the layer drew.
  // Picture rows [y0, y1) only, when the caller needs no more.
  void SyncIn(int y0 = 0, int y1 = INT32_MAX);
  void SyncOut(int y0 = 0, int y1 = INT32_MAX);
};

struct BrushObj : Object {
  BrushObj() : Object(Kind::Brush) {}
  UINT style = BS_SOLID;
  COLORREF color = 0;
  int hatch = 0;
  std::shared_ptr<Pixmap> pattern;  // BS_PATTERN / BS_DIBPATTERN, a copy of the bitmap
  bool monoPattern = false;         // a 1-bit pattern: 0 is the text colour, 1 the background
  HBITMAP patternBitmap = nullptr;  // what GetObject answers for BS_PATTERN
  bool dcBrush = false;             // DC_BRUSH: the DC's brush colour
};

struct PenObj : Object {
  PenObj() : Object(Kind::Pen) {}
  DWORD style = PS_SOLID;  // with the type, end cap and join bits
  int width = 1;
  COLORREF color = 0;
  bool ext = false;  // made by ExtCreatePen
  LOGBRUSH brush{};
  std::vector<DWORD> userStyle;
  bool dcPen = false;
  int Style() const { return static_cast<int>(style & PS_STYLE_MASK); }
  bool Geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC; }
};

struct FontObj : Object {
  FontObj() : Object(Kind::Font) {}
  LOGFONTW lf{};
  std::shared_ptr<const text::Font> realised;  // made on first use
};

struct RegionObj : Object {
  RegionObj() : Object(Kind::Region) {}
  Rgn rgn;
};

struct PaletteObj : Object {
  PaletteObj() : Object(Kind::Palette) {}
  std::vector<PALETTEENTRY> entries;
};

struct WindowSurface;
struct PrinterDc;  // the print layer's side of a printer DC (platform/win32/print)

struct DcState {
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HBITMAP bitmap = nullptr;
  HPALETTE palette = nullptr;
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF dcBrushColor = RGB(255, 255, 255);
  COLORREF dcPenColor = RGB(0, 0, 0);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int polyFillMode = ALTERNATE;
  int graphicsMode = GM_COMPATIBLE;
  int mapMode = MM_TEXT;
  int charExtra = 0;
  UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  POINT brushOrg{0, 0};
  POINT viewportOrg{0, 0};
  POINT windowOrg{0, 0};
  POINT pos{0, 0};
  std::optional<Rgn> clip;  // device coordinates
};

struct DcObj : Object {
  DcObj() : Object(Kind::Dc) {}
  enum Target { Memory, Window, Info };
  Target target = Memory;
  bool providerDc = false;  // made by the window manager (GetDC/BeginPaint): released, not deleted
  HWND hwnd = nullptr;
  std::shared_ptr<WindowSurface> surface;
  // A screen DC gets the screen's surface (millions of pixels) only when
  // something draws into it or reads from it; most callers only hand it on.
  bool screenSurfacePending = false;
  POINT origin{0, 0};  // device (0,0) in the surface
  Rgn visible;         // window DCs: what the window manager lets it cover, surface coordinates
  DcState st;
  std::vector<DcState> saved;
  bool drew = false;  // something was drawn (window DCs show it when released)
  std::shared_ptr<PrinterDc> printer;  // printer DCs: a memory DC whose page the print layer keeps
};

struct WindowSurface {
  HWND topLevel = nullptr;
  Pixmap pixmap;
};

// ---- the table ----
std::mutex& TableLock();
// Registers obj and returns its handle (null when the table is full).
void* Register(std::shared_ptr<Object> obj);
void* RegisterLocked(std::shared_ptr<Object> obj);
// With TableLock() held. Null when h is no live object of that kind (None: any kind).
std::shared_ptr<Object> LookupLocked(const void* h, Kind kind = Kind::None);
std::shared_ptr<Object> Lookup(const void* h, Kind kind = Kind::None);
template <class T>
std::shared_ptr<T> LookupAs(const void* h, Kind kind) {
  return std::static_pointer_cast<T>(Lookup(h, kind));
}
// Removes the handle (TableLock() held).
void UnregisterLocked(const void* h);
Kind KindOf(const void* h);

std::shared_ptr<DcObj> LookupDc(HDC dc);  // sets ERROR_INVALID_HANDLE on failure

// Selection bookkeeping under TableLock(): Hold marks h as used by a DC,
// Drop undoes it and finishes a pending deletion.
void HoldLocked(const void* h);
void DropLocked(const void* h);

// Stock objects and the default selections of a new DC.
void* StockObject(int index);
void InitDcState(DcState& st);
HBITMAP DefaultBitmap();
// GetSysColorBrush's brushes: stock objects with the system colour.
HBRUSH SysColorBrushObject(int index);  // the 1x1 monochrome bitmap of a new memory DC

// Makes sure the drawing layer serves the window manager's DCs.
void EnsureProvider();

// The provider's surfaces: the top-level's surface, made or resized to
// width x height (contents kept where they overlap).
std::shared_ptr<WindowSurface> SurfaceFor(HWND topLevel, int width, int height);
std::shared_ptr<WindowSurface> ExistingSurface(HWND topLevel);
// The surface of a screen DC, made the first time the DC's pixels are used.
const std::shared_ptr<WindowSurface>& SurfaceOfDc(DcObj& dc);

// Colour helpers: COLORREF <-> opaque surface pixel.
inline uint32_t PixelOf(COLORREF c) {
  return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
         GetBValue(c);
}
inline COLORREF ColorOf(uint32_t p) {
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}
// Black or white, as a colour comes out on a 1-bit surface.
inline uint32_t MonoOf(uint32_t p) {
  unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return (r * 30 + g * 59 + b * 11) >= 128 * 100 ? 0xFFFFFFFFu : 0xFF000000u;
}

}  // namespace sonvera::gdi
