// The popup menu loop of TrackPopupMenu(Ex): popup windows of the class
// "#32768" drawn by the layer, one per open level, and a modal loop on the
// calling thread that takes the mouse (capture) and the keyboard while it
// dispatches everything else (timers, paint, posted and sent messages).

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <map>
#include <mutex>

#include "platform/win32/base/Errors.h"
#include "platform/win32/gdi/WinGdi.h"
#include "platform/win32/process/Threads.h"
#include "platform/win32/user/Menu.h"
#include "platform/win32/user/detail/MenuBarHooks.h"
#include "platform/win32/user/detail/MenuModel.h"

namespace sonvera::win32::user::menus {

namespace {

// Runs menus as a stack of levels, where level 0 is the first popup and each deeper one is an open
// submenu. TrackPopupMenuEx and TrackBar keep a Loop on their stack, publish it with Begin, let
// RunLoop feed input to OnMouse, OnKey and OnChar, and end with Finish. BuildLevel copies and
// measures a menu, Place positions it and ShowLevel creates its window, in that order, because
// each step uses the numbers of the one before. The input handlers only change the selection, open
// or close levels, or record a choice; Finish reports the choice once the windows are gone. The
// menu bar part reuses the same loop and swaps level 0 when another bar item is taken.
constexpr int kBorder = 3;
constexpr int kCheckColumn = 17;
constexpr int kArrowColumn = 16;
constexpr int kAccelGap = 16;
constexpr int kSeparatorHeight = 9;
constexpr wchar_t kPopupClass[] = L"#32768";

// One row as it was when the level was built. Painting and hit testing use this copy, so a later
// change to the menu does not show in a level that is already open.
struct Shown {
  Item item;
  RECT rect{};  // client coordinates of the level's window
  std::wstring label, accel;
  bool separator = false;
  bool disabled = false;
  bool popup = false;
};

// An open popup. The struct has no destructor that closes `wnd`; CloseAbove destroys the window
// when the level leaves the stack.
struct Level {
  HMENU menu = nullptr;
  HWND wnd = nullptr;
  // Holds only the size at first, as {0, 0, width, height} from BuildLevel; Place turns it into
  // the real screen rectangle.
  RECT screen{};
  std::vector<Shown> items;
  int selected = -1;
  HBRUSH background = nullptr;
  DWORD style = 0;
  std::vector<int> columnBars;  // x of the lines before MFT_MENUBARBREAK columns
};

// State of one menu session. It lives on the stack of the call that tracks the menu, so tLoop and
// gActive may point at it only between Begin and Finish.
struct Loop {
  HWND owner = nullptr;
  UINT flags = 0;
  bool notify = true;
  std::vector<Level> levels;
  // Ends RunLoop. With `chosen` false it means the menu was cancelled.
  bool done = false;
  bool chosen = false;
  UINT command = 0;
  HMENU chosenMenu = nullptr;  // for MNS_NOTIFYBYPOS
  int chosenIndex = -1;
  bool notifyByPosition = false;
  // Atomic because EndMenu may set it from another thread while RunLoop reads it.
  std::atomic<bool> endRequested{false};
  DWORD thread = 0;
  // Menu bar mode: the bar's popups open below its items (screen rectangles).
  HMENU bar = nullptr;
  int barIndex = -1;
  // Runs parallel to barSubs: the same index means the same bar item. A null entry in barSubs
  // marks an item that cannot be opened.
  std::vector<RECT> barRects;
  std::vector<HMENU> barSubs;
};

// Declared early because the mouse and key handling call it, while its body needs the bar painting
// further down.
void SwitchBar(Loop& loop, int index, bool selectFirst);

// Non-null while this thread tracks a menu. It blocks a second menu on the thread and lets the
// window procedure find its level.
thread_local Loop* tLoop = nullptr;
std::mutex gActiveLock;
Loop* gActive = nullptr;  // the loop EndMenu ends

// The pointer is good only until `levels` grows or shrinks, since the levels are stored by value
// in a vector.
Level* LevelOf(HWND wnd) {
  if (!tLoop) return nullptr;
  for (Level& level : tLoop->levels)
    if (level.wnd == wnd) return &level;
  return nullptr;
}

// Disabled items count as selectable: they can be highlighted, and Choose is what refuses them.
bool Selectable(const Shown& s) { return !s.separator; }

// A real bitmap, not one of the HBMMENU_ values the system draws itself.
bool IsRealBitmap(HBITMAP bitmap) {
  // The special values are small integers cast to a handle, so the number itself is tested: null,
  // -1 and 1 to 11 are refused, while 12 or -2 pass as handles.
  auto v = reinterpret_cast<LONG_PTR>(bitmap);
  return bitmap && v != -1 && (v < 0 || v > 11);
}

// On failure `size` keeps what the caller put in it, which is why callers that ignore the result
// start it at zero.
bool BitmapSize(HBITMAP bitmap, SIZE& size) {
  BITMAP bm{};
  if (!IsRealBitmap(bitmap) || GetObjectW(bitmap, sizeof(bm), &bm) != static_cast<int>(sizeof(bm))) return false;
  size = SIZE{bm.bmWidth, bm.bmHeight};
  return true;
}

void DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y) {
  SIZE size;
  if (!BitmapSize(bitmap, size)) return;
  HDC memory = CreateCompatibleDC(dc);
  // The bitmap is selected out again before the memory context is deleted, because a bitmap can be
  // selected into only one context at a time.
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(dc, x, y, size.cx, size.cy, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void PaintLevel(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  Level* level = LevelOf(hwnd);
  // BeginPaint has already validated the update region, so EndPaint is needed on this path too. A
  // window without a level is one that is not yet on the stack or has just left it.
  if (!dc || !level) {
    EndPaint(hwnd, &ps);
    return;
  }
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, level->background ? level->background : GetSysColorBrush(COLOR_MENU));
  DrawEdge(dc, &client, EDGE_RAISED, BF_RECT);
  for (int x : level->columnBars) {
    RECT line{x, client.top + kBorder, x + 2, client.bottom - kBorder};
    DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
  }
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < level->items.size(); ++i) {
    const Shown& s = level->items[i];
    RECT r = s.rect;
    bool selected = static_cast<int>(i) == level->selected;
    // The owner paints the whole row, highlight included, so nothing below runs for it. For menus,
    // hwndItem carries the menu handle rather than a window.
    if (s.item.type & MFT_OWNERDRAW) {
      DRAWITEMSTRUCT dis{};
      dis.CtlType = ODT_MENU;
      dis.itemID = s.item.id;
      dis.itemAction = ODA_DRAWENTIRE;
      if (selected) dis.itemState |= ODS_SELECTED;
      if (s.item.state & MF_GRAYED) dis.itemState |= ODS_GRAYED;
      if (s.item.state & MF_DISABLED) dis.itemState |= ODS_DISABLED;
      if (s.item.state & MFS_CHECKED) dis.itemState |= ODS_CHECKED;
      if (s.item.state & MFS_DEFAULT) dis.itemState |= ODS_DEFAULT;
      dis.hwndItem = reinterpret_cast<HWND>(level->menu);
      dis.hDC = dc;
      dis.rcItem = r;
      dis.itemData = s.item.data;
      // tLoop cannot be null here, because LevelOf found the level through it.
      SendMessageW(tLoop->owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    if (s.separator) {
      RECT line = r;
      // Centres the two-pixel etched line. A separator from 20 to 29 gives (20 + 29) / 2 - 1 = 23,
      // so the line covers rows 23 and 24.
      line.top = (r.top + r.bottom) / 2 - 1;
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      continue;
    }
    if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    // The bitmap stands in for the text, so the label, check mark and arrow steps are skipped.
    if (s.item.type & MFT_BITMAP) {
      SIZE size{0, 0};
      BitmapSize(s.item.bitmap, size);
      DrawBitmap(dc, s.item.bitmap, r.left + kCheckColumn, (r.top + r.bottom - size.cy) / 2);
      continue;
    }
    // An item's picture sits in the check column when there is no check to show.
    if (!(s.item.state & MFS_CHECKED) && IsRealBitmap(s.item.bitmap)) {
      // Centred in the 17-pixel check column: a picture 13 pixels wide starts (17 - 13) / 2 = 2
      // pixels in.
      SIZE size{0, 0};
      BitmapSize(s.item.bitmap, size);
      DrawBitmap(dc, s.item.bitmap, r.left + (kCheckColumn - size.cx) / 2, (r.top + r.bottom - size.cy) / 2);
    }
    // Disabled is tested first, so a highlighted disabled item keeps its gray text on the
    // highlight colour.
    COLORREF color = GetSysColor(s.disabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    RECT text = {r.left + kCheckColumn, r.top, r.right - kArrowColumn, r.bottom};
    // Draws label and accelerator into the same rectangle, one aligned left and the other right.
    // BuildLevel made the column wide enough for both plus a gap.
    auto drawText = [&](COLORREF c, int dx) {
      SetTextColor(dc, c);
      RECT t = text;
      OffsetRect(&t, dx, dx);
      DrawTextW(dc, s.label.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      if (!s.accel.empty()) DrawTextW(dc, s.accel.c_str(), -1, &t, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
    };
    // Disabled items are embossed (a light copy one pixel down-right), unless highlighted.
    if (s.disabled && !selected) drawText(GetSysColor(COLOR_BTNHIGHLIGHT), 1);
    drawText(color, 0);
    // The pen and brush take the text colour, so check mark and arrow match the label. They are
    // made per row and must be selected out below before they are deleted.
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HBRUSH brush = CreateSolidBrush(color);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    int midY = (r.top + r.bottom) / 2;
    if (s.item.state & MFS_CHECKED) {
      int cx = r.left + kCheckColumn / 2;
      if (s.item.type & MFT_RADIOCHECK) {
        Ellipse(dc, cx - 3, midY - 3, cx + 3, midY + 3);
      } else {
        // A check mark three pixels thick.
        for (int k = 0; k < 3; ++k) {
          MoveToEx(dc, cx - 4, midY - 2 + k, nullptr);
          LineTo(dc, cx - 2, midY + k);
          LineTo(dc, cx + 3, midY - 5 + k);
        }
      }
    }
    if (s.popup) {
      // With r.right at 100 the arrow's base is at 100 - 8 - 2 = 90 and its tip at 94, inside the
      // 16-pixel arrow column.
      int x = r.right - kArrowColumn / 2 - 2;
      POINT arrow[3] = {{x, midY - 4}, {x + 4, midY}, {x, midY + 4}};
      Polygon(dc, arrow, 3);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT:
      PaintLevel(hwnd);
      return 0;
    case WM_ERASEBKGND:
      // Claims the background is erased. PaintLevel fills the whole client area itself, so a
      // separate erase would only flicker.
      return 1;
    case WM_MOUSEACTIVATE:
      // A click on the popup must not take activation away from the owner window.
      return MA_NOACTIVATE;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void RegisterPopupClass() {
  // Menus may open on several threads at once, so the process-wide class is registered under a
  // once flag.
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_SAVEBITS;
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = kPopupClass;
    RegisterClassExW(&wc);
  });
}

// Copies the menu's items and lays them out in one column.
bool BuildLevel(Level& level, HWND owner) {
  {
    // The lock covers only the copying. Measuring sends WM_MEASUREITEM to the owner, whose handler
    // may do anything, so it must run without the lock.
    std::lock_guard<std::recursive_mutex> guard(Lock());
    MenuObject* m = Find(level.menu);
    if (!m) return false;
    level.background = m->background;
    level.style = m->style;
    for (const Item& item : m->items) {
      Shown s;
      s.item = item;
      s.separator = (item.type & MFT_SEPARATOR) != 0;
      s.disabled = (item.state & (MF_GRAYED | MF_DISABLED)) != 0;
      s.popup = item.subMenu != nullptr;
      SplitText(item.text, s.label, s.accel);
      level.items.push_back(std::move(s));
    }
  }
  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = dc ? SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)) : nullptr;
  TEXTMETRICW tm{};
  int lineHeight = 13;
  if (dc && GetTextMetricsW(dc, &tm)) lineHeight = tm.tmHeight;
  // With the fallback line height of 13, the text asks for 17 pixels; the larger of that and the
  // system menu height less one wins.
  int itemHeight = std::max(GetSystemMetrics(SM_CYMENU) - 1, lineHeight + 4);
  // Per column (MFT_MENUBREAK / MFT_MENUBARBREAK start a new one): the
  // widest label, accelerator text and owner-drawn item.
  struct Column {
    int label = 0, accel = 0, owner = 0, inner = 0;
    bool bar = false;  // MFT_MENUBARBREAK: a line before it
  };
  std::vector<Column> columns(1);
  std::vector<int> heights, columnOf;
  for (size_t i = 0; i < level.items.size(); ++i) {
    Shown& s = level.items[i];
    // A break flag on the first item is ignored, otherwise the menu would begin with an empty
    // column.
    if (i > 0 && (s.item.type & (MFT_MENUBREAK | MFT_MENUBARBREAK))) {
      columns.emplace_back();
      columns.back().bar = (s.item.type & MFT_MENUBARBREAK) != 0;
    }
    Column& column = columns.back();
    int height = itemHeight;
    if (s.item.type & MFT_OWNERDRAW) {
      MEASUREITEMSTRUCT mis{};
      mis.CtlType = ODT_MENU;
      mis.itemID = s.item.id;
      mis.itemData = s.item.data;
      // The owner fills in width and height. An owner that does not answer leaves both at zero,
      // and the row gets no height.
      SendMessageW(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      height = static_cast<int>(mis.itemHeight);
      column.owner = std::max(column.owner, static_cast<int>(mis.itemWidth));
    } else if (s.separator) {
      height = kSeparatorHeight;
    } else if (s.item.type & MFT_BITMAP) {
      SIZE size{0, 0};
      BitmapSize(s.item.bitmap, size);
      height = size.cy;
      column.label = std::max(column.label, static_cast<int>(size.cx));
    } else if (dc) {
      SIZE picture{0, 0};
      // The 2 extra pixels leave a one-pixel margin above and below a picture that is taller than
      // the text row.
      if (BitmapSize(s.item.bitmap, picture)) height = std::max(height, static_cast<int>(picture.cy) + 2);
      RECT r{0, 0, 0, 0};
      DrawTextW(dc, s.label.c_str(), -1, &r, DT_SINGLELINE | DT_CALCRECT);
      column.label = std::max(column.label, static_cast<int>(r.right - r.left));
      if (!s.accel.empty()) {
        RECT a{0, 0, 0, 0};
        DrawTextW(dc, s.accel.c_str(), -1, &a, DT_SINGLELINE | DT_CALCRECT);
        column.accel = std::max(column.accel, static_cast<int>(a.right - a.left));
      }
    } else {
      // No drawing layer: an estimate of the average character width.
      column.label = std::max(column.label, static_cast<int>(s.label.size()) * 6);
      column.accel = std::max(column.accel, static_cast<int>(s.accel.size()) * 6);
    }
    // Heights and column numbers are only collected here. Rectangles have to wait until the widest
    // item of each column is known.
    heights.push_back(height);
    columnOf.push_back(static_cast<int>(columns.size()) - 1);
  }
  if (dc) {
    SelectObject(dc, oldFont);
    ReleaseDC(nullptr, dc);
  }
  // Owner-drawn items get the check-mark column added to the width they ask for.
  for (Column& c : columns)
    c.inner = std::max(kCheckColumn + c.label + (c.accel ? kAccelGap + c.accel : 0) + kArrowColumn,
                       c.owner + kCheckColumn);
  std::vector<int> left(columns.size());
  int x = kBorder;
  for (size_t c = 0; c < columns.size(); ++c) {
    // A barred column is pushed 4 pixels further right to make room for its line. After a first
    // column of 149 it starts at 3 + 149 + 4 = 156.
    if (c > 0) x += columns[c - 1].inner + (columns[c].bar ? 4 : 0);
    left[c] = x;
  }
  int bottom = kBorder;
  int y = kBorder;
  for (size_t i = 0; i < level.items.size(); ++i) {
    auto c = static_cast<size_t>(columnOf[i]);
    // A change of column number starts again at the top. `bottom` keeps the lowest edge seen, so
    // the tallest column sets the window height.
    if (i > 0 && columnOf[i] != columnOf[i - 1]) y = kBorder;
    level.items[i].rect = RECT{left[c], y, left[c] + columns[c].inner, y + heights[i]};
    y += heights[i];
    bottom = std::max(bottom, y);
  }
  level.columnBars.clear();
  for (size_t c = 1; c < columns.size(); ++c)
    if (columns[c].bar) level.columnBars.push_back(left[c] - 3);
  int width = left.back() + columns.back().inner + kBorder;
  // Only a size, kept at the origin. Place reads right and bottom as width and height, so it must
  // run once, between BuildLevel and ShowLevel.
  level.screen = RECT{0, 0, width, bottom + kBorder};
  return true;
}

void Place(Level& level, int x, int y, UINT flags, const RECT* parentItem, const RECT* exclude = nullptr) {
  int w = level.screen.right, h = level.screen.bottom;
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  if (parentItem) {
    // A submenu opens beside its item, on the left when the right has no room.
    x = parentItem->right - kBorder;
    y = parentItem->top - kBorder;
    if (x + w > sw) x = parentItem->left - w + kBorder;
    if (y + h > sh) y = sh - h;
  } else {
    if (flags & TPM_CENTERALIGN)
      x -= w / 2;
    else if (flags & TPM_RIGHTALIGN)
      x -= w;
    if (flags & TPM_VCENTERALIGN)
      y -= h / 2;
    else if (flags & TPM_BOTTOMALIGN)
      y -= h;
    // Off the bottom or right it flips to the other side of the point.
    if (x + w > sw) x = x - w >= 0 ? x - w : sw - w;
    if (y + h > sh) y = y - h >= 0 ? y - h : sh - h;
  }
  // Last resort for a menu larger than the screen: its top left corner stays visible and the far
  // side is cut off.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // TPMPARAMS' rectangle stays uncovered: the menu moves beside it (below or
  // above it with TPM_VERTICAL), on the side that has room.
  RECT placed{x, y, x + w, y + h}, overlap;
  // An empty exclude rectangle never intersects, so a zeroed rcExclude has no effect.
  if (exclude && IntersectRect(&overlap, &placed, exclude)) {
    if (flags & TPM_VERTICAL) {
      y = exclude->bottom + h <= sh ? exclude->bottom : exclude->top - h;
    } else {
      x = exclude->right + w <= sw ? exclude->right : exclude->left - w;
    }
  }
  level.screen = RECT{x, y, x + w, y + h};
}

bool ShowLevel(Loop& loop, Level level) {
  level.wnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kPopupClass, L"", WS_POPUP, level.screen.left,
                              level.screen.top, level.screen.right - level.screen.left,
                              level.screen.bottom - level.screen.top, loop.owner, nullptr, nullptr, nullptr);
  if (!level.wnd) return false;
  // The level must be on the stack before the window is shown, because UpdateWindow paints at once
  // and PaintLevel looks the level up there. This push can move the other levels, so references to
  // them end here.
  loop.levels.push_back(std::move(level));
  ShowWindow(loop.levels.back().wnd, SW_SHOWNOACTIVATE);
  UpdateWindow(loop.levels.back().wnd);
  return true;
}

void Redraw(Level& level, int index) {
  // Accepts -1, so Select can pass the old and the new index without checking whether there was a
  // selection.
  if (index < 0 || index >= static_cast<int>(level.items.size())) return;
  InvalidateRect(level.wnd, &level.items[static_cast<size_t>(index)].rect, TRUE);
}

void Select(Loop& loop, size_t levelIndex, int index, bool byMouse) {
  Level& level = loop.levels[levelIndex];
  // Also keeps mouse moves within one item from sending WM_MENUSELECT again and again.
  if (level.selected == index) return;
  Redraw(level, level.selected);
  level.selected = index;
  Redraw(level, index);
  // Clearing the selection redraws the old row but tells the owner nothing.
  if (index < 0 || !loop.notify) return;
  const Shown& s = level.items[static_cast<size_t>(index)];
  UINT flags = (s.item.type | s.item.state | MF_HILITE | (byMouse ? MF_MOUSESELECT : 0u)) & 0xFFFF;
  // For an item with a submenu, WM_MENUSELECT carries the position instead of the command id, and
  // MF_POPUP tells the owner which of the two it got.
  UINT id = s.popup ? static_cast<UINT>(index) : s.item.id;
  if (s.popup) flags |= MF_POPUP;
  HMENU menu = level.menu;
  SendMessageW(loop.owner, WM_MENUSELECT, MAKEWPARAM(id, flags), reinterpret_cast<LPARAM>(menu));
}

// `keep` is the number of levels that stay: 1 leaves only the first popup, 0 closes them all.
void CloseAbove(Loop& loop, size_t keep) {
  while (loop.levels.size() > keep) {
    Level level = std::move(loop.levels.back());
    // The level leaves the stack before its window is destroyed, so messages sent during the
    // destruction no longer find it.
    loop.levels.pop_back();
    DestroyWindow(level.wnd);
    if (loop.notify) SendMessageW(loop.owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(level.menu), 0);
  }
}

// The next item that can be selected from `from` in direction `step`,
// wrapping; from -1 starts at the first (or, going up, the last) item.
int NextSelectable(const Level& level, int from, int step) {
  int n = static_cast<int>(level.items.size());
  int i = from;
  for (int k = 0; k < n; ++k) {
    // Adding n keeps the remainder from going negative. With 4 items, 0 going up gives (0 - 1 + 4)
    // % 4 = 3, and 3 going down gives 0. At most n steps are taken, so a menu of separators ends
    // with -1.
    i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
    if (Selectable(level.items[static_cast<size_t>(i)])) return i;
  }
  return -1;
}

// Opens the submenu of the selected item of `levelIndex`.
void OpenSubmenu(Loop& loop, size_t levelIndex, bool selectFirst) {
  Level& parent = loop.levels[levelIndex];
  if (parent.selected < 0) return;
  const Shown& s = parent.items[static_cast<size_t>(parent.selected)];
  if (!s.popup || s.disabled) return;
  // The submenu is already open. A mouse move over its item leaves it alone, while the keyboard
  // and a click also put the selection on its first item if it has none.
  if (loop.levels.size() > levelIndex + 1 && loop.levels[levelIndex + 1].menu == s.item.subMenu) {
    if (selectFirst && loop.levels.back().selected < 0)
      Select(loop, loop.levels.size() - 1, NextSelectable(loop.levels.back(), -1, 1), false);
    return;
  }
  CloseAbove(loop, levelIndex + 1);
  // Handle, rectangle and position are needed before ShowLevel, because adding a level there can
  // leave `parent` and `s` dangling.
  HMENU sub = s.item.subMenu;
  RECT item = s.rect;
  MapWindowPoints(parent.wnd, nullptr, reinterpret_cast<POINT*>(&item), 2);
  if (loop.notify)
    SendMessageW(loop.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub),
                 MAKELPARAM(static_cast<WORD>(parent.selected), FALSE));
  Level level;
  level.menu = sub;
  if (!BuildLevel(level, loop.owner)) return;
  Place(level, 0, 0, 0, &item);
  if (!ShowLevel(loop, std::move(level))) return;
  if (selectFirst) Select(loop, loop.levels.size() - 1, NextSelectable(loop.levels.back(), -1, 1), false);
}

void Choose(Loop& loop, size_t levelIndex, int index) {
  Level& level = loop.levels[levelIndex];
  if (index < 0) return;
  const Shown& s = level.items[static_cast<size_t>(index)];
  if (s.separator) return;
  if (s.popup) {
    Select(loop, levelIndex, index, false);
    OpenSubmenu(loop, levelIndex, true);
    return;
  }
  if (s.disabled) return;
  // Only records the choice. The level is gone by the time Finish reports it, so the id, menu,
  // position and style are copied into the loop here.
  loop.done = true;
  loop.chosen = true;
  loop.command = s.item.id;
  loop.chosenMenu = level.menu;
  loop.chosenIndex = index;
  loop.notifyByPosition = (level.style & MNS_NOTIFYBYPOS) != 0;
}

// The level and item under a screen point, deepest level first.
bool HitTest(Loop& loop, POINT pt, size_t& levelIndex, int& index) {
  // A submenu overlaps its parent's border, so the one opened last has to win.
  for (size_t k = loop.levels.size(); k-- > 0;) {
    Level& level = loop.levels[k];
    if (!PtInRect(&level.screen, pt)) continue;
    levelIndex = k;
    // A hit with index -1 means the point is inside the popup but on its border or on empty space.
    // That still counts as inside, so a click there does not close the menu.
    index = -1;
    POINT local{pt.x - level.screen.left, pt.y - level.screen.top};
    for (size_t i = 0; i < level.items.size(); ++i)
      if (PtInRect(&level.items[i].rect, local)) index = static_cast<int>(i);
    return true;
  }
  return false;
}

void OnMouse(Loop& loop, const MSG& msg) {
  POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  bool client = msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST;
  // Client messages carry coordinates relative to their window and non-client ones are already in
  // screen coordinates. Everything after this works in screen coordinates.
  if (client && msg.hwnd) ClientToScreen(msg.hwnd, &pt);
  UINT m = msg.message;
  // Both groups keep the same order, so shifting by the distance of their first members is enough:
  // WM_NCLBUTTONDOWN, 0xA1, becomes WM_LBUTTONDOWN, 0x201.
  if (!client) m = m - WM_NCMOUSEMOVE + WM_MOUSEMOVE;  // the non-client ones line up with the client ones
  if (m == WM_MOUSEWHEEL || m == WM_MOUSEHWHEEL) return;
  size_t levelIndex = 0;
  int index = -1;
  bool hit = HitTest(loop, pt, levelIndex, index);
  bool down = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
              m == WM_RBUTTONDBLCLK;
  // Items are chosen on release, with the right button only under TPM_RIGHTBUTTON. A release
  // outside the menu does nothing, so the click that opened the menu does not close it again.
  bool up = m == WM_LBUTTONUP || (m == WM_RBUTTONUP && (loop.flags & TPM_RIGHTBUTTON));
  if (!hit) {
    if (loop.bar) {
      for (size_t i = 0; i < loop.barRects.size(); ++i) {
        // Disabled bar items and plain commands have no entry in barSubs. The search passes over
        // them, and a press there closes the menu like one outside.
        if (!PtInRect(&loop.barRects[i], pt) || !loop.barSubs[i]) continue;
        int index = static_cast<int>(i);
        if (down && index == loop.barIndex)
          loop.done = true;  // a second click on the open item closes it
        else if (m == WM_MOUSEMOVE || down)
          SwitchBar(loop, index, false);
        return;
      }
    }
    // A click anywhere else closes the menu (and is not passed on).
    if (down) loop.done = true;
    return;
  }
  if (m == WM_MOUSEMOVE || down) {
    // A separator counts as no item, so moving onto one clears the highlight and closes deeper
    // levels.
    if (index >= 0 && !Selectable(loop.levels[levelIndex].items[static_cast<size_t>(index)])) index = -1;
    Level& level = loop.levels[levelIndex];
    // While the pointer is on the item whose submenu is open, that submenu stays. Otherwise it
    // would be destroyed and rebuilt on each mouse move.
    bool keepsChild = index >= 0 && level.items[static_cast<size_t>(index)].popup &&
                      loop.levels.size() > levelIndex + 1 &&
                      loop.levels[levelIndex + 1].menu == level.items[static_cast<size_t>(index)].item.subMenu;
    if (!keepsChild) CloseAbove(loop, levelIndex + 1);
    Select(loop, levelIndex, index, true);
    if (index >= 0) OpenSubmenu(loop, levelIndex, false);
    return;
  }
  if (up && index >= 0) Choose(loop, levelIndex, index);
}

void OnChar(Loop& loop, wchar_t ch) {
  // Enter and Escape also produce characters below 0x20 through TranslateMessage, and OnKey has
  // already handled those keys.
  if (ch < 0x20) return;
  size_t levelIndex = loop.levels.size() - 1;
  Level& level = loop.levels[levelIndex];
  wchar_t lower = static_cast<wchar_t>(std::towlower(ch));
  std::vector<int> matches;
  for (size_t i = 0; i < level.items.size(); ++i) {
    const Shown& s = level.items[i];
    if (s.separator || s.label.empty()) continue;
    wchar_t key = Mnemonic(s.label);
    // Items without a mnemonic answer to their first letter.
    if (!key && s.label.find(L'&') == std::wstring::npos) key = static_cast<wchar_t>(std::towlower(s.label[0]));
    if (key == lower) matches.push_back(static_cast<int>(i));
  }
  if (matches.empty()) {
    if (!loop.notify) return;
    // The reply holds an item position in the low word and the action in the high word. The
    // position is unsigned, so only the upper bound needs a check.
    LRESULT r = SendMessageW(loop.owner, WM_MENUCHAR, MAKEWPARAM(ch, MF_POPUP), reinterpret_cast<LPARAM>(level.menu));
    int index = static_cast<int>(LOWORD(r));
    bool valid = index < static_cast<int>(level.items.size());
    switch (HIWORD(r)) {
      case MNC_CLOSE:
        loop.done = true;
        break;
      case MNC_EXECUTE:
        if (valid) {
          Select(loop, levelIndex, index, false);
          Choose(loop, levelIndex, index);
        }
        break;
      case MNC_SELECT:
        if (valid) Select(loop, levelIndex, index, false);
        break;
      default:
        break;
    }
    return;
  }
  if (matches.size() == 1) {
    Select(loop, levelIndex, matches[0], false);
    Choose(loop, levelIndex, matches[0]);
    return;
  }
  // Several items share the letter: each press moves to the next of them.
  int next = matches[0];
  for (int m : matches)
    if (m > level.selected) {
      next = m;
      break;
    }
  Select(loop, levelIndex, next, false);
}

// The next bar item with a popup from the current one, in direction step.
int NextBarItem(const Loop& loop, int step) {
  int n = static_cast<int>(loop.barSubs.size());
  // Tries each other item and finally the current one. With 3 items, going left from 0 computes -1
  // % 3 = -1, and adding n gives 2. An empty bar skips the loop and so avoids dividing by zero.
  for (int k = 1; k <= n; ++k) {
    int i = ((loop.barIndex + step * k) % n + n) % n;
    if (loop.barSubs[static_cast<size_t>(i)]) return i;
  }
  return loop.barIndex;
}

void OnKey(Loop& loop, UINT vk) {
  size_t last = loop.levels.size() - 1;
  Level& level = loop.levels[last];
  if (loop.bar && vk == VK_LEFT && last == 0) {
    // SwitchBar destroys all levels, so `level` is dangling afterwards and the handler has to
    // return at once.
    SwitchBar(loop, NextBarItem(loop, -1), true);
    return;
  }
  if (loop.bar && vk == VK_RIGHT) {
    // Right opens a submenu if the selected item has one that is enabled. Otherwise it moves along
    // the bar, from whatever depth the menu has reached.
    bool opens = level.selected >= 0 && level.items[static_cast<size_t>(level.selected)].popup &&
                 !level.items[static_cast<size_t>(level.selected)].disabled;
    if (!opens) {
      SwitchBar(loop, NextBarItem(loop, 1), true);
      return;
    }
  }
  switch (vk) {
    case VK_DOWN:
      Select(loop, last, NextSelectable(level, level.selected, 1), false);
      break;
    case VK_UP:
      Select(loop, last, NextSelectable(level, level.selected, -1), false);
      break;
    case VK_HOME:
      Select(loop, last, NextSelectable(level, -1, 1), false);
      break;
    case VK_END:
      Select(loop, last, NextSelectable(level, -1, -1), false);
      break;
    case VK_RIGHT:
      OpenSubmenu(loop, last, true);
      break;
    case VK_LEFT:
      // `last` is also the number of levels below the deepest one, so this closes just that one.
      // In the first popup outside a bar, Left does nothing.
      if (last > 0) CloseAbove(loop, last);
      break;
    case VK_ESCAPE:
      if (last > 0)
        CloseAbove(loop, last);
      else
        loop.done = true;
      break;
    case VK_RETURN:
      // With nothing selected the index is -1 and Choose ignores it, so the menu stays open.
      Choose(loop, last, level.selected);
      break;
    case VK_MENU:
    case VK_F10:
      loop.done = true;
      break;
    default:
      break;
  }
}

bool IsMouse(UINT m) {
  return (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
}

}  // namespace

}  // namespace sonvera::win32::user::menus

using namespace sonvera::win32;
using namespace sonvera::win32::user::menus;

namespace sonvera::win32::user::menus {
namespace {

// Runs the loop until a choice, a cancel or EndMenu. Returns false when it
// ended on WM_QUIT (quitCode set).
bool RunLoop(Loop& loop, int& quitCode) {
  bool idleSent = false;
  // The stack can run empty without `done`, for example when SwitchBar closed the old popup and
  // the new one has no items. The handlers rely on at least one level being open.
  while (!loop.done && !loop.levels.empty()) {
    // Checked on each pass, because any message sent to the owner may have destroyed it.
    if (loop.endRequested || !IsWindow(loop.owner)) break;
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // One WM_ENTERIDLE per quiet spell; the next message resets the flag. The queue is then
      // looked at again, as the owner's handler may have posted something, before the thread goes
      // to sleep.
      if (loop.notify && !idleSent) {
        idleSent = true;
        SendMessageW(loop.owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(loop.levels.back().wnd));
        continue;
      }
      WaitMessage();
      continue;
    }
    idleSent = false;
    if (msg.message == WM_QUIT) {
      quitCode = static_cast<int>(msg.wParam);
      return false;
    }
    if (IsMouse(msg.message)) {
      OnMouse(loop, msg);
      continue;
    }
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        OnKey(loop, static_cast<UINT>(msg.wParam));
        // Turns the key into a character message that arrives on a later pass and reaches OnChar.
        TranslateMessage(&msg);
        continue;
      case WM_CHAR:
      case WM_SYSCHAR:
        OnChar(loop, static_cast<wchar_t>(msg.wParam));
        continue;
      case WM_KEYUP:
      case WM_SYSKEYUP:
      case WM_DEADCHAR:
      case WM_SYSDEADCHAR:
        // Swallowed, so the focused window does not get a key release whose press went to the
        // menu.
        continue;
      default:
        DispatchMessageW(&msg);
    }
  }
  return true;
}

// Needs a matching Finish on each path, since both pointers set here refer to the caller's stack.
void Begin(Loop& loop, HWND hwnd, UINT flags) {
  loop.owner = hwnd;
  loop.flags = flags;
  loop.notify = !(flags & TPM_NONOTIFY);
  loop.thread = GetCurrentThreadId();
  tLoop = &loop;
  std::lock_guard<std::mutex> guard(gActiveLock);
  gActive = &loop;
}

// Closes everything and sends the closing messages; the result as
// TrackPopupMenu returns it.
BOOL Finish(Loop& loop, bool popupMenu, bool quit, int quitCode) {
  // Capture is given up only if the menu still holds it; a message handler may have moved it to
  // another window.
  if (GetCapture() && !loop.levels.empty() && GetCapture() == loop.levels[0].wnd) ReleaseCapture();
  CloseAbove(loop, 0);
  {
    // EndMenu uses the loop under this same lock. After this block it can no longer reach the
    // Loop, which is about to go out of scope.
    std::lock_guard<std::mutex> guard(gActiveLock);
    gActive = nullptr;
  }
  // Cleared before the closing messages, so a handler for them can already open another menu on
  // this thread.
  tLoop = nullptr;
  HWND hwnd = loop.owner;
  if (loop.notify && IsWindow(hwnd)) {
    // Flags of 0xFFFF with a null menu are the documented sign that the menu has closed.
    SendMessageW(hwnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessageW(hwnd, WM_EXITMENULOOP, popupMenu ? TRUE : FALSE, 0);
  }
  // The loop ends on WM_QUIT and leaves it for the caller's loop.
  if (quit) PostQuitMessage(quitCode);
  // A cancelled menu returns 0 just as a failure does. The cleared error code lets the caller tell
  // them apart.
  SetLastError(ERROR_SUCCESS);
  if (!loop.chosen) return 0;
  if (loop.flags & TPM_RETURNCMD) return static_cast<BOOL>(loop.command);
  // The command is posted, not sent, so the owner handles it after the tracking call has returned.
  // With TPM_NONOTIFY and no TPM_RETURNCMD the caller gets just TRUE.
  if (loop.notify && IsWindow(hwnd)) {
    // Menus with MNS_NOTIFYBYPOS report the position and the menu instead of the command.
    if (loop.notifyByPosition)
      PostMessageW(hwnd, WM_MENUCOMMAND, static_cast<WPARAM>(loop.chosenIndex),
                   reinterpret_cast<LPARAM>(loop.chosenMenu));
    else
      PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(loop.command, 0), 0);
  }
  return TRUE;
}

}  // namespace
}  // namespace sonvera::win32::user::menus

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND hwnd, LPTPMPARAMS params) {
  if (params && params->cbSize != sizeof(TPMPARAMS)) return FailWith(ERROR_INVALID_PARAMETER);
  if (!IsMenu(menu)) return FailWith(ERROR_INVALID_MENU_HANDLE);
  if (!IsWindow(hwnd)) return FailWith(ERROR_INVALID_WINDOW_HANDLE);
  // Also covers an owner that tries to open a menu from inside a message sent by the running loop.
  if (tLoop) return FailWith(ERROR_POPUP_ALREADY_ACTIVE);
  RegisterPopupClass();

  Loop loop;
  Begin(loop, hwnd, flags);
  if (loop.notify) {
    SendMessageW(hwnd, WM_ENTERMENULOOP, TRUE, 0);
    SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    // The owner may fill the menu in this handler, so the items are read only afterwards.
    SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
  }
  Level first;
  first.menu = menu;
  // An empty or vanished menu shows nothing but still goes through Finish, so the owner gets the
  // closing messages that match the opening ones.
  bool shown = BuildLevel(first, hwnd) && !first.items.empty();
  if (shown) {
    Place(first, x, y, flags, nullptr, params ? &params->rcExclude : nullptr);
    shown = ShowLevel(loop, std::move(first));
  }
  // With capture, clicks outside the popup also reach the loop, which is how it notices that it
  // should close.
  if (shown) SetCapture(loop.levels[0].wnd);
  int quitCode = 0;
  // False only when RunLoop took a WM_QUIT off the queue; Finish then posts it again.
  bool ended = !shown || RunLoop(loop, quitCode);
  return Finish(loop, true, !ended, quitCode);
}

// The last rectangle and `reserved` take no part in placing the menu, which follows from x, y and
// flags alone.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd, const RECT* rect) {
  (void)reserved;
  (void)rect;
  return TrackPopupMenuEx(menu, flags, x, y, hwnd, nullptr);
}

BOOL EndMenu() {
  // Held until the wake-up is posted, so Finish cannot retire the loop while it is used here. The
  // flag is set first, so the woken loop already sees it.
  std::lock_guard<std::mutex> guard(gActiveLock);
  if (!gActive) return TRUE;
  gActive->endRequested = true;
  // Wakes the loop if it waits for messages on its own thread.
  PostThreadMessageW(gActive->thread, WM_NULL, 0, 0);
  return TRUE;
}


// ---- the window menu bar ----

namespace sonvera::win32::user::menus {
namespace {

// `sub` is null for an item that is a command by itself; then `id` is what gets reported.
struct BarItem {
  RECT rect;  // window coordinates
  std::wstring label;
  HMENU sub;
  UINT id;
  bool disabled;
};

std::mutex gHotLock;
std::map<HWND, int> gHot;  // the bar item shown highlighted while its loop runs

int HotItem(HWND hwnd) {
  std::lock_guard<std::mutex> guard(gHotLock);
  auto it = gHot.find(hwnd);
  return it == gHot.end() ? -1 : it->second;
}

// A negative index removes the entry, so the map holds only windows whose bar is being tracked.
void SetHot(HWND hwnd, int index) {
  std::lock_guard<std::mutex> guard(gHotLock);
  if (index < 0)
    gHot.erase(hwnd);
  else
    gHot[hwnd] = index;
}

// The bar's row and its items, left to right, in window coordinates.
std::vector<BarItem> LayoutBar(HWND hwnd, HMENU bar, RECT& row) {
  std::vector<BarItem> items;
  RECT window{}, client{};
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  // The offset of the client area within the window. For a window at (100, 100) with its client
  // origin at (104, 143) it is 4 and 43, and the bar takes the rows directly above 43.
  int left = origin.x - window.left, top = origin.y - window.top;
  int height = GetSystemMetrics(SM_CYMENU);
  row = RECT{left, top - height, left + client.right, top};
  std::vector<Item> copy;
  {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    MenuObject* m = Find(bar);
    if (!m) return items;
    // Copied so that the text can be measured without holding the menu lock.
    copy = m->items;
  }
  HDC dc = GetDC(nullptr);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  int x = row.left;
  for (const Item& item : copy) {
    std::wstring label, accel;
    SplitText(item.text, label, accel);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, label.c_str(), -1, &r, DT_SINGLELINE | DT_CALCRECT);
    // The 16 pixels are padding. PaintBar centres the text, so 8 of them fall on each side.
    int width = static_cast<int>(r.right - r.left) + 16;
    items.push_back(BarItem{RECT{x, row.top, x + width, row.bottom}, label, item.subMenu, item.id,
                            (item.state & (MF_GRAYED | MF_DISABLED)) != 0});
    x += width;
  }
  SelectObject(dc, oldFont);
  ReleaseDC(nullptr, dc);
  return items;
}

// Zero for a window without a menu, so no room is reserved for a bar.
int BarHeight(HWND hwnd) { return GetMenu(hwnd) ? GetSystemMetrics(SM_CYMENU) : 0; }

void PaintBar(HWND hwnd) {
  HMENU bar = GetMenu(hwnd);
  if (!bar) return;
  RECT row;
  std::vector<BarItem> items = LayoutBar(hwnd, bar, row);
  // The bar lies outside the client area, so it needs the context of the whole window, whose
  // origin matches LayoutBar's coordinates.
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  FillRect(dc, &row, GetSysColorBrush(COLOR_MENU));
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  int hot = HotItem(hwnd);
  for (size_t i = 0; i < items.size(); ++i) {
    bool lit = static_cast<int>(i) == hot;
    if (lit) FillRect(dc, &items[i].rect, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(items[i].disabled ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    DrawTextW(dc, items[i].label.c_str(), -1, &items[i].rect, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
  }
  SelectObject(dc, oldFont);
  ReleaseDC(hwnd, dc);
}

// Replaces the open popup by that of another bar item. It also opens the first one, when there are
// no levels yet.
void SwitchBar(Loop& loop, int index, bool selectFirst) {
  if (index < 0 || index >= static_cast<int>(loop.barSubs.size())) return;
  HMENU sub = loop.barSubs[static_cast<size_t>(index)];
  // The open item is left alone, but with no level open the same index still goes through.
  if (!sub || (index == loop.barIndex && !loop.levels.empty())) return;
  if (GetCapture() && !loop.levels.empty() && GetCapture() == loop.levels[0].wnd) ReleaseCapture();
  CloseAbove(loop, 0);
  loop.barIndex = index;
  SetHot(loop.owner, index);
  // Paints at once, so the highlight has moved before the owner's handlers run and the popup
  // appears.
  PaintBar(loop.owner);
  if (loop.notify) {
    SendMessageW(loop.owner, WM_MENUSELECT, MAKEWPARAM(index, MF_POPUP | MF_HILITE), reinterpret_cast<LPARAM>(loop.bar));
    SendMessageW(loop.owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(index, FALSE));
  }
  Level level;
  level.menu = sub;
  // Leaves the stack empty, which makes RunLoop stop; a bar item with an empty menu therefore ends
  // the tracking.
  if (!BuildLevel(level, loop.owner) || level.items.empty()) return;
  const RECT& item = loop.barRects[static_cast<size_t>(index)];
  Place(level, item.left, item.bottom, TPM_LEFTALIGN | TPM_TOPALIGN, nullptr);
  if (!ShowLevel(loop, std::move(level))) return;
  // Capture belonged to the popup that was just destroyed, so the new first level has to take it
  // again.
  SetCapture(loop.levels[0].wnd);
  if (selectFirst) Select(loop, 0, NextSelectable(loop.levels[0], -1, 1), false);
}

// The menu bar's loop, started on item `index` of the window's bar.
void TrackBar(HWND hwnd, HMENU bar, int index, bool keyboard) {
  if (tLoop) return;
  RegisterPopupClass();
  RECT row;
  std::vector<BarItem> items = LayoutBar(hwnd, bar, row);
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  RECT window{};
  GetWindowRect(hwnd, &window);
  Loop loop;
  // Zero flags mean the owner is notified, only the left button chooses, and the result is posted
  // rather than returned.
  Begin(loop, hwnd, 0);
  loop.bar = bar;
  for (const BarItem& item : items) {
    RECT r = item.rect;
    // OnMouse compares these with screen points and SwitchBar places popups by them, so window
    // coordinates are converted once here.
    OffsetRect(&r, window.left, window.top);
    loop.barRects.push_back(r);
    // Dropping the submenu of a disabled item makes the mouse, the arrow keys and SwitchBar all
    // pass over it.
    loop.barSubs.push_back(item.disabled ? nullptr : item.sub);
  }
  SendMessageW(hwnd, WM_ENTERMENULOOP, FALSE, 0);
  SendMessageW(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  const BarItem& start = items[static_cast<size_t>(index)];
  int quitCode = 0;
  bool ended = true;
  // No popup to track: the command is recorded as chosen and Finish posts it, with the same
  // opening and closing messages around it.
  if (!start.sub) {
    // A command right on the bar.
    if (!start.disabled) {
      loop.chosen = true;
      loop.command = start.id;
    }
  } else {
    SwitchBar(loop, index, keyboard);
    ended = RunLoop(loop, quitCode);
  }
  // The highlight is dropped before Finish, and the repaint follows only if the owner survived the
  // messages sent there.
  SetHot(hwnd, -1);
  Finish(loop, false, !ended, quitCode);
  if (IsWindow(hwnd)) PaintBar(hwnd);
}

void BarSysCommand(HWND hwnd, WPARAM command, LPARAM lParam) {
  HMENU bar = GetMenu(hwnd);
  if (!bar) return;
  RECT row;
  std::vector<BarItem> items = LayoutBar(hwnd, bar, row);
  if (items.empty()) return;
  // The low four bits of a system command are used by the system, so they are masked off before
  // comparing.
  if ((command & 0xFFF0) == SC_MOUSEMENU) {
    RECT window{};
    GetWindowRect(hwnd, &window);
    POINT pt{GET_X_LPARAM(lParam) - window.left, GET_Y_LPARAM(lParam) - window.top};
    for (size_t i = 0; i < items.size(); ++i)
      if (PtInRect(&items[i].rect, pt)) TrackBar(hwnd, bar, static_cast<int>(i), false);
    return;
  }
  // SC_KEYMENU: the character of Alt+letter, or 0 for F10 (the first item).
  auto ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(lParam)));
  if (!ch) {
    TrackBar(hwnd, bar, 0, true);
    return;
  }
  for (size_t i = 0; i < items.size(); ++i)
    if (Mnemonic(items[i].label) == ch) {
      TrackBar(hwnd, bar, static_cast<int>(i), true);
      return;
    }
}

}  // namespace

// Fills in the hook table through which the bar's height, painting and system commands are
// reached. Calling it again just writes the same values.
void InstallMenuBarHooks() {
  MenuBarHooks& hooks = GetMenuBarHooks();
  hooks.height = BarHeight;
  hooks.paint = PaintBar;
  hooks.sysCommand = BarSysCommand;
}

}  // namespace sonvera::win32::user::menus

// Items of the window's menu bar, or of a popup that is open now, in screen coordinates.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rect) {
  using namespace sonvera::win32::user::menus;
  if (!rect) return FailWith(ERROR_INVALID_PARAMETER);
  if (hwnd && menu && GetMenu(hwnd) == menu) {
    RECT row, window{};
    std::vector<BarItem> items = LayoutBar(hwnd, menu, row);
    // `item` is a position, not a command id.
    if (item >= items.size()) return FALSE;
    GetWindowRect(hwnd, &window);
    *rect = items[item].rect;
    OffsetRect(rect, window.left, window.top);
    return TRUE;
  }
  // Open popups are found only from the thread that tracks them, because tLoop is separate for
  // each thread.
  if (!tLoop) return FALSE;
  for (Level& level : tLoop->levels) {
    if (level.menu != menu || item >= level.items.size()) continue;
    *rect = level.items[item].rect;
    // Item rectangles are relative to the popup's window, so the level's screen position is added.
    OffsetRect(rect, level.screen.left, level.screen.top);
    return TRUE;
  }
  return FALSE;
}
