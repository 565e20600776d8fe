/*
 * Drives a skinned rotary control from input to painting, and lets skin keys choose between it and
 * a fader. Mouse messages pass through routing or straight to the Handle methods, which change the
 * number through ValueProp; its setter stores, raises a property change and repaints. Init creates
 * the look that the knob owns; the look listens for those changes and does the drawing, so Init
 * has to run before pictures, colours or a pivot can be set. A press starts the drag state
 * (dragging bit, last point, rotation phase), moves consume it, and release or loss of capture
 * ends it.
 */
#include "skin/controls/Knob.h"

#include <cmath>
#include <new>
#include <string>

#include "skin/controls/detail/DesignerBits.h"
#include "skin/controls/detail/WindowInput.h"
#include "skin/drawing/SkinText.h"

namespace {
constexpr float kPi = 3.1415927f;
// The high bit tells whether the key is down at this moment; the other bits are masked off.
bool ShiftHeld() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }
using ovcontrols::detail::PointOf;
RGBAColor<short> Opaque(COLORREF c) { return RGBAColor<short>(GetRValue(c), GetGValue(c), GetBValue(c), 255); }
}  // namespace

// --- listener accumulator -------------------------------------------------------------------

template <class V>
void COV_KnobListenerAccu::Walk(DWORD bit, V&& visit) {
  // The flag spans the whole walk, so a listener that changes the knob from its callback cannot
  // start a second walk through the same list.
  if (m_busy) return;
  m_busy = true;
  ForEachListener([&](COV_Listener* l) {
    const DWORD mask = GetListenerMask(l);
    // A mask of 0 subscribes to everything. A listener with mask 0x1 hears value changes but is
    // skipped for the button events, whose bits are 0x2 to 0x10.
    if (mask != 0 && (mask & bit) == 0) return;
    // The list hands out plain COV_Listener pointers, so one of another type is passed over here.
    if (auto* typed = dynamic_cast<COV_KnobListener*>(l)) visit(typed);
  });
  m_busy = false;
}
void COV_KnobListenerAccu::FireKnobChanged(COV_Sender& s, int id, double v) {
  Walk(OVK_EV_CHANGED, [&](COV_KnobListener* l) { l->OnKnobChanged(s, id, v); });
}
void COV_KnobListenerAccu::FireKnobRButtonDown(COV_Sender& s, int id) {
  // The bool that OnKnobRButtonDown returns is dropped; it neither stops the walk nor reaches the
  // caller.
  Walk(OVK_EV_RBUTTONDOWN, [&](COV_KnobListener* l) { l->OnKnobRButtonDown(s, id); });
}
void COV_KnobListenerAccu::FireKnobRButtonUp(COV_Sender& s, int id) {
  Walk(OVK_EV_RBUTTONUP, [&](COV_KnobListener* l) { l->OnKnobRButtonUp(s, id); });
}
void COV_KnobListenerAccu::FireKnobLButtonDown(COV_Sender& s, int id) {
  Walk(OVK_EV_LBUTTONDOWN, [&](COV_KnobListener* l) { l->OnKnobLButtonDown(s, id); });
}
void COV_KnobListenerAccu::FireKnobLButtonUp(COV_Sender& s, int id) {
  Walk(OVK_EV_LBUTTONUP, [&](COV_KnobListener* l) { l->OnKnobLButtonUp(s, id); });
}

// --- the knob ---------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COV_Knob, COV_SimpleControl)

BEGIN_MESSAGE_MAP(COV_Knob, COVMemoryRCDrawer<COV_SimpleControl>)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
ON_MESSAGE(WM_SIZE, OnKnobSize)
ON_MESSAGE(OVK_MSG_WHEEL, OnWheelMsg)
ON_MESSAGE(WM_ENABLE, OnKnobEnable)
ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChangedMsg)
ON_MESSAGE(WM_DESTROY, OnKnobDestroy)
END_MESSAGE_MAP()

COV_Knob::COV_Knob()
    : m_self(this),
      ValueProp(&m_self, [](COV_Knob& k) -> long { return k.GetValue(); },
                [](COV_Knob& k, const long& v) { k.PutValue(static_cast<int>(v)); }),
      MarkProp(&m_self, [](COV_Knob& k) -> long { return k.GetMarkValue(); },
               [](COV_Knob& k, const long& v) { k.PutMarkValue(static_cast<int>(v)); }),
      SavedValueProp(&m_self, [](COV_Knob& k) -> long { return k.GetSavedValue(); }, nullptr),
      MaximumProp(&m_self, [](COV_Knob& k) -> long { return k.GetMaximum(); },
                  [](COV_Knob& k, const long& v) { k.PutMaximum(static_cast<int>(v)); }) {}

COV_Knob::~COV_Knob() {
  if (m_pLook != nullptr) {
    // The look sits in the knob's own listener list, so it has to leave the list before it is
    // deleted, or the list would keep a dangling pointer.
    COVPropertyChangedListenerAccu::RemoveListener(m_pLook);
    delete m_pLook;
    m_pLook = nullptr;
  }
}

bool COV_Knob::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_Knob", [] { return static_cast<CWnd*>(new COV_Knob); });
}

bool COV_Knob::IsRotationEnabled() const { return true; }
int COV_Knob::GetValue() const { return m_nValue; }
// Limiting is left to the callers: SetValue and the drag, click and wheel steps pass the number
// through Limit first. The event goes out after the store and before the repaint, so listeners
// already read the new value. The sender carries id 0 here, unlike Sender(), which carries the
// control id.
void COV_Knob::PutValue(int v) {
  m_nValue = v;
  COV_Sender s(static_cast<COV_ControlBase*>(this), 0);
  FirePropertyChanged(s, OVPC_KNOB_VALUE);
  Repaint(false);
}
int COV_Knob::GetMarkValue() const { return m_nMark; }
void COV_Knob::PutMarkValue(int v) {
  m_nMark = v;
  COV_Sender s(static_cast<COV_ControlBase*>(this), 0);
  FirePropertyChanged(s, OVPC_KNOB_MARK);
  Repaint(false);
}
int COV_Knob::GetSavedValue() const { return m_nSavedValue; }
int COV_Knob::GetMaximum() const { return m_nMaximum; }
void COV_Knob::PutMaximum(int v) {
  m_nMaximum = v;
  COV_Sender s(static_cast<COV_ControlBase*>(this), 0);
  FirePropertyChanged(s, OVPC_KNOB_MAXIMUM);
  Repaint(false);
}

// Alpha is kept in the look alone: without one, a set is lost and the answer is 255, fully opaque.
unsigned char COV_Knob::GetLookAlpha() const { return m_pLook ? m_pLook->GetAlpha() : 255; }
void COV_Knob::SetLookAlpha(unsigned char a) {
  if (m_pLook) m_pLook->SetAlpha(a);
}

void COV_Knob::DrawInto(IOVMemoryRC* rc) {
  if (!m_pLook) return;
  if (GetState() & OVK_STATE_ENABLED)
    m_pLook->DrawNormal(rc, this);
  else
    m_pLook->DrawDisabled(rc, this);
}

void COV_Knob::Render(int) {
  RenderAtClientSize([this](IOVMemoryRC* rc) { DrawInto(rc); });
}

// A routed double click is ignored.
void COV_Knob::OnRoutedMouse(OVRoutedMouse& mouse, bool) { DeliverRoutedMouse(*this, mouse, false); }

// A circular drag may lead the pointer off the knob's shape, so during a drag each point counts as
// a hit.
bool COV_Knob::HitTest(POINT pt) { return IsDragging() ? true : DrawerBase::HitTest(pt); }

bool COV_Knob::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                     const COVDesignerApplyInfo& info) {
  const auto* o = dynamic_cast<const COVKnobTemplate*>(record);
  if (o == nullptr) return false;
  // The option bits are changed on a copy, which leaves the caller's record as it was for its next
  // use.
  COVKnobTemplate copy = *o;
  ovcontrols::detail::TakeDesignerWindowBits(copy.options, info, OVK_OPT_SUBCLASS, OVK_OPT_CREATE, OVK_OPT_MOVEWINDOW);
  return ApplyOptions(parent, id, &copy, info.position, info.style);
}

// Applies a template in a fixed order: window first, then the look, then what is stored in the
// look. Without OVK_OPT_INIT the knob needs a look from an earlier Init, otherwise the result is
// false. A false return undoes nothing: a window or look made by then stays.
bool COV_Knob::ApplyOptions(CWnd* parent, int id, const COVKnobTemplate* o, const RECT& r, DWORD windowStyle) {
  if (parent == nullptr || o == nullptr) return false;
  if (o->options & OVK_OPT_SUBCLASS) {
    if (!ovcontrols::detail::SubclassDialogItem(*this, parent, id)) return false;
  }
  if (o->options & OVK_OPT_CREATE) {
    const DWORD style = windowStyle != 0 ? windowStyle : (WS_CHILD | WS_VISIBLE);
    // SS_NOTIFY is added to a caller's style too; a static control without it lets mouse input
    // fall through to its parent.
    if (!Create(L"", style | SS_NOTIFY, r, parent, static_cast<UINT>(id))) return false;
  }
  if (o->options & OVK_OPT_MOVEWINDOW) {
    COV_ControlBase::SetPosition(r.left, r.top);
    SetSize(r.right - r.left, r.bottom - r.top);
  }
  if (o->options & OVK_OPT_INIT) {
    COVKnobInit init;
    init.id = id;
    init.maximum = o->rangeMax;
    init.mark = o->rangeDefault;
    init.knobBitmap = o->background;
    init.value = 0;
    init.parent = parent;
    init.flags = o->flags;
    init.placement = &o->placement;
    // Pictures, pivot and colours still follow, so marking the knob as created and repainting wait
    // for the end of this method.
    init.apply = false;
    InitWithBitmap(init);
  }
  // Read only now, because Init has just stored the template's flags.
  const bool extended = (GetFlags() & OVK_EXTENDEDDESIGN) != 0;
  if (extended) {
    // The indicator comes from its own picture when the template names one,
    // else from the knob picture.
    const COV_DIBBase* indicator = o->positionIndicator != nullptr ? o->positionIndicator : o->background;
    if (o->options & OVK_OPT_POSITIONINDICATORDIB) SetBitmap(OVK_DIB_INDICATOR, indicator, o->indicatorPlacement);
    if (o->options & OVK_OPT_KNOBDIB) SetBitmap(OVK_DIB_ROTATING, o->background, o->knobPlacement);
  }
  if (o->options & OVK_OPT_PIVOTPOINT) {
    // A negative x means no pivot was given and leaves the current one, which after Init is the
    // middle of the control. Without the option the middle of the window rectangle is used: for
    // 10,10,110,90 that is 50,40, relative to the control and not to the parent.
    if (o->pivotPoint.x >= 0) SetPivotPoint(o->pivotPoint);
  } else {
    SetPivotPoint(POINT{(r.right - r.left) / 2, (r.bottom - r.top) / 2});
  }
  if (m_pLook == nullptr) return false;
  if (auto* ext = dynamic_cast<COV_KnobGUIExtended*>(m_pLook)) {
    // The sector starts where the sweep starts: straight down for a full
    // circle, the start angle for the 300-degree knob.
    ext->SetStartVertexAngle((GetFlags() & OVK_360DEGREES) ? 0.0f : ext->GetStartAngle());
  }
  if (o->options & OVK_OPT_KNOBCOLOR) SetColours(o->colorPen, o->colorDefault);
  if (o->options & OVK_OPT_NEEDLEREDUCTION) SetNeedleReduction(o->needleReduction);
  if (o->options & OVK_OPT_CINEMA) {
    // A film strip needs at least one column and one row; a zero count ends the call before the
    // knob is marked as created.
    if (o->cinemaCount.x == 0 || o->cinemaCount.y == 0) return false;
    SetCinemaFrames(o->cinemaCount.x, o->cinemaCount.y);
    SetSize(o->placement.right - o->placement.left, o->placement.bottom - o->placement.top);
  }
  if (o->options & OVK_OPT_DIBDISABLED) SetBitmap(OVK_DIB_DISABLED, o->disabledBackground, o->placement);
  MarkCreated();
  Repaint(true);
  return true;
}

// Can be called again: the old look is unhooked and deleted before a new one is made. When both
// flags are set, the extended design wins over the film strip. If the allocation fails, the id,
// flags and numbers are stored all the same and m_pLook stays null, which InitWithBitmap reports
// as false.
void COV_Knob::Init(int id, int maximum, int mark, int value, DWORD flags, CWnd* notify) {
  if (m_pLook != nullptr) {
    COVPropertyChangedListenerAccu::RemoveListener(m_pLook);
    delete m_pLook;
    m_pLook = nullptr;
  }
  if (flags & OVK_EXTENDEDDESIGN)
    m_pLook = new (std::nothrow) COV_KnobGUIExtended();
  else if (flags & OVK_CINEMA)
    m_pLook = new (std::nothrow) COV_KnobGuiBitmapCinema();
  else
    m_pLook = new (std::nothrow) COV_KnobGUIBase();
  if (m_pLook != nullptr) {
    // Must come before the properties are set below, so that the new look hears those changes.
    COVPropertyChangedListenerAccu::AddListener(m_pLook, 0);
    // The look heard no size change yet: the needle turns about the middle.
    const auto size = GetSize();
    m_pLook->SetPivotPoint(COVPoint<int>(size.cx / 2, size.cy / 2));
  }
  SetId(id);
  m_pNotifyWnd = notify;
  COV_ControlBase::SetFlags(flags);
  // The maximum goes in first, so whoever hears the value event can already read the range it
  // belongs to. These setters do not limit, so a start value outside the range stays as given.
  MaximumProp.Set(maximum);
  MarkProp.Set(mark);
  ValueProp.Set(value);
  // Gives the middle double click a value to go back to before any press has saved one.
  m_nSavedValue = value;
  // Takes the enabled bit from the real window, since it may have been disabled before Init ran.
  // With no window the bit keeps its state.
  if (m_hWnd != nullptr)
    SetState(IsWindowEnabled() ? (GetState() | OVK_STATE_ENABLED) : (GetState() & ~OVK_STATE_ENABLED));
}

// Fails only when there is no look. A null picture or placement just skips loading, and the knob
// still counts as set up.
bool COV_Knob::InitWithBitmap(const COVKnobInit& init) {
  Init(init.id, init.maximum, init.mark, init.value, init.flags, init.parent);
  if (m_pLook == nullptr) return false;
  // Magenta as knob colour lets the knob picture show instead of a fill.
  m_pLook->SetKnobColor(RGBAColor<short>(255, 0, 255, 255));
  if (init.knobBitmap != nullptr && init.placement != nullptr) SetBitmap(OVK_DIB_KNOB, init.knobBitmap, *init.placement);
  if (init.apply) {
    MarkCreated();
    Repaint(true);
  }
  return true;
}

void COV_Knob::SetBitmap(int index, const COV_DIBBase* bitmap, const RECT& placement) {
  if (m_pLook == nullptr) return;
  m_pLook->LoadBitmapPart(index, bitmap, placement, this);
  // With this flag the window takes the size of the knob picture, whichever part was just loaded.
  if (GetFlags() & OVK_BITMAPSIZE) {
    const COV_DIBPtr knob = m_pLook->GetPartDib(OVK_DIB_KNOB);
    if (knob && knob->GetWidth() > 0) {
      int cx = knob->GetWidth(), cy = knob->GetHeight();
      // A film strip shows one frame at a time.
      if (auto* cinema = dynamic_cast<COV_KnobGuiBitmapCinema*>(m_pLook)) {
        const RECT f = cinema->GetFrameRect();
        cx = f.right - f.left;
        cy = f.bottom - f.top;
      }
      // A DIB with top-down rows can carry a negative height, so the sign is dropped: -64 gives a
      // window 64 high.
      SetSize(cx, cy < 0 ? -cy : cy);
    }
  }
  Repaint(false);
}

// The test compares the number before limiting. With maximum 100 and value 100, SetValue(120,
// false) passes it, stores 100 again and raises the property change once more. Neither the
// notification window nor the knob listeners are told from here.
void COV_Knob::SetValue(int value, bool force) {
  if (value == m_nValue && !force) return;
  ValueProp.Set(Limit(value));
  Repaint(false);
}
void COV_Knob::SetMark(int mark) { MarkProp.Set(mark); }
void COV_Knob::SetMaximum(int maximum) { MaximumProp.Set(maximum); }

void COV_Knob::SetColours(COLORREF pen, COLORREF defaultPen) {
  if (m_pLook == nullptr) return;
  m_pLook->SetPenColor(Opaque(pen));
  m_pLook->SetDefaultPenColor(Opaque(defaultPen));
}
// Hands back the old reduction so that a caller can restore it; 0 may also mean that there is no
// look.
int COV_Knob::SetNeedleReduction(int reduction) {
  if (m_pLook == nullptr) return 0;
  const int previous = m_pLook->GetNeedleReduction();
  m_pLook->SetNeedleReduction(reduction);
  return previous;
}
void COV_Knob::SetPivotPoint(POINT p) {
  if (m_pLook) m_pLook->SetPivotPoint(COVPoint<int>(p.x, p.y));
}
void COV_Knob::SetCinemaFrames(int columns, int rows) {
  if (auto* cinema = dynamic_cast<COV_KnobGuiBitmapCinema*>(m_pLook)) {
    cinema->SetFrameColumns(static_cast<unsigned>(columns));
    cinema->SetFrameRows(static_cast<unsigned>(rows));
  }
}

// A hidden window skips everything here. A knob with no window at all carries on, as it may be
// drawn by a host: the look is invalidated and the update requested through the handler.
// OVK_STATE_NOINVALIDATE holds back only InvalidateRect.
void COV_Knob::Repaint(bool erase) {
  if (m_hWnd != nullptr && !IsWindowVisible()) return;
  if ((GetState() & OVK_STATE_NOINVALIDATE) == 0 && m_hWnd != nullptr) InvalidateRect(nullptr, erase);
  if (m_pLook) m_pLook->Invalidate(this);
  RequestUpdateThroughHandler();
}

// Sending waits until the target has handled the message, posting returns at once. The wheel
// sends; the mouse handlers post. A missing or already destroyed target is passed over.
void COV_Knob::Notify(int value, bool send) {
  if (m_pNotifyWnd == nullptr || m_pNotifyWnd->GetSafeHwnd() == nullptr) return;
  const WPARAM w = static_cast<WPARAM>(GetId());
  const LPARAM l = static_cast<LPARAM>(value);
  if (send)
    m_pNotifyWnd->SendMessage(OVK_MSG_CHANGED, w, l);
  else
    m_pNotifyWnd->PostMessage(OVK_MSG_CHANGED, w, l);
}

// --- input -----------------------------------------------------------------------------------

POINT COV_Knob::RimPoint(const RECT& client, int value, int maximum, bool full) {
  const int r = (client.bottom - client.top) / 2;
  const float f = maximum > 0 ? static_cast<float>(value) / static_cast<float>(maximum) : 0.0f;
  // Angles run counter-clockwise from the right, so a growing value turns clockwise. The full
  // circle goes from 270 degrees (straight down) over the top to -90; the other knob goes from 240
  // to -60, leaving 60 degrees free at the bottom. In a 100 by 100 client, 50 of 100 gives the
  // point 50,1 at the top. The radius comes from the height alone.
  const float angle = full ? (3.0f - 4.0f * f) * kPi / 2.0f : (4.0f - 5.0f * f) * kPi / 3.0f;
  return POINT{client.left + r + static_cast<int>(std::cos(angle) * (r - 1)),
               client.top + r - static_cast<int>(std::sin(angle) * (r - 1))};
}

// Inverse of RimPoint. The direction from the centre is measured clockwise from the top, between
// -pi and pi, and scaled so that the sweep covers 0 to 1. On a full circle with maximum 100, a
// point due right has turn pi/2, so g is 0.75 and the value 75. The exact centre counts as
// straight up. In the 300-degree gap g leaves 0 to 1, which the final clamp catches. Without a
// positive maximum the value comes back unchanged.
int COV_Knob::CircularValue(const RECT& client, POINT pt, int value, int maximum, bool full) {
  if (maximum <= 0) return value;
  const int r = (client.bottom - client.top) / 2;
  const int dx = pt.x - (client.left + r), dy = pt.y - (client.top + r);
  const float a = full ? 0.5f : 0.6f;
  const float turn = (dx == 0 && dy == 0) ? 0.0f : static_cast<float>(std::atan2(dx, -dy));
  const float g = 0.5f + a * turn / kPi;
  const float f = static_cast<float>(value) / static_cast<float>(maximum);
  // A 300-degree knob does not jump across the gap at the bottom.
  if (full || std::fabs(f - g) < 0.5f) value = static_cast<int>(static_cast<float>(maximum) * g);
  return value < 0 ? 0 : (value > maximum ? maximum : value);
}

void COV_Knob::DragStep(POINT pt, const RECT& client) {
  const unsigned flags = GetFlags();
  const bool full = (flags & OVK_360DEGREES) != 0;
  if (!(IsRotationEnabled() && (flags & OVK_MOUSEROTATE) && m_nMaximum > 0)) {
    // Right and up increase.
    const int v = m_nValue + (pt.x - m_lastX) + (m_lastY - pt.y);
    ValueProp.Set(Limit(v));
    return;
  }
  // The phases of a circular grab: 1 on the first move after the press puts the cursor on the rim
  // at the current value, 2 swallows the move this causes, and 0 follows the pointer. Without them
  // the value would jump to wherever the knob happened to be gripped.
  switch (m_nRotationPhase) {
    case 1: {
      POINT rim = RimPoint(client, m_nValue, m_nMaximum, full);
      if (m_hWnd != nullptr) ClientToScreen(&rim);
      // The phase moves on first: placing the cursor is a move of its own.
      m_nRotationPhase = 2;
      SetCursorPos(rim.x, rim.y);
      return;
    }
    case 2: m_nRotationPhase = 0; return;
    default: ValueProp.Set(CircularValue(client, pt, m_nValue, m_nMaximum, full)); return;
  }
}

void COV_Knob::HandleLButtonDown(UINT, POINT pt) {
  if (m_hWnd != nullptr) SetFocus();
  m_lastX = pt.x;
  m_lastY = pt.y;
  // Keeps the last value that was clearly off the mark. Within 1 of the mark nothing is saved, so
  // the small step of a click there does not overwrite it.
  if (std::abs(m_nValue - m_nMark) > 1) m_nSavedValue = m_nValue;
  const int width = GetSize().cx;
  // Worked out before listeners run and stored last, so the posted message and the button event
  // still go out with the value from before the step. A press right of the middle adds 1, any
  // other subtracts 1: at width 40, x = 30 takes 50 to 51.
  const int stepped = Limit(pt.x > width / 2 ? m_nValue + 1 : m_nValue - 1);
  Notify(m_nValue, false);
  COV_Sender s = Sender();
  FireKnobLButtonDown(s, GetId());
  Repaint(false);
  if (m_hWnd != nullptr) SetCapture();
  SetState(GetState() | OVK_STATE_DRAGGING);
  m_nRotationPhase = 1;
  ValueProp.Set(stepped);
}

void COV_Knob::HandleMouseMove(UINT keys, POINT pt) {
  // Both the state bit and the button in the message are needed, so a stray move with the button
  // up changes nothing.
  if (IsDragging() && (keys & MK_LBUTTON)) {
    RECT client{0, 0, GetSize().cx, GetSize().cy};
    if (m_hWnd != nullptr) GetClientRect(&client);
    DragStep(pt, client);
    // Updated after DragStep, which needs the previous point for its linear difference.
    m_lastX = pt.x;
    m_lastY = pt.y;
    Notify(m_nValue, false);
    COV_Sender s = Sender();
    FireKnobChanged(s, GetId(), static_cast<double>(m_nValue));
    Repaint(false);
    return;
  }
  if (!IsDragging() && COV_SimpleControl::IsHoverHelpOn()) RequestHoverHelp(pt);
}

void COV_Knob::HandleLButtonUp(UINT, POINT) {
  if (!IsDragging()) return;
  // Cleared before ReleaseCapture, which itself brings a WM_CAPTURECHANGED. If the capture was
  // lost earlier, the drag is already over and the test above keeps the button-up event from
  // firing.
  SetState(GetState() & ~OVK_STATE_DRAGGING);
  if (m_hWnd != nullptr && GetCapture() == this) ReleaseCapture();
  COV_Sender s = Sender();
  FireKnobLButtonUp(s, GetId());
}

void COV_Knob::HandleDoubleClick(UINT keys, POINT pt) {
  const int width = GetSize().cx;
  // The outer quarters treat a quick second click as another press, so fast clicking keeps
  // stepping. At width 40 that is x below 10 or above 30.
  if (pt.x < width / 4 || pt.x > 3 * width / 4) {
    HandleLButtonDown(keys, pt);
    return;
  }
  // Switches between mark and saved value. The first click of the pair has already run
  // HandleLButtonDown and moved the value by 1, hence the tolerance. With mark 50 and value 80,
  // that press saves 80 and this line sets 50; the next double click first steps to 49 or 51,
  // still within 1 of the mark, and returns to 80.
  ValueProp.Set(std::abs(m_nValue - m_nMark) < 2 ? m_nSavedValue : m_nMark);
  Notify(m_nValue, false);
  Repaint(false);
}

void COV_Knob::HandleRButtonDown(UINT, POINT) {
  Notify(m_nValue, false);
  COV_Sender s = Sender();
  FireKnobRButtonDown(s, GetId());
}

void COV_Knob::HandleRButtonUp(UINT, POINT) {
  COV_Sender s = Sender();
  FireKnobRButtonUp(s, GetId());
}

void COV_Knob::WheelStep(int delta) {
  int v = m_nValue + delta;
  // Only the full circle wraps: with maximum 100, 95 + 10 becomes 5 and 5 - 10 becomes 95, while
  // exactly 100 stays. The 300-degree knob stops at its ends.
  if ((GetFlags() & OVK_360DEGREES) && m_nMaximum > 0) {
    while (v < 0) v += m_nMaximum;
    while (v > m_nMaximum) v -= m_nMaximum;
  }
  v = Limit(v);
  // Sent before the value is stored: the target finds the new number in lParam, while GetValue
  // still gives the old one.
  Notify(v, true);
  ValueProp.Set(v);
  Repaint(false);
}

// --- messages --------------------------------------------------------------------------------

LRESULT COV_Knob::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP:
      // Mouse messages branch off here and do not go through this class's message map.
      return OnMouseMsgDispatch(message, wParam, lParam);
    default: break;
  }
  return DrawerBase::WindowProc(message, wParam, lParam);
}

// Routing gets the first chance, and the knob acts only if it declines. During a drag, moves and
// releases skip routing, so that the knob holding the capture sees them through to the end. Where
// the base also gets the message, its WindowProc is called directly; going through the knob's own
// would dispatch it again.
LRESULT COV_Knob::OnMouseMsgDispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT pt = PointOf(lParam);
  const UINT keys = static_cast<UINT>(wParam);
  switch (message) {
    case WM_LBUTTONDOWN:
      if (!RouteMouseMessage(OVRM_BUTTONDOWN, keys, pt, 1)) HandleLButtonDown(keys, pt);
      return DrawerBase::WindowProc(message, wParam, lParam);
    case WM_MOUSEMOVE:
      if (IsDragging() || !RouteMouseMessage(OVRM_MOVE, keys, pt, 0)) HandleMouseMove(keys, pt);
      return DrawerBase::WindowProc(message, wParam, lParam);
    case WM_LBUTTONUP:
      if (IsDragging() || !RouteMouseMessage(OVRM_BUTTONUP, keys, pt, 1)) HandleLButtonUp(keys, pt);
      return 0;
    case WM_RBUTTONDOWN:
      if ((GetState() & OVK_STATE_RCAPTURE) != 0 || !RouteMouseMessage(OVRM_BUTTONDOWN, keys, pt, 2))
        HandleRButtonDown(keys, pt);
      return DrawerBase::WindowProc(message, wParam, lParam);
    case WM_RBUTTONUP:
      if (IsDragging() || !RouteMouseMessage(OVRM_BUTTONUP, keys, pt, 2)) HandleRButtonUp(keys, pt);
      return 0;
    case WM_LBUTTONDBLCLK:
      HandleDoubleClick(keys, pt);
      return DrawerBase::WindowProc(message, wParam, lParam);
    default: return 0;
  }
}

LRESULT COV_Knob::OnWheelMsg(WPARAM wParam, LPARAM) {
  // The delta arrives in the low word, and only its sign counts: 120 gives a step of 10, 0xFF88
  // (-120) a step of -10, and with Shift held the step is 1. A delta of 0 changes nothing.
  const WORD delta = LOWORD(wParam);
  if (delta != 0) {
    int step = ShiftHeld() ? 1 : 10;
    if (delta & 0x8000) step = -step;
    WheelStep(step);
  }
  return 1;
}

LRESULT COV_Knob::OnPaintMsg(WPARAM, LPARAM) {
  // Built before the handler is asked, because BeginPaint in its constructor validates the update
  // region; otherwise WM_PAINT would keep coming back.
  CPaintDC dc(this);
  if (PaintThroughHandler(&dc)) return 0;
  RECT client{};
  GetClientRect(&client);
  m_rc.SetSize(COVSize<int>(client.right, client.bottom));
  if (m_pLook) {
    m_rc.BeginDraw(&dc);
    DrawInto(&m_rc);
    m_rc.EndDraw();
  }
  m_rc.BlitWith(&dc, client, 0, 255);
  return 0;
}

LRESULT COV_Knob::OnKnobSize(WPARAM w, LPARAM l) {
  // The base handles the message first; the drawing buffer is then sized from GetSize.
  const LRESULT r = OnSizeMsg(w, l);
  const auto size = GetSize();
  m_rc.SetSize(COVSize<int>(size.cx, size.cy));
  Repaint(true);
  return r;
}

LRESULT COV_Knob::OnKnobEnable(WPARAM w, LPARAM l) {
  const LRESULT r = OnEnableMsg(w, l);
  // DrawInto picks the normal or disabled drawing by this bit, so it has to change before the
  // repaint.
  SetState(w ? (GetState() | OVK_STATE_ENABLED) : (GetState() & ~OVK_STATE_ENABLED));
  Repaint(false);
  return r;
}

LRESULT COV_Knob::OnCaptureChangedMsg(WPARAM, LPARAM) {
  // Another window may take the capture in mid-drag. The drag ends without a button-up event, and
  // the value reached so far stays.
  SetState(GetState() & ~OVK_STATE_DRAGGING);
  return 0;
}

LRESULT COV_Knob::OnKnobDestroy(WPARAM, LPARAM) {
  // Listeners are told while they are still in the list; emptying it first would leave nobody to
  // hear of it.
  FireDrawerDestroyed(this);
  COVMemoryRCDrawerListenerAccu::RemoveAll();
  return Default();
}

// --- knob or fader -----------------------------------------------------------------------------

COV_KnobFader::COV_KnobFader(int kind) : m_nKind(kind) {
  // Makes the bare object without a window; Create later replaces it with a new one. Any other
  // kind leaves both pointers null until ReadSkin has set one.
  if (kind == KIND_FADER) m_pFader = new (std::nothrow) COV_Fader();
  if (kind == KIND_KNOB) m_pKnob = new (std::nothrow) COV_Knob();
}

COV_KnobFader::~COV_KnobFader() {
  delete m_pFader;
  delete m_pKnob;
}

// The kind depends on whether the thumb key exists. For the name "Volume", "VolumeThumb" makes it
// a fader with that thumb size; without the key it is a knob coloured by "Volume_COL" and
// "Volume_COLDEF", falling back to white and black. If the rectangle under the plain name is
// missing, nothing changes.
void COV_KnobFader::ReadSkin(const wchar_t* section, const wchar_t* name, CIniFile* ini) {
  if (section == nullptr || name == nullptr || ini == nullptr) return;
  int a = 0, b = 0, c = 0, d = 0;
  if (!ini->ReadNumbers(section, name, &a, &b, &c, &d)) return;
  m_rcSkin = RECT{a, b, c, d};
  const std::wstring base(name);
  ini->ReadNumbers(section, (base + L"_CTRLTYPE").c_str(), &a, &b, &c, &d);
  m_nCtrlType = a;
  if (ini->ReadNumbers(section, (base + L"Thumb").c_str(), &a, &b, &c, &d)) {
    m_nThumbWidth = a;
    m_nThumbHeight = b;
    m_nKind = KIND_FADER;
    return;
  }
  m_nKind = KIND_KNOB;
  m_crKnob = ini->ReadNumbers(section, (base + L"_COL").c_str(), &a, &b, &c, &d) ? RGB(a, b, c) : 0xFFFFFF;
  m_crDefault = ini->ReadNumbers(section, (base + L"_COLDEF").c_str(), &a, &b, &c, &d) ? RGB(a, b, c) : 0;
}

int COV_KnobFader::Create(int id, int maximum, int mark, int value, CWnd* parent, const COV_DIBBase* background,
                          const COV_DIBBase* thumb, DWORD flags) {
  // Both pictures are required, even for a knob, which uses only the background.
  if (background == nullptr || thumb == nullptr) return 0;
  m_pParent = parent;
  const DWORD style = WS_CHILD | WS_VISIBLE | SS_NOTIFY;
  COV_SimpleControl* control = nullptr;
  if (m_nKind == KIND_FADER) {
    delete m_pFader;
    m_pFader = new (std::nothrow) COV_Fader();
    if (m_pFader == nullptr) return 0;
    m_pFader->Create(L"", style, m_rcSkin, parent, static_cast<UINT>(id));
    const DWORD fflags = flags | (m_nCtrlType == 1 ? static_cast<DWORD>(OVF_HORIZONTAL) : 0u);
    m_pFader->InitWithBitmaps(id, maximum, mark, value, parent, background, thumb, fflags, &m_rcSkin, m_nThumbWidth,
                              m_nThumbHeight, 0, true);
    control = m_pFader;
  } else if (m_nKind == KIND_KNOB) {
    // A repeated Create drops the earlier control, so pointers from GetKnob or GetControl do not
    // outlive the call.
    delete m_pKnob;
    m_pKnob = new (std::nothrow) COV_Knob();
    if (m_pKnob == nullptr) return 0;
    m_pKnob->Create(L"", style, m_rcSkin, parent, static_cast<UINT>(id));
    COVKnobInit init;
    init.id = id;
    init.maximum = maximum;
    init.mark = mark;
    init.knobBitmap = background;
    init.value = value;
    init.parent = parent;
    init.flags = flags;
    init.placement = &m_rcSkin;
    init.apply = true;
    m_pKnob->InitWithBitmap(init);
    // Has to follow InitWithBitmap, since the colours are stored in the look made there.
    m_pKnob->SetColours(m_crKnob, m_crDefault);
    control = m_pKnob;
  } else {
    return 0;
  }
  return control->MoveToParentWindowRect(m_rcSkin, FALSE);
}

// Follows the current kind, and may be null if no object of that kind has been made yet.
COV_SimpleControl* COV_KnobFader::GetControl() const {
  if (m_nKind == KIND_FADER) return m_pFader;
  if (m_nKind == KIND_KNOB) return m_pKnob;
  return nullptr;
}

HWND COV_KnobFader::GetSafeHwnd() const {
  COV_SimpleControl* c = GetControl();
  return c != nullptr ? c->GetSafeHwnd() : nullptr;
}

void COV_KnobFader::SetValue(int value, bool notify) {
  if (m_nKind == KIND_FADER && m_pFader) m_pFader->SetValue(value, notify, false);
  // The notify argument matters for the fader only; a knob set from here raises its property
  // change but sends no OVK_MSG_CHANGED.
  if (m_nKind == KIND_KNOB && m_pKnob) m_pKnob->SetValue(value, false);
}

int COV_KnobFader::SetRange(int minimum, int maximum, int mark) {
  if (m_nKind == KIND_FADER && m_pFader) {
    m_pFader->SetRangeAndMark(minimum, maximum, mark);
    return 1;
  }
  if (m_nKind == KIND_KNOB && m_pKnob) {
    // The knob's range begins at 0, so the minimum is not used. Returns 0 only when no control of
    // the current kind exists.
    m_pKnob->MaximumProp.Set(maximum);
    m_pKnob->MarkProp.Set(mark);
    return 1;
  }
  return 0;
}
