#include "platform/mfc/Gdi.h"

#include <cstdlib>

#include "platform/mfc/Dc.h"
#include "platform/mfc/Exceptions.h"
#include "platform/mfc/ImageList.h"
#include "platform/mfc/Menu.h"
#include "platform/mfc/ModuleState.h"
#include "platform/mfc/detail/GdiMaps.h"
#include "platform/win32/base/Errors.h"
#include "platform/win32/user/SystemMetrics.h"
#include "platform/win32/user/WinUser.h"

using sonvera::mfc::detail::Maps;

namespace sonvera::mfc::detail {

namespace {
template <class Map>
void FreeTemporaries(Map& map) {
  auto temps = std::move(map);
  map.clear();
  for (auto& [handle, object] : temps) {
    object->Detach();  // the handle lives on; only the wrapper goes
    delete object;
  }
}
}  // namespace

GdiMaps::~GdiMaps() {
  FreeTemporaries(temporaryObjects);
  FreeTemporaries(temporaryDCs);
  FreeTemporaries(temporaryMenus);
}

GdiMaps& Maps() {
  thread_local GdiMaps maps;
  return maps;
}

void DeleteDrawingTempMaps() {
  CGdiObject::DeleteTempMap();
  CDC::DeleteTempMap();
  CMenu::DeleteTempMap();
  CImageList::DeleteTempMap();
}

}  // namespace sonvera::mfc::detail

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)

namespace {

HGDIOBJ SafeObject(const CGdiObject* object) __attribute__((noinline));
HGDIOBJ SafeObject(const CGdiObject* object) { return object == nullptr ? nullptr : object->m_hObject; }

// A wrapper of the class that fits the handle, so that a temporary CPen*
// handed out for a pen really is one.
CGdiObject* NewWrapperFor(HGDIOBJ handle) {
  switch (::GetObjectType(handle)) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      return new CPen;
    case OBJ_BRUSH:
      return new CBrush;
    case OBJ_FONT:
      return new CFont;
    case OBJ_BITMAP:
      return new CBitmap;
    case OBJ_PAL:
      return new CPalette;
    case OBJ_REGION:
      return new CRgn;
    default:
      return new CGdiObject;
  }
}

// Attaches a fresh handle; FALSE (with the creating call's error) when there is none.
BOOL AttachNew(CGdiObject* object, HGDIOBJ handle) { return handle != nullptr && object->Attach(handle); }

}  // namespace

CGdiObject::~CGdiObject() { DeleteObject(); }

HGDIOBJ CGdiObject::GetSafeHandle() const { return SafeObject(this); }

CGdiObject* CGdiObject::FromHandlePermanent(HGDIOBJ hObject) {
  if (hObject == nullptr) return nullptr;
  auto& map = Maps().permanentObjects;
  auto it = map.find(hObject);
  return it == map.end() ? nullptr : it->second;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ hObject) {
  if (hObject == nullptr) return nullptr;
  if (CGdiObject* object = FromHandlePermanent(hObject)) return object;
  auto& temps = Maps().temporaryObjects;
  auto it = temps.find(hObject);
  if (it != temps.end()) return it->second;
  CGdiObject* object = NewWrapperFor(hObject);
  object->m_hObject = hObject;
  temps.emplace(hObject, object);
  return object;
}

void CGdiObject::DeleteTempMap() {
  auto& maps = Maps();
  auto temps = std::move(maps.temporaryObjects);
  maps.temporaryObjects.clear();
  for (auto& [handle, object] : temps) {
    object->m_hObject = nullptr;
    delete object;
  }
}

BOOL CGdiObject::Attach(HGDIOBJ hObject) {
  if (hObject == nullptr || m_hObject != nullptr || FromHandlePermanent(hObject) != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A temporary wrapper of the same handle gives way to the permanent one.
  auto& maps = Maps();
  auto it = maps.temporaryObjects.find(hObject);
  if (it != maps.temporaryObjects.end()) {
    it->second->m_hObject = nullptr;
    delete it->second;
    maps.temporaryObjects.erase(it);
  }
  m_hObject = hObject;
  maps.permanentObjects.emplace(hObject, this);
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ handle = m_hObject;
  if (handle != nullptr) {
    auto& map = Maps().permanentObjects;
    auto it = map.find(handle);
    if (it != map.end() && it->second == this) map.erase(it);
  }
  m_hObject = nullptr;
  return handle;
}

BOOL CGdiObject::DeleteObject() {
  if (m_hObject == nullptr) return FALSE;
  return ::DeleteObject(Detach());
}

int CGdiObject::GetObject(int nCount, LPVOID lpObject) const { return ::GetObjectW(m_hObject, nCount, lpObject); }
UINT CGdiObject::GetObjectType() const { return ::GetObjectType(m_hObject); }
BOOL CGdiObject::CreateStockObject(int nIndex) { return AttachNew(this, ::GetStockObject(nIndex)); }
BOOL CGdiObject::UnrealizeObject() { return m_hObject != nullptr; }

// ---- pens and brushes ----

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor) {
  if (!CreatePen(nPenStyle, nWidth, crColor)) AfxThrowResourceException();
}
BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor) {
  return AttachNew(this, ::CreatePen(nPenStyle, nWidth, crColor));
}
BOOL CPen::CreatePen(int nPenStyle, int nWidth, const LOGBRUSH* pLogBrush, int nStyleCount, const DWORD* lpStyle) {
  return AttachNew(this, ::ExtCreatePen(static_cast<DWORD>(nPenStyle), static_cast<DWORD>(nWidth), pLogBrush,
                                        static_cast<DWORD>(nStyleCount), lpStyle));
}
BOOL CPen::CreatePenIndirect(LPLOGPEN lpLogPen) { return AttachNew(this, ::CreatePenIndirect(lpLogPen)); }

CBrush::CBrush(COLORREF crColor) {
  if (!CreateSolidBrush(crColor)) AfxThrowResourceException();
}
CBrush::CBrush(int nIndex, COLORREF crColor) {
  if (!CreateHatchBrush(nIndex, crColor)) AfxThrowResourceException();
}
CBrush::CBrush(CBitmap* pBitmap) {
  if (!CreatePatternBrush(pBitmap)) AfxThrowResourceException();
}
BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return AttachNew(this, ::CreateSolidBrush(crColor)); }
BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor) {
  return AttachNew(this, ::CreateHatchBrush(nIndex, crColor));
}
BOOL CBrush::CreatePatternBrush(CBitmap* pBitmap) {
  HBITMAP bitmap = pBitmap != nullptr ? static_cast<HBITMAP>(pBitmap->GetSafeHandle()) : nullptr;
  if (bitmap == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return AttachNew(this, ::CreatePatternBrush(bitmap));
}
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush) {
  return AttachNew(this, ::CreateBrushIndirect(lpLogBrush));
}
BOOL CBrush::CreateDIBPatternBrush(const void* lpPackedDIB, UINT nUsage) {
  return AttachNew(this, ::CreateDIBPatternBrushPt(lpPackedDIB, nUsage));
}
BOOL CBrush::CreateSysColorBrush(int nIndex) { return AttachNew(this, ::GetSysColorBrush(nIndex)); }

// ---- fonts ----

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return AttachNew(this, ::CreateFontIndirectW(lpLogFont)); }

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight, BYTE bItalic,
                       BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet, BYTE nOutPrecision, BYTE nClipPrecision,
                       BYTE nQuality, BYTE nPitchAndFamily, LPCTSTR lpszFacename) {
  return AttachNew(this, ::CreateFontW(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic, bUnderline,
                                       cStrikeOut, nCharSet, nOutPrecision, nClipPrecision, nQuality,
                                       nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC) {
  LOGFONT lf{};
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfHeight = nPointSize;
  if (lpszFaceName != nullptr) {
    size_t i = 0;
    for (; i + 1 < LF_FACESIZE && lpszFaceName[i] != 0; ++i) lf.lfFaceName[i] = lpszFaceName[i];
    lf.lfFaceName[i] = 0;
  }
  return CreatePointFontIndirect(&lf, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC) {
  if (lpLogFont == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HDC dc = pDC != nullptr ? pDC->m_hAttribDC : nullptr;
  bool own = false;
  if (dc == nullptr) {
    dc = ::CreateCompatibleDC(nullptr);  // the screen's resolution
    own = true;
  }
  LOGFONT lf = *lpLogFont;
  // Tenths of a point to device pixels (rounded as MulDiv rounds), then to
  // logical units of the DC.
  long long num = static_cast<long long>(::GetDeviceCaps(dc, LOGPIXELSY)) * lf.lfHeight;
  POINT pt{0, static_cast<LONG>((num >= 0 ? num + 360 : num - 360) / 720)};
  ::DPtoLP(dc, &pt, 1);
  POINT origin{0, 0};
  ::DPtoLP(dc, &origin, 1);
  lf.lfHeight = -std::abs(pt.y - origin.y);
  if (own) ::DeleteDC(dc);
  return CreateFontIndirect(&lf);
}

// ---- bitmaps ----

BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName) {
  return AttachNew(this, ::LoadImageW(AfxGetResourceHandle(), lpszResourceName, IMAGE_BITMAP, 0, 0, 0));
}
BOOL CBitmap::LoadBitmap(UINT nIDResource) { return LoadBitmap(MAKEINTRESOURCEW(nIDResource)); }
BOOL CBitmap::LoadOEMBitmap(UINT nIDBitmap) {
  return AttachNew(this, ::LoadImageW(nullptr, MAKEINTRESOURCEW(nIDBitmap), IMAGE_BITMAP, 0, 0, 0));
}
BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits) {
  return AttachNew(this, ::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}
BOOL CBitmap::CreateBitmapIndirect(LPBITMAP lpBitmap) { return AttachNew(this, ::CreateBitmapIndirect(lpBitmap)); }
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight) {
  return AttachNew(this, ::CreateCompatibleBitmap(pDC != nullptr ? pDC->m_hDC : nullptr, nWidth, nHeight));
}
BOOL CBitmap::CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight) {
  return CreateCompatibleBitmap(pDC, nWidth, nHeight);
}
DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const {
  return static_cast<DWORD>(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), static_cast<LONG>(dwCount), lpBits));
}
DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits) {
  return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), dwCount, lpBits));
}
CSize CBitmap::GetBitmapDimension() const {
  SIZE size{0, 0};
  ::GetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), &size);
  return CSize(size);
}

// ---- palettes ----

BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette) { return AttachNew(this, ::CreatePalette(lpLogPalette)); }
int CPalette::GetEntryCount() {
  WORD count = 0;
  if (GetObject(sizeof(count), &count) == 0) return 0;
  return count;
}
UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const {
  return ::GetPaletteEntries(static_cast<HPALETTE>(m_hObject), nStartIndex, nNumEntries, lpPaletteColors);
}

// ---- regions ----

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2) { return AttachNew(this, ::CreateRectRgn(x1, y1, x2, y2)); }
BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) { return AttachNew(this, ::CreateRectRgnIndirect(lpRect)); }
BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  return AttachNew(this, ::CreateEllipticRgn(x1, y1, x2, y2));
}
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT lpRect) { return AttachNew(this, ::CreateEllipticRgnIndirect(lpRect)); }
BOOL CRgn::CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode) {
  return AttachNew(this, ::CreatePolygonRgn(lpPoints, nCount, nMode));
}
BOOL CRgn::CreatePolyPolygonRgn(LPPOINT lpPoints, LPINT lpPolyCounts, int nCount, int nPolyFillMode) {
  return AttachNew(this, ::CreatePolyPolygonRgn(lpPoints, lpPolyCounts, nCount, nPolyFillMode));
}
BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3) {
  return AttachNew(this, ::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
}
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn(static_cast<HRGN>(m_hObject), x1, y1, x2, y2); }
void CRgn::SetRectRgn(LPCRECT lpRect) { SetRectRgn(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
int CRgn::CombineRgn(const CRgn* pRgn1, const CRgn* pRgn2, int nCombineMode) {
  return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(pRgn1->GetSafeHandle()),
                      static_cast<HRGN>(pRgn2->GetSafeHandle()), nCombineMode);
}
int CRgn::CopyRgn(const CRgn* pRgnSrc) {
  return ::CombineRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(pRgnSrc->GetSafeHandle()), nullptr, RGN_COPY);
}
BOOL CRgn::EqualRgn(const CRgn* pRgn) const {
  return ::EqualRgn(static_cast<HRGN>(m_hObject), static_cast<HRGN>(pRgn->GetSafeHandle()));
}
int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn(static_cast<HRGN>(m_hObject), x, y); }
int CRgn::GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox(static_cast<HRGN>(m_hObject), lpRect); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion(static_cast<HRGN>(m_hObject), x, y); }
BOOL CRgn::RectInRegion(LPCRECT lpRect) const { return ::RectInRegion(static_cast<HRGN>(m_hObject), lpRect); }
int CRgn::GetRegionData(LPRGNDATA lpRgnData, int nCount) const {
  return static_cast<int>(::GetRegionData(static_cast<HRGN>(m_hObject), static_cast<DWORD>(nCount), lpRgnData));
}
