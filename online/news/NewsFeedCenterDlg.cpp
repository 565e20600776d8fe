/*
 * Turns news items into list rows and keeps one current row, on which the caption, the buttons,
 * the read timer and deleting depend. Rows are chosen through Select, which calls
 * OnSelectionChanged only when the index differs; that renews the caption and starts the read
 * count again. The flags in m_listState decide between the placeholder's view and the news view,
 * so after rows were added or cleared EnsurePlaceholder brings rows, flags and caption into line.
 * Marking an item read only makes its row's markup stale, and LayoutRow builds it anew when next
 * asked.
 */
#include "online/news/NewsFeedCenterDlg.h"

#include <ctime>

#include "online/news/NewsFeedItems.h"
#include "platform/win32/gdi/Dc.h"
#include "platform/win32/gdi/GdiText.h"

COV_NewsFeedCenterDlg::COV_NewsFeedCenterDlg() = default;

void COV_NewsFeedCenterDlg::SetTexts(const std::wstring& description, const std::wstring& emptyListText,
                                     const newsfeed::TRowMarkupStyle& style) {
  m_description = description;
  m_emptyListText = emptyListText;
  m_style = style;
  for (auto& row : m_rows) row->SetMarkupStale();
}

std::wstring COV_NewsFeedCenterDlg::DateText(int64_t start) const {
  const std::time_t t = static_cast<std::time_t>(start);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return L"";
  return std::to_wstring(local.tm_mday) + L"." + std::to_wstring(local.tm_mon + 1) + L"." +
         std::to_wstring(local.tm_year + 1900);
}

// Ends on row 0, wherever the selection was. A kPlaceholderShown flag that is set stays set here,
// so GetRowCount keeps giving 0 and the caption 0/0 until EnsurePlaceholder runs.
bool COV_NewsFeedCenterDlg::AddRow(INewsFeedItem* item) {
  auto row = std::make_unique<COV_NFC_OVTLCViewItem>(
      item != nullptr ? COV_NFC_OVTLCViewItem::kNews : COV_NFC_OVTLCViewItem::kPlaceholder, item);
  if (item != nullptr) {
    m_listState |= kNewsRows;
    row->SetText(DateText(item->GetStartTime()));
  }
  m_rows.push_back(std::move(row));
  Select(0);
  return true;
}

const COV_NFC_OVTLCViewItem* COV_NewsFeedCenterDlg::Row(int index) const {
  return index >= 0 && index < ListRowCount() ? m_rows[static_cast<size_t>(index)].get() : nullptr;
}

// An index out of range falls back to row 0, or to -1 for an empty list. Choosing the row that is
// current already does nothing, so callers that need caption and timer renewed set m_current to -1
// first.
void COV_NewsFeedCenterDlg::Select(int index) {
  if (index < 0 || index >= ListRowCount()) index = ListRowCount() > 0 ? 0 : -1;
  const bool changed = index != m_current;
  m_current = index;
  if (changed) OnSelectionChanged();
}

bool COV_NewsFeedCenterDlg::SelectRow(int index) {
  if (index < 0 || index >= ListRowCount()) return false;
  Select(index);
  return true;
}

bool COV_NewsFeedCenterDlg::RemoveRow(INewsFeedItem* item) {
  for (int i = 0; i < ListRowCount(); ++i) {
    COV_NFC_OVTLCViewItem* row = m_rows[static_cast<size_t>(i)].get();
    if (row->Item() != item) continue;
    // An index into the list before the removal, corrected for it below. Of three rows with row 1
    // current, removing row 1 gives 2 and then 1, the old row 2; removing row 2 while it is
    // current gives 1, which stays.
    int next = m_current;
    if (row->Kind() == COV_NFC_OVTLCViewItem::kNews && i == m_current)
      next = i + 1 < ListRowCount() ? i + 1 : i - 1;
    // Indices after the removed row move up by one.
    if (next > i) --next;
    m_rows.erase(m_rows.begin() + i);
    if (m_rows.empty()) {
      m_current = -1;
      m_listState &= ~kNewsRows;
    } else {
      // The selection is set again, so the read timer starts again.
      m_current = -1;
      Select(next < 0 ? 0 : next);
    }
    bool newsLeft = false;
    for (const auto& r : m_rows) newsLeft = newsLeft || r->Kind() == COV_NFC_OVTLCViewItem::kNews;
    if (!newsLeft) m_listState &= ~kNewsRows;
    // Select ran before kNewsRows got its final value, and the empty branch does not call it, so
    // the caption is made once more.
    UpdateCaption(m_current, ListRowCount());
    return true;
  }
  return false;
}

void COV_NewsFeedCenterDlg::Clear() {
  m_rows.clear();
  m_current = -1;
  m_listState &= ~(kPlaceholderShown | kNewsRows);
}

bool COV_NewsFeedCenterDlg::EnsurePlaceholder() {
  if ((m_listState & kNewsRows) != 0) {
    for (size_t i = 0; i < m_rows.size(); ++i)
      if (m_rows[i]->Kind() == COV_NFC_OVTLCViewItem::kPlaceholder) {
        m_rows.erase(m_rows.begin() + static_cast<long>(i));
        // The old index may now mean another row. With -1, Select(0) counts as a change and
        // restarts the read count.
        m_current = -1;
        Select(0);
        break;
      }
    m_listState &= ~kPlaceholderShown;
  } else {
    bool has = false;
    for (const auto& r : m_rows) has = has || r->Kind() == COV_NFC_OVTLCViewItem::kPlaceholder;
    // AddRow makes a caption before the flag below is set; the UpdateCaption at the end replaces
    // it with the 0/0 one.
    if (!has) AddRow(nullptr);
    m_listState |= kPlaceholderShown;
  }
  UpdateCaption(m_current, ListRowCount());
  return GetRowCount() > 0;
}

int COV_NewsFeedCenterDlg::GetRowCount() const {
  return (m_listState & kPlaceholderShown) != 0 ? 0 : ListRowCount();
}

INewsFeedItem* COV_NewsFeedCenterDlg::GetCurrentItem() const {
  const COV_NFC_OVTLCViewItem* row = Row(m_current);
  return row != nullptr ? row->Item() : nullptr;
}

std::vector<INewsFeedItem*> COV_NewsFeedCenterDlg::GetSelectedItems() const {
  std::vector<INewsFeedItem*> items;
  if (INewsFeedItem* item = GetCurrentItem()) items.push_back(item);
  return items;
}

bool COV_NewsFeedCenterDlg::MoveSelection(int direction) {
  if (m_current < 0) return false;
  const int to = direction == kPrevious ? m_current - 1 : direction == kNext ? m_current + 1 : m_current;
  // No wrapping round: at either end the selection and its read count stay as they are.
  if (to == m_current || to < 0 || to >= ListRowCount()) return false;
  Select(to);
  return true;
}

void COV_NewsFeedCenterDlg::OnButtonClicked(int direction) {
  MoveSelection(direction);
  UpdateCaption(m_current, ListRowCount());
}

// index counts from 0, the caption from 1: index 1 of 3 gives "2/3" with both buttons enabled. For
// the placeholder count becomes 0, so its row 0 enables neither button.
void COV_NewsFeedCenterDlg::UpdateCaption(int index, int count) {
  if ((m_listState & kPlaceholderShown) != 0) {
    m_caption = m_description + L": 0/0";
    m_deleteEnabled = false;
    count = 0;
  } else if ((m_listState & kNewsRows) != 0) {
    m_caption = m_description + L": " + std::to_wstring(index + 1) + L"/" + std::to_wstring(count);
    m_deleteEnabled = true;
  } else {
    m_caption.clear();
  }
  m_nextEnabled = index + 1 < count;
  m_previousEnabled = index > 0;
}

void COV_NewsFeedCenterDlg::OnSelectionChanged() {
  UpdateCaption(m_current, ListRowCount());
  m_ticks = 0;
  m_timerRunning = true;
  if (m_hooks.startTimer) m_hooks.startTimer();
}

void COV_NewsFeedCenterDlg::OnTimer(bool visible) {
  // Three visible ticks bring the count from 0 to 3, and the fourth call gets past this test,
  // whether the window is visible then or not.
  if (m_ticks != 3) {
    if (visible) ++m_ticks;
    return;
  }
  INewsFeedItem* item = GetCurrentItem();
  // The count stays at 3 and the timer keeps running here; the next change of selection resets the
  // count.
  if (item == nullptr || item->IsRead()) return;
  item->SetRead(true);
  m_timerRunning = false;
  if (m_hooks.killTimer) m_hooks.killTimer();
  m_ticks = 0;
  m_rows[static_cast<size_t>(m_current)]->SetMarkupStale();
  if (m_hooks.itemRead) m_hooks.itemRead(item);
  if (m_hooks.repaint) m_hooks.repaint(m_current);
}

void COV_NewsFeedCenterDlg::OnHyperlink(int kind, const std::wstring& target) {
  // Kept before the command is posted, so that its handler finds the link through GetLastLink.
  m_lastLink = {kind, target};
  if (m_hooks.postCommand) m_hooks.postCommand(m_ids.list);
  INewsFeedItem* item = GetFirstSelectedItem();
  if (item == nullptr) return;
  item->SetRead(true);
  m_rows[static_cast<size_t>(m_current)]->SetMarkupStale();
  if (m_hooks.itemRead) m_hooks.itemRead(item);
  if (m_hooks.repaint) m_hooks.repaint(m_current);
}

void COV_NewsFeedCenterDlg::OnDeleteRequest() {
  if ((m_listState & kPlaceholderShown) != 0) return;
  if (m_hooks.postCommand) m_hooks.postCommand(m_ids.remove);
}

const std::wstring* COV_NewsFeedCenterDlg::LayoutRow(int index) {
  if (index < 0 || index >= ListRowCount()) return nullptr;
  COV_NFC_OVTLCViewItem* row = m_rows[static_cast<size_t>(index)].get();
  if (!row->IsMarkupCurrent()) {
    row->SetMarkup(row->Item() != nullptr ? newsfeed::BuildItemMarkup(*row->Item(), m_style)
                                          : newsfeed::BuildPlaceholderMarkup(m_emptyListText, m_style));
  }
  // Points into the row: valid only until the row is removed or gets new markup.
  return &row->Markup();
}

RECT COV_NewsFeedCenterDlg::MarkupRect(const RECT& rect) {
  // A row of 355 by 70 at the origin gives left 12, top 8, right 279 and bottom 70; DrawDateCell
  // starts its cell at the same 279.
  RECT inner{rect.left + kInsets.left, rect.top + kInsets.top, rect.right - kInsets.right - kDateCellWidth,
             rect.bottom - kInsets.bottom};
  if (inner.right < inner.left) inner.right = inner.left;
  return inner;
}

bool COV_NewsFeedCenterDlg::DrawDateCell(int index, HDC dc, const RECT& rect) const {
  const COV_NFC_OVTLCViewItem* row = Row(index);
  if (row == nullptr || dc == nullptr || row->Kind() != COV_NFC_OVTLCViewItem::kNews || row->Text().empty())
    return false;
  RECT cell{rect.right - kDateCellWidth, rect.top + kInsets.top, rect.right - 4, rect.bottom};
  const int mode = ::SetBkMode(dc, TRANSPARENT);
  const COLORREF colour = ::SetTextColor(dc, m_style.colour);
  ::DrawTextW(dc, row->Text().c_str(), -1, &cell, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  ::SetTextColor(dc, colour);
  ::SetBkMode(dc, mode);
  return true;
}

// The text 10,20,"a","b" gives the widths 1,10,20, (with the trailing comma) and the data
// "","a","b". Without a quote the whole text goes to the widths.
bool COV_NewsFeedCenterDlg::ColumnsOf(const std::wstring& listColumns, ListColumns* columns) {
  if (listColumns.empty() || columns == nullptr) return false;
  const size_t quote = listColumns.find(L'"');
  const std::wstring before = listColumns.substr(0, quote);
  const std::wstring from = quote == std::wstring::npos ? std::wstring() : listColumns.substr(quote);
  columns->names = L"0,1,2";
  columns->widths = L"1," + before;
  columns->data = L"\"\"," + from;
  return true;
}

bool COV_NewsFeedCenterDlg::SetupList(const std::wstring& listColumns) {
  ListColumns columns;
  if (!ColumnsOf(listColumns, &columns)) return false;
  m_columns = columns;
  return true;
}
