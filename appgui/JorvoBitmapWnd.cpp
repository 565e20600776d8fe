#include "appgui/JorvoBitmapWnd.h"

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

void CJorvoBitmapWnd::StepZoom(int dx, int dy) {
  if (m_zoom.cursor == IDC_SIZEWE) dy = 0;
  if (m_zoom.cursor == IDC_SIZENS) dx = 0;
  m_zoom.stretch = SIZE{dx, dy};
  m_zoom.sizePending = false;
}
