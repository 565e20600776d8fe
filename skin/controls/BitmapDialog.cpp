#include "skin/controls/BitmapDialog.h"

#include <algorithm>

#include "skin/controls/detail/WindowInput.h"
#include "skin/drawing/GUIUtils.h"

IMPLEMENT_DYNAMIC(COV_BitmapDialog, CDialog)

namespace {
using ovcontrols::detail::MetricOr;
using ovcontrols::detail::PointOf;
}  // namespace

bool StretchDrawFromBottom(COV_DIBBase* picture, HDC dc, int x, int y, int w, int h, int xSrc, int ySrcFromBottom,
                           int wSrc, int hSrc) {
  if (picture == nullptr || picture->IsEmpty() || dc == nullptr || w <= 0 || h <= 0 || wSrc <= 0 || hSrc <= 0)
    return false;
  // Pieces reaching past the picture (a frame wider than the picture's
  // border) keep only the part inside it.
  const int pw = static_cast<int>(picture->GetWidth()), ph = static_cast<int>(picture->GetHeight());
  int top = ph - ySrcFromBottom - hSrc;
  if (top < 0) hSrc += top, top = 0;
  if (xSrc < 0) wSrc += xSrc, xSrc = 0;
  hSrc = std::min(hSrc, ph - top);
  wSrc = std::min(wSrc, pw - xSrc);
  if (wSrc <= 0 || hSrc <= 0) return false;
  return picture->StretchDraw(dc, x, y, w, h, xSrc, top, wSrc, hSrc, SRCCOPY, 255);
}

COV_BitmapDialog::COV_BitmapDialog(UINT templateId, CWnd* parent, DWORD style)
    : CDialog(templateId, parent), m_nTemplateId(templateId), m_pParentWnd(parent), m_dwStyle(style) {}

COV_BitmapDialog::~COV_BitmapDialog() {
  if (m_bOwnsPictures) {
    delete m_pFrameDib;
    delete m_pSecondDib;
  }
  m_pFrameDib = nullptr;
  m_pSecondDib = nullptr;
  m_pExtra.reset();
  m_region.DeleteObject();
}

BOOL COV_BitmapDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if ((m_dwStyle & OVBMPDLG_SIZE_TO_PICTURE) && m_pFrameDib != nullptr && !m_pFrameDib->IsEmpty()) {
    RECT r{};
    GetWindowRect(&r);
    if (CWnd* parent = GetParent(); parent != nullptr && (GetStyle() & WS_CHILD)) parent->ScreenToClient(&r);
    MoveWindow(r.left, r.top, static_cast<int>(m_pFrameDib->GetWidth()), static_cast<int>(m_pFrameDib->GetHeight()),
               TRUE);
  }
  return TRUE;
}

void COV_BitmapDialog::PaintFrame(CDC* windowDC) {
  if (windowDC == nullptr || m_pFrameDib == nullptr || m_pFrameDib->IsEmpty()) return;
  RECT wr{};
  GetWindowRect(&wr);
  const int W = wr.right - wr.left, H = wr.bottom - wr.top;
  const int T = MetricOr(SM_CYCAPTION, 24), f = MetricOr(SM_CXDLGFRAME, 3);
  const int pw = static_cast<int>(m_pFrameDib->GetWidth()), ph = static_cast<int>(m_pFrameDib->GetHeight());
  const int B = kBorder, K = kCaptionBand;
  HDC dc = windowDC->GetSafeHdc();
  COV_DIB* p = m_pFrameDib;
  StretchDrawFromBottom(p, dc, 0, 0, W, f, 0, ph - f, pw, f);                              // top edge
  StretchDrawFromBottom(p, dc, 0, f, f, T, 0, ph - B - K, B, K);                           // left caption edge
  StretchDrawFromBottom(p, dc, W - f, f, f, T, pw - B, ph - B - K, B, K);                  // right caption edge
  StretchDrawFromBottom(p, dc, f, H - f, W - 2 * f, f, f, 0, pw - 2 * f, f);               // bottom edge
  StretchDrawFromBottom(p, dc, 0, T + f, f, H - f - T, 0, 0, B, ph - B - K);               // left side
  StretchDrawFromBottom(p, dc, W - f, T + f, f, H - f - T, pw - B, 0, B, ph - B - K);      // right side
}

LRESULT COV_BitmapDialog::OnRelayedMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!AreShapedControlsEnabled()) return 0;
  const UINT forwarded = message - OVWM_RELAYED_MOUSE_FIRST + OVWM_FORWARDED_MOUSE_FIRST;
  const DWORD packed = static_cast<DWORD>(lParam);
  const POINT received{static_cast<LONG>(HIWORD(packed)), static_cast<LONG>(LOWORD(packed))};
  for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(child)) continue;
    POINT pt = received;
    ::MapWindowPoints(m_hWnd, child, &pt, 1);
    RECT client{};
    ::GetClientRect(child, &client);
    if (!::PtInRect(&client, pt)) continue;
    const LPARAM mapped = static_cast<LPARAM>((static_cast<DWORD>(pt.x & 0xFFFF) << 16) | (pt.y & 0xFFFF));
    ::PostMessageW(child, forwarded, wParam, mapped);
  }
  return 0;
}

LRESULT COV_BitmapDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCPAINT:
      if ((m_dwStyle & OVBMPDLG_PAINT_FRAME) == 0) break;
      {
        CWindowDC dc(this);
        PaintFrame(&dc);
      }
      return 0;
    case WM_ERASEBKGND:
      if ((m_dwStyle & OVBMPDLG_PAINT_BACKGROUND) == 0) break;
      if (m_pFrameDib != nullptr && !m_pFrameDib->IsEmpty()) {
        RECT client{};
        GetClientRect(&client);
        if (client.right <= 0 || client.bottom <= 0) return 0;
        // Unscaled from the picture's origin (B, B) counted from its bottom
        // row: the client area lies over the picture as the window over it.
        const int top = static_cast<int>(m_pFrameDib->GetHeight()) - kBorder - client.bottom;
        m_pFrameDib->Draw(reinterpret_cast<HDC>(wParam), 0, 0, client.right, client.bottom, kBorder, top, 255);
      }
      return 0;
    case WM_LBUTTONDOWN:
      if (m_bMovable) {
        SetCapture();
        const POINT pt = PointOf(lParam);
        m_nDragStartX = pt.x;
        m_nDragStartY = pt.y;
        m_bDragging = true;
      }
      break;
    case WM_MOUSEMOVE:
      if (m_bDragging) {
        ovcontrols::detail::DragWindowBy(*this, PointOf(lParam), POINT{m_nDragStartX, m_nDragStartY});
        return 0;
      }
      break;
    case WM_LBUTTONUP:
      if (m_bDragging) {
        ReleaseCapture();
        m_bDragging = false;
      }
      break;
    default:
      if (message >= OVWM_RELAYED_MOUSE_FIRST && message <= OVWM_RELAYED_MOUSE_LAST)
        return OnRelayedMouse(message, wParam, lParam);
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
