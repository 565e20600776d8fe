// The "ComboBox" class: a selection field (an inner "Edit" with id 1001,
// or the chosen item drawn by the combo itself for CBS_DROPDOWNLIST) and
// a list, either always shown below (CBS_SIMPLE) or dropped down as a
// "ComboLBox" popup.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/controls/detail/Register.h"

namespace sonvera::controls::detail {

namespace {

// Implements a combo box as a shell around a separate list window, which holds the items and the
// current selection. ComboProc creates the list and, except for the drop-down list kind, a
// subclassed edit, then forwards many CB_ messages to the list. Mouse, keyboard and focus events
// lead to DropDown, CloseUp or MoveSelection, which update the list, refresh the field and notify
// the parent. ComboEditProc lets the combo see the edit's keys first. They share the per-window
// Combo state, which exists from WM_NCCREATE to WM_NCDESTROY.
constexpr int kListId = 1000;

// Allocated and attached in WM_NCCREATE, deleted in WM_NCDESTROY. Items and selection are not
// copied here; they are read from the list when needed.
struct Combo {
  HWND edit = nullptr;
  HWND list = nullptr;
  WNDPROC editProc = nullptr;
  HFONT font = nullptr;
  int fieldHeight = 0;    // the selection field, edge included
  int droppedHeight = 100;
  int droppedWidth = 0;
  bool dropped = false;
  bool extendedUI = false;
  // True while the combo as a whole has the focus, also when it is the inner edit that holds it.
  bool focus = false;
  bool buttonDown = false;
  bool settingEdit = false;  // our own text into the edit: no CBN_EDIT*
  // The selection to go back to on cancel, and the baseline that decides whether closing reports a
  // change.
  int selAtDrop = -1;
  HWND editLosingTo = nullptr;  // where the focus goes when the edit loses it
};

Combo* C(HWND hwnd) { return StateOf<Combo>(hwnd); }
// The two low style bits are one number, not flags: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
// CBS_DROPDOWNLIST 3, so they must be compared as a whole.
DWORD Kind(HWND hwnd) { return StyleOf(hwnd) & 3u; }
bool IsSimple(HWND hwnd) { return Kind(hwnd) == CBS_SIMPLE; }
bool IsDropList(HWND hwnd) { return Kind(hwnd) == CBS_DROPDOWNLIST; }

void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

RECT FieldRect(HWND hwnd, Combo* c) {
  RECT r;
  GetClientRect(hwnd, &r);
  r.bottom = std::min<int>(r.bottom, c->fieldHeight);
  return r;
}

// With a field of 120 by 24 and a scroll bar width of 17, the button spans 101 to 118 across and 2
// to 22 down. A simple combo gets an empty rectangle, so no click can hit it.
RECT ButtonRect(HWND hwnd, Combo* c) {
  RECT f = FieldRect(hwnd, c);
  if (IsSimple(hwnd)) return RECT{f.right, f.top, f.right, f.top};
  int w = GetSystemMetrics(SM_CXVSCROLL);
  return RECT{f.right - 2 - w, f.top + 2, f.right - 2, f.bottom - 2};
}

// The text area inside the edge, left of the button.
RECT ItemRect(HWND hwnd, Combo* c) {
  RECT f = FieldRect(hwnd, c);
  RECT b = ButtonRect(hwnd, c);
  return RECT{f.left + 3, f.top + 3, (IsSimple(hwnd) ? f.right : b.left) - 1, f.bottom - 3};
}

int CurSel(Combo* c) { return static_cast<int>(SendMessageW(c->list, LB_GETCURSEL, 0, 0)); }

std::wstring ItemText(Combo* c, int i) {
  LRESULT n = SendMessageW(c->list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n < 0) return L"";
  // Besides the terminator there is spare room, because LB_GETTEXT on an owner-drawn list without
  // strings writes the item's data value instead of text.
  std::vector<wchar_t> buf(static_cast<size_t>(n) + 1 + sizeof(ULONG_PTR));
  SendMessageW(c->list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf.data()));
  return std::wstring(buf.data(), wcsnlen(buf.data(), static_cast<size_t>(n)));
}

bool ListHasStrings(HWND hwnd) {
  DWORD s = StyleOf(hwnd);
  return !(s & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) || (s & CBS_HASSTRINGS);
}

// The selection field shows the current item.
void ShowSelection(HWND hwnd, Combo* c) {
  if (c->edit) {
    int i = CurSel(c);
    // With no selection, or with items that are only data values, the edit is cleared.
    std::wstring t = i >= 0 && ListHasStrings(hwnd) ? ItemText(c, i) : L"";
    // SetWindowTextW makes the edit send EN_UPDATE and EN_CHANGE before it returns, so the flag
    // must enclose the call.
    c->settingEdit = true;
    SetWindowTextW(c->edit, t.c_str());
    if (c->focus) SendMessageW(c->edit, EM_SETSEL, 0, -1);
    c->settingEdit = false;
  }
  Redraw(hwnd);
}

void Notify(HWND hwnd, int code) { NotifyParent(hwnd, code); }

// Shared by keys, wheel, typed letters and list picks. The field is updated first, so that a
// CBN_SELCHANGE handler that reads the text gets the new item.
void SelectionChangedByUser(HWND hwnd, Combo* c) {
  ShowSelection(hwnd, c);
  // A simple combo has no drop-down to close, so the end of the choice is reported here and not by
  // CloseUp.
  if (IsSimple(hwnd)) Notify(hwnd, CBN_SELENDOK);
  Notify(hwnd, CBN_SELCHANGE);
}

void DropDown(HWND hwnd, Combo* c, bool byMouse) {
  if (c->dropped || IsSimple(hwnd)) return;
  // Sent before anything is measured, so the parent can still fill the list; the count below then
  // includes the new items.
  Notify(hwnd, CBN_DROPDOWN);
  // The handler may have destroyed the combo, and c with it.
  if (!IsWindow(hwnd)) return;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  int count = static_cast<int>(SendMessageW(c->list, LB_GETCOUNT, 0, 0));
  int itemH = static_cast<int>(SendMessageW(c->list, LB_GETITEMHEIGHT, 0, 0));
  int h = c->droppedHeight;
  // A short list shrinks the window: 3 items of 16 give 50 instead of 100, while 20 items would
  // need 322 and stay at 100. An empty list keeps the full height.
  if (count > 0 && !(StyleOf(hwnd) & CBS_OWNERDRAWVARIABLE)) h = std::min(h, count * itemH + 2);
  h = std::max(h, itemH + 2);
  int w = std::max<int>(c->droppedWidth, wr.right - wr.left);
  int y = wr.top + c->fieldHeight;
  // Above the field when the screen has no room below.
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // With a work area from 0 to 1040, a field from 1000 to 1024 and a height of 100, the list would
  // end at 1124, so it goes to 900. If neither side has room it stays below.
  if (work.bottom > work.top && y + h > work.bottom && wr.top - h >= work.top) y = wr.top - h;
  c->selAtDrop = CurSel(c);
  // SWP_NOACTIVATE leaves activation and focus with the field, so keys still reach ComboKey.
  SetWindowPos(c->list, HWND_TOPMOST, wr.left, y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  c->dropped = true;
  int sel = CurSel(c);
  if (sel >= 0) SendMessageW(c->list, LB_SETTOPINDEX, static_cast<WPARAM>(sel), 0);
  UpdateWindow(c->list);
  SendMessageW(c->list, kListTrackDrop, byMouse ? 1 : 0, 0);
  Redraw(hwnd);
}

// Closes the drop-down: ok keeps the list's selection, otherwise it goes
// back to what it was when the list opened.
void CloseUp(HWND hwnd, Combo* c, bool ok, bool notifyEnd) {
  if (!c->dropped) return;
  // Cleared before any message goes out, so that a nested call, such as one from a notification
  // handler, returns at once.
  c->dropped = false;
  c->buttonDown = false;
  if (GetCapture() == c->list) ReleaseCapture();
  int sel = CurSel(c);
  bool changed = sel != c->selAtDrop;
  if (!ok && changed) {
    // Undone silently: the parent is not sent CBN_SELCHANGE, and a saved -1 clears the selection.
    SendMessageW(c->list, LB_SETCURSEL, static_cast<WPARAM>(c->selAtDrop), 0);
    changed = false;
  }
  if (ok && changed) {
    ShowSelection(hwnd, c);
    Notify(hwnd, CBN_SELCHANGE);
  }
  if (notifyEnd) Notify(hwnd, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
  ShowWindow(c->list, SW_HIDE);
  Notify(hwnd, CBN_CLOSEUP);
  if (c->edit && c->focus) SendMessageW(c->edit, EM_SETSEL, 0, -1);
  Redraw(hwnd);
}

// Positions follow fieldHeight, so this has to run after a change to it as well as on a resize.
void Layout(HWND hwnd, Combo* c) {
  RECT r;
  GetClientRect(hwnd, &r);
  if (c->edit) {
    RECT ir = ItemRect(hwnd, c);
    MoveWindow(c->edit, ir.left, ir.top, ir.right - ir.left, ir.bottom - ir.top, TRUE);
  }
  if (IsSimple(hwnd) && c->list) MoveWindow(c->list, 0, c->fieldHeight, r.right, std::max<int>(0, r.bottom - c->fieldHeight), TRUE);
}

void Paint(HWND hwnd, HDC dc) {
  Combo* c = C(hwnd);
  if (!c) return;
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH face = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  // WM_ERASEBKGND paints nothing, so the area outside the field has to be covered here.
  FillRect(dc, &client, face);
  RECT f = FieldRect(hwnd, c);
  HBRUSH bg = ControlColor(hwnd, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  RECT inner = f;
  DrawEdge(dc, &inner, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(dc, &inner, bg);
  if (!IsSimple(hwnd)) {
    RECT b = ButtonRect(hwnd, c);
    DrawButtonFace(dc, b, c->buttonDown, false, false);
    RECT g = b;
    if (c->buttonDown) OffsetRect(&g, 1, 1);
    DrawArrowGlyph(dc, g, 1, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  }
  if (!IsDropList(hwnd)) return;
  RECT ir = ItemRect(hwnd, c);
  int sel = CurSel(c);
  // The field loses its highlight and focus rectangle while the list is open.
  bool highlight = c->focus && !c->dropped;
  DWORD style = StyleOf(hwnd);
  if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_COMBOBOX;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    // Without a selection this is 0xFFFFFFFF, the unsigned form of -1, and the owner still gets
    // the message to draw an empty field.
    di.itemID = static_cast<UINT>(sel);
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = ODS_COMBOBOXEDIT | (highlight ? (ODS_SELECTED | ODS_FOCUS) : 0) | (enabled ? 0 : ODS_DISABLED) |
                   (HidesFocus(hwnd) ? ODS_NOFOCUSRECT : 0);
    di.hwndItem = hwnd;
    di.hDC = dc;
    di.rcItem = ir;
    di.itemData = sel >= 0 ? static_cast<ULONG_PTR>(SendMessageW(c->list, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0)) : 0;
    if (HWND p = NotifyTarget(hwnd)) SendMessageW(p, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  std::wstring t = sel >= 0 ? ItemText(c, sel) : L"";
  if (highlight) {
    FillSys(dc, ir, COLOR_HIGHLIGHT);
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else if (!enabled) {
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  }
  HGDIOBJ old = SelectObject(dc, c->font ? c->font : DefaultFont());
  SetBkMode(dc, TRANSPARENT);
  RECT tr = ir;
  tr.left += 1;
  DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
  if (highlight && !HidesFocus(hwnd)) DrawFocusRect(dc, &ir);
}

// Moves by delta, or to the end that delta's sign points to. The result is clamped: from index 8
// in a list of 10, a page of 7 gives 9. With no selection, a step selects index 0. An unchanged
// selection sends nothing.
void MoveSelection(HWND hwnd, Combo* c, int delta, bool toEnd) {
  int n = static_cast<int>(SendMessageW(c->list, LB_GETCOUNT, 0, 0));
  if (n == 0) return;
  int sel = CurSel(c);
  int next = toEnd ? (delta < 0 ? 0 : n - 1) : std::min(std::max(sel < 0 ? 0 : sel + delta, 0), n - 1);
  if (sel < 0 && !toEnd) next = 0;
  if (next == sel) return;
  SendMessageW(c->list, LB_SETCURSEL, static_cast<WPARAM>(next), 0);
  if (c->dropped) {
    // A keyboard move in the open list is a selection change right away.
    c->selAtDrop = next;
  }
  SelectionChangedByUser(hwnd, c);
}

// Keys for the combo, whether it or its edit has the focus; true when used.
bool ComboKey(HWND hwnd, Combo* c, UINT msg, UINT vk) {
  bool alt = msg == WM_SYSKEYDOWN;
  // Alt with an arrow toggles the list in both modes; F4 does so only without the extended
  // interface.
  if ((alt && (vk == VK_DOWN || vk == VK_UP)) || (vk == VK_F4 && !alt && !c->extendedUI)) {
    if (c->dropped)
      CloseUp(hwnd, c, true, true);
    else
      DropDown(hwnd, c, false);
    return true;
  }
  if (alt) return false;
  switch (vk) {
    case VK_DOWN:
      if (c->extendedUI && !c->dropped && !IsSimple(hwnd)) {
        DropDown(hwnd, c, false);
        return true;
      }
      MoveSelection(hwnd, c, 1, false);
      return true;
    case VK_UP: MoveSelection(hwnd, c, -1, false); return true;
    case VK_PRIOR:
    case VK_NEXT: {
      int page = std::max(1, static_cast<int>(SendMessageW(c->list, LB_GETCOUNT, 0, 0)) > 0 ? 7 : 1);
      MoveSelection(hwnd, c, vk == VK_PRIOR ? -page : page, false);
      return true;
    }
    case VK_HOME:
    case VK_END:
      if (c->edit) return false;  // the edit's own line keys
      MoveSelection(hwnd, c, vk == VK_HOME ? -1 : 1, true);
      return true;
    case VK_RETURN:
      // With the list closed, Enter and Escape are reported as unused, so that an inner edit still
      // receives them.
      if (c->dropped) {
        CloseUp(hwnd, c, true, true);
        return true;
      }
      return false;
    case VK_ESCAPE:
      if (c->dropped) {
        CloseUp(hwnd, c, false, true);
        return true;
      }
      return false;
    default: return false;
  }
}

// Runs ahead of the edit's own procedure. The state is looked up through the parent; without it,
// or before editProc is stored, messages fall back to DefWindowProcW.
LRESULT ComboEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND combo = GetParent(hwnd);
  Combo* c = combo ? C(combo) : nullptr;
  if (!c || !c->editProc) return DefWindowProcW(hwnd, msg, wParam, lParam);
  WNDPROC original = c->editProc;
  // EN_KILLFOCUS does not say where the focus went; WM_KILLFOCUS does.
  if (msg == WM_KILLFOCUS) c->editLosingTo = reinterpret_cast<HWND>(wParam);
  // A key the combo uses stops here; otherwise Up and Down would also move the caret in the edit.
  if ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) && ComboKey(combo, c, msg, static_cast<UINT>(wParam))) return 0;
  if (msg == WM_CHAR && (wParam == L'\r' || wParam == 0x1B) && c->dropped) return 0;
  // While the list is open, this stops a dialog from taking Enter and Escape for its default and
  // cancel buttons.
  if (msg == WM_GETDLGCODE) return CallWindowProcW(original, hwnd, msg, wParam, lParam) | (c->dropped ? DLGC_WANTALLKEYS : 0);
  return CallWindowProcW(original, hwnd, msg, wParam, lParam);
}

// Reached from WM_SETFOCUS for a combo without an edit and from EN_SETFOCUS otherwise. The flag
// keeps CBN_SETFOCUS from being repeated while the focus stays within the combo.
void FocusIn(HWND hwnd, Combo* c) {
  if (c->focus) return;
  c->focus = true;
  if (c->edit) SendMessageW(c->edit, EM_SETSEL, 0, -1);
  Redraw(hwnd);
  Notify(hwnd, CBN_SETFOCUS);
}

void FocusOut(HWND hwnd, Combo* c, HWND next) {
  if (!c->focus) return;
  // Moves between the combo's own windows do not count as losing the focus.
  if (next && (next == hwnd || next == c->edit || next == c->list)) return;
  // Leaving with the list open counts as a cancel, so the selection goes back to selAtDrop.
  if (c->dropped) CloseUp(hwnd, c, false, true);
  c->focus = false;
  // A start of -1 removes the selection, so the edit shows no highlighted text once it is left.
  if (c->edit) SendMessageW(c->edit, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  Redraw(hwnd);
  Notify(hwnd, CBN_KILLFOCUS);
}

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Combo* c = C(hwnd);
  DWORD style = StyleOf(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      SetState(hwnd, new Combo);
      // WS_VSCROLL on a combo box is meant for its list; the field has no bars.
      if (style & (WS_VSCROLL | WS_HSCROLL))
        SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(style & ~(WS_VSCROLL | WS_HSCROLL)));
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      // A drop-down list is a popup, not a child, so it is destroyed here; a simple combo's list
      // is a child and goes with its parent.
      if (c && c->list && IsWindow(c->list) && !IsSimple(hwnd)) DestroyWindow(c->list);
      delete c;
      SetState(hwnd, nullptr);
      return 0;
    case WM_CREATE: {
      if (!c) return -1;
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      int itemH = FontHeight(nullptr);
      DWORD od = style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE);
      if (od) {
        // The selection field's height is asked with item id -1.
        MEASUREITEMSTRUCT mi{ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(-1), 0,
                             static_cast<UINT>(itemH), 0};
        // The parent may change itemHeight in place; the font-based starting value stands if it
        // does not.
        if (HWND p = NotifyTarget(hwnd)) SendMessageW(p, WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
        itemH = static_cast<int>(std::max<UINT>(mi.itemHeight, 1));
      }
      // The 8 covers edge and padding: an item height of 16 gives a field of 24, and ItemRect,
      // which takes 3 from top and bottom, keeps 18. CB_GETITEMHEIGHT and CB_SETITEMHEIGHT rely on
      // the same 8.
      c->fieldHeight = itemH + 8;
      DWORD lbs = LBS_COMBOBOX | LBS_NOTIFY | WS_VSCROLL | LBS_NOINTEGRALHEIGHT;
      if (style & CBS_SORT) lbs |= LBS_SORT;
      if (style & CBS_HASSTRINGS) lbs |= LBS_HASSTRINGS;
      if (style & CBS_OWNERDRAWFIXED) lbs |= LBS_OWNERDRAWFIXED;
      if (style & CBS_OWNERDRAWVARIABLE) lbs |= LBS_OWNERDRAWVARIABLE;
      if (style & CBS_DISABLENOSCROLL) lbs |= LBS_DISABLENOSCROLL;
      if (IsSimple(hwnd)) {
        c->list = CreateWindowExW(0, L"ComboLBox", L"", WS_CHILD | WS_VISIBLE | WS_BORDER | lbs, 0, c->fieldHeight,
                                  cs->cx, std::max(0, cs->cy - c->fieldHeight), hwnd,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(kListId)), nullptr, hwnd);
      } else {
        // The creation height includes field and list: 200 with a field of 24 leaves 176. The
        // height of at least one item is kept.
        c->droppedHeight = std::max(cs->cy - c->fieldHeight, itemH + 2);
        c->list = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"ComboLBox", L"",
                                  WS_POPUP | WS_BORDER | lbs, 0, 0, cs->cx, c->droppedHeight, hwnd, nullptr, nullptr,
                                  hwnd);
      }
      // Returning -1 makes the window creation fail; the state is then freed in WM_NCDESTROY.
      if (!c->list) return -1;
      if (Kind(hwnd) != CBS_DROPDOWNLIST) {
        DWORD es = WS_CHILD | WS_VISIBLE | ES_LEFT;
        if (style & (CBS_AUTOHSCROLL)) es |= ES_AUTOHSCROLL;
        if (style & CBS_UPPERCASE) es |= ES_UPPERCASE;
        if (style & CBS_LOWERCASE) es |= ES_LOWERCASE;
        RECT ir = ItemRect(hwnd, c);
        // A first character of 0xFFFF marks a resource ordinal instead of a title, so it is not
        // used as text.
        c->edit = CreateWindowExW(0, L"Edit", cs->lpszName && cs->lpszName[0] != 0xFFFF ? cs->lpszName : L"", es,
                                  ir.left, ir.top, ir.right - ir.left, ir.bottom - ir.top, hwnd,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(SONVERA_COMBO_EDIT_ID)), nullptr, nullptr);
        if (!c->edit) return -1;
        SendMessageW(c->edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
        c->editProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(c->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ComboEditProc)));
      }
      if (!IsSimple(hwnd)) {
        // The window is the field only; the height given was for the list.
        SetWindowPos(hwnd, nullptr, 0, 0, cs->cx, c->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      Layout(hwnd, c);
      return 0;
    }
    case WM_SIZE:
      if (c) Layout(hwnd, c);
      return 0;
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
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS | (c && c->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
      if (!c) return 0;
      if (c->edit) {
        // The edit's EN_SETFOCUS then leads to FocusIn.
        SetFocus(c->edit);
        return 0;
      }
      FocusIn(hwnd, c);
      return 0;
    case WM_KILLFOCUS:
      if (c) FocusOut(hwnd, c, reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_UPDATEUISTATE: {
      // The focus rectangle follows the window's focus cues.
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      if (c && c->focus && (HIWORD(wParam) & UISF_HIDEFOCUS)) Redraw(hwnd);
      return r;
    }
    case WM_COMMAND: {
      if (!c) return 0;
      HWND from = reinterpret_cast<HWND>(lParam);
      int code = HIWORD(wParam);
      if (from == c->edit) {
        switch (code) {
          case EN_SETFOCUS: FocusIn(hwnd, c); break;
          case EN_KILLFOCUS: FocusOut(hwnd, c, c->editLosingTo); break;
          case EN_UPDATE:
            if (!c->settingEdit) Notify(hwnd, CBN_EDITUPDATE);
            break;
          case EN_CHANGE:
            if (!c->settingEdit) Notify(hwnd, CBN_EDITCHANGE);
            break;
          default: break;
        }
      }
      return 0;
    }
    case kComboListHover:
      if (c && wParam) {
        // The list already has the new item selected. As in MoveSelection, the baseline moves with
        // it, so closing does not report it twice.
        if (c->dropped) c->selAtDrop = CurSel(c);
        SelectionChangedByUser(hwnd, c);
      }
      return 0;
    case kComboListDblClk:
      // Only the always-shown list of a simple combo box gets double clicks.
      if (c && IsSimple(hwnd)) Notify(hwnd, CBN_DBLCLK);
      return 0;
    case kComboListChosen:
      if (!c) return 0;
      if (IsSimple(hwnd)) return 0;
      CloseUp(hwnd, c, wParam != 0, true);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!c) return 0;
      if (GetFocus() != hwnd && GetFocus() != c->edit) SetFocus(hwnd);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      RECT b = ButtonRect(hwnd, c);
      RECT f = FieldRect(hwnd, c);
      if (IsSimple(hwnd)) return 0;
      // The button drops the list; so does the whole field of a drop-down list.
      if (PtInRect(&b, p) || (IsDropList(hwnd) && PtInRect(&f, p))) {
        if (c->dropped) {
          CloseUp(hwnd, c, true, true);
        } else {
          // Set before DropDown, whose final redraw shows the button pressed; CloseUp clears it.
          c->buttonDown = PtInRect(&b, p) != FALSE;
          DropDown(hwnd, c, true);
        }
      }
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (c && ComboKey(hwnd, c, msg, static_cast<UINT>(wParam))) return 0;
      // Unused system keys must go on, or Alt+F4 and the menu keys would stop working.
      return msg == WM_SYSKEYDOWN ? DefWindowProcW(hwnd, msg, wParam, lParam) : 0;
    case WM_CHAR:
      if (c && IsDropList(hwnd) && wParam >= 32) {
        // Typing in a drop-down list selects by first letter.
        wchar_t s[2] = {static_cast<wchar_t>(wParam), 0};
        // The search starts after the current item and wraps, so repeating a letter steps through
        // its matches: with Alpha, Apple and Beta, pressing a on Alpha gives Apple, then Alpha
        // again.
        int i = static_cast<int>(SendMessageW(c->list, LB_FINDSTRING, static_cast<WPARAM>(CurSel(c)), reinterpret_cast<LPARAM>(s)));
        if (i >= 0 && i != CurSel(c)) {
          SendMessageW(c->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
          SelectionChangedByUser(hwnd, c);
        }
      }
      return 0;
    case WM_MOUSEWHEEL:
      if (c && !c->dropped && c->focus) {
        // Moves one item per message, whatever the size of the delta.
        MoveSelection(hwnd, c, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -1 : 1, false);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETFONT:
      if (!c) return 0;
      c->font = reinterpret_cast<HFONT>(wParam);
      if (c->edit) SendMessageW(c->edit, WM_SETFONT, wParam, lParam);
      SendMessageW(c->list, WM_SETFONT, wParam, lParam);
      if (lParam) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(c ? c->font : nullptr);
    case WM_ENABLE:
      if (c && c->edit) EnableWindow(c->edit, static_cast<BOOL>(wParam));
      Redraw(hwnd);
      return 0;
    case WM_SETTEXT: {
      if (!c) return CB_ERR;
      DefWindowProcW(hwnd, msg, wParam, lParam);
      if (c->edit) {
        c->settingEdit = true;
        SetWindowTextW(c->edit, lParam ? reinterpret_cast<LPCWSTR>(lParam) : L"");
        c->settingEdit = false;
        return TRUE;
      }
      // Without an edit, the text has to match an existing item; when none does, the selection
      // stays.
      int i = static_cast<int>(SendMessageW(c->list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam));
      if (i < 0) return CB_ERR;
      SendMessageW(c->list, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      Redraw(hwnd);
      return TRUE;
    }
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
      if (!c) return 0;
      if (c->edit) return SendMessageW(c->edit, msg, wParam, lParam);
      int sel = CurSel(c);
      std::wstring t = sel >= 0 ? ItemText(c, sel) : L"";
      if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(t.size());
      auto* out = reinterpret_cast<LPWSTR>(lParam);
      if (!out || !wParam) return 0;
      // wParam counts the terminator: a buffer of 4 receives Hel from Hello, and 3 is returned.
      size_t n = std::min(t.size(), static_cast<size_t>(wParam) - 1);
      std::copy(t.begin(), t.begin() + static_cast<long>(n), out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }

    // ---- CB_ messages ----
    case CB_ADDSTRING: return c ? SendMessageW(c->list, LB_ADDSTRING, wParam, lParam) : CB_ERR;
    // The list is the only store of items, so these requests pass through unchanged. Its results
    // need no mapping, as LB_ERR and CB_ERR are both -1.
    case CB_INSERTSTRING: return c ? SendMessageW(c->list, LB_INSERTSTRING, wParam, lParam) : CB_ERR;
    case CB_DELETESTRING: return c ? SendMessageW(c->list, LB_DELETESTRING, wParam, lParam) : CB_ERR;
    case CB_GETCOUNT: return c ? SendMessageW(c->list, LB_GETCOUNT, 0, 0) : 0;
    case CB_GETCURSEL: return c ? CurSel(c) : CB_ERR;
    case CB_GETLBTEXT: return c ? SendMessageW(c->list, LB_GETTEXT, wParam, lParam) : CB_ERR;
    case CB_GETLBTEXTLEN: return c ? SendMessageW(c->list, LB_GETTEXTLEN, wParam, lParam) : CB_ERR;
    case CB_FINDSTRING: return c ? SendMessageW(c->list, LB_FINDSTRING, wParam, lParam) : CB_ERR;
    case CB_FINDSTRINGEXACT: return c ? SendMessageW(c->list, LB_FINDSTRINGEXACT, wParam, lParam) : CB_ERR;
    case CB_GETITEMDATA: return c ? SendMessageW(c->list, LB_GETITEMDATA, wParam, lParam) : CB_ERR;
    case CB_SETITEMDATA: return c ? SendMessageW(c->list, LB_SETITEMDATA, wParam, lParam) : CB_ERR;
    case CB_GETTOPINDEX: return c ? SendMessageW(c->list, LB_GETTOPINDEX, 0, 0) : CB_ERR;
    case CB_SETTOPINDEX: return c ? SendMessageW(c->list, LB_SETTOPINDEX, wParam, 0) : CB_ERR;
    case CB_RESETCONTENT:
      if (!c) return CB_ERR;
      SendMessageW(c->list, LB_RESETCONTENT, 0, 0);
      // Nothing is selected any more, so this also empties the edit.
      ShowSelection(hwnd, c);
      return CB_OKAY;
    case CB_SETCURSEL: {
      if (!c) return CB_ERR;
      LRESULT r = SendMessageW(c->list, LB_SETCURSEL, wParam, 0);
      // Refreshes the field but sends no CBN_SELCHANGE, which is kept for changes made by the
      // user.
      ShowSelection(hwnd, c);
      return r;
    }
    case CB_SELECTSTRING: {
      if (!c) return CB_ERR;
      LRESULT r = SendMessageW(c->list, LB_SELECTSTRING, wParam, lParam);
      if (r >= 0) ShowSelection(hwnd, c);
      return r;
    }
    case CB_SHOWDROPDOWN:
      if (!c) return TRUE;
      // Closing this way keeps the list's selection and skips CBN_SELENDOK.
      if (wParam)
        DropDown(hwnd, c, false);
      else
        CloseUp(hwnd, c, true, false);
      return TRUE;
    case CB_GETDROPPEDSTATE:
      return c && c->dropped;
    case CB_SETEXTENDEDUI:
      if (c) c->extendedUI = wParam != 0;
      return CB_OKAY;
    case CB_GETEXTENDEDUI:
      return c && c->extendedUI;
    case CB_GETEDITSEL:
      if (!c || !c->edit) return CB_ERR;
      return SendMessageW(c->edit, EM_GETSEL, wParam, lParam);
    case CB_SETEDITSEL:
      if (!c || !c->edit) return CB_ERR;
      // The signed casts turn 0xFFFF into -1: an lParam of 0xFFFF0000 gives a start of 0 and an
      // end of -1, which selects all the text.
      SendMessageW(c->edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(lParam))),
                   static_cast<LPARAM>(static_cast<SHORT>(HIWORD(lParam))));
      return TRUE;
    case CB_LIMITTEXT:
      if (!c || !c->edit) return CB_ERR;
      SendMessageW(c->edit, EM_LIMITTEXT, wParam, 0);
      return TRUE;
    case CB_SETITEMHEIGHT: {
      if (!c) return CB_ERR;
      // Index -1 means the selection field; other values go to the list.
      if (static_cast<int>(wParam) == -1) {
        if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return CB_ERR;
        c->fieldHeight = LOWORD(lParam) + 8;
        // A simple combo's window also contains its list, so only the other kinds are resized to
        // the field's height.
        if (!IsSimple(hwnd)) {
          RECT wr;
          GetWindowRect(hwnd, &wr);
          SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left, c->fieldHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        Layout(hwnd, c);
        Redraw(hwnd);
        return CB_OKAY;
      }
      return SendMessageW(c->list, LB_SETITEMHEIGHT, wParam, lParam);
    }
    case CB_GETITEMHEIGHT:
      if (!c) return CB_ERR;
      if (static_cast<int>(wParam) == -1) return c->fieldHeight - 8;
      return SendMessageW(c->list, LB_GETITEMHEIGHT, wParam, 0);
    case CB_SETDROPPEDWIDTH:
      if (!c) return CB_ERR;
      // The result is the width in effect: for a combo 100 wide, asking for 150 gives 150 and
      // asking for 80 gives 100. An open list keeps its size until the next DropDown.
      c->droppedWidth = static_cast<int>(wParam);
      {
        RECT wr;
        GetWindowRect(hwnd, &wr);
        return std::max<int>(c->droppedWidth, wr.right - wr.left);
      }
    case CB_GETDROPPEDWIDTH: {
      if (!c) return CB_ERR;
      RECT wr;
      GetWindowRect(hwnd, &wr);
      return std::max<int>(c->droppedWidth, wr.right - wr.left);
    }
    case CB_GETDROPPEDCONTROLRECT: {
      if (!c || !lParam) return FALSE;
      RECT wr;
      GetWindowRect(hwnd, &wr);
      auto* out = reinterpret_cast<RECT*>(lParam);
      // The open case reports the list window alone. The closed case covers the field plus the
      // full list height below it.
      if (c->dropped) {
        GetWindowRect(c->list, out);
      } else {
        *out = RECT{wr.left, wr.top, wr.left + std::max<int>(c->droppedWidth, wr.right - wr.left),
                    wr.top + c->fieldHeight + c->droppedHeight};
      }
      return TRUE;
    }
    case CB_GETCOMBOBOXINFO: {
      auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
      if (!c || !info || info->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
      info->rcItem = ItemRect(hwnd, c);
      info->rcButton = ButtonRect(hwnd, c);
      info->stateButton = IsSimple(hwnd) ? STATE_SYSTEM_INVISIBLE : (c->buttonDown ? STATE_SYSTEM_PRESSED : 0);
      info->hwndCombo = hwnd;
      info->hwndItem = c->edit;
      info->hwndList = c->list;
      return TRUE;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS makes a fast second click arrive as WM_LBUTTONDBLCLK, which ComboProc handles the
// same as a press, so quick clicks keep toggling the list.
void RegisterComboBoxClass() { RegisterControlClass(L"ComboBox", ComboProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

}  // namespace sonvera::controls::detail

// The state is private to the window procedure, so the request goes through a message once the
// arguments are checked. The caller must set cbSize beforehand.
BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info) {
  if (!IsWindow(combo)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!info || info->cbSize != sizeof(COMBOBOXINFO)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return static_cast<BOOL>(SendMessageW(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)));
}
