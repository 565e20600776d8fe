/*
 * Builds, copies and blends offscreen GDI surfaces. A constructor given a source, or Reset,
 * creates the memory DC and bitmap, records alpha and rectangle, and marks the layer valid last;
 * the default constructor leaves an invalid layer without a DC. Drawing inside a layer starts at
 * (0, 0) wherever its rectangle lies. BlendLayer puts one layer onto another and picks a plain
 * copy, AlphaBlend or its own arithmetic from the alpha and the blend functions available. The
 * valid flag decides whether the destructor and Reset release the GDI objects.
 */
#include "skin/drawing/DCLayer.h"

#include <cstring>
#include <vector>

#include "skin/drawing/DIB.h"
#include "skin/drawing/GenericBlt.h"

void COVDCLayerSurface::Create(HDC from, int width, int height) {
  if (from == nullptr || width <= 0 || height <= 0) return;
  if (valid) Release();
  dc = CreateCompatibleDC(from);
  if (dc == nullptr) return;
  SetStretchBltMode(dc, HALFTONE);
  // GDI wants the brush origin set again after HALFTONE is chosen; without it brushes can come out
  // misaligned.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  // The bitmap is made to match `from`, not the new DC: a fresh memory DC holds a one-by-one
  // monochrome bitmap, and a bitmap compatible with that would be monochrome too.
  bitmap = CreateCompatibleBitmap(from, width, height);
  if (bitmap) previous = SelectObject(dc, bitmap);
}

void COVDCLayerSurface::CreateDIB(HDC from, const BITMAPINFOHEADER& header) {
  if (from == nullptr || header.biWidth <= 0 || header.biHeight == 0) return;
  if (valid) Release();
  dc = CreateCompatibleDC(from);
  if (dc == nullptr) return;
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  BITMAPINFO info = {};
  info.bmiHeader = header;
  void* bits = nullptr;
  // The pixel pointer is dropped, so the section is reached through GDI only. `info` has room for
  // one colour entry, so the header must not call for a longer colour table.
  bitmap = CreateDIBSection(from, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) previous = SelectObject(dc, bitmap);
}

void COVDCLayerSurface::Release() {
  // The original bitmap goes back first, because GDI does not delete a bitmap that is still
  // selected into a DC.
  if (dc && previous) SelectObject(dc, previous);
  if (bitmap) DeleteObject(bitmap);
  if (dc) DeleteDC(dc);
  dc = nullptr;
  bitmap = nullptr;
  previous = nullptr;
  valid = false;
}

COVDCLayer::COVDCLayer() : m_pSurface(new COVDCLayerSurface) {}

COVDCLayer::COVDCLayer(const COVDCLayer& other) : m_pSurface(new COVDCLayerSurface) {
  const COVDCLayerSurface& o = *other.m_pSurface;
  if (o.valid) {
    // Made from the source layer's DC, so the new bitmap follows the format of the one selected
    // there. Offsets are not carried over, since MarkValid zeroes them.
    m_pSurface->Create(o.dc, o.rect.right - o.rect.left, o.rect.bottom - o.rect.top);
    if (m_pSurface->dc && o.dc)
      BitBlt(m_pSurface->dc, 0, 0, o.rect.right - o.rect.left, o.rect.bottom - o.rect.top, o.dc, 0, 0, SRCCOPY);
  }
  m_pSurface->alpha = o.alpha;
  m_pSurface->rect = o.rect;
  MarkValid();
}

COVDCLayer::COVDCLayer(HDC dc, COV_DIB& bitmap) : m_pSurface(new COVDCLayerSurface) { InitFromBitmap(dc, bitmap); }

COVDCLayer::COVDCLayer(HDC dc, const RECT& rect, BYTE alpha) : m_pSurface(new COVDCLayerSurface) {
  InitFromRect(dc, rect, alpha, true);
}

COVDCLayer::COVDCLayer(HDC dc, const BITMAPINFOHEADER& header) : m_pSurface(new COVDCLayerSurface) {
  m_pSurface->CreateDIB(dc, header);
  m_pSurface->alpha = 255;
  LONG h = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  m_pSurface->rect = RECT{0, 0, header.biWidth, h};
  MarkValid();
}

COVDCLayer::COVDCLayer(HDC dc, const RECT& rect, bool copy) : m_pSurface(new COVDCLayerSurface) {
  InitFromRect(dc, rect, 255, copy);
}

COVDCLayer::COVDCLayer(HDC dc, const RECT& rect, BYTE alpha, bool copy) : m_pSurface(new COVDCLayerSurface) {
  InitFromRect(dc, rect, alpha, copy);
}

COVDCLayer::~COVDCLayer() {
  if (m_pSurface->valid) m_pSurface->Release();
  delete m_pSurface;
}

// Valid means initialised, not that a surface exists: the flag is set even when Create returned
// early, so a valid layer can have a null DC, which BlitTo tests for separately. SetOffset has to
// come after construction or Reset, as the offsets are cleared here.
void COVDCLayer::MarkValid() {
  m_pSurface->valid = true;
  m_pSurface->offsetX = 0;
  m_pSurface->offsetY = 0;
}

void COVDCLayer::InitFromRect(HDC dc, const RECT& rect, BYTE alpha, bool copy) {
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  m_pSurface->Create(dc, w, h);
  // For the rectangle (10, 20, 110, 70) the layer is 100 by 50, and its pixel (0, 0) is pixel (10,
  // 20) of dc.
  if (copy && m_pSurface->dc) BitBlt(m_pSurface->dc, 0, 0, w, h, dc, rect.left, rect.top, SRCCOPY);
  m_pSurface->alpha = alpha;
  m_pSurface->rect = rect;
  MarkValid();
}

void COVDCLayer::InitFromBitmap(HDC dc, COV_DIB& bitmap) {
  // An empty picture reports width -1 and height 1, so emptiness is turned into 0 by 0, for which
  // Create makes nothing.
  LONG w = bitmap.IsEmpty() ? 0 : bitmap.GetWidth(), h = bitmap.IsEmpty() ? 0 : bitmap.GetHeight();
  m_pSurface->Create(dc, w, h);
  if (m_pSurface->dc) {
    if (ovgui::GetTransparentBltProc())
      bitmap.DrawColorKeyed(m_pSurface->dc, 0, 0, 0xFF00FF, 0, false);
    else
      bitmap.DrawAt(m_pSurface->dc, 0, 0, SRCCOPY, 255);
  }
  m_pSurface->alpha = 255;
  m_pSurface->rect = RECT{0, 0, w, h};
  MarkValid();
}

void COVDCLayer::Reset(HDC dc, const RECT& rect) { Reset(dc, rect, 255, true); }

void COVDCLayer::Reset(HDC dc, const RECT& rect, BYTE alpha, bool copy) {
  // The old surface goes before dc is read, so dc must not be this layer's own DC.
  if (m_pSurface->valid) m_pSurface->Release();
  InitFromRect(dc, rect, alpha, copy);
}

void COVDCLayer::Reset(HDC dc, COV_DIB& bitmap) {
  if (m_pSurface->valid) m_pSurface->Release();
  InitFromBitmap(dc, bitmap);
}

bool COVDCLayer::BlitTo(HDC dc, const RECT& rect, int xSrc, int ySrc) const {
  if (!m_pSurface->valid || m_pSurface->dc == nullptr) return false;
  return BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, m_pSurface->dc, xSrc, ySrc,
                SRCCOPY) != 0;
}

bool COVDCLayer::ToDIB(COV_DIBBase& bitmap, int bitCount) const {
  const RECT& r = m_pSurface->rect;
  LONG w = r.right - r.left, h = r.bottom - r.top;
  if (!m_pSurface->valid || m_pSurface->bitmap == nullptr || w <= 0 || h <= 0) return false;
  if (!bitmap.Create(w, h, bitCount, 0)) return false;
  HDC screen = m_pSurface->dc;
  // The bitmap must not be selected while GetDIBits reads it.
  if (m_pSurface->previous) SelectObject(screen, m_pSurface->previous);
  int rows = GetDIBits(screen, m_pSurface->bitmap, 0, static_cast<UINT>(h), bitmap.GetBits(), bitmap.GetHeader(),
                       DIB_RGB_COLORS);
  // Without this, later drawing into the layer would land in the DC's original bitmap.
  SelectObject(screen, m_pSurface->bitmap);
  return rows == h;
}

void COVDCLayer::BlendLayer(const COVDCLayer& other) {
  COVDCLayerSurface& d = *m_pSurface;
  const COVDCLayerSurface& s = *other.m_pSurface;
  if (!d.valid || !s.valid) return;
  const LONG w = s.rect.right - s.rect.left, h = s.rect.bottom - s.rect.top;
  const bool sameRect = std::memcmp(&d.rect, &s.rect, sizeof(RECT)) == 0;
  const bool noOffsets = d.offsetX == 0 && d.offsetY == 0 && s.offsetX == 0 && s.offsetY == 0;
  if (sameRect) {
    if (!noOffsets) return;
    if (s.alpha == 255) {
      BitBlt(d.dc, 0, 0, w, h, s.dc, 0, 0, SRCCOPY);
      return;
    }
    if (d.alpha == 0) return;
    if (ovgui::GetAlphaBlendProc()) {
      BLENDFUNCTION blend = {AC_SRC_OVER, 0, s.alpha, 0};
      AlphaBlend(d.dc, 0, 0, w, h, s.dc, 0, 0, w, h, blend);
      return;
    }
    LONG size = w * h * 4;
    std::vector<BYTE> a(static_cast<size_t>(size)), b(static_cast<size_t>(size));
    // Both bitmaps must yield exactly four bytes per pixel; at another depth the counts differ and
    // the destination stays as it was.
    if (GetBitmapBits(s.bitmap, size, a.data()) != size || GetBitmapBits(d.bitmap, size, b.data()) != size) return;
    double f = s.alpha / 255.0;
    // With alpha 128, a source byte of 200 over 100 gives about 100.4 + 49.8, stored as 150.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<BYTE>(a[i] * f + b[i] * (1 - f));
    SetBitmapBits(d.bitmap, static_cast<DWORD>(size), b.data());
    return;
  }
  if (s.offsetX >= d.rect.right || s.offsetY >= d.rect.bottom) return;
  if (s.alpha == 255) {
    BitBlt(d.dc, s.offsetX, s.offsetY, w, h, s.dc, 0, 0, SRCCOPY);
    return;
  }
  if (!ovgui::GetAlphaBlendProc() || !ovgui::GetTransparentBltProc()) return;
  // A takes the destination area, B the same area with the source laid over it except where it is
  // magenta. Blending B onto A then mixes the destination with itself at the magenta pixels, and A
  // is copied back in one step.
  HDC A = CreateCompatibleDC(d.dc), B = CreateCompatibleDC(d.dc);
  HBITMAP ba = CreateCompatibleBitmap(d.dc, w, h), bb = CreateCompatibleBitmap(d.dc, w, h);
  if (A && B && ba && bb) {
    HGDIOBJ oa = SelectObject(A, ba), ob = SelectObject(B, bb);
    BitBlt(A, 0, 0, w, h, d.dc, s.offsetX, s.offsetY, SRCCOPY);
    BitBlt(B, 0, 0, w, h, A, 0, 0, SRCCOPY);
    TransparentBlt(B, 0, 0, w, h, s.dc, 0, 0, w, h, 0xFF00FF);
    BLENDFUNCTION blend = s.blend;
    blend.SourceConstantAlpha = s.alpha;
    AlphaBlend(A, 0, 0, w, h, B, 0, 0, w, h, blend);
    BitBlt(d.dc, s.offsetX, s.offsetY, w, h, A, 0, 0, SRCCOPY);
    // Both bitmaps must be out of their DCs before they are deleted below.
    SelectObject(A, oa);
    SelectObject(B, ob);
  }
  if (ba) DeleteObject(ba);
  if (bb) DeleteObject(bb);
  if (A) DeleteDC(A);
  if (B) DeleteDC(B);
}

void COVDCLayer::OverlayKeyed(const COVDCLayer& other) {
  if (!m_pSurface->valid || !other.m_pSurface->valid) return;
  const RECT& r = other.m_pSurface->rect;
  ovgui::TransparentBlitRect(m_pSurface->dc, r, other.m_pSurface->dc, r, 0xFF00FF);
}

void COVDCLayer::ReleaseSurface() {
  m_pSurface->Release();
  m_pSurface->valid = false;
}
