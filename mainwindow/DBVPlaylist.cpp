/*
 * Keeps the player's current, next and previous slots in step with the rows shown in the bound
 * content view. UpdateFromGUI collects those rows under the lock, records the selection and fills
 * the slots in one of three ways: repeating the title, shuffled or in list order. OnTitleStarted
 * adds a started title's library id to the played ids, which UpdateShuffle uses to leave titles
 * out and Reset empties. AttachList requests a recomputation after binding a view, and without a
 * view the update does nothing.
 */
#include "mainwindow/DBVPlaylist.h"

#include <algorithm>

#include "appgui/MVJorvoItem.h"
#include "views/core/DBVCore.h"
#include "views/core/FTFVCore.h"
#include "views/lists/FVFileItem.h"

bool CDBVPlaylist::IsDatabaseItem(CMVJorvoItem* item) { return dynamic_cast<CDBVFileItem*>(item) != nullptr; }

// 0 stands for "no library id", both for a null item and for a row that has none.
int CDBVPlaylist::FileIdOf(CMVJorvoItem* item) {
  int id = 0;
  // A view's row carries its library id itself; other rows through their record.
  if (auto* file = dynamic_cast<CFVFileItem*>(item)) return file->GetId(id) ? id : 0;
  return item != nullptr && item->GetFileId(&id) ? id : 0;
}

void CDBVPlaylist::SetCurrentItem(CFTFVItem* item) { SetSelection(dynamic_cast<CMVJorvoItem*>(item)); }

void CDBVPlaylist::AttachList(IFTFVContentView* view, int listId) {
  {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_pView = view;
    m_nListId = listId;
    if (m_pView != nullptr && m_selection.item != nullptr)
      m_pView->MarkItem(dynamic_cast<CFTFVItem*>(m_selection.item));
  }
  RequestGUIUpdate(0);
}

int CDBVPlaylist::OnTitleStarted(int deck) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  const int started = CGUIPlaylist::OnTitleStarted(deck);
  if (started != 0) {
    const int id = m_slots[kSlotCurrent + deck].fileId != 0 ? m_slots[kSlotCurrent + deck].fileId
                                                            : FileIdOf(m_slots[kSlotCurrent + deck].item);
    // An id of 0 must stay out of the set: UpdateShuffle looks up FileIdOf(item), so a stored 0
    // would make every row without an id count as played.
    if (id != 0) m_playedIds.insert(id);
  }
  return started;
}

int CDBVPlaylist::Reset() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  const int result = CGUIPlaylist::Reset();
  m_playedIds.clear();
  return result;
}

bool CDBVPlaylist::IsFileIdPlayed(int fileId) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_playedIds.count(fileId) != 0;
}

size_t CDBVPlaylist::GetPlayedIdCount() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_playedIds.size();
}

// Draws one title for both decks' next and previous slots. Reads the slots and the played ids
// without locking, so the caller holds m_lock.
void CDBVPlaylist::UpdateShuffle(const std::vector<CMVJorvoItem*>& rows) {
  auto isDeckCurrent = [&](CMVJorvoItem* item) {
    return item == m_slots[kSlotCurrent].item || item == m_slots[kSlotCurrent + 1].item;
  };
  CMVJorvoItem* candidate = nullptr;
  // The second pass is there for repeat mode 1 only. With rows A, B and C all played and A on a
  // deck, the first pass finds nothing open and clears the ids, and the second draws from B and C.
  // If it finds nothing either, the candidate stays null.
  for (int attempt = 0; attempt < 2 && candidate == nullptr; ++attempt) {
    // Only library titles count, and only those not played yet.
    std::vector<CMVJorvoItem*> open;
    for (CMVJorvoItem* item : rows) {
      if (!IsDatabaseItem(item) || isDeckCurrent(item)) continue;
      if (m_playedIds.count(FileIdOf(item)) != 0) continue;
      open.push_back(item);
    }
    if (!open.empty()) {
      candidate = open[static_cast<size_t>(DrawRandom(static_cast<int>(open.size())))];
    } else if (m_nRepeat == 1) {
      m_playedIds.clear();  // everything was played: start again
    } else {
      break;
    }
  }
  for (int deck = 0; deck < 2; ++deck) {
    AssignSlot(m_slots[kSlotNext + deck], candidate);
    AssignSlot(m_slots[kSlotPrevious + deck], candidate);
    // Only an empty current slot is filled; a title already on the deck stays.
    if (m_slots[kSlotCurrent + deck].item == nullptr) AssignSlot(m_slots[kSlotCurrent + deck], candidate);
  }
}

void CDBVPlaylist::UpdateSequential(const std::vector<CMVJorvoItem*>& rows, int deck) {
  CMVJorvoItem* current = m_slots[kSlotCurrent + deck].item;
  // The first of the next kLookAhead rows whose file exists (the database
  // item's own test), else the last one looked at; null past the end.
  auto search = [&](long from, int step) -> CMVJorvoItem* {
    // Starting at row 5 going forward, rows 5 to 24 are tried. If none of their files exists, row
    // 24 is returned all the same; if the list ends at row 10 first, the result is null. A start
    // of -1, as before the first row, gives null at once.
    for (int n = 1; from >= 0 && from < static_cast<long>(rows.size()) && n <= kLookAhead; ++n, from += step) {
      CMVJorvoItem* item = rows[static_cast<size_t>(from)];
      auto* file = dynamic_cast<CFVFileItem*>(item);
      if ((file != nullptr && file->FileExists()) || n == kLookAhead) return item;
    }
    return nullptr;
  };
  const auto at = std::find(rows.begin(), rows.end(), current);
  // When the current title is not among the shown rows, this block is skipped and the neighbours
  // keep what they had.
  if (current != nullptr && at != rows.end()) {
    const long index = at - rows.begin();
    AssignSlot(m_slots[kSlotNext + deck], search(index + 1, 1));
    AssignSlot(m_slots[kSlotPrevious + deck], search(index - 1, -1));
  }
  // Wraps around the ends of the list, but only for a neighbour that is still null. With no rows
  // the last index is -1, which the search answers with null.
  if (m_nRepeat == 1) {
    if (m_slots[kSlotNext + deck].item == nullptr) AssignSlot(m_slots[kSlotNext + deck], search(0, 1));
    if (m_slots[kSlotPrevious + deck].item == nullptr)
      AssignSlot(m_slots[kSlotPrevious + deck], search(static_cast<long>(rows.size()) - 1, -1));
  }
}

void CDBVPlaylist::UpdateFromGUI(int task) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_pView == nullptr) return;
  // The shown rows in list order.
  std::vector<CMVJorvoItem*> rows;
  for (CFTFVItem* row = m_pView->NextItem(nullptr); row != nullptr; row = m_pView->NextItem(row))
    if (m_pView->IsItemShown(row))
      if (auto* item = dynamic_cast<CMVJorvoItem*>(row)) rows.push_back(item);

  CMVJorvoItem* selection = dynamic_cast<CMVJorvoItem*>(m_pView->GetCurrentItem());
  if (selection == nullptr && !rows.empty()) selection = rows.front();
  AssignSlot(m_selection, selection);

  // With kMarkSelection set, the slots are left as they are and only the selection is updated and
  // marked.
  if ((task & kMarkSelection) == 0) {
    if (m_nRepeat == 2) {
      // Repeating the title: both of its neighbours are the title itself.
      for (int deck = 0; deck < 2; ++deck) {
        CopySlot(m_slots[kSlotNext + deck], m_slots[kSlotCurrent + deck]);
        CopySlot(m_slots[kSlotPrevious + deck], m_slots[kSlotCurrent + deck]);
      }
    } else if (m_bShuffle) {
      UpdateShuffle(rows);
    } else {
      UpdateSequential(rows, 0);
      UpdateSequential(rows, 1);
    }
  }
  // Nothing is marked while m_nHistoryPos is -1. If both mark bits are set, the selection wins
  // over the playing title.
  if ((task & (kMarkSelection | kMarkPlaying)) != 0 && m_nHistoryPos != -1) {
    CMVJorvoItem* marked = (task & kMarkSelection) != 0 ? m_selection.item : m_pPlaying;
    m_pView->MarkItem(dynamic_cast<CFTFVItem*>(marked));
  }
}
