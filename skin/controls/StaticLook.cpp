/*
 * Draws a skinned static control into a render context and measures its text. A pass starts in the
 * draw method for the control's state, which builds the font and picks the text colour. Paint then
 * draws background, icon and text in that order, but only when the options are dirty or the
 * context is unbuffered. The settings share one options block, which setters mark dirty and Paint
 * marks clean. Listeners can take over the icon or plain text and hear when the pass ends.
 * CalcTextSize measures with the same font, and BuildGenericBackground prepares the bitmap that
 * DrawBackground copies unscaled.
 */
#include "skin/controls/StaticLook.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "platform/win32/controls/Controls.h"
#include "platform/win32/gdi/Icons.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/user/SystemMetrics.h"
#include "skin/drawing/TextEffects.h"
#include "skin/drawing/UILanguage.h"
#include "skin/treelist/MarkupText.h"

namespace {

// The render context as the bitmap drawing's target.
class RenderContextTarget : public IOVDIBRenderTarget {
 public:
  // Holds a bare pointer, so the target must not outlive the render context. DrawBackground
  // creates it on the stack for a single pass.
  explicit RenderContextTarget(IOVMemoryRC* rc) : m_rc(rc) {}
  void SetAlphaContent(bool alpha) override { m_rc->SetAlphaMode(alpha); }
  HDC GetRenderDC() override {
    CDC* dc = m_rc->GetDC();
    return dc ? dc->GetSafeHdc() : nullptr;
  }

 private:
  IOVMemoryRC* m_rc;
};

// The size stays 0 by 0 when GDI cannot measure. FitTextToWidth relies on that: a measured width
// of 0 ends its loop.
SIZE Extent(HDC dc, const wchar_t* text, size_t n) {
  SIZE s{0, 0};
  GetTextExtentPoint32W(dc, text, static_cast<int>(n), &s);
  return s;
}

// The piece with the most characters (the first of equals).
std::wstring Longest(const std::wstring& text, const wchar_t* separators) {
  std::wstring best, piece;
  for (size_t i = 0; i <= text.size(); ++i) {
    // The extra turn at i == size() closes the last piece, which has no separator after it. "ab
    // cdef" split at spaces gives "cdef", and an empty text gives an empty result.
    if (i == text.size() || std::wcschr(separators, text[i]) != nullptr) {
      if (piece.size() > best.size()) best = piece;
      piece.clear();
    } else {
      piece += text[i];
    }
  }
  return best;
}

// A depth of 32 bits is taken to mean that the pixels carry alpha. OutputText uses this to choose
// between plain GDI text and the effect drawing.
bool HasAlphaChannel(const COV_DIBPtr& bitmap) { return bitmap && !bitmap->IsEmpty() && bitmap->GetBitCount() == 32; }

}  // namespace

// Shortens the text in place, so the caller must pass a writable, terminated buffer. It measures
// with whatever font is selected in the context, which therefore has to be the drawing font
// already. The limit is the control's full width, without the text offsets taken off.
void FitTextToWidth(IOVMemoryRC* rc, COV_ControlBase* control, wchar_t* text, bool ellipsis) {
  if (rc == nullptr || control == nullptr || text == nullptr || rc->GetDC() == nullptr) return;
  HDC dc = rc->GetDC()->GetSafeHdc();
  const int width = control->GetSize().cx;
  size_t count = std::wcslen(text);
  int measured = Extent(dc, text, count).cx;
  if (measured <= width) return;
  // The first attempt keeps the whole length (with the dots over its last
  // three characters); each further one is a character shorter. The count
  // never goes below four characters.
  while (measured != 0 && count > 3) {
    // The dots are rewritten on each turn because the end moves left by one. "ABCDEFGH" becomes
    // "ABCDE...", then "ABCD...", then "ABC...". The loop bound of more than three characters
    // keeps the write inside the buffer.
    if (ellipsis) std::wmemset(text + count - 3, L'.', 3);
    text[count] = 0;
    measured = Extent(dc, text, count).cx;
    --count;
    // The comparison is strict here: a shortened text exactly as wide as the control loses one
    // more character, while an untouched text of that width was accepted above.
    if (measured < width) break;
  }
}

// ---- the look base ---------------------------------------------------------------------

COV_ControlGUIBase::COV_ControlGUIBase()
    : m_self(this),
      Alpha(&m_self, [](COV_ControlGUIBase& o) { return o.GetAlpha(); },
            [](COV_ControlGUIBase& o, const unsigned char& v) { o.SetAlpha(v); }),
      TextColor(&m_self, [](COV_ControlGUIBase& o) { return o.GetTextColor(); },
                [](COV_ControlGUIBase& o, const RGBAColor<short>& v) { o.SetTextColor(v); }),
      TextOffset(&m_self, [](COV_ControlGUIBase& o) { return o.GetTextOffset(); },
                 [](COV_ControlGUIBase& o, const COVRect<int>& v) { o.SetTextOffset(v); }),
      TextFormat(&m_self, [](COV_ControlGUIBase& o) { return o.GetTextFormat(); },
                 [](COV_ControlGUIBase& o, const unsigned int& v) { o.SetTextFormat(v); }),
      TextAngle(&m_self, [](COV_ControlGUIBase& o) { return o.GetTextAngle(); },
                [](COV_ControlGUIBase& o, const int& v) { o.SetTextAngle(v); }) {}

// ---- listener accumulator ----------------------------------------------------------------

void COV_StaticGUIBaseListenerAccu::FireAfterDraw(COV_Sender& sender, IOVMemoryRC* rc) {
  // The masks 0x1, 0x2 and 0x4 in these three methods are the event bits of this accumulator. They
  // must stay distinct, since each names one event.
  FireVoid(0x1, [&](COV_StaticGUIBaseListener* l) { l->OnAfterDraw(sender, rc); });
}
// True means a listener has claimed the text, and OutputText then draws nothing itself.
bool COV_StaticGUIBaseListenerAccu::FireDrawText(COV_Sender& sender, COVStaticTextDrawInfo& info) {
  return FireFirstClaims(0x2, [&](COV_StaticGUIBaseListener* l) { return l->OnDrawText(sender, info); });
}
// True means a listener has drawn the icon, and DrawIcon then leaves out its own drawing.
bool COV_StaticGUIBaseListenerAccu::FireDrawIcon(COV_Sender& sender, IOVMemoryRC* rc, HICON icon, RECT iconRect) {
  return FireFirstClaims(0x4, [&](COV_StaticGUIBaseListener* l) { return l->OnDrawIcon(sender, rc, icon, iconRect); });
}

// ---- the static look ------------------------------------------------------------------------

#define OV_STATIC_PROP(name, type)                                                  \
  name(&m_cell, [](COV_StaticGUIBase& o) { return o.Get##name(); },                 \
       [](COV_StaticGUIBase& o, const type& v) { o.Set##name(v); })

// Binds the public properties to the virtual-style getters and setters through m_cell, so
// assigning to a property marks the look dirty just as the setter does. Font has no setter and can
// only be read, because SelectFont builds it.
COV_StaticGUIBase::COV_StaticGUIBase()
    : m_cell(this),
      m_options(new (std::nothrow) COVStaticLookOptions),
      OV_STATIC_PROP(MinTextExtent, COVSize<int>),
      OV_STATIC_PROP(MaxTextExtent, COVSize<int>),
      OV_STATIC_PROP(ScrollOffset, long),
      OV_STATIC_PROP(NormalFont, COVLogFontPtr),
      OV_STATIC_PROP(DisabledFont, COVLogFontPtr),
      OV_STATIC_PROP(ActiveFont, COVLogFontPtr),
      Font(&m_cell, [](COV_StaticGUIBase& o) { return o.GetFont(); }, nullptr),
      OV_STATIC_PROP(DisabledTextColor, RGBAColor<short>),
      OV_STATIC_PROP(ActiveTextColor, RGBAColor<short>),
      OV_STATIC_PROP(BackgroundColor, RGBAColor<short>),
      OV_STATIC_PROP(Icon, HICON),
      OV_STATIC_PROP(IconRect, COVRect<int>),
      OV_STATIC_PROP(BackgroundBitmap, COV_DIBPtr),
      OV_STATIC_PROP(GenericOptions, COVGenericOptionsPtr) {
  // The options are allocated without throwing. If that fails the look still exists: getters give
  // fallback values, setters do nothing and the drawing methods return early.
  if (!m_options) return;
  // Points into the same options block, so the colour in use follows later changes to that colour
  // without being selected again. The block must stay in place as long as this pointer is used.
  m_options->currentText = &m_options->text;
  // Default is type 1 with 10 pixel borders left and right and none above or below.
  // BuildGenericBackground reads the four side modes and the centre mode for type 3 only, so they
  // matter once a caller switches the type.
  auto options = std::make_shared<tagsOVGUIGenericOptions>();
  options->type = 1;
  options->borders = RECT{10, 0, 10, 0};
  options->left = 4, options->top = 2, options->right = 4, options->bottom = 2;
  options->center = 1;
  options->quality = 1;
  m_options->genericOptions = options;
}

COV_StaticGUIBase::~COV_StaticGUIBase() {
  // Frees the GDI font itself, not just this look's share of the CFont. Whoever still holds the
  // pointer from GetFont has an object without a handle afterwards.
  if (m_options && m_options->font) m_options->font->DeleteObject();
}

// Expands to the whole return statement, so nothing placed after it in a getter would run.
#define OV_OPT_GET(expr, fallback) return m_options ? (expr) : (fallback)
// Returns from the calling setter when there are no options. It marks the look dirty even if the
// new value equals the old one, so a repeated assignment costs a redraw.
#define OV_OPT_SET(stmt)      \
  do {                        \
    if (!m_options) return;   \
    stmt;                     \
    m_options->dirty = true;  \
  } while (0)

// Only sets the dirty flag; the redraw happens when Paint runs next. The control argument is not
// used.
void COV_StaticGUIBase::Invalidate(COV_ControlBase*) { OV_OPT_SET((void)0); }
bool COV_StaticGUIBase::IsValid() { return m_options && !m_options->dirty; }

unsigned char COV_StaticGUIBase::GetAlpha() { OV_OPT_GET(m_options->alpha, 255); }
void COV_StaticGUIBase::SetAlpha(unsigned char v) { OV_OPT_SET(m_options->alpha = v); }
// This is the normal colour, whatever state is being drawn. The colour in use comes from
// GetCurrentTextColor.
RGBAColor<short> COV_StaticGUIBase::GetTextColor() { OV_OPT_GET(m_options->text, RGBAColor<short>(0, 0, 0, 255)); }
void COV_StaticGUIBase::SetTextColor(RGBAColor<short> v) { OV_OPT_SET(m_options->text = v); }
COVRect<int> COV_StaticGUIBase::GetTextOffset() { OV_OPT_GET(m_options->textOffset, COVRect<int>()); }
void COV_StaticGUIBase::SetTextOffset(COVRect<int> v) { OV_OPT_SET(m_options->textOffset = v); }
// The fallback 0xFFFFFFFF is the same value that DrawPlainText reads as "no explicit format, work
// it out from the control flags".
unsigned int COV_StaticGUIBase::GetTextFormat() { OV_OPT_GET(m_options->textFormat, 0xFFFFFFFFu); }
void COV_StaticGUIBase::SetTextFormat(unsigned int v) { OV_OPT_SET(m_options->textFormat = v); }
int COV_StaticGUIBase::GetTextAngle() { OV_OPT_GET(m_options->textAngle, 0); }
void COV_StaticGUIBase::SetTextAngle(int v) { OV_OPT_SET(m_options->textAngle = v); }
HICON COV_StaticGUIBase::GetIcon() { OV_OPT_GET(m_options->icon, nullptr); }
void COV_StaticGUIBase::SetIcon(HICON v) { OV_OPT_SET(m_options->icon = v); }
COVRect<int> COV_StaticGUIBase::GetIconRect() { OV_OPT_GET(m_options->iconRect, COVRect<int>()); }
void COV_StaticGUIBase::SetIconRect(COVRect<int> v) { OV_OPT_SET(m_options->iconRect = v); }
RGBAColor<short> COV_StaticGUIBase::GetBackgroundColor() {
  OV_OPT_GET(m_options->background, RGBAColor<short>(0, 0, 0, 255));
}
void COV_StaticGUIBase::SetBackgroundColor(RGBAColor<short> v) { OV_OPT_SET(m_options->background = v); }
COV_DIBPtr COV_StaticGUIBase::GetBackgroundBitmap() { OV_OPT_GET(m_options->backgroundBitmap, nullptr); }
void COV_StaticGUIBase::SetBackgroundBitmap(COV_DIBPtr v) {
  // The flag stays set even when a null bitmap is assigned, so it does not prove that there is a
  // picture. DrawBackground also checks the pointer and IsEmpty.
  OV_OPT_SET(m_options->backgroundBitmap = v; m_options->hasBackgroundBitmap = 1);
}
COVGenericOptionsPtr COV_StaticGUIBase::GetGenericOptions() { OV_OPT_GET(m_options->genericOptions, nullptr); }
void COV_StaticGUIBase::SetGenericOptions(COVGenericOptionsPtr v) { OV_OPT_SET(m_options->genericOptions = v); }
long COV_StaticGUIBase::GetScrollOffset() { OV_OPT_GET(m_options->scrollOffset, 0); }
// Marking the look dirty matters for scrolling: without it a buffered context would keep showing
// the text at the old offset.
void COV_StaticGUIBase::SetScrollOffset(long v) { OV_OPT_SET(m_options->scrollOffset = v); }
COVSize<int> COV_StaticGUIBase::GetMinTextExtent() { OV_OPT_GET(m_options->minExtent, COVSize<int>()); }
void COV_StaticGUIBase::SetMinTextExtent(COVSize<int> v) { OV_OPT_SET(m_options->minExtent = v); }
COVSize<int> COV_StaticGUIBase::GetMaxTextExtent() { OV_OPT_GET(m_options->maxExtent, COVSize<int>()); }
void COV_StaticGUIBase::SetMaxTextExtent(COVSize<int> v) { OV_OPT_SET(m_options->maxExtent = v); }
RGBAColor<short> COV_StaticGUIBase::GetDisabledTextColor() {
  OV_OPT_GET(m_options->disabledText, RGBAColor<short>(0, 0, 0, 255));
}
void COV_StaticGUIBase::SetDisabledTextColor(RGBAColor<short> v) { OV_OPT_SET(m_options->disabledText = v); }
RGBAColor<short> COV_StaticGUIBase::GetActiveTextColor() {
  OV_OPT_GET(m_options->activeText, RGBAColor<short>(0, 0, 0, 255));
}
void COV_StaticGUIBase::SetActiveTextColor(RGBAColor<short> v) { OV_OPT_SET(m_options->activeText = v); }
// Null until SelectFont has run for the first time. The CFont object is reused, but its handle is
// replaced on each selection, so a caller should not keep the handle across drawing passes.
COVFontPtr COV_StaticGUIBase::GetFont() { OV_OPT_GET(m_options->font, nullptr); }
COVLogFontPtr COV_StaticGUIBase::GetNormalFont() { OV_OPT_GET(m_options->normalFont, nullptr); }
void COV_StaticGUIBase::SetNormalFont(COVLogFontPtr v) {
  // A null font is ignored: the previous one stays and the look is not marked dirty. The active
  // and disabled setters follow the same rule.
  if (v) OV_OPT_SET(m_options->normalFont = v);
}
COVLogFontPtr COV_StaticGUIBase::GetActiveFont() { OV_OPT_GET(m_options->activeFont, nullptr); }
void COV_StaticGUIBase::SetActiveFont(COVLogFontPtr v) {
  if (v) OV_OPT_SET(m_options->activeFont = v);
}
COVLogFontPtr COV_StaticGUIBase::GetDisabledFont() { OV_OPT_GET(m_options->disabledFont, nullptr); }
void COV_StaticGUIBase::SetDisabledFont(COVLogFontPtr v) {
  if (v) OV_OPT_SET(m_options->disabledFont = v);
}

RGBAColor<short> COV_StaticGUIBase::GetCurrentTextColor() const {
  return m_options && m_options->currentText ? *m_options->currentText : RGBAColor<short>(0, 0, 0, 255);
}

// ---- state selection and the drawing pass ----------------------------------------------------

void COV_StaticGUIBase::DrawNormal(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (m_options && control) {
    // State bit 0x200 selects the active font and colour. The colour changes only together with
    // its font, so without an active font the font and colour of the previous selection remain in
    // use.
    if (control->GetState() & 0x200) {
      if (m_options->activeFont) {
        SelectFont(m_options->activeFont, control);
        m_options->currentText = &m_options->activeText;
      }
    } else if (m_options->normalFont) {
      SelectFont(m_options->normalFont, control);
      m_options->currentText = &m_options->text;
    }
  }
  Paint(rc, control);
}

void COV_StaticGUIBase::DrawDisabled(IOVMemoryRC* rc, COV_ControlBase* control) {
  // Without a disabled font nothing is selected, and the disabled colour alone has no effect: the
  // text keeps the font and colour chosen last.
  if (m_options && m_options->disabledFont) {
    SelectFont(m_options->disabledFont, control);
    m_options->currentText = &m_options->disabledText;
  }
  Paint(rc, control);
}

void COV_StaticGUIBase::DrawHighlighted(IOVMemoryRC* rc, COV_ControlBase* control) { DrawNormal(rc, control); }
void COV_StaticGUIBase::DrawPressed(IOVMemoryRC* rc, COV_ControlBase* control) { DrawNormal(rc, control); }

void COV_StaticGUIBase::Paint(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (rc == nullptr || control == nullptr || !m_options) return;
  // A buffered context keeps its pixels, so a clean look is not drawn again. Choosing another font
  // or colour in the draw methods does not set the flag; a change of state needs Invalidate or a
  // setter call to become visible there.
  if (m_options->dirty || !rc->IsBuffered()) {
    // Has to come before the background, since it would otherwise wipe the alpha of what was just
    // drawn.
    if (rc->IsAlphaMode()) rc->ClearAlpha();
    DrawBackground(rc, control);
    DrawIcon(rc, control);
    DrawText(rc, control);
    // Cleared before the after-draw event, so a setter called by a listener of that event leaves
    // the look dirty for the next pass. Changes made during the icon or text events are covered by
    // this reset.
    m_options->dirty = false;
  }
  // Sent on every pass with a device context, including those that reused the buffer, so listeners
  // must not take it as a sign that the text was redrawn.
  if (rc->GetDC() != nullptr) {
    COV_Sender sender(this, static_cast<UINT>(control->GetId()));
    FireAfterDraw(sender, rc);
  }
}

void COV_StaticGUIBase::DrawBackground(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (rc == nullptr || control == nullptr || rc->GetDC() == nullptr || !m_options) return;
  CDC* dc = rc->GetDC();
  const auto size = control->GetSize();
  const RECT rect{0, 0, size.cx, size.cy};
  const unsigned options = control->GetFlags();
  const bool hasBitmap = m_options->hasBackgroundBitmap && m_options->backgroundBitmap &&
                         !m_options->backgroundBitmap->IsEmpty();
  // Black wins over the user colour, and both are filled even when a bitmap follows, so they show
  // where the bitmap is transparent. The light grey default is used only without a bitmap and
  // without OVS_NO_BACKGRND.
  if (options & OVS_BLACK_BACKGRND) {
    dc->FillSolidRect(&rect, RGB(0, 0, 0));
  } else if (options & OVS_USER_BACKGRND) {
    dc->FillSolidRect(&rect, m_options->background.ToColorRef());
  } else if (!hasBitmap && !(options & OVS_NO_BACKGRND)) {
    ::FillRect(dc->GetSafeHdc(), &rect, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  }
  if (!hasBitmap) return;
  COV_DIB& bitmap = *m_options->backgroundBitmap;
  RenderContextTarget target(rc);
  if (options & OVS_GENERIC_GRAPHICS) {
    // The static built this bitmap at its own size with the generic
    // drawing already (BuildGenericBackground); applying the nine-grid a
    // second time would stretch the borders again, so it goes on 1:1.
    const int w = std::min<int>(bitmap.GetWidth(), size.cx);
    // A DIB height can be negative, which marks its row order, so the absolute value is used. An
    // 80 by 20 bitmap in a 100 by 20 control is drawn 80 by 20.
    const int h = std::min<int>(std::abs(static_cast<int>(bitmap.GetHeight())), size.cy);
    if (options & OVS_TRANSPARENT_BACKGRND)
      bitmap.DrawKeyedRect(dc->GetSafeHdc(), 0, 0, 0, 0, w, h, RGB(255, 0, 255));
    else
      bitmap.Draw(&target, 0, 0, w, h, 0, 0, 255);
  } else if (options & OVS_TRANSPARENT_BACKGRND) {
    // Magenta, RGB(255, 0, 255), is the key colour for transparent backgrounds, in this branch and
    // the generic one.
    bitmap.DrawKeyedRect(dc->GetSafeHdc(), 0, 0, 0, 0, size.cx, size.cy, RGB(255, 0, 255));
  } else {
    // Without the generic or transparent flag the whole bitmap is stretched over the control,
    // whatever its proportions.
    bitmap.StretchDraw(&target, 0, 0, size.cx, size.cy, 0, 0, bitmap.GetWidth(), bitmap.GetHeight(), SRCCOPY, 255);
  }
}

void COV_StaticGUIBase::DrawIcon(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (rc == nullptr || control == nullptr || rc->GetDC() == nullptr || !m_options) return;
  const COVRect<int>& ir = m_options->iconRect;
  COV_Sender sender(this, static_cast<UINT>(control->GetId()));
  // Listeners are asked before the null check, so one can draw an icon of its own although none is
  // set here. The icon rectangle serves only them; the drawing below does not use it.
  if (FireDrawIcon(sender, rc, m_options->icon, RECT{ir.left, ir.top, ir.right, ir.bottom})) return;
  if (m_options->icon == nullptr) return;
  HDC dc = rc->GetDC()->GetSafeHdc();
  const auto size = control->GetSize();
  // With SS_CENTERIMAGE the icon keeps the system size and is centred: a 100 pixel wide control
  // and a 32 pixel icon give x = 50 - 16 - 1 = 33. Otherwise it is stretched to the control.
  if (control->GetStyle() & SS_CENTERIMAGE)
    ::DrawIcon(dc, size.cx / 2 - GetSystemMetrics(SM_CXICON) / 2 - 1, size.cy / 2 - GetSystemMetrics(SM_CYICON) / 2 - 1,
               m_options->icon);
  else
    DrawIconEx(dc, 0, 0, m_options->icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
}

void COV_StaticGUIBase::DrawText(IOVMemoryRC* rc, COV_ControlBase* control) {
  // A null control falls through to DrawPlainText, which returns at once.
  if (control != nullptr && (control->GetFlags() & OVS_FLG_MARKUPTEXTFORMAT))
    DrawMarkupText(rc, control);
  else
    DrawPlainText(rc, control);
}

void COV_StaticGUIBase::DrawPlainText(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (rc == nullptr || control == nullptr || rc->GetDC() == nullptr || !m_options) return;
  CDC* dc = rc->GetDC();
  HDC hdc = dc->GetSafeHdc();
  // A local copy is needed because FitTextToWidth writes into the text. Anything beyond 2047
  // characters is cut, and the terminator is set by hand because wcsncpy adds none when the source
  // fills the limit.
  wchar_t text[2048];
  const CString source = control->GetText();
  std::wcsncpy(text, static_cast<const wchar_t*>(source), 2047);
  text[2047] = 0;

  const auto size = control->GetSize();
  const auto margins = control->GetRect();
  const COVRect<int>& off = m_options->textOffset;
  // The control's GetRect is used as four insets, added to the look's own text offset. With a left
  // inset of 3 and an offset of 5 the text area starts at 8.
  RECT r{off.left + margins.left, off.top + margins.top, size.cx - margins.right - off.right,
         size.cy - margins.bottom - off.bottom};

  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const int oldGraphics = m_options->textAngle != 0 ? SetGraphicsMode(hdc, GM_ADVANCED) : 0;
  HGDIOBJ oldFont = nullptr;
  if (m_options->font && m_options->font->GetSafeHandle()) oldFont = SelectObject(hdc, m_options->font->GetSafeHandle());

  const unsigned options = control->GetFlags();
  // Must follow the font selection above, since the fitting measures with the font in the context.
  if (options & OVS_TRUNCATE_STRING) FitTextToWidth(rc, control, text, true);

  const COLORREF current = GetCurrentTextColor().ToColorRef();
  const COLORREF oldColor = dc->SetTextColor(current);
  SIZE extent{0, 0};
  GetTextExtentPoint32W(hdc, text, static_cast<int>(std::wcslen(text)), &extent);
  // Top of a vertically centred line, one pixel lower: an area from 0 to 20 and a 16 pixel high
  // text give 10 - 8 + 1 = 3. Only the scrolling and 3D output further down use it.
  const int y = r.top + (r.bottom - r.top) / 2 - extent.cy / 2 + 1;

  enum Align { kNone, kLeft, kCenter, kRight } align = kNone;
  const int centre = static_cast<int>(static_cast<float>(r.left) + static_cast<float>(r.right - r.left) * 0.5f);
  int x = centre;
  // If several alignment flags are set, centre wins over left and left over right.
  if (options & OVS_TEXTALIGN_CENTER) {
    align = kCenter;
    SetTextAlign(hdc, TA_CENTER);
  } else if (options & OVS_TEXTALIGN_LEFT) {
    align = kLeft, x = r.left;
    SetTextAlign(hdc, TA_LEFT);
  } else if (options & OVS_TEXTALIGN_RIGHT) {
    align = kRight, x = r.right;
    SetTextAlign(hdc, TA_RIGHT);
  } else {
    SetTextAlign(hdc, TA_BASELINE | TA_CENTER);
  }

  UINT format = 0;
  // An explicit text format replaces the flags derived here, including alignment, multiline and
  // 3D. Scrolling text is the exception and always takes this branch.
  if (m_options->textFormat == 0xFFFFFFFF || (options & OVS_SCROLL_STRING)) {
    if (options & OVS_DRAW_PATH_TEXT) {
      // DrawText expects the context's alignment to be TA_LEFT and takes centring or right
      // alignment from its DT flags, so the mode set above is translated into the format.
      SetTextAlign(hdc, TA_LEFT);
      format = DT_PATH_ELLIPSIS | DT_SINGLELINE | DT_VCENTER;
      if (align == kRight) format |= DT_RIGHT;
      if (align == kCenter) format |= DT_CENTER;
    } else if (options & OVS_MULTILINE) {
      SetTextAlign(hdc, TA_LEFT);
      format = DT_WORDBREAK | DT_EXPANDTABS | ((options & OVS_NO_PREFIX) ? DT_NOPREFIX : 0);
      if (align == kCenter) {
        format |= DT_CENTER;
      } else if (align == kRight) {
        format |= DT_RIGHT;
      } else if (align == kNone) {
        // With no alignment flag, OVS_GETTEXT makes the window style decide; SS_LEFT needs no flag
        // because DT_LEFT is 0. Without OVS_GETTEXT the lines are centred.
        if (options & OVS_GETTEXT) {
          const unsigned type = control->GetStyle() & SS_TYPEMASK;
          if (type == SS_RIGHT) format |= DT_RIGHT;
          if (type == SS_CENTER) format |= DT_CENTER;
        } else {
          format |= DT_CENTER;
        }
      }
    } else {
      if (options & OVS_SCROLL_STRING) {
        // Moves the text left while its right edge stays put. For an area of 0, 0, 100, 20 with
        // offset 30 and y = 3, x is -30, the right edge first grows to 130, and the result is -30,
        // 3, 100, 23.
        x = r.left - static_cast<int>(m_options->scrollOffset);
        r.right += static_cast<int>(m_options->scrollOffset);
        SetTextAlign(hdc, TA_LEFT);
        r = RECT{r.left + x, r.top + y, r.right + x, r.bottom + y};
      }
      if (options & OVS_3DTEXT) {
        // The white copy goes one pixel right and down and has to be drawn first, so that the
        // coloured text lands on top of it.
        dc->SetTextColor(RGB(255, 255, 255));
        const POINT at{x + 1, y + 1};
        OutputText(rc, control, text, r, 0, true, &at);
      }
      // Takes back the white of the 3D copy before the real text is drawn.
      dc->SetTextColor(current);
      format = (options & OVS_NO_PREFIX) ? DT_NOPREFIX : 0;
      if (align == kCenter) format |= DT_CENTER;
      if (align == kRight) format |= DT_RIGHT;
    }
  } else {
    SetTextAlign(hdc, TA_LEFT);
    format = m_options->textFormat;
  }
  OutputText(rc, control, text, r, format, false, nullptr);

  dc->SetTextColor(oldColor);
  // The font must leave the context before SelectFont or the destructor deletes it, as GDI objects
  // may not be deleted while selected.
  if (oldFont) SelectObject(hdc, oldFont);
  if (m_options->textAngle != 0) SetGraphicsMode(hdc, oldGraphics);
  dc->SetBkMode(oldMode);
}

// Offers the text to the listeners and draws it only if none claims it. With OVS_3DTEXT the
// single-line path comes here twice, so a listener is asked for the white copy as well and can
// tell it by textOutMode.
void COV_StaticGUIBase::OutputText(IOVMemoryRC* rc, COV_ControlBase* control, const wchar_t* text, RECT rect,
                                   UINT format, bool textOutMode, const POINT* point) {
  if (control == nullptr || text == nullptr || rc == nullptr || rc->GetDC() == nullptr || !m_options) return;
  CDC* dc = rc->GetDC();
  // Plain GDI text does not maintain the alpha channel, so on alpha surfaces the text goes through
  // DrawTextWithEffect instead.
  const bool alphaText = HasAlphaChannel(m_options->backgroundBitmap) || rc->IsAlphaMode();
  // Carries both the configured text format, which may be 0xFFFFFFFF, and, as its last value, the
  // DT flags actually worked out for this call.
  COVStaticTextDrawInfo info{rc,
                             text,
                             rect,
                             rect,
                             m_options->textFormat,
                             GetCurrentTextColor(),
                             m_options->font.get(),
                             textOutMode,
                             alphaText,
                             format};
  COV_Sender sender(this, static_cast<UINT>(control->GetId()));
  if (FireDrawText(sender, info)) return;
  if (alphaText) {
    RECT r = rect;
    if (textOutMode && point) OffsetRect(&r, point->x, point->y);
    HFONT font = m_options->font ? static_cast<HFONT>(m_options->font->GetSafeHandle()) : nullptr;
    // Without a font of its own the look draws with whichever font the context currently holds.
    if (font == nullptr) font = static_cast<HFONT>(GetCurrentObject(dc->GetSafeHdc(), OBJ_FONT));
    DrawTextWithEffect(dc->GetSafeHdc(), text, r, font, textOutMode ? 0 : format,
                       textOutMode ? RGB(255, 255, 255) : GetCurrentTextColor().ToColorRef());
    return;
  }
  if (textOutMode) {
    // What x means depends on the alignment the caller has set in the context: left edge, centre
    // or right edge of the text. The colour also comes from the context.
    if (point) dc->TextOut(point->x, point->y, text, static_cast<int>(std::wcslen(text)));
    return;
  }
  dc->DrawText(text, -1, &rect, format);
}

void COV_StaticGUIBase::DrawMarkupText(IOVMemoryRC* rc, COV_ControlBase* control) {
  if (rc == nullptr || control == nullptr || rc->GetDC() == nullptr || !m_options) return;
  const auto size = control->GetSize();
  const COVRect<int>& off = m_options->textOffset;
  const RECT r{off.left, off.top, size.cx - off.right, size.cy - off.bottom};
  // The document is created on first use and kept, but text, format and font are handed to it on
  // every draw. It gets the normal font in every state, and the text listeners are not asked.
  if (!m_options->markup) m_options->markup = std::make_shared<COVMarkupTextDocument>();
  m_options->markup->SetText(control->GetText(), m_options->textFormat, m_options->normalFont);
  m_options->markup->Draw(rc, r);
}

void COV_StaticGUIBase::SelectFont(COVLogFontPtr font, COV_ControlBase*) {
  if (!m_options || !font) return;
  if (!m_options->font) {
    m_options->font = std::make_shared<CFont>();
    if (!m_options->font) return;
  }
  // The old handle has to go first: it would leak otherwise, and Attach expects an empty CFont.
  m_options->font->DeleteObject();
  // The angle is in degrees while LOGFONT counts tenths, so 45 becomes 450. This writes into the
  // caller's shared font description, not into the copy made below.
  if (m_options->textAngle != 0) font->lfEscapement = font->lfOrientation = m_options->textAngle * 10;
  LOGFONTW copy = *font;
  CreateSkinFont(nullptr, &copy, true, nullptr, 0);
  HFONT made = CreateFontIndirectW(&copy);
  // If no font could be created the CFont stays without a handle, and drawing and measuring fall
  // back to the font already in the context.
  if (made) m_options->font->Attach(made);
}

// Measures the text and adds the text offsets. It uses the font of the last state drawn, or the
// normal font if none has been built yet. Bad arguments give 0 by 0.
void COV_StaticGUIBase::CalcTextSize(COVSize<int>* size, CDC* dc, COV_ControlBase* control) {
  if (size == nullptr) return;
  *size = COVSize<int>(0, 0);
  if (dc == nullptr || control == nullptr || !m_options) return;
  if (!m_options->font || !m_options->font->GetSafeHandle()) SelectFont(m_options->normalFont, control);
  HDC hdc = dc->GetSafeHdc();
  HGDIOBJ old = nullptr;
  if (m_options->font && m_options->font->GetSafeHandle()) old = SelectObject(hdc, m_options->font->GetSafeHandle());
  const CString source = control->GetText();
  const std::wstring text = static_cast<const wchar_t*>(source);
  const unsigned options = control->GetFlags();
  const bool multi = (options & OVS_MULTILINE) != 0;
  const std::wstring widest = multi ? Longest(text, L"\n") : text;
  SIZE e = Extent(hdc, widest.c_str(), widest.size());
  int width = e.cx;
  if (m_options->maxExtent.cx != 0 && m_options->maxExtent.cx < width) width = m_options->maxExtent.cx;
  int height = Extent(hdc, text.c_str(), text.size()).cy;
  if (multi) {
    const std::wstring word = Longest(text, L" \n");
    const SIZE w = Extent(hdc, word.c_str(), word.size());
    // A word is not broken, so the longest one can push the width past the maximum: text 150 wide,
    // maximum 100 and a word of 120 give 120.
    if (w.cx > width) width = w.cx;
    // DT_CALCRECT keeps this width and extends the bottom to fit the wrapped lines, so the width
    // has to be settled before the call.
    RECT calc{0, 0, width, 0};
    ::DrawTextW(hdc, text.c_str(), -1, &calc,
                DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | ((options & OVS_NO_PREFIX) ? DT_NOPREFIX : 0));
    height = calc.bottom - calc.top;
  }
  if (m_options->maxExtent.cy != 0 && height > m_options->maxExtent.cy) height = m_options->maxExtent.cy;
  // Minimums are applied last and therefore win over the maximums. A minimum width does not wrap
  // the text again; the height stays as measured.
  if (m_options->minExtent.cx != 0 && width < m_options->minExtent.cx) width = m_options->minExtent.cx;
  if (m_options->minExtent.cy != 0 && height < m_options->minExtent.cy) height = m_options->minExtent.cy;
  if (old) SelectObject(hdc, old);
  // The limits above apply to the text alone. A width of 120 with offsets of 4 on both sides gives
  // 128.
  const COVRect<int>& off = m_options->textOffset;
  *size = COVSize<int>(width + off.left + off.right, height + off.top + off.bottom);
}

// Scales a part of the source to the control's size according to the generic options.
// DrawBackground relies on this under OVS_GENERIC_GRAPHICS and does not stretch the result again.
bool COV_StaticGUIBase::BuildGenericBackground(COV_DIB* destination, const COV_DIBBase* source, int left, int top,
                                               int right, int bottom, COV_ControlBase* control) {
  if (destination == nullptr || source == nullptr || control == nullptr || !m_options || !m_options->genericOptions)
    return false;
  // The old content is dropped before the type is checked, so an unknown type returns false with
  // an emptied destination. Null arguments return earlier and leave it untouched.
  destination->Free();
  const tagsOVGUIGenericOptions& o = *m_options->genericOptions;
  const RECT rect{left, top, right, bottom};
  const auto size = control->GetSize();
  switch (o.type) {
    case 1:
    case 2:
      destination->CopyRectFrom(*source, rect, o.borders, size.cx, size.cy, o.type == 1 ? 2 : 4, nullptr, o.quality);
      return true;
    case 3: {
      const int modes[4] = {o.left, o.top, o.right, o.bottom};
      const bool none = o.left == 0 && o.top == 0 && o.right == 0 && o.bottom == 0;
      // With OVS_BITMAP_SIZE the result keeps the height of the source part: rows 10 to 34 give 24
      // whatever the control's height. The width still follows the control.
      const int height = (control->GetFlags() & OVS_BITMAP_SIZE) ? bottom - top : size.cy;
      // Four zero side modes are passed as a null pointer instead of an array of zeros.
      destination->CopyRectFrom(*source, rect, o.borders, size.cx, height, o.center, none ? nullptr : modes,
                                o.quality);
      return true;
    }
    default:
      return false;
  }
}
