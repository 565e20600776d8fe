/*
 * Draws a colour frame control in two looks. The plain look keeps colours and margins in one
 * record and paints a solid background, four border strips or an etched line; the extended look
 * adds a second record with a graphic, generic drawing options and a caption. In both looks the
 * normal, disabled, highlighted and pressed states lead to one drawing routine, and the control's
 * flags decide which layers it paints. The extended routine still takes background and line
 * colours from the plain record, so it needs both. Bit 0 of each record's flags marks that record
 * as valid, and most setters clear it.
 */
#include "skin/treelist/ColorFrameLook.h"

#include <cstring>

#include "platform/mfc/Gdi.h"
#include "platform/win32/user/SystemMetrics.h"
#include "skin/controls/ColorFrame.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/UILanguage.h"

namespace {

RGBAColor<short> SysColor(int index) {
  return RGBAColor<short>::FromColorRef(GetSysColor(index));
}
// Alpha is dropped, and RGB keeps only the low byte of each component, so a component of 256 would
// come out as 0.
COLORREF Ref(RGBAColor<short> c) { return RGB(c.red, c.green, c.blue); }

}  // namespace

// Entries 5 to 9 are read from the system once, at construction. A later change of the system
// colours does not reach an existing record by itself.
tagsOVCOLFDrawing::tagsOVCOLFDrawing() {
  colors[0] = RGBAColor<short>(0, 0, 0, 255);
  colors[1] = RGBAColor<short>(128, 128, 128, 255);
  colors[2] = RGBAColor<short>(192, 192, 192, 255);
  colors[3] = RGBAColor<short>(255, 255, 255, 255);
  colors[4] = RGBAColor<short>(1, 1, 1, 255);
  colors[5] = SysColor(COLOR_BTNFACE);
  colors[6] = SysColor(COLOR_3DLIGHT);
  colors[7] = SysColor(COLOR_BTNHIGHLIGHT);
  colors[8] = SysColor(COLOR_BTNSHADOW);
  colors[9] = SysColor(COLOR_3DDKSHADOW);
  colors[10] = RGBAColor<short>(0, 0, 0, 255);
  colors[11] = RGBAColor<short>(255, 255, 255, 255);
  colors[12] = RGBAColor<short>(0, 0, 0, 255);
}

// ---- plain look -----------------------------------------------------------------------------

COV_ColorFrameGUIBase::COV_ColorFrameGUIBase()
    : m_drawing(std::make_shared<tagsOVCOLFDrawing>()),
      m_frameCell(this),
      FrameMargins(&m_frameCell, [](COV_ColorFrameGUIBase& o) { return o.GetFrameMargins(); },
                   [](COV_ColorFrameGUIBase& o, const COVRect<int>& v) { o.SetFrameMargins(v); }),
      GenericOptions(&m_frameCell, [](COV_ColorFrameGUIBase& o) { return o.GetGenericOptions(); },
                     [](COV_ColorFrameGUIBase& o, const COVGenericOptionsPtr& v) { o.SetGenericOptions(v); }),
      Font(&m_frameCell, [](COV_ColorFrameGUIBase& o) { return o.GetFont(); },
           [](COV_ColorFrameGUIBase& o, const COVLogFontPtr& v) { o.SetFont(v); }),
      CaptionHeight(&m_frameCell, [](COV_ColorFrameGUIBase& o) { return o.GetCaptionHeight(); },
                    [](COV_ColorFrameGUIBase& o, const int& v) { o.SetCaptionHeight(v); }),
      TransparencyColor(&m_frameCell, nullptr,
                        [](COV_ColorFrameGUIBase& o, const RGBAColor<short>& v) { o.SetTransparencyColor(v); }) {}

// The properties were built with the address of this cell, not of the object, so clearing it takes
// away the object pointer they go through.
COV_ColorFrameGUIBase::~COV_ColorFrameGUIBase() { m_frameCell = nullptr; }

// A null control leaves the valid bit as it is.
void COV_ColorFrameGUIBase::Invalidate(COV_ControlBase* control) {
  if (control != nullptr && m_drawing) m_drawing->flags &= ~1u;
}
bool COV_ColorFrameGUIBase::IsValid() { return m_drawing && (m_drawing->flags & 1u) != 0; }
void COV_ColorFrameGUIBase::DrawNormal(IOVMemoryRC* rc, COV_ControlBase* c) { DrawBase(rc, c); }
void COV_ColorFrameGUIBase::DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* c) { DrawBase(rc, c); }
void COV_ColorFrameGUIBase::DrawHighlighted(IOVMemoryRC* rc, COV_ControlBase* c) { DrawBase(rc, c); }
void COV_ColorFrameGUIBase::DrawPressed(IOVMemoryRC* rc, COV_ControlBase* c) { DrawBase(rc, c); }

// The plain look has no graphic to fill, so every load is refused.
bool COV_ColorFrameGUIBase::LoadBitmapPart(int, const COV_DIBBase*, const RECT*, COV_ControlBase*) { return false; }
COVRect<int> COV_ColorFrameGUIBase::GetFrameMargins() { return m_drawing ? m_drawing->margins : COVRect<int>(); }
void COV_ColorFrameGUIBase::SetFrameMargins(COVRect<int> margins) {
  if (!m_drawing) return;
  m_drawing->margins = margins;
  m_drawing->flags &= ~1u;
}

// Each argument packs two 16-bit components, the first in the low word. For example redGreen
// 0x00800040 gives red 64 and green 128, and blueAlpha 0x00FF0010 gives blue 16 and alpha 255. The
// valid bit is not touched.
void COV_ColorFrameGUIBase::SetColor(unsigned index, unsigned long redGreen, unsigned long blueAlpha) {
  // The control lets index 13 through too; the table has no such entry.
  if (!m_drawing || index >= OVCOLF_COLOR_COUNT) return;
  m_drawing->colors[index] = RGBAColor<short>(static_cast<int>(redGreen & 0xFFFF), static_cast<int>(redGreen >> 16),
                                              static_cast<int>(blueAlpha & 0xFFFF),
                                              static_cast<int>(blueAlpha >> 16));
}
RGBAColor<short> COV_ColorFrameGUIBase::GetColor(unsigned index) const {
  if (!m_drawing || index >= OVCOLF_COLOR_COUNT) return RGBAColor<short>();
  return m_drawing->colors[index];
}

// Gives null for a null control or one of another class; the drawing routines then paint nothing.
CWnd* COV_ColorFrameGUIBase::FrameOf(COV_ControlBase* control) { return dynamic_cast<COV_ColorFrame*>(control); }

// Empty or inverted rectangles are skipped, so a frame margin of 0 simply leaves that side without
// a strip.
void COV_ColorFrameGUIBase::Fill(CDC* dc, const RECT& r, RGBAColor<short> c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  dc->FillSolidRect(&r, Ref(c));
}

// Draws two parallel one-pixel lines, the highlight offset by one pixel right and down from the
// shadow. The longer side of the rectangle sets the direction, and a square counts as vertical.
// For a 100 by 2 frame without the style bit, the shadow covers row 0 from x 0 to 99 and the
// highlight row 1 from x 1, since LineTo leaves out its end point.
void COV_ColorFrameGUIBase::DrawEtchedLine(CDC* dc, CWnd* frame, const RECT& r) {
  // With this style bit set, the start moves to -1, so the shadow falls just outside the rectangle
  // and the highlight lands on its first row or column.
  const int e = (frame->GetStyle() & 0x20000u) ? -1 : 0;
  const int x0 = r.left + e, y0 = r.top + e;
  CPen highlight, shadow;
  highlight.CreatePen(PS_SOLID, 1, Ref(m_drawing->colors[OVCOLF_COLOR_HIGHLIGHT]));
  shadow.CreatePen(PS_SOLID, 1, Ref(m_drawing->colors[OVCOLF_COLOR_SHADOW]));
  CPen* old = dc->SelectObject(&highlight);
  if (r.bottom - y0 < r.right - x0) {
    dc->MoveTo(x0 + 1, y0 + 1);
    dc->LineTo(r.right + 1, y0 + 1);
    dc->SelectObject(&shadow);
    dc->MoveTo(x0, y0);
    dc->LineTo(r.right, y0);
  } else {
    dc->MoveTo(x0 + 1, y0 + 1);
    dc->LineTo(x0 + 1, r.bottom);
    dc->SelectObject(&shadow);
    dc->MoveTo(x0, y0);
    dc->LineTo(x0, r.bottom);
  }
  // The local pens are destroyed on return, and GDI cannot delete a pen that is still selected, so
  // the old one has to go back first.
  dc->SelectObject(old);
}

// Paints back to front: the background must come first or it would cover the strips and the line.
// Strips overlap in the corners, which is harmless because they share one colour.
void COV_ColorFrameGUIBase::DrawBase(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (!m_drawing || rc == nullptr || rc->GetDC() == nullptr) return;
  CWnd* frame = FrameOf(control);
  if (frame == nullptr) return;
  CDC* dc = rc->GetDC();
  const auto size = control->GetSize();
  const RECT r{0, 0, size.cx, size.cy};
  const unsigned flags = control->GetFlags();
  const COVRect<int>& m = m_drawing->margins;
  if (flags & OVCOLF_FLG_SOLID) Fill(dc, r, m_drawing->colors[OVCOLF_COLOR_BACKGROUND]);
  if (flags & OVCOLF_FLG_SIMPLE) {
    const RGBAColor<short> c = m_drawing->colors[OVCOLF_COLOR_FRAME];
    Fill(dc, RECT{r.left, r.top, r.right, r.top + m.top}, c);
    Fill(dc, RECT{r.right - m.right, r.top, r.right, r.bottom}, c);
    Fill(dc, RECT{r.left, r.bottom - m.bottom, r.right, r.bottom}, c);
    Fill(dc, RECT{r.left, r.top, r.left + m.left, r.bottom}, c);
  }
  if (flags & OVCOLF_FLG_AS_LINE) DrawEtchedLine(dc, frame, r);
}

// ---- extended look --------------------------------------------------------------------------

COV_ColorFrameExtended::COV_ColorFrameExtended()
    : m_ext(std::make_shared<tagsOVCOLFExtDrawing>()),
      m_extCell(this),
      GraphicDib(&m_extCell, [](COV_ColorFrameExtended& o) { return o.GetGraphicDib(); }, nullptr) {}

COV_ColorFrameExtended::~COV_ColorFrameExtended() { m_extCell = nullptr; }

// Clears only the extended record's bit, which is also the only one this class's IsValid reads.
void COV_ColorFrameExtended::Invalidate(COV_ControlBase* control) {
  if (control != nullptr && m_ext) m_ext->flags &= ~1u;
}
bool COV_ColorFrameExtended::IsValid() { return m_ext && (m_ext->flags & 1u) != 0; }
void COV_ColorFrameExtended::DrawNormal(IOVMemoryRC* rc, COV_ControlBase* c) { DrawExtended(rc, c); }
void COV_ColorFrameExtended::DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* c) { DrawExtended(rc, c); }
void COV_ColorFrameExtended::DrawHighlighted(IOVMemoryRC* rc, COV_ControlBase* c) { DrawExtended(rc, c); }
void COV_ColorFrameExtended::DrawPressed(IOVMemoryRC* rc, COV_ControlBase* c) { DrawExtended(rc, c); }

// The return leaves the calling setter itself, so this fits only void methods. Without a record
// the value is never evaluated, hence nothing is moved from.
#define OV_EXT_SET(field, value) \
  do {                           \
    if (!m_ext) return;          \
    m_ext->field = (value);      \
    m_ext->flags &= ~1u;         \
  } while (0)

unsigned char COV_ColorFrameExtended::GetAlpha() { return m_ext ? m_ext->alpha : 0; }
void COV_ColorFrameExtended::SetAlpha(unsigned char a) { OV_EXT_SET(alpha, a); }
RGBAColor<short> COV_ColorFrameExtended::GetTextColor() { return m_ext ? m_ext->captionColor : RGBAColor<short>(); }
void COV_ColorFrameExtended::SetTextColor(RGBAColor<short> c) { OV_EXT_SET(captionColor, c); }
COVRect<int> COV_ColorFrameExtended::GetTextOffset() { return m_ext ? m_ext->textOffset : COVRect<int>(); }
void COV_ColorFrameExtended::SetTextOffset(COVRect<int> o) { OV_EXT_SET(textOffset, o); }
unsigned int COV_ColorFrameExtended::GetTextFormat() { return m_ext ? m_ext->textFormat : 0; }
void COV_ColorFrameExtended::SetTextFormat(unsigned int f) { OV_EXT_SET(textFormat, f); }
COVRect<int> COV_ColorFrameExtended::GetFrameMargins() { return m_ext ? m_ext->margins : COVRect<int>(); }
// Goes to the extended record; the margins that DrawBase reads from the plain record keep their
// values.
void COV_ColorFrameExtended::SetFrameMargins(COVRect<int> m) { OV_EXT_SET(margins, m); }
int COV_ColorFrameExtended::GetCaptionHeight() { return m_ext ? m_ext->captionHeight : 0; }
void COV_ColorFrameExtended::SetCaptionHeight(int h) { OV_EXT_SET(captionHeight, h); }
COVLogFontPtr COV_ColorFrameExtended::GetFont() { return m_ext ? m_ext->font : nullptr; }
// Setting the font already held keeps the look valid. An empty font is accepted, and DrawCaption
// then draws no text.
void COV_ColorFrameExtended::SetFont(COVLogFontPtr font) {
  if (!m_ext || font == m_ext->font) return;
  OV_EXT_SET(font, std::move(font));
}
COVGenericOptionsPtr COV_ColorFrameExtended::GetGenericOptions() { return m_ext ? m_ext->generic : nullptr; }
// Defaults are written into the passed object itself, so whoever else holds it sees them. An empty
// source rectangle becomes the whole graphic, for example 0, 0, 32, 16 for a 32 by 16 picture, but
// only if one is already loaded; load the graphic before setting such options.
void COV_ColorFrameExtended::SetGenericOptions(COVGenericOptionsPtr options) {
  if (!m_ext) return;
  if (options) {
    const COV_DIBPtr& g = m_ext->graphic;
    if (IsRectEmpty(&options->source) && g && !g->IsEmpty())
      options->source = RECT{0, 0, g->GetWidth(), g->GetHeight()};
    if (options->ROP == 0) options->ROP = SRCCOPY;
  }
  OV_EXT_SET(generic, std::move(options));
}
void COV_ColorFrameExtended::SetTransparencyColor(RGBAColor<short> c) { OV_EXT_SET(transparency, c); }
COV_DIBPtr COV_ColorFrameExtended::GetGraphicDib() { return m_ext ? m_ext->graphic : nullptr; }

#undef OV_EXT_SET

// Accepts only index 0 and a non-empty placement, which is resolved against the source before
// copying. The control is merely checked for null.
bool COV_ColorFrameExtended::LoadBitmapPart(int index, const COV_DIBBase* source, const RECT* placement,
                                            COV_ControlBase* control) {
  if (!m_ext || source == nullptr || placement == nullptr || control == nullptr || index != 0) return false;
  if (IsRectEmpty(placement)) return false;
  RECT resolved{};
  if (!ResolveDrawRect(&resolved, source, placement)) return false;
  // The new picture is built aside and swapped in only after the copy succeeds, so a failed load
  // leaves the earlier graphic in place.
  auto copy = std::make_shared<COV_DIB>();
  if (!copy->CopyFrom(*source, resolved)) return false;
  // Only this look's hold on the old picture goes; others sharing it keep it.
  m_ext->graphic = std::move(copy);
  m_ext->flags &= ~1u;
  return true;
}

// Offsets of zero or more are insets from the matching edge. A negative left or top instead
// measures a size back from the far edge: in a 200 wide rectangle, left -50 with right 10 gives
// 140 to 190. A negative right or bottom is a size from the near edge: left 10 with right -60
// gives 10 to 70. Right and bottom come last because they build on the settled left and top.
RECT COV_ColorFrameExtended::TextRect(const RECT& r, const COVRect<int>& o) {
  RECT t{r.left + o.left, r.top + o.top, r.right - o.right, r.bottom - o.bottom};
  if (o.left < 0) t.left = r.right + o.left - o.right;
  if (o.top < 0) t.top = r.bottom + o.top - o.bottom;
  if (o.right < 0) t.right = t.left - o.right;
  if (o.bottom < 0) t.bottom = t.top - o.bottom;
  return t;
}

// Four zero text offsets select strip mode, where the window text sits in a band of the caption
// height along the top and a height of 0 draws nothing. Any other offset uses TextRect and the
// stored text format.
void COV_ColorFrameExtended::DrawCaption(CDC* dc, CWnd* frame, const RECT& r) {
  if (!m_ext->font) return;
  CString text;
  frame->GetWindowText(text);
  if (text.IsEmpty()) return;
  const COVRect<int>& o = m_ext->textOffset;
  const bool strip = o.left == 0 && o.top == 0 && o.right == 0 && o.bottom == 0;
  if (strip && m_ext->captionHeight == 0) return;
  // A local copy is handed on for adjustment, so the stored font description is not altered by
  // drawing.
  LOGFONTW lf = *m_ext->font;
  CreateSkinFont(frame->GetSafeHwnd(), &lf, true, nullptr, 0);
  CFont font;
  if (!font.CreateFontIndirect(&lf)) return;
  CFont* oldFont = dc->SelectObject(&font);
  const COLORREF oldColor = dc->SetTextColor(Ref(m_ext->captionColor));
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  RECT t;
  UINT format;
  if (strip) {
    t = RECT{r.left, r.top, r.right, r.top + m_ext->captionHeight};
    const unsigned align = frame->GetStyle() & 0x300u;
    // Both remaining values of the two style bits, 0 and 0x300, centre the text.
    format = align == 0x200u ? DT_RIGHT : align == 0x100u ? DT_LEFT : DT_CENTER;
    // DrawText honours DT_VCENTER only together with DT_SINGLELINE.
    format |= DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
  } else {
    t = TextRect(r, o);
    format = m_ext->textFormat;
  }
  dc->DrawText(text, &t, format);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColor);
  // The local font must be deselected before its destructor deletes it.
  dc->SelectObject(oldFont);
}

// Layers go from back to front, with the caption last so that no graphic covers it. The flags are
// independent, so one graphic can be painted by several steps in the same pass.
void COV_ColorFrameExtended::DrawExtended(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (!m_ext || !m_drawing || rc == nullptr || rc->GetDC() == nullptr) return;
  CWnd* frame = FrameOf(control);
  if (frame == nullptr) return;
  CDC* dc = rc->GetDC();
  const auto size = control->GetSize();
  const RECT r{0, 0, size.cx, size.cy};
  const unsigned flags = control->GetFlags();
  COV_DIB* g = m_ext->graphic.get();
  // Later steps test this before using the graphic, which may be absent or hold no pixels.
  const bool pixels = g != nullptr && !g->IsEmpty();
  // A graphic replaces the background colour here and is stretched over the whole control.
  if (flags & OVCOLF_FLG_SOLID) {
    if (pixels)
      g->StretchDraw(dc->GetSafeHdc(), r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, g->GetWidth(),
                     g->GetHeight(), SRCCOPY, 255);
    else
      Fill(dc, r, m_drawing->colors[OVCOLF_COLOR_BACKGROUND]);
  }
  // Drawn from the top left corner without a target size. A 24-bit picture has no alpha channel,
  // so its see-through parts are marked by the transparency colour instead.
  if ((flags & OVCOLF_FLG_DRAWTRANSPARENT) && pixels) {
    if (g->GetBitCount() == 24)
      g->DrawColorKeyed(dc->GetSafeHdc(), r.left, r.top, Ref(m_ext->transparency), 0, false);
    else
      g->DrawAt(dc->GetSafeHdc(), r.left, r.top, SRCCOPY, 255);
  }
  if ((flags & OVCOLF_FLG_GENERICDRAWING) && pixels && m_ext->generic) g->DrawWithParams(dc->GetSafeHdc(), r, *m_ext->generic);
  if (flags & OVCOLF_FLG_AS_LINE) {
    if (pixels && m_ext->generic) {
      // Works on a copy so that the tiling does not stick in the stored options, which the generic
      // step above also uses.
      tagsOVGUIGenericOptions line = *m_ext->generic;
      line.center = OVDIB_IMG_TILEX | OVDIB_IMG_TILEY;  // the line's graphic is tiled along it
      g->DrawWithParams(dc->GetSafeHdc(), r, line);
    } else {
      DrawEtchedLine(dc, frame, r);
    }
  }
  if ((flags & OVCOLF_FLG_NOCAPTION) == 0) DrawCaption(dc, frame, r);
}
