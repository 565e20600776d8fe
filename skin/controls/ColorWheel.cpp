/*
 * Shows a hue-saturation disc and lets the mouse, the wheel and callers move a reticle over it.
 * The choice is kept in m_position, the reticle's top-left corner in normalised units; hue and
 * saturation are worked out from the reticle's centre when asked for. Mouse messages may first be
 * offered to a drawing handler, and the Do... methods carry out both direct and routed input. The
 * disc is cached in m_wheel and computed again when m_bitmapValid is false or the size differs.
 * Geometry needs a size from WM_SIZE, WM_PAINT or SetReticleGraphic, and HasGeometry guards the
 * divisions by it.
 */
#include "skin/controls/ColorWheel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/mfc/Gdi.h"
#include "skin/controls/detail/DesignerBits.h"
#include "skin/controls/detail/WindowInput.h"
#include "skin/drawing/GUIUtils.h"

IMPLEMENT_DYNAMIC(COV_ColorWheel, COV_SimpleControl)

BEGIN_MESSAGE_MAP(COV_ColorWheel, COVMemoryRCDrawer<COV_SimpleControl>)
ON_MESSAGE(WM_PAINT, OnWheelPaint)
ON_MESSAGE(WM_SIZE, OnWheelSize)
ON_MESSAGE(WM_LBUTTONDOWN, OnWheelLButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, OnWheelMouseMove)
ON_MESSAGE(WM_LBUTTONUP, OnWheelLButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnWheelLButtonDblClk)
ON_MESSAGE(WM_CAPTURECHANGED, OnWheelCaptureChanged)
ON_MESSAGE(WM_MOUSEWHEEL, OnWheelMouseWheel)
ON_MESSAGE(OV_MSG_FORWARDED_MOUSEWHEEL, OnWheelForwardedWheel)
ON_MESSAGE(WM_DESTROY, OnWheelDestroy)
ON_MESSAGE(WM_ERASEBKGND, OnWheelEraseBkgnd)
END_MESSAGE_MAP()

namespace {

// Degrees in one radian: multiply to get degrees, divide to get radians.
constexpr double kDegrees = 180.0 / std::numbers::pi;
// State bit set by a button press. While it is set, presses and moves are handled here without
// being offered for routing.
constexpr unsigned kCaptured = 0x8u;

using ovcontrols::detail::PointOf;
// Clamps, then truncates: 0.5 gives 127.5 and so 127, and a result stays within 0..255.
int Channel(double c) { return static_cast<int>(std::clamp(c, 0.0, 1.0) * 255.0); }
int RoundAway(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

// Accepts a hue outside 0..360. With s and v at 1, hue 90 is sector 1 with f = 0.5, so r = q =
// 0.5, g = 1, b = 0, which is RGB(127, 255, 0).
COLORREF OVColorWheelHsvToRgb(double h, double s, double v) {
  const int whole = static_cast<int>(std::floor(h));
  // Division that rounds down for negative hues too, where plain integer division would round
  // towards zero: -30 gives -((30 + 59) / 60) = -1.
  const int sector60 = whole >= 0 ? whole / 60 : -((-whole + 59) / 60);
  // The remainder of a negative number is negative in C++, so 6 is added before the second
  // remainder: sector -1 becomes 5.
  const int i = ((sector60 % 6) + 6) % 6;
  const double f = h / 60.0 - sector60;
  const double p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
  double r = v, g = t, b = p;
  switch (i) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    default: r = v, g = p, b = q; break;
  }
  return RGB(Channel(r), Channel(g), Channel(b));
}

COV_ColorWheel::COV_ColorWheel() = default;
COV_ColorWheel::~COV_ColorWheel() = default;

bool COV_ColorWheel::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_ColorWheel", [] { return static_cast<CWnd*>(new COV_ColorWheel); });
}

// ---- set-up ---------------------------------------------------------------------------------

BOOL COV_ColorWheel::CreateFromTemplate(CWnd* parent, int id, const COVColorWheelTemplate* o, const RECT& rect,
                                        DWORD style) {
  if (parent == nullptr || o == nullptr) return FALSE;
  if (o->options & OVCW_OPT_SUBCLASS) {
    if (!ovcontrols::detail::SubclassDialogItem(*this, parent, id)) return FALSE;
  }
  if (o->options & OVCW_OPT_CREATE) {
    // SS_NOTIFY makes a static window take mouse messages instead of leaving them to its parent.
    if (!Create(L"", style != 0 ? style : (WS_CHILD | WS_VISIBLE | SS_NOTIFY), rect, parent, static_cast<UINT>(id)))
      return FALSE;
  }
  // Must be set before MarkInitialised, which looks for a drawing handler in m_pParent.
  m_pParent = parent;
  if (o->options & OVCW_OPT_MOVEWINDOW) {
    SetPosition(rect.left, rect.top);
    SetSize(rect.right - rect.left, rect.bottom - rect.top);
  }
  if (o->options & OVCW_OPT_INIT) m_flags = o->flags;
  // Comes after creation and placement because SetReticleGraphic measures the client area to
  // convert half the reticle into normalised units.
  if ((o->options & OVCW_OPT_RETICLE_GRAPHICS) && o->background != nullptr)
    SetReticleGraphic(o->background, o->reticlePlacement);
  if (o->options & OVCW_OPT_BACKGROUND_COLOR) SetBackgroundColor(o->backgroundColor);
  if (o->options & OVCW_OPT_LINE_COLOR) SetLineColor(o->lineColor);
  if (o->options & OVCW_OPT_RETICLE_OFFSET) m_reticleOffset = o->reticleOffset;
  if (o->options & OVCW_OPT_SET_L_VALUE) SetValue(static_cast<float>(o->lightness));
  MarkInitialised();
  return TRUE;
}

bool COV_ColorWheel::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                           const COVDesignerApplyInfo& info) {
  const auto* o = dynamic_cast<const COVColorWheelTemplate*>(record);
  if (o == nullptr) return false;
  // The window options are changed in a copy, so the record passed in keeps its own.
  COVColorWheelTemplate copy = *o;
  ovcontrols::detail::TakeDesignerWindowBits(copy.options, info, OVCW_OPT_SUBCLASS, OVCW_OPT_CREATE, OVCW_OPT_MOVEWINDOW);
  const DWORD style = (info.style != 0 ? info.style : (WS_CHILD | WS_VISIBLE)) | SS_NOTIFY;
  return CreateFromTemplate(parent, id, &copy, info.position, style) != FALSE;
}

void COV_ColorWheel::MarkInitialised() {
  COV_ControlBase::MarkCreated();
  if (m_hWnd != nullptr) {
    RECT r{};
    GetClientRect(&r);
    m_rc.SetSize(COVSize<int>(r.right, r.bottom));
  }
  AttachToDrawingHandler(dynamic_cast<IOVMemoryRCDrawingHandler*>(m_pParent));
}

// Brightness enters each pixel of the disc, so the cache is dropped. No repaint is requested here;
// call Refresh to show the change at once.
void COV_ColorWheel::SetValue(float value) {
  m_value = std::clamp(value, 0.0f, 1.0f);
  m_bitmapValid = false;
}

void COV_ColorWheel::SetReticleGraphic(const COV_DIBBase* bitmap, const RECT& source) {
  if (bitmap == nullptr) return;
  RECT resolved{};
  if (!ResolveDrawRect(&resolved, bitmap, &source)) return;
  if (!m_reticle.CopyFrom(*bitmap, resolved)) return;
  // Takes the size now, since the shift below divides by it and no WM_SIZE may have stored it yet.
  if (m_hWnd != nullptr) {
    RECT r{};
    GetClientRect(&r);
    if (r.right != m_width || r.bottom != m_height) m_bitmapValid = false;
    m_width = r.right;
    m_height = r.bottom;
  }
  // The reticle's centre takes the place of its former top-left corner.
  const SIZE rs = GetReticleSize();
  // A 10 by 10 reticle on a 200 by 200 wheel moves by 10 / 400 = 0.025 to the left and, as y grows
  // upwards, by +0.025 in y.
  if (HasGeometry()) {
    m_position.x -= static_cast<float>(rs.cx) / (2.0f * m_width);
    m_position.y += static_cast<float>(rs.cy) / (2.0f * m_height);
  }
  // The toggle's centre position and the radial reference both depend on the reticle's size, so
  // they are renewed after the new graphic is in place.
  ResetToggle();
  ResetRadialReference();
  Refresh(TRUE);
}

// ---- geometry -------------------------------------------------------------------------------

SIZE COV_ColorWheel::GetReticleSize() const {
  if (m_reticle.IsEmpty()) return SIZE{0, 0};
  return SIZE{m_reticle.GetWidth(), m_reticle.GetHeight()};
}

COVFloatPoint COV_ColorWheel::GetReticleCentre() const {
  if (!HasGeometry()) return m_position;
  const SIZE rs = GetReticleSize();
  return COVFloatPoint{m_position.x + static_cast<float>(rs.cx) / (2.0f * m_width),
                       m_position.y - static_cast<float>(rs.cy) / (2.0f * m_height)};
}

// Inverse of GetReticleCentre. Before a size is known the point is stored as it is, without the
// half-reticle shift.
void COV_ColorWheel::SetCentre(COVFloatPoint c) {
  if (!HasGeometry()) {
    m_position = c;
    return;
  }
  const SIZE rs = GetReticleSize();
  m_position.x = c.x - static_cast<float>(rs.cx) / (2.0f * m_width);
  m_position.y = c.y + static_cast<float>(rs.cy) / (2.0f * m_height);
}

// On a 200 by 200 wheel the pixel (150, 50) becomes (0.25, 0.25); ReticleRect turns that back into
// left 150, top 50.
COVFloatPoint COV_ColorWheel::Normalise(POINT pt) const {
  if (!HasGeometry()) return COVFloatPoint{};
  return COVFloatPoint{(pt.x - m_width / 2.0f) / m_width, (m_height / 2.0f - pt.y) / m_height};
}

RECT COV_ColorWheel::ReticleRect() const {
  const SIZE rs = GetReticleSize();
  const int left = RoundAway(m_width / 2.0 + m_position.x * m_width);
  const int top = RoundAway(m_height / 2.0 - m_position.y * m_height);
  return RECT{left, top, left + rs.cx, top + rs.cy};
}

// Pulls the centre back to the rim along its own radius, which keeps the hue: (0.6, 0.8) has
// length 1 and becomes (0.3, 0.4). The reticle's edges may still reach past the rim.
void COV_ColorWheel::KeepOnWheel() {
  COVFloatPoint c = GetReticleCentre();
  const double r = std::hypot(c.x, c.y);
  if (r <= 0.5) return;
  c.x = static_cast<float>(c.x * 0.5 / r);
  c.y = static_cast<float>(c.y * 0.5 / r);
  SetCentre(c);
}

// Stores a hundredth of the centre's vector, so that DoWheel can move in steps of 1.5 hundredths
// of the radius held at this moment.
void COV_ColorWheel::ResetRadialReference() {
  const COVFloatPoint c = GetReticleCentre();
  m_radialRef = COVFloatPoint{c.x / 100.0f, c.y / 100.0f};
}

void COV_ColorWheel::ResetToggle() {
  m_toggled = false;
  m_lastHue = 0;
  const SIZE rs = GetReticleSize();
  // The corner position that puts the reticle's centre on the wheel's centre; DoDoubleClick jumps
  // to it.
  m_centrePosition = HasGeometry() ? COVFloatPoint{-static_cast<float>(rs.cx) / (2.0f * m_width),
                                                   static_cast<float>(rs.cy) / (2.0f * m_height)}
                                   : COVFloatPoint{};
}

void COV_ColorWheel::GetHueSaturation(float* hue, float* saturation) const {
  const COVFloatPoint c = GetReticleCentre();
  const double X = c.x * 200.0, Y = c.y * 200.0;
  const double s = HasGeometry() ? std::hypot(X, Y) / m_zoom : 0.0;
  // The swapped arguments measure the angle clockwise from the top. A centre at (0.25, 0) gives X
  // = 50, Y = 0, a = 90 and hue 270; one at (-0.25, 0) gives a = -90 and hue 90.
  const double a = std::atan2(X, Y) * kDegrees;
  double h = (a >= -180.0 && a <= 0.0) ? -a : 360.0 - a;
  // At the centre the angle means nothing, so the remembered hue is returned. This also covers a
  // wheel without a size, whose saturation counts as 0.
  if (s < 1e-6) h = m_lastHue;
  if (hue) *hue = static_cast<float>(h);
  if (saturation) *saturation = static_cast<float>(s);
}

bool COV_ColorWheel::SetHueSaturation(float hue, float saturation) {
  // Refuses calls made by a listener during a notification, which would move the reticle in the
  // middle of the change being reported.
  if (m_busy) return false;
  const double wanted = static_cast<double>(saturation) * m_zoom;
  const double d = std::min(wanted, 100.0);
  // Turns the wheel's hue into a mathematical angle: hue 0 gives -270 degrees, which points up,
  // and hue 90 gives -180, which points left.
  const double angle = (hue - 270.0) / kDegrees;
  const double X = d * std::cos(angle), Y = d * std::sin(angle);
  // The minimum above limits the upper side only, so this turns away large negative saturations.
  if (std::fabs(X) > 100.0 || std::fabs(Y) > 100.0) return false;
  SetCentre(COVFloatPoint{static_cast<float>(X / 200.0), static_cast<float>(Y / 200.0)});
  ResetToggle();
  Repaint();
  // Has to follow ResetToggle, which sets m_lastHue to 0; it lets a colour of saturation 0 keep
  // its hue.
  m_lastHue = hue;
  // False also when the colour was cut to the rim: with zoom 2, saturation 60 wants 120 percent,
  // so the reticle goes to 100 and the caller learns it did not fit.
  return wanted <= 100.0 + 1e-5;
}

// ---- notifications and repaint --------------------------------------------------------------

void COV_ColorWheel::FireChanging() {
  COV_Sender sender(this, 0);
  m_busy = true;
  FireColorChanging(sender);
  m_busy = false;
}

void COV_ColorWheel::FireChanged() {
  COV_Sender sender(this, 0);
  m_busy = true;
  FireColorChanged(sender);
  m_busy = false;
}

void COV_ColorWheel::Refresh(BOOL erase) {
  if ((GetState() & 0x400u) == 0 && m_hWnd != nullptr) InvalidateRect(nullptr, erase);
  RequestUpdateThroughHandler();
}

void COV_ColorWheel::Repaint() { Refresh(TRUE); }

// ---- drawing --------------------------------------------------------------------------------

void COV_ColorWheel::BuildBitmap() {
  if (!HasGeometry()) return;
  // The size is compared as well as the flag, so a bitmap of another size is not reused.
  if (m_bitmapValid && m_wheel.GetWidth() == m_width && m_wheel.GetHeight() == m_height) return;
  const bool aa = (m_flags & OVCW_FLG_ANTIALIASED_BACKGROUND) != 0;
  // The wheel is computed at the control's own size (the bitmap pads its
  // rows itself), so that its centre is the centre the reticle uses.
  const int wb = aa ? 2 * m_width : m_width, hb = aa ? 2 * m_height : m_height;
  COV_DIB big;
  COV_DIB& target = aa ? big : m_wheel;
  if (!target.Create(wb, hb, 24, 0)) return;
  const int halfW = wb / 2, halfH = hb / 2;
  const double zoom = std::max(1.0f, m_zoom);
  for (int r = 0; r < hb; ++r) {
    BYTE* row = target.Row(r);
    const int y = r + 1;
    const double dy = static_cast<double>(hb - y - halfH) / hb;
    for (int x = 0; x < wb; ++x) {
      const double dx = static_cast<double>(x - halfW) / wb;
      COLORREF c = m_background;
      if (dx * dx + dy * dy < 0.25) {
        // With zoom 2 the rim shows saturation 0.5, which spreads the low saturations over the
        // whole disc; GetHueSaturation divides by the same zoom.
        const double s = 2.0 * std::hypot(dx / zoom, dy / zoom);
        // Matches GetHueSaturation: left of the centre atan2 gives -90, plus 180 is hue 90. At the
        // top the sum is 360, which the conversion wraps to red.
        const double h = std::atan2(static_cast<double>(x - halfW), static_cast<double>(y - halfH)) * kDegrees + 180.0;
        c = OVColorWheelHsvToRgb(h, s, m_value);
      }
      // 24-bit DIB pixels are stored in the order blue, green, red.
      row[x * 3 + 0] = GetBValue(c);
      row[x * 3 + 1] = GetGValue(c);
      row[x * 3 + 2] = GetRValue(c);
    }
  }
  // The double-size drawing is shrunk to smooth the rim. On failure the bitmap stays marked
  // invalid, so the next draw tries again.
  if (aa) {
    if (!m_wheel.Create(m_width, m_height, 24, 0) || !big.ResizeInto(m_wheel, 3)) return;
  }
  m_bitmapValid = true;
}

const COV_DIB& COV_ColorWheel::GetWheelBitmap() {
  BuildBitmap();
  return m_wheel;
}

void COV_ColorWheel::DrawToDC(CDC* cdc) {
  if (cdc == nullptr || !HasGeometry()) return;
  BuildBitmap();
  if (m_wheel.IsEmpty()) return;
  HDC dc = cdc->GetSafeHdc();
  m_wheel.DrawColorKeyed(dc, 0, 0, RGB(255, 0, 255), 0, false);
  const int W = m_width, H = m_height;
  CPen pen;
  pen.CreatePen(PS_SOLID, 1, m_lineColor);
  CPen* old = cdc->SelectObject(&pen);
  if (m_flags & OVCW_FLG_MARK_FUNDAMENTAL_COLORS) {
    for (int k = 0; k < 360; k += 60) {
      const double a = (k - 90) / kDegrees;
      // k = 0 lies at the bottom (hue 180) and k = 180 at the top (hue 0), so the longer marks
      // stand at hues 0, 120 and 240.
      const double e = (k % 120 == 0) ? 0.48 : 0.45;
      cdc->MoveTo(RoundAway(W / 2.0 + 0.5 * W * std::cos(a)), RoundAway(H / 2.0 - 0.5 * H * std::sin(a)));
      cdc->LineTo(RoundAway(W / 2.0 + e * W * std::cos(a)), RoundAway(H / 2.0 - e * H * std::sin(a)));
    }
  }
  // Keeps the reticle and the line inside the disc. SelectClipRgn works on a copy, so the region
  // is still deleted here at the end.
  HRGN clip = ::CreateEllipticRgn(0, 0, W, H);
  if (clip != nullptr) ::SelectClipRgn(dc, clip);
  if (!m_reticle.IsEmpty()) {
    const RECT rr = ReticleRect();
    m_reticle.DrawAt(dc, rr.left, rr.top, SRCCOPY, 255);
  }
  const COVFloatPoint c = GetReticleCentre();
  const double u = std::hypot(c.x, c.y);
  const SIZE rs = GetReticleSize();
  const double D = std::hypot((rs.cx / 2 - m_reticleOffset) / static_cast<double>(W),
                              (rs.cy / 2.0 - m_reticleOffset) / static_cast<double>(H));
  if (u > 0) {
    // The line stops short of the reticle: with the centre at u = 0.4 and D = 0.1 it covers 0.75
    // of the way. At 0.1 or less it is left out.
    const double E = (u - D) / u;
    if (E > 0.1) {
      cdc->MoveTo(W / 2, H / 2);
      cdc->LineTo(RoundAway(W / 2.0 + E * c.x * W), RoundAway(H / 2.0 - E * c.y * H));
    }
  }
  // The pen must leave the context before its object is destroyed, because GDI does not delete a
  // selected pen.
  cdc->SelectObject(old);
  ::SelectClipRgn(dc, nullptr);
  if (clip != nullptr) ::DeleteObject(clip);
}

void COV_ColorWheel::Render(int) {
  if (m_hWnd == nullptr) return;
  CClientDC dc(this);
  m_rc.BeginDraw(&dc);
  DrawToDC(m_rc.GetDC());
  m_rc.EndDraw();
}

LRESULT COV_ColorWheel::OnWheelPaint(WPARAM, LPARAM) {
  // Constructed before the handler is asked, since it validates the update region; otherwise
  // WM_PAINT would keep coming.
  CPaintDC dc(this);
  if (PaintThroughHandler(&dc)) return 0;
  RECT client{};
  GetClientRect(&client);
  // The wheel is a square at the top left: a 300 by 200 client area gives 200 by 200, replacing
  // the raw size stored by OnWheelSize.
  const int side = std::min(client.right, client.bottom);
  if (side != m_width || side != m_height) m_bitmapValid = false;
  m_width = m_height = side;
  m_rc.SetSize(COVSize<int>(client.right, client.bottom));
  m_rc.BeginDraw(&dc);
  DrawToDC(m_rc.GetDC());
  m_rc.EndDraw();
  m_rc.BlitWith(&dc, RECT{0, 0, client.right, client.bottom}, 0, 255);
  return 0;
}

// Claims the background is erased; the paint copies the whole client area, so erasing would only
// flicker.
LRESULT COV_ColorWheel::OnWheelEraseBkgnd(WPARAM, LPARAM) { return 1; }

LRESULT COV_ColorWheel::OnWheelSize(WPARAM w, LPARAM l) {
  const int cx = LOWORD(static_cast<DWORD>(l)), cy = HIWORD(static_cast<DWORD>(l));
  m_bitmapValid = m_bitmapValid && cx == m_width && cy == m_height;
  m_width = cx;
  m_height = cy;
  const LRESULT result = COV_SimpleControl::OnSizeMsg(w, l);
  m_rc.SetSize(COVSize<int>(cx, cy));
  return result;
}

LRESULT COV_ColorWheel::OnWheelDestroy(WPARAM, LPARAM) {
  // The handler must drop this drawer before the window is gone.
  if (auto* handler = dynamic_cast<IOVMemoryRCDrawingHandler*>(m_pParent)) handler->RemoveDrawer(this);
  COVMemoryRCDrawerListenerAccu::RemoveAll();
  return Default();
}

// ---- mouse ----------------------------------------------------------------------------------

void COV_ColorWheel::MoveReticleTo(POINT pt) {
  if (!HasGeometry()) return;
  const COVFloatPoint n = Normalise(pt);
  // Subtracting the grab offset keeps the point under the pointer fixed within the reticle, so a
  // drag starts without a jump.
  m_position = COVFloatPoint{n.x - m_grab.x, n.y - m_grab.y};
  KeepOnWheel();
  ResetRadialReference();
  ResetToggle();
  FireChanging();
  Repaint();
}

void COV_ColorWheel::DoButtonDown(POINT pt) {
  if (m_hWnd != nullptr) SetCapture();
  SetState(GetState() | kCaptured);
  m_press = pt;
  if (!HasGeometry()) return;
  auto inside = [&] {
    const RECT r = ReticleRect();
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
  };
  // A press beside the reticle moves it first, and the second test decides whether a drag begins.
  // Without a reticle graphic the rectangle is empty, so a press moves the point but starts no
  // drag.
  if (!inside()) MoveReticleTo(pt);
  if (inside()) {
    m_mode = 2;
    const COVFloatPoint n = Normalise(pt);
    m_grab = COVFloatPoint{n.x - m_position.x, n.y - m_position.y};
  }
}

void COV_ColorWheel::DoMouseMove(POINT pt, UINT keys) {
  if ((keys & MK_LBUTTON) == 0 || m_mode != 2) return;
  m_drag = pt;
  MoveReticleTo(pt);
}

void COV_ColorWheel::DoButtonUp() {
  if (m_hWnd != nullptr && ::GetCapture() == m_hWnd) ReleaseCapture();
  // A press that did not become a drag ends without a changed notification.
  if (m_mode == 2) {
    SetState(GetState() & ~kCaptured);
    m_mode = 1;
    FireChanged();
  }
}

void COV_ColorWheel::DoDoubleClick() {
  // A press beside the reticle has already run MoveReticleTo and cleared m_toggled, so such a
  // double click saves the new point and goes to the centre.
  if (!m_toggled) {
    m_saved = m_position;
    m_position = m_centrePosition;
    m_lastHue = 0;
    m_toggled = true;
  } else {
    m_position = m_saved;
    m_toggled = false;
  }
  FireChanged();
  if (!RequestUpdateThroughHandler() && m_hWnd != nullptr)
    RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void COV_ColorWheel::DoWheel(int delta, UINT keys) {
  if (!HasGeometry()) return;
  const bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
  if (ctrl && (m_flags & OVCW_FLG_MOUSE_WHEEL_LINEAR_VALUE_ADAPTION)) {
    const COVFloatPoint c = GetReticleCentre();
    const float step = delta < 1 ? -1.5f : 1.5f;
    // The reference lies on the vertical axis when its x is 0: its y then gives the factor.
    float g;
    // Just after ResetRadialReference the quotient is 100, so one step gives 101.5 or 98.5. The
    // reference stays as it is between Ctrl steps, which keeps them equal in length.
    if (m_radialRef.x != 0)
      g = c.x / m_radialRef.x + step;
    else if (m_radialRef.y != 0)
      g = c.y / m_radialRef.y + step;
    else
      return;  // at the centre there is no direction to move along
    SetCentre(COVFloatPoint{m_radialRef.x * g, m_radialRef.y * g});
  } else if (shift && (m_flags & OVCW_FLG_MOUSE_WHEEL_HUE_VALUE_ADAPTION)) {
    float hue = 0, sat = 0;
    GetHueSaturation(&hue, &sat);
    SetHueSaturation(delta < 1 ? hue - 1 : hue + 1, sat);
    ResetRadialReference();
  } else {
    if (ctrl || shift || (keys & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) != 0) return;
    if ((m_flags & OVCW_FLG_MOUSE_WHEEL_Y_INCREASE) == 0) return;
    float hue = 0, sat = 0;
    GetHueSaturation(&hue, &sat);
    // One notch of 120 forwards lowers the zoom by 0.01, one backwards raises it by 0.01, with 1
    // as the lower limit.
    const float zoom = std::max(1.0f, m_zoom - static_cast<float>(delta) / 12000.0f);
    // The chosen colour must still fit on the disc: saturation 50 forbids zoom 2.01, whose rim
    // shows only 49.75.
    if (!(sat < 100.0f / zoom)) return;
    m_zoom = zoom;
    m_bitmapValid = false;
    COV_Sender sender(this, 0);
    m_busy = true;
    FireZoomChanged(sender);
    m_busy = false;
    FireChanging();
    Repaint();
    // Moves the reticle to where the unchanged colour lies under the new zoom. m_busy must be
    // false by now, or the call would be refused.
    SetHueSaturation(hue, sat);
    return;
  }
  KeepOnWheel();
  FireChanging();
  Repaint();
}

void COV_ColorWheel::OnRoutedMouse(OVRoutedMouse& m, bool) {
  const POINT pt = RoutedClientPoint(m);
  // Calls the Do... methods directly, as the message handlers would offer the event for routing
  // again.
  if (m.kind == OVRM_MOVE) DoMouseMove(pt, static_cast<UINT>(m.keyFlags));
  if (m.button != 1) return;
  if (m.kind == OVRM_BUTTONDOWN) DoButtonDown(pt);
  if (m.kind == OVRM_BUTTONUP) DoButtonUp();
  if (m.kind == OVRM_DBLCLK) DoDoubleClick();
}

LRESULT COV_ColorWheel::OnWheelLButtonDown(WPARAM w, LPARAM l) {
  const POINT pt = PointOf(l);
  if ((GetState() & kCaptured) == 0 && RouteMouseMessage(OVRM_BUTTONDOWN, static_cast<UINT>(w), pt, 1)) return 0;
  DoButtonDown(pt);
  return 0;
}

LRESULT COV_ColorWheel::OnWheelMouseMove(WPARAM w, LPARAM l) {
  StartMouseLeaveWatch();
  const POINT pt = PointOf(l);
  if ((GetState() & kCaptured) == 0 && RouteMouseMessage(OVRM_MOVE, static_cast<UINT>(w), pt, 0)) return 0;
  DoMouseMove(pt, static_cast<UINT>(w));
  return 0;
}

LRESULT COV_ColorWheel::OnWheelLButtonUp(WPARAM w, LPARAM l) {
  if (RouteMouseMessage(OVRM_BUTTONUP, static_cast<UINT>(w), PointOf(l), 1)) return 0;
  DoButtonUp();
  return 0;
}

LRESULT COV_ColorWheel::OnWheelLButtonDblClk(WPARAM w, LPARAM l) {
  if (RouteMouseMessage(OVRM_DBLCLK, static_cast<UINT>(w), PointOf(l), 1)) return 0;
  DoDoubleClick();
  return 0;
}

LRESULT COV_ColorWheel::OnWheelCaptureChanged(WPARAM, LPARAM) {
  const LRESULT result = Default();
  // ReleaseCapture in DoButtonUp sends this message at once, so the bit is already clear when
  // FireChanged runs.
  if (GetState() & kCaptured) SetState(GetState() & ~kCaptured);
  return result;
}

LRESULT COV_ColorWheel::OnWheelMouseWheel(WPARAM w, LPARAM) {
  DoWheel(GET_WHEEL_DELTA_WPARAM(w), LOWORD(static_cast<DWORD>(w)));
  return Default();
}

LRESULT COV_ColorWheel::OnWheelForwardedWheel(WPARAM w, LPARAM l) {
  // Unlike WM_MOUSEWHEEL, the forwarded message carries the delta alone in wParam and the keys in
  // lParam.
  DoWheel(static_cast<int>(static_cast<INT_PTR>(w)), static_cast<UINT>(l));
  return 1;
}
