#include "skin/controls/HeadCtrlEx.h"

#include <algorithm>
#include <cstdlib>

#include "platform/win32/process/Modules.h"
#include "platform/win32/user/Input.h"
#include "skin/drawing/UILanguage.h"

// ---- listeners -------------------------------------------------------------------

namespace {
template <class F>
bool ForEachHeadListener(CHeadCtrlBaseListenerAccu& accu, F f) {
  return !accu.ForEachListenerWhile([&](COV_Listener* l) {
    auto* h = dynamic_cast<IOVHeadCtrlListener*>(l);
    return h == nullptr || !f(h);
  });
}
}  // namespace

void CHeadCtrlBaseListenerAccu::FireColumnInserted(COV_Sender& s, int i) {
  ForEachHeadListener(*this, [&](IOVHeadCtrlListener* l) { l->OnColumnInserted(s, i); return false; });
}
void CHeadCtrlBaseListenerAccu::FireColumnDeleted(COV_Sender& s, int i) {
  ForEachHeadListener(*this, [&](IOVHeadCtrlListener* l) { l->OnColumnDeleted(s, i); return false; });
}
void CHeadCtrlBaseListenerAccu::FireColumnChanged(COV_Sender& s, int i, HDITEMW* item) {
  ForEachHeadListener(*this, [&](IOVHeadCtrlListener* l) { l->OnColumnChanged(s, i, item); return false; });
}
bool CHeadCtrlBaseListenerAccu::FireDrawColumnBackground(COV_Sender& s, CDC* dc, DRAWITEMSTRUCT* dis, int state) {
  return ForEachHeadListener(*this, [&](IOVHeadCtrlListener* l) { return l->OnDrawColumnBackground(s, dc, dis, state); });
}
bool CHeadCtrlBaseListenerAccu::FireDrawColumnText(COV_Sender& s, CDC* dc, DRAWITEMSTRUCT* dis, HDITEMW* item,
                                                   int state) {
  return ForEachHeadListener(*this,
                             [&](IOVHeadCtrlListener* l) { return l->OnDrawColumnText(s, dc, dis, item, state); });
}

// ---- construction ----------------------------------------------------------------

CHeadCtrlEx::CHeadCtrlEx() {
  LOGFONTW lf{};
  lf.lfHeight = 16;
  lf.lfWeight = 400;
  lf.lfCharSet = 1;
  lf.lfPitchAndFamily = 0x20;
  wcscpy(lf.lfFaceName, L"Arial");
  CreateSkinFont(nullptr, &lf, true, nullptr, 0);
  m_pFont = new CFont();
  m_pFont->CreateFontIndirect(&lf);
  if (HMODULE module = LoadLibraryW(L"Comctl32.dll")) {
    m_dividerCursor = LoadCursorW(module, MAKEINTRESOURCEW(106));
    FreeLibrary(module);
  }
  // Without the library's split cursor the system's sizing cursor stands in.
  if (m_dividerCursor == nullptr) m_dividerCursor = LoadCursorW(nullptr, IDC_SIZEWE);
}

CHeadCtrlEx::~CHeadCtrlEx() {
  delete m_pFont;
  m_pFont = nullptr;
  if (m_dividerCursor != nullptr) DestroyCursor(m_dividerCursor);
}

BOOL CHeadCtrlEx::SetHeaderFont(CFont* font) {
  if (font == nullptr) return FALSE;
  delete m_pFont;
  m_pFont = font;
  return TRUE;
}

// ---- appearance --------------------------------------------------------------------

void CHeadCtrlEx::LoadBackgroundBitmap(UINT id, int leftCap, int rightCap, int states) {
  COV_DIB dib;
  if (!dib.LoadFromResource(id)) {
    SetBackgroundBitmap(nullptr, nullptr, leftCap, rightCap, states);
    return;
  }
  dib.ConvertBitDepth(24);
  SetBackgroundBitmap(dib.GetHeader(), dib.GetBits(), leftCap, rightCap, states);
}

void CHeadCtrlEx::SetBackgroundBitmap(const BITMAPINFO* header, const void* bits, int leftCap, int rightCap,
                                      int states) {
  if (states <= 0) return;
  if (header == nullptr || bits == nullptr) {
    m_classic = TRUE;
    m_leftCap = m_rightCap = 2;
    m_stateCount = 3;
    return;
  }
  if (leftCap + rightCap >= header->bmiHeader.biWidth) return;
  COV_DIB copy;
  if (!copy.CopyFromMemory(header, static_cast<const BYTE*>(bits))) return;
  m_background = copy;
  m_leftCap = leftCap;
  m_rightCap = rightCap;
  m_stateCount = states;
  m_classic = FALSE;
}

void CHeadCtrlEx::SetColumnState(int column, int state, int stateForAll) {
  const int count = m_hWnd != nullptr ? GetItemCount() : 0;
  if (column >= count) return;
  if (static_cast<int>(m_columnStates.size()) < count) m_columnStates.resize(static_cast<size_t>(count), 0);
  if (stateForAll >= 0) {
    std::fill(m_columnStates.begin(), m_columnStates.end(), static_cast<UINT>(stateForAll));
    Invalidate();
  }
  if (column >= 0 && column < static_cast<int>(m_columnStates.size()) &&
      m_columnStates[static_cast<size_t>(column)] != static_cast<UINT>(state)) {
    m_columnStates[static_cast<size_t>(column)] = static_cast<UINT>(state);
    Invalidate();
  }
}

BOOL CHeadCtrlEx::SetColumnWidthLimits(int column, int minimum, int maximum) {
  if (column < 0 || column >= static_cast<int>(m_columns.size())) return FALSE;
  m_columns[static_cast<size_t>(column)].minWidth = minimum;
  m_columns[static_cast<size_t>(column)].maxWidth = maximum;
  return TRUE;
}
int CHeadCtrlEx::GetColumnMinWidth(int column) const {
  return column >= 0 && column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)].minWidth : 0;
}
int CHeadCtrlEx::GetColumnMaxWidth(int column) const {
  return column >= 0 && column < static_cast<int>(m_columns.size()) ? m_columns[static_cast<size_t>(column)].maxWidth
                                                                     : OVHDR_MAX_WIDTH;
}
BOOL CHeadCtrlEx::SetColumnMovable(int column, BOOL movable) {
  if (column < 0 || column >= static_cast<int>(m_columns.size())) return FALSE;
  m_columns[static_cast<size_t>(column)].movable = movable ? 1 : 0;
  return TRUE;
}
BOOL CHeadCtrlEx::IsColumnMovable(int column) const {
  return column >= 0 && column < static_cast<int>(m_columns.size()) && m_columns[static_cast<size_t>(column)].movable;
}

int CHeadCtrlEx::GetTotalWidth() {
  if (m_totalWidth < 0 && m_hWnd != nullptr) {
    int total = 0;
    for (int i = 0, n = GetItemCount(); i < n; ++i) {
      RECT r{};
      if (GetItemRect(i, &r)) total += r.right - r.left;
    }
    m_totalWidth = total;
  }
  return m_totalWidth;
}

// ---- drawing -----------------------------------------------------------------------

int CHeadCtrlEx::DrawStateOf(int column) const {
  int state = 0;
  if (column >= 0 && column < static_cast<int>(m_columnStates.size()))
    state = std::min(static_cast<int>(m_columnStates[static_cast<size_t>(column)]), m_stateCount - 1);
  if (m_pressedItem != -1) {
    // Without a pressed state the pressed column keeps its own row.
    if (column == m_pressedItem && m_pressedState >= 0) state = m_pressedState;
  } else if (state == 0 && column == m_hotItem && m_hotState >= 0) {
    state = m_hotState;
  }
  return state;
}

void CHeadCtrlEx::DrawItem(LPDRAWITEMSTRUCT dis) {
  if (dis == nullptr || m_hWnd == nullptr) return;
  const int column = static_cast<int>(dis->itemID);
  if (column < 0 || column >= GetItemCount()) return;
  wchar_t text[256] = {};
  HDITEMW item{};
  item.mask = HDI_TEXT | HDI_LPARAM | HDI_ORDER;
  item.pszText = text;
  item.cchTextMax = 256;
  GetItem(column, &item);
  const int state = DrawStateOf(column);
  CDC* dc = CDC::FromHandle(dis->hDC);
  COV_Sender sender(this, static_cast<UINT>(GetDlgCtrlID()));
  if (!FireDrawColumnBackground(sender, dc, dis, state)) DrawItemBackground(dc, dis, state);
  if (!FireDrawColumnText(sender, dc, dis, &item, state)) DrawItemText(dc, dis, &item, state);
}

void CHeadCtrlEx::DrawItemBackground(CDC* cdc, DRAWITEMSTRUCT* dis, int state) {
  if (cdc == nullptr || dis == nullptr) return;
  HDC dc = cdc->GetSafeHdc();
  const RECT R = dis->rcItem;
  const int width = R.right - R.left, height = R.bottom - R.top;
  if (!m_background.IsEmpty()) {
    // Rows outside the bitmap do not exist: the state is kept inside it.
    const int s = std::clamp(state, 0, std::max(m_stateCount - 1, 0));
    const int bh = m_background.GetHeight();
    const int h = bh / std::max(m_stateCount, 1);
    const int sy = s * h;  // row s from the top
    const int W = m_background.GetWidth(), L = m_leftCap, Rc = m_rightCap;
    SetStretchBltMode(dc, COLORONCOLOR);
    if (width > L + Rc) {
      m_background.StretchDraw(dc, R.left, R.top, L, height, 0, sy, L, h, SRCCOPY, 255);
      m_background.StretchDraw(dc, R.right - Rc, R.top, Rc, height, W - Rc, sy, Rc, h, SRCCOPY, 255);
      m_background.StretchDraw(dc, R.left + L, R.top, width - L - Rc, height, L, sy, W - L - Rc, h, SRCCOPY, 255);
    } else if (L + Rc > 0) {
      const int l = width * L / (L + Rc), r = width * Rc / (L + Rc);
      if (l > 0) m_background.StretchDraw(dc, R.left, R.top, l, height, 0, sy, l, h, SRCCOPY, 255);
      if (r > 0) m_background.StretchDraw(dc, R.right - r, R.top, r, height, W - r, sy, r, h, SRCCOPY, 255);
    }
    return;
  }
  if (m_classic && m_backgroundColor != static_cast<COLORREF>(-1)) {
    // The skin's ground with a divider line at the item's right edge.
    RECT r = R;
    HBRUSH ground = CreateSolidBrush(m_backgroundColor);
    FillRect(dc, &r, ground);
    DeleteObject(ground);
    if (dis->itemID != static_cast<UINT>(-1)) {
      RECT line{R.right - 1, R.top + 2, R.right, R.bottom - 2};
      HBRUSH divider = CreateSolidBrush(m_dividerColor);
      FillRect(dc, &line, divider);
      DeleteObject(divider);
    }
    return;
  }
  if (m_classic) {
    RECT r = R;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    return;
  }
  HPEN divider = CreatePen(PS_SOLID, 1, m_dividerColor);
  HGDIOBJ old = SelectObject(dc, divider);
  MoveToEx(dc, R.right, R.top, nullptr);
  LineTo(dc, R.right, R.bottom);
  HPEN base = CreatePen(PS_SOLID, 1, m_baseLineColor);
  SelectObject(dc, base);
  MoveToEx(dc, R.left, R.bottom - 1, nullptr);
  LineTo(dc, R.right, R.bottom - 1);
  SelectObject(dc, old);
  DeleteObject(divider);
  DeleteObject(base);
}

void CHeadCtrlEx::DrawItemText(CDC* cdc, DRAWITEMSTRUCT* dis, HDITEMW* item, int state) {
  if (cdc == nullptr || dis == nullptr || item == nullptr || item->pszText == nullptr) return;
  HDC dc = cdc->GetSafeHdc();
  RECT r = dis->rcItem;
  if (r.right - r.left <= 10) return;
  r.left += m_leftCap;
  if (state != 0) r.right -= m_rightCap;
  HGDIOBJ oldFont = SelectObject(dc, m_pFont != nullptr ? m_pFont->GetSafeHandle() : GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  const bool arrow = m_classic && (state == 1 || state == 2);
  if (arrow) r.right -= 10;
  if (m_textShadow) {
    RECT s = r;
    OffsetRect(&s, 1, 1);
    ::SetTextColor(dc, m_shadowColor);
    DrawTextW(dc, item->pszText, -1, &s, m_textFormat);
  }
  ::SetTextColor(dc, m_textColor);
  DrawTextW(dc, item->pszText, -1, &r, m_textFormat);
  if (arrow) {
    RECT calc = r;
    DrawTextW(dc, item->pszText, -1, &calc, m_textFormat | DT_CALCRECT);
    const int x = std::min(calc.right, r.right) + 2;
    const int y = (calc.top + calc.bottom) / 2;
    POINT tri[3];
    if (state == 1) {
      tri[0] = POINT{x, y};
      tri[1] = POINT{x + 8, y};
      tri[2] = POINT{x + 4, y + 4};
    } else {
      tri[0] = POINT{x, y + 4};
      tri[1] = POINT{x + 8, y + 4};
      tri[2] = POINT{x + 4, y};
    }
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ op = SelectObject(dc, pen);
    HGDIOBJ ob = SelectObject(dc, brush);
    Polygon(dc, tri, 3);
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  SelectObject(dc, oldFont);
}

void CHeadCtrlEx::DrawHeader(CDC* cdc, int dx, int dy) {
  if (cdc == nullptr || m_hWnd == nullptr) return;
  POINT cursor{};
  RECT window{};
  GetWindowRect(&window);
  if (!GetCursorPos(&cursor) || !PtInRect(&window, cursor)) m_hotItem = -1;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_HEADER;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
  dis.hwndItem = m_hWnd;
  dis.hDC = cdc->GetSafeHdc();
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = 0;
  const int count = GetItemCount();
  RECT rightmost{0, 0, 0, 0};
  bool any = false;
  for (int pos = 0; pos < count; ++pos) {
    const int column = OrderToIndex(pos);
    RECT r{};
    if (!GetItemRect(column, &r)) continue;
    OffsetRect(&r, dx, dy);
    if (!any || r.right > rightmost.right) rightmost = r;
    any = true;
    if (!RectVisible(dis.hDC, &r)) continue;
    dis.itemID = static_cast<UINT>(column);
    dis.rcItem = r;
    DrawItem(&dis);
  }
  if (m_fillRight) {
    const int width = window.right - window.left;
    if (rightmost.right < width) {
      if (!any) {
        RECT client{};
        GetClientRect(&client);
        rightmost = RECT{dx, dy + client.top, dx, dy + client.bottom};
      }
      dis.itemID = static_cast<UINT>(-1);
      dis.rcItem = RECT{rightmost.right, rightmost.top, dx + width, rightmost.bottom};
      COV_Sender sender(this, dis.CtlID);
      if (!FireDrawColumnBackground(sender, cdc, &dis, 0)) DrawItemBackground(cdc, &dis, 0);
    }
  }
}

void CHeadCtrlEx::InvalidateInParent() {
  CWnd* parent = GetParent();
  if (parent == nullptr) return;
  RECT r{};
  GetWindowRect(&r);
  parent->ScreenToClient(&r);
  parent->InvalidateRect(&r, TRUE);
}

// ---- width limits and reordering -------------------------------------------------

void CHeadCtrlEx::EnforceWidthLimits(int column) {
  if (column < 0 || column >= static_cast<int>(m_columns.size())) return;
  RECT r{};
  if (!GetItemRect(column, &r)) return;
  const int width = r.right - r.left;
  const ColumnRecord& rec = m_columns[static_cast<size_t>(column)];
  int target = width;
  if (width < rec.minWidth) target = rec.minWidth;
  else if (width > rec.maxWidth) target = rec.maxWidth;
  if (target == width) return;
  HDITEMW item{};
  item.mask = HDI_WIDTH;
  item.cxy = target;
  SetItem(column, &item);
}

void CHeadCtrlEx::ReorderAfterDrag(int d, HDITEMW* item, UINT id) {
  if (d >= 0 && d < static_cast<int>(m_columns.size()) && !m_columns[static_cast<size_t>(d)].movable) return;
  const int count = GetItemCount();
  if (count <= 0) return;
  std::vector<int> O(static_cast<size_t>(count));
  if (!GetOrderArray(O.data(), count)) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  ScreenToClient(&cursor);
  RECT client{};
  GetClientRect(&client);
  if (cursor.x < 0 || cursor.x > client.right) return;
  int p = -1, t = -1;
  for (int i = 0; i < count; ++i) {
    if (O[static_cast<size_t>(i)] == d) p = i;
    RECT r{};
    if (GetItemRect(O[static_cast<size_t>(i)], &r) && r.left < cursor.x && cursor.x < r.right) t = i;
  }
  if (p < 0 || t < 0) return;
  auto movable = [&](int pos) { return IsColumnMovable(O[static_cast<size_t>(pos)]) != FALSE ||
                                       O[static_cast<size_t>(pos)] >= static_cast<int>(m_columns.size()); };
  if (t > p)
    while (t > p && !movable(t)) --t;
  else if (t < p)
    while (t < p && !movable(t)) ++t;
  if (t == p) return;
  if (t < p) {
    int k = p;
    do {
      int n = k - 1;
      while (n >= t && !movable(n)) --n;
      if (n < t) break;
      O[static_cast<size_t>(k)] = O[static_cast<size_t>(n)];
      k = n;
    } while (k > t);
  } else {
    int k = p;
    do {
      int n = k + 1;
      while (n <= t && !movable(n)) ++n;
      if (n > t) break;
      O[static_cast<size_t>(k)] = O[static_cast<size_t>(n)];
      k = n;
    } while (k < t);
  }
  O[static_cast<size_t>(t)] = d;
  SetOrderArray(count, O.data());
  COV_Sender sender(this, id);
  const int step = t > p ? 1 : -1;
  for (int pos = p;; pos += step) {
    if (movable(pos)) FireColumnChanged(sender, O[static_cast<size_t>(pos)], item);
    if (pos == t) break;
  }
}

BOOL CHeadCtrlEx::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_NOTIFY && lParam != 0 && !m_ownNotify) {
    auto* nm = reinterpret_cast<NMHEADERW*>(lParam);
    const bool fromHere = nm->hdr.hwndFrom == m_hWnd;
    const int column = nm->iItem;
    switch (nm->hdr.code) {
      case HDN_BEGINTRACKW:
        if (GetColumnMinWidth(column) >= GetColumnMaxWidth(column)) {
          if (pResult) *pResult = TRUE;
          return TRUE;
        }
        break;
      case HDN_TRACKW:
        EnforceWidthLimits(column);
        if (pResult) *pResult = 0;
        return TRUE;
      case HDN_ITEMCHANGEDW: {
        if (fromHere) m_totalWidth = -1;
        COV_Sender sender(this, static_cast<UINT>(nm->hdr.idFrom));
        FireColumnChanged(sender, column, nm->pitem);
        // An own resize runs past the limits; they hold again from the next change on.
        if (!m_tracking) EnforceWidthLimits(column);
        break;
      }
      case HDN_BEGINDRAG:
        if (m_dividerColumn != -1 ||
            (column >= 0 && column < static_cast<int>(m_columns.size()) && !m_columns[static_cast<size_t>(column)].movable)) {
          if (pResult) *pResult = TRUE;
          return TRUE;
        }
        if (pResult) *pResult = FALSE;
        return TRUE;
      case HDN_ENDDRAG:
        ReorderAfterDrag(column, nm->pitem, static_cast<UINT>(nm->hdr.idFrom));
        if (pResult) *pResult = TRUE;
        return TRUE;
      default:
        break;
    }
  }
  return CHeaderCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- messages ----------------------------------------------------------------------

LRESULT CHeadCtrlEx::NotifyParent(int code, int column) {
  CWnd* parent = GetParent();
  if (parent == nullptr) return 0;
  NMHEADERW nm{};
  nm.hdr.hwndFrom = m_hWnd;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  nm.hdr.code = static_cast<UINT>(code);
  nm.iItem = column;
  nm.iButton = 0;
  nm.pitem = nullptr;
  m_ownNotify = true;
  const LRESULT result = parent->SendMessage(WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm));
  m_ownNotify = false;
  return result;
}

void CHeadCtrlEx::OnOwnMouseMove(POINT pt) {
  if (m_tracking) {
    CWnd* parent = GetParent();
    if (parent == nullptr || NotifyParent(HDN_TRACKW, m_dividerColumn) == 0) {
      HDITEMW item{};
      item.mask = HDI_WIDTH;
      item.cxy = pt.x + m_dragOffset;
      SetItem(m_dividerColumn, &item);
      ::SetCursor(m_dividerCursor);
    }
  }
  HDHITTESTINFO hit{};
  hit.pt = pt;
  HitTest(&hit);
  if (hit.flags & HHT_ONDIVOPEN) {
    m_hotItem = -1;
  } else {
    m_hotItem = hit.iItem;
    RECT r{};
    if (!m_tracking && hit.iItem >= 0 && GetItemRect(hit.iItem, &r)) {
      if (m_dividerColumn != -1) {
        if (std::abs(pt.x - r.left) > 9 && std::abs(pt.x - r.right) > 9) m_dividerColumn = -1;
      } else if ((hit.flags & HHT_ONDIVIDER) == 0) {
        if (pt.x - r.left < 7) {
          const int count = GetItemCount();
          std::vector<int> order(static_cast<size_t>(std::max(count, 1)));
          if (count > 0 && GetOrderArray(order.data(), count)) {
            for (int i = 1; i < count; ++i)
              if (order[static_cast<size_t>(i)] == hit.iItem) m_dividerColumn = order[static_cast<size_t>(i - 1)];
          }
        } else if (r.right - pt.x < 7) {
          m_dividerColumn = hit.iItem;
        }
      }
    }
  }
  if (m_dividerColumn != -1) ::SetCursor(m_dividerCursor);
}

void CHeadCtrlEx::OnOwnButtonDown(POINT pt) {
  RECT r{};
  if (m_dividerColumn != -1 && GetItemRect(m_dividerColumn, &r)) {
    if (NotifyParent(HDN_BEGINTRACKW, m_dividerColumn) == 0) {
      m_dragOffset = (r.right - r.left) - pt.x;
      SetCapture();
      ::SetCursor(m_dividerCursor);
      m_tracking = TRUE;
    }
  }
  m_pressedItem = m_hotItem;
}

void CHeadCtrlEx::OnOwnButtonUp() {
  if (m_tracking) {
    m_dragOffset = 0;
    m_tracking = FALSE;
    ReleaseCapture();
    NotifyParent(HDN_ENDTRACKW, m_dividerColumn);
    m_dividerColumn = -1;
  }
}

LRESULT CHeadCtrlEx::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (message) {
    case WM_ERASEBKGND:
      return TRUE;
    case WM_PAINT: {
      InvalidateInParent();
      PAINTSTRUCT ps{};
      ::BeginPaint(m_hWnd, &ps);
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE:
      OnOwnMouseMove(pt);
      // While the own zone resizes, the native handling must not start its own drag.
      if (m_tracking) return 0;
      break;
    case WM_LBUTTONDOWN:
      OnOwnButtonDown(pt);
      if (m_tracking) return 0;
      break;
    case WM_LBUTTONUP: {
      OnOwnButtonUp();
      LRESULT result = CHeaderCtrl::WindowProc(message, wParam, lParam);
      m_pressedItem = -1;
      return result;
    }
    case WM_KEYDOWN:
      if (CWnd* parent = GetParent())
        parent->SendMessage(WM_KEYDOWN, wParam, lParam);
      break;
    default:
      break;
  }
  return CHeaderCtrl::WindowProc(message, wParam, lParam);
}

LRESULT CHeadCtrlEx::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_RBUTTONUP: {
      CWnd* parent = GetParent();
      if (parent == nullptr) break;
      RECT r{};
      GetWindowRect(&r);
      parent->ScreenToClient(&r);
      const int x = static_cast<short>(LOWORD(lParam)) + r.left;
      const int y = static_cast<short>(HIWORD(lParam)) + r.top;
      return parent->SendMessage(WM_RBUTTONUP, wParam, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    }
    case HDM_DELETEITEM: {
      m_totalWidth = -1;
      const int column = static_cast<int>(wParam);
      COV_Sender sender(this, static_cast<UINT>(GetDlgCtrlID()));
      FireColumnDeleted(sender, column);
      if (column >= 0 && column < static_cast<int>(m_columns.size())) m_columns.erase(m_columns.begin() + column);
      break;
    }
    case HDM_INSERTITEMW: {
      m_totalWidth = -1;
      const LRESULT result = CHeaderCtrl::DefWindowProc(message, wParam, lParam);
      const int index = static_cast<int>(wParam);
      COV_Sender sender(this, static_cast<UINT>(GetDlgCtrlID()));
      FireColumnInserted(sender, index);
      m_columns.push_back(ColumnRecord{});
      if (index >= 0 && index < static_cast<int>(m_columns.size()) - 1) {
        m_columns.insert(m_columns.begin() + index, ColumnRecord{});
        m_columns.pop_back();
      }
      if (index == 1 && m_columns.size() > 1) m_columns[1].movable = 0;
      return result;
    }
    default:
      break;
  }
  return CHeaderCtrl::DefWindowProc(message, wParam, lParam);
}
