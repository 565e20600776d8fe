/*
 * Turns mouse, wheel and joystick messages into changes of the points in m_points and paints the
 * result. HitTest picks the point near a position and keeps it in m_current, on which later moves
 * act until a release or a lost capture sets it back to -1. Moves run through MovePoint, which
 * validates, locks, clamps and notifies, while ValueToPixel and PixelToValue convert between
 * values and the plot. Results are reported to the handler object, the listeners and, by window
 * message, the owner. Input handlers only invalidate the window; WM_PAINT later draws through
 * PaintInto, either stage by stage into one bitmap or with the layers blended one by one.
 */
#include "skin/controls/PointField.h"
#include "skin/controls/detail/DesignerBits.h"

#include <algorithm>
#include <cmath>

#include "platform/mfc/Gdi.h"
#include "skin/controls/detail/WindowInput.h"

IMPLEMENT_DYNAMIC(COV_PointField, COV_SimpleControl)

BEGIN_MESSAGE_MAP(COV_PointField, COV_SimpleControl)
ON_MESSAGE(WM_LBUTTONDOWN, OnFieldLButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, OnFieldMouseMove)
ON_MESSAGE(WM_LBUTTONUP, OnFieldLButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnFieldLButtonDblClk)
ON_MESSAGE(WM_RBUTTONDOWN, OnFieldRButtonDown)
ON_MESSAGE(WM_CAPTURECHANGED, OnFieldCaptureChanged)
ON_MESSAGE(OVPF_MSG_WHEEL, OnFieldWheel)
ON_MESSAGE(OVPF_MM_JOY1MOVE, OnFieldJoyMove)
ON_MESSAGE(OVPF_MM_JOY1BUTTONDOWN, OnFieldJoyButtonDown)
ON_MESSAGE(OVPF_MM_JOY1BUTTONUP, OnFieldJoyButtonUp)
ON_MESSAGE(WM_PAINT, OnFieldPaint)
ON_MESSAGE(WM_SIZE, OnFieldSize)
ON_MESSAGE(WM_DESTROY, OnFieldDestroy)
END_MESSAGE_MAP()

namespace {

using ovcontrols::detail::PointOf;
// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundAway(double v) { return static_cast<int>(std::lround(v)); }
// The weights add up to 1000, so the result stays within 0 to 255: white gives 255, pure red 76.
int Luma(COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; }

}  // namespace

// The three pointers are kept as they are and the destructor does not delete them, so the objects
// behind them have to outlive the field.
COV_PointField::COV_PointField(CWnd* owner, PaintCallback paint, IOVPointFieldHandler* handler)
    : m_owner(owner), m_paint(paint), m_handler(handler) {}

COV_PointField::~COV_PointField() {
  // DrawInfoBox makes this font on first use and takes it out of the device context again before
  // returning, so it is not selected anywhere when it is deleted here.
  if (m_font != nullptr) ::DeleteObject(m_font);
}

bool COV_PointField::RegisterWithDesigner() {
  // A field made by the factory has no owner, callback or handler; its messages then go to the
  // parent window through Owner().
  return RegisterControlFactory(L"COV_PointField", [] { return static_cast<CWnd*>(new COV_PointField); });
}

bool COV_PointField::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord*, const COVDesignerApplyInfo& info) {
  if (parent == nullptr) return false;
  // Subclassing takes precedence: with both bits set, the existing dialog item is used and nothing
  // is created.
  if (info.options & info.subclassBit) {
    if (!ovcontrols::detail::SubclassDialogItem(*this, parent, id)) return false;
  } else if (info.options & info.createBit) {
    const DWORD style = (info.style != 0 ? info.style : (WS_CHILD | WS_VISIBLE)) | SS_NOTIFY;
    if (!Create(L"", style, info.position, parent, static_cast<UINT>(id))) return false;
  }
  m_pParent = parent;
  // SetWindowPos wants a width and a height, so the right and bottom edges are turned into
  // differences.
  if ((info.options & info.moveBit) && m_hWnd != nullptr)
    SetWindowPos(nullptr, info.position.left, info.position.top, info.position.right - info.position.left,
                 info.position.bottom - info.position.top, SWP_NOACTIVATE | SWP_NOZORDER);
  return m_hWnd != nullptr;
}

// ---- state ----------------------------------------------------------------------------------

void COV_PointField::SetRangeX(double minimum, double maximum, bool linear) {
  // Points already in the field keep their stored values when the range changes; GetPointValue or
  // the next SetPointValue brings them into the new range.
  m_minX = minimum, m_maxX = maximum, m_linearX = linear;
}
void COV_PointField::SetRangeY(double minimum, double maximum, bool linear) {
  m_minY = minimum, m_maxY = maximum, m_linearY = linear;
}

int COV_PointField::AddPoint(const COVPointFieldPoint& point) {
  m_points.push_back(point);
  if (m_points.back().weight == 0) m_points.back().weight = 1;
  return static_cast<int>(m_points.size()) - 1;
}

// The pointer leads into m_points, so it is valid only until the next AddPoint, which may move the
// whole array. A bad index, including the -1 of a missed hit test, gives null, which callers use
// as their "no point" test.
COVPointFieldPoint* COV_PointField::GetPoint(int index) {
  return index >= 0 && index < GetPointCount() ? &m_points[static_cast<size_t>(index)] : nullptr;
}

void COV_PointField::SetPointValue(int index, COVPointValue v) {
  COVPointFieldPoint* p = GetPoint(index);
  if (p == nullptr) return;
  // The upper limit is applied first and the lower one last: with the range 0 to 100, 130 becomes
  // 100 and -5 becomes 0. Should the minimum exceed the maximum, the minimum is the result.
  p->x = std::max(std::min(v.x, m_maxX), m_minX);
  p->y = std::max(std::min(v.y, m_maxY), m_minY);
}

COVPointValue COV_PointField::GetPointValue(int index) {
  COVPointFieldPoint* p = GetPoint(index);
  if (p == nullptr) return COVPointValue{};
  // Reading also stores: a point whose fields were set directly through GetPoint, or before a
  // range change, is clamped in place before its value is returned.
  SetPointValue(index, COVPointValue{p->x, p->y});
  return COVPointValue{p->x, p->y};
}

bool COV_PointField::SelectPoint(int index, unsigned mask, bool enable) {
  COVPointFieldPoint* p = GetPoint(index);
  // Points carrying a flag from the mask are refused. False means either refused or already
  // selected, and passing enable as false does not clear an existing selection.
  if (p == nullptr || !enable || p->hidden != 0 || (p->flags & mask) != 0) return false;
  const bool changed = m_selected != index;
  m_selected = index;
  return changed;
}

void COV_PointField::SetBackgroundPicture(const COV_DIBBase* picture) {
  if (picture == nullptr) {
    m_backgroundPicture.Free();
    return;
  }
  m_backgroundPicture.CopyFrom(*picture, RECT{0, 0, picture->GetWidth(), picture->GetHeight()});
}

void COV_PointField::AddPointPicture(const COV_DIBBase& picture, POINT hotSpot, bool selectedSet) {
  COVPointPicture entry;
  entry.picture.CopyFrom(picture, RECT{0, 0, picture.GetWidth(), picture.GetHeight()});
  entry.hotSpot = hotSpot;
  (selectedSet ? m_selectedPictures : m_pictures).push_back(std::move(entry));
}

// ---- mapping --------------------------------------------------------------------------------

RECT COV_PointField::Plot() const {
  // Until SetPlotRect is called, the client rectangle is read afresh on each call, so the mapping
  // follows a resized window without any stored size.
  if (m_plotSet || m_hWnd == nullptr) return m_plot;
  RECT r{};
  ::GetClientRect(m_hWnd, &r);
  return r;
}

POINT COV_PointField::ValueToPixel(COVPointValue v) const {
  if (!m_linearY) return POINT{0, 0};
  const RECT r = Plot();
  // A range without width, or a plot not sized yet, puts everything on the top-left corner.
  const double rx = m_maxX - m_minX, ry = m_maxY - m_minY;
  int x = r.left, y = r.top;
  // With a plot 200 pixels wide from 0 and the range 0 to 100, the value 25 lands on pixel 200 /
  // 100 * 25 = 50. The division is in double, so no fraction is lost before rounding.
  if (rx != 0) x = r.left + RoundAway((r.right - r.left) / rx * (v.x - m_minX));
  // Pixels grow downwards and values upwards, hence the distance from the maximum: in a plot 200
  // high from 0 with the range 0 to 100, the value 75 lands on pixel 50.
  if (ry != 0) y = r.top + RoundAway((r.bottom - r.top) / ry * (m_maxY - v.y));
  // std::clamp requires the lower bound not to exceed the upper one, so an inverted plot rectangle
  // is reduced to its left edge here, and to its top edge below.
  x = std::clamp<int>(x, r.left, std::max(r.left, r.right));
  y = std::clamp<int>(y, r.top, std::max(r.top, r.bottom));
  return POINT{x, y};
}

COVPointValue COV_PointField::PixelToValue(POINT px) const {
  const RECT r = Plot();
  const int w = r.right - r.left, h = r.bottom - r.top;
  // A plot without width or height leaves these starting values, the top-left corner, and avoids a
  // division by zero.
  COVPointValue v{m_minX, m_maxY};
  // The inverse of ValueToPixel, but without its clamping: a pixel outside the plot gives a value
  // outside the range. During a drag, validators see that raw value and SetPointValue clamps it
  // afterwards.
  if (w != 0) v.x = (m_maxX - m_minX) / w * (px.x - r.left) + m_minX;
  if (h != 0) v.y = (m_maxY - m_minY) / h * (r.top - px.y) + m_maxY;
  return v;
}

// More than a query: it replaces m_current and m_grab and may move the mouse cursor. Mouse, wheel,
// double click and joystick handlers rely on m_current being set here.
int COV_PointField::HitTest(POINT pt) {
  m_current = -1;
  // Distances are compared squared, which saves the root. The reach is the radius times the root
  // of 2: the default radius 100 gives 20000, so points less than about 141 pixels away count.
  const long long limit = 2LL * m_radius * m_radius;
  long long best = limit;
  int candidate = -1;
  POINT candidatePixel{0, 0};
  for (int i = 0; i < GetPointCount(); ++i) {
    const COVPointFieldPoint& p = m_points[static_cast<size_t>(i)];
    if (p.hidden != 0 || (p.flags & OVPF_POINT_NOHIT) != 0) continue;
    const POINT px = ValueToPixel(COVPointValue{p.x, p.y});
    const long long dx = px.x - pt.x, dy = px.y - pt.y;
    const long long d = dx * dx + dy * dy;
    // Weight 1 keeps the distance, any larger weight makes it 0: heavy points win.
    const long long w = d * (1 / static_cast<long long>(std::max(1u, p.weight)));
    // The real distance has to be tested too, since a heavy point has w = 0 however far away it
    // is. At the default radius, a point of weight 2 at 100 pixels (w = 0) beats one of weight 1
    // at 5 pixels (w = 25). The comparison is strict, so among equals the lowest index wins.
    if (w < best && d < limit) {
      candidate = i;
      best = w;
      candidatePixel = px;
    }
  }
  if (candidate < 0) {
    m_grab = POINT{0, 0};
    return -1;
  }
  if (m_options & OVPF_DRAG_RELATIVE) {
    // A press at (53, 48) on a point at (50, 50) stores (3, -2). OnFieldMouseMove subtracts this
    // from each position, so the point does not jump under the cursor when the drag begins.
    m_grab = POINT{pt.x - candidatePixel.x, pt.y - candidatePixel.y};
  } else if ((m_options & OVPF_FIRST_MOVE_SET_CURSOR) == 0 && !m_joyDown && m_hWnd != nullptr) {
    // Without a relative drag, the cursor is put onto the point instead, so that the drag starts
    // exactly there. This is skipped while the joystick button is down, and when the first mouse
    // move is to do it.
    POINT screen = candidatePixel;
    ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
  }
  m_current = candidate;
  return candidate;
}

COLORREF COV_PointField::InfoFrameColor() const {
  auto up = [](int c) { return std::min(255, c + 100); };
  return RGB(up(GetRValue(m_infoBack)), up(GetGValue(m_infoBack)), up(GetBValue(m_infoBack)));
}

COLORREF COV_PointField::InfoTextColor() const {
  // The defaults (white on white) would hide the texts; a colour that does
  // not stand out from the box gives way to black or white.
  if (std::abs(Luma(m_infoText) - Luma(m_infoBack)) >= 96) return m_infoText;
  // White text on a white box differs by 0, and the box's brightness of 255 then selects black.
  return Luma(m_infoBack) >= 128 ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

// ---- notifications --------------------------------------------------------------------------

CWnd* COV_PointField::Owner() const {
  if (m_owner != nullptr) return m_owner;
  return m_hWnd != nullptr ? GetParent() : nullptr;
}

WPARAM COV_PointField::IndexParam(int index) const {
  // A miss becomes a WPARAM with all bits set, which no real index can equal, since those are cut
  // to 16 bits and stay at 65535 or below.
  return index < 0 ? static_cast<WPARAM>(-1) : static_cast<WPARAM>(index & 0xFFFF);
}

void COV_PointField::PostPoint(UINT message, WPARAM w, LPARAM l, bool send) {
  // The option silences only window messages; the handler and the listeners are still called.
  if (m_options & OVPF_DISABLE_MESSAGES) return;
  CWnd* owner = Owner();
  if (owner == nullptr || owner->m_hWnd == nullptr) return;
  // Sending waits until the owner has dealt with the message, while posting returns at once and
  // lets the owner react after the current handler has finished.
  if (send)
    ::SendMessageW(owner->m_hWnd, message, w, l);
  else
    ::PostMessageW(owner->m_hWnd, message, w, l);
}

void COV_PointField::AllInactive() {
  for (COVPointFieldPoint& p : m_points) p.active = 0;
}

void COV_PointField::Redraw(bool erase) {
  // This only marks the window as dirty. Several calls within one message end in a single paint,
  // and state set after the call but before the next WM_PAINT is still drawn.
  if (m_hWnd != nullptr) InvalidateRect(nullptr, erase);
}

void COV_PointField::NotifyPosition(int x, int y, int index) {
  if (m_handler) m_handler->Position(x, y, index);
  COV_Sender s(this, static_cast<UINT>(GetId()));
  FireAll(OVPF_EV_POSITION, [&](COV_PointFieldListener* l) { l->OnPointPosition(s, x, y, index); });
}

// The validation, locks and notifications of a move; true when the point moved.
bool COV_PointField::MovePoint(int index, COVPointValue value) {
  // p is used again after the callbacks below, so listeners, the handler and overrides must not
  // add points from within them.
  COVPointFieldPoint* p = GetPoint(index);
  if (p == nullptr) return false;
  COV_Sender s(this, static_cast<UINT>(GetId()));
  bool allowed = FireAnd(OVPF_EV_VALIDATE, [&](COV_PointFieldListener* l) { return l->OnValidateMove(s, index, value); });
  if (m_handler) allowed = m_handler->ValidateMove(index, value) && allowed;
  // The new answer stands before "&& allowed", here and above, so that the handler and the
  // override are asked even when somebody has already refused. All of them see the value before
  // locks and clamping.
  allowed = CanMovePoint(index, value) && allowed;
  if (!allowed) return false;
  // A locked axis takes the point's present coordinate, so a drag runs along the other axis only.
  // With both locks set the point stays put, yet the change is still reported.
  if (m_options & OVPF_ENABLE_LOCK_MOVE_Y) value.y = p->y;
  if (m_options & OVPF_ENABLE_LOCK_MOVE_X) value.x = p->x;
  // Stored before the notifications, so that whoever reads the point from PointChanged gets the
  // final, clamped value.
  SetPointValue(index, value);
  if (m_handler) m_handler->PointChanged(index);
  FireAnd(OVPF_EV_CHANGED, [&](COV_PointFieldListener* l) { return l->OnPointChanged(s, index); });
  OnPointActivated(index);
  Redraw();
  // This marks the point for DrawInfoBox. Painting the box clears the mark, so each move has to
  // set it again.
  p->active = 1;
  return true;
}

// ---- mouse ----------------------------------------------------------------------------------

LRESULT COV_PointField::OnFieldLButtonDown(WPARAM w, LPARAM l) {
  const POINT pt = PointOf(l);
  SetFocus();
  // With the capture, moves and the release arrive even when the cursor leaves the window. It is
  // taken even if no point was hit.
  SetCapture();
  const int index = HitTest(pt);
  if (COVPointFieldPoint* p = GetPoint(index)) {
    p->active = 1;
    // OnFieldMouseMove recognises the first move of a drag by this count being 0.
    p->moves = 0;
  }
  // OnPointActivated gets -1 on a press, -2 on a release or lost capture, and the point's index on
  // a move or reset.
  OnPointActivated(-1);
  Redraw();
  // A press on empty space passes -1, which SelectPoint refuses, so the previous selection
  // remains.
  SelectPoint(index, 0, true);
  if (m_handler) m_handler->ButtonDown(static_cast<UINT>(w), pt.x, pt.y, index);
  COV_Sender s(this, static_cast<UINT>(GetId()));
  FireAll(OVPF_EV_BUTTONDOWN,
          [&](COV_PointFieldListener* li) { li->OnPointButtonDown(s, static_cast<UINT>(w), pt.x, pt.y, index); });
  PostPoint(OVPF_MSG_POINT, IndexParam(index), 0, false);
  return 0;
}

LRESULT COV_PointField::OnFieldMouseMove(WPARAM w, LPARAM l) {
  StartMouseLeaveWatch();
  POINT pt = PointOf(l);
  if ((w & MK_LBUTTON) == 0) {
    // A current point without the left button means that its release was not seen, or that a wheel
    // turn or right click left the point current. Either way the drag is finished here.
    if (m_current >= 0) ButtonUp(static_cast<UINT>(w), pt);
    return 0;
  }
  COVPointFieldPoint* p = GetPoint(m_current);
  if (p == nullptr || (p->flags & OVPF_POINT_MOUSE) == 0) return 0;
  if (m_options & OVPF_DRAG_RELATIVE) {
    pt.x -= m_grab.x;
    pt.y -= m_grab.y;
  } else if ((m_options & OVPF_FIRST_MOVE_SET_CURSOR) && p->moves == 0) {
    // The first move only brings the cursor to the point: the point's own pixel replaces the mouse
    // position, so the drag starts from there and later moves follow the cursor.
    pt = ValueToPixel(COVPointValue{p->x, p->y});
    POINT screen = pt;
    ClientToScreen(&screen);
    ::SetCursorPos(screen.x, screen.y);
  }
  ++p->moves;
  MovePoint(m_current, PixelToValue(pt));
  // Sent rather than posted, so the owner has handled this step before the next move is taken up.
  PostPoint(OVPF_MSG_POINT, IndexParam(m_current), 0, true);
  NotifyPosition(pt.x, pt.y, m_current);
  return 0;
}

void COV_PointField::ButtonUp(UINT keys, POINT pt) {
  AllInactive();
  OnPointActivated(-2);
  Redraw();
  if (COVPointFieldPoint* p = GetPoint(m_current)) p->moves = 0;
  m_grab = POINT{0, 0};
  if (m_handler) m_handler->ButtonUp(keys, pt.x, pt.y);
  COV_Sender s(this, static_cast<UINT>(GetId()));
  FireAll(OVPF_EV_BUTTONUP, [&](COV_PointFieldListener* l) { l->OnPointButtonUp(s, keys, pt.x, pt.y); });
  PostPoint(OVPF_MSG_POINT, IndexParam(m_current), 0, false);
  NotifyPosition(pt.x, pt.y, m_current);
  // Cleared only after the message and the position report above, which both still name the
  // released point.
  m_current = -1;
  // Our own release is no loss of the capture.
  m_releasing = true;
  // ReleaseCapture delivers WM_CAPTURECHANGED before it returns. Without the flag around it,
  // OnFieldCaptureChanged would report the end of the drag a second time, with index -1. The
  // capture is checked because this method also runs from a plain mouse move, when the field may
  // not hold it.
  if (m_hWnd != nullptr && ::GetCapture() == m_hWnd) ReleaseCapture();
  m_releasing = false;
}

LRESULT COV_PointField::OnFieldLButtonUp(WPARAM w, LPARAM l) {
  ButtonUp(static_cast<UINT>(w), PointOf(l));
  return 0;
}

LRESULT COV_PointField::OnFieldLButtonDblClk(WPARAM, LPARAM l) {
  if ((m_options & OVPF_ENABLE_LEFTDBCLICK) == 0) return 0;
  const POINT pt = PointOf(l);
  const int index = HitTest(pt);
  COVPointFieldPoint* p = GetPoint(index);
  if (p == nullptr) return 0;
  COVPointValue v{p->x, p->y};
  // Each axis goes back to its default unless its option prevents it; a prevented axis keeps the
  // present value.
  if ((m_options & OVPF_PREVENT_RESET_TO_DEF_X) == 0) v.x = p->defaultX;
  if ((m_options & OVPF_PREVENT_RESET_TO_DEF_Y) == 0) v.y = p->defaultY;
  m_grab = POINT{0, 0};
  // A reset goes straight to SetPointValue: the value is clamped, but neither the validators nor
  // the axis locks are consulted as they are in MovePoint.
  SetPointValue(index, v);
  OnPointActivated(index);
  if (m_handler) m_handler->PointChanged(index);
  COV_Sender s(this, static_cast<UINT>(GetId()));
  FireAnd(OVPF_EV_CHANGED, [&](COV_PointFieldListener* li) { return li->OnPointChanged(s, index); });
  Redraw();
  NotifyPosition(pt.x, pt.y, index);
  PostPoint(OVPF_MSG_POINT, IndexParam(index), 0, false);
  // The moves queued behind the click would drag the point straight away again.
  MSG m;
  while (::PeekMessageW(&m, m_hWnd, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
  }
  return 0;
}

LRESULT COV_PointField::OnFieldRButtonDown(WPARAM w, LPARAM l) {
  if (!m_rightClick) return 0;
  const POINT pt = PointOf(l);
  const int index = HitTest(pt);
  COVPointFieldPoint* p = GetPoint(index);
  if (p == nullptr) return 0;
  const POINT px = ValueToPixel(COVPointValue{p->x, p->y});
  // The message carries the pixel of the point itself, packed into two 16-bit halves, whereas the
  // handler and the listeners below get the position of the mouse.
  PostPoint(OVPF_MSG_RIGHTCLICK, MAKEWPARAM(px.x, px.y), static_cast<LPARAM>(index), false);
  if (m_handler) m_handler->RightButtonDown(static_cast<UINT>(w), pt.x, pt.y, index);
  COV_Sender s(this, static_cast<UINT>(GetId()));
  FireAll(OVPF_EV_RBUTTONDOWN,
          [&](COV_PointFieldListener* li) { li->OnPointRightButtonDown(s, static_cast<UINT>(w), pt.x, pt.y, index); });
  return 0;
}

LRESULT COV_PointField::OnFieldCaptureChanged(WPARAM, LPARAM l) {
  if (m_releasing) return 0;
  AllInactive();
  OnPointActivated(-2);
  Redraw(true);
  // lParam is the window gaining the capture. The point message goes to that window and not to the
  // owner, and is left out when no window takes over.
  HWND taker = reinterpret_cast<HWND>(l);
  if (taker != nullptr && (m_options & OVPF_DISABLE_MESSAGES) == 0)
    ::PostMessageW(taker, OVPF_MSG_POINT, IndexParam(m_current), 0);
  // No mouse position comes with this message, so 0, 0 is reported.
  NotifyPosition(0, 0, m_current);
  m_current = -1;
  return 0;
}

LRESULT COV_PointField::OnFieldWheel(WPARAM w, LPARAM) {
  // The position is taken from the cursor, since the message from the parent brings only the wheel
  // delta.
  POINT pt{0, 0};
  ::GetCursorPos(&pt);
  ScreenToClient(&pt);
  const int index = HitTest(pt);
  if (COVPointFieldPoint* p = GetPoint(index)) {
    // The cast restores the sign: a low word of 0xFF88 counts as -120. Turns add up in the point
    // until someone resets the field.
    p->wheel += static_cast<short>(LOWORD(static_cast<DWORD>(w)));
    if (SelectPoint(index, 0, true)) Redraw();
  }
  // When no point is hit, the original wParam with the wheel delta is passed on in place of an
  // index.
  PostPoint(OVPF_MSG_POINT, index >= 0 ? IndexParam(index) : w, 0, false);
  NotifyPosition(pt.x, pt.y, index);
  return 0;
}

// ---- joystick -------------------------------------------------------------------------------

LRESULT COV_PointField::OnFieldJoyMove(WPARAM w, LPARAM l) {
  const int rawX = LOWORD(static_cast<DWORD>(l)), rawY = HIWORD(static_cast<DWORD>(l));
  const int spanX = m_joyMax.x - m_joyMin.x, spanY = m_joyMax.y - m_joyMin.y;
  // With the range 0 to 100 and a joystick span of 65535, the raw value 13107 gives 20. A span of
  // 0 gives the minimum instead of a division by zero.
  m_joyValue.x = spanX != 0 ? (m_maxX - m_minX) * rawX / spanX + m_minX : m_minX;
  m_joyValue.y = spanY != 0 ? (m_maxY - m_minY) * rawY / spanY + m_minY : m_minY;
  // The y axis is turned round: with the range 0 to 100, a joystick value of 20 aims at 80. The
  // button handlers and DrawJoystickCross repeat this expression, so a change has to be made in
  // all of them.
  const COVPointValue target{m_joyValue.x, m_maxY - m_joyValue.y};
  if (w & OVPF_JOY_BUTTON1) {
    int index = m_current;
    // A point that is already current is kept while the button is held, so a fast movement cannot
    // lose it or pick up a neighbour.
    if (index < 0) index = HitTest(ValueToPixel(target));
    COVPointFieldPoint* p = GetPoint(index);
    if (p != nullptr && (p->flags & OVPF_POINT_JOYSTICK) != 0) {
      MovePoint(index, target);
      PostPoint(OVPF_MSG_POINT, IndexParam(index), 0, true);
      const POINT px = ValueToPixel(target);
      NotifyPosition(px.x, px.y, index);
    }
  }
  // Done even when no point moved, because the joystick cross has to follow.
  Redraw();
  return 0;
}

LRESULT COV_PointField::OnFieldJoyButtonDown(WPARAM, LPARAM) {
  // Set before HitTest, which then leaves the mouse cursor where it is.
  m_joyDown = true;
  const POINT px = ValueToPixel(COVPointValue{m_joyValue.x, m_maxY - m_joyValue.y});
  if (m_current < 0) HitTest(px);
  const int index = m_current;
  COV_Sender s(this, static_cast<UINT>(GetId()));
  if (m_handler) m_handler->ButtonDown(0, px.x, px.y, index);
  FireAll(OVPF_EV_BUTTONDOWN, [&](COV_PointFieldListener* l) { l->OnPointButtonDown(s, 0, px.x, px.y, index); });
  return 0;
}

LRESULT COV_PointField::OnFieldJoyButtonUp(WPARAM, LPARAM) {
  m_joyDown = false;
  AllInactive();
  const POINT px = ValueToPixel(COVPointValue{m_joyValue.x, m_maxY - m_joyValue.y});
  COV_Sender s(this, static_cast<UINT>(GetId()));
  if (m_handler) m_handler->ButtonUp(0, px.x, px.y);
  FireAll(OVPF_EV_BUTTONUP, [&](COV_PointFieldListener* l) { l->OnPointButtonUp(s, 0, px.x, px.y); });
  m_current = -1;
  return 0;
}

// ---- painting -------------------------------------------------------------------------------

void COV_PointField::DrawPoints(CDC* cdc) {
  HDC dc = cdc->GetSafeHdc();
  // Indices are sorted rather than the points, because m_current, m_selected and the owner's
  // indices all refer to positions in m_points.
  std::vector<int> order;
  for (int i = 0; i < GetPointCount(); ++i) order.push_back(i);
  // A stable sort keeps points with equal keys in the order they were added. Points drawn later
  // lie on top.
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return m_points[static_cast<size_t>(a)].key < m_points[static_cast<size_t>(b)].key; });
  // Reversing turns ties round as well: keys 0, 0, 1 are drawn as points 2, 1, 0.
  if (m_reverse) std::reverse(order.begin(), order.end());
  COV_Sender s(this, static_cast<UINT>(GetId()));
  for (int i : order) {
    const COVPointFieldPoint& p = m_points[static_cast<size_t>(i)];
    if (p.hidden != 0) continue;
    // Picture numbers start at 1. A number of 0, or one beyond the set, draws no picture, but the
    // handler and listeners are still told, so they can draw the point themselves.
    const int n = p.picture - 1;
    const std::vector<COVPointPicture>* set = &m_pictures;
    if (n == m_selected && n >= 0 && n < static_cast<int>(m_selectedPictures.size())) set = &m_selectedPictures;
    const POINT px = ValueToPixel(COVPointValue{p.x, p.y});
    if (n >= 0 && n < static_cast<int>(set->size())) {
      COVPointPicture& pic = const_cast<COVPointPicture&>((*set)[static_cast<size_t>(n)]);
      const int x = px.x - pic.hotSpot.x, y = px.y - pic.hotSpot.y;
      const int w = pic.picture.GetWidth(), h = pic.picture.GetHeight();
      // Pictures with 32 bits bring their own alpha channel; in the others magenta marks the
      // transparent pixels, and blending is used only below full opacity.
      if (pic.picture.GetBitCount() == 32)
        pic.picture.DrawAlpha(dc, x, y, w, h, 0, 0, w, h, static_cast<BYTE>(m_opacity));
      else if (m_opacity == 255)
        pic.picture.DrawColorKeyed(dc, x, y, RGB(255, 0, 255), 0, false);
      else
        pic.picture.DrawKeyedBlend(dc, x, y, RGB(255, 0, 255), m_opacity);
    }
    if (m_handler) m_handler->PointDrawn(p.userData, px.x, px.y, cdc);
    FireAll(OVPF_EV_DRAWN, [&](COV_PointFieldListener* l) { l->OnPointDrawn(s, p.userData, px.x, px.y, cdc); });
  }
}

bool COV_PointField::DrawInfoBox(CDC* cdc) {
  // If several points are marked, the last one in the array gets the box.
  const COVPointFieldPoint* active = nullptr;
  for (const COVPointFieldPoint& p : m_points)
    if (p.active) active = &p;
  if (active == nullptr) return false;
  HDC dc = cdc->GetSafeHdc();
  const POINT px = ValueToPixel(COVPointValue{active->x, active->y});
  const int height = (m_options & OVPF_INFO_LINES3) ? 39 : 25;
  // The box sits up and to the left of the point and is stopped at the window's edges: a point at
  // (200, 120) puts its corner at (115, 70), one at (40, 30) at (0, 0).
  const RECT box{std::max(0, static_cast<int>(px.x) - 85), std::max(0, static_cast<int>(px.y) - 50), 0, 0};
  const RECT r{box.left, box.top, box.left + 85, box.top + height};
  HBRUSH fill = ::CreateSolidBrush(m_infoBack);
  ::FillRect(dc, &r, fill);
  ::DeleteObject(fill);
  HBRUSH frame = ::CreateSolidBrush(InfoFrameColor());
  ::FrameRect(dc, &r, frame);
  ::DeleteObject(frame);
  if (m_font == nullptr) {
    LOGFONTW lf{};
    lf.lfHeight = -11;  // 8 points at 96 dpi
    wcscpy(lf.lfFaceName, L"Arial");
    m_font = ::CreateFontIndirectW(&lf);
  }
  HGDIOBJ oldFont = m_font != nullptr ? ::SelectObject(dc, m_font) : nullptr;
  const COLORREF oldColor = ::SetTextColor(dc, InfoTextColor());
  const COLORREF oldBack = ::SetBkColor(dc, m_infoBack);
  const int oldMode = ::SetBkMode(dc, OPAQUE);
  auto text = [&](int x, int y, const std::wstring& t) {
    if (!t.empty()) ::TextOutW(dc, r.left + x, r.top + y, t.c_str(), static_cast<int>(t.size()));
  };
  text(5, 1, active->name);
  text(5, 11, active->label1);
  text(45, 11, active->value1);
  text(5, 25, active->label2);
  text(50, 25, active->value2);
  ::SetBkMode(dc, oldMode);
  ::SetBkColor(dc, oldBack);
  ::SetTextColor(dc, oldColor);
  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
  // The marks last for one painting of the box, so a later repaint without a new move or press
  // shows none.
  AllInactive();
  return true;
}

// Layers are named by single bits, the arrays are indexed 0 to 4. Anything else, combined bits
// such as 3 included, gives -1, which must be ruled out before indexing.
int COV_PointField::LayerIndex(unsigned layer) {
  switch (layer) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 16: return 4;
    default: return -1;
  }
}

void COV_PointField::SetLayerOpacity(unsigned layer, BYTE opacity) {
  const int i = LayerIndex(layer);
  if (i >= 0) m_layerOpacity[i] = opacity;
}

void COV_PointField::SetSecondLayer(unsigned layer, const COV_DIBBase* picture, BYTE opacity) {
  const int i = LayerIndex(layer);
  if (i < 0) return;
  // A null or empty picture removes the second layer and leaves its stored opacity as it was.
  if (picture == nullptr || picture->IsEmpty()) {
    m_secondLayers[i].Free();
    return;
  }
  m_secondLayers[i].CopyFrom(*picture, RECT{0, 0, picture->GetWidth(), picture->GetHeight()});
  m_secondOpacity[i] = opacity;
}

// The paint steps, one per layer of the multi-layer model.
void COV_PointField::DrawStage(unsigned stage, CDC* dc) {
  HDC mem = dc->GetSafeHdc();
  COV_Sender s(this, static_cast<UINT>(GetId()));
  switch (stage) {
    case 1: {
      RECT client{};
      GetClientRect(&client);
      // The fill covers the whole client area, so in the single-bitmap mode this stage has to come
      // first or it would wipe out the others.
      HBRUSH back = ::CreateSolidBrush(m_background);
      ::FillRect(mem, &client, back);
      ::DeleteObject(back);
      if (!m_backgroundPicture.IsEmpty()) m_backgroundPicture.DrawAt(mem, 0, 0, SRCCOPY, 255);
      break;
    }
    case 2:
      FireAll(OVPF_EV_BACKGROUND, [&](COV_PointFieldListener* l) { l->OnPaintBackground(s, dc); });
      FireAll(OVPF_EV_MIDDLE, [&](COV_PointFieldListener* l) { l->OnPaintMiddle(s, dc); });
      break;
    case 4:
      // Only one source draws the underlays: the handler if there is one, else the paint callback,
      // else the overridable methods.
      if (m_handler) {
        m_handler->DrawUnderlay1(dc);
        m_handler->DrawUnderlay2(dc);
      } else if (m_paint) {
        m_paint(m_owner, dc);
      } else {
        DrawUnderlay1(dc);
        DrawUnderlay2(dc);
      }
      break;
    case 8:
      DrawPoints(dc);
      // Drawn after the points, so the box covers them.
      if (m_infoBox) DrawInfoBox(dc);
      break;
    case 16:
      FireAll(OVPF_EV_OVERLAY, [&](COV_PointFieldListener* l) { l->OnPaintOverlay(s, dc); });
      if (m_handler)
        m_handler->DrawOverlay(dc);
      else
        DrawOverlay(dc);
      break;
    default:
      break;
  }
}

namespace {

// COLORREF and the bitmap's pixels order red and blue differently, but magenta reads the same in
// both, so it matches the RGB(255, 0, 255) brush.
constexpr uint32_t kKey = 0xFF00FF;  // magenta: the transparent key of the layers

// Lays the non-key pixels of src over dst with the opacity (255: as they are).
void LayOn(std::vector<uint32_t>& dst, const uint32_t* src, size_t n, BYTE opacity) {
  for (size_t i = 0; i < n; ++i) {
    // The top byte is no part of the colour and would spoil the comparison with the key.
    const uint32_t p = src[i] & 0xFFFFFF;
    if (p == kKey) continue;
    if (opacity == 255) {
      dst[i] = p;
      continue;
    }
    const uint32_t d = dst[i];
    auto mix = [&](int shift) {
      const int a = (p >> shift) & 0xFF, b = (d >> shift) & 0xFF;
      // Adding 127 rounds to the nearest value instead of down: 200 over 100 at opacity 128 gives
      // (25600 + 12700 + 127) / 255 = 150.
      return static_cast<uint32_t>((a * opacity + b * (255 - opacity) + 127) / 255) << shift;
    };
    dst[i] = mix(16) | mix(8) | mix(0);
  }
}

}  // namespace

// Each layer is drawn onto a canvas filled with magenta, and what is no longer magenta is laid
// over the result in out. A layer that paints pure magenta itself is therefore transparent there.
void COV_PointField::PaintLayered(HDC screen, const RECT& client) {
  const int w = client.right, h = client.bottom;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  // A negative height puts the top row first. At 32 bits the rows need no padding, so the pixels
  // form one plain array of w * h values.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC mem = ::CreateCompatibleDC(screen);
  HBITMAP section = mem != nullptr ? ::CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  // On failure, whatever was made is released and this paint leaves the screen untouched.
  if (section == nullptr || bits == nullptr) {
    if (section != nullptr) ::DeleteObject(section);
    if (mem != nullptr) ::DeleteDC(mem);
    return;
  }
  HGDIOBJ old = ::SelectObject(mem, section);
  CDC* dc = CDC::FromHandle(mem);
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  auto* pixels = static_cast<uint32_t*>(bits);
  std::vector<uint32_t> out(n, 0);
  HBRUSH key = ::CreateSolidBrush(RGB(255, 0, 255));
  auto layer = [&](unsigned bit) {
    ::FillRect(mem, &client, key);
    ::GdiFlush();
    // GDI may hold drawing calls back in a batch. The flushes around this call make sure they have
    // reached the bitmap before LayOn reads its memory directly.
    DrawStage(bit, dc);
    ::GdiFlush();
    const int i = LayerIndex(bit);
    LayOn(out, pixels, n, m_layerOpacity[i]);
    if ((m_layerMask & bit) && !m_secondLayers[i].IsEmpty()) {
      ::FillRect(mem, &client, key);
      m_secondLayers[i].DrawAt(mem, 0, 0, SRCCOPY, 255);
      ::GdiFlush();
      LayOn(out, pixels, n, m_secondOpacity[i]);
    }
  };
  // Layer 1 lies at the bottom as it is; the others follow the composition order.
  ::FillRect(mem, &client, key);
  DrawStage(1, dc);
  ::GdiFlush();
  // Copied whole, without key test or blending, since nothing lies underneath.
  for (size_t i = 0; i < n; ++i) out[i] = pixels[i] & 0xFFFFFF;
  if ((m_layerMask & 1u) && !m_secondLayers[0].IsEmpty()) {
    ::FillRect(mem, &client, key);
    m_secondLayers[0].DrawAt(mem, 0, 0, SRCCOPY, 255);
    ::GdiFlush();
    LayOn(out, pixels, n, m_secondOpacity[0]);
  }
  // A layer absent from m_order is not drawn at all, and its events do not fire: with the order 8,
  // 4 the underlays cover the points, and layers 2 and 16 are missing. Layer 1 and unknown bits
  // are skipped.
  for (unsigned bit : m_order)
    if (bit != 1 && LayerIndex(bit) > 0) layer(bit);
  ::DeleteObject(key);
  for (size_t i = 0; i < n; ++i) pixels[i] = out[i];
  // Drawn after the blended pixels are written back, so the cross lies above all layers at full
  // strength.
  DrawJoystickCross(mem);
  ::BitBlt(screen, 0, 0, w, h, mem, 0, 0, SRCCOPY);
  ::SelectObject(mem, old);
  ::DeleteObject(section);
  ::DeleteDC(mem);
}

// A red cross of 3-pixel lines with 10-pixel arms where the joystick points.
void COV_PointField::DrawJoystickCross(HDC mem) {
  // Both the option and the captured state are needed for the cross to show.
  if ((m_options & OVPF_ENABLE_JOYSTICK) == 0 || !m_joyCaptured) return;
  const POINT j = ValueToPixel(COVPointValue{m_joyValue.x, m_maxY - m_joyValue.y});
  HPEN pen = ::CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
  HGDIOBJ oldPen = ::SelectObject(mem, pen);
  ::MoveToEx(mem, j.x - 10, j.y, nullptr);
  ::LineTo(mem, j.x + 10, j.y);
  ::MoveToEx(mem, j.x, j.y - 10, nullptr);
  ::LineTo(mem, j.x, j.y + 10);
  ::SelectObject(mem, oldPen);
  ::DeleteObject(pen);
}

void COV_PointField::PaintInto(CDC* target) {
  if (target == nullptr || m_hWnd == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  if (client.right <= 0 || client.bottom <= 0) return;
  HDC screen = target->GetSafeHdc();
  if (m_options & OVPF_USE_MULTI_LAYER_MODEL) {
    PaintLayered(screen, client);
    return;
  }
  // The memory picture is made per paint and freed at once.
  HDC mem = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = mem != nullptr ? ::CreateCompatibleBitmap(screen, client.right, client.bottom) : nullptr;
  // Without a bitmap nothing is drawn; the memory context is released if it was made.
  if (bitmap == nullptr) {
    if (mem != nullptr) ::DeleteDC(mem);
    return;
  }
  HGDIOBJ oldBitmap = ::SelectObject(mem, bitmap);
  CDC* dc = CDC::FromHandle(mem);
  // Each stage paints directly over the one before. Layer opacities, composition order and second
  // layers have no effect in this mode.
  for (unsigned stage : {1u, 2u, 4u, 8u, 16u}) DrawStage(stage, dc);
  DrawJoystickCross(mem);
  ::BitBlt(screen, 0, 0, client.right, client.bottom, mem, 0, 0, SRCCOPY);
  ::SelectObject(mem, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(mem);
}

LRESULT COV_PointField::OnFieldPaint(WPARAM, LPARAM) {
  RECT client{};
  GetClientRect(&client);
  if (client.right <= 0 || client.bottom <= 0) {
    // No CPaintDC is made on this path, so the window has to be validated by hand; otherwise
    // Windows would keep sending WM_PAINT.
    ValidateRect(nullptr);
    return 0;
  }
  CPaintDC dc(this);
  PaintInto(&dc);
  return 0;
}

LRESULT COV_PointField::OnFieldSize(WPARAM, LPARAM) { return 0; }

LRESULT COV_PointField::OnFieldDestroy(WPARAM, LPARAM) {
  if (m_joyCaptured) KillTimer(666);
  return Default();
}
