/*
 * Draws a rotary knob in three ways: a fill or picture with a needle, a picture with a swept
 * indicator and a turning part, or one frame out of a sheet. Each look has its own record with a
 * prepared bit. Value changes and many setters clear that bit, and a completed draw sets it. While
 * it is set and the target is a buffered one with bits, drawing returns early and the buffered
 * picture stays. The first two looks turn the knob's value into degrees through KnobAngle, the
 * third into a fraction of its range.
 */
#include "skin/treelist/KnobLook.h"

#include <algorithm>
#include <cmath>

#include "platform/win32/gdi/Regions.h"
#include "skin/controls/Knob.h"

namespace {
// Set once the picture has been drawn from the current values; a cleared bit forces the next draw.
constexpr unsigned kPrepared = 0x1;
// DrawNormal sets it and DrawDisabled clears it; the base look's highlighted and pressed drawing
// keep what the last of those two left.
constexpr unsigned kNeedle = 0x2;
// Has two roles in the base look: as the knob colour it means no fill, so the bitmap is drawn
// instead, and in a bitmap without 32 bits it marks the transparent pixels. Red and blue are
// equal, so the byte order of the colour does not matter.
constexpr COLORREF kMagenta = 0xFF00FF;

bool HasPixels(const COV_DIBPtr& dib) { return dib && !dib->IsEmpty() && dib->GetWidth() > 0; }

// Rounded half away from zero.
LONG RoundAway(double v) { return static_cast<LONG>(std::lround(v)); }

// A copy of the part of source at rect; null when the copy fails.
COV_DIBPtr CopyPart(const COV_DIBBase* source, const RECT& rect) {
  auto dib = std::make_shared<COV_DIB>();
  if (!dib->CopyFrom(*source, rect)) return nullptr;
  return dib;
}
}  // namespace

// --- the base look -----------------------------------------------------------------------------

COV_KnobGUIBase::COV_KnobGUIBase()
    : m_data(std::make_shared<tagsOVKNOBDrawing>()),
      m_self(this),
      KnobDib(&m_self, [](COV_KnobGUIBase& l) { return l.GetKnobDib(); },
              [](COV_KnobGUIBase& l, const COV_DIBPtr& v) { l.SetKnobDib(v); }),
      KnobColor(&m_self, [](COV_KnobGUIBase& l) { return l.GetKnobColor(); },
                [](COV_KnobGUIBase& l, const RGBAColor<short>& v) { l.SetKnobColor(v); }),
      PenColor(&m_self, [](COV_KnobGUIBase& l) { return l.GetPenColor(); },
               [](COV_KnobGUIBase& l, const RGBAColor<short>& v) { l.SetPenColor(v); }),
      DefaultPenColor(&m_self, [](COV_KnobGUIBase& l) { return l.GetDefaultPenColor(); },
                      [](COV_KnobGUIBase& l, const RGBAColor<short>& v) { l.SetDefaultPenColor(v); }),
      NeedleReduction(&m_self, [](COV_KnobGUIBase& l) { return l.GetNeedleReduction(); },
                      [](COV_KnobGUIBase& l, const int& v) { l.SetNeedleReduction(v); }),
      PivotPoint(&m_self, [](COV_KnobGUIBase& l) { return l.GetPivotPoint(); },
                 [](COV_KnobGUIBase& l, const COVPoint<int>& v) { l.SetPivotPoint(v); }),
      StartAngle(&m_self, [](COV_KnobGUIBase& l) { return l.GetStartAngle(); },
                 [](COV_KnobGUIBase& l, const float& v) { l.SetStartAngle(v); }),
      SweepAngle(&m_self, [](COV_KnobGUIBase& l) { return l.GetSweepAngle(); },
                 [](COV_KnobGUIBase& l, const float& v) { l.SetSweepAngle(v); }) {}

// The properties hold the address of m_self, so from here on they find a null pointer there rather
// than a look that is being destroyed.
COV_KnobGUIBase::~COV_KnobGUIBase() { m_self = nullptr; }

bool COV_KnobGUIBase::IsPrepared() const { return m_data && (m_data->flags & kPrepared) != 0; }
bool COV_KnobGUIBase::IsNeedleShown() const { return m_data && (m_data->flags & kNeedle) != 0; }
void COV_KnobGUIBase::MarkStale() {
  if (m_data) m_data->flags &= ~kPrepared;
}
void COV_KnobGUIBase::SetPrepared() {
  if (m_data) m_data->flags |= kPrepared;
}

void COV_KnobGUIBase::Invalidate(COV_ControlBase*) { MarkStale(); }
bool COV_KnobGUIBase::IsValid() { return IsPrepared(); }
// The needle bit has to be set before Draw, which reads it to decide whether the needle is
// painted.
void COV_KnobGUIBase::DrawNormal(IOVMemoryRC* rc, COV_ControlBase* c) {
  if (m_data) m_data->flags |= kNeedle;
  Draw(rc, c);
}
void COV_KnobGUIBase::DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* c) {
  if (m_data) m_data->flags &= ~kNeedle;
  Draw(rc, c);
}
void COV_KnobGUIBase::DrawHighlighted(IOVMemoryRC* rc, COV_ControlBase* c) { Draw(rc, c); }
void COV_KnobGUIBase::DrawPressed(IOVMemoryRC* rc, COV_ControlBase* c) { Draw(rc, c); }

unsigned char COV_KnobGUIBase::GetAlpha() { return m_data ? m_data->alpha : 0; }
void COV_KnobGUIBase::SetAlpha(unsigned char a) {
  if (m_data) m_data->alpha = a;
}
RGBAColor<short> COV_KnobGUIBase::GetTextColor() { return m_data ? m_data->textColor : RGBAColor<short>(0, 0, 0, 255); }
void COV_KnobGUIBase::SetTextColor(RGBAColor<short> c) {
  if (m_data) m_data->textColor = c;
}
COVRect<int> COV_KnobGUIBase::GetTextOffset() { return m_data ? m_data->textOffset : COVRect<int>(); }
void COV_KnobGUIBase::SetTextOffset(COVRect<int> o) {
  if (!m_data) return;
  m_data->textOffset = o;
  MarkStale();
}
unsigned int COV_KnobGUIBase::GetTextFormat() { return m_data ? m_data->textFormat : 0; }
void COV_KnobGUIBase::SetTextFormat(unsigned int f) {
  if (!m_data) return;
  m_data->textFormat = f;
  MarkStale();
}

// A new size puts the pivot in the middle of the control, replacing any pivot set before: 60 by 40
// gives (30, 20). SetPivotPoint clears the prepared bit on the way. The cast is unchecked, so a
// sender of the size code must be a COV_ControlBase.
void COV_KnobGUIBase::OnPropertyChanged(COV_Sender& sender, int code) {
  if (!m_data) return;
  if (code == OVPC_SIZE) {
    auto* control = static_cast<COV_ControlBase*>(sender.GetSender());
    if (control == nullptr) return;
    const auto size = control->GetSize();
    SetPivotPoint(COVPoint<int>(size.cx / 2, size.cy / 2));
  } else if (code == OVPC_KNOB_VALUE) {
    MarkStale();
  }
}

// Accepts a placement only if it is non-empty and lies wholly inside the source; on failure
// *resolved is left untouched.
bool COV_KnobGUIBase::ResolvePlacement(const COV_DIBBase* source, const RECT& p, RECT* resolved) {
  if (source == nullptr || source->IsEmpty() || source->GetWidth() <= 0) return false;
  if (p.right <= p.left || p.bottom <= p.top) return false;
  // Right and bottom are exclusive, so for a source 64 wide a right edge of 64 passes and 65
  // fails.
  if (p.left < 0 || p.top < 0 || p.right > source->GetWidth() || p.bottom > source->GetHeight()) return false;
  *resolved = p;
  return true;
}

// The copy is made before the record is touched, so a failed load keeps the old bitmap and the
// prepared bit. The control must be given but is not used further.
bool COV_KnobGUIBase::LoadBitmapPart(int index, const COV_DIBBase* source, const RECT& placement,
                                     COV_ControlBase* control) {
  if (!m_data || IsRectEmpty(&placement)) return false;
  RECT part{};
  if (!ResolvePlacement(source, placement, &part) || index != OVK_DIB_KNOB || control == nullptr) return false;
  COV_DIBPtr dib = CopyPart(source, part);
  if (!dib) return false;
  // The previous bitmap may be shared with whoever read it: only let go of it.
  m_data->knobDib = std::move(dib);
  MarkStale();
  return true;
}

COV_DIBPtr COV_KnobGUIBase::GetPartDib(int index) {
  return (m_data && index == OVK_DIB_KNOB) ? m_data->knobDib : nullptr;
}

COV_DIBPtr COV_KnobGUIBase::GetKnobDib() { return m_data ? m_data->knobDib : nullptr; }
void COV_KnobGUIBase::SetKnobDib(COV_DIBPtr d) {
  if (!m_data) return;
  m_data->knobDib = std::move(d);
  MarkStale();
}
// Defines a getter and setter pair for each colour that Draw reads. Without a record the getter
// gives opaque black and the setter does nothing; otherwise the setter forces a redraw.
#define OVK_COLOR_ACCESS(Name, field)                                                                   \
  RGBAColor<short> COV_KnobGUIBase::Get##Name() {                                                      \
    return m_data ? m_data->field : RGBAColor<short>(0, 0, 0, 255);                                     \
  }                                                                                                     \
  void COV_KnobGUIBase::Set##Name(RGBAColor<short> c) {                                                 \
    if (!m_data) return;                                                                                \
    m_data->field = c;                                                                                  \
    MarkStale();                                                                                        \
  }
OVK_COLOR_ACCESS(KnobColor, knobColor)
OVK_COLOR_ACCESS(PenColor, penColor)
OVK_COLOR_ACCESS(DefaultPenColor, defaultPenColor)
#undef OVK_COLOR_ACCESS
int COV_KnobGUIBase::GetNeedleReduction() { return m_data ? m_data->needleReduction : 0; }
void COV_KnobGUIBase::SetNeedleReduction(int r) {
  if (!m_data) return;
  m_data->needleReduction = r;
  MarkStale();
}
COVPoint<int> COV_KnobGUIBase::GetPivotPoint() { return m_data ? m_data->pivotPoint : COVPoint<int>(0, 0); }
void COV_KnobGUIBase::SetPivotPoint(COVPoint<int> p) {
  if (!m_data) return;
  m_data->pivotPoint = p;
  MarkStale();
}
float COV_KnobGUIBase::GetStartAngle() { return m_data ? m_data->startAngle : 0.0f; }
void COV_KnobGUIBase::SetStartAngle(float a) {
  if (m_data) m_data->startAngle = a;
}
float COV_KnobGUIBase::GetSweepAngle() { return m_data ? m_data->sweepAngle : 0.0f; }
void COV_KnobGUIBase::SetSweepAngle(float a) {
  if (m_data) m_data->sweepAngle = a;
}

// Maps the value linearly onto the sweep, in degrees. With maximum 100, value 25, sweep 270 and
// start 45 the result is 67.5 + 45 = 112.5; with OVK_360DEGREES it is 90, as the start angle is
// then left out. A control that is not a COV_Knob gives 0.
float COV_KnobGUIBase::KnobAngle(COV_ControlBase* control) {
  auto* knob = dynamic_cast<COV_Knob*>(control);
  if (knob == nullptr || !m_data) return 0.0f;
  const bool full = (knob->GetFlags() & OVK_360DEGREES) != 0;
  // The cast drops any fraction of the sweep: 270.9 counts as 270.
  const int sweep = full ? 360 : static_cast<int>(m_data->sweepAngle);
  const int maximum = knob->GetMaximum();
  float angle = 0.0f;
  // Guards both the division and the clamp, whose upper bound must not lie below 0. Without a
  // range the needle rests at the start angle, or at 0 for a full circle.
  if (maximum > 0) {
    const int value = std::clamp(knob->GetValue(), 0, maximum);
    // The product is formed in 64 bits because a large range would overflow an int: 10,000,000
    // times 360 is 3.6 billion.
    angle = static_cast<float>(static_cast<long long>(value) * sweep) / static_cast<float>(maximum);
  }
  if (!full) angle += m_data->startAngle;
  return angle;
}

// Tells whether drawing can be skipped. The prepared bit alone is not enough: a target that is not
// buffered, or has no bits, holds no earlier picture to fall back on and has to be painted again.
bool COV_KnobGUIBase::BufferKeeps(IOVMemoryRC* rc, bool prepared) const {
  if (!prepared) return false;
  auto* crc = dynamic_cast<COVControlRC*>(rc);
  return crc != nullptr && crc->IsBuffered() && crc->GetBits() != nullptr;
}

void COV_KnobGUIBase::Draw(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (!m_data || rc == nullptr || control == nullptr) return;
  CDC* dc = rc->GetDC();
  if (dc == nullptr || BufferKeeps(rc, IsPrepared())) return;
  const auto size = control->GetSize();
  const COLORREF fill = m_data->knobColor.ToColorRef();
  const COV_DIBPtr& knobDib = m_data->knobDib;
  // A real knob colour covers the whole control and the bitmap is then ignored; the bitmap gets
  // its turn only when the colour is kMagenta.
  if (fill != kMagenta) {
    dc->FillSolidRect(0, 0, size.cx, size.cy, fill);
  } else if (HasPixels(knobDib)) {
    // The bitmap is drawn at its own size from the top left corner, not stretched to the control.
    const int w = knobDib->GetWidth(), h = knobDib->GetHeight();
    if ((control->GetFlags() & OVK_TRANSPARENT) == 0) {
      knobDib->Draw(dc->GetSafeHdc(), 0, 0, w, h, 0, 0, 255);
    } else if (knobDib->GetBitCount() == 32) {
      // A picture with its own alpha leaves out its transparent pixels by blending.
      knobDib->DrawAlpha(dc->GetSafeHdc(), 0, 0, w, h, 0, 0, w, h, 255);
    } else {
      // Bitmaps of other depths mark their transparent pixels with the key colour.
      knobDib->DrawKeyedRect(dc->GetSafeHdc(), 0, 0, 0, 0, w, h, kMagenta);
    }
  }
  auto* knob = dynamic_cast<COV_Knob*>(control);
  if ((m_data->flags & kNeedle) && knob != nullptr) {
    // The pivot's x serves as both coordinates and as the full needle length, which suits a square
    // control: for 40 by 40 the needle starts at (20, 20), and a reduction of 4 makes it 16 long.
    const int p = m_data->pivotPoint.x;
    const int r = p - m_data->needleReduction;
    const double a = KnobAngle(control) * 6.2832 / 360.0;
    // The needle changes to the default pen colour while the value sits exactly on the mark value.
    const bool atDefault = knob->GetValue() == knob->GetMarkValue();
    const COLORREF colour = (atDefault ? m_data->defaultPenColor : m_data->penColor).ToColorRef();
    CPen pen;
    pen.CreatePen(PS_SOLID, 2, colour);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(p, p);
    // Angle 0 points straight down, because y grows downwards, and growing angles turn clockwise
    // through left and up. With p 20 and r 16, angle 0 ends at (20, 36).
    dc->LineTo(static_cast<int>(p - std::sin(a) * r), static_cast<int>(p + std::cos(a) * r));
    // The old pen must go back first, since GDI does not delete a pen that is still selected into
    // a device context.
    dc->SelectObject(old);
    pen.DeleteObject();
  }
  // Set last, after the painting, so that the early returns above leave a stale look stale.
  SetPrepared();
}

// --- the extended look -------------------------------------------------------------------------

COV_KnobGUIExtended::COV_KnobGUIExtended()
    : m_ext(std::make_shared<tagsOVKNOBExtDrawing>()),
      m_selfExt(this),
      PositionIndicatorDib(&m_selfExt, [](COV_KnobGUIExtended& l) { return l.GetPositionIndicatorDib(); },
                           [](COV_KnobGUIExtended& l, const COV_DIBPtr& v) { l.SetPositionIndicatorDib(v); }),
      RotatingKnobDib(&m_selfExt, [](COV_KnobGUIExtended& l) { return l.GetRotatingKnobDib(); },
                      [](COV_KnobGUIExtended& l, const COV_DIBPtr& v) { l.SetRotatingKnobDib(v); }) {}

COV_KnobGUIExtended::~COV_KnobGUIExtended() { m_selfExt = nullptr; }

// Reads the bit in m_ext; the base record has a separate one that this look's Draw does not
// consult.
bool COV_KnobGUIExtended::IsExtPrepared() const { return m_ext && (m_ext->flags & kPrepared) != 0; }
void COV_KnobGUIExtended::Invalidate(COV_ControlBase* control) {
  // A call without a control leaves the prepared bit as it is, unlike the base look, which ignores
  // the argument.
  if (m_ext && control != nullptr) m_ext->flags &= ~kPrepared;
}
bool COV_KnobGUIExtended::IsValid() { return IsExtPrepared(); }
void COV_KnobGUIExtended::DrawNormal(IOVMemoryRC* rc, COV_ControlBase* c) {
  if (m_ext) m_ext->flags |= kNeedle;
  Draw(rc, c);
}
void COV_KnobGUIExtended::DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* c) {
  if (m_ext) m_ext->flags &= ~kNeedle;
  Draw(rc, c);
}
unsigned char COV_KnobGUIExtended::GetAlpha() { return m_ext ? m_ext->alpha : 0; }
void COV_KnobGUIExtended::SetAlpha(unsigned char a) {
  if (!m_ext) return;
  m_ext->alpha = a;
  m_ext->flags &= ~kPrepared;
}
RGBAColor<short> COV_KnobGUIExtended::GetTextColor() {
  return m_ext ? m_ext->textColor : RGBAColor<short>(0, 0, 0, 255);
}
void COV_KnobGUIExtended::SetTextColor(RGBAColor<short> c) {
  if (!m_ext) return;
  m_ext->textColor = c;
  m_ext->flags &= ~kPrepared;
}
COVRect<int> COV_KnobGUIExtended::GetTextOffset() { return m_ext ? m_ext->textOffset : COVRect<int>(); }
void COV_KnobGUIExtended::SetTextOffset(COVRect<int> o) {
  if (!m_ext) return;
  m_ext->textOffset = o;
  m_ext->flags &= ~kPrepared;
}
unsigned int COV_KnobGUIExtended::GetTextFormat() { return m_ext ? m_ext->textFormat : 0; }
void COV_KnobGUIExtended::SetTextFormat(unsigned int f) {
  if (!m_ext) return;
  m_ext->textFormat = f;
  m_ext->flags &= ~kPrepared;
}

// Unlike in the base look, a size change does not move the pivot. While the pivot's x is 0, Centre
// takes the middle of the knob picture instead.
void COV_KnobGUIExtended::OnPropertyChanged(COV_Sender&, int code) {
  if (code == OVPC_KNOB_VALUE && m_ext) m_ext->flags &= ~kPrepared;
}

bool COV_KnobGUIExtended::LoadBitmapPart(int index, const COV_DIBBase* source, const RECT& placement,
                                         COV_ControlBase* control) {
  // The knob picture lives in the base record, where GetKnobDib finds it; the indicator and the
  // rotating part live in m_ext.
  if (index == OVK_DIB_KNOB) return COV_KnobGUIBase::LoadBitmapPart(index, source, placement, control);
  if (!m_ext || IsRectEmpty(&placement) || control == nullptr) return false;
  RECT part{};
  if (!ResolvePlacement(source, placement, &part)) return false;
  if (index != OVK_DIB_INDICATOR && index != OVK_DIB_ROTATING) return false;
  COV_DIBPtr dib = CopyPart(source, part);
  if (!dib) return false;
  (index == OVK_DIB_INDICATOR ? m_ext->positionIndicatorDib : m_ext->rotatingKnobDib) = std::move(dib);
  m_ext->flags &= ~kPrepared;
  return true;
}

COV_DIBPtr COV_KnobGUIExtended::GetPartDib(int) { return nullptr; }

COV_DIBPtr COV_KnobGUIExtended::GetPositionIndicatorDib() { return m_ext ? m_ext->positionIndicatorDib : nullptr; }
void COV_KnobGUIExtended::SetPositionIndicatorDib(COV_DIBPtr d) {
  if (!m_ext) return;
  m_ext->positionIndicatorDib = std::move(d);
  m_ext->flags &= ~kPrepared;
}
COV_DIBPtr COV_KnobGUIExtended::GetRotatingKnobDib() { return m_ext ? m_ext->rotatingKnobDib : nullptr; }
void COV_KnobGUIExtended::SetRotatingKnobDib(COV_DIBPtr d) {
  if (!m_ext) return;
  m_ext->rotatingKnobDib = std::move(d);
  m_ext->flags &= ~kPrepared;
}

// Finds the turning centre and the top left corner that puts a w by h picture around it. For a
// pivot of (30, 30) and a 20 by 10 picture the corner is (20, 25). On false both outputs keep
// their old contents.
bool COV_KnobGUIExtended::Centre(int w, int h, POINT* centre, POINT* topLeft) {
  const COVPoint<int> pivot = GetPivotPoint();
  // A pivot x of 0 means that no pivot is set, whatever its y; the middle of the knob picture is
  // used, and without one there is no centre.
  if (pivot.x != 0) {
    *centre = POINT{pivot.x, pivot.y};
  } else {
    const COV_DIBPtr knobDib = GetKnobDib();
    if (!HasPixels(knobDib)) return false;
    *centre = POINT{knobDib->GetWidth() / 2, knobDib->GetHeight() / 2};
  }
  *topLeft = POINT{centre->x - w / 2, centre->y - h / 2};
  return true;
}

// Turns the angle into a fixed point once, from the current pivot and knob picture, so both must
// be in place before the call and a later change of either does not move the point. A 60 by 60
// picture with its centre at (30, 30) and an angle of 45 gives (9, 51).
void COV_KnobGUIExtended::SetStartVertexAngle(float angle) {
  const COV_DIBPtr knobDib = GetKnobDib();
  if (!m_ext || !HasPixels(knobDib)) return;
  POINT c{}, unused{};
  // Only the centre is wanted here, hence the zero size and the discarded corner.
  if (!Centre(0, 0, &c, &unused)) return;
  // Degrees, like the sweep the sector follows.
  const double a = angle * 3.1415927 / 180.0;
  // The radius is the distance from the centre to the lower edge, the same rule SweptSector uses
  // for its end point with H as the height.
  const double dy = static_cast<double>(knobDib->GetHeight()) - c.y;
  m_ext->startVertex = POINT{RoundAway(c.x - std::sin(a) * dy), RoundAway(c.y + std::cos(a) * dy)};
}

// Builds the clip polygon clockwise from straight down: centre, start vertex, the corners already
// passed, then the end point. For 60 by 60, centre (30, 30) and angle 180 it runs (30, 30), start
// vertex, (0, 60), (0, 0), (30, 0). The order of the points matters, since the region follows them
// as its outline.
std::vector<POINT> COV_KnobGUIExtended::SweptSector(POINT c, int W, int H, float angle, POINT startVertex) {
  const double a = angle * 3.1415927 / 180.0;
  const double dy = static_cast<double>(H) - c.y;
  std::vector<POINT> poly{c};
  // An x of 0 counts as not set, and the polygon then goes from the centre straight to the next
  // point.
  if (startVertex.x != 0) poly.push_back(startVertex);
  // In a square with a central pivot the corners lie at 45, 135, 225 and 315 degrees. Each one
  // joins once the angle has gone past it; at exactly 45 it is still left out.
  if (angle > 45) poly.push_back(POINT{0, H});
  if (angle > 135) poly.push_back(POINT{0, 0});
  if (angle > 225) poly.push_back(POINT{W, 0});
  if (angle > 315) poly.push_back(POINT{W, H});
  poly.push_back(POINT{RoundAway(c.x - std::sin(a) * dy), RoundAway(c.y + std::cos(a) * dy)});
  return poly;
}

// Paints from back to front: knob picture, indicator cut to the swept sector, turned part on top.
// A part without pixels is skipped and the others are still drawn.
void COV_KnobGUIExtended::Draw(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (!m_ext || rc == nullptr || control == nullptr) return;
  CDC* dc = rc->GetDC();
  if (dc == nullptr || BufferKeeps(rc, IsExtPrepared())) return;
  const HDC hdc = dc->GetSafeHdc();
  const auto size = control->GetSize();
  const float angle = KnobAngle(control);
  // Has to come before the first picture, as clearing later would affect the alpha of what was
  // already drawn.
  if (rc->IsAlphaMode()) rc->ClearAlpha();
  const COV_DIBPtr knobDib = GetKnobDib();
  if (HasPixels(knobDib)) knobDib->DrawAt(hdc, 0, 0, SRCCOPY, 255);

  const COV_DIBPtr& indicator = m_ext->positionIndicatorDib;
  POINT c{}, topLeft{};
  // The indicator also needs the knob picture, even when a pivot is set and Centre could do
  // without it.
  if (HasPixels(indicator) && HasPixels(knobDib) &&
      Centre(indicator->GetWidth(), indicator->GetHeight(), &c, &topLeft)) {
    const std::vector<POINT> poly = SweptSector(c, size.cx, size.cy, angle, m_ext->startVertex);
    HRGN clip = CreatePolygonRgn(poly.data(), static_cast<int>(poly.size()), WINDING);
    // If the region cannot be made the indicator is left out, because drawn unclipped it would
    // show the full sweep.
    if (clip != nullptr) {
      SelectClipRgn(hdc, clip);
      indicator->DrawAt(hdc, topLeft.x, topLeft.y, SRCCOPY, 255);
      // Removes the clipping so that the rotating part below is not cut to the sector. A clip
      // region selected before this draw is not restored.
      SelectClipRgn(hdc, nullptr);
      // SelectClipRgn works with a copy of the region, so the handle still belongs to this code
      // and must be deleted here.
      DeleteObject(clip);
    }
  }

  const COV_DIBPtr& rotating = m_ext->rotatingKnobDib;
  if (HasPixels(rotating)) {
    const int w = rotating->GetWidth(), h = rotating->GetHeight();
    // A square canvas leaves room for a quarter turn of an oblong picture: 40 by 20 becomes 20 by
    // 40, and both fit into 40 by 40.
    const int side = std::max(w, h);
    if (Centre(w, h, &c, &topLeft)) {
      COV_DIB turned;
      if (turned.Create(side, side, rotating->GetBitCount(), 0)) {
        // Our rotation turns counter-clockwise on the screen for positive
        // degrees; the knob's angles grow clockwise.
        turned.RotateFrom(*rotating, side / 2.0, side / 2.0, -angle);
        turned.DrawAt(hdc, topLeft.x, topLeft.y, SRCCOPY, 255);
      }
    }
  }
  m_ext->flags |= kPrepared;
}

// --- the film-strip look -----------------------------------------------------------------------

COV_KnobGuiBitmapCinema::COV_KnobGuiBitmapCinema()
    : m_cinema(std::make_shared<tagsOVKNOBCinemaDrawing>()),
      m_selfCinema(this),
      FrameColumns(&m_selfCinema, [](COV_KnobGuiBitmapCinema& l) { return l.GetFrameColumns(); },
                   [](COV_KnobGuiBitmapCinema& l, const unsigned& v) { l.SetFrameColumns(v); }),
      FrameRows(&m_selfCinema, [](COV_KnobGuiBitmapCinema& l) { return l.GetFrameRows(); },
                [](COV_KnobGuiBitmapCinema& l, const unsigned& v) { l.SetFrameRows(v); }) {}

COV_KnobGuiBitmapCinema::~COV_KnobGuiBitmapCinema() { m_selfCinema = nullptr; }

unsigned COV_KnobGuiBitmapCinema::GetFrameColumns() const { return m_cinema ? m_cinema->columns : 0; }
void COV_KnobGuiBitmapCinema::SetFrameColumns(unsigned c) {
  if (m_cinema) m_cinema->columns = c;
}
unsigned COV_KnobGuiBitmapCinema::GetFrameRows() const { return m_cinema ? m_cinema->rows : 0; }
void COV_KnobGuiBitmapCinema::SetFrameRows(unsigned r) {
  if (m_cinema) m_cinema->rows = r;
}

void COV_KnobGuiBitmapCinema::Invalidate(COV_ControlBase* control) {
  if (m_cinema && control != nullptr) m_cinema->flags &= ~kPrepared;
}
// Reports the bit in the film-strip record, which DrawFrame sets and tests, not the one in the
// base record.
bool COV_KnobGuiBitmapCinema::IsValid() { return m_cinema && (m_cinema->flags & kPrepared) != 0; }
void COV_KnobGuiBitmapCinema::DrawNormal(IOVMemoryRC* rc, COV_ControlBase* c) {
  if (m_cinema) DrawFrame(rc, c, m_cinema->frames);
}
// Frame choice is the same as for the normal state; only the sheet differs. Without a disabled
// sheet DrawFrame returns and nothing is painted.
void COV_KnobGuiBitmapCinema::DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* c) {
  if (m_cinema) DrawFrame(rc, c, m_cinema->disabledFrames);
}
void COV_KnobGuiBitmapCinema::DrawHighlighted(IOVMemoryRC* rc, COV_ControlBase* c) { DrawNormal(rc, c); }
void COV_KnobGuiBitmapCinema::DrawPressed(IOVMemoryRC* rc, COV_ControlBase* c) { DrawNormal(rc, c); }

void COV_KnobGuiBitmapCinema::OnPropertyChanged(COV_Sender& sender, int code) {
  // The base handler keeps the pivot and the base record's bit up to date; the film-strip bit is
  // separate and is cleared below.
  COV_KnobGUIBase::OnPropertyChanged(sender, code);
  if (code == OVPC_KNOB_VALUE && m_cinema) m_cinema->flags &= ~kPrepared;
}

// Takes the placement as the size of one frame but copies the entire source as the sheet. Both
// sheets share one frameRect, so the load that came last decides the frame size for normal and
// disabled drawing alike.
bool COV_KnobGuiBitmapCinema::LoadBitmapPart(int index, const COV_DIBBase* source, const RECT& placement,
                                             COV_ControlBase* control) {
  if (!m_cinema || source == nullptr || source->IsEmpty() || control == nullptr || IsRectEmpty(&placement))
    return false;
  if (source->GetWidth() < placement.right - placement.left || source->GetHeight() < placement.bottom - placement.top)
    return false;
  RECT part{};
  if (!ResolvePlacement(source, placement, &part)) return false;
  m_cinema->frameRect = part;
  // Any other index stores no sheet, yet its placement still becomes the frame size and the call
  // succeeds.
  if (index == OVK_DIB_KNOB || index == OVK_DIB_DISABLED) {
    auto whole = std::make_shared<COV_DIB>();
    if (!whole->CopyFrom(*source, RECT{0, 0, source->GetWidth(), source->GetHeight()})) return false;
    (index == OVK_DIB_KNOB ? m_cinema->frames : m_cinema->disabledFrames) = std::move(whole);
  }
  m_cinema->flags &= ~kPrepared;
  return true;
}

// Hands out the shared sheet with all its frames, not a single frame.
COV_DIBPtr COV_KnobGuiBitmapCinema::GetPartDib(int index) {
  if (!m_cinema) return nullptr;
  if (index == OVK_DIB_KNOB) return m_cinema->frames;
  if (index == OVK_DIB_DISABLED) return m_cinema->disabledFrames;
  return nullptr;
}

// Picks a frame for x from 0 to 1, counting row by row from the top left. With 4 columns and 5
// rows, x 0.5 gives n = 9 (19 * 0.5 cut down), which is column 1, row 2.
void COV_KnobGuiBitmapCinema::FrameOf(unsigned cols, unsigned rows, double x, int* column, int* row) {
  *column = 0;
  *row = 0;
  // An empty grid yields frame (0, 0) and keeps the modulo and division below from dividing by
  // zero.
  if (cols == 0 || rows == 0) return;
  // Keeps the frame number inside the sheet when the value lies outside the knob's range.
  x = std::clamp(x, 0.0, 1.0);
  // In a single strip one of the two factors is 0, so just the other index moves: 1 column and 31
  // rows at x 0.5 give row 15.
  if (cols == 1 || rows == 1) {
    *column = static_cast<int>((cols - 1) * x);
    *row = static_cast<int>((rows - 1) * x);
    return;
  }
  // The product is cut down, not rounded, so the last frame appears only when x reaches 1.
  const unsigned n = static_cast<unsigned>((cols * rows - 1) * x);
  *column = static_cast<int>(n % cols);
  *row = static_cast<int>(n / cols);
}

void COV_KnobGuiBitmapCinema::DrawFrame(IOVMemoryRC* rc, COV_ControlBase* control, const COV_DIBPtr& bitmap) {
  // Returning before the prepared bit is set means that a sheet loaded later is still drawn.
  if (!m_cinema || rc == nullptr || control == nullptr || !HasPixels(bitmap)) return;
  CDC* dc = rc->GetDC();
  if (dc == nullptr || BufferKeeps(rc, IsValid())) return;
  auto* knob = dynamic_cast<COV_Knob*>(control);
  // Without a range the first frame stands for every value.
  const double x = (knob != nullptr && knob->GetMaximum() > 0)
                       ? static_cast<double>(knob->GetValue()) / knob->GetMaximum()
                       : 0.0;
  int column = 0, row = 0;
  FrameOf(m_cinema->columns, m_cinema->rows, x, &column, &row);
  const RECT& f = m_cinema->frameRect;
  const int fw = f.right - f.left, fh = f.bottom - f.top;
  const auto size = control->GetSize();
  // The frame size gives the step within the sheet: with 60 by 60 frames, column 1 and row 2 start
  // at (60, 120). Source and target areas both have the control's size, so the pixels are not
  // scaled.
  bitmap->StretchDraw(dc->GetSafeHdc(), 0, 0, size.cx, size.cy, column * fw, row * fh, size.cx, size.cy, SRCCOPY,
                      255);
  m_cinema->flags |= kPrepared;
}
