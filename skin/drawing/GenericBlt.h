#pragma once
// Generic blits and nine-grid drawing: how one source picture is laid out
// into a rectangle of any size. Corners stay sharp, edge bands and the
// centre are stretched, tiled or copied unscaled, an optional inner piece
// keeps its size, the centre may be a flat colour, and the copy itself is a
// plain blit (with a raster operation), a colour-keyed blit or a
// per-pixel-alpha blend (premultiplied sources).
//
// Everything here runs on the GUI thread: the operation slots are process
// wide and unlocked, and ExecuteBltOperation rewrites the current one.

#include <memory>

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/WinGdi.h"

// Layout of one part of a nine-grid (edge band or centre); bits combine.
enum : int {
  OVDIB_IMG_NOSTRETCH = 0,  // copied unscaled, cut at the destination's edges
  OVDIB_IMG_STRETCH = 1,    // stretched to the destination
  OVDIB_IMG_TILEX = 2,      // tiled horizontally
  OVDIB_IMG_TILEY = 4,      // tiled vertically
  OVDIB_IMG_SPARE = 8,      // part left out
};

// Flags of a generic draw.
enum : int {
  OVDIB_IMG_FLAG_NONE = 0,
  OVDIB_IMG_FLAG_TRANSPARENT = 1,  // copy through the transparent colour
};

// The record of one nine-grid draw. The control templates fill it from their
// generic-option keys ("%s.type", "%s.flags", "%s.source", "%s.inner",
// "%s.borders", "%s.left" .. "%s.bottom", "%s.center", "%s.quality",
// "%s.ROP", "%s.transparency", "%s.centerColor"); alpha is not read from a
// skin. Field order and widths are those of the skin format's record.
struct tagsOVGUIGenericOptions {
  SHORT type = 0;           // carried along, not read by the engine
  int flags = 0;            // OVDIB_IMG_FLAG_*
  RECT source = {0, 0, 0, 0};   // part of the source; all zero = whole picture
  RECT inner = {0, 0, 0, 0};    // area of the source that keeps its size
  RECT borders = {0, 0, 0, 0};  // widths of the left, top, right, bottom bands
  int left = 0;             // mode of each edge band; 0 = the centre's mode
  int top = 0;
  int right = 0;
  int bottom = 0;
  SHORT center = 0;         // mode of the centre; OVDIB_IMG_SPARE = left out
  SHORT quality = 1;        // carried along, not read by the engine
  DWORD ROP = SRCCOPY;      // raster operation of the plain blit
  COLORREF transparency = 0xFF00FF;  // key colour of the transparent blit
  int centerColor = -1;     // -1: centre from the source; else a fill colour
  BYTE alpha = 255;         // constant alpha of the alpha blend

  tagsOVGUIGenericOptions() = default;
  tagsOVGUIGenericOptions(const tagsOVGUIGenericOptions&) = default;
  tagsOVGUIGenericOptions& operator=(const tagsOVGUIGenericOptions&) = default;
};

// One of three interchangeable ways to copy a rectangle. A null record
// means the operation's defaults (see each implementation).
class IOVGenericBltOperation {
 public:
  virtual ~IOVGenericBltOperation() = default;
  virtual bool Blit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc,
                    const tagsOVGUIGenericOptions* options) = 0;
  virtual bool StretchBlit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc,
                           int wSrc, int hSrc, const tagsOVGUIGenericOptions* options) = 0;
};

// BitBlt / StretchBlt (HALFTONE) with the record's raster operation; false
// without a record.
class COVGenericBltOperationBitBlt : public IOVGenericBltOperation {
 public:
  bool Blit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc,
            const tagsOVGUIGenericOptions* options) override;
  bool StretchBlit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc,
                   int hSrc, const tagsOVGUIGenericOptions* options) override;
};

// TransparentBlt with the record's key colour (magenta without a record).
class COVGenericBltOperationTransparentBlt : public IOVGenericBltOperation {
 public:
  bool Blit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc,
            const tagsOVGUIGenericOptions* options) override;
  bool StretchBlit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc,
                   int hSrc, const tagsOVGUIGenericOptions* options) override;
};

// AlphaBlend, source-over with per-pixel alpha and the record's constant
// alpha (255 without a record).
class COVGenericBltOperationAlphaBlend : public IOVGenericBltOperation {
 public:
  bool Blit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc,
            const tagsOVGUIGenericOptions* options) override;
  bool StretchBlit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc,
                   int hSrc, const tagsOVGUIGenericOptions* options) override;
};

namespace ovgui {

// The process-wide operation slots (counted pointers living from static
// initialisation to exit). The current slot is what the routines below use;
// ExecuteBltOperation points it at the alpha or the plain operation.
std::shared_ptr<IOVGenericBltOperation>& AlphaBlendOperation();
std::shared_ptr<IOVGenericBltOperation>& BitBltOperation();
std::shared_ptr<IOVGenericBltOperation>& TransparentBltOperation();
std::shared_ptr<IOVGenericBltOperation>& CurrentBltOperation();

// One nine-grid draw: false when the record's source rectangle is empty.
// alpha: the source is premultiplied, every copy blends. Otherwise the
// record's flag bit 0 sends the draw through a layer and a colour-keyed copy.
bool ExecuteBltOperation(HDC dst, const RECT& dstRect, HDC src, const tagsOVGUIGenericOptions& options,
                         bool alpha);
bool DrawNineGrid(HDC dst, const RECT& dstRect, HDC src, const tagsOVGUIGenericOptions& options);
bool DrawNineGridTransparent(HDC dst, const RECT& dstRect, HDC src, const tagsOVGUIGenericOptions& options);
// One band; `fixed` keeps its size and sits where its centre falls
// proportionally. A zero-sized fixed rectangle makes it DrawTiledPart.
bool DrawGridPart(HDC dst, const RECT& dstRect, HDC src, const RECT& srcRect, const RECT& fixed, int mode,
                  const tagsOVGUIGenericOptions& options);
// One band, tiled (in an offscreen layer) and/or stretched.
bool DrawTiledPart(HDC dst, const RECT& dstRect, HDC src, const RECT& srcRect, int mode,
                   const tagsOVGUIGenericOptions& options);
// The current operation; when it fails or is missing, the plain operation.
bool BlitWithFallback(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc,
                      const tagsOVGUIGenericOptions* options);
bool StretchBlitWithFallback(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc,
                             int hSrc, const tagsOVGUIGenericOptions* options);
// Colour-keyed stretch copy; falls back to a plain SRCCOPY stretch.
bool TransparentBlitRect(HDC dst, const RECT& dstRect, HDC src, const RECT& srcRect, COLORREF key);
// Alpha copy of dstRect's size from srcPoint with a constant alpha.
bool AlphaBlendRect(HDC dst, const RECT& dstRect, HDC src, POINT srcPoint, BYTE alpha);

// The alpha-blend and colour-keyed entry points, looked up once. Here they
// are the drawing layer's own calls; null only when the lookup has failed.
using AlphaBlendProc = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, BLENDFUNCTION);
using TransparentBltProc = BOOL (*)(HDC, int, int, int, int, HDC, int, int, int, int, UINT);
AlphaBlendProc GetAlphaBlendProc();
TransparentBltProc GetTransparentBltProc();

}  // namespace ovgui
