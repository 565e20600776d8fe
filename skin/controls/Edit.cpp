/*
 * Extends the native edit with skinned frames, colours and scroll bars, and with a numeric mode in
 * which keys, wheel and drags step a bounded value. A template is applied in order: window, edges,
 * flags, colours, picture, font, and the bars last. Changes made by stepping go through one path
 * that tells listeners and parent at once or after a short timer. The size calculation records how
 * far the client lies inside the window, and frame painting, level bar and bar placement use that
 * record. The last number is shared by stepping, dragging and normalising.
 */
#include "skin/controls/Edit.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>

#include "skin/controls/ScrollBar.h"
#include "skin/controls/SimpleControl.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/UILanguage.h"
#include "skin/treelist/ValueLabel.h"

namespace {

// Marks a colour as not set. No RGB colour equals it, because RGB leaves the top byte 0.
constexpr COLORREF kNone = static_cast<COLORREF>(-1);
// Style bits of the extended style that SetNonClientEdge removes (among
// them WS_EX_CLIENTEDGE): the edit then draws its own frame.
constexpr DWORD kNonClientExStyles = 0x800200;
// The working buffer of a re-formatted WM_SETTEXT: 511 characters and the
// terminator.
constexpr size_t kSetTextLimit = 511;

// Reads a leading number and ignores what follows: "12 ms" gives 12, an empty text fails.
bool ScanDouble(const wchar_t* text, double* value) { return text && std::swscanf(text, L"%lf", value) == 1; }

bool IsSet(float limit) { return limit != kOVEditNoLimit; }

bool KeyDown(int vk) { return (::GetAsyncKeyState(vk) & 0x8000) != 0; }

// Whether a scroll message's lParam names one of the control's skinned bars.
bool IsBarWindow(HWND from, const COV_ScrollBar* vertical, const COV_ScrollBar* horizontal) {
  // The null test comes first because a bar without a window has a null handle too, and lParam 0
  // marks the edit's own scroll messages.
  return from != nullptr && ((vertical != nullptr && vertical->m_hWnd == from) ||
                             (horizontal != nullptr && horizontal->m_hWnd == from));
}

}  // namespace

// Turns position changes of a skinned bar into scroll messages for the edit. One object serves
// both bars; the edit owns it and deletes it after them.
class COV_Edit::BarListener : public COV_ScrollBarListener {
 public:
  explicit BarListener(COV_Edit* edit) : m_edit(edit) {}
  // A bar that sends its scroll messages reaches the edit itself (it is
  // the bar's owner); one that sends none is followed here.
  void OnScrollPositionChanged(COV_Sender& s, SCROLLINFO* si) override {
    auto* bar = static_cast<COV_ScrollBar*>(s.GetSender());
    if (si == nullptr || bar == nullptr || !(bar->COV_ControlBase::GetFlags() & OVSB_FLAG_NO_MESSAGES)) return;
    // A scroll message carries the position in its high word, so the low 16 bits travel: 70000
    // arrives as 4464.
    Scroll(s, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(si->nPos & 0xFFFF)));
  }

 private:
  void Scroll(COV_Sender& s, WPARAM code) {
    if (m_edit->m_hWnd == nullptr) return;
    const bool vertical = s.GetSender() == static_cast<void*>(m_edit->m_pVScroll);
    m_edit->SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL, code, 0);
  }
  COV_Edit* m_edit;
};

COV_Edit::COV_Edit(CWnd* /*parent*/, DWORD flags, DWORD extendedFlags)
    : m_dwFlags(flags),
      m_dwExtendedFlags(extendedFlags),
      m_crStaticText(::GetSysColor(COLOR_BTNTEXT)),
      m_crStaticBackground(::GetSysColor(COLOR_BTNFACE)),
      m_crLevelBar(::GetSysColor(COLOR_BTNFACE)) {
  m_backgroundOptions.center = 1;
}

// The window goes first, while the members its last messages use still exist. WM_DESTROY frees the
// GDI objects as well; the second call then finds null handles. The bars go before the listener
// they point to.
COV_Edit::~COV_Edit() {
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
  FreeGdiObjects();
  DestroyBars(3);
  delete m_pBarListener;
}

// Each handle is nulled, so a second call does nothing. The remembered brush colours are reset
// with the brushes, which makes CtlColor build new ones.
void COV_Edit::FreeGdiObjects() {
  for (HBRUSH* b : {&m_hBackgroundBrush, &m_hStaticBackgroundBrush, &m_hPatternBrush}) {
    if (*b != nullptr) ::DeleteObject(*b);
    *b = nullptr;
  }
  m_crBackgroundBrush = m_crStaticBackgroundBrush = kNone;
  if (m_hPatternBitmap != nullptr) ::DeleteObject(m_hPatternBitmap);
  m_hPatternBitmap = nullptr;
  if (m_hFont != nullptr) ::DeleteObject(m_hFont);
  m_hFont = nullptr;
}

// ---- set-up ---------------------------------------------------------------------------------------

BOOL COV_Edit::ApplyOptions(CWnd* parent, int id, const COVEditTemplate* record,
                            const COVDesignerApplyInfo* placement) {
  // A missing parent or record is refused before anything is touched. A failure further down
  // leaves the finished steps in place.
  if (parent == nullptr || parent->GetSafeHwnd() == nullptr || record == nullptr) return FALSE;
  const unsigned o = record->options;
  if (o & OVE_OPT_SUBCLASS) {
    if (parent->GetDlgItem(id) == nullptr) return FALSE;
    if (!SubclassDlgItem(static_cast<UINT>(id), parent)) return FALSE;
  }
  if (o & OVE_OPT_CREATE) {
    const DWORD style = placement != nullptr && placement->style != 0 ? placement->style : (WS_VISIBLE | ES_AUTOHSCROLL);
    const RECT rect = placement != nullptr ? placement->position : RECT{0, 0, 0, 0};
    if (!Create(style | WS_CHILD, rect, parent, static_cast<UINT>(id))) return FALSE;
  }
  if (m_hWnd == nullptr) return FALSE;
  // Placement comes before the flags and borders: with an owner-drawn border those enlarge the
  // window around the rectangle set here.
  if ((o & OVE_OPT_MOVEWINDOW) && placement != nullptr) {
    const RECT& r = placement->position;
    SetSize(r.right - r.left, r.bottom - r.top);
    SetPosition(r.left, r.top);
  }
  if (o & OVE_OPT_NONCLIENTEDGE) SetNonClientEdge(record->nonClientEdge);
  // No step or limits are taken from the record, so the current ones are handed back in.
  if (o & OVE_OPT_INIT) Init(m_fStep, m_fMaximum, m_fMinimum, record->flags, nullptr, record->extendedFlags);
  // SetFlags destroys the skinned bars, so both flag steps must run before the loop that creates
  // them.
  if (o & OVE_OPT_INITFLAGS) SetFlags(record->flags, record->extendedFlags);
  // Without the custom bit the background becomes unset and the static background keeps its value;
  // the text colour is taken from the record either way.
  const bool custom = (o & OVE_OPT_CUSTOMCOLORS) != 0;
  SetColours(custom ? record->backgroundColor : kNone, record->textColor, custom ? record->dialogColor : kNone, kNone);
  if ((o & OVE_OPT_BACKGROUND) && record->background != nullptr)
    SetBackground(*record->background, record->frame.source, record->frame);
  // Both border bits set the same widths. When both are given, the second call finds no difference
  // and does not enlarge the window again.
  if (o & OVE_OPT_BORDERINDENT) SetBorderWidths(record->border);
  if (o & OVE_OPT_ACTIVEBORDER) SetBorderWidths(record->border);
  if (o & OVE_OPT_LEVELDISPLAY)
    SetLevelDisplay(record->levelDisplayColor, record->levelBkgndColor, record->levelOffset, record->levelBarHeight);
  if (o & OVE_OPT_FONTINDIRECT) SetFontIndirect(record->font);
  if (o & OVE_OPT_SET_DEFAULT_GUI_FONT) SetDefaultGuiFont();
  // 0 is the horizontal bar and 1 the vertical, as in CreateBar, DestroyBars and SyncScrollBars;
  // the last two also take 3 for both.
  for (int which = 0; which < 2; ++which) {
    if (!(o & (which == 0 ? OVE_OPT_OVSCROLLBARH : OVE_OPT_OVSCROLLBARV))) continue;
    const COVScrollPart& part = which == 0 ? record->scrollH : record->scrollV;
    COVScrollBarTemplate bar;
    if (const auto* ref = dynamic_cast<const COVScrollBarTemplate*>(part.ref.record)) bar = *ref;
    // The record names no dialog item for a bar, so a bar is only made
    // when the template asks for created bars.
    if (!(o & OVE_OPT_CREATEOVSCROLLBARS)) continue;
    bar.options |= OVSB_OPT_CREATE;
    bar.flags |= OVSB_FLAG_NOINTERNALUPDATE;
    RECT w{}, k{};
    ::GetWindowRect(m_hWnd, &w);
    ::MapWindowPoints(nullptr, parent->GetSafeHwnd(), reinterpret_cast<POINT*>(&w), 2);
    ::GetClientRect(m_hWnd, &k);
    // The bars fill the strips beside the client. In a window of 200 by 100 with a client of 180
    // by 80 and indents of 2 left and top and 18 right and bottom, zero offsets put the horizontal
    // bar at 0, 82 to 200, 100 and the vertical one at 182, 0 to 200, 100.
    const RECT& i = m_rcBorderIndent;
    const RECT& off = part.offset;
    const int kw = k.right - k.left, kh = k.bottom - k.top;
    RECT r = which == 0 ? RECT{w.left + off.left, w.top + kh + i.top + off.top, w.left + kw + i.left + i.right - off.right,
                               w.bottom - off.bottom}
                        : RECT{w.left + kw + i.left + off.left, w.top + off.top, w.right - off.right,
                               w.top + kh + i.top + i.bottom - off.bottom};
    // The native bar kind follows the direction whatever the skin's style says.
    const DWORD style = (part.style != 0 ? part.style : WS_VISIBLE) | (which == 1 ? SBS_VERT : 0);
    CreateBar(which, GetFreeControlId(parent->GetSafeHwnd()), &bar, style, &r);
  }
  if (o & OVE_OPT_HIDESCROLLBARS) {
    // Just the vertical flag gives 1 and just the horizontal one 0; any other combination, none
    // included, gives 3.
    const DWORD bars = m_dwExtendedFlags & OVE_XFLG_USEOVSCROLLBARS;
    const int mode = bars == OVE_XFLG_USEOVSCROLLBARV ? 1 : bars == OVE_XFLG_USEOVSCROLLBARH ? 0 : 3;
    COV_ScrollBar::ClipNativeBars(this, mode, m_rcBorderIndent);
  }
  SyncScrollBars(3);
  return TRUE;
}

// The font is passed to the window but not taken over: the caller must keep it alive while the
// edit uses it.
void COV_Edit::Init(float step, float maximum, float minimum, DWORD flags, CFont* font, DWORD extendedFlags) {
  SetFlags(flags, extendedFlags);
  m_fStep = step;
  m_fMaximum = maximum;
  m_fMinimum = minimum;
  if (font != nullptr && m_hWnd != nullptr)
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
}

// SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE though size and position stay, which is how
// new borders and edges take effect.
void COV_Edit::FrameChange(UINT extra) {
  if (m_hWnd == nullptr) return;
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | extra);
}

void COV_Edit::SetFlags(DWORD flags, DWORD extendedFlags) {
  // With the combine bit, flags of 0x4 on top of 0x1 give 0x5; without it they replace the old
  // ones. The extended flags are replaced either way.
  m_dwFlags = (extendedFlags & OVE_XFLG_COMBINEFLAGS) ? (m_dwFlags | flags) : flags;
  m_dwExtendedFlags = extendedFlags;
  m_bTracking = false;
  // These two switches are turned on here but not off: a later call without the bit leaves them as
  // they are.
  if (m_dwFlags & OVE_LIKE_STATIC) m_bLikeStatic = true;
  if (m_dwFlags & OVE_DONT_HANDLE_UP_DOWN) m_bNoUpDown = true;
  if ((m_dwFlags & OVE_BORDER_OWNERDRAWN) && m_hWnd != nullptr) {
    if (m_dwExtendedFlags & OVE_XFLG_NOBORDERRESIZE) {
      FrameChange();
    } else {
      WINDOWPLACEMENT wp{};
      wp.length = sizeof(wp);
      ::GetWindowPlacement(m_hWnd, &wp);
      RECT r = wp.rcNormalPosition;
      // The border is added around the old rectangle, so the text keeps its room: a window 100
      // wide with borders of 3 becomes 106 and starts 3 further left.
      const RECT& b = m_rcBorderWidths;
      ::SetWindowPos(m_hWnd, nullptr, r.left - b.left, r.top - b.top, r.right - r.left + b.left + b.right,
                     r.bottom - r.top + b.top + b.bottom, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
    }
  }
  UpdateFrame();
  DestroyBars(3);
}

// An unset colour means two things here: for text and background it is stored and clears the
// colour, for the static pair it keeps the present one. The brushes need no reset, as CtlColor
// compares their colours.
void COV_Edit::SetColours(COLORREF background, COLORREF text, COLORREF staticBackground, COLORREF staticText) {
  m_crText = text;
  m_crBackground = background;
  if (staticBackground != kNone) m_crStaticBackground = staticBackground;
  if (staticText != kNone) m_crStaticText = staticText;
  m_bColoursSet = true;
}

bool COV_Edit::SetBackground(const COV_DIBBase& bitmap, const RECT& source, const tagsOVGUIGenericOptions& options) {
  RECT resolved{};
  if (!ResolveDrawRect(&resolved, &bitmap, &source)) return false;
  m_backgroundOptions = options;
  if (!m_dibBackground.CopyFrom(bitmap, resolved)) return false;
  // The pattern is rebuilt from the new picture at the next colour request.
  if (m_hPatternBitmap != nullptr) ::DeleteObject(m_hPatternBitmap);
  m_hPatternBitmap = nullptr;
  if ((m_dwFlags & OVE_BITMAPSIZE) && m_hWnd != nullptr)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_dibBackground.GetWidth(), m_dibBackground.GetHeight(),
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

void COV_Edit::SetBorderWidths(const RECT& widths) {
  const RECT old = m_rcBorderWidths;
  m_rcBorderWidths = widths;
  // Without an owner-drawn border the widths are just stored; SetFlags adds them in full when the
  // bit is set later.
  if (!(m_dwFlags & OVE_BORDER_OWNERDRAWN) || m_hWnd == nullptr) return;
  if (m_dwExtendedFlags & OVE_XFLG_NOBORDERRESIZE) {
    FrameChange();
    return;
  }
  WINDOWPLACEMENT wp{};
  wp.length = sizeof(wp);
  ::GetWindowPlacement(m_hWnd, &wp);
  RECT r = wp.rcNormalPosition;
  // The window changes by the difference of old and new widths, so the text area stays in place: a
  // left border going from 2 to 5 moves the left edge out by 3.
  r.left -= widths.left - old.left;
  r.top -= widths.top - old.top;
  r.right += widths.right - old.right;
  r.bottom += widths.bottom - old.bottom;
  ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
}

void COV_Edit::SetLevelDisplay(COLORREF bar, COLORREF background, unsigned short offset, unsigned short height) {
  m_crLevelBar = bar;
  m_crLevelBackground = background;
  m_nLevelOffset = offset;
  m_nLevelHeight = height;
  FrameChange();
}

// Null becomes an empty format, which holds no double conversion, so FormatValue falls back to two
// places.
void COV_Edit::SetFormat(const wchar_t* format) { m_strFormat = format != nullptr ? format : L""; }

void COV_Edit::SetFontIndirect(const LOGFONTW& font) {
  if (m_hFont != nullptr) {
    // The control may still hold the old font: hand it the new one first.
    HFONT old = m_hFont;
    m_hFont = nullptr;
    LOGFONTW lf = font;
    CreateSkinFont(nullptr, &lf, true, nullptr, 0);
    m_hFont = ::CreateFontIndirectW(&lf);
    if (m_hWnd != nullptr) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
    ::DeleteObject(old);
    return;
  }
  LOGFONTW lf = font;
  CreateSkinFont(nullptr, &lf, true, nullptr, 0);
  m_hFont = ::CreateFontIndirectW(&lf);
  if (m_hWnd != nullptr) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), TRUE);
}

// The stock font belongs to the system, so it is not put into m_hFont, whose font this class
// deletes.
bool COV_Edit::SetDefaultGuiFont() {
  HGDIOBJ font = ::GetStockObject(DEFAULT_GUI_FONT);
  if (font == nullptr) return false;
  if (m_hWnd != nullptr) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  return true;
}

RECT COV_Edit::SetNonClientEdge(const RECT& margins) {
  const RECT old = m_rcNonClientEdge;
  m_rcNonClientEdge = margins;
  if (m_hWnd == nullptr) return old;
  // Removing the style bits already recalculates the frame. FrameChange is needed when there was
  // nothing to remove and the margins differ.
  if (GetExStyle() & kNonClientExStyles) {
    ModifyStyleEx(kNonClientExStyles, 0, SWP_FRAMECHANGED);
  } else if (!::EqualRect(&old, &margins)) {
    FrameChange();
  }
  return old;
}

// ---- skinned scroll bars --------------------------------------------------------------------------

void COV_Edit::CreateBar(int which, int id, const COVScrollBarTemplate* record, DWORD style, const RECT* rect) {
  // The extended flags must already ask for skinned bars, so SetFlags has to run before this.
  if (!(m_dwExtendedFlags & OVE_XFLG_USEOVSCROLLBARS) || m_hWnd == nullptr || record == nullptr) return;
  CWnd* parent = GetParent();
  if (parent == nullptr) return;
  // A reference to the member itself: clearing it after a failed creation clears the member, and
  // an existing bar object is used again.
  COV_ScrollBar*& bar = which == 0 ? m_pHScroll : m_pVScroll;
  if (bar == nullptr) bar = new COV_ScrollBar;
  const RECT r = rect != nullptr ? *rect : RECT{0, 0, 0, 0};
  const DWORD barStyle = (style != 0 ? style : WS_VISIBLE) | (which == 1 ? SBS_VERT : 0);
  if (!bar->CreateFromTemplate(parent, id, record, barStyle, r)) {
    delete bar;
    bar = nullptr;
    return;
  }
  // The bar's scroll messages belong to the edit.
  bar->SetOwner(this);
  if (m_pBarListener == nullptr) m_pBarListener = new BarListener(this);
  bar->COV_ScrollBarListenerAccu::AddListener(m_pBarListener, 0);
  // The bar lies over the edit's non-client band: keep it and its parts
  // above the edit.
  for (int part = 0; part <= COV_ScrollBar::kMoreStatic; ++part) {
    CWnd* w = part == 0 ? static_cast<CWnd*>(bar) : bar->GetPart(part, false);
    if (w != nullptr && w->GetSafeHwnd() != nullptr)
      ::SetWindowPos(w->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

void COV_Edit::DestroyBars(int which) {
  if ((which == 0 || which == 3) && m_pHScroll != nullptr) {
    delete m_pHScroll;
    m_pHScroll = nullptr;
  }
  if ((which == 1 || which == 3) && m_pVScroll != nullptr) {
    delete m_pVScroll;
    m_pVScroll = nullptr;
  }
}

// Copies the native scroll state to the skinned bars, one way: the native control stays the source
// of range, page and position. It has to run after anything that scrolls the text.
void COV_Edit::SyncScrollBars(int which) {
  if (!(m_dwExtendedFlags & OVE_XFLG_USEOVSCROLLBARS) || m_hWnd == nullptr) return;
  struct Bar {
    COV_ScrollBar* bar;
    int kind;
    bool wanted;
  } bars[] = {{m_pHScroll, SB_HORZ, which == 0 || which == 3}, {m_pVScroll, SB_VERT, which == 1 || which == 3}};
  for (const Bar& b : bars) {
    if (!b.wanted || b.bar == nullptr || b.bar->GetSafeHwnd() == nullptr) continue;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    // All fields are read, but the tracking position is left out of what is passed on, since it
    // can be queried and not set.
    si.fMask = SIF_ALL;
    if (!::GetScrollInfo(m_hWnd, b.kind, &si)) continue;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    b.bar->SetScrollInfo(&si, TRUE);
  }
  // Without a solid brush, text may be drawn with a transparent background over the picture, and
  // scrolled characters would leave traces unless the whole edit is repainted.
  if (m_hBackgroundBrush == nullptr || (m_dwExtendedFlags & OVE_XFLG_FIXSMEAREDCHARS))
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---- text -----------------------------------------------------------------------------------------

CString COV_Edit::WindowText() const {
  CString text;
  if (m_hWnd != nullptr) GetWindowText(text);
  return text;
}

// With a value format, the text holds whatever the parser left in it, even when the result is
// false.
bool COV_Edit::GetText(CString& text) const {
  text = WindowText();
  if (m_pValueFormat == nullptr) return true;
  std::wstring value = static_cast<const wchar_t*>(text);
  const bool ok = m_pValueFormat->ParseFromDisplay(value);
  text = value.c_str();
  return ok;
}

// Null counts as empty text. A value format turns the text into its display form on the way in;
// GetText is the way back.
void COV_Edit::SetText(const wchar_t* text) {
  std::wstring value = text != nullptr ? text : L"";
  if (m_pValueFormat != nullptr) m_pValueFormat->FormatForDisplay(value);
  if (m_hWnd != nullptr) SetWindowText(value.c_str());
}

void COV_Edit::GetVisibleWindowRect(RECT* rect) const {
  if (rect == nullptr || m_hWnd == nullptr) return;
  ::GetWindowRect(m_hWnd, rect);
  // An owner-drawn border was added around the wanted rectangle and comes off again here. With the
  // no-resize bit the window was not enlarged, so its full rectangle is the visible one.
  if ((m_dwFlags & OVE_BORDER_OWNERDRAWN) && !(m_dwExtendedFlags & OVE_XFLG_NOBORDERRESIZE)) {
    rect->left += m_rcBorderWidths.left;
    rect->top += m_rcBorderWidths.top;
    rect->right -= m_rcBorderWidths.right;
    rect->bottom -= m_rcBorderWidths.bottom;
  }
}

// ---- numbers --------------------------------------------------------------------------------------

CString COV_Edit::FormatValue(double value) const {
  std::wstring out;
  // A format from the skin that is not one double conversion, or whose
  // result would be longer than the edit takes, falls back to two places.
  if (!FormatOneDouble(m_strFormat, value, &out)) FormatOneDouble(L"%.2f", value, &out);
  return CString(out.c_str());
}

// A limit that is not set is skipped, so either end can be open. With 0 to 10, 12 gives 10 and -3
// gives 0. A nan fails both comparisons and passes through.
double COV_Edit::Clamp(double x) const {
  if (IsSet(m_fMaximum) && x >= m_fMaximum) return m_fMaximum;
  if (IsSet(m_fMinimum) && x <= m_fMinimum) return m_fMinimum;
  return x;
}

// Control is tested first and wins over Shift. A step of 1 with a factor and a divisor of 10 gives
// 10 with Control and 0.1 with Shift. A divisor of 0 leaves the plain step.
float COV_Edit::GetStep() const {
  if (KeyDown(VK_CONTROL)) return m_fStep * static_cast<float>(m_nCoarseFactor);
  if (KeyDown(VK_SHIFT) && !(m_dwFlags & OVE_DONT_HANDLE_SHIFT) && m_nFineDivisor != 0)
    return m_fStep / static_cast<float>(m_nFineDivisor);
  return m_fStep;
}

// Text that is no number counts as 0, and the start value is brought into range before the step:
// with 0 to 10 and a step of 1, "9.5" gives 10 and "12" starts from 10 and stays there. A page
// step takes the coarse factor and ignores Control and Shift.
CString COV_Edit::StepUp(const CString& text, bool page) {
  double v = 0;
  if (!ScanDouble(text, &v)) v = 0;
  if (IsSet(m_fMinimum) && v < m_fMinimum) v = m_fMinimum;
  if (IsSet(m_fMaximum) && v > m_fMaximum) v = m_fMaximum;
  double n = v + (page ? m_fStep * static_cast<float>(m_nCoarseFactor) : GetStep());
  if (IsSet(m_fMaximum) && n >= m_fMaximum) n = m_fMaximum;
  // Remembered so that Normalize finds nothing to rewrite when the text reads back as this same
  // number.
  m_dLastValue = n;
  return FormatValue(n);
}

CString COV_Edit::StepDown(const CString& text, bool page) {
  double v = 0;
  if (!ScanDouble(text, &v)) v = 0;
  if (IsSet(m_fMinimum) && v < m_fMinimum) v = m_fMinimum;
  if (IsSet(m_fMaximum) && v > m_fMaximum) v = m_fMaximum;
  double n = v - (page ? m_fStep * static_cast<float>(m_nCoarseFactor) : GetStep());
  // The value was inside both limits before the step, so with a positive step the lower one is all
  // that can be crossed.
  if (IsSet(m_fMinimum) && n <= m_fMinimum) n = m_fMinimum;
  m_dLastValue = n;
  return FormatValue(n);
}

// Rewrites the text when it is no number, lies outside the limits or differs from the last known
// value. With a maximum of 10 and a format of two places, "15" becomes "10.00"; "abc" brings the
// last value back.
void COV_Edit::Normalize() {
  const CString t = WindowText();
  double v = 0;
  bool mark = false;
  if (!ScanDouble(t, &v)) {
    v = m_dLastValue;
    mark = true;
  }
  const double m = Clamp(v);
  if (m != v) mark = true;
  if (m != m_dLastValue) {
    m_dLastValue = m;
    // In high precision a new value keeps its typed digits, since formatting could round them:
    // 1.23456 is not cut to 1.23. Unreadable text and values out of range are still rewritten.
    if (!(m_dwFlags & OVE_HIGH_PRECISION)) mark = true;
  }
  if (mark) SetText(FormatValue(m_dLastValue));
}

// ---- notifications --------------------------------------------------------------------------------

void COV_Edit::NotifyChange() {
  COV_Sender s = Sender();
  FireEditChanged(s);
  // A listener may have destroyed the window, so it is tested again before the parent is told.
  if (m_hWnd == nullptr || !::IsWindow(m_hWnd) || (m_dwFlags & OVE_DISABLE_MESSAGES)) return;
  HWND parent = ::GetParent(m_hWnd);
  if (parent == nullptr) return;
  const WORD id = static_cast<WORD>(GetDlgCtrlID());
  // The parent reflects these back to the edit; they are not changes of
  // the native control, so the reflection must not report them again.
  m_bOwnNotification = true;
  ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(m_hWnd));
  if ((m_dwFlags & OVE_SEND_KILLFOCUS_ON_CHANGE) && ::IsWindow(m_hWnd))
    ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(m_hWnd));
  m_bOwnNotification = false;
}

// With the timer flag each change restarts a 50 ms timer, so a burst of steps gives one
// notification, sent from WM_TIMER after the last of them.
void COV_Edit::Changed() {
  if ((m_dwFlags & OVE_USE_TIMER_FOR_UPDATES) && m_hWnd != nullptr) {
    if (m_nUpdateTimer != 0) ::KillTimer(m_hWnd, m_nUpdateTimer);
    m_nUpdateTimer = ::SetTimer(m_hWnd, kOVEditUpdateTimer, 50, nullptr);
    return;
  }
  NotifyChange();
}

// Receives the messages that the parent reflects back to the edit. FALSE lets the parent go on
// with the message, TRUE ends it here.
BOOL COV_Edit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND) {
    switch (HIWORD(wParam)) {
      case EN_CHANGE: {
        if (m_bOwnNotification) return FALSE;
        COV_Sender s = Sender();
        FireEditChanged(s);
        // The listeners have been told; reporting the message as handled keeps it from the
        // parent's own handlers.
        if (m_dwFlags & OVE_DISABLE_MESSAGES) {
          if (result) *result = 1;
          return TRUE;
        }
        return FALSE;
      }
      case EN_UPDATE:
        if (!m_bOwnNotification) SyncScrollBars(3);
        return FALSE;
      case EN_HSCROLL:
        SyncScrollBars(0);
        return FALSE;
      case EN_VSCROLL:
        SyncScrollBars(1);
        return FALSE;
      default:
        return FALSE;
    }
  }
  // A disabled or read-only edit asks for its colours with WM_CTLCOLORSTATIC, not WM_CTLCOLOREDIT,
  // so the whole run of colour messages is taken.
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    HBRUSH brush = CtlColor(reinterpret_cast<HDC>(wParam));
    if (brush == nullptr) return FALSE;
    if (result) *result = reinterpret_cast<LRESULT>(brush);
    return TRUE;
  }
  (void)lParam;
  return CEdit::OnChildNotify(message, wParam, lParam, result);
}

// ---- colours --------------------------------------------------------------------------------------

HBRUSH COV_Edit::CtlColor(HDC dc) {
  // The choice runs from the static look, used while unfocused or read-only, to the background
  // picture and then the solid colour. The edit keeps ownership of the returned brush.
  if (m_bColoursSet && m_crText != kNone) ::SetTextColor(dc, m_crText);
  const bool readOnly = m_hWnd != nullptr && (CWnd::GetStyle() & ES_READONLY) != 0;
  if (m_bLikeStatic && (m_nFocused == 0 || readOnly)) {
    if (m_crStaticText != kNone) ::SetTextColor(dc, m_crStaticText);
    if (m_crStaticBackground != kNone) {
      ::SetBkColor(dc, m_crStaticBackground);
      // Cached per colour: a brush per request would pile up GDI objects.
      if (m_hStaticBackgroundBrush == nullptr || m_crStaticBackgroundBrush != m_crStaticBackground) {
        if (m_hStaticBackgroundBrush != nullptr) ::DeleteObject(m_hStaticBackgroundBrush);
        // The gaps between the hatch lines take the background colour of the device context in
        // opaque mode. It was set to the same colour above, so the fill comes out even.
        m_hStaticBackgroundBrush = ::CreateHatchBrush(HS_CROSS, m_crStaticBackground);
        m_crStaticBackgroundBrush = m_crStaticBackground;
      }
      return m_hStaticBackgroundBrush;
    }
  }
  if (m_crBackground != kNone) {
    ::SetBkColor(dc, m_crBackground);
    if (m_hBackgroundBrush == nullptr || m_crBackgroundBrush != m_crBackground) {
      if (m_hBackgroundBrush != nullptr) ::DeleteObject(m_hBackgroundBrush);
      m_hBackgroundBrush = ::CreateHatchBrush(HS_CROSS, m_crBackground);
      m_crBackgroundBrush = m_crBackground;
    }
  }
  if (m_dibBackground.IsEmpty()) return m_hBackgroundBrush;
  if (m_hBackgroundBrush == nullptr || (m_dwExtendedFlags & OVE_XFLG_FIXSMEAREDCHARS)) ::SetBkMode(dc, TRANSPARENT);
  // Both must exist to be used again: a new picture or size drops just the bitmap, and that marks
  // the old brush as out of date.
  if (m_hPatternBrush != nullptr && m_hPatternBitmap != nullptr) return m_hPatternBrush;
  if (m_hPatternBitmap == nullptr && m_hWnd != nullptr) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right - client.left, h = client.bottom - client.top;
    // An empty client can hold no bitmap. Nothing is cached, so a later request tries again.
    if (w <= 0 || h <= 0) return m_hBackgroundBrush;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = h;  // bottom-up
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_hPatternBitmap = ::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_hPatternBitmap == nullptr) return m_hBackgroundBrush;
    HDC mem = ::CreateCompatibleDC(nullptr);
    HGDIOBJ old = ::SelectObject(mem, m_hPatternBitmap);
    const RECT& b = m_backgroundOptions.borders;
    // The picture's borders belong to the frame and are left out; a picture 60 wide with borders
    // of 5 has 50 to stretch over the client.
    const int sw = m_dibBackground.GetWidth() - b.left - b.right;
    const int sh = m_dibBackground.GetHeight() - b.top - b.bottom;
    if (sw > 0 && sh > 0) m_dibBackground.StretchDraw(mem, 0, 0, w, h, b.left, b.top, sw, sh, SRCCOPY, 255);
    ::SelectObject(mem, old);
    ::DeleteDC(mem);
  }
  if (m_hPatternBitmap == nullptr) return m_hBackgroundBrush;
  if (m_hPatternBrush != nullptr) ::DeleteObject(m_hPatternBrush);
  m_hPatternBrush = ::CreatePatternBrush(m_hPatternBitmap);
  return m_hPatternBrush;
}

// ---- frame ----------------------------------------------------------------------------------------

void COV_Edit::UpdateFrame() {
  if (!m_bLikeStatic) return;
  // The frame shows while the pointer is over the edit or it has the focus. The state bit records
  // what is shown, so an unchanged state causes no frame change.
  const bool wanted = (m_dwState & OVE_RUNTIME_MOUSE_ON_EDIT) != 0 || m_nFocused != 0;
  const bool has = (m_dwState & OVE_RUNTIME_HAS_EDITFRAME) != 0;
  if (wanted == has) return;
  if (wanted)
    m_dwState |= OVE_RUNTIME_HAS_EDITFRAME;
  else
    m_dwState &= ~OVE_RUNTIME_HAS_EDITFRAME;
  FrameChange();
}

void COV_Edit::DrawNonClient() {
  if (m_hWnd == nullptr) return;
  HDC dc = ::GetWindowDC(m_hWnd);
  if (dc == nullptr) return;
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  ::OffsetRect(&r, -r.left, -r.top);
  const RECT& i = m_rcBorderIndent;
  // The clip region is the window less the client part measured by the last WM_NCCALCSIZE, so the
  // text is not painted over. SelectClipRgn uses a copy, so both regions are still this method's
  // to delete.
  HRGN outer = ::CreateRectRgn(r.left, r.top, r.right, r.bottom);
  HRGN inner = ::CreateRectRgn(r.left + i.left, r.top + i.top, r.right - i.right, r.bottom - i.bottom);
  ::CombineRgn(outer, outer, inner, RGN_DIFF);
  ::SelectClipRgn(dc, outer);
  if (!(m_dwState & OVE_RUNTIME_HAS_EDITFRAME)) {
    // A like-static edit without its frame shows the static background in
    // the border band, so the old frame does not stay on screen.
    if (m_bLikeStatic && m_crStaticBackground != kNone) {
      HBRUSH fill = ::CreateSolidBrush(m_crStaticBackground);
      ::FillRect(dc, &r, fill);
      ::DeleteObject(fill);
    }
  } else if (!m_dibBackground.IsEmpty()) {
    const tagsOVGUIGenericOptions& o = m_backgroundOptions;
    const RECT src{0, 0, m_dibBackground.GetWidth(), m_dibBackground.GetHeight()};
    const int edges[4] = {o.left, o.top, o.right, o.bottom};
    const bool anyEdge = o.left != 0 || o.top != 0 || o.right != 0 || o.bottom != 0;
    m_dibBackground.DrawBlended(dc, r, src, o.borders, o.center, anyEdge ? edges : nullptr, nullptr, -1);
  }
  if (m_dwFlags & OVE_LEVELDISPLAY) DrawLevelBar(dc);
  ::SelectClipRgn(dc, nullptr);
  ::DeleteObject(inner);
  ::DeleteObject(outer);
  ::ReleaseDC(m_hWnd, dc);
}

void COV_Edit::DrawLevelBar(HDC dc) {
  RECT wr{};
  ::GetWindowRect(m_hWnd, &wr);
  const int W = wr.right - wr.left, H = wr.bottom - wr.top;
  const RECT& I = m_rcBorderIndent;
  // The strip starts at the client's lower edge. With a height of 30, a bottom indent of 8, an
  // offset of 2 and a bar height of 4 it covers 22 to 28, and the bar itself 24 to 28.
  const RECT strip{I.left, H - I.bottom, W - I.right, H - I.bottom + m_nLevelOffset + m_nLevelHeight};
  HBRUSH back = ::CreateSolidBrush(m_crLevelBackground);
  ::FillRect(dc, &strip, back);
  ::DeleteObject(back);
  float v = 0;
  // Text that is no number counts as 0, which still shows some length when the minimum is
  // negative.
  if (std::swscanf(WindowText(), L"%f", &v) != 1) v = 0;
  const int inner = W - I.left - I.right;
  // Equal limits would divide by zero below; the strip then stays empty.
  if (inner <= 0 || m_fMaximum == m_fMinimum) return;
  // Both steps truncate as integer conversions would, but the value is
  // kept in range before any conversion: a text such as 1e30 or nan must
  // not overflow an int.
  const float scaled = std::trunc(static_cast<float>(inner) * (v - m_fMinimum));
  // With 200 pixels and limits of 0 to 50, a value of 12.5 gives 2500 / 50 = 50 pixels.
  float length = std::trunc(scaled / (m_fMaximum - m_fMinimum));
  if (!(length > 0)) return;  // also nan
  if (length > static_cast<float>(inner)) length = static_cast<float>(inner);
  const int pixels = static_cast<int>(length);
  const RECT bar{I.left, H - I.bottom + m_nLevelOffset, I.left + pixels, H - I.bottom + m_nLevelOffset + m_nLevelHeight};
  HBRUSH fill = ::CreateSolidBrush(m_crLevelBar);
  ::FillRect(dc, &bar, fill);
  ::DeleteObject(fill);
}

// ---- control base ---------------------------------------------------------------------------------

void COV_Edit::SetPosition(int x, int y) {
  // The move does no redraw, so the caller has to repaint. The position is stored even without a
  // window.
  if (m_hWnd != nullptr)
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0,
                   SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOSIZE);
  m_ptPosition = POINT{x, y};
}

void COV_Edit::SetSize(int cx, int cy) {
  if (m_hWnd != nullptr)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy,
                   SWP_NOCOPYBITS | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER | SWP_NOMOVE);
  m_rcSize = RECT{0, 0, cx, cy};
}

COV_Edit::ColorS COV_Edit::GetLookColor() const {
  return ColorS(GetRValue(m_crBackground), GetGValue(m_crBackground), GetBValue(m_crBackground), 255);
}

void COV_Edit::SetLookColor(const ColorS& color) {
  m_crBackground = RGB(color.red & 0xFF, color.green & 0xFF, color.blue & 0xFF);
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

COV_Edit::ColorS COV_Edit::GetLookColor2() const {
  return ColorS(GetRValue(m_crText), GetGValue(m_crText), GetBValue(m_crText), 255);
}

void COV_Edit::SetLookColor2(const ColorS& color) {
  m_crText = RGB(color.red & 0xFF, color.green & 0xFF, color.blue & 0xFF);
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---- designer -------------------------------------------------------------------------------------

bool COV_Edit::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                     const COVDesignerApplyInfo& info) {
  auto* edit = dynamic_cast<COVEditTemplate*>(record);
  if (edit == nullptr) return false;
  // The placing bits come from the designer and are merged into a copy, so the template record can
  // serve other controls unchanged.
  COVEditTemplate copy = *edit;
  const unsigned placing = OVE_OPT_SUBCLASS | OVE_OPT_CREATE | OVE_OPT_MOVEWINDOW;
  copy.options = (copy.options & ~placing) | (info.options & placing);
  return ApplyOptions(parent, id, &copy, &info) != FALSE;
}

bool COV_Edit::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_Edit", [] { return static_cast<CWnd*>(new COV_Edit); });
}

// ---- keys -----------------------------------------------------------------------------------------

bool COV_Edit::HandleKey(UINT key) {
  // The result tells PreTranslateMessage whether the key is used up; false lets the native edit
  // handle it as well.
  const bool numeric = IsNumeric();
  const CString text = WindowText();
  switch (key) {
    case VK_RETURN:
      if (numeric) Normalize();
      m_dwFlags |= OVE_ENTER_PRESSED;
      if (!(m_dwFlags & OVE_NOTIFY_ENTER)) return false;
      // Drops a change still waiting on the timer, so Enter does not report it a second time.
      if (m_nUpdateTimer != 0 && m_hWnd != nullptr) ::KillTimer(m_hWnd, m_nUpdateTimer);
      m_nUpdateTimer = 0;
      // SetFocus runs the focus loss to its end, so the text is settled and the listeners are told
      // before the change below is reported.
      if ((m_dwFlags & OVE_LOSE_FOCUS_ON_ENTER) && m_hWnd != nullptr && ::GetParent(m_hWnd) != nullptr)
        ::SetFocus(::GetParent(m_hWnd));
      Changed();
      return true;
    case VK_PRIOR:
    case VK_NEXT:
      // Without numeric mode the text stays as it is, but the key is still used up and a change
      // reported.
      if (numeric) SetText(key == VK_PRIOR ? StepUp(text, true) : StepDown(text, true));
      Changed();
      return true;
    case VK_UP:
    case VK_DOWN:
      if (m_bNoUpDown) return false;
      if (numeric) SetText(key == VK_UP ? StepUp(text, false) : StepDown(text, false));
      if (m_dwFlags & OVE_NO_NOTIFY_UP_DOWN) return false;
      Changed();
      return true;
    case VK_HOME:
    case VK_END: {
      if (!numeric || !KeyDown(VK_CONTROL)) return false;
      // Home stands for the upper limit and End for the lower. Without Control, or with that limit
      // open, the keys keep their native use.
      const float limit = key == VK_HOME ? m_fMaximum : m_fMinimum;
      if (!IsSet(limit)) return false;
      SetText(FormatValue(limit));
      Changed();
      return true;
    }
    default:
      return false;
  }
}

BOOL COV_Edit::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->hwnd == m_hWnd && (m_dwFlags & (OVE_FLOAT_EDIT | OVE_STANDARD_EDIT | OVE_NOTIFY_ENTER))) {
    if (msg->message == WM_KEYDOWN) {
      if (HandleKey(static_cast<UINT>(msg->wParam))) return TRUE;
    } else if (msg->message == WM_CHAR && IsNumeric() && msg->wParam == L',') {
      // The number scan expects a point in the default C locale. The message is changed in place,
      // so the native edit inserts the point.
      msg->wParam = L'.';
    }
  }
  return CEdit::PreTranslateMessage(msg);
}

// ---- messages -------------------------------------------------------------------------------------

LRESULT COV_Edit::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // This sits below WindowProc, so the text is replaced just before the native control stores it.
  if (message == WM_SETTEXT && IsNumeric() && (m_dwExtendedFlags & OVE_XFLG_FORMATSETTEXT) && lParam != 0) {
    // The text is bounded by the working buffer: a longer text passes
    // cut to 511 characters, a longer formatted result is not used.
    std::wstring text(reinterpret_cast<const wchar_t*>(lParam));
    if (text.size() > kSetTextLimit) text.resize(kSetTextLimit);
    float v = 0;
    if (std::swscanf(text.c_str(), L"%f", &v) == 1) {
      std::wstring formatted;
      // With a format of one place, 3.14159 is stored as 3.1. Text that is no number, or a result
      // that is refused, leaves the text unformatted.
      if (FormatOneDouble(m_strFormat, v, &formatted)) text = formatted;
    }
    return CEdit::DefWindowProc(message, wParam, reinterpret_cast<LPARAM>(text.c_str()));
  }
  return CEdit::DefWindowProc(message, wParam, lParam);
}

void COV_Edit::OnSetFocusMsg(HWND /*old*/) {
  COV_Sender s = Sender();
  FireEditSetFocus(s);
  m_dwState |= OVE_RUNTIME_MOUSE_ON_EDIT;
  m_nFocused = 1;
  if (m_bLikeStatic) UpdateFrame();
  // Normalising may set new text, which would drop a selection, so it comes before the select-all.
  if (IsNumeric()) {
    Normalize();
    SendMessage(EM_SETSEL, 0, -1);
    SendMessage(EM_SCROLLCARET, 0, 0);
    FireEditValueSet(s);
    Changed();
  }
  if (m_dwExtendedFlags & OVE_XFLG_SELECTALLONFOCUS) SendMessage(EM_SETSEL, 0, -1);
}

void COV_Edit::OnKillFocusMsg(HWND /*next*/) {
  // Both conditions for the frame are cleared before UpdateFrame, so it goes away even while the
  // pointer is still over the edit.
  m_dwState &= ~OVE_RUNTIME_MOUSE_ON_EDIT;
  m_nFocused = 0;
  if (m_bLikeStatic) UpdateFrame();
  if (IsNumeric()) {
    Normalize();
    SendMessage(EM_SETSEL, 0, 0);
    SendMessage(EM_SCROLLCARET, 0, 0);
  }
}

void COV_Edit::OnMouseMoveMsg(UINT /*keys*/, POINT pt, WPARAM wParam, LPARAM lParam) {
  const bool numeric = IsNumeric();
  const bool selecting = (m_dwState & OVE_RUNTIME_MOUSE_SELECT) != 0;
  bool changed = false;
  // The drag counts from the text at the press, not from the present one: going back to the start
  // restores the start value, and rounding does not add up.
  if (m_bTracking && m_nFocused && numeric) {
    double v = 0;
    if (ScanDouble(m_strTextAtPress, &v)) {
      if (IsSet(m_fMinimum) && v < m_fMinimum) v = m_fMinimum;
      if (IsSet(m_fMaximum) && v > m_fMaximum) v = m_fMaximum;
    } else {
      v = m_dLastValue;
    }
    // One step for each 10 pixels, upwards positive: pressed at 100 and now at 75 gives 2 steps,
    // and 9 pixels give none.
    const int k = (m_ptPress.y - pt.y) / 10;
    const double n = Clamp(v + static_cast<double>(GetStep() * static_cast<float>(k)));
    m_dLastValue = n;
    const CString shown = FormatValue(n);
    if (shown != WindowText()) {
      // Once the value moves, the drag is no longer a text selection. The flag was read at the
      // top, so this move still reaches the native edit and later ones do not.
      m_dwState &= ~OVE_RUNTIME_MOUSE_SELECT;
      SetText(shown);
      changed = true;
    }
  }
  if (m_bLikeStatic) {
    // While the capture is held, moves outside the window still arrive; the first one outside the
    // client takes the frame and the capture away.
    if (::GetCapture() != m_hWnd) {
      m_dwState |= OVE_RUNTIME_MOUSE_ON_EDIT;
      ::SetCapture(m_hWnd);
      UpdateFrame();
    } else if (!m_bTracking) {
      RECT client{};
      ::GetClientRect(m_hWnd, &client);
      if (!::PtInRect(&client, pt)) {
        m_dwState &= ~OVE_RUNTIME_MOUSE_ON_EDIT;
        UpdateFrame();
        ::ReleaseCapture();
      }
    }
  }
  if (changed) Changed();
  if (!numeric || selecting) CEdit::WindowProc(WM_MOUSEMOVE, wParam, lParam);
}

LRESULT COV_Edit::OnWheel(int delta, WPARAM wParam, LPARAM lParam) {
  if (IsNumeric()) {
    CString t = WindowText();
    // One message is one step whatever the size of the delta; just its sign counts, and 0 leaves
    // the value alone.
    if (delta > 0)
      t = StepUp(t, false);
    else if (delta < 0)
      t = StepDown(t, false);
    SetText(t);
    Changed();
    return 1;
  }
  const LRESULT r = CEdit::WindowProc(WM_MOUSEWHEEL, wParam, lParam);
  SyncScrollBars(1);
  return (m_dwFlags & OVE_WHEEL_HANDLED) ? 1 : r;
}

LRESULT COV_Edit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS: {
      const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      OnSetFocusMsg(reinterpret_cast<HWND>(wParam));
      return r;
    }
    case WM_KILLFOCUS: {
      OnKillFocusMsg(reinterpret_cast<HWND>(wParam));
      // A temporary edit ends with its focus. No member is used after DestroyWindow, because the
      // window's last messages run inside that call.
      if (m_dwFlags & OVE_FLG_TEMPEDIT) {
        const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
        DestroyWindow();
        return r;
      }
      COV_Sender s = Sender();
      if (IsNumeric()) {
        FireEditValueSet(s);
        Changed();
      }
      FireEditKillFocus(s);
      return CEdit::WindowProc(message, wParam, lParam);
    }
    case WM_LBUTTONDOWN: {
      const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      if (CWnd::GetStyle() & ES_READONLY) return r;
      if (!(m_dwExtendedFlags & OVE_XFLG_SELECTALLONFOCUS) && ::GetCapture() != m_hWnd) ::SetCapture(m_hWnd);
      m_dwState |= OVE_RUNTIME_MOUSE_SELECT;
      m_ptPress = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      m_bTracking = true;
      m_nFocused = 1;
      m_strTextAtPress = WindowText();
      // An empty numeric edit is dragged from the last known value, not from 0.
      if (IsNumeric() && m_strTextAtPress.IsEmpty()) {
        std::wstring last;
        FormatOneDouble(L"%f", m_dLastValue, &last);
        m_strTextAtPress = last.c_str();
      }
      return r;
    }
    case WM_MOUSEMOVE:
      OnMouseMoveMsg(static_cast<UINT>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam, lParam);
      return 0;
    case WM_LBUTTONUP: {
      const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      if (m_bTracking) {
        // A like-static edit needs the capture to notice the pointer leaving, so it is kept after
        // the button goes up while the pointer is over the edit.
        const bool keep = (m_dwExtendedFlags & OVE_XFLG_SELECTALLONFOCUS) ||
                          (m_bLikeStatic && (m_dwState & OVE_RUNTIME_MOUSE_ON_EDIT));
        if (!keep && ::GetCapture() == m_hWnd) ::ReleaseCapture();
      }
      m_bTracking = false;
      if (m_dwFlags & OVE_NOTIFY_LBUTTONUP) Changed();
      COV_Sender s = Sender();
      FireEditLButtonUp(s);
      return r;
    }
    case WM_SETCURSOR:
      if (m_bTracking && IsNumeric()) return TRUE;
      break;
    case WM_CAPTURECHANGED: {
      const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      if (reinterpret_cast<HWND>(lParam) != m_hWnd) {
        m_dwState &= ~OVE_RUNTIME_MOUSE_ON_EDIT;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
      }
      return r;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_KEYDOWN: {
      // The skinned bars' messages name the bar; the native control takes
      // only its own (lParam 0), and these are its own scrolling.
      const bool fromBar = message != WM_KEYDOWN && lParam != 0 &&
                           IsBarWindow(reinterpret_cast<HWND>(lParam), m_pVScroll, m_pHScroll);
      // The native control reports its scrolling before it scrolls, and
      // caret moves not at all: the bars follow after the default handling.
      const LRESULT r = fromBar ? DefWindowProc(message, wParam, 0) : CEdit::WindowProc(message, wParam, lParam);
      // A key can move the text in either direction, so both bars are updated after it.
      SyncScrollBars(message == WM_HSCROLL ? 0 : message == WM_VSCROLL ? 1 : 3);
      return r;
    }
    case WM_MOUSEWHEEL:
      return OnWheel(static_cast<short>(HIWORD(wParam)), wParam, lParam);
    case OVE_MSG_FORWARDED_WHEEL:
      if (!IsNumeric()) return 0;
      // Windows sends wheel messages to the focused window, so an edit that has the focus takes no
      // step from a forwarded one.
      if (m_nFocused) return 1;
      ::SetFocus(m_hWnd);
      // The forwarded message carries the delta in the low word, not the high one. The cast to
      // short keeps its sign: 0xFF88 becomes -120.
      OnWheel(static_cast<short>(LOWORD(wParam)), wParam, lParam);
      return 1;
    case WM_CHAR:
      if ((m_dwFlags & OVE_FLG_TEMPEDIT) && (wParam == 13 || wParam == 10)) {
        DestroyWindow();
        return 0;
      }
      if (m_dwExtendedFlags & OVE_XFLG_FIXSMEAREDCHARS) ::InvalidateRect(m_hWnd, nullptr, TRUE);
      break;
    case WM_TIMER:
      // KillTimer does not remove a WM_TIMER already in the queue; a stored id of 0 keeps such a
      // late one from reporting.
      if (wParam == kOVEditUpdateTimer && m_nUpdateTimer != 0) {
        ::KillTimer(m_hWnd, m_nUpdateTimer);
        // Cleared before the notification, so a handler that changes the value again can start a
        // new timer.
        m_nUpdateTimer = 0;
        NotifyChange();
        return 0;
      }
      break;
    case WM_SIZE: {
      const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      // The pattern was stretched for the old client size; CtlColor builds a new one at the next
      // colour request.
      if (m_hPatternBitmap != nullptr) {
        ::DeleteObject(m_hPatternBitmap);
        m_hPatternBitmap = nullptr;
        FrameChange();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
      }
      RECT w{};
      ::GetWindowRect(m_hWnd, &w);
      m_rcSize = RECT{0, 0, w.right - w.left, w.bottom - w.top};
      return r;
    }
    case WM_MOVE: {
      const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      if (m_hPatternBitmap != nullptr) {
        FrameChange();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
      }
      RECT w{};
      ::GetWindowRect(m_hWnd, &w);
      // The screen rectangle is turned into the parent's coordinates, the form in which
      // SetPosition stores it.
      if (HWND parent = ::GetParent(m_hWnd)) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&w), 2);
      m_ptPosition = POINT{w.left, w.top};
      return r;
    }
    case WM_ERASEBKGND: {
      const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      if ((m_dwFlags & OVE_ERASE_BKGND) && m_crBackground != kNone) {
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        HBRUSH fill = ::CreateSolidBrush(m_crBackground);
        ::FillRect(reinterpret_cast<HDC>(wParam), &client, fill);
        ::DeleteObject(fill);
      }
      return r;
    }
    case WM_ENABLE: {
      const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      COV_Sender s = Sender();
      FireEditEnable(s, static_cast<BOOL>(wParam));
      return r;
    }
    case WM_DESTROY: {
      // The timer is stopped while the window handle is still valid. The GDI objects go last,
      // after the native handling, which may still use the font.
      if (m_nUpdateTimer != 0) ::KillTimer(m_hWnd, m_nUpdateTimer);
      m_nUpdateTimer = 0;
      COV_Sender s = Sender();
      const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      FireEditDestroy(s);
      FreeGdiObjects();
      return r;
    }
    case WM_PAINT:
      // The level bar lies in the band below the text, and a change of text repaints the client
      // but not the frame, so the bar is drawn at every paint too.
      if (m_dwFlags & OVE_LEVELDISPLAY) {
        if (HDC dc = ::GetWindowDC(m_hWnd)) {
          DrawLevelBar(dc);
          ::ReleaseDC(m_hWnd, dc);
        }
      }
      break;
    case WM_SETTEXT: {
      const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      // Text set by the class's own stepping comes through here as well, so each of those steps
      // also fires this event.
      if (IsNumeric()) {
        COV_Sender s = Sender();
        FireEditValueSet(s);
      }
      SyncScrollBars(3);
      return r;
    }
    case WM_NCCALCSIZE: {
      if (lParam == 0) break;
      RECT* client = reinterpret_cast<RECT*>(lParam);  // rgrc[0] in both forms
      // The native handler rewrites the rectangle in place, while the bar layout and the indent
      // below need the original.
      const RECT proposed = *client;
      const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
      RECT copy = proposed;
      if (COV_ScrollBar::LayoutAttachedBars(m_pHScroll, m_pVScroll, &copy)) {
        // The bars never give the text more room than the default left it.
        client->right = std::min(client->right, copy.right);
        client->bottom = std::min(client->bottom, copy.bottom);
      }
      const RECT& e = m_rcNonClientEdge;
      // The edge and the owner-drawn border add up: 1 and 3 take 4 pixels from a side.
      if (e.left || e.top || e.right || e.bottom) {
        client->left += e.left;
        client->top += e.top;
        client->right -= e.right;
        client->bottom -= e.bottom;
      }
      if (m_dwFlags & OVE_BORDER_OWNERDRAWN) {
        client->left += m_rcBorderWidths.left;
        client->top += m_rcBorderWidths.top;
        client->right -= m_rcBorderWidths.right;
        client->bottom -= m_rcBorderWidths.bottom;
      }
      if (client->right < client->left) client->right = client->left;
      if (client->bottom < client->top) client->bottom = client->top;
      // The sum of all that native frame, bars, edge and border took: a proposed 0 to 200 with a
      // client of 4 to 182 gives 4 left and 18 right.
      m_rcBorderIndent = RECT{client->left - proposed.left, client->top - proposed.top, proposed.right - client->right,
                              proposed.bottom - client->bottom};
      return r;
    }
    case WM_NCPAINT: {
      // The native handler is not called, as it would paint its own frame over the skinned one.
      if (m_dwFlags & OVE_BORDER_OWNERDRAWN) {
        DrawNonClient();
        return 0;
      }
      // Without its frame the band is filled with the static background; with no band there is
      // nothing to paint, and the native frame is held back too.
      if (m_bLikeStatic && !(m_dwState & OVE_RUNTIME_HAS_EDITFRAME)) {
        const RECT& b = m_rcBorderIndent;
        if (b.left || b.top || b.right || b.bottom) DrawNonClient();
        return 0;
      }
      const RECT& i = m_rcBorderIndent;
      if (!m_dibBackground.IsEmpty() && (i.left || i.top || i.right || i.bottom)) {
        DrawNonClient();
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return CEdit::WindowProc(message, wParam, lParam);
}
