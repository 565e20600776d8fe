/*
 * Turns a standard list box into an owner-drawn one with skin colours and font, and keeps optional
 * skinned scroll bars beside it in step. ApplyTemplate sets it up in order: the window first, then
 * the flags, the look, and last the bars, which depend on the flags. The native list stays the
 * authority on scrolling: a bar reaches it through a scroll message, sent by the bar itself or by
 * BarListener, and WindowProc hands that to the native code. UpdateScrollBars then copies the
 * resulting top item, range and page back into the bars. It also runs on selection, size and
 * erase, so the bars follow changes that did not start with them.
 */
#include "skin/controls/ListBox.h"

#include <algorithm>

#include "platform/win32/commctrl/FlatScrollBar.h"
#include "skin/controls/ScrollBar.h"
#include "skin/drawing/GUIUtils.h"
#include "skin/drawing/UILanguage.h"

namespace {
// LBS_HASSTRINGS makes an owner-drawn list store the strings itself; DrawItem and
// GetMaxItemTextWidth read them back with GetText and would get item data without it.
constexpr DWORD kOwnerDrawStyles = LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
// The window style of a created horizontal bar.
constexpr DWORD kHorizontalBarStyle = 0x50000002;

// Whether a scroll message's lParam names one of the control's skinned bars.
bool IsBarWindow(HWND from, const COV_ScrollBar* vertical, const COV_ScrollBar* horizontal) {
  // A null handle must match nothing, because a bar object without a window has a null m_hWnd as
  // well.
  return from != nullptr && ((vertical != nullptr && vertical->m_hWnd == from) ||
                             (horizontal != nullptr && horizontal->m_hWnd == from));
}
}  // namespace

// Translates a bar's position callback into the scroll message the list already understands. One
// instance serves both bars, and the sender's address tells them apart.
class COV_ListBox::BarListener : public COV_ScrollBarListener {
 public:
  explicit BarListener(COV_ListBox* list) : m_list(list) {}
  // A bar that sends its scroll messages reaches the list itself (it is
  // the bar's owner); one that sends none is followed here.
  void OnScrollPositionChanged(COV_Sender& s, SCROLLINFO* si) override {
    auto* bar = static_cast<COV_ScrollBar*>(s.GetSender());
    // Bars without this flag send their own messages, so following them here too would scroll the
    // list twice for one move.
    if (si == nullptr || bar == nullptr || !(bar->COV_ControlBase::GetFlags() & OVSB_FLAG_NO_MESSAGES)) return;
    Scroll(s, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(si->nPos & 0xFFFF)));
  }

 private:
  // A sender that is not the vertical bar counts as the horizontal one, so this listener may be
  // attached to the list's two bars only.
  void Scroll(COV_Sender& s, WPARAM code) {
    if (m_list->m_hWnd == nullptr) return;
    const bool vertical = s.GetSender() == static_cast<void*>(m_list->m_pVScroll);
    // With lParam 0 the message looks like one of the list's own, so WindowProc passes it on
    // unchanged and refreshes the bars afterwards.
    m_list->SendMessage(vertical ? WM_VSCROLL : WM_HSCROLL, code, 0);
  }
  COV_ListBox* m_list;
};

COV_ListBox::COV_ListBox()
    : m_crSelectedText(::GetSysColor(COLOR_HIGHLIGHTTEXT)), m_crSelectedBackground(::GetSysColor(COLOR_HIGHLIGHT)) {}

// The order matters: the bars go first because they hold a pointer to the listener, and their
// fields are nulled so that messages sent during DestroyWindow find no bar. Font and brush go
// last, once no window uses them.
COV_ListBox::~COV_ListBox() {
  delete m_pVScroll;
  delete m_pHScroll;
  m_pVScroll = m_pHScroll = nullptr;
  delete m_pBarListener;
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) DestroyWindow();
  if (m_hFont != nullptr) ::DeleteObject(m_hFont);
  if (m_hBackgroundBrush != nullptr) ::DeleteObject(m_hBackgroundBrush);
}

BOOL COV_ListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CListBox::Create(style | kOwnerDrawStyles, rect, parent, id);
}

void COV_ListBox::PreSubclassWindow() {
  CListBox::PreSubclassWindow();
  // Both bits are compared together, so a control that has just one of them is treated like one
  // that has neither.
  if (m_hWnd != nullptr && (GetStyle() & kOwnerDrawStyles) != kOwnerDrawStyles)
    ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(GetStyle() | kOwnerDrawStyles));
}

// The steps run in the order written and nothing is rolled back: when a bar fails at the end, the
// window, colours and font already applied stay. A font that cannot be made does not fail the
// call.
BOOL COV_ListBox::ApplyTemplate(CWnd* parent, int id, const COVListBoxTemplate* record,
                                const COVDesignerApplyInfo* placement) {
  if (parent == nullptr || parent->GetSafeHwnd() == nullptr || record == nullptr) return FALSE;
  const unsigned o = record->options;
  if (o & OVL_OPT_SUBCLASS) {
    if (parent->GetDlgItem(id) == nullptr) return FALSE;
    if (!SubclassDlgItem(static_cast<UINT>(id), parent)) return FALSE;
  }
  if (o & OVL_OPT_CREATE) {
    // A placement style of 0 counts as none given and selects the default. Without a placement the
    // list is created with an empty rectangle.
    const DWORD style = placement != nullptr && placement->style != 0
                            ? placement->style
                            : (WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT);
    const RECT rect = placement != nullptr ? placement->position : RECT{0, 0, 0, 0};
    if (!Create(style | WS_CHILD, rect, parent, static_cast<UINT>(id))) return FALSE;
  }
  // Covers a record with neither the subclass nor the create bit: it can only be applied to a list
  // that already has its window.
  if (m_hWnd == nullptr) return FALSE;
  // Must come before the scroll bar steps, which test m_nFlags. Without the INIT bit they go by
  // the flags the list had before.
  if (o & OVL_OPT_INIT) SetFlags(record->flags);
  if ((o & OVL_OPT_MOVEWINDOW) && placement != nullptr) {
    const RECT& r = placement->position;
    ::SetWindowPos(m_hWnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE | SWP_NOZORDER);
  }
  if (o & OVL_OPT_SETCOLOR)
    SetColors(record->textColor, record->backgroundColor, record->selectedTextColor, record->backgroundSelectedColor);
  if (o & OVL_OPT_SETFONT) {
    // SetFont rewrites the face in the structure it is given, so it gets a copy and the record
    // keeps its own.
    LOGFONTW font = record->font;
    SetFont(&font);
  }
  // In a list with fixed row height the value set through index 0 holds for all rows. A record
  // height of 0 or less becomes 1.
  if (o & OVL_OPT_SETITEMHEIGHT) SetItemHeight(0, static_cast<UINT>(std::max(1, record->itemHeight)));
  if (o & OVL_OPT_HIDE_SCROLLBARS) DisableNativeScrollBars();
  if (o & OVL_OPT_OVSCROLLBARS) {
    struct Bar {
      unsigned flag;
      bool vertical;
      const COVTemplateRef* ref;
    } bars[] = {{OVL_FLG_OV_VSCROLLBAR, true, &record->vScrollBar}, {OVL_FLG_OV_HSCROLLBAR, false, &record->hScrollBar}};
    for (const Bar& b : bars) {
      if (!(m_nFlags & b.flag)) continue;
      // The cast gives null for a missing record as well as for one of another kind; both end the
      // set-up with FALSE.
      const auto* bar = dynamic_cast<const COVScrollBarTemplate*>(b.ref->record);
      if (bar == nullptr) return FALSE;
      COVScrollBarTemplate copy = *bar;
      copy.options |= OVSB_OPT_FADERSCROLL;
      if (!CreateScrollBar(b.vertical, &copy)) return FALSE;
    }
    // The new bars have no range yet; this gives them the list's.
    UpdateScrollBars();
  }
  return TRUE;
}

void COV_ListBox::SetColors(COLORREF text, COLORREF background, COLORREF selectedText, COLORREF selectedBackground) {
  m_crText = text;
  m_crBackground = background;
  m_crSelectedText = selectedText;
  m_crSelectedBackground = selectedBackground;
  // The cached brush has the old background colour. It is dropped here and made again by
  // OnChildNotify at the next colour request.
  if (m_hBackgroundBrush != nullptr) ::DeleteObject(m_hBackgroundBrush);
  m_hBackgroundBrush = nullptr;
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

bool COV_ListBox::SetFont(LOGFONTW* font) {
  if (font == nullptr) return false;
  CreateSkinFont(nullptr, font, true, nullptr, 0);
  HFONT made = ::CreateFontIndirectW(font);
  // On failure the old font stays both in m_hFont and in the window.
  if (made == nullptr) return false;
  HFONT old = m_hFont;
  m_hFont = made;
  if (m_hWnd != nullptr) SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
  // Deleted only once nothing draws with it any more.
  if (old != nullptr) ::DeleteObject(old);
  return true;
}

// Looks at m_nFlags, so the flags have to be set first. With neither bar flag set no bar is
// disabled, and the result is still true.
bool COV_ListBox::DisableNativeScrollBars() {
  if (m_hWnd == nullptr) return false;
  ::InitializeFlatSB(m_hWnd);
  if (m_nFlags & OVL_FLG_OV_VSCROLLBAR) ::FlatSB_EnableScrollBar(m_hWnd, SB_VERT, ESB_DISABLE_BOTH);
  if (m_nFlags & OVL_FLG_OV_HSCROLLBAR) ::FlatSB_EnableScrollBar(m_hWnd, SB_HORZ, ESB_DISABLE_BOTH);
  return true;
}

void COV_ListBox::GetScrollBarRect(bool horizontal, RECT* rect) const {
  if (rect == nullptr) return;
  *rect = RECT{0, 0, 0, 0};
  if (m_hWnd == nullptr) return;
  RECT w{};
  ::GetWindowRect(m_hWnd, &w);
  // GetWindowRect gives screen coordinates; the RECT is converted as two points. For a list at
  // (10,20)-(110,220) in its parent, the vertical bar gets (110,20)-(125,220) and the horizontal
  // one (10,220)-(110,235).
  if (HWND parent = ::GetParent(m_hWnd)) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&w), 2);
  *rect = horizontal ? RECT{w.left, w.bottom, w.right, w.bottom + kScrollBarThickness}
                     : RECT{w.right, w.top, w.right + kScrollBarThickness, w.bottom};
}

// True also when the flag for that side is off, in which case nothing is made. Otherwise an
// existing bar of that side is replaced, and if the new one cannot be created the side is left
// without a bar.
bool COV_ListBox::CreateScrollBar(bool vertical, const COVScrollBarTemplate* record) {
  CWnd* parent = m_hWnd != nullptr ? GetParent() : nullptr;
  if (parent == nullptr || record == nullptr) return false;
  if (!(m_nFlags & (vertical ? OVL_FLG_OV_VSCROLLBAR : OVL_FLG_OV_HSCROLLBAR))) return true;
  RECT r{};
  GetScrollBarRect(!vertical, &r);
  COVScrollBarTemplate copy = *record;
  // The bar is made as a new window whatever the record says; the change goes into a copy.
  copy.options = (copy.options & ~OVSB_OPT_SUBCLASS) | OVSB_OPT_CREATE;
  const DWORD style = vertical ? (WS_CHILD | WS_VISIBLE | SBS_VERT) : kHorizontalBarStyle;
  // A reference to the member, so that deleting and resetting below act on the list's own field
  // and leave no dangling pointer.
  COV_ScrollBar*& bar = vertical ? m_pVScroll : m_pHScroll;
  delete bar;
  bar = new COV_ScrollBar;
  if (!bar->CreateFromTemplate(parent, GetFreeControlId(parent->GetSafeHwnd()), &copy, style, r)) {
    delete bar;
    bar = nullptr;
    return false;
  }
  bar->SetOwner(this);
  // Made once, shared by both bars and kept until the destructor.
  if (m_pBarListener == nullptr) m_pBarListener = new BarListener(this);
  bar->COV_ScrollBarListenerAccu::AddListener(m_pBarListener, 0);
  return true;
}

void COV_ListBox::UpdateScrollBars() {
  if (m_hWnd == nullptr) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  if (m_nFlags & OVL_FLG_OV_VSCROLLBAR) {
    const int count = GetCount();
    int visible = 1;
    if (count > 0) {
      const int height = GetItemHeight(GetTopIndex());
      // Counts whole rows only: a client height of 100 with rows of 16 gives 6. The 1 set above
      // stays when the list is empty or has no usable row height.
      if (height > 0) visible = (client.bottom - client.top) / height;
    }
    if (m_pVScroll != nullptr && m_pVScroll->GetSafeHwnd() != nullptr) {
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
      si.nMin = 0;
      // Range and page together fix the furthest position: 20 rows with 6 visible give 19 - 6 + 1
      // = 14, the top item that shows the last row.
      si.nMax = count - 1;
      si.nPage = static_cast<UINT>(std::max(0, visible));
      si.nPos = GetTopIndex();
      m_pVScroll->SetScrollInfo(&si, TRUE);
    }
  }
  if (m_nFlags & OVL_FLG_OV_HSCROLLBAR) {
    // The native list scrolls sideways only as far as this extent. All rows are measured again on
    // each update, so the cost grows with their number.
    SetHorizontalExtent(GetMaxItemTextWidth());
    if (m_pHScroll != nullptr && m_pHScroll->GetSafeHwnd() != nullptr) {
      SCROLLINFO si{};
      si.cbSize = sizeof(si);
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
      si.nMin = 0;
      si.nMax = GetHorizontalExtent();
      si.nPage = static_cast<UINT>(client.right - client.left);
      // The position is read back from the bar itself, so an update does not move it.
      si.nPos = ::GetScrollPos(m_pHScroll->GetSafeHwnd(), SB_CTL);
      m_pHScroll->SetScrollInfo(&si, TRUE);
    }
  }
}

int COV_ListBox::GetMaxItemTextWidth() {
  const int count = m_hWnd != nullptr ? GetCount() : 0;
  if (count <= 0) return 0;
  HDC dc = ::GetDC(m_hWnd);
  if (dc == nullptr) return 0;
  // Text has to be measured in the font it is drawn with, or the widths would not match the rows.
  HGDIOBJ old = m_hFont != nullptr ? ::SelectObject(dc, m_hFont) : nullptr;
  int widest = 0;
  for (int i = 0; i < count; ++i) {
    CString text;
    GetText(i, text);
    SIZE size{};
    if (::GetTextExtentPoint32W(dc, text, text.GetLength(), &size)) widest = std::max(widest, static_cast<int>(size.cx));
  }
  if (old != nullptr) ::SelectObject(dc, old);
  ::ReleaseDC(m_hWnd, dc);
  return widest;
}

void COV_ListBox::DrawItem(LPDRAWITEMSTRUCT item) {
  // An empty list that gets the focus asks for item -1, which arrives as a large unsigned number;
  // the cast makes it negative again.
  if (item == nullptr || static_cast<int>(item->itemID) < 0) return;
  HDC dc = item->hDC;
  HGDIOBJ oldFont = m_hFont != nullptr ? ::SelectObject(dc, m_hFont) : nullptr;
  CString text;
  GetText(static_cast<int>(item->itemID), text);
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const COLORREF oldText = ::SetTextColor(dc, selected ? m_crSelectedText : m_crText);
  const COLORREF oldBack = ::SetBkColor(dc, selected ? m_crSelectedBackground : m_crBackground);
  // An opaque empty text run fills the rectangle without making a brush.
  ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &item->rcItem, nullptr, 0, nullptr);
  RECT r = item->rcItem;
  // The row is already filled, so the text is drawn without its own background. The DC belongs to
  // the caller, which is why mode, colours and font are all put back.
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  ::DrawTextW(dc, text, text.GetLength(), &r, DT_SINGLELINE | DT_VCENTER);
  ::SetBkMode(dc, oldMode);
  ::SetTextColor(dc, oldText);
  ::SetBkColor(dc, oldBack);
  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
}

// Receives the notifications that the parent reflects to the list. TRUE ends the handling here,
// FALSE lets the parent go on with its own. WM_DRAWITEM takes the last line, from where the base
// class calls DrawItem.
BOOL COV_ListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (message == WM_COMMAND && HIWORD(wParam) == LBN_SELCHANGE) {
    // Selecting an item can scroll it into view, which moves the top item.
    UpdateScrollBars();
    if (!(m_nFlags & OVL_FLG_REFLECT_TO_PARENT)) return FALSE;
    if (result) *result = 1;
    return TRUE;
  }
  if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
    // The system paints with the brush after this returns, so the list keeps it as a member
    // instead of deleting it here.
    if (m_hBackgroundBrush == nullptr) m_hBackgroundBrush = ::CreateSolidBrush(m_crBackground);
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::SetTextColor(dc, m_crText);
    ::SetBkColor(dc, m_crBackground);
    if (result) *result = reinterpret_cast<LRESULT>(m_hBackgroundBrush);
    return TRUE;
  }
  return CListBox::OnChildNotify(message, wParam, lParam, result);
}

LRESULT COV_ListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client{};
      ::GetClientRect(m_hWnd, &client);
      const COLORREF old = ::SetBkColor(reinterpret_cast<HDC>(wParam), m_crBackground);
      ::ExtTextOutW(reinterpret_cast<HDC>(wParam), 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
      ::SetBkColor(reinterpret_cast<HDC>(wParam), old);
      // Adding or removing rows makes the list repaint, and this is where the bars learn of it.
      UpdateScrollBars();
      return 1;
    }
    // Returning 0 with the rectangle untouched makes the whole window client area, so a border
    // loses its room too.
    case WM_NCCALCSIZE:
      // Skinned bars sit beside the list: no room for the native ones.
      if (m_nFlags & (OVL_FLG_OV_VSCROLLBAR | OVL_FLG_OV_HSCROLLBAR)) return 0;
      break;
    case WM_SIZE: {
      // The bars are siblings of the list, not its children, so they do not move with it and are
      // placed again here.
      for (COV_ScrollBar* bar : {m_pVScroll, m_pHScroll}) {
        if (bar == nullptr || bar->GetSafeHwnd() == nullptr) continue;
        RECT r{};
        GetScrollBarRect(bar == m_pHScroll, &r);
        bar->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      }
      UpdateScrollBars();
      break;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_KEYDOWN:
    case WM_MOUSEWHEEL: {
      // The skinned bars' messages name the bar; the native list takes only
      // its own (lParam 0), and these are its own scrolling.
      const bool fromBar = (message == WM_VSCROLL || message == WM_HSCROLL) && lParam != 0 &&
                           IsBarWindow(reinterpret_cast<HWND>(lParam), m_pVScroll, m_pHScroll);
      // Scrolling without a selection change moves the top item too.
      const LRESULT r = fromBar ? DefWindowProc(message, wParam, 0) : CListBox::WindowProc(message, wParam, lParam);
      // Has to follow the native handling, since only then does GetTopIndex give the new position.
      UpdateScrollBars();
      return r;
    }
    default:
      break;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}

bool COV_ListBox::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                        const COVDesignerApplyInfo& info) {
  auto* list = dynamic_cast<COVListBoxTemplate*>(record);
  if (list == nullptr) return false;
  COVListBoxTemplate copy = *list;
  // The designer decides how the window comes about, the record everything else. Record options
  // 0x12 (create, set colours) with designer options 0x1 (subclass) give 0x11.
  const unsigned placing = OVL_OPT_SUBCLASS | OVL_OPT_CREATE | OVL_OPT_MOVEWINDOW;
  copy.options = (copy.options & ~placing) | (info.options & placing);
  return ApplyTemplate(parent, id, &copy, &info) != FALSE;
}

bool COV_ListBox::RegisterWithDesigner() {
  // The factory makes a list without a window; ApplyDesignerTemplate supplies one.
  return RegisterControlFactory(L"COV_ListBox", [] { return static_cast<CWnd*>(new COV_ListBox); });
}
