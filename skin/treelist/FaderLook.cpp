/*
 * Turns a fader's value into pixel geometry and paints its background, ticks, indicator and thumb
 * from bitmaps, colours and options. Everything is kept in m_data, which the setters change,
 * mostly marking the prepared picture stale so that the next draw rebuilds it. The geometry has a
 * fixed order: ComputeTrack needs the thumb size, ValueToPosition needs the track ends, and
 * ComputeThumbRect needs the thumb position; DrawFader runs them in that order before it paints.
 * HitTestThumb, PageDirection and PositionToValue answer mouse questions from the stored results,
 * so they are only as current as the last computation. SetFaderBitmap works earlier, composing
 * fader-sized pictures from a skin bitmap so that drawing has less to do.
 */
#include "skin/treelist/FaderLook.h"

#include <algorithm>
#include <cmath>

#include "skin/controls/Fader.h"

namespace {
// A bit of m_data->flags: DrawFader sets it after a complete paint and MarkStale clears it. While
// it is set, DrawFader returns without painting.
constexpr unsigned kPrepared = 0x1;
// Red and blue full, green zero, so the value reads the same in RGB and in COLORREF byte order.
constexpr COLORREF kMagenta = 0xFF00FF;

bool Horizontal(COV_Fader* f) { return (f->GetFlags() & OVF_HORIZONTAL) != 0; }
// These two kinds have no thumb that travels between margins: ComputeTrack gives them the full
// length and ComputeThumbRect an empty rectangle.
bool SmallOrSmart(COV_Fader* f) { return (f->GetFlags() & (OVF_SMALLCONTROL | OVF_SMART_CONTROL)) != 0; }
// Cuts toward zero, so 2.7 gives 2 and -2.7 gives -2. Callers that want rounding add 0.5 first,
// which rounds correctly only for values that are not negative.
int Trunc(double v) { return static_cast<int>(v); }

void FillRect(CDC* dc, int l, int t, int r, int b, COLORREF c) {
  // Callers pass computed edges that may meet or cross, such as a bar of length 0; those draw
  // nothing. The right and bottom edges are exclusive.
  if (r <= l || b <= t) return;
  dc->FillSolidRect(l, t, r - l, b - t, c);
}

// Draws a whole bitmap at (x, y), magenta pixels left out.
void DrawKeyed(CDC* dc, const COV_DIBPtr& dib, int x, int y) {
  if (dib && dib->GetWidth() > 0) dib->DrawKeyedRect(dc->GetSafeHdc(), x, y, 0, 0, dib->GetWidth(), dib->GetHeight(), kMagenta);
}
void DrawWhole(CDC* dc, const COV_DIBPtr& dib, int x, int y) {
  if (dib && dib->GetWidth() > 0) dib->Draw(dc->GetSafeHdc(), x, y, dib->GetWidth(), dib->GetHeight(), 0, 0, 255);
}

// Crossed edges count as empty too, not only equal ones.
bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// Pastes the part r of source into target at (x, y); an empty part is no
// piece at all and succeeds.
bool PastePart(const COV_DIBBase& source, const RECT& r, COV_DIBBase& target, int x, int y) {
  // A border of 0 gives such a part, so a composition without caps still succeeds.
  if (EmptyRect(r)) return true;
  COV_DIB part;
  return part.CopyFrom(source, r) && part.PasteInto(target, x, y);
}

// The strip stretch of the composition: one pixel row (rows) or column of
// source repeated over `count` rows or columns of target from (x, y).
bool RepeatLine(const COV_DIBBase& source, const RECT& line, COV_DIBBase& target, int x, int y, int count,
                bool rows) {
  // The caps may use up the whole target; then there is nothing left to fill, and that is no
  // failure.
  if (count <= 0) return true;
  COV_DIB part;
  // Unlike in PastePart, an empty line fails here: there are rows to fill and nothing to fill them
  // with.
  if (EmptyRect(line) || !part.CopyFrom(source, line)) return false;
  for (int i = 0; i < count; ++i)
    if (!part.PasteInto(target, rows ? x : x + i, rows ? y + i : y)) return false;
  return true;
}

// A fader-sized picture from the placement p of source, by the background
// options' kind: caps kept, the line after the first cap stretched, the
// mark piece of a vertical fader placed at the mark value, or the skin
// generator's nine-grid. False for a failed step.
bool ComposeGeneric(COV_DIB& target, const COV_DIBBase& source, const RECT& p, const tagsOVGUIGenericOptions& o,
                    COV_Fader* fader) {
  // The target is emptied first and filled step by step, so after a false result it may be empty
  // or half composed. The caller must throw it away.
  target.Free();
  const auto size = fader->GetSize();
  const int W = size.cx, H = size.cy;
  const int pw = p.right - p.left, ph = p.bottom - p.top;
  const int bits = source.GetBitCount();
  const RECT& b = o.borders;
  switch (o.type) {
    // The width comes from the placement and the height from the fader. With H = 100 and caps of
    // 10 and 10, the pixel row just below the top cap is repeated 80 times from y = 10; the rest
    // of the placement's middle is not used.
    case OVF_GENERIC_VERTICAL: {
      if (!target.Create(pw, H, bits, 0)) return false;
      return RepeatLine(source, RECT{p.left, p.top + b.top, p.right, p.top + b.top + 1}, target, 0, b.top,
                        H - b.top - b.bottom, true) &&
             PastePart(source, RECT{p.left, p.top, p.right, p.top + b.top}, target, 0, 0) &&
             PastePart(source, RECT{p.left, p.bottom - b.bottom, p.right, p.bottom}, target, 0, H - b.bottom);
    }
    case OVF_GENERIC_VDEFAULT: {
      // The mark piece starts `left` rows below the placement's top and is
      // `right` rows high.
      const int h = b.right;
      const int lo = fader->GetMinimum(), hi = fader->GetMaximum();
      // Multiplying before dividing keeps the integer result from collapsing to 0. An empty value
      // range would divide by zero, so it takes offset 0, the position of the minimum at the
      // bottom.
      const int offset = hi != lo ? (H - h) * (fader->GetMarkValue() - lo) / (hi - lo) : 0;
      // Rows between the top cap and the mark piece. With H = 200, h = 20, caps of 10, range 0 to
      // 100 and mark 50, offset is 90, upper is 200 - 10 - 90 - 10 - 10 = 80 and lower is also 80,
      // so 10 + 80 + 20 + 80 + 10 fills the 200 rows. Near the ends a strip would turn negative
      // and is held at 0.
      const int upper = std::max(H - (h + 1) / 2 - offset - h / 2 - b.top, 0);
      const int lower = std::max(H - b.top - upper - h - b.bottom, 0);
      if (!target.Create(pw, H, bits, 0)) return false;
      // The bottom cap is pasted last. With the mark at the minimum the mark piece reaches down to
      // H, and the cap then goes over its lower rows.
      return PastePart(source, RECT{p.left, p.top, p.right, p.top + b.top}, target, 0, 0) &&
             RepeatLine(source, RECT{p.left, p.top + b.top, p.right, p.top + b.top + 1}, target, 0, b.top, upper,
                        true) &&
             PastePart(source, RECT{p.left, p.top + b.left, p.right, p.top + b.left + h}, target, 0, b.top + upper) &&
             RepeatLine(source, RECT{p.left, p.bottom - b.bottom - 1, p.right, p.bottom - b.bottom}, target, 0,
                        b.top + upper + h, lower, true) &&
             PastePart(source, RECT{p.left, p.bottom - b.bottom, p.right, p.bottom}, target, 0, H - b.bottom);
    }
    // The vertical case turned on its side: the width comes from the fader, the height from the
    // placement, and the pixel column right after the left cap is repeated.
    case OVF_GENERIC_HORIZONTAL: {
      if (!target.Create(W, ph, bits, 0)) return false;
      return RepeatLine(source, RECT{p.left + b.left, p.top, p.left + b.left + 1, p.bottom}, target, b.left, 0,
                        W - b.left - b.right, false) &&
             PastePart(source, RECT{p.left, p.top, p.left + b.left, p.bottom}, target, 0, 0) &&
             PastePart(source, RECT{p.right - b.right, p.top, p.right, p.bottom}, target, W - b.right, 0);
    }
    case OVF_GENERIC_GENERATE:
    case OVF_GENERIC_GENERATETILED: {
      const unsigned style = fader->GetFlags();
      const bool horizontal = (style & OVF_HORIZONTAL) != 0, bitmapSize = (style & OVF_BACKBITMAPSIZE) != 0;
      // OVF_BACKBITMAPSIZE keeps the placement's own size across the fader's axis: the width of a
      // vertical fader, the height of a horizontal one. Along the axis the fader's size is used
      // either way.
      const int width = (!horizontal && bitmapSize) ? pw : W;
      const int height = (horizontal && bitmapSize) ? ph : H;
      const int mode = o.type == OVF_GENERIC_GENERATE ? o.center : 6;
      const int margins[4] = {o.inner.left, o.inner.top, o.inner.right, o.inner.bottom};
      // Four zero margins are passed on as null, meaning no margins were given, rather than as an
      // array of zeros.
      const bool hasMargins = !(o.inner.left == 0 && o.inner.top == 0 && o.inner.right == 0 && o.inner.bottom == 0);
      return target.CopyRectFrom(source, p, b, width, height, mode, hasMargins ? margins : nullptr, o.quality);
    }
    default:
      return false;
  }
}
}  // namespace

// A new look starts with a horizontal background composition whose left and right caps are 10
// pixels wide, and with plain options for the thumb. The colours stand in the order of the
// OVF_COLOR indexes used by GetColor and SetColor.
tagsOVFLookData::tagsOVFLookData()
    : colors{RGBAColor<short>(13, 13, 128, 255),  RGBAColor<short>(50, 50, 50, 255),
             RGBAColor<short>(50, 50, 50, 255),   RGBAColor<short>(240, 13, 13, 255),
             RGBAColor<short>(190, 190, 190, 255), RGBAColor<short>(50, 50, 50, 255)},
      thumbStyle(std::make_shared<tagsOVFThumbStyle>()) {
  auto bg = std::make_shared<tagsOVGUIGenericOptions>();
  bg->type = OVF_GENERIC_HORIZONTAL;
  bg->borders = RECT{10, 0, 10, 0};
  bg->inner = RECT{4, 2, 4, 2};
  options[0] = bg;
  options[1] = std::make_shared<tagsOVGUIGenericOptions>();
}

namespace {
using Look = COV_FaderGUIBase;
// The rectangle properties carry COVRect<int> while the getters and setters work on RECT, so their
// accessors convert on the way in and out.
COVRect<int> ToRect(const RECT& r) { return COVRect<int>(r.left, r.top, r.right, r.bottom); }
RECT FromRect(const COVRect<int>& r) { return RECT{r.left, r.top, r.right, r.bottom}; }
}  // namespace

// Each property reaches its virtual get/set pair; the slot-indexed ones
// (colours, bitmaps, options) go through the slot's pair with their index.
#define OVF_PROP(Name, getter, setter) Name(&m_cell, [](Look& o) { return o.getter; }, [](Look& o, const auto& v) { o.setter; })
// The lambdas capture nothing, so the index has to be a constant that the macro writes straight
// into their bodies.
#define OVF_SLOT(Name, Kind, index)                                                  \
  Name(&m_cell, [](Look& o) { return o.Get##Kind(index); }, [](Look& o, const auto& v) { \
    o.Set##Kind(index, v);                                                             \
  })

// The properties all receive the address of m_cell, which holds this look, and accessors that call
// the ordinary getters and setters. Assigning to a property therefore has the same effects as the
// setter, including MarkStale where that setter calls it. m_cell has to stay at its address for as
// long as the properties are used.
COV_FaderGUIBase::COV_FaderGUIBase()
    : m_cell(this),
      m_data(std::make_shared<tagsOVFLookData>()),
      OVF_PROP(ThumbPosition, GetThumbPosition(), SetThumbPosition(v)),
      OVF_PROP(TrackEnd, GetTrackEnd(), SetTrackEnd(v)),
      OVF_PROP(TrackStart, GetTrackStart(), SetTrackStart(v)),
      OVF_PROP(MarkPosition, GetMarkPosition(), SetMarkPosition(v)),
      OVF_PROP(ThumbSize, GetThumbSize(), SetThumbSize(v)),
      OVF_PROP(MinThumbSize, GetMinThumbSize(), SetMinThumbSize(v)),
      ThumbRect(&m_cell, [](Look& o) { return ToRect(o.GetThumbRect()); },
                [](Look& o, const COVRect<int>& v) { o.SetThumbRect(FromRect(v)); }),
      ThumbMargins(&m_cell, [](Look& o) { return ToRect(o.GetThumbMargins()); },
                   [](Look& o, const COVRect<int>& v) { o.SetThumbMargins(FromRect(v)); }),
      OVF_PROP(ThumbSizePercent, GetThumbSizePercent(), SetThumbSizePercent(v)),
      OVF_PROP(ThumbStyle, GetThumbStyle(), SetThumbStyle(v)),
      OVF_SLOT(BarColor, Color, OVF_COLOR_BAR),
      OVF_SLOT(BarMarkColor, Color, OVF_COLOR_BARMARK),
      OVF_SLOT(FrameColor, Color, OVF_COLOR_FRAME),
      OVF_SLOT(ZeroColor, Color, OVF_COLOR_FRAMEZERO),
      OVF_SLOT(TrackColor, Color, OVF_COLOR_TRACK),
      OVF_SLOT(TickColor, Color, OVF_COLOR_TICK),
      OVF_SLOT(BackgroundBitmap, Bitmap, OVF_DIB_BACKGROUND),
      OVF_SLOT(MarkBitmap, Bitmap, OVF_DIB_MARK),
      OVF_SLOT(ThumbBitmap, Bitmap, OVF_DIB_THUMB),
      OVF_SLOT(ThumbDefaultBitmap, Bitmap, OVF_DIB_THUMBDEFAULT),
      OVF_SLOT(ThumbThirdBitmap, Bitmap, OVF_DIB_THUMBTHIRD),
      OVF_SLOT(ThumbDisabledBitmap, Bitmap, OVF_DIB_THUMBDISABLED),
      OVF_SLOT(IndicatorBitmap, Bitmap, OVF_DIB_INDICATOR),
      OVF_SLOT(SpareBitmap, Bitmap, OVF_DIB_SPARE),
      OVF_SLOT(BackgroundOptions, Options, 0),
      OVF_SLOT(ThumbOptions, Options, 1),
      OVF_SLOT(IndicatorOptions, Options, 2) {}
#undef OVF_PROP
#undef OVF_SLOT
COV_FaderGUIBase::~COV_FaderGUIBase() = default;

// Only drops the prepared mark; the painting itself waits for the next draw call.
void COV_FaderGUIBase::Invalidate(COV_ControlBase*) { MarkStale(); }
bool COV_FaderGUIBase::IsValid() { return m_data != nullptr; }
// The four control states share one routine, because DrawFader reads the flags and state it needs
// from the fader itself.
void COV_FaderGUIBase::DrawNormal(IOVMemoryRC* rc, COV_ControlBase* c) { DrawFader(rc, c); }
void COV_FaderGUIBase::DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* c) { DrawFader(rc, c); }
void COV_FaderGUIBase::DrawHighlighted(IOVMemoryRC* rc, COV_ControlBase* c) { DrawFader(rc, c); }
void COV_FaderGUIBase::DrawPressed(IOVMemoryRC* rc, COV_ControlBase* c) { DrawFader(rc, c); }
unsigned char COV_FaderGUIBase::GetAlpha() { return m_data ? m_data->alpha : 255; }
// The pattern of most setters here: without data nothing happens, otherwise the value is stored
// and the picture marked stale, since a prepared picture would keep showing the old value.
void COV_FaderGUIBase::SetAlpha(unsigned char a) {
  if (!m_data) return;
  m_data->alpha = a;
  MarkStale();
}
// A fader has no text of its own to colour here, so the inherited text colour stands for the bar
// colour.
RGBAColor<short> COV_FaderGUIBase::GetTextColor() { return GetColor(OVF_COLOR_BAR); }
void COV_FaderGUIBase::SetTextColor(RGBAColor<short> c) {
  if (m_data) m_data->colors[0] = c;
}
COVRect<int> COV_FaderGUIBase::GetTextOffset() { return m_data ? m_data->textOffset : COVRect<int>(); }
void COV_FaderGUIBase::SetTextOffset(COVRect<int> o) {
  if (!m_data) return;
  m_data->textOffset = o;
  MarkStale();
}
unsigned int COV_FaderGUIBase::GetTextFormat() { return m_data ? m_data->textFormat : 0; }
void COV_FaderGUIBase::SetTextFormat(unsigned int f) {
  if (!m_data) return;
  m_data->textFormat = f;
  MarkStale();
}

void COV_FaderGUIBase::OnPropertyChanged(COV_Sender& sender, int code) {
  if (!m_data) return;
  if (code == OVPC_FADER_VALUE) {
    // The thumb follows the value even while the window is hidden.
    auto* base = static_cast<COV_ControlBase*>(sender.GetSender());
    // A sender that is some other control gives null here and moves no thumb; its picture is still
    // marked stale below.
    if (auto* fader = dynamic_cast<COV_Fader*>(base)) {
      // Has to come before ValueToPosition, which reads trackStart and trackEnd. The fader's size
      // may have changed since the last paint.
      ComputeTrack(fader);
      SetThumbPosition(ValueToPosition(fader->GetValue(), fader));
    }
    MarkStale();
  } else if (code == OVPC_STATE || code == OVPC_SIZE || code == OVPC_FLAGS) {
    // A new state, size or flag set changes what is painted, but the positions can wait, as
    // DrawFader computes them again. Other property codes leave the prepared picture in use.
    MarkStale();
  }
}

bool COV_FaderGUIBase::IsPrepared() const { return m_data && (m_data->flags & kPrepared) != 0; }
void COV_FaderGUIBase::MarkStale() {
  if (m_data) m_data->flags &= ~kPrepared;
}

// Expands to the getter alone, returning a zero value, an empty rectangle or a null style when
// there is no data. The setters are written out below, where each one decides for itself about
// MarkStale.
#define OVF_GETSET(Type, Name, field, stale)              \
  Type COV_FaderGUIBase::Get##Name() const { return m_data ? m_data->field : Type{}; }
OVF_GETSET(int, ThumbPosition, thumbPosition, true)
OVF_GETSET(int, TrackEnd, trackEnd, false)
OVF_GETSET(int, TrackStart, trackStart, false)
OVF_GETSET(int, MarkPosition, markPosition, false)
OVF_GETSET(int, MinThumbSize, minThumbSize, true)
OVF_GETSET(RECT, ThumbRect, thumbRect, true)
OVF_GETSET(RECT, ThumbMargins, thumbMargins, true)
OVF_GETSET(COVFThumbStylePtr, ThumbStyle, thumbStyle, true)
#undef OVF_GETSET

void COV_FaderGUIBase::SetThumbPosition(int p) {
  if (!m_data) return;
  m_data->thumbPosition = p;
  // DrawFader calls this method in the middle of its work, which is why it sets the prepared bit
  // only at its very end.
  MarkStale();
}
COVSize<int> COV_FaderGUIBase::GetThumbSize() const {
  return m_data ? COVSize<int>(m_data->thumbWidth, m_data->thumbHeight) : COVSize<int>();
}
void COV_FaderGUIBase::SetThumbSize(COVSize<int> s) {
  if (!m_data) return;
  m_data->thumbWidth = s.cx;
  m_data->thumbHeight = s.cy;
  MarkStale();
}
// The track ends and the mark position are results that DrawFader computes afresh before it
// paints. Storing one does not mark the picture stale, and a value set here lasts only until the
// next computation.
void COV_FaderGUIBase::SetTrackEnd(int p) {
  if (m_data) m_data->trackEnd = p;
}
void COV_FaderGUIBase::SetTrackStart(int p) {
  if (m_data) m_data->trackStart = p;
}
void COV_FaderGUIBase::SetMarkPosition(int p) {
  if (m_data) m_data->markPosition = p;
}
// This overload only stores the margins. The one that takes a fader also limits the thumb size of
// a gadget fader to them.
void COV_FaderGUIBase::SetThumbMargins(const RECT& margins) {
  if (!m_data) return;
  m_data->thumbMargins = margins;
  MarkStale();
}
// Only remembers the percentage. The thumb's width and height follow from it in the overload that
// takes a fader, which needs the fader's size.
void COV_FaderGUIBase::SetThumbSizePercent(float percent) {
  if (!m_data) return;
  m_data->thumbSizePercent = percent;
  MarkStale();
}
// Takes effect when SetThumbSizePercent next runs with a fader; the present thumb size is not
// changed here.
void COV_FaderGUIBase::SetMinThumbSize(int s) {
  if (!m_data) return;
  m_data->minThumbSize = s;
  MarkStale();
}
void COV_FaderGUIBase::SetThumbRect(const RECT& r) {
  if (!m_data) return;
  m_data->thumbRect = r;
  MarkStale();
}
// The fallback of -1 lies outside the 0 to 100 range that the fader overload stores, so it can't
// be mistaken for a percentage set there.
float COV_FaderGUIBase::GetThumbSizePercent() const { return m_data ? m_data->thumbSizePercent : -1.0f; }
void COV_FaderGUIBase::SetThumbStyle(COVFThumbStylePtr s) {
  if (!m_data) return;
  m_data->thumbStyle = std::move(s);
  MarkStale();
}
// An index outside 0 to 5 gives a default colour instead of reading past the array; SetColor
// ignores such an index.
RGBAColor<short> COV_FaderGUIBase::GetColor(int i) const {
  return (m_data && i >= 0 && i < 6) ? m_data->colors[static_cast<size_t>(i)] : RGBAColor<short>();
}
void COV_FaderGUIBase::SetColor(int i, RGBAColor<short> c) {
  if (!m_data || i < 0 || i >= 6) return;
  m_data->colors[static_cast<size_t>(i)] = c;
  MarkStale();
}
COV_DIBPtr COV_FaderGUIBase::GetBitmap(int i) const {
  return (m_data && i >= 0 && i < OVF_DIB_COUNT) ? m_data->bitmaps[i] : nullptr;
}
// Replaces the pointer only. The thumb size and the remembered placement stay as they are, whereas
// SetFaderBitmap updates both.
void COV_FaderGUIBase::SetBitmap(int i, COV_DIBPtr b) {
  if (!m_data || i < 0 || i >= OVF_DIB_COUNT) return;
  m_data->bitmaps[i] = std::move(b);
  MarkStale();
}
// Hands out the look's own options object, not a copy. A change made through the pointer reaches
// later paints but marks nothing stale; SetOptions does.
COVGenericOptionsPtr COV_FaderGUIBase::GetOptions(int w) const {
  return (m_data && w >= 0 && w < 3) ? m_data->options[w] : nullptr;
}
void COV_FaderGUIBase::SetOptions(int w, COVGenericOptionsPtr o) {
  if (!m_data || w < 0 || w >= 3) return;
  m_data->options[w] = std::move(o);
  MarkStale();
}
// Either pointer may be null when the caller wants just one of the values.
void COV_FaderGUIBase::GetTicks(int* s, int* p) const {
  if (s) *s = m_data ? m_data->tickSpacing : 0;
  if (p) *p = m_data ? m_data->tickPlacement : 0;
}
// Spacing is in pixels, and 0 or less draws no ticks. Placement 1 puts them at the top, 2 at the
// bottom and 3 at both.
void COV_FaderGUIBase::SetTicks(int s, int p) {
  if (!m_data) return;
  m_data->tickSpacing = s;
  m_data->tickPlacement = p;
  MarkStale();
}

// False means one thing only: the placement does not fit the source. An unknown index, a missing
// source or a failed composition returns true and leaves the present bitmap in place.
bool COV_FaderGUIBase::SetFaderBitmap(int index, const COV_DIBBase* source, const RECT* placement, COV_Fader* fader) {
  if (!m_data || index < 0 || index >= OVF_DIB_COUNT) return true;
  // Without a placement the one remembered for this slot is used, so a picture can be composed
  // again after the fader's size has changed.
  RECT place = placement ? *placement : m_data->placements[index];
  if (source != nullptr && source->GetWidth() > 0) {
    const RECT whole{0, 0, source->GetWidth(), source->GetHeight()};
    // Four zeros stand for the whole source. Of a 40 x 20 source, {0,0,0,0} becomes {0,0,40,20},
    // while {0,0,41,20} is refused below.
    if (place.left == 0 && place.top == 0 && place.right == 0 && place.bottom == 0) place = whole;
    if (place.left < 0 || place.top < 0 || place.right > whole.right || place.bottom > whole.bottom ||
        place.right <= place.left || place.bottom <= place.top)
      return false;  // the placement lies outside the source
  }
  // Stored only after the checks, so a refused placement doesn't replace the old one. A call
  // without a source ends right after this, having recorded the placement for later.
  m_data->placements[index] = place;
  if (source == nullptr || source->GetWidth() <= 0) return true;
  auto dib = std::make_shared<COV_DIB>();
  // Index 0 is composed with the style's generic graphics, the thumbs and
  // the other pictures only on a gadget fader, the mark bitmap never.
  const unsigned style = fader ? fader->GetFlags() : 0u;
  // A fader without a size yet (a template applied before the window is
  // placed) has nothing to compose to: the placement is copied as it is.
  const bool sized = fader != nullptr && fader->GetSize().cx > 0 && fader->GetSize().cy > 0;
  // The pictures are all composed by options[0], the background options; the thumb options in slot
  // 1 matter only when drawing.
  const bool generic = sized && (style & OVF_GENERIC_GRAPHICS) != 0 && index != OVF_DIB_MARK &&
                       (index == OVF_DIB_BACKGROUND || (style & OVF_GADGETFADER) != 0) && m_data->options[0];
  // Options without a kind of composition (a skin's generic record replaces
  // the kind its "genericType" set) copy the placement as before.
  const int kind = generic ? static_cast<int>(m_data->options[0]->type) : static_cast<int>(OVF_GENERIC_NONE);
  // Relies on the kinds from OVF_GENERIC_VERTICAL to OVF_GENERIC_GENERATETILED being consecutive,
  // and on ComposeGeneric having a case for each of them. A kind outside that range is copied like
  // a plain placement.
  const bool composes = kind >= OVF_GENERIC_VERTICAL && kind <= OVF_GENERIC_GENERATETILED;
  const bool made = composes ? ComposeGeneric(*dib, *source, place, *m_data->options[0], fader)
                             : dib->CopyFrom(*source, place);
  if (!made || dib->IsEmpty()) return true;
  // The old picture is freed only once the new one exists, so a failure above costs nothing. Free
  // acts on the shared object, so other holders of the pointer lose its pixels too.
  if (m_data->bitmaps[index]) m_data->bitmaps[index]->Free();
  m_data->bitmaps[index] = dib;
  MarkStale();
  // The thumb takes the size of its new picture, replacing a size set by hand or derived from a
  // percentage.
  if (index == OVF_DIB_THUMB && dib->GetWidth() > 0) {
    m_data->thumbWidth = dib->GetWidth();
    m_data->thumbHeight = dib->GetHeight();
  }
  return true;
}

bool COV_FaderGUIBase::ReloadFaderBitmap(int index, UINT resourceId, COV_Fader* fader) {
  if (!m_data) return true;
  // Only the background and slots 2 to 5 can be loaded from resources; other indexes are ignored
  // and still return true.
  if (index != 0 && (index < 2 || index > 5)) return true;
  auto& slot = m_data->bitmaps[index];
  if (!slot) slot = std::make_shared<COV_DIB>();
  // Done before the load, so a resource id of 0, or a load that fails, leaves the slot empty
  // rather than with its old picture.
  slot->Free();
  if (resourceId != 0 && slot->LoadFromResource(resourceId)) {
    m_data->placements[index] = RECT{0, 0, slot->GetWidth(), slot->GetHeight()};
    // Here the thumb size follows the bitmap only if the fader asks for it, whereas SetFaderBitmap
    // always adopts it.
    if (index == OVF_DIB_THUMB && fader && (fader->GetFlags() & OVF_SIZEFROMBITMAP) != 0) {
      m_data->thumbWidth = slot->GetWidth();
      m_data->thumbHeight = slot->GetHeight();
    }
  }
  MarkStale();
  return true;
}

void COV_FaderGUIBase::ComputeTrack(COV_Fader* f) {
  if (!m_data || !f) return;
  const auto size = f->GetSize();
  const bool h = Horizontal(f);
  if (SmallOrSmart(f)) {
    // No thumb extent and no margins are taken off, so the bar can reach both edges.
    m_data->trackEnd = h ? size.cx : size.cy;
    m_data->trackStart = 0;
    return;
  }
  const int length = h ? size.cx : size.cy;
  const int extent = h ? m_data->thumbWidth : m_data->thumbHeight;
  // The ends are positions of the thumb's centre, set so that its edges stop at the margins. For a
  // width of 200, a thumb of 21 and margins of 2, trackEnd is 200 - 11 - 2 = 187 and trackStart is
  // 10 + 2 = 12; ComputeThumbRect then places the thumb at 177 to 198 and at 2 to 23. The split
  // into (extent + 1) / 2 and extent / 2 makes odd sizes come out even.
  m_data->trackEnd = length - (extent + 1) / 2 - (h ? m_data->thumbMargins.right : m_data->thumbMargins.bottom);
  m_data->trackStart = extent / 2 + (h ? m_data->thumbMargins.left : m_data->thumbMargins.top);
}

int COV_FaderGUIBase::ValueToPosition(int v, COV_Fader* f) {
  if (!m_data || !f) return 0;
  const int lo = f->GetMinimum(), hi = f->GetMaximum();
  const int e = m_data->trackEnd, s = m_data->trackStart;
  // An empty range has no scale and would divide by zero below.
  if (lo == hi) return e;
  // Subtracting in double keeps a very wide range from overflowing int.
  const double range = static_cast<double>(hi) - lo;
  if (Horizontal(f)) {
    // This flag scales over the full width of the control and leaves the track ends out.
    if ((f->GetFlags() & OVF_GADGETFADER_FOR_VIPPOS) != 0)
      return Trunc(f->GetSize().cx / range * (static_cast<double>(v) - lo) + 0.5);
    // Rounds to the nearest pixel: with a track of 12 to 187 and a range of 0 to 100, value 50
    // gives 87.5 + 0.5 = 88, plus 12 = 100.
    return Trunc((e - s) / range * (static_cast<double>(v) - lo) + 0.5) + s;
  }
  // Pixels grow downward, so the minimum sits at trackEnd and the maximum at trackStart. The
  // distance is cut, not rounded: value 50 on the same track gives 187 - 87 = 100.
  return e - Trunc((e - s) / range * (static_cast<double>(v) - lo));
}

int COV_FaderGUIBase::PositionToValue(POINT pt, COV_Fader* f) {
  if (!m_data || !f) return 0;
  const int lo = f->GetMinimum(), hi = f->GetMaximum();
  const int e = m_data->trackEnd, s = m_data->trackStart;
  // A track without length can't tell positions apart and would divide by zero.
  if (e == s) return hi;
  const double d = Horizontal(f) ? pt.x - s : e - pt.y;
  // The inverse of ValueToPosition, cut toward zero. On a track of 12 to 187 with range 0 to 100,
  // x = 100 gives 88 * 100 / 175 = 50.3, so 50. Points beyond the track are not limited: x = 200
  // gives 107, so the caller has to clamp.
  return Trunc(d * (static_cast<double>(hi) - lo) / (e - s) + lo);
}

void COV_FaderGUIBase::ComputeThumbRect(const RECT& q, COV_Fader* f) {
  if (!m_data || !f) return;
  RECT& t = m_data->thumbRect;
  if (SmallOrSmart(f)) {
    // An empty rectangle can't be hit, because HitTestThumb widens it along one axis only and the
    // other stays at zero.
    t = RECT{};
    return;
  }
  const auto size = f->GetSize();
  const int tw = m_data->thumbWidth, th = m_data->thumbHeight;
  if (Horizontal(f)) {
    // thumbPosition is the centre and is relative to q; across the axis the thumb is centred in
    // the control. Position 100 with a width of 21 gives 90 to 111.
    t.left = q.left + m_data->thumbPosition - tw / 2;
    t.top = q.top + (size.cy - th) / 2;
  } else {
    t.left = q.left + (size.cx - tw) / 2;
    t.top = q.top + m_data->thumbPosition - th / 2;
  }
  t.right = t.left + tw;
  t.bottom = t.top + th;
}

bool COV_FaderGUIBase::HitTestThumb(POINT pt, COV_Fader* f) {
  if (!m_data || !f) return false;
  // A copy, so the wider grab area below does not change the rectangle that is drawn.
  RECT t = m_data->thumbRect;
  if (Horizontal(f)) {
    // A thin thumb is hard to grab, so below 7 pixels it gains 3 on either side along the axis: 5
    // pixels become 11.
    if (t.right - t.left < 7) t.left -= 3, t.right += 3;
  } else if (t.bottom - t.top < 7) {
    t.top -= 3, t.bottom += 3;
  }
  return pt.x >= t.left && pt.x < t.right && pt.y >= t.top && pt.y < t.bottom;
}

bool COV_FaderGUIBase::PageDirection(POINT pt, int* step, COV_Fader* f) {
  if (!m_data || !f || !step) return false;
  const bool h = Horizontal(f);
  const int half = (h ? m_data->thumbWidth : m_data->thumbHeight) / 2;
  const int p = m_data->thumbPosition;
  const int c = h ? pt.x : pt.y;
  // Right of a horizontal thumb or above a vertical one the value grows, so the step keeps its
  // sign.
  if (h ? c > p + half : c < p - half) return true;
  // On the thumb there is no paging, and both edges count as thumb. At position 100 with a half
  // width of 10, 90 to 110 give false; x = 111 keeps a step of 5, and x = 80 turns it into -5.
  if (c >= p - half && c <= p + half) return false;
  *step = -*step;
  return true;
}

void COV_FaderGUIBase::SetThumbSizePercent(float percent, COV_Fader* f) {
  // Proportional thumbs belong to gadget faders; on others even the percentage is left unchanged.
  if (!m_data || !f || (f->GetFlags() & OVF_GADGETFADER) == 0) return;
  percent = std::clamp(percent, 0.0f, 100.0f);
  m_data->thumbSizePercent = percent;
  const auto size = f->GetSize();
  const RECT& m = m_data->thumbMargins;
  const COV_DIBPtr& thumb = m_data->bitmaps[OVF_DIB_THUMB];
  const bool hasThumb = thumb && thumb->GetWidth() > 0;
  if (Horizontal(f)) {
    // The percentage applies to the length between the margins: 200 wide with margins of 2 and 2
    // at 25 percent gives 196 / 4 = 49. minThumbSize keeps a tiny percentage from making the thumb
    // vanish.
    m_data->thumbWidth =
        std::max(Trunc((size.cx - m.right - m.left) * percent / 100.0 + 0.5), m_data->minThumbSize);
    // Across the axis the thumb takes its bitmap's size or, without a bitmap, the space between
    // the margins.
    m_data->thumbHeight = hasThumb ? thumb->GetHeight() : size.cy - m.bottom - m.top;
  } else {
    m_data->thumbHeight =
        std::max(Trunc((size.cy - m.bottom - m.top) * percent / 100.0 + 0.5), m_data->minThumbSize);
    m_data->thumbWidth = hasThumb ? thumb->GetWidth() : size.cx - m.right - m.left;
  }
  MarkStale();
}

void COV_FaderGUIBase::SetThumbMargins(const RECT& margins, COV_Fader* f) {
  if (!m_data) return;
  m_data->thumbMargins = margins;
  MarkStale();
  // The margins are already stored at this point for any kind of fader; only a gadget fader has
  // its thumb fitted to them.
  if (!f || (f->GetFlags() & OVF_GADGETFADER) == 0) return;
  const auto size = f->GetSize();
  // This can only shrink the thumb. Smaller margins later do not bring the old length back;
  // SetThumbSizePercent has to run again for that.
  if (Horizontal(f))
    m_data->thumbWidth = std::min(m_data->thumbWidth, size.cx - margins.right - margins.left);
  else
    m_data->thumbHeight = std::min(m_data->thumbHeight, size.cy - margins.bottom - margins.top);
}

void COV_FaderGUIBase::DrawFader(IOVMemoryRC* rc, COV_ControlBase* control) {
  // A prepared picture is not painted again, so the context must still hold it. Whatever changes
  // the look has to go through MarkStale to be seen.
  if (!m_data || !rc || !control || IsPrepared()) return;
  CDC* dc = rc->GetDC();
  auto* f = dynamic_cast<COV_Fader*>(control);
  if (!dc || !f) return;
  const auto size = f->GetSize();
  const RECT q{0, 0, size.cx, size.cy};
  // The geometry is refreshed here for painting in dependency order, since size, value or thumb
  // size may have changed since it was last computed.
  ComputeTrack(f);
  SetThumbPosition(ValueToPosition(f->GetValue(), f));
  m_data->markPosition = ValueToPosition(f->GetMarkValue(), f);
  ComputeThumbRect(q, f);
  // Has to come before the first drawing call, or it would wipe the alpha of what is already
  // painted.
  if (rc->IsAlphaMode()) rc->ClearAlpha();
  DrawTrack(rc, q, f);
  const unsigned flags = f->GetFlags();
  const unsigned state = f->GetState();
  // The order of these calls is the layering: ticks over the track, then the indicator, and the
  // thumb on top.
  if (flags & OVF_ENABLETICKMARKS) DrawTickMarks(rc, q, f);
  if ((flags & OVF_POSITIONINDICATOR) && (state & OVF_STATE_ENABLED)) DrawPositionIndicator(rc, q, f);
  if (state & OVF_STATE_THUMBSHOWN) DrawThumb(rc, q, f);
  // Set last, because SetThumbPosition above clears it and an early return must not count as
  // painted.
  m_data->flags |= kPrepared;
}

void COV_FaderGUIBase::DrawTrack(IOVMemoryRC* rc, const RECT& q, COV_Fader* f) {
  CDC* dc = rc->GetDC();
  const unsigned flags = f->GetFlags();
  const int qw = q.right - q.left, qh = q.bottom - q.top;
  const COV_DIBPtr& bg = m_data->bitmaps[OVF_DIB_BACKGROUND];
  const bool hasBg = bg && bg->GetWidth() > 0;
  if ((flags & OVF_SMALLCONTROL) == 0) {
    // The system look wins over a background bitmap: a groove of one shadow line and one highlight
    // line along the middle. With a height of 30 these are rows 14 and 15.
    if (flags & OVF_WINDOWSBKG) {
      dc->FillSolidRect(&q, GetSysColor(COLOR_BTNFACE));
      if (flags & OVF_HORIZONTAL) {
        const int y = qh / 2 + q.top - 1;
        FillRect(dc, q.left, y, q.right, y + 1, GetSysColor(COLOR_BTNSHADOW));
        FillRect(dc, q.left, y + 1, q.right, y + 2, GetSysColor(COLOR_BTNHIGHLIGHT));
      } else {
        const int x = qw / 2 + q.left - 1;
        FillRect(dc, x, q.top, x + 1, q.bottom, GetSysColor(COLOR_BTNSHADOW));
        FillRect(dc, x + 1, q.top, x + 2, q.bottom, GetSysColor(COLOR_BTNHIGHLIGHT));
      }
    } else if (hasBg) {
      const COVGenericOptionsPtr& opt = m_data->options[0];
      if ((flags & OVF_GENERIC_DRAWING) && opt) {
        // The options object lives on between paints, so a source rectangle left in it is cleared
        // before it is used.
        opt->source = RECT{};
        bg->DrawWithParams(dc->GetSafeHdc(), q, *opt);
      } else {
        bg->StretchDraw(dc->GetSafeHdc(), q.left, q.top, qw, qh, 0, 0, bg->GetWidth(), bg->GetHeight(), SRCCOPY, 255);
      }
    }
  } else if (flags & OVF_HORIZONTAL) {
    // A background bitmap replaces both the frame and the unfilled part of the track; only the bar
    // is painted over it.
    bool frame = !hasBg, track = !hasBg;
    COLORREF frameColor = m_data->colors[OVF_COLOR_FRAME].ToColorRef();
    if (hasBg)
      bg->StretchDraw(dc->GetSafeHdc(), q.left, q.top, qw, qh, 0, 0, bg->GetWidth(), bg->GetHeight(), SRCCOPY, 255);
    // The zero highlight brings the frame back even over a bitmap. Position 1 counts as zero too.
    if (m_data->thumbPosition <= 1 && (flags & OVF_HILITE_ZERO)) {
      frame = true;
      frameColor = m_data->colors[OVF_COLOR_FRAMEZERO].ToColorRef();
    }
    // Keeps the bar and track one pixel clear of the frame lines at the top and bottom.
    const int inset = frame ? 1 : 0;
    if (frame) FillRect(dc, q.left, q.top, q.left + qw - 1, q.top + 1, frameColor);
    const bool atMark = f->GetValue() == f->GetMarkValue();
    const COLORREF bar = m_data->colors[atMark ? OVF_COLOR_BARMARK : OVF_COLOR_BAR].ToColorRef();
    // The split point: the bar fills up to here and the track colour covers the rest.
    const int p = q.left + m_data->thumbPosition;
    FillRect(dc, q.left, q.top + inset, p, q.bottom - inset, bar);
    if (track) FillRect(dc, p, q.top + inset, q.right, q.bottom - inset, m_data->colors[OVF_COLOR_TRACK].ToColorRef());
    // Drawn after the fills, which run the full width and would otherwise cover the side lines.
    if (frame) {
      FillRect(dc, q.left, q.bottom - 1, q.left + qw - 1, q.bottom, frameColor);
      FillRect(dc, q.left, q.top, q.left + 1, q.bottom, frameColor);
      FillRect(dc, q.right - 1, q.top, q.right, q.bottom, frameColor);
      // A divider at the end of the bar, left out at the mark value, where the bar changes colour
      // instead, and at position 0, where there is no bar.
      if (!atMark && m_data->thumbPosition != 0) FillRect(dc, p, q.top, p + 1, q.bottom, frameColor);
    }
  }
  const COV_DIBPtr& mark = m_data->bitmaps[OVF_DIB_MARK];
  // One bitmap may serve both slots; it is already painted as the background and is not drawn a
  // second time.
  if (mark && mark->GetWidth() > 0 && mark.get() != bg.get()) {
    const int bw = mark->GetWidth(), bh = mark->GetHeight();
    if (flags & OVF_HORIZONTAL)
      DrawWhole(dc, mark, m_data->markPosition + q.left - (bw + 1) / 2, (qh - bh) / 2 + q.top);
    else
      DrawWhole(dc, mark, (qw - bw) / 2 + q.left, m_data->markPosition + q.top - (bh + 1) / 2);
  }
}

void COV_FaderGUIBase::DrawTickMarks(IOVMemoryRC* rc, const RECT& q, COV_Fader* f) {
  const int s = m_data->tickSpacing;
  // Also keeps the division below from dividing by zero.
  if (s <= 0 || (f->GetFlags() & OVF_HORIZONTAL) == 0) return;
  CDC* dc = rc->GetDC();
  const COLORREF c = m_data->colors[OVF_COLOR_TICK].ToColorRef();
  const int qh = q.bottom - q.top;
  // Whole steps only: a width of 200 with spacing 20 gives ten ticks at 0 to 180 and none at the
  // right edge.
  const int n = (q.right - q.left) / s;
  for (int i = 0; i < n; ++i) {
    if (m_data->tickPlacement == 1 || m_data->tickPlacement == 3) FillRect(dc, i * s, 0, i * s + 1, 4, c);
    if (m_data->tickPlacement == 2 || m_data->tickPlacement == 3) FillRect(dc, i * s, qh - 4, i * s + 1, qh, c);
  }
}

void COV_FaderGUIBase::DrawPositionIndicator(IOVMemoryRC* rc, const RECT& q, COV_Fader* f) {
  // Starts as the whole control, and only the edges along the fader's axis are moved. Without the
  // from-mark flag the bar runs from the left edge, or from the bottom, to the thumb's centre.
  RECT r = q;
  const RECT& t = m_data->thumbRect;
  const bool fromMark = (f->GetFlags() & OVF_POSITIONINDICATOR_FROM_DEF_VAL) != 0;
  const int mp = m_data->markPosition;
  if (f->GetFlags() & OVF_HORIZONTAL) {
    const int c = t.right - (t.right - t.left) / 2;
    if (fromMark) {
      // The thumb can be on either side of the mark, so the two positions are put in order. When
      // they coincide the rectangle is empty and nothing is drawn.
      r.left = std::min(mp, c);
      r.right = std::max(mp, c);
    } else {
      r.right = c;
    }
  } else {
    const int c = t.top + (t.bottom - t.top) / 2;
    if (fromMark) {
      r.top = std::min(mp, c);
      r.bottom = std::max(mp, c);
    } else {
      r.top = c;
    }
  }
  const COV_DIBPtr& ind = m_data->bitmaps[OVF_DIB_INDICATOR];
  if (!ind || ind->GetWidth() <= 0 || r.right <= r.left || r.bottom <= r.top) return;
  CDC* dc = rc->GetDC();
  const int rw = r.right - r.left, rh = r.bottom - r.top;
  const int sw = std::min(rw, static_cast<int>(ind->GetWidth()));
  const int sh = std::min(rh, static_cast<int>(ind->GetHeight()));
  // Source at R's own coordinates, wrapped into the bitmap when it is smaller than the control.
  const int sx = ind->GetWidth() > r.left ? r.left : 0;
  const int sy = ind->GetHeight() > r.top ? r.top : 0;
  // The source starts at the same offset as the target, so a bitmap as large as the control is
  // uncovered rather than squeezed: for 50 to 101 of a 200-pixel bitmap, 51 columns from 50 are
  // copied 1:1. A 60-pixel bitmap has only 10 columns left after 50, and these are stretched over
  // the 51.
  const int usw = std::min(sw, static_cast<int>(ind->GetWidth()) - sx);
  const int ush = std::min(sh, static_cast<int>(ind->GetHeight()) - sy);
  ind->StretchDraw(dc->GetSafeHdc(), r.left, r.top, rw, rh, sx, sy, usw, ush, SRCCOPY, 255);
}

void COV_FaderGUIBase::DrawThumb(IOVMemoryRC* rc, const RECT& q, COV_Fader* f) {
  CDC* dc = rc->GetDC();
  const unsigned flags = f->GetFlags();
  const RECT& t = m_data->thumbRect;
  AltFaderStatePtr alt = f->GetAltFaderState();
  // An alternative thumb is made of three pieces and replaces all the drawing below.
  if (alt && (flags & OVF_ALT_FADER)) {
    auto piece = [&](COV_DIB& d, int x) {
      if (d.GetWidth() > 0) d.Draw(dc->GetSafeHdc(), x, t.top, d.GetWidth(), d.GetHeight(), 0, 0, 255);
    };
    // A missing left piece counts as width 0, so the middle piece moves up to the thumb's left
    // edge.
    const int leftW = alt->left.GetWidth() > 0 ? alt->left.GetWidth() : 0;
    const int rightW = alt->right.GetWidth() > 0 ? alt->right.GetWidth() : 0;
    const bool onLeft = alt->springOnLeft;
    // While active, the piece on the spring's side is left out; otherwise both end pieces are
    // drawn. The middle one is drawn either way.
    if (!alt->active || !onLeft) piece(alt->left, t.left);
    piece(alt->middle, t.left + leftW);
    if (!alt->active || onLeft) piece(alt->right, t.right - rightW);
    return;
  }
  if ((f->GetState() & OVF_STATE_THUMBSHOWN) == 0) return;
  const COV_DIBPtr* bm = m_data->bitmaps;
  const bool keyed = (flags & OVF_TRANSPARENT_THUMB) != 0;
  // An ordinary fader shows exactly one picture, chosen in this order: disabled, third, default at
  // the mark value, normal. Only the disabled case falls through to the next when its bitmap is
  // missing.
  if ((flags & (OVF_SMART_CONTROL | OVF_GADGETFADER)) == 0) {
    if ((flags & OVF_DISABLE_USERINPUT) && bm[OVF_DIB_THUMBDISABLED] && bm[OVF_DIB_THUMBDISABLED]->GetWidth() > 0) {
      DrawKeyed(dc, bm[OVF_DIB_THUMBDISABLED], t.left, t.top);
    } else if (f->GetState() & OVF_STATE_THIRDTHUMB) {
      DrawWhole(dc, bm[OVF_DIB_THUMBTHIRD], t.left, t.top);
    } else if (f->GetValue() == f->GetMarkValue()) {
      const COV_DIBPtr& d = bm[OVF_DIB_THUMBDEFAULT];
      if (keyed) {
        DrawKeyed(dc, d, t.left, t.top);
      } else if (d && d->GetWidth() > 0) {
        d->Draw(dc->GetSafeHdc(), t.left, t.top, t.right - t.left, t.bottom - t.top, 0, 0, 255);
      }
    } else if (keyed) {
      DrawKeyed(dc, bm[OVF_DIB_THUMB], t.left, t.top);
    } else {
      DrawWhole(dc, bm[OVF_DIB_THUMB], t.left, t.top);
    }
    return;
  }
  const COV_DIBPtr& thumb = bm[OVF_DIB_THUMB];
  if (!thumb || thumb->GetWidth() <= 0) return;
  if ((flags & OVF_SMART_CONTROL) == 0) {
    const COVGenericOptionsPtr& opt = m_data->options[1];
    if ((flags & OVF_GENERIC_DRAWING) && opt) {
      if (keyed) {
        // Key colour and flag are written into the options, which outlive this paint, so the other
        // branch has to clear the flag again.
        opt->flags |= 1;
        opt->transparency = kMagenta;
      } else {
        opt->flags &= ~1;
      }
      opt->source = RECT{};
      thumb->DrawWithParams(dc->GetSafeHdc(), t, *opt);
    } else {
      const int tw = t.right - t.left, th = t.bottom - t.top;
      const int bw = thumb->GetWidth(), bh = thumb->GetHeight();
      auto part = [&](int x, int y, int sx, int sy, int w, int h) {
        if (keyed)
          thumb->DrawKeyedRect(dc->GetSafeHdc(), x, y, sx, sy, w, h, kMagenta);
        else
          thumb->Draw(dc->GetSafeHdc(), x, y, w, h, sx, sy, 255);
      };
      // Each half is taken from its own end of the bitmap, so both end caps survive when the thumb
      // is shorter than its picture: a 50-pixel thumb from an 80-pixel bitmap uses columns 0 to 25
      // and 55 to 80.
      if (flags & OVF_HORIZONTAL) {
        const int half = tw / 2;
        part(t.left, t.top, 0, 0, half, th);
        part(t.left + half, t.top, bw - half, 0, half, th);
      } else {
        const int half = th / 2;
        part(t.left, t.top, 0, 0, tw, half);
        part(t.left, t.top + half, 0, bh - half, tw, half);
      }
    }
    const COVFThumbStylePtr& style = m_data->thumbStyle;
    if (style && style->enabled) {
      CPen pen;
      pen.CreatePen(style->penStyle, style->width, style->color);
      CPen* old = dc->SelectObject(&pen);
      // With the null brush Rectangle draws only the outline and leaves the thumb picture visible.
      HGDIOBJ oldBrush = ::SelectObject(dc->GetSafeHdc(), GetStockObject(NULL_BRUSH));
      const int qw = q.right - q.left, qh = q.bottom - q.top;
      const int tw = m_data->thumbWidth, th = m_data->thumbHeight;
      if (flags & OVF_HORIZONTAL)
        dc->Rectangle(q.left, q.top + (qh - th) / 2, q.left + tw, q.bottom - (qh - th) / 2);
      else
        dc->Rectangle(q.left + (qw - tw) / 2, q.top, q.right - (qw - tw) / 2, q.top + th);
      ::SelectObject(dc->GetSafeHdc(), oldBrush);
      // The pen has to be out of the device context before its CPen is destroyed at the end of
      // this block.
      dc->SelectObject(old);
    }
    return;
  }
  // Smart fader: the thumb bitmap between the mark and the thumb position.
  const int a = std::min(m_data->markPosition, m_data->thumbPosition);
  const int b = std::max(m_data->markPosition, m_data->thumbPosition);
  // At the mark value the smart fader shows no bar at all.
  if (a == b) return;
  // Source and target use the same offset along the axis, so the picture stays still while the
  // value uncovers it: mark 50 and thumb 80 show columns 50 to 80.
  if (flags & OVF_HORIZONTAL)
    thumb->Draw(dc->GetSafeHdc(), a, q.top, b - a, q.bottom - q.top, a, q.top, 255);
  else
    thumb->Draw(dc->GetSafeHdc(), q.left, a, q.right - q.left, b - a, 0, a, 255);
}
