/*
 * Draws the rows of the player lists with three variations on the base view: a marked item in its
 * own colours, alternating rows per view type, and flat columns. The base painter does the actual
 * drawing; the overrides change its colour table, text rectangle or first column around the call.
 * The marked item and the entries of m_marked are plain pointers, so ForgetItem has to be called
 * when an item goes away. Icon cell sizes depend on the cell margin and the text area.
 */
#include "appgui/JorvoOVTLCView.h"

#include <algorithm>
#include <cstdint>

#include "skin/treelist/TreeListCtrl.h"

namespace {
constexpr DWORD kAlternatingRows = 0x100;      // second style word
constexpr DWORD kPlayerAfterPaint = 0x20000;   // second style word
constexpr int kListViewType = 5;
// Special element handles (root, first, last) are not positive.
bool Real(HTLITEM e) { return e != nullptr && reinterpret_cast<intptr_t>(e) > 0; }
}  // namespace

CJorvoOVTLCView::CJorvoOVTLCView() { std::fill(std::begin(m_alternating), std::end(m_alternating), 1); }

CJorvoOVTLCView::~CJorvoOVTLCView() = default;

void CJorvoOVTLCView::Reset() { m_embeddedLayout = false; }

void CJorvoOVTLCView::SetOwner(COV_OVTLCBaseListbox* owner) {
  COV_OVTLCView::SetOwner(owner);
  // The bit is added to the control's current style word, so the other bits survive and setting
  // the owner again does no harm.
  if (m_pCtrl != nullptr) m_pCtrl->SetStyle2(m_pCtrl->GetStyle2() | kPlayerAfterPaint);
}

DWORD CJorvoOVTLCView::GetControlStyle2() {
  DWORD style = COV_OVTLCView::GetControlStyle2();
  const int type = GetViewStyle();
  // The table can only take the bit away: 0x20100 becomes 0x20000 for a type that is switched off.
  // For a type that is on, the base's choice stands.
  if (type >= 0 && type <= 8 && m_alternating[type] == 0) style &= ~kAlternatingRows;
  return style;
}

bool CJorvoOVTLCView::GetItemTextColor(COLORREF* out, COV_OVTLCViewItem* item, UINT) {
  // The null test matters when nothing is marked, since a null item would otherwise equal the null
  // m_pMarkedItem.
  if (out == nullptr || item == nullptr || item != m_pMarkedItem) return false;
  *out = m_markedColor[HasFocus() ? 0 : 1];
  return true;
}

void CJorvoOVTLCView::DrawReportItem(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item,
                                     bool withColumns) {
  COLORREF marked = 0;
  if (!GetItemTextColor(&marked, item, flags)) {
    COV_OVTLCView::DrawReportItem(dc, rect, flags, item, withColumns);
    return;
  }
  // The base painter takes the text colours from the table: the marked
  // colour stands in for the plain, the alternate and the selected text.
  const COLORREF saved[3] = {m_colors[0], m_colors[4], m_colors[6]};
  m_colors[0] = m_colors[4] = m_colors[6] = marked;
  COV_OVTLCView::DrawReportItem(dc, rect, flags, item, withColumns);
  // The colour table serves all rows, so the three entries must be put back before the next row is
  // painted; leave no return between the swap and this point.
  m_colors[0] = saved[0];
  m_colors[4] = saved[1];
  m_colors[6] = saved[2];
}

void CJorvoOVTLCView::DrawItemText(HDC dc, RECT& rect, UINT flags, COV_OVTLCViewItem* item, bool withColumns) {
  if (m_flatColumns && withColumns) {
    // The caller's rectangle is collapsed too: 20 to 180 becomes 20 to 20. The first column's text
    // is then left to DrawSubItems, which starts at position 0 in flat mode.
    rect.right = rect.left;
    if (item != nullptr) item->m_textRect = rect;
    return;
  }
  COV_OVTLCView::DrawItemText(dc, rect, flags, item, withColumns);
}

void CJorvoOVTLCView::DrawSubItems(HDC dc, const RECT& rect, UINT flags, COV_OVTLCViewItem* item,
                                   int firstPosition) {
  COV_OVTLCView::DrawSubItems(dc, rect, flags, item, m_flatColumns ? 0 : firstPosition);
}

void CJorvoOVTLCView::SetAlternatingColor(int viewType, bool on) {
  if (viewType < 0 || viewType > 8) return;
  m_alternating[viewType] = on ? 1 : 0;
}

bool CJorvoOVTLCView::GetAlternatingColor(int viewType) const {
  return viewType >= 0 && viewType <= 8 && m_alternating[viewType] != 0;
}

SIZE CJorvoOVTLCView::GetItemSize() const {
  return SIZE{m_iconContent.right - m_iconContent.left, m_iconContent.bottom - m_iconContent.top};
}

void CJorvoOVTLCView::SetThumbnailSize(int width, int height) {
  // With margin 4 and text area 17, a 120 x 140 thumbnail gives an item size of 112 x 98. Set the
  // text area first, because SetTextArea keeps the item size and does not recompute it from the
  // thumbnail size.
  const int spacing = m_cellMargin;
  SetIconCellSize(width - 2 * spacing, height - 2 * (spacing + m_textArea));
}

void CJorvoOVTLCView::SetTextArea(int height) {
  m_textArea = height;
  // The list view measures its cells from the items' texts; a fixed cell
  // here would undo that measurement.
  if (GetViewStyle() == kListViewType) return;
  const SIZE size = GetItemSize();
  SetIconCellSize(size.cx, size.cy);
}

void CJorvoOVTLCView::RepaintIfPresent(COV_OVTLCViewItem* item) {
  if (item == nullptr || m_pCtrl == nullptr) return;
  for (HTLITEM e = FirstRoot(); Real(e); e = NextInOrder(e)) {
    if (ItemOf(e) == item) {
      RepaintItem(item);
      return;
    }
  }
}

void CJorvoOVTLCView::SetMarkedItem(COV_OVTLCViewItem* item) {
  if (item == m_pMarkedItem) return;
  COV_OVTLCViewItem* previous = m_pMarkedItem;
  // The member changes before the repaints, so the previous item is no longer seen as marked. That
  // item may have left the view and is looked up first; the new one is repainted directly and must
  // be a live item.
  m_pMarkedItem = item;
  if (previous != nullptr) RepaintIfPresent(previous);
  if (item != nullptr) RepaintItem(item);
}

void CJorvoOVTLCView::ForgetItem(COV_OVTLCViewItem* item) {
  if (item == nullptr) return;
  // A pointer left here could match a later item allocated at the same address, which would then
  // be painted as marked.
  if (m_pMarkedItem == item) m_pMarkedItem = nullptr;
  m_marked.erase(std::remove(m_marked.begin(), m_marked.end(), item), m_marked.end());
}

bool CJorvoOVTLCView::IsMarkedItem(COV_OVTLCViewItem* item) const {
  // This looks in m_marked and not at the single item given to SetMarkedItem.
  return item != nullptr && std::find(m_marked.begin(), m_marked.end(), item) != m_marked.end();
}

bool CJorvoOVTLCView::IsInsertAfterMarker(COV_OVTLCViewItem* item) const {
  // An item without an element has a null handle, which would match an empty m_dropAbove if Real
  // did not reject it first.
  return item != nullptr && Real(item->m_hElement) && item->m_hElement == m_dropAbove;
}

bool CJorvoOVTLCView::IsInsertBeforeMarker(COV_OVTLCViewItem* item) const {
  return item != nullptr && Real(item->m_hElement) && item->m_hElement == m_dropBelow;
}
