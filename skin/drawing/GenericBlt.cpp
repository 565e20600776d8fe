/*
 * Lays a source picture out in a destination rectangle as a nine-grid and supplies the copy
 * operations for it. ExecuteBltOperation puts the alpha or the plain operation into the current
 * slot, then DrawNineGrid copies the corners directly and sends edge bands and a centre taken from
 * the picture through DrawGridPart and DrawTiledPart, which compose pieces in an offscreen layer.
 * The current slot stays set after a draw, so a direct call of DrawNineGrid uses whatever the slot
 * holds and fails while it is empty.
 */
#include "skin/drawing/GenericBlt.h"

#include <algorithm>
#include <mutex>

#include "skin/drawing/DCLayer.h"

// ---------------------------------------------------------------------------
// The three operations

bool COVGenericBltOperationBitBlt::Blit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc,
                                        const tagsOVGUIGenericOptions* options) {
  if (options == nullptr) return false;
  return BitBlt(dst, x, y, w, h, src, xSrc, ySrc, options->ROP) == 1;
}

bool COVGenericBltOperationBitBlt::StretchBlit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc,
                                               int wSrc, int hSrc, const tagsOVGUIGenericOptions* options) {
  if (options == nullptr) return false;
  SetStretchBltMode(dst, HALFTONE);
  return StretchBlt(dst, x, y, w, h, src, xSrc, ySrc, wSrc, hSrc, options->ROP) == 1;
}

bool COVGenericBltOperationTransparentBlt::Blit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc,
                                                const tagsOVGUIGenericOptions* options) {
  return StretchBlit(dst, x, y, w, h, src, xSrc, ySrc, w, h, options);
}

bool COVGenericBltOperationTransparentBlt::StretchBlit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc,
                                                       int ySrc, int wSrc, int hSrc,
                                                       const tagsOVGUIGenericOptions* options) {
  COLORREF key = options ? options->transparency : 0xFF00FF;
  return TransparentBlt(dst, x, y, w, h, src, xSrc, ySrc, wSrc, hSrc, key) == 1;
}

bool COVGenericBltOperationAlphaBlend::Blit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc,
                                            const tagsOVGUIGenericOptions* options) {
  return StretchBlit(dst, x, y, w, h, src, xSrc, ySrc, w, h, options);
}

bool COVGenericBltOperationAlphaBlend::StretchBlit(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc,
                                                   int wSrc, int hSrc, const tagsOVGUIGenericOptions* options) {
  // AC_SRC_ALPHA expects colours already multiplied by their alpha; the constant alpha scales them
  // further, so 255 leaves the per-pixel alpha as it is. The cast keeps the conditional a BYTE,
  // because an int would narrow inside the braces.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, options ? options->alpha : static_cast<BYTE>(255), AC_SRC_ALPHA};
  return AlphaBlend(dst, x, y, w, h, src, xSrc, ySrc, wSrc, hSrc, blend) != 0;
}

namespace ovgui {

// ---------------------------------------------------------------------------
// Slots

std::shared_ptr<IOVGenericBltOperation>& AlphaBlendOperation() {
  // Built on the first call and handed out by reference, so a caller can replace or empty the
  // slot; users therefore test it first.
  static std::shared_ptr<IOVGenericBltOperation> slot = std::make_shared<COVGenericBltOperationAlphaBlend>();
  return slot;
}

std::shared_ptr<IOVGenericBltOperation>& BitBltOperation() {
  static std::shared_ptr<IOVGenericBltOperation> slot = std::make_shared<COVGenericBltOperationBitBlt>();
  return slot;
}

std::shared_ptr<IOVGenericBltOperation>& TransparentBltOperation() {
  static std::shared_ptr<IOVGenericBltOperation> slot = std::make_shared<COVGenericBltOperationTransparentBlt>();
  return slot;
}

std::shared_ptr<IOVGenericBltOperation>& CurrentBltOperation() {
  // Starts empty, unlike the other three: DrawNineGrid and DrawTiledPart return false until an
  // operation has been put here.
  static std::shared_ptr<IOVGenericBltOperation> slot;
  return slot;
}

namespace {

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }
// Compares the coordinates, not the size: {5, 5, 5, 5} is empty yet not zero, so DrawNineGrid
// still holds its bands clear of it.
bool IsZero(const RECT& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

}  // namespace

bool BlitWithFallback(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc,
                      const tagsOVGUIGenericOptions* options) {
  auto& current = CurrentBltOperation();
  // A failed copy is repeated with the plain operation, which knows neither key colour nor alpha;
  // with the default ROP the part then appears opaque.
  if (current && current->Blit(dst, x, y, w, h, src, xSrc, ySrc, options)) return true;
  auto& plain = BitBltOperation();
  return plain && plain->Blit(dst, x, y, w, h, src, xSrc, ySrc, options);
}

bool StretchBlitWithFallback(HDC dst, int x, int y, int w, int h, HDC src, int xSrc, int ySrc, int wSrc, int hSrc,
                             const tagsOVGUIGenericOptions* options) {
  auto& current = CurrentBltOperation();
  if (current && current->StretchBlit(dst, x, y, w, h, src, xSrc, ySrc, wSrc, hSrc, options)) return true;
  auto& plain = BitBltOperation();
  return plain && plain->StretchBlit(dst, x, y, w, h, src, xSrc, ySrc, wSrc, hSrc, options);
}

bool ExecuteBltOperation(HDC dst, const RECT& dstRect, HDC src, const tagsOVGUIGenericOptions& options, bool alpha) {
  // All zero stands for the whole picture in the record, but it is refused here: the caller must
  // have filled in the real rectangle.
  if (Width(options.source) <= 0 || Height(options.source) <= 0) return false;
  if (alpha) {
    CurrentBltOperation() = AlphaBlendOperation();
    return DrawNineGrid(dst, dstRect, src, options);
  }
  // The plain operation copies key-coloured pixels into the layer like all others, so that the
  // closing keyed copy can leave them out.
  CurrentBltOperation() = BitBltOperation();
  if (options.flags & OVDIB_IMG_FLAG_TRANSPARENT) return DrawNineGridTransparent(dst, dstRect, src, options);
  return DrawNineGrid(dst, dstRect, src, options);
}

bool DrawNineGrid(HDC dst, const RECT& D, HDC src, const tagsOVGUIGenericOptions& options) {
  if (!CurrentBltOperation()) return false;
  const RECT& S = options.source;
  const RECT& I = options.inner;
  LONG ml = options.borders.left, mt = options.borders.top, mr = options.borders.right, mb = options.borders.bottom;
  const int Mc = options.center;
  const bool hasInner = !IsZero(I);
  // Example: S.left 0, a left border of 10 and I.left 8 give ml = 7, so the band covers columns 0
  // to 6. The narrowed widths then apply to source and destination alike.
  if (hasInner) {
    // Keep every band outside the inner piece.
    if (S.left + ml >= I.left) ml = I.left - S.left - 1;
    if (S.top + mt >= I.top) mt = I.top - S.top - 1;
    if (I.right >= S.right - mr) mr = S.right - I.right - 1;
    if (I.bottom >= S.bottom - mb) mb = S.bottom - I.bottom - 1;
  }
  // An edge mode of 0 means the centre's mode, so such an edge is copied unscaled only when the
  // centre is 0 too, and with a centre of OVDIB_IMG_SPARE it is left out as well.
  auto modeOf = [Mc](int m) { return m == 0 ? Mc : m; };
  // A band's fixed piece: the inner rectangle when it is empty (so nothing
  // is fixed), otherwise the band's share of it.
  const bool innerEmpty = Width(I) <= 0 || Height(I) <= 0;
  auto fixed = [&](RECT share) { return innerEmpty ? I : share; };

  if (mb != 0 && modeOf(options.bottom) != OVDIB_IMG_SPARE)
    DrawGridPart(dst, {D.left + ml, D.bottom - mb, D.right - mr, D.bottom}, src,
                 {S.left + ml, S.bottom - mb, S.right - mr, S.bottom}, fixed({I.left, S.bottom - mb, I.right, S.bottom}),
                 modeOf(options.bottom), options);
  if (mr != 0 && modeOf(options.right) != OVDIB_IMG_SPARE)
    DrawGridPart(dst, {D.right - mr, D.top + mt, D.right, D.bottom - mb}, src,
                 {S.right - mr, S.top + mt, S.right, S.bottom - mb}, fixed({S.right - mr, I.top, S.right, I.bottom}),
                 modeOf(options.right), options);
  if (mt != 0 && modeOf(options.top) != OVDIB_IMG_SPARE)
    DrawGridPart(dst, {D.left + ml, D.top, D.right - mr, D.top + mt}, src, {S.left + ml, S.top, S.right - mr, S.top + mt},
                 fixed({I.left, S.top, I.right, S.top + mt}), modeOf(options.top), options);
  if (ml != 0 && modeOf(options.left) != OVDIB_IMG_SPARE)
    DrawGridPart(dst, {D.left, D.top + mt, D.left + ml, D.bottom - mb}, src,
                 {S.left, S.top + mt, S.left + ml, S.bottom - mb}, fixed({S.left, I.top, S.left + ml, I.bottom}),
                 modeOf(options.left), options);

  // Corners depend only on the border widths: they are drawn at source size even beside an edge
  // that is left out. Results of single pieces are not collected.
  if (mr != 0 && mb != 0)
    BlitWithFallback(dst, D.right - mr, D.bottom - mb, mr, mb, src, S.right - mr, S.bottom - mb, &options);
  if (ml != 0 && mb != 0) BlitWithFallback(dst, D.left, D.bottom - mb, ml, mb, src, S.left, S.bottom - mb, &options);
  if (mr != 0 && mt != 0) BlitWithFallback(dst, D.right - mr, D.top, mr, mt, src, S.right - mr, S.top, &options);
  if (ml != 0 && mt != 0) BlitWithFallback(dst, D.left, D.top, ml, mt, src, S.left, S.top, &options);

  if (Mc == OVDIB_IMG_SPARE) return true;
  RECT centreDst = {D.left + ml, D.top + mt, D.right - mr, D.bottom - mb};
  if (options.centerColor == -1) {
    DrawGridPart(dst, centreDst, src, {S.left + ml, S.top + mt, S.right - mr, S.bottom - mb}, I, Mc, options);
  } else {
    COLORREF old = SetBkColor(dst, static_cast<COLORREF>(options.centerColor));
    // A count of 0 characters draws no text, and ETO_OPAQUE fills the rectangle with the
    // background colour. That colour belongs to the context, so the previous one is put back.
    ExtTextOutW(dst, 0, 0, ETO_OPAQUE, &centreDst, L"", 0, nullptr);
    SetBkColor(dst, old);
  }
  return true;
}

bool DrawGridPart(HDC dst, const RECT& DR, HDC src, const RECT& SR, const RECT& T, int mode,
                  const tagsOVGUIGenericOptions& options) {
  const LONG tw = Width(T), th = Height(T);
  if (tw == 0 && th == 0) return DrawTiledPart(dst, DR, src, SR, mode, options);
  const LONG srw = Width(SR), srh = Height(SR);
  LONG h = 0, o = 0;
  // Keeps the centre of T at its relative position. Example: SR 0 to 30, T 10 to 20 and a DR 90
  // wide give (5 + 10) * 90 / 30 - 5 = 40, so T covers 40 to 50 around the middle at 45.
  // Multiplying before dividing limits the rounding loss. When T is as wide as SR the offset stays
  // 0.
  if (srw != tw && srw != 0) h = (tw / 2 + T.left - SR.left) * Width(DR) / srw - tw / 2;
  if (srh != th && srh != 0) o = (th / 2 + T.top - SR.top) * Height(DR) / srh - th / 2;
  const LONG x0 = DR.left + h, y0 = DR.top + o;
  // The four pieces diagonal to T. When T spans the full thickness of an edge band, all four are
  // empty and DrawTiledPart turns them down without drawing.
  DrawTiledPart(dst, {x0 + tw, y0 + th, DR.right, DR.bottom}, src, {T.right, T.bottom, SR.right, SR.bottom}, mode,
                options);
  DrawTiledPart(dst, {DR.left, y0 + th, x0, DR.bottom}, src, {SR.left, T.bottom, T.left, SR.bottom}, mode, options);
  DrawTiledPart(dst, {x0 + tw, DR.top, DR.right, y0}, src, {T.right, SR.top, SR.right, T.top}, mode, options);
  DrawTiledPart(dst, {DR.left, DR.top, x0, y0}, src, {SR.left, SR.top, T.left, T.top}, mode, options);
  if (tw != 0) {
    DrawTiledPart(dst, {x0, DR.top, x0 + tw, y0}, src, {T.left, SR.top, T.right, T.top}, mode, options);
    DrawTiledPart(dst, {x0, y0 + th, x0 + tw, DR.bottom}, src, {T.left, T.bottom, T.right, SR.bottom}, mode, options);
  }
  if (th != 0) {
    DrawTiledPart(dst, {DR.left, y0, x0, y0 + th}, src, {SR.left, T.top, T.left, T.bottom}, mode, options);
    DrawTiledPart(dst, {x0 + tw, y0, DR.right, y0 + th}, src, {T.right, T.top, SR.right, T.bottom}, mode, options);
  }
  if (tw != 0 && th != 0) BlitWithFallback(dst, x0, y0, tw, th, src, T.left, T.top, &options);
  return true;
}

bool DrawTiledPart(HDC dst, const RECT& DR, HDC src, const RECT& SR, int mode, const tagsOVGUIGenericOptions& options) {
  if (!CurrentBltOperation()) return false;
  const LONG sw = Width(SR), sh = Height(SR), dw = Width(DR), dh = Height(DR);
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return false;
  BITMAPINFOHEADER bih = {};
  bih.biSize = sizeof bih;
  // Holds one whole source tile as well as the whole destination: sw = 16 and dw = 40 give 40, sw
  // = 50 and dw = 40 give 50.
  bih.biWidth = std::max(sw, dw);
  bih.biHeight = -std::max(sh, dh);  // top-down: the drawing layer's native form
  bih.biPlanes = 1;
  bih.biBitCount = 32;
  bih.biCompression = BI_RGB;
  COVDCLayer layer(dst, bih);
  HDC l = layer.GetDC();
  if (l == nullptr) return false;
  BlitWithFallback(l, 0, 0, sw, sh, src, SR.left, SR.top, &options);
  LONG stripW = sw, stripH = sh;
  if (mode & OVDIB_IMG_TILEX) {
    // Copies the first tile within the layer. With sw = 16 and dw = 40 the tiles start at 16 and
    // 32, and the last is cut at the layer's edge, 40.
    for (LONG x = sw; x < dw; x += sw) BlitWithFallback(l, x, 0, sw, sh, l, 0, 0, &options);
    stripW = std::max(sw, dw);
  }
  if (mode & OVDIB_IMG_TILEY) {
    // Repeats the whole finished strip, so the horizontal tiling has to come first; one copy then
    // makes one row of tiles.
    for (LONG y = sh; y < dh; y += sh) BlitWithFallback(l, 0, y, stripW, sh, l, 0, 0, &options);
    stripH = std::max(sh, dh);
  }
  if (mode & OVDIB_IMG_STRETCH) {
    // The drawing layer's filtered scaling reads the pixels just outside
    // the source rectangle (it pads at the surface's edge, not the
    // rectangle's); repeat the strip's last column and row there so that
    // the untouched zero area does not bleed into the band's edges.
    const LONG layerW = std::max(sw, dw), layerH = std::max(sh, dh);
    if (stripW < layerW) BitBlt(l, stripW, 0, 1, stripH, l, stripW - 1, 0, SRCCOPY);
    // One pixel wider than the strip where there is room, to take in the column added just above;
    // the column must therefore be copied first, or the corner pixel would stay untouched.
    if (stripH < layerH) BitBlt(l, 0, stripH, std::min(stripW + 1, layerW), 1, l, 0, stripH - 1, SRCCOPY);
  }
  // A tiled axis already matches a larger destination and passes 1:1, so TILEX with STRETCH tiles
  // across and stretches only in height.
  if (mode & OVDIB_IMG_STRETCH)
    StretchBlitWithFallback(dst, DR.left, DR.top, dw, dh, l, 0, 0, stripW, stripH, &options);
  else
    BlitWithFallback(dst, DR.left, DR.top, dw, dh, l, 0, 0, &options);
  return true;
}

bool DrawNineGridTransparent(HDC dst, const RECT& dstRect, HDC src, const tagsOVGUIGenericOptions& options) {
  RECT size = {0, 0, Width(dstRect), Height(dstRect)};
  COVDCLayer layer(dst, size, false);
  if (layer.GetDC() == nullptr) return false;
  if (!DrawNineGrid(layer.GetDC(), size, src, options)) return false;
  return TransparentBlitRect(dst, dstRect, layer.GetDC(), size, options.transparency);
}

bool TransparentBlitRect(HDC dst, const RECT& dstRect, HDC src, const RECT& srcRect, COLORREF key) {
  tagsOVGUIGenericOptions keyed;
  keyed.transparency = key;
  auto& transparent = TransparentBltOperation();
  if (transparent && transparent->StretchBlit(dst, dstRect.left, dstRect.top, Width(dstRect), Height(dstRect), src,
                                              srcRect.left, srcRect.top, Width(srcRect), Height(srcRect), &keyed))
    return true;
  auto& plain = BitBltOperation();
  if (!plain) return false;
  // The plain operation refuses a null record, so a fresh one is passed; its ROP is SRCCOPY, and
  // pixels in the key colour become visible on this path.
  tagsOVGUIGenericOptions defaults;
  return plain->StretchBlit(dst, dstRect.left, dstRect.top, Width(dstRect), Height(dstRect), src, srcRect.left,
                            srcRect.top, Width(srcRect), Height(srcRect), &defaults);
}

bool AlphaBlendRect(HDC dst, const RECT& dstRect, HDC src, POINT srcPoint, BYTE alpha) {
  auto& op = AlphaBlendOperation();
  // Uses the alpha slot directly and leaves the current slot as it is. An emptied slot is filled
  // again for the next call, while this one draws nothing and returns false.
  if (!op) {
    op = std::make_shared<COVGenericBltOperationAlphaBlend>();
    return false;
  }
  tagsOVGUIGenericOptions options;
  options.alpha = alpha;
  return op->Blit(dst, dstRect.left, dstRect.top, Width(dstRect), Height(dstRect), src, srcPoint.x, srcPoint.y,
                  &options);
}

// ---------------------------------------------------------------------------
// Entry points. The drawing layer has both calls itself, so the one-time
// lookup always succeeds; the state keeps the documented shape (positive:
// usable, -1: the lookup failed and is not tried again).

namespace {

struct EntryPoints {
  int state = 1;
  AlphaBlendProc alphaBlend = nullptr;
  TransparentBltProc transparentBlt = nullptr;
};

EntryPoints& Entries() {
  static EntryPoints entries;
  static std::once_flag once;
  // One thread fills the entries while others wait. The state turns to -1 only when both entries
  // are null; with one missing, its getter hands out that null itself.
  std::call_once(once, [] {
    entries.alphaBlend = &::AlphaBlend;
    entries.transparentBlt = &::TransparentBlt;
    if (entries.alphaBlend == nullptr && entries.transparentBlt == nullptr) entries.state = -1;
  });
  return entries;
}

}  // namespace

AlphaBlendProc GetAlphaBlendProc() {
  EntryPoints& e = Entries();
  return e.state > 0 ? e.alphaBlend : nullptr;
}

TransparentBltProc GetTransparentBltProc() {
  EntryPoints& e = Entries();
  return e.state > 0 ? e.transparentBlt : nullptr;
}

}  // namespace ovgui
