#include "skin/controls/ColorTable.h"

#include <algorithm>
#include <cstdint>

#include "skin/controls/detail/DesignerBits.h"
#include "skin/controls/detail/WindowInput.h"
#include "skin/drawing/GUIUtils.h"

IMPLEMENT_DYNAMIC(COV_FarbTafelCtrl, COV_SimpleControl)

BEGIN_MESSAGE_MAP(COV_FarbTafelCtrl, COV_SimpleControl)
ON_MESSAGE(WM_LBUTTONDOWN, OnTableLButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, OnTableMouseMove)
ON_MESSAGE(WM_LBUTTONUP, OnTableLButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnTableLButtonDblClk)
ON_MESSAGE(WM_PAINT, OnTablePaint)
ON_MESSAGE(WM_SIZE, OnTableSize)
ON_MESSAGE(WM_DESTROY, OnTableDestroy)
END_MESSAGE_MAP()

namespace {

using ovcontrols::detail::PointOf;

}  // namespace

COV_FarbTafelCtrl::COV_FarbTafelCtrl() : m_pen(::CreatePen(PS_SOLID, 1, RGB(0, 0, 0))) {}

COV_FarbTafelCtrl::~COV_FarbTafelCtrl() {
  if (m_pen != nullptr) ::DeleteObject(m_pen);
}

bool COV_FarbTafelCtrl::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_FarbTafelCtrl", [] { return static_cast<CWnd*>(new COV_FarbTafelCtrl); });
}

COV_FarbTafelCtrl* COV_FarbTafelCtrl::FromNotification(CWnd* parent, WPARAM wParam) {
  if (parent == nullptr || parent->m_hWnd == nullptr) return nullptr;
  HWND item = ::GetDlgItem(parent->m_hWnd, static_cast<int>(wParam));
  return item != nullptr ? dynamic_cast<COV_FarbTafelCtrl*>(CWnd::FromHandlePermanent(item)) : nullptr;
}

// ---- set-up ---------------------------------------------------------------------------------

bool COV_FarbTafelCtrl::CreateFromTemplate(CWnd* parent, int id, const COVColorTableTemplate* o, const RECT& rect,
                                           DWORD style, DWORD exStyle) {
  if (o == nullptr) return false;
  if (m_hWnd == nullptr) {
    if (o->options & OVFTC_OPTION_CREATE) {
      if (parent == nullptr ||
          !CreateEx(exStyle, L"Static", L"", style != 0 ? style : (WS_CHILD | WS_VISIBLE | SS_NOTIFY), rect, parent,
                    static_cast<UINT>(id)))
        return false;
    } else if (o->options & OVFTC_OPTION_SUBCLASS) {
      if (parent == nullptr || !ovcontrols::detail::SubclassDialogItem(*this, parent, id)) return false;
    }
  }
  if (parent != nullptr) m_pParent = parent;
  // The window may have had its first size before it reached this class.
  if (m_hWnd != nullptr) GetClientRect(&m_plot);
  if ((o->options & OVFTC_OPTION_MOVEWINDOW) && m_hWnd != nullptr)
    SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOACTIVATE | SWP_NOZORDER);
  if (o->options & OVFTC_OPTION_INIT) Init(o->background, &o->placement, o->flags);
  return true;
}

bool COV_FarbTafelCtrl::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                              const COVDesignerApplyInfo& info) {
  const auto* o = dynamic_cast<const COVColorTableTemplate*>(record);
  if (o == nullptr) return false;
  COVColorTableTemplate copy = *o;
  ovcontrols::detail::TakeDesignerWindowBits(copy.options, info, OVFTC_OPTION_SUBCLASS, OVFTC_OPTION_CREATE, OVFTC_OPTION_MOVEWINDOW);
  const DWORD style = (info.style != 0 ? info.style : (WS_CHILD | WS_VISIBLE)) | SS_NOTIFY;
  return CreateFromTemplate(parent, id, &copy, info.position, style, 0);
}

void COV_FarbTafelCtrl::Init(const COV_DIBBase* picture, const RECT* placement, unsigned flags) {
  m_tableFlags = flags;
  if (m_pen != nullptr) ::DeleteObject(m_pen);
  m_pen = ::CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  SetPicture(picture, placement);
  FitToPicture();
}

bool COV_FarbTafelCtrl::SetPicture(const COV_DIBBase* picture, const RECT* placement) {
  if (picture == nullptr || placement == nullptr) return false;
  RECT resolved{};
  if (!ResolveDrawRect(&resolved, picture, placement)) return false;
  COV_DIB copy;
  if (!copy.CopyFrom(*picture, resolved)) return false;
  m_picture = copy;
  return true;
}

void COV_FarbTafelCtrl::FitToPicture() {
  if ((m_tableFlags & OVFTC_FLAG_BITMAPSIZE) == 0 || m_picture.IsEmpty() || m_hWnd == nullptr) return;
  SetWindowPos(nullptr, 0, 0, m_picture.GetWidth(), m_picture.GetHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void COV_FarbTafelCtrl::SetRangeX(int minimum, int maximum, int defaultValue) {
  m_minX = minimum, m_maxX = maximum, m_defX = defaultValue;
}
void COV_FarbTafelCtrl::SetRangeY(int minimum, int maximum, int defaultValue) {
  m_minY = minimum, m_maxY = maximum, m_defY = defaultValue;
}
void COV_FarbTafelCtrl::SetValue(int x, int y) {
  m_valueX = x, m_valueY = y;
  UpdateCursorFromValue();
}

// ---- mapping --------------------------------------------------------------------------------

void COV_FarbTafelCtrl::UpdateValueFromCursor() {
  const int64_t w = m_plot.right - m_plot.left, h = m_plot.bottom - m_plot.top;
  // An empty plot rectangle (before the first WM_SIZE) maps every point to the minimum.
  const int64_t nx = w != 0 ? m_minX + (int64_t{m_maxX} - m_minX) * (m_cursorX - m_plot.left) / w : m_minX;
  const int64_t ny = h != 0 ? m_minY + (int64_t{m_plot.bottom} - m_cursorY) * (int64_t{m_maxY} - m_minY) / h : m_minY;
  if (m_hWnd != nullptr) InvalidateRect(nullptr, TRUE);
  const bool changed = nx != m_valueX || ny != m_valueY;
  m_valueX = static_cast<int>(nx);
  m_valueY = static_cast<int>(ny);
  if (changed) PostValueChanged();
}

void COV_FarbTafelCtrl::UpdateCursorFromValue() {
  const int w = m_plot.right - m_plot.left, h = m_plot.bottom - m_plot.top;
  const int rx = m_maxX - m_minX, ry = m_maxY - m_minY;
  // A range without width puts the cross-hair on its minimum's edge.
  const float fx = rx != 0 ? static_cast<float>(m_valueX - m_minX) / static_cast<float>(rx) : 0.0f;
  const float fy = ry != 0 ? static_cast<float>(m_valueY - m_minY) / static_cast<float>(ry) : 0.0f;
  m_cursorX = m_plot.left + static_cast<int>(fx * static_cast<float>(w));
  m_cursorY = m_plot.bottom - static_cast<int>(fy * static_cast<float>(h));
  if (m_hWnd != nullptr) InvalidateRect(nullptr, TRUE);
}

void COV_FarbTafelCtrl::PostValueChanged() {
  if (m_hWnd == nullptr) return;
  HWND parent = ::GetParent(m_hWnd);
  if (parent == nullptr) return;
  ::PostMessageW(parent, OVFTC_MSG_VALUECHANGED, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

// ---- messages -------------------------------------------------------------------------------

LRESULT COV_FarbTafelCtrl::OnTableLButtonDown(WPARAM, LPARAM l) {
  SetCapture();
  const POINT pt = PointOf(l);
  m_cursorX = pt.x;
  m_cursorY = pt.y;
  m_dragging = 1;
  UpdateValueFromCursor();
  InvalidateRect(nullptr, TRUE);
  return 0;
}

LRESULT COV_FarbTafelCtrl::OnTableMouseMove(WPARAM, LPARAM l) {
  if (!m_dragging) return 0;
  const POINT held = ovcontrols::detail::ClampIntoRect(PointOf(l), m_plot);
  const int x = held.x, y = held.y;
  if (x == m_cursorX && y == m_cursorY) return 0;
  m_cursorX = x;
  m_cursorY = y;
  UpdateValueFromCursor();
  InvalidateRect(nullptr, TRUE);
  return 0;
}

LRESULT COV_FarbTafelCtrl::OnTableLButtonUp(WPARAM, LPARAM) {
  m_dragging = 0;
  if (::GetCapture() == m_hWnd) ReleaseCapture();
  return 0;
}

LRESULT COV_FarbTafelCtrl::OnTableLButtonDblClk(WPARAM, LPARAM) {
  m_valueX = m_defX;
  m_valueY = m_defY;
  UpdateCursorFromValue();
  PostValueChanged();
  return 0;
}

void COV_FarbTafelCtrl::PaintInto(CDC* cdc) {
  if (cdc == nullptr) return;
  HDC dc = cdc->GetSafeHdc();
  if (!m_picture.IsEmpty()) m_picture.DrawAt(dc, 0, 0, SRCCOPY, 255);
  if (m_plot.right <= m_plot.left || m_plot.bottom <= m_plot.top) return;
  const int cx = std::clamp<int>(m_cursorX, m_plot.left, m_plot.right - 1);
  const int cy = std::clamp<int>(m_cursorY, m_plot.top, m_plot.bottom - 1);
  HGDIOBJ old = ::SelectObject(dc, m_pen);
  ::MoveToEx(dc, std::max<int>(m_plot.left, cx - 2), cy, nullptr);
  ::LineTo(dc, std::min<int>(cx + 2, m_plot.right - 1), cy);
  ::MoveToEx(dc, cx, std::max<int>(m_plot.top, cy - 2), nullptr);
  ::LineTo(dc, cx, std::min<int>(cy + 2, m_plot.bottom - 1));
  ::SelectObject(dc, old);
}

LRESULT COV_FarbTafelCtrl::OnTablePaint(WPARAM, LPARAM) {
  CPaintDC dc(this);
  PaintInto(&dc);
  return 0;
}

LRESULT COV_FarbTafelCtrl::OnTableSize(WPARAM, LPARAM) {
  const LRESULT result = Default();
  GetClientRect(&m_plot);
  return result;
}

LRESULT COV_FarbTafelCtrl::OnTableDestroy(WPARAM, LPARAM) {
  const LRESULT result = Default();
  if (m_pen != nullptr) ::DeleteObject(m_pen);
  m_pen = nullptr;
  return result;
}
