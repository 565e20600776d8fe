/*
 * Makes windows translucent in two ways. With constant alpha, one opacity and one key colour go to
 * the system through m_pfnSetAttributes; the decoration window builds on this and adds just a
 * coloured background. With per-pixel alpha, a position change or a direct call of Redraw runs a
 * whole cycle: listeners paint a 32-bit layer, alpha is derived from the key colour, and PushLayer
 * hands the pixels to the system. Either way the window's look stays as it was when the needed
 * entry point is null.
 */
#include "skin/treelist/AlphaWindows.h"

#include <algorithm>

#include "platform/mfc/MsgMapDraw.h"
#include "platform/win32/gdi/Layered.h"
#include "skin/drawing/DCLayer.h"
#include "skin/drawing/DIB.h"

// ---- constant alpha ------------------------------------------------------

COV_ConstantAlphaWindow::COV_ConstantAlphaWindow(CWnd* owner) : COV_LayeredWindow(owner) {}

// A negative value survives the trip through DWORD because the callee casts back to short before
// clamping: -5 becomes 0xFFFFFFFB, then -5 again, then 0.
void COV_ConstantAlphaWindow::SetAlpha(short alpha) { ApplyLayeredAttributes(static_cast<DWORD>(alpha), m_colorKey); }

bool COV_ConstantAlphaWindow::ApplyLayeredAttributes(DWORD alpha, COLORREF key) {
  if (!m_bLayeringAvailable || m_pfnSetAttributes == nullptr) return false;
  // The animations move the value through 16 bits; the window takes a byte.
  const BYTE a = static_cast<BYTE>(std::clamp(static_cast<int>(static_cast<short>(alpha)), 0, 255));
  m_pfnSetAttributes(m_hWnd, key, a, LWA_COLORKEY | LWA_ALPHA);
  m_alpha = a;
  m_colorKey = key;
  return true;
}

// ---- per-pixel alpha -----------------------------------------------------

BEGIN_MESSAGE_MAP(COV_PerPixelAlphaWindow, COV_LayeredWindow)
ON_WM_WINDOWPOSCHANGED()
END_MESSAGE_MAP()

COV_PerPixelAlphaWindow::COV_PerPixelAlphaWindow(CWnd* owner) : COV_LayeredWindow(owner) {}

void COV_PerPixelAlphaWindow::OnWindowPosChanged(WINDOWPOS* pos) {
  COV_LayeredWindow::OnWindowPosChanged(pos);
  // A window being hidden needs no new picture; other position changes, moves included, repaint
  // and push again.
  if (pos && (pos->flags & SWP_HIDEWINDOW)) return;
  Redraw();
}

void COV_PerPixelAlphaWindow::Redraw() {
  if (m_hWnd == nullptr) return;
  RECT window{}, client{};
  ::GetWindowRect(m_hWnd, &window);
  ::GetClientRect(m_hWnd, &client);
  const int width = client.right - client.left, height = client.bottom - client.top;
  HDC screen = ::GetDC(nullptr);

  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;  // bottom-up
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  COVDCLayer layer(screen, header);
  HDC layerDC = layer.IsValid() ? layer.GetDC() : nullptr;
  CDC* dc = layerDC ? CDC::FromHandle(layerDC) : nullptr;

  if (dc) {
    bool painted = false;
    // One flag is shared by the listeners, so a single one setting it is enough to start the alpha
    // pass below.
    PaintListeners::ForEachListener([&](IOV_PerPixelAlphaWindowListener* l) { l->OnPaint(dc, client, painted); });
    if (painted) {
      // The key colour becomes fully transparent, the rest opaque.
      COV_DIB bitmap;
      // GDI drawing does not maintain the alpha byte, so alpha is computed on a copy and written
      // back over a cleared layer.
      if (layer.ToDIB(bitmap, 32)) {
        SetAlphaByColorKey(bitmap.GetHeader(), bitmap.GetBits(), 0, m_colorKey, 255);
        // AC_SRC_ALPHA expects colour channels already multiplied by their alpha.
        bitmap.PremultiplyAlpha();
        ::FillRect(layerDC, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        bitmap.DrawAt(layerDC, 0, 0, SRCCOPY, 255);
      }
    }
    // Fires even if nothing was reported as painted, and before the push, so drawing done here
    // still reaches the screen.
    PaintListeners::ForEachListener([&](IOV_PerPixelAlphaWindowListener* l) { l->OnPaintDone(dc, client); });
  }
  PushLayer(screen, layerDC, window, client);
  if (screen) ::ReleaseDC(nullptr, screen);
}

bool COV_PerPixelAlphaWindow::PushLayer(HDC screen, HDC layer, const RECT& window, const RECT& client) {
  if (m_pfnUpdate == nullptr || screen == nullptr || layer == nullptr) return false;
  POINT topLeft{window.left, window.top};
  SIZE size{client.right - client.left, client.bottom - client.top};
  POINT source{0, 0};
  // The window's alpha scales the per-pixel alpha on top. SetAlpha stores its value unclamped, so
  // the range is enforced here: 300 gives 255, -1 gives 0.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(std::clamp(static_cast<int>(m_alpha), 0, 255)), AC_SRC_ALPHA};
  // With ULW_ALPHA alone the system does not apply the key colour; Redraw has already turned it
  // into alpha.
  return m_pfnUpdate(m_hWnd, screen, &topLeft, &size, layer, &source, m_colorKey, &blend, ULW_ALPHA) != FALSE;
}

// ---- decoration ----------------------------------------------------------

BEGIN_MESSAGE_MAP(COV_DecorationWindow, COV_ConstantAlphaWindow)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

COV_DecorationWindow::COV_DecorationWindow(CWnd* owner)
    : COV_ConstantAlphaWindow(owner),
      m_self(this),
      Color(&m_self, [](COV_DecorationWindow& w) { return w.GetColor(); },
            [](COV_DecorationWindow& w, const ColorS& c) { w.SetColor(c.red, c.green, c.blue, c.alpha); }) {
  // Mouse input passes through to the windows below.
  if (m_bLayeringAvailable && m_hWnd) ModifyStyleEx(0, WS_EX_TRANSPARENT);
}

void COV_DecorationWindow::SetColor(short red, short green, short blue, short alpha) {
  m_color = ColorS(red, green, blue, alpha);
  // Asking for an erase is what brings the new colour to the screen, since the fill happens in
  // OnEraseBkgnd. Before the window exists the colour is just kept.
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL COV_DecorationWindow::OnEraseBkgnd(CDC* dc) {
  if (dc == nullptr || m_hWnd == nullptr) return TRUE;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  HBRUSH brush = ::CreateSolidBrush(m_color.ToColorRef());
  ::FillRect(dc->GetSafeHdc(), &client, brush);
  ::DeleteObject(brush);
  // TRUE tells Windows the background is done, so no class brush paints over the colour.
  return TRUE;
}
