/*
 * Draws an owner-drawn button from one picture prepared in advance. LoadBitmaps composes the
 * button's bitmap onto a background bitmap inside a memory DC, which DrawItem then copies to the
 * screen; until a load succeeds DrawItem draws nothing. Release frees the DC and both bitmaps, and
 * serves reloading, failed loads and the destructor.
 */
#include "appgui/PictureButton.h"

#include "platform/mfc/ModuleState.h"
#include "platform/win32/gdi/Icons.h"

namespace {

SIZE SizeOf(HBITMAP bitmap) {
  BITMAP info{};
  if (bitmap == nullptr || ::GetObjectW(bitmap, sizeof(info), &info) == 0) return SIZE{0, 0};
  return SIZE{info.bmWidth, info.bmHeight};
}

// As the framework's bitmap loader does: from the resource module.
HBITMAP LoadResourceBitmap(UINT id) {
  return static_cast<HBITMAP>(::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, 0));
}

}  // namespace

CDDBButton::CDDBButton() = default;

CDDBButton::~CDDBButton() { Release(); }

void CDDBButton::Release() {
  // A bitmap cannot be deleted while it is selected into a DC, so the previous one goes back in
  // first.
  if (m_pictureDC != nullptr) {
    ::SelectObject(m_pictureDC, m_previousBitmap);
    ::DeleteDC(m_pictureDC);
    m_pictureDC = nullptr;
    m_previousBitmap = nullptr;
  }
  if (m_background != nullptr) ::DeleteObject(m_background);
  if (m_button != nullptr) ::DeleteObject(m_button);
  m_background = m_button = nullptr;
  m_pictureSize = SIZE{0, 0};
}

bool CDDBButton::LoadBitmaps(UINT id) {
  if (GetSafeHwnd() != nullptr) GetClientRect(&m_client);
  Release();
  m_background = LoadResourceBitmap(kBackgroundBitmap);
  m_button = LoadResourceBitmap(id);
  // One missing bitmap fails the whole load, and Release frees the other.
  if (m_background == nullptr || m_button == nullptr) {
    Release();
    return false;
  }
  HDC own = ::GetDC(GetSafeHwnd());
  m_pictureDC = ::CreateCompatibleDC(own);
  HDC second = ::CreateCompatibleDC(own);
  ::ReleaseDC(GetSafeHwnd(), own);
  m_previousBitmap = ::SelectObject(m_pictureDC, m_background);
  HGDIOBJ secondOld = ::SelectObject(second, m_button);
  m_pictureSize = SizeOf(m_background);
  // The button is centred: 24 pixels wide on a background of 40, it starts at x = 8. MERGECOPY
  // ANDs it with the DC's brush, white by default, so it arrives unchanged.
  const SIZE button = SizeOf(m_button);
  ::BitBlt(m_pictureDC, (m_pictureSize.cx - button.cx) / 2, (m_pictureSize.cy - button.cy) / 2, button.cx, button.cy,
           second, 0, 0, MERGECOPY);
  ::SelectObject(second, secondOld);
  ::DeleteDC(second);
  return true;
}

void CDDBButton::DrawItem(LPDRAWITEMSTRUCT item) {
  if (item == nullptr || item->hDC == nullptr || m_pictureDC == nullptr) return;
  if (item->itemAction != ODA_DRAWENTIRE && item->itemAction != ODA_SELECT) return;
  HDC dc = item->hDC;
  HBRUSH brush = ::CreateSolidBrush(RGB(192, 192, 192));
  HGDIOBJ oldBrush = ::SelectObject(dc, brush);
  const int w = m_pictureSize.cx, h = m_pictureSize.cy;
  ::BitBlt(dc, m_client.left, m_client.top, w, h, m_pictureDC, 0, 0, SRCCOPY);
  // Pressed, the picture moves one pixel right and down, losing its last column and row to stay
  // within the same area, and grey lines mark the left and top edges.
  if ((item->itemState & ODS_SELECTED) != 0) {
    ::BitBlt(dc, m_client.left + 1, m_client.top + 1, w - 1, h - 1, m_pictureDC, 0, 0, SRCCOPY);
    HPEN pen = ::CreatePen(PS_SOLID, 1, RGB(128, 128, 128));
    HGDIOBJ oldPen = ::SelectObject(dc, pen);
    const RECT& r = item->rcItem;
    ::MoveToEx(dc, r.left, h - 2, nullptr);
    ::LineTo(dc, r.left, r.top);
    ::LineTo(dc, r.right - 2, r.top);
    ::SelectObject(dc, oldPen);
    ::DeleteObject(pen);
  }
  ::SelectObject(dc, oldBrush);
  ::DeleteObject(brush);
}
