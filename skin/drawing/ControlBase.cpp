/*
 * Keeps the common attributes of a skinned control in one separately allocated record and offers
 * them as properties. A property calls the matching getter or setter; most setters store the value
 * and then report a property code to the listeners through Notify. Derived classes can override
 * accessors, as COV_BeautyDialog does for position and size, and the properties follow. Without a
 * record the getters return fixed defaults and the setters store nothing. AdaptToDpi uses the same
 * path to scale position and size.
 */
#include "skin/drawing/ControlBase.h"

#include "platform/win32/system/MulDiv.h"

#include <new>

#include "platform/mfc/Wnd.h"
#include "platform/win32/user/Paint.h"
#include "skin/drawing/SkinServices.h"

namespace {

using CB = COV_ControlBase;

// Scales from 96 dpi, rounding to the nearest integer: 15 at 120 dpi is 18.75 and gives 19.
int MulDiv96(int value, int dpi) { return ::MulDiv(value, dpi, 96); }

}  // namespace

// The lambdas capture nothing and receive the owner as an argument, so they reach it through
// m_owner. They call accessors instead of reading the record, which keeps overrides in effect. A
// null setter, as for Created and LookFlag, marks a property without a write path. The record is
// allocated without throwing, which is why the accessors test m_attr.
COV_ControlBase::COV_ControlBase()
    : m_owner(this),
      Id(&m_owner, [](CB& o) { return static_cast<unsigned>(o.GetId()); },
         [](CB& o, const unsigned& v) { o.SetId(static_cast<int>(v)); }),
      Created(&m_owner, [](CB& o) { return o.IsCreated(); }, nullptr),
      IntAttribute(&m_owner, [](CB& o) { return o.GetIntAttribute(); },
                   [](CB& o, const int& v) { o.SetIntAttribute(v); }),
      Text(&m_owner, [](CB& o) { return o.GetText(); }, [](CB& o, const CString& v) { o.SetText(v); }),
      ExtendedFlags(&m_owner, [](CB& o) { return o.GetExtendedFlags(); },
                    [](CB& o, const unsigned& v) { o.SetExtendedFlags(v); }),
      Flags(&m_owner, [](CB& o) { return o.GetFlags(); }, [](CB& o, const unsigned& v) { o.SetFlags(v); }),
      Style(&m_owner, [](CB& o) { return o.GetStyle(); }, [](CB& o, const unsigned& v) { o.SetStyle(v); }),
      State(&m_owner, [](CB& o) { return o.GetState(); }, [](CB& o, const unsigned& v) { o.SetState(v); }),
      DpiAdaptation(&m_owner, [](CB& o) { return o.GetDpiAdaptation(); },
                    [](CB& o, const int& v) { o.SetDpiAdaptation(v); }),
      Position(&m_owner, [](CB& o) { return o.GetPosition(); },
               [](CB& o, const PointI& v) { o.SetPosition(v.x, v.y); }),
      Rect(&m_owner, [](CB& o) { return o.GetRect(); },
           [](CB& o, const RectI& v) { o.SetRect(v.left, v.top, v.right, v.bottom); }),
      Size(&m_owner, [](CB& o) { return o.GetSize(); }, [](CB& o, const SizeI& v) { o.SetSize(v.cx, v.cy); }),
      LookFlag(&m_owner, [](CB& o) { return o.GetLookFlag(); }, nullptr),
      Visibility(&m_owner, [](CB& o) { return o.GetVisibility(); },
                 [](CB& o, const EVisibility& v) { o.SetVisibility(v); }),
      LookAlpha(&m_owner, [](CB& o) { return o.GetLookAlpha(); },
                [](CB& o, const unsigned char& v) { o.SetLookAlpha(v); }),
      LookColor(&m_owner, [](CB& o) { return o.GetLookColor(); },
                [](CB& o, const ColorS& v) { o.SetLookColor(v); }),
      LookText(&m_owner, [](CB& o) { return o.GetLookText(); },
               [](CB& o, const CString& v) { o.SetLookText(v); }),
      LookColor2(&m_owner, [](CB& o) { return o.GetLookColor2(); },
                 [](CB& o, const ColorS& v) { o.SetLookColor2(v); }),
      LookRect(&m_owner, [](CB& o) { return o.GetLookRect(); }, [](CB& o, const RectI& v) { o.SetLookRect(v); }),
      LookValue(&m_owner, [](CB& o) { return o.GetLookValue(); },
                [](CB& o, const unsigned& v) { o.SetLookValue(v); }),
      LookInt(&m_owner, [](CB& o) { return o.GetLookInt(); }, [](CB& o, const int& v) { o.SetLookInt(v); }),
      m_attr(new (std::nothrow) Attributes) {}

COV_ControlBase::~COV_ControlBase() = default;

// Names this object as the sender; the code tells listeners which property to read again.
void COV_ControlBase::Notify(int code) {
  COV_Sender sender(this, 0);
  FirePropertyChanged(sender, code);
}

void COV_ControlBase::Redraw() {
  // The class is not a window itself, so this cross-casts to the CWnd that a derived object may
  // also inherit from. Without one, or before its handle exists, nothing happens. RDW_UPDATENOW
  // makes the painting finish before the call returns.
  if (auto* wnd = dynamic_cast<CWnd*>(this); wnd != nullptr && wnd->m_hWnd != nullptr)
    RedrawWindow(wnd->m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

EVisibility COV_ControlBase::GetVisibility() const { return m_attr ? m_attr->visibility : OV_VISIBLE; }
// Notifies even when the value is unchanged or there is no record to store it, unlike SetState.
void COV_ControlBase::SetVisibility(EVisibility visibility) {
  if (m_attr) m_attr->visibility = visibility;
  Notify(OVPC_VISIBILITY);
}
int COV_ControlBase::GetIntAttribute() const { return m_attr ? m_attr->intAttribute : 1; }
// Changes silently; no listener hears of it.
void COV_ControlBase::SetIntAttribute(int value) {
  if (m_attr) m_attr->intAttribute = value;
}
int COV_ControlBase::GetDpiAdaptation() const { return m_attr ? m_attr->dpiAdaptation : 0; }
void COV_ControlBase::SetDpiAdaptation(int value) {
  if (m_attr) m_attr->dpiAdaptation = value;
}
// Marks the object as created and gives the auxiliary value its fallback. There -1 means not set,
// so a value chosen earlier survives.
void COV_ControlBase::MarkCreated() {
  if (!m_attr) return;
  m_attr->created = 1;
  if (m_attr->auxValue == -1) m_attr->auxValue = m_attr->id;
}
int COV_ControlBase::GetId() const { return m_attr ? m_attr->id : -1; }
void COV_ControlBase::SetId(int id) {
  if (!m_attr) return;
  m_attr->id = id;
  // Only the first identifier is copied: with the auxiliary value at -1, SetId(5) makes it 5, and
  // a later SetId(7) leaves it at 5.
  if (m_attr->auxValue == -1) m_attr->auxValue = id;
}
// Without a record the object counts as created.
int COV_ControlBase::IsCreated() const { return m_attr ? m_attr->created : 1; }
CString COV_ControlBase::GetText() const { return m_attr ? m_attr->text : CString(); }
void COV_ControlBase::SetText(const CString& text) {
  if (m_attr) m_attr->text = text;
  Notify(OVPC_TEXT);
}
unsigned COV_ControlBase::GetFlags() const { return m_attr ? m_attr->flags : 0; }
void COV_ControlBase::SetFlags(unsigned flags) {
  if (m_attr) m_attr->flags = flags;
  Notify(OVPC_FLAGS);
}
unsigned COV_ControlBase::GetExtendedFlags() const { return m_attr ? m_attr->extendedFlags : 0; }
void COV_ControlBase::SetExtendedFlags(unsigned flags) {
  if (m_attr) m_attr->extendedFlags = flags;
  Notify(OVPC_EXTENDEDFLAGS);
}
unsigned COV_ControlBase::GetStyle() const { return m_attr ? m_attr->style : 0; }
void COV_ControlBase::SetStyle(unsigned style) {
  if (m_attr) m_attr->style = style;
  Notify(OVPC_STYLE);
}
unsigned COV_ControlBase::GetState() const { return m_attr ? m_attr->state : 1; }
void COV_ControlBase::SetState(unsigned state) {
  // An unchanged state ends here without a notification, so a listener that writes the same state
  // back does not start another round.
  if (!m_attr || m_attr->state == state) return;
  m_attr->state = state;
  Notify(OVPC_STATE);
}
COV_ControlBase::PointI COV_ControlBase::GetPosition() const { return m_attr ? m_attr->position : PointI(); }
void COV_ControlBase::SetPosition(int x, int y) {
  // Position, size and rectangle are separate fields. Setting one does not update the others, and
  // each reports its own code.
  if (m_attr) m_attr->position = PointI(x, y);
  Notify(OVPC_POSITION);
}
COV_ControlBase::SizeI COV_ControlBase::GetSize() const { return m_attr ? m_attr->size : SizeI(); }
void COV_ControlBase::SetSize(int cx, int cy) {
  if (m_attr) m_attr->size = SizeI(cx, cy);
  Notify(OVPC_SIZE);
}
COV_ControlBase::RectI COV_ControlBase::GetRect() const { return m_attr ? m_attr->rect : RectI(); }
void COV_ControlBase::SetRect(int left, int top, int right, int bottom) {
  if (m_attr) m_attr->rect = RectI(left, top, right, bottom);
  Notify(OVPC_RECT);
}
int COV_ControlBase::GetAuxValue() const { return m_attr ? m_attr->auxValue : -1; }
void COV_ControlBase::SetAuxValue(int value) {
  // Storing -1 makes the value unset again, so the next SetId or MarkCreated fills it from the
  // identifier.
  if (m_attr) m_attr->auxValue = value;
}

// Scales the current position and size in place and keeps no mark of having done so. Call it once
// per layout: at 144 dpi a width of 100 becomes 150, and a second call would make it 225.
void COV_ControlBase::AdaptToDpi(unsigned flags) {
  // Zero switches scaling off, which is also the answer without a record.
  if (GetDpiAdaptation() == 0) return;
  int dpiX = 96, dpiY = 96;
  GetFrameworkDpi(&dpiX, &dpiY);
  if (dpiX == 96 && dpiY == 96) return;
  const PointI p = GetPosition();
  // Written through the property, so an overriding SetPosition can move a real window.
  Position.Set(PointI(MulDiv96(p.x, dpiX), MulDiv96(p.y, dpiY)));
  SizeI s = GetSize();
  // An empty size is left alone, but the position has already been scaled by then.
  if (s.cx < 1 || s.cy < 1) return;
  s.cx = MulDiv96(s.cx, dpiX);
  // Bit 0x1 keeps the height, for controls whose height must not grow. At 144 dpi 200 x 21 becomes
  // 300 x 32, or 300 x 21 with the bit set.
  if ((flags & 0x1) == 0) s.cy = MulDiv96(s.cy, dpiY);
  Size.Set(s);
}
