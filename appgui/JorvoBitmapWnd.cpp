#include "appgui/JorvoBitmapWnd.h"

#include "appgui/PlayerBitmapWnd.h"
#include "platform/mfc/AfxWin.h"
#include "skin/drawing/DIB.h"

namespace {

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

bool CJorvoBitmapWnd::ReadZoomAreas(const wchar_t* section) {
  CSectionReader reader{this, section};
  SIZE size{0, 0};
  const SIZE* bitmap = nullptr;
  if (COV_DIB* normal = GetNormalBitmap()) {
    size = SIZE{normal->GetWidth(), normal->GetHeight()};
    bitmap = &size;
  }
  const CZoomAreas areas = ::ReadZoomAreas(&ReadSectionRect, &reader, bitmap);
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
    return target != nullptr && target != m_hWnd ? ::SendMessageW(target, message, wParam, lParam) : 0;
  }
  if (message == WM_MENUCHAR) return 0x10000;
  return COV_BitmapWnd::WindowProc(message, wParam, lParam);
}
