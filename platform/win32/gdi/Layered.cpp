// Layered windows over the top-level surfaces.

#include "platform/win32/gdi/Layered.h"

#include <map>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/detail/Raster.h"
#include "platform/win32/user/Backend.h"
#include "platform/win32/user/Window.h"

using namespace sonvera::win32;
using namespace sonvera::gdi;

namespace {

// Records what SetLayeredWindowAttributes gave each window in a shared map, and copies pictures
// from a DC into a window's surface for UpdateLayeredWindow. The three calls first pass
// IsLayeredTopLevel, then find the window's entry through StateLocked with g_layeredLock held. The
// attributes flag keeps the two ways apart: once set, it blocks UpdateLayeredWindow and lets
// GetLayeredWindowAttributes answer. Finished pixels and opacity go to the current backend after
// the lock is released.
struct LayeredState {
  bool attributes = false;  // SetLayeredWindowAttributes was used
  COLORREF key = 0;
  BYTE alpha = 255;
  DWORD flags = 0;
};

std::mutex g_layeredLock;
std::map<HWND, LayeredState> g_layered;

bool IsLayeredTopLevel(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
  LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  if (!(static_cast<DWORD>(ex) & WS_EX_LAYERED) || (static_cast<DWORD>(style) & WS_CHILD)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

// The entry for hwnd; entries of windows that are gone (or no longer
// layered) are dropped on the way.
LayeredState& StateLocked(HWND hwnd) {
  for (auto it = g_layered.begin(); it != g_layered.end();) {
    if (it->first != hwnd && !IsWindow(it->first))
      it = g_layered.erase(it);
    else
      ++it;
  }
  // operator[] adds a default entry for a window not seen before. Its attributes flag is false, so
  // a mere query does not shut the window out of UpdateLayeredWindow. The reference points into
  // g_layered and is for use under the lock.
  return g_layered[hwnd];
}

}  // namespace

BOOL UpdateLayeredWindow(HWND hwnd, HDC, POINT* ptDst, SIZE* size, HDC src, POINT* ptSrc, COLORREF key,
                         BLENDFUNCTION* blend, DWORD flags) {
  if (!IsLayeredTopLevel(hwnd)) return FALSE;
  if ((flags & ~(ULW_COLORKEY | ULW_ALPHA | ULW_OPAQUE | ULW_EX_NORESIZE)) ||
      (blend && (blend->BlendOp != AC_SRC_OVER || blend->BlendFlags != 0)) || (src && !size)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    // The lock covers just this check. g_layeredLock is not recursive, so the window calls further
    // down run without it.
    std::lock_guard<std::mutex> g(g_layeredLock);
    // A window given SetLayeredWindowAttributes is not updated this way.
    if (StateLocked(hwnd).attributes) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  RECT wr;
  GetWindowRect(hwnd, &wr);
  int w = size ? size->cx : wr.right - wr.left, h = size ? size->cy : wr.bottom - wr.top;
  if (w < 0 || h < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<DcObj> sd;
  Target st;
  // The source is opened before the window is touched, so a bad source DC fails the call with
  // position and size unchanged.
  if (src) {
    sd = LookupDc(src);
    if (!sd) return FALSE;
    if (!st.Open(sd)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
  }
  const bool moved = ptDst && (ptDst->x != wr.left || ptDst->y != wr.top);
  const bool resized = size && (w != wr.right - wr.left || h != wr.bottom - wr.top);
  if (moved || resized) {
    // The picture comes from here, not from painting: the move neither
    // erases nor repaints the window.
    UINT swp = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS |
               (moved ? 0u : static_cast<UINT>(SWP_NOMOVE)) | (resized ? 0u : static_cast<UINT>(SWP_NOSIZE));
    SetWindowPos(hwnd, nullptr, ptDst ? ptDst->x : 0, ptDst ? ptDst->y : 0, w, h, swp);
  }
  // Without a source DC the call is a plain move or resize, and the surface's pixels are not
  // written here.
  if (!src) return TRUE;
  auto surface = SurfaceFor(hwnd, w, h);
  POINT from = st.ToSurface(ptSrc ? ptSrc->x : 0, ptSrc ? ptSrc->y : 0);
  Pixmap& dst = surface->pixmap;
  cairo_surface_flush(dst.surface);
  uint32_t sca = blend ? blend->SourceConstantAlpha : 255;
  uint32_t keyPx = PixelOf(key) & 0xFFFFFF;
  for (int y = 0; y < std::min(h, dst.height); ++y) {
    uint32_t* row = dst.Row(y);
    int sy = from.y + y;
    for (int x = 0; x < std::min(w, dst.width); ++x) {
      int sx = from.x + x;
      // Positions outside the source bitmap read as 0, which stays transparent unless one of the
      // steps below forces the alpha to 255.
      uint32_t s = (sx >= 0 && sy >= 0 && sx < st.pix->width && sy < st.pix->height) ? st.pix->Row(sy)[sx] : 0;
      if ((flags & ULW_COLORKEY) && (s & 0xFFFFFF) == keyPx) {
        row[x] = 0;  // the key colour is fully transparent
        continue;
      }
      // The alpha byte counts only for ULW_ALPHA without ULW_OPAQUE; otherwise it is forced to
      // 255. With ULW_COLORKEY alone, 0x00123456 becomes 0xFF123456. This comes before the
      // scaling, so forced alpha is scaled along with the colour.
      if (flags & ULW_OPAQUE) s |= 0xFF000000u;
      if (!(flags & ULW_ALPHA) && !(flags & ULW_OPAQUE)) s |= 0xFF000000u;
      if ((flags & ULW_ALPHA) && blend && !(blend->AlphaFormat & AC_SRC_ALPHA)) s |= 0xFF000000u;
      if ((flags & ULW_ALPHA) && sca != 255) {
        // The constant alpha scales the whole premultiplied pixel.
        uint32_t out = 0;
        // Each of the four bytes is scaled with rounding: at constant alpha 128 a byte of 200
        // gives (25600 + 127) / 255 = 100, and an alpha of 255 gives 128.
        for (int sh = 0; sh < 32; sh += 8) out |= ((((s >> sh) & 0xFF) * sca + 127) / 255) << sh;
        s = out;
      }
      row[x] = s;
    }
  }
  cairo_surface_mark_dirty(dst.surface);
  st.Close();
  sonvera::win32::user::CurrentBackend().Present(hwnd, RECT{0, 0, w, h});
  return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
  if (!IsLayeredTopLevel(hwnd)) return FALSE;
  if (flags & ~(LWA_COLORKEY | LWA_ALPHA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> g(g_layeredLock);
    LayeredState& s = StateLocked(hwnd);
    s.attributes = true;
    s.key = key;
    s.alpha = alpha;
    s.flags = flags;
  }
  // Without LWA_ALPHA the window goes back to full opacity, whatever alpha was passed; the entry
  // still keeps the passed value.
  sonvera::win32::user::CurrentBackend().SetOpacity(hwnd, (flags & LWA_ALPHA) ? alpha : 255);
  return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
  if (!IsLayeredTopLevel(hwnd)) return FALSE;
  std::lock_guard<std::mutex> g(g_layeredLock);
  LayeredState& s = StateLocked(hwnd);
  // Only windows given SetLayeredWindowAttributes have attributes to report.
  if (!s.attributes) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (key) *key = s.key;
  if (alpha) *alpha = s.alpha;
  if (flags) *flags = s.flags;
  return TRUE;
}
