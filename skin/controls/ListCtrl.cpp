/*
 * Paints a report list and its header into one off-screen layer, and scrolls the list from
 * separate skinned bars. A draw request for one row makes DrawItem call RedrawVisibleRows, which
 * calls DrawItem again for each visible row, repaints the header into the same layer and then
 * tells the listeners that the layer is ready. A bar's new position becomes a scroll message
 * carrying the bar's handle, and the list scrolls by the difference from m_nLastVPos or
 * m_nLastHPos. SyncScrollBars goes the other way, from the native scroll state to the bars, with
 * m_bUpdatingBars set so that the echo is ignored. Without the layer, custom draw can colour the
 * selected rows instead.
 */
#include "skin/controls/ListCtrl.h"

#include <algorithm>
#include <cwchar>

#include "skin/controls/ScrollBar.h"
#include "skin/controls/detail/DesignerBits.h"
#include "skin/drawing/UILanguage.h"

namespace {

// Whether the row of the last item pre-paint was selected. One value for
// every list of the process, as the custom-draw protocol runs one row at a
// time on the GUI thread.
bool g_customDrawSelected = false;

// A solid fill without a brush: an opaque empty text run, as the
// framework's FillSolidRect does it.
void FillSolid(HDC dc, const RECT& r, COLORREF color) {
  const COLORREF old = ::SetBkColor(dc, color);
  ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
  ::SetBkColor(dc, old);
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

// ==== the skinned header ==================================================================

COV_HeaderCtrl::~COV_HeaderCtrl() { FreeFont(); }

// Runs at WM_DESTROY and again in the destructor; the null makes the second call do nothing, and
// lets TitleFont make the font anew if it is needed in between.
void COV_HeaderCtrl::FreeFont() {
  if (m_titleFont != nullptr) ::DeleteObject(m_titleFont);
  m_titleFont = nullptr;
}

// An empty bitmap just removes the background. Nothing is repainted here; the next erase picks up
// the change.
void COV_HeaderCtrl::SetBackgroundBitmap(const COV_DIBBase& bitmap) {
  m_background.Free();
  if (!bitmap.IsEmpty()) m_background.CopyFrom(bitmap, RECT{0, 0, bitmap.GetWidth(), bitmap.GetHeight()});
}

// The offset is in pixels and negative once the list is scrolled right. The header repaints before
// this returns, so the list can announce the layer straight afterwards with the titles in their
// new place.
void COV_HeaderCtrl::SetScrollOffset(int offset) {
  m_nScrollOffset = offset;
  if (m_hWnd != nullptr) ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// The titles' font: Arial 14 bold through the interface language's face
// substitution. It is made on first use and kept, instead of a new font for
// every column of every paint.
HFONT COV_HeaderCtrl::TitleFont() {
  if (m_titleFont != nullptr) return m_titleFont;
  LOGFONTW lf{};
  // A positive height is that of the character cell, not of the letters alone.
  lf.lfHeight = 14;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = DEFAULT_CHARSET;
  // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator.
  std::wcsncpy(lf.lfFaceName, L"Arial", LF_FACESIZE - 1);
  CreateSkinFont(nullptr, &lf, true, nullptr, 0);
  m_titleFont = ::CreateFontIndirectW(&lf);
  return m_titleFont;
}

// Draws the titles into the list's layer, not into the header's own window, and records the total
// column width on the way. Does nothing until the header is skinned and has a layer with a DC.
void COV_HeaderCtrl::PaintIntoLayer() {
  if (!m_bSkinned || m_pLayer == nullptr || m_pLayer->GetDC() == nullptr || m_hWnd == nullptr) return;
  HDC dc = m_pLayer->GetDC();
  const int count = GetItemCount();
  int highest = -1;
  // Ends as count - 1, or as -1 for a header without columns.
  for (int i = 0; i < count; ++i) highest = std::max(highest, i);
  HFONT font = TitleFont();
  HGDIOBJ oldFont = font != nullptr ? ::SelectObject(dc, font) : nullptr;
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColor = ::SetTextColor(dc, m_color);
  int total = 0;
  for (int i = 0; i < count; ++i) {
    wchar_t text[256] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_ORDER;
    item.pszText = text;
    // One character less than the buffer holds; together with the zero written after GetItem, a
    // title of any length ends inside it.
    item.cchTextMax = 255;
    GetItem(i, &item);
    text[255] = 0;
    RECT r{};
    if (!GetItemRect(i, &r)) continue;
    total += Width(r);
    // A divider two pixels wide at the left edge, left out for the column shown first. With a left
    // edge of 100 and an offset of -30 it covers 70 to 72. The column with the highest index also
    // gets one at its right edge.
    if (item.iOrder != 0) FillSolid(dc, RECT{r.left + m_nScrollOffset, r.top + 3, r.left + m_nScrollOffset + 2, r.bottom}, m_color);
    if (i == highest) FillSolid(dc, RECT{r.right + m_nScrollOffset, r.top + 3, r.right + m_nScrollOffset + 2, r.bottom}, m_color);
    // The dividers move by the scroll offset alone; the title moves by the text offset as well.
    RECT t = r;
    ::OffsetRect(&t, m_nScrollOffset + m_ptTextOffset.x, m_ptTextOffset.y);
    ::DrawTextW(dc, text, -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  ::SetTextColor(dc, oldColor);
  ::SetBkMode(dc, oldMode);
  if (oldFont != nullptr) ::SelectObject(dc, oldFont);
  // Stored after the whole pass, so the value is as fresh as the last paint and leaves out columns
  // whose rectangle could not be read.
  m_nTotalWidth = total;
}

LRESULT COV_HeaderCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      if (!m_bSkinned) return 0;
      // The header's background goes to the top of the layer; the list puts its own below it,
      // starting at the header height.
      if (m_pLayer != nullptr && m_pLayer->GetDC() != nullptr && !m_background.IsEmpty()) {
        RECT c{};
        ::GetClientRect(m_hWnd, &c);
        m_background.Draw(m_pLayer->GetDC(), 0, 0, Width(c), Height(c), 0, 0, 255);
      }
      return 1;
    }
    case WM_PAINT: {
      if (!m_bSkinned || m_pLayer == nullptr || m_pLayer->GetDC() == nullptr) break;
      // Nothing is drawn through this DC, but BeginPaint and EndPaint are still needed: they
      // validate the window, and without them Windows would send WM_PAINT again and again.
      PAINTSTRUCT ps{};
      ::BeginPaint(m_hWnd, &ps);
      PaintIntoLayer();
      ::EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_DESTROY:
      FreeFont();
      break;
    default:
      break;
  }
  return CHeaderCtrl::WindowProc(message, wParam, lParam);
}

// ==== the list =============================================================================

COV_ListCtrl::COV_ListCtrl() = default;

COV_ListCtrl::~COV_ListCtrl() {
  DeleteBars();
  // The header's window belongs to the native list. Were it still attached when m_header is
  // destroyed, the CWnd destructor would destroy that window.
  if (m_header.GetSafeHwnd() != nullptr) m_header.UnsubclassWindow();
}

// Takes the list off both bars' listener lists, owned or not, because a borrowed bar lives on and
// would otherwise call a list that is gone.
void COV_ListCtrl::DeleteBars() {
  auto drop = [this](COV_ScrollBar*& bar, bool owned) {
    if (bar == nullptr) return;
    bar->COV_ScrollBarListenerAccu::RemoveListener(static_cast<COV_ScrollBarListener*>(this));
    if (owned) {
      bar->DestroyParts(0);
      if (bar->GetSafeHwnd() != nullptr) bar->DestroyWindow();
      delete bar;
    }
    bar = nullptr;
  };
  // A bar belongs to the list unless its NOT_OWNED bit is set, so the bits must still be right for
  // the present bars when this runs.
  drop(m_pVBar, !(m_options & OVLC_OPT_VBAR_NOT_OWNED));
  drop(m_pHBar, !(m_options & OVLC_OPT_HBAR_NOT_OWNED));
}

void COV_ListCtrl::SetScrollBars(COV_ScrollBar* vertical, COV_ScrollBar* horizontal) {
  // Passing the present bar again keeps it. The ownership bit is read for the bar being replaced,
  // so it must still describe that one at the time of the call.
  if (vertical != m_pVBar && m_pVBar != nullptr && !(m_options & OVLC_OPT_VBAR_NOT_OWNED)) {
    COV_ScrollBar* old = m_pVBar;
    // Cleared before the bar is taken apart, so that a callback from it finds no bar to match.
    m_pVBar = nullptr;
    old->DestroyParts(0);
    if (old->GetSafeHwnd() != nullptr) old->DestroyWindow();
    delete old;
  }
  if (horizontal != m_pHBar && m_pHBar != nullptr && !(m_options & OVLC_OPT_HBAR_NOT_OWNED)) {
    COV_ScrollBar* old = m_pHBar;
    m_pHBar = nullptr;
    old->DestroyParts(0);
    if (old->GetSafeHwnd() != nullptr) old->DestroyWindow();
    delete old;
  }
  // Removing before adding keeps a bar that was passed again registered once, so one move does not
  // scroll twice. A borrowed bar that is being replaced is let go here too.
  for (COV_ScrollBar* bar : {m_pVBar, m_pHBar})
    if (bar != nullptr) bar->COV_ScrollBarListenerAccu::RemoveListener(static_cast<COV_ScrollBarListener*>(this));
  m_pVBar = vertical;
  m_pHBar = horizontal;
  for (COV_ScrollBar* bar : {m_pVBar, m_pHBar})
    if (bar != nullptr) bar->COV_ScrollBarListenerAccu::AddListener(static_cast<COV_ScrollBarListener*>(this), 0x2);
}

void COV_ListCtrl::OnScrollPositionChanged(COV_Sender& sender, SCROLLINFO* info) {
  // While SyncScrollBars sets the bars, their callbacks only repeat what the list already shows.
  if (info == nullptr || m_hWnd == nullptr || m_bUpdatingBars) return;
  COV_ScrollBar* bar = nullptr;
  if (m_pVBar != nullptr && sender.GetSender() == static_cast<void*>(m_pVBar)) bar = m_pVBar;
  if (m_pHBar != nullptr && sender.GetSender() == static_cast<void*>(m_pHBar)) bar = m_pHBar;
  if (bar == nullptr || bar->GetSafeHwnd() == nullptr) return;
  const WPARAM w = MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(info->nPos & 0xFFFF));
  // The bar's handle in lParam is what lets OnVScrollMsg tell this from a message of the native
  // bar.
  SendMessage(bar == m_pVBar ? WM_VSCROLL : WM_HSCROLL, w, reinterpret_cast<LPARAM>(bar->GetSafeHwnd()));
}

// An empty bitmap leaves the list without a background. The change shows at the next erase or
// redraw.
void COV_ListCtrl::SetBackgroundBitmap(const COV_DIBBase& bitmap) {
  m_background.Free();
  if (!bitmap.IsEmpty()) m_background.CopyFrom(bitmap, RECT{0, 0, bitmap.GetWidth(), bitmap.GetHeight()});
}

// Does not redraw. If the font cannot be made, DrawCellText falls back to the default GUI font.
void COV_ListCtrl::SetRowFont(const LOGFONTW& font) {
  m_font.DeleteObject();
  m_font.CreateFontIndirect(&font);
}

// Makes the layer as large as the client area. An empty area, as in a collapsed window, has no
// layer; DrawItem and the erase handler test the layer's DC for null before they draw.
void COV_ListCtrl::ResetLayer() {
  if (m_hWnd == nullptr) return;
  RECT c{};
  ::GetClientRect(m_hWnd, &c);
  if (Width(c) <= 0 || Height(c) <= 0) {
    m_layer.ReleaseSurface();
    return;
  }
  HDC screen = ::GetDC(m_hWnd);
  m_layer.Reset(screen, c, 255, false);
  ::ReleaseDC(m_hWnd, screen);
}

// Switching off stops the drawing but keeps the layer as it is.
void COV_ListCtrl::SetLayerDrawing(bool on) {
  m_bLayerDrawing = on;
  if (on) ResetLayer();
}

// Fails when the list has no header control. The header is subclassed on the first call only;
// later calls just change whether it is skinned.
bool COV_ListCtrl::UseSkinnedHeader(bool skinned) {
  if (m_hWnd == nullptr) return false;
  HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER, 0, 0));
  if (header == nullptr) return false;
  if (m_header.GetSafeHwnd() == nullptr && !m_header.SubclassWindow(header)) return false;
  m_header.SetLayer(&m_layer);
  m_header.SetSkinned(skinned);
  // Set even for an unskinned header: the header height and horizontal scrolling depend on it, and
  // OnHScrollMsg does nothing before.
  m_bHasHeader = true;
  return true;
}

// A hidden header counts as 0, so background and row space then start at the top of the client
// area.
int COV_ListCtrl::HeaderHeight() const {
  if (!m_bHasHeader || m_header.GetSafeHwnd() == nullptr || !::IsWindowVisible(m_header.GetSafeHwnd())) return 0;
  RECT r{};
  ::GetClientRect(m_header.GetSafeHwnd(), &r);
  return Height(r);
}

// Taken from the first row and used for all of them; 0 for an empty list.
int COV_ListCtrl::RowHeight() const {
  if (GetItemCount() <= 0) return 0;
  RECT r{};
  if (!GetItemRect(0, &r, LVIR_BOUNDS)) return 0;
  return Height(r);
}

void COV_ListCtrl::NotifyPainted() {
  COV_Sender s = Sender();
  FireListPainted(s, &m_layer);
}

// ---- drawing ---------------------------------------------------------------------------------

void COV_ListCtrl::RedrawVisibleRows() {
  if (m_hWnd == nullptr) return;
  // Tells DrawItem that the call comes from here. Without it DrawItem would start another full
  // pass, and so on without end.
  m_bDrawing = true;
  const int count = GetItemCount();
  const int top = GetTopIndex();
  // One row more than fits completely: with top 10 and 8 per page the rows are 10 to 18, or 10 to
  // 11 when the list has 12. An empty list gives -1 and the loop does not run.
  const int last = std::min(count - 1, top + GetCountPerPage());
  for (int row = top; row >= 0 && row <= last; ++row) {
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_LISTVIEW;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID());
    dis.itemID = static_cast<UINT>(row);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (GetItemState(row, LVIS_FOCUSED) & LVIS_FOCUSED) ? ODS_FOCUS : 0;
    if (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) dis.itemState |= ODS_SELECTED;
    dis.hwndItem = m_hWnd;
    // The rows go into the layer, not to the screen.
    dis.hDC = m_layer.GetDC();
    GetItemRect(row, &dis.rcItem, LVIR_BOUNDS);
    DrawItem(&dis);
  }
  // The header paints at once and into the same layer, so rows and titles are both there when the
  // listeners are told.
  if (m_bHasHeader && m_header.GetSafeHwnd() != nullptr)
    ::RedrawWindow(m_header.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  NotifyPainted();
  m_bDrawing = false;
}

// The background bitmap lies at (0, header height) in the layer (see the
// erase handler); a cell takes back the part under it.
void COV_ListCtrl::RestoreBackground(HDC dc, const RECT& cell) {
  if (m_background.IsEmpty()) return;
  const int hh = HeaderHeight();
  m_background.Draw(dc, cell.left, cell.top, Width(cell), Height(cell), cell.left, cell.top - hh, 255);
}

void COV_ListCtrl::DrawCellText(HDC dc, int row, int column, const RECT& cell, COLORREF color) {
  const CString text = GetItemText(row, column);
  RECT r = cell;
  ::OffsetRect(&r, m_ptTextOffset.x, m_ptTextOffset.y);
  // The default GUI font is a stock object, so it needs no deleting.
  HGDIOBJ font = m_font.GetSafeHandle() != nullptr ? m_font.GetSafeHandle() : ::GetStockObject(DEFAULT_GUI_FONT);
  HGDIOBJ oldFont = ::SelectObject(dc, font);
  const COLORREF oldColor = ::SetTextColor(dc, color);
  const int oldMode = ::SetBkMode(dc, TRANSPARENT);
  ::DrawTextW(dc, text.GetString(), text.GetLength(), &r, 0);
  ::SetBkMode(dc, oldMode);
  ::SetTextColor(dc, oldColor);
  ::SelectObject(dc, oldFont);
}

// Entered in two ways. A request from the system leads to a pass over all visible rows; a call
// made during such a pass paints the one row into the layer.
void COV_ListCtrl::DrawItem(LPDRAWITEMSTRUCT item) {
  if (!m_bLayerDrawing || item == nullptr) return;
  if (!m_bDrawing) {
    RedrawVisibleRows();
    return;
  }
  HDC dc = m_layer.GetDC();
  const int row = static_cast<int>(item->itemID);
  if (dc == nullptr || row < 0 || item->CtlType != ODT_LISTVIEW) return;
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const bool selected = (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
  const int previous = m_nLastSelectedRow;
  // Rows may have been deleted since the last selection was drawn, so the remembered index is
  // checked against the present count.
  const bool hasPrevious = previous >= 0 && previous < GetItemCount();
  CHeaderCtrl* header = GetHeaderCtrl();
  // A list without a header still has one column to draw.
  const int columns = std::max(1, header != nullptr ? header->GetItemCount() : 1);
  auto cellRect = [&](int r, int c, RECT* out) {
    CRect k;
    if (!GetSubItemRect(r, c, LVIR_BOUNDS, k)) return false;
    *out = k;
    // Subitem 0's bounds are the whole row: its cell is the first column.
    if (c == 0) out->right = out->left + GetColumnWidth(0);
    return true;
  };
  for (int c = 0; c < columns; ++c) {
    RECT k{};
    // A row that reaches the bottom edge of the client area or passes it is not drawn, which drops
    // the partly visible last row.
    if (!cellRect(row, c, &k) || k.bottom >= client.bottom) continue;
    RECT kPrev{};
    const bool prevCell = hasPrevious && cellRect(previous, c, &kPrev);
    // The layer keeps what was drawn before, so the background has to come back before new text
    // goes on it.
    RestoreBackground(dc, k);
    if (!selected) {
      DrawCellText(dc, row, c, k, kRowTextColor);
    } else if (row == previous) {
      FillSolid(dc, k, m_rowColor);
      DrawCellText(dc, row, c, k, m_rowTextColor);
    } else {
      FillSolid(dc, k, m_rowColor);
      DrawCellText(dc, row, c, k, m_rowTextColor);
      // The highlight has moved to another row, so the one that carried it gets its background and
      // text drawn again without the fill.
      if (prevCell && kPrev.bottom < client.bottom) {
        RestoreBackground(dc, kPrev);
        DrawCellText(dc, previous, c, kPrev, m_rowColor);
      }
    }
  }
  if (selected) m_nLastSelectedRow = row;
  const int perPage = GetCountPerPage();
  // The counter runs on from one pass to the next. With 8 rows per page, a pass of 9 notifies at
  // the eighth row and leaves 1 counted for the next pass. This comes on top of the notice at the
  // end of RedrawVisibleRows.
  if (++m_nRowsDrawn >= std::max(1, perPage)) {
    if (m_bHasHeader && m_header.GetSafeHwnd() != nullptr) ::InvalidateRect(m_header.GetSafeHwnd(), nullptr, TRUE);
    NotifyPainted();
    m_nRowsDrawn = 0;
  }
}

// ---- scroll bars ---------------------------------------------------------------------------

void COV_ListCtrl::SyncScrollBars(bool force) {
  // Forcing lifts the freeze for later calls too, not just for this one.
  if (force) m_bBarsFrozen = false;
  if (m_bBarsFrozen || m_hWnd == nullptr) return;
  // Stays set until the end, because setting the bars and resizing the list below can cause scroll
  // messages, and these must not scroll the list.
  m_bUpdatingBars = true;
  const int count = GetItemCount();
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const int hh = HeaderHeight();
  int rowHeight = 0;
  if (count > 0) {
    RECT row{};
    GetItemRect(0, &row, LVIR_BOUNDS);
    rowHeight = Height(row);
    if (m_pVBar != nullptr && m_bVerticalPixels) m_pVBar->SetLineSteps(SIZE{1, rowHeight});
    if (m_pHBar != nullptr) m_pHBar->SetLineSteps(SIZE{Width(row), 1});
  }
  if (m_pVBar != nullptr && m_pVBar->GetSafeHwnd() != nullptr) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, SB_VERT, &si);
    // An empty range means the native list has no scroll state to copy; the bar and the remembered
    // position then stay as they are.
    if (si.nMax != si.nMin) {
      m_pVBar->SetScrollInfo(&si, FALSE);
      // The next message from the bar is measured against this position, so it must match what the
      // list shows.
      m_nLastVPos = si.nPos;
    }
  }
  if (m_pHBar != nullptr && m_pHBar->GetSafeHwnd() != nullptr) {
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ::GetScrollInfo(m_hWnd, SB_HORZ, &si);
    if (si.nMax != si.nMin) {
      // The native bar counts pixels, the list's horizontal position steps.
      si.nMin /= kOVListHScrollUnit;
      si.nMax /= kOVListHScrollUnit;
      si.nPage /= kOVListHScrollUnit;
      si.nPos /= kOVListHScrollUnit;
      si.nTrackPos /= kOVListHScrollUnit;
      m_pHBar->SetScrollInfo(&si, FALSE);
      // Kept in the same steps as OnHScrollMsg uses, not in pixels.
      m_nLastHPos = si.nPos;
    }
  }
  const bool both = m_pVBar != nullptr && m_pHBar != nullptr;
  if (both) m_pHBar->ShowWindow(SW_HIDE);
  // The header takes its share of the height: with a client height of 220 and a header of 20,
  // eleven rows of 18 fit (198 of 200) and twelve do not (216).
  const bool overflow = count > 0 && rowHeight * count > Height(client) - hh;
  if (overflow) {
    // List and vertical bar share m_rcFull: in one from 0 to 300 with a bar of 15, the list gets
    // 285 and the bar stands at 285 to 300. An empty m_rcFull, as before any designer placement,
    // leaves the sizes alone.
    if (both && !::IsRectEmpty(&m_rcFull)) {
      RECT bar{};
      m_pVBar->GetFullWindowRect(&bar);
      const int barWidth = Width(bar);
      ::SetWindowPos(m_hWnd, nullptr, m_rcFull.left, m_rcFull.top, Width(m_rcFull) - barWidth, Height(m_rcFull),
                     SWP_NOZORDER | SWP_NOACTIVATE);
      m_pVBar->MoveWindow(m_rcFull.right - barWidth, m_rcFull.top, barWidth, Height(m_rcFull), TRUE);
      m_pVBar->ShowWindow(SW_SHOW);
    }
  } else {
    // Without overflow the list takes back the width the bar had used.
    if (!::IsRectEmpty(&m_rcFull))
      ::SetWindowPos(m_hWnd, nullptr, m_rcFull.left, m_rcFull.top, Width(m_rcFull), Height(m_rcFull),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    if (m_pVBar != nullptr) m_pVBar->ShowWindow(SW_HIDE);
  }
  m_bUpdatingBars = false;
}

// ---- messages ------------------------------------------------------------------------------

LRESULT COV_ListCtrl::OnEraseBackground(WPARAM wParam, LPARAM lParam) {
  // The native erase is used unless one of the two drawing modes is on and the layer has a DC.
  if (!((m_options & OVLC_OPT_CUSTOMDRAW) || m_bLayerDrawing) || m_layer.GetDC() == nullptr)
    return CListCtrl::WindowProc(WM_ERASEBKGND, wParam, lParam);
  RECT c{};
  ::GetClientRect(m_hWnd, &c);
  const int hh = HeaderHeight();
  if (!m_background.IsEmpty()) m_background.Draw(m_layer.GetDC(), 0, hh, Width(c), Height(c) - hh, 0, 0, 255);
  if (m_bHasHeader && m_header.GetSafeHwnd() != nullptr)
    ::RedrawWindow(m_header.GetSafeHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // With no rows there is no row drawing to announce the layer, so an empty list does it here.
  if (GetItemCount() == 0) NotifyPainted();
  // Reports the background as erased although only the layer was painted; the native background
  // would otherwise go over the window.
  return TRUE;
}

namespace {
// Where a scroll message from a sibling bar asks the list to go.
int TargetPosition(WPARAM wParam, int last, int page, int minimum, int maximum) {
  // Codes not handled below, such as the end-of-scroll one, keep the last position, which the
  // callers take as nothing to do.
  int pos = last;
  switch (LOWORD(wParam)) {
    case SB_THUMBPOSITION:
    // Read as a signed 16-bit value: a position of -3 arrives as 0xFFFD, becomes -3 again and is
    // then raised to the minimum.
    case SB_THUMBTRACK: pos = static_cast<short>(HIWORD(wParam)); break;
    case SB_LINEUP: pos = last - 1; break;
    case SB_LINEDOWN: pos = last + 1; break;
    case SB_PAGEUP: pos = last - std::max(1, page); break;
    case SB_PAGEDOWN: pos = last + std::max(1, page); break;
    case SB_TOP: pos = minimum; break;
    case SB_BOTTOM: pos = maximum; break;
    default: break;
  }
  // A list shorter than its page gives a maximum below the minimum, such as 4 - 10 + 1 = -5, and
  // std::clamp needs its limits in order.
  return std::clamp(pos, minimum, std::max(minimum, maximum));
}
}  // namespace

// A message of the list's own (native) bar is handled by the list; one of
// a skinned bar (lParam names it) carries its own position, which the list
// reaches by scrolling the difference: its native bar has no track
// position to take a thumb position from.
void COV_ListCtrl::OnVScrollMsg(WPARAM wParam, LPARAM lParam) {
  const bool fromBar = lParam != 0 && reinterpret_cast<HWND>(lParam) != m_hWnd;
  if (!fromBar) CListCtrl::WindowProc(WM_VSCROLL, wParam, lParam);
  // For a native message the list has already scrolled at this point, and only the redraw is left
  // out. The flag covers a single message.
  if (m_bIgnoreNextVScroll || m_bUpdatingBars) {
    m_bIgnoreNextVScroll = false;
    return;
  }
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, SB_VERT, &si);
  int pos = si.nPos;
  if (fromBar) {
    // The last position that still fills the page: with nMax 99 and a page of 10 it is 90.
    const int top = si.nMax - static_cast<int>(si.nPage) + 1;
    pos = TargetPosition(wParam, m_nLastVPos, static_cast<int>(si.nPage), si.nMin, top);
  }
  if (pos == m_nLastVPos) return;
  if (fromBar) {
    const int diff = pos - m_nLastVPos;
    // LVM_SCROLL takes pixels. When positions count rows, a difference of 3 with rows of 18
    // becomes 54; when they count pixels, it is used as it is.
    SendMessage(LVM_SCROLL, 0, m_bVerticalPixels ? diff : diff * RowHeight());
  }
  RedrawVisibleRows();
  m_nLastVPos = pos;
  const UINT code = LOWORD(wParam);
  // After a thumb move the bar already stands at the position it sent. Line and page steps are
  // worked out here, so the bar has to be told the result.
  if (fromBar && code != SB_THUMBPOSITION && code != SB_THUMBTRACK) SyncScrollBars(false);
}

// Handles the message alike whoever sent it and does not pass it to the native code; the list
// moves through LVM_SCROLL.
void COV_ListCtrl::OnHScrollMsg(WPARAM wParam, LPARAM) {
  if (!m_bHasHeader) return;
  // The horizontal position counts steps of kOVListHScrollUnit pixels.
  RECT client{};
  ::GetClientRect(m_hWnd, &client);
  const int page = std::max(1, Width(client) / kOVListHScrollUnit);
  // The upper limit here only bounds the number. Where scrolling right ends is decided below from
  // the header's width.
  const int pos = TargetPosition(wParam, m_nLastHPos, page, 0, 1 << 20);
  if (pos == m_nLastHPos) return;
  // Scrolling right ends once the titles show to their end.
  if (pos > m_nLastHPos && Width(client) + kOVListHScrollUnit * m_nLastHPos >= m_header.GetTotalWidth()) return;
  SendMessage(LVM_SCROLL, static_cast<WPARAM>((pos - m_nLastHPos) * kOVListHScrollUnit), 0);
  m_nLastHPos = pos;
  ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  // The titles move left as the list moves right, hence the minus. SetScrollOffset repaints at
  // once, so the notice after it finds list and header in step.
  m_header.SetScrollOffset(-kOVListHScrollUnit * pos);
  NotifyPainted();
}

// The native list handles the key first. Its scroll position and first selected row are then
// compared with the remembered ones, so a key that changed neither costs no redraw.
void COV_ListCtrl::OnKeyDownMsg(WPARAM wParam, LPARAM lParam) {
  CListCtrl::WindowProc(WM_KEYDOWN, wParam, lParam);
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ::GetScrollInfo(m_hWnd, SB_VERT, &si);
  const int selection = GetNextItem(-1, LVNI_SELECTED);
  if (si.nPos != m_nLastVPos || selection != m_nLastSelection) {
    m_bIgnoreNextVScroll = true;
    RedrawVisibleRows();
    SyncScrollBars(false);
    // The flag swallows the scroll notice a bar may send while it takes the
    // new state; the skinned bar sends none, so the flag must not outlive
    // the synchronisation and eat the user's next scroll.
    m_bIgnoreNextVScroll = false;
    m_nLastVPos = si.nPos;
    m_nLastSelection = selection;
  }
}

LRESULT COV_ListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCALCSIZE:
      return 0;  // no border, no native bars: the client area is the window
    case WM_ERASEBKGND:
      return OnEraseBackground(wParam, lParam);
    case WM_VSCROLL:
      OnVScrollMsg(wParam, lParam);
      return 0;
    case WM_HSCROLL:
      OnHScrollMsg(wParam, lParam);
      return 0;
    case WM_KEYDOWN:
      OnKeyDownMsg(wParam, lParam);
      return 0;
    case WM_MOUSEWHEEL: {
      const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
      // Comes before the redraw because it may resize the list, and the layer is then made anew
      // and needs its rows drawn again.
      SyncScrollBars(false);
      RedrawVisibleRows();
      return r;
    }
    case WM_SIZE: {
      const LRESULT r = CListCtrl::WindowProc(message, wParam, lParam);
      // Follows the native handling, so the layer gets the new client size.
      if (m_bLayerDrawing) ResetLayer();
      return r;
    }
    default:
      break;
  }
  return CListCtrl::WindowProc(message, wParam, lParam);
}

LRESULT COV_ListCtrl::OnCustomDraw(NMLVCUSTOMDRAW* draw) {
  if (!(m_options & OVLC_OPT_CUSTOMDRAW) || draw == nullptr) return 0;
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      // Without this answer the control would send no messages for the single rows, and the stages
      // below would not run.
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      const int row = static_cast<int>(draw->nmcd.dwItemSpec);
      // Remembered for the post-paint stage, since the selected bit is taken out of the draw state
      // below.
      g_customDrawSelected = (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0;
      if (!g_customDrawSelected) return 0;
      draw->clrText = m_selectedTextColor;
      draw->clrTextBk = m_selectedBackColor;
      // The list would paint its own highlight over the colours.
      draw->nmcd.uItemState &= ~CDIS_SELECTED;
      return CDRF_NOTIFYPOSTPAINT;
    }
    case CDDS_ITEMPOSTPAINT:
      if (g_customDrawSelected) SetItemState(static_cast<int>(draw->nmcd.dwItemSpec), LVIS_SELECTED, LVIS_SELECTED);
      return 0;
    default:
      return 0;
  }
}

// Sees the list's own notifications as the parent reflects them. TRUE keeps one from the parent;
// the rest go on through the base class.
BOOL COV_ListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_NOTIFY && lParam != 0) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->hwndFrom == m_hWnd) {
      switch (header->code) {
        case NM_CLICK: {
          auto* activate = reinterpret_cast<NMITEMACTIVATE*>(lParam);
          // A click beside the rows has item -1 and moves no focus, but bars and rows are still
          // refreshed.
          if (activate->iItem >= 0) SetItemState(activate->iItem, LVIS_FOCUSED, LVIS_FOCUSED);
          SyncScrollBars(false);
          RedrawVisibleRows();
          if (pResult != nullptr) *pResult = 0;
          return TRUE;
        }
        case NM_CUSTOMDRAW:
          // Without the option the notification stays with the base class, and with that open to
          // the parent.
          if (!(m_options & OVLC_OPT_CUSTOMDRAW)) break;
          if (pResult != nullptr) *pResult = OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
          return TRUE;
        case LVN_INSERTITEM:
        case LVN_DELETEITEM:
        case LVN_DELETEALLITEMS:
          // A different number of rows changes the scroll range and may show or hide the vertical
          // bar, which changes the list's width; the rows are drawn afterwards at the final size.
          SyncScrollBars(false);
          RedrawVisibleRows();
          // The parent still hears of it; LVN_DELETEALLITEMS answers FALSE
          // (one LVN_DELETEITEM per row follows).
          return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
        default:
          break;
      }
    }
  }
  return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

// ---- designer ------------------------------------------------------------------------------

bool COV_ListCtrl::ApplyDesignerTemplate(CWnd* parent, int id, COVTemplateRecord*, const COVDesignerApplyInfo& info) {
  // The record is not used, only the placement. A list that already has a window is just moved;
  // one without needs the create or the subclass bit, and create wins when both are set.
  if (parent == nullptr || parent->GetSafeHwnd() == nullptr) return false;
  if (m_hWnd == nullptr) {
    if (info.options & info.createBit) {
      // A style of 0 selects a visible report list; WS_CHILD is added in either case.
      const DWORD style = (info.style != 0 ? info.style : WS_VISIBLE | LVS_REPORT) | WS_CHILD;
      if (!Create(style, info.position, parent, static_cast<UINT>(id))) return false;
    } else if (info.options & info.subclassBit) {
      if (!ovcontrols::detail::SubclassDialogItem(*this, parent, id)) return false;
    } else {
      return false;
    }
  }
  ovcontrols::detail::MoveToDesignerPosition(*this, info);
  // The area that SyncScrollBars later divides between the list and its vertical bar.
  m_rcFull = info.position;
  return true;
}

bool COV_ListCtrl::RegisterWithDesigner() {
  // The factory's list has no window, header skin or bars yet; ApplyDesignerTemplate adds the
  // window, while UseSkinnedHeader and SetScrollBars are separate calls.
  return RegisterControlFactory(L"COV_ListCtrl", [] { return static_cast<CWnd*>(new COV_ListCtrl); });
}
