#include "adviser/panorama/LirumPanoramaMinimapDlg.h"

#include <algorithm>
#include <mutex>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/StaticLook.h"

namespace res = sonvera::win32::res;

namespace {

void RegisterTemplate() {
  static std::once_flag once;
  std::call_once(once, [] {
    res::Dialog d;
    d.style = WS_CHILD | DS_CONTROL | WS_CLIPSIBLINGS;
    d.cx = 80;
    d.cy = 56;
    d.font = res::DialogFont{8, L"MS Shell Dlg", 0, 0, 1};
    sonvera::win32::RegisterResource(nullptr, RT_DIALOG, MAKEINTRESOURCEW(CLirumPanoramaMinimapDlg::IDD), 0,
                                     res::BuildDialogTemplate(d));
  });
}

int Whole(float value) { return static_cast<int>(value + 0.5f); }

}  // namespace

CLirumPanoramaMinimapDlg::CLirumPanoramaMinimapDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterTemplate();
  m_map.COV_StaticListenerAccu::AddListener(static_cast<COV_StaticListener*>(this), OVS_EV_DRAWN);
}

CLirumPanoramaMinimapDlg::~CLirumPanoramaMinimapDlg() {
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  m_map.COV_StaticListenerAccu::RemoveListener(static_cast<COV_StaticListener*>(this));
}

void CLirumPanoramaMinimapDlg::MapLayoutControls() {
  RegisterControl(L"IDC_LVM_MAPBORDER", static_cast<int>(kMapBorderId), &m_map, this);
}

bool CLirumPanoramaMinimapDlg::OnInitDone() {
  for (COV_Static* label : {&m_map}) {
    COV_StaticGUIBase* look = label->GetLook();
    if (look == nullptr) continue;
    look->SetBackgroundBitmap(nullptr);
    label->SetFlags((label->GetFlags() & ~(OVS_GENERIC_GRAPHICS | OVS_TRANSPARENT_BACKGRND | OVS_NO_BACKGRND)) |
                    OVS_USER_BACKGRND);
  }
  return CJorvoDlg::OnInitDone();
}

RECT CLirumPanoramaMinimapDlg::ViewportRect(float percentX, float percentY, float percentZ, float aspect, int width,
                                            int height, int border) {
  if (aspect <= 0) aspect = 1;
  const int w = std::max(5, Whole(percentZ / 100 * static_cast<float>(width)));
  const int h = std::max(5, Whole(static_cast<float>(height) / aspect * percentZ / 100));
  const int left = static_cast<int>(static_cast<float>(width) * (100 - percentX) / 100 - static_cast<float>(w) / 2);
  const int top = static_cast<int>(percentY / 100 * static_cast<float>(height) - static_cast<float>(h) / 2);
  RECT rc{left + border, top + border, left + w - border, top + h - border};
  rc.left = std::clamp<LONG>(rc.left, 0, width);
  rc.right = std::clamp<LONG>(rc.right, 0, width);
  rc.top = std::clamp<LONG>(rc.top, 0, height);
  rc.bottom = std::clamp<LONG>(rc.bottom, 0, height);
  return rc;
}

POINT CLirumPanoramaMinimapDlg::MarkPoint(float x, float y, float minX, float minY, float maxX, float maxY, int width,
                                          int height) {
  const float fx = maxX > minX ? (x - minX) / (maxX - minX) : 0.5f;
  const float fy = maxY > minY ? (maxY - y) / (maxY - minY) : 0.5f;
  return POINT{Whole(std::clamp(fx, 0.0f, 1.0f) * static_cast<float>(width - 1)),
               Whole(std::clamp(fy, 0.0f, 1.0f) * static_cast<float>(height - 1))};
}

void CLirumPanoramaMinimapDlg::SetBounds(float minX, float minY, float maxX, float maxY) {
  m_minX = minX;
  m_minY = minY;
  m_maxX = maxX;
  m_maxY = maxY;
  Repaint();
}

void CLirumPanoramaMinimapDlg::SetMarks(std::vector<Mark> marks) {
  m_marks = std::move(marks);
  Repaint();
}

RECT CLirumPanoramaMinimapDlg::GetMapArea() const {
  RECT rc{};
  if (m_map.GetSafeHwnd() != nullptr) ::GetClientRect(m_map.GetSafeHwnd(), &rc);
  InflateRect(&rc, -(kMargin + kBorderOffset), -(kMargin + kBorderOffset));
  return rc;
}

void CLirumPanoramaMinimapDlg::ShowViewport(float percentX, float percentY, float percentZ, float aspect) {
  m_percent[0] = percentX;
  m_percent[1] = percentY;
  m_percent[2] = percentZ;
  m_aspect = aspect;
  Repaint();
}

void CLirumPanoramaMinimapDlg::Repaint() {
  const RECT area = GetMapArea();
  RECT frame = ViewportRect(m_percent[0], m_percent[1], m_percent[2], m_aspect, area.right - area.left,
                            area.bottom - area.top, kBorderOffset);
  OffsetRect(&frame, area.left, area.top);
  m_viewport = frame;
  if (m_map.GetSafeHwnd() != nullptr) ::RedrawWindow(m_map.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CLirumPanoramaMinimapDlg::OnStaticDrawn(COV_Sender&, CDC* dc) {
  if (dc == nullptr) return;
  HDC hdc = dc->GetSafeHdc();
  const RECT area = GetMapArea();
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return;
  HBRUSH ground = CreateSolidBrush(RGB(0x05, 0x08, 0x1A));
  FillRect(hdc, &area, ground);
  DeleteObject(ground);
  for (const Mark& mark : m_marks) {
    POINT p = MarkPoint(mark.x, mark.y, m_minX, m_minY, m_maxX, m_maxY, width, height);
    RECT dot{area.left + p.x - kMarkRadius, area.top + p.y - kMarkRadius, area.left + p.x + kMarkRadius + 1,
             area.top + p.y + kMarkRadius + 1};
    IntersectRect(&dot, &dot, &area);
    HBRUSH brush = CreateSolidBrush(RGB((mark.colour >> 16) & 0xFF, (mark.colour >> 8) & 0xFF, mark.colour & 0xFF));
    FillRect(hdc, &dot, brush);
    DeleteObject(brush);
  }
  // The visible part: a white frame one pixel wide.
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FrameRect(hdc, &m_viewport, white);
  DeleteObject(white);
}
