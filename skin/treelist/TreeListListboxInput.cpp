// Selection, mouse and keys, check boxes, sorting, the column menu and
// dragging of the tree-list list box.
#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <utility>
#include <vector>

#include "platform/mfc/Menu.h"
#include "platform/win32/process/Modules.h"
#include "skin/controls/HeadCtrlEx.h"
#include "skin/treelist/TreeListBaseListbox.h"

namespace {
bool Real(HTLITEM e) { return e != nullptr && reinterpret_cast<intptr_t>(e) > 0; }
constexpr UINT kFirstColumnCommand = 1026;
constexpr int kMaxColumnEntries = 50;
}  // namespace

// ---- selection ------------------------------------------------------------------------------

void COV_OVTLCBaseListbox::FireSelectionChanged(int kind) {
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(5), [&](COV_OVTLCBaseListboxListener* l) { l->OnSelectionChanged(s, kind); });
  m_selectionNotified = true;
}

void COV_OVTLCBaseListbox::BeginSelectionChange() {
  if (m_selectionDepth++ == 0) m_selectionNotified = false;
}

void COV_OVTLCBaseListbox::EndSelectionChange(int kind) {
  if (--m_selectionDepth > 0) return;
  if (!m_selectionNotified) FireSelectionChanged(kind);
  m_selectionNotified = false;
}

void COV_OVTLCBaseListbox::SelectItem(COV_OVTLCViewItem* item, bool select, bool extend) {
  if (m_pView == nullptr) return;
  const bool was = item != nullptr && m_pView->IsItemSelected(item);
  m_pView->SelectItem(item != nullptr ? item->m_hElement : nullptr, select, extend);
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(6), [&](COV_OVTLCBaseListboxListener* l) { l->OnItemSelected(s, item, select, extend); });
  if (item != nullptr && was != select)
    FireVoid(OVTLCListboxEventBit(7),
             [&](COV_OVTLCBaseListboxListener* l) { l->OnItemSelectionChanged(s, item, select, extend); });
  if (m_checkFollowsSelection && item != nullptr) SetItemCheck(item, select, true);
}

void COV_OVTLCBaseListbox::SelectItemNotify(COV_OVTLCViewItem* item, bool select, bool extend) {
  BeginSelectionChange();
  SelectItem(item, select, extend);
  EndSelectionChange(1);
}

void COV_OVTLCBaseListbox::SelectRange(COV_OVTLCViewItem* from, COV_OVTLCViewItem* to) {
  if (m_pView == nullptr) return;
  BeginSelectionChange();
  int phase = 0;  // 0 before the first end, 1 inside, 2 after
  for (COV_OVTLCViewItem* i = m_pView->GetChildItem(nullptr); i != nullptr; i = m_pView->GetNextVisibleItem(i)) {
    const bool end = i == from || i == to;
    bool state;
    if (phase == 0 && end) {
      state = true;
      phase = (from == to) ? 2 : 1;
    } else if (phase == 1) {
      state = true;
      if (end) phase = 2;
    } else {
      state = false;
    }
    if (state != m_pView->IsItemSelected(i)) SelectItemAndCheck(i, state, true);
  }
  if (to != nullptr) m_pView->SetCurrentElement(to->m_hElement);
  EndSelectionChange(1);
}

void COV_OVTLCBaseListbox::SelectItemAndCheck(COV_OVTLCViewItem* item, bool select, bool extend) {
  if (m_checkFollowsSelection) {
    if (!extend) SetItemCheck(nullptr, false, true);
    if (item != nullptr) SetItemCheckOne(item, select, true);
  }
  SelectItem(item, select, extend);
}

void COV_OVTLCBaseListbox::SyncChecksToSelection() {
  if (m_pView == nullptr) return;
  for (COV_OVTLCViewItem* i = m_pView->GetChildItem(nullptr); i != nullptr; i = m_pView->GetNextVisibleItem(i))
    if (m_pView->IsItemSelected(i) != m_pView->IsItemStateBit20(i)) SetItemCheckOne(i, m_pView->IsItemSelected(i), true);
}

void COV_OVTLCBaseListbox::OnLeftButtonDown(POINT point, COV_OVTLCViewItem* item) {
  if (item != nullptr && m_pView != nullptr) {
    if (m_clickMode == 1) {
      SelectItem(item, !m_pView->IsItemSelected(item), true);
      NotifyOwner(1);
    } else if (!m_pView->IsItemSelected(item) && !m_pView->HitTestStateIcon(item, point.x, point.y)) {
      const bool multi = (m_pView->GetControlStyle() & TLCS_MULTISELECT) != 0;
      if (Shift() && multi) {
        if (COV_OVTLCViewItem* current = m_pView->GetCurrentItem())
          SelectRange(item, current);
        else
          SelectItem(item, true, false);
      } else {
        SelectItemNotify(item, true, Ctrl());
      }
      if (m_checkFollowsSelection) SyncChecksToSelection();
      m_mouseDownSelected = true;
      NotifyOwner(1);
    }
    DragSuppressedFlag() = false;
    m_dragActive = false;
  } else {
    DragSuppressedFlag() = true;
  }
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(8), [&](COV_OVTLCBaseListboxListener* l) { l->OnLeftButtonDown(s, point, item); });
}

void COV_OVTLCBaseListbox::OnLeftButtonUp(POINT point, COV_OVTLCViewItem* item) {
  if (m_pView != nullptr) {
    if (item != nullptr && !m_mouseDownSelected) {
      bool notify = !m_pView->HasFocus();
      if (m_pView->HitTestStateIcon(item, point.x, point.y)) {
        SetItemCheck(item, !m_pView->IsItemStateBit20(item), true);
        InvalidateItem(item);
        if (m_checkFollowsSelection) {
          notify = true;
          for (COV_OVTLCViewItem* i = m_pView->GetChildItem(nullptr); i != nullptr; i = m_pView->GetNextVisibleItem(i))
            m_pView->SelectItem(i->m_hElement, m_pView->IsItemStateBit20(i), true);
          COV_OVTLCViewItem* current = m_pView->IsItemStateBit20(item) ? item : m_pView->GetFirstSelectedItem();
          m_pView->SetCurrentElement(current != nullptr ? current->m_hElement : nullptr);
        }
      } else if (m_pView->IsItemSelected(item)) {
        if (m_clickMode == 0) {
          if (Shift()) {
            if (COV_OVTLCViewItem* current = m_pView->GetCurrentItem())
              SelectRange(current, item);
            else
              SelectItemNotify(item, true, false);
            notify = true;
          } else if (Ctrl()) {
            SelectItemNotify(item, false, true);
            notify = true;
          } else {
            SelectItemNotify(item, true, false);
          }
          if (m_checkFollowsSelection) SyncChecksToSelection();
        }
        if (!Shift() && !Ctrl() && !m_dragActive && GetSelectedCount() < 2 && GetSafeHwnd()) {
          m_slowClickTimer = ::SetTimer(GetSafeHwnd(), 2, ::GetDoubleClickTime() + 200, nullptr) != 0 ? 2 : 0;
          m_slowClickPoint = point;
          m_pView->ClientToScreen(&m_slowClickPoint);
        }
      }
      m_dragStart = RECT{0, 0, 0, 0};
      if (notify) NotifyOwner(1);
    }
    m_mouseDownSelected = false;
    if (item == nullptr) {
      RECT client{};
      if (HWND ctrl = GetViewHwnd()) {
        ::GetClientRect(ctrl, &client);
        if (::PtInRect(&client, point)) {
          SelectItem(nullptr, false, false);
          NotifyOwner(1);
        }
      }
    }
  }
  DragSuppressedFlag() = false;
  m_dragActive = false;
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(9), [&](COV_OVTLCBaseListboxListener* l) { l->OnLeftButtonUp(s, point, item); });
}

void COV_OVTLCBaseListbox::OnRightButtonDown(POINT point, COV_OVTLCViewItem* item) {
  if (item != nullptr && m_pView != nullptr && m_clickMode == 0 && !m_pView->IsItemSelected(item) &&
      !m_pView->HitTestStateIcon(item, point.x, point.y) && !Ctrl())
    SelectItemNotify(item, true, false);
  COV_Sender s = Sender();
  FireVoid(OVTLCListboxEventBit(12), [&](COV_OVTLCBaseListboxListener* l) { l->OnRightButtonDown(s, point, item); });
}

void COV_OVTLCBaseListbox::OnSelectionChanged(int kind) {
  if (m_pView == nullptr) return;
  BeginSelectionChange();
  if (kind == 2 || kind == 4) {
    POINT p{};
    ::GetCursorPos(&p);
    COV_OVTLCViewItem* under = ItemAtScreen(p.x, p.y, nullptr);
    if (under != nullptr) {
      COV_OVTLCViewItem* current = m_pView->IsItemSelected(under) ? under : m_pView->GetFirstSelectedItem();
      if (current != nullptr) {
        m_pView->SetCurrentElement(current->m_hElement);
        if (kind == 4) NotifyOwner(1);
      }
    }
  } else {
    if (COV_OVTLCViewItem* first = m_pView->GetFirstSelectedItem()) m_pView->SetCurrentElement(first->m_hElement);
    if (m_checkFollowsSelection) SyncChecksToSelection();
  }
  EndSelectionChange(kind);
}

BOOL COV_OVTLCBaseListbox::OnNavigationKey(UINT key, UINT, UINT, bool skip) {
  if (m_pView == nullptr) return FALSE;
  const bool shift = Shift();
  const int mode = m_pView->GetViewStyle();
  switch (key) {
    case VK_PRIOR: case VK_NEXT: m_pView->PageStep(key == VK_NEXT, shift); return TRUE;
    case VK_HOME: case VK_END: m_pView->SelectEdge(key == VK_END, shift); return TRUE;
    case VK_UP: case VK_DOWN:
      if (mode == 5)
        m_pView->SelectAdjacentItem(key == VK_UP, shift, skip);
      else
        m_pView->SelectPageItem(key == VK_UP, shift, skip);
      return TRUE;
    case VK_LEFT: case VK_RIGHT: {
      if (mode == 4 || mode == 6) {
        m_pView->SelectAdjacentItem(key == VK_LEFT, shift, skip);
        return TRUE;
      }
      if (mode == 5) {
        m_pView->SelectPageItem(key == VK_LEFT, shift, skip);
        return TRUE;
      }
      COV_OVTLCViewItem* p = m_pView->GetCurrentItem();
      if (p == nullptr) return TRUE;
      auto go = [&](COV_OVTLCViewItem* target) {
        if (target == nullptr) return;
        SelectItem(target, true, false);
        m_pView->EnsureItemVisible(target);
      };
      const bool expanded = m_pView->IsItemExpanded(p);
      if (key == VK_LEFT) {
        if (expanded)
          m_pView->ExpandItem(p, false, false);
        else if (COV_OVTLCViewItem* parent = m_pView->GetParentItem(p))
          go(parent);
        else
          m_pView->SelectAdjacentItem(true, shift, skip);
      } else {
        if (!p->MayHaveChildren())
          m_pView->SelectAdjacentItem(false, shift, skip);
        else if (expanded)
          go(m_pView->GetChildItem(p));
        else {
          m_pView->ExpandItem(p, true, false);
          go(p);
        }
      }
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// ---- check boxes -----------------------------------------------------------------------------

void COV_OVTLCBaseListbox::SetSelectionSync(bool on) {
  m_checkFollowsSelection = on;
  if (on) SyncChecksToSelection();
}

void COV_OVTLCBaseListbox::SetItemCheck(COV_OVTLCViewItem* item, bool checked, bool propagate) {
  if (m_pView == nullptr) return;
  if (item == nullptr) {
    std::vector<COV_OVTLCViewItem*> checkedItems;
    for (COV_OVTLCViewItem* i = m_pView->GetChildItem(nullptr); i != nullptr; i = m_pView->GetNextItem(i))
      if (m_pView->IsItemStateBit20(i) && !m_pView->IsItemStateBit0Clear(i)) checkedItems.push_back(i);
    for (COV_OVTLCViewItem* i : checkedItems) SetItemCheck(i, false, true);
    return;
  }
  if (!m_hierarchicalCheck) {
    SetItemCheckOne(item, checked, true);
    return;
  }
  Propagate(item, checked, propagate);
  if (m_pView->IsItemSelected(item))
    for (COV_OVTLCViewItem* i = m_pView->GetFirstSelectedItem(); i != nullptr; i = m_pView->GetNextSelectedItem(i))
      if (i != item) Propagate(i, checked, propagate);
}

void COV_OVTLCBaseListbox::Propagate(COV_OVTLCViewItem* q, bool checked, bool descend) {
  while (q != nullptr) {
    if (descend) {
      HTLITEM stop = nullptr;
      for (COV_OVTLCViewItem* a = q; a != nullptr && stop == nullptr; a = m_pView->GetParentItem(a))
        if (COV_OVTLCViewItem* s = m_pView->GetNextSiblingItem(a)) stop = s->m_hElement;
      for (COV_OVTLCViewItem* d = m_pView->GetChildItem(q); d != nullptr && d->m_hElement != stop; d = m_pView->GetNextItem(d))
        SetItemCheckOne(d, checked, false);
      descend = false;
    }
    SetItemCheckOne(q, checked, true);
    if (checked) {
      int total = 0;
      if (m_pView->CountChildren(q, true, &total) == 0 && total > 0) SetItemCheckOne(q, false, true);
      for (COV_OVTLCViewItem* p = m_pView->GetParentItem(q); p != nullptr; p = m_pView->GetParentItem(p))
        SetItemCheckOne(p, true, true);
      return;
    }
    COV_OVTLCViewItem* parent = m_pView->GetParentItem(q);
    if (parent == nullptr) return;
    int total = 0;
    checked = m_pView->CountChildren(parent, true, &total) > 0;
    q = parent;
  }
}

void COV_OVTLCBaseListbox::SetItemCheckOne(COV_OVTLCViewItem* item, bool checked, bool computePartial) {
  if (m_pView == nullptr || item == nullptr || !CanCheckItem(item)) return;
  const DWORD before = m_pView->GetItemState(item) & 0xA0;
  if (m_hierarchicalCheck && computePartial) {
    int total = 0;
    const int n = m_pView->CountChildren(item, true, &total);
    m_pView->SetItemPartial(item, checked && total > 0 && n > 0 && n < total);
  }
  m_pView->SetItemChecked(item, checked);
  if ((m_pView->GetItemState(item) & 0xA0) != before) OnItemCheckChanged(item);
  COV_Sender s = Sender();
  const bool hierarchical = m_hierarchicalCheck;
  FireVoid(OVTLCListboxEventBit(17),
           [&](COV_OVTLCBaseListboxListener* l) { l->OnItemCheckChanged(s, item, checked, hierarchical); });
}

// ---- sorting -----------------------------------------------------------------------------------

int COV_OVTLCBaseListbox::CompareItems(COV_OVTLCViewItem* a, COV_OVTLCViewItem* b, int, bool) {
  if (a == nullptr || b == nullptr) return 0;
  const int r = wcscasecmp(a->GetText(), b->GetText());
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void COV_OVTLCBaseListbox::SetSortColumn(int column, bool descending) { SetSortColumnEx(column, descending, false); }

void COV_OVTLCBaseListbox::SetSortColumnEx(int column, bool descending, bool temporary) {
  if (column == m_sortColumn && descending == m_sortDescending && !m_temporarySort) return;
  m_temporarySort = false;
  const int oldColumn = m_sortColumn;
  const bool oldDescending = m_sortDescending;
  m_sortColumn = column;
  m_sortDescending = descending;
  HCURSOR old = ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
  SortChildren(nullptr);
  ::SetCursor(old);
  SetSortColumnById(column, descending ? 1 : 2, 0);
  if (m_pView != nullptr) m_pView->EnsureItemVisible(m_pView->GetFirstSelectedItem());
  if (temporary) {
    m_sortColumn = oldColumn;
    m_sortDescending = oldDescending;
    m_temporarySort = true;
  }
}

void COV_OVTLCBaseListbox::SortLevel(HTLITEM parentElement) {
  COVTreeListBaseV1_19* ctrl = m_pView->GetControl();
  std::vector<COV_OVTLCViewItem*> children;
  for (HTLITEM c = ctrl->GetChildItem(parentElement); Real(c); c = ctrl->GetNextSiblingItem(c)) {
    COV_OVTLCViewItem* item = ItemOf(c);
    if (item == nullptr) continue;
    children.push_back(item);
    if ((ctrl->GetItemState(c) & TLIS_EXPANDED) && Real(ctrl->GetChildItem(c))) SortLevel(c);
  }
  if (children.empty()) return;
  const int column = m_sortColumn;
  const bool descending = m_sortDescending;
  std::stable_sort(children.begin(), children.end(), [&](COV_OVTLCViewItem* a, COV_OVTLCViewItem* b) {
    const int r = CompareItems(a, b, column, descending);
    return descending ? r > 0 : r < 0;
  });
  COV_OVTLCViewItem* parent = ItemOf(parentElement);
  for (COV_OVTLCViewItem* c : children) m_pView->DeleteItem(c, true, true);
  for (COV_OVTLCViewItem* c : children) m_pView->InsertItem(c, parent, nullptr);
}

void COV_OVTLCBaseListbox::SortChildren(COV_OVTLCViewItem* parent) {
  OnSortBegin();
  if (m_temporarySort) {
    m_temporarySort = false;
    const int column = m_sortColumn;
    const bool descending = m_sortDescending;
    m_sortColumn = -0x7fffffff;  // forces the sort by the stored pair
    SetSortColumn(column, descending);
    return;
  }
  if (m_pView != nullptr && m_pView->GetControl() != nullptr && m_pView->GetControl()->GetCount() > 1) {
    m_pView->SetRedraw(false);
    COV_OVTLCViewItem* current = m_pView->GetCurrentItem();
    SortLevel(parent != nullptr ? parent->m_hElement : TLI_ROOT);
    if (current != nullptr) SelectItemAndCheck(current, true, true);
    m_pView->SetRedraw(true);
  }
  OnSortEnd();
}

void COV_OVTLCBaseListbox::SortByHeaderColumn(NMHDR* record) {
  if (m_pView == nullptr || record == nullptr) return;
  auto* nm = reinterpret_cast<NMHEADERW*>(record);
  HDITEMW hd{};
  hd.mask = HDI_LPARAM;
  if (!m_pView->GetHeaderItem(nm->iItem, &hd)) return;
  const int column = static_cast<int>(hd.lParam);
  SetSortColumn(column, column == m_sortColumn && !m_sortDescending);
}

void COV_OVTLCBaseListbox::SetSortColumnById(int column, int direction, int reset) {
  if (m_pView == nullptr) return;
  // A flat view keeps its first two columns all but hidden (a pixel wide
  // or less) beside the shown ones of the same data: the mark goes to the
  // widest, where it can be seen.
  int marked = -1, widest = 0;
  for (int i = 0; i < m_pView->GetHeaderItemCount(); ++i) {
    HDITEMW hd{};
    hd.mask = HDI_LPARAM | HDI_WIDTH;
    if (!m_pView->GetHeaderItem(i, &hd) || static_cast<int>(hd.lParam) != column) continue;
    if (marked < 0 || hd.cxy > widest) marked = i, widest = hd.cxy;
  }
  if (marked >= 0)
    m_pView->SetSortMark(marked, direction, reset);
  else
    m_pView->SetSortMark(0, 0, 0);
}

COV_OVTLCViewItem* COV_OVTLCBaseListbox::FindInsertPosition(COV_OVTLCViewItem* item, COV_OVTLCViewItem* parent) {
  if (m_pView == nullptr || item == nullptr) return nullptr;
  const int before = m_sortDescending ? 1 : -1;
  auto sortsBefore = [&](COV_OVTLCViewItem* c) { return CompareItems(item, c, m_sortColumn, m_sortDescending) == before; };
  COV_OVTLCViewItem* start = m_pView->GetChildItem(parent);
  if (start == nullptr) return nullptr;
  // Jumps ahead by halving steps, then walks.
  for (int n = GetElementCount() - 1; n > 1;) {
    n /= 2;
    COV_OVTLCViewItem* candidate = start;
    for (int i = 0; i <= n; ++i) {
      COV_OVTLCViewItem* next = m_pView->GetNextSiblingItem(candidate);
      if (next == nullptr) break;
      candidate = next;
    }
    if (candidate != start && !sortsBefore(candidate)) start = candidate;
  }
  for (COV_OVTLCViewItem* c = start; c != nullptr; c = m_pView->GetNextSiblingItem(c))
    if (sortsBefore(c)) return c;
  return nullptr;
}

// ---- column menu ------------------------------------------------------------------------------

namespace {

COV_OVTLCBaseListbox::ColumnMenuTracker& ColumnMenuTrackerSlot() {
  static COV_OVTLCBaseListbox::ColumnMenuTracker tracker;
  return tracker;
}

}  // namespace

bool COV_OVTLCBaseListbox::OnContextMenu(POINT point) {
  COV_Sender s = Sender();
  if (FireFirstClaims(OVTLCListboxEventBit(11), [&](COV_OVTLCBaseListboxListener* l) { return l->OnContextMenu(s, point); }))
    return true;
  if (m_pView == nullptr || m_pView->GetHeader() == nullptr) return false;
  RECT header{};
  ::GetWindowRect(m_pView->GetHeader()->GetSafeHwnd(), &header);
  if (!::PtInRect(&header, point)) return false;
  return ShowColumnMenu(point);
}

bool COV_OVTLCBaseListbox::ShowColumnMenu(POINT point) {
  if (m_pView == nullptr || m_pView->GetHeader() == nullptr) return false;
  RECT header{};
  ::GetWindowRect(m_pView->GetHeader()->GetSafeHwnd(), &header);
  delete m_pColumnMenu;
  m_pColumnMenu = nullptr;
  m_columnMenuIds.clear();
  m_columnMenuPoint = POINT{point.x - header.left, point.y - header.top};
  CMenu* menu = GetColumnMenu();
  if (menu == nullptr) return false;
  m_pColumnMenu = menu;
  const int count = std::min(static_cast<int>(menu->GetMenuItemCount()), kMaxColumnEntries);
  for (int i = 0; i < count; ++i) {
    const UINT id = menu->GetMenuItemID(i);
    m_columnMenuIds.push_back(id);
    wchar_t text[129] = {};
    menu->GetMenuString(static_cast<UINT>(i), text, 128, MF_BYPOSITION);
    menu->ModifyMenu(static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, kFirstColumnCommand + static_cast<UINT>(i), text);
    bool shown = false;
    for (int h = 2; h < m_pView->GetHeaderItemCount(); ++h) {
      HDITEMW hd{};
      hd.mask = HDI_LPARAM;
      if (m_pView->GetHeaderItem(h, &hd) && static_cast<UINT>(hd.lParam) == id) shown = true;
    }
    menu->CheckMenuItem(i, MF_BYPOSITION | (shown ? MF_CHECKED : MF_UNCHECKED));
  }
  m_columnMenuCount = count;
  if (const ColumnMenuTracker& tracker = ColumnMenuTrackerSlot()) {
    const UINT chosen = tracker(menu, point, this);
    // As the system menu's command would arrive: only the column entries count.
    if (chosen != 0) ::SendMessageW(GetSafeHwnd(), WM_COMMAND, chosen, 0);
    return true;
  }
  menu->TrackPopupMenu(TPM_LEFTBUTTON, point.x, point.y, this);
  return true;
}

void COV_OVTLCBaseListbox::SetColumnMenuTracker(ColumnMenuTracker tracker) {
  ColumnMenuTrackerSlot() = std::move(tracker);
}

void COV_OVTLCBaseListbox::OnColumnMenuCommand(UINT command) {
  if (m_pView == nullptr || m_pColumnMenu == nullptr || m_columnMenuIds.empty()) return;
  const int entry = static_cast<int>(command) - static_cast<int>(kFirstColumnCommand);
  if (entry < 0 || entry >= static_cast<int>(m_columnMenuIds.size())) return;
  const UINT id = m_columnMenuIds[static_cast<size_t>(entry)];
  for (int h = 0; h < m_pView->GetHeaderItemCount(); ++h) {
    HDITEMW hd{};
    hd.mask = HDI_LPARAM;
    if (m_pView->GetHeaderItem(h, &hd) && static_cast<UINT>(hd.lParam) == id) {
      if (h >= 2) m_pView->DeleteColumn(h);
      return;
    }
  }
  wchar_t title[257] = {};
  m_pColumnMenu->GetMenuString(static_cast<UINT>(entry), title, 256, MF_BYPOSITION);
  HDITEMW hd{};
  hd.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM | HDI_FORMAT;
  hd.fmt = HDF_STRING;
  hd.pszText = title;
  hd.cxy = 100;
  hd.lParam = static_cast<LPARAM>(id);
  m_pView->InsertColumn(m_pView->GetHeaderItemCount(), &hd);
}

bool COV_OVTLCBaseListbox::HitTestColumn(int x, int* column, RECT* rect) {
  if (m_pView == nullptr || m_pView->GetHeader() == nullptr) return false;
  CHeadCtrlEx* header = m_pView->GetHeader();
  POINT p{x, 1};
  ::MapWindowPoints(GetViewHwnd(), header->GetSafeHwnd(), &p, 1);
  for (int i = 0; i < header->GetItemCount(); ++i) {
    RECT r{};
    header->GetItemRect(i, &r);
    if (p.x < r.left || p.x >= r.right) continue;
    HDITEMW hd{};
    hd.mask = HDI_LPARAM;
    header->GetItem(i, &hd);
    if (column) *column = static_cast<int>(hd.lParam);
    ::MapWindowPoints(header->GetSafeHwnd(), GetViewHwnd(), reinterpret_cast<POINT*>(&r), 2);
    if (rect) *rect = r;
    return true;
  }
  return false;
}

// ---- dragging ------------------------------------------------------------------------------------

// A new container starts with no reference: the list takes its own as it
// keeps the container (OnDragOverNotify), and ReleaseDropContainer gives it
// back.
void COV_OVTLCBaseListbox::CreateDropContainer(TLCDRAGINFO* record) {
  if (m_pDrop != nullptr) return;
  m_pDrop = new COV_OVTLCDropContainer(record, this);
}

void COV_OVTLCBaseListbox::ReleaseDropContainer() {
  if (m_pDrop == nullptr) return;
  COV_OVTLCDropContainer* drop = m_pDrop;
  m_pDrop = nullptr;
  drop->Release();
}

void COV_OVTLCBaseListbox::OnLeftButtonDownNotify(TLCNMITEM* record) {
  StopSlowClick();
  if (record == nullptr) return;
  if (record->count < 1) {
    DragSuppressedFlag() = true;
    return;
  }
  POINT client{};
  COV_OVTLCViewItem* item = ItemAtScreen(record->x, record->y, &client);
  m_dragStart = RECT{0, 0, 0, 0};
  if (item != nullptr && m_pView->GetItemRect(item, &m_dragStart)) {
    ::OffsetRect(&m_dragStart, -m_pView->GetViewRect().left, -m_pView->GetViewRect().top);
    ::MapWindowPoints(GetViewHwnd(), nullptr, reinterpret_cast<POINT*>(&m_dragStart), 2);
  }
  OnLeftButtonDown(client, item);
}

LRESULT COV_OVTLCBaseListbox::OnDragOverNotify(TLCDRAGINFO* record) {
  if (record == nullptr || DragSuppressedFlag() || record->hdr.size != sizeof(TLCNMITEM)) return -1;
  const POINT p{record->hdr.x, record->hdr.y};
  if (::PtInRect(&m_dragStart, p)) return -1;
  if (m_pDrop == nullptr && record->hdr.count != 0) {
    CreateDropContainer(record);
    if (m_pDrop != nullptr) m_pDrop->AddRef();  // the list's reference
  }
  UINT cursorId = 0;
  if (COV_OVTLCDropContainer* drop = m_pDrop) {
    // The cursor query may run a whole drag loop, in which the list can let
    // its container go (focus lost, items cleared) or make a new one: the
    // container in hand keeps a reference of its own until it returns.
    drop->m_point = p;
    drop->AddRef();
    cursorId = GetDragCursor(drop);
    drop->Release();
  }
  m_dragStart = RECT{0, 0, 0, 0};
  m_dragActive = true;
  if (cursorId == 0) return 0;
  if (cursorId != m_dragCursorId || m_dragCursor == nullptr) {
    m_dragCursor = ::LoadCursorW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(cursorId));
    m_dragCursorId = cursorId;
  }
  return reinterpret_cast<LRESULT>(m_dragCursor);
}

void COV_OVTLCBaseListbox::OnDropNotify(TLCDRAGINFO* record) {
  if (record == nullptr || DragSuppressedFlag()) return;
  if (record->hdr.size == sizeof(TLCNMITEM)) {
    const POINT p{record->hdr.x, record->hdr.y};
    if (record->hdr.count != 0 && !::PtInRect(&m_dragStart, p) && m_pDrop != nullptr) {
      // As above: the drop's handlers may release the list's container.
      COV_OVTLCDropContainer* drop = m_pDrop;
      drop->m_point = p;
      drop->AddRef();
      OnDrop(drop);
      drop->Release();
    }
    m_dragCursor = nullptr;
    m_dragCursorId = 0;
    m_dragStart = RECT{0, 0, 0, 0};
  }
  ReleaseDropContainer();
}

void COV_OVTLCBaseListbox::OnDragOver(COV_OVTLCDropContainer* container) {
  if (m_pView == nullptr) return;
  if (m_autoScrollTimer == 0 && GetSafeHwnd()) m_autoScrollTimer = ::SetTimer(GetSafeHwnd(), 1, 50, nullptr) ? 1 : 0;
  if (container == nullptr) return;
  POINT p = container->m_point;
  if (!m_pView->ScreenToClient(&p)) return;
  COV_OVTLCViewItem* item = m_pView->HitTest(p.x, p.y);
  if (item == nullptr || !item->MayHaveChildren() || m_pView->IsItemExpanded(item)) return;
  if (item != m_pHoverItem) m_hoverTicks = 0;
  m_pHoverItem = item;
}

void COV_OVTLCBaseListbox::OnDragLeave(COV_OVTLCDropContainer*) {
  if (m_pView != nullptr) {
    m_pView->SetDropHighlight(nullptr, nullptr);
    m_pView->MarkItem(nullptr);
  }
  if (m_autoScrollTimer != 0 && GetSafeHwnd()) ::KillTimer(GetSafeHwnd(), 1);
  m_autoScrollTimer = 0;
}
