/*
 * Draws a button's look for its normal, disabled, highlighted and pressed states. Each state
 * method picks a picture, builds a font and chooses a text colour, then calls FinishDraw, which
 * paints background, text, marker, icon and focus frame in that order. The shared state sits in
 * m_data; bit 0 of its flags marks the picture as prepared, and setters that change the picture
 * clear it. FinishDraw skips its work while the bit is set and the target is buffered, so a new
 * setter that affects the prepared picture must clear the bit too. SetStateBitmap resizes pictures
 * in advance, and GetContentSize measures the text with the same font.
 */
#include "skin/treelist/ButtonLook.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/win32/system/MulDiv.h"
#include "platform/win32/user/UiState.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/TextEffects.h"
#include "skin/drawing/UILanguage.h"
#include "skin/treelist/MarkupText.h"

namespace {

// Indexes into m_data->colors. The constructor allocates eight entries and GetColor and SetColor
// refuse indexes above 7, so a new colour means changing all of these places.
enum : int {
  kColText = 0,
  kColHilite = 1,
  kColMouseOver = 2,
  kColDisabled = 3,
  kColPressed = 4,
  kColBackground = 5,
  kColFocus = 6,
  kColMarker = 7,
};

// Indexes into m_data->fonts, which the constructor fills with four entries.
enum : int { kFontNormal = 0, kFontPressed = 1, kFontDisabled = 2, kFontHover = 3 };

COVLogFontPtr MakeDefaultFont(int height) {
  auto font = std::make_shared<LOGFONTW>();
  std::memset(font.get(), 0, sizeof(LOGFONTW));
  // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator.
  wcsncpy(font->lfFaceName, L"Arial", LF_FACESIZE - 1);
  font->lfWeight = FW_NORMAL;
  font->lfQuality = ANTIALIASED_QUALITY;
  font->lfHeight = height;
  return font;
}

unsigned StateOf(COV_ControlBase* control) { return control ? control->GetState() : 0u; }

// A window that hides its focus cues (a dialog opened by the mouse, until
// the keyboard is used) shows no focus frame.
bool FocusCuesShown(COV_ControlBase* control) {
  // A control need not be a window. Without a window handle there is no cue state to ask for, so
  // the frame counts as shown.
  auto* wnd = dynamic_cast<CWnd*>(control);
  if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr) return true;
  return (::SendMessageW(wnd->GetSafeHwnd(), WM_QUERYUISTATE, 0, 0) & UISF_HIDEFOCUS) == 0;
}

}  // namespace

// The properties hold the address of m_cell instead of the object itself; m_cell is filled in the
// constructor's body, so a property must not be used before that.
#define OVBL_PROP(Name)                                                      \
  Name(&m_cell, [](COV_UniButtonGUIBase& o) { return o.Get##Name(); },      \
       [](COV_UniButtonGUIBase& o, const auto& v) { o.Set##Name(v); })
#define OVBL_COLOR_PROP(Name, index)                                          \
  Name(&m_cell, [](COV_UniButtonGUIBase& o) { return o.GetColor(index); }, \
       [](COV_UniButtonGUIBase& o, const RGBAColor<short>& v) { o.SetColor(index, v); })
#define OVBL_FONT_PROP(Name, index)                                              \
  Name(&m_cell, [](COV_UniButtonGUIBase& o) { return o.GetFontSlot(index); }, \
       [](COV_UniButtonGUIBase& o, const COVLogFontPtr& v) { o.SetFontSlot(index, v); })
// Assigning through such a property stores the picture as it is, with no resizing and no
// placement, unlike SetStateBitmap. The current picture changes when a state method next selects
// one.
#define OVBL_DIB_PROP(Name, index)                                                              \
  Name(&m_cell,                                                                                  \
       [](COV_UniButtonGUIBase& o) {                                                             \
         COV_DIBPtr* f = o.StateField(index);                                                    \
         return f ? *f : COV_DIBPtr();                                                           \
       },                                                                                        \
       [](COV_UniButtonGUIBase& o, const COV_DIBPtr& v) {                                        \
         if (COV_DIBPtr* f = o.StateField(index)) {                                              \
           *f = v;                                                                               \
           o.Invalidate(nullptr);                                                                \
         }                                                                                       \
       })

// The allocation does not throw. If it fails, m_data stays null, which is why the accessors test
// it and answer with defaults.
COV_UniButtonGUIBase::COV_UniButtonGUIBase()
    : m_cell(nullptr),
      m_data(new (std::nothrow) tagsOVBLookData),
      OVBL_PROP(MinTextExtent),
      OVBL_PROP(MaxTextExtent),
      OVBL_PROP(BorderStyle),
      OVBL_PROP(MarkerStyle),
      OVBL_PROP(MarkerRect),
      OVBL_PROP(TextAlignFlags),
      OVBL_FONT_PROP(NormalFont, kFontNormal),
      OVBL_FONT_PROP(DisabledFont, kFontDisabled),
      OVBL_FONT_PROP(PressedFont, kFontPressed),
      OVBL_FONT_PROP(HoverFont, kFontHover),
      Font(&m_cell, [](COV_UniButtonGUIBase& o) { return o.GetFont(); }, nullptr),
      OVBL_COLOR_PROP(HiliteColor, kColHilite),
      OVBL_COLOR_PROP(PressedColor, kColPressed),
      OVBL_COLOR_PROP(DisabledColor, kColDisabled),
      OVBL_COLOR_PROP(BackgroundColor, kColBackground),
      OVBL_COLOR_PROP(MouseOverColor, kColMouseOver),
      OVBL_COLOR_PROP(FocusColor, kColFocus),
      OVBL_COLOR_PROP(MarkerColor, kColMarker),
      OVBL_PROP(Icon),
      OVBL_PROP(IconRect),
      OVBL_PROP(CurrentBitmap),
      OVBL_DIB_PROP(StandardBitmap, OVB_DIB_STANDARD),
      OVBL_DIB_PROP(SecondBitmap, OVB_DIB_SECOND),
      OVBL_DIB_PROP(ThirdBitmap, OVB_DIB_THIRD),
      OVBL_DIB_PROP(FourthBitmap, OVB_DIB_FOURTH),
      OVBL_DIB_PROP(FifthBitmap, OVB_DIB_FIFTH),
      OVBL_DIB_PROP(MouseOverBitmap, OVB_DIB_MOUSEOVER),
      OVBL_DIB_PROP(PressedBitmap, OVB_DIB_PRESSED),
      OVBL_DIB_PROP(DisabledBitmap, OVB_DIB_DISABLED),
      OVBL_DIB_PROP(MarkerBitmap, OVB_DIB_MARKER),
      OVBL_PROP(DisabledBitmapIndex),
      OVBL_PROP(DisabledCheckedBitmapIndex),
      OVBL_PROP(HoverBitmapIndex),
      OVBL_PROP(HoverCheckedBitmapIndex),
      OVBL_PROP(GenericOptions),
      OVBL_PROP(BitmapSelection) {
  m_cell = this;
  if (!m_data) return;
  m_data->colors.assign(8, RGBAColor<short>(0, 0, 0, 255));
  m_data->colors[kColFocus] = RGBAColor<short>(255, 255, 255, 255);
  m_data->colors[kColMarker] = RGBAColor<short>(255, 0, 0, 255);
  // Points into the vector, so colors must not be resized or reallocated afterwards; colour
  // setters overwrite entries in place.
  m_data->currentText = &m_data->colors[kColText];
  // Each slot gets a font object of its own, because PrepareFont may write the rotation into the
  // stored font.
  for (int i = 0; i < 4; ++i) m_data->fonts.push_back(MakeDefaultFont(m_data->defaultFontHeight));
  auto generic = std::make_shared<tagsOVGUIGenericOptions>();
  generic->type = OVB_GENERIC_HORIZONTAL;
  generic->borders = RECT{10, 0, 10, 0};
  generic->left = 4, generic->top = 2, generic->right = 4, generic->bottom = 2;
  generic->center = 1;
  generic->quality = 1;
  m_data->generic = generic;
}

#undef OVBL_PROP
#undef OVBL_COLOR_PROP
#undef OVBL_FONT_PROP
#undef OVBL_DIB_PROP

COV_UniButtonGUIBase::~COV_UniButtonGUIBase() { m_data.reset(); }

// Clears the prepared bit, so the next FinishDraw paints everything again even on a buffered
// target.
void COV_UniButtonGUIBase::Invalidate(COV_ControlBase*) {
  if (m_data) m_data->flags &= ~1u;
}
bool COV_UniButtonGUIBase::IsValid() { return IsPrepared(); }

unsigned char COV_UniButtonGUIBase::GetAlpha() { return m_data ? m_data->alpha : 255; }
void COV_UniButtonGUIBase::SetAlpha(unsigned char alpha) {
  if (!m_data) return;
  m_data->alpha = alpha;
  m_data->flags &= ~1u;
}
RGBAColor<short> COV_UniButtonGUIBase::GetTextColor() { return GetColor(kColText); }
void COV_UniButtonGUIBase::SetTextColor(RGBAColor<short> color) {
  if (m_data) m_data->colors[kColText] = color;
}
COVRect<int> COV_UniButtonGUIBase::GetTextOffset() { return m_data ? m_data->textOffset : COVRect<int>(); }
void COV_UniButtonGUIBase::SetTextOffset(COVRect<int> offset) {
  if (!m_data) return;
  m_data->textOffset = offset;
  m_data->flags &= ~1u;
}
unsigned int COV_UniButtonGUIBase::GetTextFormat() { return m_data ? m_data->textFormat : 0; }
void COV_UniButtonGUIBase::SetTextFormat(unsigned int format) {
  if (!m_data) return;
  m_data->textFormat = format;
  m_data->flags &= ~1u;
}
int COV_UniButtonGUIBase::GetTextAngle() { return m_data ? m_data->textRotation : 0; }
void COV_UniButtonGUIBase::SetTextAngle(int angle) {
  if (!m_data) return;
  m_data->textRotation = angle;
  m_data->flags &= ~1u;
}

// State changes invalidate the prepared picture; other property codes leave it in place.
void COV_UniButtonGUIBase::OnPropertyChanged(COV_Sender&, int code) {
  if (code == OVPC_STATE && m_data) m_data->flags &= ~1u;
}

tagsOVBBorderStyle COV_UniButtonGUIBase::GetBorderStyle() { return m_data ? m_data->border : tagsOVBBorderStyle(); }
void COV_UniButtonGUIBase::SetBorderStyle(tagsOVBBorderStyle style) {
  if (!m_data) return;
  m_data->border = style;
  // The solid bars and dots of DrawFrame use the focus colour slot, while its pen lines read
  // borderColor directly. A later SetColor on the focus slot therefore recolours bars and dots but
  // not pen lines.
  m_data->colors[kColFocus] = RGBAColor<short>::FromColorRef(style.borderColor);
}

COVLogFontPtr COV_UniButtonGUIBase::GetFontSlot(int index) {
  if (!m_data || index < 0 || index > 3) return nullptr;
  return m_data->fonts[static_cast<size_t>(index)];
}
void COV_UniButtonGUIBase::SetFontSlot(int index, COVLogFontPtr font) {
  // A null font is refused, so a filled slot stays usable for the drawing methods.
  if (!m_data || index < 0 || index > 3 || !font) return;
  auto& slot = m_data->fonts[static_cast<size_t>(index)];
  // Compares pointers, not contents: changing a font in place and setting it again does not
  // invalidate the picture.
  if (slot == font) return;
  slot = std::move(font);
  m_data->flags &= ~1u;
}
COVFontPtr COV_UniButtonGUIBase::GetFont() { return m_data ? m_data->font : nullptr; }

RGBAColor<short> COV_UniButtonGUIBase::GetColor(int index) {
  if (!m_data || index < 0 || index > 7) return RGBAColor<short>();
  return m_data->colors[static_cast<size_t>(index)];
}
void COV_UniButtonGUIBase::SetColor(int index, RGBAColor<short> color) {
  if (!m_data || index < 0 || index > 7) return;
  m_data->colors[static_cast<size_t>(index)] = color;
  // Text colours steer only the next drawing; background, mouse-over,
  // focus and marker colours change the prepared picture.
  if (index == kColBackground || index == kColMouseOver || index == kColFocus || index == kColMarker)
    m_data->flags &= ~1u;
}

COV_DIBPtr COV_UniButtonGUIBase::GetCurrentBitmap() { return m_data ? m_data->current : nullptr; }
void COV_UniButtonGUIBase::SetCurrentBitmap(COV_DIBPtr bitmap) {
  // Keeping the prepared bit for an unchanged picture matters: the state methods call this on
  // every draw, and clearing it each time would defeat the buffering in FinishDraw.
  if (!m_data || bitmap == m_data->current) return;
  m_data->current = std::move(bitmap);
  m_data->flags &= ~1u;
}

RGBAColor<short> COV_UniButtonGUIBase::GetCurrentTextColor() const {
  if (!m_data || m_data->currentText == nullptr) return RGBAColor<short>();
  return *m_data->currentText;
}

// Hands out the address of the stored pointer so that callers can replace the picture.
// DrawDisabled dereferences the result for every index below OVB_COUNT_DIBS, so each such index
// needs a case here.
COV_DIBPtr* COV_UniButtonGUIBase::StateField(int index) {
  if (!m_data) return nullptr;
  switch (index) {
    case OVB_DIB_STANDARD: return &m_data->standard;
    case OVB_DIB_SECOND: return &m_data->second;
    case OVB_DIB_THIRD: return &m_data->third;
    case OVB_DIB_FOURTH: return &m_data->fourth;
    case OVB_DIB_FIFTH: return &m_data->fifth;
    case OVB_DIB_PRESSED: return &m_data->pressed;
    case OVB_DIB_DISABLED: return &m_data->disabled;
    case OVB_DIB_MOUSEOVER: return &m_data->mouseOver;
    case OVB_DIB_MARKER: return &m_data->marker;
    default: return nullptr;
  }
}

COV_DIB* COV_UniButtonGUIBase::GetStateBitmap(int index) {
  COV_DIBPtr* field = StateField(index);
  // An empty bitmap is treated like a missing one, which spares callers a second test.
  if (field == nullptr || !*field || (*field)->IsEmpty()) return nullptr;
  return field->get();
}

COVRect<int> COV_UniButtonGUIBase::GetPlacement(int index) const {
  if (!m_data || index < 0 || index >= OVB_COUNT_DIBS) return COVRect<int>();
  return m_data->placements[index];
}

bool COV_UniButtonGUIBase::SetStateBitmap(int index, const COV_DIBBase* source, const RECT* placement,
                                          COV_ControlBase* control) {
  if (!m_data || source == nullptr || control == nullptr) return false;
  COV_DIBPtr* field = StateField(index);
  if (field == nullptr) return false;
  const COVRect<int>& stored = m_data->placements[index];
  // The stored placement is the starting value handed to ResolveDrawRect, along with the caller's
  // optional one. If that fails, nothing has been changed yet.
  RECT rect{stored.left, stored.top, stored.right, stored.bottom};
  if (!ResolveDrawRect(&rect, source, placement)) return false;
  m_data->placements[index] = COVRect<int>(rect.left, rect.top, rect.right, rect.bottom);

  auto bitmap = std::make_shared<COV_DIB>();
  const unsigned style = control->GetFlags();
  bool ok = false;
  // Generic graphics are rendered to the control's width now, with g.borders passed along, so
  // drawing need not scale them again. Other pictures are cut out at their own size.
  if (style & OVBL_GENERIC_GRAPHICS) {
    if (m_data->generic) {
      const tagsOVGUIGenericOptions& g = *m_data->generic;
      const auto size = control->GetSize();
      const int placementHeight = rect.bottom - rect.top;
      const bool dpi = control->GetDpiAdaptation() != 0;
      int height;
      if (g.type == OVB_GENERIC_GENERATE) {
        // With a placement 24 high and a control 30 high, OVBL_BITMAP_SIZE gives 24; without it
        // the picture becomes 30 high.
        height = (style & OVBL_BITMAP_SIZE) ? placementHeight : size.cy;
        const int margins[4] = {g.left, g.top, g.right, g.bottom};
        // Four zero margins count as no margins and are passed as null.
        const bool hasMargins = g.left || g.top || g.right || g.bottom;
        ok = bitmap->CopyRectFrom(*source, rect, g.borders, size.cx, height, g.center, hasMargins ? margins : nullptr,
                                  g.quality);
      } else {
        // For the same 24 and 30, a multiline button takes the larger, 30; a DPI-adapted one takes
        // the control's 30; any other keeps the placement's 24.
        if (style & OVBL_MULTILINE)
          height = std::max(size.cy, placementHeight);
        else
          height = dpi ? size.cy : placementHeight;
        ok = bitmap->CopyRectFrom(*source, rect, g.borders, size.cx, height, dpi ? 3 : 6, nullptr, 1);
      }
    }
  } else {
    ok = bitmap->CopyFrom(*source, rect);
  }
  // Reached with ok still false when the generic options are missing; the previous picture then
  // stays in its field.
  if (!ok || bitmap->IsEmpty()) return false;
  if (*field) (*field)->Free();
  *field = bitmap;
  m_data->flags &= ~1u;
  // The standard picture becomes current at once; the others wait until a state method selects
  // them.
  if (index == OVB_DIB_STANDARD) m_data->current = bitmap;
  return true;
}

void COV_UniButtonGUIBase::PrepareFont(const COVLogFontPtr& font, COV_ControlBase* control) {
  if (!m_data || !font) return;
  if (!m_data->font) m_data->font = std::make_shared<CFont>();
  // The CFont object is reused, so a pointer from GetFont stays the same while the handle behind
  // it changes on each call.
  m_data->font->DeleteObject();
  if (m_data->textRotation != 0) {
    // LOGFONT counts angles in tenths of a degree: 90 becomes 900.
    font->lfEscapement = m_data->textRotation * 10;
    font->lfOrientation = m_data->textRotation * 10;
  }
  // Scaling works on a copy; scaling the stored font would enlarge it again at every draw.
  LOGFONTW copy = *font;
  if (control != nullptr && control->GetDpiAdaptation() != 0) {
    HDC screen = ::GetDC(nullptr);
    // Stored heights are meant for 96 dpi: -12 becomes -18 on a screen with 144.
    copy.lfHeight = MulDiv(copy.lfHeight, GetDeviceCaps(screen, LOGPIXELSY), 96);
    ::ReleaseDC(nullptr, screen);
  }
  CreateSkinFont(nullptr, &copy, false, nullptr, 0);
  m_data->font->CreateFontIndirect(&copy);
}

// Picks the picture by selection. Only choice 1 has a fallback, the pressed picture; elsewhere a
// missing picture gives null and DrawBackground then paints nothing.
void COV_UniButtonGUIBase::DrawNormal(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (!m_data) return;
  COV_DIBPtr chosen;
  switch (m_data->selection) {
    case 0: chosen = m_data->standard; break;
    case 1: chosen = m_data->second ? m_data->second : m_data->pressed; break;
    case 2: chosen = m_data->third; break;
    case 3: chosen = m_data->fourth; break;
    case 4: chosen = m_data->fifth; break;
    // An unknown selection is normalised to -1, which also lands here and means no picture.
    default: m_data->selection = -1; break;
  }
  // Must come before FinishDraw, because a changed picture clears the prepared bit that is tested
  // there.
  SetCurrentBitmap(chosen);
  PrepareFont(m_data->fonts[kFontNormal], control);
  m_data->currentText = &m_data->colors[kColText];
  FinishDraw(rc, control);
}

void COV_UniButtonGUIBase::DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (!m_data) return;
  const unsigned state = StateOf(control);
  COV_DIB* taken = m_data->disabledIndex != -1 ? GetStateBitmap(m_data->disabledIndex) : nullptr;
  // The index for state bit 0x40 replaces the first choice even when its picture is missing; the
  // grey fallback below then applies.
  if ((state & 0x40) && m_data->disabledCheckedIndex != -1) taken = GetStateBitmap(m_data->disabledCheckedIndex);
  COV_DIBPtr takenPtr;
  // GetStateBitmap returns a raw pointer, while the current picture needs shared ownership, so the
  // field holding that object is searched for.
  for (int i = 0; i < OVB_COUNT_DIBS && taken; ++i)
    if (StateField(i)->get() == taken) takenPtr = *StateField(i);
  // Without a picture of its own, the disabled state shows a grey version of the first usable one:
  // mouse-over if state bit 0x04 is set, then current, then standard.
  if (!takenPtr && rc != nullptr && rc->GetDC() != nullptr) {
    HDC dc = rc->GetDC()->GetSafeHdc();
    if ((state & 0x04) && m_data->mouseOver && !m_data->mouseOver->IsEmpty())
      m_data->mouseOver->DrawGrey(dc, 0, 0, -1.0f);
    else if (m_data->current && !m_data->current->IsEmpty())
      m_data->current->DrawGrey(dc, 0, 0, -1.0f);
    else if (m_data->standard && !m_data->standard->IsEmpty())
      m_data->standard->DrawGrey(dc, 0, 0, -1.0f);
  }
  // After the grey fallback this sets null, which makes DrawBackground return before its fill;
  // otherwise the grey picture would be painted over.
  SetCurrentBitmap(takenPtr);
  PrepareFont(m_data->fonts[kFontDisabled], control);
  m_data->currentText = &m_data->colors[kColDisabled];
  FinishDraw(rc, control);
}

void COV_UniButtonGUIBase::DrawHighlighted(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (!m_data) return;
  const unsigned state = StateOf(control);
  SetCurrentBitmap(m_data->mouseOver);
  PrepareFont(m_data->fonts[kFontHover], control);
  // Bit 0x80 is also what FinishDraw requires for drawing text, so without it the colour does not
  // matter.
  if (state & 0x80) {
    m_data->currentText = &m_data->colors[kColMouseOver];
    // State 0x80 gives the mouse-over colour, 0x82 the normal text colour, and 0xC2 the mouse-over
    // colour again.
    if ((state & 0x02) && !(state & 0x40)) m_data->currentText = &m_data->colors[kColText];
  }
  FinishDraw(rc, control);
}

void COV_UniButtonGUIBase::DrawPressed(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (!m_data) return;
  const unsigned state = StateOf(control);
  const unsigned style = control ? control->GetFlags() : 0u;
  COV_DIBPtr chosen = m_data->pressed;
  // The hover-checked picture replaces the pressed one only if all three conditions hold. An index
  // unknown to StateField then leaves no picture at all.
  if ((style & OVBL_STATUS) && (state & 0x04) && m_data->hoverCheckedIndex != -1) {
    COV_DIBPtr* field = StateField(m_data->hoverCheckedIndex);
    chosen = field ? *field : nullptr;
  }
  SetCurrentBitmap(chosen);
  PrepareFont(m_data->fonts[kFontPressed], control);
  m_data->currentText = &m_data->colors[(style & OVBL_HILITE_PRESSED_TXT) ? kColHilite : kColPressed];
  FinishDraw(rc, control);
}

// Common last step of the state methods. The order is the stacking order: later parts cover
// earlier ones, with the focus frame on top.
void COV_UniButtonGUIBase::FinishDraw(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (!m_data || rc == nullptr || control == nullptr || rc->GetDC() == nullptr) return;
  // Only a buffered target still holds the last result; an unbuffered one has to be painted each
  // time.
  if ((m_data->flags & 1u) && rc->IsBuffered()) return;
  DrawBackground(rc, control);
  COV_Sender sender(this, static_cast<UINT>(control->GetId()));
  // Listeners draw here above the background but below the text.
  FireBackgroundDrawn(sender, rc->GetDC());
  const unsigned state = control->GetState();
  if (state & 0x80) DrawButtonText(rc, control);
  // A marker rectangle without width or height means there is no marker.
  if (m_data->markerRect.right != m_data->markerRect.left && m_data->markerRect.bottom != m_data->markerRect.top)
    DrawMarker(rc, control);
  FireDrawIconEvent(rc, control);
  if (!(control->GetFlags() & OVBL_NO_FOCUSFRAME) && (state & 0x20) && FocusCuesShown(control)) DrawFrame(rc, control);
  m_data->flags |= 1u;
}

void COV_UniButtonGUIBase::DrawBackground(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (!m_data || !m_data->current || m_data->current->IsEmpty()) return;
  const auto size = control->GetSize();
  RECT rect{0, 0, size.cx, size.cy};
  // The fill shows wherever the picture does not cover the control, for instance when it is
  // smaller.
  rc->GetDC()->FillSolidRect(&rect, m_data->colors[kColBackground].ToColorRef());
  DrawBitmap(m_data->current.get(), rc, control, rect);
}

void COV_UniButtonGUIBase::DrawBitmap(COV_DIB* bitmap, IOVMemoryRC* rc, COV_ControlBase* control, RECT rect) {
  if (bitmap == nullptr || rc == nullptr || rc->GetDC() == nullptr || !m_data || !m_data->generic) return;
  auto* target = dynamic_cast<IOVDIBRenderTarget*>(rc);
  // A target backed by a DIB is told whether the picture has 32 bits per pixel; other targets fail
  // the cast and are skipped.
  if (target != nullptr) target->SetAlphaContent(bitmap->GetBitCount() == 32);
  HDC dc = rc->GetDC()->GetSafeHdc();
  if (control->GetExtendedFlags() & OVBL_XFLG_GENERICDRAWING) {
    // A horizontal picture stretches in width only: a control of 100 by 30 with a picture 20 high
    // gives a rectangle of 100 by 20.
    if (m_data->generic->type == OVB_GENERIC_HORIZONTAL) rect.bottom = rect.top + bitmap->GetHeight();
    bitmap->DrawWithParams(dc, rect, *m_data->generic);
  } else {
    bitmap->DrawAt(dc, rect.left, rect.top, SRCCOPY, 255);
  }
}

void COV_UniButtonGUIBase::DrawButtonText(IOVMemoryRC* rc, COV_ControlBase* control) {
  const auto size = control->GetSize();
  RECT rect{0, 0, size.cx, size.cy};
  COV_Sender sender(this, static_cast<UINT>(control->GetId()));
  // Listeners get a local rectangle; changing it does not move the text, since both drawing paths
  // below compute their own.
  FireBeforeTextDrawn(sender, rc->GetDC(), &rect);
  if ((control->GetExtendedFlags() & OVBL_XFLG_MARKUPTEXTFORMAT) && m_data) {
    RECT r{m_data->textOffset.left, m_data->textOffset.top, size.cx - m_data->textOffset.right,
           size.cy - m_data->textOffset.bottom};
    // The markup document is built when absent and reused on later draws; the rectangle is
    // computed anew each time.
    if (!m_data->markup) {
      m_data->markup = std::make_shared<COVMarkupTextDocument>();
      m_data->markup->SetText(control->GetText(), m_data->textFormat, m_data->fonts[kFontNormal]);
    }
    m_data->markup->Draw(rc, r);
    return;
  }
  DrawPlainText(rc, control);
}

void COV_UniButtonGUIBase::DrawPlainText(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (!m_data) return;
  HDC dc = rc->GetDC()->GetSafeHdc();
  const auto size = control->GetSize();
  const int width = size.cx, height = size.cy;
  RECT rect{0, 0, width, height};
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ oldFont = nullptr;
  // Selected before measuring, as the extent depends on the font.
  if (m_data->font && m_data->font->GetSafeHandle() != nullptr) oldFont = SelectObject(dc, m_data->font->GetSafeHandle());
  const CString text = control->GetText();
  SIZE extent{0, 0};
  GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &extent);
  RGBAColor<short> color(128, 128, 128, 255);
  if (m_data->currentText != nullptr) color = *m_data->currentText;
  const unsigned style = control->GetFlags();
  // Single-line text is positioned from its measured size: an extent of 40 in a width of 100
  // starts at 30. Multiline and multiple-font text keeps the whole rectangle and leaves alignment
  // to the text format.
  if (!(style & (OVBL_MULTILINE | OVBL_MULTIPLE_FONTS))) {
    rect.left = width / 2 - extent.cx / 2;
    rect.top = height / 2 - extent.cy / 2;
    const unsigned align = m_data->textAlign;
    if (align & OVBL_TEXT_LEFT) rect.left = 1;
    // The left offset is subtracted here because it is added again below. With width 100, extent
    // 40 and offsets of 2, left is 56, then 58, so the text ends at 98, where the rectangle ends
    // too. This test comes later, so right wins over left if both flags are set.
    if (align & OVBL_TEXT_RIGHT)
      rect.left = width - m_data->textOffset.left - m_data->textOffset.right - extent.cx;
    if (align & OVBL_TEXT_TOP) rect.top = 1, rect.bottom = extent.cy + 1;
    if (align & OVBL_TEXT_BOTTOM) rect.bottom = height, rect.top = height - extent.cy;
  }
  rect.left += m_data->textOffset.left;
  rect.top += m_data->textOffset.top;
  rect.right -= m_data->textOffset.right;
  rect.bottom -= m_data->textOffset.bottom;
  HFONT font = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
  const bool alphaPicture = m_data->current && !m_data->current->IsEmpty() && m_data->current->GetBitCount() == 32;
  if (m_data->textRotation != 0) {
    // GDI+ turns the text about the rectangle's origin, half its width to the left.
    DrawRotatedText(dc, text.GetString(), rect, font, static_cast<float>(m_data->textRotation), color);
  } else if (alphaPicture) {
    // Over a picture with alpha, plain GDI text would leave its pixels transparent.
    DrawTextWithEffect(dc, text.GetString(), rect, font, m_data->textFormat, color);
  } else {
    ::SetTextColor(dc, color.ToColorRef());
    DrawTextW(dc, text.GetString(), text.GetLength(), &rect, m_data->textFormat);
  }
  // A font still selected into a context cannot be deleted properly, and PrepareFont deletes this
  // one on its next call.
  if (oldFont != nullptr) SelectObject(dc, oldFont);
}

void COV_UniButtonGUIBase::DrawMarker(IOVMemoryRC* rc, COV_ControlBase*) {
  if (!m_data) return;
  CDC* cdc = rc->GetDC();
  HDC dc = cdc->GetSafeHdc();
  const COVRect<int>& m = m_data->markerRect;
  if (m_data->marker && !m_data->marker->IsEmpty()) {
    // The picture is drawn at its own size; only the rectangle's top-left corner counts. The solid
    // fill uses the full rectangle.
    m_data->marker->DrawAt(dc, m.left, m.top, SRCCOPY, 255);
  } else {
    RECT r{m.left, m.top, m.right, m.bottom};
    cdc->FillSolidRect(&r, m_data->colors[kColMarker].ToColorRef());
  }
  // Draws a dark frame with light lines along its right and bottom outer edges. For a marker from
  // 10 to 20 both ways, the dark frame spans pixels 10 to 18 and the light lines lie at 19,
  // running from 11 to 19.
  if (m_data->markerStyle & OVB_MST_BORDER) {
    const int w = m.right - m.left, h = m.bottom - m.top;
    auto hline = [&](int x, int y, int len, COLORREF c) {
      for (int i = 0; i < len; ++i) SetPixelV(dc, x + i, y, c);
    };
    auto vline = [&](int x, int y, int len, COLORREF c) {
      for (int i = 0; i < len; ++i) SetPixelV(dc, x, y + i, c);
    };
    // COLORREF keeps red in the lowest byte, so dark is red 0x81, green 0x82, blue 0x87.
    const COLORREF dark = 0x878281, light = 0xF2F2F2;
    hline(m.left, m.top, w - 1, dark);
    vline(m.right - 2, m.top, h - 1, dark);
    hline(m.left, m.bottom - 2, w - 1, dark);
    vline(m.left, m.top, h - 1, dark);
    vline(m.right - 1, m.top + 1, h - 1, light);
    hline(m.left + 1, m.bottom - 1, w - 1, light);
  }
}

void COV_UniButtonGUIBase::FireDrawIconEvent(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (!m_data) return;
  COV_Sender sender(this, static_cast<UINT>(control->GetId()));
  // Listeners receive a copy, so the stored icon rectangle survives whatever they write into it.
  // No icon is drawn here directly; that is left to them.
  RECT r{m_data->iconRect.left, m_data->iconRect.top, m_data->iconRect.right, m_data->iconRect.bottom};
  FireDrawIcon(sender, rc, m_data->icon, &r);
}

void COV_UniButtonGUIBase::DrawFrame(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (!m_data) return;
  const auto size = control->GetSize();
  const tagsOVBBorderStyle& b = m_data->border;
  // borderRect holds distances from the control's four edges, not coordinates.
  RECT f{b.borderRect.left, b.borderRect.top, size.cx - b.borderRect.right, size.cy - b.borderRect.bottom};
  const COLORREF color = m_data->colors[kColFocus].ToColorRef();
  // The dotted style excludes the others, whereas solid bars and pen lines can both be drawn in
  // one pass.
  if (b.style & OVB_BST_DOTTED) {
    DrawDottedRect(rc, f, color, control);
    return;
  }
  // Lengths of the horizontal and vertical arms at each corner, at first the full sides. In a
  // frame of 100 by 40 with corner values 4 and 4, relative gives 25 and 10, absolute gives 4 and
  // 4; absolute wins if both are set.
  int l = f.right - f.left, o = f.bottom - f.top;
  if ((b.style & OVB_BST_RELATIVE) && b.cornerX != 0 && b.cornerY != 0) l /= b.cornerX, o /= b.cornerY;
  if (b.style & OVB_BST_ABSOLUTE) l = b.cornerX, o = b.cornerY;
  CDC* dc = rc->GetDC();
  const int t = b.nBorder;
  auto bar = [&](int x, int y, int w, int h) {
    RECT r{x, y, x + w, y + h};
    dc->FillSolidRect(&r, color);
  };
  if (b.style & OVB_BST_FILLSOLID) {
    bar(f.right - l, f.bottom - t, l, t);  // bottom-right
    bar(f.right - t, f.bottom - o, t, o);
    bar(f.left, f.top, l, t);  // top-left
    bar(f.left, f.top, t, o);
    // With full-length arms the two corners above already close the rectangle, so a complete frame
    // leaves out the other two.
    if (!(b.style & OVB_BST_COMPLETE)) {
      bar(f.left, f.bottom - t, l, t);  // bottom-left
      bar(f.left, f.bottom - o, t, o);
      bar(f.right - l, f.top, l, t);  // top-right
      bar(f.right - t, f.top, t, o);
    }
  }
  if (b.style & OVB_BST_PENLINES) {
    // Half sides, rounded up so that arms from opposite corners meet: a width of 101 gives 51.
    if (b.style & OVB_BST_COMPLETE) l = (f.right - f.left + 1) / 2, o = (f.bottom - f.top + 1) / 2;
    // A pen is centred on its path, so the path moves inwards by half the thickness, rounded up: 3
    // gives 2.
    const int d = (t + 1) / 2;
    HDC h = dc->GetSafeHdc();
    HPEN pen = CreatePen(b.penStyle, t, b.borderColor);
    HGDIOBJ old = SelectObject(h, pen);
    // Strokes one corner as two connected legs, with the middle point at the corner itself.
    auto corner = [&](int x0, int y0, int x1, int y1, int x2, int y2) {
      MoveToEx(h, x0, y0, nullptr);
      LineTo(h, x1, y1);
      LineTo(h, x2, y2);
    };
    corner(f.left + d + l, f.bottom - d, f.left + d, f.bottom - d, f.left + d, f.bottom - d - o);
    corner(f.right - d - l, f.bottom - d, f.right - d, f.bottom - d, f.right - d, f.bottom - d - o);
    corner(f.right - d, f.top + d + o, f.right - d, f.top + d, f.right - d - l, f.top + d);
    corner(f.left + d + l, f.top + d, f.left + d, f.top + d, f.left + d, f.top + d + o);
    // The pen has to be deselected before it can be deleted.
    SelectObject(h, old);
    DeleteObject(pen);
  }
}

void COV_UniButtonGUIBase::DrawDottedRect(IOVMemoryRC* rc, const RECT& r, COLORREF color, COV_ControlBase* control) {
  if (rc == nullptr || rc->GetDC() == nullptr || control == nullptr) return;
  if (r.right <= r.left || r.bottom <= r.top) return;
  HDC dc = rc->GetDC()->GetSafeHdc();
  auto dot = [&](int x, int y) {
    // Parity of the absolute position gives alternating dots and the same answer for a corner
    // pixel visited by two edges. For a rectangle of 4 by 3 at the origin, the top edge gets dots
    // at x 1 and 3, the left edge one at y 1.
    if ((x + y) & 1) SetPixelV(dc, x, y, color);
  };
  // Right and bottom are exclusive, so the last edges lie one pixel inside.
  for (int x = r.left; x < r.right; ++x) dot(x, r.top), dot(x, r.bottom - 1);
  for (int y = r.top; y < r.bottom; ++y) dot(r.left, y), dot(r.right - 1, y);
}

COVSize<int> COV_UniButtonGUIBase::GetContentSize(COV_ControlBase* control) {
  if (control == nullptr) return COVSize<int>(0, 0);
  const auto size = control->GetSize();
  // Without state bit 0x80 no text is drawn, so the control's present size is the answer, with no
  // offsets added.
  if (!m_data || !(control->GetState() & 0x80)) return size;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return size;
  // Prepares the normal font only if none exists; otherwise the font of the last drawn state is
  // measured.
  if (!m_data->font || m_data->font->GetSafeHandle() == nullptr) PrepareFont(m_data->fonts[kFontNormal], control);
  HGDIOBJ old = m_data->font ? SelectObject(dc, m_data->font->GetSafeHandle()) : nullptr;
  const std::wstring text(control->GetText().GetString());
  const bool multi = (control->GetFlags() & OVBL_MULTILINE) != 0;
  auto measure = [&](const std::wstring& s) {
    SIZE e{0, 0};
    GetTextExtentPoint32W(dc, s.c_str(), static_cast<int>(s.size()), &e);
    return e;
  };
  // Returns the width of the widest piece between separators. Empty text is one empty piece, and
  // the loop ends when no further separator is found.
  auto longest = [&](const std::wstring& separators) {
    int best = 0;
    size_t start = 0;
    while (start <= text.size()) {
      const size_t end = text.find_first_of(separators, start);
      const std::wstring piece = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
      best = std::max(best, static_cast<int>(measure(piece).cx));
      if (end == std::wstring::npos) break;
      start = end + 1;
    }
    return best;
  };
  SIZE whole = measure(text);
  int width = multi ? longest(L"\n") : whole.cx;
  int height = whole.cy;
  // A zero in either extent means no limit in that direction.
  if (m_data->maxExtent.cx != 0 && m_data->maxExtent.cx < width) width = m_data->maxExtent.cx;
  if (multi) {
    // The longest single word overrides the maximum, so that wrapping need not split a word: a
    // line of 120, a maximum of 80 and a word of 95 give 95.
    width = std::max(width, longest(L" \n"));
    RECT r{0, 0, width, 0};
    // DT_CALCRECT draws nothing; it wraps the text at the given width and reports the height
    // needed.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, m_data->textFormat | DT_CALCRECT);
    height = r.bottom - r.top;
  }
  if (m_data->maxExtent.cy != 0 && m_data->maxExtent.cy < height) height = m_data->maxExtent.cy;
  // The minimum is applied after the maximum and so wins a conflict: height 30 with maximum 20 and
  // minimum 25 gives 25.
  if (m_data->minExtent.cx != 0 && m_data->minExtent.cx > width) width = m_data->minExtent.cx;
  if (m_data->minExtent.cy != 0 && m_data->minExtent.cy > height) height = m_data->minExtent.cy;
  if (old != nullptr) SelectObject(dc, old);
  DeleteDC(dc);
  // The limits cover the text alone; offsets come on top, so a width of 80 with offsets of 3 on
  // each side gives 86.
  return COVSize<int>(width + m_data->textOffset.left + m_data->textOffset.right,
                      height + m_data->textOffset.top + m_data->textOffset.bottom);
}
