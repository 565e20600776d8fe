// The "ListBox" class (and "ComboLBox", the drop-down list of combo
// boxes): items with strings or data, sorting, single, multiple and
// extended selection, owner-drawn items, the keyboard, the mouse, the
// vertical scroll bar and the wheel.

#include <wctype.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/controls/detail/Register.h"

namespace sonvera::controls::detail {

namespace {

struct Item {
  std::wstring text;
  ULONG_PTR data = 0;
  bool sel = false;
  int height = 0;
};

struct List {
  std::vector<Item> items;
  int top = 0;
  int caret = -1;    // the focus item
  int anchor = -1;   // extended selection anchor
  int cursel = -1;   // single selection
  HFONT font = nullptr;
  int itemHeight = 13;
  bool focus = false;
  bool tracking = false;   // button held
  bool selChanged = false; // during a press
  int horizontalExtent = 0;
  int xOffset = 0;         // pixels scrolled left (LB_SETHORIZONTALEXTENT with WS_HSCROLL)
  bool hasHBar = false;
  HWND combo = nullptr;    // the combo box this list belongs to
  bool dropList = false;   // the drop-down of a combo: hover selects, a click chooses
  bool hovering = false;
  bool hasBar = false;     // created with WS_VSCROLL
};

List* L(HWND hwnd) { return StateOf<List>(hwnd); }

bool MultiSel(DWORD s) { return (s & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool OwnerDraw(DWORD s) { return (s & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool HasStrings(DWORD s) { return !OwnerDraw(s) || (s & LBS_HASSTRINGS); }
bool Variable(DWORD s) { return (s & LBS_OWNERDRAWVARIABLE) != 0; }

// Where drawing and measuring go, and as what control.
HWND Owner(HWND hwnd, List* l) { return l->combo ? GetParent(l->combo) : NotifyTarget(hwnd); }
UINT OdType(List* l) { return l->combo ? ODT_COMBOBOX : ODT_LISTBOX; }
UINT CtlId(HWND hwnd, List* l) { return static_cast<UINT>(GetDlgCtrlID(l->combo ? l->combo : hwnd)); }

void Notify(HWND hwnd, List* l, int code) {
  if (l->combo) {
    // The combo box reports in its own words.
    if (code == LBN_SELCHANGE) SendMessageW(l->combo, kComboListHover, 1, 0);
    if (code == LBN_DBLCLK) SendMessageW(l->combo, kComboListDblClk, 0, 0);
    return;
  }
  if (code == LBN_SETFOCUS || code == LBN_KILLFOCUS || (StyleOf(hwnd) & LBS_NOTIFY)) NotifyParent(hwnd, code);
}

int Count(List* l) { return static_cast<int>(l->items.size()); }
int HeightOf(HWND hwnd, List* l, int i) {
  if (Variable(StyleOf(hwnd)) && i >= 0 && i < Count(l) && l->items[static_cast<size_t>(i)].height > 0)
    return l->items[static_cast<size_t>(i)].height;
  return l->itemHeight;
}

int ClientHeight(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r.bottom - r.top;
}

int VisibleCount(HWND hwnd, List* l) {
  int h = ClientHeight(hwnd), n = 0, y = 0;
  for (int i = l->top; i < Count(l); ++i) {
    y += HeightOf(hwnd, l, i);
    if (y > h) break;
    ++n;
  }
  if (!Variable(StyleOf(hwnd))) return std::max(1, h / std::max(l->itemHeight, 1));
  return std::max(1, n);
}

RECT ItemRect(HWND hwnd, List* l, int i) {
  RECT c;
  GetClientRect(hwnd, &c);
  int y = 0;
  if (i >= l->top)
    for (int k = l->top; k < i; ++k) y += HeightOf(hwnd, l, k);
  else
    for (int k = i; k < l->top; ++k) y -= HeightOf(hwnd, l, k);
  return RECT{c.left, y, c.right, y + HeightOf(hwnd, l, i)};
}

int ItemAt(HWND hwnd, List* l, int y, bool* outside) {
  *outside = false;
  if (Count(l) == 0) {
    *outside = true;
    return -1;
  }
  if (y < 0) {
    *outside = true;
    return std::max(0, l->top - 1);
  }
  int acc = 0;
  for (int i = l->top; i < Count(l); ++i) {
    int h = HeightOf(hwnd, l, i);
    if (y < acc + h) return i;
    acc += h;
  }
  *outside = true;
  return Count(l) - 1;
}

void UpdateScroll(HWND hwnd, List* l) {
  DWORD style = StyleOf(hwnd);
  SCROLLINFO si{sizeof(si), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(0, Count(l) - 1),
                static_cast<UINT>(VisibleCount(hwnd, l)), l->top, 0};
  if (style & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
  if (Count(l) == 0) si.nMax = 0;
  // Only lists created with a scroll bar show one (it comes and goes with the count).
  if (l->hasBar) SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
  if (l->hasHBar) {
    // The horizontal bar scrolls over the extent the owner set, when it is wider than the list.
    RECT c;
    GetClientRect(hwnd, &c);
    SCROLLINFO hi{sizeof(hi), SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(l->horizontalExtent - 1, 0),
                  static_cast<UINT>(std::max<int>(c.right, 1)), l->xOffset, 0};
    if (style & LBS_DISABLENOSCROLL) hi.fMask |= SIF_DISABLENOSCROLL;
    SetScrollInfo(hwnd, SB_HORZ, &hi, TRUE);
  }
}

void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

void SetTop(HWND hwnd, List* l, int top) {
  int maxTop = std::max(0, Count(l) - VisibleCount(hwnd, l));
  top = std::min(std::max(top, 0), maxTop);
  if (top == l->top) return;
  l->top = top;
  UpdateScroll(hwnd, l);
  Redraw(hwnd);
}

void EnsureVisible(HWND hwnd, List* l, int i) {
  if (i < 0) return;
  if (i < l->top) {
    SetTop(hwnd, l, i);
    return;
  }
  int vis = VisibleCount(hwnd, l);
  if (i >= l->top + vis) SetTop(hwnd, l, i - vis + 1);
}

bool Selected(HWND hwnd, List* l, int i) {
  if (i < 0 || i >= Count(l)) return false;
  return MultiSel(StyleOf(hwnd)) ? l->items[static_cast<size_t>(i)].sel : l->cursel == i;
}

// hideFocus: the focus cues are hidden (asked once per paint).
void DrawItem(HWND hwnd, HDC dc, List* l, int i, HBRUSH bg, bool hideFocus) {
  DWORD style = StyleOf(hwnd);
  RECT r = ItemRect(hwnd, l, i);
  bool sel = Selected(hwnd, l, i);
  bool focusItem = l->focus && i == l->caret && !l->dropList;
  if (OwnerDraw(style)) {
    DRAWITEMSTRUCT di{};
    di.CtlType = OdType(l);
    di.CtlID = CtlId(hwnd, l);
    di.itemID = static_cast<UINT>(i);
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = (sel ? ODS_SELECTED : 0) | (focusItem ? ODS_FOCUS : 0) | (IsWindowEnabled(hwnd) ? 0 : ODS_DISABLED) |
                   (hideFocus ? ODS_NOFOCUSRECT : 0);
    di.hwndItem = l->combo ? l->combo : hwnd;  // a combo's items are the combo's
    di.hDC = dc;
    di.rcItem = r;
    di.itemData = l->items[static_cast<size_t>(i)].data;
    if (HWND o = Owner(hwnd, l)) SendMessageW(o, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  COLORREF normalText = GetTextColor(dc);
  if (sel) {
    FillSys(dc, r, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    FillRect(dc, &r, bg);
    SetTextColor(dc, IsWindowEnabled(hwnd) ? normalText : GetSysColor(COLOR_GRAYTEXT));
  }
  const std::wstring& t = l->items[static_cast<size_t>(i)].text;
  RECT tr = r;
  tr.left += 2 - l->xOffset;
  UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | ((style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0);
  DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &tr, fmt);
  SetTextColor(dc, normalText);
  if (focusItem && !hideFocus) DrawFocusRect(dc, &r);
}

void Paint(HWND hwnd, HDC dc) {
  List* l = L(hwnd);
  if (!l) return;
  RECT c;
  GetClientRect(hwnd, &c);
  HBRUSH bg = ControlColor(hwnd, dc, WM_CTLCOLORLISTBOX);
  HGDIOBJ oldFont = SelectObject(dc, l->font ? l->font : DefaultFont());
  SetBkMode(dc, TRANSPARENT);
  const bool hideFocus = HidesFocus(hwnd);
  int y = 0;
  for (int i = l->top; i < Count(l) && y < c.bottom; ++i) {
    DrawItem(hwnd, dc, l, i, bg, hideFocus);
    y += HeightOf(hwnd, l, i);
  }
  if (y < c.bottom) {
    RECT rest{c.left, y, c.right, c.bottom};
    FillRect(dc, &rest, bg);
  }
  SelectObject(dc, oldFont);
}

int Compare(HWND hwnd, List* l, const Item& a, int ia, const Item& b, int ib) {
  DWORD style = StyleOf(hwnd);
  if (HasStrings(style)) {
    // Case-insensitive, as the list box's locale comparison.
    size_t n = std::min(a.text.size(), b.text.size());
    for (size_t k = 0; k < n; ++k) {
      wint_t x = towlower(static_cast<wint_t>(a.text[k])), y = towlower(static_cast<wint_t>(b.text[k]));
      if (x != y) return x < y ? -1 : 1;
    }
    return a.text.size() < b.text.size() ? -1 : a.text.size() > b.text.size() ? 1 : 0;
  }
  COMPAREITEMSTRUCT ci{};
  ci.CtlType = OdType(l);
  ci.CtlID = CtlId(hwnd, l);
  ci.hwndItem = l->combo ? l->combo : hwnd;
  ci.itemID1 = static_cast<UINT>(ia);
  ci.itemData1 = a.data;
  ci.itemID2 = static_cast<UINT>(ib);
  ci.itemData2 = b.data;
  HWND o = Owner(hwnd, l);
  return o ? static_cast<int>(SendMessageW(o, WM_COMPAREITEM, ci.CtlID, reinterpret_cast<LPARAM>(&ci))) : 0;
}

void Measure(HWND hwnd, List* l, int i) {
  if (!Variable(StyleOf(hwnd))) return;
  MEASUREITEMSTRUCT mi{};
  mi.CtlType = OdType(l);
  mi.CtlID = CtlId(hwnd, l);
  mi.itemID = static_cast<UINT>(i);
  mi.itemHeight = static_cast<UINT>(l->itemHeight);
  mi.itemData = l->items[static_cast<size_t>(i)].data;
  if (HWND o = Owner(hwnd, l)) SendMessageW(o, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  l->items[static_cast<size_t>(i)].height = static_cast<int>(std::max<UINT>(mi.itemHeight, 1));
}

int Insert(HWND hwnd, List* l, int index, LPARAM lParam, bool sorted) {
  DWORD style = StyleOf(hwnd);
  Item it;
  if (HasStrings(style)) {
    if (lParam) it.text = reinterpret_cast<LPCWSTR>(lParam);
  } else {
    it.data = static_cast<ULONG_PTR>(lParam);
  }
  if (sorted && (style & LBS_SORT)) {
    index = 0;
    while (index < Count(l) && Compare(hwnd, l, l->items[static_cast<size_t>(index)], index, it, -1) <= 0) ++index;
  } else if (index < 0 || index > Count(l)) {
    if (index != -1) return LB_ERR;
    index = Count(l);
  }
  l->items.insert(l->items.begin() + index, it);
  if (l->cursel >= index) ++l->cursel;
  if (l->caret >= index) ++l->caret;
  if (l->anchor >= index) ++l->anchor;
  Measure(hwnd, l, index);
  UpdateScroll(hwnd, l);
  Redraw(hwnd);
  return index;
}

void SendDeleteItem(HWND hwnd, List* l, int i) {
  const Item& it = l->items[static_cast<size_t>(i)];
  if (!OwnerDraw(StyleOf(hwnd)) && !it.data) return;
  DELETEITEMSTRUCT di{OdType(l), CtlId(hwnd, l), static_cast<UINT>(i), hwnd, it.data};
  if (HWND o = Owner(hwnd, l)) SendMessageW(o, WM_DELETEITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

// Selection changes from the user; return whether anything changed.
bool SelectOnly(HWND hwnd, List* l, int i) {
  bool changed = false;
  if (!MultiSel(StyleOf(hwnd))) {
    changed = l->cursel != i;
    l->cursel = i;
  } else {
    for (int k = 0; k < Count(l); ++k) {
      bool want = k == i;
      changed |= l->items[static_cast<size_t>(k)].sel != want;
      l->items[static_cast<size_t>(k)].sel = want;
    }
  }
  return changed;
}

bool SelectRange(List* l, int a, int b, bool keepOthers) {
  if (a > b) std::swap(a, b);
  bool changed = false;
  for (int k = 0; k < Count(l); ++k) {
    bool want = (k >= a && k <= b) || (keepOthers && l->items[static_cast<size_t>(k)].sel);
    changed |= l->items[static_cast<size_t>(k)].sel != want;
    l->items[static_cast<size_t>(k)].sel = want;
  }
  return changed;
}

// A press or a key on item i, with the modifiers as Windows reads them.
bool UserSelect(HWND hwnd, List* l, int i, bool shift, bool ctrl, bool toggle) {
  DWORD style = StyleOf(hwnd);
  if (i < 0 || i >= Count(l)) return false;
  bool changed = false;
  if (style & LBS_NOSEL) {
    l->caret = i;
    return false;
  }
  if (style & LBS_MULTIPLESEL) {
    if (toggle) {
      auto& s = l->items[static_cast<size_t>(i)].sel;
      s = !s;
      changed = true;
    }
  } else if (style & LBS_EXTENDEDSEL) {
    if (shift && l->anchor >= 0) {
      changed = SelectRange(l, l->anchor, i, ctrl);
    } else if (ctrl) {
      if (toggle) {
        auto& s = l->items[static_cast<size_t>(i)].sel;
        s = !s;
        changed = true;
      }
      l->anchor = i;
    } else {
      changed = SelectOnly(hwnd, l, i);
      l->anchor = i;
    }
  } else {
    changed = SelectOnly(hwnd, l, i);
  }
  l->caret = i;
  if (l->anchor < 0) l->anchor = i;
  EnsureVisible(hwnd, l, i);
  Redraw(hwnd);
  return changed;
}

int Find(HWND hwnd, List* l, int start, LPARAM lParam, bool exact) {
  int n = Count(l);
  if (n == 0) return LB_ERR;
  DWORD style = StyleOf(hwnd);
  std::wstring want = HasStrings(style) && lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"";
  for (int k = 1; k <= n; ++k) {
    int i = ((start < 0 || start >= n ? -1 : start) + k) % n;
    const Item& it = l->items[static_cast<size_t>(i)];
    if (!HasStrings(style)) {
      if (it.data == static_cast<ULONG_PTR>(lParam)) return i;
      continue;
    }
    if (exact ? it.text.size() != want.size() : it.text.size() < want.size()) continue;
    bool match = true;
    for (size_t c = 0; c < want.size() && match; ++c)
      match = towlower(static_cast<wint_t>(it.text[c])) == towlower(static_cast<wint_t>(want[c]));
    if (match) return i;
  }
  return LB_ERR;
}

void KeyDown(HWND hwnd, List* l, UINT vk) {
  DWORD style = StyleOf(hwnd);
  if ((style & LBS_WANTKEYBOARDINPUT) && !l->combo) {
    HWND o = NotifyTarget(hwnd);
    LRESULT r = o ? SendMessageW(o, WM_VKEYTOITEM, MAKEWPARAM(static_cast<WORD>(vk), static_cast<WORD>(l->caret)),
                                 reinterpret_cast<LPARAM>(hwnd))
                  : -1;
    if (r == -2) return;
    if (r >= 0 && r < Count(l)) l->caret = static_cast<int>(r);
  }
  if (Count(l) == 0) return;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  int cur = l->caret < 0 ? (MultiSel(style) ? 0 : l->cursel) : l->caret;
  int target = cur, page = std::max(1, VisibleCount(hwnd, l) - 1);
  switch (vk) {
    case VK_UP: target = cur - 1; break;
    case VK_DOWN: target = cur + 1; break;
    case VK_PRIOR: target = cur - page; break;
    case VK_NEXT: target = cur + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = Count(l) - 1; break;
    case VK_SPACE:
      if (MultiSel(style)) {
        if (UserSelect(hwnd, l, std::max(cur, 0), false, (style & LBS_EXTENDEDSEL) != 0, true)) Notify(hwnd, l, LBN_SELCHANGE);
      }
      return;
    default: return;
  }
  if (cur < 0) {
    // No focus item yet (items added after the focus came, a combo box's
    // list): the arrows start at the first item, the other keys go where
    // they always go; the page keys to the ends of the visible page.
    switch (vk) {
      case VK_END: target = Count(l) - 1; break;
      case VK_PRIOR: target = l->top; break;
      case VK_NEXT: target = l->top + VisibleCount(hwnd, l) - 1; break;
      default: target = 0; break;
    }
  }
  target = std::min(std::max(target, 0), Count(l) - 1);
  if (style & LBS_MULTIPLESEL) {
    // Arrows only move the focus rectangle.
    l->caret = target;
    EnsureVisible(hwnd, l, target);
    Redraw(hwnd);
    return;
  }
  if ((style & LBS_EXTENDEDSEL) && ctrl && !shift) {
    l->caret = target;
    EnsureVisible(hwnd, l, target);
    Redraw(hwnd);
    return;
  }
  bool changed = UserSelect(hwnd, l, target, shift, false, false);
  if (changed) Notify(hwnd, l, LBN_SELCHANGE);
}

void ListChar(HWND hwnd, List* l, wchar_t c) {
  DWORD style = StyleOf(hwnd);
  if (!HasStrings(style)) {
    HWND o = NotifyTarget(hwnd);
    if (o && !l->combo) {
      LRESULT r = SendMessageW(o, WM_CHARTOITEM, MAKEWPARAM(static_cast<WORD>(c), static_cast<WORD>(l->caret)),
                               reinterpret_cast<LPARAM>(hwnd));
      if (r >= 0 && r < Count(l) && UserSelect(hwnd, l, static_cast<int>(r), false, false, false))
        Notify(hwnd, l, LBN_SELCHANGE);
    }
    return;
  }
  if (c < 32) return;
  wchar_t s[2] = {c, 0};
  int i = Find(hwnd, l, l->caret, reinterpret_cast<LPARAM>(s), false);
  if (i >= 0 && UserSelect(hwnd, l, i, false, false, false)) Notify(hwnd, l, LBN_SELCHANGE);
}

LRESULT ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  List* l = L(hwnd);
  DWORD style = StyleOf(hwnd);
  LRESULT scrolled;
  if (l && ScrollBarMouse(hwnd, msg, wParam, lParam, &scrolled)) return scrolled;
  switch (msg) {
    case WM_NCCREATE:
      l = new List;
      SetState(hwnd, l);
      l->itemHeight = FontHeight(nullptr);
      l->hasBar = (reinterpret_cast<CREATESTRUCTW*>(lParam)->style & WS_VSCROLL) != 0;
      l->hasHBar = (reinterpret_cast<CREATESTRUCTW*>(lParam)->style & WS_HSCROLL) != 0;
      // A combo box makes its list with itself as the creation parameter.
      if (auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam); cs->lpCreateParams && (cs->style & LBS_COMBOBOX)) {
        l->combo = static_cast<HWND>(cs->lpCreateParams);
        l->dropList = (cs->style & WS_POPUP) != 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      delete l;
      SetState(hwnd, nullptr);
      return 0;
    case WM_CREATE: {
      if (!l) return -1;
      if (style & LBS_OWNERDRAWFIXED) {
        MEASUREITEMSTRUCT mi{OdType(l), CtlId(hwnd, l), 0, 0, static_cast<UINT>(l->itemHeight), 0};
        if (HWND o = Owner(hwnd, l)) SendMessageW(o, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
        l->itemHeight = static_cast<int>(std::max<UINT>(mi.itemHeight, 1));
      }
      // Without LBS_NOINTEGRALHEIGHT the list shows whole items only.
      if (!(style & (LBS_NOINTEGRALHEIGHT | LBS_OWNERDRAWVARIABLE))) {
        int extra = ClientHeight(hwnd) % l->itemHeight;
        if (extra && ClientHeight(hwnd) > l->itemHeight) {
          RECT wr;
          GetWindowRect(hwnd, &wr);
          SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top - extra,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
      }
      UpdateScroll(hwnd, l);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      Paint(hwnd, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_PRINTCLIENT:
      Paint(hwnd, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_SIZE:
      if (l) {
        SetTop(hwnd, l, l->top);
        UpdateScroll(hwnd, l);
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      if (!l) return 0;
      l->focus = true;
      if (l->caret < 0 && Count(l)) l->caret = MultiSel(style) ? 0 : std::max(l->cursel, 0);
      Redraw(hwnd);
      Notify(hwnd, l, LBN_SETFOCUS);
      return 0;
    case WM_UPDATEUISTATE: {
      // The focus rectangle follows the window's focus cues.
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      if (l && l->focus && (HIWORD(wParam) & UISF_HIDEFOCUS)) Redraw(hwnd);
      return r;
    }
    case WM_KILLFOCUS:
      if (!l) return 0;
      l->focus = false;
      Redraw(hwnd);
      Notify(hwnd, l, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      if (!l) return 0;
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (l->dropList) {
        RECT c;
        GetClientRect(hwnd, &c);
        if (!PtInRect(&c, p)) {
          // A press outside the drop-down closes it without a choice.
          SendMessageW(l->combo, kComboListChosen, 0, 0);
          return 0;
        }
        l->tracking = true;
        return 0;
      }
      if (l->combo) {
        if (GetFocus() != l->combo && GetParent(GetFocus()) != l->combo) SetFocus(l->combo);
      } else if (GetFocus() != hwnd) {
        SetFocus(hwnd);
      }
      bool outside;
      int i = ItemAt(hwnd, l, p.y, &outside);
      if (i < 0 || outside) return 0;
      l->selChanged = UserSelect(hwnd, l, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
      l->tracking = true;
      SetCapture(hwnd);
      return 0;
    }
    case WM_MOUSEMOVE: {
      if (!l) return 0;
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      bool outside;
      int i = ItemAt(hwnd, l, p.y, &outside);
      if (l->dropList) {
        RECT c;
        GetClientRect(hwnd, &c);
        if (PtInRect(&c, p) && i >= 0 && i != l->cursel) {
          l->cursel = l->caret = i;
          Redraw(hwnd);
        }
        return 0;
      }
      if (!l->tracking || GetCapture() != hwnd) return 0;
      // Dragging in a single or extended list drags the selection (and scrolls).
      if (style & LBS_MULTIPLESEL) return 0;
      if (p.y < 0 && l->top > 0) SetTop(hwnd, l, l->top - 1);
      if (p.y >= ClientHeight(hwnd)) SetTop(hwnd, l, l->top + 1);
      if (i >= 0 && i != l->caret) {
        bool ext = (style & LBS_EXTENDEDSEL) != 0;
        l->selChanged |= UserSelect(hwnd, l, i, ext, false, false);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!l || !l->tracking) return 0;
      l->tracking = false;
      if (l->dropList) {
        RECT c;
        GetClientRect(hwnd, &c);
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (PtInRect(&c, p)) SendMessageW(l->combo, kComboListChosen, 1, 0);
        return 0;
      }
      if (GetCapture() == hwnd) ReleaseCapture();
      if (l->selChanged) Notify(hwnd, l, LBN_SELCHANGE);
      l->selChanged = false;
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      if (!l || l->dropList) return 0;
      Notify(hwnd, l, LBN_DBLCLK);
      return 0;
    case WM_CAPTURECHANGED:
      if (l && l->dropList && reinterpret_cast<HWND>(lParam) != hwnd && l->combo && IsWindowVisible(hwnd))
        SendMessageW(l->combo, kComboListChosen, 0, 0);
      if (l) l->tracking = false;
      return 0;
    case WM_KEYDOWN:
      if (l) KeyDown(hwnd, l, static_cast<UINT>(wParam));
      return 0;
    case WM_CHAR:
      if (l) ListChar(hwnd, l, static_cast<wchar_t>(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      if (!l) return 0;
      SetTop(hwnd, l, l->top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
      return 0;
    case WM_HSCROLL: {
      if (!l || lParam) return 0;
      RECT c;
      GetClientRect(hwnd, &c);
      int step = std::max(1, AverageCharWidth(l->font)), target = l->xOffset;
      switch (LOWORD(wParam)) {
        case SB_LINELEFT: target -= step; break;
        case SB_LINERIGHT: target += step; break;
        case SB_PAGELEFT: target -= c.right; break;
        case SB_PAGERIGHT: target += c.right; break;
        case SB_LEFT: target = 0; break;
        case SB_RIGHT: target = l->horizontalExtent; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: target = static_cast<SHORT>(HIWORD(wParam)); break;
        default: return 0;
      }
      target = std::min(std::max(target, 0), std::max(0, l->horizontalExtent - static_cast<int>(c.right)));
      if (target != l->xOffset) {
        l->xOffset = target;
        UpdateScroll(hwnd, l);
        Redraw(hwnd);
      }
      return 0;
    }
    case WM_VSCROLL: {
      if (!l || lParam) return 0;
      int page = std::max(1, VisibleCount(hwnd, l) - 1);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: SetTop(hwnd, l, l->top - 1); break;
        case SB_LINEDOWN: SetTop(hwnd, l, l->top + 1); break;
        case SB_PAGEUP: SetTop(hwnd, l, l->top - page); break;
        case SB_PAGEDOWN: SetTop(hwnd, l, l->top + page); break;
        case SB_TOP: SetTop(hwnd, l, 0); break;
        case SB_BOTTOM: SetTop(hwnd, l, Count(l)); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: SetTop(hwnd, l, static_cast<SHORT>(HIWORD(wParam))); break;
        default: break;
      }
      return 0;
    }
    case WM_SETFONT:
      if (!l) return 0;
      l->font = reinterpret_cast<HFONT>(wParam);
      if (!OwnerDraw(style)) l->itemHeight = FontHeight(l->font);
      UpdateScroll(hwnd, l);
      if (lParam) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(l ? l->font : nullptr);
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case kListSetCombo:
      if (l) {
        l->combo = reinterpret_cast<HWND>(wParam);
        l->dropList = lParam != 0;
        l->itemHeight = FontHeight(l->font);
      }
      return 0;
    case kListTrackDrop:
      if (l) {
        l->tracking = wParam != 0;
        SetCapture(hwnd);
      }
      return 0;

    // ---- LB_ messages ----
    case LB_ADDSTRING:
      return l ? Insert(hwnd, l, -1, lParam, true) : LB_ERR;
    case LB_INSERTSTRING:
      return l ? Insert(hwnd, l, static_cast<int>(wParam), lParam, false) : LB_ERR;
    case LB_DELETESTRING: {
      int i = static_cast<int>(wParam);
      if (!l || i < 0 || i >= Count(l)) return LB_ERR;
      SendDeleteItem(hwnd, l, i);
      l->items.erase(l->items.begin() + i);
      auto shift = [&](int& v) {
        if (v == i) v = -1;
        else if (v > i) --v;
      };
      shift(l->cursel);
      shift(l->anchor);
      if (l->caret >= Count(l)) l->caret = Count(l) - 1;
      SetTop(hwnd, l, l->top);
      UpdateScroll(hwnd, l);
      Redraw(hwnd);
      return Count(l);
    }
    case LB_RESETCONTENT:
      if (!l) return 0;
      for (int i = 0; i < Count(l); ++i) SendDeleteItem(hwnd, l, i);
      l->items.clear();
      l->cursel = l->caret = l->anchor = -1;
      l->top = 0;
      UpdateScroll(hwnd, l);
      Redraw(hwnd);
      return 0;
    case LB_GETCOUNT:
      return l ? Count(l) : 0;
    case LB_GETTEXT: {
      int i = static_cast<int>(wParam);
      if (!l || i < 0 || i >= Count(l) || !lParam) return LB_ERR;
      const Item& it = l->items[static_cast<size_t>(i)];
      if (!HasStrings(style)) {
        *reinterpret_cast<ULONG_PTR*>(lParam) = it.data;
        return sizeof(ULONG_PTR);
      }
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      std::copy(it.text.begin(), it.text.end(), out);
      out[it.text.size()] = 0;
      return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETTEXTLEN: {
      int i = static_cast<int>(wParam);
      if (!l || i < 0 || i >= Count(l)) return LB_ERR;
      return HasStrings(style) ? static_cast<LRESULT>(l->items[static_cast<size_t>(i)].text.size())
                               : static_cast<LRESULT>(sizeof(ULONG_PTR));
    }
    case LB_SETCURSEL: {
      if (!l) return LB_ERR;
      int i = static_cast<int>(wParam);
      if (MultiSel(style) && !l->combo) return LB_ERR;
      if (i < -1 || i >= Count(l)) i = -1;
      l->cursel = i;
      if (i >= 0) {
        l->caret = i;
        EnsureVisible(hwnd, l, i);
      }
      Redraw(hwnd);
      return i < 0 ? LB_ERR : i;
    }
    case LB_GETCURSEL:
      if (!l) return LB_ERR;
      if (MultiSel(style)) return l->caret;
      return l->cursel;
    case LB_SETSEL: {
      if (!l || !MultiSel(style)) return LB_ERR;
      int i = static_cast<int>(lParam);
      if (i < -1 || i >= Count(l)) return LB_ERR;
      for (int k = 0; k < Count(l); ++k)
        if (i == -1 || k == i) l->items[static_cast<size_t>(k)].sel = wParam != 0;
      if (i >= 0) {
        l->caret = i;
        l->anchor = i;
      }
      Redraw(hwnd);
      return 0;
    }
    case LB_GETSEL: {
      int i = static_cast<int>(wParam);
      if (!l || i < 0 || i >= Count(l)) return LB_ERR;
      return Selected(hwnd, l, i) ? 1 : 0;
    }
    case LB_GETSELCOUNT: {
      if (!l || !MultiSel(style)) return LB_ERR;
      return std::count_if(l->items.begin(), l->items.end(), [](const Item& it) { return it.sel; });
    }
    case LB_GETSELITEMS: {
      if (!l || !MultiSel(style)) return LB_ERR;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      for (int k = 0; k < Count(l) && n < static_cast<int>(wParam); ++k)
        if (l->items[static_cast<size_t>(k)].sel) out[n++] = k;
      return n;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!l || !MultiSel(style)) return LB_ERR;
      int a, b;
      bool select;
      if (msg == LB_SELITEMRANGE) {
        a = LOWORD(lParam);
        b = HIWORD(lParam);
        select = wParam != 0;
      } else {
        a = static_cast<int>(wParam);
        b = static_cast<int>(lParam);
        select = a <= b;
      }
      if (a > b) std::swap(a, b);
      for (int k = std::max(a, 0); k <= std::min(b, Count(l) - 1); ++k) l->items[static_cast<size_t>(k)].sel = select;
      Redraw(hwnd);
      return 0;
    }
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return l ? Find(hwnd, l, static_cast<int>(wParam), lParam, msg == LB_FINDSTRINGEXACT) : LB_ERR;
    case LB_SELECTSTRING: {
      if (!l) return LB_ERR;
      int i = Find(hwnd, l, static_cast<int>(wParam), lParam, false);
      if (i < 0) return LB_ERR;
      if (MultiSel(style))
        l->items[static_cast<size_t>(i)].sel = true;
      else
        l->cursel = i;
      l->caret = i;
      EnsureVisible(hwnd, l, i);
      Redraw(hwnd);
      return i;
    }
    case LB_SETITEMDATA: {
      int i = static_cast<int>(wParam);
      if (!l || i < 0 || i >= Count(l)) return LB_ERR;
      l->items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    }
    case LB_GETITEMDATA: {
      int i = static_cast<int>(wParam);
      if (!l || i < 0 || i >= Count(l)) return LB_ERR;
      return static_cast<LRESULT>(l->items[static_cast<size_t>(i)].data);
    }
    case LB_SETTOPINDEX: {
      int i = static_cast<int>(wParam);
      if (!l || i < 0 || (i >= Count(l) && Count(l))) return LB_ERR;
      SetTop(hwnd, l, i);
      return 0;
    }
    case LB_GETTOPINDEX:
      return l ? l->top : 0;
    case LB_GETITEMRECT: {
      int i = static_cast<int>(wParam);
      if (!l || !lParam || i < 0 || (i >= Count(l) && !(i == 0 && Count(l) == 0))) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(hwnd, l, i);
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      if (!l) return MAKELRESULT(0, 1);
      bool outside;
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      int i = ItemAt(hwnd, l, p.y, &outside);
      RECT c;
      GetClientRect(hwnd, &c);
      if (p.x < c.left || p.x >= c.right) outside = true;
      return MAKELRESULT(static_cast<WORD>(std::max(i, 0)), outside ? 1 : 0);
    }
    case LB_SETITEMHEIGHT: {
      if (!l || LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      int i = static_cast<int>(wParam);
      if (Variable(style)) {
        if (i < 0 || i >= Count(l)) return LB_ERR;
        l->items[static_cast<size_t>(i)].height = LOWORD(lParam);
      } else {
        l->itemHeight = LOWORD(lParam);
      }
      UpdateScroll(hwnd, l);
      Redraw(hwnd);
      return 0;
    }
    case LB_GETITEMHEIGHT: {
      if (!l) return LB_ERR;
      int i = static_cast<int>(wParam);
      if (Variable(style) && (i < 0 || i >= Count(l))) return LB_ERR;
      return HeightOf(hwnd, l, i);
    }
    case LB_SETCARETINDEX: {
      int i = static_cast<int>(wParam);
      if (!l || i < 0 || i >= Count(l)) return LB_ERR;
      l->caret = i;
      if (!LOWORD(lParam)) EnsureVisible(hwnd, l, i);
      Redraw(hwnd);
      return 0;
    }
    case LB_GETCARETINDEX:
      return l ? (l->caret < 0 && Count(l) ? 0 : l->caret) : LB_ERR;
    case LB_SETANCHORINDEX: {
      int i = static_cast<int>(wParam);
      if (!l || i < 0 || i >= Count(l)) return LB_ERR;
      l->anchor = i;
      return 0;
    }
    case LB_GETANCHORINDEX:
      return l ? l->anchor : LB_ERR;
    case LB_SETHORIZONTALEXTENT:
      if (l) {
        l->horizontalExtent = static_cast<int>(wParam);
        RECT c;
        GetClientRect(hwnd, &c);
        l->xOffset = std::min(l->xOffset, std::max(0, l->horizontalExtent - static_cast<int>(c.right)));
        UpdateScroll(hwnd, l);
        Redraw(hwnd);
      }
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return l ? l->horizontalExtent : 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterListBoxClass() {
  RegisterControlClass(L"ListBox", ListProc, CS_DBLCLKS);
  RegisterControlClass(L"ComboLBox", ListProc, CS_DBLCLKS | CS_SAVEBITS);
}

}  // namespace sonvera::controls::detail
