/*
 * Paints a skinned window's background stretched by the amount last given to StepZoom. The zoom's
 * rectangles are first read from a skin section, StepZoom then records the stretch and asks for a
 * repaint, and PaintedBitmap hands out either a stretched copy or the plain background. The copy
 * is built from one pixel map per axis and reused until its source bitmap, stretch or interior
 * changes. Three program messages are passed on to the main window instead of being handled here.
 */
#include "appgui/JorvoBitmapWnd.h"

#include "appgui/PlayerBitmapWnd.h"
#include "platform/mfc/AfxWin.h"
#include "skin/controls/detail/WindowInput.h"
#include "skin/drawing/DIB.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Where each place of a stretched axis takes its pixel from: before the
// span [a, b) as it is, inside it scaled to the span's new length, after it
// moved by the stretch d.
std::vector<int> AxisMap(int length, int a, int b, int d) {
  a = std::clamp(a, 0, length);
  b = std::clamp(b, a, length);
  d = std::max(d, a - b);  // the span shrinks at most to nothing
  // Example: length 10, span [4, 6) and stretch 3 give 13 places: 0 to 3 as they are, then 4, 4,
  // 4, 5, 5, then 6 to 9. A stretch of -5 is limited to -2, so the span vanishes and 8 places
  // remain.
  const int span = b - a, stretched = span + d;
  std::vector<int> map(static_cast<size_t>(length + d));
  for (int x = 0; x < length + d; ++x) {
    // When the span has shrunk to nothing the middle case is not reached, so its division by the
    // stretched length cannot be by zero.
    if (x < a)
      map[x] = x;
    else if (x < a + stretched)
      map[x] = a + static_cast<int>(static_cast<long long>(x - a) * span / stretched);
    else
      map[x] = x - d;
  }
  return map;
}

// Carries the window and the section name through the untyped context pointer of the rectangle
// callback.
struct CSectionReader {
  CJorvoBitmapWnd* window;
  const wchar_t* section;
};

bool ReadSectionRect(void* context, const wchar_t* key, RECT* rect) {
  auto* reader = static_cast<CSectionReader*>(context);
  return reader->window->ReadRect(reader->section, key, rect);
}

}  // namespace

CJorvoBitmapWnd::CJorvoBitmapWnd() = default;
CJorvoBitmapWnd::~CJorvoBitmapWnd() = default;

bool CJorvoBitmapWnd::ReadRect(const wchar_t* section, const wchar_t* key, RECT* rect) {
  if (rect == nullptr) return false;
  int l = 0, t = 0, r = 1, b = 1;
  const bool found = m_skinIni.ReadNumbers(section, key, &l, &t, &r, &b);
  *rect = RECT{l, t, r, b};
  return found;
}

bool CJorvoBitmapWnd::ReadZoom(const wchar_t* section) {
  RECT area{}, interior{}, top{}, bottom{}, left{}, right{}, handle{};
  if (!ReadRect(section, L"ZoomArea", &area)) return false;
  ReadRect(section, L"Interior", &interior);
  ReadRect(section, L"ZoomStretchTop", &top);
  ReadRect(section, L"ZoomStretchBottom", &bottom);
  ReadRect(section, L"ZoomStretchLeft", &left);
  ReadRect(section, L"ZoomStretchRight", &right);
  ReadRect(section, L"ZoomHandle", &handle);
  SetZoom(area, interior, top, bottom, left, right, 0);
  // SetZoom touches neither the handle nor the cursor, so the handle is stored separately.
  m_zoom.handle = handle;
  return true;
}

void CJorvoBitmapWnd::SetZoom(const RECT& zoomArea, const RECT& interior, const RECT& top, const RECT& bottom,
                              const RECT& left, const RECT& right, int lastFlag) {
  m_zoom.zoomArea = zoomArea;
  m_zoom.interior = interior;
  m_zoom.top = top;
  m_zoom.bottom = bottom;
  m_zoom.left = left;
  m_zoom.right = right;
  m_zoom.lastFlag = lastFlag;
  m_zoom.configured = true;
}

// The stretch replaces the former one and is not added to it: (5, 0) followed by (8, 0) leaves 8.
void CJorvoBitmapWnd::StepZoom(int dx, int dy) {
  if (m_zoom.cursor == IDC_SIZEWE) dy = 0;
  if (m_zoom.cursor == IDC_SIZENS) dx = 0;
  const bool changed = m_zoom.stretch.cx != dx || m_zoom.stretch.cy != dy;
  m_zoom.stretch = SIZE{dx, dy};
  m_zoom.sizePending = false;
  if (changed && m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

const COV_DIB* CJorvoBitmapWnd::GetZoomedBitmap() {
  const COV_DIB* source = GetNormalBitmap();
  if (source == nullptr || source->IsEmpty()) return source;
  const int bits = source->GetBitCount();
  SIZE by = m_zoom.stretch;
  // The cursor can change after the step was stored, so the axis it forbids is dropped again here.
  if (m_zoom.cursor == IDC_SIZEWE) by.cy = 0;
  if (m_zoom.cursor == IDC_SIZENS) by.cx = 0;
  if (!m_zoom.configured || (by.cx == 0 && by.cy == 0) || (bits != 24 && bits != 32)) return source;
  const RECT& in = m_zoom.interior;
  if (m_zoomedFrom == source && m_zoomedBy.cx == by.cx && m_zoomedBy.cy == by.cy &&
      ::EqualRect(&m_zoomedInterior, &in) && !m_zoomed.IsEmpty())
    return &m_zoomed;
  const int w = source->GetWidth(), h = source->GetHeight();
  const std::vector<int> xs = AxisMap(w, in.left, in.right, by.cx);
  const std::vector<int> ys = AxisMap(h, in.top, in.bottom, by.cy);
  // An axis shrunk to no pixels, or a copy that cannot be created, leaves the plain background to
  // be shown.
  if (xs.empty() || ys.empty() || !m_zoomed.Create(static_cast<int>(xs.size()), static_cast<int>(ys.size()), bits, 0))
    return source;
  const int bytes = bits / 8;
  for (size_t y = 0; y < ys.size(); ++y) {
    const BYTE* from = source->Row(ys[y]);
    BYTE* to = m_zoomed.Row(static_cast<LONG>(y));
    if (from == nullptr || to == nullptr) continue;
    for (size_t x = 0; x < xs.size(); ++x) std::memcpy(to + x * bytes, from + xs[x] * bytes, static_cast<size_t>(bytes));
  }
  if (source->IsPremultiplied()) m_zoomed.SetFlags(source->GetFlags());
  m_zoomedFrom = source;
  m_zoomedBy = by;
  m_zoomedInterior = in;
  return &m_zoomed;
}

COV_DIB* CJorvoBitmapWnd::PaintedBitmap() {
  // The zoomed copy is this window's own; the background when nothing is stretched.
  const COV_DIB* zoomed = GetZoomedBitmap();
  // The copy is returned by its own address because GetZoomedBitmap gives const access only.
  return zoomed == &m_zoomed ? &m_zoomed : GetNormalBitmap();
}

bool CJorvoBitmapWnd::ReadZoomAreas(const wchar_t* section) {
  // The reader and the size are locals reached through pointers during the call below; the bitmap
  // pointer stays null when there is no background to measure.
  CSectionReader reader{this, section};
  SIZE size{0, 0};
  const SIZE* bitmap = nullptr;
  if (COV_DIB* normal = GetNormalBitmap()) {
    size = SIZE{normal->GetWidth(), normal->GetHeight()};
    bitmap = &size;
  }
  const CZoomAreas areas = ::ReadZoomAreas(&ReadSectionRect, &reader, bitmap);
  // Cursor and handle are taken over even when the section allows no zooming, which the arrow
  // cursor stands for.
  m_zoom.cursor = areas.mode;
  m_zoom.handle = areas.handle;
  if (areas.mode == IDC_ARROW) return false;
  SetZoom(areas.zoomArea, areas.interior, areas.top, areas.bottom, areas.left, areas.right, 0);
  return true;
}

LRESULT CJorvoBitmapWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == 1246 || message == 1247 || message == 1376) {
    CWinApp* app = AfxGetApp();
    CWnd* main = app != nullptr ? app->m_pMainWnd : nullptr;
    HWND target = main != nullptr ? main->GetSafeHwnd() : nullptr;
    // Comparing with the own handle keeps the main window from sending the message to itself
    // without end.
    return target != nullptr && target != m_hWnd ? ::SendMessageW(target, message, wParam, lParam) : 0;
  }
  if (message == WM_MENUCHAR) return 0x10000;
  return COV_BitmapWnd::WindowProc(message, wParam, lParam);
}
