// The "SysHeader32" class: column titles laid out by display order, the
// HDM_ messages, divider tracking, clicks, drag reordering, owner draw and
// custom draw, painted as classic raised buttons.

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/listview/detail/Common.h"

namespace sonvera::listview::detail {

namespace {

constexpr int kDividerGrip = 4;  // pixels either side of a divider that grab it

// One column title. When textCallback is set, text stays empty and the parent is asked each time
// the text is needed. The bitmap is a borrowed handle that no code here destroys.
struct HItem {
  int cxy = 0;
  std::wstring text;
  bool textCallback = false;
  HBITMAP hbm = nullptr;
  int fmt = HDF_LEFT | HDF_STRING;
  LPARAM lParam = 0;
  int iImage = I_IMAGENONE;
  UINT state = 0;
};

// The window's state. The order list is always a permutation of 0..count-1 with one entry per
// item, and drawing and hit testing index items through it without a check, so both lists must
// change together. The fields pressed, track and drag hold item indexes, not display positions,
// and -1 means none.
struct Header {
  std::vector<HItem> items;
  std::vector<int> order;  // display position -> index
  HIMAGELIST images = nullptr;
  HFONT font = nullptr;
  int bitmapMargin = 3;
  int hot = -1;
  // Counts the gaps between titles: 0 is the left end, and k lies after the item at display
  // position k-1, so the count itself is a valid value.
  int hotDivider = -1;
  // Mouse: a press on an item (button look), a divider being tracked, an item being dragged.
  int pressed = -1;
  bool pressedInside = false;
  int track = -1;
  int trackGrab = 0;     // pointer x minus the item's right edge at the press
  int trackStart = 0;    // the width when tracking began (Escape restores it)
  // The width the pointer asks for now. Without HDS_FULLDRAG the item keeps its old width until
  // EndTrack applies this one.
  int trackWidth = 0;
  // Set at the press as a candidate when HDS_DRAGDROP allows it; "dragging" becomes true only
  // after the pointer has moved far enough and the parent has not objected.
  int drag = -1;
  bool dragging = false;
  POINT down{};
  bool trackingLeave = false;
};

Header* H(HWND hwnd) { return StateOf<Header>(hwnd); }
int Count(Header* h) { return static_cast<int>(h->items.size()); }
bool ValidIndex(Header* h, int i) { return i >= 0 && i < Count(h); }

int HeightFor(HWND hwnd, Header* h) {
  if (StyleOf(hwnd) & HDS_HIDDEN) return 0;
  // With a font 16 pixels high this gives 22; an image list of 32-pixel icons raises it to 36.
  int height = FontHeight(h->font) + 6;
  if (h->images) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(h->images, &cx, &cy);
    height = std::max(height, cy + 4);
  }
  return height;
}

int ClientHeight(HWND hwnd) {
  RECT r;
  GetClientRect(hwnd, &r);
  return r.bottom - r.top;
}

// Adds up the widths in display order until the item is reached. With widths 100, 50, 80 and order
// {2, 0, 1}, item 0 spans 80 to 180. A negative width counts as zero, and an index that isn't in
// the order gives an empty rectangle.
RECT ItemRect(HWND hwnd, Header* h, int index) {
  int x = 0;
  for (int pos = 0; pos < Count(h); ++pos) {
    int i = h->order[static_cast<size_t>(pos)];
    int w = std::max(0, h->items[static_cast<size_t>(i)].cxy);
    if (i == index) return RECT{x, 0, x + w, ClientHeight(hwnd)};
    x += w;
  }
  return RECT{0, 0, 0, 0};
}

int PositionOf(Header* h, int index) {
  auto it = std::find(h->order.begin(), h->order.end(), index);
  return it == h->order.end() ? -1 : static_cast<int>(it - h->order.begin());
}

UINT HitTest(HWND hwnd, Header* h, POINT p, int* item) {
  *item = -1;
  RECT c;
  GetClientRect(hwnd, &c);
  UINT flags = 0;
  if (p.y < c.top) flags |= HHT_ABOVE;
  if (p.y >= c.bottom) flags |= HHT_BELOW;
  if (p.x < c.left) flags |= HHT_TOLEFT;
  if (p.x >= c.right) flags |= HHT_TORIGHT;
  // Outside the client area the result is a combination of direction flags, and the item stays -1.
  if (flags) return flags;
  int x = 0;
  for (int pos = 0; pos < Count(h); ++pos) {
    int i = h->order[static_cast<size_t>(pos)];
    int w = std::max(0, h->items[static_cast<size_t>(i)].cxy);
    int right = x + w;
    // The grip is tested before the item's body, so a divider at 100 catches 96 to 103, including
    // the first pixels of the next title. An item no wider than the grip can therefore be sized
    // but not clicked.
    if (p.x >= right - kDividerGrip && p.x < right + kDividerGrip) {
      // Just right of a divider whose next item is zero wide: that item's
      // "open" divider, so a collapsed column can be pulled out again.
      if (p.x >= right && pos + 1 < Count(h) && h->items[static_cast<size_t>(h->order[static_cast<size_t>(pos + 1)])].cxy <= 0) {
        *item = h->order[static_cast<size_t>(pos + 1)];
        return HHT_ONDIVOPEN;
      }
      *item = i;
      return HHT_ONDIVIDER;
    }
    if (p.x >= x && p.x < right) {
      *item = i;
      return HHT_ONHEADER;
    }
    x = right;
  }
  return HHT_NOWHERE;
}

LRESULT NotifyHeader(HWND hwnd, UINT code, int item, int button, HDITEMW* pitem) {
  NMHEADERW nm{};
  nm.iItem = item;
  nm.iButton = button;
  nm.pitem = pitem;
  // Returns the parent's answer; for several codes a nonzero one means refusal, and the callers
  // decide what that implies.
  return SendNotify(hwnd, code, &nm.hdr);
}

// Applies the fields of a HDITEM to an item, with HDN_ITEMCHANGING first
// (answering TRUE keeps the item) and HDN_ITEMCHANGED after.
BOOL SetItem(HWND hwnd, Header* h, int index, const HDITEMW* in) {
  if (!ValidIndex(h, index) || !in) return FALSE;
  // The parent gets a copy, as the caller's structure is const.
  HDITEMW copy = *in;
  if (NotifyHeader(hwnd, HDN_ITEMCHANGINGW, index, 0, &copy)) return FALSE;
  // The handler may have deleted items during the notification, so the index is checked again
  // before a reference into the vector is taken.
  if (!ValidIndex(h, index)) return FALSE;
  HItem& it = h->items[static_cast<size_t>(index)];
  if (in->mask & HDI_WIDTH) it.cxy = in->cxy;
  if (in->mask & HDI_TEXT) {
    it.textCallback = IsCallbackText(in->pszText);
    // Callback text and a null pointer both leave an empty string, so no stale text survives.
    it.text = (!in->pszText || it.textCallback) ? std::wstring() : std::wstring(in->pszText);
  }
  if (in->mask & HDI_FORMAT) it.fmt = in->fmt;
  if (in->mask & HDI_LPARAM) it.lParam = in->lParam;
  if (in->mask & HDI_BITMAP) it.hbm = in->hbm;
  if (in->mask & HDI_IMAGE) it.iImage = in->iImage;
  if (in->mask & HDI_STATE) it.state = in->state;
  if (in->mask & HDI_ORDER) {
    int pos = PositionOf(h, index);
    // The target is the position after removal: moving item 0 to 2 in {0, 1, 2} erases it first,
    // giving {1, 2}, and then inserts it to give {1, 2, 0}. Out-of-range targets go to the nearest
    // end.
    int to = std::clamp(in->iOrder, 0, Count(h) - 1);
    if (pos >= 0 && pos != to) {
      h->order.erase(h->order.begin() + pos);
      h->order.insert(h->order.begin() + to, index);
    }
  }
  InvalidateRect(hwnd, nullptr, TRUE);
  NotifyHeader(hwnd, HDN_ITEMCHANGEDW, index, 0, &copy);
  return TRUE;
}

BOOL SetWidth(HWND hwnd, Header* h, int index, int width) {
  HDITEMW hi{};
  hi.mask = HDI_WIDTH;
  hi.cxy = width;
  return SetItem(hwnd, h, index, &hi);
}

BOOL GetItem(HWND hwnd, Header* h, int index, HDITEMW* out) {
  if (!ValidIndex(h, index) || !out) return FALSE;
  const HItem& it = h->items[static_cast<size_t>(index)];
  if (out->mask & HDI_WIDTH) out->cxy = it.cxy;
  if (out->mask & HDI_TEXT) {
    if (it.textCallback) {
      NMHDDISPINFOW di{};
      di.iItem = index;
      di.mask = HDI_TEXT;
      di.pszText = out->pszText;
      di.cchTextMax = out->cchTextMax;
      di.lParam = it.lParam;
      SendNotify(hwnd, HDN_GETDISPINFOW, &di.hdr);
      // The parent may write into the offered buffer or point pszText at a string of its own. Only
      // the second case needs copying, and the pointer comparison tells them apart.
      if (di.pszText && di.pszText != out->pszText) CopyOut(di.pszText, out->pszText, out->cchTextMax);
    } else {
      CopyOut(it.text, out->pszText, out->cchTextMax);
    }
  }
  if (out->mask & HDI_FORMAT) out->fmt = it.fmt;
  if (out->mask & HDI_LPARAM) out->lParam = it.lParam;
  if (out->mask & HDI_BITMAP) out->hbm = it.hbm;
  if (out->mask & HDI_IMAGE) out->iImage = it.iImage;
  if (out->mask & HDI_ORDER) out->iOrder = PositionOf(h, index);
  if (out->mask & HDI_STATE) out->state = it.state;
  (void)hwnd;
  return TRUE;
}

int InsertItem(HWND hwnd, Header* h, int index, const HDITEMW* in) {
  if (!in || index < 0) return -1;
  // An index past the end appends, while a negative one has been refused above.
  index = std::min(index, Count(h));
  HItem it;
  if (in->mask & HDI_WIDTH) it.cxy = in->cxy;
  if (in->mask & HDI_TEXT) {
    it.textCallback = IsCallbackText(in->pszText);
    if (in->pszText && !it.textCallback) it.text = in->pszText;
  }
  if (in->mask & HDI_FORMAT) it.fmt = in->fmt;
  if (in->mask & HDI_LPARAM) it.lParam = in->lParam;
  if (in->mask & HDI_BITMAP) it.hbm = in->hbm;
  if (in->mask & HDI_IMAGE) it.iImage = in->iImage;
  if (in->mask & HDI_STATE) it.state = in->state;
  h->items.insert(h->items.begin() + index, it);
  // Items at or after the new index have moved up by one, so the order's entries must follow
  // before the new one goes in. With order {1, 0}, inserting index 0 gives {2, 1} and then, at
  // position 0, {0, 2, 1}.
  for (int& o : h->order)
    if (o >= index) ++o;
  int pos = (in->mask & HDI_ORDER) ? std::clamp(in->iOrder, 0, Count(h) - 1) : index;
  pos = std::min(pos, static_cast<int>(h->order.size()));
  h->order.insert(h->order.begin() + pos, index);
  InvalidateRect(hwnd, nullptr, TRUE);
  return index;
}

BOOL DeleteItem(HWND hwnd, Header* h, int index) {
  if (!ValidIndex(h, index)) return FALSE;
  h->items.erase(h->items.begin() + index);
  // The entry has to go before the others are renumbered, or the search could hit the wrong one.
  // Deleting item 1 from {2, 0, 1} leaves {2, 0}, which becomes {1, 0}.
  h->order.erase(std::find(h->order.begin(), h->order.end(), index));
  for (int& o : h->order)
    if (o > index) --o;
  // These are indexes too and may now name another item, so hover, press, tracking and drag are
  // all dropped.
  h->hot = h->pressed = h->track = h->drag = -1;
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

// The divider (0..count, before display position k) nearest to x.
int DividerAt(HWND hwnd, Header* h, int x) {
  // Compares x with the left end and the right edge of each title. With widths 100 and 50 the
  // edges are 0, 100 and 150, so x = 110 gives 1. On a tie the smaller divider wins, because only
  // a strictly shorter distance replaces the best one.
  int best = 0, bestDist = 1 << 30, edge = 0;
  for (int k = 0; k <= Count(h); ++k) {
    if (k > 0) edge = ItemRect(hwnd, h, h->order[static_cast<size_t>(k - 1)]).right;
    int d = std::abs(x - edge);
    if (d < bestDist) {
      bestDist = d;
      best = k;
    }
  }
  return best;
}

std::wstring TextOf(HWND hwnd, Header* h, int index) {
  const HItem& it = h->items[static_cast<size_t>(index)];
  if (!it.textCallback) return it.text;
  // Callback text goes through GetItem with this buffer, which limits it to 259 characters and the
  // terminator; stored text is returned in full.
  wchar_t buf[260] = {};
  HDITEMW hi{};
  hi.mask = HDI_TEXT;
  hi.pszText = buf;
  hi.cchTextMax = 260;
  GetItem(hwnd, h, index, &hi);
  return buf;
}

void DrawItemFace(HWND hwnd, Header* h, HDC dc, int index, RECT r) {
  const HItem& it = h->items[static_cast<size_t>(index)];
  DWORD style = StyleOf(hwnd);
  // Without HDS_BUTTONS a press changes nothing visible, and during a drag the title is drawn
  // raised again.
  bool pushed = index == h->pressed && h->pressedInside && !h->dragging && (style & HDS_BUTTONS);
  FillColor(dc, r, GetSysColor(COLOR_3DFACE));
  // The parent draws everything but the background; edge, images, text and sort arrow are all
  // skipped.
  if (it.fmt & HDF_OWNERDRAW) {
    DRAWITEMSTRUCT di{};
    di.CtlType = ODT_HEADER;
    di.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    di.itemID = static_cast<UINT>(index);
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = pushed ? ODS_SELECTED : 0;
    di.hwndItem = hwnd;
    di.hDC = dc;
    di.rcItem = r;
    di.itemData = static_cast<ULONG_PTR>(it.lParam);
    SendMessageW(NotifyTarget(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  RECT edge = r;
  if (style & HDS_FLAT)
    DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RIGHT | BF_BOTTOM);
  else if (pushed)
    DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_FLAT);
  else
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT | BF_SOFT);
  RECT inner{r.left + 6, r.top + 1, r.right - 6, r.bottom - 1};
  // Moves the contents one pixel right and down so that the title seems to sink with its edge.
  if (pushed) OffsetRect(&inner, 1, 1);
  if (index == h->hot && (style & HDS_HOTTRACK)) SetTextColor(dc, GetSysColor(COLOR_HOTLIGHT));
  else SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  SetBkMode(dc, TRANSPARENT);
  // Image and bitmap on the left (or the bitmap on the right), then text, then the sort arrow.
  if ((it.fmt & HDF_IMAGE) && h->images && it.iImage >= 0) {
    int cx = 0, cy = 0;
    ImageList_GetIconSize(h->images, &cx, &cy);
    ImageList_Draw(h->images, it.iImage, dc, inner.left, (r.top + r.bottom - cy) / 2, ILD_TRANSPARENT);
    inner.left += cx + h->bitmapMargin;
  }
  if ((it.fmt & HDF_BITMAP) && it.hbm) {
    BITMAP bm{};
    GetObjectW(it.hbm, sizeof(bm), &bm);
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, it.hbm);
    int x = (it.fmt & HDF_BITMAP_ON_RIGHT) ? inner.right - bm.bmWidth : inner.left;
    BitBlt(dc, x, (r.top + r.bottom - bm.bmHeight) / 2, std::min<int>(bm.bmWidth, inner.right - inner.left),
           bm.bmHeight, mem, 0, 0, SRCCOPY);
    // A bitmap can be selected into only one device context at a time, so it is taken out before
    // the memory context goes away.
    SelectObject(mem, old);
    DeleteDC(mem);
    if (it.fmt & HDF_BITMAP_ON_RIGHT) inner.right -= bm.bmWidth + h->bitmapMargin;
    else inner.left += bm.bmWidth + h->bitmapMargin;
  }
  if (it.fmt & (HDF_SORTUP | HDF_SORTDOWN)) {
    // Keeps 14 pixels for the arrow. For a title ending at 100 the inner edge is 94, so text now
    // stops at 80 and the arrow is placed at x = 88. A right-hand bitmap was subtracted earlier,
    // so the arrow stands to its left.
    inner.right -= 14;
    DrawSortArrow(dc, inner.right + 8, (r.top + r.bottom) / 2, (it.fmt & HDF_SORTUP) != 0,
                  GetSysColor(COLOR_3DSHADOW));
  }
  // An item with neither bitmap nor image still shows its text when HDF_STRING is missing.
  if ((it.fmt & HDF_STRING) || !(it.fmt & (HDF_BITMAP | HDF_IMAGE))) {
    std::wstring text = TextOf(hwnd, h, index);
    UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
    int j = it.fmt & HDF_JUSTIFYMASK;
    fmt |= j == HDF_RIGHT ? DT_RIGHT : j == HDF_CENTER ? DT_CENTER : DT_LEFT;
    if (inner.right > inner.left) DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner, fmt);
  }
}

// Draws in display order and lets the parent step in at several points. Its answer to the first
// notification decides whether default drawing happens at all, whether items are announced one by
// one, and whether a final notification follows.
void Paint(HWND hwnd, Header* h, HDC dc) {
  RECT client;
  GetClientRect(hwnd, &client);
  HGDIOBJ oldFont = SelectObject(dc, h->font ? h->font : DefaultFont());
  NMCUSTOMDRAW cd{};
  cd.dwDrawStage = CDDS_PREPAINT;
  cd.hdc = dc;
  cd.rc = client;
  LRESULT pre = SendNotify(hwnd, NM_CUSTOMDRAW, &cd.hdr);
  if (!(pre & CDRF_SKIPDEFAULT)) {
    int right = 0;
    for (int pos = 0; pos < Count(h); ++pos) {
      int i = h->order[static_cast<size_t>(pos)];
      RECT r = ItemRect(hwnd, h, i);
      right = std::max<int>(right, r.right);
      // Collapsed items are neither drawn nor announced to the parent.
      if (r.right <= r.left) continue;
      LRESULT itemResult = CDRF_DODEFAULT;
      if (pre & CDRF_NOTIFYITEMDRAW) {
        NMCUSTOMDRAW ci{};
        ci.dwDrawStage = CDDS_ITEMPREPAINT;
        ci.hdc = dc;
        ci.rc = r;
        ci.dwItemSpec = static_cast<DWORD_PTR>(i);
        ci.uItemState = (i == h->pressed && h->pressedInside) ? CDIS_SELECTED : 0;
        if (i == h->hot) ci.uItemState |= CDIS_HOT;
        ci.lItemlParam = h->items[static_cast<size_t>(i)].lParam;
        // CDRF_NEWFONT needs nothing more: the parent selected its font into dc.
        itemResult = SendNotify(hwnd, NM_CUSTOMDRAW, &ci.hdr);
      }
      if (!(itemResult & CDRF_SKIPDEFAULT)) DrawItemFace(hwnd, h, dc, i, r);
      if (itemResult & CDRF_NOTIFYPOSTPAINT) {
        NMCUSTOMDRAW ci{};
        ci.dwDrawStage = CDDS_ITEMPOSTPAINT;
        ci.hdc = dc;
        ci.rc = r;
        ci.dwItemSpec = static_cast<DWORD_PTR>(i);
        ci.lItemlParam = h->items[static_cast<size_t>(i)].lParam;
        SendNotify(hwnd, NM_CUSTOMDRAW, &ci.hdr);
      }
    }
    // The empty part right of the last item is one flat button face.
    if (right < client.right) {
      RECT rest{right, 0, client.right, client.bottom};
      FillColor(dc, rest, GetSysColor(COLOR_3DFACE));
      if (!(StyleOf(hwnd) & HDS_FLAT)) DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT | BF_SOFT);
    }
    if (h->hotDivider >= 0) {
      // Divider k lies at the right edge of the item at position k-1; divider 0 has no item before
      // it and lies at x = 0. The mark covers one pixel on either side.
      int x = h->hotDivider == 0 ? 0 : ItemRect(hwnd, h, h->order[static_cast<size_t>(h->hotDivider - 1)]).right;
      FillColor(dc, RECT{x - 1, 0, x + 1, client.bottom}, GetSysColor(COLOR_HIGHLIGHT));
    }
  }
  if (pre & CDRF_NOTIFYPOSTPAINT) {
    NMCUSTOMDRAW post{};
    post.dwDrawStage = CDDS_POSTPAINT;
    post.hdc = dc;
    post.rc = client;
    SendNotify(hwnd, NM_CUSTOMDRAW, &post.hdr);
  }
  // Also removes a font that a custom-draw handler may have left selected.
  SelectObject(dc, oldFont);
}

void EndTrack(HWND hwnd, Header* h, bool cancel) {
  int item = h->track;
  // Cleared before the capture is released, because ReleaseCapture sends WM_CAPTURECHANGED, whose
  // handler ends any track still active. It would then end the same track twice, and on a cancel
  // it would apply the dragged width.
  h->track = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!ValidIndex(h, item)) return;
  HDITEMW hi{};
  hi.mask = HDI_WIDTH;
  hi.cxy = cancel ? h->trackStart : h->trackWidth;
  NotifyHeader(hwnd, HDN_ENDTRACKW, item, 0, &hi);
  // The width is often in place already: full drag has set it step by step, and a cancelled plain
  // track never changed it. A cancelled full drag differs, and this call restores the starting
  // width.
  if (h->items[static_cast<size_t>(item)].cxy != hi.cxy) SetWidth(hwnd, h, item, hi.cxy);
}

void EndDrag(HWND hwnd, Header* h, POINT p) {
  // The item is kept in a local and all gesture state is cleared before the release, so the
  // WM_CAPTURECHANGED that follows finds nothing left to undo.
  int item = h->drag;
  h->drag = -1;
  h->dragging = false;
  h->pressed = -1;
  h->hotDivider = -1;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (!ValidIndex(h, item)) return;
  int divider = DividerAt(hwnd, h, p.x);
  int from = PositionOf(h, item);
  // Taking the item out shifts later positions down by one. In {0, 1, 2}, dropping item 0 on
  // divider 2 gives position 1 and the order {1, 0, 2}. The dividers on either side of the item
  // both give its present position, so nothing moves.
  int to = divider > from ? divider - 1 : divider;
  HDITEMW hi{};
  hi.mask = HDI_ORDER;
  hi.iOrder = to;
  // Answering TRUE keeps the order as it was (the owner reorders itself).
  if (!NotifyHeader(hwnd, HDN_ENDDRAG, item, 0, &hi) && to != from) {
    h->order.erase(h->order.begin() + from);
    h->order.insert(h->order.begin() + to, item);
    HDITEMW changed{};
    changed.mask = HDI_ORDER;
    changed.iOrder = to;
    NotifyHeader(hwnd, HDN_ITEMCHANGEDW, item, 0, &changed);
  }
  InvalidateRect(hwnd, nullptr, TRUE);
}

void SetHot(HWND hwnd, Header* h, int hot) {
  if (hot == h->hot) return;
  h->hot = hot;
  // The hot item is recorded in any style, but it changes the default look only with HDS_HOTTRACK,
  // so other headers are spared the repaint.
  if (StyleOf(hwnd) & HDS_HOTTRACK) InvalidateRect(hwnd, nullptr, TRUE);
}

LRESULT HeaderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Header* h = H(hwnd);
  switch (msg) {
    case WM_NCCREATE:
      SetState(hwnd, new Header());
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      return FreeState(hwnd, h, msg, wParam, lParam);
    default:
      break;
  }
  // Some messages reach a window before WM_NCCREATE has attached the state; they get the default
  // handling.
  if (!h) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_ERASEBKGND:
      // Paint fills the titles and the empty rest itself, so erasing first would only cause
      // flicker.
      return 1;
    case WM_PAINT:
      return PaintWith(hwnd, reinterpret_cast<HDC>(wParam), [&](HDC dc) { Paint(hwnd, h, dc); });
    case WM_PRINTCLIENT:
      Paint(hwnd, h, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_SETFONT:
      h->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(h->font);
    case WM_GETDLGCODE:
      return 0;
    case HDM_GETITEMCOUNT:
      return Count(h);
    case HDM_INSERTITEMW:
      return InsertItem(hwnd, h, static_cast<int>(wParam), reinterpret_cast<const HDITEMW*>(lParam));
    case HDM_DELETEITEM:
      return DeleteItem(hwnd, h, static_cast<int>(wParam));
    case HDM_GETITEMW:
      return GetItem(hwnd, h, static_cast<int>(wParam), reinterpret_cast<HDITEMW*>(lParam));
    case HDM_SETITEMW:
      return SetItem(hwnd, h, static_cast<int>(wParam), reinterpret_cast<const HDITEMW*>(lParam));
    case HDM_LAYOUT: {
      auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
      if (!layout || !layout->prc || !layout->pwpos) return FALSE;
      int height = HeightFor(hwnd, h);
      WINDOWPOS* wp = layout->pwpos;
      *wp = WINDOWPOS{};
      wp->hwnd = hwnd;
      wp->x = layout->prc->left;
      wp->y = layout->prc->top;
      wp->cx = layout->prc->right - layout->prc->left;
      wp->cy = height;
      wp->flags = (StyleOf(hwnd) & HDS_HIDDEN) ? SWP_HIDEWINDOW : SWP_SHOWWINDOW;
      // Takes the header's strip off the rectangle, leaving the room below it for the caller. With
      // HDS_HIDDEN the height is 0, so the rectangle stays as it was.
      layout->prc->top += height;
      return TRUE;
    }
    case HDM_HITTEST: {
      auto* ht = reinterpret_cast<HDHITTESTINFO*>(lParam);
      if (!ht) return -1;
      ht->flags = HitTest(hwnd, h, ht->pt, &ht->iItem);
      return ht->iItem;
    }
    case HDM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lParam);
      int i = static_cast<int>(wParam);
      if (!r || !ValidIndex(h, i)) return FALSE;
      *r = ItemRect(hwnd, h, i);
      return TRUE;
    }
    case HDM_SETIMAGELIST: {
      HIMAGELIST old = h->images;
      h->images = reinterpret_cast<HIMAGELIST>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(h->images);
    case HDM_ORDERTOINDEX: {
      int pos = static_cast<int>(wParam);
      // A position out of range comes back unchanged.
      if (pos < 0 || pos >= Count(h)) return pos;
      return h->order[static_cast<size_t>(pos)];
    }
    case HDM_GETORDERARRAY: {
      auto* out = reinterpret_cast<int*>(lParam);
      // Here wParam is the capacity of the caller's array, which may be larger than needed;
      // setting the order requires the exact count.
      if (!out || static_cast<int>(wParam) < Count(h)) return FALSE;
      std::copy(h->order.begin(), h->order.end(), out);
      return TRUE;
    }
    case HDM_SETORDERARRAY: {
      auto* in = reinterpret_cast<const int*>(lParam);
      if (!in || static_cast<int>(wParam) != Count(h)) return FALSE;
      std::vector<int> order(in, in + Count(h));
      // Sorting a copy and comparing it with 0, 1, 2 and so on proves that each index occurs
      // exactly once. {0, 0, 2} fails at the second entry, and the present order is kept.
      std::vector<int> sorted = order;
      std::sort(sorted.begin(), sorted.end());
      for (int i = 0; i < Count(h); ++i)
        if (sorted[static_cast<size_t>(i)] != i) return FALSE;
      h->order = order;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case HDM_SETHOTDIVIDER: {
      // A nonzero wParam means that lParam holds a point, whose x picks the nearest divider;
      // otherwise lParam is the divider itself, and a value out of range such as -1 removes the
      // mark.
      int divider = wParam ? DividerAt(hwnd, h, static_cast<SHORT>(LOWORD(lParam))) : static_cast<int>(lParam);
      h->hotDivider = (divider >= 0 && divider <= Count(h)) ? divider : -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return divider;
    }
    case HDM_SETBITMAPMARGIN: {
      int old = h->bitmapMargin;
      h->bitmapMargin = static_cast<int>(wParam);
      return old;
    }
    case HDM_GETBITMAPMARGIN:
      return h->bitmapMargin;
    case HDM_CREATEDRAGIMAGE:
      return 0;  // no drag images here
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int item = -1;
      UINT hit = HitTest(hwnd, h, p, &item);
      // A double-click on a divider is only reported and starts no tracking. On a title it is
      // reported and then treated as a normal press, so a fast second click still presses the
      // button.
      if (msg == WM_LBUTTONDBLCLK) {
        if (hit & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) {
          NotifyHeader(hwnd, HDN_DIVIDERDBLCLICKW, item, 0, nullptr);
          return 0;
        }
        if (hit & HHT_ONHEADER) NotifyHeader(hwnd, HDN_ITEMDBLCLICKW, item, 0, nullptr);
      }
      if ((hit & (HHT_ONDIVIDER | HHT_ONDIVOPEN)) && !(StyleOf(hwnd) & HDS_NOSIZING) &&
          !(h->items[static_cast<size_t>(item)].fmt & HDF_FIXEDWIDTH)) {
        HDITEMW hi{};
        hi.mask = HDI_WIDTH;
        hi.cxy = h->items[static_cast<size_t>(item)].cxy;
        if (NotifyHeader(hwnd, HDN_BEGINTRACKW, item, 0, &hi)) return 0;  // the parent refused
        RECT r = ItemRect(hwnd, h, item);
        h->track = item;
        // Keeps the grab point, so the edge doesn't jump to the pointer. Pressing at 98 with the
        // edge at 100 stores -2; moving to 118 with the item starting at 0 then gives a width of
        // 120, exactly 20 more.
        h->trackGrab = p.x - r.right;
        h->trackStart = h->trackWidth = h->items[static_cast<size_t>(item)].cxy;
        SetCapture(hwnd);
        return 0;
      }
      if (hit & HHT_ONHEADER) {
        h->pressed = item;
        h->pressedInside = true;
        h->down = p;
        h->drag = (StyleOf(hwnd) & HDS_DRAGDROP) ? item : -1;
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      if (h->track >= 0) {
        RECT r = ItemRect(hwnd, h, h->track);
        int width = std::max(0, p.x - h->trackGrab - static_cast<int>(r.left));
        // Avoids telling the parent again about a width it has already seen.
        if (width == h->trackWidth) return 0;  // the pointer did not move along the header
        h->trackWidth = width;
        HDITEMW hi{};
        hi.mask = HDI_WIDTH;
        hi.cxy = width;
        if (StyleOf(hwnd) & HDS_FULLDRAG) {
          // Full drag resizes as it goes: the parent sees HDN_ITEMCHANGING/CHANGED
          // for every step, and answering TRUE to the changing one holds the width.
          SetWidth(hwnd, h, h->track, width);
        } else if (NotifyHeader(hwnd, HDN_TRACKW, h->track, 0, &hi)) {
          EndTrack(hwnd, h, false);
        }
        return 0;
      }
      if (h->pressed >= 0) {
        // A small tremble during a click must not start a drag, so the pointer has to leave the
        // system's drag distance first. If the parent takes the drag over, the gesture goes on
        // here as a plain press.
        if (h->drag >= 0 && !h->dragging &&
            (std::abs(p.x - h->down.x) > GetSystemMetrics(SM_CXDRAG) ||
             std::abs(p.y - h->down.y) > GetSystemMetrics(SM_CYDRAG))) {
          HDITEMW hi{};
          hi.mask = HDI_ORDER;
          hi.iOrder = PositionOf(h, h->drag);
          if (NotifyHeader(hwnd, HDN_BEGINDRAG, h->drag, 0, &hi)) h->drag = -1;  // the parent drags itself
          else h->dragging = true;
        }
        if (h->dragging) {
          int divider = DividerAt(hwnd, h, p.x);
          if (divider != h->hotDivider) {
            h->hotDivider = divider;
            InvalidateRect(hwnd, nullptr, TRUE);
          }
          return 0;
        }
        int item = -1;
        // As with a push button, leaving the title raises it and coming back presses it again
        // while the mouse button is held.
        bool inside = (HitTest(hwnd, h, p, &item) & HHT_ONHEADER) && item == h->pressed;
        if (inside != h->pressedInside) {
          h->pressedInside = inside;
          InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
      }
      int item = -1;
      UINT hit = HitTest(hwnd, h, p, &item);
      SetHot(hwnd, h, (hit & HHT_ONHEADER) ? item : -1);
      // TrackMouseEvent reports one leave only. The flag stops a new request on every move, and
      // WM_MOUSELEAVE clears it so that the next move asks again.
      if ((StyleOf(hwnd) & HDS_HOTTRACK) && !h->trackingLeave) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
        h->trackingLeave = TrackMouseEvent(&tme) != FALSE;
      }
      return 0;
    }
    case WM_MOUSELEAVE:
      h->trackingLeave = false;
      SetHot(hwnd, h, -1);
      return 0;
    case WM_SETCURSOR: {
      POINT p;
      GetCursorPos(&p);
      ScreenToClient(hwnd, &p);
      int item = -1;
      if (h->track >= 0 || (HitTest(hwnd, h, p, &item) & (HHT_ONDIVIDER | HHT_ONDIVOPEN))) {
        SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
        return TRUE;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_LBUTTONUP: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      if (h->track >= 0) {
        EndTrack(hwnd, h, false);
        return 0;
      }
      if (h->dragging) {
        EndDrag(hwnd, h, p);
        return 0;
      }
      if (h->pressed >= 0) {
        // Saved first, as the fields are reset before ReleaseCapture and the click is reported
        // last, when no gesture is active any more.
        int item = h->pressed;
        int under = -1;
        bool inside = (HitTest(hwnd, h, p, &under) & HHT_ONHEADER) && under == item;
        h->pressed = -1;
        h->drag = -1;
        if (GetCapture() == hwnd) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        if (inside && (StyleOf(hwnd) & HDS_BUTTONS)) NotifyHeader(hwnd, HDN_ITEMCLICKW, item, 0, nullptr);
      }
      return 0;
    }
    case WM_RBUTTONUP: {
      NMHDR nm{};
      SendNotify(hwnd, NM_RCLICK, &nm);
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        // EndTrack with cancel reports the starting width and restores it where full drag had
        // changed it.
        if (h->track >= 0) EndTrack(hwnd, h, true);
        if (h->dragging || h->pressed >= 0) {
          h->dragging = false;
          h->drag = h->pressed = h->hotDivider = -1;
          if (GetCapture() == hwnd) ReleaseCapture();
          InvalidateRect(hwnd, nullptr, TRUE);
        }
      }
      return 0;
    case WM_CAPTURECHANGED:
      // The parameter names the window that gains the capture. Losing it to another one keeps the
      // width reached so far but abandons a press or drag without any click or reorder.
      if (reinterpret_cast<HWND>(lParam) != hwnd) {
        if (h->track >= 0) EndTrack(hwnd, h, false);
        h->pressed = h->drag = h->hotDivider = -1;
        h->dragging = false;
      }
      return 0;
    default:
      return DefListProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

// CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to be sent at all, and both double-click notifications
// depend on that message.
void RegisterHeaderClass() { RegisterClassWithState(WC_HEADERW, HeaderProc, CS_DBLCLKS, nullptr); }

}  // namespace sonvera::listview::detail
