// Mouse, keyboard, selection and dragging of the tree-list control.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/mfc/AfxWin.h"
#include "platform/win32/user/Input.h"
#include "skin/treelist/TreeListCtrl.h"

namespace {
// SetTimer and the KillTimer calls below must use the same id, or a held scroll button would go on
// repeating.
constexpr UINT_PTR kTimerScrollRepeat = 2;

// Key messages carry no modifier flags, so the MK_ bits of mouse messages are rebuilt here.
// GetKeyState is negative while a key is down.
UINT KeysNow() {
  UINT keys = 0;
  if (::GetKeyState(VK_SHIFT) < 0) keys |= MK_SHIFT;
  if (::GetKeyState(VK_CONTROL) < 0) keys |= MK_CONTROL;
  return keys;
}
}  // namespace

// ==== selection ================================================================================

void COVTreeListCtrl::ClearSelection() {
  // Changes the state bits alone: reporting, repainting and rebuilding the drag record are left to
  // the callers.
  for (TreeElement* e = m_store.Root()->FirstChild(); e != nullptr; e = m_store.NextPreOrder(e, false))
    e->state &= ~TLIS_SELECTED;
}

// Selects one item and reports TLCN_SELCHANGED with 1, even if the item was selected before. The
// other values used in this file are 2 and 4 for the left and right mouse button and 8 for the
// rubber band.
BOOL COVTreeListCtrl::SelectItemEx(HTLITEM item, bool extend) {
  if (!IsRealItem(item)) {
    m_store.Errors().Record(TLC_E_POINTER);
    return 0;
  }
  // Extending needs both the flag and TLCS_MULTISELECT; with either missing the old selection goes
  // first.
  if (!((m_style & TLCS_MULTISELECT) && extend)) ClearSelection();
  item->state |= TLIS_SELECTED;
  if ((m_style & TLCS_NODRAG) == 0) RebuildDragRecord();
  Repaint();
  Notify(TLCN_SELCHANGED, 1);
  return 1;
}

// Runs on the press and again on the left release. A plain press on an unselected item selects
// just that item. A plain press on a selected item leaves a multiple selection alone, and the
// release then reduces it to the item. A Ctrl press flips the item and the Ctrl release changes
// nothing.
void COVTreeListCtrl::MouseSelect(HTLITEM item, UINT keys, bool left, bool press) {
  if (!IsRealItem(item)) return;
  const bool multi = (m_style & TLCS_MULTISELECT) != 0;
  const bool ctrl = (keys & MK_CONTROL) != 0, shift = (keys & MK_SHIFT) != 0;
  // Read before ClearSelection can wipe the bit, because the decisions further down depend on the
  // state at entry.
  const bool wasSelected = (item->state & TLIS_SELECTED) != 0;
  if (!(multi && (ctrl || shift))) {
    // A press on a selected item keeps the selection, so that it can be dragged.
    if ((press && !wasSelected) || (!press && left)) ClearSelection();
  }
  if (press && multi && shift) {
    HTLITEM first = GetSelectedItem();
    if (first != nullptr && first != item) {
      ClearSelection();
      // From whichever comes first in display order to the other.
      const int a = m_store.IndexOf(first), b = m_store.IndexOf(item);
      // With the first selected item at index 5 and the clicked one at index 2, the walk runs from
      // the clicked item down to the other, since GetNextVisibleItem only goes forwards.
      HTLITEM from = a <= b ? first : item, to = a <= b ? item : first;
      for (HTLITEM e = from; e != nullptr; e = GetNextVisibleItem(e)) {
        e->state |= TLIS_SELECTED;
        if (e == to) break;
      }
    }
  }
  if (press) {
    // With TLCS_TOGGLESELECT a plain press on a selected item clears it; the release then finds it
    // unselected and does not select it again.
    if (!wasSelected)
      item->state |= TLIS_SELECTED;
    else if (ctrl || (m_style & TLCS_TOGGLESELECT))
      item->state &= ~TLIS_SELECTED;
  } else if (left && wasSelected) {
    item->state |= TLIS_SELECTED;
  }
  // Sent on each call with a real item, whether or not the selection changed, so a left click on
  // an item can report twice.
  Notify(TLCN_SELCHANGED, left ? 2 : 4);
}

// ==== mouse ====================================================================================

int COVTreeListCtrl::HotPartAt(POINT pt) {
  // The part numbers are the ones ScrollButtonStep takes and TLCN_SCROLLBUTTON reports; 1 stands
  // for no scroll button.
  const struct {
    int kind, part;
  } parts[] = {{TLCA_BUTTONUP, 2}, {TLCA_BUTTONDOWN, 4}, {TLCA_BUTTONLEFT, 8}, {TLCA_BUTTONRIGHT, 16}};
  for (const auto& p : parts)
    if (!::IsRectEmpty(&m_areas[p.kind]) && ::PtInRect(&m_areas[p.kind], pt)) return p.part;
  return 1;
}

void COVTreeListCtrl::ScrollButtonStep(int part, bool notify) {
  switch (part) {
    case 2: LineStep(true, -1); break;
    case 4: LineStep(true, 1); break;
    case 8: LineStep(false, -1); break;
    case 16: LineStep(false, 1); break;
    // Returning here keeps part 1 from being reported as a button.
    default: return;
  }
  if (notify) Notify(TLCN_SCROLLBUTTON, part);
}

void COVTreeListCtrl::DispatchMouse(TLCMOUSEINFO& info, DWORD time) {
  // The receiver gets the record itself, and position and kind are read only afterwards, so its
  // changes to them take effect. A kind not listed below makes the control do nothing further with
  // the event.
  if (m_style2 & TLCS2_MOUSENOTIFY) Notify(TLCN_MOUSEEVENT, reinterpret_cast<LPARAM>(&info));
  const POINT pt{info.x, info.y};
  switch (info.kind) {
    case 1: OnMouseMove(info.keyFlags, pt, false); break;
    case 2: OnMouseMove(info.keyFlags, pt, true); break;
    case 4: OnLButtonDown(info.keyFlags, pt); break;
    case 8: OnLButtonUp(info.keyFlags, pt); break;
    case 16: OnLButtonDblClk(info.keyFlags, pt); break;
    case 32: {
      HTLITEM item = HitTest(pt.x, pt.y);
      // Selection and drag record are brought up to date before the notification, so its receiver
      // already sees the state after the right click. MouseSelect ignores a null item.
      if ((m_style & TLCS_NOMOUSESELECT) == 0) MouseSelect(item, info.keyFlags, false, true);
      RebuildDragRecord();
      Repaint();
      NotifyItem(TLCN_RBUTTONDOWN, item, &pt, 0, 0, 0);
      break;
    }
    case 64:
      Repaint();
      NotifyItem(TLCN_RBUTTONUP, HitTest(pt.x, pt.y), &pt, 0, 0, 0);
      break;
    case 128:
      NotifyItem(TLCN_RBUTTONDBLCLK, HitTest(pt.x, pt.y), &pt, 0, 0, 0);
      break;
    case 256: {
      // The point is passed on unconverted and ends up in WindowFromPoint, so a wheel event has to
      // carry screen coordinates, unlike the other kinds.
      POINT screen = pt;
      OnMouseWheel(info.wheelDelta, info.keyFlags, screen, time);
      break;
    }
    default:
      break;
  }
  // Stored last: while the handlers above run, both fields still describe the preceding event.
  m_lastKeys = info.keyFlags;
  m_lastPoint = pt;
}

// With a page of 100, the item at 200 to 220 and rows of 20 below it, rows are accepted up to
// bottom 300. If the scroll target is 150, 300 lies below 250 and the target becomes 200, which
// puts the item at the top edge. The view never moves upwards here.
void COVTreeListCtrl::ScrollBelowExpanded(HTLITEM item) {
  // As many rows of the opened item as fit in one page come into view below it.
  EnsureLayout();
  if ((item->state & TLIS_EXPANDED) == 0) return;
  const int page = PageHeight();
  HTLITEM last = item;
  // The first row that is not deeper than the item ends its subtree.
  for (HTLITEM e = GetNextVisibleItem(item); e != nullptr && m_store.Level(e) > m_store.Level(item);
       e = GetNextVisibleItem(e)) {
    if (e->rect.bottom - item->rect.top > page) break;
    last = e;
  }
  if (last->rect.bottom > m_target.y + page) SetScrollY(last->rect.bottom - page, TRUE);
}

// Clears one check bit whenever it sets the other, so the two exclude each other. The callers in
// this file first test that one of them is set; an item without either would become checked.
void COVTreeListCtrl::FlipCheck(HTLITEM item) {
  if (item->state & TLIS_CHECKED)
    item->state = (item->state & ~TLIS_CHECKED) | TLIS_UNCHECKED;
  else
    item->state = (item->state & ~TLIS_UNCHECKED) | TLIS_CHECKED;
  if (m_hWnd != nullptr) ::InvalidateRect(m_hWnd, &m_areas[TLCA_ITEMS], TRUE);
  NotifyItem(TLCN_CHECKCHANGED, item, nullptr, 0, 0, 0);
}

void COVTreeListCtrl::OnLButtonDown(UINT keys, POINT pt) {
  // A scroll button takes the press before any item. m_buttonDown stays false, so the release
  // neither drops nor selects; it just stops the repeat timer started here with a first delay of
  // 600 ms.
  if (m_hotPart != 1) {
    m_hotPressed = true;
    ScrollButtonStep(m_hotPart, true);
    m_repeatCount = 0;
    if (m_hWnd) ::SetTimer(m_hWnd, kTimerScrollRepeat, 600, nullptr);
    return;
  }
  HTLITEM item = HitTest(pt.x, pt.y);
  m_pressedItem = item;
  const RECT& items = m_areas[TLCA_ITEMS];
  if ((m_style & TLCS_RUBBERBAND) && item == nullptr && ::PtInRect(&items, pt)) {
    m_bandActive = true;
    // The band is kept in content coordinates so that its anchor stays on the same content when
    // the view scrolls: x 30 with the area at 10 and 100 scrolled away gives 120.
    m_bandAnchor = m_bandCorner = POINT{pt.x - items.left + m_shown.x, pt.y - items.top + m_shown.y};
  }
  if (item != nullptr) {
    // The reverse conversion, from content to client: 120 becomes 30 again.
    const int left = item->rect.left - m_shown.x + items.left;
    const int top = item->rect.top - m_shown.y + items.top;
    const int h = item->rect.bottom - item->rect.top;
    const bool inRow = pt.y >= top && pt.y < top + h;
    if ((m_style & TLCS_HASBUTTONS) && inRow && pt.x >= left && pt.x < left + m_buttonWidth &&
        HasChildrenForDisplay(item)) {
      // Returning before selection and m_buttonDown means that opening an item neither selects it
      // nor starts a drag.
      Expand(item, 3);
      ScrollBelowExpanded(item);
      return;
    }
    // The check box follows the button column, which is reserved for lines as well as for buttons.
    // With left at 30 and a width of 16 it covers x 46 to 61.
    const int checkLeft = left + ((m_style & (TLCS_HASBUTTONS | TLCS_HASLINES)) ? m_buttonWidth : 0);
    if ((m_style & TLCS_CHECKBOXES) && (item->state & (TLIS_CHECKED | TLIS_UNCHECKED)) && inRow &&
        pt.x >= checkLeft && pt.x < checkLeft + m_buttonWidth) {
      Notify(TLCN_BEFORECHECK, 0);
      // Read after TLCN_BEFORECHECK, so a value set while that notification runs decides this
      // click.
      if (m_checkClickToggles) FlipCheck(item);
      return;
    }
    if ((m_style & TLCS_NOMOUSESELECT) == 0) MouseSelect(item, keys, true, true);
    // Must follow the selection and precede the test of m_drag.movable below.
    RebuildDragRecord();
  }
  m_buttonDown = true;
  m_dragMoved = false;
  m_dragPossible = m_drag.movable || (m_style2 & TLCS2_EXTERNALDRAG) != 0;
  NotifyItem(TLCN_LBUTTONDOWN, item, &pt, 0, 0, 0);
  Repaint();
}

void COVTreeListCtrl::OnLButtonUp(UINT keys, POINT pt) {
  if (m_hotPressed) {
    m_hotPressed = false;
    if (m_hWnd) ::KillTimer(m_hWnd, kTimerScrollRepeat);
    Repaint(true);
    return;
  }
  // A release counts only if OnLButtonDown got to its end; presses used up by an expand button or
  // check box stop here.
  if (!m_buttonDown) return;
  m_buttonDown = false;
  m_dragPossible = false;
  ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
  if ((m_style & TLCS_RUBBERBAND) && m_bandActive) {
    EndRubberBand(pt);
    return;
  }
  // After a move inside the control there is no TLCN_LBUTTONUP, and a multiple selection is not
  // reduced to one item.
  if (Drop(keys, pt)) return;
  Repaint(pt.y < m_areas[TLCA_ITEMS].top);
  m_drag.hdr.count = 0;
  HTLITEM item = HitTest(pt.x, pt.y);
  NotifyItem(TLCN_LBUTTONUP, item, &pt, 0, 0, 0);
  // Unlike on the press, selection comes after the notification, whose receiver still sees the
  // whole multiple selection.
  if ((m_style & TLCS_NOMOUSESELECT) == 0) MouseSelect(item, keys, true, false);
}

void COVTreeListCtrl::OnLButtonDblClk(UINT keys, POINT pt) {
  (void)keys;
  HTLITEM item = HitTest(pt.x, pt.y);
  if (item != nullptr && (m_viewMode == 0 || m_viewMode == 3)) {
    if (HasChildrenForDisplay(item)) {
      Expand(item, 3);
      ScrollBelowExpanded(item);
    }
  } else if (item == nullptr && m_hotPart != 1) {
    // Windows can send a double click in place of the second press, so it counts as one more step
    // of the scroll button. No repeat timer is started.
    m_hotPressed = true;
    ScrollButtonStep(m_hotPart, true);
    m_hotPressed = false;
  }
  NotifyItem(TLCN_LBUTTONDBLCLK, item, &pt, 1, 0, 0);
}

void COVTreeListCtrl::OnMouseMove(UINT keys, POINT pt, bool leave) {
  const int part = leave ? 1 : HotPartAt(pt);
  // Sliding off a held scroll button ends the repeat, and sliding back does not resume it; that
  // takes a new press.
  if (part != m_hotPart) {
    if (m_hotPressed) {
      m_hotPressed = false;
      if (m_hWnd) ::KillTimer(m_hWnd, kTimerScrollRepeat);
    }
    m_hotPart = part;
    Repaint(true);
  }
  if (m_hotPressed) return;
  if (!m_buttonDown) {
    HTLITEM item = leave ? nullptr : HitTest(pt.x, pt.y);
    if (item != m_hoverItem) {
      // Data 0 tells the receiver that a hover has ended. It is sent before the item and its ticks
      // are overwritten, because both are needed for the test.
      if (m_hoverEnabled && m_hoverItem != nullptr && m_hoverTicks >= m_hoverDelayTicks) Notify(TLCN_HOVER, 0);
      m_hoverItem = item;
      m_hoverTicks = 0;
    }
  } else if (m_bandActive) {
    ExtendRubberBand(pt);
  } else {
    DragStep(keys, pt);
  }
  POINT screen = pt;
  if (m_hWnd) ::ClientToScreen(m_hWnd, &screen);
  // Comes after DragStep, so a cursor returned here replaces the one chosen for the drag; 0 leaves
  // the cursor alone.
  const LRESULT cursor = Notify(TLCN_SETCURSOR, reinterpret_cast<LPARAM>(&screen));
  if (cursor != 0) ::SetCursor(reinterpret_cast<HCURSOR>(cursor));
}

void COVTreeListCtrl::DragStep(UINT keys, POINT pt) {
  const RECT& items = m_areas[TLCA_ITEMS];
  const bool overPressed = (m_style2 & TLCS2_NODRAGOVERSELF) && m_pressedItem != nullptr &&
                           HitTest(pt.x, pt.y) == m_pressedItem;
  // Covers more than leaving the area: unmovable items or a held Shift or Ctrl also hand the drag
  // to the owner through TLCN_DRAGOVER instead of placing a marker. Drop makes the same test, so
  // the two must change together.
  const bool leaving = !::PtInRect(&items, pt) || !m_drag.movable || (keys & (MK_SHIFT | MK_CONTROL)) != 0;
  if (leaving) {
    if ((m_style & TLCS_NODRAG) == 0) {
      POINT screen = pt;
      if (m_hWnd) ::ClientToScreen(m_hWnd, &screen);
      m_drag.hdr.x = screen.x;
      m_drag.hdr.y = screen.y;
      if (!overPressed) {
        const LRESULT cursor = Notify(TLCN_DRAGOVER, reinterpret_cast<LPARAM>(&m_drag));
        if (m_style & TLCS_OWNERCURSOR) {
          if (cursor != 0) ::SetCursor(reinterpret_cast<HCURSOR>(cursor));
        } else {
          ::SetCursor(m_notifyMessage != 0 ? m_dropCursor : m_noDropCursor);
        }
      }
    }
    m_dragMoved = true;
    return;
  }
  if (overPressed) return;
  EnsureLayout();
  POINT c{pt.x - items.left + m_shown.x, pt.y - items.top + m_shown.y};
  const int rowH = RowHeight(nullptr);
  const bool cells = (m_style & (TLCS_CELLMOVE | TLCS_CELLMARKER)) != 0;
  // Half a row is added so that the target changes in the middle of a row. With rows of 20, y 10
  // gives (20 - 1) / 20 = 0 and y 11 gives (21 - 1) / 20 = 1. The dragged items go in before the
  // target.
  if (!cells) c.y += rowH / 2;
  m_drag.markerDrawn = FALSE;
  HTLITEM target = nullptr;
  TreeElement* first = m_store.FirstChild(TLI_ROOT);
  if (cells) {
    ShowDropMarker(c.x, c.y);
    ::SetCursor(m_dropCursor);
    m_dragMoved = true;
    Repaint();
    return;
  }
  if (m_flow == 2) {
    const int cw = m_iconCell.cx;
    const int index = (c.x > 0 && cw > 0) ? (c.x - 1) / cw : 0;
    int count = 0;
    // The count is needed to tell a position behind the last item, which becomes TLI_LAST.
    for (HTLITEM e = GetNextVisibleItem(TLI_ROOT); e != nullptr; e = GetNextVisibleItem(e)) ++count;
    if (index == 0)
      target = TLI_FIRST;
    else if (index < count)
      target = m_store.AtIndex(index, true);
    else
      target = TLI_LAST;
    if (target == TLI_FIRST)
      m_drag.markerDrawn = first != nullptr && (first->state & TLIS_MOVABLE);
    else if (target == TLI_LAST)
      m_drag.markerDrawn = count > 0;
    else
      m_drag.markerDrawn = target != nullptr && (target->state & TLIS_MOVABLE);
  } else {
    // This branch has no TLI_LAST. If AtIndex yields null, the marker stays off and Drop refuses
    // the target.
    const int index = (c.y > 0 && rowH > 0) ? (c.y - 1) / rowH : 0;
    target = index == 0 ? TLI_FIRST : m_store.AtIndex(index, true);
    if (target == TLI_FIRST)
      m_drag.markerDrawn = first != nullptr && (first->state & TLIS_MOVABLE);
    else
      m_drag.markerDrawn = target != nullptr && (target->state & TLIS_MOVABLE);
  }
  m_drag.target = target;
  m_dragMoved = true;
  ::SetCursor(m_drag.markerDrawn ? m_dropCursor : m_noDropCursor);
  Repaint();  // the marker is painted with the items
}

bool COVTreeListCtrl::Drop(UINT keys, POINT pt) {
  const RECT& items = m_areas[TLCA_ITEMS];
  if (!::PtInRect(&items, pt) || !m_drag.movable || (keys & (MK_SHIFT | MK_CONTROL)) != 0) {
    // m_dragMoved keeps a plain click with Ctrl or Shift from being reported as a drop. Returning
    // false lets OnLButtonUp finish the click as usual.
    if (m_dragMoved && (m_style & TLCS_NODRAG) == 0) {
      POINT screen = pt;
      if (m_hWnd) ::ClientToScreen(m_hWnd, &screen);
      m_drag.hdr.x = screen.x;
      m_drag.hdr.y = screen.y;
      Notify(TLCN_DROP, reinterpret_cast<LPARAM>(&m_drag));
    }
    return false;
  }
  HTLITEM target = m_drag.target;
  if (target == nullptr || m_dragItems.empty()) return false;
  // TLI_FIRST and TLI_LAST are position markers and must not be dereferenced; any other target has
  // to pass IsRealItem before its links are followed.
  if (target != TLI_FIRST && target != TLI_LAST && !IsRealItem(target)) return false;
  // A copy, because the loop raises notifications and rebuilds the drag record while it walks the
  // items.
  const std::vector<HTLITEM> dragged = m_dragItems;
  TreeElement* parent = nullptr;
  HTLITEM after = nullptr;
  if (target == TLI_FIRST || target == TLI_LAST) {
    parent = dragged.front()->parent;
  } else {
    // Inserting before the target means inserting after its previous sibling; null stands for the
    // first place. In A B C D with target C, D goes after B and the result is A B D C.
    after = target->PrevSibling();
    parent = target->parent;
  }
  if (parent == nullptr) parent = m_store.Root();
  const bool keepOrder = (m_style & (TLCS_CELLMOVE | TLCS_KEEPMOVEORDER)) != 0;
  bool moved = false, firstSkipped = false, lastMoved = false;
  for (size_t i = 0; i < dragged.size(); ++i) {
    HTLITEM item = dragged[i];
    LPARAM insertionPoint = reinterpret_cast<LPARAM>(after != nullptr ? after : TLI_FIRST);
    if (target == TLI_LAST) insertionPoint = reinterpret_cast<LPARAM>(m_store.Root()->LastChild());
    // Sent even for items that are then skipped. The skip test comes afterwards, so a state or
    // m_internalMove changed during the notification counts.
    NotifyItem(TLCN_BEFOREMOVE, item, nullptr, 0, insertionPoint, reinterpret_cast<LPARAM>(parent));
    TreeElement* place = target;
    // The position markers have no state, so the first or last sibling stands in for the
    // TLIS_MOVABLE test.
    if (target == TLI_FIRST) place = item->parent ? item->parent->FirstChild() : nullptr;
    if (target == TLI_LAST) place = item->parent ? item->parent->LastChild() : nullptr;
    const bool skip = item == target || item == after || item == parent || (item->state & TLIS_MOVABLE) == 0 ||
                      place == nullptr || (place->state & TLIS_MOVABLE) == 0 || !m_internalMove;
    lastMoved = !skip;
    if (skip) {
      if (i == 0) firstSkipped = true;
      continue;
    }
    m_store.Detach(item);
    RefreshAfterStructureChange(false);
    m_store.InsertElement(item, parent, target == TLI_LAST ? TLI_LAST : (after != nullptr ? after : TLI_FIRST));
    moved = true;
    if (dragged.size() == 1) {
      HTLITEM follows = item->PrevSibling();
      NotifyItem(TLCN_ITEMSMOVED, item, nullptr, 0, reinterpret_cast<LPARAM>(follows ? follows : TLI_FIRST), 0);
    }
    // Advancing the insertion point keeps the dragged order. Moving D and E before B in A B C D E
    // gives A D E B C; without it both go directly after A and the result is A E D B C. With
    // TLI_LAST each item is appended, which keeps the order anyway.
    if (keepOrder && target != TLI_LAST)
      after = item;
    else if (!keepOrder)
      RebuildDragRecord();
  }
  if (dragged.size() > 1 && lastMoved) {
    HTLITEM follows = dragged.front()->PrevSibling();
    // The value is 0 if the first dragged item stayed where it was, otherwise its new predecessor,
    // or TLI_FIRST if it has none.
    m_drag.hdr.value2 = firstSkipped ? 0 : reinterpret_cast<LPARAM>(follows ? follows : TLI_FIRST);
    Notify(TLCN_ITEMSMOVED, reinterpret_cast<LPARAM>(&m_drag));
  }
  RequestLayout();
  // Item rectangles must be current before UpdateWindow paints them.
  EnsureLayout();
  if (m_hWnd) {
    ::InvalidateRect(m_hWnd, &items, TRUE);
    ::UpdateWindow(m_hWnd);
  }
  // Otherwise the next click without a drag would find this target and move items again.
  m_drag.target = nullptr;
  return moved;
}

void COVTreeListCtrl::ExtendRubberBand(POINT pt) {
  const RECT& items = m_areas[TLCA_ITEMS];
  m_bandCorner = POINT{pt.x - items.left + m_shown.x, pt.y - items.top + m_shown.y};
  EnsureLayout();
  // Right and bottom edges are exclusive, so the 1 gives a band without extent an area: anchor and
  // corner at (50, 30) yield 50, 30, 51, 31.
  RECT band{std::min(m_bandAnchor.x, m_bandCorner.x), std::min(m_bandAnchor.y, m_bandCorner.y),
            std::max(m_bandAnchor.x, m_bandCorner.x) + 1, std::max(m_bandAnchor.y, m_bandCorner.y) + 1};
  bool changed = false;
  for (TreeElement* e = m_store.Root()->FirstChild(); e != nullptr; e = m_store.NextPreOrder(e, false)) {
    RECT inter{};
    const bool inside = ::IntersectRect(&inter, &band, &e->rect) != 0;
    if (inside && (e->state & TLIS_VISIBLE) && (e->state & TLIS_SELECTED) == 0) {
      e->state |= TLIS_SELECTED;
      // An item the band no longer touches loses its selection again, including one selected
      // before the band began.
      changed = true;
    } else if (!inside && (e->state & TLIS_SELECTED)) {
      e->state &= ~TLIS_SELECTED;
      changed = true;
    }
  }
  if (changed) {
    Notify(TLCN_SELCHANGED, 8);
    if (m_hWnd) ::InvalidateRect(m_hWnd, &items, TRUE);
  } else {
    Repaint();
  }
}

void COVTreeListCtrl::EndRubberBand(POINT pt) {
  // The release point still counts towards the selection, so the band is extended once more before
  // it is reset.
  ExtendRubberBand(pt);
  m_bandActive = false;
  m_bandAnchor = m_bandCorner = POINT{0, 0};
  Repaint();
}

void COVTreeListCtrl::OnMouseWheel(int delta, UINT keys, POINT screen, DWORD time) {
  if (m_style2 & TLCS2_WHEELNOTIFY) {
    TLCWHEELINFO info{screen.x, screen.y, keys, delta};
    if (Notify(TLCN_MOUSEWHEEL, reinterpret_cast<LPARAM>(&info)) == 1) return;
  }
  if ((m_style2 & TLCS2_WHEELOVERSELF) && m_hWnd != nullptr) {
    HWND under = ::WindowFromPoint(screen);
    // The wheel is ignored while the pointer is over a window other than this one or its children.
    if (under != m_hWnd && !::IsChild(m_hWnd, under)) return;
  }
  m_wheelAccu += delta;
  // Fine-grained wheels send parts of a notch: three deltas of 40 scroll on the third. The
  // remainder carries over, so 150 makes one notch and leaves 30.
  if (std::abs(m_wheelAccu) < 120) return;
  // Unsigned subtraction stays right when the tick count wraps around.
  const DWORD dt = time - m_lastWheel;
  m_lastWheel = time;
  // Quick turns scroll further. With integer division a gap of 0 ms gives 6 lines per notch, 10 ms
  // gives 50 / 16 = 3, 28 ms gives 2, and from 29 ms on it is 1. The cap keeps the value within a
  // 32-bit long.
  const long pace = (static_cast<long>(std::min<DWORD>(dt, 1000000)) + 40) /
                    (static_cast<long>(std::min<DWORD>(dt, 1000000)) + 6);
  const long lines = pace * (m_wheelAccu / 120);
  m_wheelAccu %= 120;
  // A forward turn (positive delta) scrolls up or left.
  const int direction = lines > 0 ? -1 : 1;
  for (long i = 0; i < std::labs(lines); ++i) LineStep(m_flow != 2, direction);
}

void COVTreeListCtrl::OnHoverTick() {
  if (!m_hoverEnabled || m_hoverItem == nullptr) return;
  ++m_hoverTicks;
  // Equality, not "at least", makes this one report per stay on an item.
  if (m_hoverTicks == m_hoverDelayTicks) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    if (m_hWnd != nullptr && ::WindowFromPoint(cursor) == m_hWnd) {
      // Only an item still in the tree is reported.
      bool present = false;
      // m_hoverItem may have been deleted since the last mouse move, so the search compares
      // pointers and does not look inside it.
      for (TreeElement* e = m_store.Root()->FirstChild(); e != nullptr && !present; e = m_store.NextPreOrder(e, false))
        present = e == m_hoverItem;
      if (present) Notify(TLCN_HOVER, reinterpret_cast<LPARAM>(m_hoverItem));
    } else {
      m_hoverItem = nullptr;
    }
  }
  // With a delay of 5 the item is reported at tick 5, tick 6 resets the count, and the next report
  // comes 6 ticks after the first.
  if ((m_style2 & TLCS2_REPEATHOVER) && m_hoverTicks > m_hoverDelayTicks) m_hoverTicks = 0;
}

void COVTreeListCtrl::AutoScrollTick() {
  if (!(m_dragPossible || m_bandActive) || m_hWnd == nullptr) return;
  POINT p{};
  ::GetCursorPos(&p);
  ::ScreenToClient(m_hWnd, &p);
  const RECT& items = m_areas[TLCA_ITEMS];
  if (m_flow == 2) {
    const int d = p.x < items.left ? p.x - items.left : (p.x > items.right ? p.x - items.right : 0);
    if (std::abs(d) >= 10) SetScrollX(m_target.x + d / 10 * static_cast<int>(m_iconCell.cx), TRUE);
    return;
  }
  const int d = p.y < items.top ? p.y - items.top : (p.y > items.bottom ? p.y - items.bottom : 0);
  // Speed grows with the distance from the edge: 35 pixels below it with rows of 20 scrolls 3
  // rows, or 60 pixels, per tick. Less than 10 pixels does nothing.
  if (std::abs(d) >= 10) SetScrollY(m_target.y + d / 10 * RowHeight(nullptr), TRUE);
}

// ==== keyboard =================================================================================

void COVTreeListCtrl::OnKey(UINT message, UINT vk, UINT repeat, UINT keyFlags) {
  if (m_style & TLCS_KEYNOTIFY) {
    TLCKEYINFO info{sizeof(TLCKEYINFO), 0, vk, repeat, keyFlags};
    // A system key release, for example, gives 0x2 | 0x4 = 0x6.
    info.flags = (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) ? 0x1 : 0x2;
    if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) info.flags |= 0x4;
    Notify(TLCN_KEY, reinterpret_cast<LPARAM>(&info));
  }
  // The owner's TLCN_KEY answer is not consulted; the control's own handling depends on the style
  // and on the message being a key-down.
  if ((m_style & TLCS_WANTKEYS) == 0 || (message != WM_KEYDOWN && message != WM_SYSKEYDOWN)) return;
  EnsureLayout();
  HTLITEM current = GetNextItem(nullptr, 9);
  const UINT keys = KeysNow();
  const bool extend = (m_style & TLCS_MULTISELECT) && (keys & MK_SHIFT);
  HTLITEM firstTop = m_store.FirstChild(TLI_ROOT);
  auto moveTo = [&](HTLITEM item) {
    // A step past either end yields null and leaves selection and scroll position as they are.
    if (item == nullptr) return;
    SelectItemEx(item, extend);
    EnsureVisible(item, TRUE);
  };
  // Never below 1, so Up and Down always have a step; a zero cell width would otherwise be a
  // division by zero.
  const int perRow = m_iconCell.cx > 0 ? std::max(1, PageWidth() / static_cast<int>(m_iconCell.cx)) : 1;
  auto stepBy = [&](HTLITEM from, int n) {
    HTLITEM e = from;
    for (int i = 0; i < std::abs(n) && e != nullptr; ++i) e = n > 0 ? GetNextVisibleItem(e) : GetPrevVisibleItem(e);
    return e;
  };
  switch (vk) {
    case 'A':
      if (keys & MK_CONTROL) {
        // Every visible item joins the selection (without TLCS_MULTISELECT the last one
        // is left selected). Done in one pass with one report: item by item, each step
        // would rebuild the drag record over the whole tree.
        HTLITEM last = nullptr;
        for (HTLITEM e = GetNextVisibleItem(TLI_ROOT); e != nullptr; e = GetNextVisibleItem(e)) {
          if (m_style & TLCS_MULTISELECT) e->state |= TLIS_SELECTED;
          last = e;
        }
        if (last != nullptr) {
          if ((m_style & TLCS_MULTISELECT) == 0) {
            ClearSelection();
            last->state |= TLIS_SELECTED;
          }
          if ((m_style & TLCS_NODRAG) == 0) RebuildDragRecord();
          Repaint();
          Notify(TLCN_SELCHANGED, 1);
        }
      }
      break;
    case VK_BACK:
      if (current != nullptr && m_store.Parent(current) != nullptr) {
        SelectItemEx(m_store.Parent(current), false);
        EnsureVisible(m_store.Parent(current), TRUE);
      }
      break;
    case VK_RETURN:
      if (current != nullptr) Expand(current, 3);
      break;
    case VK_SPACE:
      // Unlike a click on the box, the space key sends no TLCN_BEFORECHECK and does not look at
      // m_checkClickToggles.
      if (current != nullptr && (m_style & TLCS_CHECKBOXES) && (current->state & (TLIS_CHECKED | TLIS_UNCHECKED)))
        FlipCheck(current);
      break;
    case VK_PRIOR: PageStep(-1); break;
    case VK_NEXT: PageStep(1); break;
    case VK_LEFT:
    case VK_RIGHT: {
      const int dir = vk == VK_RIGHT ? 1 : -1;
      if (current == nullptr || m_viewMode != 1) {
        moveTo(firstTop);
        break;
      }
      HTLITEM from = (dir > 0 && extend) ? GetRelatedItem(current, 16) : current;
      if (m_flow == 2) {
        HTLITEM to = stepBy(from, dir * std::max(1, GetVisibleCount()));
        if (to != nullptr) moveTo(to); else Repaint();
      } else {
        // Keeps Left and Right within a row. With a page width of 350 and cells of 100, an item
        // ending at 300 is the last of its row, since 400 would not fit.
        const bool edge = dir < 0 ? from->rect.left == 0 : from->rect.right + m_iconCell.cx > PageWidth();
        if (!edge) moveTo(stepBy(from, dir));
      }
      break;
    }
    case VK_UP:
    case VK_DOWN: {
      const int dir = vk == VK_DOWN ? 1 : -1;
      if (current == nullptr) {
        moveTo(firstTop);
        break;
      }
      HTLITEM from = (dir > 0 && extend) ? GetRelatedItem(current, 16) : current;
      if (m_viewMode == 1 && m_flow == 1) {
        // One icon row is perRow items. If fewer remain, stepBy returns null and the selection
        // stays.
        HTLITEM to = stepBy(from, dir * perRow);
        if (to != nullptr) moveTo(to);
      } else {
        moveTo(dir > 0 ? GetNextVisibleItem(from) : GetPrevVisibleItem(from));
      }
      break;
    }
    case VK_DELETE: {
      if (m_style2 & TLCS2_NODELETEKEY) break;
      RebuildDragRecord();
      // The receiver refuses the deletion by setting this bit, so it has to be clear beforehand.
      m_drag.hdr.value &= ~0x2;
      Notify(TLCN_DELETEREQUEST, reinterpret_cast<LPARAM>(&m_drag));
      if (m_drag.hdr.value & 0x2) break;
      const int count = m_drag.hdr.count;
      HTLITEM e = current;
      for (int i = 0; i < count && e != nullptr; ++i) {
        // The successor is fetched first, because e must not be used after DeleteItem.
        HTLITEM next = GetNextSelectedItem(e);
        DeleteItem(e);
        e = next;
      }
      break;
    }
    case VK_ADD:
      if (current != nullptr) {
        const int h = RowHeight(current);
        // Scrolls by whole rows or not at all: with content 500, page 200 and rows of 20, a target
        // of 290 stays, since 310 exceeds 300.
        if (m_target.y + h <= std::max(0, static_cast<int>(m_content.cy) - PageHeight())) SetScrollY(m_target.y + h, TRUE);
      }
      break;
    case VK_SUBTRACT:
      if (current != nullptr) {
        const int h = RowHeight(current);
        if (m_target.y >= h) SetScrollY(m_target.y - h, TRUE);
      }
      break;
    default:
      break;
  }
  Repaint();
}
