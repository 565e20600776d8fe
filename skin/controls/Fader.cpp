/*
 * A skinned slider that is moved by mouse, keys, wheel, timers or track bar messages and reports
 * each move to its parent window and its listeners. Mouse messages enter through WindowProc, are
 * first offered to the drawer's routing, and then reach the handlers, which turn thumb positions
 * into values. The separate look object holds the bitmaps, thumb geometry and track, and does the
 * drawing; the fader keeps value, range, mark and drag state. Value changes pass mainly through
 * ValueProp to PutValue, while ScrollNotification tells the outside. Nothing is drawn until
 * ApplyOptions, or Init with its apply argument set, has marked the control as created.
 */
#include "skin/controls/Fader.h"

#include <algorithm>
#include <cmath>

#include "skin/controls/detail/DesignerBits.h"
#include "skin/controls/detail/WindowInput.h"
#include "skin/drawing/GUIUtils.h"

namespace {
// Numbers of the standard Windows track bar messages. They lie in the WM_USER range, where a
// window may give them another meaning, so WindowProc answers them only under
// OVF_ACCEPT_TBMESSAGES.
constexpr UINT kTBM_GETPOS = 0x400, kTBM_GETRANGEMIN = 0x401, kTBM_GETRANGEMAX = 0x402, kTBM_SETPOS = 0x405,
               kTBM_SETRANGE = 0x406, kTBM_SETPAGESIZE = 0x415, kTBM_GETPAGESIZE = 0x416;
// Standard scroll codes; ScrollNotification packs them into the low word of wParam, as a native
// scroll bar does.
constexpr int kSB_THUMBPOSITION = 4, kSB_THUMBTRACK = 5, kSB_TOP = 6, kSB_BOTTOM = 7;
// The high bit tells whether the key is down at this moment, not when the message being handled
// was queued.
bool ShiftHeld() { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }
using ovcontrols::detail::PointOf;
}  // namespace

// --- listener accumulator -------------------------------------------------------------------

template <class V>
bool COV_FaderListenerAccu::Walk(DWORD bit, V&& visit) {
  // One flag covers every kind of fader event. If a listener of FireChanged calls SetValue with
  // notification, the value still changes, but the second event is dropped here instead of
  // recursing.
  if (m_busy) return false;
  m_busy = true;
  ForEachListenerWhile([&](COV_Listener* l) {
    const DWORD mask = GetListenerMask(l);
    // A mask of 0 subscribes to everything; any other mask must contain the bit of this event.
    if (mask != 0 && (mask & bit) == 0) return true;
    auto* typed = dynamic_cast<COV_FaderListener*>(l);
    // A listener of another type is passed over and the walk goes on. For the right type, the
    // visitor's answer decides whether the next listener is asked.
    return typed == nullptr || visit(typed);
  });
  m_busy = false;
  return true;
}
void COV_FaderListenerAccu::FireChanged(COV_Sender& s, int v, int h) {
  Walk(OVF_EV_CHANGED, [&](COV_FaderListener* l) { l->OnFaderChanged(s, v, h); return true; });
}
void COV_FaderListenerAccu::FireReleased(COV_Sender& s, int v, int h) {
  // Uses the same mask bit as FireChanged, so a listener cannot subscribe to releases without also
  // hearing changes.
  Walk(OVF_EV_CHANGED, [&](COV_FaderListener* l) { l->OnFaderReleased(s, v, h); return true; });
}
void COV_FaderListenerAccu::FireRButtonUp(COV_Sender& s, int id, int v) {
  Walk(OVF_EV_RBUTTONUP, [&](COV_FaderListener* l) { l->OnFaderRButtonUp(s, id, v); return true; });
}
void COV_FaderListenerAccu::FireRButtonDown(COV_Sender& s, int id, int v) {
  Walk(OVF_EV_RBUTTONDOWN, [&](COV_FaderListener* l) { l->OnFaderRButtonDown(s, id, v); return true; });
}
void COV_FaderListenerAccu::FireKeyDown(COV_Sender& s, UINT k, UINT r, UINT f) {
  Walk(OVF_EV_KEYDOWN, [&](COV_FaderListener* l) { l->OnFaderKeyDown(s, k, r, f); return true; });
}
void COV_FaderListenerAccu::FireKeyUp(COV_Sender& s, UINT k, UINT r, UINT f) {
  Walk(OVF_EV_KEYUP, [&](COV_FaderListener* l) { l->OnFaderKeyUp(s, k, r, f); return true; });
}
void COV_FaderListenerAccu::FireMouseButton(COV_Sender& s, int which, int id) {
  Walk(OVF_EV_MOUSEBUTTON, [&](COV_FaderListener* l) { l->OnFaderMouseButton(s, which, id); return true; });
}
bool COV_FaderListenerAccu::FireDrawSpring(COV_Sender& s, CDC* dc, const RECT& r) {
  bool drawn = false;
  // The walk ends at the first listener that reports having drawn. If none does, the result stays
  // false and DrawSpring paints its own zigzag.
  Walk(OVF_EV_DRAWSPRING, [&](COV_FaderListener* l) { drawn = l->OnFaderDrawSpring(s, dc, r); return !drawn; });
  return drawn;
}
bool COV_FaderListenerAccu::FireMayPage(COV_Sender& s, int step) {
  // Paging is allowed unless somebody objects: without listeners, or when the walk is dropped by
  // the busy flag, the answer stays true. The first refusal ends the walk.
  bool allow = true;
  Walk(OVF_EV_MAYPAGE, [&](COV_FaderListener* l) { allow = l->OnFaderMayPage(s, step); return allow; });
  return allow;
}
void COV_FaderListenerAccu::FirePaged(COV_Sender& s, int step) {
  Walk(OVF_EV_PAGED, [&](COV_FaderListener* l) { l->OnFaderPaged(s, step); return true; });
}
bool COV_FaderListenerAccu::FireWheel(COV_Sender& s, WPARAM w, POINT pt) {
  Walk(OVF_EV_WHEEL, [&](COV_FaderListener* l) { return l->OnFaderWheel(s, w, pt); });
  return false;
}

// --- rubber band ------------------------------------------------------------------------------

double AltFaderState::SpeedFor(int d) const {
  // The result equals (fullStretchSpeed * e) to the power (|d| - 3) / (width - 3), so speed grows
  // exponentially with the stretch. With width 103, full speed 100 and e = 1, a stretch of 3 gives
  // 1, 53 gives 10 and 103 gives 100.
  const double e = unitsPerPixel;
  const double q = (width - 3) * e;
  // Keeps the logarithm and the divisions below defined. The width is 0 until PrepareRubberBand
  // has measured the client area, and an empty value range makes e zero.
  if (e <= 0 || width <= 3 || fullStretchSpeed * e <= 0 || q == 0) return 0;
  const double k = std::log(fullStretchSpeed * e);
  const double speed = std::exp(std::fabs(d * e) * k / q) * (1.0 / std::exp(3 * k / q));
  // The exponential is positive for either direction, so the sign of the stretch is put back here.
  return d < 0 ? -speed : speed;
}

// --- the fader --------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(COV_Fader, COV_SimpleControl)

BEGIN_MESSAGE_MAP(COV_Fader, COVMemoryRCDrawer<COV_SimpleControl>)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
ON_MESSAGE(WM_SIZE, OnFaderSize)
ON_MESSAGE(WM_MOVE, OnFaderMove)
ON_MESSAGE(WM_KEYDOWN, OnFaderKeyDown)
ON_MESSAGE(WM_KEYUP, OnFaderKeyUp)
ON_MESSAGE(WM_GETDLGCODE, OnFaderDlgCode)
ON_MESSAGE(OVF_MSG_WHEEL, OnWheelMsg)
ON_MESSAGE(WM_TIMER, OnFaderTimer)
ON_MESSAGE(WM_ENABLE, OnFaderEnable)
ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChangedMsg)
ON_MESSAGE(WM_DESTROY, OnFaderDestroy)
END_MESSAGE_MAP()

COV_Fader::COV_Fader()
    : m_self(this),
      ValueProp(&m_self, [](COV_Fader& f) -> long { return f.GetValue(); },
                [](COV_Fader& f, const long& v) { f.PutValue(static_cast<int>(v)); }),
      MarkProp(&m_self, [](COV_Fader& f) -> long { return f.GetMarkValue(); },
               [](COV_Fader& f, const long& v) { f.PutMarkValue(static_cast<int>(v)); }),
      MinimumProp(&m_self, [](COV_Fader& f) -> long { return f.GetMinimum(); },
                  [](COV_Fader& f, const long& v) { f.PutMinimum(static_cast<int>(v)); }),
      MaximumProp(&m_self, [](COV_Fader& f) -> long { return f.GetMaximum(); },
                  [](COV_Fader& f, const long& v) { f.PutMaximum(static_cast<int>(v)); }),
      AltFaderProp(&m_self, [](COV_Fader& f) { return f.GetAltFaderState(); }, nullptr) {
  // The allocation can yield null instead of throwing, which is why the methods test m_pLook
  // before using it.
  m_pLook = new (std::nothrow) COV_FaderGUIBase();
  if (m_pLook != nullptr) {
    // The link runs both ways: the look hears the fader's property changes, and the fader hears
    // the look's events. The destructor has to undo both.
    COVPropertyChangedListenerAccu::AddListener(m_pLook, 0);
    m_pLook->AddListener(static_cast<COV_FaderGUIBaseListener*>(this), 0);
  }
  SetFlags(OVF_HORIZONTAL, 0);
}

COV_Fader::~COV_Fader() {
  // GetAltFaderState hands out shared pointers, so the state and its spring window may outlive the
  // fader. Without this removal the spring would call a destroyed listener.
  if (m_alt && m_alt->spring) m_alt->spring->PaintListeners::RemoveListener(this);
  if (m_pLook != nullptr) {
    // Both registrations are removed before the delete, so that neither list is left holding a
    // dead pointer while the base classes are torn down.
    COVPropertyChangedListenerAccu::RemoveListener(m_pLook);
    m_pLook->RemoveListener(static_cast<COV_FaderGUIBaseListener*>(this));
    delete m_pLook;
    m_pLook = nullptr;
  }
  m_alt.reset();
}

// The value notices go out like every property notice of the control: the
// control base's address and the dialog control identifier.
static COV_Sender PropertySenderOf(COV_Fader* fader) {
  return COV_Sender(static_cast<COV_ControlBase*>(fader),
                    fader->m_hWnd != nullptr ? static_cast<UINT>(fader->GetDlgCtrlID()) : 0);
}

// Goes through the property, whose setter is PutValue, so the change reaches the property
// listeners as well as the field.
void COV_Fader::SetValueProperty(int value) { ValueProp.Set(value); }
int COV_Fader::GetValue() const { return m_nValue; }
void COV_Fader::PutValue(int value) {
  // Stores the number as given; limiting it to the range is the task of SetValue and the other
  // callers.
  m_nValue = value;
  // Keeps the rubber band's fractional position in step with values set from elsewhere. It also
  // drops the fraction, which RubberBandStep therefore holds in a local variable and writes back.
  if ((GetFlags() & OVF_ALT_FADER) && m_alt) m_alt->position = value;
  COV_Sender s = PropertySenderOf(this);
  FirePropertyChanged(s, OVPC_FADER_VALUE);
  Repaint(false);
}
int COV_Fader::GetMarkValue() const { return m_nMark; }
void COV_Fader::PutMarkValue(int v) {
  m_nMark = v;
  COV_Sender s = PropertySenderOf(this);
  FirePropertyChanged(s, OVPC_FADER_MARK);
}
int COV_Fader::GetMinimum() const { return m_nMinimum; }
void COV_Fader::PutMinimum(int v) {
  m_nMinimum = v;
  COV_Sender s = PropertySenderOf(this);
  FirePropertyChanged(s, OVPC_FADER_MINIMUM);
}
int COV_Fader::GetMaximum() const { return m_nMaximum; }
void COV_Fader::PutMaximum(int v) {
  m_nMaximum = v;
  COV_Sender s = PropertySenderOf(this);
  FirePropertyChanged(s, OVPC_FADER_MAXIMUM);
}
AltFaderStatePtr COV_Fader::GetAltFaderState() const { return m_alt; }

unsigned char COV_Fader::GetLookAlpha() const { return m_pLook ? m_pLook->GetAlpha() : 255; }
void COV_Fader::SetLookAlpha(unsigned char a) {
  if (!m_pLook) return;
  m_pLook->SetAlpha(a);
  Repaint(false);
}

void COV_Fader::DrawInto(IOVMemoryRC* rc) {
  if (!m_pLook || !IsCreated()) return;
  if (GetState() & OVF_STATE_ENABLED)
    m_pLook->DrawNormal(rc, this);
  else
    m_pLook->DrawDisabled(rc, this);
}

void COV_Fader::Render(int) {
  RenderAtClientSize([this](IOVMemoryRC* rc) { DrawInto(rc); });
}

void COV_Fader::OnRoutedMouse(OVRoutedMouse& mouse, bool) { DeliverRoutedMouse(*this, mouse, true); }

// During a drag every point counts as a hit, so the drag goes on when the mouse leaves the
// control.
bool COV_Fader::HitTest(POINT pt) { return IsDragging() ? true : DrawerBase::HitTest(pt); }

bool COV_Fader::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                      const COVDesignerApplyInfo& info) {
  const auto* o = dynamic_cast<const COVFaderTemplate*>(record);
  if (o == nullptr) return false;
  // The window bits are adjusted for this one placement, so the work is done on a copy and the
  // template record stays usable for other controls.
  COVFaderTemplate copy = *o;
  ovcontrols::detail::TakeDesignerWindowBits(copy.options, info, OVF_OPT_SUBCLASS, OVF_OPT_CREATE, OVF_OPT_MOVEWINDOW);
  return ApplyOptions(parent, id, &copy, info.position, info.style);
}

bool COV_Fader::ApplyOptions(CWnd* parent, int id, const COVFaderTemplate* o, const RECT& r, DWORD windowStyle,
                             int maximum, int mark, int value) {
  if (parent == nullptr || o == nullptr) return false;
  // The order of the steps matters. The window comes first because Init may resize it and start a
  // timer on it, and the range, bitmap and thumb settings follow Init because Init resets some of
  // them, such as the minimum thumb size.
  if (o->options & OVF_OPT_SUBCLASS) {
    if (!ovcontrols::detail::SubclassDialogItem(*this, parent, id)) return false;
  }
  if (o->options & OVF_OPT_CREATE) {
    const DWORD style = windowStyle != 0 ? windowStyle : (WS_CHILD | WS_VISIBLE);
    // SS_NOTIFY makes a static control take part in mouse input; without it the clicks would fall
    // through to the parent.
    if (!Create(L"", style | SS_NOTIFY, r, parent, static_cast<UINT>(id))) return false;
  }
  if (o->options & OVF_OPT_MOVEWINDOW) {
    // The base must be named here: the fader's own SetPosition takes a value and two flags, and
    // would read r.left as a new slider value.
    COV_ControlBase::SetPosition(r.left, r.top);
    SetSize(r.right - r.left, r.bottom - r.top);
  }
  // Comes before the full structures: a structure set for slot 0 replaces the object changed here,
  // so when both bits are present the structure wins.
  if (o->options & OVF_OPT_PREGENERIC) SetGenericOffset(&o->genericOffset, static_cast<int>(o->genericType));
  if (o->options & OVF_OPT_PREGENERICSTRUCT) SetGenericOptions(&o->genericBackground, 0);
  if (o->options & OVF_OPT_PREGENERICSTRUCT_THUMB) SetGenericOptions(&o->genericThumb, 1);
  if (o->options & OVF_OPT_PREGENERICSTRUCT_INDICATOR) SetGenericOptions(&o->genericIndicator, 2);
  // Passes false for apply, so the control is marked as created and repainted once, at the end,
  // after the bitmaps are in place.
  if (o->options & OVF_OPT_INIT) Init(id, maximum, mark, value, parent, o->flags, o->extendedFlags, false);
  if (o->options & OVF_OPT_SETRANGE) SetRangeAndMark(0, maximum, mark);
  if (o->options & OVF_OPT_BKGDIB) SetBitmap(0, o->background, &o->backgroundPlacement);
  if (o->options & OVF_OPT_BKGDEF) SetBitmap(1, o->backgroundDefault, &o->backgroundDefaultPlacement);
  if (o->options & OVF_OPT_THUMBDIB) SetBitmap(2, o->thumb, &o->thumbPlacement);
  if (o->options & OVF_OPT_THUMBDEF) SetBitmap(3, o->thumbDefault, &o->thumbDefaultPlacement);
  if (o->options & OVF_OPT_THUMBDIS) SetBitmap(5, o->thumbDisabled, &o->thumbDisabledPlacement);
  if (o->options & OVF_OPT_THUMBMARGINS) SetThumbMargins(&o->thumbMargins);
  if (o->options & OVF_OPT_THUMBAREAS) SetThumbAreas(&o->thumbAreas);
  if (o->options & OVF_OPT_MINTHUMBSIZE) SetMinThumbSize(o->minThumbSize);
  if (o->options & OVF_OPT_POSITIONINDICATORDIB) SetBitmap(6, o->positionIndicator, &o->indicatorPlacement);
  MarkCreated();
  Repaint(true);
  return true;
}

void COV_Fader::Init(int id, int maximum, int mark, int value, CWnd* parent, DWORD flags, DWORD extendedFlags,
                     bool apply) {
  // Init can run again on a live control. It resets minimum, page size and minimum thumb size to
  // 0, 10 and 25, and takes value and mark unclamped, so the caller passes numbers that lie
  // between 0 and maximum.
  SetId(id);
  m_pParentWnd = parent;
  SetState(GetState() | OVF_STATE_THUMBSHOWN);
  SetFlags(flags, extendedFlags);
  m_nMaximum = maximum;
  m_nMinimum = 0;
  // HandleDoubleClick returns to this value when the fader stands on its mark, so a first double
  // click there goes back to the starting value.
  m_nSavedValue = value;
  SetValueProperty(value);
  m_nMark = mark;
  m_nPageSize = 10;
  if (m_pLook) m_pLook->SetMinThumbSize(25);
  if ((flags & OVF_SMALLCONTROL) && m_hWnd != nullptr) {
    RECT r{};
    GetWindowRect(&r);
    // Only the height is cut, to 10 pixels; a control that is already that low keeps its size.
    if (r.bottom - r.top > 10) SetSize(r.right - r.left, 10);
  }
  if (m_hWnd != nullptr) {
    // The timer drives InertStep every 30 ms. It is started only if the window exists by now, and
    // it is stopped when a later Init comes without the flag.
    if (flags & OVF_INERT_FADER)
      SetTimer(OVF_TIMER_INERT, 30, nullptr);
    else
      KillTimer(OVF_TIMER_INERT);
  }
  if (apply) {
    MarkCreated();
    Repaint(true);
  }
}

bool COV_Fader::InitWithBitmaps(int id, int maximum, int mark, int value, CWnd* parent, const COV_DIBBase* background,
                                const COV_DIBBase* thumb, DWORD flags, const RECT* placement, int cw, int ch,
                                DWORD extendedFlags, bool apply) {
  Init(id, maximum, mark, value, parent, flags, extendedFlags, apply);
  // One rectangle serves both bitmaps: it places the background and is also the origin of the
  // thumb cells. Without a placement it is empty.
  const RECT place = placement ? *placement : RECT{};
  if (background && !SetBitmap(0, background, &place)) return false;
  if (!thumb) return true;
  // These kinds of fader use the whole thumb bitmap as a single picture, so it is not cut into
  // cells.
  if (flags & (OVF_GADGETFADER | OVF_SMART_CONTROL)) return SetBitmap(2, thumb, &place);
  // The thumb bitmap is a strip of three equal cells for slots 2, 3 and 4, side by side when
  // horizontal and stacked when vertical. With cw = 20 and place.left = 0, the horizontal cells
  // span 0 to 20, 20 to 40 and 40 to 60.
  const int slots[3] = {2, 3, 4};
  for (int i = 0; i < 3; ++i) {
    RECT cell{place.left, place.top, place.left + cw, place.top + ch};
    if (flags & OVF_HORIZONTAL)
      OffsetRect(&cell, i * cw, 0);
    else
      OffsetRect(&cell, 0, i * ch);
    if (!SetBitmap(slots[i], thumb, &cell)) return false;
  }
  return true;
}

bool COV_Fader::InitWithResources(int id, int maximum, int mark, int value, CWnd* parent, UINT thumbId,
                                  UINT thumbDefaultId, UINT backgroundId, DWORD flags, UINT highlightId,
                                  UINT disabledId, DWORD extendedFlags, bool apply) {
  Init(id, maximum, mark, value, parent, flags, extendedFlags, apply);
  const std::pair<int, UINT> order[] = {{0, backgroundId}, {2, thumbId}, {3, thumbDefaultId}, {4, highlightId},
                                        {5, disabledId}};
  // A resource id of 0 means that the slot is not wanted. The first failure ends the loop, and
  // slots loaded before it stay loaded.
  for (const auto& [index, resource] : order)
    if (resource != 0 && !SetBitmapResource(index, resource)) return false;
  return true;
}

bool COV_Fader::SetBitmapResource(int index, UINT resourceId) {
  if (!m_pLook) return false;
  m_pLook->ReloadFaderBitmap(index, resourceId, this);
  // The control takes the size of its background, read back from the look after loading; an absent
  // or empty bitmap leaves the size alone.
  if (index == 0 && (GetFlags() & OVF_SIZEFROMBITMAP)) {
    COV_DIBPtr bg = m_pLook->GetBitmap(0);
    if (bg && bg->GetWidth() > 0) SetSize(bg->GetWidth(), bg->GetHeight());
  }
  Repaint(false);
  return true;
}

void COV_Fader::SetFlags(DWORD flags, DWORD extendedFlags) {
  // Both words are replaced as a whole, so a caller that wants to add one flag must pass the
  // current ones along with it.
  COV_ControlBase::SetFlags(flags);
  COV_ControlBase::SetExtendedFlags(extendedFlags);
  SetState(GetState() & ~OVF_STATE_CLEARED);
}

void COV_Fader::SetValue(int value, bool notify, bool force) {
  // A value set by the program is ignored while the user holds the thumb, so the two do not fight
  // over it. The code that runs inside a drag passes force.
  if ((IsDragging() && !force) || m_pLook == nullptr) return;
  // Clamps to the maximum first and to the minimum last, so the minimum wins if the limits ever
  // cross.
  const int v = std::max(std::min(value, m_nMaximum), m_nMinimum);
  // An unchanged value causes neither repaint nor notification. This also stops the echo when a
  // parent answers a notification by setting the same value again.
  if (v == m_nValue) return;
  SetValueProperty(v);
  if (m_hWnd != nullptr) Repaint(true);
  if (notify) ScrollNotification(kSB_THUMBPOSITION, 0);
}

void COV_Fader::SetPosition(int value, bool keepWhileDragging, bool notify) {
  // The flag is inverted on the way: keeping the thumb while dragging means not forcing the value.
  SetValue(value, notify, !keepWhileDragging);
}
// Stepping beyond an end stops at the limit through SetValue, and a step taken at the limit sends
// nothing.
void COV_Fader::Step(int delta) { SetValue(m_nValue + delta, true, false); }

bool COV_Fader::SetRange(int minimum, int maximum) {
  // An empty range is refused as well as a reversed one. SetRangeAndMark does not make this test.
  if (minimum >= maximum) return false;
  SetRangeAndMark(minimum, maximum, m_nMark);
  return true;
}

void COV_Fader::SetRangeAndMark(int minimum, int maximum, int mark) {
  MinimumProp.Set(minimum);
  MaximumProp.Set(maximum);
  // Limits are set before the mark is clamped to them. Only the mark is moved into the new range;
  // m_nValue is not touched here.
  MarkProp.Set(std::max(std::min(mark, maximum), minimum));
  if ((GetFlags() & OVF_ALT_FADER) && m_alt && m_alt->width > 0)
    m_alt->unitsPerPixel = (static_cast<double>(m_nMaximum) - m_nMinimum) / m_alt->width;
  Repaint(false);
}

bool COV_Fader::SetMarkValue(int mark) {
  // A mark outside the range is refused, where SetRangeAndMark would move it to the nearest limit.
  if (mark < m_nMinimum || mark > m_nMaximum) return false;
  if (mark != m_nMark) {
    MarkProp.Set(mark);
    Repaint(false);
  }
  return true;
}

// The answer is the previous page size, so a caller can restore it.
int COV_Fader::SetPageSize(int size) { return std::exchange(m_nPageSize, size); }

bool COV_Fader::HideThumb(bool hide) {
  // Read before the state changes, so the answer tells whether the thumb was hidden until now.
  const bool wasHidden = (GetState() & OVF_STATE_THUMBSHOWN) == 0;
  SetState(hide ? GetState() & ~OVF_STATE_THUMBSHOWN : GetState() | OVF_STATE_THUMBSHOWN);
  Repaint(false);
  return wasHidden;
}

bool COV_Fader::SetBitmap(int index, const COV_DIBBase* bitmap, const RECT* placement) {
  if (!m_pLook) return false;
  m_pLook->SetFaderBitmap(index, bitmap, placement, this);
  if (index == 0 && (GetFlags() & OVF_SIZEFROMBITMAP)) {
    COV_DIBPtr bg = m_pLook->GetBitmap(0);
    if (bg && bg->GetWidth() > 0) SetSize(bg->GetWidth(), bg->GetHeight());
  }
  Repaint(false);
  return true;
}

void COV_Fader::SetGenericOffset(const RECT* offset, int type) {
  if (!m_pLook) return;
  COVGenericOptionsPtr o = m_pLook->GetOptions(0);
  // Existing options are changed in place and keep their other fields; new ones are made only if
  // the look has none. A type of 0 or a null offset leaves that field as it is.
  if (!o) o = std::make_shared<tagsOVGUIGenericOptions>();
  if (type != 0) o->type = static_cast<SHORT>(type);
  if (offset) o->borders = *offset;
  m_pLook->SetOptions(0, o);
}

bool COV_Fader::SetGenericOptions(const tagsOVGUIGenericOptions* options, int which) {
  if (!m_pLook || !options || which < 0 || which > 2) return false;
  // The look receives its own copy, so the caller's structure need not outlive the call. As
  // ApplyOptions uses it, which is 0 for the background, 1 for the thumb and 2 for the indicator.
  m_pLook->SetOptions(which, std::make_shared<tagsOVGUIGenericOptions>(*options));
  return true;
}

void COV_Fader::SetThumbMargins(const RECT* m) {
  if (m_pLook && m) m_pLook->SetThumbMargins(*m, this);
}
void COV_Fader::SetThumbAreas(const RECT* a) {
  if (!a) return;
  // The rectangle is used as four strip thicknesses, not as an area: left, top, right and bottom
  // edge of the thumb, as ZoneAt reads them.
  m_zones[0] = a->left, m_zones[1] = a->top, m_zones[2] = a->right, m_zones[3] = a->bottom;
}
void COV_Fader::SetMinThumbSize(int s) {
  if (m_pLook) m_pLook->SetMinThumbSize(s);
}
void COV_Fader::SetThumbSize(int cx, int cy) {
  if (m_pLook) m_pLook->SetThumbSize(COVSize<int>(cx, cy));
}
void COV_Fader::SetThumbSizePercent(float p) {
  if (m_pLook) m_pLook->SetThumbSizePercent(p, this);
}
float COV_Fader::GetThumbSizePercent() const { return m_pLook ? m_pLook->GetThumbSizePercent() : -1.0f; }
RECT COV_Fader::GetThumbAreaMargins() const { return m_pLook ? m_pLook->GetThumbMargins() : RECT{}; }

bool COV_Fader::PrepareRubberBand(const RECT* margins, const double* speed) {
  // The state and its spring window are made once and kept. Later calls, such as those from
  // ScrollNotification, only refresh measurements and pictures.
  if (!m_alt) {
    m_alt = std::make_shared<AltFaderState>();
    if (!m_alt) return false;
    CWnd* owner = AfxGetMainWnd();
    if (owner == nullptr && m_hWnd != nullptr) owner = GetTopLevelParent();
    m_alt->spring = std::make_unique<COV_PerPixelAlphaWindow>(owner);
    if (m_alt->spring->m_hWnd != nullptr) {
      m_alt->spring->SetAlpha(254);
      // Must be the colour with which DrawSpring fills the window, because that fill is meant to
      // vanish and leave only the spring visible.
      m_alt->spring->SetColorKey(0xFF00FF);
      m_alt->spring->ShowWindow(SW_HIDE);
    }
  }
  if ((GetFlags() & OVF_ALT_FADER) == 0) return false;
  RECT client{};
  if (m_hWnd != nullptr) GetClientRect(&client);
  m_alt->width = client.right - client.left;
  if (!m_pLook) return false;
  if (m_alt->spring) m_alt->spring->PaintListeners::AddListener(this);
  if (margins) m_alt->margins = *margins;
  m_alt->fullStretchSpeed = speed ? *speed : m_alt->width;
  COV_DIBPtr thumb = m_pLook->GetBitmap(OVF_DIB_THUMB);
  if (!thumb || thumb->GetWidth() <= 0) return false;
  const int b = thumb->GetWidth(), h = thumb->GetHeight();
  const RECT& m = m_alt->margins;
  // Cuts the thumb picture into two end caps and a middle. A thumb 40 pixels wide with margins 8
  // and 10 gives 0 to 8, 8 to 30 and 30 to 40. The middle is left out when the margins meet or
  // overlap.
  if (m.left > 0) m_alt->left.CopyFrom(*thumb, RECT{0, 0, m.left, h});
  if (m.right > 0) m_alt->right.CopyFrom(*thumb, RECT{b - m.right, 0, b, h});
  if (b - m.right > m.left) m_alt->middle.CopyFrom(*thumb, RECT{m.left, 0, b - m.right, h});
  // Recomputed at each call because both the range and the client width may have changed since the
  // last one.
  m_alt->unitsPerPixel = m_alt->width > 0 ? (static_cast<double>(m_nMaximum) - m_nMinimum) / m_alt->width : 0;
  m_alt->position = m_nValue;
  return true;
}

void COV_Fader::ScrollNotification(int code, int mode) {
  // Without a parent from Init nothing goes out at all, not even to the listeners.
  if (m_pParentWnd == nullptr) return;
  const unsigned flags = GetFlags();
  const bool vertical = (flags & OVF_HORIZONTAL) == 0 || (flags & OVF_ALWAYS_VSCROLL) != 0;
  const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
  if (Messages() && m_pParentWnd->GetSafeHwnd() != nullptr) {
    // The message carries only 16 bits of the value: 70000 arrives as 4464. The listeners below
    // get the full number.
    const WPARAM w = MAKEWPARAM(static_cast<WORD>(code), static_cast<WORD>(GetMappedValue()));
    const LPARAM l = reinterpret_cast<LPARAM>(m_hWnd);
    // A sent message is handled by the parent before this call returns; a posted one waits in the
    // queue, and the value may have moved on by then.
    if (flags & OVF_SEND_MESSAGES)
      m_pParentWnd->SendMessage(message, w, l);
    else
      m_pParentWnd->PostMessage(message, w, l);
  }
  COV_Sender s = Sender();
  FireChanged(s, GetMappedValue(), vertical ? 0 : 1);
  // Mode 2 comes from HandleLButtonUp and marks the end of a drag; the release event goes out on
  // the horizontal route only.
  if (!vertical && mode == 2) FireReleased(s, GetMappedValue(), 1);
  if (flags & OVF_ALT_FADER) PrepareRubberBand(nullptr, nullptr);
}

void COV_Fader::Repaint(bool erase) {
  if (!IsCreated()) return;
  // The state bit holds back only the fader's own window invalidation. The look is still
  // invalidated and the drawing handler is still asked for an update.
  if ((GetState() & OVF_STATE_NOINVALIDATE) == 0 && m_hWnd != nullptr) InvalidateRect(nullptr, erase);
  if (m_pLook) m_pLook->Invalidate(this);
  RequestUpdateThroughHandler();
}

LRESULT COV_Fader::OnPaintMsg(WPARAM, LPARAM) {
  // Constructed before the handler is asked, because it validates the update region. Returning
  // without it would make Windows send WM_PAINT again and again.
  CPaintDC dc(this);
  if (PaintThroughHandler(&dc)) return 0;
  RECT client{};
  GetClientRect(&client);
  m_rc.SetSize(COVSize<int>(client.right, client.bottom));
  if (m_pLook && IsCreated()) {
    m_rc.BeginDraw(&dc);
    DrawInto(&m_rc);
    m_rc.EndDraw();
  }
  // The buffer is copied even if nothing was drawn into it on this pass.
  m_rc.BlitWith(&dc, client, 0, 255);
  return 0;
}

LRESULT COV_Fader::OnFaderSize(WPARAM w, LPARAM l) {
  const LRESULT r = OnSizeMsg(w, l);
  // A collapsed window reports 0 here; the drawing buffer keeps its last size then.
  if (m_pLook && LOWORD(l) >= 1 && HIWORD(l) >= 1) {
    const auto size = GetSize();
    m_rc.SetSize(COVSize<int>(size.cx, size.cy));
    m_pLook->Invalidate(this);
    Repaint(false);
  }
  return r;
}

LRESULT COV_Fader::OnFaderMove(WPARAM w, LPARAM l) {
  OVDrawerQuery q;
  if (QueryHandler(q)) {
    RECT r{};
    GetWindowRect(&r);
    // The handler works in the parent's client coordinates, so the screen rectangle is converted
    // before it is reported.
    if (CWnd* p = GetParent()) p->ScreenToClient(&r);
    FireDrawerRectChanged(this, r);
  }
  return OnMoveMsg(w, l);
}

void COV_Fader::HandleLButtonDown(UINT keys, POINT pt) {
  (void)keys;
  if (m_hWnd != nullptr) SetFocus();
  if (!m_pLook) return;
  const unsigned flags = GetFlags();
  if (InputAllowed()) {
    // Small and smart faders can be grabbed at any point; the others need a press on the thumb
    // itself.
    if (m_pLook->HitTestThumb(pt, this) || (flags & (OVF_SMALLCONTROL | OVF_SMART_CONTROL))) {
      if ((flags & OVF_ALT_FADER) && m_alt) {
        const RECT t = m_pLook->GetThumbRect();
        const RECT inner{t.left + m_alt->margins.left, t.top + m_alt->margins.top, t.right - m_alt->margins.right,
                         t.bottom - m_alt->margins.bottom};
        const bool inThumb = PtInRect(&t, pt) != 0;
        // The rubber band starts only from the thumb's rim. With a thumb from 100 to 140 and side
        // margins 8 and 10, a press at x = 104 stretches the band, while one at x = 115 starts an
        // ordinary drag.
        if (inThumb && PtInRect(&inner, pt) == 0) {
          m_alt->active = true;
          m_alt->thumbLeft = t.left;
          m_alt->thumbTop = t.top;
          m_alt->grabX = pt.x - t.left;
          m_alt->grabY = pt.y - t.top;
          if (m_hWnd != nullptr) SetTimer(OVF_TIMER_RUBBERBAND, 40, nullptr);
          // The first RubberBandStep multiplies the speed by the time since this press, so the
          // clock must start here.
          m_alt->timer.Restart();
        }
      }
      if (m_hWnd != nullptr) SetCapture();
      SetState(GetState() | OVF_STATE_DRAGGING);
      m_lastX = m_startX = pt.x;
      m_lastY = m_startY = pt.y;
      // The drag continues from the thumb's own position instead of jumping to the cursor, so the
      // point where the thumb was grabbed stays under the mouse.
      m_dragPos = m_pLook->GetThumbPosition();
      // ResizeThumb measures from this rectangle and the start point at every move, so rounding
      // does not add up during the drag.
      m_rcThumbStart = m_pLook->GetThumbRect();
    } else if (flags & OVF_POSITIONFADER) {
      SetValue(m_pLook->PositionToValue(pt, this), false, true);
    } else {
      PageClick(pt);
    }
  }
  if (Messages() && m_pParentWnd && m_pParentWnd->GetSafeHwnd())
    m_pParentWnd->PostMessage(OVF_MSG_MOUSEBUTTON, 1, GetId());
  COV_Sender s = Sender();
  FireMouseButton(s, 1, GetId());
}

void COV_Fader::HandleLButtonUp(UINT, POINT) {
  if (IsDragging() && InputAllowed()) {
    // The drag bit goes first. SetValue refuses unforced changes while it is set, so a listener or
    // parent correcting the value in reply to the notification below would otherwise be ignored.
    SetState(GetState() & ~OVF_STATE_DRAGGING);
    if (m_hWnd != nullptr && GetCapture() == this) ReleaseCapture();
    ScrollNotification(kSB_THUMBPOSITION, 2);
  }
  if (Messages() && m_pParentWnd && m_pParentWnd->GetSafeHwnd())
    m_pParentWnd->PostMessage(OVF_MSG_MOUSEBUTTON, 3, GetId());
  // Runs for any release of the left button, so the band is at rest even if the drag had already
  // been ended by a lost capture.
  if ((GetFlags() & OVF_ALT_FADER) && m_alt) {
    m_alt->active = false;
    m_alt->stretch = 0;
    m_alt->speed = 0;
    if (m_hWnd != nullptr) KillTimer(OVF_TIMER_RUBBERBAND);
    if (m_alt->spring && m_alt->spring->m_hWnd != nullptr) m_alt->spring->ShowWindow(SW_HIDE);
    Repaint(false);
  }
  COV_Sender s = Sender();
  FireMouseButton(s, 3, GetId());
}

int COV_Fader::ZoneAt(POINT pt) const {
  if (!m_pLook) return 0;
  const RECT t = m_pLook->GetThumbRect();
  // The strips overlap in the corners, where the lowest number wins: left 1, top 2, right 3,
  // bottom 4. A strip of thickness 0 is an empty rectangle and never matches.
  const RECT z[4] = {{t.left, t.top, t.left + m_zones[0], t.bottom},
                     {t.left, t.top, t.right, t.top + m_zones[1]},
                     {t.right - m_zones[2], t.top, t.right, t.bottom},
                     {t.left, t.bottom - m_zones[3], t.right, t.bottom}};
  for (int i = 0; i < 4; ++i)
    if (PtInRect(&z[i], pt)) return i + 1;
  return 0;
}

void COV_Fader::ResizeThumb(POINT pt) {
  const RECT& s = m_rcThumbStart;
  RECT r = s;
  const int m = m_pLook ? m_pLook->GetMinThumbSize() : 25;
  // Too short: the length becomes m around the same centre.
  auto fix = [m](LONG& start, LONG& end, bool) {
    // For 118 to 122 with m = 25 the start moves back by (118 + 25 - 122 + 1) / 2 = 11, which
    // gives 107 to 132.
    if (end - start >= m) return;
    start = start - (start + m - end + 1) / 2;
    end = start + m;
  };
  // The opposite edge moves by the same distance, so the thumb grows or shrinks around its centre.
  // A thumb from 100 to 140, gripped at 100 and pulled to 90, becomes 90 to 150.
  switch (m_nResizeZone) {
    case 1: r.left = pt.x + s.left - m_startX; r.right = s.right + m_startX - pt.x; fix(r.left, r.right, true); break;
    case 3: r.left = s.left + m_startX - pt.x; r.right = pt.x + s.right - m_startX; fix(r.left, r.right, false); break;
    case 2: r.top = pt.y + s.top - m_startY; r.bottom = s.bottom + m_startY - pt.y; fix(r.top, r.bottom, true); break;
    case 4: r.top = s.top + m_startY - pt.y; r.bottom = pt.y + s.bottom - m_startY; fix(r.top, r.bottom, false); break;
    default: return;
  }
  RECT client{};
  if (m_hWnd != nullptr) GetClientRect(&client);
  const RECT mg = GetThumbAreaMargins();
  const RECT area{client.left + mg.left, client.top + mg.top, client.right - mg.right, client.bottom - mg.bottom};
  // Clipping at one end of the track moves the centre of the thumb, and the value is derived from
  // that centre below. Resizing against an end can therefore change the value too.
  IntersectRect(&r, &r, &area);
  if (!m_pLook) return;
  m_pLook->SetThumbSize(COVSize<int>(r.right - r.left, r.bottom - r.top));
  const int v = m_pLook->PositionToValue(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, this);
  // Forced, because the drag bit is set during a resize. The notification is sent separately with
  // the tracking code, even if the value stayed the same.
  SetValue(v, false, true);
  ScrollNotification(kSB_THUMBTRACK, 0);
}

int COV_Fader::DragStep(UINT keys, POINT pt) {
  const unsigned flags = GetFlags();
  // These faders follow both axes: moving up counts like moving right, so a very small control can
  // still be dragged over a long way.
  const bool both = (flags & (OVF_SMALLCONTROL | OVF_SMART_CONTROL)) != 0;
  double delta;
  if (IsHorizontal()) {
    delta = pt.x - m_lastX;
    if (both) delta += m_lastY - pt.y;
  } else {
    delta = pt.y - m_lastY;
    if (both) delta += m_lastX - pt.x;
  }
  // The fraction survives because m_dragPos is a double: ten moves of one pixel with Shift held
  // shift the thumb by one pixel.
  if ((flags & OVF_SHIFTACCURACY) && (keys & MK_SHIFT)) delta /= 10.0;
  // This sum is not clamped, only its copy p is. After overshooting an end, the mouse has to come
  // back by the same distance before the thumb leaves it.
  m_dragPos += delta;
  m_lastX = pt.x;
  m_lastY = pt.y;
  // The track limits are read right after this, so they have to be brought up to date first.
  m_pLook->ComputeTrack(this);
  int p = static_cast<int>(m_dragPos);
  const int low = m_pLook->GetTrackStart(), high = m_pLook->GetTrackEnd();
  int code = kSB_THUMBTRACK;
  if (p > high) {
    p = high;
    // The codes follow the value, not the screen: SB_BOTTOM reports the maximum and SB_TOP the
    // minimum. On a vertical fader the maximum is at the upper end, so the two are swapped.
    code = IsHorizontal() ? kSB_BOTTOM : kSB_TOP;
  } else if (p < low) {
    p = low;
    code = IsHorizontal() ? kSB_TOP : kSB_BOTTOM;
  }
  m_pLook->SetThumbPosition(p);
  int v = m_nMaximum;
  // A track without length cannot be divided by; the value is then the maximum.
  if (high != low) {
    const double range = static_cast<double>(m_nMaximum) - m_nMinimum;
    const double frac = (static_cast<double>(p) - low) / (high - low);
    // With range 0 to 100 and a track from 10 to 210, a thumb at 60 is a quarter along: 25 when
    // horizontal, 75 when vertical, where values grow upwards.
    v = IsHorizontal() ? static_cast<int>(range * frac + m_nMinimum) : static_cast<int>(m_nMaximum - range * frac);
  }
  if (v != m_nValue) {
    if (flags & OVF_INERT_FADER) {
      m_nInertTarget = v;
      if (IsHorizontal()) InertStep();
    } else {
      // Goes straight to the property: p is already inside the track, and SetValue would refuse
      // the change during the drag unless forced. The caller sends the notification.
      SetValueProperty(v);
    }
  }
  return code;
}

void COV_Fader::HandleMouseMove(UINT keys, POINT pt) {
  const unsigned flags = GetFlags();
  if (!IsDragging() && InputAllowed() && (flags & OVF_ZOOMFADER)) {
    // Determined only while no drag runs, so the zone under the cursor before the press stays in
    // force until the button is released.
    m_nResizeZone = ZoneAt(pt);
    LPCWSTR cursor = (m_nResizeZone == 1 || m_nResizeZone == 3)   ? IDC_SIZEWE
                     : (m_nResizeZone == 2 || m_nResizeZone == 4) ? IDC_SIZENS
                                                                  : IDC_ARROW;
    ::SetCursor(LoadCursorW(nullptr, cursor));
  }
  if (IsDragging() && InputAllowed() && m_pLook) {
    if ((flags & OVF_ALT_FADER) && m_alt && m_alt->active) {
      m_alt->thumbLeft = m_pLook->GetThumbRect().left;
      // The distance between the cursor and the point where the thumb was grabbed. With the thumb
      // at 100, a grab at 4 and the cursor at 154 it is 50. The value itself is moved by the
      // timer, not here.
      m_alt->stretch = pt.x - m_alt->grabX - m_alt->thumbLeft;
      m_alt->speed = m_alt->SpeedFor(m_alt->stretch);
      PlaceSpring(true);
      Repaint(false);
      return;
    }
    if ((flags & OVF_ZOOMFADER) && m_nResizeZone != 0) {
      ResizeThumb(pt);
      Repaint(false);
      return;
    }
    const int code = DragStep(keys, pt);
    // Paints the new thumb position at once, before the parent or a listener starts possibly long
    // work on the notification.
    if ((flags & OVF_SYNCHRONDRAWING) && m_hWnd != nullptr)
      RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    ScrollNotification(code, 1);
    return;
  }
  if (COV_SimpleControl::IsHoverHelpOn()) RequestHoverHelp(pt);
}

void COV_Fader::PageClick(POINT pt) {
  // Both callers have checked m_pLook, which is used below without a test.
  int step = ShiftHeld() ? 1 : m_nPageSize;
  COV_Sender s = Sender();
  // The look receives the step by address, so it can set the direction as well as answer whether
  // there is anything to page. The listeners are asked only if it agrees.
  if (m_pLook->PageDirection(pt, &step, this) && FireMayPage(s, step)) Step(step);
  FirePaged(s, step);
}

void COV_Fader::HandleDoubleClick(UINT, POINT pt) {
  if (!InputAllowed() || !m_pLook) return;
  const unsigned flags = GetFlags();
  const bool anywhere = (flags & (OVF_SMALLCONTROL | OVF_SMART_CONTROL)) != 0;
  if (!anywhere && !m_pLook->HitTestThumb(pt, this)) {
    // Windows delivers the second of two quick presses as a double click. Treating it as a page
    // click lets fast clicking beside the thumb page each time.
    PageClick(pt);
    return;
  }
  if (flags & OVF_NO_DEFAULT_VALUE_VIA_DBL_CLICK) return;
  int target;
  // Toggles between the mark and the last other value: at 70 with mark 50 the first double click
  // goes to 50 and the next one back to 70.
  if (m_nValue != m_nMark) {
    m_nSavedValue = m_nValue;
    target = m_nMark;
  } else {
    target = m_nSavedValue;
  }
  SetValue(target, true, false);
}

void COV_Fader::HandleRButtonDown(UINT, POINT) {
  if (m_hWnd != nullptr) SetFocus();
  COV_Sender s = Sender();
  FireRButtonDown(s, GetId(), GetMappedValue());
}

void COV_Fader::HandleRButtonUp(UINT, POINT) {
  // A right button release also ends a left drag. The notification carries mode 0, so no release
  // event follows it.
  if (IsDragging() && InputAllowed()) {
    SetState(GetState() & ~OVF_STATE_DRAGGING);
    if (m_hWnd != nullptr && GetCapture() == this) ReleaseCapture();
    ScrollNotification(kSB_THUMBPOSITION, 0);
  }
  if ((GetFlags() & OVF_INPUT_NOTIFICATION) && Messages() && m_hWnd != nullptr)
    if (CWnd* p = GetParent()) p->SendMessage(OVF_MSG_RBUTTONUP, static_cast<WPARAM>(GetId()), GetMappedValue());
  COV_Sender s = Sender();
  FireRButtonUp(s, GetId(), GetMappedValue());
}

void COV_Fader::InertStep() {
  if (m_nInertTarget == m_nValue) return;
  // Covers a tenth of the remaining way: from 0 to 100 the values run 10, 19, 27 and so on. Once
  // the gap is below 10 the division gives 0, and the target is taken directly so that the motion
  // ends.
  const int step = (m_nInertTarget - m_nValue) / 10;
  m_nValue = step == 0 ? m_nInertTarget : m_nValue + step;
  ScrollNotification(kSB_THUMBPOSITION, 0);
}

void COV_Fader::RubberBandStep() {
  if (!m_alt || !m_alt->active || !m_pLook) return;
  const double dt = static_cast<double>(m_alt->timer.Lap());
  m_alt->timer.Restart();
  // The cursor is polled because no mouse moves arrive while the user holds the stretched band
  // still, yet the value must keep running.
  POINT cursor{};
  GetCursorPos(&cursor);
  if (m_hWnd != nullptr) ScreenToClient(&cursor);
  m_alt->thumbLeft = m_pLook->GetThumbRect().left;
  m_alt->stretch = cursor.x - m_alt->grabX - m_alt->thumbLeft;
  m_alt->speed = m_alt->SpeedFor(m_alt->stretch);
  // The position is a double, so slow speeds add up. At 0.4 per tick it runs 10, 10.4, 10.8, 11.2,
  // and the value changes at the third tick.
  double pos = std::clamp(m_alt->position + m_alt->speed * dt, static_cast<double>(m_nMinimum),
                          static_cast<double>(m_nMaximum));
  m_alt->position = pos;
  // PutValue, reached from here, cuts m_alt->position to the integer. The local copy pos keeps the
  // fraction until it is written back at the end.
  SetValue(static_cast<int>(pos), false, true);
  m_alt->unitsPerPixel = m_alt->width > 0 ? (static_cast<double>(m_nMaximum) - m_nMinimum) / m_alt->width : 0;
  // Only moves the spring window; showing it is left to the first mouse move of the stretch.
  PlaceSpring(false);
  ScrollNotification(kSB_THUMBTRACK, 0);
  m_alt->position = pos;  // the notification re-prepared the state with the integer value
}

LRESULT COV_Fader::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP:
      return OnMouseMsgDispatch(message, wParam, lParam);
    case kTBM_GETPOS: case kTBM_GETRANGEMIN: case kTBM_GETRANGEMAX: case kTBM_SETPOS: case kTBM_SETRANGE:
    case kTBM_SETPAGESIZE: case kTBM_GETPAGESIZE:
      if (GetFlags() & OVF_ACCEPT_TBMESSAGES) {
        // OnTrackBarMsg has no message parameter and reads the number from this member.
        m_currentMessage = message;
        return OnTrackBarMsg(wParam, lParam);
      }
      break;
    default: break;
  }
  return DrawerBase::WindowProc(message, wParam, lParam);
}

LRESULT COV_Fader::OnMouseMsgDispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT pt = PointOf(lParam);
  const UINT keys = static_cast<UINT>(wParam);
  int kind = -1, button = 0;
  bool offer = false;
  switch (message) {
    // During a drag moves are not offered to the routing, so another receiver cannot take the
    // mouse away in the middle of it.
    case WM_MOUSEMOVE: kind = OVRM_MOVE; offer = !IsDragging(); break;
    case WM_LBUTTONDOWN: kind = OVRM_BUTTONDOWN; button = 1; offer = !IsDragging(); break;
    case WM_LBUTTONUP: kind = OVRM_BUTTONUP; button = 1; offer = !IsDragging(); break;
    case WM_LBUTTONDBLCLK: kind = OVRM_DBLCLK; button = 1; offer = true; break;
    case WM_RBUTTONDOWN: kind = OVRM_BUTTONDOWN; button = 2; offer = (GetState() & OVF_STATE_RCAPTURE) == 0; break;
    case WM_RBUTTONUP: kind = OVRM_BUTTONUP; button = 2; offer = true; break;
    default: break;
  }
  // Once the routing has taken the message, neither the handlers below nor the base class see it.
  if (offer && RouteMouseMessage(kind, keys, pt, button)) return 0;
  LRESULT result = 0;
  switch (message) {
    case WM_LBUTTONDOWN:
      HandleLButtonDown(keys, pt);
      result = DrawerBase::WindowProc(message, wParam, lParam);
      if ((GetFlags() & OVF_ZOOMFADER) && InputAllowed()) {
        const int zone = ZoneAt(pt);
        ::SetCursor(LoadCursorW(nullptr, (zone == 1 || zone == 3) ? IDC_SIZEWE
                                         : (zone == 2 || zone == 4) ? IDC_SIZENS
                                                                    : IDC_ARROW));
      }
      break;
    case WM_LBUTTONUP: HandleLButtonUp(keys, pt); break;
    case WM_LBUTTONDBLCLK: HandleDoubleClick(keys, pt); break;
    case WM_MOUSEMOVE:
      result = DrawerBase::WindowProc(message, wParam, lParam);
      HandleMouseMove(keys, pt);
      break;
    case WM_RBUTTONDOWN:
      HandleRButtonDown(keys, pt);
      result = DrawerBase::WindowProc(message, wParam, lParam);
      break;
    case WM_RBUTTONUP: HandleRButtonUp(keys, pt); break;
    default: break;
  }
  return result;
}

LRESULT COV_Fader::OnFaderKeyDown(WPARAM wParam, LPARAM lParam) {
  const unsigned flags = GetFlags();
  if (flags & OVF_INPUT_NOTIFICATION) {
    // Bit 30 of lParam says that the key was already down. With OVF_INPUT_NOTIFICATION a held
    // arrow key therefore makes one step; without it the steps repeat.
    if (HIWORD(lParam) & 0x4000) return 0;  // auto-repeat: swallowed completely
    if (Messages())
      if (CWnd* p = GetParent()) p->SendMessage(WM_KEYDOWN, wParam, lParam);
    COV_Sender s = Sender();
    FireKeyDown(s, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
  }
  switch (wParam) {
    // Left and down lower the value, right and up raise it, whichever way the fader lies.
    case VK_LEFT: case VK_DOWN: Step(-1); break;
    case VK_RIGHT: case VK_UP: Step(1); break;
    default: break;
  }
  return Default();
}

LRESULT COV_Fader::OnFaderKeyUp(WPARAM wParam, LPARAM lParam) {
  if (GetFlags() & OVF_INPUT_NOTIFICATION) {
    if (Messages())
      if (CWnd* p = GetParent()) p->SendMessage(WM_KEYUP, wParam, lParam);
    COV_Sender s = Sender();
    FireKeyUp(s, static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
  }
  return Default();
}

// Without this answer a dialog would use the arrow keys to move the focus, and OnFaderKeyDown
// would not receive them.
LRESULT COV_Fader::OnFaderDlgCode(WPARAM, LPARAM) { return DLGC_WANTARROWS; }

LRESULT COV_Fader::OnWheelMsg(WPARAM wParam, LPARAM) {
  // An unsigned word, so the direction is read from its top bit below. The size of the delta is
  // not used: each message makes one step of 10, or of 1 with Shift.
  const WORD delta = LOWORD(wParam);
  if (delta == 0) return 1;
  POINT cursor{};
  GetCursorPos(&cursor);
  COV_Sender s = Sender();
  FireWheel(s, wParam, cursor);
  int step = ShiftHeld() ? 1 : 10;
  if (delta & 0x8000) step = -step;
  Step(step);
  return 1;
}

LRESULT COV_Fader::OnFaderTimer(WPARAM wParam, LPARAM lParam) {
  if (wParam == OVF_TIMER_RUBBERBAND) RubberBandStep();
  if (wParam == OVF_TIMER_INERT && (GetFlags() & OVF_INERT_FADER)) InertStep();
  return OnTimerMsg(wParam, lParam);
}

LRESULT COV_Fader::OnFaderEnable(WPARAM wParam, LPARAM lParam) {
  const LRESULT r = OnEnableMsg(wParam, lParam);
  const bool had = (GetFlags() & OVF_DISABLE_USERINPUT) != 0;
  const unsigned flags = wParam ? GetFlags() & ~OVF_DISABLE_USERINPUT : GetFlags() | OVF_DISABLE_USERINPUT;
  // The enabled state is mirrored in the flag word. Calling the base directly changes that word
  // alone, without passing any extended flags.
  COV_ControlBase::SetFlags(flags);
  // Skipped only when an enabled fader is enabled again, where nothing visible changes.
  if (had || (flags & OVF_DISABLE_USERINPUT)) Repaint(false);
  return r;
}

LRESULT COV_Fader::OnCaptureChangedMsg(WPARAM, LPARAM) {
  // The capture can also be taken by another window, with no button release to follow. Clearing
  // the bit here keeps later mouse moves from dragging on.
  SetState(GetState() & ~OVF_STATE_DRAGGING);
  return 0;
}

LRESULT COV_Fader::OnFaderDestroy(WPARAM, LPARAM) {
  SetState(GetState() & ~OVF_STATE_CLEARED);
  KillTimer(OVF_TIMER_INERT);
  KillTimer(OVF_TIMER_RUBBERBAND);
  // Must come before RemoveAll, since the receivers of this notice are in the list that is emptied
  // next.
  FireDrawerDestroyed(this);
  COVMemoryRCDrawerListenerAccu::RemoveAll();
  return Default();
}

LRESULT COV_Fader::OnTrackBarMsg(WPARAM, LPARAM lParam) {
  switch (m_currentMessage) {
    case kTBM_GETPOS: return GetMappedValue();
    case kTBM_GETRANGEMIN: return m_nMinimum;
    case kTBM_GETRANGEMAX: return m_nMaximum;
    // Notifies like a user action and, being unforced, has no effect while the thumb is dragged.
    case kTBM_SETPOS: SetValue(static_cast<int>(lParam), true, false); return 1;
    case kTBM_SETRANGE:
      // Both halves are signed: 0x0064FFF6 sets -10 to 100. The shift is done on a signed 32-bit
      // number so that a negative maximum keeps its sign.
      SetRange(static_cast<short>(LOWORD(lParam)), static_cast<int>(static_cast<int32_t>(lParam) >> 16));
      return 1;
    case kTBM_SETPAGESIZE: SetPageSize(static_cast<int>(lParam)); return 1;
    case kTBM_GETPAGESIZE: return m_nPageSize;
    default: return 0;
  }
}

RECT COV_Fader::SpringWindowRect(const RECT& t, int g, int u, int wL, int wR, bool layered, bool* onLeft) {
  RECT r{0, t.top, 0, t.bottom};
  // t and the cursor u are in screen coordinates, g is the grab offset inside the thumb. With a
  // layered window, thumb left 100, g = 4, u = 54 and wL = 8 the spring spans 50 to 108: from the
  // pulled cap to the inner edge of the cap's resting place.
  if (u < t.left + g) {
    r.left = u - g;
    r.right = r.left + (layered ? t.left + wL - (u - g) : wL + g);
    if (onLeft) *onLeft = true;
  } else if (u > t.left + g) {
    // The mirror case: thumb 100 to 140, g = 34, u = 174 and wR = 10 give 130 to 180 when layered.
    // The right end lies where the thumb's edge would be if the thumb had followed the cursor.
    r.left = layered ? t.right - wR : u - wR;
    r.right = r.left + (layered ? u - g - t.left + wR : wR - g - t.left + t.right);
    if (onLeft) *onLeft = false;
  } else {
    // The cursor is exactly at the grab point, so there is no stretch; PlaceSpring takes the empty
    // rectangle as a sign to leave the window as it is.
    return RECT{};
  }
  return r;
}

void COV_Fader::PlaceSpring(bool show) {
  if (!m_alt || !m_alt->spring || m_alt->spring->m_hWnd == nullptr || !m_pLook || m_hWnd == nullptr) return;
  RECT t = m_pLook->GetThumbRect();
  ClientToScreen(&t);
  POINT cursor{};
  GetCursorPos(&cursor);
  const int wL = m_alt->left.GetWidth(), wR = m_alt->right.GetWidth();  // -1 when missing
  bool onLeft = m_alt->springOnLeft;
  const RECT r = SpringWindowRect(t, m_alt->grabX, cursor.x, wL, wR, m_alt->spring->IsLayeringAvailable(), &onLeft);
  if (r.right <= r.left) return;
  m_alt->springOnLeft = onLeft;
  // The window must not be activated, or the fader would lose the focus in the middle of the drag.
  m_alt->spring->SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              SWP_NOACTIVATE | SWP_NOZORDER | (show ? SWP_SHOWWINDOW : 0));
  m_alt->spring->Redraw();
}

void COV_Fader::DrawSpring(CDC* dc, int W, int H, bool layered) {
  if (dc == nullptr || !m_alt) return;
  dc->FillSolidRect(0, 0, W, H, 0xFF00FF);
  if (!layered) return;
  // A missing cap reports a width of -1, which would shift the coordinates below by one pixel.
  const int wL = std::max(0, static_cast<int>(m_alt->left.GetWidth()));
  const int wR = std::max(0, static_cast<int>(m_alt->right.GetWidth()));
  const bool left = m_alt->springOnLeft;
  const RECT area = left ? RECT{wL, 0, W + wL, H} : RECT{0, 0, W - wR, H};
  COV_Sender s = Sender();
  if (FireDrawSpring(s, dc, area)) return;
  const int x0 = left ? wL : 0;
  const int x1 = left ? W : W - wR - 3;
  if (left) {
    dc->FillSolidRect(wL, 2, 3, H - 4, 0);
    dc->FillSolidRect(W - 3, 2, 3, H - 4, 0);
  } else {
    dc->FillSolidRect(0, 2, 3, H - 4, 0);
    dc->FillSolidRect(W - wR - 3, 2, 3, H - 4, 0);
  }
  CPen pen;
  pen.CreatePen(PS_SOLID, 1, static_cast<COLORREF>(0));
  CPen* old = dc->SelectObject(&pen);
  // The zigzag has 50 points at any length, so its teeth widen as the band is pulled: a span of
  // 250 pixels puts them 5 apart. If the bars leave no room, the step is not positive and no line
  // is drawn.
  const double step = (x1 - x0) / 50.0;
  dc->MoveTo(x0, 3);
  for (int i = 0; step > 0 && i * step < x1 - x0; ++i) dc->LineTo(x0 + static_cast<int>(i * step), (i % 2 == 0) ? H - 3 : 3);
  // The pen must be out of the device context before its destructor deletes it at the end of the
  // method.
  dc->SelectObject(old);
}

void COV_Fader::OnPaint(CDC* dc, const RECT& client, bool& painted) {
  // The spring lies over the fader, so the fader is brought up to date before the spring is
  // painted.
  if (m_hWnd != nullptr) RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  const bool layered = m_alt && m_alt->spring && m_alt->spring->IsLayeringAvailable();
  DrawSpring(dc, client.right - client.left, client.bottom - client.top, layered);
  painted = true;
}

void COV_Fader::OnPaintDone(CDC* dc, const RECT& client) {
  if (m_hWnd != nullptr) RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
  if (!m_alt || dc == nullptr) return;
  // The pulled cap is painted last, over the spring, at the end that follows the cursor: the left
  // edge when pulled left, the right edge otherwise.
  if (m_alt->springOnLeft) {
    if (m_alt->left.GetWidth() > 0) m_alt->left.DrawAt(dc->GetSafeHdc(), 0, 0, SRCCOPY, 255);
  } else if (m_alt->right.GetWidth() > 0) {
    m_alt->right.DrawAt(dc->GetSafeHdc(), client.right - m_alt->right.GetWidth(), 0, SRCCOPY, 255);
  }
}
