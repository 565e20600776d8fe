#pragma once
// Offscreen drawing layers: a memory DC with its own bitmap standing for a
// rectangle, with a constant alpha. Controls paint into layers and compose
// them; the bitmap drawing and the nine-grid engine use 32-bit DIB-section
// layers as scratch surfaces. Layers live on the stack for one paint, on
// the GUI thread.

#include "platform/win32/base/Types.h"
#include "platform/win32/gdi/WinGdi.h"

class COV_DIB;
class COV_DIBBase;

struct COVDCLayerSurface {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  BYTE alpha = 0;
  RECT rect = {0, 0, 0, 0};
  bool valid = false;
  int offsetX = 0;
  int offsetY = 0;
  BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

  // A compatible bitmap of width × height (nothing for a null DC or a size
  // that is not positive); an existing surface is released first.
  void Create(HDC dc, int width, int height);
  // A DIB section of the given header instead.
  void CreateDIB(HDC dc, const BITMAPINFOHEADER& header);
  void Release();
};

class COVDCLayer {
 public:
  COVDCLayer();
  COVDCLayer(const COVDCLayer& other);
  // The picture drawn at (0, 0), magenta left out where colour keying works.
  COVDCLayer(HDC dc, COV_DIB& bitmap);
  // Copied from dc at the rectangle's top-left corner.
  COVDCLayer(HDC dc, const RECT& rect, BYTE alpha);
  // A DIB section of the header, zero-filled; rectangle (0, 0, w, |h|).
  COVDCLayer(HDC dc, const BITMAPINFOHEADER& header);
  // Copied from dc when `copy` is set, else the new bitmap's content.
  COVDCLayer(HDC dc, const RECT& rect, bool copy);
  // Both: the given alpha, copied when `copy` is set.
  COVDCLayer(HDC dc, const RECT& rect, BYTE alpha, bool copy);
  virtual ~COVDCLayer();
  COVDCLayer& operator=(const COVDCLayer&) = delete;

  void Reset(HDC dc, const RECT& rect);
  void Reset(HDC dc, const RECT& rect, BYTE alpha, bool copy);
  void Reset(HDC dc, COV_DIB& bitmap);

  bool IsValid() const { return m_pSurface->valid; }
  HDC GetDC() const { return m_pSurface->dc; }
  HBITMAP GetBitmap() const { return m_pSurface->bitmap; }
  const RECT* GetRect() const { return m_pSurface->valid ? &m_pSurface->rect : nullptr; }
  BYTE GetAlpha() const { return m_pSurface->alpha; }
  void SetAlpha(BYTE alpha) { m_pSurface->alpha = alpha; }
  // Where this layer lies inside the layer it is blended onto.
  void SetOffset(int x, int y) {
    m_pSurface->offsetX = x;
    m_pSurface->offsetY = y;
  }

  bool BlitTo(HDC dc, const RECT& rect, int xSrc, int ySrc) const;
  bool ToDIB(COV_DIBBase& bitmap, int bitCount) const;
  void BlendLayer(const COVDCLayer& other);
  void OverlayKeyed(const COVDCLayer& other);
  void ReleaseSurface();

 private:
  void InitFromRect(HDC dc, const RECT& rect, BYTE alpha, bool copy);
  void InitFromBitmap(HDC dc, COV_DIB& bitmap);
  void MarkValid();

  COVDCLayerSurface* m_pSurface;
};
