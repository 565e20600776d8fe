#include "skin/treelist/PeakMeterLook.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "skin/controls/PeakMeter.h"
#include "skin/drawing/DCLayer.h"
#include "skin/drawing/GenericBlt.h"

namespace {
// -1 (all bits) means no colour.
LONG Composed(const RGBAColor<short>& c) {
  return static_cast<LONG>(static_cast<int>(c.red) | (static_cast<int>(c.green) << 8) |
                           (static_cast<int>(c.blue) << 16));
}
bool NoColour(const RGBAColor<short>& c) { return Composed(c) == -1; }
COLORREF Ref(const RGBAColor<short>& c) { return static_cast<COLORREF>(Composed(c)) & 0xFFFFFF; }

void PartOf(CDC* dc, const COV_DIBPtr& dib, const RECT& r) {
  if (!dib || dib->GetWidth() <= 0 || r.right <= r.left || r.bottom <= r.top) return;
  RECT src = r;
  RECT whole{0, 0, dib->GetWidth(), dib->GetHeight()};
  IntersectRect(&src, &src, &whole);
  if (src.right <= src.left || src.bottom <= src.top) return;
  dib->Draw(dc->GetSafeHdc(), src.left, src.top, src.right - src.left, src.bottom - src.top, src.left, src.top, 255);
}
}  // namespace

tagsOVPMBARDrawing::tagsOVPMBARDrawing()
    : background(std::make_shared<COV_DIB>()), genericOptions(std::make_shared<tagsOVGUIGenericOptions>()) {
  bars[0].colour = RGBAColor<short>(255, 255, 255, 255);
}

// Each property reaches its virtual get/set pair.
#define OVPM_PROP(Name)                                                                              \
  Name(&m_cell, [](COV_PeakMeterCtrlGUIBase& o) { return o.Get##Name(); },                          \
       [](COV_PeakMeterCtrlGUIBase& o, const auto& v) { o.Set##Name(v); })

COV_PeakMeterCtrlGUIBase::COV_PeakMeterCtrlGUIBase()
    : m_cell(this),
      m_data(std::make_shared<tagsOVPMBARDrawing>()),
      OVPM_PROP(BarSeparationColor),
      OVPM_PROP(BackgroundDib),
      OVPM_PROP(LedDib),
      OVPM_PROP(ProgressIndicationDib),
      OVPM_PROP(GenericOptions),
      OVPM_PROP(BarLength),
      OVPM_PROP(HeadBuffer),
      OVPM_PROP(HighPos),
      OVPM_PROP(LowPos),
      OVPM_PROP(MaxDeflate),
      BarDrawing(&m_cell, [](COV_PeakMeterCtrlGUIBase& o) { return o.GetBarDrawing(); }, nullptr) {}
#undef OVPM_PROP
COV_PeakMeterCtrlGUIBase::~COV_PeakMeterCtrlGUIBase() = default;

void COV_PeakMeterCtrlGUIBase::MarkStale() {
  if (m_data) m_data->flags &= ~1u;
}
void COV_PeakMeterCtrlGUIBase::MarkPrepared() {
  if (m_data) m_data->flags |= 1u;
}

void COV_PeakMeterCtrlGUIBase::Invalidate(COV_ControlBase* control) {
  auto* meter = dynamic_cast<COV_PeakMeterCtrl*>(control);
  if (!m_data || !meter) return;
  const int old = m_data->barLength < 2 ? 1 : m_data->barLength;
  const auto size = meter->GetSize();
  m_data->barLength = (meter->GetFlags() & OVP_HORIZONTAL) ? size.cx : size.cy;
  for (int i = 0; i < std::min(meter->GetBarCount(), static_cast<int>(OVPM_MAX_BARS)); ++i)
    m_data->bars[i].length = m_data->barLength * m_data->bars[i].length / old;
  MarkStale();
}

RGBAColor<short> COV_PeakMeterCtrlGUIBase::GetBarSeparationColor() const {
  return m_data ? m_data->separationColor : RGBAColor<short>();
}
void COV_PeakMeterCtrlGUIBase::SetBarSeparationColor(RGBAColor<short> c) {
  if (m_data) m_data->separationColor = c;
}
COV_DIBPtr COV_PeakMeterCtrlGUIBase::GetBackgroundDib() const { return m_data ? m_data->background : nullptr; }
void COV_PeakMeterCtrlGUIBase::SetBackgroundDib(COV_DIBPtr d) {
  if (!m_data) return;
  if (m_data->background) m_data->background->Free();
  m_data->background = std::move(d);
  MarkStale();
}
COV_DIBPtr COV_PeakMeterCtrlGUIBase::GetLedDib() const { return m_data ? m_data->led : nullptr; }
void COV_PeakMeterCtrlGUIBase::SetLedDib(COV_DIBPtr d) {
  if (!m_data) return;
  if (m_data->led) m_data->led->Free();
  m_data->led = std::move(d);
  MarkStale();
}
COV_DIBPtr COV_PeakMeterCtrlGUIBase::GetProgressIndicationDib() const {
  return m_data ? m_data->progressIndication : nullptr;
}
void COV_PeakMeterCtrlGUIBase::SetProgressIndicationDib(COV_DIBPtr d) {
  if (!m_data) return;
  if (m_data->progressIndication) m_data->progressIndication->Free();
  m_data->progressIndication = std::move(d);
  MarkStale();
}
COVGenericOptionsPtr COV_PeakMeterCtrlGUIBase::GetGenericOptions() const {
  return m_data ? m_data->genericOptions : nullptr;
}
void COV_PeakMeterCtrlGUIBase::SetGenericOptions(COVGenericOptionsPtr o) {
  if (!m_data) return;
  m_data->genericOptions = std::move(o);
  MarkStale();
}
int COV_PeakMeterCtrlGUIBase::GetBarLength() const { return m_data ? m_data->barLength : 0; }
void COV_PeakMeterCtrlGUIBase::SetBarLength(int v) {
  if (m_data) m_data->barLength = v;
}
int COV_PeakMeterCtrlGUIBase::GetHeadBuffer() const { return m_data ? m_data->headBuffer : 0; }
void COV_PeakMeterCtrlGUIBase::SetHeadBuffer(int v) {
  if (m_data) m_data->headBuffer = v;
}
int COV_PeakMeterCtrlGUIBase::GetHighPos() const { return m_data ? m_data->highPos : 0; }
void COV_PeakMeterCtrlGUIBase::SetHighPos(int v) {
  if (m_data) m_data->highPos = v;
}
int COV_PeakMeterCtrlGUIBase::GetLowPos() const { return m_data ? m_data->lowPos : 0; }
void COV_PeakMeterCtrlGUIBase::SetLowPos(int v) {
  if (m_data) m_data->lowPos = v;
}
COVRect<int> COV_PeakMeterCtrlGUIBase::GetMaxDeflate() const {
  return m_data ? COVRect<int>(m_data->maxDeflate[0], m_data->maxDeflate[1], m_data->maxDeflate[2],
                               m_data->maxDeflate[3])
                : COVRect<int>();
}
void COV_PeakMeterCtrlGUIBase::SetMaxDeflate(COVRect<int> r) {
  if (!m_data) return;
  m_data->maxDeflate[0] = r.left, m_data->maxDeflate[1] = r.top, m_data->maxDeflate[2] = r.right,
  m_data->maxDeflate[3] = r.bottom;
}

void COV_PeakMeterCtrlGUIBase::SetBarGeometry(int bar, int thickness, int distance, int offset) {
  if (!m_data || bar < 0 || bar >= OVPM_MAX_BARS) return;
  if (offset >= 0) m_data->barOffset = offset;
  m_data->barDistance = distance;
  tagsOVPMBarLayout& b = m_data->bars[bar];
  b.length = 0;
  b.offset = bar * (thickness + distance) + m_data->barOffset;
  b.thickness = thickness;
  b.colour = RGBAColor<short>(255, 255, 255, 255);
}

void COV_PeakMeterCtrlGUIBase::SetBarSize(int bar, float percent, int count, COV_PeakMeterCtrl* control) {
  if (!m_data || !control || bar < 0 || bar >= count || count > OVPM_MAX_BARS) return;
  const auto size = control->GetSize();
  const int cross = (control->GetFlags() & OVP_HORIZONTAL) ? size.cy : size.cx;
  int free = cross - m_data->barOffset;
  for (int i = 0; i < count; ++i)
    if (m_data->bars[i].thickness != 0) free -= m_data->barDistance;
  int t = static_cast<int>((free + m_data->barDistance) * percent / 100.0f);
  if (percent > 0 && t < 1) t = 1;
  m_data->bars[bar].thickness = t;
  int last = -1;
  for (int i = 0; i < count; ++i)
    if (m_data->bars[i].thickness != 0) last = i;
  int running = m_data->barOffset;
  for (int i = 0; i < count; ++i) {
    tagsOVPMBarLayout& b = m_data->bars[i];
    b.offset = running;
    if (i == bar && bar == count - 1 && bar == last) b.thickness = std::max(1, cross - b.offset);
    running += b.thickness;
    if (b.thickness != 0) running += m_data->barDistance;
  }
  MarkStale();
}

void COV_PeakMeterCtrlGUIBase::SetMaxColor(RGBAColor<short> c, int thickness) {
  if (!m_data) return;
  m_data->maxColors[0] = tagsOVPMMaxColor{c.ToColorRef(), 0};
  m_data->maxThickness = static_cast<short>(thickness);
}

void COV_PeakMeterCtrlGUIBase::SetMaxColors(const tagsOVPMMaxColor* entries, int count) {
  if (!m_data) return;
  m_data->maxColors.resize(1);
  for (int i = 0; entries && i < count; ++i) m_data->maxColors.push_back(entries[i]);
}

const tagsOVPMMaxColor& COV_PeakMeterCtrlGUIBase::FindMaxColor(int position) const {
  static const tagsOVPMMaxColor none;
  if (!m_data) return none;
  const tagsOVPMMaxColor* choice = &m_data->maxColors[0];
  for (size_t i = 1; i < m_data->maxColors.size(); ++i) {
    const tagsOVPMMaxColor& e = m_data->maxColors[i];
    if (e.threshold >= position && (choice->threshold == 0 || choice->threshold >= e.threshold)) choice = &e;
  }
  return *choice;
}

bool COV_PeakMeterCtrlGUIBase::LoadBitmapPart(int index, const COV_DIBBase* source, const RECT* placement,
                                              COV_PeakMeterCtrl* control) {
  if (!m_data || index < 0 || index > 2) return false;
  if (!source || source->GetWidth() <= 0) return false;
  RECT place = placement ? *placement : RECT{};
  const RECT whole{0, 0, source->GetWidth(), source->GetHeight()};
  if (place.left == 0 && place.top == 0 && place.right == 0 && place.bottom == 0) place = whole;
  if (place.left < 0 || place.top < 0 || place.right > whole.right || place.bottom > whole.bottom ||
      place.right <= place.left || place.bottom <= place.top)
    return false;
  m_data->placements[index] = place;
  auto dib = std::make_shared<COV_DIB>();
  // Generic graphics with options of kind 1: the background and LED parts
  // are generated along the meter (its width for horizontal meters, its
  // height for vertical ones; tiled along that axis).
  const COVGenericOptionsPtr& o = m_data->genericOptions;
  const bool sized = control != nullptr && control->GetSize().cx > 0 && control->GetSize().cy > 0;
  const bool generate = index <= 1 && sized && (control->GetFlags() & OVP_GENERIC_GRAPHICS) != 0 && o && o->type == 1;
  bool made = false;
  if (generate) {
    const bool horizontal = (control->GetFlags() & OVP_HORIZONTAL) != 0;
    const auto size = control->GetSize();
    made = dib->CopyRectFrom(*source, place, o->borders, horizontal ? size.cx : place.right - place.left,
                             horizontal ? place.bottom - place.top : size.cy, horizontal ? 2 : 4, nullptr, o->quality);
  } else {
    made = dib->CopyFrom(*source, place);
  }
  if (!made || dib->IsEmpty()) return true;
  COV_DIBPtr& slot = index == 0 ? m_data->background : index == 1 ? m_data->led : m_data->progressIndication;
  if (slot) slot->Free();
  slot = dib;
  MarkStale();
  return true;
}

int COV_PeakMeterCtrlGUIBase::MapLevelToPixels(float level, COV_ControlBase* control) {
  auto* meter = dynamic_cast<COV_PeakMeterCtrl*>(control);
  if (!m_data || !meter) return 0;
  const float max = meter->GetLevelOffsetValue();
  const float clamped = std::clamp(level, 0.0f, std::max(max, 0.0f));
  const double m = max == 0 ? 1.0 : max;
  const int span = m_data->barLength - m_data->headBuffer;
  const unsigned flags = meter->GetFlags();
  long result;
  if (flags & OVP_LOGARITHMIC) {
    const double lower = meter->GetLogMin(), upper = meter->GetLogMax();
    double db = clamped == 0 ? lower : std::clamp(20.0 * std::log10(clamped / m), lower, upper);
    result = upper == lower ? 0 : static_cast<long>(span * (db - lower) / (upper - lower));
  } else if (flags & OVP_SAMPEAK) {
    const double x = clamped - m;
    const long k1 = m_data->highPos != 0 ? m_data->barLength - m_data->highPos : static_cast<long>(span * 0.7);
    const long k2 = m_data->lowPos != 0 ? m_data->barLength - m_data->lowPos : static_cast<long>(span * 0.1);
    const long t1 = static_cast<long>(std::max<double>(meter->GetHighLevel(), -m));
    const long t2 = static_cast<long>(std::max<double>(meter->GetLowLevel(), -m));
    auto seg = [](double num, double den) { return den == 0 ? 0.0 : num / den; };
    double r = seg((x + m) * k2, t2 + m);
    if (x > t2) r = seg((x - t2) * (k1 - k2), t1 - t2) + k2;
    if (x > t1) r = seg((x - t1) * (span - k1), -static_cast<double>(t1)) + k1;
    if (level > clamped) r += (level - clamped) * span / m;
    result = static_cast<long>(r);
  } else {
    result = static_cast<long>(span * clamped / m);
    if (level > clamped) result += static_cast<long>((level - clamped) * span / m);
  }
  return static_cast<int>(std::clamp<long>(result, 0, m_data->barLength));
}

int COV_PeakMeterCtrlGUIBase::GetBarPosition(int bar) const {
  return (m_data && bar >= 0 && bar < OVPM_MAX_BARS) ? m_data->bars[bar].length : 0;
}
void COV_PeakMeterCtrlGUIBase::SetBarPosition(int bar, int length) {
  if (!m_data || bar < 0 || bar >= OVPM_MAX_BARS) return;
  if (m_data->bars[bar].length != length) MarkStale();
  m_data->bars[bar].length = length;
}

void COV_PeakMeterCtrlGUIBase::CalcBarUpdateRect(int bar, int newLength, int oldLength, RECT* rect,
                                                 COV_PeakMeterCtrl* control) {
  if (!m_data || !rect || !control || bar < 0 || bar >= OVPM_MAX_BARS) return;
  const unsigned flags = control->GetFlags();
  if (flags & OVP_ANALOGFADING) return;
  const tagsOVPMBarLayout& b = m_data->bars[bar];
  const bool h = (flags & OVP_HORIZONTAL) != 0;
  const bool rev = (flags & OVP_REVERSE) != 0 && (flags & OVP_REDUCTION) == 0;
  const auto size = control->GetSize();
  if (h) {
    rect->top = b.offset;
    rect->bottom = b.offset + b.thickness;
  } else {
    rect->left = b.offset;
    rect->right = b.offset + b.thickness;
  }
  if ((flags & OVP_DRAWPEAKMAX) == 0) {
    if (h) {
      rect->left = rev ? size.cx - newLength : newLength;
      rect->right = rev ? size.cx - oldLength : oldLength;
    } else {
      rect->top = rev ? newLength : size.cy - newLength;
      rect->bottom = rev ? oldLength : size.cy - oldLength;
    }
  }
  if (rect->left > rect->right) std::swap(rect->left, rect->right);
  if (rect->top > rect->bottom) std::swap(rect->top, rect->bottom);
}

void COV_PeakMeterCtrlGUIBase::StepProgressIndication(int kind, COV_PeakMeterCtrl* control) {
  if (!m_data || !control) return;
  const COV_DIBPtr& band = m_data->progressIndication;
  if (!band || band->GetWidth() <= 0) return;
  if (kind == 1) {
    const int w = control->GetSize().cx;
    const float limit = (w <= 0 ? 0.0f : static_cast<float>(band->GetWidth()) / w) + 1.0f;
    if (m_data->progressPhase < limit)
      m_data->progressPhase += 0.02f;
    else
      m_data->progressPhase = 0;
  } else if (kind == 2) {
    m_data->progressPhase = 0;
  }
  MarkStale();
}

void COV_PeakMeterCtrlGUIBase::Draw(IOVMemoryRC* rc, COV_ControlBase* control) {
  auto* meter = dynamic_cast<COV_PeakMeterCtrl*>(control);
  if (!m_data || !rc || !meter || IsPrepared()) return;
  CDC* dc = rc->GetDC();
  if (!dc) return;
  const auto size = meter->GetSize();
  const unsigned flags = meter->GetFlags();
  const bool h = (flags & OVP_HORIZONTAL) != 0;
  RECT leading{};
  if (m_data->bars[0].offset > 0)
    leading = h ? RECT{0, 0, size.cx, std::min(size.cy, m_data->bars[0].offset)}
                : RECT{0, 0, std::min(size.cx, m_data->bars[0].offset), size.cy};
  if (rc->IsAlphaMode()) rc->ClearAlpha();
  if ((flags & OVP_ANALOGFADING) == 0) PartOf(dc, m_data->background, leading);
  const int count = std::min(meter->GetBarCount(), static_cast<int>(OVPM_MAX_BARS));
  for (int i = 0; i < count; ++i) DrawBar(dc, i, meter);
  if ((flags & OVP_PROGRESS_INDICATION) && m_data->progressPhase > 0 && h) {
    const COV_DIBPtr& band = m_data->progressIndication;
    if (band && band->GetWidth() > 0) {
      const int a = band->GetWidth(), w = size.cx;
      const int d = std::min(static_cast<int>(w * m_data->progressPhase), a + w);
      const int e = std::min(w, d);
      const int x = std::max(d - a, 0);
      if (e < a)
        band->Draw(dc->GetSafeHdc(), x, 0, e, band->GetHeight(), a - e, 0, 255);
      else
        band->Draw(dc->GetSafeHdc(), x, 0, d > w ? a - (d - w) : a, band->GetHeight(), 0, 0, 255);
    }
  }
  MarkPrepared();
}

void COV_PeakMeterCtrlGUIBase::DrawBar(CDC* dc, int i, COV_PeakMeterCtrl* meter) {
  const auto size = meter->GetSize();
  const int W = size.cx, H = size.cy;
  const unsigned flags = meter->GetFlags();
  const bool h = (flags & OVP_HORIZONTAL) != 0;
  const tagsOVPMBarLayout& b = m_data->bars[i];
  const int t = m_data->maxThickness;
  const int len = b.length;
  const int peak = std::max(MapLevelToPixels(meter->GetBars()[i].peak, meter), len);
  const int a0 = b.offset, a1 = b.offset + b.thickness;  // across
  auto rectOf = [&](int from, int to) {  // along from..to
    return h ? RECT{from, a0, to, a1} : RECT{a0, from, a1, to};
  };
  RECT lit{}, unlit{}, marker{};
  bool hasMarker = false;
  if (flags & OVP_REDUCTION) {
    const int mid = h ? (W + 1) / 2 : (H + 1) / 2;
    lit = h ? rectOf(std::min(mid, len), std::max(mid, len)) : rectOf(H - std::max(mid, len), H - std::min(mid, len));
    unlit = rectOf(0, h ? W : H);
  } else {
    hasMarker = true;
    if (flags & OVP_REVERSE) {
      if (h) lit = rectOf(W - len, W), unlit = rectOf(0, W - len), marker = rectOf(W - peak, W - peak + t);
      else lit = rectOf(0, len), unlit = rectOf(len, H), marker = rectOf(peak - t, peak);
    } else {
      if (h) lit = rectOf(0, len), unlit = rectOf(len, W), marker = rectOf(peak - t, peak);
      else lit = rectOf(H - len, H), unlit = rectOf(0, H - len), marker = rectOf(H - peak, H - peak + t);
    }
  }
  const int count = std::min(meter->GetBarCount(), static_cast<int>(OVPM_MAX_BARS));
  const int sepEnd = i + 1 < count ? m_data->bars[i + 1].offset : (h ? H : W);
  const RECT sep = h ? RECT{0, a1, W, sepEnd} : RECT{a1, 0, sepEnd, H};
  auto empty = [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; };
  if ((flags & OVP_ANALOGFADING) == 0 && !empty(unlit)) PartOf(dc, m_data->background, unlit);
  if (!empty(lit)) {
    // Alpha blending: what the buffer held there shows through the new lit
    // part by the look's alpha (with analog fading the old lit part thus
    // decays over several paints).
    const HDC target = dc->GetSafeHdc();
    std::unique_ptr<COVDCLayer> under;
    if ((flags & OVP_USE_ALPHABLENDING) && ovgui::GetAlphaBlendProc() != nullptr) {
      under = std::make_unique<COVDCLayer>(target, lit, true);
      if (!under->IsValid()) under.reset();
    }
    if (m_data->led && m_data->led->GetWidth() > 0)
      PartOf(dc, m_data->led, lit);
    else if (!NoColour(b.colour))
      dc->FillSolidRect(&lit, Ref(b.colour));
    if (under) {
      const COVDCLayer drawn(target, lit, m_data->alpha, true);
      under->BlendLayer(drawn);
      under->BlitTo(target, lit, 0, 0);
    }
  }
  if (!empty(sep)) {
    if ((flags & OVP_DRAWSEPARATION) && !NoColour(m_data->separationColor))
      dc->FillSolidRect(&sep, Ref(m_data->separationColor));
    else
      PartOf(dc, m_data->background, sep);
  }
  if ((flags & OVP_DRAWPEAKMAX) && hasMarker) {
    RECT r = marker;
    r.left += m_data->maxDeflate[0];
    r.right = std::max(r.right - m_data->maxDeflate[2], r.left);
    r.bottom = std::max(r.bottom - 2 * m_data->maxDeflate[3], r.top);
    if (!empty(marker)) PartOf(dc, m_data->background, r);
    if ((flags & OVP_DRAWPEAKMAXDIB) && m_data->led && m_data->led->GetWidth() > 0)
      PartOf(dc, m_data->led, r);
    else if (!empty(r))
      dc->FillSolidRect(&r, FindMaxColor(peak).color);
  }
}
