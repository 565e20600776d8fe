// Layout and scrolling of the tree-list control: rows and icon cells in
// content coordinates, scroll targets with snapping and gliding, line and
// page steps, and the Windows scroll bars.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/mfc/AfxWin.h"
#include "platform/mfc/ImageList.h"
#include "skin/controls/HeadCtrlEx.h"
#include "skin/controls/ScrollBar.h"
#include "skin/drawing/DIB.h"
#include "skin/treelist/TreeListCtrl.h"

// Computes where each item lies in content coordinates, keeps the scroll position within that
// content and sizes the scroll bars or faders to match. ApplyLayout puts windows in their areas
// and marks the layout stale; EnsureLayout later rebuilds rectangles through DoLayout and then
// bars through UpdateScrollBars, so code that reads item rectangles calls it first. Scrolling
// keeps two positions: m_target, the clamped and snapped goal, and m_shown, what is on display,
// which jumps or glides to the goal. Input from bars, wheel and keys ends in SetScrollX and
// SetScrollY. Content size, m_rows and the page size must be current before either of them clamps
// or snaps.
void COVTreeListCtrl::RequestLayout() {
  // The generation counts only when a finished layout becomes stale, so several requests in a row
  // before the next EnsureLayout count once.
  if (m_layoutDone) ++m_layoutGeneration;
  m_layoutDone = false;
  m_scrollBarsDone = false;
}

void COVTreeListCtrl::EnsureLayout() {
  // Measuring and scrolling notify the owner in the middle of a layout, and a handler may call
  // back into the control. The guard makes such a nested call return at once, with rectangles that
  // may be half built.
  if (m_inLayout || m_destroying) return;
  m_inLayout = true;
  // Showing or hiding a scroll bar changes the items area, so layout and
  // bars repeat until both hold (a few rounds at most).
  for (int round = 0; round < 4 && (!m_layoutDone || !m_scrollBarsDone); ++round) {
    if (!m_layoutDone) DoLayout();
    if (!m_scrollBarsDone) UpdateScrollBars();
  }
  m_inLayout = false;
}

// Height of one row in the current view mode. Callers also pass null to get the general row
// height, as OnFaderChanged and EnsureVisible do.
int COVTreeListCtrl::RowHeight(HTLITEM item) {
  if ((m_style & TLCS_VARHEIGHT) && IsRealItem(item)) {
    // -1 means not measured yet. The owner is asked once per item; a nonzero answer to the
    // notification leaves the cache at -1, so the automatic height is used and the owner is asked
    // again next time.
    if (item->cachedHeight != -1) return item->cachedHeight;
    TLCMEASUREINFO measure{0, 0, item, 0, 0, item, 0};
    if (Notify(TLCN_MEASUREITEM, reinterpret_cast<LPARAM>(&measure)) == 0) {
      // The width from the same answer is cached too, and RowWidth then uses it instead of
      // measuring the text.
      item->cachedWidth = measure.width;
      item->cachedHeight = measure.height;
      return measure.height;
    }
  }
  // A set m_itemHeight wins; otherwise the font decides. A font height of 13 gives 16, and with
  // TLCS_BIGROWS and an icon cell 32 high the row becomes 32.
  auto automatic = [&] {
    if (m_itemHeight != -1) return static_cast<int>(m_itemHeight);
    int h = FontHeight() + 3;
    if (m_style & TLCS_BIGROWS) h = std::max(h, static_cast<int>(m_iconCell.cy));
    return h;
  };
  switch (m_viewMode) {
    case 0:
      return automatic();
    case 1:
      return m_iconCell.cy;
    case 3:
      // Here an item with children is a group heading and gets a text row, while a childless one
      // is as high as an icon cell. The null test comes first because the children are read later
      // in the same condition.
      return (item == nullptr || !IsRealItem(item) || item->children.count > 0) ? automatic()
                                                                              : static_cast<int>(m_iconCell.cy);
    default:
      return m_itemHeight;
  }
}

// Returns the width from the row's indented left edge, not from 0. DoLayout adds it to that left
// edge, so the row's right edge lands at the larger of content width and page width.
int COVTreeListCtrl::RowWidth(HTLITEM item, int level) {
  int width = 0;
  if (m_style & TLCS_HEADER) {
    width = m_pHeader != nullptr && m_pHeader->GetSafeHwnd() != nullptr ? m_pHeader->GetTotalWidth() : 0;
  } else if (item->cachedWidth != -1) {
    width = item->cachedWidth;
  } else {
    // One measuring DC serves a whole layout pass.
    const bool own = m_measureDC == nullptr;
    HDC dc = own ? ::CreateCompatibleDC(nullptr) : m_measureDC;
    HGDIOBJ old = ::SelectObject(dc, FontHandle());
    SIZE text{};
    ::GetTextExtentPoint32W(dc, item->text, static_cast<int>(wcslen(item->text)), &text);
    ::SelectObject(dc, old);
    if (own) ::DeleteDC(dc);
    width = m_indent * level + text.cx + 5;
    if (m_style & (TLCS_HASBUTTONS | TLCS_HASLINES)) width += m_buttonWidth;
    if ((m_style & TLCS_CHECKBOXES) && (item->state & (TLIS_CHECKED | TLIS_UNCHECKED))) width += m_buttonWidth;
    const bool selected = (item->state & TLIS_SELECTED) != 0;
    // A selected item may show another image from another list, so its width can change with
    // selection.
    const int index = selected ? item->selectedImage : item->image;
    if (index >= 0 && m_imageLists[selected ? 2 : 0] != nullptr) width += m_smallImage.cx + 1;
  }
  // The indent was counted into the width and comes off again here. With indent 16, level 2 and
  // page 200, a measured 300 returns 268; the row starts at 32 and ends at 300. A short text still
  // fills the page.
  return std::max(width, PageWidth()) - m_indent * level;
}

// Rebuilds all item rectangles, m_rows with its parallel m_rowLevels, and the content size. The
// steps at the end depend on each other: size first, then the scroll position, then the bars.
void COVTreeListCtrl::DoLayout() {
  // Set before the work, not after, so that a RequestLayout made by a notification handler during
  // this pass clears it again and EnsureLayout runs another round.
  m_layoutDone = true;
  m_measureDC = ::CreateCompatibleDC(nullptr);
  m_rows.clear();
  m_rowLevels.clear();
  TreeElement* root = m_store.Root();
  const int pageW = PageWidth(), pageH = PageHeight();
  const int cw = m_iconCell.cx, ch = m_iconCell.cy;
  LONG maxRight = 0, maxBottom = 0;
  auto place = [&](TreeElement* e, int left, int top, int right, int bottom) {
    e->rect = RECT{left, top, right, bottom};
    maxRight = std::max(maxRight, static_cast<LONG>(right));
    maxBottom = std::max(maxBottom, static_cast<LONG>(bottom));
  };
  switch (m_viewMode) {
    case 0: {
      int y = 0;
      // Display order over shown items with the level kept by hand.
      int level = 0;
      TreeElement* e = root->FirstChild();
      while (e != nullptr) {
        if (e->state & TLIS_VISIBLE) {
          const int h = RowHeight(e);
          const int left = m_indent * level;
          place(e, left, y, left + RowWidth(e, level), y + h);
          y += h;
          m_rows.push_back(e);
          m_rowLevels.push_back(level);
          // Only a shown and expanded item is entered, so the children of hidden or collapsed
          // items get no row and keep whatever rectangle they had before.
          if ((e->state & TLIS_EXPANDED) && e->children.count > 0) {
            e = e->FirstChild();
            ++level;
            continue;
          }
        }
        // After the last child, climb until an ancestor has a next sibling, lowering the level
        // once per step. If B is the last child of A, the walk goes from B at level 1 back to A at
        // level 0 and on to A's sibling. Reaching the root ends it.
        while (e != nullptr && e != root && e->NextSibling() == nullptr) {
          e = e->parent;
          --level;
        }
        e = (e == nullptr || e == root) ? nullptr : e->NextSibling();
      }
      maxBottom = y;
      break;
    }
    case 1: {
      // With an unknown flow nothing is placed, the content size stays 0 by 0, and the scroll
      // position below is therefore clamped back to the origin.
      if (m_flow != 1 && m_flow != 2) {
        m_store.Errors().Record(TLC_E_INVALIDARG);
        break;
      }
      int x = 0, y = 0;
      for (TreeElement* e = root->FirstChild(); e != nullptr; e = e->NextSibling()) {
        if ((e->state & TLIS_VISIBLE) == 0) continue;
        // Flow 1 fills lines from left to right, flow 2 fills columns from top to bottom. With
        // cells 100 wide and a page of 250, cells go to 0 and 100, and the third wraps since 300
        // exceeds 250. The x > 0 and y > 0 tests keep one cell per line or column even when the
        // page is smaller than a cell.
        if (m_flow == 1 && x > 0 && x + cw > pageW) {
          x = 0;
          y += ch;
        } else if (m_flow == 2 && y > 0 && y + ch > pageH) {
          y = 0;
          x += cw;
        }
        place(e, x, y, x + cw, y + ch);
        if (m_flow == 1)
          x += cw;
        else
          y += ch;
      }
      break;
    }
    case 3: {
      int y = 0;
      for (TreeElement* top = root->FirstChild(); top != nullptr; top = top->NextSibling()) {
        const int h = RowHeight(top);
        place(top, 0, y, RowWidth(top, 0), y + h);
        y += h;
        // Only the group rows enter m_rows in this mode; the cells below them are found through
        // the tree, which is why SnapY has a separate walk.
        m_rows.push_back(top);
        m_rowLevels.push_back(0);
        if ((top->state & TLIS_EXPANDED) == 0) continue;
        int x = 0;
        bool open = false;
        for (TreeElement* c = top->FirstChild(); c != nullptr; c = c->NextSibling()) {
          if (x > 0 && x + cw > pageW) {
            x = 0;
            y += ch;
          }
          // Set directly rather than through place, so cells add to the content height but not to
          // its width; the horizontal extent comes from the group rows alone.
          c->rect = RECT{x, y, x + cw, y + ch};
          maxBottom = std::max(maxBottom, static_cast<LONG>(y + ch));
          x += cw;
          open = true;
        }
        // Three cells of 100 by 80 on a page of 250 take two lines: the wrap added 80 for the
        // first, this adds 80 for the second, and the next group starts 160 lower.
        if (open) y += ch;  // the last, partly filled line of cells
      }
      maxBottom = std::max(maxBottom, static_cast<LONG>(y));
      break;
    }
    default:
      m_store.Errors().Record(TLC_E_INVALIDARG);
      break;
  }
  ::DeleteDC(m_measureDC);
  m_measureDC = nullptr;
  m_content = SIZE{maxRight, maxBottom};
  // The old goal may lie outside the new content, so both axes are clamped and snapped again.
  // Without gliding the shown position jumps to the goal too, which ends a glide still under way.
  SetScrollX(m_target.x, FALSE);
  SetScrollY(m_target.y, FALSE);
  m_scrollBarsDone = false;
}

// Brings the native scroll bars, or the faders, in line with content and goal. It may change the
// items area; then it marks the layout stale and EnsureLayout goes round again.
void COVTreeListCtrl::UpdateScrollBars() {
  m_scrollBarsDone = true;
  if ((m_style & TLCS_WINSCROLLBARS) == 0) {
    UpdateFaders();
    return;
  }
  if (m_pVScroll == nullptr || m_pHScroll == nullptr) return;
  SCROLLINFO v{};
  v.cbSize = sizeof v;
  v.fMask = 0x17;
  v.nMin = 0;
  v.nMax = m_content.cy;
  v.nPage = static_cast<UINT>(std::max(0, PageHeight()));
  v.nPos = m_target.y;
  m_pVScroll->SetScrollInfo(&v, TRUE);
  // The horizontal bar starts as a copy of the vertical data, so size, mask and minimum are shared
  // and only the three differing fields are replaced.
  SCROLLINFO h = v;
  h.nMax = m_content.cx;
  h.nPage = static_cast<UINT>(std::max(0, PageWidth()));
  h.nPos = m_target.x;
  m_pHScroll->SetScrollInfo(&h, TRUE);
  if ((m_style & TLCS_AUTOHIDESCROLL) == 0) return;
  // A bar whose content fits hides; the items area, the header and the other
  // bar then reach to its far edge, else they end at its near edge.
  const RECT& vb = m_baseAreas[TLCA_VSCROLL];
  const RECT& hb = m_baseAreas[TLCA_HSCROLL];
  // Each round starts from the base areas, not from the current ones, so hiding a bar twice does
  // not widen the items twice. With the vertical bar at 280 to 300, the items end at 280 while it
  // shows and at 300 while it is hidden.
  RECT items = m_baseAreas[TLCA_ITEMS], header = m_baseAreas[TLCA_HEADER];
  RECT vbar = vb, hbar = hb;
  const bool showV = m_content.cy > PageHeight();
  const bool showH = m_content.cx > PageWidth();
  if (!::IsRectEmpty(&vb)) {
    items.right = showV ? vb.left : vb.right;
    if (!::IsRectEmpty(&header)) header.right = items.right;
    hbar.right = showV ? vb.left : vb.right;
  }
  if (!::IsRectEmpty(&hb)) {
    items.bottom = showH ? hb.top : hb.bottom;
    vbar.bottom = showH ? hb.top : hb.bottom;
  }
  m_pVScroll->ShowWindow(showV ? SW_SHOW : SW_HIDE);
  m_pHScroll->ShowWindow(showH ? SW_SHOW : SW_HIDE);
  // Only a real change moves windows and makes the layout stale. When the areas come out the same,
  // nothing is invalidated and the rounds in EnsureLayout end.
  if (!::EqualRect(&items, &m_areas[TLCA_ITEMS]) || !::EqualRect(&header, &m_areas[TLCA_HEADER])) {
    m_areas[TLCA_ITEMS] = items;
    m_areas[TLCA_HEADER] = header;
    m_areas[TLCA_VSCROLL] = vbar;
    m_areas[TLCA_HSCROLL] = hbar;
    m_pVScroll->MoveWindow(&vbar, FALSE);
    m_pHScroll->MoveWindow(&hbar, FALSE);
    if (m_pHeader != nullptr && m_pHeader->GetSafeHwnd() != nullptr) m_pHeader->MoveWindow(&header, FALSE);
    m_layoutDone = false;
    ++m_layoutGeneration;
  }
}

void COVTreeListCtrl::GrowOverHiddenBars() {
  // A control placed in parent coordinates grows over the space of a bar whose
  // axis needs no scrolling (unless the bar's keep bit says no), and shrinks
  // back once the content no longer fits.
  const RECT& base = m_baseAreas[TLCA_CONTROL];
  const RECT& reserve = m_baseAreas[TLCA_RESERVE];
  const bool reserved = reserve.left || reserve.top || reserve.right || reserve.bottom;
  const RECT& items = m_baseAreas[TLCA_ITEMS];
  const RECT& vbar = m_baseAreas[TLCA_VSCROLL];
  const RECT& hbar = m_baseAreas[TLCA_HSCROLL];
  SIZE grow{0, 0};
  if ((m_style & TLCS_VSCROLL) && !::IsRectEmpty(&vbar) && (m_style2 & TLCS2_KEEPVSCROLL) == 0 &&
      m_content.cy <= items.bottom - items.top)
    grow.cx = reserved ? reserve.right : base.right - vbar.left - base.left;
  if ((m_style & TLCS_HSCROLL) && !::IsRectEmpty(&hbar) && (m_style2 & TLCS2_KEEPHSCROLL) == 0 &&
      m_content.cx <= items.right - items.left)
    grow.cy = reserved ? reserve.bottom : base.bottom - hbar.top - base.top;
  grow.cx = std::max(0L, static_cast<long>(grow.cx));
  grow.cy = std::max(0L, static_cast<long>(grow.cy));
  // An unchanged growth returns here; without this each fader update would make the layout stale
  // again.
  if (grow.cx == m_grown.cx && grow.cy == m_grown.cy) return;
  const bool growsX = grow.cx > m_grown.cx, growsY = grow.cy > m_grown.cy;
  m_grown = grow;
  // Areas are base plus growth, never the current area plus growth, so a growth of 0 restores the
  // original size exactly.
  m_areas[TLCA_CONTROL] = RECT{base.left, base.top, base.right + grow.cx, base.bottom + grow.cy};
  m_areas[TLCA_ITEMS] = RECT{items.left, items.top, items.right + grow.cx, items.bottom + grow.cy};
  RECT header = m_baseAreas[TLCA_HEADER];
  if (!::IsRectEmpty(&header)) header.right += grow.cx;
  m_areas[TLCA_HEADER] = header;
  if (m_hWnd != nullptr) PlaceWindow(m_areas[TLCA_CONTROL], true);
  if (m_pVFader != nullptr) m_pVFader->ShowWindow(grow.cx > 0 ? SW_HIDE : SW_SHOW);
  if (m_pHFader != nullptr) m_pHFader->ShowWindow(grow.cy > 0 ? SW_HIDE : SW_SHOW);
  m_layoutDone = false;
  ++m_layoutGeneration;
  // The axis whose bar was covered needs no scrolling.
  if (growsX) SetScrollY(0, FALSE);
  if (growsY) SetScrollX(0, FALSE);
}

void COVTreeListCtrl::UpdateFaders() {
  // Must come before the pages are read below, since growing changes the items area and may reset
  // the scroll position.
  if (m_style2 & TLCS2_PARENTCOORDS) GrowOverHiddenBars();
  auto update = [&](COV_Fader* fader, bool vertical) {
    if (fader == nullptr || fader->GetSafeHwnd() == nullptr) return;
    const int content = vertical ? m_content.cy : m_content.cx;
    const int page = vertical ? PageHeight() : PageWidth();
    // The vertical fader runs the other way: its value is range minus position. With content 1000
    // and page 300 the range is 700, so the top of the list is value 700 and the end is 0.
    // OnFaderChanged turns it back in the same way.
    const int range = std::max(content - page, 0);
    fader->SetRange(0, std::max(range, 1));  // a fader needs two distinct ends
    // While the user drags the thumb the fader keeps its own position.
    fader->SetValue(vertical ? range - m_target.y : m_target.x, false, false);
    RECT bar{};
    ::GetClientRect(fader->GetSafeHwnd(), &bar);
    const int length = vertical ? bar.bottom : bar.right;
    // The thumb shows the visible share of the content: a bar of 300 with page 300 and content
    // 1000 gives 90, or 30 percent. The product is formed in 64 bits because length times page
    // could overflow an int.
    int thumb = content > 0 ? static_cast<int>(static_cast<long long>(length) * page / content) : length;
    thumb = std::min(thumb, length);
    // For long content the share would shrink to almost nothing: 300 times 300 over 30000 is 3,
    // which becomes 15.
    if (thumb < 16) thumb = 15;
    if (length > 0) fader->SetThumbSizePercent(100.0f * static_cast<float>(thumb) / static_cast<float>(length));
    fader->SetPageSize(page);
    // Tests the true range, not the one raised to 1 above, so the thumb vanishes exactly when
    // there is nothing to scroll.
    if (m_style & TLCS_BIGROWS) fader->HideThumb(range == 0);
    ::InvalidateRect(fader->GetSafeHwnd(), nullptr, TRUE);
  };
  update(m_pVFader, true);
  update(m_pHFader, false);
}

// Takes the member by reference so that it ends up null and a later ApplyLayout can make a new
// fader.
void COVTreeListCtrl::DestroyFader(COV_Fader*& fader) {
  if (fader == nullptr) return;
  // The control stops listening before the window goes, so nothing the fader reports while being
  // destroyed reaches it through this listener.
  fader->COV_FaderListenerAccu::RemoveListener(static_cast<COV_FaderListener*>(this));
  if (fader->GetSafeHwnd() != nullptr) fader->DestroyWindow();
  delete fader;
  fader = nullptr;
}

void COVTreeListCtrl::OnFaderChanged(COV_Sender& sender, int value, int horizontal) {
  auto* fader = static_cast<COV_Fader*>(sender.GetSender());
  // The range is computed from m_content and the page height, which may be stale when the fader
  // reports.
  EnsureLayout();
  if (fader == m_pVFader && !horizontal) {
    const int range = std::max(static_cast<int>(m_content.cy) - PageHeight(), 0);
    SetScrollY(range - value, TRUE);
    // With row faders the items repaint only after the position moved a whole row.
    if ((m_style & TLCS_ROWFADER) && std::abs(m_target.y - m_faderRepaintY) < RowHeight(nullptr)) return;
    m_faderRepaintY = m_target.y;
  } else if (fader == m_pHFader) {
    SetScrollX(value, TRUE);
  }
  // With smooth scrolling the calls above moved only the goal, so one step is taken at once. 0.03
  // covers about 53 percent of the way: of 100 pixels, 52.
  if (m_style & TLCS_SMOOTHSCROLL) GlideStep(0.03);
}

bool COVTreeListCtrl::OnFaderMayPage(COV_Sender& sender, int step) {
  if (sender.GetSender() == m_pVFader) {
    // Paging is the control's own: the fader's value follows the new target.
    PageStep(step > 0 ? -1 : 1);
    UpdateFaders();
    return false;
  }
  return true;
}

bool COVTreeListCtrl::OnFaderWheel(COV_Sender&, WPARAM wParam, POINT point) {
  // The cast to short keeps the sign of the wheel delta: -120 arrives in the high word as 65416
  // and would otherwise count as a large positive turn.
  OnMouseWheel(static_cast<short>(HIWORD(wParam)), LOWORD(wParam), point, static_cast<DWORD>(::GetMessageTime()));
  return true;
}

void COVTreeListCtrl::OnFaderMouseButton(COV_Sender&, int, int) {
  // A click on a fader hands the focus to the control, so that keys go to the list and not to the
  // bar.
  if (m_hWnd != nullptr) ::SetFocus(m_hWnd);
}

// ---- scroll targets ----------------------------------------------------------------------

namespace {
// Limits a position to 0 through content minus page. With content 1000 and page 300, 900 becomes
// 700 and -20 becomes 0; content smaller than the page always gives 0.
int Clamp(int v, int content, int page) { return std::max(0, std::min(v, std::max(content - page, 0))); }
}  // namespace

// Finds the first item top at or below y and no more than a page away, else returns y unchanged.
// The result is never less than y: with tops at 0, 20 and 40, 25 gives 40, and 40 stays 40.
int COVTreeListCtrl::SnapY(int y) {
  const int page = PageHeight();
  if (m_viewMode == 0) {
    // The binary search relies on m_rows being sorted by top, which holds because DoLayout stacks
    // the rows downwards.
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), y, [](HTLITEM e, int v) { return e->rect.top < v; });
    if (it != m_rows.end() && (*it)->rect.top <= y + page) return (*it)->rect.top;
    return y;
  }
  // In the other modes m_rows lacks the cells, so the tree is walked in display order. A group's
  // children are searched only if the group row itself ends before the page does.
  TreeElement* root = m_store.Root();
  TreeElement* e = root->FirstChild();
  while (e != nullptr) {
    if (e->state & TLIS_VISIBLE) {
      if (e->rect.top >= y && e->rect.top <= y + page) return e->rect.top;
      if ((e->state & TLIS_EXPANDED) && e->children.count > 0 && e->rect.bottom < y + page) {
        e = e->FirstChild();
        continue;
      }
    }
    while (e != nullptr && e != root && e->NextSibling() == nullptr) e = e->parent;
    e = (e == nullptr || e == root) ? nullptr : e->NextSibling();
  }
  return y;
}

// Unlike SnapY this tests the right edge and returns the left one, so the result can lie to the
// left of x. Only shown top-level items count.
int COVTreeListCtrl::SnapX(int x) {
  const int page = PageWidth();
  for (TreeElement* e = m_store.Root()->FirstChild(); e != nullptr; e = e->NextSibling()) {
    if ((e->state & TLIS_VISIBLE) == 0) continue;
    if (e->rect.right >= x && e->rect.right <= x + page) return e->rect.left;
  }
  return x;
}

// Makes a position the displayed one. The header is a window of its own, so it has to be slid left
// by the same amount to keep its columns above their cells; a purely vertical move leaves it
// alone.
void COVTreeListCtrl::ApplyDisplayed(POINT shown) {
  const bool xChanged = shown.x != m_shown.x;
  m_shown = shown;
  Repaint();
  if (xChanged && (m_style & TLCS_HEADER) && m_pHeader != nullptr && m_pHeader->GetSafeHwnd() != nullptr) {
    RECT r = m_areas[TLCA_HEADER];
    r.left -= m_shown.x;
    ::SetWindowPos(m_pHeader->GetSafeHwnd(), nullptr, r.left, r.top, r.right - r.left + m_shown.x, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | (m_headerHidden ? 0 : SWP_SHOWWINDOW));
  }
}

// Sets the vertical goal and returns the one really reached, which clamping and snapping may have
// moved away from the request.
int COVTreeListCtrl::SetScrollY(int y, BOOL glide) {
  y = Clamp(y, m_content.cy, PageHeight());
  int snapped = y;
  const bool snapHorizontal = m_viewMode == 0 && m_flow == 2;
  // Snapping follows clamping, so the goal may pass content minus page by part of a row: rows of
  // 20, content 1000 and page 305 clamp to 695 and snap to 700.
  if ((m_style2 & TLCS2_NOVSNAP) == 0 && !snapHorizontal) snapped = SnapY(y);
  POINT target = m_target;
  target.y = snapped;
  if ((m_style2 & TLCS2_NOVSNAP) == 0 && snapHorizontal) target.x = SnapX(target.x);
  const bool snapMoved = target.y != y || target.x != m_target.x;
  m_target = target;
  bool displayedChanged = false;
  // Gliding needs both the caller's wish and TLCS_SMOOTHSCROLL. Without either, the shown position
  // jumps to the goal here; with both, GlideStep has to bring it there.
  if (!glide || (m_style & TLCS_SMOOTHSCROLL) == 0) {
    displayedChanged = m_shown.x != m_target.x || m_shown.y != m_target.y;
    if (displayedChanged) ApplyDisplayed(m_target);
  }
  if (snapMoved || displayedChanged) {
    m_scrollBarsDone = false;
    if (m_style2 & TLCS2_SCROLLNOTIFY) {
      // Sent after m_target and m_shown are stored, so a handler that asks the control for its
      // position already finds the new one.
      TLCSCROLLINFO info{m_target.x, m_target.y};
      Notify(TLCN_SCROLLED, reinterpret_cast<LPARAM>(&info));
    }
  }
  return m_target.y;
}

int COVTreeListCtrl::SetScrollX(int x, BOOL glide) {
  x = Clamp(x, m_content.cx, PageWidth());
  POINT target = m_target;
  target.x = x;
  const bool snapHorizontal = m_viewMode == 0 && m_flow == 2;
  if ((m_style2 & TLCS2_NOHSNAP) == 0) {
    if (snapHorizontal)
      target.x = SnapX(x);
    else
      target.y = SnapY(target.y);
  }
  const bool snapMoved = target.x != x || target.y != m_target.y;
  m_target = target;
  bool displayedChanged = false;
  if (!glide || (m_style & TLCS_SMOOTHSCROLL) == 0) {
    displayedChanged = m_shown.x != m_target.x || m_shown.y != m_target.y;
    if (displayedChanged) ApplyDisplayed(m_target);
  }
  if (snapMoved || displayedChanged) {
    m_scrollBarsDone = false;
    if (m_style2 & TLCS2_SCROLLNOTIFY) {
      TLCSCROLLINFO info{m_target.x, m_target.y};
      Notify(TLCN_SCROLLED, reinterpret_cast<LPARAM>(&info));
    }
  }
  return m_target.x;
}

// Moves the shown position towards the goal by a share that depends on elapsed time, so two short
// steps cover about as much as one long one, and the movement slows down near the end.
void COVTreeListCtrl::GlideStep(double dt) {
  const double factor = 1.0 - std::exp(-25.0 * dt);
  auto step = [&](LONG shown, LONG target) -> LONG {
    const LONG d = target - shown;
    if (d == 0) return shown;
    LONG move = static_cast<LONG>(static_cast<double>(d) * factor);
    // Truncation turns small distances into 0; at least one pixel is taken so that the glide
    // reaches its goal instead of stopping just short of it.
    if (move == 0) move = d > 0 ? 1 : -1;
    if (std::abs(move) > std::abs(d)) move = d;
    return shown + move;
  };
  ApplyDisplayed(POINT{step(m_shown.x, m_target.x), step(m_shown.y, m_target.y)});
}

void COVTreeListCtrl::LineStep(bool vertical, int direction) {
  EnsureLayout();
  if (vertical) {
    // In mode 1 each flow wraps at one page edge, so only the other axis takes line steps: flow 2
    // sideways, flow 1 up and down.
    if (m_viewMode == 1 && m_flow == 2) return;
    int delta = 0;
    if (m_style2 & TLCS2_NOVSNAP) {
      delta = PageHeight() / 6;
    } else if (direction > 0) {
      HTLITEM first = GetFirstVisibleItem();
      // Going down moves by the height of the first visible row, which puts the next row at the
      // top. Going up must use the row before it, since heights can differ.
      delta = first != nullptr ? first->rect.bottom - first->rect.top : 0;
    } else {
      // The last item above the view: the row before the first visible one.
      HTLITEM first = GetFirstVisibleItem();
      HTLITEM above = nullptr;
      if (m_viewMode == 0) {
        auto it = std::find(m_rows.begin(), m_rows.end(), first);
        // No visible row means the view lies past the rows, so the last one is taken. If the first
        // visible row is also the first of all, nothing lies above and the step is 0.
        if (first == nullptr && !m_rows.empty()) above = m_rows.back();
        else if (it != m_rows.begin() && it != m_rows.end()) above = *(it - 1);
      } else {
        above = first != nullptr ? GetPrevVisibleItem(first) : nullptr;
      }
      delta = above != nullptr ? above->rect.bottom - above->rect.top : 0;
    }
    SetScrollY(m_target.y + direction * delta, TRUE);
    return;
  }
  if (m_viewMode == 1 && m_flow == 1) return;
  if (m_viewMode == 1) {
    SetScrollX(m_target.x + direction * m_iconCell.cx, TRUE);
    return;
  }
  // With a header, sideways steps go from column edge to column edge.
  if ((m_style & TLCS_HEADER) && (m_style2 & TLCS2_NOHSNAP) == 0 && m_pHeader != nullptr &&
      m_pHeader->GetSafeHwnd() != nullptr) {
    const int columns = m_pHeader->GetItemCount();
    const int headerWidth = m_areas[TLCA_HEADER].right - m_areas[TLCA_HEADER].left;
    std::vector<int> edges;
    int x = 0;
    edges.push_back(0);
    for (int i = 1; i <= columns; ++i) edges.push_back(x = GetColumnsRight(i) - m_areas[TLCA_HEADER].left);
    if (direction > 0) {
      // Going right brings the next cut-off column edge to the right side. With edges 0, 100, 250
      // and 400, a header 200 wide and x at 0, the first edge past 200 is 250, so x becomes 50.
      // With no edge further right the view stays.
      const int viewRight = m_target.x + headerWidth;
      for (int e : edges)
        if (e > viewRight) {
          SetScrollX(m_target.x + (e - viewRight), TRUE);
          return;
        }
    } else {
      // Going left takes the last edge before x, so from 150 the view goes to 100. Both searches
      // need the edges in ascending order.
      int best = -1;
      for (int e : edges)
        if (e < m_target.x) best = e;
      if (best >= 0) SetScrollX(best, TRUE);
    }
    return;
  }
  const int page = PageWidth();
  // Half of the hidden width, but at most half a page: with page 300, content 1000 gives 150 and
  // content 400 gives 50.
  const int delta = std::min(std::abs(static_cast<int>(m_content.cx) - page) / 2, page / 2);
  SetScrollX(m_target.x + direction * delta, TRUE);
}

void COVTreeListCtrl::PageStep(int direction) {
  EnsureLayout();
  const int page = PageHeight();
  int y = m_target.y;
  if (m_viewMode == 1) {
    // Whole cell lines that fit the page, at least one: page 250 with cells 80 high moves by 240,
    // so no line is skipped.
    const int rows = m_iconCell.cy > 0 ? std::max(1, page / static_cast<int>(m_iconCell.cy)) : 1;
    y += direction * rows * static_cast<int>(std::max(1L, static_cast<long>(m_iconCell.cy)));
  } else if (direction > 0) {
    HTLITEM first = GetFirstVisibleItem();
    int found = -1;
    for (HTLITEM e = first; e != nullptr; e = GetNextVisibleItem(e))
      if (e->rect.bottom >= m_target.y + page) {
        // One pixel above the row that reaches the page end, so that snapping lands on its top.
        // With rows of 20, page 90 and y at 0, row 80 to 100 qualifies, y becomes 79 and snaps to
        // 80: the cut-off row is now first.
        found = e->rect.top - 1;
        break;
      }
    y = found >= 0 ? found : static_cast<int>(m_content.cy) - page;
    y = std::min(y, static_cast<int>(m_content.cy) - page);
  } else {
    HTLITEM first = GetFirstVisibleItem();
    int found = 0;
    for (HTLITEM e = first ? GetPrevVisibleItem(first) : nullptr; e != nullptr; e = GetPrevVisibleItem(e))
      if (e->rect.top <= m_target.y - page) {
        // Going up, the last pixel of the row a page back snaps to the top of the row after it.
        // From y 200 with page 90, row 100 to 120 is found, and 119 snaps to 120.
        found = e->rect.bottom - 1;
        break;
      }
    y = found;
  }
  SetScrollY(y, TRUE);
  // Sets the native thumb at once from the goal really reached, without waiting for the next
  // UpdateScrollBars.
  if ((m_style & TLCS_WINSCROLLBARS) && m_pVScroll != nullptr) m_pVScroll->SetScrollPos(m_target.y, TRUE);
}

// Scrolls as little as needed to show an item. The result tells whether the goal moved, not
// whether the item is visible: it is false for an item already in view as well as for an invalid
// one.
bool COVTreeListCtrl::EnsureVisible(HTLITEM item, BOOL glide) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return false;
  }
  // An item under a collapsed ancestor is given no place, so the ancestors are opened first, and
  // only the layout after that yields a rectangle to scroll to.
  for (TreeElement* p = m_store.Parent(item); p != nullptr; p = m_store.Parent(p))
    if ((p->state & TLIS_EXPANDED) == 0) ExpandEx(p, 2, FALSE);
  EnsureLayout();
  const RECT r = item->rect;
  const int page = PageHeight();
  long y = m_target.y, x = m_target.x;
  const int step = (m_style & TLCS_BIGROWS) ? RowHeight(nullptr) : static_cast<int>(r.bottom - r.top);
  if (step > 0) {
    // Whole steps: as many as bring the bottom, then the top, into the page.
    if (r.bottom > y + page) y += ((r.bottom - (y + page)) + step - 1) / step * step;
    if (r.top < y) y -= ((y - r.top) + step - 1) / step * step;
  } else {
    // A row of height 0 cannot be stepped to: go straight to its top.
    if (r.top < y || r.top > y + page) y = r.top;
  }
  if (!(m_viewMode == 0 && m_flow == 1) && r.right > r.left) {
    const int pageW = PageWidth();
    // The right edge is handled first and the left one last, so an item wider than the page shows
    // its beginning.
    if (r.right > x + pageW) x = r.right - pageW;
    if (r.left < x) x = r.left;
  }
  const POINT before = m_target;
  SetScrollY(static_cast<int>(y), glide);
  SetScrollX(static_cast<int>(x), glide);
  return before.x != m_target.x || before.y != m_target.y;
}

// Lets the owner paint the whole control twice into a memory bitmap and cuts out the bar parts.
// Images are stored as bar (0 vertical, 1 horizontal) by painting (0 normal, 1 pressed), the order
// in which ApplyLayout reads them.
void COVTreeListCtrl::CaptureOwnerBarImages() {
  const RECT& ctrl = m_areas[TLCA_CONTROL];
  const int w = ctrl.right - ctrl.left, h = ctrl.bottom - ctrl.top;
  const RECT bars[2] = {m_areas[TLCA_VSCROLL], m_areas[TLCA_HSCROLL]};
  auto usable = [](const RECT& r) { return r.right - r.left >= 1 && r.bottom - r.top >= 1; };
  if (w <= 0 || h <= 0 || (!usable(bars[0]) && !usable(bars[1]))) return;
  HDC screen = ::GetDC(nullptr);
  HDC dc = ::CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = ::CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = ::SelectObject(dc, bmp);
  // Both paintings share one bitmap, so whatever the owner leaves unpainted the second time still
  // shows the first.
  for (int stage = 0; stage < 2; ++stage) {
    // The whole control, clipped to the bars: stage 1 normal, stage 4 pressed.
    HRGN clip = ::CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : bars)
      if (usable(r)) {
        HRGN part = ::CreateRectRgnIndirect(&r);
        ::CombineRgn(clip, clip, part, RGN_OR);
        ::DeleteObject(part);
      }
    ::SelectClipRgn(dc, clip);
    ::DeleteObject(clip);
    TLCDRAWINFO info{};
    info.size = sizeof info;
    info.dc = dc;
    info.rect = RECT{0, 0, w, h};
    info.flags = stage == 0 ? 1 : 4;
    Notify(TLCN_DRAWBACKGROUND, reinterpret_cast<LPARAM>(&info));
    ::SelectClipRgn(dc, nullptr);
    ::GdiFlush();
    COV_DIB whole;
    ::SelectObject(dc, old);
    // The bitmap is taken out of the DC before it is read and selected again afterwards for the
    // next painting, since GDI expects a bitmap that is being read not to be selected in a DC.
    whole.LoadFromBitmap(bmp);
    old = ::SelectObject(dc, bmp);
    for (int bar = 0; bar < 2; ++bar) {
      if (!usable(bars[bar])) continue;
      auto image = std::make_unique<COV_DIB>();
      if (image->CopyFrom(whole, bars[bar])) m_barImages[bar][stage] = std::move(image);
    }
  }
  ::SelectObject(dc, old);
  ::DeleteObject(bmp);
  ::DeleteDC(dc);
  ::ReleaseDC(nullptr, screen);
}

// The window goes to the control area. Owners hand the area over at 0, 0
// (the stored areas double as client coordinates) and put the window on
// their own place; when the window was moved by someone else since the
// control last placed it, that move is kept as an offset, so that a layout
// or a grown bar does not pull the control to the parent's corner, away
// from where its rows are clicked.
void COVTreeListCtrl::PlaceWindow(const RECT& area, bool parentCoords) {
  RECT now{};
  ::GetWindowRect(m_hWnd, &now);
  // GetWindowRect gives screen coordinates, while a child window is placed in those of its parent;
  // the comparison with m_placedAt needs the latter.
  if (HWND parent = ::GetParent(m_hWnd)) ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&now), 2);
  // The first call has no earlier place to compare with. Afterwards, a control placed for area 0,
  // 0 and found at 50, 30 gets the offset 50, 30. It is measured from the area asked for, not from
  // the last place, so repeated moves do not add up.
  if (m_placed && (now.left != m_placedAt.x || now.top != m_placedAt.y))
    m_ownerOffset = POINT{now.left - m_placedFor.x, now.top - m_placedFor.y};
  const int x = area.left + m_ownerOffset.x, y = area.top + m_ownerOffset.y;
  if (parentCoords)
    ::SetWindowPos(m_hWnd, nullptr, x, y, area.right - area.left, area.bottom - area.top,
                   SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER);
  else
    ::MoveWindow(m_hWnd, x, y, area.right - area.left, area.bottom - area.top, TRUE);
  m_placed = true;
  m_placedAt = POINT{x, y};
  m_placedFor = POINT{area.left, area.top};
}

// Puts the window, backgrounds, bars and header into the current areas and ends by requesting a
// layout. It can run repeatedly: images and faders that exist are kept and only adjusted.
void COVTreeListCtrl::ApplyLayout() {
  if (m_hWnd == nullptr) return;
  const RECT& ctrl = m_areas[TLCA_CONTROL];
  PlaceWindow(ctrl, (m_style2 & TLCS2_PARENTCOORDS) != 0);
  const int w = ctrl.right - ctrl.left, h = ctrl.bottom - ctrl.top;
  // A path that fails to load gets a plain image of the control's size, so the next call finds it
  // filled and does not try the file again. With an empty path the image stays empty and the
  // faders get none from it.
  if (!m_bitmapPath1.empty() && m_bkNormal->IsEmpty() && !m_bkNormal->LoadFromFile(m_bitmapPath1.c_str(), 6))
    m_bkNormal->Create(w, h, 24, 0);
  if (!m_bitmapPath2.empty() && m_bkPressed->IsEmpty() && !m_bkPressed->LoadFromFile(m_bitmapPath2.c_str(), 6))
    m_bkPressed->Create(w, h, 24, 0x3264C8);
  // The owner paints only while a requested fader is still missing, and before the faders are set
  // up below, because they take their images from this result.
  if ((m_style & TLCS_OWNERBACKGROUND) && (m_style & TLCS_WINSCROLLBARS) == 0 &&
      (((m_style & TLCS_VSCROLL) && m_pVFader == nullptr) || ((m_style & TLCS_HSCROLL) && m_pHFader == nullptr)))
    CaptureOwnerBarImages();
  if (m_style & TLCS_WINSCROLLBARS) {
    if (m_pVScroll) m_pVScroll->MoveWindow(&m_areas[TLCA_VSCROLL], TRUE);
    if (m_pHScroll) m_pHScroll->MoveWindow(&m_areas[TLCA_HSCROLL], TRUE);
  } else {
    // Skinned faders for the bars the style asks for, made once each.
    auto make = [&](COV_Fader*& fader, bool vertical) {
      const DWORD bit = vertical ? TLCS_VSCROLL : TLCS_HSCROLL;
      const RECT& area = m_areas[vertical ? TLCA_VSCROLL : TLCA_HSCROLL];
      if ((m_style & bit) == 0) {
        DestroyFader(fader);
        return;
      }
      if (fader == nullptr) {
        fader = new COV_Fader;
        if (!fader->Create(L"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, CRect(area), this, vertical ? 1006 : 1007)) {
          delete fader;
          // Reset to null so that the other methods, which test for it, treat the bar as absent;
          // the next ApplyLayout tries again.
          fader = nullptr;
          return;
        }
        fader->COV_FaderListenerAccu::AddListener(static_cast<COV_FaderListener*>(this), 0);
      }
      // m_faderStyle holds two words per bar: the first pair for the vertical one, the second for
      // the horizontal one.
      const DWORD* words = &m_faderStyle[vertical ? 0 : 2];
      fader->SetFlags(words[0] | 0x100000, words[1]);
      // Background and thumb: the bar's part of the owner's two paintings, else of
      // the control's normal and pressed background images.
      const auto& captured = m_barImages[vertical ? 0 : 1];
      if ((m_style & TLCS_OWNERBACKGROUND) && captured[0] && !captured[0]->IsEmpty()) {
        // A captured image is already cut to the bar and needs no rectangle, whereas the
        // control-wide background below is passed with the bar's area to pick out its part.
        fader->SetBitmap(0, captured[0].get(), nullptr);
        if (captured[1] && !captured[1]->IsEmpty()) fader->SetBitmap(2, captured[1].get(), nullptr);
      } else if (!m_bkNormal->IsEmpty()) {
        fader->SetBitmap(0, m_bkNormal.get(), &area);
        if (!m_bkPressed->IsEmpty()) fader->SetBitmap(2, m_bkPressed.get(), &area);
      }
      if (vertical)
        fader->SetThumbSize(area.right - area.left, 10);
      else
        fader->SetThumbSize(10, area.bottom - area.top);
      fader->MoveWindow(&area, TRUE);
      ::SetWindowPos(fader->GetSafeHwnd(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    };
    const RECT& v = m_areas[TLCA_VSCROLL];
    const RECT& h = m_areas[TLCA_HSCROLL];
    // An existing fader is visited even when its area is empty, so that a style bit taken away
    // still destroys it; a new one is not made for an empty area.
    if (!::IsRectEmpty(&v) || m_pVFader != nullptr) make(m_pVFader, true);
    if (!::IsRectEmpty(&h) || m_pHFader != nullptr) make(m_pHFader, false);
  }
  if (m_pHeader != nullptr && m_pHeader->GetSafeHwnd() != nullptr) {
    RECT r = m_areas[TLCA_HEADER];
    // Keeps the header at the current scroll offset; placing it at the plain area would shift the
    // columns against the cells until the next sideways scroll.
    r.left -= m_shown.x;
    m_pHeader->MoveWindow(&r, TRUE);
  }
  RequestLayout();
}
