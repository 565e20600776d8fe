// The "SysListView32" class. Report view in full (columns in a header
// child, subitems, custom draw by item and subitem, grid lines, check
// boxes, full-row selection); the icon, small-icon and list views share
// the report view's one-item-per-row geometry without the header.

#include <wctype.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "platform/win32/listview/detail/Common.h"

namespace sonvera::listview::detail {

namespace {

constexpr UINT_PTR kEditTimer = 0x4C56;  // a click on a selected label starts editing after this
constexpr int kStateWidth = 16;          // check box / state image column
constexpr int kHScrollStep = 10;

// One row of an ordinary list. text and callback are parallel and grow together in SetText, and
// index 0 exists in every stored item because InsertItem sets it even without LVIF_TEXT, which
// lets the sorted insert read text[0] unchecked.
struct LItem {
  std::vector<std::wstring> text;  // by subitem
  std::vector<bool> callback;      // the subitem's text is LPSTR_TEXTCALLBACK
  int image = 0;
  UINT state = 0;
  LPARAM lParam = 0;
  int indent = 0;
};

// The list's own record of a column. cols is indexed like the header's items, not by display
// order, so an insert or delete has to be made in both places, while dragging a column changes
// neither index.
struct Col {
  int fmt = LVCFMT_LEFT;
  int subItem = 0;
  int image = I_IMAGENONE;
  int cxMin = 0;
};

// State of one window, made in WM_NCCREATE and released in WM_NCDESTROY. An ordinary list lives in
// items; a list with LVS_OWNERDATA keeps a count and the state bits, with virtualState as long as
// virtualCount, and gets texts and images from the parent. Go through Count, GetStateRaw and
// SetStateRaw, which hide the difference.
struct List {
  std::vector<LItem> items;
  int virtualCount = 0;            // LVS_OWNERDATA
  std::vector<UINT> virtualState;  // selection and focus of a virtual list
  std::vector<Col> cols;
  HWND header = nullptr;
  int headerHeight = 0;
  int top = 0;
  int xOffset = 0;
  // Mirror of the LVIS_FOCUSED bit, -1 for none. Code that moves, adds or removes items, or writes
  // the bit without ChangeState, has to update both.
  int focus = -1;
  // Anchor for Shift selection, -1 for none; a Shift click leaves it in place so that the next one
  // pivots on the same row.
  int mark = -1;
  int hot = -1;
  HIMAGELIST images[3] = {nullptr, nullptr, nullptr};
  HFONT font = nullptr;
  COLORREF bk = 0, text = 0, textBk = CLR_DEFAULT;
  DWORD ex = 0;
  UINT callbackMask = 0;
  bool hasFocus = false;
  bool redraw = true;
  // Mouse press
  bool pressed = false;
  bool rightPressed = false;
  int pressItem = -1;
  int pressSub = 0;
  POINT down{};
  bool dragStarted = false;
  int editCandidate = -1;
  // Label edit
  HWND edit = nullptr;
  int editItem = -1;
  // Virtual lists
  int hintFrom = -1, hintTo = -1;
  // Info tips: the item under a resting pointer and what the parent said of it
  bool hoverArmed = false;
  int tipItem = -1, tipSub = 0;
  std::wstring tipText;
  int ownerRowHeight = 0;  // LVS_OWNERDRAWFIXED: what WM_MEASUREITEM answered
  // Incremental search
  std::wstring search;
  DWORD searchTime = 0;
};

List* Lv(HWND hwnd) { return StateOf<List>(hwnd); }
bool Virtual(HWND hwnd) { return (StyleOf(hwnd) & LVS_OWNERDATA) != 0; }
int Count(HWND hwnd, List* l) { return Virtual(hwnd) ? l->virtualCount : static_cast<int>(l->items.size()); }
// Often called a second time after a notification, since the parent may have deleted the item
// meanwhile.
bool Valid(HWND hwnd, List* l, int i) { return i >= 0 && i < Count(hwnd, l); }
bool Report(HWND hwnd) { return (StyleOf(hwnd) & LVS_TYPEMASK) == LVS_REPORT; }
bool MultiSel(HWND hwnd) { return !(StyleOf(hwnd) & LVS_SINGLESEL); }

// No range check here: i has to pass Valid first. In a virtual list these bits still live in the
// control, though the parent owns the rows.
UINT GetStateRaw(HWND hwnd, List* l, int i) {
  return Virtual(hwnd) ? l->virtualState[static_cast<size_t>(i)] : l->items[static_cast<size_t>(i)].state;
}
void SetStateRaw(HWND hwnd, List* l, int i, UINT s) {
  if (Virtual(hwnd)) l->virtualState[static_cast<size_t>(i)] = s;
  else l->items[static_cast<size_t>(i)].state = s;
}
LPARAM ParamOf(HWND hwnd, List* l, int i) { return Virtual(hwnd) ? 0 : l->items[static_cast<size_t>(i)].lParam; }

int ColumnCount(List* l) { return static_cast<int>(l->cols.size()); }

// ---- geometry ----

int SmallIconWidth(List* l) {
  int cx = 0, cy = 0;
  if (l->images[LVSIL_SMALL]) ImageList_GetIconSize(l->images[LVSIL_SMALL], &cx, &cy);
  return cx;
}

bool HasStateColumn(List* l) { return (l->ex & LVS_EX_CHECKBOXES) || l->images[LVSIL_STATE]; }

// Height of a row, computed afresh from font and images unless the parent fixed it through
// WM_MEASUREITEM. A 13 pixel font gives 17, and a 32 pixel icon raises that to 33. The result has
// to stay above 0 because callers divide by it.
int RowHeight(List* l) {
  if (l->ownerRowHeight > 0) return l->ownerRowHeight;
  int h = FontHeight(l->font) + 4;
  int cx = 0, cy = 0;
  if (l->images[LVSIL_SMALL] && ImageList_GetIconSize(l->images[LVSIL_SMALL], &cx, &cy)) h = std::max(h, cy + 1);
  if (l->images[LVSIL_STATE] && ImageList_GetIconSize(l->images[LVSIL_STATE], &cx, &cy)) h = std::max(h, cy + 1);
  if (l->ex & LVS_EX_CHECKBOXES) h = std::max(h, 16);
  return h;
}

RECT Client(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r;
}

int ItemsTop(HWND hwnd, List* l) { return Report(hwnd) && l->header && IsWindowVisible(l->header) ? l->headerHeight : 0; }

// Counts whole rows and can be 0 in a tiny window, which is why the scrolling code raises it to 1.
// Client height 200 with a 24 pixel header and 17 pixel rows gives 176 / 17 = 10.
int CountPerPage(HWND hwnd, List* l) {
  RECT c = Client(hwnd);
  return std::max(0, static_cast<int>(c.bottom - ItemsTop(hwnd, l)) / RowHeight(l));
}

int ColumnWidth(List* l, int col) {
  RECT r{};
  if (!l->header || !SendMessageW(l->header, HDM_GETITEMRECT, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&r)))
    return 0;
  return r.right - r.left;
}

int TotalWidth(List* l) {
  int w = 0;
  for (int c = 0; c < ColumnCount(l); ++c) w += ColumnWidth(l, c);
  return w;
}

// The cell of column col in row i (client coordinates).
RECT CellRect(HWND hwnd, List* l, int i, int col) {
  // With the header 24 high, top at 10 and 17 pixel rows, row 12 starts at 24 + 2 * 17 = 58. Rows
  // before top come out above the first visible one, so the result may lie outside the client
  // area.
  int rowH = RowHeight(l);
  int y = ItemsTop(hwnd, l) + (i - l->top) * rowH;
  RECT hr{};
  if (Report(hwnd) && l->header)
    SendMessageW(l->header, HDM_GETITEMRECT, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hr));
  else
    hr = RECT{0, 0, Client(hwnd).right, 0};
  // The header reports its items in its own coordinates, which do not scroll; taking off xOffset
  // turns them into the list's.
  return RECT{hr.left - l->xOffset, y, hr.right - l->xOffset, y + rowH};
}

// Report rows span the sum of the columns from the scrolled origin. Column 0 cannot supply the
// left edge, because the user may have dragged it away from the first place.
RECT RowBounds(HWND hwnd, List* l, int i) {
  RECT r = CellRect(hwnd, l, i, 0);
  if (Report(hwnd)) {
    r.left = -l->xOffset;
    r.right = r.left + TotalWidth(l);
  }
  return r;
}

int IndentOf(HWND hwnd, List* l, int i) { return Virtual(hwnd) ? 0 : l->items[static_cast<size_t>(i)].indent; }

// The parts of the first column: state image, indent, icon, label.
struct FirstCell {
  RECT state{}, icon{}, label{};
};

// Lays the parts out from left to right, each pushing the next. For a cell at 0 with check boxes,
// 16 pixel icons and indent 1, the state box is 2 to 18, the indent moves x to 34, the icon is 34
// to 50 and the label starts at 50. Painting, hit testing and label editing share these numbers,
// so they stay in agreement.
FirstCell FirstCellParts(HWND hwnd, List* l, int i) {
  RECT cell = CellRect(hwnd, l, i, 0);
  FirstCell f;
  int x = cell.left + 2;
  if (HasStateColumn(l)) {
    f.state = RECT{x, cell.top, x + kStateWidth, cell.bottom};
    x += kStateWidth;
  }
  x += IndentOf(hwnd, l, i) * std::max(SmallIconWidth(l), 16);
  int icon = SmallIconWidth(l);
  f.icon = RECT{x, cell.top, x + icon, cell.bottom};
  x += icon;
  f.label = RECT{x, cell.top, std::max<LONG>(x, cell.right), cell.bottom};
  return f;
}

// ---- notifications ----

LRESULT NotifyItem(HWND hwnd, UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, LPARAM param,
                   POINT pt = POINT{0, 0}) {
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.lParam = param;
  nm.ptAction = pt;
  return SendNotify(hwnd, code, &nm.hdr);
}

LRESULT NotifyActivate(HWND hwnd, UINT code, int item, int sub, POINT pt) {
  NMITEMACTIVATE nm{};
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.ptAction = pt;
  if (CtrlDown()) nm.uKeyFlags |= LVKF_CONTROL;
  if (ShiftDown()) nm.uKeyFlags |= LVKF_SHIFT;
  return SendNotify(hwnd, code, &nm.hdr);
}

// Asks the parent for what a callback or virtual item leaves to it.
void AskDispInfo(HWND hwnd, int item, int sub, UINT mask, LPARAM param, std::wstring* text, int* image) {
  // The parent may fill this buffer or point pszText at a string of its own; either way the text
  // is copied out before the buffer goes.
  wchar_t buf[520] = {};
  NMLVDISPINFOW di{};
  di.item.mask = mask;
  di.item.iItem = item;
  di.item.iSubItem = sub;
  di.item.pszText = buf;
  di.item.cchTextMax = 520;
  di.item.lParam = param;
  di.item.iImage = image ? *image : 0;
  SendNotify(hwnd, LVN_GETDISPINFOW, &di.hdr);
  // A parent that hands back null or the callback marker yields an empty text, since the marker is
  // not a readable pointer.
  if (text && (mask & LVIF_TEXT)) *text = (di.item.pszText && !IsCallbackText(di.item.pszText)) ? di.item.pszText : L"";
  if (image && (mask & LVIF_IMAGE)) *image = di.item.iImage;
}

std::wstring TextOf(HWND hwnd, List* l, int i, int sub) {
  if (Virtual(hwnd)) {
    std::wstring t;
    AskDispInfo(hwnd, i, sub, LVIF_TEXT, 0, &t, nullptr);
    return t;
  }
  const LItem& it = l->items[static_cast<size_t>(i)];
  size_t s = static_cast<size_t>(sub);
  if (s < it.callback.size() && it.callback[s]) {
    std::wstring t;
    AskDispInfo(hwnd, i, sub, LVIF_TEXT, it.lParam, &t, nullptr);
    return t;
  }
  // A subitem that was never set, or a negative one turned huge by the cast, reads as empty.
  return s < it.text.size() ? it.text[s] : std::wstring();
}

int ImageOf(HWND hwnd, List* l, int i) {
  int image = Virtual(hwnd) ? 0 : l->items[static_cast<size_t>(i)].image;
  if (Virtual(hwnd) || image == I_IMAGECALLBACK) AskDispInfo(hwnd, i, 0, LVIF_IMAGE, ParamOf(hwnd, l, i), nullptr, &image);
  return image;
}

void InvalidateItem(HWND hwnd, List* l, int i) {
  if (!l->redraw) return;
  RECT r = RowBounds(hwnd, l, i);
  r.left = 0;
  r.right = Client(hwnd).right;
  InvalidateRect(hwnd, &r, TRUE);
}

void InvalidateAll(HWND hwnd, List* l) {
  if (l->redraw) InvalidateRect(hwnd, nullptr, TRUE);
}

// ---- scrolling ----

void LayoutHeader(HWND hwnd, List* l) {
  if (!l->header) return;
  bool show = Report(hwnd) && !(StyleOf(hwnd) & LVS_NOCOLUMNHEADER);
  RECT c = Client(hwnd);
  // Starting the rectangle at -xOffset makes the header scroll along with the rows. HDM_LAYOUT
  // reads it and fills wp with the place the header should take.
  RECT r{-l->xOffset, 0, c.right, c.bottom};
  WINDOWPOS wp{};
  HDLAYOUT layout{&r, &wp};
  SendMessageW(l->header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  l->headerHeight = show ? wp.cy : 0;
  // Made wider than the columns by a client width, so the empty part still reaches the right edge
  // at full scroll: 600 pixels of columns in a 400 pixel client give 1000, and at offset 200 the
  // header ends at 800.
  SetWindowPos(l->header, nullptr, wp.x, wp.y, std::max(wp.cx, TotalWidth(l) + c.right), wp.cy,
               SWP_NOZORDER | SWP_NOACTIVATE | (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// Without LVS_NOSCROLL, brings top, xOffset, both bars and the header into line with the current
// count, sizes and columns. Call it after a change to one of these and before repainting, because
// painting reads the clamped values.
void UpdateScrollBars(HWND hwnd, List* l) {
  if (StyleOf(hwnd) & LVS_NOSCROLL) return;
  for (int pass = 0; pass < 2; ++pass) {  // a bar appearing narrows the other direction
    int n = Count(hwnd, l), page = std::max(1, CountPerPage(hwnd, l));
    // With 50 rows and 10 to a page, top stops at 40, so the last page is full; a list shorter
    // than a page is pinned to 0.
    l->top = std::clamp(l->top, 0, std::max(0, n - page));
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // Windows takes nMax as inclusive and lets the bar run to nMax - nPage + 1. Here that is 49 -
    // 10 + 1 = 40, the same limit as the clamp on top.
    si.nMax = std::max(0, n - 1);
    si.nPage = static_cast<UINT>(page);
    si.nPos = l->top;
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    RECT c = Client(hwnd);
    int total = Report(hwnd) ? TotalWidth(l) : 0;
    l->xOffset = std::clamp(l->xOffset, 0, std::max(0, total - static_cast<int>(c.right)));
    SCROLLINFO hi{};
    hi.cbSize = sizeof(hi);
    hi.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    hi.nMax = std::max(0, total - 1);
    hi.nPage = static_cast<UINT>(std::max<LONG>(1, c.right));
    hi.nPos = l->xOffset;
    SetScrollInfo(hwnd, SB_HORZ, &hi, TRUE);
  }
  LayoutHeader(hwnd, l);
}

// Callers add or subtract rows and pages without checking; the clamp here absorbs any overshoot,
// and an unchanged result returns without repainting. top is stored first because UpdateScrollBars
// writes it into the bar.
void SetTop(HWND hwnd, List* l, int top) {
  int n = Count(hwnd, l), page = std::max(1, CountPerPage(hwnd, l));
  top = std::clamp(top, 0, std::max(0, n - page));
  if (top == l->top) return;
  l->top = top;
  UpdateScrollBars(hwnd, l);
  InvalidateAll(hwnd, l);
}

void SetXOffset(HWND hwnd, List* l, int x) {
  int total = Report(hwnd) ? TotalWidth(l) : 0;
  x = std::clamp(x, 0, std::max(0, total - static_cast<int>(Client(hwnd).right)));
  if (x == l->xOffset) return;
  l->xOffset = x;
  UpdateScrollBars(hwnd, l);
  InvalidateAll(hwnd, l);
}

BOOL EnsureVisible(HWND hwnd, List* l, int i, bool partialOk) {
  if (!Valid(hwnd, l, i)) return FALSE;
  int page = std::max(1, CountPerPage(hwnd, l));
  (void)partialOk;  // rows are whole: a partly shown last row counts as hidden
  // Scrolls as little as possible: a row above goes to the top, a row below becomes the last whole
  // one. With top 5 and 10 rows to a page, row 20 gives top 11.
  if (i < l->top) SetTop(hwnd, l, i);
  else if (i >= l->top + page) SetTop(hwnd, l, i - page + 1);
  return TRUE;
}

// ---- state changes ----

// One item's state through LVN_ITEMCHANGING (TRUE refuses) and LVN_ITEMCHANGED.
bool ChangeState(HWND hwnd, List* l, int i, UINT state, UINT mask) {
  UINT old = GetStateRaw(hwnd, l, i);
  // Bits outside mask keep their value: 0x1001 with state 0x2 and mask 0x3 becomes 0x1002.
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  LPARAM param = ParamOf(hwnd, l, i);
  if (NotifyItem(hwnd, LVN_ITEMCHANGING, i, 0, now, old, LVIF_STATE, param)) return false;
  // The handler may have deleted rows, so the index is checked again before the write.
  if (!Valid(hwnd, l, i)) return false;
  SetStateRaw(hwnd, l, i, now);
  // l->focus follows the bit here. Losing the bit clears it only if this item still is the focus,
  // so an item that gained it meanwhile is not forgotten.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) l->focus = i;
  if (!(now & LVIS_FOCUSED) && (old & LVIS_FOCUSED) && l->focus == i) l->focus = -1;
  InvalidateItem(hwnd, l, i);
  NotifyItem(hwnd, LVN_ITEMCHANGED, i, 0, now, old, LVIF_STATE, param);
  return true;
}

// LVM_SETITEMSTATE: the focus leaves its old item first, a single-selection
// list drops its other selection first, then the item changes.
BOOL SetItemState(HWND hwnd, List* l, int i, UINT state, UINT mask) {
  // Index -1 addresses the whole list. Focus can belong to a single row, so it can be cleared this
  // way but not set, and in a virtual list it is left alone.
  if (i == -1) {
    if (Virtual(hwnd)) {
      // A virtual list reports a change of all items once, as item -1.
      UINT changedMask = mask & ~LVIS_FOCUSED;
      for (int k = 0; k < Count(hwnd, l); ++k)
        SetStateRaw(hwnd, l, k, (GetStateRaw(hwnd, l, k) & ~changedMask) | (state & changedMask));
      // New and old state are given as opposites within the mask, since the rows may have differed
      // before: selecting everything reports LVIS_SELECTED against 0.
      NotifyItem(hwnd, LVN_ITEMCHANGED, -1, 0, state & changedMask, ~state & changedMask, LVIF_STATE, 0);
      InvalidateAll(hwnd, l);
      return TRUE;
    }
    for (int k = 0; k < Count(hwnd, l); ++k) ChangeState(hwnd, l, k, state, mask & ~LVIS_FOCUSED);
    if ((mask & LVIS_FOCUSED) && !(state & LVIS_FOCUSED) && l->focus >= 0) ChangeState(hwnd, l, l->focus, 0, LVIS_FOCUSED);
    return TRUE;
  }
  if (!Valid(hwnd, l, i)) return FALSE;
  // Setting the focus on one row takes it from another, and the old one goes first so that the
  // parent hears of the loss before the gain.
  if ((mask & state & LVIS_FOCUSED) && l->focus >= 0 && l->focus != i && Valid(hwnd, l, l->focus))
    ChangeState(hwnd, l, l->focus, 0, LVIS_FOCUSED);
  if ((mask & state & LVIS_SELECTED) && !MultiSel(hwnd))
    for (int k = 0; k < Count(hwnd, l); ++k)
      if (k != i && (GetStateRaw(hwnd, l, k) & LVIS_SELECTED)) ChangeState(hwnd, l, k, 0, LVIS_SELECTED);
  // FALSE means the parent refused or the row vanished; asking for the state it already has counts
  // as success.
  return ChangeState(hwnd, l, i, state, mask) ? TRUE : FALSE;
}

void DeselectAllBut(HWND hwnd, List* l, int keep) {
  for (int k = 0; k < Count(hwnd, l); ++k)
    if (k != keep && (GetStateRaw(hwnd, l, k) & LVIS_SELECTED)) ChangeState(hwnd, l, k, 0, LVIS_SELECTED);
}

// Select the range between the selection mark and i, nothing else.
void SelectRange(HWND hwnd, List* l, int i) {
  // Without a usable mark the range shrinks to i alone. A mark at 6 with i at 3 gives 3 to 6,
  // since the ends are put in order.
  int anchor = Valid(hwnd, l, l->mark) ? l->mark : i;
  int from = std::min(anchor, i), to = std::max(anchor, i);
  if (Virtual(hwnd)) {
    // The old selection is dropped through one notification for item -1, and just when a row
    // outside the range was selected; extending a range sends no such message.
    bool outside = false;
    for (int k = 0; k < Count(hwnd, l); ++k)
      if ((k < from || k > to) && (GetStateRaw(hwnd, l, k) & LVIS_SELECTED)) outside = true;
    if (outside) {
      for (int k = 0; k < Count(hwnd, l); ++k) SetStateRaw(hwnd, l, k, GetStateRaw(hwnd, l, k) & ~LVIS_SELECTED);
      NotifyItem(hwnd, LVN_ITEMCHANGED, -1, 0, 0, LVIS_SELECTED, LVIF_STATE, 0);
    }
    for (int k = from; k <= to; ++k) SetStateRaw(hwnd, l, k, GetStateRaw(hwnd, l, k) | LVIS_SELECTED);
    // Ranges of a virtual list are told once.
    NMLVODSTATECHANGE od{};
    od.iFrom = from;
    od.iTo = to;
    od.uNewState = LVIS_SELECTED;
    od.uOldState = 0;
    SendNotify(hwnd, LVN_ODSTATECHANGED, &od.hdr);
    InvalidateAll(hwnd, l);
  } else {
    for (int k = 0; k < Count(hwnd, l); ++k)
      if (k < from || k > to) ChangeState(hwnd, l, k, 0, LVIS_SELECTED);
    for (int k = from; k <= to; ++k)
      if (k != i) ChangeState(hwnd, l, k, LVIS_SELECTED, LVIS_SELECTED);
  }
  SetItemState(hwnd, l, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// A plain click or arrow key: only i selected, i focused, the mark at i.
void SelectOnly(HWND hwnd, List* l, int i) {
  DeselectAllBut(hwnd, l, i);
  SetItemState(hwnd, l, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  l->mark = i;
}

void ToggleCheck(HWND hwnd, List* l, int i) {
  UINT s = GetStateRaw(hwnd, l, i);
  // The state image index sits in bits 12 to 15: 1 is an empty box, 2 a checked one. State 0x1000
  // gives 1 and becomes 0x2000; a row with no image yet also becomes checked.
  UINT image = (s & LVIS_STATEIMAGEMASK) >> 12;
  ChangeState(hwnd, l, i, INDEXTOSTATEIMAGEMASK(image == 2 ? 1 : 2), LVIS_STATEIMAGEMASK);
}

// ---- items ----

void SetText(LItem& it, int sub, LPCWSTR text) {
  size_t s = static_cast<size_t>(sub);
  if (it.text.size() <= s) {
    it.text.resize(s + 1);
    it.callback.resize(s + 1, false);
  }
  it.callback[s] = IsCallbackText(text);
  // The callback marker must not be read as a string, and null is stored as empty text.
  it.text[s] = (!text || it.callback[s]) ? std::wstring() : std::wstring(text);
}

int CompareText(const std::wstring& a, const std::wstring& b) { return wcscasecmp(a.c_str(), b.c_str()); }

// Adds a row to an ordinary list and returns its index, or -1 for a null pointer, a subitem or a
// virtual list, whose rows the parent owns. The new row's state goes in directly, without
// LVN_ITEMCHANGING.
int InsertItem(HWND hwnd, List* l, const LVITEMW* in) {
  if (!in || in->iSubItem != 0 || Virtual(hwnd)) return -1;
  LItem it;
  if (in->mask & LVIF_TEXT) SetText(it, 0, in->pszText);
  else SetText(it, 0, L"");
  if (in->mask & LVIF_IMAGE) it.image = in->iImage;
  if (in->mask & LVIF_PARAM) it.lParam = in->lParam;
  if (in->mask & LVIF_INDENT) it.indent = in->iIndent;
  if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask;
  // With check boxes on, a row has to start with image 1, the empty box, unless the caller chose
  // one.
  if ((l->ex & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
  int n = Count(hwnd, l);
  int at = std::clamp(in->iItem, 0, n);
  DWORD style = StyleOf(hwnd);
  if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    bool desc = (style & LVS_SORTDESCENDING) != 0;
    at = 0;
    // Linear search for the first row that sorts after the new one, so equals go behind those
    // present. Inserting b into a, c ascending: a does not stop it, c does, and at is 1.
    while (at < n) {
      int c = CompareText(it.text[0], l->items[static_cast<size_t>(at)].text[0]);
      if (desc ? c > 0 : c < 0) break;
      ++at;
    }
  }
  if (it.state & LVIS_FOCUSED) {
    for (auto& other : l->items) other.state &= ~LVIS_FOCUSED;
  }
  l->items.insert(l->items.begin() + at, it);
  // Rows from at onward moved down by one, so the saved indexes move too; -1 stays as it is
  // because at is 0 or more. The new row's own focus is stored afterwards, or it would be shifted
  // as well.
  if (l->focus >= at) ++l->focus;
  if (l->mark >= at) ++l->mark;
  if (it.state & LVIS_FOCUSED) l->focus = at;
  UpdateScrollBars(hwnd, l);
  InvalidateAll(hwnd, l);
  // Sent last, when the list already is consistent and the handler may call back into it.
  NotifyItem(hwnd, LVN_INSERTITEM, at, 0, 0, 0, 0, 0);
  return at;
}

BOOL DeleteItem(HWND hwnd, List* l, int i) {
  if (!Valid(hwnd, l, i)) return FALSE;
  if (Virtual(hwnd)) {
    NotifyItem(hwnd, LVN_DELETEITEM, i, 0, 0, 0, 0, 0);
    --l->virtualCount;
    l->virtualState.erase(l->virtualState.begin() + i);
  } else {
    // Sent while the row still exists, so the parent can free what lParam refers to and still read
    // the row.
    NotifyItem(hwnd, LVN_DELETEITEM, i, 0, 0, 0, 0, l->items[static_cast<size_t>(i)].lParam);
    if (!Valid(hwnd, l, i)) return FALSE;
    l->items.erase(l->items.begin() + i);
  }
  // The deleted row loses focus and mark, and later rows close up by one: with focus 5, deleting 3
  // leaves 4.
  if (l->focus == i) l->focus = -1;
  else if (l->focus > i) --l->focus;
  if (l->mark == i) l->mark = -1;
  else if (l->mark > i) --l->mark;
  UpdateScrollBars(hwnd, l);
  InvalidateAll(hwnd, l);
  return TRUE;
}

BOOL DeleteAllItems(HWND hwnd, List* l) {
  if (Count(hwnd, l) == 0) return TRUE;
  // Answering TRUE to LVN_DELETEALLITEMS spares the LVN_DELETEITEM of each item.
  bool quiet = NotifyItem(hwnd, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0) != 0;
  if (!quiet && !Virtual(hwnd))
    for (int i = 0; i < Count(hwnd, l); ++i)
      NotifyItem(hwnd, LVN_DELETEITEM, i, 0, 0, 0, 0, l->items[static_cast<size_t>(i)].lParam);
  l->items.clear();
  l->virtualCount = 0;
  l->virtualState.clear();
  l->focus = l->mark = l->hot = -1;
  l->top = 0;
  UpdateScrollBars(hwnd, l);
  InvalidateAll(hwnd, l);
  return TRUE;
}

BOOL GetItem(HWND hwnd, List* l, LVITEMW* out) {
  if (!out || !Valid(hwnd, l, out->iItem)) return FALSE;
  int i = out->iItem, sub = out->iSubItem;
  if (out->mask & LVIF_TEXT) CopyOut(TextOf(hwnd, l, i, sub), out->pszText, out->cchTextMax);
  if (out->mask & LVIF_STATE) out->state = GetStateRaw(hwnd, l, i) & out->stateMask;
  if (Virtual(hwnd)) {
    if (out->mask & LVIF_IMAGE) out->iImage = ImageOf(hwnd, l, i);
    if (out->mask & LVIF_PARAM) out->lParam = 0;
    if (out->mask & LVIF_INDENT) out->iIndent = 0;
    return TRUE;
  }
  const LItem& it = l->items[static_cast<size_t>(i)];
  if (out->mask & LVIF_IMAGE) out->iImage = it.image;
  if (out->mask & LVIF_PARAM) out->lParam = it.lParam;
  if (out->mask & LVIF_INDENT) out->iIndent = it.indent;
  return TRUE;
}

BOOL SetItem(HWND hwnd, List* l, const LVITEMW* in) {
  if (!in || !Valid(hwnd, l, in->iItem) || in->iSubItem < 0) return FALSE;
  int i = in->iItem;
  // State takes its own path because it has focus and selection rules; if the parent refuses it,
  // the remaining members are not stored.
  if (in->mask & LVIF_STATE)
    if (!SetItemState(hwnd, l, i, in->state, in->stateMask)) return FALSE;
  if (Virtual(hwnd)) return TRUE;
  UINT changed = in->mask & (LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_INDENT);
  // A subitem stores nothing but text, so the other bits are dropped, and it sends no change
  // notifications.
  if (in->iSubItem > 0) changed &= LVIF_TEXT;
  if (!changed) return TRUE;
  LPARAM param = l->items[static_cast<size_t>(i)].lParam;
  if (in->iSubItem == 0 && NotifyItem(hwnd, LVN_ITEMCHANGING, i, 0, 0, 0, changed, param)) return FALSE;
  if (!Valid(hwnd, l, i)) return FALSE;
  // The reference is taken after the notification, during which the vector may have been moved or
  // reallocated.
  LItem& it = l->items[static_cast<size_t>(i)];
  if (changed & LVIF_TEXT) SetText(it, in->iSubItem, in->pszText);
  if (changed & LVIF_IMAGE) it.image = in->iImage;
  if (changed & LVIF_PARAM) it.lParam = in->lParam;
  if (changed & LVIF_INDENT) it.indent = in->iIndent;
  InvalidateItem(hwnd, l, i);
  if (in->iSubItem == 0) NotifyItem(hwnd, LVN_ITEMCHANGED, i, 0, 0, 0, changed, it.lParam);
  return TRUE;
}

// start itself is not examined, and -1 begins before the first row, or past the last one when
// searching upwards. With no state flags to match, the neighbour of start is returned, so a caller
// can walk the rows.
int GetNextItem(HWND hwnd, List* l, int start, UINT flags) {
  int n = Count(hwnd, l);
  UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
  auto matches = [&](int k) {
    UINT s = GetStateRaw(hwnd, l, k);
    if ((want & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) return false;
    if ((want & LVNI_SELECTED) && !(s & LVIS_SELECTED)) return false;
    if ((want & LVNI_CUT) && !(s & LVIS_CUT)) return false;
    if ((want & LVNI_DROPHILITED) && !(s & LVIS_DROPHILITED)) return false;
    return true;
  };
  if (flags & (LVNI_ABOVE | LVNI_TOLEFT)) {
    for (int k = (start < 0 ? n : start) - 1; k >= 0; --k)
      if (matches(k)) return k;
    return -1;
  }
  if (want == LVNI_FOCUSED && start < 0) return l->focus;
  for (int k = start < 0 ? 0 : start + 1; k < n; ++k)
    if (matches(k)) return k;
  return -1;
}

int FindItem(HWND hwnd, List* l, int start, const LVFINDINFOW* fi) {
  if (!fi) return -1;
  int n = Count(hwnd, l);
  // The control does not hold the texts of a virtual list, so the parent does the search and its
  // answer is returned as it is.
  if (Virtual(hwnd)) {
    NMLVFINDITEMW nm{};
    nm.iStart = start + 1;
    nm.lvfi = *fi;
    LRESULT r = SendNotify(hwnd, LVN_ODFINDITEMW, &nm.hdr);
    return static_cast<int>(r);
  }
  auto matches = [&](int k) {
    const LItem& it = l->items[static_cast<size_t>(k)];
    if (fi->flags & LVFI_PARAM) return it.lParam == fi->lParam;
    if (!(fi->flags & (LVFI_STRING | LVFI_PARTIAL | LVFI_SUBSTRING)) || !fi->psz) return false;
    std::wstring text = TextOf(hwnd, l, k, 0);
    size_t len = wcslen(fi->psz);
    // Partial and substring both compare the first len characters, ignoring case: be matches
    // Berlin.
    if (fi->flags & (LVFI_PARTIAL | LVFI_SUBSTRING)) return wcsncasecmp(text.c_str(), fi->psz, len) == 0;
    return wcscasecmp(text.c_str(), fi->psz) == 0;
  };
  for (int k = start + 1; k < n; ++k)
    if (matches(k)) return k;
  // Wrapping goes on from row 0 up to and including start, so the row the search began at is tried
  // last. With start at -1 this loop has nothing left to do.
  if (fi->flags & LVFI_WRAP)
    for (int k = 0; k <= std::min(start, n - 1); ++k)
      if (matches(k)) return k;
  return -1;
}

// Sorting keeps the items in place while the comparison runs, so a
// callback may read items by their index; the new order is applied after.
template <class Less>
void Reorder(HWND hwnd, List* l, Less less) {
  // perm[k] is the old index of the row that ends up at k. Rows C, A, B give perm 1, 2, 0, and a
  // mark on old row 0 is found again at k = 2.
  std::vector<int> perm(l->items.size());
  std::iota(perm.begin(), perm.end(), 0);
  std::stable_sort(perm.begin(), perm.end(), less);
  std::vector<LItem> sorted;
  sorted.reserve(perm.size());
  for (int k : perm) sorted.push_back(std::move(l->items[static_cast<size_t>(k)]));
  int oldMark = l->mark;
  l->items = std::move(sorted);
  // Focus is found again through the bit that travelled with its row; the mark has no bit and
  // needs perm.
  l->focus = -1;
  l->mark = -1;
  for (int k = 0; k < Count(hwnd, l); ++k) {
    if (l->items[static_cast<size_t>(k)].state & LVIS_FOCUSED) l->focus = k;
    if (perm[static_cast<size_t>(k)] == oldMark) l->mark = k;
  }
  InvalidateAll(hwnd, l);
}

// ---- columns ----

int InsertColumn(HWND hwnd, List* l, int index, const LVCOLUMNW* in) {
  if (!in || index < 0 || !l->header) return -1;
  index = std::min(index, ColumnCount(l));
  Col col;
  col.subItem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : index;
  if (in->mask & LVCF_FMT) col.fmt = in->fmt;
  if (in->mask & LVCF_IMAGE) col.image = in->iImage;
  if (in->mask & LVCF_MINWIDTH) col.cxMin = in->cxMin;
  HDITEMW hi{};
  hi.mask = HDI_FORMAT | HDI_WIDTH;
  // Column 0 is left-aligned whatever the caller asks, matching PaintRow. The LVCFMT justification
  // values equal the HDF ones, so the bits are copied without translation.
  hi.fmt = HDF_STRING | (index == 0 ? HDF_LEFT : (col.fmt & LVCFMT_JUSTIFYMASK));
  hi.cxy = (in->mask & LVCF_WIDTH) ? in->cx : 0;
  if (in->mask & LVCF_TEXT) {
    hi.mask |= HDI_TEXT;
    hi.pszText = in->pszText;
  }
  if ((in->mask & LVCF_IMAGE) && (col.fmt & LVCFMT_IMAGE)) {
    hi.mask |= HDI_IMAGE;
    hi.fmt |= HDF_IMAGE;
    hi.iImage = in->iImage;
  }
  if (in->mask & LVCF_ORDER) {
    hi.mask |= HDI_ORDER;
    hi.iOrder = in->iOrder;
  }
  // The header assigns the final index, and cols is inserted at that same place to keep the two in
  // step; on failure cols stays untouched.
  int at = static_cast<int>(SendMessageW(l->header, HDM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hi)));
  if (at < 0) return -1;
  l->cols.insert(l->cols.begin() + at, col);
  UpdateScrollBars(hwnd, l);
  InvalidateAll(hwnd, l);
  return at;
}

BOOL GetColumn(List* l, int index, LVCOLUMNW* out) {
  if (!out || index < 0 || index >= ColumnCount(l)) return FALSE;
  const Col& c = l->cols[static_cast<size_t>(index)];
  HDITEMW hi{};
  // Width and order can be changed by the user in the header, so they are read from there; format,
  // subitem, image and minimum come from Col.
  hi.mask = HDI_WIDTH | HDI_ORDER | ((out->mask & LVCF_TEXT) ? HDI_TEXT : 0);
  hi.pszText = out->pszText;
  hi.cchTextMax = out->cchTextMax;
  SendMessageW(l->header, HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hi));
  if (out->mask & LVCF_FMT) out->fmt = c.fmt;
  if (out->mask & LVCF_WIDTH) out->cx = hi.cxy;
  if (out->mask & LVCF_SUBITEM) out->iSubItem = c.subItem;
  if (out->mask & LVCF_IMAGE) out->iImage = c.image;
  if (out->mask & LVCF_ORDER) out->iOrder = hi.iOrder;
  if (out->mask & LVCF_MINWIDTH) out->cxMin = c.cxMin;
  return TRUE;
}

BOOL SetColumn(HWND hwnd, List* l, int index, const LVCOLUMNW* in) {
  if (!in || index < 0 || index >= ColumnCount(l)) return FALSE;
  Col& c = l->cols[static_cast<size_t>(index)];
  HDITEMW hi{};
  if (in->mask & LVCF_FMT) {
    c.fmt = in->fmt;
    hi.mask |= HDI_FORMAT;
    hi.fmt = HDF_STRING | (index == 0 ? HDF_LEFT : (c.fmt & LVCFMT_JUSTIFYMASK)) | ((c.fmt & LVCFMT_IMAGE) ? HDF_IMAGE : 0);
  }
  if (in->mask & LVCF_WIDTH) {
    hi.mask |= HDI_WIDTH;
    hi.cxy = in->cx;
  }
  if (in->mask & LVCF_TEXT) {
    hi.mask |= HDI_TEXT;
    hi.pszText = in->pszText;
  }
  if (in->mask & LVCF_IMAGE) {
    c.image = in->iImage;
    hi.mask |= HDI_IMAGE;
    hi.iImage = in->iImage;
  }
  if (in->mask & LVCF_SUBITEM) c.subItem = in->iSubItem;
  if (in->mask & LVCF_ORDER) {
    hi.mask |= HDI_ORDER;
    hi.iOrder = in->iOrder;
  }
  if (in->mask & LVCF_MINWIDTH) c.cxMin = in->cxMin;
  if (hi.mask) SendMessageW(l->header, HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hi));
  UpdateScrollBars(hwnd, l);
  InvalidateAll(hwnd, l);
  return TRUE;
}

// Maps a column index to the subitem it shows; with no such column, as in an icon view without
// columns, the index is returned as it came.
int SubItemOf(List* l, int col) { return col >= 0 && col < ColumnCount(l) ? l->cols[static_cast<size_t>(col)].subItem : col; }

BOOL SetColumnWidth(HWND hwnd, List* l, int col, int cx) {
  if (col < 0 || col >= ColumnCount(l)) return FALSE;
  if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
    int sub = SubItemOf(l, col);
    int widest = 0;
    for (int i = 0; i < Count(hwnd, l); ++i) widest = std::max(widest, TextWidth(l->font, TextOf(hwnd, l, i, sub)));
    // These margins mirror the painting: 6 pixels on either side of a cell, and for column 0 the
    // state box, icon and gaps. Text 80 wide with check boxes and 16 pixel icons needs 80 + 2 + 16
    // + 16 + 6 = 120.
    int extra = 12;
    if (col == 0) extra = 2 + (HasStateColumn(l) ? kStateWidth : 0) + SmallIconWidth(l) + 6;
    int want = widest + extra;
    if (cx == LVSCW_AUTOSIZE_USEHEADER) {
      wchar_t title[260] = {};
      HDITEMW hi{};
      hi.mask = HDI_TEXT;
      hi.pszText = title;
      hi.cchTextMax = 260;
      SendMessageW(l->header, HDM_GETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi));
      want = std::max(want, TextWidth(l->font, title) + 12);
      // The last column by display order takes the rest of the client width.
      int last = static_cast<int>(SendMessageW(l->header, HDM_ORDERTOINDEX, static_cast<WPARAM>(ColumnCount(l) - 1), 0));
      if (last == col) {
        RECT r{};
        SendMessageW(l->header, HDM_GETITEMRECT, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&r));
        // Measured in header coordinates, hence xOffset: client width 500, offset 40 and a column
        // starting at 380 give 160.
        want = std::max<int>(want, Client(hwnd).right + l->xOffset - r.left);
      }
    }
    cx = want;
  }
  HDITEMW hi{};
  hi.mask = HDI_WIDTH;
  hi.cxy = std::max(cx, l->cols[static_cast<size_t>(col)].cxMin);
  SendMessageW(l->header, HDM_SETITEMW, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&hi));
  UpdateScrollBars(hwnd, l);
  InvalidateAll(hwnd, l);
  return TRUE;
}

// ---- rectangles and hit testing ----

BOOL ItemRect(HWND hwnd, List* l, int i, int code, RECT* out) {
  if (!out || !Valid(hwnd, l, i)) return FALSE;
  FirstCell f = FirstCellParts(hwnd, l, i);
  switch (code) {
    case LVIR_BOUNDS:
      *out = RowBounds(hwnd, l, i);
      return TRUE;
    case LVIR_ICON:
      *out = f.icon;
      return TRUE;
    case LVIR_LABEL:
      *out = f.label;
      return TRUE;
    case LVIR_SELECTBOUNDS:
      if (l->ex & LVS_EX_FULLROWSELECT) {
        *out = RowBounds(hwnd, l, i);
        out->left = f.icon.left;
      } else {
        *out = RECT{f.icon.left, f.label.top, f.label.right, f.label.bottom};
      }
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL SubItemRect(HWND hwnd, List* l, int i, int col, int code, RECT* out) {
  if (!out || !Valid(hwnd, l, i) || col < 0 || (col > 0 && col >= ColumnCount(l))) return FALSE;
  // Subitem 0 with LVIR_BOUNDS is the whole row, as on Windows.
  if (col == 0) return ItemRect(hwnd, l, i, code, out);
  RECT cell = CellRect(hwnd, l, i, col);
  // Without LVS_EX_SUBITEMIMAGES a subitem has no icon, so the rectangle is empty; codes other
  // than LVIR_ICON give the whole cell.
  if (code == LVIR_ICON) cell.right = cell.left + ((l->ex & LVS_EX_SUBITEMIMAGES) ? SmallIconWidth(l) : 0);
  *out = cell;
  return TRUE;
}

// The column whose cell holds x, or -1.
int ColumnAt(HWND hwnd, List* l, int x) {
  for (int c = 0; c < ColumnCount(l); ++c) {
    RECT r = CellRect(hwnd, l, l->top, c);
    if (x >= r.left && x < r.right) return c;
  }
  return -1;
}

// Finds row, column and part under ht->pt. With subitems false, iSubItem is 0 and blank space
// beside a label is a miss; with subitems true, iSubItem is a column index and the row is reported
// even where no part of the cell was hit.
int HitTest(HWND hwnd, List* l, LVHITTESTINFO* ht, bool subitems) {
  ht->iItem = -1;
  ht->iSubItem = 0;
  ht->flags = 0;
  RECT c = Client(hwnd);
  POINT p = ht->pt;
  if (p.y < ItemsTop(hwnd, l)) ht->flags |= LVHT_ABOVE;
  if (p.y >= c.bottom) ht->flags |= LVHT_BELOW;
  if (p.x < 0) ht->flags |= LVHT_TOLEFT;
  if (p.x >= c.right) ht->flags |= LVHT_TORIGHT;
  if (ht->flags) return -1;
  // Inverse of CellRect: y 60 with a 24 pixel header, 17 pixel rows and top 10 is 36 / 17 = 2 rows
  // down, so row 12. The early return for LVHT_ABOVE keeps the difference from being negative.
  int row = l->top + (p.y - ItemsTop(hwnd, l)) / RowHeight(l);
  if (!Valid(hwnd, l, row)) {
    ht->flags = LVHT_NOWHERE;
    return -1;
  }
  int col = Report(hwnd) ? ColumnAt(hwnd, l, p.x) : 0;
  if (col < 0) {
    ht->flags = LVHT_NOWHERE;
    return -1;
  }
  FirstCell f = FirstCellParts(hwnd, l, row);
  RECT cell0 = CellRect(hwnd, l, row, 0);
  bool inFirst = p.x >= cell0.left && p.x < cell0.right;
  UINT flags = 0;
  if (inFirst) {
    if (HasStateColumn(l) && p.x >= f.state.left && p.x < f.state.right) flags = LVHT_ONITEMSTATEICON;
    else if (p.x >= f.icon.left && p.x < f.icon.right) flags = LVHT_ONITEMICON;
    else if (p.x >= f.label.left) {
      // Without full-row selection only the text itself is the label.
      int textRight = f.label.left + TextWidth(l->font, TextOf(hwnd, l, row, 0)) + 6;
      if ((l->ex & LVS_EX_FULLROWSELECT) || subitems || p.x < textRight) flags = LVHT_ONITEMLABEL;
    }
  } else if ((l->ex & LVS_EX_FULLROWSELECT) || subitems) {
    flags = LVHT_ONITEMLABEL;
  }
  if (!flags) {
    ht->flags = LVHT_NOWHERE;
    if (!subitems) return -1;
  } else {
    ht->flags = flags;
  }
  ht->iItem = row;
  ht->iSubItem = subitems ? col : 0;
  return flags ? row : (subitems ? row : -1);
}

// ---- painting ----

COLORREF Resolve(COLORREF c, COLORREF fallback) { return (c == CLR_DEFAULT || c == CLR_NONE) ? fallback : c; }

struct DrawColors {
  COLORREF text, bk;
  bool opaque;
};

void DrawCellText(HDC dc, const std::wstring& text, RECT r, int fmt, const DrawColors& colors) {
  SetTextColor(dc, colors.text);
  SetBkMode(dc, TRANSPARENT);
  UINT f = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  int j = fmt & LVCFMT_JUSTIFYMASK;
  f |= j == LVCFMT_RIGHT ? DT_RIGHT : j == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
  if (r.right > r.left) DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, f);
}

LRESULT CustomDraw(HWND hwnd, NMLVCUSTOMDRAW* cd) { return SendNotify(hwnd, NM_CUSTOMDRAW, &cd->nmcd.hdr); }

// LVS_OWNERDRAWFIXED in report view: the parent draws whole rows.
void DrawOwnerRow(HWND hwnd, List* l, HDC dc, int i) {
  UINT state = GetStateRaw(hwnd, l, i);
  DRAWITEMSTRUCT di{};
  di.CtlType = ODT_LISTVIEW;
  di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  di.itemID = static_cast<UINT>(i);
  di.itemAction = ODA_DRAWENTIRE;
  di.itemState = ((state & LVIS_SELECTED) ? ODS_SELECTED : 0) | ((state & LVIS_FOCUSED) && l->hasFocus ? ODS_FOCUS : 0);
  di.hwndItem = hwnd;
  di.hDC = dc;
  di.rcItem = RowBounds(hwnd, l, i);
  di.itemData = static_cast<ULONG_PTR>(ParamOf(hwnd, l, i));
  SendMessageW(NotifyTarget(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

// Lets the parent of an owner-drawn report list fix the row height. Runs at creation and after a
// font change, each time before the scroll bars are set, because the page size depends on it.
void MeasureOwnerRows(HWND hwnd, List* l) {
  if (!(StyleOf(hwnd) & LVS_OWNERDRAWFIXED) || !Report(hwnd)) return;
  // Cleared first so that RowHeight offers the natural height as the default, not the previous
  // answer.
  l->ownerRowHeight = 0;
  MEASUREITEMSTRUCT mi{};
  mi.CtlType = ODT_LISTVIEW;
  mi.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  mi.itemHeight = static_cast<UINT>(RowHeight(l));
  SendMessageW(NotifyTarget(hwnd), WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  // At least 1, because the row height is used as a divisor.
  l->ownerRowHeight = std::max(1, static_cast<int>(mi.itemHeight));
}

// Draws one row. pre is the parent's answer to the whole-list stage: its bits decide whether the
// parent hears of the row, the row's answer decides whether it hears of the cells, and
// CDRF_SKIPDEFAULT at a level leaves that drawing to the parent.
void PaintRow(HWND hwnd, List* l, HDC dc, int i, LRESULT pre) {
  if ((StyleOf(hwnd) & LVS_OWNERDRAWFIXED) && Report(hwnd)) {
    DrawOwnerRow(hwnd, l, dc, i);
    return;
  }
  UINT state = GetStateRaw(hwnd, l, i);
  bool showSel = l->hasFocus || (StyleOf(hwnd) & LVS_SHOWSELALWAYS);
  RECT bounds = RowBounds(hwnd, l, i);
  NMLVCUSTOMDRAW cd{};
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = bounds;
  cd.nmcd.dwItemSpec = static_cast<DWORD_PTR>(i);
  cd.nmcd.lItemlParam = ParamOf(hwnd, l, i);
  cd.clrText = l->text;
  cd.clrTextBk = l->textBk;
  cd.dwItemType = LVCDI_ITEM;
  LRESULT itemResult = CDRF_DODEFAULT;
  if (pre & CDRF_NOTIFYITEMDRAW) {
    cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    cd.nmcd.uItemState = ((state & LVIS_SELECTED) ? CDIS_SELECTED : 0) |
                         ((state & LVIS_FOCUSED) && l->hasFocus ? CDIS_FOCUS : 0) | (i == l->hot ? CDIS_HOT : 0);
    itemResult = CustomDraw(hwnd, &cd);
    if (!Valid(hwnd, l, i)) return;
    if (itemResult & CDRF_SKIPDEFAULT) return;
    // The parent may take the selected look away by clearing CDIS_SELECTED.
    if (!(cd.nmcd.uItemState & CDIS_SELECTED)) state &= ~LVIS_SELECTED;
    else state |= LVIS_SELECTED;
  }
  // Kept aside so each column starts from the row's colours; a colour the parent set for one cell
  // must not run on into the next.
  COLORREF itemText = cd.clrText, itemTextBk = cd.clrTextBk;
  bool selected = (state & LVIS_SELECTED) && showSel;
  DrawColors sel{GetSysColor(l->hasFocus ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT),
                 GetSysColor(l->hasFocus ? COLOR_HIGHLIGHT : COLOR_3DFACE), true};
  bool fullRow = (l->ex & LVS_EX_FULLROWSELECT) != 0;
  int columns = Report(hwnd) ? std::max(1, ColumnCount(l)) : 1;
  for (int col = 0; col < columns; ++col) {
    int sub = SubItemOf(l, col);
    RECT cell = Report(hwnd) && ColumnCount(l) ? CellRect(hwnd, l, i, col) : RowBounds(hwnd, l, i);
    if (cell.right <= cell.left) continue;
    LRESULT subResult = CDRF_DODEFAULT;
    cd.clrText = itemText;
    cd.clrTextBk = itemTextBk;
    if (itemResult & CDRF_NOTIFYSUBITEMDRAW) {
      cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT | CDDS_SUBITEM;
      cd.nmcd.rc = cell;
      cd.iSubItem = sub;
      subResult = CustomDraw(hwnd, &cd);
      if (!Valid(hwnd, l, i)) return;
    }
    if (!(subResult & CDRF_SKIPDEFAULT)) {
      COLORREF textBk = cd.clrTextBk;
      DrawColors plain{Resolve(cd.clrText, GetSysColor(COLOR_WINDOWTEXT)), Resolve(textBk, l->bk),
                       textBk != CLR_NONE && textBk != CLR_DEFAULT};
      bool selCell = selected && (fullRow || col == 0);
      RECT textRect{cell.left + 6, cell.top, cell.right - 6, cell.bottom};
      std::wstring text = TextOf(hwnd, l, i, sub);
      if (col == 0) {
        FirstCell f = FirstCellParts(hwnd, l, i);
        if (plain.opaque) FillColor(dc, cell, plain.bk);
        if (l->ex & LVS_EX_CHECKBOXES) {
          DrawCheckBox(dc, f.state, ((state & LVIS_STATEIMAGEMASK) >> 12) == 2);
        } else if (l->images[LVSIL_STATE]) {
          int si = static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12);
          int cx = 0, cy = 0;
          ImageList_GetIconSize(l->images[LVSIL_STATE], &cx, &cy);
          // State images count from 1 with 0 for none, while the image list counts from 0: state
          // image 2 draws entry 1.
          if (si > 0) ImageList_Draw(l->images[LVSIL_STATE], si - 1, dc, f.state.left, (f.state.top + f.state.bottom - cy) / 2, ILD_TRANSPARENT);
        }
        if (l->images[LVSIL_SMALL]) {
          int image = ImageOf(hwnd, l, i);
          int cx = 0, cy = 0;
          ImageList_GetIconSize(l->images[LVSIL_SMALL], &cx, &cy);
          // A negative index such as I_IMAGENONE draws nothing. The overlay bits of the item state
          // have the same position as those of the draw flags, so they pass straight through.
          if (image >= 0)
            ImageList_Draw(l->images[LVSIL_SMALL], image, dc, f.icon.left, (f.icon.top + f.icon.bottom - cy) / 2,
                           ILD_TRANSPARENT | (selected ? ILD_SELECTED : 0) | (state & LVIS_OVERLAYMASK));
        }
        RECT hl = f.label;
        // The highlight hugs the text unless full rows are selected: a 50 pixel text gives a bar
        // 56 wide, cut at the label's end.
        if (!fullRow) hl.right = std::min<LONG>(hl.right, hl.left + TextWidth(l->font, text) + 6);
        if (fullRow) hl.right = cell.right;
        if (selCell) FillColor(dc, hl, sel.bk);
        textRect = RECT{f.label.left + 2, cell.top, cell.right - 2, cell.bottom};
        DrawCellText(dc, text, textRect, LVCFMT_LEFT, selCell ? sel : plain);
        if ((state & LVIS_FOCUSED) && l->hasFocus) {
          RECT fr = fullRow ? RECT{hl.left, bounds.top, bounds.right, bounds.bottom} : hl;
          DrawFocusRect(dc, &fr);
        }
      } else {
        FillColor(dc, cell, selCell ? sel.bk : (plain.opaque ? plain.bk : l->bk));
        const Col& c = l->cols[static_cast<size_t>(col)];
        DrawCellText(dc, text, textRect, c.fmt, selCell ? sel : plain);
      }
    }
    if (subResult & CDRF_NOTIFYPOSTPAINT) {
      cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT | CDDS_SUBITEM;
      CustomDraw(hwnd, &cd);
    }
  }
  if (itemResult & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
    // rc and iSubItem may still describe the last cell, so the row's values are put back before
    // the final call.
    cd.nmcd.rc = bounds;
    cd.iSubItem = 0;
    CustomDraw(hwnd, &cd);
  }
}

void Paint(HWND hwnd, List* l, HDC target) {
  RECT client = Client(hwnd);
  // LVS_EX_DOUBLEBUFFER paints into a memory bitmap first.
  HDC dc = target;
  HBITMAP buffer = nullptr;
  HGDIOBJ oldBuffer = nullptr;
  if (l->ex & LVS_EX_DOUBLEBUFFER) {
    dc = CreateCompatibleDC(target);
    buffer = CreateCompatibleBitmap(target, std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
    oldBuffer = SelectObject(dc, buffer);
  }
  HGDIOBJ oldFont = SelectObject(dc, l->font ? l->font : DefaultFont());
  if (l->bk != CLR_NONE) FillColor(dc, client, l->bk);
  NMLVCUSTOMDRAW cd{};
  cd.nmcd.dwDrawStage = CDDS_PREPAINT;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = client;
  cd.clrText = l->text;
  cd.clrTextBk = l->textBk;
  LRESULT pre = CustomDraw(hwnd, &cd);
  int n = Count(hwnd, l);
  // One row more than fits whole, to cover the part row at the bottom: 10 whole rows from top 20
  // give last = 30.
  int last = std::min(n - 1, l->top + CountPerPage(hwnd, l));
  // Sent when the range differs from the last one told; LVM_SETITEMCOUNT resets it to -1 so that
  // new data is announced again.
  if (Virtual(hwnd) && n > 0 && (l->hintFrom != l->top || l->hintTo != last)) {
    // A virtual list tells its parent which rows it is about to ask for.
    l->hintFrom = l->top;
    l->hintTo = last;
    NMLVCACHEHINT hint{};
    hint.iFrom = l->top;
    hint.iTo = last;
    SendNotify(hwnd, LVN_ODCACHEHINT, &hint.hdr);
  }
  if (!(pre & CDRF_SKIPDEFAULT)) {
    for (int i = l->top; i <= last && i < Count(hwnd, l); ++i) PaintRow(hwnd, l, dc, i, pre);
    if ((l->ex & LVS_EX_GRIDLINES) && Report(hwnd)) {
      COLORREF grid = GetSysColor(COLOR_3DFACE);
      int rowH = RowHeight(l), topY = ItemsTop(hwnd, l);
      // Lines take the last pixel of a row, so they need no room of their own, and go on below the
      // last item to the bottom. Rows that start at 24 and are 17 high get lines at 40, 57 and so
      // on.
      for (int y = topY + rowH - 1; y < client.bottom; y += rowH) FillColor(dc, RECT{0, y, client.right, y + 1}, grid);
      for (int c = 0; c < ColumnCount(l); ++c) {
        RECT cell = CellRect(hwnd, l, l->top, c);
        FillColor(dc, RECT{cell.right - 1, topY, cell.right, client.bottom}, grid);
      }
    }
  }
  if (pre & CDRF_NOTIFYPOSTPAINT) {
    cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
    CustomDraw(hwnd, &cd);
  }
  // Order matters: a bitmap cannot be deleted while it is selected, so the old font and bitmap go
  // back before the buffer and its context are deleted, and the copy to the target comes before
  // that.
  SelectObject(dc, oldFont);
  if (buffer) {
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    SelectObject(dc, oldBuffer);
    DeleteObject(buffer);
    DeleteDC(dc);
  }
}

// ---- label editing ----

void EndEdit(HWND hwnd, List* l, bool commit) {
  HWND edit = l->edit;
  if (!edit) return;
  int item = l->editItem;
  // Forgotten before the parent is told and the window destroyed: a kEditDone arriving meanwhile
  // no longer matches l->edit, and a nested EndEdit returns at once.
  l->edit = nullptr;
  l->editItem = -1;
  int len = GetWindowTextLengthW(edit);
  std::wstring text(static_cast<size_t>(len) + 1, L'\0');
  GetWindowTextW(edit, text.data(), len + 1);
  text.resize(static_cast<size_t>(len));
  NMLVDISPINFOW di{};
  di.item.mask = LVIF_TEXT;
  di.item.iItem = item;
  // A null text tells the parent that the edit was cancelled.
  di.item.pszText = commit ? text.data() : nullptr;
  di.item.cchTextMax = len + 1;
  di.item.lParam = Valid(hwnd, l, item) ? ParamOf(hwnd, l, item) : 0;
  LRESULT accepted = SendNotify(hwnd, LVN_ENDLABELEDITW, &di.hdr);
  // Asked before the window is destroyed; afterwards the answer would be lost. Focus returns to
  // the list just if the editor had it, so a user who clicked elsewhere keeps their place.
  bool hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  if (hadFocus) SetFocus(hwnd);
  // Nonzero from the parent accepts the text. A virtual list has no text to store, so its parent
  // has to keep it while handling the notification.
  if (commit && accepted && Valid(hwnd, l, item) && !Virtual(hwnd)) {
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.iItem = item;
    it.pszText = text.data();
    SetItem(hwnd, l, &it);
  }
  InvalidateAll(hwnd, l);
}

// Scrolls to the row and takes the focus first, since the editor is placed over the label's final
// position. Returns null if the row is gone or the parent refuses; an edit already under way is
// cancelled, not saved.
HWND EditLabel(HWND hwnd, List* l, int i) {
  if (l->edit) EndEdit(hwnd, l, false);
  if (!Valid(hwnd, l, i)) return nullptr;
  EnsureVisible(hwnd, l, i, false);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  std::wstring text = TextOf(hwnd, l, i, 0);
  std::wstring buf = text;
  // Padded with zeros to at least 260 characters, so the text is terminated and the parent has
  // room to write.
  buf.resize(std::max<size_t>(buf.size() + 1, 260));
  NMLVDISPINFOW di{};
  di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  di.item.iItem = i;
  di.item.pszText = buf.data();
  di.item.cchTextMax = static_cast<int>(buf.size());
  di.item.lParam = ParamOf(hwnd, l, i);
  di.item.state = GetStateRaw(hwnd, l, i);
  if (SendNotify(hwnd, LVN_BEGINLABELEDITW, &di.hdr)) return nullptr;  // the parent refused
  if (!Valid(hwnd, l, i)) return nullptr;
  FirstCell f = FirstCellParts(hwnd, l, i);
  RECT r = f.label;
  r.right = std::max<LONG>(r.right, r.left + TextWidth(l->font, text) + 16);
  l->editItem = i;
  l->edit = CreateLabelEdit(hwnd, r, text, l->font);
  return l->edit;
}

// ---- mouse and keyboard ----

POINT PointOf(LPARAM lParam) { return POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}; }

// Turns a click into selection changes. Empty space clears the selection unless Ctrl or Shift is
// held, and a single-selection list treats modified clicks on a row as plain ones.
void ClickSelect(HWND hwnd, List* l, int item, bool ctrl, bool shift) {
  if (item < 0) {
    if (!ctrl && !shift) DeselectAllBut(hwnd, l, -1);
    return;
  }
  if (shift && MultiSel(hwnd)) {
    SelectRange(hwnd, l, item);
  } else if (ctrl && MultiSel(hwnd)) {
    UINT s = GetStateRaw(hwnd, l, item);
    // Ctrl flips the selection bit but sets focus in either case, so a deselected row can still be
    // the focused one.
    SetItemState(hwnd, l, item, ((s & LVIS_SELECTED) ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    l->mark = item;
  } else {
    SelectOnly(hwnd, l, item);
  }
}

// Handles presses and double clicks of both buttons. Selection changes on the press, whereas the
// click notification waits for ButtonUp; between them pressItem, pressSub, down and editCandidate
// carry the facts.
void ButtonDown(HWND hwnd, List* l, LPARAM lParam, bool right, bool dbl) {
  if (l->edit) EndEdit(hwnd, l, true);
  // A new press cancels a pending label edit, which is how a double click avoids opening the
  // editor.
  KillTimer(hwnd, kEditTimer);
  if (GetFocus() != hwnd) SetFocus(hwnd);
  POINT p = PointOf(lParam);
  LVHITTESTINFO ht{};
  ht.pt = p;
  int item = HitTest(hwnd, l, &ht, false);
  // Two tests of one point: the first says which row and part count as hit under the current
  // styles, the second supplies the column.
  LVHITTESTINFO sub{};
  sub.pt = p;
  HitTest(hwnd, l, &sub, true);
  if (dbl) {
    NotifyActivate(hwnd, right ? NM_RDBLCLK : NM_DBLCLK, item, item >= 0 ? sub.iSubItem : -1, p);
    if (!right && item >= 0) NotifyActivate(hwnd, LVN_ITEMACTIVATE, item, sub.iSubItem, p);
    return;
  }
  if (item >= 0 && (ht.flags & LVHT_ONITEMSTATEICON) && (l->ex & LVS_EX_CHECKBOXES) && !right) {
    ToggleCheck(hwnd, l, item);
  }
  // Has to be read before ClickSelect, which would make it true for a first click; label editing
  // is for a row that was selected and focused beforehand.
  bool wasSelectedFocused = item >= 0 && (GetStateRaw(hwnd, l, item) & (LVIS_SELECTED | LVIS_FOCUSED)) ==
                                             (LVIS_SELECTED | LVIS_FOCUSED);
  if (right) {
    // A right click keeps a multiple selection that includes the item.
    if (item < 0 || !(GetStateRaw(hwnd, l, item) & LVIS_SELECTED)) ClickSelect(hwnd, l, item, false, false);
    else SetItemState(hwnd, l, item, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    ClickSelect(hwnd, l, item, CtrlDown(), ShiftDown());
  }
  l->pressed = !right;
  l->rightPressed = right;
  l->pressItem = item;
  l->pressSub = sub.iSubItem;
  l->down = p;
  l->dragStarted = false;
  l->editCandidate = (!right && wasSelectedFocused && (ht.flags & LVHT_ONITEMLABEL) && (StyleOf(hwnd) & LVS_EDITLABELS) &&
                      !CtrlDown() && !ShiftDown())
                         ? item
                         : -1;
  // With the mouse captured, the release reaches this window even if it happens outside.
  SetCapture(hwnd);
}

void ButtonUp(HWND hwnd, List* l, LPARAM lParam, bool right) {
  // Answers just the press of the same button; a release after a double click or a started drag
  // finds the flag clear and ends here.
  if (right ? !l->rightPressed : !l->pressed) return;
  l->pressed = l->rightPressed = false;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (l->dragStarted) return;
  POINT p = PointOf(lParam);
  // Reports the row and column of the press, not those under the pointer now.
  LRESULT handled = NotifyActivate(hwnd, right ? NM_RCLICK : NM_CLICK, l->pressItem, l->pressItem >= 0 ? l->pressSub : -1, p);
  // A parent that handled NM_RCLICK (nonzero) gets no WM_CONTEXTMENU.
  if (right && !handled) {
    POINT screen = p;
    ClientToScreen(hwnd, &screen);
    SendMessageW(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(screen.x, screen.y));
  }
  // A second click on the selected label edits it, unless a double click follows.
  if (!right && l->editCandidate >= 0 && l->editCandidate == l->pressItem)
    SetTimer(hwnd, kEditTimer, GetDoubleClickTime(), nullptr);
}

// With LVS_EX_INFOTIP a resting pointer asks the parent for the item's tip.
void ArmHover(HWND hwnd, List* l) {
  if (!(l->ex & LVS_EX_INFOTIP) || l->hoverArmed) return;
  TRACKMOUSEEVENT tme{sizeof(tme), TME_HOVER, hwnd, HOVER_DEFAULT};
  l->hoverArmed = TrackMouseEvent(&tme) != FALSE;
}

void Hover(HWND hwnd, List* l, LPARAM lParam) {
  l->hoverArmed = false;
  LVHITTESTINFO ht{};
  ht.pt = PointOf(lParam);
  HitTest(hwnd, l, &ht, true);
  if (ht.iItem < 0 || (ht.iItem == l->tipItem && ht.iSubItem == l->tipSub)) return;
  l->tipItem = ht.iItem;
  l->tipSub = ht.iSubItem;
  std::wstring text = TextOf(hwnd, l, ht.iItem, SubItemOf(l, ht.iSubItem));
  RECT cell = ht.iSubItem == 0 ? FirstCellParts(hwnd, l, ht.iItem).label : CellRect(hwnd, l, ht.iItem, ht.iSubItem);
  // The label counts as cut off when text and 8 pixels of margin do not fit: 100 in a cell of 105
  // is cut, since 108 is more.
  bool cut = TextWidth(l->font, text) + 8 > cell.right - cell.left;
  // Preloaded with the cut-off text, so a parent that writes nothing leaves the full label as the
  // tip.
  std::wstring buf = cut ? text : std::wstring();
  buf.resize(std::max<size_t>(buf.size() + 1, 1024));
  NMLVGETINFOTIPW tip{};
  tip.dwFlags = cut ? 0 : LVGIT_UNFOLDED;  // the label shows its whole text
  tip.pszText = buf.data();
  tip.cchTextMax = static_cast<int>(buf.size());
  tip.iItem = ht.iItem;
  tip.iSubItem = ht.iSubItem;
  tip.lParam = ParamOf(hwnd, l, ht.iItem);
  SendNotify(hwnd, LVN_GETINFOTIPW, &tip.hdr);
  l->tipText = tip.pszText ? std::wstring(tip.pszText) : std::wstring();
}

void MouseMove(HWND hwnd, List* l, LPARAM lParam) {
  ArmHover(hwnd, l);
  if (!(l->pressed || l->rightPressed) || l->dragStarted || l->pressItem < 0) return;
  POINT p = PointOf(lParam);
  // Small tremors stay a click; a drag starts once one axis passes the system distance. If that is
  // 4, a move of 4 does not count and 5 does.
  if (std::abs(p.x - l->down.x) <= GetSystemMetrics(SM_CXDRAG) && std::abs(p.y - l->down.y) <= GetSystemMetrics(SM_CYDRAG))
    return;
  l->dragStarted = true;
  l->editCandidate = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
  NotifyItem(hwnd, l->rightPressed ? LVN_BEGINRDRAG : LVN_BEGINDRAG, l->pressItem, 0, 0, 0, 0,
             ParamOf(hwnd, l, l->pressItem), l->down);
  l->pressed = l->rightPressed = false;
}

// Keyboard counterpart of ClickSelect, with one difference: Ctrl moves the focus and leaves
// selection and mark alone. The clamp lets callers pass one before the first row or beyond the
// last.
void MoveFocusTo(HWND hwnd, List* l, int target) {
  int n = Count(hwnd, l);
  if (n == 0) return;
  target = std::clamp(target, 0, n - 1);
  if (ShiftDown() && MultiSel(hwnd)) {
    SelectRange(hwnd, l, target);
  } else if (CtrlDown() && MultiSel(hwnd)) {
    SetItemState(hwnd, l, target, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    SelectOnly(hwnd, l, target);
  }
  EnsureVisible(hwnd, l, target, false);
}

void KeyDown(HWND hwnd, List* l, WPARAM vk, LPARAM lParam) {
  NMLVKEYDOWN kd{};
  kd.wVKey = static_cast<WORD>(vk);
  kd.flags = static_cast<UINT>(HIWORD(lParam));
  SendNotify(hwnd, LVN_KEYDOWN, &kd.hdr);
  // Read after the parent saw the key, since its handler may have changed the list or the focus.
  int n = Count(hwnd, l);
  int cur = l->focus;
  int page = std::max(1, CountPerPage(hwnd, l));
  switch (vk) {
    case VK_UP: MoveFocusTo(hwnd, l, cur < 0 ? 0 : cur - 1); break;
    case VK_DOWN: MoveFocusTo(hwnd, l, cur < 0 ? 0 : cur + 1); break;
    case VK_HOME: MoveFocusTo(hwnd, l, 0); break;
    case VK_END: MoveFocusTo(hwnd, l, n - 1); break;
    // First to the top row of the page, then by a page less one row. With top 20 and page 10,
    // focus 25 goes to 20 and next to 11.
    case VK_PRIOR: MoveFocusTo(hwnd, l, cur <= l->top ? cur - page + 1 : l->top); break;
    case VK_NEXT: {
      // The mirror image: with the same page, focus 25 goes to 29 and then to 38, keeping one row
      // of overlap.
      int bottom = l->top + page - 1;
      MoveFocusTo(hwnd, l, cur >= bottom ? cur + page - 1 : bottom);
      break;
    }
    case VK_LEFT: SetXOffset(hwnd, l, l->xOffset - kHScrollStep); break;
    case VK_RIGHT: SetXOffset(hwnd, l, l->xOffset + kHScrollStep); break;
    case VK_SPACE:
      if (!Valid(hwnd, l, cur)) break;
      if (l->ex & LVS_EX_CHECKBOXES) {
        // Space flips the boxes of the selected rows and the focused one, each from its own state,
        // so mixed rows stay mixed.
        for (int k = 0; k < n; ++k)
          if ((GetStateRaw(hwnd, l, k) & LVIS_SELECTED) || k == cur) ToggleCheck(hwnd, l, k);
      } else if (CtrlDown() && MultiSel(hwnd)) {
        UINT s = GetStateRaw(hwnd, l, cur);
        SetItemState(hwnd, l, cur, (s & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
      } else {
        SetItemState(hwnd, l, cur, LVIS_SELECTED, LVIS_SELECTED);
      }
      break;
    case VK_RETURN: {
      NMHDR nm{};
      SendNotify(hwnd, NM_RETURN, &nm);
      if (Valid(hwnd, l, cur)) NotifyActivate(hwnd, LVN_ITEMACTIVATE, cur, 0, POINT{0, 0});
      break;
    }
    case VK_F2:
      if ((StyleOf(hwnd) & LVS_EDITLABELS) && Valid(hwnd, l, cur)) EditLabel(hwnd, l, cur);
      break;
    case 'A':
      if (CtrlDown() && MultiSel(hwnd)) SetItemState(hwnd, l, -1, LVIS_SELECTED, LVIS_SELECTED);
      break;
    default:
      break;
  }
}

// Typing selects the next item whose text starts with what was typed.
void Char(HWND hwnd, List* l, wchar_t ch) {
  if (ch < L' ') return;
  DWORD now = static_cast<DWORD>(GetMessageTime());
  // A pause of over a second starts a new word. The unsigned difference stays right when the
  // millisecond clock wraps.
  if (now - l->searchTime > 1000) l->search.clear();
  l->searchTime = now;
  // Typing the same letter again steps to the next row with that initial and does not search for a
  // doubled letter: b, b visits two rows in turn.
  bool repeat = l->search.size() == 1 && towlower(l->search[0]) == towlower(ch);
  if (!repeat) l->search.push_back(ch);
  LVFINDINFOW fi{};
  fi.flags = LVFI_PARTIAL | LVFI_WRAP;
  fi.psz = l->search.c_str();
  int start = (repeat || l->search.size() == 1) ? l->focus : l->focus - 1;
  int found = FindItem(hwnd, l, start, &fi);
  if (found >= 0) {
    SelectOnly(hwnd, l, found);
    EnsureVisible(hwnd, l, found, false);
  }
}

void Scroll(HWND hwnd, List* l, int bar, int code) {
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  // The thumb position is read from the bar in full; the message itself carries 16 bits, too few
  // for very long lists.
  GetScrollInfo(hwnd, bar, &si);
  if (bar == SB_VERT) {
    int page = std::max(1, CountPerPage(hwnd, l));
    switch (code) {
      case SB_LINEUP: SetTop(hwnd, l, l->top - 1); break;
      case SB_LINEDOWN: SetTop(hwnd, l, l->top + 1); break;
      case SB_PAGEUP: SetTop(hwnd, l, l->top - page); break;
      case SB_PAGEDOWN: SetTop(hwnd, l, l->top + page); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: SetTop(hwnd, l, si.nTrackPos); break;
      case SB_TOP: SetTop(hwnd, l, 0); break;
      case SB_BOTTOM: SetTop(hwnd, l, Count(hwnd, l)); break;
      default: break;
    }
  } else {
    int page = Client(hwnd).right;
    switch (code) {
      case SB_LINELEFT: SetXOffset(hwnd, l, l->xOffset - kHScrollStep); break;
      case SB_LINERIGHT: SetXOffset(hwnd, l, l->xOffset + kHScrollStep); break;
      case SB_PAGELEFT: SetXOffset(hwnd, l, l->xOffset - page); break;
      case SB_PAGERIGHT: SetXOffset(hwnd, l, l->xOffset + page); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: SetXOffset(hwnd, l, si.nTrackPos); break;
      case SB_LEFT: SetXOffset(hwnd, l, 0); break;
      case SB_RIGHT: SetXOffset(hwnd, l, TotalWidth(l)); break;
      default: break;
    }
  }
}

void CreateHeader(HWND hwnd, List* l) {
  // Created without WS_VISIBLE; LayoutHeader shows or hides it according to view and style. As a
  // child it sends its notifications to ListProc, which passes them on.
  DWORD hs = WS_CHILD | HDS_HORZ | HDS_FULLDRAG | ((StyleOf(hwnd) & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS);
  if (l->ex & LVS_EX_HEADERDRAGDROP) hs |= HDS_DRAGDROP;
  l->header = CreateWindowExW(0, WC_HEADERW, L"", hs, 0, 0, 0, 0, hwnd, nullptr, nullptr, nullptr);
  if (l->font) SendMessageW(l->header, WM_SETFONT, reinterpret_cast<WPARAM>(l->font), FALSE);
}

DWORD SetExtendedStyle(HWND hwnd, List* l, DWORD mask, DWORD style) {
  DWORD old = l->ex;
  // A mask of 0 stands for all bits. With ex 0x20, mask 0x4 and style 0x4 the result is 0x24, as
  // bits outside the mask survive.
  if (!mask) mask = ~0u;
  l->ex = (l->ex & ~mask) | (style & mask);
  if (l->header) {
    DWORD hs = StyleOf(l->header);
    hs = (l->ex & LVS_EX_HEADERDRAGDROP) ? (hs | HDS_DRAGDROP) : (hs & ~static_cast<DWORD>(HDS_DRAGDROP));
    SetWindowLongW(l->header, GWL_STYLE, static_cast<LONG>(hs));
  }
  // Rows present before check boxes were turned on may have no state image yet; they get 1, the
  // empty box, without notifications.
  if ((l->ex & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES) && !Virtual(hwnd))
    for (auto& it : l->items)
      if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
  UpdateScrollBars(hwnd, l);
  InvalidateAll(hwnd, l);
  return old;
}

LRESULT OnHeaderNotify(HWND hwnd, List* l, NMHDR* hdr, WPARAM wParam) {
  // The parent sees its list's header notifications (it may refuse tracking
  // or reordering); the list follows what was changed.
  LRESULT result = SendMessageW(NotifyTarget(hwnd), WM_NOTIFY, wParam, reinterpret_cast<LPARAM>(hdr));
  auto* nm = reinterpret_cast<NMHEADERW*>(hdr);
  switch (hdr->code) {
    case HDN_ITEMCLICKW:
      NotifyItem(hwnd, LVN_COLUMNCLICK, -1, nm->iItem, 0, 0, 0, 0);
      break;
    case HDN_ITEMCHANGEDW:
    case HDN_ENDDRAG:
      UpdateScrollBars(hwnd, l);
      InvalidateAll(hwnd, l);
      break;
    case HDN_DIVIDERDBLCLICKW:
      SetColumnWidth(hwnd, l, nm->iItem, LVSCW_AUTOSIZE);
      break;
    default:
      break;
  }
  return result;
}

// Window procedure. Scroll bar mouse handling gets first pick, then creation and destruction of
// the state, then the messages that need it.
LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  List* l = Lv(hwnd);
  LRESULT scrolled = 0;
  if (l && sonvera::controls::ScrollBarMouse(hwnd, msg, wParam, lParam, &scrolled)) return scrolled;
  switch (msg) {
    case WM_NCCREATE: {
      auto* list = new List();
      list->bk = GetSysColor(COLOR_WINDOW);
      list->text = GetSysColor(COLOR_WINDOWTEXT);
      SetState(hwnd, list);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_NCDESTROY:
      return FreeState(hwnd, l, msg, wParam, lParam);
    default:
      break;
  }
  if (!l) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE:
      // The header comes first because columns and the layout need it, and the row height is
      // measured before the scroll bars because the page size follows from it.
      CreateHeader(hwnd, l);
      MeasureOwnerRows(hwnd, l);
      UpdateScrollBars(hwnd, l);
      return 0;
    case WM_DESTROY:
      // Done here, while the window still exists, so the parent gets its end-of-edit and delete
      // notifications; the state itself goes with WM_NCDESTROY.
      if (l->edit) EndEdit(hwnd, l, false);
      DeleteAllItems(hwnd, l);
      return 0;
    case WM_SIZE:
    case WM_STYLECHANGED:
      UpdateScrollBars(hwnd, l);
      InvalidateAll(hwnd, l);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the background itself unless bk is CLR_NONE, and skipping the erase avoids
      // flicker.
      return 1;
    case WM_PAINT:
      return PaintWith(hwnd, reinterpret_cast<HDC>(wParam), [&](HDC dc) { Paint(hwnd, l, dc); });
    case WM_PRINTCLIENT:
      Paint(hwnd, l, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_SETFONT:
      l->font = reinterpret_cast<HFONT>(wParam);
      if (l->header) SendMessageW(l->header, WM_SETFONT, wParam, lParam);
      MeasureOwnerRows(hwnd, l);
      UpdateScrollBars(hwnd, l);
      if (LOWORD(lParam)) InvalidateAll(hwnd, l);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(l->font);
    case WM_SETREDRAW:
      l->redraw = wParam != 0;
      // Changes made while redraw was off left nothing invalidated, so the whole window is
      // repainted now.
      if (l->redraw) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS: {
      l->hasFocus = true;
      NMHDR nm{};
      SendNotify(hwnd, NM_SETFOCUS, &nm);
      InvalidateAll(hwnd, l);
      return 0;
    }
    case WM_KILLFOCUS: {
      l->hasFocus = false;
      NMHDR nm{};
      SendNotify(hwnd, NM_KILLFOCUS, &nm);
      InvalidateAll(hwnd, l);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN: ButtonDown(hwnd, l, lParam, false, false); return 0;
    case WM_RBUTTONDOWN: ButtonDown(hwnd, l, lParam, true, false); return 0;
    case WM_LBUTTONDBLCLK: ButtonDown(hwnd, l, lParam, false, true); return 0;
    case WM_RBUTTONDBLCLK: ButtonDown(hwnd, l, lParam, true, true); return 0;
    case WM_LBUTTONUP: ButtonUp(hwnd, l, lParam, false); return 0;
    case WM_RBUTTONUP: ButtonUp(hwnd, l, lParam, true); return 0;
    case WM_MOUSEMOVE: MouseMove(hwnd, l, lParam); return 0;
    case WM_MOUSEHOVER: Hover(hwnd, l, lParam); return 0;
    case WM_MOUSELEAVE:
      l->hoverArmed = false;
      l->tipItem = -1;
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the press, so a later move cannot start a drag
      // from it.
      if (reinterpret_cast<HWND>(lParam) != hwnd) l->pressed = l->rightPressed = false;
      return 0;
    case WM_TIMER:
      if (wParam == kEditTimer) {
        // A window timer repeats, so it is stopped at once; the row is checked because it may be
        // gone by now.
        KillTimer(hwnd, kEditTimer);
        if (Valid(hwnd, l, l->editCandidate)) EditLabel(hwnd, l, l->editCandidate);
        l->editCandidate = -1;
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_MOUSEWHEEL: {
      UINT lines = 3;
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      int delta = GET_WHEEL_DELTA_WPARAM(wParam);
      // With 3 lines a notch, a delta of 120 moves up 3 rows and -120 moves down 3.
      SetTop(hwnd, l, l->top - delta * static_cast<int>(lines) / WHEEL_DELTA);
      return 0;
    }
    case WM_VSCROLL: Scroll(hwnd, l, SB_VERT, LOWORD(wParam)); return 0;
    case WM_HSCROLL: Scroll(hwnd, l, SB_HORZ, LOWORD(wParam)); return 0;
    case WM_KEYDOWN: KeyDown(hwnd, l, wParam, lParam); return 0;
    case WM_CHAR: Char(hwnd, l, static_cast<wchar_t>(wParam)); return 0;
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      if (hdr && hdr->hwndFrom == l->header) return OnHeaderNotify(hwnd, l, hdr, wParam);
      return 0;
    }
    case WM_COMMAND:
      return 0;
    case kEditDone:
      // wParam tells commit from cancel; the handle check drops late messages of an editor already
      // closed.
      if (l->edit && reinterpret_cast<HWND>(lParam) == l->edit) EndEdit(hwnd, l, wParam != 0);
      return 0;

    case LVM_GETITEMCOUNT: return Count(hwnd, l);
    // For a virtual list this sets the number of rows, and for an ordinary one it just reserves
    // memory. Focus and mark beyond the new end are cleared.
    case LVM_SETITEMCOUNT:
      if (Virtual(hwnd)) {
        l->virtualCount = std::max(0, static_cast<int>(wParam));
        l->virtualState.resize(static_cast<size_t>(l->virtualCount), 0);
        if (l->focus >= l->virtualCount) l->focus = -1;
        if (l->mark >= l->virtualCount) l->mark = -1;
        l->hintFrom = l->hintTo = -1;
      } else {
        l->items.reserve(static_cast<size_t>(wParam));
      }
      UpdateScrollBars(hwnd, l);
      if (!(lParam & LVSICF_NOINVALIDATEALL)) InvalidateAll(hwnd, l);
      return TRUE;
    case LVM_INSERTITEMW: return InsertItem(hwnd, l, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_DELETEITEM: return DeleteItem(hwnd, l, static_cast<int>(wParam));
    case LVM_DELETEALLITEMS: return DeleteAllItems(hwnd, l);
    case LVM_GETITEMW: return GetItem(hwnd, l, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMW: return SetItem(hwnd, l, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMTEXTW: {
      auto* it = reinterpret_cast<LVITEMW*>(lParam);
      int i = static_cast<int>(wParam);
      if (!it || !Valid(hwnd, l, i)) return 0;
      std::wstring t = TextOf(hwnd, l, i, it->iSubItem);
      CopyOut(t, it->pszText, it->cchTextMax);
      // Number of characters that fit: a text of 30 in a buffer of 20 returns 19, leaving room for
      // the terminator.
      return it->cchTextMax > 0 ? std::min<LRESULT>(static_cast<LRESULT>(t.size()), it->cchTextMax - 1) : 0;
    }
    case LVM_SETITEMTEXTW: {
      auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in) return FALSE;
      LVITEMW it{};
      it.mask = LVIF_TEXT;
      it.iItem = static_cast<int>(wParam);
      it.iSubItem = in->iSubItem;
      it.pszText = in->pszText;
      return SetItem(hwnd, l, &it);
    }
    case LVM_SETITEMSTATE: {
      auto* in = reinterpret_cast<const LVITEMW*>(lParam);
      if (!in) return FALSE;
      // The cast by way of INT_PTR keeps -1, which means all rows.
      return SetItemState(hwnd, l, static_cast<int>(static_cast<INT_PTR>(wParam)), in->state, in->stateMask);
    }
    case LVM_GETITEMSTATE: {
      int i = static_cast<int>(wParam);
      return Valid(hwnd, l, i) ? (GetStateRaw(hwnd, l, i) & static_cast<UINT>(lParam)) : 0;
    }
    case LVM_GETNEXTITEM: return GetNextItem(hwnd, l, static_cast<int>(static_cast<INT_PTR>(wParam)), static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT: {
      int n = 0;
      for (int k = 0; k < Count(hwnd, l); ++k) n += (GetStateRaw(hwnd, l, k) & LVIS_SELECTED) ? 1 : 0;
      return n;
    }
    case LVM_GETSELECTIONMARK: return l->mark;
    case LVM_SETSELECTIONMARK: {
      int old = l->mark;
      l->mark = static_cast<int>(lParam);
      return old;
    }
    case LVM_GETCALLBACKMASK: return l->callbackMask;
    case LVM_SETCALLBACKMASK: l->callbackMask = static_cast<UINT>(wParam); return TRUE;
    case LVM_FINDITEMW:
      return FindItem(hwnd, l, static_cast<int>(static_cast<INT_PTR>(wParam)), reinterpret_cast<const LVFINDINFOW*>(lParam));
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX: {
      auto cmp = reinterpret_cast<PFNLVCOMPARE>(lParam);
      if (!cmp || Virtual(hwnd)) return FALSE;
      LPARAM sortParam = static_cast<LPARAM>(wParam);
      // LVM_SORTITEMS hands the callback two lParam values, LVM_SORTITEMSEX two row indexes. A
      // negative answer puts a first.
      if (msg == LVM_SORTITEMS)
        Reorder(hwnd, l, [&](int a, int b) {
          return cmp(l->items[static_cast<size_t>(a)].lParam, l->items[static_cast<size_t>(b)].lParam, sortParam) < 0;
        });
      else
        Reorder(hwnd, l, [&](int a, int b) { return cmp(a, b, sortParam) < 0; });
      return TRUE;
    }
    case LVM_INSERTCOLUMNW: return InsertColumn(hwnd, l, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_GETCOLUMNW: return GetColumn(l, static_cast<int>(wParam), reinterpret_cast<LVCOLUMNW*>(lParam));
    case LVM_SETCOLUMNW: return SetColumn(hwnd, l, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_DELETECOLUMN: {
      int c = static_cast<int>(wParam);
      if (c < 0 || c >= ColumnCount(l)) return FALSE;
      SendMessageW(l->header, HDM_DELETEITEM, wParam, 0);
      // Follows the header's own delete to keep both indexes in step. Item texts stay, since
      // columns refer to them through subItem.
      l->cols.erase(l->cols.begin() + c);
      UpdateScrollBars(hwnd, l);
      InvalidateAll(hwnd, l);
      return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
      int c = static_cast<int>(wParam);
      if (!Report(hwnd)) return Client(hwnd).right;
      return c >= 0 && c < ColumnCount(l) ? ColumnWidth(l, c) : 0;
    }
    case LVM_SETCOLUMNWIDTH:
      // The sign must survive: LVSCW_AUTOSIZE and LVSCW_AUTOSIZE_USEHEADER are -1 and -2.
      return SetColumnWidth(hwnd, l, static_cast<int>(wParam), static_cast<SHORT>(LOWORD(lParam)));
    case LVM_GETCOLUMNORDERARRAY: return SendMessageW(l->header, HDM_GETORDERARRAY, wParam, lParam);
    case LVM_SETCOLUMNORDERARRAY: {
      LRESULT r = SendMessageW(l->header, HDM_SETORDERARRAY, wParam, lParam);
      InvalidateAll(hwnd, l);
      return r;
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(l->header);
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // The rectangle is input and output: its left member brings the LVIR code and is read before
      // the call overwrites it.
      return r ? ItemRect(hwnd, l, static_cast<int>(wParam), r->left, r) : FALSE;
    }
    case LVM_GETSUBITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      // Here top brings the column and left the LVIR code.
      return r ? SubItemRect(hwnd, l, static_cast<int>(wParam), r->top, r->left, r) : FALSE;
    }
    case LVM_GETITEMPOSITION: {
      auto* p = reinterpret_cast<POINT*>(lParam);
      RECT r;
      if (!p || !ItemRect(hwnd, l, static_cast<int>(wParam), LVIR_BOUNDS, &r)) return FALSE;
      *p = POINT{r.left, r.top};
      return TRUE;
    }
    case LVM_GETVIEWRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return FALSE;
      *r = RECT{-l->xOffset, ItemsTop(hwnd, l) - l->top * RowHeight(l), -l->xOffset + TotalWidth(l),
                ItemsTop(hwnd, l) + (Count(hwnd, l) - l->top) * RowHeight(l)};
      return TRUE;
    }
    case LVM_GETORIGIN: {
      auto* p = reinterpret_cast<POINT*>(lParam);
      if (p) *p = POINT{0, 0};
      return Report(hwnd) || (StyleOf(hwnd) & LVS_TYPEMASK) == LVS_LIST ? FALSE : TRUE;
    }
    case LVM_HITTEST: {
      auto* ht = reinterpret_cast<LVHITTESTINFO*>(lParam);
      return ht ? HitTest(hwnd, l, ht, false) : -1;
    }
    case LVM_SUBITEMHITTEST: {
      auto* ht = reinterpret_cast<LVHITTESTINFO*>(lParam);
      return ht ? HitTest(hwnd, l, ht, true) : -1;
    }
    case LVM_ENSUREVISIBLE: return EnsureVisible(hwnd, l, static_cast<int>(wParam), lParam != 0);
    case LVM_SCROLL: {
      int dx = static_cast<int>(wParam), dy = static_cast<int>(lParam);
      int rowH = RowHeight(l);
      // Pixels are rounded to rows, but a nonzero distance moves at least one. With 17 pixel rows,
      // 40 gives 48 / 17 = 2 and 5 gives 1.
      int lines = dy == 0 ? 0 : (dy > 0 ? std::max(1, (dy + rowH / 2) / rowH) : std::min(-1, (dy - rowH / 2) / rowH));
      SetTop(hwnd, l, l->top + lines);
      SetXOffset(hwnd, l, l->xOffset + dx);
      return TRUE;
    }
    case LVM_GETTOPINDEX: return Count(hwnd, l) ? l->top : 0;
    case LVM_GETCOUNTPERPAGE: return Report(hwnd) || (StyleOf(hwnd) & LVS_TYPEMASK) == LVS_LIST ? CountPerPage(hwnd, l) : Count(hwnd, l);
    case LVM_REDRAWITEMS: {
      for (int i = static_cast<int>(wParam); i <= static_cast<int>(lParam); ++i)
        if (Valid(hwnd, l, i)) InvalidateItem(hwnd, l, i);
      return TRUE;
    }
    case LVM_UPDATE:
      if (Valid(hwnd, l, static_cast<int>(wParam))) InvalidateItem(hwnd, l, static_cast<int>(wParam));
      return TRUE;
    case LVM_ARRANGE: return TRUE;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: return SetExtendedStyle(hwnd, l, static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return l->ex;
    case LVM_SETIMAGELIST: {
      int which = static_cast<int>(wParam);
      if (which < 0 || which > 2) return 0;
      HIMAGELIST old = l->images[which];
      l->images[which] = reinterpret_cast<HIMAGELIST>(lParam);
      UpdateScrollBars(hwnd, l);
      InvalidateAll(hwnd, l);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST: {
      int which = static_cast<int>(wParam);
      return which >= 0 && which <= 2 ? reinterpret_cast<LRESULT>(l->images[which]) : 0;
    }
    case LVM_GETBKCOLOR: return l->bk;
    case LVM_SETBKCOLOR: l->bk = static_cast<COLORREF>(lParam); InvalidateAll(hwnd, l); return TRUE;
    case LVM_GETTEXTCOLOR: return l->text;
    case LVM_SETTEXTCOLOR: l->text = static_cast<COLORREF>(lParam); InvalidateAll(hwnd, l); return TRUE;
    case LVM_GETTEXTBKCOLOR: return l->textBk;
    case LVM_SETTEXTBKCOLOR: l->textBk = static_cast<COLORREF>(lParam); InvalidateAll(hwnd, l); return TRUE;
    case LVM_GETSTRINGWIDTHW: {
      auto* s = reinterpret_cast<LPCWSTR>(lParam);
      return s ? TextWidth(l->font, s) : 0;
    }
    case LVM_SETHOTITEM: {
      int old = l->hot;
      l->hot = static_cast<int>(wParam);
      InvalidateAll(hwnd, l);
      return old;
    }
    case LVM_GETHOTITEM: return l->hot;
    case LVM_EDITLABELW: return reinterpret_cast<LRESULT>(EditLabel(hwnd, l, static_cast<int>(static_cast<INT_PTR>(wParam))));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(l->edit);
    case LVM_SETVIEW: {
      if (wParam > LV_VIEW_LIST) return -1;
      DWORD s = StyleOf(hwnd);
      // The view numbers 0 to 3 equal the LVS type bits, so the value can replace them directly;
      // larger ones were refused with -1.
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>((s & ~static_cast<DWORD>(LVS_TYPEMASK)) | static_cast<DWORD>(wParam)));
      UpdateScrollBars(hwnd, l);
      InvalidateAll(hwnd, l);
      return 1;
    }
    case LVM_GETVIEW: return StyleOf(hwnd) & LVS_TYPEMASK;
    default:
      return DefListProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS is needed for the double click messages that ListProc handles; without it a second
// press would arrive as a plain one.
void RegisterListViewClass() { RegisterClassWithState(WC_LISTVIEWW, ListProc, CS_DBLCLKS, nullptr); }

}  // namespace sonvera::listview::detail
