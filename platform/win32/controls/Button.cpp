// The "Button" class: push buttons, check boxes, radio buttons, group
// boxes and owner-drawn buttons, in the classic look.

#include <algorithm>
#include <vector>

#include "platform/win32/controls/detail/Register.h"

#if __has_include("platform/win32/gdi/Icons.h")
#include "platform/win32/gdi/Icons.h"
// Without the header DrawLabel has no BS_ICON branch, and a button with that style shows its text.
#define SONVERA_CONTROLS_HAVE_ICONS 1
#endif

namespace sonvera::controls::detail {

namespace {

// One per window, made in WM_NCCREATE and deleted in WM_NCDESTROY. font and image are borrowed
// handles: the button draws with them and never deletes them. The low two bits of state hold the
// check (0, 1 or 2), with BST_PUSHED and BST_FOCUS above them, so BM_GETSTATE can return the value
// as it is.
struct Button {
  UINT state = 0;  // BST_ check bits, BST_PUSHED, BST_FOCUS
  HFONT font = nullptr;
  HANDLE image = nullptr;
  bool mouseDown = false;  // pressed by the mouse (capture held)
  bool spaceDown = false;  // pressed by the space bar
};

constexpr int kCheckSize = 13;

UINT TypeOf(DWORD style) { return style & BS_TYPEMASK; }

bool IsCheckType(UINT t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE || t == BS_RADIOBUTTON ||
         t == BS_AUTORADIOBUTTON;
}
bool IsRadio(UINT t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool IsPushType(UINT t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_PUSHBOX || t == BS_USERBUTTON; }

Button* B(HWND hwnd) { return StateOf<Button>(hwnd); }

// Painting happens before this returns, so BM_CLICK can show the button down and then up with two
// calls in a row. No erase is asked for, since the background is left to Paint.
void Redraw(HWND hwnd) {
  InvalidateRect(hwnd, nullptr, FALSE);
  UpdateWindow(hwnd);
}

// An unchanged state returns early, so the stream of mouse moves during a drag repaints only when
// the pointer crosses the edge.
void SetPushed(HWND hwnd, bool pushed) {
  Button* b = B(hwnd);
  if (!b || ((b->state & BST_PUSHED) != 0) == pushed) return;
  if (pushed)
    b->state |= BST_PUSHED;
  else
    b->state &= ~static_cast<UINT>(BST_PUSHED);
  Redraw(hwnd);
}

// The radio buttons of hwnd's group: from the nearest WS_GROUP sibling at
// or before it up to (not including) the next WS_GROUP sibling.
std::vector<HWND> GroupOf(HWND hwnd) {
  // Without a WS_GROUP sibling before it, the walk stops at the first sibling. The result holds
  // hwnd itself and controls of other kinds too, so the caller has to filter.
  HWND start = hwnd;
  while (!(StyleOf(start) & WS_GROUP)) {
    HWND prev = GetWindow(start, GW_HWNDPREV);
    if (!prev) break;
    start = prev;
  }
  std::vector<HWND> out;
  for (HWND h = start; h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h != start && (StyleOf(h) & WS_GROUP)) break;
    out.push_back(h);
  }
  return out;
}

// Brings check into the range the type allows: values above 2 become checked, and so does
// indeterminate on a type with only two states. The parent is not told, so BM_SETCHECK sets off no
// BN_CLICKED.
void SetCheck(HWND hwnd, UINT check) {
  Button* b = B(hwnd);
  if (!b) return;
  UINT t = TypeOf(StyleOf(hwnd));
  if (!IsCheckType(t)) return;
  if (check > BST_INDETERMINATE) check = BST_CHECKED;
  if (check == BST_INDETERMINATE && t != BS_3STATE && t != BS_AUTO3STATE) check = BST_CHECKED;
  if ((b->state & 3u) == check) return;
  b->state = (b->state & ~3u) | check;
  // A checked radio button is the group's tab stop.
  if (IsRadio(t)) {
    DWORD style = StyleOf(hwnd);
    SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(check ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP)));
  }
  Redraw(hwnd);
}

// What a completed click does: auto types change their check, then the
// parent hears BN_CLICKED.
void Clicked(HWND hwnd) {
  Button* b = B(hwnd);
  if (!b) return;
  UINT t = TypeOf(StyleOf(hwnd));
  switch (t) {
    case BS_AUTOCHECKBOX: SetCheck(hwnd, (b->state & 3u) ? BST_UNCHECKED : BST_CHECKED); break;
    // Steps 0, 1, 2 and back to 0: unchecked, checked, indeterminate.
    case BS_AUTO3STATE: SetCheck(hwnd, ((b->state & 3u) + 1) % 3); break;
    case BS_AUTORADIOBUTTON:
      for (HWND h : GroupOf(hwnd)) {
        if (h == hwnd) continue;
        // Siblings of other classes can have the same style bits but no Button state, so peers are
        // asked by message and not through B.
        if (TypeOf(StyleOf(h)) == BS_AUTORADIOBUTTON && SendMessageW(h, BM_GETCHECK, 0, 0))
          SendMessageW(h, BM_SETCHECK, BST_UNCHECKED, 0);
      }
      SetCheck(hwnd, BST_CHECKED);
      break;
    default: break;
  }
  // Stays last: the parent may destroy the button while handling this, so nothing after it may use
  // b.
  NotifyParent(hwnd, BN_CLICKED);
}

// BS_CENTER is BS_LEFT and BS_RIGHT together, and BS_VCENTER is BS_TOP and BS_BOTTOM together, so
// each doubles as the mask for its pair. With no horizontal bit set, push buttons centre and the
// others stay left; with no vertical bit set, both kinds centre.
UINT TextFormat(DWORD style, bool push) {
  UINT f = DT_NOCLIP;
  DWORD h = style & BS_CENTER;
  if (h == BS_LEFT)
    f |= DT_LEFT;
  else if (h == BS_RIGHT)
    f |= DT_RIGHT;
  else if (h == BS_CENTER || (h == 0 && push))
    f |= DT_CENTER;
  DWORD v = style & BS_VCENTER;
  if (v == BS_TOP)
    f |= DT_TOP;
  else if (v == BS_BOTTOM)
    f |= DT_BOTTOM;
  else
    f |= DT_VCENTER;
  if (style & BS_MULTILINE)
    f |= DT_WORDBREAK;
  else
    f |= DT_SINGLELINE;
  return f;
}

// Text (or the image of BS_BITMAP) inside r; sets *textRect to what it covers.
void DrawLabel(HWND hwnd, HDC dc, Button* b, RECT r, UINT format, bool enabled, RECT* textRect) {
  DWORD style = StyleOf(hwnd);
  // The style, not the handle, decides how image is read, as BM_SETIMAGE does not keep which kind
  // it was given. A null image, or a handle that GetObjectW refuses, falls through to the text.
  if ((style & BS_BITMAP) && b->image) {
    BITMAP bm{};
    if (GetObjectW(b->image, sizeof(bm), &bm)) {
      int x = (format & DT_CENTER) ? (r.left + r.right - bm.bmWidth) / 2 : (format & DT_RIGHT) ? r.right - bm.bmWidth : r.left;
      int y = (r.top + r.bottom - bm.bmHeight) / 2;
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, b->image);
      BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
      *textRect = RECT{x, y, x + bm.bmWidth, y + bm.bmHeight};
      return;
    }
  }
#ifdef SONVERA_CONTROLS_HAVE_ICONS
  if ((style & BS_ICON) && b->image) {
    int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
    int x = (format & DT_CENTER) ? (r.left + r.right - cx) / 2 : (format & DT_RIGHT) ? r.right - cx : r.left;
    int y = (r.top + r.bottom - cy) / 2;
    DrawIconEx(dc, x, y, static_cast<HICON>(b->image), cx, cy, 0, nullptr, DI_NORMAL);
    *textRect = RECT{x, y, x + cx, y + cy};
    return;
  }
#endif
  std::wstring text = WindowText(hwnd);
  HGDIOBJ oldFont = SelectObject(dc, b->font ? b->font : DefaultFont());
  RECT calc = r;
  // Only the size is wanted here, so vertical placement is masked out and worked out below from w
  // and h. Across, a centred text 40 wide in a rectangle from 0 to 100 gets x = 30.
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &calc, (format & ~DT_VCENTER & ~DT_BOTTOM) | DT_CALCRECT);
  int w = calc.right - calc.left, h = calc.bottom - calc.top;
  int x = (format & DT_CENTER) ? (r.left + r.right - w) / 2 : (format & DT_RIGHT) ? r.right - w : r.left;
  int y = (format & DT_BOTTOM) ? r.bottom - h : (format & DT_VCENTER) ? (r.top + r.bottom - h) / 2 : r.top;
  *textRect = RECT{x, y, x + w, y + h};
  SetBkMode(dc, TRANSPARENT);
  if (enabled)
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format);
  else
    DrawDisabledText(dc, text.c_str(), static_cast<int>(text.size()), r, format);
  SelectObject(dc, oldFont);
}

void DrawCheckMark(HDC dc, RECT box, COLORREF color) {
  // The classic seven-pixel tick, three pixels thick.
  int x = box.left + 3, y = box.top + 5;
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ old = SelectObject(dc, pen);
  // LineTo leaves out its end pixel: the short stroke covers columns x and x+1, the long one x+2
  // to x+6, seven in all. With three passes, each one row lower, the tick spans columns and rows 3
  // to 9 of the 13-pixel box, which leaves three pixels clear on every side.
  for (int i = 0; i < 3; ++i) {
    MoveToEx(dc, x, y + i, nullptr);
    LineTo(dc, x + 2, y + 2 + i);
    LineTo(dc, x + 7, y - 3 + i);
  }
  SelectObject(dc, old);
  DeleteObject(pen);
}

void PaintCheckBox(HWND hwnd, HDC dc, Button* b, const RECT& client, bool enabled) {
  DWORD style = StyleOf(hwnd);
  UINT t = TypeOf(style);
  bool right = (style & BS_LEFTTEXT) != 0;
  int top = (client.top + client.bottom - kCheckSize) / 2;
  RECT box = right ? RECT{client.right - kCheckSize, top, client.right, top + kCheckSize}
                   : RECT{client.left, top, client.left + kCheckSize, top + kCheckSize};
  UINT check = b->state & 3u;
  bool pushed = (b->state & BST_PUSHED) != 0;
  if (IsRadio(t)) {
    HBRUSH face = GetSysColorBrush(pushed || !enabled ? COLOR_3DFACE : COLOR_WINDOW);
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    HGDIOBJ ob = SelectObject(dc, face), op = SelectObject(dc, shadow);
    Ellipse(dc, box.left, box.top, box.right - 1, box.bottom - 1);
    SelectObject(dc, op);
    // The pen is selected out before it is deleted, and the dot's pen and brush are treated the
    // same way. face is a system brush, which is not ours to delete.
    DeleteObject(shadow);
    if (check) {
      COLORREF c = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
      HBRUSH dot = CreateSolidBrush(c);
      HPEN dp = CreatePen(PS_SOLID, 1, c);
      SelectObject(dc, dot);
      op = SelectObject(dc, dp);
      Ellipse(dc, box.left + 4, box.top + 4, box.left + 9, box.top + 9);
      SelectObject(dc, op);
      DeleteObject(dp);
      SelectObject(dc, ob);
      DeleteObject(dot);
    }
    SelectObject(dc, ob);
  } else {
    RECT e = box;
    DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    // An indeterminate box gets a grey tick on a grey ground, which sets it apart from a checked
    // one.
    FillSys(dc, e, pushed || !enabled || check == BST_INDETERMINATE ? COLOR_3DFACE : COLOR_WINDOW);
    if (check)
      DrawCheckMark(dc, box, GetSysColor(!enabled || check == BST_INDETERMINATE ? COLOR_3DSHADOW : COLOR_WINDOWTEXT));
  }
  RECT text = client;
  if (right)
    text.right = box.left - 4;
  else
    text.left = box.right + 4;
  RECT covered{};
  DrawLabel(hwnd, dc, b, text, TextFormat(style, false), enabled, &covered);
  // The focus rectangle follows what DrawLabel covered, one pixel further out, but is cut to the
  // client area.
  if ((b->state & BST_FOCUS) && !HidesFocus(hwnd)) {
    InflateRect(&covered, 1, 1);
    IntersectRect(&covered, &covered, &client);
    DrawFocusRect(dc, &covered);
  }
}

void PaintPush(HWND hwnd, HDC dc, Button* b, const RECT& client, bool enabled) {
  DWORD style = StyleOf(hwnd);
  UINT t = TypeOf(style);
  // A check box or radio button with BS_PUSHLIKE keeps looking pressed while it is checked.
  bool pushed = (b->state & BST_PUSHED) || (IsCheckType(t) && (b->state & 3u));
  bool isDefault = t == BS_DEFPUSHBUTTON;
  DrawButtonFace(dc, client, pushed, isDefault, (style & BS_FLAT) != 0);
  RECT text = client;
  InflateRect(&text, -4, -3);
  if (pushed) OffsetRect(&text, 1, 1);
  RECT covered{};
  // DrawLabel sets no colour for enabled text, so it is set here, over whatever ControlColor left
  // in dc.
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawLabel(hwnd, dc, b, text, TextFormat(style, true), enabled, &covered);
  if ((b->state & BST_FOCUS) && !HidesFocus(hwnd)) {
    RECT f = client;
    InflateRect(&f, isDefault ? -4 : -3, isDefault ? -4 : -3);
    DrawFocusRect(dc, &f);
  }
}

void PaintGroupBox(HWND hwnd, HDC dc, Button* b, const RECT& client, bool enabled) {
  HFONT font = b->font ? b->font : DefaultFont();
  int fh = FontHeight(font);
  RECT frame = client;
  // Half a line down, so that the top edge runs through the middle of the caption: a font 16 high
  // puts it at 8.
  frame.top += fh / 2;
  DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  std::wstring text = WindowText(hwnd);
  if (text.empty()) return;
  HGDIOBJ old = SelectObject(dc, font);
  SIZE s{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
  SelectObject(dc, old);
  // The caption interrupts the frame line: its background is cleared first.
  RECT label{client.left + 8, client.top, std::min<int>(client.left + 8 + s.cx + 4, client.right - 8), client.top + fh};
  HBRUSH bg = ControlColor(hwnd, dc, WM_CTLCOLORSTATIC);
  FillRect(dc, &label, bg);
  // The label is four pixels wider than the text, so this shift leaves two clear on each side:
  // with client.left at 0, a text 50 wide clears 8 to 62 and starts at 10.
  label.left += 2;
  RECT covered{};
  DrawLabel(hwnd, dc, b, label, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOCLIP, enabled, &covered);
}

void PaintOwnerDraw(HWND hwnd, HDC dc, Button* b, const RECT& client, bool enabled) {
  DRAWITEMSTRUCT di{};
  di.CtlType = ODT_BUTTON;
  di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  di.itemID = 0;
  di.itemAction = ODA_DRAWENTIRE;
  if (b->state & BST_PUSHED) di.itemState |= ODS_SELECTED;
  if (b->state & BST_FOCUS) di.itemState |= ODS_FOCUS;
  if (HidesFocus(hwnd)) di.itemState |= ODS_NOFOCUSRECT;
  if (!enabled) di.itemState |= ODS_DISABLED;
  di.hwndItem = hwnd;
  di.hDC = dc;
  di.rcItem = client;
  // The parent paints on the button's background colour.
  HBRUSH bg = ControlColor(hwnd, dc, WM_CTLCOLORBTN);
  FillRect(dc, &client, bg);
  // Sent and not posted, because di lives on this stack and dc is good only during the paint call.
  if (HWND target = NotifyTarget(hwnd)) SendMessageW(target, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

void Paint(HWND hwnd, HDC dc) {
  Button* b = B(hwnd);
  if (!b) return;
  RECT client;
  GetClientRect(hwnd, &client);
  DWORD style = StyleOf(hwnd);
  UINT t = TypeOf(style);
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  if (t == BS_OWNERDRAW) {
    PaintOwnerDraw(hwnd, dc, b, client, enabled);
    return;
  }
  bool pushLike = IsPushType(t) || (IsCheckType(t) && (style & BS_PUSHLIKE));
  HBRUSH bg = ControlColor(hwnd, dc, pushLike ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
  // A group box never erases its inside: the controls in it lie below it in
  // z-order, and a repaint of the box alone would wipe them out. Its caption
  // clears its own background.
  if (t != BS_GROUPBOX) FillRect(dc, &client, bg);
  if (pushLike)
    PaintPush(hwnd, dc, b, client, enabled);
  else if (t == BS_GROUPBOX)
    PaintGroupBox(hwnd, dc, b, client, enabled);
  else
    PaintCheckBox(hwnd, dc, b, client, enabled);
}

// The GET_ macros keep the sign, which counts during capture, when the pointer can be left of or
// above the window. PtInRect leaves out the right and bottom edges.
bool Inside(HWND hwnd, LPARAM lParam) {
  RECT r;
  GetClientRect(hwnd, &r);
  return PtInRect(&r, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != FALSE;
}

// A press by mouse or space bar takes the capture and sets BST_PUSHED; the release turns it into
// Clicked if that bit is still set. Losing the focus, or the capture during a mouse press, drops
// the press without a click.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Button* b = B(hwnd);
  DWORD style = StyleOf(hwnd);
  UINT t = TypeOf(style);
  switch (msg) {
    case WM_NCCREATE:
      SetState(hwnd, new Button);
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      delete b;
      SetState(hwnd, nullptr);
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
      switch (t) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON:
        case BS_PUSHBOX:
        case BS_USERBUTTON:
        case BS_OWNERDRAW: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        default: return DLGC_BUTTON;
      }
    case WM_NCHITTEST:
      // A group box lets the mouse through to what lies under it.
      if (t == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      if (IsRadio(t) || t == BS_OWNERDRAW || (style & BS_NOTIFY)) {
        // mouseDown stays false here, so the button-up that follows does nothing. The other types
        // fall through and count the second press as a normal one, so two quick clicks toggle a
        // check box twice.
        NotifyParent(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (!b || t == BS_GROUPBOX) return 0;
      SetFocus(hwnd);
      SetCapture(hwnd);
      b->mouseDown = true;
      SetPushed(hwnd, true);
      return 0;
    case WM_MOUSEMOVE:
      // Dragging off lifts the button and dragging back presses it again; the capture keeps the
      // moves coming from outside.
      if (b && b->mouseDown && GetCapture() == hwnd) SetPushed(hwnd, Inside(hwnd, lParam));
      return 0;
    case WM_LBUTTONUP: {
      if (!b || !b->mouseDown) return 0;
      bool click = (b->state & BST_PUSHED) && Inside(hwnd, lParam);
      // click is worked out before the pushed bit is cleared, and mouseDown is cleared before
      // ReleaseCapture, whose WM_CAPTURECHANGED would otherwise be taken for a cancelled press.
      b->mouseDown = false;
      SetPushed(hwnd, false);
      if (GetCapture() == hwnd) ReleaseCapture();
      if (click) Clicked(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED:
      if (b && b->mouseDown && reinterpret_cast<HWND>(lParam) != hwnd) {
        b->mouseDown = false;
        SetPushed(hwnd, false);
      }
      return 0;
    case WM_KEYDOWN:
      // Bit 30 is set on auto-repeat, so a held space bar presses once.
      if (b && wParam == VK_SPACE && !(lParam & (1 << 30)) && t != BS_GROUPBOX) {
        b->spaceDown = true;
        SetPushed(hwnd, true);
        SetCapture(hwnd);
      }
      return 0;
    case WM_KEYUP:
      if (b && wParam == VK_SPACE && b->spaceDown) {
        b->spaceDown = false;
        bool click = (b->state & BST_PUSHED) != 0;
        SetPushed(hwnd, false);
        if (GetCapture() == hwnd) ReleaseCapture();
        if (click) Clicked(hwnd);
      }
      return 0;
    case WM_CHAR:
      return 0;
    case WM_SETFOCUS:
      if (b) {
        b->state |= BST_FOCUS;
        Redraw(hwnd);
      }
      if (style & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (b) {
        b->state &= ~static_cast<UINT>(BST_FOCUS);
        if (b->mouseDown || b->spaceDown) {
          b->mouseDown = b->spaceDown = false;
          if (GetCapture() == hwnd) ReleaseCapture();
          SetPushed(hwnd, false);
        }
        Redraw(hwnd);
      }
      if (style & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
    case WM_SYSCOLORCHANGE:
      Redraw(hwnd);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      Redraw(hwnd);
      return r;
    }
    case WM_SETFONT:
      if (b) b->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(b ? b->font : nullptr);
    case BM_GETCHECK:
      return b && IsCheckType(t) ? (b->state & 3u) : 0;
    case BM_SETCHECK:
      SetCheck(hwnd, static_cast<UINT>(wParam));
      return 0;
    case BM_GETSTATE:
      return b ? b->state : 0;
    case BM_SETSTATE:
      SetPushed(hwnd, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      // Swaps the low 16 bits, where the button styles live, and keeps the window styles:
      // 0x50010000 with wParam 1 becomes 0x50010001.
      DWORD next = (style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFFu);
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>(next));
      if (lParam) Redraw(hwnd);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(hwnd) && t != BS_GROUPBOX) {
        SetPushed(hwnd, true);
        SetPushed(hwnd, false);
        Clicked(hwnd);
      }
      return 0;
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(b ? b->image : nullptr);
    case BM_SETIMAGE: {
      if (!b || (wParam != IMAGE_BITMAP && wParam != IMAGE_ICON)) return 0;
      HANDLE old = b->image;
      b->image = reinterpret_cast<HANDLE>(lParam);
      Redraw(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_SETDONTCLICK:
      return 0;
    case BCM_SETSHIELD:
      // No elevation here: the shield is accepted and not drawn.
      return TRUE;
    case WM_UPDATEUISTATE: {
      // The focus rectangle follows the window's focus cues.
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      if (b && (b->state & BST_FOCUS) && (HIWORD(wParam) & UISF_HIDEFOCUS)) Redraw(hwnd);
      return r;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive at all. The two redraw styles repaint
// everything on a resize, as labels and frames are placed from the client size.
void RegisterButtonClass() { RegisterControlClass(L"Button", ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

}  // namespace sonvera::controls::detail

// TRUE means only that the control exists: a push button ignores the message and still gives TRUE.
BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND h = GetDlgItem(dialog, id);
  if (!h) return FALSE;
  SendMessageW(h, BM_SETCHECK, check, 0);
  return TRUE;
}

// A missing control gives 0, the same as an unchecked one.
UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND h = GetDlgItem(dialog, id);
  if (!h) return 0;
  return static_cast<UINT>(SendMessageW(h, BM_GETCHECK, 0, 0));
}

// Goes by id and not by WS_GROUP, with both ends included: for 10, 12 and 11, button 11 is checked
// and 10 and 12 are cleared. A checkId outside the range clears them all.
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId) {
  if (!IsWindow(dialog)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(h);
    if (id < firstId || id > lastId) continue;
    SendMessageW(h, BM_SETCHECK, id == checkId ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  return TRUE;
}
