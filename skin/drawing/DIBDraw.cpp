// Putting COV_DIB pictures onto device contexts: plain and stretched
// copies, premultiplied pictures through AlphaBlend, colour-keyed pictures,
// the desaturating draw and the entries into the nine-grid engine.

#include <algorithm>
#include <cstring>

#include "skin/drawing/DCLayer.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GenericBlt.h"

namespace {

constexpr COLORREF kMagenta = 0xFF00FF;

// Squared distance between a stored pixel (blue, green, red) and a key colour. Thresholds compared
// with it are squared too: a pixel 10 off in each channel gives 300, and the largest result,
// 195075, fits an int.
int Distance2(const BYTE* bgr, COLORREF key) {
  int b = bgr[0] - GetBValue(key), g = bgr[1] - GetGValue(key), r = bgr[2] - GetRValue(key);
  return r * r + g * g + b * b;
}

}  // namespace

// Copies the picture unscaled and ignores any alpha; the colour-keyed and grey draws fall back on
// it for depths other than 24 bits. IsEmpty comes first because it also reads a deferred file, so
// the members used directly below are filled.
bool COV_DIBBase::DrawWhole(HDC dc, int x, int y) {
  if (IsEmpty() || dc == nullptr) return false;
  SetStretchBltMode(dc, HALFTONE);
  // Windows requires the brush origin to be set again after HALFTONE is chosen, otherwise the
  // brush may be misaligned.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  LONG w = GetWidth(), h = GetHeight();
  return StretchDIBits(dc, x, y, w, h, 0, 0, w, h, m_pBits, m_pHeader, DIB_RGB_COLORS, SRCCOPY) > 0;
}

// Common end of the Draw, StretchDraw and DrawAt families. Premultiplied pictures go to DrawAlpha,
// where rop has no effect; all others go through StretchDIBits, where alpha has none. In a
// bottom-up picture 100 rows high, ySrc 10 with hSrc 20 becomes DIB row 100 - 10 - 20 = 70.
bool COV_DIBBase::StretchDrawImpl(HDC dc, int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc,
                                  DWORD rop, BYTE alpha) {
  if (IsEmpty() || dc == nullptr) return false;
  SetStretchBltMode(dc, HALFTONE);
  if (IsPremultiplied()) return DrawAlpha(dc, x, y, w, h, xSrc, ySrc, wSrc, hSrc, alpha);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  // Callers count the source y from the top; a bottom-up DIB counts from
  // its bottom row.
  int dibY = m_pHeader->bmiHeader.biHeight > 0 ? GetHeight() - ySrc - hSrc : ySrc;
  return StretchDIBits(dc, x, y, w, h, xSrc, dibY, wSrc, hSrc, m_pBits, m_pHeader, DIB_RGB_COLORS, rop) > 0;
}

bool COV_DIBBase::Draw(HDC dc, int x, int y, int w, int h, int xSrc, int ySrc, BYTE alpha) {
  return StretchDrawImpl(dc, x, y, w, h, xSrc, ySrc, w, h, SRCCOPY, alpha);
}

bool COV_DIBBase::Draw(IOVDIBRenderTarget* target, int x, int y, int w, int h, int xSrc, int ySrc, BYTE alpha) {
  if (target == nullptr) return false;
  // IsPremultiplied reads a deferred file first, so the target is told about the loaded picture,
  // and it is told before its DC is requested.
  target->SetAlphaContent(IsPremultiplied());
  return Draw(target->GetRenderDC(), x, y, w, h, xSrc, ySrc, alpha);
}

bool COV_DIBBase::StretchDraw(HDC dc, int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc, DWORD rop,
                              BYTE alpha) {
  return StretchDrawImpl(dc, x, y, w, h, xSrc, ySrc, wSrc, hSrc, rop, alpha);
}

bool COV_DIBBase::StretchDraw(IOVDIBRenderTarget* target, int x, int y, int w, int h, int xSrc, int ySrc, int wSrc,
                              int hSrc, DWORD rop, BYTE alpha) {
  if (target == nullptr) return false;
  target->SetAlphaContent(IsPremultiplied());
  return StretchDrawImpl(target->GetRenderDC(), x, y, w, h, xSrc, ySrc, wSrc, hSrc, rop, alpha);
}

bool COV_DIBBase::DrawAt(HDC dc, int x, int y, DWORD rop, BYTE alpha) {
  // Must precede the size queries, which answer -1 and 1 for an empty picture.
  if (IsEmpty()) return false;
  LONG w = GetWidth(), h = GetHeight();
  return StretchDrawImpl(dc, x, y, w, h, 0, 0, w, h, rop, alpha);
}

bool COV_DIBBase::DrawAt(IOVDIBRenderTarget* target, int x, int y, DWORD rop) {
  if (target == nullptr) return false;
  target->SetAlphaContent(IsPremultiplied());
  return DrawAt(target->GetRenderDC(), x, y, rop, 255);
}

// Blends through a DIB section holding a copy of the pixels. With m_bKeepSurface set, that copy
// survives for the next draw and does not follow later changes to m_pBits; OVDIB_SURFACE_STALE has
// to be set to have it rebuilt. ySrc needs no flip here, since a bitmap selected into a DC is
// addressed from the top.
bool COV_DIBBase::DrawAlpha(HDC dc, int x, int y, int w, int h, int xSrc, int ySrc, int wSrc, int hSrc, BYTE alpha) {
  if (!IsPremultiplied() || IsEmpty() || dc == nullptr || GetBitCount() != 32) return false;
  if (GetWidth() <= 0 || GetHeight() <= 0) return false;
  if (m_dwFlags & OVDIB_SURFACE_STALE) {
    DeleteSurface();
    m_dwFlags &= ~OVDIB_SURFACE_STALE;
  }
  if (m_hSurface == nullptr) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = GetWidth();
    // Keeps the sign of the height, so the section has the same row order as m_pBits and one block
    // copy is enough.
    info.bmiHeader.biHeight = m_pHeader->bmiHeader.biHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_hSurface = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_hSurface == nullptr || bits == nullptr) {
      DeleteSurface();
      return false;
    }
    std::memcpy(bits, m_pBits, static_cast<size_t>(GetStride()) * static_cast<size_t>(GetHeight()));
  }
  HDC mem = CreateCompatibleDC(dc);
  if (mem == nullptr) return false;
  HGDIOBJ old = SelectObject(mem, m_hSurface);
  // The constant alpha multiplies the per-pixel alpha: 255 leaves the picture's own alpha alone,
  // 128 roughly halves it.
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, alpha, AC_SRC_ALPHA};
  BOOL ok = AlphaBlend(dc, x, y, w, h, mem, xSrc, ySrc, wSrc, hSrc, blend);
  // The surface has to leave the DC before it can be deleted, or be selected elsewhere when it is
  // kept.
  SelectObject(mem, old);
  DeleteDC(mem);
  if (!m_bKeepSurface) DeleteSurface();
  return ok != 0;
}

// Packs the separate arguments into an options record for DrawWithParams. A null inner becomes an
// empty rectangle, and without edgeModes each edge takes centerMode.
bool COV_DIBBase::DrawBlended(HDC dc, const RECT& dst, const RECT& src, const RECT& margins, int centerMode,
                              const int* edgeModes, const RECT* inner, int fill) {
  tagsOVGUIGenericOptions o;
  o.source = src;
  o.inner = inner ? *inner : RECT{0, 0, 0, 0};
  o.borders = margins;
  o.left = edgeModes ? edgeModes[0] : centerMode;
  o.top = edgeModes ? edgeModes[1] : centerMode;
  o.right = edgeModes ? edgeModes[2] : centerMode;
  o.bottom = edgeModes ? edgeModes[3] : centerMode;
  o.center = static_cast<SHORT>(centerMode);
  o.centerColor = fill;
  return DrawWithParams(dc, dst, o);
}

// Works on a copy of the options, so the defaults filled in here never reach the caller: an
// all-zero source stands for the whole picture and a zero ROP for SRCCOPY.
bool COV_DIBBase::DrawWithParams(HDC dc, const RECT& dst, const tagsOVGUIGenericOptions& options) {
  if (IsEmpty() || dc == nullptr) return false;
  tagsOVGUIGenericOptions o = options;
  LONG w = GetWidth(), h = GetHeight();
  if (o.source.left == 0 && o.source.top == 0 && o.source.right == 0 && o.source.bottom == 0) o.source = {0, 0, w, h};
  if (o.ROP == 0) o.ROP = SRCCOPY;
  if (dst.right - dst.left == o.source.right - o.source.left && dst.bottom - dst.top == o.source.bottom - o.source.top &&
      o.source.left == 0 && o.source.top == 0) {
    if (o.flags & OVDIB_IMG_FLAG_TRANSPARENT) return DrawKeyed(dc, dst.left, dst.top);
    return DrawAt(dc, dst.left, dst.top, SRCCOPY, 255);
  }
  BITMAPINFOHEADER bih = {};
  bih.biSize = sizeof bih;
  bih.biWidth = w;
  // A negative height makes the layer top-down, matching source rectangles that count from the
  // top.
  bih.biHeight = -h;
  bih.biPlanes = 1;
  bih.biBitCount = 32;
  COVDCLayer layer(dc, bih);
  if (layer.GetDC() == nullptr) return false;
  // The engine reads from a DC, not from DIB memory, so the picture is first rendered at its own
  // size, which keeps source coordinates valid unchanged.
  DrawAt(layer.GetDC(), 0, 0, SRCCOPY, 255);
  return ovgui::ExecuteBltOperation(dc, dst, layer.GetDC(), o, IsPremultiplied());
}

bool COV_DIBBase::DrawWithParams(IOVDIBRenderTarget* target, const RECT& dst, const tagsOVGUIGenericOptions& options) {
  if (target == nullptr) return false;
  target->SetAlphaContent(IsPremultiplied());
  return DrawWithParams(target->GetRenderDC(), dst, options);
}

bool COV_DIBBase::DrawTransparent(HDC dc, const RECT& dst, const tagsOVGUIGenericOptions& options) {
  tagsOVGUIGenericOptions o = options;
  o.flags |= OVDIB_IMG_FLAG_TRANSPARENT;
  return DrawWithParams(dc, dst, o);
}

// Pulls each channel towards the pixel's average: factor 0 changes nothing, larger values approach
// grey. Blue, green, red 30, 60, 90 average 60, and factor 1 gives 45, 60, 75. Depths other than
// 24 bits are drawn unchanged.
bool COV_DIBBase::DrawGrey(HDC dc, int x, int y, float factor) {
  if (IsEmpty() || dc == nullptr) return false;
  if (GetBitCount() != 24) return DrawWhole(dc, x, y);
  LONG w = GetWidth(), h = GetHeight();
  for (LONG r = 0; r < h; ++r) {
    const BYTE* p = Row(r);
    for (LONG c = 0; c < w; ++c, p += 3) {
      int avg = (p[0] + p[1] + p[2]) / 3;
      BYTE ch[3];
      for (int k = 0; k < 3; ++k) {
        // Factors of -1 and below mean full grey; this also keeps factor + 1 from being zero in
        // the division.
        ch[k] = factor <= -1 ? static_cast<BYTE>(avg)
                             : static_cast<BYTE>(static_cast<int>((p[k] + avg * factor) / (factor + 1)));
      }
      ::SetPixel(dc, x + c, y + r, RGB(ch[2], ch[1], ch[0]));
    }
  }
  return true;
}

// Skips pixels that are exactly magenta and sets the others one by one. The key applies to 24-bit
// pictures only; other depths are copied whole.
bool COV_DIBBase::DrawKeyed(HDC dc, int x, int y) {
  if (IsEmpty() || dc == nullptr) return false;
  if (GetBitCount() != 24) return DrawWhole(dc, x, y);
  LONG w = GetWidth(), h = GetHeight();
  for (LONG r = 0; r < h; ++r) {
    const BYTE* p = Row(r);
    for (LONG c = 0; c < w; ++c, p += 3) {
      if (p[0] == 255 && p[1] == 0 && p[2] == 255) continue;
      ::SetPixel(dc, x + c, y + r, RGB(p[2], p[1], p[0]));
    }
  }
  return true;
}

bool COV_DIBBase::DrawKeyedRect(HDC dc, int x, int y, int xSrc, int ySrc, int w, int h, COLORREF key) {
  if (IsEmpty() || dc == nullptr) return false;
  // -1 stands for the full width or height of the picture.
  if (w == -1) w = GetWidth();
  if (h == -1) h = GetHeight();
  if (GetBitCount() != 24) return Draw(dc, x, y, w, h, xSrc, ySrc, 255);
  // Pixels are read straight from the buffer below, so the rectangle must lie wholly inside the
  // picture.
  if (xSrc < 0 || ySrc < 0 || w < 0 || h < 0 || xSrc + w > GetWidth() || ySrc + h > GetHeight()) return false;
  size_t stride = static_cast<size_t>(GetStride());
  for (int i = 0; i < h; ++i) {
    // Memory order: row ySrc + i as stored, drawn upwards from y + h - 1.
    const BYTE* row = m_pBits + stride * static_cast<size_t>(ySrc + i);
    for (int c = 0; c < w; ++c) {
      const BYTE* p = row + (xSrc + c) * 3;
      if (p[0] == GetBValue(key) && p[1] == GetGValue(key) && p[2] == GetRValue(key)) continue;
      // FillRect leaves out the right and bottom edges, so this rectangle covers exactly one
      // pixel.
      RECT one = {x + c, y + h - 1 - i, x + c + 1, y + h - i};
      HBRUSH brush = CreateSolidBrush(RGB(p[2], p[1], p[0]));
      ::FillRect(dc, &one, brush);
      DeleteObject(brush);
    }
  }
  return true;
}

bool COV_DIBBase::DrawColorKeyed(HDC dc, int x, int y, COLORREF key, int threshold, bool perPixel) {
  if (IsEmpty() || dc == nullptr) return false;
  if (GetBitCount() != 24) return DrawWhole(dc, x, y);
  LONG w = GetWidth(), h = GetHeight();
  // TransparentBlt drops one exact colour only. Pixels within the threshold are therefore first
  // overwritten with the key, in the picture's own buffer, so the change outlasts this draw.
  if (ovgui::GetTransparentBltProc() && !perPixel) {
    for (LONG r = 0; r < h; ++r) {
      BYTE* p = Row(r);
      for (LONG c = 0; c < w; ++c, p += 3) {
        if (Distance2(p, key) < threshold) {
          p[0] = GetBValue(key);
          p[1] = GetGValue(key);
          p[2] = GetRValue(key);
        }
      }
    }
    HDC mem = CreateCompatibleDC(dc);
    // Made compatible with dc, not mem: a new memory DC holds a monochrome bitmap, and a bitmap
    // matched to it would lose the colours.
    HBITMAP bitmap = mem ? CreateCompatibleBitmap(dc, w, h) : nullptr;
    bool ok = false;
    if (bitmap) {
      HGDIOBJ old = SelectObject(mem, bitmap);
      StretchDIBits(mem, 0, 0, w, h, 0, 0, w, h, m_pBits, m_pHeader, DIB_RGB_COLORS, SRCCOPY);
      ok = TransparentBlt(dc, x, y, w, h, mem, 0, 0, w, h, key) != 0;
      SelectObject(mem, old);
      DeleteObject(bitmap);
    }
    if (mem) DeleteDC(mem);
    return ok;
  }
  for (LONG r = 0; r < h; ++r) {
    const BYTE* p = Row(r);
    for (LONG c = 0; c < w; ++c, p += 3)
      if (Distance2(p, key) > threshold) SetPixelV(dc, x + c, y + r, RGB(p[2], p[1], p[0]));
  }
  return true;
}

// Splits each row into runs of pixels that differ from the key, then copies a run in one call when
// alpha is 255 or more, or mixes it pixel by pixel with the destination. Only an exact match
// counts as key.
bool COV_DIBBase::DrawKeyedBlend(HDC dc, int x, int y, COLORREF key, int alpha) {
  if (IsEmpty() || dc == nullptr || alpha <= 0) return false;
  if (GetBitCount() != 24) return false;
  LONG w = GetWidth(), h = GetHeight();
  size_t stride = static_cast<size_t>(GetStride());
  auto isKey = [key](const BYTE* p) {
    return p[0] == GetBValue(key) && p[1] == GetGValue(key) && p[2] == GetRValue(key);
  };
  for (LONG i = 0; i < h; ++i) {
    const BYTE* row = m_pBits + stride * static_cast<size_t>(i);
    // Rows are taken in memory order and placed from the bottom up: stored row 0 lands on y + h -
    // 1.
    int dy = y + h - 1 - i;
    LONG c = 0;
    while (c < w) {
      if (isKey(row + c * 3)) {
        ++c;
        continue;
      }
      LONG start = c;
      while (c < w && !isKey(row + c * 3)) ++c;
      if (alpha >= 255) {
        // The run as a picture of one scan line.
        BITMAPINFO line = {};
        line.bmiHeader = m_pHeader->bmiHeader;
        line.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        line.bmiHeader.biHeight = 1;
        line.bmiHeader.biSizeImage = 0;
        // The whole row is passed and start selects the run, so the bits still begin on the DWORD
        // boundary that DIB rows need.
        SetDIBitsToDevice(dc, x + start, dy, static_cast<DWORD>(c - start), 1, start, 0, 0, 1, row, &line,
                          DIB_RGB_COLORS);
      } else {
        for (LONG k = start; k < c; ++k) {
          const BYTE* p = row + k * 3;
          COLORREF d = ::GetPixel(dc, x + k, dy);
          // Weighted mean, rounded down: alpha 128 with source 200 and destination 100 gives
          // (25600 + 12700) >> 8 = 149.
          auto mix = [alpha](int s, int dv) { return static_cast<BYTE>((alpha * s + (255 - alpha) * dv) >> 8); };
          ::SetPixel(dc, x + k, dy, RGB(mix(p[2], GetRValue(d)), mix(p[1], GetGValue(d)), mix(p[0], GetBValue(d))));
        }
      }
    }
  }
  return true;
}

// White mask pixels keep the destination and black ones clear it to 0; XOR then puts the picture
// into the cleared area. The picture has to be black where the mask is white, or it would invert
// bits of the background there. The two steps cannot be swapped.
void COV_AlphaDIB::DrawMasked(HDC dc, const RECT& dst, const RECT& src) {
  int w = dst.right - dst.left, h = dst.bottom - dst.top, ws = src.right - src.left, hs = src.bottom - src.top;
  if (!GetMask().IsEmpty()) {
    GetMask().StretchDraw(dc, dst.left, dst.top, w, h, src.left, src.top, ws, hs, SRCAND, 255);
    StretchDraw(dc, dst.left, dst.top, w, h, src.left, src.top, ws, hs, SRCINVERT, 255);
  } else {
    StretchDraw(dc, dst.left, dst.top, w, h, src.left, src.top, ws, hs, SRCCOPY, 255);
  }
}
