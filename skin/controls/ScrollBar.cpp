/*
 * Puts skinned windows in place of a native scroll bar, which stays hidden but keeps the range,
 * page and position and serves as the anchor for layout. Up to five sibling windows stand in for
 * it: two buttons, a fader between them and two caps outside them. Set-up runs flags first, then
 * buttons, then the fader and caps, whose places are worked out from the buttons. User input
 * arrives through the parts' listener calls and leaves as scroll messages to the owner, while
 * SetScrollInfo carries state the other way into the fader. Moves and resizes of the hidden window
 * are passed on to the parts.
 */
#include "skin/controls/ScrollBar.h"

#include <memory>

#include "skin/controls/SimpleControl.h"
#include "skin/drawing/GUIUtils.h"

namespace {
constexpr UINT kPartMove = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
}

COV_ScrollBar::COV_ScrollBar() = default;

COV_ScrollBar::~COV_ScrollBar() { DestroyParts(0); }

bool COV_ScrollBar::IsVertical() const {
  // The live window style decides, not the stored flags. Without a window the bar counts as
  // horizontal.
  return m_hWnd != nullptr && (::GetWindowLongW(m_hWnd, GWL_STYLE) & SBS_VERT) != 0;
}

// A vertical fader grows upwards while scroll positions grow downwards. With a maximum of 80,
// position 30 becomes fader value 50, and the same call turns 50 back into 30. It depends on the
// fader's current maximum, so the range must be set before a value is converted.
int COV_ScrollBar::Mirror(int v) const {
  if (m_pFader == nullptr || !IsVertical()) return v;
  return m_pFader->GetMaximum() - v;
}

// Where the scroll messages go: the window given with SetOwner (a list or
// edit whose bar is a sibling child window), else the window's own owner,
// else its parent.
HWND COV_ScrollBar::Owner() const {
  if (m_hWndOwner != nullptr && ::IsWindow(m_hWndOwner)) return m_hWndOwner;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  return owner != nullptr ? owner : ::GetParent(m_hWnd);
}

// The rectangle of a window in the coordinates of the bar's parent.
RECT COV_ScrollBar::PartRect(CWnd* part) const {
  RECT r{};
  // A part without a window gives an empty rectangle at the origin, so callers that need a real
  // place test the window first.
  if (part == nullptr || part->GetSafeHwnd() == nullptr) return r;
  ::GetWindowRect(part->GetSafeHwnd(), &r);
  HWND parent = ::GetParent(m_hWnd);
  if (parent != nullptr) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Works while the native window is hidden, which is what lets the parts be placed from it. The
// cast is needed because PartRect takes a non-const window.
RECT COV_ScrollBar::BarRect() const { return PartRect(const_cast<COV_ScrollBar*>(this)); }

void COV_ScrollBar::MovePart(CWnd* part, int x, int y) {
  if (part != nullptr && part->GetSafeHwnd() != nullptr) ::SetWindowPos(part->GetSafeHwnd(), nullptr, x, y, 0, 0, kPartMove);
}

// ---- set-up --------------------------------------------------------------------------------------

BOOL COV_ScrollBar::CreateFromTemplate(CWnd* parent, int id, const COVScrollBarTemplate* record, DWORD style,
                                       const RECT& rect) {
  if (parent == nullptr || record == nullptr) return FALSE;
  const unsigned o = record->options;
  if (o & OVSB_OPT_SUBCLASS) {
    if (parent->GetDlgItem(id) == nullptr) return FALSE;
    if (!SubclassDlgItem(static_cast<UINT>(id), parent)) return FALSE;
  }
  if (o & OVSB_OPT_CREATE) {
    if (!CScrollBar::Create(style | WS_CHILD, rect, parent, static_cast<UINT>(id))) return FALSE;
  }
  // ApplyTemplate clears both the subclass and the create step and so relies on the window that is
  // already attached.
  if (m_hWnd == nullptr) return FALSE;
  if (o & OVSB_OPT_MOVEWINDOW) {
    SetPosition(rect.left, rect.top);
    SetSize(rect.right - rect.left, rect.bottom - rect.top);
  }
  // Comes before the parts: SetFlags destroys existing parts, and CreatePart does nothing unless
  // the bar is skinned.
  if (o & OVSB_OPT_INIT) SetFlags(record->flags);
  // The order of this table matters. The fader fills the room the buttons leave, and a cap is made
  // only beside a button that already exists.
  struct Entry {
    unsigned bit;
    int part;
    const COVScrollPart* entry;
  } entries[] = {{OVSB_OPT_BUTTONLESS, kLessButton, &record->buttonLess},
                 {OVSB_OPT_BUTTONMORE, kMoreButton, &record->buttonMore},
                 {OVSB_OPT_FADERSCROLL, kFader, &record->faderScroll},
                 {OVSB_OPT_STATICLESS, kLessStatic, &record->staticLess},
                 {OVSB_OPT_STATICMORE, kMoreStatic, &record->staticMore}};
  for (const Entry& e : entries) {
    if (!(o & e.bit)) continue;
    COVScrollBarPartRecord part;
    part.part = e.entry->ref.record;
    part.style = e.entry->style;
    part.exStyle = e.entry->exStyle;
    part.offset = e.entry->offset;
    // Asked for again on each pass, when the parts made before are already children of the parent.
    // Without this option the identifier stays at the record's default.
    if (o & OVSB_OPT_CREATEOVCONTROLS) part.id = GetFreeControlId(parent->GetSafeHwnd());
    CreatePart(e.part, part.id, part.part, &part.offset, &part);
  }
  return TRUE;
}

BOOL COV_ScrollBar::ApplyTemplate(CWnd* parent, int id, const COVScrollBarTemplate* record) {
  if (parent == nullptr || record == nullptr || m_hWnd == nullptr) return FALSE;
  // The bar changes only if it really is the window that this parent and identifier name.
  if (::GetParent(m_hWnd) != parent->GetSafeHwnd() || ::GetDlgCtrlID(m_hWnd) != id) return FALSE;
  // The skin step destroys the fader and builds a new one, so the scroll state is read beforehand
  // and put back at the end.
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  CScrollBar::GetScrollInfo(&si, SIF_ALL);
  // A skinned bar's native window is hidden, so its visibility comes from m_bVisible. This must be
  // read before SetFlags hides and rebuilds things.
  const bool visible = ::IsWindowVisible(m_hWnd) != FALSE || (IsSkinned() && m_bVisible);
  const bool vertical = IsVertical();
  COVScrollBarTemplate copy = *record;
  // With the placing steps removed, CreateFromTemplate works on the current window, and the style
  // of 0 and the rectangle passed below go unused.
  copy.options &= ~(OVSB_OPT_SUBCLASS | OVSB_OPT_CREATE | OVSB_OPT_MOVEWINDOW);
  // The bar keeps the direction it was made with.
  copy.flags &= ~(OVSB_FLAG_HORIZONTAL | OVSB_FLAG_VERTICAL);
  copy.flags |= vertical ? OVSB_FLAG_VERTICAL : OVSB_FLAG_HORIZONTAL;
  const RECT r = BarRect();
  if (!CreateFromTemplate(parent, id, &copy, 0, r)) return FALSE;
  SetScrollInfo(&si, FALSE);
  if (IsSkinned()) ShowWindow(visible ? SW_SHOW : SW_HIDE);
  return TRUE;
}

void COV_ScrollBar::SetFlags(unsigned flags) {
  COV_ControlBase::SetFlags(flags);
  if (m_hWnd != nullptr) {
    // With neither flag the style stays as it is; with both, the vertical one is applied last and
    // wins.
    if (flags & OVSB_FLAG_HORIZONTAL) ModifyStyle(SBS_VERT, 0);
    if (flags & OVSB_FLAG_VERTICAL) ModifyStyle(0, SBS_VERT);
  }
  if (!IsSkinned() || m_hWnd == nullptr) return;
  // The native window's own visibility: the parts take its place.
  m_bVisible = ::IsWindowVisible(m_hWnd);
  // Calls the base class directly, because the bar's own ShowWindow would act on the parts. The
  // visibility is read one line earlier, as this call ends it.
  m_nShow = CWnd::ShowWindow(SW_HIDE);
  // Parts do not survive a change of flags on a skinned bar and must be created again afterwards.
  DestroyParts(0);
  const RECT r = BarRect();
  // The starting point for the offsets in OnMoveMsg; a stale point would shift new parts by a
  // distance they never travelled.
  m_ptLast = POINT{r.left, r.top};
}

// Creates the object at most, not its window; CreatePart adds that. Callers therefore test both
// the pointer and its window. The loops from 1 to 5 pass false so that they do not bring parts
// into being.
CWnd* COV_ScrollBar::GetPart(int part, bool create) {
  switch (part) {
    case kLessButton:
    case kMoreButton: {
      COV_UniButton*& b = part == kLessButton ? m_pLess : m_pMore;
      if (b == nullptr && create) {
        b = new COV_UniButton;
        // From here on the button's clicks reach OnButtonDown and OnDoubleClicked of this bar.
        b->COV_UniButtonListenerAccu::AddListener(static_cast<COV_UniButtonListener*>(this), 0);
      }
      return b;
    }
    case kFader:
      if (m_pFader == nullptr && create) {
        m_pFader = new COV_Fader;
        m_pFader->COV_FaderListenerAccu::AddListener(static_cast<COV_FaderListener*>(this), 0);
      }
      return m_pFader;
    case kLessStatic:
    case kMoreStatic: {
      COV_Static*& st = part == kLessStatic ? m_pStaticLess : m_pStaticMore;
      if (st == nullptr && create) st = new COV_Static;  // the caps are not listened to
      return st;
    }
    default:
      return nullptr;
  }
}

// Part 0 stands for all parts. Each pointer is cleared after deletion, so repeated calls do no
// harm, as when the destructor follows an earlier call.
void COV_ScrollBar::DestroyParts(int part) {
  auto kill = [](auto*& p) {
    if (p == nullptr) return;
    if (p->GetSafeHwnd() != nullptr) p->DestroyWindow();
    delete p;
    p = nullptr;
  };
  if (part == 0 || part == kLessButton) kill(m_pLess);
  if (part == 0 || part == kMoreButton) kill(m_pMore);
  if (part == 0 || part == kFader) kill(m_pFader);
  if (part == 0 || part == kLessStatic) kill(m_pStaticLess);
  if (part == 0 || part == kMoreStatic) kill(m_pStaticMore);
}

void COV_ScrollBar::CreatePart(int part, int id, const COVTemplateRecord* partTemplate, const RECT* offset,
                               const COVScrollBarPartRecord* record) {
  CWnd* parent = GetParent();
  if (!IsSkinned() || parent == nullptr) return;
  const bool vertical = IsVertical();
  const RECT B = BarRect();
  const int dx = offset != nullptr ? offset->left : 0, dy = offset != nullptr ? offset->top : 0;
  // A style, an extended style or a rectangle in the part record asks for a window of its own,
  // even if the template would subclass one.
  const bool createOwn = record != nullptr && (record->style != 0 || record->exStyle != 0 ||
                                               !::IsRectEmpty(&record->rect));
  if (part == kLessButton || part == kMoreButton) {
    auto* source = dynamic_cast<const COVButtonTemplate*>(partTemplate);
    COVButtonTemplate t = source != nullptr ? *source : COVButtonTemplate();
    COVDesignerApplyInfo info;
    // The arrow's own size comes from its record's rectangle or, without
    // one, from the template's picture placement.
    RECT r = record != nullptr && !::IsRectEmpty(&record->rect) ? record->rect : t.placement;
    ::OffsetRect(&r, -r.left, -r.top);
    // Only the size matters at this stage; the button is moved into place below, once its real
    // size is known.
    info.position = r;
    if (createOwn || !(t.options & OVB_OPT_SUBCLASS)) {
      t.options |= OVB_OPT_CREATE | OVB_OPT_STYLEEX;
      t.options &= ~OVB_OPT_SUBCLASS;
      if (record != nullptr) t.styleEx |= record->exStyle;
      info.style = (record != nullptr && record->style != 0 ? record->style : 0) | WS_CHILD | WS_VISIBLE;
    }
    auto* b = static_cast<COV_UniButton*>(GetPart(part, true));
    if (!b->InitFromOptions(parent, id, &t, &info)) {
      // Removes the object as well, so that the fader and caps are not laid out against a button
      // that was never set up.
      DestroyParts(part);
      return;
    }
    // Measured from the finished window, as it need not have the size that was asked for.
    RECT own{};
    ::GetWindowRect(b->GetSafeHwnd(), &own);
    const int w = own.right - own.left, h = own.bottom - own.top;
    int x = B.left, y = B.top;
    // The less button sits at the left or top end, the more button flush with the far end: a
    // vertical bar ending at 200 with a button 16 high puts it at 184. The offset is then added as
    // a plain shift.
    if (part == kMoreButton) {
      if (vertical) y = B.bottom - h;
      else x = B.right - w;
    }
    MovePart(b, x + dx, y + dy);
    return;
  }
  if (part == kFader) {
    // Starts with the whole bar and lets each existing button trim its end. A horizontal bar from
    // 0 to 200 with two buttons 16 wide leaves 16 to 184 for the fader.
    RECT r = B;
    if (m_pLess != nullptr && m_pLess->GetSafeHwnd() != nullptr) {
      const RECT L = PartRect(m_pLess);
      if (vertical) r.left = L.left, r.top = L.bottom;
      else r.left = L.right, r.top = L.top;
    }
    if (m_pMore != nullptr && m_pMore->GetSafeHwnd() != nullptr) {
      const RECT M = PartRect(m_pMore);
      if (vertical) r.right = M.right, r.bottom = M.top;
      else r.right = M.left, r.top = M.top;
    }
    const int length = vertical ? r.bottom - r.top : r.right - r.left;
    // No fader is made when the buttons leave no room between them. The test comes before the
    // offset is applied.
    if (length <= 0) return;
    // For the fader the offset moves all four edges separately, so it can change the size; for
    // buttons and caps its left and top merely shift the window.
    if (offset != nullptr) {
      r.left += offset->left;
      r.top += offset->top;
      r.right += offset->right;
      r.bottom += offset->bottom;
    }
    auto* source = dynamic_cast<const COVFaderTemplate*>(partTemplate);
    COVFaderTemplate t = source != nullptr ? *source : COVFaderTemplate();
    // The fader is always a new window, whatever the template says about subclassing.
    t.options |= OVF_OPT_CREATE;
    t.options &= ~OVF_OPT_SUBCLASS;
    t.flags |= OVF_NO_DEFAULT_VALUE_VIA_DBL_CLICK;
    if (COV_ControlBase::GetFlags() & OVSB_FLAG_NO_OVCONTROL_MESSAGES) t.flags |= OVF_DISABLE_MESSAGES;
    const DWORD style = (record != nullptr && record->style != 0 ? record->style : 0) | WS_CHILD | WS_VISIBLE | SS_NOTIFY;
    auto* f = static_cast<COV_Fader*>(GetPart(kFader, true));
    if (!f->ApplyOptions(parent, id, &t, r, style, 100, 50, 50)) DestroyParts(kFader);
    return;
  }
  // The caps outside the buttons, only next to a button that exists.
  if (part != kLessStatic && part != kMoreStatic) return;
  COV_UniButton* button = part == kLessStatic ? m_pLess : m_pMore;
  if (button == nullptr || button->GetSafeHwnd() == nullptr) return;
  auto* source = dynamic_cast<const COVStaticTemplate*>(partTemplate);
  COVStaticTemplate t = source != nullptr ? *source : COVStaticTemplate();
  t.options |= OVS_OPT_CREATE;
  t.options &= ~OVS_OPT_SUBCLASS;
  if (record != nullptr && record->exStyle != 0) t.options |= OVS_OPT_EXSTYLE;
  RECT r = record != nullptr && !::IsRectEmpty(&record->rect) ? record->rect : t.placement;
  ::OffsetRect(&r, -r.left, -r.top);
  const DWORD style = (record != nullptr && record->style != 0 ? record->style : 0) | WS_CHILD | WS_VISIBLE;
  auto* st = static_cast<COV_Static*>(GetPart(part, true));
  if (!st->CreateFromTemplate(parent, id, &t, r, style, record != nullptr ? record->exStyle : 0, L"")) {
    DestroyParts(part);
    return;
  }
  RECT own{};
  ::GetWindowRect(st->GetSafeHwnd(), &own);
  const int w = own.right - own.left, h = own.bottom - own.top;
  const RECT b = PartRect(button);
  int x = 0, y = 0;
  // Caps lie beyond the bar's own ends. On a horizontal bar a cap 12 wide beside a less button
  // starting at 100 goes to 88; on a vertical bar it sits above the button instead. The other cap
  // follows the more button in the same way.
  if (part == kLessStatic) {
    x = vertical ? b.left : b.left - w;
    y = vertical ? b.top - h : b.top;
  } else {
    x = vertical ? b.left : b.right;
    y = vertical ? b.bottom : b.top;
  }
  MovePart(st, x + dx, y + dy);
}

// ---- scroll state ---------------------------------------------------------------------------------

BOOL COV_ScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw) {
  const BOOL result = CScrollBar::SetScrollInfo(info, redraw);
  if (!IsSkinned() || m_pFader == nullptr) return result;
  SCROLLINFO si{};
  // The caller may have set only some fields, so the full state is read back from the native bar
  // before the fader is worked out.
  CScrollBar::GetScrollInfo(&si, SIF_ALL);
  // The last position that still shows a full page: range 0 to 99 with a page of 20 gives 99 - 20
  // + 1 = 80. If the page exceeds the range, the next line holds the result at the minimum.
  int top = si.nMax - static_cast<int>(si.nPage) + 1;
  if (top < si.nMin) top = si.nMin;
  m_pFader->SetRangeAndMark(si.nMin, top, si.nMin + (top - si.nMin) / 2);
  // Follows the range call because Mirror subtracts from the fader's maximum.
  m_pFader->SetValue(Mirror(si.nPos), false, false);
  const int span = si.nMax - si.nMin + 1;
  // Without a page there is no thumb size to derive, and a zero span would divide by zero. For 0
  // to 99 and a page of 20 the thumb takes 20 * 100 / 100 = 20 percent.
  if (si.nPage != 0 && span != 0) {
    const unsigned product = static_cast<unsigned>(si.nPage) * 100u;
    SetThumbSizePercent(static_cast<float>(product) / static_cast<float>(span));
    m_pFader->SetPageSize(static_cast<int>(si.nPage));
  }
  return result;
}

BOOL COV_ScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) {
  if (info == nullptr) return FALSE;
  const BOOL result = CScrollBar::GetScrollInfo(info, mask);
  // Replaced whatever the mask says: the track position comes from the fader, converted back to a
  // scroll position.
  if (IsSkinned() && m_pFader != nullptr) info->nTrackPos = Mirror(m_pFader->GetMappedValue());
  return result;
}

int COV_ScrollBar::SetScrollPos(int pos, BOOL /*redraw*/) {
  if (!IsSkinned()) return CScrollBar::SetScrollPos(pos, TRUE);
  const int previous = CScrollBar::GetScrollPos();
  // Only the fader is set here; the native position is written in OnFaderChanged.
  if (m_pFader != nullptr) m_pFader->SetValue(Mirror(pos), true, false);
  return previous;
}

void COV_ScrollBar::SetThumbSizePercent(float percent) {
  if (!IsSkinned() || m_pFader == nullptr) return;
  m_pFader->SetThumbSizePercent(percent);
  if (COV_ControlBase::GetFlags() & OVSB_FLAG_DYNAMICHIDE) {
    for (int n = 1; n <= 5; ++n) {
      CWnd* p = GetPart(n, false);
      if (p == nullptr || p->GetSafeHwnd() == nullptr) continue;
      const bool faderVisible = ::IsWindowVisible(m_pFader->GetSafeHwnd()) != FALSE;
      // At 100 percent the page covers the whole span, as with 50 lines out of 50, and there is
      // nothing left to scroll to.
      if (percent >= 100.0f) {
        if (faderVisible) p->ShowWindow(SW_HIDE);
      } else if (!faderVisible) {
        p->ShowWindow(SW_SHOW);
      }
    }
  }
  ::RedrawWindow(m_pFader->GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

// The steps count only when the bar moves its fader itself: cy for a vertical bar, cx for a
// horizontal one.
SIZE COV_ScrollBar::SetLineSteps(SIZE steps) {
  const SIZE previous = m_szSteps;
  m_szSteps = steps;
  return previous;
}

BOOL COV_ScrollBar::ShowWindow(int show) {
  if (!IsSkinned()) return CWnd::ShowWindow(show);
  // The native window stays hidden whatever is asked for; the command goes to the parts.
  CWnd::ShowWindow(SW_HIDE);
  const int previous = m_nShow;
  m_nShow = show;
  m_bVisible = FALSE;
  for (int n = 1; n <= 5; ++n) {
    CWnd* p = GetPart(n, false);
    if (p == nullptr || p->GetSafeHwnd() == nullptr) continue;
    p->ShowWindow(show);
    if (::IsWindowVisible(p->GetSafeHwnd())) m_bVisible = TRUE;
  }
  // For a skinned bar this is the previous show command, where a plain bar returns the base
  // class's result.
  return previous;
}

BOOL COV_ScrollBar::IsVisible() {
  if (IsSkinned()) return m_bVisible;
  return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd);
}

// Takes the length from the native window but the thickness from its widest part, in screen
// coordinates. The rectangle is untouched if there is no window, so callers zero it first.
void COV_ScrollBar::GetFullWindowRect(RECT* rect) {
  if (rect == nullptr || m_hWnd == nullptr) return;
  ::GetWindowRect(m_hWnd, rect);
  if (!IsSkinned()) return;
  const bool vertical = IsVertical();
  // Collapses the thickness to 0 and lets the loop widen it: buttons 16 wide and a fader 12 wide
  // give 16, and a skinned bar without parts gives 0.
  if (vertical) rect->right = rect->left;
  else rect->bottom = rect->top;
  for (int n = 1; n <= 5; ++n) {
    CWnd* p = GetPart(n, false);
    if (p == nullptr || p->GetSafeHwnd() == nullptr) continue;
    RECT r{};
    ::GetWindowRect(p->GetSafeHwnd(), &r);
    if (vertical && r.right - r.left > rect->right - rect->left) rect->right = rect->left + (r.right - r.left);
    if (!vertical && r.bottom - r.top > rect->bottom - rect->top) rect->bottom = rect->top + (r.bottom - r.top);
  }
}

bool COV_ScrollBar::LayoutAttachedBars(COV_ScrollBar* horizontal, COV_ScrollBar* vertical, const RECT* client) {
  if (client == nullptr) return false;
  RECT h{}, v{};
  if (horizontal != nullptr) horizontal->GetFullWindowRect(&h);
  if (vertical != nullptr) vertical->GetFullWindowRect(&v);
  // The bars share the right and bottom edges and leave the corner free. For (0,0)-(200,100) with
  // thicknesses 16 and 12, the horizontal bar gets (0,88) at 184 by 12 and the vertical one
  // (184,0) at 16 by 88.
  RECT r = *client;
  r.right -= v.right - v.left;
  r.bottom -= h.bottom - h.top;
  bool moved = false;
  if (horizontal != nullptr && horizontal->GetSafeHwnd() != nullptr) {
    // Moving the native window is enough, since its WM_MOVE and WM_SIZE handling takes the parts
    // along. The rectangle must be in the parent's coordinates.
    horizontal->MoveWindow(r.left, r.bottom, r.right - r.left, h.bottom - h.top, TRUE);
    moved = true;
  }
  if (vertical != nullptr && vertical->GetSafeHwnd() != nullptr) {
    vertical->MoveWindow(r.right, r.top, v.right - v.left, r.bottom - r.top, TRUE);
    moved = true;
  }
  return moved;
}

void COV_ScrollBar::ClipNativeBars(CWnd* wnd, int mode, const RECT& margins) {
  if (wnd == nullptr || wnd->GetSafeHwnd() == nullptr) return;
  RECT c{};
  ::GetClientRect(wnd->GetSafeHwnd(), &c);
  // Mode 1 cuts off the right margin, mode 0 the bottom one and mode 3 both; a margin that is not
  // cut stays inside the region.
  const int right = (mode == 1 || mode == 3) ? 0 : margins.right;
  const int bottom = (mode == 0 || mode == 3) ? 0 : margins.bottom;
  // The region is measured from the window's corner, so the left and top margins are added to the
  // client size. A client of 180 by 80 with margins of 2 there gives 182 by 82 in mode 3.
  const int width = c.right - c.left + margins.left + right;
  const int height = c.bottom - c.top + margins.top + bottom;
  HRGN region = ::CreateRectRgn(0, 0, width, height);
  // The window owns the region from here on.
  if (!::SetWindowRgn(wnd->GetSafeHwnd(), region, TRUE)) ::DeleteObject(region);
}

void COV_ScrollBar::SetPosition(int x, int y) {
  // The flags suppress redrawing but not WM_MOVE, so the parts still follow a change of place.
  if (m_hWnd != nullptr)
    ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS);
}

void COV_ScrollBar::SetSize(int cx, int cy) {
  if (m_hWnd != nullptr)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, cy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS);
}

// ---- the parts' events -----------------------------------------------------------------------------

void COV_ScrollBar::Notify(UINT code, int pos) {
  if (COV_ControlBase::GetFlags() & OVSB_FLAG_NO_MESSAGES) return;
  const UINT message = IsVertical() ? WM_VSCROLL : WM_HSCROLL;
  // The message has room for 16 bits of position: 70000 arrives as 4464. The track position from
  // GetScrollInfo is not cut this way.
  const WPARAM w = MAKEWPARAM(code, static_cast<WORD>(pos & 0xFFFF));
  ::SendMessageW(Owner(), message, w, reinterpret_cast<LPARAM>(m_hWnd));
}

void COV_ScrollBar::HandleButton(COV_Sender& s) {
  const bool less = m_pLess != nullptr && s.GetSender() == static_cast<void*>(m_pLess);
  const bool more = m_pMore != nullptr && s.GetSender() == static_cast<void*>(m_pMore);
  // Without a fader there is no value to step or compare, so the click has no effect.
  if ((!less && !more) || m_pFader == nullptr) return;
  const bool vertical = IsVertical();
  // Decides who scrolls: the bar by moving its own fader, or the owner on receiving a line
  // message.
  const bool internal = (COV_ControlBase::GetFlags() & OVSB_FLAG_NOINTERNALUPDATE) == 0;
  const int v = m_pFader->GetMappedValue(), lo = m_pFader->GetMinimum(), hi = m_pFader->GetMaximum();
  if (vertical) {
    // Upwards means a larger fader value: at 50 of 80 with a step of 1, the less button gives 51,
    // which is scroll position 29 instead of 30.
    if (internal) m_pFader->SetValue(less ? v + m_szSteps.cy : v - m_szSteps.cy, true, false);
    else if (less && v < hi) Notify(SB_LINEUP, 0);
    else if (more && v > lo) Notify(SB_LINEDOWN, 0);
  } else {
    if (internal) m_pFader->SetValue(less ? v - m_szSteps.cx : v + m_szSteps.cx, true, false);
    else if (less) Notify(SB_LINELEFT, 0);  // no bound is tested on this side
    else if (v < hi) Notify(SB_LINERIGHT, 0);
  }
  // Read after the step. Messages are sent, not posted, so the owner has already dealt with its
  // message and listeners get the state that resulted.
  SCROLLINFO si{};
  GetScrollInfo(&si, SIF_ALL);
  COV_Sender me = Sender();
  FireButton(me, &si, less);
}

void COV_ScrollBar::OnButtonDown(COV_Sender& s, UINT, POINT) { HandleButton(s); }
// The second press of a quick pair arrives as a double click, so it must step as well or fast
// clicking would lose steps.
void COV_ScrollBar::OnDoubleClicked(COV_Sender& s, UINT, POINT) { HandleButton(s); }

// Returning true leaves the paging to the fader; false means the owner has been asked by message
// and the fader is not to page by itself.
bool COV_ScrollBar::OnFaderMayPage(COV_Sender&, int step) {
  if (m_pFader == nullptr) return true;
  const unsigned flags = COV_ControlBase::GetFlags();
  // With messages turned off the owner would not hear of the page step, so the fader has to do it.
  if (!(flags & OVSB_FLAG_NOINTERNALUPDATE) || (flags & OVSB_FLAG_NO_MESSAGES)) return true;
  const int v = m_pFader->GetMappedValue(), lo = m_pFader->GetMinimum(), hi = m_pFader->GetMaximum();
  if (IsVertical()) {
    // A positive step on a vertical bar goes up, towards the fader's maximum and scroll position
    // 0. At the end of the range no message is sent.
    if (step > 0) {
      if (v >= hi) return true;
      Notify(SB_PAGEUP, 0);
    } else {
      if (v <= lo) return true;
      Notify(SB_PAGEDOWN, 0);
    }
  } else if (step < 0) {
    Notify(SB_PAGELEFT, 0);
  } else {
    if (v >= hi) return true;
    Notify(SB_PAGERIGHT, 0);
  }
  return false;
}

void COV_ScrollBar::OnFaderChanged(COV_Sender&, int value, int) {
  if (m_pFader == nullptr) return;
  const int pos = IsVertical() ? m_pFader->GetMaximum() - value : value;
  // Sent before the native position is written, so an owner reading the native bar in its handler
  // still finds the old position there; the new one is in the message.
  Notify(SB_THUMBPOSITION, pos);
  // Writes the native bar directly, because the bar's own SetScrollPos would set the fader once
  // more.
  CScrollBar::SetScrollPos(pos, TRUE);
  SCROLLINFO si{};
  GetScrollInfo(&si, SIF_ALL);
  COV_Sender me = Sender();
  FirePositionChanged(me, &si);
}

// ---- messages ---------------------------------------------------------------------------------------

void COV_ScrollBar::OnMoveMsg(int x, int y) {
  if (IsSkinned() && GetParent() != nullptr) {
    // The system does not move siblings along with the bar, so they are shifted by the distance it
    // travelled: from (10,10) to (30,10) adds 20 to each part's x. Offsets given at creation are
    // kept.
    const int dx = x - m_ptLast.x, dy = y - m_ptLast.y;
    for (int n = 1; n <= 5; ++n) {
      CWnd* p = GetPart(n, false);
      if (p == nullptr || p->GetSafeHwnd() == nullptr) continue;
      const RECT r = PartRect(p);
      MovePart(p, r.left + dx, r.top + dy);
    }
    m_ptLast = POINT{x, y};
  }
  RECT r{};
  ::GetWindowRect(m_hWnd, &r);
  if (::GetWindowLongW(m_hWnd, GWL_STYLE) & WS_CHILD) ScreenRectToParentClient(this, &r);
  m_ptPosition = POINT{r.left, r.top};
}

void COV_ScrollBar::OnSizeMsg() {
  const unsigned flags = COV_ControlBase::GetFlags();
  // Relayout needs both buttons and the fader; with one of them missing, the parts stay where they
  // are.
  if (IsSkinned() && m_pLess != nullptr && m_pMore != nullptr && m_pFader != nullptr &&
      m_pLess->GetSafeHwnd() != nullptr && m_pMore->GetSafeHwnd() != nullptr && m_pFader->GetSafeHwnd() != nullptr) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const RECT W = BarRect();
    auto relayout = [&](bool horizontal) {
      const RECT L = PartRect(m_pLess), M = PartRect(m_pMore), F = PartRect(m_pFader);
      if (horizontal) {
        // The less button stays put, the fader takes what is left and the more button moves to the
        // new end. A width of 200 with buttons 16 wide gives a fader of 168 and the more button at
        // 184 from the bar's left.
        const int width = client.right - (L.right - L.left) - (M.right - M.left);
        ::SetWindowPos(m_pFader->GetSafeHwnd(), nullptr, 0, 0, width, F.bottom - F.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        MovePart(m_pMore, W.left + client.right - (M.right - M.left), M.top);
      } else {
        const int height = client.bottom - (L.bottom - L.top) - (M.bottom - M.top);
        ::SetWindowPos(m_pFader->GetSafeHwnd(), nullptr, 0, 0, F.right - F.left, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        MovePart(m_pMore, M.left, W.top + client.bottom - (M.bottom - M.top));
      }
      const float percent = m_pFader->GetThumbSizePercent();
      // Applies the percentage again for the fader's new length; a negative value is skipped.
      if (percent >= 0.0f) SetThumbSizePercent(percent);
    };
    // The flags choose the direction here, not the window style, so a bar with neither flag keeps
    // its layout.
    if (flags & OVSB_FLAG_HORIZONTAL) relayout(true);
    if (flags & OVSB_FLAG_VERTICAL) relayout(false);
  }
  RECT w{};
  ::GetWindowRect(m_hWnd, &w);
  m_rcSize = RECT{0, 0, w.right - w.left, w.bottom - w.top};
}

LRESULT COV_ScrollBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_MOVE) {
    const LRESULT r = CScrollBar::WindowProc(message, wParam, lParam);
    // The coordinates are signed 16-bit values. Without the casts a bar at -5 would appear to be
    // at 65531 and its parts would be thrown far off.
    OnMoveMsg(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
    return r;
  }
  if (message == WM_SIZE) {
    OnSizeMsg();
    return CScrollBar::WindowProc(message, wParam, lParam);
  }
  return CScrollBar::WindowProc(message, wParam, lParam);
}

// ---- designer ----------------------------------------------------------------------------------------

bool COV_ScrollBar::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord* record,
                                          const COVDesignerApplyInfo& info) {
  auto* bar = dynamic_cast<COVScrollBarTemplate*>(record);
  if (bar == nullptr) return false;
  COVScrollBarTemplate copy = *bar;
  const unsigned placing = OVSB_OPT_SUBCLASS | OVSB_OPT_CREATE | OVSB_OPT_MOVEWINDOW;
  // The caller's placing steps replace those of the record, while the skin and part steps remain
  // the record's own.
  copy.options = (copy.options & ~placing) | (info.options & placing);
  const DWORD style = info.style != 0 ? info.style : WS_VISIBLE;
  return CreateFromTemplate(parent, id, &copy, style, info.position) != FALSE;
}

bool COV_ScrollBar::RegisterWithDesigner() {
  return RegisterControlFactory(L"COV_ScrollBar", [] { return static_cast<CWnd*>(new COV_ScrollBar); });
}
