/*
 * Shows a dialog's picture as a layered window with one constant opacity, m_alpha. A repaint
 * request enters through InvalidateArea, passes DrawControlBackground, which makes the window
 * layered, and ends in LayeredUpdate, which lets the base class draw and then hands the memory
 * render context to UpdateLayeredWindow. PaintBackground is the other half: it blends the
 * background over black with the same opacity.
 */
#include "platform/win32/gdi/Bitmaps.h"
#include "platform/win32/gdi/Layered.h"
#include "skin/controls/ControlRC.h"
#include "skin/drawing/BeautyDialog.h"

namespace {
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The constant alpha multiplies the source's own per-pixel alpha, whose colours must be
// premultiplied. Only the low byte counts, so keep the value in 0 to 255: 255 leaves the picture
// as it is, 256 would become 0.
BLENDFUNCTION SourceOver(short alpha) {
  BLENDFUNCTION blend{};
  blend.BlendOp = AC_SRC_OVER;
  blend.BlendFlags = 0;
  blend.SourceConstantAlpha = static_cast<BYTE>(alpha & 0xFF);
  blend.AlphaFormat = AC_SRC_ALPHA;
  return blend;
}
}  // namespace

IMPLEMENT_DYNAMIC(COV_BeautyDialogTransparent, COV_BeautyDialog)

COV_BeautyDialogTransparent::COV_BeautyDialogTransparent() : COV_BeautyDialogTransparent(0, nullptr) {}

// Alpha gets the address of m_self, so m_self has to be declared before it and be set first.
COV_BeautyDialogTransparent::COV_BeautyDialogTransparent(UINT nIDTemplate, CWnd* pParent)
    : COV_BeautyDialog(nIDTemplate, pParent), m_self(this), Alpha(&m_self, &AlphaGet, &AlphaSet) {
  m_alpha = 255;
}

// The window goes first so that no update reaches a half-destroyed object;
// the property then tells its listeners (fade animations) that it is gone.
COV_BeautyDialogTransparent::~COV_BeautyDialogTransparent() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
}

bool COV_BeautyDialogTransparent::ShowTransparent(UINT nIDTemplate, BYTE alpha, CWnd* pParent) {
  if (nIDTemplate == 0) return false;
  // Set before the window exists, so that its first picture already has this opacity.
  Alpha.Set(alpha);
  Create(nIDTemplate, pParent);
  ShowWindow(SW_SHOW);
  // Stays empty when there is no window, and InvalidateArea then returns at once.
  RECT client = {0, 0, 0, 0};
  if (m_hWnd) ::GetClientRect(m_hWnd, &client);
  InvalidateArea(client);
  return true;
}

void COV_BeautyDialogTransparent::LayeredUpdate(CDC* pDC, const RECT& rect, const RECT& clip) {
  if (pDC == nullptr || Empty(rect) || Empty(clip) || m_hWnd == nullptr || m_updating || m_suspended) return;
  // The window layer's UpdateLayeredWindow places the window with
  // SetWindowPos, which erases it at once; that erase would come back here.
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    // Clears the flag on the early return below as well; otherwise one failure would block later
    // updates.
    ~Guard() { flag = false; }
  } guard(m_updating);
  COV_BeautyDialog::DrawControlBackground(pDC, rect, clip);
  RECT window;
  ::GetWindowRect(m_hWnd, &window);
  POINT position = {window.left, window.top};
  SIZE size = {window.right - window.left, window.bottom - window.top};
  HDC screen = ::GetDC(nullptr);
  if (screen == nullptr) return;
  COVControlRC* rc = GetControlRC();
  // A hidden window is still drawn by the base call above, but its picture is not pushed to the
  // screen.
  if (rc != nullptr && ::IsWindowVisible(m_hWnd)) {
    CDC* screenDC = CDC::FromHandle(screen);
    rc->BeginDraw(screenDC);
    if (CDC* memory = rc->GetDC()) {
      // The whole window is replaced from the context's origin, whatever rectangle was asked for.
      POINT origin = {0, 0};
      BLENDFUNCTION blend = SourceOver(m_alpha);
      if (::UpdateLayeredWindow(m_hWnd, screen, &position, &size, memory->GetSafeHdc(), &origin, 0, &blend,
                                ULW_ALPHA))
        ++m_layeredUpdates;
    }
    rc->EndDraw();
  }
  ::ReleaseDC(nullptr, screen);
}

void COV_BeautyDialogTransparent::DrawControlBackground(CDC* pDC, const RECT& rect, const RECT& clip) {
  // UpdateLayeredWindow needs WS_EX_LAYERED. The test limits the style change to the first
  // drawing.
  if (m_hWnd != nullptr && (GetExStyle() & WS_EX_LAYERED) == 0)
    ModifyStyleEx(WS_EX_TRANSPARENT, WS_EX_LAYERED | WS_EX_TOOLWINDOW);
  LayeredUpdate(pDC, rect, clip);
}

void COV_BeautyDialogTransparent::InvalidateArea(const RECT& rect) {
  if (Empty(rect) || m_hWnd == nullptr) return;
  CDC* client = GetDC();
  m_stateBits |= 0x1u;
  RECT all;
  ::GetClientRect(m_hWnd, &all);
  // The full client area is the drawing rectangle; the requested part serves only as the clip.
  DrawControlBackground(client, all, rect);
  ReleaseDC(client);
}

void COV_BeautyDialogTransparent::PaintBackground(CDC* pDC, const RECT& rect, const RECT* clip, const POINT*,
                                                  bool drawCaption) {
  if (pDC == nullptr) return;
  RECT r = rect;
  if (clip != nullptr && !::IntersectRect(&r, &rect, clip)) return;
  HDC target = pDC->GetSafeHdc();
  // Blending over black multiplies the picture by the opacity: at alpha 128 a channel of 200 ends
  // near 100.
  HBRUSH black = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
  ::FillRect(target, &r, black);
  BLENDFUNCTION blend = SourceOver(m_alpha);
  const int w = r.right - r.left, h = r.bottom - r.top;
  if ((m_flags & OVBDLG_FLG_CACHE_BACKGROUND) && m_backgroundLayer && m_backgroundLayer->IsValid()) {
    ::AlphaBlend(target, r.left, r.top, w, h, m_backgroundLayer->GetDC(), r.left, r.top, w, h, blend);
  } else {
    COVDCLayer layer(target, rect, false);
    if (!layer.IsValid() || layer.GetDC() == nullptr) return;
    // The layer's picture starts at the rectangle's top-left corner.
    CDC layerDC;
    // The CDC only borrows the layer's handle. It is cleared again below, because the CDC
    // destructor would delete it.
    layerDC.m_hDC = layer.GetDC();
    ::SetViewportOrgEx(layer.GetDC(), -rect.left, -rect.top, nullptr);
    DrawBackgroundInto(&layerDC, rect);
    ::SetViewportOrgEx(layer.GetDC(), 0, 0, nullptr);
    layerDC.m_hDC = nullptr;
    ::AlphaBlend(target, r.left, r.top, w, h, layer.GetDC(), r.left - rect.left, r.top - rect.top, w, h, blend);
  }
  // Drawn after the blend, so the opacity is not applied to the caption here.
  if (drawCaption) DrawCaption(pDC);
}
