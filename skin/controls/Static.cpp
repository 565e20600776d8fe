/*
 * Draws a skinned label with optional icon, background bitmap, scrolling text and dialog-caption
 * mode, and reports mouse events to listeners. The look object m_pLook holds colours, fonts and
 * text format and does the drawing; Draw has it paint into the memory context m_rc, and OnPaintMsg
 * copies that to the window unless a drawing handler paints instead. CreateFromIni and
 * CreateFromTemplate finish with MarkInitialised, and Draw does nothing until the control is
 * marked created. Refresh marks the look stale and asks for a repaint.
 */
#include "skin/controls/Static.h"

#include <string>

#include <cmath>
#include <cwchar>

#include "platform/win32/system/Time.h"
#include "skin/controls/detail/DesignerBits.h"
#include "skin/controls/detail/WindowInput.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/UILanguage.h"

IMPLEMENT_DYNAMIC(COV_Static, COV_SimpleControl)

BEGIN_MESSAGE_MAP(COV_Static, COVMemoryRCDrawer<COV_SimpleControl>)
ON_MESSAGE(WM_PAINT, OnPaintMsg)
ON_MESSAGE(WM_TIMER, OnStaticTimer)
ON_MESSAGE(WM_DESTROY, OnStaticDestroy)
ON_MESSAGE(WM_SIZE, OnStaticSize)
ON_MESSAGE(WM_MOUSEMOVE, OnStaticMouseMoveMsg)
ON_MESSAGE(WM_LBUTTONDOWN, OnStaticLButtonDown)
ON_MESSAGE(WM_LBUTTONUP, OnStaticLButtonUp)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnStaticLButtonDblClk)
ON_MESSAGE(WM_ENABLE, OnStaticEnable)
ON_MESSAGE(WM_SETTEXT, OnStaticSetText)
ON_MESSAGE(WM_GETFONT, OnStaticGetFont)
ON_MESSAGE(STM_SETICON, OnStaticSetIcon)
ON_MESSAGE(WM_UPDATEUISTATE, OnStaticUpdateUIState)
END_MESSAGE_MAP()

namespace {

// Alpha is left out, so the setters that use this treat a colour differing only in alpha as
// unchanged and keep the old one.
bool SameRgb(RGBAColor<short> a, RGBAColor<short> b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }
RGBAColor<short> Opaque(COLORREF c) {
  return RGBAColor<short>::FromColorRef(c);
}
COLORREF ToRef(RGBAColor<short> c) {
  return c.ToColorRef();
}
// To the nearest integer, halves away from zero.
int Nearest(double v) { return static_cast<int>(std::lround(v)); }
using ovcontrols::detail::PointOf;

}  // namespace

COV_Static::COV_Static() {
  ReleaseLook();
  // A failed allocation leaves m_pLook null and the object still usable: the getters then answer
  // fixed defaults, and the setters for the look's values do nothing.
  m_pLook = new (std::nothrow) COV_StaticGUIBase();
  if (m_pLook) {
    m_pLook->AddListener(static_cast<COV_StaticGUIBaseListener*>(this), 0);
    m_pLook->SetDisabledTextColor(RGBAColor<short>(255, 255, 255, 255));
    m_pLook->SetTextFormat(0xFFFFFFFF);
  }
}

COV_Static::~COV_Static() {
  DetachCaption();
  ReleaseLook();
}

void COV_Static::ReleaseLook() {
  if (!m_pLook) return;
  m_pLook->RemoveListener(static_cast<COV_StaticGUIBaseListener*>(this));
  delete m_pLook;
  m_pLook = nullptr;
}

bool COV_Static::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_Static", [] { return static_cast<CWnd*>(new COV_Static); });
}

// When m_clock is set it has to count milliseconds too, because ScrollTick compares the
// differences with OVS_SCROLL_REST_MS.
DWORD COV_Static::Now() const { return m_clock ? m_clock() : timeGetTime(); }

// ---- look-bound values ----------------------------------------------------------------------

COVGenericOptionsPtr COV_Static::GetGenericOptions() { return m_pLook ? m_pLook->GetGenericOptions() : nullptr; }
RGBAColor<short> COV_Static::GetDisabledTextColor() {
  return m_pLook ? m_pLook->GetDisabledTextColor() : RGBAColor<short>(0, 0, 0, 255);
}
void COV_Static::SetDisabledTextColor(RGBAColor<short> color) {
  if (!m_pLook || SameRgb(color, m_pLook->GetDisabledTextColor())) return;
  m_pLook->SetDisabledTextColor(color);
  Refresh(FALSE);
}
RGBAColor<short> COV_Static::GetActiveTextColor() {
  return m_pLook ? m_pLook->GetActiveTextColor() : RGBAColor<short>(0, 0, 0, 255);
}
void COV_Static::SetActiveTextColor(RGBAColor<short> color) {
  if (!m_pLook || SameRgb(color, m_pLook->GetActiveTextColor())) return;
  m_pLook->SetActiveTextColor(color);
  Refresh(FALSE);
}
COVLogFontPtr COV_Static::GetActiveFont() { return m_pLook ? m_pLook->GetActiveFont() : nullptr; }
// Unlike the colour setters, the font setters do not call Refresh, so the caller has to, or call
// UpdateScrollText when the text width matters.
void COV_Static::SetActiveFont(COVLogFontPtr f) {
  if (m_pLook) m_pLook->SetActiveFont(std::move(f));
}
COVLogFontPtr COV_Static::GetNormalFont() { return m_pLook ? m_pLook->GetNormalFont() : nullptr; }
void COV_Static::SetNormalFont(COVLogFontPtr f) {
  if (m_pLook) m_pLook->SetNormalFont(std::move(f));
}
COVLogFontPtr COV_Static::GetDisabledFont() { return m_pLook ? m_pLook->GetDisabledFont() : nullptr; }
void COV_Static::SetDisabledFont(COVLogFontPtr f) {
  if (m_pLook) m_pLook->SetDisabledFont(std::move(f));
}

void COV_Static::SetLookAlpha(unsigned char a) {
  if (!m_pLook) return;
  m_pLook->SetAlpha(a);
  Refresh(FALSE);
}

// Sets state bit 0x80 and marks the look stale, but does not call Refresh itself. The overload
// with update set goes on to UpdateScrollText, which also measures the new text.
void COV_Static::SetText(const CString& text) {
  COV_SimpleControl::SetText(text);
  SetState(GetState() | 0x80u);
  if (m_pLook) m_pLook->Invalidate(this);
}

void COV_Static::SetText(const CString& text, bool update) {
  SetText(text);
  if (update) UpdateScrollText();
}

// ---- drawing --------------------------------------------------------------------------------

namespace {
// A group box's caption stands at its top edge, above the controls it
// frames, however the template places a plain label's text (centred in the
// box, the radios inside covered it).
bool IsGroupBox(HWND window) {
  if (window == nullptr) return false;
  wchar_t cls[16] = {};
  ::GetClassNameW(window, cls, 16);
  // The style bits are read only for a Button window, because other classes give the same low bits
  // another meaning. A class name too long for the buffer is cut to 15 characters and still cannot
  // equal the six-letter name.
  return std::wstring(cls) == L"Button" && (::GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX;
}

UINT CaptionFormatOf(HWND window, UINT format) {
  if (!IsGroupBox(window)) return format;
  // A format of 0x25 (centred, vertically centred, single line) becomes 0x21. Feeding the result
  // back gives the same value, so Draw does not have to write it to the look at every paint.
  return (format & ~static_cast<UINT>(DT_VCENTER | DT_BOTTOM)) | DT_TOP | DT_SINGLELINE;
}

// A group box draws its whole panel, also over the controls it frames,
// which lie below it among its siblings (a dialog makes them after it).
// When it paints alone, what it painted over is theirs to paint again,
// after it, as the dialog's first paint has them. Only the siblings below
// are asked, so two group boxes over each other never ask each other back.
void RepaintFramedControls(HWND group, const RECT& painted) {
  if (IsRectEmpty(&painted)) return;
  // The painted part is held in screen coordinates because each sibling has its own client origin.
  // A sibling gets back only the overlap, in its own coordinates.
  RECT area = painted;
  ::MapWindowPoints(group, nullptr, reinterpret_cast<POINT*>(&area), 2);
  for (HWND w = ::GetWindow(group, GW_HWNDNEXT); w != nullptr; w = ::GetWindow(w, GW_HWNDNEXT)) {
    if (!::IsWindowVisible(w)) continue;
    RECT r{}, both{};
    ::GetWindowRect(w, &r);
    if (!::IntersectRect(&both, &area, &r)) continue;
    ::MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&both), 2);
    ::InvalidateRect(w, &both, FALSE);
  }
}
}  // namespace

void COV_Static::Draw(CDC* dc) {
  if (!m_pLook || !IsCreated()) return;
  const UINT format = m_pLook->GetTextFormat(), wanted = CaptionFormatOf(m_hWnd, format);
  // The adjusted format is stored in the look, so SetDrawTextFlags later answers it as the old
  // value.
  if (wanted != format) m_pLook->SetTextFormat(wanted);
  m_rc.BeginDraw(dc);
  if (GetState() & 0x1u)
    m_pLook->DrawNormal(&m_rc, this);
  else
    m_pLook->DrawDisabled(&m_rc, this);
  m_rc.EndDraw();
}

void COV_Static::Render(int) {
  if (m_hWnd == nullptr) return;
  GetClientRect(&m_rcClient);
  CClientDC dc(this);
  Draw(&dc);
}

void COV_Static::OnAfterDraw(COV_Sender&, IOVMemoryRC* rc) {
  if (rc == nullptr) return;
  COV_Sender sender(this, static_cast<UINT>(GetId()));
  FireStaticDrawn(sender, rc->GetDC());
}
// The animated icon's frame goes first; answering false lets the look draw
// its own icon handle over it.
bool COV_Static::OnDrawIcon(COV_Sender&, IOVMemoryRC* rc, HICON, RECT) {
  if (rc != nullptr) DrawIcon(rc);
  return false;
}

bool COV_Static::GetIconRect(RECT* out, COVSize<int>) {
  if (out == nullptr || m_hWnd == nullptr) return false;
  RECT client{};
  GetClientRect(&client);
  // The icon offsets are insets from the client edges, not a position and size: a client of 100 by
  // 40 with offsets 4, 2, 60, 2 gives 4, 2, 40, 38. The size argument is not used.
  const COVRect<int> o = GetIconOffset();
  *out = RECT{client.left + o.left, client.top + o.top, client.right - o.right, client.bottom - o.bottom};
  return true;
}

bool COV_Static::InvalidateIcon() {
  if (GetVisibility() != OV_HIDDEN) {
    COVAnimatedIconControl::InvalidateIcon();
    Refresh(TRUE);
  }
  return true;
}

// ---- caption static -------------------------------------------------------------------------

CWnd* COV_Static::ParentWindow() {
  // The real parent comes first because CreateFromTemplate runs Init, and with it AttachCaption,
  // before it fills m_pParent. The stored parent serves while there is no window or the window has
  // no parent.
  if (m_hWnd != nullptr) {
    if (CWnd* p = GetParent()) return p;
  }
  return m_pParent;
}

void COV_Static::AttachCaption() {
  CWnd* parent = ParentWindow();
  if (m_hWnd != nullptr && parent != nullptr && parent->m_hWnd != nullptr) {
    CString title;
    parent->GetWindowText(title);
    SetText(title);
    SetActive(true);
  }
  auto* host = dynamic_cast<COV_BeautyDialogDesignerListenerAccu*>(parent);
  // A host already subscribed to ends the call, so repeated calls add no second entry. A parent
  // without the listener interface has still given its title above, but this control does not hear
  // of later changes.
  if (host == nullptr || host == m_captionHost) return;
  DetachCaption();
  // Window-text (0x100) and activation (0x200) events only.
  host->AddListener(static_cast<COV_BeautyDialogDesignerListener*>(this), OVBDD_N_WINDOW_TEXT | OVBDD_N_ACTIVATE);
  m_captionHost = host;
}

// Called from WM_DESTROY and again from the destructor; clearing m_captionHost makes the second
// call do nothing. The host is not owned here.
void COV_Static::DetachCaption() {
  if (m_captionHost == nullptr) return;
  m_captionHost->RemoveListener(static_cast<COV_BeautyDialogDesignerListener*>(this));
  m_captionHost = nullptr;
}

void COV_Static::OnWindowTextSet(COV_Sender*, CWnd* dialog) {
  if ((GetFlags() & OVS_CAPTIONSTATIC) == 0 || dialog == nullptr || dialog->m_hWnd == nullptr) return;
  CString title;
  dialog->GetWindowText(title);
  SetText(title, true);
}

void COV_Static::OnDialogActivate(COV_Sender*, CWnd*, UINT state, CWnd*, BOOL) {
  if ((GetFlags() & OVS_CAPTIONSTATIC) == 0) return;
  SetActive(state == WA_ACTIVE || state == WA_CLICKACTIVE);
}
bool COV_Static::OnDrawText(COV_Sender&, COVStaticTextDrawInfo& info) {
  COV_Sender sender(this, static_cast<UINT>(GetId()));
  return FireStaticDrawText(sender, info);
}

void COV_Static::Refresh(BOOL erase) {
  // State bit 0x400 holds back only this InvalidateRect; the look is marked stale either way. When
  // RequestUpdateThroughHandler answers true, the immediate update goes to the parent window
  // instead of this one, and in both cases only with OVS_UPDATE_WINDOW set.
  if ((GetState() & 0x400u) == 0 && m_hWnd != nullptr) InvalidateRect(nullptr, erase);
  if (m_pLook) m_pLook->Invalidate(this);
  if (RequestUpdateThroughHandler()) {
    if ((GetFlags() & OVS_UPDATE_WINDOW) && m_pParent != nullptr && m_pParent->m_hWnd != nullptr)
      m_pParent->UpdateWindow();
    return;
  }
  if ((GetFlags() & OVS_UPDATE_WINDOW) && m_hWnd != nullptr) UpdateWindow();
}

void COV_Static::MarkInitialised() {
  // The order matters: Draw returns early until MarkCreated has run, m_rc gets its size before the
  // first Render, and the drawing handler is looked up from m_pParent, which the creating method
  // must have set by now.
  COV_ControlBase::MarkCreated();
  if (m_hWnd != nullptr) {
    RECT r{};
    GetClientRect(&r);
    m_rc.SetSize(COVSize<int>(r.right, r.bottom));
  }
  AttachToDrawingHandler(dynamic_cast<IOVMemoryRCDrawingHandler*>(m_pParent));
  // If no handler answers the query, flag bit 1 is set on m_rc, and that same bit then skips the
  // first Render below.
  if (GetFlags() & OVS_NO_BACKGRND) {
    OVDrawerQuery q;
    if (QueryHandler(q))
      m_rc.SetAlphaMode(true);
    else
      m_rc.SetFlags(m_rc.GetFlags() | 1u);
  }
  if ((m_rc.GetFlags() & 1u) == 0) Render(0);
}

// ---- operations -----------------------------------------------------------------------------

void COV_Static::SetActive(bool active) {
  SetState(active ? (GetState() | 0x200u) : (GetState() & ~0x200u));
  Refresh(TRUE);
}
void COV_Static::SetEnabledState(bool enabled) {
  SetState(enabled ? (GetState() | 0x1u) : (GetState() & ~0x1u));
  Refresh(TRUE);
}

COLORREF COV_Static::SetTextColors(COLORREF color, unsigned selection) {
  if (!m_pLook) return 0;
  const RGBAColor<short> c = Opaque(color);
  COLORREF previous = 0;
  // The selection is a mask: 1 normal, 2 active, 4 disabled. Only one old colour is answered, that
  // of the last branch taken: 3 gives the normal one, 7 the disabled one, and 0 changes nothing
  // and answers 0. No repaint is asked for.
  if (selection & 2u) {
    previous = ToRef(m_pLook->GetActiveTextColor());
    m_pLook->SetActiveTextColor(c);
  }
  if (selection & 1u) {
    previous = ToRef(m_pLook->GetTextColor());
    m_pLook->SetTextColor(c);
  }
  if (selection & 4u) {
    previous = ToRef(m_pLook->GetDisabledTextColor());
    m_pLook->SetDisabledTextColor(c);
  }
  return previous;
}

void COV_Static::SetFonts(const LOGFONTW* font, unsigned selection) {
  if (!m_pLook || font == nullptr) return;
  auto copy = std::make_shared<LOGFONTW>(*font);
  // Unlike in SetTextColors, the selection is not a free mask: 1, 2, 4 and 7 work, while 3, 5 and
  // 6 change nothing. With 7 the three states are handed the same shared copy, not one each.
  switch (selection) {
    case 1: m_pLook->SetNormalFont(copy); break;
    case 2: m_pLook->SetActiveFont(copy); break;
    case 4: m_pLook->SetDisabledFont(copy); break;
    case 7:
      m_pLook->SetNormalFont(copy);
      m_pLook->SetActiveFont(copy);
      m_pLook->SetDisabledFont(copy);
      break;
    default: break;
  }
}

void COV_Static::SetBackgroundColorRef(COLORREF color) {
  if (!m_pLook) return;
  m_pLook->SetBackgroundColor(Opaque(color));
  Refresh(FALSE);
}
// A COLORREF holds blue, green and red from the high byte down, so 0xC8D0D4 is the same 212, 208,
// 200 that Init sets.
COLORREF COV_Static::GetBackgroundColorRef() { return m_pLook ? ToRef(m_pLook->GetBackgroundColor()) : 0xC8D0D4; }

COLORREF COV_Static::GetTextColorForState(unsigned short state) {
  if (!m_pLook) return 0;
  if (state == 2) return ToRef(m_pLook->GetActiveTextColor());
  if (state == 4) return ToRef(m_pLook->GetDisabledTextColor());
  return ToRef(m_pLook->GetTextColor());
}

int COV_Static::GetStateLogFont(LOGFONTW* destination, int state) {
  if (destination == nullptr || !m_pLook) return 0;
  // Only the normal (1) and active (2) fonts can be asked for. Otherwise, or when that font is
  // unset, the destination keeps its contents, and the answer is 0 either way, so the caller has
  // to fill it beforehand.
  COVLogFontPtr f = state == 1 ? m_pLook->GetNormalFont() : state == 2 ? m_pLook->GetActiveFont() : nullptr;
  if (f) *destination = *f;
  return 0;
}

RECT COV_Static::GetTextOffsetRect() {
  if (!m_pLook) return RECT{};
  const auto o = m_pLook->GetTextOffset();
  return RECT{o.left, o.top, o.right, o.bottom};
}
RECT COV_Static::SetTextOffsetRect(const RECT& m) {
  if (!m_pLook) return RECT{};
  const RECT old = GetTextOffsetRect();
  m_pLook->SetTextOffset(COVRect<int>(m.left, m.top, m.right, m.bottom));
  return old;
}

UINT COV_Static::SetDrawTextFlags(UINT flags, bool repaint) {
  if (!m_pLook) return 0xFFFFFFFF;
  const UINT old = m_pLook->GetTextFormat();
  m_pLook->SetTextFormat(flags);
  if (repaint) Refresh(TRUE);
  return old;
}

SIZE COV_Static::SetMinTextExtent(SIZE e) {
  if (!m_pLook) return SIZE{0, 0};
  const auto old = m_pLook->GetMinTextExtent();
  m_pLook->SetMinTextExtent(COVSize<int>(e.cx, e.cy));
  return SIZE{Nearest(old.cx), Nearest(old.cy)};
}
SIZE COV_Static::SetMaxTextExtent(SIZE e) {
  if (!m_pLook) return SIZE{0, 0};
  const auto old = m_pLook->GetMaxTextExtent();
  m_pLook->SetMaxTextExtent(COVSize<int>(e.cx, e.cy));
  return SIZE{Nearest(old.cx), Nearest(old.cy)};
}

SIZE COV_Static::CalcTextSize() {
  RECT r{};
  if (m_hWnd != nullptr) GetClientRect(&r);
  // Without a look the client size stands in for the text size, and without a window the result is
  // 0 by 0.
  SIZE result{r.right, r.bottom};
  if (m_pLook && m_hWnd != nullptr) {
    CClientDC dc(this);
    COVSize<int> s(0, 0);
    m_pLook->CalcTextSize(&s, &dc, this);
    result = SIZE{Nearest(s.cx), Nearest(s.cy)};
  }
  return result;
}

void COV_Static::SizeToText(bool centre) {
  if (!m_pLook) return;
  const SIZE s = CalcTextSize();
  if (centre && m_hWnd != nullptr && GetParent() != nullptr) {
    RECT w{};
    GetWindowRect(&w);
    GetParent()->ScreenToClient(&w);
    // Keeps the middle of the window in place: at left 10 and width 100, a text 60 wide moves the
    // left edge to 30. A text wider than the window moves it outwards. The sum needs the old size,
    // so SetSize comes last.
    SetPosition(w.left + ((w.right - w.left) - s.cx) / 2, w.top + ((w.bottom - w.top) - s.cy) / 2);
  }
  SetSize(s.cx, s.cy);
}

BOOL COV_Static::SetBackgroundBitmap(COV_DIB* source, const RECT& rect) {
  if (source == nullptr || !m_pLook) return FALSE;
  RECT resolved{};
  if (!ResolveDrawRect(&resolved, source, &rect)) return FALSE;
  auto bitmap = std::make_shared<COV_DIB>();
  bool made;
  if (GetFlags() & OVS_GENERIC_GRAPHICS)
    made = m_pLook->BuildGenericBackground(bitmap.get(), source, resolved.left, resolved.top, resolved.right,
                                           resolved.bottom, this);
  else
    made = bitmap->CopyFrom(*source, resolved);
  if (made) m_pLook->SetBackgroundBitmap(bitmap);
  const int bw = bitmap->GetWidth(), bh = bitmap->GetHeight();
  // This flag only moves the window, by half the difference between its size and the bitmap's;
  // OVS_BITMAP_SIZE does the resizing. Together they centre the new size on the old one, which
  // works because the window still has its old size here.
  if ((GetFlags() & OVS_BITMAP_SIZE_CENTERED) && m_hWnd != nullptr && GetParent() != nullptr) {
    RECT w{};
    GetWindowRect(&w);
    GetParent()->ScreenToClient(&w);
    SetPosition(w.left + ((w.right - w.left) - bw) / 2, w.top + ((w.bottom - w.top) - bh) / 2);
  }
  if (GetFlags() & OVS_BITMAP_SIZE) SetSize(bw, bh);
  return TRUE;
}

void COV_Static::SetGenericOptions(const tagsOVGUIGenericOptions* options) {
  if (options == nullptr || !m_pLook) return;
  m_pLook->SetGenericOptions(std::make_shared<tagsOVGUIGenericOptions>(*options));
}

void COV_Static::SetGenericBorders(int left, int top, int right, int bottom, int kind) {
  if (!m_pLook) return;
  tagsOVGUIGenericOptions g;
  // Starting from the current options keeps the fields other than type and borders; a kind of 0
  // keeps the type too.
  if (auto current = m_pLook->GetGenericOptions()) g = *current;
  if (kind != 0) g.type = static_cast<SHORT>(kind);
  g.borders = RECT{left, top, right, bottom};
  SetGenericOptions(&g);
}

// ---- scrolling text -------------------------------------------------------------------------

void COV_Static::UpdateScrollText() {
  if (m_hWnd == nullptr) return;
  RECT client{};
  GetClientRect(&client);
  const CString text = GetText();
  if ((GetFlags() & OVS_SCROLL_STRING) == 0 || text.IsEmpty() || client.right <= 2) {
    Refresh(FALSE);
    return;
  }
  // With m_bRestartScroll set, the text starts again at offset 0 with a new timer; without it, a
  // running scroll goes on from where it is.
  if (m_nScrollTimer != 0 && m_bRestartScroll) {
    KillTimer(m_nScrollTimer);
    m_nScrollTimer = 0;
  }
  m_nTextWidth = 0;
  if (m_pLook && m_bRestartScroll) m_pLook->SetScrollOffset(0);
  COVLogFontPtr font;
  if (m_pLook) {
    if (GetState() & 0x200u)
      font = m_pLook->GetActiveFont();
    else if ((GetState() & 0x1u) == 0)
      font = m_pLook->GetDisabledFont();
    else
      font = m_pLook->GetNormalFont();
  }
  if (!font) return;
  CreateSkinFont(m_hWnd, font.get(), true, nullptr, 0);
  // The measuring font lives only for this measurement: a font made per
  // update and never deleted would leak one GDI object per text change.
  CFont measuring;
  if (!measuring.CreateFontIndirect(font.get())) return;
  SIZE extent{0, 0};
  {
    CClientDC dc(this);
    // The old font must be selected back before measuring is destroyed, since GDI does not delete
    // a font in use by a DC.
    CFont* old = dc.SelectObject(&measuring);
    ::GetTextExtentPoint32W(dc.GetSafeHdc(), text.GetString(), text.GetLength(), &extent);
    dc.SelectObject(old);
  }
  // Text exactly as wide as the client does not scroll: at a width of 100, an extent of 100 stands
  // still and 101 scrolls. For text that fits, m_nTextWidth stays 0, which is what the test below
  // looks at.
  if (client.right < extent.cx) {
    m_nTextWidth = extent.cx;
  } else {
    if (m_nScrollTimer != 0) KillTimer(m_nScrollTimer);
    m_nScrollTimer = 0;
    if (m_pLook) m_pLook->SetScrollOffset(0);
  }
  if (m_nTextWidth != 0) {
    // The first tick then adds only the time since this point. The timer id is the control id,
    // which OnStaticTimer compares with, so SetId has to come before.
    m_dwLastTick = Now();
    if (m_nScrollTimer == 0) m_nScrollTimer = SetTimer(static_cast<UINT_PTR>(GetId()), OVS_SCROLL_PERIOD_MS, nullptr);
  } else {
    Refresh(FALSE);
  }
}

void COV_Static::ScrollTick() {
  const DWORD now = Now();
  // Unsigned subtraction survives the wrap of the millisecond counter: from 0xFFFFFFF0 to 0x10
  // gives 32. The text rests until more than OVS_SCROLL_REST_MS has added up, and then moves one
  // pixel per tick.
  m_nScrollElapsed += static_cast<int>(now - m_dwLastTick);
  m_dwLastTick = now;
  if (m_nScrollElapsed <= static_cast<int>(OVS_SCROLL_REST_MS) || !m_pLook) return;
  m_pLook->SetScrollOffset(m_pLook->GetScrollOffset() + 1);
  Refresh(FALSE);
  if (m_pLook->GetScrollOffset() >= m_nTextWidth) {
    RECT client{};
    if (m_hWnd != nullptr) GetClientRect(&client);
    // A text 150 wide in a client of 100 runs up to offset 150 and goes on from -100, one client
    // width before its start. Setting the elapsed time to the full rest, not to 0, lets the next
    // tick move it at once instead of resting again.
    m_pLook->SetScrollOffset(-client.right);
    m_nScrollElapsed = OVS_SCROLL_REST_MS;
  }
}

// ---- creation -------------------------------------------------------------------------------

void COV_Static::Init(int id, const wchar_t* text, int fontHeight, COLORREF textColor, unsigned flags,
                      COV_DIB* background, const RECT& source, bool attach) {
  // Flags and id go first: the caption, bitmap and scrolling steps below read the flags, and the
  // scroll timer uses the id.
  COV_ControlBase::SetFlags(flags);
  SetId(id);
  m_nFontHeight = fontHeight;
  SetTextColors(textColor, 3);
  CString value;
  // A given text wins over the window's own, which is read only with OVS_GETTEXT. AttachCaption
  // comes later, so in a caption static the dialog's title replaces either.
  if (text != nullptr && *text != L'\0')
    value = text;
  else if ((flags & OVS_GETTEXT) && m_hWnd != nullptr)
    CWnd::GetWindowText(value);
  SetText(value);
  if (flags & OVS_CAPTIONSTATIC) AttachCaption();
  if (background != nullptr && source.right > source.left && source.bottom > source.top)
    SetBackgroundBitmap(background, source);
  if (m_pLook) {
    if (m_hWnd != nullptr) m_pLook->SetIcon(reinterpret_cast<HICON>(SendMessage(STM_GETICON, 0, 0)));
    m_pLook->SetBackgroundColor(RGBAColor<short>(212, 208, 200, 255));
  }
  LOGFONTW lf{};
  GetDefaultLogFont(&lf);
  lf.lfHeight = fontHeight;
  lf.lfWeight = 700;
  // This overwrites the fonts of all three states, so a caller that wants another font sets it
  // after Init, as CreateFromTemplate does. UpdateScrollText follows because it measures with
  // these fonts.
  SetFonts(&lf, 7);
  UpdateScrollText();
  if (attach) MarkInitialised();
}

BOOL COV_Static::CreateFromIni(const wchar_t* section, const wchar_t* name, int id, unsigned flags,
                                int defaultHeight, const wchar_t* prefix, CIniFile* ini, COV_DIB* background,
                                CWnd* parent) {
  if (ini == nullptr || name == nullptr || parent == nullptr) return FALSE;
  COV_ControlBase::SetFlags(flags);
  int r = 0, g = 0, b = 0, unused = 0;
  if (!ini->ReadStaticValue(section, name, L"Color", prefix, &r, &g, &b, &unused)) r = g = b = 0;
  int height = 0, h1 = 0, h2 = 0, h3 = 0;
  if (!ini->ReadStaticValue(section, name, L"Height", prefix, &height, &h1, &h2, &h3)) height = defaultHeight;
  // Applies to defaultHeight as well, which is used when the entry has no height of its own.
  if (height < 1) return FALSE;
  RECT rect{0, 0, 1, 1};
  if (!ini->ReadNumbers(section, name, reinterpret_cast<int*>(&rect.left), reinterpret_cast<int*>(&rect.top),
                        reinterpret_cast<int*>(&rect.right), reinterpret_cast<int*>(&rect.bottom)))
    rect = RECT{0, 0, 1, 1};
  // These numbers stand for a rectangle that could not be read, so an entry that really holds 0,
  // 0, 1, 1 is refused too.
  if (rect.left == 0 && rect.top == 0 && rect.right == 1 && rect.bottom == 1) return FALSE;
  if (!Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, rect, parent, static_cast<UINT>(id))) return FALSE;
  // Must be set before Init, whose last step, MarkInitialised, looks for the drawing handler in
  // m_pParent. The rectangle passed to Init serves twice, as the place in the parent and as the
  // part of the background to take.
  m_pParent = parent;
  MoveToParentWindowRect(rect, FALSE);
  Init(id, L"", height, RGB(r, g, b), flags, background, rect, true);
  return TRUE;
}

BOOL COV_Static::CreateFromTemplate(CWnd* parent, int id, const COVStaticTemplate* o, const RECT& r, DWORD style,
                                    DWORD exStyle, const wchar_t* text) {
  m_steps.clear();
  if (parent == nullptr || o == nullptr) return FALSE;
  const unsigned opt = o->options;
  // Tells whether a step is chosen and notes its name, so m_steps lists the chosen steps in
  // running order. The name is noted before the work, so after a failed subclass or create it is
  // the last entry, and "icondib" is listed even when there is no icon.
  auto step = [&](unsigned bit, const char* name) {
    if ((opt & bit) == 0) return false;
    m_steps.push_back(name);
    return true;
  };
  if (step(OVS_OPT_SUBCLASS, "subclass")) {
    if (!ovcontrols::detail::SubclassDialogItem(*this, parent, id)) return FALSE;
  }
  if (step(OVS_OPT_CREATE, "create")) {
    if (!Create(L"", style != 0 ? style : (WS_CHILD | WS_VISIBLE | SS_NOTIFY), r, parent, static_cast<UINT>(id)))
      return FALSE;
  }
  if (step(OVS_OPT_EXSTYLE, "exstyle") && m_hWnd != nullptr) ModifyStyleEx(0, exStyle);
  if (step(OVS_OPT_MOVEWINDOW, "move")) {
    SetPosition(r.left, r.top);
    SetSize(r.right - r.left, r.bottom - r.top);
  }
  // The generic options go in before Init because Init may build the background from them. The
  // colour and font steps must stay after Init, which sets the text colour, the background colour
  // and all three fonts itself and would overwrite them.
  if (step(OVS_OPT_PREGENERIC, "generic"))
    SetGenericBorders(o->genericOffset.left, o->genericOffset.top, o->genericOffset.right, o->genericOffset.bottom,
                      static_cast<int>(o->genericType));
  if (step(OVS_OPT_PREGENERICSTRUCT, "genericstruct")) SetGenericOptions(&o->generic);
  if (step(OVS_OPT_INIT, "init"))
    Init(id, text, o->textHeight, o->textColor, o->flags, o->background, o->placement, false);
  if (step(OVS_OPT_BKGCOLOR, "bkgcolor")) SetBackgroundColorRef(o->backgroundColor);
  if (step(OVS_OPT_SETFONT, "font")) SetFonts(&o->font, 7);
  if (step(OVS_OPT_SETTEXTOFFSET, "textoffset")) SetTextOffsetRect(o->textOffset);
  if (step(OVS_OPT_DISABLEDCOLOR, "disabledcolor")) SetTextColors(o->disabledColor, 4);
  if (step(OVS_OPT_ACTIVECOLOR, "activecolor")) SetTextColors(o->activeColor, 2);
  if (step(OVS_OPT_SETACTIVE, "active")) SetActive(true);
  if (step(OVS_OPT_MINTEXTEXT, "mintext")) SetMinTextExtent(o->minTextExtent);
  if (step(OVS_OPT_MAXTEXTEXT, "maxtext")) SetMaxTextExtent(o->maxTextExtent);
  // The sizing steps measure the text, so they run after the font, offset and extent steps have
  // changed the look.
  if (step(OVS_OPT_SIZETOMINEXT, "sizetotext-centred")) SizeToText(true);
  if (step(OVS_OPT_CENTERTOMINEXT, "sizetotext")) SizeToText(false);
  if (step(OVS_OPT_SETICONDIB, "icondib") && o->icon != nullptr)
    SetIconBitmap(o->icon, &o->iconPlacement, o->iconCount, static_cast<int>(o->iconFlags));
  if (step(OVS_OPT_SETICONINDEX, "iconindex")) SetIconFrame(o->iconIndex);
  if (step(OVS_OPT_SETICONOFFSET, "iconoffset"))
    SetIconOffset(COVRect<int>(o->iconOffset.left, o->iconOffset.top, o->iconOffset.right, o->iconOffset.bottom));
  if (step(OVS_OPT_SETICONANIMATION, "iconanimation")) {
    // "iconAnimation" = first, last, frozen frame, interval; ".cycles" the count.
    COVIconAnimation a;
    a.first = o->iconAnimation.first.x;
    a.last = o->iconAnimation.first.y;
    a.frozen = o->iconAnimation.second.x;
    if (o->iconAnimation.second.y > 0) a.interval = o->iconAnimation.second.y;
    a.cycles = o->iconAnimation.cycles;
    SetIconAnimation(&a);
  }
  if (step(OVS_OPT_STARTICONANIMATION, "starticonanimation")) StartIconAnimation();
  if (step(OVS_OPT_SETDRAWTEXTFLAGS, "drawtextflags")) SetDrawTextFlags(o->textFormat, false);
  // WM_ENABLE reports only changes, so the state of a window that was already disabled has to be
  // read here.
  if (m_hWnd != nullptr) SetEnabledState(IsWindowEnabled() != FALSE);
  // MarkInitialised needs m_pParent, and it comes last so that the first Render shows the result
  // of all the steps.
  m_pParent = parent;
  MarkInitialised();
  return TRUE;
}

bool COV_Static::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                       const COVDesignerApplyInfo& info) {
  const auto* o = dynamic_cast<const COVStaticTemplate*>(record);
  if (o == nullptr) return false;
  COVStaticTemplate copy = *o;
  ovcontrols::detail::TakeDesignerWindowBits(copy.options, info, OVS_OPT_SUBCLASS, OVS_OPT_CREATE, OVS_OPT_MOVEWINDOW);
  DWORD style = info.style != 0 ? info.style : (WS_CHILD | WS_VISIBLE);
  style |= SS_NOTIFY;  // a static without it lets the mouse through
  return CreateFromTemplate(parent, id, &copy, info.position, style, 0, info.text.c_str()) != FALSE;
}

// ---- messages -------------------------------------------------------------------------------

LRESULT COV_Static::OnPaintMsg(WPARAM, LPARAM) {
  // Saved here because the CPaintDC ends with the inner block. Its end calls EndPaint, and only
  // then are the siblings told to repaint, so they draw over this control's finished picture.
  RECT painted{};
  {
    CPaintDC dc(this);
    painted = dc.m_ps.rcPaint;
    if (!PaintThroughHandler(&dc)) {
      Draw(&dc);
      RECT client{};
      GetClientRect(&client);
      m_rc.BlitWith(&dc, RECT{0, 0, client.right, client.bottom}, 0, 255);
    }
  }
  if (IsGroupBox(m_hWnd)) RepaintFramedControls(m_hWnd, painted);
  return 0;
}

LRESULT COV_Static::OnStaticTimer(WPARAM w, LPARAM l) {
  if (w == static_cast<WPARAM>(GetId()) && (GetFlags() & OVS_SCROLL_STRING)) ScrollTick();
  return COV_SimpleControl::OnTimerMsg(w, l);
}

LRESULT COV_Static::OnStaticDestroy(WPARAM, LPARAM) {
  if (m_nScrollTimer != 0) KillTimer(m_nScrollTimer);
  m_nScrollTimer = 0;
  DetachCaption();
  return Default();
}

LRESULT COV_Static::OnStaticSize(WPARAM w, LPARAM l) {
  const LRESULT result = COV_SimpleControl::OnSizeMsg(w, l);
  if (m_pLook) {
    m_rc.SetSize(COVSize<int>(static_cast<int>(LOWORD(static_cast<DWORD>(l))),
                              static_cast<int>(HIWORD(static_cast<DWORD>(l)))));
    m_pLook->Invalidate(this);
  }
  // A new width can make a fitting text overflow, or the other way round, so scrolling is decided
  // again.
  UpdateScrollText();
  return result;
}

void COV_Static::OnRoutedMouse(OVRoutedMouse& m, bool) {
  POINT pt = RoutedClientPoint(m);
  COV_Sender sender(this, static_cast<UINT>(GetId()));
  // Does for routed events what the window's own mouse handlers do, so a change to one side
  // belongs in the other too. Button events count only for button 1, the number the left-button
  // handlers pass to RouteMouseMessage; moves are dealt with before that test.
  if (m.kind == OVRM_MOVE) {
    if (IsHoverHelpOn()) RequestHoverHelp(pt);
    if ((GetState() & 0x400u) == 0) FireStaticMouseMove(sender, &pt);
    return;
  }
  if (m.button != 1) return;
  const UINT keys = static_cast<UINT>(m.keyFlags);
  if (m.kind == OVRM_BUTTONDOWN) FireStaticButtonDown(sender, keys, &pt);
  if (m.kind == OVRM_BUTTONUP) FireStaticButtonUp(sender, keys, &pt);
  if (m.kind == OVRM_DBLCLK) FireStaticDoubleClick(sender, keys, &pt);
}

LRESULT COV_Static::OnStaticMouseMoveMsg(WPARAM w, LPARAM l) {
  const LRESULT result = StartMouseLeaveWatch();
  POINT pt = PointOf(l);
  // For a routed move the listeners are left to OnRoutedMouse; firing here too could report one
  // move twice.
  if (RouteMouseMessage(OVRM_MOVE, static_cast<UINT>(w), pt, 0)) return result;
  if (IsHoverHelpOn()) RequestHoverHelp(pt);
  if ((GetState() & 0x400u) == 0) {
    COV_Sender sender(this, static_cast<UINT>(GetId()));
    FireStaticMouseMove(sender, &pt);
  }
  return result;
}

LRESULT COV_Static::OnStaticLButtonDown(WPARAM w, LPARAM l) {
  POINT pt = PointOf(l);
  if (RouteMouseMessage(OVRM_BUTTONDOWN, static_cast<UINT>(w), pt, 1)) return 0;
  const LRESULT result = COV_SimpleControl::OnButtonDownMsg<WM_LBUTTONDOWN>(w, l);
  COV_Sender sender(this, static_cast<UINT>(GetId()));
  FireStaticButtonDown(sender, static_cast<UINT>(w), &pt);
  return result;
}

LRESULT COV_Static::OnStaticLButtonUp(WPARAM w, LPARAM l) {
  POINT pt = PointOf(l);
  if (RouteMouseMessage(OVRM_BUTTONUP, static_cast<UINT>(w), pt, 1)) return 0;
  const LRESULT result = Default();
  COV_Sender sender(this, static_cast<UINT>(GetId()));
  FireStaticButtonUp(sender, static_cast<UINT>(w), &pt);
  return result;
}

LRESULT COV_Static::OnStaticLButtonDblClk(WPARAM w, LPARAM l) {
  POINT pt = PointOf(l);
  if (RouteMouseMessage(OVRM_DBLCLK, static_cast<UINT>(w), pt, 1)) return 0;
  const LRESULT result = Default();
  COV_Sender sender(this, static_cast<UINT>(GetId()));
  FireStaticDoubleClick(sender, static_cast<UINT>(w), &pt);
  return result;
}

LRESULT COV_Static::OnStaticEnable(WPARAM w, LPARAM l) {
  const LRESULT result = COV_SimpleControl::OnEnableMsg(w, l);
  // Sets or clears state bit 0x1, by which Draw chooses between the normal and the disabled
  // picture.
  SetEnabledState(w != 0);
  return result;
}

LRESULT COV_Static::OnStaticSetText(WPARAM w, LPARAM l) {
  const LRESULT result = COV_SimpleControl::OnSetTextMsg(w, l);
  Refresh(FALSE);
  return result;
}

LRESULT COV_Static::OnStaticGetFont(WPARAM, LPARAM) {
  if (!m_pLook) return Default();
  // The look's own font comes first, then one made from the normal font description, and last the
  // system control's answer. A handle from the second stage is good only until a later WM_GETFONT
  // makes a new one.
  if (COVFontPtr f = m_pLook->GetFont()) {
    HGDIOBJ h = f->GetSafeHandle();
    return h != nullptr ? reinterpret_cast<LRESULT>(h) : Default();
  }
  if (COVLogFontPtr lf = m_pLook->GetNormalFont()) {
    CreateSkinFont(m_hWnd, lf.get(), true, nullptr, 0);
    // One answered font at a time: the previous one is deleted here, the
    // last one with the control.
    auto font = std::make_unique<CFont>();
    if (!font->CreateFontIndirect(lf.get())) return Default();
    m_answeredFont = std::move(font);
    return reinterpret_cast<LRESULT>(m_answeredFont->GetSafeHandle());
  }
  return Default();
}

LRESULT COV_Static::OnStaticSetIcon(WPARAM w, LPARAM) {
  if (!m_pLook) return 0;
  m_pLook->SetIcon(reinterpret_cast<HICON>(w));
  return static_cast<LRESULT>(w);
}

// The window takes the new focus cues without the system label's repaint.
LRESULT COV_Static::OnStaticUpdateUIState(WPARAM wParam, LPARAM lParam) {
  ::DefWindowProcW(m_hWnd, WM_UPDATEUISTATE, wParam, lParam);
  return 1;
}
