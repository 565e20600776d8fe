#pragma once
// COV_NewsFeedCenterDlg: the news centre's list. Each row is a news item
// (or, for an empty list, one placeholder row) drawn from its textblock
// markup: the title, bold while unread, over the text and the link. The
// previous and next buttons move through the rows; the description caption
// is followed by the current row's number and the number of rows
// ("Nachrichten: 2/3"). An item counts as read once its row has been
// current for three ticks of the one-second read timer at which the list's
// window was visible (it is marked at the tick after), or at once when one
// of its links is clicked.
//
// The class keeps rows, selection, caption and read timer; the window that
// shows it (the drop-down below the news button) gives it its window side
// through Hooks: the timer, the repaint of a row, the posted commands, and
// the item that became read. GUI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "online/news/NewsFeedMarkup.h"
#include "platform/win32/base/Types.h"

class INewsFeedItem;

// One row of the list.
class COV_NFC_OVTLCViewItem {
 public:
  enum : int { kNews = 1, kPlaceholder = 2 };
  enum : int { kMarkupCurrent = 2 };
  COV_NFC_OVTLCViewItem(int kind, INewsFeedItem* item) : m_kind(kind), m_item(item) {}
  int Kind() const { return m_kind; }
  INewsFeedItem* Item() const { return m_item; }
  bool IsMarkupCurrent() const { return (m_state & kMarkupCurrent) != 0; }
  void SetMarkupStale() { m_state &= ~kMarkupCurrent; }
  void SetMarkup(std::wstring markup) {
    m_markup = std::move(markup);
    m_state |= kMarkupCurrent;
  }
  const std::wstring& Markup() const { return m_markup; }
  // The start time as a local date "%d.%d.%d" (day, month, four-digit year).
  const std::wstring& Text() const { return m_text; }
  void SetText(std::wstring text) { m_text = std::move(text); }
  RECT lastRect{};

 private:
  int m_state = 0;
  int m_kind;
  INewsFeedItem* m_item;  // not owned; null for the placeholder
  std::wstring m_markup;
  std::wstring m_text;
};

class COV_NewsFeedCenterDlg {
 public:
  enum : int { kPlaceholderShown = 2, kNewsRows = 4 };
  enum : int { kPrevious = 2, kNext = 3 };
  // The control ids of the configuration (the main window's).
  struct ControlIds {
    UINT list = 6383, titleCaption = 6179, descriptionCaption = 6180, help = 6177, previous = 6380, next = 6381,
         update = 6182, remove = 6382;
  };
  struct Hooks {
    std::function<void()> startTimer;  // (re)start the one-second read timer
    std::function<void()> killTimer;
    std::function<void(int row)> repaint;
    std::function<void(UINT id)> postCommand;  // a WM_COMMAND posted to the dialog
    std::function<void(INewsFeedItem* item)> itemRead;
  };

  COV_NewsFeedCenterDlg();
  void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
  void SetControlIds(const ControlIds& ids) { m_ids = ids; }
  const ControlIds& Ids() const { return m_ids; }
  // The description caption (the control's text at initialisation), the
  // placeholder's text and the rows' style (colour, face, link caption).
  void SetTexts(const std::wstring& description, const std::wstring& emptyListText,
                const newsfeed::TRowMarkupStyle& style);

  // ---- rows ----
  // A news row for an item, the placeholder for null; the first row becomes current.
  bool AddRow(INewsFeedItem* item);
  // The row of the item (the placeholder for null); the selection moves to
  // the next row, else the previous one.
  bool RemoveRow(INewsFeedItem* item);
  void Clear();
  // With news rows the placeholder goes, without it comes; true when news rows exist.
  bool EnsurePlaceholder();
  // 0 while the placeholder is shown.
  int GetRowCount() const;
  int ListRowCount() const { return static_cast<int>(m_rows.size()); }
  const COV_NFC_OVTLCViewItem* Row(int index) const;
  INewsFeedItem* GetCurrentItem() const;
  INewsFeedItem* GetFirstSelectedItem() const { return GetCurrentItem(); }
  // Single selection: the current row's item, if any.
  std::vector<INewsFeedItem*> GetSelectedItems() const;
  std::pair<int, std::wstring> GetLastLink() const { return m_lastLink; }
  int SelectedIndex() const { return m_current; }
  bool SelectRow(int index);

  // ---- buttons, caption, timer, links ----
  bool MoveSelection(int direction);
  void OnButtonClicked(int direction);
  void UpdateCaption(int index, int count);
  const std::wstring& Caption() const { return m_caption; }
  bool IsDeleteEnabled() const { return m_deleteEnabled; }
  bool IsPreviousEnabled() const { return m_previousEnabled; }
  bool IsNextEnabled() const { return m_nextEnabled; }
  void OnSelectionChanged();
  // One tick of the read timer; visible: the list's window is visible.
  void OnTimer(bool visible);
  int TickCount() const { return m_ticks; }
  bool IsTimerRunning() const { return m_timerRunning; }
  // A link of the current row was clicked.
  void OnHyperlink(int kind, const std::wstring& target);
  // The list asks to delete a row: the delete button's command unless the
  // placeholder is shown.
  void OnDeleteRequest();

  // The row's markup, built when stale (a new row, an item that became
  // read): null for no such row.
  const std::wstring* LayoutRow(int index);
  // The date cell of a news row: its item's day ("%d.%d.%d", the row's
  // text) at the top right of the rectangle, in the rows' colour. False for
  // the placeholder, a row without a day or no such row.
  bool DrawDateCell(int index, HDC dc, const RECT& rect) const;
  // Where a row's markup goes: the rectangle less the insets and the date
  // cell's width at the right.
  static RECT MarkupRect(const RECT& rect);

  // The list's column set-up from the configuration's list-columns text:
  // empty leaves the list's own; else the text is split at its first
  // double quote: names "0,1,2", widths "1," and the part before the
  // quote, data two double quotes, a comma and the rest from the quote on.
  struct ListColumns {
    std::wstring names, widths, data;
  };
  static bool ColumnsOf(const std::wstring& listColumns, ListColumns* columns);
  // Takes the set-up for the list (false: the list keeps its own).
  bool SetupList(const std::wstring& listColumns);
  const ListColumns& Columns() const { return m_columns; }
  int ListState() const { return m_listState; }

  // Row measures and markup insets.
  static constexpr int kRowWidth = 355, kRowHeight = 70;
  static constexpr RECT kInsets{12, 8, 0, 0};
  // Room kept at a row's right for its date ("24.12.2026").
  static constexpr int kDateCellWidth = 76;

 private:
  void Select(int index);
  std::wstring DateText(int64_t start) const;
  Hooks m_hooks;
  ControlIds m_ids;
  std::wstring m_description, m_emptyListText;
  newsfeed::TRowMarkupStyle m_style;
  std::vector<std::unique_ptr<COV_NFC_OVTLCViewItem>> m_rows;
  int m_current = -1;
  std::pair<int, std::wstring> m_lastLink{1, L""};
  int m_ticks = 0;
  bool m_timerRunning = false;
  int m_listState = kPlaceholderShown;
  std::wstring m_caption;
  bool m_deleteEnabled = false, m_previousEnabled = false, m_nextEnabled = false;
  ListColumns m_columns;
};
