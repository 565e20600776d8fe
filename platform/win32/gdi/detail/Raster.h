#pragma once
// Where a drawing call's pixels go, and the per-pixel machinery the calls
// share: logical to device to surface coordinates, the effective clip,
// brushes as pixel sources, the binary (ROP2) and ternary (ROP3) raster
// operations.

#include <algorithm>
#include <memory>

#include "platform/win32/gdi/detail/Objects.h"

namespace sonvera::gdi {

// The surface of one DC for the length of one call. Open() refreshes a DIB
// section from its memory; Close() (or the destructor) writes drawn pixels
// back and tells cairo the surface changed.
struct Target {
  std::shared_ptr<DcObj> dc;
  std::shared_ptr<BitmapObj> bitmap;
  std::shared_ptr<WindowSurface> window;
  Pixmap* pix = nullptr;
  POINT origin{0, 0};  // surface = device + origin
  Rgn clip;            // surface coordinates, inside the surface
  bool mono = false;
  bool wrote = false;

  Target() = default;
  Target(const Target&) = delete;
  Target& operator=(const Target&) = delete;
  ~Target() { Close(); }
  // False for information DCs (nothing to draw on). A source that is only
  // read may name the logical rectangle it needs (DIB sections then
  // refresh just those rows).
  bool Open(const std::shared_ptr<DcObj>& d, const RECT* readOnly = nullptr);
  void Close();
  // Drawn: everywhere, or picture rows [y0, y1) (only those go back into a DIB section).
  void Wrote() { Wrote(0, INT32_MAX); }
  void Wrote(int y0, int y1) {
    wrote = true;
    dirtyTop = std::min(dirtyTop, y0);
    dirtyBottom = std::max(dirtyBottom, y1);
  }
  int dirtyTop = INT32_MAX;
  int dirtyBottom = INT32_MIN;
  // Logical point to surface point.
  POINT ToSurface(int x, int y) const;
  RECT ToSurface(const RECT& logical) const;
  uint32_t Fix(uint32_t px) const { return mono ? MonoOf(px) : px; }
};

POINT ToDevice(const DcState& st, int x, int y);
POINT ToLogical(const DcState& st, int x, int y);

// The DC's whole drawable area in device coordinates (the bitmap, or what
// the window manager gave a window DC) intersected with its clip region.
Rgn EffectiveClipDevice(const DcObj& dc);
RECT DeviceBounds(const DcObj& dc);

// A brush (or pen colour) as a source of pixels.
struct Fill {
  bool none = true;
  uint32_t solid = 0;
  std::shared_ptr<Pixmap> pattern;  // alpha 0 pixels are left alone (transparent hatch gaps)
  POINT org{0, 0};                  // surface position of the pattern's (0,0)
  int rop2 = R2_COPYPEN;
  uint32_t At(int x, int y) const;
  bool Skip(uint32_t p) const { return pattern && (p >> 24) == 0; }
};

Fill SolidFill(const Target& t, COLORREF c, int rop2 = R2_COPYPEN);
// A brush as the DC draws it: hatches in the brush colour over the
// background colour (or gaps with TRANSPARENT), 1-bit patterns in the text
// and background colours, anchored at the brush origin.
Fill BrushFill(const Target& t, HBRUSH brush, int rop2 = R2_COPYPEN);

uint32_t Rop2(int rop2, uint32_t pen, uint32_t dst);
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d);
inline bool RopUsesSource(DWORD rop) {
  uint8_t c = static_cast<uint8_t>(rop >> 16);
  return ((c >> 2) ^ c) & 0x33;
}
inline bool RopUsesPattern(DWORD rop) {
  uint8_t c = static_cast<uint8_t>(rop >> 16);
  return ((c >> 4) ^ c) & 0x0F;
}

// Surface-coordinate painting, clipped to t.clip.
// Sets n pixels from p on to one value, four at a time: std::fill of 32-bit
// values stays a loop of single stores at -O2.
void FillPixels(uint32_t* p, size_t n, uint32_t value);
void FillSpan(Target& t, int y, int x0, int x1, const Fill& f);
void FillRgnSurface(Target& t, const Rgn& surfaceRgn, const Fill& f);
void FillRectSurface(Target& t, const RECT& r, const Fill& f);
void PutPixel(Target& t, int x, int y, uint32_t px, int rop2);

// A logical-coordinate region in surface coordinates.
Rgn LogicalToSurface(const Target& t, const Rgn& logical);

// The frame and caption of a window (the provider's WM_NCPAINT).
bool PaintNonClientImpl(HWND hwnd, bool active);

// FillRect over the layer: the window manager's FillRect comes here.
int FillRectImpl(HDC dc, const RECT* rect, HBRUSH brush);

}  // namespace sonvera::gdi
