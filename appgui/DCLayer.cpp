/*
 * Provides an off-screen GDI surface and monitor queries that tolerate missing system functions.
 * The three ways to make a surface meet in Create, which pairs a memory DC with a bitmap and
 * remembers the DC's former bitmap, so that Release can undo the selection. The monitor
 * constructors each find a monitor handle and pass it to Fill; their functions are fetched through
 * WithUser32Function, which loads and frees the library around a single call.
 */
#include "appgui/DCLayer.h"

#include <cstring>
#include <string>

#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Drawing.h"
#include "platform/win32/process/Modules.h"
#include "skin/drawing/DIB.h"
#include "skin/drawing/GenericBlt.h"

// ---- CDCLayer ----

CDCLayer::CDCLayer() = default;

CDCLayer::CDCLayer(HDC source, const RECT& rect, bool copy) { CreateFromDC(source, rect, copy); }

CDCLayer::~CDCLayer() {
  Release();
  m_nWidth = 0;
  m_nHeight = 0;
}

// The old surface is released only once the arguments have passed. With a bad one the result
// describes the surface already there: a width of 0 on a complete layer changes nothing and
// returns true.
bool CDCLayer::Create(HDC dc, int width, int height) {
  if (dc != nullptr && width > 0 && height > 0) {
    Release();
    m_nWidth = width;
    m_nHeight = height;
    m_hDC = CreateCompatibleDC(dc);
    // Made compatible with the caller's DC, not with the new memory DC: that one starts with a
    // monochrome bitmap selected, and a bitmap compatible with it would be monochrome too.
    m_hBitmap = CreateCompatibleBitmap(dc, width, height);
    if (m_hDC != nullptr && m_hBitmap != nullptr)
      m_hOldBitmap = static_cast<HBITMAP>(SelectObject(m_hDC, m_hBitmap));
  }
  return IsComplete();
}

bool CDCLayer::CreateFromDC(HDC source, const RECT& rect, bool copy) {
  if (!Create(source, rect.right - rect.left, rect.bottom - rect.top)) return false;
  // A rectangle from (10, 20) to (110, 70) gives a layer of 100 x 50, with source pixel (10, 20)
  // at the layer's (0, 0).
  if (copy) BitBlt(m_hDC, 0, 0, m_nWidth, m_nHeight, source, rect.left, rect.top, SRCCOPY);
  return true;
}

bool CDCLayer::CreateFromDIB(HDC dc, const COV_DIBBase* bitmap) {
  if (bitmap == nullptr || bitmap->IsEmpty()) return false;
  if (!Create(dc, bitmap->GetWidth(), bitmap->GetHeight())) return false;
  // Drawn through a copy, so the caller's bitmap is not touched.
  COV_DIB copy;
  const RECT whole{0, 0, bitmap->GetWidth(), bitmap->GetHeight()};
  if (!copy.CopyFrom(*bitmap, whole)) return false;
  return copy.DrawAt(m_hDC, 0, 0, SRCCOPY, 255);
}

void CDCLayer::Draw(HDC target, const RECT& targetRect, BYTE alpha, const RECT* sourceRect) const {
  if (m_hDC == nullptr || target == nullptr) return;
  const RECT source = sourceRect != nullptr ? *sourceRect : RECT{0, 0, m_nWidth, m_nHeight};
  const int tw = targetRect.right - targetRect.left, th = targetRect.bottom - targetRect.top;
  const int sw = source.right - source.left, sh = source.bottom - source.top;
  ovgui::AlphaBlendProc blend = ovgui::GetAlphaBlendProc();
  if (blend != nullptr && alpha < 255) {
    // The last 0 means that no alpha channel of the bitmap is used, just the one constant for the
    // whole area: 128 mixes layer and target about half and half. At 255, or without AlphaBlend,
    // the copy below is opaque.
    BLENDFUNCTION function{AC_SRC_OVER, 0, alpha, 0};
    blend(target, targetRect.left, targetRect.top, tw, th, m_hDC, source.left, source.top, sw, sh, function);
  } else {
    StretchBlt(target, targetRect.left, targetRect.top, tw, th, m_hDC, source.left, source.top, sw, sh, SRCCOPY);
  }
}

void CDCLayer::Release() {
  // The former bitmap goes back first, because GDI does not delete a bitmap that is still selected
  // into a DC.
  if (m_hDC != nullptr && m_hOldBitmap != nullptr) SelectObject(m_hDC, m_hOldBitmap);
  if (m_hBitmap != nullptr) DeleteObject(m_hBitmap);
  if (m_hDC != nullptr) DeleteDC(m_hDC);
  m_hDC = nullptr;
  m_hBitmap = nullptr;
  m_hOldBitmap = nullptr;
}

// ---- monitors ----

namespace {

std::wstring& ModuleName() {
  static std::wstring name = L"user32.dll";
  return name;
}

// Calls `use` with the function `name` of user32 (or null), then frees the
// library again.
template <class F, class Use>
auto WithUser32Function(const char* name, Use use) {
  HMODULE user32 = LoadLibraryW(ModuleName().c_str());
  F function = user32 != nullptr ? reinterpret_cast<F>(GetProcAddress(user32, name)) : nullptr;
  // Called before the library is freed, since the function pointer is valid only while the library
  // is loaded. The callback has to cope with null, which it gets when the library or the function
  // is missing.
  auto result = use(function);
  if (user32 != nullptr) FreeLibrary(user32);
  return result;
}

using MonitorFromWindowFn = HMONITOR (*)(HWND, DWORD);
using MonitorFromRectFn = HMONITOR (*)(const RECT*, DWORD);
using MonitorFromPointFn = HMONITOR (*)(POINT, DWORD);
using GetMonitorInfoFn = BOOL (*)(HMONITOR, LPMONITORINFO);

}  // namespace

void CMonitorInfo::SetModuleNameForTesting(const wchar_t* name) {
  ModuleName() = name != nullptr ? name : L"user32.dll";
}

CMonitorInfo::CMonitorInfo(HWND window, DWORD flags) : MONITORINFO{} { Fill(DynMonitorFromWindow(window, flags)); }

CMonitorInfo::CMonitorInfo(const RECT& rect, DWORD flags) : MONITORINFO{} {
  Fill(WithUser32Function<MonitorFromRectFn>(
      "MonitorFromRect", [&](MonitorFromRectFn f) { return f != nullptr ? f(&rect, flags) : HMONITOR{}; }));
}

CMonitorInfo::CMonitorInfo(POINT point, DWORD flags) : MONITORINFO{} {
  Fill(WithUser32Function<MonitorFromPointFn>(
      "MonitorFromPoint", [&](MonitorFromPointFn f) { return f != nullptr ? f(point, flags) : HMONITOR{}; }));
}

void CMonitorInfo::Fill(HMONITOR monitor) {
  MONITORINFO* record = this;
  std::memset(record, 0, sizeof(MONITORINFO));
  // GetMonitorInfo requires the size to be set before the call. For a null monitor the rest of the
  // record stays zero, which callers see as empty rectangles.
  cbSize = sizeof(MONITORINFO);
  if (monitor != nullptr) DynGetMonitorInfo(monitor, record);
}

int DynGetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  return WithUser32Function<GetMonitorInfoFn>(
      "GetMonitorInfoW", [&](GetMonitorInfoFn f) { return f != nullptr ? static_cast<int>(f(monitor, info)) : 0; });
}

HMONITOR DynMonitorFromWindow(HWND window, DWORD flags) {
  return WithUser32Function<MonitorFromWindowFn>(
      "MonitorFromWindow", [&](MonitorFromWindowFn f) { return f != nullptr ? f(window, flags) : HMONITOR{}; });
}
