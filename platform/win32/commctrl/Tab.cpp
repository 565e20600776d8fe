// The tab control. Layout is recomputed on every change: item widths from
// the text (or the fixed width), rows wrapped for TCS_MULTILINE with the
// selected row moved next to the display area as classic Windows does,
// and a single line scrolled by two arrow buttons when it does not fit.

#include "platform/win32/commctrl/Tab.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/commctrl/detail/Register.h"
#include "platform/win32/commctrl/detail/Util.h"
#include "platform/win32/controls/Controls.h"
#include "platform/win32/user/OwnerDraw.h"

namespace sonvera::commctrl::detail {

namespace {

constexpr int kArrowWidth = 16;  // each scroll arrow button
// Also the left margin of tab rows. DrawTab grows the selected tab by 2 pixels at the left, right
// and top, so a smaller margin would push the first tab's edge out of the client area.
constexpr int kTopMargin = 2;    // room for the selected tab to rise into

// The defaults matter on insertion: SetItem copies just the masked fields, so an item inserted
// without TCIF_IMAGE keeps image -1, which means no icon. Layout owns rect and row, and they are
// stale until it runs again.
struct TabItem {
  std::wstring text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
  RECT rect{};  // laid out, unselected, in client coordinates
  int row = 0;  // counted from the display area
};

// Per-window state, fetched from the HWND at the start of each message. The message handlers
// change the inputs (items, cur, first, font, sizes), and Layout derives rows, rowHeight,
// scrolling and the item rectangles from them. Painting and hit testing read those cached results.
// The struct has no destructor, so font and images are plain handles that it does not free itself.
struct Tab {
  HWND hwnd = nullptr;
  std::vector<TabItem> items;
  int cur = -1;
  int focus = -1;
  int first = 0;  // first visible item of a scrolled single line
  HFONT font = nullptr;
  HIMAGELIST images = nullptr;
  int padX = 6, padY = 3;
  int fixedWidth = 96;
  int itemHeight = 0;  // 0: from the font
  // Zero or less means no minimum.
  int minWidth = -1;
  int rows = 1;
  int rowHeight = 0;
  bool scrolling = false;  // arrows shown
  // True from a press on a tab until the button is released or the capture is lost. It holds for
  // the tab in pressedItem and also draws that button pushed in.
  bool pressedInside = false;
  int pressedItem = -1;
};

bool Buttons(HWND h) { return StyleOf(h) & TCS_BUTTONS; }

int ImageWidth(const Tab& t) {
  int cx = 0, cy = 0;
  if (t.images && ImageList_GetIconSize(t.images, &cx, &cy)) return cx;
  return 0;
}
int ImageHeight(const Tab& t) {
  int cx = 0, cy = 0;
  if (t.images && ImageList_GetIconSize(t.images, &cx, &cy)) return cy;
  return 0;
}

// Rebuilds all derived geometry in four passes: item widths, row breaks, rectangles with the
// selected row nearest the display area, and the scroll offset of a single line. It must run after
// a change to anything it reads, including cur, since a new selection can reorder the rows. It
// does not repaint; Changed does both.
void Layout(Tab& t) {
  RECT client;
  GetClientRect(t.hwnd, &client);
  DWORD style = StyleOf(t.hwnd);
  bool buttons = style & TCS_BUTTONS;
  int fontH = FontHeight(t.font);
  // An explicit item height wins over the font. Otherwise, a 13 pixel font with no taller image
  // and padY 3 gives 13 + 6 + 1 = 20.
  t.rowHeight = t.itemHeight ? t.itemHeight : std::max(fontH, ImageHeight(t)) + 2 * t.padY + 1;
  int gap = buttons ? 3 : 0;
  int avail = client.right - client.left - (buttons ? 0 : 2 * kTopMargin);
  // Widths.
  std::vector<int> widths;
  for (auto& it : t.items) {
    int w;
    if (style & TCS_FIXEDWIDTH) {
      w = t.fixedWidth;
    } else {
      // With padX 6, a text 40 pixels wide gives 52; a 16 pixel image adds 16 + 3 for 71. The 3
      // pixel space is left out for an item without text, and DrawItemContent uses the same
      // numbers to centre the content.
      w = 2 * t.padX + TextWidth(t.font, it.text.c_str(), static_cast<int>(it.text.size()));
      if (t.images && it.image >= 0) w += ImageWidth(t) + (it.text.empty() ? 0 : 3);
    }
    if (t.minWidth > 0) w = std::max(w, t.minWidth);
    widths.push_back(w);
  }
  // Rows from the top, in item order.
  std::vector<std::vector<int>> rows(1);
  int x = 0;
  bool multi = style & TCS_MULTILINE;
  for (size_t i = 0; i < t.items.size(); ++i) {
    // The x > 0 test keeps an item wider than the whole row on a row of its own instead of leaving
    // an empty row before it.
    if (multi && x > 0 && x + widths[i] > avail) {
      rows.emplace_back();
      x = 0;
    }
    rows.back().push_back(static_cast<int>(i));
    x += widths[i] + gap;
  }
  // At least 1, even with no items, because the row list starts with one empty row.
  t.rows = static_cast<int>(rows.size());
  // Justified rows when wrapping (no TCS_RAGGEDRIGHT): stretch to the width.
  if (multi && t.rows > 1 && !(style & TCS_RAGGEDRIGHT)) {
    for (auto& row : rows) {
      int sum = 0;
      for (int i : row) sum += widths[i] + gap;
      // Spare pixels are shared equally and the last item takes the remainder, so the row ends
      // flush. Three 90 pixel tabs in 302 leave 32: each gets 10, the last 2 more, giving 100, 100
      // and 102.
      int extra = avail - sum;
      if (extra <= 0 || row.empty()) continue;
      int each = extra / static_cast<int>(row.size());
      for (size_t k = 0; k < row.size(); ++k)
        widths[row[k]] += each + (k + 1 == row.size() ? extra - each * static_cast<int>(row.size()) : 0);
    }
  }
  // The row of the selection is drawn next to the display area (tabs only).
  int selRow = 0;
  // Stays 0 when nothing is selected, so the first row then lies next to the display area.
  for (size_t r = 0; r < rows.size(); ++r)
    if (std::find(rows[r].begin(), rows[r].end(), t.cur) != rows[r].end()) selRow = static_cast<int>(r);
  for (size_t r = 0; r < rows.size(); ++r) {
    // Position from the display area: the selected row is 0, the others
    // keep their order above it.
    int fromDisplay;
    if (buttons || !multi) {
      // Buttons and single lines keep item order from the top; selecting a button never moves its
      // row.
      fromDisplay = t.rows - 1 - static_cast<int>(r);
    } else {
      // Adding t.rows before the modulo keeps the value from going negative. With three rows and
      // row 1 selected, rows 0, 1 and 2 get distances 2, 0 and 1, so from the top they appear as
      // 0, 2, 1.
      int shifted = (static_cast<int>(r) - selRow + t.rows) % t.rows;  // 0 for the selected row
      fromDisplay = shifted;
    }
    int topIndex = t.rows - 1 - fromDisplay;
    int y = (buttons ? 0 : kTopMargin) + topIndex * (t.rowHeight + (buttons ? gap : 0));
    int rx = buttons ? 0 : kTopMargin;
    for (int i : rows[r]) {
      t.items[i].rect = RECT{rx, y, rx + widths[i], y + t.rowHeight};
      t.items[i].row = fromDisplay;
      rx += widths[i] + gap;
    }
  }
  // A single line that does not fit scrolls.
  t.scrolling = false;
  if (!multi && !t.items.empty()) {
    // The rectangles are still unscrolled here, so the right edge of the last one is the full
    // width of the line.
    int total = t.items.back().rect.right;
    t.scrolling = total > client.right - (buttons ? 0 : kTopMargin);
    // Once everything fits, for example after the window was widened or tabs were deleted, the
    // scroll position goes back to the start. The clamp below covers a first that pointed past the
    // end after a deletion.
    if (!t.scrolling) t.first = 0;
    t.first = std::clamp(t.first, 0, static_cast<int>(t.items.size()) - 1);
    // Moves the first visible item to the left margin. With tabs starting at 2, 62 and 122 and
    // first at 1, the shift is 60: tab 1 lands at 2 and tab 0 at -58, outside the client area.
    int shift = t.items[t.first].rect.left - (buttons ? 0 : kTopMargin);
    for (auto& it : t.items) OffsetRect(&it.rect, -shift, 0);
  } else {
    t.first = 0;
  }
}

// The edge of the tab rows (where the display area begins).
int RowsBottom(const Tab& t) {
  // An empty tab control still reserves one row, so its display area does not jump when the first
  // tab is inserted.
  if (t.items.empty()) return Buttons(t.hwnd) ? 0 : kTopMargin + t.rowHeight;
  if (Buttons(t.hwnd)) return t.rows * (t.rowHeight + 3);
  return kTopMargin + t.rows * t.rowHeight;
}

// Arrow 0 scrolls left and arrow 1 scrolls right, side by side at the right edge. In a client 200
// wide they cover 168 to 184 and 184 to 200, so the left edge of arrow 0 is the limit for visible
// tabs used by painting, hit testing and scrolling.
RECT ArrowRect(const Tab& t, int which) {
  RECT client;
  GetClientRect(t.hwnd, &client);
  int top = Buttons(t.hwnd) ? 0 : kTopMargin;
  int right = client.right - (which == 0 ? kArrowWidth : 0);
  return RECT{right - kArrowWidth, top, right, top + std::min(t.rowHeight, 2 * kArrowWidth)};
}

// True while the last tab still reaches under the arrows. It decides whether the right arrow acts
// on a click and whether it is drawn enabled.
bool CanScrollRight(const Tab& t) {
  if (!t.scrolling || t.items.empty()) return false;
  return t.items.back().rect.right > ArrowRect(t, 0).left;
}

// Scrolls a single line until item i is in view. It compares laid out rectangles, so Layout must
// have run since the last change.
void EnsureVisible(Tab& t, int i) {
  if (!t.scrolling || i < 0) return;
  if (i < t.first) {
    t.first = i;
    Layout(t);
    return;
  }
  // Layout has to run after each step because the test reads the shifted rectangle. Stopping at
  // first == i ends the loop even for a tab wider than the visible space, which then shows its
  // left part.
  while (t.first < i && t.items[i].rect.right > ArrowRect(t, 0).left) {
    ++t.first;
    Layout(t);
  }
}

// The display rectangle in client coordinates for a window rectangle
// of the given size (the TCM_ADJUSTRECT rule).
RECT DisplayFromWindow(const Tab& t, RECT r) {
  if (Buttons(t.hwnd)) {
    r.top += RowsBottom(t);
    return r;
  }
  r.top += RowsBottom(t);
  // The 4 pixels on each side leave room for the raised frame that Paint draws around the display
  // area. Button style has no frame and so no inset.
  InflateRect(&r, -4, -4);
  r.top += 0;
  return r;
}

// Returns the item index or -1; flags may be null. It uses the unselected rectangles, so the extra
// pixels of the grown selected tab do not count as part of it.
int HitTest(const Tab& t, POINT p, UINT* flags) {
  RECT client;
  GetClientRect(t.hwnd, &client);
  int limit = t.scrolling ? ArrowRect(t, 0).left : client.right;
  for (size_t i = 0; i < t.items.size(); ++i) {
    RECT r = t.items[i].rect;
    // Cuts a tab off where the arrows begin. One lying wholly beyond that limit gets a right edge
    // left of its left edge, and PtInRect then finds no point in it.
    if (t.scrolling) r.right = std::min<LONG>(r.right, limit);
    if (PtInRect(&r, p)) {
      if (flags) {
        int iw = (t.images && t.items[i].image >= 0) ? ImageWidth(t) : 0;
        *flags = (iw && p.x < r.left + t.padX + iw) ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
      }
      return static_cast<int>(i);
    }
  }
  if (flags) *flags = TCHT_NOWHERE;
  return -1;
}

// Selection from the user: TCN_SELCHANGING may refuse it.
bool SelectByUser(Tab& t, int i) {
  // The return value tells whether the selection changed. Choosing the current tab again updates
  // focus but sends no notification.
  if (i < 0 || i >= static_cast<int>(t.items.size())) return false;
  if (i == t.cur) {
    t.focus = i;
    return false;
  }
  // Sent before cur changes, so a handler asking for TCM_GETCURSEL still sees the old page; a
  // nonzero answer leaves everything as it was. TCN_SELCHANGE goes out last, when cur and the
  // layout already describe the new page.
  if (SendSimpleNotify(t.hwnd, TCN_SELCHANGING)) return false;
  t.cur = i;
  t.focus = i;
  Layout(t);
  EnsureVisible(t, i);
  InvalidateRect(t.hwnd, nullptr, TRUE);
  SendSimpleNotify(t.hwnd, TCN_SELCHANGE);
  return true;
}

// Shared by arrows, Home, End and Ctrl+Tab. Tabs change selection at once. Buttons without wrap
// move just the focus, and Space or Enter selects later; with wrap they select too.
void MoveFocusBy(Tab& t, int delta, bool wrap) {
  int n = static_cast<int>(t.items.size());
  if (n == 0) return;
  int from = Buttons(t.hwnd) ? (t.focus >= 0 ? t.focus : t.cur) : t.cur;
  int to = from < 0 ? 0 : from + delta;
  // The double modulo is needed because % keeps the sign of a negative operand in C++. With 4
  // items, going back from 0 gives (-1 + 4) % 4 = 3, and going forward from 3 gives 0.
  if (wrap) to = (to % n + n) % n;
  to = std::clamp(to, 0, n - 1);
  if (Buttons(t.hwnd) && !wrap) {
    t.focus = to;
    EnsureVisible(t, to);
    InvalidateRect(t.hwnd, nullptr, TRUE);
    return;
  }
  SelectByUser(t, to);
}

// Draws the inside of one item; DrawTab has already drawn the background and edges. With
// TCS_OWNERDRAWFIXED the parent receives WM_DRAWITEM instead, with the item's param as itemData,
// and nothing more is drawn here.
void DrawItemContent(Tab& t, HDC dc, int i, RECT r, bool selected) {
  DWORD style = StyleOf(t.hwnd);
  const TabItem& it = t.items[i];
  if (style & TCS_OWNERDRAWFIXED) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_TAB;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(t.hwnd));
    di.itemID = static_cast<UINT>(i);
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = selected ? ODS_SELECTED : 0;
    if (GetFocus() == t.hwnd && i == t.focus) di.itemState |= ODS_FOCUS;
    di.hwndItem = t.hwnd;
    di.hDC = dc;
    di.rcItem = r;
    di.itemData = static_cast<ULONG_PTR>(it.param);
    if (HWND parent = NotifyTarget(t.hwnd)) SendMessageW(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  RECT content = r;
  InflateRect(&content, -t.padX, 0);
  int iw = (t.images && it.image >= 0) ? ImageWidth(t) : 0;
  int textW = TextWidth(t.font, it.text.c_str(), static_cast<int>(it.text.size()));
  int total = iw + (iw && !it.text.empty() ? 3 : 0) + textW;
  // Centres image and text as one block. In a 96 pixel tab with padX 6, the content is 84 wide; a
  // 16 pixel image, 3 of space and 40 of text make 59, so drawing starts 12 pixels in. Content
  // that is too wide starts at the left padding instead.
  int x = content.left + std::max(0, (static_cast<int>(content.right - content.left) - total) / 2);
  if (iw) {
    ImageList_Draw(t.images, it.image, dc, x, r.top + (r.bottom - r.top - ImageHeight(t)) / 2, ILD_TRANSPARENT);
    x += iw + 3;
  }
  RECT tr{x, r.top, content.right, r.bottom};
  COLORREF color = GetSysColor(IsWindowEnabled(t.hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  if (it.state & TCIS_HIGHLIGHTED) {
    FillSys(dc, r, COLOR_HIGHLIGHT);
    color = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  DrawTextIn(dc, t.font, it.text, tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX, color);
  if (GetFocus() == t.hwnd && i == t.focus && !(style & TCS_FOCUSNEVER)) {
    RECT fr = r;
    InflateRect(&fr, -3, -3);
    DrawFocusRect(dc, &fr);
  }
}

void DrawTab(Tab& t, HDC dc, int i) {
  RECT r = t.items[i].rect;
  bool selected = i == t.cur;
  if (Buttons(t.hwnd)) {
    // The selected button stays down, as do buttons with TCIS_BUTTONPRESSED and the one under an
    // active mouse press.
    bool pushed = selected || (t.items[i].state & TCIS_BUTTONPRESSED) || (t.pressedInside && t.pressedItem == i);
    if (StyleOf(t.hwnd) & TCS_FLATBUTTONS) {
      FillSys(dc, r, COLOR_3DFACE);
      if (pushed) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    } else {
      FillSys(dc, r, COLOR_3DFACE);
      DrawEdge(dc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    }
    RECT c = r;
    // Shifting the content by one pixel goes with the sunken edge, so that the button appears to
    // move when pushed.
    if (pushed) OffsetRect(&c, 1, 1);
    DrawItemContent(t, dc, i, c, selected);
    return;
  }
  // The tab grows over its neighbours and onto the frame's top line, which makes it look joined to
  // its page. Paint must therefore draw it after the frame and the other tabs.
  if (selected) {
    r.left -= 2;
    r.right += 2;
    r.top -= 2;
    r.bottom += 1;  // covers the frame's top line below it
  }
  FillSys(dc, r, COLOR_3DFACE);
  // Left and top in the highlight colour with cut corners, right side in
  // shadow over dark shadow: the classic raised tab.
  SysLine(dc, r.left, r.bottom - (selected ? 1 : 0), r.left, r.top + 2, COLOR_3DHIGHLIGHT);
  SysLine(dc, r.left, r.top + 2, r.left + 2, r.top, COLOR_3DHIGHLIGHT);
  SysLine(dc, r.left + 2, r.top, r.right - 2, r.top, COLOR_3DHIGHLIGHT);
  SysLine(dc, r.right - 2, r.top + 1, r.right - 2, r.bottom, COLOR_3DSHADOW);
  SysLine(dc, r.right - 2, r.top + 1, r.right - 1, r.top + 2, COLOR_3DDKSHADOW);
  SysLine(dc, r.right - 1, r.top + 2, r.right - 1, r.bottom, COLOR_3DDKSHADOW);
  // Starts again from the stored rectangle, not the grown one, so selecting a tab lifts its
  // content by just one pixel.
  RECT content = t.items[i].rect;
  if (selected) OffsetRect(&content, 0, -1);
  DrawItemContent(t, dc, i, content, selected);
}

void Paint(Tab& t, HDC dc) {
  RECT client;
  GetClientRect(t.hwnd, &client);
  // Fills the whole client area, which is why WM_ERASEBKGND can return 1 without erasing.
  FillSys(dc, client, COLOR_3DFACE);
  if (!Buttons(t.hwnd)) {
    RECT frame = client;
    frame.top = RowsBottom(t);
    DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
  int limit = t.scrolling ? ArrowRect(t, 0).left : client.right;
  // Keeps a partly visible tab from painting over the arrow area. The clip is removed again before
  // the arrows are drawn, or they would be cut away themselves.
  HRGN clip = CreateRectRgn(0, 0, limit, client.bottom);
  SelectClipRgn(dc, clip);
  // Rows far from the display first, the selected tab last (it overlaps).
  for (int row = t.rows - 1; row >= 0; --row)
    for (size_t i = 0; i < t.items.size(); ++i)
      if (t.items[i].row == row && static_cast<int>(i) != t.cur) DrawTab(t, dc, static_cast<int>(i));
  if (t.cur >= 0 && t.cur < static_cast<int>(t.items.size())) DrawTab(t, dc, t.cur);
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  if (t.scrolling) {
    for (int which = 0; which < 2; ++which) {
      RECT a = ArrowRect(t, which);
      DrawButtonFace(dc, a, false, false, false);
      bool enabled = which == 0 ? t.first > 0 : CanScrollRight(t);
      DrawArrowGlyph(dc, a, which == 0 ? 2 : 3, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    }
  }
}

void GetItem(const Tab& t, int i, TCITEMW* out) {
  const TabItem& it = t.items[i];
  if (out->mask & TCIF_TEXT) CopyOut(it.text, out->pszText, out->cchTextMax);
  if (out->mask & TCIF_IMAGE) out->iImage = it.image;
  if (out->mask & TCIF_PARAM) out->lParam = it.param;
  // dwStateMask is input from the caller even when reading: state bits outside it come back as 0.
  if (out->mask & TCIF_STATE) out->dwState = it.state & out->dwStateMask;
}

// Changes just the fields named in mask. TCIF_TEXT with a null pointer leaves the text alone. For
// the state, bits outside dwStateMask survive: state 3 with mask 1 and new value 0 becomes 2. The
// caller must lay out again afterwards, since text and image affect the width.
void SetItem(TabItem& it, const TCITEMW* in) {
  if ((in->mask & TCIF_TEXT) && in->pszText) it.text = in->pszText;
  if (in->mask & TCIF_IMAGE) it.image = in->iImage;
  if (in->mask & TCIF_PARAM) it.param = in->lParam;
  if (in->mask & TCIF_STATE) it.state = (it.state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
}

void Changed(Tab& t) {
  Layout(t);
  InvalidateRect(t.hwnd, nullptr, TRUE);
}

LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Tab* t = StateOf<Tab>(hwnd);
  // Until the window has its state, messages get default handling, so the cases below can rely on
  // t being set.
  if (!t) {
    NewStateAt<Tab>(hwnd, msg);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  int count = static_cast<int>(t->items.size());
  // Indices arrive as an unsigned WPARAM; the cast turns an index of -1 back into a negative
  // number, which is then refused.
  auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
  switch (msg) {
    case WM_CREATE:
      Layout(*t);
      return 0;
    case WM_NCDESTROY:
      return FreeState(hwnd, t, msg, wParam, lParam);
    case WM_SIZE:
    case WM_STYLECHANGED:
      Changed(*t);
      return 0;
    case WM_SETFONT:
      t->font = reinterpret_cast<HFONT>(wParam);
      Layout(*t);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(t->font);
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return PaintWith(hwnd, nullptr, [&](HDC dc) { Paint(*t, dc); });
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // A control that has a selection but no focused item starts keyboard use at the selection.
      if (t->focus < 0) t->focus = t->cur;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
      // Ctrl+Tab switches pages instead of moving the dialog's focus.
      auto* m = reinterpret_cast<MSG*>(lParam);
      if (m && m->message == WM_KEYDOWN && m->wParam == VK_TAB && (GetKeyState(VK_CONTROL) & 0x8000))
        code |= DLGC_WANTMESSAGE;
      return code;
    }
    case WM_KEYDOWN: {
      NMTCKEYDOWN kd{};
      kd.wVKey = static_cast<WORD>(wParam);
      kd.flags = static_cast<UINT>(HIWORD(lParam));
      // The parent hears of every key before the control acts on it. The result is ignored, so
      // this notification cannot stop the key.
      SendNotify(hwnd, &kd.hdr, TCN_KEYDOWN);
      bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
      bool shift = GetKeyState(VK_SHIFT) & 0x8000;
      switch (wParam) {
        case VK_LEFT:
        case VK_UP:
          MoveFocusBy(*t, -1, false);
          break;
        case VK_RIGHT:
        case VK_DOWN:
          MoveFocusBy(*t, 1, false);
          break;
        case VK_HOME:
          // A step of the full item count overshoots on purpose; MoveFocusBy clamps it to the
          // first item, and for End to the last.
          MoveFocusBy(*t, -count, false);
          break;
        case VK_END:
          MoveFocusBy(*t, count, false);
          break;
        case VK_TAB:
          if (ctrl) MoveFocusBy(*t, shift ? -1 : 1, true);
          break;
        case VK_NEXT:
        case VK_PRIOR:
          if (ctrl) MoveFocusBy(*t, wParam == VK_NEXT ? 1 : -1, true);
          break;
        case VK_SPACE:
        case VK_RETURN:
          if (Buttons(hwnd) && t->focus >= 0) SelectByUser(*t, t->focus);
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_NCHITTEST: {
      // Away from the tabs the control lets the pointer through, so that
      // sibling pages laid over its display area get the clicks.
      POINT p{MouseX(lParam), MouseY(lParam)};
      // WM_NCHITTEST carries screen coordinates, unlike the button messages below, which are
      // already relative to the client area.
      ScreenToClient(hwnd, &p);
      if (HitTest(*t, p, nullptr) >= 0) return HTCLIENT;
      if (t->scrolling) {
        RECT a0 = ArrowRect(*t, 0), a1 = ArrowRect(*t, 1);
        if (PtInRect(&a0, p) || PtInRect(&a1, p)) return HTCLIENT;
      }
      return HTTRANSPARENT;
    }
    case WM_LBUTTONDOWN:
    // The class has CS_DBLCLKS, so the second of two quick presses arrives as a double click.
    // Handling it like a single press keeps rapid clicks on the arrows from losing every other
    // step.
    case WM_LBUTTONDBLCLK: {
      POINT p{MouseX(lParam), MouseY(lParam)};
      if (t->scrolling) {
        for (int which = 0; which < 2; ++which) {
          RECT a = ArrowRect(*t, which);
          if (PtInRect(&a, p)) {
            if (which == 0 && t->first > 0) --t->first;
            if (which == 1 && CanScrollRight(*t)) ++t->first;
            // Layout must run for the new first to move the rectangles; changing the number alone
            // would show nothing.
            Changed(*t);
            return 0;
          }
        }
      }
      int i = HitTest(*t, p, nullptr);
      if (i < 0) return 0;
      DWORD style = StyleOf(hwnd);
      if (!(style & TCS_FOCUSNEVER) && GetFocus() != hwnd) SetFocus(hwnd);
      SelectByUser(*t, i);
      t->pressedItem = i;
      t->pressedInside = true;
      SetCapture(hwnd);
      return 0;
    }
    case WM_LBUTTONUP: {
      POINT p{MouseX(lParam), MouseY(lParam)};
      // Worked out before the press state is cleared and before ReleaseCapture, which sends
      // WM_CAPTURECHANGED. NM_CLICK therefore needs press and release on the same tab; dragging
      // off cancels it.
      bool clicked = t->pressedInside && HitTest(*t, p, nullptr) == t->pressedItem;
      t->pressedInside = false;
      t->pressedItem = -1;
      if (GetCapture() == hwnd) ReleaseCapture();
      if (clicked) SendSimpleNotify(hwnd, NM_CLICK);
      return 0;
    }
    case WM_RBUTTONUP:
      SendSimpleNotify(hwnd, NM_RCLICK);
      return 0;
    case WM_CAPTURECHANGED:
      t->pressedInside = false;
      return 0;

    case TCM_GETITEMCOUNT:
      return count;
    case TCM_INSERTITEMW: {
      auto* in = reinterpret_cast<const TCITEMW*>(lParam);
      if (!in) return -1;
      // An index past the end appends, and a negative one inserts at the front. The return value
      // is the position really used.
      int at = std::clamp(static_cast<int>(wParam), 0, count);
      TabItem it;
      SetItem(it, in);
      t->items.insert(t->items.begin() + at, it);
      // With no selection, item 0 becomes current without a notification. Otherwise an insertion
      // at or before the selection moves cur along, so the same tab stays selected: inserting at 1
      // with cur 2 makes it 3.
      if (t->cur < 0) {
        t->cur = 0;
        t->focus = 0;
      } else if (at <= t->cur) {
        ++t->cur;
        if (t->focus >= at) ++t->focus;
      }
      Changed(*t);
      return at;
    }
    case TCM_DELETEITEM: {
      if (!valid(wParam)) return FALSE;
      int i = static_cast<int>(wParam);
      t->items.erase(t->items.begin() + i);
      // Deleting the selected tab leaves no selection, and the parent must choose the next one.
      // Deleting an earlier tab shifts the index: with cur 3, removing item 1 makes it 2.
      if (t->cur == i) t->cur = -1;
      else if (t->cur > i) --t->cur;
      if (t->focus == i) t->focus = -1;
      else if (t->focus > i) --t->focus;
      Changed(*t);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      t->items.clear();
      t->cur = t->focus = -1;
      t->first = 0;
      Changed(*t);
      return TRUE;
    case TCM_GETITEMW:
      if (!valid(wParam) || !lParam) return FALSE;
      GetItem(*t, static_cast<int>(wParam), reinterpret_cast<TCITEMW*>(lParam));
      return TRUE;
    case TCM_SETITEMW:
      if (!valid(wParam) || !lParam) return FALSE;
      SetItem(t->items[wParam], reinterpret_cast<const TCITEMW*>(lParam));
      Changed(*t);
      return TRUE;
    case TCM_GETCURSEL:
      return t->cur;
    case TCM_SETCURSEL: {
      // The program's own selection: no notifications.
      int old = t->cur;
      if (!valid(wParam)) return -1;
      t->cur = t->focus = static_cast<int>(wParam);
      // Layout comes first because EnsureVisible reads the rectangles, and the new selection may
      // have changed the rows.
      Layout(*t);
      EnsureVisible(*t, t->cur);
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETCURFOCUS:
      return t->focus >= 0 ? t->focus : t->cur;
    case TCM_SETCURFOCUS:
      if (!valid(wParam)) return 0;
      if (Buttons(hwnd)) {
        t->focus = static_cast<int>(wParam);
        InvalidateRect(hwnd, nullptr, TRUE);
      } else {
        // For tabs, focus and selection go together, so this takes the user's path: unlike
        // TCM_SETCURSEL it sends notifications and can be refused.
        SelectByUser(*t, static_cast<int>(wParam));
      }
      return 0;
    case TCM_GETITEMRECT:
      if (!valid(wParam) || !lParam) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = t->items[wParam].rect;
      return TRUE;
    case TCM_HITTEST: {
      auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!info) return -1;
      return HitTest(*t, info->pt, &info->flags);
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      // The insets do not depend on the size, so any rectangle can measure them. With one 20 pixel
      // row of tabs, inner is 4, 26, 996, 996: 4 at the left, right and bottom, 26 at the top. The
      // same four insets are added or removed, so the two directions undo each other.
      RECT probe{0, 0, 1000, 1000};
      RECT inner = DisplayFromWindow(*t, probe);
      if (wParam) {  // display -> window
        r->left -= inner.left;
        r->top -= inner.top;
        r->right += probe.right - inner.right;
        r->bottom += probe.bottom - inner.bottom;
      } else {
        r->left += inner.left;
        r->top += inner.top;
        r->right -= probe.right - inner.right;
        r->bottom -= probe.bottom - inner.bottom;
      }
      return 0;
    }
    case TCM_SETITEMSIZE: {
      int oldW = t->fixedWidth;
      // Returns the height in use, which may come from the font, not just one set earlier. Zero or
      // negative sizes leave the current setting unchanged.
      int oldH = t->rowHeight;
      int w = static_cast<short>(LOWORD(lParam));
      int h = static_cast<short>(HIWORD(lParam));
      if (w > 0) t->fixedWidth = w;
      if (h > 0) t->itemHeight = h;
      Changed(*t);
      return MAKELONG(oldW, oldH);
    }
    case TCM_SETMINTABWIDTH: {
      int old = t->minWidth;
      t->minWidth = static_cast<int>(lParam);
      Changed(*t);
      return old;
    }
    case TCM_SETPADDING:
      t->padX = static_cast<short>(LOWORD(lParam));
      t->padY = static_cast<short>(HIWORD(lParam));
      Changed(*t);
      return 0;
    case TCM_GETROWCOUNT:
      return t->rows;
    case TCM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(t->images);
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = t->images;
      // The previous list is handed back to the caller and not destroyed here.
      t->images = reinterpret_cast<HIMAGELIST>(lParam);
      Changed(*t);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_REMOVEIMAGE: {
      // Items that used later images move down with the list.
      int removed = static_cast<int>(wParam);
      for (auto& it : t->items) {
        // Removing image 2 turns 2 into -1 (no image) and 5 into 4, while 1 stays. Without this,
        // later items would show the wrong picture.
        if (it.image == removed) it.image = -1;
        else if (it.image > removed) --it.image;
      }
      if (t->images) ImageList_Remove(t->images, removed);
      Changed(*t);
      return 0;
    }
    case TCM_HIGHLIGHTITEM:
      if (!valid(wParam)) return FALSE;
      if (LOWORD(lParam)) t->items[wParam].state |= TCIS_HIGHLIGHTED;
      else t->items[wParam].state &= ~TCIS_HIGHLIGHTED;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DESELECTALL:
      for (size_t i = 0; i < t->items.size(); ++i)
        if (!wParam || static_cast<int>(i) != t->cur) t->items[i].state &= ~TCIS_BUTTONPRESSED;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TCM_SETITEMEXTRA:
      // Item values are always one LPARAM here; only the default size works.
      return wParam == sizeof(LPARAM) && count == 0;
    case TCM_GETTOOLTIPS:
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS is needed for the WM_LBUTTONDBLCLK case in TabProc. The two redraw styles repaint the
// whole control on resize, since wrapped rows and the arrows depend on its width and the frame on
// both dimensions.
void RegisterTabClass() { RegisterClass(WC_TABCONTROLW, TabProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW); }

}  // namespace sonvera::commctrl::detail
