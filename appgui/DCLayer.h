#pragma once
// Two small drawing services of the player's windows.
//
// CDCLayer: an off-screen surface (a memory DC with a bitmap of its own) on
// which a picture is composed before it is copied, stretched or blended
// onto a window. Translucent drawing: create a layer of the target
// rectangle from the target DC with copy set, draw into it at its origin,
// then Draw it back onto the target rectangle with the wanted alpha.
//
// CMonitorInfo and the Dyn* calls: monitor queries through the
// multi-monitor functions of "user32.dll", looked up on every call, so the
// program still runs where user32 lacks them (the rectangles stay empty).

#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/SystemMetrics.h"

class COV_DIBBase;

class CDCLayer {
 public:
  CDCLayer();
  CDCLayer(HDC source, const RECT& rect, bool copy);
  virtual ~CDCLayer();
  CDCLayer(const CDCLayer&) = delete;
  CDCLayer& operator=(const CDCLayer&) = delete;

  // A surface of width x height compatible with `dc`. With bad arguments
  // the current surface stays; the result says whether the layer is
  // complete (DC, bitmap and the DC's former bitmap).
  bool Create(HDC dc, int width, int height);
  // A surface of the rectangle's size; with copy, the rectangle of the
  // source DC copied to the layer's origin.
  bool CreateFromDC(HDC source, const RECT& rect, bool copy);
  // A surface of the bitmap's size with the bitmap drawn at its origin.
  bool CreateFromDIB(HDC dc, const COV_DIBBase* bitmap);
  // Blends (alpha below 255, where AlphaBlend exists) or copies the source
  // rectangle (default: the whole layer) onto the target rectangle.
  void Draw(HDC target, const RECT& targetRect, BYTE alpha, const RECT* sourceRect = nullptr) const;
  // Frees the surface; the size stays.
  void Release();

  HDC GetDC() const { return m_hDC; }
  HBITMAP GetBitmap() const { return m_hBitmap; }
  int GetWidth() const { return m_nWidth; }
  int GetHeight() const { return m_nHeight; }
  bool IsComplete() const { return m_hDC != nullptr && m_hBitmap != nullptr && m_hOldBitmap != nullptr; }

 private:
  HDC m_hDC = nullptr;
  HBITMAP m_hBitmap = nullptr;
  HBITMAP m_hOldBitmap = nullptr;
  int m_nWidth = 0;
  int m_nHeight = 0;
};

class CMonitorInfo : public MONITORINFO {
 public:
  CMonitorInfo(HWND window, DWORD flags);
  CMonitorInfo(const RECT& rect, DWORD flags);
  CMonitorInfo(POINT point, DWORD flags);

  // The library the functions are looked up in ("user32.dll"); tests name
  // another to stand for a system without them. Null restores user32.
  static void SetModuleNameForTesting(const wchar_t* name);

 private:
  void Fill(HMONITOR monitor);
};

// "GetMonitorInfoW"; 0 when user32 or the function is missing.
int DynGetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
// "MonitorFromWindow"; null when missing.
HMONITOR DynMonitorFromWindow(HWND window, DWORD flags);
