/*
 * Shows a shrunken picture of a 3D view with a frame around its visible part, and turns mouse
 * input into calls to three listener lists. The picture comes from the snapshot through
 * BuildMapPicture, the frame from the camera percentages kept by ShowViewport; Repaint joins the
 * two by working out the frame and redrawing the map control, whose drawn event leads to
 * OnStaticDrawn. Map drags and held buttons are bracketed by BeginSynchronisation and
 * EndSynchronisation, and flags for the drag and the held button keep these calls paired. The map
 * area is measured afresh whenever it is needed, since compact mode changes its size.
 */
#include "adviser/panorama/LirumPanoramaMinimapDlg.h"

#include <algorithm>
#include <mutex>

#include "platform/win32/resources/ResourceBuilders.h"
#include "platform/win32/resources/Resources.h"
#include "skin/controls/StaticLook.h"

namespace res = sonvera::win32::res;

namespace {

// Registers a template without controls under IDD, once per process however many minimaps are
// made. It has to be there before the dialog's window is created, hence the call in the
// constructor.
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

// Rounds to the nearest whole number for values from 0 up: 2.4 gives 2 and 2.5 gives 3. The cast
// cuts towards zero, so negative values would round differently.
int Whole(float value) { return static_cast<int>(value + 0.5f); }

}  // namespace

CLirumPanoramaMinimapDlg::CLirumPanoramaMinimapDlg(CWnd* parent) : CJorvoDlg(IDD, parent) {
  RegisterTemplate();
  // The mask names the events this class handles; a new static handler needs its flag here as
  // well.
  m_map.COV_StaticListenerAccu::AddListener(static_cast<COV_StaticListener*>(this),
                                            OVS_EV_DRAWN | OVS_EV_BUTTONDOWN | OVS_EV_BUTTONUP | OVS_EV_MOUSEMOVE);
  for (COV_UniButton* button : {&m_zoomIn, &m_zoomOut, &m_reset})
    button->COV_UniButtonListenerAccu::AddListener(static_cast<COV_UniButtonListener*>(this),
                                                   OVB_EV_BUTTONDOWN | OVB_EV_BUTTONUP);
}

CLirumPanoramaMinimapDlg::~CLirumPanoramaMinimapDlg() {
  // The window goes first, while this class and its controls are still whole: messages sent during
  // the destruction can still reach WindowProc here. Only then are the listeners taken off, before
  // the controls themselves are destroyed.
  if (GetSafeHwnd() != nullptr) DestroyWindow();
  m_map.COV_StaticListenerAccu::RemoveListener(static_cast<COV_StaticListener*>(this));
  for (COV_UniButton* button : {&m_zoomIn, &m_zoomOut, &m_reset})
    button->COV_UniButtonListenerAccu::RemoveListener(static_cast<COV_UniButtonListener*>(this));
}

// The ids given here are the ones ButtonIdOf and OnZoomButton compare with, so they must stay the
// same constants.
void CLirumPanoramaMinimapDlg::MapLayoutControls() {
  RegisterControl(L"IDC_LVM_MAPBORDER", static_cast<int>(kMapBorderId), &m_map, this);
  RegisterControl(L"IDC_LVM_ZOOMIN", static_cast<int>(kZoomInId), &m_zoomIn, this);
  RegisterControl(L"IDC_LVM_ZOOMOUT", static_cast<int>(kZoomOutId), &m_zoomOut, this);
  RegisterControl(L"IDC_LVM_RESET", static_cast<int>(kResetId), &m_reset, this);
}

bool CLirumPanoramaMinimapDlg::OnInitDone() {
  for (COV_Static* label : {&m_map}) {
    COV_StaticGUIBase* look = label->GetLook();
    if (look == nullptr) continue;
    look->SetBackgroundBitmap(nullptr);
    // Trades the other background modes for the user background and leaves the remaining flags
    // alone.
    label->SetFlags((label->GetFlags() & ~(OVS_GENERIC_GRAPHICS | OVS_TRANSPARENT_BACKGRND | OVS_NO_BACKGRND)) |
                    OVS_USER_BACKGRND);
  }
  // The base class finishes its set-up before the places are measured below. The map's rectangle
  // is converted from screen to dialog coordinates, as SetCompactMode needs it for moving the
  // control.
  const bool done = CJorvoDlg::OnInitDone();
  // The map's place beside the buttons, and the whole dialog in compact mode.
  if (m_map.GetSafeHwnd() != nullptr) {
    ::GetWindowRect(m_map.GetSafeHwnd(), &m_mapNormal);
    ::MapWindowPoints(nullptr, GetSafeHwnd(), reinterpret_cast<POINT*>(&m_mapNormal), 2);
  }
  ::GetClientRect(GetSafeHwnd(), &m_mapCompact);
  return done;
}

// Divides by the size less one so that the last pixel gives exactly 1: in a map 101 wide, x = 25
// gives 0.25 and x = 100 gives 1. Pixel rows count downwards, so y is turned over. An area of one
// pixel or less gives the middle, 0.5, and points outside, which a captured drag delivers, are
// clamped to the edge.
void CLirumPanoramaMinimapDlg::FractionsAt(int x, int y, int width, int height, float& fx, float& fy) {
  fx = width > 1 ? static_cast<float>(x) / static_cast<float>(width - 1) : 0.5f;
  fy = height > 1 ? 1.0f - static_cast<float>(y) / static_cast<float>(height - 1) : 0.5f;
  fx = std::clamp(fx, 0.0f, 1.0f);
  fy = std::clamp(fy, 0.0f, 1.0f);
}

void CLirumPanoramaMinimapDlg::SetCompactMode(bool on) {
  m_bCompact = on;
  for (COV_UniButton* button : {&m_zoomIn, &m_zoomOut, &m_reset})
    if (button->GetSafeHwnd() != nullptr) button->ShowWindow(on ? SW_HIDE : SW_SHOW);
  // The control is moved before the picture is rebuilt, because BuildMapPicture reads the new map
  // area. A rectangle still empty, as before OnInitDone, moves nothing.
  if (m_map.GetSafeHwnd() != nullptr) {
    const RECT& r = on ? m_mapCompact : m_mapNormal;
    if (r.right > r.left && r.bottom > r.top)
      ::SetWindowPos(m_map.GetSafeHwnd(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The picture anew for the map's new size, from the snapshot it came from.
  if (!m_picture.empty() && BuildMapPicture(m_viewSize.cx, m_viewSize.cy)) return;
  // Reached when there is no picture yet or the rebuild failed; a successful BuildMapPicture has
  // already repainted.
  Repaint();
}

void CLirumPanoramaMinimapDlg::OnMapButtonDown(POINT at) {
  // Set before the call to OnMapMouseMove at the end, which ignores moves outside a drag. That
  // call makes a plain click move the camera too, and the capture keeps moves coming once the
  // mouse leaves the map.
  m_bDragging = true;
  if (m_map.GetSafeHwnd() != nullptr) ::SetCapture(m_map.GetSafeHwnd());
  // The wheel goes to the window with the focus: over the map it zooms.
  if (GetSafeHwnd() != nullptr) ::SetFocus(GetSafeHwnd());
  Synchronisation::ForEachListener([&](ILirumPanoramaMinimapSynchronisation* l) { l->BeginSynchronisation(); });
  OnMapMouseMove(at);
}

void CLirumPanoramaMinimapDlg::OnMapMouseMove(POINT at) {
  if (!m_bDragging) return;
  const RECT area = GetMapArea();
  float fx = 0, fy = 0;
  FractionsAt(at.x - area.left, at.y - area.top, area.right - area.left, area.bottom - area.top, fx, fy);
  Navigation::ForEachListener([&](ILirumPanoramaNavigationChange* l) { l->OnNavigateTo(fx, fy); });
}

// Ends a drag from a button release as well as from lost capture, so it may be called twice. The
// flag is cleared before the capture is released, so a call arriving meanwhile returns at once and
// the listeners hear one end per begin. Capture held by another window is left alone.
void CLirumPanoramaMinimapDlg::OnMapButtonUp() {
  if (!m_bDragging) return;
  m_bDragging = false;
  if (m_map.GetSafeHwnd() != nullptr && ::GetCapture() == m_map.GetSafeHwnd()) ::ReleaseCapture();
  Synchronisation::ForEachListener([&](ILirumPanoramaMinimapSynchronisation* l) { l->EndSynchronisation(); });
}

// Lets one button be held at a time. If reset is pressed while zoom in is held, both its press and
// its release are ignored, and zoom in ends only with its own release. The button call lies inside
// the synchronisation bracket: begin comes before the press, end after the release.
void CLirumPanoramaMinimapDlg::OnZoomButton(UINT id, bool pressed) {
  if (id != kZoomInId && id != kZoomOutId && id != kResetId) return;
  if (pressed) {
    if (m_nHeld != 0) return;
    m_nHeld = id;
    Synchronisation::ForEachListener([&](ILirumPanoramaMinimapSynchronisation* l) { l->BeginSynchronisation(); });
    Navigation::ForEachListener([&](ILirumPanoramaNavigationChange* l) { l->OnNavigationButton(id, true); });
  } else {
    if (m_nHeld != id) return;
    m_nHeld = 0;
    Navigation::ForEachListener([&](ILirumPanoramaNavigationChange* l) { l->OnNavigationButton(id, false); });
    Synchronisation::ForEachListener([&](ILirumPanoramaMinimapSynchronisation* l) { l->EndSynchronisation(); });
  }
}

// Goes by the sender's id first and by its address if the id is none of the three. The result 0
// stands for an unknown sender, which OnZoomButton drops.
UINT CLirumPanoramaMinimapDlg::ButtonIdOf(const COV_Sender& sender) const {
  const UINT id = sender.GetId();
  if (id == kZoomInId || id == kZoomOutId || id == kResetId) return id;
  const void* from = sender.GetSender();
  if (from == static_cast<const void*>(&m_zoomIn)) return kZoomInId;
  if (from == static_cast<const void*>(&m_zoomOut)) return kZoomOutId;
  if (from == static_cast<const void*>(&m_reset)) return kResetId;
  return 0;
}

void CLirumPanoramaMinimapDlg::OnButtonDown(COV_Sender& sender, UINT, POINT) { OnZoomButton(ButtonIdOf(sender), true); }
void CLirumPanoramaMinimapDlg::OnButtonUp(COV_Sender& sender, UINT, POINT) { OnZoomButton(ButtonIdOf(sender), false); }

void CLirumPanoramaMinimapDlg::OnStaticButtonDown(COV_Sender&, UINT, POINT* at) {
  if (at != nullptr) OnMapButtonDown(*at);
}
// Needs no point, so a release ends the drag even when none is passed.
void CLirumPanoramaMinimapDlg::OnStaticButtonUp(COV_Sender&, UINT, POINT*) { OnMapButtonUp(); }
void CLirumPanoramaMinimapDlg::OnStaticMouseMove(COV_Sender&, POINT* at) {
  if (at != nullptr) OnMapMouseMove(*at);
}

// Wheel messages end here and do not reach the base class. The casts to short keep the sign, as
// screen coordinates are negative on monitors left of or above the primary one.
LRESULT CLirumPanoramaMinimapDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOUSEWHEEL) {
    // The wheel's point is on the screen already.
    const POINT screen{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const UINT flags = GET_KEYSTATE_WPARAM(wParam);
    const short delta = GET_WHEEL_DELTA_WPARAM(wParam);
    ControlMessages::ForEachListener([&](ILirumPanoramaControlMessages* l) { l->OnMouseWheel(flags, delta, screen); });
    return 0;
  }
  // Another window can take the mouse during a drag, and then no button release arrives; without
  // this the drag would go on. Outside a drag the call does nothing.
  if (message == WM_CANCELMODE || message == WM_CAPTURECHANGED) OnMapButtonUp();
  return CJorvoDlg::WindowProc(message, wParam, lParam);
}

// The frame's size follows Z, and its centre follows X, counted from the right edge, and Y,
// counted from the top. For a 200 x 100 area, all three at 50, aspect 1 and border 1, w is 100 and
// h is 50, left is 50 and top 25, so the result runs from (51, 26) to (149, 74). Aspect 2 would
// halve the height to 25.
RECT CLirumPanoramaMinimapDlg::ViewportRect(float percentX, float percentY, float percentZ, float aspect, int width,
                                            int height, int border) {
  if (aspect <= 0) aspect = 1;
  const int w = std::max(5, Whole(percentZ / 100 * static_cast<float>(width)));
  const int h = std::max(5, Whole(static_cast<float>(height) / aspect * percentZ / 100));
  const int left = static_cast<int>(static_cast<float>(width) * (100 - percentX) / 100 - static_cast<float>(w) / 2);
  const int top = static_cast<int>(percentY / 100 * static_cast<float>(height) - static_cast<float>(h) / 2);
  RECT rc{left + border, top + border, left + w - border, top + h - border};
  // Clipped after the size is set, so near an edge the frame gets smaller and is not pushed back
  // inside.
  rc.left = std::clamp<LONG>(rc.left, 0, width);
  rc.right = std::clamp<LONG>(rc.right, 0, width);
  rc.top = std::clamp<LONG>(rc.top, 0, height);
  rc.bottom = std::clamp<LONG>(rc.bottom, 0, height);
  return rc;
}

// Turns y over, as FractionsAt does: the largest y is row 0. With x from -1.5 to 1.5 and a width
// of 301, x = 0 lands on column 150. An empty range gives the middle, and points outside the
// bounds end up on the edge.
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

bool CLirumPanoramaMinimapDlg::BuildMapPicture(int width, int height) {
  const RECT area = GetMapArea();
  const int cx = area.right - area.left, cy = area.bottom - area.top;
  if (m_snapshot.IsEmpty() || width <= 0 || height <= 0 || cx <= 0 || cy <= 0) return false;
  // First to the view's size, then to the map area: each pixel takes the
  // snapshot's pixel under its middle.
  std::vector<unsigned> picture(static_cast<size_t>(cx) * static_cast<size_t>(cy));
  // For 50 map rows, a view 200 high and a snapshot 400 high, row 0 has its middle at view row 2,
  // which takes snapshot row 5. The min calls keep the index on the last row or column at most.
  for (int y = 0; y < cy; ++y) {
    const int viewY = std::min(height - 1, static_cast<int>((y + 0.5) * height / cy));
    const int sy = std::min(m_snapshot.height - 1, static_cast<int>((viewY + 0.5) * m_snapshot.height / height));
    for (int x = 0; x < cx; ++x) {
      const int viewX = std::min(width - 1, static_cast<int>((x + 0.5) * width / cx));
      const int sx = std::min(m_snapshot.width - 1, static_cast<int>((viewX + 0.5) * m_snapshot.width / width));
      picture[static_cast<size_t>(y) * static_cast<size_t>(cx) + static_cast<size_t>(x)] = m_snapshot.PixelAt(sx, sy);
    }
  }
  // Replaced only when complete. The picture's size is kept for the check in OnStaticDrawn, the
  // view's size so that SetCompactMode can build again from the same snapshot.
  m_picture = std::move(picture);
  m_pictureSize = SIZE{cx, cy};
  m_viewSize = SIZE{width, height};
  Repaint();
  return true;
}

// Takes 5 pixels off each side, margin and border together: a 100 x 80 control leaves (5, 5) to
// (95, 75). Without a window, or with a very small one, the width or height is zero or negative,
// which BuildMapPicture and OnStaticDrawn test for.
RECT CLirumPanoramaMinimapDlg::GetMapArea() const {
  RECT rc{};
  if (m_map.GetSafeHwnd() != nullptr) ::GetClientRect(m_map.GetSafeHwnd(), &rc);
  InflateRect(&rc, -(kMargin + kBorderOffset), -(kMargin + kBorderOffset));
  return rc;
}

// The values are kept, not just drawn, so that Repaint can place the frame again when the map
// changes size.
void CLirumPanoramaMinimapDlg::ShowViewport(float percentX, float percentY, float percentZ, float aspect) {
  m_percent[0] = percentX;
  m_percent[1] = percentY;
  m_percent[2] = percentZ;
  m_aspect = aspect;
  Repaint();
}

// ViewportRect counts from the area's corner, so its result is shifted into the control's
// coordinates. The frame must be stored before the redraw, because RDW_UPDATENOW paints within the
// call.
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
  // The rows are copied unscaled, so a picture built for another map size would be read with the
  // wrong row length; the plain ground is drawn then.
  if (!m_picture.empty() && m_pictureSize.cx == width && m_pictureSize.cy == height) {
    // The picture of the view's frame, as 32-bit top-down rows.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height tells GDI that the first row is the top one; a positive one would show the
    // picture upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(hdc, area.left, area.top, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0,
                      static_cast<UINT>(height), m_picture.data(), &info, DIB_RGB_COLORS);
  } else {
    HBRUSH ground = CreateSolidBrush(RGB(0x05, 0x08, 0x1A));
    FillRect(hdc, &area, ground);
    DeleteObject(ground);
  }
  // The visible part: a white frame one pixel wide.
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  // Drawn last, so that it lies over the picture or the ground.
  FrameRect(hdc, &m_viewport, white);
  DeleteObject(white);
}
